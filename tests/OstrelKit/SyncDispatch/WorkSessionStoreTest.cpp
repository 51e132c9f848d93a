// The work-session read side: queries with the outbox laid over the cache, sync states, and the
// loading of date ranges with freshness, shared requests and the guards against stale answers.

#include "tests/OstrelKit/SyncDispatch/PlanningFixture.h"

#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Calendar/WorkSessionStore.h"
#include "OstrelKit/Server/ServerError.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QSemaphore>
#include <QtCore/QThreadPool>
#include <QtTest/QTest>

namespace {

using State = WorkSessionSyncState;

QString sid(int n) { return QStringLiteral("a1a1a1a1-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')); }

QStringList sessionIDs(const std::vector<WorkSessionOut> &sessions)
{
    QStringList out;
    for (const WorkSessionOut &s : sessions)
        out << s.id;
    return out;
}

struct StoreFixture : PlanningFixture {
    int requests = 0;
    int holdMs = 0;
    Json answer = Json::array();
    std::function<void()> during;   // runs while the request is out
    std::unique_ptr<WorkSessionStore> store;

    void SetUp() override
    {
        PlanningFixture::SetUp();
        store = std::make_unique<WorkSessionStore>(
            *hub, *dispatch, [this] { return scope; },
            [this](DateInterval) -> QCoro::Task<QByteArray> {
                ++requests;
                if (holdMs > 0)
                    co_await QCoro::sleepFor(std::chrono::milliseconds(holdMs));
                if (during)
                    during();
                co_return QByteArray::fromStdString(answer.dump());
            },
            [this] { return now; });
    }
    std::vector<WorkSessionOut> load(const DateInterval &range, bool force = false) { return runTask(store->load(range, force)); }
    std::optional<Kind> loadFailure(const DateInterval &range)
    {
        try {
            load(range, true);
        } catch (const WorkSessionStoreFailure &f) {
            return f.kind;
        }
        return std::nullopt;
    }
    bool cached(const QString &id) const
    {
        return cache.data(ReadCache::Kind::workSession, WorkSessionRecords::recordID(kScope, id)).has_value();
    }
};

} // namespace

TEST_F(StoreFixture, QueriesLayTheOutboxOverTheCacheAndNameEachSessionsState)
{
    storeSession(session(sid(2), kTask, "2030-03-10T10:00:00.000000Z", "2030-03-10T11:00:00.000000Z"));
    storeSession(session(sid(1), kTask, "2030-03-10T10:00:00.000000Z", "2030-03-10T11:00:00.000000Z"));
    storeSession(session(sid(3), kOtherTask, "2030-03-10T08:00:00.000000Z", "2030-03-10T09:00:00.000000Z", "cancelled"));
    cache.write(QByteArray::fromStdString(session(sid(9), kTask, "2030-03-10T07:00:00.000000Z", "2030-03-10T08:00:00.000000Z").dump()),
                ReadCache::Kind::workSession, WorkSessionRecords::recordID(QStringLiteral("scopeB"), sid(9)));
    // A refusal left over from an operation no longer queued says nothing.
    cache.write(WorkSessionFailure{}.encode(), ReadCache::Kind::workSessionFailure, WorkSessionRecords::failureID(kScope, "old"));

    EXPECT_EQ(sessionIDs(store->sessions(std::nullopt, false)), (QStringList{sid(1), sid(2)}));   // equal starts by id
    EXPECT_EQ(sessionIDs(store->sessions(std::nullopt, true)), (QStringList{sid(3), sid(1), sid(2)}));
    EXPECT_EQ(sessionIDs(store->sessions(DateInterval{at("2030-03-10T09:00:00Z"), at("2030-03-10T10:00:00Z")}, true)),
              QStringList{});   // ends exactly at its start, starts exactly at its end
    EXPECT_EQ(store->syncState(sid(1)), State{});
    EXPECT_FALSE(store->syncState(sid(7)));
    ASSERT_TRUE(store->revision());

    // Offline create (no file), edit of a stored one, a refused edit, a completion of the task.
    const SyncOp::SessionMutation create{kScope, sid(7), kTask, sid(7), std::nullopt,
                                         R"({"starts_at":"2030-03-10T12:00:00.000000Z","ends_at":"2030-03-10T13:00:00.000000Z","time_zone":"UTC","conflict_overrides":{}})"};
    const SyncOp::SessionMutation edit{kScope, sid(1), kTask, "op-edit", 1, R"({"state":"planned"})"};
    const SyncOp::SessionMutation refused{kScope, sid(3), kOtherTask, "op-refused", 1, R"({"state":"planned"})"};
    cache.write(WorkSessionFailure{WorkSessionFailure::Reason::conflict, std::nullopt, std::nullopt}.encode(),
                ReadCache::Kind::workSessionFailure, WorkSessionRecords::failureID(kScope, "op-refused"));
    hub->setQueue({SyncOp::WorkSession{create}, SyncOp::WorkSession{edit}, SyncOp::WorkSession{refused}});
    EXPECT_FALSE(store->revision());
    EXPECT_EQ(store->syncState(sid(7)), (State{State::Kind::localOnly, std::nullopt}));
    EXPECT_EQ(store->syncState(sid(1)), (State{State::Kind::pending, std::nullopt}));
    EXPECT_EQ(store->syncState(sid(3)), (State{State::Kind::failed, WorkSessionFailure::Reason::conflict}));
    EXPECT_TRUE(sessionIDs(store->sessions(kTask, false)).contains(sid(7)));

    hub->setQueue({SyncOp::TaskPatch{kTask, R"({"done":false})"}});
    EXPECT_EQ(store->syncState(sid(2)), (State{State::Kind::pending, std::nullopt}));

    scope.reset();
    EXPECT_TRUE(store->sessions(std::nullopt, true).empty());
    EXPECT_FALSE(store->session(sid(1)));
    EXPECT_FALSE(store->revision());
}

// The sessions read off the main thread are the fold's, for the account of the revision only; a
// read the cache moved under gives none, and so does a revision that no longer stands.
TEST_F(StoreFixture, SessionsReadOffTheMainThreadAreTheFoldsUntilTheStoreMovesOn)
{
    storeSession(session(sid(2), kTask, "2030-03-10T10:00:00.000000Z", "2030-03-10T11:00:00.000000Z"));
    storeSession(session(sid(1), kTask, "2030-03-10T10:00:00.000000Z", "2030-03-10T11:00:00.000000Z"));
    storeSession(session(sid(3), kOtherTask, "2030-03-10T08:00:00.000000Z", "2030-03-10T09:00:00.000000Z", "cancelled"));
    cache.write(QByteArray::fromStdString(session(sid(9), kTask, "2030-03-10T07:00:00.000000Z", "2030-03-10T08:00:00.000000Z").dump()),
                ReadCache::Kind::workSession, WorkSessionRecords::recordID(QStringLiteral("scopeB"), sid(9)));
    cache.write("not a session", ReadCache::Kind::workSession, WorkSessionRecords::recordID(kScope, sid(5)));
    const std::optional<WorkSessionStore::Revision> revision = store->revision();
    ASSERT_TRUE(revision);
    const std::optional<std::vector<WorkSessionOut>> read = runTask(store->sessionsOffThread(*revision));
    ASSERT_TRUE(read);
    EXPECT_EQ(sessionIDs(*read), (QStringList{sid(3), sid(1), sid(2)}));
    EXPECT_EQ(*read, store->sessions(std::nullopt, true));

    // Another store over the same cache, its read out while a session is written. The pool's one
    // thread is held, so the read is still out when the write lands (a quick read on a busy
    // machine would otherwise be done before it).
    WorkSessionStore other(*hub, *dispatch, [this] { return scope; }, {}, [this] { return now; });
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    QSemaphore held;
    pool->start([&held] { held.acquire(); });
    QCoro::Task<std::optional<std::vector<WorkSessionOut>>> pending = other.sessionsOffThread(*revision);
    storeSession(session(sid(4), kTask, "2030-03-11T10:00:00.000000Z", "2030-03-11T11:00:00.000000Z"));
    held.release();
    EXPECT_FALSE(runTask(std::move(pending))) << "read under a cache that moved";
    pool->setMaxThreadCount(threads);
    EXPECT_FALSE(runTask(other.sessionsOffThread(*revision))) << "a revision gone by";
    ASSERT_TRUE(other.revision());
    EXPECT_EQ(sessionIDs(*runTask(other.sessionsOffThread(*other.revision()))), (QStringList{sid(3), sid(1), sid(2), sid(4)}));

    // A change waiting in the outbox leaves no revision to read off the main thread.
    hub->setQueue({SyncOp::TaskPatch{kTask, R"({"done":false})"}});
    EXPECT_FALSE(other.revision());
}

TEST_F(StoreFixture, RangeLoadsAreBoundedFreshForFiveMinutesAndShared)
{
    const DateInterval month{at("2030-03-01T00:00:00Z"), at("2030-04-01T00:00:00Z")};   // exactly 31 days
    const DateInterval week{at("2030-03-09T00:00:00Z"), at("2030-03-16T00:00:00Z")};
    EXPECT_EQ(loadFailure({month.start, month.end.addingSeconds(1)}), Kind::invalidSession);
    EXPECT_EQ(loadFailure({month.start, month.start}), Kind::invalidSession);
    EXPECT_EQ(requests, 0);

    answer = Json::array({session(sid(2), kTask, "2030-03-10T10:00:00.000000Z", "2030-03-10T11:00:00.000000Z"),
                          session(sid(1), kTask, "2030-03-10T09:00:00.000000Z", "2030-03-10T10:00:00.000000Z")});
    const std::int64_t revisionBefore = hub->workSessionRevision();
    EXPECT_EQ(sessionIDs(load(month)), (QStringList{sid(1), sid(2)}));
    EXPECT_EQ(hub->workSessionRevision(), revisionBefore + 1);
    EXPECT_TRUE(cached(sid(1)));
    EXPECT_EQ(sessionIDs(load(week)), (QStringList{sid(1), sid(2)}));   // inside the fresh month
    EXPECT_EQ(requests, 1);
    now = now.addingSeconds(300);
    EXPECT_FALSE(store->isRangeFresh(week, 300));
    now = now.addingSeconds(-400);   // the clock set back: a snapshot from the future is not fresh
    EXPECT_FALSE(store->isRangeFresh(week, 300));

    // Two loads of one range at once share one request and its answer.
    holdMs = 50;
    const int before = requests;
    std::vector<WorkSessionOut> first, second;
    auto a = [&]() -> QCoro::Task<> { first = co_await store->load(week, true); };
    auto b = [&]() -> QCoro::Task<> { second = co_await store->load(week, true); };
    runTask([&]() -> QCoro::Task<> {
        auto x = a();
        auto y = b();
        co_await x;
        co_await y;
    }());
    EXPECT_EQ(requests, before + 1);
    EXPECT_EQ(sessionIDs(first), sessionIDs(second));
}

TEST_F(StoreFixture, AnswersThatCannotBeTrustedWriteNothing)
{
    const DateInterval week{at("2030-03-09T00:00:00Z"), at("2030-03-16T00:00:00Z")};
    storeSession(session(sid(1), kTask, "2030-03-10T09:00:00.000000Z", "2030-03-10T10:00:00.000000Z", "planned", 5));
    storeSession(session(sid(4), kTask, "2030-03-11T09:00:00.000000Z", "2030-03-11T10:00:00.000000Z"));
    storeSession(session(sid(5), kTask, "2030-03-12T09:00:00.000000Z", "2030-03-12T10:00:00.000000Z"));
    const Json older = session(sid(1), kTask, "2030-03-10T15:00:00.000000Z", "2030-03-10T16:00:00.000000Z", "planned", 4);

    struct Case {
        const char *name;
        Json answer;
    };
    const Case refused[] = {
        {"same id twice", Json::array({older, older})},
        {"ends at the range's start", Json::array({session(sid(6), kTask, "2030-03-08T23:00:00.000000Z", "2030-03-09T00:00:00.000000Z")})},
        {"not a list", Json::object()},
        // Ids key cached records: one with a tail would share another's file.
        {"id with a path tail", Json::array({session(sid(6) + QStringLiteral("/.."), kTask, "2030-03-13T09:00:00.000000Z", "2030-03-13T10:00:00.000000Z")})},
        {"id with a tail", Json::array({session(sid(6) + QStringLiteral("x"), kTask, "2030-03-13T09:00:00.000000Z", "2030-03-13T10:00:00.000000Z")})},
        {"task id with a tail", Json::array({session(sid(6), kTask + QStringLiteral("/.."), "2030-03-13T09:00:00.000000Z", "2030-03-13T10:00:00.000000Z")})},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.name);
        answer = c.answer;
        EXPECT_EQ(loadFailure(week), Kind::invalidSession);
        EXPECT_TRUE(cached(sid(4)));
    }

    // The hub changed its sessions during the request: the answer is dropped.
    answer = Json::array({older});
    during = [&] { hub->bumpWorkSessionRevision(); };
    EXPECT_EQ(load(week, true).size(), 3u);
    EXPECT_TRUE(cached(sid(4)));
    EXPECT_FALSE(store->isRangeFresh(week, 300));

    // Stored: the newer cached copy stays, an unlisted session goes unless a change to it waits.
    during = nullptr;
    hub->setDeferred({SyncOp::WorkSession{{kScope, sid(5), kTask, "op-5", 1, R"({"state":"planned"})"}}});
    load(week, true);
    EXPECT_EQ(store->session(sid(1))->version, 5);
    EXPECT_FALSE(cached(sid(4)));
    EXPECT_TRUE(cached(sid(5)));
    EXPECT_TRUE(store->isRangeFresh(week, 300));

    // Offline: the proof of freshness goes, the sessions stay; an account switch removes nothing.
    during = [] { throw ServerError::connectivity(nullptr, QStringLiteral("offline")); };
    EXPECT_THROW(load(week, true), ServerError);
    EXPECT_FALSE(store->isRangeFresh(week, 300));
    EXPECT_TRUE(store->session(sid(1)));
    during = nullptr;
    load(week, true);
    during = [&] { scope = QStringLiteral("scopeB"); };
    EXPECT_EQ(loadFailure(week), Kind::scopeChanged);
    scope = kScope;
    EXPECT_TRUE(store->isRangeFresh(week, 300));
}

namespace {

// Sees how each record is written, and writes it.
struct RecordingDispatch : OpHubDispatch {
    using OpHubDispatch::OpHubDispatch;
    std::vector<std::pair<QString, WriteDurability>> writes;
    void cacheReplace(const QByteArray &bytes, const QString &kind, const QString &id, WriteDurability durability) override
    {
        writes.emplace_back(kind, durability);
        OpHubDispatch::cacheReplace(bytes, kind, id, durability);
    }
    int sessionReads = 0;
    std::optional<QByteArray> cacheData(const QString &kind, const QString &id) const override
    {
        if (kind == CacheKind::workSession)
            ++const_cast<RecordingDispatch *>(this)->sessionReads;
        return OpHubDispatch::cacheData(kind, id);
    }
};

} // namespace

// A fresh sign-in fetches thousands of sessions: each fetched copy is replaced whole but without
// a flush of its own, and only the range's record is flushed.
TEST_F(StoreFixture, FetchedSessionsAreNotFlushedOneByOne)
{
    RecordingDispatch recording(*hub);
    WorkSessionStore fetching(
        *hub, recording, [this] { return scope; },
        [this](DateInterval) -> QCoro::Task<QByteArray> { co_return QByteArray::fromStdString(answer.dump()); },
        [this] { return now; });
    const DateInterval week{at("2030-03-09T00:00:00Z"), at("2030-03-16T00:00:00Z")};
    answer = Json::array({session(sid(1), kTask, "2030-03-10T09:00:00.000000Z", "2030-03-10T10:00:00.000000Z"),
                          session(sid(2), kTask, "2030-03-11T09:00:00.000000Z", "2030-03-11T10:00:00.000000Z"),
                          session(sid(3), kTask, "2030-03-12T09:00:00.000000Z", "2030-03-12T10:00:00.000000Z")});
    EXPECT_EQ(sessionIDs(runTask(fetching.load(week, true))), (QStringList{sid(1), sid(2), sid(3)}));

    int sessions = 0, ranges = 0;
    for (const auto &[kind, durability] : recording.writes) {
        if (kind == CacheKind::workSession) {
            ++sessions;
            EXPECT_EQ(durability, WriteDurability::deferred);
        } else if (kind == CacheKind::workSessionRange) {
            ++ranges;
            EXPECT_EQ(durability, WriteDurability::synced);
        }
    }
    EXPECT_EQ(sessions, 3);
    EXPECT_EQ(ranges, 1);
    for (int n : {1, 2, 3})
        EXPECT_TRUE(cached(sid(n))) << "still written: " << n;
    ASSERT_FALSE(recording.writes.empty());
    EXPECT_EQ(recording.writes.back().first, CacheKind::workSessionRange) << "the range's record comes last";
}

// An answer is compared with the stored copies of its sessions read away from the window: none is
// read here, and the newer stored copy still wins; one written while they were read is read
// again, and a newer one written then is never replaced by the older answer.
TEST_F(StoreFixture, AnAnswerIsComparedWithStoredCopiesReadAwayFromTheWindow)
{
    RecordingDispatch recording(*hub);
    WorkSessionStore fetching(
        *hub, recording, [this] { return scope; },
        [this](DateInterval) -> QCoro::Task<QByteArray> { co_return QByteArray::fromStdString(answer.dump()); },
        [this] { return now; });
    const DateInterval week{at("2030-03-09T00:00:00Z"), at("2030-03-16T00:00:00Z")};
    storeSession(session(sid(1), kTask, "2030-03-10T09:00:00.000000Z", "2030-03-10T10:00:00.000000Z", "planned", 5));
    answer = Json::array({session(sid(1), kTask, "2030-03-10T15:00:00.000000Z", "2030-03-10T16:00:00.000000Z", "planned", 4),
                          session(sid(2), kTask, "2030-03-11T09:00:00.000000Z", "2030-03-11T10:00:00.000000Z")});
    runTask(fetching.load(week, true));
    EXPECT_EQ(recording.sessionReads, 0);
    EXPECT_EQ(store->session(sid(1))->version, 5);
    EXPECT_TRUE(cached(sid(2)));

    answer = Json::array({session(sid(1), kTask, "2030-03-10T15:00:00.000000Z", "2030-03-10T16:00:00.000000Z", "planned", 6)});
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    QSemaphore held;
    pool->start([&held] { held.acquire(); });
    QCoro::Task<std::vector<WorkSessionOut>> pending = fetching.load(week, true);
    // The stored copies are read (the pool done) before the window hears of it, and a newer copy
    // is written in between.
    held.release();
    pool->waitForDone();
    storeSession(session(sid(1), kTask, "2030-03-10T09:00:00.000000Z", "2030-03-10T10:00:00.000000Z", "planned", 9));
    runTask(std::move(pending));
    pool->setMaxThreadCount(threads);
    EXPECT_EQ(store->session(sid(1))->version, 9) << "the older answer lost to the copy written meanwhile";
}
