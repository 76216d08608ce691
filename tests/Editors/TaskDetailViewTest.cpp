/*
 * Gtest cases that drive the task detail form (TaskDetailView) through the TaskFormTest fixture,
 * checking what it shows and what it writes. Each test builds a stored or new task, opens it with
 * editForm or addForm, and then acts on the form's controls, key events or notifications. Results
 * are read back from the controls, from the store through reread and raw SQL, and from recorders
 * for notifications, alerts, calendar sync and the host panel. The fixture's fixed clock, settings
 * and data manager are shared by every step. Some tests set them first, because the form reads
 * them when it opens or saves.
 */
#include "TaskFormFixture.h"

#include "../Model/PostedNotifications.h"
#include "Calendar.h"
#include "CoreData.h"
#include "NotificationCenter.h"
#include "Notifications.h"
#include "RecordingICalSync.h"
#include "Screenshot.h"
#include "ScriptedAlertPresenter.h"
#include "TextTable.h"

#include <QDateTimeEdit>
#include <QMouseEvent>
#include <sqlite3.h>

#include <functional>

namespace {

using TaskDetailViewTest = TaskFormTest;

// Builds a working-hours map in minutes after midnight. Every day-manager key ending in "EndTime"
// gets weekdayEnd, and every other key gets 540 (09:00). The "TuedayEndTime" entry is then
// overwritten with tuesdayEnd, so that day can end at a different time. For example,
// hoursEndingAt(1020, 960) ends most days at 17:00 and that one at 16:00.
QVariantMap hoursEndingAt(qint64 weekdayEnd, qint64 tuesdayEnd)
{
    QVariantMap hours;
    // Keys are matched by suffix, so each start-time key keeps 09:00 whatever the arguments are.
    for (const QString& key : Setting::dayManagerKeys())
        hours.insert(key, key.endsWith(QStringLiteral("EndTime")) ? weekdayEnd : 9 * 60);
    // Inserting after the loop replaces the value the loop gave this key, so tuesdayEnd always
    // wins for it.
    hours.insert(QStringLiteral("TuedayEndTime"), tuesdayEnd);
    return hours;
}

}  // namespace

TEST_F(TaskDetailViewTest, StoredDurationsShowAsPresetCustomOrNone)
{
    // hasDuration is a qint64 flag here, 1 or 0, matching what the task setter takes. hours and
    // mins are only checked when the expected tag is the custom one.
    struct Case {
        qint64 minutes, hasDuration;
        int tag;
        qint64 hours, mins;
    };
    // 45 and 150 minutes have no preset, so they land in the custom field, where 150 splits into 2
    // h 30 min. 90 and 15 minutes select preset tags 5 and 2. A duration flagged off shows "none"
    // whatever minutes are stored.
    const Case cases[] = {
        {45, 1, TaskDetailView::customDurationTag, 0, 45},
        {150, 1, TaskDetailView::customDurationTag, 2, 30},
        {90, 1, 5, 0, 0},
        {15, 1, 2, 0, 0},
        {90, 0, TaskDetailView::noDurationTag, 0, 0},
    };
    for (const Case& c : cases) {
        const TaskPtr item = storedTask();
        item->setDuration(c.minutes);
        item->setHasDuration(c.hasDuration);
        editForm(item);
        EXPECT_EQ(selectedTag(m_form->durationBtn()), c.tag) << c.minutes << "/" << c.hasDuration;
        EXPECT_EQ(m_form->durationOther()->isHidden(), c.tag != TaskDetailView::customDurationTag) << c.minutes;
        if (c.tag == TaskDetailView::customDurationTag) {
            EXPECT_EQ(m_form->durationOther()->getHours(), c.hours);
            EXPECT_EQ(m_form->durationOther()->getMinutes(), c.mins);
        }
        // Filling the form from the record must not count as an edit, or every opened task would
        // offer Revert.
        EXPECT_TRUE(m_form->revertBtn()->isHidden()) << "loading changes nothing";
    }
}

TEST_F(TaskDetailViewTest, ANewTaskTakesTheDefaultDurationOrFifteenMinutes)
{
    // 30 and 120 match preset titles. 100 has no preset, so a new form falls back to the 15-minute
    // item.
    const QList<QPair<qint64, QString>> cases{{30, QStringLiteral("_30minutesText")},
                                              {120, QStringLiteral("_2hoursText")},
                                              {100, QStringLiteral("_15minutesText")}};
    for (const auto& [minutes, key] : cases) {
        setting().setDurationDefTaskVal(minutes);
        addForm();
        EXPECT_EQ(m_form->durationBtn()->titleOfSelectedItem(), TextTable::localizedString(key)) << minutes;
    }
}

TEST_F(TaskDetailViewTest, TheDefaultDueDateIsTheWorkingEndOfTheStartsDayOrTheNext)
{
    // Monday ends at 1020 minutes (17:00) and Tuesday at 960 (16:00), so a start after 17:00 on
    // Monday rolls the due date to 16:00 on Tuesday.
    const QVariantMap hours = hoursEndingAt(1020, 16 * 60);
    const Date monday = localDate(2014, 1, 13);
    struct Case {
        Date start, now, due;
    };
    const Case cases[] = {
        {localDate(2014, 1, 13, 10), localDate(2014, 1, 13, 10), localDate(2014, 1, 13, 17)},
        {localDate(2014, 1, 13, 18), localDate(2014, 1, 13, 18), localDate(2014, 1, 14, 16)},
        // A start in the past counts from today.
        {localDate(2014, 1, 10, 10), localDate(2014, 1, 13, 10), localDate(2014, 1, 13, 17)},
        // A start in the future keeps its own day.
        {localDate(2014, 1, 14, 8), localDate(2014, 1, 13, 10), localDate(2014, 1, 14, 16)},
    };
    // The start's epoch seconds are streamed so a failing case can be told apart from the others.
    for (const Case& c : cases)
        EXPECT_EQ(TaskDetailView::defaultDueDate(c.start, c.now, hours), c.due) << c.start.timeIntervalSince1970();
    // An empty hours map has no end time for the day, and the expected fallback is 18:00.
    EXPECT_EQ(Setting::workingEndOnDay(monday, QVariantMap()), localDate(2014, 1, 13, 18))
        << "missing working hours end the day at 18:00";
    // An end of 1440 minutes is 24:00, which comes out as midnight at the start of the next
    // calendar day rather than an invalid time.
    EXPECT_EQ(TaskDetailView::defaultDueDate(localDate(2014, 1, 13, 10), localDate(2014, 1, 13, 10), hoursEndingAt(1440, 0)),
              localDate(2014, 1, 14)) << "a day worked to 24:00 is due at its midnight";
}

TEST_F(TaskDetailViewTest, TickingTheDueBoxOnANewTaskGivesTheWorkingEndAndASilentAlert)
{
    setting().setDayManagers(hoursEndingAt(1020, 16 * 60));
    // The clock is fixed so the "now" that defaultDueDate uses matches the start set below. With
    // an 18:00 start, Monday's 17:00 end has passed.
    Clock::setFixed(localDate(2014, 1, 13, 18));
    addForm();
    m_form->startTextField()->setDateValue(localDate(2014, 1, 13, 18));
    // Repeat-from item 2 stays disabled until the task has a due date.
    EXPECT_FALSE(itemEnabled(m_form->repeatRules().repeatFromBtn(), 2));
    m_form->hasDueBtn()->performClick();
    EXPECT_EQ(m_form->dueTextField()->dateValue(), localDate(2014, 1, 14, 16));
    EXPECT_FALSE(m_form->dueTextField()->isHidden());
    EXPECT_TRUE(itemEnabled(m_form->repeatRules().repeatFromBtn(), 2));

    // The row list holds the real alert plus one empty row for adding another, so it is one longer
    // than alertList.
    ASSERT_EQ(m_form->alertRows().arrayOfAlertRow().size(), 2) << "one alert and the empty slot";
    const auto alerts = m_form->alertRows().alertList();
    ASSERT_EQ(alerts.size(), 1);
    // -2 * 86400 seconds puts the default alert two days before the due date. An empty sound name
    // is how the alert is made silent.
    EXPECT_EQ(alerts.first()->relativeOffset(), -2 * 86400);
    EXPECT_TRUE(alerts.first()->soundName().isEmpty()) << "silent";

    m_form->hasDueBtn()->performClick();
    // Delivers pending deferred-delete events before the row list is inspected, so rows removed by
    // unticking are really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m_form->alertRows().arrayOfAlertRow().isEmpty());
    EXPECT_FALSE(itemEnabled(m_form->repeatRules().repeatFromBtn(), 2));
    EXPECT_TRUE(m_form->dueTextField()->isHidden());
}

TEST_F(TaskDetailViewTest, TickingTheDueBoxOnATaskWithAlertsAddsOnlyTheSlot)
{
    // The false argument makes the task start without a due date, as the later tick shows.
    const TaskPtr item = storedTask(QStringLiteral("Call"), false);
    // The alert string is stored as is. The form is expected to show no alert rows for a task
    // without a due date.
    item->setAlertValues(QStringLiteral("/1|-3600|"));
    ASSERT_TRUE(item->dehydrate());
    editForm(item);
    EXPECT_TRUE(m_form->alertRows().arrayOfAlertRow().isEmpty());
    m_form->hasDueBtn()->performClick();
    // Ticking Due adds only the empty slot. No default alert is created because the task already
    // has alert values of its own.
    EXPECT_EQ(m_form->alertRows().arrayOfAlertRow().size(), 1);
    EXPECT_TRUE(m_form->alertRows().alertList().isEmpty());
    EXPECT_FALSE(m_form->revertBtn()->isHidden());
}

TEST_F(TaskDetailViewTest, MovingTheDueDateMovesTheStartWithIt)
{
    editForm(storedTask());
    // The distance is start minus due, so -3 days means the start lies three days before the due
    // date.
    EXPECT_EQ(m_form->startToDueDuration(), -3 * 86400.0);
    m_form->dueTextField()->setDateValue(localDate(2014, 1, 17, 9));
    // Setting the date value alone does not run the form's handler, so the test calls
    // dueTimeChanged the way an edit would. For example, due 16 → 17 January 9:00 with the -3-day
    // distance moves the start to 14 January 9:00.
    m_form->dueTimeChanged();
    EXPECT_EQ(m_form->startTextField()->dateValue(), localDate(2014, 1, 14, 9));
    EXPECT_FALSE(m_form->revertBtn()->isHidden());

    // Moving the due date before the current start still keeps the 3-day distance: due 13th gives
    // start 10th.
    m_form->dueTextField()->setDateValue(localDate(2014, 1, 13, 9));
    m_form->dueTimeChanged();
    EXPECT_EQ(m_form->startTextField()->dateValue(), localDate(2014, 1, 10, 9))
        << "a due date moved before the start takes the start along";
}

// A task without a due date whose stored placeholder lies hours before its
// start: once Due is ticked, the start keeps the distance the form shows.
TEST_F(TaskDetailViewTest, TheStartFollowsEachStepAndTypedDayOfTheDueDate)
{
    const TaskPtr item = storedTask(QStringLiteral("Late"), false);
    item->setStartTime(localDate(2014, 1, 20, 23, 45));
    // The stored due end of 00:15 lies 23.5 hours before the 23:45 start. It is only a placeholder
    // while hasDue is off.
    item->setDueEnd(localDate(2014, 1, 20, 0, 15));
    ASSERT_TRUE(item->dehydrate());
    editForm(item);
    m_form->hasDueBtn()->performClick();
    const Date ticked = m_form->dueTextField()->dateValue();
    EXPECT_GE(ticked, localDate(2014, 1, 20, 23, 45)) << "the default due date is not before the start";

    // The editor only takes key events as the focused widget of the active window, so the form is
    // shown and activated first.
    m_form->show();
    QApplication::setActiveWindow(m_form.get());
    QDateTimeEdit* due = m_form->dueTextField()->editor();
    due->setFocus(Qt::OtherFocusReason);
    // Up and Down on a QDateTimeEdit step the selected section, so the day section is chosen to
    // make each step one day.
    due->setSelectedSection(QDateTimeEdit::DaySection);
    const auto key = [due](Qt::Key k, const QString& text = QString()) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
        QApplication::sendEvent(due, &press);
    };
    const Date start = localDate(2014, 1, 20, 23, 45);
    // stepped(n) is the ticked due date moved n days. onDay(d) keeps the ticked hour and minute on
    // day d of January, which is what typing only the day yields.
    const auto stepped = [&](int days) { return Utilities::newDateFromDate(ticked, days * 86400); };
    const auto onDay = [&](int day) {
        return localDate(2014, 1, day, int(Utilities::getHour(ticked)), int(Utilities::getMinute(ticked)));
    };
    // gap is the seconds from the start to the ticked due date. Every expected start below is a
    // due date minus this gap.
    const double gap = ticked.timeIntervalSinceDate(start);
    // A step moves the start by the same step; a typed day after the start
    // leaves it where it is, and the next step moves it from there.
    const struct {
        std::function<void()> act;
        Date due, start;
    } steps[] = {
        {[&] { key(Qt::Key_Up); }, stepped(1), Utilities::newDateFromDate(stepped(1), -gap)},
        {[&] { key(Qt::Key_Up); }, stepped(2), Utilities::newDateFromDate(stepped(2), -gap)},
        {[&] { due->setSelectedSection(QDateTimeEdit::DaySection); key(Qt::Key_2, "2"); key(Qt::Key_7, "7"); },
         onDay(27), Utilities::newDateFromDate(stepped(2), -gap)},
        {[&] { due->setSelectedSection(QDateTimeEdit::DaySection); key(Qt::Key_Down); }, onDay(26),
         Utilities::newDateFromDate(stepped(1), -gap)},
    };
    for (const auto& step : steps) {
        step.act();
        EXPECT_EQ(m_form->dueTextField()->dateValue(), step.due);
        EXPECT_EQ(m_form->startTextField()->dateValue(), step.start);
    }
}

// Typing passes through values on the way ("2" before "23"): the start
// waits for the end of the edit, and moves only when the due date typed
// would fall before it, keeping the distance it had.
TEST_F(TaskDetailViewTest, ATypedDueDateMovesTheStartOnlyWhenItEndsBeforeIt)
{
    struct Typed {
        QDateTimeEdit::Section section;
        QString digits;
    };
    struct Case {
        const char* what;
        // A null due makes a new task without a due date, which then gets Due ticked. A set due is
        // stored with the task.
        Date start, due;  // null due: a new task, Due ticked
        QList<Typed> typing;
        // endBySaving finishes the edit with Done instead of Return, so the start must also be
        // right in the stored row.
        bool endBySaving;
        Date typedDue, endStart;
    };
    // Third case: start 16th 9:00, due 16th 17:00, an 8-hour gap. Typing day 15 and hour 21 gives
    // 15th 21:00, which is before the start, so the start becomes 15th 13:00. Fourth case: day 14
    // gives due 14th 17:00 and start 14th 9:00.
    const Case cases[] = {
        {"a later minute on the start's day", localDate(2014, 1, 15, 23, 45), {},
         {{QDateTimeEdit::DaySection, "15"}, {QDateTimeEdit::HourSection, "23"}, {QDateTimeEdit::MinuteSection, "50"}},
         false, localDate(2014, 1, 15, 23, 50), localDate(2014, 1, 15, 23, 45)},
        {"a later day", localDate(2014, 1, 13, 9), localDate(2014, 1, 16, 9), {{QDateTimeEdit::DaySection, "20"}}, false,
         localDate(2014, 1, 20, 9), localDate(2014, 1, 13, 9)},
        {"the evening before the start", localDate(2014, 1, 16, 9), localDate(2014, 1, 16, 17),
         {{QDateTimeEdit::DaySection, "15"}, {QDateTimeEdit::HourSection, "21"}}, false, localDate(2014, 1, 15, 21),
         localDate(2014, 1, 15, 13)},
        {"before the start, saved while typing", localDate(2014, 1, 16, 9), localDate(2014, 1, 16, 17),
         {{QDateTimeEdit::DaySection, "14"}}, true, localDate(2014, 1, 14, 17), localDate(2014, 1, 14, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The second argument, whether the task has a due date, follows the case: only stored-due
        // cases set it.
        const TaskPtr item = storedTask(QStringLiteral("Typed"), !c.due.isNull());
        item->setStartTime(c.start);
        if (!c.due.isNull()) item->setDueEnd(c.due);
        ASSERT_TRUE(item->dehydrate());
        editForm(item);
        if (c.due.isNull()) m_form->hasDueBtn()->performClick();
        m_form->show();
        QApplication::setActiveWindow(m_form.get());
        QDateTimeEdit* due = m_form->dueTextField()->editor();
        due->setFocus(Qt::OtherFocusReason);
        const auto press = [due](Qt::Key k, const QString& text = QString()) {
            QKeyEvent event(QEvent::KeyPress, k, Qt::NoModifier, text);
            QApplication::sendEvent(due, &event);
        };
        for (const Typed& part : c.typing) {
            due->setSelectedSection(part.section);
            for (QChar digit : part.digits) {
                // Each digit is sent as its own key press with its text, so the editor sees
                // partial values such as "2" before "21".
                press(Qt::Key(digit.unicode()), QString(digit));
                // The start is checked after every digit: a partial value may fall before the
                // start for a moment and must not move it.
                EXPECT_EQ(m_form->startTextField()->dateValue(), c.start) << "moved while typing " << digit.toLatin1();
            }
        }
        EXPECT_EQ(m_form->dueTextField()->dateValue(), c.typedDue);
        if (c.endBySaving) {
            // Done while the editor still holds the typed value must apply the start rule before
            // writing, so the stored start matches the form.
            m_form->doneEdit();
            EXPECT_EQ(reread(item)->startTime(), c.endStart);
        } else {
            // Return ends the edit, and that is when the start rule runs.
            press(Qt::Key_Return);
        }
        EXPECT_EQ(m_form->startTextField()->dateValue(), c.endStart);
        EXPECT_EQ(m_form->dueTextField()->dateValue(), c.typedDue);
    }
}

TEST_F(TaskDetailViewTest, TheDueDateShowsAsStoredEvenBeforeTheStart)
{
    struct Case {
        Date start;
        Date due;
    };
    // The second case stores a due date before its start on the same day. The form must show it
    // unchanged and not clamp it.
    const Case cases[] = {
        {localDate(2014, 1, 13, 9), localDate(2014, 1, 16, 9)},
        {localDate(2014, 1, 16, 23, 45), localDate(2014, 1, 16, 0, 15)},
    };
    for (const Case& c : cases) {
        const TaskPtr item = storedTask();
        item->setStartTime(c.start);
        item->setDueEnd(c.due);
        ASSERT_TRUE(item->dehydrate());
        editForm(item);
        EXPECT_EQ(m_form->startTextField()->dateValue(), c.start);
        EXPECT_EQ(m_form->dueTextField()->dateValue(), c.due);
        EXPECT_TRUE(m_form->revertBtn()->isHidden()) << "opening the editor changes nothing";
    }
}

TEST_F(TaskDetailViewTest, AWeeklyRuleLoadsWithItsDaysAndRepeatFromShowsRevert)
{
    const TaskPtr item = storedTask();
    item->setRepeatType(2);
    // Per the checks below, the option string's first field is shown as the repeat interval ("2")
    // and its middle field as the selected weekdays ("2|4|6").
    item->setRepeatOptions(QStringLiteral("2/2|4|6/0"));
    item->setTaskRepeatStyle(0);
    ASSERT_TRUE(item->dehydrate());
    editForm(item);
    RepeatRuleRows& rules = m_form->repeatRules();
    EXPECT_EQ(rules.repeatEveryTextField()->stringValue(), QStringLiteral("2"));
    EXPECT_EQ(rules.selectedWeekdays(), QStringLiteral("2|4|6"));
    EXPECT_TRUE(m_form->revertBtn()->isHidden());
    // With a due date already stored, repeat-from item 2 is enabled, so choosing it counts as a
    // real edit.
    EXPECT_TRUE(itemEnabled(rules.repeatFromBtn(), 2));
    choose(rules.repeatFromBtn(), 2);
    EXPECT_FALSE(m_form->revertBtn()->isHidden());
}

TEST_F(TaskDetailViewTest, TagsOfTheCategoryAndOfTheTaskShowTogether)
{
    // The category's tag path "/home/errands" adds the tags "home" and "errands" next to the
    // task's own "/phone".
    const CalendarPtr category = addCategory(0, 0, QStringLiteral("/home/errands"));
    const TaskPtr item = storedTask();
    item->setCalendarId(category->primaryKey());
    item->setTagList(QStringLiteral("/phone"));
    ASSERT_TRUE(item->dehydrate());
    editForm(item);
    QStringList shown = m_form->tagDetailView()->objectValue();
    // The tag order the view returns is not under test, so the list is sorted before comparing.
    shown.sort();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("errands"), QStringLiteral("home"), QStringLiteral("phone")}));

    // Setting the tokens does not tell the form anything. Posting the text-changed notification
    // with the token field's identity stands in for the end of editing the field.
    const auto endEdit = [&](const QStringList& tokens) {
        m_form->tagDetailView()->setObjectValue(tokens);
        NotificationCenter::defaultCenter().postNotificationName(
            kTextFieldHasChangedNotification,
            NotificationPayload::identityOf(static_cast<TokenField*>(m_form->tagDetailView())));
    };
    // Dropping "home" removes only a category tag. The task's own tags are still just "phone", so
    // nothing counts as changed.
    endEdit({QStringLiteral("errands"), QStringLiteral("phone")});
    EXPECT_TRUE(m_form->revertBtn()->isHidden()) << "the task's own tags are unchanged";
    endEdit({QStringLiteral("errands"), QStringLiteral("phone"), QStringLiteral("work")});
    EXPECT_FALSE(m_form->revertBtn()->isHidden());
}

TEST_F(TaskDetailViewTest, ChangingTheLocationAndBackLeavesRevertShown)
{
    editForm(storedTask());
    typeInto(m_form->locationTextField(), QStringLiteral("desk"));
    EXPECT_FALSE(m_form->revertBtn()->isHidden());
    // Clearing the field restores the stored empty location, yet Revert stays shown. Once shown,
    // it is not hidden by typing the old value back.
    typeInto(m_form->locationTextField(), QString());
    EXPECT_EQ(m_form->locationTextField()->stringValue(), QString());
    EXPECT_FALSE(m_form->revertBtn()->isHidden());
}

TEST_F(TaskDetailViewTest, TypingACustomDurationShowsRevert)
{
    editForm(storedTask());
    choose(m_form->durationBtn(), TaskDetailView::customDurationTag);
    EXPECT_FALSE(m_form->durationOther()->isHidden());
    // Choosing the custom item starts it from zero, which differs from the stored 30 minutes, so
    // the form counts it as an edit.
    EXPECT_FALSE(m_form->revertBtn()->isHidden()) << "a stored 30 minutes is no custom 0";
}

TEST_F(TaskDetailViewTest, ASharedTaskOpensReadOnly)
{
    const CalendarPtr category = addCategory();
    // Both delegate statuses must give a read-only form. The only difference is whether the
    // Completed box stays usable.
    for (qint64 delegateStatus : {0, 1}) {
        const TaskPtr item = storedTask();
        item->setCalendarId(category->primaryKey());
        item->setIsShared(true);
        item->setDelegateStatus(delegateStatus);
        editForm(item);
        // Each control that could change the task is listed. The class name is streamed so a
        // failure shows which one stayed enabled.
        for (View* control : std::initializer_list<View*>{m_form->locationTextField(), m_form->durationBtn(),
                                                          m_form->startTextField(), m_form->hasDueBtn(),
                                                          m_form->calendarBtn(), m_form->urlTextField(),
                                                          m_form->starBtn(), m_form->repeatRules().repeatBtn()})
            EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
        EXPECT_TRUE(m_form->addLinkBtn()->isHidden());
        EXPECT_EQ(m_form->completedBtn()->isEnabled(), delegateStatus == 1);
        // The category menu of a shared task selects its own category as the first item, with that
        // category's key as its tag.
        EXPECT_EQ(m_form->calendarBtn()->indexOfSelectedItem(), 0);
        EXPECT_EQ(selectedTag(m_form->calendarBtn()), int(category->primaryKey()));
    }
}

TEST_F(TaskDetailViewTest, AHiddenCategoryStaysTheTasks)
{
    // The second argument gives the category its hidden flag. The task must still show it as
    // selected and keep it when saved.
    const CalendarPtr hidden = addCategory(0, 1);
    const TaskPtr item = storedTask();
    item->setCalendarId(hidden->primaryKey());
    ASSERT_TRUE(item->dehydrate());
    editForm(item);
    EXPECT_EQ(selectedTag(m_form->calendarBtn()), int(hidden->primaryKey()));
    // A change is made so that Done really writes the row, and the write must not move the task to
    // another category.
    typeInto(m_form->locationTextField(), QStringLiteral("x"));
    m_form->doneEdit();
    EXPECT_EQ(reread(item)->calendarId(), hidden->primaryKey());
}

TEST_F(TaskDetailViewTest, TheEditLayoutStacksTheCompletedRowFirst)
{
    editForm(storedTask());
    EXPECT_EQ(m_form->allRowView().first(), m_form->completedRow());
    EXPECT_FALSE(m_form->starBtn()->isHidden());
    EXPECT_TRUE(m_form->addTaskBtn()->isHidden());
    const qsizetype n = m_form->allRowView().size();
    const double title = m_form->title()->frame().height();
    // Height is 25 points per row plus 34, plus the title and tag heights. For example, with 8
    // rows, a 20-point title and 22-point tags, the frame is 200 + 34 + 20 + 22 = 276.
    EXPECT_DOUBLE_EQ(m_form->frame().height(),
                     25.0 * double(n) + 34 + title + m_form->tagDetailView()->frame().height());
    // The tag row sits 4 points below the title plus all the 25-point rows above it.
    EXPECT_DOUBLE_EQ(m_form->tagRow()->frame().y(), title + 4 + 25.0 * double(n));
    // Done's bottom is one point past the form's height.
    EXPECT_DOUBLE_EQ(m_form->doneBtn()->frame().bottom(), m_form->frame().height() + 1);
}

// ---- saving --------------------------------------------------------------------------

TEST_F(TaskDetailViewTest, DoneWithNothingChangedWritesNothingAndStillCloses)
{
    const TaskPtr item = storedTask();
    editForm(item);
    // setStringValue bypasses the change signal, so the form still sees no edit, and Done must not
    // write this location.
    m_form->locationTextField()->setStringValue(QStringLiteral("not noticed"));
    // The recorder listens for both names. Done posts the close first and kTaskChanged after it
    // even when nothing is written.
    PostedNotifications posts({kPopoverShouldClose, kTaskChanged});
    m_form->doneEdit();
    EXPECT_EQ(posts.names(), (QStringList{kPopoverShouldClose, kTaskChanged}));
    EXPECT_EQ(reread(item)->taskLocation(), QString());
}

TEST_F(TaskDetailViewTest, SavingWritesTheFormWithItsFallbacks)
{
    const TaskPtr item = storedTask();
    editForm(item);
    // Each step below clears a field to an empty or off state, so the save exercises every
    // fallback at once.
    m_form->title()->setString(QString());
    m_form->hasDueBtn()->performClick();  // no due date any more
    choose(m_form->durationBtn(), TaskDetailView::noDurationTag);
    choose(m_form->repeatRules().repeatBtn(), RepeatRuleRows::weeklyTag);
    // All seven day segments are cleared, so the weekly rule has no weekday of its own.
    for (int segment = 0; segment < 7; ++segment)
        m_form->repeatRules().repeatSegmentedDayControl()->setSelected(false, segment);
    const Date start = m_form->startTextField()->dateValue();
    m_form->doneEdit();

    const TaskPtr stored = reread(item);
    EXPECT_EQ(stored->taskName(), TextTable::localizedString(QStringLiteral("untitledText")));
    EXPECT_EQ(stored->hasDue(), 0);
    // With hasDue off, the due end is written equal to the start.
    EXPECT_EQ(stored->dueEnd(), stored->startTime());
    EXPECT_EQ(stored->hasDuration(), 0);
    // The duration is turned off but the minutes still fall back to the fixture's default,
    // taskMinutes.
    EXPECT_EQ(stored->duration(), taskMinutes);
    EXPECT_EQ(stored->repeatType(), 2);
    // An empty weekly selection stores interval 1 and the start's weekday as the only day.
    EXPECT_EQ(stored->repeatOptions(), QStringLiteral("1/%1/0").arg(Utilities::getWeekday(start)));
    EXPECT_EQ(stored->startTime(), start) << "the start never moves";
}

// Another program's change reaches the row while the form is open (as the
// store's import or the web sync writes it); Done writes what the person
// changed and keeps the rest as stored now. A row deleted meanwhile is not
// brought back by Done: the person is told and the form closes.
TEST_F(TaskDetailViewTest, WhatChangedElsewhereWhileTheFormWasOpenIsKept)
{
    struct Case {
        const char* what;
        // elsewhere edits a second copy of the row read after the form opened and writes it,
        // standing in for another writer. here is the person's edit in the form. The deleted case
        // has no elsewhere and removes the row with SQL instead.
        std::function<void(Task&)> elsewhere;
        std::function<void(TaskDetailView&)> here;
        QString title;
        Date due;
        // pinned and the two flags default to zero or false, so the first case lists only title
        // and due.
        qint64 pinned = 0;
        bool told = false;
        bool deleted = false;
    };
    const Date due16 = localDate(2014, 1, 16, 9), due20 = localDate(2014, 1, 20, 9);
    const auto retitleRow = [](Task& row) { row.setTaskName(QStringLiteral("Sync")); };
    const auto retitle = [](TaskDetailView& form) { form.title()->setString(QStringLiteral("Review")); };
    // Only a field changed on both sides, here the title, makes the form ask. The person's value
    // wins and one alert is shown. Fields changed on one side only merge without asking.
    const Case cases[] = {
        {"due date moved elsewhere, retitled here", [&](Task& row) { row.setDueEnd(due20); }, retitle, "Review", due20},
        {"retitled elsewhere, starred here", retitleRow, [](TaskDetailView& form) { form.starBtn()->performClick(); },
         "Sync", due16, 1},
        {"retitled on both sides: the person's title, and told", retitleRow, retitle, "Review", due16, 0, true},
        {"deleted elsewhere, retitled here: told, nothing written", nullptr, retitle, "", Date(), 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The presenter is created per case, so its request list counts only this case's alerts.
        ScriptedAlertPresenter alerts;
        const TaskPtr item = storedTask();
        editForm(item);
        const TaskPtr row = reread(item);
        if (c.deleted) {
            // The row is removed with raw SQL rather than the model, so the form still holds a
            // live record of a row the store no longer has.
            const QByteArray removal = "DELETE FROM Tasks WHERE primaryKey = " + QByteArray::number(item->primaryKey());
            ASSERT_EQ(sqlite3_exec(db(), removal.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        } else {
            c.elsewhere(*row);
            ASSERT_TRUE(row->dehydrate());
        }
        c.here(*m_form);
        // Shows Revert so Done treats the form as changed even when the person's edit alone would
        // not.
        m_form->showRevert();
        // Cases that expect an alert answer it with the first button. The others script nothing,
        // so any alert there fails the request count.
        if (c.told) alerts.scriptButton(AlertResponse::firstButton);
        PostedNotifications closes({kPopoverShouldClose});
        m_form->doneEdit();
        EXPECT_EQ(closes.names().size(), 1);
        EXPECT_EQ(alerts.requests().size(), c.told ? 1 : 0);
        if (c.deleted) {
            // The deleted case stops here: no row must exist, and when the alert came, its text
            // names the title the person typed.
            EXPECT_FALSE(Task::storedWithPrimaryKey(item->primaryKey())) << "Done brought a deleted row back";
            if (!alerts.requests().isEmpty()) {
                EXPECT_TRUE(alerts.requests().first().messageText.contains(QStringLiteral("Review")));
            }
            continue;
        }
        const TaskPtr stored = reread(item);
        EXPECT_EQ(stored->taskName(), c.title);
        EXPECT_EQ(stored->dueEnd(), c.due);
        EXPECT_EQ(stored->isPinned(), c.pinned);
    }
}

TEST_F(TaskDetailViewTest, ACustomDurationOfNothingStoresTheDefault)
{
    const TaskPtr item = storedTask();
    item->setDuration(50);
    ASSERT_TRUE(item->dehydrate());
    editForm(item);
    // Hours "0" and empty minutes make a custom duration of nothing. It still counts as an edit,
    // but the stored duration falls back to taskMinutes with the duration flag on.
    typeInto(m_form->durationOther()->durationHourTextField(), QStringLiteral("0"));
    typeInto(m_form->durationOther()->durationMinuteTextField(), QString());
    EXPECT_FALSE(m_form->revertBtn()->isHidden());
    m_form->doneEdit();
    EXPECT_EQ(reread(item)->duration(), taskMinutes);
    EXPECT_EQ(reread(item)->hasDuration(), 1);

    editForm(item);
    choose(m_form->durationBtn(), TaskDetailView::customDurationTag);
    // 30 hours and 75 minutes exceed the fields' range, so the stored value is capped at 23:59,
    // which is 1439 minutes.
    typeInto(m_form->durationOther()->durationHourTextField(), QStringLiteral("30"));
    typeInto(m_form->durationOther()->durationMinuteTextField(), QStringLiteral("75"));
    m_form->doneEdit();
    EXPECT_EQ(reread(item)->duration(), 23 * 60 + 59) << "typed values beyond the range are capped";
}

TEST_F(TaskDetailViewTest, ATaskMadeRepeatingWarnsOnceAfterThePopoverClosed)
{
    // A setting of 1 turns the repeat warning on. It is expected to be 0 once the person ticks the
    // suppression box.
    setting().setShowWarningAddRepeatTask(1);
    ScriptedAlertPresenter presenter;
    bool closedBeforeWarning = false;
    PostedNotifications posts({kPopoverShouldClose});
    // The hook runs while the alert is up. It records whether the close notification was already
    // posted, proving the popover closed before the warning was shown.
    presenter.setWhileRunning([&] { closedBeforeWarning = posts.names().size() == 1; });
    // The true argument answers with the suppression box ticked, which is what turns the setting
    // off below.
    presenter.scriptButton(AlertResponse::firstButton, true);

    const TaskPtr item = storedTask();
    editForm(item);
    choose(m_form->repeatRules().repeatBtn(), RepeatRuleRows::dailyTag);
    m_form->doneEdit();
    ASSERT_EQ(presenter.requests().size(), 1);
    EXPECT_EQ(presenter.requests().first().messageText,
              TextTable::localizedString(QStringLiteral("editRepeatTaskWarningText")));
    EXPECT_TRUE(presenter.requests().first().showsSuppressionButton);
    EXPECT_TRUE(closedBeforeWarning);
    EXPECT_EQ(setting().showWarningAddRepeatTask(), 0);

    // Suppressed: another task made repeating asks nothing.
    const TaskPtr other = storedTask(QStringLiteral("Other"));
    editForm(other);
    choose(m_form->repeatRules().repeatBtn(), RepeatRuleRows::dailyTag);
    m_form->doneEdit();
    // The count stays at the one earlier request: the second task made repeating asks nothing.
    EXPECT_EQ(presenter.requests().size(), 1);
}

TEST_F(TaskDetailViewTest, ATaskThatAlreadyRepeatedIsNotWarnedAbout)
{
    setting().setShowWarningAddRepeatTask(1);
    ScriptedAlertPresenter presenter;
    const TaskPtr item = storedTask();
    item->setRepeatType(1);
    item->setRepeatOptions(QStringLiteral("1//0"));
    ASSERT_TRUE(item->dehydrate());
    editForm(item);
    // Changing from daily to weekly keeps the task repeating, so no warning is due even with the
    // setting on.
    choose(m_form->repeatRules().repeatBtn(), RepeatRuleRows::weeklyTag);
    m_form->doneEdit();
    EXPECT_TRUE(presenter.requests().isEmpty());
    EXPECT_EQ(reread(item)->repeatType(), 2);
}

TEST_F(TaskDetailViewTest, ARepeatingTaskDoneAndSavedLeavesItsNextOccurrenceOpen)
{
    const TaskPtr item = storedTask(QStringLiteral("Water plants"));
    item->setRepeatType(1);
    item->setRepeatOptions(QStringLiteral("1//0"));
    ASSERT_TRUE(item->dehydrate());
    editForm(item);
    // Ticking Completed on a repeating task and then pressing Done splits it into a finished
    // one-off and a new open occurrence.
    m_form->completedBtn()->performClick();
    EXPECT_FALSE(m_form->completedDate()->isHidden());
    m_form->doneEdit();

    const TaskPtr stored = reread(item);
    EXPECT_EQ(stored->status(), 1);
    EXPECT_EQ(stored->repeatType(), 0) << "the done one is a one-off";
    // Exactly one open daily row with the same name must exist afterwards: the next occurrence.
    EXPECT_EQ(queryInt(QStringLiteral("SELECT count(*) FROM Tasks WHERE taskName='Water plants' AND status=0 "
                                      "AND repeatType=1")),
              1);
}

TEST_F(TaskDetailViewTest, RevertUndoesADoneBoxTickedWithoutDone)
{
    const TaskPtr item = storedTask();
    const Date completedBefore = item->completedDate();
    editForm(item);
    m_form->completedBtn()->performClick();
    // The Completed box writes to the shared record before Done, so Revert has to undo a change
    // already made to the object.
    EXPECT_EQ(item->status(), 1) << "the box writes to the record at once";
    EXPECT_EQ(item->completedDate(), now());
    // Another command meanwhile makes a different item the one being changed.
    dataManager().setModifyingTask(storedTask());
    m_form->revertEdit();
    EXPECT_EQ(item->status(), 0);
    EXPECT_EQ(item->completedDate(), completedBefore);
    EXPECT_EQ(m_form->completedBtn()->state(), 0);
    EXPECT_TRUE(m_form->revertBtn()->isHidden());
}

TEST_F(TaskDetailViewTest, SavingSendsTheTaskToTheSystemCalendarByItsCategory)
{
    // The data manager takes ownership of the recorder, so a reference is kept to read its calls
    // afterwards.
    auto owned = std::make_unique<RecordingICalSync>();
    RecordingICalSync& sync = *owned;
    dataManager().setICalSync(std::move(owned));
    const CalendarPtr noTasks = addCategory();
    // A taskOrEvent of 2 marks a category whose tasks do not go to the system calendar, so saving
    // into it must remove the calendar copy.
    noTasks->setTaskOrEvent(2);
    ASSERT_TRUE(noTasks->dehydrate());

    struct Case {
        QString uid;
        qint64 taskOrEvent;
        QString operation;
        QString uidAfter;
    };
    // A known UID gives an update and keeps the UID. No UID gives an insert, and the UID stays
    // empty since the recorder assigns none. The no-tasks category gives a delete and clears the
    // UID.
    const Case cases[] = {
        {QStringLiteral("uid-1"), 0, QStringLiteral("updateTask"), QStringLiteral("uid-1")},
        {QString(), 0, QStringLiteral("insertTask"), QString()},
        {QStringLiteral("uid-2"), 2, QStringLiteral("deleteTask"), QString()},
    };
    for (const Case& c : cases) {
        const TaskPtr item = storedTask();
        item->setICalUID(c.uid);
        // Calendar id 1 is used for the ordinary cases, and the no-tasks category only for the
        // delete case.
        item->setCalendarId(c.taskOrEvent == 2 ? noTasks->primaryKey() : 1);
        ASSERT_TRUE(item->dehydrate());
        sync.clearCalls();
        editForm(item);
        // A real edit is typed so Done saves and calls the sync. Exactly one call is expected per
        // save.
        typeInto(m_form->locationTextField(), QStringLiteral("office"));
        m_form->doneEdit();
        ASSERT_EQ(sync.calls().size(), 1) << c.operation.toStdString();
        EXPECT_EQ(sync.calls().first().operation, c.operation);
        EXPECT_EQ(reread(item)->iCalUID(), c.uidAfter);
    }
}

TEST_F(TaskDetailViewTest, AddingHandsTheHostANewUnnamedTask)
{
    RecordingTaskHost host;
    // The form is opened as an add form inside the host panel, which receives what the add button
    // builds.
    addForm(host.panel);
    m_form->locationTextField()->setStringValue(QStringLiteral("home"));
    m_form->addTaskBtn()->performClick();
    ASSERT_EQ(host.added.size(), 1);
    const TaskPtr added = host.added.first();
    EXPECT_EQ(added->taskType(), 1);
    EXPECT_EQ(added->builtIn(), 0);
    // The new task is marked as an initial task with an empty name, ready for the host to fill in.
    // The location typed before adding is carried over.
    EXPECT_EQ(added->isInitialTask(), 1);
    EXPECT_TRUE(added->taskName().isEmpty());
    EXPECT_EQ(added->isPinned(), 0);
    EXPECT_EQ(added->taskLocation(), QStringLiteral("home"));
    EXPECT_EQ(added->calendarId(), 1);
    m_form->cancelBtn()->performClick();
    // Cancel asks the host to reset, once.
    EXPECT_EQ(host.resets, 1);

    // An edit form drops what it builds.
    editForm(storedTask());
    // An edit form is given the same panel. addTask and cancelAdd must then neither hand a task to
    // the host nor reset it, leaving both counts as they were.
    m_form->setParentView(host.panel);
    m_form->addTask();
    m_form->cancelAdd();
    EXPECT_EQ(host.added.size(), 1);
    EXPECT_EQ(host.resets, 1);
}

TEST_F(TaskDetailViewTest, WithActiveTasksOnlyTheWorkingListFollowsTheStart)
{
    setting().setShowActiveTaskOnly(1);
    // Looks up the task by primary key, since the working list may hold different objects for the
    // same row.
    const auto listed = [&](const TaskPtr& item) {
        for (const TaskPtr& entry : dataManager().allTasksEventsAdes())
            if (entry->primaryKey() == item->primaryKey()) return true;
        return false;
    };
    const TaskPtr moved = storedTask(QStringLiteral("Later"));
    // The 0 action puts the task into the working list, as the assert confirms.
    dataManager().doWithAllTasksEventsAdes(TaskList{moved}, 0);
    ASSERT_TRUE(listed(moved));
    editForm(moved);
    m_form->startTextField()->setDateValue(localDate(2014, 1, 16, 9));
    // As with the due field, setting the value alone does not run the handler, so startTimeChanged
    // is called directly.
    m_form->startTimeChanged();
    m_form->doneEdit();
    EXPECT_FALSE(listed(moved)) << "a start after today leaves the list";

    const TaskPtr active = storedTask(QStringLiteral("Now"));
    // The task is taken off the list first, so the save must put it back because it is active.
    dataManager().doWithAllTasksEventsAdes(TaskList{active}, ListAction::Remove);
    ASSERT_FALSE(listed(active));
    editForm(active);
    typeInto(m_form->locationTextField(), QStringLiteral("desk"));
    m_form->doneEdit();
    EXPECT_TRUE(listed(active)) << "an active task joins the list";
}

// With the keyboard alone: Tab visits every control of the add form, in
// reading order, and Space ticks the due box, whose date Tab visits next.
TEST_F(TaskDetailViewTest, TabVisitsEveryControlOfTheAddFormInReadingOrder)
{
    // The walk runs twice: once with Due left off, and once with Due ticked by Space on the way,
    // which adds the due field and alert rows to the order.
    for (const bool tickDue : {false, true}) {
        SCOPED_TRACE(tickDue ? "due ticked with Space" : "no due date");
        addForm();
        TaskDetailView& form = *m_form;
        form.show();
        QApplication::setActiveWindow(&form);
        QWidget* first = form.locationTextField()->editor();
        first->setFocus(Qt::OtherFocusReason);
        QList<QWidget*> visited{first};
        // 80 presses bounds the walk, so a cycle that never returns to the first field still ends.
        for (int presses = 0; presses < 80; ++presses) {
            QWidget* focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            // Space is sent only while the box is off, so passing it again later does not untick
            // it.
            if (tickDue && focused == form.hasDueBtn() && form.hasDueBtn()->state() == OffState) {
                QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
                QApplication::sendEvent(focused, &space);
            }
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QApplication::sendEvent(focused, &tab);
            QWidget* next = QApplication::focusWidget();
            if (next == first) break;
            // A date field takes one Tab for each of its parts.
            if (next != visited.last()) visited.append(next);
        }
        EXPECT_EQ(form.hasDueBtn()->state(), tickDue ? OnState : OffState);

        QList<QWidget*> order{first, form.durationBtn(), form.startTextField()->editor(), form.hasDueBtn()};
        if (tickDue) order.append(form.dueTextField()->editor());
        order << form.repeatRules().repeatBtn() << form.calendarBtn() << form.urlTextField()->editor()
              << form.desc()->editor() << form.tagDetailView()->editor() << form.cancelBtn() << form.saveBtn();
        // Each expected stop is searched from just after the previous match. The stops must appear
        // in this order, while other stops in between, such as alert rows, are allowed.
        qsizetype at = 0;
        for (QWidget* stop : order) {
            const qsizetype found = visited.indexOf(stop, at);
            EXPECT_GE(found, at) << "stop " << order.indexOf(stop) << " missing or out of order";
            if (found >= at) at = found + 1;
        }
        // Nothing shown that takes the keyboard is left out, and nothing
        // is visited twice in one round.
        for (QWidget* control : form.findChildren<QWidget*>()) {
            // Counts only widgets that take Tab focus, have no focus proxy, and are visible and
            // enabled. Each must be visited exactly once. The y position is streamed to locate a
            // failing widget.
            if ((control->focusPolicy() & Qt::TabFocus) && !control->focusProxy() && control->isVisibleTo(&form) &&
                control->isEnabled()) {
                EXPECT_EQ(visited.count(control), 1) << control->metaObject()->className() << " at "
                                                      << control->mapTo(&form, QPoint()).y();
            }
        }
        // The alert rows a due date brings sit between the category and
        // the address, and Tab visits them there.
        const qsizetype alertStops =
            visited.indexOf(form.urlTextField()->editor()) - visited.indexOf(form.calendarBtn()) - 1;
        EXPECT_EQ(alertStops > 0, tickDue);
        if (tickDue) {
            // Focus is put on the repeat button before the screenshot, so the saved image shows a
            // focused control in the ticked layout.
            form.repeatRules().repeatBtn()->setFocus(Qt::TabFocusReason);
            saveScreenshot(&form, QStringLiteral("task-add-form-keyboard"));
        }
    }
}
