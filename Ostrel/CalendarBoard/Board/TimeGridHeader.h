#pragma once

// Above the scrolling grid: the day header row (weekday and number; opens or reviews the day),
// the all-day lane with its draggable date-only tasks, and the due row when planning.

#include "Ostrel/CalendarBoard/Board/CalendarTaskDragHandle.h"
#include "Ostrel/CalendarBoard/Board/CalendarViewSpec.h"
#include "Ostrel/CalendarBoard/Board/GridStops.h"

#include <QtCore/QHashFunctions>
#include <QtGui/QFontMetricsF>
#include <QtWidgets/QWidget>
#include <unordered_map>

namespace ostrel::calendar {

class TimeGridCanvas;

// Where a header drawn from `before` must be painted again to show `after`, on a header of
// `whole`: nothing when what it draws is alike, the columns whose day cell or chips differ, or
// all of it when the columns, the rows' heights or the colours differ.
QRegion timeGridHeaderChange(const TimeGridSpec &before, const TimeGridSpec &after, const QRect &whole);

// The weekday names a row of header cells `width` wide can hold with a gap between them: every
// short name, else every one-letter name, else none, so names never run together.
QStringList weekdayNamesFitting(const std::vector<DayHeaderSpec> &headers, const QFontMetricsF &metrics, double width);

// A lane chip's row of text: the due time keeps its natural width (and the gap before it), the
// title takes what is left. Returns the title's width and the time's.
std::pair<double, double> laneChipTextWidths(double room, double timeAdvance);

// Chip titles are measured and elided on every paint, and a busy week paints hundreds of them:
// the results are kept by text, width and font.
class ElidedTextCache {
public:
    QString elided(const QString &text, const QFont &font, double width);
    double advance(const QString &text, const QFont &font);
    std::size_t size() const { return m_elided.size() + m_advances.size(); }

private:
    struct Key {
        QString text;
        QString font;
        double width = 0;
        friend bool operator==(const Key &, const Key &) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key &k) const noexcept
        {
            return qHashMulti(0, k.text, k.font, k.width);
        }
    };
    std::unordered_map<Key, QString, KeyHash> m_elided;
    std::unordered_map<Key, double, KeyHash> m_advances;
};

// The keyboard moves down each day's column (its header, its all-day chips, its due chips) and
// across to the same place in the next day.
class TimeGridHeader : public QWidget, public GridStops {
    Q_OBJECT
public:
    TimeGridHeader(TasksCalendarModel &model, TimeGridCanvas &canvas, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Where things are, for the view's own clicks and for tests.
    QRectF headerCell(int day) const;
    QRectF chipRect(int day, int chip, bool dueRow = false) const;

    // The lane's chips in order (the all-day lane, then the due row), for accessibility.
    struct ChipRef {
        int day = 0;
        int chip = 0;
        bool dueRow = false;
        friend bool operator==(const ChipRef &, const ChipRef &) = default;
    };
    std::vector<ChipRef> chips() const;
    const LaneChipSpec *chip(const ChipRef &ref) const;
    // What a click on the chip does: an event opens its details, a task is chosen.
    void activateChip(const ChipRef &ref);

    int stopCount() const override { return int(stops().size()); }
    QString stopKey(int stop) const override;
    QRectF stopFrame(int stop) const override;
    QString stopText(int stop, QAccessible::Text text) const override;
    bool stopSelected(int stop) const override;
    void doStopAction(int stop, const QString &action) override;
    int neighbour(int stop, int key) const override;
    // Where a day's header opens nothing (beside the tasks, with no review), a screen reader
    // still reads each day's name; the keyboard passes it by.
    int readOnlyCount() const override;
    QRectF readOnlyFrame(int item) const override { return headerCell(item); }
    QAccessible::Role readOnlyRole(int) const override { return QAccessible::ColumnHeader; }
    QString readOnlyText(int item, QAccessible::Text text) const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    double headerHeight() const;
    double laneTop() const;
    double laneHeight() const;
    double dueHeight() const;
    std::optional<ChipRef> chipRefAt(QPointF point) const;
    std::optional<int> headerCellAt(QPointF point) const;
    // A press on a chip or a day's header goes to the handle with what that one does.
    void pressChip(const ChipRef &ref, QPoint global);
    void pressHeaderCell(int day, QPoint global);
    void activate(const LaneChipSpec &chip, int day);
    // The grid's layout changed: paint again only what the header draws differently.
    void specChanged();
    // The flashed day's column of the day header and the all-day lane, as its fade steps.
    void highlightChanged();

    TasksCalendarModel &m_model;
    TimeGridCanvas &m_canvas;
    CalendarTaskDragHandle m_handle{this};
    ElidedTextCache m_texts;
    // What the header last drew from, and for which width and height.
    TimeGridSpec m_drawn;
    // The canvas layout m_drawn was copied from.
    int m_drawnLayout = -1;
    QSize m_drawnSize;
    bool m_drawnStandalone = false;
    // The keyboard's stops, day by day: the day's header where it opens something, then its chips.
    struct Stop {
        int day = 0;
        int chip = -1;   // -1: the day's header
        bool dueRow = false;
    };
    const std::vector<Stop> &stops() const;
    mutable std::vector<Stop> m_stops;
    mutable int m_stopsLayout = -1;
    mutable bool m_stopsStandalone = false;
    mutable bool m_stopsReview = false;
};

} // namespace ostrel::calendar
