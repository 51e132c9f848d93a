#pragma once

// What the server client needs of the build's identity: the configured server address and the
// three identity headers.

#include <QtCore/QString>

#include <cstdint>

namespace ostrel::server {

struct ClientIdentity {
    QString platform;
    QString channel;
    std::int64_t build = 0;
};

class AppIdentity {
public:
    virtual ~AppIdentity() = default;

    // The server base address without a trailing "/".
    virtual QString serverURL() const = 0;
    virtual ClientIdentity clientIdentity() const = 0;
    // The computer's name for connection starts; empty when the system has none.
    virtual QString deviceName() const = 0;
};

} // namespace ostrel::server
