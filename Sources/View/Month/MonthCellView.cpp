/*
 * Draws and drives one day cell of a month grid, either in the main month view or in the navigator
 * month, and accepts tasks, events and notes dragged onto it. The setters store the cell's date,
 * type, gray and dot state, and refreshLabelLook turns that state into the label's colours and the
 * dot's visibility. Clicks and drops go back to the parent MonthCalendarView and, from the
 * navigator, to the main month grid reached through MainViewAccess. A drop decodes the first
 * pasteboard item and moves it to the cell's day inside a saveChangeFromView unit. It then selects
 * that day and posts kTaskChanged.
 */
#include "MonthCellView.h"

#include "AlertObj.h"
#include "AlertPresenter.h"
#include "AlertResponse.h"
#include "Common.h"
#include "CoreData.h"
#include "Event.h"
#include "Font.h"
#include "GregorianCalendar.h"
#include "ImageView.h"
#include "KeyedArchive.h"
#include "MainViewAccess.h"
#include "MonthCalendarView.h"
#include "MonthGridRules.h"
#include "MonthView.h"
#include "NotificationCenter.h"
#include "Notifications.h"
#include "../../Model/Notifications.h"
#include "RepeatingEditQuestion.h"
#include "Setting.h"
#include "Task.h"
#include "TextField.h"
#include "Transaction.h"
#include "UIUtilities.h"
#include "Utilities.h"
#include "ZVWSync.h"
#include "iCalSync.h"

#include <QDebug>
#include <QMimeData>

#include <QPainter>
#include <QPainterPath>

namespace {

// Builds the 6 by 6 red dot on each call. A rounded rect with radius 3 on a 6-point square gives a
// circle, drawn on a transparent premultiplied image so the cell's background shows around it.
QImage dueDotImage()
{
    QImage image(6, 6, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 0, 0));
    painter.drawRoundedRect(QRectF(0, 0, 6, 6), 3, 3);
    return image;
}

// Background of the day label when the cell shows today and is not gray.
const QColor kTodayLabelColor(106, 149, 244);

}  // namespace

// Starts with a small fixed label frame that setType and resizeSubviewsWithOldSize later move or
// widen. The label and dot let mouse events through so the cell itself gets mouseDown, and
// setFreeRatio(0) gives the background its first grey. Only the KeyedArchive MIME type is
// registered for drops.
MonthCellView::MonthCellView(const QRectF& frame, QWidget* parent) : CustomNSView(frame, parent)
{
    m_dayLabel = UIUtilities::makeCommonTextFieldCenterVerticalWithFrame(QRectF(0.5, 0, 36, 13));
    m_dayLabel->setTextFont(Font::fontWithName(QStringLiteral("Lucida Grande"), 10));
    m_dayLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_dayLabel->setFocusPolicy(Qt::NoFocus);
    addSubview(m_dayLabel);
    m_dotView = new ImageView(QRectF(21, 4, 6, 6), this);
    m_dotView->setImage(dueDotImage());
    m_dotView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_dotView->hide();
    setFreeRatio(0);
    DropTarget::registerForDraggedTypes(this, this, {KeyedArchive::mimeType});
}

MonthCellView::~MonthCellView() = default;

// A cell with no parent grid is never in the navigator.
bool MonthCellView::inNavigator() const
{
    return m_parentView && m_parentView->isNavMonth();
}

void MonthCellView::setCellPosition(int row, int column)
{
    m_cellRow = row;
    m_cellCol = column;
}

// The date is reduced to its day with Utilities::today, so another time on the same day does not
// relabel the cell. Null dates are ignored and the previous day stays. In the navigator the number
// gets a leading space: day 7 shows as " 7".
void MonthCellView::setCellDate(const Date& date)
{
    if (date.isNull()) return;
    const Date midnight = Utilities::today(date);
    if (midnight == m_cellDate) return;
    m_cellDate = midnight;
    const int day = GregorianCalendar::fields(midnight).day;
    m_dayLabel->setStringValue(inNavigator() ? QStringLiteral(" %1").arg(day) : QString::number(day));
}

// Type 1 turns the label into a bold 20 by 20 box at (6,6), which setWeekNumber fills. Any other
// type restores the full-width top strip and leaves colours to the next refreshLabelLook call from
// setHasDot or setGray.
void MonthCellView::setType(int type)
{
    if (type == m_type) return;
    m_type = type;
    if (type == 1) {
        m_dayLabel->setFrame(QRectF(6, 6, 20, 20));
        m_dayLabel->setTextFont(Font::fontWithName(QStringLiteral("Lucida Grande Bold"), 10));
        m_dayLabel->setTextColor(Common::weekMonthViewColor());
        refreshLabelLook();
    } else {
        m_dayLabel->setFrame(QRectF(0.5, 0, width(), 13));
        m_dayLabel->setTextFont(Font::fontWithName(QStringLiteral("Lucida Grande"), 10));
    }
}

// Also repaints, since the dot's visibility is set in refreshLabelLook.
void MonthCellView::setHasDot(bool hasDot)
{
    m_hasDot = hasDot;
    refreshLabelLook();
    update();
}

void MonthCellView::setGray(bool gray)
{
    m_gray = gray;
    refreshLabelLook();
}

// MonthGridRules maps the ratio to one grey level used for all three channels, so the background
// is a neutral grey.
void MonthCellView::setFreeRatio(double ratio)
{
    m_freeRatio = ratio;
    const int grey = MonthGridRules::greyOfRatio(ratio);
    setBackgroundColor(QColor(grey, grey, grey));
}

void MonthCellView::setWeekNumber(int number)
{
    // Day cells ignore this, so a week number never overwrites a day number.
    if (m_type != 1) return;
    m_dayLabel->setStringValue(QString::number(number));
}

// Takes the current date in the setting's time zone when a setting exists, otherwise without
// time-zone support. Both sides are reduced to midnight, so any time on the cell's day counts as
// today.
bool MonthCellView::isToday() const
{
    if (m_cellDate.isNull()) return false;
    const CoreData* manager = CoreData::shared();
    const SettingPtr setting = manager ? manager->currentSetting() : nullptr;
    const Date now = setting ? Utilities::getCurrentDate(setting->tzSupport(), manager->appRootTZ(), setting->currentTZ())
                             : Utilities::getCurrentDate(false, 0, 0);
    return Utilities::today(now) == m_cellDate;
}

void MonthCellView::resizeSubviewsWithOldSize(const QSizeF& oldSize)
{
    CustomNSView::resizeSubviewsWithOldSize(oldSize);
    // Only type 0 labels follow the cell width; the type 1 box keeps its fixed frame.
    if (m_type == 0) m_dayLabel->setFrame(QRectF(0.5, 0, width(), 13));
}

// Only type 0 cells show the today background, the dot and half-transparent text when gray; a gray
// cell never gets the today background, even on today's date. Other types hide both the background
// and the dot.
void MonthCellView::refreshLabelLook()
{
    if (m_type == 0) {
        const bool today = isToday() && !m_gray;
        m_dayLabel->setDrawsBackground(today);
        if (today) m_dayLabel->setBackgroundColor(kTodayLabelColor);
        QColor text(Qt::black);
        if (m_gray) text.setAlphaF(0.5);
        m_dayLabel->setTextColor(text);
        m_dotView->setHidden(!m_hasDot);
    } else {
        m_dayLabel->setDrawsBackground(false);
        m_dotView->hide();
    }
}

void MonthCellView::drawRect(QPainter& painter, const QRectF&)
{
    // Fills only when m_cellType is 12 and a background colour is set; otherwise nothing is
    // painted here.
    if (m_cellType == 12 && backgroundColor().isValid()) {
        // Aliased, so the half-point margin leaves the grid's lines showing.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(QRectF(0.5, 0.5, width() - 1, height() - 1), backgroundColor());
    }
}

void MonthCellView::mouseDown(const Event&)
{
    // Type 1 cells, cells without a grid and cells without a date ignore clicks.
    if (m_type == 1 || !m_parentView || m_cellDate.isNull()) return;
    MonthCalendarView* grid = m_parentView;
    // The cell may show another day once the stack has moved: keep this one.
    const Date date = m_cellDate;
    const bool gray = m_gray;
    if (!inNavigator()) {
        // In the main grid a click sets the current day and reloads. When setCurrentDay returns
        // false, only the month title is refreshed.
        if (!grid->setCurrentDay(date)) {
            if (MonthView* panel = grid->parentView()) panel->showMonthTitleWithDay(true);
        } else {
            grid->reloadData();
        }
        return;
    }
    // In the navigator the click clears other navigator selections and moves the main grid to the
    // day's month. It then marks the day in this grid, through the sibling-month path for gray
    // cells.
    NotificationCenter::defaultCenter().postNotificationOnMainThreadName(kClearSelectedNavigatorMonth,
                                                                         static_cast<QObject*>(this));
    MainViewAccess* mainView = MainViewAccess::current();
    MonthView* mainPanel = mainView ? mainView->monthView() : nullptr;
    MonthCalendarView* mainGrid = mainPanel ? mainPanel->monthCalendarView() : nullptr;
    if (mainGrid) mainGrid->setMonthDate(date);
    if (gray)
        grid->setNavigatorSelectedDayInSiblingMonth(date);
    else
        grid->drawSelectedDate(date, false);
    // With the planner expanded, the main grid also takes the day as current and the planner
    // reloads.
    if (mainView && mainView->isPlannerExpand() && mainGrid) {
        mainGrid->setCurrentDay(date, false);
        mainGrid->setMonthDate(date);
        mainView->reloadPlannerView(false);
    }
}

// ---- drops ----------------------------------------------------------------

namespace {

// Values compared with Task::taskType().
constexpr qint64 monthDropEvent = 0;
constexpr qint64 monthDropTask = 1;
constexpr qint64 monthDropChecklistItem = 2;
constexpr qint64 monthDropNote = 3;

TaskPtr monthDropItemOf(const DraggingInfo& info)
{
    return MonthCellView::itemForDrop(info.draggingPasteboard(), info.hasInApplicationSource());
}

// True for a repeating series root (no parent, non-zero repeat type) and for items whose key is -2
// or lower.
bool isRepeatingSeriesOrInstance(const Task& item)
{
    return (item.parentId() == -1 && item.repeatType() != 0) || item.primaryKey() <= -2;
}

// Posts an items auto-sync only when a setting exists and its autoZVWSync flag is on.
void postAutoSyncOfItems()
{
    const CoreData* manager = CoreData::shared();
    const SettingPtr setting = manager ? manager->currentSetting() : nullptr;
    if (setting && setting->autoZVWSync())
        NotificationCenter::defaultCenter().postNotificationOnMainThreadName(kAutoSyncNotification, AutoSync::items);
}

}  // namespace

// Accepts only drags from this program that carry the KeyedArchive format. Of several items only
// the first counts, and checklist or shared items give null, so every drag handler refuses them.
TaskPtr MonthCellView::itemForDrop(const QMimeData& payload, bool fromThisProgram)
{
    if (!fromThisProgram || !payload.hasFormat(KeyedArchive::mimeType)) return nullptr;
    const TaskList items = Task::readItemsFromPasteboard(payload);
    const TaskPtr item = items.isEmpty() ? nullptr : items.front();
    if (!item || item->taskType() == monthDropChecklistItem || item->isShared()) return nullptr;
    return item;
}

// Refuses the drop unless the cell is type 0 with a grid and a date and the pasteboard yields a
// droppable item. On entry the day under the pointer is drawn as selected. The item's first small
// drag image is kept in m_dragImage, or a null image when there is none.
unsigned MonthCellView::draggingEntered(const DraggingInfo& info)
{
    if (m_type != 0 || !m_parentView || m_cellDate.isNull()) return DragOperationNone;
    const TaskPtr item = monthDropItemOf(info);
    if (!item) return DragOperationNone;
    // The frame follows the pointer.
    if (inNavigator()) {
        NotificationCenter::defaultCenter().postNotificationOnMainThreadName(kClearSelectedNavigatorMonth,
                                                                             static_cast<QObject*>(this));
        if (m_gray)
            m_parentView->drawOnlyNavigatorSelectedDayInSiblingMonth(m_cellDate);
        else
            m_parentView->drawSelectedDate(m_cellDate, false);
    } else {
        m_parentView->drawSelectedDate(m_cellDate, true);
    }
    const QList<DraggingImageComponent> components = item->draggingSmallImage();
    m_dragImage = components.isEmpty() ? QImage() : components.front().contents;
    return DragOperationGeneric;
}

// Re-checks the item on every move, but unlike draggingEntered it neither redraws the selection
// nor checks the date.
unsigned MonthCellView::draggingUpdated(const DraggingInfo& info)
{
    if (m_type != 0 || !m_parentView) return DragOperationNone;
    return monthDropItemOf(info) ? DragOperationGeneric : DragOperationNone;
}

bool MonthCellView::performDragOperation(const DraggingInfo& info)
{
    if (m_type != 0 || !m_parentView || m_cellDate.isNull()) return false;
    const TaskPtr item = monthDropItemOf(info);
    if (!item) return false;
    // The cell may show another day once the stack has moved: keep this one.
    const Date date = m_cellDate;
    const bool gray = m_gray;
    // Dispatches on the item type; any other type returns false before any day is selected.
    switch (item->taskType()) {
    case monthDropTask: changeTaskInfoByDrag(item); break;
    case monthDropEvent: changeEventInfoByDrag(item); break;
    case monthDropNote: changeNoteInfoByDrag(item); break;
    default: return false;
    }
    // Whatever the rule did, also after a cancelled question, the day is selected.
    MainViewAccess* mainView = MainViewAccess::current();
    MonthView* mainPanel = mainView ? mainView->monthView() : nullptr;
    // Without a main month view the drop falls back to this grid, unless this grid is the
    // navigator.
    MonthCalendarView* mainGrid = mainPanel ? mainPanel->monthCalendarView() : (inNavigator() ? nullptr : m_parentView);
    if (mainGrid) mainGrid->setMonthDate(date);
    if (CoreData* manager = CoreData::shared()) manager->setCurrentSelectedDay(date);
    if (mainGrid) mainGrid->setCurrentDay(date);
    // A gray navigator cell lies in a sibling month, so its selection is redrawn through that
    // path.
    if (inNavigator() && gray) m_parentView->setNavigatorSelectedDayInSiblingMonth(date);
    NotificationCenter::defaultCenter().postNotificationOnMainThreadName(kTaskChanged, static_cast<QObject*>(this));
    return true;
}

// Passes the current setting, or none, for the working-end time used when the task has no due
// date. Auto-sync is posted only after a successful save.
bool MonthCellView::changeTaskInfoByDrag(const TaskPtr& task)
{
    const CoreData* manager = CoreData::shared();
    if (!moveTaskToDay(task, m_cellDate, manager ? manager->currentSetting() : nullptr,
                       "The task dropped on the month could not be saved"))
        return false;
    postAutoSyncOfItems();
    return true;
}

// The edit runs inside saveChangeFromView, and the lambda returns the dehydrate result as the
// save's outcome. A null task or missing CoreData returns false without warning.
bool MonthCellView::moveTaskToDay(const TaskPtr& task, const Date& day, const SettingPtr& setting,
                                  const char* failureText)
{
    CoreData* manager = CoreData::shared();
    if (!manager || !task) return false;
    iCalSync* sync = manager->icalSync();
    const bool saved = manager->saveChangeFromView({task}, [&] {
        if (task->hasDue() && task->dueEnd().isValid()) {
            const Date oldDue = task->dueEnd();
            // Keeps the due time of day and shifts the start by the same interval. A due of 14:30
            // on the 3rd dropped on the 5th becomes 14:30 on the 5th, and a start two hours before
            // it stays two hours before.
            const Date newDue = Utilities::newDateOnDate(day, Utilities::getHour(oldDue), Utilities::getMinute(oldDue));
            task->setDueEnd(newDue);
            if (task->startTime().isValid())
                task->setStartTime(Utilities::newDateFromDate(task->startTime(), newDue.timeIntervalSinceDate(oldDue)));
        } else {
            // A task without a due date gets one at the day's working end, and a later start is
            // pulled back to it. Its alert list is replaced by a single type 1 alert with a fixed
            // relative offset and no sound name.
            task->setHasDue(1);
            const Date due = Setting::workingEndOnDay(day, setting ? setting->dayManagers() : QVariantMap());
            task->setDueEnd(due);
            if (task->startTime().isValid() && due < task->startTime()) task->setStartTime(due);
            auto alert = std::make_shared<AlertObj>();
            alert->setAlertType(1);
            alert->setRelativeOffset(-172800);
            alert->setSoundName(QString());
            task->updateAlertList({alert});
        }
        // Marked in the unit of the move: no kill leaves the move saved but
        // unmarked, and the store hears of it only once it is kept.
        if (sync) {
            iCalSync::markStoreWriteDue(task);
            Transaction::afterCommitOrNow([sync, task] { sync->backgroundOneWaySyncUpdateToICalTask(task, 0); });
        }
        return task->dehydrate();
    });
    if (!saved) qWarning() << failureText;
    return saved;
}

// Missing CoreData, or a drop on the event's own start day, changes nothing and reports success.
// The move puts the start on the cell's day at its old time. A timed event keeps its duration in
// minutes: a 90-minute event starting at 10:00 ends at 11:30 on the new day.
bool MonthCellView::changeEventInfoByDrag(const TaskPtr& event)
{
    CoreData* manager = CoreData::shared();
    if (!manager || Utilities::compareDateNoTime(event->startTime(), m_cellDate) == 0) return true;
    const Date cellDay = m_cellDate;
    auto move = [&event, cellDay] {
        const Date start = Utilities::newDateOnDate(cellDay, event->startTime());
        // An all-day event keeps its days, a timed one the time that elapses.
        const Date end = event->isADE() ? Utilities::endOfDaysMovedTo(event->startTime(), event->endTime(), start)
                                        : start.dateByAddingTimeInterval(double(event->duration()) * 60);
        event->setStartTime(start);
        event->setEndTime(end);
    };
    if (!isRepeatingSeriesOrInstance(*event)) {
        // The move and its save are one unit: a refused save leaves the
        // event where it was.
        const bool saved = manager->saveChangeFromView({event}, [&] {
            move();
            // An occurrence with a parent edits only itself; a root edits the whole event.
            return event->parentId() != -1 ? manager->doEditOnlyThisOperatorWithEvent(event)
                                           : manager->doEditAllOperatorWithEvent(event);
        });
        if (!saved) qWarning() << "The event dropped on the month could not be saved";
        return saved;
    }
    // first is true when the dragged occurrence falls on the series' start day. It picks the
    // question's wording and, for the second button, editing all instead of all future.
    const bool first = Utilities::today(event->occurrence()) == Utilities::today(event->repeatStartDate());
    const int answer = AlertPresenter::current().runModal(repeatingEditQuestion(event->isSheduledTask(), first)).button;
    // Any answer other than the first two buttons returns false with nothing moved or saved.
    if (answer != AlertResponse::firstButton && answer != AlertResponse::secondButton) return false;
    const bool saved = manager->saveChangeFromView({event}, [&] {
        move();
        if (answer == AlertResponse::firstButton) return manager->doEditOnlyThisOperatorWithEvent(event);
        return first ? manager->doEditAllOperatorWithEvent(event) : manager->doEditAllFutureOperatorWithEvent(event);
    });
    if (!saved) qWarning() << "The event dropped on the month could not be saved";
    return saved;
}

// Keeps the note's time of day on the new day, or midnight when it has no valid start. start is
// read before the save, so the lambda uses the old time. A null note or missing CoreData returns
// false.
bool MonthCellView::moveNoteToDay(const TaskPtr& note, const Date& day, const char* failureText)
{
    CoreData* manager = CoreData::shared();
    if (!manager || !note) return false;
    const Date start = note->startTime();
    const bool saved = manager->saveChangeFromView({note}, [&] {
        note->setStartTime(Utilities::newDateOnDate(day, start.isValid() ? Utilities::getHour(start) : 0,
                                                    start.isValid() ? Utilities::getMinute(start) : 0));
        return note->dehydrate();
    });
    if (!saved) qWarning() << failureText;
    return saved;
}

bool MonthCellView::changeNoteInfoByDrag(const TaskPtr& note)
{
    // Auto-sync is posted only when the save succeeded.
    if (!moveNoteToDay(note, m_cellDate, "The note dropped on the month could not be saved")) return false;
    // Notes stay out of the calendar store.
    postAutoSyncOfItems();
    return true;
}
