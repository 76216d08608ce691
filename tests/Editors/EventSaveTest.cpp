/*
 * Tests for storing what the event form edits. The first tests call pure saving rules:
 * `EventSaving::adjustedWeeklyStart` and `EventSaving::tagListFor`. The rest use a fixture over a
 * real database. A recording main view sits in that fixture, along with a recorder of the close
 * and task-changed posts and, per test, a scripted alert presenter that answers the questions Done
 * asks. Each test opens a stored record or a series occurrence with `editForm`, changes fields,
 * and calls `showRevert` so the form counts as changed. It then calls `doneEdit`, `addEvent` or
 * `addNewLink` and rereads the row from the database to check what was stored, which questions
 * were asked and what was posted.
 */
#include "EventFormFixture.h"

#include "../Model/PostedNotifications.h"
#include "CoreData.h"
#include "CustomNSTextField.h"
#include "GregorianCalendar.h"
#include "LogCapture.h"
#include "Popover.h"
#include "RecordingMainView.h"
#include "ScriptedAlertPresenter.h"
#include "Tag.h"
#include "TestEnvironment.h"
#include "TextTable.h"

#include <QDateTimeEdit>

#include <algorithm>
#include <optional>
#include <utility>

#include <gtest/gtest.h>

namespace EventSaveTests {

namespace {

// Expected alert texts are looked up in the same localized table the form uses, so the tests do
// not depend on the wording.
QString text(const char* key)
{
    return TextTable::localizedString(QString::fromLatin1(key));
}

// In the options text the weekdays are numbered from 1 for Sunday, so "2" is Monday and "5" is
// Thursday.
TEST(EventSavingRulesTest, AWeeklyStartMovesToTheEarliestChosenWeekday)
{
    struct Case {
        const char* what;
        Date start;
        QString weekdays;
        qint64 interval;
        Date expected;
    };
    // September 2014 begins on a Monday, January 2014 on a Wednesday.
    const Case cases[] = {
        {"Mon+Wed from Thu 11th, every week", localDate(2014, 9, 11, 10, 30), "2|4", 1, localDate(2014, 9, 15, 10, 30)},
        {"every 2 weeks", localDate(2014, 9, 11, 10, 30), "2|4", 2, localDate(2014, 9, 15, 10, 30)},
        {"every 3 weeks", localDate(2014, 9, 11, 10, 30), "2|4", 3, localDate(2014, 9, 22, 10, 30)},
        {"Mon from Thu 9 January: the later Monday", localDate(2014, 1, 9, 9, 0), "2", 1, localDate(2014, 1, 13, 9, 0)},
        {"Tue+Thu from Wed 1 January", localDate(2014, 1, 1, 9, 0), "3|5", 1, localDate(2014, 1, 2, 9, 0)},
        {"Mon+Thu from Tue 7 January", localDate(2014, 1, 7, 9, 0), "2|5", 1, localDate(2014, 1, 9, 9, 0)},
        {"order of the text does not matter", localDate(2014, 1, 7, 9, 0), "5|2", 1, localDate(2014, 1, 9, 9, 0)},
        {"the start's weekday chosen", localDate(2014, 1, 9, 9, 0), "2|5", 1, localDate(2014, 1, 9, 9, 0)},
        {"none chosen", localDate(2014, 1, 9, 9, 0), "", 1, localDate(2014, 1, 9, 9, 0)},
        {"numbers outside the week ignored", localDate(2014, 1, 9, 9, 0), "0|9|x", 1, localDate(2014, 1, 9, 9, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(EventSaving::adjustedWeeklyStart(c.start, c.weekdays, c.interval), c.expected);
    }
}

TEST(EventSavingRulesTest, TheTagListKeepsTheItemsOwnTagsOnceAndReportsThem)
{
    struct Case {
        const char* what;
        QStringList names;
        QString categoryTags;
        QString expected;
    };
    // Category tags are left out and repeats dropped. A token holding slashes contributes each
    // non-blank part between them, so {"a/b", "/c/", "a"} gives "/a/b/c", and an empty result is
    // the empty string.
    const Case cases[] = {
        {"category tags left out", {"work", "urgent", "home"}, "/work/home", "/urgent"},
        {"a tag typed twice", {"a", "b", "a"}, "", "/a/b"},
        {"only category tags", {"work"}, "/work", ""},
        {"empty", {}, "/work", ""},
        {"a token holding slashes is the tags between them", {"a/b", "/c/", "a"}, "", "/a/b/c"},
        {"blank tokens and blank parts dropped", {" ", "", "x// ", " y "}, "", "/x/y"},
        {"a slashed token against the category's tags", {"work/site"}, "/work", "/site"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList told;
        // The callback is told each tag the result keeps, in order, and nothing when the result is
        // empty.
        EXPECT_EQ(EventSaving::tagListFor(c.names, c.categoryTags, [&](const QString& name) { told.append(name); }),
                  c.expected);
        EXPECT_EQ(told, EventDetailView::tagNames(c.expected));
    }
}

// The edit form over a real database; saving posts are recorded, questions
// answered from a script.
class EventSaveTest : public EventFormTest {
protected:
    // The main view is a recording one, so reload requests can be checked, and only the close and
    // task-changed posts are recorded.
    void SetUp() override
    {
        EventFormTest::SetUp();
        m_mainView = std::make_unique<RecordingMainView>();
        m_posts = std::make_unique<PostedNotifications>(
            QStringList{Popover::shouldCloseNotification, kTaskChanged});
    }
    // The recorders are dropped before the base teardown, in the reverse of their creation order.
    void TearDown() override
    {
        m_posts.reset();
        m_mainView.reset();
        EventFormTest::TearDown();
    }

    // A fresh object read from the database by primary key, so checks see the stored row rather
    // than the form's in-memory object.
    TaskPtr reread(const TaskPtr& item) { return Task::initWithPrimaryKey(item->primaryKey()); }
    // The condition is appended unquoted; "1" counts every row.
    qint64 count(const QString& where)
    {
        return queryInt(QStringLiteral("SELECT COUNT(*) FROM Tasks WHERE ") + where);
    }

    // A daily series at 09:00 from Monday 13 January 2014.
    TaskPtr dailySeries(bool allDay = false, bool scheduled = false)
    {
        // A timed root runs 09:00 to 09:30 (30 minutes). An all-day root runs 00:00 to 23:59:59
        // (1439 minutes). Both repeat daily, every 1 ("1//0"), forever, in the default zone.
        auto root = std::make_shared<Task>();
        root->setTaskType(0);
        root->setTaskName(QStringLiteral("stand-up"));
        root->setCalendarId(1);
        const Date start = allDay ? localDate(2014, 1, 13) : localDate(2014, 1, 13, 9, 0);
        const Date end = allDay ? localDate(2014, 1, 13, 23, 59, 59) : localDate(2014, 1, 13, 9, 30);
        root->setStartTime(start);
        root->setEndTime(end);
        root->setDuration(qint64(end.timeIntervalSinceDate(start) / 60));
        root->setIsADE(allDay);
        root->setIsSheduledTask(scheduled);
        root->setRepeatStartDate(start);
        root->setRepeatType(1);
        root->setRepeatOptions(QStringLiteral("1//0"));
        root->setIsRepeatForever(1);
        root->setTz(defaultZone);
        EXPECT_TRUE(root->insertAndDehydrate());
        return root;
    }

    TaskPtr occurrenceOf(const TaskPtr& root, int day)
    {
        // The root's start time on the given January day is the occurrence sought.
        const Date at = Utilities::newDateOnDate(localDate(2014, 1, day), root->startTime());
        TaskList instances;
        // The reread root's occurrences are generated over that one day, from its start to 23:59,
        // and the one on the same date is returned.
        dataManager().fillRepeatEventInstances({reread(root)}, instances, Utilities::today(at),
                                               Utilities::newDateOnDate(Utilities::today(at), 23, 59));
        for (const TaskPtr& instance : instances)
            if (Utilities::compareDateNoTime(instance->occurrence(), at) == 0) return instance;
        // A non-fatal failure, and null, when the day has no occurrence.
        ADD_FAILURE() << "no occurrence on day " << day;
        return nullptr;
    }

    std::unique_ptr<RecordingMainView> m_mainView;
    std::unique_ptr<PostedNotifications> m_posts;
};

TEST_F(EventSaveTest, DoneWithNothingChangedWritesNothingAndClosesThenTellsTheChange)
{
    const TaskPtr item = storedEvent(localDate(2014, 1, 15, 10), localDate(2014, 1, 15, 11));
    // The update stamp is read before opening, so the test can prove that Done wrote nothing.
    const QVariant updated = storedColumn(item->primaryKey(), QStringLiteral("dateUpdate"));
    EventDetailView& form = editForm(item);
    form.doneEdit();
    // Done with no change still closes and then posts a task change, in that order.
    EXPECT_EQ(m_posts->names(), (QStringList{Popover::shouldCloseNotification, kTaskChanged}));
    EXPECT_EQ(storedColumn(item->primaryKey(), QStringLiteral("dateUpdate")), updated);
    EXPECT_EQ(reread(item)->taskName(), QStringLiteral("Meeting"));
}

TEST_F(EventSaveTest, AnEmptyTitleIsStoredUntitledAndSavingItAgainChangesNoName)
{
    const TaskPtr item = storedEvent(localDate(2014, 1, 15, 10), localDate(2014, 1, 15, 11));
    EventDetailView& form = editForm(item);
    // An empty title is stored as the localized untitled name.
    form.title()->setString(QString());
    form.showRevert();
    form.doneEdit();
    EXPECT_EQ(reread(item)->taskName(), text("untitledText"));

    EventDetailView& again = editForm(reread(item));
    again.checkChangeInfo();
    EXPECT_FALSE(again.otherRulesChanged());
    again.title()->setString(QString());
    // Reopened, an empty title matches the stored untitled name, so no change is detected.
    again.checkChangeInfo();
    EXPECT_FALSE(again.otherRulesChanged()) << "an empty title stands for the untitled name";
}

TEST_F(EventSaveTest, TimesAreWrittenAsTheKindOfEventWants)
{
    const auto newYorkDate = [](int year, int month, int day, int hour) {
        return GregorianCalendar::dateFromFields(year, month, day, hour, 0, 0,
                                                 GregorianCalendar::zoneNamed(QStringLiteral("America/New_York")));
    };
    struct Case {
        const char* what;
        bool allDay;
        Date start, end;
        Date storedStart, storedEnd;
        qint64 duration;
        // Fields left out of a case's initializer take these defaults: the default zone, an event
        // opened from 10:00 to 11:00 on 15 January, zone support off, nothing typed, and no
        // display zone.
        qint64 zone = defaultZone;  // the event's own, kept
        Date openedEnd = localDate(2014, 1, 15, 11);  // from 10:00
        bool zones = false;
        QTime typed = QTime();  // typed into the start field instead: refused with an alert
        Date openedStart = localDate(2014, 1, 15, 10);
        // The display zone, whose clock is then the program's, and the clock
        // a refusal names.
        qint64 shown = 0;
        const char* refusalNames = "this computer's clock";
    };
    // 02:30 summer time and 02:30 winter time on the night Paris's clocks go back.
    const Date firstHalfPastTwo = Date::dateWithTimeIntervalSince1970(1824942600);
    const Date secondHalfPastTwo = firstHalfPastTwo.dateByAddingTimeInterval(3600);
    const Date secondQuarterPastTwo = firstHalfPastTwo.dateByAddingTimeInterval(45 * 60);
    const qint64 newYork = -21536;
    const Case cases[] = {
        {"one all-day day", true, localDate(2014, 1, 16, 10), localDate(2014, 1, 16, 11), localDate(2014, 1, 16),
         localDate(2014, 1, 16, 23, 59, 59), 1439},
        {"two all-day days", true, localDate(2014, 1, 16, 10, 30), localDate(2014, 1, 17, 9), localDate(2014, 1, 16),
         localDate(2014, 1, 17, 23, 59, 59), 2879},
        {"a timed event of no length gets the default", false, localDate(2014, 1, 16, 10),
         localDate(2014, 1, 16, 10), localDate(2014, 1, 16, 10), localDate(2014, 1, 16, 11), eventMinutes},
        {"a timed event stored without length keeps none", false, localDate(2014, 1, 15, 10), localDate(2014, 1, 15, 10),
         localDate(2014, 1, 15, 10), localDate(2014, 1, 15, 10), 0, defaultZone, localDate(2014, 1, 15, 10)},
        // Without zone support it shows at its own times: given the display
        // zone, those would become that zone's.
        {"an event of another zone without zone support", false, localDate(2014, 1, 15, 14), localDate(2014, 1, 15, 15),
         localDate(2014, 1, 15, 14), localDate(2014, 1, 15, 15), 60, newYork},
        // 02:30 New York on the night the machine's clocks in Paris skip
        // 02:00 to 03:00: held as Paris's clock, it would be saved at 03:30.
        {"a New York time the machine's clock skips", false, localDate(2027, 3, 28, 1), localDate(2027, 3, 28, 4),
         localDate(2014, 1, 15, 10), localDate(2014, 1, 15, 11), 60, newYork, localDate(2014, 1, 15, 11), true,
         QTime(2, 30)},
        // New York shown on the machine in Paris: its own spring night is the
        // one the program's clock skips, and the refusal says so.
        {"a time the shown zone's clock skips", false, newYorkDate(2027, 3, 14, 1), newYorkDate(2027, 3, 14, 4),
         localDate(2014, 1, 15, 10), localDate(2014, 1, 15, 11), 60, newYork, localDate(2014, 1, 15, 11), true,
         QTime(2, 30), localDate(2014, 1, 15, 10), newYork, "the clock of New York"},
        // Held in UTC from 00:30 to 01:30, shown unchanged from one 02:30 to the other.
        {"an hour across the repeated autumn hour, shown unchanged", false, firstHalfPastTwo, secondHalfPastTwo,
         localDate(2027, 10, 31, 0, 30), localDate(2027, 10, 31, 1, 30), 60, CoreData::utcZoneId,
         localDate(2027, 10, 31, 1, 30), false, QTime(), localDate(2027, 10, 31, 0, 30)},
        {"from the first 02:30 of the machine's repeated hour, shown unchanged", false, firstHalfPastTwo,
         localDate(2027, 10, 31, 3, 30), firstHalfPastTwo, localDate(2027, 10, 31, 3, 30), 120, defaultZone,
         localDate(2027, 10, 31, 3, 30), true, QTime(), firstHalfPastTwo},
        {"from the first 02:30 to the second 02:15 of the machine's repeated hour, shown unchanged", false,
         firstHalfPastTwo, secondQuarterPastTwo, firstHalfPastTwo, secondQuarterPastTwo, 45, defaultZone,
         secondQuarterPastTwo, false, QTime(), firstHalfPastTwo},
        {"an hour in 1965, shown unchanged", false, localDate(1965, 4, 23, 10), localDate(1965, 4, 23, 11),
         localDate(1965, 4, 23, 10), localDate(1965, 4, 23, 11), 60, defaultZone, localDate(1965, 4, 23, 11), false,
         QTime(), localDate(1965, 4, 23, 10)},
        {"all day on 31 December 1969", true, localDate(1969, 12, 31, 10), localDate(1969, 12, 31, 11),
         localDate(1969, 12, 31), localDate(1969, 12, 31, 23, 59, 59), 1439, defaultZone, localDate(1969, 12, 31, 11),
         false, QTime(), localDate(1969, 12, 31, 10)},
        // Other programs write seconds; the fields show whole minutes.
        {"from 10:00:30 to 11:00:30, shown unchanged", false, localDate(2027, 9, 14, 10, 0, 30),
         localDate(2027, 9, 14, 11, 0, 30), localDate(2027, 9, 14, 10, 0, 30), localDate(2027, 9, 14, 11, 0, 30), 60,
         defaultZone, localDate(2027, 9, 14, 11, 0, 30), false, QTime(), localDate(2027, 9, 14, 10, 0, 30)},
        {"from 10:00:30 moved to 10:15, on whole minutes", false, localDate(2027, 9, 14, 10, 15),
         localDate(2027, 9, 14, 11, 15), localDate(2027, 9, 14, 10, 15), localDate(2027, 9, 14, 11, 15), 60,
         defaultZone, localDate(2027, 9, 14, 11, 0, 30), false, QTime(), localDate(2027, 9, 14, 10, 0, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Zone support is set per case, and a display zone is set only when the case names one.
        setting().setTzSupport(c.zones);
        if (c.shown) {
            dataManager().loadTimeZones();
            setting().setCurrentTZ(c.shown);
            // The display zone must be followed, or the refusal text below would name the wrong
            // clock.
            ASSERT_TRUE(dataManager().followDisplayZone());
        }
        const TaskPtr item = storedEvent(c.openedStart, c.openedEnd);
        item->setTz(c.zone);
        ASSERT_TRUE(item->dehydrate());
        EventDetailView& form = editForm(item);
        form.allDayBtn()->setState(c.allDay ? 1 : 0);
        form.startTextField()->setDateValue(c.start);
        // The end field's lower bound is lifted, so the case's end is not clamped to the start
        // just set.
        form.endTextField()->setMinDate(Date());
        form.endTextField()->setDateValue(c.end);
        // The time is typed after the dates are set, so it is the typed text that the save checks.
        if (c.typed.isValid())
            form.startTextField()->editor()->setTime(c.typed);
        ScriptedAlertPresenter alerts;
        // The refusal is answered with its first button.
        if (c.typed.isValid()) alerts.scriptButton(AlertResponse::firstButton);
        form.showRevert();
        form.doneEdit();
        // Only the case with a typed time raises an alert, and its informative text names the
        // clock in question.
        EXPECT_EQ(alerts.requests().size(), c.typed.isValid() ? 1 : 0);
        if (c.typed.isValid() && !alerts.requests().isEmpty()) {
            EXPECT_TRUE(alerts.requests().front().informativeText.contains(QString::fromUtf8(c.refusalNames)))
                << alerts.requests().front().informativeText.toStdString();
        }
        const TaskPtr stored = reread(item);
        EXPECT_EQ(stored->startTime(), c.storedStart);
        EXPECT_EQ(stored->endTime(), c.storedEnd);
        EXPECT_EQ(stored->duration(), c.duration);
        EXPECT_EQ(stored->isADE(), c.allDay);
        EXPECT_EQ(stored->tz(), c.zone);
        // A retitle of what was stored keeps its times.
        EventDetailView& again = editForm(stored);
        again.title()->setString(QStringLiteral("Retitled"));
        again.showRevert();
        again.doneEdit();
        EXPECT_EQ(reread(item)->startTime(), c.storedStart);
        EXPECT_EQ(reread(item)->endTime(), c.storedEnd);
        // A case that switched the display zone restores the default zone and zone support before
        // the next case.
        if (c.shown) {
            setting().setCurrentTZ(defaultZone);
            setting().setTzSupport(false);
            dataManager().followDisplayZone();
        }
    }
}

TEST_F(EventSaveTest, WhatChangedElsewhereWhileTheFormWasOpenIsKept)
{
    // Another program's change reaches the row while the form is open (as
    // the store's import writes it); Done writes what the person changed.
    struct Case {
        const char* what;
        // Applied to a separately read copy of the row and stored, as another program's change
        // would be.
        std::function<void(Task&)> elsewhere;
        std::function<void(EventDetailView&)> here;
        QString title, location;
        Date start, end;
        bool told;
        // Opened on the generated occurrence of 15 January of a daily series
        // at 09:00 that is changed elsewhere, saved for this occurrence only.
        bool occurrence = false;
        bool whileAsked = false;  // changed elsewhere while the question of scope is up
    };
    const Date at15 = localDate(2014, 1, 15, 15), at16 = localDate(2014, 1, 15, 16);
    const Date at9 = localDate(2014, 1, 15, 9), at930 = localDate(2014, 1, 15, 9, 30);
    const Date at1530 = localDate(2014, 1, 15, 15, 30), at1630 = localDate(2014, 1, 15, 16, 30);
    // The other program moves the row from 15:00–16:00 to 15:30–16:30.
    const auto moveRow = [&](Task& row) {
        row.setStartTime(at1530);
        row.setEndTime(at1630);
    };
    const auto retitle = [](EventDetailView& form) { form.title()->setString(QStringLiteral("Review")); };
    // Another program moves the whole series by hours; the occurrence opened
    // is that one as moved, on another day too.
    const auto moveSeries = [](double hours) {
        // Start, end and repeat start all shift by the same number of hours. By 20 hours, the
        // 09:00 occurrence of 15 January becomes 05:00 on the 16th.
        return [hours](Task& row) {
            row.setStartTime(row.startTime().dateByAddingTimeInterval(hours * 3600));
            row.setEndTime(row.endTime().dateByAddingTimeInterval(hours * 3600));
            row.setRepeatStartDate(row.startTime());
        };
    };
    const auto moveForm = [&](EventDetailView& form) {
        form.startTextField()->setDateValue(at1530);
        form.endTextField()->setDateValue(at1630);
    };
    const Case cases[] = {
        {"moved elsewhere, retitled here", moveRow, retitle, "Review", "", at1530, at1630, false},
        {"retitled on both sides: the person's title, and told",
         [](Task& row) { row.setTaskName(QStringLiteral("Sync")); }, retitle, "Review", "", at15, at16, true},
        {"a place given elsewhere, moved here", [](Task& row) { row.setTaskLocation(QStringLiteral("Room 4")); },
         moveForm, "Meeting", "Room 4", at1530, at1630, false},
        {"an occurrence: the series retitled elsewhere, this one moved here",
         [](Task& row) { row.setTaskName(QStringLiteral("Sync")); }, moveForm, "Sync", "", at1530, at1630, false, true},
        {"an occurrence retitled here, its series elsewhere: the person's title, and told",
         [](Task& row) { row.setTaskName(QStringLiteral("Sync")); }, retitle, "Review", "", at9, at930, true, true},
        {"an occurrence retitled here, a place given to its series elsewhere",
         [](Task& row) { row.setTaskLocation(QStringLiteral("Room 4")); }, retitle, "Review", "Room 4", at9, at930, false,
         true},
        {"an occurrence retitled here, its series moved elsewhere to the next early morning", moveSeries(20), retitle,
         "Review", "", localDate(2014, 1, 16, 5), localDate(2014, 1, 16, 5, 30), false, true},
        {"an occurrence retitled here, its series moved elsewhere to the evening before", moveSeries(-14), retitle,
         "Review", "", localDate(2014, 1, 14, 19), localDate(2014, 1, 14, 19, 30), false, true},
        {"an occurrence retitled here, its series moved elsewhere by 20 hours while the question is up", moveSeries(20),
         retitle, "Review", "", localDate(2014, 1, 16, 5), localDate(2014, 1, 16, 5, 30), false, true, true},
        {"an occurrence retitled here, its series moved elsewhere back by 13 hours while the question is up", moveSeries(-13),
         retitle, "Review", "", localDate(2014, 1, 14, 20), localDate(2014, 1, 14, 20, 30), false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedAlertPresenter alerts;
        const TaskPtr root = c.occurrence ? dailySeries() : storedEvent(at15, at16);
        const TaskPtr item = c.occurrence ? occurrenceOf(root, 15) : root;
        EventDetailView& form = editForm(item);
        const TaskPtr row = reread(root);
        bool changedElsewhere = false;
        // `std::exchange` lets the change run once only, even if it is called again while the
        // question is up.
        const auto changeElsewhere = [&] {
            if (std::exchange(changedElsewhere, true)) return;
            c.elsewhere(*row);
            ASSERT_TRUE(row->dehydrate());
        };
        // In the while-asked cases the change is made from inside the scope question, between
        // opening and storing.
        if (c.whileAsked)
            alerts.setWhileRunning(changeElsewhere);
        else
            changeElsewhere();
        c.here(form);
        form.showRevert();
        if (c.told) alerts.scriptButton(AlertResponse::firstButton);
        // Occurrence cases answer the scope question with its first button, "only this
        // occurrence".
        if (c.occurrence) alerts.scriptButton(AlertResponse::firstButton);  // only this occurrence
        form.doneEdit();
        // For an occurrence the stored record is the detached child row found by its `parentId`.
        const TaskPtr stored =
            c.occurrence ? Task::initWithPrimaryKey(queryInt(QStringLiteral("SELECT primaryKey FROM Tasks WHERE parentId = %1")
                                                                 .arg(root->primaryKey())))
                         : reread(item);
        EXPECT_EQ(stored->taskName(), c.title);
        EXPECT_EQ(stored->taskLocation(), c.location);
        EXPECT_EQ(stored->startTime(), c.start);
        EXPECT_EQ(stored->endTime(), c.end);
        // One alert for being told of the clash and one for the scope question, counted
        // separately.
        EXPECT_EQ(alerts.requests().size(), (c.told ? 1 : 0) + (c.occurrence ? 1 : 0));
        if (c.told && !alerts.requests().isEmpty()) {
            EXPECT_EQ(alerts.requests().first().messageText, text("editedElsewhereText").arg(QStringLiteral("Review")));
        }
    }
}

TEST_F(EventSaveTest, RepeatRulesAreStoredAsTheirOptionsTextAndEndOfDay)
{
    struct Case {
        const char* what;
        Date start;
        int repeatTag;
        QString every;
        // Segment 0 is Sunday, so segment s appears as weekday s + 1 in the options: {1, 3} gives
        // "2|4".
        QList<int> weekdaySegments;  // 0 Sunday
        int byTag;
        QString options;
        Date storedStart;
        // Weekly already, held in that zone on a machine in New York without
        // zone support: shown and chosen on New York's days.
        const char* heldIn = nullptr;
        const char* storedWeekly = nullptr;  // weekly already, on these options
    };
    const QTimeZone newYork = GregorianCalendar::zoneNamed(QStringLiteral("America/New_York"));
    const Case cases[] = {
        {"weekly, no weekday, from a Wednesday", localDate(2014, 1, 15, 10), RepeatRuleRows::weeklyTag, "1", {}, 1,
         "1/4/0", localDate(2014, 1, 15, 10)},
        {"weekly every 2 on Monday and Wednesday", localDate(2014, 1, 15, 10), RepeatRuleRows::weeklyTag, "2", {1, 3},
         1, "2/2|4/0", localDate(2014, 1, 15, 10)},
        {"weekly on Monday from Thursday 9th", localDate(2014, 1, 9, 10), RepeatRuleRows::weeklyTag, "1", {1}, 1,
         "1/2/0", localDate(2014, 1, 13, 10)},
        {"monthly by day of week", localDate(2014, 1, 15, 10), RepeatRuleRows::monthlyTag, "1", {}, 2, "1//1",
         localDate(2014, 1, 15, 10)},
        {"daily every 3", localDate(2014, 1, 15, 10), RepeatRuleRows::dailyTag, "3", {}, 1, "3//0",
         localDate(2014, 1, 15, 10)},
        // Mondays 09:00 in Tokyo are Sunday evenings in New York: Sundays
        // and Wednesdays there are Tokyo's Mondays and Thursdays.
        {"weekly in Tokyo on New York's Sunday and Wednesday", GregorianCalendar::dateFromFields(2027, 3, 1, 9, 0, 0, newYork),
         RepeatRuleRows::weeklyTag, "1", {0, 3}, 1, "1/2|5/0", GregorianCalendar::dateFromFields(2027, 3, 1, 9, 0, 0, newYork),
         "Asia/Tokyo"},
        // Other programs start a series off its weekdays: it keeps that start
        // until the start or the weekdays change.
        {"weekly on Tuesday as stored, from Friday 10th", localDate(2014, 1, 10, 10), RepeatRuleRows::weeklyTag, "1", {2}, 1,
         "1/3/0", localDate(2014, 1, 10, 10), nullptr, "1/3/0"},
        {"weekly on Tuesday as stored, Thursday chosen, from Friday 10th", localDate(2014, 1, 10, 10),
         RepeatRuleRows::weeklyTag, "1", {4}, 1, "1/5/0", localDate(2014, 1, 16, 10), nullptr, "1/3/0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<ScopedTimeZone> machine;
        const TaskPtr item = storedEvent(c.start, c.start.dateByAddingTimeInterval(5400));
        if (c.heldIn) {
            machine.emplace("America/New_York");
            dataManager().loadTimeZones();
            setting().setTzSupport(false);
            item->setTz(dataManager().getTimeZoneId(QString::fromLatin1(c.heldIn)));
            item->setHeldInFileZone(true);
        }
        // These cases start as an existing weekly series, which is why the held-in case is asked
        // which occurrences the change is for.
        if (c.heldIn || c.storedWeekly) {
            item->setRepeatType(2);
            item->setRepeatOptions(QString::fromLatin1(c.storedWeekly ? c.storedWeekly : "1/2/0"));
            item->setRepeatStartDate(c.start);
            ASSERT_TRUE(item->dehydrate());
        }
        EventDetailView& form = editForm(item);
        RepeatRuleRows& rules = form.repeatRules();
        if (c.heldIn) {
            // The form shows the start's weekday selected. `getWeekday` counts from 1, so 1 is
            // subtracted to get the segment.
            EXPECT_TRUE(rules.repeatSegmentedDayControl()->isSelectedForSegment(
                int(Utilities::getWeekday(form.startTextField()->dateValue())) - 1));
        }
        choose(rules.repeatBtn(), c.repeatTag);
        rules.repeatEveryTextField()->setStringValue(c.every);
        SegmentedControl* days = rules.repeatSegmentedDayControl();
        for (int segment = 0; segment < days->segmentCount(); ++segment)
            days->setSelected(c.weekdaySegments.contains(segment), segment);
        if (c.repeatTag == RepeatRuleRows::monthlyTag) choose(rules.repeatByBtn(), c.byTag);
        // Item 2 of the until popup ends the series on a date rather than running forever.
        choose(rules.repeatUntilBtn(), 2);
        const Date until = c.heldIn ? c.start.dateByAddingTimeInterval(20 * 86400.0) : localDate(2014, 1, 20, 8, 15);
        rules.untilDateTextField()->setDateValue(until);
        form.showRevert();
        ScriptedAlertPresenter alerts;
        // The held-in series is answered with the second button, all occurrences.
        if (c.heldIn) alerts.scriptButton(AlertResponse::secondButton);  // all occurrences
        form.doneEdit();
        const TaskPtr stored = reread(item);
        // The stored repeat type is one less than the popup tag.
        EXPECT_EQ(stored->repeatType(), c.repeatTag - 1);
        EXPECT_EQ(stored->repeatOptions(), c.options);
        EXPECT_EQ(stored->startTime(), c.storedStart);
        EXPECT_EQ(stored->duration(), 90);
        // The 5400 s event lasts 90 minutes, so the end is 90 minutes after the stored start, even
        // when the start moved.
        EXPECT_EQ(stored->endTime(), c.storedStart.dateByAddingTimeInterval(5400)) << "the end keeps the duration";
        // The day chosen ends at midnight of the clock shown: a Tokyo Monday
        // 09:00 on New York's last Sunday is kept.
        const Date shownEnd = Utilities::newDateOnDate(until, 23, 59);
        EXPECT_EQ(stored->repeatEndDate(),
                  c.heldIn ? GregorianCalendar::wallTimeInZone(shownEnd, newYork,
                                                               GregorianCalendar::zoneNamed(QString::fromLatin1(c.heldIn)))
                           : shownEnd);
        EXPECT_FALSE(stored->isRepeatForever());
    }
}

TEST_F(EventSaveTest, CategoryTagsStayOffTheEventAndNewNamesBecomeTags)
{
    const CalendarPtr category = addCategory(0, 0, QStringLiteral("/work"));
    const TaskPtr item = storedEvent(localDate(2014, 1, 15, 10), localDate(2014, 1, 15, 11));
    EventDetailView& form = editForm(item);
    // A tag typed before the category is chosen stays.
    form.tagDetailView()->setObjectValue({QStringLiteral("typed")});
    choose(form.calendarBtn(), int(category->primaryKey()));
    // Choosing a category adds its tag "work" ahead of the tag typed before, which stays.
    EXPECT_EQ(form.tagDetailView()->objectValue(), QStringList({QStringLiteral("work"), QStringLiteral("typed")}));
    form.tagDetailView()->setObjectValue({QStringLiteral("work"), QStringLiteral("typed"), QStringLiteral("fresh"), QStringLiteral("fresh")});
    form.showRevert();
    form.doneEdit();
    const TaskPtr stored = reread(item);
    EXPECT_EQ(stored->calendarId(), category->primaryKey());
    // The stored list keeps only the item's own tags, each once, so the category's "work" and the
    // second "fresh" are gone.
    EXPECT_EQ(stored->tagList(), QStringLiteral("/typed/fresh"));
    const TagList tags = dataManager().tagList();
    // Saving creates exactly one tag named "fresh", even though it was typed twice.
    EXPECT_EQ(std::count_if(tags.cbegin(), tags.cend(),
                            [](const TagPtr& tag) { return tag->tagName() == QStringLiteral("fresh"); }),
              1);
}

TEST_F(EventSaveTest, TheFirstOccurrenceWithOnlyTheRuleChangedAsksNothingAndDropsItsExceptions)
{
    ScriptedAlertPresenter alerts;
    const TaskPtr root = dailySeries();
    // A detached child moved to 11:00 on 15 January, plus a Changed exception on the root for that
    // day.
    auto detached = std::make_shared<Task>();
    detached->setTaskType(0);
    detached->setParentId(root->primaryKey());
    detached->setOccurrence(localDate(2014, 1, 15, 9));
    detached->setStartTime(localDate(2014, 1, 15, 11));
    detached->setEndTime(localDate(2014, 1, 15, 12));
    ASSERT_TRUE(detached->insertAndDehydrate());
    root->addRepeatException(localDate(2014, 1, 15, 9), Task::RepeatException::Changed);
    ASSERT_TRUE(root->dehydrate());

    EventDetailView& form = editForm(reread(root));
    // Only the interval changes, from 1 to 2, on the root itself.
    form.repeatRules().repeatEveryTextField()->setStringValue(QStringLiteral("2"));
    form.showRevert();
    form.doneEdit();
    // No question is asked. The rule is rewritten, the exceptions and every detached child are
    // removed, and the close and change are posted.
    EXPECT_TRUE(alerts.requests().isEmpty());
    const TaskPtr stored = reread(root);
    EXPECT_EQ(stored->repeatOptions(), QStringLiteral("2//0"));
    EXPECT_EQ(stored->repeatExceptions(), QString());
    EXPECT_EQ(count(QStringLiteral("parentId=%1").arg(root->primaryKey())), 0);
    EXPECT_EQ(m_posts->names(), (QStringList{Popover::shouldCloseNotification, kTaskChanged}));
}

TEST_F(EventSaveTest, ALaterOccurrenceWithOnlyTheCategoryChangedMovesTheWholeSeriesWithoutAQuestion)
{
    ScriptedAlertPresenter alerts;
    const CalendarPtr category = addCategory();
    const TaskPtr root = dailySeries();
    // The occurrence of the 16th is opened, not the root.
    EventDetailView& form = editForm(occurrenceOf(root, 16));
    choose(form.calendarBtn(), int(category->primaryKey()));
    form.showRevert();
    form.doneEdit();
    EXPECT_TRUE(alerts.requests().isEmpty());
    const TaskPtr stored = reread(root);
    EXPECT_EQ(stored->calendarId(), category->primaryKey());
    // A category-only change moves the whole series without a question and without moving its
    // start. The form then holds the root.
    EXPECT_EQ(stored->startTime(), localDate(2014, 1, 13, 9)) << "the series keeps its start";
    EXPECT_EQ(form.task()->primaryKey(), root->primaryKey()) << "the editor now holds the root";
}

TEST_F(EventSaveTest, TheScopeQuestionsReadAsTheRecordAndChangeAsk)
{
    struct Case {
        const char* what;
        bool allDay;
        bool scheduled;
        int day;  // 13 is the first occurrence
        std::function<void(EventDetailView&)> change;
        QString message;
        QString informative;
        QStringList buttons;
    };
    const auto retitle = [](EventDetailView& form) { form.title()->setString(QStringLiteral("retro")); };
    // Flips all-day whichever state the series was created with.
    const auto switchAllDay = [](EventDetailView& form) { form.allDayBtn()->setState(form.allDayBtn()->state() ? 0 : 1); };
    const auto everyTwo = [](EventDetailView& form) {
        form.repeatRules().repeatEveryTextField()->setStringValue(QStringLiteral("2"));
    };
    const auto newNotes = [](EventDetailView& form) { form.desc()->setString(QStringLiteral("bring slides")); };
    // All-day switches offer no "only this" button. The later occurrences are asked about "all
    // future" rather than "all". Scheduled tasks and all-day series get their own texts, and an
    // all-day series adds a warning line.
    const Case cases[] = {
        {"first, all-day switched", false, false, 13, switchAllDay, text("editingEventText"),
         text("editingAllEventToADEText"), {text("allText"), text("cancelText")}},
        {"first all-day, all-day switched", true, false, 13, switchAllDay, text("editingADEText"),
         text("editingAllADEMessageText"), {text("allText"), text("cancelText")}},
        {"first, new title", false, false, 13, retitle, text("editingEventText"), text("editingAllMessageText"),
         {text("onlyThisEventText"), text("allText"), text("cancelText")}},
        {"first all-day, new title", true, false, 13, retitle, text("editingADEText"),
         text("editingAllMessageText") + "\n" + text("warningRADEExceptionText"),
         {text("onlyThisEventText"), text("allText"), text("cancelText")}},
        {"first scheduled task, new title", false, true, 13, retitle, text("editingSTaskText"),
         text("editingAllSTaskMessageText"), {text("onlyThisSTaskText"), text("allText"), text("cancelText")}},
        {"later, all-day switched", false, false, 16, switchAllDay, text("editingEventText"),
         text("editingAllFutureEventToADEText"), {text("allFutureEventsText"), text("cancelText")}},
        {"later, new title", false, false, 16, retitle, text("editingEventText"), text("editingAllFutureMessageText"),
         {text("onlyThisEventText"), text("allFutureEventsText"), text("cancelText")}},
        {"later scheduled task, new title", false, true, 16, retitle, text("editingSTaskText"),
         text("editingAllSTaskFutureMessageText"),
         {text("onlyThisSTaskText"), text("allFutureSTasksText"), text("cancelText")}},
        {"later, notes typed", false, false, 16, newNotes, text("editingEventText"), text("editingAllFutureMessageText"),
         {text("onlyThisEventText"), text("allFutureEventsText"), text("cancelText")}},
        {"later, rule changed", false, false, 16, everyTwo, text("editingEventText"),
         text("editingAllFutureMessageText"), {text("allFutureEventsText"), text("cancelText")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedAlertPresenter alerts;
        const TaskPtr root = dailySeries(c.allDay, c.scheduled);
        const QVariant updated = storedColumn(root->primaryKey(), QStringLiteral("dateUpdate"));
        const qint64 rows = count(QStringLiteral("1"));
        EventDetailView& form = editForm(c.day == 13 ? reread(root) : occurrenceOf(root, c.day));
        c.change(form);
        form.showRevert();
        // The last button is Cancel: with three buttons it is `firstButton` + 2.
        alerts.scriptButton(AlertResponse::firstButton + int(c.buttons.size()) - 1);  // Cancel
        // Posts are counted before Done, so only this round's posts are compared.
        const int postsBefore = int(m_posts->names().size());
        form.doneEdit();
        ASSERT_EQ(alerts.requests().size(), 1);
        const AlertRequest asked = alerts.requests().first();
        EXPECT_EQ(asked.style, AlertStyle::Warning);
        EXPECT_EQ(asked.messageText, c.message);
        EXPECT_EQ(asked.informativeText, c.informative);
        EXPECT_EQ(asked.buttonTitles, c.buttons);
        // Cancel stores nothing and closes without telling a change.
        EXPECT_EQ(storedColumn(root->primaryKey(), QStringLiteral("dateUpdate")), updated);
        EXPECT_EQ(reread(root)->taskName(), QStringLiteral("stand-up"));
        EXPECT_EQ(count(QStringLiteral("1")), rows);
        EXPECT_EQ(m_posts->names().mid(postsBefore), QStringList{Popover::shouldCloseNotification});
        // After Cancel the form no longer shows as changed.
        EXPECT_FALSE(form.isRevertShown());
    }
}

TEST_F(EventSaveTest, ALaterOccurrenceRetitledOnlyThisOrAllFuture)
{
    for (const bool onlyThis : {true, false}) {
        SCOPED_TRACE(onlyThis ? "only this" : "all future");
        ScriptedAlertPresenter alerts;
        const TaskPtr root = dailySeries();
        EventDetailView& form = editForm(occurrenceOf(root, 16));
        form.title()->setString(QStringLiteral("retro"));
        form.showRevert();
        alerts.scriptButton(onlyThis ? AlertResponse::firstButton : AlertResponse::secondButton);
        form.doneEdit();
        const TaskPtr storedRoot = reread(root);
        EXPECT_EQ(storedRoot->taskName(), QStringLiteral("stand-up"));
        if (onlyThis) {
            // "Only this" stores a child row holding the new title and adds the occurrence's
            // stored seconds to the root's exceptions.
            EXPECT_EQ(count(QStringLiteral("parentId=%1 AND taskName='retro'").arg(root->primaryKey())), 1);
            EXPECT_TRUE(storedRoot->repeatExceptions().contains(
                QString::number(qint64(storedSeconds(localDate(2014, 1, 16, 9))))));
        } else {
            // "All future" starts a new daily root (`parentId` -1) under the new title and ends
            // the old series before this occurrence, so it no longer repeats forever.
            EXPECT_EQ(count(QStringLiteral("parentId=-1 AND taskName='retro' AND repeatType=1")), 1);
            EXPECT_FALSE(storedRoot->isRepeatForever()) << "the old series ends before the occurrence";
        }
        // Either way the round ends with a close followed by a change post.
        EXPECT_EQ(m_posts->names().mid(m_posts->names().size() - 2),
                  (QStringList{Popover::shouldCloseNotification, kTaskChanged}));
    }
}

// A weekly series' start moved to the next day, its weekdays left as they
// were, moves every occurrence it saves (a Saturday series to Sundays).
TEST_F(EventSaveTest, AWeeklySeriesMovedToTheNextDayMovesItsLaterOccurrences)
{
    const struct {
        const char* what;
        // The second button means "all" when the first occurrence is opened and "all future" for a
        // later one.
        int day;  // 11 is the first occurrence; the answer is the second button (all, all future)
        QList<int> days;
        int lastDay = 0;  // the series ends at its start that day (else at the close of 1 February)
    } cases[] = {
        {"the first, all", 11, {2, 12, 19, 26}},
        {"a later one, all future", 18, {2, 11, 19, 26}},
        {"the first, all, ending at its last start", 11, {12, 19, 26}, 25},
        {"a later one, all future, ending at its last start", 18, {11, 19, 26}, 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedAlertPresenter alerts;
        const TaskPtr root = storedEvent(localDate(2014, 1, 11, 10), localDate(2014, 1, 11, 11), QStringLiteral("Market"));
        root->setRepeatType(2);
        root->setRepeatOptions(QStringLiteral("1/7/0"));
        root->setRepeatStartDate(root->startTime());
        root->setIsRepeatForever(0);
        // Ending at 23:59 on 1 February leaves Saturday the 1st in the series, which moves to
        // Sunday the 2nd. Ending at 10:00 on the 25th makes the Sunday the 26th the last
        // occurrence.
        root->setRepeatEndDate(c.lastDay ? localDate(2014, 1, c.lastDay, 10) : localDate(2014, 2, 1, 23, 59));
        root->setDuration(60);
        root->setTz(defaultZone);
        ASSERT_TRUE(root->dehydrate());
        // For a later occurrence the Saturday of the 11th stays with the old series, and the new
        // one starts at Sunday the 19th.
        const TaskPtr shown = c.day == 11 ? reread(root) : occurrenceOf(root, c.day);
        ASSERT_TRUE(shown);
        EventDetailView& form = editForm(shown);
        form.startTextField()->setDateValue(localDate(2014, 1, c.day + 1, 10));
        form.endTextField()->setDateValue(localDate(2014, 1, c.day + 1, 11));
        form.showRevert();
        alerts.scriptButton(AlertResponse::secondButton);
        form.doneEdit();
        QList<int> days;
        QList<qint64> roots{root->primaryKey()};
        // The data manager's modifying record is the new root, when saving "all future" made one,
        // so the occurrences of both series are collected.
        if (dataManager().modifyingTask()->primaryKey() != root->primaryKey()) roots << dataManager().modifyingTask()->primaryKey();
        for (const qint64 key : roots) {
            TaskList instances;
            dataManager().fillRepeatEventInstances({Task::initWithPrimaryKey(key)}, instances, localDate(2014, 1, 1),
                                                   localDate(2014, 2, 28));
            for (const TaskPtr& instance : instances) {
                days << int(Utilities::getDay(instance->startTime()));
                // Every occurrence keeps its 10:00 start.
                EXPECT_EQ(Utilities::getHour(instance->startTime()), 10);
            }
        }
        std::sort(days.begin(), days.end());
        EXPECT_EQ(days, c.days);
    }
}

TEST_F(EventSaveTest, ASeriesGoneMeanwhileStoresNothingAndStillCloses)
{
    LogCapture log;
    const CalendarPtr category = addCategory();
    const TaskPtr root = dailySeries();
    EventDetailView& form = editForm(occurrenceOf(root, 16));
    // The series is deleted from the database after the form opened, so the save finds no root.
    exec(QStringLiteral("DELETE FROM Tasks WHERE primaryKey=%1").arg(root->primaryKey()));
    choose(form.calendarBtn(), int(category->primaryKey()));
    form.showRevert();
    const qint64 rows = count(QStringLiteral("1"));
    form.doneEdit();
    // Nothing is stored, yet the form still closes and posts the change.
    EXPECT_EQ(count(QStringLiteral("1")), rows);
    EXPECT_EQ(m_posts->names(), (QStringList{Popover::shouldCloseNotification, kTaskChanged}));
}

// A quick-add field that takes what the add form builds.
class RecordingQuickAdd : public View, public QuickAddHost {
public:
    RecordingQuickAdd() : View(QRectF(0, 0, 300, 400)) {}
    void addNewTask(const TaskPtr& item) override { added.append(item); }
    void resetData() override { ++resets; }
    QList<TaskPtr> added;
    int resets = 0;
};

TEST_F(EventSaveTest, AddHandsANewEventToTheQuickAddFieldOnlyInAddMode)
{
    RecordingQuickAdd field;
    auto* panel = new RecordingAddHost;
    // The panel becomes a child of the field, and the event added through the form must reach that
    // field.
    panel->setParent(&field);
    EventDetailView& form = addForm(panel);
    form.startTextField()->setDateValue(localDate(2014, 1, 16, 14));
    form.endTextField()->setDateValue(localDate(2014, 1, 16, 15));
    form.addEvent();
    ASSERT_EQ(field.added.size(), 1);
    const TaskPtr made = field.added.first();
    // The built event is of type 0, not built in, in category 1, with its repeat start equal to
    // its start and 60 minutes long.
    EXPECT_EQ(made->taskType(), 0);
    EXPECT_EQ(made->builtIn(), 0);
    EXPECT_EQ(made->startTime(), localDate(2014, 1, 16, 14));
    EXPECT_EQ(made->repeatStartDate(), made->startTime());
    EXPECT_EQ(made->duration(), 60);
    EXPECT_EQ(made->calendarId(), 1);
    // Cancelling the add resets the field once.
    form.cancelAdd();
    EXPECT_EQ(field.resets, 1);

    const TaskPtr item = storedEvent(localDate(2014, 1, 15, 10), localDate(2014, 1, 15, 11));
    EventDetailView& edit = editForm(item);
    edit.setParentView(panel);
    edit.addEvent();
    // A form in edit mode, even with the same panel as its parent view, hands nothing over and
    // resets nothing.
    edit.cancelAdd();
    EXPECT_EQ(field.added.size(), 1) << "in edit mode the built event is dropped";
    EXPECT_EQ(field.resets, 1);
    // The form is destroyed here, while the panel and field it points at still exist. Otherwise
    // the fixture's form would outlive these locals.
    m_form.reset();
}

TEST_F(EventSaveTest, AddLinkSavesWithoutClosingAndAsksForAReload)
{
    const TaskPtr item = storedEvent(localDate(2014, 1, 15, 10), localDate(2014, 1, 15, 11));
    EventDetailView& form = editForm(item);
    form.title()->setString(QStringLiteral("Planning"));
    form.showRevert();
    // Adding a link saves the change at once but neither closes nor posts. It asks the main view
    // to reload the record by its key, and leaves the form unchanged.
    form.addNewLink();
    EXPECT_EQ(reread(item)->taskName(), QStringLiteral("Planning"));
    EXPECT_TRUE(m_posts->names().isEmpty()) << "no close, no change told";
    const QString key = QString::number(item->primaryKey());
    EXPECT_TRUE(m_mainView->calls().contains(QStringLiteral("reload %1=%1").arg(key)));
    EXPECT_FALSE(form.isRevertShown());
}

}  // namespace

}  // namespace EventSaveTests
