#pragma once

#include "tests/support/StandInService.h"

#include <QtCore/QUrlQuery>
#include <gtest/gtest.h>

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
        // Each step's status, so that a sign-in that came to nothing says where, rather than
        // leaving the test to fail later on an empty token's 401.
        QStringList steps;
        const auto step = [&](const char *name, const ControlReply &reply) {
            steps << QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(reply.status);
            return Json::parse(reply.body.toStdString(), nullptr, false);
        };
        const Json login{{"email", email.toStdString()}, {"password", password.toStdString()}, {"device_name", "Test Box"}};
        Json session = step("login", service.request("POST", QStringLiteral("/api/auth/login"), QByteArray::fromStdString(login.dump())));
        if (!session.contains("access_token")) {
            const Json invite = step("invite", service.request("POST", QStringLiteral("/__test__/auth/invites")));
            const Json signup{{"email", email.toStdString()}, {"password", password.toStdString()},
                              {"invite_code", invite.is_object() ? invite.value("code", std::string()) : std::string()},
                              {"display_name", "Test User"}};
            step("signup", service.request("POST", QStringLiteral("/api/auth/signup"), QByteArray::fromStdString(signup.dump())));
            const QJsonArray mails = service.mail(email);
            steps << QStringLiteral("mails %1").arg(mails.size());
            const QUrl link(mails.isEmpty() ? QString() : mails.last().toObject().value(QStringLiteral("link")).toString());
            step("verify", service.request("GET", link.path() + QLatin1Char('?') + link.query()));
            session = step("login", service.request("POST", QStringLiteral("/api/auth/login"), QByteArray::fromStdString(login.dump())));
        }
        const std::string token = session.is_object() ? session.value("access_token", std::string()) : std::string();
        if (token.empty())
            ADD_FAILURE() << "no session for " << email.toStdString() << ": " << steps.join(QStringLiteral(", ")).toStdString();
        return QByteArray::fromStdString(token);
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
