/*
 * Keeps scroll positions in memory by owner and context, and ties a scroll area to them. A
 * marker's update() picks the key and decides whether a restore waits; restoreIfPending() carries
 * it out once the content is ready and the area visible, tried again on range changes, shows and
 * resizes. User scrolling drops the waiting restore and queues save(). While a restore is pending
 * nothing is saved, so the position not yet restored can't overwrite the remembered one.
 */
#include "Ostrel/Design/SessionScroll.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QScrollBar>
#include <cmath>

namespace ostrel {

namespace {
std::function<std::optional<QString>()> &sharedOwner()
{
    static std::function<std::optional<QString>()> owner = [] { return std::optional<QString>(); };
    return owner;
}
// The null character keeps the parts apart: without it, owner "ab" with context "c" and owner "a"
// with context "bc" would share an entry.
QString hashKey(const SessionScrollMemory::Key &k) { return k.owner + QChar(0) + k.context; }
} // namespace

SessionScrollMemory::SessionScrollMemory(std::function<std::optional<QString>()> currentOwner) : m_currentOwner(std::move(currentOwner)) {}

SessionScrollMemory &SessionScrollMemory::shared()
{
    // The lambda looks up sharedOwner() on each call, so an owner function set after this object
    // exists still takes effect. The object is never deleted and stays usable during static
    // destruction.
    static SessionScrollMemory *memory = new SessionScrollMemory([] { return sharedOwner()(); });
    return *memory;
}

void SessionScrollMemory::setSharedOwner(std::function<std::optional<QString>()> currentOwner) { sharedOwner() = std::move(currentOwner); }

// Asking for a key is also what notices an owner change. Going from owner A to B clears the
// positions and returns a key for B; going from A to no owner clears them and returns nothing.
std::optional<SessionScrollMemory::Key> SessionScrollMemory::key(const QString &context)
{
    const std::optional<QString> owner = m_currentOwner();
    if (!owner && !m_owner)
        return std::nullopt;
    if (owner != m_owner) {
        m_positions.clear();
        m_owner = owner;
        if (!owner)
            return std::nullopt;
    }
    return Key{*owner, context};
}

std::optional<SessionScrollMemory::Position> SessionScrollMemory::position(const Key &k)
{
    const std::optional<Key> current = key(k.context);
    if (!current || !(*current == k))
        return std::nullopt;
    auto it = m_positions.find(hashKey(k));
    if (it == m_positions.end())
        return std::nullopt;
    return *it;
}

void SessionScrollMemory::store(const Key &k, const Position &p) { m_positions.insert(hashKey(k), p); }

SessionScrollMarker::SessionScrollMarker(QAbstractScrollArea *area, SessionScrollMemory &memory)
    : QObject(area), m_area(area), m_memory(&memory)
{
    area->viewport()->installEventFilter(this);
    area->installEventFilter(this);
    for (QScrollBar *bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) {
        // Put off to the event loop, as the range can change in the middle of a layout. Once a
        // queued call has restored, the others find nothing pending and return.
        connect(bar, &QScrollBar::rangeChanged, this, [this] { QTimer::singleShot(0, this, &SessionScrollMarker::restoreIfPending); });
        // setValue() doesn't emit actionTriggered, so a restore isn't taken for a user's scroll.
        connect(bar, &QScrollBar::actionTriggered, this, &SessionScrollMarker::userScrolled);
    }
}

void SessionScrollMarker::update(const SessionScrollContext &context, bool active)
{
    const std::optional<SessionScrollMemory::Key> k = m_memory->key(context.key);
    if (!(k == m_key)) {
        m_key = k;
        m_pending = k.has_value();
        // An unsaved scroll belongs to the old key and must not be stored under the new one.
        m_unsavedScroll = false;
    }
    if (!m_active && active) {
        m_pending = k.has_value() && context.restore;
        m_unsavedScroll = false;
    }
    m_context = context;
    m_active = active;
    if (!context.restore)
        m_pending = false;
    if (m_pending)
        QTimer::singleShot(0, this, &SessionScrollMarker::restoreIfPending);
    else if (m_unsavedScroll && context.ready)
        QTimer::singleShot(0, this, &SessionScrollMarker::save);
}

// A scroll that is not a restore is the user's: it cancels a waiting restore even before the
// content is ready (the restore would undo it), and is saved as soon as the content is ready.
void SessionScrollMarker::userScrolled()
{
    if (!m_active || !m_context || m_applying)
        return;
    m_pending = false;
    m_unsavedScroll = true;
    // The wheel event and actionTriggered both arrive before the bar's value changes, so saving
    // right here would store the old position.
    if (m_context->ready)
        QTimer::singleShot(0, this, &SessionScrollMarker::save);
}

void SessionScrollMarker::save()
{
    if (!m_active || m_applying || m_pending || !m_context || !m_context->ready || !m_area || !m_key)
        return;
    const QPointF origin(m_area->horizontalScrollBar()->value(), m_area->verticalScrollBar()->value());
    if (!std::isfinite(origin.x()) || !std::isfinite(origin.y()))
        return;
    const std::optional<SessionScrollMemory::Key> k = m_memory->key(m_key->context);
    if (!k || !(*k == *m_key))
        return;
    SessionScrollMemory::Position p;
    p.offset = QPointF(std::max(0.0, origin.x()), std::max(0.0, origin.y()));
    if (auto *view = qobject_cast<QAbstractItemView *>(m_area.data())) {
        const QModelIndex top = view->indexAt(QPoint(1, 1));
        // Only a top-level row can be found again by its number; a tree's nested rows use the offset.
        if (top.isValid() && top.parent() == view->rootIndex()) {
            p.row = top.row();
            // A row that begins 12 pixels above the viewport has a top of -12, which gives an
            // inset of 12.
            p.inset = -view->visualRect(top).top();
        }
    }
    m_memory->store(*k, p);
    m_unsavedScroll = false;
}

void SessionScrollMarker::restoreIfPending()
{
    // Returning here or at the checks below leaves the restore pending for a later trigger.
    if (!m_pending || !m_active || !m_context || !m_context->ready || !m_key || !m_area)
        return;
    const std::optional<SessionScrollMemory::Key> k = m_memory->key(m_key->context);
    if (!k || !(*k == *m_key))
        return;
    // Before it shows, a view has neither its size nor its rows laid out: wait for the show.
    if (!m_area->isVisible() || m_area->viewport()->width() <= 0 || m_area->viewport()->height() <= 0)
        return;
    const std::optional<SessionScrollMemory::Position> saved = m_memory->position(*m_key);
    QPointF target;
    if (saved)
        target = saved->offset;
    else if (m_context->initialPosition)
        target = *m_context->initialPosition;
    else {
        m_pending = false;
        return;
    }
    m_pending = false;
    m_applying = true;
    auto *view = qobject_cast<QAbstractItemView *>(m_area.data());
    // An item view lays its rows out late: its scroll range may still be the previous rows'.
    if (view)
        view->doItemsLayout();
    if (saved && saved->row && view && view->model() && *saved->row < view->model()->rowCount(view->rootIndex())) {
        // The row keeps its place even when rows above it changed height.
        const QModelIndex index = view->model()->index(*saved->row, 0, view->rootIndex());
        view->scrollTo(index, QAbstractItemView::PositionAtTop);
        // A bar value of 300 with the row at 0 and an inset of 12 gives 312. Near the end the row
        // may stop short of the top; its remaining distance is added and the result is clamped
        // below.
        target.setY(view->verticalScrollBar()->value() + view->visualRect(index).top() + saved->inset);
    }
    QScrollBar *h = m_area->horizontalScrollBar(), *v = m_area->verticalScrollBar();
    h->setValue(int(std::min(target.x(), double(h->maximum()))));
    // With a saved y of 900 and a maximum of 400, a plain scroll area goes to 400 and stays
    // pending; when the maximum grows to 1000 it goes to 900. An initial position gets a single
    // try.
    v->setValue(int(std::max(0.0, std::min(target.y(), double(v->maximum())))));
    // Content still being laid out has not its full height yet: try again when the range grows,
    // until the user scrolls.
    if (saved && !view && (target.y() > v->maximum() || target.x() > h->maximum()))
        m_pending = true;
    m_applying = false;
}

bool SessionScrollMarker::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // The filter runs before the receiver, so a press records the position from before it
        // takes effect.
        save();
        break;
    case QEvent::Wheel:
        userScrolled();
        break;
    case QEvent::Show:
    case QEvent::Resize:
        if (m_pending)
            QTimer::singleShot(0, this, &SessionScrollMarker::restoreIfPending);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ostrel

#include "moc_SessionScroll.cpp"
