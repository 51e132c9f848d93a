#pragma once

// Whether a note of the notes page is locked, whether it can be read here, and the title its
// locked placeholder shows, from the open note or the loaded rows. Owned by the notes page model.
// QtCore only, main thread only.

#include "Ostrel/Notes/NotesBackend.h"

#include <functional>
#include <optional>
#include <vector>

namespace ostrel {

class NoteLocks {
public:
    struct Host {
        std::function<const std::optional<NoteOut> &()> currentNote;
        // The list's loaded rows.
        std::function<const std::vector<NoteOut> &()> loaded;
    };

    NoteLocks(const NotesBackend &backend, Host host);

    bool isNoteLocked(const QString &id) const;
    // The note can be read: not locked, or unlocked on this machine.
    bool isReadable(const QString &id) const;
    // The heading of a locked note's placeholder: its display title from the open note or the
    // list; empty when neither has the note.
    QString lockedNoteTitle(const QString &id) const;

private:
    const NotesBackend &m_backend;
    Host m_host;
};

} // namespace ostrel
