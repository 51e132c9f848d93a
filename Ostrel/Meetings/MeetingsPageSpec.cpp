/*
 * Turns meeting data and selection state into plain values that say what the meetings page should
 * show: which detail view, which placeholder, notice or question dock, and the text and marks of
 * each list row. The functions keep no state of their own; the current time, the calendar and the
 * unread set come in as arguments, so a result can be recomputed whenever its inputs change. For
 * the list, listRows passes each row of the plain list to meetingRows, which builds the day header
 * and the meeting's row. Cards and the detail header both word their details through detailsLine,
 * so the two read alike.
 */
#include "Ostrel/Meetings/MeetingsPageSpec.h"

#include "Ostrel/Meetings/MeetingDetailModel.h"
#include "Ostrel/Meetings/UpcomingMeetingRows.h"
#include "OstrelKit/Meetings/MeetingProcessingLabel.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QLocale>

namespace ostrel::MeetingsPageSpec {

namespace {

// The English wording is itself the lookup key, so rewording a text at a call also changes which
// entry is looked up.
QString pageText(const char *key)
{
    return Strings::TextLookup::localizedText(key);
}

// A title of spaces only counts as untitled, but any other title comes back untrimmed.
QString shownTitle(const QString &title)
{
    return title.trimmed().isEmpty() ? pageText("Untitled meeting") : title;
}

} // namespace

// The date is the first part even when the others are absent. With notes, no transcript, no hit
// and a duration, the line reads date · Notes available · duration.
QString detailsLine(const MeetingRowDetails &details)
{
    // The markers and the hit's time come before the duration, which ends the line.
    QStringList parts{details.date};
    if (details.notes)
        parts << pageText("Notes available");
    if (details.transcript)
        parts << pageText("Transcript");
    if (details.matchAt)
        parts << *details.matchAt;
    if (details.duration)
        parts << *details.duration;
    return parts.join(QStringLiteral(" · "));
}

// The first matching state wins: a load error hides the loading state, and loading hides whether
// there are meetings. First run is therefore reached only when nothing failed, nothing is loading
// and the list has no meetings.
MeetingsPlaceholderSpec placeholder(const PlaceholderInput &input)
{
    MeetingsPlaceholderSpec spec;
    if (input.loadError) {
        // Being offline matters only once a load has failed. Online, the error's own text becomes
        // the body under the general title.
        spec.state = MeetingsPlaceholderSpec::State::error;
        spec.content = input.offline ? QuietStateContent{pageText("Connect to open this meeting"),
                                                         pageText("Meetings already available on this computer can still be opened.")}
                                     : QuietStateContent{pageText("Couldn't load your meetings"), *input.loadError};
    } else if (input.loading) {
        spec.state = MeetingsPlaceholderSpec::State::loading;
        spec.content = {pageText("Opening the meeting…"), {}};
    } else if (input.hasMeetings) {
        spec.state = MeetingsPlaceholderSpec::State::choose;
        spec.content = {pageText("Choose a meeting"), pageText("Open one from the list to read its notes, transcript, and next steps.")};
    } else {
        spec.state = MeetingsPlaceholderSpec::State::firstRun;
        spec.content = {pageText("Your next meeting starts here"), pageText("Take notes as you talk. Come back to a recap and your next steps.")};
    }
    spec.symbol = spec.state == MeetingsPlaceholderSpec::State::error     ? QStringLiteral("wifi.exclamationmark")
                  : spec.state == MeetingsPlaceholderSpec::State::loading ? QStringLiteral("doc.text")
                                                                          : QStringLiteral("waveform");
    spec.showsTryAgain = spec.state == MeetingsPlaceholderSpec::State::error;
    spec.showsTakeNotes = spec.state == MeetingsPlaceholderSpec::State::firstRun;
    // The written note accompanies "Take notes" on first run and is never offered alone.
    spec.showsWrittenNote = spec.showsTakeNotes && input.canWriteNote;
    return spec;
}

QuietStateContent upcomingPrompt()
{
    return {pageText("Select an upcoming meeting"), pageText("Choose a meeting to see its time and attendees.")};
}

// The order of the checks is the priority. Rows selected during a recording show the selection
// summary, and a known upcoming event is shown before a chosen series. Content is looked at last,
// so a loaded meeting shows only when nothing above claims the column.
MeetingsDetailView detailView(const DetailViewInput &input)
{
    if (input.rowsSelected)
        return MeetingsDetailView::selectionSummary;
    if (input.recording)
        return MeetingsDetailView::recording;
    if (input.upcomingEventKnown)
        return MeetingsDetailView::upcoming;
    if (input.upcomingUnchosen)
        return MeetingsDetailView::upcomingPrompt;
    if (input.seriesChosen)
        return MeetingsDetailView::seriesOverview;
    return input.hasContent ? MeetingsDetailView::meeting : MeetingsDetailView::placeholder;
}

// An empty result means no dock is shown.
std::optional<MeetingsDockSpec> dock(const DockInput &input)
{
    if (!input.meetingMode || input.rowsSelected)
        return std::nullopt;
    MeetingsDockSpec spec;
    // An answer's origin is handled before the upcoming check, so the dock keeps that
    // conversation, with its way back, even while an upcoming event is selected. The shown content
    // only fills in a transcript that the origin lacks.
    if (const auto &origin = input.origin) {
        spec.meetingID = origin->meetingID.value_or(QString());
        spec.seriesID = origin->seriesID;
        spec.title = origin->title;
        spec.transcript = origin->transcript;
        if (!spec.transcript && input.content)
            spec.transcript = input.content->transcript;
        spec.canReturnToAnswer = true;
        return spec;
    }
    if (input.upcomingSelected)
        return std::nullopt;
    // The meeting's own series comes first. The collection's series is used only while no meeting
    // is selected, so a selected meeting without a series is not tied to the collection it was
    // opened from.
    if (input.content && input.contentSeriesID)
        spec.seriesID = input.contentSeriesID;
    else if (!input.selectedMeeting)
        spec.seriesID = input.collectionSeriesID;
    if (!input.content) {
        // A chosen meeting's content is still coming; without a series there is nothing to ask.
        if (input.selectedMeeting || !spec.seriesID)
            return std::nullopt;
        spec.title = input.listTitle;
        // This is a question to the whole series, so no meeting id is set.
        return spec;
    }
    spec.meetingID = input.content->id;
    spec.title = input.content->title;
    spec.transcript = input.content->transcript;
    return spec;
}

// The failure and the action error are independent: a failed meeting whose retry also fails
// carries both. Without a meeting only the notice can be set.
MeetingDetailNoticeSpec detailNotice(const std::optional<MeetingOut> &meeting, const std::optional<QString> &actionError)
{
    MeetingDetailNoticeSpec spec;
    spec.failed = meeting && meeting->status == MeetingStatus::failed;
    // The failure names itself on its card; the line says what an action ran into.
    if (spec.failed)
        spec.failure = meeting->error;
    if (actionError)
        spec.notice = *actionError;
    return spec;
}

std::optional<MeetingsListEmptySpec> listEmpty(const std::optional<MeetingsPlainList::EmptyState> &empty)
{
    if (!empty)
        return std::nullopt;
    using Action = MeetingsListEmptySpec::Action;
    MeetingsListEmptySpec spec;
    spec.content = {empty->title, empty->body};
    spec.symbol = empty->symbol;
    spec.loading = empty->loading;
    // An action name outside these three leaves the spec's default action, and the button title is
    // copied only when there is an action to run.
    if (empty->action == QLatin1String("showAllEvents"))
        spec.action = Action::showAllEvents;
    else if (empty->action == QLatin1String("reload"))
        spec.action = Action::reload;
    else if (empty->action == QLatin1String("clearSearch"))
        spec.action = Action::clearSearch;
    if (spec.action != Action::none)
        spec.actionTitle = empty->actionTitle;
    return spec;
}

MeetingsRecoveryRow recoveryRow(const MeetingsPlainList::RecoveryJob &job, const std::optional<QString> &shownJobID,
                                const GregorianCalendar &calendar)
{
    MeetingsRecoveryRow row;
    row.title = job.title && !job.title->trimmed().isEmpty() ? *job.title : pageText("Untitled meeting");
    row.started = calendar.format(job.startedAt, QStringLiteral("MMMdhmma"));
    row.symbol = job.notesOnly ? QStringLiteral("note.text") : QStringLiteral("waveform");
    // With no job shown the optional is empty and equals no id, so the row is not chosen.
    row.chosen = shownJobID == job.id;
    return row;
}

// A search hit's snippet replaces the preview as soon as it is present. If it is present but
// empty, the ordinary preview is skipped too, and the processing label or, failing that, the
// personal preview is used.
QString cardPreview(const MeetingOut &meeting)
{
    const QString text = meeting.matchSnippet ? *meeting.matchSnippet : meeting.preview;
    if (!text.isEmpty())
        return text;
    return meetingProcessingLabel(meeting.status, meeting.stages).value_or(meeting.personalPreview);
}

// Gives no rows for a row of another kind, one for a meeting, and two when a day header goes
// before it.
std::vector<MeetingsListRow> meetingRows(const MeetingsPlainList::Row &row, const MeetingsPlainList::Result &result,
                                         const std::vector<MeetingOut> &meetings, const std::optional<QString> &selectedMeeting,
                                         Date now, const GregorianCalendar &calendar, const QSet<QString> &unread)
{
    std::vector<MeetingsListRow> rows;
    if (row.kind != MeetingsPlainList::Row::Kind::meeting)
        return rows;
    // The index is not checked, so the meetings must be the same list, in the same order, that the
    // result was built from.
    const MeetingOut &meeting = meetings[row.index];
    if (row.dayStart && result.dayGrouped) {
        MeetingsListRow header;
        header.kind = MeetingsListRow::Kind::dayHeader;
        header.text = UpcomingMeetingRows::dayHeader(meeting.startedAt, now, calendar);
        rows.push_back(std::move(header));
    }
    MeetingsListRow item;
    // Under a day header the day is shown already: the row gives the time and the duration. A card
    // keeps the title as it is.
    item.compact = result.dayGrouped;
    if (item.compact) {
        item.title = meeting.title.isEmpty() ? pageText("Untitled meeting") : meeting.title;
        item.time = UpcomingMeetingRows::listTime(meeting.startedAt, false, calendar);
        if (meeting.endedAt)
            item.duration = UpcomingMeetingRows::listDuration(meeting.endedAt->secondsSince(meeting.startedAt));
        item.text = item.title + QLatin1Char('\n') + item.time;
        if (item.duration)
            item.text += QStringLiteral(" · ") + *item.duration;
    } else {
        item.title = meeting.title;
        item.details = MeetingRowDetails::of(meeting, now, calendar);
        item.footer = detailsLine(*item.details);
        item.preview = cardPreview(meeting);
        item.text = item.title + QLatin1Char('\n') + item.footer;
    }
    // Only cards set a preview, so a compact row's text stays at two lines.
    if (!item.preview.isEmpty())
        item.text += QLatin1Char('\n') + item.preview;
    // A processing label takes precedence over failure: while there is one, the row is not marked
    // failed.
    item.progress = meetingProcessingLabel(meeting.status, meeting.stages);
    item.failed = !item.progress && meeting.status == MeetingStatus::failed;
    // An unread id counts only once the meeting is complete, so new notes are not announced while
    // it is still being processed.
    item.unread = unread.contains(meeting.id) && meeting.status == MeetingStatus::complete;
    item.attachments = meeting.hasAttachments;
    if (item.progress)
        item.marks << *item.progress;
    else if (item.failed)
        item.marks << pageText("Meeting needs a retry");
    if (item.unread)
        item.marks << pageText("New notes");
    if (item.attachments)
        item.marks << pageText("Has attachments");
    item.id = row.id;
    // Compared by the meeting's id, not the row's id set just above.
    item.selected = selectedMeeting && meeting.id == *selectedMeeting;
    rows.push_back(std::move(item));
    return rows;
}

std::vector<MeetingsListRow> listRows(const MeetingsPlainList::Result &result, const std::vector<MeetingOut> &meetings,
                                      const std::optional<QString> &selectedMeeting, Date now, const GregorianCalendar &calendar,
                                      const QSet<QString> &unread)
{
    std::vector<MeetingsListRow> rows;
    for (const MeetingsPlainList::Row &row : result.rows)
        for (MeetingsListRow &one : meetingRows(row, result, meetings, selectedMeeting, now, calendar, unread))
            rows.push_back(std::move(one));
    return rows;
}

MeetingDetailHeaderSpec detailHeader(const MeetingContent &content, const std::optional<MeetingOut> &meeting, Date now,
                                     const GregorianCalendar &calendar)
{
    MeetingDetailHeaderSpec spec;
    spec.title = shownTitle(content.title);
    // The date, markers and duration stay on the row's details line below the header.
    if (meeting)
        spec.details = detailsLine(MeetingRowDetails::of(*meeting, now, calendar));
    // A missing duration or one under a second adds nothing. Without a meeting the details are
    // still empty, so the duration stands alone with no separator before it.
    if (content.durationSeconds && *content.durationSeconds >= 1 && (!meeting || !spec.details.contains(QLatin1String("min"))))
        spec.details += (spec.details.isEmpty() ? QString() : QStringLiteral(" · ")) + MeetingDetailModel::durationText(*content.durationSeconds);
    return spec;
}

} // namespace ostrel::MeetingsPageSpec
