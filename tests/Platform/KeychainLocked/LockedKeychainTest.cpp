// A keyring that is locked (a desktop locks it at screen lock or restart): the keychain asks
// whether it can be used without waiting and without a prompt, says so once, and leaves it alone.
// A program of its own: the Secret Service client keeps its first bus for the process.

#include "OstrelKit/Auth/Keychain.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "Platform/Keychain/SecretServiceStore.h"
#include "tests/support/SecretServiceSession.h"

#include <gtest/gtest.h>

using namespace ostrel;

TEST(LockedKeychain, ItIsAskedOnceWithoutAPromptAndThenLeftAlone)
{
    test::SecretServiceSession session;
    Keychain::setStore(std::make_shared<SecretServiceStore>());
    ASSERT_EQ(runTask(Keychain::checked()), Keychain::State::ready);
    ASSERT_TRUE(Keychain::save(QStringLiteral("kept"), QStringLiteral("svc"), QStringLiteral("acc")));

    ASSERT_TRUE(session.lockLoginKeyring());
    // The next start of the program.
    Keychain::setStore(std::make_shared<SecretServiceStore>());
    EXPECT_EQ(Keychain::state(), Keychain::State::unknown);
    int announced = 0;
    ScopedObserver observer(NotificationCenter::defaultCenter(), QString::fromLatin1(Keychain::kStateChanged),
                            [&](const Notification &) { ++announced; });
    EXPECT_EQ(runTask(Keychain::checked()), Keychain::State::locked);
    EXPECT_EQ(runTask(Keychain::checked()), Keychain::State::locked);
    EXPECT_EQ(announced, 1);

    // Nothing is asked of it now (an unlock prompt would hold the caller), and nothing is kept
    // anywhere else.
    EXPECT_EQ(Keychain::read(QStringLiteral("svc"), QStringLiteral("acc")), std::nullopt);
    EXPECT_FALSE(Keychain::save(QStringLiteral("other"), QStringLiteral("svc"), QStringLiteral("acc")));
    Keychain::setStore({});
}
