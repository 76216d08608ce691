// The list panes the main view builds and refreshes, the popovers of the
// category list and the help tips: what they keep of what they are asked.

#include "AddView.h"
#include "Button.h"
#include "MainViewHeight.h"
#include "TextField.h"
#include "Calendar.h"
#include "CalendarView.h"
#include "CategoryDetailListItemView.h"
#include "CategoryDetailPanel.h"
#include "CategoryDetailView.h"
#include "CategoryListTableView.h"
#include "CategoryListView.h"
#include "CoreData.h"
#include "CategoryShowHideViewController.h"
#include "GuruView.h"
#include "ImageView.h"
#include "GuruViewController.h"
#include "ListModuleView.h"
#include "LogCapture.h"
#include "NoteListTableView.h"
#include "NoteListView.h"
#include "NotificationCenter.h"
#include "NotificationViewController.h"
#include "Notifications.h"
#include "PopUpButton.h"
#include "Popover.h"
#include "QuickAddView.h"
#include "Screen.h"
#include "Screenshot.h"
#include "ScrollView.h"
#include "SearchResultView.h"
#include "SearchView.h"
#include "SegmentedControl.h"
#include "TagViewController.h"
#include "Task.h"
#include "TaskListTableView.h"
#include "TaskListView.h"
#include "TextTable.h"
#include "Window.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

TEST(TaskListViewTest, TheMainListPlansTheWeekAgainWhenTheWorkingHoursChangeAndOtherKindsDoNot)
{
    TaskListView list(QRectF(0, 0, 280, 400));
    auto workingHoursChanged = [] { NotificationCenter::defaultCenter().postNotificationName(kTimeManagerChanged); };
    workingHoursChanged();
    // A new list is not yet the main list, so the working-hours notification plans nothing and the
    // count stays at 0.
    EXPECT_EQ(list.reloadTodayTaskCount(), 0);

    list.setTypeOfView(TaskListView::mainListType);
    // Setting the same type a second time must neither plan again nor observe the notification
    // twice; otherwise the count below would be 2 and each later post would add two passes.
    list.setTypeOfView(TaskListView::mainListType);  // planned and observed once, not twice
    // Comparing with 0 shows that mainListType is the type value 0.
    EXPECT_EQ(list.typeOfView(), 0);
    EXPECT_EQ(list.reloadTodayTaskCount(), 1);
    // The periodic plan starts with the first pass, so the timer is valid as soon as one pass has
    // run.
    EXPECT_TRUE(list.reloadTodayTaskTimer().isValid());
    workingHoursChanged();
    // One post while the list is main adds exactly one pass (1 to 2) and one reload of the list
    // itself.
    EXPECT_EQ(list.reloadTodayTaskCount(), 2);
    EXPECT_EQ(list.reloadCount(), 1) << "the list follows the new plan";

    // Type 1 is any kind other than the main list; leaving the main list invalidates the timer and
    // stops the notification from planning, so the counts stay at 2 and 1.
    list.setTypeOfView(1);
    EXPECT_FALSE(list.reloadTodayTaskTimer().isValid());
    workingHoursChanged();
    EXPECT_EQ(list.reloadTodayTaskCount(), 2);
    EXPECT_EQ(list.reloadCount(), 1);
}

// A main list built before its window shows plans its first week at its
// first reload (the window's opening), once; a change of the working hours
// before that plans at once.
TEST(TaskListViewTest, AMainListBuiltHiddenPlansItsFirstWeekOnceAtItsFirstReload)
{
    // passesAtOnce is the pass count right after setTypeOfView and the optional notification;
    // passesAfterReload is the count after one reloadData.
    struct Case {
        const char* name;
        TaskListView::FirstPlan firstPlan;
        bool hoursChangeFirst;
        int passesAtOnce;
        int passesAfterReload;
    };
    // Traced: Now plans at once (1) and the reload adds a pass (2); AtFirstReload waits (0) and
    // plans at the reload (1); a notification before the reload plans at once (1) and the reload
    // still adds one (2).
    const Case cases[] = {
        {"planned now", TaskListView::FirstPlan::Now, false, 1, 2},
        {"planned at the first reload", TaskListView::FirstPlan::AtFirstReload, false, 0, 1},
        {"hours changed before the reload", TaskListView::FirstPlan::AtFirstReload, true, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh list per case, so every count and the timer start from nothing.
        TaskListView list(QRectF(0, 0, 280, 400));
        list.setTypeOfView(TaskListView::mainListType, c.firstPlan);
        if (c.hoursChangeFirst) NotificationCenter::defaultCenter().postNotificationName(kTimeManagerChanged);
        EXPECT_EQ(list.reloadTodayTaskCount(), c.passesAtOnce);
        // Whether the timer runs follows whether any pass has run yet.
        EXPECT_EQ(list.reloadTodayTaskTimer().isValid(), c.passesAtOnce > 0) << "the periodic plan starts with the first";
        list.reloadData();
        EXPECT_EQ(list.reloadTodayTaskCount(), c.passesAfterReload);
        EXPECT_TRUE(list.reloadTodayTaskTimer().isValid());
    }

    // The main window's list module is such a list.
    ListModuleView module(QRectF(0, 0, 280, 500));
    // The module builds its task list hidden, so no pass runs until the list's first reload.
    EXPECT_EQ(module.taskListView()->reloadTodayTaskCount(), 0);
    module.taskListView()->reloadData();
    EXPECT_EQ(module.taskListView()->reloadTodayTaskCount(), 1);
}

TEST(TaskListViewTest, ShowsTheTaskViewUnfilteredAndForgetsADayGridThatWent)
{
    TaskListView list(QRectF(0, 0, 280, 400));
    ASSERT_NE(list.typeViewBtn(), nullptr);
    ASSERT_NE(list.typeViewBtn()->selectedItem(), nullptr);
    // A new list's type button starts on the item tagged taskViewTag.
    EXPECT_EQ(list.typeViewBtn()->selectedItem()->tag, TaskListView::taskViewTag);
    EXPECT_EQ(list.filterIndex(), 0);
    {
        LogCapture log;
        // A negative filter index is rejected: the index stays 0 and a message is logged.
        list.setFilterIndex(-3);
        EXPECT_EQ(list.filterIndex(), 0);
        EXPECT_FALSE(log.messages().isEmpty());
    }
    list.setFilterIndex(2);
    EXPECT_EQ(list.filterIndex(), 2);

    auto grid = std::make_unique<CalendarView>(QRectF(0, 0, 280, 600));
    // The list keeps the grid without owning it: destroying the grid through reset leaves
    // calendarView returning nullptr.
    list.setCalendarView(grid.get());
    EXPECT_EQ(list.calendarView(), grid.get());
    grid.reset();
    EXPECT_EQ(list.calendarView(), nullptr);
}

// The three tables answer the same questions; each keeps the last item.
TEST(ListTablesTest, CountWhatTheyWereAskedAndOpenNoEditorWhileNothingIsListed)
{
    // Two distinct tasks, so the kept item shows which call came last.
    auto task = std::make_shared<Task>();
    auto other = std::make_shared<Task>();
    TaskListTableView tasks;
    NoteListTableView notes;
    CategoryListTableView categories;

    // Each table counts every call of a question and keeps the argument of the last one, whatever
    // that call returned.
    tasks.reloadData(task);
    tasks.reloadData(other);
    tasks.moveToTop(task);
    // Nothing is listed, so no editor opens and the call returns false, yet it is still counted
    // and its item kept.
    EXPECT_FALSE(tasks.showPopupEditDetail(other));
    tasks.deselectAll();
    EXPECT_EQ(tasks.reloadCount(), 2);
    EXPECT_EQ(tasks.lastReloadedItem(), other);
    EXPECT_EQ(tasks.moveToTopCount(), 1);
    EXPECT_EQ(tasks.lastMovedItem(), task);
    EXPECT_EQ(tasks.showPopupEditDetailCount(), 1);
    EXPECT_EQ(tasks.lastShownItem(), other);
    EXPECT_EQ(tasks.deselectCount(), 1);
    // A null item replaces the kept one rather than being ignored.
    tasks.reloadData(nullptr);
    EXPECT_EQ(tasks.lastReloadedItem(), nullptr);

    // A note that is not listed is neither refreshed nor opened.
    notes.reloadData(task);
    // The note is not in the table's list, so nothing opens and no detail view controller is
    // created.
    EXPECT_FALSE(notes.showPopupEditDetail(task));
    EXPECT_TRUE(notes.notes().empty());
    EXPECT_EQ(notes.detailViewController(), nullptr);
    // Repeated deselections are each counted, even when nothing is selected.
    notes.deselectAll();
    notes.deselectAll();
    EXPECT_EQ(notes.deselectCount(), 2);

    // Without a listed category nothing opens; a category's detail opens
    // the panel on it.
    auto category = std::make_shared<Calendar>();
    // The category table takes a task here; only the task table's move is checked for its effect.
    categories.moveToTop(other);
    EXPECT_FALSE(categories.showPopupEditDetail(task));
    EXPECT_EQ(categories.categoryDetailPanel(), nullptr);
    // A null category opens nothing; a real one builds the panel, whose detail view holds that
    // same category.
    EXPECT_FALSE(categories.showPopupCalendarEditDetail(nullptr));
    EXPECT_TRUE(categories.showPopupCalendarEditDetail(category));
    ASSERT_NE(categories.categoryDetailPanel(), nullptr);
    EXPECT_EQ(categories.categoryDetailPanel()->categoryDetailView()->calendar(), category);
}

TEST(ListPanelsTest, ReloadThemselvesNotTheirTablesAndKeepTheTableAtTheirSize)
{
    NoteListView notes(QRectF(0, 0, 280, 400));
    CategoryListView categories(QRectF(0, 0, 280, 400));
    TaskListView tasks(QRectF(0, 0, 280, 400));
    // Each panel counts its own reloads; its table's contents come from the shared data manager,
    // of which none is set here.
    notes.reloadData();
    categories.reloadData();
    tasks.reloadData();
    EXPECT_EQ(notes.reloadCount(), 1);
    EXPECT_EQ(tasks.reloadCount(), 1);
    EXPECT_TRUE(notes.noteListTableView()->notes().empty()) << "no data manager, no notes";
    EXPECT_TRUE(categories.categoryListTableView()->arrayOfCategories().empty()) << "no data manager, no rows";

    // The category table scrolls inside the border; its scroll view keeps
    // its width and the page's height less 2.
    EXPECT_EQ(categories.tableScrollView()->documentView(), categories.categoryListTableView());
    categories.setFrameSize(QSizeF(280, 500));
    // Traced at 280 by 500: x 2 and y 1 inside the border, width 280 less 4 is 276, height 500
    // less 2 is 498.
    EXPECT_EQ(categories.tableScrollView()->frame(), QRectF(2, 1, 276, 498));
    // The task list scrolls under the filter control; its scroll view keeps
    // the pane's height less the control's.
    EXPECT_EQ(tasks.tableScrollView()->documentView(), tasks.taskListTableView());
    EXPECT_EQ(tasks.tableScrollView()->superview(), &tasks);
    tasks.setFrameSize(QSizeF(280, 500));
    // Traced at 280 by 500: the scroll view starts at y 30 under the filter control, 276 wide, and
    // 469 high.
    EXPECT_EQ(tasks.tableScrollView()->frame(), QRectF(2, 30, 276, 469));
}

TEST(CategoryDetailPanelTest, ShowsTheTabAskedForAndCountsDeselections)
{
    CategoryDetailPanel panel;
    CategoryDetailView* detail = panel.categoryDetailView();
    ASSERT_NE(detail, nullptr);
    // A tab in range is kept as given.
    detail->setFocusTab(2);
    EXPECT_EQ(detail->focusTab(), 2);
    {
        LogCapture log;
        // A negative tab falls back to tab 0 and a message is logged.
        detail->setFocusTab(-1);
        EXPECT_EQ(detail->focusTab(), 0);
        EXPECT_FALSE(log.messages().isEmpty());
    }
    // The panel's inner list view counts its own deselections.
    detail->detailView()->deselectAll();
    EXPECT_EQ(detail->detailView()->deselectCount(), 1);
}

TEST(QuickAddViewTest, BuildsItsButtonFieldAndPanelsCollapsed)
{
    QuickAddView bar(QRectF(0, 0, 280, 28));
    // In a 280-wide bar the button sits at x 95 and the field runs from x 135 to 278.
    EXPECT_EQ(bar.addNewBtn()->frame(), QRectF(95, 0, 36, 29));
    EXPECT_EQ(bar.addNewBtn()->buttonType(), ButtonType::PushOnPushOff);
    EXPECT_EQ(bar.searchAndAdd()->frame(), QRectF(135, 2, 143, 22));
    // The bar is its own field's delegate, so the field's commands reach doCommand.
    EXPECT_EQ(bar.searchAndAdd()->delegate(), static_cast<TextFieldDelegate*>(&bar));
    // The add view hangs below the bar at y 30, hidden until a type is chosen, with the bar as its
    // parent.
    EXPECT_EQ(bar.addView()->frame(), QRectF(0, 30, 280, 50));
    EXPECT_TRUE(bar.addView()->isHidden());
    EXPECT_EQ(bar.addView()->parentView(), &bar);
    // The search view's height follows mainViewHeight less 158, starting at y 85.
    EXPECT_EQ(bar.searchView()->frame(), QRectF(0, 85, 280, double(mainViewHeight) - 158));
    EXPECT_FALSE(bar.isSearching());
    EXPECT_FALSE(bar.isAdding());
    EXPECT_FALSE(bar.isQuickAdd());
    EXPECT_EQ(QuickAddView::addNotification, QStringLiteral("Add notification"));
    // Commands other than Return keep their usual effect.
    EXPECT_FALSE(bar.doCommand(bar.searchAndAdd(), FieldCommand::Cancel));
    EXPECT_FALSE(bar.doCommand(bar.searchAndAdd(), FieldCommand::MoveDown));
}

namespace {

// A note form as the notes subsystem would install it, recording the calls.
struct RecordingNoteForm : AddPanelForm {
    // The form's view is 150 high; the note page later takes that height.
    explicit RecordingNoteForm(QStringList* calls) : calls(calls), form(new View(QRectF(0, 0, 280, 150))) {}
    View* view() override { return form; }
    // Each override appends a word to the shared list, so the order of calls can be checked.
    void resetData() override { *calls << "reset"; }
    void setNoteContentText(const QString& text) override { *calls << "text " + text; }
    void focusToContent() override { *calls << "focus"; }
    void changeModeNote() override { *calls << "mode"; }
    // Borrowed from the test, which owns the list.
    QStringList* calls;
    View* form;
};

}  // namespace

TEST(AddViewTest, TheTypeControlShowsThePageOfItsSelectedTag)
{
    QStringList calls;
    // The maker is set before the bar is built because building the bar builds its add view and
    // the note form; it is cleared right after so later add views get no recording form.
    AddView::setFormMaker(AddView::NoteEditor, [&calls](AddView*, const QRectF&) {
        return std::make_unique<RecordingNoteForm>(&calls);
    });
    QuickAddView bar(QRectF(0, 0, 280, 28));
    AddView& form = *bar.addView();
    AddView::setFormMaker(AddView::NoteEditor, {});

    SegmentedControl* menu = form.menuSegmentedControl();
    // Four segments whose tags equal their indices, each labelled from its text-table key.
    ASSERT_EQ(menu->segmentCount(), 4);
    const char* keys[] = {"eventText", "taskText", "noteText", "categoryText"};
    for (int segment = 0; segment < 4; ++segment) {
        EXPECT_EQ(menu->tagForSegment(segment), segment);
        EXPECT_EQ(menu->labelForSegment(segment), TextTable::localizedString(QString::fromLatin1(keys[segment])));
    }
    EXPECT_EQ(menu->frame().y(), 23);
    // Centred in the 280-wide form: centre x 140, within half a point.
    EXPECT_NEAR(menu->frame().center().x(), 140, 0.5) << "centred";
    // -1 means no editor page is shown yet.
    EXPECT_EQ(form.shownEditor(), -1);
    // With no segment selected, menuControl changes nothing.
    form.menuControl(menu);
    EXPECT_FALSE(bar.isAdding()) << "nothing selected, nothing happens";

    const char* pages[] = {"event", "task", "note", "prj"};
    form.setHidden(false);
    for (int segment = 0; segment < 4; ++segment) {
        // Selecting a segment and sending the control's action shows that page, names its tab, and
        // marks the bar as adding.
        menu->setSelectedSegment(segment);
        form.menuControl(menu);
        EXPECT_EQ(form.shownEditor(), segment);
        EXPECT_EQ(form.selectedTabIdentifier(), QString::fromLatin1(pages[segment]));
        EXPECT_FALSE(form.page(segment)->isHidden());
        EXPECT_TRUE(bar.isAdding());
    }

    // The installed note form is reset, given the typed text and focused;
    // the mode switch reaches it; setFocusModule does not reset.
    calls.clear();
    // Text typed in the bar's field is handed to the note form when its page opens.
    bar.searchAndAdd()->setStringValue(QStringLiteral("milk"));
    menu->setSelectedSegment(2);
    form.menuControl(menu);
    // Opening the note page resets the form, passes the typed text, then focuses it, in that
    // order.
    EXPECT_EQ(calls, QStringList({"reset", "text milk", "focus"}));
    EXPECT_EQ(form.page(2)->frame().height(), 150) << "the panel fits the form";
    // The form's height is the page's 150 plus 50 for the control above it.
    EXPECT_EQ(form.frame().height(), 150 + 50);
    calls.clear();
    // setFocusModule switches the shown page without calling into the note form.
    form.setFocusModule(0);
    EXPECT_EQ(form.shownEditor(), 0);
    form.setFocusModule(2);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_FALSE(form.isNoteMode());
    // The mode switch is forwarded once to the installed note form.
    form.changeModeNote();
    EXPECT_TRUE(form.isNoteMode());
    EXPECT_EQ(calls, QStringList({"mode"}));
    // Tag 9 is no segment, so the shown page stays at 2.
    form.setFocusModule(9);
    EXPECT_EQ(form.shownEditor(), 2) << "an unknown tag changes nothing";
}

class ShownAnchorTest : public ::testing::Test {
protected:
    // A borderless 300 by 200 window centred on the main screen's visible frame, holding a 60 by
    // 30 anchor view at (100, 80).
    void SetUp() override
    {
        // A zero animation scale lets popovers show and close without waiting; TearDown restores
        // the scale of 1.
        Window::setAnimationDurationScale(0);
        const QRectF visible = Screen::mainVisibleFrame();
        window = std::make_unique<Window>(
            QRectF(visible.center().x() - 150, visible.center().y() - 100, 300, 200), BorderlessWindowMask);
        anchor = new View(QRectF(100, 80, 60, 30));
        window->contentView()->addSubview(anchor);
        // The window is put on screen so popovers can be shown beside the anchor.
        window->orderFront();
    }
    void TearDown() override { Window::setAnimationDurationScale(1); }

    std::unique_ptr<Window> window;
    View* anchor = nullptr;
};

TEST_F(ShownAnchorTest, EachTipTypeShowsItsOwnPictureBesideTheViewOnTheEdgeAsked)
{
    struct Case {
        int type;
        const char* key;
    };
    // Types 1 to 5 each have a picture key; -7 has none, so its name is empty and its image null.
    const Case cases[] = {{1, "GuruDayCalText"}, {2, "guruListText"}, {3, "guruCategoryText"},
                          {5, "guruNotetext"},   {4, "guruContextText"}, {-7, nullptr}};
    GuruViewController controller;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The expected picture name is the localized text of the case's key.
        const QString base = c.key ? TextTable::localizedString(QString::fromLatin1(c.key)) : QString();
        EXPECT_EQ(base.isEmpty(), c.key == nullptr);
        // The edge is passed as the int value of RectEdge::MaxX.
        controller.showGuruPopOverAtPositionView(anchor, c.type, int(RectEdge::MaxX));
        EXPECT_EQ(controller.shownType(), c.type);
        EXPECT_EQ(controller.guruView()->imageName(), base);
        EXPECT_EQ(controller.guruView()->guruImageView()->image().isNull(), c.key == nullptr);
        ASSERT_TRUE(controller.popover()->isShown());
        EXPECT_EQ(controller.popover()->shownScreenEdge(), RectEdge::MaxX);
    }
    controller.showGuruPopOverAtPositionView(anchor, GuruViewController::TaskListTip, int(RectEdge::MaxX));
    // One tip is shown again to save a picture of the popover's window; a non-empty result means
    // it was written.
    EXPECT_FALSE(saveScreenshot(controller.popover()->window(), QStringLiteral("help-tip")).isEmpty());

    // Kept before the close request, because the controller drops its popover to null when
    // closing.
    Popover* shown = controller.popover();
    NotificationCenter::defaultCenter().postNotificationName(kPopoverShouldClose);
    EXPECT_FALSE(shown->isShown());
    EXPECT_EQ(controller.popover(), nullptr);
}

TEST_F(ShownAnchorTest, ATipWithoutAViewOrOnAnUnknownEdgeFallsBackAndSaysSo)
{
    GuruViewController controller;
    LogCapture log;
    // A null view shows no popover, leaves the shown type at -1, and logs "beside no view".
    controller.showGuruPopOverAtPositionView(nullptr, 2, 0);
    EXPECT_EQ(controller.popover(), nullptr);
    EXPECT_EQ(controller.shownType(), -1);

    // An unknown edge number falls back to the minimum-x edge and logs "on edge 9".
    controller.showGuruPopOverAtPositionView(anchor, 2, 9);
    ASSERT_NE(controller.popover(), nullptr);
    EXPECT_EQ(controller.popover()->shownScreenEdge(), RectEdge::MinX);
    EXPECT_TRUE(log.contains(QStringLiteral("beside no view")));
    EXPECT_TRUE(log.contains(QStringLiteral("on edge 9")));

    // Without an edge: the anchor's maximum-y edge, above a view whose y
    // grows upwards and below a flipped one.
    controller.showGuruPopOverAtPositionView(anchor, 2);
    EXPECT_EQ(controller.popover()->shownScreenEdge(), RectEdge::MaxY);
    // Flipping the anchor moves the default edge from maximum y to minimum y.
    anchor->setFlipped(true);
    controller.showGuruPopOverAtPositionView(anchor, 2);
    EXPECT_EQ(controller.popover()->shownScreenEdge(), RectEdge::MinY);
}

TEST_F(ShownAnchorTest, TheCategoryTagAndCommentPopoversShowANewViewOfTheirSizeAtTheViewEachTime)
{
    CategoryShowHideViewController categories;
    TagViewController tags;
    NotificationViewController comments;
    struct Case {
        std::function<void(View*)> show;
        PopoverViewController* controller;
        QSizeF size;
        const char* name;
    };
    // Widths 230, 230 and 300; only the width of each built view is checked.
    const Case cases[] = {
        {[&](View* v) { categories.categoryShowHideViewPopOverAtPositionView(v); }, &categories, {230, 100}, "show/hide"},
        {[&](View* v) { tags.tagViewPopOverAtPositionView(v); }, &tags, {230, 100}, "tags"},
        {[&](View* v) { comments.showNotificationViewPopOverAtPositionView(v); }, &comments, {300, 100}, "comments"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            LogCapture log;
            // A null view shows nothing and logs a message for each of the three controllers.
            c.show(nullptr);
            EXPECT_EQ(c.controller->popover(), nullptr);
            EXPECT_FALSE(log.messages().isEmpty());
        }
        c.show(anchor);
        Popover* popover = c.controller->popover();
        ASSERT_NE(popover, nullptr);
        EXPECT_TRUE(popover->isShown());
        // Minimum y of the anchor's own coordinates: below a view whose y runs up.
        EXPECT_EQ(popover->shownScreenEdge(), RectEdge::MinY);
        ASSERT_NE(c.controller->customView(), nullptr);
        EXPECT_EQ(c.controller->customView()->frame().width(), c.size.width());
        // The first view is kept to show that a second showing replaces it.
        const View* first = c.controller->customView();
        c.show(anchor);
        EXPECT_NE(c.controller->customView(), first) << "every showing builds its content again";
        EXPECT_TRUE(c.controller->popover()->isShown());
        // The shared close request clears each controller's popover.
        NotificationCenter::defaultCenter().postNotificationName(kPopoverShouldClose);
        EXPECT_EQ(c.controller->popover(), nullptr);
    }
}

TEST(PopoverNotificationTest, TheShellsCloseRequestIsTheOneEveryPopoverHears)
{
    // Both names are equal, so the shell's close request reaches every popover.
    EXPECT_EQ(kPopoverShouldClose, Popover::shouldCloseNotification);
}

}  // namespace

TEST(CategoryListCountTest, AReloadCountsTheCategoriesItShows)
{
    CoreData manager;
    // The list reads the shared manager; it is reset to nullptr at the end so later tests see
    // none.
    CoreData::setShared(&manager);
    CalendarList categories;
    // Hidden flags 0, 1 and 0: two of the three categories are visible.
    for (const qint64 hidden : {0, 1, 0}) {
        auto category = std::make_shared<Calendar>();
        category->setInVisible(hidden);
        categories.append(category);
    }
    manager.doWithCalendarList(categories, 2);
    CategoryListView list(QRectF(0, 0, 280, 400));
    // The reload counts only the visible categories, 2 of 3.
    list.reloadData();
    EXPECT_EQ(manager.numberOfActiveProject(), 2) << "the main window's category button compares it with all three";
    CoreData::setShared(nullptr);
}
