#pragma once

// The commands on one note: pin, lock, archive, restore and delete for good, the open note's
// actions menu and a row's swipe. Each change goes through the operation queue and ends with the
// list read again. Owned by the notes page model, which lends it the place, the open note and
// the reloads. QtCore only, main thread only.

#include "Ostrel/Notes/NoteListRules.h"
#include "Ostrel/Notes/NotesBackend.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace ostrel {

class NoteCommands : public QObject {
    Q_OBJECT
public:
    // What the commands touch of the page that owns them.
    struct Host {
        std::function<const NoteScope &()> scope;
        std::function<const std::optional<QString> &()> selection;
        std::function<const std::optional<NoteOut> &()> currentNote;
        // A loaded row of the list, by id.
        std::function<std::optional<NoteOut>(const QString &id)> loadedNote;
        std::function<void()> closeNote;
        // Leaves the open note without closing its text, which stays until the list drops the row.
        std::function<void()> letGo;
        // The note was locked: its row and the open note show it at once.
        std::function<void(const QString &id)> lockedHere;
        std::function<void(const QString &id)> dropFromIndex;
        std::function<void(const QStringList &ids)> moveToTrash;
        std::function<QCoro::Task<>(QString body, std::vector<QString> tags)> duplicateNote;
        std::function<QCoro::Task<>()> loadNotes;
        // The list, then the index of all notes.
        std::function<QCoro::Task<>()> reloadNotes;
        std::function<QCoro::Task<>()> loadSelectedNote;
        std::function<void(DetailNotice)> showNotice;
        std::function<void(const QString &prefix, const std::exception_ptr &error)> reportError;
    };

    NoteCommands(const NotesBackend &backend, Host host, QObject *parent = nullptr);

    QCoro::Task<> setPinned(QString id, bool pinned);
    QCoro::Task<> setLocked(QString id);
    QCoro::Task<> archive(QString id, bool archived);
    // A row's one swipe action, by the place shown: restore in Recently Deleted, unarchive in the
    // archive, archive everywhere else; it closes the note when it is open, and asks nothing.
    NoteRowSwipe rowSwipeAction() const;
    void runRowSwipe(const QString &noteID);
    // The open note's actions menu, built from the note, the body the toolbar holds and the place.
    std::vector<NoteSelectionCommand> noteActionCommands(const QString &body, NoteActionHooks hooks);
    void setArchived(const NoteOut &note, bool archived);
    // Closes the note when it is open, then restores it.
    void restoreFromTrash(const NoteOut &note);
    QCoro::Task<> restore(QString id);
    // Deletes for good: closes the note when open and forgets its unsent text and cached copy at
    // once, before anything is sent, then queues the deletion and reads the list again.
    QCoro::Task<> deletePermanently(QString id);

private:
    QCoro::Task<> reloadAndOpen(QString id);

    const NotesBackend &m_backend;
    Host m_host;
};

} // namespace ostrel
