// The quick-add bar inside the main view over a test database: typing
// grows, searches and shrinks it; Return makes an item of the line; the
// add panel's forms, the shortcuts and the add button reach it. Keys are
// real key events into the field; time is fixed and timers are manual.
#include "AlertResponse.h"
#include "ScriptedAlertPresenter.h"
#include "GearSyncFixture.h"

#include "AddNewNoteView.h"
#include "AddView.h"
#include "Button.h"
#include "Clicks.h"
#include "RepeatRuleRows.h"
#include "PopUpButton.h"
#include "CustomNSDatePicker.h"
#include "CustomNSTextField.h"
#include "CustomTextView.h"
#include "Calendar.h"
#include "Clock.h"
#include "Event.h"
#include "CreatingViewController.h"
#include "EventDetailView.h"
#include "GregorianCalendar.h"
#include "ImageView.h"
#include "LogCapture.h"
#include "MonthCalendarView.h"
#include "MonthView.h"
#include "NoteContentView.h"
#include "NotificationCenter.h"
#include "Notifications.h"
#include "QuickAddView.h"
#include "Screenshot.h"
#include "SearchResultView.h"
#include "SearchView.h"
#include "SegmentedControl.h"
#include "Task.h"
#include "TagTokenDetailView.h"
#include "TaskDetailView.h"
#include "TextField.h"
#include "TextTable.h"
#include "TimezoneSearchView.h"
#include "Utilities.h"

#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace QuickAddBarTests {

namespace {

// Monday 7 December 2026, 10:20: new items start at 10:30.
Date now() { return GregorianCalendar::dateFromFields(2026, 12, 7, 10, 20, 0); }
// Builds a date at the given minute with zero seconds, through the same Gregorian helper as now().
// Expected start times therefore compare exactly with stored ones; at(2026, 12, 10, 10, 30) is the
// selected day at the 10:30 slot.
Date at(int year, int month, int day, int hour, int minute)
{
    return GregorianCalendar::dateFromFields(year, month, day, hour, minute, 0);
}

// Each test runs on the fixture's database with the clock fixed, a 45-minute default event length,
// calendar 1 as default and a default alert string. The main view is open with its list column
// shown, and m_addPosts counts the bar's kAddNotification posts.
class QuickAddBarTest : public GearSyncTest {
protected:
    // Settings are set and dehydrated before openMainView(), so the view opens on stored values.
    // The clock is fixed before anything reads the time.
    void SetUp() override
    {
        GearSyncTest::SetUp();
        // A fixed clock gives the same default start in every run; TearDown undoes it with
        // Clock::reset().
        Clock::setFixed(now());
        // The event cases expect end = start + 45 * 60 seconds, e.g. 10:30 to 11:15.
        setting().setDurationDefEventVal(45);
        setting().setCalendarDefID(1);
        // Events made by Return are expected to carry exactly this string as alertValues; one test
        // clears it.
        setting().setDefaultEventAlert(QStringLiteral("0|-15|1|"));
        setting().setNavShowing(true);
        dataManager().doWithCalendarList(dataManager().getCalendarList(), 2);
        // A fatal failure here ends SetUp, and gtest then skips the test body.
        ASSERT_TRUE(setting().dehydrate());
        openMainView();
        // The list column shown, as the bar sits above it.
        view().showHideBtn()->setState(1);
        view().showHide();
        // The window is sized to the view after the column is toggled, so the frames the tests
        // measure belong to that layout.
        m_window->setContentSize(view().frame().size());
        // Lets queued show and layout events run before the first test step reads any frame.
        QApplication::processEvents();
        // The test picks the selected day: Thursday 10 December.
        view().monthView()->monthCalendarView()->setCurrentDay(at(2026, 12, 10, 0, 0), false);
        // Only posts sent by the bar itself are counted. The tests expect one post when the bar
        // grows and one when it folds back.
        NotificationCenter::defaultCenter().addObserver(&m_listener, kAddNotification, &bar(),
                                                        [this](const Notification&) { ++m_addPosts; });
    }

    void TearDown() override
    {
        // The observer is removed before the base TearDown, as its lambda captures this and must
        // not run after the fixture goes.
        NotificationCenter::defaultCenter().removeObserver(&m_listener);
        Clock::reset();
        GearSyncTest::TearDown();
    }

    MainView& view() { return *m_view; }
    QuickAddView& bar() { return *m_view->quickAddView(); }
    // The QLineEdit inside the bar's search-and-add field, the widget that type() and key() send
    // to.
    QLineEdit& field() { return *bar().searchAndAdd()->editor(); }

    // Sends one KeyPress per character, with key code 0 and the character as text and no
    // KeyRelease. This is plain text input; keys that act on their code go through key().
    void type(const QString& text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(&field(), &press);
        }
    }
    // Press then release, carrying no text, for Return, Escape and Backspace, which the field
    // handles by key code.
    void key(Qt::Key k)
    {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(&field(), &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
        QApplication::sendEvent(&field(), &release);
    }
    // Shows the add view, selects the segment by tag, then calls menuControl with the control as
    // sender, as its action on a click. The ASSERT only leaves this helper; the calling test goes
    // on.
    void chooseType(int tag)
    {
        bar().addView()->setHidden(false);
        ASSERT_TRUE(bar().addView()->menuSegmentedControl()->selectSegmentWithTag(tag));
        bar().addView()->menuControl(bar().addView()->menuSegmentedControl());
    }

    // The item stored last.
    TaskPtr lastAdded()
    {
        // The newest item is taken to be the one with the highest primaryKey, and null entries are
        // skipped. With no items the result stays null, which callers catch with ASSERT_TRUE.
        TaskPtr newest;
        for (const TaskPtr& item : dataManager().allTasksEventsAdes())
            if (item && (!newest || item->primaryKey() > newest->primaryKey())) newest = item;
        return newest;
    }

    // Stores an item of the given type in calendar 1, from 9:00 to 10:00 on 8 December. In these
    // tests type 0 is an event, 1 a task and 3 a note. A failed add is recorded by the EXPECT, but
    // the item is still returned.
    TaskPtr storedItem(const QString& name, qint64 type)
    {
        auto item = std::make_shared<Task>();
        item->setTaskName(name);
        item->setTaskType(type);
        item->setCalendarId(1);
        item->setStartTime(at(2026, 12, 8, 9, 0));
        item->setEndTime(at(2026, 12, 8, 10, 0));
        // The item is handed over first; addNewTask() then stores it.
        dataManager().setModifyingTask(item);
        EXPECT_TRUE(dataManager().addNewTask());
        return item;
    }

    // Height of the grown bar: the main view's height less 35, so a view 700 high gives 665.
    double expanded() const { return double(mainViewHeight) - 35; }

    // Serves only as the observer's identity, for removal in TearDown.
    QObject m_listener;
    int m_addPosts = 0;
};

}  // namespace

TEST_F(QuickAddBarTest, TypingGrowsAndSearchesAndEmptyingCollapses)
{
    storedItem(QStringLiteral("Lunch with Ann"), 0);
    storedItem(QStringLiteral("Call Bob"), 1);
    // 28 is the collapsed height that every fold back is checked against.
    EXPECT_EQ(bar().frame().height(), 28);
    saveScreenshot(&view(), "quick-add-bar-collapsed");

    // The first character turns the bar to searching and grows it, which is the one add post.
    type(QStringLiteral("l"));
    EXPECT_TRUE(bar().isSearching());
    EXPECT_FALSE(bar().isAdding());
    EXPECT_EQ(bar().frame().height(), expanded());
    EXPECT_EQ(m_addPosts, 1);
    EXPECT_FALSE(bar().addView()->isHidden()) << "the type control shows over the results";
    EXPECT_TRUE(bar().addView()->tabView()->isHidden());
    EXPECT_TRUE(view().monthView()->isHidden()) << "the grown bar takes the mini month's place";
    // The shadow behind the grown bar, 40 short of it.
    EXPECT_EQ(view().bgShadow()->frame(), QRectF(bar().frame().x() - 10, 70, 300, expanded() - 40));
    // The bottom shadow starts where the top one ends: y = 70 + expanded() - 40.
    EXPECT_EQ(view().bgShadowBottom()->frame().topLeft(), QPointF(bar().frame().x() - 10, 70 + expanded() - 40));
    SearchResultView* results = bar().searchView()->resultView();
    EXPECT_EQ(results->searchText(), QStringLiteral("l"));
    EXPECT_EQ(results->rootItems().size(), 2u) << "both names hold an l";

    // The line becomes "lun", which only "Lunch with Ann" holds.
    type(QStringLiteral("un"));
    EXPECT_EQ(results->searchText(), QStringLiteral("lun"));
    EXPECT_EQ(results->rootItems().size(), 1u);
    EXPECT_EQ(m_addPosts, 1) << "growing is announced once";
    saveScreenshot(&view(), "quick-add-bar-searching");

    // The field gets the keyboard back 0.1 s after the bar grew.
    field().setCursorPosition(0);
    // Runs the manual timer past 0.1 s. The cursor, moved to 0 just before, is expected back at 3,
    // the end of "lun".
    scheduler.advance(0.1);
    EXPECT_EQ(field().cursorPosition(), 3);

    // Three backspaces empty "lun". The empty line folds the bar, which is the second post, and
    // the mini month shows again.
    for (int n = 0; n < 3; ++n) key(Qt::Key_Backspace);
    EXPECT_FALSE(bar().isSearching());
    EXPECT_EQ(bar().frame().height(), 28);
    EXPECT_EQ(m_addPosts, 2);
    EXPECT_TRUE(bar().addView()->isHidden());
    EXPECT_FALSE(view().monthView()->isHidden());
}

TEST_F(QuickAddBarTest, WhileAddingTypingDoesNotSearch)
{
    storedItem(QStringLiteral("Lunch"), 0);
    type(QStringLiteral("L"));
    SearchResultView* results = bar().searchView()->resultView();
    // Picking the event tab turns the bar from searching to adding and hides the search view.
    chooseType(AddView::EventEditor);
    EXPECT_TRUE(bar().isAdding());
    EXPECT_FALSE(bar().isSearching());
    EXPECT_TRUE(bar().searchView()->isHidden());
    // This key goes to the line only; the results still hold the search for "L".
    type(QStringLiteral("u"));
    EXPECT_EQ(results->searchText(), QStringLiteral("L")) << "the results stay as they were";
}

TEST_F(QuickAddBarTest, ReturnMakesAnItemOfTheLineByTabAndPrefix)
{
    // The slot that items made from the line are expected to start at: the selected day, 10:30.
    const Date selected = at(2026, 12, 10, 10, 30);
    // A fresh Task's own start time, which a plain line on the task tab is expected to keep,
    // unlike a prefixed line.
    const Date recordDefault = Task().startTime();
    const QString untitled = TextTable::localizedString(QStringLiteral("untitledText"));
    // One Return: an optional tab, the line, then the expected type, name, notes, start and list
    // module.
    struct Case {
        int tab;  // -1: none chosen
        QString line;
        qint64 type;
        QString name;
        QString notes;
        Date start;
        int module;  // the list module shown afterwards; 0: unchanged
    };
    // "#TCall" (upper case) and "#xCall" (unknown letter) are no prefixes, so they become events
    // named by the whole line. "#e Lunch" and "#t Pay rent" drop the space after the prefix, and
    // "#nMilk" makes note type 3 holding Milk as both name and notes.
    const Case cases[] = {
        {-1, "Lunch", 0, "Lunch", "", selected, 0},
        {-1, "  Lunch\t", 0, "Lunch", "", selected, 0},
        {AddView::TaskEditor, "Call", 1, "Call", "", recordDefault, 1},
        {AddView::TaskEditor, "#tCall", 1, "Call", "", selected, 1},
        {-1, "#tCall", 1, "Call", "", selected, 1},
        {-1, "#nMilk", 3, "Milk", "Milk", selected, 2},
        {-1, "#e Lunch", 0, "Lunch", "", selected, 0},
        {-1, "#t Pay rent", 1, "Pay rent", "", selected, 1},
        {-1, "#TCall", 0, "#TCall", "", selected, 0},
        {-1, "#xCall", 0, "#xCall", "", selected, 0},
        // Blank lines and prefixes alone are untitled; a note keeps no name.
        {-1, "", 0, untitled, "", selected, 0},
        {-1, "   ", 0, untitled, "", selected, 0},
        {-1, "#t", 1, untitled, "", selected, 1},
        {-1, "#e", 0, untitled, "", selected, 0},
        {-1, "#n", 3, "", "", selected, 2},
    };
    // Each case starts from list module 3, so a switch made by the Return can be seen.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        view().setFocusListModule(3);
        if (c.tab >= 0) chooseType(c.tab);
        // The text is set directly, not typed, and the count of add posts restarts just before
        // Return.
        bar().searchAndAdd()->setStringValue(c.line);
        m_addPosts = 0;
        key(Qt::Key_Return);

        const TaskPtr item = lastAdded();
        ASSERT_TRUE(item);
        EXPECT_EQ(item->taskType(), c.type);
        EXPECT_EQ(item->taskName(), c.name);
        EXPECT_EQ(item->notes(), c.notes);
        EXPECT_EQ(item->startTime(), c.start);
        EXPECT_EQ(item->calendarId(), 1);
        // Only events (type 0) are checked for an end time and alert: 10:30 plus 45 minutes gives
        // 11:15, with the default alert string.
        if (c.type == 0) {
            EXPECT_EQ(item->endTime(), Utilities::newDateFromDate(c.start, 45 * 60));
            EXPECT_EQ(item->alertValues(), QStringLiteral("0|-15|1|"));
        }
        // A 0 in the table means the module stays at 3.
        EXPECT_EQ(view().currentListModule(), c.module == 0 ? 3 : c.module);
        // Reads the Tasks table itself, so the item must be in the database and not only in
        // memory.
        EXPECT_GT(queryInt(QStringLiteral("SELECT count(*) FROM Tasks WHERE primaryKey = %1").arg(item->primaryKey())),
                  0)
            << "stored";
        // The bar is collapsed and empty again.
        EXPECT_EQ(bar().frame().height(), 28);
        // After each Return the line is empty, no segment is selected (-1) and the bar is not
        // adding.
        EXPECT_TRUE(bar().searchAndAdd()->stringValue().isEmpty());
        EXPECT_EQ(bar().addView()->menuSegmentedControl()->selectedSegment(), -1);
        EXPECT_FALSE(bar().isAdding());
        // At least one post, as the bar may grow and fold within one Return.
        EXPECT_GE(m_addPosts, 1);
    }
}

TEST_F(QuickAddBarTest, WithoutADefaultAlertTheNewEventHasNone)
{
    // An empty default alert; the new event is expected to keep no alert.
    setting().setDefaultEventAlert(QString());
    bar().searchAndAdd()->setStringValue(QStringLiteral("Lunch"));
    key(Qt::Key_Return);
    const TaskPtr item = lastAdded();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->taskName(), QStringLiteral("Lunch"));
    EXPECT_EQ(item->taskType(), 0);
    EXPECT_TRUE(item->alertValues().isEmpty());
    // IFNULL counts both a NULL and an empty column as no alert.
    EXPECT_EQ(queryInt(QStringLiteral("SELECT COUNT(*) FROM Tasks WHERE primaryKey = %1 AND "
                                      "IFNULL(alertValues, '') = ''")
                           .arg(item->primaryKey())),
              1)
        << "stored without an alert";
}

TEST_F(QuickAddBarTest, ReturnOnTheCategoryTabMakesAUniquelyNamedCategory)
{
    // A category "work" already exists, so the line "Work" is expected to become "Work_1": names
    // clash regardless of case.
    auto work = std::make_shared<Calendar>();
    work->setCalendarName(QStringLiteral("work"));
    ASSERT_TRUE(dataManager().addCalendarToCalendarList(work, false));

    const QString untitled = TextTable::localizedString(QStringLiteral("untitledText"));
    // The order matters: "   " trims to the untitled name, and the following "" then clashes with
    // it and gets "_1".
    const std::pair<QString, QString> cases[] = {{"Work", "Work_1"}, {"   ", untitled}, {"", untitled + "_1"}};
    for (const auto& [line, expected] : cases) {
        SCOPED_TRACE(line.toStdString());
        view().setFocusListModule(1);
        chooseType(AddView::ProjectEditor);
        bar().searchAndAdd()->setStringValue(line);
        key(Qt::Key_Return);
        EXPECT_EQ(queryInt(QStringLiteral("SELECT count(*) FROM Calendars WHERE calendarName = '%1'").arg(expected)), 1);
        // After each new category, list module 3 is expected to show.
        EXPECT_EQ(view().currentListModule(), 3);
        EXPECT_EQ(bar().frame().height(), 28);
    }
}

TEST_F(QuickAddBarTest, TheAddFormsHandTheirItemToTheBarAndCancelCollapsesIt)
{
    type(QStringLiteral("Dentist"));
    chooseType(AddView::EventEditor);
    AddView& panel = *bar().addView();
    EXPECT_EQ(panel.shownEditor(), AddView::EventEditor);
    EXPECT_FALSE(panel.tabView()->isHidden());
    // The form is its content height plus 12, the panel that plus 50.
    const double form = panel.eventDetailView()->frame().height();
    EXPECT_EQ(panel.tabView()->frame().height(), form);
    EXPECT_EQ(panel.frame().height(), form + 50);
    EXPECT_EQ(bar().frame().height(), form + 80);
    const Button* save = panel.eventDetailView()->addEventBtn();
    // Save's bottom must lie within the last 30 points of the form.
    EXPECT_LE(save->frame().bottom(), form) << "the buttons stay inside the form";
    EXPECT_GT(save->frame().bottom(), form - 30) << "and at its bottom";
    saveScreenshot(&view(), "quick-add-bar-adding-event");

    // Save stores an event named by the field's text and folds the bar.
    panel.eventDetailView()->addEventBtn()->performClick();
    const TaskPtr event = lastAdded();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->taskType(), 0);
    EXPECT_EQ(event->taskName(), QStringLiteral("Dentist")) << "named by the field";
    EXPECT_EQ(bar().frame().height(), 28);

    type(QStringLiteral("Taxes"));
    chooseType(AddView::TaskEditor);
    EXPECT_EQ(panel.shownEditor(), AddView::TaskEditor);
    saveScreenshot(&view(), "quick-add-bar-adding-task");
    // Cancel stores nothing, folds the bar and empties the line.
    panel.taskDetailView()->cancelAdd();
    EXPECT_EQ(bar().frame().height(), 28);
    EXPECT_TRUE(bar().searchAndAdd()->stringValue().isEmpty());

    // The task tab is picked on an empty line and the text set after; addTask() stores a task and
    // switches the list to module 1.
    chooseType(AddView::TaskEditor);
    bar().searchAndAdd()->setStringValue(QStringLiteral("Taxes"));
    panel.taskDetailView()->addTask();
    const TaskPtr task = lastAdded();
    ASSERT_TRUE(task);
    EXPECT_EQ(task->taskType(), 1);
    EXPECT_EQ(task->taskName(), QStringLiteral("Taxes"));
    EXPECT_EQ(view().currentListModule(), 1);
}

TEST_F(QuickAddBarTest, ReturnInTheAddFormSavesAndEscapeBacksOut)
{
    // The form (-1: none, the bar searching; -2: searching, with the
    // keyboard in the results; -3: searching, the bottom bar's zone field
    // clicked, the key going where the click put the keyboard), the field,
    // the key; whether "Dentist" is stored and the bar folded back to its
    // emptied line.
    struct Case {
        // Which form the key goes to (see the negative codes above), then whether the target is
        // the event notes editor.
        int form;
        bool notes;
        Qt::Key key;
        bool saved, folded;
    };
    // Return in the notes editor is a new line, so nothing is saved or folded. Return in the zone
    // field likewise leaves "Dentist" unsaved and the bar grown.
    const Case cases[] = {
        {AddView::EventEditor, false, Qt::Key_Return, true, true}, {AddView::TaskEditor, false, Qt::Key_Return, true, true},
        {AddView::EventEditor, true, Qt::Key_Return, false, false},  // a new line in the notes
        {AddView::EventEditor, false, Qt::Key_Escape, false, true}, {AddView::TaskEditor, false, Qt::Key_Escape, false, true},
        {-1, false, Qt::Key_Escape, false, true}, {-2, false, Qt::Key_Escape, false, true},
        {-3, false, Qt::Key_Return, false, false},
    };
    for (const Case& c : cases) {
        // The trace is the case's index, taken from its address in the array.
        SCOPED_TRACE(int(&c - cases));
        // Each case starts folded and empty, and counts the stored items first so a new one can be
        // seen.
        bar().resetData();
        const qsizetype before = dataManager().allTasksEventsAdes().size();
        type(QStringLiteral("Dentist"));
        QWidget* target = &field();
        // Only codes of 0 and up pick a tab; -1, -2 and -3 stay searching after the typing.
        if (c.form >= 0) chooseType(c.form);
        if (c.form == AddView::EventEditor)
            target = c.notes ? static_cast<QWidget*>(bar().addView()->eventDetailView()->desc()->editor())
                             : bar().addView()->eventDetailView()->locationTextField()->editor();
        if (c.form == AddView::TaskEditor) target = bar().addView()->taskDetailView()->locationTextField()->editor();
        if (c.form == -2) target = bar().searchView()->resultView();
        target->setFocus();
        if (c.form == -3) {
            // Zone support is switched on and the UI refreshed so that the bottom bar's zone field
            // is there to click.
            setting().setTzSupport(true);
            view().refreshUI();
            TextField* zoneField = view().timezoneView()->searchField();
            QWidget* top = target->window();
            // A point 30 by 10 inside the zone field, in window coordinates.
            const QPoint at = zoneField->mapTo(top, QPoint(30, 10));
            // A real press gives the keyboard to the widget it reaches, when that takes clicks.
            QWidget* reached = Clicks::widgetAt(top, at);
            // Focus is set here before the click, and the target is then read back from the
            // window's focus widget, so the key goes where the click left the keyboard.
            if (reached->focusPolicy() & Qt::ClickFocus) reached->setFocus(Qt::MouseFocusReason);
            Clicks::click(top, at);
            target = top->focusWidget();
            EXPECT_EQ(target, zoneField->editor()) << "the click gave the zone field the keys";
        }
        // Press and release both go to the target.
        for (QEvent::Type kind : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(kind, c.key, Qt::NoModifier);  // offered to the window's shortcuts first
            QApplication::sendEvent(target, &event);
        }
        // Saved means the count grew and the newest item is "Dentist". The && keeps lastAdded()
        // from being dereferenced when nothing new was stored.
        EXPECT_EQ(dataManager().allTasksEventsAdes().size() > before && lastAdded()->taskName() == QStringLiteral("Dentist"),
                  c.saved);
        EXPECT_EQ(bar().frame().height() == 28 && bar().searchAndAdd()->stringValue().isEmpty(), c.folded);
        if (c.folded) {
            // After a fold the keyboard is back on the bar's line.
            EXPECT_EQ(target->window()->focusWidget(), bar().searchAndAdd()->editor()) << "the line has the keys";
        }
    }
}

// A tag still being typed when the form is saved is kept, whether Save is
// clicked or Return (which the form takes first) is typed in the tag field.
TEST_F(QuickAddBarTest, TheAddFormsKeepATagStillBeingTyped)
{
    // Each case gives a form and whether Return in the tag field saves it instead of a click on
    // Save.
    const struct {
        int form;
        bool byReturn;
    } cases[] = {{AddView::EventEditor, false}, {AddView::EventEditor, true}, {AddView::TaskEditor, false},
                 {AddView::TaskEditor, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(&c - cases));
        bar().resetData();
        type(QStringLiteral("Dentist"));
        chooseType(c.form);
        // Both forms are used through their ItemDetailView base for the tag field, and each has
        // its own Save button.
        const bool event = c.form == AddView::EventEditor;
        ItemDetailView* form = event ? static_cast<ItemDetailView*>(bar().addView()->eventDetailView())
                                     : bar().addView()->taskDetailView();
        Button* save = event ? bar().addView()->eventDetailView()->addEventBtn() : bar().addView()->taskDetailView()->addTaskBtn();
        QLineEdit* tags = form->tagDetailView()->editor();
        tags->setFocus();
        // "health" is typed into the tag field as text events and never confirmed as a tag before
        // saving.
        for (const QChar letter : QStringLiteral("health")) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(letter));
            QApplication::sendEvent(tags, &press);
        }
        if (c.byReturn) {
            for (QEvent::Type kind : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent event(kind, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(tags, &event);
            }
        } else {
            save->performClick();
        }
        const TaskPtr added = lastAdded();
        ASSERT_TRUE(added);
        EXPECT_EQ(added->taskName(), QStringLiteral("Dentist"));
        // The tag typed is expected stored as "/health".
        EXPECT_EQ(added->tagList(), QStringLiteral("/health"));
    }
}

TEST_F(QuickAddBarTest, ShortcutsOpenTheGrownPanelOnTheirTab)
{
    // K opens the grown panel on the task tab (segment 1) in quick add, hides the mini month and
    // leaves the line editable.
    pressKey(Qt::Key_K);
    EXPECT_EQ(bar().addView()->shownEditor(), AddView::TaskEditor);
    EXPECT_EQ(bar().addView()->menuSegmentedControl()->selectedSegment(), 1);
    EXPECT_TRUE(bar().isQuickAdd());
    EXPECT_TRUE(bar().isAdding());
    EXPECT_EQ(bar().frame().height(), expanded());
    EXPECT_TRUE(view().monthView()->isHidden());
    EXPECT_TRUE(bar().searchAndAdd()->isEditable());

    bar().resetData();
    // O opens the note form, which is not quick add and locks the line.
    pressKey(Qt::Key_O);
    EXPECT_EQ(bar().addView()->shownEditor(), AddView::NoteEditor);
    EXPECT_FALSE(bar().isQuickAdd());
    EXPECT_FALSE(bar().searchAndAdd()->isEditable()) << "the note form takes the text";
    // resetData() makes the line editable again and shows the mini month.
    bar().resetData();
    EXPECT_TRUE(bar().searchAndAdd()->isEditable());
    EXPECT_FALSE(view().monthView()->isHidden());

    // Asked while the panel is hidden, quick add only clears the flag.
    bar().setIsQuickAdd(true);
    // The flag stays false and the bar stays at 28.
    EXPECT_FALSE(bar().isQuickAdd());
    EXPECT_EQ(bar().frame().height(), 28);
}

TEST_F(QuickAddBarTest, TheAddButtonOpensThePopoverAndSwitchedOffClosesEveryPopover)
{
    // Counts kPopoverShouldClose posts from any sender.
    int closes = 0;
    QObject closeListener;
    NotificationCenter::defaultCenter().addObserver(&closeListener, kPopoverShouldClose, nullptr,
                                                    [&closes](const Notification&) { ++closes; });
    Button* button = bar().addNewBtn();
    EXPECT_FALSE(button->alternateImage().isNull()) << "the button shows its own picture";
    // No controller exists before the first click.
    EXPECT_EQ(bar().creatingViewController(), nullptr) << "made on first use";
    // The first click turns the button on and makes the controller without posting a close.
    button->performClick();
    EXPECT_EQ(button->state(), 1);
    CreatingViewController* controller = bar().creatingViewController();
    EXPECT_NE(controller, nullptr);
    EXPECT_EQ(closes, 0);
    // The second click turns it off and posts exactly one close.
    button->performClick();
    EXPECT_EQ(button->state(), 0);
    EXPECT_EQ(closes, 1);
    // A third click reuses the same controller.
    button->performClick();
    EXPECT_EQ(bar().creatingViewController(), controller) << "kept";
    // Removed before closeListener goes, as the lambda holds closes by reference.
    NotificationCenter::defaultCenter().removeObserver(&closeListener);
}

TEST_F(QuickAddBarTest, PanelHeightsFollowTheFormsAndIgnoreNonsense)
{
    type(QStringLiteral("x"));
    chooseType(AddView::ProjectEditor);
    AddView& panel = *bar().addView();
    // The panel is h + 62, the tab view h + 12 and the bar h + 92; the shadow follows the panel. h
    // = 69 gives 131, 81 and 161, and 0 is accepted.
    for (const double h : {69.0, 200.0, 0.0}) {
        panel.resizeWithHeight(h);
        EXPECT_EQ(panel.frame().height(), h + 62);
        EXPECT_EQ(panel.tabView()->frame().height(), h + 12);
        EXPECT_EQ(bar().frame().height(), h + 92);
        EXPECT_EQ(view().bgShadow()->frame(), QRectF(bar().frame().x() - 10, 70, 300, h + 62)) << "the panel's height";
    }
    const QRectF before = bar().frame();
    const QRectF shadow = view().bgShadow()->frame();
    // Negative, NaN and infinite heights are expected to leave the bar and shadow frames as they
    // were.
    for (const double bad : {-5.0, std::nan(""), HUGE_VAL}) {
        panel.resizeWithHeight(bad);
        EXPECT_EQ(bar().frame(), before);
        EXPECT_EQ(view().bgShadow()->frame(), shadow);
    }
    // Hidden, the panel does not move the bar.
    bar().resetData();
    // Once reset, a height asked of the bar leaves it at 28.
    bar().resizeWithHeight(300);
    EXPECT_EQ(bar().frame().height(), 28);
}

TEST_F(QuickAddBarTest, ChangedItemsAndRowCommandsRefreshTheOpenResults)
{
    const TaskPtr item = storedItem(QStringLiteral("Lunch"), 1);
    type(QStringLiteral("Lun"));
    SearchResultView* results = bar().searchView()->resultView();
    ASSERT_EQ(results->rootItems().size(), 1u);

    // The stored name changes behind the list; the refresh re-reads it.
    exec(QStringLiteral("UPDATE Tasks SET taskName = 'Lunch moved' WHERE primaryKey = %1").arg(item->primaryKey()));
    const QString key = QString::number(item->primaryKey());
    // The primary key as a string, given as both key and value of the pair.
    bar().reloadData({{key, key}});
    // The first group's rows; qobject_cast gives null if the row is not a task row.
    const auto& rows = results->childItems().first();
    ASSERT_EQ(rows.size(), 1u);
    auto* row = qobject_cast<TaskListItemView*>(rows.front());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->task()->taskName(), QStringLiteral("Lunch moved"));

    // A row command's new search goes through the bar: with the field
    // changed meanwhile it searches for the field's text.
    bar().searchAndAdd()->setStringValue(QStringLiteral("zzz"));
    // A single left press at the middle of the row at index 1, in window coordinates, selects that
    // item.
    Event press;
    press.type = EventType::LeftMouseDown;
    press.clickCount = 1;
    press.timestamp = 10;
    press.locationInWindow = results->convertPointToWindow(results->rectOfRow(1).center());
    results->mouseDown(press);
    ASSERT_NE(results->selectedItem(), nullptr);
    // The command behind duplicateTask:; running it asks the bar for a new search, expected to use
    // the line's "zzz".
    auto run = results->commandForAction(QStringLiteral("duplicateTask:"));
    ASSERT_TRUE(run);
    run();
    EXPECT_EQ(results->searchText(), QStringLiteral("zzz"));
}

TEST_F(QuickAddBarTest, ALineThatCannotBeStoredStaysInTheBar)
{
    // Collects the log, so the failure message can be checked.
    LogCapture log;
    // A disk that refuses every new row.
    exec(QStringLiteral("CREATE TRIGGER refuseTask BEFORE INSERT ON Tasks BEGIN SELECT RAISE(ABORT, 'full'); END"));
    exec(QStringLiteral("CREATE TRIGGER refuseCategory BEFORE INSERT ON Calendars BEGIN SELECT RAISE(ABORT, 'full'); END"));
    // Return in the bar, or a form's Save with a tag not stored yet: the
    // tag goes in with the item or not at all.
    const auto saveWithTag = [this](int tab) {
        // Each form gets a tag not stored yet and is saved directly, without Return.
        AddView& panel = *bar().addView();
        if (tab == AddView::TaskEditor) {
            panel.taskDetailView()->tagDetailView()->setObjectValue({QStringLiteral("Errand")});
            panel.taskDetailView()->addTask();
        } else if (auto* note = dynamic_cast<AddNewNoteView*>(panel.noteForm()); tab == AddView::NoteEditor) {
            // The note form is cast in the if's initializer, but it is only used when the tab is
            // the note tab.
            ASSERT_NE(note, nullptr);
            note->contentView()->noteContent()->editor()->insertPlainText(QStringLiteral("Milk"));
            note->tagDetailView()->setObjectValue({QStringLiteral("Shopping")});
            note->addNote();
        } else {
            panel.eventDetailView()->tagDetailView()->setObjectValue({QStringLiteral("Trip")});
            panel.eventDetailView()->addEvent();
        }
    };
    // Return with no tab, the task tab and the category tab; then the Save of the task, event and
    // note forms.
    const struct {
        int tab;
        bool form;
    } cases[] = {{-1, false}, {AddView::TaskEditor, false}, {AddView::ProjectEditor, false},
                 {AddView::TaskEditor, true}, {AddView::EventEditor, true}, {AddView::NoteEditor, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        SCOPED_TRACE(c.form);
        if (c.tab >= 0) chooseType(c.tab);
        // A fresh presenter per case answers the first button and records requests; exactly one is
        // expected.
        ScriptedAlertPresenter alerts;
        alerts.scriptButton(AlertResponse::firstButton);
        bar().searchAndAdd()->setStringValue(QStringLiteral("Pay rent"));
        // The tag count before the save must equal the one after, as the failed item takes its new
        // tag with it.
        const qint64 tags = queryInt(QStringLiteral("SELECT COUNT(*) FROM Tag"));
        if (c.form)
            saveWithTag(c.tab);
        else
            key(Qt::Key_Return);
        // The line keeps its text after the failure.
        EXPECT_EQ(bar().searchAndAdd()->stringValue(), QStringLiteral("Pay rent")) << "not lost";
        EXPECT_TRUE(log.contains(QStringLiteral("could not be stored")));
        EXPECT_EQ(alerts.requests().size(), 1) << "and the person is told";
        EXPECT_EQ(queryInt(QStringLiteral("SELECT COUNT(*) FROM Tag")), tags) << "no tag without its item";
        // Folds and empties the bar so the next case starts fresh.
        bar().resetData();
    }
}

// With the keyboard alone: from the line typed into, Tab goes to the kind
// switch and on through the task form in reading order to its Save.
TEST_F(QuickAddBarTest, TabGoesFromTheLineThroughTheKindSwitchAndTheWholeForm)
{
    // Starts folded, then types and opens the task tab so the whole form is in the chain.
    bar().resetData();
    type(QStringLiteral("Dentist"));
    chooseType(AddView::TaskEditor);
    QWidget* top = field().window();
    // The window is shown and made active, because QApplication::focusWidget() reports only the
    // active window's focus.
    top->show();
    QApplication::setActiveWindow(top);
    field().setFocus(Qt::OtherFocusReason);
    TaskDetailView* form = bar().addView()->taskDetailView();
    // The order expected: line, kind switch, then the task form's fields top to bottom, ending
    // with Cancel and Save.
    const QList<QWidget*> expected{&field(), bar().addView()->menuSegmentedControl(),
                                   form->locationTextField()->editor(), form->durationBtn(),
                                   form->startTextField()->editor(), form->hasDueBtn(),
                                   form->repeatRules().repeatBtn(), form->calendarBtn(),
                                   form->urlTextField()->editor(), form->desc()->editor(),
                                   form->tagDetailView()->editor(), form->cancelBtn(), form->saveBtn()};
    QList<QWidget*> visited{&field()};
    // At most 40 presses; the loop stops once as many widgets are seen as expected or nothing has
    // focus.
    for (int presses = 0; presses < 40 && visited.size() < expected.size() && QApplication::focusWidget(); ++presses) {
        // Each Tab goes to whichever widget has the keyboard now.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &tab);
        // A date field takes one Tab for each of its parts.
        if (QApplication::focusWidget() != visited.last()) visited.append(QApplication::focusWidget());
    }
    // Compared as a list, so both the order and any extra stop count.
    EXPECT_EQ(visited, expected);
}

}  // namespace QuickAddBarTests
