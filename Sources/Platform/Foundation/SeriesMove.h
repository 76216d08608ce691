#pragma once

#include "Date.h"

#include <QList>

#include <algorithm>
#include <functional>

// The occurrences of a series by its rule from its first (counted whatever
// the rule) up to `until`, none deleted, in order.
using OccurrencesUpTo = std::function<QList<Date>(const Date& until)>;

// The occurrence a series gives now for one picked in it as it was before
// another program moved it as a whole (its first occurrence moved, its rule
// going along or left on its weekdays): the one at the same place in the run
// of its rule. A move by half a day or more puts a neighbour nearer to the
// picked date than its own occurrence, so nearness cannot tell it. None
// where `picked` is no occurrence of the series before, or the series now
// ends sooner. The callers answer only for a series whose rule is otherwise
// the same; another rule has no such place.
inline Date occurrenceAsMoved(const Date& picked, const Date& firstBefore, const OccurrencesUpTo& before,
                              const Date& firstNow, const OccurrencesUpTo& now)
{
    if (!picked || !firstBefore || !firstNow || picked < firstBefore) return {};
    const QList<Date> run = before(picked);
    if (run.isEmpty() || run.last().wholeSecondsSince1970() != picked.wholeSecondsSince1970()) return {};
    const qsizetype place = run.size() - 1;
    // The run now lasts about as long up to that place: a start moved off
    // its rule's weekday loses or gains a day, a clock change an hour. A
    // rule that ends first has fewer than that; growing the span tells.
    double span = picked.timeIntervalSinceDate(firstBefore) + 2 * 86400.0;
    for (int tries = 0; tries < 4; ++tries, span *= 2) {
        const QList<Date> moved = now(firstNow.dateByAddingTimeInterval(span));
        if (moved.size() > place) return moved[place];
    }
    return {};
}

// What an expansion over a range gives, as the run above takes it: from the
// first to `until`, in order, each once.
inline QList<Date> runOfRule(QList<Date> dates, const Date& first, const Date& until)
{
    dates.removeIf([&](const Date& date) { return !date || date < first || until < date; });
    std::sort(dates.begin(), dates.end());
    dates.erase(std::unique(dates.begin(), dates.end(),
                            [](const Date& a, const Date& b) {
                                return a.wholeSecondsSince1970() == b.wholeSecondsSince1970();
                            }),
                dates.end());
    return dates;
}
