#include "Ostrel/Notes/NoteCommands.h"

#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Strings/TextLookup.h"
#include "OstrelKit/Support/FriendlyError.h"

#include <QtCore/QPointer>

namespace ostrel {

NoteCommands::NoteCommands(const NotesBackend &backend, Host host, QObject *parent)
    : QObject(parent), m_backend(backend), m_host(std::move(host))
{
}

QCoro::Task<> NoteCommands::reloadAndOpen(QString id)
{
    QPointer<NoteCommands> self(this);
    co_await m_host.loadNotes();
    if (self && m_host.selection() == id)
        co_await m_host.loadSelectedNote();
}

QCoro::Task<> NoteCommands::setPinned(QString id, bool pinned)
{
    QPointer<NoteCommands> self(this);
    OpFields fields = OpFields::object();
    fields["pinned"] = pinned;
    try {
        co_await m_backend.patchNote(id, std::move(fields));
    } catch (...) {
        // Not shown: the reload below shows the pin as the cache and the service hold it.
    }
    if (self)
        co_await self->reloadAndOpen(id);
}

QCoro::Task<> NoteCommands::setLocked(QString id)
{
    QPointer<NoteCommands> self(this);
    // A lock this desktop could not lift would shut the person out of the note.
    if (m_backend.confirmLock) {
        const std::optional<QString> refusal = co_await m_backend.confirmLock(id);
        if (!self)
            co_return;
        if (refusal) {
            if (!refusal->isEmpty())
                m_host.showNotice(DetailNotice{DetailNotice::Tone::failure, Strings::Notes::couldntLockThisNote() + QLatin1Char(' ') + *refusal, std::nullopt});
            co_return;
        }
    }
    SaveHub *saves = m_backend.saves;
    if (saves) {
        co_await saves->waitForSave(SaveHub::Kind::note, id, 2000);
        if (!self)
            co_return;
        // From now on an unsent body waits in the keychain, not in the outbox file.
        saves->setSensitive(true, SaveHub::Kind::note, id);
    }
    // Pictures and files of the note that have not gone up yet stay on this machine.
    if (m_backend.dropUploads)
        m_backend.dropUploads(id);
    OpFields fields = OpFields::object();
    fields["locked"] = true;
    try {
        co_await m_backend.patchNote(id, std::move(fields));
        if (!self)
            co_return;
        // The cached record holds the body in the clear.
        if (m_backend.cache)
            m_backend.cache->remove(ReadCache::Kind::note, id);
        if (m_backend.lockNow)
            m_backend.lockNow(id);
        m_host.lockedHere(id);
        co_await m_host.loadNotes();
    } catch (const std::exception &e) {
        if (!self || FriendlyError::isCancellation(e))
            co_return;
        if (saves)
            saves->setSensitive(false, SaveHub::Kind::note, id);
        m_host.reportError(Strings::Notes::couldntChangeThisNotesLock(), std::current_exception());
    }
}

QCoro::Task<> NoteCommands::archive(QString id, bool archived)
{
    QPointer<NoteCommands> self(this);
    try {
        co_await m_backend.archiveNote(id, archived);
        if (self && archived)
            self->m_host.dropFromIndex(id);
    } catch (...) {
        // Not shown: once handed over the outbox owns the change; the reload shows where it is.
    }
    if (self)
        co_await self->m_host.reloadNotes();
}

std::vector<NoteSelectionCommand> NoteCommands::noteActionCommands(const QString &body, NoteActionHooks hooks)
{
    QPointer<NoteCommands> self(this);
    std::vector<NoteSelectionCommand> out;
    const std::optional<NoteOut> open = m_host.currentNote();
    if (open) {
        const NoteOut note = *open;
        out.push_back({QStringLiteral("pin"), note.pinned ? Strings::Notes::unpin() : Strings::Notes::pin(), QStringLiteral("pin"), true,
                       false, {}, [self, note] {
                           if (self)
                               self->setPinned(note.id, !note.pinned);
                       }});
        out.push_back({Strings::App::duplicateNote(), Strings::App::duplicateNote(), QStringLiteral("doc.on.doc"), !note.locked, false, {},
                       [self, body] {
                           if (!self)
                               return;
                           const auto &current = self->m_host.currentNote();
                           self->m_host.duplicateNote(body, current ? current->tags : std::vector<QString>{});
                       }});
        out.push_back({QStringLiteral("lock"), note.locked ? Strings::Notes::lockNow() : Strings::Notes::lockNote(), QStringLiteral("lock"),
                       true, false, {}, [self, note] {
                           if (!self)
                               return;
                           // Relocking only ends the unlock window here; nothing is sent.
                           if (note.locked) {
                               if (self->m_backend.lockNow)
                                   self->m_backend.lockNow(note.id);
                           } else {
                               self->setLocked(note.id);
                           }
                       }});
    }
    const auto plain = [&](const QString &title, const QString &icon, std::function<void()> run) {
        out.push_back({title, title, icon, true, false, {}, std::move(run)});
    };
    plain(Strings::Notes::versionHistory(), QStringLiteral("clock.arrow.circlepath"), hooks.showHistory);
    plain(Strings::Notes::exportAsMarkdown(), QStringLiteral("square.and.arrow.up"), [run = hooks.exportNote] {
        if (run)
            run(false);
    });
    plain(Strings::Notes::exportAsPlainText(), QStringLiteral("square.and.arrow.up"), [run = hooks.exportNote] {
        if (run)
            run(true);
    });
    if (!open)
        return out;
    const NoteOut note = *open;
    out.push_back({{}, {}, {}, true, true, {}, {}});
    if (m_host.scope().kind == NoteScope::Kind::deleted) {
        plain(Strings::Common::restore(), QStringLiteral("arrow.uturn.backward"), [self, note] {
            if (self)
                self->restoreFromTrash(note);
        });
        return out;
    }
    const bool archived = m_host.scope().kind == NoteScope::Kind::archived;
    out.push_back({QStringLiteral("archive"), archived ? Strings::Common::unarchive() : Strings::Common::archive(),
                   archived ? QStringLiteral("arrow.uturn.backward") : QStringLiteral("archivebox"), true, false, {}, [self, note, archived] {
                       if (self)
                           self->setArchived(note, !archived);
                   }});
    plain(Strings::App::deleteText(), QStringLiteral("trash"), [self, id = note.id] {
        if (self)
            self->m_host.moveToTrash({id});
    });
    return out;
}

void NoteCommands::restoreFromTrash(const NoteOut &note)
{
    if (m_host.selection() == note.id)
        m_host.letGo();
    restore(note.id);
}

void NoteCommands::setArchived(const NoteOut &note, bool archived)
{
    if (m_host.selection() == note.id)
        m_host.closeNote();
    archive(note.id, archived);
}

NoteRowSwipe NoteCommands::rowSwipeAction() const
{
    using Strings::TextLookup;
    switch (m_host.scope().kind) {
    case NoteScope::Kind::deleted:
        return {QStringLiteral("restore"), TextLookup::localizedText("Restore"), QStringLiteral("arrow.uturn.backward"), NoteRowSwipe::Tint::accent};
    case NoteScope::Kind::archived:
        return {QStringLiteral("unarchive"), TextLookup::localizedText("Unarchive"), QStringLiteral("tray.and.arrow.up"), NoteRowSwipe::Tint::accent};
    default:
        return {QStringLiteral("archive"), TextLookup::localizedText("Archive"), QStringLiteral("archivebox"), NoteRowSwipe::Tint::orange};
    }
}

void NoteCommands::runRowSwipe(const QString &noteID)
{
    const std::optional<NoteOut> listed = m_host.loadedNote(noteID);
    if (!listed)
        return;
    const NoteOut note = *listed;
    if (m_host.scope().kind == NoteScope::Kind::deleted)
        restoreFromTrash(note);
    else
        setArchived(note, m_host.scope().kind != NoteScope::Kind::archived);
}

QCoro::Task<> NoteCommands::restore(QString id)
{
    QPointer<NoteCommands> self(this);
    try {
        co_await m_backend.restoreNote(id);
    } catch (...) {
        // A refusal is dropped: the reload shows where the note is.
    }
    if (self)
        co_await self->m_host.reloadNotes();
}

QCoro::Task<> NoteCommands::deletePermanently(QString id)
{
    QPointer<NoteCommands> self(this);
    if (m_host.selection() == id)
        m_host.closeNote();
    // Words typed and not yet saved would otherwise be sent after the note is gone.
    if (m_backend.saves)
        m_backend.saves->forget(SaveHub::Kind::note, id);
    if (m_backend.cache)
        m_backend.cache->remove(ReadCache::Kind::note, id);
    try {
        co_await m_backend.deleteNote(id, true);
    } catch (...) {
        // A refusal is dropped: the reload shows whether the note is still there.
    }
    if (self)
        co_await self->m_host.reloadNotes();
}

} // namespace ostrel
