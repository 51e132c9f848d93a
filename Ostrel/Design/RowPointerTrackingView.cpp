/*
 * Decides which rows are hovered from where the pointer is, not from single enter and leave
 * events. Regions register while their row is shown, boundaries while their panel is, both through
 * an event filter on the widget. Mouse, window and scroll events, new rows and boundary changes
 * all end in scheduleUpdate(), which merges them into one queued evaluate(). That pass tests the
 * registered rows and hands each verdict to report(). The coordinator must outlive its regions and
 * boundaries, which hold a plain pointer to it and use it in their destructors.
 */
#include "Ostrel/Design/RowPointerTrackingView.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtGui/QCursor>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>

#include <vector>

namespace ostrel {

namespace {

// The window that owns `window` (a dialog's or popup's parent window), if any.
QWidget *ownerWindow(QWidget *window)
{
    QWidget *parent = window ? window->parentWidget() : nullptr;
    return parent ? parent->window() : nullptr;
}

} // namespace

// --- RowHoverRegion -----------------------------------------------------------------------------

RowHoverRegion::RowHoverRegion(QWidget *row, std::function<void(bool)> onHover, RowHoverCoordinator *coordinator)
    : QObject(row)
    , m_row(row)
    , m_coordinator(coordinator ? coordinator : &RowHoverCoordinator::shared())
    , m_onHover(std::move(onHover))
{
    // A row that is already visible gets no further Show event, so it is registered here; a hidden
    // one waits for the filter.
    row->installEventFilter(this);
    if (row->isVisible())
        m_coordinator->registerRow(this);
}

RowHoverRegion::~RowHoverRegion()
{
    // The row is going: forget it without calling back into it.
    m_hovered = false;
    // unregisterRow() reports false to the region; with m_hovered already cleared that report sees
    // no change and the callback stays silent.
    m_coordinator->unregisterRow(this);
}

void RowHoverRegion::setTracksRowHover(bool on)
{
    if (on == m_tracks)
        return;
    m_tracks = on;
    if (!on)
        report(false);
    m_coordinator->scheduleUpdate();
}

void RowHoverRegion::report(bool hovered)
{
    if (hovered == m_hovered)
        return;
    // Stored before the callback runs, so hovered() already gives the new value inside it and a
    // nested report of the same value returns at once.
    m_hovered = hovered;
    if (m_onHover)
        m_onHover(hovered);
}

bool RowHoverRegion::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_row) {
        switch (event->type()) {
        case QEvent::Show: m_coordinator->registerRow(this); break;
        case QEvent::Hide:
            m_coordinator->unregisterRow(this);
            report(false);
            break;
        case QEvent::Enter: m_coordinator->scheduleUpdate(); break;
        case QEvent::Leave:
            // The hover is dropped at once, while the queued pass decides whether the pointer is
            // in fact still over the row.
            report(false);
            m_coordinator->scheduleUpdate();   // the pass may give it back
            break;
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// --- RowPointerTrackingView ---------------------------------------------------------------------

RowPointerTrackingView::RowPointerTrackingView(QWidget *parent, RowHoverCoordinator *coordinator)
    : QWidget(parent)
    , m_region(new RowHoverRegion(
          this,
          [this](bool hovered) {
              // Looked up at each change, so onHover may be assigned or replaced after
              // construction.
              if (onHover)
                  onHover(hovered);
          },
          coordinator))
{
}

// --- RowHoverBoundary ---------------------------------------------------------------------------

RowHoverBoundary::RowHoverBoundary(QWidget *view, std::function<QRect(QWidget *)> rect, RowHoverCoordinator *coordinator)
    : QObject(view)
    , m_view(view)
    , m_rect(std::move(rect))
    , m_coordinator(coordinator ? coordinator : &RowHoverCoordinator::shared())
{
    view->installEventFilter(this);
    if (view->isVisible())
        m_coordinator->setBoundary(view, m_rect);
}

RowHoverBoundary::~RowHoverBoundary()
{
    // The view may already be in its own destruction here; the pointer serves only as a map key
    // and is not dereferenced.
    m_coordinator->removeBoundary(m_view);
}

bool RowHoverBoundary::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view) {
        if (event->type() == QEvent::Show)
            m_coordinator->setBoundary(m_view, m_rect);
        else if (event->type() == QEvent::Hide)
            m_coordinator->removeBoundary(m_view);
    }
    return QObject::eventFilter(watched, event);
}

// --- RowHoverCoordinator ------------------------------------------------------------------------

RowHoverCoordinator::RowHoverCoordinator()
    : windowAt([](QPoint global) { return QApplication::topLevelAt(global); })
{
}

RowHoverCoordinator &RowHoverCoordinator::shared()
{
    // Lives as long as the process: rows may unregister during the application's teardown.
    static auto *coordinator = new RowHoverCoordinator;
    return *coordinator;
}

bool RowHoverCoordinator::showsHoverIn(QWidget *window)
{
    const QWidget *active = QApplication::activeWindow();
    if (!active)
        return false;
    // Climbs from the window through its owners: a popup whose parent sits in the active window
    // passes on the second step, an unrelated window runs out of owners and fails.
    for (QWidget *w = window; w; w = ownerWindow(w))
        if (w == active)
            return true;
    return false;
}

std::optional<QPoint> RowHoverCoordinator::defaultPointer(QWidget *window)
{
    return showsHoverIn(window) ? std::optional<QPoint>(QCursor::pos()) : std::nullopt;
}

bool RowHoverCoordinator::pointerReachesWindow(QWidget *window, QPoint global) const
{
    // No window of ours at the point means none of ours covers the row, so the pointer counts as
    // reaching it. A hit on the window itself or one of its owners counts as well.
    QWidget *top = windowAt ? windowAt(global) : nullptr;
    if (!top)
        return true;
    for (QWidget *w = window; w; w = ownerWindow(w))
        if (w == top)
            return true;
    // A window the pointer passes through does not cover.
    const bool clickThrough = top->testAttribute(Qt::WA_TransparentForMouseEvents)
                              || top->windowFlags().testFlag(Qt::WindowTransparentForInput);
    return !top->isVisible() || clickThrough || top->windowOpacity() <= 0.0;
}

void RowHoverCoordinator::registerRow(RowHoverRegion *row)
{
    // The key finds the entry again for erasing, while the QPointer lets evaluate() notice a
    // region destroyed during a pass.
    m_rows[row] = row;
    if (QWidget *widget = row->row())
        watchScrolling(widget);
    if (!m_monitoring) {
        // A filter on the application sees the events of all objects in the main thread, so it is
        // installed only while at least one row is registered.
        qApp->installEventFilter(this);
        m_monitoring = true;
    }
    scheduleUpdate();
}

void RowHoverCoordinator::unregisterRow(RowHoverRegion *row)
{
    // A row is often unregistered twice, first on Hide and then in the destructor; the second call
    // ends here.
    if (m_rows.erase(row) == 0)
        return;
    row->report(false);
    if (m_rows.empty() && m_monitoring) {
        qApp->removeEventFilter(this);
        m_monitoring = false;
    }
}

void RowHoverCoordinator::setBoundary(QWidget *view, std::function<QRect(QWidget *)> rect)
{
    m_boundaries[view] = Boundary{view, std::move(rect)};
    scheduleUpdate();
}

void RowHoverCoordinator::removeBoundary(QWidget *view)
{
    m_boundaries.erase(view);
    scheduleUpdate();
}

void RowHoverCoordinator::watchScrolling(QWidget *row)
{
    // Scrolling moves rows under a still pointer without a mouse event, so the bars of the nearest
    // enclosing scroll area trigger a pass too. The unique connection matters because this runs
    // again at each Show and for every row of the same area.
    for (QWidget *w = row->parentWidget(); w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w)) {
            for (QScrollBar *bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
                connect(bar, &QAbstractSlider::valueChanged, this, &RowHoverCoordinator::scheduleUpdate,
                        Qt::UniqueConnection);
            return;
        }
    }
}

void RowHoverCoordinator::scheduleUpdate()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the pass, so a callback that asks for another update gets a new one
            // queued instead of being swallowed.
            m_scheduled = false;
            evaluate();
        },
        Qt::QueuedConnection);
}

bool RowHoverCoordinator::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::ApplicationStateChange:
        scheduleUpdate();
        break;
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Expose:
    case QEvent::Move:
    case QEvent::Resize:
        // Only whole windows: a popup opening, the window moved or exposed.
        if (watched->isWindowType() || (watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow()))
            scheduleUpdate();
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

void RowHoverCoordinator::evaluate()
{
    ++m_passes;
    struct WindowState {
        std::optional<QPoint> point;
        std::vector<QWidget *> boundaries;
    };
    // Pointer and boundaries are worked out once per window and pass, then shared by all its rows.
    // An empty point means that no row of the window can be hovered.
    std::map<QWidget *, WindowState> windows;
    // The callbacks may change the rows; walk a copy.
    const auto rows = m_rows;
    for (const auto &[key, region] : rows) {
        if (!region)
            continue;
        QWidget *row = region->row();
        bool hovered = false;
        if (row && region->tracksRowHover() && row->isVisible() && row->window()->isVisible()) {
            QWidget *window = row->window();
            auto found = windows.find(window);
            if (found == windows.end()) {
                WindowState state;
                const std::optional<QPoint> point = pointer ? pointer(window) : std::nullopt;
                if (point && pointerReachesWindow(window, *point)) {
                    state.point = point;
                    // Keeps only the boundaries of this window that are visible and have the
                    // pointer inside their rectangle, compared in the view's own coordinates.
                    for (const auto &[view, boundary] : m_boundaries)
                        if (boundary.view && boundary.view->window() == window && boundary.view->isVisible()
                            && boundary.rect && boundary.rect(boundary.view).contains(boundary.view->mapFromGlobal(*point)))
                            state.boundaries.push_back(boundary.view);
                }
                found = windows.emplace(window, std::move(state)).first;
            }
            if (const auto &point = found->second.point) {
                const QPoint local = row->mapFromGlobal(*point);
                // The visible region leaves out what ancestors clip, so a row scrolled halfway out
                // of its viewport is hovered only over the part still showing.
                hovered = row->rect().contains(local) && row->visibleRegion().contains(local);
                // Each boundary under the pointer has to contain the row: with two overlapping
                // panels, a row inside just one of them is not hovered.
                for (QWidget *boundary : found->second.boundaries)
                    hovered = hovered && (boundary == row || boundary->isAncestorOf(row));
            }
        }
        // Rows that failed the tests above are reported too, which is how a former hover gets
        // cleared.
        region->report(hovered);
    }
}

} // namespace ostrel

#include "moc_RowPointerTrackingView.cpp"
