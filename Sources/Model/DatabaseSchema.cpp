#include "DatabaseSchema.h"

#include <sqlite3.h>

namespace {

// The table of owed removals before they were keyed by kind as well.
constexpr const char* retiredRemovalTable = "StoreCalendarRemovals";
constexpr const char* retiredBaseTable = "StoreWriteBases";
// The tables of what an item is owed before one row per item held it all,
// each with the text that moves its rows into that row.
constexpr const char* retiredOwedTables[][2] = {
    {"StoreItemWrites", "INSERT INTO StoreItemsOwed (itemKey, due) SELECT itemKey, coalesce(due, 1) FROM StoreItemWrites "
                        "WHERE true ON CONFLICT(itemKey) DO UPDATE SET due = max(coalesce(due, 0), excluded.due)"},
    {"StoreOccurrenceDeletes", "INSERT INTO StoreItemsOwed (itemKey, deletesOnly) SELECT itemKey, 1 FROM StoreOccurrenceDeletes "
                               "WHERE true ON CONFLICT(itemKey) DO UPDATE SET deletesOnly = 1"},
    {"StoreCopyUids", "INSERT INTO StoreItemsOwed (itemKey, copyUid) SELECT itemKey, uid FROM StoreCopyUids "
                      "WHERE uid IS NOT NULL ON CONFLICT(itemKey) DO UPDATE SET copyUid = coalesce(copyUid, excluded.copyUid)"},
    {"StoreSplits", "INSERT INTO StoreItemsOwed (itemKey, splitUid, splitOccurrence, splitTz, splitRestUid) "
                    "SELECT seriesKey, uid, occurrence, tz, restUid FROM StoreSplits WHERE true "
                    "ON CONFLICT(itemKey) DO UPDATE SET (splitUid, splitOccurrence, splitTz, splitRestUid) = "
                    "(excluded.splitUid, excluded.splitOccurrence, excluded.splitTz, excluded.splitRestUid) "
                    "WHERE splitUid IS NULL"},
};

struct Column {
    const char* name;
    const char* type;
    const char* defaultValue;  // nullptr: no DEFAULT clause
};

QList<QString> addColumns(const char* table, std::initializer_list<Column> columns)
{
    QList<QString> statements;
    statements.reserve(static_cast<qsizetype>(columns.size()));
    for (const Column& column : columns) {
        QString sql = QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                          .arg(QLatin1String(table), QLatin1String(column.name), QLatin1String(column.type));
        if (column.defaultValue) sql += QStringLiteral(" DEFAULT ") + QLatin1String(column.defaultValue);
        statements.append(sql + QLatin1Char(';'));
    }
    return statements;
}

bool tableThere(sqlite3* database, const char* name)
{
    bool there = false;
    sqlite3_stmt* query = nullptr;
    if (database && sqlite3_prepare_v2(database, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", -1,
                                       &query, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(query, 1, name, -1, SQLITE_STATIC);
        there = sqlite3_step(query) == SQLITE_ROW;
    }
    sqlite3_finalize(query);
    return there;
}

}  // namespace

QList<QString> DatabaseSchema::settingTableChanges()
{
    return addColumns("Settings", {
        {"showWarningTask2Event", "NUMERIC", "1"},
        {"showWarningEvent2Task", "NUMERIC", "1"},
        {"showWarningDeleteTag", "NUMERIC", "1"},
        {"zvwToken", "TEXT", nullptr},
        {"zvwTokenTime", "NUMERIC", "0"},
        {"showWarningSetDefault", "NUMERIC", "1"},
        {"zvwDeletedTag", "TEXT", nullptr},
        {"lastUpdate", "NUMERIC", "0"},
        {"hasChanges", "NUMERIC", "1"},
        {"showWarningChangeTaskOrder", "NUMERIC", "1"},
        {"lastUpdateWork", "NUMERIC", "0"},
        {"dockStatus", "NUMERIC", "0"},
        {"isPinned", "NUMERIC", "0"},
        {"hasRightPage", "NUMERIC", "0"},
        {"isCategoryCollapsed", "NUMERIC", "0"},
        {"isListCollapsed", "NUMERIC", "0"},
        {"listType", "NUMERIC", "0"},
        {"showWarningAddRepeatTask", "NUMERIC", "1"},
        {"doRestore", "NUMERIC", "0"},
        {"isNoteCollapsed", "NUMERIC", "0"},
        {"startUpWizard", "NUMERIC", "1"},
        {"showActiveTaskOnly", "NUMERIC", "0"},
        {"isWarningForCopyToLink", "NUMERIC", "1"},
        {"isWeekPlannerPinned", "NUMERIC", "0"},
        {"isMonthPlannerPinned", "NUMERIC", "0"},
        {"isIconShowing", "NUMERIC", "1"},
        {"tzSupport", "NUMERIC", "0"},
        {"currentTZ", "NUMERIC", "-1"},
        {"hideDoneToday", "NUMERIC", "0"},
        {"snoozeVal", "NUMERIC", "900"},
        {"mustDo", "NUMERIC", "0"},
        {"defaultTaskAlert", "TEXT", "NULL"},
        {"defaultEventAlert", "TEXT", "NULL"},
    });
}

QList<QString> DatabaseSchema::tagTableCreation()
{
    return {QStringLiteral("CREATE TABLE IF NOT EXISTS Tag (primaryKey INTEGER PRIMARY KEY, tagName TEXT);")};
}

QList<QString> DatabaseSchema::tagTableChanges()
{
    return addColumns("Tag", {{"zvwKey", "NUMERIC", nullptr}});
}

QList<QString> DatabaseSchema::linkTableCreation()
{
    return {QStringLiteral(
        "CREATE TABLE IF NOT EXISTS Links (primaryKey INTEGER PRIMARY KEY, rootId INTEGER, targetId INTEGER);")};
}

QList<QString> DatabaseSchema::linkTableChanges()
{
    return addColumns("Links", {
        {"createdDate", "NUMERIC", "NULL"},
        {"updatedDate", "NUMERIC", "NULL"},
        {"zvwKey", "NUMERIC", nullptr},
        {"status", "NUMERIC", "0"},
    });
}

QList<QString> DatabaseSchema::urlTableCreation()
{
    return {QStringLiteral(
        "CREATE TABLE IF NOT EXISTS URLs (primaryKey INTEGER PRIMARY KEY AUTOINCREMENT, urlString TEXT, "
        "status NUMERIC, updatedTime NUMERIC, zvwKey NUMERIC);")};
}

QList<QString> DatabaseSchema::commentTableCreation()
{
    return {QStringLiteral(
        "CREATE TABLE IF NOT EXISTS Comments (primaryKey INTEGER PRIMARY KEY AUTOINCREMENT, content TEXT, "
        "status NUMERIC, createdTime NUMERIC, updatedTime NUMERIC, zvwKey NUMERIC, itemId NUMERIC, "
        "commetorLastName TEXT, commetorFirstName TEXT, isOwner NUMERIC, cmtType NUMERIC);")};
}

QList<QString> DatabaseSchema::taskTableChanges()
{
    return addColumns("Tasks", {
        {"hasChanges", "NUMERIC", "1"},
        {"notes", "TEXT", "NULL"},
        {"isShared", "NUMERIC", "0"},
        {"tz", "NUMERIC", nullptr},
        {"stask", "NUMERIC", "0"},
        {"assigneeEmail", "TEXT", "NULL"},
        {"delegateStatus", "NUMERIC", "0"},
        {"delegateDate", "NUMERIC", "0"},
        // Rows of earlier databases hold the machine's clock, as before.
        {"fileZoneClock", "NUMERIC", "0"},
    }) + QList<QString>{
        // New items take the highest order + 1, and the web sync finds items
        // by their server id: without these every insert and look-up reads
        // the whole table.
        QStringLiteral("CREATE INDEX IF NOT EXISTS TasksByOrder ON Tasks (taskOrder)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS TasksByWebId ON Tasks (zvwId)"),
    };
}

QList<QString> DatabaseSchema::calendarTableChanges()
{
    return addColumns("Calendars", {
        {"iCalDirectory", "TEXT", nullptr},
        {"taskOrEvent", "NUMERIC", "0"},
        {"typeOfCal", "TEXT", nullptr},
        {"isTransparent", "NUMERIC", "0"},
        {"extraStatus", "NUMERIC", "0"},
        {"ownerName", "TEXT", nullptr},
        {"sharedStatus", "NUMERIC", "1"},
        {"hasShared", "NUMERIC", "0"},
    });
}

// The item creations sent to the web service and not answered yet: one row
// per request, the time it went (stored form, whole seconds) and the keys of
// its items joined by ",". The protocol has no request key: a creation whose
// answer was lost is found among what the service made, not sent again.
QList<QString> DatabaseSchema::taskCreationMarks()
{
    return {QStringLiteral("CREATE TABLE IF NOT EXISTS WebCreationsSent (primaryKey INTEGER PRIMARY KEY, "
                           "sentTime NUMERIC, itemKeys TEXT);")};
}

// One row per item that came from the web service or went up to it: the
// digest of the fields (ZVWSync::serviceFieldsDigest) and the order of the
// last copy the service held as far as this side knows, under the server id
// it had then. An item without a row (a database older than the table)
// merges as before until its next copy is taken in. The order is NULL when
// the last exchange did not carry it.
QList<QString> DatabaseSchema::webCopyBases()
{
    return {QStringLiteral("CREATE TABLE IF NOT EXISTS WebCopyBases (itemKey INTEGER PRIMARY KEY, "
                           "zvwId INTEGER NOT NULL, digest BLOB NOT NULL, orderNumber INTEGER);")};
}

// The removals the store is owed, one row per kind and uid (0 a calendar, 1
// an event with all its occurrences, 2 a task): an event, a task and a
// calendar may share a uid, and each removal is recorded and ended on its
// own. Earlier databases kept them in StoreCalendarRemovals keyed by the
// uid alone; its rows move over, and the old table goes. They run only on a
// database that still has the old table (the kind column of the oldest
// fails as already there on the others).
//
// The copy and the drop are one text: SQLite runs no statement of it after
// one that failed, so the old table goes only once its rows are over, and a
// copy that failed (a full disk, the kind column missing) keeps it, whole,
// for the next start to try again. A copy made twice adds nothing.
QList<QString> DatabaseSchema::storeRemovalKinds()
{
    return addColumns(retiredRemovalTable, {{"kind", "INTEGER", "0"}}) + QList<QString>{
        QStringLiteral("INSERT OR IGNORE INTO StoreRemovals (kind, uid) "
                       "SELECT coalesce(kind, 0), uid FROM StoreCalendarRemovals WHERE uid IS NOT NULL; "
                       "DROP TABLE IF EXISTS StoreCalendarRemovals;"),
    };
}

// Earlier databases (and backups) kept only the digests of the version a
// refused change was based on, in a table of their own: each becomes a
// record holding them, and the old table goes in the same text, once its
// rows are over.
QList<QString> DatabaseSchema::storeWriteBasesToRecords()
{
    return {QStringLiteral("INSERT OR IGNORE INTO StoreFileRecords (itemKey, base) SELECT itemKey, base FROM %1; "
                           "DROP TABLE IF EXISTS %1;").arg(QLatin1String(retiredBaseTable))};
}

// Earlier databases (and backups) kept what an item is owed in a table per
// thing owed: a write's count, a series owing deletes alone, a refused first
// copy's uid, a split. Each table still there moves into the one row per
// item, and goes in the same text, once its rows are over. A copy made again
// (the one before failed) lowers no count, and keeps a uid or split the row
// holds already.
QList<QString> DatabaseSchema::storeOwedPerItem(sqlite3* database)
{
    QList<QString> moves;
    for (const auto& [table, move] : retiredOwedTables)
        if (tableThere(database, table))
            moves << QStringLiteral("%1; DROP TABLE IF EXISTS %2;").arg(QLatin1String(move), QLatin1String(table));
    return moves;
}

QList<QString> DatabaseSchema::storeSyncTableCreation(sqlite3* database)
{
    return QList<QString>{
        // What each item (a root event, a task) is still owed, one row while
        // anything is: the count of its owed write (iCalSync::markStoreWriteDue),
        // whether that write is only deletes of single occurrences
        // (markStoreOccurrenceDeleteDue), the uid a refused first copy was
        // written under (reserveStoreCopyUid), and a split owed with the item
        // as its new root (recordStoreSplit), whose columns are all set or
        // all NULL.
        QStringLiteral("CREATE TABLE IF NOT EXISTS StoreItemsOwed (itemKey INTEGER PRIMARY KEY, due INTEGER, "
                       "deletesOnly INTEGER, copyUid TEXT, splitUid TEXT, splitOccurrence REAL, splitTz INTEGER, "
                       "splitRestUid TEXT, CHECK ((splitUid IS NULL) = (splitOccurrence IS NULL) "
                       "AND (splitUid IS NULL) = (splitTz IS NULL) AND (splitUid IS NULL) = (splitRestUid IS NULL)));"),
        // Of each item taken in from a file or written to one: that file's
        // version (iCalSync::StoreFileRecord). Its text is compressed.
        QStringLiteral("CREATE TABLE IF NOT EXISTS StoreFileRecords (itemKey INTEGER PRIMARY KEY, calendarUid TEXT, "
                       "fileName TEXT, uid TEXT, size INTEGER, inode INTEGER, modified INTEGER, digest INTEGER, "
                       "text BLOB, base BLOB);"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS StoreRemovals (kind INTEGER NOT NULL, uid TEXT NOT NULL, "
                       "PRIMARY KEY (kind, uid));"),
        // A change of how rows hold their times that a full sync has not yet
        // followed, one row each. The marks of an earlier version, kept among
        // the removals under kind 3, move over as one owed read.
        QStringLiteral("CREATE TABLE IF NOT EXISTS StoreZoneRereads (mark INTEGER PRIMARY KEY AUTOINCREMENT);"),
        QStringLiteral("INSERT INTO StoreZoneRereads (mark) SELECT NULL FROM StoreRemovals WHERE kind = 3 LIMIT 1; "
                       "DELETE FROM StoreRemovals WHERE kind = 3;"),
        // The rows of a category whose calendar went away, until it comes
        // back (CategorySetAside).
        QStringLiteral("CREATE TABLE IF NOT EXISTS StoreCalendarsSetAside (calendarUid TEXT PRIMARY KEY, rows TEXT NOT NULL);"),
        // Of each calendar of a store root: the newest modification among its
        // event files that a full sync read (iCalSync::storeReadMarks).
        QStringLiteral("CREATE TABLE IF NOT EXISTS StoreReadMarks (root TEXT NOT NULL, calendarUid TEXT NOT NULL, "
                       "modified INTEGER NOT NULL, PRIMARY KEY (root, calendarUid));"),
    } + (tableThere(database, retiredRemovalTable) ? storeRemovalKinds() : QList<QString>{})
      + (tableThere(database, retiredBaseTable) ? storeWriteBasesToRecords() : QList<QString>{})
      + storeOwedPerItem(database);
}

namespace {

bool exec(sqlite3* database, const QByteArray& sql, QString* problem)
{
    char* error = nullptr;
    if (sqlite3_exec(database, sql.constData(), nullptr, nullptr, &error) == SQLITE_OK) return true;
    if (problem) *problem = QString::fromUtf8(error ? error : "unknown error");
    sqlite3_free(error);
    return false;
}

// The texts of the first column the query gives, bound to one name.
QList<QByteArray> texts(sqlite3* database, const char* sql, const char* name)
{
    QList<QByteArray> found;
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(database, sql, -1, &query, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(query, 1, name, -1, SQLITE_STATIC);
        while (sqlite3_step(query) == SQLITE_ROW)
            found << QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)));
    }
    sqlite3_finalize(query);
    return found;
}

}  // namespace

bool DatabaseSchema::guardKeysFromReuse(sqlite3* database, QString* problem)
{
    for (const char* table : {"Tasks", "Calendars", "Tag"}) {
        const QList<QByteArray> made = texts(database, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?", table);
        if (made.isEmpty()) continue;
        const QByteArray& creation = made.first();
        if (creation.toUpper().contains("AUTOINCREMENT")) continue;
        const qsizetype columns = creation.indexOf('(');
        const qsizetype key = creation.indexOf("primaryKey INTEGER PRIMARY KEY");
        if (columns < 0 || key < 0) {
            if (problem) *problem = QStringLiteral("the table %1 has no key column to guard").arg(QLatin1String(table));
            return false;
        }
        QByteArray guarded = creation;
        guarded.insert(key + qsizetype(sizeof("primaryKey INTEGER PRIMARY KEY") - 1), " AUTOINCREMENT");
        const QByteArray name(table);
        const QByteArray interim = name + "_guarded";
        guarded = "CREATE TABLE " + interim + ' ' + guarded.mid(columns);
        const QList<QByteArray> indexes =
            texts(database, "SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? AND sql IS NOT NULL", table);
        if (!exec(database, "SAVEPOINT guardKeys", problem)) return false;
        bool done = exec(database, guarded, problem)
                 && exec(database, "INSERT INTO " + interim + " SELECT * FROM " + name, problem)
                 && exec(database, "DROP TABLE " + name, problem)
                 && exec(database, "ALTER TABLE " + interim + " RENAME TO " + name, problem);
        for (const QByteArray& index : indexes) done = done && exec(database, index, problem);
        if (!done) {
            exec(database, "ROLLBACK TO guardKeys; RELEASE guardKeys", nullptr);
            if (problem) *problem = QStringLiteral("the keys of %1 could not be guarded: %2").arg(QLatin1String(table), *problem);
            return false;
        }
        if (!exec(database, "RELEASE guardKeys", problem)) return false;
    }
    return true;
}

QList<QString> DatabaseSchema::allUpgrades()
{
    return settingTableChanges() + tagTableCreation() + tagTableChanges() + linkTableCreation()
         + linkTableChanges() + urlTableCreation() + commentTableCreation() + taskTableChanges()
         + calendarTableChanges() + taskCreationMarks() + webCopyBases() + storeSyncTableCreation();
}

QList<QString> DatabaseSchema::ownTables()
{
    return {QStringLiteral("Calendars"), QStringLiteral("Settings"), QStringLiteral("Tasks")};
}

bool DatabaseSchema::isAlreadyDone(const QString& sqliteMessage)
{
    return sqliteMessage.startsWith(QLatin1String("duplicate column name"))
        || (sqliteMessage.startsWith(QLatin1String("table ")) && sqliteMessage.endsWith(QLatin1String("already exists")));
}
