/*
 * Exercises MessageBoxAlertPresenter by running real modal alerts and acting in them the way a
 * user would. AlertActor polls from a main-thread timer that keeps firing inside the alert's event
 * loop. When it finds the visible QMessageBox, it hands it to a test lambda and then closes the
 * box if the lambda left it open. runWhileActing builds the actor before the presenter, so polling
 * is already live when runModal starts its loop. The tests check button codes, the suppression
 * check box, the accessory pop-up, placement and modality, nested stopModal, the end notification
 * and calls from another thread.
 */
#include "MessageBoxAlertPresenter.h"

#include "Application.h"
#include "NotificationCenter.h"
#include "Screenshot.h"
#include "TestEnvironment.h"
#include "TextTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

namespace MessageBoxAlertPresenterTests {

namespace {

// What the user does in the open box; run from the box's own event loop.
using UserAction = std::function<void(QMessageBox&)>;

// Checks the active modal widget first, so the innermost of nested alerts wins. It then falls back
// to any visible top-level message box, and returns null while none is showing yet.
QMessageBox* openBox()
{
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) return box;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible()) return box;
    return nullptr;
}

// Acts in the alert once it shows, from a timer of the main thread (which
// keeps firing inside the alert's loop). A box never found fails the test; a
// box the action left open is closed by its first button so that the test ends.
class AlertActor {
public:
    // Polling starts in the constructor. The actor must therefore exist before runModal is called,
    // or nothing would act inside the alert's loop.
    explicit AlertActor(const UserAction& act);

private:
    // Ticks every 5 ms; m_rounds counts the polls that found no box.
    QTimer m_poll;
    int m_rounds = 0;
};

AlertActor::AlertActor(const UserAction& act)
{
    QObject::connect(&m_poll, &QTimer::timeout, [this, act] {
        QMessageBox* box = openBox();
        // Empty polls 1 to 499 just return. The 500th empty poll falls through, so the box gets
        // about 500 × 5 ms, roughly 2.5 s of timer time, to appear.
        if (!box && ++m_rounds < 500) return;
        // Stopped before acting, because the action may spin a nested alert loop. Without the
        // stop, this timer would fire again in that loop, find the inner box and run the same
        // action a second time.
        m_poll.stop();
        if (!box) {
            ADD_FAILURE() << "The alert never showed";
            return;
        }
        // The guard turns null if the action deletes the box, so the closing click below is
        // skipped in that case.
        const QPointer<QMessageBox> guard(box);
        act(*box);
        // Clicking the first button ends the modal run, so runWhileActing returns even when the
        // action only looked at the box.
        if (guard && guard->isVisible()) guard->buttons().first()->click();
    });
    m_poll.start(5);
}

// Runs the alert, acting in it once it shows.
AlertResponse runWhileActing(const AlertRequest& request, const UserAction& act)
{
    // Declared first and destroyed last, so its timer outlives the whole runModal call.
    AlertActor actor(act);
    MessageBoxAlertPresenter presenter;
    return presenter.runModal(request);
}

// On a missing title it records a failure but still returns a real button. The caller's click then
// ends the alert instead of leaving the test hanging.
QAbstractButton* buttonTitled(QMessageBox& box, const QString& title)
{
    for (QAbstractButton* button : box.buttons())
        if (button->text() == title) return button;
    ADD_FAILURE() << "No button " << title.toStdString();
    return box.buttons().first();
}

// Three buttons plus a pop-up of three tagged choices with tag 1 preselected; several tests build
// on this request.
AlertRequest postponeQuestion()
{
    AlertRequest request;
    request.messageText = QStringLiteral("Due now");
    request.informativeText = QStringLiteral("\"Report\": due on 10:30");
    request.addButtonWithTitle(QStringLiteral("OK"));
    request.addButtonWithTitle(QStringLiteral("Snooze"));
    request.addButtonWithTitle(QStringLiteral("Later"));
    request.accessoryTitle = QStringLiteral("Postpone");
    request.accessoryChoices = {{QStringLiteral("Postpone for..."), 0}, {QStringLiteral("Tomorrow"), 1},
                                {QStringLiteral("Next week"), 2}};
    // The pop-up is expected to open on this tag, "Tomorrow", and to answer it if the user leaves
    // it alone.
    request.accessoryChosenTag = 1;
    return request;
}

TEST(MessageBoxAlertPresenterTest, ThePopUpListsTheChoicesOpensOnTheChosenOneAndSitsInTheBox)
{
    QStringList titles;
    QList<qint64> tags;
    qint64 shownTag = -1;
    QString accessibleName;
    bool visibleInBox = false;
    const AlertResponse response = runWhileActing(postponeQuestion(), [&](QMessageBox& box) {
        const auto popUps = box.findChildren<QComboBox*>();
        // A failing ASSERT returns only from this lambda; the actor then closes the box with its
        // first button.
        ASSERT_EQ(popUps.size(), 1);
        QComboBox* popUp = popUps.first();
        for (int index = 0; index < popUp->count(); ++index) {
            titles.append(popUp->itemText(index));
            tags.append(popUp->itemData(index).toLongLong());
        }
        shownTag = popUp->currentData().toLongLong();
        accessibleName = popUp->accessibleName();
        // Between the texts and the buttons, not over either.
        const auto* buttons = box.findChild<QDialogButtonBox*>();
        // Looks up the informative-text label by its object name, to compare its position with the
        // pop-up's.
        const auto* texts = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        // True only if the pop-up is shown inside the box's rect, below the informative text and
        // above the button row.
        visibleInBox = popUp->isVisible() && box.rect().contains(popUp->geometry()) && buttons && texts
                       && popUp->geometry().bottom() < buttons->geometry().top()
                       && popUp->geometry().top() > texts->geometry().bottom();
        buttonTitled(box, QStringLiteral("OK"))->click();
    });
    EXPECT_EQ(titles, QStringList({"Postpone for...", "Tomorrow", "Next week"}));
    EXPECT_EQ(tags, QList<qint64>({0, 1, 2}));
    EXPECT_EQ(shownTag, 1);
    EXPECT_EQ(accessibleName, QStringLiteral("Postpone"));
    EXPECT_TRUE(visibleInBox);
    EXPECT_EQ(response.chosenTag, 1) << "left alone, the pop-up answers the tag it opened on";
}

// The answer comes from what was pressed and chosen, whatever order the box
// lays its buttons out in.
TEST(MessageBoxAlertPresenterTest, TheAnswerIsTheButtonPressedTheBoxAndTheEntryChosen)
{
    struct Case {
        const char* button;
        int answer;
        bool tick;
        int entry;  // the pop-up row chosen, -1 to leave it alone
        qint64 tag;
    };
    // Covers each button, the check box both ticked and clear, and the pop-up both changed and
    // left alone. Snooze with entry -1 keeps the preselected tag 1.
    const Case cases[] = {
        {"OK", AlertResponse::firstButton, false, 2, 2},
        {"Snooze", AlertResponse::secondButton, true, -1, 1},
        {"Later", AlertResponse::thirdButton, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        AlertRequest request = postponeQuestion();
        request.showsSuppressionButton = true;
        const AlertResponse response = runWhileActing(request, [&](QMessageBox& box) {
            ASSERT_NE(box.checkBox(), nullptr);
            // The check box title comes from the text table, not from the request.
            EXPECT_EQ(box.checkBox()->text(), TextTable::localizedString(QStringLiteral("doNotAskAgainText")));
            box.checkBox()->setChecked(c.tick);
            if (c.entry >= 0) box.findChild<QComboBox*>()->setCurrentIndex(c.entry);
            buttonTitled(box, QString::fromLatin1(c.button))->click();
        });
        EXPECT_EQ(response.button, c.answer);
        EXPECT_EQ(response.suppressed, c.tick);
        EXPECT_EQ(response.chosenTag, c.tag);
    }
}

TEST(MessageBoxAlertPresenterTest, AnAlertWithoutChoicesHasNoPopUpAndKeepsItsTag)
{
    AlertRequest request;
    request.style = AlertStyle::Critical;
    request.messageText = QStringLiteral("Database can not open!");
    request.addButtonWithTitle(QStringLiteral("OK"));
    // suppressionState is set but showsSuppressionButton is not, so no check box appears. The
    // response still echoes this state, and the tag 5 comes back unchanged because there are no
    // choices.
    request.suppressionState = true;
    request.accessoryChosenTag = 5;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool hasPopUp = true;
    bool hasBox = true;
    const AlertResponse response = runWhileActing(request, [&](QMessageBox& box) {
        icon = box.icon();
        hasPopUp = box.findChild<QComboBox*>() != nullptr;
        hasBox = box.checkBox() != nullptr;
        box.buttons().first()->click();
    });
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_FALSE(hasPopUp);
    EXPECT_FALSE(hasBox);
    EXPECT_EQ(response.button, AlertResponse::firstButton);
    EXPECT_TRUE(response.suppressed) << "a box not shown answers as it was";
    EXPECT_EQ(response.chosenTag, 5);
}

AlertRequest threeButtons()
{
    AlertRequest request;
    request.messageText = QStringLiteral("Save the changes?");
    request.informativeText = QStringLiteral("Your changes are lost if you do not save them.");
    request.addButtonWithTitle(QStringLiteral("A"));
    request.addButtonWithTitle(QStringLiteral("B"));
    request.addButtonWithTitle(QStringLiteral("C"));
    return request;
}

// A right-to-left layout shows the buttons in the opposite order: the answer
// still follows the button pressed.
TEST(MessageBoxAlertPresenterTest, EachButtonAnswersItsOwnCodeInEitherLayoutDirection)
{
    struct Case {
        const char* pressed;
        int answer;
    };
    // Codes count from 1000 in the order the buttons were added, independent of where the layout
    // puts them.
    const Case cases[] = {{"A", 1000}, {"B", 1001}, {"C", 1002}};
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        // The layout direction is application-wide, so it is restored to left-to-right after the
        // loop for the tests that follow.
        QApplication::setLayoutDirection(direction);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.pressed) + (direction == Qt::RightToLeft ? " right to left" : ""));
            const AlertResponse response = runWhileActing(threeButtons(), [&](QMessageBox& box) {
                buttonTitled(box, QString::fromLatin1(c.pressed))->click();
            });
            EXPECT_EQ(response.button, c.answer);
        }
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

TEST(MessageBoxAlertPresenterTest, AnAlertWithoutButtonsShowsOneOkAnsweringTheFirstCode)
{
    AlertRequest request;
    request.messageText = QStringLiteral("Nothing to answer");
    QStringList titles;
    // A request with no buttons still gets one, the localized OK text, answering the first code.
    const AlertResponse response = runWhileActing(request, [&](QMessageBox& box) {
        for (QAbstractButton* button : box.buttons()) titles.append(button->text());
        box.buttons().first()->click();
    });
    EXPECT_EQ(titles, QStringList{TextTable::localizedString(QStringLiteral("okText"))});
    EXPECT_EQ(response.button, AlertResponse::firstButton);
}

TEST(MessageBoxAlertPresenterTest, StopModalEndsTheAlertWithTheCodeOfNoButton)
{
    AlertRequest request = postponeQuestion();
    request.showsSuppressionButton = true;
    const AlertResponse response = runWhileActing(request, [](QMessageBox& box) {
        box.checkBox()->setChecked(true);
        // Called from inside the box's loop. The alert ends with the stopped code, -1000, yet the
        // ticked box and the chosen tag are still read.
        MessageBoxAlertPresenter::stopModal();
    });
    EXPECT_EQ(response.button, AlertResponse::stopped);
    EXPECT_EQ(response.button, -1000);
    EXPECT_TRUE(response.suppressed) << "the box is read however the alert ended";
    EXPECT_EQ(response.chosenTag, 1);
    // A second call with no alert running must do nothing.
    MessageBoxAlertPresenter::stopModal();  // with none running: nothing to stop, no crash
}

// An alert raised inside another's loop (a timer fired under it) is the one
// stopped; the one under it goes on waiting for the user.
TEST(MessageBoxAlertPresenterTest, StopModalEndsOnlyTheInnermostAlert)
{
    AlertResponse inner;
    bool outerOpenAfterwards = false;
    bool runningAfterwards = false;
    const AlertResponse outer = runWhileActing(threeButtons(), [&](QMessageBox& outerBox) {
        // The outer actor has already stopped its timer. This second actor therefore meets only
        // the inner box, which openBox prefers because it is the active modal widget.
        AlertActor stopper([](QMessageBox&) { MessageBoxAlertPresenter::stopModal(); });
        AlertRequest second;
        second.messageText = QStringLiteral("Due now");
        second.addButtonWithTitle(QStringLiteral("OK"));
        // This nested run returns once the stopper ends it, while the outer box stays open and
        // presented.
        inner = MessageBoxAlertPresenter().runModal(second);
        outerOpenAfterwards = outerBox.isVisible();
        runningAfterwards = MessageBoxAlertPresenter::isRunning();
        // The outer alert is then ended normally, and its answer is checked as the second button.
        buttonTitled(outerBox, QStringLiteral("B"))->click();
    });
    EXPECT_EQ(inner.button, AlertResponse::stopped);
    EXPECT_TRUE(outerOpenAfterwards);
    EXPECT_TRUE(runningAfterwards);
    EXPECT_EQ(outer.button, AlertResponse::secondButton);
}

// Counts the posts of a notification while it lives.
class PostCounter : public QObject {
public:
    // Subscribes this object to every post of the given name through the default center.
    explicit PostCounter(const QString& name)
    {
        NotificationCenter::defaultCenter().addObserver(this, name, nullptr, [this](const Notification& n) {
            // Keeps each post's object as a number; the tests expect it to be the button code the
            // alert answered.
            objects.append(n.objectAs<qint64>());
            runningWhenPosted = MessageBoxAlertPresenter::isRunning();
        });
    }
    QList<qint64> objects;
    // Starts true, so the check passes only if a post actually arrives after the presenter reports
    // not running.
    bool runningWhenPosted = true;
};

TEST(MessageBoxAlertPresenterTest, RunsWhileOpenAndTellsOnceWhenItEnds)
{
    // Expected to see no post while the alert is open and exactly one after it ends, carrying the
    // response's button code.
    PostCounter ended(kAlertDidEndNotification);
    EXPECT_FALSE(MessageBoxAlertPresenter::isRunning());
    bool runningInside = false;
    qsizetype postsInside = -1;
    const AlertResponse response = runWhileActing(threeButtons(), [&](QMessageBox& box) {
        runningInside = MessageBoxAlertPresenter::isRunning();
        postsInside = ended.objects.size();
        buttonTitled(box, QStringLiteral("B"))->click();
    });
    EXPECT_TRUE(runningInside);
    EXPECT_EQ(postsInside, 0);
    EXPECT_FALSE(MessageBoxAlertPresenter::isRunning());
    EXPECT_EQ(ended.objects, QList<qint64>{response.button});
    EXPECT_FALSE(ended.runningWhenPosted) << "observers may rebuild at once";
}

// The shell's main window for the life of the object, shown on screen.
class MainWindow {
public:
    // Fixes the window's geometry, shows it and registers it as the main window. The destructor
    // clears the registration, so later tests see none.
    MainWindow()
    {
        window->setGeometry(140, 120, 900, 560);
        window->show();
        Application::setMainWindow(window.get());
    }
    ~MainWindow() { Application::setMainWindow(nullptr); }
    // Owned separately so a test can destroy the widget while the MainWindow object, and its
    // registration, still exist.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
};

TEST(MessageBoxAlertPresenterTest, AnAttachedAlertHangsCentredUnderTheTopOfTheMainWindow)
{
    MainWindow main;
    QWidget preferences;
    preferences.setGeometry(300, 200, 600, 400);
    preferences.show();
    // Hung from another window it holds the whole program: the main
    // window's views wait for it before they rebuild.
    for (QWidget* from : {main.window.get(), &preferences}) {
        SCOPED_TRACE(from == &preferences ? "another window" : "the main window");
        AlertRequest request = threeButtons();
        // Only the preferences case names a window; the main-window case relies on the default
        // attachment.
        if (from == &preferences) request.attachedTo = &preferences;
        QRectF alert;
        QWidget* parent = nullptr;
        Qt::WindowModality modality = Qt::NonModal;
        runWhileActing(request, [&](QMessageBox& box) {
            alert = box.frameGeometry();
            parent = box.parentWidget();
            modality = box.windowModality();
        });
        const QRectF window = from->geometry();
        EXPECT_NEAR(alert.center().x(), window.center().x(), 1.0);
        EXPECT_EQ(alert.top(), window.top()) << "its top just under the title bar";
        EXPECT_LT(alert.height(), window.height()) << "it keeps its own height";
        EXPECT_EQ(parent, from);
        // Hung from the main window it blocks only that window; hung from another it blocks the
        // whole application.
        EXPECT_EQ(modality, from == &preferences ? Qt::ApplicationModal : Qt::WindowModal);
    }
}

TEST(MessageBoxAlertPresenterTest, WithoutAVisibleMainWindowOrWhenDetachedTheAlertIsAPlainCentredOne)
{
    struct Case {
        const char* name;
        bool registered;
        bool visible;
        bool attached;
    };
    const Case cases[] = {
        {"no main window", false, false, true},
        {"main window hidden", true, false, true},
        {"not attached", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case registers no main window at all.
        std::unique_ptr<MainWindow> main = c.registered ? std::make_unique<MainWindow>() : nullptr;
        if (main && !c.visible) main->window->hide();
        AlertRequest request = threeButtons();
        request.attached = c.attached;
        // Preset to the main window, so the test fails unless the box really ends up with no
        // parent.
        QWidget* parent = main ? main->window.get() : nullptr;
        Qt::WindowModality modality = Qt::NonModal;
        QPointF centre;
        runWhileActing(request, [&](QMessageBox& box) {
            parent = box.parentWidget();
            modality = box.windowModality();
            centre = QRectF(box.frameGeometry()).center();
        });
        EXPECT_EQ(parent, nullptr);
        EXPECT_EQ(modality, Qt::ApplicationModal);
        const QPointF screenCentre = QRectF(QApplication::primaryScreen()->availableGeometry()).center();
        EXPECT_NEAR(centre.x(), screenCentre.x(), 1.0);
        EXPECT_NEAR(centre.y(), screenCentre.y(), 1.0);
    }
}

TEST(MessageBoxAlertPresenterTest, AMainWindowClosedUnderItsAlertEndsItWithNoButton)
{
    auto main = std::make_unique<MainWindow>();
    PostCounter ended(kAlertDidEndNotification);
    // Destroying the main window under the alert must end it with the stopped code and still post
    // the end notification once.
    const AlertResponse response = runWhileActing(threeButtons(), [&](QMessageBox&) { main->window.reset(); });
    EXPECT_EQ(response.button, AlertResponse::stopped);
    EXPECT_FALSE(MessageBoxAlertPresenter::isRunning());
    EXPECT_EQ(ended.objects.size(), 1);
    // Destroys the MainWindow holder only after its widget is gone, which also clears the
    // registration.
    main.reset();
}

TEST(MessageBoxAlertPresenterTest, AnAlertAskedOnAnotherThreadRunsOnTheMainThreadAndAnswersTheCaller)
{
    QThread* boxThread = nullptr;
    // The actor lives on the main thread, where the test expects the alert's box to appear.
    AlertActor actor([&](QMessageBox& box) {
        boxThread = box.thread();
        buttonTitled(box, QStringLiteral("C"))->click();
    });
    std::atomic<bool> done = false;
    AlertResponse response;
    // The worker thread only calls runModal. The main thread pumps its events until the worker
    // sets done, giving up after the 20000 limit.
    std::unique_ptr<QThread> caller(QThread::create([&] {
        MessageBoxAlertPresenter presenter;
        response = presenter.runModal(threeButtons());
        done = true;
    }));
    caller->start();
    EXPECT_TRUE(processEventsUntil([&] { return done.load(); }, 20000));
    caller->wait();
    EXPECT_EQ(response.button, AlertResponse::thirdButton);
    // The box belongs to the main thread, not to the worker that asked for it.
    EXPECT_EQ(boxThread, QApplication::instance()->thread());
}

TEST(MessageBoxAlertPresenterTest, ScreenshotOfAnAlertWithItsBox)
{
    AlertRequest request = threeButtons();
    // Replaces the A/B/C titles directly in the request's list.
    request.buttonTitles = {QStringLiteral("Save"), QStringLiteral("Don't Save"), QStringLiteral("Cancel")};
    request.showsSuppressionButton = true;
    QString saved;
    runWhileActing(request, [&](QMessageBox& box) {
        box.checkBox()->setChecked(true);
        // Taken with the check box ticked; an empty path means no file was saved.
        saved = saveScreenshot(&box, QStringLiteral("alert-with-box"));
        buttonTitled(box, QStringLiteral("Cancel"))->click();
    });
    EXPECT_FALSE(saved.isEmpty());
}

}  // namespace

}  // namespace MessageBoxAlertPresenterTests
