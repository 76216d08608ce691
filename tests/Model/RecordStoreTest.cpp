/*
 * Exercises the record store's SQLite helpers against the fixture's database: text and date
 * binding and reading, cached statements that are prepared again after being finalized, and
 * prepare failures that are logged and then fail their steps. It also covers the schema side. It
 * reruns every upgrade to check the "already done" classifier, and it simulates two starts on
 * earlier databases so that old store-sync tables move into the new keyed tables exactly once. The
 * two namespace-scope cached statements are shared by several tests. They are taken from the cache
 * with get() and reset with a StatementReset guard before going back to the cache.
 */
#include "ModelTestFixture.h"

#include "Clock.h"
#include "GregorianCalendar.h"
#include "HostileNumbers.h"
#include "LogCapture.h"
#include "RecordGuard.h"
#include "Utilities.h"

#include <QThread>

#include <atomic>
#include <limits>

namespace {

// Kept at namespace scope so tests reuse one handle each; the finalize test shows they can be
// dropped and prepared again on the next get().
CachedStatement insertName("INSERT INTO Tag (tagName) VALUES (?)");
CachedStatement selectName("SELECT tagName FROM Tag WHERE primaryKey=?");

}  // namespace

using RecordStoreTest = ModelTest;

// Binding a null QString must store SQL NULL, counted by IS NULL, yet columnText returns an empty,
// non-null QString, so readers get "" rather than a null string.
TEST_F(RecordStoreTest, NullTextIsStoredAsNullAndReadsBackEmpty)
{
    RecordGuard guard;
    sqlite3_stmt* insert = insertName.get();
    {
        // The inner scope makes the guard reset the insert before the select runs. The rowid read
        // after it is per connection and is not changed by the reset.
        StatementReset reset(insert);
        RecordStore::bindText(insert, 1, QString());
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
    }
    const qint64 key = sqlite3_last_insert_rowid(db());
    EXPECT_EQ(queryInt(QStringLiteral("SELECT count(*) FROM Tag WHERE tagName IS NULL")), 1);

    sqlite3_stmt* select = selectName.get();
    // This guard lives to the end of the test so the cached select is reset before another test
    // gets it.
    StatementReset reset(select);
    RecordStore::bindInt64(select, 1, key);
    ASSERT_EQ(sqlite3_step(select), SQLITE_ROW);
    const QString name = RecordStore::columnText(select, 0);
    EXPECT_TRUE(name.isEmpty());
    EXPECT_FALSE(name.isNull());
}

// The date is built from wall-clock fields in the local zone. The stored number must equal the UTC
// seconds of those same fields, whatever the zone's offset, and columnDate must turn it back into
// the original instant.
TEST_F(RecordStoreTest, DatesAreStoredAsLocalWallClockAndReadBackAsTheSameInstant)
{
    // 9:00 in Paris on a summer day is stored as the number of 9:00 UTC.
    const Date nine = GregorianCalendar::dateFromFields(2013, 7, 2, 9, 0, 0);
    // A REAL column keeps the bound value as a float; the CAST below truncates it to whole seconds
    // for the comparison.
    exec(QStringLiteral("CREATE TABLE Dates (value REAL)"));
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db(), "INSERT INTO Dates VALUES (?)", -1, &statement, nullptr), SQLITE_OK);
    RecordStore::bindDate(statement, 1, nine);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_DONE);
    sqlite3_finalize(statement);

    EXPECT_EQ(queryInt(QStringLiteral("SELECT CAST(value AS INTEGER) FROM Dates")),
              static_cast<qint64>(GregorianCalendar::dateFromFields(2013, 7, 2, 9, 0, 0, GregorianCalendar::utcZone())
                                      .timeIntervalSince1970()));
    ASSERT_EQ(sqlite3_prepare_v2(db(), "SELECT value FROM Dates", -1, &statement, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(RecordStore::columnDate(statement, 0), nine);
    sqlite3_finalize(statement);
}

// A database written by a damaged program (or edited by hand) may hold any
// number in a date column; it reads as no date, through both readers, and
// never reaches the calendar. SQLite stores NaN as NULL, which reads as 0.
TEST_F(RecordStoreTest, DateColumnsHoldingNoCalendarDateReadAsNoDate)
{
    // With no declared type the column has no affinity, so each value keeps the storage class it
    // was bound with, and the int64 row stays an integer.
    exec(QStringLiteral("CREATE TABLE Dates (value)"));
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db(), "INSERT INTO Dates VALUES (?)", -1, &insert, nullptr), SQLITE_OK);
    for (const HostileNumber& number : hostileNumbers) {
        // x != x holds only for NaN, so NaN entries are skipped; the 9 rows checked below are the
        // remaining hostile numbers plus the integer row.
        if (number.seconds != number.seconds) continue;
        // A stepped statement must be reset before it can run again; the new bind then overwrites
        // parameter 1.
        sqlite3_reset(insert);
        sqlite3_bind_double(insert, 1, number.seconds);
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE) << number.name;
    }
    sqlite3_reset(insert);
    // The largest int64, bound as an integer, tests the integer storage path that the double loop
    // above does not reach.
    sqlite3_bind_int64(insert, 1, std::numeric_limits<qint64>::max());
    ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
    sqlite3_finalize(insert);

    sqlite3_stmt* select = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db(), "SELECT value FROM Dates", -1, &select, nullptr), SQLITE_OK);
    // A reader built with the current time exercises the second columnDate overload; both
    // overloads must give a null date for every row.
    const StoredDateReader reader(Clock::now());
    int rows = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
        // A fresh capture for each row, so every row must log the "a stored row" text itself
        // rather than relying on an earlier row's log.
        LogCapture log;
        EXPECT_TRUE(RecordStore::columnDate(select, 0).isNull()) << sqlite3_column_double(select, 0);
        EXPECT_TRUE(RecordStore::columnDate(select, 0, reader).isNull()) << sqlite3_column_double(select, 0);
        EXPECT_TRUE(log.contains(QStringLiteral("a stored row")));
        ++rows;
    }
    sqlite3_finalize(select);
    EXPECT_EQ(rows, 9);
}

// finalizeAllStatements must leave the cache unprepared, and get() must then prepare a new handle
// rather than return the finalized one.
TEST_F(RecordStoreTest, FinalizedStatementsArePreparedAgainOnNextUse)
{
    sqlite3_stmt* first = selectName.get();
    ASSERT_NE(first, nullptr);
    RecordStore::finalizeAllStatements();
    EXPECT_FALSE(selectName.isPrepared());
    EXPECT_NE(selectName.get(), nullptr);
    EXPECT_TRUE(selectName.isPrepared());
}

TEST_F(RecordStoreTest, UpgradesOnlyCountExistingColumnsAndTablesAsDone)
{
    // Every upgrade runs once more. Any error it raises must be classified as already done, and
    // table creations with IF NOT EXISTS simply succeed.
    for (const QString& statement : DatabaseSchema::allUpgrades()) {
        char* error = nullptr;
        const int rc = sqlite3_exec(db(), statement.toUtf8().constData(), nullptr, nullptr, &error);
        const QString message = QString::fromUtf8(error ? error : "");
        sqlite3_free(error);
        // Running every upgrade a second time must fail only as "already done"
        // (table creations succeed outright thanks to IF NOT EXISTS).
        if (rc != SQLITE_OK) {
            EXPECT_TRUE(DatabaseSchema::isAlreadyDone(message)) << message.toStdString();
        }
    }
    // The classifier must reject unrelated errors, such as I/O failures or a missing table, and
    // accept only "already exists" style messages.
    EXPECT_FALSE(DatabaseSchema::isAlreadyDone(QStringLiteral("disk I/O error")));
    EXPECT_FALSE(DatabaseSchema::isAlreadyDone(QStringLiteral("no such table: Settings")));
    EXPECT_TRUE(DatabaseSchema::isAlreadyDone(QStringLiteral("table Tag already exists")));
}

// Owed store removals of earlier databases, keyed by the uid alone, move to
// the table keyed by kind and uid, once: later starts leave the file as it is.
TEST(StoreRemovalsUpgradeTest, EarlierRecordsMoveToTheTableKeyedByKindAndUid)
{
    // Trailing fields have defaults, so short cases give only a name, the earlier schema and the
    // expected removal rows.
    struct Case {
        const char* name;
        const char* earlier;  // the database before the upgrade
        QStringList rows;     // "kind uid" after it
        // The copy fails with this message at every start, and the earlier
        // table stays with its rows.
        const char* copyFailure = nullptr;
        // "itemKey base" of the file records after it: the versions kept
        // beside refused changes become records holding them.
        QStringList records = {};
        // "itemKey due deletesOnly copyUid split" of what each item is owed
        // after it, gathered from a table per thing owed.
        QStringList owed = {};
        // "table rows" of the earlier tables left after it.
        QStringList earlierLeft = {};
    };
    // The failing cases use a trigger that raises ABORT on one insert. In "the copy fails", the
    // insert of E1 aborts, so StoreRemovals ends empty and StoreCalendarRemovals keeps both of its
    // rows.
    const Case cases[] = {
        {"new database", "", {}},
        {"calendars only, before kinds", "CREATE TABLE StoreCalendarRemovals (uid TEXT PRIMARY KEY);"
                                         "INSERT INTO StoreCalendarRemovals VALUES ('C1');",
         {QStringLiteral("0 C1")}},
        {"calendars and items", "CREATE TABLE StoreCalendarRemovals (uid TEXT PRIMARY KEY, kind INTEGER DEFAULT 0);"
                                "INSERT INTO StoreCalendarRemovals VALUES ('C1', 0), ('E1', 1), ('T1', 2);",
         {QStringLiteral("0 C1"), QStringLiteral("1 E1"), QStringLiteral("2 T1")}},
        {"the copy fails", "CREATE TABLE StoreCalendarRemovals (uid TEXT PRIMARY KEY, kind INTEGER DEFAULT 0);"
                           "INSERT INTO StoreCalendarRemovals VALUES ('C1', 0), ('E1', 1);"
                           "CREATE TABLE StoreRemovals (kind INTEGER NOT NULL, uid TEXT NOT NULL, PRIMARY KEY (kind, uid));"
                           "CREATE TRIGGER Full AFTER INSERT ON StoreRemovals WHEN new.uid = 'E1' "
                           "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;",
         {}, "database or disk is full", {}, {}, {QStringLiteral("StoreCalendarRemovals 2")}},
        {"versions kept beside refused changes", "CREATE TABLE StoreWriteBases (itemKey INTEGER PRIMARY KEY, base BLOB NOT NULL);"
                                                 "INSERT INTO StoreWriteBases VALUES (7, X'4142'), (9, X'43');",
         {}, nullptr, {QStringLiteral("7 4142"), QStringLiteral("9 43")}},
        {"owed in a table per thing owed",
         "CREATE TABLE StoreItemWrites (itemKey INTEGER PRIMARY KEY, due INTEGER);"
         "INSERT INTO StoreItemWrites VALUES (3, 2), (5, 1);"
         "CREATE TABLE StoreOccurrenceDeletes (itemKey INTEGER PRIMARY KEY);"
         "INSERT INTO StoreOccurrenceDeletes VALUES (5);"
         "CREATE TABLE StoreCopyUids (itemKey INTEGER PRIMARY KEY, uid TEXT NOT NULL);"
         "INSERT INTO StoreCopyUids VALUES (3, 'U3'), (8, 'U8');"
         "CREATE TABLE StoreSplits (seriesKey INTEGER PRIMARY KEY, uid TEXT NOT NULL, occurrence REAL NOT NULL, "
         "tz INTEGER NOT NULL, restUid TEXT NOT NULL);"
         "INSERT INTO StoreSplits VALUES (5, 'S5', 100.5, 2, 'R5'), (11, 'S11', 7.25, 0, 'R11');",
         {}, nullptr, {},
         {QStringLiteral("3 2 - U3 -"), QStringLiteral("5 1 1 - S5 100.5 2 R5"), QStringLiteral("8 - - U8 -"),
          QStringLiteral("11 - - - S11 7.25 0 R11")}},
        {"a table of owed things whose copy fails stays whole",
         "CREATE TABLE StoreItemWrites (itemKey INTEGER PRIMARY KEY, due INTEGER);"
         "INSERT INTO StoreItemWrites VALUES (3, 2);"
         "CREATE TABLE StoreSplits (seriesKey INTEGER PRIMARY KEY, uid TEXT NOT NULL, occurrence REAL NOT NULL, "
         "tz INTEGER NOT NULL, restUid TEXT NOT NULL);"
         "INSERT INTO StoreSplits VALUES (5, 'S5', 100.5, 2, 'R5'), (6, 'S6', 1.5, 0, 'R6');"
         "CREATE TABLE StoreItemsOwed (itemKey INTEGER PRIMARY KEY, due INTEGER, deletesOnly INTEGER, copyUid TEXT, "
         "splitUid TEXT, splitOccurrence REAL, splitTz INTEGER, splitRestUid TEXT);"
         "CREATE TRIGGER Full AFTER INSERT ON StoreItemsOwed WHEN new.splitUid = 'S6' "
         "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;",
         {}, "database or disk is full", {}, {QStringLiteral("3 2 - - -")}, {QStringLiteral("StoreSplits 2")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sqlite3* database = nullptr;
        ASSERT_EQ(sqlite3_open(":memory:", &database), SQLITE_OK);
        // An empty script runs nothing, which gives the new-database case.
        ASSERT_EQ(sqlite3_exec(database, c.earlier, nullptr, nullptr, nullptr), SQLITE_OK);
        // schema_version rises with every schema change, so equal values after the first and
        // second start prove the second start created, altered and dropped nothing.
        const auto schemaVersion = [database] {
            sqlite3_stmt* query = nullptr;
            sqlite3_prepare_v2(database, "PRAGMA schema_version", -1, &query, nullptr);
            const int version = sqlite3_step(query) == SQLITE_ROW ? sqlite3_column_int(query, 0) : -1;
            sqlite3_finalize(query);
            return version;
        };
        int versionAfterFirst = 0;
        // Two passes stand for two starts on the same database; the statement list is asked for
        // anew each time.
        for (int start = 0; start < 2; ++start) {
            for (const QString& statement : DatabaseSchema::storeSyncTableCreation(database)) {
                char* error = nullptr;
                // A failure may only be "already done" or the case's injected message. In the
                // copy-failure cases this message comes back on both starts.
                if (sqlite3_exec(database, statement.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
                    EXPECT_TRUE(DatabaseSchema::isAlreadyDone(QString::fromUtf8(error))
                                || (c.copyFailure && qstrcmp(error, c.copyFailure) == 0))
                        << error;
                }
                sqlite3_free(error);
            }
            if (start == 0) versionAfterFirst = schemaVersion();
        }
        EXPECT_EQ(schemaVersion(), versionAfterFirst) << "a second start changes nothing";
        QStringList rows;
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(database, "SELECT kind || ' ' || uid FROM StoreRemovals ORDER BY kind, uid", -1,
                                     &statement, nullptr),
                  SQLITE_OK);
        while (sqlite3_step(statement) == SQLITE_ROW)
            rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        EXPECT_EQ(rows, c.rows);
        QStringList earlierLeft;
        // For a table that no longer exists, exec fails before any row, the callback never runs
        // and the count stays -1, so only tables still present are listed.
        for (const char* earlier : {"StoreCalendarRemovals", "StoreWriteBases", "StoreItemWrites",
                                    "StoreOccurrenceDeletes", "StoreCopyUids", "StoreSplits"}) {
            int earlierRows = -1;
            // The callback uses the comma operator to store the count and return 0, which lets
            // exec go on.
            sqlite3_exec(
                database, QByteArray("SELECT count(*) FROM ").append(earlier).constData(),
                [](void* count, int, char** values, char**) { return *static_cast<int*>(count) = atoi(values[0]), 0; },
                &earlierRows, nullptr);
            if (earlierRows >= 0) earlierLeft << QStringLiteral("%1 %2").arg(QLatin1String(earlier)).arg(earlierRows);
        }
        EXPECT_EQ(earlierLeft, c.earlierLeft) << "an earlier table goes only once its rows are over";
        QStringList records;
        // hex() prints the blob's bytes, so X'4142' is compared as "4142".
        ASSERT_EQ(sqlite3_prepare_v2(database, "SELECT itemKey || ' ' || hex(base) FROM StoreFileRecords ORDER BY itemKey", -1,
                                     &statement, nullptr),
                  SQLITE_OK);
        while (sqlite3_step(statement) == SQLITE_ROW)
            records << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        EXPECT_EQ(records, c.records);
        QStringList owed;
        // coalesce prints NULL columns as '-'. The split part joins four columns with ||, which is
        // NULL if any of them is NULL, so an item without a split shows one '-'. Item 3 in the
        // owed case becomes "3 2 - U3 -".
        ASSERT_EQ(sqlite3_prepare_v2(database,
                                     "SELECT itemKey || ' ' || coalesce(due, '-') || ' ' || coalesce(deletesOnly, '-') || ' ' "
                                     "|| coalesce(copyUid, '-') || ' ' || coalesce(splitUid || ' ' || splitOccurrence || ' ' "
                                     "|| splitTz || ' ' || splitRestUid, '-') FROM StoreItemsOwed ORDER BY itemKey",
                                     -1, &statement, nullptr),
                  SQLITE_OK);
        while (sqlite3_step(statement) == SQLITE_ROW)
            owed << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        EXPECT_EQ(owed, c.owed);
        sqlite3_close(database);
    }
}

// A statement of ours that does not prepare can only come from a database
// of another schema, which is outside data: logged with the fixed text, and
// it fails as a step would, never ending the process.
TEST(RecordStoreFailureTest, APrepareFailureIsLoggedWithTheFixedTextAndItsStepsFail)
{
    // An empty in-memory database becomes the shared one, so any table lookup fails at prepare;
    // the original is put back at the end for later tests.
    sqlite3* memory = nullptr;
    sqlite3_open(":memory:", &memory);
    sqlite3* before = RecordStore::sharedDatabase();
    RecordStore::setSharedDatabase(memory);
    {
        LogCapture log;
        // get() prepares against the shared database; the missing table gives a null statement and
        // the fixed log line with SQLite's message.
        CachedStatement broken("SELECT value FROM NoSuchTable");
        sqlite3_stmt* statement = broken.get();
        EXPECT_EQ(statement, nullptr);
        EXPECT_TRUE(log.contains(QStringLiteral("Error: failed to prepare statement with message 'no such table: NoSuchTable'.")));
        // The failure counter is per thread, so it is read before the step and compared after it.
        const quint64 failures = RecordStore::failedStepsOnThisThread();
        { StatementReset reset(statement); }
        // Stepping the null statement returns SQLITE_MISUSE and counts as exactly one failed step.
        EXPECT_EQ(RecordStore::step(statement), SQLITE_MISUSE);
        EXPECT_EQ(RecordStore::failedStepsOnThisThread(), failures + 1);
    }
    RecordStore::setSharedDatabase(before);
    sqlite3_close(memory);
}
