#include "OstrelKit/Navigation/ArchiveItem.h"

#include "OstrelKit/Strings/Strings.h"

#include <algorithm>

namespace ostrel {

ArchiveItem ArchiveItem::fromMeeting(const MeetingOut &meeting)
{
    return {Kind::meeting, Shelf::archived, meeting.id,
            meeting.title.isEmpty() ? Strings::Meeting::untitledMeeting() : meeting.title, meeting.startedAt,
            meeting.preview, false};
}

ArchiveItem ArchiveItem::fromNote(const NoteOut &note, Shelf shelf)
{
    return {Kind::note, shelf, note.id, note.title.isEmpty() ? Strings::Notes::untitled() : note.title, note.createdAt,
            note.snippet, note.locked};
}

QString ArchiveItem::id() const
{
    // The prefix keeps a meeting and a note with the same itemID apart: "7" becomes "meeting-7" or
    // "note-7".
    return (kind == Kind::meeting ? QStringLiteral("meeting-") : QStringLiteral("note-")) + itemID;
}

std::vector<ArchiveItem> ArchiveItem::archivedRows(const std::vector<MeetingOut> &meetings, const std::vector<NoteOut> &notes)
{
    std::vector<ArchiveItem> rows;
    rows.reserve(meetings.size() + notes.size());
    for (const MeetingOut &m : meetings)
        rows.push_back(fromMeeting(m));
    for (const NoteOut &n : notes)
        rows.push_back(fromNote(n, Shelf::archived));
    std::stable_sort(rows.begin(), rows.end(), [](const ArchiveItem &a, const ArchiveItem &b) {
        if (a.date != b.date)
            return a.date > b.date;
        if (a.kind != b.kind)
            return a.kind == Kind::meeting;
        // Compared as text, so "note-10" comes before "note-9".
        return a.id() < b.id();
    });
    return rows;
}

std::vector<ArchiveItem> ArchiveItem::deletedRows(const std::vector<NoteOut> &notes)
{
    std::vector<ArchiveItem> rows;
    for (const NoteOut &n : notes)
        rows.push_back(fromNote(n, Shelf::deleted));
    return rows;
}

} // namespace ostrel
