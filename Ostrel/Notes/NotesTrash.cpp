/*
 * Each note to delete is handed to an UndoableDeletion as a pair of coroutines: one sends the
 * deletion and cleans up after it, the other handles a failure. Changes to the waiting ids go to
 * the host through the changed signal, so the list's hiding follows the holder's state. Both
 * coroutines can outlive this object or the account scope they began in, so they check both again
 * after waiting.
 */
#include "Ostrel/Notes/NotesTrash.h"

#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Base/UndoableDeletion.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Support/FriendlyError.h"

#include <QtCore/QPointer>

namespace ostrel {

NotesTrash::NotesTrash(const NotesBackend &backend, Host host, QObject *parent)
    : QObject(parent), m_backend(backend), m_host(std::move(host))
{
    // Copied out of the backend so that the scope callback holds its own function and doesn't
    // reach through this object.
    auto scope = m_backend.deletionScope;
    m_deletion = new app::UndoableDeletion([scope]() -> std::optional<QString> { return scope ? scope() : std::nullopt; },
                                           m_backend.sleep, this);
    connect(m_deletion, &app::UndoableDeletion::changed, this, [this] { m_host.hiddenChanged(m_deletion->pendingIDs()); });
}

void NotesTrash::moveToTrash(const QStringList &ids)
{
    for (const QString &id : ids) {
        QPointer<NotesTrash> self(this);
        const std::optional<QString> scope = m_backend.deletionScope ? m_backend.deletionScope() : std::nullopt;
        auto remove = m_backend.deleteNote;
        SaveHub *saves = m_backend.saves;
        ReadCache *cache = m_backend.cache;
        auto currentScope = m_backend.deletionScope;
        const auto sameScope = [currentScope, scope] { return (currentScope ? currentScope() : std::nullopt) == scope; };
        // The save hub and cache are captured as plain pointers and cleaned even when this object
        // is gone; only the host calls need `self`.
        const bool scheduled = m_deletion->schedule(
            id, {id},
            [self, remove, id, saves, cache, sameScope]() -> QCoro::Task<> {
                co_await remove(id, false);
                // The scope changed while the request ran, so the index, saves and cache now in
                // use are left alone. The throw skips the cleanup below.
                if (!sameScope())
                    throw CancelledError();
                if (self)
                    self->m_host.dropFromIndex(id);
                if (saves)
                    saves->forget(SaveHub::Kind::note, id);
                if (cache)
                    cache->remove(ReadCache::Kind::note, id);
                // The trash now comes from the service.
                if (self && self->m_host.scope().kind == NoteScope::Kind::deleted)
                    co_await self->m_host.loadNotes();
            },
            [self, sameScope](std::exception_ptr error) -> QCoro::Task<> {
                if (!self)
                    co_return;
                co_await self->m_host.reloadNotes();
                // The reload may outlast this object, hence the second look at `self`. A
                // cancellation, or an error from an earlier scope, reloads the list but shows no
                // message.
                if (self && sameScope() && error && !FriendlyError::isCancellation(error)) {
                    self->m_host.loadFailed(FriendlyError::message(error));
                }
            });
        // A note that could not be scheduled stays open.
        if (scheduled && m_host.selection() == id)
            m_host.closeNote();
    }
    // A new deletion brings the receipt back even if an earlier one was dismissed.
    m_receiptDismissed = false;
    m_host.resetListSelection();
    m_host.changed();
}

bool NotesTrash::undoTrash()
{
    const bool undone = m_deletion->cancelPending();
    m_host.changed();
    return undone;
}

int NotesTrash::pendingTrashCount() const
{
    return m_deletion->pendingCount();
}

void NotesTrash::dismissTrashReceipt()
{
    m_receiptDismissed = true;
    m_host.changed();
}

void NotesTrash::outboxGenerationChanged()
{
    // The holder's changed signal gives the hidden notes back and takes the receipt away.
    m_deletion->clear();
    m_host.generationReset();
}

} // namespace ostrel
