#include "tests/support/StandInAccount.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QUrl>
#include <gtest/gtest.h>

namespace ostrel::test {

namespace {

QByteArray body(const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

} // namespace

StandInAccount StandInAccount::signUp(StandInService &service, const QString &email, const QString &password)
{
    const auto invite = service.request("POST", QStringLiteral("/__test__/auth/invites"));
    EXPECT_EQ(invite.status, 200);
    const QString code = QJsonDocument::fromJson(invite.body).object().value(QStringLiteral("code")).toString();
    const auto signup = service.request("POST", QStringLiteral("/api/auth/signup"),
                                        body({{"email", email}, {"password", password}, {"invite_code", code},
                                              {"display_name", "Stand-in Owner"}}));
    EXPECT_EQ(signup.status, 200) << signup.body.toStdString();
    QString link;
    for (const auto &mail : service.mail(email))
        if (mail.toObject().value(QStringLiteral("kind")).toString() == QLatin1String("verify"))
            link = mail.toObject().value(QStringLiteral("link")).toString();
    EXPECT_FALSE(link.isEmpty());
    const QUrl url(link);
    EXPECT_EQ(service.request("GET", url.path() + QStringLiteral("?") + url.query()).status, 200);
    return signIn(service, email, password);
}

StandInAccount StandInAccount::signIn(StandInService &service, const QString &email, const QString &password)
{
    const auto login = service.request("POST", QStringLiteral("/api/auth/login"),
                                       body({{"email", email}, {"password", password}, {"device_name", "test"}}));
    EXPECT_EQ(login.status, 200) << login.body.toStdString();
    const QJsonObject pair = QJsonDocument::fromJson(login.body).object();
    return {email, password, pair.value(QStringLiteral("access_token")).toString(),
            pair.value(QStringLiteral("refresh_token")).toString(), pair.value(QStringLiteral("user_id")).toString()};
}

} // namespace ostrel::test
