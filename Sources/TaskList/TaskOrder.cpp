/*
 * Turns a row drag into new order values and stores them. plan builds the list after the move,
 * collects the task rows between the old and new place, and hands their values to rotate, which
 * shifts them one place so the same set of values is reused. save writes the changed values in one
 * Transaction, and only after a commit does requestPush schedule the auto-sync notice.
 */
#include "TaskOrder.h"

#include "../Model/Notifications.h"
#include "CoreData.h"
#include "NotificationCenter.h"
#include "Setting.h"
#include "Transaction.h"
#include "ZVWSync.h"

#include <QDebug>

namespace TaskOrder {

std::vector<qint64> rotate(const std::vector<qint64>& orders, bool movedUp)
{
    if (orders.size() < 2) return orders;
    std::vector<qint64> rotated(orders.size());
    if (movedUp) {
        for (size_t i = 1; i < orders.size(); ++i) rotated[i - 1] = orders[i];
        rotated.back() = orders.front();
    } else {
        // Counts down from the end. The size is at least 2 here, so i stops at 1 before the
        // unsigned index could wrap.
        for (size_t i = orders.size() - 1; i >= 1; --i) rotated[i] = orders[i - 1];
        rotated.front() = orders.back();
    }
    return rotated;
}

Move plan(const std::vector<Row>& rows, int from, int to)
{
    Move move;
    const int count = int(rows.size());
    if (from < 0 || from >= count || to < 0 || to > count || from == to) return move;
    // Erasing the row first shifts the later rows up by one, so a downward drop lands at to - 1.
    const int dest = from < to ? to - 1 : to;
    std::vector<Row> after = rows;
    const Row moved = after[size_t(from)];
    after.erase(after.begin() + from);
    after.insert(after.begin() + dest, moved);

    move.moves = true;
    move.dest = dest;
    const int first = std::min(dest, from);
    const int last = std::max(dest, from);
    std::vector<qint64> orders;
    for (int row = first; row <= last; ++row) {
        if (!after[size_t(row)]) continue;
        move.rows.push_back(row);
        orders.push_back(*after[size_t(row)]);
    }
    // Example: values 10, 20, 30 with row 0 dropped at 3 give dest 2 and rows 20, 30, 10; rotating
    // down gives 10, 20, 30, so each task takes its new row's old value.
    move.orders = rotate(orders, dest <= from);
    return move;
}

namespace {

// A new order is a local change like any other: with automatic sync on it
// asks for a push, once the unit the orders were written in is kept.
void requestPush()
{
    Transaction::afterCommitOrNow([] {
        const CoreData* manager = CoreData::shared();
        const SettingPtr setting = manager ? manager->currentSetting() : nullptr;
        if (setting && setting->autoZVWSync())
            NotificationCenter::defaultCenter().postNotificationOnMainThreadName(kAutoSyncNotification, AutoSync::items);
    });
}

}  // namespace

bool save(const TaskList& tasks, const std::vector<qint64>& orders)
{
    if (size_t(tasks.size()) != orders.size()) return false;
    Transaction unit;
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        const TaskPtr& task = tasks[i];
        // Tasks whose value is unchanged are neither kept in the unit nor rewritten.
        if (task->taskOrder() == orders[size_t(i)]) continue;
        unit.keep(task);
        task->setTaskOrder(orders[size_t(i)]);
        if (!task->dehydrate()) break;
    }
    if (unit.commit()) {
        requestPush();
        return true;
    }
    qWarning().noquote() << "The new task order could not be saved; it stays as it was";
    return false;
}

}  // namespace TaskOrder
