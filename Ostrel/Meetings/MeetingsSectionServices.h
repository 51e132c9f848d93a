#pragma once

// What the meetings section reaches outside itself: the account, the caches, the service, the
// stores and the window, each of which may be left empty. QtCore only, main thread only.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Calendar/UpcomingEvent.h"
#include "OstrelKit/Models/MeetingOut.h"

#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace ostrel {

// The series store the page shows: its scope, its cached open action items, a refresh that
// calls `done` when it ends. Set by whoever holds the store; none leaves the series alone.
struct MeetingsSeriesStorePort {
    std::function<void(std::optional<QString> owner, std::optional<QString> series)> setScope;
    std::function<void()> restoreCached;
    std::function<void(std::function<void()> done)> refresh;
};

struct MeetingsSectionServices {
    // Stops a piece of work the section started.
    using Cancel = std::function<void()>;
    // A failure is an exception; none means success.
    using Done = std::function<void(std::exception_ptr error)>;

    struct HistorySnapshot {
        std::vector<MeetingOut> meetings;
        bool hasMore = false;
        std::exception_ptr error;
    };
    struct CaptureSnapshot {
        enum class Phase { idle, active, done };
        Phase phase = Phase::idle;
        bool isStarting = false;
        bool busy = false;
        std::optional<QString> currentJobID;
        // The service's meeting of the capture job in view.
        std::optional<QString> currentJobMeetingID;
        // The service's meeting of the last capture job.
        std::optional<QString> lastJobMeetingID;
    };
    struct MeetingsQuery {
        std::optional<QString> query;
        bool archived = false;
        std::optional<QString> seriesID;
        friend bool operator==(const MeetingsQuery &, const MeetingsQuery &) = default;
    };
    // A local calendar event of a series, as the series calendars read it.
    struct LocalEvent {
        QString id;
        Date start;
        Date end;
    };

    // The account.
    std::function<bool()> signedIn;
    std::function<std::optional<QString>()> accountUserID;
    std::function<void(Done)> validAccessToken;

    // The read cache: a meeting opened from outside the list, and the last full lists
    // ("all", "archived").
    std::function<std::optional<MeetingOut>(const QString &meetingID)> cachedSourceMeeting;
    std::function<void(const MeetingOut &)> storeSourceMeeting;
    std::function<std::optional<std::vector<MeetingOut>>(const QString &listID)> cachedMeetings;

    // The service.
    std::function<void(const QString &meetingID, std::function<void(std::optional<MeetingOut>, std::exception_ptr)>)>
        fetchMeeting;
    std::function<void(const MeetingsQuery &, std::function<void(std::vector<MeetingOut>, std::exception_ptr)>)>
        queryMeetings;

    // The past-meetings store.
    std::function<void(std::optional<QString> owner, std::optional<QString> series, std::optional<QString> occurrence)>
        showHistory;
    std::function<void(std::function<void()>)> refreshHistory;
    // Adds the next older page to the history.
    std::function<void(std::function<void()>)> loadMoreHistory;
    std::function<HistorySnapshot()> history;

    // The upcoming meetings.
    std::function<void(std::optional<QString> owner)> prepareUpcoming;
    std::function<bool(const QString &eventID)> selectUpcomingEvent;
    // The store is asked to select an event it may not list (one opened from the calendar);
    // false when it declines (no account, another server, no resolved occurrence).
    std::function<bool(const UpcomingEvent &event)> retainUpcomingEvent;
    // The ids of the events the upcoming list shows, in order.
    std::function<QStringList()> visibleUpcoming;
    // The clock the list's "has started" rule reads (none: the system's).
    std::function<Date()> now;
    std::function<QStringList()> upcomingSeriesIDs;
    std::function<bool()> allowsRefresh;
    // Whether the store holds the event, and the check of the chosen one with the service.
    std::function<bool(const QString &eventID)> upcomingEventKnown;
    std::function<void(const QString &eventID)> refreshUpcomingSelection;

    // The list's helpers.
    std::function<QStringList(std::optional<QString> activeJobID)> recoveryJobs;

    // The list's work while the window shows; each returns how to stop it.
    // The series a meeting can be linked to; `answer` is not called for a failed read.
    std::function<Cancel(const QStringList &seriesIDs, std::function<void(std::vector<MeetingSeriesChoice>)> answer)>
        loadSeriesChoices;
    // Links a meeting to a series (none removes it) at the meeting's series version; the
    // answer is the meeting as the service now has it.
    std::function<void(const QString &meetingID, std::optional<QString> seriesID, std::int64_t baseVersion,
                       std::function<void(std::optional<MeetingOut>, std::exception_ptr)>)>
        linkMeetingSeries;
    std::function<void()> reloadUpcoming;
    // Asks whether the service takes new meeting titles; `answer` gets false for a failure.
    std::function<Cancel(std::function<void(bool supported)> answer)> checkRetitle;
    std::function<Cancel()> reloadUpcomingPeriodically;
    std::function<void()> restartUpcoming;

    // The capture.
    std::function<CaptureSnapshot()> capture;
    // Clears what the toolbar reports of the last capture.
    std::function<void()> dismissMeetingStatus;
    // The meeting history: whether it holds the meeting as complete.
    std::function<bool(const QString &meetingID)> meetingComplete;

    // The meeting chat's per-meeting choices.
    std::function<std::optional<bool>(const QString &meetingID)> chatSeriesScope;
    std::function<void(const QString &meetingID, bool seriesScope)> setChatSeriesScope;
    std::function<void(const QString &meetingID)> clearChatSourceReturn;
    // Whether the meeting's chat holds a return from a question's source detour.
    std::function<bool(const QString &meetingID)> chatHoldsSourceReturn;

    // One change of a meeting through the sync queue.
    std::function<void(const QString &meetingID, const QVariantMap &fields, Done)> sendMeetingChange;
    // The Markdown of one meeting (loaded content, cache, else the service) and its delivery.
    std::function<void(const MeetingOut &, std::function<void(QString, std::exception_ptr)>)> meetingMarkdown;
    // The same for a file: the whole meeting (date, attendees, notes, action items, transcript);
    // the copied form when none.
    std::function<void(const MeetingOut &, std::function<void(QString, std::exception_ptr)>)> meetingExport;
    // `fileName`: the name a saved file is offered under.
    std::function<void(const QString &markdown, bool toFile, const QString &fileName)> deliverMarkdown;
    // The watched calendars' events of a local series.
    std::function<std::vector<LocalEvent>(Date from, Date to, const QString &seriesKey)> seriesEvents;

    std::function<void()> meetingViewed;
    std::function<void()> clearRevealMeetingID;
    // The signed-in account's sync scope; none while signed out.
    std::function<std::optional<QString>()> sessionScope;
    // Brings the main window in front, restored.
    std::function<void()> activateWindow;
};

} // namespace ostrel
