#pragma once

// The service's meeting recorded for an event of the desktop's calendars. The service ties such
// a meeting to no occurrence of its own, and the captures stored here (which know it) are removed
// at sign-out; the capture context the recording sent with its meeting (the calendar's event id
// and the scheduled end) says which occurrence it was, so the meeting is found again from the
// service alone. Main thread.

#include "OstrelKit/Models/CaptureContext.h"
#include "OstrelKit/Models/MeetingContent.h"
#include "OstrelKit/Models/MeetingOut.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ostrel {

struct UpcomingEvent;

class RecordedEventMeeting {
public:
    struct Environment {
        // One page of the account's meetings (not archived), newest first, each started before
        // the cursor (the start's text and the meeting's id).
        std::function<QCoro::Task<std::vector<MeetingOut>>(QString beforeAt, QString beforeID)> page;
        std::function<QCoro::Task<MeetingContent>(QString meetingID)> content;

        // The service's meeting list and meeting content.
        static Environment production();
    };

    // A page of this many meetings is full: an older page may follow.
    static constexpr std::size_t kFullPage = 100;
    // How far before the event's start and after its end a recording of it is looked for.
    static constexpr double kWindowSeconds = 86400;

    explicit RecordedEventMeeting(Environment environment);
    ~RecordedEventMeeting();

    // A desktop event with a scheduled end: the only kind a capture context can name.
    static bool searchable(const UpcomingEvent &event);
    // The context of a recording made for this very occurrence: a chosen meeting whose calendar
    // event id is the event's and whose scheduled end is the event's end (to the second).
    static bool names(const CaptureContext &context, const UpcomingEvent &event);

    // The latest meeting of `owner` recorded for the event; none when there is none, when the
    // event is not searchable, or when the service could not be read. What each meeting's content
    // said is kept for the owner (a capture context never changes), so a second look reads only
    // the meetings not seen yet.
    QCoro::Task<std::optional<QString>> find(UpcomingEvent event, QString owner);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace ostrel
