#pragma once

// What the meetings page shows, as plain values: the detail column's quiet state when no
// meeting is open, the past meetings' rows with their day headers, and the open meeting's
// header lines. Built from the section's data; the page only renders them.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Meetings/MeetingsPlainList.h"
#include "OstrelKit/Models/MeetingContent.h"
#include "OstrelKit/Strings/QuietStateContent.h"

#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>
#include <vector>

namespace ostrel {

// The detail column without an open meeting.
struct MeetingsPlaceholderSpec {
    enum class State { error, loading, choose, firstRun };
    State state = State::choose;
    QuietStateContent content;
    bool showsTryAgain = false;
    bool showsTakeNotes = false;    // the first run's way to start a meeting
    bool showsWrittenNote = false;  // the first run's "write a note instead"
    friend bool operator==(const MeetingsPlaceholderSpec &, const MeetingsPlaceholderSpec &) = default;
};

struct MeetingsListRow {
    enum class Kind { dayHeader, meeting };
    Kind kind = Kind::meeting;
    QString text;     // a header's day; a meeting's title, details and preview, one a line
    QString title;
    QString preview;  // the card form's preview line; none under day headers
    QString footer;   // the details line
    QString id;       // "meeting:<id>"
    bool selected = false;
    // The marks at the trailing end: the step being worked on (a spinner), a failed meeting's
    // warning, unread notes, attachments.
    std::optional<QString> progress;
    bool failed = false;
    bool unread = false;
    bool attachments = false;
    friend bool operator==(const MeetingsListRow &, const MeetingsListRow &) = default;
};

struct MeetingDetailHeaderSpec {
    QString title;
    QString details;  // date, markers and duration
    friend bool operator==(const MeetingDetailHeaderSpec &, const MeetingDetailHeaderSpec &) = default;
};

namespace MeetingsPageSpec {

struct PlaceholderInput {
    std::optional<QString> loadError;
    bool offline = false;  // the meeting could not be reached without a connection
    bool loading = false;
    bool hasMeetings = false;
    bool canWriteNote = false;
};
MeetingsPlaceholderSpec placeholder(const PlaceholderInput &input);

// A meeting row of the plain list as its day header (where a day begins) and its card; none for
// the list's other rows, which the page draws itself.
// `unread` holds the meetings whose completion notice is still unread.
std::vector<MeetingsListRow> meetingRows(const MeetingsPlainList::Row &row, const MeetingsPlainList::Result &result,
                                         const std::vector<MeetingOut> &meetings, const std::optional<QString> &selectedMeeting,
                                         Date now, const GregorianCalendar &calendar, const QSet<QString> &unread = {});
// The meeting rows of a built list, each day's first under its header when the list groups by day.
std::vector<MeetingsListRow> listRows(const MeetingsPlainList::Result &result, const std::vector<MeetingOut> &meetings,
                                      const std::optional<QString> &selectedMeeting, Date now, const GregorianCalendar &calendar,
                                      const QSet<QString> &unread = {});
// The card form's preview: the search snippet when there is one (even empty), else the preview;
// when that is empty, the step being worked on, else the personal preview.
QString cardPreview(const MeetingOut &meeting);

MeetingDetailHeaderSpec detailHeader(const MeetingContent &content, const std::optional<MeetingOut> &meeting, Date now,
                                     const GregorianCalendar &calendar);

// "Today", "Yesterday", else the weekday and date (with the year when not this one).
QString dayTitle(Date day, Date now, const GregorianCalendar &calendar);
QString detailsLine(const MeetingRowDetails &details);

} // namespace MeetingsPageSpec

} // namespace ostrel
