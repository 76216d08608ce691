/*
 * Wraps the calendar store's events in EKEvent views that show the zone as a QTimeZone, and passes
 * queries and saves on to the store. Each EKEvent holds a weak pointer to the store, a shared
 * CalEvent and a flag for whether it stands for the whole series (from eventWithIdentifier) or for
 * one occurrence (query answers, eventFor). refresh reads the event again by uid and occurrence,
 * and saveEvent picks the store's span from that flag.
 */
#include "EKEventStore.h"

#include "GregorianCalendar.h"

QTimeZone EKEvent::timeZone() const
{
    // An empty zone name gives an invalid QTimeZone, so no lookup is made for an event without a
    // zone.
    if (m_event->timeZone().isEmpty()) return QTimeZone();
    return GregorianCalendar::zoneNamed(m_event->timeZone());
}

void EKEvent::setTimeZone(const QTimeZone& zone)
{
    // An invalid zone is written as an empty name, the reverse of timeZone().
    m_event->setTimeZone(zone.isValid() ? QString::fromUtf8(zone.id()) : QString());
}

QList<CalRecurrenceRule> EKEvent::recurrenceRules() const
{
    QList<CalRecurrenceRule> rules;
    if (m_event->recurrenceRule()) rules << *m_event->recurrenceRule();
    return rules;
}

bool EKEvent::refresh()
{
    const auto store = m_store.lock();
    if (!store) return false;
    // A series is looked up with a null date, as eventWithIdentifier does; an occurrence is looked
    // up by its occurrence date.
    CalEventPtr fresh = store->eventWithUID(m_event->uid(), m_series ? Date() : m_event->occurrence());
    if (!fresh && !m_series) {
        // An event that does not repeat is its one occurrence: moved, it has
        // a new occurrence date but is still the same event.
        const CalEventPtr whole = store->eventWithUID(m_event->uid(), Date());
        // This is taken only when the stored event has no rule and is not detached, so a vanished
        // occurrence of a repeating series still makes refresh return false.
        if (whole && !whole->recurrenceRule() && !whole->isDetached()) fresh = whole;
    }
    if (!fresh) return false;
    m_event = fresh;
    return true;
}

CalCalendarPtr EKEventStore::calendarWithIdentifier(const QString& identifier) const
{
    return identifier.isEmpty() ? nullptr : m_store->calendarWithUID(identifier);
}

CalPredicate EKEventStore::predicateForEventsWithStartDate(const Date& startDate, const Date& endDate,
                                                           const CalCalendarList& calendars)
{
    return CalCalendarStore::eventPredicateWithStartDate(startDate, endDate, calendars);
}

CalPredicate EKEventStore::predicateForEventsWithStartDate(const Date& startDate, const Date& endDate,
                                                           const QString& uid, const CalCalendarList& calendars)
{
    return CalCalendarStore::eventPredicateWithStartDate(startDate, endDate, uid, calendars);
}

std::optional<EKEventList> EKEventStore::eventsMatchingPredicate(const CalPredicate& predicate, CalError* error) const
{
    CalError failure;
    const CalEventList events = m_store->eventsWithPredicate(predicate, &failure);
    if (error) *error = failure;
    if (!failure.ok()) return std::nullopt;
    EKEventList list;
    // false: each answer is one occurrence, so a save of it goes by span.
    for (const CalEventPtr& event : events) list << EKEventPtr(new EKEvent(m_store, event, false));
    return list;
}

EKEventPtr EKEventStore::eventWithIdentifier(const QString& identifier) const
{
    if (identifier.isEmpty()) return nullptr;
    const CalEventPtr event = m_store->eventWithUID(identifier, Date());
    return event ? EKEventPtr(new EKEvent(m_store, event, true)) : nullptr;
}

EKEventPtr EKEventStore::eventFor(const CalEvent& event) const
{
    // The event is copied, so edits through the view leave the caller's object unchanged.
    return EKEventPtr(new EKEvent(m_store, std::make_shared<CalEvent>(event), false));
}

bool EKEventStore::saveEvent(const EKEventPtr& event, int span, bool /*commit*/, CalError* error)
{
    if (!event)
        return reportCalError(error, CalError::make(CalError::Code::Refused, QStringLiteral("no event given")));
    // The series is written as a whole; an occurrence alone or with those after it.
    const int storeSpan = event->m_series ? CalSpanAllEvents
                          : span == EKSpanFutureEvents ? CalSpanFutureEvents
                                                       : CalSpanThisEvent;
    // For example, an occurrence with span 1 saves as CalSpanFutureEvents, and any other span
    // saves as CalSpanThisEvent.
    return m_store->saveEvent(event->m_event, storeSpan, error);
}
