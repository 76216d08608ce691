// The queries of the store: the predicates, the events and tasks they find,
// and the items of one uid.
#include "CalCalendarStore.h"

#include "CalCalendarStoreShared.h"
#include "GregorianCalendar.h"
#include "ICalendarFile.h"
#include "ICalendarFileShared.h"

#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

CalPredicate CalCalendarStore::eventPredicateWithStartDate(const Date& startDate, const Date& endDate,
                                                           const CalCalendarList& calendars)
{
    return eventPredicateWithStartDate(startDate, endDate, QString(), calendars);
}

CalPredicate CalCalendarStore::eventPredicateWithStartDate(const Date& startDate, const Date& endDate,
                                                           const QString& uid, const CalCalendarList& calendars)
{
    CalPredicate predicate;
    predicate.kind = CalPredicate::Kind::Events;
    predicate.startDate = startDate;
    predicate.endDate = endDate;
    predicate.uid = uid;
    for (const CalCalendarPtr& calendar : calendars)
        if (calendar) predicate.calendarUids << calendar->uid();
    return predicate;
}

CalPredicate CalCalendarStore::taskPredicateWithCalendars(const CalCalendarList& calendars)
{
    CalPredicate predicate = eventPredicateWithStartDate(Date(), Date(), QString(), calendars);
    predicate.kind = CalPredicate::Kind::Tasks;
    return predicate;
}

bool CalCalendarStore::queryIsIncompleteLocked(const CalendarEntry& calendar, bool tasks, const QString& uid,
                                               QStringList* files) const
{
    bool incomplete = !calendar.listable;
    if (!calendar.listable) *files << calendar.folder;
    const QList<FileEntry>& entries = tasks ? calendar.tasks : calendar.events;
    if (!uid.isEmpty()) {
        // A query for one uid misses only the file that may hold it, found
        // by its path in the sorted list: a walk through every file for each
        // uid made an import grow with the square of the files.
        const QString path = calendar.folder + QLatin1Char('/') + (tasks ? tasksFolder : eventsFolder) + QLatin1Char('/')
                             + fileNameOf(fileUidOf(uid));
        const auto at = filePlaceIn(entries, path);
        if (at != entries.end() && at->path == path && !at->problem.isEmpty() && !at->holdsNothing) {
            incomplete = true;
            *files << at->path;
        }
        return incomplete;
    }
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    for (const FileEntry& file : entries) {
        if (file.problem.isEmpty() || file.leftOut) continue;
        // Broken for minutes, it hides its own item alone (missingItemErrorLocked).
        if (file.unfinished && file.modified < nowMs - unfinishedForGoodMs) continue;
        // A query for one uid misses only the file that may hold it.
        if (!uid.isEmpty() && QFileInfo(file.path).fileName() != fileNameOf(fileUidOf(uid))) continue;
        incomplete = true;
        *files << file.path;
    }
    return incomplete;
}

// No file holds the uid. One named after it that cannot be used (another
// program wrote something else over the item's file) says nothing of the
// item: it is reported as unread, never as gone. One that is a calendar
// with nothing in it is the item's delete: the item is not found.
CalError CalCalendarStore::missingItemErrorLocked(const QString& uid, bool tasks) const
{
    QStringList unusable;
    if (!uid.isEmpty())
        for (const CalendarEntry& calendar : m_index->calendars) {
            if (calendar.listable) queryIsIncompleteLocked(calendar, tasks, uid, &unusable);
            // A file of another name that held the uid and is now cut short.
            const QSet<QString>& cutShort = m_index->unfinishedUids[tasks ? 1 : 0];
            const QString held = fileUidOf(uid);
            if (!cutShort.contains(uid) && !cutShort.contains(held)) continue;
            for (const FileEntry& file : tasks ? calendar.tasks : calendar.events)
                if (file.unfinished && (file.uid == uid || file.uid == held) && !unusable.contains(file.path))
                    unusable << file.path;
        }
    if (!unusable.isEmpty())
        return CalError::make(CalError::Code::CannotRead, QStringLiteral("cannot read ") + unusable.join(QStringLiteral(", ")));
    return CalError::make(CalError::Code::NotFound, (tasks ? QStringLiteral("no task ") : QStringLiteral("no event ")) + uid);
}

CalEventPtr CalCalendarStore::eventOf(const QString& uid, const ICalEventFileData& file, const ICalOccurrence& occurrence,
                                      const CalCalendarPtr& calendar)
{
    auto event = CalEvent::event();
    const ICalEventData& data = *occurrence.data;
    event->m_uid = uid;
    event->m_title = data.title;
    event->m_location = data.location;
    event->m_notes = data.notes;
    event->m_url = data.url;
    event->m_startDate = occurrence.start;
    event->m_endDate = occurrence.end;
    event->m_allDay = data.allDay;
    event->m_timeZone = data.timeZone;
    event->m_inUTC = data.inUTC;
    if (data.wallForeign && !data.allDay && occurrence.start) {
        const icaltimetype wall = data.wallForeign->wall(occurrence.start);
        const QDateTime asUtc(QDate(wall.year, wall.month, wall.day), QTime(wall.hour, wall.minute, wall.second), QTimeZone::utc());
        event->m_ownZoneOffset = int(asUtc.toSecsSinceEpoch() - occurrence.start.wholeSecondsSince1970());
    }
    // A changed occurrence carries its series' rule and extra dates.
    if (file.master) {
        event->m_rule = file.master->rule;
        event->m_recurrenceDates = file.master->recurrenceDates;
    }
    event->m_occurrence = occurrence.occurrence;
    event->m_detached = occurrence.detached;
    event->m_carriesOn = occurrence.detached && data.thisAndFuture;
    event->m_calendar = calendar;
    return event;
}

template <class PerCalendar>
CalError CalCalendarStore::queryCalendarsLocked(const CalPredicate& predicate, bool tasks,
                                               PerCalendar&& perCalendar) const
{
    ensureIndexedLocked();
    QStringList incomplete;
    if (!m_index->rootListable) incomplete << m_root;
    for (const CalendarEntry& calendar : m_index->calendars) {
        if (!predicate.calendarUids.contains(calendar.calendar.m_uid)) continue;
        queryIsIncompleteLocked(calendar, tasks, predicate.uid, &incomplete);
        perCalendar(calendar);
    }
    return incomplete.isEmpty() ? CalError::none()
                                : CalError::make(CalError::Code::CannotRead,
                                                 QStringLiteral("cannot read ") + incomplete.join(QStringLiteral(", ")));
}

namespace {

// The first occurrence of a file in the range, as the stable sort of a query
// would order them (the first of the smallest start).
std::optional<ICalOccurrence> firstOccurrenceIn(const ICalEventFileData& file, const Date& from, const Date& to,
                                                const QByteArray& zone)
{
    using Memo = ICalEventFileData::FirstInRange;
    const std::optional<Memo>& memo = file.firstInRange;
    if (!memo || memo->from != from || memo->to != to || memo->zone != zone) {
        const QList<ICalOccurrence> occurrences = ICalendarFile::expand(file, from, to);
        const auto first = std::min_element(occurrences.begin(), occurrences.end(),
                                            [](const ICalOccurrence& a, const ICalOccurrence& b) { return a.start < b.start; });
        Memo found;
        found.from = from;
        found.to = to;
        found.zone = zone;
        if (first != occurrences.end()) {
            found.found = true;
            found.part = file.master && first->data == &*file.master ? -1 : int(first->data - file.overrides.constData());
            found.start = first->start;
            found.end = first->end;
            found.occurrence = first->occurrence;
            found.detached = first->detached;
        }
        file.firstInRange = std::move(found);
    }
    if (!memo->found) return std::nullopt;
    const ICalEventData* data = memo->part < 0 ? &*file.master : &file.overrides[memo->part];
    return ICalOccurrence{data, memo->start, memo->end, memo->occurrence, memo->detached};
}

}  // namespace

CalEventList CalCalendarStore::eventsWithPredicate(const CalPredicate& predicate, CalError* error) const
{
    CalEventList events;
    if (predicate.kind != CalPredicate::Kind::Events || !predicate.startDate || !predicate.endDate) {
        reportCalError(error, CalError::make(CalError::Code::Refused, QStringLiteral("not an event query")));
        return events;
    }
    std::lock_guard lock(m_mutex);
    const QByteArray zone = predicate.firstOfEachFile ? GregorianCalendar::systemZone().id() : QByteArray();
    QStringList unread;  // files read again for the query that no longer read as their uid's
    CalError result = queryCalendarsLocked(predicate, false, [&](const CalendarEntry& calendar) {
        const auto calendarCopy = std::make_shared<CalCalendar>(calendar.calendar);
        // A file kept without its VEVENTs is read only when its span meets the range.
        std::vector<const FileEntry*> files;
        const auto consider = [&](const FileEntry& file) {
            if (file.events || (file.held.to() >= predicate.startDate && file.held.from() <= predicate.endDate)) files.push_back(&file);
        };
        if (!predicate.uid.isEmpty()) {
            // One uid has one file that counts: no walk through the others.
            const auto location = locateEventLocked(predicate.uid);
            if (location && location->calendar == &calendar) consider(*location->file);
        } else {
            for (const FileEntry& file : calendar.events)
                if (file.usable()) consider(file);
        }
        const std::vector<std::shared_ptr<const ICalEventFileData>> read = eventsOfLocked(files);
        for (size_t at = 0; at < files.size(); ++at) {
            if (!read[at]) {
                unread << files[at]->path;
                continue;
            }
            if (predicate.firstOfEachFile) {
                if (const auto first = firstOccurrenceIn(*read[at], predicate.startDate, predicate.endDate, zone))
                    events << eventOf(files[at]->uid, *read[at], *first, calendarCopy);
                continue;
            }
            for (const ICalOccurrence& occurrence : ICalendarFile::expand(*read[at], predicate.startDate, predicate.endDate))
                events << eventOf(files[at]->uid, *read[at], occurrence, calendarCopy);
        }
    });
    // Such a file is one the query could not read, not an event gone: the
    // watcher's rescan tells what became of it.
    if (!unread.isEmpty())
        result = CalError::make(CalError::Code::CannotRead,
                                (result.ok() ? QStringLiteral("cannot read ") : result.text + QStringLiteral(", "))
                                    + unread.join(QStringLiteral(", ")));
    std::stable_sort(events.begin(), events.end(),
                     [](const CalEventPtr& a, const CalEventPtr& b) { return a->startDate() < b->startDate(); });
    reportCalError(error, result);
    return events;
}

namespace {

CalTaskPtr taskOf(const ICalTaskData& data)
{
    auto task = CalTask::task();
    task->setTitle(data.title);
    task->setNotes(data.notes);
    task->setUrl(data.url);
    task->setDueDate(data.due);
    task->setDueIsDay(data.dueIsDay);
    task->setIsCompleted(data.completed);
    task->setCompletedDate(data.completedDate);
    return task;
}

}  // namespace

CalTaskPtr CalCalendarStore::taskFrom(const FileEntry& file, const CalCalendarPtr& calendar)
{
    CalTaskPtr task = taskOf(file.held.task(file.uid).value_or(ICalTaskData{}));
    task->m_uid = file.uid;
    task->m_calendar = calendar;
    return task;
}

CalTaskList CalCalendarStore::tasksWithPredicate(const CalPredicate& predicate, CalError* error) const
{
    CalTaskList tasks;
    if (predicate.kind != CalPredicate::Kind::Tasks) {
        reportCalError(error, CalError::make(CalError::Code::Refused, QStringLiteral("not a task query")));
        return tasks;
    }
    std::lock_guard lock(m_mutex);
    reportCalError(error, queryCalendarsLocked(predicate, true, [&](const CalendarEntry& calendar) {
                       // One copy of the calendar for its tasks, as for a query's events.
                       const auto calendarCopy = std::make_shared<CalCalendar>(calendar.calendar);
                       if (!predicate.uid.isEmpty()) {
                           const auto location = locateTaskLocked(predicate.uid);
                           if (location && location->calendar == &calendar) tasks << taskFrom(*location->file, calendarCopy);
                           return;
                       }
                       for (const FileEntry& file : calendar.tasks)
                           if (file.usable()) tasks << taskFrom(file, calendarCopy);
                   }));
    return tasks;
}

QSet<QString> CalCalendarStore::uidsOfTasksDueAtInstants() const
{
    std::lock_guard lock(m_mutex);
    ensureIndexedLocked();
    QSet<QString> uids;
    for (const CalendarEntry& calendar : m_index->calendars)
        for (const FileEntry& file : calendar.tasks)
            if (file.usable() && file.held.dueAtInstant()) uids.insert(file.uid);
    return uids;
}

CalEventPtr CalCalendarStore::eventWithUID(const QString& uid, const Date& occurrence, CalError* error) const
{
    std::lock_guard lock(m_mutex);
    const auto location = locateEventLocked(uid);
    if (!location) {
        reportCalError(error, missingItemErrorLocked(uid, false));
        return nullptr;
    }
    const std::shared_ptr<const ICalEventFileData> data = eventsOfLocked(*location->file);
    if (!data) {
        reportCalError(error, CalError::make(CalError::Code::CannotRead, QStringLiteral("cannot read ") + location->file->path.toString()));
        return nullptr;
    }
    const ICalEventFileData& file = *data;
    const auto calendar = std::make_shared<CalCalendar>(location->calendar->calendar);
    reportCalError(error, CalError::none());
    if (!occurrence) {
        // A series called off as a whole is not shown: it stands for its
        // changed occurrences that are not called off, if any, as a file of
        // changes alone does.
        if (file.master && !file.master->cancelled)
            return eventOf(location->file->uid, file, {&*file.master, file.master->start, file.master->end, file.master->start, false}, calendar);
        for (const ICalEventData& changed : file.overrides)
            if (!file.master || !changed.cancelled)
                return eventOf(location->file->uid, file, {&changed, changed.start, changed.end, changed.recurrenceId, true}, calendar);
        reportCalError(error, CalError::make(CalError::Code::NotFound, QStringLiteral("event called off: ") + uid));
        return nullptr;
    }
    for (const ICalEventData& changed : file.overrides)
        if (changed.recurrenceId.wholeSecondsSince1970() == occurrence.wholeSecondsSince1970())
            return eventOf(location->file->uid, file, {&changed, changed.start, changed.end, changed.recurrenceId, true}, calendar);
    for (const ICalOccurrence& found : ICalendarFile::expandAt(file, occurrence))
        if (!found.detached && found.occurrence.wholeSecondsSince1970() == occurrence.wholeSecondsSince1970())
            return eventOf(location->file->uid, file, found, calendar);
    reportCalError(error, CalError::make(CalError::Code::NotFound, QStringLiteral("no such occurrence of ") + uid));
    return nullptr;
}

CalTaskPtr CalCalendarStore::taskWithUID(const QString& uid, CalError* error) const
{
    std::lock_guard lock(m_mutex);
    const auto location = locateTaskLocked(uid);
    if (!location) {
        reportCalError(error, missingItemErrorLocked(uid, true));
        return nullptr;
    }
    reportCalError(error, CalError::none());
    return taskFrom(*location->file, std::make_shared<CalCalendar>(location->calendar->calendar));
}
