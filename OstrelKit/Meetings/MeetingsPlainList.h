#pragma once

// The rows of the plain meetings list (every collection but a series outside the archive): the
// unfinished captures, the empty state, the upcoming events and the meetings with their day
// starts, the load-more rows, the row order and the keyboard items; and the details line of a
// meeting row. A pure function of the list's state, run on every change of it.

#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Models/MeetingOut.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <vector>

namespace ostrel {

namespace MeetingsPlainList {

enum class Collection { all, upcoming, series, localSeries };

// An upcoming calendar event as the list shows it.
struct Event {
    QString id;
    QString title;
    Date startsAt;
    Date endsAt;
    bool isAllDay = false;
    // Working from home, out of office, leave, or all day without a join link.
    bool availabilityOnly = false;
};

struct RecoveryJob {
    QString id;
    std::optional<QString> title;
    bool notesOnly = false;
    Date startedAt;
};

struct Input {
    std::vector<MeetingOut> meetings;  // in load order
    Collection collection = Collection::all;
    QString seriesID;                  // of a series collection
    // The meetings linked to the local series' key, for a local series.
    QStringList localSeriesMeetingIDs;
    bool showingArchived = false;
    QString searchText;
    QString sortRaw = QStringLiteral("newest");
    // The collection's upcoming events matching the search, in the store's order.
    std::vector<Event> events;
    bool showAvailabilityEvents = false;
    int upcomingLimit = 20;
    bool upcomingHasNextPage = false;
    std::vector<RecoveryJob> recoveryJobs;
    bool hasLoadedMeetings = false;
    std::optional<QString> loadError;
    bool canLoadMore = false;
    Date now;
};

struct EmptyState {
    QString title;
    QString body;
    QString symbol;
    // "reload", "clearSearch", "showAllEvents", or empty for none.
    QString action;
    QString actionTitle;
    bool loading = false;
    friend bool operator==(const EmptyState &, const EmptyState &) = default;
};

struct Row {
    enum class Kind { recoveryHeader, recovery, empty, event, loadMoreUpcoming, meeting, loadMore };
    Kind kind;
    // "recovery:<job>", "event:<event>", "meeting:<meeting>"; empty for the other kinds.
    QString id;
    // The index into the input's events, meetings or recovery jobs.
    std::size_t index = 0;
    // An event or meeting that begins a day carries that day's header.
    bool dayStart = false;
};

struct Result {
    std::vector<Row> rows;
    std::optional<EmptyState> empty;
    std::vector<std::size_t> listedMeetings;  // indexes into the input's meetings, display order
    std::size_t shownEvents = 0;              // the first this many of the kept events
    std::vector<std::size_t> keptEvents;      // indexes into the input's events
    bool dayGrouped = false;
    QStringList rowOrder;
    QStringList keyboardItems;
};

// The loaded meetings the collection lists, in load order.
std::vector<std::size_t> visibleMeetings(const Input &input);
Result build(const Input &input, const GregorianCalendar &calendar);

} // namespace MeetingsPlainList

// The one-line summary under a meeting row's title.
struct MeetingRowDetails {
    QString date;                     // abbreviated month, day, time; the year when not this year
    bool notes = false;               // "Notes available"
    bool transcript = false;          // "Transcript"
    std::optional<QString> matchAt;   // a search hit's time, unchanged
    std::optional<QString> duration;  // MeetingDuration::text
    friend bool operator==(const MeetingRowDetails &, const MeetingRowDetails &) = default;

    static MeetingRowDetails of(const MeetingOut &meeting, Date now, const GregorianCalendar &calendar);
};

} // namespace ostrel
