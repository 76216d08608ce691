/*
 * Builds, lays out and draws the part of the event and task forms that both share: the title, the
 * location, start, URL, description and tag rows, the links section and the bottom buttons. m_type
 * 0 is the add form, which shows Save and Cancel; any other value is the edit form, which shows
 * the title, the links section, Add link, Revert and Done. A load runs beginLoading, then the
 * subclass fills its controls, then finishLoading. Each change handler compares its control with
 * the same field of m_task, and the only change mark is Revert being visible. Before a save,
 * takeChangesMadeElsewhere merges the form with the item as loaded and as stored now.
 */
#include "ItemDetailView.h"

#include "AlertPresenter.h"
#include "AlertRows.h"
#include "Button.h"
#include "Calendar.h"
#include "Common.h"
#include "CoreData.h"
#include "CustomNSDatePicker.h"
#include "CustomNSPopUpButton.h"
#include "CustomNSTextField.h"
#include "CustomTextView.h"
#include "DatePicker.h"
#include "DetailRow.h"
#include "EditorPages.h"
#include "EditorShared.h"
#include "LinkSection.h"
#include "NotificationCenter.h"
#include "QueryStatement.h"
#include "RecordGuard.h"
#include "RecordStore.h"
#include "Task.h"
#include "TextField.h"
#include "TextMeasure.h"
#include "TextTable.h"
#include "UIUtilities.h"
#include "Utilities.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
using EditorRowGeometry::controlFrame;
}  // namespace

// Defined out of line, so these destructors are the key functions and the interfaces' vtables are
// emitted in this file.
AddFormHost::~AddFormHost() = default;
QuickAddHost::~QuickAddHost() = default;

// The rows stack downward from y 0, because the view is flipped.
ItemDetailView::ItemDetailView(const QRectF& frame, QWidget* parent) : View(frame, parent)
{
    setFlipped(true);
    // Kept because buildBottomButtons places the buttons from the construction height, before any
    // layout has run.
    m_builtHeight = frame.height();
}

ItemDetailView::~ItemDetailView()
{
    // Drops every registration made through observeChanges, so no handler that captured this runs
    // after destruction.
    NotificationCenter::defaultCenter().removeObserver(this);
}

// ---- building ----------------------------------------------------------------------

void ItemDetailView::buildTitle(double width)
{
    // A single 19-high line at first; fitTitle later sets its height from the wrapped text.
    m_title = new CustomTextView(QRectF(5, 2, width, 19), QString(), this);
    m_title->setShowNoteLine(false);
    m_title->setTextFont(lucida(15), titleLineHeight);
    m_title->setOnEndEditing([this](CustomTextView* view) { textDidEndEditing(view); });
    m_title->setTabChangesFocus(true);
    m_title->setReturnEndsEditing(true);  // a title is one line
    // Only the edit form shows the title, so only there can a change in it wrap to more lines and
    // need a new layout.
    m_title->setOnSelectionChanged([this](CustomTextView*) {
        if (m_type != 0) updateView();
    });
    // Stays hidden until updateView shows it for a non-zero type.
    m_title->hide();
}

void ItemDetailView::buildLocationRow()
{
    m_locationRow = makeRow(TextTable::localizedString(QStringLiteral("locationText")));
    // The control starts at x 90, right of the divider that drawRect draws at 84.5, and leaves 5
    // free at the right edge.
    m_locationTextField = new CustomNSTextField(controlFrame(90, 0, frame().width() - 95, 19));
    m_locationTextField->setPlaceholderString(TextTable::localizedString(QStringLiteral("noneText")));
    m_locationRow->setView(m_locationTextField);
}

void ItemDetailView::buildStartRow()
{
    m_startRow = makeRow(TextTable::localizedString(QStringLiteral("startText")));
    m_startTextField = new CustomNSDatePicker(controlFrame(90, -2, frame().width() - 95, 19));
    // The earliest date the picker accepts is the Unix epoch.
    m_startTextField->setMinDate(Date::dateWithTimeIntervalSince1970(0));
    m_startTextField->setDateValue(Utilities::getCompleteDate());
    m_startRow->setView(m_startTextField);
    // Narrows the picker to the width of the text it now shows.
    fitDatePicker(m_startTextField);
}

void ItemDetailView::buildLowerRows()
{
    const double width = frame().width();
    m_urlRow = makeRow(TextTable::localizedString(QStringLiteral("urlText")));
    m_urlTextField = new CustomNSTextField(controlFrame(90, 0, width - 95, 19));
    m_urlTextField->setPlaceholderString(TextTable::localizedString(QStringLiteral("noneText")));
    m_urlTextField->setIsURL(true);
    m_urlRow->setView(m_urlTextField);

    // A 38-high row, for which makeRow moves the caption down to the row's first line.
    m_descRow = makeRow(TextTable::localizedString(QStringLiteral("descText")), 38);
    m_desc = new CustomTextView(controlFrame(90, 0, width - 95, 38, 38),
                                TextTable::localizedString(QStringLiteral("descTooltipText")));
    m_desc->setShowNoteLine(false);
    m_desc->setOnEndEditing([this](CustomTextView* view) { textDidEndEditing(view); });
    m_desc->setTabChangesFocus(true);
    m_descRow->setView(m_desc);

    m_tagRow = makeRow(TextTable::localizedString(QStringLiteral("tagText")));
    // A child of the form, not the tag row's view; placeRows moves it to the tag row's y on every
    // layout.
    m_tagDetailView = new TagTokenDetailView(QRectF(90, 0, width - 95, 19), this);
    m_tagDetailView->setParentView(this);

    // Given a height of 100 at first; in the edit form updateView calls updateFrameHeight before
    // using its height. It stays hidden until finishLoading.
    m_currentLinkSection = LinkSection::create(QRectF(0, 0, width, 100), this);
    m_currentLinkSection->setParentView(this);
    m_currentLinkSection->hide();
}

void ItemDetailView::buildBottomButtons(const std::function<void()>& save)
{
    const double width = frame().width();
    // placeBottomButtons later moves the buttons with the same offsets whenever the form is
    // resized.
    const double h = m_builtHeight;
    // Add link, Revert and Done sit 23 above the bottom; Save and Cancel sit 24 above it.
    m_addLinkBtn = makeButton(TextTable::localizedString(QStringLiteral("addLinkText")), QRectF(2, h - 23, 110, 24));
    m_addLinkBtn->setTarget(this, [this](Button*) { addNewLink(); });
    m_addLinkBtn->hide();
    m_cancelBtn = makeButton(TextTable::localizedString(QStringLiteral("cancelText")), QRectF(5, h - 24, 90, 24));
    m_cancelBtn->setTarget(this, [this](Button*) { cancelAdd(); });
    m_saveBtn = makeButton(TextTable::localizedString(QStringLiteral("saveText")), QRectF(width - 95, h - 24, 90, 24));
    // save is captured by value, because the lambda lives on after this call returns.
    m_saveBtn->setTarget(this, [save](Button*) { save(); });
    // The add form's keys: Return saves, Escape backs out (live only while
    // the buttons show, that is in the add form).
    m_saveBtn->setKeyEquivalent(QStringLiteral("\r"));
    m_cancelBtn->setKeyEquivalent(QStringLiteral("\x1b"));
    m_revertBtn = makeButton(TextTable::localizedString(QStringLiteral("revertText")), QRectF(width - 180, h - 23, 90, 24));
    m_revertBtn->setTarget(this, [this](Button*) { revertEdit(); });
    m_revertBtn->hide();
    m_doneBtn = makeButton(TextTable::localizedString(QStringLiteral("doneText")), QRectF(width - 95, h - 23, 90, 24));
    m_doneBtn->setTarget(this, [this](Button*) { doneEdit(); });
    m_doneBtn->hide();
}

void ItemDetailView::observeChanges(const void* control, const std::function<void()>& handler)
{
    // Keyed on the control's identity, so each handler runs only for its own control's
    // notification.
    NotificationCenter::defaultCenter().addObserver(this, kTextFieldHasChangedNotification, control,
                                                    [handler](const Notification&) { handler(); });
}

void ItemDetailView::observeCommonChanges()
{
    // The identity is taken through the base pointer type. Under multiple inheritance that pointer
    // can have a different address from the derived one.
    observeChanges(NotificationPayload::identityOf(static_cast<TextField*>(m_locationTextField)),
                   [this] { locationChanged(); });
    observeChanges(NotificationPayload::identityOf(static_cast<TextField*>(m_urlTextField)), [this] { urlChanged(); });
    observeChanges(NotificationPayload::identityOf(static_cast<TokenField*>(m_tagDetailView)), [this] { tagChanged(); });
}

DetailRow* ItemDetailView::makeRow(const QString& caption, double height)
{
    // Starts at y -50, above the visible area, until updateView places the rows listed in
    // m_allRowView.
    auto* row = new DetailRow(QRectF(0, -50, frame().width(), height), this);
    // For example, a 38-high row moves its caption down by 38 minus rowHeight.
    if (height > EditorRowGeometry::rowHeight) {
        // The caption stays level with the first line of a taller row.
        row->label()->setFrameOrigin(QPointF(0, height - EditorRowGeometry::rowHeight));
    }
    row->label()->setStringValue(caption);
    return row;
}

Button* ItemDetailView::makeButton(const QString& title, const QRectF& frame)
{
    Button* button = UIUtilities::createButton(title, 12, Qt::black, Qt::AlignCenter, ButtonType::MomentaryPushIn,
                                               frame, this, nullptr, QImage(), QImage(), true);
    addSubview(button);
    return button;
}

PopUpButton* ItemDetailView::calendarBtn() const
{
    // Null until buildCalendarPopUp has set the row's view, and also when that view is not a
    // PopUpButton.
    return m_calendarRow ? qobject_cast<PopUpButton*>(m_calendarRow->view()) : nullptr;
}

void ItemDetailView::fitDatePicker(CustomNSDatePicker* picker)
{
    // Without an editor, the empty string is measured, so the picker comes out 16 wide.
    const QString shown = picker->editor() ? picker->editor()->text() : QString();
    // Example: text that measures 93.2 wide gives ceil 94 plus 16, which is 110. The result is
    // capped at the form width minus 95, the room right of x 90.
    const double width = std::ceil(TextMeasure::sizeOfText(shown, picker->textFont()).width()) + 16;
    picker->setFrameSize(QSizeF(std::min(width, frame().width() - 95), picker->frame().height()));
}

// ---- layout --------------------------------------------------------------------

double ItemDetailView::measuredTitleHeight(const QString& text, double width)
{
    // There is always at least one line, so an empty title still gets a line's height; three
    // wrapped lines give three times titleLineHeight.
    const qsizetype lines = std::max<qsizetype>(1, TextMeasure::wrappedLines(text, lucida(15), width).size());
    return double(lines) * titleLineHeight;
}

double ItemDetailView::titleAreaHeight(double measuredHeight)
{
    // A measured height above the maximum returns the maximum with no padding; any other height
    // gets 5 added.
    return measuredHeight > maximumTitleHeight ? maximumTitleHeight : measuredHeight + 5;
}

void ItemDetailView::fitTitle()
{
    // Wraps at 10 less than the title's width.
    const double h = titleAreaHeight(measuredTitleHeight(m_title->string(), m_title->frame().width() - 10));
    m_title->setFrameSize(QSizeF(m_title->frame().width(), h));
}

void ItemDetailView::updateView()
{
    const qsizetype n = m_allRowView.size();
    const auto placeRows = [&](double top) {
        for (qsizetype i = 0; i < n; ++i) {
            // Row i goes to rowStep times i plus top, except the last row, which goes one step
            // further down. Example with n 4 and top 1: rows at 1, 26, 51 and then 101.
            const double step = i == n - 1 ? double(i + 1) : double(i);
            DetailRow* row = m_allRowView.at(i);
            row->setFrameOrigin(QPointF(row->frame().x(), rowStep * step + top));
        }
        // The tag view follows the tag row's y, because it is not inside the row.
        m_tagDetailView->setFrameOrigin(QPointF(m_tagDetailView->frame().x(), m_tagRow->frame().y()));
    };
    if (m_type != 0) {
        m_title->show();
        fitTitle();
        m_currentLinkSection->updateFrameHeight();
        const double t = m_title->frame().height();
        // Example with n 8, a 24-high title, a 19-high tag view and a 100-high link section: 200 +
        // 25 + 24 - 3 + 19 + 100 = 365. Without a host, resizeWithHeight adds 12 more.
        resizeWithHeight(double(n) * rowStep + rowStep + t - 3 + m_tagDetailView->frame().height() +
                         m_currentLinkSection->frame().height());
        // Starts the rows 4 below the title area.
        placeRows(t + 4);
        // Set again here because placeRows moved the tag view after resizeWithHeight had already
        // placed the section under it.
        m_currentLinkSection->setFrameOrigin(QPointF(0, m_tagDetailView->frame().bottom()));
    } else {
        m_title->hide();
        // The add form has no title and no links section: the rows, 19 and the tag view's height.
        resizeWithHeight(double(n) * rowStep + 19 + m_tagDetailView->frame().height());
        placeRows(1);
    }
    // Runs after every move, so Tab follows the new positions.
    orderKeyboardFocus();
    setNeedsDisplay();
}

void ItemDetailView::orderKeyboardFocus()
{
    // Rows come and go and move (alerts, repeat rules, the due date): Tab
    // follows where they are now.
    View::orderFocusChainByPosition(this);
}

void ItemDetailView::resizeWithHeight(double height)
{
    // In the add panel the host sizes the form; the rows under the grown
    // part move down either way.
    if (auto* host = dynamic_cast<AddFormHost*>(m_parentView.data()))
        host->resizeWithHeight(height);
    else
        setFrameSize(QSizeF(frame().width(), height + 12));
    // Keeps the links section directly under the tag view.
    m_currentLinkSection->setFrameOrigin(QPointF(0, m_tagDetailView->frame().bottom()));
    // The buttons follow the new bottom edge, whichever side did the resizing.
    placeBottomButtons();
}

void ItemDetailView::placeBottomButtons()
{
    // The buttons keep their distance to the bottom edge.
    const double h = frame().height();
    m_addLinkBtn->setFrameOrigin(QPointF(m_addLinkBtn->frame().x(), h - 23));
    m_cancelBtn->setFrameOrigin(QPointF(m_cancelBtn->frame().x(), h - 24));
    m_saveBtn->setFrameOrigin(QPointF(m_saveBtn->frame().x(), h - 24));
    m_revertBtn->setFrameOrigin(QPointF(m_revertBtn->frame().x(), h - 23));
    m_doneBtn->setFrameOrigin(QPointF(m_doneBtn->frame().x(), h - 23));
}

void ItemDetailView::resizeHeightWithOffset(double offset)
{
    // Takes away the 12 that resizeWithHeight adds back, so the form grows by exactly offset.
    // Example: a 377-high form with offset 20 passes 385 and ends at 397 when there is no host.
    resizeWithHeight(offset + frame().height() - 12);
}

void ItemDetailView::showEditButtons()
{
    // Revert is not shown here; showRevert shows it on the first change.
    m_doneBtn->show();
    m_addLinkBtn->show();
    m_saveBtn->hide();
    m_cancelBtn->hide();
}

void ItemDetailView::drawRect(QPainter& painter, const QRectF& dirtyRect)
{
    Q_UNUSED(dirtyRect);
    const double width = bounds().width();
    // In the edit form: a line above the buttons, the caption divider from below the title to the
    // links section, and a line across the top of that section. In the add form: a border, the
    // divider from the top, and a line above the buttons. The half-pixel offsets place the 1-wide
    // lines on pixel centres.
    painter.fillRect(bounds(), Common::addNewViewColor());
    painter.setPen(QPen(lineColor, 1));
    QPainterPath path;
    if (m_type != 0) {
        const double buttonLine = m_saveBtn->frame().y() - 2.5;
        path.moveTo(0, buttonLine);
        path.lineTo(width, buttonLine);
        const double linkTop = m_currentLinkSection->frame().y() + 3;
        path.moveTo(84.5, m_title->frame().height() + 7);
        path.lineTo(84.5, linkTop);
        path.moveTo(0, linkTop + 0.5);
        path.lineTo(width, linkTop + 0.5);
        painter.drawPath(path);
        return;
    }
    painter.drawRect(bounds().adjusted(0.5, 0.5, -0.5, -0.5));
    const double buttonTop = m_saveBtn->frame().y();
    path.moveTo(84.5, 0);
    path.lineTo(84.5, buttonTop - 3);
    path.moveTo(0, buttonTop - 2.5);
    path.lineTo(width, buttonTop - 2.5);
    painter.drawPath(path);
}

// ---- loading ----------------------------------------------------------------------

bool ItemDetailView::beginLoading(const TaskPtr& item)
{
    // m_task is cleared before resetData, so change handlers that resetData sets off fail
    // checksApply and show no Revert.
    m_task.reset();
    resetData();
    if (!item) return false;
    CoreData* dataManager = CoreData::shared();
    // The data manager gets a copy as before; the revert uses the form's
    // own, since other commands and the web sync set modifyingTask meanwhile.
    m_keptCopy = item->copy();
    if (dataManager) dataManager->setModifyingTask(item->copy());
    m_task = item;
    return true;
}

void ItemDetailView::finishLoading(const TaskPtr& item)
{
    // A null notes text on the item itself is replaced with an empty one before it is shown.
    if (item->notes().isNull()) item->setNotes(QStringLiteral(""));
    m_desc->setString(item->notes());
    m_currentLinkSection->show();
    m_currentLinkSection->loadCurrentLinks(item);
    updateView();
    // Hidden after everything is filled and laid out, so the form opens with no change marked.
    m_revertBtn->hide();
}

// ---- category --------------------------------------------------------------------

void ItemDetailView::buildCalendarPopUp()
{
    CoreData* dataManager = CoreData::shared();
    CalendarList offered;
    if (dataManager) {
        // Offers the categories that getCalendarWithType returns for type 0, leaving out null and
        // shared ones.
        for (const CalendarPtr& category : dataManager->getCalendarWithType(0, dataManager->calendarList(), true)) {
            if (category && !category->isShared()) offered.append(category);
        }
    }
    CustomNSPopUpButton* button = UIUtilities::createCalendarPopUpButtonWithFrame(
        controlFrame(90, -1, 90, 19), this, [this](PopUpButton*) { selectCalendar(); }, offered);
    m_calendarRow->setView(button);
    const SettingPtr setting = currentSetting();
    // The category named in the current setting is preselected when the pop-up offers it by name.
    const CalendarPtr preferred = dataManager && setting ? dataManager->calendarWithPrimaryKey(setting->calendarDefID())
                                                         : CalendarPtr();
    if (preferred) {
        const std::vector<PopUpItem>& items = button->items();
        for (int i = 0; i < int(items.size()); ++i) {
            // The first selectable, enabled item with a matching title wins.
            if (items[size_t(i)].isSelectable() && items[size_t(i)].enabled &&
                items[size_t(i)].title == preferred->calendarName()) {
                button->selectItemAtIndex(i);
                break;
            }
        }
    }
    // Fills the tag field from the category now selected.
    selectCalendar();
}

void ItemDetailView::insertCategoryOnTop(const CalendarPtr& category, int tag)
{
    PopUpButton* button = calendarBtn();
    if (!button || !category) return;
    // Works on a copy of the items: puts the new item in front, rebuilds the pop-up and selects
    // it. Its tag holds the key that chosenCategory reads.
    std::vector<PopUpItem> items = button->items();
    PopUpItem own;
    own.title = category->calendarName();
    own.tag = tag;
    own.indentationLevel = 1;
    own.image = UIUtilities::getCalendarColorImage(
        Utilities::colorInGroup(category->colorGroupId(), category->colorNameId()), QSizeF(14, 10));
    items.insert(items.begin(), own);
    button->removeAllItems();
    for (const PopUpItem& item : items) button->addItem(item);
    button->selectItemAtIndex(0);
}

void ItemDetailView::selectCategoryOfItem(const CalendarPtr& category)
{
    PopUpButton* button = calendarBtn();
    if (button && category) {
        // A shared item's category is always put on top, even when an offered item has the same
        // name.
        const bool shared = m_task && m_task->isShared();
        bool found = false;
        if (!shared) {
            const std::vector<PopUpItem>& items = button->items();
            // Stops at the first selectable, enabled item whose title matches.
            for (int i = 0; i < int(items.size()) && !found; ++i) {
                const PopUpItem& entry = items[size_t(i)];
                if (entry.isSelectable() && entry.enabled && entry.title == category->calendarName()) {
                    button->selectItemAtIndex(i);
                    found = true;
                }
            }
        }
        // A category the pop-up does not offer (hidden, shared, or of
        // another kind) is still the item's: shown on top with its key, so
        // that the form shows the tags it gives and saving keeps it, in
        // the event form as in the task form.
        if (!found) insertCategoryOnTop(category, int(category->primaryKey()));
    }
    selectCalendar();
}

CalendarPtr ItemDetailView::chosenCategory() const
{
    const PopUpButton* button = calendarBtn();
    const PopUpItem* item = button ? button->selectedItem() : nullptr;
    sqlite3* database = RecordStore::sharedDatabase();
    // Never null: with no selection or no database it returns a new default Calendar.
    if (!item || !database) return std::make_shared<Calendar>();
    // The selected item's tag is used as the category's primary key.
    return Calendar::initWithPrimaryKey(item->tag, database);
}

void ItemDetailView::selectCalendar()
{
    PopUpButton* button = calendarBtn();
    if (!button) return;
    AlertRows::fitPopUpToTitle(button, 50);
    if (m_type != 0 && m_task) {
        CoreData* dataManager = CoreData::shared();
        const CalendarPtr stored = dataManager ? dataManager->calendarWithPrimaryKey(m_task->calendarId()) : nullptr;
        // A stored category that is missing compares as the empty string, so any selected title
        // then shows Revert.
        if (!isRevertShown() && (stored ? stored->calendarName() : QString()) != button->titleOfSelectedItem())
            showRevert();
        // Tags typed and not saved yet stay through a change of category;
        // the former category's own tags go with it.
        const TaskPtr shown = m_task->copy();
        // Example: the previous category is "/work", and the tokens are work and x. ownTagList
        // keeps "/x", and with a new category "/home" the field shows home and x.
        shown->setTagList(ownTagList(m_tagDetailView->objectValue(), m_shownCategoryTags));
        updateTagListWithCal(chosenCategory(), shown);
        return;
    }
    // In the add form the field shows only the new category's tags; tokens already typed are
    // replaced.
    const CalendarPtr category = chosenCategory();
    const QStringList names = tagNames(category ? category->tagList() : QString());
    m_tagDetailView->setObjectValue(names);
    if (names.isEmpty()) m_tagDetailView->setPlaceholderString(TextTable::localizedString(QStringLiteral("tagTooltip")));
    m_tagDetailView->resizeTokenField();
}

// ---- tags --------------------------------------------------------------------------

QStringList ItemDetailView::tagNames(const QString& tagList)
{
    QStringList names;
    // The first part is skipped. Example: "/a/ b //c" splits to "", "a", " b ", "", "c" and gives
    // a, b, c. A text with no '/' gives no names.
    const QStringList parts = tagList.split(QLatin1Char('/'));
    if (parts.size() < 2) return names;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        QString name = parts.at(i).trimmed();
        while (name.startsWith(QLatin1Char('/'))) name.remove(0, 1);
        while (name.endsWith(QLatin1Char('/'))) name.chop(1);
        if (!name.isEmpty()) names.append(name);
    }
    return names;
}

QStringList ItemDetailView::tagsToShow(const QString& categoryTags, const QString& itemTags)
{
    QStringList shown;
    // Category names come first, then the item's, and each name is kept at its first place.
    // Example: "/a/b" and "/b/c" give a, b, c.
    for (const QString& name : tagNames(categoryTags) + tagNames(itemTags)) {
        if (!shown.contains(name)) shown.append(name);
    }
    return shown;
}

QString ItemDetailView::ownTagList(const QStringList& tokens, const QString& categoryTags)
{
    // The raw split parts of the category text, untrimmed, with the part before the first '/'
    // dropped when there are two or more.
    QStringList given = categoryTags.split(QLatin1Char('/'));
    if (given.size() >= 2) given.removeFirst();
    QString own;
    for (const QString& token : tokens) {
        if (given.contains(token)) continue;
        own += QLatin1Char('/') + token;
        // Adding each written token to the list writes a repeated token only once. Example: tokens
        // a, x, x with category "/a" give "/x".
        given.append(token);
    }
    return own;
}

void ItemDetailView::updateTagListWithCal(const CalendarPtr& category, const TaskPtr& item)
{
    // Remembered so that the next change of category can strip these tags out of the tokens.
    m_shownCategoryTags = category ? category->tagList() : QString();
    const QStringList shown = tagsToShow(category ? category->tagList() : QString(), item ? item->tagList() : QString());
    m_tagDetailView->setObjectValue(shown);
    if (shown.isEmpty()) m_tagDetailView->setPlaceholderString(TextTable::localizedString(QStringLiteral("tagTooltip")));
    m_tagDetailView->resizeTokenField();
}

void ItemDetailView::tagChanged()
{
    if (!checksApply()) return;
    const CalendarPtr category = chosenCategory();
    // Compares the whole text exactly, so a change in token order also shows Revert.
    if (ownTagList(m_tagDetailView->objectValue(), category ? category->tagList() : QString()) != m_task->tagList())
        showRevert();
}

// ---- change marks -------------------------------------------------------------------

bool ItemDetailView::isRevertShown() const
{
    // Revert's visibility is the form's only record that something changed.
    return !m_revertBtn->isHidden();
}

void ItemDetailView::showRevert()
{
    // The add form never shows Revert.
    if (m_type != 0) m_revertBtn->show();
}

bool ItemDetailView::checksApply() const
{
    // Once Revert shows, the change handlers stop checking; none of them ever hides it.
    return m_type != 0 && m_task && !isRevertShown();
}

void ItemDetailView::locationChanged()
{
    if (checksApply() && m_locationTextField->stringValue() != m_task->taskLocation()) showRevert();
}

void ItemDetailView::urlChanged()
{
    if (checksApply() && m_urlTextField->stringValue() != m_task->url()) showRevert();
}

void ItemDetailView::textDidEndEditing(CustomTextView* textView)
{
    Q_UNUSED(textView);
    if (m_type == 0 || !m_task) return;
    // The title is checked first; the description is checked only while Revert is still hidden.
    if (m_title->string() != m_task->taskName())
        showRevert();
    else if (!isRevertShown() && m_desc->string() != m_task->notes())
        showRevert();
}

// ---- done and revert ------------------------------------------------------------------

void ItemDetailView::doneEdit()
{
    // Takes focus away from a control inside the form before saveChanges reads the controls.
    customResignFirstResponder();
    saveChanges(true);
}

void ItemDetailView::revertInfo()
{
    // Without a visible Revert nothing changes. The kept copy's content is copied into the same
    // m_task object, and then the parent's row is reloaded.
    if (!isRevertShown() || !m_task || !m_keptCopy) return;
    m_task->copyContentOfTask(*m_keptCopy);
    EditorPages::reloadRow(m_parentView);
}

void ItemDetailView::revertEdit()
{
    revertInfo();
    // The controls are reloaded from m_task even when revertInfo changed nothing.
    loadDataFromTask(m_task);
    m_revertBtn->hide();
}

// ---- what changed elsewhere meanwhile -------------------------------------------------

void ItemDetailView::ElsewhereMerge::field(bool changedHere, bool changedThere, bool same,
                                           const std::function<void()>& take)
{
    // Example: loaded "A", form "B", stored "C" is a clash and the form keeps "B". Loaded "A",
    // form "A", stored "C" takes "C".
    if (!changedThere || same) return;
    if (changedHere)
        m_clash = true;
    else
        take();
}

void ItemDetailView::ElsewhereMerge::text(const QString& form, const QString& loaded, const QString& stored,
                                          const std::function<void(const QString&)>& set)
{
    // When both sides changed the field to the same value, same is true, so there is no clash.
    field(form != loaded, stored != loaded, form == stored, [&] { set(stored); });
}

// Done writes the person's changes over what the item holds now, not the
// whole form as it was loaded. Where both changed the same field, the
// person's value is saved and they are told after the fact: the form holds
// only their value, so a question could be answered one way only.
std::optional<bool> ItemDetailView::isRowStored(qint64 key)
{
    // Holds the guard while the count is read. The answer is nothing when no count comes back, and
    // true only for a count above zero.
    RecordGuard guard;
    QueryStatement query("SELECT COUNT(*) FROM Tasks WHERE primaryKey = ?");
    query.bind(1, key);
    const std::optional<qint64> count = query.firstInt64();
    if (!count) return std::nullopt;
    return *count > 0;
}

void ItemDetailView::takeChangesMadeElsewhere(
    const TaskPtr& now, const std::function<QString()>& titleToStore,
    const std::function<void(ElsewhereMerge&, const Task& opened, Task& now)>& ownFields)
{
    const TaskPtr opened = m_keptCopy;
    // Merges nothing when there is no item, no kept copy or no current item.
    if (!m_task || !opened || !now) return;
    ElsewhereMerge merge;
    merge.text(titleToStore(), opened->taskName(), now->taskName(), [this](const QString& v) { m_title->setString(v); });
    merge.text(m_locationTextField->stringValue(), opened->taskLocation(), now->taskLocation(),
               [this](const QString& v) { m_locationTextField->setStringValue(v); });
    merge.text(m_urlTextField->stringValue(), opened->url(), now->url(),
               [this](const QString& v) { m_urlTextField->setStringValue(v); });
    merge.text(m_desc->string(), opened->notes(), now->notes(), [this](const QString& v) { m_desc->setString(v); });
    // Alerts are compared as their list text; taking them reloads the rows from now's alerts.
    merge.text(Utilities::updateAlertList(m_alertRows->alertList()), opened->alertValues(), now->alertValues(),
               [this, now](const QString&) { m_alertRows->loadAlerts(now->createAlertList()); });
    // The form's own fields are merged after the shared ones and before now is copied into the
    // item.
    if (ownFields) ownFields(merge, *opened, *now);
    // The rest of the item (its exceptions, links, marks) is as stored now.
    const qint64 key = m_task->primaryKey();
    // Copying now's content in may change the key, so the key the item had before is put back.
    m_task->copyContentOfTask(*now);
    m_task->setPrimaryKey(key);
    // Only a clash reaches the alert, which is shown once after every field has been merged.
    if (!merge.clashed()) return;
    AlertRequest request;
    request.style = AlertStyle::Informational;
    request.attachedTo = window();
    request.messageText = TextTable::localizedString(QStringLiteral("editedElsewhereText")).arg(titleToStore());
    request.addButtonWithTitle(TextTable::localizedString(QStringLiteral("okText")));
    // Runs as a modal alert with a single OK button.
    AlertPresenter::current().runModal(request);
}

// ---- focus ------------------------------------------------------------------------------

void ItemDetailView::customResignFirstResponder()
{
    QWidget* focused = QApplication::focusWidget();
    // Clears focus only when the focused widget is inside this form; focus elsewhere is left as it
    // is.
    if (focused && isAncestorOf(focused)) focused->clearFocus();
}

void ItemDetailView::mouseDown(const Event& event)
{
    Q_UNUSED(event);
    // A click on the form's own background ends any editing in it.
    customResignFirstResponder();
}
