#pragma once

// The 24-hour canvas of the week and day grid: draws the time-grid spec and turns the pointer
// into the model's hover, click and task-drag intents. Items are accessible children of the
// canvas. The quick-create card is a child panel at the card's place.

#include "Ostrel/CalendarBoard/Board/CalendarTaskDragHandle.h"
#include "Ostrel/CalendarBoard/Board/CalendarViewSpec.h"
#include "Ostrel/CalendarBoard/Board/GridStops.h"

#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include <functional>

class QLineEdit;
class QFrame;

namespace ostrel {
class StyledButton;
}

namespace ostrel::calendar {

class QuickCreateDateChip;

// Where a grid drawn from `before` must be painted again to show `after`, on a canvas of `whole`:
// all of it when the columns, rows or colours differ, else the blocks and markers that moved,
// came, went or changed, each at its old and its new place.
QRegion timeGridChange(const TimeGridSpec &before, const TimeGridSpec &after, const QRect &whole);

// The keyboard moves over each day's hour slots and the blocks between them: up and down through
// the day in time order, left and right to the nearest stop of the neighbouring day.
class TimeGridCanvas : public QWidget, public GridStops {
    Q_OBJECT
public:
    explicit TimeGridCanvas(TasksCalendarModel &model, QWidget *parent = nullptr);

    // The clock and appearance the canvas draws with (tests and the gallery pin them).
    std::function<Date()> now = [] { return Date::now(); };
    std::function<Appearance()> appearance;

    // The layout as the model stands now: a change waiting for its layout is laid out first.
    const TimeGridSpec &spec() const
    {
        layOutPending();
        return m_spec;
    }
    GregorianCalendar calendar() const { return m_model.calendar(); }
    TasksCalendarModel &model() const { return m_model; }
    void rebuild();
    // Whether a change waits for its layout (reading the layout makes it).
    bool layoutPending() const { return m_layoutPending; }
    // Whether a layout was ever made: before its first size, readers that can wait do.
    bool laidOutOnce() const { return m_rebuilds > 0; }
    // How many times the layout was worked out: lets tests see which changes cost a rebuild.
    int rebuilds() const
    {
        layOutPending();
        return m_rebuilds;
    }
    QSize sizeHint() const override;
    QLineEdit *creationField() const
    {
        layOutPending();
        return m_field;
    }
    StyledButton *addButton() const
    {
        layOutPending();
        return m_add;
    }
    // What a click on the item does: select its task or open its event.
    void activateItem(int index);

    int stopCount() const override { return int(stops().size()); }
    QString stopKey(int stop) const override;
    QRectF stopFrame(int stop) const override;
    QAccessible::Role stopRole(int stop) const override;
    QString stopText(int stop, QAccessible::Text text) const override;
    bool stopSelected(int stop) const override;
    QStringList stopActions(int stop) const override;
    void doStopAction(int stop, const QString &action) override;
    int neighbour(int stop, int key) const override;
    int firstStop() const override;
    // The stop of the item drawn under `layoutID` on the day, or -1.
    int stopOfItem(const QString &layoutID, Date day) const;

Q_SIGNALS:
    void eventActivated(const ostrel::calendar::TaskCalendarEvent &event, ostrel::Date day);
    // The layout was worked out a turn after the change that asked for it: what reads it reads again.
    void rebuiltLater();
    // The layout of the model's latest changes was worked out, after the turn that made them or
    // when something read it first.
    void laidOut();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    const GridItemSpec *itemAt(QPointF point) const;
    // Which handle of a movable item a point holds.
    static CalendarDragKind handleAt(const GridItemSpec &item, QPointF point);
    std::optional<CalendarGridPosition> gridPosition(QPointF point);
    // Task blocks and the session and event blocks that move are carried by the drag handle.
    static bool carriedByHandle(const GridItemSpec &item);
    void pressItem(const GridItemSpec &item, QPointF point, QPoint global);
    const GridItemSpec *itemNamed(const QString &layoutID, Date day) const;
    void layoutCard();
    void modelChanged();
    // Works out the layout a change asked for when it has not been yet; every reader of the
    // layout (painting, hit tests, drags, geometry) calls it first.
    void layOutPending() const;
    // The flashed day's column, the only part a step of its fade changes.
    void highlightChanged();

    TasksCalendarModel &m_model;
    TimeGridSpec m_spec;
    QFrame *m_card = nullptr;
    QLineEdit *m_field = nullptr;
    QuickCreateDateChip *m_cardDate = nullptr;
    QWidget *m_cardSeparator = nullptr;
    StyledButton *m_cancel = nullptr;
    StyledButton *m_add = nullptr;
    // A press on the grid's empty slots or on a block no handle carries: a click.
    std::optional<QPointF> m_pressPoint;
    // The blocks' one drag handle: the block pressed is its target.
    CalendarTaskDragHandle m_handle{this};
    // Moves the current-time line at each new minute, whatever else redraws the grid.
    QTimer m_minuteTick;
    // A change while another section is in front, or in the turn that shows the grid again, is
    // made in the turn after: the first frame shows the week as it was left.
    QTimer m_lateRebuild;
    bool m_shownOnce = false;
    bool m_justShown = false;
    bool m_stale = false;
    // A change of the model waits for its layout, posted to run once this turn's changes are in.
    bool m_layoutPending = false;
    bool m_layoutPosted = false;
    int m_rebuilds = 0;
    // The width the drawn layout was made for.
    int m_specWidth = -1;
    // The keyboard's stops, day by day in time order: an hour slot or an item of the layout.
    struct Stop {
        int day = 0;
        int hour = -1;   // -1: an item
        int item = -1;
    };
    const std::vector<Stop> &stops() const;
    mutable std::vector<Stop> m_stops;
    mutable std::vector<int> m_dayStops;
    mutable int m_stopsLayout = -1;
};

} // namespace ostrel::calendar
