// The six writes of local events and tasks to the store: they fill the store
// record, choose the spans of the scope code, save, and link the item to its
// store copy. Waiting and refreshing are the jobs' business.
#include "iCalSyncJobs.h"

#include "Calendar.h"
#include "CoreData.h"
#include "MainQueue.h"
#include "NotificationCenter.h"
#include "QueryStatement.h"
#include "RecordGuard.h"
#include "RecordStore.h"
#include "Task.h"
#include "StoreWriteJournal.h"
#include "Transaction.h"
#include "iCalSyncJobsShared.h"

#include <QDebug>
#include <QRandomGenerator>
#include <QUuid>

#include <algorithm>
#include <array>
#include <exception>
#include <functional>

namespace {

bool categoryIsShared(const TaskPtr& item)
{
    const CoreData* manager = CoreData::shared();
    const CalendarPtr category = manager ? manager->calendarWithPrimaryKey(item->calendarId()) : nullptr;
    return category && category->isShared();
}

// A new item whose calendar's folder is away (moved aside, to come back)
// gets no copy now: the copy stays owed, marked in the database, and is
// written when the calendar is listed again (or by the next full sync).
// Unlogged, as any item without a store calendar to go to.
void keepCopyOwedIfAway(const CalCalendarStore& store, const TaskPtr& item)
{
    const CoreData* manager = CoreData::shared();
    if (!manager || !item || !item->iCalUID().isEmpty() || !calendarIsAway(store, *manager, item)) return;
    iCalSync::markStoreCopyDue(item);
}

// An item in the log: its name for the reader, its key to find it by (two
// items may share a name).
QString named(const TaskPtr& item)
{
    return QStringLiteral("%1 (item %2)").arg(item->taskName()).arg(item->primaryKey());
}

void logRefusal(const char* what, const TaskPtr& item, const char* why)
{
    qInfo().noquote() << "Calendar store:" << what << named(item) << "is not written:" << why;
}

void logWriteFailure(const char* what, const QString& name, const CalError& error)
{
    qWarning().noquote() << "Calendar store:" << what << name << "failed:" << error.text;
}

void logWriteFailure(const char* what, const TaskPtr& item, const CalError& error)
{
    logWriteFailure(what, named(item), error);
}

void logNotDurable(const char* what, qsizetype count, const CalError& error)
{
    qWarning().noquote() << "Calendar store:" << count << what
                         << "could not be made durable; they are removed and not linked:" << error.text;
}

void logNotDurable(const char* what, const TaskPtr& item, const CalError& error)
{
    qWarning().noquote() << "Calendar store: the store copy of" << what << named(item)
                         << "could not be made durable; it is removed and not linked:" << error.text;
}

// A new store copy's uid: an upper-case random (version 4) UUID without
// braces. Its bits come from the process's seeded generator: QUuid asks the
// system's source for each uid, a costly call in a loop over thousands. A
// uid whose file name is taken is replaced as its file is written.
QString newStoreUid()
{
    std::array<quint32, 4> words;
    QRandomGenerator::global()->fillRange(words.data(), qsizetype(words.size()));
    QByteArray bytes(reinterpret_cast<const char*>(words.data()), 16);
    bytes[6] = char((bytes[6] & 0x0F) | 0x40);
    bytes[8] = char((bytes[8] & 0x3F) | 0x80);
    return QUuid::fromRfc4122(bytes).toString(QUuid::WithoutBraces).toUpper();
}

}  // namespace

int iCalSyncJobs::storeSpanOfScope(qint64 scope)
{
    switch (scope) {
    case 1: return CalSpanAllEvents;
    case 2: return CalSpanFutureEvents;
    default: return CalSpanThisEvent;
    }
}

int iCalSyncJobs::zoneSpanOfScope(qint64 scope)
{
    return scope == 1 || scope == 2 ? EKSpanFutureEvents : EKSpanThisEvent;
}

bool iCalSyncJobs::writeICalEvent(const TaskPtr& item, const CalEventPtr& record, qint64 scope, bool create)
{
    try {
        fillICalEvent(item, *record, create);
        if (!record->endDate()) {
            logRefusal("the event", item, "it has no end");
            return false;
        }
        CalError error;
        if (!m_iCalStore->saveEvent(record, storeSpanOfScope(scope), &error)) {
            logWriteFailure(create ? "creating the event" : "updating the event", item, error);
            tellChangeRefused(record->calendar() ? record->calendar() : storeCalendarOfItem(item), error);
            return false;
        }
        saveEventTimeZone(*record, item, zoneSpanOfScope(scope));
    } catch (const std::exception& exception) {
        qWarning().noquote() << "Calendar store: writing the event" << named(item) << "failed:" << exception.what();
        return false;
    }
    return true;
}

// New events as writeICalEvent writes each, their files written by the
// store together.
std::vector<bool> iCalSyncJobs::writeNewICalEvents(const std::vector<std::pair<TaskPtr, CalEventPtr>>& copies,
                                                   qint64 scope)
{
    std::vector<bool> written(copies.size(), false);
    CalEventList records;
    std::vector<size_t> places;
    for (size_t i = 0; i < copies.size(); ++i) {
        const auto& [item, record] = copies[i];
        try {
            fillICalEvent(item, *record, true);
        } catch (const std::exception& exception) {
            qWarning().noquote() << "Calendar store: writing the event" << named(item) << "failed:" << exception.what();
            continue;
        }
        if (!record->endDate()) {
            logRefusal("the event", item, "it has no end");
            continue;
        }
        records << record;
        places.push_back(i);
    }
    const QList<CalError> errors = m_iCalStore->saveEvents(records, storeSpanOfScope(scope));
    for (size_t k = 0; k < places.size(); ++k) {
        const auto& [item, record] = copies[places[k]];
        if (!errors[qsizetype(k)].ok()) {
            logWriteFailure("creating the event", item, errors[qsizetype(k)]);
            tellChangeRefused(record->calendar() ? record->calendar() : storeCalendarOfItem(item), errors[qsizetype(k)]);
            continue;
        }
        try {
            saveEventTimeZone(*record, item, zoneSpanOfScope(scope));
        } catch (const std::exception& exception) {
            qWarning().noquote() << "Calendar store: writing the event" << named(item) << "failed:" << exception.what();
            continue;
        }
        written[places[k]] = true;
    }
    return written;
}

void iCalSyncJobs::linkToStoreCopy(const TaskPtr& item, const CalEvent& record, bool adopted)
{
    // The occurrence in the item's own time, as its editor and expansion keep it.
    if (!item->storeICalLink(record.uid(), seriesDateToItemTime(record.occurrence(), *item)))
        qWarning().noquote() << "The link of" << named(item) << "to its store copy could not be stored";
    if (item->parentId() == -1) recordFileTakenIn(item->primaryKey(), record.uid(), false, adopted);
    if (m_copiesMadeThisSync && !adopted && item->parentId() == -1) m_copiesMadeThisSync->insert(item->primaryKey());
    if (!CalCalendarStore::calendarOfCopy(record.uid()).isEmpty()) m_rowsMayLinkCopies[0] = true;
}

void iCalSyncJobs::recordFileTakenIn(qint64 itemKey, const QString& uid, bool task, bool adopted)
{
    if (itemKey <= 0 || uid.isEmpty() || uid.startsWith(pendingStoreCopyMark)) return;
    if (m_recordStamps && !adopted) {
        const auto stamp = m_recordStamps->constFind(itemKey);
        if (stamp != m_recordStamps->cend()
            && m_iCalStore->fileIsVersion(uid, task, stamp->size, quint64(stamp->digest), stamp->calendarUid))
            return;
    }
    std::optional<CalCalendarStore::FileVersion> version = m_iCalStore->fileVersion(uid, task);
    if (!version) return;
    if (adopted) {
        // Recorded as the file read, another program's change of it would
        // count as taken in: the row never showed it, and the next write of
        // the row's fields would take it out again.
        const QByteArray written = ownWriteSince(uid, task, version->text);
        if (written != version->text) {
            version->text = written;
            version->packed.clear();
            version->size = written.size();
            version->digest = CalCalendarStore::digestOf(written);
        }
    }
    const iCalSync::StoreFileRecord record{version->calendarUid, version->fileName, version->uid, version->size,
                                           qint64(version->inode), version->modified, qint64(version->digest),
                                           version->text, {}, version->packed};
    // Failed, it spoils the caller's unit: rows taken in without the version
    // they came from would make the next write go over the file as it is then.
    if (!iCalSync::keepStoreFileRecord(itemKey, record))
        qWarning().noquote() << "Calendar store: the record of the file of item" << itemKey << "could not be kept";
    else
        forgetJournaledWrite(version->path);
}

void iCalSyncJobs::forgetJournaledWrite(const QString& path)
{
    // A row noted from here on is of a later write.
    if (!m_writeJournal || path.isEmpty() || !m_writeJournal->holdsAny()) return;
    // Only once the record's unit commits: forgotten before, a kill that
    // rolled the record back (an export's links, say) left neither, and the
    // next start took the file, with what another program added since, for
    // the organizer's own write.
    // Not held to the job's end: a first sync's rows, kept to the end, grew
    // the journal by every file of the store, and each went by a delete of
    // its own.
    Transaction::afterUnitsCommit([journal = m_writeJournal, path] { journal->forget(path); });
}

void iCalSyncJobs::recordWrittenFiles(const QList<CalCalendarStore::FileVersion>& written)
{
    const CoreData* data = CoreData::shared();
    if (!data) return;
    for (const CalCalendarStore::FileVersion& version : written) {
        const TaskPtr item = version.task ? data->getTaskWithUID(version.uid) : data->getRootEventWithUID(version.uid);
        if (!item || item->primaryKey() <= 0) continue;
        const iCalSync::StoreFileRecord record{version.calendarUid, version.fileName, version.uid, version.size,
                                               qint64(version.inode), version.modified, qint64(version.digest),
                                               version.text, {}};
        if (!iCalSync::keepStoreFileRecord(item->primaryKey(), record))
            qWarning().noquote() << "Calendar store: the record of the file written for item" << item->primaryKey()
                                 << "could not be kept";
        else
            forgetJournaledWrite(version.path);
    }
}

bool iCalSyncJobs::storeCopiesAreDurable(const char* what, qsizetype count) const
{
    CalError error;
    if (m_iCalStore->flushPendingWrites(&error)) return true;
    logNotDurable(what, count, error);
    return false;
}

bool iCalSyncJobs::storeCopyIsDurable(const char* what, const TaskPtr& item) const
{
    CalError error;
    if (m_iCalStore->flushPendingWrites(&error)) return true;
    logNotDurable(what, item, error);
    return false;
}

bool iCalSyncJobs::saveICalEvent(const TaskPtr& item, const CalEventPtr& record, qint64 scope, bool create)
{
    if (!writeICalEvent(item, record, scope, create)) return false;
    // A series ended before an occurrence goes on under a uid of its own,
    // linked by its own step.
    if (!create && scope != 2) followWrittenUid(item, record->uid(), false);
    if (!create) return true;
    // Inside a batch the new file may not be on the disk yet: no link to it
    // is stored before it is.
    if (!storeCopyIsDurable("the new event", item)) {
        deleteEventOnICal(record, 1);
        return false;
    }
    linkToStoreCopy(item, *record);
    return true;
}

void iCalSyncJobs::tellChangeRefused(const CalCalendarPtr& written, const CalError& error)
{
    // A copy already gone (NotFound) is no refusal; a write with no calendar
    // waits for its calendar and has its own notice.
    if (error.code != CalError::Code::Refused && error.code != CalError::Code::WriteFailed) return;
    // The calendar that refused is the one the store's text names (its uid,
    // or a path in its folder): a move's is the calendar it leaves, not the
    // one it goes to.
    CalCalendarPtr calendar = written;
    for (const CalCalendarPtr& listed : m_iCalStore->calendars())
        if (listed && !listed->uid().isEmpty() && error.text.contains(listed->uid())) calendar = listed;
    if (!calendar) return;
    {
        std::lock_guard lock(m_refusalsToldMutex);
        if (m_refusalsTold.contains(calendar->uid())) return;
        m_refusalsTold.insert(calendar->uid());
    }
    // A refusal's text names the calendar by its uid: the window says it in words.
    const QString reason = error.code == CalError::Code::Refused ? QString() : error.text;
    MainQueue::async([title = calendar->title(), reason] {
        NotificationCenter::defaultCenter().postNotificationName(
            kStoreChangeRefusedNotification, nullptr, {{QStringLiteral("calendar"), title}, {QStringLiteral("reason"), reason}});
    });
}

bool iCalSyncJobs::mayCreateEvent(const TaskPtr& event) const
{
    if (!event) return false;
    if (event->isShared()) return logRefusal("the event", event, "it is shared"), false;
    if (event->isSheduledTask()) return logRefusal("the event", event, "it is a scheduled task"), false;
    return syncEnabled() && hasStoreCalendar(event);
}

// A category the store has no calendar for is the usual state until the
// user links one (a new machine has none): its items stay here, unwritten
// and unlogged, and a later sync takes them in once there is a calendar.
bool iCalSyncJobs::hasStoreCalendar(const TaskPtr& item) const
{
    return storeCalendarOfItem(item) != nullptr;
}

bool iCalSyncJobs::createNewEventOnICal(const TaskPtr& event, qint64 updateREType)
{
    // The group's write asks whether it may (and keeps an owed copy owed).
    if (!event) return false;
    return createNewEventsOnICal({event}, updateREType) == 1;
}

namespace {

// The steps of one group of new store copies, for events and tasks alike.
template <class Record>
struct NewCopySteps {
    const char* kind;  // "events", "tasks"
    std::function<std::shared_ptr<Record>(const QString& uid)> make;
    // Whether the store holds a copy of that uid already.
    std::function<bool(const QString& uid)> holds;
    std::function<bool(const TaskPtr&, const std::shared_ptr<Record>&)> write;
    // When set, writes the whole group at once; true for each copy written.
    std::function<std::vector<bool>(const std::vector<std::pair<TaskPtr, std::shared_ptr<Record>>>&)> writeAll;
    std::function<bool(qsizetype count)> flush;
    std::function<void(const TaskPtr&, const Record&)> link;
    std::function<void(const std::shared_ptr<Record>&)> remove;
};

// A group on its way to the store: its items, their new copies and the
// links they had (an item refused by the store gets its own back).
template <class Record>
struct NamedGroup {
    std::vector<std::pair<TaskPtr, std::shared_ptr<Record>>> copies;
    QStringList formerUids;
};

// Gives each item of the group a new uid with the mark, in the open unit.
// False when a mark could not be written (the unit is spoiled then).
// An item that carries a uid the store holds no copy of (a restored one,
// or one whose store came back empty) is written back under it: to other
// programs and to readers set up on a folder it is the same event, and its
// old copy, should it come back, is that copy, not a second one.
// An item without one whose first copy the store refused before is written
// under the uid it tried then.
template <class Record>
QString uidToWrite(const TaskPtr& item, const NewCopySteps<Record>& steps, const QHash<qint64, QString>& reserved,
                   QSet<QString>* taken)
{
    QString uid = item->iCalUID();
    if (uid.isEmpty()) uid = reserved.value(item->primaryKey());
    // Two items of one group never share a copy: the second gets a uid of its own.
    if (uid.isEmpty() || uid.startsWith(pendingStoreCopyMark) || steps.holds(uid) || taken->contains(uid)) return newStoreUid();
    taken->insert(uid);
    return uid;
}

// Deleted since it was sent: no copy is named, or kept, for it; one left in
// the store would come back as a new item at the next full sync.
bool rowIsGone(const TaskPtr& item)
{
    if (item->primaryKey() < 0) return false;
    RecordGuard guard;
    static CachedStatement statement("SELECT 1 FROM Tasks WHERE primaryKey = ?");
    QueryStatement row(statement);
    row.bind(1, item->primaryKey());
    return !row.nextRow() && !row.failed();
}

template <class Record>
bool markGroup(Transaction& unit, const TaskList& items, const NewCopySteps<Record>& steps,
               const QHash<qint64, QString>& reserved, NamedGroup<Record>* group)
{
    group->copies.reserve(size_t(items.size()));
    QSet<QString> taken;
    for (const TaskPtr& item : items) {
        if (rowIsGone(item)) continue;
        const auto record = steps.make(uidToWrite(item, steps, reserved, &taken));
        unit.keep(item);
        group->formerUids << item->iCalUID();
        if (!item->storeICalLink(pendingStoreCopyMark + record->uid(), item->occurrence())) return false;
        group->copies.emplace_back(item, record);
    }
    return true;
}

// Writes the group's copies and flushes them to the disk; when the disk
// does not take them they leave the store again. True for each copy written.
template <class Record>
std::vector<bool> writeGroup(const NamedGroup<Record>& group, const std::shared_ptr<CalCalendarStore>& store,
                             const NewCopySteps<Record>& steps)
{
    const auto& copies = group.copies;
    std::vector<bool> written(copies.size(), false);
    // The store copies are written outside any unit, so the record lock is
    // held only for the links and not for the file writes.
    CalCalendarStore::WriteBatch batch(store);
    if (steps.writeAll) written = steps.writeAll(copies);
    else
        for (size_t i = 0; i < copies.size(); ++i) written[i] = steps.write(copies[i].first, copies[i].second);
    const bool any = std::find(written.begin(), written.end(), true) != written.end();
    const bool durable = !any || steps.flush(qsizetype(copies.size()));
    batch.commit();
    if (!durable) {
        for (size_t i = 0; i < copies.size(); ++i)
            if (written[i]) steps.remove(copies[i].second);
        std::fill(written.begin(), written.end(), false);
    }
    return written;
}

// Links the copies written (the uid without the mark), in the open unit;
// the items of the others get their former link back. How many were linked.
template <class Record>
int linkGroup(Transaction& unit, const NamedGroup<Record>& group, const std::vector<bool>& written,
              const NewCopySteps<Record>& steps, const QHash<qint64, QString>& reserved)
{
    int count = 0;
    for (size_t i = 0; i < group.copies.size(); ++i) {
        const auto& [item, record] = group.copies[i];
        unit.keep(item);
        const QString& former = group.formerUids.at(qsizetype(i));
        if (written[i] && rowIsGone(item)) {
            qInfo().noquote() << "Calendar store: item" << item->primaryKey() << "was deleted while its first copy"
                              << record->uid() << "was written; the copy is removed";
            steps.remove(record);
        } else if (written[i]) {
            steps.link(item, *record);
            if (reserved.contains(item->primaryKey())) iCalSync::forgetStoreCopyUid(item->primaryKey());
            ++count;
        } else {
            // Through the link, so the record the job's copy was taken of gets it back too.
            if (!item->storeICalLink(former, item->occurrence()))
                qWarning().noquote() << "The mark of" << named(item) << "could not be removed";
            else if (former.isEmpty())
                iCalSync::reserveStoreCopyUid(item->primaryKey(), record->uid());
        }
    }
    return count;
}

// The groups of new copies, named, written, flushed and linked in turn. The
// links of a group and the marks of the next are committed in one unit: a
// crash before it leaves both groups marked, after it the first linked and
// the next marked, as separate units would; each unit is a commit the
// database makes durable, which costs more than the rows it holds.
template <class Record>
int writeNamedGroups(const TaskList& items, qsizetype perUnit, const std::shared_ptr<CalCalendarStore>& store,
                     const NewCopySteps<Record>& steps)
{
    if (items.isEmpty()) return 0;
    const auto namesNotStored = [&](qsizetype count) {
        qWarning().noquote() << "Calendar store: the names of" << count << "new store" << steps.kind
                             << "could not be stored; they are not written";
    };
    const QHash<qint64, QString> reserved = iCalSync::reservedStoreCopyUids();
    NamedGroup<Record> group;
    {
        Transaction unit;
        if (!markGroup(unit, items.mid(0, perUnit), steps, reserved, &group) || !unit.commit()) {
            namesNotStored(qMin(perUnit, items.size()));
            return 0;
        }
    }
    int linked = 0;
    for (qsizetype from = 0; from < items.size(); from += perUnit) {
        const std::vector<bool> written = writeGroup(group, store, steps);
        const TaskList nextGroup = items.mid(from + perUnit, perUnit);
        NamedGroup<Record> next;
        Transaction unit;
        const int count = linkGroup(unit, group, written, steps, reserved);
        const bool marked = markGroup(unit, nextGroup, steps, reserved, &next);
        if (marked && unit.commit()) {
            linked += count;
            group = std::move(next);
            continue;
        }
        // The marks stay: the next start pushes these items again, so their
        // copies go rather than come back as doubles. The next group was not
        // named and waits for the next sync.
        qWarning().noquote() << "Calendar store: the links of" << count << "new store" << steps.kind
                             << "could not be stored; the copies are removed";
        if (!nextGroup.isEmpty()) namesNotStored(nextGroup.size());
        unit.rollback();
        for (size_t i = 0; i < group.copies.size(); ++i)
            if (written[i]) steps.remove(group.copies[i].second);
        break;
    }
    return linked;
}

}  // namespace

// An item a write since the job's start linked to a copy (the start's full
// sync, which a new item's job waits for, writes every item still without
// one), or one sent again by an edit made before its first copy was linked,
// carries that link in its row: another copy would be a second file of it,
// under another uid, and the edit would never reach the store. It is
// written over that copy instead, as its row holds it now, as a change the
// store was owed. Items whose row holds no copy's link are left to write.
TaskList iCalSyncJobs::withoutCopiesMadeSince(const TaskList& items, int* linked)
{
    TaskList left;
    left.reserve(items.size());
    QList<qint64> copied;
    {
        RecordGuard guard;
        // The rows' links read in one statement: one each began and ended a
        // read of the database for every item of a first sync.
        QByteArrayList keys;
        for (const TaskPtr& item : items)
            if (item && item->primaryKey() >= 0) keys << QByteArray::number(item->primaryKey());
        QHash<qint64, QString> links;
        QueryStatement rows("SELECT primaryKey, iCalIdentifier FROM Tasks WHERE primaryKey IN (SELECT value FROM json_each(?))");
        rows.bind(1, QString::fromLatin1("[" + keys.join(',') + "]"));
        while (rows.nextRow())
            links.insert(sqlite3_column_int64(rows.get(), 0),
                         QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(rows.get(), 1))));
        for (const TaskPtr& item : items) {
            if (item && item->primaryKey() >= 0) {
                const auto link = links.constFind(item->primaryKey());
                const QString now = link != links.cend() ? *link : item->iCalUID();
                if (!now.isEmpty() && !now.startsWith(pendingStoreCopyMark) && now != item->iCalUID()) {
                    // A copy gone since (another program deleted it) is not written back.
                    const bool held = item->taskType() == 1 ? m_iCalStore->taskWithUID(now) != nullptr
                                                            : !m_iCalStore->eventFilePath(now).isEmpty();
                    qInfo().noquote() << "Calendar store: item" << item->primaryKey() << "got its copy" << now
                                      << (held ? "since it was sent; its row is written over it"
                                               : "since it was sent; no second one is written");
                    if (held) copied << item->primaryKey();
                    ++*linked;
                    continue;
                }
            }
            left << item;
        }
    }
    for (const qint64 key : copied) {
        // The mark first: the row read after it holds every change it counts.
        const qint64 due = iCalSync::storeWriteDue(key);
        const TaskPtr row = Task::storedWithPrimaryKey(key);
        if (row && row->primaryKey() == key && writeOwedStoreChange(row)) noteWriteDone(key, due);
    }
    return left;
}

// A crash may come at any moment of an export. Each group of new events is
// named first: their uids are committed with a mark before any file is
// written; then the files are written and flushed, and the links committed
// without the mark. A start after a crash finds either no mark (nothing
// written, or all linked) or marked uids, whose files it adopts when they
// are there and whose items it pushes again when they are not: every event
// ends once in the store and once here, never twice.
int iCalSyncJobs::createNewEventsOnICal(const TaskList& sent, qint64 updateREType)
{
    int linked = 0;
    const TaskList events = withoutCopiesMadeSince(sent, &linked);
    TaskList allowed;
    for (const TaskPtr& event : events) {
        if (mayCreateEvent(event))
            allowed << event;
        else if (event && !event->isShared() && !event->isSheduledTask())
            keepCopyOwedIfAway(*m_iCalStore, event);
    }
    NewCopySteps<CalEvent> steps;
    steps.kind = "events";
    steps.make = [](const QString& uid) {
        auto record = CalEvent::event();
        record->setUidOfNewEvent(uid);
        return record;
    };
    steps.holds = [&](const QString& uid) { return !m_iCalStore->eventFilePath(uid).isEmpty(); };
    steps.write = [&](const TaskPtr& event, const CalEventPtr& record) {
        return writeICalEvent(event, record, updateREType, true);
    };
    steps.writeAll = [&](const std::vector<std::pair<TaskPtr, CalEventPtr>>& copies) {
        return writeNewICalEvents(copies, updateREType);
    };
    steps.flush = [&](qsizetype count) { return storeCopiesAreDurable("new store events", count); };
    steps.link = [this](const TaskPtr& event, const CalEvent& record) { linkToStoreCopy(event, record); };
    steps.remove = [&](const CalEventPtr& record) { deleteEventOnICal(record, 1); };
    return linked + writeNamedGroups(allowed, newEventsPerUnit, m_iCalStore, steps);
}

bool iCalSyncJobs::updateEventOnICal(const TaskPtr& event, const CalEventPtr& iCalEvent, qint64 updateREType)
{
    if (!event || !iCalEvent || !syncEnabled()) return false;
    if (event->isSheduledTask()) return logRefusal("the event", event, "it is a scheduled task"), false;
    // A change of what the file does not hold (a tag, a link) writes
    // nothing: another program's file changed by its stamp alone woke its
    // readers and sync tools for nothing.
    iCalEvent->setFileStaysWhenAlike(true);
    return saveICalEvent(event, iCalEvent, updateREType, false);
}

bool iCalSyncJobs::deleteEventOnICal(const CalEventPtr& iCalEvent, qint64 deleteREType)
{
    if (!iCalEvent || !syncEnabled()) return false;
    CalError error;
    if (!m_iCalStore->removeEvent(iCalEvent, storeSpanOfScope(deleteREType), &error)) {
        logWriteFailure(deleteREType == 1   ? "removing the event"
                        : deleteREType == 0 ? "removing an occurrence of the event"
                                            : "removing the later occurrences of the event",
                        iCalEvent->uid(), error);
        tellChangeRefused(iCalEvent->calendar(), error);
        return false;
    }
    return true;
}

bool iCalSyncJobs::createNewTaskOnICal(const TaskPtr& task)
{
    // The group's write asks whether it may (and keeps an owed copy owed).
    if (!task) return false;
    return createNewTasksOnICal({task}) == 1;
}

// As the events: named first, then written and flushed, then linked, in
// groups, so a crash leaves no unknown copy (see createNewEventsOnICal).
int iCalSyncJobs::createNewTasksOnICal(const TaskList& sent)
{
    int linked = 0;
    const TaskList tasks = withoutCopiesMadeSince(sent, &linked);
    TaskList allowed;
    for (const TaskPtr& task : tasks) {
        if (!task) continue;
        if (task->isShared() || categoryIsShared(task)) {
            logRefusal("the task", task, "it is shared");
            continue;
        }
        if (hasStoreCalendar(task))
            allowed << task;
        else
            keepCopyOwedIfAway(*m_iCalStore, task);
    }
    NewCopySteps<CalTask> steps;
    steps.kind = "tasks";
    steps.make = [](const QString& uid) {
        auto record = CalTask::task();
        record->setUidOfNewTask(uid);
        return record;
    };
    steps.holds = [&](const QString& uid) { return m_iCalStore->taskWithUID(uid) != nullptr; };
    steps.writeAll = [&](const std::vector<std::pair<TaskPtr, CalTaskPtr>>& copies) {
        CalTaskList records;
        records.reserve(qsizetype(copies.size()));
        for (const auto& [task, record] : copies) {
            fillICalTask(task, *record, true);
            records << record;
        }
        const QList<CalError> errors = m_iCalStore->saveTasks(records);
        std::vector<bool> written(copies.size(), false);
        for (size_t i = 0; i < copies.size(); ++i) {
            const auto& [task, record] = copies[i];
            written[i] = errors[qsizetype(i)].ok();
            if (written[i]) continue;
            logWriteFailure("creating the task", task, errors[qsizetype(i)]);
            tellChangeRefused(record->calendar() ? record->calendar() : storeCalendarOfItem(task), errors[qsizetype(i)]);
        }
        return written;
    };
    steps.flush = [&](qsizetype count) { return storeCopiesAreDurable("new store tasks", count); };
    steps.link = [this](const TaskPtr& task, const CalTask& record) {
        if (!task->storeICalLink(record.uid(), task->occurrence()))
            qWarning().noquote() << "The link of" << named(task) << "to its store copy could not be stored";
        recordFileTakenIn(task->primaryKey(), record.uid(), true);
        if (m_copiesMadeThisSync) m_copiesMadeThisSync->insert(task->primaryKey());
        if (!CalCalendarStore::calendarOfCopy(record.uid()).isEmpty()) m_rowsMayLinkCopies[1] = true;
    };
    steps.remove = [&](const CalTaskPtr& record) { deleteTaskOnICal(record); };
    return linked + writeNamedGroups(allowed, newEventsPerUnit, m_iCalStore, steps);
}

bool iCalSyncJobs::updateTaskOnICal(const TaskPtr& task, const CalTaskPtr& iCalTask)
{
    if (!task || !iCalTask) return false;
    if (task->isShared() || categoryIsShared(task)) return logRefusal("the task", task, "it is shared"), false;
    if (!syncEnabled()) return false;
    fillICalTask(task, *iCalTask, false);
    iCalTask->setFileStaysWhenAlike(true);  // as an event's
    CalError error;
    if (!m_iCalStore->saveTask(iCalTask, &error)) {
        logWriteFailure("updating the task", task, error);
        tellChangeRefused(iCalTask->calendar() ? iCalTask->calendar() : storeCalendarOfItem(task), error);
        return false;
    }
    followWrittenUid(task, iCalTask->uid(), true);
    return true;
}

void iCalSyncJobs::followWrittenUid(const TaskPtr& item, const QString& written, bool task)
{
    // A move changes the uid the store knows the file by: a copy's uid names
    // the calendar left, and another calendar's file may have the plain one;
    // into a calendar holding the uid already, the moved item is an event of
    // its own there, under a new uid.
    const QString former = item ? item->iCalUID() : QString();
    if (written.isEmpty() || former.isEmpty() || written == former || (!task && item->parentId() != -1)) return;
    // The rows as stored: the job's copy of the item may be older than the row.
    CoreData* data = CoreData::shared();
    const TaskPtr stored = data ? data->taskWithPrimaryKey(item->primaryKey()) : nullptr;
    if (!stored) return;
    TaskList rows{stored};
    if (!task) rows += data->getAllDetachedEventWithParentID(item->primaryKey());
    for (const TaskPtr& row : rows)
        if (row->iCalUID() == former && !row->storeICalLink(written, row->occurrence(), false))
            qWarning().noquote() << "The link of" << named(row) << "to its store copy could not be stored";
    if (!CalCalendarStore::calendarOfCopy(written).isEmpty()) m_rowsMayLinkCopies[task ? 1 : 0] = true;
}

bool iCalSyncJobs::deleteTaskOnICal(const CalTaskPtr& iCalTask)
{
    if (!iCalTask) return false;
    CalError error;
    if (!m_iCalStore->removeTask(iCalTask, &error)) {
        logWriteFailure("removing the task", iCalTask->uid(), error);
        tellChangeRefused(iCalTask->calendar(), error);
        return false;
    }
    return true;
}
