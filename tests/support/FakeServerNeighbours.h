#pragma once

// Fakes of everything the server client reaches besides HTTP, installed together for one test.

#include "OstrelKit/Server/Neighbours/ServerNeighbours.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace ostrel::test {

class FakeAuth : public server::AuthClient {
public:
    Uuid generation = Uuid::random();
    QString token = QStringLiteral("test-token");
    int tokenRequests = 0;
    // Runs while the token is handed out (to change the session mid-build).
    std::function<void()> onToken;

    Uuid sessionGeneration() const override { return generation; }
    QCoro::Task<QString> validAccessToken() override;
};

class FakeIdentity : public server::AppIdentity {
public:
    QString url;
    server::ClientIdentity identity{QStringLiteral("linux"), QStringLiteral("release"), 812};
    QString device = QStringLiteral("Test Box");

    QString serverURL() const override { return url; }
    server::ClientIdentity clientIdentity() const override { return identity; }
    QString deviceName() const override { return device; }
};

class FakePolicy : public server::ClientPolicyCenter {
public:
    // When set, every guarded request is refused with ServerError http (status, body).
    std::optional<std::pair<int, QString>> block;
    int guarded = 0;
    std::vector<std::pair<int, QByteArray>> consumed;

    void guardRequest(const TransferRequest &request) override;
    void consume(const QByteArray &body, const TransferReply &response) override;
};

class FakeTelemetry : public server::ProductTelemetry {
public:
    struct Report {
        server::FailureOperation operation;
        std::optional<QString> route;
        QString file;
        unsigned line;
    };
    std::uint64_t currentGeneration = 1;
    bool reportingEnabled = true;
    bool running = true;
    bool errorReportingFlag = true;
    std::vector<std::pair<QString, QVariantMap>> captured;
    std::vector<std::pair<int, QVariantMap>> exceptions;
    std::vector<Report> reports;

    std::uint64_t generation() const override { return currentGeneration; }
    // "/api/..." paths with UUIDs and numbers replaced by "{id}"; none elsewhere.
    std::optional<QString> routeTemplate(const QUrl &url) const override;
    // Transfer failures and decoding errors get codes; cancellations none.
    std::optional<server::FailureDetails> classify(std::exception_ptr error) const override;
    std::optional<QString> eventForRequest(const QString &method, const QString &route) const override;
    void capture(const QString &event, const QVariantMap &properties) override { captured.emplace_back(event, properties); }
    bool flag(const QString &, bool fallback) const override { return errorReportingFlag && fallback; }
    bool analyticsRunning() const override { return running; }
    void captureException(const QString &, int code, const QVariantMap &properties) override
    {
        exceptions.emplace_back(code, properties);
    }
    void report(server::FailureOperation operation, std::exception_ptr error, const std::optional<QString> &route,
                const QString &file, unsigned line) override;

    std::vector<QVariantMap> failures() const;   // the "request_failed" events
};

class FakeOpHub : public server::OpHub {
public:
    std::function<QByteArray(const QByteArray &, server::ReadCacheKind, const QString &)> fold;
    std::int64_t currentGeneration = 0;
    std::int64_t revision = 0;
    std::vector<std::pair<server::ReadCacheKind, QString>> overlays;

    QByteArray overlay(const QByteArray &json, server::ReadCacheKind kind, const QString &id) override;
    std::int64_t generation() const override { return currentGeneration; }
    std::int64_t mutationRevision() const override { return revision; }
};

class FakeSaveHub : public server::SaveHub {
public:
    std::function<QByteArray(const QByteArray &, server::SaveKind)> fold;
    std::vector<server::SaveKind> overlays;
    QByteArray overlayPendingListMeta(const QByteArray &json, server::SaveKind kind) override;
};

class FakeReadCache : public server::ReadCache {
public:
    std::map<std::pair<server::ReadCacheKind, QString>, QByteArray> entries;
    void store(const QByteArray &json, server::ReadCacheKind kind, const QString &id) override
    {
        entries[{kind, id}] = json;
    }
    void forget(server::ReadCacheKind kind, const QString &id) override { entries.erase({kind, id}); }
    std::optional<QByteArray> entry(server::ReadCacheKind kind, const QString &id) const;
};

class FakeWorkPlanning : public server::WorkPlanning {
public:
    std::optional<QString> scope = QStringLiteral("scope-a");
    std::function<void()> onScopeRead;
    std::optional<std::pair<QString, bool>> calendarBlocking;
    std::optional<std::pair<QString, bool>> eventEditing;
    // Throws to refuse a returned session; passes when unset.
    std::function<void(const WorkSessionOut &, const QString &, const QString &)> check;

    std::optional<QString> currentScope() const override;
    void validate(const WorkSessionOut &session, const QString &sessionID, const QString &taskID) const override;
    void setWorkCalendarBlocking(const QString &s, bool enabled) override { calendarBlocking = std::pair(s, enabled); }
    void setCalendarEventEditing(const QString &s, bool enabled) override { eventEditing = std::pair(s, enabled); }
};

// Installs one fake of each neighbour for the life of the object (then installs none).
struct FakeServerNeighbours {
    explicit FakeServerNeighbours(const QUrl &server = QUrl(QStringLiteral("http://127.0.0.1:9")));
    ~FakeServerNeighbours();

    std::shared_ptr<FakeAuth> auth = std::make_shared<FakeAuth>();
    std::shared_ptr<FakeIdentity> identity = std::make_shared<FakeIdentity>();
    std::shared_ptr<FakePolicy> policy = std::make_shared<FakePolicy>();
    std::shared_ptr<FakeTelemetry> telemetry = std::make_shared<FakeTelemetry>();
    std::shared_ptr<FakeOpHub> opHub = std::make_shared<FakeOpHub>();
    std::shared_ptr<FakeSaveHub> saveHub = std::make_shared<FakeSaveHub>();
    std::shared_ptr<FakeReadCache> readCache = std::make_shared<FakeReadCache>();
    std::shared_ptr<FakeWorkPlanning> workPlanning = std::make_shared<FakeWorkPlanning>();

    void install();
};

} // namespace ostrel::test
