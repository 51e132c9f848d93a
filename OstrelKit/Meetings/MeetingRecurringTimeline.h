#pragma once

// One recurring series as a timeline: the series' calendar occurrences and the meetings recorded
// for it, split into what is to come, what runs now and what is over, each latest first. An
// occurrence that a recorded meeting stands for (by its resolved occurrence, or by the capture
// that named it) gives way to the meeting. Pure values.

#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Calendar/UpcomingEvent.h"
#include "OstrelKit/Models/MeetingOut.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <map>
#include <optional>
#include <variant>
#include <vector>

namespace ostrel {

struct MeetingRecurringTimeline {
    struct Row {
        std::variant<UpcomingEvent, MeetingOut> item;
        bool isEvent() const { return std::holds_alternative<UpcomingEvent>(item); }
        const UpcomingEvent &event() const { return std::get<UpcomingEvent>(item); }
        const MeetingOut &session() const { return std::get<MeetingOut>(item); }
        Date start() const;
        // "event:<event id>" or "meeting:<meeting id>".
        QString id() const;
    };
    struct Key {
        std::vector<UpcomingEvent> events;
        std::vector<MeetingOut> sessions;
        // Server meeting id to the id of the event it was captured for.
        std::map<QString, QString> links;
        Date now;
        friend bool operator==(const Key &, const Key &) = default;
    };

    std::vector<Row> upcoming;     // latest first: the next occurrence is the last row
    std::vector<Row> inProgress;
    std::vector<Row> past;         // most recent first

    explicit MeetingRecurringTimeline(const Key &key);
    MeetingRecurringTimeline() = default;

    MeetingRecurringTimeline limited(std::size_t upcomingCount, std::size_t pastCount) const;
    std::optional<QString> initialRowID() const;

    static std::vector<Row> rowsByDay(std::vector<Row> rows, bool ascending, const GregorianCalendar &calendar);
    static std::vector<MeetingOut> sessionsByDay(std::vector<MeetingOut> sessions, bool ascending,
                                                 const GregorianCalendar &calendar);
    static QSet<QString> dayStartRowIDs(const std::vector<Row> &rows, const GregorianCalendar &calendar);
    static QHash<QString, std::vector<UpcomingEvent>> indexUpcomingEventsByID(const std::vector<UpcomingEvent> &events);
};

} // namespace ostrel
