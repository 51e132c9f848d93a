/*
 * Gives a painted widget a keyboard cursor over its drawn elements and presents those elements as
 * accessible children. The cursor is stored as a key and looked up among the subclass's present
 * stops on each use, so it survives a rebuild that shifts the indices. The host's key, focus and
 * mouse handlers lead to setCurrentStop or pressCurrent; the first repaints the ring and tells
 * assistive technology, the second runs the stop's action. On the accessible side the children
 * come in a fixed order of widgets, read-only elements and stops, and the code that counts
 * children depends on it.
 */
#include "Ostrel/CalendarBoard/Board/GridStops.h"

#include "Ostrel/Design/PaintedItemAccessible.h"

#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QWidget>

namespace ostrel::calendar {

QStringList GridStops::stopActions(int) const
{
    return {QAccessibleActionInterface::pressAction()};
}

// Searches the stops in order, so the first of two equal keys would win. A key that matches
// nothing yields -1 but stays in m_key: when its element comes back after a rebuild, it is current
// again.
int GridStops::currentStop() const
{
    if (m_key.isEmpty())
        return -1;
    const int count = stopCount();
    for (int i = 0; i < count; ++i)
        if (stopKey(i) == m_key)
            return i;
    return -1;
}

void GridStops::setCurrentStop(int stop, bool reveal)
{
    // neighbour and firstStop answer -1 when there is nowhere to go; such a value leaves the
    // current stop as it was.
    if (stop < 0 || stop >= stopCount())
        return;
    // The old ring is repainted before m_key changes, since currentStop finds the old stop through
    // m_key.
    repaint(currentStop());
    m_key = stopKey(stop);
    repaint(stop);
    // The grid sits in a scroll area: the stop comes into sight with a little room around it.
    for (QWidget *w = reveal ? m_host->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto *scroll = qobject_cast<QScrollArea *>(w); scroll && scroll->widget()
            && (scroll->widget() == m_host || scroll->widget()->isAncestorOf(m_host))) {
            const QRect frame = stopFrame(stop).toAlignedRect();
            const QPoint centre = m_host->mapTo(scroll->widget(), frame.center());
            // The margins are half the frame plus 8: a 28 by 28 frame asks for 22 on each side of
            // its centre.
            scroll->ensureVisible(centre.x(), centre.y(), frame.width() / 2 + 8, frame.height() / 2 + 8);
            break;
        }
    if (m_host->hasFocus())
        announce(stop);
}

void GridStops::pressCurrent()
{
    const int stop = currentStop();
    if (stop < 0)
        return;
    // The first action listed is the one the keyboard performs, so the order stopActions returns
    // matters. A stop with an empty list ignores the press.
    const QStringList actions = stopActions(stop);
    if (!actions.isEmpty())
        doStopAction(stop, actions.front());
}

bool GridStops::handleStopKey(QKeyEvent *event)
{
    // Keys a child left unhandled (Return in the quick-create field) are not the grid's.
    if (!m_host->hasFocus())
        return false;
    // Ctrl, Alt and Meta combinations are left to the caller. Shift is not tested, so Shift with
    // an arrow moves like the arrow alone.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End: {
        int stop = currentStop();
        // With no current stop the first arrow lands on the starting stop instead of moving on
        // from it.
        if (stop < 0) {
            stop = firstStop();
        } else {
            stop = neighbour(stop, event->key());
        }
        if (stop >= 0)
            setCurrentStop(stop);
        // Taken even where there is no neighbour, so at the grid's edge the arrow does not go on
        // to a parent widget.
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Return with no current stop only chooses one; a second Return presses it, so nothing is
        // activated before its ring has been shown.
        if (currentStop() < 0) {
            setCurrentStop(firstStop());
            return true;
        }
        pressCurrent();
        return true;
    default:
        return false;
    }
}

void GridStops::stopsFocusIn(Qt::FocusReason reason)
{
    const int stop = currentStop();
    if (stop < 0) {
        setCurrentStop(firstStop(), reason != Qt::MouseFocusReason);
    } else {
        // A stop that is already current is not scrolled to here; it needs its ring and its
        // announcement.
        repaint(stop);
        announce(stop);
    }
    // The toolkit tells of the grid's own focus after this handler: the stop is told again after
    // it, so that the stop is what a screen reader reads last.
    QTimer::singleShot(0, m_host, [this] {
        // Focus may have moved on before the event loop gets here. With m_host as the timer's
        // context, the call is dropped if the widget is destroyed first.
        if (m_host->hasFocus())
            announce(currentStop());
    });
}

void GridStops::stopsFocusOut()
{
    // The ring goes when this repaint runs, as paintStopRing draws it only while the host has
    // focus.
    repaint(currentStop());
}

void GridStops::paintStopRing(QPainter &painter) const
{
    if (!m_host->hasFocus())
        return;
    const int stop = currentStop();
    if (stop < 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(m_host->palette().color(QPalette::WindowText), 2));
    QPainterPath ring;
    // Pulled in by 1, so the outer half of the 2-point pen ends at the frame's edge.
    ring.addRoundedRect(stopFrame(stop).adjusted(1, 1, -1, -1), 5, 5);
    painter.drawPath(ring);
    painter.restore();
}

void GridStops::repaint(int stop) const
{
    // The range test lets callers pass the -1 of currentStop. The 3 extra points leave room for
    // rounding and antialiasing.
    if (stop >= 0 && stop < stopCount())
        m_host->update(stopFrame(stop).toAlignedRect().adjusted(-3, -3, 3, 3));
}

void GridStops::sayRenamed(int stop) const
{
    say(stop, QAccessible::NameChanged);
}

// Sends an event for one stop's accessible child. Its index is counted back from the end: with 2
// child widgets, 3 read-only elements and 10 stops, stop 4 is child 15 - 10 + 4 = 9.
void GridStops::say(int stop, QAccessible::Event type) const
{
    if (stop < 0)
        return;
    QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(m_host);
    if (!grid)
        return;
    // The stops follow the grid's child widgets.
    if (QAccessibleInterface *child = grid->child(grid->childCount() - stopCount() + stop)) {
        QAccessibleEvent event(child, type);
        QAccessible::updateAccessibility(&event);
    }
}

namespace {

// One stop as an accessible child. It holds an index, not a key: after a rebuild the same object
// speaks for whichever stop has that index, and it turns invalid once the index is past the end.
class StopAccessible : public PaintedItemAccessible {
public:
    StopAccessible(QWidget *host, GridStops *stops, int index) : PaintedItemAccessible(host), m_host(host), m_stops(stops), m_index(index) {}

    // m_host is tested first: where the grid is both the widget and the GridStops, m_stops is gone
    // once m_host is null.
    bool isValid() const override { return m_host && m_index < m_stops->stopCount(); }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        const QString own = m_stops->stopText(m_index, t);
        if (t != QAccessible::Description)
            return own;
        // Qt's AT-SPI bridge passes no value text on (only a number): the description carries the
        // value (an event's time and calendar) ahead of the hint, or a reader never hears it.
        const QString value = m_stops->stopText(m_index, QAccessible::Value);
        // A hint that already holds the value is passed on alone, so the value is not read twice.
        // Value "9:00" and hint "Opens" give "9:00. Opens".
        if (value.isEmpty() || own.contains(value))
            return own;
        return own.isEmpty() ? value : value + QStringLiteral(". ") + own;
    }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRectF frame = m_stops->stopFrame(m_index);
        return QRect(m_host->mapToGlobal(frame.topLeft().toPoint()), frame.size().toSize());
    }
    QAccessible::Role role() const override { return isValid() ? m_stops->stopRole(m_index) : QAccessible::NoRole; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid())
            return s;
        s.focusable = true;
        // Hidden with its grid or scrolled out of sight: a reader skips what no one can see.
        s.invisible = !m_host->isVisible();
        s.offscreen = s.invisible || !m_host->visibleRegion().intersects(m_stops->stopFrame(m_index).toAlignedRect());
        s.focused = m_host->hasFocus() && m_stops->currentStop() == m_index;
        // Selectable follows from the cell role; selected is the grid's own answer, whatever the
        // role.
        s.selectable = m_stops->stopRole(m_index) == QAccessible::Cell;
        s.selected = m_stops->stopSelected(m_index);
        return s;
    }
    QStringList actionNames() const override { return isValid() ? m_stops->stopActions(m_index) : QStringList(); }
    void doAction(const QString &name) override
    {
        if (!isValid() || !actionNames().contains(name))
            return;
        if (name == setFocusAction()) {
            // Focus comes first, so that setCurrentStop finds the host focused and announces the
            // stop.
            m_host->setFocus(Qt::OtherFocusReason);
            m_stops->setCurrentStop(m_index);
            return;
        }
        m_stops->doStopAction(m_index, name);
    }

private:
    QPointer<QWidget> m_host;
    GridStops *m_stops;
    int m_index;
};

// The counterpart for elements that take no click: its state is read-only and never focusable, and
// it offers no actions. Its index is checked against readOnlyCount.
class ReadOnlyAccessible : public PaintedItemAccessible {
public:
    ReadOnlyAccessible(QWidget *host, GridStops *stops, int index) : PaintedItemAccessible(host), m_host(host), m_stops(stops), m_index(index) {}

    bool isValid() const override { return m_host && m_index < m_stops->readOnlyCount(); }
    QString text(QAccessible::Text t) const override { return isValid() ? m_stops->readOnlyText(m_index, t) : QString(); }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRectF frame = m_stops->readOnlyFrame(m_index);
        return QRect(m_host->mapToGlobal(frame.topLeft().toPoint()), frame.size().toSize());
    }
    QAccessible::Role role() const override { return isValid() ? m_stops->readOnlyRole(m_index) : QAccessible::NoRole; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.readOnly = true;
        return s;
    }
    QStringList actionNames() const override { return {}; }
    void doAction(const QString &) override {}

private:
    QPointer<QWidget> m_host;
    GridStops *m_stops;
    int m_index;
};

class StopsAccessible : public QAccessibleWidget {
public:
    StopsAccessible(QWidget *widget, GridStops *stops, QAccessible::Role role, QString name)
        : QAccessibleWidget(widget, role), m_stops(stops), m_name(std::move(name))
    {
    }
    int childCount() const override { return QAccessibleWidget::childCount() + m_stops->readOnlyCount() + m_stops->stopCount(); }
    // Splits the index into three ranges: with 2 widgets and 3 read-only elements, 0 and 1 are
    // widgets, 2 to 4 read-only, and 5 onwards stops. An index below zero or past the last stop
    // gives null.
    QAccessibleInterface *child(int index) const override
    {
        const int widgets = QAccessibleWidget::childCount();
        if (index < 0)
            return nullptr;
        if (index < widgets)
            return QAccessibleWidget::child(index);
        const int readOnly = m_stops->readOnlyCount();
        if (const int item = index - widgets; item < readOnly)
            return m_readOnly.child(item, [&] { return new ReadOnlyAccessible(widget(), m_stops, item); });
        const int stop = index - widgets - readOnly;
        if (stop >= m_stops->stopCount())
            return nullptr;
        return m_children.child(stop, [&] { return new StopAccessible(widget(), m_stops, stop); });
    }
    // The inverse of child: the offsets added here must match the ranges there, or the two
    // disagree about where a child sits.
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (const int stop = m_children.indexOf(child); stop >= 0)
            return QAccessibleWidget::childCount() + m_stops->readOnlyCount() + stop;
        if (const int item = m_readOnly.indexOf(child); item >= 0)
            return QAccessibleWidget::childCount() + item;
        return QAccessibleWidget::indexOfChild(child);
    }
    // A list that keeps focus itself answers with the child the keyboard is on.
    QAccessibleInterface *focusChild() const override
    {
        if (widget()->hasFocus())
            if (const int stop = m_stops->currentStop(); stop >= 0)
                return child(QAccessibleWidget::childCount() + m_stops->readOnlyCount() + stop);
        return QAccessibleWidget::focusChild();
    }
    QString text(QAccessible::Text t) const override
    {
        // The name given at creation stands in only while the widget has no accessible name of its
        // own.
        if (t == QAccessible::Name && !m_name.isEmpty() && widget()->accessibleName().isEmpty())
            return m_name;
        return QAccessibleWidget::text(t);
    }

private:
    GridStops *m_stops;
    QString m_name;
    mutable PaintedItemChildren m_children;
    mutable PaintedItemChildren m_readOnly;
};

} // namespace

// Makes a new interface on each call and leaves it to the caller. `stops` is kept as a bare
// pointer, so it must live as long as the interface is used.
QAccessibleInterface *gridStopsAccessible(QWidget *widget, GridStops *stops, QAccessible::Role role, const QString &name)
{
    return new StopsAccessible(widget, stops, role, name);
}

} // namespace ostrel::calendar
