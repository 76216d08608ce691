#include "ICalendarFile.h"
#include "ICalendarFileShared.h"

#include "GregorianCalendar.h"

#include <QSet>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace ICalendarFileShared;

namespace {

QList<short> encodedList(const short* values, int size)
{
    QList<short> list;
    for (int i = 0; i < size && values[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) list << values[i];
    return list;
}

// Whether every month a monthly rule reaches from the start's month, every
// interval months, has the start's day in every year.
bool everyMonthReachedHolds(int startMonth, int interval, int day)
{
    static constexpr int shortest[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int step = std::max(1, interval);
    for (int k = 0; k < 12; ++k)
        if (shortest[(startMonth - 1 + k * step) % 12] < day) return false;
    return true;
}

// Whether one of the organizer's four rules, repeated from the start as the
// organizer repeats it, gives the days the file's rule gives: the same
// day of the month or of the year, one weekday of a week of the month (the
// last only from a fifth one, which the organizer repeats as the last),
// weeks that begin on Sunday. A rule with parts none of them has (BYSETPOS,
// a yearly weekday, the last day of a month) it cannot hold. Nor, in
// another program's file, a day some month or year it reaches lacks: the
// organizer steps the 31st to a month's last day and 29 February to
// 1 March, where the file's rule skips that month or year (and its COUNT
// counts only the occurrences that exist).
bool organizerHolds(const icalrecurrencetype& recurrence, const icaltimetype& start, const QList<int>& weekdays,
                    const QList<CalNthWeekDay>& nthWeekdays, const QList<int>& monthDays, const QList<int>& months,
                    bool organizersOwn)
{
    const icalrecurrencetype_frequency freq = recurrence.freq;
    if (freq != ICAL_DAILY_RECURRENCE && freq != ICAL_WEEKLY_RECURRENCE && freq != ICAL_MONTHLY_RECURRENCE
        && freq != ICAL_YEARLY_RECURRENCE)
        return true;  // the organizer has no rule of that frequency at all
    if (!encodedList(recurrence.by_set_pos, ICAL_BY_SETPOS_SIZE).isEmpty()
        || !encodedList(recurrence.by_year_day, ICAL_BY_YEARDAY_SIZE).isEmpty()
        || !encodedList(recurrence.by_week_no, ICAL_BY_WEEKNO_SIZE).isEmpty()
        || !encodedList(recurrence.by_hour, ICAL_BY_HOUR_SIZE).isEmpty()
        || !encodedList(recurrence.by_minute, ICAL_BY_MINUTE_SIZE).isEmpty()
        || !encodedList(recurrence.by_second, ICAL_BY_SECOND_SIZE).isEmpty())
        return false;
    if (!usableFields(start)) return true;  // nothing to compare with: read as it says
    const int startDay = start.day;
    const int startWeekday = icaltime_day_of_week(start);  // 1 Sunday .. 7 Saturday
    switch (freq) {
    case ICAL_DAILY_RECURRENCE:
        // Every day, or every week on the listed weekdays.
        return nthWeekdays.isEmpty() && monthDays.isEmpty() && months.isEmpty()
               && (weekdays.isEmpty() || recurrence.interval <= 1);
    case ICAL_WEEKLY_RECURRENCE: {
        if (!nthWeekdays.isEmpty() || !monthDays.isEmpty() || !months.isEmpty()) return false;
        // Every other week, the organizer's weeks begin on Sunday: weeks that
        // begin on another day group the same days only where the start and
        // every listed day lie on one side of that day (Monday weeks put a
        // Sunday with the days before it, Wednesday weeks a Monday).
        if (recurrence.interval <= 1) return true;
        const int weekStart = recurrence.week_start == ICAL_NO_WEEKDAY ? ICAL_SUNDAY_WEEKDAY : int(recurrence.week_start);
        const bool startSide = startWeekday >= weekStart;
        for (int weekday : weekdays)
            if ((weekday >= weekStart) != startSide) return false;
        return true;
    }
    case ICAL_MONTHLY_RECURRENCE:
        if (!weekdays.isEmpty() || !months.isEmpty()) return false;
        if (!nthWeekdays.isEmpty()) {
            if (nthWeekdays.size() > 1 || !monthDays.isEmpty()) return false;
            const CalNthWeekDay nth = nthWeekdays.first();
            if (nth.dayOfTheWeek != startWeekday) return false;
            if (nth.weekNumber == -1) return startDay > 28;
            return nth.weekNumber >= 1 && nth.weekNumber <= 4 && (startDay - 1) / 7 + 1 == nth.weekNumber;
        }
        if (!monthDays.isEmpty() && (monthDays.size() > 1 || monthDays.first() != startDay)) return false;
        return organizersOwn || everyMonthReachedHolds(start.month, recurrence.interval, startDay);
    default:  // yearly
        if (!weekdays.isEmpty() || !nthWeekdays.isEmpty()) return false;
        if (!monthDays.isEmpty() && (monthDays.size() > 1 || monthDays.first() != startDay)) return false;
        if (!months.isEmpty() && (months.size() > 1 || months.first() != start.month)) return false;
        return organizersOwn || start.month != 2 || startDay < 29;
    }
}

// Whether the calendar object holding a component is the store's own
// writing (its PRODID), whose rules repeat as the organizer steps them.
bool writtenByOrganizer(icalcomponent* component)
{
    icalcomponent* calendar = component ? icalcomponent_get_parent(component) : nullptr;
    icalproperty* product = calendar ? icalcomponent_get_first_property(calendar, ICAL_PRODID_PROPERTY) : nullptr;
    const char* id = product ? icalproperty_get_prodid(product) : nullptr;
    return id && QByteArray(id).trimmed() == ICalendarFile::ownProductId;
}

}  // namespace

namespace {

// Weekdays whose every ordinal the period cannot hold: a sixth Thursday of
// a month, a 54th Monday of a year, any ordinal in a daily rule (libical
// never matches one there), and the days above. No date ever matches, and
// libical searches up to its last year for one: a second or more for each
// read of the file.
// How many values a BY list holds.
int countOf(const short* values, int size)
{
    int count = 0;
    while (count < size && values[count] != ICAL_RECURRENCE_ARRAY_MAX) ++count;
    return count;
}

// Days of a month no month named holds (the 31st of April, the 30th of
// February), or positions past the most days a period can give
// (BYSETPOS=6 of the Thursdays of a month): no date ever matches either.
bool dayNeverOccurs(const icalrecurrencetype& recurrence)
{
    const bool monthly = recurrence.freq == ICAL_MONTHLY_RECURRENCE, yearly = recurrence.freq == ICAL_YEARLY_RECURRENCE;
    const int months = countOf(recurrence.by_month, ICAL_BY_MONTH_SIZE);
    const int monthDays = countOf(recurrence.by_month_day, ICAL_BY_MONTHDAY_SIZE);
    const int weekdays = countOf(recurrence.by_day, ICAL_BY_DAY_SIZE);
    const bool dayListsOnly = countOf(recurrence.by_year_day, ICAL_BY_YEARDAY_SIZE) == 0
                              && countOf(recurrence.by_week_no, ICAL_BY_WEEKNO_SIZE) == 0;
    if ((monthly || yearly) && dayListsOnly && months > 0 && monthDays > 0 && weekdays == 0) {
        static constexpr int longest[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        bool any = false;
        for (int m = 0; m < months && !any; ++m)
            for (int d = 0; d < monthDays && !any; ++d) {
                const int month = recurrence.by_month[m], day = recurrence.by_month_day[d];
                any = month < 1 || month > 12 || (day != 0 && std::abs(day) <= longest[month - 1]);
            }
        if (!any) return true;
    }
    const int positions = countOf(recurrence.by_set_pos, ICAL_BY_SETPOS_SIZE);
    if (positions == 0 || !dayListsOnly || countOf(recurrence.by_hour, ICAL_BY_HOUR_SIZE) > 0
        || countOf(recurrence.by_minute, ICAL_BY_MINUTE_SIZE) > 0 || countOf(recurrence.by_second, ICAL_BY_SECOND_SIZE) > 0)
        return false;
    int most = 0;
    if (recurrence.freq == ICAL_DAILY_RECURRENCE) most = 1;
    else if (recurrence.freq == ICAL_WEEKLY_RECURRENCE) most = weekdays > 0 ? weekdays : 1;
    else if (monthly && monthDays > 0 && weekdays == 0) most = monthDays;
    else if (monthly && weekdays > 0 && monthDays == 0) {
        // The second Tuesday is one day of a month; Tuesdays are up to five.
        for (int i = 0; i < weekdays; ++i) most += icalrecurrencetype_day_position(recurrence.by_day[i]) != 0 ? 1 : 5;
    }
    else return false;
    for (int i = 0; i < positions; ++i)
        if (std::abs(int(recurrence.by_set_pos[i])) <= most) return false;
    return true;
}

// A monthly rule on days of the month that are only ever other weeks than
// its weekdays' ordinals name (the second Wednesday on the 2nd): no month
// of 28 to 31 days gives one.
bool weekdayNeverOnMonthDay(const icalrecurrencetype& recurrence)
{
    const int weekdays = countOf(recurrence.by_day, ICAL_BY_DAY_SIZE);
    const int monthDays = countOf(recurrence.by_month_day, ICAL_BY_MONTHDAY_SIZE);
    if (recurrence.freq != ICAL_MONTHLY_RECURRENCE || weekdays == 0 || monthDays == 0) return false;
    for (int length = 28; length <= 31; ++length)
        for (int w = 0; w < weekdays; ++w) {
            const int position = icalrecurrencetype_day_position(recurrence.by_day[w]);
            if (position == 0) return false;
            // The days of the month that weekday's ordinal can fall on.
            const int first = position > 0 ? 7 * (position - 1) + 1 : length + 7 * position + 1;
            for (int d = 0; d < monthDays; ++d) {
                const int listed = recurrence.by_month_day[d];
                const int day = listed > 0 ? listed : length + listed + 1;
                if (day >= first && day < first + 7 && day >= 1 && day <= length) return false;
            }
        }
    return true;
}

bool ruleNeverOccurs(const icalrecurrencetype& recurrence)
{
    if (dayNeverOccurs(recurrence) || weekdayNeverOnMonthDay(recurrence)) return true;
    if (recurrence.by_day[0] == ICAL_RECURRENCE_ARRAY_MAX) return false;
    int most = 0;
    switch (recurrence.freq) {
    case ICAL_DAILY_RECURRENCE:
        break;
    case ICAL_MONTHLY_RECURRENCE:
        most = 5;
        break;
    case ICAL_YEARLY_RECURRENCE:
        if (recurrence.by_week_no[0] != ICAL_RECURRENCE_ARRAY_MAX) return false;
        most = recurrence.by_month[0] != ICAL_RECURRENCE_ARRAY_MAX ? 5 : 53;
        break;
    default:
        return false;
    }
    for (int i = 0; i < ICAL_BY_DAY_SIZE && recurrence.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        const int position = icalrecurrencetype_day_position(recurrence.by_day[i]);
        if (position == 0 || std::abs(position) <= most) return false;
    }
    return true;
}

}  // namespace

namespace ICalendarFileShared {

bool ruleMayRunAway(const icalrecurrencetype& recurrence)
{
    if (recurrence.freq != ICAL_HOURLY_RECURRENCE && recurrence.freq != ICAL_MINUTELY_RECURRENCE
        && recurrence.freq != ICAL_SECONDLY_RECURRENCE)
        return ruleNeverOccurs(recurrence);
    const auto names = [](const short* values) { return values[0] != ICAL_RECURRENCE_ARRAY_MAX; };
    return names(recurrence.by_day) || names(recurrence.by_month_day) || names(recurrence.by_year_day)
           || names(recurrence.by_week_no) || names(recurrence.by_month);
}

bool usableFields(const icaltimetype& time)
{
    return !icaltime_is_null_time(time) && time.year >= 1 && time.year <= latestWritableYear && time.month >= 1
           && time.month <= 12 && time.day >= 1 && time.day <= 31 && time.hour >= 0 && time.hour <= 23
           && time.minute >= 0 && time.minute <= 59 && time.second >= 0 && time.second <= 60;
}

// The instant of a time value: a DATE at 00:00 in the system zone, a "Z" time
// in UTC, a time with a TZID in that zone (its IANA zone, or the file's own
// definition; the system zone when neither, logged), a floating time in the
// system zone.
// One UTC zone shared by every time read: each QTimeZone::utc() is an
// allocation of its own, which every event of a large store kept.
static const QTimeZone& sharedUtc()
{
    static const QTimeZone utc = QTimeZone::utc();
    return utc;
}

ReadTime readTime(icalproperty* property, const icaltimetype& time, QStringList* problems)
{
    ReadTime read;
    if (!usableFields(time)) return read;
    read.isDate = time.is_date;
    if (time.is_date) {
        read.zone = GregorianCalendar::systemZone();
    } else if (icaltime_is_utc(time)) {
        read.zone = sharedUtc();
        read.utc = true;
    } else if (icalparameter* parameter = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER)) {
        const QString name = tzidOf(property, parameter);
        const FileZone zone = fileZoneOf(property, name);
        if (zone.zone.isValid()) {
            read.zone = zone.zone;
            read.tzid = zone.iana;
        } else if (zone.foreign) {
            read.zone = GregorianCalendar::systemZone();
            read.foreign = zone.foreign;
            read.instant = zone.foreign->instant(time.year, time.month, time.day, time.hour, time.minute, time.second);
            return read;
        } else {
            read.zone = GregorianCalendar::systemZone();
            read.unknownZone = true;
            problems->append(QStringLiteral("the zone \"%1\" is unknown; read in the system time zone").arg(name));
        }
    } else {
        read.zone = GregorianCalendar::systemZone();
    }
    read.instant = GregorianCalendar::dateFromFields(time.year, time.month, time.day, time.is_date ? 0 : time.hour,
                                                     time.is_date ? 0 : time.minute,
                                                     time.is_date ? 0 : time.second, read.zone);
    return read;
}

Date untilInstant(const icaltimetype& until, bool ofAllDaySeries)
{
    if (!usableFields(until)) return Date();
    // All-day occurrences are days of the system zone: an instant of UTC
    // would end such a series a day later east of UTC than west of it.
    const QTimeZone zone = icaltime_is_utc(until) && !ofAllDaySeries ? sharedUtc() : GregorianCalendar::systemZone();
    if (until.is_date || ofAllDaySeries)
        return GregorianCalendar::dateFromFields(until.year, until.month, until.day, 23, 59, 59, zone);
    return GregorianCalendar::dateFromFields(until.year, until.month, until.day, until.hour, until.minute,
                                             until.second, zone);
}

icaltimetype wallTime(const Date& date, const QTimeZone& zone, bool isDate)
{
    const DateFields fields = GregorianCalendar::fields(date, zone);
    icaltimetype time = icaltime_null_time();
    time.year = fields.year;
    time.month = fields.month;
    time.day = fields.day;
    time.is_date = isDate;
    if (!isDate) {
        time.hour = fields.hour;
        time.minute = fields.minute;
        time.second = fields.second;
    }
    return time;
}

// The end of a VEVENT: its DTEND, else its start plus its DURATION, else
// its start (the next day for an all-day event); never before its start.
Date endOf(icalcomponent* component, const Date& start, bool allDay, QStringList* problems)
{
    Date end;
    if (icalproperty* endProperty = icalcomponent_get_first_property(component, ICAL_DTEND_PROPERTY))
        end = readTime(endProperty, icalproperty_get_dtend(endProperty), problems).instant;
    if (!end) {
        if (icalproperty* durationProperty = icalcomponent_get_first_property(component, ICAL_DURATION_PROPERTY)) {
            const icaldurationtype duration = icalproperty_get_duration(durationProperty);
            if (allDay && !duration.is_neg && start) {
                // The days of an all-day event are days of the calendar: P1D
                // from the day the clocks go back (25 hours) or forward (23)
                // ends at the next midnight, as its DTEND would, not an hour
                // before or after it.
                const DateFields f = GregorianCalendar::fields(start);
                end = GregorianCalendar::dateFromFields(f.year, f.month, f.day + qint64(duration.weeks) * 7 + duration.days,
                                                        f.hour + duration.hours, f.minute + duration.minutes,
                                                        f.second + duration.seconds);
            } else {
                end = start.dateByAddingTimeInterval(std::max(0, icaldurationtype_as_int(duration)));
            }
        } else {
            end = start;
        }
    }
    // An all-day event lasts at least its day: a DTEND equal to its DTSTART
    // (as some programs write a one-day event) is read as the day after.
    if (allDay && !(end > start)) end = GregorianCalendar::dateOnDayOf(start, 86400);
    if (end < start) end = start;
    return end;
}

bool startFloats(icalcomponent* event)
{
    icalproperty* start = event ? icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY) : nullptr;
    if (!start || icalproperty_get_first_parameter(start, ICAL_TZID_PARAMETER)) return false;
    const icaltimetype time = icalproperty_get_dtstart(start);
    return !time.is_date && !icaltime_is_utc(time);
}

icaltimetype exceptionTime(icalproperty* exdate, bool ofFloatingStart)
{
    icaltimetype time = icalproperty_get_exdate(exdate);
    if (ofFloatingStart && !time.is_date && icaltime_is_utc(time) && !icalproperty_get_first_parameter(exdate, ICAL_TZID_PARAMETER))
        time.zone = nullptr;
    return time;
}

std::optional<CalRecurrenceRule> ruleOf(const icalrecurrencetype& recurrence, const icaltimetype& start, bool organizersOwn)
{
    std::optional<CalRecurrenceEnd> end;
    if (!icaltime_is_null_time(recurrence.until)) {
        const Date until = untilInstant(recurrence.until, start.is_date);
        if (until) end = CalRecurrenceEnd::recurrenceEndWithEndDate(until);
    } else if (recurrence.count > 0) {
        end = CalRecurrenceEnd::recurrenceEndWithOccurrenceCount(recurrence.count);
    }
    const int interval = recurrence.interval;
    QList<int> weekdays;
    QList<CalNthWeekDay> nthWeekdays;
    for (short day : encodedList(recurrence.by_day, ICAL_BY_DAY_SIZE)) {
        const int weekday = icalrecurrencetype_day_day_of_week(day);
        const int position = icalrecurrencetype_day_position(day);
        if (weekday < 1 || weekday > 7) continue;
        if (position == 0)
            weekdays << weekday;
        else
            nthWeekdays << CalNthWeekDay{weekday, position};
    }
    QList<int> monthDays;
    for (short day : encodedList(recurrence.by_month_day, ICAL_BY_MONTHDAY_SIZE)) monthDays << day;
    QList<int> months;
    for (short month : encodedList(recurrence.by_month, ICAL_BY_MONTH_SIZE)) months << month;

    if (!organizerHolds(recurrence, start, weekdays, nthWeekdays, monthDays, months, organizersOwn)) {
        const CalRecurrenceRule::Type frequency = recurrence.freq == ICAL_DAILY_RECURRENCE     ? CalRecurrenceRule::Daily
                                                  : recurrence.freq == ICAL_WEEKLY_RECURRENCE  ? CalRecurrenceRule::Weekly
                                                  : recurrence.freq == ICAL_MONTHLY_RECURRENCE ? CalRecurrenceRule::Monthly
                                                                                               : CalRecurrenceRule::Yearly;
        return CalRecurrenceRule::initOtherRecurrenceWithInterval(interval, end, frequency);
    }

    switch (recurrence.freq) {
    case ICAL_DAILY_RECURRENCE:
        // Every day of a few weekdays is every week on them (the start
        // still being the first occurrence either way).
        if (interval <= 1 && !weekdays.isEmpty() && nthWeekdays.isEmpty() && monthDays.isEmpty() && months.isEmpty())
            return CalRecurrenceRule::initWeeklyRecurrenceWithInterval(1, weekdays, end);
        return CalRecurrenceRule::initDailyRecurrenceWithInterval(interval, end);
    case ICAL_WEEKLY_RECURRENCE:
        return CalRecurrenceRule::initWeeklyRecurrenceWithInterval(interval, weekdays, end);
    case ICAL_MONTHLY_RECURRENCE:
        if (!nthWeekdays.isEmpty())
            return CalRecurrenceRule::initMonthlyRecurrenceWithInterval(interval, nthWeekdays.first().dayOfTheWeek,
                                                                        nthWeekdays.first().weekNumber, end);
        return CalRecurrenceRule::initMonthlyRecurrenceWithInterval(interval, monthDays, end);
    case ICAL_YEARLY_RECURRENCE:
        return CalRecurrenceRule::initYearlyRecurrenceWithInterval(interval, months, end);
    case ICAL_NO_RECURRENCE: return std::nullopt;
    default:
        // A frequency the organizer does not map: the store still expands it
        // from the file's own text.
        return CalRecurrenceRule::initOtherRecurrenceWithInterval(interval, end);
    }
}

// A weekday's ordinal means something only in a month or a year; a weekly
// or daily rule with one ("BYDAY=2TH") is read, as other readers read it,
// as that weekday (libical would count it within each week or not at all).
void withoutOrdinalsOutsideMonthsAndYears(icalrecurrencetype* recurrence)
{
    if (recurrence->freq == ICAL_MONTHLY_RECURRENCE || recurrence->freq == ICAL_YEARLY_RECURRENCE) return;
    int kept = 0;
    for (int i = 0; i < ICAL_BY_DAY_SIZE && recurrence->by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        const short day = short(icalrecurrencetype_day_day_of_week(recurrence->by_day[i]));
        if (std::find(recurrence->by_day, recurrence->by_day + kept, day) == recurrence->by_day + kept)
            recurrence->by_day[kept++] = day;
    }
    if (kept < ICAL_BY_DAY_SIZE) recurrence->by_day[kept] = ICAL_RECURRENCE_ARRAY_MAX;
}

std::optional<CalRecurrenceRule> ruleOfEvent(icalcomponent* event, QList<QByteArray>* texts)
{
    QList<icalrecurrencetype> rules;
    QList<QByteArray> written;
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY)) {
        icalrecurrencetype recurrence = icalproperty_get_rrule(p);
        withoutOrdinalsOutsideMonthsAndYears(&recurrence);
        char* text = icalrecurrencetype_as_string_r(&recurrence);
        const QByteArray ruleText(text ? text : "");
        icalmemory_free_buffer(text);
        if (recurrence.freq == ICAL_NO_RECURRENCE || written.contains(ruleText)) continue;
        rules << recurrence;
        written << ruleText;
    }
    if (texts) *texts = written;
    if (rules.isEmpty()) return std::nullopt;
    icalproperty* startProperty = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    const icaltimetype start = startProperty ? icalproperty_get_dtstart(startProperty) : icaltime_null_time();
    const bool own = writtenByOrganizer(event);
    if (rules.size() == 1) {
        const std::optional<CalRecurrenceRule> rule = ruleOf(rules.first(), start, own);
        // A rule that ends before its start gives the start alone, which is
        // always the first occurrence; the organizer's own series would end
        // before it and show nothing, so it holds no such rule.
        const std::optional<CalRecurrenceEnd> end = rule ? rule->recurrenceEnd() : std::nullopt;
        if (!end || !end->usesEndDate() || rule->recurrenceType() == CalRecurrenceRule::Other) return rule;
        QStringList ignored;
        const Date first = readTime(startProperty, start, &ignored).instant;
        if (!first || !(end->endDate() < first)) return rule;
        return CalRecurrenceRule::initOtherRecurrenceWithInterval(rule->recurrenceInterval(), end,
                                                                  CalRecurrenceRule::Type(rule->recurrenceType()));
    }
    // Several rules: the series is their union (RFC 5545), which no rule of
    // the organizer holds; the store expands every one of them.
    const std::optional<CalRecurrenceRule> first = ruleOf(rules.first(), start, own);
    if (!first) return std::nullopt;
    return CalRecurrenceRule::initOtherRecurrenceWithInterval(first->recurrenceInterval(), std::nullopt,
                                                              first->recurrenceType() == CalRecurrenceRule::Other
                                                                  ? first->otherFrequency()
                                                                  : CalRecurrenceRule::Type(first->recurrenceType()));
}

Date recurrenceIdOf(icalproperty* property, bool ofAllDaySeries, QStringList* problems)
{
    const icaltimetype time = icalproperty_get_recurrenceid(property);
    if (!ofAllDaySeries || time.is_date || !usableFields(time)) return readTime(property, time, problems).instant;
    return GregorianCalendar::dateFromFields(time.year, time.month, time.day, 0, 0, 0, GregorianCalendar::systemZone());
}

bool supersedes(icalcomponent* later, icalcomponent* earlier)
{
    return icalcomponent_get_sequence(later) >= icalcomponent_get_sequence(earlier);
}

icalcomponent* masterOfEvents(const QList<icalcomponent*>& events)
{
    icalcomponent* master = nullptr;
    for (icalcomponent* event : events)
        if (!icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY) && (!master || supersedes(event, master)))
            master = event;
    return master;
}

}  // namespace ICalendarFileShared

namespace {

// Other programs call one occurrence of a series off by a changed
// occurrence with this status (and keep it in the file).
bool isCancelled(icalcomponent* component)
{
    icalproperty* status = icalcomponent_get_first_property(component, ICAL_STATUS_PROPERTY);
    return status && icalproperty_get_status(status) == ICAL_STATUS_CANCELLED;
}

bool readEvent(icalcomponent* component, ICalEventData* event, QStringList* problems, const QString& uidWhenNone)
{
    event->uid = propertyText(component, ICAL_UID_PROPERTY);
    if (event->uid.isEmpty() && !icalcomponent_get_first_property(component, ICAL_UID_PROPERTY)) event->uid = uidWhenNone;
    if (event->uid.isEmpty()) {
        problems->append(QStringLiteral("an event without UID is skipped"));
        return false;
    }
    if (!usableUid(event->uid)) {
        problems->append(QStringLiteral("an event whose UID holds control characters is skipped"));
        return false;
    }
    icalproperty* startProperty = icalcomponent_get_first_property(component, ICAL_DTSTART_PROPERTY);
    const ReadTime start =
        startProperty ? readTime(startProperty, icalproperty_get_dtstart(startProperty), problems) : ReadTime();
    if (!start.instant) {
        problems->append(QStringLiteral("the event %1 has no usable DTSTART and is skipped").arg(event->uid));
        return false;
    }
    event->start = start.instant;
    event->allDay = start.isDate;
    event->timeZone = start.tzid;
    event->wallZone = start.zone;
    event->inUTC = start.utc;
    event->wallForeign = start.foreign;
    event->title = propertyText(component, ICAL_SUMMARY_PROPERTY);
    event->location = propertyText(component, ICAL_LOCATION_PROPERTY);
    event->notes = propertyText(component, ICAL_DESCRIPTION_PROPERTY);
    event->url = propertyText(component, ICAL_URL_PROPERTY);
    event->cancelled = isCancelled(component);
    event->sequence = icalcomponent_get_sequence(component);

    event->end = endOf(component, event->start, event->allDay, problems);

    event->rule = ruleOfEvent(component, &event->ruleTexts);
    if (event->ruleTexts.size() > 1)
        problems->append(QStringLiteral("the event %1 repeats by %2 rules together; shown as they give it, kept as they stand")
                             .arg(event->uid)
                             .arg(event->ruleTexts.size()));
    const bool floats = startFloats(component);
    for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(component, ICAL_EXDATE_PROPERTY)) {
        const Date date = readTime(p, exceptionTime(p, floats), problems).instant;
        if (date) event->exceptionDates << date;
    }
    for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(component, ICAL_RDATE_PROPERTY)) {
        // A period's start is its date; its own end is not kept.
        const icaldatetimeperiodtype value = icalproperty_get_rdate(p);
        const icaltimetype time = icaltime_is_null_time(value.time) ? value.period.start : value.time;
        const Date date = readTime(p, time, problems).instant;
        if (date) event->recurrenceDates << date;
    }
    if (icalproperty* p = icalcomponent_get_first_property(component, ICAL_RECURRENCEID_PROPERTY)) {
        event->recurrenceId = recurrenceIdOf(p, false, problems);
        if (icalparameter* range = icalproperty_get_first_parameter(p, ICAL_RANGE_PARAMETER))
            event->thisAndFuture = icalparameter_get_range(range) == ICAL_RANGE_THISANDFUTURE;
        if (!event->recurrenceId) {
            problems->append(QStringLiteral("a changed occurrence of %1 has no usable RECURRENCE-ID").arg(event->uid));
            return false;
        }
    }
    return true;
}

// The events of a parsed file (or of a document in memory); root stays the caller's.
// Of two masters, or two changes of one occurrence, the one with the
// higher SEQUENCE counts, the later one in the file when they are equal, as
// other readers take them; the other stays in the file as it is.
std::optional<ICalEventFileData> eventsOfRoot(icalcomponent* root, QString* problem, const QString& uidWhenNone = {})
{
    const ICalForeignZone::ReadMemo zones;
    QStringList problems;
    QList<std::pair<icalcomponent*, ICalEventData>> read;
    for (icalcomponent* component : componentsOf(root, ICAL_VEVENT_COMPONENT)) {
        ICalEventData event;
        if (readEvent(component, &event, &problems, uidWhenNone)) read.append({component, event});
    }
    ICalEventFileData file;
    // The file is its master's: changed occurrences may come first, and one
    // of another uid among them must not take the file over.
    const auto master = std::find_if(read.cbegin(), read.cend(), [](const auto& e) { return !e.second.recurrenceId; });
    if (master != read.cend()) file.uid = master->second.uid;
    else if (!read.isEmpty()) file.uid = read.first().second.uid;
    QList<icalcomponent*> own;
    for (const auto& [component, event] : read) {
        if (event.uid == file.uid) own << component;
        else problems << QStringLiteral("an event of another uid (%1) is kept in the file as it is, not shown").arg(event.uid);
    }
    icalcomponent* masterComponent = masterOfEvents(own);
    QHash<qint64, icalcomponent*> changeOf;  // the component that counts for each occurrence
    for (const auto& [component, event] : read) {
        if (event.uid != file.uid) continue;
        if (component == masterComponent) {
            file.master = event;
        } else if (!event.recurrenceId) {
            problems << QStringLiteral("a superseded master of %1 (a lower or equal SEQUENCE before another) is kept, not shown").arg(event.uid);
        }
    }
    for (const auto& [component, event] : read) {
        if (event.uid != file.uid || !event.recurrenceId) continue;
        ICalEventData change = event;
        // An all-day series' change names its day, whatever time of day
        // (00:00 in UTC, say) its RECURRENCE-ID gives.
        if (file.master && file.master->allDay) {
            QStringList ignored;
            change.recurrenceId = recurrenceIdOf(icalcomponent_get_first_property(component, ICAL_RECURRENCEID_PROPERTY), true, &ignored);
        }
        const qint64 occurrence = key(change.recurrenceId);
        icalcomponent*& counted = changeOf[occurrence];
        if (counted && !supersedes(component, counted)) {
            problems << QStringLiteral("a superseded change of %1 (its occurrence changed twice) is kept, not shown").arg(event.uid);
            continue;
        }
        if (counted) {
            problems << QStringLiteral("a superseded change of %1 (its occurrence changed twice) is kept, not shown").arg(event.uid);
            file.overrides.removeIf([occurrence](const ICalEventData& e) { return key(e.recurrenceId) == occurrence; });
        }
        counted = component;
        file.overrides << change;
    }
    if (file.uid.isEmpty()) problems.prepend(QStringLiteral("no usable VEVENT"));
    problems.removeDuplicates();
    if (problem) *problem = problems.join(QStringLiteral("; "));
    if (file.uid.isEmpty()) return std::nullopt;
    return file;
}

// The uid eventsOfRoot reads a file under: its first readable master's,
// else its first readable event's. Found without reading every change of a
// series that holds thousands.
QString storeUidOfRoot(icalcomponent* root, const QString& uidWhenNone)
{
    const ICalForeignZone::ReadMemo zones;
    QStringList ignored;
    QString firstRead;
    for (icalcomponent* component : componentsOf(root, ICAL_VEVENT_COMPONENT)) {
        ICalEventData event;
        if (!readEvent(component, &event, &ignored, uidWhenNone)) continue;
        if (!event.recurrenceId) return event.uid;
        if (firstRead.isNull()) firstRead = event.uid;
    }
    return firstRead;
}

}  // namespace

std::optional<ICalEventFileData> ICalendarFile::readEvents(const QByteArray& bytes, QString* problem,
                                                          const QString& uidWhenNone)
{
    prepareLibical();
    icalcomponent* root = parseText(bytes);
    if (!root) {
        if (problem) *problem = QStringLiteral("not an iCalendar file");
        return std::nullopt;
    }
    auto file = eventsOfRoot(root, problem, uidWhenNone);
    icalcomponent_free(root);
    return file;
}

std::optional<ICalEventFileData> ICalendarFile::events(QString* problem) const
{
    prepareLibical();
    return eventsOfRoot(m_root, problem);
}

namespace {

// One value of a date property in the text form the sync's date reader
// takes; a list value ("a,b") gives one text per date.
QStringList dateTexts(icalproperty* property)
{
    QStringList texts;
    if (!property) return texts;
    const char* raw = icalproperty_get_value_as_string(property);
    if (!raw) return texts;
    QString prefix;
    std::shared_ptr<const ICalForeignZone> foreign;
    const icalvalue* value = icalproperty_get_value(property);
    if (value && icalvalue_isa(value) == ICAL_DATE_VALUE) {
        // A day has no zone, whatever parameter it carries.
        prefix = QStringLiteral("VALUE=DATE:");
    } else if (icalparameter* parameter = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER)) {
        // The sync's reader knows the zone table's names alone: a Windows id
        // or a producer's prefix goes by the IANA zone it stands for, and a
        // zone only the file defines by the instant its definition gives, as
        // the store reads them. Only a name that stands for nothing is left
        // as written (read in the machine's zone, as the store does), but
        // for one the text cannot carry (a ":" ends it, a "," a list).
        const QString name = tzidOf(property, parameter);
        const FileZone zone = fileZoneOf(property, name);
        if (!zone.iana.isEmpty()) prefix = QStringLiteral("TZID=") + zone.iana + QLatin1Char(':');
        else if (zone.foreign) foreign = zone.foreign;
        else if (!name.contains(QLatin1Char(',')) && !name.contains(QLatin1Char(':'))) prefix = QStringLiteral("TZID=") + name + QLatin1Char(':');
    }
    for (const QString& part : QString::fromUtf8(raw).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString date = part.trimmed();
        if (date.isEmpty()) continue;
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
        if (foreign && date.size() == 15
            && std::sscanf(date.toLatin1().constData(), "%4d%2d%2dT%2d%2d%2d", &year, &month, &day, &hour, &minute, &second) == 6) {
            const Date instant = foreign->instant(year, month, day, hour, minute, second);
            texts << QDateTime::fromSecsSinceEpoch(instant.wholeSecondsSince1970(), QTimeZone::utc())
                         .toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
            continue;
        }
        // A list may mix forms; a bare day in it is a DATE.
        if (prefix.isEmpty() && date.size() == 8) texts << QStringLiteral("VALUE=DATE:") + date;
        else texts << prefix + date;
    }
    return texts;
}

QString firstDateText(icalcomponent* component, icalproperty_kind kind)
{
    const QStringList texts = dateTexts(icalcomponent_get_first_property(component, kind));
    return texts.isEmpty() ? QString() : texts.first();
}

}  // namespace

std::optional<ICalExceptionTexts> ICalendarFile::readExceptionTexts(const QByteArray& bytes, QString* problem,
                                                                    const QString& uidWhenNone)
{
    prepareLibical();
    icalcomponent* root = parseText(bytes);
    if (!root) {
        if (problem) *problem = QStringLiteral("not an iCalendar file");
        return std::nullopt;
    }
    const QList<icalcomponent*> events = componentsOf(root, ICAL_VEVENT_COMPONENT);
    if (events.isEmpty()) {
        icalcomponent_free(root);
        if (problem) *problem = QStringLiteral("no VEVENT");
        return std::nullopt;
    }
    ICalExceptionTexts texts;
    // The VEVENTs of other uids in the file are not this series' occurrences.
    // The series is the one the store reads: a VEVENT without UID is read
    // under uidWhenNone, so the change of another uid beside it, or a first
    // VEVENT the store cannot read, must not stand for it.
    const auto uidOf = [&uidWhenNone](icalcomponent* event) {
        return icalcomponent_get_first_property(event, ICAL_UID_PROPERTY) ? propertyText(event, ICAL_UID_PROPERTY)
                                                                           : uidWhenNone;
    };
    QString uid = storeUidOfRoot(root, uidWhenNone);
    if (uid.isEmpty()) uid = ownUidOf(events);
    QList<icalcomponent*> own;
    for (icalcomponent* event : events)
        if (uidOf(event) == uid) own << event;
    // The master and the changes that count, as the store reads them.
    icalcomponent* master = masterOfEvents(own);
    icalproperty* masterStart = master ? icalcomponent_get_first_property(master, ICAL_DTSTART_PROPERTY) : nullptr;
    const bool allDay = masterStart && icalproperty_get_dtstart(masterStart).is_date;
    QList<std::pair<Date, icalcomponent*>> changes;
    QHash<qint64, qsizetype> changeAt;  // by occurrence: a series may hold thousands of changes
    for (icalcomponent* event : own) {
        icalproperty* recurrenceId = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY);
        if (!recurrenceId) continue;
        QStringList ignored;
        const Date occurrence = recurrenceIdOf(recurrenceId, allDay, &ignored);
        const auto same = occurrence ? changeAt.constFind(key(occurrence)) : changeAt.cend();
        if (same == changeAt.cend()) {
            if (occurrence) changeAt.insert(key(occurrence), changes.size());
            changes.append({occurrence, event});
        } else if (supersedes(event, changes[*same].second)) {
            changes[*same].second = event;
        }
    }
    // A change older than the master that excludes its occurrence (deleted
    // since in another program) is superseded: no change of the series.
    QSet<qint64> excludedByNewer;
    if (master) {
        const bool floats = startFloats(master);
        QStringList ignored;
        for (icalproperty* p = icalcomponent_get_first_property(master, ICAL_EXDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(master, ICAL_EXDATE_PROPERTY))
            if (const Date date = readTime(p, exceptionTime(p, floats), &ignored).instant) excludedByNewer.insert(key(date));
    }
    if (master) {
        texts.masterStart = firstDateText(master, ICAL_DTSTART_PROPERTY);
        const bool floats = startFloats(master);
        // A timed series' deleted day (EXDATE;VALUE=DATE) is its occurrence
        // that day, as the store hides it: the day at the start's clock.
        const QString& start = texts.masterStart;
        const qsizetype clock = start.lastIndexOf(QLatin1Char(':')) + 1 + 8;
        const bool timed = !allDay && !start.isEmpty() && clock < start.size() && start.at(clock) == QLatin1Char('T');
        for (icalproperty* p = icalcomponent_get_first_property(master, ICAL_EXDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(master, ICAL_EXDATE_PROPERTY))
            for (const QString& text : dateTexts(p)) {
                if (timed && text.startsWith(QLatin1String("VALUE=DATE:")) && text.size() == 19) {
                    texts.exceptionDates << start.left(clock - 8) + text.right(8) + start.mid(clock);
                    continue;
                }
                // (a "Z" time's text has no prefix and ends with its "Z")
                texts.exceptionDates << (floats && text.size() == 16 && text.endsWith(QLatin1Char('Z')) ? text.chopped(1) : text);
            }
    }
    for (const auto& [date, event] : changes) {
        QString occurrence = firstDateText(event, ICAL_RECURRENCEID_PROPERTY);
        // An all-day series' change names its day (see recurrenceIdOf).
        if (allDay && date && !occurrence.isEmpty() && !occurrence.startsWith(QLatin1String("VALUE=DATE:"))) {
            const DateFields day = GregorianCalendar::fields(date);
            occurrence = QStringLiteral("VALUE=DATE:%1%2%3")
                             .arg(day.year, 4, 10, QLatin1Char('0'))
                             .arg(day.month, 2, 10, QLatin1Char('0'))
                             .arg(day.day, 2, 10, QLatin1Char('0'));
        }
        if (master && date && excludedByNewer.contains(key(date))
            && icalcomponent_get_sequence(event) < icalcomponent_get_sequence(master))
            continue;
        // A cancelled occurrence is a deleted one for the organizer.
        if (master && isCancelled(event)) {
            if (!occurrence.isEmpty()) texts.exceptionDates << occurrence;
            continue;
        }
        texts.changed << ICalExceptionTexts::Changed{firstDateText(event, ICAL_DTSTART_PROPERTY), occurrence};
    }
    icalcomponent_free(root);
    if (problem) problem->clear();
    return texts;
}

namespace {

// The task of a parsed file (or of a document in memory); root stays the caller's.
std::optional<ICalTaskData> taskOfRoot(icalcomponent* root, QString* problem)
{
    QStringList problems;
    std::optional<ICalTaskData> task;
    const QList<icalcomponent*> todos = componentsOf(root, ICAL_VTODO_COMPONENT);
    if (!todos.isEmpty()) {
        icalcomponent* component = todos.first();
        ICalTaskData read;
        read.uid = propertyText(component, ICAL_UID_PROPERTY);
        read.title = propertyText(component, ICAL_SUMMARY_PROPERTY);
        read.notes = propertyText(component, ICAL_DESCRIPTION_PROPERTY);
        read.url = propertyText(component, ICAL_URL_PROPERTY);
        if (icalproperty* due = icalcomponent_get_first_property(component, ICAL_DUE_PROPERTY)) {
            const ReadTime time = readTime(due, icalproperty_get_due(due), &problems);
            read.due = time.instant;
            read.dueIsDay = time.isDate;
            read.dueFloats = !time.isDate && !time.utc && time.tzid.isEmpty() && !time.foreign;
        }
        if (icalproperty* status = icalcomponent_get_first_property(component, ICAL_STATUS_PROPERTY))
            read.completed = icalproperty_get_status(status) == ICAL_STATUS_COMPLETED;
        if (icalproperty* completed = icalcomponent_get_first_property(component, ICAL_COMPLETED_PROPERTY)) {
            read.completedDate = readTime(completed, icalproperty_get_completed(completed), &problems).instant;
            if (read.completedDate) read.completed = true;
        }
        if (read.uid.isEmpty() || !usableUid(read.uid))
            problems << QStringLiteral("a task without a usable UID");
        else
            task = read;
    } else {
        problems << QStringLiteral("no VTODO");
    }
    if (problem) *problem = problems.join(QStringLiteral("; "));
    return task;
}

}  // namespace

std::optional<ICalTaskData> ICalendarFile::readTask(const QByteArray& bytes, QString* problem)
{
    prepareLibical();
    icalcomponent* root = parseText(bytes);
    if (!root) {
        if (problem) *problem = QStringLiteral("not an iCalendar file");
        return std::nullopt;
    }
    auto read = taskOfRoot(root, problem);
    icalcomponent_free(root);
    return read;
}

std::optional<ICalTaskData> ICalendarFile::task(QString* problem) const
{
    prepareLibical();
    return taskOfRoot(m_root, problem);
}
