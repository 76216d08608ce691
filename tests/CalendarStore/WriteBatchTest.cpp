#include "StoreFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<int> syncs{0};

int countedSync(int fd)
{
    ++syncs;
    return ::fsync(fd);
}

// Records which files were flushed, and fails for the events titled "Fail
// ...", and so for the sync of their whole filesystem (a folder): lets a
// test check that a failed batch flushes every file once to name the failures.
std::mutex flushedMutex;
QStringList flushedPaths;

int recordingSync(int fd)
{
    const QString path = QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
    {
        std::lock_guard lock(flushedMutex);
        flushedPaths << path;
    }
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        errno = EIO;
        return -1;
    }
    char head[512] = {};
    const ssize_t got = ::pread(fd, head, sizeof head - 1, 0);
    if (got > 0 && std::strstr(head, "SUMMARY:Fail")) {
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}

int failingSync(int)
{
    ++syncs;
    errno = EIO;
    return -1;
}

class WriteBatchTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        CalCalendarStore::setSyncCallForTesting(countedSync);
        calendar = newCalendar(QStringLiteral("Work"));
        // Its Info.plist is flushed like every store file; the tests count from here.
        syncs = 0;
    }
    void TearDown() override
    {
        CalCalendarStore::setSyncCallForTesting(nullptr);
        StoreFixture::TearDown();
    }

    CalEventPtr event(const QString& title, int day)
    {
        auto made = CalEvent::event();
        made->setCalendar(calendar);
        made->setTitle(title);
        made->setStartDate(paris(2014, 3, day, 9));
        made->setEndDate(paris(2014, 3, day, 10));
        return made;
    }
    QString calendarFolder() const { return root() + QLatin1Char('/') + calendar->uid() + QStringLiteral(".calendar"); }
    // Every file below the calendar's folder but its Info.plist.
    QStringList writtenFiles() const
    {
        QStringList files;
        QDirIterator it(calendarFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.endsWith(QStringLiteral("Info.plist"))) files << QFileInfo(path).fileName();
        }
        files.sort();
        return files;
    }

    CalCalendarPtr calendar;
};

// Written at once, readable at once, flushed once: one sync of their
// filesystem for the files and the folders whose entries changed.
TEST_F(WriteBatchTest, WritesOfABatchAreReadAtOnceAndFlushedTogetherAtTheCommit)
{
    CalCalendarStore::WriteBatch batch(store);
    QStringList uids;
    for (int day = 3; day < 6; ++day) {
        const CalEventPtr made = event(QStringLiteral("Meeting %1").arg(day), day);
        ASSERT_TRUE(store->saveEvent(made, CalSpanAllEvents));
        uids << made->uid();
    }
    auto task = CalTask::task();
    task->setCalendar(calendar);
    task->setTitle(QStringLiteral("Report"));
    ASSERT_TRUE(store->saveTask(task));
    // A second write of a file already pending is flushed once.
    const CalEventPtr again = store->eventWithUID(uids.first(), Date());
    ASSERT_TRUE(again);
    again->setTitle(QStringLiteral("Moved meeting"));
    ASSERT_TRUE(store->saveEvent(again, CalSpanAllEvents));
    {
        // An inner batch leaves the flush to the outer one.
        CalCalendarStore::WriteBatch inner(store);
        ASSERT_TRUE(store->saveEvent(event(QStringLiteral("Lunch"), 6), CalSpanAllEvents));
        EXPECT_TRUE(inner.commit());
    }
    EXPECT_EQ(syncs.load(), 0);
    // What the batch wrote is there for this store and for any other reader.
    EXPECT_EQ(store->eventWithUID(uids.first(), Date())->title(), QStringLiteral("Moved meeting"));
    const auto other = CalCalendarStore::create(root());
    EXPECT_EQ(other->eventsWithPredicate(CalCalendarStore::eventPredicateWithStartDate(
                                             paris(2014, 3, 1), paris(2014, 3, 31), other->calendars()))
                  .size(),
              4);
    EXPECT_TRUE(other->unreadableFiles().isEmpty());

    CalError error;
    EXPECT_TRUE(batch.commit(&error)) << error.text.toStdString();
    EXPECT_EQ(syncs.load(), 1);  // four events and a task, the Events and Tasks folders: one filesystem
    EXPECT_TRUE(batch.commit()); // a second commit has nothing left to do
    EXPECT_EQ(syncs.load(), 1);
    // Nothing but the iCalendar files: no half-written file is left beside them.
    for (const QString& name : writtenFiles()) EXPECT_TRUE(name.endsWith(QStringLiteral(".ics"))) << name.toStdString();
    EXPECT_EQ(writtenFiles().size(), 5);
}

TEST_F(WriteBatchTest, AFlushThatFailsIsAnErrorNamingTheFiles)
{
    const CalEventPtr kept = event(QStringLiteral("Kept"), 3);
    CalCalendarStore::setSyncCallForTesting(failingSync);
    {
        CalCalendarStore::WriteBatch batch(store);
        ASSERT_TRUE(store->saveEvent(kept, CalSpanAllEvents));
        CalError error;
        EXPECT_FALSE(store->flushPendingWrites(&error));
        EXPECT_EQ(error.code, CalError::Code::WriteFailed);
        EXPECT_TRUE(error.text.contains(QFileInfo(store->eventFilePath(kept->uid())).fileName())) << error.text.toStdString();
        // The failure was reported once; the batch has nothing left to flush.
        EXPECT_TRUE(batch.commit());
    }

    // A file another program removed before the flush is not on the disk
    // either; one the store removed itself needs no flush.
    CalCalendarStore::setSyncCallForTesting(countedSync);
    CalCalendarStore::WriteBatch batch(store);
    const CalEventPtr removed = event(QStringLiteral("Removed here"), 4);
    const CalEventPtr vanished = event(QStringLiteral("Removed outside"), 5);
    ASSERT_TRUE(store->saveEvent(removed, CalSpanAllEvents));
    ASSERT_TRUE(store->saveEvent(vanished, CalSpanAllEvents));
    ASSERT_TRUE(store->removeEvent(removed, CalSpanAllEvents));
    ASSERT_TRUE(QFile::remove(store->eventFilePath(vanished->uid())));
    CalError error;
    EXPECT_FALSE(batch.commit(&error));
    EXPECT_TRUE(error.text.contains(vanished->uid())) << error.text.toStdString();
    EXPECT_FALSE(error.text.contains(removed->uid())) << error.text.toStdString();
}

// A file rewritten in a batch keeps the permissions another program gave it.
TEST_F(WriteBatchTest, ARewrittenFileKeepsItsPermissions)
{
    const CalEventPtr made = event(QStringLiteral("Private"), 3);
    ASSERT_TRUE(store->saveEvent(made, CalSpanAllEvents));
    const QByteArray path = QFile::encodeName(store->eventFilePath(made->uid()));
    ASSERT_EQ(::chmod(path.constData(), 0640), 0);
    CalCalendarStore::WriteBatch batch(store);
    made->setTitle(QStringLiteral("Still private"));
    ASSERT_TRUE(store->saveEvent(made, CalSpanAllEvents));
    ASSERT_TRUE(batch.commit());
    struct stat written {};
    ASSERT_EQ(::stat(path.constData(), &written), 0);
    EXPECT_EQ(written.st_mode & 07777, mode_t(0640));
    EXPECT_TRUE(readBytes(QString::fromLocal8Bit(path)).contains("Still private"));
}

// Another program's two files of one uid, in one calendar or two: the
// first (by name, one not hidden before one that is) counts through the
// store's own rewrites of it, and a removal of the
// event takes both. Once another program removed the first, the second
// counts. A move of the first to a calendar listed after the second takes
// the second along, which would count in its place at the next start; where
// another uid's file has the first's name there, that file stays as it is
// and the moved event or task takes its uid's own name.
TEST_F(WriteBatchTest, WritesKeepTheFirstOfTwoFilesOfAUidCounting)
{
    const auto file = [](const char* title, bool task = false, const char* uid = "TWICE") -> QByteArray {
        const QByteArray kind = task ? "VTODO" : "VEVENT";
        return QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\nBEGIN:") + kind + "\r\nUID:" + uid
               + "\r\nDTSTAMP:20140301T000000Z\r\n"
               + (task ? "DUE:20140303T090000Z\r\n" : "DTSTART:20140303T080000Z\r\nDTEND:20140303T090000Z\r\n") + "SUMMARY:"
               + title + "\r\nEND:" + kind + "\r\nEND:VCALENDAR\r\n";
    };
    // The first by the whole name: "TWICE-2.ics" comes before "TWICE.ics",
    // though "TWICE" comes before "TWICE-2", and a name's case counts.
    // A calendar listed after the first one (its folder is named by a
    // uid of hex digits).
    const QString otherFolder = root() + QStringLiteral("/ZZ-COPY.calendar");
    ASSERT_TRUE(QDir().mkpath(otherFolder + QStringLiteral("/Events")));
    ASSERT_TRUE(QDir().mkpath(otherFolder + QStringLiteral("/Tasks")));
    const struct {
        const char* first;
        const char* second;
        bool firstRemovedOutside = false;
        bool secondInOtherCalendar = false;
        bool firstMovedToOtherCalendar = false;
        // Another uid's file of this name in the calendar moved to.
        const char* theirs = nullptr;
        bool tasks = false;
    } cases[] = {{"a-first.ics", "b-second.ics"},
                 {"TWICE-2.ics", "TWICE.ics"},
                 {"TWICE.ICS", "TWICE.ics"},
                 // A hidden file comes after one that is not, at a start too.
                 {"TWICE.ics", ".TWICE.ics"},
                 {"TWICE.ics", "zz-second.ics", true},
                 {"TWICE.ics", "TWICE.ics", false, true},
                 {"TWICE.ics", "zz-second.ics", false, false, true},
                 // Moved into the calendar of its copy: an event of its own there.
                 {"TWICE.ics", "TWICE.ics", false, true, true},
                 {"todo.ics", "todo.ics", false, true, true, nullptr, true},
                 {"invite.ics", "zz-second.ics", false, false, true, "invite.ics"},
                 {"todo.ics", "zz-second.ics", false, false, true, "todo.ics", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        const QString kind = c.tasks ? QStringLiteral("/Tasks/") : QStringLiteral("/Events/");
        const QString events = calendarFolder() + kind;
        const QString otherEvents = otherFolder + kind;
        const QString first = events + QLatin1String(c.first);
        const QString second = (c.secondInOtherCalendar ? otherEvents : events) + QLatin1String(c.second);
        writeBytes(second, file("Second", c.tasks));
        writeBytes(first, file("First", c.tasks));
        const QString theirs = c.theirs ? otherEvents + QLatin1String(c.theirs) : QString();
        const QByteArray theirBytes = file(c.tasks ? "Todo C" : "Invite C", c.tasks, "C");
        if (c.theirs) writeBytes(theirs, theirBytes);
        const QString uid = QStringLiteral("TWICE");
        const auto reader = CalCalendarStore::create(root());
        if (c.tasks) {
            ASSERT_TRUE(reader->taskWithUID(uid));
            ASSERT_EQ(reader->taskWithUID(uid)->title(), QStringLiteral("First"));
        } else {
            ASSERT_EQ(reader->eventFilePath(uid), first);
        }
        if (c.firstRemovedOutside) {
            const CalEventPtr counting = reader->eventWithUID(uid, Date());
            ASSERT_TRUE(QFile::remove(first));
            ASSERT_TRUE(reader->removeEvent(counting, CalSpanAllEvents));
            EXPECT_EQ(reader->eventFilePath(uid), second);
            EXPECT_EQ(reader->eventWithUID(uid, Date())->title(), QStringLiteral("Second"));
            ASSERT_TRUE(QFile::remove(second));
            continue;
        }
        if (c.firstMovedToOtherCalendar) {
            const CalCalendarPtr target = reader->calendarWithUID(QStringLiteral("ZZ-COPY"));
            ASSERT_TRUE(target);
            QString movedUid;
            if (c.tasks) {
                const CalTaskPtr counting = reader->taskWithUID(uid);
                counting->setCalendar(target);
                counting->setTitle(QStringLiteral("Moved"));
                ASSERT_TRUE(reader->saveTask(counting));
                movedUid = counting->uid();
            } else {
                const CalEventPtr counting = reader->eventWithUID(uid, Date());
                counting->setCalendar(target);
                counting->setTitle(QStringLiteral("Moved"));
                ASSERT_TRUE(reader->saveEvent(counting, CalSpanAllEvents));
                movedUid = counting->uid();
            }
            if (c.secondInOtherCalendar) {
                // The copy there stays as it was, and so does its uid.
                EXPECT_FALSE(QFileInfo::exists(first));
                EXPECT_EQ(readBytes(second), file("Second", c.tasks));
                EXPECT_NE(movedUid, uid);
                // Known by its copy's uid while the store runs; by the
                // plain uid, the only one left, once the files are read anew.
                const QString copy = CalCalendarStore::copyUid(uid, QStringLiteral("ZZ-COPY"));
                for (const auto& store : {reader, CalCalendarStore::create(root())}) {
                    const auto titleOf = [&](const QString& of) {
                        if (c.tasks) return store->taskWithUID(of) ? store->taskWithUID(of)->title() : QString();
                        return store->eventWithUID(of, Date()) ? store->eventWithUID(of, Date())->title() : QString();
                    };
                    EXPECT_EQ(titleOf(store == reader ? copy : uid), QStringLiteral("Second"));
                    EXPECT_EQ(titleOf(movedUid), QStringLiteral("Moved"));
                }
                for (const QString& name : QDir(otherEvents).entryList(QDir::Files)) ASSERT_TRUE(QFile::remove(otherEvents + name));
                continue;
            }
            const QString moved = otherEvents + (c.theirs ? QStringLiteral("TWICE.ics") : QLatin1String(c.first));
            EXPECT_FALSE(QFileInfo::exists(first));
            EXPECT_FALSE(QFileInfo::exists(second));
            EXPECT_TRUE(QFileInfo::exists(moved));
            if (c.theirs) {
                EXPECT_EQ(readBytes(theirs), theirBytes);
            }
            // Both the writer's index and a new reader's hold each item, in its own file.
            for (const auto& store : {reader, CalCalendarStore::create(root())}) {
                if (c.tasks) {
                    ASSERT_TRUE(store->taskWithUID(uid));
                    EXPECT_EQ(store->taskWithUID(uid)->title(), QStringLiteral("Moved"));
                    EXPECT_EQ(store->taskWithUID(uid)->calendar()->uid(), QStringLiteral("ZZ-COPY"));
                    if (c.theirs) {
                        ASSERT_TRUE(store->taskWithUID(QStringLiteral("C")));
                        EXPECT_EQ(store->taskWithUID(QStringLiteral("C"))->title(), QStringLiteral("Todo C"));
                    }
                } else {
                    EXPECT_EQ(store->eventFilePath(uid), moved);
                    ASSERT_TRUE(store->eventWithUID(uid, Date()));
                    EXPECT_EQ(store->eventWithUID(uid, Date())->title(), QStringLiteral("Moved"));
                    if (c.theirs) {
                        EXPECT_EQ(store->eventFilePath(QStringLiteral("C")), theirs);
                        ASSERT_TRUE(store->eventWithUID(QStringLiteral("C"), Date()));
                        EXPECT_EQ(store->eventWithUID(QStringLiteral("C"), Date())->title(), QStringLiteral("Invite C"));
                    }
                }
            }
            ASSERT_TRUE(QFile::remove(moved));
            if (c.theirs) {
                ASSERT_TRUE(QFile::remove(theirs));
            }
            continue;
        }

        CalCalendarStore::WriteBatch batch(reader);
        const CalEventPtr counting = reader->eventWithUID(uid, Date());
        EXPECT_EQ(counting->title(), QStringLiteral("First"));
        counting->setTitle(QStringLiteral("Renamed first"));
        ASSERT_TRUE(reader->saveEvent(counting, CalSpanAllEvents));
        EXPECT_EQ(reader->eventFilePath(uid), first);
        EXPECT_EQ(reader->eventWithUID(uid, Date())->title(), QStringLiteral("Renamed first"));
        // Another calendar's file of the uid is that calendar's own event.
        const QString copy = CalCalendarStore::copyUid(uid, QStringLiteral("ZZ-COPY"));
        EXPECT_EQ(reader->unreadableFiles(), c.secondInOtherCalendar ? QStringList() : QStringList{second});
        if (c.secondInOtherCalendar) {
            ASSERT_TRUE(reader->eventWithUID(copy, Date()));
            EXPECT_EQ(reader->eventWithUID(copy, Date())->title(), QStringLiteral("Second"));
            EXPECT_EQ(reader->uidInCalendar(QStringLiteral("ZZ-COPY"), uid, false), copy);
        }

        // The removal of the event takes the second file of its calendar
        // along: it would bring the event back as soon as the first was gone.
        // The other calendar's stays, known by its copy's uid as long as the
        // store runs; a store that reads the files anew knows it by the plain
        // uid, and its copy's uid still finds it.
        ASSERT_TRUE(reader->removeEvent(reader->eventWithUID(uid, Date()), CalSpanAllEvents));
        EXPECT_FALSE(QFileInfo::exists(first));
        EXPECT_EQ(QFileInfo::exists(second), c.secondInOtherCalendar);
        EXPECT_TRUE(reader->unreadableFiles().isEmpty());
        EXPECT_TRUE(batch.commit());
        if (c.secondInOtherCalendar) {
            ASSERT_TRUE(reader->eventWithUID(copy, Date()));
            EXPECT_EQ(reader->eventWithUID(copy, Date())->title(), QStringLiteral("Second"));
            EXPECT_FALSE(reader->eventWithUID(uid, Date()));
            EXPECT_EQ(reader->uidInCalendar(QStringLiteral("ZZ-COPY"), uid, false), copy);
            const auto anew = CalCalendarStore::create(root());
            for (const QString& name : {uid, copy}) {
                ASSERT_TRUE(anew->eventWithUID(name, Date()));
                EXPECT_EQ(anew->eventWithUID(name, Date())->title(), QStringLiteral("Second"));
            }
            EXPECT_EQ(anew->uidInCalendar(QStringLiteral("ZZ-COPY"), copy, false), uid);
            ASSERT_TRUE(QFile::remove(second));
            continue;
        }
        EXPECT_EQ(reader->eventFilePath(uid), QString());
        EXPECT_FALSE(reader->eventWithUID(uid, Date()));
    }
}

// A large batch (a restore) whose filesystem sync fails is flushed file by
// file by several threads: still every file exactly once, and every failure
// named, none lost or doubled.
TEST_F(WriteBatchTest, ALargeBatchFlushesEveryFileOnceAndNamesEachFailure)
{
    {
        std::lock_guard lock(flushedMutex);
        flushedPaths.clear();
    }
    CalCalendarStore::setSyncCallForTesting(recordingSync);
    CalCalendarStore::WriteBatch batch(store);
    QStringList failing;
    for (int i = 0; i < 300; ++i) {
        const CalEventPtr made = event(QStringLiteral("%1 %2").arg(i % 7 == 0 ? "Fail" : "Keep").arg(i), 1 + i % 28);
        ASSERT_TRUE(store->saveEvent(made, CalSpanAllEvents));
        if (i % 7 == 0) failing << store->eventFilePath(made->uid());
    }

    CalError error;
    EXPECT_FALSE(batch.commit(&error));
    EXPECT_EQ(error.code, CalError::Code::WriteFailed);
    QStringList flushed;
    {
        std::lock_guard lock(flushedMutex);
        flushed = flushedPaths;
    }
    // The filesystem first, then the files and the Events folder one by one.
    const QStringList files = flushed.filter(QStringLiteral(".ics"));
    EXPECT_EQ(files.size(), 300);
    EXPECT_EQ(QSet<QString>(files.begin(), files.end()).size(), files.size());
    EXPECT_EQ(flushed.size(), 1 + 300 + 1);
    for (const QString& path : failing) EXPECT_TRUE(error.text.contains(QFileInfo(path).fileName())) << path.toStdString();
    EXPECT_EQ(error.text.count(QStringLiteral(".ics (")), failing.size()) << error.text.toStdString();
}

}  // namespace
