/*
 * Drives a microphone level monitor, a panel that shows its level, and the saving of audio
 * diagnostics, with fakes in place of the audio worker and the file chooser. The fixture's factory
 * hands each monitor scripted captures and keeps them, so a test can change a level, send a notice
 * or count stops from outside. Monitor runs are coroutines, so most checks spin the event loop
 * until a state is reached; a check made without waiting shows that the change is immediate. The
 * export tests replace the chooser, and in one case the alert, through callbacks.
 */
#include "Ostrel/Capture/MicrophoneLevelMonitor.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/SmallViews.h"
#include "audio/OstrelAudioCore/AudioCaptureDiagnostics.h"
#include "tests/support/TempFolder.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <gtest/gtest.h>

namespace ostrel::capture {
namespace {

class FakeMeterCapture final : public AudioLevelCapture {
public:
    int startDelayMs = 0;
    bool failStart = false;
    int stops = 0;
    audio::AudioWorkerSnapshot snapshot;
    std::optional<audio::AudioWorkerStart> started;
    QCoro::Task<> start(audio::AudioWorkerStart s, double timeout) override
    {
        // Checked on every start, so each test that gets this far also pins the timeout the
        // monitor passes.
        EXPECT_EQ(timeout, 15);
        // Recorded before the delay and the failure, so the request can be read even from a start
        // that is stopped or throws.
        started = s;
        // With no delay the coroutine never suspends here; with one, the test gets control back
        // while the start is still pending.
        if (startDelayMs > 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(startDelayMs));
        if (failStart)
            throw audio::AudioWorkerError(audio::AudioWorkerErrorKind::timedOut);
    }
    QCoro::Task<> stop() override
    {
        ++stops;
        co_return;
    }
    audio::AudioWorkerSnapshot latestSnapshot() const override { return snapshot; }
};

struct LevelMonitor : ::testing::Test {
    // Shared ownership keeps a capture readable after the monitor has dropped it, which the stop
    // counts below depend on.
    std::vector<std::shared_ptr<FakeMeterCapture>> made;
    bool throwOnMake = false;
    bool authorized = true;
    std::optional<QCoro::Task<>> run;

    // The delay and the failure are copied and fixed for this monitor, while authorized and
    // throwOnMake are read through the fixture at each call, so a test can flip them between
    // starts.
    std::unique_ptr<MicrophoneLevelMonitor> make(int startDelayMs = 0, bool failStart = false)
    {
        return std::make_unique<MicrophoneLevelMonitor>([this] { return authorized; },
                                                        [this, startDelayMs, failStart]() -> std::shared_ptr<AudioLevelCapture> {
                                                            // Throws before the capture is recorded, so a failed
                                                            // make leaves no entry in made.
                                                            if (throwOnMake)
                                                                throw std::runtime_error("no worker");
                                                            auto c = std::make_shared<FakeMeterCapture>();
                                                            c->startDelayMs = startDelayMs;
                                                            c->failStart = failStart;
                                                            made.push_back(c);
                                                            return c;
                                                        });
    }
};

TEST_F(LevelMonitor, ReadsTheWorkerLevelUntilAFailureNoticeStopsIt)
{
    const auto monitor = make();
    run.emplace(monitor->start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor->isRunning(); }, 2000));
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->started->mode, audio::AudioWorkerMode::microphoneMeter);
    EXPECT_EQ(made[0]->started->configuration.version, 2);
    EXPECT_FALSE(made[0]->started->noteTakerName);
    // Changed only once the meter runs, so the monitor has to read the snapshot again to see it.
    made[0]->snapshot.micLevel = 0.4f;
    EXPECT_TRUE(QTest::qWaitFor([&] { return monitor->level() == 0.4f; }, 1000));

    made[0]->onNotice(audio::AudioWorkerNotice::micSilence);
    made[0]->onNotice(audio::AudioWorkerNotice::systemLost);
    // Gives a wrong stop time to show itself; checking at once could pass too early.
    QTest::qWait(120);
    EXPECT_TRUE(monitor->isRunning()); // only a capture failure stops the meter

    made[0]->onNotice(audio::AudioWorkerNotice::captureFailure);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !monitor->isRunning(); }, 1000));
    EXPECT_TRUE(monitor->failed());
    EXPECT_EQ(monitor->level(), 0.0f);
    EXPECT_FALSE(monitor->capture());
    EXPECT_TRUE(QTest::qWaitFor([&] { return run->isReady(); }, 1000));
    EXPECT_GE(made[0]->stops, 1);
}

TEST_F(LevelMonitor, AStopDuringTheStartEndsThatCaptureAndASecondStartSupersedesTheFirst)
{
    // The 300 ms delay holds the start open, so the stop below lands in the middle of it.
    auto monitor = make(300);
    run.emplace(monitor->start());
    ASSERT_TRUE(monitor->capture());
    monitor->stop();
    EXPECT_FALSE(monitor->capture());
    EXPECT_TRUE(QTest::qWaitFor([&] { return run->isReady(); }, 2000));
    EXPECT_FALSE(monitor->isRunning());
    EXPECT_FALSE(monitor->capture());
    EXPECT_GE(made[0]->stops, 1);
    // A stop asked for by the caller does not count as a failure.
    EXPECT_FALSE(monitor->failed());

    // Emptied so that indexes 0 and 1 mean the two captures of the next monitor.
    made.clear();
    monitor = make(100);
    run.emplace(monitor->start());
    // Called while the first start is still in its 100 ms delay, so two runs overlap on one
    // monitor.
    auto second = monitor->start();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return run->isReady(); }, 2000)); // the first run ended
    EXPECT_GE(made[0]->stops, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return monitor->isRunning(); }, 2000));
    EXPECT_EQ(monitor->capture(), made[1]);
    // The first run's cleanup must end its own capture and leave the newer one alone.
    EXPECT_EQ(made[1]->stops, 0);
    monitor->stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return second.isReady(); }, 2000));
    EXPECT_GE(made[1]->stops, 1);
}

TEST_F(LevelMonitor, FailuresToMakeOrStartMarkItFailedAndWithoutMicrophoneNothingHappens)
{
    throwOnMake = true;
    auto monitor = make();
    run.emplace(monitor->start());
    EXPECT_TRUE(QTest::qWaitFor([&] { return run->isReady(); }, 1000));
    EXPECT_TRUE(monitor->failed());
    EXPECT_FALSE(monitor->capture());

    authorized = false;
    run.emplace(monitor->start());
    // Ready without a turn of the event loop: an unauthorized start returns before it waits on
    // anything, and it keeps the failed mark of the run before.
    EXPECT_TRUE(run->isReady());
    EXPECT_TRUE(monitor->failed()); // unchanged

    authorized = true;
    throwOnMake = false;
    monitor = make(0, true);
    run.emplace(monitor->start());
    EXPECT_TRUE(QTest::qWaitFor([&] { return run->isReady(); }, 1000));
    EXPECT_TRUE(monitor->failed());
    EXPECT_FALSE(monitor->isRunning());
    EXPECT_FALSE(monitor->capture());
    // A capture whose start threw is still stopped, exactly once. It is the first entry because
    // the earlier make threw before recording one.
    EXPECT_EQ(made[0]->stops, 1);
}

TEST_F(LevelMonitor, ThePanelMetersOnlyWhileShown)
{
    MicrophoneLevelPanel panel(QStringLiteral("Microphone"), make());
    EXPECT_FALSE(panel.monitor().isRunning());
    panel.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.monitor().isRunning(); }, 2000));
    made[0]->snapshot.micLevel = 0.25f;
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.meter().level() == 0.25f; }, 1000));
    panel.hide();
    // Hiding ends the run and clears the meter at once, but the capture's own stop may finish
    // later, so that is waited for.
    EXPECT_FALSE(panel.monitor().isRunning());
    EXPECT_EQ(panel.meter().level(), 0.0f);
    EXPECT_TRUE(QTest::qWaitFor([&] { return made[0]->stops >= 1; }, 1000));

    // The panel keeps its monitor, and showing it again calls the factory anew, which now throws.
    throwOnMake = true;
    panel.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.monitor().failed(); }, 1000));
    EXPECT_FALSE(panel.monitor().isRunning());
}

TEST(DiagnosticsExport, WritesTheChosenRecordAndAlertsOnlyWhenWritingFails)
{
    test::TempFolder folder;
    audio::AudioCaptureDiagnostics record;
    record.hardware.inputDeviceCount = 3;
    std::vector<QString> alerts;
    QString proposed;
    const QString path = folder.file("report.json");
    AudioDiagnosticsExporter::Presentation presentation;
    presentation.chooseFile = [&](const QString &name) -> std::optional<QString> {
        proposed = name;
        return path;
    };
    presentation.alert = [&](const QString &message) { alerts.push_back(message); };
    EXPECT_TRUE(AudioDiagnosticsExporter::save(&record, presentation));
    EXPECT_EQ(proposed, QStringLiteral("Ostrel-audio-diagnostics.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), record.exportJSON());
    EXPECT_TRUE(alerts.empty());

    // An empty choice means the user cancelled. It returns false just as a failed write does, so
    // only the missing alert tells the two apart.
    presentation.chooseFile = [](const QString &) { return std::optional<QString>(); };
    EXPECT_FALSE(AudioDiagnosticsExporter::save(&record, presentation)); // cancelled: nothing at all
    EXPECT_TRUE(alerts.empty());

    presentation.chooseFile = [&](const QString &) { return std::optional<QString>(folder.file("missing/folder/report.json")); };
    EXPECT_FALSE(AudioDiagnosticsExporter::save(&record, presentation));
    EXPECT_EQ(alerts, std::vector<QString>{QStringLiteral("Audio diagnostics could not be saved. Choose another location and try again.")});
}

// Without an alert of the caller's, a failed write says so in the house sheet, with one "OK"
// that closes it; no stock message box opens.
TEST(DiagnosticsExport, AFailedWriteAlertsInTheHouseSheet)
{
    test::TempFolder folder;
    audio::AudioCaptureDiagnostics record;
    AudioDiagnosticsExporter::Presentation presentation;
    presentation.chooseFile = [&](const QString &) { return std::optional<QString>(folder.file("missing/folder/report.json")); };
    QStringList seen;
    bool closed = false;
    // Queued before the save because the save does not return until the sheet is closed; the timer
    // fires in the event loop that runs meanwhile.
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            EXPECT_EQ(qobject_cast<QMessageBox *>(w), nullptr) << "a stock message box opened";
            auto *box = qobject_cast<AppDialogPresentation *>(w);
            if (!box || !box->isVisible())
                continue;
            // Label texts are gathered before button titles, which gives the order compared below.
            // A further visible text or a second button would add an entry and fail the
            // comparison.
            for (QLabel *label : box->findChildren<QLabel *>())
                if (label->isVisibleTo(box) && !label->text().isEmpty())
                    seen << label->text();
            for (DialogActionButton *button : box->findChildren<DialogActionButton *>())
                seen << button->text();
            // Closes the sheet and so lets the save return; the next line reads the result
            // straight after the click.
            box->findChild<DialogActionButton *>(QStringLiteral("ostrel.alert.ok"))->click();
            closed = !box->isVisible();
        }
    });
    EXPECT_FALSE(AudioDiagnosticsExporter::save(&record, presentation));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Audio diagnostics could not be saved. Choose another location and try again."),
                                 QStringLiteral("OK")}));
    EXPECT_TRUE(closed);
}

} // namespace
} // namespace ostrel::capture
