/*
 * Tests the Task record against the fixture's database: a new item's defaults, which setters mark
 * it dirty and which also set hasChanges, that every field is written to and loaded from its own
 * column, and how missing rows and null texts load. Further tests cover the timestamps a write
 * stores, iCal links stored directly or from a job on another thread, refreshing the data
 * manager's list, deletes with their links and copied item, writes that fail under a held lock,
 * and values derived from other fields. Each test builds rows with exec or storedItem, then checks
 * both the Task object and the stored row through storedColumn or queryInt. The data manager's
 * list, copied item and settings outlive a single call, so tests that fill the list empty it again
 * or start each case from an emptied list.
 */
#include "MainQueue.h"
#include "iCalSync.h"
#include "Transaction.h"
#include <thread>
#include "LogCapture.h"
#include "RecordFailureInjection.h"
#include "Tag.h"
#include "TaskTestFixture.h"

#include <functional>

namespace {

// A default-constructed Task has no row yet (key -1), is a task (type 1), and starts both dirty
// and with hasChanges 1. Its dates derive from the fixture's day, 15 January 2014: start at 10:15,
// end an hour later, due at 18:30.
TEST_F(TaskTest, NewItemOnAWednesdayMorningTakesTheDefaultsOfATask)
{
    Task item;
    const Date quarterPast = localDate(2014, 1, 15, 10, 15);
    const Date dueAtWorkingEnd = localDate(2014, 1, 15, 18, 30);
    // Key -1 marks an item with no row of its own; the generated-occurrence test shows that a
    // write with such a key stores nothing.
    EXPECT_EQ(item.primaryKey(), -1);
    EXPECT_EQ(item.taskType(), 1);
    EXPECT_EQ(item.startTime(), quarterPast);
    EXPECT_EQ(item.endTime(), localDate(2014, 1, 15, 11, 15)) << "the event default, 60 minutes later";
    EXPECT_EQ(item.dueEnd(), dueAtWorkingEnd);
    EXPECT_EQ(item.hasDue(), 0);
    EXPECT_EQ(item.repeatOptions(), QStringLiteral("1//0"));
    EXPECT_EQ(item.repeatExceptions(), QStringLiteral(""));
    EXPECT_EQ(item.repeatStartDate(), dueAtWorkingEnd) << "a task's series starts at its due time";
    EXPECT_EQ(item.repeatEndDate(), item.endTime());
    EXPECT_EQ(item.isRepeatForever(), 1);
    EXPECT_EQ(item.parentId(), -1);
    EXPECT_EQ(item.duration(), taskMinutes);
    EXPECT_EQ(item.hasDuration(), 1);
    EXPECT_EQ(item.calendarId(), 1);
    EXPECT_EQ(item.tz(), defaultZone);
    // Unset completion and delegation dates are the epoch rather than null, unlike a missing row,
    // whose startTime loads as null.
    EXPECT_EQ(item.completedDate(), Date::dateWithTimeIntervalSince1970(0));
    EXPECT_EQ(item.delegateDate(), Date::dateWithTimeIntervalSince1970(0));
    EXPECT_EQ(item.dateUpdate(), now());
    // A new item's assigneeEmail is null while its notes are empty but not null; a loaded row
    // gives empty, non-null text for both.
    EXPECT_TRUE(item.assigneeEmail().isNull());
    EXPECT_FALSE(item.notes().isNull());
    EXPECT_EQ(item.hasChanges(), 1);
    EXPECT_TRUE(item.dirty());
}

// The new order is the highest stored taskOrder plus one: {3, 7, 5} gives 7 + 1 = 8, and an empty
// table gives 1, so an absent maximum counts as 0.
TEST_F(TaskTest, NewItemsTakeTheHighestStoredOrderPlusOne)
{
    struct Case {
        QList<qint64> storedOrders;
        qint64 expectedOrder;
    };
    for (const Case& c : {Case{{3, 7, 5}, 8}, Case{{}, 1}}) {
        // Each case starts from an empty table, so rows from the previous case cannot raise the
        // maximum.
        exec(QStringLiteral("DELETE FROM Tasks"));
        for (qint64 order : c.storedOrders)
            exec(QStringLiteral("INSERT INTO Tasks (taskOrder) VALUES (%1)").arg(order));
        Task item;
        // The insert gives the item a positive key and puts the same order both in the object and
        // in its row.
        ASSERT_TRUE(item.insertIntoDatabase());
        EXPECT_GT(item.primaryKey(), 0);
        EXPECT_EQ(item.taskOrder(), c.expectedOrder);
        EXPECT_EQ(storedColumn(item.primaryKey(), QStringLiteral("taskOrder")).toLongLong(), c.expectedOrder);
    }
}

// A written item starts clean. Setting an equal title is not a change, so neither dirty nor
// hasChanges moves, while a different title sets both.
TEST_F(TaskTest, SameTitleAgainLeavesAWrittenItemCleanAnotherTitleMarksIt)
{
    const TaskPtr item = storedItem(QStringLiteral("Shopping"));
    ASSERT_FALSE(item->dirty());

    item->setTaskName(QStringLiteral("Shopping"));
    EXPECT_FALSE(item->dirty());
    EXPECT_EQ(item->hasChanges(), 0);

    item->setTaskName(QStringLiteral("Groceries"));
    EXPECT_TRUE(item->dirty());
    EXPECT_EQ(item->hasChanges(), 1);
}

// Which setters mark the item for the web push: the fields the web service keeps.
TEST_F(TaskTest, SettersMarkDirtyOnChangeAndWebKeptFieldsAlsoHasChanges)
{
    // webKept says whether the change must also set hasChanges to 1. Every case must mark the item
    // dirty, including setPrimaryKey with the item's own key.
    struct Case {
        const char* field;
        std::function<void(Task&)> change;
        bool webKept;
    };
    const Date later = localDate(2014, 2, 3, 4, 5);
    const QList<Case> cases = {
        {"taskType", [](Task& t) { t.setTaskType(0); }, true},
        {"isADE", [](Task& t) { t.setIsADE(1); }, true},
        {"taskName", [](Task& t) { t.setTaskName(QStringLiteral("Other")); }, true},
        {"taskLocation", [](Task& t) { t.setTaskLocation(QStringLiteral("Here")); }, true},
        {"startTime", [&](Task& t) { t.setStartTime(later); }, true},
        {"endTime", [&](Task& t) { t.setEndTime(later); }, true},
        {"dueEnd", [&](Task& t) { t.setDueEnd(later); }, true},
        {"completedDate", [&](Task& t) { t.setCompletedDate(later); }, true},
        {"hasDue", [](Task& t) { t.setHasDue(1); }, true},
        {"taskOrder", [](Task& t) { t.setTaskOrder(99); }, true},
        {"repeatType", [](Task& t) { t.setRepeatType(2); }, true},
        {"repeatEndDate", [&](Task& t) { t.setRepeatEndDate(later); }, true},
        {"repeatOptions", [](Task& t) { t.setRepeatOptions(QStringLiteral("2//0")); }, true},
        {"repeatExceptions", [](Task& t) { t.setRepeatExceptions(QStringLiteral("|1(2)")); }, true},
        {"isRepeatForever", [](Task& t) { t.setIsRepeatForever(0); }, true},
        {"duration", [](Task& t) { t.setDuration(5); }, true},
        {"calendarId", [](Task& t) { t.setCalendarId(42); }, true},
        {"alertValues", [](Task& t) { t.setAlertValues(QStringLiteral("/1|-60|")); }, true},
        {"hasDuration", [](Task& t) { t.setHasDuration(0); }, true},
        {"isPinned", [](Task& t) { t.setIsPinned(1); }, true},
        {"taskRepeatStyle", [](Task& t) { t.setTaskRepeatStyle(1); }, true},
        {"status", [](Task& t) { t.setStatus(1); }, true},
        {"url", [](Task& t) { t.setUrl(QStringLiteral("http://example.com")); }, true},
        {"tagList", [](Task& t) { t.setTagList(QStringLiteral("/Work")); }, true},
        {"notes", [](Task& t) { t.setNotes(QStringLiteral("Note")); }, true},
        {"assigneeEmail", [](Task& t) { t.setAssigneeEmail(QStringLiteral("a@b.cd")); }, true},
        {"delegateDate", [&](Task& t) { t.setDelegateDate(later); }, true},
        {"dateUpdate", [&](Task& t) { t.setDateUpdate(later); }, false},
        {"repeatStartDate", [&](Task& t) { t.setRepeatStartDate(later); }, false},
        {"parentId", [](Task& t) { t.setParentId(12); }, false},
        {"isInitialTask", [](Task& t) { t.setIsInitialTask(1); }, false},
        {"iCalUID", [](Task& t) { t.setICalUID(QStringLiteral("UID")); }, false},
        {"occurrence", [&](Task& t) { t.setOccurrence(later); }, false},
        {"builtIn", [](Task& t) { t.setBuiltIn(1); }, false},
        {"isHidden", [](Task& t) { t.setIsHidden(1); }, false},
        {"zvwID", [](Task& t) { t.setZvwID(5); }, false},
        {"lastUpdate", [](Task& t) { t.setLastUpdate(5); }, false},
        {"hasChanges", [](Task& t) { t.setHasChanges(2); }, false},
        {"isShared", [](Task& t) { t.setIsShared(true); }, false},
        {"isSheduledTask", [](Task& t) { t.setIsSheduledTask(true); }, false},
        {"tz", [](Task& t) { t.setTz(3); }, false},
        {"delegateStatus", [](Task& t) { t.setDelegateStatus(2); }, false},
        {"primaryKey", [](Task& t) { t.setPrimaryKey(t.primaryKey()); }, false},
    };
    // One stored item is copied for each case, so every change starts from the same written state.
    const TaskPtr stored = storedItem(QStringLiteral("Item"));
    for (const Case& c : cases) {
        const TaskPtr item = stored->copy();
        // Clearing hasChanges and writing the copy puts both flags at zero, so any rise afterwards
        // comes from the setter under test.
        item->setHasChanges(0);
        ASSERT_TRUE(item->dehydrate());
        ASSERT_FALSE(item->dirty());
        c.change(*item);
        EXPECT_TRUE(item->dirty()) << c.field;
        // setHasChanges(2) sets the flag itself, so that case expects 2 rather than the 0 or 1 a
        // webKept setter gives.
        EXPECT_EQ(item->hasChanges(), c.field == std::string("hasChanges") ? 2 : (c.webKept ? 1 : 0)) << c.field;
    }
}

// The load reads hasDuration..alertValues in another order than the write
// stores them: every column gets a value of its own, so a swap shows.
TEST_F(TaskTest, EveryColumnIsWrittenToItsOwnColumnAndLoadsBack)
{
    // Every field gets a value no other field has (numbers 3 to 23 and distinct texts and dates),
    // so a value written or read into another field's column shows up as a mismatch.
    const Date start = localDate(2014, 3, 3, 8, 20);
    const Date end = localDate(2014, 3, 3, 9, 40);
    const Date due = localDate(2014, 3, 4, 17, 45);
    const Date completed = localDate(2014, 3, 5, 7, 0);
    const Date seriesEnd = localDate(2014, 6, 30, 12, 0);
    const Date occurrence = localDate(2014, 3, 10, 8, 20);
    const Date delegated = localDate(2014, 3, 11, 12, 0);

    const auto fill = [&](Task& t) {
        t.setTaskType(3);
        t.setIsADE(4);
        t.setTaskName(QStringLiteral("Name"));
        t.setTaskLocation(QStringLiteral("Location"));
        t.setStartTime(start);
        t.setEndTime(end);
        t.setDueEnd(due);
        t.setCompletedDate(completed);
        t.setHasDue(5);
        t.setTaskOrder(6);
        t.setRepeatType(7);
        // The series start is given at 23:59:59, yet the expected stored value is 08:20 that day:
        // for type 3 the time of day comes from the start, as in the series start test.
        t.setRepeatStartDate(localDate(2014, 2, 1, 23, 59, 59));
        // The series end is set 0.75 s past the hour; the expected value is the whole second,
        // because the series end keeps whole seconds.
        t.setRepeatEndDate(seriesEnd.dateByAddingTimeInterval(0.75));
        t.setRepeatOptions(QStringLiteral("2/2|4/1"));
        t.setRepeatExceptions(QStringLiteral("|1393838400(2)"));
        t.setIsRepeatForever(8);
        t.setHasDuration(9);
        t.setDuration(10);
        t.setCalendarId(11);
        t.setParentId(12);
        t.setIsInitialTask(13);
        t.setIsPinned(14);
        t.setAlertValues(QStringLiteral("/1|-900|Glass"));
        t.setICalUID(QStringLiteral("UID-1"));
        t.setBuiltIn(15);
        t.setIsHidden(16);
        t.setTaskRepeatStyle(17);
        // 5000000018 is larger than 2^32 (4294967296), so the value loads back intact only through
        // a 64-bit column.
        t.setZvwID(5000000018);
        t.setLastUpdate(19);
        t.setStatus(20);
        t.setUrl(QStringLiteral("http://example.com/a b"));
        t.setOccurrence(occurrence);
        t.setTagList(QStringLiteral("/Work/Home"));
        t.setNotes(QStringLiteral("Notes"));
        t.setIsShared(true);
        t.setTz(22);
        // false must be stored and loaded back as 0 in the column named stask.
        t.setIsSheduledTask(false);
        t.setAssigneeEmail(QStringLiteral("ann@example.com"));
        t.setDelegateStatus(23);
        t.setDelegateDate(delegated);
        // hasChanges is checked on its own below, because the whole insert and the load each give
        // a value other than 21.
        t.setHasChanges(21);
    };
    // The item is inserted empty, then filled and written, so this path tests the column order of
    // the update statement.
    auto item = std::make_shared<Task>();
    ASSERT_TRUE(item->insertIntoDatabase());
    fill(*item);
    ASSERT_TRUE(item->dehydrate());
    // The same content inserted whole, as an import inserts: every column
    // but the order it takes lands where the write of the row puts it.
    auto whole = std::make_shared<Task>();
    fill(*whole);
    // The whole insert writes the filled row in one step and must leave the item clean.
    ASSERT_TRUE(whole->insertAndDehydrate());
    EXPECT_FALSE(whole->dirty());

    // Expected and actual dates both go through storedSeconds, so they are compared in the same
    // stored unit.
    const auto seconds = [](const Date& date) { return QVariant(storedSeconds(date)); };
    const auto number = [](qint64 value) { return QVariant(value); };
    const auto text = [](const char* value) { return QVariant(QString::fromUtf8(value)); };
    // name is the table column, which can differ from the field: iCalIdentifier holds iCalUID and
    // stask holds isSheduledTask. expected is the value the column and the loaded field must both
    // hold, and loaded reads that field from a Task.
    struct Column {
        const char* name;
        QVariant expected;
        std::function<QVariant(const Task&)> loaded;
    };
    const QList<Column> columns = {
        {"taskType", number(3), [](const Task& t) { return QVariant(t.taskType()); }},
        {"isADE", number(4), [](const Task& t) { return QVariant(t.isADE()); }},
        {"taskName", text("Name"), [](const Task& t) { return QVariant(t.taskName()); }},
        {"taskLocation", text("Location"), [](const Task& t) { return QVariant(t.taskLocation()); }},
        {"startTime", seconds(start), [&](const Task& t) { return seconds(t.startTime()); }},
        {"endTime", seconds(end), [&](const Task& t) { return seconds(t.endTime()); }},
        {"dueEnd", seconds(due), [&](const Task& t) { return seconds(t.dueEnd()); }},
        {"dateUpdate", seconds(now()), [&](const Task& t) { return seconds(t.dateUpdate()); }},
        {"completedDate", seconds(completed), [&](const Task& t) { return seconds(t.completedDate()); }},
        {"hasDue", number(5), [](const Task& t) { return QVariant(t.hasDue()); }},
        {"taskOrder", number(6), [](const Task& t) { return QVariant(t.taskOrder()); }},
        {"repeatType", number(7), [](const Task& t) { return QVariant(t.repeatType()); }},
        {"repeatStartDate", seconds(localDate(2014, 2, 1, 8, 20)),
         [&](const Task& t) { return seconds(t.repeatStartDate()); }},
        {"repeatEndDate", seconds(seriesEnd), [&](const Task& t) { return seconds(t.repeatEndDate()); }},
        {"repeatOptions", text("2/2|4/1"), [](const Task& t) { return QVariant(t.repeatOptions()); }},
        {"repeatExceptions", text("|1393838400(2)"), [](const Task& t) { return QVariant(t.repeatExceptions()); }},
        {"isRepeatForever", number(8), [](const Task& t) { return QVariant(t.isRepeatForever()); }},
        {"hasDuration", number(9), [](const Task& t) { return QVariant(t.hasDuration()); }},
        {"duration", number(10), [](const Task& t) { return QVariant(t.duration()); }},
        {"calendarId", number(11), [](const Task& t) { return QVariant(t.calendarId()); }},
        {"parentId", number(12), [](const Task& t) { return QVariant(t.parentId()); }},
        {"isInitialTask", number(13), [](const Task& t) { return QVariant(t.isInitialTask()); }},
        {"isPinned", number(14), [](const Task& t) { return QVariant(t.isPinned()); }},
        {"alertValues", text("/1|-900|Glass"), [](const Task& t) { return QVariant(t.alertValues()); }},
        {"iCalIdentifier", text("UID-1"), [](const Task& t) { return QVariant(t.iCalUID()); }},
        {"builtIn", number(15), [](const Task& t) { return QVariant(t.builtIn()); }},
        {"isHidden", number(16), [](const Task& t) { return QVariant(t.isHidden()); }},
        {"taskRepeatStyle", number(17), [](const Task& t) { return QVariant(t.taskRepeatStyle()); }},
        {"zvwID", number(5000000018), [](const Task& t) { return QVariant(t.zvwID()); }},
        {"lastUpdate", number(19), [](const Task& t) { return QVariant(t.lastUpdate()); }},
        {"status", number(20), [](const Task& t) { return QVariant(t.status()); }},
        {"url", text("http://example.com/a b"), [](const Task& t) { return QVariant(t.url()); }},
        {"occurrence", seconds(occurrence), [&](const Task& t) { return seconds(t.occurrence()); }},
        {"tagList", text("/Work/Home"), [](const Task& t) { return QVariant(t.tagList()); }},
        {"notes", text("Notes"), [](const Task& t) { return QVariant(t.notes()); }},
        {"isShared", number(1), [](const Task& t) { return QVariant(qint64(t.isShared())); }},
        {"tz", number(22), [](const Task& t) { return QVariant(t.tz()); }},
        {"stask", number(0), [](const Task& t) { return QVariant(qint64(t.isSheduledTask())); }},
        {"assigneeEmail", text("ann@example.com"), [](const Task& t) { return QVariant(t.assigneeEmail()); }},
        {"delegateStatus", number(23), [](const Task& t) { return QVariant(t.delegateStatus()); }},
        {"delegateDate", seconds(delegated), [&](const Task& t) { return seconds(t.delegateDate()); }},
    };
    // First the row that was inserted empty and then updated, one column at a time.
    for (const Column& column : columns)
        EXPECT_EQ(storedColumn(item->primaryKey(), QString::fromUtf8(column.name)), column.expected) << column.name;
    // The update stores the 21 given to setHasChanges.
    EXPECT_EQ(storedColumn(item->primaryKey(), QStringLiteral("hasChanges")).toLongLong(), 21);
    for (const Column& column : columns) {
        // taskOrder is skipped for the whole insert, because the insert assigns its own order
        // instead of the 6 it was given.
        if (QByteArrayView(column.name) != "taskOrder") {
            EXPECT_EQ(storedColumn(whole->primaryKey(), QString::fromUtf8(column.name)), column.expected)
                << "inserted whole: " << column.name;
        }
    }
    EXPECT_EQ(storedColumn(whole->primaryKey(), QStringLiteral("taskOrder")).toLongLong(), 7) << "the highest, 6, plus one";
    EXPECT_EQ(storedColumn(whole->primaryKey(), QStringLiteral("hasChanges")).toLongLong(), 1)
        << "the order an insert gives is a change the web sync sends";

    // A later use prepares the statements again.
    Task::finalizeStatements();
    // The load reads the updated row, and every field must equal the value its column was expected
    // to hold.
    const TaskPtr loaded = Task::initWithPrimaryKey(item->primaryKey());
    for (const Column& column : columns) EXPECT_EQ(column.loaded(*loaded), column.expected) << column.name;
    EXPECT_EQ(loaded->hasChanges(), 1) << "the columns after hasChanges mark a loaded item changed";
    EXPECT_FALSE(loaded->dirty());
}

// A row inserted with only key, type and hasChanges leaves every text column NULL, and each text
// must load as an empty, non-null QString.
TEST_F(TaskTest, NullTextsLoadAsEmptyTextsAndAreWrittenBackEmpty)
{
    exec(QStringLiteral("INSERT INTO Tasks (primaryKey, taskType, hasChanges) VALUES (50, 1, 0)"));
    const TaskPtr item = Task::initWithPrimaryKey(50);
    const QList<std::pair<const char*, QString>> texts = {
        {"taskName", item->taskName()},         {"taskLocation", item->taskLocation()},
        {"repeatOptions", item->repeatOptions()}, {"repeatExceptions", item->repeatExceptions()},
        {"alertValues", item->alertValues()},   {"iCalUID", item->iCalUID()},
        {"url", item->url()},                   {"tagList", item->tagList()},
        {"notes", item->notes()},               {"assigneeEmail", item->assigneeEmail()},
    };
    for (const auto& [name, value] : texts) {
        EXPECT_TRUE(value.isEmpty()) << name;
        EXPECT_FALSE(value.isNull()) << name;
    }
    // The row holds hasChanges 0, yet the loaded item reports 1 and stays clean, as in the column
    // test's load.
    EXPECT_EQ(item->hasChanges(), 1);
    EXPECT_FALSE(item->dirty());

    // After one change and a write, the untouched empty texts are stored as '' rather than NULL;
    // notes and assigneeEmail stand for the rest.
    item->setTaskName(QStringLiteral("Named"));
    ASSERT_TRUE(item->dehydrate());
    EXPECT_EQ(storedColumn(50, QStringLiteral("notes")), QVariant(QStringLiteral("")));
    EXPECT_EQ(storedColumn(50, QStringLiteral("assigneeEmail")), QVariant(QStringLiteral("")));
}

// For a key with no row, the item keeps that key and gets zero or empty fields. Its startTime is
// null rather than a new item's default, and it is neither changed nor dirty.
TEST_F(TaskTest, MissingRowGivesTheKeyAndEmptyFields)
{
    const TaskPtr item = Task::initWithPrimaryKey(999);
    EXPECT_EQ(item->primaryKey(), 999);
    EXPECT_TRUE(item->taskName().isEmpty());
    EXPECT_TRUE(item->startTime().isNull());
    EXPECT_EQ(item->taskType(), 0);
    EXPECT_EQ(item->hasChanges(), 0);
    EXPECT_FALSE(item->dirty());
}

// The clock moves 3600.25 s. The item's dateUpdate keeps the quarter second, while lastUpdateWork
// in the settings holds whole seconds: the truncated start time plus 3600.
TEST_F(TaskTest, WriteStampsTheItemAndTheSettingsWithNow)
{
    const TaskPtr item = storedItem(QStringLiteral("Item"));
    Clock::advance(3600.25);
    item->setTaskName(QStringLiteral("Changed"));
    ASSERT_TRUE(item->dehydrate());
    EXPECT_FALSE(item->dirty());
    EXPECT_EQ(item->dateUpdate(), now().dateByAddingTimeInterval(3600.25));
    EXPECT_EQ(setting().lastUpdateWork(), qint64(now().timeIntervalSince1970()) + 3600);
    EXPECT_EQ(storedColumn(item->primaryKey(), QStringLiteral("taskName")), QVariant(QStringLiteral("Changed")));
}

// The link to a store copy is written alone only where nothing else waits
// to be written: an unsaved change of the item goes to its row as well.
TEST_F(TaskTest, AStoreLinkWritesItsColumnsAndAnyUnsavedChange)
{
    struct Case {
        const char* name;
        const char* unsavedName;  // set before the link, not written; null for none
        const char* storedName;
    };
    const Case cases[] = {
        {"clean item", nullptr, "Item"},
        {"item renamed, not written", "Renamed", "Renamed"},
    };
    // Case one links a clean item. In case two, a title set beforehand but never written must
    // reach the row in the same write as the link.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TaskPtr listed = storedItem(QStringLiteral("Item"));
        // The listed object is registered with the data manager so the link's effect on it can be
        // checked.
        dataManager().doWithAllTasksEventsAdes(TaskList{listed}, 0);
        // A separate object with the same key is linked, not the listed object itself.
        const TaskPtr item = Task::initWithPrimaryKey(listed->primaryKey());
        if (c.unsavedName) item->setTaskName(QString::fromLatin1(c.unsavedName));
        // Moving the clock a minute makes the link's dateUpdate stamp differ from the one the
        // stored item already has.
        Clock::advance(60);
        const Date occurrence = localDate(2014, 2, 3, 9);
        // The link stores the UID and occurrence, stamps dateUpdate with now, and must leave the
        // item clean in both cases.
        ASSERT_TRUE(item->storeICalLink(QStringLiteral("UID-1"), occurrence));
        EXPECT_FALSE(item->dirty());
        EXPECT_EQ(item->dateUpdate(), Clock::now());
        const TaskPtr stored = Task::initWithPrimaryKey(item->primaryKey());
        EXPECT_EQ(stored->iCalUID(), QStringLiteral("UID-1"));
        EXPECT_EQ(stored->occurrence(), occurrence);
        EXPECT_EQ(stored->taskName(), QString::fromLatin1(c.storedName));
        EXPECT_EQ(stored->dateUpdate(), Clock::now());
        // The stored hasChanges must equal the object's, whatever value the link leaves in it.
        EXPECT_EQ(storedColumn(item->primaryKey(), QStringLiteral("hasChanges")), QVariant(qint64(item->hasChanges())));
        EXPECT_EQ(listed->iCalUID(), QStringLiteral("UID-1")) << "the list's object takes the link";
        // Removing the listed object lets the next case start from an empty list.
        dataManager().doWithAllTasksEventsAdes(TaskList{listed}, ListAction::Remove);
    }
}

// A store job's links reach the listed records on the main queue, each
// found by its key in a long list, also a record that took another's place
// in the list between two jobs.
TEST_F(TaskTest, StoreLinksOfAJobReachTheRecordsOfALongList)
{
    // A hundred listed records, so every link must find its record by key in a long list.
    TaskList listed;
    for (int i = 0; i < 100; ++i) listed << storedItem(QStringLiteral("Item %1").arg(i));
    dataManager().doWithAllTasksEventsAdes(listed, ListAction::Add);
    const auto uidOf = [](const char* prefix, const TaskPtr& item) -> QString {
        return QString::fromLatin1(prefix) + QString::number(item->primaryKey());
    };
    const auto linkInAJob = [&](const TaskList& items, const char* prefix) {
        // Each job stores its links on another thread inside one Transaction with
        // setListRecordsOnMainThread on; after the join, runWaitingJobs runs the main queue's jobs
        // here before the checks.
        std::thread([&] {
            iCalSync::setListRecordsOnMainThread(true);
            Transaction unit;
            for (const TaskPtr& item : items)
                EXPECT_TRUE(Task::initWithPrimaryKey(item->primaryKey())->storeICalLink(uidOf(prefix, item), Date()));
            EXPECT_TRUE(unit.commit());
        }).join();
        MainQueue::runWaitingJobs();
    };
    linkInAJob(listed, "A-");
    for (const TaskPtr& item : listed) EXPECT_EQ(item->iCalUID(), uidOf("A-", item));
    // Record 50 is replaced in the list by a fresh object of the same key, so the second job must
    // reach the object now listed and leave the removed one at its first UID.
    const TaskPtr replaced = listed[50];
    const TaskPtr fresh = Task::initWithPrimaryKey(replaced->primaryKey());
    dataManager().doWithAllTasksEventsAdes(TaskList{replaced}, ListAction::Remove);
    dataManager().doWithAllTasksEventsAdes(TaskList{fresh}, ListAction::Add);
    linkInAJob({listed[10], fresh}, "B-");
    EXPECT_EQ(listed[10]->iCalUID(), uidOf("B-", listed[10]));
    EXPECT_EQ(fresh->iCalUID(), uidOf("B-", fresh));
    EXPECT_EQ(replaced->iCalUID(), uidOf("A-", replaced)) << "a record the list no longer holds";
    // Passing nullopt with Remove empties the list so nothing listed outlives the test.
    dataManager().doWithAllTasksEventsAdes(std::nullopt, ListAction::Remove);
}

TEST_F(TaskTest, ItemsWithoutARowOfTheirOwnAreNeverWritten)
{
    // A row that happens to carry the key of a generated occurrence must not
    // receive the occurrence's changes.
    exec(QStringLiteral("INSERT INTO Tasks (primaryKey, taskName) VALUES (-5, 'Untouched')"));
    // -5 has a row here and -1 is the new-item key. In both cases dehydrate reports success but
    // writes nothing: the item stays dirty and lastUpdateWork stays 0.
    for (qint64 key : {qint64(-5), qint64(-1)}) {
        setting().setLastUpdateWork(0);
        auto item = std::make_shared<Task>();
        item->setPrimaryKey(key);
        item->setTaskName(QStringLiteral("Occurrence"));
        EXPECT_TRUE(item->dehydrate());
        EXPECT_TRUE(item->dirty()) << key;
        EXPECT_EQ(setting().lastUpdateWork(), 0) << key;
    }
    EXPECT_EQ(storedColumn(-5, QStringLiteral("taskName")), QVariant(QStringLiteral("Untouched")));
    // The row for -5 keeps its title, and no row is added for -1, so the table still holds one
    // row.
    EXPECT_EQ(queryInt(QStringLiteral("SELECT count(*) FROM Tasks")), 1);
}

// An editor's copy of a listed record: dehydrateUpdateOption(false) writes the row but leaves the
// listed object alone. A plain dehydrate then copies into it both the earlier title and the new
// location.
TEST_F(TaskTest, WritingWithUpdateRefreshesTheListObjectOfTheSameKey)
{
    const TaskPtr listed = storedItem(QStringLiteral("Listed"));
    dataManager().doWithAllTasksEventsAdes(TaskList{listed}, 0);

    const TaskPtr editorCopy = Task::initWithPrimaryKey(listed->primaryKey());
    editorCopy->setTaskName(QStringLiteral("Edited"));
    ASSERT_TRUE(editorCopy->dehydrateUpdateOption(false));
    EXPECT_EQ(listed->taskName(), QStringLiteral("Listed")) << "option NO copies nothing";

    editorCopy->setTaskLocation(QStringLiteral("Room 4"));
    ASSERT_TRUE(editorCopy->dehydrate());
    EXPECT_EQ(listed->taskName(), QStringLiteral("Edited"));
    EXPECT_EQ(listed->taskLocation(), QStringLiteral("Room 4"));
    // The list still holds the very same object, refreshed in place rather than replaced.
    EXPECT_EQ(dataManager().allTasksEventsAdes(), TaskList{listed});
}

// setRepeatStartDate keeps the given day, 3 March, but takes the time of day from the due time for
// type 1 and from the start for types 0 and 3. So 08:00 becomes 17:30 or 09:15.
TEST_F(TaskTest, SeriesStartTakesTheTimeOfDayOfTheDueTimeOrTheStart)
{
    struct Case {
        qint64 type;
        Date expected;
    };
    const Date dueTime = localDate(2014, 2, 20, 17, 30);
    const Date start = localDate(2014, 2, 21, 9, 15);
    for (const Case& c : {Case{1, localDate(2014, 3, 3, 17, 30)}, Case{0, localDate(2014, 3, 3, 9, 15)},
                          Case{3, localDate(2014, 3, 3, 9, 15)}}) {
        const TaskPtr item = storedItem(QStringLiteral("Series"), c.type);
        item->setDueEnd(dueTime);
        item->setStartTime(start);
        item->setRepeatStartDate(localDate(2014, 3, 3, 8, 0));
        EXPECT_EQ(item->repeatStartDate(), c.expected) << "type " << c.type;
    }
}

// On a loaded event, a new start leaves the series start alone; a new start in 1970 becomes the
// series start as well.
TEST_F(TaskTest, NewStartKeepsTheSeriesStartUnlessItLiesIn1970)
{
    const TaskPtr item = storedItem(QStringLiteral("Event"), 0);
    const TaskPtr loaded = Task::initWithPrimaryKey(item->primaryKey());
    const Date seriesStart = loaded->repeatStartDate();
    loaded->setStartTime(localDate(2014, 5, 6, 7, 8));
    EXPECT_EQ(loaded->repeatStartDate(), seriesStart);

    const Date in1970 = localDate(1970, 1, 2, 11, 0);
    loaded->setStartTime(in1970);
    EXPECT_EQ(loaded->repeatStartDate(), in1970);
}

// 0.999 s past 12:00:05 is stored as 12:00:05, so the fraction is dropped, not rounded.
TEST_F(TaskTest, SeriesEndIsKeptInWholeSeconds)
{
    Task item;
    item.setRepeatEndDate(localDate(2014, 6, 30, 12, 0, 5).dateByAddingTimeInterval(0.999));
    EXPECT_EQ(item.repeatEndDate(), localDate(2014, 6, 30, 12, 0, 5));
}

// Titles lose their leading and trailing line breaks but keep blanks. Urls lose blanks and line
// breaks at both ends and have each %20 turned into a space, as the third case shows.
TEST_F(TaskTest, TitlesLoseLineBreaksAndLinksTheirEscapedBlanks)
{
    struct Case {
        QString given;
        QString title;
        QString url;
    };
    const QList<Case> cases = {
        {QStringLiteral("\n\r\nShopping list\n"), QStringLiteral("Shopping list"), QStringLiteral("Shopping list")},
        {QStringLiteral("  padded  "), QStringLiteral("  padded  "), QStringLiteral("padded")},
        {QStringLiteral(" http://x.org/a%20b%20c\n"), QStringLiteral(" http://x.org/a%20b%20c"),
         QStringLiteral("http://x.org/a b c")},
    };
    for (const Case& c : cases) {
        Task item;
        item.setTaskName(c.given);
        item.setUrl(c.given);
        EXPECT_EQ(item.taskName(), c.title) << c.given.toStdString();
        EXPECT_EQ(item.url(), c.url) << c.given.toStdString();
    }
}

// Clearing the exceptions with a null QString stores the empty, non-null text.
TEST_F(TaskTest, NoRepeatExceptionsIsTheEmptyText)
{
    Task item;
    item.setRepeatExceptions(QStringLiteral("|1(2)"));
    item.setRepeatExceptions(QString());
    EXPECT_EQ(item.repeatExceptions(), QStringLiteral(""));
    EXPECT_FALSE(item.repeatExceptions().isNull());
}

// Setting the category added with 1 on a new item makes it type 2 and gives it the non-task
// duration. A stored type 1 row in that category also loads as type 2.
TEST_F(TaskTest, ChecklistCategoryTurnsAnItemIntoAChecklistItem)
{
    const CalendarPtr checklist = addCategory(1);
    Task item;
    item.setCalendarId(checklist->primaryKey());
    EXPECT_EQ(item.taskType(), 2);
    EXPECT_EQ(item.duration(), eventMinutes) << "a new item takes the default of a non-task";

    exec(QStringLiteral("INSERT INTO Tasks (primaryKey, taskType, calendarId) VALUES (60, 1, %1)")
             .arg(checklist->primaryKey()));
    EXPECT_EQ(Task::initWithPrimaryKey(60)->taskType(), 2);
}

// On a new item, a change of type resets the duration to that type's default and recomputes the
// end: type 0 gives eventMinutes and the 11:15 end, type 1 gives taskMinutes. A stored item keeps
// a duration set on it.
TEST_F(TaskTest, TypeOfANewItemResetsItsDurationAndEnd)
{
    Task item;
    item.setTaskType(0);
    EXPECT_EQ(item.duration(), eventMinutes);
    EXPECT_EQ(item.endTime(), localDate(2014, 1, 15, 11, 15));
    item.setTaskType(1);
    EXPECT_EQ(item.duration(), taskMinutes);

    const TaskPtr stored = storedItem(QStringLiteral("Stored"));
    stored->setDuration(5);
    stored->setTaskType(0);
    EXPECT_EQ(stored->duration(), 5) << "a stored item keeps its duration";
}

TEST_F(TaskTest, InsertAndWriteListsTheItemOnlyWhereTheViewsShowIt)
{
    // Each case sets the category's hidden flag and tags, the item's tags, the tag filter, which
    // of Work, Home and Gym are shown, the active-only setting and the start offset in days.
    // listed says whether the insert must put the item in the data manager's list.
    struct Case {
        const char* what;
        qint64 categoryHidden;
        QString categoryTags;
        QString itemTags;
        bool tagFilter;
        QStringList shownTags;
        bool activeTasksOnly;
        int startsInDays;
        bool listed;
    };
    const QList<Case> cases = {
        {"plain item", 0, "", "", false, {}, false, 0, true},
        {"hidden category", 1, "", "", false, {}, false, 0, false},
        {"filter shows its tag", 0, "", "/Work", true, {"Work"}, false, 0, true},
        {"filter shows its category's tag", 0, "/Home", "/Other", true, {"Home"}, false, 0, true},
        {"filter shows other tags", 0, "/Home", "/Work", true, {"Gym"}, false, 0, false},
        {"filter shows untagged only, item tagged", 0, "", "/Work", true, {}, false, 0, false},
        {"filter shows untagged only, category tagged", 0, "/Home", "", true, {}, false, 0, false},
        {"filter shows untagged only, nothing tagged", 0, "", "", true, {}, false, 0, true},
        {"future task, active tasks only", 0, "", "", false, {}, true, 1, false},
        {"task today, active tasks only", 0, "", "", false, {}, true, 0, true},
    };
    for (const Case& c : cases) {
        // Emptying the list first means each case sees only its own insert.
        dataManager().doWithAllTasksEventsAdes(std::nullopt, 1);
        const CalendarPtr category = addCategory(0, c.categoryHidden, c.categoryTags);
        TagList tags;
        for (const QString& name : {QStringLiteral("Work"), QStringLiteral("Home"), QStringLiteral("Gym")}) {
            auto tag = std::make_shared<Tag>();
            tag->setTagName(name);
            // A tag is hidden unless the case names it among the shown tags, so an empty shownTags
            // hides all three.
            tag->setIsHidden(!c.shownTags.contains(name));
            tags.append(tag);
        }
        dataManager().setTagList(tags);
        dataManager().setIsAppliedTagFilter(c.tagFilter);
        setting().setShowActiveTaskOnly(c.activeTasksOnly ? 1 : 0);

        auto item = std::make_shared<Task>();
        item->setCalendarId(category->primaryKey());
        item->setTagList(c.itemTags);
        // The start is 15 January plus the offset, at 08:00. With active tasks only, the item
        // starting on the 16th is not listed and the one on the 15th is.
        item->setStartTime(localDate(2014, 1, 15 + c.startsInDays, 8, 0));
        ASSERT_TRUE(item->insertAndDehydrate()) << c.what;
        EXPECT_FALSE(item->dirty()) << c.what;
        EXPECT_EQ(storedColumn(item->primaryKey(), QStringLiteral("tagList")), QVariant(c.itemTags)) << c.what;
        EXPECT_EQ(dataManager().allTasksEventsAdes().contains(item), c.listed) << c.what;
    }
}

// Deleting an item removes its row and sets status 1 on both links that name its key as root or
// target, stamped with now. It clears the copied item when that is the item or an occurrence of
// it, and drops the list's object of the same key even though it is a different object.
TEST_F(TaskTest, DeleteMarksLinksRemovedClearsTheCopiedItemAndDropsTheListObject)
{
    struct Case {
        const char* copied;
        bool cleared;
    };
    for (const Case& c : {Case{"the item", true}, Case{"an occurrence of it", true}, Case{"another item", false}}) {
        const TaskPtr item = storedItem(QStringLiteral("Doomed"));
        const TaskPtr other = storedItem(QStringLiteral("Other"));
        const qint64 key = item->primaryKey();
        exec(QStringLiteral("DELETE FROM Links"));
        exec(QStringLiteral("INSERT INTO Links (rootId, targetId, status) VALUES (%1, 900, 0), (901, %1, 0), "
                            "(902, 903, 0)")
                 .arg(key));
        const TaskPtr listed = Task::initWithPrimaryKey(key);
        dataManager().doWithAllTasksEventsAdes(TaskList{other, listed}, 0);

        // The occurrence is a copy with a negative key, a repeat type and a parentId that points
        // at the deleted item.
        TaskPtr copied = item;
        if (c.copied == std::string("an occurrence of it")) {
            copied = item->copy();
            copied->setPrimaryKey(-3);
            copied->setRepeatType(1);
            copied->setParentId(key);
        } else if (c.copied == std::string("another item")) {
            copied = other;
        }
        dataManager().setCopiedItem(copied);
        Clock::advance(60);

        ASSERT_TRUE(item->deleteFromDatabase()) << c.copied;
        EXPECT_EQ(queryInt(QStringLiteral("SELECT count(*) FROM Tasks WHERE primaryKey=%1").arg(key)), 0);
        // Only the two links that touch the key are marked; the link from 902 to 903 keeps status
        // 0.
        EXPECT_EQ(queryInt(QStringLiteral("SELECT count(*) FROM Links WHERE status=1")), 2) << c.copied;
        EXPECT_EQ(queryInt(QStringLiteral("SELECT count(*) FROM Links WHERE status=1 AND updatedDate=%1")
                               .arg(qint64(storedSeconds(Clock::now())))),
                  2);
        EXPECT_EQ(dataManager().copiedItem() == nullptr, c.cleared) << c.copied;
        EXPECT_EQ(dataManager().allTasksEventsAdes(), TaskList{other}) << c.copied;
        dataManager().doWithAllTasksEventsAdes(std::nullopt, 1);
    }
}

// The no-update delete removes the row, marks the link and clears the copied item, but the item's
// object stays in the data manager's list.
TEST_F(TaskTest, DeleteWithoutUpdateLeavesTheWorkingListAlone)
{
    const TaskPtr item = storedItem(QStringLiteral("Doomed"));
    exec(QStringLiteral("INSERT INTO Links (rootId, targetId, status) VALUES (%1, 900, 0)").arg(item->primaryKey()));
    dataManager().doWithAllTasksEventsAdes(TaskList{item}, 0);
    dataManager().setCopiedItem(item);

    ASSERT_TRUE(item->deleteFromDatabaseNoUpdate());
    EXPECT_EQ(queryInt(QStringLiteral("SELECT count(*) FROM Tasks WHERE primaryKey=%1").arg(item->primaryKey())), 0);
    EXPECT_EQ(queryInt(QStringLiteral("SELECT status FROM Links WHERE targetId=900")), 1);
    EXPECT_EQ(dataManager().copiedItem(), nullptr);
    EXPECT_EQ(dataManager().allTasksEventsAdes(), TaskList{item});
}

// A busy or full disk is a run-time condition: the item keeps its changes,
// nothing after the failed statement happens, and other threads get in.
TEST_F(TaskTest, FailedStatementsAreLoggedReportedAndKeepTheChanges)
{
    const TaskPtr item = storedItem(QStringLiteral("Before"));
    exec(QStringLiteral("INSERT INTO Links (rootId, targetId, status) VALUES (%1, 900, 0)").arg(item->primaryKey()));
    dataManager().doWithAllTasksEventsAdes(TaskList{item}, 0);
    dataManager().setCopiedItem(item);
    item->setTaskName(QStringLiteral("After"));
    setting().setLastUpdateWork(0);
    LogCapture log;
    {
        // While this holder keeps the write lock on the database file, every write below must fail
        // and leave things as they were.
        WriteLockHolder otherProcess(databasePath());
        auto fresh = std::make_shared<Task>();
        // A failed insert leaves the key at -1.
        EXPECT_FALSE(fresh->insertAndDehydrate());
        EXPECT_EQ(fresh->primaryKey(), -1);
        // The failed write keeps the item dirty and leaves lastUpdateWork at 0.
        EXPECT_FALSE(item->dehydrate());
        EXPECT_TRUE(item->dirty());
        EXPECT_EQ(setting().lastUpdateWork(), 0);
        // Both deletes fail, and the list object and the copied item stay as they were.
        EXPECT_FALSE(item->deleteFromDatabase());
        EXPECT_FALSE(item->deleteFromDatabaseNoUpdate());
        EXPECT_EQ(dataManager().allTasksEventsAdes(), TaskList{item}) << "a failed delete leaves the list alone";
        EXPECT_EQ(dataManager().copiedItem(), item);
        // A load on another thread must finish within five seconds, so none of the failures may
        // leave the record lock held.
        EXPECT_TRUE(finishesOnAnotherThread([] { Task::initWithPrimaryKey(1); }, std::chrono::seconds(5)))
            << "the record lock was left held";
    }
    // The commands of several rows fail as their unit takes the write lock.
    EXPECT_EQ(log.messages(),
              QStringList({QStringLiteral("Error: failed to begin a transaction with message 'database is locked'."),
                           QStringLiteral("Error: failed to dehydrate with message 'database is locked'."),
                           QStringLiteral("Error: failed to begin a transaction with message 'database is locked'."),
                           QStringLiteral("Error: failed to begin a transaction with message 'database is locked'.")}));
    // The link keeps status 0, so no part of either failed delete reached the table. The four log
    // lines follow the call order: insert, single write, delete, no-update delete.
    EXPECT_EQ(queryInt(QStringLiteral("SELECT status FROM Links WHERE targetId=900")), 0);

    // Once the lock is released, the change the item kept is written.
    ASSERT_TRUE(item->dehydrate());
    EXPECT_EQ(storedColumn(item->primaryKey(), QStringLiteral("taskName")), QVariant(QStringLiteral("After")));
}

// The summary is the first non-empty line of the notes that differs from the title. Lines end at
// \n, \r or \r\n, the characters 0x2705 and 0x274E are dropped while the blanks around them stay,
// and notes that only repeat the title give an empty summary.
TEST_F(TaskTest, NoteSummaryIsTheLineThatSaysMoreThanTheTitle)
{
    struct Case {
        QString title;
        QString notes;
        QString summary;
    };
    const QString done = QString(QChar(0x2705));
    const QString crossed = QString(QChar(0x274E));
    const QList<Case> cases = {
        {"Shopping", "", ""},
        {"Shopping", "Shopping\nmilk", "milk"},
        {"Shopping", "Shopping", ""},
        {"Shopping", "eggs\nmilk", "eggs"},
        {"Shopping", "\r" % done % "eggs\r\nmilk", "eggs"},
        {"Shopping", "Shopping\n " % crossed % "milk ", " milk "},
        {"Shopping", "Shopping\r\nmilk", "milk"},
    };
    for (const Case& c : cases) {
        Task item;
        item.setTaskName(c.title);
        item.setNotes(c.notes);
        EXPECT_EQ(item.noteSummary(), c.summary) << c.notes.toStdString();
    }
}

// Shared with delegateStatus 1 ranks 1 and shared with 0 ranks 3; unshared with 0 ranks 0 and
// unshared with 1 ranks 2. Status 2 gives 999 either way.
TEST_F(TaskTest, SortOrderBySharingRanksAcceptedSharedItemsFirst)
{
    struct Case {
        bool shared;
        qint64 delegateStatus;
        qint64 order;
    };
    for (const Case& c : {Case{true, 1, 1}, Case{true, 0, 3}, Case{false, 0, 0}, Case{false, 1, 2},
                          Case{true, 2, 999}, Case{false, 2, 999}}) {
        Task item;
        item.setIsShared(c.shared);
        item.setDelegateStatus(c.delegateStatus);
        EXPECT_EQ(item.sortOrderBySharing(), c.order) << c.shared << " " << c.delegateStatus;
    }
}

// The category is written before use. hasShared follows the item's calendarId: true for that
// category and false for category 1.
TEST_F(TaskTest, HasSharedReadsTheStoredCategory)
{
    const CalendarPtr shared = addCategory();
    shared->setHasShared(true);
    ASSERT_TRUE(shared->dehydrate());
    Task item;
    item.setCalendarId(shared->primaryKey());
    EXPECT_TRUE(item.hasShared());
    item.setCalendarId(1);
    EXPECT_FALSE(item.hasShared());
}

}  // namespace
