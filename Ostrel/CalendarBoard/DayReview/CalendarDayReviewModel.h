#pragma once

// The state behind the day review: the reviewed day, its calendar events and the notices shown
// with them, and two answers derived from them: the day's occupancy summary and the name of any
// block of it ("session:" + id for a planned work session, the event's id otherwise).

#include "OstrelKit/Calendar/TaskCalendarEvent.h"
#include "OstrelKit/Base/DateInterval.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Models/WorkSessionOut.h"

#include <QtCore/QObject>

#include <functional>
#include <optional>
#include <vector>

namespace ostrel::calendar {

class CalendarDayReviewModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const std::optional<Date> &date() const { return m_date; }
    const std::vector<TaskCalendarEvent> &events() const { return m_events; }
    const std::optional<DateInterval> &range() const { return m_range; }
    const std::optional<QString> &coverage() const { return m_coverage; }
    const std::optional<QString> &error() const { return m_error; }
    // Each setter notifies only on a change.
    void setDate(std::optional<Date> date);
    void setEvents(std::vector<TaskCalendarEvent> events);
    void setRange(std::optional<DateInterval> range);
    void setCoverage(std::optional<QString> coverage);
    void setError(std::optional<QString> error);

    // The events come without the calendar copies of planned sessions (the board's readers drop
    // them), so no session counts twice.
    std::optional<CalendarDayPlan::Summary> daySummary(const std::vector<WorkSessionOut> &sessions, const GregorianCalendar &calendar) const;
    QString itemTitle(const QString &itemID, const std::vector<TaskOut> &tasks, const std::vector<WorkSessionOut> &sessions) const;

Q_SIGNALS:
    void changed();

private:
    template <typename T> void assign(T &field, T value);

    std::optional<Date> m_date;
    std::vector<TaskCalendarEvent> m_events;
    std::optional<DateInterval> m_range;
    std::optional<QString> m_coverage;
    std::optional<QString> m_error;
};

} // namespace ostrel::calendar
