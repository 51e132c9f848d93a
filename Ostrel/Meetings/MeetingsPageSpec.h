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
#include <QtCore/QStringList>

#include <optional>
#include <vector>

namespace ostrel {

// The detail column without an open meeting.
struct MeetingsPlaceholderSpec {
    enum class State { error, loading, choose, firstRun };
    State state = State::choose;
    QuietStateContent content;
    QString symbol = QStringLiteral("waveform");
    bool showsTryAgain = false;
    bool showsTakeNotes = false;    // the first run's way to start a meeting
    bool showsWrittenNote = false;  // the first run's "write a note instead"
    friend bool operator==(const MeetingsPlaceholderSpec &, const MeetingsPlaceholderSpec &) = default;
};

struct MeetingsListRow {
    enum class Kind { dayHeader, meeting };
    Kind kind = Kind::meeting;
    QString text;     // a header's day; a meeting's title, time or details, and preview, one a line
    QString title;
    QString preview;  // the card form's preview line; none under day headers
    QString footer;   // the card form's details line, in words
    std::optional<MeetingRowDetails> details;  // what the card's details line draws
    QString id;       // "meeting:<id>"
    // Under a day header the row is the compact two-line text: the title beside the start time,
    // then the duration (none while the meeting runs) and the marks.
    bool compact = false;
    QString time;
    std::optional<QString> duration;
    bool selected = false;
    // The marks at the trailing end: the step being worked on (a spinner), a failed meeting's
    // warning, unread notes, attachments.
    std::optional<QString> progress;
    bool failed = false;
    bool unread = false;
    bool attachments = false;
    // The marks in words, one each: the row's tool tip and accessible description.
    QStringList marks;
    friend bool operator==(const MeetingsListRow &, const MeetingsListRow &) = default;
};

// An unfinished recording's row under "Unfinished meetings".
struct MeetingsRecoveryRow {
    QString title;
    QString started;
    QString symbol;       // a written note's, else the recording's
    bool chosen = false;  // its recording is what the detail shows
    friend bool operator==(const MeetingsRecoveryRow &, const MeetingsRecoveryRow &) = default;
};

struct MeetingDetailHeaderSpec {
    QString title;
    QString details;  // date, markers and duration
    friend bool operator==(const MeetingDetailHeaderSpec &, const MeetingDetailHeaderSpec &) = default;
};

// What shows in the detail column, the first of these that applies.
enum class MeetingsDetailView { selectionSummary, recording, upcoming, upcomingPrompt, seriesOverview, placeholder, meeting };

// A failed meeting's retry and the line over the notes.
struct MeetingDetailNoticeSpec {
    bool failed = false;              // the failure card shows, with its retry
    std::optional<QString> failure;   // the service's own words, under the message
    QString notice;                   // empty hides the line
    friend bool operator==(const MeetingDetailNoticeSpec &, const MeetingDetailNoticeSpec &) = default;
};

// The list column without rows: its message and the one button under it.
struct MeetingsListEmptySpec {
    enum class Action { none, showAllEvents, reload, clearSearch };
    QuietStateContent content;
    QString symbol;
    bool loading = false;
    Action action = Action::none;
    QString actionTitle;
    friend bool operator==(const MeetingsListEmptySpec &, const MeetingsListEmptySpec &) = default;
};

// The question dock laid over the detail column: what it asks about.
struct MeetingsDockSpec {
    QString meetingID;                 // empty: the series alone
    std::optional<QString> seriesID;
    QString title;
    std::optional<QString> transcript;
    bool canReturnToAnswer = false;
    friend bool operator==(const MeetingsDockSpec &, const MeetingsDockSpec &) = default;
};

namespace MeetingsPageSpec {

struct DetailViewInput {
    bool rowsSelected = false;        // the bulk selection is engaged and holds rows
    bool recording = false;           // the section shows its recording
    bool upcomingEventKnown = false;  // an upcoming event is chosen and the store has it
    bool seriesChosen = false;        // a series is chosen without a meeting, outside the archive
    bool hasContent = false;          // the chosen meeting's content is here
    // An upcoming event is chosen that is no longer found, or the upcoming list has none chosen.
    bool upcomingUnchosen = false;
};
MeetingsDetailView detailView(const DetailViewInput &input);
struct DockInput {
    bool meetingMode = true;          // not the recording view
    bool rowsSelected = false;        // the bulk selection's summary covers the column
    // Where a series answer sent the person from, while that detour lasts.
    struct Origin {
        std::optional<QString> meetingID;
        QString seriesID;
        QString title;
        std::optional<QString> transcript;
    };
    std::optional<Origin> origin;
    struct Content {
        QString id;
        QString title;
        std::optional<QString> transcript;
    };
    std::optional<Content> content;
    // The series of the loaded meeting whose id the content has, if it names one.
    std::optional<QString> contentSeriesID;
    std::optional<QString> selectedMeeting;
    bool upcomingSelected = false;
    // The shown collection's series, when it is a series; and the list's title.
    std::optional<QString> collectionSeriesID;
    QString listTitle;
};
// None where no dock is laid over the column; a series without a chosen meeting gets a dock for
// the series alone.
std::optional<MeetingsDockSpec> dock(const DockInput &input);

// "Select an upcoming meeting": what the detail says while no upcoming event is there to show.
QuietStateContent upcomingPrompt();

// An action's error wins over a failed meeting's own line (a failed transcript save has its alert).
MeetingDetailNoticeSpec detailNotice(const std::optional<MeetingOut> &meeting, const std::optional<QString> &actionError);

// The plain list's empty state as the page shows it; none while the list has rows.
std::optional<MeetingsListEmptySpec> listEmpty(const std::optional<MeetingsPlainList::EmptyState> &empty);
// The upcoming events' empty state; the way to show all events only while they are hidden.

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
// `shownJobID` is the job whose recording the detail shows, if any.
MeetingsRecoveryRow recoveryRow(const MeetingsPlainList::RecoveryJob &job, const std::optional<QString> &shownJobID,
                                const GregorianCalendar &calendar);
// The card form's preview: the search snippet when there is one (even empty), else the preview;
// when that is empty, the step being worked on, else the personal preview.
QString cardPreview(const MeetingOut &meeting);

MeetingDetailHeaderSpec detailHeader(const MeetingContent &content, const std::optional<MeetingOut> &meeting, Date now,
                                     const GregorianCalendar &calendar);

QString detailsLine(const MeetingRowDetails &details);

} // namespace MeetingsPageSpec

} // namespace ostrel
