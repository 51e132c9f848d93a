#pragma once

// The month grid of whole weeks with up to three chips a day, and the year of small months with
// a dot on every day that has something. Both open a day on a click.

#include "Ostrel/CalendarBoard/Board/CalendarViewSpec.h"
#include "Ostrel/CalendarBoard/Board/GridStops.h"

#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

namespace ostrel::calendar {

// The keyboard moves over each day's number, chips and overflow: up and down within a day and on
// to the week above or below, left and right to the neighbouring days.
class MonthGridWidget : public QWidget, public GridStops {
    Q_OBJECT
public:
    explicit MonthGridWidget(TasksCalendarModel &model, QWidget *parent = nullptr);
    std::function<Date()> now = [] { return Date::now(); };
    std::function<Appearance()> appearance;
    // The height the grid is given by its scroll view; cells fill it down to 144 points.
    void setAvailableHeight(double height);
    const MonthSpec &spec() const { return m_spec; }
    void rebuild();
    QRectF numberRect(const MonthCellSpec &cell) const;
    QRectF chipRect(const MonthCellSpec &cell, int chip) const;

    // The chips drawn in the day cells, in order, for accessibility.
    struct ChipRef {
        int cell = 0;
        int chip = 0;
    };
    std::vector<ChipRef> chips() const;
    const MonthChipSpec *chip(const ChipRef &ref) const;
    QRectF chipFrame(const ChipRef &ref) const;
    // What a click on the chip does: an event opens its details, a task or session is chosen.
    void activateChip(const ChipRef &ref);

    int stopCount() const override { return int(m_stops.size()); }
    QString stopKey(int stop) const override;
    QRectF stopFrame(int stop) const override;
    QString stopText(int stop, QAccessible::Text text) const override;
    bool stopSelected(int stop) const override;
    void doStopAction(int stop, const QString &action) override;
    int neighbour(int stop, int key) const override;
    int firstStop() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    // The flashed day's cell, the only part a step of its fade changes.
    void highlightChanged();

    TasksCalendarModel &m_model;
    MonthSpec m_spec;
    double m_available = 700;
    // A click on a day's number waits for a second one when a double click makes an event there.
    QTimer m_numberClick;
    std::optional<Date> m_clickedDay;
    bool m_swallowRelease = false;
    // The keyboard's stops, cell by cell: the number, the chips drawn, the overflow.
    struct Stop {
        enum class Kind { day, chip, more };
        Kind kind = Kind::day;
        int cell = 0;
        int chip = 0;
    };
    std::vector<Stop> m_stops;
    std::vector<int> m_cellStops;   // first stop of each cell
};

// A month's name over its block in the year: a button that opens the month.
class YearMonthTitle : public QAbstractButton {
    Q_OBJECT
public:
    explicit YearMonthTitle(QWidget *parent = nullptr);
    QSize sizeHint() const override;
    std::function<QColor()> ink;

Q_SIGNALS:
    // Up, down, left or right from the title.
    void arrowPressed(int key);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// The year's small months: each month's title is a button; the keyboard moves over the days, to
// the next or previous day with left and right, a week with up and down, and from a month's first
// or last week to a title.
class YearGridWidget : public QWidget, public GridStops {
    Q_OBJECT
public:
    explicit YearGridWidget(TasksCalendarModel &model, QWidget *parent = nullptr);
    std::function<Date()> now = [] { return Date::now(); };
    std::function<Appearance()> appearance;
    const YearSpec &spec() const { return m_spec; }
    void rebuild();
    // The month titles, January first.
    const std::vector<YearMonthTitle *> &titles() const { return m_titles; }
    // The stop of a day drawn, or -1.
    int stopOfDay(Date day) const;

    int stopCount() const override { return int(m_stops.size()); }
    QString stopKey(int stop) const override;
    QRectF stopFrame(int stop) const override;
    QString stopText(int stop, QAccessible::Text text) const override;
    bool stopSelected(int stop) const override;
    void doStopAction(int stop, const QString &action) override;
    int neighbour(int stop, int key) const override;
    int firstStop() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void titleArrow(int month, int key);
    void focusDay(int stop);

    TasksCalendarModel &m_model;
    YearSpec m_spec;
    std::vector<YearMonthTitle *> m_titles;
    struct Stop {
        int month = 0;
        int day = 0;
    };
    std::vector<Stop> m_stops;
};

} // namespace ostrel::calendar
