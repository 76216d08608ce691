/*
 * Opens an editor popover for an item beside a view on screen: an event, task or note editor, a
 * link list or the add-link page. Each request records itself, builds its page through a builder,
 * then shows the page in a lazily made popover that the main view is told about. Closing runs the
 * page's revert step and drops the popover. When the person closed it, data refresh is enabled
 * again and a delayed push of added items is scheduled. A shared list of live controllers lets a
 * page find the controller showing it, and any should-close notification closes each controller's
 * popover.
 */
#include "DetailViewController.h"
#include "AlertPresenter.h"

#include "CoreData.h"
#include "EventDetailView.h"
#include "MainViewAccess.h"
#include "NotificationCenter.h"
#include "Scheduler.h"
#include "Task.h"
#include "TextTable.h"
#include "View.h"

#include <QDebug>

namespace {
QList<DetailViewController*>& liveControllers()
{
    // Every constructed controller; the destructor takes each one out again.
    static QList<DetailViewController*> controllers;
    return controllers;
}
}  // namespace

DetailViewController* DetailViewController::showing(const View* page)
{
    if (!page) return nullptr;
    // The controller whose popover is showing this page; a controller whose popover closed is not
    // returned, even if the page matches.
    for (DetailViewController* controller : liveControllers())
        if (controller->m_customView == page && controller->m_popover && controller->m_popover->isShown())
            return controller;
    return nullptr;
}

DetailViewController* DetailViewController::forPage(View* page)
{
    if (DetailViewController* controller = showing(page)) return controller;
    // Otherwise a controller that is a direct child of the page, or a new one that the page owns
    // as its QObject parent.
    auto* own = page->findChild<DetailViewController*>(QString(), Qt::FindDirectChildrenOnly);
    return own ? own : new DetailViewController(page);
}

DetailViewController::DetailViewController(QObject* parent) : QObject(parent)
{
    // Registered so that showing() can find it; any should-close notification, from any sender,
    // closes its popover.
    liveControllers().append(this);
    // Once, for the controller's life: every open shows in the same place.
    NotificationCenter::defaultCenter().addObserver(this, Popover::shouldCloseNotification, nullptr,
                                                    [this](const Notification&) { shouldClose(); });
}

DetailViewController::~DetailViewController()
{
    liveControllers().removeAll(this);
    NotificationCenter::defaultCenter().removeObserver(this);
    m_reloadTimer.invalidate();
    if (m_popover) {
        // Disconnected first so the popover's close signals cannot reach a controller being
        // destroyed. The main view forgets the popover only if it still holds this one.
        disconnect(m_popover, nullptr, this, nullptr);
        MainViewAccess* mainView = MainViewAccess::current();
        if (mainView && mainView->popover() == m_popover) {
            mainView->setPopover(nullptr);
            mainView->setHasPopup(false);
        }
        // Deleted at once here, unlike in dropPopover.
        delete m_popover;
    }
}

void DetailViewController::editTask(const TaskPtr& item, View* positioningView)
{
    if (!item) {
        qWarning() << "An editor was asked for without an item";
        return;
    }
    const qint64 type = item->taskType();
    // Type 1 opens the task editor and type 0 the event editor, both on the links tab. The builder
    // captures by reference because open calls it before returning.
    open(type == 1 ? Request::TaskEditor : Request::EventEditor, item, positioningView, nullptr, true, [&] {
        if (type == 0) return makeEventEditor(item, positioningView);
        if (type == 1) {
            // The task editor comes from an installed maker; without one, nothing opens.
            if (const EditorPages::TaskEditorMaker& maker = EditorPages::taskEditorMaker()) return maker(item, positioningView);
            qInfo() << "The task editor is not installed; task" << item->primaryKey() << "opens nothing";
            return EditorContent{};
        }
        qWarning() << "No editor for an item of type" << type;
        return EditorContent{};
    });
}

void DetailViewController::editNote(const TaskPtr& note, View* positioningView, View* parent)
{
    if (!note) {
        qWarning() << "A note editor was asked for without a note";
        return;
    }
    open(Request::NoteEditor, note, positioningView, parent, true, [&] {
        NotePages* pages = NotePages::current();
        // Only type-3 items open the note editor.
        if (note->taskType() != 3) {
            qWarning() << "A note editor was asked for an item of type" << note->taskType();
            return EditorContent{};
        }
        if (!pages) return EditorContent{};
        // From the note's own text pane the details stand beside the pane's
        // parent; from a list row (or anything else) the editor stands at
        // the row.
        if (positioningView->inherits("NoteContentView")) {
            EditorContent content = pages->makeNoteDetailView(note, parent);
            if (!content.anchor) content.anchor = parent;
            return content;
        }
        return pages->makeNoteView(note, positioningView, parent);
    });
}

void DetailViewController::detailLink(const TaskPtr& item, View* positioningView)
{
    if (!item) {
        qWarning() << "A link list was asked for without an item";
        return;
    }
    // Link pages leave the content tab as it is.
    open(Request::Links, item, positioningView, nullptr, false, [&] {
        NotePages* pages = NotePages::current();
        return pages ? pages->makeLinkDetailView(item, positioningView) : EditorContent{};
    });
}

void DetailViewController::addLink(const TaskPtr& item, View* positioningView, int previousType)
{
    if (!item) {
        qWarning() << "The add-link page was asked for without an item";
        return;
    }
    open(Request::AddLink, item, positioningView, nullptr, false, [&] {
        NotePages* pages = NotePages::current();
        return pages ? pages->makeAddLinkView(item, positioningView, previousType) : EditorContent{};
    });
}

EditorContent DetailViewController::makeEventEditor(const TaskPtr& item, View* positioningView)
{
    auto* editor = new EventDetailView(QRectF(0, 0, eventEditorWidth, 100));
    editor->setType(1);
    editor->loadDataFromTask(item);
    // The editor loads the item's values and keeps the positioning view as its parent view.
    editor->setParentView(positioningView);
    QPointer<EventDetailView> guarded(editor);
    // The revert step holds only a QPointer, so it does nothing once the editor is gone.
    return EditorContent{editor, [guarded] {
                             if (guarded) guarded->revertInfo();
                         }};
}

void DetailViewController::open(Request request, const TaskPtr& item, View* positioningView, View* parent,
                                bool linksTab, const PageBuilder& build)
{
    // Recorded before any check, so the last request and the count change even when nothing opens.
    m_lastRequest = LastRequest{request, item, positioningView, parent};
    ++m_requestCount;
    if (!positioningView || !positioningView->isVisible()) {
        qWarning() << "An editor was asked for beside a view that is not on screen; nothing opens";
        return;
    }
    MainViewAccess* mainView = MainViewAccess::current();
    // The link section of the page about to load opens on its links tab.
    if (linksTab && mainView) mainView->setCurrentItemContentTab(2);

    EditorContent content = build();
    if (!content.view) {
        // Never an earlier item's page again: without a page nothing shows.
        qInfo() << "No page for this open of item" << item->primaryKey() << "; nothing shows";
        return;
    }

    // One popover per controller, reused across opens with its content replaced.
    makePopoverIfNeeded();
    if (mainView) mainView->setPopover(m_popover);
    m_popover->setContentView(content.view);
    m_customView = content.view;
    // The new page's revert step replaces the previous one.
    m_revertInfo = std::move(content.revertInfo);
    // Shown at the right edge of the page's anchor, or of the positioning view when the page gives
    // no anchor.
    m_popover->showRelativeToRect(QRectF(), content.anchor ? content.anchor : positioningView, RectEdge::MaxX);
    if (!m_popover->isShown()) {
        qWarning() << "The editor popover could not show";
        return;
    }
    // The main view counts a popup only once the popover really shows.
    if (mainView) mainView->setHasPopup(true);
}

void DetailViewController::makePopoverIfNeeded()
{
    if (m_popover) return;
    m_popover = new Popover(this);
    // Semitransient. Its will-show, did-show and did-close signals drive refresh blocking and
    // cleanup.
    m_popover->setBehavior(PopoverBehavior::Semitransient);
    connect(m_popover, &Popover::willShow, this, &DetailViewController::popoverWillShow);
    connect(m_popover, &Popover::didShow, this, &DetailViewController::popoverDidShow);
    connect(m_popover, &Popover::didClose, this, &DetailViewController::popoverDidClose);
}

void DetailViewController::dropPopover()
{
    if (!m_popover) return;
    Popover* popover = m_popover;
    // Cleared first so that makePopoverIfNeeded builds a fresh one next time, and disconnected so
    // the dying popover reports nothing more.
    m_popover = nullptr;
    disconnect(popover, nullptr, this, nullptr);
    // Later: this may run inside the popover's own close.
    popover->deleteLater();
}

void DetailViewController::shouldClose()
{
    MainViewAccess* mainView = MainViewAccess::current();
    // Marked first: the close below reports itself at once, and a close the
    // program asked for starts no delayed refresh.
    if (mainView) {
        mainView->setHasPopup(false);
        mainView->setIsManualClose(true);
    }
    // A shown popover is closed, and popoverDidClose then drops it; a hidden one is dropped
    // directly.
    if (m_popover) {
        if (m_popover->isShown())
            m_popover->close();
        else
            dropPopover();
    }
    if (mainView) {
        // Whatever popover the main view holds, possibly another controller's, is closed as well.
        if (Popover* held = mainView->popover()) held->close();
        mainView->setPopover(nullptr);
    }
}

void DetailViewController::popoverWillShow()
{
    if (MainViewAccess* mainView = MainViewAccess::current()) {
        // While an editor shows, the main view may not refresh its data.
        mainView->setCanRefreshData(false);
        mainView->setIsManualClose(false);
    }
}

void DetailViewController::popoverDidShow()
{
    // Sets the same marks again once the show has finished.
    popoverWillShow();
}

void DetailViewController::itemFollowedTo(const Task& now)
{
    // Only event editors follow the box; other pages ignore it.
    if (auto* eventForm = qobject_cast<EventDetailView*>(m_customView.data())) eventForm->boxFollowedTo(now);
}

void DetailViewController::popoverDidClose(PopoverCloseReason reason)
{
    // An editor whose box left the view because another program deleted its
    // item closes with it; the person is told their typing was not saved
    // rather than seeing it vanish. Later: the box may be in its destructor.
    const auto* eventForm = qobject_cast<const EventDetailView*>(m_customView.data());
    const QString lost =
        reason == PopoverCloseReason::AnchorGone && eventForm ? eventForm->lostToChangeElsewhereText() : QString();
    if (!lost.isEmpty())
        Scheduler::current().scheduleTimer(0, false, [lost] {
            AlertRequest request;
            request.style = AlertStyle::Warning;
            request.messageText = lost;
            request.addButtonWithTitle(TextTable::localizedString(QStringLiteral("okText")));
            AlertPresenter::current().runModal(request);
        });
    // The page's revert step runs once and is then cleared.
    if (m_revertInfo) m_revertInfo();
    m_revertInfo = nullptr;
    dropPopover();
    MainViewAccess* mainView = MainViewAccess::current();
    if (!mainView) return;
    mainView->setHasPopup(false);
    // Closes the program asked for, by the manual-close mark or a should-close reason, skip the
    // refresh. A close by the person enables refresh and schedules the delayed check, replacing
    // any pending one.
    const bool askedByProgram = mainView->isManualClose() || reason == PopoverCloseReason::ShouldClose;
    if (!askedByProgram) {
        mainView->setCanRefreshData(true);
        m_reloadTimer.invalidate();
        QPointer<DetailViewController> self(this);
        m_reloadTimer = Scheduler::current().scheduleTimer(reloadDelaySeconds, false, [self] {
            if (self) self->handleReloadDataIfNeed();
        });
    }
    // Reset so that the next close is judged on its own.
    mainView->setIsManualClose(false);
}

void DetailViewController::handleReloadDataIfNeed()
{
    m_reloadTimer.invalidate();
    MainViewAccess* mainView = MainViewAccess::current();
    // A popover shown since the close blocks refresh again, and then nothing is pushed.
    if (mainView && !mainView->canRefreshData()) return;
    if (CoreData* dataManager = CoreData::shared()) dataManager->pushAddedItemInPreviewToAdesIfNeed();
}
