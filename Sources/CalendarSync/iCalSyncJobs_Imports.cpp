// The import jobs: what other programs inserted, changed or deleted in the
// calendar store is carried into the database, the store side winning.
#include "iCalSyncJobs.h"

#include "Calendar.h"
#include "CategorySetAside.h"
#include "CoreData.h"
#include "Setting.h"
#include "Task.h"
#include "Transaction.h"
#include "Utilities.h"
#include "iCalSyncJobsShared.h"

#include <QDebug>

#include <utility>
#include <QFileInfo>
#include <QSet>

namespace {

// Items imported and changed, categories changed: the web push bits.
constexpr qint64 categoriesChanged = 1;
constexpr qint64 itemsChanged = 2;
constexpr qint64 itemsAndLinksChanged = 10;

// An event with no rule, extra dates or series is taken at its own times, as
// the full sync takes it, not moved onto its file's start.
bool isOneOff(const CalEvent& event)
{
    return !event.recurrenceRule() && !event.isDetached() && event.recurrenceDates().isEmpty();
}

// Each uid once, in the order of its first mention; blank uids name nothing.
QStringList eachUidOnce(const QStringList& uids)
{
    QStringList once;
    QSet<QString> seen;
    once.reserve(uids.size());
    for (const QString& uid : uids) {
        if (uid.trimmed().isEmpty() || seen.contains(uid)) continue;
        seen.insert(uid);
        once << uid;
    }
    return once;
}

// The store title of a calendar follows the unique name its category took;
// a refused write leaves the category with its name all the same.
void retitleStoreCalendar(CalCalendarStore& store, const CalCalendarPtr& calendar, const QString& name)
{
    calendar->setTitle(name);
    CalError error;
    if (!store.saveCalendar(calendar, &error))
        qWarning().noquote() << "The store calendar" << calendar->uid() << "keeps its title; renaming it failed:"
                             << error.text;
}

// Whether the candidate passes the tag filter of the working lists.
bool passesTagRule(const CalendarPtr& category, const TaskPtr& item, const QStringList& shownTags)
{
    const QString categoryTags = category ? category->tagList() : QString();
    const QString ownTags = item->tagList();
    if (shownTags.isEmpty()) return categoryTags.isEmpty() && ownTags.isEmpty();
    if (!categoryTags.isEmpty() && Utilities::isTagList(categoryTags, shownTags)) return true;
    if (ownTags.isEmpty()) return false;
    for (const QString& tag : shownTags)
        if (!tag.isEmpty() && ownTags.contains(tag, Qt::CaseInsensitive)) return true;
    return false;
}

// An updated item leaves the working lists when its category is hidden, and
// joins them, when it is not there yet, as far as the tag filter lets it.
void showInWorkingList(CoreData& manager, const CalendarPtr& category, const TaskList& candidates, bool isTask)
{
    if (candidates.isEmpty() || !candidates.first()) return;
    const TaskPtr& item = candidates.first();
    const CalendarPtr shownIn = category ? category : manager.calendarWithPrimaryKey(item->calendarId());
    if (shownIn && shownIn->inVisible()) {
        manager.removeAllTaskRelateToPrimaryKey(item->primaryKey());
        return;
    }
    if (manager.hasTaskInGlobalList(item)) return;
    if (isTask) {
        const SettingPtr setting = manager.currentSetting();
        if (setting && setting->showActiveTaskOnly()) return;
    }
    TaskList shown;
    if (manager.isAppliedTagFilter()) {
        const QStringList tags = manager.getShowTag();
        for (const TaskPtr& candidate : candidates)
            if (candidate && passesTagRule(shownIn, candidate, tags)) shown << candidate;
    } else {
        for (const TaskPtr& candidate : candidates)
            if (candidate) shown << candidate;
    }
    if (!shown.isEmpty()) manager.doWithAllTasksEventsAdes(shown, 0);
}

void doTodayWhenDue(CoreData& manager, const TaskPtr& task)
{
    if (!manager.hasDoToday() || !task->hasDue()
        || Utilities::compareDateNoTime(task->dueEnd(), Utilities::getCompleteDate()) != 0)
        return;
    if (!iCalSync::listRecordsOnMainThread()) {
        if (!manager.doToday(task))
            qWarning().noquote() << "Calendar store: task" << task->iCalUID() << "could not go to today";
        return;
    }
    // The move reads and reorders the listed tasks, which are the main
    // thread's: it is made there, after the content this job handed over.
    Transaction::toMainThreadAfterCommit([task] {
        CoreData* shared = CoreData::shared();
        if (shared && !shared->doToday(task)) qWarning() << "A task due today could not be moved to the top";
    });
}

// One line for a batch, however many uids the store did not know.
void logUnknown(const char* what, const QStringList& uids)
{
    if (uids.isEmpty()) return;
    qWarning().noquote() << uids.size() << what << "are not in the store, for instance" << uids.first();
}

}  // namespace

Date iCalSyncJobs::normalisedOccurrence(const Date& occurrence, const Task& root)
{
    // Both in the root's own wall-clock time, where its rule's occurrences
    // all have the start's hour. Read in this machine's hours, an occurrence
    // of a series in UTC is an hour later than its start once the machine's
    // clocks have gone forward, which looked like a UTC reading of the start
    // and was moved an hour back.
    // A root without a rule of its own (extra dates alone, or a rule only
    // the file's expansion gives, daily at 12:00 and 13:00, say) has no hour
    // its occurrences share: each is at its own time.
    if (root.repeatType() <= 0) return occurrence;
    const Date start = root.repeatStartDate();
    const Date wall = seriesDateToItemTime(occurrence, root);
    const Date normalised = Utilities::compareTime(wall, Utilities::getHour(start), Utilities::getMinute(start));
    return normalised == wall ? occurrence : itemDateToSeriesDate(normalised, root);
}

bool iCalSyncJobs::isImportJob(ICalJob::Kind kind)
{
    using enum ICalJob::Kind;
    switch (kind) {
    case InsertCalendarsFromICal: case UpdateCalendarsFromICal: case DeleteCalendarsFromICal:
    case InsertEventsFromICal: case UpdateEventsFromICal: case DeleteEventsFromICal:
    case InsertTasksFromICal: case UpdateTasksFromICal: case DeleteTasksFromICal:
        return true;
    default:
        return false;
    }
}

ICalJobOutcome iCalSyncJobs::importWork(const ICalJob& job)
{
    using enum ICalJob::Kind;
    // Events and tasks alike: a job whose turn comes once the sync is off
    // (the store lists no calendar) imports nothing; its batch has left the
    // queue all the same. The closing steps are those of a job that ran.
    if (!syncEnabled()) {
        switch (job.kind) {
        case InsertEventsFromICal: case DeleteEventsFromICal: case InsertTasksFromICal: case DeleteTasksFromICal:
            return {.changedLocalItems = true, .autoSyncMask = itemsChanged};
        case UpdateEventsFromICal: case UpdateTasksFromICal:
            return {.autoSyncMask = itemsAndLinksChanged};
        default:
            break;
        }
    }
    QStringList uids = eachUidOnce(job.uids);
    // Rows follow their calendar's file first, whichever uid it has now;
    // one whose file went is taken as deleted.
    QStringList gone;
    switch (job.kind) {
    case InsertEventsFromICal: case UpdateEventsFromICal: case DeleteEventsFromICal: gone = followStoreCopies(uids, false); break;
    case InsertTasksFromICal: case UpdateTasksFromICal: case DeleteTasksFromICal: gone = followStoreCopies(uids, true); break;
    default: break;
    }
    if (!gone.isEmpty()) {
        if (job.kind == InsertEventsFromICal || job.kind == UpdateEventsFromICal || job.kind == DeleteEventsFromICal)
            waitToOneWaySyncDeleteFromICalEvent(gone);
        else
            waitToOneWaySyncDeleteFromICalTask(gone);
    }
    switch (job.kind) {
    case InsertEventsFromICal: case UpdateEventsFromICal: uids = removeOwedCopies(uids, false); break;
    case InsertTasksFromICal: case UpdateTasksFromICal: uids = removeOwedCopies(uids, true); break;
    default: break;
    }
    switch (job.kind) {
    case ICalJob::Kind::InsertCalendarsFromICal: return waitToOneWaySyncInsertFromICal(uids);
    case ICalJob::Kind::UpdateCalendarsFromICal: return waitToOneWaySyncUpdateFromICal(uids);
    case ICalJob::Kind::DeleteCalendarsFromICal: return waitToOneWaySyncDeleteFromICal(uids);
    default: break;
    }
    ICalJobOutcome outcome;
    switch (job.kind) {
    case ICalJob::Kind::InsertEventsFromICal: outcome = waitToOneWaySyncInsertFromICalEvent(uids); break;
    case ICalJob::Kind::UpdateEventsFromICal: outcome = waitToOneWaySyncUpdateFromICalEvent(uids); break;
    case ICalJob::Kind::DeleteEventsFromICal: outcome = waitToOneWaySyncDeleteFromICalEvent(uids); break;
    case ICalJob::Kind::InsertTasksFromICal: outcome = waitToOneWaySyncInsertFromICalTask(uids); break;
    case ICalJob::Kind::UpdateTasksFromICal: outcome = waitToOneWaySyncUpdateFromICalTask(uids); break;
    case ICalJob::Kind::DeleteTasksFromICal: outcome = waitToOneWaySyncDeleteFromICalTask(uids); break;
    default: return {};
    }
    if (takeWithheldDeletes()) outcome.changedLocalItems = true;
    return outcome;
}

QStringList iCalSyncJobs::followStoreCopies(const QStringList& uids, bool tasks, bool all)
{
    CoreData* manager = CoreData::shared();
    if (!manager || !m_iCalStore) return {};
    const QStringList several = m_iCalStore->uidsInSeveralCalendars(tasks);
    const QSet<QString> inSeveral(several.cbegin(), several.cend());
    // The uids rows link as copies: a copy's file whose uid became the plain
    // one (the first calendar's file went) is met under the plain uid.
    bool& mayLink = m_rowsMayLinkCopies[tasks ? 1 : 0];
    for (const QString& uid : uids)
        if (!CalCalendarStore::calendarOfCopy(uid).isEmpty()) mayLink = true;
    QSet<QString> linkedCopies;
    if (mayLink || all) {
        for (const QString& uid : manager->getStoreCopyUids(tasks ? ItemKind::Task : ItemKind::Event))
            linkedCopies.insert(CalCalendarStore::fileUidOf(uid));
        mayLink = !linkedCopies.isEmpty();
    }
    if (inSeveral.isEmpty() && linkedCopies.isEmpty() && !mayLink) return {};
    QSet<QString> held;
    for (const QString& uid : uids) {
        const QString fileUid = CalCalendarStore::fileUidOf(uid);
        if (fileUid != uid || inSeveral.contains(fileUid) || linkedCopies.contains(fileUid)) held.insert(fileUid);
    }
    if (all) held.unite(inSeveral).unite(linkedCopies);
    QStringList gone;
    for (const QString& fileUid : std::as_const(held)) {
        // Each root's uid now: its calendar's file, or none.
        struct Root {
            TaskPtr item;
            QString now;
            QString calendar;
        };
        QList<Root> roots;
        QSet<QString> taken;
        const TaskList rows = manager->getItemsOfStoreUid(fileUid, tasks ? ItemKind::Task : ItemKind::Event);
        for (const TaskPtr& row : rows) {
            if (!tasks && row->parentId() != -1) continue;
            const CalendarPtr category = manager->calendarWithPrimaryKey(row->calendarId());
            if (!category || category->iCalUID().isEmpty()) continue;
            const QString now = m_iCalStore->uidInCalendar(category->iCalUID(), fileUid, tasks);
            roots.append({row, now, category->iCalUID()});
            if (!now.isEmpty()) taken.insert(now);
        }
        // A row already linked to its calendar's file keeps it: another row
        // of that calendar (its category just changed, its move not yet
        // written) is not linked to the same file.
        QSet<QString> kept;
        for (const Root& root : std::as_const(roots))
            if (root.now == root.item->iCalUID()) kept.insert(root.now);
        for (const Root& root : std::as_const(roots)) {
            const QString was = root.item->iCalUID();
            if (root.now != was && kept.contains(root.now)) continue;
            QString next = root.now;
            // Its calendar's file went while another calendar's took its uid.
            if (next.isEmpty() && taken.contains(was)) next = CalCalendarStore::copyUid(fileUid, root.calendar);
            if (next.isEmpty() || next == was) continue;
            for (const TaskPtr& row : rows) {
                if (row->iCalUID() != was || (row != root.item && row->parentId() != root.item->primaryKey())) continue;
                if (!row->storeICalLink(next, row->occurrence(), false))
                    qWarning().noquote() << "Calendar store: the link of an item to" << fileUid << "could not be saved";
            }
            if (!CalCalendarStore::calendarOfCopy(next).isEmpty()) mayLink = true;
            qInfo().noquote() << "Calendar store: an item of" << fileUid << "follows its calendar's file in"
                              << root.calendar;
            if (root.now.isEmpty()) gone << next;
        }
    }
    return gone;
}

QStringList iCalSyncJobs::removeOwedCopies(const QStringList& uids, bool tasks)
{
    QSet<QString>& owed = tasks ? m_tasksBeingRemoved : m_eventsBeingRemoved;
    if (owed.isEmpty()) return uids;
    QStringList rest;
    for (const QString& uid : uids) {
        if (!owed.contains(uid)) {
            rest << uid;
            continue;
        }
        // Deleted here while its calendar was away: the copy that came back
        // with it goes, and is not taken in again.
        CalError error;
        bool removed = false;
        if (tasks) {
            const CalTaskPtr task = m_iCalStore->taskWithUID(uid, &error);
            removed = task && deleteTaskOnICal(task);
        } else {
            const CalEventPtr series = m_iCalStore->eventWithUID(uid, Date(), &error);
            removed = series && deleteEventOnICal(series, allOccurrences);
        }
        if (!removed) {
            qWarning().noquote() << "Calendar store: the owed removal of" << uid << "could not be done yet; its copy is not taken in"
                                        + (error.text.isEmpty() ? QString() : QStringLiteral(": ") + error.text);
            continue;
        }
        owed.remove(uid);
        noteRemovalDone(tasks ? iCalSync::StoreRemoval::Task : iCalSync::StoreRemoval::Event, uid);
        qInfo().noquote() << "Calendar store:" << uid << "came back with its calendar and is removed, as owed";
    }
    return rest;
}

// A delete withheld while a file of its calendar could not be read (another
// program rewriting it in place, say) is not reported again: the store's
// next notice, once it reads that file, is the time to take it.
bool iCalSyncJobs::takeWithheldDeletes()
{
    CoreData* manager = CoreData::shared();
    if (!manager) return false;
    bool deleted = false;
    for (const bool tasks : {false, true}) {
        QSet<QString>& withheld = tasks ? m_withheldTaskDeletes : m_withheldEventDeletes;
        if (withheld.isEmpty()) continue;
        const QSet<QString> uids = std::exchange(withheld, {});
        QStringList gone;
        for (const QString& uid : uids) {
            const TaskPtr local = tasks ? manager->getTaskWithUID(uid) : manager->getRootEventWithUID(uid);
            // Still unreadable, it is withheld again by the check.
            if (local && (tasks ? storeTaskIsGone(uid, local) : storeEventIsGone(uid, local))) gone << uid;
        }
        if (gone.isEmpty()) continue;
        if (manager->deleteAllEventsWithUID(gone, true))
            deleted = true;
        else
            qWarning().noquote() << "Calendar store: the items gone from the store could not be deleted here";
    }
    return deleted;
}

// --- what the store confirms ---

bool iCalSyncJobs::storeCalendarIsGone(const QString& calendarUid) const
{
    CalError error;
    m_iCalStore->calendars(&error);
    if (!error.ok()) {
        qWarning().noquote() << "The store could not list its calendars; calendar" << calendarUid
                             << "is not taken for gone:" << error.text;
        return false;
    }
    if (m_iCalStore->calendarWithUID(calendarUid)) return false;
    if (QFileInfo::exists(calendarFolderOf(*m_iCalStore, calendarUid))) {
        qWarning().noquote() << "The folder of calendar" << calendarUid
                             << "is still there though the store cannot use it; its category is kept";
        return false;
    }
    return true;
}

namespace {

// The local item's store calendar has a file or a folder the store could
// not read: an absence there proves nothing.
bool calendarHasUnreadable(const CalCalendarStore& store, const CoreData& manager, const TaskPtr& localItem)
{
    CalError error;
    store.calendars(&error);
    if (!error.ok()) return true;
    if (!localItem) return false;
    const CalendarPtr category = manager.calendarWithPrimaryKey(localItem->calendarId());
    if (!category || category->iCalUID().isEmpty()) return !store.filesNotReadInFull().isEmpty();
    const QString folder = calendarFolderOf(store, category->iCalUID());
    const QFileInfo info(folder);
    if (info.exists() && (!info.isReadable() || !info.isExecutable())) return true;
    for (const QString& path : store.filesNotReadInFull())
        if (path.startsWith(folder + QLatin1Char('/'))) return true;
    return false;
}

}  // namespace

bool iCalSyncJobs::storeEventIsGone(const QString& uid, const TaskPtr& localItem) const
{
    CalError error;
    if (m_iCalStore->eventWithUID(uid, Date(), &error)) return false;
    if (error.code != CalError::Code::NotFound) return false;
    const CoreData* manager = CoreData::shared();
    if (!manager || calendarHasUnreadable(*m_iCalStore, *manager, localItem) || recordedFileIsUnread(localItem, false)) {
        qWarning().noquote() << "The store could not read all of the calendar of event" << uid
                             << "; its local items are kept";
        if (localItem) m_withheldEventDeletes.insert(uid);
        return false;
    }
    if (calendarIsAway(*m_iCalStore, *manager, localItem)) {
        if (!m_withheldEventDeletes.contains(uid))
            qInfo().noquote() << "Calendar store: the calendar of event" << uid << "is not listed; its items wait for it";
        m_withheldEventDeletes.insert(uid);
        return false;
    }
    return true;
}

QString iCalSyncJobs::calendarMovedTo(const CoreData& manager, const QString& uid) const
{
    // A copy's name says its calendar: a copy does not move.
    if (!CalCalendarStore::calendarOfCopy(uid).isEmpty()) return {};
    CalError error;
    const CalEventPtr file = m_iCalStore->eventWithUID(uid, Date(), &error);
    if (!file || !file->calendar()) return {};
    const QString calendarUid = file->calendar()->uid();
    // Held here as that calendar's own item, it is that item's file.
    if (manager.getRootEventWithUID(CalCalendarStore::copyUid(uid, calendarUid))) return {};
    const TaskPtr holder = manager.getRootEventWithUID(uid);
    const CalendarPtr there = manager.calendarWithICalUID(calendarUid);
    if (!there || (holder && holder->calendarId() == there->primaryKey())) return {};
    return calendarUid;
}

bool iCalSyncJobs::takeInBeyondTheWindow(CoreData& manager, const TaskPtr& root)
{
    const Date near = root->startTime();
    CalendarPtr category = manager.calendarWithPrimaryKey(root->calendarId());
    if (!near || !category || category->iCalUID().isEmpty()) return false;
    CalError error;
    const CalCalendarList calendars = m_iCalStore->calendars(&error);
    if (!error.ok()) return false;
    // Its own calendar's file only: one uid may name another calendar's
    // item too. Gone from there, a file of the uid in one other calendar
    // that no item here holds is its file, moved there by another program:
    // the item follows it, or the next edit would write it back.
    QString calendarUid = category->iCalUID();
    if (m_iCalStore->uidInCalendar(calendarUid, root->iCalUID(), false).isEmpty()) {
        const QString movedTo = calendarMovedTo(manager, root->iCalUID());
        category = movedTo.isEmpty() ? nullptr : manager.calendarWithICalUID(movedTo);
        if (!category) return false;
        calendarUid = movedTo;
        qInfo().noquote() << "Calendar store: event" << root->iCalUID() << "was moved into calendar" << movedTo
                          << "by another program; it follows";
    }
    CalCalendarList own;
    for (const CalCalendarPtr& calendar : calendars)
        if (calendar && calendar->uid() == calendarUid) own << calendar;
    if (own.isEmpty()) return false;
    constexpr double twoDays = 2 * 86400.0;
    const auto firstNear = [&](const Date& at) {
        CalPredicate predicate = CalCalendarStore::eventPredicateWithStartDate(
            at.dateByAddingTimeInterval(-twoDays), at.dateByAddingTimeInterval(twoDays), root->iCalUID(), own);
        predicate.firstOfEachFile = true;
        return m_iCalStore->eventsWithPredicate(predicate, &error);
    };
    CalEventList found = firstNear(near);
    if (error.ok() && found.isEmpty()) {
        // Moved further by the other program: found where its file's start
        // lies now.
        const CalEventPtr file = m_iCalStore->eventWithUID(root->iCalUID(), Date(), &error);
        if (file && file->calendar() && file->calendar()->uid() == calendarUid && file->startDate())
            found = firstNear(file->startDate());
    }
    // Not found, the version the row was read from stays kept, so that a
    // write from here still keeps the other program's change.
    if (!error.ok() || found.isEmpty() || !found.first()) return false;
    const StoreSeries series = readStoreSeries(found.first(), category);
    // Read short (cut, or its series part missing), the file was not taken
    // in either, and its kept version stays the base of a write.
    if (series.parts.isEmpty() || (series.start && series.parts.first()->isDetached())) return false;
    m_iCalStore->eventsTakenIn({root->iCalUID()});
    bool categoryChanged = false;
    applyStoreSeries(manager, series, root, false, &categoryChanged, true);
    if (categoryChanged && !manager.resetZVWIdWhenCalChanged(root, true))
        qWarning().noquote() << "The web ids of event" << root->iCalUID() << "could not be reset";
    showInWorkingList(manager, category, TaskList{root} + manager.getAllDetachedEventWithParentID(root->primaryKey()),
                      false);
    return true;
}

bool iCalSyncJobs::recordedFileIsUnread(const TaskPtr& item, bool task) const
{
    if (!item) return false;
    const qint64 key = !task && item->parentId() > 0 ? item->parentId() : item->primaryKey();
    if (key <= 0) return false;
    const std::optional<iCalSync::StoreFileRecord> record = iCalSync::storeFileRecord(key);
    return record && m_iCalStore->fileIsUnread(record->calendarUid, record->fileName, task);
}

bool iCalSyncJobs::storeTaskIsGone(const QString& uid, const TaskPtr& localItem) const
{
    CalError error;
    if (m_iCalStore->taskWithUID(uid, &error)) return false;
    if (error.code != CalError::Code::NotFound) return false;
    const CoreData* manager = CoreData::shared();
    if (!manager || calendarHasUnreadable(*m_iCalStore, *manager, localItem) || recordedFileIsUnread(localItem, true)) {
        qWarning().noquote() << "The store could not read all of the calendar of task" << uid
                             << "; the local task is kept";
        if (localItem) m_withheldTaskDeletes.insert(uid);
        return false;
    }
    if (calendarIsAway(*m_iCalStore, *manager, localItem)) {
        if (!m_withheldTaskDeletes.contains(uid))
            qInfo().noquote() << "Calendar store: the calendar of task" << uid << "is not listed; the task waits for it";
        m_withheldTaskDeletes.insert(uid);
        return false;
    }
    return true;
}

// --- calendars ---

ICalJobOutcome iCalSyncJobs::waitToOneWaySyncInsertFromICal(const QStringList& uids)
{
    CoreData* manager = CoreData::shared();
    if (!manager) return {};
    CalCalendarList found;
    QStringList unknown;
    for (const QString& uid : uids) {
        if (CalCalendarPtr calendar = m_iCalStore->calendarWithUID(uid))
            found << calendar;
        else
            unknown << uid;
    }
    logUnknown("calendars reported as new", unknown);
    const FolderMap folders = findDirectoryOfCalendar(found);
    QSet<QString> back;
    for (const CalCalendarPtr& calendar : found) {
        if (!calendar->isEditable()) continue;
        // Linked already (its import ran twice, a full sync took it in, or
        // its folder was moved aside and is back): the items made while it
        // was away get their copies now.
        if (manager->calendarWithICalUID(calendar->uid())) {
            back.insert(calendar->uid());
            continue;
        }
        addCategoryForStoreCalendar(*manager, calendar, folders);
    }
    reloadCategories(*manager);
    writeOwedCopiesOf(back);
    return {};
}

ICalJobOutcome iCalSyncJobs::waitToOneWaySyncUpdateFromICal(const QStringList& uids)
{
    CoreData* manager = CoreData::shared();
    if (!manager) return {};
    for (const QString& uid : uids) {
        // A copy: the listed category is the main thread's, and takes the
        // saved name from there.
        const CalendarPtr listed = manager->calendarWithICalUID(uid);
        if (!listed) continue;
        const CalendarPtr category = listed->copy();
        const CalCalendarPtr calendar = m_iCalStore->calendarWithUID(uid);
        if (!calendar) {
            // The calendar itself is gone: nothing is left to remove in the store.
            if (storeCalendarIsGone(uid) && !manager->doDeleteCalendar(category, false, true))
                qWarning().noquote() << "Calendar store: the category of calendar" << uid << "could not be deleted";
            continue;
        }
        if (calendar->title() == category->calendarName()) continue;
        const QString name = category->isShared()
                                 ? calendar->title()
                                 : manager->createNewcalendarNameIfExist(calendar->title(), category, manager->calendarList());
        category->setCalendarName(name);
        if (!category->dehydrate()) qWarning().noquote() << "The new name of category" << name << "could not be saved";
        if (name != calendar->title()) retitleStoreCalendar(*m_iCalStore, calendar, name);
    }
    reloadCategories(*manager);
    return {.autoSyncMask = categoriesChanged};
}

ICalJobOutcome iCalSyncJobs::waitToOneWaySyncDeleteFromICal(const QStringList& uids)
{
    CoreData* manager = CoreData::shared();
    if (!manager) return {};
    CalendarList categories;
    for (const QString& uid : uids)
        if (CalendarPtr category = manager->calendarWithICalUID(uid)) categories << category->copy();
    for (const CalendarPtr& category : categories) {
        if (category->iCalUID().isEmpty()) continue;
        if (!storeCalendarIsGone(category->iCalUID())) continue;
        // A folder away (moved by another tool, on a disk not mounted) looks
        // the same as one deleted: what the category held is kept, to come
        // back with the calendar, in the unit that deletes it.
        Transaction unit;
        if (!unit.isOpen() || !CategorySetAside::keep(category->primaryKey(), category->iCalUID())) {
            qWarning().noquote() << "The items of category" << category->calendarName()
                                 << "could not be kept aside; the category is kept";
            continue;
        }
        if (!manager->deleteAllTasksBelongCalendar(category->primaryKey())) {
            qWarning().noquote() << "The items of category" << category->calendarName()
                                 << "could not be deleted; the category is kept";
            continue;
        }
        if (!category->deleteFromDatabase() || !unit.commit())
            qWarning().noquote() << "Category" << category->calendarName() << "could not be deleted";
    }
    reloadCategories(*manager);
    ICalJobOutcome outcome;
    if (!manager->getCalendarWithType(0, manager->calendarList()).isEmpty()) {
        if (!manager->checkAndSetDefaultCategory())
            qWarning() << "Calendar store: the default category could not be repaired";
        outcome.autoSyncMask = categoriesChanged;
    } else if (!manager->createDefaultCategoryAutoSyncZVW(true)) {
        qWarning() << "Calendar store: no default category could be made";
    }
    return outcome;
}

// --- events ---

ICalJobOutcome iCalSyncJobs::waitToOneWaySyncInsertFromICalEvent(const QStringList& uids)
{
    const ICalJobOutcome outcome{.changedLocalItems = true, .autoSyncMask = itemsChanged};
    CoreData* manager = CoreData::shared();
    if (!manager) return outcome;
    // A file that comes back with a uid linked here (its calendar's folder
    // moved aside and back, or it read again after another program had it
    // cut short) is an update of that event: replaced, its rows would lose
    // what only the organizer keeps of them (tags, links, alerts). The update
    // takes it in after the person's owed changes, which go on top of the
    // version before (taken in here first, the person's end of a series was
    // written over that program's move as it was). One the store does not
    // hold after all is left alone, as ever.
    QStringList fresh, linked;
    for (const QString& uid : uids) {
        if (!manager->getRootEventWithUID(uid)) {
            fresh << uid;
            continue;
        }
        const std::optional<CalEventList> events = getICalEventsWithEventUIDList({uid});
        if (events && !events->isEmpty() && events->first()->calendar()) linked << uid;
    }
    m_iCalStore->eventsTakenIn(fresh);
    if (!linked.isEmpty()) waitToOneWaySyncUpdateFromICalEvent(linked);
    for (const QString& uid : fresh) {
        const std::optional<CalEventList> events = getICalEventsWithEventUIDList({uid});
        if (!events || events->isEmpty() || !events->first()->calendar()) {
            if (!events) qWarning().noquote() << "The store could not be asked for event" << uid;
            continue;
        }
        const CalendarPtr category = manager->calendarWithICalUID(events->first()->calendar()->uid());
        if (!category) continue;
        QList<Date> deletedDates;
        Date seriesStart, seriesEnd;
        const CalEventList parts = getICalEventInfo(uid, category->directory(), &deletedDates, &seriesStart, &seriesEnd);
        if (isOneOff(*events->first())) seriesStart = seriesEnd = Date();
        if (parts.isEmpty()) {
            qWarning().noquote() << "The file of event" << uid << "gave nothing; its local items are kept";
            continue;
        }
        // Only what was read replaces what is here, in one unit with the
        // record of the file it was read from.
        Transaction unit;
        const auto taken = [&](const TaskPtr& root) {
            recordFileTakenIn(root->primaryKey(), uid, false);
            if (!unit.commit()) qWarning().noquote() << "Event" << uid << "could not be stored";
        };
        if (!manager->deleteAllEventsWithUID({uid}, true)) {
            qWarning().noquote() << "Event" << uid << "could not be replaced";
            continue;
        }
        auto root = std::make_shared<Task>();
        root->setTaskType(0);
        root->setBuiltIn(1);
        const CalEvent& first = *parts.first();
        updateInfoFromICalEvent(first, root, seriesStart, seriesEnd, first.isDetached());
        synchEventTimeZone(first, root);
        rootDatesToItemTime(*root, first, seriesStart);
        if (!root->insertAndDehydrate()) {
            qWarning().noquote() << "Event" << uid << "could not be stored";
            continue;
        }
        if (!first.recurrenceRule() && parts.size() < 2) {
            taken(root);
            continue;
        }
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const Date occurrence = seriesDateToItemTime(normalisedOccurrence(parts[i]->occurrence(), *root), *root);
            auto detached = std::make_shared<Task>();
            updateInfoFromICalEvent(*parts[i], detached, Date(), Date());
            detached->setParentId(root->primaryKey());
            detached->setRepeatType(0);
            detached->setTaskType(0);
            detached->setCalendarId(root->calendarId());
            detached->setOccurrence(occurrence);
            synchEventTimeZone(*parts[i], detached);
            if (!detached->insertAndDehydrate()) qWarning().noquote() << "A changed occurrence of" << uid << "could not be stored";
            root->addRepeatException(occurrence, Task::RepeatException::Changed);
        }
        for (const Date& date : deletedDates)
            root->addRepeatException(seriesDateToItemTime(date, *root), Task::RepeatException::Deleted);
        if (!root->dehydrate()) qWarning().noquote() << "The exceptions of event" << uid << "could not be saved";
        taken(root);
    }
    return outcome;
}

ICalJobOutcome iCalSyncJobs::waitToOneWaySyncUpdateFromICalEvent(const QStringList& uids)
{
    CoreData* manager = CoreData::shared();
    if (!manager) return {.autoSyncMask = itemsAndLinksChanged};
    TaskList roots;
    QStringList notLinked;
    for (const QString& uid : uids) {
        if (TaskPtr root = manager->getRootEventWithUID(uid))
            roots << root;
        else
            notLinked << uid;
    }
    // Owed writes are rare (a calendar away): one look spares each root its own.
    const bool writesOwed = !iCalSync::storeWritesDue().isEmpty();
    const QList<iCalSync::StoreSplit> splitsOwed = iCalSync::storeSplitsDue();
    for (const TaskPtr& root : roots) {
        const QString uid = root->iCalUID();
        if (uid.isEmpty()) continue;
        // A split of the series the store could not take yet (its file was
        // cut short) is made first: taken in whole, the file's series showed
        // its later occurrences beside the split-off rest's.
        const bool splitWaits = std::any_of(splitsOwed.cbegin(), splitsOwed.cend(), [&](const iCalSync::StoreSplit& split) {
            return split.uid == uid && !settleStoreSplit(split);
        });
        if (splitWaits) {
            qWarning().noquote() << "Calendar store: event" << uid
                                 << "holds a split the store could not take yet; its copy is not taken in";
            continue;
        }
        // A change the person made that the store has not taken yet (its
        // calendar's folder was away) goes first: a file that comes back as
        // it was before the change must not put the old fields back.
        if (writesOwed &&
            !writeOwedChangesFirst(TaskList{root} + manager->getAllDetachedEventWithParentID(root->primaryKey()))) {
            qWarning().noquote() << "Calendar store: event" << uid
                                 << "holds a change the store could not take yet; its copy is not taken in";
            continue;
        }
        const std::optional<CalEventList> events = getICalEventsWithEventUIDList({uid});
        if (!events) {
            qWarning().noquote() << "The store could not be asked for event" << uid << "; nothing is deleted";
            continue;
        }
        if (events->isEmpty() || !events->first()->calendar()) {
            // Gone, or beyond the window: only the first is an absence.
            if (storeEventIsGone(uid, root)) {
                m_iCalStore->eventsTakenIn({uid});
                if (!manager->deleteAllEventsWithUID({uid}, true))
                    qWarning().noquote() << "Event" << uid << "could not be deleted";
                continue;
            }
            // Another program's change of an event beyond the window is
            // taken in as one within it: left out, the row kept the former
            // fields, and the next write from here put them back over the
            // file's.
            if (!takeInBeyondTheWindow(*manager, root))
                qInfo().noquote() << "Calendar store: event" << uid << "lies beyond the window where its row is not; left as it is";
            continue;
        }
        // From here the rows take the file in as it stands (read below, after
        // the mark): the owed write above still counted what the rows left
        // as they were from the version they were read from.
        m_iCalStore->eventsTakenIn({uid});
        const CalendarPtr category = manager->calendarWithICalUID(events->first()->calendar()->uid());
        StoreSeries series;
        series.parts = getICalEventInfo(uid, category ? category->directory() : QString(), &series.deletedDates,
                                        &series.start, &series.end);
        if (isOneOff(*events->first())) series.start = series.end = Date();
        if (series.parts.isEmpty()) {
            qWarning().noquote() << "The file of event" << uid << "gave nothing; the local event is kept";
            continue;
        }
        // As the full sync takes a series: a changed occurrence the file no
        // longer holds (another program took its change back) loses its
        // row, or the occurrence would show twice, there and in the series.
        bool categoryChanged = false;
        {
            // The rows and the record of the file they were read from, in one unit.
            Transaction unit;
            applyStoreSeries(*manager, series, root, false, &categoryChanged, true);
            if (!unit.commit()) {
                qWarning().noquote() << "Event" << uid << "could not be saved; the next full sync takes it in";
                continue;
            }
        }
        if (categoryChanged && !manager->resetZVWIdWhenCalChanged(root, true))
            qWarning().noquote() << "The web ids of event" << uid << "could not be reset";
        TaskList candidates{root};
        candidates += manager->getAllDetachedEventWithParentID(root->primaryKey());
        showInWorkingList(*manager, category, candidates, false);
    }
    if (notLinked.isEmpty()) return {.changedLocalItems = true, .autoSyncMask = itemsAndLinksChanged};
    // Events with no local root yet are new here: the insert runs at once,
    // ahead of any batch reported after this one, and its request is the one.
    waitToOneWaySyncInsertFromICalEvent(notLinked);
    return {.changedLocalItems = true, .autoSyncMask = itemsChanged};
}

ICalJobOutcome iCalSyncJobs::waitToOneWaySyncDeleteFromICalEvent(const QStringList& uids)
{
    const ICalJobOutcome outcome{.changedLocalItems = true, .autoSyncMask = itemsChanged};
    CoreData* manager = CoreData::shared();
    if (!manager) return outcome;
    QStringList gone;
    for (const QString& uid : uids)
        if (storeEventIsGone(uid, manager->getRootEventWithUID(uid))) gone << uid;
    m_iCalStore->eventsTakenIn(gone);
    if (!gone.isEmpty() && !manager->deleteAllEventsWithUID(gone, true))
        qWarning().noquote() << "Calendar store: the items gone from the store could not be deleted here";
    return outcome;
}

// --- tasks ---

ICalJobOutcome iCalSyncJobs::waitToOneWaySyncInsertFromICalTask(const QStringList& uids)
{
    const ICalJobOutcome outcome{.changedLocalItems = true, .autoSyncMask = itemsChanged};
    CoreData* manager = CoreData::shared();
    if (!manager) return outcome;
    QStringList unknown;
    // As for events: a task file that comes back under a linked uid updates it.
    QStringList fresh, linked;
    for (const QString& uid : uids) {
        const TaskPtr local = manager->getTaskWithUID(uid);
        (local && !local->iCalUID().isEmpty() ? linked : fresh) << uid;
    }
    if (!linked.isEmpty()) waitToOneWaySyncUpdateFromICalTask(linked);
    for (const QString& uid : fresh) {
        const CalTaskPtr storeTask = m_iCalStore->taskWithUID(uid);
        if (!storeTask) {
            unknown << uid;
            continue;
        }
        // The row and the record of its file in one unit.
        Transaction unit;
        if (!manager->deleteAllEventsWithUID({uid}, true)) {
            qWarning().noquote() << "Task" << uid << "could not be replaced";
            continue;
        }
        auto task = std::make_shared<Task>();
        task->setTaskType(1);
        task->setBuiltIn(1);
        updateInfoFromICalTask(*storeTask, task);
        if (!task->insertAndDehydrate()) {
            qWarning().noquote() << "Task" << uid << "could not be stored";
            continue;
        }
        recordFileTakenIn(task->primaryKey(), uid, true);
        if (!unit.commit()) {
            qWarning().noquote() << "Task" << uid << "could not be stored";
            continue;
        }
        m_iCalStore->tasksTakenIn({uid});
        doTodayWhenDue(*manager, task);
    }
    logUnknown("tasks reported as new", unknown);
    return outcome;
}

ICalJobOutcome iCalSyncJobs::waitToOneWaySyncUpdateFromICalTask(const QStringList& uids)
{
    const ICalJobOutcome outcome{.changedLocalItems = true, .autoSyncMask = itemsAndLinksChanged};
    CoreData* manager = CoreData::shared();
    if (!manager) return outcome;
    const bool writesOwed = !iCalSync::storeWritesDue().isEmpty();
    for (const QString& uid : uids) {
        const TaskPtr task = manager->getTaskWithUID(uid);
        if (!task || task->iCalUID().isEmpty()) continue;
        if (writesOwed && !writeOwedChangesFirst({task})) {
            qWarning().noquote() << "Calendar store: task" << uid
                                 << "holds a change the store could not take yet; its copy is not taken in";
            continue;
        }
        const CalTaskPtr storeTask = m_iCalStore->taskWithUID(uid);
        if (!storeTask) continue;  // the local task stays as it is
        const CalendarPtr category =
            storeTask->calendar() ? manager->calendarWithICalUID(storeTask->calendar()->uid()) : nullptr;
        Transaction unit;
        const bool categoryChanged = updateInfoFromICalTask(*storeTask, task);
        if (!task->dehydrate()) qWarning().noquote() << "Task" << uid << "could not be saved";
        recordFileTakenIn(task->primaryKey(), uid, true);
        if (!unit.commit()) {
            qWarning().noquote() << "Task" << uid << "could not be saved";
            continue;
        }
        m_iCalStore->tasksTakenIn({uid});
        if (categoryChanged && !manager->resetZVWIdWhenCalChanged(task, true))
            qWarning().noquote() << "The web ids of task" << uid << "could not be reset";
        showInWorkingList(*manager, category, {task}, true);
        doTodayWhenDue(*manager, task);
    }
    return outcome;
}

ICalJobOutcome iCalSyncJobs::waitToOneWaySyncDeleteFromICalTask(const QStringList& uids)
{
    const ICalJobOutcome outcome{.changedLocalItems = true, .autoSyncMask = itemsChanged};
    CoreData* manager = CoreData::shared();
    if (!manager) return outcome;
    QStringList gone;
    for (const QString& uid : uids)
        if (storeTaskIsGone(uid, manager->getTaskWithUID(uid))) gone << uid;
    m_iCalStore->tasksTakenIn(gone);
    if (!gone.isEmpty() && !manager->deleteAllEventsWithUID(gone, true))
        qWarning().noquote() << "Calendar store: the items gone from the store could not be deleted here";
    return outcome;
}
