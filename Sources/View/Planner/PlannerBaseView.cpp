/*
 * Base view for planner panes that holds its item views in m_taskList and recycles them between
 * reloads. beginReuse sorts the current items into kept ones with an open editor, pooled reusable
 * ones and ones let go. The list is refilled through takeReusable, keptItemViewFor and
 * addToTaskList, and endReuse releases whatever was not taken. Selection is tracked by primary key
 * in m_selectingKey, so highlights follow records across views. followMovedOccurrences lets a kept
 * editor follow an occurrence that moved since the last gathering.
 */
#include "PlannerBaseView.h"

#include "PlannerBaseItem.h"

#include "CoreData.h"
#include "DetailViewController.h"
#include "ScrollView.h"
#include "Task.h"
#include "Utilities.h"

#include <QMenu>
#include <QtGlobal>

#include <algorithm>

PlannerBaseView::PlannerBaseView(const QRectF& frame, QWidget* parent) : CustomNSView(frame, parent) {}

PlannerBaseView::~PlannerBaseView() = default;

void PlannerBaseView::reloadData()
{
    // Aborts the program when called, so subclasses must override it.
    qFatal("Subclasses need to overwrite this method");
}

PlannerBaseItem* PlannerBaseView::selectedItem() const
{
    return m_selectedItem;
}

void PlannerBaseView::setSelectedItem(PlannerBaseItem* itemView)
{
    m_selectedItem = itemView;
}

std::vector<PlannerBaseItem*> PlannerBaseView::itemViews() const
{
    std::vector<PlannerBaseItem*> views;
    views.reserve(m_taskList.size());
    // Skips entries already destroyed and views that are not PlannerBaseItem, since the list holds
    // QPointers to any View.
    for (const QPointer<View>& entry : m_taskList)
        if (auto* itemView = qobject_cast<PlannerBaseItem*>(entry.data())) views.push_back(itemView);
    return views;
}

// Highlights every view whose task has the selected primary key, so several views of one record
// light up together. Items without a task are ignored.
void PlannerBaseView::selectItem(PlannerBaseItem* itemView)
{
    if (!itemView || !itemView->task()) return;
    m_selectingKey = itemView->task()->primaryKey();
    m_selectedItem = itemView;
    for (PlannerBaseItem* view : itemViews()) {
        view->setHighlight(view->task() && view->task()->primaryKey() == m_selectingKey);
        view->setNeedsDisplay();
    }
}

void PlannerBaseView::draggingItem(PlannerBaseItem*)
{
    // Hides every view of the selected key, not only the one passed.
    for (PlannerBaseItem* view : itemViews())
        if (view->task() && view->task()->primaryKey() == m_selectingKey) view->setHidden(true);
}

namespace {

// An occurrence of a repeating event is looked for by its series.
qint64 seriesKeyOf(const Task& item)
{
    // Negative keys are occurrences and map to their parent's key.
    return item.primaryKey() < 0 ? item.parentId() : item.primaryKey();
}

}  // namespace

void PlannerBaseView::findAndEditEvent(const TaskPtr& event)
{
    // Only events (type 0) are looked up. The first visible view with the same repeat type and
    // series key gets the passed event, is selected and opens its editor.
    if (!event || event->taskType() != 0) return;
    const qint64 wanted = seriesKeyOf(*event);
    for (PlannerBaseItem* view : itemViews()) {
        const TaskPtr shown = view->task();
        if (view->isHidden() || !shown) continue;
        if (shown->repeatType() != event->repeatType() || seriesKeyOf(*shown) != wanted) continue;
        view->setTask(event);
        selectItem(view);
        view->popupEditDetail();
        return;
    }
}

bool PlannerBaseView::selectShownItem(const Task& item, const QMetaObject& kind, bool openEditor)
{
    const qint64 wanted = seriesKeyOf(item);
    for (const QPointer<View>& entry : m_taskList) {
        // kind.cast gives null for views not of that class, so only that kind is matched. Returns
        // whether a match was found.
        auto* view = static_cast<PlannerBaseItem*>(kind.cast(entry.data()));
        if (!view || view->isHidden() || !view->task()) continue;
        if (view->task()->repeatType() != item.repeatType() || seriesKeyOf(*view->task()) != wanted) continue;
        selectItem(view);
        if (openEditor) view->popupEditDetail();
        return true;
    }
    return false;
}

void PlannerBaseView::addToTaskList(View* view)
{
    if (!view) return;
    addSubview(view);
    m_taskList.emplace_back(view);
}

void PlannerBaseView::clearTaskList()
{
    // Views are hidden at once and deleted later, so none is destroyed inside the current event.
    for (const QPointer<View>& entry : m_taskList) {
        if (!entry) continue;
        entry->setHidden(true);
        entry->deleteLater();
    }
    m_taskList.clear();
    m_selectedItem = nullptr;
}

void PlannerBaseView::letGo(View* view)
{
    view->setHidden(true);
    auto* itemView = qobject_cast<PlannerBaseItem*>(view);
    // A view whose item has an open menu is deleted only when that menu is destroyed; any other
    // view is deleted later.
    if (QMenu* menu = itemView ? itemView->openMenu() : nullptr) {
        QObject::connect(menu, &QObject::destroyed, view, &QObject::deleteLater);
        return;
    }
    view->deleteLater();
}

void PlannerBaseView::beginReuse()
{
    // Releases any pool left from a previous cycle first.
    endReuse();
    for (const QPointer<View>& entry : m_taskList) {
        if (!entry) continue;
        auto* itemView = qobject_cast<PlannerBaseItem*>(entry.data());
        // Items with an open editor are kept with an empty follow slot. Idle items are hidden,
        // reset and pooled, and busy or non-item views are let go.
        if (itemView && itemView->hasOpenEditor()) {
            m_kept.emplace_back(itemView);
            m_keptFollows.emplace_back();
        } else if (itemView && !itemView->isBusy()) {
            itemView->setHidden(true);
            itemView->prepareForReuse();
            m_reusable.emplace_back(itemView);
        } else {
            letGo(entry);
        }
    }
    m_taskList.clear();
    m_selectedItem = nullptr;
}

PlannerBaseItem* PlannerBaseView::takeReusable(const QMetaObject& kind)
{
    // Scans forward from m_nextReusable and nulls the slot it hands out, so each view is taken
    // once. Skipped entries of another class are not revisited by later calls, and the metaObject
    // must match exactly.
    while (m_nextReusable < m_reusable.size()) {
        PlannerBaseItem* view = m_reusable[m_nextReusable].data();
        if (!view || view->metaObject() != &kind) {
            ++m_nextReusable;
            continue;
        }
        m_reusable[m_nextReusable++] = nullptr;
        return view;
    }
    return nullptr;
}

namespace {

bool sameRecord(const Task& a, const Task& b)
{
    // Occurrences get new keys with every gathering.
    if (a.primaryKey() >= 0 || b.primaryKey() >= 0) return a.primaryKey() == b.primaryKey();
    // Two occurrences match only when parent, occurrence time and due end are all equal.
    return a.parentId() == b.parentId() && a.occurrence() == b.occurrence() && a.dueEnd() == b.dueEnd();
}

}  // namespace

void PlannerBaseView::followMovedOccurrences(const TaskList& items)
{
    for (std::size_t k = 0; k < m_kept.size(); ++k) {
        const PlannerBaseItem* view = m_kept[k].data();
        const TaskPtr opened = view ? view->task() : nullptr;
        // Only kept occurrences with a positive parent are checked, and one still found among
        // items needs nothing.
        if (!opened || opened->primaryKey() >= 0 || opened->parentId() <= 0) continue;
        if (std::any_of(items.cbegin(), items.cend(), [&](const TaskPtr& item) { return item && sameRecord(*item, *opened); }))
            continue;
        // Another program moved the series: the block follows the occurrence
        // as moved, whatever day the move took it to.
        const TaskPtr root = Task::storedWithPrimaryKey(opened->parentId());
        // The series' current occurrence is compared to whole seconds. A match is stored in
        // m_keptFollows at the same index as its kept view.
        const Date now = root ? CoreData::occurrenceOfSeriesNow(*opened, *root) : Date();
        if (!now.isValid()) continue;
        for (const TaskPtr& item : items)
            if (item && item->primaryKey() < 0 && item->parentId() == opened->parentId()
                && item->occurrence().wholeSecondsSince1970() == now.wholeSecondsSince1970())
                m_keptFollows[k] = item;
    }
}

// Matches the item to a kept view by its own record or by the occurrence it follows. Both parallel
// entries are removed, so the view is handed out once. The detail controller is told only when the
// match came through the follow.
PlannerBaseItem* PlannerBaseView::keptItemViewFor(const TaskPtr& item)
{
    if (!item) return nullptr;
    for (std::size_t k = 0; k < m_kept.size(); ++k) {
        PlannerBaseItem* view = m_kept[k].data();
        if (!view || !view->task()) continue;
        const TaskPtr& follows = m_keptFollows[k];
        const bool same = sameRecord(*view->task(), *item);
        if (!same && !(follows && sameRecord(*follows, *item))) continue;
        m_kept.erase(m_kept.begin() + std::ptrdiff_t(k));
        m_keptFollows.erase(m_keptFollows.begin() + std::ptrdiff_t(k));
        if (!same && view->detailViewController()) view->detailViewController()->itemFollowedTo(*item);
        return view;
    }
    return nullptr;
}

void PlannerBaseView::endReuse()
{
    // Lets go every pooled and kept view nobody took, then resets the cursor for the next cycle.
    for (const QPointer<PlannerBaseItem>& view : m_reusable)
        if (view) letGo(view);
    for (const QPointer<PlannerBaseItem>& view : m_kept)
        if (view) letGo(view);
    m_reusable.clear();
    m_kept.clear();
    m_keptFollows.clear();
    m_nextReusable = 0;
}

ScrollView* PlannerBaseView::enclosingScrollView() const
{
    // Returns the nearest ScrollView among the ancestors, or null.
    for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget())
        if (auto* scrollView = qobject_cast<ScrollView*>(widget)) return scrollView;
    return nullptr;
}
