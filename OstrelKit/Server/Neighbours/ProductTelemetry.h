#pragma once

// What the server client needs of failure classification and product telemetry.

#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>

#include <cstdint>
#include <exception>
#include <optional>

namespace ostrel::server {

// A classified failure.
struct FailureDetails {
    QString code;
    std::optional<std::int64_t> nativeCode;
};

enum class FailureOperation { responseDecode };

class ProductTelemetry {
public:
    virtual ~ProductTelemetry() = default;

    // Advances whenever telemetry is switched on or off, its identity changes or it is reset.
    virtual std::uint64_t generation() const = 0;
    // The route template of a service URL ("/api/notes/{id}"); none for unknown paths.
    virtual std::optional<QString> routeTemplate(const QUrl &url) const = 0;
    // None for errors that are not reported (cancellations among them).
    virtual std::optional<FailureDetails> classify(std::exception_ptr error) const = 0;
    // The product event a successful request stands for, by wire name.
    virtual std::optional<QString> eventForRequest(const QString &method, const QString &route) const = 0;
    virtual void capture(const QString &event, const QVariantMap &properties) = 0;
    virtual bool flag(const QString &name, bool fallback) const = 0;
    virtual bool analyticsRunning() const = 0;
    virtual void captureException(const QString &domain, int code, const QVariantMap &properties) = 0;
    // A failure of `operation` at the caller's source place; does nothing while reporting is off.
    virtual void report(FailureOperation operation, std::exception_ptr error, const std::optional<QString> &route,
                        const QString &file, unsigned line) = 0;
};

} // namespace ostrel::server
