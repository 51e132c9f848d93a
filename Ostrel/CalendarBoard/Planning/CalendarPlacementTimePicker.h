#pragma once

// The placement bar's start-time list: every quarter hour of the start's day (and the start
// itself), each a popover row button; the current start is marked and opens in the middle.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/GregorianCalendar.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <vector>

class QAbstractButton;
class QScrollArea;

namespace ostrel::calendar {

class CalendarPlacementTimePicker : public QWidget {
    Q_OBJECT
public:
    CalendarPlacementTimePicker(Date selected, const GregorianCalendar &calendar, std::function<void(Date)> onSelect,
                                QWidget *parent = nullptr);

    const std::vector<QAbstractButton *> &rows() const { return m_rows; }
    QAbstractButton *selectedRow() const { return m_selectedRow; }
    QScrollArea *list() const { return m_scroll; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void centreSelected();

    QScrollArea *m_scroll = nullptr;
    std::vector<QAbstractButton *> m_rows;
    QAbstractButton *m_selectedRow = nullptr;
};

} // namespace ostrel::calendar
