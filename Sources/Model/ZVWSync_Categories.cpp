// Categories exchanged with the web service.
#include "ZVWSync.h"

#include "Calendar.h"
#include "CoreData.h"
#include "Setting.h"
#include "TextTable.h"
#include "Utilities.h"
#include "ZVWReply.h"
#include "iCalSync.h"
#include "ModelInternals.h"

#include <QDebug>
#include <QJsonArray>
#include <QSet>

#include <algorithm>

namespace {

// Writes the calendar back to the store. A failure is only logged, so the merge goes on with the
// in-memory values even when the row was not saved.
void saveCategory(const CalendarPtr& calendar)
{
    if (!calendar->dehydrate()) qWarning() << "The web sync could not save category" << calendar->primaryKey();
}

// The service's copy wins: the local category takes its values.
void takeServerValues(Calendar& local, const Calendar& server, bool withId)
{
    // Before the service's values overwrite unsent local edits, the old name, colour, tags and
    // flags are logged, because they are lost after this call.
    if (local.hasChanges())
        qWarning().noquote() << QStringLiteral("The web service's newer copy replaces local changes of category %1 "
                                               "\"%2\": colour %3/%4, tags \"%5\", hidden %6, transparent %7")
                                    .arg(local.primaryKey())
                                    .arg(local.calendarName())
                                    .arg(local.colorGroupId())
                                    .arg(local.colorNameId())
                                    .arg(local.tagList())
                                    .arg(local.inVisible())
                                    .arg(local.isTransparent() ? 1 : 0);
    local.setCalendarName(server.calendarName());
    local.setColorGroupId(server.colorGroupId());
    local.setColorNameId(server.colorNameId());
    local.setTagList(server.tagList());
    local.setInVisible(server.inVisible());
    local.setLastUpdate(server.lastUpdate());
    // Only a match by name passes true: that local category gets the service's id. A match by id
    // already has the same id.
    if (withId) local.setZvwProjectId(server.zvwProjectId());
    local.setHasChanges(false);
    local.setIsTransparent(server.isTransparent());
    local.setHasShared(server.hasShared());
    local.setOwnerName(server.ownerName());
    local.setSharedStatus(server.sharedStatus());
    // The setters above mark web-kept fields changed; the service's copy is
    // not a local change.
    local.setHasChanges(false);
}

// Only ordinary, unshared categories go into the inserted, updated and deleted lists handed to the
// iCal sync.
bool isOrdinaryUnshared(const Calendar& calendar)
{
    return calendar.projectType() == CategoryKind::Ordinary && !calendar.isShared();
}

}  // namespace

void ZVWSync::getProjectsFromZVW()
{
    // The flag is reset on every pass, so only this download's refused records can hold back
    // deletions and re-uploads in syncProjectsWithZVW.
    m_projectDownloadIncomplete = false;
    // An error recorded earlier in the pass skips the download and leaves the list untouched.
    if (!errorDescription().isEmpty()) return;
    const HttpReply reply =
        sendRequest("GET", dataAddress(QStringLiteral("categories.json"), QStringLiteral("&category_type=0&get_share=1")),
                    true);
    // The list is emptied before the reply is checked, so a rejected download leaves no stale list
    // for the merge.
    setZvwProjectList({});
    const ZVWReply::Records list = ZVWReply::records(reply);
    if (!acceptDownload(TextTable::localizedString(QStringLiteral("zvwCategoriesDownloadErrorText")), reply, list))
        return;
    CalendarList categories;
    for (const QJsonObject& record : list.records) categories.append(ZVWReply::category(record));
    // Refused records mean the list is incomplete. The flag makes steps 4 and 5 of the merge keep
    // local categories that are missing from it, instead of re-uploading or deleting them.
    if (list.refused > 0) {
        setIsError(true);
        m_projectDownloadIncomplete = true;
        qWarning() << "The categories download held" << list.refused
                   << "refused records; no category is deleted in this pass";
    }
    setZvwProjectList(categories);
}

void ZVWSync::syncProjectsWithZVW()
{
    // Like the download, the merge does nothing once an error has been recorded in this pass.
    if (!errorDescription().isEmpty()) return;
    CoreData* dataManager = CoreData::shared();
    const SettingPtr setting = localSetting();
    if (!dataManager || !setting) return;
    // doRestore is read as a flag: any nonzero value turns on restore mode, which allows the
    // re-uploads in step 4 and disables the empty-list guard below.
    const bool restoring = setting->doRestore() != 0;
    CalendarList local = dataManager->getCalendarList();

    const bool anySynced =
        std::any_of(local.cbegin(), local.cend(), [](const CalendarPtr& c) { return c->zvwProjectId() > 0; });
    // An empty but complete download, while some local category holds a service id and no restore
    // is running, is treated as a service error. The merge stops, so step 5 cannot delete every
    // synced category.
    if (zvwProjectList().isEmpty() && !m_projectDownloadIncomplete && anySynced && !restoring) {
        reportServerError(TextTable::localizedString(QStringLiteral("zvwCategoriesEmptyText")));
        return;
    }

    CalendarList inserted, updated, deleted;

    // 1. Pending deletions go first; their categories leave the server list.
    deleteProject();
    CalendarList server = zvwProjectList();

    // 2. Matching by server id.
    QHash<qint64, qsizetype> byId;
    // The loop runs from the end, and each insert overwrites. For a duplicated id the lowest index
    // wins: with id 7 at indexes 0 and 3, byId[7] ends as 0. Index 3 then stays untaken for steps
    // 3 and 6.
    for (qsizetype i = server.size() - 1; i >= 0; --i) byId.insert(server[i]->zvwProjectId(), i);
    QList<bool> taken(server.size(), false);
    CalendarList unmatched;
    for (const CalendarPtr& calendar : std::as_const(local)) {
        // Ids below 1 are never looked up, so categories that were never uploaded go straight to
        // the name match.
        const auto found = calendar->zvwProjectId() >= 1 ? byId.constFind(calendar->zvwProjectId()) : byId.constEnd();
        // When two local categories hold the same id, only the first gets the server copy. The
        // second goes to the name match.
        if (found == byId.constEnd() || taken[*found]) {
            unmatched.append(calendar);
            continue;
        }
        const CalendarPtr& copy = server[*found];
        taken[*found] = true;
        // A kind is never changed on the service (a change record has no key
        // for it): a checklist turned here stays one there, and its turn goes
        // up once as the change it marked. The kind is kept here.
        if (calendar->lastUpdate() < copy->lastUpdate()) {
            // The store's calendar carries the name and the colour.
            const bool sameLooks = calendar->calendarName() == copy->calendarName()
                && calendar->colorGroupId() == copy->colorGroupId() && calendar->colorNameId() == copy->colorNameId();
            // The service's copy is newer, so it wins even over local changes. takeServerValues
            // logs what is overwritten.
            takeServerValues(*calendar, *copy, false);
            saveCategory(calendar);
            // The iCal side is told only of a change in name or colour, and only for ordinary,
            // unshared categories.
            if (!sameLooks && isOrdinaryUnshared(*calendar)) updated.append(calendar);
        } else if (calendar->hasChanges()) {
            // The local copy is as new or newer and has unsent changes, so it is uploaded.
            // updateProject writes the returned stamp.
            updateProject(calendar);
        } else {
            // Neither side changed, so only the owner name is refreshed from the service.
            calendar->setOwnerName(copy->ownerName());
            saveCategory(calendar);
        }
    }
    local = unmatched;

    // 3. Matching by name, kind and sharing; every matching server copy is
    // applied in turn, so the last one in the service's order wins.
    unmatched.clear();
    for (const CalendarPtr& calendar : std::as_const(local)) {
        // Both names go through matchKey, so the comparison uses matchKey's normalised form and
        // not the raw text.
        const QString key = matchKey(calendar->calendarName());
        bool matched = false;
        for (qsizetype i = 0; i < server.size(); ++i) {
            if (taken[i]) continue;
            const CalendarPtr& copy = server[i];
            if (matchKey(copy->calendarName()) != key || copy->projectType() != calendar->projectType()
                || copy->isShared() != calendar->isShared())
                continue;
            // The inner loop does not stop at a match. Each further server copy with the same key
            // overwrites the values again and is also marked taken.
            takeServerValues(*calendar, *copy, true);
            saveCategory(calendar);
            taken[i] = true;
            matched = true;
        }
        // Only categories with no match by id or by name reach the upload and deletion steps.
        if (!matched) unmatched.append(calendar);
    }
    local = unmatched;

    // 4. Uploads: the categories the service lacks; in restore mode also
    // those it no longer lists (not after an incomplete download, when it
    // may still hold them).
    unmatched.clear();
    for (const CalendarPtr& calendar : std::as_const(local)) {
        const bool lost = calendar->zvwProjectId() >= 1;
        // Id 0 means the category was never uploaded. An id of 1 or more that the service no
        // longer lists is re-uploaded only when restoring after a complete download. Negative ids
        // fall through to step 5, which skips them.
        if (calendar->zvwProjectId() == 0 || (lost && restoring && !m_projectDownloadIncomplete)) {
            // The stale id is cleared first, so addProject can store the id the service assigns.
            if (lost) calendar->setZvwProjectId(0);
            addProject(calendar);
            // Cleared even when the upload failed, because addProject reports no result. A failed
            // category keeps id 0 and is tried again on the next pass.
            calendar->setHasChanges(false);
            saveCategory(calendar);
        } else {
            unmatched.append(calendar);
        }
    }
    local = unmatched;

    // 5. Local deletions of the categories the service no longer lists. The
    // deletion queues their ids for the service; those entries are taken
    // back afterwards, since the service has them no more.
    QStringList deletedHere;
    for (const CalendarPtr& calendar : std::as_const(local)) {
        if (calendar->zvwProjectId() < 1) continue;  // a shared category never uploaded
        if (m_projectDownloadIncomplete) {
            qWarning() << "Category" << calendar->primaryKey()
                       << "is missing from an incomplete download; it is kept";
            continue;
        }
        const QString id = QString::number(calendar->zvwProjectId());
        // A category whose store deletion fails keeps its id out of deletedHere, so its pending
        // entry is not taken back below.
        if (!dataManager->doDeleteCalendar(calendar, false, false)) {
            qWarning() << "The web sync could not delete category" << calendar->primaryKey();
            continue;
        }
        deletedHere.append(id);
        if (isOrdinaryUnshared(*calendar)) deleted.append(calendar);
    }

    // 6. The service's new categories.
    for (qsizetype i = 0; i < server.size(); ++i) {
        if (taken[i]) continue;
        const CalendarPtr& calendar = server[i];
        calendar->setBuiltIn(2);
        // A service category that cannot be added is only logged. It is not retried in this pass,
        // since the list is cleared afterwards.
        if (!dataManager->addCalendarToCalendarList(calendar, false, false)) {
            qWarning() << "The web sync could not add the service's category" << calendar->zvwProjectId();
            continue;
        }
        calendar->setHasChanges(false);
        // Its store calendar's uid is chosen and kept, marked, with it, as a
        // category made here has it: the items this pass sends to the store
        // find their calendar there, though the worker links it later (they
        // stayed out of the store until a later sync).
        if (iCalSync* sync = dataManager->icalSync(); sync && isOrdinaryUnshared(*calendar) && calendar->iCalUID().isEmpty())
            if (const QString uid = sync->newStoreCalendarUid(); !uid.isEmpty()) calendar->setICalUID(pendingStoreCopyMark + uid);
        saveCategory(calendar);
        if (isOrdinaryUnshared(*calendar)) inserted.append(calendar);
    }
    // The downloaded list is emptied after the merge, so a later pass cannot merge it a second
    // time.
    setZvwProjectList({});
    // Removes the ids queued by the deletions in step 5, so the service is not asked to delete
    // categories it no longer lists.
    setting->setZvwDeletedProjects(withoutPendingIds(setting->zvwDeletedProjects(), deletedHere));
    if (!setting->dehydrate()) qWarning() << "The web sync could not save the pending category deletions";

    // The iCal sync gets the collected changes only when it exists. Without it, the three lists
    // are dropped.
    if (iCalSync* sync = dataManager->icalSync()) sync->backgroundOneWaySyncInsertToICalList(inserted, updated, deleted);

    // 7. An ordinary category always exists.
    if (dataManager->getCalendarWithType(CategoryKind::Ordinary, dataManager->getCalendarList()).isEmpty()) {
        // The lookup uses a fresh category list, so categories added in step 6 count. A missing
        // default is created, uploaded and saved in the same way as in step 4.
        if (const CalendarPtr calendar = dataManager->createDefaultCategoryAutoSyncZVW(false)) {
            addProject(calendar);
            calendar->setHasChanges(false);
            saveCategory(calendar);
        }
    }
}

QJsonObject ZVWSync::categoryRecord(const Calendar& calendar)
{
    // The colour is sent as one hex value built from the group and name ids, and the transparent
    // flag as 1 or 0, not as a boolean.
    return QJsonObject{
        {QStringLiteral("color"), Utilities::getHexColor(calendar.colorGroupId(), calendar.colorNameId())},
        {QStringLiteral("name"), calendar.calendarName()},
        {QStringLiteral("invisible"), calendar.inVisible()},
        {QStringLiteral("tags"), ZVWReply::serviceTagList(calendar.tagList())},
        {QStringLiteral("category_type"), calendar.projectType()},
        {QStringLiteral("is_transparent"), calendar.isTransparent() ? 1 : 0},
    };
}

QJsonObject ZVWSync::categoryChangeRecord(const Calendar& calendar)
{
    QJsonObject record = categoryRecord(calendar);
    // category_type is removed because a change record carries no kind. The id is added in its
    // place so the service can find the category.
    record.remove(QStringLiteral("category_type"));
    record.insert(QStringLiteral("id"), calendar.zvwProjectId());
    return record;
}

void ZVWSync::addProject(const CalendarPtr& calendar)
{
    // A shared category is never uploaded from this side. For a null or shared category no request
    // is sent.
    if (!calendar || calendar->isShared()) return;
    setParseKey(5);
    const HttpReply reply =
        sendJson("POST", dataAddress(QStringLiteral("categories.json")), QJsonArray{categoryRecord(*calendar)});
    const ZVWReply::Records answer = ZVWReply::records(reply);
    if (answer.kind == ZVWReply::ListKind::Array) {
        setParseKey(4);
        // Every element of the reply is applied in order. If several carry an id, the last one
        // stays on the category.
        for (const QJsonValue& element : answer.elements) {
            const QJsonObject object = element.toObject();
            if (const auto id = ZVWReply::integer32(object, QStringLiteral("id"))) calendar->setZvwProjectId(*id);
            if (const auto stamp = ZVWReply::integer32(object, QStringLiteral("last_update")))
                calendar->setLastUpdate(*stamp);
        }
        const SettingPtr setting = localSetting();
        // Uploading the category set as the default raises the flag that lets the settings sync
        // run after this upload.
        if (setting && calendar->primaryKey() == setting->calendarDefID()) setCanSyncSettingAfterSyncProjectDefault(true);
    } else if (answer.kind != ZVWReply::ListKind::TransportFailure) {
        // A transport failure is not logged here. Only a reply that arrived but is not a list is
        // logged.
        qWarning() << "Web service reply to a category upload not usable, status" << reply.status;
    }
    setParseKey(parseKeyNone);
}

// A null category sends nothing. For the others, every reply element with a stamp writes it and
// clears the change mark. Without any stamp, the category stays marked changed and is sent again
// by a later merge.
void ZVWSync::updateProject(const CalendarPtr& calendar)
{
    if (!calendar) return;
    setParseKey(4);
    const HttpReply reply = sendJson("PUT", dataAddress(QStringLiteral("categories/updates.json")),
                                     QJsonArray{categoryChangeRecord(*calendar)});
    const ZVWReply::Records answer = ZVWReply::records(reply);
    if (answer.kind == ZVWReply::ListKind::Array) {
        for (const QJsonValue& element : answer.elements) {
            const auto stamp = ZVWReply::integer32(element.toObject(), QStringLiteral("last_update"));
            if (!stamp) continue;
            calendar->setLastUpdate(*stamp);
            calendar->setHasChanges(false);
            saveCategory(calendar);
        }
    }
    setParseKey(parseKeyNone);
}

void ZVWSync::deleteProject()
{
    const SettingPtr setting = localSetting();
    if (!setting) return;
    // The stored setting is a comma-separated list whose first field is always skipped. Fewer than
    // two fields means no pending deletion.
    QStringList ids = setting->zvwDeletedProjects().split(QLatin1Char(','));
    if (ids.size() < 2) return;
    ids.removeFirst();

    // The categories deleted here stay out of the merge, sent or not.
    CalendarList server = zvwProjectList();
    // Each valid pending id removes at most one server entry, the first with that id. This happens
    // before any request is sent.
    for (const QString& id : std::as_const(ids)) {
        const qint64 value = ZVWReply::positiveId(id);
        if (value <= 0) continue;
        const auto found = std::find_if(server.begin(), server.end(),
                                        [value](const CalendarPtr& c) { return c->zvwProjectId() == value; });
        if (found != server.end()) server.erase(found);
    }
    setZvwProjectList(server);

    QStringList dropped;
    while (!ids.isEmpty()) {
        QStringList batch;
        // Ids are sent in groups of at most batchSize. Anything that is not a positive id is
        // collected to leave the pending list instead of being sent.
        while (!ids.isEmpty() && batch.size() < batchSize) {
            const QString id = ids.takeFirst();
            if (ZVWReply::positiveId(id) > 0)
                batch.append(id);
            else
                dropped.append(id);
        }
        // The result is ignored. The ids of a failed request stay pending for the next pass.
        if (!batch.isEmpty()) deleteProject(batch.join(QLatin1Char(',')), false);
    }
    if (!dropped.isEmpty()) {
        setting->setZvwDeletedProjects(withoutPendingIds(setting->zvwDeletedProjects(), dropped));
        if (!setting->dehydrate()) qWarning() << "The web sync could not save the pending category deletions";
    }
}

bool ZVWSync::deleteProject(const QString& ids, bool isPersonal)
{
    // The id list is checked before it is put into the request address. An invalid list sends
    // nothing and returns false.
    if (!ZVWReply::isDeletionIdList(ids)) {
        qWarning() << "Not a list of category ids, nothing is deleted:" << ids.left(80);
        return false;
    }
    setCurrentUsingProjects({});
    const HttpReply reply =
        sendRequest("DELETE",
                    dataAddress(QStringLiteral("categories/%1.json").arg(ids),
                                isPersonal ? QStringLiteral("&del_personal_proj=1") : QString()),
                    true);
    setParseKey(3);
    // A transport failure or a status that is not a success leaves the ids pending and returns
    // false.
    if (reply.transportFailed() || !reply.hasSuccessStatus()) {
        qWarning() << "A categories deletion failed; its ids stay pending (status" << reply.status << ")";
        setParseKey(parseKeyNone);
        return false;
    }
    // An error object with a success status is no answer either.
    if (ZVWReply::records(reply).kind != ZVWReply::ListKind::Array) {
        qWarning() << "A categories deletion was not answered with a list; its ids stay pending";
        setParseKey(parseKeyNone);
        return false;
    }
    const QStringList answered = ZVWReply::answeredIds(reply);
    setCurrentUsingProjects(answered);
    // Only the ids the reply names leave the pending list. If none are named, the setting is not
    // written, and true is still returned.
    if (const SettingPtr setting = localSetting(); setting && !answered.isEmpty()) {
        setting->setZvwDeletedProjects(withoutPendingIds(setting->zvwDeletedProjects(), answered));
        if (!setting->dehydrate()) qWarning() << "The web sync could not save the pending category deletions";
    }
    setCurrentUsingProjects({});
    setParseKey(parseKeyNone);
    return true;
}
