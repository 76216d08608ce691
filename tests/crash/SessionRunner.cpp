// The program as main starts it (on the data folder of XDG_DATA_HOME, under
// the application name and version given as arguments), with
// the session's signals handled as there. Once launched it fires the alarm of
// the task whose key is the third argument, as the minute's check does, and
// writes "alert" on its standard output once the alert is open, so that the
// session-end test sends its SIGTERM then. A fourth argument "tray" gives it
// a desktop with a tray, whose start goes on by timers as the program's does
// on such a desktop. A sixth argument "tray-quit" has it quit itself through
// its tray menu's Quit once the alert is open, with a window open that
// refuses to close, writing "quit" just before. Exit status as the
// program's.
#include "Clock.h"
#include "CoreData.h"
#include "LocalNotification.h"
#include "MessageBoxAlertPresenter.h"
#include "RecordStore.h"
#include "Task.h"
#include "SessionSignals.h"
#include "StatusItem.h"
#include "TextTable.h"
#include "ZVApplication.h"
#include "ZoravelAppDelegate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QTimer>

#include <cstdio>

namespace {

// A tray that is there but shows nothing (the offscreen platform has none).
class RunnerTray : public StatusItem {
public:
    QRectF rectOnScreen() const override { return {}; }
    bool isAvailable() const override { return true; }

protected:
    void showIcon(const QImage&) override {}
};

// As some dialogs of the platform answer a quit.
class StubbornWindow : public QWidget {
protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

}  // namespace

int main(int argc, char* argv[])
{
    ZVApplication app(argc, argv);
    if (argc < 4) return 2;
    QCoreApplication::setOrganizationName(QStringLiteral("Zoravel"));
    QCoreApplication::setApplicationName(QString::fromLocal8Bit(argv[1]));
    QCoreApplication::setApplicationVersion(QString::fromLocal8Bit(argv[2]));
    QApplication::setQuitOnLastWindowClosed(false);
    const bool withTray = argc > 4 && qstrcmp(argv[4], "tray") == 0;
    ZoravelAppDelegate delegate(withTray ? std::make_unique<RunnerTray>() : nullptr);
    quitCleanlyOnSignals(&delegate);
    int status = 0;
    QTimer::singleShot(0, &delegate, [&] {
        if (!delegate.applicationDidFinishLaunching()) {
            status = delegate.handedToRunningCopy() || delegate.quitWhileWaiting() ? 0 : 1;
            QCoreApplication::exit(status);
            return;
        }
        QTimer::singleShot(200, &delegate, [key = QByteArray(argv[3]).toLongLong()] {
            auto alarm = std::make_shared<LocalNotification>();
            alarm->setTask(Task::initWithPrimaryKey(key, RecordStore::sharedDatabase()));
            alarm->setDateFire(Clock::now());
            if (alarm->task() && CoreData::shared()) CoreData::shared()->fireAlertNotificationWithLocalNotification({alarm});
        });
    });
    // A fifth argument "keep-waiting" answers the alert so: "alert" then
    // comes once it is closed, in the wait that follows.
    const bool keepWaiting = argc > 5 && qstrcmp(argv[5], "keep-waiting") == 0;
    const bool trayQuit = argc > 6 && qstrcmp(argv[6], "tray-quit") == 0;
    StubbornWindow stubborn;
    if (trayQuit) stubborn.show();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!MessageBoxAlertPresenter::isRunning()) return;
        watch.stop();
        const auto told = [] {
            std::puts("alert");
            std::fflush(stdout);
        };
        if (trayQuit) {
            QTimer::singleShot(0, &delegate, [&delegate] {
                QMenu* menu = delegate.statusItem() ? delegate.statusItem()->menu() : nullptr;
                if (!menu || menu->actions().isEmpty()) return;
                std::puts("quit");
                std::fflush(stdout);
                menu->actions().first()->trigger();  // the menu's one entry, Quit
            });
            return;
        }
        if (!keepWaiting) return told();
        const QString title = TextTable::localizedString(QStringLiteral("keepWaitingText"));
        for (QWidget* window : QApplication::topLevelWidgets())
            for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
                if (button->isVisible() && button->text() == title)
                    QTimer::singleShot(0, button, [button, told] {
                        button->click();
                        told();
                    });
    });
    watch.start(20);
    const int loopStatus = app.exec();
    return status != 0 ? status : loopStatus;
}
