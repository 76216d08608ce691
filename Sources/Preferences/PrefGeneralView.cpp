/*
 * Builds the General preferences pane: rows of labels and controls at fixed heights, each
 * control's action writing one Setting field through PrefPanes::saveSettings or storePopUpChoice,
 * and calling loadData when the save fails. loadData rebuilds the category pop-up and selects
 * every control from the current Setting, so a failed change shows the stored value again.
 * Successful changes post list-changed or settings-push notifications. Removing suspected
 * duplicates runs a confirmation alert, then a progress sheet whose cancel button sets a flag on
 * the Setting, then a background job whose completion reaches finishRemoving only while the pane
 * still exists.
 */
#include "PrefGeneralView.h"

#include "AlertPresenter.h"
#include "Button.h"
#include "Calendar.h"
#include "CoreData.h"
#include "CustomNSPopUpButton.h"
#include "GregorianCalendar.h"
#include "LoginItem.h"
#include "NotificationCenter.h"
#include "Notifications.h"
#include "RecordStore.h"
#include "PopUpButton.h"
#include "PrefPaneSupport.h"
#include "ProgressIndicator.h"
#include "ProgressView.h"
#include "RadioMatrix.h"
#include "Setting.h"
#include "TextField.h"
#include "TextMeasure.h"
#include "TextTable.h"
#include "Transaction.h"
#include "UIUtilities.h"
#include "Window.h"

#include <QLocale>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

// Left edge of every control column; labels take the width to its left, starting 10 from the
// pane's edge and ending 10 short of the controls.
constexpr double kGeneralControlX = 200;
// Size of the borderless progress window shown during duplicate removal; its cancel button is
// placed from the bottom-right corner of this size.
constexpr QSizeF kRemovalSheetSize(410, 150);
// The removal sheet hangs this much lower than a plain sheet, clear of the
// toolbar.
constexpr double kRemovalSheetDrop = 30;

// Every helper reads the shared data manager through here; it may be null, and each caller returns
// early then.
CoreData* generalPaneData()
{
    return CoreData::shared();
}

// The current Setting, or null where there is no data manager or it has no current setting; the
// action methods take null as nothing to do.
SettingPtr generalPaneSetting()
{
    CoreData* dataManager = generalPaneData();
    return dataManager ? dataManager->currentSetting() : nullptr;
}

// A right-aligned label whose text gets a trailing colon from labelText; it wraps only when its
// frame is taller than a 24-high row, as the two-line duration label's 38 is and an ordinary
// 19-high label is not.
TextField* makeGeneralPaneLabel(View* pane, const QString& text, const QRectF& frame)
{
    TextField* label = TextField::labelWithString(PrefPanes::labelText(text), frame);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setWraps(frame.height() > 24);
    pane->addSubview(label);
    return label;
}

// Label frame for a row whose control starts at y: 2 below the control's top and 180 wide, so y 90
// gives (10, 92, 180, 19).
QRectF generalLabelFrame(double y)
{
    return QRectF(10, y + 2, kGeneralControlX - 20, 19);
}

// Wrapped text starts at the top of its label, so a label of two lines is
// lowered until the lines its text takes stand level with the control's
// middle, whether they are one or two.
QRectF levelWithControl(const TextField& label, const QRectF& control)
{
    const QRectF frame = label.frame();
    const double lineHeight = TextMeasure::lineHeight(label.textFont());
    const auto taken = TextMeasure::wrappedLines(label.stringValue(), label.textFont(), frame.width() - 2).size();
    // Clamped so an empty text still counts one line and a text wrapping past the frame counts
    // only the lines that fit: a 38-high frame with 17-point lines holds int(2.2), which is 2.
    const int lines = std::clamp(int(taken), 1, int(frame.height() / lineHeight));
    const double block = lines * lineHeight + 2;
    // Centres the block (lines plus 2) on the control's middle: a 24-high row at y 55 has its
    // middle at 67, so two 17-point lines, a block of 36, put the label's top at 49.
    return QRectF(frame.x(), std::round(control.center().y() - block / 2), frame.width(), frame.height());
}

// An italic, wrapped, top-left aligned note under a control, used for the duplicate warning and
// the zone help text.
void makeGeneralPaneNote(View* pane, const QString& text, const QRectF& frame)
{
    TextField* note = TextField::labelWithString(text, frame);
    note->setTextFont(Font::fontWithName(QStringLiteral("Helvetica Neue Italic"), 13));
    note->setWraps(true);
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pane->addSubview(note);
}

// Tells listeners the task and event lists changed; posted on the main thread with the pane as
// sender.
void postGeneralListChanged(QObject* sender)
{
    NotificationCenter::defaultCenter().postNotificationOnMainThreadName(kAllTasksEventsAdesChanged, sender);
}

// The categories a new item may default to: ordinary ones that are shown
// and belong to the user.
CalendarList offeredCategories(CoreData& dataManager)
{
    CalendarList offered;
    // The data manager filters the whole list by type 0 first; the loop then drops shared
    // categories and keeps the order it returned.
    for (const CalendarPtr& category : dataManager.getCalendarWithType(0, dataManager.calendarList(), true))
        if (!category->isShared()) offered.append(category);
    return offered;
}

}  // namespace

// Lays out every row at fixed heights from the top, then fills them through loadData; the category
// pop-up is not made here but in loadData, at categoryRowY.
PrefGeneralView::PrefGeneralView(const QRectF& frame, QWidget* parent)
    : View(frame, parent), m_loginItem(std::make_unique<LoginItem>())
{
    const double width = frame.width();
    const double controlX = kGeneralControlX;
    makeGeneralPaneLabel(this, TextTable::localizedString(QStringLiteral("defaultCategoryText")),
                         generalLabelFrame(categoryRowY));

    // A longer text than the English one gets the whole left column and two
    // lines: twice an ordinary label's height.
    const bool english = QLocale().name() == QLatin1String("en_US");
    // Made before the label, because a non-English label is placed level with this row.
    const QRectF durationRow(controlX, 55, 180, 24);
    // The non-English frame sits at the origin only until levelWithControl, which needs the text
    // and font already set, moves it beside durationRow.
    m_durationLabel = makeGeneralPaneLabel(this, TextTable::localizedString(QStringLiteral("defaultEventDurationText")),
                                           english ? generalLabelFrame(55)
                                                   : QRectF(0, 0, controlX - 10, 2 * generalLabelFrame(0).height()));
    if (!english) m_durationLabel->setFrame(levelWithControl(*m_durationLabel, durationRow));
    m_durationBtn =
        PrefPanes::createDurationPopUp(durationRow, this, [this](PopUpButton*) { selectDefaultDuration(); });
    addSubview(m_durationBtn);

    makeGeneralPaneLabel(this, TextTable::localizedString(QStringLiteral("weekStartText")), generalLabelFrame(90));
    // Tags 1 and 2 are the stored weekStartDay plus one: loadData adds 1 and selectWeekStartDay
    // subtracts it, so a stored 0 means Sunday and 1 Monday.
    m_weekStartMatrix = new RadioMatrix(QRectF(controlX, 90, 180, 44),
                                        {{TextTable::localizedString(QStringLiteral("sundayText")), 1},
                                         {TextTable::localizedString(QStringLiteral("mondayText")), 2}},
                                        22);
    m_weekStartMatrix->setTarget(this, [this](RadioMatrix*) { selectWeekStartDay(); });
    addSubview(m_weekStartMatrix);

    makeGeneralPaneLabel(this, TextTable::localizedString(QStringLiteral("snoozeText")), generalLabelFrame(145));
    // Snooze tags are seconds, 300 for five minutes up to 3600 for an hour, and are stored as
    // snoozeDefVal unchanged.
    m_snoozeBtn = UIUtilities::createPopUpButtonWithFrame(
        QRectF(controlX, 145, 180, 24), QStringLiteral("Snooze"), 13, this,
        [this](PopUpButton*) { selectDefaultSnooze(); },
        {TextTable::localizedString(QStringLiteral("_5minutesText")),
         TextTable::localizedString(QStringLiteral("_15minutesText")),
         TextTable::localizedString(QStringLiteral("_30minutesText")),
         TextTable::localizedString(QStringLiteral("_1hourText"))},
        QList<qint64>{300, 900, 1800, 3600});
    addSubview(m_snoozeBtn);

    makeGeneralPaneLabel(this, TextTable::localizedString(QStringLiteral("defaultAlertEventText")),
                         generalLabelFrame(180));
    // Alert tags are seconds before the event, 0 for none; selectDefaultAlertForEvent turns the
    // chosen tag into a stored alert list.
    m_defaultAlertBtn = PrefPanes::createDefaultAlertPopUp(QRectF(controlX, 180, 180, 24), QStringLiteral("DefAlertEvent"), this,
                                                           [this](PopUpButton*) { selectDefaultAlertForEvent(); });
    addSubview(m_defaultAlertBtn);

    // Heights of the grey lines drawRect draws between the groups; they must move with the rows
    // whenever the layout changes.
    m_separatorYs.push_back(218);
    makeGeneralPaneLabel(this, TextTable::localizedString(QStringLiteral("removeSuspectedDuplicatesText")),
                         generalLabelFrame(230));
    m_removeDuplicateBtn = UIUtilities::createButton(
        TextTable::localizedString(QStringLiteral("removeDuplicatesText")), 13, Qt::black, Qt::AlignCenter,
        ButtonType::MomentaryPushIn, QRectF(controlX, 228, 170, 26), this, [this](Button*) { removeDuplicate(); },
        QImage(), QImage(), true);
    addSubview(m_removeDuplicateBtn);
    // The note runs from the control column to 20 short of the pane's right edge.
    makeGeneralPaneNote(this, TextTable::localizedString(QStringLiteral("removeDuplicateWarning")),
                        QRectF(controlX, 260, width - controlX - 20, 36));

    m_separatorYs.push_back(305);
    // A click only flips the box; selectTimeZoneSupport then may set it back off after its
    // warning, or save it.
    m_tzSupportBtn =
        PrefPanes::createCheckBox(TextTable::localizedString(QStringLiteral("tzSupportText")),
                                  QRectF(40, 315, width - 60, 22), this, [this](Button*) { selectTimeZoneSupport(); });
    addSubview(m_tzSupportBtn);
    makeGeneralPaneNote(this, TextTable::localizedString(QStringLiteral("tzHelpText")),
                        QRectF(68, 340, width - 88, 36));

    m_separatorYs.push_back(385);
    m_warnBeforeDeleteBtn =
        PrefPanes::createCheckBox(TextTable::localizedString(QStringLiteral("warnBeforeDeleteText")),
                                  QRectF(40, 395, width - 60, 22), this, [this](Button*) { selectWarnBeforeDelete(); });
    addSubview(m_warnBeforeDeleteBtn);

    m_separatorYs.push_back(427);
    // Unlike the other boxes, its state comes not from the Setting but from whether the app is
    // among the system's login items.
    m_startUpAtLoginBtn = PrefPanes::createCheckBox(TextTable::localizedString(QStringLiteral("startUpAtLoginText")),
                                                    QRectF(40, 437, width - 60, 22), this,
                                                    [this](Button*) { startUpAtLogin(); });
    addSubview(m_startUpAtLoginBtn);

    // Needs every control above to exist, since loadData selects a value in each of them.
    loadData();
}

PrefGeneralView::~PrefGeneralView() = default;

// Sets every control back to the stored values; the action methods call it after a failed save so
// the pane shows the stored choice again.
void PrefGeneralView::loadData()
{
    CoreData* dataManager = generalPaneData();
    const SettingPtr setting = generalPaneSetting();
    // Without a data manager or a setting, the controls keep whatever they show.
    if (!dataManager || !setting) return;

    // Built anew each time: categories come and go in the main window.
    if (m_calendarBtn) m_calendarBtn->deleteLater();
    m_calendarBtn = UIUtilities::createCalendarPopUpButtonWithFrame(
        QRectF(kGeneralControlX, categoryRowY, 220, 24), this, [this](PopUpButton*) { selectCalendar(); },
        offeredCategories(*dataManager));
    addSubview(m_calendarBtn);
    // The items carry the categories' keys: two categories of one name are
    // told apart, and a header titled like a category is never chosen.
    PrefPanes::selectTagOrNothing(m_calendarBtn, setting->calendarDefID());

    // A stored value with no matching tag, such as a duration other than 15 to 180 in the list,
    // leaves the pop-up with nothing selected.
    PrefPanes::selectTagOrNothing(m_durationBtn, setting->durationDefEventVal());
    m_weekStartMatrix->selectCellWithTag(int(setting->weekStartDay()) + 1);
    PrefPanes::selectTagOrNothing(m_snoozeBtn, setting->snoozeDefVal());
    // An empty alert list gives tag 0, which selects none; a list alertTagOfList cannot read
    // leaves nothing selected.
    if (const std::optional<qint64> alert = PrefPanes::alertTagOfList(setting->defaultEventAlert()))
        PrefPanes::selectTagOrNothing(m_defaultAlertBtn, *alert);
    else
        m_defaultAlertBtn->selectNoItem();
    m_warnBeforeDeleteBtn->setState(setting->isWarningForDeleting() ? OnState : OffState);
    m_tzSupportBtn->setState(setting->tzSupport() ? OnState : OffState);
    m_startUpAtLoginBtn->setState(m_loginItem->appIsPresentInLoginItems() ? OnState : OffState);
}

void PrefGeneralView::selectCalendar()
{
    CoreData* dataManager = generalPaneData();
    const SettingPtr setting = generalPaneSetting();
    const PopUpItem* item = m_calendarBtn ? m_calendarBtn->selectedItem() : nullptr;
    if (!dataManager || !setting || !item) return;
    // From the database: the category may have been hidden since the pop-up
    // was built.
    const CalendarPtr category = Calendar::initWithPrimaryKey(item->tag, RecordStore::sharedDatabase());
    // A key that no longer loads, or loads with no positive key, changes nothing.
    if (!category || category->primaryKey() <= 0) return;
    // The data manager's own object for the category, if it is listed, is handed to the save and
    // kept in step with the row read here.
    const CalendarPtr listed = dataManager->calendarWithPrimaryKey(category->primaryKey());
    // The default, a hidden category shown again with its items, and the
    // rows: one unit.
    const bool saved = dataManager->saveCategoryChangeFromView(listed ? CalendarList{listed} : CalendarList{}, [&] {
        Transaction::keepInCurrent(setting);
        setting->setCalendarDefID(category->primaryKey());
        // A nonzero inVisible marks a hidden category; showing it again also adds its items to the
        // task list, through the shown tag when a tag filter is applied, otherwise all of the
        // category's items.
        if (category->inVisible() != 0) {
            category->setInVisible(0);
            // A failed write of the category ends the unit with false, before the setting is
            // written.
            if (!category->dehydrate()) return false;
            if (listed) listed->setInVisible(0);
            if (dataManager->isAppliedTagFilter())
                dataManager->addTasksToListFromCalendar(category, dataManager->getShowTag());
            else
                dataManager->addTasksToListFromCalendarId(category->primaryKey());
        }
        return setting->dehydrate();
    }, window());
    // A failed unit leaves the stored settings as they were, so loadData rebuilds the pop-up to
    // show them.
    if (!saved) {
        qWarning() << "The default category was not saved; the settings are as they were";
        loadData();
        return;
    }
    // Posted because the default and possibly a category's visibility changed; the push follows
    // only after the unit is saved.
    NotificationCenter::defaultCenter().postNotificationOnMainThreadName(kCalendarListChanged,
                                                                         static_cast<QObject*>(this));
    PrefPanes::postSettingsPush();
}

void PrefGeneralView::selectDefaultDuration()
{
    // Duration tags are minutes, 15 to 180, stored unchanged.
    if (!PrefPanes::storePopUpChoice(generalPaneSetting(), m_durationBtn,
                                     [](Setting& setting, qint64 tag) { setting.setDurationDefEventVal(tag); }))
        loadData();
}

void PrefGeneralView::selectWeekStartDay()
{
    const SettingPtr setting = generalPaneSetting();
    const RadioMatrix::Cell* cell = m_weekStartMatrix->selectedCell();
    if (!setting || !cell) return;
    // Tag 1 or 2 becomes 0 or 1, the stored weekStartDay.
    const qint64 day = cell->tag - 1;
    if (!PrefPanes::saveSettings([day](Setting& kept) { kept.setWeekStartDay(day); }, window())) {
        loadData();
        return;
    }
    // Both notifications follow only a successful save.
    postGeneralListChanged(this);
    PrefPanes::postSettingsPush();
}

void PrefGeneralView::selectDefaultSnooze()
{
    // A local habit of this machine: no push.
    if (!PrefPanes::storePopUpChoice(
            generalPaneSetting(), m_snoozeBtn, [](Setting& setting, qint64 tag) { setting.setSnoozeDefVal(tag); }, false))
        loadData();
}

void PrefGeneralView::selectDefaultAlertForEvent()
{
    // Tag 0 is stored as an empty alert list; any other tag as one alert that many seconds before.
    if (!PrefPanes::storePopUpChoice(generalPaneSetting(), m_defaultAlertBtn, [](Setting& setting, qint64 tag) {
            setting.setDefaultEventAlert(PrefPanes::alertListForTag(tag));
        }))
        loadData();
}

void PrefGeneralView::selectTimeZoneSupport()
{
    CoreData* dataManager = generalPaneData();
    const SettingPtr setting = generalPaneSetting();
    if (!dataManager || !setting) return;
    // wasOn is read before the save; the checks below compare against it.
    const bool wasOn = setting->tzSupport();
    const bool turnOn = m_tzSupportBtn->state() == OnState;
    // The warning is asked only when the box was off, that is when turning on; cancelling puts the
    // box back off and saves nothing.
    if (!wasOn) {
        AlertRequest question;
        question.style = AlertStyle::Warning;
        const int ok = question.addButtonWithTitle(TextTable::localizedString(QStringLiteral("okText")));
        question.addButtonWithTitle(TextTable::localizedString(QStringLiteral("cancelText")));
        question.messageText = TextTable::localizedString(QStringLiteral("timezoneEnableWarningHeaderText"));
        question.informativeText = TextTable::localizedString(QStringLiteral("timezoneEnableWarningText"));
        question.attachedTo = window();
        if (AlertPresenter::current().runModal(question).button != ok) {
            m_tzSupportBtn->setState(OffState);
            return;
        }
    }
    // A machine zone the table does not name is not the floating zone: a
    // machine on UTC (under any name) takes the table's UTC entry, the one
    // the store writes as UTC; another takes the first zone at its offset.
    const QTimeZone system = GregorianCalendar::machineZone();
    qint64 zone = dataManager->getTimeZoneId(QString::fromUtf8(system.id()));
    // Zero offset now and no daylight time together make the zone UTC: a zone at offset 0 only in
    // winter has daylight time and takes the default zone instead.
    if (zone == 0)
        zone = !system.hasDaylightTime() && system.offsetFromUtc(QDateTime::currentDateTimeUtc()) == 0
                   ? CoreData::utcZoneId
                   : dataManager->getDefaultTimezone();
    // The zone is written whether the box turns on or off; turnOn != wasOn is passed on as
    // owesZoneReread, true only when the state changes.
    if (!PrefPanes::saveSettings([&](Setting& kept) {
            kept.setTzSupport(turnOn);
            kept.setCurrentTZ(zone);
        }, window(), turnOn != wasOn)) {
        loadData();
        return;
    }
    m_tzSupportBtn->setState(turnOn ? OnState : OffState);
    // The app's root zone is reset after every successful save, whether or not the state changed.
    dataManager->setAppRootTZ(dataManager->getDefaultTimezone());
    // Items read from the store hold their times as the setting they were
    // read under has them; the store keeps each file's zone, so they are
    // read again as a start under the new setting reads them.
    if (turnOn != wasOn) dataManager->followZoneSupportChange();
    if (turnOn)
        NotificationCenter::defaultCenter().postNotificationOnMainThreadName(kTurnOnOffTimezone,
                                                                             static_cast<QObject*>(this));
    postGeneralListChanged(this);
    // Read again after the save, so the setting is marked changed and updated only when its stored
    // state now differs from before.
    if (setting->tzSupport() != wasOn) {
        setting->setHasChanges(1);
        setting->setLastUpdate(1);
    }
    PrefPanes::postSettingsPush();
}

void PrefGeneralView::selectWarnBeforeDelete()
{
    const SettingPtr setting = generalPaneSetting();
    if (!setting) return;
    // Stored as 1 or 0; a failed save reloads the box from the setting.
    const qint64 warns = m_warnBeforeDeleteBtn->state() == OnState ? 1 : 0;
    if (!PrefPanes::saveSettings([warns](Setting& kept) { kept.setIsWarningForDeleting(warns); }, window())) {
        loadData();
        return;
    }
    PrefPanes::postSettingsPush();
}

void PrefGeneralView::startUpAtLogin()
{
    // The login item is changed from the box's new state, whatever the setting holds.
    if (m_startUpAtLoginBtn->state() == OnState)
        m_loginItem->enableLoginItem();
    else
        m_loginItem->disableLoginItem();
    // After a failure (the login item's own alert) the box shows what is
    // really there, not what the click asked for.
    m_startUpAtLoginBtn->setState(m_loginItem->appIsPresentInLoginItems() ? OnState : OffState);
}

void PrefGeneralView::removeDuplicate()
{
    // A second click while a removal runs is ignored; m_removing is set in showProgress and
    // cleared only in finishRemoving.
    if (m_removing) return;
    AlertRequest question;
    question.style = AlertStyle::Warning;
    question.addButtonWithTitle(TextTable::localizedString(QStringLiteral("cancelText")));
    // Cancel is added first, so proceed is the second button; any other answer stops here.
    const int proceed = question.addButtonWithTitle(TextTable::localizedString(QStringLiteral("proceedText")));
    question.messageText = TextTable::localizedString(QStringLiteral("deleteDupTitleText"));
    question.informativeText = TextTable::localizedString(QStringLiteral("deleteDupMsg"));
    question.attached = false;
    if (AlertPresenter::current().runModal(question).button != proceed) return;
    showProgress();
}

void PrefGeneralView::showProgress()
{
    CoreData* dataManager = generalPaneData();
    const SettingPtr setting = generalPaneSetting();
    if (!dataManager || !setting) return;
    // The progress window and its cancel button are built once and reused by later removals.
    if (!m_progressWindow) {
        m_progressWindow = std::make_unique<Window>(QRectF(QPointF(0, 0), kRemovalSheetSize), BorderlessWindowMask);
        auto* progress = new ProgressView(QRectF(QPointF(0, 0), kRemovalSheetSize));
        progress->setTextProgessing(TextTable::localizedString(QStringLiteral("removeDuplicatesProcessingText")));
        // Placed 20 from the right and 10 from the bottom: x 315, y 116 in the 410 by 150 window.
        m_progressCancelBtn = UIUtilities::createButton(
            TextTable::localizedString(QStringLiteral("cancelText")), 12, Qt::black, Qt::AlignCenter,
            ButtonType::MomentaryPushIn,
            QRectF(kRemovalSheetSize.width() - 20 - 75, kRemovalSheetSize.height() - 10 - 24, 75, 24), this,
            [this](Button*) { cancelRemoving(); }, QImage(), QImage(), true);
        progress->addSubview(m_progressCancelBtn);
        m_progressWindow->setContentView(progress);
    }
    // Cleared before the job starts, or a cancel left set by the last run would stop this one at
    // its first step.
    setting->setIsCancellingRemoving(false);
    m_removing = true;
    auto* progress = static_cast<ProgressView*>(m_progressWindow->contentView());
    // A visible host gets the progress as a sheet; otherwise the window is brought to the front on
    // its own.
    if (auto* host = qobject_cast<Window*>(window()); host && host->isVisible()) {
        // The size is reset before beginSheet places the sheet; the drop is then applied to the
        // frame beginSheet chose.
        m_progressWindow->setFrame(QRectF(m_progressWindow->frame().topLeft(), kRemovalSheetSize), false);
        host->beginSheet(m_progressWindow.get());
        const QRectF placed = m_progressWindow->frame();
        m_progressWindow->setFrameOrigin(QPointF(placed.x(), placed.y() - kRemovalSheetDrop));
    } else {
        m_progressWindow->orderFront();
    }
    progress->progessIndicator()->startAnimation();
    // The QPointer turns null if the pane is destroyed before the background job ends, and the
    // callback then does nothing.
    QPointer<PrefGeneralView> pane(this);
    dataManager->deleteSuspectedDuplicatedTasksInBackground(true, [pane](bool finished) {
        if (pane) pane->finishRemoving(finished);
    });
}

void PrefGeneralView::finishRemoving(bool finished)
{
    // Cleared first, so a new removal can start even where no progress window exists.
    m_removing = false;
    if (m_progressWindow) {
        static_cast<ProgressView*>(m_progressWindow->contentView())->progessIndicator()->stopAnimation();
        // The sheet is ended only while it is still the one attached to the host; a window shown
        // with orderFront is just ordered out.
        if (auto* host = qobject_cast<Window*>(window()); host && host->attachedSheet() == m_progressWindow.get())
            host->endSheet(m_progressWindow.get());
        m_progressWindow->orderOut();
    }
    // A run that reports finished as false closes the progress without the done message.
    if (!finished) return;
    AlertRequest done;
    done.style = AlertStyle::Informational;
    done.addButtonWithTitle(TextTable::localizedString(QStringLiteral("okText")));
    done.messageText = TextTable::localizedString(QStringLiteral("deleteDupTitleText"));
    done.informativeText = TextTable::localizedString(QStringLiteral("removeSuspectedDuplicatesDoneMessage"));
    done.attached = false;
    AlertPresenter::current().runModal(done);
}

void PrefGeneralView::cancelRemoving()
{
    // The job reads the flag before each step and stops at the next one.
    if (const SettingPtr setting = generalPaneSetting()) setting->setIsCancellingRemoving(true);
}

void PrefGeneralView::drawRect(QPainter& painter, const QRectF&)
{
    // Each separator is a 1-high light grey line across the pane, inset 10 on both sides; the
    // dirty rect is ignored.
    for (double y : m_separatorYs)
        painter.fillRect(QRectF(10, y, bounds().width() - 20, 1), QColor(220, 220, 220));
}
