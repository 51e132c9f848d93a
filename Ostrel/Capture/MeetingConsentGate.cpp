#include "Ostrel/Capture/MeetingConsentGate.h"

#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Calendar/WorkSessionScope.h"
#include "OstrelKit/Support/AppIdentity.h"

#include <algorithm>
#include <set>

namespace ostrel::capture {

MeetingConsentGate::MeetingConsentGate(UserDefaults *defaults, IdentityProvider identity, QObject *parent)
    : QObject(parent), m_defaults(defaults ? defaults : &UserDefaults::standard()), m_identity(std::move(identity))
{
}

std::optional<MeetingConsentGate::Identity> MeetingConsentGate::currentIdentity()
{
    AuthClient &auth = AuthClient::shared();
    if (!auth.isSignedIn())
        return std::nullopt;
    std::optional<QString> account = auth.accountUserID();
    if (!account)
        if (const auto email = auth.accountEmail())
            account = email->toLower();
    if (!account)
        return std::nullopt;
    return Identity{WorkSessionScope::key(AppIdentity::serverURLString(), *account), auth.sessionGeneration()};
}

QStringList MeetingConsentGate::acknowledgedScopes() const
{
    // Not an array of texts: as if nothing was stored.
    return m_defaults->texts(QString::fromLatin1(kAcknowledgedScopes)).value_or(QStringList());
}

void MeetingConsentGate::setRequest(std::optional<Request> request)
{
    if (m_request == request)
        return;
    m_request = std::move(request);
    Q_EMIT requestChanged();
}

bool MeetingConsentGate::requestStart(bool joiningMeeting, std::function<void()> start)
{
    if (m_request || m_pending || m_approved)
        return false;
    const auto identity = m_identity();
    if (!identity)
        return false;
    if (acknowledgedScopes().contains(identity->scope)) {
        start();
        return false;
    }
    const Uuid id = Uuid::random();
    m_pending = Pending{id, *identity, std::move(start)};
    setRequest(Request{id, joiningMeeting});
    return true;
}

void MeetingConsentGate::acknowledge(const Uuid &requestID)
{
    if (!m_pending || m_pending->id != requestID)
        return;
    if (m_identity() != std::optional<Identity>(m_pending->identity)) {
        reset();
        return;
    }
    const auto scopes = acknowledgedScopes();
    std::set<QString> merged(scopes.begin(), scopes.end());
    merged.insert(m_pending->identity.scope);
    m_defaults->set(QString::fromLatin1(kAcknowledgedScopes), textArray(merged));
    m_approved = std::move(m_pending);
    m_pending.reset();
    setRequest(std::nullopt);
}

void MeetingConsentGate::runApproved()
{
    auto taken = std::move(m_approved);
    reset();
    if (!taken)
        return;
    if (m_identity() == std::optional<Identity>(taken->identity))
        taken->start();
}

void MeetingConsentGate::revalidate()
{
    std::optional<Identity> held;
    if (m_pending)
        held = m_pending->identity;
    else if (m_approved)
        held = m_approved->identity;
    if (held != m_identity())
        reset();
}

void MeetingConsentGate::reset()
{
    m_pending.reset();
    m_approved.reset();
    setRequest(std::nullopt);
}

} // namespace ostrel::capture

#include "moc_MeetingConsentGate.cpp"
