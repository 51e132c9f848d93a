#include "OstrelKit/Auth/PurgeManifest.h"
#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Sync/OpHub.h"
#include "OstrelKit/Sync/SyncOpStorage.h"

#include "tests/support/TempFolder.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace ostrel;
using Ops = std::vector<SyncOp>;

namespace {

struct FaultGuard {
    ~FaultGuard() { AtomicFileFaults::clear(); }
};

class HubFixture : public ::testing::Test {
protected:
    test::TempFolder folder{false};
    ReadCache cache{folder.file(QStringLiteral("read-cache"))};
    QStringList forgotten;

    std::unique_ptr<OpHub> makeHub()
    {
        OpHub::Environment env;
        env.directory = folder.path();
        env.readCache = [this] { return &cache; };
        env.forgetDocument = [this](server::SaveKind kind, const QString &id) {
            forgotten << QStringLiteral("%1:%2").arg(int(kind)).arg(id);
        };
        return std::make_unique<OpHub>(std::move(env));
    }
    QString outbox() const { return folder.file(QStringLiteral("pending-ops.json")); }
    QString keptCopy(int n = 1) const
    {
        return outbox() + QStringLiteral(".unreadable-backup") + (n == 1 ? QString() : QStringLiteral("-%1").arg(n));
    }
    void writeOutbox(const QByteArray &bytes) { writeFileAtomically(outbox(), bytes); }
    QByteArray read(const QString &path) const
    {
        QByteArray out;
        readWholeFile(path, out);
        return out;
    }
};

SyncOp note(const char *id) { return SyncOp::NoteCreate{QString::fromLatin1(id)}; }

} // namespace

TEST_F(HubFixture, StartsFromAMissingOrEmptyOutbox)
{
    auto hub = makeHub();
    EXPECT_EQ(hub->mutationRevision(), 0);
    EXPECT_FALSE(hub->parked());
    EXPECT_TRUE(hub->queue().empty());
    hub.reset();

    writeOutbox("[]");
    hub = makeHub();
    EXPECT_EQ(hub->mutationRevision(), 1);
    EXPECT_FALSE(QFileInfo::exists(keptCopy()));
}

TEST_F(HubFixture, UndecodableEntriesAreKeptAsideOncePerDistinctFile)
{
    const QByteArray first = R"([{"noteCreate":{"id":"a"}},{"unknownCase":{}},{"noteCreate":{"id":"c"}}])";
    writeOutbox(first);
    auto hub = makeHub();
    EXPECT_EQ(hub->queue(), (Ops{note("a"), note("c")}));
    EXPECT_TRUE(hub->parked());
    EXPECT_EQ(read(keptCopy()), first);
    hub.reset();

    // The same file again: no second copy.
    hub = makeHub();
    EXPECT_FALSE(QFileInfo::exists(keptCopy(2)));
    ASSERT_TRUE(hub->persist());
    EXPECT_EQ(SyncOpStorage::encodeList({note("a"), note("c")}), read(outbox()));
    hub.reset();

    // A later, different damaged outbox is kept as well, beside the first copy.
    const QByteArray second = R"([{"noteCreate":{"id":"x"}},{"noteCreate":{"id":7}}])";
    writeOutbox(second);
    hub = makeHub();
    EXPECT_EQ(hub->queue(), Ops{note("x")});
    EXPECT_EQ(read(keptCopy()), first);
    EXPECT_EQ(read(keptCopy(2)), second);
    // Sign-out removes every kept copy, numbered ones included.
    const QStringList purged = PurgeManifest::standard(folder.path(), false, false).files;
    EXPECT_TRUE(purged.contains(keptCopy()));
    EXPECT_TRUE(purged.contains(keptCopy(2)));
}

TEST_F(HubFixture, AnOutboxThatIsNotAnArrayOrTruncatedIsKeptAndSalvaged)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        Ops salvaged;
    };
    const Case cases[] = {
        {"an object", R"({"noteCreate":{"id":"a"}})", {}},
        {"not JSON", "garbage", {}},
        {"truncated", R"([{"noteCreate":{"id":"a"}},{"notePatch":{"id":"a","fields":"e30="}},{"noteCreate":{"id":"b)",
         {note("a"), SyncOp::NotePatch{QStringLiteral("a"), "{}"}}},
        {"damaged in the middle", R"([{"noteCreate":{"id":"a"}},{"noteCreate":{"id":"b"}}}},{"noteCreate":{"id":"c"}}])",
         {note("a"), note("b")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(keptCopy());
        writeOutbox(c.bytes);
        auto hub = makeHub();
        EXPECT_EQ(hub->queue(), c.salvaged);
        EXPECT_EQ(read(keptCopy()), c.bytes);
        // The next write keeps what was salvaged; the original bytes stay in the copy.
        hub->enqueue(note("z"));
        ASSERT_TRUE(hub->persist());
        Ops expected = c.salvaged;
        expected.push_back(note("z"));
        EXPECT_EQ(read(outbox()), SyncOpStorage::encodeList(expected));
        EXPECT_EQ(read(keptCopy()), c.bytes);
    }
}

TEST_F(HubFixture, AnUnkeptOutboxIsNeverReplaced)
{
    const QByteArray damaged = R"([{"noteCreate":{"id":"a"}},{"bad":1}])";
    writeOutbox(damaged);
    FaultGuard guard;
    AtomicFileFaults::set([](const char *, const QString &path) { return path.contains(QLatin1String("unreadable-backup")); });
    auto hub = makeHub();
    EXPECT_FALSE(QFileInfo::exists(keptCopy()));
    hub->enqueue(note("b"));
    EXPECT_FALSE(hub->persist());
    EXPECT_EQ(read(outbox()), damaged);

    AtomicFileFaults::clear();
    EXPECT_TRUE(hub->persist());
    EXPECT_EQ(read(keptCopy()), damaged);
    EXPECT_EQ(read(outbox()), SyncOpStorage::encodeList({note("a"), note("b")}));
}

TEST_F(HubFixture, DeferredOpsAreStoredFirstAndComeBackQueued)
{
    auto hub = makeHub();
    hub->setDeferred({note("a")});
    hub->setQueue({note("b"), note("c")});
    ASSERT_TRUE(hub->persist());
    hub.reset();
    hub = makeHub();
    EXPECT_EQ(hub->queue(), (Ops{note("a"), note("b"), note("c")}));
    EXPECT_TRUE(hub->deferred().empty());
}

TEST_F(HubFixture, PersistFailureLeavesTheOldFileAndTheLists)
{
    auto hub = makeHub();
    hub->setQueue({note("a")});
    ASSERT_TRUE(hub->persist());
    FaultGuard guard;
    AtomicFileFaults::set([](const char *step, const QString &) { return std::string_view(step) == "rename"; });
    hub->setQueue({note("a"), note("b")});
    EXPECT_FALSE(hub->persist());
    EXPECT_EQ(read(outbox()), SyncOpStorage::encodeList({note("a")}));
    EXPECT_EQ(hub->queue().size(), 2u);
}

TEST_F(HubFixture, RecountsPendingBookkeeping)
{
    auto hub = makeHub();
    hub->setQueue({
        SyncOp::CalendarEvent{{QStringLiteral("s"), QStringLiteral("1"), "{}", false}},
        SyncOp::CalendarEvent{{QStringLiteral("s"), QStringLiteral("2"), "{}", false}},
        SyncOp::PreparationCreate{QStringLiteral("prep"), QStringLiteral("occ"), QString()},
        SyncOp::TaskListCreate{-3, QStringLiteral("k"), QStringLiteral("L"), QStringLiteral("i"), std::nullopt},
        SyncOp::TaskReorder{{QStringLiteral("a")}, false},
        SyncOp::NoteCategorize{QStringLiteral("n"), QStringLiteral("c"), QStringLiteral("k"), true},
        SyncOp::TaskCreate{QStringLiteral("t"), "{}"},
    });
    EXPECT_EQ(hub->pendingCalendarEventIDs(), (QSet<QString>{QStringLiteral("s1"), QStringLiteral("s2")}));
    EXPECT_EQ(hub->pendingPreparationIDs(), QSet<QString>{QStringLiteral("occ")});
    EXPECT_EQ(hub->pendingListIDs(), std::set<std::int64_t>{-3});
    EXPECT_EQ(hub->pendingReorderCount(), 1);
    EXPECT_EQ(hub->pendingNoteIDs(), QSet<QString>{QStringLiteral("n")});
    EXPECT_EQ(hub->pendingCount(), 7);
    EXPECT_TRUE(hub->hasPendingCreate(server::SaveKind::preparation, QStringLiteral("occ")));
    EXPECT_TRUE(hub->hasPendingCreate(server::SaveKind::taskDetail, QStringLiteral("t")));
    EXPECT_FALSE(hub->hasPendingCreate(server::SaveKind::meetingNotes, QStringLiteral("t")));
    EXPECT_EQ(hub->pendingTaskCreateIDs(), QSet<QString>{QStringLiteral("t")});
}

TEST_F(HubFixture, EnqueueMovesDeferredBehindTheHeadInFlightAndForgetsDocuments)
{
    auto hub = makeHub();
    hub->setDeferred({note("a")});
    hub->setQueue({note("h"), note("b")});
    hub->setInFlightHead(true);
    hub->enqueue(note("c"));
    EXPECT_EQ(hub->queue(), (Ops{note("h"), note("a"), note("b"), note("c")}));
    EXPECT_TRUE(hub->deferred().empty());

    hub->setInFlightHead(false);
    hub->setQueue({SyncOp::TaskCreate{QStringLiteral("t"), "{}"}});
    hub->enqueue(SyncOp::TaskDelete{QStringLiteral("t")});
    EXPECT_TRUE(hub->queue().empty());
    EXPECT_EQ(forgotten, QStringList{QStringLiteral("3:t")});
}

TEST_F(HubFixture, StartDrainRunsOnePassAtATime)
{
    auto hub = makeHub();
    int passes = 0;
    std::int64_t passGeneration = -1;
    hub->setDrainRunner([&](QPointer<OpHub> h, std::int64_t generation) -> QCoro::Task<> {
        ++passes;
        passGeneration = generation;
        h->setDraining(false);
        co_return;
    });
    hub->setDeferred({note("a")});
    hub->setQueue({note("b")});
    ASSERT_TRUE(hub->persist());
    const QByteArray before = read(outbox());
    const auto revision = hub->mutationRevision();
    hub->startDrain();
    hub->startDrain();
    EXPECT_EQ(hub->queue(), (Ops{note("a"), note("b")}));
    EXPECT_EQ(hub->mutationRevision(), revision + 2);
    EXPECT_TRUE(hub->draining());
    QCoreApplication::processEvents();
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(passGeneration, 0);
    EXPECT_EQ(read(outbox()), before);

    hub->setLiveInFlight(1);
    hub->startDrain();
    QCoreApplication::processEvents();
    EXPECT_EQ(passes, 1);
}

TEST_F(HubFixture, ResetForgetsMemoryButNotTheFile)
{
    auto hub = makeHub();
    hub->setQueue({note("a")});
    ASSERT_TRUE(hub->persist());
    hub->setParked(true);
    const auto cacheGeneration = cache.generation();
    hub->reset();
    EXPECT_EQ(hub->generation(), 1);
    EXPECT_TRUE(hub->queue().empty());
    EXPECT_EQ(hub->pendingCount(), 0);
    EXPECT_FALSE(hub->parked());
    EXPECT_EQ(cache.generation(), cacheGeneration + 1);
    EXPECT_EQ(read(outbox()), SyncOpStorage::encodeList({note("a")}));
}
