#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <cstdint>
#include <optional>

namespace ostrel {

// How this client introduces itself to the service: three headers on every request, and the
// key of its entry in the service's client policy.
struct ClientIdentity {
    QString platform;
    QString channel;
    std::int64_t build = 0;

    // Platform "linux", channel "release", the build number read afresh (0 when unreadable).
    static ClientIdentity current();
    // Base-10 signed 64-bit with an optional sign; anything else (or overflow) is nullopt.
    static std::optional<std::int64_t> parseBuild(const QString &text);

    // "linux" for this client, "mac" for the other desktop client, else "ios_<channel>".
    QString platformKey() const;
    // The three header values, in the order platform, channel, build.
    QByteArray buildHeaderValue() const;
    // Sets X-Ostrel-Platform, X-Ostrel-Channel and X-Ostrel-Build on any request with a
    // replacing setHeader(name, value), such as TransferRequest.
    template <typename Request> void apply(Request &request) const
    {
        request.setHeader("X-Ostrel-Platform", platform.toUtf8());
        request.setHeader("X-Ostrel-Channel", channel.toUtf8());
        request.setHeader("X-Ostrel-Build", buildHeaderValue());
    }

    friend bool operator==(const ClientIdentity &, const ClientIdentity &) = default;
};

} // namespace ostrel
