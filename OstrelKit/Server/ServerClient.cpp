#include "OstrelKit/Server/ServerClient.h"

#include "OstrelKit/Base/Uuid.h"

#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Server/Neighbours/ServerNeighbours.h"
#include "OstrelKit/Server/RequestReport.h"
#include "OstrelKit/Server/ServerLog.h"
#include "OstrelKit/Server/ServerSleep.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>

#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;

namespace ostrel {

namespace {

using server::ServerNeighbours;

std::chrono::milliseconds g_requestTimeout = 60s;
constexpr auto kWaitingResourceTimeout = 90s;

// The request goes to the configured server's API: same scheme, host and port, path under /api/.
bool goesToServerAPI(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const auto &identity = ServerNeighbours::current().identity;
    if (!identity)
        return false;
    const QUrl server(identity->serverURL(), QUrl::StrictMode);
    if (!server.isValid() || server.scheme().isEmpty())
        return false;
    return url.scheme() == server.scheme() && url.host() == server.host() && url.port() == server.port()
        && url.path().startsWith(QLatin1String("/api/"));
}

void attachIdentity(TransferRequest &request)
{
    const auto &identity = ServerNeighbours::current().identity;
    const server::ClientIdentity id = identity->clientIdentity();
    request.setHeader("X-Ostrel-Platform", id.platform.toUtf8());
    request.setHeader("X-Ostrel-Channel", id.channel.toUtf8());
    request.setHeader("X-Ostrel-Build", QByteArray::number(qint64(id.build)));
}

// A write the network layer sends twice (a connection dropped before the answer came) must be
// applied once: the service answers a repeated key with what it answered the first time. One key
// per request, so the 421 resend and the network layer's own resend share it.
void attachIdempotencyKey(TransferRequest &request)
{
    if (request.method == "GET" || request.method == "HEAD")
        return;
    for (const auto &[name, value] : request.headers) {
        if (name.compare("Idempotency-Key", Qt::CaseInsensitive) == 0)
            return;
    }
    request.setHeader("Idempotency-Key", Uuid::random().lowercaseString().toLatin1());
}

bool isCancellation(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CancelledError &) {
        return true;
    } catch (const URLError &e) {
        return e.code() == URLError::cancelled;
    } catch (...) {
        return false;
    }
}

// Failures worth one more try of a read: the request timed out, or the connection could not be
// made or was lost (refused, reset, host or name lookup failures). TLS failures are not retried.
bool isRetryableTransferFailure(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TransferError &e) {
        if (e.kind() == TransferError::Kind::TimedOut)
            return true;
        if (e.kind() != TransferError::Kind::ConnectionFailed)
            return false;
        switch (e.networkError()) {
        case QNetworkReply::SslHandshakeFailedError:
        case QNetworkReply::ProtocolFailure:
            return false;
        default:
            return true;
        }
    } catch (...) {
        return false;
    }
}

bool isServerError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ServerError &) {
        return true;
    } catch (...) {
        return false;
    }
}

double elapsedMS(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1.0e6;
}

// Percent-encodes everything outside the unreserved set, so a value can never add a pair.
QByteArray queryComponent(const QString &text)
{
    return QUrl::toPercentEncoding(text);
}

QCoro::Task<TransferReply> transferOnce(const ServerRequest &request, const std::optional<QByteArray> &uploading,
                                        ServerClient::Session which, CancellationToken cancellation)
{
    TransferRequest transfer = request.transfer;
    if (uploading)
        transfer.body = *uploading;
    transfer.timeout = ServerClient::cappedTimeout(transfer.timeout);
    if (which == ServerClient::Session::standard)
        co_return co_await ServerClient::session(which).send(std::move(transfer), cancellation);

    // The waiting session keeps trying while the network is unreachable, within its resource
    // time-out, instead of failing at once.
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const auto remaining = std::chrono::milliseconds(kWaitingResourceTimeout) - std::chrono::milliseconds(clock.elapsed());
        transfer.timeout = std::min<std::chrono::milliseconds>(g_requestTimeout, std::max(remaining, std::chrono::milliseconds(1)));
        bool unreachable = false;
        try {
            co_return co_await ServerClient::session(which).send(transfer, cancellation);
        } catch (const TransferError &e) {
            const auto left = std::chrono::milliseconds(kWaitingResourceTimeout) - std::chrono::milliseconds(clock.elapsed());
            if (e.kind() != TransferError::Kind::ConnectionFailed || left < 1s)
                throw;
            unreachable = true;
        }
        if (unreachable)
            co_await server::sleepFor(1s, cancellation);
    }
}

} // namespace

void ServerRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
    for (const QByteArray *part : {&name, &value}) {
        if (part->contains('\r') || part->contains('\n') || part->contains('\0'))
            throw URLError(URLError::badURL);
    }
    transfer.setHeader(name, value);
}

std::chrono::milliseconds ServerClient::requestTimeout()
{
    return g_requestTimeout;
}

void ServerClient::setRequestTimeout(std::chrono::milliseconds timeout)
{
    g_requestTimeout = timeout;
}

// ---- Building -----------------------------------------------------------------------------------

QUrl ServerClient::baseURL()
{
    const auto &identity = ServerNeighbours::current().identity;
    const QString text = identity ? identity->serverURL() : QString();
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        throw ServerError::badURL().logged();
    return url;
}

QString ServerClient::pathSegment(const QString &id)
{
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String("..") || id.contains(QLatin1Char('/'))
        || id.contains(QLatin1Char('\\')) || id.contains(QChar(0)))
        throw URLError(URLError::badURL);
    return id;
}

QString ServerClient::pathKey(const QString &key)
{
    if (key.isEmpty() || key.contains(QLatin1Char('\\')) || key.contains(QChar(0)))
        throw URLError(URLError::badURL);
    for (const QString &segment : key.split(QLatin1Char('/'))) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            throw URLError(URLError::badURL);
    }
    return key;
}

QCoro::Task<ServerRequest> ServerClient::authedRequest(QString path, QueryItems queryItems) const
{
    const ServerClient self = *this;
    const auto &auth = ServerNeighbours::current().auth;
    if (!auth)
        throw ServerError::http(401, QStringLiteral("not signed in")).logged();
    const Uuid generation = auth->sessionGeneration();
    const QString token = co_await auth->validAccessToken();

    QUrl url = baseURL();
    // Both paths are joined encoded: the route's identifiers are already percent-encoded
    // segments, which decoding would let reach into the query or fragment.
    QString basePath = url.path(QUrl::FullyEncoded);
    if (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + path, QUrl::TolerantMode);

    self.m_cancellation.throwIfCancelled();
    const auto &authNow = ServerNeighbours::current().auth;
    if (!authNow || authNow->sessionGeneration() != generation)
        throw CancelledError();

    if (!queryItems.isEmpty()) {
        QByteArray query;
        for (const auto &[name, value] : queryItems) {
            if (!query.isEmpty())
                query += '&';
            query += queryComponent(name) + '=' + queryComponent(value);
        }
        url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    }

    ServerRequest request;
    request.transfer.method = "GET";
    request.transfer.url = url;
    request.transfer.timeout = g_requestTimeout;
    request.transfer.maxBodyBytes = kMaxAnswerBytes;
    request.transfer.setHeader("Authorization", "Bearer " + token.toUtf8());
    request.authGeneration = generation.uuidString();
    co_return request;
}

QCoro::Task<ServerRequest> ServerClient::jsonRequest(QString path, QByteArray method, nlohmann::ordered_json body) const
{
    return jsonRequest(std::move(path), std::move(method), QByteArray::fromStdString(body.dump()));
}

QCoro::Task<ServerRequest> ServerClient::jsonRequest(QString path, QByteArray method, QByteArray body) const
{
    const ServerClient self = *this;
    ServerRequest request = co_await self.authedRequest(std::move(path));
    request.setMethod(method);
    request.setHeader("Content-Type", "application/json");
    request.setBody(body);
    co_return request;
}

// ---- Sending ------------------------------------------------------------------------------------

void ServerClient::ensureAuthGenerationCurrent(const std::optional<QString> &generation) const
{
    m_cancellation.throwIfCancelled();
    if (!generation)
        return;
    const auto &auth = ServerNeighbours::current().auth;
    if (!auth || auth->sessionGeneration().uuidString() != *generation)
        throw CancelledError();
}

HttpTransfer &ServerClient::session(Session which)
{
    // Created on first use on the main thread and kept for the life of the process.
    static HttpTransfer *standard = new HttpTransfer();
    static HttpTransfer *waiting = new HttpTransfer();
    return which == Session::waiting ? *waiting : *standard;
}

QCoro::Task<TransferReply> ServerClient::perform(ServerRequest request, std::optional<QByteArray> uploading) const
{
    return perform(std::move(request), std::move(uploading), Session::standard, false);
}

QCoro::Task<TransferReply> ServerClient::perform(ServerRequest request, std::optional<QByteArray> uploading,
                                                 Session which, bool retryable) const
{
    const ServerClient self = *this;
    const std::optional<QString> generation = request.authGeneration;
    self.ensureAuthGenerationCurrent(generation);

    bool policyApplies = false;
    if (goesToServerAPI(request.transfer.url)) {
        attachIdentity(request.transfer);
        attachIdempotencyKey(request.transfer);
        if (const auto &policy = ServerNeighbours::current().policy)
            policy->guardRequest(request.transfer);
        policyApplies = true;
    }

    const auto &telemetryAtStart = ServerNeighbours::current().telemetry;
    const std::uint64_t telemetryGeneration = telemetryAtStart ? telemetryAtStart->generation() : 0;
    QElapsedTimer clock;
    clock.start();
    std::optional<QString> route;
    if (telemetryAtStart)
        route = telemetryAtStart->routeTemplate(request.transfer.url);
    // Conditional expressions with temporaries are kept out of coroutines (GCC 12 destroys such
    // temporaries twice).
    QString method = QString::fromLatin1(request.transfer.method);
    if (method.isEmpty())
        method = QStringLiteral("GET");

    auto fail = [&](std::exception_ptr error) -> std::exception_ptr {
        if (isServerError(error))
            return error;
        if (route && !isCancellation(error)) {
            RequestReport report;
            report.method = method;
            report.route = *route;
            report.status = 0;
            report.durationMS = elapsedMS(clock);
            report.generation = telemetryGeneration;
            if (const auto &telemetry = ServerNeighbours::current().telemetry)
                report.failure = telemetry->classify(error);
            report.log();
        }
        return error;
    };

    TransferReply reply;
    std::exception_ptr failure;
    try {
        reply = co_await transferOnce(request, uploading, which, self.m_cancellation);
    } catch (...) {
        failure = std::current_exception();
    }

    if (failure && retryable && !uploading && method == QLatin1String("GET") && isRetryableTransferFailure(failure)) {
        failure = nullptr;
        try {
            self.m_cancellation.throwIfCancelled();
            co_await server::sleepFor(1s, self.m_cancellation);
            self.ensureAuthGenerationCurrent(generation);
            if (policyApplies) {
                if (const auto &policy = ServerNeighbours::current().policy)
                    policy->guardRequest(request.transfer);
            }
            reply = co_await transferOnce(request, uploading, which, self.m_cancellation);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(fail(failure));

    try {
        self.ensureAuthGenerationCurrent(generation);
        if (reply.status == 421)
            reply = co_await transferOnce(request, uploading, which, self.m_cancellation);
        self.ensureAuthGenerationCurrent(generation);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(fail(failure));

    if (reply.status == 426 || reply.status == 503) {
        if (const auto &policy = ServerNeighbours::current().policy)
            policy->consume(reply.body, reply);
    }

    if (route) {
        RequestReport report;
        report.method = method;
        report.route = *route;
        report.status = reply.status;
        report.durationMS = elapsedMS(clock);
        report.generation = telemetryGeneration;
        report.responseFormat = responseFormat(reply);
        const QByteArray requestID = reply.header("x-ostrel-request-id");
        if (!requestID.isEmpty())
            report.requestID = QString::fromUtf8(requestID);
        report.log();
    }
    co_return reply;
}

QString ServerClient::responseFormat(const TransferReply &reply)
{
    if (reply.body.isEmpty())
        return QStringLiteral("empty");
    QString mime = QString::fromLatin1(reply.header("Content-Type"));
    mime = mime.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    if (mime.contains(QLatin1String("json")))
        return QStringLiteral("json");
    if (mime.contains(QLatin1String("html")))
        return QStringLiteral("html");
    if (mime.startsWith(QLatin1String("text/")))
        return QStringLiteral("text");
    return QStringLiteral("other");
}

// ---- Checking -----------------------------------------------------------------------------------

void ServerClient::check(const TransferReply &reply)
{
    check(reply.status, reply.body);
}

void ServerClient::check(int status, const QByteArray &body)
{
    if (status >= 200 && status <= 299)
        return;
    const QString text = bodyText(body);
    if (status == 409 && text.contains(QLatin1String("stale_base")))
        throw ServerError::conflict(body).logged();
    throw ServerError::http(status, text).logged();
}

QString ServerClient::bodyText(const QByteArray &body)
{
    return QString::fromUtf8(body);   // invalid sequences become U+FFFD
}

QCoro::Task<> ServerClient::sendExpectingNoBody(ServerRequest request) const
{
    const ServerClient self = *this;
    const TransferReply reply = co_await self.perform(std::move(request));
    check(reply);
}

} // namespace ostrel
