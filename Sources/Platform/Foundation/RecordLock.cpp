#include "RecordLock.h"

#include <chrono>
#include <thread>

std::atomic<bool> databaseBusy{false};
std::atomic<int> recordLockWaiters{0};

std::recursive_mutex& recordLock()
{
    static std::recursive_mutex lock;
    return lock;
}

void letRecordLockWaitersIn()
{
    using namespace std::chrono_literals;
    // Each waiter holds the lock for one statement or one edit's unit; one
    // that takes longer is not waited for.
    const auto until = std::chrono::steady_clock::now() + 20ms;
    while (recordLockWaiters.load() > 0 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(200us);
}
