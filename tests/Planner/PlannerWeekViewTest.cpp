/*
 * Tests the week planner against a test database, a fixed clock and fixed settings. The fixture
 * builds a planner next to a real mini month, and `show` makes a day current in that month and
 * reloads the planner. Helpers store items, collect a pane's item views and run a drag and drop
 * synchronously through the drag source's runner. Each test then checks frames, lists, titles,
 * scroll offsets, alerts or the rows saved in the database. `SetUp` sets every setting before the
 * planner exists, and `TearDown` destroys the planner and flushes deferred deletes before it
 * clears the scheduler.
 */
#include "PlannerWeekView.h"

#include "../Model/TaskTestFixture.h"
#include "Button.h"
#include "Clicks.h"
#include "CoreData.h"
#include "CurrentTimeIndicatorView.h"
#include "DetailViewController.h"
#include "DragSource.h"
#include "EventDetailView.h"
#include "CustomTextView.h"
#include "Event.h"
#include "GregorianCalendar.h"
#include "MonthCalendarView.h"
#include "MonthView.h"
#include "PlannerCellView.h"
#include "PlannerWeekLayout.h"
#include "PlannerItemTestFixture.h"
#include "RecordingICalSync.h"
#include "ScrollView.h"
#include "Screenshot.h"
#include "ScriptedAlertPresenter.h"
#include "TaskListTableView.h"
#include "TaskView.h"
#include "TextField.h"
#include "TextTable.h"
#include "TimeLineView.h"

#include <QDropEvent>
#include <QMouseEvent>
#include <QMimeData>

#include <algorithm>
#include <tuple>

namespace PlannerWeekViewTests {

// Builds a date from calendar fields with the seconds at zero. The hour and minute default to
// zero, so `day(2024, 4, 10)` is the start of that day, as the tests compare it.
Date day(int year, int month, int dayOfMonth, int hour = 0, int minute = 0)
{
    return GregorianCalendar::dateFromFields(year, month, dayOfMonth, hour, minute, 0);
}

// Looks up the localized string for a Latin-1 key, so expected titles and labels come from the
// same table the planner uses rather than from literal English.
QString text(const char* key)
{
    return TextTable::localizedString(QString::fromLatin1(key));
}

// A recording main view whose preferred language is whatever `lang` holds; it starts empty, and
// the title test sets it to "ja" before a reload.
struct LangMainView : RecordingMainView {
    QString preferredLang() const override { return lang; }
    QString lang;
};

// The week planner 760 × 600 (day columns 100 wide) beside a real mini
// month, over a test database: Paris (events of one zone, which group by
// quarter hour), the clock at Wednesday 10 April 2024 10:00, font size 13
// (band rows 22), a Sunday week start, pinned, the 24-hour clock.
class PlannerWeekViewTest : public TaskTest {
protected:
    // The planner is constructed last, after the zones are loaded, the current zone, scheduler,
    // clock, clock style, font size and pin are set and the recording sync is installed. The
    // hour-label test rebuilds the planner after changing the clock style, which is how these
    // settings reach a new planner.
    void SetUp() override
    {
        TaskTest::SetUp();
        dataManager().loadTimeZones();
        setting().setCurrentTZ(53392);
        Scheduler::setCurrent(&m_scheduler);
        Clock::setFixed(day(2024, 4, 10, 10));
        Utilities::setUse24HourClock(true);
        setting().setCurrentFontSize(13);
        setting().setIsWeekPlannerPinned(1);
        setting().setZvwUserName(QStringLiteral("me@example.com"));
        dataManager().setICalSync(std::make_unique<RecordingICalSync>());
        // The main view points at the fixture's mini month, whose calendar view `show` drives; the
        // planner's week follows that view's current day.
        m_mainView.plannerExpand = true;
        m_mainView.month = &m_panel;
        m_planner = std::make_unique<PlannerWeekView>(QRectF(0, 0, 760, 600));
    }
    // The planner goes first and the deferred deletes it queued are run at once, while the
    // scheduler is still installed; only then is the scheduler cleared and the base fixture torn
    // down.
    void TearDown() override
    {
        m_planner.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Scheduler::setCurrent(nullptr);
        TaskTest::TearDown();
    }

    // Sets the month shown in the mini month and its current day (the second argument is false),
    // then reloads. For example, showing Wednesday 10 April gives the week Sunday 7 to Saturday 13
    // April, with current day index 3.
    void show(const Date& date)
    {
        m_panel.monthCalendarView()->setMonthDate(date);
        m_panel.monthCalendarView()->setCurrentDay(date, false);
        m_planner->reloadData();
    }
    // Saves an item in calendar 1 and the current zone, named "Item", and hands it to the data
    // manager with 0. The tests pass type 0 for events, 1 for tasks and 3 for notes. Only type 1
    // gets a due end, at `end`. The duration is in minutes: 9:00 to 17:00 gives 28800 seconds / 60
    // = 480. The tests take items out again by passing them with 1.
    TaskPtr store(qint64 type, const Date& start, const Date& end, bool allDay = false)
    {
        auto item = std::make_shared<Task>();
        item->setTaskType(type);
        item->setTaskName(QStringLiteral("Item"));
        item->setCalendarId(1);
        item->setTz(setting().currentTZ());
        item->setIsADE(allDay);
        item->setStartTime(start);
        item->setEndTime(end);
        item->setDuration(qint64(end.timeIntervalSinceDate(start) / 60));
        item->setHasDue(type == 1);
        item->setDueEnd(type == 1 ? end : Date());
        EXPECT_TRUE(item->insertIntoDatabase() && item->dehydrate());
        dataManager().doWithAllTasksEventsAdes(TaskList{item}, 0);
        return item;
    }
    // Returns the pane's item views of the given class, in the pane's list order. A null pointer
    // in the list casts to null and is skipped. When `of` is given, only views whose item has the
    // same primary key are kept, which also matches copies of the item loaded separately.
    template <class ItemView>
    std::vector<ItemView*> views(PlannerBaseView* pane, const TaskPtr& of = nullptr) const
    {
        std::vector<ItemView*> found;
        for (const QPointer<View>& view : pane->taskList())
            if (auto* itemView = qobject_cast<ItemView*>(view.data()))
                if (!of || itemView->task()->primaryKey() == of->primaryKey()) found.push_back(itemView);
        return found;
    }

    // A drag from `source` whose image's top edge is at `imageTop` in the
    // pane, entering and dropped at x through the pane's own drop target (as
    // over its rows and item views). Answers (entered, dropped).
    std::pair<bool, bool> drop(PlannerBaseView* pane, double x, double imageTop, const TaskPtr& item, View* source)
    {
        // The payload carries the item the way a real paste does, so the pane decodes it as it
        // would a real drag.
        auto payload = std::make_unique<QMimeData>();
        Task::writeItemsToPasteboard(*payload, TaskList{item});
        std::pair<bool, bool> outcome{false, false};
        // The runner takes the place of the drag loop. The cursor point is the image's top plus
        // the session's hot spot, and the enter and drop events are sent straight to the pane. A
        // drag counts as entered only if it is accepted with some action other than ignore.
        DragSource::setRunner([&](DragSource::Drag& running) {
            const QPointF at(x, imageTop + DragSource::currentSession()->hotSpot.y());
            QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, running.payload.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(pane, &enter);
            QDropEvent dropped(at, Qt::MoveAction, running.payload.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(pane, &dropped);
            outcome = {(enter.isAccepted() && enter.dropAction() != Qt::IgnoreAction), dropped.isAccepted()};
            return DragSource::Outcome{outcome.second ? DragOperationGeneric : DragOperationNone, {}};
        });
        // A drag needs a dragging source; this one does nothing when the drag ends.
        struct Ending : DraggingSource {
            void draggingEnded(const QPointF&, unsigned) override {}
        } ending;
        // A left mouse-down stands as the event that starts the drag; the gray 20 × 40 image is
        // the drag's picture.
        Event press;
        press.type = EventType::LeftMouseDown;
        QImage image(20, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::gray);
        DragSource::beginDrag(source, &ending, std::move(payload), image, QPointF(0, 40), press, DragOperationGeneric);
        // The runner captures this call's locals by reference, so it is removed before they go out
        // of scope and before any later drag could call it.
        DragSource::setRunner({});
        return outcome;
    }

    // A manual scheduler runs queued work only when a test advances it, as the editor test does
    // after each reload.
    ManualScheduler m_scheduler;
    LangMainView m_mainView;
    // The real mini month, 280 × 243; `show` sets its calendar view's month and current day.
    MonthView m_panel{QRectF(0, 0, 280, 243)};
    // Held by pointer so that tests can build a fresh planner with other settings.
    std::unique_ptr<PlannerWeekView> m_planner;
};

TEST_F(PlannerWeekViewTest, PartsStandInTheirPlacesAndTheSplitterSharesTheHeight)
{
    show(day(2024, 4, 10));
    PlannerWeekView& p = *m_planner;
    // Seven headers, 100 wide, at y 40 and 23 high, starting at x 59.5. Column 3, for example,
    // starts at 359.5.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(p.header(i)->frame(), QRectF(59.5 + 100 * i, 40, 100, 23)) << i;
    EXPECT_EQ(std::make_tuple(p.header(0)->cellDate(), p.currentDayIndex(), p.header(3)->isToday()),
              std::make_tuple(day(2024, 4, 7), 3, true));
    // The band starts under the headers at 40 + 23 = 63. Collapsed it is 154 high, seven rows of
    // 22, so the splitter sits at 63 + 154 = 217. Its limits 195 and 327 are 63 + 132 and 63 +
    // 264.
    EXPECT_EQ(p.scrollPlannerPane()->frame(), QRectF(0, 63, 760, 154));
    EXPECT_EQ(p.plannerResizeView()->frame(), QRectF(59, 217, 701, 10));
    EXPECT_EQ(std::make_pair(p.plannerResizeView()->minY(), p.plannerResizeView()->maxY()), std::make_pair(195.0, 327.0));

    // The splitter's grip dragged: clamped to its limits, the band never
    // taller than itself (collapsed 154; expanded with nine rows, 198).
    for (int k = 0; k < 9; ++k) store(1, day(2024, 4, 9, 9), day(2024, 4, 9, 17));
    // Each case gives the band state, the grip's vertical move and the band height expected.
    // Collapsed, 154 + 50 stays at 154, and 154 − 30 gives 124, raised to the 132 minimum.
    // Expanded with nine rows, 198 + 100 is held to 198, and 198 − 100 gives 98, raised to 132.
    struct Case {
        bool expanded;
        double dy, bandHeight;
    } cases[] = {{false, 0, 154}, {false, 50, 154}, {false, -30, 132}, {true, 100, 198}, {true, -100, 132}};
    for (const Case& c : cases) {
        // The band is toggled only when its state differs from the case's, so the order of the
        // cases decides when it expands.
        if (p.plannerPane()->isExpand() != c.expanded) p.collapseExpandPlanner();
        // Frames are laid out again before the press, so the grip's rectangle matches the current
        // band height.
        p.resizeFrameOfEachParts();
        ItemPointer mouse(p.plannerResizeView());
        // The second argument is the press's timestamp.
        mouse.press(p.plannerResizeView()->rectForResize().center(), 1);
        mouse.moveBy(0, c.dy);
        mouse.release();
        EXPECT_EQ(p.scrollPlannerPane()->frame().height(), c.bandHeight) << c.expanded << " " << c.dy;
        // The splitter sits right under the band and the hour grid 10 below it. The grid takes the
        // rest of the 600 less 34 at the bottom; with the band at 154 that is y 227 and height
        // 339.
        EXPECT_EQ(p.plannerResizeView()->frame().y(), c.bandHeight + 63) << c.expanded << " " << c.dy;
        EXPECT_EQ(p.scrollWeeklyPane()->frame(), QRectF(0, c.bandHeight + 73, 760, 600 - c.bandHeight - 73 - 34));
    }
}

TEST_F(PlannerWeekViewTest, AReloadGathersTheWeekAndOpensOrRevealsItsItems)
{
    const TaskPtr mine = store(1, day(2024, 4, 9, 9), day(2024, 4, 9, 17));
    // This address differs from the fixture's user name only in letter case, and the check expects
    // the item left out of the band.
    mine->setAssigneeEmail(QStringLiteral("ME@example.com"));
    const TaskPtr finished = store(1, day(2024, 4, 8, 9), day(2024, 4, 8, 17));
    finished->setStatus(1);
    // An all-day event from Friday 5 to Monday 8 April shows only in the shown week's Sunday and
    // Monday columns: 60.5 to 258.5, two columns of 100 less 2.
    const TaskPtr trip = store(0, day(2024, 4, 5), day(2024, 4, 8, 23, 59), true);
    const TaskPtr meeting = store(0, day(2024, 4, 10, 14), day(2024, 4, 10, 15));
    store(0, day(2024, 4, 11, 22), day(2024, 4, 12, 2));
    std::vector<TaskPtr> thursday;
    // Seven tasks on Thursday need seven rows, but the collapsed band has room for seven rows only
    // with the last taken by the more button at y 132 = 6 × 22. That leaves six tasks shown and "1
    // more".
    for (int k = 0; k < 7; ++k) thursday.push_back(store(1, day(2024, 4, 11, 9), day(2024, 4, 11, 17)));
    show(day(2024, 4, 10));

    PlannerPane& band = *m_planner->plannerPane();
    EXPECT_TRUE(views<PlannerItemView>(&band, mine).empty()) << "assigned to me by someone else";
    EXPECT_EQ(band.lists()[PlannerWeekLayout::DoneTasks], std::vector<TaskPtr>{finished});
    ASSERT_EQ(views<PlannerItemView>(&band, trip).size(), 1u);
    EXPECT_EQ(views<PlannerItemView>(&band, trip).front()->frame(), QRectF(60.5, 0, 198, 21)) << "from column 0";
    ASSERT_EQ(band.moreButtons().size(), 1u);
    EXPECT_EQ(band.moreButtons().front()->title(), QStringLiteral("1 ") + text("moreText"));
    EXPECT_EQ(band.moreButtons().front()->frame().y(), 132);
    EXPECT_EQ(m_planner->title()->stringValue(), QStringLiteral("Apr 07 - Apr 13 | ") + text("plannerTitle"));
    // The meeting plus the event from Thursday 22:00 to Friday 2:00, which is cut at midnight into
    // one block on each day.
    EXPECT_EQ(views<PlannerWeeklyItemView>(m_planner->weeklyPane()).size(), 3u) << "with the midnight piece";
    m_planner->weeklyPane()->refreshTimeLine(10);
    saveScreenshot(m_planner.get(), QStringLiteral("planner-week-collapsed"));

    // Only events open from the grid; the item behind the more button is not revealed.
    m_planner->scrollWeeklyPane()->scrollToPoint(QPointF(0, 0));
    // A task does not open from the grid: neither the current day nor the scroll moves.
    EXPECT_FALSE(m_planner->weeklyPane()->showPopupEditDetail(finished));
    EXPECT_EQ(std::make_pair(m_panel.monthCalendarView()->currentDay(), m_planner->scrollWeeklyPane()->scrollOffset()),
              std::make_pair(day(2024, 4, 10), 0.0));
    // The seventh Thursday task sits behind the more button, so the band cannot reveal it. The
    // first one is in a shown row.
    EXPECT_FALSE(band.revealToItem(thursday.back()));
    EXPECT_TRUE(band.revealToItem(thursday.front()));
    // Opening the meeting selects its block and scrolls the 14:00 row to the top, 14 × 47 = 658
    // with rows 47 high, and the editor is requested once.
    EXPECT_TRUE(m_planner->weeklyPane()->showPopupEditDetail(meeting));
    PlannerWeeklyItemView* block = views<PlannerWeeklyItemView>(m_planner->weeklyPane(), meeting).at(0);
    EXPECT_EQ(m_planner->weeklyPane()->selectedItem(), block);
    EXPECT_EQ(m_planner->scrollWeeklyPane()->scrollOffset(), 14 * 47);
    EXPECT_EQ(block->detailViewController() ? block->detailViewController()->requestCount() : 0, 1);

    // Expanded by the button: every row shows.
    band.moreButtons().front()->performClick();
    // Expanded, the band holds all seven Thursday rows, 7 × 22 = 154, with no more button.
    EXPECT_EQ(m_planner->scrollPlannerPane()->frame().height(), 154) << "seven rows";
    saveScreenshot(m_planner.get(), QStringLiteral("planner-week-expanded"));

    // "ja": month name, day number and the day word, both ends.
    m_mainView.lang = QStringLiteral("ja");
    // The title is built on reload, so the language change needs one to show.
    m_planner->reloadData();
    EXPECT_EQ(m_planner->title()->stringValue(),
              QStringLiteral("Apr7%1 - Apr13%1 | ").arg(text("dayText")) + text("plannerTitle"));
    saveScreenshot(m_planner.get(), QStringLiteral("planner-week-ja-title"));
}

// Shown in Paris, a daily series of another zone has a block on every day
// of the week: New York's 20:00 is Paris's 02:00 the day after (Sunday's is
// Saturday's occurrence), Tokyo's 06:00 Paris's 23:00 the day before.
TEST_F(PlannerWeekViewTest, ADailySeriesOfAnotherZoneHasABlockOnEveryShownDay)
{
    // Zone support on: each item shows at its own zone's times, converted to the current zone.
    setting().setTzSupport(1);
    for (const auto& [zone, hour, shownHour] : {std::tuple{"America/New_York", 20, 2}, {"Asia/Tokyo", 6, 23}}) {
        // A daily series from 1 April, an hour long at `hour` in the zone given. Its occurrences
        // are told apart from other blocks by their parent key.
        const TaskPtr series = store(0, day(2024, 4, 1, hour), day(2024, 4, 1, hour + 1));
        series->setTz(dataManager().getTimeZoneId(QString::fromLatin1(zone)));
        series->setRepeatType(1);
        series->setIsRepeatForever(1);
        series->setRepeatStartDate(series->startTime());
        ASSERT_TRUE(series->dehydrate());
        show(day(2024, 4, 10));
        std::vector<Date> shown, expected;
        for (const PlannerWeeklyItemView* block : views<PlannerWeeklyItemView>(m_planner->weeklyPane()))
            if (block->task()->parentId() == series->primaryKey()) shown.push_back(block->task()->tzStartTime());
        // One block per column, Sunday 7 to Saturday 13 April, each at the hour expected in the
        // shown zone.
        for (int column = 0; column < 7; ++column) expected.push_back(day(2024, 4, 7 + column, shownHour));
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, expected) << zone;
        // Takes the series out of the data manager, so only the next zone's series is stored when
        // the next case runs.
        dataManager().doWithAllTasksEventsAdes(TaskList{series}, 1);
    }
}

TEST_F(PlannerWeekViewTest, NavigationMovesTheSelectedDayAndTheGridOpensNearTheHour)
{
    show(day(2024, 4, 10));
    // Expanded first, to show that a move to another week collapses the band again.
    m_planner->collapseExpandPlanner();
    ASSERT_TRUE(m_planner->plannerPane()->isExpand());
    m_planner->scrollWeeklyPane()->scrollToPoint(QPointF(0, 0));
    // Moves the mini month's day one week on, from 10 to 17 April, and asks the main view to
    // reload the planner, which the recorded call shows.
    m_planner->nextPrevWeek(2);
    EXPECT_FALSE(m_planner->plannerPane()->isExpand());
    EXPECT_EQ(Utilities::today(m_panel.monthCalendarView()->monthDate()), day(2024, 4, 17));
    EXPECT_EQ(Utilities::today(m_panel.monthCalendarView()->currentDay()), day(2024, 4, 17));
    EXPECT_TRUE(m_mainView.calls().contains(QStringLiteral("reloadPlanner 0")));
    m_planner->reloadData();
    EXPECT_EQ(m_planner->fromDate(), day(2024, 4, 14));
    // 423 = 9 × 47: a newly shown week puts the 9:00 row at the top when the clock reads 10:00.
    EXPECT_EQ(m_planner->scrollWeeklyPane()->scrollOffset(), 423) << "a new week opens near 10:00";
    Clock::setFixed(day(2024, 4, 10, 19));
    m_planner->scrollToCurrentTime();
    // 799 = 17 × 47: at 19:00 the top row is held at 17:00.
    EXPECT_EQ(m_planner->scrollWeeklyPane()->scrollOffset(), 799) << "after 18:00: 17:00 at the top";

    // With the week starting on Monday, a Sunday is the last of its week: 14 April belongs to the
    // week from Monday 8 April, at index 6.
    setting().setWeekStartDay(1);
    show(day(2024, 4, 14));
    EXPECT_EQ(std::make_pair(m_planner->fromDate(), m_planner->currentDayIndex()), std::make_pair(day(2024, 4, 8), 6))
        << "a selected Sunday ends its Monday week";
}

TEST_F(PlannerWeekViewTest, HourLabelsTheTimeLineAndTheFontSizeFollowTheSettings)
{
    // Rows 0, 12 and 24 are checked. Row 24 closes the day and is labeled like row 0.
    struct Case {
        bool uses24;
        QStringList labels;  // rows 0, 12, 24
    } cases[] = {{true, {QStringLiteral("0:00"), QStringLiteral("12:00"), QStringLiteral("0:00")}},
                 {false, {text("_12AMText"), text("_12PMText"), text("_12AMText")}}};
    for (const Case& c : cases) {
        Utilities::setUse24HourClock(c.uses24);
        // Rebuilt for each case, so the hour labels are made with that case's clock style.
        m_planner = std::make_unique<PlannerWeekView>(QRectF(0, 0, 760, 600));
        const auto& rows = m_planner->weeklyPane()->timeCellList();
        ASSERT_EQ(rows.size(), 25u);
        EXPECT_EQ(QStringList({rows[0]->timeLabel()->stringValue(), rows[12]->timeLabel()->stringValue(),
                               rows[24]->timeLabel()->stringValue()}),
                  c.labels);
        // Row 23 starts at 23 × 47 = 1081, and each row is 47 high and 759.5 wide.
        EXPECT_EQ(rows[23]->frame(), QRectF(0, 23 * 47, 759.5, 47));
        show(day(2024, 4, 10));
        saveScreenshot(m_planner.get(), QStringLiteral("planner-week-%1-hour").arg(c.uses24 ? 24 : 12));
    }
    WeeklyPane& grid = *m_planner->weeklyPane();
    // The indicator is placed at 9:25 on the grid, 453 from the top, and is shown while today is
    // in the week.
    grid.refreshTimeLine(9.25);
    EXPECT_EQ(std::make_pair(grid.currentIndicatorView()->frame().y(), grid.currentIndicatorView()->isHidden()),
              std::make_pair(453.0, false));
    // The week of 20 April runs from 14 to 20 April and does not hold 10 April, so the indicator
    // is hidden.
    show(day(2024, 4, 20));
    EXPECT_TRUE(grid.currentIndicatorView()->isHidden()) << "today is not in the shown week";

    // A new font size: chips at the new row height, the planner laid out again.
    for (int k = 0; k < 2; ++k) store(1, day(2024, 4, 16, 9), day(2024, 4, 16, 17));
    show(day(2024, 4, 17));
    setting().setCurrentFontSize(11);
    // The notification makes the planner read the new size. At font size 11 band rows are 20 high,
    // so the second chip stands at y 20, seven rows make 140 and the splitter sits at 63 + 140 =
    // 203.
    NotificationCenter::defaultCenter().postNotificationName(TaskView::currentFontSizeChangedNotification, nullptr);
    const std::vector<PlannerItemView*> chips = views<PlannerItemView>(m_planner->plannerPane());
    ASSERT_EQ(chips.size(), 2u);
    EXPECT_EQ(chips[1]->frame().y(), 20);
    EXPECT_EQ(m_planner->scrollPlannerPane()->frame().height(), 140);
    EXPECT_EQ(m_planner->plannerResizeView()->frame().y(), 203);
}

TEST_F(PlannerWeekViewTest, ADragOnTheEmptyGridSketchesGhostsAndMakesTheEvent)
{
    // Each case gives the day shown, the press point in the grid and a move made twice, then the
    // ghost frames and the event expected. In the first, the press at (170, 400) in Monday's
    // column ends after moving 200 across and 94 down in Wednesday's. That gives ghosts from the
    // press to the bottom of Monday (1175 = 25 × 47), all of Tuesday and Wednesday down to 494,
    // and an event from Monday 8:00 to Wednesday 10:00.
    struct Case {
        const char* name;
        Date shown;
        QPointF press, move;  // the move made twice
        std::vector<QRectF> ghosts;
        Date start, end;
    } cases[] = {
        {"over three days", day(2024, 4, 10), {170, 400}, {100, 47},
         {{160, 400, 100, 775}, {260, 0, 100, 1175}, {360, 0, 100, 494}}, day(2024, 4, 8, 8), day(2024, 4, 10, 10)},
        {"the Monday after the autumn change", day(2024, 10, 30), {170, 400}, {0, 23.5}, {{160, 400, 100, 47}},
         day(2024, 10, 28, 8), day(2024, 10, 28, 9)},
        {"the far end of the last column", day(2024, 4, 10), {750, 588}, {0, 23.5}, {{660, 588, 100, 47}},
         day(2024, 4, 13, 12), day(2024, 4, 13, 13)},
    };
    // Each case's press gets a timestamp 10 later than the case before.
    double seconds = 0;
    for (const Case& c : cases) {
        show(c.shown);
        WeeklyPane& grid = *m_planner->weeklyPane();
        ItemPointer mouse(grid.timeManagerView());
        mouse.press(c.press, seconds += 10);
        mouse.moveBy(c.move.x(), c.move.y());
        mouse.moveBy(c.move.x(), c.move.y());
        std::vector<QRectF> ghosts;
        for (const QPointer<PlannerWeeklyItemView>& ghost : grid.draggingItems()) {
            ghosts.push_back(ghost->frame());
            // A ghost is drawn highlighted at 0.3 alpha.
            EXPECT_TRUE(ghost->alphaBg() == 0.3 && ghost->isHighlight()) << c.name;
        }
        EXPECT_EQ(ghosts, c.ghosts) << c.name;
        if (ghosts.size() == 3) saveScreenshot(m_planner.get(), QStringLiteral("planner-week-drag-ghosts"));
        mouse.release();
        // Releasing the mouse clears the ghosts and saves the event.
        EXPECT_TRUE(grid.draggingItems().empty()) << c.name;
        // The event made is taken to be the last item the data manager holds.
        const TaskPtr made = dataManager().allTasksEventsAdes().back();
        EXPECT_EQ(std::make_pair(made->startTime(), made->endTime()), std::make_pair(c.start, c.end)) << c.name;
    }
}

TEST_F(PlannerWeekViewTest, DropsOnTheDayColumnsFollowTheKindAndTheSource)
{
    show(day(2024, 4, 10));
    TaskListTableView taskList(QRectF(0, 0, 300, 300));
    PlannerWeeklyItemView blockSource(QRectF(0, 0, 99, 47));
    PlannerItemView chipSource(QRectF(0, 0, 98, 21));
    const TaskPtr task = store(1, day(2024, 4, 9, 9), day(2024, 4, 9, 17));
    const TaskPtr event = store(0, day(2024, 4, 10, 9), day(2024, 4, 10, 10, 30));
    // A note, type 3, starting and ending at 12:00.
    const TaskPtr note = store(3, day(2024, 4, 10, 12), day(2024, 4, 10, 12));
    TaskPtr shared = store(0, day(2024, 4, 10, 11), day(2024, 4, 10, 12));
    shared->setIsShared(1);
    ASSERT_TRUE(shared->dehydrate());
    PlannerBaseView* grid = m_planner->weeklyPane();
    // Each case drops an item from a source at x in a pane and gives the expected (entered,
    // dropped). Columns start at 59.5 + 100 × i, so x 300 and x 350 fall on Tuesday 9 April and x
    // 550 on Thursday 11 April.
    struct Case {
        const char* name;
        PlannerBaseView* pane;
        double x, imageTop;
        TaskPtr item;
        View* source;
        std::pair<bool, bool> answer;
    } cases[] = {
        {"a shared event is refused", grid, 350, 23 + 47 * 11, shared, &blockSource, {false, false}},
        {"a note on the hour grid fails", grid, 350, 23 + 47 * 11, note, &chipSource, {true, false}},
        {"a chip on the hour grid fails", grid, 350, 23 + 47 * 11, event, &chipSource, {true, false}},
        {"a block on the band fails", m_planner->plannerPane(), 350, 5, event, &blockSource, {true, false}},
        {"a task from the list is scheduled", grid, 300, 23 + 47 * 14.3, task, &taskList, {true, true}},
        {"a block moves to another day", grid, 550, 23 + 47 * 16, event, &blockSource, {true, true}},
    };
    for (const Case& c : cases) EXPECT_EQ(drop(c.pane, c.x, c.imageTop, c.item, c.source), c.answer) << c.name;
    // Reloaded from the database, so the check sees what the drop saved: the task is now
    // scheduled, at Tuesday 14:15.
    const TaskPtr scheduled = Task::initWithPrimaryKey(task->primaryKey(), db());
    EXPECT_EQ(std::make_pair(scheduled->isSheduledTask(), scheduled->startTime()),
              std::make_pair(true, day(2024, 4, 9, 14, 15)));

    // A repeating event asks first; no pane is rebuilt while the question is open.
    TaskPtr series = store(0, day(2024, 4, 1, 9), day(2024, 4, 1, 10));
    series->setRepeatType(1);
    series->setIsRepeatForever(1);
    ASSERT_TRUE(series->dehydrate());
    TaskList occurrences;
    // Makes the occurrence of 10 April; a drop of an occurrence asks about the series first.
    dataManager().fillRepeatEventInstances(TaskList{series}, occurrences, day(2024, 4, 10), day(2024, 4, 10));
    show(day(2024, 4, 10));
    const std::vector<QPointer<View>> before = grid->taskList();
    bool kept = false;
    ScriptedAlertPresenter alerts;
    // The scripted alert picks its first button. While it is open the planner is reloaded, and the
    // pane's views must be the very same ones.
    alerts.scriptButton(AlertResponse::firstButton);
    alerts.setWhileRunning([&] {
        m_planner->reloadData();
        kept = grid->taskList() == before;
    });
    ASSERT_EQ(occurrences.size(), 1);
    EXPECT_TRUE(drop(grid, 650, 23 + 47 * 8, occurrences.front(), &blockSource).second);
    // The list holds more than two views, so equality with `before` is not a comparison of
    // near-empty lists.
    EXPECT_TRUE(kept && before.size() > 2);
    // Checks the block moved by the cases above: Wednesday 9:00–10:30 dropped on Thursday at 16:00
    // keeps its 90 minutes, to 17:30.
    const TaskPtr moved = Task::initWithPrimaryKey(event->primaryKey(), db());
    EXPECT_EQ(std::make_pair(moved->startTime(), moved->endTime()),
              std::make_pair(day(2024, 4, 11, 16), day(2024, 4, 11, 17, 30)));

    // A New York event dropped at 10:30 in Paris lands at the New York time
    // of that day, whichever season either zone has on it and on the day of
    // the clock: 4:30 in winter and in summer, 5:30 in the weeks of March
    // when only New York has changed its clocks. Its bottom edge dragged an
    // hour down then ends it an hour later there. With zone support off it
    // shows at its own times and lands at 10:30. A task of the list dropped
    // there is scheduled at 10:30 in every case.
    const struct {
        const char* name;
        Date clock, shown;
        int hour;
        bool zones = true;
        // Shown in `display`, from `from` to `to` o'clock `daysBefore` the
        // shown day, dropped on the column at `x` at the row `row`; it lands
        // at `minute` past `hour` and lasts `hours` there.
        const char* display = "Europe/Paris";
        int daysBefore = 2, from = 3, to = 4;
        double x = 450, row = 10.5;
        int minute = 30;
        double hours = 1;
        bool resized = true;  // its bottom edge then dragged an hour down
    } zoned[] = {
        {"a summer day in winter", day(2024, 1, 10, 10), day(2024, 7, 17), 4},
        {"a day of New York's summer in winter", day(2024, 1, 10, 10), day(2024, 3, 20), 5},
        {"a winter day in spring", day(2024, 4, 10, 10), day(2024, 1, 17), 4},
        {"a summer day in spring", day(2024, 4, 10, 10), day(2024, 8, 14), 4},
        {"zone support off", day(2024, 4, 10, 10), day(2024, 9, 18), 10, false},
        // New York skips 2:00 to 3:00 that Sunday; the machine's clock (in
        // Paris) does not: 1:00 to 4:00 dragged an hour down is 3:00 to 5:00,
        // its two hours kept, not 2:00 to 4:00.
        {"the night New York skips an hour, shown there", day(2027, 3, 13, 10), day(2027, 3, 14), 3, true,
         "America/New_York", 0, 1, 4, 150, 2, 0, 2},
        // The night Paris repeats 2:00 to 3:00: an hour dropped on the first
        // 2:00 (summer time) ends at the second, an hour later. (Its block
        // ends on its start's line there; no edge is dragged.)
        {"the night Paris repeats an hour", day(2027, 10, 30, 10), day(2027, 10, 31), 2, false, "Europe/Paris", 0, 4, 5,
         150, 2, 0, 1, false},
    };
    for (const auto& z : zoned) {
        Clock::setFixed(z.clock);
        setting().setTzSupport(z.zones);
        setting().setCurrentTZ(dataManager().getTimeZoneId(QString::fromLatin1(z.display)));
        // The item starts `daysBefore` days before the shown day at `from` o'clock and ends at
        // `to`, before its zone is set to New York and saved.
        const TaskPtr item = store(0, z.shown.dateByAddingTimeInterval(-z.daysBefore * 86400.0 + z.from * 3600),
                                   z.shown.dateByAddingTimeInterval(-z.daysBefore * 86400.0 + z.to * 3600));
        item->setTz(dataManager().getTimeZoneId(QStringLiteral("America/New_York")));
        ASSERT_TRUE(item->dehydrate());
        show(z.shown);
        EXPECT_TRUE(drop(grid, z.x, 23 + 47 * z.row, item, &blockSource).second);
        // The expected start is the shown day at `hour`:`minute`, and the end comes `hours` later.
        const Date landed = z.shown.dateByAddingTimeInterval(z.hour * 3600 + z.minute * 60.0);
        const TaskPtr dropped = Task::initWithPrimaryKey(item->primaryKey(), db());
        EXPECT_EQ(std::make_pair(dropped->startTime(), dropped->endTime()),
                  std::make_pair(landed, landed.dateByAddingTimeInterval(z.hours * 3600)))
            << z.name;
        // Shown again, so the grid's block is built from the saved times before its bottom edge is
        // dragged one 47-high row.
        show(z.shown);
        const auto blocks = views<PlannerWeeklyItemView>(grid, item);
        ASSERT_EQ(blocks.size(), 1u) << z.name;
        if (z.resized) {
            Clicks::dragBottomEdge(blocks.front(), 47);
            const TaskPtr resized = Task::initWithPrimaryKey(item->primaryKey(), db());
            EXPECT_EQ(std::make_pair(resized->startTime(), resized->endTime()),
                      std::make_pair(landed, landed.dateByAddingTimeInterval((z.hours + 1) * 3600)))
                << z.name;
        }
        // A task from the day before, 0:00 to 1:00, dropped from the list on row 10.5; it is
        // scheduled at 10:30 on the shown day whatever the zones.
        const TaskPtr open = store(1, z.shown.dateByAddingTimeInterval(-86400.0), z.shown.dateByAddingTimeInterval(-82800.0));
        EXPECT_TRUE(drop(grid, z.x, 23 + 47 * 10.5, open, &taskList).second) << z.name;
        EXPECT_EQ(Task::initWithPrimaryKey(open->primaryKey(), db())->startTime(), Utilities::newDateOnDate(z.shown, 10, 30))
            << z.name << ": a task";
    }
}

// What a pane shows, view by view in stacking order.
using ShownView = std::tuple<QString, QRectF, qint64, bool, bool, bool, bool, bool, QString>;
// Lists each visible child view of the pane, in child order, except the cells. A view that is not
// an item gives key 0 and false flags, and one that is not a button gives an empty title. Two
// panes that show the same thing give equal lists.
std::vector<ShownView> shownBy(const PlannerBaseView& pane)
{
    std::vector<ShownView> shown;
    for (const QObject* child : pane.children()) {
        const auto* view = qobject_cast<const View*>(child);
        if (!view || view->isHidden() || qobject_cast<const PlannerCellView*>(view)) continue;
        const auto* item = qobject_cast<const PlannerBaseItem*>(view);
        const auto* button = qobject_cast<const Button*>(view);
        shown.emplace_back(QString::fromLatin1(view->metaObject()->className()), view->frame(),
                           item && item->task() ? item->task()->primaryKey() : 0, item && item->isHighlight(),
                           item && item->canResizeStart(), item && item->canResizeEnd(),
                           item && item->isSquareBox(), item && item->hasOpenEditor(),
                           button ? button->title() : QString());
    }
    return shown;
}

// A reload that reuses the views of the week shown before shows exactly
// what a new planner shows: the same views, items, frames, flags and
// stacking, and the same pictures, whatever was selected or pressed before.
TEST_F(PlannerWeekViewTest, AReloadThatReusesViewsShowsWhatANewPlannerShows)
{
    store(0, day(2024, 4, 5), day(2024, 4, 8, 23, 59), true);
    store(0, day(2024, 4, 10, 14), day(2024, 4, 10, 15));
    store(0, day(2024, 4, 10, 14, 30), day(2024, 4, 10, 16));
    store(0, day(2024, 4, 11, 22), day(2024, 4, 12, 2));
    const TaskPtr done = store(1, day(2024, 4, 8, 9), day(2024, 4, 8, 17));
    done->setStatus(1);
    for (int k = 0; k < 8; ++k) store(1, day(2024, 4, 11, 9), day(2024, 4, 11, 17));
    store(3, day(2024, 4, 9, 12), day(2024, 4, 9, 12));
    store(0, day(2024, 4, 16, 9), day(2024, 4, 16, 10));
    store(1, day(2024, 4, 17, 9), day(2024, 4, 17, 17));
    // Each case shows one week, leaves marks on its views, then shows the next week with the band
    // expanded or not. The planner is then compared with a fresh one showing that week.
    struct Case {
        const char* name;
        Date from, to;
        bool expandedAfter;
    } cases[] = {
        {"the same week again", day(2024, 4, 10), day(2024, 4, 10), false},
        {"a week with fewer items", day(2024, 4, 10), day(2024, 4, 17), false},
        {"a week with more items", day(2024, 4, 17), day(2024, 4, 10), false},
        {"the band expanded", day(2024, 4, 10), day(2024, 4, 10), true},
        {"an empty week", day(2024, 4, 10), day(2024, 5, 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show(c.from);
        // Leave marks on the views about to be reused.
        for (PlannerBaseView* pane : std::initializer_list<PlannerBaseView*>{m_planner->plannerPane(), m_planner->weeklyPane()}) {
            const std::vector<PlannerBaseItem*> shown = views<PlannerBaseItem>(pane);
            if (shown.empty()) continue;
            // The marks: a press on the first item, the start resize turned off on the last, and
            // that item's name label asked for. A reused view must not keep any of them.
            ItemPointer(shown.front()).press({20, 5}, 10);
            shown.back()->setCanResizeStart(false);
            shown.back()->taskNameLabel();
        }
        if (c.expandedAfter) m_planner->plannerPane()->setIsExpand(true);
        show(c.to);
        // Views dropped by the reload are deleted before the panes are compared, so they do not
        // show among the children.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        PlannerWeekView fresh(QRectF(0, 0, 760, 600));
        fresh.reloadData();  // a first week starts collapsed
        fresh.plannerPane()->setIsExpand(c.expandedAfter);
        // Reloaded a second time, so the fresh band takes the expansion the case asks for.
        fresh.reloadData();
        for (const auto& [reused, made] : {std::pair<PlannerBaseView*, PlannerBaseView*>{m_planner->plannerPane(), fresh.plannerPane()},
                                           {m_planner->weeklyPane(), fresh.weeklyPane()}}) {
            EXPECT_EQ(shownBy(*reused), shownBy(*made));
            // The panes must also draw the same pixels, not only hold the same frames and flags.
            EXPECT_EQ(reused->grab().toImage(), made->grab().toImage());
        }
    }
}

// A reload while the editor of an event is open keeps the event's block,
// and with it the editor and what is typed in it; an occurrence's block
// follows its series moved on the same day by another program. One whose
// item another program deleted goes, and the person is told.
TEST_F(PlannerWeekViewTest, AReloadKeepsTheBlockWhoseEditorIsOpen)
{
    struct Case {
        const char* what;
        // The series has an occurrence each day from Monday 8 April, six in the week of 7 to 13
        // April. With the other event that makes the default of seven blocks.
        bool series;  // a daily series at 14:00 from Monday 8 April, opened on the 10th
        std::function<void(const TaskPtr& stored)> elsewhere;
        bool kept;
        Date shownAt;  // where the kept block stands for
        const char* told = nullptr;  // the alert's text
        std::size_t blocks = 7;      // of a series, with the other event
    };
    // Deletes the row behind the data manager's back, after making sure it exists, then takes the
    // item out of the data manager as another program's change would leave things.
    const auto deleted = [&](const TaskPtr& stored) {
        ASSERT_EQ(queryInt(QStringLiteral("SELECT COUNT(*) FROM Tasks WHERE primaryKey = %1").arg(stored->primaryKey())), 1);
        exec(QStringLiteral("DELETE FROM Tasks WHERE primaryKey = %1").arg(stored->primaryKey()));
        dataManager().doWithAllTasksEventsAdes(TaskList{stored}, 1);
    };
    const Case cases[] = {
        {"nothing changed elsewhere", false, nullptr, true, day(2024, 4, 10, 14)},
        {"an occurrence, nothing changed elsewhere", true, nullptr, true, day(2024, 4, 10, 14)},
        {"an occurrence whose series another program moved half an hour", true,
         [](const TaskPtr& stored) {
             stored->setStartTime(day(2024, 4, 8, 14, 30));
             stored->setEndTime(day(2024, 4, 8, 15, 30));
             stored->setRepeatStartDate(stored->startTime());
             ASSERT_TRUE(stored->dehydrate());
         },
         true, day(2024, 4, 10, 14, 30)},
        // Past midnight: the block goes to the next day with its occurrence,
        // not onto the one the move brought to the 10th.
        {"an occurrence whose series another program moved to the next morning", true,
         [](const TaskPtr& stored) {
             stored->setStartTime(day(2024, 4, 9, 10));
             stored->setEndTime(day(2024, 4, 9, 11));
             stored->setRepeatStartDate(stored->startTime());
             ASSERT_TRUE(stored->dehydrate());
         },
         true, day(2024, 4, 11, 10), nullptr, 6},
        {"deleted elsewhere", false, deleted, false, Date(), "editedItemDeletedElsewhereText"},
        {"an occurrence whose series was deleted elsewhere", true, deleted, false, Date(),
         "editedItemDeletedElsewhereText"},
        {"an occurrence whose series another program ended the day before", true,
         [](const TaskPtr& stored) {
             stored->setIsRepeatForever(0);
             stored->setRepeatEndDate(day(2024, 4, 9, 23, 59));
             ASSERT_TRUE(stored->dehydrate());
         },
         false, Date(), "editedOccurrenceGoneElsewhereText"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedAlertPresenter alerts;
        m_planner = std::make_unique<PlannerWeekView>(QRectF(0, 0, 760, 600));
        const TaskPtr meeting = c.series ? store(0, day(2024, 4, 8, 14), day(2024, 4, 8, 15))
                                         : store(0, day(2024, 4, 10, 14), day(2024, 4, 10, 15));
        if (c.series) {
            meeting->setRepeatType(1);
            meeting->setIsRepeatForever(1);
            meeting->setRepeatStartDate(meeting->startTime());
            ASSERT_TRUE(meeting->dehydrate());
        }
        const TaskPtr other = store(0, day(2024, 4, 10, 9), day(2024, 4, 10, 10));
        // Finds the block of the meeting, or of one of its occurrences by parent key, whose start
        // falls on the given day, ignoring the time.
        const auto blockOn = [&](const Date& on) -> PlannerWeeklyItemView* {
            for (PlannerWeeklyItemView* block : views<PlannerWeeklyItemView>(m_planner->weeklyPane())) {
                const TaskPtr& item = block->task();
                const bool ofMeeting = c.series ? item->parentId() == meeting->primaryKey()
                                                : item->primaryKey() == meeting->primaryKey();
                if (ofMeeting && Utilities::compareDateNoTime(item->startTime(), on) == 0) return block;
            }
            return nullptr;
        };
        const auto blockOn10 = [&] { return blockOn(day(2024, 4, 10)); };
        m_planner->show();
        show(day(2024, 4, 10));
        // Scrolled so the 13:00 row is at the top and the 14:00 block is in view before its editor
        // opens.
        m_planner->scrollWeeklyPane()->scrollToPoint(QPointF(0, 13 * 47));
        PlannerWeeklyItemView* block = blockOn10();
        ASSERT_TRUE(block);
        block->popupEditDetail();
        ASSERT_TRUE(block->hasOpenEditor());
        const QPointer<View> editor = block->detailViewController()->customView();
        auto* form = qobject_cast<EventDetailView*>(editor.data());
        ASSERT_TRUE(form);
        form->title()->setString(QStringLiteral("Typed"));
        // The typed title and a shown revert make the editor hold unsaved work.
        form->showRevert();
        // A guarded pointer becomes null if the reload destroys the block, which is how the test
        // tells whether it was kept.
        const QPointer<PlannerWeeklyItemView> kept(block);
        const QRectF frame = block->frame();
        if (c.told) alerts.scriptButton(AlertResponse::firstButton);
        if (c.elsewhere) c.elsewhere(meeting);
        m_planner->reloadData();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Advanced by zero, so queued work, such as the alert, runs before the checks.
        m_scheduler.advance(0);
        EXPECT_EQ(bool(kept), c.kept);
        if (kept) {
            EXPECT_EQ(blockOn(c.shownAt), block);
            EXPECT_EQ(block->task()->startTime(), c.shownAt);
            EXPECT_TRUE(block->hasOpenEditor() && editor && block->detailViewController()->customView() == editor);
            EXPECT_EQ(form->title()->string(), QStringLiteral("Typed"));
            EXPECT_EQ(block->isHidden(), false);
            // The frame is compared only when nothing changed elsewhere; a moved series moves its
            // block.
            if (!c.elsewhere) {
                EXPECT_EQ(block->frame(), frame);
            }
            EXPECT_EQ(views<PlannerWeeklyItemView>(m_planner->weeklyPane()).size(), c.series ? c.blocks : 2u);
        }
        ASSERT_EQ(alerts.requests().size(), c.told ? 1 : 0);
        if (c.told) {
            // The alert's text is the localized message with the typed title put in.
            EXPECT_EQ(alerts.requests().first().messageText, text(c.told).arg(QStringLiteral("Typed")));
        }

        // Once the item leaves the week, so does its block.
        show(day(2024, 4, 20));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(kept);
        // Both items are taken out, so the next case, with a new planner, starts from the other
        // event alone.
        dataManager().doWithAllTasksEventsAdes(TaskList{meeting, other}, 1);
    }
}

// A daily event lasting ten years, begun 3,000 days ago: some 3,000
// occurrences a day, of which the grid makes the views a column can show.
TEST_F(PlannerWeekViewTest, ALongRepeatingEventMakesTheViewsThatCanBeSeen)
{
    const Date start = day(2024, 4, 10, 9).dateByAddingTimeInterval(-3000 * 86400.0);
    // Each occurrence lasts 3650 days, so about 3000 of them cover any day of the shown week.
    const TaskPtr series = store(0, start, start.dateByAddingTimeInterval(3650 * 86400.0));
    series->setTaskName(QStringLiteral("Ten years"));
    series->setRepeatType(1);
    series->setRepeatStartDate(start);
    series->setIsRepeatForever(1);
    show(day(2024, 4, 10));
    const auto blocks = views<PlannerWeeklyItemView>(m_planner->weeklyPane());
    EXPECT_GT(blocks.size(), 7u);
    // The check needs more than one block per column, and at most a bounded number per column
    // however many occurrences overlap.
    EXPECT_LE(blocks.size(), 7u * (100 + PlannerWeekLayout::deepestVisibleStack) + 7);
    saveScreenshot(m_planner.get(), QStringLiteral("planner-week-long-repeating-event"));
}


}  // namespace PlannerWeekViewTests
