/*
 * The form in which an event, an all-day event or a scheduled task is created or edited. The
 * constructor builds its rows into m_allRowView in display order and wires the start and end
 * pickers to their change handlers. resetData fills defaults for a new event, and loadDataFromTask
 * fills the form from a record. Without zone support, times, a series' end and a weekly rule's
 * weekdays are converted between the item's own clock and the shown one. Change handlers compare
 * fields with the loaded record and show Revert when checksApply() allows.
 */
#include "EventDetailView.h"

#include "AlertRows.h"
#include "Button.h"
#include "Calendar.h"
#include "CoreData.h"
#include "CustomNSDatePicker.h"
#include "CustomNSPopUpButton.h"
#include "CustomNSTextField.h"
#include "CustomTextView.h"
#include "DatePicker.h"
#include "DetailRow.h"
#include "MonthCalendarView.h"
#include "MonthView.h"
#include "NamedImages.h"
#include "NotificationCenter.h"
#include "RepeatRule.h"
#include "RepeatRuleRows.h"
#include "Setting.h"
#include "Task.h"
#include "TextTable.h"
#include "UIUtilities.h"
#include "Utilities.h"
#include "EditorShared.h"

#include <QTextEdit>
#include <QPainter>

namespace {

using EditorRowGeometry::controlFrame;

// Left edge of a scheduled task's title, leaving room for the "ptask" mark that drawRect paints at
// x 7.
constexpr double scheduledTitleX = 25;

// False when there is no current setting, so every time then takes the shown-zone path.
bool tzSupport()
{
    const SettingPtr setting = currentSetting();
    return setting && setting->tzSupport();
}

}  // namespace

EventDetailView::EventDetailView(const QRectF& frame, QWidget* parent) : ItemDetailView(frame, parent)
{
    const double width = frame.width();
    buildTitle(width - 10);
    // The title is opened selected, ready to be typed over; once the keyboard
    // goes elsewhere the selection stays but is no longer painted.
    if (QTextEdit* editor = m_title->editor()) {
        QPalette palette = editor->palette();
        palette.setColor(QPalette::Inactive, QPalette::Highlight, Qt::transparent);
        palette.setColor(QPalette::Inactive, QPalette::HighlightedText, palette.color(QPalette::Active, QPalette::Text));
        editor->setPalette(palette);
    }
    buildLocationRow();

    m_allDayRow = makeRow(TextTable::localizedString(QStringLiteral("allDayText")));
    // The handler runs toggleAllDay first, so the pickers and the zone row already match the box
    // before it is compared with the record.
    m_allDayBtn = UIUtilities::createCheckboxWithFrame(
        controlFrame(88, 0, 19, 19), this,
        [this](Button*) {
            toggleAllDay();
            // A timed event ticked all-day is a change like any other: unmarked,
            // Done left the event as it was without a word.
            if (checksApply() && (m_allDayBtn->state() == 1) != m_task->isADE()) showRevert();
        },
        NamedImages::imageNamed(QStringLiteral("checkbox_none")),
        NamedImages::imageNamed(QStringLiteral("checkbox_check")));
    m_allDayRow->setView(m_allDayBtn);

    buildStartRow();
    // An event of any year: a floor at 1970 would move a birthday series
    // from 1965 there on any save.
    m_startTextField->setMinDate(Date());
    // Seeds the previous start so that the first startTimeChanged can measure the duration it
    // keeps.
    m_previousStartTime = m_startTextField->dateValue();

    const SettingPtr setting = currentSetting();
    // The default duration is in minutes (60 without a setting). The end is that many minutes
    // after now: 60 gives 3600 seconds.
    const qint64 duration = setting ? setting->durationDefEventVal() : 60;
    m_endRow = makeRow(TextTable::localizedString(QStringLiteral("endText")));
    m_endTextField = new CustomNSDatePicker(controlFrame(90, -2, width - 95, 19));
    m_endTextField->setDateValue(Utilities::dateByAddTimeInterval(double(duration) * 60, Utilities::getCompleteDate()));
    m_endRow->setView(m_endTextField);
    fitDatePicker(m_endTextField);

    m_tzRow = makeRow(TextTable::localizedString(QStringLiteral("tzText")));
    // A picked zone only updates m_zoneId, which saving reads through chosenZoneId(), and marks
    // Revert when it differs.
    m_zone = makeZoneRowContent(width, [this](const TimezoneObj& zone) { changeItemTo(zone); });
    if (m_zone.view) m_tzRow->addSubview(m_zone.view);

    m_repeatRules = new RepeatRuleRows(*this, RepeatRuleRows::Kind::Event, width, this);
    DetailRow* repeatRow = m_repeatRules->repeatRow();

    m_calendarRow = makeRow(TextTable::localizedString(QStringLiteral("categoryText")));

    m_alertRows = new AlertRows(*this, this);
    DetailRow* firstAlertRow = m_alertRows->createFirstAlertRow();
    addSubview(firstAlertRow);

    buildLowerRows();
    buildBottomButtons([this] { addEvent(); });

    // This list gives the row order. placeZoneRow then inserts the zone row right after the end
    // row when it applies.
    m_allRowView = {m_locationRow, m_allDayRow, m_startRow, m_endRow, m_tzRow, repeatRow,
                    m_calendarRow, firstAlertRow, m_urlRow, m_descRow, m_tagRow};
    placeZoneRow();

    observeCommonChanges();
    observeChanges(NotificationPayload::identityOf(m_startTextField), [this] { startTimeChanged(); });
    observeChanges(NotificationPayload::identityOf(m_endTextField), [this] { endTimeChanged(); });

    m_repeatRules->repeatOption();
    // The form starts as the add form (type 0). m_changedCal is cleared last, so set-up never
    // counts as a calendar change.
    setType(0);
    m_changedCal = false;
}

EventDetailView::~EventDetailView() = default;

void EventDetailView::setMinimumDates(const Date& start)
{
    // Neither the end nor the repeat-until date may fall before the start. The until picker is
    // only set when the repeat rows provide one.
    m_endTextField->setMinDate(start);
    if (CustomNSDatePicker* until = m_repeatRules->untilDateTextField()) until->setMinDate(start);
}

void EventDetailView::placeZoneRow()
{
    // Removing the zone row first means repeated calls never list it twice. It comes back only
    // with zone support on a timed event, after the end row, or last if the end row is missing.
    m_tzRow->hide();
    m_allRowView.removeAll(m_tzRow);
    if (!tzSupport() || m_allDayBtn->state() == 1) return;
    const qsizetype end = m_allRowView.indexOf(m_endRow);
    m_allRowView.insert(end < 0 ? m_allRowView.size() : end + 1, m_tzRow);
    m_tzRow->show();
}

// ---- layout --------------------------------------------------------------------

void EventDetailView::fitTitle()
{
    // Items that are not scheduled tasks keep the base layout.
    if (!m_task || !m_task->isSheduledTask()) {
        ItemDetailView::fitTitle();
        return;
    }
    // The mark of a scheduled task stands left of the title.
    const double h = titleAreaHeight(measuredTitleHeight(m_title->string(), m_title->frame().width() - scheduledTitleX));
    m_title->setFrame(QRectF(scheduledTitleX, m_title->frame().y(), frame().width() - 30, h));
}

void EventDetailView::setType(int type)
{
    m_type = type;
    // Type 1 shows the edit buttons; going back to type 0 does not hide them here.
    if (type == 1) showEditButtons();
    updateView();
}

void EventDetailView::drawRect(QPainter& painter, const QRectF& dirtyRect)
{
    ItemDetailView::drawRect(painter, dirtyRect);
    // The mark appears only in the edit form and only on a scheduled task.
    if (m_type == 0 || !m_task || !m_task->isSheduledTask()) return;
    const QImage image = NamedImages::imageNamed(QStringLiteral("ptask"));
    if (!image.isNull()) painter.drawImage(QPointF(7, 3), image);
}

// ---- defaults of a new event ------------------------------------------------------

void EventDetailView::resetData()
{
    const SettingPtr setting = currentSetting();
    CoreData* dataManager = CoreData::shared();
    const bool zones = setting && setting->tzSupport();
    m_locationTextField->setStringValue(QString());
    m_allDayBtn->setState(0);

    // The start is "now" in the app's or the chosen zone, moved to the month calendar's selected
    // day when there is one and rounded to 15 minutes. The end is the default duration after it.
    const Date now = Utilities::getCurrentDate(zones, dataManager ? dataManager->appRootTZ() : 0,
                                               setting ? setting->currentTZ() : 0);
    Date day = now;
    if (m_monthView && m_monthView->monthCalendarView() && !m_monthView->monthCalendarView()->currentDay().isNull())
        day = m_monthView->monthCalendarView()->currentDay();
    const Date start = Utilities::roundTo15MinutesOnDay(day, now);
    m_startTextField->setDateValue(start);
    setMinimumDates(start);
    const qint64 duration = setting ? setting->durationDefEventVal() : 60;
    m_endTextField->setDateValue(Utilities::dateByAddTimeInterval(double(duration) * 60, start));
    // A new event has no loaded times, so none are kept in formTimes.
    m_openedTimes = {};
    toggleAllDay();
    m_previousStartTime = start;

    placeZoneRow();
    m_zoneId = setting ? setting->currentTZ() : 0;
    if (zones && dataManager) {
        if (const auto zone = dataManager->getTimeZone(setting->currentTZ()); zone && m_zone.setCurrentZone)
            m_zone.setCurrentZone(*zone);
    }
    updateView();

    m_repeatRules->reset();
    buildCalendarPopUp();
    m_alertRows->resetAlerts();
    m_urlTextField->setStringValue(QString());
    m_desc->setString(QString());
    m_repeatRules->repeatOption();
}

void EventDetailView::setDefaultInfoForAddNew()
{
    const SettingPtr setting = currentSetting();
    const QString defaults = setting ? setting->defaultEventAlert() : QString();
    // The setting is split on "/". At least two parts are needed to read an alert from index 1;
    // otherwise an empty AlertObj fills the last row. An empty setting leaves the alert rows
    // untouched.
    if (defaults.isEmpty()) return;
    const QStringList parts = defaults.split(QLatin1Char('/'));
    const std::shared_ptr<AlertObj> alert = parts.size() >= 2 ? Utilities::getAlertFromList(parts, 1) : nullptr;
    AlertObj none;
    m_alertRows->fillLastRowWithAlert(alert ? *alert : none);
}

// ---- loading ----------------------------------------------------------------------

bool EventDetailView::isStoredDetachedOccurrence() const
{
    // A detached occurrence that has been stored: it has a parent series and a non-negative key.
    return m_task && m_task->parentId() != -1 && m_task->primaryKey() >= 0;
}

void EventDetailView::loadDataFromTask(const TaskPtr& shown)
{
    // Held here: the argument may be the form's own task, cleared next.
    const TaskPtr item = shown;
    if (!beginLoading(item)) return;
    CoreData* dataManager = CoreData::shared();
    m_zoneId = item->tz();
    // Only events (taskType 0) load further. Other types stop after beginLoading and the zone
    // number.
    if (item->taskType() != 0) return;

    // A scheduled task has no all-day choice, so its row leaves both the order and the view.
    if (item->isSheduledTask()) {
        m_allRowView.removeAll(m_allDayRow);
        m_allDayRow->hide();
    }
    const CalendarPtr category = dataManager ? dataManager->calendarWithPrimaryKey(item->calendarId()) : CalendarPtr();
    m_title->setString(item->taskName());
    m_locationTextField->setStringValue(item->taskLocation());
    m_allDayBtn->setState(item->isADE() ? 1 : 0);

    showTimes(item);
    toggleAllDay();
    m_allDayBtn->setEnabled(!isStoredDetachedOccurrence());

    // The repeat rule is loaded unless the item has a parent and a key above -2. A weekly rule's
    // weekdays are shifted to the shown start's days: a Tokyo Monday shown as a Sunday gives days
    // 1, so Monday is moved back to Sunday.
    if (!(item->parentId() != -1 && item->primaryKey() > -2)) {
        const qint64 days = item->repeatType() == RepeatRule::Weekly ? ownDaysFromShown(m_startTextField->dateValue()) : 0;
        if (days == 0) {
            m_repeatRules->loadFromTask(*item);
        } else {
            const TaskPtr shownRule = item->copy();
            shownRule->setRepeatOptions(
                RepeatRule::fromOptions(item->repeatType(), item->repeatOptions()).withWeekdaysMovedBy(-days).options());
            m_repeatRules->loadFromTask(*shownRule);
        }
    }

    selectCategoryOfItem(category);
    m_alertRows->loadAlerts(item->createAlertList());
    m_urlTextField->setStringValue(item->url());
    updateTagListWithCal(chosenCategory(), item);
    // A stored detached occurrence cannot change its repetition, so its repeat row is removed.
    if (isStoredDetachedOccurrence()) m_repeatRules->removeRepeatRowFromView();
    finishLoading(item);
    // Shared items are shown read-only.
    setEnable(!item->isShared());
    // Repeated after setEnable, which would otherwise re-enable the all-day box on a detached
    // occurrence.
    if (isStoredDetachedOccurrence()) m_allDayBtn->setEnabled(false);
    m_title->selectAll();
}

// The start and end as the form shows them: the item's own with zone
// support, else in the zone shown.
std::pair<Date, Date> EventDetailView::shownTimes(const TaskPtr& item) const
{
    // With zone support the stored times are shown. Otherwise the data manager recalculates the
    // item's tz times in place, and a null one falls back to the stored time.
    if (tzSupport()) return {item->startTime(), item->endTime()};
    if (CoreData* dataManager = CoreData::shared()) dataManager->recalculateTimeWithTimezoneSupport(item);
    return {item->tzStartTime().isNull() ? item->startTime() : item->tzStartTime(),
            item->tzEndTime().isNull() ? item->endTime() : item->tzEndTime()};
}

// A series' end shows on the clock of its shown start, so one held in UTC
// or in its file's zone ends where its last occurrence shows.
Date EventDetailView::repeatEndAsShown(const Task& item) const
{
    const Date end = item.repeatEndDate();
    if (tzSupport() || end.isNull()) return end;
    // The conversion works on a copy so the record is untouched. The end fills both start and end,
    // and the converted start is read back.
    const TaskPtr held = item.copy();
    held->setStartTime(end);
    held->setEndTime(end);
    return shownTimes(held).first;
}

Date EventDetailView::repeatEndToOwn(const Task& item, const Date& shownEnd) const
{
    CoreData* dataManager = CoreData::shared();
    // The inverse of repeatEndAsShown: the shown end goes through the save-time recalculation and
    // comes back on the item's own clock.
    if (tzSupport() || !dataManager || shownEnd.isNull()) return shownEnd;
    const TaskPtr own = item.copy();
    own->setStartTime(shownEnd);
    own->setEndTime(shownEnd);
    dataManager->recalculateSaveTimeWithTimezoneSupport(own);
    return own->startTime();
}

qint64 EventDetailView::ownDaysFromShown(const Date& shownStart) const
{
    CoreData* dataManager = CoreData::shared();
    // Returns 0 whenever no shift can arise: no task or data manager, zone support on, an all-day
    // event, or no start.
    if (!m_task || !dataManager || tzSupport() || m_allDayBtn->state() == 1 || shownStart.isNull()) return 0;
    const TaskPtr own = m_task->copy();
    own->setTz(m_zoneId);
    own->setStartTime(shownStart);
    own->setEndTime(shownStart);
    dataManager->recalculateSaveTimeWithTimezoneSupport(own);
    // Weekday difference mapped into -3..3. Own Monday (2) shown as Sunday (1) gives (2-1+14)%7 =
    // 1. Own Saturday (7) shown as Sunday (1) gives 20%7 = 6, returned as -1.
    const qint64 days = (Utilities::getWeekday(own->startTime()) - Utilities::getWeekday(shownStart) + 14) % 7;
    return days > 3 ? days - 7 : days;
}

std::pair<Date, Date> EventDetailView::formTimes() const
{
    // Each field yields its loaded value while it still shows it, so seconds lost by the picker
    // are not counted as a change.
    return {m_startTextField->valueKeeping(m_openedTimes.first), m_endTextField->valueKeeping(m_openedTimes.second)};
}

void EventDetailView::showTimes(const TaskPtr& item)
{
    // Times are converted before the zone is set. Minimum dates follow the start before the end is
    // assigned, and the pair is recorded for formTimes.
    const auto [start, end] = shownTimes(item);
    m_zoneId = item->tz();
    if (CoreData* dataManager = CoreData::shared(); dataManager && tzSupport())
        if (const auto zone = dataManager->getTimeZone(item->tz()); zone && m_zone.setCurrentZone)
            m_zone.setCurrentZone(*zone);
    m_allDayBtn->setState(item->isADE() ? 1 : 0);
    m_startTextField->setDateValue(start);
    m_previousStartTime = start;
    setMinimumDates(start);
    m_endTextField->setDateValue(end);
    m_openedTimes = {start, end};
}

// ---- change marks -------------------------------------------------------------------

Date EventDetailView::startDate() const
{
    return m_startTextField->dateValue();
}

void EventDetailView::toggleAllDay()
{
    const bool allDay = m_allDayBtn->state() == 1;
    for (CustomNSDatePicker* picker : {m_startTextField, m_endTextField}) {
        picker->setElements(allDay ? DatePickerElements::Date : DatePickerElements::DateHourMinute);
        fitDatePicker(picker);
    }
    placeZoneRow();
    // Unticking all-day on an edited all-day event gives it the desk-time hours on the start's
    // day: a start setting of 540 minutes becomes 9:00 (540/60 = 9, 540%60 = 0).
    if (m_type != 0 && m_task && m_task->isADE() && !allDay) {
        const SettingPtr setting = currentSetting();
        const qint64 from = setting ? setting->deskTimeNDStart() : 0;
        const qint64 to = setting ? setting->deskTimeNDEnd() : 0;
        const Date day = m_startTextField->dateValue();
        const Date start = Utilities::newDateOnDate(day, from / 60, from % 60);
        setMinimumDates(start);
        m_startTextField->setDateValue(start);
        m_previousStartTime = start;
        m_endTextField->setDateValue(Utilities::newDateOnDate(day, to / 60, to % 60));
        if (!isRevertShown()) showRevert();
    }
    updateView();
}

void EventDetailView::startTimeChanged()
{
    const Date start = m_startTextField->dateValue();
    // The end keeps its distance from the previous start. With 10:00–11:00, moving the start to
    // 12:00 sets the end to 13:00. The end's minimum follows the new start before the end is set.
    const double kept = formTimes().second.timeIntervalSinceDate(m_previousStartTime);
    setMinimumDates(start);
    m_endTextField->setDateValue(Utilities::dateByAddTimeInterval(kept, start));
    m_previousStartTime = start;
    // Revert appears only when the start differs from the record's.
    if (checksApply() && m_task->startTime() != start) showRevert();
}

void EventDetailView::endTimeChanged()
{
    // The end is compared with the record as the picker shows it.
    if (checksApply() && m_task->endTime() != m_endTextField->dateValue()) showRevert();
}

void EventDetailView::titleChanged()
{
    if (checksApply() && m_title->string() != m_task->taskName()) showRevert();
}

void EventDetailView::changeItemTo(const TimezoneObj& zone)
{
    // The chosen zone is kept even when no change check applies, so saving always writes the
    // latest pick.
    m_zoneId = zone.tzId;
    if (checksApply() && m_task->tz() != zone.tzId) showRevert();
}

// ---- read-only mode and focus ----------------------------------------------------------

void EventDetailView::setEnable(bool enabled)
{
    m_title->setEditable(enabled);
    m_desc->setEditable(enabled);
    for (View* control : std::initializer_list<View*>{m_locationTextField, m_allDayBtn, m_startTextField,
                                                      m_endTextField, calendarBtn(), m_urlTextField,
                                                      m_tagDetailView}) {
        // Controls that do not exist, such as a missing calendar button or tag view, are skipped.
        if (control) control->setEnabled(enabled);
    }
    m_repeatRules->setEnabled(enabled);
    if (m_zone.setEnabled) m_zone.setEnabled(enabled);
    m_alertRows->setEnabled(enabled);
    // Add link appears only in the edit form and only while the form is editable.
    m_addLinkBtn->setVisible(enabled && m_type != 0);
}
