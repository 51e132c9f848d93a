/*
 * Replaces the network, the saved session, the secret store and telemetry with objects in memory,
 * so that authentication code can run without any real service. A test sets plain fields to script
 * answers and failures, hands the fake to the code under test and later reads the recorded calls
 * from the same object. Calls are counted before any wait or failure, so the counters show
 * attempts and not successes. Nothing here is locked, and a fake has to outlive the tasks that
 * still use it.
 */
#pragma once

// Small fakes for the authentication client: a scripted transport, a session store in memory,
// a secret store in memory, and a telemetry recorder.

#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Auth/AuthTelemetry.h"
#include "OstrelKit/Auth/SecretStore.h"
#include "OstrelKit/Base/Coro.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <deque>
#include <functional>
#include <map>

namespace ostrel::test {

struct FakeTransport {
    struct Seen {
        TransferRequest request;
    };
    // Answers by path; the default answers 404.
    std::function<TransferReply(const TransferRequest &)> answer = [](const TransferRequest &) {
        return TransferReply{404, {}, {}, {}};
    };
    // At zero the reply is ready without a suspension. Above zero each request waits on a timer,
    // so an event loop has to run before it can finish.
    std::chrono::milliseconds delay{0};
    std::vector<TransferRequest> seen;
    int inFlight = 0;   // requests still waiting out `delay`

    // Compares the path alone, so requests for /a and /a?x=1 both count towards "/a". Each
    // comparison adds 0 or 1.
    int count(const QString &path) const
    {
        int n = 0;
        for (const auto &r : seen)
            n += r.url.path() == path;
        return n;
    }
    // A body that is not a JSON object comes out as an empty object, not as an error.
    QJsonObject body(const TransferRequest &r) const { return QJsonDocument::fromJson(r.body).object(); }

    AuthClient::Transport transport()
    {
        // This lambda is not a coroutine itself. run() receives everything as parameters, which
        // live in its own frame, so a suspended request does not depend on this closure, only on
        // the FakeTransport behind `self`.
        return [this](TransferRequest request, CancellationToken cancellation) -> QCoro::Task<TransferReply> {
            return run(this, std::move(request), std::move(cancellation));
        };
    }

private:
    static QCoro::Task<TransferReply> run(FakeTransport *self, TransferRequest request, CancellationToken cancellation)
    {
        // Recorded before the wait, so a test can see a request that is still in flight or is
        // cancelled later.
        self->seen.push_back(request);
        if (self->delay.count() > 0) {
            ++self->inFlight;
            co_await QCoro::sleepFor(self->delay);
            --self->inFlight;
        }
        // Checked after the wait, once inFlight is back down. With a delay of 20 ms, a
        // cancellation at 5 ms shows only at 20 ms: the request stays in `seen`, but `answer` is
        // not called for it.
        cancellation.throwIfCancelled();
        // `answer` is looked up here, so a function swapped in during the delay decides the reply.
        co_return self->answer(request);
    }
};

inline TransferReply json(int status, const QByteArray &body)
{
    return TransferReply{status, {{"Content-Type", "application/json"}}, body, {}};
}

inline QByteArray pairJson(const QString &access, const QString &refresh, const QString &user = QStringLiteral("u1"))
{
    QJsonObject o{{QStringLiteral("access_token"), access},
                  {QStringLiteral("refresh_token"), refresh},
                  {QStringLiteral("email"), QStringLiteral("a@example.com")},
                  {QStringLiteral("display_name"), QStringLiteral("A")}};
    // An empty user leaves the key out altogether, which is a different reply from one that
    // carries an empty user_id.
    if (!user.isEmpty())
        o.insert(QStringLiteral("user_id"), user);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

class MemoryStorage final : public SessionTokenStorage {
public:
    std::optional<TokenStore::Stored> stored;
    bool failLoad = false;
    bool failSave = false;
    std::optional<TokenStore::Stored> load() override
    {
        if (failLoad)
            throw TokenStore::Error("unreadable");
        return stored;
    }
    void save(const TokenStore::Stored &s) override
    {
        // Throws before the assignment, so a failed save keeps the session that was stored
        // earlier.
        if (failSave)
            throw TokenStore::Error("disk full");
        stored = s;
    }
    void clear() override { stored.reset(); }
};

class MemorySecretStore final : public SecretStore {
public:
    std::map<std::pair<QString, QString>, QByteArray> items;
    bool refuseWrites = false;
    // Includes refused writes, just as `reads` includes lookups that find nothing.
    int writes = 0;
    int reads = 0;
    // The state question: answered at once (with `answer`) unless held for answerCheck.
    State answer = State::ready;
    bool holdCheck = false;
    int checks = 0;
    StateCallback heldCheck;
    void checkState(StateCallback done) override
    {
        ++checks;
        if (holdCheck)
            heldCheck = std::move(done);
        else
            done(answer, {});
    }
    void answerCheck(State state, const QString &message = {})
    {
        // The callback is moved out before it runs, so it may call checkState again and have the
        // new callback held without losing it. With nothing held this does nothing.
        if (heldCheck)
            std::exchange(heldCheck, nullptr)(state, message);
    }
    Outcome store(const QString &s, const QString &a, const QByteArray &d) override
    {
        ++writes;
        if (refuseWrites)
            return {Status::Failed, QStringLiteral("locked"), std::nullopt};
        items[{s, a}] = d;
        return {};
    }
    Outcome read(const QString &s, const QString &a) override
    {
        ++reads;
        auto it = items.find({s, a});
        if (it == items.end())
            return {Status::NotFound, {}, std::nullopt};
        return {Status::Ok, {}, it->second};
    }
    Outcome remove(const QString &s, const QString &a) override
    {
        return items.erase({s, a}) ? Outcome{} : Outcome{Status::NotFound, {}, std::nullopt};
    }
    // Removes at most one item of `s` per call and returns at once, because erasing ends the
    // validity of the iterator. A caller that wants them all gone repeats the call until it gets
    // NotFound: two items take three calls.
    Outcome removeSome(const QString &s) override
    {
        for (auto it = items.begin(); it != items.end(); ++it)
            if (it->first.first == s) {
                items.erase(it);
                return {};
            }
        return {Status::NotFound, {}, std::nullopt};
    }
};

class RecordingTelemetry final : public AuthTelemetry {
public:
    std::uint64_t currentScope = 1;
    std::vector<std::pair<QString, QVariantMap>> events;
    std::vector<std::int64_t> exceptions;
    std::uint64_t scope() const override { return currentScope; }
    // Paths under /api/ are their own template; others have none.
    std::optional<QString> routeTemplate(const QUrl &url) const override
    {
        if (url.path().startsWith(QLatin1String("/api/")))
            return url.path();
        return std::nullopt;
    }
    std::optional<QString> eventFor(const QString &, const QString &route) const override
    {
        if (route == QLatin1String("/api/auth/login"))
            return QStringLiteral("login_request");
        return std::nullopt;
    }
    // Gives the same fixed answer whatever the exception is, so a test can compare against known
    // values.
    std::optional<Classified> classify(std::exception_ptr) const override
    {
        return Classified{QStringLiteral("network_connection"), -1004};
    }
    bool isFeatureFlagEnabled(const QString &, bool fallback) const override { return fallback; }
    void record(const QString &event, const QVariantMap &properties) override { events.push_back({event, properties}); }
    void reportException(const QString &, std::int64_t code, const QVariantMap &) override { exceptions.push_back(code); }
    void identify(const QString &) override {}
    void signedOut() override {}
    // Keeps the order of recording and repeats an event that was recorded twice.
    QStringList names() const
    {
        QStringList out;
        for (const auto &e : events)
            out << e.first;
        return out;
    }
};

} // namespace ostrel::test
