/*
 * Wraps one SQLite statement on the shared connection: either prepared from SQL and finalized when
 * the scope ends, or borrowed from a CachedStatement and only reset and unbound. Steps go through
 * RecordStore::step, and a failed prepare or step sets m_failed, which stops further reads so
 * callers can tell an empty result from a broken one. A prepare failure also calls
 * Transaction::stepFailed, so the open unit cannot commit.
 */
#include "QueryStatement.h"

#include "RecordStore.h"
#include "Transaction.h"

QueryStatement::QueryStatement(const QByteArray& sql, PrepareFailure onFailure)
{
    sqlite3* db = RecordStore::sharedDatabase();
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &m_statement, nullptr) == SQLITE_OK) return;
    if (onFailure == PrepareFailure::Fatal)
        RecordStore::fatal(RecordStore::prepareErrorText, db);
    else
        RecordStore::logFailure(RecordStore::prepareErrorText, db);
    // On error SQLite leaves the pointer null and finalizing null does nothing; the null then
    // turns every bind and step into a no-op.
    sqlite3_finalize(m_statement);
    m_statement = nullptr;
    m_failed = true;
    // The unit under way lost a step it counted on: it cannot commit.
    Transaction::stepFailed();
}

QueryStatement::QueryStatement(CachedStatement& cached) : m_statement(cached.get()), m_cached(true)
{
    // The slot prepares on first use and gives null when that failed, which spoils the open unit
    // just as a failed prepare does.
    m_failed = m_statement == nullptr;
    if (m_failed) Transaction::stepFailed();
}

QueryStatement::~QueryStatement()
{
    if (!m_cached) {
        sqlite3_finalize(m_statement);
    } else if (m_statement) {
        // Resetting and clearing the bindings leaves the shared slot ready for its next scope,
        // with none of this scope's values still bound.
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
}

QueryStatement& QueryStatement::bind(int index, qint64 value)
{
    if (m_statement) RecordStore::bindInt64(m_statement, index, value);
    return *this;
}

QueryStatement& QueryStatement::bind(int index, const QString& text)
{
    if (m_statement) RecordStore::bindText(m_statement, index, text);
    return *this;
}

QueryStatement& QueryStatement::bindBlob(int index, const QByteArray& bytes)
{
    if (m_statement) sqlite3_bind_blob64(m_statement, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
    return *this;
}

QueryStatement& QueryStatement::bindAll(const QList<qint64>& values)
{
    // SQLite numbers parameters from 1, so values[0] binds to ?1.
    for (int index = 0; index < values.size(); ++index) bind(index + 1, values[index]);
    return *this;
}

bool QueryStatement::execute(const char* failureText)
{
    if (!m_statement) return false;
    if (RecordStore::step(m_statement) == SQLITE_DONE) return true;
    RecordStore::logFailure(failureText, RecordStore::sharedDatabase());
    m_failed = true;
    return false;
}

bool QueryStatement::nextRow()
{
    // After a failure no further step is tried, so a loop over nextRow ends at the first error.
    if (!m_statement || m_failed) return false;
    const int result = RecordStore::step(m_statement);
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) return false;
    RecordStore::logFailure(RecordStore::selectErrorText, RecordStore::sharedDatabase());
    m_failed = true;
    return false;
}

QList<qint64> QueryStatement::int64Column()
{
    QList<qint64> values;
    while (nextRow()) values.append(sqlite3_column_int64(m_statement, 0));
    // Rows read before a failure are dropped: two rows and then an error give an empty list, not
    // those two.
    if (m_failed) values.clear();
    return values;
}

std::optional<qint64> QueryStatement::firstInt64()
{
    if (!nextRow()) return std::nullopt;
    return sqlite3_column_int64(m_statement, 0);
}
