/*
 * Tests for the controller that opens editor popovers from day-grid boxes and task-list rows. They
 * check which editor appears, where the popover sits, and how the main view's popup, refresh and
 * tab state change. They also cover what a close does, depending on whether the program or the
 * user triggers it. The fixture puts the real grid in a borderless window on screen, because
 * anchors that are not shown open nothing. `openedBox` opens a box's editor. A program close posts
 * `Popover::shouldCloseNotification` and then flushes deferred deletes. `pressElsewhere` stands in
 * for a user close. Tests that install page makers rely on `TearDown` to clear that global state.
 */
#include "DetailViewController.h"

#include "../DayView/TaskViewTestFixture.h"
#include "Button.h"
#include "CoreData.h"
#include "CustomTextView.h"
#include "EventDetailView.h"
#include "LogCapture.h"
#include "Popover.h"
#include "ScopedOverride.h"
#include "TaskListItemView.h"
#include "TextField.h"
#include "Window.h"

#include <QMouseEvent>

namespace {

// The real day grid in a window on screen, its boxes opening the editor
// popover through the controller each box keeps.
class DetailViewControllerTest : public TaskViewTest {
protected:
    // Animation durations are scaled to zero before any window or popover exists, so showing and
    // closing do not depend on animation timing that the test never waits for.
    void SetUp() override
    {
        TaskViewTest::SetUp();
        Window::setAnimationDurationScale(0);
        // The grid is added to an ordered-front window so its boxes count as on screen. A box
        // outside a shown window would be refused as an anchor, as the off-screen test expects.
        m_window = std::make_unique<Window>(QRectF(100, 100, 700, 720), BorderlessWindowMask);
        m_window->contentView()->addSubview(m_grid.get());
        m_window->orderFront();
    }

    // The task-editor maker and the current note pages are process-wide. Tests install them, so
    // they are cleared here before the base teardown, or the next test would inherit this one's
    // pages.
    void TearDown() override
    {
        EditorPages::setTaskEditorMaker({});
        NotePages::setCurrent(nullptr);
        TaskViewTest::TearDown();
        m_window.reset();
    }

    TaskView* openedBox(const TaskPtr& item)
    {
        // The box is shown before `popupEditDetail`, because a hidden anchor opens no popover.
        TaskView* box = placeEvent(item, 10, 11);
        box->show();
        box->popupEditDetail();
        return box;
    }

    // A press somewhere else in the main window, as the user closes the
    // popover.
    void pressElsewhere()
    {
        // The point (690, 5) lies at the top right of the 700-wide content view, away from the
        // boxes, so the press lands outside the popover and its anchor.
        QWidget* target = m_window->contentView();
        const QPointF at(690, 5);
        QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        // Both a press and a release are sent, as a real click would be, through `sendEvent`, so
        // they are handled synchronously.
        QApplication::sendEvent(target, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(target, &release);
        // Closing schedules deletion of the popover objects. Flushing `DeferredDelete` here lets
        // the assertions that follow see them gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    EventDetailView* shownEditor(DetailViewController* controller)
    {
        // A null controller yields null. The cast also yields null when the shown content is not
        // an `EventDetailView`, such as a page from an installed maker.
        return controller ? qobject_cast<EventDetailView*>(controller->customView()) : nullptr;
    }

    std::unique_ptr<Window> m_window;
};

TEST_F(DetailViewControllerTest, EventsAllDayEventsAndScheduledTasksOpenTheEventEditorAtTheAnchorsRight)
{
    struct Case {
        const char* what;
        bool allDay;
        bool scheduled;
    };
    // An event, an all-day event and a scheduled task all get the same event editor (type 1), the
    // same width and the same placement.
    const Case cases[] = {{"an event", false, false}, {"an all-day event", true, false}, {"a scheduled task", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh record and box are made each round, so no state carries over from the previous
        // case.
        const TaskPtr item = storedEvent(QStringLiteral("Review"), at(10), at(11));
        item->setIsADE(c.allDay);
        item->setIsSheduledTask(c.scheduled);
        TaskView* box = openedBox(item);
        DetailViewController* controller = box->detailViewController();
        ASSERT_NE(controller, nullptr);
        EventDetailView* editor = shownEditor(controller);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->frame().width(), DetailViewController::eventEditorWidth);
        EXPECT_EQ(editor->type(), 1);
        EXPECT_EQ(editor->task(), item);
        EXPECT_EQ(editor->parentView(), box);
        ASSERT_NE(controller->popover(), nullptr);
        EXPECT_TRUE(controller->popover()->isShown());
        // The popover opens on the anchor's right (`MaxX`) and is semitransient.
        EXPECT_EQ(controller->popover()->shownScreenEdge(), RectEdge::MaxX);
        EXPECT_EQ(controller->popover()->behavior(), PopoverBehavior::Semitransient);
        EXPECT_EQ(m_mainView->popover(), controller->popover());
        EXPECT_TRUE(m_mainView->hasPopup());
        // While the popover is up the main view holds it, reports a popup, refuses data refresh
        // and switches its item content tab to 2.
        EXPECT_FALSE(m_mainView->canRefreshData());
        EXPECT_EQ(m_mainView->currentItemContentTab(), 2);
        // Each round closes the popover as the program would and flushes deletes, so the next case
        // starts with nothing open.
        NotificationCenter::defaultCenter().postNotificationName(Popover::shouldCloseNotification);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(DetailViewControllerTest, AnAnchorThatIsNoneOrOffScreenOpensNothingAndLeavesTheMainViewAlone)
{
    LogCapture log;
    DetailViewController controller;
    auto* hidden = new View(QRectF(0, 0, 40, 20));
    m_grid->contentView()->addSubview(hidden);
    hidden->hide();
    View loose(QRectF(0, 0, 40, 20));
    // The three anchors are null, a hidden subview inside the on-screen grid, and a view never
    // added to any window. Each must leave the controller and the main view untouched: no popover,
    // tab 0, refresh still allowed.
    for (View* anchor : {static_cast<View*>(nullptr), hidden, &loose}) {
        controller.editTask(storedEvent(QStringLiteral("x"), at(9), at(10)), anchor);
        EXPECT_EQ(controller.popover(), nullptr);
        EXPECT_EQ(controller.customView(), nullptr);
        EXPECT_EQ(m_mainView->popover(), nullptr);
        EXPECT_FALSE(m_mainView->hasPopup());
        EXPECT_TRUE(m_mainView->canRefreshData());
        EXPECT_EQ(m_mainView->currentItemContentTab(), 0);
    }
}

TEST_F(DetailViewControllerTest, AnOpenWithoutAPageShowsNothingAndNeverAnEarlierItemsForm)
{
    LogCapture log;
    const TaskPtr event = storedEvent(QStringLiteral("Review"), at(10), at(11));
    // The box's event editor is opened and then closed first, so the controller has already shown
    // a form. The requests below must not bring that form back.
    TaskView* box = openedBox(event);
    DetailViewController* controller = box->detailViewController();
    NotificationCenter::defaultCenter().postNotificationName(Popover::shouldCloseNotification);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(controller->popover(), nullptr);

    // A task before the task editor is installed, a checklist item, a note
    // and the link pages before the notes subsystem fills them in.
    controller->editTask(storedTask(QStringLiteral("task"), 30), box);
    auto checklist = std::make_shared<Task>();
    checklist->setTaskType(2);
    controller->editTask(checklist, box);
    auto note = std::make_shared<Task>();
    note->setTaskType(3);
    controller->editNote(note, box, box);
    controller->detailLink(event, box);
    controller->addLink(event, box, 3);
    // Six requests in all: the `popupEditDetail` from `openedBox` plus the five calls above (two
    // `editTask`, `editNote`, `detailLink`, `addLink`). Each is counted even though none shows
    // anything.
    EXPECT_EQ(controller->requestCount(), 6);
    EXPECT_EQ(controller->lastRequest().request, DetailViewController::Request::AddLink);
    EXPECT_EQ(controller->popover(), nullptr);
    EXPECT_EQ(controller->customView(), nullptr);
    EXPECT_FALSE(m_mainView->hasPopup());
}

TEST_F(DetailViewControllerTest, InstalledPagesAreShownAndTheirRevertRunsOnClose)
{
    int reverts = 0;
    QList<TaskPtr> made;
    // The maker records each item it is asked for and returns a 280-wide view with a revert
    // callback that counts its runs. The captures refer to the locals, which outlive the maker
    // because `TearDown` clears it.
    EditorPages::setTaskEditorMaker([&](const TaskPtr& item, View*) {
        made.append(item);
        return EditorContent{new View(QRectF(0, 0, 280, 100)), [&] { ++reverts; }};
    });
    const TaskPtr task = storedTask(QStringLiteral("write"), 30);
    TaskView* box = openedBox(storedEvent(QStringLiteral("Review"), at(10), at(11)));
    DetailViewController* controller = box->detailViewController();
    // The box's event popover is already open, so this request must replace its content rather
    // than open a second popover.
    controller->editTask(task, box);
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made.first(), task);
    ASSERT_NE(controller->customView(), nullptr);
    EXPECT_EQ(controller->customView()->frame().width(), 280);
    EXPECT_EQ(controller->popover()->contentView(), controller->customView()) << "the same popover, new content";
    // A user close runs the installed page's revert exactly once.
    pressElsewhere();
    EXPECT_EQ(reverts, 1);
}

TEST_F(DetailViewControllerTest, AProgramCloseRevertsWithoutTheDelayedRefresh)
{
    const TaskPtr item = storedEvent(QStringLiteral("Review"), at(10), at(11));
    TaskView* box = openedBox(item);
    DetailViewController* controller = box->detailViewController();
    EventDetailView* editor = shownEditor(controller);
    ASSERT_NE(editor, nullptr);
    // An unsaved change written into the record.
    item->setTaskName(QStringLiteral("half-typed"));
    // `showRevert` marks the form as changed, which is the state in which a close reverts.
    editor->showRevert();

    NotificationCenter::defaultCenter().postNotificationName(Popover::shouldCloseNotification);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(item->taskName(), QStringLiteral("Review")) << "revertInfo restored the record";
    EXPECT_EQ(controller->popover(), nullptr);
    EXPECT_EQ(m_mainView->popover(), nullptr);
    EXPECT_FALSE(m_mainView->hasPopup());
    // A program close restores the record but is not a manual close. It schedules no delayed
    // reload and leaves refresh blocked.
    EXPECT_FALSE(m_mainView->isManualClose());
    EXPECT_FALSE(controller->isReloadPending());
    EXPECT_FALSE(m_mainView->canRefreshData());
}

TEST_F(DetailViewControllerTest, AUserCloseListsThePreviewItemTwoSecondsLaterUnlessAnotherPopoverOpened)
{
    // The first round leaves the popover closed. The second reopens a popover within the delay,
    // which must stop the delayed reload from clearing the quick-add preview.
    for (const bool reopen : {false, true}) {
        SCOPED_TRACE(reopen ? "reopened within the delay" : "left closed");
        const TaskPtr preview = storedEvent(QStringLiteral("quick"), at(14), at(15));
        dataManager().setQuickAddItemInPreview(preview);
        TaskView* box = openedBox(storedEvent(QStringLiteral("Review"), at(10), at(11)));
        DetailViewController* controller = box->detailViewController();
        // A user close hands the popover back at once: refresh is allowed again and a reload is
        // pending.
        pressElsewhere();
        EXPECT_EQ(controller->popover(), nullptr);
        EXPECT_FALSE(m_mainView->hasPopup());
        EXPECT_TRUE(m_mainView->canRefreshData());
        EXPECT_TRUE(controller->isReloadPending());
        if (reopen) box->popupEditDetail();
        // The scheduler is advanced to 0.1 s short of the delay and then 0.2 s further, so the two
        // checks fall on either side of `reloadDelaySeconds`.
        m_scheduler.advance(DetailViewController::reloadDelaySeconds - 0.1);
        EXPECT_EQ(dataManager().quickAddItemInPreview(), preview) << "not before the delay";
        m_scheduler.advance(0.2);
        // Only when nothing reopened is the preview item cleared by the reload.
        EXPECT_EQ(dataManager().quickAddItemInPreview() == nullptr, !reopen);
        // The round is cleaned up with a program close and a cleared preview, so the next round
        // starts the same way.
        NotificationCenter::defaultCenter().postNotificationName(Popover::shouldCloseNotification);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dataManager().setQuickAddItemInPreview(nullptr);
    }
}

TEST_F(DetailViewControllerTest, ATaskListRowOpensTheEditorAndARevertReloadsIt)
{
    // The reloader override lasts for this test's scope. It answers false for any view that is not
    // a `TaskListItemView`, so only task-list rows are reloaded by it.
    ScopedOverride reloads(&EditorPages::setRowReloader, [](QWidget* view) {
        auto* row = qobject_cast<TaskListItemView*>(view);
        if (!row) return false;
        row->reload();
        return true;
    });
    const TaskPtr item = storedEvent(QStringLiteral("Review"), at(10), at(11));
    auto* row = new TaskListItemView(QRectF(0, 0, 300, 40));
    m_window->contentView()->addSubview(row);
    row->setTask(item);
    row->show();
    // A standalone controller, not one kept by a grid box, opens the editor for a list row, and
    // the row becomes the editor's parent view.
    DetailViewController controller;
    controller.editTask(item, row);
    EventDetailView* editor = shownEditor(&controller);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->parentView(), row);

    // The data manager's slot holds another item by then; the revert keeps
    // to the editor's own copy.
    dataManager().setModifyingTask(storedEvent(QStringLiteral("other"), at(12), at(13)));
    item->setTaskName(QStringLiteral("half-typed"));
    // The row is reloaded before the revert so it shows the half-typed name. Only the reloader run
    // by the revert can bring "Review" back into its field.
    row->reload();
    editor->showRevert();
    editor->revertInfo();
    EXPECT_EQ(item->taskName(), QStringLiteral("Review"));
    EXPECT_EQ(item->startTime(), at(10));
    EXPECT_EQ(row->taskName()->stringValue(), QStringLiteral("Review"));
}

}  // namespace
