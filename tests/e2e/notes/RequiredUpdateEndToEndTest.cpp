// The required-update gate from end to end: a person types a note, the service starts refusing
// this build (426 with a policy that needs a newer one), the gate comes up over the window with
// what was typed already in the save outbox on disk, and "Check again" after the service lifted
// the requirement clears it; the typed text then reaches the service.

#include "Ostrel/App/AppDelegate.h"
#include "Ostrel/App/MainWindow.h"
#include "Ostrel/App/OstrelApp.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Editor/EditorPageView.h"
#include "Ostrel/Editor/VeskEditorCoordinator.h"
#include "Ostrel/EditorWeb/EditorWebView.h"
#include "Ostrel/EditorWeb/VeskEditor.h"
#include "Ostrel/Notes/NotesListColumn.h"
#include "Ostrel/NotesWeb/NotesPage.h"
#include "Ostrel/AppWeb/WebSectionPages.h"
#include "Ostrel/App/WindowContent.h"
#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Base/Coro.h"

#include "tests/e2e/notes/ProgramLife.h"
#include "tests/support/ChildTest.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/SecretServiceSession.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QEventLoop>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

QString gateValue(const char *name) { return qEnvironmentVariable(name); }

// The stand-in's answers, set from inside the life as the service would change its mind.
int gateControl(const QByteArray &method, const QString &path, const QJsonObject &body = {})
{
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(gateValue("OSTREL_GATE_SERVER") + path)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = manager.sendCustomRequest(request, method, body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson());
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return status;
}

QJsonObject gatePolicy(int revision, int linuxMinimum)
{
    QJsonObject platforms;
    if (linuxMinimum > 0)
        platforms.insert(QStringLiteral("linux"), QJsonObject{{"minimum_build", linuxMinimum}, {"recommended_build", 0},
                                                              {"update_url", "https://ostrel.com/download"},
                                                              {"message", "This version of Ostrel is no longer supported."}});
    return QJsonObject{{"revision", revision}, {"platforms", platforms}, {"disabled_features", QJsonArray()}};
}

// The text of the note waiting in the save outbox on disk.
QString savedOutbox(const QString &noteID)
{
    QDirIterator it(gateValue("XDG_DATA_HOME"), {QStringLiteral("pending-saves.json")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QJsonValue &v : QJsonDocument::fromJson(file.readAll()).array())
            if (v.toObject().value(QStringLiteral("id")).toString() == noteID)
                return v.toObject().value(QStringLiteral("content")).toString();
    }
    return {};
}

TEST(RequiredUpdateLife, Run)
{
    if (gateValue("OSTREL_GATE_SERVER").isEmpty())
        GTEST_SKIP() << "started by RequiredUpdateEndToEnd only";
    DesignSystem::install(*qApp);
    installNotesSection();
    app::OstrelApp program;
    program.start();
    bool ended = false;
    program.delegate().hooks().terminate = [&ended] { ended = true; };
    runTask(AuthClient::shared().login(gateValue("OSTREL_GATE_EMAIL"), gateValue("OSTREL_GATE_PASSWORD")));
    ASSERT_TRUE(AuthClient::shared().isSignedIn());
    app::MainWindow *window = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *main = qobject_cast<app::MainWindow *>(w); main && main->shell())
                window = main;
        return window != nullptr;
    }, 20000));
    window->resize(1300, 800);
    window->show();
    window->shell()->state().switchSection(AppSection::notes);
    NotesPage *page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = window->findChild<NotesPage *>()) != nullptr && page->isVisible(); }, 20000));
    VeskEditor *editor = page->editor();
    ASSERT_TRUE(waitUntil([&] { return editor->coordinator()->ready(); }, 60000));

    QTest::mouseClick(page->listColumn()->newNoteButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->model().selection().has_value() && page->model().body().has_value(); }, 20000));
    ASSERT_TRUE(waitUntil([&] { return editor->coordinator()->generation() >= 1; }, 20000));
    runTask(editor->webView()->pageView()->evaluateAwaited(QStringLiteral("window.vesk.editor.commands.focus('end')")));
    QTest::qWait(200);
    QWidget *input = editor->webView()->focusProxy();
    ASSERT_NE(input, nullptr);
    QTest::keyClicks(input, QStringLiteral("Budget review"), Qt::NoModifier, 15);
    QTest::keyClick(input, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return page->model().body()->contains(QStringLiteral("Budget review")); }, 20000));

    // From now on the service refuses this build for the note's saves. Only the saves: were any
    // other request refused first (the program's own polls come at any moment), the gate could
    // rise before a new key reached the editor, with nothing unsent and so nothing in the outbox.
    const QString id = *page->model().selection();
    ASSERT_EQ(gateControl("POST", QStringLiteral("/__test__/faults"),
                          {{"method", "PATCH"}, {"path", QStringLiteral("/api/notes/") + id}, {"count", 1000}, {"status", 426},
                           {"body", QJsonObject{{"detail", QJsonObject{{"policy", gatePolicy(5, 999999999)}}}}}}),
              204);
    // Still typing: the next save is refused and the gate comes up over the window.
    QTest::keyClicks(input, QStringLiteral("figures from the offline draft"), Qt::NoModifier, 15);
    QPointer<QWidget> gate;
    ASSERT_TRUE(waitUntil([&] {
        gate = window->findChild<QWidget *>(QStringLiteral("ostrel.required-update"));
        return gate && gate->isVisible();
    }, 30000)) << "the gate never came up";
    // The gate ends the typing at the refused save; everything typed until then is on disk before
    // anything else happens. Keys already sent may still be reaching the page when the gate shows,
    // so the text is read again on every look until the outbox on disk holds the same.
    const auto typed = [&] { return page->model().body().value_or(QString()); };
    ASSERT_TRUE(waitUntil([&] { return savedOutbox(id) == typed(); }, 60000))
        << savedOutbox(id).toStdString() << "\n" << typed().toStdString();
    const QString kept = typed();
    ASSERT_TRUE(kept.startsWith(QStringLiteral("Budget review"))) << kept.toStdString();
    EXPECT_FALSE(input->isEnabled() && input->hasFocus()) << "the editor still takes keys under the gate";

    // The service lifts the requirement; "Check again" reads the new policy and the gate goes.
    ASSERT_EQ(gateControl("DELETE", QStringLiteral("/__test__/faults")), 204);
    ASSERT_EQ(gateControl("POST", QStringLiteral("/__test__/faults"),
                          {{"method", "GET"}, {"path", "/api/client-policy"}, {"count", 1000}, {"status", 200}, {"body", gatePolicy(6, 0)}}),
              204);
    auto *check = gate->findChild<QPushButton *>(QStringLiteral("ostrel.required-update.check"));
    ASSERT_NE(check, nullptr);
    if (!check->isVisible()) {
        auto *help = gate->findChild<QAbstractButton *>(QStringLiteral("ostrel.required-update.help"));
        ASSERT_NE(help, nullptr);
        QTest::mouseClick(help, Qt::LeftButton);
    }
    ASSERT_TRUE(waitUntil([&] { return check->isVisible(); }, 20000));
    QTest::mouseClick(check, Qt::LeftButton);
    // The screen goes away with the requirement.
    ASSERT_TRUE(waitUntil([&] { return !gate || !gate->isVisible(); }, 20000)) << "the gate stayed after the requirement was lifted";

    // The kept text reaches the service.
    QNetworkAccessManager manager;
    const auto serviceBody = [&] {
        QNetworkRequest request{QUrl(gateValue("OSTREL_GATE_SERVER") + QStringLiteral("/api/notes/") + id)};
        request.setRawHeader("Authorization", "Bearer " + gateValue("OSTREL_GATE_TOKEN").toUtf8());
        QNetworkReply *reply = manager.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QString body = QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("body_md")).toString();
        reply->deleteLater();
        return body;
    };
    EXPECT_TRUE(waitUntil([&] { return serviceBody() == kept; }, 30000))
        << serviceBody().toStdString();

    program.delegate().requestQuit();
    ASSERT_TRUE(waitUntil([&] { return ended; }, 20000));
}

// ---- the parent ----

TEST(RequiredUpdateEndToEnd, TheGateComesUpWhileTypingKeepsTheTextAndCheckAgainClearsIt)
{
    TempFolder home{false};
    for (const char *name : {"data", "config", "cache", "state", "runtime"})
        QDir().mkpath(home.file(QString::fromLatin1(name)));
    QFile::setPermissions(home.file(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir().mkpath(home.file(QStringLiteral("service")));
    StandInService service(home.file(QStringLiteral("service")));
    ASSERT_TRUE(service.isRunning());
    const StandInAccount account = StandInAccount::signUp(service, QStringLiteral("gate@example.com"), QStringLiteral("gate password 1"));
    ASSERT_FALSE(account.accessToken.isEmpty());

    QProcess child;
    QProcessEnvironment env = lifeEnvironment(home, service.baseUrl().toString());
    env.remove(QStringLiteral("OSTREL_TEST_RUN"));
    env.insert(QStringLiteral("OSTREL_GATE_SERVER"), service.baseUrl().toString());
    env.insert(QStringLiteral("OSTREL_GATE_EMAIL"), account.email);
    env.insert(QStringLiteral("OSTREL_GATE_PASSWORD"), account.password);
    env.insert(QStringLiteral("OSTREL_GATE_TOKEN"), account.accessToken);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=RequiredUpdateLife.Run")});
    ASSERT_TRUE(child.waitForFinished(240000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    const QString err = QString::fromUtf8(child.readAllStandardError());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString() << "\n" << err.right(6000).toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
}

} // namespace
} // namespace ostrel::test
