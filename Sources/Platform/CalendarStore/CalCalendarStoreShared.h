#pragma once

// What the calendar store's source files share: the index's entries, the
// names of the store's folders and files, the read of a store file, and the
// helpers several of them run. Its names stand in a namespace of their own,
// so that no other library's helper of the same name is taken for them.
#include "CalCalendarStore.h"

#include "Clock.h"
#include "ICalendarFile.h"
#include "SerialQueue.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHashFunctions>
#include <QtEndian>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <bit>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

// The texts of the folders the index's paths lie in, each kept once for
// the process and named by a number: a store has few folders (a hostile
// one's many cost their texts once). Numbers are handed out under a lock;
// a number's text never moves, so reading it takes none.
class CalStoreFolders {
public:
    static quint32 numberOf(const QString& folder)
    {
        if (folder.isEmpty()) return 0;
        static std::mutex mutex;
        static QHash<QString, quint32> numbers;
        std::lock_guard lock(mutex);
        if (const auto it = numbers.constFind(folder); it != numbers.cend()) return *it;
        const quint32 number = quint32(numbers.size()) + 1;
        if ((number >> chunkBits) >= chunkCount) qFatal("Calendar store: more folders than the index can name");
        std::atomic<QString*>& chunk = chunks()[number >> chunkBits];
        if (!chunk.load(std::memory_order_relaxed)) chunk.store(new QString[chunkSize], std::memory_order_release);
        chunk.load(std::memory_order_relaxed)[number & (chunkSize - 1)] = folder;
        numbers.insert(folder, number);
        return number;
    }
    static const QString& textOf(quint32 number)
    {
        static const QString none;
        if (number == 0) return none;
        return chunks()[number >> chunkBits].load(std::memory_order_acquire)[number & (chunkSize - 1)];
    }

private:
    static constexpr quint32 chunkBits = 10;
    static constexpr quint32 chunkSize = 1u << chunkBits;
    static constexpr quint32 chunkCount = 1u << 16;
    static std::atomic<QString*>* chunks()
    {
        static std::atomic<QString*> all[chunkCount] = {};
        return all;
    }
};

// The path of a file of the index, kept as its folder's number and its
// name: tens of thousands of full paths took more of the index than
// anything else. A name ending in ".ics" is kept without it, so that the
// uid a file is named after can be the same text as its name
// (sharedWithStem). Read as the full path, which it makes each time.
class CalStorePath {
public:
    CalStorePath() = default;
    CalStorePath(const QString& path) { *this = path; }
    CalStorePath& operator=(const QString& path)
    {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        m_folder = slash < 0 ? 0 : CalStoreFolders::numberOf(path.left(slash + 1));
        const QStringView name = slash < 0 ? QStringView(path) : QStringView(path).mid(slash + 1);
        m_ics = name.endsWith(suffix());
        m_stem = (m_ics ? name.chopped(suffix().size()) : name).toString();
        return *this;
    }
    operator QString() const { return toString(); }
    QString toString() const
    {
        if (m_ics) return folder() + m_stem + suffix();
        return folder() + m_stem;
    }
    bool isEmpty() const { return m_folder == 0 && m_stem.isEmpty() && !m_ics; }
    QString name() const
    {
        if (m_ics) return m_stem + suffix();
        return m_stem;
    }
    // The text: the stem's own when they are the same (the store names its
    // files after their uids), so that the two keep one copy.
    QString sharedWithStem(const QString& text) const { return isNamedAfter(text) ? m_stem : text; }
    // Whether the name is the text followed by ".ics".
    bool isNamedAfter(const QString& text) const { return m_ics && text == m_stem; }
    // The name less ".ics"; none for a name without it.
    QStringView icsStem() const { return m_ics ? QStringView(m_stem) : QStringView(); }
    bool operator==(const CalStorePath& other) const
    {
        return m_ics == other.m_ics && m_folder == other.m_folder && m_stem == other.m_stem;
    }
    bool operator==(const QString& path) const
    {
        const QString& folder = this->folder();
        const QStringView tail = m_ics ? suffix() : QStringView();
        return path.size() == folder.size() + m_stem.size() + tail.size() && path.startsWith(folder)
               && QStringView(path).mid(folder.size(), m_stem.size()) == m_stem && path.endsWith(tail);
    }
    // The path given, in this path's folder when it lies there: two paths of
    // one folder compare by their names alone, where the folder's long text
    // was compared again at each step of a search.
    CalStorePath besideThis(const QString& path) const
    {
        const QString& folder = this->folder();
        if (folder.isEmpty() || !path.startsWith(folder) || path.indexOf(QLatin1Char('/'), folder.size()) >= 0)
            return CalStorePath(path);
        CalStorePath sibling;
        sibling.m_folder = m_folder;
        const QStringView name = QStringView(path).mid(folder.size());
        sibling.m_ics = name.endsWith(suffix());
        sibling.m_stem = (sibling.m_ics ? name.chopped(suffix().size()) : name).toString();
        return sibling;
    }
    // Whether this path's folder is `calendar`/`sub`/, compared in place.
    bool isInFolder(quint32 number) const { return m_folder == number; }
    bool isIn(QStringView calendar, QStringView sub) const
    {
        const QString& folder = this->folder();
        return folder.size() == calendar.size() + sub.size() + 2 && folder.startsWith(calendar)
               && folder[calendar.size()] == QLatin1Char('/') && QStringView(folder).mid(calendar.size() + 1, sub.size()) == sub
               && folder.endsWith(QLatin1Char('/'));
    }
    // The file named `stem`.ics in this path's folder.
    CalStorePath icsBeside(const QString& stem) const
    {
        CalStorePath sibling;
        sibling.m_folder = m_folder;
        sibling.m_stem = stem;
        sibling.m_ics = true;
        return sibling;
    }
    // As the full paths compare.
    bool operator<(const CalStorePath& other) const
    {
        if (m_folder != other.m_folder) return toString() < other.toString();
        return compareNames(m_stem, m_ics, other.m_stem, other.m_ics) < 0;
    }
    bool operator<(const QString& path) const
    {
        const QString& folder = this->folder();
        if (path.startsWith(folder)) return compareNames(m_stem, m_ics, QStringView(path).mid(folder.size()), false) < 0;
        return toString() < path;
    }

private:
    static QStringView suffix() { return u".ics"; }
    const QString& folder() const { return CalStoreFolders::textOf(m_folder); }
    // Compares two names given as stems, each followed by ".ics" when its
    // flag says so, as the whole names compare, without making them.
    static int compareNames(QStringView a, bool aIcs, QStringView b, bool bIcs)
    {
        const qsizetype common = std::min(a.size(), b.size());
        // Code unit by code unit, as QString orders: most names are uids
        // that differ within their first few characters, and a search of
        // every calendar's files for a name made a library call of each step.
        const char16_t* x = a.utf16();
        const char16_t* y = b.utf16();
        for (qsizetype i = 0; i < common; ++i)
            if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
        const auto at = [](QStringView stem, bool ics, qsizetype i) {
            return i < stem.size() ? stem[i] : suffix()[i - stem.size()];
        };
        const qsizetype aSize = a.size() + (aIcs ? suffix().size() : 0);
        const qsizetype bSize = b.size() + (bIcs ? suffix().size() : 0);
        for (qsizetype i = common; i < aSize && i < bSize; ++i) {
            const char16_t x = at(a, aIcs, i).unicode();
            const char16_t y = at(b, bIcs, i).unicode();
            if (x != y) return x < y ? -1 : 1;
        }
        return aSize == bSize ? 0 : aSize < bSize ? -1 : 1;
    }

    quint32 m_folder = 0;  // its text ends with '/'; 0 for none
    bool m_ics = false;
    QString m_stem;  // the name, less ".ics" when m_ics
};
Q_DECLARE_TYPEINFO(CalStorePath, Q_RELOCATABLE_TYPE);

// What the store last read of one VEVENT of an event file kept without its
// VEVENTs (below): enough to tell which fields the organizer changed when it
// writes over a version another program wrote since (its texts by a hash).
struct CalCalendarStore::EventDigest {
    Date recurrenceId;  // null on the master
    Date start;
    Date end;
    bool allDay = false;
    size_t title = 0;
    size_t location = 0;
    size_t notes = 0;
    size_t url = 0;
    size_t timeZone = 0;
};

// What the index keeps of a file beside its parsed VEVENTs, in one block:
// a task file's fields (its texts in UTF-8), or the span and the digests of
// an event file kept without its VEVENTs. Tens of thousands of files each
// held a task record or a list of digests in blocks of their own, with
// their pointers and dates in every file's entry.
class HeldFields {
public:
    HeldFields() = default;
    static HeldFields ofTask(const ICalTaskData& task)
    {
        const QByteArray title = task.title.toUtf8();
        const QByteArray notes = task.notes.toUtf8();
        const QByteArray url = task.url.toUtf8();
        const TaskHead head{task.due,       task.completedDate, qint32(title.size()), qint32(notes.size()),
                            task.completed, task.dueIsDay,      task.dueFloats};
        HeldFields held;
        held.m_block.reserve(1 + qsizetype(sizeof head) + title.size() + notes.size() + url.size());
        held.m_block.append(char(Kind::Task)).append(bytesOf(head)).append(title).append(notes).append(url);
        return held;
    }
    static HeldFields ofSpan(const QList<CalCalendarStore::EventDigest>& digests)
    {
        HeldFields held;
        held.m_block.reserve(1 + digests.size() * packedDigestSize);
        held.m_block.append(char(Kind::Span));
        for (const CalCalendarStore::EventDigest& d : digests) {
            held.m_block.append(bytesOf(d.recurrenceId)).append(bytesOf(d.start)).append(bytesOf(d.end));
            held.m_block.append(char(d.allDay));
            for (const size_t text : {d.title, d.location, d.notes, d.url, d.timeZone}) held.m_block.append(bytesOf(text));
        }
        return held;
    }
    // A task file's fields; none for any other file.
    std::optional<ICalTaskData> task(const QString& uid) const
    {
        if (kind() != Kind::Task) return std::nullopt;
        const TaskHead head = read<TaskHead>(1);
        const QByteArrayView texts = QByteArrayView(m_block).sliced(1 + qsizetype(sizeof head));
        ICalTaskData task;
        task.uid = uid;
        task.title = QString::fromUtf8(texts.first(head.titleSize));
        task.notes = QString::fromUtf8(texts.sliced(head.titleSize, head.notesSize));
        task.url = QString::fromUtf8(texts.sliced(head.titleSize + head.notesSize));
        task.due = head.due;
        task.dueIsDay = head.dueIsDay;
        task.dueFloats = head.dueFloats;
        task.completed = head.completed;
        task.completedDate = head.completedDate;
        return task;
    }
    // A task file's due is a time in a zone or in UTC.
    bool dueAtInstant() const
    {
        if (kind() != Kind::Task) return false;
        const TaskHead head = read<TaskHead>(1);
        return head.due && !head.dueIsDay && !head.dueFloats;
    }
    // The span of an event file kept without its VEVENTs: every occurrence
    // lies within [from, to]; null dates for any other file.
    Date from() const
    {
        Date from;
        for (qsizetype at = firstDigest(); at + packedDigestSize <= m_block.size(); at += packedDigestSize)
            if (const Date start = read<Date>(at + 8); !from || start < from) from = start;
        return from;
    }
    Date to() const
    {
        Date to;
        for (qsizetype at = firstDigest(); at + packedDigestSize <= m_block.size(); at += packedDigestSize)
            if (const Date last = std::max(read<Date>(at + 8), read<Date>(at + 16)); !to || last > to) to = last;
        return to;
    }
    // Its digests, the master first if any.
    QList<CalCalendarStore::EventDigest> digests() const
    {
        QList<CalCalendarStore::EventDigest> digests;
        for (qsizetype at = firstDigest(); at + packedDigestSize <= m_block.size(); at += packedDigestSize) {
            CalCalendarStore::EventDigest& d = digests.emplace_back();
            d.recurrenceId = read<Date>(at);
            d.start = read<Date>(at + 8);
            d.end = read<Date>(at + 16);
            d.allDay = m_block.at(at + 24) != 0;
            size_t* texts[] = {&d.title, &d.location, &d.notes, &d.url, &d.timeZone};
            for (int i = 0; i < 5; ++i) *texts[i] = read<size_t>(at + 25 + 8 * i);
        }
        return digests;
    }

private:
    enum class Kind : char { None, Task, Span };
    struct TaskHead {
        Date due;
        Date completedDate;
        qint32 titleSize;
        qint32 notesSize;
        bool completed;
        bool dueIsDay;
        bool dueFloats;
    };
    // A digest without the padding of its struct: three dates, a flag, five hashes.
    static constexpr qsizetype packedDigestSize = 3 * sizeof(Date) + 1 + 5 * sizeof(size_t);
    template <class T>
    static QByteArrayView bytesOf(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        return QByteArrayView(reinterpret_cast<const char*>(&value), qsizetype(sizeof value));
    }
    // Read by a copy: the block keeps no alignment.
    template <class T>
    T read(qsizetype at) const
    {
        static_assert(std::is_trivially_copyable_v<T>);
        T value;
        std::memcpy(&value, m_block.constData() + at, sizeof value);
        return value;
    }
    Kind kind() const { return m_block.isEmpty() ? Kind::None : Kind(m_block.front()); }
    // Where the digests begin; past the end when it holds none.
    qsizetype firstDigest() const { return kind() == Kind::Span ? 1 : m_block.size(); }

    QByteArray m_block;  // its kind, a head of fixed size, then the texts or the digests
};

struct CalCalendarStore::FileEntry {
    CalStorePath path;
    // The item's uid: the file's own, or its calendar's copy uid
    // (CalCalendarStore::copyUid). Once a count gave it (`named`), it stays
    // while the file holds that uid, whatever other calendars' files come or
    // go: the organizer and the jobs under way know the item by it.
    QString uid;
    bool named = false;
    qint64 modified = 0;
    qint64 size = -1;
    quint64 fingerprint = 0;
    // The VEVENTs as read. An event file that does not repeat and whose
    // times all lie far from now (most of a large store: the past) keeps
    // only the span of its occurrences and its digests (`held`); a query
    // that needs it reads and parses the file again (eventsOfLocked), so the
    // index of tens of thousands of files stays small.
    std::shared_ptr<const ICalEventFileData> events;
    HeldFields held;  // a task file's fields, or that span and those digests
    QString problem;   // set on a file that cannot be used
    // Read whole, but holding nothing the organizer can hold (no event with
    // a start, a task among events, a uid of control characters): left
    // out, it is no sign that the calendar's other files were missed.
    bool leftOut = false;
    // Left out, a whole calendar with nothing in it (zone definitions at
    // most): another program emptied the item's file, so the item of its
    // name is gone, not unread.
    bool holdsNothing = false;
    // Empty or cut short: most likely caught while another program rewrote
    // it in place, so the watcher reads it again a little later.
    bool unfinished = false;
    // Listed, then gone before it was read: renamed or removed mid-scan.
    bool vanished = false;
    bool duplicate = false;
    bool usable() const { return problem.isEmpty() && !duplicate; }
};

// Its members move by their bytes (no member points into the entry): a
// file inserted into a calendar's sorted list moves the others with one memmove.
Q_DECLARE_TYPEINFO(CalCalendarStore::FileEntry, Q_RELOCATABLE_TYPE);

// Where the file of a path stands, or would stand, in a calendar's list of
// files sorted by path (all of one folder, the calendar's Events or Tasks).
template <typename Files>
auto filePlaceIn(Files& files, const CalStorePath& path)
{
    return std::lower_bound(files.begin(), files.end(), path,
                            [](const CalCalendarStore::FileEntry& f, const CalStorePath& p) { return f.path < p; });
}

template <typename Files>
auto filePlaceIn(Files& files, const QString& path)
{
    if (files.isEmpty()) return files.begin();
    return filePlaceIn(files, files.front().path.besideThis(path));
}

// The names ending in ".ics" that a calendar's list of files may hold. A uid
// is sought as the name of a file in every calendar, and a new item's uid is
// in none: a binary search of each calendar's files for it took a tenth of a
// first sync that wrote them. It answers "maybe" for every name added since
// it was last made from the list, and for about one in seventy others; a
// removed file's name stays until then.
class CalNameFilter {
public:
    bool mayHold(QStringView stem) const
    {
        if (m_bits.empty()) return false;
        const auto [first, second] = bitsOf(stem);
        return test(first) && test(second);
    }
    void add(QStringView stem)
    {
        if (stem.isNull()) return;
        ++m_added;
        if (m_bits.empty()) m_bits.assign(minimumWords, 0);
        const auto [first, second] = bitsOf(stem);
        set(first);
        set(second);
    }
    // Past the size it was made for, it says "maybe" ever more often.
    bool overfull() const { return m_added * bitsPerName > m_bits.size() * 64; }
    template <typename Files>
    void remake(const Files& files)
    {
        m_added = 0;
        size_t words = minimumWords;
        while (words * 64 < size_t(files.size()) * bitsPerName * 2) words *= 2;
        m_bits.assign(words, 0);
        for (const auto& file : files) add(file.path.icsStem());
    }

private:
    static constexpr size_t bitsPerName = 16;
    static constexpr size_t minimumWords = 16;
    std::pair<size_t, size_t> bitsOf(QStringView stem) const
    {
        const size_t hash = qHash(stem);
        const size_t mask = m_bits.size() * 64 - 1;
        return {hash & mask, ((hash ^ (hash >> 29)) * 0x9E3779B97F4A7C15ull >> 17) & mask};
    }
    bool test(size_t bit) const { return m_bits[bit / 64] >> (bit % 64) & 1; }
    void set(size_t bit) { m_bits[bit / 64] |= quint64(1) << (bit % 64); }

    std::vector<quint64> m_bits;  // a power of two of words
    size_t m_added = 0;
};

struct CalCalendarStore::CalendarEntry {
    QString folder;
    // The numbers of its Events and Tasks folders' paths: a file sought by
    // its name is sought there without comparing the folders' texts.
    quint32 filesFolders[2] = {0, 0};
    void setFolder(const QString& path);
    CalCalendar calendar;
    quint64 infoFingerprint = 0;
    bool infoRead = false;  // the calendar's fields come from its Info.plist
    bool listable = true;
    QStringList unlistable;  // its Events or Tasks folder, when it cannot be listed
    QList<FileEntry> events;
    QList<FileEntry> tasks;
    // Of the names in `events` and `tasks`: every file that joins a list is
    // added to its filter.
    CalNameFilter names[2];
    void noteJoined(bool kind, const FileEntry& file)
    {
        names[kind].add(file.path.icsStem());
        if (names[kind].overfull()) names[kind].remake(kind ? tasks : events);
    }
};

struct CalCalendarStore::Index {
    bool rootListable = true;
    // The zone of the program's clock when the files were read: their
    // floating times and days are instants of that clock.
    QByteArray clock;
    QList<CalendarEntry> calendars;  // listing order
    // Of each uid held by a readable file (events, tasks): the file that
    // counts, so that finding a uid does not walk every file of the store,
    // and how many readable files hold it (a write that leaves its uids with
    // one file each cannot change which file counts).
    struct UidFiles {
        CalStorePath counting;
        int files = 0;
    };
    // The map holds only the uids that are not held by one file named
    // after them alone (the store names its files so, and most programs
    // do): those are found by that name, a binary search in each calendar's
    // files. An entry for every file held MBs in a store of tens of
    // thousands of files.
    QHash<QString, UidFiles> filesOfUid[2];
    // The uids, as the files hold them, held in several calendars: a write
    // of one of them settles the copies' uids anew.
    QSet<QString> inSeveralCalendars[2];
    // The uids files held before they were found cut short (as of the last
    // count; one since written whole or removed may stay until the next).
    QSet<QString> unfinishedUids[2];

    // The file that counts for the uid and how many readable files hold it.
    UidFiles filesOf(const QString& uid, bool tasks) const;
    // The uid's entry in the map, made from the file named after it when the
    // map had none: taken before the files change, then kept by the changer.
    UidFiles& entryOf(const QString& uid, bool tasks);
    // Leaves the uid out of the map again when one file named after it
    // holds it alone.
    void settle(const QString& uid, bool tasks);
    // Makes the map anew from every readable file: names each file not yet
    // named (the plain uid, or its calendar's copy uid where another
    // calendar's file has the plain one; a named file keeps its name), marks the
    // second files of a uid in one calendar as duplicates (the file that
    // counted for it in `counted`, when there is one, keeps counting) and
    // returns each for the log; `renamed` gets the uids that changed (old, new).
    QList<const FileEntry*> recount(const Index* counted, QList<std::pair<QString, QString>>* renamed = nullptr);
    // The readable file named after the uid that holds it, and the place of
    // its calendar in `calendars`: the file that counts for a uid not in
    // the map.
    const FileEntry* fileNamedAfter(const QString& uid, bool tasks, qsizetype* calendarAt = nullptr) const;
};

struct CalCalendarStore::EventLocation {
    CalendarEntry* calendar;
    FileEntry* file;
};

struct CalCalendarStore::Changes {
    QStringList calendars[3];  // inserted, updated, deleted
    QStringList events[3];
    QStringList tasks[3];
};

namespace CalCalendarStoreShared {

// Starts up to `count` threads running `work`; a thread that cannot start
// ends the starting (fewer helpers only make the work slower) with a warning
// naming `what` kind of helper.
inline std::vector<std::thread> startCalStoreHelpers(qsizetype count, const std::function<void()>& work, const char* what)
{
    std::vector<std::thread> threads;
    for (qsizetype i = 0; i < count; ++i) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error& failure) {
            qWarning() << "Calendar store: a" << what << "helper could not start:" << failure.what();
            break;
        }
    }
    return threads;
}

// The cores this process may run on (a process pinned to two gets two),
// asked once: every query and write consults it, and a system call each
// time was a tenth of a removal.
inline qsizetype usableCores()
{
    static const qsizetype cores = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (::sched_getaffinity(0, sizeof set, &set) == 0) return qsizetype(std::max(1, CPU_COUNT(&set)));
        return qsizetype(std::max(1u, std::thread::hardware_concurrency()));
    }();
    return cores;
}

inline const QString calendarSuffix = QStringLiteral(".calendar");
inline const QString eventsFolder = QStringLiteral("Events");
inline const QString tasksFolder = QStringLiteral("Tasks");
inline const QString infoFile = QStringLiteral("Info.plist");

inline QString newUid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

inline QString uidWhenNoneOf(const QString& path)
{
    return ICalendarFile::uidWhenNoneOf(path);
}

// The most bytes a file name may have (the file systems' limit).
inline constexpr qsizetype longestFileName = 255;

inline QString fileNameOf(const QString& uid)
{
    QString name = uid;
    name.remove(QLatin1Char('.'));
    // A uid is text from anywhere: it never names a path outside its folder.
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (name.isEmpty()) name = newUid();
    const QString suffix = QStringLiteral(".ics");
    if (QFile::encodeName(name).size() + suffix.size() <= longestFileName) return name + suffix;
    // A uid too long for a file name (no length is set for it) names its
    // file by its beginning and a digest of the whole uid, which the file
    // itself holds whole: two such uids of one beginning get two names.
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(uid.toUtf8(), QCryptographicHash::Sha256).toHex().left(40));
    const qsizetype room = longestFileName - suffix.size() - 1 - digest.size();
    qsizetype kept = std::min(name.size(), room);
    while (kept > 0 && (name.at(kept - 1).isHighSurrogate() || QFile::encodeName(name.left(kept)).size() > room)) --kept;
    return name.left(kept) + QLatin1Char('-') + digest + suffix;
}

// Whether a file in the folder holds nothing at all: no bytes, or calendar
// objects with no component but zone definitions (another program emptied
// the item's file). A write of the item under its uid then takes its place,
// and nothing of anyone's is lost. Read without following a link; a link,
// a file not read whole or anything else is no such file.
inline bool bytesHoldNothing(const QByteArray& bytes)
{
    return bytes.isEmpty() || ICalendarFile::holdsNothing(bytes);
}

inline bool holdsNothing(int folderFd, const QByteArray& name)
{
    const int fd = ::openat(folderFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status {};
    QByteArray bytes;
    bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= 64 * 1024;
    if (regular) {
        bytes.resize(qsizetype(status.st_size) + 1);
        qsizetype filled = 0;
        for (ssize_t got = 1; got > 0 && filled < bytes.size(); filled += qsizetype(got > 0 ? got : 0))
            got = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        regular = filled == qsizetype(status.st_size);
        bytes.truncate(filled);
    }
    ::close(fd);
    return regular && bytesHoldNothing(bytes);
}

// The same in every process: records keep it in the database, and a later
// start compares it with the file's. Qt's hashes mix in a seed each process
// draws anew, even where one is given, so every recorded file read as
// changed at every start. Eight bytes a step, mixed as xxHash mixes them.
inline quint64 fingerprint(const QByteArray& bytes)
{
    constexpr quint64 prime1 = 0x9E3779B185EBCA87ull;
    constexpr quint64 prime2 = 0xC2B2AE3D27D4EB4Full;
    constexpr quint64 prime3 = 0x165667B19E3779F9ull;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const size_t size = size_t(bytes.size());
    quint64 hash = prime3 ^ (quint64(size) * prime1);
    const auto round = [](quint64 word) { return std::rotl(word * prime2, 31) * prime1; };
    size_t at = 0;
    for (; at + 8 <= size; at += 8) hash = std::rotl(hash ^ round(qFromLittleEndian<quint64>(data + at)), 27) * prime1 + prime3;
    quint64 tail = 0;
    for (size_t k = at; k < size; ++k) tail |= quint64(data[k]) << (8 * (k - at));
    hash ^= round(tail);
    hash ^= hash >> 33;
    hash *= prime2;
    hash ^= hash >> 29;
    hash *= prime3;
    hash ^= hash >> 32;
    return hash;
}

// The same in every process (FNV-1a over the UTF-16 units): a digest is
// kept in the database beside a change the store refused, and compared at a
// later start. Qt's seeded hashes differ from one process to the next.
inline size_t textDigest(const QString& text)
{
    quint64 digest = 0xcbf29ce484222325ULL;
    for (const QChar unit : text) {
        digest ^= unit.unicode();
        digest *= 0x100000001b3ULL;
    }
    return size_t(digest);
}

// A file found empty or cut short whose last change is older than this is
// no write in progress (another program's write takes well under a second):
// it is broken. It keeps back the delete of its own item, not those of its
// whole calendar for good.
inline constexpr qint64 unfinishedForGoodMs = 5 * 60 * 1000;

// How far from now an event file's times must all lie for the index to keep
// it without its VEVENTs: the sync's window and the views look nearer.
inline constexpr double keptParsedSeconds = 400 * 86400.0;

// Keeps an event file's VEVENTs in its entry, or only their span and
// digests (see FileEntry::events). A file that repeats (a rule, extra
// dates) keeps them: its occurrences may fall in any query's range.
inline void holdEvents(CalCalendarStore::FileEntry* file, ICalEventFileData&& read)
{
    // One text for the uid of the file, of its VEVENTs and its name.
    read.uid = file->path.sharedWithStem(read.uid);
    file->uid = read.uid;
    if (read.master && read.master->uid == read.uid) read.master->uid = read.uid;
    for (ICalEventData& changed : read.overrides)
        if (changed.uid == read.uid) changed.uid = read.uid;
    file->held = HeldFields();
    auto whole = [&] { file->events = std::make_shared<const ICalEventFileData>(std::move(read)); };
    if (read.master && (read.master->rule || !read.master->ruleTexts.isEmpty() || !read.master->recurrenceDates.isEmpty()))
        return whole();
    Date from;
    Date to;
    QList<CalCalendarStore::EventDigest> digests;
    const auto take = [&](const ICalEventData& e) {
        if (!e.start || !e.end) return false;
        if (!from || e.start < from) from = e.start;
        const Date last = std::max(e.start, e.end);
        if (!to || last > to) to = last;
        digests.append({e.recurrenceId, e.start, e.end, e.allDay, textDigest(e.title), textDigest(e.location),
                        textDigest(e.notes), textDigest(e.url), textDigest(e.timeZone)});
        return true;
    };
    if (read.master && !take(*read.master)) return whole();
    for (const ICalEventData& changed : read.overrides)
        if (!take(changed)) return whole();
    // Near or far from the organizer's now (Clock), around which the sync's
    // window and the views ask: a file they ask for, taken as far, would be
    // parsed again at every query.
    const Date now = Clock::now();
    if (!from || (to >= now.dateByAddingTimeInterval(-keptParsedSeconds) && from <= now.dateByAddingTimeInterval(keptParsedSeconds)))
        return whole();
    file->events.reset();
    file->held = HeldFields::ofSpan(digests);
}

// The thread the stores read and parse their changed files on, so a large
// rescan never holds the main thread's event loop. The thread itself is left
// at exit, idle: the quit stops its work first (stopBackgroundWork).
inline SerialQueue& storeWorker()
{
    static SerialQueue* queue = new SerialQueue(QStringLiteral("Calendar store"));
    return *queue;
}

// Every stop of the stores' background work (the quit) is counted. A job of
// the worker remembers the count it was queued at; once the count has moved
// on, its scan reads no further file and what it read is thrown away.
inline std::atomic<quint64>& backgroundStops()
{
    static std::atomic<quint64> stops{0};
    return stops;
}

// The count the worker's current job was queued at; none off the worker
// (a query indexes to its end on any thread).
inline thread_local std::optional<quint64> backgroundJobQueuedAt;

inline bool backgroundJobStopped(const std::optional<quint64>& queuedAt)
{
    return queuedAt && *queuedAt != backgroundStops().load();
}

inline bool backgroundJobStopped()
{
    return backgroundJobStopped(backgroundJobQueuedAt);
}

// Marks the worker's thread as running a job queued at that count.
class BackgroundJob {
public:
    explicit BackgroundJob(quint64 queuedAt) { backgroundJobQueuedAt = queuedAt; }
    ~BackgroundJob() { backgroundJobQueuedAt.reset(); }
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;
};

inline QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// What one file may hold: an event or task file with its notes up to the
// item limit (the reader refolds long lines, so their length costs no more
// than the file's), an Info.plist up to the info limit. The writer keeps
// to the same limit, so what the store writes it reads back.
inline constexpr qint64 largestFile = CalCalendarStore::itemFileLimit;
inline constexpr qint64 largestInfoFile = CalCalendarStore::infoFileLimit;

// Reads a regular file inside the store without following a symbolic link
// and without waiting on a FIFO or a device (another program may leave
// anything under a name the store lists). Empty problem on success.
// opened: the file's status as it was opened, where asked for.
inline QByteArray readRegularFile(const QString& path, qint64 limit, QString* problem, struct stat* opened = nullptr)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *problem = errno == ELOOP ? QStringLiteral("a symbolic link is not followed")
                                  : QStringLiteral("cannot be read: ") + systemError(errno);
        return {};
    }
    QByteArray bytes;
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        *problem = QStringLiteral("cannot be read: ") + systemError(errno);
    } else if (!S_ISREG(status.st_mode)) {
        *problem = QStringLiteral("not a regular file; skipped");
    } else if (status.st_size > limit) {
        *problem = QStringLiteral("larger than %1 MiB; skipped").arg(limit >> 20);
    } else {
        bytes.resize(qsizetype(status.st_size));
        qsizetype have = 0;
        // A file that grows while it is read is read up to the limit. Its
        // end is found in a buffer of its own: grown to find it, the text
        // of every file read whole kept 64 KiB of room it never used.
        char more[4096];
        while (problem->isEmpty() && have <= limit) {
            const bool atSize = have == bytes.size();
            const ssize_t got = atSize ? ::read(fd, more, sizeof more)
                                       : ::read(fd, bytes.data() + have, size_t(bytes.size() - have));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) *problem = QStringLiteral("cannot be read: ") + systemError(errno);
            if (got <= 0) break;
            if (atSize) bytes.append(more, qsizetype(got));
            have += got;
        }
        bytes.truncate(have);
        if (problem->isEmpty() && have > limit) *problem = QStringLiteral("larger than %1 MiB; skipped").arg(limit >> 20);
    }
    ::close(fd);
    if (!problem->isEmpty()) bytes.clear();
    if (opened) *opened = status;
    return bytes;
}

// The reader would refuse the file: it is not written.
inline QString oversizeProblem(const QString& path)
{
    return QStringLiteral("%1 would be larger than %2 MiB, more than the store reads; not written")
        .arg(path)
        .arg(largestFile >> 20);
}

// The calendar and the file that count for a uid, found through the index's
// map of uids (a binary search in the file list of one calendar); a walk
// through every file only should the map ever disagree with the lists.
template <class IndexType>
auto locateIn(IndexType& index, const QString& uid, bool tasks)
{
    using Calendar = std::remove_reference_t<decltype(index.calendars.first())>;
    using File = std::remove_reference_t<decltype(index.calendars.first().events.first())>;
    std::pair<Calendar*, File*> found{nullptr, nullptr};
    // The file named after the uid is found with its calendar at once: the
    // search of every calendar for its path again took a locate's most.
    if (!index.filesOfUid[tasks ? 1 : 0].contains(uid)) {
        qsizetype at = -1;
        if (const auto* named = index.fileNamedAfter(uid, tasks, &at); named && named->usable())
            return std::pair<Calendar*, File*>{&index.calendars[at], const_cast<CalCalendarStore::FileEntry*>(named)};
    }
    const QString path = index.filesOf(uid, tasks).counting.toString();
    if (path.isEmpty()) return found;
    for (Calendar& calendar : index.calendars) {
        if (path.size() <= calendar.folder.size() || !path.startsWith(calendar.folder)
            || path.at(calendar.folder.size()) != QLatin1Char('/'))
            continue;
        auto& files = tasks ? calendar.tasks : calendar.events;
        const auto at = std::lower_bound(files.begin(), files.end(), path,
                                         [](const File& f, const QString& p) { return f.path < p; });
        if (at != files.end() && at->path == path && at->usable() && at->uid == uid) return std::pair{&calendar, &*at};
    }
    qWarning().noquote() << "Calendar store: the index of uids missed" << uid << "- every file is searched";
    for (Calendar& calendar : index.calendars)
        for (File& file : tasks ? calendar.tasks : calendar.events)
            if (file.usable() && file.uid == uid) return std::pair{&calendar, &file};
    return found;
}

}  // namespace CalCalendarStoreShared

inline void CalCalendarStore::CalendarEntry::setFolder(const QString& path)
{
    folder = path;
    filesFolders[0] = CalStoreFolders::numberOf(path + QLatin1Char('/') + CalCalendarStoreShared::eventsFolder + QLatin1Char('/'));
    filesFolders[1] = CalStoreFolders::numberOf(path + QLatin1Char('/') + CalCalendarStoreShared::tasksFolder + QLatin1Char('/'));
}

using namespace CalCalendarStoreShared;
