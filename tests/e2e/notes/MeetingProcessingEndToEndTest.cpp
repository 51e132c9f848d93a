// A meeting the service is still working on, opened in the real window: its detail shows the
// processing stages as a checklist (the transcript done, the notes being written, the last stage
// to come) and not the "Updating…" banner of notes written before.

#include "Ostrel/App/MainWindow.h"
#include "Ostrel/App/OstrelApp.h"
#include "Ostrel/Meetings/MeetingsPage.h"
#include "Ostrel/Meetings/MeetingsSection.h"
#include "Ostrel/App/WindowContent.h"

#include "tests/e2e/notes/ProgramLife.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QJsonArray>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <iostream>

namespace ostrel::test {
namespace {

// Both tests below share this id: the parent seeds the meeting under it and the child opens it by
// the same value, so it isn't passed through the environment.
const QString kProcessingMeeting = QStringLiteral("cccccccc-3333-4333-8333-333333333333");

// ---- one life of the program (the child) ----

TEST(MeetingProcessingLife, Run)
{
    // The parent sets this for the child process. In a plain run of the test binary it is empty,
    // and the test skips before opening a window with no account.
    const QString step = lifeValue("OSTREL_PROCESSING_LIFE");
    if (step.isEmpty())
        GTEST_SKIP() << "started by MeetingProcessingEndToEnd only";
    ProgramLife life;
    // A fatal assertion inside a helper ends only that helper, so the wrapper ends this test too,
    // before the window is used.
    ASSERT_NO_FATAL_FAILURE(life.start(lifeValue("OSTREL_PROCESSING_EMAIL"), lifeValue("OSTREL_PROCESSING_PASSWORD"), QSize(1300, 800)));
    app::MainWindow *window = life.window();
    window->shell()->state().switchSection(AppSection::meetings);
    MeetingsPage *page = nullptr;
    // The page may not exist yet, so it is looked up at each poll; the assignment in the lambda
    // leaves the found page in the variable for the lines after.
    ASSERT_TRUE(waitUntil([&] { return (page = window->findChild<MeetingsPage *>()) != nullptr && page->isVisible(); }, 30000));
    window->shell()->meetings().showMeeting(kProcessingMeeting);
    // Comparing the id, not just the presence of content, keeps another meeting's detail from
    // ending the wait.
    ASSERT_TRUE(waitUntil([&] { return page->detail().content() && page->detail().content()->id == kProcessingMeeting; }, 30000));

    QWidget *stages = page->findChild<QWidget *>(QStringLiteral("meetings.detail.processing"));
    ASSERT_NE(stages, nullptr);
    // A missing row and a hidden one both give an empty name, so a single comparison checks that a
    // row exists, can be seen and reads as expected.
    const auto rowName = [&](const char *id) {
        auto *row = stages->findChild<QWidget *>(QStringLiteral("ostrel.pipeline.") + QString::fromLatin1(id));
        return row && row->isVisible() ? row->accessibleName() : QString();
    };
    ASSERT_TRUE(waitUntil([&] { return stages->isVisible() && !rowName("write").isEmpty(); }, 30000)) << "no checklist";
    // These two names follow from the seeded stages: transcribe with "succeeded" reads as done,
    // enhance with "running" as in progress.
    EXPECT_EQ(rowName("transcribe"), QStringLiteral("Transcribing, done"));
    EXPECT_EQ(rowName("enhance"), QStringLiteral("Writing notes, in progress"));
    EXPECT_EQ(rowName("write"), QStringLiteral("Finalizing, in progress"));
    auto *updating = page->findChild<QWidget *>(QStringLiteral("meetings.detail.updating"));
    // Passes whether the banner was never created or exists but is hidden.
    EXPECT_TRUE(!updating || !updating->isVisible()) << "the banner of notes written before";
    // The parent searches the child's output for this exact text, so the two must change together.
    std::cout << "CHECKLIST shown" << std::endl;
    life.quit();
}

// ---- the parent ----

TEST(MeetingProcessingEndToEnd, AMeetingBeingProcessedShowsItsStages)
{
    // Declared before the service, and so destroyed after it, because the service works in a
    // folder inside.
    TempFolder home{false};
    makeLifeHome(home);
    StandInService service(home.file(QStringLiteral("service")));
    ASSERT_TRUE(service.isRunning());
    // The stand-in keeps the meeting in processing for the whole life.
    ASSERT_EQ(service.request("PUT", QStringLiteral("/__test__/meetings/processing"), R"({"processing_delay_ms":600000})").status, 204);
    const StandInAccount account = StandInAccount::signUp(service, QStringLiteral("processing@example.com"), QStringLiteral("processing password 1"));
    ASSERT_FALSE(account.accessToken.isEmpty());
    // An empty QJsonValue is a JSON null, so each stage carries the error key without an error.
    const auto stage = [](const char *name, const char *state) {
        return QJsonObject{{"stage", QString::fromLatin1(name)}, {"state", QString::fromLatin1(state)}, {"attempt", 1}, {"error", QJsonValue()}};
    };
    // Seeding needs the user id, so it comes after the sign-up and before the child starts.
    service.seed(QStringLiteral("meetings"),
                 QJsonArray{QJsonObject{{"id", kProcessingMeeting},
                                        {"title", QStringLiteral("Design review")},
                                        {"started_at", QStringLiteral("2026-12-01T09:00:00.000000Z")},
                                        {"status", QStringLiteral("processing")},
                                        {"stages", QJsonArray{stage("transcribe", "succeeded"), stage("enhance", "running")}},
                                        {"transcript", QStringLiteral("**Ana** [0:01]: Shall we start?\n")}}},
                 account.userID);
    QProcessEnvironment env = lifeEnvironment(home, service.baseUrl().toString());
    // The three names inserted here must match those the child reads with lifeValue.
    env.insert(QStringLiteral("OSTREL_PROCESSING_LIFE"), QStringLiteral("open"));
    env.insert(QStringLiteral("OSTREL_PROCESSING_EMAIL"), account.email);
    env.insert(QStringLiteral("OSTREL_PROCESSING_PASSWORD"), account.password);
    // The child's output comes back as text; a child that skipped or stopped at a fatal assertion
    // never printed the marker, so the next check fails.
    const QString out = runLife(env, QStringLiteral("MeetingProcessingLife.Run"), QStringLiteral("open"));
    EXPECT_TRUE(out.contains(QStringLiteral("CHECKLIST shown"))) << out.toStdString();
}

} // namespace
} // namespace ostrel::test
