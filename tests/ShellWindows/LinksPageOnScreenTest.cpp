// An item's Links page on a real X server: "add note text" on a row of the
// main window's task list opens the page in a popover beside the row, the
// linked note open for writing; a note written in the quick-add row of
// another task is linked to it. A double click on a note row opens the
// note's editor in a popover beside the row. Reveal shows a linked item in
// the month planner or its project's panel. A task dropped on a day of the
// month planner makes that day the selected day of every view.
#include "../PlatformWindows/RealWindowSupport.h"
#include "../Model/ModelTestFixture.h"

#include "Clock.h"
#include "CategoryDetailPanel.h"
#include "CategoryListTableView.h"
#include "CategoryListView.h"
#include "CoreData.h"
#include "DayCalendarView.h"
#include "DragSource.h"
#include "FocusPaneView.h"
#include "ImageView.h"
#include "MonthCalendarView.h"
#include "MonthCellView.h"
#include "MonthNavigation.h"
#include "MonthView.h"
#include "PlannerBaseItem.h"
#include "PlannerCellView.h"
#include "PlannerMonthView.h"
#include "QuickAddView.h"
#include "RecordStore.h"
#include "ScriptedAlertPresenter.h"
#include "TextField.h"
#include "DetailViewController.h"
#include "Event.h"
#include "Link.h"
#include "LinkDetailView.h"
#include "LinkListTableView.h"
#include "LinkSection.h"
#include "MAAttachedWindow.h"
#include "ListModuleView.h"
#include "MainView.h"
#include "MainViewHeight.h"
#include "Button.h"
#include "NoteContentView.h"
#include "NoteLinkDetailView.h"
#include "NoteListTableView.h"
#include "NoteListView.h"
#include "CustomNSDatePicker.h"
#include "GregorianCalendar.h"
#include "Utilities.h"
#include "NoteDetailView.h"
#include "NoteView.h"
#include "Popover.h"
#include "QuickAddNewNote.h"
#include "Screen.h"
#include "Screenshot.h"
#include "Setting.h"
#include "ShellHost.h"
#include "Task.h"
#include "TaskListItemView.h"
#include "TaskListTableView.h"
#include "TaskListView.h"
#include "WindowController.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QScreen>

#include <memory>

namespace LinksPageOnScreenTests {

using namespace RealWindows;

namespace {

class LinksScreenHost : public ShellHost {
public:
    QSizeF screenResolution(bool fullFrame) const override
    {
        // Picks the whole main screen's frame when fullFrame is set and its visible frame
        // otherwise, so the window controller sizes and places its window against the real
        // display.
        return (fullFrame ? Screen::mainFrame() : Screen::mainVisibleFrame()).size();
    }
    // The controller is told the status item sits at a fixed point, 420 across and 24 below the
    // main frame's height; activation and the status item's redraw do nothing.
    QPointF statusItemPosition() const override { return QPointF(420, Screen::mainFrame().height() - 24); }
    void statusItemNeedsDisplay() override {}
    void activateIgnoringOtherApps() override {}
};

// Exposes ModelTest's fixture setup and teardown as open and close, so the on-screen fixture can
// own a model database while deriving from RealWindowTest only. Only SetUp and TearDown are used,
// which is why TestBody is empty.
class LinksDatabase : public ModelTest {
public:
    void TestBody() override {}
    void open() { SetUp(); }
    void close() { TearDown(); }
};

}  // namespace

class LinksPageOnScreen : public RealWindowTest {
protected:
    // Order matters: the real-window base comes first, then the database, then CoreData's time
    // zones and settings, because every later step reads currentSetting(). The right page is
    // switched on here; tests that want it off change the setting before openMainWindow reads it.
    void SetUp() override
    {
        RealWindowTest::SetUp();
        // A skipped or failed base setup ends here, before the database or the shared window
        // height are touched.
        if (HasFatalFailure() || IsSkipped()) return;
        database.open();
        CoreData* data = CoreData::shared();
        data->loadTimeZones();
        data->getSettingList();
        // An assertion here returns from SetUp; the lines after it dereference currentSetting().
        ASSERT_NE(data->currentSetting(), nullptr);
        data->currentSetting()->setHasRightPage(1);
        data->doWithCalendarList(data->getCalendarList(), 2);
        // mainViewHeight is shared by every test. It is saved here and restored in TearDown, then
        // replaced by the height that fits the screen's visible frame.
        savedHeight = mainViewHeight;
        mainViewHeight = mainViewHeightForVisibleHeight(Screen::mainVisibleFrame().height());
    }
    void TearDown() override
    {
        // The controller goes first. The current-view pointer is cleared before the view is
        // destroyed, so it never refers to a deleted MainView. Clock::reset undoes any
        // Clock::setFixed a test made.
        controller.reset();
        MainView::setCurrent(nullptr);
        mainView.reset();
        mainViewHeight = savedHeight;
        // The database is closed only when a shared CoreData exists.
        if (CoreData::shared()) database.close();
        Clock::reset();
        RealWindowTest::TearDown();
    }

    // Builds and inserts a task of the given type whose name doubles as its notes, filed under the
    // current setting's default calendar. A failed insert is recorded with EXPECT, and the item is
    // still returned.
    TaskPtr stored(qint64 type, const QString& name)
    {
        auto item = std::make_shared<Task>();
        item->setTaskType(type);
        item->setTaskName(name);
        item->setNotes(name);
        item->setCalendarId(CoreData::shared()->currentSetting()->calendarDefID());
        EXPECT_TRUE(item->insertAndDehydrate());
        return item;
    }

    // The main window open as the tray opens it, the list pane as the settings say.
    void openMainWindow()
    {
        // The view is 620 wide and as tall as mainViewHeight. The show/hide button takes its state
        // from hasRightPage before showHide applies it. The open-window handler routes the view's
        // requests to the controller, and setActive must put the controller's popover window on
        // screen.
        mainView = std::make_unique<MainView>(QRectF(0, 0, 620, double(mainViewHeight)));
        MainView::setCurrent(mainView.get());
        mainView->showHideBtn()->setState(CoreData::shared()->currentSetting()->hasRightPage() ? 1 : 0);
        mainView->showHide();
        controller = WindowController::initWithRootApp(&host);
        mainView->setOpenWindowHandler([this] { controller->openWindow(); });
        controller->setActive(true);
        ASSERT_TRUE(shownOnScreen(*controller->popoverWindow()));
    }
    void settleAndPicture(const QString& name)
    {
        // Waits at least 300 ms and until neither the view nor its item list has a reload pending.
        // It then grabs the whole primary screen (window id 0) and saves it as name.png in the
        // screenshot folder.
        QElapsedTimer least;
        least.start();
        EXPECT_TRUE(waitUntil([&] {
            return least.elapsed() > 300 && !mainView->isReloadPending() && !mainView->isItemListReloadPending();
        }));
        const QImage picture = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        EXPECT_TRUE(picture.save(QDir(screenshotFolder()).filePath(name + QStringLiteral(".png"))));
    }
    // The day a month grid's frame stands on; null when it shows none.
    static Date framedDay(MonthCalendarView* grid)
    {
        // Uses the centre of the current-date image's frame and returns the date of the first cell
        // of type 0 whose frame contains it. When isCurrentDateShown is false no cell matches and
        // a default Date is returned.
        const QPointF centre = grid->currentDateImgView()->frame().center();
        for (MonthCellView* cell : grid->monthCellList())
            if (grid->isCurrentDateShown() && cell->type() == 0 && cell->frame().contains(centre)) return cell->cellDate();
        return Date();
    }

    LinksDatabase database;
    quint64 savedHeight = 0;
    // The controller is given this host's address. It is declared after the host and is also reset
    // first in TearDown, so it never outlives the host.
    LinksScreenHost host;
    std::unique_ptr<MainView> mainView;
    std::unique_ptr<WindowController> controller;
};

TEST_F(LinksPageOnScreen, AddNoteTextOnATaskRowOpensItsLinksBesideTheRow)
{
    // withNote is linked to the note and bare has no link. doWithAllTasksEventsAdes hands all
    // three items to CoreData before the window is built.
    const TaskPtr withNote = stored(1, QStringLiteral("Plan the trip"));
    const TaskPtr bare = stored(1, QStringLiteral("Book the hotel"));
    const TaskPtr note = stored(3, QStringLiteral("Trip notes"));
    auto link = std::make_shared<Link>();
    link->setRootId(withNote->primaryKey());
    link->setTargetId(note->primaryKey());
    ASSERT_TRUE(CoreData::shared()->insertLink(link));
    CoreData::shared()->doWithAllTasksEventsAdes(TaskList{withNote, bare, note}, 0);

    mainView = std::make_unique<MainView>(QRectF(0, 0, 620, double(mainViewHeight)));
    MainView::setCurrent(mainView.get());
    // The window is built by hand rather than through openMainWindow: the button is forced to
    // state 1 and reloadData is called once it is on screen.
    mainView->showHideBtn()->setState(1);
    mainView->showHide();
    controller = WindowController::initWithRootApp(&host);
    ASSERT_TRUE(controller->popoverWindow());
    controller->setActive(true);
    ASSERT_TRUE(shownOnScreen(*controller->popoverWindow()));
    mainView->reloadData();
    TaskListTableView* list = mainView->listModuleView()->taskListView()->taskListTableView();

    // Each case pairs an item with the picture name and the class expected for the first row of
    // its Links page. The linked task starts with its note open, and the bare task starts with the
    // quick-add row.
    struct Case {
        TaskPtr item;
        const char* picture;
        const char* firstRow;
    } cases[] = {{withNote, "links-popover-note-open", "NoteLinkDetailView"},
                 {bare, "links-popover-quick-add", "QuickAddNewNote"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        // Rows appear only after the reload has run, so the test waits for the item's row before
        // revealing and pressing it.
        ASSERT_TRUE(waitUntil([&] { return list->rowOfItem(c.item->primaryKey()) != nullptr; }));
        ASSERT_TRUE(list->revealToTask(c.item));
        // The row is pressed, as the user picks it before its "add note text".
        Event press;
        press.type = EventType::LeftMouseDown;
        press.clickCount = 1;
        press.timestamp = 100;
        // The row's centre, mapped into window coordinates, is the point where the same event is
        // delivered as a press and then as a release.
        press.locationInWindow = list->convertPointToWindow(list->rowOfItem(c.item->primaryKey())->frame().center());
        list->mouseDown(press);
        press.type = EventType::LeftMouseUp;
        list->mouseUp(press);
        // addPrimaryNote opens the list's detail controller, and its custom view must be the
        // LinkDetailView checked below.
        list->addPrimaryNote();
        DetailViewController* detail = list->detailViewController();
        ASSERT_NE(detail, nullptr);
        auto* page = qobject_cast<LinkDetailView*>(detail->customView());
        ASSERT_NE(page, nullptr);
        QWidget* popoverWindow = detail->popover()->window();
        ASSERT_TRUE(waitUntil([&] { return popoverWindow->isVisible(); }));
        const QRectF anchor = detail->popover()->anchorScreenRect();
        // The popover's left edge must not lie left of the anchor row's right edge. QRect::right()
        // is left + width - 1, so for an anchor at x 100 and width 50 the bound is 149 - 1 = 148.
        EXPECT_GE(popoverWindow->frameGeometry().left(), Screen::toQt(anchor).toRect().right() - 1);
        TableRowView* first = page->linkListTableView()->arrayOfLinks().front();
        EXPECT_STREQ(first->metaObject()->className(), c.firstRow);
        // In the quick-add branch, Done must store the typed text as a new item linked to bare.
        // That link is then the only one, and it carries the text as its name.
        if (auto* quickAdd = qobject_cast<QuickAddNewNote*>(first)) {
            quickAdd->setNoteContentText(QStringLiteral("Ask for a quiet room"));
            page->done();
            const TaskList links = CoreData::shared()->getCurrentLinks(bare);
            ASSERT_EQ(links.size(), 1);
            EXPECT_EQ(links.front()->taskName(), QStringLiteral("Ask for a quiet room"));
        } else {
            QElapsedTimer settle;
            settle.start();
            // The wait's result is ignored; it serves only as a 300 ms pause before the picture.
            waitUntil([&] { return settle.elapsed() > 300; });
            const QImage picture = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            EXPECT_TRUE(picture.save(QDir(screenshotFolder()).filePath(QString::fromLatin1(c.picture) + QStringLiteral(".png"))));
            page->done();
        }
        // Both branches end with Done, after which the popover's window must hide before the next
        // case.
        EXPECT_TRUE(waitUntil([&] { return !popoverWindow->isVisible(); }));
    }
}

TEST_F(LinksPageOnScreen, ADoubleClickOnANoteRowOpensItsEditorBesideTheRow)
{
    const TaskPtr note = stored(3, QStringLiteral("Trip notes"));
    // The notes are given three lines and saved again, so the editor's text check below compares
    // against more than the name that stored() wrote.
    note->setNotes(QStringLiteral("Trip notes\n\u274e passport\n\u2705 tickets"));
    ASSERT_TRUE(note->dehydrate());
    const TaskPtr task = stored(1, QStringLiteral("Book the hotel"));
    auto link = std::make_shared<Link>();
    // Here the note is the root of the link and the task is its target.
    link->setRootId(note->primaryKey());
    link->setTargetId(task->primaryKey());
    ASSERT_TRUE(CoreData::shared()->insertLink(link));
    CoreData::shared()->doWithAllTasksEventsAdes(TaskList{note, task}, 0);

    mainView = std::make_unique<MainView>(QRectF(0, 0, 620, double(mainViewHeight)));
    MainView::setCurrent(mainView.get());
    mainView->showHideBtn()->setState(1);
    mainView->showHide();
    controller = WindowController::initWithRootApp(&host);
    ASSERT_TRUE(controller->popoverWindow());
    controller->setActive(true);
    ASSERT_TRUE(shownOnScreen(*controller->popoverWindow()));
    // The wait below needs the note list visible after the reload.
    mainView->listModuleView()->setFocusModule(2);
    mainView->reloadData();
    NoteListTableView* list = mainView->listModuleView()->noteListView()->noteListTableView();
    ASSERT_TRUE(waitUntil([&] { return list->rowOfNote(note) >= 0 && list->isVisible(); }));
    TableRowView* row = list->rowViewForRow(list->rowOfNote(note));
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(waitUntil([&] { return row->isVisible(); }));

    // Two clicks on the row 0.2 s apart, as the kit hands them to the list.
    for (const double time : {100.0, 100.2}) {
        // Each event carries clickCount 1, so the list must pair the two clicks by their
        // timestamps. The row's rect is looked up afresh for every click.
        Event press;
        press.type = EventType::LeftMouseDown;
        press.clickCount = 1;
        press.timestamp = time;
        press.locationInWindow = list->convertPointToWindow(list->rectOfRow(list->rowOfNote(note)).center());
        list->mouseDown(press);
        press.type = EventType::LeftMouseUp;
        list->mouseUp(press);
    }
    // The list opens the editor once the double click has settled.
    ASSERT_TRUE(waitUntil([&] {
        return list->detailViewController() &&
               qobject_cast<NoteView*>(list->detailViewController()->customView()) != nullptr;
    }));
    DetailViewController* detail = list->detailViewController();
    auto* editor = qobject_cast<NoteView*>(detail->customView());
    QWidget* popoverWindow = detail->popover()->window();
    ASSERT_TRUE(waitUntil([&] { return popoverWindow->isVisible(); }));
    const QRectF anchor = detail->popover()->anchorScreenRect();
    // The editor's popover must open to the right of the note row, with the same one-pixel slack
    // as the Links page.
    EXPECT_GE(popoverWindow->frameGeometry().left(), Screen::toQt(anchor).toRect().right() - 1);
    // The editor shows the full stored notes, and its link section is visible for the single link.
    EXPECT_EQ(editor->contentView()->getContentText(), note->notes());
    EXPECT_FALSE(editor->currentLinkSection()->isHidden());
    EXPECT_EQ(editor->currentLinkSection()->frame().height(), 109) << "one link";
    QElapsedTimer settle;
    settle.start();
    waitUntil([&] { return settle.elapsed() > 300; });
    const QImage picture = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    EXPECT_TRUE(picture.save(QDir(screenshotFolder()).filePath(QStringLiteral("note-editor-popover.png"))));
    // The note's text pane asks for its details by code while the editor
    // shows: the detail page opens in the pane's popover, and Done stores
    // and closes it.
    QPointer<NoteView> guardedEditor(editor);
    NoteContentView* pane = editor->contentView();
    pane->popupEditDetail();
    ASSERT_NE(pane->detailViewController(), nullptr);
    auto* page = qobject_cast<NoteDetailView*>(pane->detailViewController()->customView());
    ASSERT_NE(page, nullptr);
    QWidget* detailWindow = pane->detailViewController()->popover()->window();
    ASSERT_TRUE(waitUntil([&] { return detailWindow->isVisible(); }));
    EXPECT_EQ(page->note()->primaryKey(), note->primaryKey());
    settle.restart();
    waitUntil([&] { return settle.elapsed() > 300; });
    const QImage detailPicture = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    EXPECT_TRUE(detailPicture.save(QDir(screenshotFolder()).filePath(QStringLiteral("note-detail-popover.png"))));
    // The date typed into the detail page's created field must, after Done, be the note's start
    // time as read back from storage by its key.
    const Date created = GregorianCalendar::dateFromFields(2014, 2, 3, 9, 0, 0);
    page->createTextField()->setDateValue(created);
    page->doneBtn()->performClick();
    EXPECT_TRUE(waitUntil([&] { return !detailWindow->isVisible(); }));
    EXPECT_EQ(Task::initWithPrimaryKey(note->primaryKey())->startTime(), created);
    if (guardedEditor) guardedEditor->doneEdit();
    EXPECT_TRUE(waitUntil([&] { return !popoverWindow->isVisible(); }));
}


TEST_F(LinksPageOnScreen, RevealShowsTheLinkedItemInTheMonthPlannerOrItsProject)
{
    // The clock is fixed to 9 December 2026 and the right page is turned off before openMainWindow
    // reads the setting.
    Clock::setFixed(GregorianCalendar::dateFromFields(2026, 12, 9, 10, 0, 0));
    CoreData::shared()->currentSetting()->setHasRightPage(0);
    const TaskPtr root = stored(1, QStringLiteral("Kitchen"));
    const TaskPtr visit = stored(0, QStringLiteral("Plumber visit"));
    // The visit gets a one-hour slot on 16 December, which the month planner must frame after
    // Reveal.
    visit->setStartTime(GregorianCalendar::dateFromFields(2026, 12, 16, 10, 0, 0));
    visit->setEndTime(GregorianCalendar::dateFromFields(2026, 12, 16, 11, 0, 0));
    visit->setDuration(60);
    ASSERT_TRUE(visit->dehydrate());
    const TaskPtr tiles = stored(1, QStringLiteral("Remove tiles"));
    for (const TaskPtr& item : {visit, tiles}) {
        auto link = std::make_shared<Link>();
        link->setRootId(root->primaryKey());
        link->setTargetId(item->primaryKey());
        ASSERT_TRUE(CoreData::shared()->insertLink(link));
    }
    openMainWindow();
    CategoryListTableView* projects = mainView->listModuleView()->categoryListView()->categoryListTableView();
    // Each Links page's controller is kept until the test ends instead of being destroyed once its
    // loop pass is over.
    std::vector<std::unique_ptr<DetailViewController>> pages;  // kept, as the views that open them keep them
    for (const TaskPtr& item : {visit, tiles}) {
        const bool inPlanner = item == visit;
        // The visit is revealed with the month planner showing and the tiles task with the day
        // size showing, and the screen is pictured before each Reveal.
        if (inPlanner) mainView->monthPlannerShowHide(); else mainView->dayShowHide();
        settleAndPicture(QStringLiteral("reveal-from-") + (inPlanner ? "month-planner" : "day-size"));
        ASSERT_TRUE(shownOnScreen(*controller->popoverWindow()));
        pages.push_back(std::make_unique<DetailViewController>());
        pages.back()->detailLink(root, mainView.get());
        LinkListTableView* list = qobject_cast<LinkDetailView*>(pages.back()->customView())->linkListTableView();
        int row = 0;
        // Rows without an item are skipped, and the scan stops at the row whose item has the
        // wanted key; it relies on that row being present.
        while (!LinkListTableView::itemOfRow(list->arrayOfLinks()[size_t(row)]) ||
               LinkListTableView::itemOfRow(list->arrayOfLinks()[size_t(row)])->primaryKey() != item->primaryKey())
            ++row;
        Event click;
        click.type = EventType::LeftMouseDown;
        click.clickCount = 1;
        // A single press selects the row that reveal() then acts on.
        click.locationInWindow = list->convertPointToWindow(list->rectOfRow(row).center());
        list->mouseDown(click);
        ScriptedAlertPresenter alerts;  // the hidden-link alert would fail the test
        list->reveal();
        if (inPlanner) {
            // Reveal must select the visit in the planner and move the first navigator month's
            // frame onto 16 December.
            ASSERT_NE(mainView->monthPlannerView()->selectedItem(), nullptr);
            EXPECT_EQ(mainView->monthPlannerView()->selectedItem()->task()->primaryKey(), visit->primaryKey());
            EXPECT_EQ(framedDay(mainView->monthNav()->monthList().front()->monthCalendarView()),
                      GregorianCalendar::dateFromFields(2026, 12, 16, 0, 0, 0));
        } else {
            // For the task, Reveal must open the project's detail panel, which may appear only
            // after the event loop runs.
            EXPECT_TRUE(waitUntil([&] { return projects->categoryDetailPanel() && projects->categoryDetailPanel()->isVisible(); }));
        }
        settleAndPicture(inPlanner ? QStringLiteral("reveal-in-month-planner") : QStringLiteral("reveal-in-project-panel"));
    }
}

TEST_F(LinksPageOnScreen, ATaskDroppedInTheMonthPlannerSelectsItsDayInEveryView)
{
    const auto december = [](int day, int hour = 0) { return GregorianCalendar::dateFromFields(2026, 12, day, hour, 0, 0); };
    // The clock is fixed to 9 December. The setting makes a deadline change by drag ask a
    // question, which the scripted alert answers.
    Clock::setFixed(december(9, 10));
    CoreData::shared()->currentSetting()->setShowWarningChangeDeadlineTask(1);
    const TaskPtr task = stored(1, QStringLiteral("Order cabinets"));
    task->setHasDue(1);
    // The task is due on 10 December at 17:00, which puts its chip in the planner's first weeks.
    task->setDueEnd(december(10, 17));
    ASSERT_TRUE(task->dehydrate());
    openMainWindow();
    mainView->monthPlannerShowHide();
    settleAndPicture(QStringLiteral("selected-day-month-planner"));
    PlannerMonthView* planner = mainView->monthPlannerView();
    // The planner dates its cells once its reload, queued when it was shown,
    // has run: on a loaded machine that may come after the picture.
    EXPECT_TRUE(waitUntil([&] { return planner->cell(24) && planner->cell(24)->cellDate() == december(23); }));
    PlannerCellView* target = planner->cell(24);  // Wednesday 23 December, from Sunday 29 November
    ASSERT_EQ(target->cellDate(), december(23));
    View* chip = nullptr;
    // Entries may be null QPointers, which qobject_cast turns into null. The last chip carrying
    // the task's key is kept.
    for (const QPointer<View>& view : planner->taskList())
        if (auto* item = qobject_cast<PlannerBaseItem*>(view.data()); item && item->task()->primaryKey() == task->primaryKey())
            chip = item;
    ASSERT_NE(chip, nullptr);

    // The chip dragged onto the 23rd, the deadline question answered OK.
    ScriptedAlertPresenter alerts;
    alerts.scriptButton(AlertResponse::firstButton);
    // The runner replaces the platform's drag loop. It delivers an enter event and a drop event
    // carrying the drag's payload at the target cell's centre, and reports a generic operation
    // only if the drop was accepted.
    DragSource::setRunner([&](DragSource::Drag& running) {
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::MoveAction, running.payload.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent drop(QPointF(at), Qt::MoveAction, running.payload.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        return DragSource::Outcome{drop.isAccepted() ? DragOperationGeneric : DragOperationNone, {}};
    });
    auto payload = std::make_unique<QMimeData>();
    // The task is written into the payload as the planner would receive it from a real drag.
    Task::writeItemsToPasteboard(*payload, TaskList{task});
    Event press;
    press.type = EventType::LeftMouseDown;
    QImage image(20, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::gray);
    // beginDrag runs the scripted runner synchronously. The runner is cleared right after, so
    // later drags are not scripted.
    DragSource::beginDrag(chip, nullptr, std::move(payload), image, QPointF(0, 10), press, DragOperationGeneric);
    DragSource::setRunner({});
    // The drop moves the date and keeps the hour: 10 December 17:00 becomes 23 December 17:00,
    // read back from the record store.
    EXPECT_EQ(Task::initWithPrimaryKey(task->primaryKey(), RecordStore::sharedDatabase())->dueEnd(), december(23, 17));
    settleAndPicture(QStringLiteral("selected-day-after-drop"));
    QList<Date> navigatorFrames;
    // Every navigator month whose frame stands on a day adds that day, so the list must hold only
    // the 23rd.
    for (MonthView* panel : mainView->monthNav()->monthList())
        if (const Date framed = framedDay(panel->monthCalendarView())) navigatorFrames.append(framed);
    EXPECT_EQ(navigatorFrames, QList<Date>{december(23)}) << "one frame in the navigator";

    // Back at the day size the mini month, its title, the day pane and the
    // quick-add bar take the 23rd.
    mainView->dayShowHide();
    settleAndPicture(QStringLiteral("selected-day-back-at-day-size"));
    // After the day size returns, the mini month frames the 23rd, its day label reads 23, and the
    // day pane's title is the one FocusPaneView builds for the 23rd alone.
    EXPECT_EQ(framedDay(mainView->monthView()->monthCalendarView()), december(23));
    EXPECT_EQ(mainView->monthView()->dayLabel()->stringValue(), QStringLiteral("23"));
    EXPECT_EQ(mainView->dayCalendarView()->focusPaneView()->dayLabel()->stringValue(),
              FocusPaneView::dayTitle(december(23), december(23), MonthView::preferredLang()));
    QLineEdit* field = mainView->quickAddView()->searchAndAdd()->editor();
    field->setFocus(Qt::MouseFocusReason);
    // A key press with unknown key and text "Measure" inserts that text into the line edit, and
    // Return then submits it as a quick add.
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("Measure"));
    QApplication::sendEvent(field, &typed);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(field, &enter);
    TaskPtr added;
    EXPECT_TRUE(waitUntil([&] {
        // The wait scans CoreData's items until one named "Measure" appears.
        for (const TaskPtr& item : CoreData::shared()->allTasksEventsAdes())
            if (item->taskName() == QStringLiteral("Measure")) added = item;
        return added != nullptr;
    }));
    // The null check yields 0 when the wait timed out, so the check fails instead of dereferencing
    // a null item.
    EXPECT_EQ(added ? Utilities::getDay(added->startTime()) : 0, 23) << "quick add puts it on the selected day";
}

}  // namespace LinksPageOnScreenTests
