#pragma once

#include <atomic>
#include <mutex>

// The process-wide lock around the shared database connection and its cached
// statements. Recursive: a row method may call another while inside.
std::recursive_mutex& recordLock();

// Set while a row method (or a data-manager routine borrowing the same rule)
// runs its SQL. Only RecordGuard and DatabaseBusyGuard set and clear it, and
// both hold recordLock while they do, so the flag never needs a wait of its
// own: the lock alone gives exclusion.
extern std::atomic<bool> databaseBusy;

// Threads waiting for recordLock now. A thread that takes the lock again and
// again (a long pass committing in units) lets them in between its units
// with letRecordLockWaitersIn(): a mutex hands itself to no waiter, and the
// thread that has just released it mostly takes it straight back, so an
// edit in the window waited for the whole pass.
extern std::atomic<int> recordLockWaiters;
// Waits until no thread waits for the lock, a few milliseconds at most. Call
// it without holding the lock.
void letRecordLockWaitersIn();
