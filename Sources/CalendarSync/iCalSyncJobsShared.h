#pragma once

// What the full sync and the imports of the calendar-store jobs both do.
#include "CalCalendarStore.h"
#include "Calendar.h"
#include "CoreData.h"
#include "MainQueue.h"
#include "ModelTypes.h"
#include "RecordStore.h"

#include <QDebug>
#include <QString>

// The folder of a store calendar, as the store names it: a slash in the uid
// would otherwise reach into another folder.
inline QString calendarFolderOf(const CalCalendarStore& store, const QString& calendarUid)
{
    return store.rootPath() + QLatin1Char('/') + QString(calendarUid).replace(QLatin1Char('/'), QLatin1Char('_'))
           + QStringLiteral(".calendar");
}

// The local item's category links a calendar the store does not list now
// (its folder moved aside, say): the absence of its files is the calendar's
// to decide, which waits until the folder stayed gone, not the item's.
inline bool calendarIsAway(const CalCalendarStore& store, const CoreData& manager, const TaskPtr& localItem)
{
    if (!localItem) return false;
    const CalendarPtr category = manager.calendarWithPrimaryKey(localItem->calendarId());
    if (!category || category->isShared()) return false;
    const QString uid = category->iCalUID();
    return !uid.isEmpty() && !uid.startsWith(pendingStoreCopyMark) && !store.calendarWithUID(uid);
}

// Whether a statement of this thread failed since `before` was counted. A
// read that failed (another program held the database past the wait)
// answers empty or short, and the sync must not take that for the rows.
inline bool stepsFailedSince(quint64 before)
{
    return RecordStore::failedStepsOnThisThread() != before;
}

// The data manager's categories read again after the store changed them.
// The rows are read into new records here, on the store's worker; the list
// the views see takes them on the main thread, which alone writes it and its
// records, and the worker goes on once it has them. The list is replaced in
// one locked step, never empty between: no lookup has a reload to wait for
// (and one on the main thread waiting would hold up the hand-off).
// A read that failed leaves the list as it was and answers false: taken as
// the categories, an empty list made the sync add a default category beside
// the real ones and rename the store's calendar after it, at every start
// another program held the database.
inline bool reloadCategories(CoreData& manager)
{
    const quint64 failuresBefore = RecordStore::failedStepsOnThisThread();
    const CalendarList read = manager.getCalendarList();
    if (stepsFailedSince(failuresBefore)) {
        qWarning() << "Calendar store: the categories could not be read again; the list stays as it was";
        return false;
    }
    MainQueue::sync([&manager, &read] { manager.doWithCalendarList(read, ListAction::Replace); });
    return true;
}
