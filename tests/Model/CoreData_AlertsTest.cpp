/*
 * Tests the data manager's alarms from end to end. Items are listed with alert values, startAlarms
 * hands the working list to the data manager, and then either advancing the manual scheduler or
 * calling alertNow under a fixed clock runs the checks that open the alert dialog. The presenter
 * records each dialog request and answers with the buttons and postpone tags scripted on it, while
 * the sound player records what was played. Each test then reads back the dialog text, the sounds,
 * the alarms left in allAlert, the stored columns and the notifications posted. The cases cover
 * snoozing, postponing by day, week or month, zone handling of event alerts, checks that arrive
 * while a dialog is open, and rebuilds from a worker thread.
 */
#include "CommandTestFixture.h"

#include "RecordFailureInjection.h"
#include "TestEnvironment.h"
#include "TextTable.h"

#include <QThread>

#include <atomic>
#include <thread>

namespace {

// Answers from the script like its base, and meanwhile runs what a test
// wants to happen while the dialog is open.
class AlarmDialogPresenter : public ScriptedAlertPresenter {
public:
    // Holds one action for the next dialog only; a later call replaces an action that has not run
    // yet.
    void whileOpen(std::function<void()> action) { m_whileOpen = std::move(action); }

    AlertResponse runModal(const AlertRequest& request) override
    {
        // std::exchange empties the slot before the action runs, so only the first dialog runs it.
        // A dialog opened from inside the action finds the slot already empty.
        if (m_whileOpen) std::exchange(m_whileOpen, nullptr)();
        return ScriptedAlertPresenter::runModal(request);
    }

private:
    std::function<void()> m_whileOpen;
};

// Notes the thread of every scheduleTimer call before passing it on, so a test can check on which
// thread the alarm timer was armed.
class ThreadRecordingScheduler : public ManualScheduler {
public:
    ScheduledTimer scheduleTimer(double seconds, bool repeats, std::function<void()> callback) override
    {
        m_threads.append(QThread::currentThread());
        return ManualScheduler::scheduleTimer(seconds, repeats, std::move(callback));
    }
    QList<QThread*> threads() const { return m_threads; }

private:
    QList<QThread*> m_threads;
};

class AlertsTest : public CommandTest {
protected:
    // Rebuilds the alarms from the whole current working list, the same step that puts the minute
    // timer's checks to work.
    void startAlarms() { dataManager().updateLocalNotificationForList(dataManager().allTasksEventsAdes()); }

    static QString text(const char* key) { return TextTable::localizedString(QString::fromLatin1(key)); }
    // Builds one line of the dialog's text for a task, for example "\n\"Call Ann\": due on Jan 15,
    // 2014 10:30AM". The date has no weekday and is trimmed, matching what the dialog shows.
    static QString dueLine(const QString& name, const Date& when)
    {
        return QStringLiteral("\n\"") + name + QStringLiteral("\": due on ") + Utilities::getStringNoWeekDayFromDate(when, true).trimmed();
    }

    // Lists the item behind each alarm in allAlert's order, so a comparison checks both which
    // items still have an alarm and the order they fire in.
    QList<TaskPtr> alarmItems() const
    {
        QList<TaskPtr> items;
        for (const auto& alarm : CoreData::shared()->allAlert()) items.append(alarm->task());
        return items;
    }

    // The tests read every dialog request and its scripted answers from here, and the sounds
    // played from the member below.
    AlarmDialogPresenter presenter;
    RecordingSoundPlayer sounds;
};

TEST_F(AlertsTest, TasksDueInTheSameMinuteShareOneDialogOneSoundAndThePostponePopUp)
{
    // All three tasks ring 15 minutes before 10:30, so they share the 10:15 minute; the fourth, at
    // 11:30, rings at 11:15.
    const Date due = localDate(2014, 1, 15, 10, 30);
    listedTask(QStringLiteral("Call Ann"), due, minutesBefore(15));
    listedTask(QStringLiteral("Pay rent"), due, minutesBefore(15, QStringLiteral("Glass")));
    listedTask(QStringLiteral("Water plants"), due, minutesBefore(15, QStringLiteral("Bell")));
    const TaskPtr later = listedTask(QStringLiteral("Later"), localDate(2014, 1, 15, 11, 30), minutesBefore(15));
    startAlarms();
    presenter.scriptButton(AlertResponse::firstButton);

    // Seven minutes of checks still fall before 10:15, and the eighth minute reaches it. All three
    // alarms of that minute then go into one request, with one line each in listing order.
    scheduler().advance(7 * 60);
    EXPECT_TRUE(presenter.requests().isEmpty()) << "nothing is due before 10:15";
    scheduler().advance(60);

    ASSERT_EQ(presenter.requests().size(), 1);
    const AlertRequest request = presenter.requests().first();
    EXPECT_EQ(request.informativeText, dueLine(QStringLiteral("Call Ann"), due) + dueLine(QStringLiteral("Pay rent"), due)
                                           + dueLine(QStringLiteral("Water plants"), due));
    EXPECT_EQ(request.messageText, text("alertTitleText"));
    EXPECT_EQ(request.buttonTitles, QStringList({text("okText"), text("snoozeText")}));
    EXPECT_EQ(request.style, AlertStyle::Warning);
    // Call Ann names no sound, so Glass, the first sound named in the minute, plays and Bell does
    // not.
    EXPECT_EQ(sounds.playedSounds(), QStringList{QStringLiteral("Glass")}) << "only the first named sound plays";
    // Tag 0 is the pop-up's title entry, which means no postpone; tags 1 to 3 are tomorrow, next
    // week and next month.
    EXPECT_EQ(request.accessoryChoices, QList<AlertChoice>({{text("postponeForText"), 0}, {text("tomorrowText"), 1},
                                                           {text("nextWeekText"), 2}, {text("nextMonthText"), 3}}));
    EXPECT_EQ(request.accessoryChosenTag, 0) << "the dialog opens on no postpone";
    EXPECT_EQ(request.accessoryTitle, text("postponeText"));
    EXPECT_EQ(alarmItems(), TaskList{later}) << "the fired alarms have no next one";

    // Ten more minutes still fall before Later's 11:15 minute, so a second request could only come
    // from an alarm that already rang.
    scheduler().advance(10 * 60);
    EXPECT_EQ(presenter.requests().size(), 1) << "an alarm fires once";
}

TEST_F(AlertsTest, AnEventAmongTheAlarmsLeavesOutThePostponePopUp)
{
    const Date when = localDate(2014, 1, 15, 10, 30);
    listedTask(QStringLiteral("Call Ann"), when, minutesBefore(15));
    // The trailing 0 lists this item as an event; its line reads "start in" rather than "due on".
    listedTask(QStringLiteral("Standup"), when, minutesBefore(15), 0);
    startAlarms();
    presenter.scriptButton(AlertResponse::firstButton);
    scheduler().advance(9 * 60);

    ASSERT_EQ(presenter.requests().size(), 1);
    // One blank between the words and the date.
    EXPECT_EQ(presenter.requests().first().informativeText,
              QStringLiteral("\n\"Call Ann\": due on Jan 15, 2014 10:30AM\n\"Standup\": start in Jan 15, 2014 10:30AM"));
    // With an event in the minute the pop-up is left out; no sound plays because neither alert
    // names one.
    EXPECT_TRUE(presenter.requests().first().accessoryChoices.isEmpty());
    EXPECT_TRUE(sounds.playedSounds().isEmpty());
}

TEST_F(AlertsTest, AnAlarmWhoseMinutePassedUnseenNeverFires)
{
    const TaskPtr task = listedTask(QStringLiteral("Call Ann"), localDate(2014, 1, 15, 10, 30), minutesBefore(15));
    startAlarms();
    // The machine sleeps from 10:07 to 10:20; its timer comes back after the alarm's minute.
    Clock::setFixed(localDate(2014, 1, 15, 10, 20));
    scheduler().advance(10 * 60);
    EXPECT_TRUE(presenter.requests().isEmpty());
    EXPECT_EQ(alarmItems(), TaskList{task}) << "the passed alarm stays until its item is refreshed";
}

TEST_F(AlertsTest, SnoozeAddsAnAbsoluteAlertAtTheWholeMinuteThatFiresInItsMinute)
{
    // Clock at 10:06:42 with a 15-minute snooze default. The task at 10:22 rings 15 minutes
    // before, at 10:07, and the first check comes at 10:07:42.
    Clock::setFixed(localDate(2014, 1, 15, 10, 6, 42));
    setting().setSnoozeDefVal(900);
    const QString alerts = minutesBefore(15, QStringLiteral("Glass"));
    const TaskPtr task = listedTask(QStringLiteral("Call Ann"), localDate(2014, 1, 15, 10, 22), alerts);
    startAlarms();
    presenter.scriptButton(AlertResponse::secondButton);
    scheduler().advance(60);  // the check at 10:07:42

    ASSERT_EQ(presenter.requests().size(), 1);
    // The snooze is 10:07:42 plus 900 s, which is 10:22:42, cut back to the whole minute 10:22.
    // The appended alert stores that instant with the sound and the start it rang for.
    const Date snoozed = localDate(2014, 1, 15, 10, 22);
    // It keeps the start it rang for (here also 10:22).
    const QString withSnooze =
        alerts + QString::asprintf("/2|%0.0f|Glass|%0.0f", storedSeconds(snoozed), storedSeconds(localDate(2014, 1, 15, 10, 22)));
    EXPECT_EQ(task->alertValues(), withSnooze);
    EXPECT_EQ(storedColumn(task->primaryKey(), QStringLiteral("alertValues")), QVariant(withSnooze));
    ASSERT_EQ(dataManager().allAlert().size(), 1);
    EXPECT_EQ(dataManager().allAlert().first()->dateFire(), snoozed);
    EXPECT_EQ(posted(), QList<Posted>{taskChanged()});

    presenter.scriptButton(AlertResponse::firstButton);
    // Fourteen minutes brings the checks to 10:21:42, still before the snooze; one more minute
    // reaches 10:22:42, inside its minute, and Glass plays again.
    scheduler().advance(14 * 60);
    EXPECT_EQ(presenter.requests().size(), 1) << "not before 10:22";
    scheduler().advance(60);
    EXPECT_EQ(presenter.requests().size(), 2) << "the check at 10:22:42 fires the snooze";
    EXPECT_EQ(sounds.playedSounds(), QStringList({QStringLiteral("Glass"), QStringLiteral("Glass")}));
}

TEST_F(AlertsTest, ASnoozeTheDatabaseRefusesChangesNothingAndIsNotAnnounced)
{
    const QString alerts = minutesBefore(15);
    // Its own alert rang at 10:05.
    const TaskPtr task = listedTask(QStringLiteral("Call Ann"), localDate(2014, 1, 15, 10, 20), alerts);
    // A hand-made alarm for the task, so snoozeAlerts is called directly without any dialog.
    auto alarm = std::make_shared<LocalNotification>();
    alarm->setTask(task);
    const LocalNotificationList alarmsBefore = dataManager().allAlert();
    {
        // Holds a write lock on the database file for the length of the call, so the snooze cannot
        // be stored and snoozeAlerts answers false.
        WriteLockHolder otherProcess(databasePath());
        EXPECT_FALSE(dataManager().snoozeAlerts({alarm}, 600));
    }
    EXPECT_EQ(storedColumn(task->primaryKey(), QStringLiteral("alertValues")), QVariant(alerts));
    EXPECT_EQ(task->alertValues(), alerts) << "no snooze that the database lacks";
    // Besides the stored value, the task in memory must keep its old alerts, not be dirty, post
    // nothing, and leave the alarm list as it was.
    EXPECT_FALSE(task->dirty());
    EXPECT_TRUE(posted().isEmpty());
    EXPECT_EQ(dataManager().allAlert(), alarmsBefore);
}

TEST_F(AlertsTest, PostponingFromTheDialogMovesTheTaskAndPublishesIt)
{
    // The alert is eight hours before 17:00, at 09:00, so the check at 09:00:30 rings it.
    Clock::setFixed(localDate(2014, 1, 31, 8, 59, 30));
    const TaskPtr task = listedTask(QStringLiteral("Report"), localDate(2014, 1, 31, 17, 0), minutesBefore(8 * 60));
    startAlarms();
    // First button with tag 3, next month. From January 31 the due lands on February 28, the
    // month's last day, and the start moves with it.
    presenter.scriptChoice(AlertResponse::firstButton, 3);
    scheduler().advance(60);

    ASSERT_EQ(presenter.requests().size(), 1);
    EXPECT_EQ(task->dueEnd(), localDate(2014, 2, 28, 17, 0));
    EXPECT_EQ(task->startTime(), localDate(2014, 2, 28, 16, 0));
    EXPECT_EQ(storedColumn(task->primaryKey(), QStringLiteral("dueEnd")), QVariant(storedSeconds(task->dueEnd())));
    // The task has no calendar identifier yet, so publishing inserts it rather than updating it.
    EXPECT_EQ(iCalOperations(), QStringList{QStringLiteral("insertTask")}) << "not yet in the calendar store";
    EXPECT_EQ(posted(), QList<Posted>({itemsPush(), taskChanged()}));
    ASSERT_EQ(dataManager().allAlert().size(), 1);
    // The new alarm is again eight hours before the new due: 17:00 minus 8 h is 09:00 on February
    // 28.
    EXPECT_EQ(dataManager().allAlert().first()->dateFire(), localDate(2014, 2, 28, 9, 0));
}

TEST_F(AlertsTest, OkWithoutAPostponeChoiceOnlyDismisses)
{
    const TaskPtr task = listedTask(QStringLiteral("Report"), localDate(2014, 1, 15, 10, 30), minutesBefore(15));
    startAlarms();
    presenter.scriptButton(AlertResponse::firstButton);
    scheduler().advance(9 * 60);
    ASSERT_EQ(presenter.requests().size(), 1);
    // OK with the pop-up left on tag 0 keeps the due, posts nothing and makes no calendar call.
    EXPECT_EQ(task->dueEnd(), localDate(2014, 1, 15, 10, 30));
    EXPECT_TRUE(posted().isEmpty());
    EXPECT_TRUE(iCalCalls().isEmpty());
}

// The presenter is the shell's: whatever tag it answers, only a postpone
// the dialog offered, confirmed with its first button, moves a task.
TEST_F(AlertsTest, OnlyAnOfferedPostponeConfirmedWithOkMovesTheTasks)
{
    // Installs itself as the current presenter and puts back the previous one when destroyed. Each
    // loop pass gets its own, and the fixture's presenter is current again afterwards.
    class FixedAnswer : public AlertPresenter {
    public:
        explicit FixedAnswer(AlertResponse answer) : m_answer(answer), m_previous(&AlertPresenter::current())
        {
            AlertPresenter::setCurrent(this);
        }
        ~FixedAnswer() override { AlertPresenter::setCurrent(m_previous); }
        // Gives the scripted answer whatever the request offered, including tags the pop-up never
        // listed.
        AlertResponse runModal(const AlertRequest&) override { return m_answer; }

    private:
        AlertResponse m_answer;
        AlertPresenter* m_previous;
    };
    struct Case {
        const char* what;
        bool withEvent;
        AlertResponse answer;
        bool moved;
    };
    const Case cases[] = {
        {"ok after choosing next week", false, {AlertResponse::firstButton, false, 2}, true},
        {"snooze after choosing next week", false, {AlertResponse::secondButton, false, 2}, false},
        {"a tag the pop-up does not list", false, {AlertResponse::firstButton, false, 7}, false},
        {"a tag though an event left the pop-up out", true, {AlertResponse::firstButton, false, 1}, false},
    };
    const Date due = localDate(2014, 1, 15, 17, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LocalNotificationList alarms;
        // A fresh task each pass, with alarms built by hand and fired directly, so nothing left
        // from an earlier pass affects this one.
        const TaskPtr task = listedTask(QStringLiteral("Report"), due);
        for (const TaskPtr& item : c.withEvent ? TaskList{task, listedTask(QStringLiteral("Standup"), due, {}, 0)}
                                               : TaskList{task}) {
            auto alarm = std::make_shared<LocalNotification>();
            alarm->setTask(item);
            alarm->setDateStart(due);
            alarms.append(alarm);
        }
        FixedAnswer presenter(c.answer);
        dataManager().fireAlertNotificationWithLocalNotification(alarms);
        // Both the task in memory and its stored dueEnd must have moved exactly when the case
        // says.
        EXPECT_EQ(task->dueEnd() != due, c.moved);
        EXPECT_EQ(storedColumn(task->primaryKey(), QStringLiteral("dueEnd")) != QVariant(storedSeconds(due)), c.moved);
    }
}

// Postponing goes by the clock and the calendar: a day across the spring
// change keeps the time, a month from the 31st ends on the month's last day.
TEST_F(AlertsTest, PostponeMovesStartAndDueByDayWeekOrCalendarMonth)
{
    struct Case {
        qint64 type;
        Date due;
        Date expectedDue;
    };
    // Type 1 moves a day and keeps 10:00 across the spring change; type 2 a week. Type 3 moves a
    // calendar month: January 31 gives February 28 in 2014 and February 29 in the leap year 2016.
    // Type 0 returns false and moves nothing.
    const Case cases[] = {
        {1, localDate(2014, 3, 29, 10, 0), localDate(2014, 3, 30, 10, 0)},
        {2, localDate(2014, 3, 26, 10, 0), localDate(2014, 4, 2, 10, 0)},
        {3, localDate(2014, 1, 31, 10, 0), localDate(2014, 2, 28, 10, 0)},
        {3, localDate(2016, 1, 31, 10, 0), localDate(2016, 2, 29, 10, 0)},
        {0, localDate(2014, 1, 31, 10, 0), localDate(2014, 1, 31, 10, 0)},
    };
    for (const Case& c : cases) {
        const TaskPtr task = listedTask(QStringLiteral("Report"), c.due);
        // The start is set equal to the due so both can be checked against the same expected date.
        task->setStartTime(c.due);
        auto alarm = std::make_shared<LocalNotification>();
        alarm->setTask(task);
        EXPECT_EQ(dataManager().postponeAlerts({alarm}, c.type), c.type != 0) << "type " << c.type;
        EXPECT_EQ(task->dueEnd(), c.expectedDue) << "type " << c.type;
        EXPECT_EQ(task->startTime(), c.expectedDue) << "type " << c.type;
        EXPECT_EQ(storedColumn(task->primaryKey(), QStringLiteral("dueEnd")), QVariant(storedSeconds(c.expectedDue)));
    }
}

TEST_F(AlertsTest, PostponeLeavesEventsAndFollowsTheCategoryIntoTheCalendarStore)
{
    const CalendarPtr eventsOnly = addCategory();
    // The category's taskOrEvent value is set to 2; the misplaced task below is moved into it.
    eventsOnly->setTaskOrEvent(2);
    const TaskPtr event = listedTask(QStringLiteral("Standup"), localDate(2014, 1, 16, 9, 0), QString(), 0);
    const TaskPtr linked = listedTask(QStringLiteral("Linked"), localDate(2014, 1, 16, 9, 0));
    linked->setICalUID(QStringLiteral("uid-1"));
    const TaskPtr misplaced = listedTask(QStringLiteral("Misplaced"), localDate(2014, 1, 16, 9, 0));
    misplaced->setCalendarId(eventsOnly->primaryKey());
    misplaced->setICalUID(QStringLiteral("uid-2"));
    LocalNotificationList alarms;
    for (const TaskPtr& item : {event, linked, misplaced}) {
        auto alarm = std::make_shared<LocalNotification>();
        alarm->setTask(item);
        alarms.append(alarm);
    }
    clearPosted();

    EXPECT_TRUE(dataManager().postponeAlerts(alarms, 1));
    // The event keeps its start, while the two tasks each move a day.
    EXPECT_EQ(event->startTime(), localDate(2014, 1, 16, 9, 0)) << "events are not postponed";
    const QList<RecordingICalSync::Call> calls = iCalCalls();
    // Two calendar calls in item order: the linked task in the default category is updated as type
    // 0, and the misplaced one is deleted as type 1.
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].operation, QStringLiteral("updateTask"));
    EXPECT_EQ(calls[0].type, 0);
    EXPECT_EQ(calls[1].operation, QStringLiteral("deleteTask"));
    EXPECT_EQ(calls[1].type, 1);
    // Deleting it from the calendar store also clears its identifier, both in memory and in the
    // stored row.
    EXPECT_EQ(misplaced->iCalUID(), QStringLiteral(""));
    EXPECT_EQ(storedColumn(misplaced->primaryKey(), QStringLiteral("iCalIdentifier")), QVariant(QStringLiteral("")));
    // One itemsPush per moved task, then a single taskChanged for the whole postpone.
    EXPECT_EQ(posted(), QList<Posted>({itemsPush(), itemsPush(), taskChanged()}));
}

TEST_F(AlertsTest, PostponedTaskDueTodayGoesToTheTopWhenDoTodayIsOn)
{
    const TaskPtr first = listedTask(QStringLiteral("First"), localDate(2014, 1, 20, 17, 0));
    const TaskPtr overdue = listedTask(QStringLiteral("Overdue"), localDate(2014, 1, 14, 17, 0));
    // First is listed ahead of Overdue; its order is kept as the top place to compare against.
    ASSERT_LT(first->taskOrder(), overdue->taskOrder());
    const qint64 topOrder = first->taskOrder();
    dataManager().setHasDoToday(true);
    auto alarm = std::make_shared<LocalNotification>();
    alarm->setTask(overdue);
    clearPosted();

    EXPECT_TRUE(dataManager().postponeAlerts({alarm}, 1));
    // With Do Today on, the overdue task postponed by a day takes the top order, and the task that
    // held it moves down.
    EXPECT_EQ(overdue->taskOrder(), topOrder);
    EXPECT_GT(first->taskOrder(), topOrder);
    EXPECT_EQ(posted(), QList<Posted>({itemsPush(), taskChanged()})) << "no order notification from here";
}

TEST_F(AlertsTest, PostponedTaskLeavesTheListOfActiveTasksWhenItNowStartsLater)
{
    // Only active tasks are listed; a week's postpone puts this task's start after now, so it
    // drops out of the working list.
    setting().setShowActiveTaskOnly(1);
    const TaskPtr task = listedTask(QStringLiteral("Report"), localDate(2014, 1, 15, 18, 0));
    auto alarm = std::make_shared<LocalNotification>();
    alarm->setTask(task);
    EXPECT_TRUE(dataManager().postponeAlerts({alarm}, 2));
    EXPECT_TRUE(dataManager().allTasksEventsAdes().isEmpty());
}

// Qt timers go on firing under a modal dialog; the checks that come meanwhile
// must not open a second dialog nor fire the minutes that pass later.
TEST_F(AlertsTest, ChecksWhileTheDialogIsOpenAreSkipped)
{
    listedTask(QStringLiteral("Call Ann"), localDate(2014, 1, 15, 10, 30), minutesBefore(15));
    // The two alarms ring at 10:15 and 10:16.
    listedTask(QStringLiteral("Pay rent"), localDate(2014, 1, 15, 10, 31), minutesBefore(15));
    startAlarms();
    // Runs nested inside the dialog opened at 10:15: three minutes of checks, the 10:16 minute
    // among them, arrive while it is open and must be skipped.
    presenter.whileOpen([this] { scheduler().advance(3 * 60); });
    presenter.scriptButton(AlertResponse::firstButton);
    scheduler().advance(8 * 60);
    // By now 10:16 has passed unseen, so it never rings, and only the first dialog was ever
    // opened.
    scheduler().advance(5 * 60);
    EXPECT_EQ(presenter.requests().size(), 1);
}

TEST_F(AlertsTest, TheAlarmsFollowTheWorkingList)
{
    const TaskPtr late = listedTask(QStringLiteral("Late"), localDate(2014, 1, 15, 12, 0), minutesBefore(15));
    const TaskPtr early = listedTask(QStringLiteral("Early"), localDate(2014, 1, 15, 11, 0), minutesBefore(15));
    listedTask(QStringLiteral("Silent"), localDate(2014, 1, 15, 11, 0));
    // Listing an item adds its alarm in fire order, 11:00's before 12:00's. The item without
    // alerts gets none.
    EXPECT_EQ(alarmItems(), TaskList({early, late})) << "one per item with an alarm, earliest first";

    // Two hours before 11:00 is already past, so updating the item removes its alarm rather than
    // keeping a stale one.
    early->setAlertValues(minutesBefore(120));
    dataManager().updateLocalNotificationForTask(early);
    EXPECT_EQ(alarmItems(), TaskList({late})) << "an alert already past leaves no alarm";

    // Mode 1 removes the given items from the working list, and their alarms go with them.
    dataManager().doWithAllTasksEventsAdes(TaskList{late}, 1);
    EXPECT_TRUE(alarmItems().isEmpty());
    EXPECT_EQ(scheduler().pendingTimerCount(), 0) << "adding and removing arm no timer";

    listedTask(QStringLiteral("Again"), localDate(2014, 1, 15, 12, 0), minutesBefore(15));
    // With no list, mode 1 clears the whole working list, the item just added included.
    dataManager().doWithAllTasksEventsAdes(std::nullopt, 1);
    EXPECT_TRUE(alarmItems().isEmpty());
    dataManager().updateLocalNotificationForList({});
    dataManager().resetLocalNotification();
    // Rebuilding from an empty list and then resetting must leave exactly one pending minute
    // timer, not one per restart.
    EXPECT_EQ(scheduler().pendingTimerCount(), 1) << "one minute timer however often it restarts";
}

TEST_F(AlertsTest, ARepeatingEventRingsAtEachOccurrenceInTurn)
{
    auto standup = std::make_shared<Task>();
    standup->setTaskName(QStringLiteral("Standup"));
    standup->setTaskType(0);
    standup->setStartTime(localDate(2014, 1, 10, 11, 0));
    standup->setEndTime(localDate(2014, 1, 10, 11, 30));
    // A series from January 10 at 11:00 that repeats forever. The expected rings show one
    // occurrence a day, each rung 15 minutes before with Glass.
    standup->setRepeatStartDate(standup->startTime());
    standup->setRepeatType(1);
    standup->setRepeatOptions(QStringLiteral("1//0"));
    standup->setIsRepeatForever(1);
    standup->setAlertValues(minutesBefore(15, QStringLiteral("Glass")));
    ASSERT_TRUE(standup->insertIntoDatabase());
    ASSERT_TRUE(standup->dehydrate());
    // Mode 0 adds the saved series to the working list before the alarms are built from it.
    dataManager().doWithAllTasksEventsAdes(TaskList{standup}, 0);
    startAlarms();
    ASSERT_EQ(dataManager().allAlert().size(), 1);
    // The series' first alarm is the next occurrence still ahead: January 15 at 10:45.
    EXPECT_EQ(dataManager().allAlert().first()->dateFire(), localDate(2014, 1, 15, 10, 45));

    presenter.scriptButton(AlertResponse::firstButton);
    presenter.scriptButton(AlertResponse::firstButton);
    // Thirty-eight minutes reach the 10:45 check, and a day more reaches January 16's; each rung
    // occurrence hands the alarm on to the next day's.
    scheduler().advance(38 * 60);
    scheduler().advance(24 * 3600);
    ASSERT_EQ(presenter.requests().size(), 2);
    // A QString, not the string builder: that would refer to the temporaries.
    const auto line = [](const Date& start) -> QString {
        return QStringLiteral("\n\"Standup\": start in ") + Utilities::getStringNoWeekDayFromDate(start, true).trimmed();
    };
    EXPECT_EQ(presenter.requests()[0].informativeText, line(localDate(2014, 1, 15, 11, 0)));
    EXPECT_EQ(presenter.requests()[1].informativeText, line(localDate(2014, 1, 16, 11, 0)));
    ASSERT_EQ(dataManager().allAlert().size(), 1);
    EXPECT_EQ(dataManager().allAlert().first()->dateFire(), localDate(2014, 1, 17, 10, 45));

    // Snoozed, the reminder comes back naming the occurrence it rang for,
    // not the next day's, whose own alert is still to come.
    setting().setSnoozeDefVal(600);
    presenter.scriptButton(AlertResponse::secondButton);
    presenter.scriptButton(AlertResponse::firstButton);
    // A day later the January 17 alarm rings and is snoozed ten minutes; ten more minutes ring the
    // snooze.
    scheduler().advance(24 * 3600);
    scheduler().advance(10 * 60);
    ASSERT_EQ(presenter.requests().size(), 4);
    EXPECT_EQ(presenter.requests()[3].informativeText, line(localDate(2014, 1, 17, 11, 0)));
}

// An event's alert rings at the instant its own times name: with zone
// support on they are its zone's wall times, whichever zones the machine and
// the display are in, on either side of each zone's clock change; without,
// they are the machine's.
TEST_F(AlertsTest, AnEventRingsAtTheInstantOfItsOwnTimes)
{
    dataManager().loadTimeZones();
    const struct {
        const char *machine, *own;
        bool support;
        int month, day, hour, minute;  // the event's own start, 2024
        int utcHour, utcMinute;        // the instant 15 minutes before it
        // Snoozed for ten minutes, then this display zone chosen while it waits.
        const char* shownAfterSnooze = nullptr;
        // Or snoozed, quit, and started on a machine in this zone (zone
        // support as it was).
        const char* startedIn = nullptr;
    } cases[] = {
        {"America/New_York", "Europe/Paris", true, 7, 17, 15, 30, 13, 15},
        {"America/New_York", "Europe/Paris", false, 7, 17, 15, 30, 19, 15},
        {"America/New_York", "Europe/Paris", true, 3, 27, 9, 0, 7, 45},  // only New York has changed its clocks
        {"Europe/Paris", "America/New_York", true, 3, 20, 14, 0, 17, 45},
        {"Europe/Paris", "America/New_York", true, 10, 30, 14, 0, 17, 45},  // only Paris has changed them back
        {"Europe/Paris", "Europe/Paris", true, 10, 30, 14, 0, 12, 45},
        {"Europe/Paris", "Europe/Paris", false, 3, 31, 3, 0, 0, 45},  // a quarter before 03:00 reads 02:45, which the clock skips
        // On the night the machine's clock skips an hour the event's does not, and back.
        {"America/New_York", "Europe/Paris", true, 3, 10, 3, 10, 1, 55},
        {"Europe/Paris", "America/New_York", true, 3, 10, 3, 10, 6, 55},
        // The snooze comes back at the instant it was snoozed to, not at its
        // clock reading on New York's clock.
        {"Europe/Paris", "Europe/Paris", true, 3, 16, 10, 0, 8, 45, "America/New_York"},
        {"Europe/Paris", "Europe/Paris", false, 3, 16, 9, 15, 8, 0, nullptr, "America/New_York"},
        // Due in the hour the clocks repeat when they go back: at the second
        // 02:55 (01:55 in New York), not at the first, an hour early.
        {"Europe/Paris", "Europe/Paris", false, 10, 27, 3, 10, 1, 55},
        {"America/New_York", "America/New_York", false, 11, 3, 2, 10, 6, 55},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.own << " event on " << c.month << "/" << c.day << ", machine in " << c.machine
                                        << (c.support ? ", zone support" : ""));
        ScopedTimeZone machine(c.machine);
        // The expected ring as an instant in UTC; the clock starts a day earlier so the alarm is
        // still ahead when it is built.
        const Date ring = GregorianCalendar::dateFromFields(2024, c.month, c.day, c.utcHour, c.utcMinute, 0,
                                                            GregorianCalendar::utcZone());
        Clock::setFixed(ring.dateByAddingTimeInterval(-86400));
        setting().setTzSupport(c.support);
        // Paris is the display zone in every case, so the shown start is Paris time whenever
        // support is on.
        setting().setCurrentTZ(dataManager().getTimeZoneId(QStringLiteral("Europe/Paris")));
        const TaskPtr event = listedTask(QStringLiteral("Review"), localDate(2024, c.month, c.day, c.hour, c.minute),
                                         minutesBefore(15), 0);
        // The event is made in the machine's zone and then given its own zone; the ring must still
        // be the instant its own times name.
        event->setTz(dataManager().getTimeZoneId(QString::fromLatin1(c.own)));
        startAlarms();
        ASSERT_EQ(dataManager().allAlert().size(), 1);
        EXPECT_EQ(dataManager().allAlert().first()->dateFire(), ring);

        if (c.shownAfterSnooze || c.startedIn) {
            setting().setSnoozeDefVal(600);
            presenter.scriptButton(AlertResponse::secondButton);
        } else {
            presenter.scriptButton(AlertResponse::firstButton);
        }
        // Requests made before this case's checks; the counts below are relative to it.
        const qsizetype rung = presenter.requests().size();
        // Checks placed 20 s into the minute an hour early and 40 s before the ring must not fire,
        // which rules out an hour's zone slip. The check 20 s after the ring must fire.
        Clock::setFixed(ring.dateByAddingTimeInterval(20 - 3600));
        dataManager().alertNow();
        EXPECT_EQ(presenter.requests().size(), rung) << "not an hour early";
        Clock::setFixed(ring.dateByAddingTimeInterval(-40));
        dataManager().alertNow();
        EXPECT_EQ(presenter.requests().size(), rung) << "not a minute early";
        Clock::setFixed(ring.dateByAddingTimeInterval(20));
        dataManager().alertNow();
        EXPECT_EQ(presenter.requests().size(), rung + 1) << "in its minute";
        // Its text names the start as the views show it.
        const QDateTime shown = QDateTime::fromSecsSinceEpoch(qint64(ring.timeIntervalSince1970()) + 15 * 60,
                                                              QTimeZone(c.support ? "Europe/Paris" : c.machine));
        const Date shownStart = localDate(shown.date().year(), shown.date().month(), shown.date().day(), shown.time().hour(),
                                          shown.time().minute());
        EXPECT_TRUE(presenter.requests().back().informativeText.endsWith(
            Utilities::getStringNoWeekDayFromDate(shownStart, true).trimmed()))
            << presenter.requests().back().informativeText.toStdString();
        if (c.shownAfterSnooze) {
            // Changing the display zone after the snooze must leave the alarm at the stored
            // instant, ring plus 600 s, and it rings at ring plus 620 s.
            setting().setCurrentTZ(dataManager().getTimeZoneId(QString::fromLatin1(c.shownAfterSnooze)));
            dataManager().followZoneSupportChange();
            ASSERT_EQ(dataManager().allAlert().size(), 1);
            EXPECT_EQ(dataManager().allAlert().first()->dateFire(), ring.dateByAddingTimeInterval(600));
            presenter.scriptButton(AlertResponse::firstButton);
            Clock::setFixed(ring.dateByAddingTimeInterval(620));
            dataManager().alertNow();
            EXPECT_EQ(presenter.requests().size(), rung + 2) << "the snooze rings in its minute";
            // Zone support is turned off again, and the data manager follows the display zone
            // before the next case.
            setting().setTzSupport(false);
            dataManager().followDisplayZone();
        }
        if (c.startedIn) {
            // The next start, as the data manager's start follows the
            // machine, reads the row afresh.
            dataManager().doWithAllTasksEventsAdes(TaskList{event}, 1);
            ScopedTimeZone trip(c.startedIn);
            dataManager().setAppRootTZ(dataManager().getDefaultTimezone());
            EXPECT_TRUE(dataManager().followSystemZoneWithoutZoneSupport());
            const TaskPtr row = Task::initWithPrimaryKey(event->primaryKey(), db());
            ASSERT_TRUE(row);
            dataManager().doWithAllTasksEventsAdes(TaskList{row}, 0);
            startAlarms();
            ASSERT_EQ(dataManager().allAlert().size(), 1);
            // The snooze was stored as an instant, so on a machine in New York it still comes back
            // at ring plus 600 s.
            EXPECT_EQ(dataManager().allAlert().first()->dateFire(), ring.dateByAddingTimeInterval(600));
            presenter.scriptButton(AlertResponse::firstButton);
            Clock::setFixed(ring.dateByAddingTimeInterval(620));
            dataManager().alertNow();
            EXPECT_EQ(presenter.requests().size(), rung + 2) << "the snooze rings in its minute";
            dataManager().doWithAllTasksEventsAdes(TaskList{row}, 1);
            // The row is already removed, and the event was removed earlier, so the shared removal
            // below is skipped.
            continue;
        }
        // Removing each case's event keeps allAlert to this case's single alarm in the next pass.
        dataManager().doWithAllTasksEventsAdes(TaskList{event}, 1);
    }
}

TEST_F(AlertsTest, ARebuildFromAnotherThreadRunsOnTheMainThreadBeforeTheThreadGoesOn)
{
    ThreadRecordingScheduler recording;
    Scheduler::setCurrent(&recording);
    auto task = std::make_shared<Task>();
    task->setTaskName(QStringLiteral("Sync"));
    task->setHasDue(1);
    task->setDueEnd(localDate(2014, 1, 15, 12, 0));
    task->setAlertValues(minutesBefore(15));
    std::atomic<bool> done{false};
    // The worker clears the working list and adds the task back, as a sync would; the main thread
    // meanwhile processes events until the worker finishes.
    std::thread worker([this, task, &done] {
        // A sync clears the list and loads it again.
        dataManager().doWithAllTasksEventsAdes(std::nullopt, 1);
        dataManager().doWithAllTasksEventsAdes(TaskList{task}, 0);
        done = true;
    });
    EXPECT_TRUE(processEventsUntil([&done] { return done.load(); }));
    worker.join();
    // The fixture's scheduler is put back before the local recording scheduler goes out of scope.
    Scheduler::setCurrent(&scheduler());

    // Exactly one timer was armed, and it was armed on the main thread, although the rebuild was
    // started from the worker.
    EXPECT_EQ(recording.threads(), QList<QThread*>{QThread::currentThread()});
    // The rebuild ran before the worker's add, so the task's alarm is still there.
    EXPECT_EQ(alarmItems(), TaskList{task}) << "the alarm added after the rebuild survives it";
}

}  // namespace

TEST_F(AlertsTest, PostponingADoneRepeatingTaskRunsTheDoneCommandAgain)
{
    // A daily task already done (status 1) that repeats from January 10; dehydrate stores these
    // settings in its row.
    const TaskPtr task = listedTask(QStringLiteral("Water the plants"), localDate(2014, 1, 10, 10, 0));
    task->setHasDue(1);
    task->setRepeatType(1);
    task->setRepeatOptions(QStringLiteral("1//0"));
    task->setTaskRepeatStyle(1);
    task->setStatus(1);
    ASSERT_TRUE(task->dehydrate());
    const qint64 rowsBefore = queryInt(QStringLiteral("SELECT count(*) FROM Tasks"));
    auto alarm = std::make_shared<LocalNotification>();
    alarm->setTask(task);
    // A day's postpone moves the done task to January 11 and turns it into a one-off. The series
    // goes on in one new row, which keeps its own alarm elsewhere.
    EXPECT_TRUE(dataManager().postponeAlerts({alarm}, 1));
    EXPECT_EQ(task->dueEnd(), localDate(2014, 1, 11, 10, 0));
    EXPECT_EQ(task->repeatType(), 0) << "the done row becomes a one-off";
    EXPECT_EQ(queryInt(QStringLiteral("SELECT count(*) FROM Tasks")), rowsBefore + 1) << "the series goes on in a new row";
}

TEST_F(AlertsTest, ItemsAddedTogetherGetOneAlarmEachInFireOrder)
{
    // The same alert string for all three items, so only their due hours decide the order.
    const QString alert = QStringLiteral("/1|-900|Glass");
    QList<TaskPtr> items;
    for (int hour : {15, 12, 13}) {
        auto item = std::make_shared<Task>();
        item->setTaskName(QStringLiteral("at %1").arg(hour));
        item->setHasDue(1);
        item->setDueEnd(localDate(2014, 1, 15, hour, 0));
        item->setAlertValues(alert);
        ASSERT_TRUE(item->insertIntoDatabase());
        ASSERT_TRUE(item->dehydrate());
        items << item;
    }
    // Added together in the order 15, 12, 13, they must come out as one alarm each, sorted by
    // start hour.
    dataManager().doWithAllTasksEventsAdes(items, 0);
    const auto fireHours = [this] {
        QList<int> hours;
        for (const auto& alarm : dataManager().allAlert()) hours << Utilities::getHour(alarm->dateStart());
        return hours;
    };
    EXPECT_EQ(fireHours(), (QList<int>{12, 13, 15}));

    // Added again with a new due time, an item keeps a single alarm.
    items[0]->setDueEnd(localDate(2014, 1, 15, 11, 0));
    dataManager().doWithAllTasksEventsAdes(TaskList{items[0]}, 0);
    EXPECT_EQ(fireHours(), (QList<int>{11, 12, 13}));
}
