// A sidebar row's rename in place: what a commit sends (list names trimmed, tag names as typed),
// when it ends rename mode without a call, and what a failure leaves under the field.

#include "Ostrel/Tasks/OrganizerRowRename.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Tasks/TaskTagName.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QTimer>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace ostrel {
namespace {

using Kind = OrganizerRowRename::Kind;

// How the fake save ends. The two tag name failures have texts of their own in a tag row.
enum class Outcome { saved, invalid, duplicate, serverError };

// Gives null for a save that succeeds, so callers can test the pointer before rethrowing. The
// tests also pass these exceptions to FriendlyError to get the text they expect.
std::exception_ptr failureFor(Outcome outcome)
{
    switch (outcome) {
    case Outcome::saved: return nullptr;
    case Outcome::invalid: return std::make_exception_ptr(TaskTagName::ValidationError(TaskTagName::ValidationError::invalid));
    case Outcome::duplicate: return std::make_exception_ptr(TaskTagName::ValidationError(TaskTagName::ValidationError::duplicate));
    case Outcome::serverError: return std::make_exception_ptr(ServerError::http(500, QStringLiteral("{}")));
    }
    // Reached only by a value outside the enumerators, since each case returns.
    return nullptr;
}

// The row's rename with a closure that records each name and ends as told.
struct Row {
    QStringList calls;
    // Read when the closure runs, so a test can change it between two commits of the same row.
    Outcome outcome = Outcome::saved;
    std::unique_ptr<OrganizerRowRename> rename;

    Row(Kind kind, const QString &name)
    {
        // The closure keeps this, so a Row must stay at the address where it was built for as long
        // as its rename is used.
        rename = std::make_unique<OrganizerRowRename>(kind, name, [this](QString typed) -> QCoro::Task<> {
            // Recorded before the failure is thrown, so that failed saves count as calls too.
            calls << typed;
            if (const std::exception_ptr failure = failureFor(outcome))
                std::rethrow_exception(failure);
            co_return;
        });
    }
};

TEST(OrganizerRowRename, EntersWithTheNameAndFocus)
{
    Row row(Kind::list, QStringLiteral("Work"));
    EXPECT_TRUE(row.rename->renaming());
    EXPECT_EQ(row.rename->draft(), QStringLiteral("Work"));
    // The focus request is a number that goes up with each request, so a value above zero means
    // the field asked for focus on entering.
    EXPECT_GT(row.rename->focusRequest(), 0);
    EXPECT_FALSE(row.rename->error().has_value());
}

TEST(OrganizerRowRename, CommitSendsOrLeavesAndShowsFailures)
{
    const QString friendlyServer = FriendlyError::message(failureFor(Outcome::serverError));
    struct Case {
        const char *what;
        Kind kind;
        QString typed;
        Outcome outcome;
        QStringList calls;
        bool stillRenaming;
        std::optional<QString> error;
    };
    // An empty calls list with stillRenaming false means the commit left rename mode without
    // saving. Three spaces trim to nothing and end that way for a list, while an empty tag name is
    // still sent and its error comes from the save.
    const std::vector<Case> cases{
        {"list name trimmed", Kind::list, QStringLiteral("  Job \n"), Outcome::saved, {"Job"}, false, std::nullopt},
        {"list name of spaces", Kind::list, QStringLiteral("   "), Outcome::saved, {}, false, std::nullopt},
        {"list name unchanged once trimmed", Kind::list, QStringLiteral(" Work "), Outcome::saved, {}, false, std::nullopt},
        {"list save fails", Kind::list, QStringLiteral("Job"), Outcome::serverError, {"Job"}, true, friendlyServer},
        {"list shows no tag text", Kind::list, QStringLiteral("Job"), Outcome::duplicate, {"Job"}, true,
         FriendlyError::message(failureFor(Outcome::duplicate))},
        {"tag name as typed", Kind::tag, QStringLiteral(" Home "), Outcome::saved, {" Home "}, false, std::nullopt},
        {"tag name unchanged", Kind::tag, QStringLiteral("work"), Outcome::saved, {}, false, std::nullopt},
        {"empty tag name still sent", Kind::tag, QString(), Outcome::invalid, {""}, true,
         QStringLiteral("Enter a tag name with 1 to 64 characters.")},
        {"tag taken", Kind::tag, QStringLiteral("home"), Outcome::duplicate, {"home"}, true, QStringLiteral("A tag with this name already exists.")},
        {"tag save fails otherwise", Kind::tag, QStringLiteral("home"), Outcome::serverError, {"home"}, true, friendlyServer},
    };
    for (const Case &c : cases) {
        // The starting names matter to the unchanged cases: " Work " trims back to "Work", and the
        // tag is typed again exactly as "work".
        Row row(c.kind, c.kind == Kind::list ? QStringLiteral("Work") : QStringLiteral("work"));
        row.outcome = c.outcome;
        // Attached before the commit, because a spy misses signals emitted earlier.
        QSignalSpy ended(row.rename.get(), &OrganizerRowRename::ended);
        // Taken before the commit, so that a failure shows as exactly one more request.
        const int focus = row.rename->focusRequest();
        row.rename->edit(c.typed);
        runTask(row.rename->commit());
        EXPECT_EQ(row.calls, c.calls) << c.what;
        EXPECT_EQ(row.rename->renaming(), c.stillRenaming) << c.what;
        // Leaving emits the signal once, whether or not anything was sent.
        EXPECT_EQ(ended.count(), c.stillRenaming ? 0 : 1) << c.what;
        EXPECT_EQ(row.rename->error(), c.error) << c.what;
        EXPECT_FALSE(row.rename->saving()) << c.what;
        EXPECT_EQ(row.rename->focusRequest(), c.stillRenaming ? focus + 1 : focus) << c.what << ": a failure focuses the field again";
        EXPECT_EQ(row.rename->draft(), c.typed) << c.what << ": the typed text stays";
    }
}

// After a failure a tag row's first edit clears the error; a list row's stays until the next
// commit, which clears it when it succeeds.
TEST(OrganizerRowRename, AnErrorLastsUntilTheEditOrTheNextCommit)
{
    for (const Kind kind : {Kind::list, Kind::tag}) {
        const char *what = kind == Kind::list ? "list" : "tag";
        Row row(kind, QStringLiteral("work"));
        row.outcome = Outcome::serverError;
        row.rename->edit(QStringLiteral("job"));
        runTask(row.rename->commit());
        ASSERT_TRUE(row.rename->error().has_value()) << what;
        row.rename->edit(QStringLiteral("jobs"));
        EXPECT_EQ(row.rename->error().has_value(), kind == Kind::list) << what;
        row.outcome = Outcome::saved;
        runTask(row.rename->commit());
        EXPECT_FALSE(row.rename->error().has_value()) << what;
        EXPECT_FALSE(row.rename->renaming()) << what;
        // Both names are there because the retry goes through the same rename that failed.
        EXPECT_EQ(row.calls, QStringList({"job", "jobs"})) << what;
    }
}

// While a save is on its way a second commit and Escape do nothing; Escape otherwise leaves rename
// mode without a call, clearing the error.
TEST(OrganizerRowRename, SavingIgnoresCommitAndEscape)
{
    for (const Kind kind : {Kind::list, Kind::tag}) {
        const char *what = kind == Kind::list ? "list" : "tag";
        auto gate = std::make_shared<QTimer>();
        gate->setSingleShot(true);
        // The timer must be running: awaiting an idle one resumes at once, and the save would be
        // over before the checks. An hour keeps it pending until the test restarts the timer.
        gate->start(3600 * 1000);
        QStringList calls;
        bool fail = true;
        // Captures the locals by reference and uses them after resuming. They are declared before
        // the rename and so outlive it.
        OrganizerRowRename rename(kind, QStringLiteral("work"), [&, gate](QString typed) -> QCoro::Task<> {
            calls << typed;
            co_await qCoro(gate.get()).waitForTimeout();
            if (fail)
                throw ServerError::http(500, QStringLiteral("{}"));
        });
        rename.edit(QStringLiteral("job"));
        // A QCoro task starts running when called, so the commit has already reached the timer and
        // set saving when this returns. The task is kept to be finished below.
        QCoro::Task<> first = rename.commit();
        EXPECT_TRUE(rename.saving()) << what;
        // Returns without waiting for the timer, as an ignored commit has nothing to await.
        runTask(rename.commit());
        rename.cancel();
        EXPECT_TRUE(rename.renaming()) << what << ": Escape is ignored while saving";
        EXPECT_EQ(calls, QStringList({"job"})) << what << ": a second commit is ignored";
        // Restarting the same timer at zero lets the waiting save go on, as soon as events are
        // processed; it then throws.
        gate->start(0);
        runTask(std::move(first));
        EXPECT_FALSE(rename.saving()) << what;
        // The failed save must leave rename mode on, or the cancel below would have nothing to
        // end.
        ASSERT_TRUE(rename.renaming()) << what;
        ASSERT_TRUE(rename.error().has_value()) << what;

        // Created only now, so the count covers the cancel alone.
        QSignalSpy ended(&rename, &OrganizerRowRename::ended);
        rename.cancel();
        EXPECT_FALSE(rename.renaming()) << what;
        EXPECT_FALSE(rename.error().has_value()) << what;
        EXPECT_EQ(ended.count(), 1) << what;
        // Neither call has any effect now: no second save is sent and the signal is not emitted
        // again.
        runTask(rename.commit());
        rename.cancel();
        EXPECT_EQ(calls, QStringList({"job"})) << what << ": nothing once rename mode is over";
        EXPECT_EQ(ended.count(), 1) << what;
    }
}

} // namespace
} // namespace ostrel
