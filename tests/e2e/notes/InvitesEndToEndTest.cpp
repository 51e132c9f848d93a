// An invitation sent while its mail cannot go out: Ctrl+I opens the invitations sheet, the
// address is typed and sent, the service's mail route is out of reach so the send waits in the
// outbox across a quit, and the next start delivers it to the stand-in's mail.

#include "Ostrel/App/MainWindow.h"
#include "Ostrel/App/OstrelApp.h"
#include "Ostrel/Invites/InvitesSheet.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/QuietControls.h"
#include "OstrelKit/Sync/OpHub.h"

#include "tests/e2e/notes/ProgramLife.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

const QString kFriend = QStringLiteral("friend@example.com");

TEST(InvitesLife, Run)
{
    const QString step = lifeValue("OSTREL_INVITES_LIFE");
    if (step.isEmpty())
        GTEST_SKIP() << "started by InvitesEndToEnd only";
    ProgramLife life;
    ASSERT_NO_FATAL_FAILURE(life.start(lifeValue("OSTREL_INVITES_EMAIL"), lifeValue("OSTREL_INVITES_PASSWORD"), QSize(1300, 800), false));
    app::MainWindow *window = life.window();
    if (step == QLatin1String("send")) {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_I, Qt::ControlModifier);
        InvitesSheet *sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (sheet = window->findChild<InvitesSheet *>()) != nullptr && sheet->isVisible(); }, 30000))
            << "Ctrl+I did not open the invitations";
        QLineEdit *field = sheet->emailField();
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClicks(field, kFriend, Qt::NoModifier, 15);
        ASSERT_TRUE(waitUntil([&] { return sheet->sendButton()->isEnabled(); }, 20000));
        QTest::mouseClick(sheet->sendButton(), Qt::LeftButton);
        // The mail cannot go out: the send waits in the outbox, the field is free for the next one.
        ASSERT_TRUE(waitUntil([&] { return !OpHub::shared().allPending().empty() && field->text().isEmpty(); }, 60000))
            << sheet->statusLine()->text().toStdString();
        EXPECT_TRUE(sheet->statusLine()->text().contains(kFriend)) << sheet->statusLine()->text().toStdString();
    } else {
        ASSERT_TRUE(waitUntil([] { return OpHub::shared().allPending().empty(); }, 60000)) << "the waiting invitation was not sent";
    }
    life.quit();
}

// ---- the parent ----

TEST(InvitesEndToEnd, AnInvitationSentOfflineReachesTheMailOnTheNextStart)
{
    TempFolder home{false};
    makeLifeHome(home);
    StandInService service(home.file(QStringLiteral("service")));
    ASSERT_TRUE(service.isRunning());
    const StandInAccount account = StandInAccount::signUp(service, QStringLiteral("host@example.com"), QStringLiteral("host password 1"));
    ASSERT_FALSE(account.accessToken.isEmpty());
    const auto environment = [&](const QString &step) {
        QProcessEnvironment env = lifeEnvironment(home, service.baseUrl().toString());
        env.insert(QStringLiteral("OSTREL_INVITES_LIFE"), step);
        env.insert(QStringLiteral("OSTREL_INVITES_EMAIL"), account.email);
        env.insert(QStringLiteral("OSTREL_INVITES_PASSWORD"), account.password);
        return env;
    };

    // Codes can still be made; every mail send loses its connection.
    service.injectFault("POST", QStringLiteral("/api/auth/invites/*"), {{"drop", true}}, 1000);
    runLife(environment(QStringLiteral("send")), QStringLiteral("InvitesLife.Run"), QStringLiteral("send"));
    EXPECT_EQ(service.mail(kFriend).size(), 0);

    service.clearFaults();
    runLife(environment(QStringLiteral("drain")), QStringLiteral("InvitesLife.Run"), QStringLiteral("drain"));
    const QJsonArray mail = service.mail(kFriend);
    ASSERT_EQ(mail.size(), 1) << QJsonDocument(service.mail()).toJson().constData();
}

} // namespace
} // namespace ostrel::test
