/*
 * Reads the account overview and sends account changes: revoking a session, removing a sign-in
 * method, replacing or deleting the avatar. The read passes through the shared
 * AccountOverviewReads, which is given a key and a closure that makes the real request. Each
 * change ends by resetting that shared object, once its own request has gone through.
 */
#include "OstrelKit/Server/ServerClient.h"

#include "OstrelKit/Models/AccountOverview.h"
#include "OstrelKit/Routes/APIRoutes.h"
#include "OstrelKit/Server/AccountOverviewReads.h"
#include "OstrelKit/Server/Neighbours/ServerNeighbours.h"
#include "OstrelKit/Server/ResponseDecoding.h"

namespace ostrel {

// Ties a read to one server and one session generation, so a new generation gives a different key.
// A missing neighbour contributes an empty part: with neither present the key is just "|".
QString ServerClient::accountOverviewKey()
{
    const auto &neighbours = server::ServerNeighbours::current();
    const QString server = neighbours.identity ? neighbours.identity->serverURL() : QString();
    const QString generation = neighbours.auth ? neighbours.auth->sessionGeneration().uuidString() : QString();
    return server + QLatin1Char('|') + generation;
}

QCoro::Task<AccountOverview> ServerClient::accountOverview() const
{
    const ServerClient self = *this;
    // Named before the await: GCC 12 destroys a closure made inside a co_await expression twice.
    auto fetch = [self] { return self.fetchAccountOverview(); };
    co_return co_await AccountOverviewReads::shared().read(accountOverviewKey(), std::move(fetch));
}

QCoro::Task<AccountOverview> ServerClient::fetchAccountOverview() const
{
    // The copy lives in the coroutine frame, so the calls after a suspension don't need the client
    // object this was called on to still exist.
    const ServerClient self = *this;
    ServerRequest request = co_await self.authedRequest(APIRoutes::authAccount);
    const TransferReply reply = co_await self.perform(std::move(request));
    check(reply);
    co_return decodeResponse<AccountOverview>(reply.body, reply);
}

QCoro::Task<> ServerClient::revokeSession(QString id) const
{
    const ServerClient self = *this;
    ServerRequest request = co_await self.authedRequest(APIRoutes::authSession(pathSegment(id)));
    request.setMethod("DELETE");
    co_await self.sendExpectingNoBody(std::move(request));
    // Runs only if the awaited send didn't throw; a failed revocation leaves the shared reads as
    // they were.
    AccountOverviewReads::shared().reset();
}

QCoro::Task<> ServerClient::removeGoogleSignIn() const
{
    const ServerClient self = *this;
    ServerRequest request = co_await self.authedRequest(APIRoutes::authMethod(QStringLiteral("google")));
    request.setMethod("DELETE");
    co_await self.sendExpectingNoBody(std::move(request));
    AccountOverviewReads::shared().reset();
}

QCoro::Task<> ServerClient::uploadAvatar(QByteArray jpegData, QString generation) const
{
    const ServerClient self = *this;
    ServerRequest request = co_await self.authedRequest(APIRoutes::authAvatar);
    request.setMethod("PUT");
    request.setHeader("Content-Type", "image/jpeg");
    request.setBody(jpegData);
    co_await self.sendAvatarChange(std::move(request), generation);
}

QCoro::Task<> ServerClient::removeAvatar(QString generation) const
{
    const ServerClient self = *this;
    ServerRequest request = co_await self.authedRequest(APIRoutes::authAvatar);
    request.setMethod("DELETE");
    co_await self.sendAvatarChange(std::move(request), generation);
}

QCoro::Task<> ServerClient::sendAvatarChange(ServerRequest request, QString generation) const
{
    const ServerClient self = *this;
    // Checked here, after the caller's await for authedRequest, because the session can change
    // while that is suspended. Moving it ahead of that await would miss such a change.
    self.ensureAuthGenerationCurrent(generation);
    const TransferReply reply = co_await self.perform(std::move(request), std::nullopt, Session::standard, false);
    check(reply);
    AccountOverviewReads::shared().reset();
}

} // namespace ostrel
