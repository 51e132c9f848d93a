/*
 * Exercises OpHub against real files in a temporary folder: how it loads, merges, stores and
 * resets its lists of waiting changes. Tests put ops in through setQueue, setDeferred or the
 * enqueue calls, then compare the lists and pending counts in memory with the bytes of the outbox
 * file, using SyncOpStorage::encodeList as the yardstick. Making a second hub over the same folder
 * plays a restart. Disk trouble and thread order are staged through the AtomicFileFaults hook,
 * which sees each write step by name and makes it fail by returning true. Hooks, clocks and
 * observers are process-wide, so a test that sets one has to put it back.
 */
#include "OstrelKit/Auth/PurgeManifest.h"
#include "OstrelKit/Base/ContinuousTimer.h"
#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Models/NoteCategoryOut.h"
#include "OstrelKit/Server/Neighbours/WorkPlanning.h"
#include "OstrelKit/Sync/OpHub.h"
#include "OstrelKit/Sync/OpHubDispatch.h"
#include "OstrelKit/Support/FailureReporting.h"
#include "OstrelKit/Sync/SyncOpStorage.h"

#include "tests/support/TempFolder.h"
#include "tests/support/TestClock.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QScopeGuard>
#include <QtCore/QThread>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include "OstrelKit/Base/Json.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <random>

using namespace ostrel;
using Ops = std::vector<SyncOp>;

namespace {

// The fault hook is global and outlives a test. Clearing it in a destructor covers a failed ASSERT
// too, which returns early from the test body and would otherwise leave later tests with failing
// writes.
struct FaultGuard {
    ~FaultGuard() { AtomicFileFaults::clear(); }
};

// GoogleTest builds a new fixture for each test, so no outbox or cache carries over. The folder is
// declared before the cache because the cache's path is taken from it. A hub made in a test body
// is destroyed before these members, which matters because its callbacks reach them through this.
class HubFixture : public ::testing::Test {
protected:
    test::TempFolder folder{false};
    ReadCache cache{folder.file(QStringLiteral("read-cache"))};
    QStringList forgotten;

    // Can be called more than once in a test: each call reads whatever outbox the folder holds at
    // that moment. The retry delay is a parameter so that a test of repeated writes need not wait
    // the default two seconds per try.
    std::unique_ptr<OpHub> makeHub(int outboxRetryMs = 2000)
    {
        OpHub::Environment env;
        env.directory = folder.path();
        env.outboxRetryMs = outboxRetryMs;
        env.readCache = [this] { return &cache; };
        // Records each forgotten document as the number of its kind, a colon and its id, so a test
        // can compare the whole history, order included, with a plain string list.
        env.forgetDocument = [this](server::SaveKind kind, const QString &id) {
            forgotten << QStringLiteral("%1:%2").arg(int(kind)).arg(id);
        };
        return std::make_unique<OpHub>(std::move(env));
    }
    QString outbox() const { return folder.file(QStringLiteral("pending-ops.json")); }
    // The first copy has no number and later ones do: keptCopy() ends in ".unreadable-backup",
    // keptCopy(2) in ".unreadable-backup-2".
    QString keptCopy(int n = 1) const
    {
        return outbox() + QStringLiteral(".unreadable-backup") + (n == 1 ? QString() : QStringLiteral("-%1").arg(n));
    }
    void writeOutbox(const QByteArray &bytes) { writeFileAtomically(outbox(), bytes); }
    // The result of readWholeFile is dropped, so a failed read shows up only as bytes that do not
    // match. Where the point is that a file is absent, the tests ask QFileInfo::exists instead.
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
    // The revision tells the two starts apart: with no file it stays 0, while loading an outbox
    // counts as one change even when its list is empty, hence the 1 further down.
    EXPECT_EQ(hub->mutationRevision(), 0);
    EXPECT_FALSE(hub->parked());
    EXPECT_TRUE(hub->queue().empty());
    hub.reset();

    // An empty array is a valid outbox, so no copy is set aside for it.
    writeOutbox("[]");
    hub = makeHub();
    EXPECT_EQ(hub->mutationRevision(), 1);
    EXPECT_FALSE(QFileInfo::exists(keptCopy()));
}

TEST_F(HubFixture, UndecodableEntriesAreKeptAsideOncePerDistinctFile)
{
    // The middle entry names an operation the decoder does not know. The entries on both sides of
    // it must survive in order, so one bad entry costs only itself.
    const QByteArray first = R"([{"noteCreate":{"id":"a"}},{"unknownCase":{}},{"noteCreate":{"id":"c"}}])";
    writeOutbox(first);
    auto hub = makeHub();
    EXPECT_EQ(hub->queue(), (Ops{note("a"), note("c")}));
    // Losing an entry parks the hub, while the start from a missing outbox leaves it unparked.
    EXPECT_TRUE(hub->parked());
    EXPECT_EQ(read(keptCopy()), first);
    hub.reset();

    // The same file again: no second copy.
    hub = makeHub();
    // The first hub was dropped without writing, so the outbox still holds the damaged bytes. The
    // second hub meets them again and has to recognise them as equal to the copy already there.
    EXPECT_FALSE(QFileInfo::exists(keptCopy(2)));
    ASSERT_TRUE(hub->persist());
    // Only now is the damaged outbox replaced, by the two entries that could be read. The
    // undecodable one lives on in the kept copy alone.
    EXPECT_EQ(SyncOpStorage::encodeList({note("a"), note("c")}), read(outbox()));
    hub.reset();

    // A later, different damaged outbox is kept as well, beside the first copy.
    const QByteArray second = R"([{"noteCreate":{"id":"x"}},{"noteCreate":{"id":7}}])";
    // Here the operation is known but its id is a number instead of a string, which makes the
    // entry undecodable just the same.
    writeOutbox(second);
    hub = makeHub();
    EXPECT_EQ(hub->queue(), Ops{note("x")});
    EXPECT_EQ(read(keptCopy()), first);
    EXPECT_EQ(read(keptCopy(2)), second);
    // Sign-out removes every kept copy, numbered ones included.
    const QStringList purged = PurgeManifest::standard(folder.path(), false, false).files;
    // Both names have to be in the purge list, or a signed-out account's changes would stay on
    // disk in the numbered copy.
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
    // Salvage works from the front and stops at the first break. In the truncated case the third
    // entry ends inside its string, so the two complete ones before it are kept. In the last case
    // surplus braces follow "b", and "c" is given up although it is well formed. Text that is not
    // an array yields nothing, even when it holds a valid operation.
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
        // Without this the copy left by the previous case would still hold the plain name, and
        // this case's different bytes would go to a numbered copy.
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
    // Fails every write step whose path belongs to a kept copy and no other, so the outbox itself
    // could be written at any time.
    AtomicFileFaults::set([](const char *, const QString &path) { return path.contains(QLatin1String("unreadable-backup")); });
    auto hub = makeHub();
    EXPECT_FALSE(QFileInfo::exists(keptCopy()));
    hub->enqueue(note("b"));
    // The outbox is still the only place holding the entry that could not be decoded. Persist
    // therefore has to refuse, although writing the outbox would succeed, and report that by
    // returning false.
    EXPECT_FALSE(hub->persist());
    EXPECT_EQ(read(outbox()), damaged);

    AtomicFileFaults::clear();
    // The same call first makes the copy that failed earlier and then replaces the outbox. The op
    // enqueued in between was kept in memory and is stored now.
    EXPECT_TRUE(hub->persist());
    EXPECT_EQ(read(keptCopy()), damaged);
    EXPECT_EQ(read(outbox()), SyncOpStorage::encodeList({note("a"), note("b")}));
}

TEST_F(HubFixture, DeferredOpsAreStoredFirstAndComeBackQueued)
{
    auto hub = makeHub();
    // The file is one flat list, deferred ops ahead of queued ones, with no mark of where one
    // ends. After a reload a, b and c are therefore all in the queue and the deferred list is
    // empty.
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
    // Rename is the step that puts the new file in place of the old. Failing there shows that
    // everything before it leaves the old outbox whole.
    AtomicFileFaults::set([](const char *step, const QString &) { return std::string_view(step) == "rename"; });
    hub->setQueue({note("a"), note("b")});
    EXPECT_FALSE(hub->persist());
    EXPECT_EQ(read(outbox()), SyncOpStorage::encodeList({note("a")}));
    // A failed plain persist does not roll back: both ops stay in memory for a later try. The
    // rollback belongs to enqueueDurably, tested next.
    EXPECT_EQ(hub->queue().size(), 2u);
}

// The durable step of every entry point: a change that cannot reach the disk leaves both lists,
// the file and the pending counts as they were, and the caller hears FileWriteError.
TEST_F(HubFixture, DurableEnqueueRollsBackBothListsWhenTheOutboxCannotBeWritten)
{
    for (const OpHub::Placement placement : {OpHub::Placement::merge, OpHub::Placement::append}) {
        SCOPED_TRACE(int(placement));
        auto hub = makeHub();
        // The second round's hub loads what the first one wrote. Setting both lists replaces that,
        // so each placement starts from the same q and d.
        hub->setQueue({note("q")});
        hub->setDeferred({note("d")});
        ASSERT_TRUE(hub->persist());
        const QByteArray stored = read(outbox());
        FaultGuard guard;
        AtomicFileFaults::set([](const char *step, const QString &) { return std::string_view(step) == "rename"; });
        EXPECT_THROW(hub->enqueueDurably(note("new"), placement), FileWriteError);
        EXPECT_EQ(hub->queue(), std::vector<SyncOp>{note("q")});
        EXPECT_EQ(hub->deferred(), std::vector<SyncOp>{note("d")});
        // The counts are kept apart from the lists, so they need their own check: "new" must be
        // gone from them after the throw, with q and d still counted.
        EXPECT_EQ(hub->pendingNoteIDs(), (QSet<QString>{QStringLiteral("q"), QStringLiteral("d")}));
        EXPECT_EQ(read(outbox()), stored);

        AtomicFileFaults::clear();
        // The same op is accepted once the disk works again, which shows that the failed try left
        // nothing behind that would merge with it or block it.
        hub->enqueueDurably(note("new"), placement);
        EXPECT_EQ(read(outbox()), SyncOpStorage::encodeList(hub->allPending()));
        EXPECT_TRUE(hub->pendingNoteIDs().contains(QStringLiteral("new")));
        // Written, the change goes last: a merge first takes the set-aside changes in ahead of the
        // queue, an append leaves them aside.
        if (placement == OpHub::Placement::merge) {
            EXPECT_EQ(hub->queue(), (std::vector<SyncOp>{note("d"), note("q"), note("new")}));
            EXPECT_TRUE(hub->deferred().empty());
        } else {
            EXPECT_EQ(hub->queue(), (std::vector<SyncOp>{note("q"), note("new")}));
            EXPECT_EQ(hub->deferred(), std::vector<SyncOp>{note("d")});
        }
    }
}

// A change written off the window thread: a failed write leaves it queued, is reported each try,
// holds outboxUnwritten, and is tried again until it lands.
TEST_F(HubFixture, AWriteHandedOffIsTriedAgainUntilItLands)
{
    // Static because the observer captures nothing, and cleared at the start because it keeps its
    // contents between runs in one process.
    static std::vector<FailureOperation> reports;
    reports.clear();
    FailureScope::shared().update(5, true);
    FailureScope::setDeliveryObserverForTesting([](FailureOperation op, const FailureDetails &, const QString &) { reports.push_back(op); });
    // The failure scope is shared by the whole process. The guard takes the observer out and sets
    // the scope back even when an ASSERT ends the test early.
    const auto restore = qScopeGuard([] {
        FailureScope::setDeliveryObserverForTesting({});
        FailureScope::shared().update(0, false);
    });
    // A 20 ms retry lets the failed tries and the successful one pass well within the waits below.
    auto hub = makeHub(20);
    hub->setQueue({note("q")});
    ASSERT_TRUE(hub->persist());
    const QByteArray stored = read(outbox());
    int told = 0;
    QObject::connect(hub.get(), &OpHub::outboxUnwrittenChanged, [&] { ++told; });
    FaultGuard guard;
    std::atomic<int> renames = 0;
    const QString cacheFolder = folder.file(QStringLiteral("read-cache"));
    // Only outbox renames are counted, since the test for the cache folder comes before the
    // increment. The counter reaches 1 and 2 on the first two tries, which fail, and 3 on the
    // next, which goes through. The hook is set after the first persist, so that rename is not in
    // the count.
    AtomicFileFaults::set([&](const char *step, const QString &tempPath) {
        return std::string_view(step) == "rename" && !tempPath.startsWith(cacheFolder) && ++renames < 3;
    });

    hub->queueOpSoon(note("new"));
    // The queue and the pending ids change at once, before any write has been tried, so what the
    // user sees does not wait for the disk.
    EXPECT_EQ(hub->queue(), (Ops{note("q"), note("new")}));
    EXPECT_TRUE(hub->pendingNoteIDs().contains(QStringLiteral("new")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub->outboxUnwritten(); }, 5000));
    EXPECT_EQ(read(outbox()), stored) << "the old file stays whole";
    EXPECT_EQ(reports, std::vector<FailureOperation>{FailureOperation::operationQueueWrite});

    ASSERT_TRUE(QTest::qWaitFor([&] { return !hub->outboxUnwritten(); }, 5000));
    EXPECT_EQ(renames, 3);
    EXPECT_EQ(reports.size(), 2u);
    // Two failures give two reports but only two signals in all: one when the outbox becomes
    // unwritten and one when it lands. The second failure changes nothing and is not signalled.
    EXPECT_EQ(told, 2);
    EXPECT_EQ(read(outbox()), SyncOpStorage::encodeList({note("q"), note("new")}));
    EXPECT_EQ(hub->queue(), (Ops{note("q"), note("new")}));
}

// Writes land in the order asked for: one asked for here while a handed-off one is on its way to
// the disk waits for it, and so does a sign-out before the file is purged. The handed-off write
// holds before its rename until the step here is done, unless that step is kept waiting for it.
TEST_F(HubFixture, AHandedOffWriteNeverLandsOverANewerFile)
{
    using namespace std::chrono_literals;
    QThread *const here = QThread::currentThread();
    for (const bool signOut : {false, true}) {
        SCOPED_TRACE(signOut ? "sign-out" : "write here");
        auto hub = makeHub();
        FaultGuard guard;
        // Three signals fix the order of the threads: entered says the handed-off write has
        // reached its rename, writingHere that this thread has begun to write the outbox, and
        // stepDone that the step under test is over.
        std::promise<void> entered, writingHere, stepDone;
        std::shared_future<void> writingHereSeen = writingHere.get_future().share(), stepDoneSeen = stepDone.get_future().share();
        // A promise may be set only once and throws the second time. The exchanges let only the
        // first matching step through, however many writes follow.
        std::atomic<bool> first = true, firstHere = true;
        // In the write case the held rename gives this thread 300 ms to start writing. If persist
        // waits as it must, that runs out and the old file lands first. If persist did not wait,
        // the rename would be held until the newer file was in place and then overwrite it, and
        // the final comparison would fail.
        AtomicFileFaults::set([&, writingHereSeen, stepDoneSeen](const char *step, const QString &tempPath) {
            if (!tempPath.contains(QStringLiteral("pending-ops.json")))
                return false;
            if (QThread::currentThread() == here) {
                if (std::string_view(step) == "write" && firstHere.exchange(false))
                    writingHere.set_value();
            } else if (std::string_view(step) == "rename" && first.exchange(false)) {
                entered.set_value();
                // A write here that could start goes first; a sign-out is quick.
                if (signOut || writingHereSeen.wait_for(300ms) == std::future_status::ready)
                    stepDoneSeen.wait_for(signOut ? 300ms : 5000ms);
            }
            return false;
        });
        hub->queueOpSoon(note("old"));
        // Goes on only once the other thread stands right before its rename, the moment when a
        // newer write or a removal could be undone.
        entered.get_future().wait();
        if (signOut) {
            // After reset returns, no handed-off write may still be on its way. Otherwise its
            // rename would bring the outbox back after the removal below.
            hub->reset();
            ASSERT_TRUE(QFile::remove(outbox()));
        } else {
            hub->setQueue({note("newer")});
            ASSERT_TRUE(hub->persist());
        }
        stepDone.set_value();
        // First waits for the writing thread, then runs the event loop so that anything it posted
        // back to this thread has arrived before the file and the flag are checked.
        hub->finishOutboxWrites();
        QCoreApplication::processEvents();
        if (signOut)
            EXPECT_FALSE(QFileInfo::exists(outbox()));
        else
            EXPECT_EQ(read(outbox()), SyncOpStorage::encodeList({note("newer")}));
        EXPECT_FALSE(hub->outboxUnwritten());
        // Clears the folder for the second round, whose hub would otherwise load the first round's
        // outbox.
        QFile::remove(outbox());
    }
}

TEST_F(HubFixture, RecountsPendingBookkeeping)
{
    auto hub = makeHub();
    // One op of each kind that feeds a different count, plus a second calendar event, which makes
    // seven.
    hub->setQueue({
        SyncOp::CalendarEvent{{QStringLiteral("s"), QStringLiteral("1"), "{}", false}},
        SyncOp::CalendarEvent{{QStringLiteral("s"), QStringLiteral("2"), "{}", false}},
        SyncOp::PreparationCreate{QStringLiteral("prep"), QStringLiteral("occ"), QString()},
        SyncOp::TaskListCreate{-3, QStringLiteral("k"), QStringLiteral("L"), QStringLiteral("i"), std::nullopt},
        SyncOp::TaskReorder{{QStringLiteral("a")}, false},
        SyncOp::NoteCategorize{QStringLiteral("n"), QStringLiteral("c"), QStringLiteral("k"), true},
        SyncOp::TaskCreate{QStringLiteral("t"), "{}"},
    });
    // A calendar event is known by its two strings joined, "s" and "1" giving "s1". The
    // preparation on the next line is known by its second string, "occ", not by its own "prep".
    EXPECT_EQ(hub->pendingCalendarEventIDs(), (QSet<QString>{QStringLiteral("s1"), QStringLiteral("s2")}));
    EXPECT_EQ(hub->pendingPreparationIDs(), QSet<QString>{QStringLiteral("occ")});
    EXPECT_EQ(hub->pendingListIDs(), std::set<std::int64_t>{-3});
    EXPECT_EQ(hub->pendingReorderCount(), 1);
    EXPECT_EQ(hub->pendingNoteIDs(), QSet<QString>{QStringLiteral("n")});
    EXPECT_EQ(hub->pendingCount(), 7);
    EXPECT_TRUE(hub->hasPendingCreate(server::SaveKind::preparation, QStringLiteral("occ")));
    EXPECT_TRUE(hub->hasPendingCreate(server::SaveKind::taskDetail, QStringLiteral("t")));
    // The kind is part of the question: the same id "t" is a pending create as a task and not as
    // meeting notes.
    EXPECT_FALSE(hub->hasPendingCreate(server::SaveKind::meetingNotes, QStringLiteral("t")));
    EXPECT_EQ(hub->pendingTaskCreateIDs(), QSet<QString>{QStringLiteral("t")});
}

TEST_F(HubFixture, EnqueueMovesDeferredBehindTheHeadInFlightAndForgetsDocuments)
{
    auto hub = makeHub();
    hub->setDeferred({note("a")});
    hub->setQueue({note("h"), note("b")});
    // The head is being sent, so nothing may be put before it. The deferred op goes in right
    // behind it and the new one at the end: h, a, b, c. With no head in flight, deferred ops go to
    // the very front.
    hub->setInFlightHead(true);
    hub->enqueue(note("c"));
    EXPECT_EQ(hub->queue(), (Ops{note("h"), note("a"), note("b"), note("c")}));
    EXPECT_TRUE(hub->deferred().empty());

    hub->setInFlightHead(false);
    hub->setQueue({SyncOp::TaskCreate{QStringLiteral("t"), "{}"}});
    // The create was never sent, so deleting the task cancels both ops instead of sending either.
    // The saved document is forgotten in the same step. The exact list also shows that enqueuing
    // the note earlier forgot nothing.
    hub->enqueue(SyncOp::TaskDelete{QStringLiteral("t")});
    EXPECT_TRUE(hub->queue().empty());
    EXPECT_EQ(forgotten, QStringList{QStringLiteral("3:t")});
}

// Enqueue counts what an appended op names without recounting the lists; whatever the merge did,
// the bookkeeping must match a full count of the same lists.
TEST_F(HubFixture, PendingBookkeepingAfterEachEnqueueMatchesAFullCount)
{
    auto id = [](int n) { return QStringLiteral("r%1").arg(n); };
    // Only four ids are drawn, so ops hit the same item again and again and set off merges, where
    // a running count is easiest to get wrong. The patches vary their fields for the same reason,
    // as a title and a completion can merge differently.
    auto makeOp = [&](std::mt19937 &random) -> SyncOp {
        const int n = int(random() % 4);
        switch (random() % 12) {
        case 0: return SyncOp::NoteCreate{id(n)};
        case 1: return SyncOp::NotePatch{id(n), R"({"title":"x"})"};
        case 2: return SyncOp::NoteDelete{id(n)};
        case 3: return SyncOp::TaskCreate{id(n), QByteArray(R"({"list_id":)") + QByteArray::number(n) + "}"};
        case 4: return SyncOp::TaskPatch{id(n), n % 2 ? R"({"title":"y"})" : R"({"completion_at":"2026-01-01T00:00:00Z"})"};
        case 5: return SyncOp::TaskDelete{id(n)};
        case 6: return SyncOp::TaskReorder{{id(n), id(n + 1)}, n % 2 == 0};
        case 7: return SyncOp::NotePromote{id(n), {QStringLiteral("t%1").arg(random() % 3)}, std::nullopt};
        case 8: return SyncOp::TaskListPatch{n, R"({"name":"L"})"};
        case 9: return SyncOp::TaskListDelete{n};
        case 10: return SyncOp::VocabTermPatch{id(n), R"({"term":"w"})"};
        default: return SyncOp::VocabTermDelete{id(n)};
        }
    };
    // Fixed seeds with plain remainders give the same ops on every run, so a failure can be
    // repeated from the seed and step in its message. In all 40 times 120, or 4800, enqueues are
    // checked.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        auto hub = makeHub();
        auto counted = makeHub();
        for (int step = 0; step < 120; ++step) {
            if (random() % 15 == 0) {
                // Some ops set aside, sometimes with the head in flight.
                hub->setDeferred({makeOp(random)});
                hub->setInFlightHead(random() % 2 == 0);
            }
            hub->enqueue(makeOp(random));
            // The second hub never enqueues. Given the finished lists, it has to count them from
            // scratch, which makes it the reference for the first hub's running counts.
            counted->setDeferred(hub->deferred());
            counted->setQueue(hub->queue());
            // ASSERT rather than EXPECT, because after the first mismatch the following steps
            // would only repeat it.
            ASSERT_EQ(hub->pendingNoteIDs(), counted->pendingNoteIDs()) << step;
            ASSERT_EQ(hub->pendingTaskIDs(), counted->pendingTaskIDs()) << step;
            ASSERT_EQ(hub->pendingListIDs(), counted->pendingListIDs()) << step;
            ASSERT_EQ(hub->pendingTermIDs(), counted->pendingTermIDs()) << step;
            ASSERT_EQ(hub->pendingReorderCount(), counted->pendingReorderCount()) << step;
            ASSERT_EQ(hub->pendingPromoteCount(), counted->pendingPromoteCount()) << step;
            ASSERT_EQ(hub->pendingCount(), counted->pendingCount()) << step;
        }
    }
}

// Made from the clock, but many lists can be made within one millisecond, and one may still be
// pending from a reloaded outbox.
TEST_F(HubFixture, TemporaryListIDsAreNeverHandedOutTwice)
{
    auto hub = makeHub();
    // This is the id the clock would give five milliseconds from now: at 1000 ms it is -1005. Two
    // hundred ids made in a tight loop are likely to run across it, and it has to be skipped
    // because the queued create already uses it.
    const std::int64_t soon = -QDateTime::currentMSecsSinceEpoch() - 5;
    hub->setQueue({SyncOp::TaskListCreate{soon, QStringLiteral("k"), QStringLiteral("L"), QStringLiteral("i"), std::nullopt}});
    std::set<std::int64_t> seen;
    for (int i = 0; i < 200; ++i) {
        const std::int64_t id = hub->taskChanges().newTemporaryListID();
        EXPECT_LT(id, 0);
        EXPECT_NE(id, soon);
        EXPECT_TRUE(seen.insert(id).second) << id;
    }
}

TEST_F(HubFixture, StartDrainRunsOnePassAtATime)
{
    auto hub = makeHub();
    int passes = 0;
    std::int64_t passGeneration = -1;
    // Stands in for the real sending pass. It has to clear the draining flag itself, or the hub
    // would go on believing that a pass is running.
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
    // The flag is up before the pass has run, which is what stops the second startDrain. The pass
    // itself starts only from the event loop, so passes can be checked after processEvents and not
    // before.
    EXPECT_TRUE(hub->draining());
    QCoreApplication::processEvents();
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(passGeneration, 0);
    // Taking the deferred op into the queue does not change the stored order, a then b, so the
    // file reads the same as before.
    EXPECT_EQ(read(outbox()), before);

    // A change being sent directly also holds a pass back: the count stays at 1 although no pass
    // is running.
    hub->setLiveInFlight(1);
    hub->startDrain();
    QCoreApplication::processEvents();
    EXPECT_EQ(passes, 1);
}

// The periodic retry waits its 30 seconds on the continuous clock: when the computer slept through
// them (the continuous clock moved on, the monotonic one did not), the pending changes go out on
// waking, not 30 seconds of waking time later.
TEST_F(HubFixture, TheRetryCountsTheTimeTheComputerSlept)
{
    // Built by hand because makeHub does not switch on monitorsNetwork, which this test sets for
    // the periodic retry.
    OpHub::Environment env;
    env.directory = folder.path();
    env.readCache = [this] { return &cache; };
    env.monitorsNetwork = true;
    OpHub hub(std::move(env));
    int passes = 0;
    hub.setDrainRunner([&](QPointer<OpHub> h, std::int64_t) -> QCoro::Task<> {
        ++passes;
        h->setDraining(false);
        co_return;
    });
    hub.setQueue({note("a")});
    QTest::qWait(1500);
    EXPECT_EQ(passes, 0) << "no retry before its time";
    // Moves only the continuous clock, as sleep does. The wait that follows is 2.5 real seconds,
    // so a hub that had set one 30-second timer on waking time would miss it.
    ContinuousTimer::advanceForTesting(std::chrono::seconds(30));
    EXPECT_TRUE(QTest::qWaitFor([&] { return passes == 1; }, 2500)) << "no retry on waking";
    QTest::qWait(1200);
    EXPECT_EQ(passes, 1) << "one retry for one interval, however long the sleep";
}

TEST_F(HubFixture, ResetForgetsMemoryButNotTheFile)
{
    auto hub = makeHub();
    hub->setQueue({note("a")});
    ASSERT_TRUE(hub->persist());
    hub->setParked(true);
    // Reset has to move the cache's generation as well as its own. The comparison is relative
    // because the cache's starting value is not this test's concern.
    const auto cacheGeneration = cache.generation();
    hub->reset();
    EXPECT_EQ(hub->generation(), 1);
    EXPECT_TRUE(hub->queue().empty());
    EXPECT_EQ(hub->pendingCount(), 0);
    EXPECT_FALSE(hub->parked());
    EXPECT_EQ(cache.generation(), cacheGeneration + 1);
    // Reset does not delete the outbox; a sign-out removes the file as a step of its own.
    EXPECT_EQ(read(outbox()), SyncOpStorage::encodeList({note("a")}));
}

namespace {

// The command's operation_id is "x", unlike the part's own "op-b1" or similar. A cancel that
// merely copied the old command would therefore be noticed.
SyncOp::ImportMutation importPart(const char *batch, const QString &scope = QStringLiteral("scope-a"))
{
    const QString b = QString::fromLatin1(batch);
    return {scope, b, {}, QStringLiteral("op-") + b, R"({"operation_id":"x","action":"import","label":"L","items":[]})", QStringLiteral("draft")};
}

QStringList batchesOf(const std::vector<SyncOp::ImportMutation> &parts)
{
    QStringList out;
    for (const auto &p : parts)
        out << p.batchID;
    return out;
}

// The scope is captured by reference, so a test changes or signs out the account by assigning its
// variable. That variable has to outlive the hub.
std::unique_ptr<OpHub> importHub(const QString &folder, ReadCache &cache, std::optional<QString> &scope)
{
    OpHub::Environment env;
    env.directory = folder;
    env.readCache = [&cache] { return &cache; };
    env.sessionScope = [&scope] { return scope; };
    return std::make_unique<OpHub>(std::move(env));
}

} // namespace

// The import pages' outbox operations: what is refused changes nothing; parts go to the end of
// the queue as they are; cancels replace waiting parts (never the one being sent) in batch order.
TEST_F(HubFixture, ImportPartsQueueCancelAndRetry)
{
    std::optional<QString> scope = QStringLiteral("scope-a");
    auto hub = importHub(folder.path(), cache, scope);
    hub->setQueue({note("n")});
    ASSERT_TRUE(hub->persist());
    using Kind = server::WorkSessionFailure::Kind;
    // Turns the exception into a value: the kind of refusal, or nothing when the parts were
    // accepted. EXPECT_FALSE on the result therefore means success.
    const auto refusal = [&](const std::vector<SyncOp::ImportMutation> &parts) -> std::optional<Kind> {
        try {
            hub->enqueueImports(parts);
        } catch (const server::WorkSessionFailure &f) {
            return f.kind;
        }
        return std::nullopt;
    };
    // Refused in turn: an empty list, the same batch twice in one call, a part of another account,
    // and any part while no account is signed in. The revision and the queue are checked
    // afterwards to show that none of them left a trace.
    EXPECT_EQ(refusal({}), Kind::busy);
    EXPECT_EQ(refusal({importPart("b1"), importPart("b1")}), Kind::busy);
    EXPECT_EQ(refusal({importPart("b1", QStringLiteral("scope-b"))}), Kind::busy);
    scope.reset();
    EXPECT_EQ(refusal({importPart("b1")}), Kind::busy);
    scope = QStringLiteral("scope-a");
    EXPECT_EQ(hub->importRevision(), 0);
    EXPECT_EQ(hub->queue().size(), 1u);

    // Given out of order on purpose of the later checks: the queue keeps b2, b1, b3, so sorting
    // would show. Three parts in one call raise the revision once.
    EXPECT_FALSE(refusal({importPart("b2"), importPart("b1"), importPart("b3")}));
    EXPECT_EQ(hub->importRevision(), 1);
    EXPECT_EQ(hub->pendingImportCount(), 3);
    EXPECT_EQ(batchesOf(hub->pendingImports()), (QStringList{"b2", "b1", "b3"}));
    EXPECT_EQ(read(outbox()), SyncOpStorage::encodeList(hub->queue()));
    EXPECT_EQ(refusal({importPart("b3")}), Kind::busy);   // already waiting
    scope = QStringLiteral("scope-b");
    EXPECT_TRUE(hub->pendingImports().empty());          // another account sees none of them
    scope = QStringLiteral("scope-a");

    {
        FaultGuard guard;
        AtomicFileFaults::set([](const char *step, const QString &) { return std::string_view(step) == "rename"; });
        EXPECT_EQ(refusal({importPart("b4")}), Kind::persistence);
        // The note and three parts make four; b4 was taken out again when the write failed, and
        // the revision did not move.
        EXPECT_EQ(hub->queue().size(), 4u);
        EXPECT_EQ(hub->importRevision(), 1);
    }

    // b2 is being sent: only b3 and b1 are cancelled, in ascending batch order.
    Ops queue = hub->queue();
    // Turns n, b2, b1, b3 into b2, b1, b3, n, so that b2 is the head that is then marked as being
    // sent.
    std::rotate(queue.begin(), queue.begin() + 1, queue.end());
    hub->setQueue(queue);
    hub->setInFlightHead(true);
    EXPECT_EQ(hub->inFlightImportBatchID(), QStringLiteral("b2"));
    // The key of a refusal is the scope followed directly by the operation id, here "scope-a" and
    // "op-b1". With the scope in it, one account's refusals do not show up for another.
    cache.write("refused", ReadCache::Kind::importFailure, QStringLiteral("scope-aop-b1"));
    EXPECT_EQ(hub->importFailure(importPart("b1")), QStringLiteral("refused"));
    hub->cancelImports({QStringLiteral("b3"), QStringLiteral("b2"), QStringLiteral("b1")}, QStringLiteral("Notes"));
    EXPECT_FALSE(hub->importFailure(importPart("b1")));
    const auto pending = hub->pendingImports();
    ASSERT_EQ(batchesOf(pending), (QStringList{"b2", "b1", "b3"}));
    EXPECT_EQ(pending[0], importPart("b2"));
    // The cancels take over the operation ids of the parts they replace, with the new label and no
    // items. The part being sent, checked just above, is left exactly as it was.
    for (int i : {1, 2}) {
        const auto command = nlohmann::json::parse(pending[i].fields.toStdString());
        EXPECT_EQ(command["action"], "cancel");
        EXPECT_EQ(command["label"], "Notes");
        EXPECT_EQ(command["operation_id"], pending[i].operationID.toStdString());
        EXPECT_TRUE(command["items"].empty());
        EXPECT_FALSE(pending[i].assetBatchID);
    }
    EXPECT_EQ(hub->importRevision(), 2);
    hub->setInFlightHead(false);

    // Retrying forgets the refusal (nothing else moves), also when no part matches.
    cache.write("refused", ReadCache::Kind::importFailure, QStringLiteral("scope-aop-b2"));
    hub->retryImport(QStringLiteral("b2"));
    EXPECT_FALSE(hub->importFailure(importPart("b2")));
    hub->retryImport(QStringLiteral("none"));
    // Two retries after revision 2 give 4, so the one that matched no part was counted too.
    EXPECT_EQ(hub->importRevision(), 4);
    cache.write("\xff\xfe", ReadCache::Kind::importFailure, QStringLiteral("scope-aop-b2"));
    EXPECT_FALSE(hub->importFailure(importPart("b2")));   // not text
}

// A category made here comes back from the service under another identifier: queued changes,
// cached notes and categories and the category's note list follow it.
// The text of imported assets reaches the uploads one asset at a time in the order the
// deliveries started them: a given text as it is, images and PDFs through the recognition; an
// account change or a new outbox generation drops what is still on its way.
TEST_F(HubFixture, ImportedAssetTextsQueueInOrderForTheSameAccountOnly)
{
    std::optional<QString> scope = QStringLiteral("scope-a");
    QStringList queued;
    QStringList recognised;
    std::function<void()> whileRecognising;
    OpHub::Environment env;
    env.directory = folder.path();
    env.readCache = [this] { return &cache; };
    env.sessionScope = [&scope] { return scope; };
    env.queueAssetText = [&](const QString &id, const QString &ref, const QString &text) { queued << id + "|" + ref + "|" + text; };
    OpHub hub(std::move(env));
    // The recognizer is static and shared by every hub, so it is taken out again at the end. The
    // hook runs just before the text is returned, which lets a test change the account in the
    // middle of the work.
    OpHub::setAssetTextRecognizer([&](QByteArray data, bool image) -> QCoro::Task<QString> {
        recognised << (image ? "image:" : "pdf:") + QString::fromLatin1(data);
        // The PDF is slow: the picture after it must still wait for it.
        co_await QCoro::sleepFor(std::chrono::milliseconds(image ? 0 : 40));
        if (whileRecognising)
            whileRecognising();
        co_return QStringLiteral("text of ") + QString::fromLatin1(data);
    });
    const auto asset = [](const char *id, const char *kind, std::optional<QString> text = std::nullopt) {
        return SyncOp::ImportAsset{id, "f", kind, "m", std::move(text)};
    };
    const SyncOp::ImportMutation part = importPart("b1");
    // An ASSERT inside a lambda leaves only the lambda. After a timeout the test is marked failed
    // but still runs on.
    const auto settle = [&] { ASSERT_TRUE(QTest::qWaitFor([&] { return !hub.importIndexing(); }, 5000)); };

    hub.indexImportAsset(part, asset("d1", "document"), "pdf bytes", "ref-d");
    hub.indexImportAsset(part, asset("i1", "image"), "png bytes", "ref-i");
    hub.indexImportAsset(part, asset("g1", "image", QStringLiteral("given")), "x", "ref-g");
    // A text that is present but null counts as not given, so this asset is recognised. Its kind
    // is not "image", so it goes the same way as a document.
    hub.indexImportAsset(part, asset("e1", "scan", QString()), "other bytes", "ref-e");
    settle();
    EXPECT_EQ(recognised, QStringList({"pdf:pdf bytes", "image:png bytes", "pdf:other bytes"}));
    // Each id is the batch, the kind and the asset's id joined, as in "b1" + "document" + "d1".
    // The given text needs no recognition but still takes its turn third, behind the slow PDF.
    EXPECT_EQ(queued, QStringList({"b1documentd1|ref-d|text of pdf bytes", "b1imagei1|ref-i|text of png bytes",
                                   "b1imageg1|ref-g|given", "b1scane1|ref-e|text of other bytes"}));

    // Signed out while recognising: the text is dropped; a reset before the start: nothing runs.
    queued.clear();
    recognised.clear();
    whileRecognising = [&] { scope.reset(); };
    hub.indexImportAsset(part, asset("d2", "document"), "late", "ref");
    settle();
    EXPECT_EQ(recognised, QStringList{"pdf:late"});
    EXPECT_TRUE(queued.isEmpty());
    whileRecognising = {};
    scope = QStringLiteral("scope-a");
    hub.indexImportAsset(part, asset("d3", "document"), "stale", "ref");
    // Reset comes before the event loop has had a chance to start the work, so the recognizer is
    // not even called and its list still holds only the earlier entry.
    hub.reset();
    settle();
    EXPECT_EQ(recognised, QStringList{"pdf:late"});
    EXPECT_TRUE(queued.isEmpty());
    OpHub::setAssetTextRecognizer({});
}

TEST(CategoryRemap, QueueAndCachedFilesFollowTheServicesIdentifier)
{
    test::TempFolder folder{false};
    ReadCache cache(folder.file(QStringLiteral("read-cache")));
    OpHub::Environment env;
    env.directory = folder.path();
    env.readCache = [&cache] { return &cache; };
    OpHub hub(std::move(env));
    OpHubDispatch dispatch(hub);
    // The first op names another category and has to come through untouched. The other two refer
    // to "local", one with the key beside it, which has to change together with the id.
    hub.setQueue({SyncOp::NoteCategorize{"n1", "other", "k0", true}, SyncOp::NoteCategorize{"n2", "local", "k1", true},
                  SyncOp::NoteCategoryChange{"local", R"({"name":"x"})"}});
    // The first note already carries both "local" and "srv". Renaming makes them the same id, so
    // one is dropped and the rest is sorted: z, local, b, srv becomes b, srv, z. The second note
    // has neither and stays as it is.
    cache.write(R"([{"id":"n1","category_ids":["z","local","b","srv"]},{"id":"n2","category_ids":["b"]}])", ReadCache::Kind::notes,
                QStringLiteral("all"));
    cache.write(R"({"id":"n1","category_ids":["local"]})", ReadCache::Kind::note, QStringLiteral("n1"));
    // The cache holds the category under both ids. Afterwards one entry is left, in the place of
    // "local" and with the key and name from the service; the old "srv" entry is gone.
    cache.write(R"([{"id":"local","key":"k1","name":"Mine"},{"id":"x"},{"id":"srv","key":"old"}])", ReadCache::Kind::noteCategories,
                QStringLiteral("all"));
    cache.write(R"([{"id":"n2"}])", ReadCache::Kind::notes, QStringLiteral("category-local"));
    EXPECT_EQ(hub.currentCategoryID("local"), "local");

    NoteCategoryOut category;
    category.id = "srv";
    category.key = "k9";
    category.name = "Work";
    dispatch.remapNoteCategory(QStringLiteral("local"), category);

    EXPECT_EQ(hub.currentCategoryID("local"), "srv");
    // An id that was not remapped is answered with itself, as "local" was before the call.
    EXPECT_EQ(hub.currentCategoryID("other"), "other");
    EXPECT_EQ(hub.queue(), (Ops{SyncOp::NoteCategorize{"n1", "other", "k0", true}, SyncOp::NoteCategorize{"n2", "srv", "k9", true},
                                SyncOp::NoteCategoryChange{"srv", R"({"name":"x"})"}}));
    EXPECT_EQ(*cache.data(ReadCache::Kind::notes, QStringLiteral("all")),
              R"([{"id":"n1","category_ids":["b","srv","z"]},{"id":"n2","category_ids":["b"]}])");
    EXPECT_EQ(*cache.data(ReadCache::Kind::note, QStringLiteral("n1")), R"({"id":"n1","category_ids":["srv"]})");
    EXPECT_EQ(*cache.data(ReadCache::Kind::noteCategories, QStringLiteral("all")),
              R"([{"id":"srv","key":"k9","name":"Work"},{"id":"x"}])");
    EXPECT_EQ(*cache.data(ReadCache::Kind::notes, QStringLiteral("category-srv")), R"([{"id":"n2"}])");
    EXPECT_FALSE(cache.data(ReadCache::Kind::notes, QStringLiteral("category-local")));
    QByteArray stored;
    // Nothing here called persist, so the remap itself must have stored the renamed queue.
    // Otherwise a restart would bring the old id back.
    ASSERT_TRUE(readWholeFile(folder.file(QStringLiteral("pending-ops.json")), stored));
    EXPECT_EQ(stored, SyncOpStorage::encodeList(hub.queue()));
}

// A quick add waits for no disk: the outbox is flushed on its own thread, and the cached lists it
// folds into, and the lists' counts, are read, folded and written on the cache's writer thread,
// unflushed (even a short file's rename over the old one can wait for a busy disk).
TEST_F(HubFixture, AQueuedTaskFlushesTheOutboxAwayAndFoldsIntoCachedListsUnflushed)
{
    FaultGuard guard;
    // The cache is filled before the hook is set, so these writes are not counted.
    cache.replace(R"([{"id":1,"name":"Inbox","open_count":1}])", ReadCache::Kind::taskLists, QStringLiteral("all"));
    cache.replace(R"([{"id":"t1","title":"Old","list_id":1,"sort_order":0}])", ReadCache::Kind::tasks, QStringLiteral("all"));
    cache.replace(R"([{"id":"t1","title":"Old","list_id":1,"sort_order":0}])", ReadCache::Kind::tasks, QStringLiteral("1"));
    auto hub = makeHub();
    const QString cacheFolder = folder.file(QStringLiteral("read-cache"));
    std::atomic<int> outboxFlushes = 0, outboxFlushesHere = 0, cacheFlushes = 0, cacheWritesHere = 0, cacheWritesAway = 0;
    QThread *const here = QThread::currentThread();
    // Only counts and never fails a step. The counters are atomic because the hook is called from
    // several threads at once.
    AtomicFileFaults::set([&](const char *step, const QString &tempPath) {
        const bool cached = tempPath.startsWith(cacheFolder);
        if (std::string_view(step) == "flush")
            ++(cached ? cacheFlushes : outboxFlushes);
        if (!cached && std::string_view(step) == "flush" && QThread::currentThread() == here)
            ++outboxFlushesHere;
        if (cached && std::string_view(step) == "write")
            ++(QThread::currentThread() == here ? cacheWritesHere : cacheWritesAway);
        return false;
    });
    const TaskOut made =
        hub->taskChanges().createQuickTask(QStringLiteral("Buy milk"), 1, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {});
    // Taken before the waits below, so it covers only what the call itself flushed on this thread.
    const int flushedHereOnReturn = outboxFlushesHere;
    cache.finishWrites();
    hub->finishOutboxWrites();
    AtomicFileFaults::clear();
    EXPECT_EQ(flushedHereOnReturn, 0);
    EXPECT_GE(outboxFlushes, 1);
    EXPECT_EQ(read(outbox()), SyncOpStorage::encodeList(hub->allPending()));
    EXPECT_EQ(cacheFlushes, 0);
    EXPECT_EQ(cacheWritesHere, 0);
    // One write for each cached file the task touches: the list of all tasks, the tasks of list 1,
    // and the lists with their counts, where open_count goes from 1 to 2.
    EXPECT_EQ(cacheWritesAway, 3);
    for (const QString &key : {QStringLiteral("all"), QStringLiteral("1")})
        EXPECT_TRUE(cache.data(ReadCache::Kind::tasks, key).value_or(QByteArray()).contains(made.id.toUtf8())) << key.toStdString();
    EXPECT_TRUE(cache.data(ReadCache::Kind::taskLists, QStringLiteral("all")).value_or(QByteArray()).contains(R"("open_count":2)"));
}

// A new task without its times is folded into the cached lists later, on the writer thread, but
// stamped with the time it was made, by the program's clock.
TEST_F(HubFixture, ATaskFoldedInLaterKeepsTheTimeItWasMade)
{
    cache.replace("[]", ReadCache::Kind::tasks, QStringLiteral("all"));
    cache.replace("[]", ReadCache::Kind::tasks, QStringLiteral("held"));
    auto hub = makeHub();
    // The writer is kept busy until the clock is back.
    std::promise<void> open;
    const std::shared_future<void> opened = open.get_future().share();
    // This edit blocks the writer thread until the promise is kept, so the task's fold has to wait
    // behind it. It hands back no bytes, as it is only there to hold the thread.
    cache.editInBackground(ReadCache::Kind::tasks, QStringLiteral("held"), [opened](const QByteArray &) {
        opened.wait();
        return std::optional<QByteArray>();
    });
    {
        // The test clock lasts only for this block. When the writer is let go the ordinary time is
        // back, so a stamp taken at folding time would not be the 2031 one expected below.
        const test::TestClock clock(*test::TestClock::parse(QStringLiteral("2031-02-03T04:05:06Z")));
        hub->queueOp(SyncOp::TaskCreate{QStringLiteral("new"), R"({"title":"Call","list_id":1})"});
    }
    open.set_value();
    // There is no finishWrites before this read, so the read itself has to take in the edit that
    // was still waiting.
    const auto rows = nlohmann::ordered_json::parse(cache.data(ReadCache::Kind::tasks, QStringLiteral("all")).value_or("[]").toStdString());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["created_at"].get<std::string>(), "2031-02-03T04:05:06Z");
    EXPECT_EQ(rows[0]["updated_at"].get<std::string>(), "2031-02-03T04:05:06Z");
}
