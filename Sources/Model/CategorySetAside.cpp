/*
 * Keeps a category's Calendars row, its Tasks rows and the Links rows with a status other than 1
 * that touch those tasks as one compact JSON record per calendar uid, and writes them back later.
 * keep reads the three row sets through rowsOf and stores them in StoreCalendarsSetAside.
 * bringBack reads that record and inserts the category and tasks through insertRow with their
 * web-sync columns reset. It restores each link whose ends all exist, then deletes the record.
 * Each opens its own Transaction and commits only once every statement succeeded.
 */
#include "CategorySetAside.h"

#include "QueryStatement.h"
#include "Transaction.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// Every row the query gives, each as its columns by name. Whole numbers stay
// whole numbers (keys and dates are far below 2^53).
std::optional<QJsonArray> rowsOf(const QByteArray& sql, qint64 key)
{
    QJsonArray rows;
    QueryStatement query(sql);
    query.bindAll({key});
    sqlite3_stmt* statement = query.get();
    while (query.nextRow()) {
        QJsonObject row;
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            const QString name = QString::fromUtf8(sqlite3_column_name(statement, column));
            switch (sqlite3_column_type(statement, column)) {
            // Integers are kept as 64-bit whole numbers so that bindValue can bind them back as
            // integers.
            case SQLITE_INTEGER: row.insert(name, qint64(sqlite3_column_int64(statement, column))); break;
            case SQLITE_FLOAT: row.insert(name, sqlite3_column_double(statement, column)); break;
            case SQLITE_NULL: row.insert(name, QJsonValue::Null); break;
            default:
                // TEXT and BLOB both arrive here as UTF-8 text. The length is read after
                // sqlite3_column_text, as SQLite requires, so embedded zero bytes are kept.
                row.insert(name, QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                                                   sqlite3_column_bytes(statement, column)));
            }
        }
        rows.append(row);
    }
    // A failure after some rows gives nothing rather than a partial set, so no partial category is
    // ever stored.
    if (!query.isValid() || query.failed()) return std::nullopt;
    return rows;
}

void bindValue(sqlite3_stmt* statement, int index, const QJsonValue& value)
{
    if (value.isString()) {
        const QByteArray text = value.toString().toUtf8();
        sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    } else if (value.isDouble()) {
        const double number = value.toDouble();
        // JSON holds every number as a double. A whole value below 9e15, under 2^53 where doubles
        // still hold every integer exactly, binds as an integer: 42.0 binds as 42 and 1.5 as a
        // double.
        if (std::floor(number) == number && std::fabs(number) < 9.0e15)
            sqlite3_bind_int64(statement, index, sqlite3_int64(number));
        else
            sqlite3_bind_double(statement, index, number);
    } else if (value.isBool()) {
        sqlite3_bind_int64(statement, index, value.toBool() ? 1 : 0);
    } else {
        // Null, arrays and objects all bind as NULL.
        sqlite3_bind_null(statement, index);
    }
}

// The row inserted as it was kept, with the columns of `changed` set anew
// where the row has them.
bool insertRow(const char* table, QJsonObject row, const QJsonObject& changed)
{
    // Only columns the kept row already has are replaced. A key of changed that the row lacks is
    // not added, so a kept row without zvwKey stays without it.
    for (auto it = changed.begin(); it != changed.end(); ++it)
        if (row.contains(it.key())) row.insert(it.key(), it.value());
    QByteArray names;
    QByteArray places;
    for (const QString& name : row.keys()) {
        names += (names.isEmpty() ? "\"" : ",\"") + name.toUtf8().replace('"', "\"\"") + '"';
        places += places.isEmpty() ? "?" : ",?";
    }
    QueryStatement insert(QByteArray("INSERT INTO ") + table + " (" + names + ") VALUES (" + places + ")");
    int index = 1;
    // keys() gives the same order both times, so each value lands on the placeholder of its own
    // column name.
    for (const QString& name : row.keys()) bindValue(insert.get(), index++, row.value(name));
    return insert.execute("A row of a category whose calendar came back could not be written");
}

}  // namespace

bool CategorySetAside::keep(qint64 categoryKey, const QString& calendarUid)
{
    Transaction unit;
    if (!unit.isOpen()) return false;
    const std::optional<QJsonArray> category = rowsOf("SELECT * FROM Calendars WHERE primaryKey=?", categoryKey);
    const std::optional<QJsonArray> items = rowsOf("SELECT * FROM Tasks WHERE calendarId=?", categoryKey);
    // Both subqueries name ?1, so the single bound key serves them both.
    const std::optional<QJsonArray> links = rowsOf(
        "SELECT * FROM Links WHERE ifnull(status,0)<>1 AND (rootId IN (SELECT primaryKey FROM Tasks WHERE calendarId=?1) "
        "OR targetId IN (SELECT primaryKey FROM Tasks WHERE calendarId=?1))",
        categoryKey);
    // Any failed read returns before anything is written.
    if (!category || !items || !links) return false;
    // A key with no category row has nothing to keep: the empty unit is committed and reported as
    // success.
    if (category->isEmpty()) return unit.commit();
    const QJsonObject kept{{QStringLiteral("category"), category->first()},
                           {QStringLiteral("items"), *items},
                           {QStringLiteral("links"), *links}};
    QueryStatement record("INSERT OR REPLACE INTO StoreCalendarsSetAside (calendarUid, rows) VALUES (?, ?)");
    record.bind(1, calendarUid);
    record.bind(2, QString::fromUtf8(QJsonDocument(kept).toJson(QJsonDocument::Compact)));
    // The unit is committed only after the record is written.
    return record.execute("The rows of a category whose calendar went away could not be kept") && unit.commit();
}

std::optional<qint64> CategorySetAside::bringBack(const QString& calendarUid, const QString& name)
{
    Transaction unit;
    if (!unit.isOpen()) return std::nullopt;
    QJsonObject kept;
    {
        QueryStatement query("SELECT rows FROM StoreCalendarsSetAside WHERE calendarUid=?");
        query.bind(1, calendarUid);
        // No record for the uid gives the same empty answer as a failure.
        if (!query.nextRow()) return std::nullopt;
        // Text that is not a JSON object gives an empty object, which the key check below refuses.
        kept = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(query.get(), 0)))).object();
    }
    const QJsonObject category = kept.value(QStringLiteral("category")).toObject();
    // A missing primaryKey reads as -1, so a record without one, or with a key of zero or below,
    // brings nothing back.
    const qint64 key = category.value(QStringLiteral("primaryKey")).toInteger(-1);
    if (key <= 0) return std::nullopt;
    // New to the web service: the old ids there were queued for deletion.
    const QJsonObject newOnTheWeb{{QStringLiteral("zvwID"), 0}, {QStringLiteral("lastUpdate"), 0},
                                  {QStringLiteral("hasChanges"), 1}};
    const QJsonObject categoryNow{{QStringLiteral("calendarName"), name}, {QStringLiteral("iCalUID"), calendarUid},
                                  {QStringLiteral("zvwProjectId"), 0}, {QStringLiteral("lastUpdate"), 0},
                                  {QStringLiteral("hasChanges"), 1}};
    if (!insertRow("Calendars", category, categoryNow)) return std::nullopt;
    // One failed insert stops the whole bring-back before the commit.
    for (const QJsonValue& item : kept.value(QStringLiteral("items")).toArray())
        if (!insertRow("Tasks", item.toObject(), newOnTheWeb)) return std::nullopt;
    for (const QJsonValue& value : kept.value(QStringLiteral("links")).toArray()) {
        QJsonObject link = value.toObject();
        const qint64 root = link.value(QStringLiteral("rootId")).toInteger();
        const qint64 target = link.value(QStringLiteral("targetId")).toInteger();
        QueryStatement ends("SELECT count(*) FROM Tasks WHERE primaryKey IN (?, ?)");
        ends.bindAll({root, target});
        // The count must equal the number of distinct ends: 1 for a link from a task to itself,
        // otherwise 2. With root 5 and target 9, and only task 5 present, the count is 1 and the
        // link is skipped; its kept row goes when the record is deleted.
        if (ends.firstInt64().value_or(0) != (root == target ? 1 : 2)) continue;
        // Its row, marked removed while the items were away, gives way to the
        // link again, under a new key (another link may hold the old one).
        QueryStatement removed("DELETE FROM Links WHERE primaryKey=? AND rootId=? AND targetId=? AND status=1");
        // take() also removes primaryKey from the row, so the insert carries no key column.
        removed.bindAll({link.take(QStringLiteral("primaryKey")).toInteger(), root, target});
        if (!removed.execute("A link of a category whose calendar came back could not be written")
            || !insertRow("Links", link, {{QStringLiteral("zvwKey"), 0}, {QStringLiteral("status"), 0}}))
            return std::nullopt;
    }
    // The record is deleted in the same unit as the rows brought back, so a second bringBack finds
    // nothing.
    QueryStatement done("DELETE FROM StoreCalendarsSetAside WHERE calendarUid=?");
    done.bind(1, calendarUid);
    if (!done.execute("The kept rows of a calendar that came back could not be dropped") || !unit.commit())
        return std::nullopt;
    qInfo().noquote() << "Calendar store: calendar" << calendarUid << "came back; its category and"
                      << kept.value(QStringLiteral("items")).toArray().size() << "items are as they were";
    return key;
}
