#pragma once

#include <QString>

#include <optional>

// The rows of a category whose store calendar went away, kept so that the
// calendar's return brings back the same items: with their keys, tags,
// alerts, pins and links, which only the organizer holds. A folder moved
// aside by another tool, swapped by a sync tool or on a disk not mounted
// looks to the store like a deleted calendar; the category still goes (the
// store lists no such calendar), but what it held is not lost.
//
// Both run inside the caller's unit: the rows kept and the rows deleted, or
// the rows brought back and the kept record dropped, go together.
namespace CategorySetAside {

// Keeps the category's row, its items' rows and the active links that touch
// them under the calendar's uid (a later absence of the same calendar
// replaces an earlier record). False when a statement failed (logged).
[[nodiscard]] bool keep(qint64 categoryKey, const QString& calendarUid);

// Brings back the rows kept for the calendar under their keys, named `name`.
// The category and its items go to the web service as new ones (their old
// ids there were queued for deletion when they went); a link comes back
// when both its items are there. The category's key; nothing when none was
// kept, or when a statement failed (logged; nothing brought back).
[[nodiscard]] std::optional<qint64> bringBack(const QString& calendarUid, const QString& name);

}  // namespace CategorySetAside
