// The web-sync trigger of the main window: the sync command and its alerts,
// the indicator in the bottom bar, the refused account and the server's
// error texts.
#include "GearSyncFixture.h"

#include "Button.h"
#include "CoreData.h"
#include "LoopbackService.h"
#include "QueryStatement.h"
#include "RecordStore.h"
#include "NotificationCenter.h"
#include "RecordingICalSync.h"
#include "Notifications.h"
#include "PrefSyncView.h"
#include "PrefSyncViewOnly.h"
#include "Preferences.h"
#include "TextField.h"
#include "ProgressSpinner.h"
#include "PropertyList.h"
#include "Screenshot.h"
#include "SyncProgressView.h"
#include "TextTable.h"
#include "ZVWSync.h"

#include <gtest/gtest.h>

namespace MainViewSyncTests {

namespace {

// Looks up the localized text for a key, so the expectations compare against the same string table
// the view reads rather than literal wording.
QString text(const char* key)
{
    return TextTable::localizedString(QString::fromLatin1(key));
}

// Each test gets a loopback service that knows two accounts, a fresh sync object pointed at it,
// and observers that record the sender of each refresh-count and account-invalid post, in post
// order.
class MainViewSyncTest : public GearSyncTest {
protected:
    LoopbackService m_service;
    void SetUp() override
    {
        // The base set-up runs first so the data manager and settings exist before the sync object
        // is replaced below.
        GearSyncTest::SetUp();
        // The sync command runs a whole pass: against a service that knows
        // the accounts these tests store, it ends without an alert.
        m_service.addAccount(QStringLiteral("ann@example.com"), QStringLiteral("secret"));
        // An account whose name is only spaces, so that the case treating spaces as a name can run
        // a whole pass and end without an alert.
        m_service.addAccount(QStringLiteral("   "), QStringLiteral("secret"));
        // The address must be in the environment before the next line makes the sync object,
        // because it reads the address when it is made.
        qputenv("ZORAVEL_SERVICE_URL", m_service.baseAddress().toUtf8());
        dataManager().setZVWSync(std::make_unique<ZVWSync>());
        // The refresh test expects exactly one entry naming the main view after the indicator is
        // hidden.
        NotificationCenter::defaultCenter().addObserver(&m_observer, kRefreshCommentCount, nullptr,
                                                        [this](const Notification& n) {
                                                            m_refreshObjects.append(n.objectIdentity());
                                                        });
        // The preferences test expects two entries here: the sync's own post and one re-posted
        // with the main view as sender.
        NotificationCenter::defaultCenter().addObserver(&m_observer, kZVWAccountInvalidNotification, nullptr,
                                                        [this](const Notification& n) {
                                                            m_invalidObjects.append(n.objectIdentity());
                                                        });
    }
    void TearDown() override
    {
        // Observers go first so that no lambda capturing this fixture runs while the rest is torn
        // down.
        NotificationCenter::defaultCenter().removeObserver(&m_observer);
        // A background pass started by a test is given a bounded wait of 5 to finish before the
        // base tear-down removes what it works on.
        if (ZVWSync* sync = dataManager().zvwSync()) sync->waitUntilIdle(5);
        GearSyncTest::TearDown();
        // Removed last so the address does not carry over into the next test; the first test may
        // already have removed it itself.
        qunsetenv("ZORAVEL_SERVICE_URL");
    }

    // The local records as if never synced: another account's pass would
    // otherwise see them as lost on its side and stop.
    void forgetServerIds()
    {
        // Zeroes the server ids in four tables. An ASSERT failing here returns only from this
        // helper, not from the calling test.
        for (const char* sql : {"UPDATE Calendars SET zvwProjectId=0", "UPDATE Tag SET zvwKey=0",
                                "UPDATE Tasks SET zvwID=0", "UPDATE Links SET zvwKey=0"})
            ASSERT_TRUE(QueryStatement(QByteArray(sql)).execute(RecordStore::dehydrateErrorText));
        // The in-memory calendar and tag lists are read again so that they match the zeroed rows.
        dataManager().doWithCalendarList(dataManager().getCalendarList(), 2);
        dataManager().getTagList();
    }

    void setAccount(const QString& userName, const QString& password)
    {
        setting().setZvwUserName(userName);
        setting().setZvwPassword(password);
    }

    // Automatic web sync on, in the settings and in its side file.
    void turnAutoSyncOn()
    {
        // The setting alone is not enough: the side file must also say on, and a failed write
        // stops the test.
        setting().setAutoZVWSync(1);
        ASSERT_TRUE(setting().setAutoSync());
    }
    qint64 autoSyncInSideFile() const
    {
        // Reads auto.plist from the data folder.
        const PropertyList::Result read = PropertyList::readFile(Setting::dataFilePath(QStringLiteral("auto.plist")));
        // Gives -1 when the file cannot be read or lacks the key, so an absent value is never
        // mistaken for off (0).
        return read.ok() ? read.value.toMap().value(QStringLiteral("autoZVWSync"), -1).toLongLong() : -1;
    }

    void postAccountInvalid(QObject* fromObject)
    {
        // The sender matters: the main view answers only a post whose object is the sync, as the
        // ignoring test checks.
        NotificationCenter::defaultCenter().postNotificationOnMainThreadName(kZVWAccountInvalidNotification,
                                                                             fromObject);
    }

    // The observer identity under which both lambdas are registered and later removed together.
    QObject m_observer;
    QList<const void*> m_refreshObjects;
    QList<const void*> m_invalidObjects;
};

}  // namespace

TEST_F(MainViewSyncTest, WithoutNetworkTheCommandSaysSoAndStartsNothing)
{
    MainView& view = openMainView();
    setAccount(QStringLiteral("ann@example.com"), QStringLiteral("secret"));
    // The second case's informative text must name this file, built from the same environment
    // variable.
    const QString configFile = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Zoravel/Zoravel.conf");
    const struct {
        bool reachable, addressSet;
        QString message, informative, button;
    } cases[] = {
        {false, true, text("noInternetText"), text("noInternetMessage"), text("tryAgainText")},
        // Without an address of its own the service is out of reach whatever the network.
        {true, false, text("noServiceAddressText"), text("noServiceAddressMessage").arg(configFile), text("okText")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        internetReachable = c.reachable;
        // The sync object reads the address when it is made.
        if (!c.addressSet) qunsetenv("ZORAVEL_SERVICE_URL");
        dataManager().setZVWSync(std::make_unique<ZVWSync>());
        // Counting first lets the test require exactly one new alert per click.
        const qsizetype asked = alerts.requests().size();
        alerts.scriptButton(1000);

        view.syncingBtn()->performClick();

        ASSERT_EQ(alerts.requests().size(), asked + 1);
        const AlertRequest alert = alerts.requests().back();
        EXPECT_EQ(alert.style, AlertStyle::Informational);
        EXPECT_EQ(alert.messageText, c.message);
        EXPECT_EQ(alert.informativeText, c.informative);
        EXPECT_EQ(alert.buttonTitles, QStringList{c.button});
        // Neither case may start a pass, show the indicator or open the preferences.
        EXPECT_FALSE(dataManager().zvwSync()->isSyncing());
        EXPECT_FALSE(view.isSyncingIndicatorShown());
        EXPECT_EQ(view.pref(), nullptr);
    }
}

TEST_F(MainViewSyncTest, TheStoredAccountDecidesBetweenASyncAndTheAccountAlert)
{
    struct Case {
        QString userName;
        QString password;
        bool syncs;
    };
    // Only a missing name or password, null or empty, brings the account alert; names made of
    // spaces still sync.
    const Case cases[] = {
        {QStringLiteral("ann@example.com"), QStringLiteral("secret"), true},
        {QStringLiteral("   "), QStringLiteral("secret"), true},  // spaces count as a name
        {QStringLiteral("ann@example.com"), QString(), false},
        {QStringLiteral("ann@example.com"), QStringLiteral(""), false},
        {QString(), QStringLiteral("secret"), false},
    };
    internetReachable = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.userName.toStdString() + "/" + c.password.toStdString());
        // A fresh main view per case, so one case's alert or preferences cannot affect the next.
        MainView& view = openMainView();
        setAccount(c.userName, c.password);
        const int asked = int(alerts.requests().size());
        // Taken before the command so the wait below sees a refresh caused by this pass only.
        const int refreshes = int(m_refreshObjects.size());
        if (!c.syncs) alerts.scriptButton(1001);  // Cancel

        view.syncZVW();

        if (c.syncs) {
            EXPECT_EQ(alerts.requests().size(), asked);
            // The sync runs in the background and drives the indicator.
            EXPECT_TRUE(processEventsUntil([&] { return m_refreshObjects.size() > refreshes; }));
            // Only after idle is it safe to zero the server ids, or the pass could still write
            // them back.
            EXPECT_TRUE(dataManager().zvwSync()->waitUntilIdle(5));
            EXPECT_FALSE(view.isSyncingIndicatorShown());
            forgetServerIds();  // the next case signs in to another account
        } else {
            ASSERT_EQ(alerts.requests().size(), asked + 1);
            const AlertRequest alert = alerts.requests().back();
            EXPECT_EQ(alert.style, AlertStyle::Critical);
            EXPECT_EQ(alert.messageText, text("anErrorText"));
            EXPECT_EQ(alert.informativeText, text("invalidUserNameNPasswordText"));
            EXPECT_EQ(alert.buttonTitles, QStringList({text("setUpText"), text("cancelText")}));
            // Attached, because the command came from this window; compare the refusal with the
            // window hidden.
            EXPECT_TRUE(alert.attached);
            EXPECT_EQ(view.pref(), nullptr) << "Cancel leaves the preferences closed";
            EXPECT_FALSE(dataManager().zvwSync()->isSyncing());
        }
    }
}

TEST_F(MainViewSyncTest, SetUpInTheAccountAlertOpensTheSyncPaneWithoutSigningOut)
{
    MainView& view = openMainView();
    internetReachable = true;
    setAccount(QStringLiteral("ann@example.com"), QString());
    // 1000 answers with the alert's first button, Set Up.
    alerts.scriptButton(1000);

    view.syncZVW();

    ASSERT_NE(view.pref(), nullptr);
    EXPECT_EQ(view.pref()->selectedItemIdentifier(), text("syncText"));
    EXPECT_TRUE(view.pref()->isVisible());
    // Unlike Set Up after a refusal, which signs out, this path keeps the stored name.
    EXPECT_EQ(setting().zvwUserName(), QStringLiteral("ann@example.com")) << "the stored account stays";
}

TEST_F(MainViewSyncTest, TheIndicatorStandsInTheSyncButtonsPlaceWhileASyncRuns)
{
    MainView& view = openMainView();
    SyncProgressView* indicator = view.syncingView();
    ASSERT_NE(indicator, nullptr);
    // The frames are only placed by the layout, so they are checked after the toggle.
    view.toggleViewSize();  // the layout puts the bar in place
    // Indicator and button share the same origin, 49 from the left and 30 above the bottom; the
    // indicator is 120 wide against the button's 20.
    EXPECT_EQ(indicator->frame(), QRectF(49, H - 30, 120, 20));
    EXPECT_EQ(view.syncingBtn()->frame(), QRectF(49, H - 30, 20, 20));
    EXPECT_TRUE(indicator->isHidden());
    EXPECT_FALSE(view.syncingBtn()->isHidden());

    view.showSyncingIndicator();
    EXPECT_FALSE(indicator->isHidden());
    EXPECT_TRUE(view.syncingBtn()->isHidden());
    EXPECT_TRUE(indicator->progressView()->isAnimating());
    // Two spinner steps plus a millisecond, so exactly two steps have passed and the phase reads
    // 2.
    scheduler.advance(ProgressSpinner::stepSeconds * 2 + 0.001);
    EXPECT_EQ(indicator->progressView()->phase(), 2) << "it turns while shown";
    saveScreenshot(m_window.get(), QStringLiteral("main-view-syncing"));

    // Cleared so the check below sees only the refresh that hiding causes.
    m_refreshObjects.clear();
    view.hideSyncingIndicator();
    EXPECT_TRUE(indicator->isHidden());
    EXPECT_FALSE(view.syncingBtn()->isHidden());
    EXPECT_FALSE(indicator->progressView()->isAnimating());
    EXPECT_EQ(m_refreshObjects, QList<const void*>({NotificationPayload::identityOf(&view)}))
        << "the comment counts are read again after every sync";
}

TEST_F(MainViewSyncTest, ARefusalWithTheWindowHiddenAndNoPreferencesTurnsAutoSyncOffAndAlertsUnattached)
{
    // Opened without becoming key, so the refusal alert cannot be attached to it.
    MainView& view = openMainView(false);
    turnAutoSyncOn();
    alerts.scriptButton(1001);  // Cancel

    postAccountInvalid(dataManager().zvwSync());

    // The refusal must turn automatic sync off in the setting and in the side file alike.
    EXPECT_EQ(setting().autoZVWSync(), 0);
    EXPECT_EQ(autoSyncInSideFile(), 0);
    ASSERT_EQ(alerts.requests().size(), 1);
    const AlertRequest alert = alerts.requests().front();
    EXPECT_EQ(alert.informativeText, text("autoSyncZVWWithInvalidUserNameNPasswordText"));
    EXPECT_EQ(alert.messageText, text("anErrorText"));
    EXPECT_EQ(alert.buttonTitles, QStringList({text("setUpText"), text("cancelText")}));
    EXPECT_FALSE(alert.attached);
    EXPECT_EQ(view.pref(), nullptr);
}

TEST_F(MainViewSyncTest, SetUpAfterARefusalSignsOutAndOpensTheSyncPane)
{
    MainView& view = openMainView(false);
    // Creates the preferences window; hiding it keeps it from being in front when the refusal
    // arrives.
    view.preference();  // a preferences window exists but is not in front
    view.pref()->hide();
    turnAutoSyncOn();
    // First button, Set Up.
    alerts.scriptButton(1000);

    postAccountInvalid(dataManager().zvwSync());

    EXPECT_EQ(setting().autoZVWSync(), 0);
    // The pane signed out and shows the sign-in form, its controls usable.
    EXPECT_TRUE(setting().zvwUserName().isEmpty());
    EXPECT_TRUE(setting().zvwPassword().isEmpty());
    PrefSyncViewOnly* account = view.pref()->syncView()->accountView();
    EXPECT_FALSE(account->userName()->isHidden());
    EXPECT_TRUE(account->signOutButton()->isHidden());
    EXPECT_TRUE(account->oneWayMacToWebButton()->isEnabled());
    EXPECT_EQ(view.pref()->selectedItemIdentifier(), text("syncText"));
    EXPECT_TRUE(view.pref()->isVisible());
}

TEST_F(MainViewSyncTest, ARefusalWithTheMainWindowInFrontAsksAttached)
{
    MainView& view = openMainView(true);
    // The attached alert depends on the main window being key.
    ASSERT_TRUE(view.isKeyWindow());
    turnAutoSyncOn();
    alerts.scriptButton(1001);

    postAccountInvalid(dataManager().zvwSync());

    EXPECT_EQ(setting().autoZVWSync(), 0);
    EXPECT_EQ(autoSyncInSideFile(), 0);
    ASSERT_EQ(alerts.requests().size(), 1);
    // The wording differs from the hidden-window case, which uses the automatic-sync text.
    EXPECT_EQ(alerts.requests().front().informativeText, text("invalidUserNameNPasswordText"));
    EXPECT_TRUE(alerts.requests().front().attached);
}

TEST_F(MainViewSyncTest, ARefusalWhileThePreferencesAreInFrontIsLeftToTheirSyncPane)
{
    MainView& view = openMainView(false);
    view.preference();
    // Waits until the preferences are key, since that decides who answers the refusal.
    ASSERT_TRUE(processEventsUntil([&] { return view.pref()->isKeyWindow(); }));
    turnAutoSyncOn();
    // Cleared so the list holds only posts caused by the refusal below.
    m_invalidObjects.clear();
    alerts.scriptButton(1000);

    postAccountInvalid(dataManager().zvwSync());

    // The sync pane tells the user and turns its box off; the main view says nothing.
    ASSERT_EQ(alerts.requests().size(), 1);
    // The pane's own wording; the main view's alert would use different text.
    EXPECT_EQ(alerts.requests().front().informativeText, text("loginFailMessage"));
    EXPECT_EQ(setting().autoZVWSync(), 0);
    EXPECT_EQ(autoSyncInSideFile(), 0);
    EXPECT_EQ(view.pref()->syncView()->accountView()->autoSyncBtn()->state(), 0);
    // The second post carries the main view as sender, which the main view itself ignores.
    EXPECT_EQ(m_invalidObjects, QList<const void*>({NotificationPayload::identityOf(dataManager().zvwSync()),
                                                    NotificationPayload::identityOf(&view)}))
        << "posted again once, with the main view as object, and not answered again";
}

TEST_F(MainViewSyncTest, ARefusalPostedByAnyOtherObjectIsIgnored)
{
    MainView& view = openMainView(false);
    turnAutoSyncOn();
    QObject stranger;

    // A foreign sender, the main view itself and no sender at all must each leave the alerts and
    // the setting untouched.
    postAccountInvalid(&stranger);
    postAccountInvalid(&view);
    NotificationCenter::defaultCenter().postNotificationName(kZVWAccountInvalidNotification);

    EXPECT_TRUE(alerts.requests().isEmpty());
    EXPECT_EQ(setting().autoZVWSync(), 1);
}

TEST_F(MainViewSyncTest, AServerErrorShowsItsTextInAWarning)
{
    openMainView();
    struct Case {
        QString posted;
        QString shown;
    };
    // 5000 characters must come out as the first 600 followed by an ellipsis, 601 characters in
    // all.
    const QString longText(5000, QLatin1Char('x'));
    const Case cases[] = {
        {QStringLiteral("The tags could not be read (status 500)"), QStringLiteral("The tags could not be read (status 500)")},
        {QString(), text("anErrorText")},  // no text: still a readable alert
        {longText, longText.left(600) + QChar(0x2026)},
    };
    for (const Case& c : cases) {
        alerts.scriptButton(1000);
        // The error text travels as the post's object; a null one falls back to the generic error
        // text.
        NotificationCenter::defaultCenter().postNotificationName(kServerErrorNotification, c.posted);
        const AlertRequest alert = alerts.requests().back();
        EXPECT_EQ(alert.style, AlertStyle::Warning);
        EXPECT_EQ(alert.messageText, c.shown);
        EXPECT_EQ(alert.buttonTitles, QStringList{text("okText")});
    }
    // One alert per case, which also shows back() read the alert of its own case.
    EXPECT_EQ(alerts.requests().size(), 3);
}

// A store listing none of the categories' calendars: the person waits for
// them, or has them written back.
TEST_F(MainViewSyncTest, AStoreWithoutItsCalendarsAsksWhetherToWriteThemBack)
{
    openMainView();
    auto recording = std::make_unique<RecordingICalSync>();
    // Kept as a raw pointer so the calls can still be read after ownership moves to the data
    // manager.
    RecordingICalSync* store = recording.get();
    dataManager().setICalSync(std::move(recording));
    dataManager().setBSynciCalEnable(true);
    // 1000 waits and 1001 writes back. The recorded calls are never cleared, so the waiting answer
    // must come first; reversed, it would see the earlier write-back.
    for (const int answer : {1000, 1001}) {
        alerts.scriptButton(answer);
        NotificationCenter::defaultCenter().postNotificationName(kStoreCalendarsAwayNotification, nullptr,
                                                                 {{QStringLiteral("folder"), QStringLiteral("/away")}});
        const AlertRequest alert = alerts.requests().back();
        EXPECT_EQ(alert.messageText, text("storeCalendarsAwayText"));
        // The folder from the post's user info must appear in the explanation.
        EXPECT_TRUE(alert.informativeText.contains(QStringLiteral("/away")));
        EXPECT_EQ(alert.buttonTitles, QStringList({text("storeCalendarsWaitText"), text("storeCalendarsWriteBackText")}));
        QStringList calls;
        for (const RecordingICalSync::Call& call : store->calls()) calls << call.operation;
        EXPECT_EQ(calls, answer == 1001 ? QStringList{QStringLiteral("writeBackStore")} : QStringList()) << answer;
    }
}

// A calendar that did not take a change: the person is told which, and why
// (in words when it is read-only, the store's text when its disk failed).
TEST_F(MainViewSyncTest, ACalendarThatDidNotTakeAChangeIsNamedWithItsReason)
{
    openMainView();
    const std::pair<QString, QString> cases[] = {
        {QString(), text("storeCalendarReadOnlyText")},
        {QStringLiteral("Work.ics: No space left on device"), QStringLiteral("Work.ics: No space left on device")},
    };
    for (const auto& [reason, shown] : cases) {
        alerts.scriptButton(1000);
        NotificationCenter::defaultCenter().postNotificationName(
            kStoreChangeRefusedNotification, nullptr,
            {{QStringLiteral("calendar"), QStringLiteral("Family")}, {QStringLiteral("reason"), reason}});
        const AlertRequest alert = alerts.requests().back();
        EXPECT_EQ(alert.style, AlertStyle::Warning);
        EXPECT_EQ(alert.messageText, text("storeChangeRefusedText").arg(QStringLiteral("Family")));
        // Only the start is compared, since more text may follow the reason.
        EXPECT_TRUE(alert.informativeText.startsWith(shown)) << alert.informativeText.toStdString();
    }
    EXPECT_EQ(alerts.requests().size(), 2);
}

}  // namespace MainViewSyncTests
