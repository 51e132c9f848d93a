// The planning model over a scripted store: owner gating and resets, the capability's cache and
// freshness, window loads with stale and failed answers, the visible sessions and the selection
// of a task's planned session.

#include "CalendarFakes.h"
#include "Ostrel/CalendarBoard/Planning/CalendarPlanningRules.h"
#include "Ostrel/CalendarBoard/Planning/WorkSessionPlanningModel.h"
#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Base/OffThread.h"
#include "OstrelKit/Server/ServerError.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QtCore/QThread>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <deque>

using namespace ostrel;
using namespace ostrel::calendar;
using namespace ostrel::calendar::testing;

namespace planning_model_test {

// Runs the planning model against an in-memory Store whose fields the lambdas read at call time,
// so a test changes the scope, clock, revision or an error between calls and the model meets it on
// its next call. The Store counts reads and records requested windows, and the tests check those
// next to what the model shows. Loads are coroutines: QCoro::waitFor spins the event loop until
// one ends, while a Gate holds one halfway so that a second can overtake it. Store and gates are
// declared before the model or the load that uses them, because the lambdas keep plain pointers
// and references to them.
const GregorianCalendar cal(QStringLiteral("UTC"), 2, QStringLiteral("en_US"));

// Year and month are fixed, so only day and time tell two dates apart: d(11, 9) to d(11, 10) is a
// one-hour session, and d(8) to d(15) a range of seven days.
Date d(int day, int hour = 0, int minute = 0)
{
    return at(cal, 2026, 6, day, hour, minute);
}

// A wait that a test ends by hand. The signal is not remembered: open() wakes only a coroutine
// already awaiting opened(), so a test must let the load reach its gate first, or that load waits
// forever.
class Gate : public QObject {
    Q_OBJECT
public:
    void open() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};

// The lambdas from deps() capture this, so a Store has to stay at its address and outlive the
// model built from it.
struct Store {
    std::optional<QString> scope = QStringLiteral("scope-a");
    Date now = d(10, 12);
    std::vector<WorkSessionOut> sessions;
    std::optional<WorkSessionStore::Revision> revision;
    std::map<QString, QByteArray> cache;
    int capabilityCalls = 0;
    WorkSessionPlanningModel::Capability capability{true, true};
    std::exception_ptr capabilityError;
    std::vector<DateInterval> loaded;
    std::exception_ptr windowError;
    // Not owned. Each window load takes one gate from the front; with none left a load just sleeps
    // for a millisecond.
    std::deque<Gate *> windowGates;
    // Runs after the wait and before windowError is thrown, so a test can change the account while
    // a request is under way and still have that request fail.
    std::function<void()> duringWindow;
    bool fresh = false;
    int reads = 0;

    // readSessionsOffThread stays unset here, so these tests get their sessions through
    // readSessions, within the reload itself. The test of off-thread reads adds its own function
    // to the result.
    WorkSessionPlanningModel::Dependencies deps()
    {
        WorkSessionPlanningModel::Dependencies deps;
        deps.scope = [this] { return scope; };
        // The captured this lives in the lambda object and not in the coroutine's frame, so the
        // function must stay alive while a call is suspended.
        deps.capability = [this]() -> QCoro::Task<WorkSessionPlanningModel::Capability> {
            ++capabilityCalls;
            // Even this short sleep makes the call suspend, which leaves a moment for another
            // capability read to start before this one answers.
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            if (capabilityError)
                std::rethrow_exception(capabilityError);
            co_return capability;
        };
        deps.readSessions = [this] {
            ++reads;
            return sessions;
        };
        deps.readRevision = [this] { return revision; };
        deps.syncState = [](const QString &id) -> std::optional<ostrel::WorkSessionSyncState> {
            if (id == QLatin1String("failed"))
                return ostrel::WorkSessionSyncState{ostrel::WorkSessionSyncState::Kind::failed, WorkSessionFailure::Reason::conflict};
            return std::nullopt;
        };
        // One switch for all windows; the window and the age limit passed in are ignored.
        deps.isFresh = [this](const DateInterval &, double) { return fresh; };
        deps.loadWindow = [this](DateInterval window, bool) -> QCoro::Task<void> {
            // Noted before the first suspension, so the list gives the order in which windows were
            // requested and includes those that fail later.
            loaded.push_back(window);
            if (!windowGates.empty()) {
                Gate *gate = windowGates.front();
                // Taken off before waiting, so a second load gets the next gate, and an empty
                // queue shows that every gate has a load that reached it.
                windowGates.pop_front();
                co_await qCoro(gate, &Gate::opened);
            }
            else
                co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            if (duringWindow)
                duringWindow();
            if (windowError)
                std::rethrow_exception(windowError);
        };
        deps.readCapability = [this](const QString &owner) -> std::optional<QByteArray> {
            const auto found = cache.find(owner);
            return found == cache.end() ? std::nullopt : std::optional(found->second);
        };
        deps.writeCapability = [this](const QByteArray &bytes, const QString &owner) { cache[owner] = bytes; };
        deps.now = [this] { return now; };
        deps.calendar = [] { return cal; };
        return deps;
    }
};

TEST(WorkSessionPlanningModel, VisibleSessionsOrderAndOwnerGating)
{
    Store store;
    store.sessions = {session(QStringLiteral("b"), QStringLiteral("t1"), d(11, 9), d(11, 10)),
                      session(QStringLiteral("a"), QStringLiteral("t1"), d(11, 9), d(11, 10)),
                      session(QStringLiteral("edge"), QStringLiteral("t2"), d(20, 9), d(22, 10)),
                      session(QStringLiteral("empty"), QStringLiteral("t2"), d(11, 9), d(11, 9)),
                      session(QStringLiteral("failed"), QStringLiteral("t3"), d(10, 9), d(10, 10))};
    WorkSessionPlanningModel model(store.deps());
    model.setRange({d(8), d(15)});
    model.reload();
    QStringList visible, all;
    for (const WorkSessionOut &s : model.sessions())
        visible << s.id;
    for (const WorkSessionOut &s : model.taskSessions())
        all << s.id;
    // The range is d(8) to d(15). "edge" starts on the 20th and "empty" has no length, so neither
    // is visible, though both stay in taskSessions. "a", "b" and "empty" all start on the 11th at
    // 9:00 and follow by id; by end time "empty" would come before "a".
    EXPECT_EQ(visible, (QStringList{"failed", "a", "b"}));
    EXPECT_EQ(all, (QStringList{"failed", "a", "b", "empty", "edge"}));
    EXPECT_EQ(model.sessionsForTask(QStringLiteral("t1")).size(), 2u);
    EXPECT_EQ(model.sessionState(QStringLiteral("failed")), calendar::WorkSessionSyncState::conflict);

    // A store without a revision rebuilds on every reload; one with an unchanged revision does not.
    const int reads = store.reads;
    model.reload();
    EXPECT_EQ(store.reads, reads + 1);
    store.revision = WorkSessionStore::Revision{QStringLiteral("scope-a"), 1, 1, {}};
    model.reload();
    model.reload();
    // One read for the reload without a revision, one for the first reload that sees the new
    // revision, none for the repeat.
    EXPECT_EQ(store.reads, reads + 2);

    store.scope.reset();
    // Asked before any reload: the getters themselves must hide the old owner's sessions, since
    // the model has not yet been told to rebuild.
    EXPECT_TRUE(model.taskSessions().empty());
    EXPECT_FALSE(model.nextPlannedSession(QStringLiteral("t1"), store.now));
    model.reload();
    EXPECT_TRUE(model.sessions().empty());
    QCoro::waitFor(model.load(false));
    EXPECT_FALSE(model.isLoading());
    EXPECT_EQ(store.capabilityCalls, 0);
}

TEST(WorkSessionPlanningModel, CapabilityCacheAndFreshness)
{
    Store store;
    // A missing "supported" reads as false and leaves "enabled" valid. In scope-b's entry the key
    // is there with a string instead of a boolean, which discards the whole entry, its "enabled"
    // included.
    store.cache[QStringLiteral("scope-a")] = QByteArray(R"({"enabled":true})");
    store.cache[QStringLiteral("scope-b")] = QByteArray(R"({"enabled":true,"supported":"yes"})");
    WorkSessionPlanningModel model(store.deps());
    model.reload();
    EXPECT_TRUE(model.canSchedule());
    EXPECT_FALSE(model.supported());

    store.capability = {true, false};
    QCoro::waitFor(model.refreshCapability(false));   // restored values carry no reading time
    EXPECT_EQ(store.capabilityCalls, 1);
    EXPECT_FALSE(model.canSchedule());
    EXPECT_EQ(store.cache[QStringLiteral("scope-a")], QByteArray(R"({"supported":true,"enabled":false})"));
    // A reading counts as fresh for less than 300 seconds: at 299 no call is made, and one second
    // later the count goes to 2.
    store.now = store.now.addingSeconds(299);
    QCoro::waitFor(model.refreshCapability(false));
    EXPECT_EQ(store.capabilityCalls, 1);
    store.now = store.now.addingSeconds(1);
    QCoro::waitFor(model.refreshCapability(false));
    EXPECT_EQ(store.capabilityCalls, 2);
    // The clock set back: a reading from the future still counts as fresh, unless forced.
    store.now = store.now.addingSeconds(-3600);
    QCoro::waitFor(model.refreshCapability(false));
    EXPECT_EQ(store.capabilityCalls, 2);
    QCoro::waitFor(model.refreshCapability(true));
    EXPECT_EQ(store.capabilityCalls, 3);

    // Another account: reset, and its malformed entry is ignored.
    store.scope = QStringLiteral("scope-b");
    model.reload();
    EXPECT_FALSE(model.canSchedule());
    EXPECT_FALSE(model.supported());
}

TEST(WorkSessionPlanningModel, WindowLoadsFailuresAndStaleAnswers)
{
    Store store;
    WorkSessionPlanningModel model(store.deps());
    model.setRange({d(8), d(15)});
    QCoro::waitFor(model.load(false));
    // The week and today share one 28-day window.
    EXPECT_EQ(store.loaded.size(), 1u);
    EXPECT_FALSE(model.error());
    EXPECT_FALSE(model.isLoading());

    store.fresh = true;
    store.loaded.clear();
    QCoro::waitFor(model.load(false));
    EXPECT_TRUE(store.loaded.empty());
    QCoro::waitFor(model.load(true));
    EXPECT_EQ(store.loaded.size(), 1u);

    // Today in another window than the range: two windows, the range's first.
    store.loaded.clear();
    // Sixty days back is 9 to 16 April, more than one 28-day window away from the clock's 10 June,
    // so no single window can cover both.
    model.setRange({d(8).addingSeconds(-60 * 86400.0), d(15).addingSeconds(-60 * 86400.0)});
    QCoro::waitFor(model.load(true));
    ASSERT_EQ(store.loaded.size(), 2u);
    EXPECT_LT(store.loaded[0].start, store.loaded[1].start);

    store.windowError = std::make_exception_ptr(ServerError::http(500, {}));
    QCoro::waitFor(model.load(true));
    EXPECT_EQ(model.error(), QStringLiteral("Couldn't refresh your plan. Try refreshing again."));
    EXPECT_FALSE(model.isLoading());

    // A cancellation is no error; the error stays from before until a load completes.
    store.windowError = std::make_exception_ptr(CancelledError());
    QCoro::waitFor(model.load(true));
    EXPECT_TRUE(model.error());
    store.windowError = nullptr;
    QCoro::waitFor(model.load(true));
    EXPECT_FALSE(model.error());

    // The account changes during a window: no error, the model starts empty for the new one.
    store.windowError = std::make_exception_ptr(ServerError::http(500, {}));
    // The scope changes first and the 500 is thrown after it, so the failure belongs to an account
    // that is no longer current and must not be shown to the new one.
    store.duringWindow = [&] { store.scope = QStringLiteral("scope-b"); };
    QCoro::waitFor(model.load(true));
    EXPECT_FALSE(model.error());
    store.duringWindow = nullptr;
    store.windowError = nullptr;

    // Two loads back to back: only the second clears the flag.
    model.setRange({d(8), d(15)});
    Gate firstGate, secondGate;
    // With the range back around today each load needs one window, so it takes exactly one gate.
    // With the earlier range a load would ask for two windows.
    store.windowGates = {&firstGate, &secondGate};
    auto first = model.load(true);
    // Lets the first load get past its capability read and stop at its gate before the second one
    // starts.
    QCoro::waitFor(QCoro::sleepFor(std::chrono::milliseconds(20)));
    auto second = model.load(true);
    QCoro::waitFor(QCoro::sleepFor(std::chrono::milliseconds(20)));
    ASSERT_TRUE(store.windowGates.empty());
    firstGate.open();
    QCoro::waitFor(first);
    EXPECT_TRUE(model.isLoading());
    secondGate.open();
    QCoro::waitFor(second);
    EXPECT_FALSE(model.isLoading());
}

// The page asks for the capability on its own (a task's detail opened) while a load's own read is
// under way: the load still reads its sessions once an answer is in, instead of ending empty.
TEST(WorkSessionPlanningModel, ALoadOvertakenByAnotherCapabilityReadStillReadsItsSessions)
{
    Store store;
    WorkSessionPlanningModel model(store.deps());
    model.setRange({d(8), d(15)});
    QCoro::Task<void> load = model.load(false);
    // The model is passed as a parameter because the lambda is a temporary, gone at the end of
    // this statement while its coroutine is still suspended. A capture would dangle; the parameter
    // is kept in the coroutine's frame.
    QCoro::Task<> own = [](WorkSessionPlanningModel &planning) -> QCoro::Task<> {
        try {
            co_await planning.refreshCapability(false);
        } catch (const std::exception &) {
            // overtaken in turn: the page's own read changes nothing then
        }
    }(model);
    QCoro::waitFor(load);
    QCoro::waitFor(own);
    EXPECT_GE(store.capabilityCalls, 2);
    EXPECT_TRUE(model.supported());
    EXPECT_EQ(store.loaded.size(), 1u) << "the sessions of the range were read";
    EXPECT_FALSE(model.isLoading());
    EXPECT_FALSE(model.error());
}

// With nothing waiting in the outbox the store's sessions are read off the window's thread: the
// reload returns at once, they land later with one change, and a read overtaken by a newer
// revision never shows. With changes waiting they are read at once, as before.
TEST(WorkSessionPlanningModel, ARevisionsSessionsAreReadOffTheWindowsThreadAndLandInOrder)
{
    Store store;
    const auto revision = [](std::int64_t operations) { return WorkSessionStore::Revision{QStringLiteral("scope-a"), 1, operations, {}}; };
    const WorkSessionOut a = session(QStringLiteral("a"), QStringLiteral("t1"), d(11, 9), d(11, 10));
    const WorkSessionOut b = session(QStringLiteral("b"), QStringLiteral("t2"), d(12, 9), d(12, 10));
    // Revision 2 holds "b" before "a", so the expected order "a", "b" shows that the model sorts
    // what it is handed.
    std::map<std::int64_t, std::vector<WorkSessionOut>> held{{1, {a}}, {2, {b, a}}};
    std::map<std::int64_t, Gate *> gates;
    std::vector<Qt::HANDLE> readers;
    std::vector<std::int64_t> landed;
    WorkSessionPlanningModel::Dependencies deps = store.deps();
    deps.readSessionsOffThread = [&](WorkSessionStore::Revision at) -> QCoro::Task<std::optional<std::vector<WorkSessionOut>>> {
        // An operation count without an entry yields a null gate, and the read goes on without
        // waiting.
        if (Gate *gate = gates[at.operations])
            co_await qCoro(gate, &Gate::opened);
        std::vector<WorkSessionOut> list = held[at.operations];
        // The worker gets its own copy of the list and returns its thread's id with it, for the
        // comparison with the window's thread at the end.
        auto [reader, read] = co_await offThread([list] { return std::pair(QThread::currentThreadId(), list); });
        readers.push_back(reader);
        landed.push_back(at.operations);
        co_return read;
    };
    WorkSessionPlanningModel model(std::move(deps));
    model.setRange({d(8), d(15)});
    int changes = 0;
    QObject::connect(&model, &CalendarPlanningModel::changed, &model, [&] { ++changes; });

    Gate first, second;
    gates = {{1, &first}, {2, &second}};
    store.revision = revision(1);
    model.reload();
    store.revision = revision(2);
    model.reload();
    EXPECT_TRUE(model.taskSessions().empty()) << "nothing is read in the reload's own turn";
    EXPECT_EQ(store.reads, 0);

    second.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.taskSessions().empty(); }, 2000));
    EXPECT_EQ(changes, 1) << "one change for the sessions and what they show";
    first.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return landed.size() == 2; }, 2000));
    // The read is noted as landed just before its coroutine returns, so the model may still have
    // to handle the answer. This gives it the turn in which a wrong update would show.
    QCoreApplication::processEvents();
    QStringList shown;
    for (const WorkSessionOut &s : model.taskSessions())
        shown << s.id;
    // Revision 1 held only "a": had its late answer been taken, "b" would be gone.
    EXPECT_EQ(shown, (QStringList{"a", "b"})) << "the older read landing last changes nothing";
    EXPECT_EQ(model.sessions().size(), 2u);
    EXPECT_EQ(changes, 1);
    for (Qt::HANDLE reader : readers)
        EXPECT_NE(reader, QThread::currentThreadId());

    // The same revision again: nothing is read.
    model.reload();
    QCoreApplication::processEvents();
    EXPECT_EQ(landed.size(), 2u);

    // A change waits in the outbox (no revision): the fold's sessions are read at once.
    store.revision.reset();
    store.sessions = {a};
    model.reload();
    EXPECT_EQ(store.reads, 1);
    EXPECT_EQ(model.taskSessions().size(), 1u);
}

TEST(NextPlannedSession, RunningOrNextElseLatest)
{
    // At 12:00 "am" is over and "pm" comes next; "other" is running but belongs to another task.
    // At 8:30 "am" is running. At 18:00 all have ended and the latest, "pm", is returned. The
    // cancelled "x" is never chosen, not even when it is the only session.
    const std::vector<WorkSessionOut> sessions{session(QStringLiteral("pm"), QStringLiteral("t"), d(10, 16), d(10, 17)),
                                               session(QStringLiteral("am"), QStringLiteral("t"), d(10, 8), d(10, 9)),
                                               session(QStringLiteral("x"), QStringLiteral("t"), d(10, 10), d(10, 11), QStringLiteral("cancelled")),
                                               session(QStringLiteral("other"), QStringLiteral("u"), d(10, 12), d(10, 13))};
    EXPECT_EQ(nextPlannedSession(QStringLiteral("t"), sessions, d(10, 12))->id, QStringLiteral("pm"));
    EXPECT_EQ(nextPlannedSession(QStringLiteral("t"), sessions, d(10, 8, 30))->id, QStringLiteral("am"));
    EXPECT_EQ(nextPlannedSession(QStringLiteral("t"), sessions, d(10, 18))->id, QStringLiteral("pm"));
    EXPECT_FALSE(nextPlannedSession(QStringLiteral("t"), {sessions[2]}, d(10, 12)));
}

} // namespace planning_model_test

#include "WorkSessionPlanningModelTest.moc"
