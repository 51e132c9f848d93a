// Entry points for invitations.

#include "OstrelKit/Auth/AuthError.h"
#include "OstrelKit/Models/ServiceResults.h"
#include "OstrelKit/Server/SyncTransport.h"
#include "OstrelKit/Sync/OpHub.h"
#include "OstrelKit/Sync/OpHubSupport.h"

namespace ostrel {

using namespace opHubSupport;

// --- invitations ---

QCoro::Task<std::optional<EmailDeliveryOut>> OpHub::sendInvitationEmail(QString code, QString email)
{
    const auto scope = sessionScope();
    if (!scope)
        throw AuthError::notSignedIn();
    // An invitation already waiting for this code in this scope is not sent twice. The caller gets
    // nullopt, even if the address differs.
    if (pendingInvitationEmail(code))
        co_return std::nullopt;
    // The op and the live request share this ID, so a queued copy repeats the ID instead of making
    // a new one.
    const QString requestID = newID();
    const SyncOp op = SyncOp::InvitationEmail{*scope, code, email, requestID};
    // The lambda is a coroutine that reads its captures from the closure, so the closure must stay
    // in this frame until the delivery has been awaited.
    const SendStep<EmailDeliveryOut> send = [this, code, email, requestID]() -> QCoro::Task<EmailDeliveryOut> {
        co_return co_await requireTransport(*this).emailInvite(code, email, requestID);
    };
    auto outcome = co_await deliverLive<EmailDeliveryOut>(op, send);
    if (outcome.delivered())
        co_return *outcome.result;
    // Only an op that was not attempted is queued here. Other undelivered outcomes also return
    // nullopt, so nullopt alone does not prove that the invitation is queued.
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
            // The same code may be waiting under another account; such an op is passed over and
            // the search goes on.
            const auto scope = sessionScope();
            if (scope && *scope == c->scope)
                return c->email;
        }
    }
    return std::nullopt;
}

} // namespace ostrel
