#pragma once

// The texts the meetings list's event and timeline rows share, and how a series' reads stand. Pure.

#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Calendar/UpcomingEvent.h"
#include "OstrelKit/Meetings/MeetingRecurringTimeline.h"
#include "OstrelKit/Models/MeetingOut.h"

#include <QtCore/QString>

#include <optional>
#include <vector>

namespace ostrel {

struct UpcomingMeetingRows {
    // How the reads of a series' occurrences stand; unknown when no occurrence store serves it.
    struct SeriesStatus {
        bool known = false;
        bool upcomingLoading = false;
        bool upcomingFailed = false;
        bool pastLoading = false;
        bool pastFailed = false;
        bool incomplete = false;
        // More can be asked for beyond the rows read.
        bool moreUpcoming = false;
        bool morePast = false;
    };

    static QString timeRange(const UpcomingEvent &event, const GregorianCalendar &calendar);
    // A timeline row's start: "All day", else the locale's hour and minute.
    static QString listTime(Date date, bool allDay, const GregorianCalendar &calendar);
    // A timeline row's second line: the short duration, none for none, zero or less.
    static std::optional<QString> listDuration(std::optional<double> seconds);
    // The heading of a day in a timeline: "Tue, Mar 4", with the year outside the current one.
    static QString dayHeader(Date date, Date now, const GregorianCalendar &calendar);
    static QString dayTitle(Date day, Date now, const GregorianCalendar &calendar);
};

} // namespace ostrel
