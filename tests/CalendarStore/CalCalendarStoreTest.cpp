/*
 * Tests for a calendar store that keeps each calendar as a folder with an Info.plist and each
 * event or task as an iCalendar file. Each test changes things through the fixture's running
 * store, then checks the result in one or more of three ways: the raw bytes on disk, a parse of
 * them by libical alone (parseWithLibical), or a second store opened with CalCalendarStore::create
 * on the same root, which reads the files back from disk. The helpers build the relative path of
 * an event file and a timed event of a given length. The fixture supplies the store, root(),
 * calendar creation, range queries and the date builders used throughout.
 */
#include "StoreFixture.h"
#include "IndependentReader.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <libical/ical.h>

namespace {

using CalendarStoreTest = StoreFixture;

// The first VEVENT of a file as libical itself reads it.
struct ParsedBack {
    // Counts of VEVENT and VTIMEZONE children directly under the root; both stay 0 when the text
    // does not parse.
    int events = 0;
    int zones = 0;
    QString summary;
    QString location;
    QString tzid;
    // Null times are the defaults, so a failed parse or a file without a VEVENT leaves them null.
    icaltimetype start = icaltime_null_time();
    icaltimetype end = icaltime_null_time();
    bool hasRule = false;
};

// Parses the bytes with libical's own parser, without going through the store, so the tests see
// what another reader of the file would see.
ParsedBack parseWithLibical(const QByteArray& bytes)
{
    ParsedBack parsed;
    // constData of a QByteArray ends in a NUL, which the C parser needs; a null root means the
    // text did not parse, and every field keeps its default.
    icalcomponent* root = icalparser_parse_string(bytes.constData());
    if (!root) return parsed;
    parsed.zones = icalcomponent_count_components(root, ICAL_VTIMEZONE_COMPONENT);
    parsed.events = icalcomponent_count_components(root, ICAL_VEVENT_COMPONENT);
    // Only the first VEVENT is read; a file with a moved occurrence holds a second one, which
    // shows up only in the events count.
    if (icalcomponent* event = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT)) {
        parsed.summary = QString::fromUtf8(icalcomponent_get_summary(event));
        // The location stays empty when the event has no LOCATION property.
        if (const char* location = icalcomponent_get_location(event)) parsed.location = QString::fromUtf8(location);
        icalproperty* start = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
        parsed.start = icalproperty_get_dtstart(start);
        // A UTC or floating start has no TZID parameter, so tzid stays empty in that case.
        if (icalparameter* tzid = icalproperty_get_first_parameter(start, ICAL_TZID_PARAMETER))
            parsed.tzid = QString::fromUtf8(icalparameter_get_tzid(tzid));
        parsed.end = icalproperty_get_dtend(icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY));
        parsed.hasRule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY) != nullptr;
    }
    // The strings read above point into libical's tree and were copied into QStrings first;
    // freeing the root releases the whole tree, including every component found under it.
    icalcomponent_free(root);
    return parsed;
}

// Path relative to the store root: the calendar's uid plus ".calendar", then Events, then the
// event uid with every dot removed, so a uid "A.B" gives "AB.ics". Callers prepend root() and a
// slash.
QString eventFilePath(const CalCalendarPtr& calendar, const QString& uid)
{
    return QStringLiteral("%1.calendar/Events/%2.ics").arg(calendar->uid(), QString(uid).remove(QLatin1Char('.')));
}

// The length is in hours and may be fractional: 1.5 gives an end 5400 seconds after the start.
CalEventPtr timedEvent(const CalCalendarPtr& calendar, const QString& title, const Date& start, double hours = 1)
{
    auto event = CalEvent::event();
    event->setCalendar(calendar);
    event->setTitle(title);
    event->setStartDate(start);
    event->setEndDate(start.dateByAddingTimeInterval(hours * 3600));
    return event;
}

// The calendar's uid, the keys of its Info.plist, renaming, removal, and the order in which a
// later start lists calendars.
TEST_F(CalendarStoreTest, SavedCalendarIsAFolderWhoseInfoPlistHoldsItsTitle)
{
    const CalCalendarPtr calendar = newCalendar(QStringLiteral("Work"));

    // The uid must be upper-case hex in 8-4-4-4-12 groups.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(calendar->uid())
                    .hasMatch())
        << calendar->uid().toStdString();
    const QString folder = root() + QLatin1Char('/') + calendar->uid() + QStringLiteral(".calendar");
    const QVariantMap info = PropertyList::readFile(folder + QStringLiteral("/Info.plist")).value.toMap();
    EXPECT_EQ(info.value(QStringLiteral("Title")).toString(), QStringLiteral("Work"));
    EXPECT_EQ(info.value(QStringLiteral("Type")).toString(), QStringLiteral("Local"));
    // The colour is written as "#" followed by six upper-case hex digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^#[0-9A-F]{6}$")).match(info.value(QStringLiteral("Color")).toString()).hasMatch());
    EXPECT_EQ(info.value(QStringLiteral("EventContainer")).toLongLong(), 1);
    EXPECT_EQ(info.value(QStringLiteral("TaskContainer")).toLongLong(), 1);
    // No Editable key is written, and the calendar still counts as editable.
    EXPECT_FALSE(info.contains(QStringLiteral("Editable")));
    EXPECT_TRUE(calendar->isEditable());

    // Another store on the folder sees it, and a rename reaches the file.
    const auto other = CalCalendarStore::create(root());
    // A store opened on the same root reads the folder from disk and finds the one calendar under
    // its title.
    ASSERT_EQ(other->calendars().size(), 1);
    EXPECT_EQ(other->calendars().first()->title(), QStringLiteral("Work"));
    calendar->setTitle(QStringLiteral("Office"));
    ASSERT_TRUE(store->saveCalendar(calendar));
    EXPECT_EQ(PropertyList::readFile(folder + QStringLiteral("/Info.plist")).value.toMap().value(QStringLiteral("Title")),
              QStringLiteral("Office"));
    // Removing the calendar deletes its whole folder, not only its entry in the store.
    ASSERT_TRUE(store->removeCalendar(calendar));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(store->calendars().isEmpty());

    // Calendars made while running stand in the order a later start lists
    // them (the first of them holding a uid counts).
    for (const char* title : {"A", "B", "C", "D", "E", "F"}) newCalendar(QLatin1String(title));
    // Collects uids in list order so that the two lists below compare by order as well as by
    // content.
    const auto uids = [](const CalCalendarList& calendars) {
        QStringList list;
        for (const CalCalendarPtr& c : calendars) list << c->uid();
        return list;
    };
    // The running store's order must equal the order a freshly created store reads from disk.
    EXPECT_EQ(uids(store->calendars()), uids(CalCalendarStore::create(root())->calendars()));
}

// A saved timed event is one file with CRLF lines that libical reads back to the same fields, and
// a second store reads back the same event.
TEST_F(CalendarStoreTest, SavedEventIsAFileThatLibicalReadsBackToTheSameFields)
{
    const CalCalendarPtr calendar = newCalendar(QStringLiteral("Home"));
    CalEventPtr event = timedEvent(calendar, QStringLiteral("Dentist"), paris(2014, 3, 25, 10, 0), 1.5);
    event->setLocation(QStringLiteral("Rue de Rivoli"));
    event->setNotes(QStringLiteral("Bring the card"));
    event->setUrl(QStringLiteral("https://example.org/a"));
    event->setTimeZone(QStringLiteral("Europe/Paris"));
    CalError error;
    // A new, non-recurring event is saved with the this-event span; the save gives it its uid.
    ASSERT_TRUE(store->saveEvent(event, CalSpanThisEvent, &error)) << error.text.toStdString();
    ASSERT_FALSE(event->uid().isEmpty());

    const QByteArray bytes = readBytes(root() + QLatin1Char('/') + eventFilePath(calendar, event->uid()));
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_TRUE(bytes.contains("\r\n"));
    // After every CRLF is removed, any LF left would be a bare line end, so none may remain.
    EXPECT_FALSE(QByteArray(bytes).replace("\r\n", "").contains('\n'));  // every line ends in CRLF
    const ParsedBack parsed = parseWithLibical(readBytes(root() + QLatin1Char('/') + eventFilePath(calendar, event->uid())));
    EXPECT_EQ(parsed.events, 1);
    // One VTIMEZONE is written, for the zone set on the event.
    EXPECT_EQ(parsed.zones, 1);
    EXPECT_EQ(parsed.summary, QStringLiteral("Dentist"));
    EXPECT_EQ(parsed.location, QStringLiteral("Rue de Rivoli"));
    EXPECT_EQ(parsed.tzid, QStringLiteral("Europe/Paris"));
    // The start is the zone's wall-clock time (10:00 Paris with TZID), and the 1.5-hour length
    // gives an end at 11:30.
    EXPECT_EQ(parsed.start.hour, 10);
    EXPECT_EQ(parsed.end.hour, 11);
    EXPECT_EQ(parsed.end.minute, 30);

    // A second store reads the same event.
    const auto other = CalCalendarStore::create(root());
    // A null Date is passed as the second argument; the answer must still carry every field set
    // before the save.
    const CalEventPtr read = other->eventWithUID(event->uid(), Date());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->title(), QStringLiteral("Dentist"));
    EXPECT_EQ(read->notes(), QStringLiteral("Bring the card"));
    EXPECT_EQ(read->url(), QStringLiteral("https://example.org/a"));
    EXPECT_EQ(read->startDate(), event->startDate());
    EXPECT_EQ(read->endDate(), event->endDate());
    EXPECT_EQ(read->timeZone(), QStringLiteral("Europe/Paris"));
    EXPECT_EQ(read->calendar()->uid(), calendar->uid());
}

// An hour that starts in the first pass of the autumn night's repeated hour
// ends at the same clock time in the second: an event with a time there is
// written in UTC, read back and by another reader as the same hour. A
// weekly one ending there keeps its start in its zone, which its rule
// repeats in, and its length. Elsewhere the zone stays.
TEST_F(CalendarStoreTest, EventsInTheRepeatedHourKeepTheirInstants)
{
    // One save per case: inZone is whether the file must hold "DTSTART;TZID=" followed by the
    // zone, and length is in seconds.
    struct Case {
        const char* zone;
        Date start;
        bool inZone;  // the start written with the zone's wall-clock time
        bool weekly = false;
        double length = 3600;
    };
    // In the fourth case 08:00 UTC is 09:00 CET, after the changeover, so the zone stays. In the
    // last, 23:30 UTC on the 30th is 01:30 CEST, and two hours later is 02:30 CET inside the
    // repeated hour, so as a weekly event it keeps its zone.
    const Case cases[] = {
        {"Europe/Paris", utc(2027, 10, 31, 0), false},      // 02:00 CEST to 02:00 CET
        {"Europe/Paris", utc(2027, 10, 31, 1, 30), false},  // 02:30 CET, the second pass
        {"America/New_York", utc(2027, 11, 7, 5), false},   // 01:00 EDT to 01:00 EST
        {"Europe/Paris", utc(2027, 10, 31, 8), true},
        {"America/New_York", utc(2027, 11, 7, 4, 30), true, true, 7200},  // 00:30 EDT to 01:30 EST, weekly
        {"Europe/Paris", utc(2027, 10, 30, 23, 30), true, true, 7200},
    };
    const CalCalendarPtr calendar = newCalendar(QStringLiteral("Home"));
    // The independent reader is given each file, a window of a day on either side of the start,
    // and the one occurrence expected in it; verify checks them all after the loop.
    IndependentReader reader;
    for (const Case& c : cases) {
        // Each failure is labelled with the zone and the start in seconds since 1970.
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(c.zone)).arg(c.start.wholeSecondsSince1970()).toStdString());
        CalEventPtr event = timedEvent(calendar, QStringLiteral("Night shift"), c.start, c.length / 3600);
        event->setTimeZone(QString::fromLatin1(c.zone));
        // The weekly cases get two occurrences and are saved with the all-events span, as a
        // series.
        if (c.weekly)
            event->setRecurrenceRule(CalRecurrenceRule::initWeeklyRecurrenceWithInterval(1, {}, CalRecurrenceEnd::recurrenceEndWithOccurrenceCount(2)));
        CalError error;
        ASSERT_TRUE(store->saveEvent(event, c.weekly ? CalSpanAllEvents : CalSpanThisEvent, &error)) << error.text.toStdString();
        const QString path = root() + QLatin1Char('/') + eventFilePath(calendar, event->uid());
        // Whether the start is written in the zone must match the case, in both directions.
        EXPECT_EQ(readBytes(path).contains(QByteArray(QByteArray("DTSTART;TZID=") + c.zone)), c.inZone);
        // A fresh store reads from disk, so start and end come from the written file, not from the
        // running store's memory.
        const CalEventPtr read = CalCalendarStore::create(root())->eventWithUID(event->uid(), Date());
        ASSERT_TRUE(read);
        EXPECT_EQ(read->startDate(), c.start);
        EXPECT_EQ(read->endDate(), c.start.dateByAddingTimeInterval(c.length));
        // The window runs 86400 seconds either side of the start and must hold exactly this one
        // occurrence with the same instants.
        reader.expect(path, c.start.dateByAddingTimeInterval(-86400), c.start.dateByAddingTimeInterval(86400),
                      {{c.start, c.start.dateByAddingTimeInterval(c.length)}});
    }
    reader.verify();
}

// An all-day event is written with dates: the end is the day of the end
// given (its time dropped) and reads back as 00:00 of that day.
TEST_F(CalendarStoreTest, AllDayEventIsWrittenWithDateValues)
{
    // An all-day event from the 5th to 23:59:59 on the 6th.
    const CalCalendarPtr calendar = newCalendar(QStringLiteral("Home"));
    auto event = CalEvent::event();
    event->setCalendar(calendar);
    event->setTitle(QStringLiteral("Holiday"));
    event->setIsAllDay(true);
    event->setStartDate(paris(2014, 3, 5));
    event->setEndDate(paris(2014, 3, 6, 23, 59, 59));
    ASSERT_TRUE(store->saveEvent(event, CalSpanAllEvents));

    const QByteArray bytes = readBytes(root() + QLatin1Char('/') + eventFilePath(calendar, event->uid()));
    // Both ends are written as DATE values, with no time and no zone.
    EXPECT_TRUE(bytes.contains("DTSTART;VALUE=DATE:20140305")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("DTEND;VALUE=DATE:20140306")) << bytes.constData();
    const CalEventPtr read = CalCalendarStore::create(root())->eventWithUID(event->uid(), Date());
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->isAllDay());
    EXPECT_EQ(read->startDate(), paris(2014, 3, 5));
    // The end reads back as midnight starting the 6th, not the 23:59:59 that was given.
    EXPECT_EQ(read->endDate(), paris(2014, 3, 6));
}

// Saving one occurrence of a daily series alone writes a second VEVENT into the series' file.
// Reading back gives that occurrence detached, in place of its original.
TEST_F(CalendarStoreTest, MovedOccurrenceIsASecondVEventThatReplacesItsOriginal)
{
    const CalCalendarPtr calendar = newCalendar(QStringLiteral("Home"));
    CalEventPtr series = timedEvent(calendar, QStringLiteral("Standup"), paris(2014, 3, 3, 9, 0));
    series->setRecurrenceRule(CalRecurrenceRule::initDailyRecurrenceWithInterval(1, CalRecurrenceEnd::recurrenceEndWithOccurrenceCount(5)));
    ASSERT_TRUE(store->saveEvent(series, CalSpanAllEvents));

    // Five daily occurrences, the 3rd to the 7th, fall within this week.
    CalEventList week = eventsBetween(paris(2014, 3, 3), paris(2014, 3, 9, 23, 59, 59));
    ASSERT_EQ(week.size(), 5);
    CalEventPtr third = week[2];
    // occurrence() is the original date of the occurrence: the 5th at 09:00.
    EXPECT_EQ(third->occurrence(), paris(2014, 3, 5, 9, 0));
    third->setStartDate(paris(2014, 3, 5, 15, 0));
    third->setEndDate(paris(2014, 3, 5, 16, 0));
    third->setTitle(QStringLiteral("Standup, later"));
    // Saved with the this-event span, so only this occurrence changes.
    ASSERT_TRUE(store->saveEvent(third, CalSpanThisEvent));

    // The series' file now holds two VEVENTs: the series and the changed occurrence.
    EXPECT_EQ(parseWithLibical(readBytes(root() + QLatin1Char('/') + eventFilePath(calendar, series->uid()))).events, 2);
    week = eventsBetween(paris(2014, 3, 3), paris(2014, 3, 9, 23, 59, 59));
    // Still five: the moved occurrence replaces its original rather than adding to it.
    ASSERT_EQ(week.size(), 5);
    const auto moved = std::find_if(week.begin(), week.end(), [](const CalEventPtr& e) { return e->isDetached(); });
    ASSERT_NE(moved, week.end());
    EXPECT_EQ((*moved)->startDate(), paris(2014, 3, 5, 15, 0));
    EXPECT_EQ((*moved)->occurrence(), paris(2014, 3, 5, 9, 0));
    EXPECT_EQ((*moved)->title(), QStringLiteral("Standup, later"));
    // The detached occurrence still reports the series' daily rule.
    ASSERT_TRUE((*moved)->recurrenceRule());
    EXPECT_EQ((*moved)->recurrenceRule()->recurrenceType(), CalRecurrenceRule::Daily);
    // No occurrence that is not detached remains at the original 09:00 on the 5th.
    for (const CalEventPtr& e : week) {
        if (!e->isDetached()) {
            EXPECT_NE(e->startDate(), paris(2014, 3, 5, 9, 0));
        }
    }
}

// One event of each file: its earliest occurrence in the range, also when a
// changed occurrence moved before the series' first, as the first of its uid
// in the full answer.
TEST_F(CalendarStoreTest, FirstOfEachFileIsTheEarliestOccurrenceInTheRange)
{
    // A daily series from the 3rd, whose third occurrence (the 5th) is moved to 07:00 on the 2nd,
    // before the series' own first. A one-off event in a second file goes beside it.
    const CalCalendarPtr calendar = newCalendar(QStringLiteral("Home"));
    CalEventPtr series = timedEvent(calendar, QStringLiteral("Standup"), paris(2014, 3, 3, 9, 0));
    series->setRecurrenceRule(CalRecurrenceRule::initDailyRecurrenceWithInterval(1, CalRecurrenceEnd::recurrenceEndWithOccurrenceCount(5)));
    ASSERT_TRUE(store->saveEvent(series, CalSpanAllEvents));
    CalEventPtr third = eventsBetween(paris(2014, 3, 3), paris(2014, 3, 9, 23, 59, 59))[2];
    third->setStartDate(paris(2014, 3, 2, 7, 0));
    third->setEndDate(paris(2014, 3, 2, 8, 0));
    ASSERT_TRUE(store->saveEvent(third, CalSpanThisEvent));
    ASSERT_TRUE(store->saveEvent(timedEvent(calendar, QStringLiteral("Dentist"), paris(2014, 3, 4, 8, 0)), CalSpanAllEvents));

    struct Case {
        const char* name;
        Date from;
        Date seriesFirst;
        bool detached;
    };
    // From the 1st, the moved occurrence on the 2nd is the series' earliest and is detached. From
    // the 4th it lies before the range, as does the 3rd, so the earliest is the 4th at 09:00, a
    // plain occurrence.
    const Case cases[] = {{"the moved one first", paris(2014, 3, 1), paris(2014, 3, 2, 7, 0), true},
                          {"the moved one before the range", paris(2014, 3, 4), paris(2014, 3, 4, 9, 0), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CalPredicate predicate = CalCalendarStore::eventPredicateWithStartDate(c.from, paris(2014, 3, 31), {calendar});
        const CalEventList all = store->eventsWithPredicate(predicate);
        // The same predicate with firstOfEachFile set must give one event per file: two files, so
        // two events.
        predicate.firstOfEachFile = true;
        const CalEventList firsts = store->eventsWithPredicate(predicate);
        ASSERT_EQ(firsts.size(), 2);
        for (const CalEventPtr& first : firsts) {
            // find_if takes the first event of this uid in the full answer, so each of the firsts
            // must equal the one the full answer lists first.
            const auto ofUid = std::find_if(all.begin(), all.end(), [&](const CalEventPtr& e) { return e->uid() == first->uid(); });
            ASSERT_NE(ofUid, all.end());
            EXPECT_EQ(first->startDate(), (*ofUid)->startDate());
            EXPECT_EQ(first->occurrence(), (*ofUid)->occurrence());
        }
        const auto ofSeries = std::find_if(firsts.begin(), firsts.end(), [&](const CalEventPtr& e) { return e->uid() == series->uid(); });
        ASSERT_NE(ofSeries, firsts.end());
        EXPECT_EQ((*ofSeries)->startDate(), c.seriesFirst);
        EXPECT_EQ((*ofSeries)->isDetached(), c.detached);
    }
}

// The three spans of a removal on the fourth of five daily occurrences, and
// "future" on the first occurrence, which is the same as all.
TEST_F(CalendarStoreTest, RemovalSpansHideOneEndTheSeriesOrRemoveTheFile)
{
    // left is how many occurrences the query still finds afterwards; fileLeft is whether the
    // series' file remains.
    struct Case {
        const char* name;
        int span;
        int occurrenceIndex;
        int left;
        bool fileLeft;
        bool copied = false;  // another file of the uid beside it
    };
    // Index 3 is the fourth of the five, the 13th. "This" hides it alone (4 left); "future" ends
    // the series before it (3 left); "future" from index 0 and "all" both remove the file.
    const Case cases[] = {{"this", CalSpanThisEvent, 3, 4, true},
                          {"future", CalSpanFutureEvents, 3, 3, true},
                          {"future from the first", CalSpanFutureEvents, 0, 0, false},
                          {"all", CalSpanAllEvents, 3, 0, false},
                          // An old folder merged back: its copy would count next.
                          {"all, with a copy under another name", CalSpanAllEvents, 3, 0, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CalCalendarPtr calendar = newCalendar(QString::fromLatin1(c.name));
        CalEventPtr series = timedEvent(calendar, QStringLiteral("Run"), paris(2014, 3, 10, 7, 0));
        series->setRecurrenceRule(CalRecurrenceRule::initDailyRecurrenceWithInterval(1, CalRecurrenceEnd::recurrenceEndWithOccurrenceCount(5)));
        ASSERT_TRUE(store->saveEvent(series, CalSpanAllEvents));
        // The same bytes, and so the same UID, under a second file name; the store is recreated so
        // that it reads both files.
        if (c.copied) {
            const QByteArray bytes = readBytes(root() + QLatin1Char('/') + eventFilePath(calendar, series->uid()));
            writeBytes(root() + QLatin1Char('/') + eventFilePath(calendar, QStringLiteral("8WQY0-copy")), bytes);
            store = CalCalendarStore::create(root());
        }
        // Occurrences of this uid in this calendar across March, asked afresh each time.
        const auto query = [&] {
            return store->eventsWithPredicate(CalCalendarStore::eventPredicateWithStartDate(
                paris(2014, 3, 1), paris(2014, 3, 31), series->uid(), {calendar}));
        };
        const CalEventList before = query();
        ASSERT_EQ(before.size(), 5);
        CalError error;
        ASSERT_TRUE(store->removeEvent(before[c.occurrenceIndex], c.span, &error)) << error.text.toStdString();
        const CalEventList after = query();
        EXPECT_EQ(after.size(), c.left);
        // Whatever is left, the removed occurrence's original date must not be among it.
        for (const CalEventPtr& e : after) EXPECT_NE(e->occurrence(), before[c.occurrenceIndex]->occurrence());
        EXPECT_EQ(QFileInfo::exists(root() + QLatin1Char('/') + eventFilePath(calendar, series->uid())), c.fileLeft);
        // Removing all must also delete the copy that holds the same uid.
        if (c.copied) {
            EXPECT_FALSE(QFileInfo::exists(root() + QLatin1Char('/') + eventFilePath(calendar, QStringLiteral("8WQY0-copy"))));
        }
        // What a second store reads agrees.
        EXPECT_EQ(CalCalendarStore::create(root())
                      ->eventsWithPredicate(CalCalendarStore::eventPredicateWithStartDate(
                          paris(2014, 3, 1), paris(2014, 3, 31), series->uid(), {calendar}))
                      .size(),
                  c.left);
    }
}

// Saving an occurrence with the future span splits a weekly series into an old and a new one.
// Saving with "all" afterwards moves the new series as a whole.
TEST_F(CalendarStoreTest, SavingFutureEventsContinuesAsANewSeries)
{
    const CalCalendarPtr calendar = newCalendar(QStringLiteral("Home"));
    CalEventPtr series = timedEvent(calendar, QStringLiteral("Class"), paris(2014, 3, 3, 18, 0));
    // Weekly with no end (nullopt), so every Monday in March occurs.
    series->setRecurrenceRule(CalRecurrenceRule::initWeeklyRecurrenceWithInterval(1, {}, std::nullopt));
    ASSERT_TRUE(store->saveEvent(series, CalSpanAllEvents));
    const QString oldUid = series->uid();

    CalEventList march = eventsBetween(paris(2014, 3, 1), paris(2014, 3, 31, 23, 59, 59));
    ASSERT_EQ(march.size(), 5);  // 3, 10, 17, 24, 31
    CalEventPtr third = march[2];
    third->setStartDate(paris(2014, 3, 17, 19, 0));
    third->setEndDate(paris(2014, 3, 17, 20, 0));
    // Saving the 17th with the future span gives it a new uid, starting the new series.
    ASSERT_TRUE(store->saveEvent(third, CalSpanFutureEvents));
    EXPECT_NE(third->uid(), oldUid);

    march = eventsBetween(paris(2014, 3, 1), paris(2014, 3, 31, 23, 59, 59));
    QStringList seen;
    // Labels each occurrence "old" or "new" with its day of the month, in the order of the answer.
    for (const CalEventPtr& e : march)
        seen << QStringLiteral("%1@%2").arg(e->uid() == oldUid ? QStringLiteral("old") : QStringLiteral("new"))
                    .arg(GregorianCalendar::fields(e->startDate()).day);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("old@3"), QStringLiteral("old@10"), QStringLiteral("new@17"),
                                 QStringLiteral("new@24"), QStringLiteral("new@31")}));
    // The occurrences after the moved one take its 19:00 time as well.
    EXPECT_EQ(march[3]->startDate(), paris(2014, 3, 24, 19, 0));

    // "All" on an occurrence moves the whole series by the same amount.
    CalEventPtr fourth = march[3];
    fourth->setStartDate(paris(2014, 3, 24, 20, 0));
    fourth->setEndDate(paris(2014, 3, 24, 21, 0));
    ASSERT_TRUE(store->saveEvent(fourth, CalSpanAllEvents));
    // The new series' master, the 17th, must have moved by the same hour, from 19:00 to 20:00.
    const CalEventPtr master = store->eventWithUID(third->uid(), Date());
    ASSERT_TRUE(master);
    EXPECT_EQ(master->startDate(), paris(2014, 3, 17, 20, 0));
}

TEST_F(CalendarStoreTest, TasksAreSavedReadAndRemoved)
{
    const CalCalendarPtr calendar = newCalendar(QStringLiteral("Errands"));
    auto task = CalTask::task();
    task->setCalendar(calendar);
    task->setTitle(QStringLiteral("Buy bread"));
    // Texts beyond ASCII: the index holds them as UTF-8 side by side.
    task->setNotes(QStringLiteral("Bäckerei – two loaves"));
    task->setUrl(QStringLiteral("https://example.org/brot"));
    // The due date is given in UTC and must read back as the same instant.
    task->setDueDate(utc(2014, 3, 26, 17, 0));
    ASSERT_TRUE(store->saveTask(task));
    ASSERT_FALSE(task->uid().isEmpty());
    // Task files go under Tasks, named by the task's uid.
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("%1/%2.calendar/Tasks/%3.ics").arg(root(), calendar->uid(), task->uid())));

    task->setIsCompleted(true);
    task->setCompletedDate(utc(2014, 3, 26, 18, 0));
    ASSERT_TRUE(store->saveTask(task));
    // A second store reads the completed task, with its completion date, from disk.
    const auto other = CalCalendarStore::create(root());
    const CalTaskList tasks = other->tasksWithPredicate(CalCalendarStore::taskPredicateWithCalendars(other->calendars()));
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_EQ(tasks.first()->title(), QStringLiteral("Buy bread"));
    EXPECT_EQ(tasks.first()->notes(), QStringLiteral("Bäckerei – two loaves"));
    EXPECT_EQ(tasks.first()->url(), QStringLiteral("https://example.org/brot"));
    EXPECT_EQ(tasks.first()->dueDate(), utc(2014, 3, 26, 17, 0));
    EXPECT_TRUE(tasks.first()->isCompleted());
    EXPECT_EQ(tasks.first()->completedDate(), utc(2014, 3, 26, 18, 0));

    // After removal the task is not found; removing it again fails with NotFound.
    ASSERT_TRUE(store->removeTask(task));
    EXPECT_FALSE(store->taskWithUID(task->uid()));
    CalError error;
    EXPECT_FALSE(store->removeTask(task, &error));
    EXPECT_EQ(error.code, CalError::Code::NotFound);
}

// The store refuses what it must not write, and says a failed write failed.
TEST_F(CalendarStoreTest, RefusedAndFailedWritesAreErrorsAndChangeNothing)
{
    // A calendar folder made with false as the last argument reads as not editable.
    makeCalendarFolder(QStringLiteral("READONLY"), QStringLiteral("Holidays"), false);
    const CalCalendarPtr readOnly = store->calendarWithUID(QStringLiteral("READONLY"));
    ASSERT_TRUE(readOnly);
    EXPECT_FALSE(readOnly->isEditable());

    CalError error;
    // Saving into a read-only calendar is refused.
    EXPECT_FALSE(store->saveEvent(timedEvent(readOnly, QStringLiteral("x"), paris(2014, 3, 3, 9)), 0, &error));
    EXPECT_EQ(error.code, CalError::Code::Refused);
    // An event with no calendar is refused in the same way.
    EXPECT_FALSE(store->saveEvent(timedEvent(nullptr, QStringLiteral("x"), paris(2014, 3, 3, 9)), 0, &error));
    EXPECT_EQ(error.code, CalError::Code::Refused);
    // A date no file can hold (the format's writer stops at the year 3000).
    const CalCalendarPtr writable = newCalendar(QStringLiteral("Writable"));
    EXPECT_FALSE(store->saveEvent(timedEvent(writable, QStringLiteral("far"), paris(3500, 1, 1, 9)), 0, &error));
    EXPECT_EQ(error.code, CalError::Code::Refused);
    auto task = CalTask::task();
    // A new task with no calendar is refused.
    EXPECT_FALSE(store->saveTask(task, &error));
    EXPECT_EQ(error.code, CalError::Code::Refused);
    EXPECT_FALSE(store->removeCalendar(readOnly, &error));
    EXPECT_EQ(error.code, CalError::Code::Refused);
    // None of the refused saves left a file in the read-only calendar's Events folder.
    EXPECT_TRUE(QDir(root() + QStringLiteral("/READONLY.calendar/Events")).isEmpty());

    // A calendar whose Events folder is a file: the write fails and says so.
    const CalCalendarPtr broken = newCalendar(QStringLiteral("Broken"));
    const QString events = QStringLiteral("%1/%2.calendar/Events").arg(root(), broken->uid());
    // The Events folder is replaced by a plain file, so writing an event file into it fails.
    ASSERT_TRUE(QDir(events).removeRecursively());
    writeBytes(events, "not a folder");
    const CalEventPtr event = timedEvent(broken, QStringLiteral("Lost?"), paris(2014, 3, 3, 9));
    EXPECT_FALSE(store->saveEvent(event, 0, &error));
    EXPECT_EQ(error.code, CalError::Code::WriteFailed);
    // After the failed write no event appears in the month.
    EXPECT_TRUE(eventsBetween(paris(2014, 3, 1), paris(2014, 3, 31)).isEmpty());
}

// With the variable unset the default location is the data home's "calendars" folder; with it set,
// the location is the variable's path.
TEST_F(CalendarStoreTest, LocationIsNamedByTheEnvironmentOrTheDataHome)
{
    ScopedDataHome home;
    ASSERT_TRUE(home.isValid());
    qunsetenv("ZORAVEL_CALENDAR_STORE");
    EXPECT_EQ(CalCalendarStore::defaultLocation(), home.path() + QStringLiteral("/calendars"));
    // Clearing the default store makes the next call create one at the default location, which
    // creates the folder on disk.
    CalCalendarStore::setDefaultCalendarStore(nullptr);
    const auto userStore = CalCalendarStore::defaultCalendarStore();
    EXPECT_TRUE(QFileInfo(home.path() + QStringLiteral("/calendars")).isDir());
    EXPECT_EQ(userStore->rootPath(), home.path() + QStringLiteral("/calendars"));

    qputenv("ZORAVEL_CALENDAR_STORE", root().toUtf8());
    EXPECT_EQ(CalCalendarStore::defaultLocation(), root());
    // Unset again so that later tests do not see this root as the default location.
    qunsetenv("ZORAVEL_CALENDAR_STORE");
}

}  // namespace

// What the store writes it reads back: the limit is the whole file's (not a
// line's; another program's unfolded line too), and notes that would pass it
// are refused before any write.
TEST_F(CalendarStoreTest, LongNotesRoundTripUpToTheFileLimit)
{
    // Three notes: five million characters of short lines, a single paragraph half that long, and
    // fifteen million characters that must be refused. The one-line file of another program sits
    // beside them throughout.
    const CalCalendarPtr calendar = newCalendar(QStringLiteral("Home"));
    QString lines;
    while (lines.size() < 5'000'000) lines += QStringLiteral("A line of the minutes, with commas; and a backslash \\.\n");
    QString paragraph;
    while (paragraph.size() < 2'500'000) paragraph += QStringLiteral("Déjà vu, 東京 ");
    paragraph += QStringLiteral("fin");  // libical drops a space that ends a text
    // Another program's file, whose DESCRIPTION is one unfolded line several megabytes long.
    const QByteArray unfolded = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\nBEGIN:VEVENT\r\nUID:one-line\r\n"
                                "DTSTART:20140325T090000Z\r\nDESCRIPTION:" + paragraph.toUtf8() + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    writeBytes(root() + QLatin1Char('/') + calendar->uid() + QStringLiteral(".calendar/Events/one-line.ics"), unfolded);
    const struct {
        QString notes;
        bool saved;
    } cases[] = {{lines, true}, {paragraph, true}, {lines + lines + lines, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notes.size());
        CalEventPtr event = timedEvent(calendar, QStringLiteral("Minutes"), paris(2014, 3, 25, 10, 0));
        event->setNotes(c.notes);
        CalError error;
        EXPECT_EQ(store->saveEvent(event, CalSpanThisEvent, &error), c.saved) << error.text.toStdString();
        const auto fresh = CalCalendarStore::create(root());  // reads the files from the disk
        // The files, including the other program's, must all read without error.
        EXPECT_TRUE(fresh->unreadableFiles().isEmpty());
        if (!c.saved) {
            EXPECT_EQ(error.code, CalError::Code::Refused);
            // After the refused save only the other program's event is found in March.
            EXPECT_EQ(fresh->eventsWithPredicate(CalCalendarStore::eventPredicateWithStartDate(
                                                     paris(2014, 3, 1), paris(2014, 4, 1), fresh->calendars()))
                          .size(), 1);  // the other program's alone
            continue;
        }
        // The notes saved and the other program's paragraph must both read back whole; a failure
        // reports the two lengths.
        for (const QString& uid : {event->uid(), QStringLiteral("one-line")}) {
            const CalEventPtr back = fresh->eventWithUID(uid, Date());
            const QString expected = uid == event->uid() ? c.notes : paragraph;
            EXPECT_TRUE(back && back->notes() == expected) << (back ? back->notes().size() : -1) << " of " << expected.size();
        }
        // Each saved case is removed, so the next one starts with the other program's file alone.
        ASSERT_TRUE(store->removeEvent(event, CalSpanAllEvents));
    }
}

// The organizer retitles an item another program changed since it was read,
// and a kill keeps that write from its record. The journal's version of the
// organizer's fields alone is the base at the next start: the other
// program's line stays, and the person's title set back to the one first
// read still counts.
TEST_F(CalendarStoreTest, AWriteThatMergedAnotherProgramsChangeJournalsTheOrganizersFieldsAlone)
{
    const CalCalendarPtr calendar = newCalendar(QStringLiteral("Home"));
    const QString folder = root() + QLatin1Char('/') + calendar->uid() + QStringLiteral(".calendar");
    // The same steps run once for an event file and once for a task file, each named walk.ics.
    for (const bool task : {false, true}) {
        SCOPED_TRACE(task ? "a task" : "an event");
        const QString path = folder + (task ? QStringLiteral("/Tasks/walk.ics") : QStringLiteral("/Events/walk.ics"));
        const QByteArray kind = task ? "VTODO" : "VEVENT";
        // The file as another program writes it: a UID and a title, plus start and end times for
        // the event.
        const QByteArray first = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\nBEGIN:" + kind
                                 + "\r\nUID:walk\r\n"
                                 + (task ? QByteArray() : QByteArray("DTSTART:20140325T090000Z\r\nDTEND:20140325T100000Z\r\n"))
                                 + "SUMMARY:Walk\r\nEND:" + kind + "\r\nEND:VCALENDAR\r\n";
        writeBytes(path, first);
        const auto running = CalCalendarStore::create(root());
        QByteArray journaled, sent;
        // Keeps the bytes of a write to this path that landed, and the version that holds only the
        // organizer's fields.
        running->setWriteJournal([&](const QString& written, const QByteArray& bytes, bool landed, const QByteArray& alone) {
            if (written == path && landed) std::tie(journaled, sent) = std::pair(bytes, alone);
        });
        const CalEventPtr event = task ? nullptr : running->eventWithUID(QStringLiteral("walk"), Date());
        const CalTaskPtr todo = task ? running->taskWithUID(QStringLiteral("walk")) : nullptr;
        ASSERT_TRUE(task ? bool(todo) : bool(event));
        const QByteArray line = task ? "DESCRIPTION:Bring the keys\r\n" : "LOCATION:Garden\r\n";
        const QByteArray titleLine = "SUMMARY:Walk\r\n";
        // While the running store holds the item as first read, another program adds a line after
        // the title.
        writeBytes(path, QByteArray(first).replace(titleLine, QByteArray(titleLine + line)));
        if (task) {
            todo->setTitle(QStringLiteral("Run"));
            ASSERT_TRUE(running->saveTask(todo));
        } else {
            event->setTitle(QStringLiteral("Run"));
            ASSERT_TRUE(running->saveEvent(event, CalSpanThisEvent));
        }
        // The journaled bytes are the bytes now on disk: the other program's line merged with the
        // new title.
        ASSERT_EQ(journaled, readBytes(path));
        EXPECT_TRUE(journaled.contains(line) && journaled.contains("SUMMARY:Run")) << journaled.toStdString();
        // The version with the organizer's fields alone lacks the other program's line but has the
        // new title.
        EXPECT_TRUE(!sent.contains(line) && sent.contains("SUMMARY:Run")) << sent.toStdString();

        const auto next = CalCalendarStore::create(root());
        // The next store takes that version as its base for the item.
        ASSERT_TRUE(next->keepTakenInText(QStringLiteral("walk"), task, sent));
        if (task) {
            const CalTaskPtr again = next->taskWithUID(QStringLiteral("walk"));
            ASSERT_TRUE(again);
            // Against the base ("Run", no extra line), setting the title back to "Walk" is a
            // change, while the emptied field matches the base. So the title is written and the
            // other program's line stays.
            again->setTitle(QStringLiteral("Walk"));
            again->setNotes(QString());
            ASSERT_TRUE(next->saveTask(again));
        } else {
            const CalEventPtr again = next->eventWithUID(QStringLiteral("walk"), Date());
            ASSERT_TRUE(again);
            again->setTitle(QStringLiteral("Walk"));
            again->setLocation(QString());
            ASSERT_TRUE(next->saveEvent(again, CalSpanThisEvent));
        }
        const QByteArray result = readBytes(path);
        EXPECT_TRUE(result.contains("SUMMARY:Walk\r\n") && result.contains(line)) << result.toStdString();
    }
    // A file of the organizer's is journaled as landed: rewritten, once it
    // lands; new, just before (it is there only once landed). A kill before
    // its link or record is kept leaves the text it wrote for the next
    // start, which tells that write from another program's change made on
    // top of it meanwhile.
    const auto running = CalCalendarStore::create(root());
    // Each entry is the file name, whether it landed (1 or 0), and whether the journaled bytes
    // already equal the bytes on disk.
    QStringList noted;
    running->setWriteJournal([&](const QString& written, const QByteArray& bytes, bool landed, const QByteArray&) {
        noted << QStringLiteral("%1 %2 %3").arg(QFileInfo(written).fileName()).arg(landed).arg(bytes == readBytes(written));
    });
    // A timed event at 1395738000 seconds since 1970.
    const CalEventPtr created = timedEvent(calendar, QStringLiteral("Lunch"), Date::dateWithTimeIntervalSince1970(1395738000));
    ASSERT_TRUE(running->saveEvent(created, CalSpanThisEvent));
    created->setTitle(QStringLiteral("Late lunch"));
    ASSERT_TRUE(running->saveEvent(created, CalSpanThisEvent));
    const QString name = QFileInfo(running->eventFilePath(created->uid())).fileName();
    // The new file is noted as landed before it is on disk (0); the rewrite is noted once it has
    // landed (1).
    EXPECT_EQ(noted, QStringList({name + QStringLiteral(" 1 0"), name + QStringLiteral(" 1 1")}));
    // So is each file of a group an export writes at once: one by one, or
    // all in one call where the journal takes a group, before any is linked.
    for (const bool grouped : {false, true}) {
        SCOPED_TRACE(grouped ? "noted as a group" : "noted one by one");
        noted.clear();
        int groups = 0;
        // Notes each file as it is given to the journal, in the same form as above.
        const auto single = [&](const QString& written, const QByteArray& bytes, bool landed, const QByteArray&) {
            noted << QStringLiteral("%1 %2 %3").arg(QFileInfo(written).fileName()).arg(landed).arg(bytes == readBytes(written));
        };
        if (grouped)
            running->setWriteJournal(single, [&](const QList<QPair<QString, QByteArray>>& files) {
                ++groups;
                for (const auto& [written, bytes] : files) single(written, bytes, true, {});
            });
        else
            running->setWriteJournal(single);
        const CalEventList group = {timedEvent(calendar, QStringLiteral("Dinner"), Date::dateWithTimeIntervalSince1970(1395763200)),
                                    timedEvent(calendar, QStringLiteral("Tea"), Date::dateWithTimeIntervalSince1970(1395756000))};
        {
            // Saves two new events inside a write batch, then commits it; each save's error must
            // be ok.
            CalCalendarStore::WriteBatch batch(running);
            for (const CalError& error : running->saveEvents(group, CalSpanThisEvent)) EXPECT_TRUE(error.ok()) << error.text.toStdString();
            EXPECT_TRUE(batch.commit());
        }
        QStringList expected;
        for (const CalEventPtr& event : group)
            expected << QFileInfo(running->eventFilePath(event->uid())).fileName() + QStringLiteral(" 1 0");
        // Both lists are sorted, so the order in which the files are noted does not matter.
        noted.sort();
        expected.sort();
        EXPECT_EQ(noted, expected);
        // The group callback must run exactly once when set, and never otherwise.
        EXPECT_EQ(groups, grouped ? 1 : 0);
    }
}
