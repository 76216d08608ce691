// Drags from and drops on an outline: where a pointer drops (between rows as
// a child index of a parent, or onto a row), the data source's judgement of
// each position, and drags started from rows.
#include "DragSource.h"
#include "OutlineView.h"
#include "ScopedOverride.h"
#include "TableRowView.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace {

// The one type the outline registers for drops; each row's payload is written under it, and
// acceptDrop reads the dropped bytes back from it.
const QString rowType = QStringLiteral("application/x-zoravel-test-row");

// A header (18 high) with two items, then a loose item; items 30 high.
// Drops are allowed between rows only, and recorded.
class DropOutline : public OutlineView {
public:
    DropOutline() : OutlineView(QRectF(0, 0, 200, 400))
    {
        setRowHeight(30);
        // Zero spacing keeps the rows touching, giving header 0–18, a 18–48, b 48–78 and loose
        // 78–108, the ranges the drop tests name their y values by.
        setVerticalSpacing(0);
        header = make();
        a = make();
        b = make();
        loose = make();
        // The root is keyed by nullptr; the map is filled before reloadData because the
        // data-source methods below read it.
        children[nullptr] = {header, loose};
        children[header] = {a, b};
        registerForDraggedTypes({rowType});
        reloadData();
        // Expands from the root so the header's children show as rows; the second test asserts
        // four rows in all.
        expandItem(nullptr, true);
    }
    ~DropOutline() override
    {
        // Rows are freed through owned, not children, so each is deleted once even though it also
        // appears in the map.
        for (TableRowView* row : owned) delete row;
    }
    TableRowView* make()
    {
        auto* row = new TableRowView();
        owned.push_back(row);
        return row;
    }
    int numberOfChildrenOfItem(TableRowView* item) const override
    {
        // find rather than at: a, b and loose have no entry and report zero children instead of
        // throwing.
        const auto found = children.find(item);
        return found == children.end() ? 0 : int(found->second.size());
    }
    // at() throws std::out_of_range for a parent with no entry, so only the root and the header
    // can be asked for a child.
    TableRowView* childOfItem(int index, TableRowView* item) const override { return children.at(item)[std::size_t(index)]; }
    bool isItemExpandable(TableRowView* item) const override { return item == header; }
    // 18 for the header and the 30 set as rowHeight for the rest, which gives the ranges listed in
    // the constructor.
    double heightOfRowByItem(TableRowView* item) const override { return item == header ? 18 : rowHeight(); }

    std::unique_ptr<QMimeData> pasteboardWriterForItem(TableRowView* item) override
    {
        // No payload for the header, so dragging it starts no drag; the third drag in the last
        // test relies on this.
        if (item == header) return nullptr;
        auto payload = std::make_unique<QMimeData>();
        // The payload is the dragged row's index as decimal text: loose, at row 3, gives "3".
        payload->setData(rowType, QByteArray::number(rowForItem(item)));
        return payload;
    }
    unsigned validateDrop(const DraggingInfo&, TableRowView* item, int childIndex) override
    {
        // Every position the outline asks about is kept in order, so a test can read the last one
        // judged.
        validated.push_back({item, childIndex});
        // A child index of -1 means onto a row, which is refused; any gap between rows is allowed
        // as a generic operation.
        return childIndex < 0 ? DragOperationNone : DragOperationGeneric;
    }
    bool acceptDrop(const DraggingInfo& info, TableRowView* item, int childIndex) override
    {
        // Always agrees, so a refusal can only come from validateDrop; the payload is kept to
        // check what arrived.
        accepted.push_back({item, childIndex});
        droppedPayload = info.draggingPasteboard().data(rowType);
        return true;
    }

    TableRowView *header, *a, *b, *loose;
    std::map<TableRowView*, std::vector<TableRowView*>> children;
    std::vector<TableRowView*> owned;
    // validated holds every judged position, accepted only the drops performed.
    std::vector<DropPosition> validated;
    std::vector<DropPosition> accepted;
    QByteArray droppedPayload;
};

Event mouseAt(const View& view, const QPointF& point, EventType type)
{
    Event event;
    event.type = type;
    // Only a press counts as one click; a drag event carries none.
    event.clickCount = type == EventType::LeftMouseDown ? 1 : 0;
    // Points are given in the view's coordinates and converted, as a window would deliver them.
    event.locationInWindow = view.convertPointToWindow(point);
    return event;
}

}  // namespace

// Rows are (top, height) pairs, and a spot is a row index plus whether the pointer is on that row.
// A row's outer quarter at each edge drops between rows. For row 0 (0–40), y below 10 is the gap
// before row 0, 10 up to 30 is onto it, and 30 already gives the gap before row 1. The gap 80–90
// also counts as before the next row, and anything past the last row gives index 3, one past the
// end.
TEST(OutlineViewDrop, APointerNearARowEdgeDropsBetweenRowsAndInTheMiddleOntoTheRow)
{
    // Rows of 40 with a gap of 10 between the second and the third.
    const std::vector<std::pair<double, double>> rows{{0, 40}, {40, 40}, {90, 40}};
    const struct {
        double y;
        OutlineView::DropSpot spot;
    } cases[] = {
        {-5, {0, false}},  {0, {0, false}},   {9.9, {0, false}},  {10, {0, true}},  {29.9, {0, true}},
        {30, {1, false}},  {45, {1, false}},  {60, {1, true}},    {75, {2, false}}, {85, {2, false}},
        {99, {2, false}},  {100, {2, true}}, {110, {2, true}},  {125, {3, false}},  {500, {3, false}},
    };
    for (const auto& c : cases) EXPECT_EQ(OutlineView::dropSpotForY(rows, c.y), c.spot) << c.y;
    // With no rows at all the drop goes to the gap at index 0.
    EXPECT_EQ(OutlineView::dropSpotForY({}, 12), (OutlineView::DropSpot{0, false}));
    // NaN compares false with every bound, yet still lands at index 0 and not onto a row.
    EXPECT_EQ(OutlineView::dropSpotForY(rows, std::nan("")), (OutlineView::DropSpot{0, false}));
}

// Traced through the constructor's ranges with quarter-height edges. 9 lies in the header's middle
// (4.5–13.5), so it is onto the header with -1. 46 lies in a's lower quarter (40.5–48), the gap
// before b, which is index 1 of header. 80 is in loose's upper quarter, index 1 of the root. 107
// and 300 fall after loose, with no row below, so they give the root's child count, 2.
TEST(OutlineViewDrop, TheGapIsAChildIndexOfTheParentOfTheRowBelowIt)
{
    DropOutline outline;
    ASSERT_EQ(outline.numberOfRows(), 4);  // header 0-18, a 18-48, b 48-78, loose 78-108
    using P = OutlineView::DropPosition;
    const struct {
        double y;
        P position;
    } cases[] = {
        {1, {nullptr, 0}},         {9, {outline.header, -1}}, {20, {outline.header, 0}}, {33, {outline.a, -1}},
        {46, {outline.header, 1}}, {80, {nullptr, 1}},        {100, {outline.loose, -1}}, {107, {nullptr, 2}},
        {300, {nullptr, 2}},
    };
    // x is arbitrary; only y chooses the position.
    for (const auto& c : cases) EXPECT_EQ(outline.dropPositionForPoint(QPointF(20, c.y)), c.position) << c.y;
}

TEST(OutlineViewDrop, ARowDraggedOverTheOutlineIsJudgedAtEachPositionAndDroppedOnlyWhereAllowed)
{
    DropOutline outline;
    std::vector<std::pair<bool, bool>> answers;  // move accepted, drop accepted
    QPointF dropAt;
    // Replaces the real drag loop: the runner sends enter, move and drop straight to the outline
    // at dropAt and records whether the move and the drop were accepted, reporting a generic
    // outcome only for an accepted drop.
    ScopedOverride dragging(&DragSource::setRunner, [&](DragSource::Drag& drag) {
        // toPoint rounds, which leaves the whole-number drop points unchanged.
        const QPoint at = dropAt.toPoint();
        QDragEnterEvent enter(at, Qt::MoveAction, drag.payload.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&outline, &enter);
        QDragMoveEvent move(at, Qt::MoveAction, drag.payload.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&outline, &move);
        QDropEvent drop(QPointF(at), Qt::MoveAction, drag.payload.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&outline, &drop);
        answers.emplace_back(move.isAccepted(), drop.isAccepted());
        return DragSource::Outcome{drop.isAccepted() ? DragOperationGeneric : DragOperationNone, {}};
    });
    // A press at the row's centre, then a drag 8 below it, starts the drag; dropAt is set first
    // because the runner reads it.
    const auto dragRow = [&](int row, const QPointF& to) {
        dropAt = to;
        const QPointF from = outline.rectOfRow(row).center();
        outline.mouseDown(mouseAt(outline, from, EventType::LeftMouseDown));
        outline.mouseDragged(mouseAt(outline, from + QPointF(0, 8), EventType::LeftMouseDragged));
    };

    // Loose is row 3, so its payload is "3"; y 20 is in a's upper quarter, the gap at index 0 of
    // the header.
    dragRow(3, QPointF(20, 20));  // the loose item into the header, before a
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers.back(), std::make_pair(true, true));
    ASSERT_EQ(outline.accepted.size(), 1u);
    EXPECT_EQ(outline.accepted.back(), (OutlineView::DropPosition{outline.header, 0}));
    EXPECT_EQ(outline.droppedPayload, QByteArray("3"));

    // y 33 is a's middle, onto a, so validateDrop answers none and both the move and the drop are
    // refused.
    dragRow(1, QPointF(20, 33));  // onto a row: refused while moving and at the drop
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers.back(), std::make_pair(false, false));
    EXPECT_EQ(outline.accepted.size(), 1u) << "a refused drop is not performed";
    EXPECT_EQ(outline.validated.back(), (OutlineView::DropPosition{outline.a, -1}));

    // Without a payload the runner is never called, so the answer count stays at two.
    dragRow(0, QPointF(20, 107));  // the header gives no payload: no drag
    EXPECT_EQ(answers.size(), 2u);
    // A move without a press on a row starts nothing either.
    outline.mouseDragged(mouseAt(outline, QPointF(20, 40), EventType::LeftMouseDragged));
    EXPECT_EQ(answers.size(), 2u);
}
