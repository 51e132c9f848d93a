/*
 * Holds the account overview behind the settings pane and changes it through a service, announcing
 * changes with changed(). The live service forwards to the server and auth clients. Operations
 * that use the model after waiting first take a guarded pointer to it, the session token and a
 * share of the service, then go on only if the model still exists and the session is the same. A
 * revision id orders reads against edits: an edit or reset replaces it, so a load() already in
 * flight drops its answer instead of restoring old data.
 */
#include "Ostrel/Account/AccountSettingsModel.h"

#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Support/FeatureFlags.h"
#include "OstrelKit/Support/FriendlyError.h"

#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <algorithm>

namespace ostrel {

// --- live service ------------------------------------------------------------------------------------

QCoro::Task<AccountOverview> LiveAccountSettingsService::overview()
{
    // The temporary client lives until the awaited call has finished, because it belongs to the
    // same full expression.
    co_return co_await ServerClient().accountOverview();
}

QCoro::Task<bool> LiveAccountSettingsService::googleAvailable()
{
    AuthClient &auth = AuthClient::shared();
    const FeatureFlags flags = co_await auth.loadFeatureFlags(false);
    const auto providers = co_await auth.oauthProviders();
    // Needs both the feature flag and the first provider answer. The second request is made even
    // when the flag is off.
    co_return flags.oauth && providers.first;
}

QCoro::Task<void> LiveAccountSettingsService::updateName(QString first, QString last)
{
    co_await AuthClient::shared().updateName(std::move(first), std::move(last));
}

QCoro::Task<void> LiveAccountSettingsService::removeGoogle()
{
    co_await ServerClient().removeGoogleSignIn();
}

QCoro::Task<void> LiveAccountSettingsService::revokeSession(QString id)
{
    co_await ServerClient().revokeSession(std::move(id));
}

QCoro::Task<AuthClient::EmailChangeRequest> LiveAccountSettingsService::requestEmailChange(QString email, QString currentPassword)
{
    co_return co_await AuthClient::shared().requestEmailChange(std::move(email), std::move(currentPassword));
}

QCoro::Task<QString> LiveAccountSettingsService::confirmEmailChange(Uuid requestID, QString code)
{
    co_return co_await AuthClient::shared().confirmEmailChange(requestID, std::move(code));
}

QCoro::Task<void> LiveAccountSettingsService::sendPasswordSetup(QString email)
{
    // Setting a first password uses the same request as resetting one.
    co_await AuthClient::shared().requestPasswordReset(std::move(email));
}

// --- name draft ----------------------------------------------------------------------------------------

AccountNameDraft::AccountNameDraft(const AccountProfile &profile)
{
    // A stored first name wins even if it is empty, and the display name is then not consulted.
    if (profile.firstName) {
        first = *profile.firstName;
        last = profile.lastName.value_or(QString());
        return;
    }
    // The display name split once: its first word, and everything after the space that ends it.
    const QString &name = profile.displayName;
    // Leading spaces are skipped, then one separator is dropped: "One Two Three" gives "One" and
    // "Two Three". A single word leaves the last name empty. Further spaces stay in the last name
    // until displayName() trims them.
    qsizetype at = 0;
    while (at < name.size() && name[at].isSpace())
        ++at;
    const qsizetype start = at;
    while (at < name.size() && !name[at].isSpace())
        ++at;
    first = name.mid(start, at - start);
    last = at < name.size() ? name.mid(at + 1) : QString();
}

QString AccountNameDraft::displayName() const
{
    QStringList parts;
    // Empty parts are left out, so a missing last name leaves no trailing space.
    for (const QString &part : {first.trimmed(), last.trimmed()})
        if (!part.isEmpty())
            parts << part;
    return parts.join(QLatin1Char(' '));
}

bool AccountNameDraft::isValid() const
{
    // Counts Unicode code points, not UTF-16 units, so an emoji stored as a surrogate pair counts
    // as one. The joining space counts too, and the last name may be empty.
    return !first.trimmed().isEmpty() && displayName().toUcs4().size() <= kMaximumScalars;
}

// --- model -----------------------------------------------------------------------------------------------

AccountSettingsModel::AccountSettingsModel(std::shared_ptr<AccountSettingsServing> service, Scope scope, QObject *parent)
    : QObject(parent), m_service(service ? std::move(service) : std::make_shared<LiveAccountSettingsService>()),
      m_scope(scope ? std::move(scope) : Scope([] { return AuthClient::shared().sessionGeneration(); }))
{
}

// Makes any load() that started earlier fail its revision check. Edits call this before the held
// overview is changed.
void AccountSettingsModel::newRevision()
{
    // Only the model's own work reads it: moving it redraws nothing.
    m_revision = Uuid::random();
}

template <typename T> void AccountSettingsModel::assign(T &member, T value)
{
    if (member == value)
        return;
    // The value is in place before the signal, so a slot that reads the model sees the new state.
    member = std::move(value);
    Q_EMIT changed();
}

void AccountSettingsModel::setAccount(AccountOverview overview)
{
    // Changes inside the held overview always notify.
    m_account = std::move(overview);
    Q_EMIT changed();
}

void AccountSettingsModel::setMethodFailure(std::optional<QString> text)
{
    assign(m_methodFailure, std::move(text));
}

bool AccountSettingsModel::hasExternalSignIn() const
{
    if (!m_account)
        return false;
    return std::any_of(m_account->methods.begin(), m_account->methods.end(), [](const AccountMethod &method) {
        // Microsoft sign-in is recognized under two provider names.
        return method.provider == QLatin1String("google") || method.provider == QLatin1String("msgraph")
            || method.provider == QLatin1String("microsoft");
    });
}

bool AccountSettingsModel::canSignOut(const AccountDevice &device)
{
    if (device.isCurrent)
        return false;
    try {
        // Called only for its exception: an id it rejects cannot be signed out, and the returned
        // value is not needed.
        ServerClient::pathSegment(device.id);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

QCoro::Task<void> AccountSettingsModel::load()
{
    QPointer<AccountSettingsModel> self(this);
    const Uuid id = Uuid::random();
    const Uuid token = m_scope();
    // Set before the first signal below. A second load() replaces the id, so the earlier one
    // neither writes its answer nor ends the loading state that the later one now owns.
    m_revision = id;
    // Loading is reported only when there is nothing to show; a refresh over a held account runs
    // quietly.
    assign(m_loading, !m_account.has_value());
    // A local share keeps the service alive across the waits even if the model is destroyed.
    const std::shared_ptr<AccountSettingsServing> service = m_service;
    // Both requests are under way at once.
    QCoro::Task<AccountOverview> overview = service->overview();
    // QCoro tasks start when called, so this request is already running while the overview is
    // awaited.
    QCoro::Task<bool> google = service->googleAvailable();
    std::exception_ptr failure;
    std::optional<AccountOverview> answer;
    try {
        answer = co_await overview;
    } catch (...) {
        // Kept as a value so that success and failure both pass the same checks before anything is
        // written.
        failure = std::current_exception();
    }
    bool available = false;
    if (answer) {
        available = co_await google;
    } else {
        // A failed read says so at once; the Google answer is left to end on its own, unused.
        [](std::shared_ptr<AccountSettingsServing>, QCoro::Task<bool> pending) -> QCoro::Task<void> {
            // Parameters live in the coroutine's own frame, unlike captures, so the service and
            // the task outlast load().
            co_await pending;
        }(service, std::move(google));
    }
    // The pointer is tested first because the other two checks read through it.
    if (!self || self->m_revision != id || !self->sessionMatches(token))
        co_return;
    if (answer) {
        // An equal overview tells no one: a refresh of what is shown redraws nothing.
        self->assign(self->m_account, std::optional<AccountOverview>(std::move(*answer)));
        self->assign(self->m_googleAvailable, available);
        self->assign(self->m_failure, std::optional<QString>());
    } else {
        // The held overview is left alone, so a failed refresh shows its error beside the earlier
        // data.
        self->assign(self->m_failure, std::optional<QString>(FriendlyError::message(failure)));
    }
    // The signals above may have led a slot to call load() or reset(), which then decides the
    // loading state.
    if (self->m_revision == id)
        self->assign(self->m_loading, false);
}

void AccountSettingsModel::reset()
{
    // Comes first, so that a read still in flight cannot bring the cleared account back.
    newRevision();
    if (m_account) {
        m_account.reset();
        Q_EMIT changed();
    }
    assign(m_failure, std::optional<QString>());
    assign(m_methodFailure, std::optional<QString>());
    assign(m_busy, false);
    assign(m_loading, false);
}

QCoro::Task<bool> AccountSettingsModel::rename(QString first, QString last)
{
    QPointer<AccountSettingsModel> self(this);
    const Uuid token = m_scope();
    newRevision();
    const std::shared_ptr<AccountSettingsServing> service = m_service;
    // The names are copied, not moved, because they are needed again after the wait. A failure
    // here goes to the caller as an exception and is not stored in the model.
    co_await service->updateName(first, last);
    if (!self || !self->sessionMatches(token))
        co_return false;
    // The revision moves a second time: the first drops reads begun before the request, this one
    // drops reads begun while it ran, which may still carry the old name.
    self->newRevision();
    if (self->m_account) {
        // Edits a copy and swaps it in whole, so the change is announced once. The names are
        // trimmed as displayName() does, keeping the three fields in agreement.
        AccountOverview changed = *self->m_account;
        changed.profile.firstName = first.trimmed();
        changed.profile.lastName = last.trimmed();
        changed.profile.displayName = AccountNameDraft(first, last).displayName();
        self->setAccount(std::move(changed));
    }
    co_return true;
}

QCoro::Task<void> AccountSettingsModel::removeGoogle()
{
    // This flag is shared with signOut(), so only one of the two runs at a time and a second call
    // returns without doing anything.
    if (m_busy)
        co_return;
    QPointer<AccountSettingsModel> self(this);
    const Uuid token = m_scope();
    assign(m_busy, true);
    newRevision();
    const std::shared_ptr<AccountSettingsServing> service = m_service;
    std::exception_ptr failure;
    try {
        co_await service->removeGoogle();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !self->sessionMatches(token))
        co_return;
    if (!failure) {
        self->newRevision();
        if (self->m_account) {
            AccountOverview changed = *self->m_account;
            // Updates the held list directly instead of reading the overview again.
            std::erase_if(changed.methods, [](const AccountMethod &m) { return m.provider == QLatin1String("google"); });
            self->setAccount(std::move(changed));
        }
        self->assign(self->m_methodFailure, std::optional<QString>());
    } else {
        // Kept apart from the general failure, which load() and signOut() write.
        self->assign(self->m_methodFailure, std::optional<QString>(FriendlyError::message(failure)));
    }
    // Cleared last, so the outcome is already in place when listeners learn that the work has
    // ended.
    self->assign(self->m_busy, false);
}

QCoro::Task<void> AccountSettingsModel::signOut(AccountDevice device)
{
    // The current device is never signed out from here, and an id that is no single path segment
    // would send the request elsewhere (or to the collection itself).
    if (!canSignOut(device) || m_busy)
        co_return;
    QPointer<AccountSettingsModel> self(this);
    const Uuid token = m_scope();
    assign(m_busy, true);
    newRevision();
    const std::shared_ptr<AccountSettingsServing> service = m_service;
    std::exception_ptr failure;
    try {
        // The id is still needed afterwards to find the row; the device is a by-value parameter
        // and stays alive across the wait.
        co_await service->revokeSession(device.id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !self->sessionMatches(token))
        co_return;
    if (!failure) {
        self->newRevision();
        if (self->m_account) {
            AccountOverview changed = *self->m_account;
            std::erase_if(changed.sessions, [&](const AccountDevice &d) { return d.id == device.id; });
            self->setAccount(std::move(changed));
        }
        self->assign(self->m_failure, std::optional<QString>());
    } else {
        // Uses the same field as load(), so the next successful load clears this message.
        self->assign(self->m_failure, std::optional<QString>(FriendlyError::message(failure)));
    }
    self->assign(self->m_busy, false);
}

QCoro::Task<AuthClient::EmailChangeRequest> AccountSettingsModel::requestEmailChange(QString email, QString password)
{
    QPointer<AccountSettingsModel> self(this);
    const Uuid token = m_scope();
    const std::shared_ptr<AccountSettingsServing> service = m_service;
    AuthClient::EmailChangeRequest request = co_await service->requestEmailChange(std::move(email), std::move(password));
    if (!self || !self->sessionMatches(token))
        throw CancelledError();
    co_return request;
}

QCoro::Task<void> AccountSettingsModel::confirmEmailChange(AuthClient::EmailChangeRequest request, QString code)
{
    QPointer<AccountSettingsModel> self(this);
    const Uuid token = m_scope();
    const std::shared_ptr<AccountSettingsServing> service = m_service;
    // The address returned by the service is the one stored below, not the one the user typed.
    const QString confirmed = co_await service->confirmEmailChange(request.requestID, std::move(code));
    if (!self || !self->sessionMatches(token))
        throw CancelledError();
    self->newRevision();
    if (self->m_account) {
        // After an e-mail change only this device stays signed in.
        AccountOverview changed = *self->m_account;
        changed.profile.email = confirmed;
        std::erase_if(changed.sessions, [](const AccountDevice &d) { return !d.isCurrent; });
        self->setAccount(std::move(changed));
    }
}

QCoro::Task<void> AccountSettingsModel::sendPasswordSetup()
{
    if (!m_account)
        throw CancelledError();
    const std::shared_ptr<AccountSettingsServing> service = m_service;
    // The address is read before the wait and the model is not used after it, so no guarded
    // pointer is needed.
    co_await service->sendPasswordSetup(m_account->profile.email);
}

} // namespace ostrel

#include "moc_AccountSettingsModel.cpp"
