/*
 * Takes one import from a connected service through consent, listing and preview, with a new
 * server client for each request. connect() obtains the connection id, the containers and the
 * selection; makeDraft() needs them all and turns the chosen containers into one draft. Both are
 * coroutines that copy the current generation as their token and compare it after waiting, so
 * reset() and cancelWork() abandon running work just by changing it. Observers learn of new state
 * through changed().
 */
#include "Ostrel/Import/ConnectedImportSession.h"

#include "OstrelKit/Base/HttpTransfer.h"
#include "OstrelKit/Base/InfoDictionary.h"
#include "OstrelKit/Import/GuidedImportPlan.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Strings/TextLookup.h"
#include "OstrelKit/Support/FailureReporting.h"
#include "Platform/WebAuth/OAuthSession.h"


namespace ostrel {

// The request is awaited here instead of handing its task back, because the client is a local of
// this coroutine and has to live until the answer arrives. The other three requests do the same.
QCoro::Task<ImportSourceStart> ServerImportSourceTransport::startConnection(QString source)
{
    const ServerClient client;
    co_return co_await client.connectImportSource(source);
}

QCoro::Task<std::vector<ImportSourceContainer>> ServerImportSourceTransport::listContainers(QString id)
{
    const ServerClient client;
    co_return co_await client.importSourceContainers(id);
}

QCoro::Task<ImportSourceContent> ServerImportSourceTransport::previewContent(QString id, QSet<QString> selected)
{
    const ServerClient client;
    co_return co_await client.previewImportSource(id, selected);
}

QCoro::Task<> ServerImportSourceTransport::disconnect(QString id)
{
    const ServerClient client;
    co_await client.disconnectImportSource(id);
}

namespace {

// Started and left: nobody waits for the answer, and a failure changes nothing.
QCoro::Task<> disconnectQuietly(std::shared_ptr<ImportSourceTransport> client, QString id)
{
    try {
        co_await client->disconnect(id);
    } catch (...) {
        // nobody waits for the answer; the service drops an unused connection itself
    }
}

} // namespace

ConnectedImportSession::ConnectedImportSession(OAuthSession &browser, std::shared_ptr<ImportSourceTransport> client,
                                               std::int64_t maximumRetainedBodyBytes, QObject *parent)
    : QObject(parent), m_browser(&browser), m_maximumRetainedBodyBytes(maximumRetainedBodyBytes), m_client(std::move(client))
{
}

ConnectedImportSession::~ConnectedImportSession() = default;

QString ConnectedImportSession::authorizationHost(GuidedImportSource source)
{
    const char *key = source == GuidedImportSource::notion ? InfoDictionary::kNotionAuthorizeHost : InfoDictionary::kTodoistAuthorizeHost;
    return InfoDictionary::string(QString::fromLatin1(key)).value_or(QString());
}

bool ConnectedImportSession::authorizeURLAccepted(const QUrl &url, GuidedImportSource source)
{
    if (!GuidedImportSources::isConnected(source) || !url.isValid() || url.host().isEmpty())
        return false;
    const QString expected = authorizationHost(source);
    // A missing setting arrives here as an empty string and refuses every URL.
    if (expected.isEmpty())
        return false;
    // An explicit port is part of the comparison: a URL with port 8443 matches only a setting that
    // ends in ":8443". port() is -1 when the URL names none, and then the bare host is compared.
    const QString authority = url.port() < 0 ? url.host() : url.host() + QLatin1Char(':') + QString::number(url.port());
    if (authority != expected)
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    // Plain http only to a consent page on this machine (the local stand-in of the service).
    return url.scheme() == QLatin1String("http") && HttpTransfer::isLoopbackHost(url.host());
}

// Ids are not checked against the listed containers; makeDraft() passes over those it cannot find.
// Setting an equal selection emits nothing.
void ConnectedImportSession::setSelected(QSet<QString> selected)
{
    if (m_selected == selected)
        return;
    m_selected = std::move(selected);
    emit changed();
}

void ConnectedImportSession::setBusy(bool value)
{
    // exchange() returns the old value, so changed() goes out only when the flag really flips.
    if (std::exchange(m_busy, value) != value)
        emit changed();
}

void ConnectedImportSession::setConnecting(bool value)
{
    if (std::exchange(m_connecting, value) != value)
        emit changed();
}

void ConnectedImportSession::setLoaded(bool value)
{
    if (std::exchange(m_loaded, value) != value)
        emit changed();
}

void ConnectedImportSession::setID(std::optional<QString> value)
{
    if (m_id == value)
        return;
    m_id = std::move(value);
    emit changed();
}

void ConnectedImportSession::setContainers(std::vector<ImportSourceContainer> value)
{
    m_containers = std::move(value);
    emit changed();
}

// A superseded attempt must leave the flags alone, since by then they may belong to a newer
// attempt that is still running.
void ConnectedImportSession::finishConnection(const QUuid &token)
{
    if (superseded(token))
        return;
    setBusy(false);
    setConnecting(false);
}

void ConnectedImportSession::finishRead(const QUuid &token)
{
    if (!superseded(token))
        setBusy(false);
}

// The task starts at once and its handle is dropped. It holds its own shared pointer to the
// transport, so the request can outlive the session.
void ConnectedImportSession::disconnectInBackground(const QString &id)
{
    disconnectQuietly(m_client, id);
}

// Drops everything, including the list and the selection. The fields are written directly so that
// observers get one changed() with all of them already cleared.
void ConnectedImportSession::reset()
{
    // The generation changes before the browser is cancelled, so a connect() resumed by that
    // cancellation already finds itself superseded.
    m_generation = QUuid::createUuid();
    if (m_browser)
        m_browser->cancel();
    const std::optional<QString> previous = std::exchange(m_id, std::nullopt);
    m_busy = false;
    m_connecting = false;
    m_loaded = false;
    m_containers.clear();
    m_selected.clear();
    emit changed();
    if (previous)
        disconnectInBackground(*previous);
}

// Stops running work but keeps the list and the selection, unlike reset().
void ConnectedImportSession::cancelWork()
{
    m_generation = QUuid::createUuid();
    if (m_browser)
        m_browser->cancel();
    m_busy = false;
    // Only a half-made connection is given up. When a preview was running instead, the id stays,
    // and makeDraft() can be called again without a new consent.
    if (m_connecting) {
        if (const std::optional<QString> previous = std::exchange(m_id, std::nullopt))
            disconnectInBackground(*previous);
        m_connecting = false;
    }
    emit changed();
}

QCoro::Task<> ConnectedImportSession::connect(GuidedImportSource source, bool preservingSelection)
{
    if (!GuidedImportSources::isConnected(source) || m_busy)
        co_return;
    QPointer<ConnectedImportSession> self(this);
    // Copied before reset(), which clears both members.
    const std::vector<ImportSourceContainer> keptContainers = preservingSelection ? m_containers : std::vector<ImportSourceContainer>{};
    const QSet<QString> keptSelection = preservingSelection ? m_selected : QSet<QString>{};
    reset();
    m_busy = true;
    m_connecting = true;
    if (preservingSelection) {
        m_containers = keptContainers;
        m_selected = keptSelection;
        m_loaded = !keptContainers.empty();
    }
    emit changed();
    // Read after reset(), which has just replaced the generation; an earlier copy would make this
    // attempt look superseded from the start.
    const QUuid token = m_generation;
    const std::shared_ptr<ImportSourceTransport> client = m_client;

    auto restore = [&] {
        if (!preservingSelection)
            return;
        m_containers = keptContainers;
        m_selected = keptSelection;
        m_loaded = !keptContainers.empty();
        emit changed();
    };

    std::exception_ptr failure;
    try {
        const QString name = GuidedImportSources::rawValue(source);
        const ImportSourceStart start = co_await client->startConnection(name);
        // The session may have been destroyed during the wait, so the guarded pointer is tested
        // before any member is touched. The id is not in m_id yet, so neither reset() nor
        // cancelWork() could have disconnected it, and this coroutine has to.
        if (!self || self->superseded(token)) {
            // Nobody wants this connection any more: the service drops it before we go on.
            try {
                co_await client->disconnect(start.id);
            } catch (...) {
                // nobody wants this connection; the service drops it itself
            }
            if (self)
                self->finishConnection(token);
            co_return;
        }
        // From here on m_id holds the connection, and reset() or cancelWork() disconnects it. The
        // later superseded branches therefore just return.
        setID(start.id);
        // Strict parsing leaves a malformed address invalid, and the check below then refuses it
        // before the browser opens.
        const QUrl authorizeURL(start.authorizeURL, QUrl::StrictMode);
        if (!authorizeURLAccepted(authorizeURL, source) || !m_browser)
            throw OAuthSession::Failure(OAuthSession::Failure::Kind::badCallback);
        QPointer<OAuthSession> browser = m_browser;
        const QString state = start.state;
        const QMap<QString, QString> callback = co_await browser->run(authorizeURL, state);
        if (!self || self->superseded(token)) {
            if (self)
                self->finishConnection(token);
            co_return;
        }
        if (callback.value(QStringLiteral("status")) != QLatin1String("connected"))
            throw OAuthSession::Failure(OAuthSession::Failure::Kind::badCallback);
        const QString id = start.id;
        std::vector<ImportSourceContainer> listed = co_await client->listContainers(id);
        if (!self || self->superseded(token)) {
            if (self)
                self->finishConnection(token);
            co_return;
        }
        // The earlier choice survives only where the new list still has it: with a and b chosen
        // before and b and c listed now, b alone stays selected. Without preservingSelection
        // nothing is selected.
        QSet<QString> still;
        for (const ImportSourceContainer &container : listed)
            if (keptSelection.contains(container.id))
                still.insert(container.id);
        m_containers = std::move(listed);
        m_selected = std::move(still);
        m_loaded = true;
        emit changed();
        finishConnection(token);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    FailureScope::shared().report(FailureOperation::importRead, failure);
    if (!self)
        std::rethrow_exception(failure);
    // A superseded attempt still throws its failure but changes no state. Otherwise reset() also
    // disconnects a connection already made, and restore() has to follow it because it clears the
    // list. The restored list has no id behind it, so makeDraft() returns nothing until a later
    // connect() succeeds.
    if (!superseded(token)) {
        reset();
        restore();
    }
    std::rethrow_exception(failure);
}

QCoro::Task<std::optional<ImportDraft>> ConnectedImportSession::makeDraft()
{
    if (!m_id || !m_loaded || m_busy || m_selected.isEmpty())
        co_return std::nullopt;
    QPointer<ConnectedImportSession> self(this);
    setBusy(true);
    const QUuid token = m_generation;
    const QString id = *m_id;
    const std::shared_ptr<ImportSourceTransport> client = m_client;
    // The targets are copied before the first wait, as the list and the selection can change while
    // a preview is pending. They keep the order of the list.
    std::vector<ImportSourceContainer> targets;
    for (const ImportSourceContainer &container : m_containers)
        if (m_selected.contains(container.id))
            targets.push_back(container);
    // Reached when none of the selected ids is in the list; the result is an empty draft, not the
    // nullopt that means no read took place.
    if (targets.empty()) {
        ImportDraft empty = ImportDraft::make(QString(), {});
        finishRead(token);
        co_return empty;
    }
    // One budget covers all containers together.
    std::int64_t budget = m_maximumRetainedBodyBytes;
    std::vector<ImportCandidate> collected;
    QString label;
    const QString titleOnly = Strings::TextLookup::localizedText("Title only. The content is too large to copy as one note.");
    for (const ImportSourceContainer &target : targets) {
        if (!self || self->superseded(token)) {
            if (self)
                self->finishRead(token);
            co_return std::nullopt;
        }
        ImportSourceContent content;
        try {
            const QSet<QString> one{target.id};
            content = co_await client->previewContent(id, one);
        } catch (...) {
            // One failed preview ends the whole read, and the candidates collected so far are
            // discarded.
            if (self)
                self->finishRead(token);
            throw;
        }
        if (!self || self->superseded(token)) {
            if (self)
                self->finishRead(token);
            co_return std::nullopt;
        }
        // Each preview overwrites the label, so the draft carries that of the last container.
        label = content.label;
        for (ImportCandidate &candidate : content.candidates) {
            // Counted in UTF-8 bytes, not in QString's 16-bit units. With a budget of 100, bodies
            // of 60, 50 and 30 bytes give: 60 kept with 40 left, 50 reduced to its title, 30 kept
            // with 10 left. An oversized body uses up nothing, so smaller ones after it can still
            // fit.
            const std::int64_t bytes = candidate.item.body.toUtf8().size();
            if (bytes <= budget) {
                budget -= bytes;
            } else {
                candidate.item.body.clear();
                candidate.item.sourceMetadata[QStringLiteral("content_status")] = QStringLiteral("title_only");
                candidate.warnings.prepend(titleOnly);
            }
            collected.push_back(std::move(candidate));
        }
    }
    ImportDraft draft = ImportDraft::make(label, std::move(collected));
    finishRead(token);
    co_return draft;
}

} // namespace ostrel

#include "moc_ConnectedImportSession.cpp"
