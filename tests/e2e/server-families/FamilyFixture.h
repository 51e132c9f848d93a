#pragma once

// One stand-in per test suite, a fresh account per test (its own bearer token), and the real
// ServerClient wired to the stand-in with fakes of its other neighbours.

#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Server/ServerClient.h"
#include "tests/e2e/service-data/DataRoutes.h"
#include "tests/support/FakeServerNeighbours.h"
#include "tests/support/StandInService.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <gtest/gtest.h>

#include <memory>

namespace ostrel::test {

class FamilyFixture {
public:
    static void startService() { s_service = new StandInService(); }
    static void stopService()
    {
        delete s_service;
        s_service = nullptr;
    }

    FamilyFixture()
        : fakes(service().baseUrl()),
          email(QStringLiteral("user-%1@example.test").arg(++s_accounts)),
          token(DataRoutes::signIn(service(), email)),
          raw(service(), token)
    {
        fakes.auth->token = QString::fromLatin1(token);
        service().clearFaults();
        service().request("DELETE", QStringLiteral("/__test__/requests"));
    }
    ~FamilyFixture() { ServerClient::setTimeoutCeiling(std::nullopt); }

    static StandInService &service() { return *s_service; }

    // Opens a further session of this test's account (each test signs up an account of its own);
    // returns the address, so the test can open more sessions with DataRoutes::signIn.
    QString signIn()
    {
        token = DataRoutes::signIn(service(), email);
        raw.setToken(token);
        fakes.auth->token = QString::fromLatin1(token);
        return email;
    }

    // Requests the stand-in saw with this method and path (query aside) since the test began.
    int requestsTo(const QByteArray &method, const QString &path)
    {
        int count = 0;
        for (const QJsonValue &value : service().receivedRequests()) {
            const QJsonObject request = value.toObject();
            const QString target = request.value(QStringLiteral("target")).toString();
            if (request.value(QStringLiteral("method")).toString() == QLatin1String(method)
                && target.section(QLatin1Char('?'), 0, 0) == path)
                ++count;
        }
        return count;
    }

    long long inboxId()
    {
        for (const Json &list : raw.send("GET", QStringLiteral("/api/task-lists")).json()) {
            if (list["system_key"] == "inbox")
                return list["id"].get<long long>();
        }
        return -1;
    }

    FakeServerNeighbours fakes;
    QString email;
    QByteArray token;
    DataRoutes raw;
    ServerClient client;

private:
    static inline StandInService *s_service = nullptr;
    static inline int s_accounts = 0;
};

} // namespace ostrel::test
