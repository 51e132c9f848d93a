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

QString ImportViewModel::errorText(const std::exception &error)
{
    if (const auto *csv = dynamic_cast<const ImportCSV::Failure *>(&error))
        return csv->message;
    if (const auto *batching = dynamic_cast<const ImportBatching::Failure *>(&error))
        return batching->message;
    return FriendlyError::messageFromText(FriendlyError::localizedDescription(error));
}

QString ImportViewModel::desktopErrorText(const std::exception &error, GuidedImportSource source)
{
    if (dynamic_cast<const ImportCSV::Failure *>(&error) || dynamic_cast<const ImportBatching::Failure *>(&error))
        return errorText(error);
    return source == GuidedImportSource::reminders ? Strings::App::desktopTaskListsCouldntBeRead() : Strings::App::gnoteDidntAnswer();
}

ImportViewModel::ImportViewModel(Environment environment, QObject *parent)
    : QObject(parent), m_env(std::move(environment)),
      m_history(new ImportHistoryBrowser(m_env.scopeProvider, m_env.cache, m_env.readImport, [this] { return m_completion; }, this))
{
    connect(m_history, &ImportHistoryBrowser::changed, this, &ImportViewModel::changed);
    if (m_env.scopeProvider)
        m_observedScope = m_env.scopeProvider();
}

ImportViewModel &ImportViewModel::shared()
{
    static auto *model = [] {
        Environment env = importHubEnvironment(OpHub::shared(), ReadCache::shared());
        // The browser attempt and the connection live as long as the program's model.
        auto *browser = new OAuthSession();
        auto *connected = new ConnectedImportSession(*browser, std::make_shared<ServerImportSourceTransport>());
        env.connected = connected;
        auto *m = new ImportViewModel(std::move(env));
        QObject::connect(connected, &ConnectedImportSession::changed, m, &ImportViewModel::changed);
        OpHub &hub = OpHub::shared();
        // Each settled part raises the hub's import revision and changes its queue.
        QObject::connect(&hub, &OpHub::revisionsChanged, m, [m] { m->run().finishImportIfComplete(); });
        QObject::connect(&hub, &OpHub::revisionsChanged, m, [m, seen = hub.importRevision()]() mutable {
            const std::int64_t now = OpHub::shared().importRevision();
            if (now == seen)
                return;
            seen = now;
            emit m->historyChanged();
        });
        QObject::connect(&hub, &OpHub::queueChanged, m, [m] { m->run().finishImportIfComplete(); });
        // A failure, the part in flight and the network wait show only in the running status.
        QObject::connect(&hub, &OpHub::failuresChanged, m, [m] { m->run().finishImportIfComplete(); });
        QObject::connect(&hub, &OpHub::inFlightChanged, m, [m] { m->run().finishImportIfComplete(); });
        QObject::connect(&hub, &OpHub::parkedChanged, m, [m] { m->run().finishImportIfComplete(); });
        m->restoreSnapshot();
        return m;
    }();
    return *model;
}

void ImportViewModel::setMessage(std::optional<QString> message)
{
    if (m_message == message)
        return;
    m_message = std::move(message);
    emit changed();
}

void ImportViewModel::fail(const QString &text)
{
    m_message = text;
    emit changed();
}

// --- reading ---

void ImportViewModel::chooseSource(GuidedImportSource source)
{
    if (m_busy || !m_run.pendingEntries().empty() || (m_draft && m_plan && m_plan->source == source))
        return;
    if (m_draft) {
        if (m_env.discardStaging)
            m_env.discardStaging(m_draft->id);
        if (const auto scope = m_env.scopeProvider ? m_env.scopeProvider() : std::nullopt)
            removeSnapshot(*scope);
    }
    ++m_generation;
    // A connection made for the last source is not wanted by this one.
    if (m_env.connected)
        m_env.connected->reset();
    m_connection.setRecoveryRequired(false);
    m_source = source;
    m_draft.reset();
    m_plan.reset();
    m_scopeStep.resetDestination();
    m_completion.reset();
    m_message.reset();
    // A new source's review starts without the last one's search, preview or notice.
    m_review.leave(true);
    m_step = GuidedImportStep::source;
    emit changed();
}

void ImportViewModel::readFiles(const QStringList &paths, bool replacing)
{
    if (m_busy || paths.isEmpty())
        return;
    if (m_source && GuidedImportSources::desktopStore(*m_source))
        return;
    const std::optional<QString> scope = m_env.scopeProvider ? m_env.scopeProvider() : std::nullopt;
    if (!scope || (m_draft && !replacing) || !m_run.pendingEntries().empty())
        return;
    m_preparingReview = false;
    startReading(
        [reader = m_env.readFiles, paths, vault = m_source.value_or(GuidedImportSource::files) == GuidedImportSource::obsidian](
            const QString &draftID, const CancellationToken &cancel) {
            try {
                return reader(paths, draftID, vault, cancel);
            } catch (const CancelledError &) {
                throw;
            } catch (const std::exception &error) {
                FailureScope::shared().report(FailureOperation::importWrite, error);
                throw;
            }
        },
        m_source.value_or(GuidedImportSource::files), true);
}

void ImportViewModel::selectSource(GuidedImportSource source)
{
    if (!canChangeSource())
        return;
    // Whatever is picked, the history entry and the message of before are closed.
    m_history->setSelectedID(std::nullopt);
    if (m_draft && m_plan && m_plan->source == source) {
        // The same source again keeps what was read, at the step it was left on.
        ++m_generation;
        m_message.reset();
        m_source = source;
        m_step = m_plan->step == GuidedImportStep::scope && m_scopeStep.notebooks().empty() ? GuidedImportStep::scope
                                                                               : GuidedImportStep::review;
        emit changed();
        return;
    }
    chooseSource(source);
    m_scopeStep.clearListing();
    m_desktop.clearProblem();
    m_step = GuidedImportStep::access;
    m_earlier.refresh();
    emit changed();
}

bool ImportViewModel::canChangeSource() const
{
    return !m_busy && !m_run.running() && m_run.pendingEntries().empty();
}

bool ImportViewModel::loadingSource() const
{
    return m_desktop.checking() || (m_env.connected && m_env.connected->busy());
}

bool ImportViewModel::hasPendingChoices() const
{
    // A destination typed for tasks counts alone: starting over clears it.
    if (m_draft.has_value() || m_scopeStep.singleDestination() || !m_scopeStep.destinationName().isEmpty())
        return true;
    if (!m_source)
        return false;
    // What was chosen of a listing is work to lose; the listing alone is read again at no cost.
    const bool desktopStores = *m_source == GuidedImportSource::notes || *m_source == GuidedImportSource::reminders;
    return !m_scopeStep.chosenNotebooks().isEmpty() || (desktopStores && m_scopeStep.includeCompleted());
}

void ImportViewModel::changeSource()
{
    if (!canChangeSource() || loadingSource() || m_step == GuidedImportStep::source)
        return;
    if (m_step == GuidedImportStep::completed) {
        resetAfterCompletion();
        return;
    }
    // The source, its listing, the draft and the plan stay: choosing the source again returns to them.
    m_review.leave(false);
    m_step = GuidedImportStep::source;
    m_message.reset();
    emit changed();
}

bool ImportViewModel::canShowScope() const
{
    if (m_step != GuidedImportStep::review || !canChangeSource() || !m_source)
        return false;
    if (!m_scopeStep.notebooks().empty())
        return m_source != GuidedImportSource::files && m_source != GuidedImportSource::obsidian;
    return m_draft && m_plan;
}

void ImportViewModel::showScope()
{
    if (!canShowScope())
        return;
    if (m_scopeStep.choosesItemsOnScope()) {
        // Bear notes are chosen one by one on the scope step: every group of the plan takes part.
        m_plan->selectedGroups.clear();
        for (const GuidedImportPlan::Group &group : m_plan->groups)
            m_plan->selectedGroups.insert(group.id);
        m_plan->refreshChoices(*m_draft);
    }
    m_review.leave(false);
    m_step = GuidedImportStep::scope;
    if (m_plan)
        m_plan->step = GuidedImportStep::scope;
    if (m_draft) {
        try {
            saveSnapshot(*m_draft, m_plan);
        } catch (const std::exception &) {
            // the step changes all the same; the next choice saves again
        }
    }
    emit changed();
}

void ImportViewModel::resetForAccountChange()
{
    // The last account's saved import and staged files stay for when it signs in again.
    ++m_generation;
    if (m_env.connected)
        m_env.connected->reset();
    resetReviewState();
    m_busy = false;
    m_source.reset();
    m_step = GuidedImportStep::source;
    m_draft.reset();
    m_plan.reset();
    m_scopeStep.resetDestination();
    m_completion.reset();
    m_message.reset();
    m_review.clearNotice();
    m_scopeStep.clearListing();
    m_desktop.clearProblem();
    m_connection.reset();
    m_serviceList.reset();
    m_earlier.clear();
    m_completedInSession = false;
    m_history->reset();
    m_observedScope = scope();
    emit changed();
    restoreSnapshot();
}

void ImportViewModel::readDesktopNotes()
{
    if (m_busy || m_step != GuidedImportStep::scope || m_scopeStep.chosenNotebooks().isEmpty())
        return;
    const std::optional<QString> scope = m_env.scopeProvider ? m_env.scopeProvider() : std::nullopt;
    if (!scope)
        return;
    // Whichever read starts below marks itself busy; this says what for.
    m_preparingReview = true;
    m_readSelection = ReadSelection{m_scopeStep.chosenNotebooks(), m_scopeStep.includeCompleted()};
    const auto started = qScopeGuard([this] {
        if (!m_busy)
            m_preparingReview = false;
    });
    if (m_source && GuidedImportSources::isConnected(*m_source)) {
        if (m_env.connected && !m_connection.connectionRecoveryRequired())
            m_connection.readConnected();
        return;
    }
    // A failed read of the desktop's stores is reported, also one the user moved on from.
    const auto reported = [source = m_source.value_or(GuidedImportSource::notes)](auto read) -> ImportDraft {
        try {
            return read();
        } catch (const CancelledError &) {
            throw;
        } catch (const std::exception &error) {
            FailureScope::shared().report(FailureOperation::importRead, error);
            throw ImportCSV::Failure(desktopErrorText(error, source));
        }
    };
    if (m_source == GuidedImportSource::reminders) {
        if (!m_env.readDesktopTaskLists)
            return;
        startReading([reported, reader = m_env.readDesktopTaskLists, ids = m_scopeStep.chosenNotebooks(), completed = m_scopeStep.includeCompleted()](
                         const QString &, const CancellationToken &) { return reported([&] { return reader(ids, completed); }); },
                     GuidedImportSource::reminders);
        return;
    }
    if (!m_env.readDesktopNotes)
        return;
    startReading([reported, reader = m_env.readDesktopNotes, ids = m_scopeStep.chosenNotebooks()](const QString &, const CancellationToken &cancel) {
        return reported([&] { return reader(ids, cancel); });
    },
                 GuidedImportSource::notes);
}

void ImportViewModel::startReading(Reading reading, GuidedImportSource readFor, bool fromFiles)
{
    const std::optional<QString> replacedDraft = m_draft ? std::optional<QString>(m_draft->id) : std::nullopt;
    const std::optional<QString> scope = m_env.scopeProvider ? m_env.scopeProvider() : std::nullopt;
    const std::uint64_t generation = m_generation;
    m_source = readFor;
    m_busy = true;
    m_message.reset();
    emit changed();

    const QString draftID = Uuid::random().lowercaseString();
    QPointer<ImportViewModel> self(this);
    m_reading.source.cancel();
    m_reading.source = CancellationSource();
    QThreadPool::globalInstance()->start([self, reading, draftID, generation, scope, readFor, replacedDraft, fromFiles,
                                          cancel = m_reading.source.token()] {
        std::optional<ImportDraft> draft;
        QString failure;
        try {
            draft = reading(draftID, cancel);
            draft->id = draftID;
        } catch (const CancelledError &) {
            // Stopped: whatever was staged goes; the model moved on already.
            draft.reset();
        } catch (const std::exception &error) {
            failure = errorText(error);
        } catch (...) {
            failure = FriendlyError::messageFromText(QString());
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, draft = std::move(draft), failure, draftID, generation, scope, readFor, replacedDraft, fromFiles]() mutable {
                if (!self) {
                    ImportAssetStore::discardStaging(draftID);
                    return;
                }
                self->adoptRead(std::move(draft), failure, draftID, generation, scope, readFor, replacedDraft, fromFiles);
            },
            Qt::QueuedConnection);
    });
}

namespace {

// What a draft creates: "task" or "note" when all its items are of that kind.
QString draftKind(const ImportDraft &draft)
{
    QSet<QString> kinds;
    for (const ImportCandidate &c : draft.candidates)
        kinds.insert(c.item.kind);
    return kinds.size() == 1 ? *kinds.cbegin() : QStringLiteral("item");
}

} // namespace

void ImportViewModel::adoptRead(std::optional<ImportDraft> draft, const QString &failure, const QString &draftID,
                                std::uint64_t generation, const std::optional<QString> &scope, GuidedImportSource readFor,
                                const std::optional<QString> &replacedDraft, bool fromFiles)
{
    ImportViewModel &m = *this;

    auto discard = [&](const QString &id) {
        if (m.m_env.discardStaging)
            m.m_env.discardStaging(id);
    };
    const std::optional<QString> now = m.m_env.scopeProvider ? m.m_env.scopeProvider() : std::nullopt;
    const bool current = m.m_generation == generation;
    if (!draft) {
        discard(draftID);
        if (current && now == scope)
            m.m_message = failure;
        if (current)
            m.m_busy = false;
        emit m.changed();
        return;
    }
    if (!current || now != scope || m.m_source != readFor) {
        discard(draftID);
        if (current)
            m.m_busy = false;
        emit m.changed();
        return;
    }
    // Read files go to the scope step with no group chosen yet; a session's reading was chosen
    // there. A Bear export is chosen note by note, so its groups all stand and choose nothing.
    const bool byItem = fromFiles && readFor == GuidedImportSource::bear;
    GuidedImportPlan plan = GuidedImportPlan::make(readFor, *draft, !fromFiles || byItem);
    plan.step = fromFiles ? GuidedImportStep::scope : GuidedImportStep::review;
    // Task lists and connected sources were read with or without their completed tasks already;
    // from files they come only when asked for.
    plan.includeCompleted = readFor != GuidedImportSource::files && readFor != GuidedImportSource::obsidian;
    if (!plan.includeCompleted)
        for (const ImportCandidate &c : draft->candidates)
            if (c.item.kind == QLatin1String("task") && c.item.completed)
                draft->selected.remove(c.item.id);
    if (!fromFiles && m.m_plan && m.m_plan->source == plan.source && m.m_plan->reviewSelectionInitialized.value_or(false)) {
        // The chosen notebooks, lists or containers read again keep the review's choices by key;
        // what the last reading did not hold starts unchosen.
        plan.reviewSelectionInitialized = true;
        for (auto &[key, chosen] : plan.choices) {
            const auto was = m.m_plan->choices.find(key);
            chosen = was != m.m_plan->choices.end() && was->second;
        }
        for (const ImportCandidate &c : draft->candidates) {
            const auto choice = plan.choices.find(c.item.key);
            if (c.blocked || choice == plan.choices.end() || !choice->second)
                draft->selected.remove(c.item.id);
            else
                draft->selected.insert(c.item.id);
        }
    }
    if (fromFiles && replacedDraft && m.m_plan && m.m_plan->source == plan.source) {
        m.carryChoices(*draft, plan);
        plan.reviewSelectionInitialized = m.m_plan->reviewSelectionInitialized;
        // The carried choices are what a group brings back when it is chosen on the scope step.
        for (const ImportCandidate &c : draft->candidates)
            plan.choices.insert_or_assign(c.item.key, draft->selected.contains(c.item.id));
    }
    m.m_scopeStep.placeDestination(plan, draftKind(*draft) == QLatin1String("task"));
    const bool firstReview = !plan.reviewSelectionInitialized.value_or(false);
    if (!fromFiles && m.m_readSelection) {
        const std::set<QString> chosen(m.m_readSelection->chosen.cbegin(), m.m_readSelection->chosen.cend());
        if (GuidedImportSources::isConnected(readFor)) {
            plan.connectedSelection = chosen;
        } else {
            plan.appleSelection = chosen;
            plan.appleIncludedCompleted = m.m_readSelection->includeCompleted;
        }
    }
    if (!fromFiles) {
        ImportReview::beginReviewSelection(*draft, plan);
        // What earlier imports brought in is not chosen again.
        m.m_earlier.refresh();
        m.m_earlier.apply(*draft, plan);
    }
    try {
        m.saveSnapshot(*draft, plan);
    } catch (const std::exception &error) {
        FailureScope::shared().report(FailureOperation::importWrite, error);
        discard(draftID);
        // What was read is fine; keeping it for the review is what failed.
        m.m_message = fromFiles ? errorText(error) : Strings::App::yourImportCouldntBeSaved();
        m.m_busy = false;
        emit m.changed();
        return;
    }
    m.m_draft = std::move(draft);
    m.m_plan = std::move(plan);
    m.m_step = m.m_plan->step;
    m.m_completion.reset();
    m.m_review.leave(firstReview && !fromFiles);
    if (replacedDraft)
        discard(*replacedDraft);
    m.m_busy = false;
    m.m_earlier.refresh();
    if (m.m_step == GuidedImportStep::review)
        m.m_review.focusFirstCandidate();
    emit m.changed();
    // The service may know of imports the cached record does not.
    m.m_earlier.load();
}

void ImportViewModel::reviewDraft()
{
    if (!m_draft || !m_plan)
        return;
    ImportDraft draft = *m_draft;
    GuidedImportPlan plan = *m_plan;
    // A note import goes nowhere but its categories.
    const bool tasks = m_review.itemKind() == QLatin1String("task");
    if (!tasks)
        m_scopeStep.resetDestination();
    m_scopeStep.placeDestination(plan, tasks);
    plan.step = GuidedImportStep::review;
    const bool firstReview = !plan.reviewSelectionInitialized.value_or(false);
    // Notes chosen one by one on the scope step are what the review starts with; emptying them
    // would undo the choice just made.
    if (m_scopeStep.choosesItemsOnScope())
        plan.reviewSelectionInitialized = true;
    else
        ImportReview::beginReviewSelection(draft, plan);
    m_earlier.refresh();
    m_earlier.apply(draft, plan);
    if (!adopt(std::move(draft), std::move(plan))) {
        m_message = TextLookup::localizedText("Your import couldn\u2019t be saved. Try again.");
        emit changed();
        return;
    }
    m_step = GuidedImportStep::review;
    m_review.leave(firstReview);
    m_review.focusFirstCandidate();
    m_message.reset();
    emit changed();
}

bool ImportViewModel::canReview() const
{
    if (m_step != GuidedImportStep::scope || m_busy || m_connection.connectionRecoveryRequired() || !m_run.pendingEntries().empty()
        || !m_scopeStep.destinationNameIsValid() || !scope() || scope() != m_observedScope)
        return false;
    if (!m_scopeStep.notebooks().empty())
        return !m_scopeStep.chosenNotebooks().isEmpty();
    if (m_scopeStep.choosesItemsOnScope())
        return !m_draft->selected.isEmpty();
    return m_draft && m_plan && !m_plan->selectedGroups.empty();
}

bool ImportViewModel::scopeReady() const
{
    if (!m_source || !scope() || scope() != m_observedScope)
        return false;
    // A connected service's listing counts once it is read, even when it lists nothing.
    if (GuidedImportSources::isConnected(*m_source) && m_env.connected && m_env.connected->loaded())
        return true;
    if (GuidedImportSources::desktopStore(*m_source) && m_scopeStep.listed())
        return true;
    return !m_scopeStep.notebooks().empty() || (m_draft && m_plan);
}

void ImportViewModel::prepareReview()
{
    if (!canReview())
        return;
    if (!m_scopeStep.notebooks().empty() && !heldDraftMatchesScope()) {
        readDesktopNotes();
        return;
    }
    // Chosen groups that hold nothing to review leave the step where it is.
    if (m_review.plannedCandidates().empty())
        return;
    reviewDraft();
}

bool ImportViewModel::heldDraftMatchesScope() const
{
    if (!m_draft || !m_plan || !m_source || m_plan->source != *m_source)
        return false;
    const QSet<QString> now = m_scopeStep.chosenNotebooks();
    const std::set<QString> chosen(now.cbegin(), now.cend());
    switch (*m_source) {
    case GuidedImportSource::notion:
    case GuidedImportSource::todoist:
        return m_plan->connectedSelection == chosen;
    case GuidedImportSource::notes:
    case GuidedImportSource::reminders:
        return m_plan->appleSelection == chosen && m_plan->appleIncludedCompleted == m_scopeStep.includeCompleted();
    default:
        return false;
    }
}

void ImportViewModel::carryChoices(ImportDraft &draft, GuidedImportPlan &plan) const
{
    if (!m_draft || !m_plan || m_plan->source != plan.source)
        return;
    QHash<QString, bool> chosen;
    for (const ImportCandidate &c : m_draft->candidates)
        if (!chosen.contains(c.item.key))
            chosen.insert(c.item.key, m_draft->selected.contains(c.item.id));
    QHash<QString, const ImportCandidate *> byKey;
    for (const ImportCandidate &c : draft.candidates) {
        if (!byKey.contains(c.item.key))
            byKey.insert(c.item.key, &c);
        const auto was = chosen.constFind(c.item.key);
        // An item the replaced draft did not hold starts unchosen, like every item of a first review.
        if (was == chosen.cend() || !*was)
            draft.selected.remove(c.item.id);
        else if (!c.blocked && !(c.item.kind == QLatin1String("task") && c.item.completed && !plan.includeCompleted))
            draft.selected.insert(c.item.id);
    }
    // A subtask does not stay chosen under a parent left out; the bound stops a cycle.
    for (int pass = 0; pass < 64; ++pass) {
        bool removed = false;
        for (const ImportCandidate &c : draft.candidates) {
            if (!c.item.parentKey || !draft.selected.contains(c.item.id))
                continue;
            const ImportCandidate *parent = byKey.value(*c.item.parentKey);
            if (parent && !draft.selected.contains(parent->item.id))
                removed = draft.selected.remove(c.item.id) || removed;
        }
        if (!removed)
            break;
    }
}

void ImportViewModel::startOver()
{
    if (m_busy || loadingSource() || !m_run.pendingEntries().empty() || !scope())
        return;
    ++m_generation;
    if (m_env.connected)
        m_env.connected->reset();
    m_connection.setRecoveryRequired(false);
    if (m_draft && m_env.discardStaging)
        m_env.discardStaging(m_draft->id);
    if (const auto scope = m_env.scopeProvider ? m_env.scopeProvider() : std::nullopt)
        removeSnapshot(*scope);
    m_source.reset();
    m_step = GuidedImportStep::source;
    m_scopeStep.clearListing();
    m_desktop.clearProblem();
    m_draft.reset();
    m_plan.reset();
    m_scopeStep.resetDestination();
    m_completion.reset();
    m_message.reset();
    resetReviewState();
    m_history->setSelectedID(std::nullopt);
    emit changed();
}

void ImportViewModel::cancelWork()
{
    // Stopping a reconnection of listed content leaves a connection that must be made again.
    const bool reconnecting = m_env.connected && m_env.connected->connecting() && m_env.connected->loaded();
    if (m_env.connected)
        m_env.connected->cancelWork();
    m_reading.source.cancel();
    // The new generation also ends the desktop store's check; its problem belonged to that work.
    ++m_generation;
    m_desktop.clearProblem();
    m_busy = false;
    m_preparingReview = false;
    m_message.reset();
    if (reconnecting)
        m_connection.setRecoveryRequired(true);
    // Back to where the content stands: its saved step once it is ready, the access step before.
    m_step = scopeReady() ? (m_plan ? m_plan->step : GuidedImportStep::scope) : GuidedImportStep::access;
    emit changed();
}

// --- earlier imports ---

void ImportViewModel::reapplyPreviousSelection()
{
    if (!m_draft || !m_plan || !m_run.pendingEntries().empty())
        return;
    ImportDraft draft = *m_draft;
    GuidedImportPlan plan = *m_plan;
    m_earlier.apply(draft, plan);
    if (draft.selected == m_draft->selected)
        return;
    try {
        saveSnapshot(draft, plan);
    } catch (const std::exception &error) {
        FailureScope::shared().report(FailureOperation::importWrite, error);
        m_message = Strings::App::yourImportCouldntBeSaved();
        emit changed();
        return;
    }
    m_draft = std::move(draft);
    m_plan = std::move(plan);
    m_review.refocus();
    emit changed();
}

// --- review ---


void ImportViewModel::resetReviewState()
{
    m_connection.setRecoveryRequired(false);
    m_review.leave(true);
}

void ImportViewModel::resetAfterCompletion()
{
    if (m_draft)
        return;
    // Left while signed out or for another account: the finished import no longer says this one imported.
    m_completedInSession = m_run.hasImportedContent();
    resetReviewState();
    // The finished import's connection and listed sources are not the next import's.
    ++m_generation;
    if (m_env.connected)
        m_env.connected->reset();
    m_scopeStep.clearListing();
    m_desktop.clearProblem();
    m_source.reset();
    m_plan.reset();
    m_scopeStep.resetDestination();
    m_completion.reset();
    m_step = GuidedImportStep::source;
    m_message.reset();
    m_history->setSelectedID(std::nullopt);
    emit changed();
}

// --- saved import ---

// The snapshot goes first: a choice that could not be kept is not shown as made.
bool ImportViewModel::adopt(ImportDraft draft, GuidedImportPlan plan)
{
    try {
        saveSnapshot(draft, plan);
    } catch (const std::exception &error) {
        FailureScope::shared().report(FailureOperation::importWrite, error);
        m_message = errorText(error);
        return false;
    }
    m_draft = std::move(draft);
    m_plan = std::move(plan);
    m_review.refocus();
    return true;
}

void ImportViewModel::saveSnapshot(const ImportDraft &draft, const std::optional<GuidedImportPlan> &plan)
{
    const std::optional<QString> scope = m_env.scopeProvider ? m_env.scopeProvider() : std::nullopt;
    if (!scope || scope != m_observedScope)
        throw std::runtime_error("Sign in again to continue.");
    if (!m_env.cache)
        return;
    if (m_savedCandidatesText.empty() || m_savedCandidates != draft.candidates) {
        m_savedCandidatesText = ImportDraft::candidatesText(draft.candidates);
        m_savedCandidates = draft.candidates;
    }
    m_env.cache->replace(GuidedImportSnapshot::encode(draft, plan, m_savedCandidatesText), ReadCache::Kind::importDraft,
                         *scope);
}

void ImportViewModel::removeSnapshot(const QString &scope)
{
    m_savedCandidates.clear();
    m_savedCandidatesText.clear();
    if (m_env.cache)
        m_env.cache->remove(ReadCache::Kind::importDraft, scope);
}

// An import saved before it started comes back as a fresh review would make it: a review left
// before its first selection starts empty, and notes never keep one destination.
void ImportViewModel::normalizeRestoredSelection()
{
    ImportDraft draft = *m_draft;
    GuidedImportPlan plan = *m_plan;
    bool changedAny = false;
    if (m_step == GuidedImportStep::review && !plan.reviewSelectionInitialized.value_or(false)) {
        ImportReview::beginReviewSelection(draft, plan);
        changedAny = true;
    }
    if (m_review.itemKind() != QLatin1String("task") && plan.singleDestination) {
        plan.singleDestination = false;
        plan.destination.clear();
        draft.selected = plan.plannedDraft(draft, m_earlier.previousTaskKeys()).selected;
        plan.refreshChoices(draft);
        changedAny = true;
    }
    if (!changedAny)
        return;
    try {
        saveSnapshot(draft, plan);
    } catch (const std::exception &error) {
        FailureScope::shared().report(FailureOperation::importWrite, error);
        m_message = TextLookup::localizedText("Your import couldn\u2019t be saved. Try again.");
        return;
    }
    m_draft = std::move(draft);
    m_plan = std::move(plan);
    m_review.refocus();
}

void ImportViewModel::restoreSnapshot()
{
    const std::optional<QString> scope = m_env.scopeProvider ? m_env.scopeProvider() : std::nullopt;
    if (scope != m_observedScope) {
        // Another account: nothing of the last one's import stays.
        m_observedScope = scope;
        ++m_generation;
        m_earlier.clear();
        m_completedInSession = false;
        m_draft.reset();
        m_review.focus(std::nullopt);
        m_plan.reset();
        m_savedCandidates.clear();
        m_savedCandidatesText.clear();
        m_scopeStep.resetDestination();
        m_completion.reset();
        m_source.reset();
        m_step = GuidedImportStep::source;
        m_message.reset();
    }
    if (!scope || m_draft || !m_env.cache)
        return;
    const auto snapshot = m_env.cache->read<GuidedImportSnapshot>(ReadCache::Kind::importDraft, *scope);
    if (!snapshot)
        return;
    m_draft = snapshot->draft;
    if (snapshot->plan) {
        m_plan = snapshot->plan;
    } else {
        // A bare draft was saved for its review.
        m_plan = GuidedImportPlan::make(GuidedImportSource::files, m_draft.value(), true);
        m_plan->step = GuidedImportStep::review;
    }
    m_source = m_plan->source;
    // The import comes back at the step the person had reached.
    m_step = m_plan->step;
    if (!m_plan->batches && m_run.pendingEntries().empty())
        normalizeRestoredSelection();
    // What earlier imports brought in, worked out again for the restored draft and plan.
    m_earlier.refresh();
    m_scopeStep.takeDestination(*m_plan);
    m_review.focusFirstCandidate();
    emit changed();
    m_run.finishImportIfComplete();
}

} // namespace ostrel

namespace ostrel {

bool ImportViewModel::receiptOnScreen(const QString &receiptID) const
{
    return (m_completion && m_completion->id == receiptID) || m_history->showsReceipt(receiptID);
}

QByteArray ImportViewModel::csvTemplate()
{
    return QByteArrayLiteral("type,title,list,due,priority,completed,id,parent_id,description\n"
                             "note,Service visit notes,,,,,note-1,,Access details and work completed\n"
                             "task,Call customer,Follow up,2026-12-01,2,false,task-1,,Confirm the next visit\n");
}

void ImportViewModel::saveTemplate(const QString &path)
{
    QSaveFile file(path);
    const QByteArray bytes = csvTemplate();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        const std::runtime_error error(file.errorString().toStdString());
        FailureScope::shared().report(FailureOperation::importWrite, error);
        fail(errorText(error));
    }
}

} // namespace ostrel

#include "moc_ImportViewModel.cpp"
