/*
 * Draws one month as a grid of day cells, eight to a row with the first cell of each row reserved
 * for the week number, either as the main month view or as a navigator panel when the parent view
 * says so. setMonthDate and setCurrentDay hold the month and the selected day, and drawMonthCells
 * fills the cells, due dots and frames, then posts kNextPrevMonthNotification, which every grid
 * observes. Each such notice restarts a short timer; when it fires, runDelayedRefresh redraws the
 * all-day bars and the busy shading. A single hidden frame marks the selected day: it is placed
 * over the cell matching the main grid's month date, so navigator panels follow the main grid. All
 * navigator grids share one cell width, and selected days are also written into CoreData.
 */
#include "MonthCalendarView.h"

#include "AlertPresenter.h"
#include "Calendar.h"
#include "Common.h"
#include "CoreData.h"
#include "GregorianCalendar.h"
#include "ImageView.h"
#include "MainViewAccess.h"
#include "MonthCellView.h"
#include "MonthGridRules.h"
#include "MonthNavigation.h"
#include "MonthView.h"
#include "NotificationCenter.h"
#include "Notifications.h"
#include "Scheduler.h"
#include "Setting.h"
#include "Task.h"
#include "UIUtilities.h"
#include "Utilities.h"

#include <QPainter>
#include <QPointer>
#include <QPainterPath>

#include <algorithm>

namespace {

// One width for every navigator grid, read by layout, bars and drawing alike; it changes only
// through setNavigatorCellWidth.
double g_navigatorCellWidth = 24;

// The week start from the current setting, or 0 when there is no CoreData or no setting.
qint64 weekStartOfSetting()
{
    const CoreData* manager = CoreData::shared();
    const SettingPtr setting = manager ? manager->currentSetting() : nullptr;
    return setting ? setting->weekStartDay() : 0;
}

}  // namespace

double MonthCalendarView::navigatorCellWidth()
{
    return g_navigatorCellWidth;
}

void MonthCalendarView::setNavigatorCellWidth(double width)
{
    g_navigatorCellWidth = width;
}

MonthCalendarView::MonthCalendarView(const QRectF& frame, QWidget* parent) : View(frame, parent)
{
    // Each row is a sixth of the frame's height. Cells start with a placeholder frame until
    // refreshCellFrames places them.
    setFlipped(true);
    m_cellHeight = frame.height() / 6;
    m_adeHeightInCell = MonthGridRules::laneHeight(m_cellHeight);
    m_monthCellList.reserve(MonthGridRules::cellCount);
    for (int i = 0; i < MonthGridRules::cellCount; ++i) {
        auto* cell = new MonthCellView(QRectF(0, 0, 36, 33), this);
        cell->setTag(i + 1);
        // Row and column come from the index: cell 9 is row 1, column 1, and column 0 of each row
        // is the week-number cell.
        cell->setCellPosition(i / 8, i % 8);
        cell->setParentView(this);
        m_monthCellList.push_back(cell);
    }
    m_currentDateImgView = new ImageView(QRectF(29, m_cellHeight, 36, m_cellHeight), this);
    m_currentDateImgView->setImage(currentDateImage(QSizeF(36, m_cellHeight)));
    // The selection frame lets clicks through to the cell below and stays hidden until
    // placeCurrentDate positions it.
    m_currentDateImgView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_currentDateImgView->hide();
    // Every drawInfo posts this notice, and every notice restarts the delayed refresh of this
    // grid.
    NotificationCenter::defaultCenter().addObserver(this, kNextPrevMonthNotification, nullptr,
                                                    [this](const Notification&) { nextPrevChanged(); });
}

MonthCalendarView::~MonthCalendarView()
{
    // Pending timers are cancelled; their callbacks also hold a QPointer, so a late one would find
    // the view gone and do nothing.
    m_delayDrawInfoTimer.invalidate();
    m_refreshDeadlineTimer.invalidate();
}

bool MonthCalendarView::isNavMonth() const
{
    return m_parentView && m_parentView->isNavMonth();
}

MonthCalendarView* MonthCalendarView::mainGrid() const
{
    // The main grid is its own main grid; a navigator gets the main month view's grid, or null
    // when no main view or panel exists.
    if (!isNavMonth()) return const_cast<MonthCalendarView*>(this);
    MainViewAccess* mainView = MainViewAccess::current();
    MonthView* panel = mainView ? mainView->monthView() : nullptr;
    return panel ? panel->monthCalendarView() : nullptr;
}

double MonthCalendarView::cellWidthHere() const
{
    return isNavMonth() ? g_navigatorCellWidth : MonthGridRules::mainCellWidth;
}

bool MonthCalendarView::setMonthDate(const Date& date)
{
    // The date is stored even when null or in the month already shown; true comes back only when
    // the month or year actually changed.
    m_monthDate = date;
    if (date.isNull()) return false;
    const DateFields fields = GregorianCalendar::fields(date);
    if (fields.month == m_currentMonth && fields.year == m_currentYear) return false;
    // The weekday of the 1st at midnight, together with the month's length and the week start,
    // decides whether six rows are needed.
    const Date first = GregorianCalendar::dateFromFields(fields.year, fields.month, 1, 0, 0, 0);
    const int firstWeekday = GregorianCalendar::fields(first).weekday;
    m_isSixWeeksInMonth = MonthGridRules::isSixWeeksInMonth(
        firstWeekday, GregorianCalendar::daysInMonth(fields.year, fields.month), weekStartOfSetting());
    m_currentMonth = fields.month;
    m_currentYear = fields.year;
    if (isNavMonth())
        NotificationCenter::defaultCenter().postNotificationOnMainThreadName(kSelectedMonthChangedNotification,
                                                                             static_cast<QObject*>(this));
    return true;
}

bool MonthCalendarView::setCurrentDay(const Date& date)
{
    return setCurrentDay(date, true);
}

bool MonthCalendarView::setCurrentDay(const Date& date, bool isReloadData)
{
    // Dates are values: the day already held is that very date.
    if (date.isNull() || date == m_currentDay) return true;
    m_currentDay = date;
    if (CoreData* manager = CoreData::shared()) manager->setCurrentSelectedDay(date);
    // Without a reload only the selection frame is redrawn.
    if (!isReloadData) {
        drawCurrentDate();
        return true;
    }
    // A new month returns at once: neither the selection nor the day views are redrawn here.
    if (setMonthDate(date)) return true;
    MainViewAccess* mainView = MainViewAccess::current();
    // With the planner expanded the day is stored but nothing is redrawn or reloaded.
    if (mainView && mainView->isPlannerExpand()) return false;
    drawCurrentDate();
    if (mainView) {
        mainView->reloadDataDayCalendar();
        mainView->reloadNoteList();
    }
    return false;
}

bool MonthCalendarView::setNavigatorSelectedDay(const Date& date)
{
    // Only navigators take this path; the day is stored without any null or same-day check.
    if (!isNavMonth()) return true;
    m_currentDay = date;
    if (CoreData* manager = CoreData::shared()) manager->setCurrentSelectedDay(date);
    drawCurrentDate();
    return false;
}

namespace {

// The navigator panel that shows the date's month, or the one at the end of
// the stack the month lies beyond. atEdge tells that none shows it.
MonthView* siblingPanel(const Date& date, bool& atEdge)
{
    atEdge = false;
    MainViewAccess* mainView = MainViewAccess::current();
    MonthNavigation* navigator = mainView ? mainView->monthNav() : nullptr;
    if (!navigator || navigator->monthList().empty()) return nullptr;
    const auto& panels = navigator->monthList();
    // Months counted with their years: the same month of another year is
    // not shown, and a stack running across the new year stays in order.
    const DateFields fields = GregorianCalendar::fields(date);
    // Year times twelve plus month gives one ordered number, e.g. March 2024 is 24291, so stacks
    // crossing a new year still compare in order.
    const int month = fields.year * 12 + fields.month;
    for (size_t k = 0; k < panels.size(); ++k) {
        const MonthCalendarView* grid = panels[k]->monthCalendarView();
        const int shown = grid->currentYear() * 12 + grid->currentMonth();
        if (shown == month) return panels[k];
        // The first panel already shows a later month: the date lies before the stack.
        if (k == 0 && shown > month) {
            atEdge = true;
            return panels[k];
        }
        // The last panel still shows an earlier month: the date lies past the stack.
        if (k + 1 == panels.size() && shown < month) {
            atEdge = true;
            return panels[k];
        }
    }
    // No panel matches and the date is not past either end, e.g. inside a gap in the stack.
    return panels.back();
}

}  // namespace

bool MonthCalendarView::drawOnlyNavigatorSelectedDayInSiblingMonth(const Date& date)
{
    if (!isNavMonth()) return true;
    bool atEdge = false;
    // The edge flag is ignored: an edge panel gets the frame only if the day is among its non-gray
    // cells.
    if (MonthView* panel = siblingPanel(date, atEdge)) panel->monthCalendarView()->drawSelectedDate(date, false);
    return false;
}

bool MonthCalendarView::setNavigatorSelectedDayInSiblingMonth(const Date& day)
{
    if (!isNavMonth()) return true;
    // A copy: the day may be a cell's, and moving the stack gives the cell another.
    const Date date = day;
    bool atEdge = false;
    MonthView* panel = siblingPanel(date, atEdge);
    if (!panel) return false;
    CoreData* manager = CoreData::shared();
    // The panel showing the month selects the day with a full reload, and CoreData receives
    // whatever day that grid then holds.
    if (!atEdge) {
        MonthCalendarView* grid = panel->monthCalendarView();
        grid->setCurrentDay(date);
        if (manager) manager->setCurrentSelectedDay(grid->currentDay());
        grid->drawCurrentDate();
        return false;
    }
    // Past either end the store gets the day first, the navigator is reloaded, and then its first
    // panel takes the day.
    if (manager) manager->setCurrentSelectedDay(date);
    MainViewAccess* mainView = MainViewAccess::current();
    MonthNavigation* navigator = mainView ? mainView->monthNav() : nullptr;
    if (!navigator) return false;
    navigator->reloadData();
    MonthCalendarView* first = navigator->monthList().front()->monthCalendarView();
    first->setCurrentDay(date);
    first->drawCurrentDate();
    return false;
}

void MonthCalendarView::drawMonthCells()
{
    if (m_monthDate.isNull()) return;
    const bool navigator = isNavMonth();
    const MonthGridRules::MonthLayout layout = MonthGridRules::monthLayout(m_monthDate, weekStartOfSetting());
    // The consecutive days of the layout; `day` advances only on day cells, so the k-th day lands
    // on the k-th cell outside column 0.
    const auto days = MonthGridRules::daysFrom(layout.firstDay);
    int day = 0;
    for (int i = 0; i < MonthGridRules::cellCount; ++i) {
        MonthCellView* cell = m_monthCellList[size_t(i)];
        if (i % 8 != 0) {
            // A redraw of the same days keeps their shading until the delayed
            // refresh recounts it; clearing it made every reload flicker.
            const bool sameDay = cell->type() == 0 && cell->cellDate() == days[size_t(day)];
            cell->setType(0);
            cell->setCellDate(days[size_t(day)]);
            if (!sameDay) cell->setFreeRatio(0);
            // Gray marks days whose month differs from the month held; only the month number is
            // compared.
            cell->setGray(GregorianCalendar::fields(days[size_t(day)]).month != m_currentMonth);
            ++day;
        } else if (!navigator) {
            cell->setType(1);
            cell->setWeekNumber(layout.weekNumbers[size_t(i / 8)]);
        }
    }
    if (!navigator) refreshDueDots();
    refreshCellFrames();
    // The all-day bars stand where the former days' items were: left until
    // the delayed refresh, they showed them on the new month's dates.
    if (m_startTime != days.front()) drawAdes(TaskList());
    m_startTime = days.front();
    // The last shown day at 23:59:59 is the inclusive end used for every query and overlap check
    // below.
    m_endTime = Utilities::resetTimeForDate(days.back(), 23, 59, 59);
    drawInfo(true);
    update();
}

void MonthCalendarView::refreshDueDots()
{
    CoreData* manager = CoreData::shared();
    if (!manager) return;
    // Cells and dates are built in step, so due[k] belongs to cells[k].
    std::vector<MonthCellView*> cells;
    QList<Date> dates;
    for (int i = 0; i < MonthGridRules::cellCount; ++i) {
        if (i % 8 == 0) continue;
        cells.push_back(m_monthCellList[size_t(i)]);
        dates.append(cells.back()->cellDate());
    }
    // One pass over the working list for all the days, not one per cell.
    std::vector<bool> due = manager->daysWithDueTasks(manager->allTasksEventsAdes(), dates);
    const SettingPtr setting = manager->currentSetting();
    if (setting && setting->showActiveTaskOnly()) {
        // The working list leaves out tasks that start after today then.
        if (const std::optional<TaskList> future = manager->futureTaskList()) {
            const std::vector<bool> later = manager->daysWithDueTasks(*future, dates);
            // A day has a dot if either list has a task due on it.
            for (std::size_t k = 0; k < due.size(); ++k) due[k] = due[k] || later[k];
        }
    }
    for (std::size_t k = 0; k < cells.size(); ++k) cells[k]->setHasDot(due[k]);
}

void MonthCalendarView::drawInfo(bool redrawCurrentDate)
{
    if (redrawCurrentDate) drawCurrentDate();
    NotificationCenter::defaultCenter().postNotificationOnMainThreadName(kNextPrevMonthNotification,
                                                                         static_cast<QObject*>(this));
}

void MonthCalendarView::nextPrevChanged()
{
    // Each notice restarts the short timer, so a burst of notices leads to a single refresh after
    // the last one.
    m_delayDrawInfoTimer.invalidate();
    QPointer<MonthCalendarView> self(this);
    m_delayDrawInfoTimer = Scheduler::current().scheduleTimer(refreshDelaySeconds, true, [self] {
        if (self) self->refreshDelay();
    });
    // Redraws that keep coming (the reloads of another program writing into
    // the store every half second) put the refresh off by one more delay at
    // most, or the grid would show no shading or bars while they last.
    if (!m_refreshDeadlineTimer.isValid())
        m_refreshDeadlineTimer = Scheduler::current().scheduleTimer(2 * refreshDelaySeconds, false, [self] {
            if (self) self->refreshDelay();
        });
}

void MonthCalendarView::refreshDelay()
{
    // Either timer firing cancels both, giving one refresh per burst.
    m_delayDrawInfoTimer.invalidate();
    m_refreshDeadlineTimer.invalidate();
    // Qt's timers keep firing inside an alert: a drop's open repeat question
    // must not see the grid rebuilt under it.
    if (AlertPresenter::isAlertRunning()) {
        QPointer<MonthCalendarView> self(this);
        // The refresh is put off until the alert closes; the QPointer drops it if the view is
        // deleted meanwhile.
        AlertPresenter::whenNoAlertRuns([self] {
            if (self) self->runDelayedRefresh();
        });
        return;
    }
    runDelayedRefresh();
}

void MonthCalendarView::refreshTodayMark()
{
    for (MonthCellView* cell : m_monthCellList) cell->refreshLabelLook();
}

void MonthCalendarView::runDelayedRefresh()
{
    // A grid laid out before midnight still marks the day before as today
    // until its month changes: every refresh marks today again.
    refreshTodayMark();
    CoreData* manager = CoreData::shared();
    // Beyond the today mark nothing happens without CoreData or before the grid has been laid out.
    if (!manager || m_startTime.isNull()) return;
    drawADEsForCurrentMonth();
    TaskList events = manager->getEventListFromDate(m_startTime, m_endTime);
    // The shading counts only the events the tag filter lets the views show.
    if (manager->isAppliedTagFilter()) {
        const QStringList shownTags = manager->getShowTag();
        events.removeIf([&](const TaskPtr& event) {
            const CalendarPtr category = manager->calendarWithPrimaryKey(event->calendarId());
            // An event whose calendar is not found is tested with an empty calendar tag list.
            return !CoreData::passesTagFilter(category ? category->tagList() : QString(), event->tagList(), shownTags);
        });
    }
    calculateBusyRatio(events);
}

void MonthCalendarView::calculateBusyRatio(const TaskList& events)
{
    if (m_startTime.isNull()) return;
    const bool navigator = isNavMonth();
    // Days and skip flags are indexed by day, mapped to cells through cellOfDay; in a navigator,
    // gray days are skipped and get no shading.
    std::array<Date, MonthGridRules::dayCount> days;
    std::array<bool, MonthGridRules::dayCount> skipped{};
    for (int k = 0; k < MonthGridRules::dayCount; ++k) {
        const MonthCellView* cell = m_monthCellList[size_t(MonthGridRules::cellOfDay(k))];
        days[size_t(k)] = cell->cellDate();
        skipped[size_t(k)] = navigator && cell->gray();
    }
    std::vector<MonthGridRules::BusySpan> spans;
    spans.reserve(size_t(events.size()));
    for (const TaskPtr& event : events) spans.push_back({event->tzStartTime(), event->tzEndTime()});
    const auto counts = MonthGridRules::busyCounts(days, spans, skipped);
    for (int k = 0; k < MonthGridRules::dayCount; ++k) {
        MonthCellView* cell = m_monthCellList[size_t(MonthGridRules::cellOfDay(k))];
        cell->setFreeRatio(skipped[size_t(k)] ? 0 : MonthGridRules::busyRatio(counts[size_t(k)]));
        cell->update();
    }
    // The week-number cell of each of the six rows is repainted as well.
    for (int row = 0; row < 6; ++row) m_monthCellList[size_t(row * 8)]->update();
}

void MonthCalendarView::drawADEsForCurrentMonth()
{
    CoreData* manager = CoreData::shared();
    if (!manager || m_startTime.isNull()) return;
    const TaskList all = manager->allTasksEventsAdes();
    TaskList items;
    // Recurring all-day items are expanded into their instances within the grid's range.
    manager->fillRepeatEventInstances(manager->getAllRecurringADEsFromTaskList(all, QString()), items, m_startTime,
                                      m_endTime);
    for (const TaskPtr& item : manager->getADEsOnlyListFromTaskList(all, QString())) {
        // One-off all-day items are kept when they overlap the inclusive range: they neither start
        // after its end nor end before its start.
        if (!(m_endTime < item->startTime()) && !(item->endTime() < m_startTime)) items.append(item);
    }
    std::stable_sort(items.begin(), items.end(), [](const TaskPtr& a, const TaskPtr& b) {
        if (a->startTime() != b->startTime()) return a->startTime() < b->startTime();
        // Earlier starts come first, and on equal starts the longer item comes first; the stable
        // sort keeps list order for full ties.
        return a->duration() > b->duration();
    });
    drawAdes(items);
}

void MonthCalendarView::drawAdes(const TaskList& items)
{
    // Old bars are hidden at once and deleted later by the event loop.
    for (ImageView* bar : m_arrayOfImageView) bar->deleteLater();
    for (ImageView* bar : m_arrayOfImageView) bar->hide();
    m_arrayOfImageView.clear();
    if (items.isEmpty()) return;
    std::vector<MonthGridRules::LaneItem> spans;
    spans.reserve(size_t(items.size()));
    for (const TaskPtr& item : items) spans.push_back({item->startTime(), item->endTime()});
    const auto lanes = MonthGridRules::packLanes(spans, m_startTime, m_endTime);
    // Only the first three lanes are drawn; lane indexes point into items.
    for (int lane = 0; lane < 3; ++lane)
        for (int index : lanes[size_t(lane)]) drawAdes(items.at(index), lane);
}

void MonthCalendarView::drawAdes(const TaskPtr& item, int lane)
{
    MonthGridRules::BarGeometry geometry;
    geometry.gridStart = m_startTime;
    geometry.gridEnd = m_endTime;
    geometry.weekStartDay = weekStartOfSetting();
    geometry.navigator = isNavMonth();
    geometry.cellWidth = cellWidthHere();
    geometry.cellHeight = m_cellHeight;
    // Navigators use a fixed left margin of 6.
    geometry.leftMargin = geometry.navigator ? 6 : m_leftMargin;
    for (int i = 0; i < MonthGridRules::cellCount; ++i) geometry.grey[size_t(i)] = m_monthCellList[size_t(i)]->gray();
    const std::vector<QRectF> frames = MonthGridRules::barFrames({item->startTime(), item->endTime()}, lane, geometry);
    // An item with no visible part in the grid draws nothing.
    if (frames.empty()) return;

    qint64 group = 0;
    qint64 colour = 0;
    const CoreData* manager = CoreData::shared();
    // Without CoreData or a matching calendar the colour group and colour are both 0.
    if (const CalendarPtr category = manager ? manager->calendarWithPrimaryKey(item->calendarId()) : nullptr) {
        group = category->colorGroupId();
        colour = category->colorNameId();
    }
    const ColorObject palette = Utilities::colorInGroup(group, colour);
    for (const QRectF& frame : frames) {
        auto* bar = new ImageView(frame, this);
        bar->setImage(UIUtilities::getTaskBackgroundImageNoGradient(palette, 0.7, frame.size(), 0));
        // Clicks and drops belong to the day cells under the bar.
        bar->setAttribute(Qt::WA_TransparentForMouseEvents);
        bar->show();
        m_arrayOfImageView.push_back(bar);
    }
    // The selection frame is kept above the new bars.
    m_currentDateImgView->raise();
}

QImage MonthCalendarView::currentDateImage(const QSizeF& size) const
{
    // The image is at least one pixel each way; the 2-pixel outline is inset by one pixel so it
    // stays inside.
    QImage image(QSize(qMax(1, qRound(size.width())), qMax(1, qRound(size.height()))), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(QPen(Common::selectedDayColor(), 2));
    painter.drawRect(QRectF(1, 1, size.width() - 2, size.height() - 2));
    return image;
}

bool MonthCalendarView::isCurrentDateShown() const
{
    return !m_currentDateImgView->isHidden();
}

void MonthCalendarView::placeCurrentDate(const MonthCellView* cell)
{
    const int row = cell->cellRow();
    const int column = cell->cellCol();
    if (isNavMonth()) {
        const double w = g_navigatorCellWidth;
        const QRectF frame((column - 1) * w, row * m_cellHeight, w, m_cellHeight);
        // A navigator's frame image is redrawn only when its size changes; the main grid keeps the
        // image made in the constructor.
        if (m_currentDateImgView->frame().size() != frame.size())
            m_currentDateImgView->setImage(currentDateImage(frame.size()));
        m_currentDateImgView->setFrame(frame);
    } else {
        // Main day columns start at column*36-8, e.g. column 3 at x 100.
        m_currentDateImgView->setFrameOrigin(QPointF(column * 36 - 8, row * m_cellHeight));
    }
    m_currentDateImgView->show();
    m_currentDateImgView->raise();
}

void MonthCalendarView::drawCurrentDate()
{
    // The frame marks the main grid's month date, not this grid's current day; with no main grid
    // or a null date it stays hidden.
    removeCurrentDate();
    const MonthCalendarView* main = mainGrid();
    const Date selected = main ? main->monthDate() : Date();
    if (selected.isNull()) return;
    for (const MonthCellView* cell : m_monthCellList) {
        if (cell->type() == 0 && !cell->cellDate().isNull()
            && Utilities::compareDateNoTime(cell->cellDate(), selected) == 0) {
            placeCurrentDate(cell);
            return;
        }
    }
}

bool MonthCalendarView::drawSelectedDate(const Date& date, bool includeGray)
{
    removeCurrentDate();
    // Hidden first, so a null date or a day not shown leaves no frame; true comes back only when
    // the frame is placed.
    if (date.isNull()) return false;
    // By calendar day: a selected day may carry a time of day.
    for (const MonthCellView* cell : m_monthCellList) {
        if (cell->type() != 0 || cell->cellDate().isNull()
            || Utilities::compareDateNoTime(cell->cellDate(), date) != 0)
            continue;
        // A matching gray day ends the search without a frame unless grays are allowed.
        if (cell->gray() && !includeGray) return false;
        placeCurrentDate(cell);
        return true;
    }
    return false;
}

void MonthCalendarView::removeCurrentDate()
{
    m_currentDateImgView->hide();
}

void MonthCalendarView::refreshCellFrames()
{
    const double h = height() / 6.0;
    const bool navigator = isNavMonth();
    const double w = g_navigatorCellWidth;
    for (MonthCellView* cell : m_monthCellList) {
        const int row = cell->cellRow();
        const int column = cell->cellCol();
        QRectF frame;
        if (column == 0)
            frame = navigator ? QRectF(-w, row * h, w, h) : QRectF(0, row * h, 28, h);
        else
            frame = navigator ? QRectF((column - 1) * w, row * h, w, h) : QRectF(column * 36 - 8, row * h, 36, h);
        cell->setFrame(frame);
        cell->setCellType(12);
    }
}

void MonthCalendarView::reloadData()
{
    if (MainViewAccess* mainView = MainViewAccess::current()) mainView->reloadLeftPageData();
}

void MonthCalendarView::drawRect(QPainter& painter, const QRectF&)
{
    const bool navigator = isNavMonth();
    const double h = height() / 6.0;
    const double cw = navigator ? g_navigatorCellWidth : 36;
    const double o = navigator ? g_navigatorCellWidth : 8;
    const double x0 = navigator ? 0 : 29;
    const double right = width();
    QPainterPath path;
    for (int k = 1; k <= 5; ++k) {
        // Row lines begin at x0, which in the main grid leaves the week-number column without
        // them.
        path.moveTo(x0, k * h - 0.5);
        path.lineTo(right, k * h - 0.5);
    }
    path.moveTo(0, 6 * h - 0.5);
    path.lineTo(right, 6 * h - 0.5);
    path.moveTo(0.5, 0);
    path.lineTo(0.5, height());
    for (int k = 1; k <= 7; ++k) {
        // Column lines fall half a pixel inside each boundary, e.g. at 28.5 for the first main
        // column; in a navigator the first one falls on the left edge.
        path.moveTo(k * cw + 0.5 - o, 0);
        path.lineTo(k * cw + 0.5 - o, height());
    }
    // The right-hand line sits half a pixel left of the last boundary, at 279.5 in the main grid.
    path.moveTo(8 * cw - 0.5 - o, 0);
    path.lineTo(8 * cw - 0.5 - o, height());
    painter.setPen(QPen(QColor(211, 211, 211), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}
