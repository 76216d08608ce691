// The index of the store's calendars and files: the scans that make it, the
// reads and parses of the files, the uids and where they are, and the
// entries of the files the store has just written.
#include "CalCalendarStore.h"

#include "CalCalendarStoreShared.h"
#include "GregorianCalendar.h"
#include "ICalendarFile.h"
#include "MainQueue.h"
#include "PackedText.h"
#include "PropertyList.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<CalCalendarStore::BeforeReadCall> beforeReadCall{nullptr};

}  // namespace

void CalCalendarStore::setBeforeReadForTesting(BeforeReadCall call)
{
    beforeReadCall.store(call);
}

namespace {

qint64 modificationOf(const QFileInfo& info)
{
    return info.lastModified().toMSecsSinceEpoch();
}


// The first UID line of a file's text (its part, when cut short), as written.
QString uidLineOf(const QByteArray& bytes)
{
    for (const QByteArray& raw : bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.size() > 4 && line.left(4).toUpper() == "UID:") return QString::fromUtf8(line.mid(4));
    }
    return {};
}

// A file read again (another program's rewrite, the store's own write)
// keeps the item's uid it had while it holds the same uid.
void keepNameOf(CalCalendarStore::FileEntry* file, const CalCalendarStore::FileEntry& before)
{
    if (!before.named || file->uid.isEmpty() || CalCalendarStore::fileUidOf(before.uid) != file->uid) return;
    file->uid = before.uid;
    file->named = true;
}

// Files of a listing are read and parsed by up to this many threads, one for
// every so many files.
constexpr qsizetype readHelpers = 7;
constexpr qsizetype filesPerReadHelper = 64;

// A file cut short (by a full disk, or a copy that stopped) still parses as
// far as it goes; it is refused rather than read as less than it held.
bool endsItsCalendar(const QByteArray& bytes)
{
    const QByteArray last = bytes.trimmed();
    const qsizetype start = last.lastIndexOf('\n') + 1;
    return last.mid(start).trimmed().compare("END:VCALENDAR", Qt::CaseInsensitive) == 0;
}

// Whether the text never began a calendar: no BEGIN:VCALENDAR in it, nor
// its first letters alone (a rewrite in place stopped within that line).
// Such a file (a bare VEVENT, text that is no calendar) is no write in
// progress, so it keeps back no delete of its calendar's other files.
bool beginsNoCalendar(const QByteArray& bytes)
{
    QByteArray text = bytes.trimmed();
    constexpr QByteArrayView byteOrderMark("\xEF\xBB\xBF");
    if (byteOrderMark.startsWith(text)) return false;
    if (text.startsWith(byteOrderMark)) text = text.mid(3).trimmed();
    constexpr QByteArrayView begin("BEGIN:VCALENDAR");
    if (text.size() < begin.size() && begin.first(text.size()).compare(text, Qt::CaseInsensitive) == 0)
        return false;
    return !text.toUpper().contains(begin);
}

// A reader of the background index yields to the program's other threads
// (a tenth of their share where they compete), but is not starved on a
// busy machine as the idle class would be.
void readAtLowerPriority()
{
    if (::setpriority(PRIO_PROCESS, id_t(::gettid()), 10) != 0)
        qWarning() << "Calendar store: a reader's priority could not be lowered:" << systemError(errno);
}

}  // namespace

void CalCalendarStore::logOnceLocked(const QString& path, const QString& problem) const
{
    const QString key = path + QLatin1Char('\n') + problem;
    if (m_logged.contains(key)) return;
    m_logged.insert(key);
    qWarning().noquote() << "Calendar store:" << path << "-" << problem;
}

void CalCalendarStore::indexInBackground(std::function<void()> whenIndexed)
{
    std::weak_ptr<CalCalendarStore> weak = weak_from_this();
    storeWorker().async([weak, queuedAt = backgroundStops().load(), whenIndexed = std::move(whenIndexed)] {
        const auto store = weak.lock();
        if (!store) return;
        const BackgroundJob job(queuedAt);
        if (backgroundJobStopped()) return;
        {
            std::lock_guard lock(store->m_mutex);
            if (!store->m_index) {  // else a query was first
                // Its listing too at the readers' lower priority, on a
                // thread of its own: the worker's stays as it is.
                const auto index = [&] {
                    const BackgroundJob lowered(queuedAt);
                    readAtLowerPriority();
                    store->ensureIndexedLocked();
                };
                std::vector<std::thread> lister = startCalStoreHelpers(1, index, "listing");
                if (lister.empty()) store->ensureIndexedLocked();
                for (std::thread& thread : lister) thread.join();
                if (!store->m_index) return;  // stopped: the next query indexes
                // What the readers parsed and dropped stays in their heaps:
                // it goes back to the system (tens of MB in a large store).
                malloc_trim(0);
                // What other programs change between this listing and the
                // start of the watching is found by one rescan once the
                // watches are set.
                store->m_rescanWhenWatched = true;
            }
        }
        if (whenIndexed) MainQueue::async(whenIndexed);
    });
}

bool CalCalendarStore::stopBackgroundWork(std::chrono::milliseconds limit)
{
    ++backgroundStops();
    return storeWorker().waitUntilIdle(limit);
}

void CalCalendarStore::ensureIndexedLocked() const
{
    if (!m_index) indexAnewLocked();
}

void CalCalendarStore::followProgramClock()
{
    std::lock_guard lock(m_mutex);
    // The program's clock moved (the machine's zone, or the display zone
    // with zone support): every file is read again, as a start on that
    // clock reads it. Kept, a floating 08:00 read in Paris answered 02:00
    // to a program showing New York, and an edit wrote that back. Only
    // here, where nothing of the index is held: a query holds its entries
    // across its own calls to ensureIndexedLocked.
    if (m_index && m_index->clock != GregorianCalendar::systemZone().id()) indexAnewLocked();
}

void CalCalendarStore::indexAnewLocked() const
{
    auto index = std::make_unique<Index>();
    index->clock = GregorianCalendar::systemZone().id();
    scanRootLocked(index.get(), nullptr, true, {}, {});
    // A background index stopped half way keeps nothing of what it read.
    if (backgroundJobStopped()) return;
    m_index = std::move(index);
    if (!m_watchRequested) {
        m_watchRequested = true;
        std::weak_ptr<const CalCalendarStore> weak = weak_from_this();
        MainQueue::async([weak] {
            if (auto store = std::const_pointer_cast<CalCalendarStore>(weak.lock())) store->startWatching();
        });
    }
}

void CalCalendarStore::scanRootLocked(Index* index, const Index* previous, bool relist,
                                      const QSet<QString>& dirtyCalendars, const QSet<QString>& rereadFiles) const
{
    QStringList folders;
    if (relist || !previous) {
        const QDir root(m_root);
        index->rootListable = root.exists() && QFileInfo(m_root).isReadable();
        if (!index->rootListable) logOnceLocked(m_root, QStringLiteral("the store folder cannot be listed"));
        for (const QFileInfo& info : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
            if (!info.fileName().endsWith(calendarSuffix) || info.fileName().size() == calendarSuffix.size()) continue;
            if (info.isSymLink()) {
                logOnceLocked(info.filePath(), QStringLiteral("a symbolic link is not followed"));
                continue;
            }
            folders << info.filePath();
        }
        // By the names' characters, as a calendar made while running is
        // placed (the listing's own order follows the locale).
        std::sort(folders.begin(), folders.end());
    } else {
        index->rootListable = previous->rootListable;
        for (const CalendarEntry& entry : previous->calendars) folders << entry.folder;
    }
    for (const QString& folder : folders) {
        const CalendarEntry* before = nullptr;
        if (previous)
            for (const CalendarEntry& entry : previous->calendars)
                if (entry.folder == folder) before = &entry;
        CalendarEntry entry;
        entry.setFolder(folder);
        const QString uid = QFileInfo(folder).fileName().chopped(calendarSuffix.size());
        if (before && !dirtyCalendars.contains(uid) && QFileInfo(folder).isDir()) {
            index->calendars << *before;
            continue;
        }
        if (!QFileInfo(folder).isDir()) continue;
        scanCalendarLocked(&entry, before, rereadFiles);
        index->calendars << entry;
    }
    // A stopped scan left its files unread, all without a uid: nothing of it
    // is kept, and they are no duplicates to tell of.
    if (backgroundJobStopped()) return;
    resolveDuplicatesLocked(index);
}

void CalCalendarStore::scanCalendarLocked(CalendarEntry* entry, const CalendarEntry* previous,
                                          const QSet<QString>& rereadFiles) const
{
    CalCalendar& calendar = entry->calendar;
    const QFileInfo folderInfo(entry->folder);
    calendar.m_uid = folderInfo.fileName().chopped(calendarSuffix.size());
    calendar.m_title = calendar.m_uid;
    calendar.m_type = QStringLiteral("Local");
    calendar.m_editable = folderInfo.isWritable();

    const QString infoPath = entry->folder + QLatin1Char('/') + infoFile;
    QString infoProblem;
    const QByteArray bytes = readRegularFile(infoPath, largestInfoFile, &infoProblem);
    // Another program that rewrites Info.plist in place leaves it missing or
    // empty for a moment: meanwhile the calendar keeps what it last said.
    const auto keepLastGood = [&] {
        if (!previous || !previous->infoRead) return false;
        const bool folderWritable = calendar.m_editable;
        calendar = previous->calendar;
        calendar.m_editable = calendar.m_editable && folderWritable;
        entry->infoRead = true;
        entry->infoFingerprint = previous->infoFingerprint;
        return true;
    };
    const auto whatItKeeps = [](bool kept) {
        return kept ? QStringLiteral("; the calendar keeps the name it had")
                    : QStringLiteral("; the calendar is named after its folder");
    };
    if (infoProblem.isEmpty()) {
        entry->infoFingerprint = fingerprint(bytes);
        const PropertyList::Result read = PropertyList::fromData(bytes);
        const QVariantMap map = read.value.toMap();
        if (!read.ok() || read.value.typeId() != QMetaType::QVariantMap) {
            logOnceLocked(infoPath, QStringLiteral("not a property list") + whatItKeeps(keepLastGood()));
        } else {
            entry->infoRead = true;
            if (map.value(QStringLiteral("Title")).typeId() == QMetaType::QString)
                calendar.m_title = map.value(QStringLiteral("Title")).toString();
            if (map.value(QStringLiteral("Type")).typeId() == QMetaType::QString)
                calendar.m_type = map.value(QStringLiteral("Type")).toString();
            const QColor color(map.value(QStringLiteral("Color")).toString());
            if (color.isValid()) calendar.m_color = color;
            if (map.contains(QStringLiteral("Editable")) && !map.value(QStringLiteral("Editable")).toBool())
                calendar.m_editable = false;
            calendar.m_holdsEvents = map.value(QStringLiteral("EventContainer")).toLongLong() != 0
                                     || map.value(QStringLiteral("EventContainer")).toBool();
            calendar.m_holdsTasks = map.value(QStringLiteral("TaskContainer")).toLongLong() != 0
                                    || map.value(QStringLiteral("TaskContainer")).toBool();
        }
    } else {
        entry->infoFingerprint = 0;
        logOnceLocked(infoPath, infoProblem + whatItKeeps(keepLastGood()));
    }

    for (const bool tasks : {false, true}) {
        const QString folder = entry->folder + QLatin1Char('/') + (tasks ? tasksFolder : eventsFolder);
        QList<FileEntry>& files = tasks ? entry->tasks : entry->events;
        const QList<FileEntry>* before = previous ? (tasks ? &previous->tasks : &previous->events) : nullptr;
        const QDir dir(folder);
        const QFileInfo folderOfKind(folder);
        bool listable = true;
        if (folderOfKind.isSymLink()) {
            listable = false;
            // What it points at is outside the store's care: not read, and
            // (being unread) nothing is taken for deleted from it.
            entry->listable = false;
            entry->unlistable << folder;
            logOnceLocked(folder, QStringLiteral("a symbolic link is not followed"));
        } else if (dir.exists() && !folderOfKind.isReadable()) {
            listable = false;
            entry->listable = false;
            entry->unlistable << folder;
            logOnceLocked(folder, QStringLiteral("cannot be listed"));
        }
        const auto list = [&] {
            QFileInfoList found;
            if (listable)
                found = dir.entryInfoList({QStringLiteral("*.ics")}, QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
            // Ordered by path as compared everywhere else in the index, so a
            // written file is found and placed by a binary search.
            std::stable_sort(found.begin(), found.end(),
                             [](const QFileInfo& a, const QFileInfo& b) { return a.filePath() < b.filePath(); });
            return found;
        };
        // By name: the files of one folder.
        QHash<QString, const FileEntry*> known;
        if (before)
            for (const FileEntry& candidate : *before) known.insert(candidate.path.name(), &candidate);
        files = readFilesLocked(list(), tasks, known, rereadFiles);
        // Another program renamed or removed files while they were read: the
        // folder is listed again, and what was read stays read. Counted as
        // unreadable, a rename kept back the calendar's deletions until the
        // next full sync. One that goes on vanishing is left unread.
        for (int relist = 0; relist < 3 && std::ranges::any_of(files, &FileEntry::vanished); ++relist) {
            const QList<FileEntry> read = std::exchange(files, {});
            QHash<QString, const FileEntry*> readNow = known;
            for (const FileEntry& candidate : read)
                if (!candidate.vanished) readNow.insert(candidate.path.name(), &candidate);
            files = readFilesLocked(list(), tasks, readNow, rereadFiles);
        }
        for (const FileEntry& file : files)
            if (file.vanished) logOnceLocked(file.path, file.problem);
        entry->names[tasks].remake(files);
    }
}

// The files of a listing, read and parsed by a few threads at once (a first
// index of thousands of files is mostly libical's parsing). The main thread
// parses none: it only waits, and logs what the readers noted, in listing order.
QList<CalCalendarStore::FileEntry> CalCalendarStore::readFilesLocked(const QFileInfoList& listing, bool tasks,
                                                                     const QHash<QString, const FileEntry*>& known,
                                                                     const QSet<QString>& rereadFiles) const
{
    QList<FileEntry> files(listing.size());
    std::vector<QStringList> notes(size_t(listing.size()));
    std::vector<ReadText> texts(size_t(listing.size()));
    FileEntry* const out = files.data();
    std::atomic<qsizetype> next{0};
    const std::optional<quint64> queuedAt = backgroundJobQueuedAt;
    // The texts kept for the records of the items taken in next, packed
    // here, beside the other reads; an event file far from now is left
    // out, as its items mostly are.
    constexpr qint64 readTextBudget = 32 << 20;
    std::atomic<qint64> budget{m_keepReadTexts ? readTextBudget - m_readTextBytes : 0};
    const auto readSome = [&] {
        for (qsizetype at = next.fetch_add(1); at < listing.size() && !backgroundJobStopped(queuedAt);
             at = next.fetch_add(1)) {
            const QString path = listing[at].filePath();
            ReadText& read = texts[size_t(at)];
            out[at] = readFileLocked(listing[at], tasks, known.value(listing[at].fileName()), rereadFiles.contains(path),
                                     &notes[size_t(at)], &read);
            if (read.text.isEmpty()) continue;
            if (!out[at].usable() || (!tasks && !out[at].events) || budget.fetch_sub(read.text.size()) < read.text.size())
                read = {};
            else
                read.packed = packText(read.text);
        }
    };
    // The background index and rescans read at a lower priority, on helpers
    // alone: on a machine of two cores the start and the window it shows
    // come first.
    const bool inBackground = queuedAt.has_value();
    const bool onlyWaits = MainQueue::isMainThread() || inBackground;
    qsizetype helpers = std::min<qsizetype>(readHelpers, listing.size() / filesPerReadHelper);
    // In the background a core is left to the rest of the program.
    if (inBackground) helpers = std::min(helpers, usableCores() - 1);
    if (onlyWaits && !listing.isEmpty()) helpers = std::max<qsizetype>(helpers, 1);
    const auto helperWork = [&] {
        if (inBackground) readAtLowerPriority();
        readSome();
    };
    std::vector<std::thread> threads = startCalStoreHelpers(helpers, helperWork, "reading");
    // Without a helper (none could start) the calling thread reads them all.
    if (!onlyWaits || threads.empty()) readSome();
    for (std::thread& thread : threads) thread.join();
    for (qsizetype at = 0; at < files.size(); ++at)
        for (const QString& problem : notes[size_t(at)]) logOnceLocked(files[at].path, problem);
    for (qsizetype at = 0; at < files.size(); ++at) {
        ReadText& read = texts[size_t(at)];
        if (read.text.isEmpty()) continue;
        const QString path = files[at].path.toString();
        const auto kept = m_readTexts.constFind(path);
        const qint64 grows = read.text.size() - (kept != m_readTexts.cend() ? kept->text.size() : 0);
        if (m_readTextBytes + grows > readTextBudget) continue;
        m_readTextBytes += grows;
        m_readTexts.insert(path, std::move(read));
    }
    return files;
}

// One file as the index keeps it: what was read before when the file has
// not changed, else read and parsed anew.
CalCalendarStore::FileEntry CalCalendarStore::readFileLocked(const QFileInfo& fileInfo, bool tasks,
                                                             const FileEntry* old, bool reread, QStringList* notes,
                                                             ReadText* read) const
{
    // Off the scanning thread the problems are noted for it to log.
    const auto logOnce = [&](const QString& path, const QString& problem) {
        if (notes) *notes << problem;
        else logOnceLocked(path, problem);
    };
    FileEntry file;
    file.path = fileInfo.filePath();
    if (fileInfo.isSymLink()) {
        file.problem = QStringLiteral("a symbolic link is not followed");
        logOnce(file.path, file.problem);
        return file;
    }
    file.modified = modificationOf(fileInfo);
    file.size = fileInfo.size();
    if (old && old->modified == file.modified && old->size == file.size && !reread) {
        FileEntry same = *old;
        same.duplicate = false;
        return same;
    }
    if (const BeforeReadCall call = beforeReadCall.load()) call(file.path);
    struct stat opened {};
    const QByteArray bytes = readRegularFile(file.path, largestFile, &file.problem, &opened);
    if (read && file.problem.isEmpty())
        *read = {bytes, {}, quint64(opened.st_ino), qint64(opened.st_mtim.tv_sec) * 1000 + opened.st_mtim.tv_nsec / 1000000};
    struct stat status {};
    if (!file.problem.isEmpty() && ::lstat(QFile::encodeName(file.path).constData(), &status) != 0 && errno == ENOENT) {
        // Logged by the scan if it is still gone when the folder is listed again.
        file.vanished = true;
        return file;
    }
    if (file.problem.isEmpty() && !endsItsCalendar(bytes)) {
        file.leftOut = beginsNoCalendar(bytes);
        file.unfinished = !file.leftOut;
        file.problem = bytes.trimmed().isEmpty() ? QStringLiteral("empty")
                       : file.leftOut            ? QStringLiteral("no calendar object (no BEGIN:VCALENDAR)")
                                                 : QStringLiteral("cut short (no END:VCALENDAR)");
        // The item it held until now (or, read first so, the uid its part
        // names) is the one it may hold once written whole.
        if (file.unfinished && old && (old->usable() || old->unfinished) && !old->uid.isEmpty()) {
            file.uid = old->uid;
            file.named = old->named;
        } else if (file.unfinished)
            file.uid = uidLineOf(bytes);
    }
    if (!file.problem.isEmpty()) {
        logOnce(file.path, file.problem);
        return file;
    }
    file.fingerprint = fingerprint(bytes);
    if (read) read->fingerprint = file.fingerprint;
    if (old && old->fingerprint == file.fingerprint && old->usable()) {
        // Touched but not changed: keep what was read.
        FileEntry same = *old;
        same.modified = file.modified;
        same.size = file.size;
        same.duplicate = false;
        return same;
    }
    QString problem;
    if (tasks) {
        if (auto task = ICalendarFile::readTask(bytes, &problem)) {
            file.uid = file.path.sharedWithStem(task->uid);
            file.held = HeldFields::ofTask(*task);
        } else {
            file.problem = problem;
            file.leftOut = true;
        }
    } else if (auto events = ICalendarFile::readEvents(bytes, &problem, uidWhenNoneOf(file.path))) {
        holdEvents(&file, std::move(*events));
        if (!problem.isEmpty()) logOnce(file.path, problem);
    } else {
        file.problem = problem;
        file.leftOut = true;
    }
    if (old && file.problem.isEmpty()) keepNameOf(&file, *old);
    if (file.leftOut && ICalendarFile::holdsNothing(bytes)) {
        file.holdsNothing = true;
        file.problem = QStringLiteral("a calendar with nothing in it");
    }
    if (!file.problem.isEmpty()) logOnce(file.path, file.problem);
    return file;
}

std::shared_ptr<const ICalEventFileData> CalCalendarStore::eventsOfLocked(const FileEntry& file) const
{
    if (file.events) return file.events;
    QString problem;
    const QByteArray bytes = readRegularFile(file.path, largestFile, &problem);
    if (!problem.isEmpty() || !endsItsCalendar(bytes)) return nullptr;
    auto events = ICalendarFile::readEvents(bytes, &problem, uidWhenNoneOf(file.path));
    if (!events || events->uid != fileUidOf(file.uid)) return nullptr;
    return std::make_shared<const ICalEventFileData>(std::move(*events));
}

std::vector<std::shared_ptr<const ICalEventFileData>>
CalCalendarStore::eventsOfLocked(const std::vector<const FileEntry*>& files) const
{
    std::vector<std::shared_ptr<const ICalEventFileData>> read(files.size());
    std::vector<size_t> again;
    for (size_t at = 0; at < files.size(); ++at) {
        read[at] = files[at]->events;
        if (!read[at]) again.push_back(at);
    }
    // Many to read again (a range far from now) are read by a few threads,
    // as a listing's files are.
    std::atomic<size_t> next{0};
    const auto readSome = [&] {
        for (size_t i = next.fetch_add(1); i < again.size(); i = next.fetch_add(1))
            read[again[i]] = eventsOfLocked(*files[again[i]]);
    };
    // A thread starts in far less than the parse of 16 files takes.
    const qsizetype helpers = std::min({readHelpers, qsizetype(again.size()) / 16, usableCores() - 1});
    std::vector<std::thread> threads = startCalStoreHelpers(helpers, readSome, "reading");
    readSome();
    for (std::thread& thread : threads) thread.join();
    return read;
}

void CalCalendarStore::resolveDuplicatesLocked(Index* index, bool report) const
{
    QList<std::pair<QString, QString>> renamed[2];
    // Which file counted until now is what the index in use says: the one a
    // scan replaces, or this one before its change.
    for (const FileEntry* second : index->recount(m_index.get(), report ? renamed : nullptr))
        logOnceLocked(second->path, QStringLiteral("another file of its calendar holds the uid %1 and counts for it")
                                        .arg(fileUidOf(second->uid)));
    if (!report || renamed[0].isEmpty()) return;
    // The store's own writes are not reported by the watcher: a copy whose
    // uid changed with them (the first calendar's file went) is told of here.
    Changes changes;
    for (int kind = 0; kind < 2; ++kind)
        for (const auto& [before, after] : renamed[kind]) {
            QStringList* lists = kind == 0 ? changes.events : changes.tasks;
            if (!before.isEmpty() && !lists[2].contains(before)) lists[2] << before;
            if (!after.isEmpty() && !lists[1].contains(after)) lists[1] << after;
        }
    postChanges(changes);
}

QList<const CalCalendarStore::FileEntry*> CalCalendarStore::Index::recount(const Index* counted,
                                                                          QList<std::pair<QString, QString>>* renamed)
{
    QList<const FileEntry*> seconds;
    for (const bool isTasks : {false, true}) {
        QHash<QString, UidFiles> all;
        QSet<QString>& several = inSeveralCalendars[isTasks ? 1 : 0];
        several.clear();
        QSet<QString>& cutShort = unfinishedUids[isTasks ? 1 : 0];
        cutShort.clear();
        // Each readable file with the uid of its calendar's item. A file a
        // count named keeps its name (the plain uid, or its calendar's copy
        // uid), so an item's uid never follows the calendars' listing order
        // as other calendars' files of the uid come and go. A file not yet
        // named takes the name its calendar's files of the uid have; else the
        // plain uid where no other calendar's file has it (the first calendar
        // in listing order, among files all new), else its calendar's copy uid.
        struct Held {
            const CalendarEntry* calendar;
            FileEntry* file;
            QString record;
        };
        QList<Held> held;
        bool shared = false;  // some item has several files
        QHash<QString, const CalendarEntry*> firstCalendar;
        QHash<QString, const CalendarEntry*> plainIn;  // the calendar the plain uid names a file of
        QHash<QString, QString> namedIn;  // by a calendar's copy uid: the name its files have
        // An index made anew (the program's clock moved) names its files as
        // the one it replaces did.
        QHash<QString, const CalendarEntry*> countedCalendars;
        if (counted && counted != this)
            for (const CalendarEntry& calendar : counted->calendars) countedCalendars.insert(calendar.folder, &calendar);
        const auto nameCounted = [&](const CalendarEntry& calendar, FileEntry* file) {
            const auto it = countedCalendars.constFind(calendar.folder);
            if (it == countedCalendars.cend()) return;
            const QList<FileEntry>& files = isTasks ? (*it)->tasks : (*it)->events;
            const auto at = filePlaceIn(files, file->path);
            if (at != files.end() && at->path == file->path) keepNameOf(file, *at);
        };
        for (CalendarEntry& calendar : calendars) {
            for (FileEntry& file : isTasks ? calendar.tasks : calendar.events) {
                file.duplicate = false;
                if (file.unfinished && !file.uid.isEmpty()) cutShort.insert(file.uid);
                if (!file.problem.isEmpty()) continue;
                if (!file.named) nameCounted(calendar, &file);
                const QString plain = fileUidOf(file.uid);
                const CalendarEntry*& first = firstCalendar[plain];
                if (!first) first = &calendar;
                if (first != &calendar) several.insert(plain);
                held.append({&calendar, &file, QString()});
                if (!file.named) continue;
                if (file.uid == plain && !plainIn.contains(plain)) plainIn.insert(plain, &calendar);
                const QString own = copyUid(plain, calendar.calendar.m_uid);
                const bool ownName = file.uid == own || (file.uid == plain && plainIn.value(plain) == &calendar);
                if (ownName && !namedIn.contains(own)) namedIn.insert(own, file.uid);
            }
        }
        for (Held& of : held) {
            const QString plain = fileUidOf(of.file->uid);
            const QString own = copyUid(plain, of.calendar->calendar.m_uid);
            if (const auto it = namedIn.constFind(own); it != namedIn.cend()) {
                of.record = *it;
            } else {
                const CalendarEntry*& in = plainIn[plain];
                if (!in) in = of.calendar;
                of.record = in == of.calendar ? plain : own;
                namedIn.insert(own, of.record);
            }
            if (++all[of.record].files > 1) shared = true;
        }
        // Of an item several files of its calendar hold, the one that counts:
        // the one it was taken from, while that is there (a stale copy that
        // an editor or a sync tool leaves beside it, or any later file, does
        // not take it over, nor the edits written to it); else one whose name
        // is not hidden; else the first by name. Asked before any uid below
        // changes, as `counted` may be this index.
        // While the item's own file was found cut short, another file of
        // the uid stood in for it: once it reads whole again it counts, not
        // the stand-in.
        const auto wasCutShortIn = [&](const Index& index, const Held& of) {
            for (const CalendarEntry& calendar : index.calendars) {
                if (calendar.folder != of.calendar->folder) continue;
                const QList<FileEntry>& files = isTasks ? calendar.tasks : calendar.events;
                const auto it = filePlaceIn(files, of.file->path);
                return it != files.end() && it->path == of.file->path && it->unfinished;
            }
            return false;
        };
        const auto rank = [&](const Held& of) {
            const QString plain = fileUidOf(of.record);
            if (counted) {
                const QString uids[] = {plain, copyUid(plain, of.calendar->calendar.m_uid)};
                const bool standIn = std::any_of(std::begin(uids), std::end(uids), [&](const QString& uid) {
                    return counted->unfinishedUids[isTasks ? 1 : 0].contains(uid);
                });
                if (standIn) {
                    if (wasCutShortIn(*counted, of)) return 0;
                } else {
                    for (const QString& uid : uids)
                        if (counted->filesOf(uid, isTasks).counting == of.file->path) return 0;
                }
            }
            return of.file->path.name().startsWith(QLatin1Char('.')) ? 2 : 1;
        };
        QHash<QString, std::pair<int, const FileEntry*>> chosen;
        if (shared)
            for (const Held& of : std::as_const(held)) {
                if (all.constFind(of.record)->files < 2) continue;
                const int rankOf = rank(of);
                const auto it = chosen.constFind(of.record);
                if (it == chosen.cend() || rankOf < it->first) chosen.insert(of.record, {rankOf, of.file});
            }
        QSet<QString> before, after;
        QList<std::pair<FileEntry*, QString>> changed;
        for (const Held& of : std::as_const(held)) {
            FileEntry& file = *of.file;
            if (renamed) before.insert(file.uid);
            if (of.record != file.uid) {
                if (renamed) changed.append({&file, file.uid});
                file.uid = file.path.sharedWithStem(of.record);
            }
            file.named = true;
            if (renamed) after.insert(file.uid);
            if (const auto it = chosen.constFind(file.uid); it != chosen.cend() && it->second != &file) {
                file.duplicate = true;
                seconds << &file;
                continue;
            }
            all[file.uid].counting = file.path;
        }
        // A uid that changed is told of where the old one no longer names
        // any file (a new file's copy uid is no change of an item).
        if (renamed)
            for (const auto& [file, old] : std::as_const(changed))
                if (!after.contains(old) && before.contains(old))
                    renamed[isTasks ? 1 : 0].append({old, before.contains(file->uid) ? QString() : file->uid});
        QHash<QString, UidFiles>& kept = filesOfUid[isTasks ? 1 : 0];
        kept.clear();
        for (auto it = all.cbegin(); it != all.cend(); ++it)
            if (it->files > 1 || !it->counting.isNamedAfter(it.key())) kept.insert(it.key(), *it);
    }
    return seconds;
}

const CalCalendarStore::FileEntry* CalCalendarStore::Index::fileNamedAfter(const QString& uid, bool tasks,
                                                                           qsizetype* calendarAt) const
{
    if (uid.isEmpty() || uid.contains(QLatin1Char('/'))) return nullptr;
    // Each calendar's files lie in one folder: the name is sought in each by
    // itself, without making each calendar's path of it.
    const QString& sub = tasks ? tasksFolder : eventsFolder;
    for (qsizetype place = 0; place < calendars.size(); ++place) {
        const CalendarEntry& calendar = calendars[place];
        const QList<FileEntry>& files = tasks ? calendar.tasks : calendar.events;
        if (files.isEmpty() || !calendar.names[tasks].mayHold(uid)) continue;
        const CalStorePath& first = files.front().path;
        const bool inItsFolder = calendar.filesFolders[tasks ? 1 : 0] != 0
                                     ? first.isInFolder(calendar.filesFolders[tasks ? 1 : 0])
                                     : first.isIn(calendar.folder, sub);
        const CalStorePath sought = inItsFolder
                                        ? first.icsBeside(uid)
                                        : CalStorePath(calendar.folder + QLatin1Char('/') + sub + QLatin1Char('/') + uid + QStringLiteral(".ics"));
        const auto at = filePlaceIn(files, sought);
        if (at != files.end() && at->path == sought && at->problem.isEmpty() && at->uid == uid) {
            if (calendarAt) *calendarAt = place;
            return &*at;
        }
    }
    return nullptr;
}

CalCalendarStore::Index::UidFiles CalCalendarStore::Index::filesOf(const QString& uid, bool tasks) const
{
    const QHash<QString, UidFiles>& map = filesOfUid[tasks ? 1 : 0];
    if (const auto it = map.constFind(uid); it != map.cend()) return *it;
    const FileEntry* named = fileNamedAfter(uid, tasks);
    return named ? UidFiles{named->path, 1} : UidFiles{};
}

CalCalendarStore::Index::UidFiles& CalCalendarStore::Index::entryOf(const QString& uid, bool tasks)
{
    QHash<QString, UidFiles>& map = filesOfUid[tasks ? 1 : 0];
    if (const auto it = map.find(uid); it != map.end()) return *it;
    return map[uid] = filesOf(uid, tasks);
}

void CalCalendarStore::Index::settle(const QString& uid, bool tasks)
{
    QHash<QString, UidFiles>& map = filesOfUid[tasks ? 1 : 0];
    const auto it = map.find(uid);
    if (it != map.end() && it->files == 1 && it->counting.isNamedAfter(uid)) map.erase(it);
}

CalCalendarStore::CalendarEntry* CalCalendarStore::calendarEntryLocked(const QString& uid) const
{
    ensureIndexedLocked();
    if (uid.isEmpty()) return nullptr;
    for (CalendarEntry& entry : m_index->calendars)
        if (entry.calendar.m_uid == uid) return &entry;
    return nullptr;
}

namespace {

// No file's uid holds a control character (the reader skips such events):
// a copy's uid can be no file's.
constexpr QChar copySeparator(0x1F);

}  // namespace

QString CalCalendarStore::copyUid(const QString& fileUid, const QString& calendarUid)
{
    return fileUid + copySeparator + calendarUid;
}

QString CalCalendarStore::fileUidOf(const QString& uid)
{
    const qsizetype at = uid.indexOf(copySeparator);
    return at < 0 ? uid : uid.left(at);
}

QString CalCalendarStore::calendarOfCopy(const QString& uid)
{
    const qsizetype at = uid.indexOf(copySeparator);
    return at < 0 ? QString() : uid.mid(at + 1);
}

QString CalCalendarStore::uidInCalendar(const QString& calendarUid, const QString& uid, bool tasks) const
{
    std::lock_guard lock(m_mutex);
    ensureIndexedLocked();
    const QString held = fileUidOf(uid);
    for (const QString& candidate : {held, copyUid(held, calendarUid)}) {
        const auto [calendar, file] = locateIn(*m_index, candidate, tasks);
        if (file && calendar->calendar.m_uid == calendarUid) return file->uid;
    }
    return {};
}

QStringList CalCalendarStore::uidsInSeveralCalendars(bool tasks) const
{
    std::lock_guard lock(m_mutex);
    ensureIndexedLocked();
    return m_index->inSeveralCalendars[tasks ? 1 : 0].values();
}

CalCalendarStore::EventFilesModified CalCalendarStore::eventFilesModifiedSince(const QHash<QString, qint64>& since) const
{
    EventFilesModified found;
    std::lock_guard lock(m_mutex);
    ensureIndexedLocked();
    for (const CalendarEntry& calendar : m_index->calendars) {
        const auto mark = since.constFind(calendar.calendar.m_uid);
        qint64 newest = 0;
        for (const FileEntry& file : calendar.events) {
            if (!file.usable() || file.uid.isEmpty()) continue;
            newest = std::max(newest, file.modified);
            if (mark != since.constEnd() && file.modified >= *mark) found.uids.insert(file.uid);
        }
        found.newest.insert(calendar.calendar.m_uid, newest);
    }
    return found;
}

QHash<QString, QSet<QString>> CalCalendarStore::eventUidsByCalendar() const
{
    QHash<QString, QSet<QString>> found;
    std::lock_guard lock(m_mutex);
    ensureIndexedLocked();
    for (const CalendarEntry& calendar : m_index->calendars) {
        QSet<QString>& uids = found[calendar.calendar.m_uid];
        uids.reserve(calendar.events.size());
        for (const FileEntry& file : calendar.events)
            if (file.usable() && !file.uid.isEmpty()) uids.insert(file.uid);
    }
    return found;
}

std::optional<CalCalendarStore::EventLocation> CalCalendarStore::locateEventLocked(const QString& uid) const
{
    return locateItemLocked(uid, false);
}

std::optional<CalCalendarStore::EventLocation> CalCalendarStore::locateTaskLocked(const QString& uid) const
{
    return locateItemLocked(uid, true);
}

std::optional<CalCalendarStore::EventLocation> CalCalendarStore::locateItemLocked(const QString& uid, bool tasks) const
{
    ensureIndexedLocked();
    if (uid.isEmpty()) return std::nullopt;
    if (const auto [calendar, file] = locateIn(*m_index, uid, tasks); file) return EventLocation{calendar, file};
    // A copy's uid names its calendar's file still when a start named that
    // file by the plain uid (the organizer's rows hold the copy's until the
    // sync links them again): the same item.
    const QString calendarUid = calendarOfCopy(uid);
    if (calendarUid.isEmpty()) return std::nullopt;
    const auto [calendar, file] = locateIn(*m_index, fileUidOf(uid), tasks);
    if (!file || calendar->calendar.m_uid != calendarUid) return std::nullopt;
    return EventLocation{calendar, file};
}

std::optional<CalCalendarStore::EventLocation> CalCalendarStore::locateWritableLocked(const QString& uid, bool tasks,
                                                                                     CalError* error) const
{
    const QString kind = tasks ? QStringLiteral("task") : QStringLiteral("event");
    auto location = tasks ? locateTaskLocked(uid) : locateEventLocked(uid);
    if (!location) {
        reportCalError(error, CalError::make(CalError::Code::NotFound, QStringLiteral("no %1 %2").arg(kind, uid)));
        return std::nullopt;
    }
    if (refusesWritesLocked(location->calendar, error, kind)) return std::nullopt;
    return location;
}

QString CalCalendarStore::eventFilePath(const QString& uid) const
{
    std::lock_guard lock(m_mutex);
    const auto location = locateEventLocked(uid);
    return location ? location->file->path.toString() : QString();
}

QString CalCalendarStore::filePathOf(const QString& uid, bool task) const
{
    std::lock_guard lock(m_mutex);
    const auto location = task ? locateTaskLocked(uid) : locateEventLocked(uid);
    return location ? location->file->path.toString() : QString();
}

void CalCalendarStore::setWriteJournal(WriteJournal journal, WriteJournalGroup group)
{
    std::lock_guard lock(m_mutex);
    m_writeJournal = std::move(journal);
    m_writeJournalGroup = std::move(group);
}

bool CalCalendarStore::writtenByOtherProgram(const QString& uid) const
{
    QString path;
    {
        std::lock_guard lock(m_mutex);
        auto location = locateEventLocked(uid);
        if (!location) location = locateTaskLocked(uid);
        if (location) path = location->file->path;
    }
    const std::optional<QByteArray> bytes = readStoreFile(path, StoreFile::Item);
    if (!bytes) return false;
    for (const QByteArray& line : bytes->split('\n'))
        if (line.left(7).toUpper() == "PRODID:") return line.mid(7).trimmed() != ICalendarFile::ownProductId;
    return true;
}

std::optional<QByteArray> CalCalendarStore::readStoreFile(const QString& path, StoreFile kind) const
{
    struct stat status {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &status) != 0) return std::nullopt;
    // A link among the folders below the root is no more followed than
    // one in the file's place (the open refuses only the last).
    QString problem = path.startsWith(m_root + QLatin1Char('/')) ? linkedPathProblem(m_root, path) : QString();
    QByteArray bytes;
    if (problem.isEmpty())
        bytes = readRegularFile(path, kind == StoreFile::CalendarInfo ? largestInfoFile : largestFile, &problem);
    if (problem.isEmpty()) return bytes;
    std::lock_guard lock(m_mutex);
    logOnceLocked(path, problem);
    return std::nullopt;
}

QStringList CalCalendarStore::unreadableFilesLocked(bool withSecondFiles) const
{
    ensureIndexedLocked();
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    QStringList files;
    for (const CalendarEntry& calendar : m_index->calendars) {
        files += calendar.unlistable;
        for (const auto* list : {&calendar.events, &calendar.tasks})
            for (const FileEntry& file : *list) {
                if (file.usable() || file.leftOut || (!withSecondFiles && file.problem.isEmpty())) continue;
                if (!withSecondFiles && file.unfinished && file.modified < nowMs - unfinishedForGoodMs) continue;
                files << file.path;
            }
    }
    return files;
}

QStringList CalCalendarStore::unreadableFiles() const
{
    std::lock_guard lock(m_mutex);
    return unreadableFilesLocked(true);
}

QStringList CalCalendarStore::filesNotReadInFull() const
{
    std::lock_guard lock(m_mutex);
    return unreadableFilesLocked(false);
}

// Reads back a file this store wrote (or removed), so the watcher's next
// scan finds nothing new in it.
void CalCalendarStore::reindexFileLocked(CalendarEntry* calendar, bool tasks, const QString& path, FileEntry* written)
{
    QList<FileEntry>& files = tasks ? calendar->tasks : calendar->events;
    QHash<QString, Index::UidFiles>& counts = m_index->filesOfUid[tasks ? 1 : 0];
    const auto filesOf = [&counts](const QString& uid) { return counts.value(uid).files; };
    // Kept in listing order (by name), as a scan would list it.
    const auto at = filePlaceIn(files, path);
    const bool known = at != files.end() && at->path == path;
    const QString before = known && at->problem.isEmpty() ? at->uid : QString();
    const QFileInfo info(path);
    const auto entryNow = [&] {
        // Another program may have replaced the file since: then it is read.
        if (!written || info.isSymLink() || info.size() != written->size) return readFileLocked(info, tasks, nullptr, true);
        written->path = path;
        written->uid = written->path.sharedWithStem(written->uid);
        written->modified = modificationOf(info);
        return std::move(*written);
    };
    std::optional<FileEntry> next;
    if (info.exists() || info.isSymLink()) next = entryNow();
    if (next && known && next->problem.isEmpty()) keepNameOf(&*next, *at);
    const QString after = next && next->problem.isEmpty() ? next->uid : QString();
    // Both uids' entries, as the files are before the change (a uid held by
    // the file of its name alone has none), are what the counts below change.
    if (!before.isEmpty()) m_index->entryOf(before, tasks);
    if (!after.isEmpty()) m_index->entryOf(after, tasks);
    if (!before.isEmpty() && --counts[before].files <= 0) counts.remove(before);
    FileEntry* now = nullptr;
    if (!next) {
        if (known) files.erase(at);
    } else if (known) {
        // Caught cut short: the version before the cut stays the base of a
        // write from here (as a rescan keeps it).
        if (!tasks && next->unfinished && at->uid == next->uid) keepVersionNotTakenInLocked(*at);
        *at = std::move(*next);
        now = &*at;
    } else {
        now = &*files.insert(at, std::move(*next));
    }
    if (now) calendar->noteJoined(tasks, *now);
    if (!after.isEmpty()) ++counts[after].files;
    // Which file counts for a uid changes only where a uid has or had
    // another file; everything else keeps its place without a full pass.
    // So does which uid a calendar's copy has, where other calendars hold it.
    const QSet<QString>& several = m_index->inSeveralCalendars[tasks ? 1 : 0];
    const bool alone = (before.isEmpty() || !counts.contains(before) || (before == after && filesOf(before) == 1))
                       && (after.isEmpty() || filesOf(after) == 1) && !several.contains(fileUidOf(before))
                       && !several.contains(fileUidOf(after));
    if (!alone) {
        resolveDuplicatesLocked(m_index.get(), true);
        return;
    }
    // A uid no file holds any more went with its count above.
    if (now) {
        now->duplicate = false;
        if (!after.isEmpty()) {
            // The only file of its uid: named by it from here on.
            now->named = true;
            counts[after].counting = now->path;
            m_index->settle(after, tasks);
        }
    }
}

void CalCalendarStore::indexWrittenLocked(CalendarEntry* calendar, bool tasks, const QString& path,
                                          const QByteArray& bytes, const ICalendarFile& document)
{
    m_writtenTexts.insert(path, {bytes, {}, 0, 0});
    FileEntry written;
    written.size = bytes.size();
    written.fingerprint = fingerprint(bytes);
    QString problem;
    if (tasks) {
        if (auto task = document.task(&problem)) {
            written.uid = task->uid;
            written.held = HeldFields::ofTask(*task);
        }
    } else if (auto events = document.events(&problem)) {
        holdEvents(&written, std::move(*events));
    }
    // What the store could not read in its own document is read from the
    // disk as any file, and logged there.
    if (written.uid.isEmpty() || !problem.isEmpty()) return reindexFileLocked(calendar, tasks, path);
    reindexFileLocked(calendar, tasks, path, &written);
}
