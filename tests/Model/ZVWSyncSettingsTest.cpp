/*
 * Tests how settings are exchanged with the ZVW service. The download fills the server's copy. The
 * upload record is built in the service's format. A pass decides whether to adopt, send or leave
 * alone by comparing timestamps and the default category. Failed uploads stay pending, a failed
 * download stops the exchange, and the automatic push sends only changed settings. Each test
 * drives `m_sync` against the fake `m_service` and checks `m_setting` and the requests that were
 * recorded.
 */
#include "WebExchangeFixture.h"

#include "LogCapture.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

class ZVWSyncSettingsTest : public WebExchangeTest {
protected:
    // The template's category, synced, as the settings' default.
    qint64 syncDefaultCategory()
    {
        // Calendar 1 is linked to the new service category and saved with `dehydrate`, so uploads
        // can turn the local default (calendar 1) into the service's category id.
        const qint64 id = m_service.addCategory(account, {{"name", "Zoravel"}, {"category_type", 0}});
        const CalendarPtr calendar = dataManager().calendarWithPrimaryKey(1);
        EXPECT_TRUE(calendar);
        calendar->setZvwProjectId(id);
        EXPECT_TRUE(calendar->dehydrate());
        m_setting->setCalendarDefID(1);
        return id;
    }
    // Downloads and then syncs within one pass; the sync step works from the record fetched just
    // before it, so without a successful GET nothing is sent.
    void decide()
    {
        startPass();
        m_sync->getSettingFromZVW();
        m_sync->syncSettingWithZVW(nullptr);
    }
    QList<QJsonObject> uploads()
    {
        QList<QJsonObject> sent;
        // Each PUT body is read as a JSON array whose first element is the settings record; one
        // entry per upload request made.
        for (const ServiceRequest& request : requestsOf("PUT", "/api/settings/updates.json"))
            sent.append(QJsonDocument::fromJson(request.body).array().first().toObject());
        return sent;
    }
    // The local stamp equal to the service's, no local change.
    void settleStamps()
    {
        m_setting->setLastUpdate(m_service.settingsOf(account).value("last_updates").toObject()
                                     .value("lastupdatesetting").toInteger());
        m_setting->setHasChanges(0);
    }
    // Zones are looked up by index, so callers need the list to be long enough; the first test
    // asserts more than three.
    QString zoneName(qsizetype index) { return dataManager().tzList().zones().at(index).tzRegionName; }
    qint64 zoneId(qsizetype index) { return dataManager().tzList().zones().at(index).tzId; }
};

}  // namespace

TEST_F(ZVWSyncSettingsTest, TheDownloadReadsTheRecordIntoTheServersCopy)
{
    ASSERT_GT(dataManager().tzList().zones().size(), 3);
    struct Case {
        QJsonObject values;
        qint64 weekStart;
        bool zoneSupport;
    };
    // Only lowercase "mon" gives 1, so "Mon" falls back to 0. Zone support is true only for the
    // number 1; 0 and the string "x" both read as false.
    for (const Case& c : {Case{{{"week_start", "mon"}, {"timezone_support", 1}}, 1, true},
                          Case{{{"week_start", "Mon"}, {"timezone_support", 0}}, 0, false},
                          Case{{{"week_start", "sun"}, {"timezone_support", "x"}}, 0, false}}) {
        m_service.setSettings(account, c.values);
        // These fields are added alongside the case's values, and the expectations on both sets
        // rely on that.
        m_service.setSettings(account, {{"working_hour_start", 540}, {"default_eve_dur", 45},
                                        {"time_zone", zoneName(3)}, {"default_category_id", 1234}});
        startPass();
        m_sync->getSettingFromZVW();
        const SettingPtr server = m_sync->zvwSetting();
        EXPECT_EQ(server->weekStartDay(), c.weekStart);
        EXPECT_EQ(server->tzSupport(), c.zoneSupport);
        EXPECT_EQ(server->deskTimeNDStart(), 540);
        EXPECT_EQ(server->durationDefEventVal(), 45);
        // The zone name sent by the service is stored as the local zone id it resolves to.
        EXPECT_EQ(server->currentTZ(), dataManager().getTimeZoneId(zoneName(3)));
        EXPECT_EQ(server->calendarDefID(), 1234);
        EXPECT_EQ(server->lastUpdate(), m_service.stamp());
        m_service.setSettings(account, {{"timezone_support", 1}});
    }
}

TEST_F(ZVWSyncSettingsTest, TheUploadWritesTheRecordAsTheServiceReadsIt)
{
    const qint64 defaultId = syncDefaultCategory();
    struct Case {
        qint64 weekStart;
        const char* sent;
    };
    // Every week start other than 1 goes up as "sun", including 2.
    for (const Case& c : {Case{1, "mon"}, Case{0, "sun"}, Case{2, "sun"}}) {
        m_setting->setWeekStartDay(c.weekStart);
        m_setting->setTzSupport(true);
        m_setting->setCurrentTZ(zoneId(2));
        const QJsonObject record = m_sync->settingsRecord(*m_setting);
        EXPECT_EQ(record.value("week_start").toString(), QLatin1String(c.sent));
        EXPECT_EQ(record.value("timezone_support").toInteger(), 1);
        EXPECT_EQ(record.value("timezone_key").toInteger(), zoneId(2));
        EXPECT_EQ(record.value("time_zone").toString(), zoneName(2));
        EXPECT_EQ(record.value("default_category_id").toInteger(), defaultId);
    }
    // An id that matches no zone leaves out `time_zone` instead of sending an empty name.
    m_setting->setCurrentTZ(987654);
    EXPECT_FALSE(m_sync->settingsRecord(*m_setting).contains("time_zone")) << "no zone carries that id";
    m_setting->setCalendarDefID(424242);
    // A default calendar with no linked category goes up as 0.
    EXPECT_EQ(m_sync->settingsRecord(*m_setting).value("default_category_id").toInteger(), 0);
}

TEST_F(ZVWSyncSettingsTest, TheDecisionFollowsTheStampsAndTheDefaultCategory)
{
    const qint64 defaultId = syncDefaultCategory();
    struct Case {
        const char* name;
        bool serviceKnowsDefault;
        int stamps;  // -1 local older, 0 equal, 1 local newer
        bool localChange;
        bool sent;
        bool localTakesService;
    };
    for (const Case& c : {Case{"equal, no change", true, 0, false, false, false},
                          Case{"equal, changed here", true, 0, true, true, false},
                          Case{"equal, default unknown here", false, 0, false, true, false},
                          Case{"service newer", true, -1, false, false, true},
                          Case{"service newer over a local change", true, -1, true, false, true},
                          Case{"service newer, default unknown", false, -1, false, true, true},
                          Case{"local newer", true, 1, false, false, false}}) {
        SCOPED_TRACE(c.name);
        // 999999 is not the synced category, so the service lacks the local default and an upload
        // is owed even when the stamps would not call for one.
        m_service.setSettings(account, {{"default_category_id", c.serviceKnowsDefault ? defaultId : 999999},
                                        {"default_task_dur", 25}});
        m_setting->setDurationDefTaskVal(40);
        // The service's zone support differs: taken, it owes the store's
        // events a read, kept in the database with the settings.
        m_service.setSettings(account, {{"timezone_support", m_setting->tzSupport() ? 0 : 1}});
        const qint64 rereadsBefore = iCalSync::zoneRereadsOwed();
        settleStamps();
        // Shifts the settled local stamp by -1, 0 or +1 against the service's, so the service is
        // newer, equal or older.
        m_setting->setLastUpdate(m_setting->lastUpdate() + c.stamps);
        if (c.localChange) m_setting->setShowTask(m_setting->showTask() ? 0 : 1);
        m_service.clearRequests();

        LogCapture log;
        decide();

        // The message is logged only when the service's newer settings overwrite a pending local
        // change.
        EXPECT_EQ(log.contains(QStringLiteral("newer settings replace local changes")),
                  c.localTakesService && c.localChange);
        ASSERT_EQ(uploads().size(), c.sent ? 1 : 0);
        EXPECT_EQ(m_setting->durationDefTaskVal(), c.localTakesService ? 25 : (c.sent ? 40 : 40));
        if (c.sent) {
            EXPECT_EQ(uploads().first().value("default_category_id").toInteger(), defaultId)
                << "the local default category goes up";
            EXPECT_EQ(m_setting->hasChanges(), 0);
            // After a successful upload the local stamp takes the service's new
            // `lastupdatesetting` value and the change flag is cleared.
            EXPECT_EQ(m_setting->lastUpdate(),
                      m_service.settingsOf(account).value("last_updates").toObject().value("lastupdatesetting").toInteger());
        }
        // The local default stays calendar 1 whichever category id the service held.
        EXPECT_EQ(m_setting->calendarDefID(), 1);
        // A zone reread is owed exactly when the service's settings were adopted, because adopting
        // changes zone support.
        EXPECT_EQ(iCalSync::zoneRereadsOwed() > rereadsBefore, c.localTakesService);
    }
}

TEST_F(ZVWSyncSettingsTest, ALocalStampOfOneAdoptsTheServicesAndSendsTheChange)
{
    syncDefaultCategory();
    m_service.setSettings(account, {{"hide_done_task", 0}});
    m_setting->setHideTodayDoneTask(1);
    // A local stamp of 1 still adopts the service's settings, but the pending local value wins and
    // is both sent and stored on the service.
    m_setting->setLastUpdate(1);
    decide();
    ASSERT_EQ(uploads().size(), 1);
    EXPECT_EQ(uploads().first().value("hide_done_task").toInteger(), 1);
    EXPECT_EQ(m_service.settingsOf(account).value("hide_done_task").toInteger(), 1);
}

TEST_F(ZVWSyncSettingsTest, ARefusedOrFailedUploadIsTriedAgain)
{
    syncDefaultCategory();
    settleStamps();
    m_setting->setShowTask(m_setting->showTask() ? 0 : 1);
    const qint64 stamp = m_setting->lastUpdate();
    // A refusing error body, a 500 status and an unreadable body each keep the change pending with
    // its stamp untouched; after the faults are cleared, the next pass uploads and advances the
    // stamp.
    for (const ServiceFault& fault : {body(R"({"error": 1})"), status(500), body("nonsense")}) {
        m_service.setFault("PUT", "/api/settings/updates.json", fault);
        decide();
        EXPECT_EQ(m_setting->hasChanges(), 1);
        EXPECT_EQ(m_setting->lastUpdate(), stamp);
    }
    m_service.clearFaults();
    decide();
    EXPECT_EQ(m_setting->hasChanges(), 0);
    EXPECT_GT(m_setting->lastUpdate(), stamp);
}

TEST_F(ZVWSyncSettingsTest, NoSettingsRecordInThisPassMeansNothingIsExchanged)
{
    syncDefaultCategory();
    m_setting->setShowTask(m_setting->showTask() ? 0 : 1);  // would be sent
    struct Case {
        const char* name;
        ServiceFault fault;
        bool accountInvalid;
    };
    // When the settings GET fails in any of these ways, nothing is uploaded and the local change
    // stays pending. Only error 2 reports an invalid account, and no case posts a server error, so
    // the pass continues.
    for (const Case& c : {Case{"error 1", body(R"({"error": 1})"), false},
                          Case{"error 2", body(R"({"error": 2})"), true}, Case{"status 500", status(500), false},
                          Case{"a list", body("[]"), false}}) {
        SCOPED_TRACE(c.name);
        m_service.setFault("GET", "/api/settings.json", c.fault);
        m_service.clearRequests();
        // Records posts of just these two notification names during the pass.
        PostedNotifications posts({kZVWAccountInvalidNotification, kServerErrorNotification});
        decide();
        EXPECT_TRUE(uploads().isEmpty());
        EXPECT_EQ(posts.names().contains(kZVWAccountInvalidNotification), c.accountInvalid);
        EXPECT_FALSE(posts.names().contains(kServerErrorNotification)) << "the pass goes on";
        EXPECT_EQ(m_setting->hasChanges(), 1);
    }
}

TEST_F(ZVWSyncSettingsTest, TheAutomaticPushSendsOnlyChangedSettings)
{
    syncDefaultCategory();
    m_sync->refreshToken();
    settleStamps();
    // With nothing changed, the push sends nothing but still clears the busy flag it was started
    // with.
    webSyncBusy = true;
    m_sync->oneWayAutoSyncSettings();
    EXPECT_TRUE(uploads().isEmpty());
    EXPECT_FALSE(webSyncBusy);
    // Moving the working-hour end by 7 makes one upload; the service then holds the new end and
    // the sync time reads the clock's current value.
    m_setting->setDeskTimeNDEnd(m_setting->deskTimeNDEnd() + 7);
    const qint64 sentEnd = m_setting->deskTimeNDEnd();
    m_sync->oneWayAutoSyncSettings();
    ASSERT_EQ(uploads().size(), 1);
    EXPECT_EQ(m_service.settingsOf(account).value("working_hour_end").toInteger(), sentEnd);
    EXPECT_EQ(m_setting->zvwSyncTime(), Clock::now());
}
