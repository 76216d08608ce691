/*
 * A day cell of a planner pane. It shows a weekday band and a clickable day number, paints the
 * today and grayed-out states, and offers a right-click menu that creates an all-day event on its
 * day. It also takes drops of items dragged inside the program. performDragOperation selects the
 * drop day in the mini month and reads the first archived item. It then asks PlannerDropRules for
 * an action from the item's type, its all-day flag, the drag source and whether the owner pane is
 * the hour grid, and runs one of the change methods, which save through the shared data manager.
 * The owner pane (m_parentView) decides where clicks go, how big the drag image is and how a drop
 * is read.
 */
#include "PlannerCellView.h"

#include "ActionLabelView.h"
#include "AlertObj.h"
#include "AlertPresenter.h"
#include "AlertResponse.h"
#include "Clock.h"
#include "CoreData.h"
#include "Event.h"
#include "Font.h"
#include "GregorianCalendar.h"
#include "KeyedArchive.h"
#include "MainViewAccess.h"
#include "Menu.h"
#include "MonthCalendarView.h"
#include "MonthCellView.h"
#include "MonthNavigation.h"
#include "MonthView.h"
#include "NotificationCenter.h"
#include "Notifications.h"
#include "../../Model/Notifications.h"
#include "PlannerBaseView.h"
#include "PlannerMonthView.h"
#include "PlannerWeekView.h"
#include "RepeatingEditQuestion.h"
#include "Setting.h"
#include "Task.h"
#include "TextField.h"
#include "TextTable.h"
#include "UIUtilities.h"
#include "Utilities.h"
#include "ZVWSync.h"

#include <QDateTime>
#include <QDebug>
#include <QMimeData>
#include <QTimeZone>

#include <cmath>
#include <tuple>

namespace {

// Fill of the weekday band on today's cell; paintDayNumber turns today's day number white to
// match.
const QColor kPlannerTodayColor(106, 149, 244);

// Null when there is no shared data manager or it has no current setting.
SettingPtr plannerCellSetting()
{
    const CoreData* manager = CoreData::shared();
    return manager ? manager->currentSetting() : nullptr;
}

// Asks for a sync of items only when the setting turns automatic sync on.
void postPlannerAutoSync()
{
    const SettingPtr setting = plannerCellSetting();
    if (setting && setting->autoZVWSync())
        NotificationCenter::defaultCenter().postNotificationOnMainThreadName(kAutoSyncNotification, AutoSync::items);
}

// Null when the drag came from another program, carries no archived item, or its first item is
// shared.
TaskPtr plannerDropItem(const DraggingInfo& info)
{
    return PlannerCellView::itemForDrop(info.draggingPasteboard(), info.hasInApplicationSource());
}

// True for a repeating series (no parent and a nonzero repeat type) or for an occurrence, whose
// primary key is below -1; moves of these go through moveRepeatingEvent's question.
bool isSeriesOrInstance(const Task& item)
{
    return (item.parentId() == -1 && item.repeatType() != 0) || item.primaryKey() < -1;
}

// The display zone and the item's own zone differ, and the item's is known.
bool zonesDiffer(const CoreData& manager, const Task& item)
{
    const SettingPtr setting = manager.currentSetting();
    const QString itemZone = manager.getTimeZoneName(item.tz());
    // An item with no zone name never counts as differing, and without a setting no item does.
    return !itemZone.isEmpty() && setting && itemZone != manager.getTimeZoneName(setting->currentTZ());
}

}  // namespace

PlannerCellView::PlannerCellView(const QRectF& frame, QWidget* parent) : CustomNSView(frame, parent)
{
    m_dayName = UIUtilities::getCommonTextFieldWithFrame(QRectF());
    m_dayName->setTextColor(Qt::gray);
    m_dayName->setTextFont(Font::fontWithName(QStringLiteral("Lucida Grande"), 13));
    m_dayName->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Mouse events pass through the band to the cell under it, so a right click on the band still
    // opens the cell's menu.
    m_dayName->setAttribute(Qt::WA_TransparentForMouseEvents);
    addSubview(m_dayName);
    m_day = new ActionLabelView(QRectF());
    m_day->setFont(Font::fontWithName(QStringLiteral("Lucida Grande Bold"), 13), Qt::AlignRight | Qt::AlignVCenter);
    m_day->setTextColor(Qt::darkGray);
    addSubview(m_day);
    // Only drags carrying the program's archived items are offered to this cell.
    DropTarget::registerForDraggedTypes(this, this, {KeyedArchive::mimeType});
    placeLabels();
}

PlannerCellView::~PlannerCellView() = default;

void PlannerCellView::setCellDate(const Date& date)
{
    // A null date is ignored and the cell keeps its previous day.
    if (date.isNull()) return;
    const Date midnight = Utilities::today(date);
    // Kept at midnight so that only the day counts; setting the same day again returns before the
    // label's target is set again.
    if (midnight == m_cellDate) return;
    m_cellDate = midnight;
    // Only the week band and month planner owners get clicks on the day number, passed the day as
    // seconds since 1970; cells of any other owner get no target.
    if (qobject_cast<PlannerWeekView*>(m_parentView) || qobject_cast<PlannerMonthView*>(m_parentView))
        m_day->addTarget(m_parentView, QVariant::fromValue(midnight.timeIntervalSince1970()));
}

void PlannerCellView::setTodayState(bool today)
{
    m_isToday = today;
    m_dayName->setDrawsBackground(today);
    m_dayName->setBackgroundColor(today ? kPlannerTodayColor : QColor(Qt::transparent));
    // Grey on the today blue can hardly be read: the band's words turn white.
    m_dayName->setTextColor(today ? QColor(Qt::white) : QColor(Qt::gray));
    // The number's colour and the band's inset both depend on today, so both are redone.
    paintDayNumber();
    placeLabels();
}

void PlannerCellView::setBlankInfo()
{
    m_dayName->setStringValue(QString());
    m_day->setStringValue(QString());
    // loadDayNumber shows the cell again.
    setHidden(true);
}

void PlannerCellView::setDayName(const QString& name)
{
    // Three leading spaces keep the name off the band's left edge.
    m_dayName->setStringValue(QStringLiteral("   %1").arg(name));
}

void PlannerCellView::loadDayNumber()
{
    // Read from m_cellDate, so setCellDate has to run first.
    m_day->setStringValue(QString::number(Utilities::getDay(m_cellDate)));
    setHidden(false);
}

void PlannerCellView::grayOutDate(bool gray)
{
    m_isGrayedOut = gray;
    paintDayNumber();
}

void PlannerCellView::paintDayNumber()
{
    // Grayed out wins over today: black at 10% opacity; otherwise white on today's blue, else dark
    // gray.
    QColor color(m_isGrayedOut ? Qt::black : m_isToday ? Qt::white : Qt::darkGray);
    if (m_isGrayedOut) color.setAlphaF(0.1);
    m_day->setTextColor(color);
}

void PlannerCellView::resizeSubviewsWithOldSize(const QSizeF& oldSize)
{
    CustomNSView::resizeSubviewsWithOldSize(oldSize);
    // Placed after the base resize so the labels follow the new width.
    placeLabels();
}

void PlannerCellView::placeLabels()
{
    const double w = width();
    // Both labels take the full width of a 23-point strip at the top; the number is right-aligned
    // over the left-aligned band.
    m_day->setFrame(QRectF(0, 0, w, 23));
    const CoreData* manager = CoreData::shared();
    // When today is also the selected day, the band is inset 1.5 points on every side, so a
    // 100-wide cell gets a band from 1.5 to 98.5 that is 21 high.
    const bool selectedToday = m_isToday && manager && m_cellDate.isValid()
                               && Utilities::compareDateNoTime(m_cellDate, manager->currentSelectedDay()) == 0;
    m_dayName->setFrame(selectedToday ? QRectF(1.5, 1.5, w - 3, 21) : QRectF(0, 0, w, 23));
}

// ---- the menu and the new all-day event ------------------------------------------

Menu PlannerCellView::menuForEvent()
{
    // The menu asks for a handler for each action name. Only createNewADE: gets one; any other
    // name gets an empty function. The guarded pointer makes a command chosen after the cell is
    // gone do nothing.
    const auto target = [cell = QPointer<PlannerCellView>(this)](const QString& action) -> std::function<void()> {
        if (action != QLatin1String("createNewADE:")) return {};
        return [cell] {
            if (cell) cell->createNewADE();
        };
    };
    return UIUtilities::createMenuForPlannerCell(target);
}

void PlannerCellView::rightMouseDown(const Event& event)
{
    // Opened without blocking, at the click point in the cell's own coordinates.
    menuForEvent().popUpAtPointAsync(this, convertPointFromWindow(event.locationInWindow));
}

void PlannerCellView::createNewADE()
{
    CoreData* manager = CoreData::shared();
    const SettingPtr setting = plannerCellSetting();
    // Without a manager, a setting or a day, nothing is created.
    if (!manager || !setting || m_cellDate.isNull()) return;
    auto event = std::make_shared<Task>();
    // Built as an all-day event from the cell's midnight, in the display zone, with the setting's
    // default duration.
    event->setTaskType(0);
    event->setTaskName(TextTable::localizedString(QStringLiteral("newEventText")));
    event->setIsADE(1);
    event->setStartTime(m_cellDate);
    event->setHasDuration(1);
    event->setDuration(setting->durationDefEventVal());
    // Seconds, not minutes: the event ends at 00:23:59 of its day.
    event->setEndTime(Utilities::newDateFromDate(m_cellDate, 1439));
    event->setRepeatStartDate(m_cellDate);
    event->setTz(setting->currentTZ());
    event->setPrevtz(setting->currentTZ());
    event->setLocalStartDate(event->startTime());
    event->setLocalEndDate(event->endTime());
    event->setPrevAllDay(event->isADE() != 0);
    // An empty default alert leaves the event's alert values as they are.
    if (!setting->defaultEventAlert().isEmpty()) event->setAlertValues(setting->defaultEventAlert());
    // Refused, the person is told and no editor opens on an event that is
    // not there.
    if (!manager->saveChangeFromView({}, [&] { return manager->addNewTask(event); }, window())) {
        qWarning() << "The new all-day event of a planner cell could not be added";
        return;
    }
    // Reached only after the event was added.
    manager->setModifyingTask(event);
    MainViewAccess* mainView = MainViewAccess::current();
    if (!mainView) return;
    // The planner the event was made in opens it once the reload has placed it.
    View* owner = m_parentView;
    // If the month planner is pinned and owns this cell, that pane opens the event. Otherwise,
    // with the week planner pinned, the pane of the week planner above the owner does. With
    // neither, the event is saved but no editor is queued.
    if (setting->isMonthPlannerPinned() && qobject_cast<PlannerMonthView*>(owner)) {
        mainView->setLoadingItem(event);
        mainView->setLoadingView(owner);
    } else if (setting->isWeekPlannerPinned()) {
        // Walks up the QObject parents, so a cell anywhere inside a PlannerWeekView finds it.
        for (QObject* up = owner; up; up = up->parent())
            if (auto* week = qobject_cast<PlannerWeekView*>(up)) {
                mainView->setLoadingItem(event);
                mainView->setLoadingView(week->plannerPane());
                break;
            }
    }
}

// ---- drops ----------------------------------------------------------------------------

TaskPtr PlannerCellView::itemForDrop(const QMimeData& payload, bool fromThisProgram)
{
    // Of several archived items only the first is used; a shared one is refused.
    if (!fromThisProgram || !payload.hasFormat(KeyedArchive::mimeType)) return nullptr;
    const TaskList items = Task::readItemsFromPasteboard(payload);
    const TaskPtr item = items.isEmpty() ? nullptr : items.front();
    return item && !item->isShared() ? item : nullptr;
}

bool PlannerCellView::ownerIsHourGrid() const
{
    // Drops choose between day moves and hour-grid moves by this test.
    return qobject_cast<WeeklyPane*>(m_parentView) != nullptr;
}

QSizeF PlannerCellView::dragImageSizeOf(const Task& item) const
{
    const auto* pane = qobject_cast<PlannerBaseView*>(m_parentView);
    QSizeF size;
    if (item.isADE()) {
        // Spans the item's days: duration in minutes plus one, in whole days, at least one. A
        // duration of 2879 gives 2880 / 1440 = 2, so the image is twice the pane's dragging width
        // and 20 high.
        const qint64 days = std::max<qint64>(1, (item.duration() + 1) / 1440);
        size = QSizeF(double(days) * (pane ? pane->draggingSize().width() : width()), 20);
    } else if (pane) {
        // A timed item takes the pane's dragging size as is.
        size = pane->draggingSize();
    }
    // A zero width (no pane size, or a zero dragging width) falls back to one cell's width.
    if (size.width() <= 0) size.setWidth(width());
    if (size.height() < 20) size.setHeight(20);
    return size;
}

unsigned PlannerCellView::draggingEntered(const DraggingInfo& info)
{
    const TaskPtr item = plannerDropItem(info);
    if (!item) return DragOperationNone;
    QList<DraggingImageComponent> components;
    // Items of types 1 and 3 drag the small image; all others drag the large planner image sized
    // for this pane.
    if (item->taskType() == 1 || item->taskType() == 3)
        components = item->draggingSmallImage();
    else
        components = item->draggingLargeImageInPlannerWithSize(dragImageSizeOf(*item), item->taskType());
    // Only the first component's image is kept; no components leaves a null image.
    m_dragImage = components.isEmpty() ? QImage() : components.front().contents;
    return DragOperationGeneric;
}

unsigned PlannerCellView::draggingUpdated(const DraggingInfo& info)
{
    // Checked again on every move, so the answer follows the pasteboard.
    return plannerDropItem(info) ? DragOperationGeneric : DragOperationNone;
}

PlannerDropRules::DropTime PlannerCellView::dropTimeOf(const DraggingInfo& info) const
{
    // The image's lower-left corner in the cell, then in the owner; its top
    // edge is the image's height above.
    QPointF point = info.draggedImageLocation();
    // mapTo works on whole points, so the fractional part is added back afterwards: 10.6 maps as
    // 10 and then gets its .6 again.
    if (m_parentView) point = mapTo(m_parentView, point.toPoint()) + (point - point.toPoint());
    // An invalid image size counts as zero height, so the time then comes from the image's bottom
    // edge.
    const double height = info.draggedImageSize().isValid() ? info.draggedImageSize().height() : 0;
    return PlannerDropRules::dropTimeOfImageTop(point.y() - height);
}

bool PlannerCellView::performDragOperation(const DraggingInfo& info)
{
    using PlannerDropRules::Action;
    // Drags from other programs, and cells with no day, are refused before anything changes.
    if (!info.hasInApplicationSource() || m_cellDate.isNull()) return false;
    // The day is selected before the item is checked, so a drag whose item is refused still
    // selects the day.
    selectDropDay();
    const TaskPtr item = plannerDropItem(info);
    if (!item) return false;
    // The source is classified by the class names the drag source inherits.
    const auto source = PlannerDropRules::sourceOf([&info](const char* name) { return info.sourceInherits(name); });
    const bool hourGrid = ownerIsHourGrid();
    bool done = true;
    // The event moves return nothing and count as done even when a question is declined or the
    // save fails; NoChange succeeds too. All of these post the change notification.
    switch (PlannerDropRules::dropAction(item->taskType(), item->isADE(), source, hourGrid)) {
    case Action::Fail: return false;
    case Action::MoveNote: done = changeNoteInfoByDrag(item); break;
    case Action::MoveDeadline: done = changeTaskInfoByDrag(item); break;
    case Action::MoveEventToDay: changeEventInfoByDrag(item); break;
    case Action::ScheduleOnHourGrid: done = convertTaskToSTaskByDrag(item, dropTimeOf(info)); break;
    case Action::MoveOnHourGrid: changeEventInfoByMoveInWeekPane(item, dropTimeOf(info)); break;
    case Action::NoChange: break;
    }
    if (!done) return false;
    // Sent with this cell as the sender.
    NotificationCenter::defaultCenter().postNotificationOnMainThreadName(kTaskChanged, static_cast<QObject*>(this));
    return true;
}

void PlannerCellView::selectDropDay()
{
    MainViewAccess* mainView = MainViewAccess::current();
    MonthView* panel = mainView ? mainView->monthView() : nullptr;
    MonthCalendarView* grid = panel ? panel->monthCalendarView() : nullptr;
    // Without the main view's mini month, no day is selected.
    if (!grid) return;
    // The drop day becomes the one selected day: the mini month's shown date
    // (which its frame, title and the planners follow) with its current day
    // (which the day pane and quick add read), and the navigator's frame.
    // A drop on a day of the next month turns the month planner to it, as a
    // click on that day's number does.
    const Date day = m_cellDate;
    grid->setMonthDate(day);
    grid->setCurrentDay(day, false);
    if (MonthNavigation* navigator = mainView->monthNav()) navigator->frameSelectedDay();
}

bool PlannerCellView::changeNoteInfoByDrag(const TaskPtr& note)
{
    // A failed save returns false, so no change is posted and no sync is asked for.
    if (!MonthCellView::moveNoteToDay(note, m_cellDate, "The note dropped on a planner day could not be saved"))
        return false;
    postPlannerAutoSync();
    return true;
}

bool PlannerCellView::changeTaskInfoByDrag(const TaskPtr& task)
{
    const SettingPtr setting = plannerCellSetting();
    // Any nonzero setting shows the warning. Only the first button (OK) goes on; Cancel or any
    // other answer drops nothing.
    if (setting && setting->showWarningChangeDeadlineTask() != 0) {
        AlertRequest request;
        request.style = AlertStyle::Warning;
        request.messageText = TextTable::localizedString(QStringLiteral("changeDeadlineTaskText"));
        request.addButtonWithTitle(TextTable::localizedString(QStringLiteral("okText")));
        request.addButtonWithTitle(TextTable::localizedString(QStringLiteral("cancelText")));
        request.showsSuppressionButton = true;
        const AlertResponse answer = AlertPresenter::current().runModal(request);
        if (answer.suppressed) setting->setShowWarningChangeDeadlineTask(0);
        // The box's choice holds even when the drop is cancelled.
        setting->saveLocalSettings();
        if (answer.button != AlertResponse::firstButton) return false;
    }
    // The setting is passed even when it is null.
    if (!MonthCellView::moveTaskToDay(task, m_cellDate, setting, "The task dropped on a planner day could not be saved"))
        return false;
    postPlannerAutoSync();
    return true;
}

bool PlannerCellView::convertTaskToSTaskByDrag(const TaskPtr& task, const PlannerDropRules::DropTime& time)
{
    CoreData* manager = CoreData::shared();
    // Without a data manager the drop still counts as done, with nothing changed.
    if (!manager) return true;
    // On the cell's day, at the hour and minute read from the image's top edge.
    const Date start = Utilities::newDateOnDate(m_cellDate, time.hour, time.minute);
    // The data manager asks its own questions; the drop counts as done,
    // also when one was cancelled.
    if (!manager->runAskingCommandFromView([&] { return manager->convertTask2STask(task, start) != nullptr; }))
        qInfo() << "The task dropped on a planner day was not scheduled";
    return true;
}

void PlannerCellView::moveRepeatingEvent(const TaskPtr& event, const std::function<void()>& setTimes)
{
    CoreData* manager = CoreData::shared();
    // first: this occurrence falls on the series' start day, compared by date only.
    const bool first = Utilities::compareDateNoTime(event->occurrence(), event->repeatStartDate()) == 0;
    // Asked modally. Any answer other than the first two buttons returns with the event untouched,
    // because setTimes runs only inside the save.
    const int answer = AlertPresenter::current().runModal(repeatingEditQuestion(event->isSheduledTask(), first)).button;
    if (answer != AlertResponse::firstButton && answer != AlertResponse::secondButton) return;
    const bool saved = manager->saveChangeFromView({event}, [&] {
        setTimes();
        // The first button edits only this occurrence. The second edits the whole series when the
        // occurrence is the first, and otherwise this one and all later ones.
        if (answer == AlertResponse::firstButton) return manager->doEditOnlyThisOperatorWithEvent(event);
        return first ? manager->doEditAllOperatorWithEvent(event) : manager->doEditAllFutureOperatorWithEvent(event);
    });
    if (!saved) qWarning() << "The event dropped on a planner day could not be saved";
}

void PlannerCellView::changeEventInfoByMoveInWeekPane(const TaskPtr& event, const PlannerDropRules::DropTime& time)
{
    CoreData* manager = CoreData::shared();
    if (!manager) return;
    // The shown times are refreshed first, because tzStartTime is compared below.
    manager->recalculateTimeWithTimezoneSupport(event);
    Date wall = Utilities::newDateOnDate(m_cellDate, time.hour, time.minute);
    // The time that elapses: an hour from the first 02:00 of the night the
    // clocks go back ends at the second, not at 03:00.
    Date end = wall.dateByAddingTimeInterval(double(event->duration()) * 60);
    // A display zone other than the machine's counts the move on its own
    // clock (the hour it skips in spring, say).
    if (const auto moved = manager->shownTimesMovedTo(*event, wall)) std::tie(wall, end) = *moved;
    // Dropped where it already shows: nothing is saved.
    if (event->tzStartTime() == wall) return;
    // Captured by value so that the times are set only inside the save.
    const auto setTimes = [manager, event, wall, end] {
        event->setStartTime(wall);
        event->setEndTime(end);
        manager->recalculateSaveTimeWithTimezoneSupport(event);
    };
    if (isSeriesOrInstance(*event)) return moveRepeatingEvent(event, setTimes);
    const bool saved = manager->saveChangeFromView({event}, [&] {
        setTimes();
        // An event with no parent is saved whole; otherwise only this one is edited.
        return event->parentId() == -1 ? manager->doEditAllOperatorWithEvent(event)
                                       : manager->doEditOnlyThisOperatorWithEvent(event);
    });
    if (!saved) qWarning() << "The event dropped on the hour grid could not be saved";
}

void PlannerCellView::changeEventInfoByDrag(const TaskPtr& event)
{
    CoreData* manager = CoreData::shared();
    // Dropped on its own start day: nothing happens.
    if (!manager || Utilities::compareDateNoTime(event->startTime(), m_cellDate) == 0) return;
    const SettingPtr setting = manager->currentSetting();
    const bool otherZone = zonesDiffer(*manager, *event);
    // Invalid when there is no setting; the event is then moved as one of the display zone.
    const QTimeZone displayZone(setting ? manager->getTimeZoneName(setting->currentTZ()).toUtf8() : QByteArray());
    const Date cellDay = m_cellDate;
    const auto setTimes = [manager, event, cellDay, otherZone, displayZone] {
        // By default the cell's day with the event's own time of day.
        Date start = Utilities::newDateOnDate(cellDay, event->startTime());
        // An event of another zone keeps its own time there: it moves by the
        // days between the day it shows on (in the display zone) and the day
        // it was dropped on. (Its own time of day taken as one of the display
        // zone would move it by the zones' difference.)
        const bool kept = otherZone && displayZone.isValid() && !event->isADE();
        if (kept) {
            manager->recalculateTimeWithTimezoneSupport(event);
            const Date shown = event->tzStartTime() ? event->tzStartTime() : event->startTime();
            const qint64 days = Utilities::daysBetweenTwoDates(shown, cellDay) - 1;
            const DateFields own = GregorianCalendar::fields(event->startTime());
            // Only the day field shifts; year, month, hour, minute and second stay the event's
            // own.
            start = GregorianCalendar::dateFromFields(own.year, own.month, own.day + int(days), own.hour, own.minute, own.second);
        }
        // An all-day event keeps its days, a timed one the time that elapses.
        const Date end = event->isADE() ? Utilities::endOfDaysMovedTo(event->startTime(), event->endTime(), start)
                                        : start.dateByAddingTimeInterval(double(event->duration()) * 60);
        event->setStartTime(start);
        event->setEndTime(end);
        // A kept event's times are already its own zone's, so the display-zone recalculation is
        // skipped.
        if (!kept) manager->recalculateSaveTimeWithTimezoneSupport(event);
    };
    if (isSeriesOrInstance(*event)) return moveRepeatingEvent(event, setTimes);
    const bool saved = manager->saveChangeFromView({event}, [&] {
        setTimes();
        return event->parentId() == -1 ? manager->doEditAllOperatorWithEvent(event)
                                       : manager->doEditOnlyThisOperatorWithEvent(event);
    });
    if (!saved) qWarning() << "The event dropped on a planner day could not be saved";
}
