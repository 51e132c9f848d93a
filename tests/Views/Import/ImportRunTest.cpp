// The import model's run: its status over the outbox, the parts it queues, their completion
// and the import taken up again after a restart.

#include "ImportViewModelBed.h"
#include "Ostrel/Import/ImportDestinationButton.h"
#include "Ostrel/Design/AppContrast.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Import/GuidedImportActionButton.h"
#include "Ostrel/Import/ImportCompletionOverlay.h"
#include "Ostrel/Design/NotificationCard.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Support/FailureReporting.h"

#include <QtCore/QScopeGuard>
#include <QtCore/QTimer>
#include <QCoro/QCoroSignal>
#include <QtGui/QAccessible>

namespace ostrel {
namespace {

TEST_F(ImportViewModelTest, StatusFollowsTheOutboxInItsOrderOfRules)
{
    useCandidates({candidate("a.md", "note")});
    ImportViewModel model(environment());
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    chooseAll(model);
    model.run().startImport();
    const QString batch = fakes->queue.front().batchID;
    EXPECT_EQ(model.run().importStatus(), GuidedImportStatus::queued);
    fakes->activity.active = QStringLiteral("another-import");
    EXPECT_EQ(model.run().importStatus(), GuidedImportStatus::queued);
    fakes->activity.active = batch;
    EXPECT_EQ(model.run().importStatus(), GuidedImportStatus::importing);
    fakes->activity.waiting = true;
    EXPECT_EQ(model.run().importStatus(), GuidedImportStatus::waitingForConnection);
    fakes->failures[batch] = QStringLiteral("Too large");
    EXPECT_EQ(model.run().importStatus(), GuidedImportStatus::needsAttention);
    model.run().retryImport();
    EXPECT_EQ(fakes->retried, QStringList{batch});
    model.run().requestCancellation();
    ASSERT_EQ(fakes->cancels.size(), 1u);
    EXPECT_EQ(fakes->cancels[0].first, QSet<QString>{batch});
    EXPECT_EQ(model.run().importStatus(), GuidedImportStatus::stopping);
    // Another account's parts with the same id are not this import's.
    fakes->queue.front().scope = QStringLiteral("account-2");
    EXPECT_TRUE(model.run().pendingEntries().empty());
    // Once stopping, retry asks for the cancellation again.
    fakes->queue.front().scope = scope;
    model.run().retryImport();
    EXPECT_EQ(fakes->cancels.size(), 2u);
    EXPECT_EQ(fakes->retried.size(), 1);
    // Only the part being sent is left: nothing more to cancel.
    EXPECT_FALSE(model.run().canCancelImport());
}

// A stopped import whose parts have all left the outbox takes a new selection: the parts and the
// cancellation recorded for the old one go with it, so the import can start again.
TEST_F(ImportViewModelTest, ASelectionChangeAfterAStoppedImportDropsItsParts)
{
    useCandidates({candidate("a.md", "note"), candidate("b.md", "note")});
    ImportViewModel model(environment());
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    const QString a = model.draft()->candidates[0].item.id, b = model.draft()->candidates[1].item.id;
    model.review().setSelected({a}, true);
    model.run().startImport();
    model.run().requestCancellation();
    ASSERT_TRUE(model.plan()->batches && model.plan()->cancelling());
    // Still in the outbox: the selection holds.
    model.review().setSelected({b}, true);
    EXPECT_FALSE(model.draft()->selected.contains(b));

    fakes->queue.clear();
    model.review().setSelected({b}, true);
    EXPECT_EQ(model.draft()->selected, (QSet<QString>{a, b}));
    EXPECT_FALSE(model.plan()->batches);
    EXPECT_FALSE(model.plan()->cancellationRequested);
    const auto saved = cache.read<GuidedImportSnapshot>(ReadCache::Kind::importDraft, scope);
    ASSERT_TRUE(saved && saved->plan);
    EXPECT_FALSE(saved->plan->batches);
    EXPECT_TRUE(model.run().canStartImport());
}

// What a screen reader hears of a selection change: the new count of the kind the review holds,
// then the notice of rows taken along; nothing when the selection did not change.
TEST_F(ImportViewModelTest, ASelectionChangeIsAnnouncedWithItsCountAndNotice)
{
    useCandidates({candidate("p", "task"), candidate("c", "task", QStringLiteral("p")), candidate("g", "task", QStringLiteral("c")),
                   candidate("n.md", "note")});
    ImportViewModel model(environment());
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    QStringList heard;
    QObject::connect(&model, &ImportViewModel::reviewSelectionAnnounced, [&](const QString &text) { heard << text; });
    auto id = [&](int i) { return model.draft()->candidates[std::size_t(i)].item.id; };
    model.review().setSelected({id(2)}, true);
    model.review().setSelected({id(2)}, true);
    model.review().setSelected({id(1)}, false);
    model.review().setSelected({id(3)}, true);
    EXPECT_EQ(heard, (QStringList{QStringLiteral("3 items selected. 2 parent tasks included."),
                                  QStringLiteral("1 item selected. Subtask deselected with its parent."), QStringLiteral("2 items selected")}));
}

TEST_F(ImportViewModelTest, AStartThatFailedToQueueSendsTheSamePartsAgain)
{
    std::vector<ImportCandidate> list;
    for (int i = 0; i < 1500; ++i)
        list.push_back(candidate(QStringLiteral("n%1.md").arg(i), "note"));
    useCandidates(list);
    fakes->enqueueFailures = 1;
    ImportViewModel model(environment());
    model.serviceList().loadHistory(); // the service takes an import in parts
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    chooseAll(model);
    model.run().startImport();
    EXPECT_TRUE(fakes->queue.empty());
    EXPECT_TRUE(model.message());
    ASSERT_TRUE(model.plan()->batches);
    ASSERT_EQ(model.plan()->batches->size(), 2u);
    const auto batches = *model.plan()->batches;
    model.run().startImport();
    ASSERT_EQ(fakes->queue.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(fakes->queue[i].batchID, batches[i].id);
        EXPECT_EQ(fakes->queue[i].operationID, batches[i].operationID);
    }
    EXPECT_FALSE(model.message());
}

// A start the outbox refuses and a cancellation it refuses are reported as failed writes, and
// each shows its text.
TEST_F(ImportViewModelTest, AStartOrCancelTheOutboxRefusesIsReported)
{
    useCandidates({candidate("a.md", "note")});
    fakes->enqueueFailures = 1;
    ImportViewModel::Environment env = environment();
    int cancelFailures = 1;
    env.cancelImports = [&cancelFailures, f = fakes](const QSet<QString> &ids, const QString &label) {
        if (cancelFailures-- > 0)
            throw std::runtime_error("The outbox is busy.");
        f->cancels.push_back({ids, label});
    };
    ImportViewModel model(std::move(env));
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    chooseAll(model);

    std::vector<FailureOperation> reports;
    FailureScope::shared().update(4, true);
    FailureScope::setDeliveryObserverForTesting(
        [&reports](FailureOperation op, const FailureDetails &, const QString &) { reports.push_back(op); });
    model.run().startImport();
    EXPECT_TRUE(fakes->queue.empty());
    EXPECT_TRUE(model.message());
    model.run().startImport();
    ASSERT_EQ(fakes->queue.size(), 1u);
    model.run().requestCancellation();
    EXPECT_EQ(model.message(), "The import is finishing a request. Try cancelling again in a moment.");
    EXPECT_TRUE(fakes->cancels.empty());
    QTest::qWait(20);
    FailureScope::setDeliveryObserverForTesting({});
    FailureScope::shared().update(0, false);
    EXPECT_EQ(reports, (std::vector<FailureOperation>{FailureOperation::importWrite, FailureOperation::importWrite}));
}

// The service's side of a connection that answers only when let go, then refuses: the session
// stays busy until then and never opens a browser.
struct HeldConnection final : ImportSourceTransport {
    QTimer gate;
    HeldConnection() { gate.setSingleShot(true); }
    QCoro::Task<ImportSourceStart> startConnection(QString) override
    {
        co_await qCoro(&gate, &QTimer::timeout);
        throw std::runtime_error("refused");
    }
    QCoro::Task<std::vector<ImportSourceContainer>> listContainers(QString) override { co_return std::vector<ImportSourceContainer>{}; }
    QCoro::Task<ImportSourceContent> previewContent(QString, QSet<QString>) override { co_return ImportSourceContent{}; }
    QCoro::Task<> disconnect(QString) override { co_return; }
};

// While a source is still loading (here a connection being made) the review's import stays off
// and a start queues nothing; once it ends the import can start.
TEST_F(ImportViewModelTest, NoImportStartsWhileASourceIsLoading)
{
    useCandidates({candidate("a.md", "note")});
    OAuthSession browser;
    auto held = std::make_shared<HeldConnection>();
    ConnectedImportSession connected(browser, held);
    ImportViewModel::Environment env = environment();
    env.connected = &connected;
    ImportViewModel model(std::move(env));
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    chooseAll(model);
    ASSERT_TRUE(model.run().canStartImport());
    connected.connect(GuidedImportSource::notion, false);
    ASSERT_TRUE(connected.busy());
    EXPECT_FALSE(model.run().canStartImport()) << "a source still loading";
    model.run().startImport();
    EXPECT_TRUE(fakes->queue.empty());
    held->gate.start(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !connected.busy(); }, 3000));
    EXPECT_TRUE(model.run().canStartImport());
}

// A source that loads while an import is under way (another service's groups being read) shows
// the import as preparing, before a requested stop; once it is done the stop shows again.
TEST_F(ImportViewModelTest, ASourceLoadingShowsTheRunningImportAsPreparing)
{
    useCandidates({candidate("a.md", "note")});
    OAuthSession browser;
    auto held = std::make_shared<HeldConnection>();
    ConnectedImportSession connected(browser, held);
    ImportViewModel::Environment env = environment();
    env.connected = &connected;
    ImportViewModel model(std::move(env));
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    chooseAll(model);
    model.run().startImport();
    ASSERT_FALSE(fakes->queue.empty());
    fakes->activity.active = fakes->queue.front().batchID;
    EXPECT_EQ(model.run().importStatus(), GuidedImportStatus::importing);
    connected.connect(GuidedImportSource::notion, false);
    ASSERT_TRUE(connected.busy());
    EXPECT_EQ(model.run().importStatus(), GuidedImportStatus::preparing);
    model.run().requestCancellation();
    EXPECT_EQ(model.run().importStatus(), GuidedImportStatus::preparing);
    held->gate.start(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !connected.busy(); }, 3000));
    EXPECT_EQ(model.run().importStatus(), GuidedImportStatus::stopping);
}

// A service that answers it has no imports takes none: the review's import action stays off.
TEST_F(ImportViewModelTest, NoImportStartsOnAServiceWithoutImports)
{
    useCandidates({candidate("a.md", "note")});
    fakes->historyRefusal = ServerError::http(404, {});
    ImportViewModel model(environment());
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    chooseAll(model);
    ASSERT_TRUE(model.run().canStartImport());
    model.serviceList().loadHistory();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.serviceList().unsupported(); }, 3000));
    EXPECT_FALSE(model.run().canStartImport());
    model.run().startImport();
    EXPECT_TRUE(fakes->queue.empty());
}

TEST_F(ImportViewModelTest, ALargeImportWaitsForAServiceThatTakesParts)
{
    std::vector<ImportCandidate> list;
    for (int i = 0; i < 1001; ++i)
        list.push_back(candidate(QStringLiteral("n%1.md").arg(i), "note"));
    useCandidates(list);
    // An answer without "supports_batching" takes one part only.
    fakes->supportsBatching.reset();
    ImportViewModel model(environment());
    model.serviceList().loadHistory();
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    chooseAll(model);
    model.run().startImport();
    EXPECT_TRUE(fakes->queue.empty());
    EXPECT_EQ(model.message(), "The server needs an update before it can process this large import. Your selection is saved.");
    EXPECT_FALSE(model.plan()->batches);

    fakes->supportsBatching = true;
    model.serviceList().loadHistory();
    model.run().startImport();
    EXPECT_EQ(fakes->queue.size(), 2u);

    // Just after launch (no answer yet) or offline (the list failed), the service has not said
    // it takes parts: the import is held back, and one that fits one part still goes.
    for (const bool offline : {false, true}) {
        SCOPED_TRACE(offline ? "offline" : "before the first answer");
        fakes->queue.clear();
        fakes->historyRefusal.reset();
        if (offline)
            fakes->historyRefusal = ServerError::connectivity(nullptr, QStringLiteral("The network connection was lost."));
        useCandidates(list);
        // A fresh start: the import started above would come back with the history's load.
        cache.remove(ReadCache::Kind::importDraft, scope);
        ImportViewModel early(environment());
        if (offline)
            early.serviceList().loadHistory();
        early.readFiles({QStringLiteral("/x")}, false);
        waitIdle(early);
        reviewAllGroups(early);
        chooseAll(early);
        early.run().startImport();
        EXPECT_TRUE(fakes->queue.empty());
        EXPECT_EQ(early.message(), "The server needs an update before it can process this large import. Your selection is saved.");
        ASSERT_TRUE(early.plan());
        EXPECT_FALSE(early.plan()->batches);

        useCandidates({candidate("small.md", "note")});
        ImportViewModel small(environment());
        small.readFiles({QStringLiteral("/y")}, false);
        waitIdle(small);
        reviewAllGroups(small);
        chooseAll(small);
        small.run().startImport();
        EXPECT_EQ(fakes->queue.size(), 1u);
        EXPECT_FALSE(small.message());
    }
}

TEST_F(ImportViewModelTest, ASubtaskWithoutItsParentIsRefused)
{
    fakes->reader = [](const QStringList &, const QString &, bool) {
        ImportDraft draft = ImportDraft::make(QStringLiteral("list.csv"), {candidate("p", "task", std::nullopt, true),
                                                                           candidate("c", "task", QStringLiteral("p"))});
        draft.selected = {draft.candidates[1].item.id};
        return draft;
    };
    ImportViewModel model(environment());
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    EXPECT_TRUE(model.draft()->selected.isEmpty()) << "a subtask whose parent stays out is left out at first";
    // The parent cannot come (it is blocked); the subtask alone is refused at the start.
    model.review().setSelected({model.draft()->candidates[1].item.id}, true);
    model.run().startImport();
    EXPECT_EQ(model.message(), "Select the parent tasks too.");
    EXPECT_TRUE(fakes->queue.empty());
}

// A link to a note left out of this import points to the note an earlier import made of it, or
// keeps only its text; links to notes sent now, or to no note of the draft, stay.
TEST_F(ImportViewModelTest, LinksToNotesLeftOutPointToTheirEarlierImportOrKeepOnlyTheirText)
{
    fakes->reader = [](const QStringList &, const QString &, bool) {
        auto a = candidate("a.md", "note");
        auto b = candidate("b.md", "note");
        auto c = candidate("c.md", "note");
        auto d = candidate("d.md", "note");
        a.item.body = QStringLiteral("See [B](ostrel://note/%1) and [B again](ostrel://note/%1), [C](ostrel://note/%2), "
                                     "[D](ostrel://note/%3), [?](ostrel://note/nobody)")
                          .arg(b.item.id, c.item.id, d.item.id);
        ImportDraft draft = ImportDraft::make(QStringLiteral("vault"), {a, b, c, d});
        draft.selected = {a.item.id, c.item.id};
        return draft;
    };
    ImportViewModel::Environment env = environment();
    env.provenanceRead = []() -> QCoro::Task<std::vector<ImportReceipt::Entry>> {
        ImportReceipt::Entry earlier;
        earlier.id = QStringLiteral("0b7c6f1e-1d2a-4c3b-9e8f-7a6b5c4d3e2f");
        earlier.key = QStringLiteral("d.md");
        earlier.kind = QStringLiteral("note");
        earlier.state = QStringLiteral("imported");
        earlier.sourceMetadata = std::map<QString, QString>{{QStringLiteral("import_app"), QStringLiteral("files")}};
        co_return std::vector<ImportReceipt::Entry>{earlier};
    };
    ImportViewModel model(std::move(env));
    model.selectSource(GuidedImportSource::files);
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    model.earlier().load();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.earlier().isPreviousKey(QStringLiteral("d.md")); }, 3000));
    model.review().setSelected({model.draft()->candidates[0].item.id, model.draft()->candidates[2].item.id}, true);
    const auto items = model.run().itemsToImport();
    ASSERT_EQ(items.size(), 2u);
    const QString cID = model.draft()->candidates[2].item.id;
    EXPECT_EQ(items[0].body, QStringLiteral("See [B] and [B again], [C](ostrel://note/%1), "
                                            "[D](ostrel://note/0b7c6f1e-1d2a-4c3b-9e8f-7a6b5c4d3e2f), [?](ostrel://note/nobody)")
                                 .arg(cID));
}

TEST_F(ImportViewModelTest, CompletesOnceEveryPartHasItsReceiptAndTheOutboxIsEmpty)
{
    std::vector<ImportCandidate> list;
    for (int i = 0; i < 1500; ++i)
        list.push_back(candidate(QStringLiteral("n%1.md").arg(i), "note"));
    useCandidates(list);
    ImportViewModel model(environment());
    model.serviceList().loadHistory(); // the service takes an import in parts
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    chooseAll(model);
    model.run().startImport();
    const auto batches = *model.plan()->batches;
    const QString draftID = model.draft()->id;
    // The first part's time in whole seconds, the second's half a second later: they are compared
    // as times. An item both parts name is kept once, as it arrived.
    cacheReceipt(batches[0].id, R"({"id":"r1","label":"notes.zip","state":"done","created_at":"2026-01-02T00:00:00Z","items":[
        {"id":"n2","key":"n1001.md","kind":"note","state":"imported"}],"counts":{"imported":1000,"note_imported":1000}})");
    fakes->queue.erase(fakes->queue.begin());
    model.run().finishImportIfComplete();
    EXPECT_EQ(model.step(), GuidedImportStep::review);
    EXPECT_EQ(model.run().processedCount(), 1000);
    // Every receipt present, but a part still waits.
    cacheReceipt(batches[1].id, R"({"id":"r2","label":"notes.zip","state":"cancelled","created_at":"2026-01-02T00:00:00.500Z","items":[
        {"id":"n1","key":"n1000.md","kind":"note","state":"imported"},{"id":"n2","key":"n1001.md","kind":"note","state":"duplicate"}]})");
    model.run().finishImportIfComplete();
    EXPECT_EQ(model.step(), GuidedImportStep::review);
    fakes->queue.clear();
    model.run().finishImportIfComplete();
    ASSERT_EQ(model.step(), GuidedImportStep::completed);
    ASSERT_TRUE(model.completion());
    const ImportReceipt &done = *model.completion();
    EXPECT_EQ(done.id, draftID);
    EXPECT_EQ(done.state, "cancelled");
    EXPECT_EQ(done.createdAt, "2026-01-02T00:00:00.500Z");
    ASSERT_EQ(done.items.size(), 2u);
    EXPECT_EQ(done.items[1].id, "n2");
    EXPECT_EQ(done.items[1].state, "imported");
    EXPECT_EQ(done.count("imported"), 1001);
    EXPECT_EQ(done.count("duplicate", QStringLiteral("note")), 1);
    EXPECT_FALSE(model.draft());
    EXPECT_TRUE(fakes->discarded.contains(draftID));
    EXPECT_FALSE(cache.data(ReadCache::Kind::importDraft, scope));
    model.resetAfterCompletion();
    EXPECT_EQ(model.step(), GuidedImportStep::source);
}

// Leaving the finished import for another one asks again whether the account has imported: left
// while signed out (or before the model caught up with another account), an import that only met
// duplicates no longer counts as this account having imported once the account is back.
TEST_F(ImportViewModelTest, LeavingACompletedImportRecountsWhetherTheAccountImported)
{
    struct Case {
        const char *name;
        std::optional<QString> leftAs;
        bool imported;
    };
    const Case cases[] = {
        {"left by the account", scope, true},
        {"left signed out", std::nullopt, false},
        {"left for another account", QStringLiteral("account-2"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fakes->scope = scope;
        useCandidates({candidate(QStringLiteral("a.md"), "note")});
        ImportViewModel model(environment());
        model.readFiles({QStringLiteral("/x")}, false);
        waitIdle(model);
        reviewAllGroups(model);
        chooseAll(model);
        model.run().startImport();
        ASSERT_TRUE(model.plan() && model.plan()->batches);
        cacheReceipt(model.plan()->batches->front().id, R"({"id":"r1","label":"a","state":"done","created_at":"2026-01-02T00:00:00Z","items":[
            {"id":"n1","key":"a.md","kind":"note","state":"duplicate"}]})");
        fakes->queue.clear();
        model.run().finishImportIfComplete();
        ASSERT_EQ(model.step(), GuidedImportStep::completed);
        fakes->scope = c.leftAs;
        model.resetAfterCompletion();
        fakes->scope = scope;
        EXPECT_EQ(model.run().hasImportedContent(), c.imported);
    }
    fakes->scope = scope;
}

// A part's receipt that the read cache cannot give back (unreadable there) is taken from the
// service's list as last loaded: the import still completes.
TEST_F(ImportViewModelTest, APartWhoseReceiptOnlyTheServicesListHoldsStillCompletes)
{
    std::vector<ImportCandidate> list;
    for (int i = 0; i < 1500; ++i)
        list.push_back(candidate(QStringLiteral("n%1.md").arg(i), "note"));
    useCandidates(list);
    ImportViewModel model(environment());
    model.serviceList().loadHistory();
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    chooseAll(model);
    model.run().startImport();
    const auto batches = *model.plan()->batches;
    ASSERT_EQ(batches.size(), 2u);
    std::vector<ImportReceipt> listed;
    for (const auto &batch : batches) {
        ImportReceipt r;
        r.id = batch.id;
        r.label = QStringLiteral("notes.zip");
        r.state = QStringLiteral("done");
        r.createdAt = QStringLiteral("2026-01-02T00:00:00Z");
        r.counts = std::map<QString, std::int64_t>{{QStringLiteral("imported"), 750}};
        listed.push_back(r);
    }
    fakes->serviceBatches = listed;
    // The list arrives while a part still waits in the outbox: nothing completes yet.
    model.serviceList().loadHistory();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.history().serviceReceipts().size() == 2; }, 3000));
    EXPECT_EQ(model.step(), GuidedImportStep::review);
    cacheReceipt(batches[1].id, "{ not a receipt");
    fakes->queue.clear();
    model.run().finishImportIfComplete();
    ASSERT_EQ(model.step(), GuidedImportStep::completed);
    EXPECT_EQ(model.completion()->count("imported"), 1500);
}

// The finished import's "View details" asks the page to open that import in its history.
TEST_F(ImportViewModelTest, CompletionDetailsOpenTheImportInTheHistory)
{
    useCandidates({candidate("a.md", "note")});
    ImportViewModel model(environment());
    // Heard before the page, which answers (and clears) the request at once.
    QStringList requested;
    QObject::connect(&model, &ImportViewModel::changed, &model, [&] {
        if (model.history().requestedBatchID())
            requested << *model.history().requestedBatchID();
    });
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.show();
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    chooseAll(model);
    model.run().startImport();
    const QString batch = model.plan()->batches->front().id;
    cacheReceipt(batch, R"({"id":"r1","label":"notes.zip","state":"done","created_at":"2026-01-01T00:00:00Z","items":[
        {"id":"e1","key":"a.md","kind":"note","state":"imported","source_metadata":{"category":"Trips"}}],"counts":{"imported":1}})");
    fakes->queue.clear();
    model.run().finishImportIfComplete();
    ASSERT_EQ(model.step(), GuidedImportStep::completed);
    QApplication::processEvents();
    // Where the items went: a row a person reaches and opens by keyboard, named with its count.
    const auto places = page.findChildren<ImportDestinationButton *>();
    ASSERT_EQ(places.size(), 1);
    ImportDestinationButton *place = places.front();
    EXPECT_TRUE(place->isVisible());
    EXPECT_EQ(place->text(), QStringLiteral("Trips"));
    EXPECT_EQ(place->count(), QStringLiteral("1 note"));
    EXPECT_FALSE(place->task());
    EXPECT_EQ(place->accessibleName(), QStringLiteral("Trips, 1 note"));
    EXPECT_TRUE(place->focusPolicy() & Qt::TabFocus);
    int opened = 0;
    QObject::connect(place, &QAbstractButton::clicked, [&] { ++opened; });
    QTest::keyClick(place, Qt::Key_Return);
    QTest::keyClick(place, Qt::Key_Space);
    EXPECT_EQ(opened, 2);
    auto *details = page.findChild<QAbstractButton *>(QStringLiteral("import.completion.details"));
    ASSERT_TRUE(details && details->isVisible());
    EXPECT_TRUE(qobject_cast<QuietActionButton *>(details)) << "a quiet button beside the primary Done";
    auto *done = page.findChild<QAbstractButton *>(QStringLiteral("import.another"));
    ASSERT_TRUE(done && done->isVisible());
    EXPECT_TRUE(qobject_cast<GuidedImportActionButton *>(done)) << "Done is the import's own primary action";
    auto *headline = page.findChild<QLabel *>(QStringLiteral("import.completion.headline"));
    ASSERT_TRUE(headline && headline->isVisible());
    EXPECT_EQ(headline->text(), QStringLiteral("Import complete"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(headline)->role(), QAccessible::Heading);
    // The summary sits 8 points under the headline in the secondary text's contrast foreground.
    auto *summary = page.findChild<QLabel *>(QStringLiteral("import.completion.summary"));
    ASSERT_TRUE(summary && summary->isVisible());
    EXPECT_EQ(summary->mapTo(&page, QPoint(0, 0)).y() - headline->mapTo(&page, QPoint(0, headline->height())).y(), 8);
    EXPECT_EQ(summary->palette().color(QPalette::WindowText), ContrastForeground::color(summary, false));
    EXPECT_NE(summary->palette().color(QPalette::WindowText), headline->palette().color(QPalette::WindowText));
    // The two buttons stand at the card's trailing edge, Done last.
    QWidget *actions = done->parentWidget();
    ASSERT_TRUE(actions);
    EXPECT_EQ(done->geometry().right(), actions->contentsRect().right());
    EXPECT_LT(details->geometry().right(), done->geometry().left());
    QTest::mouseClick(details, Qt::LeftButton);
    EXPECT_EQ(requested, QStringList{model.completion()->id});
    QApplication::processEvents();
    EXPECT_FALSE(model.history().requestedBatchID()) << "the page answered the request";
}

// An import's service that is never reached: the notice comes from the import just run.
struct UnreachedActivityService final : ImportActivityReading {
    QCoro::Task<std::vector<ImportReceipt>> imports() override { throw std::runtime_error("offline"); co_return {}; }
    QCoro::Task<ImportReceipt> importJob(QString) override { throw std::runtime_error("offline"); co_return {}; }
    QCoro::Task<std::vector<NoteCategoryOut>> noteCategories() override { throw std::runtime_error("offline"); co_return {}; }
};

// The setup's finished import read by Tab: the page says what arrived and offers no way into the
// history or the window's sections (neither shows during the setup), the footer's two ways on,
// then the completion notice over the corner, its button before its close.
TEST_F(ImportViewModelTest, TabReadsTheFinishedSetupImportAndItsNoticeInOrder)
{
    useCandidates({candidate("a.md", "note")});
    UserDefaults defaults(temp.file(QStringLiteral("defaults.json")));
    const std::optional<QString> account = QStringLiteral("https://s|u");
    OnboardingStore onboarding(defaults, [&] { return account; });
    ImportViewModel model(environment());
    OnboardingFlow setup(onboarding, *account, 1, true, [] {});
    OnboardingFlowView::Steps steps;
    steps.importPage = [&model](OnboardingFlow &flow) { return OnboardingStepPages::importStep(flow, model); };
    QWidget window;
    window.resize(1180, 790);
    auto *content = new OnboardingLayout(1, new OnboardingFlowView(setup, steps), &window);
    content->setGeometry(window.rect());
    ImportActivityStore notices(&cache, defaults, std::make_shared<UnreachedActivityService>(), [] { return std::optional<QString>(scope); },
                                [] { return Date::fromUnixSeconds(1767225600); });
    ImportCompletionOverlay overlay(notices, &window, [](const QString &, const ImportActivityStore::Destination &) {});
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    model.selectSource(GuidedImportSource::files);
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    chooseAll(model);
    model.run().startImport();
    const QString batch = model.plan()->batches->front().id;
    const QByteArray receipt = R"({"id":"r1","label":"notes.zip","state":"done","created_at":"2026-01-01T00:00:00Z","items":[
        {"id":"e1","key":"a.md","kind":"note","state":"imported","source_metadata":{"category":"Trips"}}],"counts":{"imported":1}})";
    cacheReceipt(batch, receipt);
    fakes->queue.clear();
    // The notice is up before the page shows where the items went.
    ImportReceipt told;
    told.id = QStringLiteral("r1");
    told.state = QStringLiteral("completed");
    told.createdAt = QStringLiteral("2026-01-01T00:00:00Z");
    ImportReceipt::Entry entry;
    entry.id = entry.key = QStringLiteral("e1");
    entry.kind = QStringLiteral("note");
    entry.state = QStringLiteral("imported");
    told.items.push_back(entry);
    runTask(notices.record(told, {}, scope));
    QApplication::processEvents();
    ASSERT_TRUE(overlay.card() && overlay.card()->isVisible());
    model.run().finishImportIfComplete();
    ASSERT_EQ(model.step(), GuidedImportStep::completed);
    QApplication::processEvents();
    ASSERT_EQ(window.findChildren<ImportDestinationButton *>().size(), 1);
    EXPECT_FALSE(window.findChildren<ImportDestinationButton *>().front()->isVisible());
    auto *headline = window.findChild<QLabel *>(QStringLiteral("import.completion.headline"));
    ASSERT_TRUE(headline && headline->isVisible());
    for (const char *hidden : {"import.another", "import.completion.details"}) {
        auto *w = window.findChild<QWidget *>(QString::fromLatin1(hidden));
        ASSERT_TRUE(w) << hidden;
        EXPECT_FALSE(w->isVisible()) << hidden;
    }

    auto *done = window.findChild<QWidget *>(QStringLiteral("onboarding.import.continue"));
    ASSERT_TRUE(done && done->isVisible());
    done->setFocus(Qt::TabFocusReason);
    const auto name = [](QWidget *w) {
        if (!w)
            return QStringLiteral("(none)");
        if (!w->accessibleName().isEmpty())
            return w->accessibleName();
        if (auto *button = qobject_cast<QAbstractButton *>(w); button && !button->text().isEmpty())
            return button->text();
        return w->objectName();
    };
    // Once round the window from "Continue to calendar".
    QStringList heard{name(done)};
    for (int i = 0; i < 60; ++i) {
        QWidget *at = QApplication::focusWidget();
        QTest::keyClick(at ? at : &window, Qt::Key_Tab);
        if (QApplication::focusWidget() == done)
            break;
        heard << name(QApplication::focusWidget());
    }
    ASSERT_EQ(QApplication::focusWidget(), done) << heard.join(QStringLiteral(" | ")).toStdString();
    const auto at = [&](const QString &n) { return heard.indexOf(n); };
    const QString review = overlay.card()->content().primaryLabel.value_or(QString());
    const QString dismiss = QStringLiteral("Dismiss notification");
    const std::string order = heard.join(QStringLiteral(" | ")).toStdString();
    ASSERT_GE(at(review), 0) << order;
    ASSERT_GE(at(dismiss), 0) << order;
    // From "Continue to calendar" Tab goes on to the notice, then round by the setup's Back to
    // the footer's other way on.
    EXPECT_LT(at(review), at(dismiss)) << order;
    EXPECT_LT(at(dismiss), at(QStringLiteral("Back"))) << order;
    EXPECT_LT(at(QStringLiteral("Back")), at(QStringLiteral("Import from another app"))) << order;
    for (const QString &gone : {QStringLiteral("Trips, 1 note"), QStringLiteral("View details"), QStringLiteral("Done")})
        EXPECT_EQ(at(gone), -1) << "a control that opens nothing here: " << order;
    EXPECT_EQ(at(QStringLiteral("onboarding.import.scroll")), -1) << "a stop that shows nothing: " << order;
}

// One completion notice per import: a single part is watched when queued, an import of several
// parts is recorded once, whole, when its last part is in.
TEST_F(ImportViewModelTest, TheActivityStoreHearsOfEachImportOnceWhateverItsParts)
{
    for (const int notes : {3, 1500}) {
        SCOPED_TRACE(notes);
        fakes->watched.clear();
        fakes->recorded.clear();
        std::vector<ImportCandidate> list;
        for (int i = 0; i < notes; ++i)
            list.push_back(candidate(QStringLiteral("n%1.md").arg(i), "note"));
        // One left out: it is not among the items told.
        list.push_back(candidate(QStringLiteral("left-out.md"), "note"));
        useCandidates(list);
        ImportViewModel model(environment());
        model.serviceList().loadHistory(); // the service takes an import in parts
        model.readFiles({QStringLiteral("/x")}, false);
        waitIdle(model);
        reviewAllGroups(model);
        chooseAll(model);
        model.review().setSelected({model.draft()->candidates.back().item.id}, false);
        model.run().startImport();
        const auto batches = *model.plan()->batches;
        const QString draftID = model.draft()->id;
        ASSERT_EQ(batches.size(), notes > 1000 ? 2u : 1u);
        if (batches.size() == 1) {
            ASSERT_EQ(fakes->watched.size(), 1u);
            EXPECT_EQ(fakes->watched[0], std::make_pair(batches[0].id, std::size_t(notes)));
        } else {
            EXPECT_TRUE(fakes->watched.empty());
        }
        for (const auto &batch : batches)
            cacheReceipt(batch.id, QStringLiteral(R"({"id":"%1","label":"x","state":"done","created_at":"2026-01-01T00:00:00Z","items":[],"counts":{"imported":1}})")
                                       .arg(batch.id).toUtf8());
        fakes->queue.clear();
        model.run().finishImportIfComplete();
        ASSERT_EQ(model.step(), GuidedImportStep::completed);
        if (batches.size() == 1) {
            EXPECT_TRUE(fakes->recorded.empty());
        } else {
            ASSERT_EQ(fakes->recorded.size(), 1u);
            EXPECT_EQ(fakes->recorded[0], std::make_tuple(draftID, std::size_t(notes), scope));
        }
        // A later check of the finished import tells nobody again.
        model.run().finishImportIfComplete();
        EXPECT_LE(fakes->recorded.size(), 1u);
    }
}

TEST_F(ImportViewModelTest, ARestartTakesUpTheRunningImport)
{
    useCandidates({candidate("a.md", "note")});
    {
        ImportViewModel model(environment());
        model.readFiles({QStringLiteral("/x")}, false);
        waitIdle(model);
        reviewAllGroups(model);
        chooseAll(model);
        model.run().startImport();
    }
    ImportViewModel again(environment());
    again.restoreSnapshot();
    ASSERT_TRUE(again.draft());
    EXPECT_TRUE(again.run().running());
    EXPECT_EQ(again.run().draftBatchIDs(), QSet<QString>{fakes->queue.front().batchID});
    // Another account sees nothing of it.
    fakes->scope = QStringLiteral("account-2");
    again.restoreSnapshot();
    EXPECT_FALSE(again.draft());
}

// A running import tells only its progress: outbox changes that move nothing are silent, a part
// that settles redraws the status line alone, and the last one closes the import.
TEST_F(ImportViewModelTest, ProgressOfARunningImportRedrawsOnlyItsStatus)
{
    std::vector<ImportCandidate> list;
    for (int i = 0; i < 1500; ++i)
        list.push_back(candidate(QStringLiteral("n%1.md").arg(i), "note"));
    useCandidates(list);
    ImportViewModel model(environment());
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.show();
    int changed = 0, progressed = 0;
    QObject::connect(&model, &ImportViewModel::changed, &model, [&] { ++changed; });
    QObject::connect(&model, &ImportViewModel::runChanged, &model, [&] { ++progressed; });

    // Nothing running: outbox changes are not the model's business.
    model.run().finishImportIfComplete();
    EXPECT_EQ(changed + progressed, 0);

    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    chooseAll(model);
    model.run().startImport();
    const auto batches = *model.plan()->batches;
    ASSERT_EQ(batches.size(), 2u);
    model.run().finishImportIfComplete();
    changed = progressed = 0;
    for (int i = 0; i < 3; ++i)
        model.run().finishImportIfComplete();
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(progressed, 0) << "the same progress is not told again";

    // The review's footer tells the stage and counts the selection's items.
    auto *status = page.findChild<QLabel *>(QStringLiteral("import.review.status.title"));
    auto *counter = page.findChild<QWidget *>(QStringLiteral("import.review.status.counter"));
    auto *failure = page.findChild<QLabel *>(QStringLiteral("import.review.status.failure"));
    ASSERT_TRUE(status && counter && failure);
    cacheReceipt(batches[0].id, R"({"id":"r1","label":"notes.zip","state":"done","created_at":"2026-01-01T00:00:00Z","items":[],"counts":{"imported":1000}})");
    fakes->queue.erase(fakes->queue.begin());
    model.run().finishImportIfComplete();
    EXPECT_EQ(changed, 0) << "the page is not redrawn whole";
    EXPECT_EQ(progressed, 1);
    EXPECT_EQ(status->text(), QStringLiteral("Queued"));
    EXPECT_EQ(counter->accessibleName(), QStringLiteral("1000 of 1500 items processed"));
    QAccessibleInterface *counterRead = QAccessible::queryAccessibleInterface(counter);
    ASSERT_TRUE(counterRead);
    EXPECT_EQ(counterRead->role(), QAccessible::StaticText) << "read as a text";
    EXPECT_EQ(counterRead->text(QAccessible::Name), QStringLiteral("1000 of 1500 items processed"));

    fakes->failures.insert(batches[1].id, QStringLiteral("The server is busy."));
    model.run().finishImportIfComplete();
    EXPECT_EQ(progressed, 2);
    EXPECT_EQ(status->text(), QStringLiteral("Needs attention"));
    EXPECT_EQ(failure->text(), QStringLiteral("The server is busy."));
    EXPECT_TRUE(page.findChild<QPushButton *>(QStringLiteral("import.retry"))->isVisible());

    cacheReceipt(batches[1].id, R"({"id":"r2","label":"notes.zip","state":"done","created_at":"2026-01-01T00:00:00Z","items":[],"counts":{"imported":500}})");
    fakes->queue.clear();
    model.run().finishImportIfComplete();
    EXPECT_EQ(model.step(), GuidedImportStep::completed);
    EXPECT_GE(changed, 1);
}

// Whether the account has imported anything reads the history the model holds only while that
// history is the signed-in account's: signed out, or just switched, it says no.
TEST_F(ImportViewModelTest, ImportedInAccountHoldsOnlyForTheAccountTheHistoryIsOf)
{
    const auto receipt = [](const char *id, std::vector<const char *> states) {
        ImportReceipt r;
        r.id = QString::fromLatin1(id);
        r.state = QStringLiteral("completed");
        r.createdAt = QStringLiteral("2026-12-01T10:00:00Z");
        int n = 0;
        for (const char *state : states) {
            ImportReceipt::Entry e;
            e.id = QStringLiteral("%1-%2").arg(QLatin1String(id)).arg(++n);
            e.key = e.id;
            e.kind = QStringLiteral("note");
            e.state = QString::fromLatin1(state);
            r.items.push_back(e);
        }
        return r;
    };
    {
        fakes->serviceBatches = std::vector<ImportReceipt>{receipt("b1", {"duplicate", "duplicate"})};
        ImportViewModel model(environment());
        model.serviceList().loadHistory();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.serviceList().historyReceipts().empty(); }, 3000));
        EXPECT_FALSE(model.run().hasImportedContent()) << "only duplicates were met";
    }
    fakes->serviceBatches = std::vector<ImportReceipt>{receipt("b1", {"duplicate"}), receipt("b2", {"imported"})};
    ImportViewModel model(environment());
    model.serviceList().loadHistory();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.serviceList().historyReceipts().size() == 2; }, 3000));
    EXPECT_TRUE(model.run().hasImportedContent());
    fakes->scope = QStringLiteral("account-2");
    EXPECT_FALSE(model.run().hasImportedContent()) << "another account read as having imported";
    fakes->scope.reset();
    EXPECT_FALSE(model.run().hasImportedContent()) << "signed out read as having imported";
    fakes->scope = scope;
    EXPECT_TRUE(model.run().hasImportedContent());
}

} // namespace
} // namespace ostrel

namespace ostrel::test {
namespace {

// A destination's leading symbol and its count take the contrast-aware foreground (icon and text
// variants), so they strengthen with the interface contrast.
TEST(ImportDestination, TheSymbolAndTheCountTakeTheContrastForeground)
{
    const double before = AppContrast::shared().amount();
    AppContrast::shared().setAmount(1);
    const auto restore = qScopeGuard([before] { AppContrast::shared().setAmount(before); });
    const QString count = QStringLiteral("12 tasks");
    ImportDestinationButton button(QStringLiteral("Inbox"), count, true);
    button.resize(400, button.sizeHint().height());
    QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    button.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    const auto mostAlpha = [&](int left, int right) {
        int most = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = std::max(0, left); x < std::min(image.width(), right); ++x)
                most = std::max(most, qAlpha(image.pixel(x, y)));
        return most;
    };
    const auto glyphAlpha = [](const QColor &color) {
        const QImage glyph = Icons::pixmap(QStringLiteral("checklist"), 13, color, false, 1).toImage();
        int most = 0;
        for (int y = 0; y < glyph.height(); ++y)
            for (int x = 0; x < glyph.width(); ++x)
                most = std::max(most, qAlpha(glyph.pixel(x, y)));
        return most;
    };
    const Appearance shown = Environment::appearance(&button);
    const int symbol = glyphAlpha(ContrastForeground::color(&button, true));
    ASSERT_GT(std::abs(symbol - glyphAlpha(SystemAppearance::secondaryLabel().resolve(shown))), 10);
    EXPECT_NEAR(mostAlpha(12, 25), symbol, 3);

    const int countAlpha = ContrastForeground::color(&button, false).alpha();
    ASSERT_GT(std::abs(countAlpha - SystemAppearance::secondaryLabel().resolve(shown).alpha()), 10);
    const int countRight = button.width() - 12 - 13 - 12;
    const int countWidth = QFontMetrics(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal))).horizontalAdvance(count);
    EXPECT_NEAR(mostAlpha(countRight - countWidth, countRight), countAlpha, 8);
}

} // namespace
} // namespace ostrel::test
