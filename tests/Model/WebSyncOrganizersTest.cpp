// One account used from several organizers, each on a data folder of its
// own, with edits made on the service between their passes. Each organizer
// is a real start of the data manager; a restart closes it and opens the
// same folder again. Every pass runs on the sync's own thread.
#include "Calendar.h"
#include "Clock.h"
#include "CoreData.h"
#include "HttpSession.h"
#include "Link.h"
#include "LoopbackService.h"
#include "ManualScheduler.h"
#include "NetworkStatus.h"
#include "PostedNotifications.h"
#include "RecordStore.h"
#include "RecordingICalSync.h"
#include "Scheduler.h"
#include "ScopedOverride.h"
#include "Setting.h"
#include "Task.h"
#include "TestEnvironment.h"
#include "Transaction.h"
#include "Utilities.h"
#include "ZVWSync.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <array>
#include <iostream>
#include <random>

namespace WebSyncOrganizersTests {

namespace {

const QString account = QStringLiteral("ann@example.com");
const QString password = QStringLiteral("secret");
// Monday 4 March 2013, 10:00 UTC.
const double monday = 1362391200;

// What an organizer holds, in forms that compare with the other organizers
// and with the service.
struct Holdings {
    QStringList categories;  // "name|type"
    QStringList items;       // "title|type|category|start|exception dates|zvwID"
    QStringList details;     // items with their markers and occurrences
    QStringList links;       // "root title>target title"
};

// Lists compare as text, so a failure shows them readably.
std::string text(const QStringList& list)
{
    return list.join(QStringLiteral("\n")).toStdString();
}

class WebSyncOrganizersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const QTemporaryDir& folder : m_folders) ASSERT_TRUE(folder.isValid());
        m_previousHome = qgetenv("XDG_DATA_HOME");
        Clock::setFixed(Date::dateWithTimeIntervalSince1970(monday));
        HttpSession::setDefaultTimeouts(HttpTimeouts{2.0, 1.0, 1.0});
        NetworkStatus::instance().setOverride(0);
        m_service.addAccount(account, password);
        qputenv("ZORAVEL_SERVICE_URL", m_service.baseAddress().toUtf8());
    }
    void TearDown() override
    {
        close();
        qunsetenv("ZORAVEL_SERVICE_URL");
        qputenv("XDG_DATA_HOME", m_previousHome);
        NetworkStatus::instance().setOverride(std::nullopt);
        HttpSession::setDefaultTimeouts(HttpTimeouts{});
        webSyncBusy = false;
        Clock::reset();
    }

    // Starts organizer `which` on its own folder, signed in to the account.
    CoreData& open(int which)
    {
        close();
        qputenv("XDG_DATA_HOME", m_folders[which].path().toUtf8());
        m_open = std::make_unique<CoreData>();
        m_open->setICalSync(std::make_unique<RecordingICalSync>());
        CoreData::setShared(m_open.get());
        EXPECT_TRUE(m_open->init()) << "organizer " << which;
        m_which = which;
        const SettingPtr setting = m_open->currentSetting();
        if (setting->zvwUserName().isEmpty()) {
            EXPECT_TRUE(m_open->writeZVWAccount(account, password));
            setting->setZvwUserName(account);
            setting->setZvwPassword(password);
            EXPECT_TRUE(setting->dehydrate());
        }
        internetReachable = true;
        return *m_open;
    }
    void close()
    {
        if (!m_open) return;
        EXPECT_TRUE(m_open->zvwSync()->waitUntilIdle(20));
        deliverPosts();
        CoreData::setShared(nullptr);
        m_open.reset();
        RecordStore::finalizeAllStatements();
        sqlite3_close(RecordStore::sharedDatabase());
        RecordStore::setSharedDatabase(nullptr);
        databaseOpen = false;
        internetReachable = false;
        m_which = -1;
    }
    void restart()
    {
        const int which = m_which;
        open(which);
    }
    CoreData& data() { return *m_open; }
    ZVWSync& sync() { return *m_open->zvwSync(); }
    SettingPtr setting() { return m_open->currentSetting(); }

    // One full pass of the open organizer on the sync's thread, waited for;
    // answers the pass's failure, empty when none.
    QString pass()
    {
        EXPECT_TRUE(sync().backgroundFullSync(nullptr));
        EXPECT_TRUE(sync().waitUntilIdle(20));
        deliverPosts();
        // The pass truncates the journal while it runs; its end gives the
        // database its own mode back, and with it no journal file is left.
        EXPECT_FALSE(QFile::exists(CoreData::databasePath() + QStringLiteral("-journal")));
        return sync().errorDescription();
    }
    static void deliverPosts() { processEventsUntil([] { return false; }, 30); }

    CalendarPtr category(const QString& name)
    {
        for (const CalendarPtr& calendar : data().getCalendarList())
            if (calendar->calendarName() == name) return calendar;
        return nullptr;
    }
    TaskPtr storedItem(const QString& title)
    {
        for (const TaskPtr& item : data().getAllTasksInDB())
            if (item->taskName() == title) return item;
        return nullptr;
    }
    TaskPtr addItem(const QString& title, qint64 kind, const QString& categoryName, double start)
    {
        auto item = std::make_shared<Task>();
        item->setTaskName(title);
        item->setTaskType(kind);
        item->setCalendarId(category(categoryName)->primaryKey());
        item->setStartTime(Date::dateWithTimeIntervalSince1970(start));
        item->setEndTime(Date::dateWithTimeIntervalSince1970(start + 3600));
        EXPECT_TRUE(item->insertAndDehydrate());
        return item;
    }

    static QString exceptionDates(const QString& text)
    {
        QStringList dates;
        for (QString piece : text.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            if (piece.endsWith(QStringLiteral("(1)")) || piece.endsWith(QStringLiteral("(2)"))) piece.chop(3);
            dates.append(piece);
        }
        dates.sort();
        return dates.join(QLatin1Char(','));
    }
    static QString seconds(const Date& date)
    {
        return QString::number(qint64(Utilities::toDBDate(date).timeIntervalSince1970()));
    }

    static qint64 stored(double seconds)
    {
        return qint64(Utilities::toDBDate(Date::dateWithTimeIntervalSince1970(seconds)).timeIntervalSince1970());
    }
    // A daily series made on the web from Monday 10:00, with Tuesday
    // deleted and Thursday moved to 11:00; answers the root's id.
    qint64 addWebSeries(const QString& title)
    {
        const qint64 categoryId = m_service.categoriesOf(account).value(0).value("id").toInteger();
        const qint64 root = m_service.addItemRecord(
            account, {{"title", title},
                      {"task_type", 3},
                      {"category_id", categoryId},
                      {"start_time", stored(monday)},
                      {"end_time", stored(monday + 3600)},
                      {"repeat", QJsonObject{{"repeat_type", "D"},
                                             {"repeat_interval", 1},
                                             {"repeat_end", 0},
                                             {"repeat_exceptions",
                                              QJsonArray{QJsonObject{{"exception_date", QString::number(stored(monday + day))}},
                                                         QJsonObject{{"exception_date",
                                                                      QString::number(stored(monday + 3 * day))}}}}}}});
        m_service.addItemRecord(account, {{"title", QString(title + QStringLiteral(" moved"))},
                                          {"task_type", 3},
                                          {"category_id", categoryId},
                                          {"group_id", root},
                                          {"start_time", stored(monday + 3 * day + 3600)},
                                          {"end_time", stored(monday + 3 * day + 7200)}});
        return root;
    }
    static constexpr double day = 86400;

    // The occurrence of a stored series that starts at `start`.
    TaskPtr instanceAt(const QString& title, double start)
    {
        TaskList instances;
        const Date from = Date::dateWithTimeIntervalSince1970(start - 3600);
        data().fillRepeatEventInstances({storedItem(title)}, instances, from,
                                        Date::dateWithTimeIntervalSince1970(start + 3600));
        for (const TaskPtr& instance : instances)
            if (instance->startTime().timeIntervalSince1970() == start) return instance;
        ADD_FAILURE() << "no occurrence of " << title.toStdString() << " at " << start;
        return nullptr;
    }

    // The open organizer's data, as it is stored.
    Holdings holdings()
    {
        Holdings held;
        QHash<qint64, QString> categoryNames;
        for (const CalendarPtr& calendar : data().getCalendarList()) {
            categoryNames.insert(calendar->primaryKey(), calendar->calendarName());
            held.categories.append(calendar->calendarName() + '|' + QString::number(calendar->projectType()));
        }
        QHash<qint64, QString> titles;
        const TaskList items = data().getAllTasksInDB();
        for (const TaskPtr& item : items) titles.insert(item->primaryKey(), item->taskName());
        for (const TaskPtr& item : items) {
            held.items.append(QStringList{item->taskName(), QString::number(item->taskType()),
                                          categoryNames.value(item->calendarId()), seconds(item->startTime()),
                                          exceptionDates(item->repeatExceptions()), QString::number(item->zvwID())}
                                  .join('|'));
            QStringList pieces = item->repeatExceptions().split(QLatin1Char('|'), Qt::SkipEmptyParts);
            pieces.sort();  // their order in the text means nothing
            held.details.append(item->taskName() + '|' + pieces.join(QLatin1Char('|')) + '|' +
                                (item->parentId() > 0 ? titles.value(item->parentId()) + '@' + seconds(item->occurrence())
                                                      : QString()));
        }
        for (const LinkPtr& link : data().getAllLinks())
            if (link->status() == 0) held.links.append(titles.value(link->rootId()) + '>' + titles.value(link->targetId()));
        for (QStringList* list : {&held.categories, &held.items, &held.details, &held.links}) list->sort();
        return held;
    }

    // The service's data in the same forms (no markers or occurrences there).
    Holdings serviceHoldings()
    {
        static const QHash<qint64, qint64> localType{{1, 3}, {2, 1}, {3, 0}, {4, 2}};
        Holdings held;
        QHash<qint64, QString> categoryNames;
        for (const QJsonObject& record : m_service.categoriesOf(account)) {
            categoryNames.insert(record.value("id").toInteger(), record.value("name").toString());
            held.categories.append(record.value("name").toString() + '|' +
                                   QString::number(record.value("category_type").toInteger()));
        }
        QHash<qint64, QString> titles;
        const QList<QJsonObject> items = m_service.itemRecordsOf(account);
        for (const QJsonObject& record : items) titles.insert(record.value("id").toInteger(), record.value("title").toString());
        for (const QJsonObject& record : items) {
            QStringList dates;
            for (const QJsonValue& entry : record.value("repeat").toObject().value("repeat_exceptions").toArray())
                dates.append(entry.toObject().value("exception_date").toVariant().toString());
            dates.sort();
            held.items.append(QStringList{record.value("title").toString(),
                                          QString::number(localType.value(record.value("task_type").toInteger(), 1)),
                                          categoryNames.value(record.value("category_id").toInteger()),
                                          QString::number(record.value("start_time").toInteger()), dates.join(','),
                                          QString::number(record.value("id").toInteger())}
                                  .join('|'));
        }
        for (const QJsonObject& link : m_service.linkRecordsOf(account))
            held.links.append(titles.value(link.value("root_id").toInteger()) + '>' +
                              titles.value(link.value("target_id").toInteger()));
        for (QStringList* list : {&held.categories, &held.items, &held.links}) list->sort();
        return held;
    }

    // Field by field: the organizers' snapshots equal each other and the
    // service.
    void expectAllEqual(const QList<Holdings>& organizers)
    {
        const Holdings service = serviceHoldings();
        for (qsizetype i = 0; i < organizers.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "organizer " << i);
            EXPECT_EQ(text(organizers[i].categories), text(service.categories));
            EXPECT_EQ(text(organizers[i].items), text(service.items));
            EXPECT_EQ(text(organizers[i].links), text(service.links));
            EXPECT_EQ(text(organizers[i].details), text(organizers[0].details));
        }
    }

    LoopbackService m_service;
    std::array<QTemporaryDir, 3> m_folders;
    std::unique_ptr<CoreData> m_open;
    int m_which = -1;
    QByteArray m_previousHome;
};

}  // namespace

// The service forgets a token whose time still says it is fresh (the
// replace of the service sets that time): the pass drops it, asks for a new
// one once and goes on, and the account is not called invalid.
TEST_F(WebSyncOrganizersTest, ARefusedTokenIsRenewedOnceAndThePassGoesOn)
{
    ManualScheduler scheduler;
    ScopedOverride scheduled(&Scheduler::setCurrent, &scheduler);
    PostedNotifications posts({kZVWAccountInvalidNotification, kServerErrorNotification});

    open(0);
    addItem(QStringLiteral("Call Bob"), 1, QStringLiteral("Zoravel"), monday);
    ASSERT_TRUE(sync().replaceWebWithLocal(nullptr));
    const auto runIsOver = [this] {
        return !m_service.tokensOf(account).isEmpty() && !webSyncBusy && sync().syncHolder() == ZVWSync::SyncHolder::None;
    };
    for (int tick = 0; tick < 300 && !runIsOver(); ++tick) {
        scheduler.advance(0.1);
        processEventsUntil([] { return false; }, 10);
    }
    scheduled.restore();
    // The pass takes its token at whichever tick it reaches the service, so
    // the token's time lies within the ticks the pass ran.
    const double tokenTime = setting()->zvwTokenTime().timeIntervalSince1970();
    ASSERT_GE(tokenTime, monday) << "the replace's token carries its time";
    ASSERT_LE(tokenTime, Clock::now().timeIntervalSince1970()) << "the replace's token carries its time";
    ASSERT_EQ(m_service.tokensOf(account).size(), 1);

    // Twice: each pass renews the token once more, the stored one is never
    // reused after its refusal.
    for (int round = 0; round < 2; ++round) {
        m_service.forgetTokens(account);
        m_service.addItemRecord(account, {{"title", QStringLiteral("Web %1").arg(round)},
                                          {"task_type", 2},
                                          {"category_id", category(QStringLiteral("Zoravel"))->zvwProjectId()},
                                          {"start_time", qint64(monday)}});
        EXPECT_EQ(pass(), QString()) << round;
        EXPECT_EQ(m_service.tokensOf(account).size(), 1) << "one new token per refusal";
        EXPECT_EQ(setting()->zvwToken(), m_service.tokensOf(account).value(0));
        EXPECT_EQ(setting()->zvwTokenTime().timeIntervalSince1970(), 0) << "the refused token's time is gone";
    }
    EXPECT_TRUE(posts.names().isEmpty()) << posts.names().join(", ").toStdString();
    EXPECT_EQ(m_service.requestsTo(QStringLiteral("/api/token.json")).size(), 3);
    const Holdings first = holdings();

    // The other organizer, started fresh, gets the same data.
    open(1);
    EXPECT_EQ(pass(), QString());
    expectAllEqual({first, holdings()});

    // A renewed token that is refused as well stops the pass after one
    // renewal; only the token request's own refusal calls the account invalid.
    m_service.setRequestHook([this](const ServiceRequest& request) {
        if (request.path == QStringLiteral("/api/token.json")) m_service.forgetTokens(account);
    });
    m_service.forgetTokens(account);
    setting()->setZvwTokenTime(Clock::now());
    m_service.clearRequests();
    EXPECT_NE(pass(), QString());
    m_service.setRequestHook({});
    EXPECT_EQ(m_service.requestsTo(QStringLiteral("/api/token.json")).size(), 1);
    EXPECT_TRUE(posts.names().filter(kZVWAccountInvalidNotification).isEmpty());
}

// A checklist made on the web reaches two organizers; each start turns it
// into a note. The service ends with one ordinary category and one note, and
// later starts make no copy.
TEST_F(WebSyncOrganizersTest, AChecklistFromTheWebIsTakenInOnceForAllOrganizers)
{
    const qint64 groceries = m_service.addCategory(account, {{"name", "Groceries"}, {"category_type", 1}});
    m_service.addItemRecord(account, {{"title", "Milk"}, {"task_type", 4}, {"completed", 1}, {"category_id", groceries}});
    m_service.addItemRecord(account, {{"title", "Bread"}, {"task_type", 4}, {"category_id", groceries}});

    for (int which : {0, 1}) {
        open(which);
        ASSERT_EQ(pass(), QString());
        ASSERT_EQ(category(QStringLiteral("Groceries"))->projectType(), 1) << "the checklist came down";
    }
    // Both organizers start again (each turns the checklist), then pass in
    // turn; twice more starts and passes follow.
    for (int round = 0; round < 2; ++round)
        for (int which : {0, 1, 0}) {
            open(which);
            EXPECT_EQ(pass(), QString()) << round << which;
        }
    const Holdings second = holdings();
    open(0);
    ASSERT_EQ(pass(), QString());
    const Holdings first = holdings();
    // A third organizer, new, takes the account as it stands; its next start
    // turns the checklist too.
    open(2);
    ASSERT_EQ(pass(), QString());
    open(2);
    ASSERT_EQ(pass(), QString());

    const Holdings service = serviceHoldings();
    // A change carries no kind: the service goes on listing a checklist.
    EXPECT_EQ(text(service.categories), text({"Groceries|1", "Zoravel|0"}));
    ASSERT_EQ(service.items.size(), 1) << service.items.join("; ").toStdString();
    EXPECT_TRUE(service.items[0].startsWith(QStringLiteral("Groceries|3|Groceries|")));
    const QList<QJsonObject> records = m_service.itemRecordsOf(account);
    EXPECT_EQ(records[0].value("content").toString(), QStringLiteral("Groceries\n\u2705 Milk\n\u274e Bread"));
    EXPECT_TRUE(m_service.categoriesOf(account)[0].value("id").toInteger() == groceries
                || m_service.categoriesOf(account)[1].value("id").toInteger() == groceries)
        << "the category keeps its web id";
    for (const Holdings& organizer : {first, second, holdings()}) {
        EXPECT_EQ(text(organizer.categories), text({"Groceries|0", "Zoravel|0"}));
        EXPECT_EQ(text(organizer.items), text(service.items));
        EXPECT_EQ(text(organizer.details), text(first.details));
    }
}

// The replace of one organizer's data with the account's leaves the same
// categories here as on the service, the default one included, and adds none
// to the account.
TEST_F(WebSyncOrganizersTest, TheWebToLocalReplaceAddsNoCategory)
{
    open(0);
    auto work = std::make_shared<Calendar>();
    work->setCalendarName(QStringLiteral("Work"));
    ASSERT_TRUE(data().addCalendarToCalendarList(work, false, false));
    addItem(QStringLiteral("Call Bob"), 1, QStringLiteral("Work"), monday);
    ASSERT_EQ(pass(), QString());
    open(1);
    ASSERT_EQ(pass(), QString());
    addItem(QStringLiteral("Only here"), 1, QStringLiteral("Zoravel"), monday + 3600);
    m_service.addCategory(account, {{"name", "From the web"}, {"category_type", 0}});
    const QStringList before = serviceHoldings().categories;

    ASSERT_EQ(sync().prepareOneWayWebToMac(nullptr), ZVWSync::WebToMac::Started);
    ASSERT_TRUE(sync().waitUntilIdle(20));
    deliverPosts();
    EXPECT_EQ(sync().errorDescription(), QString());
    EXPECT_EQ(text(serviceHoldings().categories), text(before)) << "nothing was added to the account";
    EXPECT_EQ(storedItem(QStringLiteral("Only here")), nullptr);
    EXPECT_EQ(data().calendarWithPrimaryKey(setting()->calendarDefID())->calendarName(), QStringLiteral("Zoravel"));
    const Holdings replaced = holdings();
    restart();
    EXPECT_EQ(pass(), QString());
    const Holdings second = holdings();
    open(0);
    EXPECT_EQ(pass(), QString());
    expectAllEqual({holdings(), replaced, second});
}

// A series with one occurrence deleted and a later one moved reaches a new
// organizer with each exception on its own date, and keeps them through the
// next merges.
TEST_F(WebSyncOrganizersTest, MovedAndDeletedOccurrencesKeepTheirDatesOnAnotherOrganizer)
{
    open(0);
    ASSERT_EQ(pass(), QString());
    const qint64 root = addWebSeries(QStringLiteral("Standup"));
    ASSERT_EQ(pass(), QString());
    const QString expected = QStringLiteral("Standup|%1(2)|%2(1)|").arg(stored(monday + day)).arg(stored(monday + 3 * day));
    EXPECT_TRUE(holdings().details.contains(expected)) << text(holdings().details);
    EXPECT_TRUE(holdings().details.contains(QStringLiteral("Standup moved||Standup@%1").arg(stored(monday + 3 * day))))
        << text(holdings().details);

    open(1);
    ASSERT_EQ(pass(), QString());
    // The series changes on the web; both organizers merge it again.
    m_service.changeItemRecord(account, root, {{"title", "Standup (team)"}});
    ASSERT_EQ(pass(), QString());
    const Holdings second = holdings();
    EXPECT_TRUE(second.details.contains(QStringLiteral("Standup moved||Standup (team)@%1").arg(stored(monday + 3 * day))))
        << text(second.details);
    open(0);
    ASSERT_EQ(pass(), QString());
    expectAllEqual({holdings(), second});
}

// An occurrence moved and another deleted on one organizer while the series
// changes on the web: both survive the passes of both organizers.
TEST_F(WebSyncOrganizersTest, AMoveAndADeleteMadeOnOneOrganizerSurviveTheOthersPass)
{
    open(0);
    ASSERT_EQ(pass(), QString());
    const qint64 root = addWebSeries(QStringLiteral("Standup"));
    ASSERT_EQ(pass(), QString());
    open(1);
    ASSERT_EQ(pass(), QString());

    // 13 March moves to 11:00, 14 March is deleted.
    const TaskPtr thirteenth = instanceAt(QStringLiteral("Standup"), monday + 9 * day);
    ASSERT_NE(thirteenth, nullptr);
    thirteenth->setTaskName(QStringLiteral("Standup late"));
    thirteenth->setStartTime(Date::dateWithTimeIntervalSince1970(monday + 9 * day + 3600));
    thirteenth->setEndTime(Date::dateWithTimeIntervalSince1970(monday + 9 * day + 7200));
    ASSERT_TRUE(data().doEditOnlyThisOperatorWithEvent(thirteenth, false));
    ASSERT_NE(data().doDeleteOnlyThisOperatorWithEvent(instanceAt(QStringLiteral("Standup"), monday + 10 * day), false),
              nullptr);
    m_service.changeItemRecord(account, root, {{"title", "Standup (team)"}});
    ASSERT_EQ(pass(), QString());
    m_service.clearRequests();
    open(0);
    ASSERT_EQ(pass(), QString());
    for (const ServiceRequest& request : m_service.requests())
        EXPECT_FALSE(request.method == QStringLiteral("DELETE") && request.path.startsWith(QStringLiteral("/api/tasks/")))
            << request.path.toStdString();
    const Holdings first = holdings();
    open(1);
    ASSERT_EQ(pass(), QString());

    const Holdings second = holdings();
    const QString rootDetails = second.details.filter(QStringLiteral("Standup (team)|")).value(0);
    for (const qint64 date : {stored(monday + day), stored(monday + 9 * day)}) EXPECT_TRUE(rootDetails.contains(QString::number(date)));
    EXPECT_TRUE(rootDetails.contains(QStringLiteral("|%1(1)").arg(stored(monday + 9 * day)))) << rootDetails.toStdString();
    EXPECT_TRUE(rootDetails.contains(QStringLiteral("|%1(2)").arg(stored(monday + 10 * day)))) << rootDetails.toStdString();
    EXPECT_TRUE(second.details.contains(QStringLiteral("Standup late||Standup (team)@%1").arg(stored(monday + 9 * day))))
        << text(second.details);
    expectAllEqual({first, second});
}

// Links removed on one organizer, one by its automatic push and one by its
// full pass, each after the other organizer's full pass gave every link a
// new key: they stay removed everywhere.
TEST_F(WebSyncOrganizersTest, ARemovedLinkStaysRemovedWhateverTheOtherOrganizerDid)
{
    open(0);
    const TaskPtr call = addItem(QStringLiteral("Call Bob"), 1, QStringLiteral("Zoravel"), monday);
    const TaskPtr report = addItem(QStringLiteral("Report"), 1, QStringLiteral("Zoravel"), monday + 3600);
    const TaskPtr trip = addItem(QStringLiteral("Trip"), 1, QStringLiteral("Zoravel"), monday + 7200);
    for (const auto& [root, target] : {std::pair{call, report}, std::pair{call, trip}, std::pair{report, trip}}) {
        auto link = std::make_shared<Link>();
        link->setRootId(root->primaryKey());
        link->setTargetId(target->primaryKey());
        ASSERT_TRUE(data().insertLink(link));
    }
    ASSERT_EQ(pass(), QString());
    open(1);
    ASSERT_EQ(pass(), QString());
    ASSERT_EQ(holdings().links.size(), 3);

    // A pass sends no link that did not change: the service's keys stay, and
    // the other organizer passing at the same moment never reads a list
    // without them (it stopped with "no links listed" until told OK).
    const auto serviceKeys = [this] {
        QList<qint64> keys;
        for (const QJsonObject& link : m_service.linkRecordsOf(account)) keys.append(link.value("id").toInteger());
        return keys;
    };
    const QList<qint64> keysBefore = serviceKeys();
    std::atomic<int> listingsWithoutLinks{0};
    struct HookGuard {
        LoopbackService& service;
        ~HookGuard() { service.setRequestHook({}); }
    } hookGuard{m_service};
    m_service.setRequestHook([&](const ServiceRequest&) {
        if (m_service.linkRecordsOf(account).isEmpty()) ++listingsWithoutLinks;
    });
    for (int which : {0, 1}) {
        open(which);
        ASSERT_EQ(pass(), QString());
    }
    m_service.setRequestHook({});
    EXPECT_EQ(listingsWithoutLinks.load(), 0);
    EXPECT_EQ(serviceKeys(), keysBefore);

    // By the push.
    open(1);
    ASSERT_EQ(pass(), QString());
    open(0);
    EXPECT_TRUE(data().unLink(storedItem(QStringLiteral("Call Bob"))->primaryKey(), storedItem(QStringLiteral("Report"))->primaryKey()));
    setting()->setAutoZVWSync(1);
    sync().receiveAutoSyncNotification(8);
    sync().startAutoSync();
    ASSERT_TRUE(sync().waitUntilIdle(20));
    EXPECT_EQ(text(serviceHoldings().links), "Call Bob>Trip\nReport>Trip");
    setting()->setAutoZVWSync(0);

    // By the full pass.
    open(1);
    ASSERT_EQ(pass(), QString());
    open(0);
    EXPECT_TRUE(data().unLink(storedItem(QStringLiteral("Call Bob"))->primaryKey(), storedItem(QStringLiteral("Trip"))->primaryKey()));
    ASSERT_EQ(pass(), QString());
    const Holdings first = holdings();
    open(1);
    ASSERT_EQ(pass(), QString());
    EXPECT_EQ(text(first.links), "Report>Trip");
    expectAllEqual({first, holdings()});

    // The last one removed: the other organizer's pass finds none listed,
    // and removes it too (it stopped with "no links listed", every pass).
    EXPECT_TRUE(data().unLink(storedItem(QStringLiteral("Report"))->primaryKey(), storedItem(QStringLiteral("Trip"))->primaryKey()));
    ASSERT_EQ(pass(), QString());
    open(0);
    ASSERT_EQ(pass(), QString());
    EXPECT_EQ(text(holdings().links), "");
    ASSERT_EQ(pass(), QString());
}

// An edit made on one organizer and not sent yet meets the other
// organizer's pass. A pass that only synced, or only moved tasks in the
// order, leaves the edit to go up, and the order moved there shows here
// too; a change of the same item there wins by its newer stamp, as before.
// A reorder made on either organizer reaches the other.
TEST_F(WebSyncOrganizersTest, AnUnsentEditIsLostOnlyToAChangeOfTheSameItemOnTheOtherOrganizer)
{
    enum class Other { OnlySyncs, Reorders, ChangesTheItem };
    using Edit = bool (*)(CoreData&, const TaskList&);
    // Each edit changes the row's second task, or its place.
    const Edit rename = [](CoreData&, const TaskList& row) {
        row[1]->setTaskName(row[1]->taskName() + QStringLiteral(" (renamed)"));
        return row[1]->dehydrate();
    };
    const Edit renameThere = [](CoreData&, const TaskList& row) {
        row[1]->setTaskName(row[1]->taskName() + QStringLiteral(" (changed there)"));
        return row[1]->dehydrate();
    };
    const Edit done = [](CoreData& data, const TaskList& row) { return data.markDoneFromView(row[1], 1, false); };
    const Edit nextWeek = [](CoreData& data, const TaskList& row) { return data.doNextWeekTasks({row[1]}, false); };
    // The third task goes to the top, as a drag in the list writes it.
    const Edit lastToTop = [](CoreData&, const TaskList& row) {
        Transaction unit;
        const qint64 first = row[0]->taskOrder();
        for (qsizetype index = 0; index < 2; ++index) row[index]->setTaskOrder(row[index + 1]->taskOrder());
        row[2]->setTaskOrder(first);
        for (const TaskPtr& item : row)
            if (!item->dehydrate()) return false;
        return unit.commit();
    };
    // Two tasks trade places, as a drag of one over the other writes it.
    using Swap = bool (*)(const TaskPtr&, const TaskPtr&);
    static constexpr Swap swap = [](const TaskPtr& one, const TaskPtr& other) {
        Transaction unit;
        const qint64 order = one->taskOrder();
        one->setTaskOrder(other->taskOrder());
        other->setTaskOrder(order);
        return one->dehydrate() && other->dehydrate() && unit.commit();
    };
    const Edit renameUnmoved = [](CoreData&, const TaskList& row) {
        row[2]->setTaskName(row[2]->taskName() + QStringLiteral(" (renamed later)"));
        return row[2]->dehydrate();
    };
    const Edit firstTwoSwap = [](CoreData&, const TaskList& row) { return swap(row[0], row[1]); };
    const Edit lastTwoSwap = [](CoreData&, const TaskList& row) { return swap(row[1], row[2]); };
    const struct {
        const char* name;
        Edit edit;  // on the second organizer, not sent
        Edit other;  // on the first, which then passes
        bool editSurvives;
        bool pushed = false;  // by the automatic sync, before the other passes
        bool otherPushed = false;  // the other's change, before it passes
        Edit later = nullptr;  // here again, once the other passed
    } rows[] = {
        {"a rename, the other only syncs", rename, nullptr, true},
        {"a rename, the other reorders", rename, lastToTop, true},
        {"a rename, the other renames the task", rename, renameThere, false},
        {"a done mark, the other only syncs", done, nullptr, true},
        {"a done mark, the other reorders", done, lastToTop, true},
        {"a done mark, the other renames the task", done, renameThere, false},
        {"do next week, the other only syncs", nextWeek, nullptr, true},
        {"do next week, the other reorders", nextWeek, lastToTop, true},
        {"do next week, the other renames the task", nextWeek, renameThere, false},
        {"a reorder, the other only syncs", lastToTop, nullptr, true},
        {"a reorder pushed, the other only syncs", lastToTop, nullptr, true, true},
        // The push of a reorder sends the places, not the moved tasks' older copies.
        {"a rename pushed, the other reorders and pushes", rename, lastToTop, true, true, true},
        {"a done mark pushed, the other reorders and pushes", done, lastToTop, true, true, true},
        // The list as the other left it, not a mix of the two.
        {"a reorder, the other reorders after it", firstTwoSwap, lastTwoSwap, false},
        {"a reorder pushed, the other reorders after it and pushes", firstTwoSwap, lastTwoSwap, false, true, true},
        // A later write here, of a task it did not move, makes its reorder no newer.
        {"a reorder, the other reorders after it, then another task renamed here", firstTwoSwap, lastTwoSwap,
         false, false, false, renameUnmoved},
    };
    // What a person sees of a task.
    const auto shown = [](const TaskPtr& item) {
        return QStringList{item->taskName(), QString::number(item->status()), seconds(item->startTime()),
                           seconds(item->dueEnd())}
            .join('|');
    };
    int number = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString prefix = QStringLiteral("Row %1 ").arg(++number);
        const QStringList titles{prefix + 'A', prefix + 'B', prefix + 'C'};
        // By the titles' start, which a rename keeps.
        const auto rowOf = [&] {
            TaskList items(titles.size());
            for (const TaskPtr& item : data().getAllTasksInDB())
                for (qsizetype index = 0; index < titles.size(); ++index)
                    if (item->taskName().startsWith(titles[index])) items[index] = item;
            for (const TaskPtr& item : items) EXPECT_NE(item, nullptr);
            return items;
        };
        // The row's tasks, their places as the list shows them, and the
        // second task as the person sees it.
        const auto state = [&]() -> QString {
            const TaskList items = rowOf();
            if (items.contains(nullptr)) return QString();
            TaskList sorted = items;
            std::sort(sorted.begin(), sorted.end(), [&](const TaskPtr& a, const TaskPtr& b) {
                return a->taskOrder() != b->taskOrder() ? a->taskOrder() < b->taskOrder() : a->taskName() < b->taskName();
            });
            // Two tasks on one place show as such ("A=C"): no list made them.
            QString order;
            for (qsizetype index = 0; index < sorted.size(); ++index) {
                if (index > 0 && sorted[index]->taskOrder() == sorted[index - 1]->taskOrder()) order += '=';
                order += sorted[index]->taskName().at(prefix.size());
            }
            return order + ' ' + shown(items[1]);
        };

        // Twenty minutes between the steps, on the service's clock as well:
        // the order stamps tell which organizer moved tasks last, and each
        // pass reads the service's copies at another quarter hour.
        const auto laterStep = [this] {
            const double now = Clock::now().timeIntervalSince1970() + 1200;
            Clock::setFixed(Date::dateWithTimeIntervalSince1970(now));
            m_service.setStampBase(qint64(now));
        };
        laterStep();
        open(0);
        for (qsizetype index = 0; index < titles.size(); ++index)
            addItem(titles[index], 1, QStringLiteral("Zoravel"), monday + 3600 * double(index));
        ASSERT_EQ(pass(), QString());
        open(1);
        ASSERT_EQ(pass(), QString());
        const QString before = state();
        laterStep();
        ASSERT_TRUE(row.edit(data(), rowOf()));
        const QString edited = state();
        ASSERT_NE(edited, before);
        const auto push = [this] {
            setting()->setAutoZVWSync(1);
            sync().receiveAutoSyncNotification(2);
            sync().startAutoSync();
            const bool idle = sync().waitUntilIdle(20);
            setting()->setAutoZVWSync(0);
            return idle;
        };
        if (row.pushed) {
            ASSERT_TRUE(push());
            // The places as the service holds them.
            QMap<qint64, QChar> byOrder;
            for (const QJsonObject& record : m_service.itemRecordsOf(account))
                if (const QString title = record.value("title").toString(); title.startsWith(prefix))
                    byOrder.insert(record.value("order_number").toInteger(), title.at(prefix.size()));
            QString held;
            for (const QChar letter : std::as_const(byOrder)) held += letter;
            EXPECT_EQ(held.toStdString(), edited.left(3).toStdString()) << "the push sent the new places";
        }

        laterStep();
        open(0);
        if (row.other) {
            ASSERT_TRUE(row.other(data(), rowOf()));
        }
        if (row.otherPushed) {
            ASSERT_TRUE(push());
        }
        const QString otherMade = state();
        ASSERT_EQ(pass(), QString());
        open(1);
        if (row.later) {
            laterStep();
            ASSERT_TRUE(row.later(data(), rowOf()));
        }
        ASSERT_EQ(pass(), QString());
        const QString second = state();
        open(0);
        ASSERT_EQ(pass(), QString());
        const QString first = state();

        // The places the other made and the item as this side changed it,
        // or the other's copy of the item where it changed the same one.
        const QString expected =
            row.editSurvives ? (row.other == lastToTop ? otherMade.left(3) + edited.mid(3) : edited) : otherMade;
        EXPECT_EQ(second.toStdString(), expected.toStdString());
        EXPECT_EQ(first.toStdString(), second.toStdString());
        expectAllEqual({holdings()});
    }
}

// Two organizers used in turn as a person with two computers uses them:
// each renames, marks done, moves to next week, reorders, adds and deletes
// its own tasks, and passes, pushes or leaves its changes unsent before the
// other takes its turn. At the end both show every edit, each task once,
// in one order, as the service holds them.
TEST_F(WebSyncOrganizersTest, TwoOrganizersUsedInTurnLoseAndDoubleNothing)
{
    // Another seed (ZORAVEL_TWO_ORGANIZERS_SEED) plays another person's rounds.
    const QByteArray seed = qgetenv("ZORAVEL_TWO_ORGANIZERS_SEED");
    std::mt19937 random(seed.isEmpty() ? 20131104u : seed.toUInt());
    const auto pick = [&random](qsizetype count) { return qsizetype(random() % quint32(count)); };
    const auto shown = [](const TaskPtr& item) {
        return QStringList{item->taskName(), QString::number(item->status()), seconds(item->startTime()),
                           seconds(item->dueEnd())}
            .join('|');
    };
    // Per organizer: the title each of its tasks has now, by number.
    std::array<QMap<int, QString>, 2> titles;
    QMap<QString, QString> expected;  // by title: the task as its organizer left it
    int made = 0, edits = 0, passes = 0, pushes = 0;
    const auto ownTask = [&](int which) -> TaskPtr {
        if (titles[which].isEmpty()) return nullptr;
        const QString title = std::next(titles[which].begin(), pick(titles[which].size())).value();
        return storedItem(title);
    };

    for (int round = 0; round < 60; ++round) {
        const int which = round % 2 == 0 ? 0 : 1;
        open(which);
        SCOPED_TRACE(testing::Message() << "round " << round);
        for (int edit = 0, count = 1 + int(pick(3)); edit < count; ++edit) {
            // Adds come twice as often as deletes, so the list grows.
            const qsizetype action = titles[which].size() < 3 ? 0 : pick(7) % 6;
            const TaskPtr item = action == 0 ? nullptr : ownTask(which);
            if (action != 0) {
                ASSERT_NE(item, nullptr) << "a task of this organizer lost its last edit";
            }
            QString title = item ? item->taskName() : QString();
            switch (action) {
            case 0: {
                const int number = ++made;
                title = QStringLiteral("%1-%2").arg(which).arg(number);
                titles[which].insert(number, title);
                addItem(title, 1, QStringLiteral("Zoravel"), monday + 60 * double(number));
                break;
            }
            case 1: {
                const int number = titles[which].key(title);
                expected.remove(title);
                title = title.section(' ', 0, 0) + QStringLiteral(" v%1").arg(round);
                titles[which][number] = title;
                item->setTaskName(title);
                ASSERT_TRUE(item->dehydrate());
                break;
            }
            case 2: ASSERT_TRUE(data().markDoneFromView(item, item->status() == 0 ? 1 : 0, false)); break;
            case 3: ASSERT_TRUE(data().doNextWeekTasks({item}, false)); break;
            case 4: {
                const TaskPtr other = ownTask(which);
                if (other->primaryKey() == item->primaryKey()) break;
                Transaction unit;
                const qint64 order = item->taskOrder();
                item->setTaskOrder(other->taskOrder());
                other->setTaskOrder(order);
                ASSERT_TRUE(item->dehydrate());
                ASSERT_TRUE(other->dehydrate());
                ASSERT_TRUE(unit.commit());
                break;
            }
            case 5: {
                titles[which].remove(titles[which].key(title));
                expected.remove(title);
                ASSERT_TRUE(data().doDeleteTask(item, true, false));
                ++edits;
                continue;
            }
            }
            ++edits;
            expected.insert(title, shown(storedItem(title)));
        }
        const qsizetype ending = pick(4);
        if (ending < 2) {
            ASSERT_EQ(pass(), QString());
            ++passes;
        } else if (ending == 2) {
            setting()->setAutoZVWSync(1);
            sync().receiveAutoSyncNotification(2);
            sync().startAutoSync();
            ASSERT_TRUE(sync().waitUntilIdle(20));
            setting()->setAutoZVWSync(0);
            ++pushes;
        }
    }
    QStringList wanted = expected.values();
    wanted.sort();
    // Each passes in turn, twice: everything made is sent, then taken in.
    for (int which : {0, 1}) {
        open(which);
        ASSERT_EQ(pass(), QString());
    }
    std::array<QStringList, 2> orders;
    std::array<Holdings, 2> held;
    for (int which : {0, 1}) {
        open(which);
        ASSERT_EQ(pass(), QString());
        TaskList items = data().getAllTasksInDB();
        std::sort(items.begin(), items.end(), [](const TaskPtr& a, const TaskPtr& b) {
            return a->taskOrder() != b->taskOrder() ? a->taskOrder() < b->taskOrder() : a->taskName() < b->taskName();
        });
        QStringList shownItems, order;
        for (const TaskPtr& item : items) {
            shownItems.append(shown(item));
            order.append(item->taskName());
        }
        shownItems.sort();
        EXPECT_EQ(text(shownItems), text(wanted)) << "organizer " << which;
        orders[which] = order;
        held[which] = holdings();
    }
    EXPECT_EQ(text(orders[0]), text(orders[1])) << "one order on both";
    expectAllEqual({held[0], held[1]});
    std::cout << "[ figures  ] seed " << (seed.isEmpty() ? QByteArray("20131104") : seed).constData() << ": " << made << " tasks made, " << edits << " edits, " << passes << " passes and " << pushes
              << " pushes in turn; " << expected.size() << " tasks at the end, each once on both" << std::endl;
}

// Settings changed on the web without a zone leave the default zone in
// place on every organizer, not the floating one, before any restart.
TEST_F(WebSyncOrganizersTest, SettingsWithoutAZoneKeepTheDefaultZone)
{
    open(0);
    ASSERT_EQ(pass(), QString());
    const qint64 defaultZone = data().appRootTZ();
    ASSERT_GT(defaultZone, 0);
    open(1);
    ASSERT_EQ(pass(), QString());
    ASSERT_TRUE(m_service.settingsOf(account).contains("time_zone"));
    m_service.setSettings(account, {{"week_start", "mon"}, {"time_zone", QJsonValue::Null}});
    for (int which : {1, 0}) {
        open(which);
        ASSERT_EQ(pass(), QString());
        EXPECT_EQ(setting()->weekStartDay(), 1) << which;
        EXPECT_EQ(setting()->currentTZ(), defaultZone) << which;
        restart();
        EXPECT_EQ(setting()->currentTZ(), defaultZone) << which;
        EXPECT_EQ(setting()->weekStartDay(), 1) << which;
    }
}

}  // namespace WebSyncOrganizersTests
