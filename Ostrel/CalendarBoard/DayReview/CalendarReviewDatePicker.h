#pragma once

// The compact month calendar a day is picked from (the day review's popover, or a one-click
// picker): a month header with its chevrons, the weekday row and six weeks of days, "Today" and,
// unless a click chooses at once, a confirm button. It keeps only its own view state and
// reports the chosen day through `onSelect`.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/GregorianCalendar.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <vector>

class QAbstractButton;
class QLabel;

namespace ostrel::calendar {

class CalendarReviewDatePicker : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        Date selected;
        Date month;   // any instant of the month shown
        std::function<void(Date)> onSelect;
        QString confirmationTitle;
        bool selectsImmediately = false;
        GregorianCalendar calendar;
        std::function<Date()> now = [] { return Date::now(); };
    };
    explicit CalendarReviewDatePicker(Inputs inputs, QWidget *parent = nullptr);

    Date selected() const { return m_selected; }
    Date month() const { return m_month; }
    // The 42 days of the grid, from the week that holds the month's first day.
    static std::vector<Date> gridDays(Date month, const GregorianCalendar &calendar);
    // The identifier of a day's cell: its local midnight as an ISO year-month-day in UTC.
    static QString dayIdentifier(Date day, const GregorianCalendar &calendar);
    QWidget *grid() const { return m_grid; }

    // Arrow moves of the grid: the selection moves by the days given and the month follows it.
    void moveSelection(int days);
    void moveMonth(int months);

protected:
    void showEvent(QShowEvent *event) override;

private:
    friend class ReviewDayGrid;
    void clickDay(Date day);
    void refresh();

    Inputs m_inputs;
    Date m_selected;
    Date m_month;
    QLabel *m_title = nullptr;
    QWidget *m_grid = nullptr;
};

} // namespace ostrel::calendar
