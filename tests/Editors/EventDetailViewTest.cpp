/*
 * Tests for the event edit form's layout and its reaction to edits. They cover which rows are
 * listed and in what order, the zone picker, all-day toggling, linked start and end times,
 * defaults for new events, read-only shared items, category and own tags, title height, add-form
 * layout, repeat rows for occurrences, and loading and reverting. Each test loads a record through
 * the fixture's `editForm` or `addForm` and then inspects `m_form`. Whether the form counts as
 * changed is read from the revert button's visibility, which stays hidden after a load.
 */
#include "EventFormFixture.h"
#include "Event.h"
#include "TimezoneSearchView.h"

#include "Calendar.h"
#include "CustomNSTextField.h"
#include "Clock.h"
#include "CoreData.h"
#include "LinkSection.h"
#include "TagTokenDetailView.h"
#include "TextTable.h"

#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

class EventDetailViewTest : public EventFormTest {
protected:
    // A row counts as shown only if it is in `allRowView`. Rows left out of the form are removed
    // from that list rather than merely hidden.
    bool listed(DetailRow* row) { return m_form->allRowView().contains(row); }
    // A 90-minute event from 09:00 to 10:30 on 16 January 2014.
    TaskPtr timedEvent() { return storedEvent(localDate(2014, 1, 16, 9), localDate(2014, 1, 16, 10, 30)); }
    CalendarPtr categoryWithTags(const QString& name, const QString& tags, qint64 inVisible = 0)
    {
        // The category's tags are given as slash-separated text such as "/a/b". A nonzero
        // `inVisible` makes it a hidden category.
        CalendarPtr category = addCategory(0, inVisible, tags);
        category->setCalendarName(name);
        // `EXPECT_TRUE` rather than `ASSERT_TRUE`, since a fatal assertion cannot be used in a
        // function that returns a value. A failed store is reported and the category is still
        // returned.
        EXPECT_TRUE(category->dehydrate());
        return category;
    }
};

}  // namespace

TEST_F(EventDetailViewTest, TheZoneRowFollowsTheEndRowOnlyWithZoneSupportAndWithoutAllDay)
{
    editForm(timedEvent());
    EXPECT_FALSE(listed(m_form->tzRow())) << "zone support off";

    setting().setTzSupport(true);
    editForm(timedEvent());
    // `rows` is a reference to the form's list, so the index checks after each click read the list
    // as it is then.
    const QList<DetailRow*>& rows = m_form->allRowView();
    ASSERT_TRUE(listed(m_form->tzRow()));
    EXPECT_EQ(rows.indexOf(m_form->tzRow()), rows.indexOf(m_form->endRow()) + 1);
    // Ticking all-day drops the zone row, and unticking puts it back directly after the end row
    // again.
    m_form->allDayBtn()->performClick();
    EXPECT_FALSE(listed(m_form->tzRow())) << "all-day events have no zone";
    m_form->allDayBtn()->performClick();
    EXPECT_EQ(rows.indexOf(m_form->tzRow()), rows.indexOf(m_form->endRow()) + 1);
}

TEST_F(EventDetailViewTest, TheZoneRowIsAPickerWhoseChoiceMarksTheFormChanged)
{
    // Time zones are loaded first, so the picker has the full list (more than 100 entries) to
    // search.
    dataManager().loadTimeZones();
    setting().setTzSupport(true);
    editForm(timedEvent());
    auto* picker = qobject_cast<TimezoneSearchView*>(m_form->timezoneView());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->frame(), QRectF(20, 1, 260, 20));
    EXPECT_EQ(picker->searchField()->frame().left(), 70);
    EXPECT_EQ(picker->position(), 1) << "the list opens below the field";
    EXPECT_TRUE(picker->showInPopover());
    ASSERT_GT(picker->items().size(), 100);
    // Loading alone does not mark the form changed.
    EXPECT_TRUE(m_form->revertBtn()->isHidden());

    // The user picks a zone other than the event's from the list.
    picker->search(QStringLiteral("Tokyo"));
    picker->listView()->reloadAndFit();
    ASSERT_FALSE(picker->filteredItems().isEmpty());
    picker->makeListViewBecomFirstResponder(0);
    Event choose;
    choose.type = EventType::KeyDown;
    choose.keyCode = KeyCode::Return;
    picker->listView()->keyDown(choose);
    ASSERT_TRUE(picker->currentTZ());
    EXPECT_TRUE(picker->currentTZ()->tzName.contains(QStringLiteral("Tokyo")));
    // Picking a zone shows the revert button: the form now differs from the record.
    EXPECT_FALSE(m_form->revertBtn()->isHidden());
}

TEST_F(EventDetailViewTest, AScheduledTaskHasNoAllDayRowEvenWhenLoadedTwice)
{
    const TaskPtr item = timedEvent();
    item->setIsSheduledTask(true);
    editForm(item);
    EXPECT_FALSE(listed(m_form->allDayRow()));
    // The title starts at x 25 to leave room for the scheduled-task image.
    EXPECT_EQ(m_form->title()->frame().x(), 25) << "beside the scheduled-task image";
    const qsizetype rowCount = m_form->allRowView().size();
    // Loading the same record a second time must neither bring the all-day row back nor remove
    // another row, so the row count stays the same.
    m_form->loadDataFromTask(item);
    EXPECT_FALSE(listed(m_form->allDayRow()));
    EXPECT_EQ(m_form->allRowView().size(), rowCount) << "exactly the all-day row stays out";
}

TEST_F(EventDetailViewTest, UntickingAllDayMovesToTheWorkingDay)
{
    const TaskPtr item = storedEvent(localDate(2014, 1, 20), localDate(2014, 1, 21));
    item->setIsADE(1);
    ASSERT_TRUE(item->dehydrate());
    editForm(item);
    ASSERT_EQ(m_form->allDayBtn()->state(), 1);
    ASSERT_TRUE(m_form->revertBtn()->isHidden());
    // Unticking all-day on 20 January gives 08:00 to 18:00 on that same day.
    m_form->allDayBtn()->performClick();
    EXPECT_EQ(m_form->startTextField()->dateValue(), localDate(2014, 1, 20, 8));
    EXPECT_EQ(m_form->endTextField()->dateValue(), localDate(2014, 1, 20, 18));
    EXPECT_FALSE(m_form->revertBtn()->isHidden());

    // Ticked on a timed event, the form is changed too: Done kept nothing.
    editForm(timedEvent());
    ASSERT_TRUE(m_form->revertBtn()->isHidden());
    // Ticking all-day on a timed event counts as a change too.
    m_form->allDayBtn()->performClick();
    EXPECT_FALSE(m_form->revertBtn()->isHidden());
}

TEST_F(EventDetailViewTest, MovingTheStartKeepsTheDurationAndTheEndLeavesTheStart)
{
    editForm(timedEvent());
    CustomNSDatePicker* start = m_form->startTextField();
    CustomNSDatePicker* end = m_form->endTextField();
    start->setDateValue(localDate(2014, 1, 16, 10));
    // Moving the start from 09:00 to 10:00 shifts the end from 10:30 to 11:30, keeping the 90
    // minutes.
    m_form->startTimeChanged();
    EXPECT_EQ(end->dateValue(), localDate(2014, 1, 16, 11, 30));
    EXPECT_FALSE(m_form->revertBtn()->isHidden());
    end->setDateValue(localDate(2014, 1, 16, 12));
    m_form->endTimeChanged();
    EXPECT_EQ(start->dateValue(), localDate(2014, 1, 16, 10));
    // The end field refuses a time before the start, so its value stays at or after 10:00.
    end->setDateValue(localDate(2014, 1, 16, 9));
    EXPECT_GE(end->dateValue(), start->dateValue()) << "an end before the start cannot be entered";
}

TEST_F(EventDetailViewTest, ANewEventStartsAtTheNextQuarterHourOfTheSelectedDay)
{
    // The selected day (20 January) differs from the clock's day (15 January). The new event takes
    // its date from the selected day and its time from the clock.
    m_monthView->monthCalendarView()->setCurrentDay(localDate(2014, 1, 20), false);
    struct Case {
        int hour, minute;
        Date start;
    };
    // The clock's time is rounded up to the next quarter hour, and a time already on a quarter
    // stays: 10:46 gives 11:00, 10:45 stays, 10:07 gives 10:15, and 10:00 stays.
    const Case cases[] = {
        {10, 46, localDate(2014, 1, 20, 11)},
        {10, 45, localDate(2014, 1, 20, 10, 45)},
        {10, 7, localDate(2014, 1, 20, 10, 15)},
        {10, 0, localDate(2014, 1, 20, 10)},
    };
    for (const Case& c : cases) {
        Clock::setFixed(localDate(2014, 1, 15, c.hour, c.minute));
        addForm();
        EXPECT_EQ(m_form->startTextField()->dateValue(), c.start) << c.hour << ":" << c.minute;
        // The end is one hour (3600 s) after the start.
        EXPECT_EQ(m_form->endTextField()->dateValue(), Utilities::dateByAddTimeInterval(3600, c.start))
            << "the default duration";
    }
}

TEST_F(EventDetailViewTest, WithoutASelectedDayANewEventIsToday)
{
    // With no month view there is no selected day. The start falls on the clock's day, 15 January,
    // at 10:15.
    m_monthView.reset();
    addForm();
    EXPECT_EQ(m_form->startTextField()->dateValue(), localDate(2014, 1, 15, 10, 15));
}

TEST_F(EventDetailViewTest, ASharedItemIsReadOnlyUnderItsOwnCategory)
{
    const CalendarPtr shared = categoryWithTags(QStringLiteral("Team"), QStringLiteral("/crew"));
    // An extra status of 1 on the category, together with the item's shared flag, is what the
    // assertions below expect to make the form read-only.
    shared->setExtraStatus(1);
    ASSERT_TRUE(shared->dehydrate());
    const TaskPtr item = timedEvent();
    item->setCalendarId(shared->primaryKey());
    item->setIsShared(true);
    editForm(item);
    PopUpButton* categories = m_form->calendarBtn();
    // The category popup offers only the item's own category, at index 0.
    EXPECT_EQ(categories->indexOfSelectedItem(), 0);
    EXPECT_EQ(categories->titleOfSelectedItem(), QStringLiteral("Team"));
    // Its key, as the task form gives it: the tags the category gives show.
    EXPECT_EQ(categories->selectedItem()->tag, shared->primaryKey());
    // The tags the category gives ("/crew") show in the tag field as the token "crew".
    EXPECT_EQ(m_form->tagDetailView()->objectValue(), QStringList{QStringLiteral("crew")});
    const QList<View*> controls{m_form->locationTextField(), m_form->startTextField(), m_form->endTextField(),
                                m_form->allDayBtn(),         categories,               m_form->urlTextField(),
                                m_form->tagDetailView(),     m_form->repeatRules().repeatBtn()};
    // The class name is streamed with each failure so a failing control can be identified.
    for (View* control : controls)
        EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
    EXPECT_FALSE(m_form->title()->isEditable());
    EXPECT_TRUE(m_form->addLinkBtn()->isHidden());
    EXPECT_FALSE(AlertRows::typePopUp(m_form->alertRows().arrayOfAlertRow().first())->isEnabled());
}

TEST_F(EventDetailViewTest, TheSelectedTitleIsNotPaintedHighlightedWithoutTheKeyboard)
{
    const TaskPtr item = timedEvent();
    item->setTaskName(QStringLiteral("Dentist"));
    editForm(item);
    QTextEdit* editor = m_form->title()->editor();
    // The form opens with the whole title selected but without keyboard focus.
    ASSERT_TRUE(editor->textCursor().hasSelection() && !editor->hasFocus()) << "opened selected";
    const QImage shot = editor->viewport()->grab().toImage();
    const QRgb highlight = editor->palette().color(QPalette::Active, QPalette::Highlight).rgb();
    // Every pixel of the grabbed viewport is compared with the active palette's highlight colour.
    // A selection painted as if focused would match somewhere.
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            ASSERT_NE(shot.pixelColor(x, y).rgb(), highlight) << x << "," << y;
}

TEST_F(EventDetailViewTest, AnItemOfAHiddenCategoryKeepsItsCategory)
{
    // The category is stored as hidden (`inVisible` 1). An item of that category must still show
    // it and keep its key.
    const CalendarPtr hidden = categoryWithTags(QStringLiteral("Archive"), QString(), 1);
    const TaskPtr item = timedEvent();
    item->setCalendarId(hidden->primaryKey());
    editForm(item);
    EXPECT_EQ(m_form->calendarBtn()->titleOfSelectedItem(), QStringLiteral("Archive"));
    EXPECT_EQ(selectedTag(m_form->calendarBtn()), hidden->primaryKey()) << "saving reads the key from the tag";
    // Keeping the hidden category is not a change.
    EXPECT_TRUE(m_form->revertBtn()->isHidden());
}

TEST_F(EventDetailViewTest, TagsOfCategoryAndItemShowTogetherAndOnlyOwnTagsCount)
{
    const CalendarPtr category = categoryWithTags(QStringLiteral("Home"), QStringLiteral("/a/b"));
    struct Case {
        const char* removed;
        bool revert;
    };
    // The category gives "/a/b" and the item owns "/c", so all three show together. Removing the
    // item's own "c" is a change, while removing the category's "a" is not.
    for (const Case& c : {Case{"c", true}, Case{"a", false}}) {
        const TaskPtr item = timedEvent();
        item->setCalendarId(category->primaryKey());
        item->setTagList(QStringLiteral("/c"));
        editForm(item);
        QStringList tokens = m_form->tagDetailView()->objectValue();
        EXPECT_EQ(tokens, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
        tokens.removeAll(QString::fromLatin1(c.removed));
        m_form->tagDetailView()->setObjectValue(tokens);
        m_form->tagChanged();
        EXPECT_EQ(!m_form->revertBtn()->isHidden(), c.revert) << "removing " << c.removed;
    }
    // `ownTagList` drops the category's tags and repeats: {a, d, d} against "/a/b" gives "/d".
    EXPECT_EQ(EventDetailView::ownTagList({QStringLiteral("a"), QStringLiteral("d"), QStringLiteral("d")},
                                          QStringLiteral("/a/b")),
              QStringLiteral("/d"));
}

TEST_F(EventDetailViewTest, AOneLineTitleGetsATitleAreaTwentyThreeHigh)
{
    // The title area is the text height plus 5 (18 gives 23, 40 gives 45), capped at 72 (90 gives
    // 72), beyond which the title scrolls.
    EXPECT_EQ(EventDetailView::titleAreaHeight(18), 23);
    EXPECT_EQ(EventDetailView::titleAreaHeight(40), 45);
    EXPECT_EQ(EventDetailView::titleAreaHeight(90), 72) << "longer titles scroll";
    editForm(timedEvent());
    EXPECT_EQ(m_form->title()->frame().height(), 23);
    // The first row starts 4 below the 23-high title area, at 27.
    EXPECT_EQ(m_form->allRowView().first()->frame().y(), 23 + 4);
}

TEST_F(EventDetailViewTest, TheAddFormStacksItsTenRowsAndAsksItsHostForItsHeight)
{
    RecordingAddHost host;
    addForm(&host);
    // The add form has ten rows.
    ASSERT_EQ(m_form->allRowView().size(), 10);
    ASSERT_FALSE(host.heights.isEmpty());
    // The height the form reports to its host is 288.
    EXPECT_EQ(host.heights.last(), 288);
    // The first nine rows are stacked 25 apart from y 1: 1, 26, …, 201.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(m_form->allRowView().at(i)->frame().y(), 25 * i + 1) << i;
    // The tag row sits at 251, not at the 226 the even stacking of the other rows would give.
    EXPECT_EQ(m_form->tagRow()->frame().y(), 251);
    EXPECT_EQ(m_form->tagDetailView()->frame().y(), 251);
}

TEST_F(EventDetailViewTest, ADetachedOccurrenceShowsNoRuleAndAGeneratedOneShowsItsSeries)
{
    const TaskPtr root = storedEvent(localDate(2014, 1, 13, 9), localDate(2014, 1, 13, 10));
    // The root repeats weekly forever, with options "1/2/0".
    root->setRepeatType(2);
    root->setRepeatOptions(QStringLiteral("1/2/0"));
    root->setIsRepeatForever(1);
    ASSERT_TRUE(root->dehydrate());

    const TaskPtr detached = storedEvent(localDate(2014, 1, 20, 11), localDate(2014, 1, 20, 12));
    // A stored child pointing at the root by `parentId` is a detached occurrence. It shows no
    // repeat rule, and all-day cannot be changed on it.
    detached->setParentId(root->primaryKey());
    ASSERT_TRUE(detached->dehydrate());
    editForm(detached);
    EXPECT_FALSE(listed(m_form->repeatRules().repeatRow()));
    EXPECT_FALSE(m_form->allDayBtn()->isEnabled());

    // A generated occurrence is an in-memory copy with primary key -2 and the root as parent. It
    // shows the series' weekly rule and allows all-day.
    const TaskPtr generated = root->instanceCopy();
    generated->setPrimaryKey(-2);
    generated->setParentId(root->primaryKey());
    editForm(generated);
    EXPECT_TRUE(listed(m_form->repeatRules().repeatRow()));
    EXPECT_EQ(m_form->repeatRules().repeatTag(), RepeatRuleRows::weeklyTag);
    EXPECT_TRUE(m_form->allDayBtn()->isEnabled());
}

TEST_F(EventDetailViewTest, LoadingHandsACopyToTheDataManagerAndShowsTheRecord)
{
    const TaskPtr item = timedEvent();
    item->setTaskLocation(QStringLiteral("Room 4"));
    item->setUrl(QStringLiteral("https://example.org"));
    editForm(item);
    EXPECT_EQ(m_form->task(), item);
    EXPECT_EQ(m_form->title()->string(), QStringLiteral("Meeting"));
    EXPECT_EQ(m_form->locationTextField()->stringValue(), QStringLiteral("Room 4"));
    EXPECT_EQ(m_form->startTextField()->dateValue(), localDate(2014, 1, 16, 9));
    EXPECT_EQ(m_form->endTextField()->dateValue(), localDate(2014, 1, 16, 10, 30));
    EXPECT_TRUE(m_form->revertBtn()->isHidden());
    // The data manager gets its own copy of the record, so the record can still be restored when
    // the form closes without saving.
    ASSERT_TRUE(dataManager().modifyingTask());
    EXPECT_NE(dataManager().modifyingTask(), item) << "a copy, so that closing can undo";
    EXPECT_EQ(dataManager().modifyingTask()->taskName(), item->taskName());
    // In edit mode Done shows and the Add button stays hidden.
    EXPECT_FALSE(m_form->doneBtn()->isHidden());
    EXPECT_TRUE(m_form->addEventBtn()->isHidden());
    EXPECT_FALSE(m_form->currentLinkSection()->isHidden());
}

TEST_F(EventDetailViewTest, AClickOnTheFormEndsTheEditInHandAndMarksTheChange)
{
    editForm(timedEvent());
    m_form->show();
    m_form->activateWindow();
    QApplication::setActiveWindow(m_form.get());
    TextField* location = m_form->locationTextField();
    location->editor()->setFocus(Qt::OtherFocusReason);
    // Each character is sent as a key press to the focused location editor.
    for (QChar c : QStringLiteral("Hall")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key(c.toUpper().unicode()), Qt::NoModifier, QString(c));
        QApplication::sendEvent(location->editor(), &press);
    }
    // Typing alone does not mark the form changed. Only ending the edit does.
    EXPECT_TRUE(m_form->revertBtn()->isHidden()) << "typing is not yet a change";
    // The click lands 10 px inside the form's right edge, level with the location row, on blank
    // form space.
    const QPointF blank(m_form->frame().width() - 10, m_form->locationRow()->frame().center().y());
    QMouseEvent click(QEvent::MouseButtonPress, blank, m_form->mapToGlobal(blank), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(m_form.get(), &click);
    EXPECT_NE(QApplication::focusWidget(), location->editor()) << "the click takes the focus away";
    // Ending the edit with "Hall", which differs from the record, shows the revert button.
    EXPECT_FALSE(m_form->revertBtn()->isHidden()) << "the ended edit differs from the record";
    EXPECT_EQ(location->stringValue(), QStringLiteral("Hall"));
}

TEST_F(EventDetailViewTest, RevertShowsTheRecordAgainAndKeepsEditingIt)
{
    const TaskPtr item = timedEvent();
    item->setTaskLocation(QStringLiteral("Room 4"));
    ASSERT_TRUE(item->dehydrate());
    editForm(item);
    m_form->show();
    m_form->activateWindow();
    QApplication::setActiveWindow(m_form.get());
    TextField* location = m_form->locationTextField();
    location->editor()->setFocus(Qt::OtherFocusReason);
    // Everything is selected before typing, so "Hall" replaces "Room 4" rather than being
    // appended.
    location->editor()->selectAll();
    for (QChar c : QStringLiteral("Hall")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key(c.toUpper().unicode()), Qt::NoModifier, QString(c));
        QApplication::sendEvent(location->editor(), &press);
    }
    const QPointF blank(m_form->frame().width() - 10, m_form->locationRow()->frame().center().y());
    QMouseEvent click(QEvent::MouseButtonPress, blank, m_form->mapToGlobal(blank), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(m_form.get(), &click);
    ASSERT_FALSE(m_form->revertBtn()->isHidden());

    // The revert reloads the stored record into the same form: the task stays the same, the fields
    // show the record again, and the revert button hides.
    m_form->revertEdit();
    EXPECT_EQ(m_form->task(), item) << "the form still edits the same record";
    EXPECT_EQ(m_form->title()->string(), QStringLiteral("Meeting"));
    EXPECT_EQ(m_form->locationTextField()->stringValue(), QStringLiteral("Room 4"));
    EXPECT_EQ(m_form->startTextField()->dateValue(), localDate(2014, 1, 16, 9));
    EXPECT_TRUE(m_form->revertBtn()->isHidden());
}
