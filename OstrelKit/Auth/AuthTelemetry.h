#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>
#include <cstdint>
#include <exception>
#include <optional>

namespace ostrel {

// What the authentication client asks of product telemetry: identity changes, product events,
// request reports named by route templates. The telemetry front end implements it (and filters
// every event through its privacy allow-list); without one nothing is recorded.
class AuthTelemetry {
public:
    struct Classified {
        QString code;
        std::optional<std::int64_t> nativeCode;
    };

    virtual ~AuthTelemetry() = default;
    // Changes whenever telemetry is switched, reset, reconfigured or re-identified.
    virtual std::uint64_t scope() const = 0;
    virtual std::optional<QString> routeTemplate(const QUrl &url) const = 0;
    virtual std::optional<QString> eventFor(const QString &method, const QString &route) const = 0;
    virtual std::optional<Classified> classify(std::exception_ptr failure) const = 0;
    virtual bool isFeatureFlagEnabled(const QString &flag, bool fallback) const = 0;
    virtual void record(const QString &event, const QVariantMap &properties) = 0;
    virtual void reportException(const QString &domain, std::int64_t code, const QVariantMap &properties) = 0;
    virtual void identify(const QString &userID) = 0;
    virtual void signedOut() = 0;
};

} // namespace ostrel
