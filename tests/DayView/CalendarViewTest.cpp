// The day grid over a real database: the rows, the layout of the event
// boxes, the current-time line and its timer, the pour of planned tasks,
// selection and day navigation.
#include "CalendarView.h"
#include "GregorianCalendar.h"

#include "../Model/TaskTestFixture.h"
#include "CurrentTimeIndicatorView.h"
#include "CustomNSView.h"
#include "DayCalendarView.h"
#include "ManualScheduler.h"
#include "MonthCalendarView.h"
#include "MonthView.h"
#include "RecordingMainView.h"
#include "Scheduler.h"
#include "ScrollView.h"
#include "TaskLinkLine.h"
#include "TaskView.h"
#include "TextField.h"
#include "TextTable.h"
#include "TextMeasure.h"
#include "TimeLineView.h"
#include "TimeSlotObject.h"

#include <QApplication>

#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

namespace {

// Zone key given to every event that addEvent makes, and the shown zone in the tests that turn
// zone support on.
constexpr qint64 parisZone = 53392;  // in the zone table

// Fixture: a month view and a day pane laid over the database of TaskTest. A ManualScheduler is
// installed as the current scheduler, so the grid's timers fire only when a test advances it.
class CalendarViewTest : public TaskTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, so the database exists before zones are loaded into it.
        TaskTest::SetUp();
        // Events group by the name of their zone.
        dataManager().loadTimeZones();
        // Timers the grid starts are queued on m_scheduler and run only inside
        // m_scheduler.advance.
        Scheduler::setCurrent(&m_scheduler);
        // The clock form is a global setting: it is saved here and put back in TearDown, so tests
        // that switch it leave no trace.
        m_previous24 = Utilities::use24HourClock();
        Utilities::setUse24HourClock(true);
        // Planned-task pieces are drawn unless a test turns this off again.
        setting().setShowTask(1);
        m_monthView = std::make_unique<MonthView>(QRectF(0, 0, 280, 243));
        m_pane = std::make_unique<DayCalendarView>(QRectF(0, 0, 280, 700));
        // The pane is given the month view by raw pointer; the month calendar's current day is the
        // day the grid lays out.
        m_pane->setMonthView(m_monthView.get());
        // Every test starts on the same Wednesday, which the planned-task tests look up by weekday
        // name.
        showDay(localDate(2014, 1, 15));
    }

    void TearDown() override
    {
        // The pane goes before the month view whose raw pointer it holds.
        m_pane.reset();
        m_monthView.reset();
        // Widgets released with deleteLater are destroyed now, before the scheduler is cleared and
        // the base fixture tears down.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Utilities::setUse24HourClock(m_previous24);
        Scheduler::setCurrent(nullptr);
        TaskTest::TearDown();
    }

    // The grid inside the pane; every test reads rows, boxes and pieces through it.
    CalendarView& grid() { return *m_pane->calendarView(); }

    // Only moves the day; tests call reloadData afterwards to lay the grid out for it.
    void showDay(const Date& day) { m_monthView->monthCalendarView()->setCurrentDay(day, false); }

    // A one-off event written to the database and put on the working list.
    TaskPtr addEvent(const QString& name, const Date& start, const Date& end)
    {
        auto event = std::make_shared<Task>();
        // This fixture uses type 0 for events; plannedTask uses 1.
        event->setTaskType(0);
        event->setTaskName(name);
        event->setCalendarId(1);
        // Stored in the fixture zone; a test that wants another zone sets it afterwards and calls
        // dehydrate again.
        event->setTz(parisZone);
        event->setStartTime(start);
        event->setEndTime(end);
        // Inserting gives the event its primary key; dehydrate writes the fields, and later tests
        // call it again so that a reload reads their changes.
        EXPECT_TRUE(event->insertIntoDatabase());
        EXPECT_TRUE(event->dehydrate());
        // Mode 0 puts the event on the data manager's working list, which the layout empties; mode
        // 1, used further on, takes a series back off.
        dataManager().doWithAllTasksEventsAdes(TaskList{event}, 0);
        return event;
    }

    TaskView* boxNamed(const QString& name)
    {
        // Boxes are held by QPointer, so a box already destroyed reads as null and is skipped. The
        // first live box with the name is returned; nullptr means no box shows that name.
        for (const QPointer<TaskView>& box : grid().eventBoxes())
            if (box && box->task()->taskName() == name) return box;
        return nullptr;
    }

    // Width of the event column: half the document plus 40. A lone box starts at x 55 and is a - 2
    // wide, two sharing a start are a/2 - 2 each, and an indented box starts at 60 and is a - 7
    // wide.
    double available() { return grid().documentWidth() * 0.5 + 40; }

    ManualScheduler m_scheduler;
    std::unique_ptr<MonthView> m_monthView;
    std::unique_ptr<DayCalendarView> m_pane;
    bool m_previous24 = false;
};

// A planned task built in memory only, never inserted. Its key doubles as its task order, so the
// key and the order rise together in the lists the tests build.
TaskPtr plannedTask(qint64 key, const QString& name, qint64 minutes)
{
    auto task = std::make_shared<Task>();
    task->setPrimaryKey(key);
    task->setTaskType(1);
    task->setTaskName(name);
    task->setCalendarId(1);
    // Only tasks that have a duration are poured; these minutes are what the pour spends across
    // open slots.
    task->setHasDuration(1);
    task->setDuration(minutes);
    task->setTaskOrder(key);
    return task;
}

// An open slot in minutes from midnight; slot(540, 585) is 9:00 to 9:45.
TimeSlotObject slot(int fromMinutes, int toMinutes)
{
    TimeSlotObject made;
    made.setStartTimeInMinutes(fromMinutes);
    made.setEndTimeInMinutes(toMinutes);
    return made;
}

}  // namespace

TEST_F(CalendarViewTest, TheDocumentHas25RowsOf46PointsWithTheirLabels)
{
    // Twenty-five rows of 46 points give 1150; the extra row after 23:00 holds the closing
    // midnight label and a pattern of its own.
    EXPECT_EQ(grid().contentView()->frame().height(), 1150);
    ASSERT_EQ(grid().timeCellList().size(), 25u);
    for (int i = 0; i < 25; ++i) {
        const TimeLineView* row = grid().timeCellList()[size_t(i)];
        EXPECT_EQ(row->frame(), QRectF(0, 46 * i, grid().documentWidth(), 46));
        // Tags count from 1, so row i has tag i + 1.
        EXPECT_EQ(row->tag(), i + 1);
        EXPECT_EQ(row->patternType(), i < 24 ? 1 : 2);
        EXPECT_EQ(row->timeLabel()->frame(), QRectF(0, 16, 48, 14));
        EXPECT_EQ(row->timeLabel()->textFont().pixelSize(), 10);
    }
    EXPECT_EQ(grid().timeCellList()[9]->timeLabel()->stringValue(), QStringLiteral("9:00"));
    EXPECT_EQ(grid().timeCellList()[24]->timeLabel()->stringValue(), QStringLiteral("0:00"));
    // A dragged box is one row high.
    EXPECT_EQ(grid().draggingSize(), QSizeF(186, 46));

    // The 12-hour clock, read again at every reload.
    Utilities::setUse24HourClock(false);
    // Labels are built from the clock setting only when the grid reloads.
    grid().reloadData();
    const QString midnight = TextTable::localizedString(QStringLiteral("_12AMText"));
    EXPECT_EQ(grid().timeCellList()[0]->timeLabel()->stringValue(), midnight);
    // In the 12-hour form, both ends of the day read as midnight.
    EXPECT_EQ(grid().timeCellList()[24]->timeLabel()->stringValue(), midnight);
    EXPECT_EQ(grid().timeCellList()[13]->timeLabel()->stringValue(),
              TextTable::localizedString(QStringLiteral("_1PMText")));
}

TEST_F(CalendarViewTest, EveryHourLabelShowsWholeLeftOfTheCurrentTimeMarker)
{
    // Left edge of the current-time marker; in both clock forms, every label must end before it.
    const double marker = grid().currentIndicatorView()->frame().x();
    for (const bool uses24 : {true, false}) {
        Utilities::setUse24HourClock(uses24);
        grid().reloadData();
        for (const TimeLineView* row : grid().timeCellList()) {
            const TextField& label = *row->timeLabel();
            SCOPED_TRACE(label.stringValue().toStdString());
            // The label's drawn line, moved from label coordinates into row coordinates.
            const QRectF line = label.drawnLineRect().translated(label.frame().topLeft());
            // If the drawn line were narrower than the measured text, the label would be cut
            // short.
            EXPECT_LE(TextMeasure::sizeOfText(label.stringValue(), label.textFont()).width(), line.width())
                << "not cut short";
            EXPECT_LT(line.right(), marker) << "clear of the marker's dot";
            EXPECT_GE(line.top(), 0);
            // The whole line stays inside its own row of 46.
            EXPECT_LE(line.bottom(), CalendarView::hourHeight);
        }
    }
}

TEST_F(CalendarViewTest, EventsStartingTogetherShareTheWidthAndOverlapsAreIndented)
{
    addEvent(QStringLiteral("nine"), localDate(2014, 1, 15, 9), localDate(2014, 1, 15, 9, 50));
    addEvent(QStringLiteral("nine ten"), localDate(2014, 1, 15, 9, 10), localDate(2014, 1, 15, 9, 40));
    grid().reloadData();
    const double a = available();
    ASSERT_EQ(grid().eventBoxes().size(), 2u);
    // For 9:00 to 9:50, y = 9 * 46 + 23 = 437 and height = 50 * 46 / 60 ≈ 38.3. Each hour's line
    // sits half a row, 23 points, into its row.
    EXPECT_EQ(boxNamed(QStringLiteral("nine"))->frame(), QRectF(55, 9 * 46 + 23, a / 2 - 2, 50 * 46 / 60.0));
    // A start ten minutes later still puts the box in the same group, so it takes the right half.
    EXPECT_EQ(boxNamed(QStringLiteral("nine ten"))->frame().x(), 55 + a / 2);
    EXPECT_EQ(boxNamed(QStringLiteral("nine ten"))->frame().width(), a / 2 - 2);
    EXPECT_TRUE(grid().eventList().isEmpty()) << "the layout takes every event off its working list";

    // Shown in Paris, a New York event at 9:30 by Paris clocks (3:30 by its
    // own) comes after the two by its shown time: they still share the
    // width, and it is indented under them.
    setting().setTzSupport(1);
    // Zone support is on, with the fixture zone as the shown one.
    setting().setCurrentTZ(parisZone);
    // Created in the fixture zone and then moved to New York, so its stored 3:30 is read as New
    // York time.
    const TaskPtr newYork = addEvent(QStringLiteral("New York"), localDate(2014, 1, 15, 3, 30), localDate(2014, 1, 15, 4));
    newYork->setTz(dataManager().getTimeZoneId(QStringLiteral("America/New_York")));
    // The zone change is written again, so the reload reads it.
    ASSERT_TRUE(newYork->dehydrate());
    grid().reloadData();
    ASSERT_EQ(grid().eventBoxes().size(), 3u);
    EXPECT_EQ(boxNamed(QStringLiteral("nine"))->frame(), QRectF(55, 9 * 46 + 23, a / 2 - 2, 50 * 46 / 60.0));
    EXPECT_EQ(boxNamed(QStringLiteral("nine ten"))->frame().x(), 55 + a / 2);
    // y = 9.5 * 46 + 23 = 460, and 30 minutes give a height of 23. It starts while the 9:00 box is
    // still running, hence x 60 and width a - 7.
    EXPECT_EQ(boxNamed(QStringLiteral("New York"))->frame(), QRectF(60, 9.5 * 46 + 23, a - 7, 23));

    // On the autumn night both passes of 02:00 are drawn at one height:
    // their events stand side by side, not one over the other.
    showDay(localDate(2014, 10, 26));
    // Midnight UTC of the change night. The three events start 0, 0.5 and 1 hour after it, and
    // each runs 15 minutes.
    const Date summerTwo = GregorianCalendar::dateFromFields(2014, 10, 26, 0, 0, 0, QTimeZone::utc());
    for (const auto& [name, hours] : {std::pair{"summer two", 0.0}, {"summer half past", 0.5}, {"winter two", 1.0}})
        addEvent(QString::fromLatin1(name), summerTwo.dateByAddingTimeInterval(hours * 3600),
                 summerTwo.dateByAddingTimeInterval(hours * 3600 + 900));
    grid().reloadData();
    ASSERT_EQ(grid().eventBoxes().size(), 3u);
    // Both 2:00 events land at y 2 * 46 + 23 = 115 and split the width like a group that starts
    // together.
    EXPECT_EQ(boxNamed(QStringLiteral("summer two"))->frame().topLeft(), QPointF(55, 2 * 46 + 23));
    EXPECT_EQ(boxNamed(QStringLiteral("winter two"))->frame().topLeft(), QPointF(55 + a / 2, 2 * 46 + 23));
    EXPECT_EQ(boxNamed(QStringLiteral("summer half past"))->frame().y(), 2.5 * 46 + 23);
}

// Shown in Paris, a daily series of another zone is on the day of its shown
// times: New York's 20:00 is Paris's 02:00 the day after, Tokyo's 06:00
// Paris's 22:00 the day before.
TEST_F(CalendarViewTest, ASeriesOfAnotherZoneIsOnTheDayOfItsShownTimes)
{
    setting().setTzSupport(1);
    setting().setCurrentTZ(parisZone);
    // Each tuple gives the zone, the series' start hour in that zone, and the row expected on the
    // shown day.
    for (const auto& [zone, hour, shownHour] : {std::tuple{"America/New_York", 20, 2}, {"Asia/Tokyo", 6, 22}}) {
        // A one-hour series that starts earlier than the shown day, so the box on the grid is one
        // of its repeats.
        const TaskPtr series = addEvent(QString::fromLatin1(zone), localDate(2014, 1, 10, hour), localDate(2014, 1, 10, hour + 1));
        series->setTz(dataManager().getTimeZoneId(QString::fromLatin1(zone)));
        series->setRepeatType(1);
        series->setIsRepeatForever(1);
        // Repeats count from the first occurrence.
        series->setRepeatStartDate(series->startTime());
        ASSERT_TRUE(series->dehydrate());
        grid().reloadData();
        ASSERT_EQ(grid().eventBoxes().size(), 1u) << zone;
        // For New York, 2 * 46 + 23 = 115; for Tokyo, 22 * 46 + 23 = 1035.
        EXPECT_EQ(grid().eventBoxes().front()->frame().y(), shownHour * 46 + 23) << zone;
        // Mode 1 takes the series back off the working list, so the next zone's series is the only
        // box.
        dataManager().doWithAllTasksEventsAdes(TaskList{series}, 1);
    }
}

TEST_F(CalendarViewTest, AGroupStartingUnderARunningBoxIsIndentedUntilAFreeStart)
{
    addEvent(QStringLiteral("A"), localDate(2014, 1, 15, 9), localDate(2014, 1, 15, 11));
    addEvent(QStringLiteral("B"), localDate(2014, 1, 15, 10), localDate(2014, 1, 15, 10, 30));
    addEvent(QStringLiteral("C"), localDate(2014, 1, 15, 12), localDate(2014, 1, 15, 13));
    grid().reloadData();
    const double a = available();
    // A runs from 9 to 11 with the column to itself. B starts at 10 while A is running and is
    // indented. C starts at 12, after A has ended, and gets the full a - 2 again.
    EXPECT_EQ(boxNamed(QStringLiteral("A"))->frame().x(), 55);
    EXPECT_EQ(boxNamed(QStringLiteral("B"))->frame().x(), 60);
    EXPECT_EQ(boxNamed(QStringLiteral("B"))->frame().width(), a - 7);
    EXPECT_EQ(boxNamed(QStringLiteral("C"))->frame().x(), 55);
    EXPECT_EQ(boxNamed(QStringLiteral("C"))->frame().width(), a - 2);
}

TEST_F(CalendarViewTest, BoxesAcrossMidnightAndShortOnesKeepTheirPlaceOnTheDay)
{
    const Date day = localDate(2014, 1, 15);
    struct Case {
        const char* name;
        Date start, end;
        double y, height;
        Date on;  // the shown day; none: 15 January
    };
    const Date firstHalfPastTwo = Date::dateWithTimeIntervalSince1970(1824942600);  // 00:30 UTC, 02:30 summer time
    // Each case gives the expected y and height. Across a clock change, the height follows the
    // drawn rows, not the elapsed time: 1:00 to 4:00 is 3 * 46 = 138 in spring and in autumn
    // alike.
    const Case cases[] = {
        {"from the day before", localDate(2014, 1, 14, 22), localDate(2014, 1, 15, 1), 23, 46, {}},
        {"into the next day", localDate(2014, 1, 15, 23), localDate(2014, 1, 16, 2), 23 * 46 + 23, 46, {}},
        {"five minutes", localDate(2014, 1, 15, 8), localDate(2014, 1, 15, 8, 5), 8 * 46 + 23, 23, {}},
        {"ends at the day's midnight", localDate(2014, 1, 14, 23), day, 23, 23, {}},
        {"ends before it starts", localDate(2014, 1, 15, 14), localDate(2014, 1, 15, 13), 14 * 46 + 23, 23, {}},
        {"1:00 to 4:00 over Paris's spring change: three rows", localDate(2027, 3, 28, 1), localDate(2027, 3, 28, 4),
         46 + 23, 3 * 46, localDate(2027, 3, 28)},
        {"1:00 to 4:00 over Paris's autumn change: three rows", localDate(2027, 10, 31, 1), localDate(2027, 10, 31, 4),
         46 + 23, 3 * 46, localDate(2027, 10, 31)},
        // From the first 02:30 of Paris's repeated autumn hour to the second.
        {"an hour from 02:30 in Paris's repeated hour: an hour", firstHalfPastTwo, firstHalfPastTwo.dateByAddingTimeInterval(3600),
         2.5 * 46 + 23, 46, localDate(2027, 10, 31)},
    };
    for (const Case& c : cases) {
        // An empty on-date reads as false here and falls back to the fixture's day.
        const CalendarView::BoxPlacement place = CalendarView::placementOfEvent(c.start, c.end, c.on ? c.on : day);
        // A box that starts before the day is clipped to the top line: 22:00 to 1:00 gives y 23
        // and height 46. Zero and negative lengths get the minimum of 23.
        EXPECT_EQ(place.y, c.y) << c.name;
        EXPECT_EQ(place.height, c.height) << c.name;
        // 1127 = 24 * 46 + 23 is the closing midnight line. "into the next day" reaches it
        // exactly, at 1081 + 46.
        EXPECT_LE(place.y + place.height, 1127) << c.name;
    }

    // On the grid: a one-off event ending at the day's midnight is not on
    // the day at all; one starting the day before is.
    addEvent(QStringLiteral("late"), localDate(2014, 1, 14, 23), day);
    addEvent(QStringLiteral("overnight"), localDate(2014, 1, 14, 22), localDate(2014, 1, 15, 1));
    grid().reloadData();
    // Even though placementOfEvent gives it a half-row box, an event that ends exactly at the
    // day's midnight is not laid out on the day.
    EXPECT_EQ(boxNamed(QStringLiteral("late")), nullptr);
    ASSERT_NE(boxNamed(QStringLiteral("overnight")), nullptr);
    EXPECT_EQ(boxNamed(QStringLiteral("overnight"))->frame().y(), 23);
}

TEST_F(CalendarViewTest, TheTimeLineShowsOnTodayAndItsTimerRunsOverTheComingWeek)
{
    // Records, by name, the main-view calls the grid makes.
    RecordingMainView mainView;
    grid().reloadData();  // today, 10:07
    EXPECT_FALSE(grid().currentIndicatorView()->isHidden());
    EXPECT_TRUE(grid().isTimeLineTimerRunning());
    // The first time-line call comes straight from the reload.
    EXPECT_EQ(mainView.calls(), QStringList{QStringLiteral("timeLine")}) << "once at once";
    // Each advance of 60 fires the timer once, so two advances add two calls.
    m_scheduler.advance(60);
    m_scheduler.advance(60);
    EXPECT_EQ(mainView.calls().size(), 3) << "then every minute";

    // 10:07 in hours: y = round(10.1167 * 46 + 23 - 5) = round(483.37) = 483.
    grid().refreshTimeLine(10 + 7 / 60.0);
    EXPECT_EQ(grid().currentIndicatorView()->frame().y(), std::round((10 + 7 / 60.0) * 46 + 23 - 5));

    // On a later day within the week, the line is hidden but the timer keeps running.
    showDay(localDate(2014, 1, 18));  // today + 3
    grid().reloadData();
    EXPECT_TRUE(grid().currentIndicatorView()->isHidden());
    EXPECT_TRUE(grid().isTimeLineTimerRunning());

    // A week ahead and the day before both stop the timer, so two more minutes bring no call.
    for (const Date& day : {localDate(2014, 1, 22), localDate(2014, 1, 14)}) {  // today + 7, yesterday
        showDay(day);
        grid().reloadData();
        EXPECT_FALSE(grid().isTimeLineTimerRunning());
        const qsizetype before = mainView.calls().size();
        m_scheduler.advance(120);
        EXPECT_EQ(mainView.calls().size(), before) << "a stopped timer stays stopped";
    }
}

TEST_F(CalendarViewTest, AReloadStartedDuringAReloadOnlyClearsTheSelection)
{
    // The main view's time-line call comes in the middle of the reload; a
    // reload asked for there must not start over.
    class ReloadingMainView : public RecordingMainView {
    public:
        // The grid to reload from inside the call; while it is null, the override only records.
        CalendarView* grid = nullptr;
        int nested = 0;
        void refreshTimeLine() override
        {
            RecordingMainView::refreshTimeLine();
            // Reloads only on the first call, so the nested reload cannot start yet another one.
            if (grid && nested++ == 0) grid->reloadData();
        }
    };
    addEvent(QStringLiteral("A"), localDate(2014, 1, 15, 9), localDate(2014, 1, 15, 10));
    grid().reloadData();
    // A selection that the nested reload must clear.
    grid().selectTask(boxNamed(QStringLiteral("A")));
    ASSERT_NE(grid().selectedItem(), nullptr);

    ReloadingMainView mainView;
    mainView.grid = &grid();
    grid().reloadData();
    // The nested reload was asked for exactly once.
    EXPECT_EQ(mainView.nested, 1);
    EXPECT_EQ(grid().eventBoxes().size(), 1u) << "one layout, not two";
    EXPECT_EQ(grid().selectedItem(), nullptr);
    EXPECT_FALSE(grid().isLoading());
}

TEST_F(CalendarViewTest, PlannedTasksArePouredIntoTheOpenSlotsInOrder)
{
    const QString wednesday = Utilities::getWeekDayName(localDate(2014, 1, 15));
    const TaskPtr first = plannedTask(901, QStringLiteral("Report"), 60);
    const TaskPtr second = plannedTask(902, QStringLiteral("Mail"), 30);
    // Both lists are keyed by weekday name, so they apply to the fixture's Wednesday.
    dataManager().setSevenDaysTaskList(CoreData::WeekdayTaskLists{{wednesday, {first, second}}});
    dataManager().setSevenDaysOpenTimeSlotsList(
        CoreData::WeekdayTimeSlots{{wednesday, {slot(9 * 60, 9 * 60 + 45), slot(10 * 60, 12 * 60)}}});
    grid().reloadData();

    const double w = grid().documentWidth();
    // Pieces sit right of the middle: x = round(w/2 - 50) + 2, and the width is round(w/2 + 50) -
    // 3.
    const double x = std::round(w * 0.5 - 50) + 2;
    const double width = std::round(w * 0.5 + 50) - 3;
    ASSERT_EQ(grid().taskPieces().size(), 3u);
    // Report's 60 minutes: 45 in the 9:00 slot (y 437, height round(34.5) = 35), then the other 15
    // at 10:00 (y 483, height round(11.5) = 12).
    EXPECT_EQ(grid().taskPieces()[0]->frame(), QRectF(x, std::round(9 * 46 + 23.0), width, std::round(45 * 46 / 60.0)));
    EXPECT_EQ(grid().taskPieces()[1]->frame(), QRectF(x, 483, width, std::round(15 * 46 / 60.0)));
    // Mail follows at 10:15: round(10.25 * 46 + 23) = round(494.5) = 495.
    EXPECT_EQ(grid().taskPieces()[2]->frame().y(), std::round(10.25 * 46 + 23));
    EXPECT_EQ(grid().taskPieces()[2]->task(), second) << "pieces hold the planned record itself";
    // One line joins Report's two pieces: 3 wide near the right edge, from the first piece's
    // bottom at 437 + 35 = 472 down to 483.
    ASSERT_EQ(grid().linkLines().size(), 1u);
    const QRectF line = grid().linkLines()[0]->frame();
    EXPECT_EQ(line.x(), std::round(w - 15));
    EXPECT_EQ(line.width(), 3);
    EXPECT_EQ(line.y(), grid().taskPieces()[0]->frame().bottom());
    EXPECT_EQ(line.bottom(), 483) << "down to the 10:00 line";
    EXPECT_FALSE(grid().taskPieces()[0]->isSquareBox());

    // The planner's slots are untouched by the pour.
    EXPECT_EQ(dataManager().sevenDaysOpenTimeSlotsList()->value(wednesday).front().startTimeInMinutes(), 9 * 60);
}

TEST_F(CalendarViewTest, ShortSlotsAndShortTasksUseTimeWithoutPieces)
{
    const QString wednesday = Utilities::getWeekDayName(localDate(2014, 1, 15));
    const TaskPtr quick = plannedTask(903, QStringLiteral("Quick"), 10);
    const TaskPtr forty = plannedTask(904, QStringLiteral("Forty"), 40);
    const TaskPtr done = plannedTask(905, QStringLiteral("Done"), 60);
    // Done (status 1) and Open (no duration) take no time; that is why Forty starts at 9:10, right
    // after Quick's ten minutes.
    done->setStatus(1);
    const TaskPtr open = plannedTask(906, QStringLiteral("Open"), 0);
    open->setHasDuration(0);
    const TaskPtr last = plannedTask(907, QStringLiteral("Last"), 20);
    dataManager().setSevenDaysTaskList(CoreData::WeekdayTaskLists{{wednesday, {quick, done, open, forty, last}}});
    // 10 minutes at 9:00 for Quick; 8:50 to 9:00 is too short for Forty's
    // first piece, so its 30 remaining minutes go to 13:00.
    dataManager().setSevenDaysOpenTimeSlotsList(
        CoreData::WeekdayTimeSlots{{wednesday, {slot(9 * 60, 9 * 60 + 20), slot(13 * 60, 13 * 60 + 30)}}});
    grid().reloadData();
    // Quick: no piece (10 minutes), but Forty starts at 9:10 with 10
    // minutes left in the slot: no piece there either, 30 minutes at 13:00.
    ASSERT_EQ(grid().taskPieces().size(), 1u);
    EXPECT_EQ(grid().taskPieces()[0]->task(), forty);
    // Forty's remaining 30 minutes fill the 13:00 slot at y = 13 * 46 + 23 = 621.
    EXPECT_EQ(grid().taskPieces()[0]->frame().y(), std::round(13 * 46 + 23.0));
    EXPECT_TRUE(grid().linkLines().empty()) << "no line before the first visible piece";

    // The slots ran out in Forty: Last gets nothing.
    for (const QPointer<TaskView>& piece : grid().taskPieces()) EXPECT_NE(piece->task(), last);

    // No pieces without showTask, a week ahead, or before today.
    setting().setShowTask(0);
    grid().reloadData();
    EXPECT_TRUE(grid().taskPieces().empty());
    setting().setShowTask(1);
    for (const Date& day : {localDate(2014, 1, 22), localDate(2014, 1, 14)}) {
        showDay(day);
        // Each day gets lists under its own weekday name, so an empty result comes from the day,
        // not from a list missing for it.
        dataManager().setSevenDaysTaskList(
            CoreData::WeekdayTaskLists{{Utilities::getWeekDayName(day), {plannedTask(908, QStringLiteral("X"), 30)}}});
        dataManager().setSevenDaysOpenTimeSlotsList(
            CoreData::WeekdayTimeSlots{{Utilities::getWeekDayName(day), {slot(9 * 60, 12 * 60)}}});
        grid().reloadData();
        EXPECT_TRUE(grid().taskPieces().empty());
    }
}

TEST_F(CalendarViewTest, MustDoTasksComeFirstInTheFiltersOrder)
{
    const QString wednesday = Utilities::getWeekDayName(localDate(2014, 1, 15));
    TaskPtr a = plannedTask(911, QStringLiteral("A"), 30);
    TaskPtr b = plannedTask(912, QStringLiteral("B"), 30);
    TaskPtr c = plannedTask(913, QStringLiteral("C"), 30);
    a->setNpSortOrder(3);
    b->setNpSortOrder(1);
    c->setNpSortOrder(2);
    c->setNpIsMustDo(true);
    // With these filter and must-do settings, the pour follows the sort order with must-do tasks
    // first: C, then B (order 1), then A (order 3).
    dataManager().setTaskFilterMenuIndex(6);
    setting().setMustDo(2);
    dataManager().setSevenDaysTaskList(CoreData::WeekdayTaskLists{{wednesday, {a, b, c}}});
    dataManager().setSevenDaysOpenTimeSlotsList(CoreData::WeekdayTimeSlots{{wednesday, {slot(9 * 60, 12 * 60)}}});
    grid().reloadData();
    ASSERT_EQ(grid().taskPieces().size(), 3u);
    EXPECT_EQ(grid().taskPieces()[0]->task(), c);
    EXPECT_EQ(grid().taskPieces()[1]->task(), b);
    EXPECT_EQ(grid().taskPieces()[2]->task(), a);
    // The filter index is set back to 0 before the test ends.
    dataManager().setTaskFilterMenuIndex(0);
}

TEST_F(CalendarViewTest, SelectingABoxHighlightsEveryBoxOfItsItemOnly)
{
    const QString wednesday = Utilities::getWeekDayName(localDate(2014, 1, 15));
    const TaskPtr task = plannedTask(921, QStringLiteral("Split"), 60);
    dataManager().setSevenDaysTaskList(CoreData::WeekdayTaskLists{{wednesday, {task}}});
    // A 60-minute task over two 30-minute slots gives two pieces of one item, plus an unrelated
    // event box.
    dataManager().setSevenDaysOpenTimeSlotsList(
        CoreData::WeekdayTimeSlots{{wednesday, {slot(9 * 60, 9 * 60 + 30), slot(11 * 60, 12 * 60)}}});
    addEvent(QStringLiteral("Other"), localDate(2014, 1, 15, 14), localDate(2014, 1, 15, 15));
    grid().reloadData();
    ASSERT_EQ(grid().taskPieces().size(), 2u);
    // Selecting either piece highlights every piece of the same task.
    grid().selectTask(grid().taskPieces()[1]);
    EXPECT_TRUE(grid().taskPieces()[0]->isHighlight());
    EXPECT_TRUE(grid().taskPieces()[1]->isHighlight());
    EXPECT_FALSE(boxNamed(QStringLiteral("Other"))->isHighlight());
    // Selecting another item moves the highlight away and makes that box the selection.
    grid().selectTask(boxNamed(QStringLiteral("Other")));
    EXPECT_FALSE(grid().taskPieces()[0]->isHighlight());
    EXPECT_EQ(grid().selectedItem(), boxNamed(QStringLiteral("Other")));

    // Events are found and revealed; anything else is not.
    EXPECT_FALSE(grid().revealToEvent(task));
    RecordingMainView mainView;
    const TaskPtr other = boxNamed(QStringLiteral("Other"))->task();
    EXPECT_TRUE(grid().revealToEvent(other));
    // Revealing an event asks the main view to reload its left page.
    EXPECT_TRUE(mainView.calls().contains(QStringLiteral("reloadLeftPage")));
}

TEST_F(CalendarViewTest, DayNavigationMovesByCalendarDaysAcrossDaylightSaving)
{
    // Paris moves its clocks forward on 30 March 2014: that day is 23 hours.
    RecordingMainView mainView;
    showDay(localDate(2014, 3, 30));
    // Paris has a 23-hour day here. Stepping 24 hours back from the midnight that follows it would
    // land at 23:00 two days earlier. The grid moves by calendar day, so one step goes forward a
    // day and two steps back reach the day before the change.
    grid().goNext();
    EXPECT_EQ(m_monthView->monthCalendarView()->currentDay(), localDate(2014, 3, 31));
    grid().goPrev();
    grid().goPrev();
    EXPECT_EQ(m_monthView->monthCalendarView()->currentDay(), localDate(2014, 3, 29));
    // Across a month's end the main view reloads what shows the day.
    showDay(localDate(2014, 1, 31));
    // Crossing the month's end changes the month calendar's page, which triggers the main-view
    // reload checked below.
    grid().goNext();
    EXPECT_EQ(m_monthView->monthCalendarView()->currentDay(), localDate(2014, 2, 1));
    EXPECT_TRUE(mainView.calls().contains(QStringLiteral("reloadLeftPage")));
}

TEST_F(CalendarViewTest, RefreshingChangedRecordsKeepsAnInstanceAnInstance)
{
    // A daily series from Monday; Wednesday shows its third occurrence.
    auto series = std::make_shared<Task>();
    series->setTaskType(0);
    series->setTaskName(QStringLiteral("Standup"));
    series->setCalendarId(1);
    series->setStartTime(localDate(2014, 1, 13, 9));
    series->setEndTime(localDate(2014, 1, 13, 9, 15));
    series->setRepeatType(1);
    series->setRepeatStartDate(localDate(2014, 1, 13, 9));
    // Parent -1 here; the occurrence's item later reports the series' key as its parent.
    series->setParentId(-1);
    ASSERT_TRUE(series->insertIntoDatabase());
    ASSERT_TRUE(series->dehydrate());
    dataManager().doWithAllTasksEventsAdes(TaskList{series}, 0);
    grid().reloadData();
    TaskView* box = boxNamed(QStringLiteral("Standup"));
    ASSERT_NE(box, nullptr);
    const qint64 instanceKey = box->task()->primaryKey();
    // The box shows an occurrence, whose key is negative, not the stored series.
    ASSERT_LT(instanceKey, 0);

    series->setTaskName(QStringLiteral("Daily standup"));
    ASSERT_TRUE(series->dehydrate());
    // A targeted reload: the keys of the changed records, as strings, each mapped to 1.
    grid().reloadData(QHash<QString, QVariant>{{QString::number(series->primaryKey()), 1}});
    EXPECT_EQ(box->task()->taskName(), QStringLiteral("Daily standup"));
    EXPECT_EQ(box->task()->primaryKey(), instanceKey) << "still the instance";
    EXPECT_EQ(box->task()->parentId(), series->primaryKey());
    // The refreshed item is still the shown day's occurrence at 9:00, not the series' first.
    EXPECT_EQ(box->task()->startTime(), localDate(2014, 1, 15, 9));
}

// A reload binds the boxes of the last load again to their items: a kept box
// shows its item as it is now, where it is now, and a box whose item left
// the day goes.
TEST_F(CalendarViewTest, AReloadKeepsTheBoxOfAnItemAndShowsItsChanges)
{
    const TaskPtr renamed = addEvent(QStringLiteral("standup"), localDate(2014, 1, 15, 9), localDate(2014, 1, 15, 10));
    const TaskPtr moved = addEvent(QStringLiteral("review"), localDate(2014, 1, 15, 11), localDate(2014, 1, 15, 12));
    const TaskPtr leaving = addEvent(QStringLiteral("lunch"), localDate(2014, 1, 15, 13), localDate(2014, 1, 15, 14));
    // A daily series from Monday 13th whose occurrence's editor is open.
    const TaskPtr series = addEvent(QStringLiteral("daily"), localDate(2014, 1, 13, 15), localDate(2014, 1, 13, 15, 30));
    series->setRepeatType(1);
    series->setIsRepeatForever(1);
    series->setRepeatStartDate(series->startTime());
    ASSERT_TRUE(series->dehydrate());
    m_pane->show();
    grid().reloadData();
    ASSERT_EQ(grid().eventBoxes().size(), 4u);
    const QPointer<TaskView> renamedBox = boxNamed(QStringLiteral("standup"));
    const QPointer<TaskView> movedBox = boxNamed(QStringLiteral("review"));
    const QPointer<TaskView> leavingBox = boxNamed(QStringLiteral("lunch"));
    const QPointer<TaskView> seriesBox = boxNamed(QStringLiteral("daily"));
    ASSERT_TRUE(renamedBox && movedBox && leavingBox && seriesBox);
    // Opens the editor of the series occurrence's box, which must survive the reload below.
    seriesBox->popupEditDetail();
    ASSERT_TRUE(seriesBox->hasOpenEditor());

    renamed->setTaskName(QStringLiteral("stand-up"));
    moved->setStartTime(localDate(2014, 1, 15, 16));
    moved->setEndTime(localDate(2014, 1, 15, 17));
    leaving->setStartTime(localDate(2014, 1, 16, 13));
    leaving->setEndTime(localDate(2014, 1, 16, 14));
    // Another program moves the series half an hour on.
    series->setStartTime(localDate(2014, 1, 13, 15, 30));
    series->setEndTime(localDate(2014, 1, 13, 16));
    series->setRepeatStartDate(series->startTime());
    // Every change is written, so the reload reads all four.
    for (const TaskPtr& item : {renamed, moved, leaving, series}) ASSERT_TRUE(item->dehydrate());
    // A new event on the day, which must get a fresh box.
    addEvent(QStringLiteral("call"), localDate(2014, 1, 15, 18), localDate(2014, 1, 15, 19));
    grid().reloadData();

    // Still four boxes: lunch has left the day and call has joined it.
    ASSERT_EQ(grid().eventBoxes().size(), 4u);
    struct Expected {
        const char* name;
        TaskView* keptBox;  // null: a box of its own
        double y;
    };
    const Expected expected[] = {
        {"stand-up", renamedBox, 9 * 46 + 23},
        {"review", movedBox, 16 * 46 + 23},
        {"call", nullptr, 18 * 46 + 23},
        // Its editor stays open with what was typed.
        {"daily", seriesBox, 15.5 * 46 + 23},
    };
    for (const Expected& e : expected) {
        TaskView* box = boxNamed(QString::fromUtf8(e.name));
        ASSERT_TRUE(box) << e.name;
        if (e.keptBox) {
            EXPECT_EQ(box, e.keptBox) << e.name << " keeps its box";
        }
        // A kept box shows its item's current name, not the one it was built with.
        EXPECT_TRUE(box->taskNameLabel()->stringValue().contains(QString::fromUtf8(e.name))) << e.name;
        // A kept box is laid out again at its item's new time, for example review at 16 * 46 + 23
        // = 759.
        EXPECT_EQ(box->frame().y(), e.y) << e.name;
        EXPECT_FALSE(box->isHidden()) << e.name;
    }
    EXPECT_TRUE(seriesBox && seriesBox->hasOpenEditor());
    EXPECT_FALSE(boxNamed(QStringLiteral("standup"))) << "no box shows the old name";
    EXPECT_FALSE(boxNamed(QStringLiteral("lunch")));
    // The QPointer is null if the box was destroyed; if it still exists, it must no longer share
    // the day's parent.
    if (leavingBox) {
        EXPECT_NE(leavingBox->parentWidget(), renamedBox->parentWidget()) << "the left box leaves the day";
    }
}

TEST_F(CalendarViewTest, AReloadKeepsThePiecesOfAPlannedTaskAndItsLine)
{
    const QString wednesday = Utilities::getWeekDayName(localDate(2014, 1, 15));
    const TaskPtr report = plannedTask(911, QStringLiteral("Report"), 60);
    const TaskPtr mail = plannedTask(912, QStringLiteral("Mail"), 30);
    const TaskPtr call = plannedTask(913, QStringLiteral("Call"), 30);
    // Sets both Wednesday lists and reloads. The slots are the same on every call, so Report's
    // pieces fall in the same places each time.
    const auto pour = [&](const TaskList& tasks) {
        dataManager().setSevenDaysTaskList(CoreData::WeekdayTaskLists{{wednesday, tasks}});
        dataManager().setSevenDaysOpenTimeSlotsList(
            CoreData::WeekdayTimeSlots{{wednesday, {slot(9 * 60, 9 * 60 + 45), slot(10 * 60, 12 * 60)}}});
        grid().reloadData();
    };
    pour({report, mail});
    ASSERT_EQ(grid().taskPieces().size(), 3u);
    ASSERT_EQ(grid().linkLines().size(), 1u);
    // A copy of the piece pointers, kept to compare identity after the next pour.
    const std::vector<QPointer<TaskView>> last = grid().taskPieces();
    const QPointer<TaskLinkLine> line = grid().linkLines()[0];

    // Mail is replaced by Call, which is also 30 minutes, so the third piece lands where Mail's
    // was.
    pour({report, call});
    const auto& pieces = grid().taskPieces();
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0], last[0]) << "Report's first piece is kept";
    EXPECT_EQ(pieces[1], last[1]) << "and its second";
    EXPECT_EQ(grid().linkLines()[0], line) << "and the line between them";
    EXPECT_EQ(pieces[2]->task(), call);
    EXPECT_NE(pieces[2], last[2]) << "Call has a piece of its own, not Mail's";
    // Mail's old piece may already be destroyed; if it still exists, it must be off the day.
    if (last[2]) {
        EXPECT_NE(last[2]->parentWidget(), pieces[0]->parentWidget()) << "Mail's piece leaves the day";
    }

    setting().setShowTask(0);
    grid().reloadData();
    EXPECT_TRUE(grid().taskPieces().empty());
    EXPECT_TRUE(grid().linkLines().empty());
    // The QPointer becomes null only once the line is destroyed, so a deferred deletion would
    // leave it set here.
    EXPECT_FALSE(line) << "a line left over goes at once";
    setting().setShowTask(1);
}
