// The web-sync trigger of the bottom bar, its indicator, and how the main
// window shows the web service's errors.
#include "MainView.h"

#include "AccountProcedures.h"
#include "AlertPresenter.h"
#include "Button.h"
#include "CoreData.h"
#include "MainQueue.h"
#include "Notification.h"
#include "NotificationCenter.h"
#include "Notifications.h"
#include "Preferences.h"
#include "ProgressSpinner.h"
#include "Setting.h"
#include "SyncProgressView.h"
#include "TextTable.h"
#include "iCalSync.h"
#include "ZVWSync.h"

#include <QDebug>
#include <QPointer>

namespace {

// A failure text longer than this is cut in the alert (the log has it all):
// an alert is no place for a page of a reply.
constexpr int longestShownErrorText = 600;

// Returns the settings row of the shared data manager. It returns an empty pointer when no manager
// exists yet, so callers test the result rather than the manager.
SettingPtr currentSetting()
{
    CoreData* manager = CoreData::shared();
    return manager ? manager->currentSetting() : SettingPtr();
}

// Sets the automatic web-sync flag to 0 and saves it. With no settings row it does nothing, and a
// failed save is only logged while the in-memory flag stays 0.
void turnAutomaticWebSyncOff()
{
    const SettingPtr setting = currentSetting();
    if (!setting) return;
    setting->setAutoZVWSync(0);
    if (!setting->setAutoSync()) qWarning() << "Automatic web sync was turned off but could not be saved";
}

}  // namespace

// ---- the indicator -------------------------------------------------------------------

void MainView::showSyncingIndicator()
{
    // The flag is set first so isSyncingIndicatorShown reads true while the progress view takes
    // the sync button's place in the bar.
    m_syncingIndicatorShown = true;
    m_syncingView->setHidden(false);
    m_syncingBtn->setHidden(true);
    m_syncingView->progressView()->startAnimation();
}

void MainView::hideSyncingIndicator()
{
    // Undoes showSyncingIndicator: the spinner stops before its view hides, then the sync button
    // returns.
    m_syncingIndicatorShown = false;
    m_syncingView->progressView()->stopAnimation();
    m_syncingView->setHidden(true);
    m_syncingBtn->setHidden(false);
    // The comment counts may have changed with the sync.
    NotificationCenter::defaultCenter().postNotificationOnMainThreadName(kRefreshCommentCount,
                                                                         static_cast<QObject*>(this));
}

// ---- the sync command ------------------------------------------------------------------

void MainView::syncZVW()
{
    // With no connection or no service address set, no sync starts and the result of the alert is
    // not used.
    if (!internetReachable || !AccountProcedures::serviceAddressSet()) {
        AccountProcedures::runAlert(AccountProcedures::unreachableAlert());  // the one button only closes it
        return;
    }
    // Missing settings read as an empty name and password, which leads to the account alert below
    // rather than to a sync.
    const SettingPtr setting = currentSetting();
    const QString userName = setting ? setting->zvwUserName() : QString();
    const QString password = setting ? setting->zvwPassword() : QString();
    // Both the name and the password must be non-empty to start. A false return from
    // backgroundFullSync is only logged and returns without an alert.
    if (!userName.isEmpty() && !password.isEmpty()) {
        CoreData* manager = CoreData::shared();
        ZVWSync* sync = manager ? manager->zvwSync() : nullptr;
        if (!sync)
            qWarning() << "A web sync was asked for with no web-sync object";
        else if (!sync->backgroundFullSync(nullptr))
            qInfo() << "A web sync was asked for while one runs; it goes on";
        return;
    }
    // Any missing credential ends here. Choosing Set Up opens the preferences' sync pane without
    // signing out.
    if (runAccountAlert(TextTable::localizedString(QStringLiteral("invalidUserNameNPasswordText")), true))
        showPreferencesAtSyncPane(false);
}

// ---- the account alert and the preferences' sync pane ------------------------------------

bool MainView::runAccountAlert(const QString& informativeText, bool attached)
{
    // The result is compared with the index addButtonWithTitle gave Set Up, so Cancel or any other
    // close returns false.
    AlertRequest request;
    request.style = AlertStyle::Critical;
    request.messageText = TextTable::localizedString(QStringLiteral("anErrorText"));
    request.informativeText = informativeText;
    const int setUp = request.addButtonWithTitle(TextTable::localizedString(QStringLiteral("setUpText")));
    request.addButtonWithTitle(TextTable::localizedString(QStringLiteral("cancelText")));
    request.attached = attached;
    return AlertPresenter::current().runModal(request).button == setUp;
}

// Selects the pane by its localized title and signs the account out first when asked. It then runs
// the pane's sync with this view and brings the window forward.
void MainView::showPreferencesAtSyncPane(bool signOut)
{
    Preferences* window = preferencesWindow();
    window->setSelectedItemIdentifier(TextTable::localizedString(QStringLiteral("syncText")));
    if (signOut) window->signOutAccount();
    window->sync(this);
    window->makeKeyAndOrderFront();
}

// ---- the web service's errors -------------------------------------------------------------

void MainView::accountInvalidNotification(const Notification& notification)
{
    // Only the web-sync object's own refusal: the view reposts the name
    // itself for the preferences, and anything else may post it too.
    CoreData* manager = CoreData::shared();
    // The notification's object identity must match the current web-sync object. With no manager
    // or no sync object it is dropped.
    const ZVWSync* sync = manager ? manager->zvwSync() : nullptr;
    if (!sync || notification.objectIdentity() != NotificationPayload::identityOf(sync)) return;
    // The sync's thread waits until the user has answered.
    QPointer<MainView> self(this);
    // The QPointer lets the queued block skip the call when the view was destroyed before it ran.
    MainQueue::sync([self] {
        if (self) self->ZVWSyncError();
    });
}

// Tries three cases in order. If the main window is visible and key, automatic sync is turned off
// and an attached alert is shown. Otherwise, if the preferences window is key, the name is
// reposted for it and the setting is left alone. Otherwise automatic sync is turned off, the
// progress bar is closed and a detached alert with the automatic-sync text is shown. Set Up in
// either alert signs out before showing the pane.
void MainView::ZVWSyncError()
{
    if (isWindowVisible() && isKeyWindow()) {
        turnAutomaticWebSyncOff();
        if (runAccountAlert(TextTable::localizedString(QStringLiteral("invalidUserNameNPasswordText")), true))
            showPreferencesAtSyncPane(true);
        return;
    }
    // m_pref is null until the preferences window is first made, so both uses test it.
    if (m_pref && m_pref->isKeyWindow()) {
        // The preferences' sync pane shows the refusal itself.
        NotificationCenter::defaultCenter().postNotificationOnMainThreadName(kZVWAccountInvalidNotification,
                                                                             static_cast<QObject*>(this));
        return;
    }
    turnAutomaticWebSyncOff();
    if (m_pref) m_pref->closeProgressBarSyncing();
    if (runAccountAlert(TextTable::localizedString(QStringLiteral("autoSyncZVWWithInvalidUserNameNPasswordText")),
                        false))
        showPreferencesAtSyncPane(true);
}

void MainView::serverHasError(const Notification& notification)
{
    // The whole trimmed text is logged before any cut. Example: a 1000-character reply is shown as
    // its first 600 characters plus an ellipsis, 601 in all.
    QString text = notification.objectAs<QString>().trimmed();
    qWarning() << "The web service reported:" << text;
    // An empty or whitespace-only text falls back to the generic error title.
    if (text.isEmpty()) text = TextTable::localizedString(QStringLiteral("anErrorText"));
    if (text.size() > longestShownErrorText) text = text.left(longestShownErrorText) + QChar(0x2026);
    AlertRequest request;
    request.style = AlertStyle::Warning;
    request.messageText = text;
    request.addButtonWithTitle(TextTable::localizedString(QStringLiteral("okText")));
    request.attached = false;
    AlertPresenter::current().runModal(request);
}

// ---- the calendar store ------------------------------------------------------------------

void MainView::storeChangeRefused(const Notification& notification)
{
    AlertRequest request;
    request.style = AlertStyle::Warning;
    // The calendar name from userInfo fills the title, and an empty reason becomes the read-only
    // text.
    request.messageText = TextTable::localizedString(QStringLiteral("storeChangeRefusedText"))
                              .arg(notification.userInfo().value(QStringLiteral("calendar")).toString());
    const QString reason = notification.userInfo().value(QStringLiteral("reason")).toString();
    request.informativeText = TextTable::localizedString(QStringLiteral("storeChangeRefusedMessage"))
                                  .arg(reason.isEmpty() ? TextTable::localizedString(QStringLiteral("storeCalendarReadOnlyText"))
                                                        : reason);
    request.attached = false;
    // The request is captured by value, so the alert waits for any open alert or running drag to
    // end.
    afterAlerts([request] { AlertPresenter::current().runModal(request); });
}

void MainView::storeCalendarsAway(const Notification& notification)
{
    AlertRequest request;
    request.style = AlertStyle::Warning;
    request.messageText = TextTable::localizedString(QStringLiteral("storeCalendarsAwayText"));
    request.informativeText = TextTable::localizedString(QStringLiteral("storeCalendarsAwayMessage"))
                                  .arg(notification.userInfo().value(QStringLiteral("folder")).toString());
    request.addButtonWithTitle(TextTable::localizedString(QStringLiteral("storeCalendarsWaitText")));
    const int writeBack =
        request.addButtonWithTitle(TextTable::localizedString(QStringLiteral("storeCalendarsWriteBackText")));
    request.attached = false;
    // This alert runs at once, not through afterAlerts. Only the write-back button leads on, and
    // Wait or any other close returns.
    if (AlertPresenter::current().runModal(request).button != writeBack) return;
    CoreData* manager = CoreData::shared();
    iCalSync* sync = manager ? manager->icalSync() : nullptr;
    // Write-back runs only when the manager has a calendar-store sync object and that sync is
    // enabled.
    if (sync && manager->bSynciCalEnable()) sync->backgroundWriteBackStore();
}
