// A meeting of the service's calendars that starts now: soon after the program starts, the
// floating "meeting starting" card names it, and its close button puts it away.

#include "Ostrel/App/MainWindow.h"
#include "Ostrel/App/OstrelApp.h"
#include "Ostrel/Recording/RecordNudge.h"
#include "Ostrel/Design/NotificationCard.h"

#include "tests/e2e/notes/ProgramLife.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

// Runs in a child process: starts the application with the account the parent made, waits for the
// floating card that names the seeded meeting, then closes it with a click. Without its variable
// it skips, as it would have no account to use.
TEST(NudgeLife, Run)
{
    if (lifeValue("OSTREL_NUDGE_LIFE").isEmpty())
        GTEST_SKIP() << "started by NudgeEndToEnd only";
    ProgramLife life;
    ASSERT_NO_FATAL_FAILURE(life.start(lifeValue("OSTREL_NUDGE_EMAIL"), lifeValue("OSTREL_NUDGE_PASSWORD"), QSize(1300, 800), false));
    app::RecordNudge &nudge = app::RecordNudge::shared();
    NotificationCard *card = nullptr;
    // Panel and card are looked up again on each try, because the panel may not exist yet or may
    // still be hidden. The title must match the one the parent seeds, so a card about something
    // else does not count.
    ASSERT_TRUE(waitUntil([&] {
        card = nudge.panel() && nudge.panel()->isVisible() ? nudge.panel()->findChild<NotificationCard *>() : nullptr;
        return card && card->content().context == QLatin1String("Design review");
    }, 60000)) << "no nudge for the meeting starting now";
    EXPECT_EQ(card->presentation(), NotificationCardPresentation::screenLevel);
    // Found by its object name, so renaming the button in the card breaks this test.
    auto *close = card->findChild<QAbstractButton *>(QStringLiteral("notification.dismiss"));
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !nudge.panel()->isVisible(); }, 10000));
    life.quit();
}

// ---- the parent ----

TEST(NudgeEndToEnd, AMeetingStartingNowRaisesTheFloatingCard)
{
    // Declared before the service, so the folder outlasts it.
    TempFolder home{false};
    makeLifeHome(home);
    StandInService service(home.file(QStringLiteral("service")));
    ASSERT_TRUE(service.isRunning());
    const StandInAccount account = StandInAccount::signUp(service, QStringLiteral("nudge@example.com"), QStringLiteral("nudge password 1"));
    ASSERT_FALSE(account.accessToken.isEmpty());
    // Started a few seconds ago: the first minute of the meeting is when it nudges.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Seeded before the program starts, so the event is there on its first look. With now at
    // 10:00:05 the meeting runs from 10:00:00 to 10:30:05, which leaves about 55 seconds of its
    // first minute for the start.
    service.seed(QStringLiteral("calendar_events"),
                 QJsonArray{QJsonObject{{"id", 7001},
                                        {"title", "Design review"},
                                        {"starts_at", now.addSecs(-5).toString(Qt::ISODate)},
                                        {"ends_at", now.addSecs(1800).toString(Qt::ISODate)},
                                        {"is_all_day", false}}},
                 account.userID);
    // The child learns the server and the account from these variables alone.
    QProcessEnvironment env = lifeEnvironment(home, service.baseUrl().toString());
    env.insert(QStringLiteral("OSTREL_NUDGE_LIFE"), QStringLiteral("1"));
    env.insert(QStringLiteral("OSTREL_NUDGE_EMAIL"), account.email);
    env.insert(QStringLiteral("OSTREL_NUDGE_PASSWORD"), account.password);
    runLife(env, QStringLiteral("NudgeLife.Run"), QStringLiteral("nudge"));
}

} // namespace
} // namespace ostrel::test
