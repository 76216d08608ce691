/*
 * Checks how Application reports user input to a hook, sorts events into input kinds, posts
 * becoming-active and resigning notifications, and keeps its main window. The fixture installs a
 * hook in SetUp that records each (receiver, kind) call and removes it in TearDown. Events are
 * sent to the window's QWindow, the way the window system delivers them. The notification tests
 * emit applicationStateChanged directly and collect the posts through an observer on the default
 * NotificationCenter.
 */
#include "Application.h"

#include "NotificationCenter.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A widget that lets presses pass to its parent, as a label does.
class IgnoringChild : public QWidget {
public:
    using QWidget::QWidget;
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        ++presses;
        // Ignoring the press hands it on to the parent widget, so the first test can show that one
        // press passing through two widgets still counts as one input.
        event->ignore();
    }
};

class ApplicationInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(Application::shared(), nullptr) << "the test main builds the application object";
        window->setGeometry(100, 100, 300, 200);
        child->setGeometry(0, 0, 300, 200);
        window->show();
        // The lambda captures this, so TearDown must clear the hook before the fixture is
        // destroyed.
        Application::shared()->setInputHook([this](QObject* receiver, InputKind kind) {
            calls.append({receiver, kind});
        });
    }
    void TearDown() override { Application::shared()->setInputHook(nullptr); }

    // Delivered as the window system delivers: to the window, which hands
    // it on to the widget under the pointer.
    void deliver(QEvent* event) { QCoreApplication::sendEvent(window->windowHandle(), event); }

    struct Call {
        QObject* receiver;
        InputKind kind;
    };
    // The child is parented to the window, so deleting the window through this unique_ptr also
    // deletes the child.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    IgnoringChild* child = new IgnoringChild(window.get());
    QList<Call> calls;
};

TEST_F(ApplicationInputTest, EachInputCallsTheHookOnceWhateverWidgetsItPassesThrough)
{
    const QPointF at(20, 20);
    const QPointF global = window->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, at + QPointF(5, 0), global + QPointF(5, 0), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QWheelEvent wheel(at, global, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    struct Case {
        const char* name;
        QEvent* event;
        InputKind kind;
    };
    const Case cases[] = {
        {"press", &press, InputKind::Press},     {"release", &release, InputKind::Release},
        {"move", &move, InputKind::Move},        {"key", &key, InputKind::KeyDown},
        {"scroll", &wheel, InputKind::Scroll},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared on every pass so that the size check counts only the calls caused by this case's
        // event.
        calls.clear();
        deliver(c.event);
        ASSERT_EQ(calls.size(), 1);
        EXPECT_EQ(calls[0].kind, c.kind);
        // The hook sees the QWindow that received the event, not the widget under the pointer.
        EXPECT_EQ(calls[0].receiver, window->windowHandle());
    }
    // Of the five cases only the press calls mousePressEvent, so the count is exactly 1.
    EXPECT_EQ(child->presses, 1) << "the press reached the widget, then its parent, and counted once";
}

TEST_F(ApplicationInputTest, PaintingTimersAndTheRepeatOfADoubleClickAreNoInput)
{
    QPaintEvent paint(QRect(0, 0, 300, 200));
    deliver(&paint);
    QTimerEvent timer(1);
    deliver(&timer);
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(20, 20), window->mapToGlobal(QPointF(20, 20)),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    deliver(&doubleClick);
    // Sent straight to a widget (no window system behind it): not an input.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 20), window->mapToGlobal(QPointF(20, 20)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // This bypasses the QWindow, so it shows that events without the window system behind them
    // never reach the hook.
    QCoreApplication::sendEvent(child, &press);
    EXPECT_TRUE(calls.isEmpty());
}

TEST(ApplicationTest, PointerMotionIsToldApartFromWhatTheUserMeans)
{
    for (const InputKind kind : {InputKind::Move, InputKind::Enter, InputKind::Exit})
        EXPECT_TRUE(Application::isPointerMotion(kind));
    for (const InputKind kind :
         {InputKind::Press, InputKind::Release, InputKind::KeyDown, InputKind::KeyUp, InputKind::Scroll})
        EXPECT_FALSE(Application::isPointerMotion(kind));
    EXPECT_EQ(Application::inputKindOf(QEvent(QEvent::Enter)), InputKind::Enter);
    EXPECT_EQ(Application::inputKindOf(QEvent(QEvent::Leave)), InputKind::Exit);
    // Events that are not input give nullopt rather than a kind.
    EXPECT_EQ(Application::inputKindOf(QEvent(QEvent::UpdateRequest)), std::nullopt);
}

TEST(ApplicationTest, BecomingActiveAndResigningArePostedOncePerChange)
{
    Application* app = Application::shared();
    ASSERT_NE(app, nullptr);
    QObject observer;
    QStringList posts;
    for (const QString& name : {kApplicationWillBecomeActiveNotification, kApplicationWillResignActiveNotification})
        NotificationCenter::defaultCenter().addObserver(&observer, name, nullptr, [&](const Notification& n) {
            posts.append(n.name() == kApplicationWillBecomeActiveNotification ? "active" : "resign");
        });
    const Qt::ApplicationState before = QGuiApplication::applicationState();
    // Puts the application into a known inactive state first; clearing the list afterwards drops
    // whatever post this step caused.
    Q_EMIT app->applicationStateChanged(Qt::ApplicationInactive);
    posts.clear();
    Q_EMIT app->applicationStateChanged(Qt::ApplicationActive);
    Q_EMIT app->applicationStateChanged(Qt::ApplicationInactive);
    // Hidden after Inactive is still not active, so the earlier resign must not be repeated.
    Q_EMIT app->applicationStateChanged(Qt::ApplicationHidden);  // still not active: no second post
    Q_EMIT app->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(posts, QStringList({"active", "resign", "active"}));

    // While an alert is up, a moment without focus (passing to the alert)
    // is no resign; one that lasts is, once.
    QDialog alert;
    alert.setWindowModality(Qt::ApplicationModal);
    alert.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &alert);
    // Waits out the grace period plus a 200 ms margin, processing events in 20 ms slices so that
    // pending timers can fire.
    const auto waitOutTheGrace = [] {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < Application::resignWhileAlertUpMs + 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    posts.clear();
    Q_EMIT app->applicationStateChanged(Qt::ApplicationInactive);
    // Focus comes back within the grace period, so no resign is expected even after waiting.
    Q_EMIT app->applicationStateChanged(Qt::ApplicationActive);
    waitOutTheGrace();
    EXPECT_EQ(posts, QStringList());
    Q_EMIT app->applicationStateChanged(Qt::ApplicationInactive);
    // While the grace period is running the resign is held back; it is only posted once the wait
    // is over.
    EXPECT_EQ(posts, QStringList());
    waitOutTheGrace();
    EXPECT_EQ(posts, QStringList({"resign"}));
    alert.hide();
    // Restores the state recorded at the start so that later tests do not inherit it.
    Q_EMIT app->applicationStateChanged(before);
}

TEST(ApplicationTest, ActivationBringsTheMainWindowForward)
{
    QWidget main;
    QWidget other;
    main.setGeometry(50, 50, 300, 200);
    other.setGeometry(80, 80, 300, 200);
    main.show();
    other.show();
    // The other window is made active first, so the check after activation shows that main was
    // actively brought forward.
    other.activateWindow();
    QCoreApplication::processEvents();
    Application::setMainWindow(&main);
    Application::shared()->activateIgnoringOtherApps();
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &main);
    Application::setMainWindow(nullptr);
    // Called with no main window set, to show that this case does nothing rather than failing.
    Application::shared()->activateIgnoringOtherApps();  // without a main window: nothing to do
}

TEST(ApplicationTest, TheMainWindowIsForgottenWhenDestroyed)
{
    auto window = std::make_unique<QWidget>();
    Application::setMainWindow(window.get());
    EXPECT_EQ(Application::mainWindow(), window.get());
    // Destroying the widget must clear the stored pointer so that mainWindow() returns nullptr
    // instead of a dangling pointer.
    window.reset();
    EXPECT_EQ(Application::mainWindow(), nullptr);
}

}  // namespace
