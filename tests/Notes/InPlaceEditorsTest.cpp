// The note detail page, opened by the real popover controller from a note's
// text pane, and the in-place event and task rows hosted in a real link
// list on a real Links page, over a test database.
#include "../TaskList/TaskListTestFixture.h"

#include "Button.h"
#include "Calendar.h"
#include "CustomNSDatePicker.h"
#include "CustomNSTextField.h"
#include "CustomNSTextField_NSNumberFormatter.h"
#include "DetailRow.h"
#include "DetailViewController.h"
#include "EventLinkDetailView.h"
#include "HourAndMinute.h"
#include "Link.h"
#include "LinkDetailView.h"
#include "LinkListTableView.h"
#include "LinkRules.h"
#include "NoteContentView.h"
#include "NoteDetailView.h"
#include "NoteLinkPages.h"
#include "NoteView.h"
#include "AddLinkView.h"
#include "Notifications.h"
#include "PopUpButton.h"
#include "RecordingICalSync.h"
#include "Screenshot.h"
#include "Setting.h"
#include "Task.h"
#include "TaskLinkDetailView.h"
#include "TextTable.h"
#include "Utilities.h"
#include "Window.h"

namespace InPlaceEditorsTests {

// Fixture for the in-place editors. The clock is fixed, and a borderless window holds an anchor
// view that every popover opens from. A recording sync store stands in the data manager, and a log
// collects the auto-sync, popover-close and task-changed notifications in the order they arrive,
// so each test can compare the exact sequence a button produced.
class InPlaceEditorsTest : public TaskListTest {
protected:
    void SetUp() override
    {
        TaskListTest::SetUp();
        // Now is Wednesday 15 January 2014 at 9:31. The series from dailySeries, which starts on
        // Monday the 13th, therefore has occurrences both before and after today.
        Clock::setFixed(localDate(2014, 1, 15, 9, 31));
        // A zero scale makes window and view transitions finish at once, so a page switch or close
        // has taken effect by the next line of the test.
        Window::setAnimationDurationScale(0);
        // TearDown sets this back to nullptr, so the link pages are current only for the length of
        // one test.
        NotePages::setCurrent(&NoteLinkPages::shared());
        m_window = std::make_unique<Window>(QRectF(100, 100, 500, 300), BorderlessWindowMask);
        // Every popover below is positioned against this 200 x 55 view. m_anchor keeps a raw
        // pointer to it after it is added to the window's content view.
        m_anchor = new View(QRectF(10, 10, 200, 55));
        m_window->contentView()->addSubview(m_anchor);
        m_window->orderFront();
        // Ownership of the store moves to the data manager. m_store keeps a raw pointer so tests
        // can read and clear the recorded calls. TearDown detaches the store before the base
        // fixture tears down.
        auto store = std::make_unique<RecordingICalSync>();
        m_store = store.get();
        dataManager().setICalSync(std::move(store));
        NotificationCenter& center = NotificationCenter::defaultCenter();
        // Auto-sync posts are logged as "sync" followed by the notification's object read as a
        // qint64, which is what the expected lists such as "sync 2" compare against.
        center.addObserver(&m_observer, kAutoSyncNotification, nullptr,
                           [this](const Notification& n) { m_posts << QStringLiteral("sync %1").arg(n.objectAs<qint64>()); });
        // The popover-close and task-changed posts are logged by their bare names. Both share one
        // observer with the sync post, so a single list keeps their relative order.
        for (const QString& name : {kPopoverShouldClose, kTaskChanged})
            center.addObserver(&m_observer, name, nullptr, [this, name](const Notification&) { m_posts << name; });
        // Auto sync is switched on so that Done posts the sync notification. The two desk-time
        // settings are 480 and 1080, and the event row test expects 8:00 and 18:00 when an all-day
        // event becomes timed.
        setting().setAutoZVWSync(1);
        setting().setDeskTimeNDStart(480);
        setting().setDeskTimeNDEnd(1080);
        // Every link that hostRow makes starts at this root task, and its Links page is the page
        // each row test opens.
        m_root = task(QStringLiteral("Root task"));
    }
    void TearDown() override
    {
        // The controller is reset first, then the window with the anchor the controller opened
        // from. After that the sync store is detached and the link pages are cleared before the
        // base teardown runs.
        m_controller.reset();
        m_window.reset();
        dataManager().setICalSync(nullptr);
        NotePages::setCurrent(nullptr);
        TaskListTest::TearDown();
    }

    // Copies the log into a vector so that EXPECT_EQ can compare it directly with the vector
    // literals in the case tables, element by element and in order.
    std::vector<QString> posts() const { return std::vector<QString>(m_posts.begin(), m_posts.end()); }
    // Loads a fresh copy by primary key from the test database. Assertions therefore see what was
    // stored, not the in-memory object the page may have changed.
    TaskPtr reread(const TaskPtr& item) { return Task::initWithPrimaryKey(item->primaryKey(), db()); }

    // The detail page as the controller shows it from the note's text pane.
    NoteDetailView* openDetail(const TaskPtr& note)
    {
        // A text pane for the note, rooted at the anchor, is the context the controller opens the
        // detail page from.
        auto* pane = new NoteContentView(QRectF(0, 0, 200, 55), QString(), m_anchor);
        pane->setContent(note);
        pane->setRootView(m_anchor);
        m_controller = std::make_unique<DetailViewController>();
        m_controller->editNote(note, pane, m_anchor);
        // The cast yields nullptr if the controller shows some other view, which is why callers
        // assert the result is non-null.
        return qobject_cast<NoteDetailView*>(m_controller->customView());
    }
    // The Links page of the root item with the item's plain row replaced by
    // the in-place row.
    template <class Row>
    Row* hostRow(const TaskPtr& item, bool reloadAfterDone)
    {
        // Links the item to m_root so that it appears as a row on the root's Links page when
        // detailLink opens it.
        auto made = std::make_shared<Link>();
        made->setRootId(LinkRules::linkKey(*m_root));
        made->setTargetId(LinkRules::linkKey(*item));
        EXPECT_TRUE(dataManager().insertLink(made));
        m_controller = std::make_unique<DetailViewController>();
        m_controller->detailLink(m_root, m_anchor);
        auto* page = qobject_cast<LinkDetailView*>(m_controller->customView());
        LinkListTableView& list = *page->linkListTableView();
        // Rows with no item are skipped. If several rows match, the last one wins, and if none
        // match, at stays -1.
        int at = -1;
        for (int i = 0; i < list.numberOfRows(); ++i)
            if (LinkListTableView::itemOfRow(list.rowViewForRow(i)) &&
                LinkListTableView::itemOfRow(list.rowViewForRow(i))->primaryKey() == item->primaryKey())
                at = i;
        // The in-place row takes the list's full width and the fixed inline row height.
        auto* row = new Row(QRectF(0, 0, list.bounds().width(), LinkListTableView::inlineItemRowHeight));
        row->setParentView(&list);
        // This flag decides whether Done asks the main view to reload the item. The scope test
        // passes true only for its empty-title case, and the task row test always passes true.
        row->setIsPopoverReloadAfterDoAction(reloadAfterDone);
        // Overload resolution on Row picks loadDataFromEvent or loadDataFromTask at compile time.
        load(row, item);
        // The row is swapped in at the found index, and updateView relays out the page so the
        // row's height counts in the list.
        list.setInPlaceRow(at, row);
        page->updateView();
        m_list = &list;
        // Notifications posted while the page was opened are dropped, so each test sees only what
        // its own actions post.
        m_posts.clear();
        return row;
    }
    // Inserts a forever-repeating event whose first occurrence is Monday 13 January, 9:00 to 9:30,
    // in calendar 1 and the default zone. It returns the stored root.
    TaskPtr dailySeries(const QString& name)
    {
        auto root = std::make_shared<Task>();
        root->setTaskType(0);
        root->setTaskName(name);
        root->setCalendarId(1);
        root->setStartTime(localDate(2014, 1, 13, 9, 0));
        root->setEndTime(localDate(2014, 1, 13, 9, 30));
        root->setDuration(30);
        root->setRepeatStartDate(root->startTime());
        root->setRepeatType(1);
        root->setRepeatOptions(QStringLiteral("1//0"));
        root->setIsRepeatForever(1);
        root->setTz(defaultZone);
        EXPECT_TRUE(root->insertAndDehydrate());
        return root;
    }
    TaskPtr occurrenceOn(const TaskPtr& root, int day)
    {
        // The occurrence's expected start is the given January day at the root's time of day, for
        // example the 16th at 9:00. Instances are filled for that whole day, from midnight to
        // 23:59.
        const Date at = Utilities::newDateOnDate(localDate(2014, 1, day), root->startTime());
        TaskList instances;
        dataManager().fillRepeatEventInstances({reread(root)}, instances, Utilities::today(at),
                                               Utilities::newDateOnDate(Utilities::today(at), 23, 59));
        for (const TaskPtr& instance : instances)
            if (Utilities::compareDateNoTime(instance->occurrence(), at) == 0) return instance;
        // When no instance falls on that date, the test fails here and nullptr is returned.
        // Callers assert against nullptr.
        ADD_FAILURE() << "no occurrence on day " << day;
        return nullptr;
    }
    // Counts stored rows whose name matches exactly. It returns -1 when the step does not produce
    // a row.
    qint64 countNamed(const QString& name)
    {
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db(), "SELECT COUNT(*) FROM Tasks WHERE taskName=?", -1, &statement, nullptr),
                  SQLITE_OK);
        const QByteArray text = name.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bound bytes, so the statement does not depend on
        // the lifetime of the local QByteArray.
        sqlite3_bind_text(statement, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        const qint64 count = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
        sqlite3_finalize(statement);
        return count;
    }
    void deleteEvents()
    {
        // Removes every stored row of task type 0, which covers the events and series the scope
        // cases insert. Each case therefore starts without the previous case's rows, and
        // countNamed counts only the current case.
        ASSERT_EQ(sqlite3_exec(db(), "DELETE FROM Tasks WHERE taskType=0", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    static void load(EventLinkDetailView* row, const TaskPtr& item) { row->loadDataFromEvent(item); }
    static void load(TaskLinkDetailView* row, const TaskPtr& item) { row->loadDataFromTask(item); }

    std::unique_ptr<Window> m_window;
    View* m_anchor = nullptr;
    std::unique_ptr<DetailViewController> m_controller;
    // Set by hostRow to the list that holds the in-place row, so tests can query row heights.
    LinkListTableView* m_list = nullptr;
    RecordingICalSync* m_store = nullptr;
    TaskPtr m_root;
    // Filled by the notification observers registered in SetUp and cleared by tests right before
    // the action under test.
    QStringList m_posts;
};

// Done on the note detail page stores the tags and category chosen there. It keeps the note text
// that the pane saved after the page opened, and leaves the start time unchanged.
TEST_F(InPlaceEditorsTest, DetailPageStoresItsThreeFieldsOnTheNoteAsStoredNow)
{
    // Choosing this category replaces the page's tags with the tokens of its path, "home" and
    // "garden".
    CalendarPtr home = addCategory(0, 0, QStringLiteral("/home/garden"));
    home->setCalendarName(QStringLiteral("Home"));
    ASSERT_TRUE(home->dehydrate());
    // The three cases are: nothing changed keeps "/mine"; choosing Home stores an empty tag list;
    // choosing Home and adding the token "fresh" stores "/fresh", with one more sync post ahead of
    // the usual three.
    struct Case {
        const char* name;
        bool chooseHome;
        QStringList extraTokens;
        QString storedTags;
        std::vector<QString> posts;
    } cases[] = {
        {"unchanged", false, {}, QStringLiteral("/mine"), {QStringLiteral("sync 2"), kPopoverShouldClose, kTaskChanged}},
        {"other-category", true, {}, QString(), {QStringLiteral("sync 2"), kPopoverShouldClose, kTaskChanged}},
        {"other-category-plus-own", true, {QStringLiteral("fresh")}, QStringLiteral("/fresh"),
         {QStringLiteral("sync 4"), QStringLiteral("sync 2"), kPopoverShouldClose, kTaskChanged}},
    };
    // The tag "mine" must already exist so that the note's "/mine" opens as exactly one token on
    // the page.
    EXPECT_TRUE(dataManager().insertTagIfNA(QStringLiteral("mine")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case adds its own note, so the cases share no stored state apart from the tag and
        // the category.
        const TaskPtr note = add(3, QStringLiteral("Shopping"), [](Task& t) {
            t.setNotes(QStringLiteral("Shopping\nmilk"));
            t.setTagList(QStringLiteral("/mine"));
            t.setStartTime(localDate(2014, 1, 10, 8));
        });
        NoteDetailView* page = openDetail(note);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->tagDetailView()->objectValue(), QStringList{QStringLiteral("mine")});
        if (c.chooseHome) {
            PopUpButton* chooser = page->calendarBtn();
            int index = -1;
            // index stays -1 if no item carries Home's key, and the ASSERT on the click then stops
            // the case.
            for (int i = 0; i < chooser->numberOfItems(); ++i)
                if (chooser->itemAtIndex(i)->tag == home->primaryKey()) index = i;
            ASSERT_TRUE(chooser->performClickOnItem(index));
            EXPECT_EQ(page->tagDetailView()->objectValue(), (QStringList{QStringLiteral("home"), QStringLiteral("garden")}));
            // Appends the case's extra tokens after the category's tokens. Only the third case
            // adds any.
            page->tagDetailView()->setObjectValue(page->tagDetailView()->objectValue() + c.extraTokens);
        }
        if (std::string(c.name) == "unchanged") saveScreenshot(page, QStringLiteral("note-detail-page"));
        // Text saved meanwhile from the note's text pane.
        const TaskPtr meanwhile = reread(note);
        // The third line is written straight to the database after the page has loaded the note.
        // Done must keep it rather than write back the text the page opened with.
        meanwhile->setNotes(QStringLiteral("Shopping\nmilk\neggs"));
        ASSERT_TRUE(meanwhile->dehydrate());
        // Drops posts from opening the page and saving the text, so the comparison covers Done
        // alone.
        m_posts.clear();
        page->doneBtn()->performClick();
        EXPECT_EQ(posts(), c.posts);
        const TaskPtr stored = reread(note);
        EXPECT_EQ(stored->notes(), QStringLiteral("Shopping\nmilk\neggs"));
        EXPECT_EQ(stored->tagList(), c.storedTags);
        // Calendar 1 is what the note was added with, and it stays when Home was not chosen.
        EXPECT_EQ(stored->calendarId(), c.chooseHome ? home->primaryKey() : 1);
        EXPECT_EQ(stored->startTime(), localDate(2014, 1, 10, 8));
    }
}

// Checks the row and button layout, then leaves the page by Back, by Add Link, or by Done on a
// deleted note. None of these stores the start date typed into the page.
TEST_F(InPlaceEditorsTest, DetailPageLayoutAndItsWaysOutThatStoreNothing)
{
    enum class Way { Back, AddLink, DoneOnDeleted };
    for (Way way : {Way::Back, Way::AddLink, Way::DoneOnDeleted}) {
        // A distinct name per way lets countNamed check the deleted case without counting notes
        // from earlier iterations.
        const QString name = QStringLiteral("Plan %1").arg(int(way));
        const TaskPtr item = add(3, name, [&](Task& t) { t.setNotes(name); });
        NoteDetailView* page = openDetail(item);
        ASSERT_NE(page, nullptr);
        std::vector<double> rowYs;
        for (DetailRow* row : page->allRowView()) rowYs.push_back(row->frame().y());
        // The three rows are stacked 25 points apart, starting 8 points from the top.
        EXPECT_EQ(rowYs, (std::vector<double>{8, 33, 58}));
        const double width = page->frame().width();
        const double bottom = page->frame().height();
        // Back sits 5 points from the left and Add Link at 75. Done is 5 points in from the right
        // edge.
        EXPECT_EQ(page->backBtn()->frame().x(), 5);
        EXPECT_EQ(page->addLinkBtn()->frame().x(), 75);
        EXPECT_EQ(page->doneBtn()->frame().right(), width - 5);
        for (Button* button : {page->backBtn(), page->addLinkBtn(), page->doneBtn()}) {
            EXPECT_EQ(button->frame().height(), 24);
            EXPECT_EQ(button->frame().bottom(), bottom - NoteDetailView::buttonBottomGap);
        }
        const QString before = reread(item)->notes();
        // The start is changed only in the date field, so any later stored change would have to
        // come from the way the page is left.
        page->createTextField()->setDateValue(localDate(2014, 3, 1, 8));
        m_posts.clear();
        if (way == Way::Back) {
            page->backBtn()->performClick();
            EXPECT_NE(qobject_cast<NoteView*>(m_controller->customView()), nullptr);
        } else if (way == Way::AddLink) {
            page->addLinkBtn()->performClick();
            EXPECT_NE(qobject_cast<AddLinkView*>(m_controller->customView()), nullptr);
        } else {
            // The note is deleted before Done. Done must then post only the close and must not
            // insert the note again.
            ASSERT_TRUE(reread(item)->deleteFromDatabase());
            m_posts.clear();
            page->doneBtn()->performClick();
            EXPECT_EQ(posts(), std::vector<QString>{kPopoverShouldClose});
            EXPECT_EQ(countNamed(name), 0) << "no row is made again";
            // The remaining checks reread the note, which no longer exists in this case.
            continue;
        }
        // The comparison is against the start the note was added with, because the field's new
        // date should not have been stored.
        EXPECT_EQ(reread(item)->startTime(), item->startTime());
        EXPECT_EQ(reread(item)->notes(), before);
    }
}

// Checks that the end field never falls before the start and that a detached occurrence cannot be
// switched to all-day.
TEST_F(InPlaceEditorsTest, EventRowPickersKeepTheEndAfterTheStart)
{
    // An all-day event covering the whole of 16 January.
    const TaskPtr allDay = event(QStringLiteral("Fair"), localDate(2014, 1, 16), localDate(2014, 1, 16, 23, 59, 59),
                                 [](Task& t) { t.setIsADE(1); });
    auto* row = hostRow<EventLinkDetailView>(allDay, false);
    // Row 1's height is the in-place row's height.
    EXPECT_EQ(m_list->heightOfRow(1), 110.8);
    saveScreenshot(row, QStringLiteral("event-row-all-day"));
    // Leaving all-day gives the same day from 8:00 to 18:00.
    row->allDayBtn()->performClick();
    EXPECT_EQ(row->startTextField()->dateValue(), localDate(2014, 1, 16, 8));
    EXPECT_EQ(row->endTextField()->dateValue(), localDate(2014, 1, 16, 18));
    row->startTextField()->setDateValue(localDate(2014, 1, 16, 8, 30));
    // The row reacts to this notification when its identity is the start field. Moving the start
    // by 30 minutes to 8:30 moves the end by the same amount, to 18:30, and raises the end's
    // minimum to the new start.
    NotificationCenter::defaultCenter().postNotificationName(kTextFieldHasChangedNotification,
                                                             NotificationPayload::identityOf(row->startTextField()));
    EXPECT_EQ(row->endTextField()->dateValue(), localDate(2014, 1, 16, 18, 30));
    EXPECT_EQ(row->endTextField()->minDate(), localDate(2014, 1, 16, 8, 30));
    // An end of 7:00, before the 8:30 start, is clamped up to the start.
    row->endTextField()->setDateValue(localDate(2014, 1, 16, 7));
    EXPECT_EQ(row->endTextField()->dateValue(), localDate(2014, 1, 16, 8, 30)) << "no end before the start";
    saveScreenshot(row, QStringLiteral("event-row-timed"));

    const TaskPtr series = dailySeries(QStringLiteral("Stand-up"));
    // A stored occurrence of the series, moved from 9:00 on the 15th to 11:00 to 12:00. Its row
    // disables the all-day button.
    auto detached = std::make_shared<Task>();
    detached->setTaskType(0);
    detached->setTaskName(QStringLiteral("Moved stand-up"));
    detached->setParentId(series->primaryKey());
    detached->setOccurrence(localDate(2014, 1, 15, 9));
    detached->setStartTime(localDate(2014, 1, 15, 11));
    detached->setEndTime(localDate(2014, 1, 15, 12));
    ASSERT_TRUE(detached->insertAndDehydrate());
    auto* detachedRow = hostRow<EventLinkDetailView>(detached, false);
    EXPECT_FALSE(detachedRow->allDayBtn()->isEnabled());
}

// Done on an event row saves either the single event, the whole series, or the series split at the
// chosen later day.
TEST_F(InPlaceEditorsTest, EventDoneChoosesItsScopeFromTheOccurrence)
{
    // Every case ends with one row under the expected name. Only the empty-title case reloads: it
    // posts just the sync and no close or task-changed.
    struct Case {
        const char* name;
        int day;  // 0: a single event; 13: the series' first day
        QString title;
        bool reload;
        qint64 namedRowsAfter;
        std::vector<QString> posts;
    } cases[] = {
        {"single", 0, QStringLiteral("Dentist"), false, 1,
         {QStringLiteral("sync 2"), kPopoverShouldClose, kTaskChanged}},
        {"single-empty-title", 0, QString(), true, 1, {QStringLiteral("sync 2")}},
        {"first-day", 13, QStringLiteral("Daily sync"), false, 1,
         {QStringLiteral("sync 2"), kPopoverShouldClose, kTaskChanged}},
        {"later-day", 16, QStringLiteral("Daily sync"), false, 1,
         {QStringLiteral("sync 2"), kPopoverShouldClose, kTaskChanged}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // For series cases, a fresh series is inserted per case, because deleteEvents clears it at
        // the end of the case.
        const TaskPtr series = c.day ? dailySeries(QStringLiteral("Stand-up")) : TaskPtr();
        const TaskPtr item = c.day ? occurrenceOn(series, c.day)
                                   : event(QStringLiteral("Check-up"), localDate(2014, 1, 17, 10), localDate(2014, 1, 17, 10));
        ASSERT_NE(item, nullptr);
        // The link and the row belong to the stored series, since occurrences are filled in rather
        // than read from rows. The row is then loaded from the occurrence itself, so Done sees
        // that occurrence's day.
        auto* row = hostRow<EventLinkDetailView>(c.day ? series : item, c.reload);
        row->loadDataFromEvent(item);
        // Clears calls made while hosting, so the reload check sees only calls made by Done.
        m_mainView->clearCalls();
        row->title()->setStringValue(c.title);
        row->doneBtn()->performClick();
        EXPECT_EQ(posts(), c.posts);
        // An empty title is stored as the localized untitled text.
        const QString expectedName =
            c.title.isEmpty() ? TextTable::localizedString(QStringLiteral("untitledText")) : c.title;
        EXPECT_EQ(countNamed(expectedName), c.namedRowsAfter);
        // The single event opens with its start equal to its end, for example 10:00 to 10:00 on
        // the 17th. Done stores the default event duration instead.
        if (c.day == 0) {
            const TaskPtr stored = reread(item);
            EXPECT_EQ(stored->endTime().timeIntervalSinceDate(stored->startTime()),
                      double(setting().durationDefEventVal()) * 60)
                << "a start equal to the end gets the default duration";
        }
        if (c.day == 13) {
            EXPECT_EQ(reread(series)->taskName(), c.title) << "the whole series";
        }
        // Editing the occurrence on the 16th leaves the series' name unchanged and ends its
        // repeats on the 15th, so the new name belongs to the part that starts on the 16th.
        if (c.day == 16) {
            EXPECT_EQ(reread(series)->taskName(), QStringLiteral("Stand-up")) << "the series before it stays";
            EXPECT_EQ(Utilities::compareDateNoTime(reread(series)->repeatEndDate(), localDate(2014, 1, 15)), 0);
        }
        // The reload call is logged as the item's key on both sides of the equals sign.
        if (c.reload) {
            const QString key = QString::number(item->primaryKey());
            EXPECT_TRUE(m_mainView->calls().contains(QStringLiteral("reload %1=%1").arg(key)));
        }
        deleteEvents();
        m_posts.clear();
    }
}

// Done on a task row stores the duration chosen from the menu or the custom fields and the due
// date or its absence. It makes the store call that fits the task's identifier and category, and
// refreshes the main view.
TEST_F(InPlaceEditorsTest, TaskRowDurationsDueDatesAndTheSystemCalendar)
{
    // The none case puts its task in this category. With it, Done's last store call is deleteTask
    // and the stored identifier is emptied.
    CalendarPtr eventsOnly = addCategory();
    eventsOnly->setTaskOrEvent(2);
    ASSERT_TRUE(eventsOnly->dehydrate());
    // The cases: a stored 100 minutes opens on item 8 as 1 h 40 and is inserted; 1 h 45 stores 105
    // and updates because an identifier exists; 0 h 0 stores the default 15; item 0 stores no
    // duration, still with 15 as the value.
    struct Case {
        const char* name;
        qint64 storedDuration;  // 0: none
        int chooseIndex;        // -1 keeps what the row opened on
        qint64 hours, minutes;
        bool dueOn;
        qint64 category;
        QString uid;
        qint64 hasDurationAfter, durationAfter;
        QString storeCall;
    } cases[] = {
        {"opens-custom", 100, -1, -1, -1, true, 1, QString(), 1, 100, QStringLiteral("insertTask")},
        {"custom-1h45", 30, 8, 1, 45, false, 1, QStringLiteral("uid-1"), 1, 105, QStringLiteral("updateTask")},
        {"custom-zero", 30, 8, 0, 0, false, 1, QString(), 1, 15, QStringLiteral("insertTask")},
        {"none", 60, 0, -1, -1, false, -1, QStringLiteral("uid-2"), 0, 15, QStringLiteral("deleteTask")},
    };
    // Both the zero custom duration and the none case fall back to this 15.
    setting().setDurationDefTaskVal(15);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 category = c.category < 0 ? eventsOnly->primaryKey() : c.category;
        const TaskPtr item = task(QStringLiteral("Report"), [&](Task& t) {
            t.setStartTime(localDate(2014, 1, 15, 9));
            t.setDueEnd(localDate(2014, 1, 17, 18));
            t.setHasDue(1);
            t.setHasDuration(c.storedDuration ? 1 : 0);
            // A task without a duration still carries the default 15, so the none case can compare
            // against 15.
            t.setDuration(c.storedDuration ? c.storedDuration : 15);
            t.setCalendarId(category);
            t.setICalUID(c.uid);
        });
        // Each case adds a new task and links it, so the root's page gains one row per case.
        auto* row = hostRow<TaskLinkDetailView>(item, true);
        if (c.storedDuration == 100) {
            EXPECT_EQ(row->durationBtn()->indexOfSelectedItem(), 8);
            EXPECT_FALSE(row->durationOther()->isHidden());
            EXPECT_EQ(row->durationOther()->getHours(), 1);
            EXPECT_EQ(row->durationOther()->getMinutes(), 40);
            saveScreenshot(row, QStringLiteral("task-row-custom-duration-due"));
        }
        // chooseIndex -1 keeps the item the row opened on.
        if (c.chooseIndex >= 0) {
            ASSERT_TRUE(row->durationBtn()->performClickOnItem(c.chooseIndex));
        }
        if (c.hours >= 0) {
            row->durationOther()->setHours(c.hours);
            row->durationOther()->setMins(c.minutes);
        }
        // Turning due off makes Done store the due end equal to the start, and hasDue 0.
        if (!c.dueOn) row->hasDueBtn()->performClick();
        // Both recorders are cleared so last() and contains() see only Done's calls.
        m_store->clearCalls();
        m_mainView->clearCalls();
        row->doneBtn()->performClick();
        const TaskPtr stored = reread(item);
        EXPECT_EQ(stored->hasDuration(), c.hasDurationAfter);
        EXPECT_EQ(stored->duration(), c.durationAfter);
        EXPECT_EQ(stored->hasDue(), c.dueOn ? 1 : 0);
        // With due off, the stored due end is compared with the stored start, not with a fixed
        // date.
        EXPECT_EQ(stored->dueEnd(), c.dueOn ? localDate(2014, 1, 17, 18) : stored->startTime());
        ASSERT_FALSE(m_store->calls().isEmpty());
        EXPECT_EQ(m_store->calls().last().operation, c.storeCall);
        // A deleteTask call comes with the task's identifier being cleared in storage.
        if (c.storeCall == QStringLiteral("deleteTask")) {
            EXPECT_TRUE(stored->iCalUID().isEmpty());
        }
        const QString key = QString::number(item->primaryKey());
        // Done both moves the item to the top and reloads it in the main view, yet posts only the
        // sync and never closes the popover.
        EXPECT_TRUE(m_mainView->calls().contains(QStringLiteral("moveToTop %1").arg(key)));
        EXPECT_TRUE(m_mainView->calls().contains(QStringLiteral("reload %1=%1").arg(key)));
        EXPECT_EQ(posts(), std::vector<QString>{QStringLiteral("sync 2")});
    }
}

// Reveal closes the popover without an alert, and Done on a task deleted underneath its row stores
// and posts nothing.
TEST_F(InPlaceEditorsTest, RevealAndDoneOnAGoneItemBringNoAlertAndStoreNothing)
{
    const TaskPtr hidden = task(QStringLiteral("Hidden"));
    auto* row = hostRow<TaskLinkDetailView>(hidden, false);
    // Reveal asks the main view to show the item in the task list, then in the category list, in
    // that order.
    row->revealBtn()->performClick();
    EXPECT_TRUE(m_alerts.requests().isEmpty());
    EXPECT_EQ(posts(), std::vector<QString>{kPopoverShouldClose});
    EXPECT_EQ(m_mainView->calls().filter(QStringLiteral("reveal")),
              (QStringList{QStringLiteral("reveal taskList %1").arg(hidden->primaryKey()),
                           QStringLiteral("reveal categoryList %1").arg(hidden->primaryKey())}));

    // The link list's own reveal tells a deleted item by its missing row.
    EXPECT_TRUE(LinkListTableView::isItemReachable(hidden));
    // Once the row is gone from the database, isItemReachable reports false for the same in-memory
    // item.
    ASSERT_TRUE(reread(hidden)->deleteFromDatabase());
    EXPECT_FALSE(LinkListTableView::isItemReachable(hidden));

    // A second row on a new task, read back through the row so the exact object it shows is the
    // one deleted.
    auto* again = hostRow<TaskLinkDetailView>(task(QStringLiteral("Gone")), false);
    const TaskPtr gone = again->task();
    ASSERT_TRUE(reread(gone)->deleteFromDatabase());
    // Lets work queued by the delete run before Done is clicked.
    QCoreApplication::processEvents();
    m_posts.clear();
    // With the task gone, Done must neither insert it again nor post anything. The failure message
    // prints the log.
    again->doneBtn()->performClick();
    EXPECT_EQ(countNamed(QStringLiteral("Gone")), 0);
    EXPECT_TRUE(posts().empty()) << m_posts.join(QLatin1Char(',')).toStdString();
}

}  // namespace InPlaceEditorsTests
