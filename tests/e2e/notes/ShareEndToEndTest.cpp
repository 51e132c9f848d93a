// The share helper end to end: the program listens for later launches as it does when started,
// the real helper hands it a picture under a hostile name, a link and piped text, the person
// says yes to each, and three notes reach the service. A picture beyond the intake's limit is
// refused by the helper with a message and leaves nothing behind.

#include "Ostrel/App/MainWindow.h"
#include "Ostrel/App/OstrelApp.h"
#include "Ostrel/App/SingleInstance.h"
#include "Ostrel/Design/Dialogs.h"
#include "OstrelKit/Base/Paths.h"
#include "OstrelKit/Saves/SaveHub.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Sync/OpHub.h"

#include "tests/e2e/notes/ProgramLife.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QJsonArray>
#include <QtCore/QProcess>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <gtest/gtest.h>

#include <iostream>

namespace ostrel::test {
namespace {

// The smallest PNG there is.
QByteArray png()
{
    return QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
}

TEST(ShareLife, Run)
{
    if (lifeValue("OSTREL_SHARE_LIFE").isEmpty())
        GTEST_SKIP() << "started by ShareEndToEnd only";
    ProgramLife life;
    ASSERT_NO_FATAL_FAILURE(life.start(lifeValue("OSTREL_SHARE_EMAIL"), lifeValue("OSTREL_SHARE_PASSWORD"), QSize(1300, 800), false));
    app::SingleInstance instance(app::SingleInstance::defaultFolder());
    ASSERT_EQ(instance.claim({QStringLiteral("ostrel")}), app::SingleInstance::Role::primary);
    instance.setHandler([&](const QStringList &arguments) { return life.program().handleArguments(arguments); });

    // The person answers each "Save to Ostrel?" with a click: "Save" while saying yes, else "Cancel".
    QStringList asked;
    bool sayYes = true;
    QTimer answer;
    answer.setInterval(100);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<AppDialogPresentation *>(w); dialog && dialog->isVisible())
                for (auto *button : dialog->findChildren<DialogActionButton *>())
                    if (button->text() == QLatin1String(sayYes ? "Save" : "Cancel")) {
                        QStringList texts;
                        for (const QLabel *label : dialog->findChildren<QLabel *>())
                            texts << label->text();
                        asked << texts.join(QLatin1Char('\n'));
                        QTest::mouseClick(button, Qt::LeftButton);
                    }
    });
    answer.start();

    const QString folder = lifeValue("OSTREL_SHARE_FILES");
    const auto share = [&](const QStringList &args, const QByteArray &piped = {}) {
        QProcess helper;
        helper.setWorkingDirectory(folder);
        helper.start(QStringLiteral(OSTREL_SHARE_BINARY), args);
        EXPECT_TRUE(helper.waitForStarted(10000));
        helper.write(piped);
        helper.closeWriteChannel();
        // The helper waits for the program's answer, which this event loop gives.
        EXPECT_TRUE(waitUntil([&] { return helper.state() == QProcess::NotRunning; }, 30000));
        const QString errors = QString::fromUtf8(helper.readAllStandardError());
        return std::make_pair(helper.exitStatus() == QProcess::NormalExit ? helper.exitCode() : -1, errors);
    };
    const QString inbox = Paths::sharedInboxFolder();
    const auto inboxFiles = [&] { return QDir(inbox).entryList(QDir::Files | QDir::Hidden); };

    const QString hostile = QDir(folder).filePath(QStringLiteral("$(touch pwned); ..\nx.png"));
    {
        QFile file(hostile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(png());
    }
    auto result = share({hostile});
    EXPECT_EQ(result.first, 0) << result.second.toStdString();
    result = share({QStringLiteral("--title"), QStringLiteral("Reading list"), QStringLiteral("https://example.com/read?x=1&y=2")});
    EXPECT_EQ(result.first, 0) << result.second.toStdString();
    result = share({}, "Shared from a pipe\nwith a second line");
    EXPECT_EQ(result.first, 0) << result.second.toStdString();
    ASSERT_TRUE(waitUntil([&] { return asked.size() == 3; }, 30000)) << asked.join(QStringLiteral(" | ")).toStdString();

    // A picture beyond the intake's limit (sparse: almost nothing is written).
    const QString huge = QDir(folder).filePath(QStringLiteral("huge.png"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(png());
        ASSERT_TRUE(file.resize((qint64(64) << 20) + 1));
    }
    const auto before = inboxFiles();
    result = share({huge});
    EXPECT_NE(result.first, 0);
    EXPECT_FALSE(result.second.trimmed().isEmpty()) << "a refusal says why";
    EXPECT_EQ(inboxFiles(), before) << "a refused picture leaves nothing in the inbox";
    QTest::qWait(500);
    EXPECT_EQ(asked.size(), 3) << "a refused picture asks nobody";

    // With the question unanswered, one launch's links are bounded, and a share past the full
    // queue exits with a message and leaves no copy behind.
    answer.stop();
    QStringList flood{QStringLiteral("ostrel")};
    for (int i = 0; i < app::OstrelApp::kMaxLinksPerLaunch + 4; ++i)
        flood << QStringLiteral("ostrel://capture?text=waiting%1").arg(i);
    EXPECT_EQ(life.program().handleArguments(flood), Strings::App::ostrelTakesUpTo16Links(4));
    const QString picture = QDir(folder).filePath(QStringLiteral("picture.png"));
    {
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(png());
    }
    result = share({picture});
    EXPECT_NE(result.first, 0);
    EXPECT_TRUE(result.second.contains(Strings::App::tooManySharesAreWaiting())) << result.second.toStdString();
    EXPECT_EQ(inboxFiles(), before);

    // Every waiting one answered Cancel, then a picture answered Cancel: no note, no copy left.
    sayYes = false;
    answer.start();
    ASSERT_TRUE(waitUntil([&] { return asked.size() == 3 + app::OstrelApp::kMaxLinksPerLaunch; }, 30000));
    result = share({QStringLiteral("--title"), QStringLiteral("Not this one"), picture});
    EXPECT_EQ(result.first, 0) << result.second.toStdString();
    ASSERT_TRUE(waitUntil([&] { return asked.size() == 4 + app::OstrelApp::kMaxLinksPerLaunch; }, 30000));
    EXPECT_TRUE(waitUntil([&] { return inboxFiles() == before; }, 5000)) << inboxFiles().join(',').toStdString();

    // Everything reaches the service; the inbox is emptied once the picture's note is kept.
    ASSERT_TRUE(waitUntil([] { return OpHub::shared().allPending().empty() && !SaveHub::shared().isSaving()
                                            && SaveHub::shared().pendingIDs(SaveHub::Kind::note).isEmpty(); }, 60000));
    EXPECT_TRUE(waitUntil([&] { return inboxFiles().isEmpty(); }, 20000)) << inboxFiles().join(',').toStdString();
    answer.stop();
    life.quit();
}

// ---- the parent ----

TEST(ShareEndToEnd, APictureALinkAndTextBecomeNotesAndAHugeFileIsRefused)
{
    TempFolder home{false};
    makeLifeHome(home);
    StandInService service(home.file(QStringLiteral("service")));
    ASSERT_TRUE(service.isRunning());
    const StandInAccount account = StandInAccount::signUp(service, QStringLiteral("share@example.com"), QStringLiteral("share password 1"));
    ASSERT_FALSE(account.accessToken.isEmpty());
    const QString files = home.file(QStringLiteral("files"));
    QDir().mkpath(files);
    QProcessEnvironment env = lifeEnvironment(home, service.baseUrl().toString());
    env.insert(QStringLiteral("OSTREL_SHARE_LIFE"), QStringLiteral("1"));
    env.insert(QStringLiteral("OSTREL_SHARE_EMAIL"), account.email);
    env.insert(QStringLiteral("OSTREL_SHARE_PASSWORD"), account.password);
    env.insert(QStringLiteral("OSTREL_SHARE_FILES"), files);
    runLife(env, QStringLiteral("ShareLife.Run"), QStringLiteral("share"));

    QStringList bodies;
    for (const QJsonValue &v : callService("GET", QUrl(service.baseUrl().toString() + QStringLiteral("/api/notes")), account.accessToken).toArray())
        bodies << callService("GET", QUrl(service.baseUrl().toString() + QStringLiteral("/api/notes/") + v.toObject().value(QStringLiteral("id")).toString()),
                              account.accessToken)
                      .toObject()
                      .value(QStringLiteral("body_md"))
                      .toString();
    const auto has = [&](const QString &part) {
        return std::any_of(bodies.begin(), bodies.end(), [&](const QString &body) { return body.contains(part); });
    };
    const std::string all = bodies.join(QStringLiteral("\n---\n")).toStdString();
    EXPECT_EQ(bodies.size(), 3) << all;
    // The picture's note points at the uploaded image (or the local one before the upload).
    EXPECT_TRUE(has(QStringLiteral("![](ostrel-remote://images/")) || has(QStringLiteral("![](ostrel-image://"))) << all;
    EXPECT_TRUE(has(QStringLiteral("https://example.com/read?x=1&y=2"))) << all;
    EXPECT_TRUE(has(QStringLiteral("Shared from a pipe\nwith a second line"))) << all;
    // Nothing the hostile name held was run.
    QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        EXPECT_FALSE(it.next().endsWith(QStringLiteral("/pwned"))) << it.filePath().toStdString();
}

} // namespace
} // namespace ostrel::test
