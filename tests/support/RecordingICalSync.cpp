/*
 * Each override turns one sync request into a Call with a fixed operation string and appends it to
 * m_calls under m_mutex, so no calendar store is ever reached. Requests about one calendar, one
 * item or one plain list go through record, which fills items and calendar and leaves type -1 and
 * insertToZVW false unless the override passes them. Requests taking several lists go through
 * recordLists, which fills itemLists or calendarLists in parameter order. calls and clearCalls
 * take the same lock, so overrides running on other threads cannot interleave with a test's reads.
 */
#include "RecordingICalSync.h"

void RecordingICalSync::record(const QString& operation, const TaskList& items, const CalendarPtr& calendar,
                               qint64 type, bool insertToZVW)
{
    // Calls are appended in the order their callers get the lock, which is the order a test later
    // sees in calls().
    std::lock_guard lock(m_mutex);
    m_calls.append(Call{operation, items, calendar, type, insertToZVW});
}

QList<RecordingICalSync::Call> RecordingICalSync::calls() const
{
    std::lock_guard lock(m_mutex);
    // Returned by value while locked, so the test's list is not changed by appends made after it
    // returns.
    return m_calls;
}

void RecordingICalSync::clearCalls()
{
    std::lock_guard lock(m_mutex);
    m_calls.clear();
}

void RecordingICalSync::backgroundOneWaySyncInsertToICal(const CalendarPtr& calendar, bool andInsertToZVW)
{
    // Calendar-level requests leave items empty and put the category in calendar; -1 is passed
    // only so the flag can be given positionally.
    record(QStringLiteral("insertCalendar"), {}, calendar, -1, andInsertToZVW);
}

void RecordingICalSync::backgroundOneWaySyncUpdateToICal(const CalendarPtr& calendar)
{
    record(QStringLiteral("updateCalendar"), {}, calendar);
}

void RecordingICalSync::backgroundOneWaySyncDeleteToICal(const CalendarPtr& calendar)
{
    record(QStringLiteral("deleteCalendar"), {}, calendar);
}

void RecordingICalSync::backgroundOneWaySyncInsertToICalEvent(const TaskPtr& event, bool andInsertToZVW)
{
    // A null calendar fills the slot before type and flag; event requests never set calendar.
    record(QStringLiteral("insertEvent"), {event}, nullptr, -1, andInsertToZVW);
}

void RecordingICalSync::backgroundOneWaySyncInsertToICalEventRoot(const TaskPtr& root)
{
    record(QStringLiteral("insertEventRoot"), {root});
}

void RecordingICalSync::backgroundOneWaySyncInsertToICalEventList(const TaskList& events)
{
    record(QStringLiteral("insertEventList"), events);
}

void RecordingICalSync::backgroundOneWaySyncUpdateToICalEvent(const TaskPtr& event, qint64 updateType)
{
    record(QStringLiteral("updateEvent"), {event}, nullptr, updateType);
}

// The series key argument is dropped, so two deletes differing only in it record identical Calls.
void RecordingICalSync::backgroundOneWaySyncDeleteToICalEvent(const TaskPtr& event, qint64 deleteType, qint64)
{
    record(QStringLiteral("deleteEvent"), {event}, nullptr, deleteType);
}

void RecordingICalSync::backgroundOneWaySyncSplitToICalEvent(const TaskPtr& occurrence, const TaskPtr& series)
{
    // Occurrence comes first and series second, so a test reads them as items[0] and items[1].
    record(QStringLiteral("splitEvent"), {occurrence, series});
}

void RecordingICalSync::syncDeleteToICalEvent(const TaskPtr& event, qint64 type, qint64)
{
    record(QStringLiteral("syncDeleteEvent"), {event}, nullptr, type);
}

void RecordingICalSync::backgroundOneWaySyncInsertToICalTask(const TaskPtr& task)
{
    record(QStringLiteral("insertTask"), {task});
}

void RecordingICalSync::backgroundOneWaySyncInsertToICalTask(const TaskPtr& task, bool andInsertToZVW)
{
    // Both overloads record "insertTask"; the one-argument form always stores false, so it looks
    // the same as this one called with false.
    record(QStringLiteral("insertTask"), {task}, nullptr, -1, andInsertToZVW);
}

void RecordingICalSync::backgroundOneWaySyncInsertToICalTaskList(const TaskList& tasks)
{
    record(QStringLiteral("insertTaskList"), tasks);
}

void RecordingICalSync::backgroundOneWaySyncUpdateToICalTask(const TaskPtr& task, qint64 updateType)
{
    record(QStringLiteral("updateTask"), {task}, nullptr, updateType);
}

void RecordingICalSync::backgroundOneWaySyncDeleteToICalTask(const TaskPtr& task, qint64 deleteType)
{
    record(QStringLiteral("deleteTask"), {task}, nullptr, deleteType);
}

void RecordingICalSync::backgroundFullSync()
{
    // Requests with no subject record empty items and every other field at its default.
    record(QStringLiteral("fullSync"), {});
}

void RecordingICalSync::backgroundWriteBackStore()
{
    record(QStringLiteral("writeBackStore"), {});
}

void RecordingICalSync::backgroundRestoreCalendars()
{
    record(QStringLiteral("restoreCalendars"), {});
}

void RecordingICalSync::syncDeleteToIcal(const CalendarPtr& calendar)
{
    record(QStringLiteral("syncDeleteCalendar"), {}, calendar);
}

void RecordingICalSync::syncDeleteToICalTask(const TaskPtr& task)
{
    record(QStringLiteral("syncDeleteTask"), {task});
}

void RecordingICalSync::recordLists(const QString& operation, const QList<TaskList>& itemLists,
                                    const QList<CalendarList>& calendarLists)
{
    std::lock_guard lock(m_mutex);
    // Braces follow Call's member order; items stays empty, calendar null, type -1 and insertToZVW
    // false for every list request.
    Call call{operation, {}, nullptr, -1, false, itemLists, calendarLists};
    m_calls.append(call);
}

void RecordingICalSync::backgroundOneWaySyncInsertToICalList(const CalendarList& insertList,
                                                             const CalendarList& updateList,
                                                             const CalendarList& deleteList)
{
    // calendarLists always gets three entries, insert, update, delete, even when some are empty:
    // an update of two calendars gives sizes 0, 2, 0.
    recordLists(QStringLiteral("calendarLists"), {}, {insertList, updateList, deleteList});
}

void RecordingICalSync::backgroundOneWaySyncInsertToICalEventList(const TaskList& insertList,
                                                                  const TaskList& syncUpdate)
{
    // Two entries, insertList then syncUpdate; the one-list overload records "insertEventList"
    // through record and puts its events in items instead.
    recordLists(QStringLiteral("insertAndUpdateEvents"), {insertList, syncUpdate}, {});
}

void RecordingICalSync::backgroundOneWaySyncInsertToICalItemList(const TaskList& insertList,
                                                                 const TaskList& updateList,
                                                                 const TaskList& deleteList)
{
    // Three TaskLists in insert, update, delete order; calendarLists stays empty.
    recordLists(QStringLiteral("webItemLists"), {insertList, updateList, deleteList}, {});
}
