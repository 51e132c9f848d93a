/*
 * Builds import models over a fake environment, drives them to a chosen step and compares the
 * plain values worked out from them (page regions, headings, access, scope, run line, footer) with
 * expected ones. The fixture's fields stand for the account, outbox, cache, desktop store and
 * service; the environment's callbacks read them live, so a test changes a field and then makes
 * the spec again. Reads finish asynchronously, which is why the helpers spin the event loop before
 * they look at the step. The order is source, scope, review, run and completion, and each helper
 * leaves the model where the next one starts. Specs are snapshots: after a change to the model
 * they have to be made again.
 */
#include "Ostrel/Import/ConnectedImportSession.h"
#include "Ostrel/Import/GuidedImportFooterStatus.h"
#include "Ostrel/Import/GuidedImportGuideLink.h"
#include "Ostrel/Import/ImportPageSpec.h"
#include "Ostrel/Import/ImportViewModel.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Import/ImportCSV.h"
#include "Platform/WebAuth/OAuthSession.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QSemaphore>
#include <QtCore/QThreadPool>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <functional>

// What the import page shows in each of its states, worked out from the model without a window.
namespace ostrel {
namespace {

using Source = GuidedImportSource;

// Shared state behind the models under test. Models are locals of the tests, so they are destroyed
// before these fields, which their callbacks reach through this. A test that builds several models
// shares one queue, cache and account between them and has to clear what the previous model left.
class ImportPageSpecTest : public ::testing::Test {
public:
    test::TempFolder temp;
    // Declared after temp because its path comes from it. Members are destroyed in reverse, so the
    // cache goes before the folder it lives in.
    ReadCache cache{temp.file(QStringLiteral("cache"))};
    // An empty account means nobody is signed in. It is also the first part of the receipt keys in
    // the cache, so finishRun needs it set.
    std::optional<QString> account = QStringLiteral("account-1");
    // The outbox: enqueueImports appends to it and pendingRead returns a copy. Nothing here sends
    // or drains it, so a started import stays pending until a test clears the queue.
    std::vector<SyncOp::ImportMutation> queue;
    QMap<QString, QString> failures;  // by batch
    ImportViewModel::Activity activity;
    // What a file read brings, whatever path is asked for. The two default notes explain counts
    // such as "0 of 2 handled" in the run line and "0 / 2" in the footer.
    std::vector<ImportCandidate> read{candidate(QStringLiteral("a.md"), "note"), candidate(QStringLiteral("b.md"), "note")};
    std::vector<DesktopNotebook> notebooks{{QStringLiteral("w"), QStringLiteral("Work")}};
    // While set, both desktop listings throw an ImportCSV::Failure with this text instead of
    // returning notebooks.
    std::optional<QString> desktopRefusal;
    std::map<QString, bool> offered;  // connections the service offers
    OAuthSession browser;
    // Has to follow browser, which its initializer uses.
    ConnectedImportSession connected{browser, nullptr};

    // Makes a fresh set of callbacks over the fixture's fields. They capture this and not the
    // values, so changing notebooks, account or activity later also affects a model that already
    // exists. A test may replace one callback before it hands the environment over, as the Back
    // test does.
    ImportViewModel::Environment environment()
    {
        ImportViewModel::Environment env;
        env.scopeProvider = [this] { return account; };
        env.pendingRead = [this] { return queue; };
        env.activityRead = [this] { return activity; };
        env.failureRead = [this](const SyncOp::ImportMutation &m) -> std::optional<QString> {
            // Asks contains first because QMap::value returns an empty string for a missing key.
            // Returned directly, that would be an optional holding empty text, so a batch without
            // a failure would look like one that failed.
            if (failures.contains(m.batchID))
                return failures.value(m.batchID);
            return std::nullopt;
        };
        env.enqueueImports = [this](const std::vector<SyncOp::ImportMutation> &m) { queue.insert(queue.end(), m.begin(), m.end()); };
        // The paths are ignored, so "/x" in the tests need not exist. The field read is looked at
        // when the callback runs, so it must be set before readFiles is called on the model.
        env.readFiles = [this](const QStringList &, const QString &draftID, bool, const CancellationToken &) {
            ImportDraft draft = ImportDraft::make(QStringLiteral("notes.zip"), read);
            // The draft takes the id the model passed in, in place of the one ImportDraft::make
            // gave it.
            draft.id = draftID;
            return draft;
        };
        // One listing serves notes and task lists alike, so tests set notebooks for either source.
        const auto desktop = [this] {
            if (desktopRefusal)
                throw ImportCSV::Failure(*desktopRefusal);
            return notebooks;
        };
        env.desktopNotebooks = desktop;
        env.desktopTaskLists = desktop;
        env.sourceAvailability = [this]() -> QCoro::Task<std::map<QString, bool>> { co_return offered; };
        env.connected = &connected;
        env.cache = &cache;
        return env;
    }

    // The key also makes the title, "Title a.md" for "a.md", which the Bear test expects in its
    // rows. The optional list is what tasks are grouped by on the scope step and named by in the
    // footer.
    static ImportCandidate candidate(const QString &key, const char *kind, std::optional<QString> list = std::nullopt)
    {
        ImportCandidate c;
        c.item = ImportItem::make(key, QString::fromLatin1(kind), QStringLiteral("Title ") + key, QStringLiteral("Body"));
        c.item.list = std::move(list);
        return c;
    }

    // qWaitFor runs the event loop while it waits, so results from other threads can reach the
    // model. A failed ASSERT here leaves only this helper and not the test that called it, which
    // is why scopeFiles asserts the draft, plan and step again.
    static void waitIdle(ImportViewModel &model)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.busy(); }, 5000));
    }

    // Read files wait on the scope step for their groups to be chosen.
    void scopeFiles(ImportViewModel &model)
    {
        model.readFiles({QStringLiteral("/x")}, false);
        waitIdle(model);
        ASSERT_TRUE(model.draft() && model.plan());
        ASSERT_EQ(model.step(), GuidedImportStep::scope);
    }

    // Takes a new model through to the review with its items selected: read, choose each group,
    // prepare the review, select. The groups must be chosen before prepareReview, since nothing is
    // chosen for read files at first and the review waits for a choice. With the default read,
    // both notes end up selected.
    void readFiles(ImportViewModel &model)
    {
        scopeFiles(model);
        QSet<QString> groups;
        for (const auto &choice : model.scopeStep().scopeChoices())
            groups.insert(choice.id);
        model.scopeStep().setGroupsSelected(groups, true);
        model.prepareReview();
        ASSERT_EQ(model.step(), GuidedImportStep::review);
        // A first review starts with nothing chosen; these tests go on with everything offered.
        QList<QString> ids;
        // A completed task is left out unless the plan includes completed ones; notes and open
        // tasks pass either way. An open and a completed task with includeCompleted off give one
        // id.
        for (const ImportCandidate &c : model.draft()->candidates)
            if (model.plan()->includeCompleted || c.item.kind != QLatin1String("task") || !c.item.completed)
                ids.append(c.item.id);
        model.review().setSelected(ids, true);
    }

    // Any source other than notes takes the task list path, so callers pass notes or reminders.
    // The wait needs both conditions: the scope step reached and the listing finished. An empty
    // listing reaches the scope step too.
    void openDesktop(ImportViewModel &model, Source source)
    {
        model.selectSource(source);
        if (source == Source::notes)
            model.desktop().openDesktopNotes();
        else
            model.desktop().openDesktopTaskLists();
        ASSERT_TRUE(QTest::qWaitFor([&] { return model.step() == GuidedImportStep::scope && !model.busy(); }, 5000));
    }

    // Every part of the import answered: the run closes with what arrived.
    void finishRun(ImportViewModel &model)
    {
        // Needs an import already started, since the plan's batches are what the receipts are
        // written for.
        ASSERT_TRUE(model.plan() && model.plan()->batches);
        // Each batch gets a receipt in state "done" under the account id followed by the batch id,
        // the key the model looks receipts up by. The receipts and the empty queue have to be in
        // place before finishImportIfComplete is called, because it closes the run from what it
        // finds then.
        for (const auto &batch : *model.plan()->batches)
            cache.replace(R"({"id":"r","label":"notes.zip","state":"done","created_at":"2026-01-01T00:00:00Z","items":[],"counts":{"imported":2}})",
                          ReadCache::Kind::importReceipt, *account + batch.id);
        queue.clear();
        model.run().finishImportIfComplete();
        ASSERT_TRUE(model.completion());
    }

    // Offers both connections and waits until the answer has arrived. Call it before selectSource,
    // as the cases do, so that the access step is worked out with the connection known.
    void offerConnections(ImportViewModel &model)
    {
        offered = {{QStringLiteral("notion"), true}, {QStringLiteral("todoist"), true}};
        model.connection().loadSourceAvailability();
        ASSERT_TRUE(QTest::qWaitFor([&] { return model.connection().availability(Source::notion); }, 3000));
    }
};

// The regions shown, named in page order, for a table to compare at a glance.
QString regions(const ImportPageSpec &spec)
{
    // Joins the names of the shown regions into one string such as "source rest". A region that
    // appears when it should not adds a word, so a single comparison checks what is absent as well
    // as what is present.
    QStringList shown;
    const std::pair<bool, const char *> parts[] = {
        {spec.message.has_value(), "message"}, {spec.showsSource, "source"},   {spec.showsAccess, "access"},
        {spec.showsScope, "scope"},            {spec.preparing, "preparing"},  {spec.busy, "reading"},
        {spec.showsReview, "review"},          {spec.showsCompletion, "done"}, {spec.showsHistory, "history"},
        {spec.showsRest, "rest"},
    };
    for (const auto &part : parts)
        if (part.first)
            shown << QString::fromLatin1(part.second);
    return shown.join(QLatin1Char(' '));
}

// Each step of an import: which regions show, and the stage heading over them (none in the
// first-run setup, none over the source choice or what arrived).
TEST_F(ImportPageSpecTest, EachStateShowsItsRegionsUnderItsHeading)
{
    using Reach = std::function<void(ImportPageSpecTest &, ImportViewModel &)>;
    const Reach reviewFiles = [](ImportPageSpecTest &t, ImportViewModel &m) { t.readFiles(m); };
    // Leaves its mutations in the queue, since nothing sends them; the loop below clears the queue
    // before the next model is made.
    const Reach running = [](ImportPageSpecTest &t, ImportViewModel &m) {
        t.readFiles(m);
        m.run().startImport();
        ASSERT_TRUE(m.run().running());
    };
    const Reach completed = [](ImportPageSpecTest &t, ImportViewModel &m) {
        t.readFiles(m);
        m.run().startImport();
        t.finishRun(m);
    };
    // One state of the page. When heading is false the title, subtitle and back columns are not
    // read, and the expected stage is a default ImportStageSpec. An empty reach leaves the model
    // as it was built.
    struct Case {
        const char *name;
        Reach reach;
        bool onboarding;
        const char *regions;
        bool heading;
        const char *title;
        std::optional<QString> subtitle;
        bool back;
    };
    const Case cases[] = {
        {"sources", {}, false, "source rest", false, "", std::nullopt, false},
        {"sources in the setup", {}, true, "source rest", false, "", std::nullopt, false},
        {"files", [](ImportPageSpecTest &, ImportViewModel &m) { m.selectSource(Source::files); }, false, "access rest", true,
         "Choose files to import", std::nullopt, true},
        {"files in the setup", [](ImportPageSpecTest &, ImportViewModel &m) { m.selectSource(Source::files); }, true, "access rest",
         false, "", std::nullopt, false},
        {"vault", [](ImportPageSpecTest &, ImportViewModel &m) { m.selectSource(Source::obsidian); }, false, "access rest", true,
         "Choose your vault", std::nullopt, true},
        {"Notion by export", [](ImportPageSpecTest &, ImportViewModel &m) { m.selectSource(Source::notion); }, false, "access rest",
         true, "Import from Notion", std::nullopt, true},
        {"Notion connected",
         [](ImportPageSpecTest &t, ImportViewModel &m) {
             // The offer comes first: with it the same source is headed "Connect Notion", without
             // it "Import from Notion".
             t.offerConnections(m);
             m.selectSource(Source::notion);
         },
         false, "access rest", true, "Connect Notion", std::nullopt, true},
        {"notebooks", [](ImportPageSpecTest &t, ImportViewModel &m) { t.openDesktop(m, Source::notes); }, false, "scope rest", true,
         "Choose what to import", QStringLiteral("Gnote"), true},
        {"groups of read files", [](ImportPageSpecTest &t, ImportViewModel &m) { t.scopeFiles(m); }, false, "scope rest", true,
         "Choose what to import", QStringLiteral("Files and folders"), true},
        {"an error over the access step",
         [](ImportPageSpecTest &, ImportViewModel &m) {
             m.selectSource(Source::evernote);
             m.setMessage(QStringLiteral("That file is gone."));
         },
         false, "access rest", true, "Import from Evernote", std::nullopt, true},
        {"an error over the source choice",
         [](ImportPageSpecTest &, ImportViewModel &m) { m.setMessage(QStringLiteral("Import is unavailable.")); }, false,
         "message source rest", false, "", std::nullopt, false},
        {"review", reviewFiles, false, "review", true, "Review", QStringLiteral("Files and folders"), true},
        {"running", running, false, "review", true, "Review", QStringLiteral("Files and folders"), false},
        // The history waits for the source step: the card says what arrived.
        {"done", completed, false, "done rest", false, "", std::nullopt, false},
        {"after Done",
         [completed](ImportPageSpecTest &t, ImportViewModel &m) {
             // Finishing alone gives "done rest". Only after resetAfterCompletion do the source
             // choice and the history return, which gives "source history rest".
             completed(t, m);
             m.resetAfterCompletion();
         },
         false, "source history rest", false, "", std::nullopt, false},
        {"done in the setup", completed, true, "done rest", false, "", std::nullopt, false},
        {"an error over what arrived",
         [completed](ImportPageSpecTest &t, ImportViewModel &m) {
             completed(t, m);
             m.setMessage(QStringLiteral("Import is unavailable."));
         },
         false, "done rest", false, "", std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The "running" row leaves its import in the queue and the connected row leaves its
        // offers, and the next model would read both through its callbacks. The cache is not
        // cleared, so receipts from a finished row stay there for the rows after it.
        queue.clear();
        offered.clear();
        ImportViewModel model(environment());
        if (c.reach)
            c.reach(*this, model);
        const ImportPageSpec page = ImportPageSpec::make(model, c.onboarding);
        EXPECT_EQ(regions(page), QString::fromLatin1(c.regions));
        ImportStageSpec stage;
        // The expected stage starts from defaults and is filled only for rows with a heading.
        // Because whole structs are compared, a row without a heading also proves that no title,
        // source or Back is set.
        if (c.heading) {
            stage.shown = true;
            stage.source = model.source();
            stage.title = QString::fromUtf8(c.title);
            stage.subtitle = c.subtitle;
            stage.backEnabled = c.back;
        }
        EXPECT_EQ(ImportStageSpec::make(model, c.onboarding), stage);
    }
}

// Back waits while a source is still being read: going back then would drop what it brings.
TEST_F(ImportPageSpecTest, BackWaitsWhileASourceLoads)
{
    ImportViewModel::Environment env = environment();
    // Starts with no permits, so acquire blocks the listing until the test releases it. The
    // pointer is shared so that a listing still running keeps the semaphore alive.
    auto gate = std::make_shared<QSemaphore>();
    // Its own copy: a second listing may still run on the pool when the test ends.
    env.desktopNotebooks = [gate, books = notebooks]() -> std::vector<DesktopNotebook> {
        gate->acquire();
        return books;
    };
    ImportViewModel model(std::move(env));
    model.selectSource(Source::notes);
    model.desktop().refreshDesktopAccess();
    ASSERT_TRUE(model.desktop().checking());
    // Shows that changing the source is allowed in itself, so it is the running check alone that
    // turns Back off in the next expectation.
    ASSERT_TRUE(model.canChangeSource());
    EXPECT_FALSE(ImportStageSpec::make(model, false).backEnabled);
    // Each listing takes one permit and more than one may have started, so four are released at
    // once. A permit too many does no harm, while one too few would leave a worker blocked and
    // waitForDone would not return.
    gate->release(4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.desktop().checking(); }, 3000));
    // Waits for the workers still on the pool, so none of them runs on into the next test.
    QThreadPool::globalInstance()->waitForDone();
}

// The first-run setup's own heading row: the source's picture and name only over its steps.
TEST_F(ImportPageSpecTest, TheSetupHeadingFollowsTheStep)
{
    using Reach = std::function<void(ImportPageSpecTest &, ImportViewModel &)>;
    struct Case {
        const char *name;
        Reach reach;
        // Kept apart from the title because the two differ at the end: in the "done" row the title
        // is back to "Import your notes and tasks" with no glyph, yet the model is no longer
        // choosing a source.
        bool choosing;
        const char *title;
        std::optional<Source> glyph;
        std::optional<QString> subtitle;
    };
    const Case cases[] = {
        {"sources", {}, true, "Import your notes and tasks", std::nullopt, std::nullopt},
        {"files", [](ImportPageSpecTest &, ImportViewModel &m) { m.selectSource(Source::files); }, false, "Choose files to import",
         Source::files, std::nullopt},
        {"scope", [](ImportPageSpecTest &t, ImportViewModel &m) { t.scopeFiles(m); }, false, "Choose what to import", Source::files,
         QStringLiteral("Files and folders")},
        {"review", [](ImportPageSpecTest &t, ImportViewModel &m) { t.readFiles(m); }, false, "Review", Source::files,
         QStringLiteral("Files and folders")},
        {"done",
         [](ImportPageSpecTest &t, ImportViewModel &m) {
             t.readFiles(m);
             m.run().startImport();
             t.finishRun(m);
         },
         false, "Import your notes and tasks", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The "done" row starts an import through the same queue, so each model begins with an
        // empty one.
        queue.clear();
        ImportViewModel model(environment());
        if (c.reach)
            c.reach(*this, model);
        EXPECT_EQ(ImportSetupHeading::choosingSource(model), c.choosing);
        EXPECT_EQ(ImportSetupHeading::title(model), QString::fromUtf8(c.title));
        EXPECT_EQ(ImportSetupHeading::glyphSource(model), c.glyph);
        EXPECT_EQ(ImportSetupHeading::subtitle(model), c.subtitle);
    }
}

// The access step of each source: which texts it says and its one way in; nothing can be
// pressed while the files are read.
TEST_F(ImportPageSpecTest, TheAccessStepOffersEachSourcesWayIn)
{
    struct Case {
        const char *name;
        Source source;
        bool refused;     // the desktop store does not answer
        bool offered;     // the service offers the connection
        const char *texts;
        const char *ways;
    };
    const Case cases[] = {
        {"files", Source::files, false, false, "explanation", "formats files:Choose files\u2026 folder"},
        {"vault", Source::obsidian, false, false, "explanation", "vault"},
        {"Bear", Source::bear, false, false, "explanation guide note", "files:Choose files\u2026 folder"},
        {"Evernote", Source::evernote, false, false, "explanation guide trademark", "files:Choose file\u2026"},
        {"Notion by export", Source::notion, false, false, "explanation guide trademark", "files:Choose file\u2026"},
        {"Todoist by export", Source::todoist, false, false, "explanation guide trademark", "files:Choose file\u2026"},
        {"Notion connected", Source::notion, false, true, "explanation note", "connect"},
        {"Todoist connected", Source::todoist, false, true, "explanation note", "connect"},
        {"Gnote", Source::notes, false, false, "title explanation note", "continue"},
        {"Gnote not answering", Source::notes, true, false, "title explanation", "retry"},
        {"task lists", Source::reminders, false, false, "title explanation note", "continue"},
        {"task lists not answering", Source::reminders, true, false, "title explanation", "retry"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Assigned for each row, so a refusal from the row before does not carry over to one where
        // the store answers.
        desktopRefusal = c.refused ? std::optional<QString>(QStringLiteral("The store didn\u2019t answer.")) : std::nullopt;
        offered.clear();
        ImportViewModel model(environment());
        if (c.offered)
            offerConnections(model);
        model.selectSource(c.source);
        // Selecting the source is not enough to learn of a refusal here: the check is started and
        // the test waits for its answer. Without the wait the spec could still be the one for a
        // store that has not been asked.
        if (c.refused) {
            model.desktop().checkDesktopAccess();
            ASSERT_TRUE(QTest::qWaitFor([&] { return model.desktop().accessDenied(); }, 3000));
        }
        const ImportAccessSpec spec = ImportAccessSpec::make(model);
        QStringList texts;
        // A guide counts only when its source has an address, since the link shows nothing
        // otherwise. The vault row expects no guide although Obsidian has an address, so there the
        // spec itself leaves it out.
        const std::optional<QString> guide =
            spec.guide && GuidedImportGuideLink::address(*spec.guide) ? std::optional(GuidedImportGuideLink::title(*spec.guide)) : std::nullopt;
        for (const auto &[text, name] : {std::pair{spec.title, "title"}, std::pair{spec.explanation, "explanation"}, std::pair{guide, "guide"},
                                         std::pair{spec.note, "note"}, std::pair{spec.trademark, "trademark"}})
            if (text) {
                EXPECT_FALSE(text->isEmpty()) << name;
                texts << QString::fromLatin1(name);
            }
        EXPECT_EQ(texts.join(QLatin1Char(' ')), QString::fromLatin1(c.texts));
        QStringList ways;
        if (spec.showsFormats)
            ways << QStringLiteral("formats");
        if (spec.showsChooseFiles)
            ways << QStringLiteral("files:") + spec.chooseFilesTitle;
        for (const auto &[shown, name] : {std::pair{spec.showsChooseFolder, "folder"}, std::pair{spec.showsChooseVault, "vault"},
                                          std::pair{spec.showsConnect, "connect"}, std::pair{spec.showsContinue, "continue"},
                                          std::pair{spec.showsRetry, "retry"}})
            if (shown)
                ways << QString::fromLatin1(name);
        // Read as UTF-8 because of the ellipsis in the button titles; Latin-1 would turn its bytes
        // into several other characters. The texts column is plain ASCII, so Latin-1 does for it.
        EXPECT_EQ(ways.join(QLatin1Char(' ')), QString::fromUtf8(c.ways));
        EXPECT_TRUE(spec.actionsEnabled);
        if (c.refused)
            EXPECT_EQ(spec.explanation, QStringLiteral("The store didn\u2019t answer.")) << "the store's own words say what to do";
    }
    // The last row of the table refuses, so the refusal is taken back before the fixture is used
    // again.
    desktopRefusal.reset();
    ImportViewModel model(environment());
    model.selectSource(Source::files);
    model.readFiles({QStringLiteral("/x")}, false);
    // Looked at straight after readFiles, before the event loop has run, so the read cannot have
    // been delivered yet.
    EXPECT_FALSE(ImportAccessSpec::make(model).actionsEnabled) << "not while the files are read";
    // Lets the read finish before the test goes on to the signed-out model.
    waitIdle(model);

    // Nobody signed in: the step's way in waits for an account.
    account.reset();
    ImportViewModel signedOut(environment());
    signedOut.selectSource(Source::evernote);
    EXPECT_FALSE(ImportAccessSpec::make(signedOut).actionsEnabled);
}

// The scope's rows follow the search; Select all speaks for what is shown, the count for all.
TEST_F(ImportPageSpecTest, TheScopeListsWhatTheSearchShows)
{
    // The third value is the account a list belongs to. The search looks there too: "home" is in
    // no list name, yet it finds Errands and Groceries.
    notebooks = {{QStringLiteral("a"), QStringLiteral("Errands"), QStringLiteral("Home")},
                 {QStringLiteral("b"), QStringLiteral("Groceries"), QStringLiteral("Home")},
                 {QStringLiteral("c"), QStringLiteral("Launch"), QStringLiteral("Work")}};
    ImportViewModel model(environment());
    openDesktop(model, Source::reminders);
    // The all and some columns speak of the rows shown, the count of every choice. With "work"
    // typed and a and b chosen, only c is shown: the title is "Select results", all and some are
    // false, and the count still reads "2 of 3 selected".
    struct Case {
        const char *query;
        QSet<QString> chosen;
        QStringList ids;
        const char *selection;
        // When all is true some is true as well, so a check box has to look at all first. With no
        // rows shown both are false.
        bool all, some;
        const char *count;
        bool empty;
    };
    const Case cases[] = {
        {"", {}, {"a", "b", "c"}, "Select all", false, false, "0 of 3 selected", false},
        {"", {"a"}, {"a", "b", "c"}, "Select all", false, true, "1 of 3 selected", false},
        {"", {"a", "b", "c"}, {"a", "b", "c"}, "Deselect all", true, true, "3 of 3 selected", false},
        {"home", {"a"}, {"a", "b"}, "Select results", false, true, "1 of 3 selected", false},
        {"home", {"a", "b"}, {"a", "b"}, "Deselect results", true, true, "2 of 3 selected", false},
        {"work", {"a", "b"}, {"c"}, "Select results", false, false, "2 of 3 selected", false},
        {"zzz", {"a"}, {}, "Select results", false, false, "1 of 3 selected", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        // The model keeps its choices from row to row, and setNotebooksChosen adds or removes the
        // given ids without replacing the set. Everything is therefore taken out before the row's
        // own choice goes in.
        model.scopeStep().setNotebooksChosen({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, false);
        model.scopeStep().setNotebooksChosen(c.chosen, true);
        const ImportScopeSpec spec = ImportScopeSpec::make(model, QString::fromLatin1(c.query));
        QStringList ids;
        for (const ImportScopeSpec::Row &row : spec.rows) {
            ids << row.id;
            EXPECT_EQ(row.chosen, c.chosen.contains(row.id)) << row.id.toStdString();
        }
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(spec.selectionTitle, QString::fromLatin1(c.selection));
        // With nothing shown there is nothing to select, so the "zzz" row has the button disabled
        // although one list is still chosen.
        EXPECT_EQ(spec.selectionEnabled, !c.ids.isEmpty());
        EXPECT_EQ(spec.allSelected, c.all);
        EXPECT_EQ(spec.someSelected, c.some);
        EXPECT_EQ(spec.count, QString::fromLatin1(c.count));
        EXPECT_EQ(spec.showsEmpty, c.empty);
        EXPECT_EQ(spec.emptyText, QStringLiteral("No matching items"));
        // Three choices at 88 each make 264, even for "zzz", where no row is shown; the list does
        // not jump while someone types.
        EXPECT_EQ(spec.listHeight, 264) << "the height follows every choice, not the shown ones";
    }
    const ImportScopeSpec all = ImportScopeSpec::make(model, QString());
    // An ASSERT, because the rows are indexed next and a shorter list would be read past its end.
    ASSERT_EQ(all.rows.size(), 3u);
    // A task list reads as its name with its account under it; a list is no item of a kind, so
    // neither a kind word nor the checklist symbol goes with it.
    EXPECT_EQ(all.rows[0].title, QStringLiteral("Errands"));
    EXPECT_EQ(all.rows[0].context, QStringLiteral("Home"));
    EXPECT_EQ(all.rows[0].spoken, QStringLiteral("Errands, Home"));
    EXPECT_FALSE(all.rows[0].task);
    EXPECT_TRUE(all.rows[0].enabled);
    EXPECT_TRUE(all.showsIncludeCompleted) << "task lists come with or without their completed tasks";
    EXPECT_TRUE(all.controlsEnabled);

    // Notebooks: no task symbol, no completed tasks to include; none at all says so.
    notebooks = {{QStringLiteral("w"), QStringLiteral("Work")}};
    // A new model, since the first one holds the listing it read before notebooks changed.
    ImportViewModel notes(environment());
    openDesktop(notes, Source::notes);
    const ImportScopeSpec notebook = ImportScopeSpec::make(notes, QString());
    ASSERT_EQ(notebook.rows.size(), 1u);
    EXPECT_EQ(notebook.rows[0].title, QStringLiteral("Work"));
    EXPECT_TRUE(notebook.rows[0].context.isEmpty());
    EXPECT_EQ(notebook.rows[0].spoken, QStringLiteral("Work"));
    EXPECT_FALSE(notebook.rows[0].task);
    EXPECT_FALSE(notebook.showsIncludeCompleted);
    EXPECT_EQ(notebook.listHeight, 100);
    // This model has had no source opened and no search typed, so its text speaks of nothing
    // found. A listing that has choices gives "No matching items" instead.
    EXPECT_EQ(ImportScopeSpec::make(ImportViewModel(environment()), QString()).emptyText, QStringLiteral("No notes or tasks found"));
}

// The desktop's notes or task lists answer with nothing: the scope says so and offers "Refresh"
// in place of Review, which asks them again; once they list something, Review is back.
TEST_F(ImportPageSpecTest, AnEmptyDesktopListingOffersRefresh)
{
    for (const Source source : {Source::notes, Source::reminders}) {
        SCOPED_TRACE(int(source));
        // The previous pass leaves "Work" in the list, so it is emptied again before the next
        // source is opened.
        notebooks.clear();
        ImportViewModel model(environment());
        openDesktop(model, source);
        ImportScopeSpec spec = ImportScopeSpec::make(model, QString());
        EXPECT_TRUE(spec.refreshes);
        EXPECT_TRUE(spec.refreshEnabled);
        EXPECT_FALSE(spec.offersOtherSource);
        EXPECT_FALSE(model.canReview());
        EXPECT_TRUE(model.message().has_value()) << "the step says what it found";

        notebooks = {{QStringLiteral("w"), QStringLiteral("Work")}};
        // Asks the same listing again on the same model. The callback reads notebooks afresh, so
        // it now finds "Work".
        source == Source::notes ? model.desktop().openDesktopNotes() : model.desktop().openDesktopTaskLists();
        // The model is already on the scope step, so reaching that step would prove nothing. The
        // wait looks for listed notebooks as well as for the end of the read.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.busy() && !model.scopeStep().notebooks().empty(); }, 5000));
        spec = ImportScopeSpec::make(model, QString());
        EXPECT_FALSE(spec.refreshes);
        // Nothing was chosen by the test, so a listing with content is enough to go on to the
        // review, unlike the groups of read files, which have to be chosen first.
        EXPECT_TRUE(spec.reviewEnabled);

        // Another source lists nothing of its own: no Refresh carried over.
        model.selectSource(Source::files);
        EXPECT_FALSE(ImportScopeSpec::make(model, QString()).refreshes);
    }
    // Without an account the button stays but cannot ask.
    notebooks.clear();
    ImportViewModel model(environment());
    // The listing is opened while the account is still there; only afterwards is it taken away,
    // which leaves an empty scope with its button and nobody to ask for.
    openDesktop(model, Source::notes);
    account.reset();
    EXPECT_FALSE(ImportScopeSpec::make(model, QString()).refreshEnabled);
}

// The heights fit 88 for each choice, kept between 100 and 480. One choice would be 88 and is
// raised to 100, two give 176, five give 440, and six would be 528 and are cut to 480. No choices
// at all still get the lower limit.
TEST_F(ImportPageSpecTest, TheScopeListIsAsTallAsItsChoicesWithinLimits)
{
    const std::pair<std::size_t, int> cases[] = {{0, 100}, {1, 100}, {2, 176}, {5, 440}, {6, 480}, {500, 480}};
    for (const auto &[choices, height] : cases)
        EXPECT_EQ(ImportScopeSpec::listHeightFor(choices), height) << choices;
}

// Read files: their groups on the scope step, none chosen at first, each with its count; the
// review waits for a choice; tasks choose where they go there too.
TEST_F(ImportPageSpecTest, TheScopeOfReadFilesListsTheirGroupsAndWhereTasksGo)
{
    // Home holds two open tasks and Work one open and one completed. That makes two groups, and
    // the completed task is what moves Work's count from "1 item" to "2 items" later on.
    ImportCandidate done = candidate(QStringLiteral("w2"), "task", QStringLiteral("Work"));
    done.item.completed = true;
    read = {candidate(QStringLiteral("h1"), "task", QStringLiteral("Home")), candidate(QStringLiteral("h2"), "task", QStringLiteral("Home")),
            candidate(QStringLiteral("w1"), "task", QStringLiteral("Work")), done};
    ImportViewModel model(environment());
    scopeFiles(model);
    ImportScopeSpec spec = ImportScopeSpec::make(model, QString());
    ASSERT_EQ(spec.rows.size(), 2u);
    EXPECT_EQ(spec.rows[0].title, QStringLiteral("Home"));
    EXPECT_EQ(spec.rows[0].count, QStringLiteral("2 items"));
    EXPECT_EQ(spec.rows[1].count, QStringLiteral("1 item")) << "the completed task counts only once asked for";
    EXPECT_TRUE(spec.rows[0].task);
    // A group of read files does start with its kind, unlike a desktop task list, which is spoken
    // as its name and account.
    EXPECT_EQ(spec.rows[0].spoken, QStringLiteral("Task, Home"));
    EXPECT_FALSE(spec.rows[0].chosen || spec.rows[1].chosen) << "nothing is chosen for the files at first";
    EXPECT_EQ(spec.count, QStringLiteral("0 of 2 selected"));
    EXPECT_EQ(spec.selectionTitle, QStringLiteral("Select all"));
    EXPECT_EQ(spec.listHeight, 176);
    EXPECT_TRUE(spec.showsIncludeCompleted) << "a file's tasks come with or without their completed ones";
    EXPECT_FALSE(spec.includeCompleted);
    EXPECT_TRUE(spec.showsOrganization);
    EXPECT_EQ(spec.reviewTitle, QStringLiteral("Review import"));
    EXPECT_FALSE(spec.reviewEnabled) << "nothing chosen, nothing to review";

    model.scopeStep().setCompletedTasksIncluded(true);
    spec = ImportScopeSpec::make(model, QString());
    EXPECT_EQ(spec.rows[1].count, QStringLiteral("2 items"));
    EXPECT_TRUE(spec.includeCompleted);

    // selectableShown turns the search into the ids it shows: "wor" matches Work only, whatever
    // the case. Home therefore stays unchosen.
    model.scopeStep().setStepChoices(ImportScopeSpec::selectableShown(model, QStringLiteral("wor")), true);
    spec = ImportScopeSpec::make(model, QString());
    EXPECT_FALSE(spec.rows[0].chosen);
    EXPECT_TRUE(spec.rows[1].chosen) << "select results takes only what the search shows";
    EXPECT_EQ(spec.count, QStringLiteral("1 of 2 selected"));
    // The two counts differ in unit: one of the two groups is chosen, and that group holds two
    // tasks now that the completed one is included.
    EXPECT_EQ(spec.reviewTitle, QStringLiteral("Review 2 tasks")) << "Review names the items the chosen groups hold";
    EXPECT_TRUE(spec.reviewEnabled);

    // One destination for all tasks needs a name, so this turns the warning on and the review off
    // until setDestinationName fills it in.
    model.scopeStep().setSingleDestination(true);
    spec = ImportScopeSpec::make(model, QString());
    EXPECT_TRUE(spec.singleDestination);
    EXPECT_TRUE(spec.showsDestinationWarning) << "one list needs its name";
    EXPECT_FALSE(spec.reviewEnabled) << "not on to the review without it";
    const QString oneHint = spec.destinationHint;
    model.scopeStep().setDestinationName(QStringLiteral("Errands"));
    spec = ImportScopeSpec::make(model, QString());
    EXPECT_EQ(spec.destinationName, QStringLiteral("Errands"));
    EXPECT_FALSE(spec.showsDestinationWarning);
    EXPECT_TRUE(spec.reviewEnabled);
    // Switched off to compare the hints and then on again. The name typed before survives this,
    // since the plan below still has "Errands".
    model.scopeStep().setSingleDestination(false);
    EXPECT_NE(ImportScopeSpec::make(model, QString()).destinationHint, oneHint) << "the hint says where the tasks go";
    model.scopeStep().setSingleDestination(true);

    model.prepareReview();
    ASSERT_EQ(model.step(), GuidedImportStep::review);
    ASSERT_EQ(model.review().plannedCandidates().size(), 2u) << "the review holds the chosen group's tasks only";
    EXPECT_TRUE(model.draft()->selected.isEmpty()) << "a first review starts with nothing chosen";
    EXPECT_TRUE(model.plan()->singleDestination);
    EXPECT_EQ(model.plan()->destination, QStringLiteral("Errands"));
    // Takes one of the two planned tasks, so that a selection kept later (one) can be told from
    // one reset to nothing or to everything.
    model.review().setSelected({model.review().plannedCandidates()[0]->item.id}, true);

    // Back to the scope: the groups as chosen; on to the review again: its choices kept.
    ASSERT_TRUE(model.canShowScope());
    model.showScope();
    EXPECT_EQ(model.step(), GuidedImportStep::scope);
    // Going back moves the plan's own step as well as the model's, so the two agree about where
    // the import stands.
    EXPECT_EQ(model.plan()->step, GuidedImportStep::scope);
    EXPECT_TRUE(ImportScopeSpec::make(model, QString()).rows[1].chosen);
    model.prepareReview();
    ASSERT_EQ(model.step(), GuidedImportStep::review);
    // Still the one task chosen earlier: a second prepareReview for the same groups keeps the
    // selection, where the first one started empty.
    EXPECT_EQ(model.draft()->selected.size(), 1);

    model.run().startImport();
    ASSERT_TRUE(model.run().running());
    EXPECT_FALSE(model.canShowScope()) << "nothing changes once the import is sent";

    // Notes and tasks read together: where tasks go is asked once only task groups are chosen.
    read = {candidate(QStringLiteral("a.md"), "note"), candidate(QStringLiteral("t1"), "task", QStringLiteral("Home"))};
    ImportViewModel mixed(environment());
    scopeFiles(mixed);
    EXPECT_FALSE(ImportScopeSpec::make(mixed, QString()).showsOrganization);
    // Group ids are not known in advance, so the task group is found by its kind.
    QString taskGroup;
    for (const auto &choice : mixed.scopeStep().scopeChoices())
        if (choice.kind == QLatin1String("task"))
            taskGroup = choice.id;
    mixed.scopeStep().setStepChoices({taskGroup}, true);
    EXPECT_TRUE(ImportScopeSpec::make(mixed, QString()).showsOrganization);
    mixed.scopeStep().setSingleDestination(true);
    mixed.scopeStep().setDestinationName(QStringLiteral("Inbox"));
    mixed.prepareReview();
    ASSERT_EQ(mixed.step(), GuidedImportStep::review);
    EXPECT_TRUE(mixed.plan()->singleDestination);
    EXPECT_EQ(mixed.plan()->destination, QStringLiteral("Inbox"));

    // Notes alone: no list to choose, no completed tasks.
    read = {candidate(QStringLiteral("a.md"), "note"), candidate(QStringLiteral("b.md"), "note")};
    ImportViewModel notes(environment());
    scopeFiles(notes);
    spec = ImportScopeSpec::make(notes, QString());
    ASSERT_EQ(spec.rows.size(), 1u);
    EXPECT_EQ(spec.rows[0].count, QStringLiteral("2 items"));
    // Only the part before the first comma is compared, so the test fixes the kind word and leaves
    // the rest of the spoken text open.
    EXPECT_EQ(spec.rows[0].spoken.section(QStringLiteral(", "), 0, 0), QStringLiteral("Note"));
    EXPECT_FALSE(spec.showsOrganization);
    EXPECT_FALSE(spec.showsIncludeCompleted);
}

// A Bear export is chosen note by note: its notes are the scope's rows with their tags, the
// selection is the draft's, and the review opens with the notes chosen there.
TEST_F(ImportPageSpecTest, ABearExportIsChosenNoteByNote)
{
    // Three notes for three cases: one with tags, one plain, and one that is blocked and so cannot
    // be chosen.
    ImportCandidate tagged = candidate(QStringLiteral("a.md"), "note");
    tagged.item.tags = {QStringLiteral("work"), QStringLiteral("ideas")};
    ImportCandidate broken = candidate(QStringLiteral("c.md"), "note");
    broken.blocked = true;
    read = {tagged, candidate(QStringLiteral("b.md"), "note"), broken};
    ImportViewModel model(environment());
    // Chosen before the read, as the source is what makes the scope list notes in place of groups.
    model.selectSource(GuidedImportSource::bear);
    scopeFiles(model);
    ASSERT_EQ(model.draft()->candidates.size(), 3u);
    const QString a = model.draft()->candidates[0].item.id, b = model.draft()->candidates[1].item.id,
                  c = model.draft()->candidates[2].item.id;

    ImportScopeSpec spec = ImportScopeSpec::make(model, QString());
    ASSERT_EQ(spec.rows.size(), 3u) << "one row a note, not one a group";
    EXPECT_EQ(spec.rows[0].id, a);
    EXPECT_EQ(spec.rows[0].title, QStringLiteral("Title a.md"));
    EXPECT_EQ(spec.rows[0].context, QStringLiteral("work, ideas"));
    EXPECT_EQ(spec.rows[0].spoken, QStringLiteral("Title a.md, work, ideas"));
    EXPECT_EQ(spec.rows[1].title, QStringLiteral("Title b.md"));
    EXPECT_FALSE(spec.rows[0].count.has_value());
    EXPECT_TRUE(spec.rows[0].chosen && spec.rows[1].chosen) << "the export's notes start chosen";
    EXPECT_FALSE(spec.rows[2].enabled || spec.rows[2].chosen) << "a note that cannot be imported is not offered";
    // The blocked note counts in the total but not in the selection, hence two of three while the
    // review button says "Review 2 notes".
    EXPECT_EQ(spec.count, QStringLiteral("2 of 3 selected"));
    EXPECT_EQ(spec.reviewTitle, QStringLiteral("Review 2 notes"));
    EXPECT_TRUE(spec.reviewEnabled);
    EXPECT_EQ(ImportScopeSpec::selectableShown(model, QString()), (QSet<QString>{a, b}));
    EXPECT_EQ(ImportScopeSpec::selectableShown(model, QStringLiteral("IDEAS")), QSet<QString>{a}) << "the tags are searched";

    // For this source setStepChoices writes straight to the draft's selection, so there is no
    // separate set of groups to keep in step with it.
    model.scopeStep().setStepChoices({b}, false);
    EXPECT_EQ(model.draft()->selected, QSet<QString>{a});
    spec = ImportScopeSpec::make(model, QString());
    EXPECT_EQ(spec.reviewTitle, QStringLiteral("Review 1 note"));
    model.scopeStep().setStepChoices({a}, false);
    EXPECT_FALSE(ImportScopeSpec::make(model, QString()).reviewEnabled) << "nothing chosen, nothing to review";
    // The blocked note is asked for together with a and silently left out, so the selection is a
    // alone.
    model.scopeStep().setStepChoices({a, c}, true);
    EXPECT_EQ(model.draft()->selected, QSet<QString>{a});

    model.prepareReview();
    ASSERT_EQ(model.step(), GuidedImportStep::review);
    EXPECT_EQ(model.draft()->selected, QSet<QString>{a}) << "the review keeps the notes chosen on the scope";
    // The review holds all three notes, with the unchosen and the blocked one among them; what was
    // chosen on the scope decides the selection and not the list.
    EXPECT_EQ(model.review().plannedCandidates().size(), 3u);
    // Adds a note on the review, so the scope has to show a choice it did not make itself: both
    // steps work on the same selection.
    model.review().setSelected({b}, true);
    ASSERT_TRUE(model.canShowScope());
    model.showScope();
    spec = ImportScopeSpec::make(model, QString());
    EXPECT_TRUE(spec.rows[0].chosen && spec.rows[1].chosen) << "back on the scope, the review's choices show";
    model.prepareReview();
    // The choice made on the review also survives the way back through the scope.
    EXPECT_EQ(model.draft()->selected, (QSet<QString>{a, b}));
}

// The running import's line counts what was handled of all that was sent; a failed part offers
// Try Again.
TEST_F(ImportPageSpecTest, TheRunLineCountsAndOffersTryAgainForAFailedPart)
{
    ImportViewModel model(environment());
    EXPECT_EQ(ImportRunSpec::make(model), ImportRunSpec()) << "nothing running, nothing shown";
    readFiles(model);
    // Still at the review with nothing sent, so the line stays hidden until startImport.
    EXPECT_FALSE(ImportRunSpec::make(model).shown);
    model.run().startImport();
    ASSERT_TRUE(model.run().running());
    ImportRunSpec spec = ImportRunSpec::make(model);
    EXPECT_TRUE(spec.shown);
    // Compares only the end of the text. The two default notes are the total, and with no receipt
    // in the cache none of them counts as handled.
    EXPECT_TRUE(spec.status.endsWith(QStringLiteral("0 of 2 handled"))) << spec.status.toStdString();
    EXPECT_TRUE(spec.cancelEnabled);
    EXPECT_FALSE(spec.showsRetry);

    ASSERT_FALSE(queue.empty());
    // The failure is filed under the batch of the first queued part, the id failureRead looks it
    // up by. The part stays in the queue, so the next finishImportIfComplete does not close the
    // run and the line can offer a retry.
    failures[queue.front().batchID] = QStringLiteral("refused");
    model.run().finishImportIfComplete();
    spec = ImportRunSpec::make(model);
    EXPECT_TRUE(spec.showsRetry);
}

// The footer's status follows the run: reading, then each stage of the queued import with its
// counter, bar and caption; a failed part's text replaces the caption; a message when idle.
TEST_F(ImportPageSpecTest, TheFooterStatusFollowsTheRunStage)
{
    using Kind = GuidedImportFooterStatus::Kind;
    using Bar = GuidedImportFooterStatus::Bar;
    ImportViewModel model(environment());
    EXPECT_EQ(GuidedImportFooterStatus::make(model), GuidedImportFooterStatus()) << "nothing to tell";

    model.readFiles({QStringLiteral("/x")}, false);
    // The read has begun and its result cannot arrive before the event loop runs, so the status
    // below is that of a read under way with no draft.
    ASSERT_TRUE(model.busy());
    GuidedImportFooterStatus status = GuidedImportFooterStatus::make(model);
    EXPECT_EQ(status.kind, Kind::progress);
    EXPECT_TRUE(status.present);
    EXPECT_EQ(status.stageTitle, QStringLiteral("Preparing your import"));
    EXPECT_EQ(status.bar, Bar::indeterminate);
    EXPECT_EQ(status.counter, std::nullopt) << "no counter before anything is queued";
    EXPECT_EQ(status.counterLabel, QString()) << "no draft yet";
    EXPECT_EQ(status.caption, std::nullopt);
    waitIdle(model);

    model.setMessage(QStringLiteral("Some files were skipped."));
    status = GuidedImportFooterStatus::make(model);
    EXPECT_EQ(status.kind, Kind::message);
    EXPECT_TRUE(status.present);
    EXPECT_EQ(status.message, QStringLiteral("Some files were skipped."));
    // Cleared so that the statuses from here on come from the run alone.
    model.setMessage(std::nullopt);

    readFiles(model);
    model.run().startImport();
    ASSERT_FALSE(queue.empty());
    // The part is queued, and activity names no batch and is not waiting, which reads as "Queued".
    // The counter is there already, while the bar waits until something is being sent.
    status = GuidedImportFooterStatus::make(model);
    EXPECT_EQ(status.kind, Kind::progress);
    EXPECT_EQ(status.stageTitle, QStringLiteral("Queued"));
    EXPECT_EQ(status.counter, QStringLiteral("0 / 2"));
    EXPECT_EQ(status.counterLabel, QStringLiteral("0 of 2 items processed"));
    EXPECT_EQ(status.bar, Bar::none);
    EXPECT_EQ(status.caption, QStringLiteral("Your import is saved and waiting to start."));

    activity.waiting = true;
    status = GuidedImportFooterStatus::make(model);
    EXPECT_EQ(status.stageTitle, QStringLiteral("Waiting for connection"));
    EXPECT_EQ(status.caption, QStringLiteral("Your import is saved. It will continue when the connection returns."));

    // One item handled while the import's part is sent.
    activity = {queue.front().batchID, false};
    // A receipt in state "running" with one item imported, under the same account and batch key
    // that finishRun uses. One of two handled gives the counter "1 / 2" and a bar at 1 of 2.
    cache.replace(R"({"id":"r","label":"notes.zip","state":"running","created_at":"2026-01-01T00:00:00Z","items":[],"counts":{"imported":1}})",
                  ReadCache::Kind::importReceipt, *account + queue.front().batchID);
    status = GuidedImportFooterStatus::make(model);
    EXPECT_EQ(status.stageTitle, QStringLiteral("Importing\u2026"));
    EXPECT_EQ(status.counter, QStringLiteral("1 / 2"));
    EXPECT_EQ(status.bar, Bar::determinate);
    EXPECT_EQ(status.barValue, 1);
    EXPECT_EQ(status.barTotal, 2);
    EXPECT_EQ(status.caption, std::nullopt);

    // activity still names this batch and its receipt still says one item, but the failure takes
    // precedence: the stage becomes "Needs attention" and the bar goes away.
    failures[queue.front().batchID] = QStringLiteral("The service refused this part.");
    status = GuidedImportFooterStatus::make(model);
    EXPECT_EQ(status.stageTitle, QStringLiteral("Needs attention"));
    EXPECT_EQ(status.failure, QStringLiteral("The service refused this part."));
    EXPECT_EQ(status.caption, std::nullopt);
    EXPECT_EQ(status.bar, Bar::none);

    // Everything sent: the outbox holds nothing more, and the review's summary comes back.
    failures.clear();
    queue.clear();
    // finishImportIfComplete has not been called and activity still names the batch; with no
    // failure and an empty queue the status is a summary all the same.
    status = GuidedImportFooterStatus::make(model);
    EXPECT_EQ(status.kind, Kind::summary);
}

// At the review the footer sums up where the selection goes: a task import names its lists (two
// at most) and counts them past that; the short form counts categories and lists.
TEST_F(ImportPageSpecTest, TheFooterSummaryNamesTaskListsAndCountsDestinations)
{
    // A note's destination is read from its source metadata, where a task's comes from its list.
    const auto note = [](const char *key, const char *destination) {
        ImportCandidate c = candidate(QString::fromLatin1(key), "note");
        c.item.sourceMetadata[QStringLiteral("destination")] = QString::fromLatin1(destination);
        return c;
    };
    const auto blocked = [](ImportCandidate c) {
        c.blocked = true;
        return c;
    };
    // The long and the short summary are separate columns because one can be empty while the other
    // is not: notes give "2 note categories" in short form and nothing in the long one.
    struct Case {
        const char *what;
        std::vector<ImportCandidate> read;
        bool selectAll;
        const char *longSummary;
        const char *shortSummary;
    };
    // The rows show that lists are named in sorted order and counted once each: Work then Inbox
    // reads as Inbox before Work, and two tasks in A are one list. Three lists are past the limit
    // for names, so both forms give the count. For blocked items both forms carry the same
    // explanation.
    const Case cases[] = {
        {"two lists", {candidate("w.csv", "task", "Work"), candidate("i.csv", "task", "Inbox")}, true,
         "Tasks: Inbox \u00B7 Tasks: Work", "2 task lists"},
        {"three lists", {candidate("a.csv", "task", "A"), candidate("b.csv", "task", "B"), candidate("c.csv", "task", "C")}, true,
         "3 task lists", "3 task lists"},
        {"one list twice", {candidate("a.csv", "task", "A"), candidate("b.csv", "task", "A")}, true, "Tasks: A", "1 task list"},
        {"nothing selected", {candidate("a.csv", "task", "A")}, false, "", ""},
        {"notes", {note("a.md", "Work"), note("b.md", "Home"), note("c.md", "Work")}, true, "", "2 note categories"},
        {"all blocked", {blocked(candidate("a.md", "note")), blocked(candidate("b.md", "note"))}, true,
         "None of these items can be imported. Open their details or choose different content.",
         "None of these items can be imported. Open their details or choose different content."},
    };
    for (const Case &c : cases) {
        read = c.read;
        ImportViewModel model(environment());
        readFiles(model);
        // readFiles has just selected everything, so a row with nothing selected has to undo that
        // first.
        if (!c.selectAll) {
            QList<QString> all;
            for (const ImportCandidate &candidate : model.draft()->candidates)
                all.append(candidate.item.id);
            model.review().setSelected(all, false);
        }
        ASSERT_FALSE(model.review().selectionNotice()) << c.what;
        const GuidedImportFooterStatus status = GuidedImportFooterStatus::make(model);
        EXPECT_EQ(status.kind, GuidedImportFooterStatus::Kind::summary) << c.what;
        EXPECT_EQ(status.longSummary, QString::fromUtf8(c.longSummary)) << c.what;
        EXPECT_EQ(status.shortSummary, QString::fromUtf8(c.shortSummary)) << c.what;
        // Whether the footer is present follows the long summary alone. The notes row has a short
        // summary and still counts as not present, as its long one is empty.
        EXPECT_EQ(status.present, *c.longSummary != 0) << c.what;
    }
}

// The guide link names the source and points at its own https help page; sources read from this
// computer or from plain files have none, and the link then takes no space.
TEST(GuidedImportGuideLink, ASourceWithAGuideLinksItsHelpPageAndOthersShowNothing)
{
    using Source = GuidedImportSource;
    for (const Source source : {Source::notion, Source::bear, Source::obsidian, Source::evernote, Source::todoist}) {
        const std::optional<QUrl> page = GuidedImportGuideLink::address(source);
        ASSERT_TRUE(page) << int(source);
        EXPECT_EQ(page->scheme(), QStringLiteral("https"));
    }
    EXPECT_EQ(GuidedImportGuideLink::title(Source::evernote), QStringLiteral("View Evernote\u2019s guide"));
    EXPECT_EQ(GuidedImportGuideLink::title(Source::bear), QStringLiteral("View Bear\u2019s guide"));
    GuidedImportGuideLink link;
    link.setSource(Source::todoist);
    EXPECT_FALSE(link.isHidden());
    EXPECT_EQ(link.text(), QStringLiteral("View Todoist\u2019s guide"));
    for (const std::optional<Source> none : {std::optional(Source::notes), std::optional(Source::reminders), std::optional(Source::files),
                                             std::optional<Source>()}) {
        link.setSource(none);
        EXPECT_TRUE(link.isHidden());
        EXPECT_FALSE(link.shownAddress());
    }
}

} // namespace
} // namespace ostrel
