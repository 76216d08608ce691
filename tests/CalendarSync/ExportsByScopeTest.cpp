#include "ExportsFixture.h"

#include "CalCalendarStoreShared.h"
#include "LocalNotification.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include <functional>

namespace {

// The data manager's edits and deletes of a repeating event in each scope,
// and its commands that postpone tasks, as the store files show them once
// the jobs have run. A daily series from Thursday 20 March 2014, 09:00 to
// 10:00, is in the store before each test.
class ExportsByScopeTest : public ExportsTest {
protected:
    void SetUp() override
    {
        ExportsTest::SetUp();
        setting->setAutoICalSync(1);
        root = storedEvent(local(2014, 3, 20, 9), local(2014, 3, 20, 10), 1);
        root->setRepeatStartDate(root->startTime());
        ASSERT_TRUE(root->dehydrate());
        ASSERT_TRUE(sync->createNewEventOnICal(root, 1));
        seriesUid = root->iCalUID();
        ASSERT_FALSE(seriesUid.isEmpty());
        NotificationCenter::defaultCenter().addObserver(&noticeWatcher, CalEventsChangedExternallyNotification, nullptr,
                                                        [this](const Notification& n) {
                                                            for (const QString& key : {CalInsertedRecordsKey, CalUpdatedRecordsKey})
                                                                noticed += n.userInfo().value(key).toStringList();
                                                        });
    }
    void TearDown() override
    {
        NotificationCenter::defaultCenter().removeObserver(&noticeWatcher);
        ExportsTest::TearDown();
    }

    // The occurrence the views show on that day of March, as the user picks it.
    TaskPtr occurrenceOn(int day)
    {
        TaskList instances;
        dataManager().fillRepeatEventInstances({Task::initWithPrimaryKey(root->primaryKey())}, instances,
                                               local(2014, 3, day), local(2014, 3, day));
        EXPECT_EQ(instances.size(), 1) << "on " << day << " March";
        return instances.value(0);
    }

    // The starts of the occurrences the file shows from the first to the
    // last day of March given, as libical expands it.
    static QList<Date> startsBetween(const ICalEventFileData& file, int firstDay, int lastDay)
    {
        QList<Date> starts;
        for (const ICalOccurrence& occurrence :
             ICalendarFile::expand(file, local(2014, 3, firstDay), local(2014, 3, lastDay, 23, 59)))
            starts << occurrence.start;
        return starts;
    }

    // The task file of a uid, read back through libical.
    std::optional<ICalTaskData> readTaskBack(const QString& uid) const
    {
        const QDir folder(calendarFolder() + QStringLiteral("/Tasks"));
        for (const QString& name : folder.entryList(QDir::Files)) {
            QFile file(folder.filePath(name));
            if (!file.open(QIODevice::ReadOnly)) continue;
            QString problem;
            const auto task = ICalendarFile::readTask(file.readAll(), &problem);
            if (task && task->uid == uid) return task;
        }
        return std::nullopt;
    }
    QStringList filesIn(const QString& kind) const
    {
        return QDir(calendarFolder() + QLatin1Char('/') + kind).entryList(QDir::Files);
    }

    // A file another program rewrites in place, and its text before.
    struct Rewritten {
        TaskPtr item;
        QString uid, path;
        QByteArray whole;
    };
    // A daily series like the one above (or a weekly one on its start's
    // weekday), new for each row, once the store watches its folders.
    Rewritten watchedSeries(const Date& start = local(2014, 3, 20, 9), bool weekly = false, const Date& last = {})
    {
        const TaskPtr series = storedEvent(start, start.dateByAddingTimeInterval(3600), weekly ? 2 : 1);
        if (weekly) series->setRepeatOptions(QStringLiteral("1/%1/0").arg(Utilities::getWeekday(start)));
        if (last.isValid()) {
            series->setIsRepeatForever(0);
            series->setRepeatEndDate(Utilities::newDateOnDate(last, 23, 59));
        }
        series->setRepeatStartDate(series->startTime());
        EXPECT_TRUE(series->dehydrate());
        EXPECT_TRUE(sync->createNewEventOnICal(series, 1));
        settle();
        return rewritable(series);
    }
    // Another program's New York series, as a full sync takes it in: daily
    // at 9:00, its first moved to 11:00; or weekly (by a rule naming no
    // weekday unless given one), an hour from `weeklyFrom`.
    Rewritten newYorkSeries(const QByteArray& weeklyFrom = {}, const QByteArray& weeklyTo = {},
                            const QByteArray& weekly = "FREQ=WEEKLY", const QByteArray& zone = "America/New_York")
    {
        const QString uid = QStringLiteral("standup-%1").arg(++newYorkSeriesMade);
        QFile out(calendarFolder() + QStringLiteral("/Events/") + uid + QStringLiteral(".ics"));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        const QByteArray head = "BEGIN:VEVENT\r\nUID:" + uid.toLatin1() + "\r\nDTSTAMP:20140301T000000Z\r\n";
        if (!weeklyFrom.isEmpty())
            out.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\n" + head +
                      "DTSTART;TZID=" + zone + ":" + weeklyFrom + "\r\nDTEND;TZID=" + zone + ":" + weeklyTo +
                      "\r\nRRULE:" + weekly + "\r\nSUMMARY:Standup\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
        else
        out.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\n" + head +
                  "DTSTART;TZID=America/New_York:20140320T090000\r\nDTEND;TZID=America/New_York:20140320T100000\r\n"
                  "RRULE:FREQ=DAILY\r\nSUMMARY:Standup\r\nEND:VEVENT\r\n" + head +
                  "RECURRENCE-ID;TZID=America/New_York:20140320T090000\r\nDTSTART;TZID=America/New_York:20140320T110000\r\n"
                  "DTEND;TZID=America/New_York:20140320T120000\r\nSUMMARY:Kick-off\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
        out.close();
        return takenIn(uid);
    }
    int newYorkSeriesMade = 0;
    // Another program's definition of the machine's zone, as such programs write it.
    static constexpr const char* parisDefinition =
        "BEGIN:VTIMEZONE\r\nTZID:Europe/Paris\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nTZNAME:CEST\r\n"
        "DTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\nBEGIN:STANDARD\r\n"
        "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\nDTSTART:19701025T030000\r\n"
        "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
    // Another program's daily series on the machine's clock, with its own
    // definition of the zone, an hour from `start`, as a full sync takes it in.
    Rewritten otherProgramsSeries(const Date& start)
    {
        const QString uid = QStringLiteral("rounds-%1").arg(++newYorkSeriesMade);
        const auto stamp = [](const Date& date) {
            return QDateTime::fromSecsSinceEpoch(date.wholeSecondsSince1970()).toString(QStringLiteral("yyyyMMdd'T'HHmmss")).toLatin1();
        };
        QFile out(calendarFolder() + QStringLiteral("/Events/") + uid + QStringLiteral(".ics"));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\n" + QByteArray(parisDefinition) + "BEGIN:VEVENT\r\nUID:" + uid.toLatin1()
                  + "\r\nDTSTAMP:20140301T000000Z\r\nDTSTART;TZID=Europe/Paris:" + stamp(start)
                  + "\r\nDTEND;TZID=Europe/Paris:" + stamp(start.dateByAddingTimeInterval(3600))
                  + "\r\nRRULE:FREQ=DAILY\r\nSUMMARY:Rounds\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
        out.close();
        return takenIn(uid);
    }
    // The series of a file just written, as a full sync takes it in.
    Rewritten takenIn(const QString& uid)
    {
        reopenStore();
        sync->backgroundFullSync();
        settle();
        const TaskPtr series = dataManager().getRootEventWithUID(uid);
        EXPECT_TRUE(series);
        return series ? rewritable(series) : Rewritten{};
    }
    Rewritten rewritable(const TaskPtr& item) const
    {
        Rewritten file{item, item->iCalUID(), store->eventFilePath(item->iCalUID()), {}};
        QFile read(file.path);
        EXPECT_TRUE(read.open(QIODevice::ReadOnly));
        file.whole = read.readAll();
        return file;
    }
    // Writes the bytes over the file in place; given `readable`, waits until
    // the store reads it so (a file cut short as unreadable).
    void rewrite(const Rewritten& file, const QByteArray& bytes, std::optional<bool> readable)
    {
        noticed.clear();
        QFile out(file.path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size());
        out.close();
        if (!readable) return;
        ASSERT_TRUE(processEventsUntil([&] {
            CalError error;
            const bool read = store->eventWithUID(file.uid, Date(), &error) != nullptr;
            return read == *readable && (read || error.code == CalError::Code::CannotRead);
        }));
    }
    // The store's notice of the file since it was last written, imported
    // as the program does; a store opened since has none to give, and the
    // notice is posted as it would be. Its import waits its turn behind any
    // other (run beside one, both wrote the person's owed change at once).
    void importNoticeOf(const QString& uid)
    {
        if (!processEventsUntil([&] { return noticed.contains(uid); }, 2500))
            NotificationCenter::defaultCenter().postNotificationName(
                CalEventsChangedExternallyNotification, store.get(),
                {{CalInsertedRecordsKey, QStringList()}, {CalUpdatedRecordsKey, QStringList{uid}}, {CalDeletedRecordsKey, QStringList()}});
        settle();
    }

    TaskPtr root;
    QString seriesUid;
    QObject noticeWatcher;
    QStringList noticed;  // by the store since the last rewrite
};

}  // namespace

TEST_F(ExportsByScopeTest, EditsOfASeriesReachTheStoreInTheirScope)
{
    // Only this occurrence: an override of 22 March; the series stays as it was.
    const TaskPtr saturday = occurrenceOn(22);
    ASSERT_TRUE(saturday);
    saturday->setTaskName(QStringLiteral("Dentist, moved"));
    saturday->setStartTime(local(2014, 3, 22, 11));
    saturday->setEndTime(local(2014, 3, 22, 12));
    ASSERT_TRUE(dataManager().doEditOnlyThisOperatorWithEvent(saturday));
    settle();
    auto back = readBack(seriesUid);
    ASSERT_TRUE(back && back->master && back->master->rule);
    EXPECT_EQ(back->master->title, QStringLiteral("Dentist"));
    EXPECT_EQ(back->master->start, local(2014, 3, 20, 9));
    EXPECT_TRUE(back->master->exceptionDates.isEmpty());
    ASSERT_EQ(back->overrides.size(), 1);
    EXPECT_EQ(back->overrides.first().recurrenceId, local(2014, 3, 22, 9));
    EXPECT_EQ(back->overrides.first().start, local(2014, 3, 22, 11));
    EXPECT_EQ(back->overrides.first().end, local(2014, 3, 22, 12));
    EXPECT_EQ(back->overrides.first().title, QStringLiteral("Dentist, moved"));

    // All occurrences, picked on the first: the series moves half an hour and
    // is renamed; the changed occurrence keeps its times and answers to its
    // date at the new time of day, as its row does.
    const TaskPtr first = occurrenceOn(20);
    ASSERT_TRUE(first);
    first->setTaskName(QStringLiteral("Checkup"));
    first->setStartTime(local(2014, 3, 20, 9, 30));
    first->setEndTime(local(2014, 3, 20, 10, 30));
    ASSERT_TRUE(dataManager().doEditAllOperatorWithEvent(first));
    settle();
    back = readBack(seriesUid);
    ASSERT_TRUE(back && back->master && back->master->rule);
    EXPECT_FALSE(back->master->rule->recurrenceEnd());
    EXPECT_EQ(back->master->title, QStringLiteral("Checkup"));
    EXPECT_EQ(back->master->start, local(2014, 3, 20, 9, 30));
    EXPECT_EQ(back->master->end, local(2014, 3, 20, 10, 30));
    ASSERT_EQ(back->overrides.size(), 1);
    EXPECT_EQ(back->overrides.first().recurrenceId, local(2014, 3, 22, 9, 30));
    EXPECT_EQ(back->overrides.first().start, local(2014, 3, 22, 11));
    EXPECT_EQ(startsBetween(*back, 20, 23),
              (QList<Date>{local(2014, 3, 20, 9, 30), local(2014, 3, 21, 9, 30), local(2014, 3, 22, 11),
                           local(2014, 3, 23, 9, 30)}));

    // This and the future ones from 25 March: the series ends the day before,
    // and a second series file starts that day at the new time, linked to the
    // new series' row.
    const TaskPtr tuesday = occurrenceOn(25);
    ASSERT_TRUE(tuesday);
    tuesday->setTaskName(QStringLiteral("Checkup, later"));
    tuesday->setStartTime(local(2014, 3, 25, 15));
    tuesday->setEndTime(local(2014, 3, 25, 16));
    ASSERT_TRUE(dataManager().doEditAllFutureOperatorWithEvent(tuesday));
    settle();
    back = readBack(seriesUid);
    ASSERT_TRUE(back && back->master && back->master->rule);
    const auto until = back->master->rule->recurrenceEnd();
    ASSERT_TRUE(until && until->usesEndDate());
    EXPECT_GE(until->endDate(), local(2014, 3, 24, 9, 30));
    EXPECT_LT(until->endDate(), local(2014, 3, 25, 9, 30));
    EXPECT_EQ(startsBetween(*back, 20, 31),
              (QList<Date>{local(2014, 3, 20, 9, 30), local(2014, 3, 21, 9, 30), local(2014, 3, 22, 11),
                           local(2014, 3, 23, 9, 30), local(2014, 3, 24, 9, 30)}));
    const TaskPtr continued = dataManager().modifyingTask();
    ASSERT_TRUE(continued);
    const TaskPtr continuedRow = Task::initWithPrimaryKey(continued->primaryKey());
    ASSERT_TRUE(continuedRow);
    ASSERT_FALSE(continuedRow->iCalUID().isEmpty());
    EXPECT_NE(continuedRow->iCalUID(), seriesUid);
    const auto second = readBack(continuedRow->iCalUID());
    ASSERT_TRUE(second && second->master && second->master->rule);
    EXPECT_FALSE(second->master->rule->recurrenceEnd());
    EXPECT_EQ(second->master->title, QStringLiteral("Checkup, later"));
    EXPECT_EQ(second->master->end, local(2014, 3, 25, 16));
    EXPECT_TRUE(second->overrides.isEmpty());
    EXPECT_EQ(startsBetween(*second, 20, 27),
              (QList<Date>{local(2014, 3, 25, 15), local(2014, 3, 26, 15), local(2014, 3, 27, 15)}));
    EXPECT_EQ(filesIn(QStringLiteral("Events")).size(), 2);
}

TEST_F(ExportsByScopeTest, DeletesReachTheStoreInTheirScope)
{
    // Only this occurrence: an exception date.
    ASSERT_TRUE(dataManager().doDeleteOnlyThisOperatorWithEvent(occurrenceOn(22)));
    // Only this, on an occurrence changed before: its override goes too.
    const TaskPtr monday = occurrenceOn(24);
    ASSERT_TRUE(monday);
    monday->setTaskName(QStringLiteral("Dentist, moved"));
    ASSERT_TRUE(dataManager().doEditOnlyThisOperatorWithEvent(monday));
    settle();
    const TaskPtr detached = dataManager().modifyingTask();
    ASSERT_TRUE(detached && detached->parentId() == root->primaryKey());
    auto back = readBack(seriesUid);
    ASSERT_TRUE(back && back->master);
    ASSERT_EQ(back->overrides.size(), 1);
    ASSERT_TRUE(dataManager().doDeleteOnlyThisOperatorWithEvent(detached));
    settle();
    back = readBack(seriesUid);
    ASSERT_TRUE(back && back->master && back->master->rule);
    EXPECT_EQ(back->master->exceptionDates, (QList<Date>{local(2014, 3, 22, 9), local(2014, 3, 24, 9)}));
    EXPECT_TRUE(back->overrides.isEmpty());
    EXPECT_EQ(startsBetween(*back, 20, 25),
              (QList<Date>{local(2014, 3, 20, 9), local(2014, 3, 21, 9), local(2014, 3, 23, 9), local(2014, 3, 25, 9)}));

    // This and the future ones from 27 March: the series ends the day before.
    ASSERT_TRUE(dataManager().doDeleteAllFutureOperatorWithEvent(occurrenceOn(27), false));
    settle();
    back = readBack(seriesUid);
    ASSERT_TRUE(back && back->master && back->master->rule);
    const auto until = back->master->rule->recurrenceEnd();
    ASSERT_TRUE(until && until->usesEndDate());
    EXPECT_GE(until->endDate(), local(2014, 3, 26, 9));
    EXPECT_LT(until->endDate(), local(2014, 3, 27, 9));
    EXPECT_EQ(startsBetween(*back, 20, 31),
              (QList<Date>{local(2014, 3, 20, 9), local(2014, 3, 21, 9), local(2014, 3, 23, 9), local(2014, 3, 25, 9),
                           local(2014, 3, 26, 9)}));

    // All occurrences, picked on one of them: the file goes.
    const QString seriesFile = store->eventFilePath(seriesUid);
    ASSERT_FALSE(seriesFile.isEmpty());
    ASSERT_TRUE(dataManager().doDeleteAllOperatorWithEvent(occurrenceOn(21)));
    settle();
    EXPECT_FALSE(QFile::exists(seriesFile));
    EXPECT_TRUE(store->eventFilePath(seriesUid).isEmpty());

    // A one-off event and a task: their files go.
    const TaskPtr oneOff = storedEvent(local(2014, 3, 26, 14), local(2014, 3, 26, 15));
    ASSERT_TRUE(sync->createNewEventOnICal(oneOff, 1));
    const TaskPtr task = storedTask(QStringLiteral("Call"));
    ASSERT_TRUE(sync->createNewTaskOnICal(task));
    ASSERT_TRUE(readBack(oneOff->iCalUID()));
    ASSERT_TRUE(readTaskBack(task->iCalUID()));
    ASSERT_TRUE(dataManager().doDeleteOnlyThisOperatorWithEvent(oneOff));
    ASSERT_TRUE(dataManager().doDeleteTask(task));
    settle();
    EXPECT_EQ(filesIn(QStringLiteral("Events")), QStringList());
    EXPECT_EQ(filesIn(QStringLiteral("Tasks")), QStringList());
}

// Postponing from an alarm and moving to next week or next month move the
// store task's due date with the row's. A task of a category that keeps
// events only leaves the store when it is postponed.
TEST_F(ExportsByScopeTest, PostponedTasksTakeTheirNewDueDateToTheStore)
{
    const TaskPtr task = storedTask(QStringLiteral("Report"));
    task->setStartTime(local(2014, 3, 13, 9));
    task->setDueEnd(local(2014, 3, 13, 17));
    task->setHasDue(1);
    ASSERT_TRUE(task->dehydrate());
    ASSERT_TRUE(sync->createNewTaskOnICal(task));
    const QString uid = task->iCalUID();
    ASSERT_FALSE(uid.isEmpty());
    ASSERT_EQ(readTaskBack(uid)->due, local(2014, 3, 13, 17));
    auto alarm = std::make_shared<LocalNotification>();
    alarm->setTask(task);

    ASSERT_TRUE(dataManager().postponeAlerts({alarm}, 2));  // a week
    settle();
    auto back = readTaskBack(uid);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->due, local(2014, 3, 20, 17));
    EXPECT_EQ(back->title, QStringLiteral("Report"));

    // From Wednesday 12 March: due on Friday of next week, then at the end
    // of April, at the end of the working day the settings give.
    struct Move {
        const char* name;
        std::function<bool()> command;
        Date day;
    };
    const Move moves[] = {
        {"next week", [&] { return dataManager().doNextWeek(task); }, local(2014, 3, 21)},
        {"next month", [&] { return dataManager().doNextMonth(task); }, local(2014, 4, 30)},
    };
    for (const Move& move : moves) {
        SCOPED_TRACE(move.name);
        ASSERT_TRUE(move.command());
        settle();
        const TaskPtr row = Task::initWithPrimaryKey(task->primaryKey());
        ASSERT_TRUE(row);
        EXPECT_EQ(Utilities::compareDateNoTime(row->dueEnd(), move.day), 0);
        back = readTaskBack(uid);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->due, row->dueEnd());
    }

    category->setTaskOrEvent(2);  // events only
    const TaskPtr moved = Task::initWithPrimaryKey(task->primaryKey());
    alarm->setTask(moved);
    ASSERT_TRUE(dataManager().postponeAlerts({alarm}, 1));
    settle();
    EXPECT_FALSE(readTaskBack(uid));
    EXPECT_EQ(filesIn(QStringLiteral("Tasks")), QStringList());
    EXPECT_TRUE(Task::initWithPrimaryKey(task->primaryKey())->iCalUID().isEmpty());
}

// Picked on the first occurrence, "this and the future ones" is the whole
// series: an edit rewrites the one file, a delete removes it. The root row
// itself edited "only this" gives the first occurrence an override.
TEST_F(ExportsByScopeTest, FromTheFirstOccurrenceThisAndFutureTakesTheWholeSeries)
{
    const TaskPtr first = occurrenceOn(20);
    ASSERT_TRUE(first);
    first->setTaskName(QStringLiteral("Checkup"));
    ASSERT_TRUE(dataManager().doEditAllFutureOperatorWithEvent(first));
    settle();
    auto back = readBack(seriesUid);
    ASSERT_TRUE(back && back->master && back->master->rule);
    EXPECT_FALSE(back->master->rule->recurrenceEnd());
    EXPECT_EQ(back->master->title, QStringLiteral("Checkup"));
    EXPECT_EQ(back->master->start, local(2014, 3, 20, 9));
    EXPECT_EQ(filesIn(QStringLiteral("Events")).size(), 1);

    const TaskPtr rootRow = Task::initWithPrimaryKey(root->primaryKey());
    ASSERT_TRUE(rootRow);
    rootRow->setTaskName(QStringLiteral("Kick-off"));
    ASSERT_TRUE(dataManager().doEditOnlyThisOperatorWithEvent(rootRow));
    settle();
    back = readBack(seriesUid);
    ASSERT_TRUE(back && back->master);
    EXPECT_EQ(back->master->title, QStringLiteral("Checkup"));
    ASSERT_EQ(back->overrides.size(), 1);
    EXPECT_EQ(back->overrides.first().recurrenceId, local(2014, 3, 20, 9));
    EXPECT_EQ(back->overrides.first().title, QStringLiteral("Kick-off"));

    const TaskPtr detached = dataManager().modifyingTask();
    ASSERT_TRUE(detached && detached->parentId() == root->primaryKey());
    ASSERT_TRUE(dataManager().doDeleteAllFutureOperatorWithEvent(detached, false));
    settle();
    EXPECT_TRUE(store->eventFilePath(seriesUid).isEmpty());
    EXPECT_EQ(filesIn(QStringLiteral("Events")), QStringList());
}

// An edit written while another program has the event's file cut short
// (caught rewriting it) stays owed, and goes over the file once it reads
// whole again: the file's return does not take the row back. A store that
// ran on keeps the version before the cut, so the write merges over what
// the other program changed (here it moved the event a day); one opened
// anew while the file was cut has no such version, and the file comes back
// as it was. So with a file another program named otherwise and broke.
TEST_F(ExportsByScopeTest, AnEditWhileItsFileIsCutShortIsWrittenOnceItReadsAgain)
{
    for (const std::pair<bool, bool>& variant : {std::pair(false, false), {true, false}, {false, true}}) {
        const bool running = variant.first, namedOtherwise = variant.second;
        SCOPED_TRACE(running ? "the store ran on" : namedOtherwise ? "a file named otherwise, broken" : "the store opened anew");
        TaskPtr oneOff;
        if (namedOtherwise) {
            // Taken in from another program's file whose name is not its uid.
            QFile named(calendarFolder() + QStringLiteral("/Events/named-by-another.ics"));
            ASSERT_TRUE(named.open(QIODevice::WriteOnly));
            named.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\nBEGIN:VEVENT\r\nUID:named@x\r\n"
                        "DTSTAMP:20140301T000000Z\r\nDTSTART:20140326T130000Z\r\nDTEND:20140326T140000Z\r\n"
                        "SUMMARY:Dentist\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
            named.close();
            reopenStore();
            sync->backgroundFullSync();
            settle();
            oneOff = dataManager().getRootEventWithUID(QStringLiteral("named@x"));
            ASSERT_TRUE(oneOff);
        } else {
            oneOff = storedEvent(local(2014, 3, 26, 14), local(2014, 3, 26, 15));
            ASSERT_TRUE(sync->createNewEventOnICal(oneOff, 1));
        }
        const Rewritten file = rewritable(oneOff);
        // The other program's write in place, seen by the store as it runs
        // or at a start.
        const auto rewriteSeen = [&](const QByteArray& bytes, bool readable) {
            rewrite(file, bytes, running ? std::optional(readable) : std::nullopt);
            if (!running) reopenStore();
        };
        rewriteSeen(namedOtherwise ? QByteArray("not a calendar") : file.whole.left(file.whole.size() / 2), false);
        const TaskPtr retitled = Task::initWithPrimaryKey(oneOff->primaryKey());
        retitled->setTaskName(QStringLiteral("Lunch"));
        ASSERT_TRUE(dataManager().doEditOnlyThisOperatorWithEvent(retitled));
        settle();
        rewriteSeen(running ? QByteArray(file.whole).replace("20140326T", "20140327T") : file.whole, true);
        importNoticeOf(file.uid);
        const auto back = readBack(file.uid);
        ASSERT_TRUE(back && back->master);
        EXPECT_EQ(back->master->title, QStringLiteral("Lunch"));
        const Date start = running ? local(2014, 3, 27, 14) : local(2014, 3, 26, 14);
        EXPECT_EQ(back->master->start, start);
        const TaskPtr row = Task::initWithPrimaryKey(oneOff->primaryKey());
        EXPECT_EQ(row->taskName(), QStringLiteral("Lunch"));
        EXPECT_EQ(instantOf(row->startTime(), *row), start);
    }
}

// A delete of one occurrence, or of it and the later ones (also where the
// series' first is deleted or changed), or a new title of one or (from the
// first still shown, the first deleted) of all, made while another program
// has the series' file cut short waits for the file and is written once it
// reads whole again, over that program's move of the series an hour later:
// the file's return does not bring the occurrences back, and the person's
// change does not move them back.
TEST_F(ExportsByScopeTest, AChangeOfAnOccurrenceWhileTheSeriesFileIsCutShortIsWrittenOnceItReadsAgain)
{
    enum Change { DeleteOne, DeleteLater, RetitleOne, DeleteLaterOfANewRule, RetitleAllFromTheFirstShown, RetitleAllDeletedDateLeft, DeleteLaterFirstDeleted, DeleteLaterFirstChanged, DeleteLaterFirstChangedInNewYork, DeleteLaterWeeklyAcrossMidnight,
                  DeleteLaterWeeklyBackAcrossMidnight, RetitleLaterWeeklyBackAcrossMidnight, RetitleOneAcrossMidnight, DeleteOneAcrossMidnight, DeleteOneOfADailyOverMidnight, DeleteLaterOfADailyOverMidnight, RetitleOneOffItsRule, RetitleLaterOffItsRule, DeleteOneOffItsRule, DeleteOneOffItsRuleHere };
    // Another program's series come last: the store is opened anew for each.
    for (const Change change : {DeleteOne, DeleteLater, RetitleOne, DeleteOneOfADailyOverMidnight, DeleteLaterOfADailyOverMidnight, DeleteLaterOfANewRule, RetitleAllFromTheFirstShown, RetitleAllDeletedDateLeft, DeleteLaterFirstDeleted, DeleteLaterFirstChanged, DeleteLaterFirstChangedInNewYork, DeleteLaterWeeklyAcrossMidnight,
                                DeleteLaterWeeklyBackAcrossMidnight, RetitleLaterWeeklyBackAcrossMidnight, RetitleOneAcrossMidnight, DeleteOneAcrossMidnight, RetitleOneOffItsRule, RetitleLaterOffItsRule, DeleteOneOffItsRule, DeleteOneOffItsRuleHere}) {
        SCOPED_TRACE(change == DeleteOne ? "only this one" : change == DeleteLater ? "this and the later ones"
                     : change == RetitleOne ? "its title" : change == DeleteLaterOfANewRule ? "the later ones, the rule changed outside"
                     : change == RetitleAllFromTheFirstShown ? "all from the first shown"
                     : change == RetitleAllDeletedDateLeft ? "all from the first shown, its deleted date left behind outside"
                     : change == DeleteLaterFirstDeleted ? "the later ones, the first deleted"
                     : change == DeleteLaterFirstChanged ? "the later ones, the first changed"
                     : change == DeleteLaterFirstChangedInNewYork ? "the later ones, the first changed, another program's series in New York"
                     : change == DeleteLaterWeeklyAcrossMidnight ? "the later ones of a weekly series in New York its rule names no weekday of, moved across midnight"
                     : change == DeleteLaterWeeklyBackAcrossMidnight ? "the same, moved back across midnight"
                     : change == RetitleLaterWeeklyBackAcrossMidnight ? "a new title of the later ones of it, moved back across midnight"
                     : change == RetitleOneAcrossMidnight ? "a new title of one, the series moved across midnight here"
                     : change == DeleteOneAcrossMidnight ? "only this one, the series moved across midnight here"
                     : change == RetitleOneOffItsRule ? "a new title of one, the series' start moved over midnight off the weekday its rule names"
                     : change == RetitleLaterOffItsRule ? "a new title of the later ones, the same move"
                     : change == DeleteOneOffItsRule ? "only this one, the same move"
                     : change == DeleteOneOffItsRuleHere ? "only this one, the same move of a series on this clock"
                     : change == DeleteLaterOfADailyOverMidnight ? "the later ones of a daily series over midnight, the same move"
                     : "only this one of a daily series over midnight, one deleted before, the series moved an hour later");
        const bool fromFirstShown = change == RetitleAllFromTheFirstShown || change == RetitleAllDeletedDateLeft;
        const bool firstDeleted = fromFirstShown || change == DeleteLaterFirstDeleted;
        // Thursdays half past midnight in New York, to be moved back an hour.
        const bool thursdays = change == DeleteLaterWeeklyBackAcrossMidnight || change == RetitleLaterWeeklyBackAcrossMidnight;
        // Wednesdays 18:30 in New York, 23:30 here, to be moved an hour later.
        const bool overMidnight = change == RetitleOneAcrossMidnight || change == DeleteOneAcrossMidnight;
        // Daily 23:30 to 0:30 here, its 20th deleted before.
        const bool daily = change == DeleteOneOfADailyOverMidnight || change == DeleteLaterOfADailyOverMidnight;
        // Wednesdays 23:30 in New York by a rule naming it, the start moved to Thursday 0:30.
        const bool offItsRule = change == RetitleOneOffItsRule || change == RetitleLaterOffItsRule || change == DeleteOneOffItsRule
                                || change == DeleteOneOffItsRuleHere;
        Rewritten file = change == DeleteLaterFirstChangedInNewYork ? newYorkSeries()
                         : change == DeleteLaterWeeklyAcrossMidnight ? newYorkSeries("20140305T233000", "20140306T003000")
                         : offItsRule ? newYorkSeries("20140305T233000", "20140306T003000", "FREQ=WEEKLY;BYDAY=WE",
                                                      change == DeleteOneOffItsRuleHere ? "Europe/Paris" : "America/New_York")
                         : thursdays                                 ? newYorkSeries("20140306T003000", "20140306T013000")
                         : overMidnight                              ? newYorkSeries("20140312T183000", "20140312T193000")
                         : daily                                     ? watchedSeries(local(2014, 3, 18, 23, 30))
                                                                     : watchedSeries();
        const QString title = file.item->taskName();
        const auto occurrenceOf = [&](const TaskPtr& series, int day) {
            TaskList instances;
            dataManager().fillRepeatEventInstances({series}, instances, local(2014, 3, day), local(2014, 3, day, 23, 59));
            // Not the day before's, reaching over midnight.
            if (daily) instances.removeIf([&](const TaskPtr& instance) { return instance->startTime() < local(2014, 3, day); });
            EXPECT_EQ(instances.size(), 1);
            return instances.value(0);
        };
        if (firstDeleted || daily) {
            ASSERT_TRUE(dataManager().doDeleteOnlyThisOperatorWithEvent(occurrenceOf(file.item, 20), false));
            settle();
            file = rewritable(Task::initWithPrimaryKey(file.item->primaryKey()));
        } else if (change == DeleteLaterFirstChanged) {
            const TaskPtr first = occurrenceOf(file.item, 20);
            first->setTaskName(QStringLiteral("Kick-off"));
            ASSERT_TRUE(dataManager().doEditOnlyThisOperatorWithEvent(first));
            settle();
            file = rewritable(Task::initWithPrimaryKey(file.item->primaryKey()));
        }
        rewrite(file, file.whole.left(file.whole.size() / 2), false);
        const int day = fromFirstShown                               ? 21
                        : change == DeleteLaterWeeklyAcrossMidnight   ? 20
                        : change == DeleteOneOffItsRuleHere           ? 12
                        : thursdays || offItsRule                     ? 13
                        : overMidnight                                ? 19
                        : daily                                       ? 22
                        : change >= DeleteLaterFirstDeleted           ? 23
                                                                      : 25;
        TaskList instances{occurrenceOf(file.item, day)};
        ASSERT_TRUE(instances.first());
        if (change == RetitleLaterWeeklyBackAcrossMidnight || change == RetitleLaterOffItsRule) {
            instances.first()->setTaskName(QStringLiteral("Checkup"));
            ASSERT_TRUE(dataManager().doEditAllFutureOperatorWithEvent(instances.first()));
        } else if (fromFirstShown) {
            instances.first()->setTaskName(QStringLiteral("Checkup"));
            ASSERT_TRUE(dataManager().doEditAllFutureOperatorWithEvent(instances.first()));
        } else if (change == RetitleOne || change == RetitleOneAcrossMidnight || change == RetitleOneOffItsRule) {
            instances.first()->setTaskName(QStringLiteral("Checkup"));
            ASSERT_TRUE(dataManager().doEditOnlyThisOperatorWithEvent(instances.first()));
        } else {
            ASSERT_TRUE(change == DeleteOne || change == DeleteOneAcrossMidnight || change == DeleteOneOfADailyOverMidnight || offItsRule ? dataManager().doDeleteOnlyThisOperatorWithEvent(instances.first(), false)
                                            : dataManager().doDeleteAllFutureOperatorWithEvent(instances.first(), false));
        }
        settle();
        QByteArray moved = QByteArray(file.whole).replace("T100000", "T110000").replace("T090000", "T100000");
        // Or every other day from a day later: the person's end stays on 25 March, by the day.
        if (change == DeleteLaterOfANewRule)
            moved = QByteArray(file.whole).replace("20140320T", "20140321T").replace("FREQ=DAILY", "FREQ=DAILY;INTERVAL=2");
        // Or the series an hour later, its deleted 20th left at 9:00 (which shows the 20th again).
        // Or, weekly late on Wednesdays in New York, to Thursdays half past midnight.
        if (change == DeleteLaterWeeklyAcrossMidnight || offItsRule)
            moved = QByteArray(file.whole).replace("20140306T003000", "20140306T013000").replace("20140305T233000", "20140306T003000");
        // Or back to Wednesdays 23:30; or from 18:30 to 19:30 there, over midnight here.
        if (thursdays)
            moved = QByteArray(file.whole).replace("20140306T003000", "20140305T233000").replace("20140306T013000", "20140306T003000");
        if (daily)
            moved = QByteArray(file.whole).replace("20140319T003000", "20140319T013000").replace("20140318T233000", "20140319T003000").replace("20140320T233000", "20140321T003000");
        if (overMidnight)
            moved = QByteArray(file.whole).replace("20140312T193000", "20140312T203000").replace("20140312T183000", "20140312T193000");
        if (change == RetitleAllDeletedDateLeft)
            moved = QByteArray(file.whole).replace("T100000", "T110000").replace("DTSTART:20140320T090000", "DTSTART:20140320T100000");
        rewrite(file, moved, true);
        importNoticeOf(file.uid);

        const auto back = readBack(file.uid);
        ASSERT_TRUE(back && back->master);
        // The person's title on one occurrence; on the rest a split made.
        const auto expectChanged = [&](const Date& occurrence, const Date& start) {
            ASSERT_EQ(back->overrides.size(), 1);
            EXPECT_EQ(back->overrides.first().title, QStringLiteral("Checkup"));
            if (occurrence) {
                EXPECT_EQ(back->overrides.first().recurrenceId, occurrence);
            }
            EXPECT_EQ(back->overrides.first().start, start);
        };
        const auto expectRest = [&](const QList<Date>& starts) {
            const TaskPtr rest = Task::initWithPrimaryKey(dataManager().modifyingTask()->primaryKey());
            ASSERT_TRUE(rest && !rest->iCalUID().isEmpty());
            const auto restBack = readBack(rest->iCalUID());
            ASSERT_TRUE(restBack && restBack->master);
            EXPECT_EQ(restBack->master->title, QStringLiteral("Checkup"));
            EXPECT_EQ(startsBetween(*restBack, 1, 26), starts);
        };
        if (daily) {
            // Not the day before each deleted one, which reaches over its
            // midnight; nor, ended there, the last one kept, moved past it.
            QList<Date> shown{local(2014, 3, 19, 0, 30), local(2014, 3, 20, 0, 30), local(2014, 3, 22, 0, 30), local(2014, 3, 24, 0, 30)};
            if (change == DeleteLaterOfADailyOverMidnight) shown.removeLast();
            EXPECT_EQ(startsBetween(*back, 18, 24), shown);
            continue;
        }
        if (offItsRule) {
            // The file's own occurrence nearest to the moved one (Wednesday
            // 0:30 there, 5:30 here), at its times: the change not dropped
            // for want of one an hour later, nor put back at the old hour.
            if (change == RetitleOneOffItsRule) {
                expectChanged(local(2014, 3, 12, 5, 30), local(2014, 3, 12, 5, 30));
                continue;
            }
            if (change == DeleteOneOffItsRule) {
                EXPECT_EQ(startsBetween(*back, 1, 20), (QList<Date>{local(2014, 3, 6, 6, 30), local(2014, 3, 19, 5, 30)}));
                continue;
            }
            // The Wednesday 0:30 of the day deleted from, which the day's search finds 23 hours off.
            if (change == DeleteOneOffItsRuleHere) {
                EXPECT_EQ(startsBetween(*back, 1, 20), (QList<Date>{local(2014, 3, 6, 0, 30), local(2014, 3, 19, 0, 30)}));
                continue;
            }
            EXPECT_EQ(startsBetween(*back, 1, 26), QList<Date>{local(2014, 3, 6, 6, 30)});
            expectRest({local(2014, 3, 12, 5, 30), local(2014, 3, 19, 5, 30), local(2014, 3, 26, 5, 30)});
            continue;
        }
        if (change == DeleteOneAcrossMidnight) {
            EXPECT_EQ(startsBetween(*back, 12, 21), QList<Date>{local(2014, 3, 13, 0, 30)});
            continue;
        }
        if (change == RetitleOneAcrossMidnight) {
            // Its change on the occurrence as moved, on the next day here.
            EXPECT_EQ(startsBetween(*back, 12, 21), (QList<Date>{local(2014, 3, 13, 0, 30), local(2014, 3, 20, 0, 30)}));
            expectChanged(Date(), local(2014, 3, 20, 0, 30));
            continue;
        }
        if (thursdays) {
            // Not the occurrence deleted from, now on the Wednesday before
            // the day the end names; a split's rest on Wednesdays at the
            // other program's hour, not also on its old Thursdays.
            EXPECT_EQ(startsBetween(*back, 1, 26), QList<Date>{local(2014, 3, 6, 5, 30)});
            if (change == RetitleLaterWeeklyBackAcrossMidnight) expectRest({local(2014, 3, 13, 4, 30), local(2014, 3, 20, 4, 30)});
            continue;
        }
        if (change >= RetitleAllFromTheFirstShown) {
            // Not the series moved onto the 21st, its deleted 20th with it;
            // nor the 20th back, where the other program left it; nor a
            // series begun a day before it ever was, or under the title of
            // its changed first.
            QList<Date> shown{local(2014, 3, 21, 10), local(2014, 3, 22, 10)};
            if (change == DeleteLaterFirstChanged) shown.prepend(local(2014, 3, 20, 10));
            // Shown in Paris, five hours ahead; its changed first at 11:00 there.
            if (change == DeleteLaterFirstChangedInNewYork)
                shown = {local(2014, 3, 20, 16), local(2014, 3, 21, 15), local(2014, 3, 22, 15)};
            // On Thursdays as the other program has it, not on its old Wednesdays.
            if (change == DeleteLaterWeeklyAcrossMidnight) shown = {local(2014, 3, 6, 6, 30), local(2014, 3, 13, 5, 30)};
            EXPECT_EQ(startsBetween(*back, change == DeleteLaterWeeklyAcrossMidnight ? 1 : 18, fromFirstShown ? 22 : 26), shown);
            EXPECT_EQ(back->master->title, fromFirstShown                                ? QStringLiteral("Checkup")
                                           : change == DeleteLaterFirstChangedInNewYork ? QStringLiteral("Standup")
                                                                                        : title);
            continue;
        }
        const QList<Date> starts = startsBetween(*back, change == DeleteLaterOfANewRule ? 20 : 24, 26);
        QList<Date> shown{local(2014, 3, 24, 10), local(2014, 3, 25, 10), local(2014, 3, 26, 10)};
        if (change == DeleteLater) shown = {local(2014, 3, 24, 10)};
        if (change == DeleteOne) shown.removeAt(1);
        if (change == DeleteLaterOfANewRule) shown = {local(2014, 3, 21, 9), local(2014, 3, 23, 9)};
        EXPECT_EQ(starts, shown);
        if (change == RetitleOne) {
            ASSERT_EQ(back->overrides.size(), 1);
            EXPECT_EQ(back->overrides.first().title, QStringLiteral("Checkup"));
            continue;
        }
        instances.clear();
        dataManager().fillRepeatEventInstances({Task::initWithPrimaryKey(file.item->primaryKey())}, instances,
                                               local(2014, 3, 25), local(2014, 3, 25, 23));
        EXPECT_TRUE(instances.isEmpty()) << "25 March is back";
    }
}

// This and the later occurrences changed while another program has the
// series' file cut short; that program then moves the whole series an hour
// later and gives it a location, while the organizer runs or while it is
// closed. The split waits for the file, then cuts the series as the file
// now has it: the rest takes the person's title and the other program's
// time and location, and no occurrence shows twice. The earlier
// occurrences retitled meanwhile keep that program's location too.
TEST_F(ExportsByScopeTest, AFutureEditWhileTheSeriesFileIsCutShortKeepsTheOtherProgramsChange)
{
    for (const auto& [running, rootRetitled] : {std::pair{true, false}, {false, false}, {false, true}}) {
        SCOPED_TRACE(running ? "while running" : rootRetitled ? "while closed, the earlier ones retitled" : "while closed");
        const Rewritten file = watchedSeries();
        const TaskPtr& series = file.item;
        const QString& uid = file.uid;
        rewrite(file, file.whole.left(file.whole.size() / 2), false);
        TaskList instances;
        dataManager().fillRepeatEventInstances({series}, instances, local(2014, 3, 25), local(2014, 3, 25, 23));
        ASSERT_EQ(instances.size(), 1);
        instances.first()->setTaskName(QStringLiteral("Checkup, renamed"));
        ASSERT_TRUE(dataManager().doEditAllFutureOperatorWithEvent(instances.first()));
        settle();
        const TaskPtr continued = dataManager().modifyingTask();
        ASSERT_TRUE(continued);
        if (rootRetitled) {
            const TaskPtr early = Task::initWithPrimaryKey(series->primaryKey());
            early->setTaskName(QStringLiteral("Checkup, early"));
            ASSERT_TRUE(dataManager().doEditAllOperatorWithEvent(early));
            settle();
        }

        QByteArray moved = file.whole;
        moved.replace("T100000", "T110000").replace("T090000", "T100000").replace("SUMMARY:", "LOCATION:Pool\r\nSUMMARY:");
        if (rootRetitled) moved.replace("PRODID:-//Zoravel", "PRODID:-//Other");
        if (running) {
            rewrite(file, moved, true);
        } else {
            // The store opened anew knows nothing of the file before the cut.
            reopenStore();
            rewrite(file, moved, std::nullopt);
            reopenStore();
        }
        importNoticeOf(uid);

        instances.clear();
        dataManager().fillRepeatEventInstances({Task::initWithPrimaryKey(series->primaryKey()), Task::initWithPrimaryKey(continued->primaryKey())},
                                               instances, local(2014, 3, 25), local(2014, 3, 25, 23));
        EXPECT_EQ(instances.size(), 1) << "25 March shows once";
        const TaskPtr rest = Task::initWithPrimaryKey(continued->primaryKey());
        ASSERT_TRUE(rest && !rest->iCalUID().isEmpty());
        const auto back = readBack(rest->iCalUID());
        ASSERT_TRUE(back && back->master);
        EXPECT_EQ(back->master->title, QStringLiteral("Checkup, renamed"));
        EXPECT_EQ(back->master->location, QStringLiteral("Pool"));
        EXPECT_EQ(back->master->start, local(2014, 3, 25, 10));
        EXPECT_EQ(rest->taskLocation(), QStringLiteral("Pool")) << "the row as the file";
        EXPECT_EQ(instantOf(rest->startTime(), *rest), local(2014, 3, 25, 10));
        if (!rootRetitled) continue;
        const auto cut = readBack(uid);
        ASSERT_TRUE(cut && cut->master);
        EXPECT_EQ(cut->master->title, QStringLiteral("Checkup, early"));
        EXPECT_EQ(cut->master->location, QStringLiteral("Pool"));
    }
}

// A calendar another program made read-only takes none of the person's
// changes; each stays owed, kept across a start, and is written once the
// calendar takes writes again, on top of what another program changed in
// the same files meanwhile.
TEST_F(ExportsByScopeTest, ChangesARead_OnlyCalendarRefusedAreKeptAndWrittenOnceItTakesThem)
{
    const TaskPtr oneOff = storedEvent(local(2014, 3, 26, 14), local(2014, 3, 26, 15));
    ASSERT_TRUE(sync->createNewEventOnICal(oneOff, 1));
    const QString oneOffUid = oneOff->iCalUID();
    // For the stops below: two events and a task, each in the store.
    TaskList stopped;
    for (int made = 1; made <= 3; ++made) {
        stopped << (made == 3 ? storedTask(QStringLiteral("Before %1").arg(made))
                              : storedEvent(local(2014, 3, 27 + made, 16), local(2014, 3, 27 + made, 17)));
        ASSERT_TRUE(made == 3 ? sync->createNewTaskOnICal(stopped.last()) : sync->createNewEventOnICal(stopped.last(), 1));
    }
    const TaskPtr task = storedTask(QStringLiteral("Call"));
    ASSERT_TRUE(sync->createNewTaskOnICal(task));
    const TaskPtr gym = storedEvent(local(2014, 3, 27, 18), local(2014, 3, 27, 19));
    ASSERT_TRUE(sync->createNewEventOnICal(gym, 1));
    const TaskPtr oldTask = storedTask(QStringLiteral("Old task"));
    ASSERT_TRUE(sync->createNewTaskOnICal(oldTask));
    const QString gymPath = store->eventFilePath(gym->iCalUID());
    const QString taskFile = QStringLiteral("%1/Tasks/%2.ics").arg(calendarFolder(), task->iCalUID());
    ASSERT_TRUE(QFile::exists(taskFile));
    const auto setEditable = [this](bool editable) {
        const QString info = calendarFolder() + QStringLiteral("/Info.plist");
        QVariantMap map = PropertyList::readFile(info).value.toMap();
        map.insert(QStringLiteral("Editable"), editable);
        ASSERT_EQ(PropertyList::writeFile(info, map), PropertyList::Error::None);
        settle();  // no job of the store left behind runs on
        reopenStore();
    };
    // The series' first occurrence was changed before: the file holds it apart.
    const TaskPtr first = occurrenceOn(20);
    first->setTaskName(QStringLiteral("Dentist, first"));
    ASSERT_TRUE(dataManager().doEditOnlyThisOperatorWithEvent(first));
    settle();
    // Another program's counted series whose first occurrence it changed.
    const QString uniformPath = calendarFolder() + QStringLiteral("/Events/uniform.ics");
    {
        QFile uniform(uniformPath);
        ASSERT_TRUE(uniform.open(QIODevice::WriteOnly));
        uniform.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\nBEGIN:VEVENT\r\nUID:uniform\r\n"
                      "DTSTAMP:20140301T000000Z\r\nDTSTART:20140320T150000Z\r\nDTEND:20140320T160000Z\r\n"
                      "RRULE:FREQ=DAILY;COUNT=5\r\nSUMMARY:Uniform\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:uniform\r\n"
                      "DTSTAMP:20140301T000000Z\r\nRECURRENCE-ID:20140320T150000Z\r\nDTSTART:20140320T140000Z\r\n"
                      "DTEND:20140320T150000Z\r\nSUMMARY:Uniform first\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    }
    reopenStore();
    sync->backgroundFullSync();
    settle();
    const TaskPtr uniformRoot = dataManager().getRootEventWithUID(QStringLiteral("uniform"));
    ASSERT_TRUE(uniformRoot);
    setEditable(false);
    for (const int day : {23, 24}) {
        TaskList uniformDays;
        dataManager().fillRepeatEventInstances({Task::initWithPrimaryKey(uniformRoot->primaryKey())}, uniformDays,
                                               local(2014, 3, day), local(2014, 3, day));
        ASSERT_EQ(uniformDays.size(), 1);
        ASSERT_TRUE(dataManager().doDeleteOnlyThisOperatorWithEvent(uniformDays.first()));
    }

    ASSERT_TRUE(dataManager().doDeleteOnlyThisOperatorWithEvent(occurrenceOn(22)));
    const TaskPtr monday = occurrenceOn(24);
    ASSERT_TRUE(monday);
    monday->setTaskName(QStringLiteral("Dentist, moved"));
    ASSERT_TRUE(dataManager().doEditOnlyThisOperatorWithEvent(monday));
    const TaskPtr retitled = Task::initWithPrimaryKey(oneOff->primaryKey());
    retitled->setTaskName(QStringLiteral("Lunch"));
    ASSERT_TRUE(dataManager().doEditOnlyThisOperatorWithEvent(retitled));
    const TaskPtr renamed = Task::initWithPrimaryKey(task->primaryKey());
    renamed->setTaskName(QStringLiteral("Call the bank"));
    ASSERT_TRUE(dataManager().storeEditedTask(renamed));
    ASSERT_TRUE(dataManager().doDeleteOnlyThisOperatorWithEvent(gym));
    ASSERT_TRUE(dataManager().doDeleteTask(oldTask));
    settle();
    ASSERT_EQ(readBack(seriesUid)->master->exceptionDates, QList<Date>{});
    // Meanwhile another program gives the event a place and the task notes.
    const auto addLine = [](const QString& path, const QByteArray& before, const QByteArray& line) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray text = file.readAll();
        file.close();
        ASSERT_TRUE(text.contains(before));
        text.replace(before, QByteArray(line + "\r\n" + before));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };
    addLine(store->eventFilePath(oneOffUid), "SUMMARY:", "LOCATION:Room 4\r\nLAST-MODIFIED:20200101T000000Z");
    addLine(taskFile, "SUMMARY:", "DESCRIPTION:Ask for Anna");
    // The store tells of each file: what holds a change still owed here is not taken in.
    for (const auto& [kind, uid] : {std::pair{ICalJob::Kind::UpdateEventsFromICal, oneOffUid},
                                    std::pair{ICalJob::Kind::UpdateTasksFromICal, task->iCalUID()}}) {
        ICalJob notice;
        notice.kind = kind;
        notice.uids = {uid};
        sync->importWork(notice);
    }
    // Its changes of what was deleted here are not taken in: the delete stands.
    addLine(gymPath, "SUMMARY:", "LOCATION:Hall");
    for (const auto& [kind, uid] : {std::pair{ICalJob::Kind::UpdateEventsFromICal, gym->iCalUID()},
                                    std::pair{ICalJob::Kind::UpdateTasksFromICal, oldTask->iCalUID()}}) {
        ICalJob notice;
        notice.kind = kind;
        notice.uids = {uid};
        sync->importWork(notice);
        EXPECT_EQ(queryInt(QStringLiteral("SELECT COUNT(*) FROM Tasks WHERE iCalIdentifier = '%1'").arg(uid)), 0);
    }

    const auto shownTitles = [this, &oneOff] {
        QStringList titles;
        for (int day = 20; day <= 25; ++day) {
            TaskList instances;
            dataManager().fillRepeatEventInstances({Task::initWithPrimaryKey(root->primaryKey())}, instances,
                                                   local(2014, 3, day), local(2014, 3, day));
            for (const TaskPtr& detached : dataManager().getAllDetachedEventWithParentID(root->primaryKey()))
                if (detached->startTime() >= local(2014, 3, day) && detached->startTime() < local(2014, 3, day + 1))
                    instances << detached;
            titles << (instances.isEmpty() ? QStringLiteral("-") : instances.first()->taskName());
        }
        titles << Task::initWithPrimaryKey(oneOff->primaryKey())->taskName();
        return titles.join(QLatin1Char(',')).toStdString();
    };
    const std::string expected = "Dentist, first,Dentist,-,Dentist,Dentist, moved,Dentist,Lunch";
    EXPECT_EQ(shownTitles(), expected);
    for (const bool editable : {false, true}) {
        SCOPED_TRACE(editable ? "a start once it takes writes" : "a start while still read-only");
        setEditable(editable);
        sync->backgroundFullSync();
        settle();
        EXPECT_EQ(shownTitles(), expected);
    }
    const auto back = readBack(seriesUid);
    ASSERT_TRUE(back && back->master);
    EXPECT_EQ(back->master->start, local(2014, 3, 20, 9));
    EXPECT_EQ(back->master->exceptionDates, QList<Date>{local(2014, 3, 22, 9)});
    QStringList changed;
    for (const auto& occurrence : back->overrides)
        changed << occurrence.title + Task::storedDateText(occurrence.recurrenceId);
    changed.sort();
    EXPECT_EQ(changed.join(QLatin1Char(',')).toStdString(),
              QString(QStringLiteral("Dentist, first") + Task::storedDateText(local(2014, 3, 20, 9))
                      + QStringLiteral(",Dentist, moved") + Task::storedDateText(local(2014, 3, 24, 9)))
                  .toStdString());
    const auto uniform = readBack(QStringLiteral("uniform"));
    ASSERT_TRUE(uniform && uniform->master);
    EXPECT_EQ(uniform->master->start, utc(2014, 3, 20, 15));
    EXPECT_EQ(uniform->master->exceptionDates, (QList<Date>{utc(2014, 3, 23, 15), utc(2014, 3, 24, 15)}));
    ASSERT_EQ(uniform->overrides.size(), 1);
    EXPECT_EQ(uniform->overrides.first().recurrenceId, utc(2014, 3, 20, 15));
    const auto lunch = readBack(oneOffUid);
    ASSERT_TRUE(lunch && lunch->master);
    EXPECT_EQ(lunch->master->title, QStringLiteral("Lunch"));
    EXPECT_EQ(lunch->master->location, QStringLiteral("Room 4"));
    QFile lunchFile(store->eventFilePath(oneOffUid));
    ASSERT_TRUE(lunchFile.open(QIODevice::ReadOnly));
    const QByteArray lunchText = lunchFile.readAll();
    EXPECT_TRUE(lunchText.contains("LAST-MODIFIED:") && !lunchText.contains("LAST-MODIFIED:2020")) << "dated as ours";
    const auto call = readTaskBack(task->iCalUID());
    ASSERT_TRUE(call);
    EXPECT_EQ(call->title, QStringLiteral("Call the bank"));
    EXPECT_EQ(call->notes, QStringLiteral("Ask for Anna"));
    EXPECT_FALSE(QFile::exists(gymPath));
    QStringList taskFiles{task->iCalUID() + QStringLiteral(".ics"), stopped.last()->iCalUID() + QStringLiteral(".ics")};
    taskFiles.sort();
    EXPECT_EQ(filesIn(QStringLiteral("Tasks")), taskFiles);
    EXPECT_EQ(queryInt(QStringLiteral("SELECT COUNT(*) FROM StoreItemsOwed WHERE due IS NOT NULL")), 0);
    EXPECT_EQ(queryInt(QStringLiteral("SELECT COUNT(*) FROM StoreFileRecords WHERE base IS NOT NULL")), 0);
    EXPECT_EQ(queryInt(QStringLiteral("SELECT COUNT(*) FROM StoreItemsOwed")), 0) << "a row owing nothing goes";
    // Taking writes again while running: the next change of the item goes on
    // top of the other program's as well.
    setEditable(false);
    const TaskPtr again = Task::initWithPrimaryKey(oneOff->primaryKey());
    again->setTaskName(QStringLiteral("Lunch, later"));
    ASSERT_TRUE(dataManager().doEditOnlyThisOperatorWithEvent(again));
    settle();
    addLine(store->eventFilePath(oneOffUid), "SUMMARY:", "DESCRIPTION:Book a table");
    setEditable(true);
    again->setTaskName(QStringLiteral("Lunch, late"));
    ASSERT_TRUE(dataManager().doEditOnlyThisOperatorWithEvent(again));
    settle();
    const auto late = readBack(oneOffUid);
    ASSERT_TRUE(late && late->master);
    EXPECT_EQ(late->master->title, QStringLiteral("Lunch, late"));
    EXPECT_EQ(late->master->notes, QStringLiteral("Book a table"));
    EXPECT_EQ(late->master->location, QStringLiteral("Room 4"));
    // What is kept is read by later processes: its digests are the same in each.
    EXPECT_EQ(textDigest(QStringLiteral("Room 4")), size_t(0xaba77fe29b4345aeULL));
    // A kept version is read back only whole and of its own kind.
    const QByteArray version = store->takenInVersion(oneOffUid, false);
    EXPECT_FALSE(store->keepTakenInVersion(oneOffUid, true, version));
    EXPECT_FALSE(store->keepTakenInVersion(oneOffUid, false, version.chopped(3)));
    EXPECT_FALSE(store->keepTakenInVersion(oneOffUid, false, version + "x"));
    EXPECT_TRUE(store->keepTakenInVersion(oneOffUid, false, version));
    store->forgetTakenInVersion(oneOffUid, false);

    // A change committed whose store write never ran (the program killed in
    // between), another program adding a line to the file while it is
    // stopped, then the next start (and one once a read-only calendar takes
    // writes again): the change and the other program's line are both kept.
    const struct {
        const char* name;
        bool task;
        bool readOnlyFirst;
    } killedRows[] = {
        {"an event, its calendar writable", false, false},
        {"an event, its calendar read-only at the first start", false, true},
        {"a task, its calendar read-only at the first start", true, true},
    };
    int made = 0;
    for (const auto& row : killedRows) {
        SCOPED_TRACE(row.name);
        const QString title = QStringLiteral("Changed %1").arg(++made);
        const TaskPtr item = stopped.value(made - 1);
        ASSERT_TRUE(item && item->taskType() == (row.task ? 1 : 0));
        const TaskPtr changed = Task::initWithPrimaryKey(item->primaryKey());
        changed->setTaskName(title);
        ASSERT_TRUE(changed->dehydrate());
        ASSERT_GT(iCalSync::markStoreWriteDue(changed), 0);
        const QString path = row.task ? QStringLiteral("%1/Tasks/%2.ics").arg(calendarFolder(), item->iCalUID())
                                      : store->eventFilePath(item->iCalUID());
        addLine(path, "SUMMARY:", row.task ? "DESCRIPTION:Bring the keys" : "LOCATION:Garden");
        {
            // The program that wrote it last names itself there.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            QByteArray text = file.readAll();
            file.close();
            const qsizetype product = text.indexOf("PRODID:");
            ASSERT_GE(product, 0);
            text.replace(product, text.indexOf("\r\n", product) - product, QByteArray("PRODID:-//Other//EN"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text);
        }
        for (const bool editable : {!row.readOnlyFirst, true}) {
            setEditable(editable);
            sync->backgroundFullSync();
            settle();
        }
        if (row.task) {
            const auto back = readTaskBack(item->iCalUID());
            ASSERT_TRUE(back);
            EXPECT_EQ(back->title, title);
            EXPECT_EQ(back->notes, QStringLiteral("Bring the keys"));
        } else {
            const auto back = readBack(item->iCalUID());
            ASSERT_TRUE(back && back->master);
            EXPECT_EQ(back->master->title, title);
            EXPECT_EQ(back->master->location, QStringLiteral("Garden"));
        }
        EXPECT_EQ(iCalSync::storeWriteDue(item->primaryKey()), 0) << "written";
    }
}

// The person picks an occurrence (its question of scope open) while another
// program moves the series an hour, and answers once the move is taken in:
// the change goes to that occurrence as moved, in the file and in the views,
// not to the hour it was picked at, which the series no longer has.
TEST_F(ExportsByScopeTest, AChangeAnsweredAfterAnotherProgramMovedTheSeriesGoesToItsOccurrenceAsMoved)
{
    enum Change { RetitleOne, DeleteOne, RetitleLater, DeleteLater };
    struct Row {
        std::string name;
        Date start, moved, picked;  // the series' first before and after the move; the occurrence picked
        bool weekly;                // on the weekday of its start, the move taking it along
        Change change;
        Date last = {};             // its last occurrence before the move (none: it goes on)
        bool otherPrograms = false;  // written by another program in the first place
    };
    QList<Row> rows = {
        {"a new title of one", local(2014, 3, 20, 9), local(2014, 3, 20, 10), local(2014, 3, 23, 9), false, RetitleOne},
        {"only this one deleted", local(2014, 3, 20, 9), local(2014, 3, 20, 10), local(2014, 3, 23, 9), false, DeleteOne},
        {"a new title of one, moved back over midnight", local(2014, 3, 18, 0, 30), local(2014, 3, 17, 23, 30), local(2014, 3, 23, 0, 30), false, RetitleOne},
        {"only this one deleted, moved back over midnight", local(2014, 3, 18, 0, 30), local(2014, 3, 17, 23, 30), local(2014, 3, 23, 0, 30), false, DeleteOne},
        {"a new title of the later weekly ones, moved back over midnight", local(2014, 3, 6, 0, 30), local(2014, 3, 5, 23, 30), local(2014, 3, 13, 0, 30), true, RetitleLater},
        {"the later weekly ones deleted, moved back over midnight", local(2014, 3, 6, 0, 30), local(2014, 3, 5, 23, 30), local(2014, 3, 13, 0, 30), true, DeleteLater},
    };
    // Moved by hours either way: from half a day on, a neighbour lies nearer
    // to the picked date than the picked occurrence as moved.
    for (const int hours : {1, 11, 13, 14, 20, -1, -11, -13, -14, -20})
        for (const bool weekly : {false, true})
            for (const Change change : {RetitleOne, DeleteOne}) {
                const Date start = weekly ? local(2014, 3, 6, 9) : local(2014, 3, 20, 9);
                rows.append({(change == RetitleOne ? "a new title of one, " : "only this one deleted, ") + std::string(weekly ? "weekly" : "daily")
                                 + ", moved by " + std::to_string(hours) + " hours",
                             start, start.dateByAddingTimeInterval(hours * 3600.0), start.dateByAddingTimeInterval((weekly ? 7 : 3) * 86400.0), weekly, change});
            }
    // Ended, moved to the next early morning: the rest goes on to the last
    // occurrence as moved.
    rows.append({"a new title of the later ones of an ended series, moved by 20 hours", local(2014, 3, 20, 9),
                  local(2014, 3, 21, 5), local(2014, 3, 23, 9), false, RetitleLater, local(2014, 3, 27, 9)});
    rows.append({"the later ones of an ended series deleted, moved by 20 hours", local(2014, 3, 20, 9),
                  local(2014, 3, 21, 5), local(2014, 3, 23, 9), false, DeleteLater, local(2014, 3, 27, 9)});
    // Another program's own series, on the machine's clock.
    for (const int hours : {13, 14, 20, -13, -14, -20})
        for (const Change change : {RetitleOne, DeleteOne}) {
            const Date start = local(2014, 3, 20, 9);
            rows.append({(change == RetitleOne ? "another program's series, a new title of one, " : "another program's series, one deleted, ")
                             + std::string("moved by ") + std::to_string(hours) + " hours",
                         start, start.dateByAddingTimeInterval(hours * 3600.0), local(2014, 3, 23, 9), false, change, Date(), true});
        }
    // The end the other program moved with the series, its wall time moved as the start's.
    const auto untilMoved = [](QByteArray text, double seconds) {
        const QRegularExpression until(QStringLiteral("UNTIL=(\\d{8}T\\d{6})"));
        const QRegularExpressionMatch found = until.match(QString::fromLatin1(text));
        if (!found.hasMatch()) return text;
        const QString was = found.captured(1);
        const QDateTime wall(QDate::fromString(was.left(8), QStringLiteral("yyyyMMdd")), QTime::fromString(was.mid(9), QStringLiteral("HHmmss")),
                             QTimeZone::utc());
        return text.replace(was.toLatin1(), wall.addSecs(qint64(seconds)).toString(QStringLiteral("yyyyMMdd'T'HHmmss")).toLatin1());
    };
    const auto weekday = [](const Date& date) -> QByteArray {
        return QByteArray("BYDAY=") + QByteArrayList{"SU", "MO", "TU", "WE", "TH", "FR", "SA"}.value(Utilities::getWeekday(date) - 1);
    };
    const auto stamp = [](const Date& date) {
        return QDateTime::fromSecsSinceEpoch(date.wholeSecondsSince1970()).toString(QStringLiteral("yyyyMMdd'T'HHmmss")).toLatin1();
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Rewritten file = row.otherPrograms ? otherProgramsSeries(row.start) : watchedSeries(row.start, row.weekly, row.last);
        TaskList instances;
        dataManager().fillRepeatEventInstances({file.item}, instances, row.picked, row.picked);
        instances.removeIf([&](const TaskPtr& instance) { return instance->startTime() != row.picked; });
        ASSERT_EQ(instances.size(), 1);
        const double hour = 3600;
        QByteArray moved = QByteArray(file.whole).replace(stamp(row.start), "@S").replace(stamp(row.start.dateByAddingTimeInterval(hour)), "@E");
        moved.replace("@S", stamp(row.moved)).replace("@E", stamp(row.moved.dateByAddingTimeInterval(hour))).replace(weekday(row.start), weekday(row.moved));
        moved = untilMoved(moved, row.moved.timeIntervalSinceDate(row.start));
        rewrite(file, moved, true);
        importNoticeOf(file.uid);
        ASSERT_EQ(Task::initWithPrimaryKey(file.item->primaryKey())->startTime(), row.moved);

        const TaskPtr& picked = instances.first();
        picked->setTaskName(QStringLiteral("Checkup"));
        ASSERT_TRUE(row.change == RetitleOne     ? dataManager().doEditOnlyThisOperatorWithEvent(picked)
                    : row.change == RetitleLater ? dataManager().doEditAllFutureOperatorWithEvent(picked)
                    : row.change == DeleteOne    ? bool(dataManager().doDeleteOnlyThisOperatorWithEvent(picked, false))
                                                 : bool(dataManager().doDeleteAllFutureOperatorWithEvent(picked, false)));
        settle();
        // The file's occurrences from its first to two after the one picked, as moved.
        const Date occurrence = row.picked.dateByAddingTimeInterval(row.moved.timeIntervalSinceDate(row.start));
        const double step = row.weekly ? 7 * 86400 : 86400;
        // Two after the one picked, or to a day after the series' last.
        const Date lastMoved = row.last.isValid() ? row.last.dateByAddingTimeInterval(row.moved.timeIntervalSinceDate(row.start)) : Date();
        const Date through = lastMoved.isValid() ? lastMoved : occurrence.dateByAddingTimeInterval(2 * step);
        const auto starts = [&](const ICalEventFileData& back) {
            QList<Date> all;
            for (const ICalOccurrence& each : ICalendarFile::expand(back, row.moved, through.dateByAddingTimeInterval(lastMoved.isValid() ? step : 0)))
                all << each.start;
            return all;
        };
        QList<Date> shown, rest;
        for (Date at = row.moved; at <= through; at = at.dateByAddingTimeInterval(step))
            (at < occurrence || row.change == RetitleOne || (at > occurrence && row.change == DeleteOne) ? shown : rest) << at;
        const auto back = readBack(file.uid);
        ASSERT_TRUE(back && back->master);
        EXPECT_EQ(starts(*back), shown);
        // Checked on, not asserted: the later rows still run.
        EXPECT_EQ(back->overrides.size(), row.change == RetitleOne ? 1 : 0);
        // The other program's own definition of its zone stays, holding
        // for the times written.
        if (row.otherPrograms) {
            QFile written(file.path);
            EXPECT_TRUE(written.open(QIODevice::ReadOnly) && written.readAll().contains(parisDefinition));
        }
        if (row.change == RetitleOne && !back->overrides.isEmpty()) {
            EXPECT_EQ(back->overrides.first().recurrenceId, occurrence);
            EXPECT_EQ(back->overrides.first().start, occurrence);
            EXPECT_EQ(back->overrides.first().title, QStringLiteral("Checkup"));
        }
        if (row.change == RetitleLater) {
            const auto split = readBack(Task::initWithPrimaryKey(dataManager().modifyingTask()->primaryKey())->iCalUID());
            ASSERT_TRUE(split && split->master);
            EXPECT_EQ(split->master->title, QStringLiteral("Checkup"));
            EXPECT_EQ(starts(*split), rest);
        }
        // The series here no longer shows the occurrence itself either, and
        // still shows the others; a new title shows on its own row.
        instances.clear();
        dataManager().fillRepeatEventInstances({Task::initWithPrimaryKey(file.item->primaryKey())}, instances, row.moved, shown.last());
        QList<Date> here;
        for (const TaskPtr& each : instances)
            if (each->startTime() >= row.moved && each->startTime() <= shown.last()) here << each->startTime();
        std::sort(here.begin(), here.end());
        QList<Date> others = shown;
        others.removeAll(occurrence);
        if (row.change <= DeleteOne) {
            EXPECT_EQ(here, others);
        }
        const TaskList detached = dataManager().getAllDetachedEventWithParentID(file.item->primaryKey());
        EXPECT_EQ(std::count_if(detached.cbegin(), detached.cend(),
                                [&](const TaskPtr& each) { return each->startTime() == occurrence && each->taskName() == QStringLiteral("Checkup"); }),
                  row.change == RetitleOne ? 1 : 0);
        EXPECT_FALSE(std::any_of(instances.cbegin(), instances.cend(), [&](const TaskPtr& each) { return each->startTime() == occurrence; }));
    }
}
