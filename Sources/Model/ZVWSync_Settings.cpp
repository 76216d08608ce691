// The settings record exchanged with the web service.
#include "ZVWSync.h"

#include "Calendar.h"
#include "Clock.h"
#include "CoreData.h"
#include "RecordStore.h"
#include "Setting.h"
#include "TextTable.h"
#include "Transaction.h"
#include "iCalSync.h"
#include "ZVWReply.h"
#include "ModelInternals.h"

#include <QDebug>
#include <QJsonArray>

namespace {

// Writes the settings row back to the store; a failed write is only logged, and the in-memory
// values keep the change.
void saveSetting(const SettingPtr& setting)
{
    if (!setting->dehydrate()) qWarning() << "The web sync could not save the settings";
}

// Builds one line of the exchanged fields, in the order the service's record lists them, for the
// warning that the service's values are about to replace unsent local changes.
QString exchangedValues(const Setting& s)
{
    return QStringLiteral("confirm_delete=%1 week_start=%2 working_hours=%3-%4 default_category=%5 show_task=%6 "
                          "durations=%7/%8 hide_future=%9 hide_done=%10 zone=%11 zone_support=%12")
        .arg(s.isWarningForDeleting())
        .arg(s.weekStartDay())
        .arg(s.deskTimeNDStart())
        .arg(s.deskTimeNDEnd())
        .arg(s.calendarDefID())
        .arg(s.showTask())
        .arg(s.durationDefEventVal())
        .arg(s.durationDefTaskVal())
        .arg(s.showActiveTaskOnly())
        .arg(s.hideTodayDoneTask())
        .arg(s.currentTZ())
        .arg(s.tzSupport() ? 1 : 0);
}

}  // namespace

void ZVWSync::getSettingFromZVW()
{
    // Cleared before any early return, so a failed or unusable reply leaves the flag false and
    // syncSettingWithZVW skips the exchange rather than deciding on stale service values.
    m_hasSettingsRecord = false;
    if (!errorDescription().isEmpty()) return;
    const HttpReply reply = sendRequest("GET", dataAddress(QStringLiteral("settings.json")), true);
    const ZVWReply::Settings settings = ZVWReply::settings(reply);
    switch (settings.kind) {
    case ZVWReply::Kind::TransportFailure: reportServerError(reply.errorText); return;
    case ZVWReply::Kind::BadStatus:
    case ZVWReply::Kind::NotADictionary:
        // Nothing stored: the decision then exchanges nothing.
        qWarning().nospace() << "Web service reply to settings not usable (status " << reply.status << ", "
                             << reply.body.size() << " bytes)";
        return;
    case ZVWReply::Kind::Dictionary: break;
    }
    // Each field is applied to the service-side copy only when the reply carries it; an absent
    // field leaves whatever that copy held before.
    const ZVWReply::SettingsRecord& r = settings.record;
    if (r.hasError) {
        fireErrorWhenSync(*ZVWReply::dictionary(reply.body));
        return;
    }
    const SettingPtr server = zvwSetting();
    if (r.confirmDelete) server->setIsWarningForDeleting(*r.confirmDelete);
    if (r.weekStart) server->setWeekStartDay(*r.weekStart);
    if (r.workingHourStart) server->setDeskTimeNDStart(*r.workingHourStart);
    if (r.workingHourEnd) server->setDeskTimeNDEnd(*r.workingHourEnd);
    if (r.defaultCategoryId) server->setCalendarDefID(*r.defaultCategoryId);
    if (r.showTask) server->setShowTask(*r.showTask);
    if (r.defaultEventDuration) server->setDurationDefEventVal(*r.defaultEventDuration);
    if (r.defaultTaskDuration) server->setDurationDefTaskVal(*r.defaultTaskDuration);
    if (r.hideFutureTask) server->setShowActiveTaskOnly(*r.hideFutureTask);
    if (r.hideDoneTask) server->setHideTodayDoneTask(*r.hideDoneTask);
    if (r.timezoneSupport) server->setTzSupport(*r.timezoneSupport != 0);
    if (r.timeZone) {
        // The service names the zone; it is turned into the local zone id, or 0 when there is no
        // data manager.
        CoreData* dataManager = CoreData::shared();
        server->setCurrentTZ(dataManager ? dataManager->getTimeZoneId(*r.timeZone) : 0);
    }
    if (r.lastUpdateSetting) {
        server->setLastUpdate(*r.lastUpdateSetting);
        // A local stamp of 1 asks to adopt the service's stamp, so that the
        // decision sees equal stamps and sends the local change.
        const SettingPtr local = localSetting();
        if (local && local->lastUpdate() == 1) local->setLastUpdate(*r.lastUpdateSetting);
    }
    // The service's task stamp is kept apart from the settings stamp and plays no part in the
    // settings decision below.
    if (r.lastUpdateTask) server->setLastUpdateWork(*r.lastUpdateTask);
    m_hasSettingsRecord = true;
}

// Builds the upload record from the local settings; the service's field names are used as keys.
QJsonObject ZVWSync::settingsRecord(const Setting& local) const
{
    CoreData* dataManager = CoreData::shared();
    qint64 defaultCategory = 0;
    // The local default calendar is a local primary key; the service wants that calendar's project
    // id. With no data manager, or no calendar under that key, 0 is sent.
    if (dataManager)
        if (const CalendarPtr calendar = dataManager->calendarWithPrimaryKey(local.calendarDefID()))
            defaultCategory = calendar->zvwProjectId();
    QJsonObject record{
        {QStringLiteral("confirm_delete"), local.isWarningForDeleting()},
        {QStringLiteral("week_start"), local.weekStartDay() == 1 ? QStringLiteral("mon") : QStringLiteral("sun")},
        {QStringLiteral("working_hour_start"), local.deskTimeNDStart()},
        {QStringLiteral("working_hour_end"), local.deskTimeNDEnd()},
        {QStringLiteral("default_category_id"), defaultCategory},
        {QStringLiteral("show_task"), local.showTask()},
        {QStringLiteral("default_eve_dur"), local.durationDefEventVal()},
        {QStringLiteral("default_task_dur"), local.durationDefTaskVal()},
        {QStringLiteral("hide_future_task"), local.showActiveTaskOnly()},
        {QStringLiteral("hide_done_task"), local.hideTodayDoneTask()},
        {QStringLiteral("timezone_key"), local.currentTZ()},
        {QStringLiteral("timezone_support"), local.tzSupport() ? 1 : 0},
    };
    // The zone name goes out only when the data manager can name the local zone id; otherwise the
    // record has just the numeric key.
    const QString zone = dataManager ? dataManager->getTimeZoneName(local.currentTZ()) : QString();
    if (!zone.isEmpty()) record.insert(QStringLiteral("time_zone"), zone);
    return record;
}

void ZVWSync::updateSettingFromLocalToZVW()
{
    const SettingPtr local = localSetting();
    if (!local) return;
    const HttpReply reply =
        sendJson("PUT", dataAddress(QStringLiteral("settings/updates.json")), QJsonArray{settingsRecord(*local)});
    const ZVWReply::Settings answer = ZVWReply::settings(reply);
    // Any reply that is not a dictionary leaves the settings marked changed, so they go again at
    // the next exchange; transport failures are not logged here.
    if (answer.kind != ZVWReply::Kind::Dictionary) {
        if (answer.kind != ZVWReply::Kind::TransportFailure)
            qWarning().nospace() << "Web service reply to settings upload not usable (status " << reply.status << ")";
        return;
    }
    if (answer.record.hasError) {
        // Kept as changed: the next exchange sends them again.
        qWarning() << "The web service refused the settings upload, code"
                   << answer.record.errorCode.value_or(-1) << "; they stay marked changed";
        fireErrorWhenSync(*ZVWReply::dictionary(reply.body));
        return;
    }
    // Adopting the service's new stamp makes both stamps equal, so the next decision does not pull
    // back what was just sent.
    if (answer.record.lastUpdate) local->setLastUpdate(*answer.record.lastUpdate);
    local->setHasChanges(0);
    saveSetting(local);
}

void ZVWSync::updateSettingFromZVWToLocal()
{
    const SettingPtr local = localSetting();
    CoreData* dataManager = CoreData::shared();
    if (!local || !dataManager) return;
    const SettingPtr server = zvwSetting();
    // The pull overwrites without merging: local changes not yet sent are lost, so they are logged
    // first.
    if (local->hasChanges())
        qWarning().noquote() << "The web service's newer settings replace local changes: settings (key"
                             << local->primaryKey() << "):" << exchangedValues(*local);
    local->setIsWarningForDeleting(server->isWarningForDeleting());
    local->setWeekStartDay(server->weekStartDay());
    local->setDeskTimeNDStart(server->deskTimeNDStart());
    local->setDeskTimeNDEnd(server->deskTimeNDEnd());
    // The service copy holds the service's category id; 0 or -1 (no local match) leaves the local
    // default as it is, and an id whose calendar is gone locally sets it to 0.
    if (server->calendarDefID() > 0) {
        const CalendarPtr calendar = dataManager->calendarWithZvwID(server->calendarDefID());
        local->setCalendarDefID(calendar ? calendar->primaryKey() : 0);
    }
    local->setShowTask(server->showTask());
    local->setDurationDefEventVal(server->durationDefEventVal());
    local->setDurationDefTaskVal(server->durationDefTaskVal());
    local->setShowActiveTaskOnly(server->showActiveTaskOnly());
    local->setHideTodayDoneTask(server->hideTodayDoneTask());
    // Taking the service's stamp and clearing the changed mark keeps the next decision from
    // sending these values straight back.
    local->setLastUpdate(server->lastUpdate());
    local->setHasChanges(0);
    // These two mark the settings changed again when they differ, so that a
    // changed zone goes back up at the next exchange.
    // A record without a zone gives none (0, "Floating"): the default zone
    // takes its place, as at every start, so items never show floating
    // until the next start.
    const bool supportBefore = local->tzSupport();
    const qint64 zoneBefore = local->currentTZ();
    const qint64 zone = server->currentTZ();
    local->setCurrentTZ(zone == 0 || zone == -1 ? dataManager->appRootTZ() : zone);
    local->setTzSupport(server->tzSupport());
    // Rows read from the store hold their times as zone support, and with it
    // the zone shown, say: a change of either owes the store's events a
    // read, recorded with the settings so that a quit before the full sync
    // leaves it to the next start.
    const bool owesReread = local->tzSupport() != supportBefore || (local->tzSupport() && local->currentTZ() != zoneBefore);
    if (!owesReread) {
        saveSetting(local);
        return;
    }
    // The owed reread and the settings go in one transaction, so neither is stored without the
    // other.
    Transaction unit;
    if (!unit.isOpen() || !iCalSync::recordZoneRereadOwed() || !local->dehydrate() || !unit.commit())
        qWarning() << "The web sync could not save the settings with the read of the store's events they owe";
}

void ZVWSync::syncSettingWithZVW(QObject* sender)
{
    if (!errorDescription().isEmpty()) return;
    // A decision whose write failed ends the pass: the closing actions would
    // mark as synced what the database does not hold.
    const quint64 failuresBefore = RecordStore::failedStepsOnThisThread();
    const SettingPtr local = localSetting();
    CoreData* dataManager = CoreData::shared();
    if (!m_hasSettingsRecord) {
        qWarning() << "No settings record came from the web service in this pass; the settings are not exchanged";
    } else if (local && dataManager) {
        const SettingPtr server = zvwSetting();
        // A service category with no local calendar is marked -1, which below forces a push of the
        // local default.
        if (!dataManager->calendarWithZvwID(server->calendarDefID())) server->setCalendarDefID(-1);
        // Equal stamps: nothing newer on either side, so the service is only updated if the local
        // settings changed or its category must be corrected.
        if (local->lastUpdate() == server->lastUpdate()) {
            if (local->hasChanges() || server->calendarDefID() == -1) updateSettingFromLocalToZVW();
        } else if (server->calendarDefID() == 0) {
            updateSettingFromLocalToZVW();
        } else if (server->lastUpdate() > local->lastUpdate()) {
            updateSettingFromZVWToLocal();
            if (server->calendarDefID() == -1) updateSettingFromLocalToZVW();
        } else if (server->calendarDefID() != local->calendarDefID()) {
            if (const CalendarPtr calendar = dataManager->calendarWithZvwID(server->calendarDefID())) {
                local->setCalendarDefID(calendar->primaryKey());
                saveSetting(local);
            }
        }
    }
    if (stopOnWriteFailure(failuresBefore)) return;
    // Reached whether or not settings were exchanged, so a pass without a settings record still
    // closes.
    closeFullPass(sender);
}

void ZVWSync::oneWayAutoSyncSettings()
{
    if (!errorDescription().isEmpty()) return;
    const SettingPtr local = localSetting();
    // Pushes only when there is a local settings row and makeZvwKeyAPI succeeds; the sync time is
    // stamped even when nothing changed.
    if (local && makeZvwKeyAPI()) {
        if (local->hasChanges()) updateSettingFromLocalToZVW();
        local->setZvwSyncTime(Clock::now());
        saveSetting(local);
    } else if (local) {
        qWarning() << "No web service token: the settings are not pushed";
    }
    // The busy flag is cleared here on every path that got past the error check.
    webSyncBusy = false;
}
