#pragma once

// Notes sent to Recently Deleted from the notes page: each waits out an undo window, hidden from
// every place meanwhile, with the receipt that offers the undo.
// A new outbox generation (a sign-out) forgets what waits. Owned by the notes page model, which
// lends it the list's rows, the open note and the reloads. QtCore only, main thread only.

#include "Ostrel/Notes/NoteListRules.h"
#include "Ostrel/Notes/NotesBackend.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

namespace ostrel {

namespace app {
class UndoableDeletion;
}

class NotesTrash : public QObject {
    Q_OBJECT
public:
    // What the trash touches of the page that owns it.
    struct Host {
        std::function<const NoteScope &()> scope;
        std::function<const std::optional<QString> &()> selection;
        std::function<void()> closeNote;
        std::function<void(const QString &id)> dropFromIndex;
        std::function<void()> resetListSelection;
        std::function<QCoro::Task<>()> loadNotes;
        // The list, then the index of all notes.
        std::function<QCoro::Task<>()> reloadNotes;
        // A deletion the service refused, in the list's words.
        std::function<void(const QString &message)> loadFailed;
        // The ids waiting in their window changed.
        std::function<void(QSet<QString> ids)> hiddenChanged;
        // The list or the receipt changed.
        std::function<void()> changed;
        // After `outboxGenerationChanged`.
        std::function<void()> generationReset;
    };

    NotesTrash(const NotesBackend &backend, Host host, QObject *parent = nullptr);

    // Moves to Recently Deleted after a 5-second undo window; hidden from the list meanwhile.
    void moveToTrash(const QStringList &ids);
    bool undoTrash();
    int pendingTrashCount() const;
    bool trashReceiptShown() const { return pendingTrashCount() > 0 && !m_receiptDismissed; }
    void dismissTrashReceipt();
    // Another outbox generation (a sign-out, a reset): deletions waiting in their window are
    // forgotten, never sent, and their notes show again.
    void outboxGenerationChanged();

private:
    const NotesBackend &m_backend;
    Host m_host;
    app::UndoableDeletion *m_deletion = nullptr;
    bool m_receiptDismissed = false;
};

} // namespace ostrel
