/*
 * Tests the data manager's free-time and grouping code through the TaskTest fixture's data
 * manager. eventFrom builds events in memory with a start, an end and a zone id.
 * openTimeSlotsFromTime takes a window's bounds and those events and returns free slots, which
 * minutes() flattens into start and end minutes of the day. Other cases check that events are
 * grouped by quarter hour of start and by zone, and that reloadADE rereads stored all-day events
 * into the objects already listed.
 */
#include "TaskTestFixture.h"

#include <utility>

namespace CoreDataFreeTimeTests {

namespace {

using CoreDataFreeTimeTest = TaskTest;

constexpr qint64 reykjavik = 42624;  // GMT all year
constexpr qint64 dhaka = 32432;      // GMT+6 all year
constexpr qint64 paris = 53392;

// Builds a type 0 item with the given times and zone id. The zone defaults to 0, and nothing is
// written to the database.
TaskPtr eventFrom(const Date& start, const Date& end, qint64 zone = 0)
{
    auto event = std::make_shared<Task>();
    event->setTaskType(0);
    event->setStartTime(start);
    event->setEndTime(end);
    event->setTz(zone);
    return event;
}

// Flattens slots to minute pairs, so a whole list compares in one EXPECT_EQ and prints readably
// when it fails.
QList<std::pair<qint64, qint64>> minutes(const QList<TimeSlotObject>& slots)
{
    QList<std::pair<qint64, qint64>> result;
    for (const TimeSlotObject& slot : slots) result.append({slot.startTimeInMinutes(), slot.endTimeInMinutes()});
    return result;
}

TEST_F(CoreDataFreeTimeTest, FreeSlotsOfAWorkingDayAreMinutesOfThatDay)
{
    const auto on15 = [](int hour, int minute = 0) { return localDate(2014, 1, 15, hour, minute); };
    struct Case {
        const char* what;
        QList<std::pair<Date, Date>> events;
        QList<std::pair<qint64, qint64>> expected;
    };
    // The window runs from 09:00 (540) to 17:00 (1020). The overlapping pair blocks 10:00 to 12:00
    // as one span, leaving 540–600 and 720–1020. The event from 23:00 the evening before is cut at
    // 09:00, so 600 onward is free. An end of 10:59:59 counts as minute 659, not 660.
    const Case cases[] = {
        {"no events", {}, {{540, 1020}}},
        {"overlapping events", {{on15(10), on15(11)}, {on15(10, 30), on15(12)}}, {{540, 600}, {720, 1020}}},
        {"an event from the evening before", {{localDate(2014, 1, 14, 23), on15(10)}}, {{600, 1020}}},
        {"an event running into the next day", {{on15(16), localDate(2014, 1, 16, 1)}}, {{540, 960}}},
        {"an event without times blocks nothing", {{Date(), Date()}, {on15(12), on15(13)}}, {{540, 720}, {780, 1020}}},
        {"seconds do not count", {{on15(10, 0), localDate(2014, 1, 15, 10, 59, 59)}}, {{540, 600}, {659, 1020}}},
    };
    for (const Case& c : cases) {
        TaskList events;
        for (const auto& [start, end] : c.events) events.append(eventFrom(start, end));
        EXPECT_EQ(minutes(dataManager().openTimeSlotsFromTime(on15(9), on15(17), events)), c.expected) << c.what;
    }
    // A window that ends before it starts, or has no start, yields an empty list.
    EXPECT_TRUE(dataManager().openTimeSlotsFromTime(on15(17), on15(9), {}).isEmpty());
    EXPECT_TRUE(dataManager().openTimeSlotsFromTime(Date(), on15(9), {}).isEmpty());
}

// On 30 March 2014 Paris clocks jump from 02:00 to 03:00: slots read as the
// clock does, not as minutes elapsed since midnight.
TEST_F(CoreDataFreeTimeTest, FreeSlotsFollowTheClockOnADaylightSavingDay)
{
    const auto on30 = [](int hour) { return localDate(2014, 3, 30, hour); };
    const TaskList events = {eventFrom(on30(3), on30(4))};
    // The window runs from 01:00 to 06:00, with an event from 03:00 to 04:00. The first slot ends
    // at 180, the clock's 03:00, although only 120 minutes elapse after 01:00 that night.
    EXPECT_EQ(minutes(dataManager().openTimeSlotsFromTime(on30(1), on30(6), events)),
              (QList<std::pair<qint64, qint64>>{{60, 180}, {240, 360}}));
}

TEST_F(CoreDataFreeTimeTest, FreeSlotsUseTheDisplayTimesOfTheEvents)
{
    ScopedTimeZone systemZone("Asia/Tokyo");  // no daylight saving anywhere in this test
    dataManager().loadTimeZones();
    setting().setTzSupport(true);
    // With zone support on and Dhaka as the display zone, event times are read in Dhaka rather
    // than in the zone each event carries.
    setting().setCurrentTZ(dhaka);
    const auto onDay = [](int hour) { return localDate(2013, 7, 2, hour); };
    // 03:00 in Reykjavik is 09:00 in Dhaka.
    const TaskPtr call = eventFrom(onDay(3), onDay(4), reykjavik);
    // The call, shown as 09:00–10:00, leaves 600–1020 free. The next check shows that the
    // computation also stores that display start on the event.
    EXPECT_EQ(minutes(dataManager().openTimeSlotsFromTime(onDay(9), onDay(17), {call})),
              (QList<std::pair<qint64, qint64>>{{600, 1020}}));
    EXPECT_EQ(call->tzStartTime(), onDay(9));
}

TEST_F(CoreDataFreeTimeTest, EventsOfTheSameQuarterHourAndZoneFormAGroup)
{
    dataManager().loadTimeZones();
    const Date day = localDate(2014, 1, 15);
    // Every event lasts 1800 seconds (30 minutes) and has its own start set as its zone start
    // time, which is the field grouping compares. The zone defaults to Paris.
    const auto startingAt = [](const Date& start, qint64 zone = paris) {
        const TaskPtr event = eventFrom(start, start.dateByAddingTimeInterval(1800), zone);
        event->setTzStartTime(start);
        return event;
    };
    struct Case {
        const char* what;
        TaskPtr event;
        TaskList list;
        QList<int> expected;  // positions in the list
    };
    const TaskPtr at1014 = startingAt(localDate(2014, 1, 15, 10, 14));
    const TaskPtr at1015 = startingAt(localDate(2014, 1, 15, 10, 15));
    const TaskPtr at1010 = startingAt(localDate(2014, 1, 15, 10, 10));
    const TaskPtr at1012Reykjavik = startingAt(localDate(2014, 1, 15, 10, 12), reykjavik);
    const TaskPtr at1012UnknownZone = startingAt(localDate(2014, 1, 15, 10, 12), 999999);
    const TaskPtr yesterday = startingAt(localDate(2014, 1, 14, 22));
    const TaskPtr atMidnight = startingAt(day);
    // Starts fall into quarter hours: 10:05, 10:10 and 10:14 all land in 10:00–10:15, and 10:15
    // opens the next one. An event in another zone, or with an unknown zone id, is skipped without
    // ending the walk. A start on an earlier day counts as the day's midnight, on either side of
    // the comparison.
    const Case cases[] = {
        {"10:05 and 10:14 fall to 10:00", startingAt(localDate(2014, 1, 15, 10, 5)), {at1014, at1010}, {0, 1}},
        {"10:14 and 10:15 do not", at1014, {at1015, at1010}, {}},
        {"other zones stay out, the walk goes on", at1014, {at1012Reykjavik, at1012UnknownZone, at1010}, {2}},
        {"an earlier day counts as the day's start", atMidnight, {yesterday, at1014}, {0}},
        {"the event itself started the day before", yesterday, {atMidnight, at1014}, {0}},
    };
    for (const Case& c : cases) {
        TaskList expected;
        for (int position : c.expected) expected.append(c.list[position]);
        EXPECT_EQ(dataManager().findAllEventSameStartTime(c.event, c.list, day), expected) << c.what;
    }
}

// Stores items and then edits their rows directly, so a reload shows whether each object took its
// row's values again.
class CoreDataReloadADETest : public TaskTest {
protected:
    TaskPtr storedAllDayEvent(const QString& name)
    {
        // Marks the stored item as all-day and writes that change to its row.
        const TaskPtr event = storedItem(name, 0);
        event->setIsADE(1);
        EXPECT_TRUE(event->dehydrate());
        return event;
    }
    void rename(const TaskPtr& item, const QString& name)
    {
        // Changes the name in the database only. The object in memory keeps its old name until
        // something rereads the row.
        exec(QStringLiteral("UPDATE Tasks SET taskName='%1' WHERE primaryKey=%2").arg(name).arg(item->primaryKey()));
    }
};

TEST_F(CoreDataReloadADETest, StoredAllDayEventsTakeTheirRowsAgainAndNothingElseChanges)
{
    const TaskPtr holiday = storedAllDayEvent(QStringLiteral("Holiday"));
    const TaskPtr meeting = storedItem(QStringLiteral("Meeting"), 0);
    const TaskPtr gone = storedAllDayEvent(QStringLiteral("Gone"));
    // The occurrence is a copy with a negative key and the stored event as its parent, so it has
    // no row of its own to reread.
    const TaskPtr occurrence = holiday->copy();
    occurrence->setPrimaryKey(-2);
    occurrence->setParentId(holiday->primaryKey());
    occurrence->setTaskName(QStringLiteral("Occurrence"));
    dataManager().doWithAllTasksEventsAdes(TaskList{holiday, meeting, gone, occurrence}, 0);

    rename(holiday, QStringLiteral("Bank holiday"));
    rename(meeting, QStringLiteral("Changed meeting"));
    exec(QStringLiteral("DELETE FROM Tasks WHERE primaryKey=%1").arg(gone->primaryKey()));

    EXPECT_TRUE(dataManager().reloadADE());

    EXPECT_EQ(holiday->taskName(), QStringLiteral("Bank holiday"));
    EXPECT_EQ(meeting->taskName(), QStringLiteral("Meeting")) << "timed events are not reloaded";
    EXPECT_EQ(gone->taskName(), QStringLiteral("Gone")) << "a missing row empties nothing";
    EXPECT_EQ(gone->isADE(), 1);
    EXPECT_EQ(occurrence->taskName(), QStringLiteral("Occurrence")) << "occurrences have no row";
    EXPECT_EQ(occurrence->primaryKey(), -2);
    // The reload refills the listed objects in place: the list still holds the same four pointers
    // in the same order.
    EXPECT_EQ(dataManager().allTasksEventsAdes(), (TaskList{holiday, meeting, gone, occurrence}));
}

}  // namespace

}  // namespace CoreDataFreeTimeTests
