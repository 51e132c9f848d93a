#include "OstrelKit/Calendar/WorkCalendarBlockingPolicy.h"

#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Base/Uuid.h"
#include "OstrelKit/Calendar/WorkSessionScope.h"
#include "OstrelKit/Routes/APIRoutes.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Sync/WorkSessionRecords.h"

namespace ostrel::WorkCalendarBlockingPolicy {

namespace {

struct BlockingMemo {
    std::optional<QString> scope;
    bool enabled = false;
};

BlockingMemo &blockingMemo()
{
    // Never destroyed: other objects that outlive the program's end still hold copies of its
    // scope text, and the order in which statics end is not ours to choose.
    static BlockingMemo &memo = *new BlockingMemo;
    return memo;
}

} // namespace

void record(const QString &scope, bool enabled)
{
    blockingMemo() = {scope, enabled};
}

bool isAvailable(const std::optional<QString> &currentScope)
{
    const BlockingMemo &memo = blockingMemo();
    return memo.scope && currentScope && *memo.scope == *currentScope && memo.enabled;
}

bool isAvailable()
{
    return blockingMemo().scope && isAvailable(WorkSessionScope::current());
}

QCoro::Task<LegacyMirrorPreview> preview(QString sessionID, ScopeReader scope, const ServerClient &client)
{
    using Failure = WorkSessionStoreFailure;
    const std::optional<QString> start = scope();
    if (!start || !Uuid::parse(sessionID))
        throw Failure(Failure::Kind::signedOut);
    const ServerClient self = client;
    const ServerRequest request = co_await self.authedRequest(APIRoutes::workSessionCalendarPreview(sessionID));
    if (scope() != start)
        throw Failure(Failure::Kind::scopeChanged);
    const TransferReply reply = co_await self.perform(request);
    ServerClient::check(reply);
    // An answer for the account signed in before must never reach the other one.
    if (scope() != start)
        throw Failure(Failure::Kind::scopeChanged);
    const JsonDocument document(reply.body);
    co_return LegacyMirrorPreview::decode(document.root());
}

QCoro::Task<LegacyMirrorPreview> preview(QString sessionID)
{
    const ServerClient client;
    co_return co_await preview(std::move(sessionID), [] { return WorkSessionScope::current(); }, client);
}

QCoro::Task<LegacyMirrorPreview> preview(QString sessionID, CancellationToken cancel)
{
    const ServerClient client(std::move(cancel));
    co_return co_await preview(std::move(sessionID), [] { return WorkSessionScope::current(); }, client);
}

} // namespace ostrel::WorkCalendarBlockingPolicy
