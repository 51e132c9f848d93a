#pragma once

// One day's calendar events and planned work sessions in time order, compact, for the drawer
// while the calendar board is out of sight: step to the previous or next day, or bring the board
// back. It reads only what the host hands it and writes only the host's day. Main thread.

#include "OstrelKit/Calendar/TaskCalendarEvent.h"
#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Models/WorkSessionOut.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>
#include <tuple>
#include <vector>

class QVBoxLayout;

namespace ostrel {
class AppDisclosureGroup;
}

namespace ostrel::calendar {

class CompactPlanningAgenda : public QWidget {
    Q_OBJECT
public:
    struct Item {
        QString id;   // an event's own id, or "session:" and the session's id
        QString title;
        Date start;
        bool allDay = false;
        bool work = false;
        friend bool operator==(const Item &, const Item &) = default;
    };
    struct Inputs {
        Date date;
        std::vector<TaskCalendarEvent> events;
        std::vector<WorkSessionOut> sessions;
        std::vector<TaskOut> tasks;
        // None until the host has read the day's calendar data.
        std::optional<QString> coverage;
        friend bool operator==(const Inputs &, const Inputs &) = default;
    };

    explicit CompactPlanningAgenda(QWidget *parent = nullptr);

    // The day's lines: all-day first, then by start, then by id.
    static std::vector<Item> items(const Inputs &inputs, const GregorianCalendar &calendar);
    // The date n calendar days on (a step across a daylight-saving change lands on the next day);
    // none when the calendar cannot tell.
    static std::optional<Date> movedDay(Date date, int days, const GregorianCalendar &calendar);

    void setInputs(Inputs inputs);
    const Inputs &inputs() const { return m_inputs; }
    // The host's day: written on a step.
    void setOnDateChange(std::function<void(Date)> action) { m_onDateChange = std::move(action); }
    void setOnShowCalendar(std::function<void()> action) { m_onShowCalendar = std::move(action); }
    void moveDay(int days);
    void setCalendar(std::function<GregorianCalendar()> calendar) { m_calendar = std::move(calendar); }

    bool expanded() const { return m_expanded; }
    bool allDayExpanded() const { return m_allDayExpanded; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    QWidget *row(const Item &item, QWidget *parent) const;

    Inputs m_inputs;
    // The zone, first weekday and locale the content was built in.
    std::optional<std::tuple<QString, int, QString>> m_builtCalendar;
    std::function<void(Date)> m_onDateChange;
    std::function<void()> m_onShowCalendar;
    std::function<GregorianCalendar()> m_calendar = [] { return GregorianCalendar::current(); };
    bool m_expanded = true;
    bool m_allDayExpanded = false;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_content = nullptr;
};

} // namespace ostrel::calendar
