#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QUrlQuery>
#include <functional>
#include <optional>

namespace ostrel::service {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest {
    QByteArray method;        // upper-case
    QByteArray target;        // as sent: path plus query
    QString path;             // the path part, percent-decoded once per segment by the router
    QByteArray rawPath;
    QUrlQuery query;
    HeaderList headers;       // names lower-case
    QByteArray body;

    QByteArray header(const QByteArray &lowerName) const;
};

struct HttpResponse {
    int status = 200;
    HeaderList headers;
    QByteArray body;
    bool dropConnection = false;   // close the connection without answering

    static HttpResponse json(int status, const QByteArray &body);
    static HttpResponse text(int status, const QByteArray &body, const QByteArray &contentType = "text/plain; charset=utf-8");
    static HttpResponse empty(int status);
    void setHeader(const QByteArray &lowerName, const QByteArray &value);
};

using Responder = std::function<void(HttpResponse)>;
// Answers one request, now or later, by calling the responder exactly once.
using RequestHandler = std::function<void(HttpRequest request, Responder respond)>;

// Asked once a request's head is in and before its body is read: a refusal (answered at once,
// the connection then closed, the body never read) or the most the body may hold.
struct BodyDecision {
    std::optional<HttpResponse> refusal;
    qsizetype limit = 0;
};
// `announcedLength` is the Content-Length, or -1 for a chunked body.
using BodyGate = std::function<BodyDecision(const HttpRequest &head, qsizetype announcedLength)>;

struct HttpLimits {
    qsizetype maxHeadBytes = 64 * 1024;
    int requestTimeoutMs = 30000;   // a request's head and body must arrive within this
    int headTimeoutMs = 10000;      // and its head alone within this
    int idleTimeoutMs = 60000;      // a kept-alive connection with nothing to do
    int maxConnections = 512;
    // A body that trickles in holds a connection of the cap: after the grace it must have come
    // at this rate on average, else it is refused (408) well before the request timeout.
    int bodyGraceMs = 5000;
    int minBodyBytesPerSecond = 1024;
    // A body past this size waits in a private temporary file while it arrives, so slow large
    // uploads hold no memory; it is read back once, whole, when the request is handled.
    qsizetype spoolAboveBytes = 1024 * 1024;
};

QByteArray reasonPhrase(int status);

// Whether a header may be written as given: a name of token characters, and a value without
// control characters (a tab aside), so that neither can end its line.
bool headerFieldAllowed(const QByteArray &name, const QByteArray &value);

} // namespace ostrel::service
