#include "ImportViewModelBed.h"
#include "OstrelKit/Support/FailureReporting.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/Typography.h"
#include <QtCore/QScopeGuard>
#include <QtCore/QSemaphore>
#include <QtCore/QTimer>
#include <QCoro/QCoroSignal>

#include "OstrelKit/Strings/Strings.h"

#include <atomic>

namespace ostrel {
namespace {

TEST_F(ImportViewModelTest, ReadsChosenFilesIntoAReviewAndQueuesOnePartStampedWithTheImport)
{
    useCandidates({candidate("a.md", "note"), candidate("todo.csv/1", "task")});
    ImportViewModel model(environment());
    model.readFiles({QStringLiteral("/x/notes.zip")}, false);
    EXPECT_TRUE(model.busy());
    EXPECT_EQ(model.source(), GuidedImportSource::files);
    waitIdle(model);
    ASSERT_TRUE(model.draft());
    // The files' groups are chosen first, none of them yet; nothing goes on to the review until one is.
    ASSERT_EQ(model.step(), GuidedImportStep::scope);
    ASSERT_TRUE(model.plan());
    EXPECT_EQ(model.plan()->step, GuidedImportStep::scope);
    EXPECT_TRUE(model.plan()->selectedGroups.empty());
    EXPECT_EQ(model.scopeStep().stepChoices().size(), 2u);
    EXPECT_FALSE(model.canReview());
    model.prepareReview();
    EXPECT_EQ(model.step(), GuidedImportStep::scope);
    EXPECT_TRUE(cache.data(ReadCache::Kind::importDraft, scope)) << "the reading is saved before its review";
    reviewAllGroups(model);
    EXPECT_EQ(model.step(), GuidedImportStep::review);
    EXPECT_FALSE(fakes->readVault);
    // The first review starts with nothing chosen, and says so in the plan it saves.
    EXPECT_TRUE(model.draft()->selected.isEmpty());
    ASSERT_TRUE(model.plan());
    EXPECT_EQ(model.plan()->reviewSelectionInitialized, std::optional<bool>(true));
    for (const auto &[key, chosen] : model.plan()->choices)
        EXPECT_FALSE(chosen) << key.toStdString();
    EXPECT_FALSE(model.run().canStartImport());
    // The reading was saved for the account.
    EXPECT_TRUE(cache.data(ReadCache::Kind::importDraft, scope));
    chooseAll(model);
    EXPECT_EQ(model.draft()->selected.size(), 2);

    ASSERT_TRUE(model.run().canStartImport());
    model.run().startImport();
    ASSERT_EQ(fakes->queue.size(), 1u);
    const SyncOp::ImportMutation &m = fakes->queue.front();
    EXPECT_EQ(m.scope, scope);
    EXPECT_EQ(m.assetBatchID, model.draft()->id);
    ASSERT_TRUE(model.plan() && model.plan()->batches);
    EXPECT_EQ(m.batchID, model.plan()->batches->front().id);
    const ImportCommand sent = command(m);
    EXPECT_EQ(sent.action, "import");
    ASSERT_EQ(sent.items.size(), 2u);
    for (const ImportItem &item : sent.items) {
        EXPECT_EQ(item.sourceMetadata.at("_ostrel_job"), model.draft()->id);
        EXPECT_EQ(item.sourceMetadata.count("_ostrel_list"), item.kind == "task" ? 1u : 0u);
    }
    // A task read without a list goes to its group's list.
    EXPECT_EQ(sent.items[1].sourceMetadata.at("_ostrel_list"), "Tasks");
    EXPECT_TRUE(model.run().running());
    EXPECT_FALSE(model.run().canStartImport());
    model.run().startImport();
    EXPECT_EQ(fakes->queue.size(), 1u);
}

// The desktop's task lists: listed as the scope (every list chosen), then the chosen ones read
// as tasks, with the completed ones only when asked.
TEST_F(ImportViewModelTest, DesktopTaskListsAreChosenThenReadAsTasks)
{
    ImportViewModel::Environment env = environment();
    env.desktopTaskLists = [] {
        return std::vector<DesktopNotebook>{{QStringLiteral("l1"), QStringLiteral("Errands")}, {QStringLiteral("l2"), QStringLiteral("Work")}};
    };
    auto asked = std::make_shared<std::pair<QSet<QString>, bool>>();
    env.readDesktopTaskLists = [asked](const QSet<QString> &ids, bool completed) {
        *asked = {ids, completed};
        return ImportDraft::make(QStringLiteral("Errands"), {candidate(QStringLiteral("apple-reminders:t1"), QStringLiteral("task"))});
    };
    ImportViewModel model(std::move(env));
    model.desktop().openDesktopTaskLists();
    waitIdle(model);
    ASSERT_EQ(model.step(), GuidedImportStep::scope);
    EXPECT_EQ(model.source(), GuidedImportSource::reminders);
    EXPECT_EQ(model.scopeStep().chosenNotebooks(), (QSet<QString>{QStringLiteral("l1"), QStringLiteral("l2")}));
    model.scopeStep().setNotebookChosen(QStringLiteral("l2"), false);
    model.scopeStep().setIncludeCompleted(true);
    model.readDesktopNotes();
    waitIdle(model);
    EXPECT_EQ(model.step(), GuidedImportStep::review);
    EXPECT_EQ(asked->first, QSet<QString>{QStringLiteral("l1")});
    EXPECT_TRUE(asked->second);
    ASSERT_TRUE(model.draft().has_value());
    EXPECT_EQ(model.draft()->candidates.size(), 1u);
}

// Work that leaving the source would lose is what was chosen, not what was listed: a listing with
// every list left out holds nothing; completed tasks asked for, or one chosen list, do.
TEST_F(ImportViewModelTest, AListingHoldsWorkOnlyWhileSomethingIsChosen)
{
    ImportViewModel::Environment env = environment();
    env.desktopTaskLists = [] {
        return std::vector<DesktopNotebook>{{QStringLiteral("l1"), QStringLiteral("Errands")}, {QStringLiteral("l2"), QStringLiteral("Work")}};
    };
    ImportViewModel model(std::move(env));
    EXPECT_FALSE(model.hasPendingChoices());
    model.desktop().openDesktopTaskLists();
    waitIdle(model);
    ASSERT_EQ(model.step(), GuidedImportStep::scope);
    ASSERT_FALSE(model.draft());
    EXPECT_TRUE(model.hasPendingChoices()) << "both lists start chosen";
    model.scopeStep().setNotebooksChosen({QStringLiteral("l1"), QStringLiteral("l2")}, false);
    EXPECT_FALSE(model.hasPendingChoices()) << "a listing with nothing chosen";
    model.scopeStep().setIncludeCompleted(true);
    EXPECT_TRUE(model.hasPendingChoices()) << "completed tasks asked for";
    model.scopeStep().setIncludeCompleted(false);
    model.scopeStep().setNotebookChosen(QStringLiteral("l2"), true);
    EXPECT_TRUE(model.hasPendingChoices());
}

// Stopping the work leaves the import at the step it started from: a listing at the access step,
// a read of the chosen lists at the scope step; what the stopped work answers later is dropped.
TEST_F(ImportViewModelTest, StoppedWorkLeavesTheStepItStartedFrom)
{
    ImportViewModel::Environment env = environment();
    auto listing = std::make_shared<QSemaphore>();
    auto reading = std::make_shared<QSemaphore>();
    auto holdListing = std::make_shared<std::atomic<bool>>(true);
    env.desktopTaskLists = [listing, holdListing] {
        if (*holdListing)
            listing->acquire();
        return std::vector<DesktopNotebook>{{QStringLiteral("l1"), QStringLiteral("Errands")}};
    };
    env.readDesktopTaskLists = [reading](const QSet<QString> &, bool) {
        reading->acquire();
        return ImportDraft::make(QStringLiteral("Errands"), {candidate(QStringLiteral("apple-reminders:t1"), QStringLiteral("task"))});
    };
    ImportViewModel model(std::move(env));
    model.selectSource(GuidedImportSource::reminders);
    ASSERT_EQ(model.step(), GuidedImportStep::access);
    model.desktop().openDesktopTaskLists();
    ASSERT_TRUE(model.busy());
    model.cancelWork();
    EXPECT_FALSE(model.busy());
    listing->release();
    QTest::qWait(50);
    EXPECT_EQ(model.step(), GuidedImportStep::access);
    EXPECT_TRUE(model.scopeStep().notebooks().empty());

    *holdListing = false;
    model.desktop().openDesktopTaskLists();
    waitIdle(model);
    ASSERT_EQ(model.step(), GuidedImportStep::scope);
    model.readDesktopNotes();
    ASSERT_TRUE(model.preparingReview());
    model.cancelWork();
    EXPECT_FALSE(model.busy());
    EXPECT_FALSE(model.preparingReview());
    reading->release();
    QTest::qWait(50);
    EXPECT_EQ(model.step(), GuidedImportStep::scope);
    EXPECT_FALSE(model.draft());
    EXPECT_TRUE(model.canReview());
}

// Stopping the work ends the store's check and clears what the check found; starting over waits
// while the store is being asked, and does nothing while no account is signed in.
TEST_F(ImportViewModelTest, StoppingAndStartingOverRespectTheStoresCheckAndTheAccount)
{
    ImportViewModel::Environment env = environment();
    auto gate = std::make_shared<QSemaphore>();
    auto gated = std::make_shared<std::atomic_bool>(false);
    auto answers = std::make_shared<std::atomic_bool>(false);
    env.desktopNotebooks = [gate, gated, answers]() -> std::vector<DesktopNotebook> {
        if (*gated)
            gate->acquire();
        if (!*answers)
            throw std::runtime_error("bus error 42");
        return {{QStringLiteral("b1"), QStringLiteral("Work")}};
    };
    ImportViewModel model(std::move(env));
    model.selectSource(GuidedImportSource::notes);
    model.desktop().checkDesktopAccess();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.desktop().accessDenied(); }, 3000));

    *gated = true;
    model.desktop().refreshDesktopAccess();
    ASSERT_TRUE(model.desktop().checking());
    model.startOver();
    EXPECT_EQ(model.source(), std::optional(GuidedImportSource::notes)) << "not while the store is asked";
    EXPECT_EQ(model.step(), GuidedImportStep::access);

    model.cancelWork();
    EXPECT_FALSE(model.desktop().checking());
    EXPECT_FALSE(model.desktop().accessDenied());
    EXPECT_EQ(model.step(), GuidedImportStep::access);
    *gated = false;
    *answers = true;
    gate->release();
    QTest::qWait(50);
    EXPECT_EQ(model.step(), GuidedImportStep::access) << "the stopped check's answer is dropped";

    fakes->scope.reset();
    model.startOver();
    EXPECT_EQ(model.source(), std::optional(GuidedImportSource::notes)) << "no account, nothing to start over";
    fakes->scope = scope;
    model.startOver();
    EXPECT_FALSE(model.source());
    EXPECT_EQ(model.step(), GuidedImportStep::source);
}

// The desktop's notes answer with nothing: the scope's bar holds Refresh alone in place of Review;
// pressing it (Space, as a person on the keyboard) asks again, and the listing brings Review back.
TEST_F(ImportViewModelTest, TheScopesRefreshAsksAnEmptyDesktopStoreAgain)
{
    ImportViewModel::Environment env = environment();
    auto listing = std::make_shared<std::vector<DesktopNotebook>>();
    auto asked = std::make_shared<std::atomic_int>(0);
    env.desktopNotebooks = [listing, asked] {
        ++*asked;
        return *listing;
    };
    ImportViewModel model(std::move(env));
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.setLoadsData(false);
    page.show();
    model.desktop().openDesktopNotes();
    waitIdle(model);
    ASSERT_EQ(model.step(), GuidedImportStep::scope);
    auto *refresh = page.findChild<QPushButton *>(QStringLiteral("import.scope.refresh"));
    auto *review = page.findChild<QPushButton *>(QStringLiteral("import.scope.review"));
    ASSERT_TRUE(refresh && review);
    ASSERT_TRUE(QTest::qWaitFor([&] { return refresh->isVisible(); }, 2000));
    EXPECT_FALSE(review->isVisible());
    EXPECT_TRUE(refresh->isEnabled());
    EXPECT_EQ(refresh->text(), QStringLiteral("Refresh"));
    EXPECT_EQ(refresh->focusPolicy() & Qt::TabFocus, Qt::TabFocus);

    *listing = {{QStringLiteral("b1"), QStringLiteral("Work")}};
    refresh->setFocus();
    QTest::keyClick(refresh, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.busy() && !model.scopeStep().notebooks().empty(); }, 5000));
    EXPECT_EQ(asked->load(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return review->isVisible(); }, 2000));
    EXPECT_FALSE(refresh->isVisible());
}

// A read of the chosen notebooks or lists that fails says so and is reported as a failed import
// read, once; a stopped read is not a failure.
TEST_F(ImportViewModelTest, AFailedReadOfTheDesktopsStoresIsReported)
{
    ImportViewModel::Environment env = environment();
    env.desktopNotebooks = [] { return std::vector<DesktopNotebook>{{QStringLiteral("b1"), QStringLiteral("Work")}}; };
    env.readDesktopNotes = [](const QSet<QString> &, const CancellationToken &) -> ImportDraft {
        throw ImportCSV::Failure(QStringLiteral("Gnote stopped answering."));
    };
    env.desktopTaskLists = [] { return std::vector<DesktopNotebook>{{QStringLiteral("l1"), QStringLiteral("Errands")}}; };
    env.readDesktopTaskLists = [](const QSet<QString> &, bool) -> ImportDraft { throw CancelledError(); };
    ImportViewModel model(std::move(env));
    std::vector<FailureOperation> reports;
    FailureScope::shared().update(3, true);
    FailureScope::setDeliveryObserverForTesting([&reports](FailureOperation op, const FailureDetails &, const QString &) { reports.push_back(op); });
    const auto stopObserving = qScopeGuard([] {
        FailureScope::setDeliveryObserverForTesting({});
        FailureScope::shared().update(0, false);
    });
    model.desktop().openDesktopNotes();
    waitIdle(model);
    ASSERT_EQ(model.step(), GuidedImportStep::scope);
    model.readDesktopNotes();
    waitIdle(model);
    QTest::qWait(20);
    EXPECT_EQ(model.message(), std::optional<QString>(QStringLiteral("Gnote stopped answering.")));
    EXPECT_EQ(reports, std::vector<FailureOperation>{FailureOperation::importRead});

    reports.clear();
    model.startOver();
    model.desktop().openDesktopTaskLists();
    waitIdle(model);
    ASSERT_EQ(model.step(), GuidedImportStep::scope);
    model.readDesktopNotes();
    waitIdle(model);
    QTest::qWait(20);
    EXPECT_TRUE(reports.empty());
}

// A failure of the desktop's notes app or task store that is no import failure of its own (a broken
// bus, a store error) says that source's "couldn't be read" text, at the access check, the listing
// and the read alike; the raw error never shows.
TEST_F(ImportViewModelTest, AnUnexpectedFailureOfTheDesktopsStoresSaysTheSourcesText)
{
    const QString notesText = Strings::App::gnoteDidntAnswer();
    const QString listsText = Strings::App::desktopTaskListsCouldntBeRead();
    for (const GuidedImportSource source : {GuidedImportSource::notes, GuidedImportSource::reminders}) {
        SCOPED_TRACE(int(source));
        const QString expected = source == GuidedImportSource::notes ? notesText : listsText;
        ImportViewModel::Environment env = environment();
        auto listFails = std::make_shared<std::atomic_bool>(true);
        const auto list = [listFails] {
            if (*listFails)
                throw std::runtime_error("bus error 42");
            return std::vector<DesktopNotebook>{{QStringLiteral("b1"), QStringLiteral("Work")}};
        };
        env.desktopNotebooks = list;
        env.desktopTaskLists = list;
        env.readDesktopNotes = [](const QSet<QString> &, const CancellationToken &) -> ImportDraft { throw std::runtime_error("bus error 43"); };
        env.readDesktopTaskLists = [](const QSet<QString> &, bool) -> ImportDraft { throw std::runtime_error("bus error 43"); };
        ImportViewModel model(std::move(env));
        model.selectSource(source);
        model.desktop().checkDesktopAccess();
        ASSERT_TRUE(QTest::qWaitFor([&] { return model.desktop().accessDenied(); }, 3000));
        EXPECT_EQ(model.desktop().accessProblem(), std::optional<QString>(expected));

        model.startOver();
        source == GuidedImportSource::notes ? model.desktop().openDesktopNotes() : model.desktop().openDesktopTaskLists();
        waitIdle(model);
        EXPECT_EQ(model.message(), std::optional<QString>(expected));

        *listFails = false;
        source == GuidedImportSource::notes ? model.desktop().openDesktopNotes() : model.desktop().openDesktopTaskLists();
        waitIdle(model);
        ASSERT_EQ(model.step(), GuidedImportStep::scope);
        model.readDesktopNotes();
        waitIdle(model);
        QTest::qWait(20);
        EXPECT_EQ(model.message(), std::optional<QString>(expected));
    }
}

// The review's way back names what is chosen again: the folders or lists of the desktop's apps
// go back to their scope, files are chosen anew.
TEST_F(ImportViewModelTest, TheReviewOffersToChooseAgainWhatTheSourceChoseFrom)
{
    ImportViewModel::Environment env = environment();
    env.desktopNotebooks = [] { return std::vector<DesktopNotebook>{{QStringLiteral("b1"), QStringLiteral("Work")}}; };
    env.readDesktopNotes = [](const QSet<QString> &, const CancellationToken &) {
        return ImportDraft::make(QStringLiteral("Gnote"), {candidate(QStringLiteral("gnote:1"), QStringLiteral("note"), std::nullopt, true),
                                                           candidate(QStringLiteral("gnote:2"), QStringLiteral("note"), std::nullopt, true)});
    };
    env.desktopTaskLists = [] { return std::vector<DesktopNotebook>{{QStringLiteral("l1"), QStringLiteral("Errands")}}; };
    env.readDesktopTaskLists = [](const QSet<QString> &, bool) {
        return ImportDraft::make(QStringLiteral("Errands"),
                                 {candidate(QStringLiteral("apple-reminders:t1"), QStringLiteral("task"), std::nullopt, true)});
    };
    // Nothing read can be imported: the review's one action is to choose again.
    useCandidates({candidate("a.md", "note", std::nullopt, true)});
    ImportViewModel model(std::move(env));
    auto chosen = std::make_shared<int>(0);
    ImportPage page(model, [chosen](QWidget *, const ImportPage::ChooserRequest &) {
        ++*chosen;
        return QStringList{};
    });
    page.setLoadsData(false);
    page.show();
    auto *replace = page.findChild<QPushButton *>(QStringLiteral("import.replace"));
    ASSERT_TRUE(replace);

    const struct {
        std::function<void()> open;
        const char *title;
        bool backToScope;
    } cases[] = {
        {[&] { model.desktop().openDesktopNotes(); }, "Choose other folders", true},
        {[&] { model.desktop().openDesktopTaskLists(); }, "Choose other lists", true},
        {[&] { model.readFiles({QStringLiteral("/x/a.md")}, false); }, "Choose another file\u2026", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        model.startOver();
        c.open();
        waitIdle(model);
        if (model.step() == GuidedImportStep::scope && !model.scopeStep().notebooks().empty()) {
            model.prepareReview();
            waitIdle(model);
        }
        reviewAllGroups(model);
        ASSERT_EQ(model.step(), GuidedImportStep::review);
        EXPECT_TRUE(model.draft()->selected.isEmpty()) << "nothing read is ticked at first";
        QApplication::processEvents();
        EXPECT_EQ(replace->text(), QString::fromUtf8(c.title));
        EXPECT_TRUE(replace->isVisible());
        EXPECT_FALSE(page.findChild<QAbstractButton *>(QStringLiteral("import.start"))->isVisible());
        const int before = *chosen;
        replace->click();
        QApplication::processEvents();
        EXPECT_EQ(model.step() == GuidedImportStep::scope, c.backToScope);
        EXPECT_EQ(*chosen - before, c.backToScope ? 0 : 1);
    }
}

// Lists read for one account are not offered to the next one; signed out, nothing is read.
TEST_F(ImportViewModelTest, DesktopListsAnsweredAfterAnAccountChangeAreDropped)
{
    ImportViewModel::Environment env = environment();
    auto f = fakes;
    auto listings = std::make_shared<int>(0);
    env.desktopTaskLists = [f, listings] {
        ++*listings;
        f->scope = QStringLiteral("account-2");
        return std::vector<DesktopNotebook>{{QStringLiteral("l1"), QStringLiteral("Errands")}};
    };
    ImportViewModel model(std::move(env));
    model.desktop().openDesktopTaskLists();
    waitIdle(model);
    EXPECT_EQ(*listings, 1);
    EXPECT_EQ(model.step(), GuidedImportStep::source);
    EXPECT_TRUE(model.scopeStep().notebooks().empty());

    fakes->scope.reset();
    model.desktop().openDesktopTaskLists();
    waitIdle(model);
    EXPECT_EQ(*listings, 1);
}

// An import saved before it started comes back as a review would make it, and is saved so;
// a started one comes back as it was saved.
TEST_F(ImportViewModelTest, ARestoredImportGetsTheReviewSelectionItWouldHaveHad)
{
    struct Case {
        const char *name;
        GuidedImportStep step;
        bool initialized;
        const char *kind;
        bool single;
        bool started;
        bool expectEmpty;
        bool expectSingle;
    };
    const Case cases[] = {
        {"review before its first selection", GuidedImportStep::review, false, "note", false, false, true, false},
        {"review already begun", GuidedImportStep::review, true, "note", false, false, false, false},
        {"scope step", GuidedImportStep::scope, false, "note", false, false, false, false},
        {"notes with one destination", GuidedImportStep::review, true, "note", true, false, false, false},
        {"tasks with one destination", GuidedImportStep::review, true, "task", true, false, false, true},
        {"started import", GuidedImportStep::review, false, "note", true, true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ImportCandidate one = candidate("Work/a", c.kind);
        ImportCandidate two = candidate("Work/b", c.kind);
        one.item.sourceMetadata["file"] = two.item.sourceMetadata["file"] = QStringLiteral("Work/x.md");
        ImportDraft draft = ImportDraft::make(QStringLiteral("notes.zip"), {one, two});
        draft.selected = {draft.candidates[0].item.id, draft.candidates[1].item.id};
        GuidedImportPlan plan = GuidedImportPlan::make(GuidedImportSource::files, draft, true);
        plan.step = c.step;
        if (c.initialized)
            plan.reviewSelectionInitialized = true;
        plan.singleDestination = c.single;
        plan.destination = c.single ? QStringLiteral("Inbox") : QString();
        if (c.started) {
            GuidedImportPlan::Batch batch;
            batch.id = QStringLiteral("batch-1");
            batch.operationID = draft.id;
            batch.keys = {one.item.key, two.item.key};
            plan.batches = std::vector<GuidedImportPlan::Batch>{batch};
        }
        const QByteArray saved = GuidedImportSnapshot{draft, plan}.encode();
        cache.replace(saved, ReadCache::Kind::importDraft, scope);

        ImportViewModel model(environment());
        model.restoreSnapshot();
        ASSERT_TRUE(model.draft() && model.plan());
        EXPECT_EQ(model.draft()->selected.isEmpty(), c.expectEmpty);
        EXPECT_EQ(model.plan()->singleDestination, c.expectSingle);
        EXPECT_EQ(model.scopeStep().singleDestination(), c.expectSingle);
        EXPECT_EQ(model.plan()->destination.isEmpty(), !c.expectSingle);
        if (c.expectEmpty) {
            EXPECT_EQ(model.plan()->reviewSelectionInitialized, std::optional<bool>(true));
            for (const auto &[key, chosen] : model.plan()->choices)
                EXPECT_FALSE(chosen) << key.toStdString();
        }
        // What came back is what the account's snapshot now holds.
        const auto again = cache.read<GuidedImportSnapshot>(ReadCache::Kind::importDraft, scope);
        ASSERT_TRUE(again && again->plan);
        EXPECT_EQ(again->draft.selected, model.draft()->selected);
        EXPECT_EQ(again->plan->singleDestination, c.expectSingle);
        if (c.started)
            EXPECT_EQ(*cache.data(ReadCache::Kind::importDraft, scope), saved) << "a started import is left as saved";
        cache.remove(ReadCache::Kind::importDraft, scope);
    }
}

// A saved import comes back at exactly the step it was saved at, by a direct restore and by the
// page's load for the account the model already belongs to.
TEST_F(ImportViewModelTest, ASavedImportComesBackAtItsOwnStep)
{
    for (const GuidedImportStep step : {GuidedImportStep::source, GuidedImportStep::access, GuidedImportStep::scope,
                                        GuidedImportStep::review, GuidedImportStep::completed}) {
        for (const bool byLoad : {false, true}) {
            SCOPED_TRACE(GuidedImportSteps::rawValue(step).toStdString() + (byLoad ? " by the page's load" : " by a restore"));
            ImportDraft draft = ImportDraft::make(QStringLiteral("notes.zip"), {candidate("a.md", "note")});
            GuidedImportPlan plan = GuidedImportPlan::make(GuidedImportSource::files, draft, true);
            plan.step = step;
            plan.reviewSelectionInitialized = true;
            ImportViewModel model(environment());
            // Saved after the model was made, for the account it already belongs to.
            cache.replace(GuidedImportSnapshot{draft, plan}.encode(), ReadCache::Kind::importDraft, scope);
            if (byLoad)
                model.serviceList().loadHistory();
            else
                model.restoreSnapshot();
            ASSERT_TRUE(model.draft());
            EXPECT_EQ(model.draft()->id, draft.id);
            EXPECT_EQ(model.step(), step);
            cache.remove(ReadCache::Kind::importDraft, scope);
        }
    }
}

// Leaving a task out takes its subtasks along four passes over the draft in its order, each going
// at least one level further down: listed after their parents they all go in one pass; listed
// before them (the deepest first), four levels go and a fifth-level subtask stays chosen.
TEST_F(ImportViewModelTest, LeavingATaskOutTakesFourLevelsOfSubtasksAlong)
{
    for (const bool deepestFirst : {false, true}) {
        SCOPED_TRACE(deepestFirst ? "deepest first" : "parents first");
        std::vector<ImportCandidate> chain{candidate("t", "task")};
        for (int level = 1; level <= 5; ++level)
            chain.push_back(candidate(QStringLiteral("l%1").arg(level), "task", level == 1 ? QStringLiteral("t") : QStringLiteral("l%1").arg(level - 1)));
        if (deepestFirst)
            std::reverse(chain.begin(), chain.end());
        useCandidates(chain);
        ImportViewModel model(environment());
        model.readFiles({QStringLiteral("/x")}, false);
        waitIdle(model);
        reviewAllGroups(model);
        chooseAll(model);
        ASSERT_EQ(model.draft()->selected.size(), 6);
        QHash<QString, QString> idOf;
        for (const ImportCandidate &c : model.draft()->candidates)
            idOf.insert(c.item.key, c.item.id);
        model.review().setSelected({idOf.value(QStringLiteral("t"))}, false);
        if (deepestFirst) {
            EXPECT_EQ(model.draft()->selected, QSet<QString>{idOf.value(QStringLiteral("l5"))});
            EXPECT_EQ(model.review().selectionNotice(), "4 subtasks deselected with their parent.");
        } else {
            EXPECT_TRUE(model.draft()->selected.isEmpty());
            EXPECT_EQ(model.review().selectionNotice(), "5 subtasks deselected with their parent.");
        }
    }
}

TEST_F(ImportViewModelTest, SelectionKeepsTasksWithTheirParents)
{
    useCandidates({candidate("p", "task"), candidate("c", "task", QStringLiteral("p")), candidate("g", "task", QStringLiteral("c")),
                   candidate("x", "task", std::nullopt, true)});
    ImportViewModel model(environment());
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    chooseAll(model);
    auto id = [&](int i) { return model.draft()->candidates[std::size_t(i)].item.id; };
    EXPECT_EQ(model.draft()->selected.size(), 3);
    model.review().setSelected({id(0)}, false);
    EXPECT_TRUE(model.draft()->selected.isEmpty());
    EXPECT_EQ(model.review().selectionNotice(), "2 subtasks deselected with their parent.");
    model.review().setSelected({id(2)}, true);
    EXPECT_EQ(model.draft()->selected.size(), 3);
    EXPECT_EQ(model.review().selectionNotice(), "2 parent tasks included.");
    model.review().setSelected({id(1)}, false);
    EXPECT_EQ(model.review().selectionNotice(), "Subtask deselected with its parent.");
    model.review().setSelected({id(2)}, true);
    EXPECT_EQ(model.review().selectionNotice(), "Parent task included.");
    model.review().setSelected({id(3)}, true);
    EXPECT_FALSE(model.draft()->selected.contains(id(3)));
    EXPECT_EQ(model.review().selectionNotice(), "Parent task included.") << "a blocked row changes nothing";
    // Including what is already in takes nothing along: the notice of the last change goes.
    model.review().setSelected({id(2)}, true);
    EXPECT_EQ(model.draft()->selected.size(), 3);
    EXPECT_FALSE(model.review().selectionNotice());
}

// A completed parent left out of the review is not brought in with its subtask.
TEST_F(ImportViewModelTest, IncludingASubtaskTakesNoParentTheReviewLeavesOut)
{
    ImportCandidate parent = candidate("p", "task");
    parent.item.completed = true;
    useCandidates({parent, candidate("c", "task", QStringLiteral("p"))});
    ImportViewModel model(environment());
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    ASSERT_TRUE(model.plan());
    ASSERT_FALSE(model.plan()->includeCompleted);
    const QString p = model.draft()->candidates[0].item.id, c = model.draft()->candidates[1].item.id;
    model.review().setSelected({p}, true);
    EXPECT_FALSE(model.draft()->selected.contains(p)) << "a row the review does not offer is no target";
    model.review().setSelected({c}, true);
    EXPECT_EQ(model.draft()->selected, QSet<QString>{c});
    EXPECT_FALSE(model.review().selectionNotice());
}

// A part of this draft still in the outbox (named by the draft's id while the plan has no parts)
// holds the review's selection and its step; another account's part or another import's does not.
TEST_F(ImportViewModelTest, AnImportOfTheDraftInTheOutboxHoldsTheSelectionAndTheStep)
{
    useCandidates({candidate("a", "note"), candidate("b", "note")});
    ImportViewModel model(environment());
    model.selectSource(GuidedImportSource::files);
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    ASSERT_EQ(model.step(), GuidedImportStep::review);
    ASSERT_FALSE(model.plan()->batches);
    const QString a = model.draft()->candidates[0].item.id;
    const QSet<QString> before = model.draft()->selected;
    ASSERT_FALSE(before.contains(a));

    struct Case { const char *name; QString scope, batch; bool holds; };
    for (const Case &c : {Case{"this draft", scope, model.draft()->id, true},
                          Case{"another account", QStringLiteral("account-2"), model.draft()->id, false},
                          Case{"another import", scope, QStringLiteral("batch-elsewhere"), false}}) {
        SCOPED_TRACE(c.name);
        fakes->queue = {SyncOp::ImportMutation{c.scope, c.batch, {}, c.batch, QByteArray("{}"), std::nullopt}};
        model.review().setSelected({a}, true);
        EXPECT_EQ(model.draft()->selected.contains(a), !c.holds);
        model.changeSource();
        EXPECT_EQ(model.step(), c.holds ? GuidedImportStep::review : GuidedImportStep::source);
        // Back to where the case began.
        fakes->queue.clear();
        model.selectSource(GuidedImportSource::files);
        ASSERT_EQ(model.step(), GuidedImportStep::review);
        model.review().setSelected({a}, false);
        ASSERT_EQ(model.draft()->selected, before);
    }
}

// Back on the source step, a failed reading's message is not left standing over the sources.
TEST_F(ImportViewModelTest, ChangingTheSourceClearsTheMessage)
{
    fakes->reader = [](const QStringList &, const QString &, bool) -> ImportDraft { throw ImportCSV::Failure(QStringLiteral("The file is empty.")); };
    ImportViewModel model(environment());
    model.selectSource(GuidedImportSource::files);
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    ASSERT_EQ(model.message(), std::optional<QString>(QStringLiteral("The file is empty.")));
    ASSERT_FALSE(model.draft());
    model.changeSource();
    EXPECT_EQ(model.step(), GuidedImportStep::source);
    EXPECT_FALSE(model.message());
}

// Back to the sources in the middle of a review (to look at the history): what was read, its
// source and its plan stay, with the row chosen; the same source again returns to the review.
TEST_F(ImportViewModelTest, ChangingTheSourceKeepsWhatWasRead)
{
    useCandidates({candidate("a", "note"), candidate("b", "note")});
    ImportViewModel model(environment());
    model.selectSource(GuidedImportSource::files);
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    ASSERT_EQ(model.step(), GuidedImportStep::review);
    const QString kept = model.draft()->candidates[0].item.id;
    model.review().setSelected({kept}, true);
    model.review().setPreviewID(kept);
    const QString draftID = model.draft()->id;

    model.changeSource();
    EXPECT_EQ(model.step(), GuidedImportStep::source);
    ASSERT_TRUE(model.draft());
    EXPECT_EQ(model.draft()->id, draftID);
    EXPECT_EQ(model.draft()->selected, QSet<QString>{kept});
    EXPECT_EQ(model.source(), std::optional(GuidedImportSource::files));
    EXPECT_TRUE(model.plan());
    EXPECT_FALSE(model.review().previewID());

    model.selectSource(GuidedImportSource::files);
    EXPECT_EQ(model.step(), GuidedImportStep::review);
    EXPECT_EQ(model.draft()->id, draftID);
    EXPECT_EQ(model.draft()->selected, QSet<QString>{kept});
}

// Back to the sources before anything was read: the chosen source and its listing, with what was
// chosen of it, stay; only the step and the message change.
TEST_F(ImportViewModelTest, ChangingTheSourceKeepsTheSourceAndItsListing)
{
    ImportViewModel::Environment env = environment();
    env.desktopNotebooks = [] {
        return std::vector<DesktopNotebook>{{QStringLiteral("b1"), QStringLiteral("Work")}, {QStringLiteral("b2"), QStringLiteral("Home")}};
    };
    ImportViewModel model(std::move(env));
    model.selectSource(GuidedImportSource::notes);
    model.desktop().openDesktopNotes();
    waitIdle(model);
    ASSERT_EQ(model.step(), GuidedImportStep::scope);
    model.scopeStep().setNotebookChosen(QStringLiteral("b1"), false);
    model.setMessage(QStringLiteral("Something to say"));
    const std::uint64_t generation = model.generation();

    model.changeSource();
    EXPECT_EQ(model.step(), GuidedImportStep::source);
    EXPECT_FALSE(model.message());
    EXPECT_EQ(model.source(), std::optional(GuidedImportSource::notes));
    EXPECT_EQ(model.scopeStep().notebooks().size(), 2u);
    EXPECT_EQ(model.scopeStep().chosenNotebooks(), QSet<QString>{QStringLiteral("b2")});
    EXPECT_FALSE(model.draft());
    EXPECT_GE(model.generation(), generation);
}

// Back from the review to the scope step, the saved import is at the scope step too (a restart
// comes back there), whatever the source; a Bear export chosen note by note has all its groups.
TEST_F(ImportViewModelTest, BackToTheScopeSavesTheImportAtTheScopeStep)
{
    struct Case { const char *name; GuidedImportSource source; bool listed; };
    for (const Case &c : {Case{"read files", GuidedImportSource::files, false}, Case{"this computer's notes", GuidedImportSource::notes, true},
                          Case{"a Bear export", GuidedImportSource::bear, false}}) {
        SCOPED_TRACE(c.name);
        ImportViewModel::Environment env = environment();
        env.desktopNotebooks = [] { return std::vector<DesktopNotebook>{{QStringLiteral("b1"), QStringLiteral("Work")}}; };
        env.readDesktopNotes = [](const QSet<QString> &, const CancellationToken &) {
            return ImportDraft::make(QStringLiteral("Notes"), {candidate(QStringLiteral("n:1"), QStringLiteral("note"))});
        };
        ImportViewModel model(std::move(env));
        if (c.listed) {
            model.selectSource(c.source);
            model.desktop().openDesktopNotes();
            waitIdle(model);
            model.scopeStep().setNotebookChosen(QStringLiteral("b1"), true);
            model.prepareReview();
            waitIdle(model);
        } else {
            // Saved at the review with none of its groups taken part.
            ImportDraft draft = ImportDraft::make(QStringLiteral("export.zip"), {candidate("a.md", "note"), candidate("b/c.md", "note")});
            GuidedImportPlan plan = GuidedImportPlan::make(c.source, draft, true);
            ASSERT_FALSE(plan.groups.empty());
            plan.selectedGroups.clear();
            plan.step = GuidedImportStep::review;
            plan.reviewSelectionInitialized = true;
            cache.replace(GuidedImportSnapshot{draft, plan}.encode(), ReadCache::Kind::importDraft, scope);
            model.restoreSnapshot();
        }
        ASSERT_EQ(model.step(), GuidedImportStep::review);
        ASSERT_TRUE(model.canShowScope());

        model.showScope();
        EXPECT_EQ(model.step(), GuidedImportStep::scope);
        ASSERT_TRUE(model.plan());
        EXPECT_EQ(model.plan()->step, GuidedImportStep::scope);
        const auto saved = cache.read<GuidedImportSnapshot>(ReadCache::Kind::importDraft, scope);
        ASSERT_TRUE(saved && saved->plan);
        EXPECT_EQ(saved->plan->step, GuidedImportStep::scope);
        if (!c.listed)
            EXPECT_EQ(model.plan()->selectedGroups.size(), c.source == GuidedImportSource::bear ? model.plan()->groups.size() : 0u);
        cache.remove(ReadCache::Kind::importDraft, scope);
    }
}

// Starting over comes back to the sources with nothing of the abandoned import open, the history
// entry looked at before it included.
TEST_F(ImportViewModelTest, StartingOverClosesTheOpenHistoryEntry)
{
    useCandidates({candidate("a", "note")});
    ImportViewModel model(environment());
    model.history().setSelectedID(QStringLiteral("batch-1"));
    model.selectSource(GuidedImportSource::files);
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    ASSERT_TRUE(model.draft());
    model.scopeStep().setSingleDestination(true);
    model.startOver();
    EXPECT_EQ(model.step(), GuidedImportStep::source);
    EXPECT_FALSE(model.draft());
    EXPECT_FALSE(model.scopeStep().singleDestination());
    EXPECT_FALSE(model.history().selectedID());
}

// Picking a source, the one in progress included, closes the history entry and the last message;
// the one in progress comes back at its step with its draft, under a new generation.
TEST_F(ImportViewModelTest, ChoosingASourceClosesTheHistoryEntryAndTheMessage)
{
    useCandidates({candidate("a", "note")});
    ImportViewModel model(environment());
    model.history().setSelectedID(QStringLiteral("batch-1"));
    model.selectSource(GuidedImportSource::evernote);
    EXPECT_FALSE(model.history().selectedID());
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    ASSERT_EQ(model.step(), GuidedImportStep::review);
    const QString draftID = model.draft()->id;
    model.review().setReviewQuery(QStringLiteral("Title"));
    model.history().setSelectedID(QStringLiteral("batch-2"));
    model.setMessage(QStringLiteral("Something to read."));
    const std::uint64_t generation = model.generation();
    model.selectSource(GuidedImportSource::evernote);
    EXPECT_EQ(model.step(), GuidedImportStep::review);
    ASSERT_TRUE(model.draft());
    EXPECT_EQ(model.draft()->id, draftID);
    EXPECT_EQ(model.review().reviewQuery(), QStringLiteral("Title"));
    EXPECT_NE(model.generation(), generation);
    EXPECT_FALSE(model.history().selectedID());
    EXPECT_FALSE(model.message());
}

// Another source starts afresh: the search and preview of the review left behind do not follow
// it into its own review.
TEST_F(ImportViewModelTest, AnotherSourceStartsWithoutTheLastReviewsSearchOrPreview)
{
    useCandidates({candidate("a", "note"), candidate("b", "note")});
    ImportViewModel model(environment());
    model.selectSource(GuidedImportSource::evernote);
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    ASSERT_EQ(model.step(), GuidedImportStep::review);
    model.review().setReviewQuery(QStringLiteral("Title"));
    model.changeSource();
    model.review().setPreviewID(model.draft()->candidates[0].item.id);

    model.selectSource(GuidedImportSource::files);
    EXPECT_EQ(model.step(), GuidedImportStep::access);
    EXPECT_EQ(model.review().reviewQuery(), QString());
    EXPECT_FALSE(model.review().previewID());
    model.readFiles({QStringLiteral("/y")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    EXPECT_EQ(model.review().reviewQuery(), QString()) << "the new review would list only what matched the last search";
}

// Back on the scope step and on to the review again: with the same notebooks chosen the held
// reading is reviewed again; with other notebooks chosen they are read afresh. Either way what
// was chosen in the review stays chosen by key, and a note the last reading did not hold starts
// unchosen.
TEST_F(ImportViewModelTest, ReadingTheChosenNotebooksAgainKeepsTheReviewsChoices)
{
    ImportViewModel::Environment env = environment();
    env.desktopNotebooks = [] {
        return std::vector<DesktopNotebook>{{QStringLiteral("Work"), QStringLiteral("Work")}, {QStringLiteral("Home"), QStringLiteral("Home")}};
    };
    auto reads = std::make_shared<int>(0);
    env.readDesktopNotes = [reads](const QSet<QString> &, const CancellationToken &) {
        std::vector<ImportCandidate> list{candidate("gnote:a", "note"), candidate("gnote:b", "note")};
        if (++*reads > 1)
            list.push_back(candidate("gnote:new", "note"));
        return ImportDraft::make(QStringLiteral("Gnote"), list);
    };
    ImportViewModel model(std::move(env));
    model.desktop().openDesktopNotes();
    waitIdle(model);
    ASSERT_EQ(model.step(), GuidedImportStep::scope);
    model.prepareReview();
    waitIdle(model);
    ASSERT_EQ(model.step(), GuidedImportStep::review);
    EXPECT_TRUE(model.draft()->selected.isEmpty()) << "a first review starts with nothing chosen";
    model.review().setSelected({model.draft()->candidates[0].item.id}, true);
    const auto chosenKeys = [&] {
        QSet<QString> keys;
        for (const ImportCandidate &c : model.draft()->candidates)
            if (model.draft()->selected.contains(c.item.id))
                keys.insert(c.item.key);
        return keys;
    };

    model.showScope();
    ASSERT_EQ(model.step(), GuidedImportStep::scope);
    model.prepareReview();
    waitIdle(model);
    ASSERT_EQ(model.step(), GuidedImportStep::review);
    EXPECT_EQ(*reads, 1) << "the same notebooks are not read again";
    EXPECT_EQ(chosenKeys(), QSet<QString>{QStringLiteral("gnote:a")});

    model.showScope();
    model.scopeStep().setNotebookChosen(QStringLiteral("Home"), false);
    model.prepareReview();
    waitIdle(model);
    ASSERT_EQ(model.step(), GuidedImportStep::review);
    ASSERT_EQ(*reads, 2);
    EXPECT_EQ(model.draft()->candidates.size(), 3u);
    EXPECT_EQ(chosenKeys(), QSet<QString>{QStringLiteral("gnote:a")});
}

// For task lists a change of the completed ones alone reads the lists again.
TEST_F(ImportViewModelTest, IncludingCompletedTasksAloneReadsTheTaskListsAgain)
{
    ImportViewModel::Environment env = environment();
    env.desktopTaskLists = [] { return std::vector<DesktopNotebook>{{QStringLiteral("l1"), QStringLiteral("Errands")}}; };
    auto asked = std::make_shared<std::vector<bool>>();
    env.readDesktopTaskLists = [asked](const QSet<QString> &, bool completed) {
        asked->push_back(completed);
        return ImportDraft::make(QStringLiteral("Errands"), {candidate(QStringLiteral("apple-reminders:t1"), QStringLiteral("task"))});
    };
    ImportViewModel model(std::move(env));
    model.desktop().openDesktopTaskLists();
    waitIdle(model);
    ASSERT_EQ(model.step(), GuidedImportStep::scope);
    model.prepareReview();
    waitIdle(model);
    ASSERT_EQ(model.step(), GuidedImportStep::review);
    model.showScope();
    model.prepareReview();
    waitIdle(model);
    ASSERT_EQ(model.step(), GuidedImportStep::review);
    EXPECT_EQ(*asked, std::vector<bool>{false});
    model.showScope();
    model.scopeStep().setIncludeCompleted(true);
    model.prepareReview();
    waitIdle(model);
    EXPECT_EQ(model.step(), GuidedImportStep::review);
    EXPECT_EQ(*asked, (std::vector<bool>{false, true}));
}

// Notebooks read for a review that cannot be kept say the import was not saved; the scope stays.
TEST_F(ImportViewModelTest, ReadNotebooksThatCannotBeSavedSayTheImportWasNotSaved)
{
    ImportViewModel::Environment env = environment();
    env.desktopNotebooks = [] { return std::vector<DesktopNotebook>{{QStringLiteral("Work"), QStringLiteral("Work")}}; };
    env.readDesktopNotes = [](const QSet<QString> &, const CancellationToken &) {
        return ImportDraft::make(QStringLiteral("Gnote"), {candidate("gnote:a", "note")});
    };
    ImportViewModel model(std::move(env));
    model.desktop().openDesktopNotes();
    waitIdle(model);
    ASSERT_EQ(model.step(), GuidedImportStep::scope);
    // The cache's folder cannot be made: a file stands in its place.
    const QString folder = temp.file(QStringLiteral("cache"));
    QDir(folder).removeRecursively();
    {
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    model.prepareReview();
    waitIdle(model);
    EXPECT_EQ(model.step(), GuidedImportStep::scope);
    EXPECT_FALSE(model.draft());
    EXPECT_EQ(model.message(), std::optional<QString>(QString::fromUtf8("Your import couldn\u2019t be saved. Try again.")));
}

// A review that cannot be saved stays on the scope step with its message, and is reported.
TEST_F(ImportViewModelTest, AReviewThatCannotBeSavedStaysOnTheScopeAndIsReported)
{
    useCandidates({candidate("a", "note"), candidate("b", "note")});
    ImportViewModel model(environment());
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    ASSERT_EQ(model.step(), GuidedImportStep::scope);
    QSet<QString> all;
    for (const auto &choice : model.scopeStep().scopeChoices())
        all.insert(choice.id);
    model.scopeStep().setGroupsSelected(all, true);
    ASSERT_TRUE(model.canReview());
    const GuidedImportPlan before = *model.plan();
    // The cache's folder cannot be made: a file stands in its place.
    const QString folder = temp.file(QStringLiteral("cache"));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    {
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    std::vector<FailureOperation> reports;
    FailureScope::shared().update(3, true);
    FailureScope::setDeliveryObserverForTesting([&reports](FailureOperation op, const FailureDetails &, const QString &) { reports.push_back(op); });
    const auto stopObserving = qScopeGuard([] {
        FailureScope::setDeliveryObserverForTesting({});
        FailureScope::shared().update(0, false);
    });
    model.prepareReview();
    QTest::qWait(20);
    EXPECT_EQ(model.step(), GuidedImportStep::scope);
    EXPECT_EQ(model.plan()->step, before.step);
    EXPECT_EQ(model.message(), std::optional<QString>(QString::fromUtf8("Your import couldn\u2019t be saved. Try again.")));
    EXPECT_NE(std::find(reports.begin(), reports.end(), FailureOperation::importWrite), reports.end());
}

// A review choice goes into the saved plan; when it cannot be saved it stays on screen, the
// failure is reported, and the person reads that the import was not saved.
TEST_F(ImportViewModelTest, AReviewChoiceIsSavedWithThePlanOrSaysItWasNot)
{
    useCandidates({candidate("a", "note"), candidate("b", "note")});
    ImportViewModel model(environment());
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    ASSERT_EQ(model.step(), GuidedImportStep::review);
    const QString a = model.draft()->candidates[0].item.id;
    model.review().setSelected({a}, true);
    const auto saved = cache.read<GuidedImportSnapshot>(ReadCache::Kind::importDraft, scope);
    ASSERT_TRUE(saved && saved->plan);
    EXPECT_TRUE(saved->draft.selected.contains(a));
    EXPECT_EQ(saved->plan->choices.at(QStringLiteral("a")), true);
    EXPECT_EQ(saved->plan->choices.at(QStringLiteral("b")), false);

    std::vector<FailureOperation> reports;
    FailureScope::shared().update(3, true);
    FailureScope::setDeliveryObserverForTesting(
        [&reports](FailureOperation op, const FailureDetails &, const QString &) { reports.push_back(op); });
    // Another account signed in under the model: nothing may be written for it.
    fakes->scope = QStringLiteral("account-2");
    const QString b = model.draft()->candidates[1].item.id;
    model.review().setSelected({b}, true);
    QTest::qWait(20);
    FailureScope::setDeliveryObserverForTesting({});
    FailureScope::shared().update(0, false);
    EXPECT_TRUE(model.draft()->selected.contains(b));
    EXPECT_EQ(model.message(), std::optional<QString>(QString::fromUtf8("Your import couldn\u2019t be saved. Try again.")));
    EXPECT_EQ(reports, std::vector<FailureOperation>{FailureOperation::importWrite});
}

// The scope: groups leave and rejoin with what was chosen inside them, completed tasks count
// only while they come along, and one destination sends every task to the list typed.
TEST_F(ImportViewModelTest, GroupsAndOneDestinationDecideWhatIsSentAndWhere)
{
    auto task = [](const QString &key, const QString &list, bool completed = false) {
        ImportCandidate c = candidate(key, "task");
        c.item.list = list;
        c.item.completed = completed;
        return c;
    };
    useCandidates({task("h1", "Home"), task("h2", "Home"), task("w1", "Work"), task("w2", "Work", true)});
    ImportViewModel model(environment());
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    chooseAll(model);
    ASSERT_TRUE(model.plan());
    auto id = [&](int i) { return model.draft()->candidates[std::size_t(i)].item.id; };
    const auto choices = model.scopeStep().scopeChoices();
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[0].title, "Home");
    EXPECT_EQ(choices[0].count, 2);
    EXPECT_EQ(choices[1].title, "Work");
    EXPECT_EQ(choices[1].count, 1); // the completed one stays out
    const QString home = choices[0].id;

    model.review().setSelected({id(1)}, false);
    model.scopeStep().setGroupsSelected({home}, false);
    EXPECT_FALSE(model.draft()->selected.contains(id(0)));
    EXPECT_FALSE(model.plan()->selectedGroups.count(home));
    model.scopeStep().setGroupsSelected({home}, true);
    EXPECT_TRUE(model.draft()->selected.contains(id(0)));
    EXPECT_FALSE(model.draft()->selected.contains(id(1))) << "the item left out inside the group stays out";
    model.scopeStep().setGroupsSelected({QStringLiteral("no such group")}, false);
    EXPECT_TRUE(model.draft()->selected.contains(id(0)));

    // Without one destination each group's title is the list.
    auto sentLists = [&] {
        QStringList lists;
        for (const ImportItem &item : model.run().itemsToImport())
            lists << item.list.value_or(QString());
        return lists;
    };
    EXPECT_EQ(sentLists(), (QStringList{"Home", "Work"}));

    model.scopeStep().setSingleDestination(true);
    struct NameCase {
        const char *name;
        bool valid;
    };
    for (const NameCase &c : {NameCase{"   ", false}, NameCase{"###", false}, NameCase{"a\tb", false},
                              NameCase{"", false}, NameCase{"Errands", true}}) {
        model.scopeStep().setDestinationName(QString::fromUtf8(c.name));
        EXPECT_EQ(model.scopeStep().destinationNameIsValid(), c.valid) << c.name;
        EXPECT_EQ(model.run().canStartImport(), c.valid) << c.name;
    }
    model.scopeStep().setDestinationName(QString(41, QLatin1Char('x')));
    EXPECT_FALSE(model.scopeStep().destinationNameIsValid());
    model.scopeStep().setDestinationName(QString(40, QLatin1Char('x')));
    EXPECT_TRUE(model.scopeStep().destinationNameIsValid());

    model.scopeStep().setDestinationName(QStringLiteral("  Errands "));
    EXPECT_EQ(sentLists(), (QStringList{"Errands", "Errands"}));
    model.scopeStep().setCompletedTasksIncluded(true);
    EXPECT_EQ(model.scopeStep().scopeChoices()[1].count, 2);
    EXPECT_EQ(sentLists(), (QStringList{"Errands", "Errands"})) << "a completed task never chosen stays out";
    model.review().setSelected({id(3)}, true);
    EXPECT_EQ(sentLists(), (QStringList{"Errands", "Errands", "Errands"}));
    model.scopeStep().setCompletedTasksIncluded(false);
    // The choice is saved with the import.
    ImportViewModel restored(environment());
    restored.restoreSnapshot();
    ASSERT_TRUE(restored.plan());
    EXPECT_TRUE(restored.scopeStep().singleDestination());
    EXPECT_EQ(restored.scopeStep().destinationName(), "  Errands ");
    EXPECT_FALSE(restored.plan()->selectedGroups.empty());

    model.run().startImport();
    ASSERT_EQ(fakes->queue.size(), 1u);
    const ImportCommand sent = command(fakes->queue.front());
    ASSERT_EQ(sent.items.size(), 2u);
    for (const ImportItem &item : sent.items) {
        EXPECT_EQ(item.sourceMetadata.at("_ostrel_list"), "Errands");
        EXPECT_EQ(item.sourceMetadata.at("_ostrel_merge_lists"), "true");
    }
}

// Notes never go to one destination, whatever was chosen while the draft held tasks.
TEST_F(ImportViewModelTest, OneDestinationAppliesOnlyToTasks)
{
    ImportCandidate note = candidate("Work/a.md", "note");
    note.item.sourceMetadata["file"] = QStringLiteral("Work/a.md");
    useCandidates({note});
    ImportViewModel model(environment());
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    chooseAll(model);
    model.scopeStep().setSingleDestination(true);
    model.scopeStep().setDestinationName(QString());
    EXPECT_TRUE(model.scopeStep().destinationNameIsValid());
    EXPECT_TRUE(model.run().canStartImport());
    const auto items = model.run().itemsToImport();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].sourceMetadata.at("destination"), "Work");
}

// A restart comes back to the step the import was left on: the groups of read files as chosen,
// with where their tasks go, or their review.
TEST_F(ImportViewModelTest, AnImportComesBackToTheStepItWasLeftOn)
{
    auto task = [](const char *key, const char *list) {
        ImportCandidate c = candidate(key, "task");
        c.item.list = QString::fromLatin1(list);
        return c;
    };
    useCandidates({task("h1", "Home"), task("w1", "Work")});
    QString work;
    {
        ImportViewModel model(environment());
        model.readFiles({QStringLiteral("/x/list.csv")}, false);
        waitIdle(model);
        ASSERT_EQ(model.scopeStep().scopeChoices().size(), 2u);
        work = model.scopeStep().scopeChoices()[1].id;
        model.scopeStep().setGroupsSelected({work}, true);
        model.scopeStep().setSingleDestination(true);
        model.scopeStep().setDestinationName(QStringLiteral("Errands"));
    }
    ImportViewModel again(environment());
    again.restoreSnapshot();
    ASSERT_TRUE(again.draft() && again.plan());
    EXPECT_EQ(again.step(), GuidedImportStep::scope);
    EXPECT_EQ(again.scopeStep().stepSelection(), QSet<QString>{work});
    EXPECT_TRUE(again.scopeStep().singleDestination());
    EXPECT_EQ(again.scopeStep().destinationName(), QStringLiteral("Errands"));
    ASSERT_TRUE(again.canReview());
    again.prepareReview();
    ASSERT_EQ(again.step(), GuidedImportStep::review);
    ImportViewModel third(environment());
    third.restoreSnapshot();
    EXPECT_EQ(third.step(), GuidedImportStep::review);
}

TEST_F(ImportViewModelTest, AReadingOvertakenOrRefusedLeavesTheModelAsItWas)
{
    fakes->reader = [](const QStringList &, const QString &, bool) -> ImportDraft { throw ImportCSV::Failure(QStringLiteral("Row 3 is malformed.")); };
    ImportViewModel model(environment());
    model.readFiles({QStringLiteral("/x/list.csv")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    EXPECT_EQ(model.message(), "Row 3 is malformed.");
    EXPECT_FALSE(model.draft());
    EXPECT_EQ(fakes->discarded.size(), 1);

    useCandidates({candidate("a.md", "note")});
    model.readFiles({QStringLiteral("/x")}, false);
    model.cancelWork();
    EXPECT_FALSE(model.busy());
    for (int i = 0; i < 20; ++i)
        QTest::qWait(10);
    EXPECT_FALSE(model.draft());
    EXPECT_EQ(fakes->discarded.size(), 2);

    // Obsidian reads a vault; a second reading replaces only when asked to.
    model.chooseSource(GuidedImportSource::obsidian);
    model.readFiles({QStringLiteral("/vault")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    EXPECT_TRUE(fakes->readVault);
    const QString first = model.draft()->id;
    model.readFiles({QStringLiteral("/vault")}, false);
    EXPECT_FALSE(model.busy());
    model.readFiles({QStringLiteral("/vault")}, true);
    waitIdle(model);
    reviewAllGroups(model);
    EXPECT_NE(model.draft()->id, first);
    EXPECT_TRUE(fakes->discarded.contains(first));
}

// Files read again in place of a draft keep what was left out or taken in by item key, and a task
// import keeps its one list; a new subtask under a parent left out starts left out too.
TEST_F(ImportViewModelTest, ReadingFilesAgainKeepsTheChoicesMadeOnTheDraftItReplaces)
{
    ImportCandidate warned = candidate("list.csv#w", "task");
    warned.warnings = {QStringLiteral("Unknown priority")};
    useCandidates({candidate("list.csv#a", "task"), candidate("list.csv#b", "task"), warned});
    ImportViewModel model(environment());
    model.readFiles({QStringLiteral("/x/list.csv")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    chooseAll(model);
    const auto idOf = [&](const char *key) {
        for (const ImportCandidate &c : model.draft()->candidates)
            if (c.item.key == QLatin1String(key))
                return c.item.id;
        return QString();
    };
    model.review().setSelected({idOf("list.csv#a")}, false);
    model.review().setSelected({idOf("list.csv#w")}, true);
    model.scopeStep().setSingleDestination(true);
    model.scopeStep().setDestinationName(QStringLiteral("Work"));
    ASSERT_FALSE(model.draft()->selected.contains(idOf("list.csv#a")));
    ASSERT_TRUE(model.draft()->selected.contains(idOf("list.csv#w")));

    ImportCandidate warnedAgain = candidate("list.csv#w", "task");
    warnedAgain.warnings = {QStringLiteral("Unknown priority")};
    useCandidates({candidate("list.csv#a", "task"), candidate("list.csv#b", "task"), warnedAgain,
                   candidate("list.csv#a1", "task", QStringLiteral("list.csv#a")), candidate("list.csv#n", "task")});
    model.readFiles({QStringLiteral("/x/list.csv")}, true);
    waitIdle(model);
    reviewAllGroups(model);
    ASSERT_EQ(model.draft()->candidates.size(), 5u);
    const QSet<QString> &selected = model.draft()->selected;
    EXPECT_FALSE(selected.contains(idOf("list.csv#a"))) << "left out before, left out again";
    EXPECT_FALSE(selected.contains(idOf("list.csv#a1"))) << "a new subtask of a parent left out";
    EXPECT_TRUE(selected.contains(idOf("list.csv#w"))) << "taken in despite its warning before";
    EXPECT_TRUE(selected.contains(idOf("list.csv#b")));
    EXPECT_FALSE(selected.contains(idOf("list.csv#n"))) << "a new item starts unchosen";
    EXPECT_TRUE(model.scopeStep().singleDestination());
    EXPECT_EQ(model.scopeStep().destinationName(), QStringLiteral("Work"));

    // A first reading, or one after the source changed, starts with nothing chosen.
    model.chooseSource(GuidedImportSource::obsidian);
    model.readFiles({QStringLiteral("/vault")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    EXPECT_TRUE(model.draft()->selected.isEmpty());
    EXPECT_FALSE(model.scopeStep().singleDestination());
}


// The scope step of a listed source: search as typed with case and accents folded, select all on
// what shows, the count over everything.
TEST_F(ImportViewModelTest, ScopeStepSearchesSelectsAndCounts)
{
    using Choice = ImportScopeStep::ScopeChoice;
    const std::vector<Choice> choices{{"1", "Café plans", "", "", 0}, {"2", "Work", "Team notes", "", 0}, {"3", "cafe", "", "", 0}};
    const auto match = [&](const QString &q) { return ImportScopeStep::matchingChoices(choices, q); };
    EXPECT_EQ(match(QString()), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(match(QStringLiteral("CAFE")), (std::vector<int>{0, 2}));
    EXPECT_EQ(match(QStringLiteral("café")), (std::vector<int>{0, 2}));
    EXPECT_EQ(match(QStringLiteral("café p")), (std::vector<int>{0}));
    EXPECT_EQ(match(QStringLiteral("notes")), (std::vector<int>{1}));
    EXPECT_TRUE(match(QStringLiteral("notes ")).empty()) << "the query is not trimmed";
    EXPECT_EQ(match(QStringLiteral("work team")), (std::vector<int>{1})) << "title, a blank and context";

    ImportViewModel::Environment env = environment();
    std::vector<DesktopNotebook> lists;
    for (int i = 0; i < 12; ++i)
        lists.push_back({QStringLiteral("l%1").arg(i), (i % 2 ? QStringLiteral("Home %1") : QStringLiteral("Work %1")).arg(i),
                          QStringLiteral("Personal")});
    env.desktopTaskLists = [lists] { return lists; };
    ImportViewModel model(std::move(env));
    ImportPage page(model);
    page.resize(720, 900);
    page.show();
    // Another source's access step first, as a person looks around.
    page.chooseSource(GuidedImportSource::files);
    QTest::mouseClick(page.findChild<QAbstractButton *>(QStringLiteral("import.access.formats")), Qt::LeftButton);
    QApplication::processEvents();
    model.startOver();
    page.chooseSource(GuidedImportSource::reminders);
    QApplication::processEvents();
    model.desktop().openDesktopTaskLists();
    waitIdle(model);
    QApplication::processEvents();
    auto *list = page.findChild<QListWidget *>(QStringLiteral("import.scope.list"));
    auto *search = page.findChild<QLineEdit *>(QStringLiteral("ostrel.import.scope.search"));
    auto *all = page.findChild<QAbstractButton *>(QStringLiteral("import.scope.all"));
    auto *count = page.findChild<QLabel *>(QStringLiteral("import.scope.count"));
    auto *empty = page.findChild<QLabel *>(QStringLiteral("import.scope.empty"));
    ASSERT_TRUE(list && search && all && count && empty);
    EXPECT_EQ(search->placeholderText(), QStringLiteral("Search"));
    ASSERT_EQ(list->count(), 12);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Work 0"));
    EXPECT_EQ(list->item(0)->data(Qt::AccessibleTextRole).toString(), QStringLiteral("Work 0, Personal"));
    EXPECT_EQ(list->height(), 480);
    EXPECT_EQ(list->visualItemRect(list->item(1)).top() - list->visualItemRect(list->item(0)).bottom() - 1, 2) << "rows stand 2 apart";
    // The checkbox and buttons stand below the list, not over it.
    auto *completed = page.findChild<QAbstractButton *>(QStringLiteral("import.scope.include-completed"));
    ASSERT_TRUE(completed && completed->isVisible());
    EXPECT_GE(completed->mapTo(&page, QPoint(0, 0)).y(), list->mapTo(&page, QPoint(0, list->height())).y());
    EXPECT_EQ(count->text(), QStringLiteral("12 of 12 selected"));
    EXPECT_EQ(all->text(), QStringLiteral("Deselect all"));
    // The count and the empty list's text are captions in the secondary foreground.
    EXPECT_EQ(count->font().pointSizeF(), Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)).pointSizeF());
    const QColor secondary = SystemAppearance::resolvedColor(SystemAppearance::secondaryTextColor(), Environment::appearance(count));
    for (QLabel *label : {count, empty})
        EXPECT_EQ(label->palette().color(QPalette::WindowText), secondary) << label->objectName().toStdString();

    QTest::keyClicks(search, QStringLiteral("home"));
    ASSERT_EQ(list->count(), 6);
    EXPECT_EQ(list->height(), 480) << "the height stays while the search hides rows";
    QTest::mouseClick(all, Qt::LeftButton);
    EXPECT_EQ(model.scopeStep().chosenNotebooks().size(), 6) << "only what shows is deselected";
    EXPECT_EQ(count->text(), QStringLiteral("6 of 12 selected"));
    EXPECT_EQ(all->text(), QStringLiteral("Select results")) << "while searching it speaks of the results";
    QTest::mouseClick(all, Qt::LeftButton);
    EXPECT_EQ(model.scopeStep().chosenNotebooks().size(), 12);

    search->setText(QStringLiteral("nothing like it"));
    EXPECT_EQ(list->count(), 0);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), QStringLiteral("No matching items"));
    search->clear();
    list->item(3)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(model.scopeStep().chosenNotebooks().contains(QStringLiteral("l3")));
    EXPECT_EQ(count->text(), QStringLiteral("11 of 12 selected"));

    // The whole row flips its choice, not only the box: a click on its title, far from the box.
    const QRect second = list->visualItemRect(list->item(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(second.center().x(), second.top() + second.height() / 3));
    EXPECT_FALSE(model.scopeStep().chosenNotebooks().contains(QStringLiteral("l1")));
    EXPECT_EQ(count->text(), QStringLiteral("10 of 12 selected"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(second.right() - 4, second.bottom() - 4));
    EXPECT_TRUE(model.scopeStep().chosenNotebooks().contains(QStringLiteral("l1")));
    EXPECT_GE(second.height(), 40) << "a row is at least 40 points high";
}


// "Done" after an import starts the next one clean: the review's search, its open preview and the
// history import selected for the finished one do not carry over.
TEST_F(ImportViewModelTest, TheNextImportStartsWithoutTheLastReviewsSearchPreviewOrSelection)
{
    useCandidates({candidate("a.md", "note"), candidate("b.md", "note")});
    ImportViewModel model(environment());
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.resize(900, 900);
    page.show();
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    chooseAll(model);
    QApplication::processEvents();
    auto *search = page.findChild<QLineEdit *>(QStringLiteral("ostrel.import.review.search"));
    ASSERT_TRUE(search);
    search->setText(QStringLiteral("a.md"));
    model.review().setPreviewID(model.draft()->candidates[0].item.id);
    const QString draftID = model.draft()->id;
    model.run().startImport();
    cacheReceipt(draftID, R"({"id":"r1","label":"notes.zip","state":"done","created_at":"2026-01-01T00:00:00Z","items":[
        {"id":"n1","key":"a.md","kind":"note","state":"imported"},{"id":"n2","key":"b.md","kind":"note","state":"imported"}]})");
    fakes->queue.clear();
    model.run().finishImportIfComplete();
    ASSERT_EQ(model.step(), GuidedImportStep::completed);
    model.history().setSelectedID(draftID);

    model.resetAfterCompletion();
    QApplication::processEvents();
    EXPECT_EQ(model.step(), GuidedImportStep::source);
    EXPECT_EQ(model.review().reviewQuery(), QString());
    EXPECT_EQ(search->text(), QString()) << "the next review would list only what matched the last search";
    EXPECT_FALSE(model.review().previewID());
    EXPECT_FALSE(model.history().selectedID());

    model.readFiles({QStringLiteral("/y")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    chooseAll(model);
    QApplication::processEvents();
    auto *list = page.findChild<QListWidget *>(QStringLiteral("import.review.list"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->count(), 2);
}

// A check that finds the store answering goes on only for the source, account and step it began
// on; otherwise it ends, and its flag is left to whoever changed the generation.
TEST_F(ImportViewModelTest, AnAccessCheckOvertakenByAnotherSourceOrAccountGoesNowhere)
{
    struct Case {
        const char *name;
        std::function<void(ImportViewModel &, Fakes &)> meanwhile;
    };
    const std::vector<Case> cases = {
        {"another source", [](ImportViewModel &m, Fakes &) { m.selectSource(GuidedImportSource::notes); }},
        {"another account", [](ImportViewModel &, Fakes &f) { f.scope = QStringLiteral("account-2"); }},
        // Starting over waits for the check; stopping it first lets it through.
        {"stopped, then started over", [](ImportViewModel &m, Fakes &) {
             m.cancelWork();
             m.startOver();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fakes->scope = QStringLiteral("account-1");
        ImportViewModel::Environment env = environment();
        auto answers = std::make_shared<std::atomic_bool>(false);
        auto gate = std::make_shared<QSemaphore>(0);
        auto gated = std::make_shared<std::atomic_bool>(false);
        env.desktopTaskLists = [answers, gate, gated] {
            if (*gated)
                gate->acquire();
            if (!*answers)
                throw std::runtime_error("The task store did not answer.");
            return std::vector<DesktopNotebook>{{QStringLiteral("l1"), QStringLiteral("Errands")}};
        };
        ImportViewModel model(std::move(env));
        model.selectSource(GuidedImportSource::reminders);
        model.desktop().checkDesktopAccess();
        ASSERT_TRUE(QTest::qWaitFor([&] { return model.desktop().accessDenied(); }, 3000));
        *answers = true;
        *gated = true;
        model.desktop().refreshDesktopAccess();
        ASSERT_TRUE(model.desktop().checking());
        c.meanwhile(model, *fakes);
        *gated = false;
        gate->release();
        QTest::qWait(100);
        waitIdle(model);
        EXPECT_TRUE(model.scopeStep().notebooks().empty());
        EXPECT_NE(model.step(), GuidedImportStep::scope);
        EXPECT_FALSE(model.desktop().checking());
    }
    fakes->scope = QStringLiteral("account-1");
}

// Which sources the service can connect belongs to the account: an answer is taken though the
// person picked a source or started over while it was on its way (and on the page's first load
// after signing in, which catches the model up with the account), and dropped when another
// account signed in meanwhile, even one that has since signed out again, or a later ask overtook it.
TEST_F(ImportViewModelTest, AConnectionOfferIsDroppedOnlyForAnotherAccountOrALaterAsk)
{
    struct Case {
        const char *name;
        std::optional<QString> builtFor;
        std::function<void(ImportViewModel &, Fakes &)> meanwhile;
        bool taken;
    };
    const std::optional<QString> first = QStringLiteral("account-1");
    const std::vector<Case> cases = {
        {"nothing", first, [](ImportViewModel &, Fakes &) {}, true},
        {"a source chosen", first, [](ImportViewModel &m, Fakes &) { m.selectSource(GuidedImportSource::notion); }, true},
        {"started over", first, [](ImportViewModel &m, Fakes &) { m.startOver(); }, true},
        {"the page's first load after signing in", std::nullopt, [](ImportViewModel &m, Fakes &) { m.serviceList().loadHistory(); }, true},
        {"another account", first, [](ImportViewModel &, Fakes &f) { f.scope = QStringLiteral("account-2"); }, false},
        {"another account and back", first, [](ImportViewModel &m, Fakes &f) {
             f.scope = QStringLiteral("account-2");
             m.resetForAccountChange();
             f.scope = QStringLiteral("account-1");
             m.resetForAccountChange();
         }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fakes->scope = c.builtFor;
        ImportViewModel::Environment env = environment();
        auto gate = std::make_shared<QTimer>();
        gate->setSingleShot(true);
        auto asked = std::make_shared<int>(0);
        env.sourceAvailability = [gate, asked]() -> QCoro::Task<std::map<QString, bool>> {
            ++*asked;
            co_await qCoro(gate.get(), &QTimer::timeout);
            std::map<QString, bool> offered{{QStringLiteral("notion"), true}};
            co_return offered;
        };
        OAuthSession browser;
        ConnectedImportSession connected(browser, nullptr);
        env.connected = &connected;
        ImportViewModel model(std::move(env));
        fakes->scope = QStringLiteral("account-1");
        model.connection().loadSourceAvailability();
        ASSERT_EQ(*asked, 1);
        c.meanwhile(model, *fakes);
        gate->start(0);
        QTest::qWait(50);
        EXPECT_EQ(model.connection().availability(GuidedImportSource::notion), c.taken);
    }
    fakes->scope = QStringLiteral("account-1");
}

// Two asks in flight: the earlier answer, arriving last, does not overwrite the later one.
TEST_F(ImportViewModelTest, AnOvertakenConnectionOfferIsDropped)
{
    ImportViewModel::Environment env = environment();
    auto answers = std::make_shared<std::vector<std::pair<std::shared_ptr<QTimer>, bool>>>();
    env.sourceAvailability = [answers]() -> QCoro::Task<std::map<QString, bool>> {
        auto gate = std::make_shared<QTimer>();
        gate->setSingleShot(true);
        const bool offers = answers->empty();
        answers->emplace_back(gate, offers);
        co_await qCoro(gate.get(), &QTimer::timeout);
        std::map<QString, bool> offered{{QStringLiteral("notion"), offers}};
        co_return offered;
    };
    OAuthSession browser;
    ConnectedImportSession connected(browser, nullptr);
    env.connected = &connected;
    ImportViewModel model(std::move(env));
    model.connection().loadSourceAvailability();
    model.connection().loadSourceAvailability();
    ASSERT_EQ(answers->size(), 2u);
    (*answers)[1].first->start(0);
    QTest::qWait(30);
    EXPECT_FALSE(model.connection().availability(GuidedImportSource::notion));
    (*answers)[0].first->start(0);
    QTest::qWait(30);
    EXPECT_FALSE(model.connection().availability(GuidedImportSource::notion)) << "the earlier answer came last";
}

// The model keeps its jobs in parts; another account signing in leaves nothing of the last one in
// any of them: the listed lists, the store's failed answer, the service's answers, the record of
// earlier imports and the review's search and preview.
TEST_F(ImportViewModelTest, AnAccountChangeLeavesNothingOfTheLastAccountInAnyPart)
{
    useCandidates({candidate("a.md", "note"), candidate("b.md", "note")});
    ImportViewModel::Environment env = environment();
    auto listFails = std::make_shared<bool>(true);
    env.desktopTaskLists = [listFails] {
        if (*listFails)
            throw std::runtime_error("The task store did not answer.");
        return std::vector<DesktopNotebook>{{QStringLiteral("l1"), QStringLiteral("Errands")}};
    };
    env.provenanceRead = []() -> QCoro::Task<std::vector<ImportReceipt::Entry>> {
        ImportReceipt::Entry e;
        e.id = e.key = QStringLiteral("a.md");
        e.kind = QStringLiteral("note");
        e.state = QStringLiteral("imported");
        e.sourceMetadata = std::map<QString, QString>{{QStringLiteral("import_app"), QStringLiteral("files")}};
        co_return std::vector<ImportReceipt::Entry>{e};
    };
    ImportViewModel model(std::move(env));

    const auto accountChange = [&] {
        fakes->scope = fakes->scope == scope ? QStringLiteral("account-2") : scope;
        model.resetForAccountChange();
        waitIdle(model);
    };

    // The desktop's store and the listed lists.
    model.selectSource(GuidedImportSource::reminders);
    model.desktop().checkDesktopAccess();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.desktop().accessDenied(); }, 3000));
    accountChange();
    EXPECT_FALSE(model.desktop().accessDenied());
    *listFails = false;
    model.desktop().openDesktopTaskLists();
    waitIdle(model);
    ASSERT_EQ(model.scopeStep().notebooks().size(), 1u);
    model.scopeStep().setSingleDestination(true);
    model.scopeStep().setDestinationName(QStringLiteral("Errands"));
    accountChange();
    EXPECT_TRUE(model.scopeStep().notebooks().empty());
    EXPECT_TRUE(model.scopeStep().chosenNotebooks().isEmpty());
    EXPECT_FALSE(model.scopeStep().singleDestination());
    EXPECT_TRUE(model.scopeStep().destinationName().isEmpty());

    // The service's list, the record of earlier imports and the review.
    model.serviceList().loadHistory();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.serviceList().serverAvailable(); }, 3000));
    ASSERT_TRUE(model.serviceList().supportsBatching());
    model.selectSource(GuidedImportSource::files);
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    ASSERT_EQ(model.step(), GuidedImportStep::review);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.earlier().previousKeys().isEmpty(); }, 3000));
    model.review().setReviewQuery(QStringLiteral("b"));
    model.review().setPreviewID(model.draft()->candidates.back().item.id);
    accountChange();
    EXPECT_FALSE(model.serviceList().serverAvailable());
    EXPECT_FALSE(model.serviceList().supportsBatching());
    EXPECT_TRUE(model.earlier().previousKeys().isEmpty());
    EXPECT_TRUE(model.review().reviewQuery().isEmpty());
    EXPECT_FALSE(model.review().previewID());
    EXPECT_FALSE(model.draft());
    EXPECT_EQ(model.step(), GuidedImportStep::source);
}

} // namespace
} // namespace ostrel
