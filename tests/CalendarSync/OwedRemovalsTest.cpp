// The removals the store is owed: kept by kind and uid, recorded in the unit
// of the command that drops a store copy (a command whose record fails is
// refused whole), and what a stop left half made is cleared by the start.
// Beside them, what each item is owed (a write, a first copy's uid, a split).
#include "ExportsFixture.h"

#include "LocalNotification.h"
#include "Transaction.h"

#include <QFile>

namespace OwedRemovalsTests {

// Fixture with one helper that reads a single text value straight from the sync database, so the
// tests can check rows without going through the code under test.
class OwedRemovalsTest : public ExportsTest {
protected:
    // Prepares the statement on the fixture's connection and steps it once, returning column 0 of
    // the first row; it returns an empty QString when prepare fails or no row comes back, which
    // the tests read as "no row".
    QString queryText(const QString& sql)
    {
        sqlite3_stmt* statement = nullptr;
        QString text;
        if (sqlite3_prepare_v2(db(), sql.toUtf8().constData(), -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        // Runs on every path; when prepare failed the statement is still null and sqlite3_finalize
        // on null does nothing.
        sqlite3_finalize(statement);
        return text;
    }
};

TEST_F(OwedRemovalsTest, OneKindsRemovalNeverStandsInForAnothersOfTheSameUid)
{
    // Both items carry uid SAME and differ only in task type (0 here, 1 on the copy), so each
    // removal can only be told apart by its kind.
    auto event = std::make_shared<Task>();
    event->setTaskType(0);
    event->setICalUID(QStringLiteral("SAME"));
    auto task = event->copy();
    task->setTaskType(1);
    ASSERT_TRUE(iCalSync::recordStoreCalendarRemoval(QStringLiteral("SAME")));
    ASSERT_TRUE(iCalSync::recordStoreItemRemoval(event));
    ASSERT_TRUE(iCalSync::recordStoreItemRemoval(task));
    using Kind = iCalSync::StoreRemoval;
    const QList<std::pair<QString, Kind>> all{{QStringLiteral("SAME"), Kind::Calendar},
                                              {QStringLiteral("SAME"), Kind::Event},
                                              {QStringLiteral("SAME"), Kind::Task}};
    // The comparison is ordered, so the calendar, event and task removals must all come back, in
    // that order, even though all three share one uid.
    EXPECT_EQ(iCalSync::storeRemovalsDue(), all);
    ASSERT_TRUE(iCalSync::clearStoreRemoval(Kind::Event, QStringLiteral("SAME")));
    // Clearing the event kind leaves the calendar and task entries, so a clear matches on kind and
    // uid together.
    EXPECT_EQ(iCalSync::storeRemovalsDue(), (QList<std::pair<QString, Kind>>{all[0], all[2]}));
}

TEST_F(OwedRemovalsTest, ACommandWhoseStoreRemovalCannotBeRecordedIsRefusedWhole)
{
    // Category 8 is where the last two cases move the task; it is registered before any command
    // runs.
    auto eventsOnly = newCategory(QStringLiteral("Events"), 8);
    eventsOnly->setTaskOrEvent(2);
    dataManager().doWithCalendarList(CalendarList{eventsOnly}, 0);
    setting->setShowWarningTask2Event(0);
    setting->setShowWarningConvert2STask(0);
    setting->setShowWarningConvert2STaskAfterDeadline(0);
    // Each case has a name for SCOPED_TRACE and a command that reports whether it went through.
    struct Case {
        const char* name;
        std::function<bool(CoreData&, const TaskPtr&)> command;
    };
    const Date later = local(2014, 3, 20, 10);
    const Case cases[] = {
        {"delete", [](CoreData& data, const TaskPtr& task) { return data.doDeleteTask(task); }},
        {"to a scheduled task",
         [later](CoreData& data, const TaskPtr& task) { return data.convertTask2STask(task, later) != nullptr; }},
        {"to an event",
         [later](CoreData& data, const TaskPtr& task) { return data.convertTask2Event(task, later) != nullptr; }},
        {"postponed into an events-only category",
         [](CoreData& data, const TaskPtr& task) {
             auto alarm = std::make_shared<LocalNotification>();
             alarm->setTask(task);
             // The calendar is changed in memory before postponing, so the postpone is what stores
             // the move.
             task->setCalendarId(8);
             return data.postponeAlerts({alarm}, 1);
         }},
        {"edited into an events-only category",
         [](CoreData& data, const TaskPtr& task) {
             // commit runs only if storeEditedTask succeeds; otherwise the unit goes out of scope
             // without a commit.
             Transaction unit;
             task->setCalendarId(8);
             return data.storeEditedTask(task) && unit.commit();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TaskPtr task = storedTask(QString::fromLatin1(c.name));
        task->setICalUID(QStringLiteral("UID-") + QString::fromLatin1(c.name));
        // Stores the new uid so the row snapshot below already holds it.
        ASSERT_TRUE(task->dehydrate());
        // Type, calendar and uid are joined into one string, so a single comparison covers all
        // three columns.
        const QString row = QStringLiteral("SELECT taskType || ' ' || calendarId || ' ' || iCalIdentifier FROM Tasks "
                                           "WHERE primaryKey = %1").arg(task->primaryKey());
        const QString before = queryText(row);
        // With StoreRemovals renamed away, any attempt to record a removal fails while the command
        // runs.
        ASSERT_EQ(sqlite3_exec(db(), "ALTER TABLE StoreRemovals RENAME TO Elsewhere", nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_FALSE(c.command(dataManager(), task));
        // The table is renamed back before any check, so the query below and the next case see it
        // again.
        ASSERT_EQ(sqlite3_exec(db(), "ALTER TABLE Elsewhere RENAME TO StoreRemovals", nullptr, nullptr, nullptr), SQLITE_OK);
        // The row must equal the snapshot: a command whose removal record fails must leave no
        // partial change behind.
        EXPECT_EQ(queryText(row), before) << "the row is as it was";
        EXPECT_EQ(task->iCalUID(), QStringLiteral("UID-") + QString::fromLatin1(c.name));
        // The in-memory item also stays a type-1 task with its uid, not just the stored row.
        EXPECT_EQ(task->taskType(), 1);
        settle();
    }
}

// One row holds what an item is owed: each thing ends on its own, the row
// with the last, and the version a refused change kept with the write and
// the split both.
TEST_F(OwedRemovalsTest, EachThingAnItemIsOwedEndsOnItsOwn)
{
    const Date cut = local(2014, 3, 20, 10);
    struct Case {
        const char* name;
        std::function<void(const TaskPtr&, qint64)> steps;
        // Four columns joined by spaces, with '-' standing for null; an empty string means
        // queryText found no row.
        QString owed;  // "due deletesOnly copyUid splitUid", empty: no row
        int records;   // of the item's file
    };
    const Case cases[] = {
        {"a write's clear leaves the split and the version kept",
         [cut](const TaskPtr& item, qint64 key) {
             iCalSync::markStoreWriteDue(item);
             ASSERT_TRUE(iCalSync::recordStoreSplit({key, QStringLiteral("S"), cut, 0, QStringLiteral("R")}));
             // Keeping a write base adds a file record for the item, which is why this case
             // expects one record.
             ASSERT_TRUE(iCalSync::keepStoreWriteBase(key, "B"));
             ASSERT_TRUE(iCalSync::clearStoreWriteDue(key, 1));
         },
         QStringLiteral("- - - S"), 1},
        {"a record of the file taken in, and taken in again, keeps the version a refusal kept",
         [](const TaskPtr& item, qint64 key) {
             iCalSync::markStoreWriteDue(item);
             ASSERT_TRUE(iCalSync::keepStoreWriteBase(key, "B"));
             // The same key is recorded twice; one record must remain, holding the second text and
             // still carrying base B.
             for (const char* text : {"first", "second"}) {
                 iCalSync::StoreFileRecord record;
                 record.fileName = QStringLiteral("f.ics");
                 record.text = text;
                 ASSERT_TRUE(iCalSync::keepStoreFileRecord(key, record));
             }
             const auto kept = iCalSync::storeFileRecord(key);
             ASSERT_TRUE(kept);
             EXPECT_EQ(kept->text, "second");
             EXPECT_EQ(kept->base, "B");
         },
         QStringLiteral("1 - - -"), 1},
        {"the split's clear then takes the version and the row",
         [cut](const TaskPtr& item, qint64 key) {
             iCalSync::markStoreWriteDue(item);
             ASSERT_TRUE(iCalSync::recordStoreSplit({key, QStringLiteral("S"), cut, 0, QStringLiteral("R")}));
             ASSERT_TRUE(iCalSync::keepStoreSplitBase(key, "B"));
             ASSERT_TRUE(iCalSync::clearStoreWriteDue(key, 1));
             // After both the write and the split are cleared, the item's row and its file record
             // are gone (empty owed, zero records).
             ASSERT_TRUE(iCalSync::clearStoreSplit(key));
         },
         QString(), 0},
        {"a first copy's uid outlives the write",
         [](const TaskPtr& item, qint64 key) {
             ASSERT_TRUE(iCalSync::reserveStoreCopyUid(key, QStringLiteral("U")));
             iCalSync::markStoreCopyDue(item);
             // Clearing the write leaves copyUid U in the row, and the reserved uid stays readable
             // by key.
             ASSERT_TRUE(iCalSync::clearStoreWriteDue(key, 1));
             EXPECT_EQ(iCalSync::reservedStoreCopyUids().value(key), QStringLiteral("U"));
         },
         QStringLiteral("- - U -"), 0},
        {"a split without its uid is refused",
         [cut](const TaskPtr& item, qint64 key) {
             iCalSync::markStoreWriteDue(item);
             // A split with an empty uid is refused, so the row keeps only the due mark set above.
             EXPECT_FALSE(iCalSync::recordStoreSplit({key, QString(), cut, 0, QStringLiteral("R")}));
         },
         QStringLiteral("1 - - -"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TaskPtr item = storedTask(QString::fromLatin1(c.name));
        const qint64 key = item->primaryKey();
        c.steps(item, key);
        // coalesce turns each null column into '-', so the expected string shows which parts of
        // the row are still owed.
        EXPECT_EQ(queryText(QStringLiteral("SELECT coalesce(due, '-') || ' ' || coalesce(deletesOnly, '-') || ' ' || "
                                           "coalesce(copyUid, '-') || ' ' || coalesce(splitUid, '-') FROM StoreItemsOwed "
                                           "WHERE itemKey = %1").arg(key)),
                  c.owed);
        EXPECT_EQ(queryText(QStringLiteral("SELECT count(*) FROM StoreFileRecords WHERE itemKey = %1").arg(key)),
                  QString::number(c.records));
    }
}

TEST_F(OwedRemovalsTest, AStartClearsTheCalendarsAStopLeftHalfMade)
{
    // A folder named with the .calendar.part suffix, holding an Events folder and an empty
    // Info.plist, stands for a calendar a stop left half made.
    const QString unfinished = storeFolder.path() + QStringLiteral("/HALF.calendar.part");
    ASSERT_TRUE(QDir().mkpath(unfinished + QStringLiteral("/Events")));
    QFile info(unfinished + QStringLiteral("/Info.plist"));
    ASSERT_TRUE(info.open(QIODevice::WriteOnly));
    info.close();
    sync->backgroundFullSync();
    settle();
    // The full sync must remove the half-made folder entirely.
    EXPECT_FALSE(QFileInfo::exists(unfinished));
    // The fixture's finished store calendar must survive the same cleanup.
    EXPECT_TRUE(store->calendarWithUID(storeCalendar->uid())) << "the whole calendar stays";
}

}  // namespace OwedRemovalsTests
