#include "StoreWriteJournal.h"

#include "PackedText.h"

#include <QDebug>
#include <QFile>

#include <sqlite3.h>

namespace {

// Forgets wait for a note to go with, for this many to go together, or for
// the last row to go (the table is emptied at once then): a first sync
// forgets tens of thousands of rows, and one commit each cost as much as
// writing the files. One lost to a kill leaves a row of a version
// recorded since, which the next start meets as after a kill between the
// record's commit and its forget.
constexpr qsizetype forgetsAtOnce = 512;

bool hasSentColumn(sqlite3* database)
{
    sqlite3_stmt* statement = nullptr;
    const bool has = sqlite3_prepare_v2(database, "SELECT sent FROM Writes LIMIT 0", -1, &statement, nullptr) == SQLITE_OK;
    sqlite3_finalize(statement);
    return has || sqlite3_exec(database, "ALTER TABLE Writes ADD COLUMN sent BLOB", nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace

std::shared_ptr<StoreWriteJournal> StoreWriteJournal::open(const QString& path)
{
    sqlite3* database = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (sqlite3_open_v2(name.constData(), &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr)
            != SQLITE_OK
        || sqlite3_exec(database,
                        // A kill leaves the rows in the file; only a power loss could take
                        // the last ones, with the store's unflushed files.
                        "PRAGMA journal_mode = WAL; PRAGMA synchronous = OFF; "
                        "CREATE TABLE IF NOT EXISTS Writes (path TEXT PRIMARY KEY, text BLOB NOT NULL, "
                        "landed INTEGER NOT NULL, sent BLOB);",
                        nullptr, nullptr, nullptr)
               != SQLITE_OK
        // A journal made before the unmerged versions were kept.
        || !hasSentColumn(database)) {
        qWarning().noquote() << "Calendar store: the journal of writes" << path
                             << "could not be opened:" << (database ? sqlite3_errmsg(database) : "no memory");
        sqlite3_close(database);
        return nullptr;
    }
    sqlite3_busy_timeout(database, 2000);
    std::shared_ptr<StoreWriteJournal> journal(new StoreWriteJournal(database));
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(database, "SELECT path FROM Writes", -1, &statement, nullptr) == SQLITE_OK)
        while (sqlite3_step(statement) == SQLITE_ROW)
            journal->m_paths.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))));
    sqlite3_finalize(statement);
    return journal;
}

StoreWriteJournal::~StoreWriteJournal()
{
    writeLocked({});
    for (sqlite3_stmt* statement : std::as_const(m_statements)) sqlite3_finalize(statement);
    sqlite3_close(m_database);
}

bool StoreWriteJournal::run(const char* sql, const QString& path, const QByteArray* bytes, bool landed,
                            const QByteArray* sent)
{
    // Each of its few statements is prepared once: a first sync notes and
    // forgets tens of thousands of files.
    sqlite3_stmt*& statement = m_statements[sql];
    if (!statement && sqlite3_prepare_v2(m_database, sql, -1, &statement, nullptr) != SQLITE_OK) statement = nullptr;
    const QByteArray key = path.toUtf8();
    bool done = statement != nullptr;
    if (done) {
        sqlite3_bind_text(statement, 1, key.constData(), int(key.size()), SQLITE_STATIC);
        if (bytes) {
            sqlite3_bind_blob(statement, 2, bytes->constData(), int(bytes->size()), SQLITE_STATIC);
            sqlite3_bind_int(statement, 3, landed ? 1 : 0);
        }
        if (sent && !sent->isEmpty()) sqlite3_bind_blob(statement, 4, sent->constData(), int(sent->size()), SQLITE_STATIC);
        done = sqlite3_step(statement) == SQLITE_DONE;
    }
    if (!done) qWarning().noquote() << "Calendar store: the journal of writes failed for" << path << ":" << sqlite3_errmsg(m_database);
    if (statement) {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
    return done;
}

StoreWriteJournal::Packed StoreWriteJournal::pack(const QString& path, const QByteArray& bytes, bool landed,
                                                  const QByteArray& sent)
{
    // Stored, not compressed: a row lives until the record of its file is
    // kept, and packing each cost more than writing it.
    return {path, packText(bytes, 0), landed, sent.isEmpty() ? QByteArray() : packText(sent, 0)};
}

void StoreWriteJournal::writeLocked(const std::vector<Packed>& notes)
{
    if (notes.empty() && m_forgets.isEmpty()) return;
    // One statement commits on its own; several go in one transaction, so
    // that a group of new files costs one commit, not one each.
    const bool unit = m_forgets.size() + qsizetype(notes.size()) > 1
                      && sqlite3_exec(m_database, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    bool done = true;
    // The deletes first: a note made after a forget of its path wins. Once
    // every row is forgotten (a first sync's group, all recorded) the table
    // is emptied at once: a delete of each row cost as much as its note.
    if (m_paths.isEmpty() && !m_forgets.isEmpty())
        done = run("DELETE FROM Writes", {});
    else
        for (const QString& path : std::as_const(m_forgets))
            done = run("DELETE FROM Writes WHERE path = ?1", path) && done;
    std::vector<const QString*> noted;
    for (const Packed& note : notes)
        if (run("INSERT OR REPLACE INTO Writes (path, text, landed, sent) VALUES (?1, ?2, ?3, ?4)", note.path, &note.text,
                note.landed, &note.sent))
            noted.push_back(&note.path);
    if (unit && sqlite3_exec(m_database, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        qWarning().noquote() << "Calendar store: the journal of writes could not commit:" << sqlite3_errmsg(m_database);
        sqlite3_exec(m_database, "ROLLBACK", nullptr, nullptr, nullptr);
        return;  // the forgets stay owed
    }
    if (done) m_forgets.clear();
    for (const QString* path : noted) {
        m_forgets.remove(*path);  // its delete ran before the note
        m_paths.insert(*path);
    }
}

void StoreWriteJournal::note(const QString& path, const QByteArray& bytes, bool landed, const QByteArray& sent)
{
    std::vector<Packed> packed;
    packed.push_back(pack(path, bytes, landed, sent));
    std::lock_guard lock(m_mutex);
    writeLocked(packed);
}

void StoreWriteJournal::note(const std::vector<Note>& notes)
{
    // Compressed before the lock: the threads writing other groups go on.
    std::vector<Packed> packed;
    packed.reserve(notes.size());
    for (const Note& note : notes) packed.push_back(pack(note.path, note.bytes, note.landed, note.sent));
    std::lock_guard lock(m_mutex);
    writeLocked(packed);
}

std::optional<StoreWriteJournal::Entry> StoreWriteJournal::entry(const QString& path)
{
    std::lock_guard lock(m_mutex);
    if (!m_paths.contains(path)) return std::nullopt;
    sqlite3_stmt* statement = nullptr;
    const QByteArray key = path.toUtf8();
    std::optional<Entry> found;
    if (sqlite3_prepare_v2(m_database, "SELECT text, landed, sent FROM Writes WHERE path = ?", -1, &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(statement, 1, key.constData(), int(key.size()), SQLITE_STATIC);
        if (sqlite3_step(statement) == SQLITE_ROW) {
            const void* blob = sqlite3_column_blob(statement, 0);
            const QByteArray packed(static_cast<const char*>(blob), blob ? sqlite3_column_bytes(statement, 0) : 0);
            const void* sentBlob = sqlite3_column_blob(statement, 2);
            const QByteArray packedSent(static_cast<const char*>(sentBlob), sentBlob ? sqlite3_column_bytes(statement, 2) : 0);
            Entry read{unpackText(packed), sqlite3_column_int(statement, 1) != 0,
                       packedSent.isEmpty() ? QByteArray() : unpackText(packedSent)};
            if (!read.text.isEmpty()) found = std::move(read);
        }
    }
    sqlite3_finalize(statement);
    return found;
}

bool StoreWriteJournal::holdsAny()
{
    std::lock_guard lock(m_mutex);
    return !m_paths.isEmpty();
}

void StoreWriteJournal::forget(const QString& path)
{
    std::lock_guard lock(m_mutex);
    if (!m_paths.remove(path)) return;
    m_forgets.insert(path);
    // The last row forgotten empties the table in one statement.
    if (m_paths.isEmpty() || m_forgets.size() >= forgetsAtOnce) writeLocked({});
}
