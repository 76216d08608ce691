// Dragging rows of the task list and dropping items on it: the order values
// a reorder or a conversion leaves, the question a filtered list asks, and
// the drags that are refused. Drags are played as constructed enter, move
// and drop events, as the real drag loop does not run offscreen.
#include "TaskListPaneFixture.h"

#include "DragSource.h"
#include "KeyedArchive.h"
#include "../Model/Notifications.h"
#include "Screenshot.h"
#include "Setting.h"
#include "ZVWSync.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>

namespace {

// Which of the three constructed events the list accepted, filled in order by play.
struct Played {
    bool entered = false;
    bool moved = false;
    bool dropped = false;
};

// Counts every task-order announcement and keeps a second view from which items are dragged as if
// from elsewhere in the program.
class TaskListDropTest : public TaskPaneTest {
protected:
    void SetUp() override
    {
        TaskPaneTest::SetUp();
        // Each test compares m_orderPosts with its value before acting, so every post counts,
        // including the ones a drop makes when no order changes.
        NotificationCenter::defaultCenter().addObserver(&m_orderObserver, kTaskOrderChanged, nullptr,
                                                        [this](const Notification&) { ++m_orderPosts; });
        m_otherView = std::make_unique<View>(QRectF(0, 0, 100, 100));
    }
    void TearDown() override
    {
        // The runner captures this fixture and a Played on the caller's stack, so it is cleared
        // before either can go away.
        DragSource::setRunner({});
        NotificationCenter::defaultCenter().removeObserver(&m_orderObserver);
        m_otherView.reset();
        TaskPaneTest::TearDown();
    }

    // Tasks named as given with the orders 1, 2, ..., listed without headers.
    TaskList rows(const QStringList& names)
    {
        // ordered is called with a counter that starts at 0, so for {"T1", "T2", "T3"} the stored
        // orders are 1, 2 and 3. The pane is then reloaded so the list shows the new rows.
        TaskList made;
        qint64 order = 0;
        for (const QString& name : names) made << ordered(name, ++order);
        pane().reloadTaskIfNeeded();
        return made;
    }

    // The point of the gap before a row of the list (past the last: after it),
    // or the middle of a row.
    QPointF gapBefore(int row)
    {
        // For a row past the last, the point is 2 pixels above the bottom edge of the last row.
        // Otherwise it is 2 pixels below the top edge of the row. Both points sit against an edge,
        // while middleOf lands on the row itself.
        if (row >= list().numberOfRows()) return list().rectOfRow(list().numberOfRows() - 1).bottomLeft() + QPointF(20, -2);
        return list().rectOfRow(row).topLeft() + QPointF(20, 2);
    }
    QPointF middleOf(int row) { return list().rectOfRow(row).center(); }

    // Plays enter, move and drop of the payload at the list's point.
    Played play(const QMimeData* payload, const QPointF& at)
    {
        Played played;
        const QPoint point = at.toPoint();
        QDragEnterEvent enter(point, Qt::MoveAction, payload, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&list(), &enter);
        // An enter counts only when it is accepted and its action is not IgnoreAction, so both are
        // checked.
        played.entered = (enter.isAccepted() && enter.dropAction() != Qt::IgnoreAction);
        QDragMoveEvent move(point, Qt::MoveAction, payload, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&list(), &move);
        // A move refused here is how the list turns away a drop onto a row or a shared event.
        played.moved = move.isAccepted();
        QDropEvent drop(QPointF(point), Qt::MoveAction, payload, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&list(), &drop);
        played.dropped = drop.isAccepted();
        // Runs the work the drop posted, so the caller reads orders, rows and announcements after
        // it.
        QCoreApplication::sendPostedEvents();
        return played;
    }

    void installRunner(const QPointF& at, Played& played)
    {
        // Stands in for the drag loop. When a drag begins, the three events are played at once at
        // the chosen point, and the drag is reported as a generic operation only if the drop was
        // accepted.
        DragSource::setRunner([this, at, &played](DragSource::Drag& drag) {
            played = play(drag.payload.get(), at);
            return DragSource::Outcome{played.dropped ? DragOperationGeneric : DragOperationNone, {}};
        });
    }

    // Drags the row by a press and a move on it and drops it at the point.
    Played dragRow(int row, const QPointF& at)
    {
        Played played;
        installRunner(at, played);
        const QPointF from = middleOf(row);
        // The press and the drag 6 pixels lower start the list's own drag. That drag goes through
        // the installed runner, so played is filled in before mouseDragged returns.
        list().mouseDown(pressAt(from, 100 + row));
        Event drag = pressAt(from + QPointF(0, 6), 100.1 + row);
        drag.type = EventType::LeftMouseDragged;
        drag.clickCount = 0;
        list().mouseDragged(drag);
        // The first test reads the selected row afterwards and expects the dragged task.
        m_scheduler.advance(2);  // the pending single click
        return played;
    }

    // Drags the item from another view of the program; none: from outside it.
    Played dragFromElsewhere(const TaskPtr& item, const QPointF& at, bool fromThisProgram = true)
    {
        auto payload = std::make_unique<QMimeData>();
        Task::writeItemsToPasteboard(*payload, TaskList{item});
        return dragPayload(std::move(payload), at, fromThisProgram);
    }
    Played dragPayload(std::unique_ptr<QMimeData> payload, const QPointF& at, bool fromThisProgram = true)
    {
        // Without beginDrag the drag has no source in this program. The refusal test expects the
        // list to turn such a drag away at enter.
        if (!fromThisProgram) return play(payload.get(), at);
        Played played;
        installRunner(at, played);
        // A source whose end callback does nothing, as the tests only read what the runner
        // recorded.
        struct Ending : DraggingSource {
            void draggingEnded(const QPointF&, unsigned) override {}
        } ending;
        // A left-button single-click press serves as the event the drag starts from.
        Event press;
        press.type = EventType::LeftMouseDown;
        press.clickCount = 1;
        QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::gray);
        // The drag begins in m_otherView rather than in the list, so the list receives an item
        // from another view of the same program.
        DragSource::beginDrag(m_otherView.get(), &ending, std::move(payload), image, QPointF(0, 20), press,
                              DragOperationGeneric);
        return played;
    }

    // Reads the saved taskOrder column of the record rather than the in-memory value, so the tests
    // see what reached the database.
    qint64 storedOrder(const TaskPtr& item) { return storedColumn(item->primaryKey(), QStringLiteral("taskOrder")).toLongLong(); }
    std::vector<qint64> storedOrders(const TaskList& items)
    {
        std::vector<qint64> orders;
        for (const TaskPtr& item : items) orders.push_back(storedOrder(item));
        return orders;
    }

    QObject m_orderObserver;
    int m_orderPosts = 0;
    std::unique_ptr<View> m_otherView;
};

using Orders = std::vector<qint64>;

}  // namespace

// from is a row and to is a gap index. For "T1 below T4", row 0 goes to the gap after the last
// row: T1 takes order 4 and T2 to T4 shift up to 1 to 3. For "T3 above T2", T3 takes order 2 and
// T2 moves to 3.
TEST_F(TaskListDropTest, ARowDroppedElsewhereTakesTheOrderOfItsPlaceAndTheOthersShift)
{
    struct Case {
        const char* name;
        int from, to;
        Orders expected;  // of T1..T4
        bool autoSync = false;  // the move asks for a push as any edit does
    };
    const Case cases[] = {
        {"T1 below T4", 0, 4, {4, 1, 2, 3}},
        {"T3 above T2", 2, 1, {1, 3, 2, 4}},
        {"T4 above T1", 3, 0, {2, 3, 4, 1}},
        {"T2 below T3, automatic sync on", 1, 3, {1, 3, 2, 4}, true},
    };
    QList<qint64> pushRequests;
    struct Listener : QObject {
        ~Listener() override { NotificationCenter::defaultCenter().removeObserver(this); }
    } listener;
    NotificationCenter::defaultCenter().addObserver(&listener, kAutoSyncNotification, nullptr,
                                                    [&](const Notification& n) { pushRequests << n.objectAs<qint64>(); });
    const TaskList tasks = rows({"T1", "T2", "T3", "T4"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setting().setAutoZVWSync(c.autoSync ? 1 : 0);
        // Each case starts from orders 1 to 4 again, since the previous case saved its rotation.
        for (int i = 0; i < 4; ++i) {
            tasks[i]->setTaskOrder(i + 1);
            ASSERT_TRUE(tasks[i]->dehydrate());
        }
        pane().reloadTaskIfNeeded();
        const int posts = m_orderPosts;
        pushRequests.clear();
        const Played played = dragRow(c.from, gapBefore(c.to));
        EXPECT_TRUE(played.entered);
        EXPECT_TRUE(played.moved);
        EXPECT_TRUE(played.dropped);
        EXPECT_EQ(storedOrders(tasks), c.expected);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(tasks[i]->taskOrder(), c.expected[size_t(i)]) << "in memory, T" << i + 1;
        EXPECT_EQ(m_orderPosts, posts + 1);
        // With automatic sync on, exactly one push request is posted, carrying AutoSync::items.
        // With it off, none is posted.
        EXPECT_EQ(pushRequests, c.autoSync ? QList<qint64>{AutoSync::items} : QList<qint64>{});
        EXPECT_EQ(list().itemBeingDrag(), nullptr);
        // After the drop the dragged task stays the selected row.
        EXPECT_EQ(list().selectedItem() ? list().selectedItem()->task() : nullptr, tasks[c.from]);
    }
    setting().setAutoZVWSync(0);
    EXPECT_TRUE(m_alerts.requests().isEmpty()) << "the unfiltered list asks nothing";
}

// Dropping at row 1's own gap changes nothing and announces nothing, yet it still turns forced
// sorting off.
TEST_F(TaskListDropTest, ADropAtItsOwnPlaceChangesNoOrder)
{
    const TaskList tasks = rows({"T1", "T2", "T3"});
    pane().setForceSort(true);
    dragRow(1, gapBefore(1));
    EXPECT_EQ(storedOrders(tasks), (Orders{1, 2, 3}));
    EXPECT_FALSE(pane().forceSort()) << "any reorder drop clears the forced order";
    EXPECT_EQ(m_orderPosts, 0) << "at its own index nothing is announced";

    // The gap below the row leaves the same sequence, so the stored orders stay 1, 2, 3, but
    // unlike the own-gap drop this one posts an announcement.
    dragRow(1, gapBefore(2));  // the gap right below itself
    EXPECT_EQ(storedOrders(tasks), (Orders{1, 2, 3}));
    EXPECT_EQ(m_orderPosts, 1);
}

TEST_F(TaskListDropTest, HeadersTakeNoPartInTheRotation)
{
    const TaskPtr t1 = ordered(QStringLiteral("T1"), 1);
    const TaskPtr t2 = ordered(QStringLiteral("T2"), 2);
    const TaskPtr t3 = ordered(QStringLiteral("T3"), 3);
    // The rows are Monday's header, T1, T2, Tuesday's header and T3. The assertions check that 5
    // rows result and that row 3 is a header view.
    plan({{"monText", {t1, t2}}, {"tueText", {t3}}});
    pane().reloadTaskIfNeeded();
    ASSERT_EQ(list().numberOfRows(), 5);
    ASSERT_TRUE(qobject_cast<InfoListItemView*>(list().rootItems()[3]));

    // T3 moves from row 4 to the gap below the first header. Only the three tasks rotate: T3 takes
    // 1, T1 takes 2 and T2 takes 3, and the header at row 3 gets no order. T3's row then becomes
    // the second root item.
    dragRow(4, gapBefore(1));  // just below the first header
    EXPECT_EQ(storedOrders({t1, t2, t3}), (Orders{2, 3, 1}));
    EXPECT_EQ(list().rootItems()[1], list().rowOfItem(t3->primaryKey()));
}

TEST_F(TaskListDropTest, AReorderUnderAForcedOrderNumbersTheRowsAndThePassFollowsThem)
{
    // The order-change question is switched off, so the drop goes through without an alert.
    setting().setShowWarningChangeTaskOrder(0);
    QVariantMap hours;
    for (const QString& key : Setting::dayManagerKeys()) hours.insert(key, key.endsWith(QStringLiteral("EndTime")) ? 1020 : 540);
    setting().setDayManagers(hours);
    // The clock is fixed before the due dates, so C is due soonest, then B, then A.
    Clock::setFixed(localDate(2014, 1, 13, 7));
    const auto due = [](int day) {
        return [day](Task& t) {
            t.setHasDue(true);
            t.setDueEnd(localDate(2014, 1, day, 18));
            t.setHasDuration(true);
            t.setDuration(30);
        };
    };
    const TaskPtr a = ordered(QStringLiteral("A"), 1, due(20));
    const TaskPtr b = ordered(QStringLiteral("B"), 2, due(18));
    const TaskPtr c = ordered(QStringLiteral("C"), 3, due(16));
    chooseSegment(3);  // due, sooner first: C, B, A
    // Choosing segment 3 turns forced sorting on. The asserted Monday list is then C, B, A,
    // against the stored orders of 1, 2, 3 for A, B, C.
    ASSERT_TRUE(pane().forceSort());
    const QStringList monday = [&] {
        QStringList names;
        for (const TaskPtr& t : dataManager().sevenDaysTaskList()->value(TextTable::localizedString(QStringLiteral("monText"))))
            names << t->taskName();
        return names;
    }();
    EXPECT_EQ(monday, (QStringList{"C", "B", "A"}));
    ASSERT_EQ(list().numberOfRows(), 4);  // Monday's header, C, B, A

    // Dropping A at the top clears the forced order and numbers the rows as shown: A gets 1, C
    // gets 2 and B gets 3 in npSortOrder.
    dragRow(3, gapBefore(1));  // A to the top
    EXPECT_FALSE(pane().forceSort());
    EXPECT_EQ(a->npSortOrder(), 1);
    EXPECT_EQ(c->npSortOrder(), 2);
    EXPECT_EQ(b->npSortOrder(), 3);
    // After the timer resets, the recomputed Monday list follows npSortOrder rather than the due
    // sort.
    pane().resetTimer();
    QStringList after;
    for (const TaskPtr& t : dataManager().sevenDaysTaskList()->value(TextTable::localizedString(QStringLiteral("monText"))))
        after << t->taskName();
    EXPECT_EQ(after, (QStringList{"A", "C", "B"}));
}

TEST_F(TaskListDropTest, AFilteredListAsksFirstAndATickedCancelStopsTheQuestion)
{
    setting().setShowWarningChangeTaskOrder(1);
    // All three tasks are pinned and saved, so segment 2 lists them all and the list counts as
    // filtered.
    const TaskList tasks = rows({"T1", "T2", "T3"});
    for (const TaskPtr& t : tasks) {
        t->setIsPinned(true);
        ASSERT_TRUE(t->dehydrate());
    }
    chooseSegment(2);  // starred
    ASSERT_EQ(list().numberOfRows(), 3);

    // The second button is Cancel here, with the do-not-ask-again box ticked.
    m_alerts.scriptButton(AlertResponse::secondButton, true);
    dragRow(0, gapBefore(3));
    ASSERT_EQ(m_alerts.requests().size(), 1);
    const AlertRequest asked = m_alerts.requests().front();
    EXPECT_EQ(asked.messageText, TextTable::localizedString(QStringLiteral("changeTaskOrderText")));
    EXPECT_EQ(asked.informativeText, TextTable::localizedString(QStringLiteral("changeTaskOrderMessage")));
    EXPECT_EQ(asked.buttonTitles, (QStringList{TextTable::localizedString(QStringLiteral("okText")),
                                               TextTable::localizedString(QStringLiteral("cancelText"))}));
    EXPECT_TRUE(asked.showsSuppressionButton);
    EXPECT_EQ(storedOrders(tasks), (Orders{1, 2, 3})) << "Cancel keeps the order";
    EXPECT_EQ(m_orderPosts, 0);
    // Ticking the box while cancelling still turns the question off.
    EXPECT_EQ(setting().showWarningChangeTaskOrder(), 0);

    dragRow(0, gapBefore(3));  // no question any more
    EXPECT_EQ(m_alerts.requests().size(), 1);
    // No question this time, so T1 goes to the end: T1 takes 3 and T2 and T3 shift to 1 and 2.
    EXPECT_EQ(storedOrders(tasks), (Orders{3, 1, 2}));

    setting().setShowWarningChangeTaskOrder(1);
    m_alerts.scriptButton(AlertResponse::firstButton);
    // The rows are now T2, T3, T1. Moving T2 into the gap between T3 and T1 gives T2 order 2 and
    // T3 order 1, while T1 keeps 3.
    dragRow(0, gapBefore(2));  // T2 (now first) below T3
    EXPECT_EQ(m_alerts.requests().size(), 2);
    EXPECT_EQ(storedOrders(tasks), (Orders{3, 2, 1}));
}

TEST_F(TaskListDropTest, ANoteDroppedOnTheListBecomesATaskAtThatPlace)
{
    const TaskList tasks = rows({"T1", "T2", "T3", "T4", "T5"});
    const TaskPtr note = add(3, QStringLiteral("N"));
    qint64 largest = 0;
    // largest is read before the drop, because the converted task arrives with the next order
    // above every item's.
    for (const TaskPtr& item : dataManager().allTasksEventsAdes()) largest = std::max(largest, item->taskOrder());
    const Played played = dragFromElsewhere(note, gapBefore(0));
    EXPECT_TRUE(played.dropped);
    TaskPtr made;
    // The converted item is the task of type 1 that is not one of the five rows.
    for (const TaskPtr& item : dataManager().allTasksEventsAdes())
        if (item->taskType() == 1 && !tasks.contains(item)) made = item;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->taskType(), 1);
    EXPECT_EQ(storedOrder(made), 1);
    // The rotation runs over the orders 1 to 5 and largest + 1. The new task takes the first slot,
    // 1, and each task below takes the next value, so T5 ends on largest + 1.
    EXPECT_EQ(storedOrders(tasks), (Orders{2, 3, 4, 5, largest + 1})) << "T5 takes the order the new task came with";
    EXPECT_EQ(m_orderPosts, 1);

    // At the very end no order changes.
    pane().reloadTaskIfNeeded();
    const TaskPtr second = add(3, QStringLiteral("M"));
    const std::vector<qint64> before = storedOrders(tasks);
    // Dropped after the last row, the converted task already holds the largest order, so no row's
    // order moves. The drop is still announced once.
    EXPECT_TRUE(dragFromElsewhere(second, gapBefore(list().numberOfRows())).dropped);
    EXPECT_EQ(storedOrders(tasks), before);
    EXPECT_EQ(m_orderPosts, 2);
}

TEST_F(TaskListDropTest, ATaskFromAnotherViewIsReorderedWhenListedAndOtherwiseLeftAlone)
{
    const TaskList tasks = rows({"T1", "T2", "T3"});
    // T3 comes from another view and lands at the top, rotating the orders to T1 = 2, T2 = 3, T3 =
    // 1.
    EXPECT_TRUE(dragFromElsewhere(tasks[2], gapBefore(0)).dropped);
    EXPECT_EQ(storedOrders(tasks), (Orders{2, 3, 1}));
    EXPECT_EQ(m_orderPosts, 1);

    // With status 1 the task is not among the rows. Its drop is accepted but leaves every order,
    // its own 9 included, untouched and unannounced.
    const TaskPtr done = task(QStringLiteral("Done"), [](Task& t) {
        t.setStatus(1);
        t.setTaskOrder(9);
    });
    pane().reloadTaskIfNeeded();
    EXPECT_TRUE(dragFromElsewhere(done, gapBefore(0)).dropped) << "accepted";
    EXPECT_EQ(storedOrders(tasks), (Orders{2, 3, 1}));
    EXPECT_EQ(storedOrder(done), 9);
    EXPECT_EQ(m_orderPosts, 1);
}

TEST_F(TaskListDropTest, ForeignUnreadableSharedAndChecklistDropsAndDropsOntoARowAreRefused)
{
    const TaskList tasks = rows({"T1", "T2", "T3"});
    const auto unchanged = [&](const char* what) {
        EXPECT_EQ(storedOrders(tasks), (Orders{1, 2, 3})) << what;
        EXPECT_EQ(m_orderPosts, 0) << what;
    };

    // From another program the list refuses the drag at enter.
    const Played foreign = dragFromElsewhere(tasks[2], gapBefore(0), false);
    EXPECT_FALSE(foreign.entered);
    EXPECT_FALSE(foreign.dropped);
    unchanged("from another program");

    // A point in the middle of a row is refused while moving, before any drop.
    const Played onto = dragRow(2, middleOf(0));
    EXPECT_FALSE(onto.moved);
    EXPECT_FALSE(onto.dropped);
    unchanged("onto a row");

    auto garbage = std::make_unique<QMimeData>();
    // Bytes under the archive type that do not read as an archive are refused at the drop. Plain
    // text is refused at enter.
    garbage->setData(KeyedArchive::mimeType, QByteArray("\x00\xff not an archive", 18));
    EXPECT_FALSE(dragPayload(std::move(garbage), gapBefore(0)).dropped);
    auto text = std::make_unique<QMimeData>();
    text->setText(QStringLiteral("T3"));
    EXPECT_FALSE(dragPayload(std::move(text), gapBefore(0)).entered);
    unchanged("damaged or foreign data");

    const TaskPtr shared = event(QStringLiteral("Shared"), localDate(2014, 1, 13, 14), localDate(2014, 1, 13, 15),
                                 [](Task& t) { t.setIsShared(true); });
    // A shared event is let in at enter but refused at move.
    const Played sharedDrag = dragFromElsewhere(shared, gapBefore(0));
    EXPECT_TRUE(sharedDrag.entered);
    EXPECT_FALSE(sharedDrag.moved) << "refused while it is dragged over the list";
    EXPECT_FALSE(sharedDrag.dropped);

    unchanged("a shared event");
    const TaskPtr item = add(2, QStringLiteral("Checklist item"));
    EXPECT_FALSE(dragFromElsewhere(item, gapBefore(0)).dropped);
    unchanged("a checklist item");

    // A task whose record went while it was dragged.
    const TaskPtr gone = task(QStringLiteral("Gone"));
    auto payload = std::make_unique<QMimeData>();
    Task::writeItemsToPasteboard(*payload, TaskList{gone});
    ASSERT_TRUE(gone->deleteFromDatabase());
    EXPECT_FALSE(dragPayload(std::move(payload), gapBefore(0)).dropped);
    unchanged("refused items");
    // None of these refusals raises an alert.
    EXPECT_TRUE(m_alerts.requests().isEmpty());
}

TEST_F(TaskListDropTest, PicturesOfTheListBeforeAndAfterAReorder)
{
    const TaskList tasks = rows({"Write the quarterly report", "Call the plumber", "Prepare the workshop slides",
                                 "Book the train to Lyon", "Renew the library card"});
    EXPECT_FALSE(saveScreenshot(&pane(), QStringLiteral("tasklist-before-reorder")).isEmpty());
    dragRow(3, gapBefore(0));  // the train to the top
    EXPECT_EQ(shown().front(), QStringLiteral("Book the train to Lyon"));
    // Row 3 moves to the top: it takes order 1 and the three rows above it shift down by one,
    // while the fifth row keeps 5.
    EXPECT_EQ(storedOrders(tasks), (Orders{2, 3, 4, 1, 5}));
    EXPECT_FALSE(saveScreenshot(&pane(), QStringLiteral("tasklist-after-reorder")).isEmpty());
}

TEST_F(TaskListDropTest, AReorderThatCannotBeSavedLeavesTheStoredOrderAndTheRowsAsTheyWere)
{
    const TaskList tasks = rows({"T1", "T2", "T3"});
    // Pinning and saving all three tasks lets the third case see all of them in the starred
    // segment.
    for (const TaskPtr& t : tasks) {
        t->setIsPinned(true);
        ASSERT_TRUE(t->dehydrate());
    }
    // With this question off, the event's conversion adds no alert of its own.
    setting().setShowWarningEvent2Task(0);
    const TaskPtr meeting = add(0, QStringLiteral("Meeting"), [](Task& t) {
        t.setStartTime(localDate(2014, 1, 13, 14));
        t.setEndTime(localDate(2014, 1, 13, 15));
    });
    // Any update of T3's record aborts. Every case below rotates T3's order, so each save fails
    // partway.
    exec(QStringLiteral("CREATE TRIGGER refuseOrders BEFORE UPDATE ON Tasks WHEN NEW.taskName='T3' "
                        "BEGIN SELECT RAISE(ABORT, 'full'); END"));
    const struct {
        const char* name;
        // For each question scripted here, one more alert is expected. A final OK answers the
        // failure alert.
        int questions;  // answered OK with the do-not-ask-again box ticked
        std::function<void()> act;
    } cases[] = {
        {"a row dragged", 0, [&] { dragRow(0, gapBefore(3)); }},
        {"an event dropped on the list", 0, [&] { dragFromElsewhere(meeting, gapBefore(0)); }},
        {"a row dragged in a filtered list", 1, [&] {
             chooseSegment(2);  // starred
             dragRow(0, gapBefore(3));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The warning is switched on again for each case, because the third case ticks the box.
        setting().setShowWarningChangeTaskOrder(1);
        // A fresh presenter per case, so its requests hold only this case's alerts.
        ScriptedAlertPresenter alerts;
        for (int question = 0; question < c.questions; ++question) alerts.scriptButton(AlertResponse::firstButton, true);
        alerts.scriptButton(AlertResponse::firstButton);
        c.act();
        // The failure is reported by exactly one alert, beyond any order question.
        EXPECT_EQ(alerts.requests().size(), 1 + c.questions) << "the person is told once";
        // Stored orders, in-memory orders and the shown rows all go back to 1, 2, 3.
        EXPECT_EQ(storedOrders(tasks), (Orders{1, 2, 3}));
        for (int i = 0; i < 3; ++i) EXPECT_EQ(tasks[i]->taskOrder(), i + 1) << "in memory, T" << i + 1;
        EXPECT_EQ(shown(), (QStringList{"T1", "T2", "T3"})) << "the rows follow the stored order again";
        EXPECT_EQ(m_orderPosts, 0);
        // The meeting keeps taskType 0, so the failed reorder also leaves it unconverted.
        EXPECT_EQ(queryInt(QStringLiteral("SELECT COUNT(*) FROM Tasks WHERE taskType=0 AND primaryKey=%1")
                               .arg(meeting->primaryKey())),
                  1)
            << "the event is not converted without its place";
        // The ticked box is undone with the failed save, both in memory and in the Settings table.
        EXPECT_EQ(setting().showWarningChangeTaskOrder(), 1) << "the question is asked again";
        EXPECT_EQ(queryInt(QStringLiteral("SELECT showWarningChangeTaskOrder FROM Settings")), 1);
    }
    // The trigger is dropped, so later updates of T3's record succeed.
    exec(QStringLiteral("DROP TRIGGER refuseOrders"));
}
