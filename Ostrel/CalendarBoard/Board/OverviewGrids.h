#pragma once

// The month grid of whole weeks with up to three chips a day, and the year of small months with
// a dot on every day that has something. Both open a day on a click.

#include "Ostrel/CalendarBoard/Board/CalendarViewSpec.h"

#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

namespace ostrel::calendar {

class MonthGridWidget : public QWidget {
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

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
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
};

class YearGridWidget : public QWidget {
    Q_OBJECT
public:
    explicit YearGridWidget(TasksCalendarModel &model, QWidget *parent = nullptr);
    std::function<Date()> now = [] { return Date::now(); };
    std::function<Appearance()> appearance;
    const YearSpec &spec() const { return m_spec; }
    void rebuild();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TasksCalendarModel &m_model;
    YearSpec m_spec;
};

} // namespace ostrel::calendar
