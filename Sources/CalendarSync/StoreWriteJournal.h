#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The writes over other programs' files, each kept before its file is
// replaced and marked once it is, in a database of its own beside the
// records: the store calls it under its lock, where waiting for the records'
// lock could deadlock with a unit that asks the store. One row per file.
class StoreWriteJournal {
public:
    struct Entry {
        QByteArray text;
        bool landed = false;
        QByteArray sent;  // the organizer's fields alone, where the write merged others'
    };

    // Nothing when the file cannot be opened (logged): writes go unjournaled.
    static std::shared_ptr<StoreWriteJournal> open(const QString& path);
    ~StoreWriteJournal();
    StoreWriteJournal(const StoreWriteJournal&) = delete;
    StoreWriteJournal& operator=(const StoreWriteJournal&) = delete;

    struct Note {
        QString path;
        QByteArray bytes;
        bool landed = false;
        QByteArray sent;
    };

    void note(const QString& path, const QByteArray& bytes, bool landed, const QByteArray& sent);
    // Several files' notes in one transaction: each is in the file once this
    // returns, as after a note of its own.
    void note(const std::vector<Note>& notes);
    std::optional<Entry> entry(const QString& path);
    // The file's version was recorded (taken in, or written and recorded):
    // what the journal holds of it is older. The row goes with the next note
    // or a group of forgets, or once no row is left unforgotten; entry() no
    // longer finds it meanwhile.
    void forget(const QString& path);
    // Whether any row is left to forget.
    bool holdsAny();

private:
    struct Packed {
        QString path;
        QByteArray text;
        bool landed = false;
        QByteArray sent;
    };

    explicit StoreWriteJournal(sqlite3* database) : m_database(database) {}
    bool run(const char* sql, const QString& path, const QByteArray* bytes = nullptr, bool landed = false,
             const QByteArray* sent = nullptr);
    static Packed pack(const QString& path, const QByteArray& bytes, bool landed, const QByteArray& sent);
    // The forgets owed, then the notes, in one transaction where there are
    // several statements.
    void writeLocked(const std::vector<Packed>& notes);

    std::mutex m_mutex;
    sqlite3* m_database = nullptr;
    QSet<QString> m_paths;  // those with a row: most records have none to forget
    QSet<QString> m_forgets;  // rows owed a delete, out of m_paths already
    QHash<const char*, sqlite3_stmt*> m_statements;  // by their text's address, prepared once
};
