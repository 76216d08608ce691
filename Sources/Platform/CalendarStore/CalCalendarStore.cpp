// The store's making and its default, its calendars, and the saves and
// removals of events and tasks.
#include "CalCalendarStore.h"

#include "CalCalendarStoreShared.h"
#include "GregorianCalendar.h"
#include "ICalendarFile.h"
#include "MainQueue.h"
#include "PackedText.h"
#include "PropertyList.h"
#include "SeriesMove.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The colours the store gives the calendars it makes, in turn.
const char* const calendarColors[] = {"#1BADF8", "#63DA38", "#FFCC00", "#FF9500",
                                      "#FF2968", "#CC73E1", "#A2845E", "#5856D6"};

std::shared_ptr<CalCalendarStore>& installedDefault()
{
    static std::shared_ptr<CalCalendarStore> store;
    return store;
}

// Set while a store given by setDefaultCalendarStore stands in for the user's.
bool& defaultIsInstalled()
{
    static bool installed = false;
    return installed;
}

std::mutex& defaultMutex()
{
    static std::mutex mutex;
    return mutex;
}

}  // namespace

CalCalendarStore::CalCalendarStore(const QString& rootPath) : m_root(QDir::cleanPath(rootPath)) {}

CalCalendarStore::~CalCalendarStore()
{
    m_coalesceTimer.invalidate();
    if (m_watchContext && !MainQueue::isMainThread()) {
        // The watcher lives on the main thread; it goes there. The job owns
        // it, so that a job the main thread drops unrun as the program ends
        // still deletes it there.
        std::shared_ptr<QObject> context(m_watchContext.release());
        MainQueue::async([context = std::move(context)]() mutable { context.reset(); });
    }
}

std::shared_ptr<CalCalendarStore> CalCalendarStore::create(const QString& rootPath)
{
    if (!QDir().mkpath(rootPath)) qWarning() << "Cannot create the calendar store folder" << rootPath;
    return std::shared_ptr<CalCalendarStore>(new CalCalendarStore(rootPath));
}

QString CalCalendarStore::defaultLocation()
{
    const QString named = qEnvironmentVariable("ZORAVEL_CALENDAR_STORE");
    if (!named.isEmpty()) return named;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/calendars");
}

std::shared_ptr<CalCalendarStore> CalCalendarStore::defaultCalendarStore()
{
    std::lock_guard lock(defaultMutex());
    auto& store = installedDefault();
    // The user's store follows its location (a new data home makes a new one).
    if (!store || (!defaultIsInstalled() && store->rootPath() != QDir::cleanPath(defaultLocation()))) {
        // Its files are read when first asked, or in the background once
        // the start asks (iCalSync::whenStoreIndexed): read from its making,
        // they took the processor from the start's own work.
        store = create(defaultLocation());
    }
    return store;
}

void CalCalendarStore::setDefaultCalendarStore(std::shared_ptr<CalCalendarStore> store)
{
    std::lock_guard lock(defaultMutex());
    defaultIsInstalled() = store != nullptr;
    installedDefault() = std::move(store);
}

// --- calendars ---

CalCalendarList CalCalendarStore::calendars(CalError* error) const
{
    std::lock_guard lock(m_mutex);
    ensureIndexedLocked();
    CalCalendarList list;
    for (const CalendarEntry& entry : m_index->calendars) list << std::make_shared<CalCalendar>(entry.calendar);
    reportCalError(error, m_index->rootListable ? CalError::none()
                                                : CalError::make(CalError::Code::CannotRead,
                                                                 QStringLiteral("the store folder cannot be listed")));
    return list;
}

CalCalendarPtr CalCalendarStore::calendarWithUID(const QString& uid) const
{
    std::lock_guard lock(m_mutex);
    const CalendarEntry* entry = calendarEntryLocked(uid);
    return entry ? std::make_shared<CalCalendar>(entry->calendar) : nullptr;
}

bool CalCalendarStore::saveCalendar(const CalCalendarPtr& calendar, CalError* error)
{
    if (!calendar)
        return reportCalError(error, CalError::make(CalError::Code::Refused, QStringLiteral("no calendar given")));
    std::lock_guard lock(m_mutex);
    ensureIndexedLocked();
    CalendarEntry* entry = calendarEntryLocked(calendar->uid());
    const bool isNew = !entry;
    QVariantMap info;
    QString folder;
    // A new calendar is made whole beside its place (a name no reader takes
    // for a calendar) and renamed into it: a kill half-way leaves no calendar
    // without its Info.plist, which would be read as one titled with its uid.
    QString staging;
    if (isNew) {
        const QString uid = calendar->uid().isEmpty() ? newUid() : calendar->uid();
        folder = m_root + QLatin1Char('/') + QString(uid).replace(QLatin1Char('/'), QLatin1Char('_')) + calendarSuffix;
        staging = folder + QStringLiteral(".part");
        if (QFileInfo::exists(folder))
            return reportCalError(error, CalError::make(CalError::Code::WriteFailed,
                                                        QStringLiteral("the folder %1 is there already").arg(folder)));
        if (refusesLinkedPathLocked(folder + QLatin1Char('/') + eventsFolder, error)
            || refusesLinkedPathLocked(staging + QLatin1Char('/') + eventsFolder, error)
            || refusesLinkedPathLocked(staging + QLatin1Char('/') + tasksFolder, error))
            return false;
        QDir(staging).removeRecursively();
        if (!QDir().mkpath(staging + QLatin1Char('/') + eventsFolder) || !QDir().mkpath(staging + QLatin1Char('/') + tasksFolder)) {
            QDir(staging).removeRecursively();
            return reportCalError(error, CalError::make(CalError::Code::WriteFailed,
                                                        QStringLiteral("cannot create the folder ") + folder));
        }
        info.insert(QStringLiteral("EventContainer"), qint64(1));
        info.insert(QStringLiteral("TaskContainer"), qint64(1));
        info.insert(QStringLiteral("Type"), calendar->type().isEmpty() ? QStringLiteral("Local") : calendar->type());
        const QColor color = calendar->color().isValid()
                                 ? calendar->color()
                                 : QColor(QString::fromLatin1(calendarColors[m_index->calendars.size() % 8]));
        info.insert(QStringLiteral("Color"), color.name(QColor::HexRgb).toUpper());
    } else {
        if (refusesWritesLocked(entry, error, QStringLiteral("calendar"))) return false;
        folder = entry->folder;
        QString problem;
        const PropertyList::Result read =
            PropertyList::fromData(readRegularFile(folder + QLatin1Char('/') + infoFile, largestInfoFile, &problem));
        info = read.value.toMap();  // an unreadable one is written anew
        if (!calendar->type().isEmpty()) info.insert(QStringLiteral("Type"), calendar->type());
        if (calendar->color().isValid())
            info.insert(QStringLiteral("Color"), calendar->color().name(QColor::HexRgb).toUpper());
    }
    info.insert(QStringLiteral("Title"), calendar->title());
    const std::optional<QByteArray> infoBytes = PropertyList::toData(info);
    CalError written;
    bool infoWritten = false;
    if (isNew && infoBytes) {
        // Flushed at once, then the whole folder takes its name; the root's
        // new entry is flushed with the batch (or now, outside one).
        PendingWrites alone;
        infoWritten = writeWithoutFlushLocked(staging + QLatin1Char('/') + infoFile, *infoBytes, &alone, &written)
                      && flushLocked(&alone, &written);
        if (infoWritten && ::rename(QFile::encodeName(staging).constData(), QFile::encodeName(folder).constData()) != 0) {
            written = CalError::make(CalError::Code::WriteFailed,
                                     QStringLiteral("cannot rename %1: %2").arg(staging, systemError(errno)));
            infoWritten = false;
        }
        if (infoWritten) {
            PendingWrites root;
            PendingWrites* pending = openBatchLocked();
            (pending ? pending : &root)->folders.insert(m_root);
            if (!pending) flushLocked(&root, &written);
        }
    } else if (infoBytes) {
        infoWritten = writeFileLocked(folder + QLatin1Char('/') + infoFile, *infoBytes, &written);
    }
    if (!infoWritten) {
        if (isNew) QDir(staging).removeRecursively();
        if (written.code == CalError::Code::Refused) return reportCalError(error, written);
        return reportCalError(error, CalError::make(CalError::Code::WriteFailed,
                                                    QStringLiteral("cannot write ") + folder + QLatin1Char('/') + infoFile));
    }
    CalendarEntry fresh;
    fresh.setFolder(folder);
    scanCalendarLocked(&fresh, entry, {});
    if (isNew) {
        // In the order a listing gives (which copy of a uid several calendars
        // hold counts follows it): appended, a new calendar came last until
        // the next listing put it in its place, and the copies changed hands.
        auto& calendars = m_index->calendars;
        calendars.insert(std::lower_bound(calendars.begin(), calendars.end(), fresh.folder,
                                          [](const CalendarEntry& e, const QString& f) { return e.folder < f; }),
                         fresh);
    } else
        *entry = fresh;
    *calendar = fresh.calendar;
    // A new calendar is an empty folder: it names no file anew, and the
    // count of a store of thousands of files is not made again for it.
    if (!isNew || !fresh.events.isEmpty() || !fresh.tasks.isEmpty()) resolveDuplicatesLocked(m_index.get(), true);
    // The watcher (main thread only) learns of the new folders there.
    if (isNew) MainQueue::async([weak = weak_from_this()] {
        if (auto store = weak.lock()) store->watchCurrentPaths();
    });
    return reportCalError(error, CalError::none());
}

bool CalCalendarStore::removeCalendar(const CalCalendarPtr& calendar, CalError* error)
{
    std::lock_guard lock(m_mutex);
    CalendarEntry* entry = calendar ? calendarEntryLocked(calendar->uid()) : nullptr;
    if (!entry)
        return reportCalError(error, CalError::make(CalError::Code::NotFound, QStringLiteral("no such calendar")));
    if (refusesWritesLocked(entry, error, QStringLiteral("calendar"))) return false;
    return removeCalendarLocked(*entry, error);
}

bool CalCalendarStore::removeCalendarFilesOf(const CalCalendarPtr& calendar, const QSet<QString>& uids, bool* kept,
                                             CalError* error)
{
    *kept = false;
    std::lock_guard lock(m_mutex);
    CalendarEntry* entry = calendar ? calendarEntryLocked(calendar->uid()) : nullptr;
    if (!entry)
        return reportCalError(error, CalError::make(CalError::Code::NotFound, QStringLiteral("no such calendar")));
    if (refusesWritesLocked(entry, error, QStringLiteral("calendar"))) return false;
    for (const bool tasks : {false, true}) {
        QStringList paths;
        for (const FileEntry& file : std::as_const(tasks ? entry->tasks : entry->events)) {
            if (!file.problem.isEmpty() || !uids.contains(file.uid)) continue;
            rememberNameLocked(file, tasks);
            paths << file.path;
        }
        for (const QString& path : std::as_const(paths)) {
            const bool removed = removeFileLocked(path, error);
            reindexFileLocked(entry, tasks, path);
            if (!removed) return false;
        }
    }
    // What the disk holds, not what the index read: a file it could not read
    // is no less another program's.
    constexpr QDir::Filters everything = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    const QFileInfoList inside = QDir(entry->folder).entryInfoList(everything);
    *kept = !entry->unlistable.isEmpty() || !std::all_of(inside.begin(), inside.end(), [&](const QFileInfo& info) {
        if (info.fileName() == infoFile) return true;
        return (info.fileName() == eventsFolder || info.fileName() == tasksFolder) && info.isDir() && !info.isSymLink()
               && QDir(info.filePath()).isEmpty(everything);
    });
    return *kept ? reportCalError(error, CalError::none()) : removeCalendarLocked(*entry, error);
}

bool CalCalendarStore::removeCalendarLocked(const CalendarEntry& entry, CalError* error)
{
    // The removal takes symbolic links inside away as links, never what they name.
    if (refusesLinkedPathLocked(entry.folder, error)) return false;
    for (const FileEntry& file : std::as_const(entry.events)) rememberNameLocked(file, false);
    for (const FileEntry& file : std::as_const(entry.tasks)) rememberNameLocked(file, true);
    if (!QDir(entry.folder).removeRecursively())
        return reportCalError(error, CalError::make(CalError::Code::WriteFailed,
                                                    QStringLiteral("cannot remove ") + entry.folder));
    const QString folder = entry.folder;
    m_index->calendars.removeIf([&folder](const CalendarEntry& e) { return e.folder == folder; });
    resolveDuplicatesLocked(m_index.get(), true);
    return reportCalError(error, CalError::none());
}

int CalCalendarStore::removeUnfinishedCalendars()
{
    // Under the lock: no calendar of this process is being made meanwhile.
    std::lock_guard lock(m_mutex);
    int removed = 0;
    const QString staged = calendarSuffix + QStringLiteral(".part");
    for (const QFileInfo& info : QDir(m_root).entryInfoList({QLatin1Char('*') + staged},
                                                             QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        if (info.isSymLink() || !info.isDir()) continue;
        if (QDir(info.filePath()).removeRecursively())
            ++removed;
        else
            qWarning().noquote() << "Calendar store: the unfinished calendar" << info.filePath() << "could not be removed";
    }
    return removed;
}

bool CalCalendarStore::refusesWritesLocked(const CalendarEntry* calendar, CalError* error, const QString& what) const
{
    if (!calendar)
        return !reportCalError(error, CalError::make(CalError::Code::Refused,
                                                     QStringLiteral("the %1 has no calendar of the store").arg(what)));
    if (calendar->calendar.m_editable && QFileInfo(calendar->folder).isWritable()) return false;
    return !reportCalError(error, CalError::make(CalError::Code::Refused,
                                                 QStringLiteral("the calendar %1 is not editable").arg(calendar->calendar.m_uid)));
}

// Another program may have written a file since the store last read it
// (the watcher reports it a moment later). Before a write over it, its
// version is taken into the index and reported as the watcher would have,
// so the organizer imports it; true when that happened. The file entry is
// read anew: pointers into the calendar's file list do not survive.
bool CalCalendarStore::takeInOutsideChangeLocked(CalendarEntry* calendar, bool tasks, const FileEntry& file,
                                                 const QByteArray& currentBytes)
{
    if (file.size == currentBytes.size() && file.fingerprint == fingerprint(currentBytes)) return false;
    const QString uid = file.uid;
    const QString path = file.path;
    if (tasks)
        keepTaskVersionNotTakenInLocked(file);
    else
        keepVersionNotTakenInLocked(file);
    reindexFileLocked(calendar, tasks, path);
    Changes changes;
    (tasks ? changes.tasks : changes.events)[1] << uid;
    qInfo().noquote() << "Calendar store:" << path << "was changed outside since it was read; that version is kept under this write";
    postChanges(changes);
    return true;
}

void CalCalendarStore::noteKeptOutsideLinesLocked(const QString& uid, const QString& path)
{
    // Journaled as the organizer's own, the file would carry those lines
    // into the base of the next write of the row, which never took them in:
    // that write would read them as the person's removal.
    if (m_writeJournal && m_eventsNotTakenIn.contains(uid)) m_sentTexts.insert(path, keptOutsideLines);
}

void CalCalendarStore::keepVersionNotTakenInLocked(const FileEntry& file)
{
    // The oldest such version stays: the organizer took in none since.
    if (!file.usable() || file.uid.isEmpty() || m_eventsNotTakenIn.contains(file.uid)) return;
    m_eventsNotTakenIn.insert(file.uid, {file.events, file.held.digests()});
}

void CalCalendarStore::keepTaskVersionNotTakenInLocked(const FileEntry& file)
{
    // As for events: until the organizer takes the file in, its row holds the
    // fields of this version, and a write from it goes on top of this one.
    // Without it, a second write of the row before the take-in (the owed
    // write the take-in itself runs first) found the index at the merged file
    // and put the row's older fields back over the other program's change.
    // The oldest such version stays (one kept from before the start too).
    if (!file.usable() || file.uid.isEmpty() || m_tasksKeptWhileRunning.contains(file.uid)) return;
    if (!m_tasksNotTakenIn.contains(file.uid)) {
        std::optional<ICalTaskData> read = file.held.task(fileUidOf(file.uid));
        if (!read) return;
        m_tasksNotTakenIn.insert(file.uid, std::make_shared<const ICalTaskData>(std::move(*read)));
    }
    m_tasksKeptWhileRunning.insert(file.uid);
}

void CalCalendarStore::tasksTakenIn(const QStringList& uids)
{
    std::lock_guard lock(m_mutex);
    for (const QString& uid : uids) {
        m_tasksNotTakenIn.remove(uid);
        m_tasksKeptWhileRunning.remove(uid);
    }
}

void CalCalendarStore::eventsTakenIn(const QStringList& uids)
{
    std::lock_guard lock(m_mutex);
    for (const QString& uid : uids) m_eventsNotTakenIn.remove(uid);
}

namespace {

// A kept version: a kind byte, then an event's digests or a task's fields.
constexpr char eventVersion = 'E';
constexpr char taskVersion = 'T';

void writeDate(QDataStream& out, const Date& date)
{
    out << bool(date) << (date ? date.timeIntervalSince1970() : 0.0);
}

Date readDate(QDataStream& in)
{
    bool valid = false;
    double seconds = 0;
    in >> valid >> seconds;
    return valid ? Date::dateWithTimeIntervalSince1970(seconds) : Date();
}

}  // namespace

QByteArray CalCalendarStore::takenInVersion(const QString& uid, bool task) const
{
    std::lock_guard lock(m_mutex);
    QByteArray packed;
    QDataStream out(&packed, QIODevice::WriteOnly);
    if (task) {
        const auto kept = m_tasksNotTakenIn.constFind(uid);
        std::optional<ICalTaskData> read;
        if (kept != m_tasksNotTakenIn.cend())
            read = **kept;
        else if (const auto location = locateTaskLocked(uid))
            read = location->file->held.task(uid);
        if (!read) return {};
        out << taskVersion << read->title << read->notes << read->url;
        writeDate(out, read->due);
        out << read->dueIsDay << read->completed;
        writeDate(out, read->completedDate);
        return packed;
    }
    QList<EventDigest> digests;
    const auto kept = m_eventsNotTakenIn.constFind(uid);
    std::shared_ptr<const ICalEventFileData> events;
    if (kept != m_eventsNotTakenIn.cend()) {
        events = kept->events;
        digests = kept->digests;
    } else if (const auto location = locateEventLocked(uid)) {
        if (!location->file->usable()) return {};
        events = location->file->events;
        digests = location->file->held.digests();
    } else {
        return {};
    }
    if (events) {
        digests.clear();
        const auto digestOf = [&](const ICalEventData& e) {
            digests.append({e.recurrenceId, e.start, e.end, e.allDay, textDigest(e.title), textDigest(e.location),
                            textDigest(e.notes), textDigest(e.url), textDigest(e.timeZone)});
        };
        if (events->master) digestOf(*events->master);
        for (const ICalEventData& changed : events->overrides) digestOf(changed);
    }
    out << eventVersion << qint32(digests.size());
    for (const EventDigest& d : digests) {
        writeDate(out, d.recurrenceId);
        writeDate(out, d.start);
        writeDate(out, d.end);
        out << d.allDay << quint64(d.title) << quint64(d.location) << quint64(d.notes) << quint64(d.url)
            << quint64(d.timeZone);
    }
    return packed;
}

bool CalCalendarStore::keepTakenInVersion(const QString& uid, bool task, const QByteArray& version)
{
    QDataStream in(version);
    char kind = 0;
    in >> kind;
    if (uid.isEmpty() || kind != (task ? taskVersion : eventVersion)) return false;
    if (task) {
        ICalTaskData read;
        read.uid = uid;
        in >> read.title >> read.notes >> read.url;
        read.due = readDate(in);
        in >> read.dueIsDay >> read.completed;
        read.completedDate = readDate(in);
        if (in.status() != QDataStream::Ok || !in.atEnd()) return false;
        std::lock_guard lock(m_mutex);
        // An older version kept while running stays: it was taken in before this one.
        if (!m_tasksKeptWhileRunning.contains(uid))
            m_tasksNotTakenIn.insert(uid, std::make_shared<const ICalTaskData>(std::move(read)));
        return true;
    }
    qint32 count = 0;
    in >> count;
    // Each digest takes more than 50 bytes: a count beyond the bytes is not one.
    if (count < 0 || count > version.size() / 50) return false;
    QList<EventDigest> digests;
    for (qint32 i = 0; i < count; ++i) {
        EventDigest& d = digests.emplace_back();
        d.recurrenceId = readDate(in);
        d.start = readDate(in);
        d.end = readDate(in);
        quint64 texts[5] = {};
        in >> d.allDay >> texts[0] >> texts[1] >> texts[2] >> texts[3] >> texts[4];
        d.title = size_t(texts[0]);
        d.location = size_t(texts[1]);
        d.notes = size_t(texts[2]);
        d.url = size_t(texts[3]);
        d.timeZone = size_t(texts[4]);
    }
    if (in.status() != QDataStream::Ok || !in.atEnd()) return false;
    std::lock_guard lock(m_mutex);
    // An older version kept while running stays: it was taken in before this one.
    if (!m_eventsNotTakenIn.contains(uid)) m_eventsNotTakenIn.insert(uid, {nullptr, digests, true});
    return true;
}

void CalCalendarStore::forgetTakenInVersion(const QString& uid, bool task)
{
    std::lock_guard lock(m_mutex);
    if (task) {
        if (!m_tasksKeptWhileRunning.contains(uid)) m_tasksNotTakenIn.remove(uid);
        return;
    }
    // One kept while running (the version before another program's change,
    // with its rule and dates) stays until the organizer takes the file in:
    // forgotten after a write the file refused, the next try had the owed
    // digests alone, and the person's end of a series no longer went on
    // that program's rule.
    const auto kept = m_eventsNotTakenIn.constFind(uid);
    if (kept != m_eventsNotTakenIn.cend() && kept->fromOwedBase) m_eventsNotTakenIn.erase(kept);
}

namespace {

// What the file system says of a version's file; its size and digest are
// those of the text.
void statVersion(const QString& path, CalCalendarStore::FileVersion* version)
{
    version->size = version->text.size();
    version->digest = fingerprint(version->text);
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return;
    version->inode = quint64(status.st_ino);
    version->modified = qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
}

}  // namespace

quint64 CalCalendarStore::digestOf(const QByteArray& text)
{
    return fingerprint(text);
}

std::optional<CalCalendarStore::FileVersion> CalCalendarStore::fileVersion(const QString& uid, bool task) const
{
    std::lock_guard lock(m_mutex);
    const auto location = locateItemLocked(uid, task);
    if (!location || !location->file->usable()) return std::nullopt;
    const QString path = location->file->path.toString();
    FileVersion version;
    version.calendarUid = location->calendar->calendar.m_uid;
    version.fileName = location->file->path.name();
    version.uid = uid;
    version.path = path;
    version.task = task;
    const auto written = m_writtenTexts.constFind(path);
    const auto read = m_readTexts.constFind(path);
    const auto isTheIndexs = [&](const ReadText& kept) {
        return kept.text.size() == location->file->size
               && (kept.fingerprint != 0 ? kept.fingerprint : fingerprint(kept.text)) == location->file->fingerprint;
    };
    std::optional<ReadText> asRead;
    if (written != m_writtenTexts.cend() && isTheIndexs(*written)) {
        if (written->inode != 0)
            asRead = *written;
        else
            version.text = written->text;
    } else if (read != m_readTexts.cend() && isTheIndexs(*read)) {
        asRead = *read;
    } else {
        QString unread;
        version.text = readRegularFile(path, largestFile, &unread);
        if (!unread.isEmpty()) return std::nullopt;
    }
    if (written != m_writtenTexts.cend()) m_writtenTexts.erase(written);
    if (read != m_readTexts.cend()) {
        m_readTextBytes -= read->text.size();
        m_readTexts.erase(read);
    }
    if (!asRead) {
        statVersion(path, &version);
        return version;
    }
    version.text = asRead->text;
    version.packed = asRead->packed;
    version.size = version.text.size();
    version.digest = location->file->fingerprint;
    version.inode = asRead->inode;
    version.modified = asRead->modified;
    return version;
}

void CalCalendarStore::keepReadTexts(bool keep)
{
    std::lock_guard lock(m_mutex);
    m_keepReadTexts = keep;
    if (keep) return;
    m_readTexts.clear();
    m_readTexts.squeeze();
    m_readTextBytes = 0;
}

QList<CalCalendarStore::FileVersion> CalCalendarStore::takeWrittenVersions()
{
    std::lock_guard lock(m_mutex);
    QList<FileVersion> versions;
    if (m_writtenTexts.isEmpty() || !m_index) {
        m_writtenTexts.clear();
        return versions;
    }
    for (auto written = m_writtenTexts.cbegin(); written != m_writtenTexts.cend(); ++written) {
        const QString& path = written.key();
        for (const CalendarEntry& calendar : std::as_const(m_index->calendars)) {
            const auto slashAt = [&path](qsizetype at) { return at < path.size() && path.at(at) == QLatin1Char('/'); };
            if (!path.startsWith(calendar.folder) || !slashAt(calendar.folder.size())) continue;
            const bool tasks = QStringView(path).mid(calendar.folder.size() + 1).startsWith(tasksFolder)
                               && slashAt(calendar.folder.size() + 1 + tasksFolder.size());
            const QList<FileEntry>& files = tasks ? calendar.tasks : calendar.events;
            const auto at = filePlaceIn(files, path);
            if (at == files.end() || !(at->path == path) || !at->usable() || at->uid.isEmpty()
                || at->size != written->text.size() || at->fingerprint != fingerprint(written->text))
                break;
            FileVersion& version = versions.emplace_back();
            version.calendarUid = calendar.calendar.m_uid;
            version.fileName = at->path.name();
            version.uid = at->uid;
            version.path = path;
            version.text = written->text;
            version.task = tasks;
            statVersion(path, &version);
            break;
        }
    }
    m_writtenTexts.clear();
    return versions;
}

bool CalCalendarStore::fileIsVersion(const QString& uid, bool task, qint64 size, quint64 digest,
                                     const QString& calendarUid) const
{
    std::lock_guard lock(m_mutex);
    const auto location = locateItemLocked(uid, task);
    return location && location->file->usable() && location->file->size == size && location->file->fingerprint == digest
           && (calendarUid.isEmpty() || location->calendar->calendar.uid() == calendarUid);
}

bool CalCalendarStore::fileIsUnread(const QString& calendarUid, const QString& fileName, bool task) const
{
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/'))) return false;
    std::lock_guard lock(m_mutex);
    const CalendarEntry* calendar = calendarEntryLocked(calendarUid);
    if (!calendar) return false;
    const QList<FileEntry>& files = task ? calendar->tasks : calendar->events;
    const QString path = calendar->folder + QLatin1Char('/') + (task ? tasksFolder : eventsFolder) + QLatin1Char('/') + fileName;
    const auto at = filePlaceIn(files, path);
    return at != files.end() && at->path == path && !at->problem.isEmpty() && !at->holdsNothing;
}

bool CalCalendarStore::keepTakenInText(const QString& uid, bool task, const QByteArray& text, bool overOwnWrite)
{
    if (uid.isEmpty() || text.isEmpty() || fileIsVersion(uid, task, text.size(), fingerprint(text))) return false;
    if (!overOwnWrite) {
        // The file as this store last wrote it, its record not kept yet (the
        // write not yet on the disk): that write is the version to go on
        // top of, and the record an older one of the organizer's own.
        std::lock_guard lock(m_mutex);
        const auto location = locateItemLocked(uid, task);
        const auto written = location ? m_writtenTexts.constFind(location->file->path.toString()) : m_writtenTexts.cend();
        if (written != m_writtenTexts.cend() && written->text.size() == location->file->size
            && fingerprint(written->text) == location->file->fingerprint)
            return false;
    }
    QString problem;
    if (task) {
        std::optional<ICalTaskData> read = ICalendarFile::readTask(text, &problem);
        if (!read || read->uid != fileUidOf(uid)) return false;
        read->uid = uid;
        std::lock_guard lock(m_mutex);
        if (!m_tasksKeptWhileRunning.contains(uid))
            m_tasksNotTakenIn.insert(uid, std::make_shared<const ICalTaskData>(std::move(*read)));
        return true;
    }
    std::optional<ICalEventFileData> read = ICalendarFile::readEvents(text, &problem, fileUidOf(uid));
    if (!read || read->uid != fileUidOf(uid)) return false;
    std::lock_guard lock(m_mutex);
    // An older version kept while running stays: it was taken in before this one.
    if (!m_eventsNotTakenIn.contains(uid))
        m_eventsNotTakenIn.insert(uid, {std::make_shared<const ICalEventFileData>(std::move(*read)), {}, true});
    return true;
}

bool CalCalendarStore::putBackFile(const FileVersion& version, bool task, CalError* error)
{
    const auto refuse = [&](const QString& why) {
        return reportCalError(error, CalError::make(CalError::Code::Refused, version.fileName + QStringLiteral(": ") + why));
    };
    if (version.fileName.isEmpty() || version.fileName.contains(QLatin1Char('/')) || version.fileName.startsWith(QLatin1Char('.'))
        || !version.fileName.endsWith(QStringLiteral(".ics")))
        return refuse(QStringLiteral("not a name the store gives an item's file"));
    QString problem;
    const QString fileUid = fileUidOf(version.uid);
    const bool holdsUid = task ? [&] {
        const auto read = ICalendarFile::readTask(version.text, &problem);
        return read && read->uid == fileUid;
    }() : [&] {
        const auto read = ICalendarFile::readEvents(version.text, &problem, fileUid);
        return read && read->uid == fileUid;
    }();
    if (!holdsUid) return refuse(QStringLiteral("the version kept does not read as the item's"));
    std::lock_guard lock(m_mutex);
    CalendarEntry* calendar = calendarEntryLocked(version.calendarUid);
    if (!calendar) return refuse(QStringLiteral("its calendar is not there"));
    if (refusesWritesLocked(calendar, error, version.fileName)) return false;
    if (calendarHoldsUidLocked(calendar, task, fileUid)) return refuse(QStringLiteral("another file holds its uid"));
    const QString path = calendar->folder + QLatin1Char('/') + (task ? tasksFolder : eventsFolder) + QLatin1Char('/')
                         + version.fileName;
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) return refuse(QStringLiteral("a file of that name is there"));
    if (!writeFileLocked(path, version.text, error)) return false;
    reindexFileLocked(calendar, task, path);
    return reportCalError(error, CalError::none());
}

namespace {

bool sameStoreInstant(const Date& a, const Date& b)
{
    return a.wholeSecondsSince1970() == b.wholeSecondsSince1970() && bool(a) == bool(b);
}

// The component of a file a write to that occurrence (null: the series) changes.
const ICalEventData* componentWrittenAt(const ICalEventFileData& file, const Date& occurrence)
{
    if (occurrence)
        for (const ICalEventData& changed : file.overrides)
            if (sameStoreInstant(changed.recurrenceId, occurrence)) return &changed;
    return file.master ? &*file.master : nullptr;
}

// The same, of what the index kept of a file without its VEVENTs.
const CalCalendarStore::EventDigest* componentWrittenAt(const QList<CalCalendarStore::EventDigest>& file,
                                                        const Date& occurrence)
{
    if (occurrence)
        for (const CalCalendarStore::EventDigest& changed : file)
            if (changed.recurrenceId && sameStoreInstant(changed.recurrenceId, occurrence)) return &changed;
    for (const CalCalendarStore::EventDigest& master : file)
        if (!master.recurrenceId) return &master;
    return nullptr;
}

bool sameText(const QString& ours, const QString& lastRead)
{
    return ours == lastRead;
}

bool sameText(const QString& ours, size_t lastRead)
{
    return textDigest(ours) == lastRead;
}

// A file kept without its VEVENTs repeats by no rule.
bool sameRule(const std::optional<CalRecurrenceRule>& ours, const CalCalendarStore::EventDigest&)
{
    return !ours;
}

// A weekly rule that names no weekday repeats on its start's, on the file's
// clock: the organizer's rules always name it.
std::optional<CalRecurrenceRule> namingItsWeekday(const ICalEventData& event)
{
    if (!event.rule || event.rule->recurrenceType() != CalRecurrenceRule::Weekly || !event.rule->daysOfTheWeek().isEmpty())
        return event.rule;
    const DateFields day = event.wallZone.isValid() ? GregorianCalendar::fields(event.start, event.wallZone)
                                                    : GregorianCalendar::fields(event.start);
    return CalRecurrenceRule::initWeeklyRecurrenceWithInterval(event.rule->recurrenceInterval(), {day.weekday},
                                                               event.rule->recurrenceEnd());
}

bool sameRule(const std::optional<CalRecurrenceRule>& ours, const ICalEventData& lastRead)
{
    return ours == lastRead.rule || ours == namingItsWeekday(lastRead);
}

// The organizer's change on top of another program's: a field the event
// still carries as the store last read it was not changed here, so the
// other program's value stays. withTimes: the times and the rule too (a
// write of the series itself). The last read is a VEVENT or its digest.
template <class LastRead>
ICalEventFields mergedOntoOutside(ICalEventFields ours, const LastRead& lastRead, const ICalEventData& now,
                                  bool withTimes)
{
    if (sameText(ours.title, lastRead.title)) ours.title = now.title;
    if (sameText(ours.location, lastRead.location)) ours.location = now.location;
    if (sameText(ours.notes, lastRead.notes)) ours.notes = now.notes;
    if (sameText(ours.url, lastRead.url)) ours.url = now.url;
    if (!withTimes) return ours;
    if (sameStoreInstant(ours.start, lastRead.start) && sameStoreInstant(ours.end, lastRead.end) && ours.allDay == lastRead.allDay
        && sameText(ours.timeZone, lastRead.timeZone)) {
        ours.start = now.start;
        ours.end = now.end;
        ours.allDay = now.allDay;
        ours.timeZone = now.timeZone;
    }
    if (sameRule(ours.rule, lastRead)) ours.rule = now.rule;
    return ours;
}

// The end the person gave a series whose rule is otherwise as last read
// (its later occurrences deleted); none where the rule changed otherwise.
std::optional<Date> endAlone(const std::optional<CalRecurrenceRule>&, const CalCalendarStore::EventDigest&)
{
    return std::nullopt;
}

std::optional<Date> endAlone(const std::optional<CalRecurrenceRule>& ours, const ICalEventData& lastRead)
{
    if (!ours || !lastRead.rule || !ours->recurrenceEnd() || !ours->recurrenceEnd()->usesEndDate()) return std::nullopt;
    const CalRecurrenceRule unended = ours->endingAt(lastRead.rule->recurrenceEnd());
    if (unended != *lastRead.rule && unended != namingItsWeekday(lastRead)) return std::nullopt;
    return ours->recurrenceEnd()->endDate();
}

// The rules of a series before and after another program moved it as a
// whole: the same but for its end and the weekdays the move took along.
bool sameRuleMoved(const ICalEventData& before, const ICalEventData& now)
{
    if (!before.rule || !now.rule) return false;
    const CalRecurrenceRule& a = *before.rule;
    const CalRecurrenceRule& b = *now.rule;
    return a.recurrenceType() == b.recurrenceType() && a.otherFrequency() == b.otherFrequency()
           && a.recurrenceInterval() == b.recurrenceInterval() && a.daysOfTheWeek().size() == b.daysOfTheWeek().size()
           && a.daysOfTheMonth() == b.daysOfTheMonth() && a.nthWeekDaysOfTheMonth() == b.nthWeekDaysOfTheMonth()
           && a.monthsOfTheYear() == b.monthsOfTheYear();
}

// The occurrence of the series `now` that `picked` of `before` is, where
// `now` is `before` moved as a whole (occurrenceAsMoved): over midnight, its
// rule's weekday left, it is the file's own occurrence a day off the naive
// move. None for a rule otherwise changed.
Date occurrenceAsMovedIn(const ICalEventData& before, const ICalEventData& now, const Date& picked)
{
    if (!sameRuleMoved(before, now)) return {};
    const auto runOf = [](const ICalEventData& master) {
        auto series = std::make_shared<ICalEventFileData>();
        series->uid = master.uid;
        series->master = master;
        series->master->exceptionDates.clear();
        series->master->recurrenceDates.clear();
        return [series](const Date& until) {
            QList<Date> dates;
            for (const ICalOccurrence& shown : ICalendarFile::expand(*series, series->master->start, until))
                dates << shown.occurrence;
            return runOfRule(dates, series->master->start, until);
        };
    };
    return occurrenceAsMoved(picked, before.start, runOf(before), now.start, runOf(now));
}

// Where the occurrence the person changed was in the version last read,
// for a series another program moved since (above).
Date counterpartLastRead(const ICalEventData& lastRead, const ICalEventData& now, const Date& occurrence)
{
    return occurrenceAsMovedIn(now, lastRead, occurrence);
}

Date counterpartLastRead(const CalCalendarStore::EventDigest&, const ICalEventData&, const Date&)
{
    return {};
}

// Whether another program since moved the series to another time of day.
bool movedToAnotherTimeOfDay(const ICalEventData& lastRead, const ICalEventData& now)
{
    const auto timeOfDay = [](const ICalEventData& event) {
        const DateFields f = event.wallZone.isValid() ? GregorianCalendar::fields(event.start, event.wallZone)
                                                      : GregorianCalendar::fields(event.start);
        return f.hour * 3600 + f.minute * 60 + f.second;
    };
    return timeOfDay(lastRead) != timeOfDay(now);
}

bool movedToAnotherTimeOfDay(const CalCalendarStore::EventDigest&, const ICalEventData&)
{
    return false;
}

// The first occurrence of a series as last read that the end the person
// gave it leaves out, moved as another program since moved the series.
std::optional<Date> firstLeftOut(const ICalEventData& lastRead, const ICalEventData& now, const Date& end)
{
    ICalEventFileData series;
    series.uid = lastRead.uid;
    series.master = lastRead;
    series.master->exceptionDates.clear();  // the end was set by the rule
    const double moved = now.start.timeIntervalSinceDate(lastRead.start);
    // Two days first: a rule of minutes or hours gives thousands in a year.
    for (const double days : {2.0, 366.0})
        for (const ICalOccurrence& shown : ICalendarFile::expand(series, end, end.dateByAddingTimeInterval(days * 86400)))
            if (shown.occurrence > end) return shown.occurrence.dateByAddingTimeInterval(moved);
    return std::nullopt;
}

std::optional<Date> firstLeftOut(const CalCalendarStore::EventDigest&, const ICalEventData&, const Date&)
{
    return std::nullopt;
}

// A write through one occurrence of a series (its own change, the series
// moved by it, or a split at it) sets that occurrence's times. Where they are
// the times it had when the store last read the file, the person did not
// move it: it keeps those another program gave it since (the occurrence is
// `occurrence` in that program's version), and the rule is that program's
// where the person left it. Where the person only ended the series, the
// answer is where the series is to end instead (the first day it no longer
// has, on its own clock), as a delete of those occurrences edits the file:
// on that program's rule, by the day, or before the first occurrence the
// end left out where that program moved it to another time of day (a move
// by whole days keeps the day). A changed occurrence is followed only
// from a change to a change, and a series only from its first occurrence to
// its first (a move of one changed occurrence says nothing of the others).
template <class LastRead>
std::optional<Date> keepOutsideTimesOfOccurrence(ICalEventFields& ours, const LastRead& lastRead,
                                                 const ICalEventData& now, const Date& occurrence)
{
    if (bool(lastRead.recurrenceId) != bool(now.recurrenceId) || ours.allDay != lastRead.allDay) return std::nullopt;
    const double seriesMoved = now.recurrenceId ? 0 : now.start.timeIntervalSinceDate(lastRead.start);
    const Date lastStart = now.recurrenceId ? lastRead.start : occurrence.dateByAddingTimeInterval(-seriesMoved);
    const Date nowStart = now.recurrenceId ? now.start : occurrence;
    const double lastLength = lastRead.end ? lastRead.end.timeIntervalSinceDate(lastRead.start) : 0;
    const double ourLength = ours.end ? ours.end.timeIntervalSinceDate(ours.start) : 0;
    // A caller that followed the other program's move itself (a split found
    // the occurrence it moved) left the times too.
    const bool left = sameStoreInstant(ours.start, lastStart) || sameStoreInstant(ours.start, nowStart)
                      || (!now.recurrenceId && sameStoreInstant(ours.start, counterpartLastRead(lastRead, now, occurrence)));
    if (!left || std::abs(ourLength - lastLength) >= 1) return std::nullopt;
    ours.start = nowStart;
    ours.end = now.end ? nowStart.dateByAddingTimeInterval(now.end.timeIntervalSinceDate(now.start)) : Date();
    ours.allDay = now.allDay;
    ours.timeZone = now.timeZone;
    if (now.recurrenceId) return std::nullopt;
    if (sameRule(ours.rule, lastRead)) {
        ours.rule = now.rule;
        return std::nullopt;
    }
    const std::optional<Date> end = endAlone(ours.rule, lastRead);
    if (!end) return std::nullopt;
    ours.rule = now.rule;
    // The organizer ends a series the day before the first occurrence it no
    // longer has, a second after that day's occurrence.
    if (ours.allDay) return end->dateByAddingTimeInterval(86399);
    const QTimeZone zone = now.wallZone;
    const DateFields day = zone.isValid() ? GregorianCalendar::fields(*end, zone) : GregorianCalendar::fields(*end);
    const Date next = zone.isValid() ? GregorianCalendar::dateFromFields(day.year, day.month, day.day + 1, 0, 0, 0, zone)
                                     : GregorianCalendar::dateFromFields(day.year, day.month, day.day + 1, 0, 0, 0);
    if (!next) return std::nullopt;
    // Moved to another time of day, the series ends before the first
    // occurrence the end left out, moved as it moved: by the day, a move
    // back over midnight kept that one, and a move later over midnight lost
    // the last one kept.
    const std::optional<Date> leftOut = firstLeftOut(lastRead, now, *end);
    if (leftOut && movedToAnotherTimeOfDay(lastRead, now)) return leftOut;
    // An end a second before an occurrence (as the store itself and other
    // programs end a series) lies on that occurrence's own day: the close of
    // the day would take the occurrence back in.
    if (leftOut && *leftOut < next) return leftOut;
    return next;
}

// The occurrence a series write taken by its start stands for when it is
// for a row edited from the series' first occurrence still shown: where the
// version last read had deleted the series' own first occurrence, the first
// it still showed, moved as the series moved since. None where that
// version's own first stood (changed or not).
std::optional<Date> firstStillShownNow(const ICalEventFileData& lastRead, const ICalEventFileData& now, const Date& occurrence)
{
    if (!lastRead.master || !now.master || !sameStoreInstant(occurrence, now.master->start)) return std::nullopt;
    const Date lastStart = lastRead.master->start;
    for (const ICalOccurrence& shown :
         ICalendarFile::expand(lastRead, lastStart, lastStart.dateByAddingTimeInterval(366 * 86400.0))) {
        if (sameStoreInstant(shown.occurrence, lastStart)) return std::nullopt;
        if (!shown.detached)
            return shown.occurrence.dateByAddingTimeInterval(now.master->start.timeIntervalSinceDate(lastStart));
    }
    return std::nullopt;
}

ICalTaskData mergedOntoOutside(ICalTaskData ours, const ICalTaskData& lastRead, const ICalTaskData& now)
{
    if (ours.title == lastRead.title) ours.title = now.title;
    if (ours.notes == lastRead.notes) ours.notes = now.notes;
    if (ours.url == lastRead.url) ours.url = now.url;
    if (sameStoreInstant(ours.due, lastRead.due)) ours.due = now.due;
    if (ours.completed == lastRead.completed && sameStoreInstant(ours.completedDate, lastRead.completedDate)) {
        ours.completed = now.completed;
        ours.completedDate = now.completedDate;
    }
    return ours;
}

ICalTaskData taskDataOf(const CalTask& task)
{
    ICalTaskData data;
    data.title = task.title();
    data.notes = task.notes();
    data.url = task.url();
    data.due = task.dueDate();
    data.completed = task.isCompleted();
    data.completedDate = task.completedDate();
    return data;
}

ICalEventFields fieldsOf(const CalEvent& event)
{
    ICalEventFields fields;
    fields.title = event.title();
    fields.location = event.location();
    fields.notes = event.notes();
    fields.url = event.url();
    fields.start = event.startDate();
    fields.end = event.endDate();
    fields.allDay = event.isAllDay();
    fields.timeZone = event.timeZone();
    fields.inUTC = event.inUTC();
    fields.rule = event.recurrenceRule();
    return fields;
}

}  // namespace

Date CalCalendarStore::occurrenceNowOf(const QString& uid, const Date& occurrence) const
{
    std::lock_guard lock(m_mutex);
    const auto location = locateEventLocked(uid);
    if (!location || !location->file->events || !location->file->events->master || !occurrence) return {};
    const auto kept = m_eventsNotTakenIn.constFind(location->file->uid);
    if (kept == m_eventsNotTakenIn.cend() || !kept->events || !kept->events->master) return {};
    const ICalEventData& before = *kept->events->master;
    const ICalEventData& now = *location->file->events->master;
    // A date that version had deleted stands for nothing now.
    for (const Date& deleted : before.exceptionDates)
        if (sameStoreInstant(deleted, occurrence)) return {};
    return occurrenceAsMovedIn(before, now, occurrence);
}

bool CalCalendarStore::nameIsTakenLocked(const CalendarEntry* calendar, const QString& uid) const
{
    struct stat existing {};
    const QString folder = calendar->folder + QLatin1Char('/') + eventsFolder;
    const QString path = folder + QLatin1Char('/') + newFileNameLocked(folder, false, uid);
    return ::lstat(QFile::encodeName(path).constData(), &existing) == 0 && !holdsNothing(AT_FDCWD, QFile::encodeName(path));
}

QString CalCalendarStore::newFileNameLocked(const QString& folder, bool tasks, const QString& uid) const
{
    const QString former = m_removedNames[tasks ? 1 : 0].value(uid);
    struct stat existing {};
    if (!former.isEmpty() && ::lstat(QFile::encodeName(folder + QLatin1Char('/') + former).constData(), &existing) != 0)
        return former;
    return fileNameOf(uid);
}

QString CalCalendarStore::writeMovedFileLocked(const QString& folder, bool tasks, const QString& uid, const QString& name,
                                              const QByteArray& bytes, CalError* error)
{
    // A file of another program in the target may have the moved file's
    // name (two programs both call an invitation "invite.ics"): written over,
    // its item would be gone for every reader. The name the file had counts
    // first, so a file keeps its name where it can.
    QStringList names{name, newFileNameLocked(folder, tasks, uid), fileNameOf(uid)};
    names.removeDuplicates();
    for (int n = 2; n < 12; ++n) names << fileNameOf(uid + QStringLiteral("-%1").arg(n));
    // A copy of the uid alone may be written over: the move removes every
    // other file of the uid anyway.
    const auto ownCopy = [&](const QString& path) {
        QString unread;
        const QByteArray held = readRegularFile(path, largestFile, &unread);
        if (!unread.isEmpty()) return false;
        QString problem;
        if (tasks) {
            const auto task = ICalendarFile::readTask(held, &problem);
            return task && task->uid == uid;
        }
        const auto events = ICalendarFile::readEvents(held, &problem, uidWhenNoneOf(path));
        const auto document = ICalendarFile::parse(held, uidWhenNoneOf(path));
        if (!events || events->uid != uid || !document) return false;
        document->setOwnUid(uid);
        return !document->holdsOtherEvents();
    };
    for (const QString& candidate : std::as_const(names)) {
        const QString path = folder + QLatin1Char('/') + candidate;
        struct stat existing {};
        if (::lstat(QFile::encodeName(path).constData(), &existing) == 0) {
            if (!S_ISREG(existing.st_mode) || !ownCopy(path)) continue;
            return writeFileLocked(path, bytes, error) ? path : QString();
        }
        // A new name: the write refuses it should another program take it meanwhile.
        bool taken = false;
        if (writeFileLocked(path, bytes, error, &taken)) return path;
        if (!taken) return QString();
    }
    reportCalError(error, CalError::make(CalError::Code::WriteFailed,
                                         QStringLiteral("no free file name for %1 in %2").arg(uid, folder)));
    return QString();
}

void CalCalendarStore::rememberNameLocked(const FileEntry& file, bool tasks)
{
    const QString name = QFileInfo(file.path).fileName();
    if (file.usable() && !file.uid.isEmpty() && name != fileNameOf(file.uid))
        m_removedNames[tasks ? 1 : 0].insert(file.uid, name);
}

bool CalCalendarStore::forgetGoneFilesLocked(const QString& uid, bool tasks)
{
    bool forgot = false;
    for (auto location = tasks ? locateTaskLocked(uid) : locateEventLocked(uid); location;
         location = tasks ? locateTaskLocked(uid) : locateEventLocked(uid)) {
        const QString path = location->file->path;
        struct stat status {};
        if (::lstat(QFile::encodeName(path).constData(), &status) == 0 || errno != ENOENT) break;
        rememberNameLocked(*location->file, tasks);
        reindexFileLocked(location->calendar, tasks, path);
        forgot = true;
    }
    return forgot;
}

bool CalCalendarStore::saveEvent(const CalEventPtr& event, int span, CalError* error)
{
    if (!event) return reportCalError(error, CalError::make(CalError::Code::Refused, QStringLiteral("no event given")));
    std::lock_guard lock(m_mutex);
    ensureIndexedLocked();
    CalendarEntry* target = calendarEntryLocked(event->calendar() ? event->calendar()->uid() : QString());
    if (refusesWritesLocked(target, error, QStringLiteral("event"))) return false;
    if (!ICalendarFile::canWrite(event->startDate()) || (event->endDate() && !ICalendarFile::canWrite(event->endDate())))
        return reportCalError(error, CalError::make(CalError::Code::Refused,
                                                    QStringLiteral("the event has no start date, or a date beyond the year 3000")));
    ICalEventFields fields = fieldsOf(*event);
    const auto location = locateEventLocked(event->uid());

    // A new file of the uid: the fields alone, or over the rest of a series
    // split off (its properties, extra and deleted dates and changes kept).
    const auto createSeries = [&](const QString& uid, std::unique_ptr<ICalendarFile> document = nullptr) {
        if (!document) {
            document = ICalendarFile::newCalendar();
            document->writeMaster(uid, fields);
        }
        document->settleStartOnRule();
        const QString folder = target->folder + QLatin1Char('/') + eventsFolder;
        const QString path = folder + QLatin1Char('/') + newFileNameLocked(folder, false, uid);
        const QByteArray bytes = document->toBytes();
        if (!writeFileLocked(path, bytes, error)) return false;
        indexWrittenLocked(target, false, path, bytes, *document);
        event->m_uid = uidOfFileLocked(target, false, path, uid);
        event->m_occurrence = event->startDate();
        event->m_detached = false;
        return true;
    };
    if (!location) {
        // A uid the caller named is taken unless its file name is in use
        // (by a file the index could not read, say): that file is not ours.
        QString uid = fileUidOf(event->uid());
        if (uid.isEmpty() || nameIsTakenLocked(target, uid)) uid = newUid();
        if (!createSeries(uid)) return false;
        return reportCalError(error, CalError::none());
    }
    CalendarEntry* source = location->calendar;
    if (source != target && refusesWritesLocked(source, error, QStringLiteral("event"))) return false;
    const QString record = location->file->uid;  // a copy's, in a later calendar
    const QString uid = fileUidOf(record);
    const QString path = location->file->path;
    QString unread;
    const QByteArray currentBytes = readRegularFile(path, largestFile, &unread);
    if (unread.isEmpty() ? bytesHoldNothing(currentBytes) : holdsNothing(AT_FDCWD, QFile::encodeName(path))) {
        // Emptied by another program since the index read it: the event is
        // written in its place anew, under its uid.
        reindexFileLocked(source, false, path);
        if (!locateEventLocked(event->uid())) return saveEvent(event, span, error);
    }
    // A restore's write whose file another program removed since the index
    // read it: the event goes back under its uid, as one whose file was
    // known to be gone.
    if (event->m_fileStaysWhenAlike && !unread.isEmpty() && forgetGoneFilesLocked(record, false)
        && !locateEventLocked(event->uid()))
        return saveEvent(event, span, error);
    auto document = unread.isEmpty() ? ICalendarFile::parse(currentBytes, uidWhenNoneOf(path)) : nullptr;
    if (!document)
        return reportCalError(error, CalError::make(CalError::Code::CannotRead, QStringLiteral("cannot read ") + path));
    document->setOwnUid(uid);
    const QByteArray unedited = event->m_fileStaysWhenAlike ? document->textWithoutStamps() : QByteArray();

    Date occurrence = event->occurrence();
    const Date masterStart = document->masterStart();
    // What the item was last read from: the index's version, unless another
    // program's change replaced it there before the organizer took it in
    // (the watcher's rescan came first, or an earlier write found it).
    const auto notTakenIn = m_eventsNotTakenIn.constFind(record);
    const bool olderVersion = notTakenIn != m_eventsNotTakenIn.cend();
    std::optional<Date> endsBefore;  // the end the person gave the series, put on the other program's rule
    std::optional<ICalEventFields> sent;  // the organizer's fields, where others' were merged into them
    const std::shared_ptr<const ICalEventFileData> lastRead = olderVersion ? notTakenIn->events : location->file->events;
    const QList<EventDigest> lastDigests = olderVersion ? notTakenIn->digests : location->file->held.digests();
    if (takeInOutsideChangeLocked(source, false, *location->file, currentBytes) || olderVersion) {
        QString problem;
        const auto now = ICalendarFile::readEvents(currentBytes, &problem, uidWhenNoneOf(path));
        if (event->m_firstStillShown && lastRead && now)
            if (const std::optional<Date> standsFor = firstStillShownNow(*lastRead, *now, occurrence)) occurrence = *standsFor;
        // A write of the whole series from its own start changes the series,
        // also where another program's move put a changed occurrence's date
        // on that start: compared with it, the series took that occurrence's
        // title and times.
        const bool ofSeries = span != CalSpanThisEvent && !event->isDetached() && sameStoreInstant(occurrence, masterStart);
        const Date component = ofSeries ? Date() : occurrence;
        const ICalEventData* before = lastRead ? componentWrittenAt(*lastRead, component) : nullptr;
        const EventDigest* digest = lastRead ? nullptr : componentWrittenAt(lastDigests, component);
        const ICalEventData* after = now ? componentWrittenAt(*now, component) : nullptr;
        if ((!before && !digest) || !after || now->uid != uid)
            return reportCalError(error, CalError::make(CalError::Code::CannotRead,
                                                        QStringLiteral("changed outside and not readable: ") + path));
        // The times count only where the write sets them as they are (not
        // where a series is moved by an occurrence's shift).
        const bool withTimes = !document->masterRepeats() || !occurrence;
        if (m_writeJournal) sent = fields;
        fields = before ? mergedOntoOutside(fields, *before, *after, withTimes)
                        : mergedOntoOutside(fields, *digest, *after, withTimes);
        if (!withTimes)
            endsBefore = before ? keepOutsideTimesOfOccurrence(fields, *before, *after, occurrence)
                                : keepOutsideTimesOfOccurrence(fields, *digest, *after, occurrence);
    }
    if (span != CalSpanThisEvent)
        for (const Date& restored : event->m_restoredOccurrences) document->removeException(restored);
    const bool firstOccurrence = occurrence.wholeSecondsSince1970() == masterStart.wholeSecondsSince1970();
    // An event repeated by extra dates alone is, at its own date, the event itself.
    const bool repeats = document->masterRepeats() || (document->masterHasExtraDates() && !firstOccurrence);
    // The change written into a document of the file, but for a split.
    const auto writeChange = [&](ICalendarFile& into, const ICalEventFields& change, const std::optional<Date>& seriesEnd) {
        if (repeats && occurrence && span == CalSpanThisEvent) {
            into.writeOverride(uid, occurrence, change);
        } else if ((into.masterRepeats() || into.masterHasExtraDates()) && occurrence) {
            // The whole series moves by what this occurrence moved.
            const double shift = change.start.timeIntervalSinceDate(occurrence);
            ICalEventFields master = change;
            master.start = masterStart.dateByAddingTimeInterval(shift);
            master.end =
                master.start.dateByAddingTimeInterval(change.end ? change.end.timeIntervalSinceDate(change.start) : 0);
            into.writeMaster(uid, master);
            into.shiftExceptions(shift);
            into.settleStartOnRule();
            if (seriesEnd) into.endSeriesBefore(*seriesEnd);
        } else if (!into.hasMaster() && occurrence) {
            // A file of changed occurrences alone (an invitation to one
            // occurrence): the change is the event every reader shows, so it
            // is edited where it stands; a master made beside it would stay
            // hidden behind it.
            into.writeOverride(uid, occurrence, change);
        } else {
            into.writeMaster(uid, change);
            into.settleStartOnRule();
        }
    };
    if (repeats && occurrence && span == CalSpanFutureEvents && !firstOccurrence) {
        // The series ends before this occurrence; the change goes on as a
        // new one with what the file says of the later occurrences, moved as
        // this one moved: extra and deleted dates, changes, and the
        // properties and alarms the organizer does not show.
        std::unique_ptr<ICalendarFile> rest = ICalendarFile::parse(currentBytes, uidWhenNoneOf(path));
        const QString restUid = event->m_splitRestUid.isEmpty() || nameIsTakenLocked(target, event->m_splitRestUid)
                                    ? newUid()
                                    : event->m_splitRestUid;
        if (rest) {
            rest->setOwnUid(uid);
            rest->removeOtherEvents();
            rest->keepExceptionsFrom(occurrence);
            rest->writeMaster(uid, fields);
            rest->shiftExceptions(fields.start.timeIntervalSinceDate(occurrence));
            rest->renameOwnEvents(restUid);
        }
        document->endSeriesBefore(occurrence);
        const QByteArray bytes = document->toBytes();
        noteKeptOutsideLinesLocked(record, path);
        if (!writeFileLocked(path, bytes, error)) {
            m_sentTexts.remove(path);
            return false;
        }
        indexWrittenLocked(source, false, path, bytes, *document);
        if (!createSeries(restUid, std::move(rest))) return false;
        return reportCalError(error, CalError::none());
    }
    writeChange(*document, fields, endsBefore);
    const QByteArray bytes = document->toBytes();
    QString moved;
    if (source == target && !unedited.isEmpty() && document->textWithoutStamps() == unedited) {
        // Nothing to write.
    } else if (source == target) {
        if (sent) {
            // The file as the organizer's fields alone would have made it.
            if (auto alone = ICalendarFile::parse(currentBytes, uidWhenNoneOf(path))) {
                alone->setOwnUid(uid);
                if (span != CalSpanThisEvent)
                    for (const Date& restored : event->m_restoredOccurrences) alone->removeException(restored);
                writeChange(*alone, *sent, std::nullopt);
                if (QByteArray aloneBytes = alone->toBytes(); aloneBytes != bytes) m_sentTexts.insert(path, aloneBytes);
            }
        }
        if (!writeFileLocked(path, bytes, error)) {
            m_sentTexts.remove(path);
            return false;
        }
        indexWrittenLocked(source, false, path, bytes, *document);
    } else {
        // The calendar moved to holds a file of the uid already (the copy
        // another program keeps there is an item of its own): the moved
        // event joins it as an event of its own, under a new uid, and that
        // file stays as it is.
        const bool joinsCopy = calendarHoldsUidLocked(target, false, uid);
        const QString movedUid = joinsCopy ? newUid() : uid;
        // Events of other uids in the file stay where they are.
        const bool shared = document->holdsOtherEvents();
        std::unique_ptr<ICalendarFile> movedDocument;
        if ((shared || joinsCopy) && (movedDocument = ICalendarFile::parse(bytes))) {
            movedDocument->setOwnUid(uid);
            movedDocument->removeOtherEvents();
            if (joinsCopy) movedDocument->renameOwnEvents(movedUid);
            if (shared) document->removeOwnEvents();
        }
        if (joinsCopy && !movedDocument)
            return reportCalError(error, CalError::make(CalError::Code::CannotRead, QStringLiteral("cannot read ") + path));
        const QByteArray movedBytes = movedDocument ? movedDocument->toBytes() : bytes;
        moved = writeMovedFileLocked(target->folder + QLatin1Char('/') + eventsFolder, false, movedUid,
                                     joinsCopy ? fileNameOf(movedUid) : QFileInfo(path).fileName(), movedBytes, error);
        if (moved.isEmpty()) return false;
        const QByteArray left = shared ? document->toBytes() : QByteArray();
        const bool removed = shared ? writeFileLocked(path, left, error) : removeFileLocked(path, error);
        if (shared && removed)
            indexWrittenLocked(source, false, path, left, *document);
        else
            reindexFileLocked(source, false, path);
        // No other file of the uid stays in the calendar it left (it would
        // bring the item back there), nor beside it in the one it joined
        // (counting first by its name, it would hide the move). Other
        // calendars' files of the uid are their own items. The calendar left
        // holds none before the moved file is named: the moved event keeps
        // its uid where no other calendar's file has it.
        const bool leftClear = removed && removeOtherFilesOfUidLocked(false, uid, error, QString(), {source});
        indexWrittenLocked(target, false, moved, movedBytes, movedDocument ? *movedDocument : *document);
        if (shared && removed) reportOtherUidOfFileLocked(source, path, record);
        if (!leftClear) return false;
        if (!joinsCopy && !removeOtherFilesOfUidLocked(false, uid, error, moved, {target})) return false;
        event->m_uid = uidOfFileLocked(target, false, moved, movedUid);
    }
    if (moved.isEmpty()) event->m_uid = uidOfFileLocked(source, false, path, record);
    if (!occurrence) event->m_occurrence = event->startDate();
    return reportCalError(error, CalError::none());
}

// A new item's file as a group save builds, writes and indexes it.
struct CalCalendarStore::NewFile {
    qsizetype at = 0;  // the item's place in the call
    CalendarEntry* calendar = nullptr;
    int folderFd = -1;  // its folder, opened for the call
    QString uid;
    QString path;
    ICalEventFields fields;  // an event's
    ICalTaskData task;       // a task's
    QString refused;  // a link on the way
    QString failed;   // why the write failed
    FileEntry entry;  // what the index keeps of the file written
    bool readBack = false;  // the document could not be read in memory: the file is read
    ReadText asWritten;     // the text as written, packed, with the file's inode and time
    bool written() const { return refused.isEmpty() && failed.isEmpty(); }
};

// The new files of one group save, placed in their folders: each calendar
// is asked once whether it takes writes, and each folder opened once.
struct CalCalendarStore::NewFiles {
    explicit NewFiles(bool ofTasks) : tasks(ofTasks) {}
    ~NewFiles()
    {
        for (const OpenFolder& open : std::as_const(folders))
            if (open.fd >= 0) ::close(open.fd);
    }
    NewFiles(const NewFiles&) = delete;
    NewFiles& operator=(const NewFiles&) = delete;
    struct OpenFolder {
        int fd = -1;
        QString problem;
        bool linked = false;
    };
    bool tasks;
    std::vector<NewFile> files;
    QSet<QString> taken;
    QHash<const CalendarEntry*, CalError> refusals;
    QHash<QString, OpenFolder> folders;
};

namespace {

// A group of new files is built and written by up to this many threads
// beside the caller, one for every so many files.
constexpr qsizetype writeHelpers = 3;
constexpr qsizetype filesPerWriteHelper = 16;
// A thread journals the files it built in runs of at most this many, one
// commit each, before it links them in.
constexpr size_t filesPerJournalRun = 128;

}  // namespace

CalCalendarStore::NewFile* CalCalendarStore::placeNewFileLocked(NewFiles& group, qsizetype at, CalendarEntry* target,
                                              const QString& itemUid, PendingWrites* pending, CalError* result)
{
    auto refusal = group.refusals.constFind(target);
    if (refusal == group.refusals.cend()) {
        CalError refused;
        refusesWritesLocked(target, &refused, group.tasks ? QStringLiteral("task") : QStringLiteral("event"));
        refusal = group.refusals.insert(target, refused);
    }
    if (!refusal->ok()) {
        *result = *refusal;
        return nullptr;
    }
    const QString folder = target->folder + QLatin1Char('/') + (group.tasks ? tasksFolder : eventsFolder);
    auto open = group.folders.find(folder);
    if (open == group.folders.end()) {
        // Its links are checked once, as it is opened; each file by its name in it.
        NewFiles::OpenFolder opened;
        opened.fd = openFolderUnderRoot(m_root, folder, &opened.problem, &opened.linked);
        open = group.folders.insert(folder, opened);
        openFilesystemOfLocked(folder, pending);
    }
    NewFile& file = group.files.emplace_back();
    file.at = at;
    file.calendar = target;
    file.folderFd = open->fd;
    if (open->fd < 0) {
        (open->linked ? file.refused : file.failed) = open->problem;
        file.path = folder + QLatin1Char('/') + fileNameOf(fileUidOf(itemUid));
        return &file;
    }
    // A uid whose name another file holds on the disk gets a new one as
    // its file is linked in (no lookup of each name here, but of a name
    // a removed file of the uid had).
    QString uid = fileUidOf(itemUid);
    QString path = folder + QLatin1Char('/') + newFileNameLocked(folder, group.tasks, uid);
    if (!uid.isEmpty() && group.taken.contains(path)) path = folder + QLatin1Char('/') + fileNameOf(uid);
    if (uid.isEmpty() || group.taken.contains(path)) {
        uid = newUid();
        path = folder + QLatin1Char('/') + fileNameOf(uid);
    }
    file.uid = uid;
    file.path = path;
    group.taken.insert(file.path);
    return &file;
}

QList<CalError> CalCalendarStore::saveEvents(const CalEventList& events, int span)
{
    QList<CalError> results(events.size());
    std::lock_guard lock(m_mutex);
    ensureIndexedLocked();
    PendingWrites* pending = openBatchLocked();
    NewFiles group(false);
    for (qsizetype i = 0; i < events.size(); ++i) {
        const CalEventPtr& event = events[i];
        CalendarEntry* target = event ? calendarEntryLocked(event->calendar() ? event->calendar()->uid() : QString()) : nullptr;
        // Outside a batch each file is flushed on its own, an event the store
        // has is an edit, and what is refused says why: as saveEvent does.
        if (!pending || !target || locateEventLocked(event->uid()) || !ICalendarFile::canWrite(event->startDate())
            || (event->endDate() && !ICalendarFile::canWrite(event->endDate()))) {
            saveEvent(event, span, &results[i]);
            continue;
        }
        if (NewFile* file = placeNewFileLocked(group, i, target, event->uid(), pending, &results[i]))
            file->fields = fieldsOf(*event);
    }
    writeNewFilesLocked(group, pending, results);
    for (const NewFile& file : group.files) {
        if (!file.written()) continue;
        const CalEventPtr& event = events[file.at];
        // A file of a uid an earlier calendar holds too is that calendar's copy.
        event->m_uid = m_index->inSeveralCalendars[0].isEmpty() ? file.uid
                                                                : uidOfFileLocked(file.calendar, false, file.path, file.uid);
        event->m_occurrence = event->startDate();
        event->m_detached = false;
    }
    return results;
}

QList<CalError> CalCalendarStore::saveTasks(const CalTaskList& tasks)
{
    QList<CalError> results(tasks.size());
    std::lock_guard lock(m_mutex);
    ensureIndexedLocked();
    PendingWrites* pending = openBatchLocked();
    NewFiles group(true);
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        const CalTaskPtr& task = tasks[i];
        CalendarEntry* target = task ? calendarEntryLocked(task->calendar() ? task->calendar()->uid() : QString()) : nullptr;
        const auto writable = [](const Date& date) { return !date || ICalendarFile::canWrite(date); };
        // As saveTask saves it where it is not a new task's file written with others.
        if (!pending || !target || locateTaskLocked(task->uid()) || !writable(task->dueDate())
            || !writable(task->completedDate())) {
            saveTask(task, &results[i]);
            continue;
        }
        if (NewFile* file = placeNewFileLocked(group, i, target, task->uid(), pending, &results[i]))
            file->task = taskDataOf(*task);
    }
    writeNewFilesLocked(group, pending, results);
    for (const NewFile& file : group.files)
        if (file.written())
            tasks[file.at]->m_uid = m_index->inSeveralCalendars[1].isEmpty()
                                        ? file.uid
                                        : uidOfFileLocked(file.calendar, true, file.path, file.uid);
    return results;
}

void CalCalendarStore::writeNewFilesLocked(NewFiles& group, PendingWrites* pending, QList<CalError>& results)
{
    std::vector<NewFile>& files = group.files;
    // Building the text and writing the file touch nothing of the store:
    // a few threads do it while this one holds the store. Each takes a run
    // of files at a time: it builds them, journals them together, then links
    // them in.
    std::atomic<size_t> next{0};
    const auto build = [&](NewFile& file, std::unique_ptr<ICalendarFile>& document, QByteArray& bytes) {
        document = ICalendarFile::newCalendar();
        if (group.tasks) {
            document->writeTask(file.uid, file.task);
        } else {
            document->writeMaster(file.uid, file.fields);
            document->settleStartOnRule();
        }
        bytes = document->toBytes();
        if (bytes.size() <= largestFile) return true;
        file.refused = oversizeProblem(file.path);  // refused, as a write through a link is
        return false;
    };
    const auto write = [&](NewFile& file, std::unique_ptr<ICalendarFile> document, QByteArray bytes) {
        struct stat written {};
        bool linked = false;
        QString problem;
        // A name taken on the disk: the item takes a new uid, and the
        // file is built again around it, and journaled on its own.
        for (int attempt = 0; attempt < 8; ++attempt) {
            if (attempt > 0) {
                file.uid = newUid();
                file.path = file.path.left(file.path.lastIndexOf(QLatin1Char('/')) + 1) + fileNameOf(file.uid);
                if (!build(file, document, bytes)) return;
                if (m_writeJournal) m_writeJournal(file.path, bytes, true, {});
            }
            bool nameTaken = false;
            const QByteArray name = QFile::encodeName(QFileInfo(file.path).fileName());
            problem = writeBeside(file.folderFd, name, bytes, &written, &linked, true, &nameTaken);
            // A file another program emptied under the uid's name is
            // the item's own: it takes its place, its uid kept.
            if (nameTaken && attempt == 0 && holdsNothing(file.folderFd, name)) {
                nameTaken = false;
                problem = writeBeside(file.folderFd, name, bytes, &written, &linked, false);
            }
            if (!nameTaken) break;
            if (m_writeJournal) m_writeJournal(file.path, {}, false, {});  // another's file: not this write
        }
        if (!problem.isEmpty() && m_writeJournal) m_writeJournal(file.path, {}, false, {});
        (linked ? file.refused : file.failed) = problem;
        if (!problem.isEmpty()) return;
        FileEntry& entry = file.entry;
        entry.path = file.path;
        entry.size = bytes.size();
        entry.modified = qint64(written.st_mtim.tv_sec) * 1000 + written.st_mtim.tv_nsec / 1000000;
        entry.fingerprint = fingerprint(bytes);
        // Its record's text: packed here, beside the other threads, rather
        // than by the caller one file after another.
        file.asWritten = {bytes, packText(bytes), quint64(written.st_ino), entry.modified};
        QString unread;
        if (group.tasks) {
            auto data = document->task(&unread);
            file.readBack = !data || data->uid.isEmpty() || !unread.isEmpty();
            if (file.readBack) return;
            entry.uid = data->uid;
            entry.held = HeldFields::ofTask(*data);
            return;
        }
        auto data = document->events(&unread);
        file.readBack = !data || data->uid.isEmpty() || !unread.isEmpty();
        if (file.readBack) return;
        holdEvents(&entry, std::move(*data));
    };
    const qsizetype helpers = std::min({writeHelpers, usableCores() - 1, qsizetype(files.size()) / filesPerWriteHelper});
    // A couple of runs for each thread where there are helpers, so that
    // they share the work evenly.
    const size_t run = helpers > 0 ? std::clamp(files.size() / size_t(2 * (helpers + 1)), size_t(1), filesPerJournalRun)
                                   : filesPerJournalRun;
    const auto buildAndWrite = [&] {
        std::vector<std::pair<std::unique_ptr<ICalendarFile>, QByteArray>> built;
        QList<QPair<QString, QByteArray>> notes;
        for (size_t from = next.fetch_add(run); from < files.size(); from = next.fetch_add(run)) {
            const size_t to = std::min(files.size(), from + run);
            built.clear();
            built.resize(to - from);
            notes.clear();
            for (size_t k = from; k < to; ++k) {
                auto& [document, bytes] = built[k - from];
                if (files[k].written() && build(files[k], document, bytes)) notes.append({files[k].path, bytes});
            }
            // Journaled before they are linked in: a new file is there only
            // once it landed, and a kill right after left it unjournaled,
            // and the next start adopted it with what another program
            // added meanwhile as the organizer's own.
            if (m_writeJournalGroup && !notes.isEmpty())
                m_writeJournalGroup(notes);
            else if (m_writeJournal)
                for (const auto& [path, bytes] : std::as_const(notes)) m_writeJournal(path, bytes, true, {});
            for (size_t k = from; k < to; ++k)
                if (files[k].written())
                    write(files[k], std::move(built[k - from].first), std::move(built[k - from].second));
        }
    };
    std::vector<std::thread> threads = startCalStoreHelpers(helpers, buildAndWrite, "writing");
    buildAndWrite();
    for (std::thread& thread : threads) thread.join();

    for (NewFile& file : files) {
        CalError& result = results[file.at];
        if (!file.refused.isEmpty()) {
            logOnceLocked(file.path, file.refused);
            result = CalError::make(CalError::Code::Refused, file.path + QStringLiteral(": ") + file.refused);
            continue;
        }
        if (!file.failed.isEmpty()) {
            result = CalError::make(CalError::Code::WriteFailed, QStringLiteral("cannot write %1: %2").arg(file.path, file.failed));
            continue;
        }
        pending->files.insert(file.path);
        pending->folders.insert(QFileInfo(file.path).absolutePath());
        m_writtenTexts.insert(file.path, std::exchange(file.asWritten, {}));
        result = CalError::none();
    }
    indexNewFilesLocked(files, group.tasks);
}

// The files of a group save join their calendars' lists at once, sorted
// and merged in one pass: one sorted insert each moved the list's tail
// every time, which grew with the square of the calendar's files.
void CalCalendarStore::indexNewFilesLocked(std::vector<NewFile>& files, bool tasks)
{
    const auto byPath = [](const FileEntry& a, const FileEntry& b) { return a.path < b.path; };
    QHash<CalendarEntry*, QList<FileEntry>> joining;
    for (NewFile& file : files) {
        if (!file.written()) continue;
        QList<FileEntry>& list = tasks ? file.calendar->tasks : file.calendar->events;
        const auto at = filePlaceIn(list, file.path);
        // A path the index knows already (a file gone meanwhile) is replaced
        // in place; one the document cannot say is read from the disk.
        if (file.readBack)
            reindexFileLocked(file.calendar, tasks, file.path);
        else if (at != list.end() && at->path == file.path)
            reindexFileLocked(file.calendar, tasks, file.path, &file.entry);
        else
            joining[file.calendar].append(std::move(file.entry));
    }
    QHash<QString, Index::UidFiles>& counts = m_index->filesOfUid[tasks];
    // The uids' entries as the lists are before any joins.
    QStringList joiningUids;
    for (const QList<FileEntry>& entries : std::as_const(joining))
        for (const FileEntry& entry : entries) {
            m_index->entryOf(entry.uid, tasks);
            joiningUids << entry.uid;
        }
    bool shared = false;
    for (auto it = joining.begin(); it != joining.end(); ++it) {
        QList<FileEntry>& list = tasks ? it.key()->tasks : it.key()->events;
        const qsizetype before = list.size();
        std::sort(it->begin(), it->end(), byPath);
        // Grown by half at least: reserved to the size, each group's join
        // moved the whole list again.
        if (list.capacity() < before + it->size()) list.reserve(std::max(before + it->size(), before + before / 2));
        for (FileEntry& entry : *it) {
            entry.duplicate = false;
            Index::UidFiles& ofUid = counts[entry.uid];
            if (m_index->inSeveralCalendars[tasks].contains(entry.uid)) shared = true;
            // The only file of its uid is named by it; others are named by
            // the count below.
            entry.named = ++ofUid.files == 1;
            if (entry.named)
                ofUid.counting = entry.path;
            else
                shared = true;
            it.key()->names[tasks].add(entry.path.icsStem());
            list.append(std::move(entry));
        }
        std::inplace_merge(list.begin(), list.begin() + before, list.end(), byPath);
        if (it.key()->names[tasks].overfull()) it.key()->names[tasks].remake(list);
    }
    // A uid that another file holds too: which one counts is settled anew.
    if (shared) return resolveDuplicatesLocked(m_index.get(), true);
    for (const QString& uid : std::as_const(joiningUids)) m_index->settle(uid, tasks);
}

bool CalCalendarStore::removeEvent(const CalEventPtr& event, int span, CalError* error)
{
    if (!event) return reportCalError(error, CalError::make(CalError::Code::Refused, QStringLiteral("no event given")));
    std::lock_guard lock(m_mutex);
    // A file another program removed before the watch told is what the
    // removal asked for; answering that it cannot be read would leave its
    // uid indexed, and a restore writing the event back would take a new one.
    // Another file the index now finds for the uid was not the one meant.
    if (forgetGoneFilesLocked(event->uid(), false)) return reportCalError(error, CalError::none());
    const auto location = locateWritableLocked(event->uid(), false, error);
    if (!location) return false;
    CalendarEntry* calendar = location->calendar;
    const QString path = location->file->path;
    QString unread;
    const QByteArray currentBytes = readRegularFile(path, largestFile, &unread);
    auto document = unread.isEmpty() ? ICalendarFile::parse(currentBytes, uidWhenNoneOf(path)) : nullptr;
    if (!document)
        return reportCalError(error, CalError::make(CalError::Code::CannotRead, QStringLiteral("cannot read ") + path));
    document->setOwnUid(fileUidOf(location->file->uid));
    const FileEntry lastRead = *location->file;
    const Date occurrence = event->occurrence();
    const bool firstOccurrence =
        occurrence.wholeSecondsSince1970() == document->masterStart().wholeSecondsSince1970();
    // An event repeated by extra dates alone is, at its own date, the event itself.
    const bool repeats = document->masterRepeats() || (document->masterHasExtraDates() && !firstOccurrence);
    const bool wholeFile = !repeats || !occurrence || span == CalSpanAllEvents
                           || (span == CalSpanFutureEvents && firstOccurrence);
    // A file that holds events of other uids as well loses only this one's.
    if (wholeFile && !document->holdsOtherEvents()) {
        rememberNameLocked(lastRead, false);
        const bool removed = removeFileLocked(path, error);
        reindexFileLocked(calendar, false, path);
        return removed && removeOtherFilesOfUidLocked(false, fileUidOf(lastRead.uid), error, {}, {calendar})
               && reportCalError(error, CalError::none());
    }
    // What another program wrote since stays (the removal edits the file as
    // it is now) and is reported.
    takeInOutsideChangeLocked(calendar, false, lastRead, currentBytes);
    if (wholeFile)
        document->removeOwnEvents();
    else if (span == CalSpanFutureEvents)
        document->endSeriesBefore(occurrence);
    else
        document->addExceptionDate(occurrence);
    const QByteArray bytes = document->toBytes();
    noteKeptOutsideLinesLocked(lastRead.uid, path);
    if (!writeFileLocked(path, bytes, error)) {
        m_sentTexts.remove(path);
        return false;
    }
    indexWrittenLocked(calendar, false, path, bytes, *document);
    if (wholeFile) reportOtherUidOfFileLocked(calendar, path, lastRead.uid);
    if (wholeFile && !removeOtherFilesOfUidLocked(false, fileUidOf(lastRead.uid), error, {}, {calendar})) return false;
    return reportCalError(error, CalError::none());
}

// A file that held another uid's VEVENTs beside those written away from it
// now reads as that uid's file: it is reported as new, as the watcher
// would have (the store's own writes are never reported), so the organizer
// shows it at once, not at its next start.
void CalCalendarStore::reportOtherUidOfFileLocked(CalendarEntry* calendar, const QString& path, const QString& formerUid)
{
    const QList<FileEntry>& files = calendar->events;
    const auto at = filePlaceIn(files, path);
    if (at == files.end() || !(at->path == path) || !at->usable() || at->uid == formerUid) return;
    Changes changes;
    changes.events[0] << at->uid;
    postChanges(changes);
}

bool CalCalendarStore::removeOtherFilesOfUidLocked(bool tasks, const QString& uid, CalError* error, const QString& kept,
                                                   const QList<const CalendarEntry*>& calendars)
{
    QSet<QString> tried;
    if (!kept.isEmpty()) tried.insert(kept);
    // A calendar's files of the uid share its item's uid (the plain one or
    // its copy's): most have one file, gone or kept, and need no walk.
    const auto nextFile = [&]() -> std::pair<CalendarEntry*, QString> {
        for (const CalendarEntry* wanted : calendars) {
            const auto calendar = std::find_if(m_index->calendars.begin(), m_index->calendars.end(),
                                               [&](const CalendarEntry& c) { return &c == wanted; });
            if (calendar == m_index->calendars.end()) continue;
            const QString prefix = calendar->folder + QLatin1Char('/');
            for (const QString& record : {uid, copyUid(uid, calendar->calendar.m_uid)}) {
                const Index::UidFiles files = m_index->filesOf(record, tasks);
                if (files.files == 0 || !files.counting.toString().startsWith(prefix)) continue;
                const int keptHere = !kept.isEmpty() && uidOfFileLocked(&*calendar, tasks, kept, {}) == record ? 1 : 0;
                if (files.files <= keptHere) continue;
                for (const FileEntry& file : tasks ? calendar->tasks : calendar->events)
                    if (file.problem.isEmpty() && file.uid == record && !tried.contains(file.path))
                        return {&*calendar, file.path};
            }
        }
        return {nullptr, QString()};
    };
    for (;;) {
        const auto [calendar, path] = nextFile();
        if (path.isEmpty()) return true;
        tried.insert(path);
        if (refusesWritesLocked(calendar, nullptr, tasks ? QStringLiteral("task") : QStringLiteral("event"))) {
            logOnceLocked(path, QStringLiteral("holds the removed uid %1 too, in a calendar that takes no writes; left").arg(uid));
            continue;
        }
        QString unread;
        const QByteArray bytes = readRegularFile(path, largestFile, &unread);
        std::unique_ptr<ICalendarFile> document =
            unread.isEmpty() && !tasks ? ICalendarFile::parse(bytes, uidWhenNoneOf(path)) : nullptr;
        if (!unread.isEmpty()) {
            // Gone meanwhile, or not to be read now: nothing of it is taken.
            reindexFileLocked(calendar, tasks, path);
            continue;
        }
        const QString former = uidOfFileLocked(calendar, tasks, path, uid);
        if (document && document->holdsOtherEvents()) {
            document->setOwnUid(uid);
            document->removeOwnEvents();
            const QByteArray left = document->toBytes();
            if (!writeFileLocked(path, left, error)) return false;
            indexWrittenLocked(calendar, tasks, path, left, *document);
            reportOtherUidOfFileLocked(calendar, path, former);
            continue;
        }
        if (!removeFileLocked(path, error)) return false;
        reindexFileLocked(calendar, tasks, path);
    }
}

bool CalCalendarStore::calendarHoldsUidLocked(const CalendarEntry* calendar, bool tasks, const QString& uid) const
{
    if (!calendar) return false;
    const QString prefix = calendar->folder + QLatin1Char('/');
    for (const QString& record : {uid, copyUid(uid, calendar->calendar.m_uid)}) {
        const Index::UidFiles files = m_index->filesOf(record, tasks);
        if (files.files > 0 && files.counting.toString().startsWith(prefix)) return true;
    }
    return false;
}

QString CalCalendarStore::uidOfFileLocked(const CalendarEntry* calendar, bool tasks, const QString& path,
                                          const QString& otherwise) const
{
    if (!calendar) return otherwise;
    const QList<FileEntry>& files = tasks ? calendar->tasks : calendar->events;
    const auto at = filePlaceIn(files, path);
    return at != files.end() && at->path == path && at->problem.isEmpty() ? at->uid : otherwise;
}

bool CalCalendarStore::saveTask(const CalTaskPtr& task, CalError* error)
{
    if (!task) return reportCalError(error, CalError::make(CalError::Code::Refused, QStringLiteral("no task given")));
    std::lock_guard lock(m_mutex);
    ensureIndexedLocked();
    CalendarEntry* target = calendarEntryLocked(task->calendar() ? task->calendar()->uid() : QString());
    if (refusesWritesLocked(target, error, QStringLiteral("task"))) return false;
    for (const Date& date : {task->dueDate(), task->completedDate()})
        if (date && !ICalendarFile::canWrite(date))
            return reportCalError(error, CalError::make(CalError::Code::Refused, QStringLiteral("a date beyond the year 3000")));
    ICalTaskData data = taskDataOf(*task);

    const auto location = locateTaskLocked(task->uid());
    CalendarEntry* source = location ? location->calendar : nullptr;
    if (source && source != target && refusesWritesLocked(source, error, QStringLiteral("task"))) return false;
    const QString record = location ? location->file->uid : QString();  // a copy's, in a later calendar
    QString uid = fileUidOf(location ? record : task->uid());
    const QString folder = target->folder + QLatin1Char('/') + tasksFolder;
    struct stat existing {};
    const QByteArray named = QFile::encodeName(folder + QLatin1Char('/') + newFileNameLocked(folder, true, uid));
    if (uid.isEmpty() || (!location && ::lstat(named.constData(), &existing) == 0 && !holdsNothing(AT_FDCWD, named)))
        uid = newUid();
    const QString oldPath = location ? location->file->path.toString() : QString();
    std::unique_ptr<ICalendarFile> document;
    std::optional<ICalTaskData> sent;  // the organizer's fields, where others' were merged into them
    QByteArray currentBytes;
    if (location) {
        QString unread;
        currentBytes = readRegularFile(oldPath, largestFile, &unread);
        if (unread.isEmpty() ? bytesHoldNothing(currentBytes) : holdsNothing(AT_FDCWD, QFile::encodeName(oldPath))) {
            // Emptied by another program since the index read it: written anew.
            reindexFileLocked(source, true, oldPath);
            if (!locateTaskLocked(task->uid())) return saveTask(task, error);
        }
        // A restore's write whose file another program removed meanwhile.
        if (task->m_fileStaysWhenAlike && !unread.isEmpty() && forgetGoneFilesLocked(record, true)
            && !locateTaskLocked(task->uid()))
            return saveTask(task, error);
        document = unread.isEmpty() ? ICalendarFile::parse(currentBytes) : nullptr;
        if (!document)
            return reportCalError(error, CalError::make(CalError::Code::CannotRead, QStringLiteral("cannot read ") + oldPath));
        // What the item was last read from: a version kept across a stop
        // beside the change, or the index's.
        const auto kept = m_tasksNotTakenIn.constFind(record);
        const bool olderVersion = kept != m_tasksNotTakenIn.cend();
        const std::optional<ICalTaskData> lastRead = olderVersion ? std::optional<ICalTaskData>(**kept)
                                                                  : location->file->held.task(uid);
        if (takeInOutsideChangeLocked(source, true, *location->file, currentBytes) || olderVersion) {
            QString problem;
            const auto now = ICalendarFile::readTask(currentBytes, &problem);
            if (!lastRead || !now || now->uid != uid)
                return reportCalError(error, CalError::make(CalError::Code::CannotRead,
                                                            QStringLiteral("changed outside and not readable: ") + oldPath));
            if (m_writeJournal) sent = data;
            data = mergedOntoOutside(data, *lastRead, *now);
        }
    } else {
        document = ICalendarFile::newCalendar();
    }
    const QByteArray unedited = location && task->m_fileStaysWhenAlike ? document->textWithoutStamps() : QByteArray();
    // Moved to a calendar that holds a file of the uid already (another
    // program's copy there, an item of its own): a task of its own there.
    const QString formerUid = uid;
    const bool joinsCopy = source && source != target && calendarHoldsUidLocked(target, true, uid);
    if (joinsCopy) uid = newUid();
    document->writeTask(uid, data);
    if (source == target && !unedited.isEmpty() && document->textWithoutStamps() == unedited) {
        task->m_uid = record;
        return reportCalError(error, CalError::none());
    }
    const QByteArray bytes = document->toBytes();
    QString path;
    if (source && source != target) {
        path = writeMovedFileLocked(folder, true, uid, joinsCopy ? fileNameOf(uid) : QFileInfo(oldPath).fileName(), bytes, error);
        if (path.isEmpty()) return false;
    } else {
        path = folder + QLatin1Char('/') + (location ? QFileInfo(oldPath).fileName() : newFileNameLocked(folder, true, uid));
        if (sent) {
            // The file as the organizer's fields alone would have made it.
            if (auto alone = ICalendarFile::parse(currentBytes)) {
                alone->writeTask(uid, *sent);
                if (QByteArray aloneBytes = alone->toBytes(); aloneBytes != bytes) m_sentTexts.insert(path, aloneBytes);
            }
        }
        if (!writeFileLocked(path, bytes, error)) {
            m_sentTexts.remove(path);
            return false;
        }
    }
    bool removed = true;
    bool leftClear = true;
    if (source && source != target) {
        removed = removeFileLocked(oldPath, error);
        reindexFileLocked(source, true, oldPath);
        // The calendar left holds no file of the uid before the moved one is
        // named: the moved task keeps its uid where no other calendar's file has it.
        leftClear = removed && removeOtherFilesOfUidLocked(true, formerUid, error, QString(), {source});
    }
    indexWrittenLocked(target, true, path, bytes, *document);
    if (removed && (!leftClear || (source && source != target && !joinsCopy
                                   && !removeOtherFilesOfUidLocked(true, uid, error, path, {target}))))
        return false;
    task->m_uid = uidOfFileLocked(target, true, path, uid);
    return removed && reportCalError(error, CalError::none());
}

bool CalCalendarStore::removeTask(const CalTaskPtr& task, CalError* error)
{
    if (!task) return reportCalError(error, CalError::make(CalError::Code::Refused, QStringLiteral("no task given")));
    std::lock_guard lock(m_mutex);
    const auto location = locateWritableLocked(task->uid(), true, error);
    if (!location) return false;
    CalendarEntry* calendar = location->calendar;
    const QString path = location->file->path;
    const QString uid = fileUidOf(location->file->uid);
    rememberNameLocked(*location->file, true);
    const bool removed = removeFileLocked(path, error);
    reindexFileLocked(calendar, true, path);
    return removed && removeOtherFilesOfUidLocked(true, uid, error, {}, {calendar}) && reportCalError(error, CalError::none());
}
