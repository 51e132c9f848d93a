// Entry points for vocabulary terms and note promotion, and the clean-ups that follow a
// promotion.

#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Models/TaskReplies.h"
#include "OstrelKit/Models/VocabTermOut.h"
#include "OstrelKit/Notes/PromotionLedger.h"
#include "OstrelKit/Server/SyncTransport.h"
#include "OstrelKit/Sync/OpFold.h"
#include "OstrelKit/Sync/OpHub.h"
#include "OstrelKit/Sync/OpHubSupport.h"

namespace ostrel {

using namespace opHubSupport;

namespace {

OpFields vocabFields(const QString &term, const QString &kind, const QString &source)
{
    OpFields fields = OpFields::object();
    fields["term"] = term.toStdString();
    fields["kind"] = kind.toStdString();
    fields["source"] = source.toStdString();
    return fields;
}

} // namespace

// --- vocabulary ---

QCoro::Task<VocabTermOut> OpHub::createVocabTerm(QString term, QString kind, QString source)
{
    // The identifier is made on this side, so the live request, the queued op and the row returned
    // for an undelivered term all name the same term.
    const QString id = newID();
    const SyncOp::VocabTermCreate create{id, encodeFields(vocabFields(term, kind, source))};
    const SendStep<VocabTermOut> send = [=, this]() -> QCoro::Task<VocabTermOut> {
        co_return co_await requireTransport(*this).createVocabTerm(id, term, kind, source);
    };
    auto outcome = co_await deliverLiveOrQueue<VocabTermOut>(create, send);
    if (outcome.delivered())
        co_return *outcome.result;
    co_return decodeRow<VocabTermOut>(OpFold::vocabRow(id, OpFold::fieldsObject(create.fields)));
}

QCoro::Task<> OpHub::patchVocabTerm(QString id, OpFields fields)
{
    // The op carries the encoded fields, the live call the object itself. The row a live patch
    // returns is discarded, so the caller cannot tell sent from queued.
    const SyncOp op = SyncOp::VocabTermPatch{id, encodeFields(fields)};
    const SendStep<VocabTermOut> send = [this, id, fields]() -> QCoro::Task<VocabTermOut> {
        co_return co_await requireTransport(*this).patchVocabTerm(id, fields);
    };
    co_await deliverLiveOrQueue<VocabTermOut>(op, send);
}

QCoro::Task<> OpHub::deleteVocabTerm(QString id)
{
    const SyncOp op = SyncOp::VocabTermDelete{id};
    const SendStep<Nothing> send = [this, id]() -> QCoro::Task<Nothing> {
        co_await requireTransport(*this).deleteVocabTerm(id);
        co_return Nothing{};
    };
    co_await deliverLiveOrQueue<Nothing>(op, send);
}

// --- promotion ---

QCoro::Task<OpHub::PromotionOutcome> OpHub::promoteNote(QString noteID, QStringList titles, std::optional<std::int64_t> listID)
{
    // The reservation is made before the first suspension, so finishPromotion binds against a
    // ledger that already has the titles. It stays when the op is queued and is dropped when the
    // call throws.
    if (m_env.defaults)
        PromotionLedger::reservePending(noteID, std::vector<QString>(titles.begin(), titles.end()), listID,
                                        *m_env.defaults);
    const SyncOp op = SyncOp::NotePromote{noteID, titles, listID};
    try {
        const SendStep<PromoteResult> send = [=, this]() -> QCoro::Task<PromoteResult> {
            co_return co_await requireTransport(*this).promoteTasks(noteID, titles, listID);
        };
        auto outcome = co_await deliverLiveOrQueue<PromoteResult>(op, send);
        if (outcome.delivered()) {
            finishPromotion(noteID, *outcome.result);
            co_return PromotionOutcome{true, std::make_shared<PromoteResult>(*outcome.result), {}};
        }
    } catch (...) {
        if (m_env.defaults)
            PromotionLedger::dropPending(noteID, std::vector<QString>(titles.begin(), titles.end()), *m_env.defaults);
        throw;
    }
    // The promotion waits in the queue: there is no result yet, so the titles go back instead and
    // the reservation is kept.
    co_return PromotionOutcome{false, nullptr, titles};
}

void OpHub::cancelPromotions(const QString &noteID, const QStringList &titles)
{
    const QSet<QString> cancelled(titles.begin(), titles.end());
    std::vector<SyncOp> pruned = SyncOp::prunePromotions(m_queue, noteID, cancelled, m_inFlightHead);
    // A cancelled title that is still in the pruned queue was not withdrawn, so it is noted for
    // finishPromotion. If an op with titles A and B stays whole and A was cancelled, A is recorded
    // here and its task is deleted once the result arrives.
    QSet<QString> stillPromoted;
    for (const SyncOp &op : pruned) {
        if (const auto *c = op.as<SyncOp::NotePromote>(); c && c->noteID == noteID) {
            for (const QString &title : c->titles) {
                if (cancelled.contains(title))
                    stillPromoted.insert(title);
            }
        }
    }
    // unite() adds to earlier cancellations for the note, and the check keeps operator[] from
    // creating an empty entry.
    if (!stillPromoted.isEmpty())
        m_cancelledPromotions[noteID].unite(stillPromoted);
    if (pruned != m_queue) {
        setQueue(std::move(pruned));
        persist();
    }
}

void OpHub::finishPromotion(const QString &noteID, const PromoteResult &result)
{
    std::vector<std::pair<QString, QString>> pairs;
    for (const PromotedTask &task : result.tasks)
        pairs.emplace_back(task.title, task.id);
    // Without defaults there is no ledger to bind in, so no follow-up patch is queued; the
    // deletions below still run.
    const auto bindings = m_env.defaults ? PromotionLedger::bind(noteID, pairs, *m_env.defaults)
                                         : std::vector<PromotionLedger::Binding>{};
    // These follow-ups are not answers to a page: an outbox that cannot be written keeps them in
    // memory, and the next successful write stores them.
    for (const auto &binding : bindings) {
        if (binding.checked)
            queueOp(SyncOp::TaskPatch{binding.taskID, encodeFields(OpFields{{"done", true}})});
    }
    QSet<QString> removed;
    if (const auto it = m_cancelledPromotions.find(noteID); it != m_cancelledPromotions.end()) {
        // Copied before the erase, which destroys the set. The entry is used up by this one
        // promotion, whether or not a title in it matches.
        removed = it->second;
        m_cancelledPromotions.erase(it);
    }
    if (removed.isEmpty())
        return;
    const QSet<QString> ids(result.taskIds.begin(), result.taskIds.end());
    for (const PromotedTask &task : result.tasks) {
        // The title must be cancelled and the identifier listed in taskIds. With A and B
        // cancelled, tasks t1 (A) and t2 (B), and taskIds holding only t1, just t1 is deleted.
        if (!removed.contains(task.title) || !ids.contains(task.id))
            continue;
        const SyncOp op = SyncOp::TaskDelete{task.id};
        // The delete is queued and a write attempted before it is applied locally and a drain is
        // requested.
        enqueue(op);
        persist();
        applyLocally(op);
        m_taskChanges.forgetWorkSessions(task.id);
        startDrain();
    }
}

} // namespace ostrel
