#pragma once

// What the server client needs of the sign-in client: the session generation and a valid token.
// The sign-in client implements this; tests install a fake.

#include "OstrelKit/Base/Uuid.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

namespace ostrel::server {

class AuthClient {
public:
    virtual ~AuthClient() = default;

    // Names the current signed-in session; changes on sign-out, sign-in and account switch.
    virtual Uuid sessionGeneration() const = 0;
    // The access token, refreshed when it expires within 60 seconds. Throws the sign-in client's
    // own error (not signed in, refresh failed).
    virtual QCoro::Task<QString> validAccessToken() = 0;
};

} // namespace ostrel::server
