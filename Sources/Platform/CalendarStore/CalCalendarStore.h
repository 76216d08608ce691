#pragma once

#include "CalCalendar.h"
#include "CalError.h"
#include "CalEvent.h"
#include "CalPredicate.h"
#include "CalTask.h"
#include "ScheduledTimer.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

class ICalendarFile;
class QFileInfo;
class QObject;
struct stat;
struct ICalEventFileData;
struct ICalTaskData;
struct ICalOccurrence;

// Posted on the main thread, with the store as object, when another program
// changed the store; the user info holds the uids under the three keys.
inline const QString CalCalendarsChangedExternallyNotification = QStringLiteral("CalCalendarsChangedExternallyNotification");
inline const QString CalEventsChangedExternallyNotification = QStringLiteral("CalEventsChangedExternallyNotification");
inline const QString CalTasksChangedExternallyNotification = QStringLiteral("CalTasksChangedExternallyNotification");
inline const QString CalInsertedRecordsKey = QStringLiteral("CalInsertedRecordsKey");
inline const QString CalUpdatedRecordsKey = QStringLiteral("CalUpdatedRecordsKey");
inline const QString CalDeletedRecordsKey = QStringLiteral("CalDeletedRecordsKey");

// The spans of an event write or removal.
enum CalSpan { CalSpanThisEvent = 0, CalSpanFutureEvents = 1, CalSpanAllEvents = 2 };

// The system calendar store: a folder of "<uid>.calendar" folders, each with
// an "Info.plist" and one iCalendar file per event ("Events/") and per task
// ("Tasks/"), which other calendar programs read and write too
// (docs/calendar-store.md). The store indexes the folder on first use and
// keeps the index fresh by watching its folders; what other programs change is
// posted as the three notices above, what this store writes is not.
//
// Every call may come from any thread. A file is written beside its place
// and renamed over it, so a failed or interrupted write leaves the old file.
// Each write is flushed to the disk before it returns, except inside a
// WriteBatch (below). Answers are copies.
class CalCalendarStore : public std::enable_shared_from_this<CalCalendarStore> {
public:
    // Many writes made durable together. While a batch of a thread is open,
    // the files that thread writes are renamed into place at once (readers
    // see them) but not flushed one by one; commit() flushes them and their
    // folders in one pass, which the disk's journal takes as one commit. A
    // database link to a file written in a batch is stored only after
    // commit() succeeded: until then a crash may lose the file, or leave it
    // empty, which the readers take for unreadable (never for a deletion).
    // Batches nest: the outermost one's commit flushes what the inner ones
    // wrote; flushPendingWrites() flushes at once, inside any batch.
    class WriteBatch {
    public:
        explicit WriteBatch(std::shared_ptr<CalCalendarStore> store);
        // Commits when commit() was not called; a failure is logged.
        ~WriteBatch();
        WriteBatch(const WriteBatch&) = delete;
        WriteBatch& operator=(const WriteBatch&) = delete;
        bool commit(CalError* error = nullptr);

    private:
        std::shared_ptr<CalCalendarStore> m_store;
        bool m_open = true;
    };
    // Flushes what the calling thread wrote in its open batches so far;
    // true when nothing was pending. WriteFailed names what could not be
    // made durable.
    bool flushPendingWrites(CalError* error = nullptr);
    // The flush of one open file or folder (fsync); tests stand in a failing
    // disk. Null restores the real one.
    using SyncCall = int (*)(int fd);
    static void setSyncCallForTesting(SyncCall call);
    // Called with each item file's path just before a scan reads it; tests
    // stand in another program renaming or removing files mid-scan.
    using BeforeReadCall = void (*)(const QString& path);
    static void setBeforeReadForTesting(BeforeReadCall call);

    static std::shared_ptr<CalCalendarStore> create(const QString& rootPath);
    ~CalCalendarStore();
    CalCalendarStore(const CalCalendarStore&) = delete;
    CalCalendarStore& operator=(const CalCalendarStore&) = delete;

    // The user's store: $ZORAVEL_CALENDAR_STORE, else $XDG_DATA_HOME/calendars.
    static std::shared_ptr<CalCalendarStore> defaultCalendarStore();
    // Tests install a store of their own; null goes back to the user's.
    static void setDefaultCalendarStore(std::shared_ptr<CalCalendarStore> store);
    static QString defaultLocation();

    const QString& rootPath() const { return m_root; }
    // Starts the first index on the store's worker; a query meanwhile
    // waits for it and answers as ever. `whenIndexed` is then run on the
    // main thread (queued, never waited for), also when a query made the
    // index first; not when the quit stopped the index.
    void indexInBackground(std::function<void()> whenIndexed = {});
    // For the quit: the background index and rescans of every store under
    // way or queued end at the next file they would read, keeping nothing
    // of their reading, and this returns once the worker is idle, so no
    // thread of the stores reads on while the process ends; false when one
    // file's read still held it after `limit` (a hung network folder): the
    // worker only reads, so what it still does is thrown away. A query
    // indexes in full as ever, and work queued later runs as ever.
    static bool stopBackgroundWork(std::chrono::milliseconds limit);

    CalCalendarList calendars(CalError* error = nullptr) const;
    CalCalendarPtr calendarWithUID(const QString& uid) const;
    // A new calendar (no uid) becomes a folder holding events and tasks, of
    // type "Local" and a colour of the store's choosing; an existing one
    // takes the title, colour and type given.
    bool saveCalendar(const CalCalendarPtr& calendar, CalError* error = nullptr);
    bool removeCalendar(const CalCalendarPtr& calendar, CalError* error = nullptr);
    // Only the calendar's files of the uids given go; the calendar goes whole
    // when nothing is left in its folder but its Info.plist and its empty
    // Events and Tasks folders. Any other file (another program's, never
    // taken in by the organizer, or written since) keeps the calendar, with
    // its Info.plist, and sets *kept.
    bool removeCalendarFilesOf(const CalCalendarPtr& calendar, const QSet<QString>& uids, bool* kept,
                               CalError* error = nullptr);
    // Removes the folders of new calendars whose making a kill cut short
    // (never a calendar: the folder takes its name only once whole); a
    // symbolic link of such a name is left alone. Answers how many went.
    int removeUnfinishedCalendars();

    static CalPredicate eventPredicateWithStartDate(const Date& startDate, const Date& endDate,
                                                    const CalCalendarList& calendars);
    static CalPredicate eventPredicateWithStartDate(const Date& startDate, const Date& endDate, const QString& uid,
                                                    const CalCalendarList& calendars);
    static CalPredicate taskPredicateWithCalendars(const CalCalendarList& calendars);

    // One event per occurrence overlapping the range, in start order. The
    // error is CannotRead when the store cannot be listed, or when a file
    // that may hold what was asked for cannot be read: the answer is then
    // incomplete and must not be taken for the store's whole content.
    CalEventList eventsWithPredicate(const CalPredicate& predicate, CalError* error = nullptr) const;
    CalTaskList tasksWithPredicate(const CalPredicate& predicate, CalError* error = nullptr) const;
    // The uids of the tasks whose due is a time in a zone or in UTC (an
    // instant), without building the tasks: asked at every zone pick.
    QSet<QString> uidsOfTasksDueAtInstants() const;
    // The series (a null occurrence) or its occurrence of that original date.
    CalEventPtr eventWithUID(const QString& uid, const Date& occurrence, CalError* error = nullptr) const;
    CalTaskPtr taskWithUID(const QString& uid, CalError* error = nullptr) const;
    // One uid in files of two calendars (an invitation imported into both,
    // a copy another program keeps) is two items, one per calendar, as every
    // other reader holds them: one is known by the uid, the others by
    // `copyUid` of the uid and their calendar. The files keep the uid as
    // written. An item keeps the name it was first given while its file
    // holds the uid, whatever other calendars' files come or go; only files
    // new to the store (all of them, at a start) are named by the
    // calendars' listing order.
    static QString copyUid(const QString& fileUid, const QString& calendarUid);
    // The uid the files hold, of any item's uid.
    static QString fileUidOf(const QString& uid);
    // The calendar a copy's uid names; empty for a plain uid.
    static QString calendarOfCopy(const QString& uid);
    // The item's uid that the calendar's file of this uid (plain or a copy's)
    // has now; empty when the calendar holds none.
    QString uidInCalendar(const QString& calendarUid, const QString& uid, bool tasks) const;
    // Reads every file again when the program's clock moved since they were
    // read: their floating times and days are instants of that clock.
    void followProgramClock();
    // The uids, as the files hold them, that files of several calendars hold.
    QStringList uidsInSeveralCalendars(bool tasks) const;
    // Of the calendars listed in `since`, the event files modified at or
    // after their calendar's time there (milliseconds since 1970, the file
    // system's clock), by the item's uid; and of every calendar, by its uid,
    // the newest modification of its event files: a start finds by them what
    // other programs changed while the organizer was not running.
    struct EventFilesModified {
        QSet<QString> uids;
        QHash<QString, qint64> newest;
    };
    EventFilesModified eventFilesModifiedSince(const QHash<QString, qint64>& since) const;
    // Of each calendar, by its uid: the item uids of its readable event files.
    QHash<QString, QSet<QString>> eventUidsByCalendar() const;
    // The organizer has taken in the event files of these uids as the store
    // holds them now (an import of the store's notice of them): its writes
    // of them count what they leave as they are from these versions on.
    void eventsTakenIn(const QStringList& uids);
    // The same for tasks.
    void tasksTakenIn(const QStringList& uids);
    // What the organizer last took in of an event or task file, packed to be
    // kept across a stop beside a change the store did not take (a read-only
    // calendar): empty when the store knows no such file.
    QByteArray takenInVersion(const QString& uid, bool task) const;
    // Counts a version packed so, not the file as it is now, as the one the
    // organizer last took in, until forgotten (or, for an event, taken in):
    // the change then written goes on top of what other programs changed
    // since, as a write does while the program runs. False when the bytes
    // are not such a version.
    bool keepTakenInVersion(const QString& uid, bool task, const QByteArray& version);
    void forgetTakenInVersion(const QString& uid, bool task);
    // A file as the organizer took it in or wrote it: where it lies, the
    // uid the item has, what the file system says of it, and its text.
    // Kept by the organizer with the rows the file gives, so that what it
    // took in outlives a stop (the base of its next write, a restore's file).
    struct FileVersion {
        QString calendarUid;
        QString fileName;
        QString uid;
        QString path;  // where the store reached it; none in a version made of a record
        qint64 size = -1;
        quint64 inode = 0;
        qint64 modified = 0;  // milliseconds since 1970, the file system's clock
        quint64 digest = 0;
        QByteArray text;
        QByteArray packed;  // the text as packText packs it, where packed already
        bool task = false;  // a task's file (else an event's)
    };
    // The digest a FileVersion holds of a text.
    static quint64 digestOf(const QByteArray& text);
    // The version of the uid's file the index holds now: the text this
    // store wrote there when it still is the file's (nothing read back),
    // else the file read. Nothing when the store knows no usable file.
    std::optional<FileVersion> fileVersion(const QString& uid, bool task) const;
    // Whether the uid's file is still the version of that size and digest
    // (no read: the index's own), in that calendar when one is named.
    bool fileIsVersion(const QString& uid, bool task, qint64 size, quint64 digest,
                       const QString& calendarUid = QString()) const;
    // Whether the calendar's file of that name is there but cannot be read
    // as anything the organizer holds (broken, cut short, left out): the
    // item taken in from it is not known gone. A file emptied of every
    // item is read, and holds none.
    bool fileIsUnread(const QString& calendarUid, const QString& fileName, bool task) const;
    // The versions of the item files this store wrote since the last call
    // (and not handed out by fileVersion since), each as the index holds it
    // still; a file changed again since is left out. The texts are not kept.
    QList<FileVersion> takeWrittenVersions();
    // Whether the scans keep the texts they read for fileVersion (during a
    // full sync); off, those kept go (what it did not take in is read again
    // when it is).
    void keepReadTexts(bool keep);
    // Counts a version's text, not the file as it is now, as the one the
    // organizer last took in, until forgotten (or, for an event, taken in),
    // as keepTakenInVersion does. False (nothing kept) when the file is
    // that version still, or the text does not read as one of its kind, or
    // (unless `overOwnWrite`) the file is as this store last wrote it.
    bool keepTakenInText(const QString& uid, bool task, const QByteArray& text, bool overOwnWrite = false);
    // Writes a version back into its calendar under its own file name, where
    // the uid has no file any more: the next write of the item goes over it.
    // False when the calendar is not there, refuses writes, or the name or
    // the uid is held there by another file.
    bool putBackFile(const FileVersion& version, bool task, CalError* error = nullptr);
    // Where an occurrence of a series as the organizer last took it in is in
    // the file another program rewrote since, moving the series as a whole:
    // the occurrence at the same place in the run of its rule, however far
    // the move took it (occurrenceAsMoved). Null where the store kept no
    // such version (or only its digests), the rule changed otherwise, the
    // date was one that version had deleted, or the series now ends first.
    Date occurrenceNowOf(const QString& uid, const Date& occurrence) const;
    // The file the index holds for an event uid (other programs may name
    // theirs otherwise); empty when the store knows none.
    QString eventFilePath(const QString& uid) const;
    // Whether the file the index holds for an event or task uid names a
    // product other than the store's own (or none); false when the store
    // knows no such file or cannot read it.
    bool writtenByOtherProgram(const QString& uid) const;
    // Told of each write over a file that names another program: with the
    // bytes before the file is replaced (landed false) and once it is (true).
    // Kept where a kill cannot take it, it tells a write of the organizer's
    // own, cut off from its record by a kill, from another program's change.
    // Where the write merged another program's changes into the organizer's
    // fields, `sent` is the file as the organizer's fields alone would have
    // made it: the base the next write goes on top of, so that those changes
    // stay while a change of the person's own back to an earlier value
    // still counts. Empty where nothing was merged. Where the write kept
    // lines of another program's that the organizer has not taken in, and
    // its own fields alone are not at hand (a series ended, a date deleted,
    // on the file as it is), `sent` is `keptOutsideLines`: the next write
    // goes on top of the version the organizer last took in.
    // Called under the store's lock: it takes no lock of the store's or of
    // the records'.
    using WriteJournal =
        std::function<void(const QString& path, const QByteArray& bytes, bool landed, const QByteArray& sent)>;
    // A group of new files noted at once, each landed and with nothing
    // merged, before any of them is linked in: one commit for them all.
    // Without it, each goes to `journal` on its own.
    using WriteJournalGroup = std::function<void(const QList<QPair<QString, QByteArray>>& pathsAndBytes)>;
    void setWriteJournal(WriteJournal journal, WriteJournalGroup group = {});
    static inline const QByteArray keptOutsideLines = QByteArrayLiteral("\x01kept outside lines");
    // The path of the file the index holds for an event or task uid.
    QString filePathOf(const QString& uid, bool task) const;
    // Reads a file of the store as the store reads its own: a regular file
    // only, opened without following a symbolic link (nor a link among the
    // folders below the root) and without blocking, no larger than the limit
    // of its kind (itemFileLimit, infoFileLimit). Nothing when it is missing
    // or refused; a refusal is logged once per file and reason.
    enum class StoreFile { Item, CalendarInfo };
    static constexpr qint64 itemFileLimit = qint64(10) << 20;
    static constexpr qint64 infoFileLimit = qint64(1) << 20;
    std::optional<QByteArray> readStoreFile(const QString& path, StoreFile kind) const;

    // span: CalSpan. A new event takes a new uid; "future events" on a later
    // occurrence ends the series before it and gives the event the uid of the
    // new series that continues it.
    bool saveEvent(const CalEventPtr& event, int span, CalError* error = nullptr);
    // Many events, each as saveEvent would save it, one answer each in their
    // order. Inside a WriteBatch the files of new events are built and
    // written by a few threads at once and indexed together.
    QList<CalError> saveEvents(const CalEventList& events, int span);
    // Many tasks, each as saveTask would save it, one answer each in their
    // order; new tasks' files are written together as saveEvents writes them.
    QList<CalError> saveTasks(const CalTaskList& tasks);
    bool removeEvent(const CalEventPtr& event, int span, CalError* error = nullptr);
    bool saveTask(const CalTaskPtr& task, CalError* error = nullptr);
    bool removeTask(const CalTaskPtr& task, CalError* error = nullptr);

    // The files the last scan could not use (unreadable, not iCalendar, not
    // a regular file, too large, a uid another file holds first, a symbolic
    // link), and the Events and Tasks folders it could not list; each is
    // logged once.
    QStringList unreadableFiles() const;
    // Those of them whose items the last scan may have missed: all but the
    // files read whole whose uid another file holds first (that uid is read
    // from the other, so such a file hides no item). An absence from a
    // calendar holding one of these proves no deletion.
    QStringList filesNotReadInFull() const;

    // One file of the index (opaque; named here so its type traits can be declared).
    struct FileEntry;
    struct EventDigest;

private:
    struct CalendarEntry;
    struct Index;
    struct Changes;
    struct EventLocation;

    explicit CalCalendarStore(const QString& rootPath);

    void ensureIndexedLocked() const;
    void indexAnewLocked() const;
    void scanRootLocked(Index* index, const Index* previous, bool relist, const QSet<QString>& dirtyCalendars,
                        const QSet<QString>& rereadFiles) const;
    void scanCalendarLocked(CalendarEntry* entry, const CalendarEntry* previous, const QSet<QString>& rereadFiles) const;
    // notes: where the problems go instead of the log (a thread other than the scanning one).
    // A file's text as a scan read it, with what its open file said.
    struct ReadText {
        QByteArray text;
        QByteArray packed;
        quint64 inode = 0;
        qint64 modified = 0;
        quint64 fingerprint = 0;  // of the text, where already worked out
    };
    // read: where its text goes, when it was read.
    FileEntry readFileLocked(const QFileInfo& info, bool tasks, const FileEntry* old, bool reread,
                             QStringList* notes = nullptr, ReadText* read = nullptr) const;
    // known: what the last scan read of the folder, by file name.
    QList<FileEntry> readFilesLocked(const QList<QFileInfo>& listing, bool tasks,
                                     const QHash<QString, const FileEntry*>& known, const QSet<QString>& rereadFiles) const;
    // Settles which file counts for each uid and names the files not yet
    // named; when `report`, a uid that changed is told of (the old one
    // gone, the new one changed), as the watcher would.
    void resolveDuplicatesLocked(Index* index, bool report = false) const;
    // withSecondFiles: with the files whose uid another file holds first.
    QStringList unreadableFilesLocked(bool withSecondFiles) const;
    void logOnceLocked(const QString& path, const QString& problem) const;

    CalendarEntry* calendarEntryLocked(const QString& uid) const;
    bool removeCalendarLocked(const CalendarEntry& entry, CalError* error);
    std::optional<EventLocation> locateEventLocked(const QString& uid) const;
    std::optional<EventLocation> locateTaskLocked(const QString& uid) const;
    std::optional<EventLocation> locateItemLocked(const QString& uid, bool tasks) const;
    // The file of an item to change or remove; none, with the error said,
    // when no file holds the uid or its calendar takes no writes.
    std::optional<EventLocation> locateWritableLocked(const QString& uid, bool tasks, CalError* error) const;
    // taken: the file must be new; a name already there is left alone and
    // answered by taken (true), nothing written and no error said.
    bool writeFileLocked(const QString& path, const QByteArray& bytes, CalError* error, bool* taken = nullptr);
    bool takeInOutsideChangeLocked(CalendarEntry* calendar, bool tasks, const FileEntry& file,
                                   const QByteArray& currentBytes);
    // The version of an event file the organizer last took in, kept once
    // another program's change replaced it in the index and until the
    // organizer takes that change in (eventsTakenIn).
    void keepVersionNotTakenInLocked(const FileEntry& file);
    void noteKeptOutsideLinesLocked(const QString& uid, const QString& path);
    void keepTaskVersionNotTakenInLocked(const FileEntry& file);
    // Refused when a component of the path under the root is a symbolic link.
    bool refusesLinkedPathLocked(const QString& path, CalError* error) const;
    // Why a write there would follow a link; empty when it would not (no
    // state of the store: any thread may ask).
    static QString linkedPathProblem(const QString& root, const QString& path);
    struct PendingWrites {
        PendingWrites() = default;
        PendingWrites(const PendingWrites&) = delete;
        PendingWrites& operator=(const PendingWrites&) = delete;
        ~PendingWrites();
        int depth = 0;            // open batches of the thread
        QSet<QString> files;      // written, not yet flushed
        QSet<QString> folders;    // their folders, whose entries changed
        // A folder of each filesystem written, opened before the first
        // write there: its one sync flushes them all (by device).
        QHash<quint64, int> filesystems;
    };
    // The pending writes of the calling thread while it has a batch open.
    PendingWrites* openBatchLocked();
    bool writeWithoutFlushLocked(const QString& path, const QByteArray& bytes, PendingWrites* pending, CalError* error,
                                 bool* taken = nullptr);
    void openFilesystemOfLocked(const QString& folder, PendingWrites* pending);
    // Writes beside the file and renames over it; the error text, empty on
    // success. Any thread may call it.
    // newName: the file must be new; a name already there (whatever it is)
    // is left alone and answered by taken, nothing written.
    static QString writeBeside(int folderFd, const QByteArray& name, const QByteArray& bytes, struct stat* written,
                               bool* linked, bool newName = false, bool* taken = nullptr);
    static bool linkNewFile(int folderFd, const QByteArray& name, const QByteArray& bytes, unsigned mode,
                            struct stat* written, QString* problem, bool* taken = nullptr);
    static int openFolderUnderRoot(const QString& root, const QString& folder, QString* problem, bool* linked);
    struct NewFile;
    struct NewFiles;
    // Places a new file of the item in the group (nullptr where its
    // calendar refuses writes, the result saying why).
    NewFile* placeNewFileLocked(NewFiles& group, qsizetype at, CalendarEntry* target, const QString& itemUid,
                                PendingWrites* pending, CalError* result);
    void writeNewFilesLocked(NewFiles& group, PendingWrites* pending, QList<CalError>& results);
    void indexNewFilesLocked(std::vector<NewFile>& files, bool tasks);
    bool flushLocked(PendingWrites* pending, CalError* error);
    // Flushes each path; answers those that could not be made durable.
    static QStringList flushPaths(const QStringList& paths, int flags);
    bool removeFileLocked(const QString& path, CalError* error);
    // written: what the store has just written there, when it knows it
    // (taken as it is unless the file on the disk has another size).
    void reindexFileLocked(CalendarEntry* calendar, bool tasks, const QString& path, FileEntry* written = nullptr);
    // Indexes a file this store has just written from the document and the
    // bytes it wrote, without reading and parsing them back.
    void indexWrittenLocked(CalendarEntry* calendar, bool tasks, const QString& path, const QByteArray& bytes,
                            const ICalendarFile& document);
    bool refusesWritesLocked(const CalendarEntry* calendar, CalError* error, const QString& what) const;
    // Whether the calendar's Events folder holds something under the file
    // name of the uid (a file the index could not read, say: not ours).
    bool nameIsTakenLocked(const CalendarEntry* calendar, const QString& uid) const;
    // The name a new file of the uid takes in that Events or Tasks folder:
    // the name of the uid's file this store removed, when that was not the
    // uid's own and nothing holds it there now, else the uid's own.
    QString newFileNameLocked(const QString& folder, bool tasks, const QString& uid) const;
    // Writes the file of an item moved into that Events or Tasks folder and
    // answers its path (empty on failure, the error said). It keeps its name
    // there unless something else holds it: another uid's file, one that
    // also holds other uids' events, anything the store cannot read. Then
    // it takes the uid's own name, or failing that one made from the uid.
    QString writeMovedFileLocked(const QString& folder, bool tasks, const QString& uid, const QString& name,
                                 const QByteArray& bytes, CalError* error);
    // Whether a file of the calendar holds the uid (as the files hold it).
    bool calendarHoldsUidLocked(const CalendarEntry* calendar, bool tasks, const QString& uid) const;
    // The item's uid of the calendar's file at the path; `otherwise` when it has none.
    QString uidOfFileLocked(const CalendarEntry* calendar, bool tasks, const QString& path, const QString& otherwise) const;
    // Keeps the name of a file about to be removed when it is not its uid's own.
    void rememberNameLocked(const FileEntry& file, bool tasks);
    // Removes the other files of the uid (as the files hold it) in these
    // calendars (another program's copy beside the one that counts, which
    // would show it again once the first is gone): the removal of an item
    // leaves none in its calendar. A file that also holds events of other
    // uids loses only this one's. Other calendars' files are their own items.
    bool removeOtherFilesOfUidLocked(bool tasks, const QString& uid, CalError* error, const QString& kept,
                                     const QList<const CalendarEntry*>& calendars);
    void reportOtherUidOfFileLocked(CalendarEntry* calendar, const QString& path, const QString& formerUid);
    // Drops from the index the files of the uid gone from the disk, keeping
    // their names as a removal does; says whether there was one.
    bool forgetGoneFilesLocked(const QString& uid, bool tasks);
    // An event file's VEVENTs: those the index keeps, else the file read and
    // parsed again. Should another program have changed the file since the
    // index read it (the watcher's report of it still to come), what it
    // holds now answers, as long as it is still the uid's; else nothing.
    std::shared_ptr<const ICalEventFileData> eventsOfLocked(const FileEntry& file) const;
    // The same of several files, in their order.
    std::vector<std::shared_ptr<const ICalEventFileData>> eventsOfLocked(const std::vector<const FileEntry*>& files) const;
    // The item's uid is the index's (a copy's uid in a later calendar).
    static CalEventPtr eventOf(const QString& uid, const ICalEventFileData& file, const ICalOccurrence& occurrence,
                               const CalCalendarPtr& calendar);
    static CalTaskPtr taskFrom(const FileEntry& file, const CalCalendarPtr& calendar);
    bool queryIsIncompleteLocked(const CalendarEntry& calendar, bool tasks, const QString& uid, QStringList* files) const;
    CalError missingItemErrorLocked(const QString& uid, bool tasks) const;
    // Runs `perCalendar` on each indexed calendar the query names and says
    // what could not be read (the root, a calendar's folder or a file).
    template <class PerCalendar>
    CalError queryCalendarsLocked(const CalPredicate& predicate, bool tasks, PerCalendar&& perCalendar) const;

    // The watcher and the coalescing of its reports, on the main thread.
    void startWatching();
    void watchCurrentPaths();
    void readWatchReports();
    void noteChange(const QString& path, bool fileChanged);
    void rescanChanges();
    // Files a rescan found empty or cut short are read again a little later.
    void readUnfinishedAgain(const QSet<QString>& paths);
    Changes compare(const Index& before, const Index& after) const;
    void postChanges(const Changes& changes) const;

    const QString m_root;
    mutable std::recursive_mutex m_mutex;
    mutable std::unique_ptr<Index> m_index;
    mutable QSet<QString> m_logged;
    // The names of the files of other programs (named other than after
    // their uid) this store removed, by uid (events, tasks). A uid written
    // again goes back under its file's name: a restore takes the old
    // database's copies away before it writes the backup's items back, and
    // readers and sync tools that follow the file names would otherwise see
    // each such item deleted and another one added.
    QHash<QString, QString> m_removedNames[2];
    // By uid: what the index held of an event file before another program's
    // change the organizer has not taken in yet (its notice posted, its
    // import not run). A write of the organizer's item is its change over
    // that version, not over the one the index holds now: a field the item
    // still has as it was there was not changed here.
    struct VersionNotTakenIn {
        std::shared_ptr<const ICalEventFileData> events;
        QList<EventDigest> digests;
        bool fromOwedBase = false;  // put by keepTakenInVersion: its forget takes it away
    };
    QHash<QString, VersionNotTakenIn> m_eventsNotTakenIn;
    QHash<QString, std::shared_ptr<const ICalTaskData>> m_tasksNotTakenIn;
    QSet<QString> m_tasksKeptWhileRunning;  // of those, the ones kept before another program's change
    // The texts of the files written since the organizer last asked (by
    // path): it keeps each as the version it wrote without reading it back.
    // A group's new files come with their inode and time as written, and
    // packed by the threads that wrote them.
    mutable QHash<QString, ReadText> m_writtenTexts;
    // The texts the scans read of the files the organizer may take in next
    // (tasks, event files held whole), by path, up to a budget: the record
    // of a file taken in is the version its items were read from, with its
    // inode and time as read, not the file read again (which may have
    // changed since, and would be recorded as taken in).
    mutable QHash<QString, ReadText> m_readTexts;
    mutable qint64 m_readTextBytes = 0;
    bool m_keepReadTexts = false;
    WriteJournal m_writeJournal;
    WriteJournalGroup m_writeJournalGroup;
    // The organizer's unmerged version of the next write of a path, for the journal.
    QHash<QString, QByteArray> m_sentTexts;
    mutable bool m_watchRequested = false;
    bool m_rescanWhenWatched = false;  // the first index was made before the watching
    std::unordered_map<std::thread::id, PendingWrites> m_pending;
    // Threads with a batch open; read without the lock by the watcher.
    std::atomic<int> m_openBatches{0};

    // Main thread only.
    std::unique_ptr<QObject> m_watchContext;
    int m_inotify = -1;
    QHash<int, QString> m_watchedFolders;  // by watch descriptor
    QHash<QString, int> m_watchOfFolder;
    bool m_everythingDirty = false;
    ScheduledTimer m_coalesceTimer;
    QElapsedTimer m_pendingSince;
    QElapsedTimer m_heldSince;
    bool m_rootDirty = false;
    QSet<QString> m_dirtyCalendars;
    QSet<QString> m_rereadFiles;
    // Files found unfinished: how often each was read again since its last
    // report, and those waiting for the next such read.
    QHash<QString, int> m_unfinishedReads;
    QSet<QString> m_unfinishedWaiting;
    ScheduledTimer m_unfinishedTimer;
};
