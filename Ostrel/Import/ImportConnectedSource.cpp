/*
 * Runs the import model's service-side work as coroutines: asking which connections are offered,
 * connecting and listing containers, and turning the chosen containers into a draft. All three
 * note the account scope, and a request number or the model's generation, before they suspend,
 * because the account or source can change meanwhile; the answer is then judged against those
 * notes. The model can also be destroyed during a wait and owns this object, so a QPointer to it
 * is tested before members are touched again. An expired connection sets m_recoveryRequired, which
 * the next runConnection() hands to the session and clears once containers are listed.
 */
#include "Ostrel/Import/ImportConnectedSource.h"

#include "Ostrel/Import/ConnectedImportSession.h"
#include "Ostrel/Import/ImportViewModel.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Strings/TextLookup.h"
#include "OstrelKit/Support/FailureReporting.h"
#include "Platform/WebAuth/OAuthSession.h"

#include <QtCore/QPointer>

namespace ostrel {

using Strings::TextLookup;

namespace {

// Gives the key under which the service's answer is stored in m_availability; nullopt means the
// source has no connection at all, so availability() is false without a lookup.
std::optional<QString> availabilityKey(GuidedImportSource source)
{
    if (source == GuidedImportSource::notion)
        return QStringLiteral("notion");
    if (source == GuidedImportSource::todoist)
        return QStringLiteral("todoist");
    return std::nullopt;
}

} // namespace

bool ImportConnectedSource::availability(GuidedImportSource source) const
{
    const std::optional<QString> key = availabilityKey(source);
    if (!key || !m_model.m_env.connected)
        return false;
    const auto found = m_availability.find(*key);
    return found != m_availability.end() && found->second;
}

// Holds offered sources only: one that is not offered is absent, not stored as false, so readers
// must take a missing name as false.
QHash<QString, bool> ImportConnectedSource::connectionAvailability() const
{
    QHash<QString, bool> table;
    for (const GuidedImportSource source : {GuidedImportSource::notion, GuidedImportSource::todoist})
        if (availability(source))
            table.insert(GuidedImportSources::rawValue(source), true);
    return table;
}

QCoro::Task<> ImportConnectedSource::loadSourceAvailability()
{
    if (!m_model.m_env.sourceAvailability)
        co_return;
    QPointer<ImportViewModel> self(&m_model);
    const std::optional<QString> scope = m_model.scope();
    if (!scope)
        co_return;
    // The model catches up with the account first, so that its own reset for this account does
    // not count this very answer as stale.
    if (m_model.m_observedScope != scope)
        m_model.resetForAccountChange();
    // What the service offers belongs to the account, not to the source picked meanwhile: only
    // another account (or a later ask) makes this answer stale.
    const std::uint64_t request = ++m_availabilityRequest;
    // A copy kept in the coroutine frame, so the callable outlives the wait even if the model and
    // its environment go.
    const auto read = m_model.m_env.sourceAvailability;
    std::map<QString, bool> answer;
    try {
        answer = co_await read();
    } catch (...) {
        // Unknown: only the export road is offered.
        answer.clear();
    }
    // self comes first because m_availabilityRequest belongs to an object the model owns. With two
    // asks numbered 1 and 2, a late answer to 1 finds the counter at 2 and is dropped. An
    // unchanged table sends no signal; a failed read arrives here as an empty table and replaces
    // the earlier offers.
    if (!self || self->scope() != scope || request != m_availabilityRequest || m_availability == answer)
        co_return;
    m_availability = std::move(answer);
    emit self->changed();
}

// Has a side effect: a gone connection also sets m_recoveryRequired, so call it only for a failure
// that should count. A server error that is neither 429 nor gone leaves the try block and gets the
// generic text.
QString ImportConnectedSource::connectedFailureMessage(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ServerError &server) {
        if (server.kind() == ServerError::Kind::http && server.status() == 429)
            return TextLookup::localizedText("The source is limiting requests. Wait a moment, then try again.");
        if (server.isGone()) {
            m_recoveryRequired = true;
            return TextLookup::localizedText("The source connection expired. Connect again to continue.");
        }
    } catch (...) {
        // any other failure gets the generic message below
    }
    return TextLookup::localizedText("The source couldn\u2019t be read. Your selection is kept. Try again or connect again.");
}

void ImportConnectedSource::connectSource(GuidedImportSource source)
{
    if (!GuidedImportSources::isConnected(source) || !m_model.m_env.connected || m_model.m_busy
        || !m_model.m_run.pendingEntries().empty())
        return;
    // The source must be set before runConnection() starts, which notes the generation at its
    // start and afterwards accepts the result only if m_source is still this one.
    if (m_model.m_source != source)
        m_model.chooseSource(source);
    runConnection(source);
}

QCoro::Task<> ImportConnectedSource::runConnection(GuidedImportSource source)
{
    QPointer<ImportViewModel> self(&m_model);
    QPointer<ConnectedImportSession> session(m_model.m_env.connected);
    const std::uint64_t generation = m_model.m_generation;
    const std::optional<QString> scope = m_model.m_env.scopeProvider ? m_model.m_env.scopeProvider() : std::nullopt;
    // Read before the wait and passed to connect(). The member itself stays set through a failed
    // or cancelled attempt, so the next try still asks for recovery.
    const bool recovering = m_recoveryRequired;
    m_model.m_busy = true;
    m_model.m_preparingReview = false;
    m_model.m_message.reset();
    emit m_model.changed();
    std::exception_ptr failure;
    try {
        co_await session->connect(source, recovering);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    const std::optional<QString> now = m_model.m_env.scopeProvider ? m_model.m_env.scopeProvider() : std::nullopt;
    const bool current = m_model.m_generation == generation && now == scope && m_model.m_source == source;
    // Tied to the generation alone: if it went from 4 to 5 during the wait, the busy flag may
    // belong to work of generation 5 and is left as it is. A changed account or source within the
    // same generation still frees it.
    if (m_model.m_generation == generation)
        m_model.m_busy = false;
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
        // A cancelled sign-in ends without a message. A stale failure is reported above but
        // neither shown nor allowed to set the recovery flag.
        if (current && !cancelled)
            m_model.m_message = connectedFailureMessage(failure);
        emit m_model.changed();
        co_return;
    }
    if (!current || !session || !session->loaded()) {
        emit m_model.changed();
        co_return;
    }
    m_recoveryRequired = false;
    std::vector<DesktopNotebook> listed;
    // Containers take the form of desktop notebooks, so the scope step handles connected and
    // desktop sources through the same setListing().
    for (const ImportSourceContainer &container : session->containers())
        listed.push_back({container.id, container.title, container.context});
    m_model.m_scopeStep.setListing(std::move(listed), session->selected());
    m_model.m_step = GuidedImportStep::scope;
    m_model.m_scopeStep.dropImportedChoices();
    m_model.m_message.reset();
    emit m_model.changed();
}

// Call with a source chosen and a session in the environment, since both are used at once. The
// selection goes to the session before makeDraft() reads it.
QCoro::Task<> ImportConnectedSource::readConnected()
{
    QPointer<ImportViewModel> self(&m_model);
    QPointer<ConnectedImportSession> session(m_model.m_env.connected);
    const std::uint64_t generation = m_model.m_generation;
    const std::optional<QString> scope = m_model.m_env.scopeProvider ? m_model.m_env.scopeProvider() : std::nullopt;
    const GuidedImportSource source = *m_model.m_source;
    const std::optional<QString> replacedDraft = m_model.m_draft ? std::optional<QString>(m_model.m_draft->id) : std::nullopt;
    session->setSelected(m_model.m_scopeStep.chosenNotebooks());
    m_model.m_busy = true;
    m_model.m_message.reset();
    emit m_model.changed();
    std::optional<ImportDraft> draft;
    QString failure;
    try {
        draft = co_await session->makeDraft();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        FailureScope::shared().report(FailureOperation::importWrite, error);
        if (self)
            failure = connectedFailureMessage(error);
    }
    if (!self)
        co_return;
    if (!draft && failure.isEmpty()) {
        // Superseded, or nothing to read: the scope step stays.
        if (m_model.m_generation == generation)
            m_model.m_busy = false;
        emit m_model.changed();
        co_return;
    }
    // Copied before the next statement moves the draft away. Both a draft and a failure go to
    // adoptRead() with the generation, scope, source and replaced draft noted before the wait.
    const QString draftID = draft ? draft->id : QString();
    m_model.adoptRead(std::move(draft), failure, draftID, generation, scope, source, replacedDraft, false);
}

void ImportConnectedSource::reset()
{
    // Makes the number held by a running loadSourceAvailability() outdated, so its answer cannot
    // refill the table cleared here.
    ++m_availabilityRequest;
    m_availability.clear();
    m_recoveryRequired = false;
}

} // namespace ostrel
