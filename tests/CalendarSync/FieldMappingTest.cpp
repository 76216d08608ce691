/*
 * Tests how the sync jobs map fields between store items (CalEvent, CalTask) and local Task rows,
 * in both directions. Imports go through updateInfoFromICalEvent, updateInfoFromICalTask and
 * updateRETypeForEvent; exports go through fillICalEvent, fillICalTask and
 * getICalRERuleFromLocalEvent. Each test builds store items on the fixture's storeCalendar, runs
 * one mapping call and checks the resulting fields. Some tests map twice or go round trip, to show
 * that a repeated import reports no change or that a rule comes back equal.
 */
#include "CalendarSyncFixture.h"

#include "TextTable.h"
#include "Utilities.h"

namespace {

class FieldMappingTest : public CalendarSyncTest {
protected:
    // Builds an unsaved one-hour-or-so event on storeCalendar titled "Review". The rule is always
    // set, so leaving it out passes std::nullopt and gives a one-off event.
    CalEventPtr storeEvent(const Date& start, const Date& end, const std::optional<CalRecurrenceRule>& rule = std::nullopt)
    {
        auto event = CalEvent::event();
        event->setCalendar(storeCalendar);
        event->setTitle(QStringLiteral("Review"));
        event->setStartDate(start);
        event->setEndDate(end);
        event->setRecurrenceRule(rule);
        return event;
    }
    // The Unix epoch. The tests expect it as the repeat end of series without an end and as the
    // completed date of an open task.
    static Date epoch() { return Date::dateWithTimeIntervalSince1970(0); }
};

}  // namespace

TEST_F(FieldMappingTest, EventImportTakesTheStoreFieldsAndItsCategory)
{
    const CalEventPtr event = storeEvent(local(2014, 3, 5, 9, 30), local(2014, 3, 5, 11, 0));
    event->setLocation(QStringLiteral("Room 4"));
    event->setUrl(QStringLiteral("https://example.org/agenda"));
    event->setNotes(QStringLiteral("Bring the figures"));
    auto item = std::make_shared<Task>();
    // Calendar id 0 and repeat type 2 are set first, so the test can see the import overwrite
    // both.
    item->setCalendarId(0);
    item->setRepeatType(2);
    EXPECT_TRUE(jobs->updateInfoFromICalEvent(*event, item, Date(), Date()));
    EXPECT_EQ(item->taskName(), QStringLiteral("Review"));
    EXPECT_EQ(item->taskLocation(), QStringLiteral("Room 4"));
    EXPECT_EQ(item->url(), QStringLiteral("https://example.org/agenda"));
    EXPECT_EQ(item->notes(), QStringLiteral("Bring the figures"));
    EXPECT_EQ(item->startTime(), local(2014, 3, 5, 9, 30));
    EXPECT_EQ(item->endTime(), local(2014, 3, 5, 11, 0));
    // Duration is in minutes: 9:30 to 11:00 is 90.
    EXPECT_EQ(item->duration(), 90);
    EXPECT_EQ(item->taskType(), 0);
    EXPECT_EQ(item->builtIn(), 1);
    // storeCalendar is the one the fixture's category is linked to, so the item takes that
    // category's key and is marked hidden (1).
    EXPECT_EQ(item->calendarId(), category->primaryKey());
    EXPECT_EQ(item->isHidden(), 1);
    EXPECT_EQ(item->repeatType(), 0);  // the store event does not repeat
    // The same category again is no change.
    EXPECT_FALSE(jobs->updateInfoFromICalEvent(*event, item, Date(), Date()));

    // A calendar no category is linked to leaves the item without category, shown.
    auto other = CalCalendar::calendar();
    // The calendar is saved before the event points at it, so the import looks up a stored
    // calendar that simply has no category.
    ASSERT_TRUE(store->saveCalendar(other));
    event->setCalendar(other);
    EXPECT_TRUE(jobs->updateInfoFromICalEvent(*event, item, Date(), Date()));
    EXPECT_EQ(item->calendarId(), 0);
    EXPECT_EQ(item->isHidden(), 0);

    // With a repeat start, the start's day is the series' and its clock
    // time the store's, seconds and all (at the minute, a retitle wrote the
    // series back 40 s earlier).
    const CalEventPtr series = storeEvent(local(2014, 3, 12, 9, 30, 40), local(2014, 3, 12, 11, 0, 40),
                                          CalRecurrenceRule::initDailyRecurrenceWithInterval(1, std::nullopt));
    // The third argument is a repeat start of 3 March. The item takes that day with the series'
    // clock time, 09:30:40, and its end 11:00:40 keeps the 90-minute length.
    EXPECT_TRUE(jobs->updateInfoFromICalEvent(*series, item, local(2014, 3, 3), Date()));
    EXPECT_EQ(item->startTime(), local(2014, 3, 3, 9, 30, 40));
    EXPECT_EQ(item->endTime(), local(2014, 3, 3, 11, 0, 40));
    EXPECT_EQ(item->repeatStartDate(), local(2014, 3, 3, 9, 30, 40));  // the series starts at the item's time
    // A daily rule maps to repeat type 1.
    EXPECT_EQ(item->repeatType(), 1);
}

TEST_F(FieldMappingTest, BlankTitlesStrangeLinksAndHugeNotes)
{
    const CalEventPtr event = storeEvent(local(2014, 3, 5, 9), local(2014, 3, 5, 10));
    event->setTitle(QStringLiteral("   "));
    event->setUrl(QStringLiteral("not a url at all ::"));
    // 1 << 20 = 1,048,576 characters with a NUL at index 5. The size check below shows the notes
    // are not cut at the NUL.
    QString notes(1 << 20, QLatin1Char('n'));
    notes[5] = QChar(0);
    event->setNotes(notes);
    auto item = std::make_shared<Task>();
    jobs->updateInfoFromICalEvent(*event, item, Date(), Date());
    EXPECT_EQ(item->taskName(), TextTable::localizedString(QStringLiteral("newEventText")));
    EXPECT_FALSE(item->taskName().trimmed().isEmpty());
    // A URL that cannot be parsed leaves the item's url empty rather than copying the text.
    EXPECT_EQ(item->url(), QString());
    EXPECT_EQ(item->notes().size(), notes.size());

    auto task = CalTask::task();
    task->setCalendar(storeCalendar);
    task->setTitle(QString());
    // This variable named local hides the fixture's local() helper, so later calls in this test
    // must write this->local.
    auto local = std::make_shared<Task>();
    jobs->updateInfoFromICalTask(*task, local);
    EXPECT_EQ(local->taskName(), TextTable::localizedString(QStringLiteral("newTaskText")));
    EXPECT_FALSE(local->taskName().isEmpty());

    // A blank local title is written as it is: only imports replace it.
    auto pushed = localEvent(this->local(2014, 3, 5, 9), this->local(2014, 3, 5, 10));
    pushed->setTaskName(QStringLiteral("  "));
    CalEvent out;
    // The final true marks the event as new, as the all-day test shows by comparing true and
    // false.
    jobs->fillICalEvent(pushed, out, true);
    EXPECT_EQ(out.title(), QStringLiteral("  "));
}

TEST_F(FieldMappingTest, AllDayEventsHoldWholeLocalDays)
{
    auto event = storeEvent(local(2014, 3, 5), local(2014, 3, 6));
    event->setIsAllDay(true);
    auto item = std::make_shared<Task>();
    jobs->updateInfoFromICalEvent(*event, item, Date(), Date());
    EXPECT_EQ(item->isADE(), 1);
    EXPECT_EQ(item->startTime(), local(2014, 3, 5));
    // An all-day store event becomes the whole local day, from 00:00 to 23:59:59.
    EXPECT_EQ(item->endTime(), local(2014, 3, 5, 23, 59, 59));
    // 23:59:59 is 86,399 seconds, which counts as 1439 whole minutes.
    EXPECT_EQ(item->duration(), 1439);

    // Back to the store: a new event ends a day later, an updated one a second later.
    CalEvent created, updated;
    jobs->fillICalEvent(item, created, true);
    jobs->fillICalEvent(item, updated, false);
    EXPECT_TRUE(created.isAllDay());
    // The item ends 5 March 23:59:59. The new event ends a day later (6 March 23:59:59), while the
    // updated one ends a second later (6 March 00:00).
    EXPECT_EQ(created.endDate(), local(2014, 3, 6, 23, 59, 59));
    EXPECT_EQ(updated.endDate(), local(2014, 3, 6));
}

TEST_F(FieldMappingTest, RuleImportGivesTheRepeatFields)
{
    const Date thursday = local(2014, 3, 6, 9);
    const Date endGiven = local(2014, 6, 1);
    struct Case {
        const char* name;
        CalRecurrenceRule rule;
        qint64 repeatType;
        QString options;
        qint64 forever;
        Date end;
    };
    // The expected options hold three slash-separated parts. The first is the interval (2 for
    // every 2 days), the second holds weekdays joined by '|', and the third is 1 only for the
    // monthly weekday-of-week case.
    const Case cases[] = {
        {"weekly without days", CalRecurrenceRule::initWeeklyRecurrenceWithInterval(1, {}, std::nullopt), 2,
         QStringLiteral("1/5/0"), 1, epoch()},
        {"weekly on days 2 and 4", CalRecurrenceRule::initWeeklyRecurrenceWithInterval(1, {2, 4}, std::nullopt), 2,
         QStringLiteral("1/2|4/0"), 1, epoch()},
        {"daily every 2 days", CalRecurrenceRule::initDailyRecurrenceWithInterval(2, std::nullopt), 1,
         QStringLiteral("2//0"), 1, epoch()},
        {"monthly by day of the month", CalRecurrenceRule::initMonthlyRecurrenceWithInterval(1, QList<int>{6}, std::nullopt),
         3, QStringLiteral("1/5/0"), 1, epoch()},
        {"monthly on the second Tuesday", CalRecurrenceRule::initMonthlyRecurrenceWithInterval(1, 3, 2, std::nullopt), 3,
         QStringLiteral("1//1"), 1, epoch()},
        {"yearly after 10 occurrences",
         CalRecurrenceRule::initYearlyRecurrenceWithInterval(1, {3}, CalRecurrenceEnd::recurrenceEndWithOccurrenceCount(10)),
         4, QStringLiteral("1//0"), 0, endGiven},
        {"daily until a date",
         CalRecurrenceRule::initDailyRecurrenceWithInterval(1, CalRecurrenceEnd::recurrenceEndWithEndDate(local(2014, 4, 1))),
         1, QStringLiteral("1//0"), 0, endGiven},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = std::make_shared<Task>();
        // endGiven is passed as the repeat end. Rules with a count or an end date get forever 0
        // and this date, not their own end: "daily until a date" ends on 1 April yet expects 1
        // June.
        jobs->updateRETypeForEvent(item, *storeEvent(thursday, thursday.dateByAddingTimeInterval(3600), c.rule), endGiven);
        EXPECT_EQ(item->repeatType(), c.repeatType);
        EXPECT_EQ(item->repeatOptions(), c.options);
        EXPECT_EQ(item->isRepeatForever(), c.forever);
        EXPECT_EQ(item->repeatEndDate(), c.end);
    }
    // A frequency the organizer has no name for: no repetition, options untouched.
    auto item = std::make_shared<Task>();
    item->setRepeatOptions(QStringLiteral("3//0"));
    // The rule's frequency has no repeat type here, so repetition is switched off. The options
    // string set above is expected to stay as it was.
    jobs->updateRETypeForEvent(item, *storeEvent(thursday, thursday, CalRecurrenceRule::initOtherRecurrenceWithInterval(1, std::nullopt)), endGiven);
    EXPECT_EQ(item->repeatType(), 0);
    EXPECT_EQ(item->isRepeatForever(), 0);
    EXPECT_EQ(item->repeatOptions(), QStringLiteral("3//0"));
}

TEST_F(FieldMappingTest, RuleExportGivesTheStoreRule)
{
    const Date fifthFriday = local(2014, 5, 30, 9);  // the fifth Friday of May 2014
    const Date ends = local(2014, 12, 31);
    struct Case {
        const char* name;
        qint64 repeatType;
        QString options;
        bool forever;
        Date start;
        CalRecurrenceRule expected;
    };
    const auto noEnd = std::optional<CalRecurrenceEnd>();
    const auto byDate = std::optional<CalRecurrenceEnd>(CalRecurrenceEnd::recurrenceEndWithEndDate(ends));
    // Export cases. An interval of 0 is written as 1. Of the day tokens 0, x and 7, only 7 is
    // kept. A monthly "1//1" takes the start's weekday and its week in the month, and the fifth
    // Friday is written as week -1.
    const Case cases[] = {
        {"weekly with interval 0", 2, QStringLiteral("0/2|4/0"), true, fifthFriday,
         CalRecurrenceRule::initWeeklyRecurrenceWithInterval(1, {2, 4}, noEnd)},
        {"weekly with a day that is no number", 2, QStringLiteral("3/0|x|7/0"), true, fifthFriday,
         CalRecurrenceRule::initWeeklyRecurrenceWithInterval(3, {7}, noEnd)},
        {"daily with an end", 1, QStringLiteral("2//0"), false, fifthFriday,
         CalRecurrenceRule::initDailyRecurrenceWithInterval(2, byDate)},
        {"monthly on the fifth Friday", 3, QStringLiteral("1//1"), true, fifthFriday,
         CalRecurrenceRule::initMonthlyRecurrenceWithInterval(1, 6, -1, noEnd)},
        {"monthly on the second Tuesday", 3, QStringLiteral("1//1"), true, local(2014, 3, 11, 9),
         CalRecurrenceRule::initMonthlyRecurrenceWithInterval(1, 3, 2, noEnd)},
        {"monthly by day", 3, QStringLiteral("1/5/0"), false, local(2014, 3, 6, 9),
         CalRecurrenceRule::initMonthlyRecurrenceWithInterval(1, QList<int>{6}, byDate)},
        {"yearly, empty options", 4, QString(), true, local(2014, 3, 6, 9),
         CalRecurrenceRule::initYearlyRecurrenceWithInterval(1, {3}, noEnd)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = localEvent(c.start, c.start.dateByAddingTimeInterval(3600));
        item->setRepeatType(c.repeatType);
        item->setRepeatOptions(c.options);
        item->setIsRepeatForever(c.forever ? 1 : 0);
        // The end date is set on every item, but only items not repeating forever get it in their
        // rule (byDate).
        item->setRepeatEndDate(ends);
        const auto rule = jobs->getICalRERuleFromLocalEvent(item);
        ASSERT_TRUE(rule);
        EXPECT_EQ(*rule, c.expected);
        if (rule->recurrenceEnd()) {
            // An ended rule carries its end date, never an occurrence count.
            EXPECT_EQ(rule->recurrenceEnd()->occurrenceCount(), 0);
        }
    }
    auto once = localEvent(fifthFriday, fifthFriday);
    // Without a repeat type there is no rule.
    EXPECT_FALSE(jobs->getICalRERuleFromLocalEvent(once));
    once->setRepeatType(1);
    dataManager().setBSynciCalEnable(false);
    // With repeat type 1 but the iCal sync setting off, still no rule is produced.
    EXPECT_FALSE(jobs->getICalRERuleFromLocalEvent(once));
}

TEST_F(FieldMappingTest, AMonthlyRuleByDayGoesRoundUnchanged)
{
    const Date start = local(2014, 3, 6, 9);
    const auto rule = CalRecurrenceRule::initMonthlyRecurrenceWithInterval(2, QList<int>{6}, std::nullopt);
    auto item = localEvent(start, start.dateByAddingTimeInterval(3600));
    jobs->updateInfoFromICalEvent(*storeEvent(start, start.dateByAddingTimeInterval(3600), rule), item, start, Date());
    // Monthly by day with interval 2 imports as "2/5/0". The export below must give back an equal
    // rule.
    EXPECT_EQ(item->repeatOptions(), QStringLiteral("2/5/0"));
    const auto back = jobs->getICalRERuleFromLocalEvent(item);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, rule);
}

TEST_F(FieldMappingTest, TaskImportDueDatesAndCompletion)
{
    auto task = CalTask::task();
    task->setCalendar(storeCalendar);
    task->setTitle(QStringLiteral("Call back"));
    task->setUrl(QStringLiteral("mailto:someone@example.org"));
    auto item = std::make_shared<Task>();
    item->setAlertValues(QStringLiteral("/1|600|"));
    // A due time of 17:45 is preset. The import without a due date clears the alerts and sets
    // hasDue 0, but keeps this time for the due-day case below.
    item->setDueEnd(local(2014, 3, 1, 17, 45));
    jobs->updateInfoFromICalTask(*task, item);
    EXPECT_EQ(item->hasDue(), 0);
    EXPECT_EQ(item->alertValues(), QString(""));
    EXPECT_EQ(item->taskType(), 1);
    EXPECT_EQ(item->status(), 0);
    EXPECT_EQ(item->completedDate(), epoch());
    EXPECT_EQ(item->url(), QStringLiteral("mailto:someone@example.org"));

    // A due day: the item keeps its time of day on it.
    task->setDueDate(local(2014, 3, 20, 0, 0, 0));
    task->setDueIsDay(true);
    task->setIsCompleted(true);
    task->setCompletedDate(local(2014, 3, 19, 8));
    jobs->updateInfoFromICalTask(*task, item);
    EXPECT_EQ(item->hasDue(), 1);
    // A due day from the store (20 March) is combined with the item's kept clock time, 17:45.
    EXPECT_EQ(item->dueEnd(), local(2014, 3, 20, 17, 45));
    EXPECT_EQ(item->status(), 1);
    EXPECT_EQ(item->completedDate(), local(2014, 3, 19, 8));

    // A due time is the item's instant, whatever time of day it held.
    task->setDueIsDay(false);
    task->setDueDate(utc(2027, 3, 18, 8));
    jobs->updateInfoFromICalTask(*task, item);
    // A timed due date is taken as the exact instant, so the old 17:45 is dropped.
    EXPECT_EQ(item->dueEnd(), utc(2027, 3, 18, 8));

    // A due date far in the future maps without harm.
    task->setDueDate(local(9999, 12, 31, 12));
    jobs->updateInfoFromICalTask(*task, item);
    // Year 9999 survives the mapping without overflow.
    EXPECT_EQ(Utilities::getYear(item->dueEnd()), 9999);

    // An hour later on the same day: a store's due day stays as it is, a due
    // time takes the item's.
    item->setDueEnd(utc(2027, 3, 18, 9));
    item->setHasDue(1);
    // The item is moved to 09:00 UTC. For a due day the store keeps 18 March. For a due time,
    // 08:00 becomes the item's 09:00.
    for (const bool day : {true, false}) {
        CalTask stored;
        stored.setDueDate(day ? local(2027, 3, 18) : utc(2027, 3, 18, 8));
        stored.setDueIsDay(day);
        jobs->fillICalTask(item, stored, false);
        EXPECT_EQ(stored.dueDate(), day ? local(2027, 3, 18) : utc(2027, 3, 18, 9)) << day;
    }

    // Back to the store.
    CalTask out;
    // With hasDue 0, the exported task has no due date. Its completion and completed date come
    // from the earlier import.
    item->setHasDue(0);
    jobs->fillICalTask(item, out, true);
    EXPECT_FALSE(out.dueDate());
    EXPECT_TRUE(out.isCompleted());
    EXPECT_EQ(out.completedDate(), local(2014, 3, 19, 8));
    ASSERT_TRUE(out.calendar());
    EXPECT_EQ(out.calendar()->uid(), storeCalendar->uid());
}

TEST_F(FieldMappingTest, ACompletedRepeatingTaskBecomesAOneOffAndItsNextInstanceIsAdded)
{
    auto item = std::make_shared<Task>();
    item->setTaskType(1);
    item->setTaskName(QStringLiteral("Water the plants"));
    item->setCalendarId(category->primaryKey());
    item->setHasDue(1);
    item->setDueEnd(local(2014, 3, 10, 18));
    item->setRepeatType(1);
    item->setRepeatOptions(QStringLiteral("1//0"));
    item->setIsRepeatForever(1);
    item->setRepeatStartDate(local(2014, 3, 10));
    // The row must be in the database, because completing a repeating task adds a new row for its
    // next instance.
    ASSERT_TRUE(item->insertIntoDatabase());
    const qint64 before = queryInt(QStringLiteral("SELECT COUNT(*) FROM Tasks"));

    auto task = CalTask::task();
    task->setCalendar(storeCalendar);
    task->setTitle(QStringLiteral("Water the plants"));
    task->setDueDate(local(2014, 3, 10));
    task->setIsCompleted(true);
    task->setCompletedDate(local(2014, 3, 10, 19));
    jobs->updateInfoFromICalTask(*task, item);
    EXPECT_EQ(item->status(), 1);
    EXPECT_EQ(item->repeatType(), 0);
    // Exactly one row is added. The newest row is open (status 0) and still daily (repeat type 1),
    // while the imported item itself became a completed one-off.
    EXPECT_EQ(queryInt(QStringLiteral("SELECT COUNT(*) FROM Tasks")), before + 1);
    EXPECT_EQ(queryInt(QStringLiteral("SELECT status FROM Tasks ORDER BY primaryKey DESC LIMIT 1")), 0);
    EXPECT_EQ(queryInt(QStringLiteral("SELECT repeatType FROM Tasks ORDER BY primaryKey DESC LIMIT 1")), 1);
}
