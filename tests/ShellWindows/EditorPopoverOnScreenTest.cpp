// The event editor's popover on a real X server: a double click's open on a
// box of the main window's day grid shows the editor beside it, and a press
// elsewhere in the main window closes it.
#include "../PlatformWindows/RealWindowSupport.h"
#include "../Model/ModelTestFixture.h"

#include "CalendarView.h"
#include "CoreData.h"
#include "CustomTextView.h"
#include "DayCalendarView.h"
#include "DetailViewController.h"
#include "EventDetailView.h"
#include "MAAttachedWindow.h"
#include "MainView.h"
#include "MainViewHeight.h"
#include "Button.h"
#include "MessageBoxAlertPresenter.h"
#include "RecordStore.h"
#include "TextTable.h"
#include "Popover.h"
#include "Screen.h"
#include "Screenshot.h"
#include "Setting.h"
#include "ShellHost.h"
#include "Task.h"
#include "TaskView.h"
#include "Utilities.h"
#include "WindowController.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <memory>

namespace EditorPopoverOnScreenTests {

using namespace RealWindows;

namespace {

// Host for the window controller: the screen size comes from Screen, the status item sits at x 420
// and 24 below the main frame's height, and its redraw and activation requests do nothing.
class ScreenHost : public ShellHost {
public:
    QSizeF screenResolution(bool fullFrame) const override
    {
        // fullFrame picks the whole main frame; otherwise the visible frame is used, so the size
        // excludes whatever the screen reserves.
        return (fullFrame ? Screen::mainFrame() : Screen::mainVisibleFrame()).size();
    }
    QPointF statusItemPosition() const override { return QPointF(420, Screen::mainFrame().height() - 24); }
    void statusItemNeedsDisplay() override {}
    void activateIgnoringOtherApps() override {}
};

// Exposes the model fixture's set-up and tear-down as open and close, so the window fixture can
// own a database beside its own base class; the empty TestBody is needed only to make the class
// instantiable.
class Database : public ModelTest {
public:
    void TestBody() override {}
    void open() { SetUp(); }
    void close() { TearDown(); }
    sqlite3* handle() const { return db(); }
};

class EditorPopoverOnScreen : public RealWindowTest {
protected:
    void SetUp() override
    {
        RealWindowTest::SetUp();
        // Nothing was opened yet, so a failed or skipped base set-up returns before touching the
        // database.
        if (HasFatalFailure() || IsSkipped()) return;
        database.open();
        CoreData::shared()->loadTimeZones();
        CoreData::shared()->setCurrentSetting(Setting::initWithPrimaryKey(1, database.handle()));
        // Every later step reads this setting (default calendar, time zone, right page), so a
        // missing row stops the test here.
        ASSERT_NE(CoreData::shared()->currentSetting(), nullptr);
        CoreData::shared()->doWithCalendarList(CoreData::shared()->getCalendarList(), 2);
        // mainViewHeight is shared state; the old value is kept so TearDown can restore it after
        // this fixture sizes it to the screen's visible height.
        savedHeight = mainViewHeight;
        mainViewHeight = mainViewHeightForVisibleHeight(Screen::mainVisibleFrame().height());
    }
    void TearDown() override
    {
        // The controller goes first, and the current MainView is cleared before the view is
        // destroyed, so nothing keeps pointing at a freed view.
        controller.reset();
        MainView::setCurrent(nullptr);
        mainView.reset();
        mainViewHeight = savedHeight;
        if (CoreData::shared()) database.close();
        RealWindowTest::TearDown();
    }

    // Builds and inserts an event for today from hour:00 to hour+1:30, with a duration of 90
    // minutes to match (hour 10 gives 10:00 to 11:30), in the setting's default calendar and time
    // zone; repeating adds repeat and alert fields.
    TaskPtr todaysEvent(const QString& name, int hour, bool repeating)
    {
        const Date today = Utilities::today(Utilities::getCompleteDate());
        auto item = std::make_shared<Task>();
        item->setTaskType(0);
        item->setTaskName(name);
        item->setTaskLocation(QStringLiteral("Room 4"));
        item->setCalendarId(CoreData::shared()->currentSetting()->calendarDefID());
        item->setStartTime(Utilities::newDateOnDate(today, hour, 0));
        item->setEndTime(Utilities::newDateOnDate(today, hour + 1, 30));
        item->setDuration(90);
        item->setTz(CoreData::shared()->currentSetting()->currentTZ());
        if (repeating) {
            item->setRepeatType(2);
            item->setRepeatOptions(QStringLiteral("1/2|4/0"));
            item->setIsRepeatForever(1);
            item->setRepeatStartDate(item->startTime());
            item->setAlertValues(QStringLiteral("/1|-600|/1|-3600|"));
        }
        // EXPECT, not ASSERT: gtest's ASSERT needs a void function, and this one returns the task
        // even when the insert failed.
        EXPECT_TRUE(item->insertAndDehydrate());
        return item;
    }

    // Loads just this one task into CoreData, builds a 620-wide MainView at the screen-derived
    // height and makes it current, opens the list column, then creates and activates the
    // controller before reloading the day grid.
    void openMainViewWith(const TaskPtr& item)
    {
        CoreData::shared()->doWithAllTasksEventsAdes(TaskList{item}, 0);
        mainView = std::make_unique<MainView>(QRectF(0, 0, 620, double(mainViewHeight)));
        MainView::setCurrent(mainView.get());
        // Laid out as at start-up, with the list column: the window behind
        // the editor is the one a person has open.
        CoreData::shared()->currentSetting()->setHasRightPage(1);
        // The button's state is set before showHide is called, so the column is laid out open as
        // the setting says.
        mainView->showHideBtn()->setState(1);
        mainView->showHide();
        controller = WindowController::initWithRootApp(&host);
        // An ASSERT here only leaves this helper; the caller's own null checks catch what follows.
        ASSERT_TRUE(controller->popoverWindow());
        controller->setActive(true);
        ASSERT_TRUE(shownOnScreen(*controller->popoverWindow()));
        mainView->reloadDataDayCalendar();
    }

    // Scrolls the grid to the event, then polls the calendar view's TaskView children for a
    // visible box whose task is the event or an occurrence whose parentId is its key; the last
    // match wins, and nullptr comes back if polling gives up.
    TaskView* boxOf(const TaskPtr& item)
    {
        mainView->dayCalendarView()->calendarView()->revealToEvent(item);
        TaskView* found = nullptr;
        waitUntil([&] {
            for (TaskView* box : mainView->dayCalendarView()->calendarView()->findChildren<TaskView*>()) {
                if (box->isVisible() && box->task() && (box->task()->primaryKey() == item->primaryKey() || box->task()->parentId() == item->primaryKey()))
                    found = box;
            }
            return found != nullptr;
        });
        return found;
    }

    // Lets the screen settle for 300 ms, then grabs the whole primary screen (window 0) and saves
    // it as name.png in the screenshot folder.
    void saveScreen(const QString& name) const
    {
        QElapsedTimer settle;
        settle.start();
        waitUntil([&] { return settle.elapsed() > 300; });
        const QImage picture = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        EXPECT_TRUE(picture.save(QDir(screenshotFolder()).filePath(name + QStringLiteral(".png"))));
    }

    // File of the "main" database, so a second connection can open the very file the test writes.
    QString databasePath() const { return QString::fromUtf8(sqlite3_db_filename(database.handle(), "main")); }

    Database database;
    quint64 savedHeight = 0;
    ScreenHost host;
    std::unique_ptr<MainView> mainView;
    std::unique_ptr<WindowController> controller;
};

}  // namespace

TEST_F(EditorPopoverOnScreen, ADoubleClickedBoxOpensTheEditorBesideItAndAPressElsewhereClosesIt)
{
    struct Case {
        const char* picture;
        bool repeating;
    };
    // Each case builds its own event, main view and controller and drops them at the end of the
    // loop, so the repeating case starts from a fresh window: a 10:00 "Dentist", then a repeating
    // 14:00 "Design review".
    for (const Case c : {Case{"editor-popover-timed-event", false}, Case{"editor-popover-repeating-event", true}}) {
        SCOPED_TRACE(c.picture);
        const TaskPtr item = todaysEvent(c.repeating ? QStringLiteral("Design review") : QStringLiteral("Dentist"),
                                         c.repeating ? 14 : 10, c.repeating);
        openMainViewWith(item);
        TaskView* box = boxOf(item);
        ASSERT_NE(box, nullptr);
        box->popupEditDetail();
        DetailViewController* detail = box->detailViewController();
        ASSERT_NE(detail, nullptr);
        ASSERT_NE(detail->popover(), nullptr);
        QWidget* popoverWindow = detail->popover()->window();
        ASSERT_TRUE(waitUntil([&] { return popoverWindow->isVisible(); }));
        EXPECT_TRUE(mainView->hasPopup());
        // The main view must track this very popover as its popup, since that is what a later
        // press in the main view closes.
        EXPECT_EQ(mainView->popover(), detail->popover());
        // Beside the box, on its right.
        const QRectF anchor = detail->popover()->anchorScreenRect();
        const QRect shown = popoverWindow->frameGeometry();
        // The anchor is turned into Qt screen coordinates first; the popover's left edge may sit
        // one pixel into the box's right edge but no further.
        EXPECT_GE(shown.left(), Screen::toQt(anchor).toRect().right() - 1);
        auto* editor = qobject_cast<EventDetailView*>(detail->customView());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->frame().width(), DetailViewController::eventEditorWidth);
        saveScreen(QString::fromLatin1(c.picture));

        // The editor has the keyboard: what is typed replaces the selected
        // title (Return starts no second line, pasted line breaks are
        // spaces), and the main window stays key (the popover is its child).
        ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == popoverWindow->windowHandle(); }));
        EXPECT_TRUE(controller->popoverWindow()->isKeyWindow());
        // "\r" is sent as Key_Return with "\r" as its text; the expected title "Checkup..." shows
        // Return added nothing.
        for (const QChar character : QStringLiteral("Check\rup")) {
            QKeyEvent press(QEvent::KeyPress, character == u'\r' ? Qt::Key_Return : 0, Qt::NoModifier, QString(character));
            QGuiApplication::sendEvent(QGuiApplication::focusWindow(), &press);
        }
        // (A title has no checklist: a mark in it is a character like any other.)
        QApplication::clipboard()->setText(QStringLiteral(" at\r\nten\nsharp \u2705"));
        QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        QGuiApplication::sendEvent(QGuiApplication::focusWindow(), &paste);
        EXPECT_EQ(editor->title()->string(), QStringLiteral("Checkup at ten sharp \u2705"));

        // A press elsewhere in the main window closes it.
        QWidget* target = mainView.get();
        // (5, 5) is in the main view's own coordinates; mapToGlobal gives the matching screen
        // point both events carry.
        const QPointF at(5, 5);
        QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(target, &release);
        EXPECT_TRUE(waitUntil([&] { return !mainView->hasPopup(); }));
        // Once the popup is gone the main view must again accept data refreshes.
        EXPECT_TRUE(mainView->canRefreshData());
        EXPECT_TRUE(waitUntil([&] {
            return QGuiApplication::focusWindow() == controller->popoverWindow()->windowHandle();
        })) << "the keyboard is back with the main window";

        // Same teardown order as TearDown, done here so the next case builds a new window.
        controller.reset();
        MainView::setCurrent(nullptr);
        mainView.reset();
    }
}

// Another program holds the database while the person clicks Done: the
// editor stays open with the new title, the alert says why, and nothing
// changed in the row or the shown record.
TEST_F(EditorPopoverOnScreen, DoneWhileAnotherProgramHoldsTheDatabaseKeepsTheEditorOpenAndSaysWhy)
{
    const TaskPtr item = todaysEvent(QStringLiteral("Dentist"), 10, false);
    openMainViewWith(item);
    TaskView* box = boxOf(item);
    ASSERT_NE(box, nullptr);
    box->popupEditDetail();
    DetailViewController* detail = box->detailViewController();
    ASSERT_NE(detail, nullptr);
    auto* editor = qobject_cast<EventDetailView*>(detail->customView());
    ASSERT_NE(editor, nullptr);
    QWidget* popoverWindow = detail->popover()->window();
    ASSERT_TRUE(waitUntil([&] { return popoverWindow->isVisible(); }));
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == popoverWindow->windowHandle(); }));
    for (const QChar character : QStringLiteral("Checkup")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QGuiApplication::sendEvent(QGuiApplication::focusWindow(), &press);
    }
    ASSERT_EQ(editor->title()->string(), QStringLiteral("Checkup"));

    // A second connection with BEGIN IMMEDIATE holds SQLite's write lock, so the editor's save
    // gets SQLITE_BUSY until COMMIT.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(databasePath().toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // The busy wait is cut to 300 ms so the refused save comes back quickly; the usual wait is
    // restored right after the click.
    const std::chrono::milliseconds usualWait = RecordStore::busyTimeout();
    RecordStore::setBusyTimeout(std::chrono::milliseconds(300));
    MessageBoxAlertPresenter presenter;
    // The presenter in place is kept and a real message box presenter installed, so the alert
    // shows on screen; the old one is put back after the click.
    AlertPresenter* scripted = &AlertPresenter::current();
    AlertPresenter::setCurrent(&presenter);
    QString told;
    bool openDuringAlert = false;
    // Runs once events are processed, which happens inside the alert's modal loop: polls up to 10
    // s for an exposed modal widget, reads its labels, checks the editor is still shown, saves a
    // picture and ends the modal loop.
    QTimer::singleShot(0, [&] {
        // Held weakly: should the editor close, the alert goes with it, and
        // the expectations below say so rather than this reading freed memory.
        QPointer<QWidget> alert;
        waitUntil([&] {
            alert = QApplication::activeModalWidget();
            return alert && alert->windowHandle() && alert->windowHandle()->isExposed();
        }, 10000);
        QThread::msleep(100);
        QCoreApplication::processEvents();
        if (!alert) return;
        for (const QLabel* label : alert->findChildren<QLabel*>()) told += label->text();
        openDuringAlert = popoverWindow->isVisible();
        saveScreen(QStringLiteral("editor-save-refused-database-busy"));
        MessageBoxAlertPresenter::stopModal();
    });
    // Returns only after the alert's modal loop ends, so told and openDuringAlert are filled by
    // then.
    editor->doneBtn()->performClick();
    AlertPresenter::setCurrent(scripted);
    RecordStore::setBusyTimeout(usualWait);
    // The lock is released only after the timeout and presenter are restored.
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    // Only the text before the first colon of the localized message is compared, so whatever
    // follows it in the shown alert need not match.
    EXPECT_TRUE(told.contains(TextTable::localizedString(QStringLiteral("changeNotSavedText")).section(QLatin1Char(':'), 0, 0)))
        << told.toStdString();
    // "database is locked" is SQLite's message for SQLITE_BUSY, so the alert must pass on the
    // database's reason.
    EXPECT_TRUE(told.contains(QStringLiteral("database is locked"))) << told.toStdString();
    EXPECT_TRUE(openDuringAlert);
    // A 200 ms pause lets a late close of the editor show before the checks.
    QElapsedTimer settle;
    settle.start();
    waitUntil([&] { return settle.elapsed() > 200; });
    EXPECT_TRUE(popoverWindow->isVisible()) << "the editor stays open";
    EXPECT_EQ(editor->title()->string(), QStringLiteral("Checkup")) << "with what was typed";
    // Both the in-memory record and the row read back by its key must still hold the old name.
    EXPECT_EQ(item->taskName(), QStringLiteral("Dentist")) << "the shown record is as before";
    EXPECT_EQ(Task::initWithPrimaryKey(item->primaryKey(), database.handle())->taskName(), QStringLiteral("Dentist"));
}

}  // namespace EditorPopoverOnScreenTests
