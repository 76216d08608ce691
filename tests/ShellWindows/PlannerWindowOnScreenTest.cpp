// The main window in planner mode and the time-zone picker's list on a real
// X server: the window's width and docking, the list as a child window above
// or below its field, and the keyboard.
#include "../PlatformWindows/RealWindowSupport.h"
#include "../Model/ModelTestFixture.h"

#include "Button.h"
#include "CustomTextView.h"
#include "DetailViewController.h"
#include "EventDetailView.h"
#include "ListModuleView.h"
#include "MAAttachedWindow.h"
#include "MainView.h"
#include "MainViewHeight.h"
#include "NotificationCenter.h"
#include "PlannerWeekView.h"
#include "PlannerWeeklyItemView.h"
#include "Popover.h"
#include "ScrollView.h"
#include "Screen.h"
#include "Screenshot.h"
#include "Setting.h"
#include "Task.h"
#include "ShellHost.h"
#include "TimeManagerView.h"
#include "TimezoneSearchView.h"
#include "Utilities.h"
#include "VRLPopover.h"
#include "WindowController.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <memory>

namespace PlannerWindowOnScreenTests {

using namespace RealWindows;

namespace {

// The zone key that SetUp makes current and that the week-block test gives its event. With it set,
// the picker's field is expected to read "Paris".
constexpr qint64 paris = 53392;

// Gives the window controller real screen sizes from Screen: the whole main frame or its visible
// part. It also gives a fixed status-item point at x 700, 24 short of the main frame's height. The
// display and activation calls do nothing.
class ScreenHost : public ShellHost {
public:
    QSizeF screenResolution(bool fullFrame) const override
    {
        // A true fullFrame gives the size of the whole main frame, a false one the size of the
        // visible frame.
        return (fullFrame ? Screen::mainFrame() : Screen::mainVisibleFrame()).size();
    }
    QPointF statusItemPosition() const override { return QPointF(700, Screen::mainFrame().height() - 24); }
    void statusItemNeedsDisplay() override {}
    void activateIgnoringOtherApps() override {}
};

// A database of its own, made and dropped around each test.
class Database : public ModelTest {
public:
    // testing::Test declares TestBody pure, so it needs a body before this fixture can be made as
    // a plain member. Nothing runs it.
    void TestBody() override {}
    // open and close call the fixture's own SetUp and TearDown by hand, so the outer test decides
    // when the database exists.
    void open() { SetUp(); }
    void close() { TearDown(); }
    Setting& setting() { return *dataManager().currentSetting(); }
    // Loads the zone list before the setting with key 1 is made current. The outer SetUp then
    // asserts that the shared data has a current setting.
    void loadSettingsAndZones()
    {
        dataManager().loadTimeZones();
        dataManager().setCurrentSetting(Setting::initWithPrimaryKey(1, db()));
    }
};

class PlannerWindowOnScreen : public RealWindowTest {
protected:
    void SetUp() override
    {
        RealWindowTest::SetUp();
        // A fatal failure or a skip in the base SetUp ends the setup here, before any database is
        // opened. TearDown allows for this.
        if (HasFatalFailure() || IsSkipped()) return;
        database.open();
        database.loadSettingsAndZones();
        ASSERT_NE(CoreData::shared()->currentSetting(), nullptr);
        // Zone support and the current zone are set before any view is built, so the views made in
        // openMainView start from them.
        database.setting().setTzSupport(true);
        database.setting().setCurrentTZ(paris);
        // The shared mainViewHeight is saved for TearDown to restore. It is then sized from the
        // visible screen's height, so the main view made later fits the screen.
        savedHeight = mainViewHeight;
        mainViewHeight = mainViewHeightForVisibleHeight(Screen::mainVisibleFrame().height());
    }
    void TearDown() override
    {
        // The controller goes before the view it was built around. The current-view pointer is
        // cleared before the view is freed, so nothing is left pointing at freed memory.
        controller.reset();
        MainView::setCurrent(nullptr);
        mainView.reset();
        mainViewHeight = savedHeight;
        // Closes the database only when the shared data exists, which it may not if SetUp returned
        // early.
        if (CoreData::shared()) database.close();
        RealWindowTest::TearDown();
    }
    void openMainView()
    {
        // The view is 620 wide at the adjusted height. It is made current before the controller is
        // created.
        mainView = std::make_unique<MainView>(QRectF(0, 0, 620, double(mainViewHeight)));
        MainView::setCurrent(mainView.get());
        controller = WindowController::initWithRootApp(&host);
        ASSERT_TRUE(controller->popoverWindow());
        // Lets the view ask the controller to open its window. The lambda captures this, so it
        // relies on the controller outliving the view's use of it.
        mainView->setOpenWindowHandler([this] { controller->openWindow(); });
    }
    // The controller's popover window, which these tests treat as the main window. It is usable
    // only after openMainView.
    MAAttachedWindow* window() const { return controller->popoverWindow(); }
    void saveScreen(const QString& name) const
    {
        QElapsedTimer settle;
        settle.start();
        // Used here only as a timed pause: the result is ignored and the condition turns true
        // after 300 ms.
        waitUntil([&] { return settle.elapsed() > 300; });  // the server repaints
        // grabWindow(0) takes the whole screen, so child windows and popovers show in the picture
        // as well.
        const QImage picture = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        EXPECT_TRUE(picture.save(QDir(screenshotFolder()).filePath(name + QStringLiteral(".png"))));
    }

    Database database;
    // The shared mainViewHeight as it was before SetUp changed it.
    quint64 savedHeight = 0;
    ScreenHost host;
    // TearDown frees controller before mainView, the reverse of the order in which openMainView
    // makes them.
    std::unique_ptr<MainView> mainView;
    std::unique_ptr<WindowController> controller;
};

}  // namespace

TEST_F(PlannerWindowOnScreen, PlannerModeWidensTheWindowToTheScreenAndDocksIt)
{
    openMainView();
    controller->setActive(true);
    ASSERT_TRUE(shownOnScreen(*window()));
    // The width before planner mode, printed only if the window never widens.
    const double narrow = window()->frame().width();

    // Switching to the week planner sizes the view to the visible width less 20 and docks it
    // right, as the checks below expect.
    mainView->weekPlannerShowHide();
    const QRectF visible = Screen::mainVisibleFrame();
    // Example: a visible frame 1920 wide gives W = 1900. floor drops any fraction when the width
    // is not whole.
    const double W = std::floor(visible.width() - 20);
    EXPECT_EQ(mainView->currentSize(), W);
    EXPECT_TRUE(mainView->isDockedRight());
    // Docked right is stored in the setting as dock status 1.
    EXPECT_EQ(database.setting().dockStatus(), 1);
    // The frame grows after the call returns, so its width is awaited rather than read at once.
    EXPECT_TRUE(waitUntil([&] { return window()->frame().width() >= W; })) << "was " << narrow;
    const QRectF frame = window()->frame();
    EXPECT_LE(frame.width(), visible.width()) << "nearly the screen's width, not more";
    EXPECT_LE(frame.x() + frame.width(), visible.x() + visible.width() + 1) << "on the screen's right";
    // frame() uses Screen's coordinates. toQt turns it into Qt's, and the native window's geometry
    // must then equal it exactly.
    const QRect expected = Screen::toQt(frame).toRect();
    EXPECT_TRUE(waitUntil([&] { return window()->windowHandle()->geometry() == expected; }));
    EXPECT_TRUE(waitUntil([&] { return window()->isKeyWindow(); }));

    // Nodock leaves the planner window where it is.
    mainView->nodock();
    EXPECT_TRUE(mainView->isDockedRight());
    EXPECT_EQ(database.setting().dockStatus(), 1);
}

TEST_F(PlannerWindowOnScreen, PicturesOfThePlannersDockedWithAndWithoutTheList)
{
    openMainView();
    controller->setActive(true);
    ASSERT_TRUE(shownOnScreen(*window()));
    // Eight pictures: week and month, each docked left and right, each with and without the list.
    // Dock and list state are set before the planner is shown, so it lays out with them.
    for (const bool week : {true, false}) {
        for (const bool left : {false, true}) {
            for (const bool list : {false, true}) {
                if (left)
                    mainView->dockLeft();
                else
                    mainView->dockRight();
                // State 1 asks for the list and 0 for none. showHide applies it, which the list's
                // hidden state checked below confirms.
                mainView->showHideBtn()->setState(list ? 1 : 0);
                if (week)
                    mainView->weekPlannerShowHide();
                else
                    mainView->monthPlannerShowHide();
                mainView->showHide();
                ASSERT_TRUE(shownOnScreen(*window()));
                // The frame may still be growing to the view's size, so it is awaited before the
                // picture is taken.
                EXPECT_TRUE(waitUntil([&] { return window()->frame().width() >= mainView->currentSize(); }));
                EXPECT_EQ(mainView->listModuleView()->isHidden(), !list);
                // Gives names such as main-window-week-planner-docked-left-with-list.
                saveScreen(QStringLiteral("main-window-%1-planner-docked-%2-%3")
                               .arg(week ? QStringLiteral("week") : QStringLiteral("month"),
                                    left ? QStringLiteral("left") : QStringLiteral("right"),
                                    list ? QStringLiteral("with-list") : QStringLiteral("without-list")));
            }
        }
    }
}

// The eye and the tag buttons of the bottom bar answer a click of the
// mouse in either planner as in the day view: the click reaches the button
// through the window, and its popover opens beside it.
TEST_F(PlannerWindowOnScreen, TheEyeAndTagButtonsOpenTheirPopoversInEveryView)
{
    openMainView();
    controller->setActive(true);
    ASSERT_TRUE(shownOnScreen(*window()));
    // The first visible child window of the main window, taken as the popover that is open.
    const auto shownPopover = [&]() -> Window* {
        for (Window* child : window()->childWindows())
            if (child->isVisible()) return child;
        return nullptr;
    };
    // Nothing is switched for the day view, which is the first pass. The month pass starts from
    // the week planner left by the pass before.
    for (const char* view : {"day", "week", "month"}) {
        // view points to a literal, so it is compared by building a std::string rather than
        // comparing pointers.
        if (view == std::string("week")) mainView->weekPlannerShowHide();
        if (view == std::string("month")) mainView->monthPlannerShowHide();
        ASSERT_TRUE(shownOnScreen(*window()));
        EXPECT_TRUE(waitUntil([&] { return window()->frame().width() >= mainView->currentSize(); }));
        for (Button* button : {mainView->categoryShowHideBtn(), mainView->tagShowHideBtn()}) {
            SCOPED_TRACE(std::string(view) + (button == mainView->tagShowHideBtn() ? ", tag" : ", eye"));
            // The previous round must have closed its popover, or the visible child found would be
            // the old one.
            ASSERT_FALSE(shownPopover());
            // The button's centre in the window's coordinates. The global point below is derived
            // from it, so press and release both land there.
            const QPoint centre = button->mapTo(window(), button->rect().center());
            // Through the native window, which gives the click to the view under it.
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QMouseEvent click(type, QPointF(centre), window()->mapToGlobal(QPointF(centre)), Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
                // Sent to the QWindow rather than the button, so Qt's own delivery picks the
                // widget under the point.
                QCoreApplication::sendEvent(window()->windowHandle(), &click);
            }
            ASSERT_TRUE(waitUntil([&] { return shownPopover() != nullptr; })) << "its popover opens";
            saveScreen(QStringLiteral("bottom-bar-popover-%1-%2")
                           .arg(QString::fromLatin1(view),
                                button == mainView->tagShowHideBtn() ? QStringLiteral("tag") : QStringLiteral("eye")));
            // The should-close notification shuts the popover before the next button is tried.
            NotificationCenter::defaultCenter().postNotificationName(Popover::shouldCloseNotification, nullptr);
            EXPECT_TRUE(waitUntil([&] { return shownPopover() == nullptr; }));
        }
    }
}

TEST_F(PlannerWindowOnScreen, ThePickersListIsAChildWindowAboveOrBelowTheFieldAndKeepsTheKeyboard)
{
    openMainView();
    // State 1 with showHide shows the list, which puts the time-zone picker on screen.
    mainView->showHideBtn()->setState(1);
    mainView->showHide();
    controller->setActive(true);
    ASSERT_TRUE(shownOnScreen(*window()));
    ASSERT_TRUE(waitUntil([&] { return window()->isKeyWindow(); }));
    TimezoneSearchView* picker = mainView->timezoneView();
    ASSERT_FALSE(picker->isHidden());
    // The field shows the zone SetUp made current.
    EXPECT_EQ(picker->searchField()->stringValue(), QStringLiteral("Paris"));

    // Position 3 is expected above the field and 1 below it, as the branch below checks.
    for (int position : {3, 1}) {
        picker->setPosition(position);
        // This click opens the list; the click at the end of the round closes it again.
        picker->dropdownBtn()->performClick();
        VRLPopoverWindow* list = picker->popover()->popoverWindow();
        ASSERT_TRUE(shownOnScreen(*list)) << position;
        EXPECT_EQ(list->parentWindow(), window()) << position;
        EXPECT_TRUE(window()->childWindows().contains(list));
        // Where X put both, in Qt's coordinates (y down).
        const QRect field(picker->searchField()->mapToGlobal(QPoint(0, 0)), picker->searchField()->size());
        const QRect placed = list->geometry();
        if (position == 3)
            EXPECT_LE(placed.bottom(), field.top()) << "above the field";
        else
            EXPECT_GE(placed.top(), field.bottom()) << "below the field";
        const QRect control(picker->mapToGlobal(QPoint(0, 0)), picker->size());
        // Centred on the whole picker control within 2 pixels, not on the field alone.
        EXPECT_NEAR(placed.center().x(), control.center().x(), 2);
        EXPECT_TRUE(window()->isVisible()) << "the main window stays open while its child shows";
        if (position == 3) saveScreen(QStringLiteral("main-window-timezone-list-open"));
        picker->dropdownBtn()->performClick();
        EXPECT_TRUE(waitUntil([&] { return !list->isVisible(); })) << position;
    }

    // Typing opens the list, and the field keeps the keyboard for the next
    // letters.
    QLineEdit* editor = picker->searchField()->editor();
    editor->setFocus();
    editor->setText(QStringLiteral("N"));
    // setText does not emit textEdited, which only comes from user edits, so the signal is sent by
    // hand to start the search.
    Q_EMIT editor->textEdited(editor->text());
    ASSERT_TRUE(shownOnScreen(*picker->popover()->popoverWindow()));
    QElapsedTimer settle;
    settle.start();
    // The result is ignored; this only gives the list's window time to be mapped before focus is
    // read.
    waitUntil([&] { return settle.elapsed() > 500; });  // the window manager has mapped the list
    // Focus stays with the main window and its field, so the next typed letters still reach the
    // editor.
    EXPECT_EQ(QGuiApplication::focusWindow(), window()->windowHandle());
    EXPECT_TRUE(editor->hasFocus());
    picker->closeListDataView();
    // Gone from the screen before it opens again: a map asked for while the
    // server still unmaps it may never be exposed on a loaded machine.
    const QWindow* typedList = picker->popover()->popoverWindow()->windowHandle();
    ASSERT_TRUE(waitUntil([&] { return !typedList || !typedList->isExposed(); }));

    // Into the list with the down arrow: its window takes the keyboard, and
    // keeps it while the list moves from above the field to below it.
    picker->setPosition(3);
    picker->dropdownBtn()->performClick();
    VRLPopoverWindow* list = picker->popover()->popoverWindow();
    ASSERT_TRUE(shownOnScreen(*list));
    // The down arrow goes to the field's editor; it is expected to select row 0 and move the
    // keyboard to the list's window.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(picker->searchField()->editor(), &down);
    EXPECT_EQ(picker->listView()->selectedRow(), 0);
    ASSERT_TRUE(waitUntil([&] { return list->isKeyWindow() && QGuiApplication::focusWindow() == list->windowHandle(); }));
    // Where the list sat above the field, so the move after setPosition(1) can be seen.
    const QRect above = list->geometry();
    picker->setPosition(1);
    // Moving below shows as the list's new top passing its old bottom.
    EXPECT_TRUE(waitUntil([&] { return list->geometry().top() > above.bottom(); })) << "moved below";
    EXPECT_TRUE(waitUntil([&] { return list->isKeyWindow() && QGuiApplication::focusWindow() == list->windowHandle(); }));
    // On failure, prints the class of the widget holding the list's focus, or "none".
    EXPECT_EQ(list->focusWidget(), picker->listView()) << (list->focusWidget() ? list->focusWidget()->metaObject()->className() : "none");
    EXPECT_TRUE(waitUntil([&] { return picker->listView()->hasFocus(); }));
    EXPECT_TRUE(window()->isVisible());
}

TEST_F(PlannerWindowOnScreen, ADoubleClickOnAWeekBlockOpensTheEventEditorBesideIt)
{
    // The event starts at 10:00 on the date getCompleteDate gives and ends 5400 seconds, 90
    // minutes, later, in the test zone and the default calendar.
    auto event = std::make_shared<Task>();
    event->setTaskType(0);
    event->setTaskName(QStringLiteral("Dentist"));
    event->setCalendarId(database.setting().calendarDefID());
    event->setStartTime(Utilities::newDateOnDate(Utilities::getCompleteDate(), 10, 0));
    event->setEndTime(event->startTime().dateByAddingTimeInterval(5400));
    event->setTz(paris);
    // Stored before the window opens, so the week planner loads it.
    ASSERT_TRUE(event->insertAndDehydrate());
    openMainView();
    controller->setActive(true);
    ASSERT_TRUE(shownOnScreen(*window()));
    mainView->weekPlannerShowHide();
    ASSERT_TRUE(waitUntil([&] { return window()->frame().width() >= mainView->currentSize(); }));
    // One block: the event the window loaded.
    std::vector<PlannerWeeklyItemView*> blocks;
    // Polls until a visible block for this event's key appears. The list is cleared each time, so
    // finds from earlier polls do not pile up.
    ASSERT_TRUE(waitUntil([&] {
        blocks.clear();
        for (auto* found : mainView->weekPlannerView()->weeklyPane()->findChildren<PlannerWeeklyItemView*>())
            if (!found->isHidden() && found->task()->primaryKey() == event->primaryKey()) blocks.push_back(found);
        return !blocks.empty();
    }));
    // Exactly one block is allowed, so a second visible block for the same event fails here.
    ASSERT_EQ(blocks.size(), 1u);
    PlannerWeeklyItemView* block = blocks.front();
    // Scrolled into view so the clicks land on a block that is shown.
    mainView->weekPlannerView()->scrollWeeklyPane()->scrollRectToVisible(block->frame());
    // Two presses a fifth of a second apart.
    for (const auto& [type, time] : {std::pair{QEvent::MouseButtonPress, 0}, {QEvent::MouseButtonRelease, 80},
                                     {QEvent::MouseButtonPress, 200}, {QEvent::MouseButtonRelease, 280}}) {
        // The block's horizontal middle, 10 below its top.
        const QPointF at(block->width() / 2.0, 10);
        QMouseEvent mouse(type, at, block->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        mouse.setTimestamp(ulong(1000000 + time));
        QApplication::sendEvent(block, &mouse);
    }
    DetailViewController* detail = block->detailViewController();
    ASSERT_TRUE(detail && detail->popover());
    ASSERT_TRUE(waitUntil([&] { return detail->popover()->window()->isVisible(); }));
    // Beside the block: left or right of it, never over it.
    const QRect anchor = Screen::toQt(detail->popover()->anchorScreenRect()).toRect();
    const QRect shown = detail->popover()->window()->frameGeometry();
    // One pixel of slack on either side allows for rounding between the two coordinate systems.
    EXPECT_TRUE(shown.left() >= anchor.right() - 1 || shown.right() <= anchor.left() + 1) << shown.left();
    saveScreen(QStringLiteral("main-window-week-planner-editor-popover"));
}

// A new event sketched on the week grid opens its editor; a reload of the
// planner while its name is being typed keeps the block, the editor and the
// name.
TEST_F(PlannerWindowOnScreen, AReloadWhileANewEventsNameIsTypedKeepsTheEditor)
{
    openMainView();
    controller->setActive(true);
    ASSERT_TRUE(shownOnScreen(*window()));
    mainView->weekPlannerShowHide();
    ASSERT_TRUE(waitUntil([&] { return window()->frame().width() >= mainView->currentSize(); }));
    PlannerWeekView* planner = mainView->weekPlannerView();
    WeeklyPane* grid = planner->weeklyPane();
    // Scrolls down 13 steps of 47, so the drag's start at 14 such steps lies inside the shown
    // part.
    planner->scrollWeeklyPane()->scrollToPoint(QPointF(0, 13 * 47));

    // Dragged from 14:00 to 15:00 on the first column.
    QWidget* layer = grid->timeManagerView();
    // x is 60 plus half a column width, in the first column. y is 23.5 + 47 * 14 + 2 = 683.5.
    QPointF global = layer->mapToGlobal(QPointF(60 + grid->itemWidth() / 2, 23.5 + 47 * 14 + 2));
    ulong time = 1000000;
    // Each event is stamped 50 ms after the last. Its local point is recomputed from global, so
    // moving global moves the event.
    const auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent mouse(type, layer->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
        mouse.setTimestamp(time += 50);
        QApplication::sendEvent(layer, &mouse);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    // Two moves of 23.5 carry the pointer 47 further down, one whole step of the 47 used for the
    // start point.
    for (int step = 0; step < 2; ++step) {
        global += QPointF(0, 23.5);
        send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
    }
    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);

    // The block in the grid's task list whose editor is open. Deleted QPointer entries give null,
    // which qobject_cast turns into null and the check skips.
    const auto editingBlock = [&]() -> PlannerWeeklyItemView* {
        for (const QPointer<View>& view : grid->taskList())
            if (auto* block = qobject_cast<PlannerWeeklyItemView*>(view.data()); block && block->hasOpenEditor())
                return block;
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return editingBlock() != nullptr; })) << "the new event's editor opens";
    // Held in a QPointer, so a deletion during the reload shows up as null instead of leaving a
    // dangling pointer.
    const QPointer<PlannerWeeklyItemView> block(editingBlock());
    auto* editor = qobject_cast<EventDetailView*>(block->detailViewController()->customView());
    ASSERT_NE(editor, nullptr);
    QWidget* popoverWindow = block->detailViewController()->popover()->window();
    // Keys are sent to whichever window has focus, so the editor's popover must hold it before
    // typing.
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == popoverWindow->windowHandle(); }));
    for (const QChar character : QStringLiteral("Lunch")) {
        // Key code 0 with the character as the event's text, so only the letter itself is
        // delivered.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QGuiApplication::sendEvent(QGuiApplication::focusWindow(), &press);
    }
    const QString typed = editor->title()->string();
    // endsWith allows for text already in the title before the typed letters.
    ASSERT_TRUE(typed.endsWith(QStringLiteral("Lunch"))) << typed.toStdString();

    // Watched like the block, so the check after the reload can tell whether the editor was
    // deleted.
    const QPointer<EventDetailView> keptEditor(editor);
    mainView->reloadPlannerView(false);
    QElapsedTimer settle;
    settle.start();
    waitUntil([&] { return settle.elapsed() > 300; });  // deferred deletions run
    // Both pointers non-null means the reload deleted neither the block nor its editor.
    ASSERT_TRUE(block && keptEditor);
    // The same block, not a rebuilt one, still has the open editor.
    EXPECT_EQ(editingBlock(), block.data());
    EXPECT_TRUE(popoverWindow->isVisible());
    EXPECT_EQ(keptEditor->title()->string(), typed);
    saveScreen(QStringLiteral("main-window-week-planner-new-event-editor-after-reload"));
}

}  // namespace PlannerWindowOnScreenTests
