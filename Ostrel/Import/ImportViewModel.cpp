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
        QObject::connect(&hub, &OpHub::revisionsChanged, m, &ImportViewModel::finishImportIfComplete);
        QObject::connect(&hub, &OpHub::revisionsChanged, m, [m, seen = hub.importRevision()]() mutable {
            const std::int64_t now = OpHub::shared().importRevision();
            if (now == seen)
                return;
            seen = now;
            emit m->historyChanged();
        });
        QObject::connect(&hub, &OpHub::queueChanged, m, &ImportViewModel::finishImportIfComplete);
        // A failure, the part in flight and the network wait show only in the running status.
        QObject::connect(&hub, &OpHub::failuresChanged, m, &ImportViewModel::finishImportIfComplete);
        QObject::connect(&hub, &OpHub::inFlightChanged, m, &ImportViewModel::finishImportIfComplete);
        QObject::connect(&hub, &OpHub::parkedChanged, m, &ImportViewModel::finishImportIfComplete);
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
    if (m_busy || !pendingEntries().empty() || (m_draft && m_plan && m_plan->source == source))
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
    m_connectionRecoveryRequired = false;
    m_source = source;
    m_draft.reset();
    m_plan.reset();
    resetDestination();
    m_completion.reset();
    m_message.reset();
    m_selectionNotice.reset();
    m_step = GuidedImportStep::source;
    emit changed();
}

void ImportViewModel::readFiles(const QStringList &paths, bool replacing)
{
    if (m_busy || paths.isEmpty())
        return;
    if (m_source == GuidedImportSource::notes || m_source == GuidedImportSource::reminders)
        return;
    const std::optional<QString> scope = m_env.scopeProvider ? m_env.scopeProvider() : std::nullopt;
    if (!scope || (m_draft && !replacing) || !pendingEntries().empty())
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

void ImportViewModel::openDesktopNotes()
{
    openDesktopScope(GuidedImportSource::notes, m_env.desktopNotebooks, TextLookup::localizedText("Gnote holds no notes to import."));
}

void ImportViewModel::openDesktopTaskLists()
{
    openDesktopScope(GuidedImportSource::reminders, m_env.desktopTaskLists,
                     TextLookup::localizedText("No items were found in this selection. Choose other folders or lists, or include completed reminders."));
}

void ImportViewModel::setIncludeCompleted(bool include)
{
    if (m_includeCompleted == include)
        return;
    m_includeCompleted = include;
    emit changed();
}

void ImportViewModel::openDesktopScope(GuidedImportSource source, std::function<std::vector<DesktopNotebook>()> list,
                                       const QString &emptyText)
{
    // The desktop's stores are read for the signed-in account only.
    const std::optional<QString> scope = m_env.scopeProvider ? m_env.scopeProvider() : std::nullopt;
    if (m_busy || !pendingEntries().empty() || !list || !scope)
        return;
    if (m_source != source || m_draft)
        chooseSource(source);
    m_busy = true;
    m_preparingReview = false;
    m_message.reset();
    emit changed();
    const std::uint64_t generation = m_generation;
    QPointer<ImportViewModel> self(this);
    QThreadPool::globalInstance()->start([self, list, generation, emptyText, scope] {
        std::vector<DesktopNotebook> notebooks;
        QString failure;
        try {
            notebooks = list();
        } catch (const std::exception &error) {
            FailureScope::shared().report(FailureOperation::importRead, error);
            failure = errorText(error);
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, notebooks = std::move(notebooks), failure, generation, emptyText, scope]() mutable {
                if (!self || self->m_generation != generation)
                    return;
                ImportViewModel &m = *self;
                m.m_busy = false;
                // An answer for an account that is no longer signed in changes nothing else.
                if ((m.m_env.scopeProvider ? m.m_env.scopeProvider() : std::nullopt) != scope) {
                    emit m.changed();
                    return;
                }
                if (!failure.isEmpty()) {
                    // Not answering is shown where access is explained; elsewhere as a message.
                    if (m.m_step == GuidedImportStep::access)
                        m.m_accessProblem = failure;
                    else
                        m.m_message = failure;
                } else if (notebooks.empty()) {
                    m.m_message = emptyText;
                } else {
                    m.m_notebooks = std::move(notebooks);
                    m.m_chosenNotebooks.clear();
                    for (const DesktopNotebook &notebook : m.m_notebooks)
                        m.m_chosenNotebooks.insert(notebook.id);
                    m.m_accessProblem.reset();
                    m.m_step = GuidedImportStep::scope;
                }
                emit m.changed();
            },
            Qt::QueuedConnection);
    });
}

void ImportViewModel::setNotebookChosen(const QString &id, bool chosen)
{
    if (m_step != GuidedImportStep::scope || m_busy)
        return;
    const qsizetype before = m_chosenNotebooks.size();
    if (chosen && alreadyImported(id))
        return;
    if (chosen)
        m_chosenNotebooks.insert(id);
    else
        m_chosenNotebooks.remove(id);
    if (m_chosenNotebooks.size() == before)
        return;
    if (m_env.connected && (m_source == GuidedImportSource::notion || m_source == GuidedImportSource::todoist))
        m_env.connected->setSelected(m_chosenNotebooks);
    emit changed();
}

void ImportViewModel::setNotebooksChosen(const QSet<QString> &ids, bool chosen)
{
    if (m_step != GuidedImportStep::scope || m_busy)
        return;
    QSet<QString> next = m_chosenNotebooks;
    for (const QString &id : ids) {
        if (chosen && !alreadyImported(id))
            next.insert(id);
        else
            next.remove(id);
    }
    if (next == m_chosenNotebooks)
        return;
    m_chosenNotebooks = std::move(next);
    if (m_env.connected && (m_source == GuidedImportSource::notion || m_source == GuidedImportSource::todoist))
        m_env.connected->setSelected(m_chosenNotebooks);
    emit changed();
}

std::vector<ImportViewModel::ScopeChoice> ImportViewModel::sessionChoices() const
{
    std::vector<ScopeChoice> out;
    if (m_step != GuidedImportStep::scope)
        return out;
    const bool tasks = m_source == GuidedImportSource::reminders || m_source == GuidedImportSource::todoist;
    out.reserve(m_notebooks.size());
    for (const DesktopNotebook &notebook : m_notebooks) {
        // Listed as "title — context" where the source has one (the account of a list, a page's path).
        const qsizetype cut = notebook.title.indexOf(QStringLiteral(" \u2014 "));
        ScopeChoice choice;
        choice.id = notebook.id;
        choice.title = cut < 0 ? notebook.title : notebook.title.left(cut);
        choice.context = cut < 0 ? QString() : notebook.title.mid(cut + 3);
        choice.kind = tasks ? QStringLiteral("task") : QString();
        out.push_back(std::move(choice));
    }
    return out;
}

std::vector<int> ImportViewModel::matchingChoices(const std::vector<ScopeChoice> &choices, const QString &query)
{
    std::vector<int> out;
    out.reserve(choices.size());
    const QString folded = query.isEmpty() ? QString() : foldedForSearch(query);
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (folded.isEmpty() || foldedForSearch(choices[i].title + QLatin1Char(' ') + choices[i].context).contains(folded))
            out.push_back(int(i));
    return out;
}

void ImportViewModel::selectSource(GuidedImportSource source)
{
    if (!canChangeSource())
        return;
    if (m_draft && m_plan && m_plan->source == source) {
        // The same source again keeps what was read, at the step it was left on.
        m_source = source;
        m_step = m_plan->step == GuidedImportStep::scope && m_notebooks.empty() ? GuidedImportStep::scope
                                                                               : GuidedImportStep::review;
        emit changed();
        return;
    }
    chooseSource(source);
    m_notebooks.clear();
    m_chosenNotebooks.clear();
    m_accessProblem.reset();
    m_step = GuidedImportStep::access;
    refreshPreviousImports();
    emit changed();
}

bool ImportViewModel::canChangeSource() const
{
    return !m_busy && !running() && pendingEntries().empty();
}

bool ImportViewModel::hasPendingChoices() const
{
    return m_draft.has_value() || (m_step == GuidedImportStep::scope && !m_notebooks.empty());
}

void ImportViewModel::changeSource()
{
    if (!canChangeSource() || m_draft || m_step == GuidedImportStep::source)
        return;
    if (m_step == GuidedImportStep::completed) {
        resetAfterCompletion();
        return;
    }
    ++m_generation;
    m_source.reset();
    m_notebooks.clear();
    m_chosenNotebooks.clear();
    m_accessProblem.reset();
    m_step = GuidedImportStep::source;
    emit changed();
}

bool ImportViewModel::canShowScope() const
{
    if (m_step != GuidedImportStep::review || !canChangeSource() || !m_source)
        return false;
    if (!m_notebooks.empty())
        return m_source != GuidedImportSource::files && m_source != GuidedImportSource::obsidian;
    return m_draft && m_plan;
}

void ImportViewModel::showScope()
{
    if (!canShowScope())
        return;
    if (m_notebooks.empty()) {
        // The groups come back as chosen; the review's choices stay for when it is shown again.
        m_plan->refreshChoices(*m_draft);
        m_plan->step = GuidedImportStep::scope;
        try {
            saveSnapshot(*m_draft, m_plan);
        } catch (const std::exception &) {
            // the step changes all the same; the next choice saves again
        }
    }
    m_step = GuidedImportStep::scope;
    m_selectionNotice.reset();
    m_previewID.reset();
    emit changed();
}

void ImportViewModel::checkDesktopAccess()
{
    if (m_step != GuidedImportStep::access || m_busy || !m_source)
        return;
    const GuidedImportSource source = *m_source;
    std::function<std::vector<DesktopNotebook>()> list;
    if (source == GuidedImportSource::notes)
        list = m_env.desktopNotebooks;
    else if (source == GuidedImportSource::reminders)
        list = m_env.desktopTaskLists;
    if (!list)
        return;
    const std::uint64_t generation = m_generation;
    const std::optional<QString> scope = this->scope();
    QPointer<ImportViewModel> self(this);
    QThreadPool::globalInstance()->start([self, list, generation, scope, source] {
        std::optional<QString> problem;
        try {
            list();
        } catch (const std::exception &error) {
            problem = errorText(error);
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, problem, generation, scope, source] {
                if (!self || self->m_generation != generation || self->scope() != scope || self->m_source != source
                    || self->m_step != GuidedImportStep::access || self->m_accessProblem == problem)
                    return;
                self->m_accessProblem = problem;
                emit self->changed();
            },
            Qt::QueuedConnection);
    });
}

namespace {

std::optional<QString> availabilityKey(GuidedImportSource source)
{
    if (source == GuidedImportSource::notion)
        return QStringLiteral("notion");
    if (source == GuidedImportSource::todoist)
        return QStringLiteral("todoist");
    return std::nullopt;
}

} // namespace

bool ImportViewModel::availability(GuidedImportSource source) const
{
    const std::optional<QString> key = availabilityKey(source);
    if (!key || !m_env.connected)
        return false;
    const auto found = m_availability.find(*key);
    return found != m_availability.end() && found->second;
}

QHash<QString, bool> ImportViewModel::connectionAvailability() const
{
    QHash<QString, bool> table;
    for (const GuidedImportSource source : {GuidedImportSource::notion, GuidedImportSource::todoist})
        if (availability(source))
            table.insert(GuidedImportSources::rawValue(source), true);
    return table;
}

QCoro::Task<> ImportViewModel::loadSourceAvailability()
{
    if (!m_env.sourceAvailability)
        co_return;
    QPointer<ImportViewModel> self(this);
    const std::optional<QString> scope = this->scope();
    if (!scope)
        co_return;
    const auto read = m_env.sourceAvailability;
    std::map<QString, bool> answer;
    try {
        answer = co_await read();
    } catch (...) {
        // Unknown: only the export road is offered.
        answer.clear();
    }
    if (!self || self->scope() != scope || self->m_availability == answer)
        co_return;
    self->m_availability = std::move(answer);
    emit self->changed();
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
    resetDestination();
    m_completion.reset();
    m_message.reset();
    m_selectionNotice.reset();
    m_notebooks.clear();
    m_chosenNotebooks.clear();
    m_accessProblem.reset();
    m_availability.clear();
    m_supportsBatching = false;
    m_serverAvailable = false;
    m_unsupported = false;
    clearProvenance();
    m_completedInSession = false;
    m_history->reset();
    m_observedScope = scope();
    emit changed();
    restoreSnapshot();
}

void ImportViewModel::readDesktopNotes()
{
    if (m_busy || m_step != GuidedImportStep::scope || m_chosenNotebooks.isEmpty())
        return;
    const std::optional<QString> scope = m_env.scopeProvider ? m_env.scopeProvider() : std::nullopt;
    if (!scope)
        return;
    // Whichever read starts below marks itself busy; this says what for.
    m_preparingReview = true;
    const auto started = qScopeGuard([this] {
        if (!m_busy)
            m_preparingReview = false;
    });
    if (m_source == GuidedImportSource::notion || m_source == GuidedImportSource::todoist) {
        if (m_env.connected && !m_connectionRecoveryRequired)
            readConnected();
        return;
    }
    if (m_source == GuidedImportSource::reminders) {
        if (!m_env.readDesktopTaskLists)
            return;
        startReading([reader = m_env.readDesktopTaskLists, ids = m_chosenNotebooks, completed = m_includeCompleted](
                         const QString &, const CancellationToken &) { return reader(ids, completed); },
                     GuidedImportSource::reminders);
        return;
    }
    if (!m_env.readDesktopNotes)
        return;
    startReading([reader = m_env.readDesktopNotes, ids = m_chosenNotebooks](const QString &, const CancellationToken &cancel) { return reader(ids, cancel); },
                 GuidedImportSource::notes);
}

QString ImportViewModel::connectedFailureMessage(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ServerError &server) {
        if (server.kind() == ServerError::Kind::http && server.status() == 429)
            return TextLookup::localizedText("The source is limiting requests. Wait a moment, then try again.");
        if (server.isGone()) {
            m_connectionRecoveryRequired = true;
            return TextLookup::localizedText("The source connection expired. Connect again to continue.");
        }
    } catch (...) {
        // any other failure gets the generic message below
    }
    return TextLookup::localizedText("The source couldn\u2019t be read. Your selection is kept. Try again or connect again.");
}

void ImportViewModel::connectSource(GuidedImportSource source)
{
    if ((source != GuidedImportSource::notion && source != GuidedImportSource::todoist) || !m_env.connected || m_busy
        || !pendingEntries().empty())
        return;
    if (m_source != source)
        chooseSource(source);
    runConnection(source);
}

QCoro::Task<> ImportViewModel::runConnection(GuidedImportSource source)
{
    QPointer<ImportViewModel> self(this);
    QPointer<ConnectedImportSession> session(m_env.connected);
    const std::uint64_t generation = m_generation;
    const std::optional<QString> scope = m_env.scopeProvider ? m_env.scopeProvider() : std::nullopt;
    const bool recovering = m_connectionRecoveryRequired;
    m_busy = true;
    m_preparingReview = false;
    m_message.reset();
    emit changed();
    std::exception_ptr failure;
    try {
        co_await session->connect(source, recovering);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    const std::optional<QString> now = m_env.scopeProvider ? m_env.scopeProvider() : std::nullopt;
    const bool current = m_generation == generation && now == scope && m_source == source;
    if (m_generation == generation)
        m_busy = false;
    if (failure) {
        FailureScope::shared().report(FailureOperation::importWrite, failure);
        bool cancelled = false;
        try {
            std::rethrow_exception(failure);
        } catch (const OAuthSession::Failure &oauth) {
            cancelled = oauth.kind() == OAuthSession::Failure::Kind::cancelled;
        } catch (...) {
            // any other failure is not a cancellation and is shown below
        }
        if (current && !cancelled)
            m_message = connectedFailureMessage(failure);
        emit changed();
        co_return;
    }
    if (!current || !session || !session->loaded()) {
        emit changed();
        co_return;
    }
    m_connectionRecoveryRequired = false;
    m_notebooks.clear();
    for (const ImportSourceContainer &container : session->containers())
        m_notebooks.push_back({container.id, container.context.isEmpty() ? container.title
                                                                       : container.title + QStringLiteral(" \u2014 ") + container.context});
    m_chosenNotebooks = session->selected();
    m_step = GuidedImportStep::scope;
    dropImportedChoices();
    m_message.reset();
    emit changed();
}

QCoro::Task<> ImportViewModel::readConnected()
{
    QPointer<ImportViewModel> self(this);
    QPointer<ConnectedImportSession> session(m_env.connected);
    const std::uint64_t generation = m_generation;
    const std::optional<QString> scope = m_env.scopeProvider ? m_env.scopeProvider() : std::nullopt;
    const GuidedImportSource source = *m_source;
    const std::optional<QString> replacedDraft = m_draft ? std::optional<QString>(m_draft->id) : std::nullopt;
    session->setSelected(m_chosenNotebooks);
    m_busy = true;
    m_message.reset();
    emit changed();
    std::optional<ImportDraft> draft;
    QString failure;
    try {
        draft = co_await session->makeDraft();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        FailureScope::shared().report(FailureOperation::importWrite, error);
        if (self)
            failure = self->connectedFailureMessage(error);
    }
    if (!self)
        co_return;
    if (!draft && failure.isEmpty()) {
        // Superseded, or nothing to read: the scope step stays.
        if (m_generation == generation)
            m_busy = false;
        emit changed();
        co_return;
    }
    const QString draftID = draft ? draft->id : QString();
    adoptRead(std::move(draft), failure, draftID, generation, scope, source, replacedDraft, false);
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
    if (fromFiles && replacedDraft && m.m_plan && m.m_plan->source == plan.source) {
        m.carryChoices(*draft, plan);
        plan.reviewSelectionInitialized = m.m_plan->reviewSelectionInitialized;
        // The carried choices are what a group brings back when it is chosen on the scope step.
        for (const ImportCandidate &c : draft->candidates)
            plan.choices.insert_or_assign(c.item.key, draft->selected.contains(c.item.id));
    }
    m.placeDestination(plan, draftKind(*draft) == QLatin1String("task"));
    const bool firstReview = !plan.reviewSelectionInitialized.value_or(false);
    if (!fromFiles) {
        m.beginReviewSelection(*draft, plan);
        // What earlier imports brought in is not chosen again.
        m.refreshPreviousImports();
        m.applyPreviousImports(*draft, plan);
    }
    try {
        m.saveSnapshot(*draft, plan);
    } catch (const std::exception &error) {
        FailureScope::shared().report(FailureOperation::importWrite, error);
        discard(draftID);
        m.m_message = errorText(error);
        m.m_busy = false;
        emit m.changed();
        return;
    }
    m.m_draft = std::move(draft);
    m.m_plan = std::move(plan);
    m.m_step = m.m_plan->step;
    m.m_completion.reset();
    m.m_selectionNotice.reset();
    m.m_previewID.reset();
    if (firstReview && !fromFiles)
        m.m_reviewQuery.clear();
    if (replacedDraft)
        discard(*replacedDraft);
    m.m_busy = false;
    m.refreshPreviousImports();
    emit m.changed();
    // The service may know of imports the cached record does not.
    m.loadProvenance();
}

void ImportViewModel::placeDestination(GuidedImportPlan &plan, bool tasks) const
{
    plan.singleDestination = tasks && m_singleDestination;
    plan.destination = tasks ? m_destinationName : QString();
}

void ImportViewModel::resetDestination()
{
    m_singleDestination = false;
    m_destinationName.clear();
}

void ImportViewModel::reviewDraft()
{
    if (!m_draft || !m_plan)
        return;
    ImportDraft draft = *m_draft;
    GuidedImportPlan plan = *m_plan;
    // A note import goes nowhere but its categories.
    const bool tasks = itemKind() == QLatin1String("task");
    if (!tasks)
        resetDestination();
    placeDestination(plan, tasks);
    plan.step = GuidedImportStep::review;
    const bool firstReview = !plan.reviewSelectionInitialized.value_or(false);
    // Notes chosen one by one on the scope step are what the review starts with; emptying them
    // would undo the choice just made.
    if (choosesItemsOnScope())
        plan.reviewSelectionInitialized = true;
    else
        beginReviewSelection(draft, plan);
    refreshPreviousImports();
    applyPreviousImports(draft, plan);
    if (!adopt(std::move(draft), std::move(plan))) {
        m_message = TextLookup::localizedText("Your import couldn\u2019t be saved. Try again.");
        emit changed();
        return;
    }
    m_step = GuidedImportStep::review;
    m_selectionNotice.reset();
    m_previewID.reset();
    if (firstReview)
        m_reviewQuery.clear();
    m_message.reset();
    emit changed();
}

bool ImportViewModel::canReview() const
{
    if (m_step != GuidedImportStep::scope || m_busy || m_connectionRecoveryRequired || !pendingEntries().empty()
        || !destinationNameIsValid() || !scope() || scope() != m_observedScope)
        return false;
    if (!m_notebooks.empty())
        return !m_chosenNotebooks.isEmpty();
    if (choosesItemsOnScope())
        return !m_draft->selected.isEmpty();
    return m_draft && m_plan && !m_plan->selectedGroups.empty();
}

void ImportViewModel::prepareReview()
{
    if (!canReview())
        return;
    if (!m_notebooks.empty()) {
        readDesktopNotes();
        return;
    }
    // Chosen groups that hold nothing to review leave the step where it is.
    if (plannedCandidates().empty())
        return;
    reviewDraft();
}

qint64 ImportViewModel::scopeSelectionCount() const
{
    if (!m_notebooks.empty())
        return m_chosenNotebooks.size();
    if (choosesItemsOnScope())
        return m_draft->selected.size();
    // The items the chosen groups hold, not the groups: "Review 1 note" for a folder of forty misleads.
    qint64 count = 0;
    if (m_plan)
        for (const ScopeChoice &choice : scopeChoices())
            if (m_plan->selectedGroups.count(choice.id))
                count += choice.count.value_or(0);
    return count;
}

QString ImportViewModel::scopeSelectionKind() const
{
    if (!m_notebooks.empty()) {
        switch (m_source.value_or(GuidedImportSource::files)) {
        case GuidedImportSource::notes: return QStringLiteral("folder");
        case GuidedImportSource::reminders: return QStringLiteral("list");
        case GuidedImportSource::notion: return QStringLiteral("page");
        case GuidedImportSource::todoist: return QStringLiteral("project");
        default: break;
        }
    }
    return itemKind();
}

bool ImportViewModel::choosesItemsOnScope() const
{
    return m_source == GuidedImportSource::bear && m_notebooks.empty() && m_draft && m_plan
           && m_plan->source == GuidedImportSource::bear;
}

std::vector<ImportViewModel::ScopeChoice> ImportViewModel::stepChoices() const
{
    if (!m_notebooks.empty())
        return sessionChoices();
    if (!choosesItemsOnScope())
        return scopeChoices();
    std::vector<ScopeChoice> out;
    out.reserve(m_draft->candidates.size());
    for (const ImportCandidate &c : m_draft->candidates) {
        // The tags the note came with, as the plan recorded them.
        const auto origin = m_plan->origins.find(c.item.key);
        const QStringList &tags = origin != m_plan->origins.end() ? origin->second.tags : c.item.tags;
        ScopeChoice choice;
        choice.id = c.item.id;
        choice.title = c.item.title;
        choice.context = tags.join(QStringLiteral(", "));
        choice.blocked = c.blocked;
        out.push_back(std::move(choice));
    }
    return out;
}

QSet<QString> ImportViewModel::stepSelection() const
{
    if (!m_notebooks.empty())
        return m_chosenNotebooks;
    if (choosesItemsOnScope())
        return m_draft->selected;
    QSet<QString> out;
    if (m_plan)
        for (const QString &id : m_plan->selectedGroups)
            out.insert(id);
    return out;
}

void ImportViewModel::setStepChoices(const QSet<QString> &ids, bool chosen)
{
    if (!m_notebooks.empty())
        setNotebooksChosen(ids, chosen);
    else if (choosesItemsOnScope())
        setSelected(QList<QString>(ids.cbegin(), ids.cend()), chosen);
    else
        setGroupsSelected(ids, chosen);
}

void ImportViewModel::beginReviewSelection(ImportDraft &draft, GuidedImportPlan &plan)
{
    if (plan.reviewSelectionInitialized.value_or(false))
        return;
    // A plan's first review starts with nothing chosen; the user picks what comes in.
    draft.selected.clear();
    for (auto &[key, chosen] : plan.choices)
        chosen = false;
    plan.reviewSelectionInitialized = true;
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
    if (m_busy || !pendingEntries().empty())
        return;
    ++m_generation;
    if (m_env.connected)
        m_env.connected->reset();
    m_connectionRecoveryRequired = false;
    if (m_draft && m_env.discardStaging)
        m_env.discardStaging(m_draft->id);
    if (const auto scope = m_env.scopeProvider ? m_env.scopeProvider() : std::nullopt)
        removeSnapshot(*scope);
    m_source.reset();
    m_step = GuidedImportStep::source;
    m_notebooks.clear();
    m_chosenNotebooks.clear();
    m_accessProblem.reset();
    m_draft.reset();
    m_plan.reset();
    resetDestination();
    m_completion.reset();
    m_message.reset();
    resetReviewState();
    emit changed();
}

void ImportViewModel::cancelWork()
{
    if (m_env.connected) {
        // Stopping a reconnection of listed content leaves a connection that must be made again.
        if (m_env.connected->connecting() && m_env.connected->loaded())
            m_connectionRecoveryRequired = true;
        m_env.connected->cancelWork();
    }
    m_reading.source.cancel();
    ++m_generation;
    m_busy = false;
    m_message.reset();
    emit changed();
}

// --- review ---

void ImportViewModel::setSelected(const QList<QString> &ids, bool included)
{
    if (!m_draft || running() || m_busy)
        return;
    ImportDraft &draft = *m_draft;
    QHash<QString, const ImportCandidate *> byID, byKey;
    QHash<QString, QList<const ImportCandidate *>> children;
    for (const ImportCandidate &c : draft.candidates) {
        byID.insert(c.item.id, &c);
        if (!byKey.contains(c.item.key))
            byKey.insert(c.item.key, &c);
        if (c.item.parentKey)
            children[*c.item.parentKey].append(&c);
    }
    const QSet<QString> before = draft.selected;
    int parentsAdded = 0, childrenRemoved = 0;
    for (const QString &id : ids) {
        const ImportCandidate *c = byID.value(id);
        if (!c)
            continue;
        if (included) {
            if (c->blocked || importedBefore(*c))
                continue;
            draft.selected.insert(id);
            // A subtask goes with its parents; a depth bound keeps a cycle from spinning.
            const ImportCandidate *at = c;
            for (int depth = 0; depth < 64 && at->item.parentKey; ++depth) {
                const ImportCandidate *parent = byKey.value(*at->item.parentKey);
                if (!parent || parent->blocked || importedBefore(*parent))
                    break;
                if (!draft.selected.contains(parent->item.id) && !ids.contains(parent->item.id))
                    ++parentsAdded;
                draft.selected.insert(parent->item.id);
                at = parent;
            }
        } else {
            draft.selected.remove(id);
            QList<const ImportCandidate *> stack = children.value(c->item.key);
            QSet<QString> seen;
            while (!stack.isEmpty()) {
                const ImportCandidate *child = stack.takeLast();
                if (seen.contains(child->item.id))
                    continue;
                seen.insert(child->item.id);
                if (draft.selected.remove(child->item.id) && !ids.contains(child->item.id))
                    ++childrenRemoved;
                stack.append(children.value(child->item.key));
            }
        }
    }
    if (draft.selected == before)
        return;
    if (parentsAdded > 0)
        m_selectionNotice = Strings::App::parentTasksIncludedText(parentsAdded);
    else if (childrenRemoved > 0)
        m_selectionNotice = Strings::App::subtasksDeselectedText(childrenRemoved);
    else
        m_selectionNotice.reset();
    try {
        saveSnapshot(draft, m_plan);
    } catch (const std::exception &error) {
        m_message = errorText(error);
    }
    emit changed();
}

QString ImportViewModel::itemKind() const
{
    // What the chosen groups hold; everything read while none is chosen.
    QSet<QString> kinds;
    for (const ImportCandidate *c : plannedCandidates())
        kinds.insert(c->item.kind);
    if (kinds.isEmpty() && m_draft)
        for (const ImportCandidate &c : m_draft->candidates)
            kinds.insert(c.item.kind);
    if (kinds.isEmpty())
        return (m_source == GuidedImportSource::reminders || m_source == GuidedImportSource::todoist) ? QStringLiteral("task")
                                                                                                     : QStringLiteral("note");
    if (kinds.size() == 1 && (kinds.contains(QStringLiteral("task")) || kinds.contains(QStringLiteral("note"))))
        return *kinds.begin();
    return QStringLiteral("item");
}

// --- scope ---

namespace {

bool leftOutAsCompleted(const GuidedImportPlan &plan, const ImportItem &item)
{
    return !plan.includeCompleted && item.kind == QLatin1String("task") && item.completed;
}

} // namespace

std::vector<ImportViewModel::ScopeChoice> ImportViewModel::scopeChoices() const
{
    std::vector<ScopeChoice> out;
    if (!m_plan || !m_draft)
        return out;
    std::map<QString, int> counts;
    for (const ImportCandidate &c : m_draft->candidates) {
        const auto origin = m_plan->origins.find(c.item.key);
        if (origin != m_plan->origins.end() && !leftOutAsCompleted(*m_plan, c.item))
            ++counts[origin->second.group];
    }
    out.reserve(m_plan->groups.size());
    for (const GuidedImportPlan::Group &group : m_plan->groups) {
        const auto count = counts.find(group.id);
        out.push_back({group.id, group.title, group.context, group.kind, count == counts.end() ? 0 : count->second});
    }
    return out;
}

void ImportViewModel::setGroupsSelected(const QSet<QString> &groupIDs, bool selected)
{
    if (!m_draft || !m_plan || running() || m_busy || !pendingEntries().empty())
        return;
    GuidedImportPlan plan = *m_plan;
    ImportDraft draft = *m_draft;
    // What was chosen inside a group is remembered for when the group comes back.
    plan.refreshChoices(draft);
    std::set<QString> touched;
    for (const QString &id : groupIDs) {
        const bool known = std::any_of(plan.groups.cbegin(), plan.groups.cend(), [&](const auto &g) { return g.id == id; });
        if (!known)
            continue;
        if (selected ? plan.selectedGroups.insert(id).second : plan.selectedGroups.erase(id) > 0)
            touched.insert(id);
    }
    if (touched.empty())
        return;
    for (const ImportCandidate &c : draft.candidates) {
        const auto origin = plan.origins.find(c.item.key);
        if (origin == plan.origins.end() || !touched.count(origin->second.group))
            continue;
        if (!selected) {
            draft.selected.remove(c.item.id);
            continue;
        }
        const auto choice = plan.choices.find(c.item.key);
        if (!c.blocked && !leftOutAsCompleted(plan, c.item) && choice != plan.choices.end() && choice->second)
            draft.selected.insert(c.item.id);
    }
    // A subtask whose parent stayed out stays out too.
    const ImportDraft planned = plan.plannedDraft(draft, m_previousTaskKeys);
    for (const ImportCandidate &c : draft.candidates)
        if (c.item.parentKey && draft.selected.contains(c.item.id) && !planned.selected.contains(c.item.id))
            draft.selected.remove(c.item.id);
    if (adopt(std::move(draft), std::move(plan)))
        m_selectionNotice.reset();
    emit changed();
}

void ImportViewModel::setCompletedTasksIncluded(bool include)
{
    if (!m_draft || !m_plan || running() || m_busy || m_plan->includeCompleted == include)
        return;
    GuidedImportPlan plan = *m_plan;
    ImportDraft draft = *m_draft;
    plan.refreshChoices(draft);
    plan.includeCompleted = include;
    for (const ImportCandidate &c : draft.candidates) {
        if (c.item.kind != QLatin1String("task") || !c.item.completed)
            continue;
        const auto origin = plan.origins.find(c.item.key);
        const auto choice = plan.choices.find(c.item.key);
        if (!include)
            draft.selected.remove(c.item.id);
        else if (!c.blocked && origin != plan.origins.end() && plan.selectedGroups.count(origin->second.group) &&
                 choice != plan.choices.end() && choice->second)
            draft.selected.insert(c.item.id);
    }
    adopt(std::move(draft), std::move(plan));
    emit changed();
}

void ImportViewModel::setSingleDestination(bool single)
{
    if (running() || m_busy || m_singleDestination == single)
        return;
    m_singleDestination = single;
    if (!m_draft || !m_plan) {
        emit changed();
        return;
    }
    m_plan->singleDestination = single;
    try {
        saveSnapshot(*m_draft, m_plan);
    } catch (const std::exception &error) {
        m_message = errorText(error);
    }
    emit changed();
}

void ImportViewModel::setDestinationName(const QString &name)
{
    if (running() || m_busy || m_destinationName == name)
        return;
    m_destinationName = name;
    if (!m_draft || !m_plan) {
        emit changed();
        return;
    }
    m_plan->destination = name;
    try {
        saveSnapshot(*m_draft, m_plan);
    } catch (const std::exception &error) {
        m_message = errorText(error);
    }
    emit changed();
}

bool ImportViewModel::destinationNameIsValid() const
{
    if (!singleDestination() || itemKind() != QLatin1String("task"))
        return true;
    const QString name = m_destinationName.trimmed();
    return !name.isEmpty() && NoteCategoryName::isValid(name);
}

// --- saved import ---

// The snapshot goes first: a choice that could not be kept is not shown as made.
bool ImportViewModel::adopt(ImportDraft draft, GuidedImportPlan plan)
{
    try {
        saveSnapshot(draft, plan);
    } catch (const std::exception &error) {
        m_message = errorText(error);
        return false;
    }
    m_draft = std::move(draft);
    m_plan = std::move(plan);
    return true;
}

void ImportViewModel::saveSnapshot(const ImportDraft &draft, const std::optional<GuidedImportPlan> &plan)
{
    const std::optional<QString> scope = m_env.scopeProvider ? m_env.scopeProvider() : std::nullopt;
    if (!scope || scope != m_observedScope)
        throw std::runtime_error("Sign in again to continue.");
    if (!m_env.cache)
        return;
    m_env.cache->replace(GuidedImportSnapshot{draft, plan}.encode(), ReadCache::Kind::importDraft, *scope);
}

void ImportViewModel::removeSnapshot(const QString &scope)
{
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
        beginReviewSelection(draft, plan);
        changedAny = true;
    }
    if (itemKind() != QLatin1String("task") && plan.singleDestination) {
        plan.singleDestination = false;
        plan.destination.clear();
        draft.selected = plan.plannedDraft(draft, m_previousTaskKeys).selected;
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
}

void ImportViewModel::restoreSnapshot()
{
    const std::optional<QString> scope = m_env.scopeProvider ? m_env.scopeProvider() : std::nullopt;
    if (scope != m_observedScope) {
        // Another account: nothing of the last one's import stays.
        m_observedScope = scope;
        ++m_generation;
        clearProvenance();
        m_completedInSession = false;
        m_draft.reset();
        m_plan.reset();
        resetDestination();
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
    // Files whose groups were being chosen come back to that; every other plan to its review.
    m_step = m_plan->step == GuidedImportStep::completed ? GuidedImportStep::completed
             : m_plan->step == GuidedImportStep::scope   ? GuidedImportStep::scope
                                                         : GuidedImportStep::review;
    if (!m_plan->batches && pendingEntries().empty())
        normalizeRestoredSelection();
    m_singleDestination = m_plan->singleDestination;
    m_destinationName = m_plan->destination;
    emit changed();
    finishImportIfComplete();
}

} // namespace ostrel

namespace ostrel {

std::vector<ImportReceipt> ImportViewModel::historyReceipts() const
{
    return m_history->receipts();
}

QCoro::Task<> ImportViewModel::loadHistory()
{
    const std::optional<QString> scope = this->scope();
    const std::int64_t revision = m_env.importRevision ? m_env.importRevision() : 0;
    if (m_observedScope != scope)
        resetForAccountChange();
    if (!scope || !m_env.historyRead)
        co_return;
    QPointer<ImportViewModel> self(this);
    const auto read = m_env.historyRead;
    ImportHistory answer;
    try {
        answer = co_await read();
    } catch (const std::exception &error) {
        FailureScope::shared().report(FailureOperation::importWrite, error);
        if (!self || self->scope() != scope)
            co_return;
        const auto *server = dynamic_cast<const ServerError *>(&error);
        if (server && server->kind() == ServerError::Kind::http && server->status() == 404) {
            self->m_unsupported = true;
            self->m_serverAvailable = false;
            self->m_message = TextLookup::localizedText("Import is unavailable. Your files haven\u2019t been changed.");
            emit self->changed();
        }
        self->finishImportIfComplete();
        co_return;
    }
    if (!self || self->scope() != scope || (self->m_env.importRevision && self->m_env.importRevision() != revision))
        co_return;
    self->m_serverAvailable = answer.version == 1;
    self->m_unsupported = !self->m_serverAvailable;
    self->m_supportsBatching = answer.supportsBatching.value_or(false);
    if (self->m_env.cache) {
        try {
            for (const ImportReceipt &receipt : answer.batches)
                ImportActivityStore::cacheImportReceipt(receipt, *scope, *self->m_env.cache);
        } catch (const std::exception &error) {
            FailureScope::shared().report(FailureOperation::importWrite, error);
            emit self->changed();
            self->finishImportIfComplete();
            co_return;
        }
    }
    self->m_history->takeServiceList(std::move(answer.batches));
    emit self->changed();
    if (self->m_step == GuidedImportStep::source || self->m_step == GuidedImportStep::scope)
        co_await self->loadProvenance();
    if (self)
        self->finishImportIfComplete();
}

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
