// The program's scroll memory follows its signed-in account, in a process of its own against the
// stand-in: places are kept under the account signed in, nothing is kept once it signs out, and
// the next account finds none of the first one's places.

#include "Ostrel/Design/SessionScroll.h"
#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Calendar/WorkSessionScope.h"
#include "tests/e2e/notes/ProgramLife.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"

#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

TEST(ScrollMemoryLife, Run)
{
    const QString first = lifeValue("OSTREL_SCROLL_FIRST_EMAIL");
    if (first.isEmpty())
        GTEST_SKIP() << "started by ScrollMemoryEndToEnd only";
    const QString password = lifeValue("OSTREL_SCROLL_PASSWORD");
    ProgramLife life;
    ASSERT_NO_FATAL_FAILURE(life.start(first, password, {1100, 800}, false));
    SessionScrollMemory &memory = SessionScrollMemory::shared();
    const std::optional<QString> firstScope = WorkSessionScope::current();
    ASSERT_TRUE(firstScope);

    // Signed in: a place is kept under the account.
    const QString context = QStringLiteral("notes:document:n1");
    const auto key = memory.key(context);
    ASSERT_TRUE(key) << "the signed-in program keeps no places";
    EXPECT_EQ(key->owner, *firstScope);
    memory.store(*key, SessionScrollMemory::Position{QPointF(0, 640), std::nullopt, 0});
    ASSERT_TRUE(memory.position(*key));
    EXPECT_EQ(memory.position(*key)->offset.y(), 640);

    // Signed out: nothing is kept, and what was is gone.
    AuthClient::shared().signOutLocally(std::nullopt);
    ASSERT_FALSE(AuthClient::shared().isSignedIn());
    EXPECT_FALSE(memory.key(context)) << "the signed-out program keeps places";
    EXPECT_FALSE(memory.position(*key));

    // Signed in again: the same account finds its place gone; another account is another owner.
    runTask(AuthClient::shared().login(first, password));
    ASSERT_TRUE(AuthClient::shared().isSignedIn());
    const auto again = memory.key(context);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->owner, *firstScope);
    EXPECT_FALSE(memory.position(*again)) << "a place outlived the sign-out";
    AuthClient::shared().signOutLocally(std::nullopt);
    runTask(AuthClient::shared().login(lifeValue("OSTREL_SCROLL_SECOND_EMAIL"), password));
    ASSERT_TRUE(AuthClient::shared().isSignedIn());
    const auto second = memory.key(context);
    ASSERT_TRUE(second);
    EXPECT_NE(second->owner, *firstScope);
    EXPECT_EQ(second->owner, WorkSessionScope::current().value_or(QString()));
    EXPECT_FALSE(memory.position(*second));
    life.quit();
}

TEST(ScrollMemoryEndToEnd, PlacesAreKeptPerSignedInAccount)
{
    TempFolder home{false};
    makeLifeHome(home);
    StandInService service(home.file(QStringLiteral("service")));
    ASSERT_TRUE(service.isRunning());
    const QString password = QStringLiteral("scroll password 1");
    const StandInAccount first = StandInAccount::signUp(service, QStringLiteral("ada@example.com"), password);
    const StandInAccount second = StandInAccount::signUp(service, QStringLiteral("alan@example.com"), password);
    QProcessEnvironment env = lifeEnvironment(home, service.baseUrl().toString());
    env.insert(QStringLiteral("OSTREL_SCROLL_FIRST_EMAIL"), first.email);
    env.insert(QStringLiteral("OSTREL_SCROLL_SECOND_EMAIL"), second.email);
    env.insert(QStringLiteral("OSTREL_SCROLL_PASSWORD"), password);
    runLife(env, QStringLiteral("ScrollMemoryLife.Run"), QStringLiteral("scroll"));
}

} // namespace
} // namespace ostrel::test
