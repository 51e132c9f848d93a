#pragma once

// What the notes page says about the open note: one notice at a time (a status or a failure, with
// the failure's own text when the friendly message says nothing specific), and the banner of a
// conflict the outbox resolved with a copy. Owned by the notes page model, which lends it the open
// note and its reload. QtCore only, main thread only.

#include "Ostrel/Notes/NotesBackend.h"

#include <QtCore/QVariantMap>

#include <exception>
#include <functional>
#include <optional>

namespace ostrel {

class NoteNotices {
public:
    // What the notices touch of the page that owns them.
    struct Host {
        std::function<const std::optional<QString> &()> selection;
        std::function<void(const QString &id)> openNote;
        std::function<void()> loadNotes;
        // The open note is read again and its editor given the text afresh.
        std::function<void()> reopen;
        // A notice or the conflict changed.
        std::function<void()> changed;
    };

    explicit NoteNotices(Host host);

    const std::optional<DetailNotice> &notice() const { return m_notice; }
    void setNotice(std::optional<DetailNotice> notice);
    void showNotice(DetailNotice notice) { setNotice(std::move(notice)); }
    void dismissNotice();
    void reportNoteError(const QString &prefix, const std::exception_ptr &error);

    const std::optional<NoteConflict> &conflict() const { return m_conflict; }
    void dismissConflict();
    void openConflictCopy();
    void documentConflicted(const QVariantMap &info);

    // These change nothing anyone hears of: the page tells its own views.
    // The notice goes when it still says this.
    void dropNotice(const QString &message);
    // A failure's notice goes: the note was read after all.
    void dropFailure();
    // Another note was chosen: its notice and conflict are none of this one's.
    void clear();

private:
    Host m_host;
    std::optional<DetailNotice> m_notice;
    std::optional<NoteConflict> m_conflict;
};

} // namespace ostrel
