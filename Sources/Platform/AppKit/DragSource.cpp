/*
 * Runs this program's drags one at a time, through a QDrag or an installed runner, and keeps a
 * single session in function-local statics that targets read while the drag runs. beginDrag sets
 * the session, runs the drag, clears it, tells the source the result, then runs the jobs that
 * afterDrag and whenPointerIsFree queued meanwhile. Job queueing depends on that order: while a
 * session is set, jobs wait rather than run.
 */
#include "DragSource.h"

#include "Event.h"
#include "Screen.h"
#include "View.h"

#include <QCursor>
#include <QDebug>
#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QPixmap>
#include <QTimer>

#include <optional>
#include <utility>
#include <vector>

namespace {

// The payload's ownership passes to QDrag, and exec blocks in Qt's own drag loop until the drop.
// Its action maps back through operationOf, and the pointer is read after the drop.
DragSource::Outcome runQtDrag(DragSource::Drag& drag)
{
    // Held as a QPointer so that a QDrag destroyed along with its view reads as null afterwards.
    const QPointer<QDrag> qtDrag = new QDrag(drag.view);
    qtDrag->setMimeData(drag.payload.release());
    qtDrag->setPixmap(QPixmap::fromImage(drag.image));
    qtDrag->setHotSpot(drag.hotSpot.toPoint());  // logical points, like the pixmap
    const Qt::DropAction action = qtDrag->exec(DragSource::dropActionsOf(drag.operationMask));
    // The drag may outlive its view (a drop that rebuilt the view's parent):
    // QDrag's parent is the view, so it goes with it or here.
    if (qtDrag) qtDrag->deleteLater();
    return {DragSource::operationOf(action, drag.operationMask), Screen::fromQt(QPointF(QCursor::pos()))};
}

DragSource::Runner& runner()
{
    static DragSource::Runner current;
    return current;
}

// A set optional is what marks a drag as running, for every function here.
std::optional<DragSession>& session()
{
    static std::optional<DragSession> current;
    return current;
}

std::vector<std::function<void()>>& jobsAfterDrag()
{
    static std::vector<std::function<void()>> jobs;
    return jobs;
}

// Ends the session however the runner leaves.
struct SessionScope {
    // The destructor resets the session even when the runner throws.
    explicit SessionScope(DragSession value) { session() = std::move(value); }
    ~SessionScope() { session().reset(); }
    SessionScope(const SessionScope&) = delete;
    SessionScope& operator=(const SessionScope&) = delete;
};

}  // namespace

DraggingSource::~DraggingSource() = default;

unsigned DragSource::beginDrag(View* view, DraggingSource* source, std::unique_ptr<QMimeData> payload,
                               const QImage& image, const QPointF& imageOrigin, const Event& mouseDown,
                               unsigned operationMask)
{
    // Refusals happen before the session is set, so no source is told and no queued job runs.
    if (session()) {
        qWarning() << "A drag was started while another runs; it is refused";
        return DragOperationNone;
    }
    if (!view || !payload || image.isNull()) {
        qWarning() << "A drag without a view, a payload or an image is refused";
        return DragOperationNone;
    }

    // The image's top-left corner and the pointer, in the widget's own
    // top-left coordinates, give the hot spot.
    const QSizeF imageSize = image.deviceIndependentSize();
    // A flipped view has y down, so the top is the origin less the height: origin (10, 40) with
    // height 30 gives top-left (10, 10). Unflipped, y goes up and the top is origin.y plus the
    // height.
    const QPointF imageTopLeft = view->isFlipped() ? QPointF(imageOrigin.x(), imageOrigin.y() - imageSize.height())
                                                   : QPointF(imageOrigin.x(), imageOrigin.y() + imageSize.height());
    const QPointF pointer = view->convertPointFromWindow(mouseDown.locationInWindow);
    const QPointF hotSpot = view->toQt(pointer) - view->toQt(imageTopLeft);

    Drag drag{view, std::move(payload), image, hotSpot, operationMask};
    const QPointer<View> alive(view);
    Outcome outcome;
    {
        SessionScope scope(DragSession{alive, imageSize, hotSpot, operationMask});
        // Copied, so that setRunner called during the drag cannot destroy the runner that is
        // running.
        const Runner run = runner();
        outcome = run ? run(drag) : runQtDrag(drag);
    }
    // Example: a mask of Copy|Move (17) with a reported Link (2) gives 2 & 17 = 0, which differs
    // from 2, so it becomes none.
    if ((outcome.operation & operationMask) != outcome.operation) {
        qWarning() << "A drag ended with an operation it did not allow; taken as none";
        outcome.operation = DragOperationNone;
    }
    // The scope has already closed here: inside draggingEnded no session is current, and afterDrag
    // runs its job at once.
    if (alive && source) source->draggingEnded(outcome.screenPoint, outcome.operation);
    // In order; a job may queue another, which runs now too.
    while (!jobsAfterDrag().empty()) {
        // Each pass takes the whole queue, so jobs queued by running jobs land in a fresh vector
        // for the next pass.
        std::vector<std::function<void()>> jobs = std::exchange(jobsAfterDrag(), {});
        for (const std::function<void()>& job : jobs) job();
    }
    return outcome.operation;
}

void DragSource::afterDrag(std::function<void()> job)
{
    if (!job) return;
    if (!session()) {
        job();
        return;
    }
    jobsAfterDrag().push_back(std::move(job));
}

static std::function<bool()>& buttonIsDownStandIn()
{
    static std::function<bool()> answer;
    return answer;
}

bool DragSource::buttonIsDown()
{
    if (const std::function<bool()>& standIn = buttonIsDownStandIn()) return standIn();
    return QGuiApplication::mouseButtons() != Qt::NoButton;
}

void DragSource::setButtonIsDownForTesting(std::function<bool()> answer)
{
    buttonIsDownStandIn() = std::move(answer);
}

void DragSource::whenPointerIsFree(std::function<void()> job)
{
    if (!job) return;
    if (session()) {
        // The wait starts only once the drag is over, re-entering with no session.
        afterDrag([job = std::move(job)]() mutable { whenPointerIsFree(std::move(job)); });
        return;
    }
    struct Wait {
        static void until(std::function<void()> job, int triesLeft)
        {
            if (!buttonIsDown() || triesLeft <= 0) {
                // A drag may have begun during the polling; the job then waits for it.
                if (session())
                    afterDrag(std::move(job));
                else
                    job();
                return;
            }
            // 200 tries at 50 ms caps the wait at ten seconds.
            QTimer::singleShot(50, qApp, [job = std::move(job), triesLeft]() mutable { until(std::move(job), triesLeft - 1); });
        }
    };
    Wait::until(std::move(job), 200);
}

void DragSource::cancelDrag()
{
    // With a runner installed, nothing is cancelled here.
    if (session() && !runner()) QDrag::cancel();
}

const DragSession* DragSource::currentSession()
{
    // Points into the static optional; it is valid only until the session resets.
    return session() ? &*session() : nullptr;
}

View* DragSource::currentSource()
{
    return session() ? session()->source.data() : nullptr;
}

void DragSource::setRunner(Runner newRunner)
{
    runner() = std::move(newRunner);
}

Qt::DropActions DragSource::dropActionsOf(unsigned operationMask)
{
    Qt::DropActions actions;
    if (operationMask & DragOperationCopy) actions |= Qt::CopyAction;
    if (operationMask & DragOperationLink) actions |= Qt::LinkAction;
    // Qt has one move action, so Generic and Move both ask for it.
    if (operationMask & (DragOperationGeneric | DragOperationMove)) actions |= Qt::MoveAction;
    return actions;
}

unsigned DragSource::operationOf(Qt::DropAction action, unsigned operationMask)
{
    unsigned operation = DragOperationNone;
    switch (action) {
    case Qt::CopyAction: operation = DragOperationCopy; break;
    case Qt::LinkAction: operation = DragOperationLink; break;
    case Qt::MoveAction:
    case Qt::TargetMoveAction:
        // A move reads as Generic when the mask allows Generic. The mask 4 gives 4, and the mask
        // 16 gives 16.
        operation = (operationMask & DragOperationGeneric) ? DragOperationGeneric : DragOperationMove;
        break;
    default: break;
    }
    // A result outside the mask is dropped: CopyAction with the mask 4 gives 1 & 4 = 0, which is
    // none.
    return (operation & operationMask) ? operation : DragOperationNone;
}
