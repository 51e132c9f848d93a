#pragma once

// The actions on a selection of several notes: the commands the selection offers, pinning,
// filing into a category, duplicating, archiving, restoring, and their Markdown copied or saved.
// One runs at a time, one note after the other, and stops quietly when the outbox generation
// changes (a sign-out). Owned by the notes page model, which lends it the list, the open note and
// the reload. QtCore only, main thread only.

#include "Ostrel/Notes/NoteListRules.h"
#include "Ostrel/Notes/NotesBackend.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace ostrel {

class NotesSelectionActions : public QObject {
    Q_OBJECT
public:
    // What the actions touch of the page that owns them.
    struct Host {
        // The listed notes, in the list's order.
        std::function<std::vector<NoteOut>()> listed;
        std::function<const NoteScope &()> scope;
        std::function<std::vector<NoteCategoryOut>()> categories;
        // The category list holds one, a deleted one counting too; without it, `categories` decides.
        std::function<bool()> holdsAnyCategory;
        std::function<void(const std::vector<NoteOut> &, const NoteCategoryOut &)> categorize;
        std::function<void(const QStringList &ids)> moveToTrash;
        std::function<const std::optional<QString> &()> selection;
        // Closes the open note.
        std::function<void()> closeNote;
        // The open note's text, when the note with this id is open.
        std::function<std::optional<QString>(const QString &id)> openBody;
        // The unsent text, and the cached record, of a note.
        std::function<std::optional<QString>(const QString &id)> pendingBody;
        std::function<std::optional<NoteOut>(const QString &id)> cachedNote;
        // The one commit of a note body.
        std::function<void(const QString &markdown, const QString &noteID)> commitBody;
        // An archived note leaves the index of all notes at once.
        std::function<void(const QString &noteID)> dropFromIndex;
        std::function<QCoro::Task<>()> reload;
        std::function<void(const QString &prefix, const std::exception_ptr &error)> reportError;
        std::function<std::int64_t()> outboxGeneration;
        // The selection, its busy flag or its error changed.
        std::function<void()> changed;
    };

    NotesSelectionActions(const NotesBackend &backend, Host host, QObject *parent = nullptr);

    // The multi-selection of the list, apart from the open note: in force while it holds a note,
    // one alone included (Ctrl-clicked down to one, or Ctrl+A over a single row).
    const QStringList &listSelection() const { return m_ids; }
    // The row a Shift-click extends from.
    const std::optional<QString> &listSelectionAnchor() const { return m_anchor; }
    void setListSelection(const QStringList &ids, const std::optional<QString> &anchor = std::nullopt);
    void resetListSelection();
    // Notes no longer listed leave the selection; none left ends it.
    void pruneListSelection(const QSet<QString> &listed);
    bool engaged() const { return !m_ids.isEmpty(); }
    // The listed notes among the ids, in the list's order.
    std::vector<NoteOut> selectedNotes(const QStringList &ids) const;
    std::vector<NoteSelectionCommand> selectionCommands(const QStringList &ids);
    static std::vector<NoteSelectionCommand> arrangeSelectionCommands(const std::vector<NoteSelectionCommand> &commands);
    bool selectionBusy() const { return m_busy; }
    bool selectionActionError() const { return m_error; }
    // The alert of a failed selection action was closed.
    void closeSelectionActionError();
    void setNotesPinned(const std::vector<NoteOut> &notes, bool pinned);
    void duplicateNotes(const std::vector<NoteOut> &notes);
    void archiveNotes(const std::vector<NoteOut> &notes);
    void restoreNotes(const std::vector<NoteOut> &notes);
    void copySelectedNotes(const std::vector<NoteOut> &notes);
    void exportSelectedNotes(const std::vector<NoteOut> &notes);
    // A note's Markdown: the editor's text, the unsent text, the cache, then the service.
    // A copy to the clipboard or a file carries the stored body as it is; a duplicate (`named`)
    // gets the note's title as its first line, so the new note keeps the name.
    QCoro::Task<QString> bodyForNote(NoteOut note, bool named = false);

private:
    using SelectionStep = std::function<QCoro::Task<>(const NoteOut &)>;
    using SelectionFinish = std::function<QCoro::Task<>()>;
    // One note after the other while the outbox generation holds; `finish` once all went through.
    QCoro::Task<> runSelectionAction(std::vector<NoteOut> notes, std::int64_t generation, SelectionStep step,
                                     SelectionFinish finish);
    bool beginSelectionAction();
    SelectionFinish reloadAfterSelection(std::vector<NoteOut> notes, bool clearsSelection);
    void copyNotesAsMarkdown(const std::vector<NoteOut> &notes, bool exportFile);

    const NotesBackend &m_backend;
    Host m_host;
    QStringList m_ids;
    std::optional<QString> m_anchor;
    bool m_busy = false;
    bool m_error = false;
};

} // namespace ostrel
