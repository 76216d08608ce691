/*
 * Builds the month planner's five lists (all-day events, timed events, due tasks, done tasks,
 * notes) for a date range and orders them for placing. gatherItems works through a copy of the
 * working items, rest. Each step takes a kind of item (all-day events, tasks in range, done tasks,
 * notes), and what it took is removed from rest before the next step. Repeating series are
 * replaced by their occurrences in the range. sortItems then clips all-day events to the range
 * start and orders every list, with sharing order first in each. gatherItems must run before
 * sortItems, which reads the lists it fills.
 */
#include "PlannerMonthLayout.h"

#include "CoreData.h"
#include "DateExtensions.h"
#include "Setting.h"
#include "Task.h"
#include "Utilities.h"

#include <QSet>

#include <algorithm>

namespace PlannerMonthLayout {

namespace {

// Removes by object identity (the pointer), not by record equality; an empty removal list returns
// the list unchanged.
TaskList monthItemsWithout(const TaskList& list, const TaskList& removed)
{
    if (removed.isEmpty()) return list;
    QSet<const Task*> gone;
    for (const TaskPtr& item : removed) gone.insert(item.get());
    TaskList kept;
    kept.reserve(list.size());
    for (const TaskPtr& item : list)
        if (!gone.contains(item.get())) kept.append(item);
    return kept;
}

// Occurrences of the repeating items in the range, with their display times.
TaskList monthInstancesOf(const CoreData& manager, const TaskList& repeating, const Date& from, const Date& to)
{
    TaskList instances;
    if (repeating.isEmpty()) return instances;
    manager.fillRepeatEventInstances(repeating, instances, from, to);
    // Each occurrence gets its zone-adjusted times right away.
    for (const TaskPtr& instance : instances) manager.recalculateTimeWithTimezoneSupport(instance);
    return instances;
}

// The timed occurrences shown in the range. With zone support one of
// another zone is shown on a day before or after its own (without, one held
// in UTC or in its file's zone): the days round the range are expanded too,
// and the shown times decide, as in the day grid.
TaskList monthTimedInstancesOf(const CoreData& manager, const TaskList& repeating, const Date& from, const Date& to)
{
    const SettingPtr setting = manager.currentSetting();
    // True when any repeating item has a zone it is held in without zone support.
    const bool otherClock = setting && std::any_of(repeating.begin(), repeating.end(), [&](const TaskPtr& item) {
        return item && manager.zoneHeldWithoutZoneSupport(*item, setting.get()).isValid();
    });
    // Plain expansion when there is no setting, no zone support and no such item, nothing
    // repeating, or a null bound.
    if (!setting || !(setting->tzSupport() || otherClock) || repeating.isEmpty() || !from || !to)
        return monthInstancesOf(manager, repeating, from, to);
    constexpr qint64 marginDays = 2;  // zones lie at most 26 hours apart
    // A range from the 1st to the 31st is expanded from two days before the 1st to two days after
    // the 31st; the filter then keeps the occurrences shown inside the range.
    const TaskList around = monthInstancesOf(manager, repeating, DateExtensions::dateByAddingDays(from, -marginDays),
                                             DateExtensions::dateByAddingDays(to, marginDays));
    return manager.getEventListFromTaskList(around, from, to, QString());
}

std::vector<TaskPtr> monthVectorOf(const TaskList& list)
{
    return std::vector<TaskPtr>(list.begin(), list.end());
}

}  // namespace

Lists gatherItems(const CoreData& manager, const TaskList& working, const Date& from, const Date& to,
                  const QString& userName)
{
    const QString noSearch;
    // Starts as every working item; each step below takes from it.
    TaskList rest = working;
    TaskList allDay = manager.getADEListFromTaskList(rest, noSearch);
    const TaskList repeatingAllDay = manager.getAllRecurringADEsFromTaskList(allDay, noSearch);
    rest = monthItemsWithout(rest, allDay);
    // Repeating all-day series give way to their occurrences in the range, and the whole list is
    // then cut to the range.
    allDay = monthItemsWithout(allDay, repeatingAllDay);
    allDay += monthInstancesOf(manager, repeatingAllDay, from, to);
    allDay = manager.getTaskEventADEListFromTaskList(allDay, from, to, noSearch);

    TaskList inRange = manager.getTaskEventADEListFromTaskList(rest, from, to, noSearch);
    rest = monthItemsWithout(rest, inRange);
    // Null dates: tasks are split off without a second range filter.
    const TaskList tasks = manager.getTaskListFromTaskList(inRange, Date(), Date(), noSearch);
    inRange = monthItemsWithout(inRange, tasks);

    TaskList minePending, done, delegated;
    for (const TaskPtr& task : tasks) {
        const QString assignee = task->assigneeEmail();
        // A task assigned to this user (email compared case-insensitively) whose delegateStatus is
        // not 1 goes to no list at all. Otherwise status 1 makes it done, and an unshared,
        // assigned task with delegateStatus 1 is delegated and goes to no list either. Everything
        // left over is due.
        if (!assignee.isEmpty() && task->delegateStatus() != 1 && assignee.compare(userName, Qt::CaseInsensitive) == 0)
            minePending.append(task);
        else if (task->status() == 1)
            done.append(task);
        else if (!task->isShared() && !assignee.isEmpty() && task->delegateStatus() == 1)
            delegated.append(task);
    }
    const TaskList due = monthItemsWithout(monthItemsWithout(monthItemsWithout(tasks, minePending), done), delegated);

    const TaskList doneInRange = manager.getDoneTasksFromTaskList(rest, from, to, noSearch);
    // Reused to hold the done tasks in range that are assigned with delegateStatus other than 1;
    // these are kept out of the done list.
    minePending.clear();
    for (const TaskPtr& task : doneInRange)
        if (!task->assigneeEmail().isEmpty() && task->delegateStatus() != 1) minePending.append(task);
    const TaskList doneList = monthItemsWithout(done + doneInRange, minePending);
    rest = monthItemsWithout(rest, doneInRange);

    // A missing note list counts as empty.
    const TaskList notes = manager.getNoteFromTaskList(rest, noSearch, from, to).value_or(TaskList());
    rest = monthItemsWithout(rest, notes);

    const TaskList events = manager.getEventListFromTaskList(inRange, Date(), Date(), noSearch);
    // Repeating events are replaced by their occurrences; events still left in rest are looked for
    // the same way.
    const TaskList repeating = manager.getAllRecurringEventsFromTaskList(events, noSearch);
    TaskList eventList = monthItemsWithout(events, repeating);
    // Placed and ordered by their shown times, taken afresh: those of an event
    // just moved were its old day's, and it stayed there in another zone.
    for (const TaskPtr& event : eventList) manager.recalculateTimeWithTimezoneSupport(event);
    eventList += monthTimedInstancesOf(manager, repeating, from, to);
    const TaskList otherEvents = manager.getEventListFromTaskList(rest, Date(), Date(), noSearch);
    const TaskList otherRepeating = manager.getAllRecurringEventsFromTaskList(otherEvents, noSearch);
    eventList += manager.getEventListFromTaskList(monthItemsWithout(otherEvents, otherRepeating), from, to, noSearch);
    eventList += monthTimedInstancesOf(manager, otherRepeating, from, to);

    Lists lists;
    lists[AllDayEvents] = monthVectorOf(allDay);
    lists[TimedEvents] = monthVectorOf(eventList);
    lists[DueTasks] = monthVectorOf(due);
    lists[DoneTasks] = monthVectorOf(doneList);
    lists[Notes] = monthVectorOf(notes);
    return lists;
}

void sortItems(Lists& lists, const Date& startDate)
{
    for (const TaskPtr& item : lists[AllDayEvents]) {
        if (item->startTime() < startDate) {
            // An all-day event starting before the range is placed from the range's start, with
            // its duration cut to the minutes left. One starting two days before the range and
            // ending a day into it keeps 1440 minutes.
            item->setNpStartTime(startDate);
            item->setNpDuration(qint64(item->endTime().timeIntervalSinceDate(startDate) / 60));
        } else {
            item->setNpStartTime(item->startTime());
            item->setNpDuration(item->duration());
        }
    }
    const auto bySharing = [](const TaskPtr& a, const TaskPtr& b) { return a->sortOrderBySharing() < b->sortOrderBySharing(); };
    // Earlier first, then longer first, then by sharing order; stable, so equal items keep their
    // gathering order.
    std::stable_sort(lists[AllDayEvents].begin(), lists[AllDayEvents].end(), [&](const TaskPtr& a, const TaskPtr& b) {
        if (a->npStartTime() != b->npStartTime()) return a->npStartTime() < b->npStartTime();
        if (a->npDuration() != b->npDuration()) return a->npDuration() > b->npDuration();
        return bySharing(a, b);
    });
    std::stable_sort(lists[TimedEvents].begin(), lists[TimedEvents].end(), [&](const TaskPtr& a, const TaskPtr& b) {
        if (a->sortOrderBySharing() != b->sortOrderBySharing()) return bySharing(a, b);
        // In the order of their shown starts, as they are placed.
        return placingDateOf(TimedEvents, *a) < placingDateOf(TimedEvents, *b);
    });
    for (ItemList list : {DueTasks, DoneTasks})
        std::stable_sort(lists[list].begin(), lists[list].end(), [&](const TaskPtr& a, const TaskPtr& b) {
            if (a->sortOrderBySharing() != b->sortOrderBySharing()) return bySharing(a, b);
            // Within the same sharing order, by the tasks' own order.
            return a->taskOrder() < b->taskOrder();
        });
    std::stable_sort(lists[Notes].begin(), lists[Notes].end(), [&](const TaskPtr& a, const TaskPtr& b) {
        if (a->sortOrderBySharing() != b->sortOrderBySharing()) return bySharing(a, b);
        // Within the same sharing order, the latest start comes first.
        return a->startTime() > b->startTime();
    });
}

}  // namespace PlannerMonthLayout
