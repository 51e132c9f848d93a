/*
 * Takes the reviewed selection through to a finished import: it places the chosen items, splits
 * them into parts, hands these to the outbox and follows them until their receipts can be merged
 * into one completion. The parts recorded in the plan tie the steps together, since their ids
 * select the outbox entries and receipts that belong to the draft. startImport saves those parts
 * before it queues them, so a repeated start can send the same ones again. finishImportIfComplete
 * then runs as the outbox changes and clears draft and plan once each part has its receipt.
 * Status, counts and permissions are worked out afresh from the model on each call.
 */
#include "Ostrel/Import/ImportRun.h"

#include "Ostrel/Import/ImportViewModel.h"

#include <QtCore/QScopeGuard>

#include "OstrelKit/Base/SearchFold.h"
#include "OstrelKit/Strings/Strings.h"

#include "Ostrel/Import/ConnectedImportSession.h"
#include "Ostrel/Import/GuidedImportHistory.h"
#include "Ostrel/Import/ImportHistoryBrowser.h"
#include "Ostrel/Import/ImportHubEnvironment.h"
#include "Ostrel/Import/DesktopNotesReader.h"
#include "Ostrel/Import/DesktopTaskListsReader.h"
#include "Platform/DesktopCalendar/DesktopCalendarBackend.h"
#include "Ostrel/Import/ImportFileReader.h"
#include "OstrelKit/Base/Uuid.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Import/ImportActivityStore.h"
#include "OstrelKit/Import/ImportAssetStore.h"
#include "OstrelKit/Import/ImportBatching.h"
#include "OstrelKit/Import/ImportReceiptReport.h"
#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Import/ImportCSV.h"
#include "OstrelKit/Notes/NoteCategoryName.h"
#include "OstrelKit/Server/ImportReplies.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Strings/TextLookup.h"
#include "OstrelKit/Support/FailureReporting.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "Platform/WebAuth/OAuthSession.h"
#include "OstrelKit/Sync/OpHub.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QSaveFile>
#include <QtCore/QThreadPool>

#include <algorithm>
#include <map>

namespace ostrel {

using Strings::TextLookup;

namespace {

// The list name written into a task's metadata when the item names no list itself.
const QString importedTasksList = Strings::App::importedTasks();
// A match starts at the bracket that closes the link's text and captures the note id. In
// "[Plan](...)" the "[Plan" stays outside the match, so a replacement has to bring its own "]".
constexpr const char *runNoteLinkPattern = R"(\]\(ostrel://note/([A-Za-z0-9-]+)\))";

} // namespace

// Recorded parts make a run, not outbox entries: it still counts as running after the last entry
// has left the outbox, until finishImportIfComplete has the receipts and drops the plan.
bool ImportRun::running() const
{
    return m_model.m_draft && m_model.m_plan && m_model.m_plan->batches && m_model.m_step == GuidedImportStep::review;
}

// The ids under which this draft's entries and receipts are looked up: those of the recorded
// parts, or the draft's own id while no parts are recorded. A recorded but empty list of parts
// gives an empty set.
QSet<QString> ImportRun::draftBatchIDs() const
{
    QSet<QString> ids;
    if (!m_model.m_draft)
        return ids;
    if (m_model.m_plan && m_model.m_plan->batches) {
        for (const auto &batch : *m_model.m_plan->batches)
            ids.insert(batch.id);
        return ids;
    }
    ids.insert(m_model.m_draft->id);
    return ids;
}

// Reads the outbox anew on each call and keeps the entries of the current account that carry one
// of the draft's ids. The result is also empty without a draft, an account or an outbox reader, so
// empty alone does not mean that the import is done.
std::vector<SyncOp::ImportMutation> ImportRun::pendingEntries() const
{
    std::vector<SyncOp::ImportMutation> out;
    const std::optional<QString> scope = m_model.m_env.scopeProvider ? m_model.m_env.scopeProvider() : std::nullopt;
    if (!m_model.m_draft || !scope || !m_model.m_env.pendingRead)
        return out;
    const QSet<QString> ids = draftBatchIDs();
    for (auto &m : m_model.m_env.pendingRead())
        if (m.scope == *scope && ids.contains(m.batchID))
            out.push_back(std::move(m));
    return out;
}

// Entries still in the outbox refuse a start, which keeps one draft from being queued twice.
bool ImportRun::canStartImport() const
{
    // A service that said it has no imports would refuse every part.
    if (m_model.m_busy || !pendingEntries().empty() || m_model.m_serviceList.unsupported())
        return false;
    // Nor while a source is still loading: this desktop's store being checked, or a connection.
    if (m_model.m_desktop.checking() || (m_model.m_env.connected && m_model.m_env.connected->busy()))
        return false;
    // A plan being cancelled keeps its mark, so it cannot be started again while the cancellation
    // is under way.
    if (m_model.m_plan && m_model.m_plan->cancelling())
        return false;
    if (m_model.m_step != GuidedImportStep::review || !m_model.m_draft || m_model.m_draft->selected.isEmpty() || !m_model.m_scopeStep.destinationNameIsValid())
        return false;
    // Only for the account the model holds this import for.
    const std::optional<QString> scope = m_model.m_env.scopeProvider ? m_model.m_env.scopeProvider() : std::nullopt;
    // Two empty optionals compare equal, so without the has_value test a missing account would
    // match a missing observed one.
    return scope.has_value() && scope == m_model.m_observedScope;
}

// Works on its own copy of the item. Links whose id has no entry in the replacements, such as
// those to notes that are selected too, stay as they are.
ImportItem ImportRun::rewriteNoteLinks(ImportItem item, const QRegularExpression &pattern,
                                            const QHash<QString, QString> &replacements)
{
    std::vector<QRegularExpressionMatch> matches;
    for (auto it = pattern.globalMatch(item.body); it.hasNext();)
        matches.push_back(it.next());
    // Back to front, because each match holds offsets into the text as it was. With matches at 10
    // and 50, cutting the first by 20 characters would move the second to 30 while its match still
    // says 50; replacing the one at 50 first leaves 10 right.
    for (auto m = matches.rbegin(); m != matches.rend(); ++m) {
        const auto found = replacements.constFind(m->captured(1));
        if (found != replacements.constEnd())
            item.body.replace(m->capturedStart(0), m->capturedLength(0), *found);
    }
    return item;
}

// Builds what would be sent now, without changing the draft or the plan. Both the placement and
// the link replacements are worked out again on each call, so a later change of selection is taken
// into account.
std::vector<ImportItem> ImportRun::itemsToImport() const
{
    std::vector<ImportItem> out;
    if (!m_model.m_draft)
        return out;
    // Each item as the plan places it (its group's list or category, or the one destination);
    // the review's selection decides what goes.
    std::optional<ImportDraft> planned;
    if (m_model.m_plan) {
        GuidedImportPlan plan = *m_model.m_plan;
        // The one destination applies to tasks only. itemKind looks at the chosen groups, not at
        // the selected rows, so groups holding notes and tasks give "item" and lose it even when
        // only tasks are selected. The change is made on a copy; the model's plan keeps its
        // destination.
        if (m_model.m_review.itemKind() != QLatin1String("task")) {
            plan.singleDestination = false;
            plan.destination.clear();
        }
        planned = plan.plannedDraft(*m_model.m_draft, m_model.m_earlier.previousTaskKeys());
    }
    // Refers to one of the two lists without copying it, so planned has to live until the last
    // loop is done.
    const std::vector<ImportCandidate> &placed = planned ? planned->candidates : m_model.m_draft->candidates;
    QHash<QString, QString> replacements;
    for (const ImportCandidate &c : m_model.m_draft->candidates) {
        if (c.item.kind != QLatin1String("note") || m_model.m_draft->selected.contains(c.item.id) || replacements.contains(c.item.id))
            continue;
        // A note left out keeps its link when an earlier import made it; else only the text stays.
        const std::optional<QString> earlier = m_model.m_earlier.previousNoteID(c.item.key);
        // Both forms start with the "]" that the match consumed: "[Plan](...)" becomes "[Plan]"
        // when no earlier import made the note.
        replacements.insert(c.item.id, earlier ? QStringLiteral("](ostrel://note/") + *earlier + QLatin1Char(')') : QStringLiteral("]"));
    }
    static const QRegularExpression pattern(QString::fromLatin1(runNoteLinkPattern));
    for (const ImportCandidate &c : placed) {
        if (m_model.m_draft->selected.contains(c.item.id) && !c.blocked)
            out.push_back(rewriteNoteLinks(c.item, pattern, replacements));
    }
    return out;
}

// All checks come before the outbox is touched, and the parts are saved before they are queued. If
// queueing throws, the plan already holds the parts, and the next start sends them under the same
// operation ids.
void ImportRun::startImport()
{
    if (!m_model.m_draft || !canStartImport())
        return;
    const ImportDraft &draft = *m_model.m_draft;
    // Nothing already in the library is sent again: the selection loses it and says why.
    for (const ImportCandidate &c : draft.candidates) {
        if (draft.selected.contains(c.item.id) && m_model.m_earlier.importedBefore(c)) {
            m_model.reapplyPreviousSelection();
            m_model.fail(TextLookup::localizedText("Already in your library"));
            return;
        }
    }
    std::vector<ImportItem> items = itemsToImport();
    // A selection can be non-empty and still give no items, when the selected rows are all
    // blocked.
    if (items.empty())
        return;
    // A parent may come from an earlier import or go along in this one. A subtask whose parent key
    // is in neither set stops the whole start, not just that item.
    QSet<QString> keys = m_model.m_earlier.previousTaskKeys();
    for (const ImportItem &item : items)
        keys.insert(item.key);
    for (const ImportItem &item : items) {
        if (item.parentKey && !keys.contains(*item.parentKey)) {
            m_model.fail(TextLookup::localizedText("Select the parent tasks too."));
            return;
        }
    }
    const std::optional<QString> scope = m_model.m_env.scopeProvider ? m_model.m_env.scopeProvider() : std::nullopt;
    if (!scope || !m_model.m_plan)
        return;
    // Stamped before the parts are made, so new and repeated parts carry the same job and list
    // entries.
    for (ImportItem &item : items) {
        item.sourceMetadata[QStringLiteral("_ostrel_job")] = draft.id.toLower();
        if (item.kind == QLatin1String("task"))
            item.sourceMetadata[QStringLiteral("_ostrel_list")] = item.list.value_or(importedTasksList);
    }
    std::vector<ImportPart> parts;
    try {
        if (m_model.m_plan->batches) {
            // A second start sends the very parts (and operation ids) the first one recorded.
            QHash<QString, const ImportItem *> byKey;
            // These are pointers into items, so that vector must not be resized while byKey is in
            // use. Where two items share a key, the later one is found.
            for (const ImportItem &item : items)
                byKey.insert(item.key, &item);
            for (const auto &batch : *m_model.m_plan->batches) {
                ImportPart part;
                part.id = batch.id;
                part.assets = batch.assets;
                part.command.operationID = batch.operationID;
                part.command.action = QStringLiteral("import");
                part.command.label = draft.label;
                part.command.noteKeys = batch.noteKeys;
                for (const QString &key : batch.keys) {
                    const ImportItem *item = byKey.value(key);
                    // A recorded key can be without an item if the selection has changed. The
                    // start then fails as a whole; a shorter part must not go out under an
                    // operation id recorded for the full one.
                    if (!item)
                        throw ImportBatching::Failure(ImportBatching::Failure::Kind::invalidHierarchy);
                    part.command.items.push_back(*item);
                }
                parts.push_back(std::move(part));
            }
        } else {
            parts = ImportBatching::parts(items, draft.label, draft.id, draft.assets, ImportBatching::maximumItems,
                                          ImportBatching::maximumBytes, m_model.m_earlier.previousTaskKeys());
            // A single part needs no batching support. Returning here leaves the plan without
            // recorded parts, so the next start splits the items again.
            if (parts.size() != 1 && !m_model.m_serviceList.supportsBatching()) {
                m_model.fail(TextLookup::localizedText(
                    "The server needs an update before it can process this large import. Your selection is saved."));
                return;
            }
            GuidedImportPlan plan = *m_model.m_plan;
            std::vector<GuidedImportPlan::Batch> batches;
            for (const ImportPart &part : parts) {
                GuidedImportPlan::Batch batch;
                batch.noteKeys = part.command.noteKeys;
                batch.id = part.id;
                batch.operationID = part.command.operationID;
                for (const ImportItem &item : part.command.items)
                    batch.keys.push_back(item.key);
                batch.assets = part.assets;
                batches.push_back(std::move(batch));
            }
            plan.batches = std::move(batches);
            // Saved before the model takes the plan over: if the save throws, the model's plan has
            // no parts, nothing is queued, and the next start makes new ones.
            m_model.saveSnapshot(draft, plan);
            m_model.m_plan = std::move(plan);
        }
        std::vector<SyncOp::ImportMutation> mutations;
        for (const ImportPart &part : parts)
            mutations.push_back({*scope, part.id, part.assets, part.command.operationID, part.command.encode(), draft.id});
        // Thrown so that a missing outbox is reported and shown like any other failed queueing.
        if (!m_model.m_env.enqueueImports)
            throw std::runtime_error("no outbox");
        m_model.m_env.enqueueImports(mutations);
    } catch (const std::exception &error) {
        FailureScope::shared().report(FailureOperation::importWrite, error);
        m_model.fail(ImportViewModel::errorText(error));
        return;
    }
    // What was read is on its way: the service's connection to the provider is not needed any more.
    if (m_model.m_env.connected)
        m_model.m_env.connected->reset();
    // A single part is followed, under the draft's id, until its receipt says where its items
    // went; an import of several parts is told once, whole, when its last part is in.
    if (m_model.m_env.watchImport && parts.size() == 1)
        m_model.m_env.watchImport(draft.id, parts.front().command.items);
    m_model.m_message.reset();
    emit m_model.changed();
}

// A first request is open whenever no cancellation is under way. After that, asking again makes
// sense only while some waiting entry is still an import. With part A active, B still an import
// and C carrying another action, B makes the answer true; once B has changed too, it is false.
bool ImportRun::canCancelImport() const
{
    if (!m_model.m_plan || !m_model.m_plan->cancelling())
        return true;
    const std::optional<QString> active = m_model.m_env.activityRead ? m_model.m_env.activityRead().active : std::nullopt;
    for (const auto &m : pendingEntries()) {
        if (active && m.batchID == *active)
            continue;
        try {
            const JsonDocument document(m.fields);
            if (ImportCommand::decode(document.root()).action == QLatin1String("import"))
                return true;
        } catch (...) {
            // an entry that does not decode is not an import that could be cancelled
        }
    }
    return false;
}

// Marks the import as stopping but leaves draft and plan in place; finishImportIfComplete ends it
// when the receipts are in.
void ImportRun::requestCancellation()
{
    if (!m_model.m_draft || !m_model.m_plan)
        return;
    QSet<QString> ids;
    if (m_model.m_plan->batches)
        for (const auto &batch : *m_model.m_plan->batches)
            ids.insert(batch.id);
    try {
        if (m_model.m_env.cancelImports)
            m_model.m_env.cancelImports(ids, m_model.m_draft->label);
        // Set after the call to the outbox: if that throws, the plan stays unmarked and the status
        // does not turn to stopping.
        m_model.m_plan->cancellationRequested = true;
        m_model.saveSnapshot(*m_model.m_draft, m_model.m_plan);
    } catch (const std::exception &error) {
        FailureScope::shared().report(FailureOperation::importWrite, error);
        m_model.fail(TextLookup::localizedText("The import is finishing a request. Try cancelling again in a moment."));
        return;
    }
    emit m_model.changed();
}

void ImportRun::retryImport()
{
    // While stopping, a retry repeats the cancellation; sending the parts again would work against
    // it.
    if (m_model.m_plan && m_model.m_plan->cancelling()) {
        requestCancellation();
        return;
    }
    // pendingEntries returns its own list, so the loop does not depend on what a retry does to the
    // outbox.
    for (const auto &m : pendingEntries())
        if (m_model.m_env.retryImport)
            m_model.m_env.retryImport(m.batchID);
    emit m_model.changed();
}

// The order of the tests is the order of precedence. A failed part shows as needing attention even
// while the connection is down, and a cancellation hides both.
GuidedImportStatus ImportRun::importStatus() const
{
    if (m_model.m_busy || m_model.loadingSource())
        return GuidedImportStatus::preparing;
    if (m_model.m_plan && m_model.m_plan->cancelling())
        return GuidedImportStatus::stopping;
    const auto pending = pendingEntries();
    if (m_model.m_env.failureRead)
        for (const auto &m : pending)
            if (m_model.m_env.failureRead(m))
                return GuidedImportStatus::needsAttention;
    const ImportViewModel::Activity activity = m_model.m_env.activityRead ? m_model.m_env.activityRead() : ImportViewModel::Activity{};
    if (activity.waiting)
        return GuidedImportStatus::waitingForConnection;
    // Another import's active part does not count, so this one reads as queued meanwhile.
    if (activity.active && draftBatchIDs().contains(*activity.active))
        return GuidedImportStatus::importing;
    // Also the answer when the outbox holds nothing of this draft, for example while a receipt is
    // still awaited.
    return GuidedImportStatus::queued;
}

// With no default label, a compiler can warn about an enumerator that lacks a text. The empty
// string covers values outside the list.
QString ImportRun::statusText(GuidedImportStatus status)
{
    switch (status) {
    case GuidedImportStatus::preparing: return TextLookup::localizedText("Preparing your import");
    case GuidedImportStatus::queued: return TextLookup::localizedText("Queued");
    case GuidedImportStatus::waitingForConnection: return TextLookup::localizedText("Waiting for connection");
    case GuidedImportStatus::importing: return TextLookup::localizedText("Importing\u2026");
    case GuidedImportStatus::needsAttention: return TextLookup::localizedText("Needs attention");
    case GuidedImportStatus::stopping: return TextLookup::localizedText("Stopping import");
    }
    return {};
}

std::optional<QString> ImportRun::failedPartText() const
{
    if (m_model.m_env.failureRead)
        for (const auto &m : pendingEntries())
            if (std::optional<QString> failure = m_model.m_env.failureRead(m))
                return failure;
    return std::nullopt;
}

// A failure's own text goes before the text for the status, so a stopping import with a failed
// part shows the failure.
std::optional<QString> ImportRun::statusDetail(GuidedImportStatus status) const
{
    if (std::optional<QString> failure = failedPartText())
        return failure;
    switch (status) {
    case GuidedImportStatus::queued: return Strings::App::yourImportIsSavedAnd();
    case GuidedImportStatus::waitingForConnection: return Strings::App::yourImportIsSavedIt();
    case GuidedImportStatus::stopping: return Strings::App::anythingAlreadyCopiedStaysIn();
    default: return std::nullopt;
    }
}

// The cache key is the scope followed by the part's id, so a receipt kept for one account is not
// found for another.
std::optional<ImportReceipt> ImportRun::receipt(const QString &scope, const QString &batchID) const
{
    if (m_model.m_env.cache)
        if (std::optional<ImportReceipt> cached = m_model.m_env.cache->read<ImportReceipt>(ReadCache::Kind::importReceipt, scope + batchID))
            return cached;
    // Not cached (its write failed, or it could not be read back): the service's list as last
    // loaded still has it.
    for (const ImportReceipt &listed : m_model.m_history->serviceReceipts())
        if (listed.id == batchID)
            return listed;
    return std::nullopt;
}

// Adds up receipts, so the number moves a whole part at a time. With parts of 200 and 50 items, a
// first receipt of 190 imported and 10 duplicate gives 200 until the second arrives. Items in
// other states are not counted.
std::int64_t ImportRun::processedCount() const
{
    const std::optional<QString> scope = m_model.m_env.scopeProvider ? m_model.m_env.scopeProvider() : std::nullopt;
    if (!scope)
        return 0;
    std::int64_t total = 0;
    for (const QString &id : draftBatchIDs()) {
        if (const auto r = receipt(*scope, id))
            for (const char *state : {"imported", "duplicate", "protected", "undone"})
                total += r->count(QString::fromLatin1(state));
    }
    return total;
}

// The values finishImportIfComplete compares to decide whether listeners are told.
ImportRun::RunState ImportRun::runState() const
{
    RunState state;
    state.status = importStatus();
    state.processed = processedCount();
    state.pending = pendingEntries().size();
    state.canCancel = canCancelImport();
    return state;
}

// Can be called any number of times: until all parts are settled it only tells progress, and after
// completion the plan is gone, so the next call stops at the first test.
void ImportRun::finishImportIfComplete()
{
    // Called on every change of the outbox: only the running import's own progress is told.
    const std::optional<QString> scope = m_model.m_env.scopeProvider ? m_model.m_env.scopeProvider() : std::nullopt;
    if (!m_model.m_draft || !scope || !m_model.m_plan || !m_model.m_plan->batches) {
        // Forgetting the last state told lets the next run announce its first one even if the two
        // are equal.
        m_shownRun.reset();
        return;
    }
    // Emits only when something shown has changed, so outbox changes that belong to other work
    // stay silent here.
    const auto progress = [this] {
        const RunState now = runState();
        if (m_shownRun == now)
            return;
        m_shownRun = now;
        emit m_model.runChanged();
    };
    const QSet<QString> ids = draftBatchIDs();
    // The test for no ids is needed because zero receipts for zero parts would pass the count
    // below.
    if (ids.isEmpty() || !pendingEntries().empty()) {
        progress();
        return;
    }
    std::vector<ImportReceipt> found;
    for (const auto &batch : *m_model.m_plan->batches)
        if (auto r = receipt(*scope, batch.id))
            found.push_back(std::move(*r));
    // An entry can leave the outbox before its receipt can be read. With three parts and two
    // receipts the import stays open until a later call finds the third.
    if (found.size() < std::size_t(ids.size())) {
        progress();
        return;
    }
    // One entry per item across the parts, the newest part's time (read as times, not texts).
    std::optional<ImportReceipt> merged = ImportReceiptReport::merged(found, m_model.m_draft->id);
    if (!merged) {
        progress();
        return;
    }
    m_shownRun.reset();
    ImportReceipt combined = std::move(*merged);
    combined.label = m_model.m_draft->label;
    std::map<QString, std::int64_t> counts;
    // One cancelled part is enough to mark the whole import cancelled, even if the others came in.
    bool cancelled = m_model.m_plan->cancelling();
    for (const ImportReceipt &r : found) {
        if (r.state == QLatin1String("cancelled"))
            cancelled = true;
        // Receipts without totals are counted entry by entry, under the state and under kind and
        // state together. A first receipt with imported 40 and a second with three imported tasks
        // but no totals give imported 43 and task_imported 3.
        if (r.counts) {
            for (const auto &[key, value] : *r.counts)
                counts[key] += value;
        } else {
            for (const auto &entry : r.items) {
                counts[entry.state] += 1;
                counts[entry.kind + QLatin1Char('_') + entry.state] += 1;
            }
        }
    }
    combined.counts = std::move(counts);
    combined.state = cancelled ? QStringLiteral("cancelled") : QStringLiteral("imported");
    // A single part was handed to watchImport at the start, so only runs of two or more are
    // recorded here. The items are the draft's own, without the placement and metadata that
    // startImport gave to those it sent.
    if (found.size() >= 2 && m_model.m_env.recordImport) {
        std::vector<ImportItem> sent;
        for (const ImportCandidate &c : m_model.m_draft->candidates)
            if (m_model.m_draft->selected.contains(c.item.id))
                sent.push_back(c.item);
        m_model.m_env.recordImport(combined, sent, *scope);
    }
    if (m_model.m_env.discardStaging)
        m_model.m_env.discardStaging(m_model.m_draft->id);
    // From here the run's state is taken down. Everything that reads the draft or the plan has to
    // come before this, and changed() comes after it, so listeners see the completion and no
    // leftover draft.
    m_model.m_completion = std::move(combined);
    m_model.m_completedInSession = true;
    m_model.m_step = GuidedImportStep::completed;
    m_model.m_plan.reset();
    m_model.m_scopeStep.resetDestination();
    m_model.m_draft.reset();
    m_model.m_review.focus(std::nullopt);
    m_model.m_review.clearNotice();
    // With the snapshot left in place, the finished import could be restored as an open one.
    m_model.removeSnapshot(*scope);
    m_model.m_message.reset();
    emit m_model.changed();
    // The record of earlier imports now holds this one.
    m_model.m_earlier.load();
}

bool ImportRun::isReadyToContinue() const
{
    const std::optional<QString> now = m_model.scope();
    return m_model.canChangeSource() && now && now == m_model.m_observedScope && m_model.m_step == GuidedImportStep::completed && m_model.m_completion && !m_model.m_draft;
}

// Goes from the nearest evidence to the furthest: a completion in this session counts whatever its
// totals, while an older receipt needs at least one imported item, so one with nothing but
// duplicates does not count.
bool ImportRun::hasImportedContent() const
{
    // Until the model has caught up with a new or signed-out account, the receipts it holds are
    // not this account's.
    const std::optional<QString> now = m_model.scope();
    if (!now || now != m_model.m_observedScope)
        return false;
    if (m_model.m_completedInSession)
        return true;
    if (isReadyToContinue())
        return true;
    for (const ImportReceipt &receipt : m_model.m_serviceList.historyReceipts())
        if (receipt.count(QStringLiteral("imported")) > 0)
            return true;
    return false;
}

} // namespace ostrel
