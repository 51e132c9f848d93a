#pragma once

// One row of the archive page: an archived meeting, an archived note or a deleted note.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Models/MeetingOut.h"
#include "OstrelKit/Models/NoteOut.h"

#include <QtCore/QString>

#include <vector>

namespace ostrel {

struct ArchiveItem {
    enum class Kind { meeting, note };
    enum class Shelf { archived, deleted };

    Kind kind = Kind::note;
    Shelf shelf = Shelf::archived;
    QString itemID;
    QString title;
    Date date;
    QString snippet;
    bool locked = false;

    static ArchiveItem fromMeeting(const MeetingOut &meeting);
    static ArchiveItem fromNote(const NoteOut &note, Shelf shelf);
    // Newest first; on equal dates meetings before notes, then by identity.
    static std::vector<ArchiveItem> archivedRows(const std::vector<MeetingOut> &meetings, const std::vector<NoteOut> &notes);
    static std::vector<ArchiveItem> deletedRows(const std::vector<NoteOut> &notes);

    // "meeting-<id>" or "note-<id>".
    QString id() const;
    friend bool operator==(const ArchiveItem &, const ArchiveItem &) = default;
};

} // namespace ostrel
