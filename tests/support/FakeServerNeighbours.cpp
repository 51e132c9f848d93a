#include "tests/support/FakeServerNeighbours.h"

#include "OstrelKit/Base/HttpTransfer.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Base/Uuid.h"
#include "OstrelKit/Server/ServerError.h"

namespace ostrel::test {

QCoro::Task<QString> FakeAuth::validAccessToken()
{
    ++tokenRequests;
    if (onToken)
        onToken();
    QString handed = token;   // co_return of a member would move it away
    co_return handed;
}

void FakePolicy::guardRequest(const TransferRequest &)
{
    ++guarded;
    if (block)
        throw ServerError::http(block->first, block->second);
}

void FakePolicy::consume(const QByteArray &body, const TransferReply &response)
{
    consumed.emplace_back(response.status, body);
}

std::optional<QString> FakeTelemetry::routeTemplate(const QUrl &url) const
{
    if (!url.isValid() || !url.path().startsWith(QLatin1String("/api/")))
        return std::nullopt;
    QStringList segments = url.path().split(QLatin1Char('/'));
    for (QString &segment : segments) {
        bool number = false;
        segment.toLongLong(&number);
        if (number || Uuid::parse(segment))
            segment = QStringLiteral("{id}");
    }
    return segments.join(QLatin1Char('/'));
}

std::optional<server::FailureDetails> FakeTelemetry::classify(std::exception_ptr error) const
{
    try {
        std::rethrow_exception(error);
    } catch (const TransferError &e) {
        if (e.kind() == TransferError::Kind::TimedOut)
            return server::FailureDetails{QStringLiteral("network_timed_out"), -1001};
        return server::FailureDetails{QStringLiteral("network_connection"), std::int64_t(e.networkError())};
    } catch (const JsonError &) {
        return server::FailureDetails{QStringLiteral("decode_invalid_data"), std::nullopt};
    } catch (const CancelledError &) {
        return std::nullopt;
    } catch (...) {
        return server::FailureDetails{QStringLiteral("other"), std::nullopt};
    }
}

std::optional<QString> FakeTelemetry::eventForRequest(const QString &method, const QString &route) const
{
    if (method == QLatin1String("POST") && route == QLatin1String("/api/notes/{id}/promote-tasks"))
        return QStringLiteral("tasks_promoted");
    return std::nullopt;
}

void FakeTelemetry::report(server::FailureOperation operation, std::exception_ptr error,
                           const std::optional<QString> &route, const QString &file, unsigned line)
{
    if (!reportingEnabled || !classify(error))
        return;
    reports.push_back({operation, route, file, line});
}

std::vector<QVariantMap> FakeTelemetry::failures() const
{
    std::vector<QVariantMap> out;
    for (const auto &[event, properties] : captured) {
        if (event == QLatin1String("request_failed"))
            out.push_back(properties);
    }
    return out;
}

QByteArray FakeOpHub::overlay(const QByteArray &json, server::ReadCacheKind kind, const QString &id)
{
    overlays.emplace_back(kind, id);
    return fold ? fold(json, kind, id) : json;
}

QByteArray FakeSaveHub::overlayPendingListMeta(const QByteArray &json, server::SaveKind kind)
{
    overlays.push_back(kind);
    return fold ? fold(json, kind) : json;
}

std::optional<QByteArray> FakeReadCache::entry(server::ReadCacheKind kind, const QString &id) const
{
    const auto it = entries.find({kind, id});
    if (it == entries.end())
        return std::nullopt;
    return it->second;
}

std::optional<QString> FakeWorkPlanning::currentScope() const
{
    if (onScopeRead)
        onScopeRead();
    return scope;
}

void FakeWorkPlanning::validate(const WorkSessionOut &session, const QString &sessionID, const QString &taskID) const
{
    if (check)
        check(session, sessionID, taskID);
}

FakeServerNeighbours::FakeServerNeighbours(const QUrl &server)
{
    QString url = server.toString();
    if (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    identity->url = url;
    install();
}

FakeServerNeighbours::~FakeServerNeighbours()
{
    server::ServerNeighbours::install({});
}

void FakeServerNeighbours::install()
{
    server::ServerNeighbours::install({auth, identity, policy, telemetry, opHub, saveHub, readCache, workPlanning});
}

} // namespace ostrel::test
