#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QUrlQuery>
#include <functional>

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

QByteArray reasonPhrase(int status);

} // namespace ostrel::service
