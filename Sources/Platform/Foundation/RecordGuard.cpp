/*
 * Takes recordLock, counted among recordLockWaiters while blocked, and clears databaseBusy at the
 * end only where it set it.
 */
#include "RecordGuard.h"

RecordGuard::RecordGuard() : m_lock(recordLock(), std::defer_lock)
{
    if (!m_lock.try_lock()) {
        ++recordLockWaiters;
        m_lock.lock();
        --recordLockWaiters;
    }
    bool clear = false;
    m_setBusyFlag = databaseBusy.compare_exchange_strong(clear, true);
}

RecordGuard::~RecordGuard()
{
    if (m_setBusyFlag) databaseBusy = false;
}
