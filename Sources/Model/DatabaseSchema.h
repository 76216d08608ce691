#pragma once

#include <QList>
#include <QString>

struct sqlite3;

struct sqlite3;

// The start-up schema upgrades, in the order they run. Every statement is
// idempotent in effect: one that fails because its column or table already
// exists counts as done.
namespace DatabaseSchema {

QList<QString> settingTableChanges();   // added Settings columns
QList<QString> tagTableCreation();
QList<QString> tagTableChanges();
QList<QString> linkTableCreation();
QList<QString> linkTableChanges();
QList<QString> urlTableCreation();
QList<QString> commentTableCreation();
QList<QString> taskTableChanges();
QList<QString> calendarTableChanges();
QList<QString> taskCreationMarks();     // the web creation sent, not yet answered
// Of each item, what the last copy this side took from the web service (or
// had answered by it) held: a digest of its fields and its order.
QList<QString> webCopyBases();
// What the calendar-store sync still owes the store, kept with the changes
// that owe it: what each item is owed (a write, a first copy's uid, a split),
// and the calendars of deleted categories and the copies of deleted items
// still to be removed. Given the database, it also moves the rows of earlier
// tables over (storeRemovalKinds, storeWriteBasesToRecords, storeOwedPerItem)
// when they are there, and only then: a start with nothing to move changes
// nothing in the file.
QList<QString> storeSyncTableCreation(sqlite3* database = nullptr);
// The owed removals keyed by kind and uid: the earlier table's rows move over.
QList<QString> storeRemovalKinds();
// The versions kept beside refused changes become records of their items.
QList<QString> storeWriteBasesToRecords();
// What an item is owed, kept in a table per thing owed, moves into one row
// per item: a text for each such table the database has.
QList<QString> storeOwedPerItem(sqlite3* database);

// Every group above, in the order the start-up runs them.
QList<QString> allUpgrades();

// The tables whose keys other rows name (items, categories, tags) never give
// a deleted row's key to a new one: a link, an alert or a tag list left
// naming it would otherwise land on another row. A table made without that
// guard is made again with it, rows, keys and indexes kept, in one unit;
// false (and the reason in *problem) when that failed, the table as it was.
bool guardKeysFromReuse(sqlite3* database, QString* problem);

// The tables every Zoravel database has had since its first version (the
// upgrades only add columns to them): a database lacking one is not ours.
QList<QString> ownTables();

// Whether an upgrade failure only says the change is already there.
bool isAlreadyDone(const QString& sqliteMessage);

// Whether a database has the schema of ours, compared with the template
// database as the upgrades leave it: every table of the template, each a
// table (no views, no triggers anywhere), every column of the template,
// no column the template and the upgrades lack, and each column of its
// declared type. Tables and columns the upgrades add may be missing unless
// `upgraded` says the upgrades have run. The first difference goes to
// *problem. A template that cannot be read fails every check.
bool matchesTemplate(sqlite3* database, bool upgraded, QString* problem);
// The same for a database file, opened read-only.
bool fileMatchesTemplate(const QString& path, QString* problem);
// Reads the template the checks compare with on the pool, once per process,
// so that the first check finds it read (or waits for the read under way).
void readTemplateAhead();

}  // namespace DatabaseSchema
