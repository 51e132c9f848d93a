// Entry points for note categories, notes, meetings, preparations and invitations.

#include "OstrelKit/Auth/AuthError.h"
#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/NoteCategoryOut.h"
#include "OstrelKit/Models/NoteOut.h"
#include "OstrelKit/Models/PreparationOut.h"
#include "OstrelKit/Models/ServiceResults.h"
#include "OstrelKit/Saves/NoteText.h"
#include "OstrelKit/Saves/SaveHub.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Server/SyncTransport.h"
#include "OstrelKit/Sync/OpFold.h"
#include "OstrelKit/Sync/OpHub.h"
#include "OstrelKit/Sync/OpHubSupport.h"

#include <QtCore/QUuid>

namespace ostrel {

using namespace opHubSupport;

// --- note categories ---

QCoro::Task<NoteCategoryOut> OpHub::createNoteCategory(QString name)
{
    // The id is made here, not by the service, so the live send and the queued operation name the
    // same category, and the caller gets that id whichever way the change goes.
    const QString id = newID();
    const SyncOp op = SyncOp::NoteCategoryCreate{id, name};
    const SendStep<NoteCategoryOut> send = [this, id, name]() -> QCoro::Task<NoteCategoryOut> {
        // The transport is looked up when the step runs. A missing one then surfaces as a
        // connectivity error inside the delivery rather than before it.
        co_return co_await requireTransport(*this).createNoteCategory(id, name);
    };
    auto outcome = co_await deliverLiveOrQueue<NoteCategoryOut>(op, send);
    if (outcome.delivered())
        co_return *outcome.result;
    // Not delivered yet: the caller gets a row built from the id and name alone, decoded like a
    // real answer.
    co_return decodeRow<NoteCategoryOut>(OpFold::categoryRow(id, name));
}

// Queue only, with no live attempt, so there is no answer to wait for and the method need not be a
// coroutine. A failure to queue reaches the caller.
void OpHub::changeNoteCategory(const QString &id, const OpFields &fields)
{
    queueOpStrictly(SyncOp::NoteCategoryChange{id, encodeFields(fields)});
}

void OpHub::categorize(const QString &noteID, const QString &categoryID, const QString &key, bool included)
{
    queueOpStrictly(SyncOp::NoteCategorize{noteID, categoryID, key, included});
}

// --- notes ---

QCoro::Task<NoteOut> OpHub::createNote()
{
    // Sends the new note live or leaves it in the outbox. Both ways use the one id made here, so a
    // stub returned now and the note stored later are the same note.
    const QString id = newID();
    const SyncOp op = SyncOp::NoteCreate{id};
    const SendStep<NoteOut> send = [this, id]() -> QCoro::Task<NoteOut> {
        co_return co_await requireTransport(*this).createNote(id);
    };
    auto outcome = co_await deliverLiveOrQueue<NoteOut>(op, send);
    if (outcome.delivered()) {
        // The version the service gave the new note becomes the base for later saves. The bases
        // are written out only when the hub reports that it took this one.
        if (SaveHub *saves = saveHub(); saves && saves->adoptBaseVersion(outcome.result->updatedAtRaw, server::SaveKind::note, id))
            saves->persistBases();
        co_return *outcome.result;
    }
    co_return decodeRow<NoteOut>(OpFold::noteStub(id));
}

NoteOut OpHub::createQueuedNote()
{
    const QString id = newID();
    // Decoded before the operation is queued, so a stub that cannot be decoded throws while the
    // outbox is still untouched.
    const NoteOut placeholder = decodeRow<NoteOut>(OpFold::noteStub(id));
    // A note that did not reach the disk is not reported as made: the caller keeps its input.
    queueOpStrictly(SyncOp::NoteCreate{id});
    return placeholder;
}

// Returns the service's note when the patch was delivered, otherwise whatever copy the read cache
// has. An empty result means that no cached copy was found, not that the patch was lost.
QCoro::Task<std::optional<NoteOut>> OpHub::patchNote(QString id, OpFields fields)
{
    const SyncOp op = SyncOp::NotePatch{id, encodeFields(fields)};
    const SendStep<NoteOut> send = [this, id, fields]() -> QCoro::Task<NoteOut> {
        // A stale base is not retried without it: that would overwrite the other side's edit.
        SaveHub *saves = saveHub();
        // The base is read when the step runs, not when the patch is requested, and it is not part
        // of the queued operation, which holds only the id and the fields.
        const auto base = saves ? saves->baseVersion(server::SaveKind::note, id) : std::nullopt;
        const NoteOut note = co_await requireTransport(*this).patchNote(id, fields, base);
        // The save hub is asked for again because it may have changed or gone while the send was
        // suspended; the pointer taken before the wait is not reused.
        if (SaveHub *after = saveHub()) {
            // With a base sent, the answer's version replaces it. Without one, the version is only
            // offered for adoption, and the bases are persisted if it was taken.
            if (base)
                after->replaceBaseVersion(note.updatedAtRaw, server::SaveKind::note, id);
            else if (after->adoptBaseVersion(note.updatedAtRaw, server::SaveKind::note, id))
                after->persistBases();
        }
        co_return note;
    };
    auto outcome = co_await deliverLiveOrQueue<NoteOut>(op, send);
    if (outcome.delivered())
        co_return *outcome.result;
    ReadCache *cache = readCache();
    co_return cache ? cache->read<NoteOut>(ReadCache::Kind::note, id) : std::nullopt;
}

QCoro::Task<> OpHub::archiveNote(QString id, bool archived)
{
    // Text still waiting to be saved is flushed and waited for first, so that the archive change
    // follows the edit instead of racing it. A note with no pending content goes straight to the
    // send.
    if (SaveHub *saves = saveHub(); saves && saves->pendingContent(server::SaveKind::note, id)) {
        saves->flushIfQueued(server::SaveKind::note, id);
        co_await saves->waitForSave(server::SaveKind::note, id, 2000);
    }
    const SyncOp op = SyncOp::NoteArchive{id, archived};
    const SendStep<Nothing> send = [this, id, archived]() -> QCoro::Task<Nothing> {
        const NoteOut note = co_await requireTransport(*this).setNoteArchived(id, archived);
        // Archiving gives the note a new version too, so it is offered as the base for the next
        // save, as after a creation.
        if (SaveHub *saves = saveHub(); saves && saves->adoptBaseVersion(note.updatedAtRaw, server::SaveKind::note, id))
            saves->persistBases();
        co_return Nothing{};
    };
    co_await deliverLiveOrQueue<Nothing>(op, send);
}

QCoro::Task<> OpHub::restoreNote(QString id)
{
    const SyncOp op = SyncOp::NoteRestore{id};
    const SendStep<Nothing> send = [this, id]() -> QCoro::Task<Nothing> {
        const NoteOut note = co_await requireTransport(*this).restoreNote(id);
        // As with archiving, the restored note's version is offered as the new base, so later text
        // is not saved against the one from before.
        if (SaveHub *saves = saveHub(); saves && saves->adoptBaseVersion(note.updatedAtRaw, server::SaveKind::note, id))
            saves->persistBases();
        co_return Nothing{};
    };
    co_await deliverLiveOrQueue<Nothing>(op, send);
}

QCoro::Task<> OpHub::deleteNote(QString id, bool permanent)
{
    // The permanent flag is kept in the operation as well as in the live step, so a queued
    // deletion keeps the kind the caller chose.
    const SyncOp op = SyncOp::NoteDelete{id, permanent};
    const SendStep<Nothing> send = [this, id, permanent]() -> QCoro::Task<Nothing> {
        co_await requireTransport(*this).deleteNote(id, permanent);
        co_return Nothing{};
    };
    co_await deliverLiveOrQueue<Nothing>(op, send);
}

// --- meetings, preparations, invitations ---

QCoro::Task<> OpHub::changeMeeting(QString id, OpFields fields)
{
    // Encoded once, so the live send and the queued operation carry identical bytes.
    const QByteArray bytes = encodeFields(fields);
    const SyncOp op = SyncOp::MeetingChange{id, bytes};
    const SendStep<Nothing> send = [this, id, bytes]() -> QCoro::Task<Nothing> {
        co_await requireTransport(*this).sendMeetingChange(id, bytes);
        co_return Nothing{};
    };
    // Uses the plain live delivery because each outcome needs different follow-ups here. A send
    // that throws skips the switch, so neither the local state nor the meeting's documents are
    // touched.
    auto outcome = co_await deliverLive<Nothing>(op, send);
    switch (outcome.kind) {
    case LiveOutcome<Nothing>::Kind::delivered:
        applyLocally(op);
        dropMeetingDocuments(id, fields);
        break;
    case LiveOutcome<Nothing>::Kind::queuedByJournal:
        dropMeetingDocuments(id, fields);
        break;
    case LiveOutcome<Nothing>::Kind::notAttempted:
        // The order matters: the operation is stored first, so a failure to store it leaves the
        // local state and the documents as they were. Draining starts last, once everything local
        // is in place.
        enqueueDurably(op);
        applyLocally(op);
        dropMeetingDocuments(id, fields);
        startDrain();
        break;
    }
}

// Acts only on a change whose action is the string "delete"; other changes leave the documents
// alone. The string check comes before the read because reading another JSON type as a string
// would throw.
void OpHub::dropMeetingDocuments(const QString &id, const OpFields &fields)
{
    const auto action = fields.find("action");
    if (action == fields.end() || !action->is_string() || action->get<std::string>() != "delete")
        return;
    if (m_env.forgetDocument) {
        m_env.forgetDocument(server::SaveKind::meetingNotes, id);
        m_env.forgetDocument(server::SaveKind::meetingPersonalNotes, id);
    }
    if (ReadCache *cache = readCache())
        cache->remove(ReadCache::Kind::meetingContent, id);
}

// Does nothing for a body of only whitespace, or when a creation for the same occurrence is
// already pending, so repeated calls do not pile up operations.
void OpHub::createPreparation(const QString &occurrenceID, const QString &initialBody)
{
    if (!containsNonWhitespace(initialBody) || hasPendingCreate(server::SaveKind::preparation, occurrenceID))
        return;
    const SyncOp op = SyncOp::PreparationCreate{newID(), occurrenceID, initialBody};
    enqueueDurably(op);
    applyLocally(op);
    startDrain();
}

// Rebuilds the preparation from its unsent creation, looking through the deferred operations
// before the queue. The first match that decodes is returned; one that fails to decode is skipped.
std::optional<PreparationOut> OpHub::pendingPreparation(const QString &occurrenceID) const
{
    for (const auto *list : {&m_deferred, &m_queue}) {
        for (const SyncOp &op : *list) {
            const auto *c = op.as<SyncOp::PreparationCreate>();
            if (!c || c->occurrenceID != occurrenceID)
                continue;
            const OpFold::Json object{{"id", c->id.toStdString()},
                                      {"occurrence_id", c->occurrenceID.toStdString()},
                                      {"body_md", c->initialBody.toStdString()},
                                      {"has_content", containsNonWhitespace(c->initialBody)},
                                      {"title", ""}};
            try {
                return decodeRow<PreparationOut>(object);
            } catch (const std::exception &) {
                continue;
            }
        }
    }
    return std::nullopt;
}

QCoro::Task<std::optional<EmailDeliveryOut>> OpHub::sendInvitationEmail(QString code, QString email)
{
    // The session is required up front because its scope is stored in the operation, and that is
    // how a pending invitation is later matched to its account.
    const auto scope = sessionScope();
    if (!scope)
        throw AuthError::notSignedIn();
    // The check goes by code alone, so a second call for the same code sends nothing while the
    // first is pending, even with a different address.
    if (pendingInvitationEmail(code))
        co_return std::nullopt;
    // One request id serves both the live send and the queued copy, so both stand for the same
    // request.
    const QString requestID = newID();
    const SyncOp op = SyncOp::InvitationEmail{*scope, code, email, requestID};
    const SendStep<EmailDeliveryOut> send = [this, code, email, requestID]() -> QCoro::Task<EmailDeliveryOut> {
        co_return co_await requireTransport(*this).emailInvite(code, email, requestID);
    };
    auto outcome = co_await deliverLive<EmailDeliveryOut>(op, send);
    if (outcome.delivered())
        co_return *outcome.result;
    // Only an unattempted send is queued here. One already queued by the journal also returns
    // nothing, but must not be added a second time.
    if (outcome.kind == LiveOutcome<EmailDeliveryOut>::Kind::notAttempted) {
        enqueueDurably(op, Placement::append);
        startDrain();
    }
    co_return std::nullopt;
}

std::optional<QString> OpHub::pendingInvitationEmail(const QString &code) const
{
    for (const auto *list : {&m_deferred, &m_queue}) {
        for (const SyncOp &op : *list) {
            const auto *c = op.as<SyncOp::InvitationEmail>();
            if (!c || c->code != code)
                continue;
            // An operation queued under another account's scope is passed over, and the search
            // goes on. Without a session nothing matches.
            const auto scope = sessionScope();
            if (scope && *scope == c->scope)
                return c->email;
        }
    }
    return std::nullopt;
}

} // namespace ostrel
