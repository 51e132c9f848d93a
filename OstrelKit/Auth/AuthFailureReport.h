#pragma once

#include <QtCore/QString>
#include <functional>

namespace ostrel {

// The operations under which the session store and the Keychain report failures (replies that do
// not decode go through the server client's decoding report). The failure-reporting front end
// installs the sink; without one, reports go nowhere.
enum class AuthFailureOperation { TokenRead, TokenWrite };

struct AuthFailure {
    AuthFailureOperation operation;
    QString error;   // a description without secrets
    QString route;   // empty: none
    const char *file = "";
    int line = 0;
};

using AuthFailureSink = std::function<void(const AuthFailure &)>;
void setAuthFailureSink(AuthFailureSink sink);
void reportAuthFailure(AuthFailureOperation operation, const QString &error, const char *file, int line,
                       const QString &route = {});

} // namespace ostrel
