/*
 * Tests how the data manager adds tags, refuses near-duplicate names, asks for auto-sync and
 * reloads its tag list from the Tag table. storedTagNames reads the table directly through sqlite,
 * while namesOf reads the in-memory list, so a test can check that both stores agree.
 * PostedNotifications records the auto-sync requests made during a test, so an empty request list
 * shows that no push was asked for.
 */
#include "LogCapture.h"
#include "ModelTestFixture.h"
#include "PostedNotifications.h"
#include "RecordFailureInjection.h"
#include "Tag.h"

namespace {

class CoreDataTagsTest : public ModelTest {
protected:
    QStringList storedTagNames()
    {
        QStringList names;
        sqlite3_stmt* statement = nullptr;
        // Ordering by primaryKey returns rows in insert order, so the expected lists follow the
        // order in which the tags were added.
        sqlite3_prepare_v2(db(), "SELECT tagName FROM Tag ORDER BY primaryKey", -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW)
            names.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))));
        sqlite3_finalize(statement);
        return names;
    }

    static QStringList namesOf(const TagList& tags)
    {
        QStringList names;
        for (const TagPtr& tag : tags) names.append(tag->tagName());
        return names;
    }
};

TEST_F(CoreDataTagsTest, NewTagIsStoredListedAndPushedOnce)
{
    PostedNotifications posted({kAutoSyncNotification});
    // A new name given without a web key is stored, appended to the in-memory list and causes
    // exactly one auto-sync request.
    EXPECT_TRUE(dataManager().insertTagIfNA(QStringLiteral("My Tag")));
    EXPECT_EQ(storedTagNames(), QStringList{QStringLiteral("My Tag")});
    EXPECT_EQ(namesOf(dataManager().tagList()), QStringList{QStringLiteral("My Tag")});
    EXPECT_EQ(posted.autoSyncRequests(), QList<qint64>{4}) << "asked for whatever the web-sync switch says";
}

TEST_F(CoreDataTagsTest, NameThatMatchesIgnoringBlanksAndCaseAddsNothing)
{
    EXPECT_TRUE(dataManager().insertTagIfNA(QStringLiteral("mytag")));
    PostedNotifications posted({kAutoSyncNotification});
    // Each spelling differs from "mytag" only in case or spaces, so insertTagIfNA reports success
    // both with and without a web key, yet stores nothing and requests no push.
    for (const char* name : {"My Tag", "MYTAG", " m y t a g "}) {
        EXPECT_TRUE(dataManager().insertTagIfNA(QString::fromLatin1(name)));
        EXPECT_TRUE(dataManager().insertTagIfNA(QString::fromLatin1(name), 12)) << name << ": there is one";
    }
    EXPECT_EQ(storedTagNames(), QStringList{QStringLiteral("mytag")});
    EXPECT_EQ(dataManager().tagList().size(), 1);
    EXPECT_TRUE(posted.autoSyncRequests().isEmpty());
}

TEST_F(CoreDataTagsTest, TagFromTheWebKeepsItsKeyAndAsksForNoPush)
{
    PostedNotifications posted({kAutoSyncNotification});
    // Passing a web key stores it unchanged, and this value is larger than 32 bits, so it must be
    // kept as a 64-bit column; a tag that arrives with a key requests no push.
    EXPECT_TRUE(dataManager().insertTagIfNA(QStringLiteral("Home"), 7'000'000'000));
    EXPECT_TRUE(posted.autoSyncRequests().isEmpty());
    EXPECT_EQ(queryInt(QStringLiteral("SELECT zvwKey FROM Tag WHERE tagName='Home'")), 7'000'000'000);
}

TEST_F(CoreDataTagsTest, TagThatCannotBeStoredAsksForNoPush)
{
    PostedNotifications posted({kAutoSyncNotification});
    LogCapture log;
    {
        // The lock held by a second writer makes the insert fail; the failure is logged, nothing
        // reaches the table and no push is requested.
        WriteLockHolder otherProcess(dataFolder() + QStringLiteral("/Database.sql"));
        EXPECT_FALSE(dataManager().insertTagIfNA(QStringLiteral("Work")));
    }
    EXPECT_TRUE(posted.autoSyncRequests().isEmpty());
    EXPECT_TRUE(storedTagNames().isEmpty());
    EXPECT_FALSE(log.messages().isEmpty());
}

TEST_F(CoreDataTagsTest, TagListReloadsFromTheTableAndTheFilterFlagsStayInMemory)
{
    exec(QStringLiteral("INSERT INTO Tag (primaryKey, tagName) VALUES (3, 'Work'), (4, 'Home'), (9, 'Garden')"));
    dataManager().getTagList();
    EXPECT_EQ(namesOf(dataManager().tagList()), (QStringList{"Work", "Home", "Garden"}));
    // Freshly loaded tags are not hidden, so getShowTag lists every name in key order.
    EXPECT_EQ(dataManager().getShowTag(), (QStringList{"Work", "Home", "Garden"})) << "a loaded tag is shown";

    dataManager().setShowNoneTag();
    EXPECT_TRUE(dataManager().getShowTag().isEmpty());
    // Index 1 is Home in key order; the hidden flag is set only on the in-memory object, so this
    // changes what is shown without touching the table.
    dataManager().tagList()[1]->setIsHidden(false);
    EXPECT_EQ(dataManager().getShowTag(), QStringList{"Home"});
    dataManager().setShowAllTag();
    EXPECT_EQ(dataManager().getShowTag(), (QStringList{"Work", "Home", "Garden"}));

    exec(QStringLiteral("DELETE FROM Tag WHERE primaryKey=4"));
    dataManager().getTagList();
    EXPECT_EQ(namesOf(dataManager().tagList()), (QStringList{"Work", "Garden"}));

    // With databaseOpen false, getTagList does not touch the two tags already loaded.
    databaseOpen = false;
    dataManager().getTagList();
    EXPECT_EQ(dataManager().tagList().size(), 2) << "a closed database leaves the list alone";
}

}  // namespace
