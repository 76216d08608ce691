/*
 * The class overrides the calendar, event and task requests of iCalSync plus the whole-store ones,
 * each only logging a Call, and adds calls, recordLists and clearCalls for the test to read,
 * extend and empty that log.
 */
#pragma once

#include "iCalSync.h"

#include <QList>
#include <QString>

#include <mutex>

// Keeps every call the data manager makes to the system-calendar sync, with
// its items, so a test can read what would have gone to the calendar store.
// Install it with CoreData::setICalSync.
class RecordingICalSync : public iCalSync {
public:
    // Single-item requests fill items, calendar, type and insertToZVW; list requests fill
    // itemLists or calendarLists and leave the others at their defaults.
    struct Call {
        QString operation;
        TaskList items;          // the event, task or list concerned
        CalendarPtr calendar;    // the category concerned
        qint64 type = -1;        // update or delete scope, -1 when none
        // Set only by the requests that take andInsertToZVW; every other request records false.
        bool insertToZVW = false;
        // Entries follow the overriding method's parameter order, such as insert, update, delete.
        QList<TaskList> itemLists;          // the lists of a call that takes several
        QList<CalendarList> calendarLists;
    };

    void backgroundOneWaySyncInsertToICal(const CalendarPtr& calendar, bool andInsertToZVW) override;
    void backgroundOneWaySyncUpdateToICal(const CalendarPtr& calendar) override;
    void backgroundOneWaySyncDeleteToICal(const CalendarPtr& calendar) override;
    void backgroundOneWaySyncInsertToICalList(const CalendarList& insertList, const CalendarList& updateList,
                                              const CalendarList& deleteList) override;

    void backgroundOneWaySyncInsertToICalEvent(const TaskPtr& event, bool andInsertToZVW) override;
    void backgroundOneWaySyncInsertToICalEventRoot(const TaskPtr& root) override;
    void backgroundOneWaySyncInsertToICalEventList(const TaskList& events) override;
    void backgroundOneWaySyncInsertToICalEventList(const TaskList& insertList, const TaskList& syncUpdate) override;
    void backgroundOneWaySyncUpdateToICalEvent(const TaskPtr& event, qint64 updateType) override;
    // The recorder ignores seriesKey, so its value never reaches the log.
    void backgroundOneWaySyncDeleteToICalEvent(const TaskPtr& event, qint64 deleteType, qint64 seriesKey = 0) override;
    void backgroundOneWaySyncSplitToICalEvent(const TaskPtr& occurrence, const TaskPtr& series) override;
    void syncDeleteToICalEvent(const TaskPtr& event, qint64 type, qint64 seriesKey = 0) override;

    void backgroundOneWaySyncInsertToICalTask(const TaskPtr& task) override;
    void backgroundOneWaySyncInsertToICalTask(const TaskPtr& task, bool andInsertToZVW) override;
    void backgroundOneWaySyncInsertToICalTaskList(const TaskList& tasks) override;
    void backgroundOneWaySyncUpdateToICalTask(const TaskPtr& task, qint64 updateType) override;
    void backgroundOneWaySyncDeleteToICalTask(const TaskPtr& task, qint64 deleteType) override;
    void backgroundOneWaySyncInsertToICalItemList(const TaskList& insertList, const TaskList& updateList,
                                                  const TaskList& deleteList) override;

    void backgroundFullSync() override;
    void backgroundWriteBackStore() override;
    void backgroundRestoreCalendars() override;
    void syncDeleteToIcal(const CalendarPtr& calendar) override;
    void syncDeleteToICalTask(const TaskPtr& task) override;

    QList<Call> calls() const;
    // Public, so a test can add an entry of its own, taken under the same lock as the overrides.
    void recordLists(const QString& operation, const QList<TaskList>& itemLists,
                     const QList<CalendarList>& calendarLists);
    // Lets a test drop the calls made during setup so later checks see only what follows.
    void clearCalls();

private:
    // The defaults equal Call's own, so passing only operation and items leaves the remaining
    // fields as a default Call has them.
    void record(const QString& operation, const TaskList& items, const CalendarPtr& calendar = nullptr,
                qint64 type = -1, bool insertToZVW = false);

    // Mutable so the const calls() can lock it.
    mutable std::mutex m_mutex;
    // Only clearCalls shrinks it; otherwise it grows for the object's whole life.
    QList<Call> m_calls;
};
