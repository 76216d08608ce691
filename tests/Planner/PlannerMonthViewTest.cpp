/*
 * Tests for the month planner placed beside a real mini month over a test database, with the
 * clock, time zones, font size and week start fixed in the fixture. Each test drives the mini
 * month through show(), which sets its month and day and reloads both views, then reads the
 * planner's cells, chips, more buttons and lists. store() writes items to the database and to the
 * data manager, so the planner finds them on reload. drop() replays a drag onto one cell, either
 * directly or inside DragSource::beginDrag, and reread() loads the saved row back so results are
 * checked as stored rather than in memory.
 */
#include "PlannerCellView.h"
#include "PlannerItemView.h"
#include "PlannerMonthView.h"

#include "../Model/TaskTestFixture.h"
#include "../../Sources/Model/Notifications.h"
#include "ActionLabelView.h"
#include "AlertObj.h"
#include "Button.h"
#include "CoreData.h"
#include "DragSource.h"
#include "Event.h"
#include "GregorianCalendar.h"
#include "ImageView.h"
#include "ManualScheduler.h"
#include "Menu.h"
#include "MonthCalendarView.h"
#include "MonthView.h"
#include "NotificationCenter.h"
#include "RecordingICalSync.h"
#include "RecordingMainView.h"
#include "Scheduler.h"
#include "Screenshot.h"
#include "ScriptedAlertPresenter.h"
#include "TextField.h"
#include "TextTable.h"

#include <QApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>

#include <gtest/gtest.h>

namespace PlannerMonthViewTests {

// Builds a date from calendar fields with seconds at zero, so a date built with only year, month
// and day compares equal to a cell's date.
Date day(int year, int month, int dayOfMonth, int hour = 0, int minute = 0)
{
    return GregorianCalendar::dateFromFields(year, month, dayOfMonth, hour, minute, 0);
}

// Looks a key up in the text table, so expected strings follow the current localisation rather
// than fixed English.
QString text(const char* key)
{
    return TextTable::localizedString(QString::fromLatin1(key));
}

// A recording main view whose preferred language a test can set; the planner's title reads it on
// reload.
struct LangMainView : RecordingMainView {
    QString preferredLang() const override { return lang; }
    QString lang;
};

// The month planner as the main view places it (x 17, 727 × 574) beside a
// real mini month, over a test database; Paris, the clock at Wednesday
// 10 April 2024 10:00, font size 13, a Monday week start.
class PlannerMonthViewTest : public TaskTest {
protected:
    // The order matters: the base fixture opens the database first, zones are loaded before any
    // zone id is asked for, and the scheduler and fixed clock are in place before any view is
    // built.
    void SetUp() override
    {
        TaskTest::SetUp();
        dataManager().loadTimeZones();
        Scheduler::setCurrent(&m_scheduler);
        Clock::setFixed(day(2024, 4, 10, 10));
        setting().setCurrentFontSize(13);
        setting().setWeekStartDay(1);
        setting().setIsMonthPlannerPinned(1);
        setting().setShowWarningChangeDeadlineTask(0);
        // The data manager takes ownership of the sync object; only a raw pointer is kept, valid
        // while the data manager holds it.
        auto sync = std::make_unique<RecordingICalSync>();
        m_sync = sync.get();
        dataManager().setICalSync(std::move(sync));
        m_mainView = std::make_unique<LangMainView>();
        m_panel = std::make_unique<MonthView>(QRectF(0, 0, 280, 243));
        // Links the main view to the mini month, so the planner can read its current day from
        // there.
        m_mainView->month = m_panel.get();
        m_planner = std::make_unique<PlannerMonthView>(QRectF(17, 0, 727, 574));
        // Counts every kTaskChanged notification, so a test can check that a drop announces a
        // change even when no date moves.
        NotificationCenter::defaultCenter().addObserver(&m_observer, kTaskChanged, nullptr,
                                                        [this](const Notification&) { ++m_taskChanged; });
    }
    void TearDown() override
    {
        // Views are released before the main view they refer to, planner first.
        m_planner.reset();
        m_panel.reset();
        m_mainView.reset();
        // Runs the deleteLater requests the views queued, so those objects are destroyed while the
        // scheduler and database are still in place.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Scheduler::setCurrent(nullptr);
        TaskTest::TearDown();
    }

    // The planner showing the month of the day, drawn once and reloaded.
    void show(const Date& date)
    {
        // The month date picks which month is laid out, and the current day is the one the planner
        // marks and opens.
        MonthCalendarView& grid = *m_panel->monthCalendarView();
        grid.setMonthDate(date);
        grid.setCurrentDay(date, false);
        m_panel->reloadDataWithDaylabel(true, true);
        // Renders the planner once before the reload, so the reload lays out against a drawn
        // widget.
        m_planner->grab();
        m_planner->reloadData();
    }

    // Event, task with a deadline or note by type; type 1 also gets a deadline at the end time.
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
        item->setRepeatStartDate(start);
        // Duration is stored in minutes: a 9:00 to 10:00 item gives 3600 s / 60 = 60.
        item->setDuration(qint64(end.timeIntervalSinceDate(start) / 60));
        if (type == 1) {
            item->setHasDue(1);
            item->setDueEnd(end);
        }
        // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in
        // functions that return void.
        EXPECT_TRUE(item->insertIntoDatabase());
        EXPECT_TRUE(item->dehydrate());
        dataManager().doWithAllTasksEventsAdes(TaskList{item}, 0);
        return item;
    }

    // Compares dates exactly, so the argument must be at midnight; hidden cells are skipped, and a
    // day outside the shown weeks gives null.
    PlannerCellView* cellOn(const Date& date) const
    {
        for (int i = 0; i < PlannerMonthView::cellCount; ++i)
            if (!m_planner->cell(i)->isHidden() && m_planner->cell(i)->cellDate() == date) return m_planner->cell(i);
        return nullptr;
    }

    // A drag of the item from the source view that enters the cell and drops.
    std::pair<bool, bool> drop(PlannerCellView* cell, const TaskPtr& item, View* source)
    {
        // The payload carries the item in the pasteboard format the cell reads on drop.
        auto payload = std::make_unique<QMimeData>();
        Task::writeItemsToPasteboard(*payload, TaskList{item});
        // First: the enter event was accepted with an action other than ignore. Second: the drop
        // itself was accepted.
        std::pair<bool, bool> outcome{false, false};
        const auto play = [&](const QMimeData* data) {
            const QPoint at(30, 40);
            QDragEnterEvent enter(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(cell, &enter);
            outcome.first = (enter.isAccepted() && enter.dropAction() != Qt::IgnoreAction);
            QDropEvent dropped(QPointF(at), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(cell, &dropped);
            outcome.second = dropped.isAccepted();
        };
        // Without a source the events reach the cell directly, as a drag from outside the
        // application would.
        if (!source) {
            play(payload.get());
            return outcome;
        }
        // The runner replaces the drag loop, so the enter and drop run synchronously inside
        // beginDrag; the operation it reports follows whether the drop was accepted.
        DragSource::setRunner([&](DragSource::Drag& running) {
            play(running.payload.get());
            return DragSource::Outcome{outcome.second ? DragOperationGeneric : DragOperationNone, {}};
        });
        // A source whose end callback does nothing, as beginDrag needs one.
        struct Ending : DraggingSource {
            void draggingEnded(const QPointF&, unsigned) override {}
        } ending;
        // A single left-button press, the mouse event beginDrag starts from.
        Event press;
        press.type = EventType::LeftMouseDown;
        press.clickCount = 1;
        QImage image(20, 10, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::gray);
        DragSource::beginDrag(source, &ending, std::move(payload), image, QPointF(0, 10), press, DragOperationGeneric);
        // Clears the runner, so no later drag in the process is captured by this one.
        DragSource::setRunner({});
        return outcome;
    }

    // A fresh copy from the database by key, so checks see what was saved and not the object the
    // test still holds.
    TaskPtr reread(const TaskPtr& item) { return Task::initWithPrimaryKey(item->primaryKey(), db()); }

    ManualScheduler m_scheduler;
    RecordingICalSync* m_sync = nullptr;
    std::unique_ptr<LangMainView> m_mainView;
    std::unique_ptr<MonthView> m_panel;
    std::unique_ptr<PlannerMonthView> m_planner;
    QObject m_observer;
    int m_taskChanged = 0;
};

// Each case sets the week start, shows a month and optionally doubles a row, then checks the cell
// size, the date span, the hidden leading cells and the first shown cell's place and day name.
TEST_F(PlannerMonthViewTest, TheGridFollowsTheMonthTheWeekStartAndTheDoubledRow)
{
    const struct {
        const char* name;
        Date monthDate;
        qint64 weekStart;
        int expandRow;
        Date start, end;
        // The expected cell height: 100 for five rows, 500/6 for six, so the rows share a
        // 500-point area.
        double r;
        // The index of the first cell not hidden; with the last row doubled, the first week's
        // seven cells give way.
        int firstShownCell;
    } cases[] = {
        {"April 2024 from Monday 1 April across the clock change", day(2024, 4, 20, 14), 1, 6, day(2024, 4, 1),
         day(2024, 5, 5), 100, 0},
        {"June 2024 begins on the week's last day", day(2024, 6, 3), 0, 6, day(2024, 5, 26), day(2024, 7, 6), 500.0 / 6, 0},
        {"September 2024 begins on a Sunday, weeks from Monday", day(2024, 9, 3), 1, 6, day(2024, 8, 26),
         day(2024, 10, 6), 500.0 / 6, 0},
        {"the last row doubled hides the first", day(2024, 4, 20, 14), 1, 4, day(2024, 4, 1), day(2024, 5, 5), 100, 7},
    };
    for (const auto& c : cases) {
        setting().setWeekStartDay(c.weekStart);
        // Clears the doubled row of the previous case, so each case starts with none.
        m_planner->resetExpandRowIndex();
        show(c.monthDate);
        // 6 in the table leaves no row doubled.
        if (c.expandRow != 6) {
            m_planner->showMoreItem(c.expandRow);
            m_planner->reloadData();  // the recording main view only notes the reload it is asked for
        }
        EXPECT_EQ(m_planner->itemWidth(), 100) << c.name;
        EXPECT_NEAR(m_planner->itemCellHeight(), c.r, 1e-9) << c.name;
        EXPECT_EQ(m_planner->startDate(), c.start) << c.name;
        EXPECT_EQ(Utilities::today(m_planner->endDate()), c.end) << c.name;
        for (int i = 0; i < c.firstShownCell; ++i) EXPECT_TRUE(m_planner->cell(i)->isHidden()) << c.name;
        // Only the June case starts weeks on Sunday, so one six-week screenshot is saved.
        if (c.weekStart == 0) saveScreenshot(m_planner.get(), QStringLiteral("planner-month-six-weeks"));
        // Whichever week is shown first, its first cell sits at the same top-left corner.
        const PlannerCellView* first = m_planner->cell(c.firstShownCell);
        EXPECT_EQ(first->frame().topLeft(), QPointF(16.5, 39.5)) << c.name;
        EXPECT_EQ(first->dayName()->stringValue(), QStringLiteral("   ") + text(c.weekStart == 1 ? "monText" : "sunText"))
            << c.name;
    }
    // Five weeks with the last doubled: weeks 2 to 5, the fifth twice as deep.
    EXPECT_EQ(m_planner->cell(28)->frame(), QRectF(16.5, 339.5, 100, 200));
    // Worked: cell 28 is the fifth week's Monday; with the first week hidden it is the fourth
    // shown row, 39.5 + 3 × 100 = 339.5, and twice as deep, 200.
    saveScreenshot(m_planner.get(), QStringLiteral("planner-month-first-row-hidden"));

    // Today is marked although the mini month's date is at 14:00; a day of
    // another month has its number at alpha 0.1.
    m_planner->resetExpandRowIndex();
    // A 14:00 date on the mini month: today's cell must still be matched by day.
    show(day(2024, 4, 20, 14));
    PlannerCellView* today = cellOn(day(2024, 4, 10));
    ASSERT_NE(today, nullptr);
    EXPECT_TRUE(today->isToday());
    EXPECT_EQ(today->dayName()->backgroundColor(), QColor(106, 149, 244));
    EXPECT_EQ(today->dayName()->textColor(), QColor(Qt::white)) << "white on the today blue, not grey";
    EXPECT_EQ(today->day()->label()->textColor(), QColor(Qt::white));
    EXPECT_EQ(cellOn(day(2024, 4, 11))->dayName()->textColor(), QColor(Qt::gray));
    // Cell 34 is 5 May counting from Monday 1 April (30 April days, then 1 to 5 May), a day of
    // another month.
    EXPECT_NEAR(m_planner->cell(34)->day()->label()->textColor().alphaF(), 0.1, 0.001);
    EXPECT_EQ(m_planner->title()->stringValue(), QStringLiteral("April 2024 | ") + text("plannerTitle"));
}

// Five items on one day overflow a cell 100 high, so the day gets one more button; clicking it
// doubles that week, and the test then checks that every item fits, that the layout follows a
// resize, and how a hidden item is revealed.
TEST_F(PlannerMonthViewTest, ChipsStackByListAndMoreButtonsDoubleTheirWeek)
{
    // Wednesday 3 April: an all-day event, two timed events, a due task, a note.
    store(0, day(2024, 4, 3), day(2024, 4, 3, 23, 59), true);
    store(0, day(2024, 4, 3, 9), day(2024, 4, 3, 10));
    store(0, day(2024, 4, 3, 8), day(2024, 4, 3, 9));
    store(1, day(2024, 4, 3, 8), day(2024, 4, 3, 17));
    store(3, day(2024, 4, 3, 12), day(2024, 4, 3, 12));
    show(day(2024, 4, 3));
    std::vector<QRectF> chips;
    for (const QPointer<View>& view : m_planner->taskList())
        if (auto* chip = qobject_cast<PlannerItemView*>(view.data())) chips.push_back(chip->frame());
    // The Wednesday column starts at 16.5 + 2 × 100 = 216.5; chips are inset from it by 1 or 2
    // points.
    const std::vector<QRectF> expected = {{218.5, 63, 96, 21}, {217.5, 85, 98, 21}, {217.5, 107, 98, 21}};
    EXPECT_EQ(chips, expected);
    std::vector<Button*> buttons = m_planner->moreButtons();
    ASSERT_EQ(buttons.size(), 1u);
    // The button takes the place of the third chip slot, so its frame overlaps the last listed
    // chip.
    EXPECT_EQ(buttons[0]->frame(), QRectF(218.5, 106.5, 96, 21.5));
    EXPECT_EQ(buttons[0]->title(), QStringLiteral("3 ") + text("moreText"));
    saveScreenshot(m_planner.get(), QStringLiteral("planner-month-more-buttons"));

    // The button doubles row 0 and every item finds room.
    buttons[0]->performClick();
    EXPECT_EQ(m_planner->expandRowIndex(), 0);
    // The click asks the main view for one planner reload with the doubled row; the recording view
    // only notes it, so the test reloads itself.
    EXPECT_EQ(m_mainView->calls().count(QStringLiteral("reloadPlanner 0")), 1);
    m_planner->reloadData();
    EXPECT_TRUE(m_planner->moreButtons().empty());
    // With row 0 doubled, the fifth week's cells no longer fit and are hidden along with the sixth
    // row's.
    EXPECT_TRUE(m_planner->cell(35)->isHidden() && m_planner->cell(28)->isHidden());
    saveScreenshot(m_planner.get(), QStringLiteral("planner-month-doubled-row"));

    // Taller: r 120 and the chips placed again.
    m_planner->resize(727, 674);
    // 100 more points of height shared over the same five row units: 600 / 5 = 120.
    m_planner->redrawItemsIfNeed();
    EXPECT_EQ(m_planner->itemCellHeight(), 120);

    // An item hidden behind a more button is not opened; the day is shown.
    m_planner->resetExpandRowIndex();
    m_planner->reloadData();
    const TaskPtr note = m_planner->lists()[PlannerMonthLayout::Notes].front();
    // The note is behind the button, so no editor opens; the mini month moves to its day instead.
    EXPECT_FALSE(m_planner->showPopupEditDetail(note));
    EXPECT_EQ(m_panel->monthCalendarView()->currentDay(), day(2024, 4, 3));
    const TaskPtr allDay = m_planner->lists()[PlannerMonthLayout::AllDayEvents].front();
    // Revealing an item that has a chip selects that chip.
    EXPECT_TRUE(m_planner->revealToItem(allDay));
    ASSERT_NE(m_planner->selectedItem(), nullptr);
    EXPECT_EQ(m_planner->selectedItem()->task()->primaryKey(), allDay->primaryKey());

    // An event of another zone stacks by the time it is shown at: Tokyo's
    // 15:30 is 08:30 in Paris, between the 8:00 and the 9:00 event.
    setting().setTzSupport(1);
    setting().setCurrentTZ(dataManager().getTimeZoneId(QStringLiteral("Europe/Paris")));
    const TaskPtr tokyo = store(0, day(2024, 4, 3, 15, 30), day(2024, 4, 3, 16, 30));
    tokyo->setTz(dataManager().getTimeZoneId(QStringLiteral("Asia/Tokyo")));
    ASSERT_TRUE(tokyo->dehydrate());
    // Its shown times as an earlier day's drawing left them (a move since).
    tokyo->setTzStartTime(tokyo->startTime());
    tokyo->setTzEndTime(tokyo->endTime());
    m_planner->reloadData();
    const auto& timed = m_planner->lists()[PlannerMonthLayout::TimedEvents];
    // The two earlier timed events plus the Tokyo one; the all-day event is in its own list.
    ASSERT_EQ(timed.size(), 3u);
    EXPECT_EQ(timed[1]->primaryKey(), tokyo->primaryKey());
}

// Drops onto cells of the shown month, checking for each kind of item and source which dates move
// and which stay, with the deadline warning, zones and a repeat occurrence along the way.
TEST_F(PlannerMonthViewTest, DropsOnACellMoveTheItemByKindAndSource)
{
    show(day(2024, 4, 10));
    // A planner chip as the drag source; the plain view stands for any other source.
    PlannerItemView chip(QRectF(0, 0, 98, 21));
    View other(QRectF(0, 0, 40, 40));
    QVariantMap hours = setting().dayManagers();
    // The key is spelled as the setting stores it; 990 minutes is 16:30, the deadline expected for
    // a Thursday drop without one.
    hours.insert(QStringLiteral("ThusdayEndTime"), 990);
    setting().setDayManagers(hours);

    // A task with a deadline keeps its time of day and its start moves with it.
    const TaskPtr due = store(1, day(2024, 4, 10, 9), day(2024, 4, 10, 17, 30));
    EXPECT_EQ(drop(cellOn(day(2024, 4, 12)), due, &chip), std::make_pair(true, true));
    EXPECT_EQ(reread(due)->dueEnd(), day(2024, 4, 12, 17, 30));
    EXPECT_EQ(reread(due)->startTime(), day(2024, 4, 12, 9));

    // Without a deadline: the Thursday's working end and the one alert.
    TaskPtr open = store(1, day(2024, 4, 10, 9), day(2024, 4, 10, 9));
    open->setHasDue(0);
    ASSERT_TRUE(open->dehydrate());
    EXPECT_TRUE(drop(cellOn(day(2024, 4, 11)), open, &chip).second);
    EXPECT_EQ(reread(open)->dueEnd(), day(2024, 4, 11, 16, 30));
    const auto alerts = reread(open)->createAlertList();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.front()->alertType(), 1);
    // The alert the move gives the task, checked as stored.
    EXPECT_EQ(alerts.front()->relativeOffset(), -172800);

    // The warning first: Cancel ends the drop with no change, the box saved.
    setting().setShowWarningChangeDeadlineTask(1);
    {
        ScriptedAlertPresenter alerts;
        // Answers the warning with its second button; the true argument is the presenter's box
        // flag, which this test expects to turn the warning setting off.
        alerts.scriptButton(AlertResponse::secondButton, true);
        EXPECT_FALSE(drop(cellOn(day(2024, 4, 15)), due, &chip).second);
    }
    EXPECT_EQ(reread(due)->dueEnd(), day(2024, 4, 12, 17, 30));
    EXPECT_EQ(setting().showWarningChangeDeadlineTask(), 0);

    // A timed event on its own day: no change, still "Task changed".
    const TaskPtr event = store(0, day(2024, 4, 10, 9), day(2024, 4, 10, 10));
    const int changedBefore = m_taskChanged;
    // Dropping on its own day leaves the start unchanged but still posts one change notification.
    EXPECT_TRUE(drop(cellOn(day(2024, 4, 10)), event, &chip).second);
    EXPECT_EQ(m_taskChanged, changedBefore + 1);
    EXPECT_EQ(reread(event)->startTime(), day(2024, 4, 10, 9));
    EXPECT_TRUE(drop(cellOn(day(2024, 4, 17)), event, &chip).second);
    EXPECT_EQ(reread(event)->startTime(), day(2024, 4, 17, 9));

    // With zones on, an event of New York (shown six hours later here)
    // keeps its time there, also when it shows on the day after its own.
    setting().setTzSupport(true);
    dataManager().loadTimeZones();
    // Saved so the shown zone can be put back after the zoned drops.
    const qint64 shownZone = setting().currentTZ();
    setting().setCurrentTZ(dataManager().getTimeZoneId(QStringLiteral("Europe/Paris")));
    const struct {
        int hour;
        Date cell, moved;
    } zonedDrops[] = {{9, day(2024, 4, 18), day(2024, 4, 18, 9)}, {20, day(2024, 4, 19), day(2024, 4, 18, 20)}};
    for (const auto& z : zonedDrops) {
        const TaskPtr zoned = store(0, day(2024, 4, 10, z.hour), day(2024, 4, 10, z.hour + 1));
        zoned->setTz(dataManager().getTimeZoneId(QStringLiteral("America/New_York")));
        ASSERT_TRUE(zoned->dehydrate());
        EXPECT_TRUE(drop(cellOn(z.cell), zoned, &chip).second);
        EXPECT_EQ(reread(zoned)->startTime(), z.moved) << z.hour;
        EXPECT_EQ(reread(zoned)->endTime(), z.moved.dateByAddingTimeInterval(3600)) << z.hour;
    }
    setting().setTzSupport(false);
    setting().setCurrentTZ(shownZone);

    // A note keeps its time of day; a source nobody named changes nothing.
    const TaskPtr note = store(3, day(2024, 4, 10, 12, 45), day(2024, 4, 10, 12, 45));
    EXPECT_TRUE(drop(cellOn(day(2024, 4, 20)), note, &chip).second);
    EXPECT_EQ(reread(note)->startTime(), day(2024, 4, 20, 12, 45));
    // From the plain source, the note still moves.
    EXPECT_TRUE(drop(cellOn(day(2024, 4, 22)), note, &other).second);
    EXPECT_EQ(reread(note)->startTime(), day(2024, 4, 22, 12, 45)) << "a note moves from any source";
    // The same plain source leaves an event where it was, 17 April.
    EXPECT_TRUE(drop(cellOn(day(2024, 4, 22)), event, &other).second);
    EXPECT_EQ(reread(event)->startTime(), day(2024, 4, 17, 9));

    // An occurrence of a daily series: the repeat question, whose first
    // button moves only that occurrence.
    const TaskPtr series = store(0, day(2024, 4, 1, 9), day(2024, 4, 1, 10));
    // Type 1 as a daily repeat, forever, from 1 April.
    series->setRepeatType(1);
    series->setIsRepeatForever(1);
    ASSERT_TRUE(series->dehydrate());
    TaskList occurrences;
    // Expands the series for 10 April only, giving the one occurrence dragged below.
    dataManager().fillRepeatEventInstances(TaskList{series}, occurrences, day(2024, 4, 10), day(2024, 4, 10));
    ASSERT_EQ(occurrences.size(), 1);
    {
        ScriptedAlertPresenter alerts;
        alerts.scriptButton(AlertResponse::firstButton);
        EXPECT_TRUE(drop(cellOn(day(2024, 4, 24)), occurrences.front(), &chip).second);
    }
    // The series itself keeps its first start; only the moved occurrence changes.
    EXPECT_EQ(reread(series)->startTime(), day(2024, 4, 1, 9));
    int movedOccurrences = 0;
    // Counts non-repeating items at 24 April 9:00, which must be exactly the one occurrence split
    // off.
    for (const TaskPtr& item : dataManager().allTasksEventsAdes())
        movedOccurrences += item->startTime() == day(2024, 4, 24, 9) && item->repeatType() == 0;
    EXPECT_EQ(movedOccurrences, 1);

    // Shared items and drags from outside are refused.
    TaskPtr shared = store(0, day(2024, 4, 10, 9), day(2024, 4, 10, 10));
    shared->setIsShared(1);
    ASSERT_TRUE(shared->dehydrate());
    // Shared items are refused at enter as well as at drop.
    EXPECT_EQ(drop(cellOn(day(2024, 4, 23)), shared, &chip), std::make_pair(false, false));
    // A drag with no source inside the application is refused the same way.
    EXPECT_EQ(drop(cellOn(day(2024, 4, 23)), event, nullptr), std::make_pair(false, false));
}

// The cell's right-click menu offers one entry that creates an event on that cell's day with the
// default alert and opens it; the cell also sizes a drag image by the days an all-day item spans.
TEST_F(PlannerMonthViewTest, TheCellMenuMakesAnAllDayEventAndTheDragImageSpansItsDays)
{
    // The default alert the new event must copy.
    setting().setDefaultEventAlert(QStringLiteral("0|-900|"));
    show(day(2024, 4, 10));
    PlannerCellView* cell = cellOn(day(2024, 4, 18));
    const Menu menu = cell->menuForEvent();
    EXPECT_EQ(menu.title(), QStringLiteral("RightClick"));
    ASSERT_EQ(menu.numberOfItems(), 1);
    EXPECT_EQ(menu.itemAtIndex(0)->title, text("newEventText"));
    QMenu* shown = menu.toQMenu(m_planner.get());
    shown->adjustSize();
    saveScreenshot(shown, QStringLiteral("planner-month-cell-menu"));
    // Clears earlier calls, so the checks below see only what the menu action asked for.
    m_mainView->clearCalls();
    menu.itemAtIndex(0)->action();
    // The new event is expected last in the data manager's list.
    const TaskPtr made = dataManager().allTasksEventsAdes().back();
    EXPECT_EQ(made->taskName(), text("newEventText"));
    EXPECT_EQ(made->startTime(), day(2024, 4, 18));
    EXPECT_EQ(made->endTime(), day(2024, 4, 18).dateByAddingTimeInterval(1439));
    EXPECT_EQ(made->tz(), setting().currentTZ());
    EXPECT_EQ(made->alertValues(), QStringLiteral("0|-900|"));
    EXPECT_TRUE(m_mainView->calls().contains(QStringLiteral("loadingItem %1").arg(made->primaryKey())));
    EXPECT_TRUE(m_mainView->calls().contains(QStringLiteral("loadingView PlannerMonthView")));

    // The per-day drag size the cell scales from.
    m_planner->setDraggingSize(QSizeF(100, 30));
    Task allDay;
    allDay.setTaskType(0);
    allDay.setIsADE(1);
    allDay.setDuration(2879);
    // This duration spans two days, so the image is two day widths, 2 × 100, wide.
    EXPECT_EQ(cell->dragImageSizeOf(allDay), QSizeF(200, 20));
}

// The title is built in the main view's preferred language on each reload.
TEST_F(PlannerMonthViewTest, TheTitleReadsInTheLanguageOfTheMainView)
{
    show(day(2024, 4, 10));
    EXPECT_FALSE(m_planner->currentDateImgView()->isHidden());
    saveScreenshot(m_planner.get(), QStringLiteral("planner-month-five-weeks"));
    // Only the main view's language changes; the reload must pick it up.
    m_mainView->lang = QStringLiteral("ja");
    m_planner->reloadData();
    // The Japanese form puts the year first, then the localised text and the month's full name.
    EXPECT_EQ(m_planner->title()->stringValue(),
              QStringLiteral("2024%1%2 | ").arg(text("repeatEveryYearText"), Utilities::getMonthFullName(day(2024, 4, 1)))
                  + text("plannerTitle"));
    saveScreenshot(m_planner.get(), QStringLiteral("planner-month-ja-title"));
}

}  // namespace PlannerMonthViewTests
