/*
 * Drives the quick create popover through real mouse and key events, and checks both its layout
 * and the rows it writes. The fixture sets working hours and wires a month view into the main view
 * as the source of the selected day. It also puts a toggle button in a borderless window and
 * builds the controller on that button. open() switches the button on and shows the popover;
 * helpers then click segments, type a title followed by Return, or press away from the popover.
 * Results are read straight from the Tasks table by highest primary key and by count, and from the
 * main view's recorded calls. Tests that close the popover flush deferred deletions before
 * checking or reopening.
 */
#include "AlertResponse.h"
#include "ScriptedAlertPresenter.h"
#include "CreatingView.h"
#include "CreatingViewController.h"

#include "Button.h"
#include "LogCapture.h"
#include "MonthCalendarView.h"
#include "MonthView.h"
#include "Popover.h"
#include "QuickAddView.h"
#include "RecordStore.h"
#include "ScopedOverride.h"
#include "Screenshot.h"
#include "SegmentedControl.h"
#include "TaskListTestFixture.h"
#include "TaskListView.h"
#include "TextField.h"
#include "TextTable.h"
#include "Window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace {

// The quick create popover under a toggle button in a window on screen,
// over the test database, with a mini month whose selected day the test
// sets and the clock pinned by the fixture.
class CreatingViewTest : public TaskListTest {
protected:
    void SetUp() override
    {
        TaskListTest::SetUp();
        // Zero scale, so the frames and popover sizes asserted straight after a tab click are read
        // without waiting on an animation.
        Window::setAnimationDurationScale(0);
        // Copies the working-hours map, changes three entries given in minutes after midnight, and
        // writes it back. The plan tests rely on these values: 16 * 60 + 15 = 975 is 16:15, the
        // due time expected on Fridays.
        QVariantMap hours = setting().dayManagers();
        // 1005 minutes, 16:45, is the due time the plan test expects for a task made after
        // Monday's hours, which falls on Tuesday 14 January.
        hours.insert(QStringLiteral("TuedayEndTime"), 16 * 60 + 45);
        hours.insert(QStringLiteral("FridayEndTime"), 16 * 60 + 15);
        // 10:00 is the start expected for next month's plan, since 1 February 2014 is a Saturday.
        hours.insert(QStringLiteral("SaturdayStartTime"), 10 * 60);
        setting().setDayManagers(hours);
        m_month = std::make_unique<MonthView>(QRectF(0, 0, 200, 180));
        // The main view reads the selected day through this pointer. Tests that set it to null
        // check the fall back to today, and TearDown clears it before the month view is destroyed.
        m_mainView->month = m_month.get();

        // The window is at (100, 60), 400 × 300. The button near its lower left corner is the
        // popover's anchor, and pressElsewhere aims at the opposite corner.
        m_window = std::make_unique<Window>(QRectF(100, 60, 400, 300), BorderlessWindowMask);
        m_button = new Button(QRectF(95, 250, 36, 29));
        m_button->setButtonType(ButtonType::Toggle);
        m_window->contentView()->addSubview(m_button);
        m_window->orderFront();
        // The controller is built last, on the already visible button it anchors to.
        m_controller = std::make_unique<CreatingViewController>(m_button);
    }

    void TearDown() override
    {
        // Teardown runs in reverse order. The controller goes first, and the flush destroys
        // anything it scheduled with deleteLater while the window and button still exist. Only
        // then is the window, which owns the button, released.
        m_controller.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_window.reset();
        // Cleared before the month view is reset, so the main view never holds a dangling pointer.
        m_mainView->month = nullptr;
        m_month.reset();
        TaskListTest::TearDown();
    }

    // Sets the day the main view reports as selected; new items start on it while
    // m_mainView->month points at m_month.
    void selectDay(const Date& day) { m_month->monthCalendarView()->setCurrentDay(day, false); }

    // The button switched on by the user, opening the popover as the bar does.
    CreatingView* open()
    {
        // The state is set before showing, as a toggle click would do. Closing the popover is
        // expected to turn it back off.
        m_button->setState(OnState);
        m_controller->showViewPopOverAtPositionView(m_button, 0);
        // Null when nothing was shown, which the tests check with ASSERT_NE before using the view.
        return m_controller->customView();
    }

    static void clickSegment(SegmentedControl* control, int segment)
    {
        // Clicks the centre of the segment's frame, with the global position derived from it, so
        // the control's own hit testing picks the segment.
        const QPointF at = control->frameOfSegment(segment).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, control->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        // A press followed by a release with no buttons held makes one complete click.
        QApplication::sendEvent(control, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, control->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(control, &release);
    }

    // The user's typing and Return in the title, as key events.
    static void typeLine(CreatingView* view, const QString& line)
    {
        QLineEdit* editor = view->titleField()->editor();
        // Each character goes in as a KeyPress with Key_unknown and the character as its text, so
        // the editor inserts it like typed input. An empty line sends only the Return.
        for (QChar c : line) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(editor, &press);
        }
        // Return submits the title; every item-making test goes through it.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(editor, &enter);
    }

    void pressElsewhere()
    {
        // (390, 290) in the 400 × 300 content view is its lower right corner, well clear of the
        // button at (95, 250) and of the popover above it.
        QWidget* target = m_window->contentView();
        const QPointF at(390, 290);
        QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(target, &release);
        // Flushes the deletions the close scheduled, so the checks on the controller's popover and
        // view see the closed state.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The row written last, read back from the database.
    TaskPtr newestStoredItem()
    {
        sqlite3_stmt* statement = nullptr;
        // MAX over an empty table gives NULL, which sqlite3_column_int64 reads as 0, so the helper
        // then returns nullptr instead of loading a row.
        EXPECT_EQ(sqlite3_prepare_v2(db(), "SELECT MAX(primaryKey) FROM Tasks", -1, &statement, nullptr), SQLITE_OK);
        qint64 key = 0;
        if (sqlite3_step(statement) == SQLITE_ROW) key = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        // Loads the row by its key through the same database handle that the code under test
        // writes to.
        return key > 0 ? Task::initWithPrimaryKey(key, db()) : nullptr;
    }

    int storedItemCount()
    {
        sqlite3_stmt* statement = nullptr;
        // Counts only Tasks rows, so categories made on the category tab are not included.
        EXPECT_EQ(sqlite3_prepare_v2(db(), "SELECT COUNT(*) FROM Tasks", -1, &statement, nullptr), SQLITE_OK);
        int count = 0;
        if (sqlite3_step(statement) == SQLITE_ROW) count = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
        return count;
    }

    // The localized default name given to events, tasks and categories made from a blank title;
    // notes do not take it.
    static QString untitled() { return TextTable::localizedString(QStringLiteral("untitledText")); }

    std::unique_ptr<MonthView> m_month;
    std::unique_ptr<Window> m_window;
    Button* m_button = nullptr;  // owned by the window
    // Destroyed first in TearDown, before the window and the button it anchors to.
    std::unique_ptr<CreatingViewController> m_controller;
};

TEST_F(CreatingViewTest, OpensOnTheEventTabAndGrowsForTheTaskTabWithAnytimeMarked)
{
    CreatingView* view = open();
    ASSERT_NE(view, nullptr);
    Popover* popover = m_controller->popover();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isShown());
    // A press elsewhere in the window is expected to close a popover with this behavior, which the
    // closing test exercises.
    EXPECT_EQ(popover->behavior(), PopoverBehavior::Semitransient);
    EXPECT_EQ(popover->positioningView(), m_button);
    EXPECT_TRUE(m_mainView->hasPopup());
    EXPECT_EQ(view->objType(), 0);
    EXPECT_EQ(view->menuSegmentedControl()->selectedSegment(), 0);
    // The event tab is 300 × 70 with the defer row hidden, and the popover's content size tracks
    // the view's frame.
    EXPECT_EQ(view->frame().size(), QSizeF(300, 70));
    EXPECT_EQ(popover->contentSize(), QSizeF(300, 70));
    EXPECT_TRUE(view->deferOn()->isHidden());
    EXPECT_EQ(view->menuSegmentedControl()->frame().topLeft(), QPointF(7, 7));
    EXPECT_EQ(view->menuSegmentedControl()->widthForSegment(0), 70);
    EXPECT_EQ(popover->window()->focusWidget(), view->titleField()->editor()) << "ready for typing";

    // Segment 1 is the task tab. The view grows by 45 points, from 70 to 115, to fit the 25 point
    // defer row at y 85.
    clickSegment(view->menuSegmentedControl(), 1);
    EXPECT_EQ(view->objType(), 1);
    EXPECT_EQ(view->frame().size(), QSizeF(300, 115));
    EXPECT_EQ(popover->contentSize(), QSizeF(300, 115));
    // The window is 2 points larger than the content in each dimension: 300 × 115 gives 302 × 117.
    EXPECT_EQ(QSizeF(popover->window()->size()), QSizeF(302, 117)) << "the popover follows the view";
    EXPECT_FALSE(view->deferOn()->isHidden());
    EXPECT_EQ(view->deferOn()->frame(), QRectF(0, 85, 300, 25));
    // Anytime is preselected when the task tab first shows.
    EXPECT_EQ(view->selectedDeferTag(), CreatingView::DeferAnytime);
    // Anytime is the fourth choice: 3 × 73 + 3.
    EXPECT_EQ(view->currentLabel()->frame().topLeft(), QPointF(222, 87));
    EXPECT_EQ(view->currentLabel()->stringValue(), TextTable::localizedString(QStringLiteral("deferAnytimeText")));

    clickSegment(view->deferOn(), 1);
    EXPECT_EQ(view->selectedDeferTag(), CreatingView::DeferNextWeek);
    // The label moves 74 points per segment: next week at 74, next month at 148, anytime at 222.
    // Its y of 87 is 2 points below the defer row's top at 85.
    EXPECT_EQ(view->currentLabel()->frame().topLeft(), QPointF(74, 87));
    EXPECT_EQ(view->currentLabel()->stringValue(), TextTable::localizedString(QStringLiteral("deferNextWeekText")));
    clickSegment(view->deferOn(), 2);
    EXPECT_EQ(view->selectedDeferTag(), CreatingView::DeferNextMonth);
    EXPECT_EQ(view->currentLabel()->frame().topLeft(), QPointF(148, 87));
    saveScreenshot(popover->window(), QStringLiteral("quick-create-task-tab-next-month"));

    // Segment 3, the category tab, shrinks the view back to 70 and hides the defer row.
    clickSegment(view->menuSegmentedControl(), 3);
    EXPECT_EQ(view->frame().size(), QSizeF(300, 70));
    EXPECT_TRUE(view->deferOn()->isHidden());
    clickSegment(view->menuSegmentedControl(), 0);
    saveScreenshot(popover->window(), QStringLiteral("quick-create-event-tab"));
}

TEST_F(CreatingViewTest, ClosingSwitchesTheButtonOffAndTheNextShowingStartsAfresh)
{
    // Each case names a way of closing and the action that does it, so both paths run the same
    // checks.
    struct Case {
        const char* how;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"a press elsewhere in the window", [this] { pressElsewhere(); }},
        {"the should-close notification",
         [] {
             // Posting the notification is followed by the same flush of deferred deletions that a
             // press elsewhere does.
             NotificationCenter::defaultCenter().postNotificationName(Popover::shouldCloseNotification);
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        CreatingView* view = open();
        ASSERT_NE(view, nullptr);
        // The task tab and a half typed title set up state that the next showing must not keep.
        clickSegment(view->menuSegmentedControl(), 1);
        view->titleField()->setStringValue(QStringLiteral("half typed"));
        c.close();
        // Either route turns the toggle off, clears the main view's popup flag, and drops the
        // controller's popover and view.
        EXPECT_EQ(m_button->state(), OffState);
        EXPECT_FALSE(m_mainView->hasPopup());
        EXPECT_EQ(m_controller->popover(), nullptr);
        EXPECT_EQ(m_controller->customView(), nullptr);

        // The reopened view starts on the event tab at 70 points with an empty title, so nothing
        // carries across showings.
        CreatingView* again = open();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->objType(), 0);
        EXPECT_TRUE(again->titleField()->stringValue().isEmpty());
        EXPECT_EQ(again->frame().size(), QSizeF(300, 70));
        EXPECT_TRUE(m_mainView->hasPopup());
        // Closed again so that each case starts with no popover shown.
        m_controller->shouldClose();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(storedItemCount(), 0) << "closing makes nothing";
}

TEST_F(CreatingViewTest, AnAnchorOffScreenShowsNothingAndLeavesTheButtonOff)
{
    LogCapture log;
    // First a hidden anchor, then a null one; neither call may show a popover.
    m_button->hide();
    m_button->setState(OnState);
    m_controller->showViewPopOverAtPositionView(m_button, 0);
    m_controller->showViewPopOverAtPositionView(nullptr, 1);
    EXPECT_EQ(m_controller->popover(), nullptr);
    // The button was switched on beforehand, and a failed showing switches it back off.
    EXPECT_EQ(m_button->state(), OffState);
    EXPECT_FALSE(m_mainView->hasPopup());
}

// One row of the plan table: the pinned clock, the defer segment clicked, and the start, due and
// alert expected on the stored task.
struct PlanCase {
    const char* what;
    Date now;
    int deferSegment;  // on screen: today, next week, next month, anytime
    Date start;
    Date due;  // null: no due date
    bool alert;
};

TEST_F(CreatingViewTest, ATaskIsPlannedByTheDeferChoiceWithTheDefaultAlert)
{
    // Set so the test can see which plans carry the default alert: only those with a due date do.
    setting().setDefaultTaskAlert(QStringLiteral("-900"));
    // At 10:20 on Monday the start rounds up to 10:30, due 17:00 the same day. At 17:20 the start
    // is 17:30, due Tuesday 16:45. From Sunday 19 January, next week runs Monday 9:00 to Friday
    // 16:15. From 15 January, next month runs Saturday 1 February 10:00 to Friday 28 February
    // 16:15. Anytime starts at 10:15 on the selected day.
    const PlanCase cases[] = {
        {"today, Monday morning", localDate(2014, 1, 13, 10, 20), 0, localDate(2014, 1, 13, 10, 30),
         localDate(2014, 1, 13, 17, 0), true},
        {"today, after Monday's hours", localDate(2014, 1, 13, 17, 20), 0, localDate(2014, 1, 13, 17, 30),
         localDate(2014, 1, 14, 16, 45), true},
        {"next week from a Sunday", localDate(2014, 1, 19, 9, 5), 1, localDate(2014, 1, 20, 9, 0),
         localDate(2014, 1, 24, 16, 15), true},
        {"next month on Wednesday 15 January", localDate(2014, 1, 15, 10, 7), 2, localDate(2014, 2, 1, 10, 0),
         localDate(2014, 2, 28, 16, 15), true},
        {"anytime", localDate(2014, 1, 15, 10, 7), 3, localDate(2014, 1, 22, 10, 15), Date(), false},
    };
    // The selected day: today's plan ignores it, anytime starts on it.
    selectDay(localDate(2014, 1, 22));
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case pins its own clock, since the plan depends both on now and on the weekday.
        Clock::setFixed(c.now);
        CreatingView* view = open();
        ASSERT_NE(view, nullptr);
        clickSegment(view->menuSegmentedControl(), 1);
        // The task tab must be shown first, because the defer row is hidden on the other tabs.
        clickSegment(view->deferOn(), c.deferSegment);
        // Read before typing, so the check below counts exactly one showTaskModule call per task
        // made.
        const qsizetype shown = m_mainView->calls().count(QStringLiteral("showTaskModule"));
        // Blanks around the title are trimmed before saving.
        typeLine(view, QStringLiteral("  Call Anna "));
        const TaskPtr task = newestStoredItem();
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(task->taskName(), QStringLiteral("Call Anna"));
        EXPECT_EQ(task->taskType(), ItemKind::Task);
        EXPECT_EQ(task->calendarId(), 1);
        EXPECT_EQ(task->startTime(), c.start);
        // hasDue is 0 or 1, and the due end is compared only when the case has one.
        EXPECT_EQ(task->hasDue(), c.due.isNull() ? 0 : 1);
        if (!c.due.isNull()) {
            EXPECT_EQ(task->dueEnd(), c.due);
        }
        EXPECT_EQ(task->alertValues(), c.alert ? QStringLiteral("-900") : QString());
        EXPECT_EQ(m_mainView->calls().count(QStringLiteral("showTaskModule")), shown + 1);
        m_controller->shouldClose();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(CreatingViewTest, TheEventTabMakesEventsAndPrefixedItemsAndStaysOpenForTheNext)
{
    // Both defaults are set so the test can tell which alert an event and a task take.
    setting().setDefaultEventAlert(QStringLiteral("-600"));
    setting().setDefaultTaskAlert(QStringLiteral("-900"));
    selectDay(localDate(2014, 1, 20));
    CreatingView* view = open();
    ASSERT_NE(view, nullptr);

    // Made on the event tab, this is an event on the selected 20 January at the pinned clock
    // rounded up to 10:15, ending one hour later.
    typeLine(view, QStringLiteral("Lunch"));
    TaskPtr item = newestStoredItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->taskName(), QStringLiteral("Lunch"));
    EXPECT_EQ(item->taskType(), ItemKind::Event);
    EXPECT_EQ(item->startTime(), localDate(2014, 1, 20, 10, 15));
    EXPECT_EQ(item->endTime(), localDate(2014, 1, 20, 11, 15));
    EXPECT_EQ(item->calendarId(), 1);
    EXPECT_EQ(item->alertValues(), QStringLiteral("-600"));

    // The lower-case #n prefix makes a note. The prefix is dropped, and the rest becomes both the
    // note's name and its notes.
    typeLine(view, QStringLiteral("#nMilk"));
    item = newestStoredItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->taskType(), ItemKind::Note);
    EXPECT_EQ(item->taskName(), QStringLiteral("Milk"));
    EXPECT_EQ(item->notes(), QStringLiteral("Milk"));
    EXPECT_EQ(item->startTime(), localDate(2014, 1, 20, 10, 15));
    // After a save the title is emptied and the popover stays up for the next item.
    EXPECT_TRUE(view->titleField()->stringValue().isEmpty());
    EXPECT_TRUE(m_controller->popover()->isShown()) << "ready for the next item";
    EXPECT_TRUE(m_mainView->hasPopup());

    // Return on the emptied title.
    typeLine(view, QString());
    item = newestStoredItem();
    EXPECT_EQ(item->taskName(), untitled());
    EXPECT_EQ(item->taskType(), ItemKind::Event);

    // No defer choice is selected on this tab: the task is planned as anytime.
    typeLine(view, QStringLiteral("#t"));
    item = newestStoredItem();
    EXPECT_EQ(item->taskType(), ItemKind::Task);
    EXPECT_EQ(item->taskName(), untitled());
    EXPECT_EQ(item->startTime(), localDate(2014, 1, 20, 10, 15));
    EXPECT_EQ(item->hasDue(), 0);
    EXPECT_EQ(item->alertValues(), QString());

    // An upper-case #T is not a prefix, so the whole line is kept as an event's name.
    typeLine(view, QStringLiteral("#TCall"));
    item = newestStoredItem();
    EXPECT_EQ(item->taskType(), ItemKind::Event);
    EXPECT_EQ(item->taskName(), QStringLiteral("#TCall"));
    // Blanks and a tab alone count as an empty title, so the event is untitled.
    typeLine(view, QStringLiteral("   \t "));
    EXPECT_EQ(newestStoredItem()->taskName(), untitled());

    // Six rows: Lunch, the note, the untitled event, the untitled task, #TCall and the
    // blank-titled event.
    EXPECT_EQ(storedItemCount(), 6);
    const QStringList calls = m_mainView->calls();
    EXPECT_FALSE(calls.contains(QStringLiteral("showTaskModule"))) << "the event tab changes no module";
    EXPECT_FALSE(calls.contains(QStringLiteral("showNoteModule")));
}

TEST_F(CreatingViewTest, OnTheNoteTabAPrefixedTaskIsPlannedAsAnytime)
{
    setting().setDefaultTaskAlert(QStringLiteral("-900"));
    selectDay(localDate(2014, 1, 20));
    CreatingView* view = open();
    ASSERT_NE(view, nullptr);
    // Segment 2 is the note tab. A #t line there still makes a task, planned as anytime: on the
    // selected day at 10:15, with no due date and so no alert.
    clickSegment(view->menuSegmentedControl(), 2);
    typeLine(view, QStringLiteral("#tCall"));
    TaskPtr item = newestStoredItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->taskType(), ItemKind::Task);
    EXPECT_EQ(item->taskName(), QStringLiteral("Call"));
    EXPECT_EQ(item->startTime(), localDate(2014, 1, 20, 10, 15));
    EXPECT_EQ(item->hasDue(), 0);
    EXPECT_EQ(item->alertValues(), QString());

    // A choice made on the task tab is not shown on the note tab: not taken.
    clickSegment(view->menuSegmentedControl(), 1);
    // Today is segment 0 of the defer row.
    clickSegment(view->deferOn(), 0);
    ASSERT_EQ(view->selectedDeferTag(), CreatingView::DeferToday);
    clickSegment(view->menuSegmentedControl(), 2);
    typeLine(view, QStringLiteral("#tWrite"));
    item = newestStoredItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->taskName(), QStringLiteral("Write"));
    EXPECT_EQ(item->startTime(), localDate(2014, 1, 20, 10, 15));
    EXPECT_EQ(item->hasDue(), 0);
    EXPECT_EQ(item->alertValues(), QString());
}

TEST_F(CreatingViewTest, WithoutADefaultAlertAnEventHasNone)
{
    // An empty default event alert leaves new events with an empty alert string.
    setting().setDefaultEventAlert(QString());
    CreatingView* view = open();
    ASSERT_NE(view, nullptr);
    typeLine(view, QStringLiteral("Lunch"));
    const TaskPtr item = newestStoredItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->taskType(), ItemKind::Event);
    EXPECT_EQ(item->taskName(), QStringLiteral("Lunch"));
    EXPECT_TRUE(item->alertValues().isEmpty());
}

TEST_F(CreatingViewTest, NotesAndTasksShowTheirListOrThePlannerWhileItFillsTheWindow)
{
    CreatingView* view = open();
    ASSERT_NE(view, nullptr);
    clickSegment(view->menuSegmentedControl(), 2);
    // Blanks alone on the note tab give a note with an empty name, not the untitled text.
    typeLine(view, QStringLiteral("  "));
    TaskPtr note = newestStoredItem();
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->taskType(), ItemKind::Note);
    EXPECT_TRUE(note->taskName().isEmpty()) << "a note takes no default name";
    EXPECT_EQ(m_mainView->calls().count(QStringLiteral("showNoteModule")), 1);

    // With the planner filling the window, a new task reloads the planner with argument 1 instead
    // of switching to the task module.
    m_mainView->plannerExpand = true;
    clickSegment(view->menuSegmentedControl(), 1);
    typeLine(view, QStringLiteral("Plan"));
    EXPECT_EQ(newestStoredItem()->taskName(), QStringLiteral("Plan"));
    EXPECT_TRUE(m_mainView->calls().contains(QStringLiteral("reloadPlanner 1")));
    EXPECT_FALSE(m_mainView->calls().contains(QStringLiteral("showTaskModule")));
}

TEST_F(CreatingViewTest, TheCategoryTabMakesUniqueCategoriesAndNamesABlankOne)
{
    // An existing category named work, in lower case, that the typed Work collides with.
    const CalendarPtr work = addCategory();
    work->setCalendarName(QStringLiteral("work"));
    ASSERT_TRUE(work->dehydrate());
    CreatingView* view = open();
    ASSERT_NE(view, nullptr);
    clickSegment(view->menuSegmentedControl(), 3);

    // Work becomes Work_1, so the name check ignores case. The blank line that follows becomes the
    // untitled category.
    typeLine(view, QStringLiteral("Work"));
    typeLine(view, QStringLiteral("   "));
    QStringList names;
    for (const CalendarPtr& category : dataManager().calendarList()) names << category->calendarName();
    EXPECT_TRUE(names.contains(QStringLiteral("Work_1"))) << names.join(u',').toStdString();
    EXPECT_TRUE(names.contains(untitled())) << names.join(u',').toStdString();
    // Each category made shows the project module once, two in all, and categories write no Tasks
    // rows.
    EXPECT_EQ(m_mainView->calls().count(QStringLiteral("showProjectModule")), 2);
    EXPECT_TRUE(view->titleField()->stringValue().isEmpty());
    EXPECT_EQ(storedItemCount(), 0);
}

TEST_F(CreatingViewTest, AnItemTheDatabaseRefusesKeepsTheTitleAndShowsNoList)
{
    LogCapture log;
    CreatingView* view = open();
    ASSERT_NE(view, nullptr);
    clickSegment(view->menuSegmentedControl(), 1);
    // Arms a failing step in the record store for the save below; failStep(0) at the end disarms
    // it.
    RecordStore::failStep(1);
    ScriptedAlertPresenter alerts;
    // The alert shown on the failure is answered with its first button, without waiting for input.
    alerts.scriptButton(AlertResponse::firstButton);
    typeLine(view, QStringLiteral("Report"));
    EXPECT_EQ(alerts.requests().size(), 1) << "the person is told";
    EXPECT_EQ(storedItemCount(), 0);
    EXPECT_EQ(view->titleField()->stringValue(), QStringLiteral("Report")) << "nothing the user typed is lost";
    EXPECT_FALSE(m_mainView->calls().contains(QStringLiteral("showTaskModule")));
    RecordStore::failStep(0);
}

TEST_F(CreatingViewTest, ThePopoverStandsOnTheButtonsMinimumYEdgeAsItGrows)
{
    CreatingView* view = open();
    ASSERT_NE(view, nullptr);
    Popover* popover = m_controller->popover();
    ASSERT_NE(popover, nullptr);
    // The button is flipped: its minimum y is its top, so the popover stands
    // above it on screen, centred on it, with its lower edge at the gap.
    const auto expectAboveTheButton = [popover] {
        EXPECT_EQ(popover->shownScreenEdge(), RectEdge::MaxY);
        // The anchor is the button's frame in screen coordinates.
        const QRectF anchor = popover->anchorScreenRect();
        const QRectF frame = static_cast<Window*>(popover->window())->frame();
        EXPECT_DOUBLE_EQ(frame.top(), anchor.bottom() + Popover::gap) << "its lower edge, our y being up";
        EXPECT_DOUBLE_EQ(frame.center().x(), anchor.center().x());
    };
    expectAboveTheButton();
    EXPECT_EQ(popover->anchorScreenRect().size(), m_button->frame().size()) << "anchored to the whole button";

    // Growing to 300 × 115 must keep the lower edge on the gap above the button, so the popover
    // extends upward.
    clickSegment(view->menuSegmentedControl(), 1);
    ASSERT_EQ(view->frame().size(), QSizeF(300, 115));
    expectAboveTheButton();
}

TEST_F(CreatingViewTest, AnytimeTakesTheDueDateTheTaskPanesDueFilterGives)
{
    setting().setDefaultTaskAlert(QStringLiteral("-900"));
    selectDay(localDate(2014, 1, 22));
    // The task pane on its due filter.
    TaskListView pane(QRectF(0, 0, 280, 500));
    // While the pane is on this filter, an anytime task also gets the selected day's working end
    // as its due date, and so carries the default alert.
    pane.setTodayTaskFilterIndex(4);
    CreatingView* view = open();
    ASSERT_NE(view, nullptr);
    clickSegment(view->menuSegmentedControl(), 1);
    ASSERT_EQ(view->selectedDeferTag(), CreatingView::DeferAnytime);
    typeLine(view, QStringLiteral("Call Anna"));
    const TaskPtr task = newestStoredItem();
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->taskName(), QStringLiteral("Call Anna"));
    EXPECT_EQ(task->startTime(), localDate(2014, 1, 22, 10, 15));
    EXPECT_EQ(task->hasDue(), 1) << "the pane lists it";
    // 22 January 2014 is a Wednesday, and 18:30 is that weekday's end, which SetUp leaves
    // unchanged.
    EXPECT_EQ(task->dueEnd(), localDate(2014, 1, 22, 18, 30)) << "the selected day's working end, a Wednesday's";
    EXPECT_EQ(task->alertValues(), QStringLiteral("-900"));

    // Without the filter, anytime gives none.
    pane.setTodayTaskFilterIndex(0);
    typeLine(view, QStringLiteral("Call Ben"));
    const TaskPtr plain = newestStoredItem();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->taskName(), QStringLiteral("Call Ben"));
    // With no due date the alert is left empty too.
    EXPECT_EQ(plain->hasDue(), 0);
    EXPECT_EQ(plain->alertValues(), QString());
}

TEST_F(CreatingViewTest, WithoutAMonthViewNewItemsStartToday)
{
    // A day selected once, then no month to read it from.
    selectDay(localDate(2014, 1, 22));
    // The day was selected, but with no month pointer the main view cannot report it, so items
    // start on the pinned today, 15 January, at 10:15.
    m_mainView->month = nullptr;
    CreatingView* view = open();
    ASSERT_NE(view, nullptr);
    typeLine(view, QStringLiteral("Lunch"));
    TaskPtr item = newestStoredItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->taskName(), QStringLiteral("Lunch"));
    EXPECT_EQ(item->startTime(), localDate(2014, 1, 15, 10, 15)) << "today, at the rounded time";
    // Closed before the bar part, which makes items without the popover.
    m_controller->shouldClose();

    // The bar, with no type tab chosen, makes an event today too.
    QuickAddView bar(QRectF(0, 0, 280, QuickAddView::collapsedHeight));
    // The bar's text is set directly, and only Return is sent.
    bar.searchAndAdd()->setStringValue(QStringLiteral("Dinner"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(bar.searchAndAdd()->editor(), &enter);
    item = newestStoredItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->taskName(), QStringLiteral("Dinner"));
    EXPECT_EQ(item->taskType(), ItemKind::Event);
    EXPECT_EQ(item->startTime(), localDate(2014, 1, 15, 10, 15));
}

// The quarter hour after 23:45 is midnight of the next day: a new item lands
// on the day after the selected one, never almost a day in the past.
TEST_F(CreatingViewTest, NearMidnightTheRoundedStartCarriesIntoTheNextDay)
{
    // Bar cases go through QuickAddView and Popover cases through the quick create popover; both
    // must round the start the same way.
    enum Via { Bar, Popover };
    struct Case {
        const char* line;
        Via via;
        bool daySelected;
        Date now;
        qint64 type;
        Date start;
    };
    // 23:49 and 23:59 round up to 0:00, which moves the start to the day after the selected 20
    // January, or after today, 15 January, when there is no month. 23:44 rounds to 23:45 and stays
    // on the 20th. In the popover, 23:46 and 23:50 also give 0:00 on the 21st.
    const Case cases[] = {
        {"Call Mum", Bar, true, localDate(2014, 1, 15, 23, 49), ItemKind::Event, localDate(2014, 1, 21, 0, 0)},
        {"#t Pay rent", Bar, true, localDate(2014, 1, 15, 23, 49), ItemKind::Task, localDate(2014, 1, 21, 0, 0)},
        {"#n Idea", Bar, true, localDate(2014, 1, 15, 23, 59), ItemKind::Note, localDate(2014, 1, 21, 0, 0)},
        {"Call Mum", Bar, false, localDate(2014, 1, 15, 23, 49), ItemKind::Event, localDate(2014, 1, 16, 0, 0)},
        {"Call Mum", Bar, true, localDate(2014, 1, 15, 23, 44), ItemKind::Event, localDate(2014, 1, 20, 23, 45)},
        {"Call Mum", Popover, true, localDate(2014, 1, 15, 23, 49), ItemKind::Event, localDate(2014, 1, 21, 0, 0)},
        {"#n Idea", Popover, true, localDate(2014, 1, 15, 23, 46), ItemKind::Note, localDate(2014, 1, 21, 0, 0)},
        {"#t Pay rent", Popover, true, localDate(2014, 1, 15, 23, 50), ItemKind::Task, localDate(2014, 1, 21, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line) + (c.via == Bar ? " in the bar" : " in the popover"));
        Clock::setFixed(c.now);
        // Cases switch the month pointer off and on, so it is restored after the loop.
        m_mainView->month = c.daySelected ? m_month.get() : nullptr;
        selectDay(localDate(2014, 1, 20));
        if (c.via == Bar) {
            QuickAddView bar(QRectF(0, 0, 280, QuickAddView::collapsedHeight));
            bar.searchAndAdd()->setStringValue(QString::fromUtf8(c.line));
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(bar.searchAndAdd()->editor(), &enter);
        } else {
            CreatingView* view = open();
            ASSERT_NE(view, nullptr);
            typeLine(view, QString::fromUtf8(c.line));
            m_controller->shouldClose();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        const TaskPtr item = newestStoredItem();
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->taskType(), c.type);
        EXPECT_FALSE(item->taskName().startsWith(QLatin1Char(' '))) << "the blank after a prefix is no part of the name";
        EXPECT_EQ(item->startTime(), c.start);
        if (c.type == ItemKind::Event) {
            // An event's end is its start plus eventMinutes, passed in seconds.
            EXPECT_EQ(item->endTime(), Utilities::newDateFromDate(c.start, eventMinutes * 60));
        }
    }
    // Restores the fixture's wiring after cases that set it to null.
    m_mainView->month = m_month.get();
}

}  // namespace

namespace {

// New items from the bar and from the popover start at now as the day grid
// shows it: with the time-zone support on, the chosen zone's clock, on the
// selected day (or on that zone's today).
TEST_F(CreatingViewTest, NewItemsTakeTheTimeOfTheShownZone)
{
    // Ids used only to select zones in the loaded table. The cases depend on their clocks: in
    // January, Paris is one hour and Tokyo nine hours ahead of UTC.
    constexpr qint64 paris = 53392, tokyo = 40264;
    dataManager().loadTimeZones();
    // For the test's duration, zone ids resolve to names through the data manager; the override
    // ends when zoneNames goes out of scope.
    ScopedOverride zoneNames(&Utilities::setTimeZoneNameResolver,
                             [this](qint64 zoneId) { return dataManager().getTimeZoneName(zoneId); });
    dataManager().setAppRootTZ(paris);  // the system's zone, as the start finds it
    enum Via { Bar, Popover };
    struct Case {
        const char* what;
        bool zones;
        qint64 shown;
        Date now;  // in Paris
        bool daySelected;
        Via via;
        Date start;
    };
    // With support on and Tokyo shown, 10:07 in Paris is 18:07 in Tokyo, rounded to 18:15 on the
    // selected 22 January. With support off or Paris shown, 10:07 gives 10:15. At 23:50 in Paris
    // it is 7:50 on 16 January in Tokyo, rounded to 8:00 on that zone's today when no day is
    // selected.
    const Case cases[] = {
        {"support off, Tokyo chosen", false, tokyo, localDate(2014, 1, 15, 10, 7), true, Bar, localDate(2014, 1, 22, 10, 15)},
        {"Tokyo, from the bar", true, tokyo, localDate(2014, 1, 15, 10, 7), true, Bar, localDate(2014, 1, 22, 18, 15)},
        {"Tokyo, from the popover", true, tokyo, localDate(2014, 1, 15, 10, 7), true, Popover, localDate(2014, 1, 22, 18, 15)},
        {"Paris chosen", true, paris, localDate(2014, 1, 15, 10, 7), true, Bar, localDate(2014, 1, 22, 10, 15)},
        // Late in Paris is already tomorrow morning in Tokyo.
        {"Tokyo's today, from the bar", true, tokyo, localDate(2014, 1, 15, 23, 50), false, Bar, localDate(2014, 1, 16, 8, 0)},
        {"Tokyo's today, from the popover", true, tokyo, localDate(2014, 1, 15, 23, 50), false, Popover, localDate(2014, 1, 16, 8, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clock::setFixed(c.now);
        // Both settings are set in every case, so no case inherits the zone from the one before.
        setting().setTzSupport(c.zones);
        setting().setCurrentTZ(c.shown);
        m_mainView->month = c.daySelected ? m_month.get() : nullptr;
        selectDay(localDate(2014, 1, 22));
        if (c.via == Bar) {
            QuickAddView bar(QRectF(0, 0, 280, QuickAddView::collapsedHeight));
            bar.searchAndAdd()->setStringValue(QStringLiteral("Lunch"));
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(bar.searchAndAdd()->editor(), &enter);
        } else {
            CreatingView* view = open();
            ASSERT_NE(view, nullptr);
            typeLine(view, QStringLiteral("Lunch"));
            m_controller->shouldClose();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        const TaskPtr item = newestStoredItem();
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->taskType(), ItemKind::Event);
        EXPECT_EQ(item->startTime(), c.start);
        // Each event lasts eventMinutes from its start, in whichever zone the start was taken.
        EXPECT_EQ(item->endTime(), Utilities::newDateFromDate(c.start, eventMinutes * 60));
    }
    // Restores the month pointer after cases that cleared it.
    m_mainView->month = m_month.get();
}

}  // namespace
