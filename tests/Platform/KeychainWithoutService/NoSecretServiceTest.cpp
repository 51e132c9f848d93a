#include "OstrelKit/Auth/AuthFailureReport.h"
#include "OstrelKit/Auth/CleanupError.h"
#include "OstrelKit/Auth/Keychain.h"
#include "OstrelKit/Base/Coro.h"
#include "Platform/Keychain/SecretServiceStore.h"
#include "tests/support/DBusSession.h"

#include <gtest/gtest.h>
#include <vector>

using namespace ostrel;

// A session bus on which no Secret Service runs (and none can be started): every operation
// fails, is reported, and nothing is kept anywhere else.
TEST(NoSecretService, EveryOperationFailsAndIsReported)
{
    test::DBusSession bus(false);
    Keychain::setStore(std::make_shared<SecretServiceStore>());
    std::vector<AuthFailure> reports;
    setAuthFailureSink([&](const AuthFailure &f) { reports.push_back(f); });

    EXPECT_FALSE(Keychain::save(QStringLiteral("secret-value"), QStringLiteral("svc"), QStringLiteral("acc")));
    EXPECT_EQ(Keychain::read(QStringLiteral("svc"), QStringLiteral("acc")), std::nullopt);
    Keychain::remove(QStringLiteral("svc"), QStringLiteral("acc"));
    EXPECT_THROW(Keychain::deleteAll(QStringLiteral("svc")), PurgeExecutor::CleanupError);

    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].operation, AuthFailureOperation::TokenWrite);
    EXPECT_EQ(reports[1].operation, AuthFailureOperation::TokenRead);
    EXPECT_EQ(reports[2].operation, AuthFailureOperation::TokenWrite);
    for (const auto &r : reports)
        EXPECT_FALSE(r.error.contains(QStringLiteral("secret-value")));

    // Once asked, the desktop has no Secret Service: an account purge has nothing to wipe there
    // (refusing would refuse every sign-in), while nothing is kept in it either.
    ASSERT_EQ(runTask(Keychain::checked()), Keychain::State::unavailable);
    EXPECT_NO_THROW(Keychain::deleteAll(QStringLiteral("svc")));
    EXPECT_FALSE(Keychain::save(QStringLiteral("secret-value"), QStringLiteral("svc"), QStringLiteral("acc")));
    reports.clear();

    // Without any store installed it is the same refusal.
    Keychain::setStore({});
    EXPECT_FALSE(Keychain::save(QStringLiteral("x"), QStringLiteral("svc"), QStringLiteral("acc")));
    setAuthFailureSink({});
}
