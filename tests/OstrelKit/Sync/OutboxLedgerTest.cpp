// The ledger alone: what pages observe of the unsent changes, without an outbox file or a hub.

#include "OstrelKit/Sync/OutboxLedger.h"

#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

namespace ostrel {
namespace {

SyncOp noteCreate(const char *id) { return SyncOp::NoteCreate{QString::fromLatin1(id)}; }

// Every store moves the mutation revision and recounts; the list's own signal and the tally's
// only when what they hold changed.
TEST(OutboxLedger, StoresCountAndTellOnlyOfChanges)
{
    OutboxLedger ledger;
    QSignalSpy queued(&ledger, &OutboxLedger::queueChanged);
    QSignalSpy deferred(&ledger, &OutboxLedger::deferredChanged);
    QSignalSpy pending(&ledger, &OutboxLedger::pendingChanged);
    QSignalSpy revisions(&ledger, &OutboxLedger::mutationRevisionChanged);

    ledger.setDeferred({noteCreate("d")});
    ledger.setQueue({noteCreate("q"), SyncOp::TaskCreate{QStringLiteral("t"), "{}"}});
    EXPECT_EQ(ledger.allPending(), (std::vector<SyncOp>{noteCreate("d"), noteCreate("q"), SyncOp::TaskCreate{QStringLiteral("t"), "{}"}}));
    EXPECT_EQ(ledger.pendingNoteIDs(), (QSet<QString>{QStringLiteral("d"), QStringLiteral("q")}));
    EXPECT_EQ(ledger.pendingCount(), 3);
    EXPECT_TRUE(ledger.hasPendingCreate(server::SaveKind::note, QStringLiteral("d")));
    EXPECT_TRUE(ledger.hasPendingCreate(server::SaveKind::taskDetail, QStringLiteral("t")));
    EXPECT_FALSE(ledger.hasPendingCreate(server::SaveKind::note, QStringLiteral("t")));
    EXPECT_EQ(queued.count(), 1);
    EXPECT_EQ(deferred.count(), 1);
    EXPECT_EQ(pending.count(), 2);
    EXPECT_EQ(ledger.mutationRevision(), 2);

    // The same list again: a store all the same, but nothing to tell.
    ledger.setQueue({noteCreate("q"), SyncOp::TaskCreate{QStringLiteral("t"), "{}"}});
    EXPECT_EQ(queued.count(), 1);
    EXPECT_EQ(pending.count(), 2);
    EXPECT_EQ(ledger.mutationRevision(), 3);
    EXPECT_EQ(revisions.count(), 3);

    ledger.setDeferred({});
    ledger.setQueue({});
    EXPECT_EQ(ledger.pendingCount(), 0);
    EXPECT_TRUE(ledger.pendingNoteIDs().isEmpty());
    EXPECT_EQ(pending.count(), 4);
}

// The drain's flags and the records tell their change once; a category made here reads as the
// service's identifier once it has one.
TEST(OutboxLedger, FlagsAndRecordsTellOnceAndRemapsAreRead)
{
    OutboxLedger ledger;
    QSignalSpy draining(&ledger, &OutboxLedger::drainingChanged);
    QSignalSpy inFlight(&ledger, &OutboxLedger::inFlightChanged);
    QSignalSpy parked(&ledger, &OutboxLedger::parkedChanged);
    QSignalSpy failures(&ledger, &OutboxLedger::failuresChanged);
    QSignalSpy remaps(&ledger, &OutboxLedger::noteCategoryRemapsChanged);
    for (int i = 0; i < 2; ++i) {
        ledger.setDraining(true);
        ledger.setInFlightHead(true);
        ledger.setLiveInFlight(2);
        ledger.setParked(true);
        ledger.setReportedLocalFailures({QStringLiteral("k")});
        ledger.setNoteCategoryRemaps({{QStringLiteral("local"), QStringLiteral("served")}});
    }
    EXPECT_TRUE(ledger.isDraining());
    EXPECT_EQ(draining.count(), 1);
    EXPECT_EQ(inFlight.count(), 2);   // the head and the live count, each once
    EXPECT_EQ(parked.count(), 1);
    EXPECT_EQ(failures.count(), 1);
    EXPECT_EQ(remaps.count(), 1);
    EXPECT_EQ(ledger.currentCategoryID(QStringLiteral("local")), QStringLiteral("served"));
    EXPECT_EQ(ledger.currentCategoryID(QStringLiteral("other")), QStringLiteral("other"));

    QSignalSpy revisions(&ledger, &OutboxLedger::revisionsChanged);
    ledger.bumpImportRevision();
    ledger.bumpWorkSessionRevision();
    ledger.bumpCalendarEventRevision();
    EXPECT_EQ(revisions.count(), 3);
    EXPECT_EQ(ledger.importRevision() + ledger.workSessionRevision() + ledger.calendarEventRevision(), 3);
}

} // namespace
} // namespace ostrel
