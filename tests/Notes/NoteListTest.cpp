// The notes page over a test database: its filters, layout and resize
// strip, and the list's loads, refreshes, clicks and openings.
#include "../TaskList/TaskListTestFixture.h"

#include "DetailViewController.h"
#include "NoteListItemView.h"
#include "NoteListTableView.h"
#include "NoteListView.h"
#include "ScrollView.h"
#include "SegmentedControl.h"
#include "Screenshot.h"
#include "TestEnvironment.h"
#include "Task.h"
#include "Window.h"
#include "Link.h"
#include "Menu.h"
#include "Setting.h"
#include "TextTable.h"
#include "DragSource.h"
#include "DraggingImageComponent.h"
#include "DropTarget.h"
#include "KeyedArchive.h"
#include "ImageView.h"
#include "ItemImageRenderer.h"
#include "Event.h"
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>

#include <QGuiApplication>
#include <QStyleHints>

namespace NoteListTests {

// The page (290 x 400) on Sunday 19 January 2014 with the week starting on
// Monday, a 400 ms double-click interval, and six notes: two on the 15th,
// one each on the 13th, the 19th, the 12th (last week) and the 21st.
class NoteListTest : public TaskListTest {
protected:
    // Builds the dated notes listed above, plus one task on the 15th that no filter shows since
    // only notes are listed. The page is built last so its first load finds them all.
    void SetUp() override
    {
        TaskListTest::SetUp();
        Clock::setFixed(localDate(2014, 1, 19, 10));
        // With Monday as the first weekday, the week of the 19th runs from Monday the 13th to
        // Sunday the 19th, so "Last Sun" on the 12th and "Next Tue" on the 21st fall outside it.
        setting().setWeekStartDay(1);
        // The user's interval is saved so TearDown can restore it after the 400 ms used here.
        m_interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(400);
        const std::pair<const char*, Date> notes[] = {
            {"Wed early", localDate(2014, 1, 15, 8)}, {"Wed late", localDate(2014, 1, 15, 18)},
            {"Mon", localDate(2014, 1, 13, 9)},       {"Sun", localDate(2014, 1, 19, 9)},
            {"Last Sun", localDate(2014, 1, 12, 9)},  {"Next Tue", localDate(2014, 1, 21, 9)},
        };
        // The init-capture copies start into the lambda, because a structured binding cannot be
        // captured by name before C++20.
        for (const auto& [name, start] : notes)
            add(3, QString::fromLatin1(name), [start = start](Task& note) { note.setStartTime(start); });
        task(QStringLiteral("A task"), [](Task& t) { t.setStartTime(localDate(2014, 1, 15, 9)); });
        // The day filter then lists the two notes of Wednesday the 15th.
        dataManager().setCurrentSelectedDay(localDate(2014, 1, 15, 0));
        m_page = std::make_unique<NoteListView>(QRectF(0, 0, 290, 400));
    }
    void TearDown() override
    {
        m_page.reset();
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(m_interval);
        TaskListTest::TearDown();
    }

    // The list is owned by the page. Tests reach it through the page on every call so that it
    // follows the page wherever the page is moved.
    NoteListTableView& list() { return *m_page->noteListTableView(); }
    // Names in list order, which is the order each filter is expected to produce.
    QStringList shown()
    {
        QStringList names;
        for (const TaskPtr& note : list().notes()) names << note->taskName();
        return names;
    }
    // Sends a press and a release with a click count of 1 and the given timestamp. Double clicks
    // are therefore detected only from the timestamps the test chooses. Row -1 presses 2 points
    // above the list's bottom, below every row once the list is 600 high.
    void click(int row, double time)
    {
        Event press;
        press.type = EventType::LeftMouseDown;
        press.clickCount = 1;
        press.timestamp = time;
        press.locationInWindow = list().convertPointToWindow(
            row < 0 ? QPointF(10, list().frame().height() - 2) : list().rectOfRow(row).center());
        list().mouseDown(press);
        press.type = EventType::LeftMouseUp;
        list().mouseUp(press);
    }

    std::unique_ptr<NoteListView> m_page;
    int m_interval = 0;
};

// Each filter segment lists its notes newest first, and choosing a segment reloads the list.
TEST_F(NoteListTest, EachFilterListsItsNotesNewestFirstAndFollowsTheSelectedDay)
{
    EXPECT_EQ(m_page->filterBtn()->selectedSegment(), 0);
    struct Case {
        int segment;
        QStringList names;
    };
    // Segment 0 lists all six notes, 1 the selected day's two, and 2 the week's four. Choosing 2 a
    // second time still reloads.
    const Case cases[] = {
        {0, {"Next Tue", "Sun", "Wed late", "Wed early", "Mon", "Last Sun"}},
        {1, {"Wed late", "Wed early"}},
        {2, {"Sun", "Wed late", "Wed early", "Mon"}},
        {2, {"Sun", "Wed late", "Wed early", "Mon"}},  // chosen again: loaded again
    };
    EXPECT_EQ(shown(), cases[0].names) << "at start";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.segment);
        // reloadCount rises by exactly one per choice, including the repeat of the same segment.
        const int before = m_page->reloadCount();
        m_page->filterBtn()->setSelectedSegment(c.segment);
        m_page->selectTypeOfFilter();
        EXPECT_EQ(m_page->filterIndex(), c.segment);
        EXPECT_EQ(m_page->reloadCount(), before + 1);
        EXPECT_EQ(shown(), c.names);
    }
    // The selected day's filter follows the day picked in the main window.
    dataManager().setCurrentSelectedDay(localDate(2014, 1, 13, 0));
    // With the 13th selected, the day segment finds only "Mon".
    m_page->filterBtn()->setSelectedSegment(1);
    m_page->selectTypeOfFilter();
    EXPECT_EQ(shown(), QStringList{"Mon"});
    // The day and week segments say which day and week they list.
    EXPECT_EQ(m_page->filterBtn()->labelForSegment(1), QStringLiteral("Jan 13"));
    // The week label runs from the Monday to the Sunday of the selected day's week, joined with an
    // en dash.
    EXPECT_EQ(m_page->filterBtn()->labelForSegment(2), QStringLiteral("Jan 13\u201319"));
    EXPECT_TRUE(m_page->filterBtn()->toolTipForSegment(2).endsWith(QStringLiteral("(Jan 13\u201319)")));
    saveScreenshot(m_page.get(), QStringLiteral("notes-page-day-filter"));
    // Filters outside 0 to 3 list nothing.
    list().loadDataByFilter(7);
    // A filter of 7 empties the list but leaves it draggable from earlier loads.
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_TRUE(list().isDraggable()) << "once a load found notes it stays so";
}

// Checks the page's frames before and after growing to 420, and that dragging the strip at the
// bottom edge resizes the page within a minimum and a maximum height.
TEST_F(NoteListTest, ThePageLaysOutItsFilterListAndAnchorsAndItsStripResizesWithinBounds)
{
    // The filter bar starts 4 points in and 1 down, and its first segment is 92 wide.
    EXPECT_EQ(m_page->filterBtn()->frame(), QRectF(4, 1, 286, 29));
    EXPECT_EQ(m_page->filterBtn()->widthForSegment(0), 92);
    EXPECT_EQ(m_page->tableScrollView()->frame(), QRectF(2, 30, 286, 366));
    EXPECT_TRUE(m_page->topItemTemp()->frame().isEmpty());
    EXPECT_TRUE(m_page->bottomItemTemp()->frame().isEmpty());
    // The anchors have empty frames until the page is resized. After that the top anchor covers
    // the list's first 55 points and the bottom anchor sits 1 point above the list's bottom, at 30
    // + 389 - 55 - 1 = 363.
    m_page->setFrameSize(QSizeF(290, 420));
    EXPECT_EQ(m_page->tableScrollView()->frame(), QRectF(2, 30, 286, 389));
    EXPECT_EQ(m_page->topItemTemp()->frame(), QRectF(2, 30, 286, 55));
    EXPECT_EQ(m_page->bottomItemTemp()->frame(), QRectF(2, 30 + 389 - 55 - 1, 286, 55));

    struct Case {
        double pressY;     // from the top of the page
        double dragDown;   // points
        double height;     // after the drag
    };
    // At height 420, presses at 417 or 415.5 grab the strip, so a 30-point drag gives 450. A press
    // at 414 misses and the page stays at 420. A 400-point drag stops at 600, and a 500-point drag
    // upward stops at 31.
    const Case cases[] = {{417, 30, 450}, {415.5, 30, 450}, {414, 30, 420}, {419, 400, 600}, {419, -500, 31}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pressY);
        // Each case starts from 420, since the previous case may have left another height.
        m_page->setFrameSize(QSizeF(290, 420));
        Event press;
        press.type = EventType::LeftMouseDown;
        press.locationInWindow = m_page->convertPointToWindow(QPointF(100, c.pressY));
        m_page->mouseDown(press);
        Event drag = press;
        drag.type = EventType::LeftMouseDragged;
        // A drag downward by dragDown points is sent with a negative deltaY.
        drag.deltaY = -c.dragDown;  // our deltas count upward
        m_page->mouseDragged(drag);
        m_page->mouseUp(drag);
        // isMoving is checked after the release to show that mouseUp always ends the resize.
        EXPECT_EQ(m_page->frame().height(), c.height);
        EXPECT_FALSE(m_page->isMoving());
    }
}

// A second click on a row within the double-click interval opens the note editor at that row,
// positioned on the row view.
TEST_F(NoteListTest, TwoClicksWithinTheIntervalOpenTheNoteAtItsRow)
{
    struct Case {
        bool plannerExpanded;
        double apart;  // seconds between the clicks
        int secondRow; // -1: below the rows
        bool opens;
    };
    // With the planner collapsed, 0.25 s apart opens and 0.5 s does not, against the 400 ms
    // interval. With it expanded, 1.0 s opens and 1.01 s does not. A second click on another row
    // opens that row's note, and a click below the rows opens nothing.
    const Case cases[] = {{false, 0.25, 1, true},  {false, 0.5, 1, false}, {true, 1.0, 1, true},
                          {true, 1.01, 1, false},  {false, 0.25, 2, true}, {false, 0.25, -1, false}};
    // Cases are 10 s apart, so a case's first click never pairs with the previous case's last.
    double now = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.apart << " row " << c.secondRow);
        m_mainView->plannerExpand = c.plannerExpanded;
        list().loadDataByFilter(0);
        list().setFrameSize(QSizeF(list().frame().width(), 600));
        // The controller may not exist before the first opening, so the count then starts at 0.
        const int before = list().detailViewController() ? list().detailViewController()->requestCount() : 0;
        click(1, now);
        click(c.secondRow, now + c.apart);
        // Lets scheduled work run, so an opening queued after the second click has happened before
        // counting.
        m_scheduler.advance(2);
        const int after = list().detailViewController() ? list().detailViewController()->requestCount() : 0;
        EXPECT_EQ(after - before, c.opens ? 1 : 0);
        if (c.opens) {
            const auto& request = list().detailViewController()->lastRequest();
            EXPECT_EQ(request.request, DetailViewController::Request::NoteEditor);
            EXPECT_EQ(request.item->taskName(), shown()[c.secondRow]);
            EXPECT_EQ(request.positioningView.data(), list().rowAt(c.secondRow));
        }
        // After each pair the list has reset its record of the last press to 0, so the next case
        // starts fresh.
        EXPECT_EQ(list().lastMouseDown(), 0);
        now += 10;
    }
}

// reloadData rereads only the listed keys. A renamed note keeps its place under its new name, a
// deleted one leaves the list, and an unknown key changes nothing.
TEST_F(NoteListTest, ARefreshReReadsListedNotesAndDropsDeletedOnes)
{
    const TaskList notes = dataManager().getNotesFromTaskList(dataManager().allTasksEventsAdes(), 0, true);
    TaskPtr wedLate, mon;
    for (const TaskPtr& note : notes) {
        if (note->taskName() == "Wed late") wedLate = note;
        if (note->taskName() == "Mon") mon = note;
    }
    ASSERT_TRUE(wedLate && mon);
    // Written through a separate copy, so the list's own object still has the old name until the
    // reload.
    auto renamed = Task::initWithPrimaryKey(wedLate->primaryKey());
    renamed->setTaskName(QStringLiteral("Wed renamed"));
    ASSERT_TRUE(renamed->dehydrate());
    EXPECT_TRUE(dataManager().doDeleteTask(mon));
    // Keys are primary keys as strings. 999999 matches no listed note and is ignored.
    list().reloadData(QHash<QString, QVariant>{{QString::number(wedLate->primaryKey()), 1},
                                               {QString::number(mon->primaryKey()), 1},
                                               {QStringLiteral("999999"), 1}});
    // Five notes remain in the same newest-first order.
    EXPECT_EQ(shown(), QStringList({"Next Tue", "Sun", "Wed renamed", "Wed early", "Last Sun"}));
    EXPECT_EQ(list().rowCount(), 5);
}

// Reveal and opening select the note's row and scroll to it, switch the main view's list module,
// and refuse a note that is not listed.
TEST_F(NoteListTest, ANoteIsRevealedAndOpenedAtItsRowOrAtTheAnchorOnItsSide)
{
    // A 200-high window shows only some of the six rows, so reaching the oldest and then the
    // newest needs scrolling each way.
    Window window(QRectF(100, 100, 290, 200), BorderlessWindowMask);
    m_page->setFrameSize(QSizeF(290, 200));
    // m_page gives up its pointer here, so TearDown's reset does nothing. The window is emptied
    // again before it goes out of scope.
    window.setContentView(m_page.release());
    auto* page = static_cast<NoteListView*>(window.contentView());
    window.orderFront();
    NoteListTableView& table = *page->noteListTableView();
    const TaskPtr oldest = table.notes().back();
    const TaskPtr newest = table.notes().front();

    // Revealing from list module 1 switches the main view to module 2.
    m_mainView->listModule = 1;
    // The oldest note is row 5, the last of six.
    EXPECT_TRUE(table.revealToNote(oldest));
    EXPECT_EQ(m_mainView->currentListModule(), 2);
    EXPECT_EQ(table.selectedRowIndexes(), std::vector<int>{5});

    // Opening the newest while scrolled to the oldest: the row comes into view.
    EXPECT_TRUE(table.showPopupEditDetail(newest));
    // The request carries the newest note, and row 0 becomes selected.
    EXPECT_EQ(table.detailViewController()->lastRequest().item->primaryKey(), newest->primaryKey());
    EXPECT_EQ(table.selectedRowIndexes(), std::vector<int>{0});

    auto stranger = std::make_shared<Task>();
    stranger->setPrimaryKey(424242);
    // A primary key that no listed note has is refused by both reveal and opening.
    EXPECT_FALSE(table.revealToNote(stranger));
    EXPECT_FALSE(table.showPopupEditDetail(stranger));
    saveScreenshot(&window, QStringLiteral("notes-page-all"));
    window.setContentView(nullptr);
}

namespace {

// Looks up a key's localized text, so expected titles follow the same text table as the code under
// test.
QString text(const char* key) { return TextTable::localizedString(QString::fromLatin1(key)); }

// Menu item titles in menu order, for comparison with the expected lists.
QStringList titles(const Menu& menu)
{
    QStringList shown;
    for (const MenuItem& item : menu.items()) shown << item.title;
    return shown;
}

QStringList texts(std::initializer_list<const char*> keys)
{
    QStringList shown;
    for (const char* key : keys) shown << text(key);
    return shown;
}

}  // namespace

// The commands over the list with the week filter: Sun, Wed late, Wed early
// and Mon, newest first.
class NoteCommandsTest : public NoteListTest {
protected:
    // The commands tests work on the week filter, so rows 0 to 3 are Sun, Wed late, Wed early and
    // Mon. The list is made 600 high so every row has a rect to click.
    void SetUp() override
    {
        NoteListTest::SetUp();
        m_page->filterBtn()->setSelectedSegment(2);
        m_page->selectTypeOfFilter();
        list().setFrameSize(QSizeF(list().frame().width(), 600));
    }
    // Clicks the first row with a timestamp 10 s after the last click, which never makes a double
    // click. The selection is set both before and after the click, so exactly the given rows are
    // selected.
    void select(std::vector<int> rows)
    {
        list().selectRowIndexes(rows, false);
        click(rows.front(), m_now += 10);
        list().selectRowIndexes(rows, false);
    }
    // A right press at the row's center, used only to ask for a context menu.
    Event rightClickAt(int row)
    {
        Event event;
        event.type = EventType::RightMouseDown;
        event.locationInWindow = list().convertPointToWindow(list().rectOfRow(row).center());
        return event;
    }
    TaskPtr noteAt(int row) { return list().rowAt(row)->note(); }
    // Counts links of status 0 between the two notes in either direction, so a repeated paste or
    // link would show as 2.
    int linksBetween(const TaskPtr& a, const TaskPtr& b)
    {
        int count = 0;
        for (const LinkPtr& link : dataManager().linkList())
            if (link->status() == 0 && ((link->rootId() == a->primaryKey() && link->targetId() == b->primaryKey()) ||
                                        (link->rootId() == b->primaryKey() && link->targetId() == a->primaryKey())))
                ++count;
        return count;
    }
    double m_now = 5000;
};

// The context menu depends on how many notes are selected and on whether another note has been
// copied.
TEST_F(NoteCommandsTest, TheMenusOfferWhatFitsTheNoteOrTheSelection)
{
    const QStringList own = texts({"addNoteText", "menuEdit", "menuDuplicate", "menuDelete", "menuCopyLink",
                                   "convertNote2TaskText"});
    struct Case {
        const char* name;
        std::vector<int> selected;
        int clickedRow;
        int copiedRow;  // -1: nothing copied
        QStringList menu;
    };
    // Paste Link appears only when a different note is copied. Two selected notes add Link Them
    // Together, three do not. A right-click on a row outside a two-note selection still gets the
    // two-note menu.
    const Case cases[] = {
        {"own note, nothing copied", {0}, 0, -1, own},
        {"another note copied", {0}, 0, 2, own + texts({"menuPasteLink"})},
        {"the note itself copied", {0}, 0, 0, own},
        {"two notes", {0, 1}, 0, -1, texts({"menuDelete", "menuDuplicate", "convertNote2TaskText", "menuLinkThemTogether"})},
        {"three notes", {0, 1, 2}, 1, -1, texts({"menuDelete", "menuDuplicate", "convertNote2TaskText"})},
        {"a row outside two selected", {1, 2}, 3, -1, texts({"menuDelete", "menuDuplicate", "convertNote2TaskText", "menuLinkThemTogether"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy of the note at the given row is set as the copied item, or nothing is set for -1.
        dataManager().setCopiedItem(c.copiedRow < 0 ? nullptr : noteAt(c.copiedRow)->copy());
        select(c.selected);
        EXPECT_EQ(titles(list().menuForEvent(rightClickAt(c.clickedRow))), c.menu);
        // For multi-row cases, the selection the menu was built over must still be the whole
        // selection.
        if (c.selected.size() >= 2) {
            EXPECT_EQ(list().arrSelectedItems().size(), qsizetype(c.selected.size()));
        }
    }
    // Off the rows there is no menu.
    Event below = rightClickAt(0);
    // Moves the press below the last row, where the list offers an empty menu.
    below.locationInWindow = list().convertPointToWindow(QPointF(10, list().frame().height() - 2));
    EXPECT_TRUE(list().menuForEvent(below).items().empty());
}

// Delete asks only while the warning setting is on, and it never removes a shared note.
TEST_F(NoteCommandsTest, DeleteAsksAndDeletesOnlyOwnNotes)
{
    struct Case {
        const char* name;
        std::vector<int> selected;
        std::vector<int> shared;
        int answer;       // -1: no question expected
        bool tickBox;
        QStringList left;
    };
    // The cases run on one list in order. Cancel keeps all four. OK with the box ticked deletes
    // Wed late and turns the warning off, so later cases ask nothing. Mon goes from the mix, while
    // the shared Sun and Wed early stay through the remaining cases.
    const Case cases[] = {
        {"one own note, cancelled", {1}, {}, AlertResponse::secondButton, false, {"Sun", "Wed late", "Wed early", "Mon"}},
        {"one own note, OK and the box", {1}, {}, AlertResponse::firstButton, true, {"Sun", "Wed early", "Mon"}},
        {"a mix of shared and own", {0, 2}, {0}, -1, false, {"Sun", "Wed early"}},
        {"only shared notes", {0, 1}, {0, 1}, -1, false, {"Sun", "Wed early"}},
        {"one shared note", {0}, {0}, -1, false, {"Sun", "Wed early"}},
    };
    setting().setIsWarningForDeleting(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The shared flag is stored and stays on for every later case.
        for (int row : c.shared) {
            noteAt(row)->setIsShared(true);
            ASSERT_TRUE(noteAt(row)->dehydrate());
        }
        // The number of alerts before the key press, so the assertion counts only this case's
        // question.
        const int asked = int(m_alerts.requests().size());
        if (c.answer >= 0) m_alerts.scriptButton(c.answer, c.tickBox);
        select(c.selected);
        Event del;
        del.type = EventType::KeyDown;
        // A Delete key press starts the delete path on the selection.
        del.charactersIgnoringModifiers = QString(QChar(KeyCharacter::Delete));
        list().keyDown(del);
        // ASSERT, because the checks on the request that follow would read another case's question
        // if none was asked.
        ASSERT_EQ(int(m_alerts.requests().size()) - asked, c.answer >= 0 ? 1 : 0);
        if (c.answer >= 0) {
            const AlertRequest request = m_alerts.requests().back();
            EXPECT_EQ(request.messageText, text("deleteItemText"));
            EXPECT_EQ(request.informativeText, text("deleteItemMessage"));
            EXPECT_EQ(request.buttonTitles, texts({"okText", "cancelText"}));
            EXPECT_TRUE(request.showsSuppressionButton);
        }
        // Reloads the page so that shown reflects the database after the delete.
        m_page->reloadData();
        EXPECT_EQ(shown(), c.left);
    }
    // The ticked box in the second case has turned the warning off in the settings.
    EXPECT_EQ(setting().isWarningForDeleting(), 0) << "the ticked box";
}

// While the delete question is open, a refresh of the page leaves the listed notes unchanged. The
// deletion shows only afterwards, through queued events.
TEST_F(NoteCommandsTest, NoRowIsRebuiltUnderAnOpenQuestion)
{
    setting().setIsWarningForDeleting(1);
    const TaskList before = list().notes();
    bool keptWhileAsking = false;
    // Runs while the question is shown and records whether the rows survived a reload at that
    // moment.
    m_alerts.setWhileRunning([&] {
        m_page->reloadData();  // the main view's refresh, fired under the question
        keptWhileAsking = list().notes() == before;
    });
    m_alerts.scriptButton(AlertResponse::firstButton);
    select({3});
    // Row 3 is Mon, and OK deletes it.
    list().applyDelete();
    m_alerts.setWhileRunning({});
    EXPECT_TRUE(keptWhileAsking);
    // Processes events until the list differs from before, failing if that never happens.
    EXPECT_TRUE(processEventsUntil([&] { return list().notes() != before; }));
    EXPECT_EQ(shown(), QStringList({"Sun", "Wed late", "Wed early"}));
}

// Convert, copy, paste and link together each make exactly one link between the notes involved.
TEST_F(NoteCommandsTest, ConvertCopyPasteAndLinkTogetherLinkTheNotes)
{
    setting().setIsWarningForCopyToLink(1);
    const TaskPtr sun = noteAt(0), wedLate = noteAt(1), wedEarly = noteAt(2);
    // Convert: a task of the note's name, linked to it; the note stays.
    select({0});
    // Conversion makes a task of type 1 with the note's name, linked once to the note, and the
    // note stays at the top of the list.
    list().commandForAction(QStringLiteral("convertNote2Task:"))();
    bool converted = false;
    for (const TaskPtr& item : dataManager().allTasksEventsAdes())
        if (item->taskType() == 1 && item->taskName() == "Sun") converted = linksBetween(sun, item) == 1;
    EXPECT_TRUE(converted);
    m_page->reloadData();
    EXPECT_EQ(shown().front(), QStringLiteral("Sun"));

    // Copy asks first; Cancel copies nothing, OK copies.
    struct Case {
        int answer;
        bool copied;
    };
    // With the copy warning on, Copy asks first. Cancel leaves nothing copied and OK copies the
    // note.
    for (const Case c : {Case{AlertResponse::secondButton, false}, Case{AlertResponse::firstButton, true}}) {
        dataManager().setCopiedItem(nullptr);
        m_alerts.scriptButton(c.answer);
        select({1});
        // Copies Wed late, the note selected just before, and checks that a question was asked.
        list().commandForAction(QStringLiteral("copyToMakeLink:"))();
        EXPECT_EQ(m_alerts.requests().back().messageText, text("pasteToAnyOtherItemText"));
        EXPECT_EQ(dataManager().copiedItem() != nullptr, c.copied);
    }
    // Paste on another note links the two, once.
    for (int paste = 0; paste < 2; ++paste) {
        // Pasting on Wed early twice still leaves one link between the two notes.
        select({2});
        list().commandForAction(QStringLiteral("pasteToMakeLink:"))();
        EXPECT_EQ(linksBetween(wedLate, wedEarly), 1);
    }
    // Two selected notes linked together.
    select({0, 3});
    // The menu is built for the right-clicked row before the command runs, as when choosing it
    // from the menu.
    list().menuForEvent(rightClickAt(0));
    list().commandForAction(QStringLiteral("linkTogether:"))();
    EXPECT_EQ(linksBetween(sun, noteAt(3)), 1);
}

// Saves screenshots of the page for each filter, with one and with several rows selected, and
// during a resize of the strip.
TEST_F(NoteListTest, PicturesOfThePageOnEachFilterSelectedAndResizing)
{
    // Two rows with a summary, two of them linked.
    const TaskList notes = dataManager().getNotesFromTaskList(dataManager().allTasksEventsAdes(), 0, true);
    // Only Sun and Wed late get a second line, so just these two rows show a summary.
    for (const TaskPtr& note : notes) {
        if (note->taskName() == "Sun" || note->taskName() == "Wed late") {
            note->setNotes(note->taskName() + QStringLiteral("\nBring the slides and the budget sheet"));
            ASSERT_TRUE(note->dehydrate());
        }
    }
    // Links the first two notes the data manager returned, through copy and paste.
    dataManager().setCopiedItem(notes[0]->copy());
    ASSERT_TRUE(dataManager().pasteToMakeLinkWith(notes[1]));
    // As in the reveal test, the page is moved into a window, so TearDown's reset does nothing and
    // the window is emptied before it is destroyed.
    Window window(QRectF(100, 100, 290, 420), BorderlessWindowMask);
    window.setContentView(m_page.release());
    auto* page = static_cast<NoteListView*>(window.contentView());
    window.orderFront();
    for (int filter = 0; filter < 3; ++filter) {
        page->filterBtn()->setSelectedSegment(filter);
        page->selectTypeOfFilter();
        EXPECT_FALSE(saveScreenshot(&window, QStringLiteral("notes-page-filter-%1").arg(filter)).isEmpty());
    }
    page->filterBtn()->setSelectedSegment(0);
    page->selectTypeOfFilter();
    NoteListTableView& table = *page->noteListTableView();
    table.selectRowIndexes({1}, false);
    saveScreenshot(&window, QStringLiteral("notes-page-one-selected"));
    table.selectRowIndexes({0, 2, 3}, false);
    saveScreenshot(&window, QStringLiteral("notes-page-several-selected"));
    Event press;
    press.type = EventType::LeftMouseDown;
    // 418 is within the strip at the bottom of the 420-high page, so the press starts a resize and
    // isMoving becomes true.
    press.locationInWindow = page->convertPointToWindow(QPointF(100, 418));
    page->mouseDown(press);
    EXPECT_TRUE(page->isMoving());
    saveScreenshot(&window, QStringLiteral("notes-page-resizing"));
    page->mouseUp(press);
    window.setContentView(nullptr);
}

// A note dragged onto the list is refused at enter, at validation and at drop, and the list keeps
// its four notes.
TEST_F(NoteCommandsTest, NothingDroppedOnTheListIsTaken)
{
    QMimeData payload;
    // The payload holds a listed note written as the program writes dragged items.
    Task::writeItemsToPasteboard(payload, TaskList{noteAt(0)});
    const DraggingInfo fromOutside(&list(), &payload, QPointF(10, 10));
    // DragOperationNone is compared as unsigned, the type the list returns.
    EXPECT_EQ(list().draggingEntered(fromOutside), unsigned(DragOperationNone));
    EXPECT_EQ(list().validateDrop(fromOutside, nullptr, 0), unsigned(DragOperationNone));
    EXPECT_FALSE(list().acceptDrop(fromOutside, nullptr, 0));
    EXPECT_EQ(shown().size(), 4);
}

// Over the list a dragged note shows its small picture at the pointer,
// following it; leaving the list, a refused drop or a payload without a
// stored note leaves no picture behind.
TEST_F(NoteCommandsTest, DraggedNoteShowsItsSmallPictureOnlyOverTheList)
{
    // Each case replays its steps inside the drag, then checks whether the preview is visible at
    // the end.
    enum class Step { Enter, Move, Leave, Drop };
    struct Case {
        const char* name;
        bool withNote;
        std::vector<Step> steps;
        bool shownAtEnd;
    };
    // Only entering, or entering and moving, with a stored note leaves the preview shown. Leaving,
    // a refused drop, or bytes that are not an archive leave it hidden.
    const Case cases[] = {
        {"entered", true, {Step::Enter}, true},
        {"moved", true, {Step::Enter, Step::Move}, true},
        {"left", true, {Step::Enter, Step::Move, Step::Leave}, false},
        {"dropped and refused", true, {Step::Enter, Step::Drop}, false},
        {"no stored note", false, {Step::Enter, Step::Move}, false},
    };
    // The shell's pictures, as the program draws them.
    ItemImageRenderer::install();
    // The picture expected in the preview is the note's own small dragging image, drawn by the
    // renderer installed just above.
    const QImage small = noteAt(1)->draggingSmallImage().front().contents;
    ASSERT_FALSE(small.isNull());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto payload = std::make_unique<QMimeData>();
        // The other case labels the payload with the archive type but gives it bytes that do not
        // decode, so no note can be read from it.
        if (c.withNote) Task::writeItemsToPasteboard(*payload, TaskList{noteAt(1)});
        else payload->setData(KeyedArchive::mimeType, QByteArray("not an archive"));
        // Moves go 25 right and 40 down each time, and the preview is checked against the last
        // point.
        QPoint at(40, 30);
        // The runner replaces the drag loop, so events are sent to the list while the drag is
        // running.
        DragSource::setRunner([&](DragSource::Drag& running) {
            const QMimeData* data = running.payload.get();
            for (Step step : c.steps) {
                if (step == Step::Enter) {
                    QDragEnterEvent enter(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
                    QApplication::sendEvent(&list(), &enter);
                } else if (step == Step::Move) {
                    at += QPoint(25, 40);
                    QDragMoveEvent move(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
                    QApplication::sendEvent(&list(), &move);
                } else if (step == Step::Leave) {
                    QDragLeaveEvent leave;
                    QApplication::sendEvent(&list(), &leave);
                } else {
                    // The drop is sent from inside the drag and must be refused, and the preview
                    // must then be hidden.
                    QDropEvent drop(QPointF(at), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
                    QApplication::sendEvent(&list(), &drop);
                    EXPECT_FALSE(drop.isAccepted());
                }
            }
            EXPECT_EQ(!list().dragPreviewView()->isHidden(), c.shownAtEnd);
            if (c.shownAtEnd) {
                EXPECT_EQ(list().dragPreviewImage(), small);
                const QRectF frame = list().dragPreviewView()->frame();
                const DraggingInfo info(&list(), data, QPointF(at));
                // The preview's top-left is the dragging location for the last point, and its size
                // is the image's device-independent size.
                EXPECT_EQ(frame.topLeft(), info.draggingLocation());
                EXPECT_EQ(frame.size(), small.deviceIndependentSize());
                if (c.steps.size() == 2) saveScreenshot(&list(), QStringLiteral("notes-drag-small-picture"));
            }
            // Ends the drag with no operation, so the list never takes the note.
            return DragSource::Outcome{DragOperationNone, {}};
        });
        // A source that does nothing when the drag ends, so nothing outside the list reacts.
        struct Ending : DraggingSource {
            void draggingEnded(const QPointF&, unsigned) override {}
        } ending;
        Event press;
        press.type = EventType::LeftMouseDown;
        press.clickCount = 1;
        press.locationInWindow = list().convertPointToWindow(list().rectOfRow(1).center());
        // The press is at row 1, the note whose small picture is expected.
        DragSource::beginDrag(&list(), &ending, std::move(payload), small, QPointF(), press, DragOperationGeneric);
        // The runner is cleared at once, so later drags in the run use the normal loop.
        DragSource::setRunner({});
        // Whatever the case left shown, leaving after the drag hides the preview.
        list().draggingExited();
        EXPECT_TRUE(list().dragPreviewView()->isHidden());
    }
    // Clears the current renderer so later tests start without the one installed here.
    TaskImageRenderer::setCurrent(nullptr);
}

}  // namespace NoteListTests
