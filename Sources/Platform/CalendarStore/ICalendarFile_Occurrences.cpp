#include "ICalendarFile.h"
#include "ICalendarFileShared.h"

#include "GregorianCalendar.h"

#include <QDate>
#include <QSet>

#include <algorithm>
#include <cmath>

using namespace ICalendarFileShared;

namespace {

bool overlaps(const Date& start, const Date& end, const Date& from, const Date& to)
{
    if (end > start) return start <= to && end > from;
    return start >= from && start <= to;
}

// A series expanded without bound stops here: far more occurrences than any
// window shows, few enough that a rule of every second cannot stall a query.
constexpr int maximumOccurrences = 100000;

Date endOfOccurrence(const ICalEventData& master, const Date& start)
{
    if (!master.allDay) return start.dateByAddingTimeInterval(master.end.timeIntervalSinceDate(master.start));
    // Whole days, so an all-day event keeps its length across a clock change.
    const qint64 days = qRound64(master.end.timeIntervalSinceDate(master.start) / 86400.0);
    const DateFields fields = GregorianCalendar::fields(start);
    return GregorianCalendar::dateFromFields(fields.year, fields.month, fields.day + days, 0, 0, 0);
}

// The changes of a series that carry on to its later occurrences
// (RANGE=THISANDFUTURE), by their original dates.
struct CarriedChanges {
    QList<const ICalEventData*> changes;
    // How far an occurrence may be from where the rule puts it, either way.
    double reach = 0;

    // The latest change before the occurrence, which moves it.
    const ICalEventData* before(const Date& occurrence) const
    {
        const auto after = std::lower_bound(changes.cbegin(), changes.cend(), key(occurrence),
                                            [](const ICalEventData* c, qint64 at) { return key(c->recurrenceId) < at; });
        return after == changes.cbegin() ? nullptr : *(after - 1);
    }
};

CarriedChanges carriedChanges(const ICalEventFileData& file, const QSet<qint64>& exceptions)
{
    CarriedChanges carried;
    for (const ICalEventData& changed : file.overrides) {
        if (!changed.thisAndFuture || exceptions.contains(key(changed.recurrenceId))) continue;
        carried.changes << &changed;
        // Two days more for a move by wall-clock time across a clock change.
        carried.reach = std::max(carried.reach, std::abs(changed.start.timeIntervalSinceDate(changed.recurrenceId))
                                                    + changed.end.timeIntervalSinceDate(changed.start) + 2 * 86400.0);
    }
    std::stable_sort(carried.changes.begin(), carried.changes.end(),
                     [](const ICalEventData* a, const ICalEventData* b) { return key(a->recurrenceId) < key(b->recurrenceId); });
    return carried;
}

// An occurrence of the series: where the rule (or an RDATE) puts it, or
// moved by the wall-clock time the latest change before it moved its own
// occurrence, with that change's length and fields.
ICalOccurrence occurrenceOf(const ICalEventData& master, const Date& occurrence, const CarriedChanges& carried)
{
    const ICalEventData* change = carried.changes.isEmpty() ? nullptr : carried.before(occurrence);
    if (!change) return {&master, occurrence, endOfOccurrence(master, occurrence), occurrence, false};
    Date start;
    if (master.wallForeign && !master.allDay) {
        start = occurrence.dateByAddingTimeInterval(change->start.timeIntervalSinceDate(change->recurrenceId));
    } else {
        const auto wallSeconds = [&master](const Date& date) {
            const DateFields f = GregorianCalendar::fields(date, master.wallZone);
            return GregorianCalendar::dateFromFields(f.year, f.month, f.day, f.hour, f.minute, f.second, QTimeZone::utc())
                .wholeSecondsSince1970();
        };
        const qint64 shift = wallSeconds(change->start) - wallSeconds(change->recurrenceId);
        const DateFields f = GregorianCalendar::fields(occurrence, master.wallZone);
        start = GregorianCalendar::dateFromFields(f.year, f.month, f.day, f.hour, f.minute, f.second + shift, master.wallZone);
    }
    if (!start) start = occurrence;
    return {change, start, endOfOccurrence(*change, start), occurrence, false};
}

bool listed(const short* values, int size)
{
    return size > 0 && values[0] != ICAL_RECURRENCE_ARRAY_MAX;
}

// Whether a rule names a weekday by its ordinal (the second Monday).
bool hasOrdinals(const icalrecurrencetype& recurrence)
{
    for (int i = 0; i < ICAL_BY_DAY_SIZE && recurrence.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        if (icalrecurrencetype_day_position(recurrence.by_day[i]) != 0) return true;
    return false;
}

// The first day of week 1 of a year whose weeks begin on weekStart (1
// Sunday .. 7 Saturday): the first week with four days or more of the year.
QDate firstDayOfWeekOne(int year, int weekStart)
{
    const QDate january1(year, 1, 1);
    const int sinceWeekStart = (january1.dayOfWeek() % 7 + 1 - weekStart + 7) % 7;
    return january1.addDays(sinceWeekStart <= 3 ? -sinceWeekStart : 7 - sinceWeekStart);
}

// The year whose weeks a day's week is counted in (30 December may be in
// week 1 of the next).
int weekYearOf(const icalrecurrencetype& recurrence, const icaltimetype& day)
{
    const int weekStart = recurrence.week_start == ICAL_NO_WEEKDAY ? ICAL_MONDAY_WEEKDAY : recurrence.week_start;
    const QDate date(day.year, day.month, day.day);
    if (date < firstDayOfWeekOne(day.year, weekStart)) return day.year - 1;
    if (date >= firstDayOfWeekOne(day.year + 1, weekStart)) return day.year + 1;
    return day.year;
}

// Whether a day lies in one of the weeks a BYWEEKNO lists (negative ones
// counted from the year's last week). libical also gives a 53rd week to a
// year of 52: the days of the next year's first week.
bool inListedWeek(const icalrecurrencetype& recurrence, const icaltimetype& day)
{
    const int weekStart = recurrence.week_start == ICAL_NO_WEEKDAY ? ICAL_MONDAY_WEEKDAY : recurrence.week_start;
    const QDate date(day.year, day.month, day.day);
    const int year = weekYearOf(recurrence, day);
    const QDate first = firstDayOfWeekOne(year, weekStart);
    const int week = int(first.daysTo(date) / 7) + 1;
    const int weeks = int(first.daysTo(firstDayOfWeekOne(year + 1, weekStart)) / 7);
    // libical may also begin such a rule with a day of another weekday.
    bool weekday = recurrence.by_day[0] == ICAL_RECURRENCE_ARRAY_MAX;
    for (int i = 0; i < ICAL_BY_DAY_SIZE && recurrence.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX && !weekday; ++i)
        weekday = icalrecurrencetype_day_position(recurrence.by_day[i]) != 0
                  || int(icalrecurrencetype_day_day_of_week(recurrence.by_day[i])) == icaltime_day_of_week(day);
    if (!weekday) return false;
    for (int i = 0; i < ICAL_BY_WEEKNO_SIZE && recurrence.by_week_no[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        const int listed = recurrence.by_week_no[i];
        if (listed == week || (listed < 0 && weeks + 1 + listed == week)) return true;
    }
    return false;
}

// A rule's occurrences as other readers give them, with libical's iterator
// doing the stepping. Where libical reads a rule otherwise, the rule is put
// to it as they read it: a yearly BYWEEKNO without days is the start's
// weekday of those weeks (libical refuses it), and one without days of the
// year, positions or ordinals is stepped day by day (below); a yearly
// BYMONTHDAY with BYDAY and no month is those days in every month (libical
// takes the start's month alone); a daily or weekly BYSETPOS picks among
// each day's times or each week's days (libical ignores the one and
// miscounts the other); a daily rule's days of the month are picked here
// (libical never matches one counted from the month's end there). Where
// the days are picked here, so is the count.
class RuleSteps {
public:
    RuleSteps(icalrecurrencetype recurrence, const icaltimetype& start)
        : m_weeks(recurrence)
    {
        const bool yearly = recurrence.freq == ICAL_YEARLY_RECURRENCE;
        const bool days = listed(recurrence.by_month_day, ICAL_BY_MONTHDAY_SIZE)
                          || listed(recurrence.by_year_day, ICAL_BY_YEARDAY_SIZE);
        m_filterWeeks = yearly && listed(recurrence.by_week_no, ICAL_BY_WEEKNO_SIZE);
        if (m_filterWeeks && !days && !listed(recurrence.by_day, ICAL_BY_DAY_SIZE)) {
            recurrence.by_day[0] = short(icaltime_day_of_week(start));
            recurrence.by_day[1] = ICAL_RECURRENCE_ARRAY_MAX;
        }
        m_weeks = recurrence;
        // libical steps such a rule year by year of the calendar, leaving out
        // a listed week's days in the next or former year, and counts weeks
        // from the end wrongly in some years: stepped day by day here instead,
        // the years counted as the weeks' own.
        if (m_filterWeeks && !listed(recurrence.by_year_day, ICAL_BY_YEARDAY_SIZE)
            && !listed(recurrence.by_set_pos, ICAL_BY_SETPOS_SIZE) && !hasOrdinals(recurrence)) {
            m_byWeekYear = true;
            m_yearStep = std::max(1, int(recurrence.interval));
            m_startWeekYear = weekYearOf(recurrence, start);
            m_lastYear = start.year;
            for (int i = 0; i < ICAL_BY_MONTH_SIZE && recurrence.by_month[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
                m_months << recurrence.by_month[i];
            for (int i = 0; i < ICAL_BY_MONTHDAY_SIZE && recurrence.by_month_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
                m_monthDays << recurrence.by_month_day[i];
            recurrence.freq = ICAL_DAILY_RECURRENCE;
            recurrence.interval = 1;
            recurrence.by_week_no[0] = recurrence.by_day[0] = recurrence.by_month[0] = recurrence.by_month_day[0] =
                ICAL_RECURRENCE_ARRAY_MAX;
        }
        if (yearly && listed(recurrence.by_month_day, ICAL_BY_MONTHDAY_SIZE) && listed(recurrence.by_day, ICAL_BY_DAY_SIZE)
            && !listed(recurrence.by_month, ICAL_BY_MONTH_SIZE) && !listed(recurrence.by_year_day, ICAL_BY_YEARDAY_SIZE)
            && !m_filterWeeks) {
            for (int month = 0; month < 12; ++month) recurrence.by_month[month] = short(month + 1);
            recurrence.by_month[12] = ICAL_RECURRENCE_ARRAY_MAX;
        }
        m_weekly = recurrence.freq == ICAL_WEEKLY_RECURRENCE;
        m_weekStart = recurrence.week_start == ICAL_NO_WEEKDAY ? int(ICAL_MONDAY_WEEKDAY) : int(recurrence.week_start);
        if ((recurrence.freq == ICAL_DAILY_RECURRENCE || m_weekly) && listed(recurrence.by_set_pos, ICAL_BY_SETPOS_SIZE)) {
            for (int i = 0; i < ICAL_BY_SETPOS_SIZE && recurrence.by_set_pos[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
                m_positions << recurrence.by_set_pos[i];
            recurrence.by_set_pos[0] = ICAL_RECURRENCE_ARRAY_MAX;
        }
        if (recurrence.freq == ICAL_DAILY_RECURRENCE) {
            bool fromTheEnd = false;
            for (int i = 0; i < ICAL_BY_MONTHDAY_SIZE && recurrence.by_month_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
                fromTheEnd = fromTheEnd || recurrence.by_month_day[i] < 0;
            for (int i = 0; fromTheEnd && i < ICAL_BY_MONTHDAY_SIZE && recurrence.by_month_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
                m_monthDays << recurrence.by_month_day[i];
            if (fromTheEnd) recurrence.by_month_day[0] = ICAL_RECURRENCE_ARRAY_MAX;
        }
        m_countsHere = !m_positions.isEmpty() || !m_monthDays.isEmpty() || m_byWeekYear;
        if (m_countsHere) {
            m_count = recurrence.count;
            recurrence.count = 0;
        }
        // The positions count the start's whole day or week, its times and
        // days before the start too: stepped from the midnight that begins
        // it, at the start's times of day (and weekday, where none is listed).
        icaltimetype from = start;
        if (!m_positions.isEmpty()) {
            const auto byDefault = [](short* values, int value) {
                if (values[0] != ICAL_RECURRENCE_ARRAY_MAX) return;
                values[0] = short(value);
                values[1] = ICAL_RECURRENCE_ARRAY_MAX;
            };
            if (!start.is_date) {
                byDefault(recurrence.by_hour, start.hour);
                byDefault(recurrence.by_minute, start.minute);
                byDefault(recurrence.by_second, start.second);
                from.hour = from.minute = from.second = 0;
            }
            if (m_weekly) {
                byDefault(recurrence.by_day, icaltime_day_of_week(start));
                icaltime_adjust(&from, -daysIntoWeek(start), 0, 0, 0);
            }
        }
        m_start = start;
        m_iterator = icalrecur_iterator_new(recurrence, from);
    }
    ~RuleSteps()
    {
        if (m_iterator) icalrecur_iterator_free(m_iterator);
    }
    RuleSteps(const RuleSteps&) = delete;
    RuleSteps& operator=(const RuleSteps&) = delete;

    bool valid() const { return m_iterator; }
    // Skipping ahead leaves the count wrong: only for rules without one.
    // Positions are picked among a whole day's or week's: skipped to its start.
    void skipTo(icaltimetype time)
    {
        if (!m_positions.isEmpty()) {
            time.hour = time.minute = time.second = 0;
            if (m_weekly) icaltime_adjust(&time, -daysIntoWeek(time), 0, 0, 0);
        }
        m_lastYear = std::max(m_lastYear, time.year);
        icalrecur_iterator_set_start(m_iterator, time);
    }

    icaltimetype next()
    {
        for (;;) {
            if (m_countsHere && m_count > 0 && m_given >= m_count) return icaltime_null_time();
            const icaltimetype found = m_positions.isEmpty() ? icalrecur_iterator_next(m_iterator) : nextPicked();
            if (icaltime_is_null_time(found)) return found;
            // A week that no year of the step has (a 53rd every fifth year
            // from one that has it) is not searched for ever.
            if (m_byWeekYear && found.year > m_lastYear + 30 * m_yearStep) return icaltime_null_time();
            if (m_filterWeeks && (!inListedWeek(m_weeks, found) || icaltime_compare(found, m_start) < 0)) continue;
            if (m_countsHere && icaltime_compare(found, m_start) < 0) continue;
            if (!m_monthDays.isEmpty() && !onListedMonthDay(found)) continue;
            if (!m_months.isEmpty() && !m_months.contains(found.month)) continue;
            if (m_byWeekYear) {
                if ((weekYearOf(m_weeks, found) - m_startWeekYear) % m_yearStep != 0) continue;
                m_lastYear = found.year;
            }
            ++m_given;
            return found;
        }
    }

private:
    // The next of the times the positions pick among one day's.
    icaltimetype nextPicked()
    {
        while (m_picked.isEmpty()) {
            if (m_ended) return icaltime_null_time();
            QList<icaltimetype> day;
            if (!icaltime_is_null_time(m_pending)) day << m_pending;
            m_pending = icaltime_null_time();
            for (;;) {
                const icaltimetype time = icalrecur_iterator_next(m_iterator);
                if (icaltime_is_null_time(time)) {
                    m_ended = true;
                    break;
                }
                if (!day.isEmpty() && !samePeriod(time, day.first())) {
                    m_pending = time;
                    break;
                }
                day << time;
            }
            QList<int> chosen;
            for (int position : std::as_const(m_positions)) {
                const int index = position > 0 ? position - 1 : int(day.size()) + position;
                if (index >= 0 && index < day.size() && !chosen.contains(index)) chosen << index;
            }
            std::sort(chosen.begin(), chosen.end());
            for (int index : std::as_const(chosen)) m_picked << day[index];
        }
        return m_picked.takeFirst();
    }

    // Days from the first day of its week (as the rule begins weeks) to a day.
    int daysIntoWeek(const icaltimetype& day) const { return (icaltime_day_of_week(day) - m_weekStart + 7) % 7; }
    // Whether two times lie in one of the periods the positions pick in.
    bool samePeriod(icaltimetype a, icaltimetype b) const
    {
        if (!m_weekly) return icaltime_compare_date_only(a, b) == 0;
        icaltime_adjust(&a, -daysIntoWeek(a), 0, 0, 0);
        icaltime_adjust(&b, -daysIntoWeek(b), 0, 0, 0);
        return icaltime_compare_date_only(a, b) == 0;
    }
    bool onListedMonthDay(const icaltimetype& time) const
    {
        const int length = icaltime_days_in_month(time.month, time.year);
        for (int listed : m_monthDays)
            if (listed == time.day || length + 1 + listed == time.day) return true;
        return false;
    }

    icalrecurrencetype m_weeks;
    icaltimetype m_start;
    bool m_byWeekYear = false;
    int m_yearStep = 1;
    int m_startWeekYear = 0;
    int m_lastYear = 0;
    QList<int> m_months;
    bool m_weekly = false;
    int m_weekStart = ICAL_MONDAY_WEEKDAY;
    QList<int> m_monthDays;
    icalrecur_iterator* m_iterator = nullptr;
    bool m_filterWeeks = false;
    QList<int> m_positions;
    bool m_countsHere = false;
    int m_count = 0;
    int m_given = 0;
    icaltimetype m_pending = icaltime_null_time();
    QList<icaltimetype> m_picked;
    bool m_ended = false;
};

// The occurrences of one rule of the series; whether it could be stepped.
bool expandRule(const ICalEventData& master, const QByteArray& ruleText, const QSet<qint64>& hidden,
                const CarriedChanges& carried, const Date& from, const Date& to, QSet<qint64>* seen,
                QList<ICalOccurrence>* out)
{
    icalrecurrencetype recurrence = icalrecurrencetype_from_string(ruleText.constData());
    if (recurrence.freq == ICAL_NO_RECURRENCE || ruleMayRunAway(recurrence)) return false;
    // UNTIL is compared here as an instant: libical would compare it with the
    // floating wall-clock times it iterates over.
    const Date until = icaltime_is_null_time(recurrence.until) ? Date() : untilInstant(recurrence.until, master.allDay);
    recurrence.until = icaltime_null_time();

    const auto wallOf = [&](const Date& date) {
        return master.wallForeign && !master.allDay ? master.wallForeign->wall(date)
                                                    : wallTime(date, master.wallZone, master.allDay);
    };
    const icaltimetype start = wallOf(master.start);
    RuleSteps steps(recurrence, start);
    if (!steps.valid()) return false;
    const double length = master.end.timeIntervalSinceDate(master.start);
    // Occurrences a change moves may come from further away.
    const Date skipTo = from.dateByAddingTimeInterval(-length - 2 * 86400.0 - carried.reach);
    const Date last = to.dateByAddingTimeInterval(carried.reach);
    if (recurrence.count == 0 && skipTo > master.start)
        steps.skipTo(wallOf(skipTo));

    for (int n = 0; n < maximumOccurrences; ++n) {
        const icaltimetype next = steps.next();
        if (icaltime_is_null_time(next) || !usableFields(next)) break;
        const Date occurrence =
            master.wallForeign && !master.allDay
                ? master.wallForeign->instant(next.year, next.month, next.day, next.hour, next.minute, next.second)
                : GregorianCalendar::dateFromFields(next.year, next.month, next.day, next.hour, next.minute,
                                                    next.second, master.wallZone);
        if (!occurrence || occurrence > last || (until && occurrence > until)) break;
        // Several rules may give one date: it is one occurrence.
        if (hidden.contains(key(occurrence)) || seen->contains(key(occurrence))) continue;
        seen->insert(key(occurrence));
        const ICalOccurrence found = occurrenceOf(master, occurrence, carried);
        if (overlaps(found.start, found.end, from, to)) out->append(found);
    }
    return true;
}

void expandSeries(const ICalEventData& master, const QSet<qint64>& hidden, const CarriedChanges& carried,
                  const Date& from, const Date& to, QList<ICalOccurrence>* out)
{
    QSet<qint64> seen;
    for (const QByteArray& ruleText : master.ruleTexts) expandRule(master, ruleText, hidden, carried, from, to, &seen, out);
    // The start is the first occurrence even where the rule would not put
    // it (a weekly Monday rule from a Tuesday), as other readers take it;
    // libical leaves such a start out. A rule that cannot be stepped gives
    // the start alone.
    if (seen.contains(key(master.start)) || hidden.contains(key(master.start))) return;
    const ICalOccurrence first = occurrenceOf(master, master.start, carried);
    if (overlaps(first.start, first.end, from, to)) out->append(first);
}

}  // namespace

QList<ICalOccurrence> ICalendarFile::expand(const ICalEventFileData& file, const Date& from, const Date& to)
{
    prepareLibical();
    QList<ICalOccurrence> out;
    QSet<qint64> hidden;
    QSet<qint64> exceptions;
    if (file.master) {
        for (const Date& date : file.master->exceptionDates) exceptions.insert(key(date));
        // A change of an occurrence the master also excludes is shown, as
        // other readers show it: the change says more than the deleted date,
        // unless it is older than the master (deleted since elsewhere).
        for (const ICalEventData& changed : file.overrides)
            if (changed.sequence >= file.master->sequence) exceptions.remove(key(changed.recurrenceId));
        for (const ICalEventData& changed : file.overrides)
            if (changed.cancelled) exceptions.insert(key(changed.recurrenceId));
        hidden = exceptions;
        for (const ICalEventData& changed : file.overrides) hidden.insert(key(changed.recurrenceId));
        const CarriedChanges carried = carriedChanges(file, exceptions);
        // A whole event or series called off (as other readers do, it is not
        // shown; the file keeps it). Its changed occurrences have a status
        // of their own.
        if (file.master->cancelled) {
            // nothing of the master's own
        } else if (file.master->rule && !file.master->ruleTexts.isEmpty())
            expandSeries(*file.master, hidden, carried, from, to, &out);
        else if (!hidden.contains(key(file.master->start)) && overlaps(file.master->start, file.master->end, from, to))
            out.append({&*file.master, file.master->start, file.master->end, file.master->start, false});
        // Dates the file adds to the series, each as long as the master.
        QSet<qint64> taken;
        for (const ICalOccurrence& o : out) taken.insert(key(o.occurrence));
        taken.insert(key(file.master->start));
        for (const Date& date : file.master->recurrenceDates) {
            if (file.master->cancelled || hidden.contains(key(date)) || taken.contains(key(date))) continue;
            taken.insert(key(date));
            const ICalOccurrence found = occurrenceOf(*file.master, date, carried);
            if (overlaps(found.start, found.end, from, to)) out.append(found);
        }
    }
    for (const ICalEventData& changed : file.overrides) {
        if (changed.cancelled || exceptions.contains(key(changed.recurrenceId))) continue;
        if (overlaps(changed.start, changed.end, from, to))
            out.append({&changed, changed.start, changed.end, changed.recurrenceId, true});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const ICalOccurrence& a, const ICalOccurrence& b) { return a.start < b.start; });
    return out;
}

QList<ICalOccurrence> ICalendarFile::expandAt(const ICalEventFileData& file, const Date& occurrence)
{
    double reach = 0;
    if (file.master) reach = carriedChanges(file, {}).reach;
    QList<ICalOccurrence> found;
    for (const ICalOccurrence& o : expand(file, occurrence.dateByAddingTimeInterval(-reach), occurrence.dateByAddingTimeInterval(reach)))
        if (key(o.occurrence) == key(occurrence)) found << o;
    return found;
}
