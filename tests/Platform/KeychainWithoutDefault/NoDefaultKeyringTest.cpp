// A Secret Service with no keyring yet (a new user's first desktop session, before anything made
// the login keyring): the keychain says so, keeps nothing, and the purge a sign-in runs still
// goes through without a prompt. A program of its own: the Secret Service client keeps its
// first bus for the process.

#include "OstrelKit/Auth/CleanupError.h"
#include "OstrelKit/Auth/Keychain.h"
#include "OstrelKit/Base/Coro.h"
#include "Platform/Keychain/SecretServiceStore.h"
#include "tests/support/SecretServiceSession.h"

#include <gtest/gtest.h>

using namespace ostrel;

TEST(NoDefaultKeyring, NothingIsKeptAndThePurgeStillGoesThrough)
{
    test::SecretServiceSession session(false);
    Keychain::setStore(std::make_shared<SecretServiceStore>());
    EXPECT_EQ(runTask(Keychain::checked()), Keychain::State::missing);

    EXPECT_FALSE(Keychain::save(QStringLiteral("secret"), QStringLiteral("svc"), QStringLiteral("acc")));
    EXPECT_EQ(Keychain::read(QStringLiteral("svc"), QStringLiteral("acc")), std::nullopt);
    EXPECT_NO_THROW(Keychain::deleteAll(QStringLiteral("svc")));
    Keychain::setStore({});
}
