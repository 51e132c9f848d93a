/*
 * Manages invites and vocabulary terms, with one service request per method. The methods share one
 * path: build an authorised request, perform it, pass the reply to check, then decode the body;
 * deleting a term instead expects no body. listVocabulary alone goes further, folding pending
 * operations into the reply and storing the result in the read cache. Creating, patching and
 * deleting a term do not write that cache themselves.
 */
#include "OstrelKit/Server/ServerClient.h"

#include "OstrelKit/Models/InviteOut.h"
#include "OstrelKit/Models/ServiceResults.h"
#include "OstrelKit/Models/VocabTermOut.h"
#include "OstrelKit/Routes/APIRoutes.h"
#include "OstrelKit/Server/CachedRead.h"
#include "OstrelKit/Server/ResponseDecoding.h"

namespace ostrel {

using server::ReadCacheKind;

QCoro::Task<std::vector<InviteOut>> ServerClient::listInvites() const
{
    const ServerClient self = *this;
    ServerRequest request = co_await self.authedRequest(APIRoutes::authInvites);
    const TransferReply reply = co_await self.perform(std::move(request));
    check(reply);
    co_return decodeResponse<std::vector<InviteOut>>(reply.body, reply);
}

QCoro::Task<InviteOut> ServerClient::createInvite() const
{
    const ServerClient self = *this;
    // The body is an explicit empty object, sent as "{}"; a default-constructed JSON value would
    // be sent as "null".
    ServerRequest request = co_await self.jsonRequest(APIRoutes::authInvites, "POST",
                                                      nlohmann::ordered_json::object());
    const TransferReply reply = co_await self.perform(std::move(request));
    check(reply);
    co_return decodeResponse<InviteOut>(reply.body, reply);
}

QCoro::Task<EmailDeliveryOut> ServerClient::emailInvite(QString code, QString email, QString requestID) const
{
    const ServerClient self = *this;
    // Starts as null and becomes an object with the first assignment by key.
    nlohmann::ordered_json body;
    body["email"] = email.toStdString();
    // The id comes from the caller, so a repeated call can carry the same one.
    body["request_id"] = requestID.toStdString();
    ServerRequest request = co_await self.jsonRequest(
        APIRoutes::authInviteEmail(pathSegment(code)), "POST", std::move(body));
    const TransferReply reply = co_await self.perform(std::move(request));
    check(reply);
    co_return decodeResponse<EmailDeliveryOut>(reply.body, reply);
}

QCoro::Task<std::vector<VocabTermOut>> ServerClient::listVocabulary() const
{
    const ServerClient self = *this;
    // Read before the first co_await, so that it names the session in which the list was asked
    // for.
    const auto generation = server::currentSessionGeneration();
    ServerRequest request = co_await self.authedRequest(APIRoutes::vocabulary);
    const TransferReply reply = co_await self.perform(std::move(request));
    check(reply);
    // The folded bytes, not the raw reply, are what is both returned and cached, so the two agree.
    // The kind and the "all" key must match those of the store below.
    const QByteArray folded = server::foldPendingOperations(reply.body, ReadCacheKind::vocabulary, QStringLiteral("all"));
    // Stands before the store so that a list fetched in one session is not written to the cache in
    // another. No co_await follows it, so the coroutine cannot be suspended between this check and
    // the write.
    server::ensureSameSession(generation, self.m_cancellation);
    // Decoded before it is cached: an answer that does not decode must not replace a good copy.
    auto terms = decodeResponse<std::vector<VocabTermOut>>(folded, reply);
    server::storeInReadCache(folded, ReadCacheKind::vocabulary, QStringLiteral("all"));
    co_return terms;
}

QCoro::Task<VocabTermOut> ServerClient::createVocabTerm(QString id, QString term, QString kind, QString source) const
{
    const ServerClient self = *this;
    nlohmann::ordered_json body;
    // The new term's id is chosen by the caller and not taken from the reply.
    body["id"] = id.toStdString();
    body["term"] = term.toStdString();
    body["kind"] = kind.toStdString();
    body["source"] = source.toStdString();
    ServerRequest request = co_await self.jsonRequest(APIRoutes::vocabulary, "POST", std::move(body));
    const TransferReply reply = co_await self.perform(std::move(request));
    check(reply);
    co_return decodeResponse<VocabTermOut>(reply.body, reply);
}

QCoro::Task<VocabTermOut> ServerClient::patchVocabTerm(QString id, nlohmann::ordered_json fields) const
{
    const ServerClient self = *this;
    // The fields go out just as the caller built them, with nothing added or checked here, so the
    // caller decides which members the PATCH names.
    ServerRequest request = co_await self.jsonRequest(APIRoutes::vocabularyTerm(pathSegment(id)), "PATCH",
                                                      std::move(fields));
    const TransferReply reply = co_await self.perform(std::move(request));
    check(reply);
    co_return decodeResponse<VocabTermOut>(reply.body, reply);
}

QCoro::Task<> ServerClient::deleteVocabTerm(QString id) const
{
    const ServerClient self = *this;
    ServerRequest request = co_await self.authedRequest(APIRoutes::vocabularyTerm(pathSegment(id)));
    request.setMethod("DELETE");
    co_await self.sendExpectingNoBody(std::move(request));
}

} // namespace ostrel
