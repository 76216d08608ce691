// The preferences window on a real X server: its tabs' frames as the window
// manager places them, the removal sheet over the General pane, the
// time-zone question hanging from the window, and the panes in other locales.
#include "../PlatformWindows/RealWindowSupport.h"
#include "../Preferences/PreferencesTestFixture.h"

#include "Button.h"
#include "DatePicker.h"
#include "MessageBoxAlertPresenter.h"
#include "PrefGeneralView.h"
#include "RecordGuard.h"
#include "PrefTaskView.h"
#include "Preferences.h"
#include "ScopedOverride.h"
#include "Screen.h"
#include "Screenshot.h"
#include "WorkingHourSettingItem.h"

#include <QDateTimeEdit>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QTimer>

namespace PreferencesOnScreenTests {

using namespace RealWindows;

namespace {

// Only the xcb platform runs these tests. On any other platform the test is skipped if the
// environment variable is "1", and fails otherwise.
class PreferencesOnScreen : public PreferencesTest {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
            if (qgetenv("ZORAVEL_NO_DISPLAY_TESTS") == "1") GTEST_SKIP() << "no display";
            FAIL() << "run under scripts/with-display.sh";
        }
        PreferencesTest::SetUp();
    }
};

// What the screen shows, for pictures that take in more than one window.
void pictureOfScreen(const QString& name)
{
    // grabWindow(0) takes the whole screen, so sheets and dialogs over the preferences window are
    // in the picture.
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    EXPECT_TRUE(screen.save(screenshotFolder() + QLatin1Char('/') + name + QStringLiteral(".png")));
}

}  // namespace

TEST_F(PreferencesOnScreen, TabsKeepTheWindowsLeftAndTopEdgesOnScreen)
{
    // Credentials are set so the sync pane shows as signed in; its expected height depends on
    // that.
    settings().setZvwUserName(QStringLiteral("ann"));
    settings().setZvwPassword(QStringLiteral("secret"));
    Preferences window;
    window.general(nullptr);
    window.makeKeyAndOrderFront();
    ASSERT_TRUE(shownOnScreen(window));
    pictureOfScreen(QStringLiteral("preferences-on-screen-general"));

    // Each entry is a tab's method, the window size it should reach, and the picture's name. The
    // order makes the window shrink and grow between steps.
    const std::array<std::tuple<void (Preferences::*)(QObject*), QSizeF, const char*>, 4> tabs{{
        // The sync pane, signed in, gives the window the height of its account box.
        {&Preferences::sync, QSizeF(570, 590), "preferences-on-screen-sync"},
        {&Preferences::backups, QSizeF(510, 325), "preferences-on-screen-backup"},
        {&Preferences::tasks, QSizeF(510, 565), "preferences-on-screen-tasks"},
        {&Preferences::general, QSizeF(510, 600), "preferences-on-screen-general-again"},
    }};
    for (const auto& [tab, size, name] : tabs) {
        SCOPED_TRACE(name);
        const QRect before = window.geometry();
        (window.*tab)(nullptr);
        // Structured bindings cannot be captured by a lambda before C++20, so size is taken in by
        // an init-capture.
        ASSERT_TRUE(waitUntil([&, size = size] { return window.geometry().size() == size.toSize(); }));
        EXPECT_EQ(window.geometry().topLeft(), before.topLeft()) << "left and top edges stay";
        // The grown part is painted too: the bottom corner shows the pane.
        const QPoint corner(8, window.height() - 8);
        const QColor pane = window.grab().toImage().pixelColor(corner);
        // The colour the widget paints at that point must also be what the screen shows at the
        // same global point.
        EXPECT_TRUE(screenShows(window.mapToGlobal(corner), pane));
        pictureOfScreen(QString::fromLatin1(name));
    }
}

TEST_F(PreferencesOnScreen, TheRemovalSheetHangsOverTheGeneralPaneUntilCancelled)
{
    // Two items with the same name and value give the removal a duplicate to work on.
    item(QStringLiteral("Pay rent"), 1);
    item(QStringLiteral("Pay rent"), 1);
    Preferences window;
    window.general(nullptr);
    window.makeKeyAndOrderFront();
    ASSERT_TRUE(shownOnScreen(window));
    // Scripts the answer to the alert the removal asks before it starts.
    alerts.scriptButton(AlertResponse::secondButton);
    // The database held by this thread: the job waits at its first read
    // while the sheet is looked at.
    std::optional<RecordGuard> holdDatabase(std::in_place);
    window.generalView()->removeDuplicate();
    Window* sheet = window.generalView()->progressWindow();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(shownOnScreen(*sheet));
    // The sheet's size is fixed at 410 by 150, whatever the window's size.
    EXPECT_EQ(sheet->geometry().size(), QSize(410, 150));
    EXPECT_GE(sheet->geometry().top(), window.geometry().top()) << "hangs inside the window";
    pictureOfScreen(QStringLiteral("preferences-removal-sheet"));
    // Cancel is clicked while the database is still held, and only then released, so the job stops
    // before its first deletion.
    window.generalView()->progressCancelButton()->performClick();
    holdDatabase.reset();
    // Waits up to 10000 ms for the job to wind down.
    ASSERT_TRUE(waitUntil([&] { return !window.generalView()->isRemoving(); }, 10000));
    EXPECT_EQ(storedKeys().size(), 2) << "cancelled before the first deletion";
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(PreferencesOnScreen, TheTimeZoneQuestionHangsFromThePreferencesWindow)
{
    MessageBoxAlertPresenter presenter;
    // Alerts go through the message-box presenter for this test; restore puts the previous
    // presenter back.
    ScopedOverride presented(&AlertPresenter::setCurrent, &presenter, &AlertPresenter::current());
    Preferences window;
    window.general(nullptr);
    window.makeKeyAndOrderFront();
    ASSERT_TRUE(shownOnScreen(window));
    QRect questionFrame;
    // The question runs a modal loop inside performClick. This timer, queued first, does the
    // checking from inside that loop and ends it with stopModal.
    QTimer::singleShot(0, [&] {
        waitUntil([] { return QApplication::activeModalWidget() != nullptr; });
        QWidget* box = QApplication::activeModalWidget();
        waitUntil([&] { return box->windowHandle() && box->windowHandle()->isExposed(); });
        // A short sleep and an event pass give the window manager time to place the box before its
        // frame is read.
        QThread::msleep(100);
        QCoreApplication::processEvents();
        questionFrame = box->frameGeometry();
        pictureOfScreen(QStringLiteral("preferences-timezone-question"));
        MessageBoxAlertPresenter::stopModal();
    });
    window.generalView()->tzSupportBtn()->performClick();
    // The previous presenter is back before the checks, so a failing assertion does not leave the
    // override in place.
    presented.restore();
    ASSERT_FALSE(questionFrame.isEmpty());
    EXPECT_NEAR(questionFrame.center().x(), window.frameGeometry().center().x(), 2) << "centred over the window";
    // Once the question is dismissed this way, zone support is off and the button shows the off
    // state.
    EXPECT_FALSE(settings().tzSupport());
    EXPECT_EQ(window.generalView()->tzSupportBtn()->state(), OffState);
}

TEST_F(PreferencesOnScreen, PanesInOtherLocalesAndClockForms)
{
    // The default locale before the loop; each case's ScopedOverride puts it back.
    const QLocale previous;
    struct Case {
        const char* locale;
        bool general;
        const char* picture;
        QString shownEnd;  // what Friday's end picker reads, for the Tasks pane
    };
    const std::vector<Case> cases{
        {"de_DE", true, "preferences-general-de_DE", {}},
        {"en_US", false, "preferences-tasks-12-hour", QStringLiteral("6:00 PM")},
        {"en_GB", false, "preferences-tasks-24-hour", QStringLiteral("18:00")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        ScopedOverride shownIn(&QLocale::setDefault, QLocale(QString::fromLatin1(c.locale)), previous);
        Preferences window;
        c.general ? window.general(nullptr) : window.tasks(nullptr);
        window.makeKeyAndOrderFront();
        ASSERT_TRUE(shownOnScreen(window));
        if (!c.general) {
            // Index 5 of the seven working-hour rows is read as the editor shows it. Both sides
            // are upper-cased, so the case of the AM/PM text does not matter.
            const QString shown = window.taskView()->sevenDaysWorkingHours()[5]->workingEndTime()->editor()->text();
            EXPECT_EQ(shown.toUpper(), c.shownEnd.toUpper());
        }
        EXPECT_FALSE(saveScreenshot(&window, QString::fromLatin1(c.picture)).isEmpty());
    }
}

}  // namespace PreferencesOnScreenTests
