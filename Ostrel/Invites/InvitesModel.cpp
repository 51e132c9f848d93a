#include "Ostrel/Invites/InvitesModel.h"

#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Strings/TextLookup.h"
#include "OstrelKit/Support/AppIdentity.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Sync/OpHub.h"

#include <QtCore/QPointer>

namespace ostrel {

using Strings::TextLookup;

namespace {
constexpr double kRateLimitSeconds = 60;

QString invitesText(const char *key)
{
    return TextLookup::localizedText(key);
}

QString invitesUnreachable()
{
    return invitesText("Can't reach the server. Check your connection and try again.");
}

// The HTTP status of a refused service call, 409 for an edit conflict; none for other failures.
std::optional<int> invitesHttpStatus(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ServerError &e) {
        if (e.kind() == ServerError::Kind::http)
            return e.status();
        if (e.kind() == ServerError::Kind::conflict)
            return 409;
    } catch (...) {
        // any other failure has no status
    }
    return std::nullopt;
}
} // namespace

InvitesModel::Services InvitesModel::Services::program()
{
    Services s;
    s.loadInvites = []() -> QCoro::Task<std::vector<InviteOut>> { co_return co_await ServerClient().listInvites(); };
    s.createInvite = []() -> QCoro::Task<InviteOut> { co_return co_await ServerClient().createInvite(); };
    s.createShareInvite = s.createInvite;
    s.sendInvitation = [](QString code, QString email) { return OpHub::shared().sendInvitationEmail(std::move(code), std::move(email)); };
    s.pendingRecipient = [](const QString &code) { return OpHub::shared().pendingInvitationEmail(code); };
    s.now = [] { return Date::now(); };
    s.webURL = [] { return AppIdentity::webURLString(); };
    return s;
}

InvitesModel::InvitesModel(Services services, QObject *parent) : QObject(parent), m_services(std::move(services))
{
    if (!m_services.now)
        m_services.now = [] { return Date::now(); };
    if (!m_services.pendingRecipient)
        m_services.pendingRecipient = [](const QString &) { return std::optional<QString>(); };
}

template <typename T> void InvitesModel::assign(T &field, T value)
{
    if (field == value)
        return;
    field = std::move(value);
    Q_EMIT changed();
}

// ---- what the sheet writes -----------------------------------------------------------------

void InvitesModel::setComposerDraft(const QString &draft)
{
    const bool differs = draft != m_composerDraft;
    assign(m_composerDraft, draft);
    // Editing the address forgets the last error and receipt; the composer's own writes keep them.
    if (!m_isComposing && differs) {
        assign(m_composerError, std::optional<QString>());
        m_composerReceipt.reset();
        Q_EMIT changed();
    }
}

void InvitesModel::setComposerError(std::optional<QString> error) { assign(m_composerError, std::move(error)); }
void InvitesModel::setShareError(std::optional<QString> error) { assign(m_shareError, std::move(error)); }
void InvitesModel::setShareFeedback(std::optional<QString> feedback) { assign(m_shareFeedback, std::move(feedback)); }

// ---- addresses and links -------------------------------------------------------------------

QString InvitesModel::normalizedAddress(const QString &text)
{
    return text.trimmed().toLower();
}

bool InvitesModel::isValidAddress(const QString &address, bool composer)
{
    const QStringList pieces = address.split(QLatin1Char('@'), Qt::KeepEmptyParts);
    if (pieces.size() != 2 || pieces[0].isEmpty())
        return false;
    if (address.toUtf8().size() > 254)
        return false;
    for (const char32_t scalar : address.toUcs4()) {
        if (QChar::isSpace(scalar))
            return false;
        const QChar::Category category = QChar::category(scalar);
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            return false;
    }
    return composer ? pieces[1].contains(QLatin1Char('.')) : !pieces[1].isEmpty();
}

QUrl InvitesModel::shareLink(const QString &webURL, const QString &code)
{
    QUrl url(webURL);
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    // The code is one path segment, whatever it holds.
    url.setPath(path + QStringLiteral("invite/") + QString::fromUtf8(QUrl::toPercentEncoding(code)), QUrl::TolerantMode);
    return url;
}

QString InvitesModel::shareMessage(const QUrl &link)
{
    return invitesText("I'd like to invite you to Ostrel.") + QStringLiteral("\n\n") +
           invitesText("One workspace for meetings, notes, tasks and your calendar.") + QStringLiteral("\n\n") +
           link.toString(QUrl::FullyEncoded);
}

// ---- derived -------------------------------------------------------------------------------

std::optional<QString> InvitesModel::pendingRecipientOf(const QString &code) const
{
    return m_services.pendingRecipient(code);
}

std::optional<QString> InvitesModel::recipient(const InviteOut &invite) const
{
    if (auto pending = pendingRecipientOf(invite.code))
        return pending;
    if (auto it = m_localRecipients.find(invite.code); it != m_localRecipients.end())
        return it->second;
    return invite.recipientEmail;
}

std::optional<QString> InvitesModel::statusOf(const InviteOut &invite) const
{
    if (auto it = m_receipts.find(invite.code); it != m_receipts.end())
        return it->second;
    return invite.emailStatus;
}

InvitesModel::DeliveryState InvitesModel::deliveryState(const InviteOut &invite) const
{
    if (pendingRecipientOf(invite.code))
        return DeliveryState::waiting;
    const std::optional<QString> status = statusOf(invite);
    if (!status)
        return DeliveryState::none;
    if (*status == QLatin1String("reconciling"))
        return DeliveryState::reconciling;
    if (*status == QLatin1String("sent"))
        return DeliveryState::sent;
    if (*status == QLatin1String("pending"))
        return DeliveryState::pending;
    if (*status == QLatin1String("failed"))
        return DeliveryState::failed;
    return DeliveryState::none;
}

bool InvitesModel::isExpired(const InviteOut &invite) const
{
    return invite.expiresAt && *invite.expiresAt <= m_services.now();
}

bool InvitesModel::isRateLimited(const QString &code) const
{
    const auto it = m_acceptedAt.find(code);
    return it != m_acceptedAt.end() && m_services.now().secondsSince(it->second) < kRateLimitSeconds;
}

bool InvitesModel::isAwaitingDelivery(const InviteOut &invite) const
{
    return m_localRecipients.count(invite.code) || pendingRecipientOf(invite.code) ||
           statusOf(invite) == QStringLiteral("pending");
}

bool InvitesModel::hasPendingDeliveries() const
{
    return std::any_of(m_invites.begin(), m_invites.end(), [this](const InviteOut &i) { return isAwaitingDelivery(i); });
}

bool InvitesModel::isActiveInvite(const InviteOut &invite, const QString &address) const
{
    const std::optional<QString> to = recipient(invite);
    if (!to || *to != address || invite.used || isExpired(invite))
        return false;
    if (pendingRecipientOf(invite.code))
        return true;
    const QString status = statusOf(invite).value_or(QString());
    return status == QLatin1String("sent") || status == QLatin1String("pending") || status == QLatin1String("reconciling");
}

bool InvitesModel::canSendEmail(const InviteOut &invite) const
{
    if (!m_isActive || invite.used || isExpired(invite))
        return false;
    if (m_sendingCode || m_isLoading || m_isCreating)
        return false;
    if (m_unavailable.contains(invite.code) || pendingRecipientOf(invite.code))
        return false;
    if (auto it = m_receipts.find(invite.code); it != m_receipts.end() && it->second == QLatin1String("reconciling"))
        return false;
    if (statusOf(invite) == QStringLiteral("pending"))
        return false;
    return !isRateLimited(invite.code);
}

bool InvitesModel::canSubmitComposer() const
{
    return m_isActive && !m_isComposing && !m_isCreating && !m_isLoading && !m_composerDraft.trimmed().isEmpty();
}

std::optional<QString> InvitesModel::composerStatus() const
{
    if (m_composerError)
        return m_composerError;
    if (!m_composerReceipt)
        return std::nullopt;
    const auto it = std::find_if(m_invites.begin(), m_invites.end(),
                                 [this](const InviteOut &i) { return i.code == m_composerReceipt->code; });
    if (it == m_invites.end())
        return std::nullopt;
    const QString &address = m_composerReceipt->address;
    switch (deliveryState(*it)) {
    case DeliveryState::waiting:
        return TextLookup::format("Waiting to send to %@. We'll retry when you're back online.", {address});
    case DeliveryState::reconciling:
        return invitesText("Checking invitation…");
    case DeliveryState::pending:
        return TextLookup::format("Sending invitation to %@…", {address});
    case DeliveryState::sent:
        return TextLookup::format("Invitation sent to %@.", {address});
    case DeliveryState::failed:
        return invitesText("Couldn't send invitation");
    case DeliveryState::none:
        break;
    }
    return std::nullopt;
}

InviteOut *InvitesModel::invite(const QString &code)
{
    const auto it = std::find_if(m_invites.begin(), m_invites.end(), [&code](const InviteOut &i) { return i.code == code; });
    return it == m_invites.end() ? nullptr : &*it;
}

// ---- operations ----------------------------------------------------------------------------

void InvitesModel::finishLoading(std::int64_t generation)
{
    if (generation == m_generation)
        assign(m_isLoading, false);
}

void InvitesModel::finishCreating(std::int64_t generation)
{
    if (generation == m_generation)
        assign(m_isCreating, false);
}

void InvitesModel::finishComposing(std::int64_t generation)
{
    if (generation == m_generation)
        assign(m_isComposing, false);
}

void InvitesModel::finishSharing(std::int64_t generation, std::int64_t shareGeneration)
{
    if (generation == m_generation && shareGeneration == m_shareGeneration)
        assign(m_isPreparingShare, false);
}

QCoro::Task<> InvitesModel::load()
{
    if (!m_isActive || m_isLoading || m_isCreating || m_sendingCode || !m_services.loadInvites)
        co_return;
    const std::int64_t generation = m_generation;
    QSet<QString> pendingBefore;
    for (const InviteOut &i : m_invites)
        if (pendingRecipientOf(i.code))
            pendingBefore.insert(i.code);
    assign(m_isLoading, true);
    assign(m_errorMessage, std::optional<QString>());
    assign(m_failure, std::optional<Failure>());
    QPointer<InvitesModel> self(this);
    std::vector<InviteOut> listed;
    std::exception_ptr error;
    try {
        listed = co_await m_services.loadInvites();
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (!error && generation == m_generation) {
        m_invites = std::move(listed);
        for (const InviteOut &i : m_invites) {
            // A send still queued keeps its local state until the service names a recipient.
            if (!i.recipientEmail && (pendingBefore.contains(i.code) || pendingRecipientOf(i.code)))
                continue;
            m_localRecipients.erase(i.code);
            m_receipts.erase(i.code);
        }
        m_hasLoaded = true;
        Q_EMIT changed();
        if (m_composerReceipt && m_composerDraft.isEmpty()) {
            const ComposerReceipt receipt = *m_composerReceipt;
            if (const InviteOut *i = invite(receipt.code); i && i->emailStatus == QStringLiteral("failed")) {
                setComposerDraft(receipt.address);
                m_retryDraft = receipt;
                m_composerError = invitesText("Couldn't send invitation");
                Q_EMIT changed();
            }
        }
    } else if (error && generation == m_generation && !FriendlyError::isCancellation(error) &&
               !(FriendlyError::isConnectivityFailure(error) && m_hasLoaded && hasPendingDeliveries())) {
        assign(m_errorMessage, std::optional<QString>(FriendlyError::message(error)));
        assign(m_failure, std::optional<Failure>(Failure::load));
    }
    finishLoading(generation);
}

QCoro::Task<std::optional<InviteOut>> InvitesModel::createComposerInvite()
{
    if (!m_isActive || m_isCreating || m_isLoading || m_sendingCode || !m_services.createInvite)
        co_return std::nullopt;
    const std::int64_t generation = m_generation;
    assign(m_isCreating, true);
    assign(m_errorMessage, std::optional<QString>());
    assign(m_failure, std::optional<Failure>());
    QPointer<InvitesModel> self(this);
    std::optional<InviteOut> created;
    std::exception_ptr error;
    try {
        created = co_await m_services.createInvite();
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return std::nullopt;
    std::optional<InviteOut> result;
    if (!error && generation == m_generation) {
        std::erase_if(m_invites, [&](const InviteOut &i) { return i.code == created->code; });
        m_invites.insert(m_invites.begin(), *created);
        m_createdCode = created->code;
        m_hasLoaded = true;
        Q_EMIT changed();
        result = created;
    } else if (error && generation == m_generation && !FriendlyError::isCancellation(error)) {
        assign(m_errorMessage, std::optional<QString>(FriendlyError::isConnectivityFailure(error) ? invitesUnreachable()
                                                                                                 : FriendlyError::message(error)));
        assign(m_failure, std::optional<Failure>(Failure::create));
    }
    finishCreating(generation);
    co_return result;
}

QCoro::Task<> InvitesModel::send(QString code)
{
    const InviteOut *listed = invite(code);
    if (!listed || !canSendEmail(*listed) || !m_services.sendInvitation)
        co_return;
    QString address;
    if (auto to = recipient(*listed))
        address = *to;
    else if (auto it = m_drafts.find(code); it != m_drafts.end())
        address = it->second;
    address = normalizedAddress(address);
    if (!isValidAddress(address, false)) {
        m_emailErrors[code] = invitesText("Enter a valid email address, then try again.");
        Q_EMIT changed();
        co_return;
    }
    const std::int64_t generation = m_generation;
    assign(m_sendingCode, std::optional<QString>(code));
    if (m_emailErrors.erase(code))
        Q_EMIT changed();
    QPointer<InvitesModel> self(this);
    std::optional<EmailDeliveryOut> delivery;
    std::exception_ptr error;
    try {
        delivery = co_await m_services.sendInvitation(code, address);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self || generation != m_generation)
        co_return;
    if (!error) {
        const QString status = delivery ? delivery->status : QStringLiteral("reconciling");
        m_drafts[code] = address;
        m_receipts[code] = status;
        if (delivery) {
            if (InviteOut *i = invite(code)) {
                i->recipientEmail = address;
                i->emailStatus = status;
            }
            m_acceptedAt[code] = m_services.now();
        } else {
            m_localRecipients[code] = address;
        }
    } else if (!FriendlyError::isCancellation(error)) {
        const std::optional<int> status = invitesHttpStatus(error);
        if (status == 404 || status == 409) {
            m_emailErrors[code] = invitesText("This invitation is no longer available. Create a new code to continue.");
            m_unavailable.insert(code);
        } else if (status == 422) {
            m_emailErrors[code] = invitesText("Enter a valid email address, then try again.");
        } else if (status == 429) {
            m_emailErrors[code] = invitesText("Wait a minute, then try sending this invitation again.");
        } else {
            m_emailErrors[code] = FriendlyError::message(error);
        }
    }
    m_sendingCode.reset();
    Q_EMIT changed();
}

QCoro::Task<> InvitesModel::submitComposer()
{
    if (!canSubmitComposer())
        co_return;
    const QString address = normalizedAddress(m_composerDraft);
    if (!isValidAddress(address, true)) {
        setComposerError(invitesText("Enter a valid email address, then try again."));
        co_return;
    }
    if (std::any_of(m_invites.begin(), m_invites.end(), [&](const InviteOut &i) { return isActiveInvite(i, address); })) {
        setComposerError(invitesText("An invitation has already been sent to this address."));
        co_return;
    }
    const std::int64_t generation = m_generation;
    assign(m_isComposing, true);
    assign(m_composerError, std::optional<QString>());
    m_composerReceipt.reset();
    assign(m_shareFeedback, std::optional<QString>());
    Q_EMIT changed();

    QPointer<InvitesModel> self(this);
    std::optional<InviteOut> chosen;
    const InviteOut *reusable = nullptr;
    if (m_retryDraft && m_retryDraft->address == address) {
        const InviteOut *i = invite(m_retryDraft->code);
        if (i && !m_unavailable.contains(i->code) && !isExpired(*i))
            reusable = i;
    }
    if (reusable) {
        if (isRateLimited(reusable->code)) {
            setComposerError(invitesText("Wait a minute before sending again."));
            finishComposing(generation);
            co_return;
        }
        chosen = *reusable;
    } else {
        chosen = co_await createComposerInvite();
        if (!self)
            co_return;
    }
    if (generation != m_generation) {
        finishComposing(generation);
        co_return;
    }
    if (!chosen) {
        m_composerError = m_errorMessage.value_or(invitesUnreachable());
        Q_EMIT changed();
        finishComposing(generation);
        co_return;
    }
    const QString code = chosen->code;
    m_drafts[code] = address;
    co_await send(code);
    if (!self)
        co_return;
    if (generation == m_generation) {
        if (auto it = m_emailErrors.find(code); it != m_emailErrors.end()) {
            m_retryDraft = ComposerReceipt{code, address};
            m_composerError = m_unavailable.contains(code) ? invitesText("This invitation is no longer available. Try sending again.")
                                                           : it->second;
        } else if (const InviteOut *i = invite(code); i && deliveryState(*i) == DeliveryState::failed) {
            m_retryDraft = ComposerReceipt{code, address};
            m_composerError = invitesText("Couldn't send invitation");
        } else {
            m_retryDraft.reset();
            m_composerDraft.clear();
            m_composerReceipt = ComposerReceipt{code, address};
        }
        Q_EMIT changed();
    }
    finishComposing(generation);
}

QCoro::Task<> InvitesModel::prepareShare()
{
    if (!m_isActive || m_isPreparingShare || !m_services.createShareInvite)
        co_return;
    const std::int64_t generation = m_generation;
    const std::int64_t shareGeneration = ++m_shareGeneration;
    assign(m_isPreparingShare, true);
    assign(m_sharePayload, std::optional<SharePayload>());
    assign(m_shareError, std::optional<QString>());
    QPointer<InvitesModel> self(this);
    std::optional<InviteOut> created;
    std::exception_ptr error;
    try {
        created = co_await m_services.createShareInvite();
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (!error && generation == m_generation && shareGeneration == m_shareGeneration) {
        const QUrl link = shareLink(m_services.webURL ? m_services.webURL() : AppIdentity::webURLString(), created->code);
        if (link.isValid() && !link.isRelative())
            assign(m_sharePayload, std::optional<SharePayload>(SharePayload{shareMessage(link), link}));
        else
            assign(m_shareError, std::optional<QString>(invitesText("Couldn't prepare sharing. Check your connection and try again.")));
    } else if (error && generation == m_generation && !FriendlyError::isCancellation(error)) {
        assign(m_shareError, std::optional<QString>(invitesText("Couldn't prepare sharing. Check your connection and try again.")));
    }
    finishSharing(generation, shareGeneration);
}

void InvitesModel::deactivate()
{
    m_isActive = false;
    ++m_generation;
    ++m_shareGeneration;
    m_composerDraft.clear();
    m_composerError.reset();
    m_composerReceipt.reset();
    m_retryDraft.reset();
    m_isComposing = false;
    m_isPreparingShare = false;
    m_sharePayload.reset();
    m_shareError.reset();
    m_shareFeedback.reset();
    m_invites.clear();
    m_drafts.clear();
    m_receipts.clear();
    m_localRecipients.clear();
    m_acceptedAt.clear();
    m_emailErrors.clear();
    m_unavailable.clear();
    m_hasLoaded = false;
    m_isLoading = false;
    m_isCreating = false;
    m_sendingCode.reset();
    m_errorMessage.reset();
    m_failure.reset();
    m_createdCode.reset();
    Q_EMIT changed();
}

} // namespace ostrel

#include "moc_InvitesModel.cpp"
