// The tips and the About panel on a real X server: each tip beside its
// anchor, the day tip's pages with their arrows, and the About panel as a
// child window of the main window that closing detaches.
#include "../PlatformWindows/RealWindowSupport.h"
#include "../PlatformWindows/WindowManagerSupport.h"

#include "AboutUsPanel.h"
#include "AboutUsView.h"
#include "Button.h"
#include "GuruView.h"
#include "GuruViewController.h"
#include "ImageSegmentedControl.h"
#include "ListModuleView.h"
#include "MainView.h"
#include "MainViewHeight.h"
#include "Popover.h"
#include "Screen.h"
#include "Screenshot.h"
#include "TextField.h"
#include "TextMeasure.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include <memory>

using namespace RealWindows;

namespace {

class TipsAndAboutOnScreen : public RealWindowTest {
protected:
    // Grabs only the given rectangle of the whole screen, in global coordinates.
    void saveScreenArea(const QRect& area, const QString& name) const
    {
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(),
                                                                             area.height());
        shot.save(screenshotFolder() + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
};

// Whether the screen shows the tip's present picture at its own size: the
// blue bar of the site spot, 43 points above the picture's lower edge. Read
// once: the callers wait for it (screenShows waits its whole time for a
// colour that does not come).
bool pictureOnScreen(GuruView* tip)
{
    // The point 60 across from the tip's left edge, in global coordinates.
    const QPoint bar = tip->mapToGlobal(QPoint(60, tip->height() - 43));
    const QColor blue(0x3D, 0x62, 0xBB);
    // The pixel must be the blue and the one 6 below must not be. A picture drawn at another size
    // or offset puts the bar elsewhere and fails.
    return sameColour(colourOnScreenAt(bar), blue) && !sameColour(colourOnScreenAt(bar + QPoint(0, 6)), blue);
}

}  // namespace

TEST_F(TipsAndAboutOnScreen, EachTipShowsBesideItsAnchorAndTheDayTipTurnsItsPages)
{
    const QRectF visible = Screen::mainVisibleFrame();
    // An 80 by 40 borderless window at the centre of the visible frame is the anchor for every
    // tip.
    Window window(QRectF(visible.center().x() - 40, visible.center().y() - 20, 80, 40), BorderlessWindowMask);
    auto* anchor = new View(QRectF(0, 0, 80, 40));
    window.setContentView(anchor);
    window.orderFront();
    ASSERT_TRUE(shownOnScreen(window));

    struct Case {
        int type;
        int edge;
    };
    // Each tip type with the edge it is shown on. Edge 0 must put the tip left of the anchor and
    // edge 3 above it, as the checks below read.
    const Case cases[] = {{0, 3}, {1, 3}, {2, 0}, {3, 0}, {4, 3}, {5, 0}};
    GuruViewController controller;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        controller.showGuruPopOverAtPositionView(anchor, c.type, c.edge);
        ASSERT_NE(controller.popover(), nullptr);
        auto* tip = static_cast<Window*>(controller.popover()->window());
        ASSERT_TRUE(shownOnScreen(*tip));
        const QRect placed = tip->geometry();
        const QRect anchorRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
        if (c.edge == 0) EXPECT_LE(placed.right(), anchorRect.left());
        else EXPECT_LE(placed.bottom(), anchorRect.top()) << "above the anchor";
        // No widget may keep the mouse grabbed while a tip is showing.
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        EXPECT_TRUE(waitUntil([&] { return pictureOnScreen(controller.customView()); }));
        saveScreenArea(placed.united(anchorRect).adjusted(-10, -10, 10, 10), QStringLiteral("tip-on-screen-%1").arg(c.type));
    }

    // The day tip under the mouse: the next arrow, then the previous one.
    controller.showGuruPopOverAtPositionView(anchor, GuruViewController::DayCalendarTip);
    GuruView* tip = controller.customView();
    auto* tipWindow = static_cast<Window*>(controller.popover()->window());
    // Page 1 first, then page 2 after the next arrow's click. The mouse move over the tip comes
    // before the arrows are checked.
    for (int page : {1, 2}) {
        SCOPED_TRACE(page);
        const QPointF inside(tip->width() / 2.0, tip->height() / 2.0);
        QMouseEvent move(QEvent::MouseMove, inside, tip->mapToGlobal(inside), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(tip, &move);
        EXPECT_EQ(tip->currentPage(), page);
        EXPECT_EQ(tip->prevPage()->isVisible(), page == 2);
        EXPECT_EQ(tip->nextPage()->isVisible(), page == 1);
        // The window follows the picture's size.
        const QSize border = tipWindow->size() - tip->size();
        EXPECT_EQ(border.width(), border.height());
        EXPECT_TRUE(waitUntil([&] { return pictureOnScreen(tip); }));
        saveScreenArea(tipWindow->geometry().adjusted(-4, -4, 4, 4), QStringLiteral("tip-day-page-%1").arg(page));
        if (page == 1) tip->nextPage()->performClick();
    }
    EXPECT_NE(tip->frame().height(), 0);
    controller.shouldClose();
    EXPECT_TRUE(waitUntil([&] { return !tipWindow->isVisible(); }));
}

TEST_F(TipsAndAboutOnScreen, TheAboutPanelShowsBesideTheMainWindowAndClosingDetachesIt)
{
    // The shared height and the application version are set for this test and restored at its end.
    const quint64 previousHeight = mainViewHeight;
    mainViewHeight = 400;
    const QString previousVersion = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QStringLiteral("2.0"));
    const QRectF visible = Screen::mainVisibleFrame();
    // 310 by 400, the size of the main view inside it and of the height set above.
    Window window(QRectF(visible.left() + 40, visible.y() + visible.height() - 440, 310, 400), BorderlessWindowMask);
    auto* view = new MainView(QRectF(0, 0, 310, 400));
    window.setContentView(view);
    window.makeKeyAndOrderFront();
    ASSERT_TRUE(shownOnScreen(window));

    // Shown twice, so that after a close a second about() again gives a panel that is the main
    // window's only child.
    for (int showing = 0; showing < 2; ++showing) {
        SCOPED_TRACE(showing);
        view->about();
        AboutUsPanel* panel = view->aboutPanel();
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(shownOnScreen(*panel));
        EXPECT_EQ(window.childWindows(), QList<Window*>{panel});
        // The panel is as wide as the main window and 430 tall.
        EXPECT_EQ(panel->frame().size(), QSizeF(310, 430));
        if (showing == 0) {
            // Everything the box lists shows whole: inside the panel as it
            // lies on the screen, the credits within their label.
            AboutUsView* about = panel->aboutUs();
            const QRect shown = panel->geometry();
            // The whole frame, decorations included, lies inside the window manager's work area.
            EXPECT_TRUE(WindowManager::workArea().contains(panel->frameGeometry()));
            // Only direct children are checked; each one's global rectangle must lie inside the
            // panel's.
            for (QWidget* part : about->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                EXPECT_TRUE(shown.contains(QRect(part->mapToGlobal(QPoint()), part->size())))
                    << part->metaObject()->className() << " at " << part->y();
            TextField* credits = about->creditsLabel();
            // The credits' text height at the label's width less 4 must fit the label's height, or
            // the text would be cut.
            EXPECT_LE(TextMeasure::heightOfText(credits->stringValue(), credits->textFont(), credits->frame().width() - 4),
                      credits->frame().height());
            saveScreenArea(window.geometry().united(panel->geometry()).adjusted(-10, -40, 10, 10),
                           QStringLiteral("about-panel-beside-main-window-%1x%2")
                               .arg(Screen::mainFrame().width())
                               .arg(Screen::mainFrame().height()));
        }
        panel->close();
        EXPECT_TRUE(waitUntil([&] { return !panel->isVisible(); }));
        // Closing leaves the main window with no child windows.
        EXPECT_TRUE(window.childWindows().isEmpty());
    }
    window.setContentView(nullptr);
    mainViewHeight = previousHeight;
    QCoreApplication::setApplicationVersion(previousVersion);
}

TEST_F(TipsAndAboutOnScreen, TheMouseOverTheNotesTabShowsItsHelpButtonWhichShowsTheNotesTipOnTheLeft)
{
    const QRectF visible = Screen::mainVisibleFrame();
    Window window(QRectF(visible.center().x(), visible.top() + 100, 280, 500), BorderlessWindowMask);
    auto* module = new ListModuleView(QRectF(0, 0, 280, 500));
    window.setContentView(module);
    window.orderFront();
    ASSERT_TRUE(shownOnScreen(window));

    // The real pointer comes up the list onto the notes tab.
    const QPoint notesTab = module->tabsView()->mapToGlobal(QPoint(140, 20));
    // Eleven steps, from 200 pixels below the tab up onto it, 20 at a time. Events are processed
    // between steps, so the list sees the pointer arrive at the tab.
    for (int step = 10; step >= 0; --step) {
        QCursor::setPos(notesTab + QPoint(0, step * 20));
        QApplication::processEvents();
    }
    ASSERT_TRUE(waitUntil([&] { return module->noteGuruBtn()->isVisible(); }));
    module->noteGuruBtn()->performClick();
    GuruViewController* controller = module->guruViewController();
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(controller->popover(), nullptr);
    EXPECT_EQ(controller->customView()->typeOfGuru(), GuruViewController::NoteListTip);
    // The notes tip opens on the MinX edge, to the left of its anchor.
    EXPECT_EQ(controller->popover()->shownScreenEdge(), RectEdge::MinX);
    EXPECT_TRUE(waitUntil([&] { return pictureOnScreen(controller->customView()); }));
}
