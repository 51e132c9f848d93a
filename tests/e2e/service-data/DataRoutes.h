#pragma once

#include "tests/support/StandInService.h"

#include <QtCore/QUrlQuery>

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include "OstrelKit/Base/Json.h"

namespace ostrel::test {

using Json = nlohmann::ordered_json;

struct DataReply {
    int status = 0;
    QByteArray body;
    QByteArray location; // of a redirect, which is not followed
    Json json() const { return Json::parse(body.toStdString(), nullptr, false); }
};

// Raw requests to the stand-in's data routes as one signed-in caller (the bearer token).
class DataRoutes {
public:
    // Without a token: signed in as alice through the sign-in routes.
    DataRoutes(StandInService &service, QByteArray token = {})
        : m_service(service), m_token(token.isEmpty() ? signIn(service, QStringLiteral("alice@example.test")) : std::move(token))
    {
    }

    void setToken(QByteArray token) { m_token = std::move(token); }

    // Signs a new account up through the sign-in routes (invite, verification mail, password
    // sign-in) and returns the access token of a fresh session; further calls for the same
    // address sign in again, opening another session.
    static QByteArray signIn(StandInService &service, const QString &email)
    {
        const QByteArray password = "correct horse battery";
        auto json = [](const ControlReply &reply) { return Json::parse(reply.body.toStdString(), nullptr, false); };
        const Json login{{"email", email.toStdString()}, {"password", password.toStdString()}, {"device_name", "Test Box"}};
        Json session = json(service.request("POST", QStringLiteral("/api/auth/login"), QByteArray::fromStdString(login.dump())));
        if (!session.contains("access_token")) {
            const std::string invite = json(service.request("POST", QStringLiteral("/__test__/auth/invites")))["code"];
            const Json signup{{"email", email.toStdString()}, {"password", password.toStdString()}, {"invite_code", invite},
                              {"display_name", "Test User"}};
            service.request("POST", QStringLiteral("/api/auth/signup"), QByteArray::fromStdString(signup.dump()));
            const QJsonArray mails = service.mail(email);
            const QUrl link(mails.last().toObject().value(QStringLiteral("link")).toString());
            service.request("GET", link.path() + QLatin1Char('?') + link.query());
            session = json(service.request("POST", QStringLiteral("/api/auth/login"), QByteArray::fromStdString(login.dump())));
        }
        return QByteArray::fromStdString(session.value("access_token", std::string()));
    }

    DataReply send(const QByteArray &method, const QString &path, const QByteArray &body = {}, bool authorised = true,
                   const QList<std::pair<QByteArray, QByteArray>> &headers = {})
    {
        QUrl url = m_service.baseUrl();
        const qsizetype q = path.indexOf(QLatin1Char('?'));
        url.setPath(q < 0 ? path : path.left(q));
        if (q >= 0)
            url.setQuery(path.mid(q + 1));
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        if (authorised)
            request.setRawHeader("Authorization", "Bearer " + m_token);
        if (!body.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        QNetworkReply *reply = m_nam.sendCustomRequest(request, method, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        DataReply out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(), reply->rawHeader("Location")};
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
