// Whole full passes started with backgroundFullSync against the loopback
// service: the order of the steps, the stop rule, the server backup, the
// closing actions, and the replace of the local data with the account's.
#include "WebExchangeFixture.h"

#include "CoreData.h"
#include "Link.h"
#include "RecordingMainView.h"
#include "ScopedOverride.h"
#include "Task.h"
#include "Utilities.h"
#include "iCalSync.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <tuple>

namespace {

// Drives whole sync passes of the fixture's ZVWSync against the loopback service and checks what
// each pass leaves behind: the requests in order, the posted notifications, the main view's show
// and hide calls, the stored setting, and both sides' items, tags, categories and links.
// FullPassTest wraps one pass as backgroundFullSync, then waitUntilIdle, then a delivery of queued
// posts, so every check runs after the pass's main-thread posts have arrived. Tests set faults on
// the service by method and path before a pass and clear them before the next one. Most tests
// start from populateAndSync, so both sides are equal before the case under test. The web-to-Mac
// tests go through prepareOneWayWebToMac, which returns a status and may wipe the local data
// before its pass starts.
const QString settingChanged = QStringLiteral("com.qrb.settingChangedBySyncNotification");

// Fixture for full passes: the network counts as reachable during each test, and the server-backup
// time starts at zero, so a test's first pass asks for a backup. m_mainView records the indicator
// calls that the tests compare with show, then hide.
class FullPassTest : public WebExchangeTest {
protected:
    void SetUp() override
    {
        WebExchangeTest::SetUp();
        // backgroundFullSync refuses to start while this is false, as WithoutNetworkOrAccount
        // checks, so it is set before any pass.
        internetReachable = true;
        // The side file is shared by the tests of this process.
        m_setting->setLatestBackupOnServer(0);
    }
    void TearDown() override
    {
        // A test may leave a pass running, for example after a quit or a refused start; waiting
        // here, before the base TearDown, keeps that pass from running past the end of the test.
        if (m_sync) {
            EXPECT_TRUE(m_sync->waitUntilIdle(20));
        }
        // The pass's last posts belong to this test, not to the next one.
        deliverPosts();
        internetReachable = false;
        WebExchangeTest::TearDown();
    }

    // One pass through the sync's own entry, waited for, with the main
    // thread's posts delivered.
    void fullPass(QObject* sender = nullptr)
    {
        // ASSERT stops the test at once when the start is refused or the pass does not go idle
        // within the limit of 20 given to waitUntilIdle.
        ASSERT_TRUE(m_sync->backgroundFullSync(sender));
        ASSERT_TRUE(m_sync->waitUntilIdle(20));
        deliverPosts();
    }
    // The condition never holds, so the loop runs for the whole limit of 30 and delivers every
    // post queued in that time; the result is ignored.
    static void deliverPosts() { processEventsUntil([] { return false; }, 30); }

    // Stores a new item in the given category with insertAndDehydrate. An item not yet uploaded
    // has zvwID 0, which the quit test checks after an interrupted pass.
    TaskPtr addLocalItem(const QString& name, const CalendarPtr& category)
    {
        auto item = std::make_shared<Task>();
        item->setTaskName(name);
        item->setCalendarId(category->primaryKey());
        EXPECT_TRUE(item->insertAndDehydrate());
        return item;
    }
    // A category, a tag, three items and a link, on both sides after one pass.
    void populateAndSync()
    {
        const CalendarPtr work = addLocalCategory(QStringLiteral("Work"));
        m_setting->setCalendarDefID(work->primaryKey());
        ASSERT_TRUE(m_setting->dehydrate());
        addLocalTag(QStringLiteral("Home"));
        const TaskPtr call = addLocalItem(QStringLiteral("Call Bob"), work);
        const TaskPtr report = addLocalItem(QStringLiteral("Write report"), work);
        addLocalItem(QStringLiteral("Plan trip"), work);
        // The only link joins the first two items; the failed-wipe test later expects a local link
        // count of exactly 1.
        auto link = std::make_shared<Link>();
        link->setRootId(call->primaryKey());
        link->setTargetId(report->primaryKey());
        ASSERT_TRUE(dataManager().insertLink(link));
        // The rows above were inserted directly, so the lists are reloaded before the pass reads
        // them.
        reloadLists();
        fullPass();
        // If the first pass already failed, every later comparison would mean nothing, so the test
        // stops here and prints the error.
        ASSERT_TRUE(m_sync->errorDescription().isEmpty()) << m_sync->errorDescription().toStdString();
        expectBothSidesEqual("after the first pass");
    }

    QStringList localItemNames()
    {
        QStringList names;
        // Names of every database row, sorted so the comparison with the service ignores order;
        // duplicates are kept, so an item stored twice shows up as two equal names.
        for (const TaskPtr& item : dataManager().getAllTasksInDB()) names.append(item->taskName());
        names.sort();
        return names;
    }
    QStringList serviceItemNames()
    {
        QStringList names;
        // Item records carry their name under "title", while tags and categories, read by
        // serviceNames, carry it under "name".
        for (const QJsonObject& record : m_service.itemRecordsOf(account))
            names.append(record.value(QStringLiteral("title")).toString());
        names.sort();
        return names;
    }
    QStringList serviceNames(const QList<QJsonObject>& records)
    {
        QStringList names;
        for (const QJsonObject& record : records) names.append(record.value(QStringLiteral("name")).toString());
        names.sort();
        return names;
    }
    qsizetype localLinkCount()
    {
        qsizetype count = 0;
        // Only links with status 0 are counted; a link in any other status takes no part in the
        // comparison with the service's list.
        for (const LinkPtr& link : dataManager().getAllLinks())
            if (link->status() == 0) ++count;
        return count;
    }
    // Both sides count as equal when the sorted item, tag and category names match, the link
    // counts match, and every local item has a positive zvwID, meaning it is paired with a service
    // record.
    void expectBothSidesEqual(const char* when)
    {
        SCOPED_TRACE(when);
        EXPECT_EQ(localItemNames(), serviceItemNames());
        EXPECT_EQ(storedTagNames(), serviceNames(m_service.tagsOf(account)));
        EXPECT_EQ(storedCategoryNames(), serviceNames(m_service.categoriesOf(account)));
        EXPECT_EQ(localLinkCount(), m_service.linkRecordsOf(account).size());
        for (const TaskPtr& item : dataManager().getAllTasksInDB()) EXPECT_GT(item->zvwID(), 0) << item->taskName().toStdString();
    }
    QStringList requestedPaths()
    {
        QStringList paths;
        // Each request becomes method, space, path, for example "GET /api/tasks.json", in the
        // order the service received them.
        for (const ServiceRequest& request : m_service.requests()) paths.append(request.method + ' ' + request.path);
        return paths;
    }

    // Its calls() list is what the tests compare with show, then hide.
    RecordingMainView m_mainView;
    // An object used only for its address as a pass's sender, which notifications can carry back.
    QObject m_pane;
};

}  // namespace

// One clean pass in restore mode with one record only on the service checks the request order, the
// sender on the finished post, the indicator shown and hidden, the end of restore mode, the new
// sync time, and the new record both in the database and in the working list.
TEST_F(FullPassTest, APassRunsEveryStepInOrderAndClosesWithItsSender)
{
    m_setting->setDoRestore(1);
    ASSERT_TRUE(m_setting->dehydrate());
    const qint64 onService = m_service.addItemRecord(account, {{"title", "From the web"}});
    ASSERT_GT(onService, 0);
    // Records only the three names given, in the order they were posted.
    PostedNotifications posts({kSyncZVWFinishedNotification, settingChanged, kServerErrorNotification});
    QObject sender;
    fullPass(&sender);

    // The token first, then the backup and the downloads in the pass's order.
    QStringList downloads;
    for (const QString& path : requestedPaths())
        if (path.startsWith(QLatin1String("GET ")) || path.contains(QLatin1String("token"))) downloads.append(path);
    EXPECT_EQ(downloads, (QStringList{"POST /api/token.json", "GET /api/backups.json", "GET /api/settings.json",
                                      "GET /api/tags.json", "GET /api/categories.json", "GET /api/tasks.json",
                                      "GET /api/hyperlinks.json", "GET /api/conversations.json"}));
    // Exactly two posts, finished then settingChanged, and no server error.
    ASSERT_EQ(posts.names(), (QStringList{kSyncZVWFinishedNotification, settingChanged}));
    // The finished post comes first and carries the sender given to fullPass.
    EXPECT_EQ(posts.posts().first().objectAs<QObject*>(), &sender);
    EXPECT_EQ(m_mainView.calls(), (QStringList{QStringLiteral("show"), QStringLiteral("hide")}));
    EXPECT_FALSE(m_sync->isSyncing());

    const SettingPtr stored = Setting::initWithPrimaryKey(1, db());
    EXPECT_EQ(stored->doRestore(), 0) << "a pass without failure ends restore mode";
    // Exact equality holds because Clock returns one fixed time while the pass runs and stamps the
    // sync time.
    EXPECT_EQ(stored->zvwSyncTime(), Clock::now());
    EXPECT_TRUE(localItemNames().contains(QStringLiteral("From the web")));
    bool listed = false;
    // allTasksEventsAdes is the working list, checked apart from the database rows read by
    // localItemNames.
    for (const TaskPtr& item : dataManager().allTasksEventsAdes()) listed |= item->taskName() == "From the web";
    EXPECT_TRUE(listed) << "the working list is reloaded with what the pass stored";
}

// Each row breaks one download in one way. The pass must keep all local data, post only the server
// error, keep the old sync time and run no later download, and then a clean pass must bring both
// sides back to equal. The rows run in order on the same data.
TEST_F(FullPassTest, AFailedDownloadDeletesNothingAndTheNextGoodPassLeavesBothSidesEqual)
{
    populateAndSync();
    // An empty list of categories, tags or items counts as a failure just like a status 500 does.
    // Only the links row flagged linksListedEmpty is checked differently.
    const struct {
        const char* name;
        QString path;
        ServiceFault fault;
        // True for the items and links rows: those downloads come after the items download, so the
        // items GET was made once, while the tags and categories downloads come before it.
        bool itemsDownloaded;
        // Not a failure: links synced before and none listed, twice, were
        // removed elsewhere. They go here, with no delete sent to the web:
        // where the service only failed to list them, the next pass gives
        // them back.
        bool linksListedEmpty = false;
    } rows[] = {
        {"categories: status 500", "/api/categories.json", status(500), false},
        {"categories: not JSON", "/api/categories.json", body("<html>busy</html>"), false},
        {"categories: an error object", "/api/categories.json", body(R"({"error":1})"), false},
        {"categories: an empty list", "/api/categories.json", body("[]"), false},
        {"tags: an empty list", "/api/tags.json", body("[]"), false},
        {"tags: status 500", "/api/tags.json", status(500), false},
        {"tags: not JSON", "/api/tags.json", body("<html>busy</html>"), false},
        {"tags: an error object", "/api/tags.json", body(R"({"error":1})"), false},
        {"items: status 500", "/api/tasks.json", status(500), true},
        {"items: not JSON", "/api/tasks.json", body("{not json"), true},
        {"items: an error object", "/api/tasks.json", body(R"({"error":1})"), true},
        {"items: an empty list", "/api/tasks.json", body("[]"), true},
        {"links: an empty list", "/api/hyperlinks.json", body("[]"), true, true},
        {"links: an error object", "/api/hyperlinks.json", body(R"({"error":1})"), true},
        {"links: status 500", "/api/hyperlinks.json", status(500), true},
        {"links: not JSON", "/api/hyperlinks.json", body("{not json"), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Restore mode is switched off for each row, so every row runs as an ordinary pass.
        m_setting->setDoRestore(0);
        const QStringList itemsBefore = localItemNames();
        const QStringList tagsBefore = storedTagNames();
        const QStringList categoriesBefore = storedCategoryNames();
        const qsizetype linksBefore = localLinkCount();
        const Date syncTimeBefore = m_setting->zvwSyncTime();
        // The fixed clock moves on by 60 before the pass, so any new sync time would differ from
        // syncTimeBefore and the check below can see it.
        Clock::setFixed(Clock::now().dateByAddingTimeInterval(60));
        // The fault stays until clearFaults, so it hits every request to that path in this pass,
        // the second links listing included.
        m_service.setFault(QStringLiteral("GET"), row.path, row.fault);
        // Cleared so that requestsTo counts only the requests of this row's pass.
        m_service.clearRequests();
        m_mainView.clearCalls();
        PostedNotifications posts({kSyncZVWFinishedNotification, settingChanged, kServerErrorNotification});

        fullPass(&m_pane);

        EXPECT_EQ(localItemNames(), itemsBefore);
        EXPECT_EQ(storedTagNames(), tagsBefore);
        EXPECT_EQ(storedCategoryNames(), categoriesBefore);
        EXPECT_EQ(m_mainView.calls(), (QStringList{QStringLiteral("show"), QStringLiteral("hide")}));
        EXPECT_FALSE(m_sync->isSyncing());
        // Links listed empty twice in a row are removed here without an error post and without any
        // DELETE sent; the count of 2 shows the listing was asked a second time before it was
        // believed.
        if (row.linksListedEmpty) {
            ASSERT_GT(linksBefore, 0);
            EXPECT_EQ(localLinkCount(), 0);
            EXPECT_FALSE(posts.names().contains(kServerErrorNotification));
            EXPECT_EQ(requestsTo(QStringLiteral("GET"), row.path), 2) << "asked twice";
            EXPECT_EQ(requestsTo(QStringLiteral("DELETE"), QStringLiteral("/api/hyperlinks/")), 0);
            // With the fault cleared the service still holds the links, so the next pass downloads
            // them again and the count returns to linksBefore.
            m_service.clearFaults();
            fullPass();
            EXPECT_EQ(localLinkCount(), linksBefore) << "given back by the next listing";
            expectBothSidesEqual("after the next good pass");
            continue;
        }
        EXPECT_EQ(localLinkCount(), linksBefore);
        EXPECT_EQ(posts.names(), QStringList{kServerErrorNotification}) << "the failure only";
        EXPECT_EQ(m_setting->zvwSyncTime(), syncTimeBefore);
        // 0 for the tags and categories rows, 1 for the items and links rows, whether the broken
        // request was the items download itself or a later one.
        EXPECT_EQ(requestsTo(QStringLiteral("GET"), QStringLiteral("/api/tasks.json")), row.itemsDownloaded ? 1 : 0)
            << "nothing after the failed download runs";
        // The conversations download is the last one in the order checked in the first test, so it
        // is never reached after any of these failures.
        EXPECT_EQ(requestsTo(QStringLiteral("GET"), QStringLiteral("/api/conversations.json")), 0);

        m_service.clearFaults();
        fullPass();
        // The error description must be empty again after a good pass; anything left here means
        // the earlier failure carried over.
        EXPECT_TRUE(m_sync->errorDescription().isEmpty()) << m_sync->errorDescription().toStdString();
        expectBothSidesEqual("after the next good pass");
    }
}

// The steps before the categories download run in full: the settings are
// downloaded (their decision is the pass's last step) and the tags exchanged.
TEST_F(FullPassTest, AFailingCategoriesDownloadComesAfterTheSettingsAndTagsExchange)
{
    // Each side gets a tag of its own and the service gets different settings, then the categories
    // download fails. The tags exchange must already be complete both ways, and the downloaded
    // settings sit in zvwSetting without reaching the stored Setting.
    populateAndSync();
    addLocalTag(QStringLiteral("Made here"));
    m_service.addTag(account, QStringLiteral("Made on the phone"));
    const qint64 weekStartBefore = m_setting->weekStartDay();
    // The service's week start is the opposite of the stored one. With weekStartDay 1 it says
    // "sun" and 0 is expected after reading; otherwise it says "mon" and 1 is expected. 555 is a
    // value distinct enough to prove the service's settings were read.
    m_service.setSettings(account, {{"week_start", weekStartBefore == 1 ? "sun" : "mon"}, {"working_hour_start", 555}});
    reloadLists();
    m_service.setFault(QStringLiteral("GET"), QStringLiteral("/api/categories.json"), status(500));
    m_service.clearRequests();
    m_mainView.clearCalls();
    PostedNotifications posts({kSyncZVWFinishedNotification, settingChanged, kServerErrorNotification});

    fullPass(&m_pane);

    QStringList data;
    for (const QString& path : requestedPaths())
        if (!path.contains(QLatin1String("/api/token"))) data.append(path);
    // The POST to tags is the upload of the tag made here.
    EXPECT_EQ(data, (QStringList{"GET /api/settings.json", "GET /api/tags.json", "POST /api/tags.json",
                                 "GET /api/categories.json"}))
        << "nothing after the categories download";
    EXPECT_EQ(m_sync->zvwSetting()->weekStartDay(), weekStartBefore == 1 ? 0 : 1) << "the service's settings were read";
    EXPECT_EQ(m_sync->zvwSetting()->deskTimeNDStart(), 555);
    // The stored Setting keeps the old week start: the decision on the settings is the pass's last
    // step and was never reached.
    EXPECT_EQ(Setting::initWithPrimaryKey(1, db())->weekStartDay(), weekStartBefore) << "the decision did not run";
    EXPECT_TRUE(storedTagNames().contains(QStringLiteral("Made on the phone")));
    EXPECT_TRUE(serviceNames(m_service.tagsOf(account)).contains(QStringLiteral("Made here")));
    EXPECT_EQ(storedTagNames(), serviceNames(m_service.tagsOf(account)));
    EXPECT_EQ(posts.names(), QStringList{kServerErrorNotification});
    EXPECT_EQ(m_mainView.calls(), (QStringList{QStringLiteral("show"), QStringLiteral("hide")}));
    EXPECT_FALSE(m_sync->isSyncing());
}

// A service that goes silent: the tags upload, then the categories download
// wait for their time-out (half a second, the fixture's read time-out).
TEST_F(FullPassTest, AServiceThatStopsAnsweringEndsEachRequestAtItsTimeOutAndThePassAtTheFirstDownload)
{
    // From the tags upload on, every request is held. The pass waits out the upload's time-out,
    // goes on to the categories download, waits out that one too, and stops.
    populateAndSync();
    addLocalTag(QStringLiteral("Waiting for an answer"));
    reloadLists();
    ServiceFault silent;
    silent.kind = ServiceFault::Hold;
    // Requests after the categories download are held as well, so any request sent after it would
    // also hang and appear at the end of paths.
    for (const auto& [method, path] :
         {std::pair{"POST", "/api/tags.json"}, std::pair{"GET", "/api/categories.json"}, std::pair{"GET", "/api/tasks.json"},
          std::pair{"POST", "/api/tasks.json"}, std::pair{"GET", "/api/hyperlinks.json"},
          std::pair{"GET", "/api/conversations.json"}, std::pair{"PUT", "/api/settings/updates.json"}})
        m_service.setFault(QString::fromLatin1(method), QString::fromLatin1(path), silent);
    m_service.clearRequests();
    m_mainView.clearCalls();
    PostedNotifications posts({kSyncZVWFinishedNotification, settingChanged, kServerErrorNotification});

    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(m_sync->backgroundFullSync(&m_pane));
    ASSERT_TRUE(m_sync->waitUntilIdle(20));
    const qint64 elapsed = clock.elapsed();
    deliverPosts();

    const QStringList paths = requestedPaths();
    ASSERT_GE(paths.size(), 2);
    EXPECT_EQ(paths.mid(paths.size() - 2), (QStringList{"POST /api/tags.json", "GET /api/categories.json"}))
        << paths.join(", ").toStdString();
    // heldRequests counts the requests the service is still holding without an answer.
    EXPECT_EQ(m_service.heldRequests(), 2) << "neither was answered";
    // Two held requests at a half-second read time-out come to at least about 1000 ms; 900 leaves
    // room for timer slack, and 10000 catches a wait for some longer time-out.
    EXPECT_GE(elapsed, 900) << "each request waited for its time-out";
    EXPECT_LT(elapsed, 10000) << "and no longer";
    EXPECT_EQ(posts.names(), QStringList{kServerErrorNotification});
    EXPECT_EQ(m_mainView.calls(), (QStringList{QStringLiteral("show"), QStringLiteral("hide")}));
    EXPECT_FALSE(m_sync->isSyncing());
    // The global busy flag is down again even though the pass ended by time-outs.
    EXPECT_FALSE(webSyncBusy);
    // Reloads the tag list so findTag sees the stored rows.
    dataManager().getTagList();
    const TagPtr waiting = findTag(QStringLiteral("Waiting for an answer"));
    ASSERT_NE(waiting, nullptr);
    // zvwKey is still 0: the tag never got a key from the service, so it waits for the next pass's
    // upload.
    EXPECT_EQ(waiting->zvwKey(), 0) << "the unanswered upload stays queued";

    // The held requests are released and the loop runs until none is held, so their late answers
    // arrive before the next pass and not during it.
    m_service.releaseHeld();
    m_service.clearFaults();
    ASSERT_TRUE(processEventsUntil([&] { return m_service.heldRequests() == 0; }));
    fullPass();
    EXPECT_TRUE(m_sync->errorDescription().isEmpty()) << m_sync->errorDescription().toStdString();
    // Exactly one copy on the service: the tag is not created twice, whatever the released request
    // did.
    EXPECT_EQ(serviceNames(m_service.tagsOf(account)).count(QStringLiteral("Waiting for an answer")), 1);
    expectBothSidesEqual("after the next pass");
}

// Another program holding the database while the pass stores what it
// downloaded: the pass stops and tells the person the data is in use by
// that program, not to make room on the disk.
TEST_F(FullPassTest, AWriteRefusedByAnotherProgramsLockIsToldAsDataInUse)
{
    m_service.addItemRecord(account, {{"title", "From the web"}});
    // The store's busy wait is cut to 200 ms, so the locked write gives up quickly; it is restored
    // by hand before the checks run.
    ScopedOverride waits(&RecordStore::setBusyTimeout, std::chrono::milliseconds(200), RecordStore::busyTimeout());
    sqlite3* other = nullptr;
    // A second connection to the same database file, opened by its name.
    ASSERT_EQ(sqlite3_open(sqlite3_db_filename(db(), "main"), &other), SQLITE_OK);
    // When the items download arrives, the other connection takes a write lock with BEGIN
    // IMMEDIATE, so the pass's write of what it downloaded meets a locked database.
    m_service.setRequestHook([other](const ServiceRequest& request) {
        if (request.method == QStringLiteral("GET") && request.path == QStringLiteral("/api/tasks.json"))
            sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    });
    PostedNotifications posts({kServerErrorNotification});
    fullPass();
    m_service.setRequestHook({});
    // The lock is released only after the pass has ended.
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    waits.restore();

    ASSERT_EQ(posts.names(), QStringList{kServerErrorNotification});
    const QString told = posts.posts().first().objectAs<QString>();
    // The message must carry the store's "database is locked" text together with the in-use
    // wording, and no mention of the disk.
    EXPECT_TRUE(told.contains(QStringLiteral("database is locked"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("in use by another program"))) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("disk"))) << told.toStdString();
    // Nothing from the locked download is stored.
    EXPECT_FALSE(localItemNames().contains(QStringLiteral("From the web")));
}

TEST_F(FullPassTest, TheServerBackupIsAskedForOnceInEightHoursAndAgainAfterAFailure)
{
    fullPass();
    EXPECT_EQ(m_service.backupsOf(account), 1) << "a fresh installation asks at once";
    const double firstBackup = m_setting->latestBackupOnServer();
    // The stored time is the clock passed through toDBDate, as seconds since 1970; exact equality
    // relies on the fixed clock.
    EXPECT_EQ(firstBackup, Utilities::toDBDate(Clock::now()).timeIntervalSince1970());

    const Date start = Clock::now();
    // At exactly serverBackupInterval after the first backup the interval has not been exceeded,
    // so no second backup is asked for.
    Clock::setFixed(start.dateByAddingTimeInterval(ZVWSync::serverBackupInterval));
    fullPass();
    EXPECT_EQ(m_service.backupsOf(account), 1) << "eight hours are not more than eight hours";

    // One second past the interval, so the backup is due; this time its request is dropped.
    Clock::setFixed(start.dateByAddingTimeInterval(ZVWSync::serverBackupInterval + 1));
    ServiceFault dropped;
    dropped.kind = ServiceFault::Drop;
    m_service.setFault(QStringLiteral("GET"), QStringLiteral("/api/backups.json"), dropped);
    m_service.clearRequests();
    PostedNotifications posts({kServerErrorNotification, kSyncZVWFinishedNotification});
    fullPass(&m_pane);
    EXPECT_EQ(posts.names(), QStringList{kServerErrorNotification});
    EXPECT_EQ(m_setting->latestBackupOnServer(), firstBackup) << "a failed request leaves the time";
    // The settings download is the step after the backup, so no settings request shows that the
    // pass stopped at the failed backup.
    EXPECT_EQ(requestsTo(QStringLiteral("GET"), QStringLiteral("/api/settings.json")), 0) << "the pass stopped";

    m_service.clearFaults();
    // The clock is still one second past the interval and the stored time was left unchanged, so
    // this pass asks again, making two backups.
    fullPass();
    EXPECT_EQ(m_service.backupsOf(account), 2) << "the next pass asks again";
    EXPECT_EQ(m_setting->latestBackupOnServer(), Utilities::toDBDate(Clock::now()).timeIntervalSince1970());
}

// The stored row is read back from the database, not from m_setting, so what is checked is what
// the pass wrote.
TEST_F(FullPassTest, RestoreModeEndsOnlyWithAPassWithoutFailure)
{
    m_setting->setDoRestore(1);
    ASSERT_TRUE(m_setting->dehydrate());
    m_service.setFault(QStringLiteral("GET"), QStringLiteral("/api/hyperlinks.json"), status(500));
    fullPass();
    EXPECT_EQ(Setting::initWithPrimaryKey(1, db())->doRestore(), 1);

    m_service.clearFaults();
    fullPass();
    EXPECT_EQ(Setting::initWithPrimaryKey(1, db())->doRestore(), 0);
}

TEST_F(FullPassTest, OnePassAtATimeAndPushRequestsAreCoveredByIt)
{
    ServiceFault slow;
    slow.kind = ServiceFault::Delay;
    slow.delayMs = 300;
    // The settings download is slowed by 300 ms, so the pass is still running when the later calls
    // are made.
    m_service.setFault(QStringLiteral("GET"), QStringLiteral("/api/settings.json"), slow);
    // A push request carrying 2 is queued before the pass; pendingBits shows it was recorded.
    NotificationCenter::defaultCenter().postNotificationName(kAutoSyncNotification, qint64(2));
    ASSERT_EQ(m_sync->pendingBits(), 2);

    ASSERT_TRUE(m_sync->backgroundFullSync(nullptr));
    // The second call comes right after the first, before the queued pass has started, and is
    // refused all the same.
    EXPECT_FALSE(m_sync->backgroundFullSync(nullptr)) << "refused between the queueing and the start as well";
    ASSERT_TRUE(processEventsUntil([&] { return m_service.requestsTo(QStringLiteral("/api/settings.json")).size() == 1; }));
    EXPECT_FALSE(m_sync->backgroundFullSync(nullptr)) << "and while the pass runs";
    // A push carrying 8 during the pass is refused, and the earlier 2 is dropped too, because the
    // running full pass covers both; pendingBits ends at 0.
    NotificationCenter::defaultCenter().postNotificationName(kAutoSyncNotification, qint64(8));
    EXPECT_EQ(m_sync->pendingBits(), 0) << "the earlier request is dropped and the new one refused";
    ASSERT_TRUE(m_sync->waitUntilIdle(20));
    // One settings download and one backup: no second pass ran.
    EXPECT_EQ(m_service.requestsTo(QStringLiteral("/api/settings.json")).size(), 1);
    EXPECT_EQ(m_service.backupsOf(account), 1);
}

TEST_F(FullPassTest, WithoutNetworkOrAccountNothingIsSentOrPosted)
{
    PostedNotifications posts({kSyncZVWFinishedNotification, settingChanged, kServerErrorNotification});
    QObject sender;
    // Without network the start is refused outright and no pass is marked as running.
    internetReachable = false;
    EXPECT_FALSE(m_sync->backgroundFullSync(&sender));
    EXPECT_FALSE(m_sync->isSyncing());

    internetReachable = true;
    // With an empty password the start is accepted, but the pass sends no request, posts nothing
    // and never shows the indicator.
    m_setting->setZvwPassword(QString());
    fullPass(&sender);
    // A second delivery gives any late post one more chance to appear.
    deliverPosts();
    EXPECT_TRUE(posts.names().isEmpty()) << posts.names().join(',').toStdString();
    EXPECT_TRUE(m_service.requests().isEmpty());
    EXPECT_TRUE(m_mainView.calls().isEmpty()) << "no indicator without an account: " << m_mainView.calls().join(',').toStdString();
}

TEST_F(FullPassTest, AStopRequestEndsOnlyThePassItWasGivenIn)
{
    const CalendarPtr work = addLocalCategory(QStringLiteral("Work"));
    addLocalItem(QStringLiteral("Pay rent"), work);
    reloadLists();
    // A stop set before the pass belongs to no pass of its own: this pass clears it, and its
    // uploads still run to the end.
    m_sync->setIsBreak(true);
    fullPass();
    EXPECT_FALSE(m_sync->isBreak());
    EXPECT_EQ(serviceItemNames(), QStringList{QStringLiteral("Pay rent")}) << "the upload loop was not stopped";
}

// A quit while the pass waits for an answer: the request under way ends at
// once (a service answering late or never does not hold the quit), the pass
// says nothing to a person who is leaving, and what it did not send stays
// marked for the next start.
TEST_F(FullPassTest, AQuitEndsThePassAtOnceWithoutAWord)
{
    // For each row the pass is quit while the settings download waits. The quit must end it within
    // 250 ms with no post and no later request, leave the error description set, and leave the
    // item with zvwID 0.
    const CalendarPtr work = addLocalCategory(QStringLiteral("Work"));
    const TaskPtr rent = addLocalItem(QStringLiteral("Pay rent"), work);
    reloadLists();
    const struct {
        const char* name;
        ServiceFault::Kind kind;
        // Passed as the last two values of HttpTimeouts; the first row's 0.5 and the second row's
        // 30 are both well above the 250 ms the quit is allowed to take.
        double readTimeout;  // seconds
    } rows[] = {
        {"an answer 300 ms late", ServiceFault::Delay, 0.5},
        {"no answer, with the usual long time-outs", ServiceFault::Hold, 30},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The new defaults are set before a new ZVWSync is built for the row, so the previous
        // row's quit does not carry over.
        HttpSession::setDefaultTimeouts(HttpTimeouts{1.0, row.readTimeout, row.readTimeout});
        m_sync = std::make_unique<ZVWSync>();
        ServiceFault slow;
        slow.kind = row.kind;
        slow.delayMs = 300;
        m_service.setFault(QStringLiteral("GET"), QStringLiteral("/api/settings.json"), slow);
        m_service.clearRequests();
        PostedNotifications posts({kServerErrorNotification});
        ASSERT_TRUE(m_sync->backgroundFullSync(&m_pane));
        ASSERT_TRUE(processEventsUntil([&] { return m_service.requestsTo(QStringLiteral("/api/settings.json")).size() == 1; }));
        const qsizetype requestsBefore = m_service.requests().size();
        QElapsedTimer clock;
        clock.start();
        m_sync->stopForQuit();
        ASSERT_TRUE(m_sync->waitUntilIdle(20));
        // 250 ms is less than the first row's 300 ms delay and far less than the second row's
        // time-out, so the pass did not wait for the answer.
        EXPECT_LT(clock.elapsed(), 250) << "the request under way was waited for";
        deliverPosts();
        EXPECT_EQ(m_service.requests().size(), requestsBefore) << "no request after the quit";
        EXPECT_TRUE(posts.names().isEmpty());
        EXPECT_FALSE(m_sync->errorDescription().isEmpty()) << "the pass counts as not done";
        EXPECT_TRUE(serviceItemNames().isEmpty());
        EXPECT_EQ(Task::initWithPrimaryKey(rent->primaryKey())->zvwID(), 0) << "the item still waits to go up";
        // A start after the quit may be refused or accepted; either way no request may follow, and
        // an accepted one is waited for.
        if (m_sync->backgroundFullSync(&m_pane)) {
            ASSERT_TRUE(m_sync->waitUntilIdle(20));
        }
        EXPECT_EQ(m_service.requests().size(), requestsBefore) << "no pass starts after the quit";
        m_service.clearFaults();
    }
    // Released only after the last row, so the request held by the second row ends here.
    m_service.releaseHeld();  // for good: after the last row
    // Puts back the fixture's time-outs: 1.0, then a half-second read time-out.
    HttpSession::setDefaultTimeouts(HttpTimeouts{1.0, 0.5, 0.5});
}

// The sender is destroyed while the settings download is delayed by 200 ms, so only settingChanged
// is posted; the finished post, which would carry the sender, is not.
TEST_F(FullPassTest, ASenderThatGoesAwayDuringThePassIsNotPosted)
{
    ServiceFault slow;
    slow.kind = ServiceFault::Delay;
    slow.delayMs = 200;
    m_service.setFault(QStringLiteral("GET"), QStringLiteral("/api/settings.json"), slow);
    PostedNotifications posts({kSyncZVWFinishedNotification, settingChanged});
    auto sender = std::make_unique<QObject>();
    ASSERT_TRUE(m_sync->backgroundFullSync(sender.get()));
    ASSERT_TRUE(processEventsUntil([&] { return m_service.requestsTo(QStringLiteral("/api/settings.json")).size() == 1; }));
    sender.reset();
    ASSERT_TRUE(m_sync->waitUntilIdle(20));
    deliverPosts();
    EXPECT_EQ(posts.names(), QStringList{settingChanged});
}

// ---- web to Mac ------------------------------------------------------------------------

namespace {

// Whether the calendar store is synced, and whether the categories were ever
// linked to its local calendars.
class WebToMacTest : public FullPassTest, public ::testing::WithParamInterface<std::tuple<qint64, bool>> {};

}  // namespace

// With the calendar store synced the wipe takes the linked categories' items
// itself; without, their rows would be left behind under no category. A
// category never linked to the store must go as well, or its unsent items
// would go up to the account the user asked to copy.
INSTANTIATE_TEST_SUITE_P(CalendarStoreSync, WebToMacTest,
                         ::testing::Combine(::testing::Values(1, 0), ::testing::Bool()));

// The parameters are whether the calendar store is synced (1 or 0) and whether every category is
// typed as a local store calendar. Each case must replace the local items, tags and settings with
// the account's, send no item DELETE, and leave no item without a category.
TEST_P(WebToMacTest, ReplacesTheLocalDataWithTheAccountsOwn)
{
    const auto [storeSync, linkedToStore] = GetParam();
    {
        populateAndSync();
        // The account changes elsewhere; the local side has changes of its own.
        const CalendarPtr work = storedCategory(QStringLiteral("Work"));
        ASSERT_NE(work, nullptr);
        m_service.addItemRecord(account, {{"title", "Added on the phone"}, {"category_id", work->zvwProjectId()}});
        m_service.addTag(account, QStringLiteral("Errands"));
        addLocalItem(QStringLiteral("Only here"), work);
        addLocalTag(QStringLiteral("Local only"));
        // At least four zones are needed, so that index 3 exists for the service's time zone.
        ASSERT_GT(dataManager().tzList().zones().size(), 3);
        // Each value differs from the local one, so the comparison of the settings records shows
        // whose values were kept.
        m_service.setSettings(account, {{"week_start", m_setting->weekStartDay() == 1 ? "sun" : "mon"},
                                        {"working_hour_start", 555}, {"default_eve_dur", 45}, {"hide_done_task", 1},
                                        {"timezone_support", 1},
                                        {"time_zone", dataManager().tzList().zones().at(3).tzRegionName}});
        // A local change marked as pending, which the replace must drop in favour of the account's
        // settings.
        m_setting->setDurationDefTaskVal(m_setting->durationDefTaskVal() + 15);  // a local change the replace drops
        m_setting->setHasChanges(1);
        for (const CalendarPtr& category : dataManager().getCalendarList()) {
            // The category type is the local store type or empty, following linkedToStore.
            category->setTypeOfCal(linkedToStore ? CalCalendarTypeLocal : QString());
            ASSERT_TRUE(category->dehydrate());
        }
        m_setting->setAutoICalSync(storeSync);
        // A pending item deletion; the replace must empty it, so no DELETE of items reaches the
        // service.
        m_setting->setZvwDeletedTasks(QStringLiteral(",999"));
        // Set to 1 so the check below can show the web-to-Mac start turned it off.
        m_setting->setAutoZVWSync(1);
        reloadLists();
        m_service.clearRequests();

        PostedNotifications posts({kSyncZVWFinishedNotification, kServerErrorNotification});
        QObject pane;
        ASSERT_EQ(m_sync->prepareOneWayWebToMac(&pane), ZVWSync::WebToMac::Started);
        ASSERT_TRUE(m_sync->waitUntilIdle(20));
        deliverPosts();

        ASSERT_EQ(posts.names(), QStringList{kSyncZVWFinishedNotification});
        EXPECT_EQ(posts.posts().first().objectAs<QObject*>(), &pane);
        EXPECT_EQ(m_setting->autoZVWSync(), 0);
        EXPECT_FALSE(localItemNames().contains(QStringLiteral("Only here")));
        EXPECT_FALSE(storedTagNames().contains(QStringLiteral("Local only")));
        EXPECT_TRUE(localItemNames().contains(QStringLiteral("Added on the phone")));
        EXPECT_TRUE(storedTagNames().contains(QStringLiteral("Errands")));
        EXPECT_EQ(requestsTo(QStringLiteral("DELETE"), QStringLiteral("/api/tasks/")), 0) << "the tombstones were emptied";
        expectBothSidesEqual("after the replace");
        // No item row may be left with a calendarId that matches no category.
        EXPECT_EQ(queryInt("SELECT count(*) FROM Tasks WHERE calendarId NOT IN (SELECT primaryKey FROM Calendars)"), 0);
        // settingsRecord builds the record from the stored Setting, so every key both records
        // share is compared, apart from "timezone_key".
        const QJsonObject here = m_sync->settingsRecord(*Setting::initWithPrimaryKey(1, db()));
        const QJsonObject there = m_service.settingsOf(account);
        EXPECT_EQ(here.value("time_zone"), there.value("time_zone"));
        // The zone travels by its name; the service's "timezone_key" is not read.
        for (const QString& key : here.keys())
            if (there.contains(key) && key != QLatin1String("timezone_key")) {
                EXPECT_EQ(here.value(key).toVariant(), there.value(key).toVariant()) << key.toStdString();
            }
        // 555 is the value the account was given, not the local one.
        EXPECT_EQ(here.value("working_hour_start").toInteger(), 555) << "the account's settings, not the ones here";
    }
}

// Each refusal must leave the local data and autoZVWSync as they were: the account is not
// confirmed, the network is off, a pass is running, or there is no account.
TEST_F(FullPassTest, WebToMacWipesNothingUnlessTheAccountIsConfirmedAndThePassCanStart)
{
    populateAndSync();
    const QStringList itemsBefore = localItemNames();
    m_setting->setAutoZVWSync(1);

    // A changed password fails confirmation, as does a dropped token request with the right
    // password.
    m_setting->setZvwPassword(QStringLiteral("changed elsewhere"));
    EXPECT_EQ(m_sync->prepareOneWayWebToMac(nullptr), ZVWSync::WebToMac::AccountNotConfirmed);
    ServiceFault dropped;
    dropped.kind = ServiceFault::Drop;
    m_setting->setZvwPassword(QStringLiteral("secret"));
    m_service.setFault(QStringLiteral("GET"), QStringLiteral("/api/token.json"), dropped);
    EXPECT_EQ(m_sync->prepareOneWayWebToMac(nullptr), ZVWSync::WebToMac::AccountNotConfirmed);
    m_service.clearFaults();
    // With the account confirmed but no network, the pass cannot start.
    internetReachable = false;
    EXPECT_EQ(m_sync->prepareOneWayWebToMac(nullptr), ZVWSync::WebToMac::SyncNotStarted);
    internetReachable = true;
    ServiceFault slow;
    slow.kind = ServiceFault::Delay;
    slow.delayMs = 200;
    m_service.setFault(QStringLiteral("GET"), QStringLiteral("/api/settings.json"), slow);
    ASSERT_TRUE(m_sync->backgroundFullSync(nullptr));
    EXPECT_EQ(m_sync->prepareOneWayWebToMac(nullptr), ZVWSync::WebToMac::SyncNotStarted) << "a pass runs";
    ASSERT_TRUE(m_sync->waitUntilIdle(20));
    // Set again after the running pass, so the final check sees only what the last call did.
    m_setting->setAutoZVWSync(1);
    // An empty user name counts as no account at all.
    m_setting->setZvwUserName(QString());
    EXPECT_EQ(m_sync->prepareOneWayWebToMac(nullptr), ZVWSync::WebToMac::NoAccount);

    EXPECT_EQ(localItemNames(), itemsBefore);
    EXPECT_EQ(m_setting->autoZVWSync(), 1) << "nothing changed";
    EXPECT_FALSE(m_sync->isSyncing());
}

TEST_F(FullPassTest, AFailedPassOfWebToMacPostsItsFailure)
{
    // The items download fails, so the pass started by the web-to-Mac run ends with the server
    // error alone.
    m_service.setFault(QStringLiteral("GET"), QStringLiteral("/api/tasks.json"), status(500));
    PostedNotifications posts({kSyncZVWFinishedNotification, kServerErrorNotification});
    QObject pane;
    ASSERT_EQ(m_sync->prepareOneWayWebToMac(&pane), ZVWSync::WebToMac::Started);
    ASSERT_TRUE(m_sync->waitUntilIdle(20));
    deliverPosts();
    EXPECT_EQ(posts.names(), QStringList{kServerErrorNotification}) << "the waiting pane learns the end";
}

TEST_F(FullPassTest, AFailedWipeOfWebToMacKeepsTheLocalDataAndStartsNoPass)
{
    populateAndSync();
    // Categories the wipe takes, with their items.
    for (const CalendarPtr& category : dataManager().getCalendarList()) {
        category->setTypeOfCal(CalCalendarTypeLocal);
        ASSERT_TRUE(category->dehydrate());
    }
    reloadLists();
    const QStringList itemsBefore = localItemNames();
    const QStringList tagsBefore = storedTagNames();
    const QStringList categoriesBefore = storedCategoryNames();
    m_setting->setZvwDeletedTasks(QStringLiteral(",999"));
    m_setting->setLastUpdateWork(77);
    ASSERT_TRUE(m_setting->dehydrate());
    // The wipe's deletion of the item rows fails, whichever statement takes them.
    exec(QStringLiteral("CREATE TRIGGER keepItems BEFORE DELETE ON Tasks BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    m_service.clearRequests();
    PostedNotifications posts({kSyncZVWFinishedNotification, kServerErrorNotification});
    QObject pane;

    // WipeFailed means everything is kept: items, tags, categories, the link, the pending
    // deletions and the stamps, with no pass started and nothing posted.
    EXPECT_EQ(m_sync->prepareOneWayWebToMac(&pane), ZVWSync::WebToMac::WipeFailed);
    exec(QStringLiteral("DROP TRIGGER keepItems"));
    deliverPosts();

    EXPECT_EQ(localItemNames(), itemsBefore);
    EXPECT_EQ(storedTagNames(), tagsBefore);
    EXPECT_EQ(storedCategoryNames(), categoriesBefore);
    EXPECT_EQ(localLinkCount(), 1);
    const SettingPtr stored = Setting::initWithPrimaryKey(1, db());
    EXPECT_EQ(stored->zvwDeletedTasks(), QStringLiteral(",999")) << "the pending deletions are kept";
    EXPECT_EQ(stored->lastUpdateWork(), 77) << "the stamps are kept";
    EXPECT_FALSE(m_sync->isSyncing()) << "no full pass downloads over what is left";
    EXPECT_EQ(requestsTo(QStringLiteral("GET"), QStringLiteral("/api/settings.json")), 0);
    EXPECT_TRUE(posts.names().isEmpty());
    for (const TaskPtr& item : dataManager().getAllTasksInDB()) EXPECT_GT(item->zvwID(), 0) << "still synced";
}

// A creation whose answer never came (lost once the service made the items,
// or slower than the time-out) leaves its items marked as sent: the next
// pass, full or a push, takes the ids of what the service made instead of
// creating them again, sends what changed here since, and creates only what
// the service never made. A weekly series off its weekdays, which the
// service's copy reads back with another start, finds its copy too.
TEST_F(FullPassTest, AnUnansweredCreationIsPairedWithWhatTheServiceMadeAndNotSentAgain)
{
    // 2 s time-outs against the fault's 3000 ms delay, so only the late answer misses them; the
    // new ZVWSync is built after the change.
    HttpSession::setDefaultTimeouts(HttpTimeouts{2.0, 2.0, 2.0});  // only the late answer is to miss them
    m_sync = std::make_unique<ZVWSync>();
    m_setting->setLatestSyncItem(0);  // the side file's, shared by the tests of this process
    populateAndSync();
    const CalendarPtr work = storedCategory(QStringLiteral("Work"));
    // Each row fails the second upload request in its own way, then syncs again by a full pass or
    // by the push route. Afterwards each of the 60 items must exist once on the service, carry the
    // local edit, and be paired with its record.
    for (const auto& [name, kind, pushNext] :
         {std::tuple{"lost", ServiceFault::Lost, false}, std::tuple{"lost, push", ServiceFault::Lost, true},
          std::tuple{"late", ServiceFault::Delay, false}, std::tuple{"never made", ServiceFault::Drop, true}}) {
        SCOPED_TRACE(name);
        QList<qint64> keys;
        // The 60 items take two upload requests; with the fault from the second request on, the
        // Drop row's service makes only the first request's 50.
        for (int n = 0; n < 60; ++n) {  // two requests: the second one goes unanswered
            const TaskPtr item = addLocalItem(QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(n, 2, 10, QLatin1Char('0')), work);
            // Five of the sixty, n = 5, 17, 29, 41 and 53, become weekly series off their
            // weekdays.
            if (n % 12 == 5) {  // Wednesday and Thursday starts
                makeSeriesOffItsWeekdays(*item, 4 + n % 2);
                ASSERT_TRUE(item->dehydrate());
            }
            keys.append(item->primaryKey());
        }
        ServiceFault fault;
        fault.kind = kind;
        fault.delayMs = 3000;
        fault.fromRequest = 2;
        m_service.setFault(QStringLiteral("POST"), QStringLiteral("/api/tasks.json"), fault);
        fullPass();
        const qsizetype made = kind == ServiceFault::Drop ? 50 : 60;
        const QLatin1String prefix(name);  // a lambda may not take a structured binding in C++20
        // Up to 10000 to wait for the service to hold every item it made, since a late answer
        // arrives after the pass.
        ASSERT_TRUE(processEventsUntil([&] { return serviceItemNames().filter(prefix).size() == made; }, 10000));
        m_service.clearFaults();
        // The last item was in the second request, whose answer went missing, so its edit must
        // still be sent by the next pass.
        const TaskPtr edited = Task::initWithPrimaryKey(keys.last());
        edited->setNotes(QStringLiteral("changed here"));
        ASSERT_TRUE(edited->dehydrate());

        // The push route refreshes the token and makes the key before the one-way item sync,
        // instead of running a full pass.
        if (pushNext) {
            m_sync->refreshToken();
            ASSERT_TRUE(m_sync->makeZvwKeyAPI());
            m_sync->oneWayAutoSyncItems();
        } else {
            fullPass();
        }
        EXPECT_EQ(serviceItemNames().filter(QLatin1String(name)).size(), 60) << "each item once";
        expectBothSidesEqual("after the next pass");
        QSet<qint64> ids;
        for (const QJsonObject& record : m_service.itemRecordsOf(account)) {
            ids.insert(record.value("id").toInteger());
            if (record.value("title").toString() == edited->taskName()) {
                EXPECT_EQ(record.value("content").toString(), QStringLiteral("changed here"));
            }
        }
        // Each local item's zvwID must be among the service's ids, so no item was paired with a
        // record that does not exist.
        for (const qint64 key : keys) EXPECT_TRUE(ids.contains(Task::initWithPrimaryKey(key)->zvwID()));
        if (!pushNext) {
            // After a full pass no creation is left recorded as sent without an answer.
            EXPECT_EQ(queryInt(QStringLiteral("SELECT count(*) FROM WebCreationsSent")), 0);
        }
    }
}

// A download that lists one id twice gives one row for it: the copy with the
// greater stamp (the first on equal stamps), whether the item was held here
// or is new.
TEST_F(FullPassTest, AnItemListedTwiceInADownloadIsStoredOnce)
{
    populateAndSync();
    const qint64 fresh = m_service.addItemRecord(account, {{"title", "New"}});
    const qint64 held = dataManager().getAllTasksInDB().first()->zvwID();
    // Three cases: a new record listed twice with equal stamps, where the first copy "New" is
    // kept; a new record whose second copy is 5 later; and a record already held here whose second
    // copy is 5 later.
    for (const auto& [id, stampStep, title] :
         {std::tuple{fresh, 0, "New"}, std::tuple{fresh, 5, "New, later"}, std::tuple{held, 5, "Held, later"}}) {
        SCOPED_TRACE(title);
        QJsonArray listed;
        for (const QJsonObject& record : m_service.itemRecordsOf(account)) {
            listed.append(record);
            if (record.value("id").toInteger() != id) continue;
            QJsonObject copy = record;
            copy.insert("title", title);
            // Only the second copy gets the stamp step and the new title, so the title kept shows
            // which copy won.
            copy.insert("last_update", record.value("last_update").toInteger() + stampStep);
            listed.append(copy);
        }
        // The body fault replaces the whole items listing with this array, duplicate included.
        m_service.setFault(QStringLiteral("GET"), QStringLiteral("/api/tasks.json"), body(QJsonDocument(listed).toJson()));
        fullPass();
        m_service.clearFaults();
        QStringList rows;
        for (const TaskPtr& item : dataManager().getAllTasksInDB())
            if (item->zvwID() == id) rows.append(item->taskName());
        // Exactly one row for the id, with the title of the copy that should win.
        EXPECT_EQ(rows, QStringList{QString::fromLatin1(title)});
    }
}
