// The updater from end to end, against a feed the stand-in serves byte for byte and an install of
// versions in a temp folder: an archive whose bytes do not match the feed's signature is refused
// (said so, nothing unpacked, nothing offered); the sound one is unpacked, the rail offers it, a
// click installs it, the program quits through its flush, and the new version's program starts
// once the old process has gone. While a meeting is being recorded (for real, through the
// program's capture worker over a private sound server) the offer waits.

#include "Ostrel/Recording/AppState.h"
#include "Ostrel/App/MainWindow.h"
#include "Ostrel/App/OstrelApp.h"
#include "Ostrel/Window/UpdateReadiness.h"

#include "Ostrel/App/WindowContent.h"
#include "Ostrel/Design/Dialogs.h"

#include "SoundServer.h"
#include "tests/e2e/notes/ProgramLife.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/UpdateFixtures.h"

#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QAbstractButton>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

int putUpdateFile(const QUrl &service, const QString &name, const QByteArray &bytes)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(service.resolved(QUrl(QStringLiteral("/__test__/updates/") + name)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    QNetworkReply *reply = manager.put(request, bytes);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return status;
}

AppDialogPresentation *shownMessage(const QString &title)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<AppDialogPresentation *>(w); box && box->isVisible() && box->windowTitle() == title)
            return box;
    return nullptr;
}

TEST(UpdateLife, Run)
{
    const QString step = lifeValue("OSTREL_UPDATE_LIFE");
    if (step.isEmpty())
        GTEST_SKIP() << "started by UpdateEndToEnd only";
    const QString root = lifeValue("OSTREL_UPDATE_ROOT");
    app::SoftwareUpdater &updater = app::SoftwareUpdater::shared();
    // The feed and key of the test's release, and this process standing in for the installed 0.1.0.
    updater.configure(QUrl(lifeValue("OSTREL_UPDATE_FEED")), QByteArray::fromBase64(lifeValue("OSTREL_UPDATE_KEY").toLatin1()));
    updater.setProgramPath(root + QStringLiteral("/versions/0.1.0/bin/ostrel"));
    updater.setCurrentVersion(QStringLiteral("0.1.0"));

    ProgramLife life;
    ASSERT_NO_FATAL_FAILURE(life.start(lifeValue("OSTREL_UPDATE_EMAIL"), lifeValue("OSTREL_UPDATE_PASSWORD"), QSize(1300, 800), false));
    life.keepProgramEnd();
    QAbstractButton *item = life.window()->findChild<QAbstractButton *>(QStringLiteral("ostrel.update-ready"));
    ASSERT_NE(item, nullptr);

    if (step == QLatin1String("tampered")) {
        updater.checkForUpdates();
        AppDialogPresentation *box = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (box = shownMessage(QStringLiteral("Update Stopped"))) != nullptr; }, 60000))
            << "a tampered archive was not refused aloud";
        EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/versions/0.2.0"))) << "something of the refused archive was left";
        EXPECT_NE(updater.readiness().availability(), app::UpdateReadiness::Availability::ready);
        EXPECT_FALSE(item->isVisible()) << "the rail offers a refused update";
        box->close();
        life.quit();
        return;
    }

    // The sound archive: checked, unpacked beside the running version and offered in the rail.
    updater.checkForUpdates();
    ASSERT_TRUE(waitUntil([&] { return updater.readiness().availability() == app::UpdateReadiness::Availability::ready; }, 60000));
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/versions/0.2.0/bin/ostrel")).isExecutable());
    EXPECT_EQ(QFileInfo(root + QStringLiteral("/current")).symLinkTarget(), QFileInfo(root + QStringLiteral("/versions/0.1.0")).absoluteFilePath())
        << "switched before the person asked";
    ASSERT_TRUE(waitUntil([&] { return item->isVisible() && item->isEnabled(); }, 10000));

    // A meeting being recorded holds the install: the item says why and a click does nothing.
    app::AppState &state = life.program().state();
    life.window()->shell()->state().switchSection(AppSection::meetings);
    QWidget *takeNotes = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (takeNotes = life.window()->findChild<QWidget *>(QStringLiteral("meetings.takeNotes"))) != nullptr; },
                                30000));
    ASSERT_NO_FATAL_FAILURE(life.startRecording(takeNotes));
    ASSERT_TRUE(state.isCaptureBusy());
    EXPECT_FALSE(item->isEnabled());
    // The rail shows its hint beside the item; a screen reader hears it as the description.
    EXPECT_TRUE(item->accessibleDescription().contains(QStringLiteral("Available after your meeting finishes"))) << item->accessibleDescription().toStdString();
    item->click();
    updater.installUpdate();
    QTest::qWait(1500);
    EXPECT_FALSE(life.ended()) << "the update quit the program during a meeting";
    EXPECT_FALSE(updater.readiness().isInstalling());
    EXPECT_EQ(QFileInfo(root + QStringLiteral("/current")).symLinkTarget(), QFileInfo(root + QStringLiteral("/versions/0.1.0")).absoluteFilePath())
        << "switched during a meeting";
    // The meeting ends (and its processing with it): the offer comes back.
    ASSERT_NO_FATAL_FAILURE(life.stopRecording());
    ASSERT_TRUE(waitUntil([&] { return !state.isCaptureBusy() && item->isVisible() && item->isEnabled(); }, 60000))
        << "phase " << int(state.phase().kind);
    QTest::mouseClick(item, Qt::LeftButton);
    // The install switches the link and quits through the flush; this process then ends and the
    // new version's program starts.
    ASSERT_TRUE(waitUntil([&] { return life.ended(); }, 30000)) << "the install did not quit the program";
    EXPECT_EQ(QFileInfo(root + QStringLiteral("/current")).symLinkTarget(), QFileInfo(root + QStringLiteral("/versions/0.2.0")).absoluteFilePath());
}

// ---- the parent ----

TEST(UpdateEndToEnd, ATamperedArchiveIsRefusedAndTheSoundOneInstallsAndRelaunchesIntoTheNewVersion)
{
    audio::test::SoundServer sound;
    ASSERT_TRUE(sound.isRunning()) << "no private PulseAudio daemon could be started";
    TempFolder home{false};
    makeLifeHome(home);
    // The meeting streams to the stand-in's relay, over wss with a test authority's certificate.
    const TestCertificates certificates = TestCertificates::make(home.path());
    StandInService service(home.file(QStringLiteral("service")), certificates.relayArguments());
    ASSERT_TRUE(service.isRunning());
    const StandInAccount account = StandInAccount::signUp(service, QStringLiteral("update@example.com"), QStringLiteral("update password 1"));
    ASSERT_FALSE(account.accessToken.isEmpty());

    // An installation of 0.1.0: its program (never run here: the life stands in for it) and the link.
    const QString root = home.file(QStringLiteral("install"));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/versions/0.1.0/bin")));
    {
        QFile program(root + QStringLiteral("/versions/0.1.0/bin/ostrel"));
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\nexit 1\n");
        program.setPermissions(program.permissions() | QFileDevice::ExeOwner);
    }
    ASSERT_TRUE(QFile::link(QStringLiteral("versions/0.1.0"), root + QStringLiteral("/current")));

    // 0.2.0's program tells that it ran, and as which version, in a file of the test's.
    const QString marker = home.file(QStringLiteral("relaunched"));
    const QByteArray newProgram = "#!/bin/sh\necho \"0.2.0 $$\" > \"$OSTREL_UPDATE_MARKER\"\n";
    const QByteArray archive = makeZip({{"bin/", {}, S_IFDIR | 0755}, {"bin/ostrel", newProgram, S_IFREG | 0755}});
    UpdateKey key;
    const QUrl base = service.baseUrl();
    const QString archiveURL = base.resolved(QUrl(QStringLiteral("/__test__/updates/ostrel-0.2.0.zip"))).toString();
    const SignedFeed feed = makeFeed(key, QStringLiteral("0.2.0"), archiveURL, archive);
    ASSERT_EQ(putUpdateFile(base, QStringLiteral("feed.json"), feed.feed), 204);
    ASSERT_EQ(putUpdateFile(base, QStringLiteral("feed.json.sig"), feed.signature), 204);

    const auto environment = [&](const QString &step) {
        QProcessEnvironment env = lifeEnvironment(home, base.toString());
        env.insert(QStringLiteral("OSTREL_UPDATE_LIFE"), step);
        env.insert(QStringLiteral("OSTREL_UPDATE_EMAIL"), account.email);
        env.insert(QStringLiteral("OSTREL_UPDATE_PASSWORD"), account.password);
        env.insert(QStringLiteral("OSTREL_UPDATE_ROOT"), root);
        env.insert(QStringLiteral("OSTREL_UPDATE_FEED"), base.resolved(QUrl(QStringLiteral("/__test__/updates/feed.json"))).toString());
        env.insert(QStringLiteral("OSTREL_UPDATE_KEY"), QString::fromLatin1(key.publicKey().toBase64()));
        env.insert(QStringLiteral("OSTREL_UPDATE_MARKER"), marker);
        env.insert(QStringLiteral("PULSE_SERVER"), QString::fromStdString(sound.address()));
        env.insert(QStringLiteral("OSTREL_INFO_OSTREL_LIVE_RELAY_AUTHORITY"), certificates.authorityFile);
        return env;
    };

    // One byte of the archive changed on its way: the feed's signature no longer holds.
    QByteArray tampered = archive;
    tampered[tampered.size() / 2] = char(tampered[tampered.size() / 2] ^ 0x20);
    ASSERT_EQ(putUpdateFile(base, QStringLiteral("ostrel-0.2.0.zip"), tampered), 204);
    runLife(environment(QStringLiteral("tampered")), QStringLiteral("UpdateLife.Run"), QStringLiteral("tampered"));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/versions/0.2.0")));
    EXPECT_FALSE(QFileInfo::exists(marker));

    ASSERT_EQ(putUpdateFile(base, QStringLiteral("ostrel-0.2.0.zip"), archive), 204);
    runLife(environment(QStringLiteral("install")), QStringLiteral("UpdateLife.Run"), QStringLiteral("install"));
    // The relaunch waits for the old process to be gone, then starts the version "current" names.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(marker); }, 20000)) << "the new version never started";
    QFile ran(marker);
    ASSERT_TRUE(ran.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ran.readAll().startsWith("0.2.0 "));
    EXPECT_EQ(QFileInfo(root + QStringLiteral("/current")).symLinkTarget(), QFileInfo(root + QStringLiteral("/versions/0.2.0")).absoluteFilePath());
}

} // namespace
} // namespace ostrel::test
