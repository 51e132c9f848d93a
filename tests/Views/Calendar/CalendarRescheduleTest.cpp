// The Calendar page's own due-date moves: shown at once, put back and reported when the patch fails.

#include "CalendarFakes.h"
#include "Ostrel/CalendarBoard/Board/CalendarReschedule.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarModel.h"
#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Support/FriendlyError.h"

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::calendar;
using namespace ostrel::calendar::testing;

namespace reschedule_test {

// UTC keeps the hours below the same on any machine; the 2 makes Monday the first weekday.
const GregorianCalendar cal(QStringLiteral("UTC"), 2, QStringLiteral("en_US"));

TasksCalendarModel::Environment environment()
{
    TasksCalendarModel::Environment env;
    env.now = [] { return at(cal, 2026, 6, 10, 8); };
    env.calendar = [] { return cal; };
    env.signedIn = [] { return false; };
    return env;
}

// The test framework builds a new fixture for each test, so both lists start empty. The ports
// write to them through `this`, so a test must wait for its moves to end before it returns.
struct CalendarRescheduleTest : ::testing::Test {
    TasksCalendarModel model{environment()};
    const Date before = at(cal, 2026, 6, 10, 9);
    const Date moved = at(cal, 2026, 6, 12, 14);
    std::vector<QString> sentIDs;
    std::vector<QString> reports;

    // Both tasks start on the same date, so a move that touched the wrong one would show.
    void SetUp() override { model.setTasks({task(QStringLiteral("t1"), before), task(QStringLiteral("t2"), before)}); }

    // A patch that waits a turn of the event loop (as the outbox does), then ends as `outcome` says.
    CalendarReschedule ports(std::function<void()> outcome)
    {
        CalendarReschedule p;
        // A coroutine lambda reads its captures from the closure, not from its own frame:
        // `p.patch` must stay alive until the wait is over, or `outcome` is gone when it is
        // called. The id and the fields are parameters, held by the frame.
        p.patch = [this, outcome](QString id, OpFields fields) -> QCoro::Task<> {
            EXPECT_EQ(fields.size(), 1u);
            EXPECT_TRUE(fields.contains("due_at"));
            // Noted before the wait, so a patch that fails later still counts as sent.
            sentIDs.push_back(id);
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(1);
            co_await timer;
            outcome();
        };
        p.report = [this](const QString &message) { reports.push_back(message); };
        return p;
    }
    // Gives nullopt both for an unknown id and for a task without a due date; neither equals a
    // real date.
    std::optional<Date> shownDue(const QString &id)
    {
        for (const TaskOut &t : model.tasks())
            if (t.id == id)
                return t.dueAt;
        return std::nullopt;
    }
};

TEST_F(CalendarRescheduleTest, ASentMoveKeepsTheNewDateAndReportsNothing)
{
    // waitFor spins the event loop until the move ends, which lets the patch's timer fire.
    QCoro::waitFor(rescheduleShownTask(&model, task(QStringLiteral("t1"), before), moved, ports([] {})));
    EXPECT_EQ(sentIDs, std::vector<QString>{QStringLiteral("t1")});
    EXPECT_EQ(shownDue(QStringLiteral("t1")), moved);
    EXPECT_EQ(shownDue(QStringLiteral("t2")), before);
    EXPECT_TRUE(reports.empty());
}

TEST_F(CalendarRescheduleTest, AFailedMovePutsTheEarlierDateBackAndSaysWhy)
{
    // One exception object serves twice: the patch throws it, and the expected message is made
    // from it.
    const auto failure = std::make_exception_ptr(FileWriteError(QStringLiteral("/x"), QStringLiteral("disk full")));
    // The task runs up to its first suspension as soon as it is called, so the new date can be
    // checked before anything is awaited.
    auto running = rescheduleShownTask(&model, task(QStringLiteral("t1"), before), moved,
                                       ports([failure] { std::rethrow_exception(failure); }));
    // Shown at once, before the patch answers.
    EXPECT_EQ(shownDue(QStringLiteral("t1")), moved);
    QCoro::waitFor(std::move(running));
    EXPECT_EQ(shownDue(QStringLiteral("t1")), before);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports.front(), FriendlyError::message(failure));
    // The comparison above would also pass with two empty texts.
    EXPECT_FALSE(reports.front().isEmpty());
}

TEST_F(CalendarRescheduleTest, AFailureAfterALaterMoveKeepsItAndACancellationIsNotReported)
{
    const Date later = at(cal, 2026, 6, 15, 10);
    auto first = rescheduleShownTask(&model, task(QStringLiteral("t1"), before), moved,
                                     ports([] { throw FileWriteError(QStringLiteral("/x"), QStringLiteral("disk full")); }));
    // The person moves it again before the first patch fails: the newer date stays.
    auto second = rescheduleShownTask(&model, task(QStringLiteral("t1"), moved), later, ports([] {}));
    // The first move took t1 from June 10 to June 12, but June 15 is shown when it fails, so June
    // 10 must not return.
    QCoro::waitFor(std::move(first));
    QCoro::waitFor(std::move(second));
    EXPECT_EQ(shownDue(QStringLiteral("t1")), later);
    // The overtaken move still reports its failure.
    EXPECT_EQ(reports.size(), 1u);

    reports.clear();
    // t2 is still on its first date here. A cancelled patch puts the date back like a failure, but
    // silently.
    QCoro::waitFor(rescheduleShownTask(&model, task(QStringLiteral("t2"), before), moved, ports([] { throw CancelledError(); })));
    EXPECT_EQ(shownDue(QStringLiteral("t2")), before);
    EXPECT_TRUE(reports.empty());
}

} // namespace reschedule_test
