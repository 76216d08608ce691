/*
 * Draws the working-hours band over a day grid and turns presses on a day grid or a week planner
 * into new events. The band's start and end are kept as y points and come from per-weekday working
 * hours in the settings. A repeating clock tick keeps the start from falling behind now on today,
 * and reloads at a new day. Pressing an edge strip drags that edge; the release writes the
 * weekday's hours and posts kTimeManagerChanged. Any other press records a quarter hour, and
 * dragging draws a preview through the parent view. The release, or a double click, stores a new
 * event through the data manager, so mouseDown must run before sketch and finishSketch.
 */
#include "TimeManagerView.h"

#include "Calendar.h"
#include "Clock.h"
#include "CoreData.h"
#include "GregorianCalendar.h"
#include "ImageView.h"
#include "MainViewAccess.h"
#include "NamedImages.h"
#include "NotificationCenter.h"
#include "../SharedUI/Notifications.h"
#include "Scheduler.h"
#include "Setting.h"
#include "Task.h"
#include "TextTable.h"
#include "UIUtilities.h"
#include "Utilities.h"

#include <QDateTime>
#include <QDebug>
#include <QTimeZone>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The day grid's sketch is drawn 55 points from the left and 187 wide, and is never shorter than
// 23 points, even for a drag that stays in one quarter hour.
constexpr double sketchLeft = 55;
constexpr double sketchWidth = 187;
constexpr qint64 sketchMinimumHeight = 23;
constexpr double minimumGap = 2;                  // points between the edges while dragging
constexpr double minimumHours = 0.0333333;        // the end after a start past it: 2 minutes later
constexpr double plannerColumnsLeft = 60;         // a week planner's columns begin right of its hour labels
constexpr qint64 minutesPerDay = 1440;

CoreData* sharedDataManager()
{
    return CoreData::shared();
}

SettingPtr settings()
{
    const CoreData* manager = sharedDataManager();
    return manager ? manager->currentSetting() : nullptr;
}

// Now in the shown zone when time-zone support is on; without a data manager or settings, the
// plain current date.
Date nowInShownZone()
{
    const CoreData* manager = sharedDataManager();
    const SettingPtr setting = settings();
    if (!manager || !setting) return Utilities::getCurrentDate(false, 0, 0);
    return Utilities::getCurrentDate(setting->tzSupport() != 0, manager->appRootTZ(), setting->currentTZ());
}

// Minutes after midnight of a stored working hour; a missing or unusable
// entry is the default of its kind, a value outside the day is held to it.
qint64 storedMinutes(const QVariantMap& hours, const QString& key, qint64 fallback)
{
    const QVariant value = hours.value(key);
    bool ok = false;
    const double minutes = value.toDouble(&ok);
    if (!value.isValid() || !ok || !std::isfinite(minutes)) {
        if (value.isValid()) qWarning() << "Unusable working hours under" << key << "; the default is used";
        return fallback;
    }
    if (minutes < 0 || minutes > minutesPerDay) {
        qWarning() << "Working hours under" << key << "lie outside the day:" << minutes;
        // A stored 1500 becomes 1440 and -30 becomes 0.
        return std::clamp<qint64>(qint64(minutes), 0, minutesPerDay);
    }
    // A fractional value is cut, not rounded: 540.7 gives 540.
    return qint64(minutes);
}

// Whole minutes of a time in hours; a hair is added so that 18.5 computed
// as 18.4999999 still counts as 18:30.
qint64 minutesOfHours(double hours)
{
    const double whole = std::floor(hours);
    // Example: 9.25 hours gives 9 * 60 + 15 = 555 minutes.
    return qint64(whole) * 60 + qint64(std::floor((hours - whole) * 60 + 1e-6));
}

// The day of a week planner's column: calendar days from its first day, so
// that a clock change inside the week puts no column on the day before.
Date plannerColumnDay(const Date& firstDay, qint64 column)
{
    if (!firstDay) return firstDay;
    // Days are added in the system zone, so each column keeps the first day's time of day.
    const QDateTime first = QDateTime::fromSecsSinceEpoch(firstDay.wholeSecondsSince1970(), GregorianCalendar::systemZone());
    return Date::dateWithTimeIntervalSince1970(double(first.addDays(column).toSecsSinceEpoch()));
}

}  // namespace

// The host's defaults draw nothing and report a null first day and a zero column width; the week
// planner code then reads every point as column 0.
TimeManagerHost::~TimeManagerHost() = default;
void TimeManagerHost::showEventSketch(const QImage&, const QRectF&) {}
void TimeManagerHost::hideEventSketch() {}
Date TimeManagerHost::startDate() const
{
    return {};
}
double TimeManagerHost::itemWidth() const
{
    return 0;
}
void TimeManagerHost::drawDraggingEvent(const TaskPtr&, qint64, qint64, double, double) {}
void TimeManagerHost::clearDraggingEvent() {}

TimeManagerView::TimeManagerView(const QRectF& frame, QWidget* parent) : View(frame, parent)
{
    // Both handles start above the view, at y -50, until placeHandles puts them at the band's
    // edges or hides them.
    const QImage handle = NamedImages::imageNamed(QStringLiteral("dragaable"));
    const QString tip = TextTable::localizedString(QStringLiteral("changeHourTooltip"));
    for (ImageView** view : {&m_startImageView, &m_endImageView}) {
        *view = new ImageView(QRectF(0, -50, handleWidth, handleHeight), this);
        (*view)->setImage(handle);
        (*view)->setToolTip(tip);
        // Presses on a handle are the band's: it starts the edge drag.
        (*view)->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    placeHandles();
    resetData();
}

TimeManagerView::~TimeManagerView()
{
    // Stops the clock tick; its callback also checks the band through a QPointer.
    m_startTimer.invalidate();
}

QColor TimeManagerView::shadeColor()
{
    QColor color;
    // A light grey at 70% opacity, used to shade the hours outside the band.
    color.setRgbF(175.0 / 255, 175.0 / 255, 175.0 / 255, 0.7f);
    return color;
}

double TimeManagerView::startTime() const
{
    // Times are stored as y points under a half-hour top margin. At an hour height of 40, 9.0
    // hours is stored as (9 + 0.5) * 40 = 380 points, and 380 reads back as 9.0.
    return m_startTime / hourHeight() - 0.5;
}

void TimeManagerView::setStartTime(double hours)
{
    m_startTime = (hours + 0.5) * hourHeight();
    placeHandles();
}

double TimeManagerView::endTime() const
{
    return m_endTime / hourHeight() - 0.5;
}

void TimeManagerView::setEndTime(double hours)
{
    m_endTime = (hours + 0.5) * hourHeight();
    placeHandles();
}

void TimeManagerView::setIsActive(bool active)
{
    // Turning the band off hides the handles and drops the edge strips' tracking rectangles.
    if (m_isActive == active) return;
    m_isActive = active;
    placeHandles();
    ensureTrackingArea();
    update();
}

double TimeManagerView::nowHours() const
{
    if (!m_parentView) return 0;
    const Date now = nowInShownZone();
    // Only a shown day that is today has a now; any other day gives 0, so nothing but the working
    // hours holds its start.
    if (Utilities::today(now) != Utilities::today(m_parentView->shownDay())) return 0;
    const CoreData* manager = sharedDataManager();
    const SettingPtr setting = settings();
    if (!manager || !setting) return Utilities::getCurrentHour(false, 0, 0, Date());
    return Utilities::getCurrentHour(setting->tzSupport() != 0, manager->appRootTZ(), setting->currentTZ(), Date());
}

void TimeManagerView::resetData()
{
    // Works only for an active band on a day grid that has a parent view.
    if (!m_parentView || !isDayGrid() || !m_isActive) return;
    const SettingPtr setting = settings();
    const Date day = m_parentView->shownDay();
    const qint64 weekday = Utilities::getWeekday(day);
    const QStringList& keys = Setting::dayManagerKeys();
    const QVariantMap hours = setting ? setting->dayManagers() : QVariantMap();
    // Settings keep seven start keys and then seven end keys, so weekday w (1-based) reads keys w
    // - 1 and w + 6. A missing entry falls back to the default start or end.
    const qint64 startMinutes = storedMinutes(hours, keys.value(weekday - 1), Setting::defaultWorkStartMinutes);
    const qint64 endMinutes = storedMinutes(hours, keys.value(weekday + 6), Setting::defaultWorkEndMinutes);

    const double now = nowHours();
    const double start = double(startMinutes / 60) + double(startMinutes % 60) / 60;
    const double end = double(endMinutes / 60) + double(endMinutes % 60) / 60;
    // On today the start never lies before now: with working hours 9:00 to 17:00 and now 10:30,
    // the band starts at 10:30. If now is past the end, the end moves to two minutes after the
    // start.
    setStartTime(std::max(start, now));
    setEndTime(end);
    if (startTime() > endTime()) setEndTime(startTime() + minimumHours);
    // The highest point a start drag may reach: the now line.
    m_minStart = (now + 0.5) * dayGridHourHeight;
    m_maxEnd = maxEndPoint;

    m_startTimer.invalidate();
    const QPointer<TimeManagerView> band(this);
    // The repeating clock tick. The QPointer stops a tick that comes after the band is gone from
    // calling into it.
    m_startTimer = Scheduler::current().scheduleTimer(clockInterval, true, [band] {
        if (band) band->resizeWithTime();
    });
    // The day this data was read for; resizeWithTime compares it with the current day to notice
    // midnight.
    m_today = nowInShownZone();
    placeHandles();
    update();
}

void TimeManagerView::resizeWithTime()
{
    if (!isDayGrid()) return;
    const double now = nowHours();
    m_minStart = (0.5 + now) * dayGridHourHeight;
    // While now is past the start, the start follows the clock.
    if (now > startTime()) {
        setStartTime(now);
    } else {
        const Date current = nowInShownZone();
        // On the same day, or if the clock went back, there is nothing to move and no redraw.
        if (m_today.isValid() && Utilities::today(m_today) >= Utilities::today(current)) return;
        // A new day: the band and the main view load again, once. An
        // inactive band renews its day too, so later ticks of the same day
        // do not reload the main view again.
        if (m_isActive)
            resetData();
        else
            m_today = current;
        if (MainViewAccess* mainView = MainViewAccess::current()) mainView->reloadData();
    }
    // Keeps the end at least one point below a start that the clock pushed past it.
    if (startTime() > endTime()) m_endTime = m_startTime + 1;
    placeHandles();
    update();
}

QRectF TimeManagerView::trackRect(bool end) const
{
    const QRectF b = bounds();
    // The end strip lies just below the end line and the start strip just above the start line.
    // Each is stripHeight tall and spans the full width.
    if (end) return QRectF(b.x(), m_endTime, b.width(), stripHeight);
    return QRectF(b.x(), m_startTime - stripHeight, b.width(), stripHeight);
}

void TimeManagerView::ensureTrackingArea()
{
    // Old rectangles are removed first, so each call leaves at most one per edge. The ids 0 and 1
    // tell start from end.
    if (m_startTrackingArea) removeTrackingRect(m_startTrackingArea);
    if (m_endTrackingArea) removeTrackingRect(m_endTrackingArea);
    m_startTrackingArea = 0;
    m_endTrackingArea = 0;
    if (!m_isActive) return;
    m_startTrackingArea = addTrackingRect(trackRect(false), 0, TrackCursorUpdate);
    m_endTrackingArea = addTrackingRect(trackRect(true), 1, TrackCursorUpdate);
}

void TimeManagerView::updateTrackingAreas()
{
    ensureTrackingArea();
}

void TimeManagerView::cursorUpdate(const Event&)
{
    if (m_isActive) setCursorShape(CursorShape::ResizeUpDown);
}

void TimeManagerView::placeHandles()
{
    const bool shown = isDayGrid() && m_isActive;
    m_startImageView->setHidden(!shown);
    m_endImageView->setHidden(!shown);
    if (!shown) return;
    // Handles sit 20 points from the right edge: the start handle 8 points above its line, the end
    // handle 3 points below its line.
    const double x = bounds().width() - 20;
    m_startImageView->setFrame(QRectF(x, m_startTime - 8, handleWidth, handleHeight));
    m_endImageView->setFrame(QRectF(x, m_endTime + 3, handleWidth, handleHeight));
}

void TimeManagerView::drawRect(QPainter& painter, const QRectF&)
{
    const QRectF b = bounds();
    if (isDayGrid()) {
        // An inactive day grid draws nothing.
        if (!m_isActive) return;
        painter.fillRect(QRectF(0, 0, b.width(), m_startTime), shadeColor());
        painter.fillRect(QRectF(0, m_endTime, b.width(), b.height() - m_endTime), shadeColor());
    }
    // During an edge drag, a 2-point black line marks the edge being moved.
    if (m_isStartTimeMoving || m_isEndTimeMoving) {
        const double y = m_isStartTimeMoving ? m_startTime : m_endTime;
        painter.setPen(QPen(Qt::black, 2));
        painter.drawLine(QPointF(0, y), QPointF(b.width(), y));
    }
}

TimeManagerView::QuarterHour TimeManagerView::quarterHourAt(double y) const
{
    // Rows start 23 points down on a day grid and 23.5 points down on a week planner. At a pitch
    // of 50 on a day grid, y 150 gives (150 - 23) / 50 = 2.54 hours: hour 2, minute 32 rounded
    // down to 30, and pointY round(2.5 * 50 + 23) = 148.
    const double pitch = hourHeight();
    const double offset = isDayGrid() ? 23 : 23.5;
    QuarterHour q;
    // A non-finite y returns q as it was built.
    if (!std::isfinite(y)) return q;
    // Held to one day on either side so a far drag cannot overflow. Above the grid's top the hour
    // goes negative: y 10 gives -0.26, so hour -1 and minute 30.
    const double hours = std::clamp((y - offset) / pitch, -24.0, 48.0);
    q.hour = qint64(std::floor(hours));
    q.minute = qint64(std::floor((hours - std::floor(hours)) * 60)) / 15 * 15;
    q.pointY = qint64(std::lround((double(q.minute) / 60 + double(q.hour)) * pitch + offset));
    return q;
}

TaskPtr TimeManagerView::newEventAt(const Date& start, qint64 minutes) const
{
    // Builds an unstored, untitled event of the given minutes from start. It gets the default
    // alert when one is set, and its previous zone, local dates and previous all-day flag copy the
    // values just set.
    auto item = std::make_shared<Task>();
    item->setTaskType(0);
    item->setTaskName(TextTable::localizedString(QStringLiteral("untitledText")));
    const SettingPtr setting = settings();
    if (setting && !setting->defaultEventAlert().isEmpty()) item->setAlertValues(setting->defaultEventAlert());
    item->setStartTime(start);
    item->setHasDuration(1);
    item->setDuration(minutes);
    item->setEndTime(start.dateByAddingTimeInterval(double(minutes) * 60));
    item->setRepeatStartDate(start);
    // Both ways of making an event give it the shown zone, so both follow
    // the time-zone setting alike.
    if (setting) item->setTz(setting->currentTZ());
    item->setPrevtz(item->tz());
    item->setLocalStartDate(item->startTime());
    item->setLocalEndDate(item->endTime());
    item->setPrevAllDay(item->isADE() != 0);
    return item;
}

void TimeManagerView::insertNewEvent(const TaskPtr& item)
{
    CoreData* manager = sharedDataManager();
    if (!manager) {
        qWarning() << "No data manager: the new event is not made";
        return;
    }
    // addNewTask takes no item; it works on the modifying task set just before it.
    manager->setModifyingTask(item);
    if (!manager->addNewTask()) {
        qWarning() << "The new event could not be stored";
        CoreData::tellChangeNotSaved(window());
        return;
    }
    if (MainViewAccess* mainView = MainViewAccess::current()) {
        // Only after a successful store is the main view told the item and the host it came from.
        mainView->setLoadingItem(item);
        mainView->setLoadingView(m_parentView ? m_parentView->hostObject() : nullptr);
    }
}

void TimeManagerView::mouseDown(const Event& event)
{
    const QPointF p = convertPointFromWindow(event.locationInWindow);
    // On an active day grid the edge strips win over sketching, and such a press records no start
    // point.
    if (m_isActive && isDayGrid()) {
        if (trackRect(false).contains(p)) {
            m_isStartTimeMoving = true;
            update();
            return;
        }
        if (trackRect(true).contains(p)) {
            m_isEndTimeMoving = true;
            update();
            return;
        }
    }
    m_startPoint = p;
    // A press left or right of the view keeps the quarter hour of the previous press.
    const bool inside = p.x() > 0 && p.x() < bounds().width();
    if (inside) {
        const QuarterHour q = quarterHourAt(p.y());
        m_savedHour = q.hour;
        m_savedMin = q.minute;
        m_savedPointY = q.pointY;
    }
    const CoreData* manager = sharedDataManager();
    const SettingPtr setting = settings();
    m_defaultCal = manager && setting ? manager->calendarWithPrimaryKey(setting->calendarDefID()) : nullptr;
    // On the week planner, a fresh untitled event is kept in m_draggingTask until the release; on
    // the day grid m_draggingTask is left as it was.
    if (!isDayGrid()) {
        m_draggingTask = std::make_shared<Task>();
        m_draggingTask->setTaskType(0);
        m_draggingTask->setTaskName(TextTable::localizedString(QStringLiteral("untitledText")));
    }
    // A single click ends here. A double click makes an event at once with the default duration,
    // which is 0 without settings.
    if (event.clickCount <= 1) return;

    // The planner's sketch task is dropped, so no later release stores it as well.
    m_draggingTask = nullptr;
    if (!inside || !m_parentView) return;
    Date day;
    if (isDayGrid()) {
        day = m_parentView->shownDay();
    } else {
        const double width = m_parentView->itemWidth();
        // Column example: an item width of 100 and x 275 give trunc((275 - 60) / 100) = 2, the
        // third day from the planner's first day.
        const double column = width > 0 ? std::trunc((p.x() - plannerColumnsLeft) / width) : 0;
        day = plannerColumnDay(m_parentView->startDate(), qint64(column));
    }
    const Date start = Utilities::newDateOnDate(day, m_savedHour, m_savedMin);
    insertNewEvent(newEventAt(start, setting ? setting->durationDefEventVal() : 0));
}

void TimeManagerView::mouseDragged(const Event& event)
{
    // The band is flipped: a drag downward is a positive dy here.
    const double dy = -event.deltaY;
    if (m_isStartTimeMoving) {
        setCursorShape(CursorShape::ResizeUpDown);
        // The start stays at or below the now line and at least 2 points above the end.
        m_startTime = std::min(std::max(m_startTime + dy, m_minStart), m_endTime - minimumGap);
        placeHandles();
        update();
        return;
    }
    if (m_isEndTimeMoving) {
        setCursorShape(CursorShape::ResizeUpDown);
        // The end stays at or above m_maxEnd and at least 2 points below the start.
        m_endTime = std::max(std::min(m_endTime + dy, m_maxEnd), m_startTime + minimumGap);
        placeHandles();
        update();
        return;
    }
    // Any other drag extends the sketch from the pressed quarter hour.
    sketch(convertPointFromWindow(event.locationInWindow));
}

void TimeManagerView::sketch(const QPointF& p)
{
    if (!m_parentView) return;
    const QuarterHour q = quarterHourAt(p.y());
    m_endHour = q.hour;
    m_endMin = q.minute;
    m_endPointY = q.pointY;
    // Minutes since midnight of the pressed and the current quarter hour.
    const qint64 m1 = m_savedHour * 60 + m_savedMin;
    const qint64 m2 = m_endHour * 60 + m_endMin;
    // upward means the pointer is above the press, so the current point is the top edge.
    const bool upward = m_endPointY < m_savedPointY;
    const double pitch = hourHeight();
    // Height example: 9:00 to 10:30 at a pitch of 48 gives 90 * 48 / 60 = 72 points. A drag within
    // one quarter hour still draws 23 points.
    m_height = std::max<qint64>(sketchMinimumHeight, qint64(double(std::abs(m1 - m2)) * pitch / 60));

    if (isDayGrid()) {
        const Calendar* category = m_defaultCal.get();
        // The sketch takes the default calendar's colour, or colour group and name 0 when no
        // calendar was found.
        const ColorObject color =
            Utilities::colorInGroup(category ? category->colorGroupId() : 0, category ? category->colorNameId() : 0);
        const QImage image =
            UIUtilities::getTaskBackgroundImageFlipped(color, 1.0, QSizeF(sketchWidth, double(m_height)), 0, true);
        const double top = double(upward ? m_endPointY : m_savedPointY);
        m_parentView->showEventSketch(image, QRectF(sketchLeft, top, sketchWidth, double(m_height)));
    } else {
        m_endPoint = p;
        if (!m_draggingTask) return;
        const QPointF upper = upward ? p : m_startPoint;
        const QPointF lower = upward ? m_startPoint : p;
        const double width = m_parentView->itemWidth();
        const auto columnOf = [width](double x) {
            return width > 0 ? qint64(std::trunc((x - plannerColumnsLeft) / width)) : 0;
        };
        // Columns come from the upper and the lower point's x, held to the seven columns 0 to 6.
        const qint64 first = std::max<qint64>(0, columnOf(upper.x()));
        const qint64 last = std::min<qint64>(6, columnOf(lower.x()));
        const qint64 upperMinutes = upward ? m2 : m1;
        const qint64 lowerMinutes = upward ? m1 : m2;
        const Date start = Utilities::newDateOnDate(
            plannerColumnDay(m_parentView->startDate(), first), upperMinutes / 60,
            upperMinutes % 60);
        // Example: pressing in column 1 at 9:00 and dragging down into column 3 at 11:00 gives 2 *
        // 1440 + (660 - 540) = 3000 minutes.
        const qint64 duration = (last - first) * minutesPerDay + (lowerMinutes - upperMinutes);
        m_draggingTask->setStartTime(start);
        m_draggingTask->setDuration(duration);
        m_draggingTask->setHasDuration(1);
        m_draggingTask->setEndTime(start.dateByAddingTimeInterval(double(duration) * 60));
        m_draggingTask->setRepeatStartDate(start);
        m_parentView->drawDraggingEvent(m_draggingTask, first, last, double(upward ? m_endPointY : m_savedPointY),
                                        double(m_height));
    }
    // Tells mouseUp that a sketch is drawn and must be finished.
    m_drawEvent = true;
}

void TimeManagerView::saveDraggedEdge()
{
    const SettingPtr setting = settings();
    if (!setting || !m_parentView) {
        qWarning() << "No settings: the working hours are not saved";
        return;
    }
    const qint64 weekday = Utilities::getWeekday(m_parentView->shownDay());
    const QStringList& keys = Setting::dayManagerKeys();
    QVariantMap hours = setting->dayManagers();
    // Only the dragged edge is written, as whole minutes, into the shown weekday's key; the other
    // edge keeps its stored value. This reads the drag flags, so mouseUp calls it before clearing
    // them.
    if (m_isStartTimeMoving) hours.insert(keys.value(weekday - 1), minutesOfHours(startTime()));
    if (m_isEndTimeMoving) hours.insert(keys.value(weekday + 6), minutesOfHours(endTime()));
    // mouseUp then writes the hours out with saveDayManagerDictionary.
    setting->setDayManagers(hours);
}

void TimeManagerView::mouseUp(const Event&)
{
    if (m_isStartTimeMoving || m_isEndTimeMoving) {
        if (isDayGrid()) saveDraggedEdge();
        m_isStartTimeMoving = false;
        m_isEndTimeMoving = false;
        if (const SettingPtr setting = settings(); setting && !setting->saveDayManagerDictionary())
            qWarning() << "The working hours could not be written";
        // The strips are rebuilt at the edges' new places.
        ensureTrackingArea();
        setCursorShape(CursorShape::Arrow);
        // Observers learn that the working hours changed; the band itself is the notification's
        // object.
        NotificationCenter::defaultCenter().postNotificationOnMainThreadName(kTimeManagerChanged,
                                                                             static_cast<QObject*>(this));
        update();
        return;
    }
    // A press without a drag made no sketch, so nothing is created.
    if (!m_drawEvent) return;
    finishSketch();
}

void TimeManagerView::finishSketch()
{
    m_drawEvent = false;
    if (!m_parentView) return;
    if (isDayGrid()) {
        m_parentView->hideEventSketch();
        const qint64 m1 = m_savedHour * 60 + m_savedMin;
        const qint64 m2 = m_endHour * 60 + m_endMin;
        const qint64 upper = std::min(m1, m2);
        const qint64 lower = std::max(m1, m2);
        // Hours as the quarter hours were read: floor division keeps a start
        // above the 0:00 line on the day before.
        const qint64 hour = upper >= 0 ? upper / 60 : -((-upper + 59) / 60);
        // Example: upper -30 gives hour -1 and minute -30 - (-60) = 30.
        const Date start = Utilities::newDateOnDate(m_parentView->shownDay(), hour, upper - hour * 60);
        // The duration spans the two quarter hours, whichever way the drag went.
        insertNewEvent(newEventAt(start, lower - upper));
        return;
    }
    // The sketch task is taken out of the band before it is stored.
    const TaskPtr item = m_draggingTask;
    m_draggingTask = nullptr;
    if (!item) return;
    const SettingPtr setting = settings();
    // This gives the sketched event the same alert, zone and local-date setup that newEventAt
    // gives a double-clicked one.
    if (setting && !setting->defaultEventAlert().isEmpty()) item->setAlertValues(setting->defaultEventAlert());
    if (setting) item->setTz(setting->currentTZ());
    item->setPrevtz(item->tz());
    item->setLocalStartDate(item->startTime());
    item->setLocalEndDate(item->endTime());
    item->setPrevAllDay(item->isADE() != 0);
    // The planner's preview is cleared before the store.
    m_parentView->clearDraggingEvent();
    insertNewEvent(item);
}
