// The account both start-up benches run under: signed up with an invitation from the stand-in,
// confirmed through the link it mailed, then signed in, so the program finds a stored session.
#pragma once

#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Base/Coro.h"
#include "tests/support/StandInService.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QUrl>

// Throws what the sign-up or sign-in throws.
inline void signUpConfirmedAndSignIn(ostrel::test::StandInService &service, const QString &email, const QString &password,
                                     const QString &name)
{
    auto &auth = ostrel::AuthClient::shared();
    const auto invite = QJsonDocument::fromJson(service.request("POST", QStringLiteral("/__test__/auth/invites")).body)
                            .object().value(QStringLiteral("code")).toString();
    ostrel::runTask(auth.signup(email, password, invite, name, QStringLiteral("beta-2026-10-14")));
    for (const auto &mail : service.mail(email)) {
        const QUrl link(mail.toObject().value(QStringLiteral("link")).toString());
        if (mail.toObject().value(QStringLiteral("kind")).toString() == QLatin1String("verify"))
            service.request("GET", link.path() + QStringLiteral("?") + link.query());
    }
    ostrel::runTask(auth.login(email, password));
}
