#pragma once

// What the keyboard and assistive technology reach in a painted calendar grid: each drawn element
// that a click acts on (a day, a time slot, an event, a chip) is a stop. The grid keeps one stop
// current; the arrows move it, Return or Space presses it, a ring shows it while the grid has
// focus, and each stop is an accessible child that reports itself focused when it is current.

#include <QtCore/QRectF>
#include <QtCore/QStringList>
#include <QtGui/QAccessible>

class QKeyEvent;
class QPainter;
class QWidget;

namespace ostrel::calendar {

class GridStops {
public:
    explicit GridStops(QWidget *host) : m_host(host) {}
    virtual ~GridStops() = default;
    GridStops(const GridStops &) = delete;
    GridStops &operator=(const GridStops &) = delete;

    virtual int stopCount() const = 0;
    // Names the stop while it stands for the same thing, so the keyboard keeps it across redraws.
    virtual QString stopKey(int stop) const = 0;
    // In the host's coordinates.
    virtual QRectF stopFrame(int stop) const = 0;
    virtual QAccessible::Role stopRole(int) const { return QAccessible::Button; }
    virtual QString stopText(int stop, QAccessible::Text text) const = 0;
    virtual bool stopSelected(int) const { return false; }
    virtual QStringList stopActions(int stop) const;
    virtual void doStopAction(int stop, const QString &action) = 0;

    // The stop `key` moves to from `stop` (an arrow, Home or End), or -1 to stay.
    virtual int neighbour(int stop, int key) const = 0;
    // Where the keyboard starts when the grid takes focus with no current stop.
    virtual int firstStop() const { return stopCount() > 0 ? 0 : -1; }

    // Drawn elements that name something and take no click here: a screen reader reads them as
    // children before the stops, the keyboard passes them by.
    virtual int readOnlyCount() const { return 0; }
    virtual QRectF readOnlyFrame(int) const { return {}; }
    virtual QAccessible::Role readOnlyRole(int) const { return QAccessible::StaticText; }
    virtual QString readOnlyText(int, QAccessible::Text) const { return {}; }

    int currentStop() const;
    QString currentKey() const { return m_key; }
    // Makes `stop` current: both rings repaint, it scrolls into view (unless the pointer chose it,
    // `reveal` false: what was clicked is in view, and the grid must not move under the pointer),
    // and, while the grid has focus, assistive technology hears it focused.
    void setCurrentStop(int stop, bool reveal = true);
    // Presses the current stop as a click would.
    void pressCurrent();

protected:
    // For the host's handlers: arrows, Home, End, Return, Enter and Space; true when taken.
    bool handleStopKey(QKeyEvent *event);
    // Focus from a click takes the first stop without scrolling to it.
    void stopsFocusIn(Qt::FocusReason reason);
    void stopsFocusOut();
    // The ring around the current stop, while the host has focus.
    void paintStopRing(QPainter &painter) const;

    // The stop now goes by another name (its task was renamed): a screen reader keeps the name it
    // read first until told.
    void sayRenamed(int stop) const;

private:
    void announce(int stop) const { say(stop, QAccessible::Focus); }
    void say(int stop, QAccessible::Event type) const;
    void repaint(int stop) const;

    QWidget *m_host;
    QString m_key;
};

// The grid's accessible interface: its child widgets, its read-only elements, then one child per
// stop.
QAccessibleInterface *gridStopsAccessible(QWidget *widget, GridStops *stops, QAccessible::Role role, const QString &name);

} // namespace ostrel::calendar
