/*
 * Tests how ZVWSync merges items, repeat-exception texts and links with a web service, first
 * through its static helpers over plain values and then through whole passes against the loopback
 * service of the WebExchangeTest fixture. Each fixture test seeds records in m_service and rows in
 * the local store, runs mergeItems or syncLinks, and then compares the store, the service's
 * records and the requests the service counted. Stamps given to addLocalItem decide which side's
 * copy wins. Faults, refused records, a request hook and the stop flag make a pass fail or halt at
 * a chosen step, while log captures and the recording calendar sync show what a merge reports and
 * hands on.
 */
#include "WebExchangeFixture.h"

#include "CoreData.h"
#include "Link.h"
#include "LogCapture.h"
#include "Task.h"
#include "Utilities.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <sys/stat.h>

namespace {

// Stored-form seconds of the exception texts.
constexpr qint64 d1 = 1357804800;
// d2 and d3 fall one and two days (86400 s each) after d1, so the three values are consecutive
// dates of the daily series built below and in the exception rows.
constexpr qint64 d2 = d1 + 86400;
constexpr qint64 d3 = d2 + 86400;

// Builds an exception text from (seconds, marker) pairs in the given order: each pair adds '|' and
// the seconds, then '(marker)' only when the marker is nonzero. For example pieces({{d1, 0}, {d2,
// 2}}) gives "|<d1>|<d2>(2)", and an empty list gives an empty string. The rows below use marker 2
// for a date deleted here and marker 1 for a date whose occurrence was changed.
QString pieces(std::initializer_list<std::pair<qint64, int>> entries)
{
    QString text;
    for (const auto& [seconds, marker] : entries)
        text += QStringLiteral("|%1").arg(seconds) + (marker ? QStringLiteral("(%1)").arg(marker) : QString());
    return text;
}

// An unsaved task shaped as the service lists a changed occurrence: its server id and its start
// time, converted from stored-form seconds through Utilities::fromDBDate. The exception helpers
// match such an occurrence to a date by this start.
TaskPtr serverOccurrence(qint64 zvwId, qint64 startSeconds)
{
    auto item = std::make_shared<Task>();
    item->setZvwID(zvwId);
    item->setStartTime(Utilities::fromDBDate(Date::dateWithTimeIntervalSince1970(double(startSeconds))));
    return item;
}

// An unsaved local occurrence keyed by its occurrence date rather than its start; the tests give a
// nonzero id to one uploaded before and 0 to one never sent.
TaskPtr localOccurrence(qint64 zvwId, qint64 occurrenceSeconds)
{
    auto item = std::make_shared<Task>();
    item->setZvwID(zvwId);
    item->setOccurrence(Utilities::fromDBDate(Date::dateWithTimeIntervalSince1970(double(occurrenceSeconds))));
    return item;
}

// Runs whole merge passes on the WebExchangeTest fixture; its helpers create local rows in the
// state a finished sync leaves them and read back what a pass stored.
class ZVWSyncMergeTest : public WebExchangeTest {
protected:
    // Inserts first so the row has a primary key, then sets the server id and stamp and saves
    // again with the change mark cleared, so the merge meets the item as already synced. Tests
    // that set a field afterwards and save without clearing the mark get an unsent local change.
    // An item with server id 0 is uploaded by the next merge and takes a server id, which the link
    // tests rely on.
    TaskPtr addLocalItem(const QString& name, qint64 zvwId, qint64 stamp, qint64 type = 1)
    {
        auto item = std::make_shared<Task>();
        item->setTaskName(name);
        item->setTaskType(type);
        EXPECT_TRUE(item->insertAndDehydrate());
        item->setZvwID(zvwId);
        item->setLastUpdate(stamp);
        item->setHasChanges(0);
        EXPECT_TRUE(item->dehydrate());
        return item;
    }
    // One item pass in the order these steps run: startPass, then the settings and the item list
    // from the service, and the merge last, after both downloads of the pass.
    void mergeItems()
    {
        startPass();
        m_sync->getSettingFromZVW();
        m_sync->getItemsFromZVW();
        m_sync->syncItemsWithZVW();
    }
    // One link pass: download, then sync. Links refer to their ends by server id, so tests run
    // mergeItems first to give their items ids.
    void syncLinks()
    {
        startPass();
        m_sync->getLinksFromZVW();
        m_sync->syncLinksWithZVW();
    }
    // Task names in the order getAllTasksInDB returns them; the first fixture test expects that to
    // be the order in which the service listed the records.
    QStringList storedNames()
    {
        QStringList names;
        for (const TaskPtr& item : dataManager().getAllTasksInDB()) names.append(item->taskName());
        return names;
    }
    // Stores a link between two local primary keys; it has no server key yet, so the next link
    // pass treats it as unsent.
    LinkPtr newLocalLink(qint64 root, qint64 target)
    {
        auto link = std::make_shared<Link>();
        link->setRootId(root);
        link->setTargetId(target);
        EXPECT_TRUE(dataManager().insertLink(link));
        return link;
    }

    // A daily event series starting at d1 on the service, its exception
    // dates at d1's time of day; `end` 0 for a series that goes on.
    qint64 addServerSeries(const QString& title, const QList<qint64>& exceptionDates, qint64 end = 0)
    {
        // One exception object per date, holding the date in the service's stored form.
        QJsonArray exceptions;
        for (const qint64 date : exceptionDates) exceptions.append(QJsonObject{{"exception_date", date}});
        // A root record (group_id 0) of task type 3 starting at d1 and lasting one hour, repeating
        // daily at interval 1. Returns the id the service gave the record.
        return m_service.addItemRecord(
            account, {{"title", title},
                      {"task_type", 3},
                      {"group_id", 0},
                      {"start_time", d1},
                      {"end_time", d1 + 3600},
                      {"repeat", QJsonObject{{"repeat_type", "D"}, {"repeat_interval", 1}, {"repeat_end", end},
                                             {"repeat_exceptions", exceptions}}}});
    }
    // The same series stored here under the server id, with an older stamp.
    TaskPtr addLocalSeries(const QString& title, qint64 zvwId, const QString& exceptions)
    {
        // Stamp 1 keeps this copy older than the service's record, so the merge takes the
        // service's root; the repeat fields are set here because addLocalItem builds a plain item.
        const TaskPtr root = addLocalItem(title, zvwId, 1, 0);
        root->setStartTime(at(d1));
        root->setEndTime(at(d1 + 3600));
        root->setRepeatType(1);
        // The repeat start matches the series start d1 on the service, and repeat-forever matches
        // its repeat_end of 0.
        root->setRepeatStartDate(at(d1));
        root->setRepeatOptions(QStringLiteral("1//0"));
        root->setIsRepeatForever(1);
        root->setRepeatExceptions(exceptions);
        // Cleared again after the setters so the saved root carries no change mark, as in
        // addLocalItem.
        root->setHasChanges(0);
        EXPECT_TRUE(root->dehydrate());
        return root;
    }
    // A changed occurrence of `root` stored here for the date `occurrence`.
    TaskPtr addLocalOccurrence(const TaskPtr& root, qint64 occurrence, qint64 zvwId)
    {
        // Named after the root with ", moved"; a zvwId of 0 gives an occurrence never sent, a
        // nonzero one an occurrence uploaded before.
        const TaskPtr item = addLocalItem(root->taskName() + QStringLiteral(", moved"), zvwId, 1, 0);
        item->setParentId(root->primaryKey());
        // The occurrence keeps the series date it replaces, while its start and end move 5 and 6
        // hours later that day, e.g. d1 + 18000 to d1 + 21600.
        item->setOccurrence(at(occurrence));
        item->setStartTime(at(occurrence + 5 * 3600));
        item->setEndTime(at(occurrence + 6 * 3600));
        item->setHasChanges(0);
        EXPECT_TRUE(item->dehydrate());
        return item;
    }
    // Counts the row directly, so an item the merge deleted shows as not stored even while its
    // TaskPtr still lives.
    bool isStored(const TaskPtr& item)
    {
        return queryInt(QStringLiteral("SELECT count(*) FROM Tasks WHERE primaryKey = %1").arg(item->primaryKey())) == 1;
    }
    // Turns stored-form seconds into the Date form tasks hold, the same conversion
    // serverOccurrence and localOccurrence use.
    static Date at(qint64 storedSeconds)
    {
        return Utilities::fromDBDate(Date::dateWithTimeIntervalSince1970(double(storedSeconds)));
    }
    // The items handed to the calendar sync at the end of the last merge.
    TaskList calendarInserts() const
    {
        // Walks the recorded calls from the last back to the first and returns the first list of
        // the latest webItemLists call that carried any lists, or an empty TaskList when none did;
        // tests clear the calls before the merge they inspect.
        const QList<RecordingICalSync::Call> calls = m_ical->calls();
        for (auto call = calls.crbegin(); call != calls.crend(); ++call)
            if (call->operation == QStringLiteral("webItemLists") && !call->itemLists.isEmpty()) return call->itemLists[0];
        return {};
    }
};

}  // namespace

// ---- exception texts, over plain values -------------------------------------------

TEST(ExceptionMergeTest, MergedTextsFollowTheServerDatesAndTheLocalPieces)
{
    // Id 77 marks an occurrence uploaded before; the row that uses it hands it back for every date
    // asked.
    const TaskPtr uploaded = localOccurrence(77, d1);
    // Each row holds the server and local exception texts, the service's changed occurrences, the
    // local occurrence the lookup returns, and the text mergeExceptions must produce. A server
    // date with neither a changed occurrence nor a local change comes back deleted: in the second
    // row "|112345(2)" is a different date from "|12345", so nothing matches and the server date
    // turns "(2)".
    const struct {
        const char* name;
        QString serverText, localText;
        TaskList serverExceptions;
        TaskPtr storedOccurrence;
        QString expected;
    } rows[] = {
        {"a deleted local date stays deleted", pieces({{d1, 0}}), pieces({{d1, 2}}), {}, nullptr, pieces({{d1, 2}})},
        {"a longer local number does not match", QStringLiteral("|12345"), QStringLiteral("|112345(2)"), {}, nullptr,
         QStringLiteral("|12345(2)")},
        {"a changed server date is not also deleted", pieces({{d1, 0}, {d2, 0}}), QString(),
         {serverOccurrence(9, d1)}, nullptr, pieces({{d1, 1}, {d2, 2}})},
        {"an uploaded occurrence the service lost is deleted", pieces({{d1, 0}}), pieces({{d1, 1}}), {}, uploaded,
         pieces({{d1, 2}})},
        {"every deleted date is written beyond the server's exceptions", pieces({{d1, 0}, {d2, 0}, {d3, 0}}),
         pieces({{d1, 2}, {d2, 2}, {d3, 2}}), {serverOccurrence(9, d3 + 86400)}, nullptr,
         pieces({{d1, 2}, {d2, 2}, {d3, 2}})},
        {"a changed piece without its occurrence gives its date to the server's", pieces({{d1, 0}}), pieces({{d1, 1}}),
         {serverOccurrence(9, d3 + 86400)}, nullptr, pieces({{d1, 1}})},
        {"a changed piece without its occurrence and no server's is deleted", pieces({{d1, 0}}), pieces({{d1, 1}}), {},
         nullptr, pieces({{d1, 2}})},
        {"malformed pieces are passed over", QStringLiteral("|abc|(1)||") + QString::number(d1), QString(), {}, nullptr,
         pieces({{d1, 2}})},
    };
    // Rows five and six pit a server occurrence at d3 + 86400, which matches no date, against
    // local texts: with every date deleted here it leaves all three deleted, and with d1 changed
    // and no local occurrence it takes d1, so the text keeps d1 changed.
    for (const auto& row : rows) {
        ZVWSync::ExceptionMergeInput input;
        input.serverText = row.serverText;
        input.localText = row.localText;
        input.serverExceptions = row.serverExceptions;
        const TaskPtr stored = row.storedOccurrence;
        // The lookup ignores the date and returns the row's occurrence, nullptr in most rows, so
        // only the uploaded-occurrence row finds one here.
        input.localOccurrence = [stored](const Date&) { return stored; };
        const ZVWSync::ExceptionMergeResult result = ZVWSync::mergeExceptions(input);
        // The row name goes into the failure message to tell the rows apart.
        EXPECT_EQ(result.text, row.expected) << row.name;
    }
}

TEST(ExceptionMergeTest, EffectsNameTheItemsToDeletePairAndDate)
{
    ZVWSync::ExceptionMergeInput input;
    // First case: every date is deleted here, so the server's changed occurrence 9, matching none,
    // must be queued for deletion on the service.
    input.serverText = pieces({{d1, 0}, {d2, 0}, {d3, 0}});
    input.localText = pieces({{d1, 2}, {d2, 2}, {d3, 2}});
    input.serverExceptions = {serverOccurrence(9, d3 + 86400)};
    ZVWSync::ExceptionMergeResult result = ZVWSync::mergeExceptions(input);
    EXPECT_EQ(result.queuedDeletions, QList<qint64>{9});

    // Second case: the local occurrence for d1 carries id 77 but the service lists no changed
    // occurrence, so it must come back as the one local item to delete.
    const TaskPtr uploaded = localOccurrence(77, d1);
    input.serverText = pieces({{d1, 0}});
    input.localText = pieces({{d1, 1}});
    input.serverExceptions = {};
    input.localOccurrence = [uploaded](const Date&) { return uploaded; };
    result = ZVWSync::mergeExceptions(input);
    ASSERT_EQ(result.deleteLocal.size(), 1);
    EXPECT_EQ(result.deleteLocal[0], uploaded);

    // Third case: an unsent occurrence (id 0) for d2 and one server occurrence 31 starting at d3
    // are paired, and the text still keeps d2 changed even though the server's start lies on d3.
    const TaskPtr unsent = localOccurrence(0, d2);
    input.serverText = pieces({{d2, 0}});
    input.localText = pieces({{d2, 1}});
    input.serverExceptions = {serverOccurrence(31, d3)};
    input.localOccurrence = [unsent](const Date&) { return unsent; };
    result = ZVWSync::mergeExceptions(input);
    ASSERT_EQ(result.paired.size(), 1);
    EXPECT_EQ(result.paired[0].first, unsent);
    EXPECT_EQ(result.paired[0].second, 31);
    EXPECT_EQ(result.text, pieces({{d2, 1}}));
}

// Each changed occurrence takes the date nearest to its start; equal
// distances keep the service's order.
TEST(ExceptionMergeTest, ANewRootPairsEachOccurrenceWithTheNearestDate)
{
    // Each case holds the service's changed occurrences, the text newRootExceptions must give for
    // the unmarked server dates d1, d2 and d3, and the date each occurrence takes, in the order
    // the occurrences are listed.
    struct Case {
        const char* name;
        TaskList occurrences;
        QString text;
        QList<qint64> dates;  // taken, per occurrence
    };
    // Traces: d2 - 3600 is one hour from d2 and 23 from d1, so it takes d2; d1 + 43200 lies 12
    // hours from both d1 and d2 and takes d1, the earlier in the service's order; of two
    // occurrences at d2 the first takes d2, and the second, a day from both d1 and d3, takes d1.
    // Dates left without an occurrence come back marked (2).
    const QList<Case> cases = {
        {"moved within its day", {serverOccurrence(5, d3 + 3600)}, pieces({{d1, 2}, {d2, 2}, {d3, 1}}), {d3}},
        {"moved to the eve of a later date", {serverOccurrence(5, d2 - 3600)}, pieces({{d1, 2}, {d2, 1}, {d3, 2}}), {d2}},
        {"halfway", {serverOccurrence(5, d1 + 43200)}, pieces({{d1, 1}, {d2, 2}, {d3, 2}}), {d1}},
        {"two on one date", {serverOccurrence(5, d2), serverOccurrence(6, d2)}, pieces({{d1, 1}, {d2, 1}, {d3, 2}}),
         {d2, d1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ZVWSync::NewRootExceptions result = ZVWSync::newRootExceptions(pieces({{d1, 0}, {d2, 0}, {d3, 0}}), c.occurrences);
        EXPECT_EQ(result.text.toStdString(), c.text.toStdString());
        ASSERT_EQ(result.occurrences.size(), c.dates.size());
        for (qsizetype index = 0; index < c.dates.size(); ++index) {
            // Each result pairs an occurrence's server id with the date it took, in the order the
            // occurrences were given.
            EXPECT_EQ(result.occurrences[index].first, c.occurrences[index]->zvwID());
            // Compared through toDBDate seconds so the expected values stay in stored form.
            EXPECT_EQ(Utilities::toDBDate(result.occurrences[index].second).timeIntervalSince1970(), double(c.dates[index]));
        }
    }
}

// ---- the item merge against the loopback service ---------------------------------------

TEST_F(ZVWSyncMergeTest, NewServerItemsAreStoredInOrderAndNothingGoesUp)
{
    // Three plain records: the merge must store them in the service's order and send nothing up,
    // since nothing local is new or changed.
    for (const char* title : {"First", "Second", "Third"}) m_service.addItemRecord(account, {{"title", title}});
    mergeItems();
    ASSERT_TRUE(m_sync->errorDescription().isEmpty()) << m_sync->errorDescription().toStdString();
    EXPECT_EQ(storedNames(), (QStringList{"First", "Second", "Third"}));
    EXPECT_EQ(requestsTo("POST", "/api/tasks.json"), 0);
    EXPECT_EQ(requestsTo("PUT", "/api/tasks/update.json"), 0);
}

TEST_F(ZVWSyncMergeTest, StampsDecideWhichSideWins)
{
    // Three records to pit against local copies: the first local copy gets stamp 1, below the
    // service's, the second 999999, above it, and the third the service's own stamp.
    const qint64 newer = m_service.addItemRecord(account, {{"title", "Service title"}});
    const qint64 older = m_service.addItemRecord(account, {{"title", "Old service title"}});
    const qint64 equal = m_service.addItemRecord(account, {{"title", "Same stamp"}});
    qint64 equalStamp = 0;
    // Reads the stamp the service gave the third record so the pending copy can carry the same
    // one.
    for (const QJsonObject& record : m_service.itemRecordsOf(account))
        if (record.value("id").toInteger() == equal) equalStamp = record.value("last_update").toInteger();
    // A local change under an older stamp: the service's copy must replace it.
    const TaskPtr overwritten = addLocalItem("Local title", newer, 1);
    overwritten->setTaskName("Unsent change");
    ASSERT_TRUE(overwritten->dehydrate());
    // No change but a newer stamp: the local copy must stay.
    const TaskPtr kept = addLocalItem("Kept", older, 999999);
    // Same stamp and an unsent change: the local copy must go up.
    const TaskPtr pending = addLocalItem("Pending", equal, equalStamp);
    pending->setTaskName("Pending change");
    ASSERT_TRUE(pending->dehydrate());
    mergeItems();

    EXPECT_EQ(Task::initWithPrimaryKey(overwritten->primaryKey())->taskName(), QStringLiteral("Service title"));
    EXPECT_EQ(Task::initWithPrimaryKey(kept->primaryKey())->taskName(), QStringLiteral("Kept"));
    int sentPending = 0, sentOthers = 0;
    // Counts update requests whose body holds the pending title or any title; one of each shows
    // the pending item went up once and no other item record was sent.
    for (const ServiceRequest& update : requestsOf("PUT", "/api/tasks/update.json")) {
        sentPending += update.body.contains("Pending change");
        sentOthers += update.body.contains("title");
    }
    EXPECT_EQ(sentPending, 1);
    EXPECT_EQ(sentOthers, 1) << "only the pending item's record goes up (the order upload carries no titles)";
    // The service must now hold the pending title under the third record's id.
    bool taken = false;
    for (const QJsonObject& record : m_service.itemRecordsOf(account))
        taken |= record.value("id").toInteger() == equal && record.value("title") == "Pending change";
    EXPECT_TRUE(taken);
    EXPECT_EQ(storedNames().size(), 3) << "nothing stored twice";
}

TEST_F(ZVWSyncMergeTest, AnItemTheServiceNoLongerListsIsDeletedOrUploadedInRestoreMode)
{
    // One listed record; id 5000 is not on the service, so a normal merge deletes the local item.
    m_service.addItemRecord(account, {{"title", "Listed"}});
    addLocalItem("Gone", 5000, 1);
    mergeItems();
    EXPECT_FALSE(storedNames().contains("Gone"));

    addLocalItem("Restored", 5001, 1);
    // In restore mode an item the service does not list goes up instead of being deleted.
    m_setting->setDoRestore(1);
    mergeItems();
    EXPECT_TRUE(storedNames().contains("Restored"));
    bool uploaded = false;
    for (const QJsonObject& record : m_service.itemRecordsOf(account)) uploaded |= record.value("title") == "Restored";
    EXPECT_TRUE(uploaded);
}

// The store hears of the merge after it; what the merge changed or deleted
// in the store is owed from its own unit, so a kill in between leaves it to
// the next start (the recording sync here writes nothing, as a kill would).
TEST_F(ZVWSyncMergeTest, WhatTheMergeOwesTheStoreIsRecordedWithTheChange)
{
    // Local stamp 1 is below the service's, so the merge overwrites this item; "Gone" with id 5000
    // is not listed and is deleted.
    const TaskPtr changed = addLocalItem("Local title", m_service.addItemRecord(account, {{"title", "Service title"}}), 1);
    const TaskPtr gone = addLocalItem("Gone", 5000, 1);
    for (const TaskPtr& item : {changed, gone}) {
        // The UIDs let the test find the removal owed for the deleted item by its uid.
        item->setICalUID(QStringLiteral("UID-") + item->taskName());
        ASSERT_TRUE(item->dehydrate());
    }
    mergeItems();
    ASSERT_EQ(Task::initWithPrimaryKey(changed->primaryKey())->taskName(), QStringLiteral("Service title"));
    // Right after the merge both rows must exist: an owed store update with a due value for the
    // changed item, and a removal of kind 2 under the deleted item's uid.
    EXPECT_EQ(queryInt(QStringLiteral("SELECT count(*) FROM StoreItemsOwed WHERE itemKey = %1 AND due IS NOT NULL").arg(changed->primaryKey())), 1);
    EXPECT_EQ(queryInt("SELECT count(*) FROM StoreRemovals WHERE uid = 'UID-Gone' AND kind = 2"), 1);
}

TEST_F(ZVWSyncMergeTest, NothingIsDeletedAfterADownloadWithRefusedRecords)
{
    m_service.addItemRecord(account, {{"title", "Refused"}});
    addLocalItem("Absent", 5000, 1);
    // The refused title makes the service's list incomplete, so the absent local item must not be
    // taken for deleted on the service.
    m_service.setRefusedTitle("Refused");
    mergeItems();
    EXPECT_TRUE(storedNames().contains("Absent"));
}

TEST_F(ZVWSyncMergeTest, TheCalendarSyncReceivesTheNewItems)
{
    // A type 3 record; the merge must hand at least one call to the calendar sync.
    m_service.addItemRecord(account, {{"title", "Meeting"}, {"task_type", 3}});
    mergeItems();
    EXPECT_FALSE(m_ical->calls().isEmpty());
}

// ---- links -------------------------------------------------------------------------------

TEST_F(ZVWSyncMergeTest, ALinkDeletedOnTheWebDisappearsAndAnUnsentOneIsNotDuplicated)
{
    // Three items with server id 0 and stamp 0; the merge uploads them, so a, b and c below are
    // their new server ids.
    const TaskPtr first = addLocalItem("First", 0, 0);
    const TaskPtr second = addLocalItem("Second", 0, 0);
    const TaskPtr third = addLocalItem("Third", 0, 0);
    mergeItems();  // the three go up and take server ids
    const qint64 a = dataManager().getZVWId(first->primaryKey());
    const qint64 b = dataManager().getZVWId(second->primaryKey());
    const qint64 c = dataManager().getZVWId(third->primaryKey());
    ASSERT_GT(a, 0);
    // Local links first→second and second→third; the service then lists b→a, the first pair
    // swapped, and b→c, the second as is. The sync must take both as matches: two links on each
    // side and none duplicated.
    newLocalLink(first->primaryKey(), second->primaryKey());
    newLocalLink(second->primaryKey(), third->primaryKey());
    m_service.addLinkRecord(account, b, a);  // the same two items, swapped
    m_service.addLinkRecord(account, b, c);  // the same two items, in the same order
    syncLinks();
    ASSERT_TRUE(m_sync->errorDescription().isEmpty()) << m_sync->errorDescription().toStdString();
    EXPECT_EQ(dataManager().getAllLinks().size(), 2);
    EXPECT_EQ(m_service.linkRecordsOf(account).size(), 2);
    // Every local link must hold the server key of its match.
    for (const LinkPtr& link : dataManager().getAllLinks()) EXPECT_GT(link->zvwKey(), 0);

    // Deleted on the web: the link between second and third.
    for (const QJsonObject& record : m_service.linkRecordsOf(account))
        if (record.value("root_id").toInteger() == b && record.value("target_id").toInteger() == c)
            m_service.removeLinkRecord(account, record.value("id").toInteger());
    // The service's b→c record is gone, so the sync takes that link as deleted on the web and
    // drops it locally.
    syncLinks();
    ASSERT_EQ(dataManager().getAllLinks().size(), 1);
    EXPECT_EQ(m_service.linkRecordsOf(account).size(), 1);
}

TEST_F(ZVWSyncMergeTest, LinksGoUpInBatchesOfFifty)
{
    QList<TaskPtr> items;
    // 16 items give 16 × 15 / 2 = 120 links, one per pair i < j.
    for (int i = 0; i < 16; ++i) items.append(addLocalItem(QStringLiteral("Item %1").arg(i), 0, 0));
    mergeItems();
    for (int i = 0; i < 16; ++i)
        for (int j = i + 1; j < 16; ++j) newLocalLink(items[i]->primaryKey(), items[j]->primaryKey());
    ASSERT_EQ(dataManager().getAllLinks().size(), 120);
    syncLinks();
    QList<qsizetype> sizes;
    // Each POST body is a JSON array of links; the 120 must go as 50, 50 and 20.
    for (const ServiceRequest& request : requestsOf("POST", "/api/hyperlinks.json"))
        sizes.append(QJsonDocument::fromJson(request.body).array().size());
    EXPECT_EQ(sizes, (QList<qsizetype>{50, 50, 20}));
    EXPECT_EQ(m_service.linkRecordsOf(account).size(), 120);

    // A stop request: nothing more goes up.
    m_sync->setIsBreak(true);
    dataManager().getValidLinks();
    LinkList copies;
    // Each stored link is copied into a new Link for addLink. With the stop flag set it must send
    // no batch, so the POST count stays at its earlier value.
    for (const LinkPtr& link : dataManager().linkList()) copies.append(std::make_shared<Link>(*link));
    const int before = requestsTo("POST", "/api/hyperlinks.json");
    m_sync->addLink(copies);
    EXPECT_EQ(requestsTo("POST", "/api/hyperlinks.json"), before);
}

// The same 120 links; the hook below sets the stop flag when the first POST arrives, before its
// answer returns.
TEST_F(ZVWSyncMergeTest, AStopBetweenTwoLinkBatchesLeavesTheRestUnsent)
{
    QList<TaskPtr> items;
    for (int i = 0; i < 16; ++i) items.append(addLocalItem(QStringLiteral("Item %1").arg(i), 0, 0));
    mergeItems();
    for (int i = 0; i < 16; ++i)
        for (int j = i + 1; j < 16; ++j) newLocalLink(items[i]->primaryKey(), items[j]->primaryKey());
    // The stop comes while the first batch's answer is on its way.
    ZVWSync* sync = m_sync.get();
    // The hook keeps a plain pointer to the sync and is cleared right after the pass, so later
    // passes run without it.
    m_service.setRequestHook([sync](const ServiceRequest& request) {
        if (request.method == "POST" && request.path == "/api/hyperlinks.json") sync->setIsBreak(true);
    });
    syncLinks();
    m_service.setRequestHook({});

    // One batch only: its 50 links keep the keys the service answered with, while the other 70
    // stay keyless with status 0, unsent rather than deleted.
    ASSERT_EQ(requestsTo("POST", "/api/hyperlinks.json"), 1);
    EXPECT_EQ(m_service.linkRecordsOf(account).size(), 50);
    int keyed = 0, unsent = 0;
    for (const LinkPtr& link : dataManager().getAllLinks()) {
        EXPECT_EQ(link->status(), 0);
        (link->zvwKey() > 0 ? keyed : unsent) += 1;
    }
    EXPECT_EQ(keyed, 50) << "the answered batch keeps its keys";
    EXPECT_EQ(unsent, 70) << "the rest waits, unsent and active";

    // With the flag cleared the next pass sends the 70 left.
    m_sync->setIsBreak(false);
    syncLinks();
    EXPECT_EQ(m_service.linkRecordsOf(account).size(), 120);
    for (const LinkPtr& link : dataManager().getAllLinks()) EXPECT_GT(link->zvwKey(), 0);
}

TEST_F(ZVWSyncMergeTest, ALinkWithAnUnsentItemIsLeftOutAndTheKeysGoToTheLinksSent)
{
    const TaskPtr a = addLocalItem("A", 0, 0);
    const TaskPtr b = addLocalItem("B", 0, 0);
    const TaskPtr c = addLocalItem("C", 0, 0);
    mergeItems();
    // Created after the merge, so it has no server id and the link a→unsent cannot go up.
    const TaskPtr unsent = addLocalItem("Unsent", 0, 0);  // no server id
    newLocalLink(a->primaryKey(), b->primaryKey());
    const LinkPtr middle = newLocalLink(a->primaryKey(), unsent->primaryKey());
    newLocalLink(b->primaryKey(), c->primaryKey());
    syncLinks();

    const QList<QJsonObject> records = m_service.linkRecordsOf(account);
    // Two records: the middle link was left out of the upload.
    ASSERT_EQ(records.size(), 2);
    // Maps each service key to the root and target server ids of its record.
    QHash<qint64, QPair<qint64, qint64>> byKey;
    for (const QJsonObject& record : records)
        byKey.insert(record.value("id").toInteger(),
                     {record.value("root_id").toInteger(), record.value("target_id").toInteger()});
    // Each sent link's key must point at the record for its own ends, so the keys went to the
    // links actually sent and did not shift into the place of the one left out.
    for (const LinkPtr& link : dataManager().getAllLinks()) {
        if (link->primaryKey() == middle->primaryKey()) {
            EXPECT_EQ(link->zvwKey(), 0);
            continue;
        }
        ASSERT_TRUE(byKey.contains(link->zvwKey()));
        EXPECT_EQ(byKey.value(link->zvwKey()).first, dataManager().getZVWId(link->rootId()));
        EXPECT_EQ(byKey.value(link->zvwKey()).second, dataManager().getZVWId(link->targetId()));
    }
}

TEST_F(ZVWSyncMergeTest, AFailedUploadAfterTheWipeLeavesTheLinksUnsentAndActive)
{
    const TaskPtr first = addLocalItem("First", 0, 0);
    const TaskPtr second = addLocalItem("Second", 0, 0);
    mergeItems();
    newLocalLink(first->primaryKey(), second->primaryKey());
    // In restore mode the pass wipes the service's links and uploads its own.
    m_setting->setDoRestore(1);
    // A restore pass wipes the service's links and uploads this one.
    syncLinks();
    ASSERT_EQ(m_service.linkRecordsOf(account).size(), 1);

    // Every link upload now fails with 500; after the wipe the link must be left with key 0 and
    // status 0, waiting rather than deleted.
    m_service.setFault("POST", "/api/hyperlinks.json", status(500));
    syncLinks();
    m_setting->setDoRestore(0);
    const LinkList links = dataManager().getAllLinks();
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0]->zvwKey(), 0);
    EXPECT_EQ(links[0]->status(), 0);

    // The next push's links step sends it.
    m_service.clearFaults();
    m_service.clearRequests();
    // The push path's links step must send the waiting link once with both ends' server ids and
    // store the key the service gave.
    m_sync->oneWayAutoSyncLinks();
    EXPECT_EQ(requestsTo("POST", "/api/hyperlinks.json"), 1);
    ASSERT_EQ(m_service.linkRecordsOf(account).size(), 1);
    const QJsonObject sent = m_service.linkRecordsOf(account).first();
    EXPECT_EQ(sent.value("root_id").toInteger(), dataManager().getZVWId(first->primaryKey()));
    EXPECT_EQ(sent.value("target_id").toInteger(), dataManager().getZVWId(second->primaryKey()));
    ASSERT_EQ(dataManager().getAllLinks().size(), 1);
    EXPECT_EQ(dataManager().getAllLinks()[0]->zvwKey(), sent.value("id").toInteger());

    // A normal pass then finds the link on the service under that key, so it stays.
    syncLinks();
    EXPECT_EQ(dataManager().getAllLinks().size(), 1) << "not taken for deleted on the web";
    EXPECT_EQ(m_service.linkRecordsOf(account).size(), 1);
}

TEST_F(ZVWSyncMergeTest, ALinksDownloadThatIsNotAListFailsTheStep)
{
    const TaskPtr first = addLocalItem("First", 0, 0);
    const TaskPtr second = addLocalItem("Second", 0, 0);
    mergeItems();
    newLocalLink(first->primaryKey(), second->primaryKey());
    syncLinks();
    // Two bodies that are not JSON arrays: each must fail the step with an error and leave the one
    // link as it was, status 0.
    for (const QByteArray& text : {QByteArray(R"({"error":1})"), QByteArray("<html>")}) {
        m_service.setFault("GET", "/api/hyperlinks.json", body(text));
        syncLinks();
        EXPECT_FALSE(m_sync->errorDescription().isEmpty()) << text.constData();
        ASSERT_EQ(dataManager().getAllLinks().size(), 1) << text.constData();
        EXPECT_EQ(dataManager().getAllLinks()[0]->status(), 0) << text.constData();
        m_service.clearFaults();
    }
    // An empty list is a list: the link was removed elsewhere. It goes here
    // without a delete to the web, and comes back if the web still has it.
    m_service.setFault("GET", "/api/hyperlinks.json", body("[]"));
    syncLinks();
    EXPECT_TRUE(m_sync->errorDescription().isEmpty());
    EXPECT_TRUE(dataManager().getAllLinks().isEmpty());
    m_service.clearFaults();
    // Without the fault the service still lists its record, so the link comes back with status 0.
    syncLinks();
    ASSERT_EQ(dataManager().getAllLinks().size(), 1);
    EXPECT_EQ(dataManager().getAllLinks()[0]->status(), 0);
}

TEST_F(ZVWSyncMergeTest, ALinksDownloadWithRefusedRecordsUnlinksNothing)
{
    const TaskPtr a = addLocalItem("A", 0, 0);
    const TaskPtr b = addLocalItem("B", 0, 0);
    const TaskPtr c = addLocalItem("C", 0, 0);
    mergeItems();
    newLocalLink(a->primaryKey(), b->primaryKey());
    newLocalLink(b->primaryKey(), c->primaryKey());
    syncLinks();
    const QList<QJsonObject> onService = m_service.linkRecordsOf(account);
    ASSERT_EQ(onService.size(), 2);
    // The download lists one link and a refused record in place of the other.
    QJsonObject listed = onService.first();
    // The body holds the first service record and an error object; the error object counts as
    // refused, so the list is incomplete.
    const QByteArray partial =
        QJsonDocument(QJsonArray{listed, QJsonObject{{"error", "temporarily unavailable"}}}).toJson(QJsonDocument::Compact);

    m_service.setFault("GET", "/api/hyperlinks.json", body(partial));
    syncLinks();
    ASSERT_TRUE(m_sync->errorDescription().isEmpty()) << m_sync->errorDescription().toStdString();
    EXPECT_TRUE(dataManager().getUnlinks().isEmpty()) << "an incomplete list unlinks nothing";
    ASSERT_EQ(dataManager().getAllLinks().size(), 2);
    // Both links must stay active, and the service again holds one record for each.
    for (const LinkPtr& link : dataManager().getAllLinks()) EXPECT_EQ(link->status(), 0);
    EXPECT_EQ(m_service.linkRecordsOf(account).size(), 2) << "both go up again after the wipe";

    // The same list without the refused record: the missing link was deleted on the web.
    listed = m_service.linkRecordsOf(account).first();
    // A complete list that lacks the second link: the sync may now take it as deleted on the web,
    // leaving one link here and one record on the service.
    m_service.setFault("GET", "/api/hyperlinks.json",
                       body(QJsonDocument(QJsonArray{listed}).toJson(QJsonDocument::Compact)));
    syncLinks();
    EXPECT_EQ(dataManager().getAllLinks().size(), 1);
    EXPECT_EQ(m_service.linkRecordsOf(account).size(), 1);
}

TEST_F(ZVWSyncMergeTest, AFailedLinkWipeUploadsAndPurgesNothing)
{
    const TaskPtr a = addLocalItem("A", 0, 0);
    const TaskPtr b = addLocalItem("B", 0, 0);
    const TaskPtr c = addLocalItem("C", 0, 0);
    mergeItems();
    newLocalLink(a->primaryKey(), b->primaryKey());
    // Only a pass in restore mode wipes the service's links.
    m_setting->setDoRestore(1);
    syncLinks();
    ASSERT_EQ(m_service.linkRecordsOf(account).size(), 1);
    // The key of the uploaded link, which the unlinked row must keep.
    const qint64 keyBefore = dataManager().getAllLinks().first()->zvwKey();
    ASSERT_GT(keyBefore, 0);
    // An unlinked row, and a new link that waits for its upload.
    ASSERT_TRUE(dataManager().unLink(a->primaryKey(), b->primaryKey()));
    newLocalLink(b->primaryKey(), c->primaryKey());
    m_service.clearRequests();

    // The wipe goes as a DELETE on /api/hyperlinks/0.json, which this fault makes fail.
    m_service.setFault("DELETE", "/api/hyperlinks/0.json", status(500));
    syncLinks();
    EXPECT_EQ(requestsTo("DELETE", "/api/hyperlinks/0.json"), 1);
    EXPECT_EQ(requestsTo("POST", "/api/hyperlinks.json"), 0) << "nothing goes up over links not wiped";
    ASSERT_EQ(dataManager().getUnlinks().size(), 1) << "the unlinked row is not purged";
    EXPECT_EQ(dataManager().getUnlinks().first()->zvwKey(), keyBefore) << "it keeps its key for its deletion";
    int unsent = 0;
    // Counts links with status 0 and no key, the ones still waiting for an upload.
    for (const LinkPtr& link : dataManager().getAllLinks()) unsent += link->status() == 0 && link->zvwKey() == 0;
    EXPECT_EQ(unsent, 1) << "the new link still waits";
    EXPECT_EQ(m_service.linkRecordsOf(account).size(), 1);

    m_service.clearFaults();
    // Once the wipe goes through, the marked row is purged and only the new b→c link is on the
    // service.
    syncLinks();
    EXPECT_TRUE(dataManager().getUnlinks().isEmpty());
    ASSERT_EQ(m_service.linkRecordsOf(account).size(), 1);
    EXPECT_EQ(m_service.linkRecordsOf(account).first().value("root_id").toInteger(), dataManager().getZVWId(b->primaryKey()));
    m_setting->setDoRestore(0);
}

TEST_F(ZVWSyncMergeTest, LinkRecordsWithUnknownItemsAreStoredWithMinusOne)
{
    // Three entries: a link with root 0, target -4 and its id as a string, an error object, and a
    // bare number. Only the first is read, its key parsed from "12"; the other two count as
    // refused.
    const ZVWSync::LinkRecords read = ZVWSync::linksFromRecords(
        QJsonDocument::fromJson(R"([{"root_id":0,"target_id":-4,"id":"12"},{"error":"x"},3])").array(), Date::null());
    EXPECT_EQ(read.refused, 2);
    ASSERT_EQ(read.links.size(), 1);
    EXPECT_EQ(read.links[0]->zvwKey(), 12);

    // A service link between ids no local item carries: stored with -1 at both ends and never
    // uploaded.
    m_service.addLinkRecord(account, 0, 999);
    syncLinks();
    const LinkList links = dataManager().getAllLinks();
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0]->rootId(), -1);
    EXPECT_EQ(links[0]->targetId(), -1);
    EXPECT_EQ(requestsTo("POST", "/api/hyperlinks.json"), 0) << "never uploaded with an unknown end";

    // A record without a root: one end known here, the other not.
    const ZVWSync::LinkRecords rootless =
        ZVWSync::linksFromRecords(QJsonDocument::fromJson(R"([{"target_id":5,"id":13}])").array(), Date::null());
    // linksFromRecords leaves the absent root as 0; the sync is what maps an end no local item
    // carries to -1.
    ASSERT_EQ(rootless.links.size(), 1);
    EXPECT_EQ(rootless.links[0]->rootId(), 0);
    // Known gets a server id through the merge, so the downloaded record's target is an item here.
    const TaskPtr known = addLocalItem("Known", 0, 0);
    mergeItems();
    const qint64 knownId = dataManager().getZVWId(known->primaryKey());
    ASSERT_GT(knownId, 0);
    // The download lists just one rootless link, to Known, under key 13.
    m_service.setFault("GET", "/api/hyperlinks.json", body(QStringLiteral(R"([{"target_id":%1,"id":13}])").arg(knownId).toUtf8()));
    m_service.clearRequests();
    syncLinks();
    ASSERT_TRUE(m_sync->errorDescription().isEmpty()) << m_sync->errorDescription().toStdString();
    bool stored = false;
    for (const LinkPtr& link : dataManager().getAllLinks())
        stored |= link->rootId() == -1 && link->targetId() == known->primaryKey();
    EXPECT_TRUE(stored) << "stored with -1 for the missing end";
    EXPECT_EQ(requestsTo("POST", "/api/hyperlinks.json"), 0) << "never uploaded while one end is unknown";
}

// ---- orders and finished series ------------------------------------------------------------

// Only the orders the service does not hold go up: each one sent gives its
// task a new stamp there, newer than another organizer's unsent change.
TEST_F(ZVWSyncMergeTest, ANewerLocalOrderGoesUpInRequestsOfFifty)
{
    // Order uploads are the update requests whose first record has no title; the lambda returns
    // each one's size.
    const auto orderUploads = [this] {
        QList<qsizetype> sizes;
        for (const ServiceRequest& request : requestsOf("PUT", "/api/tasks/update.json")) {
            const QJsonArray records = QJsonDocument::fromJson(request.body).array();
            if (!records.isEmpty() && !records[0].toObject().contains("title")) sizes.append(records.size());
        }
        return sizes;
    };
    // Stored after the tasks here, each takes an order the service does not hold.
    for (int i = 0; i < 120; ++i) m_service.addItemRecord(account, {{"title", QStringLiteral("Task %1").arg(i)}, {"task_type", 2}});
    // A local order stamp 1000 past the service's stamp makes the local order the newer.
    m_setting->setLastUpdateWork(m_service.stamp() + 1000);
    mergeItems();
    ASSERT_TRUE(m_sync->willUpdateRemoteOrder()) << "the local order stamp is the newer";
    // The 120 orders the service lacks go as 50, 50 and 20.
    EXPECT_EQ(orderUploads(), (QList<qsizetype>{50, 50, 20}));

    m_service.clearRequests();
    // A second merge finds every order on the service and sends none.
    mergeItems();
    ASSERT_TRUE(m_sync->willUpdateRemoteOrder());
    EXPECT_EQ(orderUploads(), QList<qsizetype>{}) << "the service holds every order";

    // Stored without a change mark, as the merge stores the orders it takes.
    const TaskList stored = dataManager().getAllTasksInDB();
    ASSERT_EQ(stored.size(), 120);
    // stored[7] gets order -5 without a change mark; only its order differs from the service's, so
    // one request carries one record with its id.
    const TaskPtr moved = stored[7];
    moved->setTaskOrder(-5);
    moved->setHasChanges(0);
    ASSERT_TRUE(moved->dehydrate());
    m_service.clearRequests();
    mergeItems();
    EXPECT_EQ(orderUploads(), QList<qsizetype>{1});
    const QJsonArray sent = QJsonDocument::fromJson(requestsOf("PUT", "/api/tasks/update.json").value(0).body).array();
    EXPECT_EQ(sent.at(0).toObject().value("id").toInteger(), moved->zvwID());
}

TEST_F(ZVWSyncMergeTest, NewTasksTakeTheServiceOrderUnlessTheLocalOrderIsNewer)
{
    // For each name in turn collects the order of every stored task of that name, so the result
    // follows the order of the names.
    const auto ordersOf = [this](const QStringList& names) {
        QList<qint64> orders;
        for (const QString& name : names)
            for (const TaskPtr& item : dataManager().getAllTasksInDB())
                if (item->taskName() == name) orders.append(item->taskOrder());
        return orders;
    };
    for (const auto& [title, order] : {std::pair{"Seventh", 7}, std::pair{"Third", 3}, std::pair{"Fifth", 5}})
        m_service.addItemRecord(account, {{"title", title}, {"task_type", 2}, {"order_number", order}});
    m_setting->setLastUpdateWork(0);  // the service's order is the newer
    mergeItems();
    ASSERT_FALSE(m_sync->willUpdateRemoteOrder());
    // New tasks take the service's orders 7, 3 and 5 as listed.
    EXPECT_EQ(ordersOf({"Seventh", "Third", "Fifth"}), (QList<qint64>{7, 3, 5}));

    for (const auto& [title, order] : {std::pair{"Seventieth", 70}, std::pair{"Thirtieth", 30}})
        m_service.addItemRecord(account, {{"title", title}, {"task_type", 2}, {"order_number", order}});
    m_setting->setLastUpdateWork(m_service.stamp() + 1000);  // the local order is the newer
    mergeItems();
    ASSERT_TRUE(m_sync->willUpdateRemoteOrder());
    // The two new tasks get local orders placed after the existing 7 and in list order, not the
    // service's 70 and 30.
    const QList<qint64> local = ordersOf({"Seventieth", "Thirtieth"});
    ASSERT_EQ(local.size(), 2);
    EXPECT_GT(local[0], 7) << "placed after the tasks here, not at the service's 70";
    EXPECT_GT(local[1], local[0]) << "in list order, not at the service's 30";
    EXPECT_EQ(ordersOf({"Seventh", "Third", "Fifth"}), (QList<qint64>{7, 3, 5})) << "the stored ones keep theirs";
}

TEST_F(ZVWSyncMergeTest, EqualStampsGiveAnUnchangedTaskTheServiceOrderWithoutMarkingIt)
{
    // Service order 7 against local order 3, with equal stamps and no local change.
    const qint64 id = m_service.addItemRecord(account, {{"title", "Ordered"}, {"order_number", 7}});
    qint64 stamp = 0;
    // Only one record exists, so the loop leaves its stamp.
    for (const QJsonObject& record : m_service.itemRecordsOf(account)) stamp = record.value("last_update").toInteger();
    const TaskPtr local = addLocalItem("Ordered", id, stamp);
    local->setTaskOrder(3);
    local->setHasChanges(0);
    ASSERT_TRUE(local->dehydrate());
    m_setting->setLastUpdateWork(0);  // the service's order is not older
    mergeItems();
    ASSERT_FALSE(m_sync->willUpdateRemoteOrder());
    // The task takes 7 without a change mark and no update goes up.
    EXPECT_EQ(Task::initWithPrimaryKey(local->primaryKey())->taskOrder(), 7);
    EXPECT_EQ(queryInt(QStringLiteral("SELECT hasChanges FROM Tasks WHERE primaryKey = %1").arg(local->primaryKey())), 0);
    EXPECT_EQ(requestsTo("PUT", "/api/tasks/update.json"), 0);
}

// Items stored from the service wait for no upload, so the next merge with
// nothing new sends none of them back; the settings saved at its end leave
// the side files as they are (each rewrite would flush the disk).
TEST_F(ZVWSyncMergeTest, AMergeThatBringsNothingNewSendsNoItemAndReplacesNoSideFile)
{
    // The first merge stores three records, none of which may carry a change mark.
    for (int i = 0; i < 3; ++i) m_service.addItemRecord(account, {{"title", QStringLiteral("Item %1").arg(i)}});
    mergeItems();
    ASSERT_EQ(storedNames().size(), 3);
    EXPECT_EQ(queryInt(QStringLiteral("SELECT count(*) FROM Tasks WHERE hasChanges != 0")), 0)
        << "the service's items are no local change";
    // Returns a file's inode, or 0 if stat fails; a file replaced by a new one gets a new inode,
    // so equal inodes after the second merge show neither side file was replaced.
    const auto inodeOf = [](const char* name) -> ino_t {
        struct stat info {};
        const QByteArray path = QFile::encodeName(Setting::dataFilePath(QString::fromLatin1(name)));
        return ::stat(path.constData(), &info) == 0 ? info.st_ino : 0;
    };
    const ino_t local = inodeOf("local.settings");
    const ino_t hours = inodeOf("DayManager.dat");
    // Both files must exist after the first merge, or the later comparison would pass on 0.
    ASSERT_NE(local, 0u);
    ASSERT_NE(hours, 0u);

    m_service.clearRequests();
    mergeItems();
    // The second merge has no work queued for the service.
    EXPECT_TRUE(m_sync->zvwWorkList().isEmpty());
    EXPECT_EQ(storedNames().size(), 3);
    EXPECT_EQ(requestsTo("POST", "/api/tasks.json"), 0);
    // Any update request may hold order records only, none with a title.
    for (const ServiceRequest& request : requestsOf("PUT", "/api/tasks/update.json"))
        for (const QJsonValue& record : QJsonDocument::fromJson(request.body).array())
            EXPECT_FALSE(record.toObject().contains("title")) << "an item the service gave went back to it";
    EXPECT_EQ(inodeOf("local.settings"), local);
    EXPECT_EQ(inodeOf("DayManager.dat"), hours);
}

TEST(SeriesEndTest, AFinishedSeriesIsOverOnlyWhenEveryOccurrenceIsDeleted)
{
    // A daily series starting 9 hours after d1; its end, 2 days and 1 hour after the start, falls
    // after the third start and before a fourth, so it has three occurrences.
    const Date start = Utilities::fromDBDate(Date::dateWithTimeIntervalSince1970(double(d1) + 9 * 3600));
    auto root = std::make_shared<Task>();
    root->setTaskType(0);
    root->setStartTime(start);
    root->setEndTime(start.dateByAddingTimeInterval(3600));
    root->setRepeatType(1);
    root->setRepeatStartDate(start);
    root->setIsRepeatForever(0);
    root->setRepeatEndDate(start.dateByAddingTimeInterval(2 * 86400 + 3600));
    // Builds "|t0(2)|t1(2)|t2(2)" from the stored-date texts of the three starts, every occurrence
    // deleted.
    QString all;
    for (int day = 0; day < 3; ++day)
        all += QStringLiteral("|%1(2)").arg(Task::storedDateText(start.dateByAddingTimeInterval(day * 86400)));
    root->setRepeatExceptions(all);
    EXPECT_TRUE(ZVWSync::isSeriesWhollyDeleted(*root));

    // Sections 0 to 2 at '|' keep the empty text before the first '|' and the first two pieces,
    // e.g. "|t0(2)|t1(2)".
    root->setRepeatExceptions(all.section(QLatin1Char('|'), 0, 2));  // the third occurrence is left
    EXPECT_FALSE(ZVWSync::isSeriesWhollyDeleted(*root));
    root->setRepeatExceptions(all);
    // A series marked as going on is not over even with the same three dates deleted.
    root->setIsRepeatForever(1);
    EXPECT_FALSE(ZVWSync::isSeriesWhollyDeleted(*root));
}

// ---- a repeating root changed on the service meets local exceptions -----------------------

TEST_F(ZVWSyncMergeTest, ARepeatingRootChangedOnTheServiceSettlesItsLocalOccurrences)
{
    // The service: the root with three exception dates and one changed
    // occurrence of its own; here: d1 changed and uploaded before (the
    // service lost it), d2 changed and not yet sent.
    const qint64 serverRoot = addServerSeries(QStringLiteral("Standup"), {d1, d2, d3});
    // The service's changed occurrence belongs to the root and starts at d2 + 7 h, nearest to d2.
    const qint64 serverChanged = m_service.addItemRecord(
        account, {{"title", "Standup, later"}, {"task_type", 3}, {"group_id", serverRoot},
                  {"start_time", d2 + 7 * 3600}, {"end_time", d2 + 8 * 3600}});
    // The local text marks d1 and d2 changed; lost (id 9999, not on the service) replaces d1 and
    // unsent (id 0) replaces d2.
    const TaskPtr root = addLocalSeries(QStringLiteral("Standup"), serverRoot, pieces({{d1, 1}, {d2, 1}}));
    const TaskPtr lost = addLocalOccurrence(root, d1, 9999);
    const TaskPtr unsent = addLocalOccurrence(root, d2, 0);

    mergeItems();
    ASSERT_TRUE(m_sync->errorDescription().isEmpty()) << m_sync->errorDescription().toStdString();

    EXPECT_FALSE(isStored(lost)) << "the lost occurrence is deleted here";
    ASSERT_TRUE(isStored(unsent));
    EXPECT_EQ(Task::initWithPrimaryKey(unsent->primaryKey())->zvwID(), serverChanged) << "the unsent occurrence takes the server's id";
    ASSERT_TRUE(isStored(root));
    // d1 turns deleted with its lost occurrence, d2 stays changed with its occurrence paired to
    // the service's, and d3, deleted on the service with no occurrence, turns deleted.
    EXPECT_EQ(Task::initWithPrimaryKey(root->primaryKey())->repeatExceptions(), pieces({{d1, 2}, {d2, 1}, {d3, 2}}));
    EXPECT_EQ(storedNames().size(), 2) << "the root and its one changed occurrence, none stored twice";
    EXPECT_EQ(requestsTo("POST", "/api/tasks.json"), 0) << "the paired occurrence is not sent as a new item";
    EXPECT_EQ(m_service.itemRecordsOf(account).size(), 2);
}

TEST_F(ZVWSyncMergeTest, AFinishedSeriesIsDeletedOnlyWhenNoOccurrenceIsLeft)
{
    // Both series end after their third day; the one here has gone past its end.
    const qint64 end = d3 + 3600;
    // Course has every date as an exception, while Workshop lacks d3, so one occurrence is left
    // there.
    const qint64 allGone = addServerSeries(QStringLiteral("Course"), {d1, d2, d3}, end);
    const qint64 oneLeft = addServerSeries(QStringLiteral("Workshop"), {d1, d2}, end);
    // The local copies mark those same dates deleted.
    const TaskPtr finished = addLocalSeries(QStringLiteral("Course"), allGone, pieces({{d1, 2}, {d2, 2}, {d3, 2}}));
    const TaskPtr kept = addLocalSeries(QStringLiteral("Workshop"), oneLeft, pieces({{d1, 2}, {d2, 2}}));
    for (const TaskPtr& root : {finished, kept}) {
        // The occurrence is set a day past d3, beyond both series' end.
        root->setOccurrence(at(d3 + 86400));
        root->setHasChanges(0);
        ASSERT_TRUE(root->dehydrate());
    }
    // The deletion stays queued where the test can read it.
    m_service.setFault("DELETE", QStringLiteral("/api/tasks/%1.json").arg(allGone), status(500));
    // Calls are cleared so calendarInserts reads only this merge's.
    m_ical->clearCalls();

    mergeItems();
    ASSERT_TRUE(m_sync->errorDescription().isEmpty()) << m_sync->errorDescription().toStdString();

    EXPECT_FALSE(isStored(finished));
    // The finished series is deleted here and its id queued in zvwDeletedTasks, where the failed
    // DELETE leaves it; Workshop's id must not be queued.
    EXPECT_TRUE(m_setting->zvwDeletedTasks().split(',').contains(QString::number(allGone)))
        << m_setting->zvwDeletedTasks().toStdString();
    EXPECT_EQ(requestsTo("DELETE", QStringLiteral("/api/tasks/%1.json").arg(allGone)), 1) << "and asked of the service";
    EXPECT_FALSE(m_setting->zvwDeletedTasks().split(',').contains(QString::number(oneLeft)));

    ASSERT_TRUE(isStored(kept)) << "one occurrence is left: the series stays";
    EXPECT_EQ(Task::initWithPrimaryKey(kept->primaryKey())->repeatExceptions(), pieces({{d1, 2}, {d2, 2}}));
    bool handedOn = false;
    // No item handed to the calendar sync may be the deleted series.
    for (const TaskPtr& item : calendarInserts()) {
        EXPECT_NE(item->primaryKey(), finished->primaryKey());
        handedOn |= item->primaryKey() == kept->primaryKey();
    }
    EXPECT_TRUE(handedOn) << "the series that goes on is passed to the calendar sync";
}

TEST_F(ZVWSyncMergeTest, MalformedExceptionPiecesAreLoggedAndSkippedAndTheMergeGoesOn)
{
    const qint64 serverRoot = addServerSeries(QStringLiteral("Yoga"), {d1, d2});
    // The local text splits at '|' into "abc", "(2)", "" and "<d2>(2)": the first three are
    // malformed and only the last is a valid deleted date.
    const TaskPtr root = addLocalSeries(QStringLiteral("Yoga"), serverRoot,
                                        QStringLiteral("|abc|(2)||") + QString::number(d2) + QStringLiteral("(2)"));
    const qint64 plain = m_service.addItemRecord(account, {{"title", "After the series"}});

    LogCapture log;
    const qsizetype earlier = log.messages().size();  // another test's capture may still collect
    mergeItems();
    ASSERT_TRUE(m_sync->errorDescription().isEmpty()) << m_sync->errorDescription().toStdString();

    // The three bad pieces are passed over one by one; the good one counts.
    EXPECT_EQ(Task::initWithPrimaryKey(root->primaryKey())->repeatExceptions(), pieces({{d2, 2}, {d1, 2}}));
    // Only the messages logged after `earlier` belong to this merge.
    const QStringList messages = log.messages().mid(earlier);
    QStringList warned;
    for (const QString& message : messages)
        if (message.contains(QStringLiteral("is malformed and passed over"))) warned.append(message);
    // Three warnings in the order of the pieces, each quoting its bad piece.
    ASSERT_EQ(warned.size(), 3) << messages.join('\n').toStdString();
    EXPECT_TRUE(warned[0].contains(QStringLiteral("\"abc\"")));
    EXPECT_TRUE(warned[1].contains(QStringLiteral("\"(2)\"")));
    EXPECT_TRUE(warned[2].contains(QStringLiteral("\"\"")));
    bool stored = false;
    // The plain record listed after the series must be stored, so the bad pieces did not stop the
    // merge.
    for (const TaskPtr& item : dataManager().getAllTasksInDB()) stored |= item->zvwID() == plain;
    EXPECT_TRUE(stored) << "the items after the series are merged as well";
}

// ---- the log of local changes the merge gives up ---------------------------------------------

TEST_F(ZVWSyncMergeTest, LocalChangesTheMergeOverwritesOrDeletesAreLoggedWithKeyNameAndStamps)
{
    // The service's stamp is read so the log line can be checked against it.
    const qint64 newer = m_service.addItemRecord(account, {{"title", "Service title"}});
    qint64 serviceStamp = 0;
    for (const QJsonObject& record : m_service.itemRecordsOf(account))
        if (record.value("id").toInteger() == newer) serviceStamp = record.value("last_update").toInteger();
    // Renamed after the stamp was set: an unsent change that the service's copy replaces.
    const TaskPtr overwritten = addLocalItem("Local title", newer, 3);
    overwritten->setTaskName("Unsent rename");
    ASSERT_TRUE(overwritten->dehydrate());
    // Id 5000 is not on the service, so this edited item is deleted.
    const TaskPtr gone = addLocalItem("Deleted elsewhere", 5000, 4);
    gone->setTaskName("Edited here");
    ASSERT_TRUE(gone->dehydrate());
    const TaskPtr untouched = addLocalItem("Quiet", 5001, 5);  // deleted too, but without changes

    LogCapture log;
    const qsizetype earlier = log.messages().size();  // another test's capture may still collect
    mergeItems();

    QStringList replaced, deleted;
    // Sorts the new messages into replacement and deletion logs by their fixed texts.
    for (const QString& message : log.messages().mid(earlier)) {
        if (message.contains(QStringLiteral("newer copy replaces unsent local changes"))) replaced.append(message);
        if (message.contains(QStringLiteral("with unsent changes is deleted"))) deleted.append(message);
    }
    ASSERT_EQ(replaced.size(), 1) << log.messages().join('\n').toStdString();
    // The replacement line names the item's key, its unsent name, both stamps and, after ";
    // replaced: ", the fields the service's copy changed, title among them.
    EXPECT_TRUE(replaced[0].contains(QStringLiteral("Item %1 ").arg(overwritten->primaryKey())));
    EXPECT_TRUE(replaced[0].contains(QStringLiteral("\"Unsent rename\"")));
    EXPECT_TRUE(replaced[0].contains(QStringLiteral("local stamp 3")));
    EXPECT_TRUE(replaced[0].contains(QStringLiteral("service stamp %1").arg(serviceStamp)));
    EXPECT_TRUE(replaced[0].section(QStringLiteral("; replaced: "), 1).contains(QStringLiteral("title")))
        << "the log names the fields the service's copy replaced";
    ASSERT_EQ(deleted.size(), 1) << "an item without changes goes quietly";
    EXPECT_TRUE(deleted[0].contains(QStringLiteral("Item %1 ").arg(gone->primaryKey())));
    EXPECT_TRUE(deleted[0].contains(QStringLiteral("\"Edited here\"")));
    EXPECT_TRUE(deleted[0].contains(QStringLiteral("local stamp 4")));
    EXPECT_FALSE(isStored(untouched));
    EXPECT_EQ(Task::initWithPrimaryKey(overwritten->primaryKey())->taskName(), QStringLiteral("Service title"))
        << "the rule itself stands";
    EXPECT_FALSE(isStored(gone));
}

// ---- odd lists from the service -------------------------------------------------------------

TEST_F(ZVWSyncMergeTest, OddServerListsAreMergedByTheRules)
{
    // A changed occurrence listed before its root is stored as a root of its own.
    const qint64 root = m_service.addItemRecord(account, {{"title", "Standup"}, {"task_type", 3}, {"group_id", 0},
                                                          {"repeat", QJsonObject{{"repeat_type", "D"}}}});
    // group_id holds the root's server id, making this a changed occurrence of it.
    m_service.addItemRecord(account, {{"title", "Moved standup"}, {"task_type", 3}, {"group_id", root}});
    // A changed occurrence whose root the service does not list at all.
    m_service.addItemRecord(account, {{"title", "Orphan occurrence"}, {"task_type", 3}, {"group_id", 987654}});
    // Makes the service list occurrences ahead of their roots.
    m_service.setChildrenFirst(true);
    mergeItems();
    ASSERT_TRUE(m_sync->errorDescription().isEmpty());
    bool childAsRoot = false, orphanAsRoot = false;
    // Both occurrences must be stored with parent 0, as roots of their own.
    for (const TaskPtr& item : dataManager().getAllTasksInDB()) {
        if (item->taskName() == "Moved standup") childAsRoot = item->parentId() == 0;
        if (item->taskName() == "Orphan occurrence") orphanAsRoot = item->parentId() == 0;
    }
    EXPECT_TRUE(childAsRoot);
    EXPECT_TRUE(orphanAsRoot);
    EXPECT_EQ(storedNames().size(), 3);

    // The next merge takes them for the service's own: nothing stored twice or sent.
    m_service.clearRequests();
    // The second merge must match all three to the service's records, storing and sending nothing.
    mergeItems();
    ASSERT_TRUE(m_sync->errorDescription().isEmpty());
    EXPECT_EQ(storedNames().size(), 3);
    EXPECT_EQ(requestsTo("POST", "/api/tasks.json"), 0);
    EXPECT_EQ(m_service.itemRecordsOf(account).size(), 3);
}

TEST_F(ZVWSyncMergeTest, AnItemWhoseTypeChangedIsStoredAnew)
{
    const qint64 id = m_service.addItemRecord(account, {{"title", "Now a task"}});
    // The local row with the same id has type 3 while the service's record is a plain task, so the
    // merge must drop the row and store the task anew under that id.
    addLocalItem("A note", id, 1, 3);
    mergeItems();
    EXPECT_EQ(storedNames(), QStringList{"Now a task"});
    const TaskList stored = dataManager().getAllTasksInDB();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0]->taskType(), 1) << "the note is gone, the task stored";
    EXPECT_EQ(stored[0]->zvwID(), id);
}

// One download, one row per id: the newer of two copies is the one merged.
TEST_F(ZVWSyncMergeTest, TwoServerItemsWithOneIdGiveOneRowTheNewerCopy)
{
    // Local stamp 5; the download lists id 50 twice, with stamps 5 and 9, and the copy with stamp
    // 9 must be written into the one local row.
    const TaskPtr local = addLocalItem("Local", 50, 5);
    m_service.setFault("GET", "/api/tasks.json",
                       body(R"([{"id":50,"title":"First","last_update":5},{"id":50,"title":"Second","last_update":9}])"));
    mergeItems();
    ASSERT_TRUE(m_sync->errorDescription().isEmpty());
    EXPECT_EQ(storedNames(), QStringList{"Second"});
    EXPECT_EQ(Task::initWithPrimaryKey(local->primaryKey())->taskName(), QStringLiteral("Second"));
}

TEST_F(ZVWSyncMergeTest, UnlinkedRowsArePurgedOnlyOnceTheServiceAnsweredTheirDeletion)
{
    const TaskPtr a = addLocalItem("A", 0, 0);
    const TaskPtr b = addLocalItem("B", 0, 0);
    const TaskPtr c = addLocalItem("C", 0, 0);
    mergeItems();
    newLocalLink(a->primaryKey(), b->primaryKey());
    newLocalLink(b->primaryKey(), c->primaryKey());
    syncLinks();
    // Server keys of the two sent links in store order; joined by commas they form the path of the
    // one DELETE that carries both.
    QStringList keys;
    for (const LinkPtr& link : dataManager().getAllLinks()) keys.append(QString::number(link->zvwKey()));
    ASSERT_TRUE(dataManager().unLink(a->primaryKey(), b->primaryKey()));
    ASSERT_TRUE(dataManager().unLink(b->primaryKey(), c->primaryKey()));
    // Made and unlinked here before it ever went up: nothing to ask of the service.
    const LinkPtr neverSent = newLocalLink(a->primaryKey(), c->primaryKey());
    // Unlinked right after it was made, so this row never had a key.
    ASSERT_TRUE(dataManager().unLink(a->primaryKey(), c->primaryKey()));
    ASSERT_EQ(dataManager().getUnlinks().size(), 3);
    const QString path = QStringLiteral("/api/hyperlinks/%1.json").arg(keys.join(','));

    // The combined DELETE fails with 500.
    m_service.setFault("DELETE", path, status(500));
    m_service.clearRequests();
    // The keyless row must be purged at once, while the two keyed rows stay marked because the
    // service did not answer their deletion.
    m_sync->deleteUnlinks();
    EXPECT_EQ(dataManager().getUnlinks().size(), 2) << "not answered: they stay marked and go again";
    for (const LinkPtr& link : dataManager().getUnlinks())
        EXPECT_NE(link->primaryKey(), neverSent->primaryKey()) << "the row that never had a key is purged";
    EXPECT_EQ(queryInt(QStringLiteral("SELECT count(*) FROM Links WHERE primaryKey = %1").arg(neverSent->primaryKey())), 0);
    EXPECT_EQ(requestsTo("DELETE", "/api/hyperlinks/"), 1) << "one request, with the two keys only";

    m_service.clearFaults();
    // The second try succeeds: the marks are purged and the same path was asked twice in all, once
    // failed and once answered.
    m_sync->deleteUnlinks();
    EXPECT_TRUE(dataManager().getUnlinks().isEmpty());
    EXPECT_EQ(requestsTo("DELETE", path), 2) << "one request with both keys, each time";
    EXPECT_TRUE(m_service.linkRecordsOf(account).isEmpty());
}
