// The journal of the store's writes as a kill leaves it: a note, alone or in
// a group, is in the file once it returns; a forget may wait for the next
// note, for a group of forgets or for the last row's, but the journal reads
// nothing of a forgotten path meanwhile, and a note after it wins.
#include "StoreWriteJournal.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>
#include <vector>

namespace StoreWriteJournalTests {

// The paths another connection reads in the file: what a kill would leave.
QStringList committedPaths(const QString& file)
{
    QStringList paths;
    sqlite3* database = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &database, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* query = nullptr;
        if (sqlite3_prepare_v2(database, "SELECT path FROM Writes ORDER BY path", -1, &query, nullptr) == SQLITE_OK)
            while (sqlite3_step(query) == SQLITE_ROW)
                paths << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)));
        sqlite3_finalize(query);
    }
    sqlite3_close(database);
    return paths;
}

QStringList numbered(int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i) paths << QStringLiteral("/many/%1.ics").arg(i, 4, 10, QLatin1Char('0'));
    return paths;
}

TEST(StoreWriteJournalTest, NotesAreInTheFileOnReturnAndForgottenPathsReadNothing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.path() + QStringLiteral("/StoreWrites.sql");
    auto journal = StoreWriteJournal::open(file);
    ASSERT_TRUE(journal);
    const QString a = QStringLiteral("/a.ics"), b = QStringLiteral("/b.ics"), c = QStringLiteral("/c.ics"),
                  d = QStringLiteral("/d.ics");
    const struct {
        const char* what;
        QStringList forgets;                         // first
        std::vector<std::pair<QString, QByteArray>> notes;  // then
        bool grouped;
        std::vector<std::pair<QString, QByteArray>> entries;  // read after; empty bytes: none
        std::optional<QStringList> committed;  // what a kill now leaves, where it is fixed
    } steps[] = {
        {"a note alone", {}, {{a, "A1"}}, false, {{a, "A1"}}, QStringList{a}},
        {"a group", {}, {{b, "B1"}, {c, "C1"}}, true, {{b, "B1"}, {c, "C1"}}, QStringList{a, b, c}},
        {"a forget reads nothing at once", {a}, {}, false, {{a, {}}, {b, "B1"}}, std::nullopt},
        {"a note after a forget of its path wins", {b}, {{b, "B2"}}, false, {{b, "B2"}}, QStringList{b, c}},
        {"a group carries the forgets owed", {c}, {{d, "D1"}}, true, {{c, {}}, {d, "D1"}}, QStringList{b, d}},
        {"a group after a forget of one of its paths", {d}, {{d, "D2"}, {a, "A2"}}, true, {{d, "D2"}, {a, "A2"}},
         QStringList{a, b, d}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        for (const QString& path : step.forgets) journal->forget(path);
        if (step.grouped) {
            std::vector<StoreWriteJournal::Note> notes;
            for (const auto& [path, bytes] : step.notes) notes.push_back({path, bytes, true, {}});
            journal->note(notes);
        } else {
            for (const auto& [path, bytes] : step.notes) journal->note(path, bytes, true, {});
        }
        for (const auto& [path, bytes] : step.entries) {
            const auto entry = journal->entry(path);
            EXPECT_EQ(entry ? entry->text : QByteArray(), bytes) << path.toStdString();
            EXPECT_TRUE(!entry || entry->landed);
        }
        if (step.committed) {
            EXPECT_EQ(committedPaths(file), *step.committed);
        }
    }

    // Forgets with no note to go with go together once many are owed, and
    // the rest as the journal closes.
    const QStringList many = numbered(1500);
    std::vector<StoreWriteJournal::Note> notes;
    for (const QString& path : many) notes.push_back({path, path.toUtf8(), true, {}});
    journal->note(notes);
    EXPECT_EQ(committedPaths(file).size(), many.size() + 3);
    for (const QString& path : many) journal->forget(path);
    const qsizetype left = committedPaths(file).size();
    EXPECT_LT(left, many.size()) << "no forget reached the file";
    EXPECT_FALSE(journal->entry(many.last()));
    journal.reset();
    EXPECT_EQ(committedPaths(file), QStringList({a, b, d}));
    journal = StoreWriteJournal::open(file);
    ASSERT_TRUE(journal);
    EXPECT_FALSE(journal->entry(c));
    EXPECT_EQ(journal->entry(d) ? journal->entry(d)->text : QByteArray(), QByteArray("D2"));

    // The last row forgotten empties the file at once (a first sync's group,
    // all recorded), and the journal takes notes after.
    for (const QString& path : {a, b}) journal->forget(path);
    EXPECT_EQ(committedPaths(file), QStringList({a, b, d}));
    journal->forget(d);
    EXPECT_EQ(committedPaths(file), QStringList());
    journal->note(c, "C2", true, {});
    EXPECT_EQ(committedPaths(file), QStringList({c}));
}

}  // namespace StoreWriteJournalTests
