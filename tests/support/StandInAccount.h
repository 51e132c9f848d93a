#pragma once

#include "tests/support/StandInService.h"

#include <QtCore/QString>

namespace ostrel::test {

// An account on the stand-in, signed up with an invitation from its test control, verified
// through the mailed link and signed in over plain HTTP.
struct StandInAccount {
    QString email;
    QString password;
    QString accessToken;
    QString refreshToken;
    QString userID;

    // Fails the current test (and returns an empty token) when a step is refused.
    static StandInAccount signUp(StandInService &service, const QString &email = QStringLiteral("owner@example.com"),
                                 const QString &password = QStringLiteral("stand-in password 1"));
    // A new session of the same account.
    static StandInAccount signIn(StandInService &service, const QString &email, const QString &password);
};

} // namespace ostrel::test
