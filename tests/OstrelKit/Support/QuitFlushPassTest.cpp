#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Support/QuitFlushPass.h"

#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace ostrel;
using namespace std::chrono_literals;

namespace {

// One participant that joins every pass while `joining` is set and keeps the id it was given.
struct Participant {
    bool joining = false;
    std::vector<std::optional<QUuid>> passes;
    NotificationCenter::Token token;
    Participant()
    {
        token = NotificationCenter::defaultCenter().addObserver(QStringLiteral("ostrelQuitFlush"), [this](const Notification &) {
            if (joining)
                passes.push_back(QuitFlushPass::shared().join());
        });
    }
    ~Participant() { NotificationCenter::defaultCenter().removeObserver(token); }
};

// A caller of the pass that notes when its wait ended.
QCoro::Task<> runAndNote(QuitFlushPass &pass, QStringList *ended, QString name)
{
    co_await pass.run(5s);
    *ended << name;
}

} // namespace

TEST(QuitFlushPass, EndsWhenEveryoneReportedOrAtTheDeadline)
{
    QuitFlushPass &pass = QuitFlushPass::shared();
    Participant editor;
    // Nobody joins: the pass ends at once.
    runTask(pass.run(50ms));
    EXPECT_FALSE(pass.currentPass());

    // One joins; a second caller waits for the same pass instead of running ahead of it.
    editor.joining = true;
    QStringList ended;
    auto first = runAndNote(pass, &ended, QStringLiteral("first"));
    auto second = runAndNote(pass, &ended, QStringLiteral("second"));
    ASSERT_EQ(editor.passes.size(), 1u);
    QTest::qWait(20);
    EXPECT_TRUE(ended.isEmpty());
    pass.participantDone(std::nullopt);         // a report without a pass: ignored
    pass.participantDone(QUuid::createUuid());  // of another pass: ignored
    EXPECT_TRUE(pass.currentPass());
    pass.participantDone(editor.passes[0]);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended.size() == 2; }, 1000));
    EXPECT_EQ(ended, (QStringList{"first", "second"}));

    // A participant that never reports: the deadline ends the pass; its late report changes nothing
    // of the next pass.
    runTask(pass.run(30ms));
    ASSERT_EQ(editor.passes.size(), 2u);
    EXPECT_FALSE(pass.currentPass());
    auto next = pass.run(5s);
    ASSERT_EQ(editor.passes.size(), 3u);
    pass.participantDone(editor.passes[1]);
    EXPECT_EQ(pass.participants(), 1);
    pass.participantDone(editor.passes[2]);
    EXPECT_FALSE(pass.currentPass());
    runTask(std::move(next));
}

TEST(QuitFlushPass, AParticipantWaitingForWorkOnItsWayKeepsThePassOpen)
{
    QuitFlushPass &pass = QuitFlushPass::shared();
    Participant editor;
    editor.joining = true;
    bool ended = false;
    auto running = [](QuitFlushPass &pass, bool *ended) -> QCoro::Task<> {
        co_await pass.run(30ms);
        *ended = true;
    }(pass, &ended);
    ASSERT_EQ(editor.passes.size(), 1u);
    pass.extend(1500ms);
    QTest::qWait(200);
    EXPECT_FALSE(ended) << "the pass ended at its own deadline";
    // A shorter wait than what is left shortens nothing.
    pass.extend(1ms);
    QTest::qWait(50);
    EXPECT_FALSE(ended);
    pass.participantDone(editor.passes[0]);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended; }, 1000));
    pass.extend(1500ms);   // no pass: nothing to keep open
    EXPECT_FALSE(pass.currentPass());
}
