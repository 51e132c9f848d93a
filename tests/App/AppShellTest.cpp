// The quit decision, update readiness, the connection monitor, the single-instance socket and
// the window policy.

#include "CaptureFakes.h"

#include "Ostrel/App/AppDelegate.h"
#include "Ostrel/Shell/BackendConnectionMonitor.h"
#include "Ostrel/App/ProgramRoles.h"
#include "Ostrel/App/SingleInstance.h"
#include "Ostrel/App/UpdateRailItem.h"
#include <QtWidgets/QLineEdit>
#include "Ostrel/Shell/RailChrome.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Window/UpdateReadiness.h"
#include "Ostrel/Window/WindowPolicy.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/InfoDictionary.h"
#include "OstrelKit/Update/UpdateInstaller.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UpdateFixtures.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QThread>

#include <thread>

#include <unistd.h>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>
#include <gtest/gtest.h>

namespace ostrel::app::test {
namespace {

TEST(ProgramRoles, OnlyTheExactSwitchSelectsTheWorker)
{
    // The vector holds no terminating null pointer, unlike a real argv, so the count passed here
    // is the only bound the role check has.
    const auto worker = [](std::vector<const char *> argv) { return isCaptureWorkerRole(int(argv.size()), argv.data()); };
    EXPECT_FALSE(worker({"ostrel"}));
    EXPECT_TRUE(worker({"ostrel", "--audio-capture-worker"}));
    // The switch counts at any place after the program name, but only as a whole argument in this
    // exact case: a value after "=", capitals or one extra letter leave the program in its normal
    // role.
    EXPECT_TRUE(worker({"ostrel", "a", "--audio-capture-worker", "b"}));
    EXPECT_FALSE(worker({"ostrel", "--audio-capture-worker=1"}));
    EXPECT_FALSE(worker({"ostrel", "--AUDIO-CAPTURE-WORKER"}));
    EXPECT_FALSE(worker({"ostrel", "--audio-capture-workers"}));
}

// Drives an AppDelegate whose hooks write their names into steps, so a test checks the order of a
// quit by comparing one list. The hooks capture this, so a script has to stay where it was built.
// The delegate is declared last and is therefore destroyed first, while the readiness, flags and
// gates its hooks use still exist.
struct QuitScript {
    UpdateReadiness readiness;
    bool busy = false;
    bool captureWork = false;
    bool outboxWrites = true;
    QStringList steps;
    // Shut until a test opens it. While it is shut, a quit that began with a recording stays at
    // its first step, which lets a test look at the half-finished quit.
    Gate prepare;
    // Held shut, the flush pass never answers.
    Gate flushAnswer;
    // True lets the flush hook finish in the call that starts it; false makes it wait at
    // flushAnswer.
    bool flushAnswers = true;
    std::unique_ptr<AppDelegate> delegate;

    // With withFlush false the flush hook stays unset, and the quit then runs to its end inside
    // requestQuit, so those tests can compare steps without running the event loop.
    QuitScript(bool withFlush)
    {
        delegate = std::make_unique<AppDelegate>(readiness, [this] { return busy; });
        auto &h = delegate->hooks();
        h.hasPendingCaptureWork = [this] { return captureWork; };
        h.prepareCaptureForQuit = [this]() -> QCoro::Task<> {
            steps << QStringLiteral("prepare");
            co_await prepare.wait();
        };
        // The co_await makes this lambda a coroutine even when the branch is not taken. "flush" is
        // recorded before the wait, so it shows that the pass started, not that it was answered.
        if (withFlush)
            h.quitFlushPass = [this]() -> QCoro::Task<> {
                steps << QStringLiteral("flush");
                if (!flushAnswers)
                    co_await flushAnswer.wait();
            };
        // The returned flag decides the quit: true lets it go on to terminate, false calls it off
        // and leads to outboxWriteFailed.
        h.persistOutbox = [this] {
            steps << QStringLiteral("persist");
            return outboxWrites;
        };
        // The source is recorded so that a quit asked for by a signal can be told from any other
        // when the outbox cannot be written.
        h.outboxWriteFailed = [this](AppDelegate::Source source) {
            steps << (source == AppDelegate::Source::signal ? QStringLiteral("failed:signal") : QStringLiteral("failed"));
        };
        h.terminate = [this] { steps << QStringLiteral("terminate"); };
    }
};

TEST(AppDelegate, QuitDecisions)
{
    {
        QuitScript s(false);
        // With no recording and no flush there is nothing to wait for: the outbox is written
        // inside the call and the reply is now. The terminate hook stays out of it, because the
        // caller who asked for the reply goes on to end the program.
        EXPECT_EQ(s.delegate->terminateReply(), AppDelegate::Reply::now);
        EXPECT_EQ(s.steps, QStringList{QStringLiteral("persist")});
    }
    {
        // A recording: its end comes first, then the flush, the outbox and the quit.
        QuitScript s(true);
        s.captureWork = true;
        s.delegate->requestQuit();
        // The prepare hook starts inside requestQuit and stops at its shut gate, so neither the
        // flush nor the outbox may have been touched yet.
        EXPECT_EQ(s.steps, QStringList{QStringLiteral("prepare")});
        // A request made while a quit is under way must not start its own pass. A second pass
        // would show up as another "prepare" or "terminate" in the list below.
        s.delegate->requestQuit(); // joins the quit in flight
        s.prepare.open();
        settle();
        EXPECT_EQ(s.steps, (QStringList{"prepare", "flush", "persist", "terminate"}));
    }
    {
        // The outbox cannot be written: the program stays open, says so, and a later quit tries
        // again, through the flush as well.
        QuitScript s(false);
        s.outboxWrites = false;
        s.delegate->requestQuit();
        EXPECT_EQ(s.steps, (QStringList{"persist", "failed"}));
        // A quit that was called off has to leave quitting false. If it stayed true, the next
        // request would join a quit that no longer runs, and the program could not be ended.
        EXPECT_FALSE(s.delegate->quitting());
        s.outboxWrites = true;
        s.delegate->requestQuit();
        // The list was not cleared, so its first two entries belong to the failed attempt and the
        // last two to the new one.
        EXPECT_EQ(s.steps, (QStringList{"persist", "failed", "persist", "terminate"}));
    }
    {
        QuitScript s(true);
        s.outboxWrites = false;
        // The source given here has to survive the wait for the flush, since the failure is
        // reported after it.
        s.delegate->requestQuit(AppDelegate::Source::signal);
        settle();
        EXPECT_EQ(s.steps, (QStringList{"flush", "persist", "failed:signal"}));
        EXPECT_FALSE(s.delegate->quitting());
    }
    {
        // An update being installed during a meeting: the quit is cancelled, installing cleared.
        QuitScript s(false);
        s.readiness.setInstalling(true);
        // Busy together with installing is the case that refuses. The reply is cancel before any
        // hook has run, so the recording is not ended and the outbox is not written.
        s.busy = true;
        EXPECT_EQ(s.delegate->terminateReply(), AppDelegate::Reply::cancel);
        EXPECT_FALSE(s.readiness.isInstalling());
        EXPECT_TRUE(s.steps.isEmpty());
    }
}

TEST(AppDelegate, QuitEndsAtTheFlushBoundWhenTheFlushNeverAnswers)
{
    // Both ways into the flush are covered, directly and after a recording's end, because each has
    // to be subject to the same time bound.
    for (const bool capture : {false, true}) {
        SCOPED_TRACE(capture ? "after a recording's end" : "no recording");
        QuitScript s(true);
        s.captureWork = capture;
        // Opened ahead of the quit, so the prepare step passes straight through and the flush is
        // the only thing that can hold the quit up.
        s.prepare.open();
        s.flushAnswers = false;
        QElapsedTimer clock;
        clock.start();
        s.delegate->requestQuit();
        // The 5000 ms here only stop a hung test. The limit being tested is the 2000 ms below,
        // measured from the request, so the bound on the flush must run out well before that.
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.steps.contains(QStringLiteral("terminate")); }, 5000)) << s.steps.join(',').toStdString();
        EXPECT_LT(clock.elapsed(), 2000);
        const QStringList expected = capture ? QStringList{"prepare", "flush", "persist", "terminate"} : QStringList{"flush", "persist", "terminate"};
        EXPECT_EQ(s.steps, expected);
        // The pass answering late ends nothing a second time.
        s.flushAnswer.open();
        // Lets the late pass resume and finish. If it still counted, the list would gain a second
        // "persist" or "terminate".
        settle();
        EXPECT_EQ(s.steps, expected);
    }
    {
        // A quit called off (the outbox would not write) and asked again: the first attempt's late
        // answer does not end the second one before its own flush is over.
        QuitScript s(true);
        // The first attempt gets past its unanswered flush by the time bound and then fails at the
        // outbox, which leaves its flush pass still waiting when the second attempt begins.
        s.flushAnswers = false;
        s.outboxWrites = false;
        s.delegate->requestQuit();
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.steps.contains(QStringLiteral("failed")); }, 5000));
        s.outboxWrites = true;
        // Cleared so that the list compared at the end holds the second attempt alone.
        s.steps.clear();
        s.delegate->requestQuit();
        // Both passes wait at this one gate, so opening it releases the first attempt's stale
        // answer together with the second's own. The quit must still write the outbox once and
        // terminate once.
        s.flushAnswer.open();
        settle();
        EXPECT_EQ(s.steps, (QStringList{"flush", "persist", "terminate"}));
    }
}

TEST(UpdateReadiness, ConfigurationAndStates)
{
    // Keys are judged by their decoded length. 31, 32 and 33 bytes all encode to 44 base64
    // characters, differing only in padding, so a check on the text's length would let the two
    // wrong sizes below through.
    const QString key32 = QString::fromLatin1(QByteArray(32, 'k').toBase64());
    // An invalid QVariant leaves its entry out of the map altogether, which is how the cases below
    // express a missing feed or key as opposed to a wrong one.
    const auto info = [](QVariant feed, QVariant key) {
        QVariantMap m;
        if (feed.isValid())
            m.insert(QString::fromLatin1(kUpdateFeedKey), feed);
        if (key.isValid())
            m.insert(QString::fromLatin1(kUpdatePublicKeyKey), key);
        return m;
    };
    EXPECT_TRUE(updaterIsConfigured(info(QStringLiteral("https://updates.example/feed.xml"), key32)));
    EXPECT_FALSE(updaterIsConfigured(info(QStringLiteral("http://updates.example/feed.xml"), key32)));
    // The scheme is right but there is no host, so testing for https alone is not enough.
    EXPECT_FALSE(updaterIsConfigured(info(QStringLiteral("https:///feed.xml"), key32)));
    EXPECT_FALSE(updaterIsConfigured(info(QStringLiteral("https://u.example/f"), QString::fromLatin1(QByteArray(31, 'k').toBase64()))));
    EXPECT_FALSE(updaterIsConfigured(info(QStringLiteral("https://u.example/f"), QString::fromLatin1(QByteArray(33, 'k').toBase64()))));
    EXPECT_FALSE(updaterIsConfigured(info(QStringLiteral("https://u.example/f"), QStringLiteral("not base64!"))));
    EXPECT_FALSE(updaterIsConfigured(info(QStringLiteral("https://u.example/f"), QVariant())));
    // A value of the wrong type is refused; it is not turned into the text "42" and tried as an
    // address.
    EXPECT_FALSE(updaterIsConfigured(info(42, key32)));
    EXPECT_FALSE(updaterIsConfigured(QVariantMap{}));
    // A feed that is set but unusable is said, not silently dropped; no feed at all says nothing.
    const QString insecure = QStringLiteral("Ostrel checks for updates only over a secure (https) connection, and this copy\u2019s update address is not one.");
    // The key is valid in each of these cases, so the refusal can come from the feed alone. A feed
    // that is not even text gets the same sentence.
    for (const QVariant &feed : {QVariant(QStringLiteral("http://updates.example/feed.xml")), QVariant(QStringLiteral("https:///feed.xml")),
                                 QVariant(QStringLiteral("ftp://u.example/f")), QVariant(42)})
        EXPECT_EQ(updaterFeedRefusal(info(feed, key32)), insecure) << feed.toString().toStdString();
    EXPECT_EQ(updaterFeedRefusal(info(QStringLiteral("https://updates.example/feed.xml"), key32)), std::nullopt);
    EXPECT_EQ(updaterFeedRefusal(QVariantMap{}), std::nullopt);

    UpdateReadiness r;
    int changes = 0;
    // Counts state changes, not calls. updateFound makes 1 and prepareInstallation makes 2; the
    // repeated updateFound and the setInstalling(false), which alter nothing, must not emit, so
    // the count is still 2 further down.
    QObject::connect(&r, &UpdateReadiness::changed, [&] { ++changes; });
    r.updateFound();
    EXPECT_EQ(r.availability(), UpdateReadiness::Availability::available);
    bool installed = false;
    // The closure is kept for later and not run. The flag is still false at the end, which shows
    // that clear() drops a stored installation without calling it.
    r.prepareInstallation([&] { installed = true; });
    EXPECT_EQ(r.availability(), UpdateReadiness::Availability::ready);
    r.updateFound(); // an installation is stored: stays ready
    EXPECT_EQ(r.availability(), UpdateReadiness::Availability::ready);
    r.setInstalling(false);
    EXPECT_EQ(changes, 2);
    r.clear();
    EXPECT_EQ(r.availability(), UpdateReadiness::Availability::none);
    EXPECT_FALSE(r.installation());
    EXPECT_FALSE(installed);
}

// The updater against a fake network: a signed feed and archive, installed beside the running
// version of a self-updating installation, switched on and relaunched through the quit.
struct UpdaterScript {
    ostrel::test::TempFolder temp{false};
    ostrel::test::UpdateKey key;
    QString root = temp.file(QStringLiteral("install"));
    // Keyed by the full URL. An address with no entry makes the fetch throw, so a script on which
    // serve() was never called behaves like a machine that is offline.
    std::map<QString, QByteArray> served;
    QStringList fetched;
    QStringList stopped;
    // Counts the quits the updater asks for. Nothing really quits, so a test can go on and inspect
    // the installation afterwards.
    int quits = 0;
    // Declared last and so destroyed first: its fetch, quit and stopped closures refer to the
    // members above.
    SoftwareUpdater updater;

    UpdaterScript()
    {
        // Version 1.0.0 is put in place by the same installer that updates use, which gives the
        // tests a real versions/1.0.0 folder and a current link pointing at it. The mode marks the
        // entry as a regular, executable file.
        const QByteArray running = ostrel::test::makeZip({{"bin/ostrel", "old", S_IFREG | 0755}});
        const update::UpdateInstaller installer(root);
        installer.unpack({QStringLiteral("1.0.0"), {}, running.size(), key.sign(running)}, running, key.publicKey());
        installer.activate(QStringLiteral("1.0.0"));
        updater.configure(QUrl(QStringLiteral("https://u.example/feed.json")), key.publicKey());
        updater.setCurrentVersion(QStringLiteral("1.0.0"));
        // The path runs through the current link below the install root. That is what makes this
        // an installation able to update itself; a program path outside the root only gets updates
        // reported.
        updater.setProgramPath(root + QStringLiteral("/current/bin/ostrel"));
        // Stands in for the network. The size limit the updater passes is honoured, so an answer
        // larger than it allows fails the same way as an address that is not served.
        updater.setFetch([this](QUrl url, qint64 limit) -> QCoro::Task<QByteArray> {
            fetched << url.path();
            const auto found = served.find(url.toString());
            if (found == served.end() || found->second.size() > limit)
                throw std::runtime_error("not served");
            // A copy: the task would move the served bytes out of the map.
            co_return QByteArray(found->second);
        });
        updater.requestQuit = [this] { ++quits; };
        QObject::connect(&updater, &SoftwareUpdater::stopped, [this](const QString &m) { stopped << m; });
        // Starting comes after the version, path and fetch are set, so no check can begin with the
        // real network or without a version to compare with.
        updater.start();
    }
    // The feed is made for signedArchive while archive is what the download returns. Passing the
    // same bytes twice gives an honest update; passing different ones gives an archive that does
    // not match its signature.
    void serve(const QString &version, const QByteArray &archive, const QByteArray &signedArchive)
    {
        const auto feed = ostrel::test::makeFeed(key, version, QStringLiteral("https://u.example/new.zip"), signedArchive);
        served[QStringLiteral("https://u.example/feed.json")] = feed.feed;
        served[QStringLiteral("https://u.example/feed.json.sig")] = feed.signature;
        served[QStringLiteral("https://u.example/new.zip")] = archive;
    }
};

TEST(SoftwareUpdater, InstallsASignedUpdateAndRelaunchesThroughTheQuit)
{
    UpdaterScript s;
    const QByteArray archive = ostrel::test::makeZip({{"bin/ostrel", "new", S_IFREG | 0755}});
    s.serve(QStringLiteral("1.1.0"), archive, archive);
    runTask(s.updater.runCheck());
    // The order matters: the feed and its signature come before the archive, so nothing large is
    // downloaded on the word of a feed whose signature has not been fetched.
    EXPECT_EQ(s.fetched, (QStringList{"/feed.json", "/feed.json.sig", "/new.zip"}));
    EXPECT_EQ(s.updater.readiness().availability(), UpdateReadiness::Availability::ready);
    // Being ready means downloaded and stored, no more. The relaunch program is still empty and
    // the link still points at 1.0.0 until installUpdate is called.
    EXPECT_TRUE(s.updater.relaunchProgram().isEmpty());
    const QString current = s.root + QStringLiteral("/current");
    EXPECT_TRUE(QFileInfo(current).symLinkTarget().endsWith(QStringLiteral("versions/1.0.0")));

    // Does three things the lines below check: it moves the current link to 1.1.0, asks for one
    // quit, and names the program to start after it.
    s.updater.installUpdate();
    EXPECT_TRUE(QFileInfo(current).symLinkTarget().endsWith(QStringLiteral("versions/1.1.0")));
    EXPECT_EQ(s.quits, 1);
    // Both sides are resolved to canonical paths because the relaunch path may itself run through
    // a link; what counts is that it ends at the new version's file.
    EXPECT_EQ(QFileInfo(s.updater.relaunchProgram()).canonicalFilePath(),
              QFileInfo(s.root + QStringLiteral("/versions/1.1.0/bin/ostrel")).canonicalFilePath());
    EXPECT_TRUE(s.stopped.isEmpty());
}

// A downloaded update left alone installs at the quit: the next start runs it, and nothing
// relaunches now. Without one, or after the user's own install, the quit changes nothing.
TEST(SoftwareUpdater, ADownloadedUpdateLeftAloneInstallsAtTheQuit)
{
    const QByteArray archive = ostrel::test::makeZip({{"bin/ostrel", "new", S_IFREG | 0755}});
    UpdaterScript s;
    const QString current = s.root + QStringLiteral("/current");
    // Called before any check, so there is nothing stored to install and the link must not move.
    s.updater.installOnQuit();
    EXPECT_TRUE(QFileInfo(current).symLinkTarget().endsWith(QStringLiteral("versions/1.0.0")));

    s.serve(QStringLiteral("1.1.0"), archive, archive);
    runTask(s.updater.runCheck());
    ASSERT_EQ(s.updater.readiness().availability(), UpdateReadiness::Availability::ready);
    s.updater.installOnQuit();
    EXPECT_TRUE(QFileInfo(current).symLinkTarget().endsWith(QStringLiteral("versions/1.1.0")));
    // This is the difference from installUpdate: the link moves, but no quit is requested and no
    // relaunch program is set, since the program is already ending and the user did not ask for it
    // back.
    EXPECT_EQ(s.quits, 0);
    EXPECT_TRUE(s.updater.relaunchProgram().isEmpty());
    EXPECT_TRUE(s.stopped.isEmpty());

    // Installed by the user first: the quit neither installs again nor undoes the relaunch.
    UpdaterScript clicked;
    clicked.serve(QStringLiteral("1.1.0"), archive, archive);
    runTask(clicked.updater.runCheck());
    clicked.updater.installUpdate();
    // Kept from before the second call so that the two can be compared: installOnQuit must not
    // clear the relaunch that the user's own install set up.
    const QString relaunch = clicked.updater.relaunchProgram();
    clicked.updater.installOnQuit();
    EXPECT_EQ(clicked.quits, 1);
    EXPECT_EQ(clicked.updater.relaunchProgram(), relaunch);
}

TEST(SoftwareUpdater, ATamperedArchiveIsRefusedAndTheReadinessCleared)
{
    UpdaterScript s;
    const QByteArray archive = ostrel::test::makeZip({{"bin/ostrel", "new", S_IFREG | 0755}});
    QByteArray tampered = archive;
    // One flipped bit in the middle byte leaves the archive's length as it was, so a size check
    // would not notice and the refusal has to come from the signature.
    tampered[tampered.size() / 2] = char(tampered[tampered.size() / 2] ^ 1);
    s.serve(QStringLiteral("1.1.0"), tampered, archive);
    runTask(s.updater.runCheck());
    EXPECT_EQ(s.updater.readiness().availability(), UpdateReadiness::Availability::none);
    EXPECT_EQ(s.stopped, QStringList{QStringLiteral("The update's signature is not valid.")});
    // The refusal has to come before unpacking, so not even an unused version folder may be left
    // on disk.
    EXPECT_FALSE(QFileInfo::exists(s.root + QStringLiteral("/versions/1.1.0")));
    // With the readiness cleared no installation is stored, so a press on install must not make
    // the program quit.
    s.updater.installUpdate();
    EXPECT_EQ(s.quits, 0);

    // Nothing newer: quiet, nothing downloaded, nothing said.
    UpdaterScript quiet;
    // The feed offers 1.0.0, the version already running. Equal is not newer, so the check ends
    // after the feed and its signature without fetching the archive.
    quiet.serve(QStringLiteral("1.0.0"), archive, archive);
    runTask(quiet.updater.runCheck());
    EXPECT_EQ(quiet.fetched, (QStringList{"/feed.json", "/feed.json.sig"}));
    EXPECT_EQ(quiet.updater.readiness().availability(), UpdateReadiness::Availability::none);
    EXPECT_TRUE(quiet.stopped.isEmpty());
}

TEST(SoftwareUpdater, APackageInstallOnlyReportsTheUpdate)
{
    UpdaterScript s;
    // Replaces the path set by the constructor with one outside the install root. The updater is
    // already started by then, so the path has to be looked at when a check runs.
    s.updater.setProgramPath(s.temp.file(QStringLiteral("usr/bin/ostrel")));
    const QByteArray archive = ostrel::test::makeZip({{"bin/ostrel", "new", S_IFREG | 0755}});
    s.serve(QStringLiteral("1.1.0"), archive, archive);
    runTask(s.updater.runCheck());
    EXPECT_EQ(s.updater.readiness().availability(), UpdateReadiness::Availability::available);
    // Two fetches, the feed and its signature: an archive that could not be installed here is not
    // downloaded.
    EXPECT_EQ(s.fetched.size(), 2);
    EXPECT_FALSE(s.updater.readiness().installation());
}

TEST(SoftwareUpdater, ItsOwnChecksFollowTheTwoAutomaticPreferences)
{
    UpdaterScript s;
    // Both preferences are on without being set, so a started updater has a schedule from the
    // beginning.
    EXPECT_TRUE(s.updater.scheduled());
    const QByteArray archive = ostrel::test::makeZip({{"bin/ostrel", "new", S_IFREG | 0755}});
    s.serve(QStringLiteral("1.1.0"), archive, archive);
    // Without automatic downloads a scheduled check only reports what it found.
    s.updater.setAutomaticallyDownloads(false);
    runTask(s.updater.runScheduledCheck());
    EXPECT_EQ(s.fetched, (QStringList{"/feed.json", "/feed.json.sig"}));
    EXPECT_EQ(s.updater.readiness().availability(), UpdateReadiness::Availability::available);
    // Automatic checks off: no schedule, and a scheduled check asks nothing.
    s.updater.setAutomaticallyChecks(false);
    EXPECT_FALSE(s.updater.scheduled());
    // Emptied so that the next expectation speaks of this check alone. It stays empty, so the last
    // list below needs no further clearing.
    s.fetched.clear();
    runTask(s.updater.runScheduledCheck());
    EXPECT_TRUE(s.fetched.isEmpty());
    // Switching the checks back on has to restore the schedule at once, without another start().
    s.updater.setAutomaticallyChecks(true);
    EXPECT_TRUE(s.updater.scheduled());
    s.updater.setAutomaticallyDownloads(true);
    runTask(s.updater.runScheduledCheck());
    EXPECT_EQ(s.fetched, (QStringList{"/feed.json", "/feed.json.sig", "/new.zip"}));
    EXPECT_EQ(s.updater.readiness().availability(), UpdateReadiness::Availability::ready);
}

// A check that cannot reach the feed (offline): the updater's own check is logged and the
// readiness cleared, with no notice for anyone to answer at each start; a check the person asked
// for tells them it stopped.
TEST(SoftwareUpdater, AScheduledCheckThatCannotReachTheFeedIsLoggedNotShown)
{
    // Static because the message handler is a plain function pointer: its lambda can capture
    // nothing, but it may use a static local. A static also outlives the test, hence the clear()
    // when the test is run again.
    static QStringList lines;
    lines.clear();
    // The handler is set for the whole process, so the one it replaces is kept and put back at the
    // end; otherwise later tests would go on writing into this list.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) { lines << message; });
    UpdaterScript s;
    // Nothing is served in this test. The readiness is first set to available so that finding none
    // afterwards proves that the failed check cleared it.
    s.updater.readiness().updateFound();
    runTask(s.updater.runScheduledCheck());
    EXPECT_EQ(s.fetched, QStringList{"/feed.json"});
    EXPECT_EQ(s.updater.readiness().availability(), UpdateReadiness::Availability::none);
    EXPECT_TRUE(s.stopped.isEmpty()) << s.stopped.join(u'|').toStdString();
    // Exactly one line: the failure must leave a trace in the log, but not one for each layer it
    // passes through.
    EXPECT_EQ(lines.filter(QStringLiteral("Update stopped:")).size(), 1) << lines.join(u'|').toStdString();

    // The same failure, now in a check a person asked for. It is the kind of check, not the error,
    // that decides whether stopped is emitted.
    runTask(s.updater.runCheck());
    EXPECT_EQ(s.stopped.size(), 1);
    qInstallMessageHandler(previous);
}

// A bundle not set up for updates (no feed, a feed that is not https, a key that is not 32 bytes):
// a check the person asks for starts nothing, asks the network nothing and logs nothing. A bundle
// that is set up starts and fetches its feed.
TEST(SoftwareUpdater, ACheckInABundleNotSetUpForUpdatesDoesNothingAndLogsNothing)
{
    const QString key32 = QString::fromLatin1(QByteArray(32, 'k').toBase64());
    const QString key31 = QString::fromLatin1(QByteArray(31, 'k').toBase64());
    struct Case { const char *name; QString feed, key; bool configured; };
    static QStringList lines;
    for (const Case &c : {Case{"no feed", {}, key32, false}, Case{"http feed", QStringLiteral("http://u.example/feed.json"), key32, false},
                          Case{"short key", QStringLiteral("https://u.example/feed.json"), key31, false},
                          Case{"set up", QStringLiteral("https://u.example/feed.json"), key32, true}}) {
        SCOPED_TRACE(c.name);
        if (c.feed.isEmpty())
            InfoDictionary::setAbsent(QString::fromLatin1(kUpdateFeedKey));
        else
            InfoDictionary::setOverride(QString::fromLatin1(kUpdateFeedKey), c.feed);
        InfoDictionary::setOverride(QString::fromLatin1(kUpdatePublicKeyKey), c.key);
        QStringList fetched;
        // Created after the overrides and never given a feed or key through configure(), so it has
        // to take both from the InfoDictionary.
        SoftwareUpdater updater;
        // Answers with no bytes. That is enough to see whether a fetch was made, but no update can
        // come of it, which is why the log and the readiness are checked for the cases that are
        // not set up and not for the one that is.
        updater.setFetch([&fetched](QUrl url, qint64) -> QCoro::Task<QByteArray> {
            fetched << url.toString();
            co_return QByteArray();
        });
        lines.clear();
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) { lines << message; });
        updater.checkForUpdates();
        // Gives work queued by the check a turn, so that a fetch made slightly later still counts,
        // and so that the absence of one means something.
        QCoreApplication::processEvents();
        // The handler and the overrides both apply to the whole process. They are undone before
        // the expectations and before the next case sets its own.
        qInstallMessageHandler(previous);
        InfoDictionary::clearOverrides();
        EXPECT_EQ(updater.started(), c.configured);
        EXPECT_EQ(fetched.isEmpty(), !c.configured);
        if (!c.configured) {
            EXPECT_EQ(lines, QStringList());
            EXPECT_EQ(updater.readiness().availability(), UpdateReadiness::Availability::none);
        }
    }
}

TEST(UpdateRailItem, PressesAndHints)
{
    UpdateReadiness r;
    bool busy = false;
    QStringList pressed;
    // The four presses below cover four states. Available runs the check, ready runs the install,
    // and both a meeting in progress and an installation under way must swallow the press, so the
    // final list holds two entries.
    UpdateRailItem item(r, [&] { return busy; }, [&] { pressed << QStringLiteral("install"); }, [&] { pressed << QStringLiteral("check"); });
    EXPECT_TRUE(item.isHidden());
    r.updateFound();
    EXPECT_FALSE(item.isHidden());
    EXPECT_EQ(item.accessibleDescription(), QStringLiteral("Check for Updates…"));
    item.press();
    r.prepareInstallation([] {});
    EXPECT_EQ(item.accessibleName(), QStringLiteral("Update ready"));
    EXPECT_EQ(item.accessibleDescription(), QStringLiteral("Install and relaunch"));
    item.press();
    busy = true;
    // Needed because busy is a plain predicate that cannot announce a change. Changes to the
    // readiness need no such call: the item follows those by itself.
    item.refresh();
    EXPECT_FALSE(item.isEnabled());
    EXPECT_EQ(item.accessibleDescription(), QStringLiteral("Available after your meeting finishes"));
    item.press();
    busy = false;
    r.setInstalling(true);
    EXPECT_EQ(item.accessibleDescription(), QStringLiteral("Relaunching…"));
    item.press();
    EXPECT_EQ(pressed, (QStringList{"check", "install"}));
}

// The item as a person meets it in the rail: the rail's face in the accent colour with a dot on
// its icon, its title and hint beside it while pointed at or focused, pressed with Return.
TEST(UpdateRailItem, IsARailItemWithABadgeAndAHintBesideIt)
{
    UpdateReadiness r;
    QStringList pressed;
    QWidget window;
    window.resize(300, 200);
    // Holds the focus first and takes it back at the end, so that the item's gaining and losing it
    // are both real changes.
    auto *field = new QLineEdit(&window);
    field->move(100, 0);
    auto *item = new UpdateRailItem(r, [] { return false; }, [&] { pressed << QStringLiteral("install"); },
                                    [&] { pressed << QStringLiteral("check"); }, &window);
    item->move(0, 60);
    r.updateFound();
    window.show();
    // Keyboard focus and the grabbed picture need a window that is really on screen, so the test
    // stops here if it never appears.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    field->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(qobject_cast<RailUtilityButton *>(item)) << "not the rail's item";
    EXPECT_EQ(item->size(), QSize(RailItemFace::kWidth, RailItemFace::kHeight));
    EXPECT_EQ(item->accessibleName(), QStringLiteral("Update available"));

    // The badge: the accent colour over the icon's top trailing corner.
    const QImage face = item->grab().toImage();
    const QRectF tile = RailItemFace::tileRect(QRectF(item->rect()));
    // Measured from the tile's centre this lands 8 + 4 - 3.5 = 8.5 to the right and 8 + 3 - 3.5 =
    // 7.5 up. The offsets follow the badge's placement in the rail item, so moving the badge there
    // means changing them here.
    const QPoint dot(int(tile.center().x() + 8 + 4 - 3.5), int(tile.center().y() - 8 - 3 + 3.5));
    // The accent depends on the appearance, so it is resolved for the one in force now. A fixed
    // colour would match in one appearance and not in another.
    const QColor accent = AppPrimaryColor::shared().accentColor().resolve(AppearanceMonitor::shared().current());
    EXPECT_EQ(face.pixelColor(dot).rgb(), accent.rgb()) << "no badge at the icon's corner";

    // Focus shows the title and the hint beside it; Return presses.
    EXPECT_TRUE(item->focusPolicy() & Qt::TabFocus);
    // The focus arrives as it would by the Tab key, since this is a test of what a keyboard user
    // sees.
    item->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(item->hasFocus());
    ASSERT_TRUE(item->tooltip());
    EXPECT_TRUE(item->tooltip()->isVisible());
    EXPECT_EQ(item->tooltip()->title(), QStringLiteral("Update available"));
    EXPECT_EQ(item->tooltip()->detail(), std::optional<QString>(QStringLiteral("Check for Updates…")));
    QTest::keyClick(item, Qt::Key_Return);
    EXPECT_EQ(pressed, QStringList{"check"});
    r.prepareInstallation([] {});
    // The item still has the focus here, so a tooltip that is already showing has to take up the
    // new title without being opened again.
    EXPECT_EQ(item->tooltip() ? item->tooltip()->title() : QString(), QStringLiteral("Update ready"));
    field->setFocus(Qt::OtherFocusReason);
    // Either a tooltip that is gone or one that is hidden will do, and the wait leaves it time to
    // close.
    EXPECT_TRUE(ostrel::test::waitUntil([&] { return !(item->tooltip() && item->tooltip()->isVisible()); }));
}

TEST(BackendConnectionMonitor, StatesOfTheHealthProbe)
{
    int sent = 0;
    // What the fake server does next: a number is returned as the HTTP status, an error kind is
    // thrown as a transfer that never got an answer.
    std::variant<int, TransferError::Kind> answer = 204;
    QUrl lastURL;
    BackendConnectionMonitor monitor([&](TransferRequest request) -> QCoro::Task<TransferReply> {
        ++sent;
        lastURL = request.url;
        // The probe must send no headers at all, so nothing that identifies an account travels
        // with it.
        EXPECT_TRUE(request.headers.empty());
        if (std::holds_alternative<TransferError::Kind>(answer))
            throw TransferError(std::get<TransferError::Kind>(answer), QNetworkReply::HostNotFoundError, QStringLiteral("down"));
        TransferReply reply;
        reply.status = std::get<int>(answer);
        co_return reply;
    });
    for (const char *bad : {"", "ftp://api.example", "https://", "not a url"}) {
        runTask(monitor.check(QString::fromLatin1(bad)));
        EXPECT_EQ(monitor.state(), BackendConnectionMonitor::State::failed) << bad;
    }
    EXPECT_EQ(sent, 0);
    runTask(monitor.check(QStringLiteral("https://api.example/base")));
    // The probe's path is added to the base address, and the "/base" part is kept.
    EXPECT_EQ(lastURL, QUrl(QStringLiteral("https://api.example/base/healthz")));
    EXPECT_EQ(monitor.state(), BackendConnectionMonitor::State::available);
    const auto connected = monitor.lastConnected();
    ASSERT_TRUE(connected.has_value());
    // A server that answers with an error is failed; one that cannot be reached is unreachable.
    // The difference tells a wrong or broken server from a missing connection.
    for (int status : {404, 503}) {
        answer = status;
        runTask(monitor.check(QStringLiteral("https://api.example/base")));
        EXPECT_EQ(monitor.state(), BackendConnectionMonitor::State::failed);
    }
    answer = TransferError::Kind::ConnectionFailed;
    runTask(monitor.check(QStringLiteral("https://api.example/base")));
    EXPECT_EQ(monitor.state(), BackendConnectionMonitor::State::unreachable);
    // Failures do not erase the time of the last success as long as the address stays the same.
    EXPECT_EQ(monitor.lastConnected(), connected);
    // The fake still refuses to connect, so no new success can be recorded; the old one belonged
    // to another address and must be forgotten.
    runTask(monitor.check(QStringLiteral("https://other.example")));
    EXPECT_FALSE(monitor.lastConnected().has_value());
    EXPECT_FALSE(monitor.isChecking());
}

TEST(SingleInstance, ALaterLaunchHandsItsArgumentsToTheFirst)
{
    ::ostrel::test::TempFolder temp;
    const QString folder = temp.file(QStringLiteral("runtime"));
    SingleInstance first(folder);
    ASSERT_EQ(first.claim({QStringLiteral("ostrel")}), SingleInstance::Role::primary);
    // In Qt's permission flags 0x0070 is the group and 0x0007 is everyone else, so the mask
    // requires that nobody but the owner may enter the folder that holds the socket.
    EXPECT_EQ(QFileInfo(folder).permissions() & 0x0077, 0);
    QStringList received;
    QObject::connect(&first, &SingleInstance::argumentsReceived, [&](const QStringList &a) { received = a; });

    // The second launch runs on another thread, as another process would.
    SingleInstance::Role secondRole = SingleInstance::Role::failed;
    std::thread second([&] {
        SingleInstance later(folder);
        secondRole = later.claim({QStringLiteral("ostrel"), QStringLiteral("ostrel://note/abc")}, 5000);
    });
    // The first instance lives on this thread and can take the arguments only while events are
    // processed here. Joining at once would leave the other thread waiting for an answer that
    // cannot come.
    for (int i = 0; i < 500 && received.isEmpty(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    // The join also makes it correct to read secondRole, which the other thread wrote.
    second.join();
    EXPECT_EQ(secondRole, SingleInstance::Role::forwarded);
    EXPECT_EQ(received, (QStringList{"ostrel", "ostrel://note/abc"}));
}

// One launch with XDG_RUNTIME_DIR and one without have different runtime folders, so neither
// sees the other's socket; the lock beside the account's data keeps the second from running.
TEST(SingleInstance, ALaunchWithAnotherRuntimeFolderDoesNotRunBesideTheFirst)
{
    ::ostrel::test::TempFolder temp;
    const QString data = temp.file(QStringLiteral("support"));
    // Held by pointer so that it can be destroyed halfway through the test, which is what gives up
    // the lock.
    auto first = std::make_unique<SingleInstance>(temp.file(QStringLiteral("runtime")), data);
    ASSERT_EQ(first->claim({QStringLiteral("ostrel")}), SingleInstance::Role::primary);

    SingleInstance::Role other = SingleInstance::Role::primary;
    // This thread sits in join() meanwhile and answers nothing. The result is elsewhere and not
    // busy, because it comes from the lock in the data folder and not from a socket.
    std::thread second([&] { other = SingleInstance(temp.file(QStringLiteral("tmp-fallback")), data).claim({QStringLiteral("ostrel")}, 300); });
    second.join();
    EXPECT_EQ(other, SingleInstance::Role::elsewhere);
    // Without a runtime folder of its own at all, the same.
    EXPECT_EQ(SingleInstance(QString(), data).claim({QStringLiteral("ostrel")}), SingleInstance::Role::elsewhere);

    // Once the first instance is gone, the same folders that were refused a moment ago have to
    // yield the primary role.
    first.reset();
    EXPECT_EQ(SingleInstance(temp.file(QStringLiteral("tmp-fallback")), data).claim({QStringLiteral("ostrel")}), SingleInstance::Role::primary);
}

// The running program answers once it has routed what a launch handed it: a refusal reaches
// the later launch with its reason.
TEST(SingleInstance, ALaterLaunchLearnsWhyItsArgumentsWereRefused)
{
    ::ostrel::test::TempFolder temp;
    const QString folder = temp.file(QStringLiteral("runtime"));
    SingleInstance first(folder);
    ASSERT_EQ(first.claim({QStringLiteral("ostrel")}), SingleInstance::Role::primary);
    QStringList handled;
    // A returned text refuses the arguments and nullopt accepts them. value(1) gives an empty
    // string when a launch has no second argument, so the handler needs no length check.
    first.setHandler([&](const QStringList &a) -> std::optional<QString> {
        handled << a.value(1);
        if (a.value(1).contains(QLatin1String("full")))
            return QStringLiteral("Too many shares\nare waiting.");
        return std::nullopt;
    });
    for (const char *link : {"ostrel://capture?text=full", "ostrel://capture?text=fine"}) {
        SCOPED_TRACE(link);
        SingleInstance::Role role = SingleInstance::Role::failed;
        std::optional<QString> refusal;
        // handled grows over both rounds, so the wait below looks for a change from this count and
        // not for a list that is no longer empty.
        const int before = int(handled.size());
        std::thread second([&] {
            SingleInstance later(folder);
            role = later.claim({QStringLiteral("ostrel"), QString::fromLatin1(link)}, 5000);
            // Read inside the thread because later ends with it.
            refusal = later.refusal();
        });
        for (int i = 0; i < 500 && handled.size() == before; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
        // The handler running is not the end of the exchange: its answer still has to be written
        // to the other launch. These extra rounds give it time to leave before join() stops this
        // thread's events.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        second.join();
        EXPECT_EQ(role, SingleInstance::Role::forwarded);
        if (QString::fromLatin1(link).contains(QLatin1String("full")))
            EXPECT_EQ(refusal, QStringLiteral("Too many shares are waiting."));   // one line
        else
            EXPECT_EQ(refusal, std::nullopt);
    }
}

// A first launch that holds the instance but does not answer (busy, its event loop not running):
// the later one must not start beside it.
TEST(SingleInstance, ALaterLaunchThatIsNotAnsweredDoesNotRunBesideTheFirst)
{
    ::ostrel::test::TempFolder temp;
    const QString folder = temp.file(QStringLiteral("runtime"));
    SingleInstance first(folder);
    ASSERT_EQ(first.claim({QStringLiteral("ostrel")}), SingleInstance::Role::primary);
    SingleInstance::Role secondRole = SingleInstance::Role::primary;
    // join() keeps this thread's event loop from running, so the first instance holds its place
    // but cannot reply. After 300 ms the later launch gives up as busy and does not take over.
    std::thread second([&] { secondRole = SingleInstance(folder).claim({QStringLiteral("ostrel")}, 300); });
    second.join();
    EXPECT_EQ(secondRole, SingleInstance::Role::busy);
}

// A folder that is not this user's own (relative, another user's, a link) holds no instance: the
// claim fails rather than listening somewhere another user controls or below the current folder.
TEST(SingleInstance, ClaimsOnlyAFolderOfItsOwn)
{
    ::ostrel::test::TempFolder temp;
    const QString elsewhere = temp.file(QStringLiteral("cwd"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString before = QDir::currentPath();
    // The current folder is moved to an empty one, so that anything a relative name caused to be
    // created would show up there, where isEmpty() looks for it.
    ASSERT_TRUE(QDir::setCurrent(elsewhere));
    EXPECT_EQ(SingleInstance(QStringLiteral("com.corvinta.ostrel.dev")).claim({QStringLiteral("ostrel")}), SingleInstance::Role::failed);
    EXPECT_EQ(SingleInstance(QString()).claim({QStringLiteral("ostrel")}), SingleInstance::Role::failed);
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    // The current folder belongs to the whole process and is put back before the temporary one is
    // removed.
    QDir::setCurrent(before);

    const QString foreign = temp.file(QStringLiteral("foreign"));
    ASSERT_TRUE(QDir().mkpath(foreign));
    const QString link = temp.file(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(temp.file(QStringLiteral("runtime-target")), link));
    // Once this exists the link leads to a proper folder of this user's, so the refusal can come
    // only from its being a link.
    ASSERT_TRUE(QDir().mkpath(temp.file(QStringLiteral("runtime-target"))));
    EXPECT_EQ(SingleInstance(link).claim({QStringLiteral("ostrel")}), SingleInstance::Role::failed);
    // Giving a folder away normally needs root, so without that right this case is passed over.
    // The second condition covers a run under that very id, for whom the folder would not be
    // foreign.
    if (::chown(QFile::encodeName(foreign).constData(), 65534, 65534) == 0 && ::getuid() != 65534) {
        EXPECT_EQ(SingleInstance(foreign).claim({QStringLiteral("ostrel")}), SingleInstance::Role::failed);
    }

    // Without a runtime folder of its own, the default is none, never a relative one. Qt falls
    // back to a folder it makes in the temp folder: this test's, so that none outlives the run.
    const QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray tempBefore = qgetenv("OSTREL_TEMP_DIR");
    const QByteArray tmpBefore = qgetenv("TMPDIR");
    ASSERT_TRUE(QDir().mkpath(temp.file(QStringLiteral("tmp"))));
    qputenv("TMPDIR", QFile::encodeName(temp.file(QStringLiteral("tmp"))));
    // Points the runtime variable at the folder tried above, so the default is looked up with a
    // candidate that is not a usual runtime folder.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(foreign));
    qputenv("OSTREL_TEMP_DIR", QFile::encodeName(foreign));
    const QString fallback = SingleInstance::defaultFolder();
    EXPECT_TRUE(fallback.isEmpty() || QDir::isAbsolutePath(fallback)) << fallback.toStdString();
    for (const auto &[name, value] : {std::pair{"XDG_RUNTIME_DIR", runtimeBefore}, std::pair{"OSTREL_TEMP_DIR", tempBefore},
                                      std::pair{"TMPDIR", tmpBefore}}) {
        // qgetenv returns the same empty value for a variable that is unset and one that is set to
        // nothing; both are put back as unset.
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
}

TEST(WindowPolicy, FindsRestoresAndOpensTheMainWindow)
{
    // WindowPolicy keeps its callbacks in static state, so anything an earlier test left there is
    // dropped first.
    WindowPolicy::resetForTesting();
    int opened = 0;
    WindowPolicy::setOpenMainWindow([&] { ++opened; });
    EXPECT_EQ(WindowPolicy::mainMeetingsWindow(), nullptr);
    WindowPolicy::showMainWindow();
    EXPECT_EQ(opened, 1);

    QWidget window;
    // The object name alone makes this the main window: it is found without being registered and
    // while still hidden.
    window.setObjectName(QStringLiteral("meetings"));
    EXPECT_EQ(WindowPolicy::mainMeetingsWindow(), &window);
    WindowPolicy::handleActivation();
    EXPECT_TRUE(window.isVisible());
    // Still 1: an existing window is shown again, and a new one is opened only when there is none.
    EXPECT_EQ(opened, 1);
    window.showMinimized();
    WindowPolicy::bringMainWindowForward();
    EXPECT_FALSE(window.isMinimized());

    bool panelUp = true;
    WindowPolicy::setQuickCapturePresenting([&] { return panelUp; });
    window.hide();
    // While the quick capture panel is up, activating the program must not pull a hidden main
    // window out from behind it.
    WindowPolicy::handleActivation();
    EXPECT_FALSE(window.isVisible());
    // The callbacks hold references to opened and panelUp, which end with this function, so they
    // have to be let go here.
    WindowPolicy::resetForTesting();
}

} // namespace
} // namespace ostrel::app::test
