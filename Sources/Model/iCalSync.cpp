/*
 * Keeps in the record store what the calendar store is still owed, so that a quit or kill between
 * a local change and its store write is caught up at the next start. StoreItemsOwed has at most
 * one row per item, with a due counter for owed writes, a deletes-only flag for series, a uid
 * reserved for a refused new copy, and the columns of an owed split. StoreFileRecords holds, per
 * item, the stamps and compressed text of the last file written or read, plus a base kept from a
 * refused change. Owed removals, owed zone rereads and how far each calendar was read go in tables
 * of their own. Callers mark a write before making it and clear it afterwards with the due value
 * they read; every function works through a RecordGuard and returns false when a statement fails.
 */
#include "iCalSync.h"

#include "MainQueue.h"
#include "PackedText.h"
#include "QueryStatement.h"
#include "RecordGuard.h"
#include "RecordStore.h"
#include "Task.h"

#include <QDebug>
#include <QUuid>

// Set while a calendar-store sync runs; waitUntilIdle polls it on the main queue for up to the
// given seconds and returns false with a warning when it is still set.
std::atomic<bool> iCalSyncBusy{false};

bool iCalSync::waitUntilIdle(double seconds)
{
    if (MainQueue::waitWhile([] { return iCalSyncBusy.load(); }, seconds)) return true;
    qWarning() << "The calendar-store sync did not end within" << seconds << "s";
    return false;
}

namespace {
// Per thread, so a hand-over asked for on one worker thread does not affect any other thread.
thread_local bool handsListRecordsOver = false;
}  // namespace

void iCalSync::setListRecordsOnMainThread(bool handOver)
{
    handsListRecordsOver = handOver;
}

bool iCalSync::listRecordsOnMainThread()
{
    // False on the main thread itself: the records are already where they would be handed.
    return handsListRecordsOver && !MainQueue::isMainThread();
}

// --- what the store is still owed ---

namespace {

// One row per item while anything is owed for it: each clear sets its own
// columns to NULL, then the row goes once nothing is left in it.
bool dropRowOwingNothing(qint64 itemKey, const char* failure)
{
    // Deletes the row only when all four owed columns are NULL; for example, a cleared due with a
    // reserved copy uid still set keeps the row.
    QueryStatement drop("DELETE FROM StoreItemsOwed WHERE itemKey = ? AND due IS NULL AND deletesOnly IS NULL "
                        "AND copyUid IS NULL AND splitUid IS NULL");
    drop.bind(1, itemKey);
    return drop.isValid() && drop.execute(failure);
}

// The digest form a refused change kept goes with the change: a record of
// nothing else goes whole, one with its text stays without it.
bool forgetBaseAlone(qint64 itemKey, const char* failure)
{
    // ?1 is bound once and used twice. While a write or split is still owed, neither statement
    // matches and the base is kept.
    const char* const owedNoMore = "itemKey = ?1 AND NOT EXISTS (SELECT 1 FROM StoreItemsOwed WHERE itemKey = ?1 "
                                   "AND (due IS NOT NULL OR splitUid IS NOT NULL))";
    // Rows that hold only a base (no text) go whole; rows with text lose only the base.
    QueryStatement base(QByteArray("DELETE FROM StoreFileRecords WHERE text IS NULL AND ") + owedNoMore);
    base.bind(1, itemKey);
    if (!base.isValid() || !base.execute(failure)) return false;
    QueryStatement digests(QByteArray("UPDATE StoreFileRecords SET base = NULL WHERE base IS NOT NULL AND ") + owedNoMore);
    digests.bind(1, itemKey);
    return digests.isValid() && digests.execute(failure);
}

qint64 raiseStoreWriteMark(qint64 itemKey)
{
    RecordGuard guard;
    // A new row starts at due 1; an existing row with due NULL becomes 1, and one at 3 becomes 4.
    // Raising rather than setting lets clearStoreWriteDue clear only writes up to the value it
    // saw.
    QueryStatement mark("INSERT INTO StoreItemsOwed (itemKey, due) VALUES (?, 1) "
                        "ON CONFLICT(itemKey) DO UPDATE SET due = coalesce(due, 0) + 1");
    mark.bind(1, itemKey);
    // Without the mark the change is kept all the same; only a kill before
    // the store write would let the store's older copy win at the next start.
    if (!mark.isValid() || !mark.execute("Calendar store: the pending store write could not be marked")) return 0;
    // Any other change owes the whole item again.
    QueryStatement whole("UPDATE StoreItemsOwed SET deletesOnly = NULL WHERE itemKey = ?");
    whole.bind(1, itemKey);
    if (!whole.isValid() || !whole.execute("Calendar store: the pending store write could not be marked whole")) return 0;
    // The value read back is what the caller later passes to clearStoreWriteDue; 0 means no mark
    // was made.
    return iCalSync::storeWriteDue(itemKey);
}

}  // namespace

qint64 iCalSync::markStoreWriteDue(const TaskPtr& item)
{
    // An item without a linked copy is marked too: its first copy may be
    // written (of the row before this change) and linked before the
    // change's own write, and a stop between them would leave the store's
    // copy to win. Where it has no copy at the next start the mark is
    // dropped and the item written as new.
    if (!item || item->primaryKey() < 0) return 0;
    return raiseStoreWriteMark(item->primaryKey());
}

qint64 iCalSync::markStoreOccurrenceDeleteDue(const TaskPtr& series)
{
    if (!series) return 0;
    // Owed for such deletes alone until now, or not owed at all.
    const bool deletesAlone =
        storeWriteDue(series->primaryKey()) <= 0 || storeOwesOccurrenceDeletesOnly(series->primaryKey());
    const qint64 due = markStoreWriteDue(series);
    if (due <= 0 || !deletesAlone) return due;
    RecordGuard guard;
    QueryStatement only("INSERT INTO StoreItemsOwed (itemKey, deletesOnly) VALUES (?, 1) "
                        "ON CONFLICT(itemKey) DO UPDATE SET deletesOnly = 1");
    only.bind(1, series->primaryKey());
    // Without it the whole series is written: more than owed, nothing lost.
    if (only.isValid()) (void)only.execute("Calendar store: a series owing deletes alone could not be marked so");
    return due;
}

bool iCalSync::storeOwesOccurrenceDeletesOnly(qint64 itemKey)
{
    RecordGuard guard;
    QueryStatement query("SELECT 1 FROM StoreItemsOwed WHERE itemKey = ? AND deletesOnly IS NOT NULL");
    query.bind(1, itemKey);
    // True only when a row exists and its flag is set; no row means false.
    return query.firstInt64().has_value();
}

qint64 iCalSync::markStoreCopyDue(const TaskPtr& item)
{
    // Only items with no uid yet are marked, i.e. those with no store copy.
    if (!item || item->primaryKey() < 0 || !item->iCalUID().isEmpty()) return 0;
    return raiseStoreWriteMark(item->primaryKey());
}

qint64 iCalSync::storeWriteDue(qint64 itemKey)
{
    RecordGuard guard;
    QueryStatement query("SELECT due FROM StoreItemsOwed WHERE itemKey = ? AND due IS NOT NULL");
    query.bind(1, itemKey);
    // No row, or a row whose due is NULL, both give 0.
    return query.firstInt64().value_or(0);
}

bool iCalSync::clearStoreWriteDue(qint64 itemKey, qint64 due)
{
    RecordGuard guard;
    // Clears only up to the value read before the write: if the mark was read as 2 and a change
    // during the write raised it to 3, clearing with 2 leaves 3 owed.
    QueryStatement clear("UPDATE StoreItemsOwed SET due = NULL WHERE itemKey = ? AND due <= ?");
    clear.bind(1, itemKey).bind(2, due);
    if (!clear.isValid() || !clear.execute("Calendar store: a done store write could not be unmarked")) return false;
    // Does nothing when the write stayed owed, because forgetBaseAlone matches only once no due
    // remains.
    if (!forgetBaseAlone(itemKey, "Calendar store: what a done store write was based on could not be removed")) return false;
    const char* const seriesFailure = "Calendar store: a done series write could not be unmarked";
    // The deletes-only flag goes only with the due, then the row goes if nothing else is owed.
    QueryStatement deletes("UPDATE StoreItemsOwed SET deletesOnly = NULL WHERE itemKey = ? AND due IS NULL");
    deletes.bind(1, itemKey);
    return deletes.isValid() && deletes.execute(seriesFailure) && dropRowOwingNothing(itemKey, seriesFailure);
}

bool iCalSync::keepStoreWriteBase(qint64 itemKey, const QByteArray& base)
{
    // An empty base is refused without writing.
    if (base.isEmpty()) return false;
    RecordGuard guard;
    // Kept only while a write is owed for the item. coalesce keeps the first base, so a second
    // refused change does not replace what the first one started from.
    QueryStatement keep("INSERT INTO StoreFileRecords (itemKey, base) "
                        "SELECT itemKey, ? FROM StoreItemsOwed WHERE itemKey = ? AND due IS NOT NULL "
                        "ON CONFLICT(itemKey) DO UPDATE SET base = coalesce(base, excluded.base)");
    keep.bindBlob(1, base).bind(2, itemKey);
    return keep.isValid() && keep.execute("Calendar store: what a refused store write was based on could not be kept");
}

namespace {

QByteArray columnBlob(sqlite3_stmt* query, int column)
{
    // SQLite returns a null pointer for NULL and for a zero-length blob; both give an empty array.
    const void* bytes = sqlite3_column_blob(query, column);
    return bytes ? QByteArray(static_cast<const char*>(bytes), sqlite3_column_bytes(query, column)) : QByteArray();
}

}  // namespace

// The text goes compressed: most files are a few hundred bytes of
// repeated property names, and the fastest level keeps a first sync of
// tens of thousands of files about as quick as without.
bool iCalSync::keepStoreFileRecord(qint64 itemKey, const StoreFileRecord& record)
{
    // Keys of 0 or less and empty text are refused.
    if (itemKey <= 0 || record.text.isEmpty()) return false;
    // Kept once per file a sync writes or takes in: prepared once.
    // An upsert keeps the row's base without reading it first.
    static CachedStatement statement(
        "INSERT INTO StoreFileRecords (itemKey, calendarUid, fileName, uid, size, inode, modified, digest, text) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (itemKey) DO UPDATE SET calendarUid = excluded.calendarUid, "
        "fileName = excluded.fileName, uid = excluded.uid, size = excluded.size, inode = excluded.inode, "
        "modified = excluded.modified, digest = excluded.digest, text = excluded.text");
    RecordGuard guard;
    QueryStatement keep(statement);
    keep.bind(1, itemKey).bind(2, record.calendarUid).bind(3, record.fileName).bind(4, record.uid);
    keep.bind(5, record.size).bind(6, record.inode).bind(7, record.modified).bind(8, record.digest);
    // Already packed bytes are stored as given; otherwise the text is packed here.
    keep.bindBlob(9, record.packed.isEmpty() ? packText(record.text) : record.packed);
    return keep.isValid() && keep.execute("Calendar store: the record of a file taken in could not be kept");
}

std::optional<iCalSync::StoreFileRecord> iCalSync::storeFileRecord(qint64 itemKey)
{
    static CachedStatement statement("SELECT calendarUid, fileName, uid, size, inode, modified, digest, text, base "
                                     "FROM StoreFileRecords WHERE itemKey = ?");
    RecordGuard guard;
    QueryStatement query(statement);
    query.bind(1, itemKey);
    if (!query.nextRow()) return std::nullopt;
    sqlite3_stmt* row = query.get();
    StoreFileRecord record;
    record.calendarUid = RecordStore::columnText(row, 0);
    record.fileName = RecordStore::columnText(row, 1);
    record.uid = RecordStore::columnText(row, 2);
    // A NULL size reads as -1, telling it apart from an empty file; the other integer columns read
    // NULL as 0.
    record.size = sqlite3_column_type(row, 3) == SQLITE_NULL ? -1 : sqlite3_column_int64(row, 3);
    record.inode = sqlite3_column_int64(row, 4);
    record.modified = sqlite3_column_int64(row, 5);
    record.digest = sqlite3_column_int64(row, 6);
    const QByteArray packed = columnBlob(row, 7);
    if (!packed.isEmpty()) {
        record.text = unpackText(packed);
        // Damaged: no text is better than a wrong one (the write then goes
        // over the file as it is now).
        if (record.text.isEmpty()) qWarning() << "Calendar store: the record of item" << itemKey << "could not be read";
    }
    // Read whether or not the text could be unpacked; NULL gives an empty base.
    record.base = columnBlob(row, 8);
    return record;
}

// A record outlives its item only while something may still bring the
// item back under its key: a write or split still owed, or a category set
// aside until its calendar returns. Called at a run's first full sync.
bool iCalSync::forgetRecordsOfDeletedItems()
{
    RecordGuard guard;
    // Three conditions keep a record of an item gone from Tasks: a write or split still owed, or a
    // primaryKey listed in the items of a set-aside calendar's JSON rows.
    QueryStatement sweep(
        "DELETE FROM StoreFileRecords WHERE itemKey NOT IN (SELECT primaryKey FROM Tasks) "
        "AND itemKey NOT IN (SELECT itemKey FROM StoreItemsOwed WHERE due IS NOT NULL OR splitUid IS NOT NULL) "
        "AND itemKey NOT IN (SELECT json_extract(item.value, '$.primaryKey') "
        "FROM StoreCalendarsSetAside, json_each(StoreCalendarsSetAside.rows, '$.items') AS item "
        "WHERE json_extract(item.value, '$.primaryKey') IS NOT NULL)");
    return sweep.isValid() && sweep.execute("Calendar store: the records of deleted items could not be removed");
}

QHash<qint64, iCalSync::StoreFileStamp> iCalSync::storeFileRecordStamps()
{
    QHash<qint64, StoreFileStamp> stamps;
    RecordGuard guard;
    // Only records with text are listed; a NULL size reads as 0 here, unlike storeFileRecord's -1.
    QueryStatement query("SELECT itemKey, calendarUid, size, digest FROM StoreFileRecords WHERE text IS NOT NULL");
    while (query.nextRow())
        stamps.insert(sqlite3_column_int64(query.get(), 0),
                      {RecordStore::columnText(query.get(), 1), sqlite3_column_int64(query.get(), 2),
                       sqlite3_column_int64(query.get(), 3)});
    return stamps;
}

bool iCalSync::reserveStoreCopyUid(qint64 itemKey, const QString& uid)
{
    // Negative keys and empty uids are refused; a later reservation replaces an earlier uid.
    if (itemKey < 0 || uid.isEmpty()) return false;
    RecordGuard guard;
    QueryStatement keep("INSERT INTO StoreItemsOwed (itemKey, copyUid) VALUES (?, ?) "
                        "ON CONFLICT(itemKey) DO UPDATE SET copyUid = excluded.copyUid");
    keep.bind(1, itemKey).bind(2, uid);
    return keep.isValid() && keep.execute("Calendar store: the uid of a refused new store copy could not be kept");
}

QHash<qint64, QString> iCalSync::reservedStoreCopyUids()
{
    QHash<qint64, QString> uids;
    RecordGuard guard;
    QueryStatement query("SELECT itemKey, copyUid FROM StoreItemsOwed WHERE copyUid IS NOT NULL");
    while (query.nextRow()) uids.insert(sqlite3_column_int64(query.get(), 0), RecordStore::columnText(query.get(), 1));
    return uids;
}

bool iCalSync::forgetStoreCopyUid(qint64 itemKey)
{
    RecordGuard guard;
    const char* const failure = "Calendar store: the uid kept for a new store copy could not be removed";
    QueryStatement forget("UPDATE StoreItemsOwed SET copyUid = NULL WHERE itemKey = ?");
    forget.bind(1, itemKey);
    // The row goes only if nothing else is still owed for the item.
    return forget.isValid() && forget.execute(failure) && dropRowOwingNothing(itemKey, failure);
}

QList<std::pair<qint64, qint64>> iCalSync::storeWritesDue()
{
    QList<std::pair<qint64, qint64>> marks;
    RecordGuard guard;
    // Pairs of item key and due value, in key order; each due is the value to pass to
    // clearStoreWriteDue once that write is done.
    QueryStatement query("SELECT itemKey, due FROM StoreItemsOwed WHERE due IS NOT NULL ORDER BY itemKey");
    while (query.nextRow()) marks.append({sqlite3_column_int64(query.get(), 0), sqlite3_column_int64(query.get(), 1)});
    return marks;
}

namespace {

QString withoutPendingMark(const QString& uid)
{
    // The pending prefix is stripped so a removal or split matches the bare uid the store uses.
    return uid.startsWith(pendingStoreCopyMark) ? uid.mid(pendingStoreCopyMark.size()) : uid;
}

// Inside the caller's unit: a record that cannot be written spoils it (the
// failed step does), so no delete is kept without the removal it owes.
bool recordStoreRemoval(iCalSync::StoreRemoval kind, const QString& uid)
{
    const QString bare = withoutPendingMark(uid);
    // With no uid there is no store copy to remove, so nothing is recorded and the unit is not
    // spoiled.
    if (bare.isEmpty()) return true;
    RecordGuard guard;
    // OR IGNORE skips rather than fails a row the table refuses, so a refused row does not spoil
    // the caller's unit.
    QueryStatement record("INSERT OR IGNORE INTO StoreRemovals (kind, uid) VALUES (?, ?)");
    record.bind(1, qint64(kind)).bind(2, bare);
    return record.isValid() && record.execute("Calendar store: an owed removal could not be recorded");
}

}  // namespace

bool iCalSync::recordStoreCalendarRemoval(const QString& uid)
{
    return recordStoreRemoval(StoreRemoval::Calendar, uid);
}

bool iCalSync::recordStoreItemRemoval(const TaskPtr& item)
{
    // Only kinds 0 (event) and 1 (task) have store copies; other kinds record nothing and succeed.
    if (!item || (item->taskType() != 0 && item->taskType() != 1)) return true;
    QString uid = item->iCalUID();
    // Its first copy may be under way, named in the row only: that copy goes.
    if ((uid.isEmpty() || uid.startsWith(pendingStoreCopyMark)) && item->primaryKey() >= 0) {
        RecordGuard guard;
        QueryStatement row("SELECT iCalIdentifier FROM Tasks WHERE primaryKey = ?");
        row.bind(1, item->primaryKey());
        if (row.nextRow()) {
            const QString named = RecordStore::columnText(row.get(), 0);
            if (named.startsWith(pendingStoreCopyMark)) uid = named;
        }
    }
    return recordStoreRemoval(item->taskType() == 0 ? StoreRemoval::Event : StoreRemoval::Task, uid);
}

QList<std::pair<QString, iCalSync::StoreRemoval>> iCalSync::storeRemovalsDue()
{
    QList<std::pair<QString, StoreRemoval>> owed;
    RecordGuard guard;
    // Calendars first: removing one takes its items with it.
    QueryStatement query("SELECT uid, kind FROM StoreRemovals WHERE kind IN (0, 1, 2) ORDER BY kind, uid");
    while (query.nextRow())
        owed.append({RecordStore::columnText(query.get(), 0), StoreRemoval(sqlite3_column_int64(query.get(), 1))});
    // A failed read returns nothing rather than a partial list.
    if (query.failed()) owed.clear();
    return owed;
}

QStringList iCalSync::storeCalendarRemovalsDue()
{
    QStringList uids;
    for (const auto& [uid, kind] : storeRemovalsDue())
        if (kind == StoreRemoval::Calendar) uids << uid;
    return uids;
}

bool iCalSync::clearStoreRemoval(StoreRemoval kind, const QString& uid)
{
    RecordGuard guard;
    QueryStatement clear("DELETE FROM StoreRemovals WHERE kind = ? AND uid = ?");
    // Stripped like the recorded uid, so a uid still carrying the pending mark clears its row.
    clear.bind(1, qint64(kind)).bind(2, withoutPendingMark(uid));
    return clear.isValid() && clear.execute("Calendar store: a done removal could not be unrecorded");
}

bool iCalSync::recordZoneRereadOwed()
{
    RecordGuard guard;
    // Each call adds a row; zoneRereadsOwed reads the highest mark.
    QueryStatement record("INSERT INTO StoreZoneRereads DEFAULT VALUES");
    return record.isValid() && record.execute("Calendar store: the owed read of events for the new zone could not be recorded");
}

QList<iCalSync::RecordedTaskDue> iCalSync::recordedStoreTaskDues()
{
    RecordGuard guard;
    QueryStatement query("SELECT t.primaryKey, t.dueEnd, t.startTime, r.text FROM Tasks t "
                         "JOIN StoreFileRecords r ON r.itemKey = t.primaryKey "
                         "WHERE t.taskType = 1 AND t.hasDue = 1 AND t.iCalIdentifier != '' AND r.text IS NOT NULL");
    QList<RecordedTaskDue> dues;
    while (query.nextRow()) {
        sqlite3_stmt* row = query.get();
        RecordedTaskDue due{sqlite3_column_int64(row, 0), sqlite3_column_double(row, 1), sqlite3_column_double(row, 2),
                            unpackText(columnBlob(row, 3))};
        if (!due.text.isEmpty()) dues << std::move(due);
    }
    return dues;
}

bool iCalSync::moveTaskDueReading(const RecordedTaskDue& due, double moved, double startMoved)
{
    RecordGuard guard;
    static CachedStatement statement(
        "UPDATE Tasks SET dueEnd = ?1, startTime = ?4 WHERE primaryKey = ?2 AND dueEnd = ?3 AND startTime = ?5");
    QueryStatement update(statement);
    update.bind(2, due.itemKey);
    RecordStore::bindDouble(update.get(), 1, moved);
    RecordStore::bindDouble(update.get(), 3, due.reading);
    RecordStore::bindDouble(update.get(), 4, startMoved);
    RecordStore::bindDouble(update.get(), 5, due.startReading);
    return update.isValid() && update.execute("the due of a store task could not be stored on the new clock");
}

qint64 iCalSync::zoneRereadsOwed()
{
    RecordGuard guard;
    QueryStatement query("SELECT coalesce(max(mark), 0) FROM StoreZoneRereads");
    // 0 when nothing is owed; callers pass this value to clearZoneRereads.
    return query.nextRow() ? sqlite3_column_int64(query.get(), 0) : 0;
}

bool iCalSync::clearZoneRereads(qint64 upTo)
{
    // A mark of 0 or less means nothing was owed, so there is nothing to delete.
    if (upTo <= 0) return true;
    RecordGuard guard;
    // Only marks up to the value read are cleared, so a reread recorded during the read stays
    // owed.
    QueryStatement clear("DELETE FROM StoreZoneRereads WHERE mark <= ?");
    clear.bind(1, upTo);
    return clear.isValid() && clear.execute("Calendar store: the done read of events for the new zone could not be unrecorded");
}

QHash<QString, qint64> iCalSync::storeReadMarks(const QString& root)
{
    QHash<QString, qint64> marks;
    RecordGuard guard;
    QueryStatement query("SELECT calendarUid, modified FROM StoreReadMarks WHERE root = ?");
    query.bind(1, root);
    while (query.nextRow()) marks.insert(RecordStore::columnText(query.get(), 0), sqlite3_column_int64(query.get(), 1));
    return marks;
}

bool iCalSync::keepStoreReadMarks(const QString& root, const QHash<QString, qint64>& newest)
{
    RecordGuard guard;
    // One statement per calendar; the loop stops at the first failure and returns false.
    for (auto mark = newest.constBegin(); mark != newest.constEnd(); ++mark) {
        QueryStatement keep("INSERT OR REPLACE INTO StoreReadMarks (root, calendarUid, modified) VALUES (?, ?, ?)");
        keep.bind(1, root).bind(2, mark.key()).bind(3, mark.value());
        if (!keep.isValid() || !keep.execute("Calendar store: how far the store was read could not be kept")) return false;
    }
    return true;
}

bool iCalSync::recordStoreSplit(const StoreSplit& split)
{
    RecordGuard guard;
    // A split's columns go in together or not at all (the table's check): a
    // record missing one is refused.
    QueryStatement record("INSERT INTO StoreItemsOwed (itemKey, splitUid, splitOccurrence, splitTz, splitRestUid) "
                          "VALUES (?, ?, ?, ?, ?) ON CONFLICT(itemKey) DO UPDATE SET "
                          "(splitUid, splitOccurrence, splitTz, splitRestUid) = "
                          "(excluded.splitUid, excluded.splitOccurrence, excluded.splitTz, excluded.splitRestUid)");
    // The split's uid is stored without the pending mark.
    record.bind(1, split.seriesKey).bind(2, withoutPendingMark(split.uid));
    // The date is bound only on a valid statement; a new split replaces all four columns of an
    // earlier one at once.
    if (record.isValid()) RecordStore::bindDate(record.get(), 3, split.occurrence);
    record.bind(4, split.tz).bind(5, split.restUid);
    return record.isValid() && record.execute("Calendar store: an owed split could not be recorded");
}

QList<iCalSync::StoreSplit> iCalSync::storeSplitsDue()
{
    QList<StoreSplit> owed;
    RecordGuard guard;
    QueryStatement query("SELECT itemKey, splitUid, splitOccurrence, splitTz, splitRestUid FROM StoreItemsOwed "
                         "WHERE splitUid IS NOT NULL ORDER BY itemKey");
    while (query.nextRow())
        owed.append({sqlite3_column_int64(query.get(), 0), RecordStore::columnText(query.get(), 1),
                     RecordStore::columnDate(query.get(), 2), sqlite3_column_int64(query.get(), 3),
                     RecordStore::columnText(query.get(), 4)});
    // A failed read returns nothing rather than a partial list.
    if (query.failed()) owed.clear();
    return owed;
}

bool iCalSync::clearStoreSplit(qint64 seriesKey)
{
    RecordGuard guard;
    const char* const failure = "Calendar store: a done split could not be unrecorded";
    QueryStatement clear("UPDATE StoreItemsOwed SET splitUid = NULL, splitOccurrence = NULL, splitTz = NULL, "
                         "splitRestUid = NULL WHERE itemKey = ?");
    clear.bind(1, seriesKey);
    // The base is dropped after the row, once no write or split remains that could need it.
    if (!clear.isValid() || !clear.execute(failure) || !dropRowOwingNothing(seriesKey, failure)) return false;
    return forgetBaseAlone(seriesKey, "Calendar store: what a done split was based on could not be removed");
}

bool iCalSync::keepStoreSplitBase(qint64 seriesKey, const QByteArray& base)
{
    if (base.isEmpty()) return false;
    RecordGuard guard;
    // Kept only while a split is owed; as with write bases, the first base kept wins.
    QueryStatement keep("INSERT INTO StoreFileRecords (itemKey, base) "
                        "SELECT itemKey, ? FROM StoreItemsOwed WHERE itemKey = ? AND splitUid IS NOT NULL "
                        "ON CONFLICT(itemKey) DO UPDATE SET base = coalesce(base, excluded.base)");
    keep.bindBlob(1, base).bind(2, seriesKey);
    return keep.isValid() && keep.execute("Calendar store: what a waiting split was based on could not be kept");
}
