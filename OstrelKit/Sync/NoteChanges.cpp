// The hub's entry points for notes, note categories, meeting changes and preparations.

#include "OstrelKit/Sync/NoteChanges.h"

#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/NoteCategoryOut.h"
#include "OstrelKit/Models/NoteOut.h"
#include "OstrelKit/Models/PreparationOut.h"
#include "OstrelKit/Saves/NoteText.h"
#include "OstrelKit/Saves/SaveHub.h"
#include "OstrelKit/Server/SyncTransport.h"
#include "OstrelKit/Sync/OpFold.h"
#include "OstrelKit/Sync/OpHub.h"
#include "OstrelKit/Sync/OpHubSupport.h"

namespace ostrel {

using namespace opHubSupport;

// --- note categories ---

QCoro::Task<NoteCategoryOut> NoteChanges::createNoteCategory(QString name)
{
    // The id is made before any request, so the stored operation, the live request and the local
    // row all carry the same one, whichever way the delivery ends.
    const QString id = newID();
    const SyncOp op = SyncOp::NoteCategoryCreate{id, name};
    // A coroutine lambda reads its captures from the closure object, not from its own frame.
    // Keeping the step in a named local keeps those captures alive until the delivery below has
    // been awaited.
    const OpHub::SendStep<NoteCategoryOut> send = [this, id, name]() -> QCoro::Task<NoteCategoryOut> {
        co_return co_await requireTransport(m_hub).createNoteCategory(id, name);
    };
    auto outcome = co_await m_hub.deliverLiveOrQueue<NoteCategoryOut>(op, send);
    if (outcome.delivered())
        co_return *outcome.result;
    // Not delivered yet: the caller gets a row built from the same id and name, so it can show the
    // category and refer to it before the service answers.
    co_return decodeRow<NoteCategoryOut>(OpFold::categoryRow(id, name));
}

// No live attempt, just the queue. When the drain reads the stored fields, a boolean "deleted"
// wins over "name": {"deleted": true, "name": "Work"} deletes the category and renames nothing.
void NoteChanges::changeNoteCategory(const QString &id, const OpFields &fields)
{
    m_hub.queueOpStrictly(SyncOp::NoteCategoryChange{id, encodeFields(fields)});
}

// The key is kept with the stored operation but is not part of the request: the drain sends the
// note id, the category id and the included flag.
void NoteChanges::categorize(const QString &noteID, const QString &categoryID, const QString &key, bool included)
{
    m_hub.queueOpStrictly(SyncOp::NoteCategorize{noteID, categoryID, key, included});
}

// --- notes ---

QCoro::Task<NoteOut> NoteChanges::createNote()
{
    const QString id = newID();
    const SyncOp op = SyncOp::NoteCreate{id};
    const OpHub::SendStep<NoteOut> send = [this, id]() -> QCoro::Task<NoteOut> {
        co_return co_await requireTransport(m_hub).createNote(id);
    };
    auto outcome = co_await m_hub.deliverLiveOrQueue<NoteOut>(op, send);
    if (outcome.delivered()) {
        // The version in the answer is what the note's next patch offers as its base. The bases
        // are written out here when the adoption returns true.
        if (SaveHub *saves = m_hub.saveHub(); saves && saves->adoptBaseVersion(outcome.result->updatedAtRaw, server::SaveKind::note, id))
            saves->persistBases();
        co_return *outcome.result;
    }
    co_return decodeRow<NoteOut>(OpFold::noteStub(id));
}

NoteOut NoteChanges::createQueuedNote()
{
    const QString id = newID();
    // The stub is decoded before anything is queued, so a decode that throws leaves no create
    // behind for a note the caller was not given.
    const NoteOut placeholder = decodeRow<NoteOut>(OpFold::noteStub(id));
    // A note that did not reach the disk is not reported as made: the caller keeps its input.
    m_hub.queueOpStrictly(SyncOp::NoteCreate{id});
    return placeholder;
}

QCoro::Task<std::optional<NoteOut>> NoteChanges::patchNote(QString id, OpFields fields)
{
    const SyncOp op = SyncOp::NotePatch{id, encodeFields(fields)};
    const OpHub::SendStep<NoteOut> send = [this, id, fields]() -> QCoro::Task<NoteOut> {
        // A stale base is not retried without it: that would overwrite the other side's edit.
        SaveHub *saves = m_hub.saveHub();
        // The base is looked up when the step runs, not when the patch is asked for, so a version
        // that arrives in between is used.
        const auto base = saves ? saves->baseVersion(server::SaveKind::note, id) : std::nullopt;
        const NoteOut note = co_await requireTransport(m_hub).patchNote(id, fields, base);
        // The hub is asked for its SaveHub again because the request suspended this coroutine, and
        // the pointer taken before it may no longer hold.
        if (SaveHub *after = m_hub.saveHub()) {
            // With a base sent, the answer's version replaces it. Without one, the version is
            // offered for adoption, and the bases are persisted when that returns true.
            if (base)
                after->replaceBaseVersion(note.updatedAtRaw, server::SaveKind::note, id);
            else if (after->adoptBaseVersion(note.updatedAtRaw, server::SaveKind::note, id))
                after->persistBases();
        }
        co_return note;
    };
    auto outcome = co_await m_hub.deliverLiveOrQueue<NoteOut>(op, send);
    if (outcome.delivered())
        co_return *outcome.result;
    // Without an answer the caller gets the note as the read cache has it, or nullopt when there
    // is no cache or no such entry.
    ReadCache *cache = m_hub.readCache();
    co_return cache ? cache->read<NoteOut>(ReadCache::Kind::note, id) : std::nullopt;
}

QCoro::Task<> NoteChanges::archiveNote(QString id, bool archived)
{
    // Text still waiting to be saved goes first, because archiving gives the note another version
    // than the one that save is based on. The archive goes ahead after the wait whatever its
    // result, unlike the dispatcher's awaitDocumentSave, which parks while content is still
    // pending.
    if (SaveHub *saves = m_hub.saveHub(); saves && saves->pendingContent(server::SaveKind::note, id)) {
        saves->flushIfQueued(server::SaveKind::note, id);
        co_await saves->waitForSave(server::SaveKind::note, id, 2000);
    }
    const SyncOp op = SyncOp::NoteArchive{id, archived};
    const OpHub::SendStep<OpHub::Nothing> send = [this, id, archived]() -> QCoro::Task<OpHub::Nothing> {
        const NoteOut note = co_await requireTransport(m_hub).setNoteArchived(id, archived);
        if (SaveHub *saves = m_hub.saveHub(); saves && saves->adoptBaseVersion(note.updatedAtRaw, server::SaveKind::note, id))
            saves->persistBases();
        co_return OpHub::Nothing{};
    };
    co_await m_hub.deliverLiveOrQueue<OpHub::Nothing>(op, send);
}

QCoro::Task<> NoteChanges::restoreNote(QString id)
{
    // No pending save is waited for on this path. If the restore is queued instead, the dispatcher
    // waits for the note's save before it sends the request.
    const SyncOp op = SyncOp::NoteRestore{id};
    const OpHub::SendStep<OpHub::Nothing> send = [this, id]() -> QCoro::Task<OpHub::Nothing> {
        const NoteOut note = co_await requireTransport(m_hub).restoreNote(id);
        if (SaveHub *saves = m_hub.saveHub(); saves && saves->adoptBaseVersion(note.updatedAtRaw, server::SaveKind::note, id))
            saves->persistBases();
        co_return OpHub::Nothing{};
    };
    co_await m_hub.deliverLiveOrQueue<OpHub::Nothing>(op, send);
}

QCoro::Task<> NoteChanges::deleteNote(QString id, bool permanent)
{
    const SyncOp op = SyncOp::NoteDelete{id, permanent};
    const OpHub::SendStep<OpHub::Nothing> send = [this, id, permanent]() -> QCoro::Task<OpHub::Nothing> {
        co_await requireTransport(m_hub).deleteNote(id, permanent);
        co_return OpHub::Nothing{};
    };
    co_await m_hub.deliverLiveOrQueue<OpHub::Nothing>(op, send);
}

// --- meetings and preparations ---

QCoro::Task<> NoteChanges::changeMeeting(QString id, OpFields fields)
{
    // Encoded once, so the live request and the stored operation carry identical bytes.
    const QByteArray bytes = encodeFields(fields);
    const SyncOp op = SyncOp::MeetingChange{id, bytes};
    const OpHub::SendStep<OpHub::Nothing> send = [this, id, bytes]() -> QCoro::Task<OpHub::Nothing> {
        co_await requireTransport(m_hub).sendMeetingChange(id, bytes);
        co_return OpHub::Nothing{};
    };
    // deliverLive leaves queueing to its caller, so each of the three outcomes is finished below.
    auto outcome = co_await m_hub.deliverLive<OpHub::Nothing>(op, send);
    switch (outcome.kind) {
    case OpHub::LiveOutcome<OpHub::Nothing>::Kind::delivered:
        m_hub.applyLocally(op);
        dropMeetingDocuments(id, fields);
        break;
    // In this case the operation is neither enqueued nor applied here; dropping the documents of a
    // deleted meeting is all that remains.
    case OpHub::LiveOutcome<OpHub::Nothing>::Kind::queuedByJournal:
        dropMeetingDocuments(id, fields);
        break;
    case OpHub::LiveOutcome<OpHub::Nothing>::Kind::notAttempted:
        // Stored first: if the enqueue throws, local state and documents are still as they were.
        // The drain starts last, when the operation is in the queue and applied.
        m_hub.enqueueDurably(op);
        m_hub.applyLocally(op);
        dropMeetingDocuments(id, fields);
        m_hub.startDrain();
        break;
    }
}

void NoteChanges::dropMeetingDocuments(const QString &id, const OpFields &fields)
{
    const auto action = fields.find("action");
    // The type is tested before the value is read, since get<std::string>() throws on anything but
    // a string. Any action other than exactly "delete" leaves the documents alone.
    if (action == fields.end() || !action->is_string() || action->get<std::string>() != "delete")
        return;
    // The callback is optional, while the cached content below is removed with or without it. A
    // meeting has two notes documents, and both must go.
    if (m_hub.environment().forgetDocument) {
        m_hub.environment().forgetDocument(server::SaveKind::meetingNotes, id);
        m_hub.environment().forgetDocument(server::SaveKind::meetingPersonalNotes, id);
    }
    if (ReadCache *cache = m_hub.readCache())
        cache->remove(ReadCache::Kind::meetingContent, id);
}

void NoteChanges::createPreparation(const QString &occurrenceID, const QString &initialBody)
{
    // A body such as " \n" creates nothing. While a create for the same occurrence is pending, a
    // second call is dropped whole, and its body is not merged into the first.
    if (!containsNonWhitespace(initialBody) || m_hub.hasPendingCreate(server::SaveKind::preparation, occurrenceID))
        return;
    const SyncOp op = SyncOp::PreparationCreate{newID(), occurrenceID, initialBody};
    m_hub.enqueueDurably(op);
    m_hub.applyLocally(op);
    m_hub.startDrain();
}

std::optional<PreparationOut> NoteChanges::pendingPreparation(const QString &occurrenceID) const
{
    // Deferred operations are searched before the queue, and the first match that decodes is
    // returned.
    for (const auto *list : {&m_hub.deferred(), &m_hub.queue()}) {
        for (const SyncOp &op : *list) {
            const auto *c = op.as<SyncOp::PreparationCreate>();
            if (!c || c->occurrenceID != occurrenceID)
                continue;
            // The row is assembled from the operation's own values, so the preparation can be
            // shown before the service has it. has_content uses the same whitespace test as
            // createPreparation.
            const OpFold::Json object{{"id", c->id.toStdString()},
                                      {"occurrence_id", c->occurrenceID.toStdString()},
                                      {"body_md", c->initialBody.toStdString()},
                                      {"has_content", containsNonWhitespace(c->initialBody)},
                                      {"title", ""}};
            try {
                return decodeRow<PreparationOut>(object);
            } catch (const std::exception &) {
                // A row that does not decode is passed over, so a later match can still be found.
                continue;
            }
        }
    }
    return std::nullopt;
}

} // namespace ostrel
