#pragma once

// Events picked in search on their way to the Calendar page: quick open leaves the selection
// here and switches to the calendar; the page, made then or already shown, takes it. Only the
// newest selection waits. Main thread only.

#include "OstrelKit/Calendar/CalendarSources.h"

#include <QtCore/QObject>

#include <optional>

namespace ostrel::calendar {

class CalendarSearchRequests : public QObject {
    Q_OBJECT
public:
    static CalendarSearchRequests &shared();

    void request(CalendarSearchSelection selection);
    std::optional<CalendarSearchSelection> take();

signals:
    void requested();

private:
    std::optional<CalendarSearchSelection> m_waiting;
};

} // namespace ostrel::calendar
