/*
 * Fills an outline list with the account's items and handles clicks, the Delete key and drags on
 * it. A load asks the data manager for the listed items, adds must-do items, and planRows turns
 * them into a RowPlan: the planned items of the next seven days, each day under a header, then the
 * rest in the pane's order. When the plan and the rows equal those of the last load, the rows stay
 * and only the shared load mark moves; otherwise the item rows go to a spare pool that makeRows
 * and appendRow take from, and leftovers are discarded. The outline reads its rows from
 * m_rootItems, and a header's children from m_childItems by the header's text. A drag inside the
 * list becomes a new task order planned by TaskOrder and saved in one unit with any answer to the
 * order question; dropped events, scheduled tasks and notes become tasks at the drop's place.
 */
#include "TaskListTableView.h"

#include "RowCommands.h"
#include "StartupTrace.h"

#include "AlertPresenter.h"
#include "Color.h"
#include "CoreData.h"
#include "DetailViewController.h"
#include "DraggingImageComponent.h"
#include "ImageView.h"
#include "InfoListItemView.h"
#include "KeyedArchive.h"
#include "KeyedSort.h"
#include "TaskOrder.h"
#include "MainViewAccess.h"
#include "NotificationCenter.h"
#include "Popover.h"
#include "RecordStore.h"
#include "Notifications.h"
#include "Scheduler.h"
#include "ScrollView.h"
#include "Setting.h"
#include "Task.h"
#include "TaskListItemView.h"
#include "TaskListView.h"
#include "TextField.h"
#include "TextTable.h"
#include "Transaction.h"
#include "Utilities.h"

#include <QDebug>
#include <QGuiApplication>
#include <QMimeData>
#include <QSet>
#include <QStyleHints>

#include <algorithm>

namespace {

// The height of a day header whose quick-add field is hidden; quickAddHeaderHeight is used while
// that field shows (see heightOfRowByItem).
constexpr double headerHeight = 18;
constexpr double quickAddHeaderHeight = 26;
// The number of days planRows walks, starting from today.
constexpr int daysPlanned = 7;
// The first value of lastKey in planRows. An item is skipped only when its key equals the key of
// the item appended just before it, so this start means that no item has been taken yet.
constexpr qint64 noKey = -99999;

// Weekday w: 1 Sunday ... 7 Saturday.
QString shortWeekdayText(int weekday)
{
    // Out-of-range weekdays are clamped: 0 gives the Sunday text and 9 the Saturday text. These
    // short texts are also the keys of the seven-day lists that planRows reads.
    switch (std::clamp(weekday, 1, 7)) {
    case 1: return TextTable::localizedString(QStringLiteral("sunText"));
    case 2: return TextTable::localizedString(QStringLiteral("monText"));
    case 3: return TextTable::localizedString(QStringLiteral("tueText"));
    case 4: return TextTable::localizedString(QStringLiteral("wedText"));
    case 5: return TextTable::localizedString(QStringLiteral("thuText"));
    case 6: return TextTable::localizedString(QStringLiteral("friText"));
    default: return TextTable::localizedString(QStringLiteral("satText"));
    }
}

// The long day names used in the day headers, with the same clamping as the short texts.
QString fullWeekdayText(int weekday)
{
    switch (std::clamp(weekday, 1, 7)) {
    case 1: return TextTable::localizedString(QStringLiteral("sundayText"));
    case 2: return TextTable::localizedString(QStringLiteral("mondayText"));
    case 3: return TextTable::localizedString(QStringLiteral("tuesdayText"));
    case 4: return TextTable::localizedString(QStringLiteral("wednesdayText"));
    case 5: return TextTable::localizedString(QStringLiteral("thursdayText"));
    case 6: return TextTable::localizedString(QStringLiteral("fridayText"));
    default: return TextTable::localizedString(QStringLiteral("saturdayText"));
    }
}

// Converts the style hint from milliseconds to seconds, so 400 ms gives 0.4, the same unit as the
// event timestamps that mouseDown compares.
double systemDoubleClickInterval()
{
    return QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0;
}

TaskListItemView* asItemRow(TableRowView* row)
{
    // The exact class is matched by a pointer compare of meta objects first, which is cheap for
    // the common case. qobject_cast then also admits subclasses. Null rows and other rows, such as
    // headers, give null.
    if (row && row->metaObject() == &TaskListItemView::staticMetaObject) return static_cast<TaskListItemView*>(row);
    return qobject_cast<TaskListItemView*>(row);
}

// The rows that take part in reordering: exactly the task row class, with a
// task.
TaskListItemView* asTaskRow(TableRowView* row)
{
    // Unlike asItemRow, subclasses are refused. A row without a task is also left out of the
    // order.
    if (!row || row->metaObject() != &TaskListItemView::staticMetaObject) return nullptr;
    auto* item = static_cast<TaskListItemView*>(row);
    return item->task() ? item : nullptr;
}

bool forcesOrder(qint64 filter)
{
    // The pane's order values that planRows sorts by: 4 by due end, 6 by duration descending, 7 by
    // duration ascending. changeOrderFromIndex numbers the rows only under these values.
    return filter == 4 || filter == 6 || filter == 7;
}

// The item a drop carries; null when the payload does not decode, names a
// record that is gone, or its record could not be read (then unread is set:
// another program's lock refuses reads too).
TaskPtr droppedItem(const QMimeData& payload, bool* unread = nullptr)
{
    // The thread's count of failed store steps is read before and after the read. A rise means the
    // read itself failed, which is told apart from a payload that names no stored item. Only the
    // first item of the payload is used.
    const quint64 failuresBefore = RecordStore::failedStepsOnThisThread();
    const TaskList items = Task::readItemsFromPasteboard(payload);
    if (!items.isEmpty()) return items.front();
    const bool notRead = RecordStore::failedStepsOnThisThread() != failuresBefore;
    if (unread) *unread = notRead;
    if (notRead)
        qWarning() << "The item of a drop on the task list could not be read";
    else
        qWarning() << "A drop on the task list carries no item that is still stored; it is refused";
    return nullptr;
}

}  // namespace

TaskListTableView::TaskListTableView(const QRectF& frame, QWidget* parent) : OutlineView(frame, parent)
{
    // A long list builds the controls of the rows in view only.
    RowCommands::setUpListLook(*this, itemRowHeight, true);
    // Only drags that carry the keyed-archive type reach the drag methods below. The preview view
    // stays hidden until a drag shows it.
    registerForDraggedTypes({KeyedArchive::mimeType});
    m_dragPreview = new ImageView(QRectF());
    m_dragPreview->setParent(this);
    m_dragPreview->setHidden(true);
}

TaskListTableView::~TaskListTableView()
{
    // The timer is stopped first, so no slice runs on a half-destroyed list. Root rows and spare
    // rows are deleted here; headers already given to deleteLater are no longer in m_rootItems
    // after clearRows.
    m_prepareRowsTimer.invalidate();
    NotificationCenter::defaultCenter().removeObserver(this);
    if (m_detailViewController) NotificationCenter::defaultCenter().removeObserver(m_detailViewController);
    for (TableRowView* row : m_rootItems) delete row;
    for (TaskListItemView* row : m_spareRows) delete row;
}

void TaskListTableView::setParentView(TaskListView* pane)
{
    m_parentView = pane;
    m_parentGuard = pane;
}

// ---- pure parts ------------------------------------------------------------------

bool TaskListTableView::isDoubleClick(double lastMouseDown, double eventTime, double interval)
{
    // A zero lastMouseDown means no click is waiting. With last 10.0, event 10.3 and interval 0.4
    // this gives true; an event at 10.5 gives false.
    return lastMouseDown != 0 && eventTime - lastMouseDown <= interval;
}

// Day 0 reads as "do today - <day name>" and day 1 as "do tomorrow - <day name>". Later days show
// the day name and the month-and-day text, and for the "ja" language the day suffix is added after
// the date.
QString TaskListTableView::headerTextFor(int dayIndex, int weekday, const Date& groupDate, const QString& preferredLang)
{
    const QString dayName = fullWeekdayText(weekday);
    if (dayIndex == 0) return QStringLiteral("%1 - %2").arg(TextTable::localizedString(QStringLiteral("doTodayText")), dayName);
    if (dayIndex == 1)
        return QStringLiteral("%1 - %2").arg(TextTable::localizedString(QStringLiteral("doTomorrowText")), dayName);
    const QString monthDay = Utilities::getMonthDateString(groupDate);
    if (preferredLang == QLatin1String("ja"))
        return QStringLiteral("%1, %2%3").arg(dayName, monthDay, TextTable::localizedString(QStringLiteral("dayText")));
    return QStringLiteral("%1, %2").arg(dayName, monthDay);
}

// ---- outline answers ---------------------------------------------------------------

const InfoListItemView* TaskListTableView::headerOf(const TableRowView* row) const
{
    // Finds the row by pointer among the collected headers only, so a header that collectHeaders
    // did not see is treated as an item row.
    if (!row) return nullptr;
    for (const InfoListItemView* header : m_headers)
        if (header == row) return header;
    return nullptr;
}

void TaskListTableView::collectHeaders()
{
    // The header list is rebuilt from scratch out of the root rows and every child list. It must
    // follow every change of either, or headerOf misses headers.
    m_headers.clear();
    const auto take = [this](const TableRowView* row) {
        if (const auto* header = qobject_cast<const InfoListItemView*>(row)) m_headers.push_back(header);
    };
    for (const TableRowView* row : m_rootItems) take(row);
    for (const std::vector<TableRowView*>& children : std::as_const(m_childItems))
        for (const TableRowView* row : children) take(row);
}

void TaskListTableView::setChildItems(const QMap<QString, std::vector<TableRowView*>>& items)
{
    // Takes the map and gathers the headers again, so headerOf sees the new children.
    m_childItems = items;
    collectHeaders();
}

int TaskListTableView::numberOfChildrenOfItem(TableRowView* item) const
{
    // A null item means the root. A header finds its children by its left text, so two headers
    // with the same text share one list. Item rows have no children.
    if (!item) return int(m_rootItems.size());
    if (const InfoListItemView* header = headerOf(item)) {
        const auto found = m_childItems.constFind(header->leftTextField()->stringValue());
        return found == m_childItems.constEnd() ? 0 : int(found->size());
    }
    return 0;
}

TableRowView* TaskListTableView::childOfItem(int index, TableRowView* item) const
{
    // Index checks return null instead of reading past either list.
    if (!item) return index >= 0 && index < int(m_rootItems.size()) ? m_rootItems[std::size_t(index)] : nullptr;
    if (const InfoListItemView* header = headerOf(item)) {
        const auto found = m_childItems.constFind(header->leftTextField()->stringValue());
        if (found != m_childItems.constEnd() && index >= 0 && index < int(found->size())) return (*found)[std::size_t(index)];
    }
    return nullptr;
}

bool TaskListTableView::isItemExpandable(TableRowView* item) const
{
    const InfoListItemView* header = headerOf(item);
    return header && header->isExpanable();
}

bool TaskListTableView::isGroupItem(TableRowView* item) const
{
    return isHeader(item);
}

bool TaskListTableView::shouldSelectItem(TableRowView* item) const
{
    return !isHeader(item);
}

TableRowView* TaskListTableView::rowViewForRow(int row)
{
    // Binds a row whose item was handed over with setTaskWhenUsed at the moment the outline first
    // asks for its view. Rows that never scroll into view are never bound.
    TableRowView* view = OutlineView::rowViewForRow(row);
    if (TaskListItemView* item = asItemRow(view)) item->bindIfPending();
    return view;
}

double TaskListTableView::heightOfRowByItem(TableRowView* item) const
{
    // Headers take one of two heights; every other row takes the list's row height.
    if (const InfoListItemView* header = headerOf(item))
        return header->quickAddTask()->isHidden() ? headerHeight : quickAddHeaderHeight;
    return rowHeight();
}

// ---- loading -----------------------------------------------------------------------

void TaskListTableView::clearRows()
{
    // Headers go later: a row may be the one whose handler is running. Item
    // rows are kept for the next load (reloads wait while a question runs).
    const bool onlyAppendedAndHeaders =
        m_childItems.isEmpty() && m_appendedRows.size() + m_headers.size() == m_rootItems.size();
    // Fast path: when the root holds only appended rows and headers and there are no children, all
    // appended rows go to the pool at once. The slow path checks each root row.
    if (onlyAppendedAndHeaders) {
        m_spareRows.insert(m_spareRows.end(), m_appendedRows.begin(), m_appendedRows.end());
        for (const InfoListItemView* header : m_headers) {
            auto* row = const_cast<InfoListItemView*>(header);
            row->hide();
            row->deleteLater();
        }
    } else {
        // Any row that is not a task-list item row, headers included, is hidden and deleted later.
        // Item rows are kept as spares.
        for (TableRowView* row : m_rootItems) {
            if (!isHeader(row))
                if (TaskListItemView* item = asItemRow(row)) {
                    m_spareRows.push_back(item);
                    continue;
                }
            row->hide();
            row->deleteLater();
        }
    }
    m_appendedRows.clear();
    // Taken from the back: the rows of the last load come again in their
    // order, so a row whose item comes again at its place keeps it (its
    // binding then costs a flag).
    std::reverse(m_spareRows.begin(), m_spareRows.end());
    m_rootItems.clear();
    m_childItems.clear();
    m_headers.clear();
    // The selected row may now be a spare or be going away, so the pointer is dropped.
    m_selectedItem = nullptr;
}

void TaskListTableView::dropSpareRows()
{
    // Hands the whole spare pool to discardRows.
    discardRows(m_spareRows);
}

void TaskListTableView::prepareRows(std::size_t count, std::size_t perSlice)
{
    // A new call replaces any earlier preparation. A per-slice value of 0 is taken as 1, so every
    // tick makes progress.
    m_prepareRowsTimer.invalidate();
    m_preparedRowsWanted = count;
    m_preparedRowsPerSlice = std::max<std::size_t>(perSlice, 1);
    // When enough spares already wait, no timer is scheduled.
    if (m_spareRows.size() >= count) return;
    const QPointer<TaskListTableView> list(this);
    // A repeating zero-delay timer builds the rows in slices between events. For example, 500
    // wanted rows at 100 per slice take 5 ticks. The QPointer stops the timer's work once the list
    // is gone.
    m_prepareRowsTimer = Scheduler::current().scheduleTimer(0, true, [list] {
        if (list) list->prepareRowSlice();
    });
}

void TaskListTableView::prepareRowSlice()
{
    // Each tick builds at most one slice more than is present: wanting 250 with 200 present and
    // 100 per slice builds 50 rows.
    const std::size_t wanted = std::min(m_preparedRowsWanted, m_spareRows.size() + m_preparedRowsPerSlice);
    while (m_spareRows.size() < wanted) {
        auto* row = new TaskListItemView();
        // New rows share the list's load mark, so a later keepBuiltRows reaches them too.
        row->followLoadMark(m_loadMark);
        m_spareRows.push_back(row);
    }
    // The timer stops once the wanted count is reached.
    if (m_spareRows.size() >= m_preparedRowsWanted) m_prepareRowsTimer.invalidate();
}

void TaskListTableView::setRootItems(std::vector<TableRowView*> items)
{
    // Every earlier row is removed, spares included, before the given rows are shown; the caller's
    // headers are then found among them.
    clearRows();
    dropSpareRows();
    m_rootItems = std::move(items);
    collectHeaders();
    reloadData();
    fitHeight();
}

TaskListItemView* TaskListTableView::appendRow(const TaskPtr& item)
{
    // A spare row is reused when there is one. Its binding is deferred, so handing over the same
    // item again costs only a flag.
    TaskListItemView* row = takeSpareRow(m_spareRows);
    if (!row) {
        row = new TaskListItemView();
        row->followLoadMark(m_loadMark);
    }
    row->setTaskWhenUsed(item);
    m_rootItems.push_back(row);
    // Recorded so that clearRows can take its fast path when the root holds nothing else.
    m_appendedRows.push_back(row);
    return row;
}

void TaskListTableView::loadDataWithFilter(int filter, int typeOfTask)
{
    // Rows made after this load would wait unused for the next one.
    m_prepareRowsTimer.invalidate();
    // A question on screen may belong to a row: its reload waits until the
    // question has closed.
    if (AlertPresenter::isAlertRunning()) {
        const QPointer<TaskListTableView> list(this);
        AlertPresenter::whenNoAlertRuns([list, filter, typeOfTask] {
            if (list) list->loadDataWithFilter(filter, typeOfTask);
        });
        return;
    }
    // Without a data manager the list is emptied and nothing else is loaded.
    CoreData* manager = CoreData::shared();
    if (!manager) {
        m_built.reset();
        clearRows();
        deselectAll();
        dropSpareRows();
        reloadData();
        fitHeight();
        return;
    }
    // Top tasks are marked on the whole pool before filtering. A failure is only logged, and the
    // load goes on.
    TaskList pool = manager->allTasksEventsAdes();
    if (!manager->updateTopTasksForList(pool)) qWarning() << "The top tasks could not be marked for the task list";
    StartupTrace::mark("task list: top tasks marked");
    TaskList listed = manager->getTaskFromTaskList(pool, filter, typeOfTask);

    const SettingPtr setting = manager->currentSetting();
    const Date today = setting ? Utilities::getCurrentDate(setting->tzSupport(), manager->appRootTZ(), setting->currentTZ())
                               : Utilities::getCurrentDate(false, 0, 0);
    // With a must-do setting above 0 and a filter other than 0 or 4, items of the pool outside the
    // listed ones that filter 4 selects are appended and marked must-do when their due end lies
    // close enough. With mustDo 3, an item whose daysBetweenTwoDates from today is 3 is taken and
    // one at 4 is skipped.
    const qint64 mustDo = setting ? setting->mustDo() : 0;
    if (mustDo > 0 && filter != 0 && filter != 4) {
        QSet<const Task*> shown;
        for (const TaskPtr& item : listed) shown.insert(item.get());
        TaskList rest = pool;
        rest.removeIf([&shown](const TaskPtr& item) { return shown.contains(item.get()); });
        for (const TaskPtr& item : manager->getTaskFromTaskList(rest, 4, 0)) {
            if (Utilities::daysBetweenTwoDates(today, item->dueEnd()) > mustDo) continue;
            item->setNpIsMustDo(true);
            listed.append(item);
        }
    }
    // A filter other than 0 with nothing listed empties the list and clears the do-today flag.
    // Filter 0 with nothing listed still plans, because planned days can add rows.
    if (filter != 0 && listed.isEmpty()) {
        m_built.reset();
        clearRows();
        deselectAll();
        dropSpareRows();
        manager->setHasDoToday(false);
        reloadData();
        fitHeight();
        return;
    }
    RowPlan plan = planRows(std::move(listed), today);
    // An identical plan on untouched rows keeps them and only marks them for rebinding (see
    // keepBuiltRows).
    if (keepsBuiltRows(plan)) {
        keepBuiltRows();
        StartupTrace::mark("task list: rows kept");
        return;
    }
    // An editor open on a row (another program's change taken in, say,
    // moved the task to another day): the rebuild would take its anchor away
    // and close it, and the person's typing would go with it. The rows are
    // rebuilt once it has closed, saved or not.
    Popover* editor = m_detailViewController ? m_detailViewController->popover() : nullptr;
    // Only the latest request waits: an earlier wait is disconnected first. The queued connection
    // runs the reload after the close has finished, not inside it.
    if (editor && editor->isShown()) {
        disconnect(m_reloadWhenEditorCloses);
        m_reloadWhenEditorCloses = connect(editor, &Popover::didClose, this, [this, filter, typeOfTask] {
            disconnect(m_reloadWhenEditorCloses);
            loadDataWithFilter(filter, typeOfTask);
        }, Qt::QueuedConnection);
        return;
    }
    // Clearing first moves the old item rows to the pool, so makeRows reuses them. Whatever it
    // leaves unused is discarded right after.
    clearRows();
    deselectAll();
    makeRows(plan);
    StartupTrace::mark("task list: rows built");
    dropSpareRows();
    m_isDraggable = true;
    // The expansion ends with the reload of the rows: one walk, not two.
    expandItem(nullptr, true);
    fitHeight();
    // Kept for keepsBuiltRows: the next load compares its plan and these row pointers with it.
    m_built = BuiltRows{std::move(plan), m_rootItems};
}

TaskListTableView::RowPlan TaskListTableView::planRows(TaskList listed, const Date& today)
{
    CoreData* manager = CoreData::shared();
    RowPlan plan;
    plan.items.reserve(listed.size());
    // The seven-day lists may be absent; then every day reads as empty and no header is made.
    const std::optional<CoreData::WeekdayTaskLists> planned = manager->sevenDaysTaskList();
    int weekday = int(Utilities::getWeekday(today));
    Date groupDate = today;
    qint64 lastKey = noKey;
    std::optional<qint64> firstOrder;
    QSet<const Task*> onDays;
    for (int day = 0; day < daysPlanned; ++day) {
        // Weekdays wrap from 7 back to 1, so a walk that starts on Friday (6) reads 6, 7, 1, 2, 3,
        // 4, 5.
        if (weekday > 7) weekday = 1;
        const TaskList dayList = planned ? planned->value(shortWeekdayText(weekday)) : TaskList();
        if (!dayList.isEmpty()) {
            const qsizetype headerAt = plan.items.size();
            for (const TaskPtr& item : dayList) {
                // Null items are skipped. An item with the same key as the one just appended is
                // also skipped, and lastKey is kept across days, so such a repeat is dropped even
                // where one day ends and the next begins.
                if (!item || item->primaryKey() == lastKey) continue;
                lastKey = item->primaryKey();
                // The task order of the first planned item decides the do-today state below.
                if (!firstOrder) firstOrder = item->taskOrder();
                plan.items.append(item);
            }
            // Every day's header goes when it heads no row, the seventh's too:
            // unplanned tasks must not stand under a day they are not on.
            if (plan.items.size() > headerAt)
                plan.headers.emplace_back(headerAt, headerTextFor(day, weekday, groupDate, m_preferredLang));
            // Every item of the day is noted, skipped repeats too, so that none of them shows
            // again among the unplanned rows.
            for (const TaskPtr& item : dayList) onDays.insert(item.get());
        }
        // The header date moves on by 86400 seconds for each day walked.
        groupDate = Utilities::newDateFromDate(groupDate, 86400);
        ++weekday;
    }
    // The planned tasks stand under their days only; one pass takes them out.
    if (!onDays.isEmpty())
        listed.removeIf([&onDays](const TaskPtr& item) { return onDays.contains(item.get()); });
    // The manager's do-today flag and first order are set only when a day produced rows and the
    // filter menu stands at 0.
    if (firstOrder && manager->taskFilterMenuIndex() == 0) {
        manager->setHasDoToday(true);
        manager->setFirstDoTodayTaskOder(quint64(*firstOrder));
    } else {
        manager->setHasDoToday(false);
    }

    const bool forceSort = parentView() && parentView()->forceSort();
    const qint64 order = parentView() ? parentView()->todayTaskFilterIndex() : 0;
    const auto by = [&listed](auto key, bool ascending) { stableSortByKey(listed, key, ascending); };
    if (forceSort) {
        // With forceSort on, values 4, 6 and 7 sort as forcesOrder lists them. The stable sort
        // keeps tied items in the order they were listed.
        if (order == 4) by([](const Task& t) { return t.dueEnd().timeIntervalSince1970(); }, true);
        else if (order == 6) by([](const Task& t) { return t.duration(); }, false);
        else if (order == 7) by([](const Task& t) { return t.duration(); }, true);
        // Positions 1, 2, 3 and so on are stored as sort numbers, so the same order can be read
        // back when forceSort is off. Other order values under forceSort keep the listed order but
        // are still renumbered.
        qint64 position = 1;
        for (const TaskPtr& item : listed) item->setNpSortOrder(position++);
    } else if (order == 4 || order == 6 || order == 7) {
        by([](const Task& t) { return t.npSortOrder(); }, true);
    } else {
        by([](const Task& t) { return t.taskOrder(); }, true);
    }
    plan.items.append(listed);
    return plan;
}

void TaskListTableView::makeRows(const RowPlan& plan)
{
    auto header = plan.headers.cbegin();
    // The index runs to size inclusive, so headers recorded at the end are still placed. Several
    // headers at one index all go in front of that row. Headers at 0 and 3 over five items give H,
    // r0, r1, r2, H, r3, r4.
    for (qsizetype index = 0; index <= plan.items.size(); ++index) {
        for (; header != plan.headers.cend() && header->first == index; ++header) {
            auto* view = new InfoListItemView();
            view->setIsExpanable(false);
            view->leftTextField()->setStringValue(header->second);
            m_rootItems.push_back(view);
            m_headers.push_back(view);
        }
        if (index < plan.items.size()) appendRow(plan.items[index]);
    }
}

// The rows of the last load stand as it left them (nothing moved, replaced
// or opened among them since) and this load plans the very same rows.
bool TaskListTableView::keepsBuiltRows(const RowPlan& plan) const
{
    // The rows must be the very same objects, with no child lists and a plan equal to the one that
    // built them.
    if (!m_built || !m_childItems.isEmpty() || m_rootItems != m_built->rows || !(plan == m_built->plan)) return false;
    // A header that was made expandable or shows its quick-add field since the last load forces a
    // rebuild.
    return std::all_of(m_headers.cbegin(), m_headers.cend(), [](const InfoListItemView* header) {
        return !header->isExpanable() && header->quickAddTask()->isHidden();
    });
}

// What a rebuild of the same rows would leave, without remaking them: no
// selection, every row bound again from its item at its first use (those in
// view now), no spare rows.
void TaskListTableView::keepBuiltRows()
{
    deselectAll();
    m_selectedItem = nullptr;
    dropSpareRows();
    // Moving the shared mark makes every row that follows it rebind at its first use, without the
    // rows being visited here.
    ++*m_loadMark;
    m_isDraggable = true;
    fitHeight();
    const auto [first, count] = visibleRows();
    // The rows in view are bound now, so the screen shows fresh states at once; the rest wait
    // until they are asked for.
    for (int row = first; row < first + count && row < numberOfRows(); ++row)
        if (TaskListItemView* item = asItemRow(itemAtRow(row))) item->bindIfPending();
    setNeedsDisplay();
}

// The list is as tall as its rows, and never shorter than what its scroll
// view shows (the ruled page goes on below the rows).
void TaskListTableView::fitHeight()
{
    // The outline is told to place its visible rows again even when the height did not change.
    double height = heightOfAllRows();
    if (ScrollView* scroll = enclosingScrollView()) height = std::max(height, scroll->contentSize().height());
    if (frame().height() != height) setFrameSize(QSizeF(frame().width(), height));
    placeVisibleRows();
}

void TaskListTableView::loadData()
{
    // Reloads through the pane, which decides the filter; without a pane nothing happens.
    if (TaskListView* pane = parentView()) pane->reloadData();
}

void TaskListTableView::refreshInPlace(const TaskPtr& item)
{
    // Negative keys are not looked up. The fresh record is copied into the same object, so every
    // holder of this pointer sees the change. A failed read leaves the item as it was.
    if (!item || item->primaryKey() < 0) return;
    const TaskPtr fresh = Task::initWithPrimaryKey(item->primaryKey());
    if (fresh) item->copyContentOfTask(*fresh);
}

void TaskListTableView::reloadData(const QHash<QString, QVariant>& changedItems)
{
    // The keys are decimal primary keys and their values are not read. Only root rows are
    // searched, so rows under a header are not refreshed.
    if (changedItems.isEmpty()) return;
    for (TableRowView* view : m_rootItems) {
        TaskListItemView* row = asItemRow(view);
        if (!row || !row->task()) continue;
        if (!changedItems.contains(QString::number(row->task()->primaryKey()))) continue;
        refreshInPlace(row->task());
        // Handing the same task again, then calling reload, redraws the name, done box and due
        // state from the refreshed content.
        row->setTask(row->task());
        row->reload();
    }
}

void TaskListTableView::reloadData(const TaskPtr& item)
{
    // The counters and the last item are kept even for a null item.
    ++m_reloadCount;
    m_lastReloadedItem = item;
    if (!item) return;
    QHash<QString, QVariant> changed;
    changed.insert(QString::number(item->primaryKey()), 1);
    reloadData(changed);
}

int TaskListTableView::rowIndexOf(qint64 primaryKey) const
{
    // Returns a place in m_rootItems, where headers count too, not an outline row number; -1 when
    // no row holds the key.
    for (int index = 0; index < int(m_rootItems.size()); ++index) {
        const TaskListItemView* row = qobject_cast<TaskListItemView*>(m_rootItems[std::size_t(index)]);
        if (row && row->task() && row->task()->primaryKey() == primaryKey) return index;
    }
    return -1;
}

TaskListItemView* TaskListTableView::rowOfItem(qint64 primaryKey) const
{
    const int index = rowIndexOf(primaryKey);
    // Returns the row at that place, or null when the key is not found.
    return index < 0 ? nullptr : qobject_cast<TaskListItemView*>(m_rootItems[std::size_t(index)]);
}

void TaskListTableView::moveToTop(const TaskPtr& item)
{
    ++m_moveToTopCount;
    m_lastMovedItem = item;
    if (!item) return;
    // The walk counts item rows only for its target, but the places it moves
    // between are places in rootItems, headers included.
    int found = -1;
    int previousTop = -1;
    int targetItems = 2;
    int target = -1;
    for (int index = 0; index < int(m_rootItems.size()); ++index) {
        TaskListItemView* row = asItemRow(m_rootItems[std::size_t(index)]);
        if (!row || !row->task()) continue;
        const TaskPtr task = row->task();
        // Each item row scanned with status 1 raises the target count by one, up to the point
        // where the walk stops.
        const int nextTarget = task->status() == 1 ? targetItems + 1 : targetItems;
        if (found == -1 && task->primaryKey() == item->primaryKey()) {
            found = index;
        } else if (previousTop == -1 && task->calendarId() == item->calendarId() && task->isTopGTDTask()) {
            refreshInPlace(task);
            task->setIsTopGTDTask(false);
            row->reload();
            previousTop = index;
        }
        targetItems = nextTarget;
        // For rows A, B, C, D with none done, item D and an earlier top B of the same calendar,
        // the walk stops at D with targetItems still 2.
        if (found >= 0 && previousTop >= 0) break;
    }
    if (found < 0) return;
    // The target is the place of the item row at that count, or the last row.
    int counted = 0;
    // The second walk counts item rows, headers skipped. In the example the row counted 2 is C at
    // place 2, so D moves there, giving A, B, D, C.
    for (int index = 0; index < int(m_rootItems.size()); ++index) {
        if (!asItemRow(m_rootItems[std::size_t(index)])) continue;
        if (counted++ == targetItems) {
            target = index;
            break;
        }
    }
    // With fewer item rows than the count, the item goes to the last place.
    if (target < 0 || target >= int(m_rootItems.size())) target = int(m_rootItems.size()) - 1;
    TableRowView* moved = m_rootItems[std::size_t(found)];
    m_rootItems.erase(m_rootItems.begin() + found);
    // After the erase the vector is one shorter, so the target is clamped to its new size.
    m_rootItems.insert(m_rootItems.begin() + std::min<int>(target, int(m_rootItems.size())), moved);
    moveItemAtIndex(found, nullptr, target, nullptr);
    TaskListItemView* row = asItemRow(moved);
    refreshInPlace(row->task());
    // Only a task with status 0 becomes the top task; its row is redrawn either way.
    if (row->task()->status() == 0) row->task()->setIsTopGTDTask(true);
    row->reload();
}

void TaskListTableView::selectOnly(int row)
{
    // An existing sole selection of that row is left alone, so no selection change is sent.
    if (selectedRowIndexes() != std::vector<int>{row}) {
        OutlineView::deselectAll();
        selectRowIndexes({row}, false);
    }
}

bool TaskListTableView::revealToTask(const TaskPtr& item)
{
    if (isHidden() || !item) return false;
    const int index = rowIndexOf(item->primaryKey());
    if (index < 0) return false;
    MainViewAccess* mainView = MainViewAccess::current();
    // Switches the main view to list module 1 when another module is shown.
    if (mainView && mainView->currentListModule() != 1) mainView->setFocusListModule(1);
    const int row = rowForItem(m_rootItems[std::size_t(index)]);
    scrollRowToVisible(row);
    selectOnly(row);
    return true;
}

bool TaskListTableView::showPopupEditDetail(const TaskPtr& item)
{
    ++m_showPopupCount;
    m_lastShownItem = item;
    if (!item) return false;
    // Taken before scrolling, so that the choice of anchor below compares with what was in view.
    const int firstVisible = visibleRows().first;
    const int index = rowIndexOf(item->primaryKey());
    if (index < 0) return false;
    MainViewAccess* mainView = MainViewAccess::current();
    if (mainView && mainView->currentListModule() != 1) mainView->setFocusListModule(1);
    auto* rowView = asItemRow(m_rootItems[std::size_t(index)]);
    const int row = rowForItem(rowView);
    scrollRowToVisible(row);
    selectOnly(row);
    m_selectedItem = rowView;
    View* anchor = rowView;
    if (!rowView->window() || rowView->superview() != this) {
        if (TaskListView* pane = parentView()) anchor = row > firstVisible ? pane->bottomItemTemp() : pane->topItemTemp();
    }
    popupEditDetail(rowView->task(), anchor);
    return true;
}

void TaskListTableView::popupEditDetail(const TaskPtr& item, View* positioningView)
{
    if (!item) return;
    // The controller is made on first use and kept for later editors.
    if (!m_detailViewController) m_detailViewController = new DetailViewController(this);
    m_detailViewController->editTask(item, positioningView);
}

void TaskListTableView::popupLinkDetail()
{
    // Needs both a selected outline row and a remembered item row with a task.
    if (selectedRow() < 0 || !m_selectedItem || !m_selectedItem->task()) return;
    // RowCommands returns the controller it used, which is then kept for the next use.
    m_detailViewController = RowCommands::openLinkDetail(m_detailViewController, this, m_selectedItem->task(), m_selectedItem);
    becomeFirstResponder();
}

void TaskListTableView::deselectAll()
{
    ++m_deselectCount;
    // The counter counts every call, including those made while loading.
    OutlineView::deselectAll();
}

// ---- input ---------------------------------------------------------------------------

void TaskListTableView::mouseDown(const Event& event)
{
    // A control-click that RowCommands handles ends here, before any selection change.
    if (RowCommands::passControlClick(*this, event)) return;
    const int previous = selectedRow();
    OutlineView::mouseDown(event);
    m_canShowPreview = true;
    const int row = rowAtPoint(convertPointFromWindow(event.locationInWindow));
    MainViewAccess* mainView = RowCommands::holdRefreshOnFirstSelection(previous);
    // A second click on the same row sets the count to 1; a third sets it back to 0. Any click on
    // another row also gives 0. The value is passed on as repeated.
    m_selectedCount = row == previous && m_selectedCount < 1 ? m_selectedCount + 1 : 0;
    if (row < 0) {
        m_selectedItem = nullptr;
        return;
    }
    // With several rows selected, no click or double-click handling runs.
    if (selectedRowIndexes().size() > 1) return;
    TableRowView* clicked = itemAtRow(row);
    if (isHeader(clicked)) {
        m_selectedItem = nullptr;
        return;
    }
    m_selectedItem = asItemRow(clicked);
    const bool repeated = m_selectedCount != 0;
    // While the planner is expanded, one second counts as a double-click; otherwise the system
    // interval is used.
    const double interval = mainView && mainView->isPlannerExpand() ? 1.0 : systemDoubleClickInterval();
    // A click is waiting: a second click within the interval opens the editor. A later one changes
    // nothing here until the single-click handler clears the wait.
    if (m_lastMouseDown != 0) {
        if (isDoubleClick(m_lastMouseDown, event.timestamp, interval)) handleDoubleClick();
    } else {
        m_lastMouseDown = event.timestamp;
        RowCommands::scheduleSingleClick(m_singleClickTimer, this, interval, repeated);
    }
    if (mainView) mainView->clearHighlightExcept(this);
}

void TaskListTableView::handleSingleClick(bool repeated)
{
    // A repeated click stops the main view's data refresh and ends the wait. A single click ends
    // the wait only while previews may show, which a drag turns off.
    if (repeated) {
        if (MainViewAccess* mainView = MainViewAccess::current()) mainView->setCanRefreshData(false);
        m_lastMouseDown = 0;
    } else if (m_canShowPreview) {
        m_lastMouseDown = 0;
    }
}

void TaskListTableView::handleDoubleClick()
{
    // The single-click timer is stopped and the wait ended before the editor opens, so the
    // single-click handler does not run as well.
    RowCommands::endClickWait(m_lastMouseDown, m_singleClickTimer);
    if (m_selectedItem && m_selectedItem->task()) popupEditDetail(m_selectedItem->task(), m_selectedItem);
}

// Only Delete acts; no key is passed on.
void TaskListTableView::keyDown(const Event& event)
{
    if (event.firstCharacterIgnoringModifiers() == KeyCharacter::Delete) applyDelete();
}

// ---- dragging rows and drops ---------------------------------------------------------

std::unique_ptr<QMimeData> TaskListTableView::pasteboardWriterForItem(TableRowView* item)
{
    TaskListItemView* row = asItemRow(item);
    // Rows with no task, header rows, and any drag before the first full load are refused.
    if (!m_isDraggable || !row || !row->task()) return nullptr;
    const int index = rowForItem(row);
    // The dragged row becomes the only selection, scrolled into view.
    if (index >= 0 && selectedRowIndexes() != std::vector<int>{index}) {
        scrollRowToVisible(index);
        selectOnly(index);
    }
    // Remembered for the drag image and for the reorder when the drop lands in this list.
    m_itemBeingDrag = row;
    auto payload = std::make_unique<QMimeData>();
    Task::writeItemsToPasteboard(*payload, TaskList{row->task()});
    return payload;
}

QImage TaskListTableView::dragImageForRowsWithIndexes(const std::vector<int>& rows, const Event& event)
{
    // The task's own dragging picture is used when it has one; otherwise the outline draws the
    // rows.
    if (m_itemBeingDrag && m_itemBeingDrag->task()) {
        const QImage image = m_itemBeingDrag->task()->draggingImageRepresentative();
        if (!image.isNull()) return image;
    }
    return OutlineView::dragImageForRowsWithIndexes(rows, event);
}

unsigned TaskListTableView::draggingEntered(const DraggingInfo& info)
{
    // A drag cancels any pending click, so the drop does not also end as a single click.
    m_canShowPreview = false;
    m_lastMouseDown = 0;
    if (!info.hasType(KeyedArchive::mimeType) || !info.hasInApplicationSource()) return DragOperationNone;
    showDragPreview(info);
    TaskListView* pane = parentView();
    // The preview is shown even when the pane is not on the task view, but the drop is refused
    // there.
    if (pane && pane->typeViewSelectedTag() != TaskListView::taskViewTag) return DragOperationNone;
    NotificationCenter::defaultCenter().postNotificationOnMainThreadName(kPopoverShouldClose, static_cast<QObject*>(this));
    return DragOperationGeneric;
}

void TaskListTableView::updateDraggingItemsForDrag(const DraggingInfo& info)
{
    if (!info.hasType(KeyedArchive::mimeType) || !info.hasInApplicationSource()) return;
    showDragPreview(info);
}

void TaskListTableView::draggingExited()
{
    m_canShowPreview = false;
    m_lastMouseDown = 0;
    hideDragPreview();
}

// A Qt drag keeps the picture it started with, so the list shows the
// dragged task's small picture itself, at the pointer.
void TaskListTableView::showDragPreview(const DraggingInfo& info)
{
    RowCommands::showDragPreview(*m_dragPreview, m_dragPreviewImage, droppedItem(info.draggingPasteboard()),
                                 info.draggingLocation());
}

void TaskListTableView::hideDragPreview()
{
    RowCommands::hideDragPreview(*m_dragPreview, m_dragPreviewImage);
}

unsigned TaskListTableView::validateDrop(const DraggingInfo& info, TableRowView*, int childIndex)
{
    if (!info.hasInApplicationSource()) return DragOperationNone;
    // -1 means a drop onto a row rather than between rows, which is refused.
    if (childIndex == -1) return DragOperationNone;
    TaskListView* pane = parentView();
    if (pane && pane->typeViewSelectedTag() != TaskListView::taskViewTag) return DragOperationNone;
    // Foreign or damaged data, or an item whose record is gone. A row of
    // this list whose record cannot be read now is still moved: the
    // reorder's unit is refused and told like any other change.
    bool unread = false;
    const TaskPtr item = droppedItem(info.draggingPasteboard(), &unread);
    // An unreadable item is still accepted when it comes from this list, so the reorder can be
    // refused and reported by its own save.
    if (!item) return unread && info.draggingSource() == this ? DragOperationGeneric : DragOperationNone;
    // A shared item of type 0 is refused, as acceptDrop refuses it too.
    if (item->isShared() && item->taskType() == 0) return DragOperationNone;
    return DragOperationGeneric;
}

bool TaskListTableView::acceptDrop(const DraggingInfo& info, TableRowView*, int childIndex)
{
    hideDragPreview();
    if (!info.hasInApplicationSource()) return false;
    if (info.draggingSource() == this) {
        // A drag from this list always reorders; its row is the one remembered when the drag
        // began.
        reorderDropped(childIndex, false);
        return true;
    }
    const TaskPtr item = droppedItem(info.draggingPasteboard());
    if (!item) return false;
    switch (item->taskType()) {
    case 1: {
        // A task from elsewhere is reordered only when a row of this list holds it. The drop
        // counts as accepted even when no row does.
        if (m_rootItems.empty()) return true;
        for (TableRowView* view : m_rootItems) {
            TaskListItemView* row = asTaskRow(view);
            if (!row || row->task()->primaryKey() != item->primaryKey()) continue;
            m_itemBeingDrag = row;
            reorderDropped(childIndex, true);
            break;
        }
        return true;
    }
    case 0:
        if (item->isShared()) return false;
        // Type 0 items turn into tasks by the conversion that matches their kind, placed at the
        // drop's index.
        return item->isSheduledTask() ? convertSTask2Task(item, childIndex) : convertEvent2Task(item, childIndex);
    case 3:
        return makeTaskFromNote(item, childIndex);
    default:  // checklist items and kinds the list does not know
        return false;
    }
}

bool TaskListTableView::orderQuestionApplies() const
{
    CoreData* manager = CoreData::shared();
    const SettingPtr setting = manager ? manager->currentSetting() : nullptr;
    const TaskListView* pane = parentView();
    // The question is asked only on the task view, under a filter other than 0, and while the
    // setting still asks for it.
    return setting && setting->showWarningChangeTaskOrder() != 0 && pane &&
           pane->typeViewSelectedTag() == TaskListView::taskViewTag && pane->filterIndex() != 0;
}

std::optional<qint64> TaskListTableView::askOrderQuestion()
{
    AlertRequest request;
    request.style = AlertStyle::Warning;
    request.messageText = TextTable::localizedString(QStringLiteral("changeTaskOrderText"));
    request.informativeText = TextTable::localizedString(QStringLiteral("changeTaskOrderMessage"));
    const int ok = request.addButtonWithTitle(TextTable::localizedString(QStringLiteral("okText")));
    request.addButtonWithTitle(TextTable::localizedString(QStringLiteral("cancelText")));
    request.showsSuppressionButton = true;
    const AlertResponse response = AlertPresenter::current().runModal(request);
    // On OK, 0 means the suppression box was ticked and 1 means ask again.
    const qint64 askAgain = response.suppressed ? 0 : 1;
    if (response.button == ok) return askAgain;
    // Cancelled: the answer about the question is the whole change.
    if (CoreData* manager = CoreData::shared(); manager && askAgain == 0 &&
        !manager->saveSettingFromView([](Setting& kept) { kept.setShowWarningChangeTaskOrder(0); }))
        qWarning() << "The setting not to ask about the task order again was not saved";
    // On cancel, nullopt leaves the order untouched.
    return std::nullopt;
}

void TaskListTableView::reorderDropped(int to, bool fromElsewhere)
{
    const auto from = [this] {
        const auto found = std::find(m_rootItems.begin(), m_rootItems.end(), m_itemBeingDrag.data());
        // The place is looked up anew on each call, and -1 means the remembered row is gone or not
        // in the root.
        return m_itemBeingDrag && found != m_rootItems.end() ? int(found - m_rootItems.begin()) : -1;
    };
    if (!orderQuestionApplies()) {
        changeOrderFromIndex(from(), to);
        return;
    }
    const std::optional<qint64> askAgain = askOrderQuestion();
    if (!askAgain) {
        // On cancel, a row picked by acceptDrop is forgotten.
        if (fromElsewhere) m_itemBeingDrag = nullptr;
        return;
    }
    // The row may have gone while the question was up.
    changeOrderFromIndex(from(), to, askAgain);
}

void TaskListTableView::changeOrderFromIndex(int from, int to, std::optional<qint64> askAgain)
{
    TaskListView* pane = parentView();
    // forceSort is turned off for the move and given back only when the save fails.
    const bool wasForced = pane && pane->forceSort();
    if (pane) pane->setForceSort(false);
    CoreData* manager = CoreData::shared();
    // Nothing to move: the answer about the question is the whole change.
    const auto keepAnswerAlone = [&] {
        if (manager && askAgain && !manager->saveSettingFromView([&](Setting& kept) { kept.setShowWarningChangeTaskOrder(*askAgain); }))
            qWarning() << "The setting not to ask about the task order again was not saved";
    };
    // The place must still hold the dragged row; otherwise only the answer to the question is
    // saved.
    if (!m_itemBeingDrag || from < 0 || from >= int(m_rootItems.size()) || m_rootItems[size_t(from)] != m_itemBeingDrag) {
        keepAnswerAlone();
        return;
    }
    std::vector<TaskOrder::Row> rows;
    rows.reserve(m_rootItems.size());
    for (TableRowView* view : m_rootItems) {
        const TaskListItemView* row = asTaskRow(view);
        // Headers and rows without a task take part as empty places, so TaskOrder sees the same
        // indexes as m_rootItems.
        rows.push_back(row ? TaskOrder::Row(row->task()->taskOrder()) : std::nullopt);
    }
    const TaskOrder::Move move = TaskOrder::plan(rows, from, to);
    // A move that changes nothing saves only the answer to the question.
    if (!move.moves) {
        keepAnswerAlone();
        return;
    }

    TableRowView* moved = m_rootItems[size_t(from)];
    m_rootItems.erase(m_rootItems.begin() + from);
    // The vector is rearranged before the tasks are collected, so move.rows index the new layout.
    m_rootItems.insert(m_rootItems.begin() + move.dest, moved);
    const bool numbersRows = pane && forcesOrder(pane->todayTaskFilterIndex());
    TaskList tasks;
    // The tasks whose order changes, taken from their new places; the remembered row is then
    // dropped.
    for (int index : move.rows) tasks << asTaskRow(m_rootItems[size_t(index)])->task();
    m_itemBeingDrag = nullptr;
    // The answer about the question goes with the order it let through.
    const SettingPtr setting = manager && askAgain ? manager->currentSetting() : nullptr;
    // The sort numbers change inside the unit, after it has kept the rows as
    // they were: a refused reorder leaves them as they stood.
    if (!manager || !manager->saveChangeFromView(tasks, [&] {
            if (numbersRows)
                for (int index : move.rows) asTaskRow(m_rootItems[size_t(index)])->task()->setNpSortOrder(index);
            if (setting) {
                Transaction::keepInCurrent(setting);
                setting->setShowWarningChangeTaskOrder(*askAgain);
                // A setting that cannot be written fails the whole unit, so the order is not saved
                // without it.
                if (!setting->dehydrate()) return false;
            }
            return TaskOrder::save(tasks, move.orders);
        })) {
        // A refused save reloads the rows from the stored order, which the unit left unchanged.
        if (pane) pane->setForceSort(wasForced);
        reloadAfterFailedSave();
        return;
    }
    // The outline's rows move only after the save has succeeded.
    moveItemAtIndex(from, nullptr, move.dest, nullptr);
    reloadData();
    NotificationCenter::defaultCenter().postNotificationOnMainThreadName(kTaskOrderChanged, static_cast<QObject*>(this));
}

// The stored order stayed as it was: the rows follow it again.
void TaskListTableView::reloadAfterFailedSave()
{
    const TaskListView* pane = parentView();
    // The reload uses the pane's filter, or 0 without a pane, and item type 0.
    loadDataWithFilter(pane ? int(pane->filterIndex()) : 0, 0);
}

bool TaskListTableView::saveConvertedOrder(const TaskPtr& made, int index)
{
    // A conversion that made no task fails, which refuses the drop.
    if (!made) return false;
    TaskList tasks{made};
    // A negative index is taken as 0. Only task rows at and below the drop place are reordered
    // together with the new task.
    for (int row = std::max(0, index); row < int(m_rootItems.size()); ++row)
        if (const TaskListItemView* item = asTaskRow(m_rootItems[size_t(row)])) tasks << item->task();
    std::vector<qint64> orders;
    orders.reserve(size_t(tasks.size()));
    // The new task's order comes first, followed by those of the rows below in their list order.
    for (const TaskPtr& task : tasks) orders.push_back(task->taskOrder());
    // The new task takes the place it was dropped at; those below it move
    // down one, the last taking the order the new task came with.
    // Saved in the conversion's unit: a refused order refuses the drop.
    if (!TaskOrder::save(tasks, TaskOrder::rotate(orders, true))) return false;
    NotificationCenter::defaultCenter().postNotificationOnMainThreadName(kTaskOrderChanged, static_cast<QObject*>(this));
    return true;
}

// The conversion asks its own questions before its unit opens; the new
// task's place is saved in that unit, so a refused order refuses the drop
// whole, and a refused one is told.
bool TaskListTableView::convertSTask2Task(const TaskPtr& item, int index)
{
    CoreData* manager = CoreData::shared();
    // A null result from the conversion means it was refused or its order failed; either way the
    // drop is reported as not accepted.
    return manager && item && manager->runAskingCommandFromView([&] {
        return manager->convertSTask2Task(item, [&](const TaskPtr& made) { return saveConvertedOrder(made, index); }) != nullptr;
    });
}

bool TaskListTableView::convertEvent2Task(const TaskPtr& item, int index)
{
    CoreData* manager = CoreData::shared();
    // The same as the scheduled-task conversion, for events.
    return manager && item && manager->runAskingCommandFromView([&] {
        return manager->convertEvent2Task(item, [&](const TaskPtr& made) { return saveConvertedOrder(made, index); }) != nullptr;
    });
}

bool TaskListTableView::makeTaskFromNote(const TaskPtr& item, int index)
{
    // A note the manager cannot turn into a task gives null, and saveConvertedOrder then fails the
    // unit.
    CoreData* manager = CoreData::shared();
    // The note becomes a task in the unit that places it.
    return manager && item &&
           manager->saveChangeFromView({item}, [&] { return saveConvertedOrder(manager->makeTaskFromNote(item), index); });
}
