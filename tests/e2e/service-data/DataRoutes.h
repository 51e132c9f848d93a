#pragma once

#include "tests/support/StandInService.h"

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <nlohmann/json.hpp>

namespace ostrel::test {

using Json = nlohmann::ordered_json;

struct DataReply {
    int status = 0;
    QByteArray body;
    Json json() const { return Json::parse(body.toStdString(), nullptr, false); }
};

// Raw requests to the stand-in's data routes as one signed-in caller (the bearer token).
class DataRoutes {
public:
    DataRoutes(StandInService &service, QByteArray token = "token-alice") : m_service(service), m_token(std::move(token)) {}

    DataReply send(const QByteArray &method, const QString &path, const QByteArray &body = {}, bool authorised = true)
    {
        QUrl url = m_service.baseUrl();
        const qsizetype q = path.indexOf(QLatin1Char('?'));
        url.setPath(q < 0 ? path : path.left(q));
        if (q >= 0)
            url.setQuery(path.mid(q + 1));
        QNetworkRequest request(url);
        if (authorised)
            request.setRawHeader("Authorization", "Bearer " + m_token);
        if (!body.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        QNetworkReply *reply = m_nam.sendCustomRequest(request, method, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        DataReply out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
        reply->deleteLater();
        return out;
    }
    DataReply send(const QByteArray &method, const QString &path, const Json &body)
    {
        return send(method, path, QByteArray::fromStdString(body.dump()));
    }

private:
    StandInService &m_service;
    QByteArray m_token;
    QNetworkAccessManager m_nam;
};

} // namespace ostrel::test
