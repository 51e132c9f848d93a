// Placement drafts and the guarded edits of placed work sessions: submit, removal, restore and
// the undo of an edit, over a small in-memory store.

#include "CalendarFakes.h"
#include "Ostrel/CalendarBoard/Planning/CalendarPlacementAvailability.h"
#include "Ostrel/CalendarBoard/Planning/CalendarPlanningRules.h"
#include "Ostrel/CalendarBoard/Planning/CalendarSessionEditing.h"

#include <gtest/gtest.h>

#include <map>

using namespace ostrel;
using namespace ostrel::calendar;
using namespace ostrel::calendar::testing;

namespace session_editing_test {

// Checks how placement drafts turn into session timings, and how submit, removal and restore
// either write an edit or refuse it. Sessions stands in for storage: editing() wires its callbacks
// to a map of sessions, and the tests change that map, the scope or the failed set between calls
// to provoke a given refusal. An edit carries the session as it was when the edit was made, so
// order matters: once a write has gone through, an intent built earlier is stale. failureOf turns
// a refusal into a kind that can be compared.
const GregorianCalendar cal(QStringLiteral("UTC"), 2, QStringLiteral("en_US"));

Date h(int hour, int minute = 0, int second = 0)
{
    return at(cal, 2026, 6, 10, hour, minute).addingSeconds(second);
}

struct Sessions {
    std::optional<QString> scope = QStringLiteral("scope");
    std::map<QString, WorkSessionOut> stored;
    std::set<QString> failed;
    int writes = 0;

    // The callbacks capture this, so the Sessions object must stay in place and outlive the
    // returned value. They read scope, stored and failed at call time, which lets a test change
    // the store after building the editing object.
    CalendarSessionEditing editing()
    {
        CalendarSessionEditing e;
        e.scope = [this] { return scope; };
        e.read = [this](const QString &id) -> std::optional<WorkSessionOut> {
            const auto found = stored.find(id);
            return found == stored.end() ? std::nullopt : std::optional(found->second);
        };
        e.state = [this](const QString &id) -> std::optional<ostrel::WorkSessionSyncState> {
            if (failed.count(id))
                return ostrel::WorkSessionSyncState{ostrel::WorkSessionSyncState::Kind::failed, WorkSessionFailure::Reason::rejected};
            return std::nullopt;
        };
        // Mimics a full rewrite of the timing: the overrides are replaced, not merged, and the
        // version goes up by one. An unknown id throws from at() instead of creating a session.
        e.write = [this](const QString &id, const WorkSessionDraft &draft) {
            ++writes;
            WorkSessionOut &s = stored.at(id);
            s.startsAt = draft.startsAt;
            s.endsAt = draft.endsAt;
            s.timeZone = draft.timeZone;
            s.conflictOverrides.assign(draft.conflictOverrides.begin(), draft.conflictOverrides.end());
            ++s.version;
            return s;
        };
        // An unset cancelled or timing leaves that part of the session alone, but the version goes
        // up even then, so earlier copies of the session stop matching.
        e.writeState = [this](const QString &id, const WorkSessionEdit &edit) {
            ++writes;
            WorkSessionOut &s = stored.at(id);
            if (edit.cancelled)
                s.state = WorkSessionState(*edit.cancelled ? QStringLiteral("cancelled") : QStringLiteral("planned"));
            if (edit.timing) {
                s.startsAt = edit.timing->startsAt;
                s.endsAt = edit.timing->endsAt;
            }
            ++s.version;
            return s;
        };
        return e;
    }
    std::vector<WorkSessionOut> all() const
    {
        std::vector<WorkSessionOut> out;
        for (const auto &[id, s] : stored)
            out.push_back(s);
        return out;
    }
};

WorkSessionOut placed(QString id, Date start, Date end)
{
    WorkSessionOut s = session(std::move(id), QStringLiteral("t"), start, end);
    s.timeZone = QStringLiteral("UTC");
    return s;
}

// Other exception types pass through and fail the test by themselves. When run throws nothing,
// ADD_FAILURE has already marked the test, so the returned unavailable cannot let a comparison
// with that kind pass unnoticed.
CalendarSessionEditFailure::Kind failureOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const CalendarSessionEditFailure &failure) {
        return failure.kind();
    }
    ADD_FAILURE() << "no failure";
    return CalendarSessionEditFailure::Kind::unavailable;
}

TEST(CalendarPlacementDraft, TimingMovesAndDefaultLength)
{
    CalendarPlacementDraft fresh{QStringLiteral("t"), h(9), 45, true, true, std::nullopt};
    const WorkSessionDraft timing = fresh.workSessionDraft(QStringLiteral("Europe/Paris"));
    EXPECT_EQ(timing.endsAt, h(9, 45));
    EXPECT_EQ(timing.timeZone, QStringLiteral("Europe/Paris"));
    // Even a move to the same 09:00 resets the two flags that fresh was built with as true.
    const CalendarPlacementDraft same = fresh.movedStart(h(9), QStringLiteral("UTC"));
    EXPECT_FALSE(same.acceptedConflicts);
    EXPECT_FALSE(same.failed);

    WorkSessionOut baseline = placed(QStringLiteral("s"), h(9), h(9, 50, 30));
    baseline.timeZone = QStringLiteral("Asia/Tokyo");
    // The session lasts 50 minutes and 30 seconds while the draft holds 50 whole minutes. Left
    // unchanged, the draft hands back the recorded overrides; at 51 minutes the overrides go, but
    // the session's own zone stays although UTC is passed in.
    const WorkSessionDraft editTiming{h(9), h(9, 50, 30), QStringLiteral("Asia/Tokyo"), {kConflictSessionOverlap}};
    CalendarPlacementDraft edit{QStringLiteral("t"), h(9), 50, false, false, CalendarSessionEditIntent{baseline, editTiming, QStringLiteral("scope")}};
    EXPECT_EQ(edit.workSessionDraft(QStringLiteral("UTC")).conflictOverrides, editTiming.conflictOverrides);
    const CalendarPlacementDraft longer = [&] { auto d = edit; d.minutes = 51; return d; }();
    EXPECT_EQ(longer.workSessionDraft(QStringLiteral("UTC")).timeZone, QStringLiteral("Asia/Tokyo"));
    EXPECT_TRUE(longer.workSessionDraft(QStringLiteral("UTC")).conflictOverrides.empty());
    const CalendarPlacementDraft moved = edit.movedStart(h(10), QStringLiteral("UTC"));
    // The end moves by the same hour as the start, from 9:50:30 to 10:50:30, so the odd 30 seconds
    // survive.
    EXPECT_EQ(moved.sessionEdit->timing.endsAt, h(10, 50, 30));
    EXPECT_TRUE(moved.sessionEdit->timing.conflictOverrides.empty());

    const TaskOut task = ostrel::calendar::testing::task(QStringLiteral("t"), std::nullopt);
    // The length comes from an upcoming session of the task, in whole minutes rounded down but at
    // least 1: 45 seconds gives 1, and 89 minutes 59 seconds gives 89. With no session it is 30,
    // and the hour that ended before 08:00 is passed over for the 25-minute session.
    EXPECT_EQ(defaultSessionMinutes(task, {}, h(8)), 30);
    EXPECT_EQ(defaultSessionMinutes(task, {placed(QStringLiteral("a"), h(9), h(9, 0, 45))}, h(8)), 1);
    EXPECT_EQ(defaultSessionMinutes(task, {placed(QStringLiteral("a"), h(9), h(10, 29, 59))}, h(8)), 89);
    EXPECT_EQ(defaultSessionMinutes(task, {placed(QStringLiteral("past"), h(6), h(7)), placed(QStringLiteral("next"), h(9), h(9, 25))}, h(8)), 25);
}

TEST(CalendarSessionEditing, SubmitChecksInOrderAndOverridesOnlyFoundCodes)
{
    Sessions store;
    store.stored[QStringLiteral("s")] = placed(QStringLiteral("s"), h(10), h(11));
    store.stored[QStringLiteral("other")] = placed(QStringLiteral("other"), h(12), h(13));
    const CalendarSessionEditing editing = store.editing();
    TaskOut task = ostrel::calendar::testing::task(QStringLiteral("t"), std::nullopt);
    task.deferUntil = h(9);
    // The baseline is copied from the store when the lambda is called, so early and moved below
    // both carry the 10:00 to 11:00 state.
    const auto intent = [&](Date start, Date end) {
        return CalendarSessionEditIntent{store.stored.at(QStringLiteral("s")), WorkSessionDraft{start, end, QStringLiteral("UTC"), {}},
                                         QStringLiteral("scope")};
    };
    using K = CalendarSessionEditFailure::Kind;
    // Dropped back in place: nothing written.
    EXPECT_FALSE(editing.submit(intent(h(10), h(11)), task, store.all(), true, {}));
    EXPECT_EQ(store.writes, 0);

    TaskOut done = task;
    done.done = true;
    // The times equal the stored ones, yet a finished task is refused, so this check comes before
    // the shortcut for an unchanged drop.
    EXPECT_EQ(failureOf([&] { editing.submit(intent(h(10), h(11)), done, store.all(), true, {}); }), K::unavailable);
    EXPECT_EQ(failureOf([&] { editing.submit(intent(h(10), h(11)), task, store.all(), false, {}); }), K::unavailable);
    auto otherScope = intent(h(10, 1), h(11));
    otherScope.scope = QStringLiteral("elsewhere");
    EXPECT_EQ(failureOf([&] { editing.submit(otherScope, task, store.all(), true, {}); }), K::changed);

    // Conflicts: refused until accepted; the written overrides are the codes found.
    const auto early = intent(h(8, 30), h(12, 30));
    try {
        editing.submit(early, task, store.all(), true, {});
        ADD_FAILURE();
    } catch (const CalendarSessionEditFailure &failure) {
        EXPECT_EQ(failure.codes(), (std::set<QString>{kConflictBeforeTaskStart, kConflictSessionOverlap}));
    }
    const auto moved = intent(h(8, 30), h(9, 30));
    const auto undo = editing.submit(moved, task, store.all(), true, {kConflictBeforeTaskStart, kConflictSessionOverlap});
    ASSERT_TRUE(undo);
    EXPECT_EQ(undo->before.startsAt, h(10));
    // Both codes were accepted, but 08:30 to 09:30 meets no other session, so the overlap code is
    // not stored.
    EXPECT_EQ(store.stored.at(QStringLiteral("s")).conflictOverrides, std::vector<QString>{kConflictBeforeTaskStart});

    // An intent computed from the old times is refused; the undo puts it back once.
    EXPECT_EQ(failureOf([&] { editing.submit(early, task, store.all(), true, {kConflictBeforeTaskStart, kConflictSessionOverlap}); }),
              K::changed);
    // The reverse intent needs no accepted codes here because 10:00 to 11:00 is after the deferral
    // and free. Its own write makes it stale, hence the refusal on the second use.
    ASSERT_TRUE(editing.submit(undo->reverseIntent(), task, store.all(), true, {}));
    EXPECT_EQ(store.stored.at(QStringLiteral("s")).startsAt, h(10));
    EXPECT_EQ(failureOf([&] { editing.submit(undo->reverseIntent(), task, store.all(), true, {}); }), K::changed);

    store.failed.insert(QStringLiteral("s"));
    EXPECT_EQ(failureOf([&] { editing.submit(intent(h(10, 15), h(11)), task, store.all(), true, {}); }), K::unavailable);
    store.failed.clear();
    store.scope.reset();
    EXPECT_EQ(failureOf([&] { editing.submit(intent(h(10, 15), h(11)), task, store.all(), true, {}); }), K::changed);
}

TEST(CalendarSessionEditing, RemovalAndRestore)
{
    Sessions store;
    store.stored[QStringLiteral("s")] = placed(QStringLiteral("s"), h(10), h(11));
    const CalendarSessionEditing editing = store.editing();
    const TaskOut task = ostrel::calendar::testing::task(QStringLiteral("t"), std::nullopt);
    using K = CalendarSessionEditFailure::Kind;

    EXPECT_EQ(failureOf([&] { editing.removal(QStringLiteral("s"), false); }), K::unavailable);
    const CalendarSessionRemoval removal = editing.removal(QStringLiteral("s"), true);
    EXPECT_EQ(removal.after.state.rawValue(), QStringLiteral("cancelled"));
    EXPECT_EQ(failureOf([&] { editing.removal(QStringLiteral("s"), true); }), K::unavailable);   // already cancelled

    // Another session took the time meanwhile: the restore never overrides.
    store.stored[QStringLiteral("o")] = placed(QStringLiteral("o"), h(10, 30), h(11, 30));
    EXPECT_EQ(failureOf([&] { editing.restore(removal, task, store.all(), true); }), K::conflicts);
    store.stored.erase(QStringLiteral("o"));
    editing.restore(removal, task, store.all(), true);
    EXPECT_EQ(store.stored.at(QStringLiteral("s")).state.rawValue(), QStringLiteral("planned"));
    // The session moved on (its version changed): a second restore is refused.
    EXPECT_EQ(failureOf([&] { editing.restore(removal, task, store.all(), true); }), K::changed);

    store.scope.reset();
    // The session is planned again at this point, so the refusal comes from the missing scope;
    // removal reports it as unavailable where submit reports changed.
    EXPECT_EQ(failureOf([&] { editing.removal(QStringLiteral("s"), true); }), K::unavailable);
}

} // namespace session_editing_test
