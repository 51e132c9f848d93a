#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Import/ImportFileReader.h"
#include "Ostrel/Import/ImportPage.h"
#include "Ostrel/Import/ImportViewModel.h"
#include "Ostrel/Shell/MeetingsSection.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Import/ImportCommand.h"
#include "OstrelKit/Import/ImportCSV.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <gtest/gtest.h>

#include <tuple>

namespace ostrel {
namespace {

const QString scope = QStringLiteral("account-1");

ImportCandidate candidate(const QString &key, const QString &kind, std::optional<QString> parent = std::nullopt,
                          bool blocked = false)
{
    ImportCandidate c;
    c.item = ImportItem::make(key, kind, QStringLiteral("Title ") + key, QStringLiteral("Body of ") + key);
    c.item.parentKey = std::move(parent);
    c.blocked = blocked;
    return c;
}

// The outbox and the reader, as the model sees them.
struct Fakes {
    std::optional<QString> scope = ostrel::scope;
    std::vector<SyncOp::ImportMutation> queue;
    QMap<QString, QString> failures; // by batch
    ImportViewModel::Activity activity;
    int enqueueFailures = 0;
    std::vector<std::pair<QSet<QString>, QString>> cancels;
    QStringList retried;
    QStringList discarded;
    std::function<ImportDraft(const QStringList &, const QString &, bool)> reader;
    QStringList readPaths;
    bool readVault = false;
    std::vector<std::pair<QString, std::size_t>> watched;       // batch, items
    std::vector<std::tuple<QString, std::size_t, QString>> recorded; // receipt, items, scope
};

class ImportViewModelTest : public ::testing::Test {
protected:
    test::TempFolder temp;
    ReadCache cache{temp.file(QStringLiteral("cache"))};
    std::shared_ptr<Fakes> fakes = std::make_shared<Fakes>();
    std::vector<ImportCandidate> candidates;

    ImportViewModel::Environment environment()
    {
        ImportViewModel::Environment env;
        auto f = fakes;
        env.scopeProvider = [f] { return f->scope; };
        env.pendingRead = [f] { return f->queue; };
        env.activityRead = [f] { return f->activity; };
        env.failureRead = [f](const SyncOp::ImportMutation &m) -> std::optional<QString> {
            if (f->failures.contains(m.batchID))
                return f->failures.value(m.batchID);
            return std::nullopt;
        };
        env.enqueueImports = [f](const std::vector<SyncOp::ImportMutation> &mutations) {
            if (f->enqueueFailures > 0) {
                --f->enqueueFailures;
                throw std::runtime_error("The outbox is busy.");
            }
            f->queue.insert(f->queue.end(), mutations.begin(), mutations.end());
        };
        env.cancelImports = [f](const QSet<QString> &ids, const QString &label) { f->cancels.push_back({ids, label}); };
        env.retryImport = [f](const QString &id) { f->retried << id; };
        env.readFiles = [f](const QStringList &paths, const QString &draftID, bool vault) {
            f->readPaths = paths;
            f->readVault = vault;
            ImportDraft draft = f->reader(paths, draftID, vault);
            draft.id = draftID;
            return draft;
        };
        env.discardStaging = [f](const QString &id) { f->discarded << id; };
        env.watchImport = [f](const QString &batchID, const std::vector<ImportItem> &items) {
            f->watched.emplace_back(batchID, items.size());
        };
        env.recordImport = [f](const ImportReceipt &receipt, const std::vector<ImportItem> &items, const QString &scope) {
            f->recorded.emplace_back(receipt.id, items.size(), scope);
        };
        env.cache = &cache;
        return env;
    }

    void useCandidates(std::vector<ImportCandidate> list)
    {
        fakes->reader = [list](const QStringList &, const QString &, bool) { return ImportDraft::make(QStringLiteral("notes.zip"), list); };
    }

    static void waitIdle(ImportViewModel &model)
    {
        for (int i = 0; i < 500 && model.busy(); ++i)
            QTest::qWait(10);
        ASSERT_FALSE(model.busy());
    }

    void cacheReceipt(const QString &batchID, const QByteArray &json)
    {
        cache.replace(json, ReadCache::Kind::importReceipt, scope + batchID);
    }

    static ImportCommand command(const SyncOp::ImportMutation &m)
    {
        const JsonDocument document(m.fields);
        return ImportCommand::decode(document.root());
    }
};

TEST_F(ImportViewModelTest, ReadsChosenFilesIntoAReviewAndQueuesOnePartStampedWithTheImport)
{
    useCandidates({candidate("a.md", "note"), candidate("todo.csv/1", "task")});
    ImportViewModel model(environment());
    model.readFiles({QStringLiteral("/x/notes.zip")}, false);
    EXPECT_TRUE(model.busy());
    EXPECT_EQ(model.source(), GuidedImportSource::files);
    waitIdle(model);
    ASSERT_TRUE(model.draft());
    EXPECT_EQ(model.step(), GuidedImportStep::review);
    EXPECT_FALSE(fakes->readVault);
    EXPECT_EQ(model.draft()->selected.size(), 2);
    // The reading was saved for the account.
    EXPECT_TRUE(cache.data(ReadCache::Kind::importDraft, scope));

    ASSERT_TRUE(model.canStartImport());
    model.startImport();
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
    EXPECT_TRUE(model.running());
    EXPECT_FALSE(model.canStartImport());
    model.startImport();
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
    model.openDesktopTaskLists();
    waitIdle(model);
    ASSERT_EQ(model.step(), GuidedImportStep::scope);
    EXPECT_EQ(model.source(), GuidedImportSource::reminders);
    EXPECT_EQ(model.chosenNotebooks(), (QSet<QString>{QStringLiteral("l1"), QStringLiteral("l2")}));
    model.setNotebookChosen(QStringLiteral("l2"), false);
    model.setIncludeCompleted(true);
    model.readDesktopNotes();
    waitIdle(model);
    EXPECT_EQ(model.step(), GuidedImportStep::review);
    EXPECT_EQ(asked->first, QSet<QString>{QStringLiteral("l1")});
    EXPECT_TRUE(asked->second);
    ASSERT_TRUE(model.draft().has_value());
    EXPECT_EQ(model.draft()->candidates.size(), 1u);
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
    model.openDesktopTaskLists();
    waitIdle(model);
    EXPECT_EQ(*listings, 1);
    EXPECT_EQ(model.step(), GuidedImportStep::source);
    EXPECT_TRUE(model.notebooks().empty());

    fakes->scope.reset();
    model.openDesktopTaskLists();
    waitIdle(model);
    EXPECT_EQ(*listings, 1);
}

TEST_F(ImportViewModelTest, StatusFollowsTheOutboxInItsOrderOfRules)
{
    useCandidates({candidate("a.md", "note")});
    ImportViewModel model(environment());
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    model.startImport();
    const QString batch = fakes->queue.front().batchID;
    EXPECT_EQ(model.importStatus(), GuidedImportStatus::queued);
    fakes->activity.active = QStringLiteral("another-import");
    EXPECT_EQ(model.importStatus(), GuidedImportStatus::queued);
    fakes->activity.active = batch;
    EXPECT_EQ(model.importStatus(), GuidedImportStatus::importing);
    fakes->activity.waiting = true;
    EXPECT_EQ(model.importStatus(), GuidedImportStatus::waitingForConnection);
    fakes->failures[batch] = QStringLiteral("Too large");
    EXPECT_EQ(model.importStatus(), GuidedImportStatus::needsAttention);
    model.retryImport();
    EXPECT_EQ(fakes->retried, QStringList{batch});
    model.requestCancellation();
    ASSERT_EQ(fakes->cancels.size(), 1u);
    EXPECT_EQ(fakes->cancels[0].first, QSet<QString>{batch});
    EXPECT_EQ(model.importStatus(), GuidedImportStatus::stopping);
    // Another account's parts with the same id are not this import's.
    fakes->queue.front().scope = QStringLiteral("account-2");
    EXPECT_TRUE(model.pendingEntries().empty());
    // Once stopping, retry asks for the cancellation again.
    fakes->queue.front().scope = scope;
    model.retryImport();
    EXPECT_EQ(fakes->cancels.size(), 2u);
    EXPECT_EQ(fakes->retried.size(), 1);
    // Only the part being sent is left: nothing more to cancel.
    EXPECT_FALSE(model.canCancelImport());
}

TEST_F(ImportViewModelTest, AStartThatFailedToQueueSendsTheSamePartsAgain)
{
    std::vector<ImportCandidate> list;
    for (int i = 0; i < 1500; ++i)
        list.push_back(candidate(QStringLiteral("n%1.md").arg(i), "note"));
    useCandidates(list);
    fakes->enqueueFailures = 1;
    ImportViewModel model(environment());
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    model.startImport();
    EXPECT_TRUE(fakes->queue.empty());
    EXPECT_TRUE(model.message());
    ASSERT_TRUE(model.plan()->batches);
    ASSERT_EQ(model.plan()->batches->size(), 2u);
    const auto batches = *model.plan()->batches;
    model.startImport();
    ASSERT_EQ(fakes->queue.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(fakes->queue[i].batchID, batches[i].id);
        EXPECT_EQ(fakes->queue[i].operationID, batches[i].operationID);
    }
    EXPECT_FALSE(model.message());
}

TEST_F(ImportViewModelTest, ALargeImportWaitsForAServiceThatTakesParts)
{
    std::vector<ImportCandidate> list;
    for (int i = 0; i < 1001; ++i)
        list.push_back(candidate(QStringLiteral("n%1.md").arg(i), "note"));
    useCandidates(list);
    auto env = environment();
    env.supportsBatching = false;
    ImportViewModel model(env);
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    model.startImport();
    EXPECT_TRUE(fakes->queue.empty());
    EXPECT_EQ(model.message(), "The server needs an update before it can process this large import. Your selection is saved.");
    EXPECT_FALSE(model.plan()->batches);
}

TEST_F(ImportViewModelTest, SelectionKeepsTasksWithTheirParents)
{
    useCandidates({candidate("p", "task"), candidate("c", "task", QStringLiteral("p")), candidate("g", "task", QStringLiteral("c")),
                   candidate("x", "task", std::nullopt, true)});
    ImportViewModel model(environment());
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    auto id = [&](int i) { return model.draft()->candidates[std::size_t(i)].item.id; };
    EXPECT_EQ(model.draft()->selected.size(), 3);
    model.setSelected({id(0)}, false);
    EXPECT_TRUE(model.draft()->selected.isEmpty());
    EXPECT_EQ(model.selectionNotice(), "Subtasks were left out with their parent.");
    model.setSelected({id(2)}, true);
    EXPECT_EQ(model.draft()->selected.size(), 3);
    EXPECT_EQ(model.selectionNotice(), "Parent tasks were included too.");
    model.setSelected({id(3)}, true);
    EXPECT_FALSE(model.draft()->selected.contains(id(3)));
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
    ASSERT_TRUE(model.plan());
    auto id = [&](int i) { return model.draft()->candidates[std::size_t(i)].item.id; };
    const auto choices = model.scopeChoices();
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[0].title, "Home");
    EXPECT_EQ(choices[0].count, 2);
    EXPECT_EQ(choices[1].title, "Work");
    EXPECT_EQ(choices[1].count, 1); // the completed one stays out
    const QString home = choices[0].id;

    model.setSelected({id(1)}, false);
    model.setGroupsSelected({home}, false);
    EXPECT_FALSE(model.draft()->selected.contains(id(0)));
    EXPECT_FALSE(model.plan()->selectedGroups.count(home));
    model.setGroupsSelected({home}, true);
    EXPECT_TRUE(model.draft()->selected.contains(id(0)));
    EXPECT_FALSE(model.draft()->selected.contains(id(1))) << "the item left out inside the group stays out";
    model.setGroupsSelected({QStringLiteral("no such group")}, false);
    EXPECT_TRUE(model.draft()->selected.contains(id(0)));

    // Without one destination each group's title is the list.
    auto sentLists = [&] {
        QStringList lists;
        for (const ImportItem &item : model.itemsToImport())
            lists << item.list.value_or(QString());
        return lists;
    };
    EXPECT_EQ(sentLists(), (QStringList{"Home", "Work"}));

    model.setSingleDestination(true);
    struct NameCase {
        const char *name;
        bool valid;
    };
    for (const NameCase &c : {NameCase{"   ", false}, NameCase{"###", false}, NameCase{"a\tb", false},
                              NameCase{"", false}, NameCase{"Errands", true}}) {
        model.setDestinationName(QString::fromUtf8(c.name));
        EXPECT_EQ(model.destinationNameIsValid(), c.valid) << c.name;
        EXPECT_EQ(model.canStartImport(), c.valid) << c.name;
    }
    model.setDestinationName(QString(41, QLatin1Char('x')));
    EXPECT_FALSE(model.destinationNameIsValid());
    model.setDestinationName(QString(40, QLatin1Char('x')));
    EXPECT_TRUE(model.destinationNameIsValid());

    model.setDestinationName(QStringLiteral("  Errands "));
    EXPECT_EQ(sentLists(), (QStringList{"Errands", "Errands"}));
    model.setCompletedTasksIncluded(true);
    EXPECT_EQ(model.scopeChoices()[1].count, 2);
    EXPECT_EQ(sentLists(), (QStringList{"Errands", "Errands", "Errands"}));
    model.setCompletedTasksIncluded(false);
    // The choice is saved with the import.
    ImportViewModel restored(environment());
    restored.restoreSnapshot();
    ASSERT_TRUE(restored.plan());
    EXPECT_TRUE(restored.singleDestination());
    EXPECT_EQ(restored.destinationName(), "  Errands ");
    EXPECT_FALSE(restored.plan()->selectedGroups.empty());

    model.startImport();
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
    model.setSingleDestination(true);
    model.setDestinationName(QString());
    EXPECT_TRUE(model.destinationNameIsValid());
    EXPECT_TRUE(model.canStartImport());
    const auto items = model.itemsToImport();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].sourceMetadata.at("destination"), "Work");
}

TEST_F(ImportViewModelTest, ASubtaskWithoutItsParentIsRefused)
{
    fakes->reader = [](const QStringList &, const QString &, bool) {
        ImportDraft draft = ImportDraft::make(QStringLiteral("list.csv"), {candidate("p", "task"), candidate("c", "task", QStringLiteral("p"))});
        draft.selected = {draft.candidates[1].item.id};
        return draft;
    };
    ImportViewModel model(environment());
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    model.startImport();
    EXPECT_EQ(model.message(), "Select the parent tasks too.");
    EXPECT_TRUE(fakes->queue.empty());
}

TEST_F(ImportViewModelTest, LinksToNotesLeftOutKeepOnlyTheirText)
{
    fakes->reader = [](const QStringList &, const QString &, bool) {
        auto a = candidate("a.md", "note");
        auto b = candidate("b.md", "note");
        auto c = candidate("c.md", "note");
        a.item.body = QStringLiteral("See [B](ostrel://note/%1) and [B again](ostrel://note/%1), [C](ostrel://note/%2), [?](ostrel://note/nobody)")
                          .arg(b.item.id, c.item.id);
        ImportDraft draft = ImportDraft::make(QStringLiteral("vault"), {a, b, c});
        draft.selected = {a.item.id, c.item.id};
        return draft;
    };
    ImportViewModel model(environment());
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    const auto items = model.itemsToImport();
    ASSERT_EQ(items.size(), 2u);
    const QString cID = model.draft()->candidates[2].item.id;
    EXPECT_EQ(items[0].body, QStringLiteral("See [B] and [B again], [C](ostrel://note/%1), [?](ostrel://note/nobody)").arg(cID));
}

TEST_F(ImportViewModelTest, CompletesOnceEveryPartHasItsReceiptAndTheOutboxIsEmpty)
{
    std::vector<ImportCandidate> list;
    for (int i = 0; i < 1500; ++i)
        list.push_back(candidate(QStringLiteral("n%1.md").arg(i), "note"));
    useCandidates(list);
    ImportViewModel model(environment());
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    model.startImport();
    const auto batches = *model.plan()->batches;
    const QString draftID = model.draft()->id;
    cacheReceipt(batches[0].id, R"({"id":"r1","label":"notes.zip","state":"done","created_at":"2026-01-01T00:00:00Z","items":[],"counts":{"imported":1000,"note_imported":1000}})");
    fakes->queue.erase(fakes->queue.begin());
    model.finishImportIfComplete();
    EXPECT_EQ(model.step(), GuidedImportStep::review);
    EXPECT_EQ(model.processedCount(), 1000);
    // Every receipt present, but a part still waits.
    cacheReceipt(batches[1].id, R"({"id":"r2","label":"notes.zip","state":"cancelled","created_at":"2026-01-02T00:00:00Z","items":[
        {"id":"n1","key":"n1000.md","kind":"note","state":"imported"},{"id":"n2","key":"n1001.md","kind":"note","state":"duplicate"}]})");
    model.finishImportIfComplete();
    EXPECT_EQ(model.step(), GuidedImportStep::review);
    fakes->queue.clear();
    model.finishImportIfComplete();
    ASSERT_EQ(model.step(), GuidedImportStep::completed);
    ASSERT_TRUE(model.completion());
    const ImportReceipt &done = *model.completion();
    EXPECT_EQ(done.id, draftID);
    EXPECT_EQ(done.state, "cancelled");
    EXPECT_EQ(done.createdAt, "2026-01-02T00:00:00Z");
    EXPECT_EQ(done.count("imported"), 1001);
    EXPECT_EQ(done.count("duplicate", QStringLiteral("note")), 1);
    EXPECT_FALSE(model.draft());
    EXPECT_TRUE(fakes->discarded.contains(draftID));
    EXPECT_FALSE(cache.data(ReadCache::Kind::importDraft, scope));
    model.resetAfterCompletion();
    EXPECT_EQ(model.step(), GuidedImportStep::source);
}

// The finished import's "View details" asks the page to open that import in its history.
TEST_F(ImportViewModelTest, CompletionDetailsOpenTheImportInTheHistory)
{
    useCandidates({candidate("a.md", "note")});
    ImportViewModel model(environment());
    // Heard before the page, which answers (and clears) the request at once.
    QStringList requested;
    QObject::connect(&model, &ImportViewModel::changed, &model, [&] {
        if (model.requestedHistoryBatchID())
            requested << *model.requestedHistoryBatchID();
    });
    ImportPage page(model, [](QWidget *, bool) { return QStringList{}; });
    page.show();
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    model.startImport();
    const QString batch = model.plan()->batches->front().id;
    cacheReceipt(batch, R"({"id":"r1","label":"notes.zip","state":"done","created_at":"2026-01-01T00:00:00Z","items":[],"counts":{"imported":1}})");
    fakes->queue.clear();
    model.finishImportIfComplete();
    ASSERT_EQ(model.step(), GuidedImportStep::completed);
    QApplication::processEvents();
    auto *details = page.findChild<QPushButton *>(QStringLiteral("import.completion.details"));
    ASSERT_TRUE(details && details->isVisible());
    QTest::mouseClick(details, Qt::LeftButton);
    EXPECT_EQ(requested, QStringList{model.completion()->id});
    EXPECT_FALSE(model.requestedHistoryBatchID()) << "the page answered the request";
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
        model.readFiles({QStringLiteral("/x")}, false);
        waitIdle(model);
        model.setSelected({model.draft()->candidates.back().item.id}, false);
        model.startImport();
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
        model.finishImportIfComplete();
        ASSERT_EQ(model.step(), GuidedImportStep::completed);
        if (batches.size() == 1) {
            EXPECT_TRUE(fakes->recorded.empty());
        } else {
            ASSERT_EQ(fakes->recorded.size(), 1u);
            EXPECT_EQ(fakes->recorded[0], std::make_tuple(draftID, std::size_t(notes), scope));
        }
        // A later check of the finished import tells nobody again.
        model.finishImportIfComplete();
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
        model.startImport();
    }
    ImportViewModel again(environment());
    again.restoreSnapshot();
    ASSERT_TRUE(again.draft());
    EXPECT_TRUE(again.running());
    EXPECT_EQ(again.draftBatchIDs(), QSet<QString>{fakes->queue.front().batchID});
    // Another account sees nothing of it.
    fakes->scope = QStringLiteral("account-2");
    again.restoreSnapshot();
    EXPECT_FALSE(again.draft());
}

TEST_F(ImportViewModelTest, AReadingOvertakenOrRefusedLeavesTheModelAsItWas)
{
    fakes->reader = [](const QStringList &, const QString &, bool) -> ImportDraft { throw ImportCSV::Failure(QStringLiteral("Row 3 is malformed.")); };
    ImportViewModel model(environment());
    model.readFiles({QStringLiteral("/x/list.csv")}, false);
    waitIdle(model);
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
    EXPECT_TRUE(fakes->readVault);
    const QString first = model.draft()->id;
    model.readFiles({QStringLiteral("/vault")}, false);
    EXPECT_FALSE(model.busy());
    model.readFiles({QStringLiteral("/vault")}, true);
    waitIdle(model);
    EXPECT_NE(model.draft()->id, first);
    EXPECT_TRUE(fakes->discarded.contains(first));
}

// The page over the model and the real file reader: chosen files are listed with their
// warnings, and the start button hands the parts to the outbox.
TEST_F(ImportViewModelTest, PageReadsChosenFilesAndStartsTheImport)
{
    const QString root = temp.file(QStringLiteral("chosen"));
    QDir().mkpath(root);
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(root + QLatin1Char('/') + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QStringList chosen{write(QStringLiteral("Trip.md"), "# Trip\n\nPack the tent.\n"),
                             write(QStringLiteral("list.csv"), "type,title,due\ntask,Buy milk,2026-01-05\n")};
    const QString staging = temp.file(QStringLiteral("staging"));
    fakes->reader = [staging](const QStringList &paths, const QString &draftID, bool vault) {
        return ImportFileReader::read(paths, draftID, staging, vault);
    };
    ImportViewModel model(environment());
    ImportPage page(model, [chosen](QWidget *, bool) { return chosen; });
    page.resize(640, 800);
    page.show();
    auto *choose = page.findChild<QPushButton *>(QStringLiteral("import.choose-files"));
    ASSERT_TRUE(choose);
    EXPECT_TRUE(choose->isVisible());
    QTest::mouseClick(choose, Qt::LeftButton);
    waitIdle(model);
    QApplication::processEvents();
    auto *list = page.findChild<QListWidget *>(QStringLiteral("import.review.list"));
    ASSERT_TRUE(list && list->isVisible());
    ASSERT_EQ(list->count(), int(model.draft()->candidates.size()));
    EXPECT_GE(list->count(), 2);
    auto *start = page.findChild<QPushButton *>(QStringLiteral("import.start"));
    ASSERT_TRUE(start && start->isEnabled());
    // Leaving one out changes what the button promises.
    const qsizetype selected = model.draft()->selected.size();
    ASSERT_GE(selected, 2);
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->checkState() == Qt::Checked) {
            list->item(row)->setCheckState(Qt::Unchecked);
            break;
        }
    }
    EXPECT_EQ(model.draft()->selected.size(), selected - 1);
    EXPECT_EQ(start->text(), QStringLiteral("Import 1 item"));
    QTest::mouseClick(start, Qt::LeftButton);
    ASSERT_EQ(fakes->queue.size(), 1u);
    EXPECT_EQ(command(fakes->queue.front()).items.size(), std::size_t(selected - 1));
    auto *status = page.findChild<QLabel *>(QStringLiteral("import.status"));
    ASSERT_TRUE(status && status->isVisible());
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("Queued")));
    EXPECT_FALSE(start->isVisible());
    auto *cancel = page.findChild<QPushButton *>(QStringLiteral("import.cancel"));
    ASSERT_TRUE(cancel && cancel->isVisible());
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_EQ(fakes->cancels.size(), 1u);
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("Stopping import")));
}

// The review's groups and list choice act on the model, and a bad list name holds the import.
TEST_F(ImportViewModelTest, PageChoosesGroupsAndOneList)
{
    auto task = [](const QString &key, const QString &list) {
        ImportCandidate c = candidate(key, "task");
        c.item.list = list;
        return c;
    };
    useCandidates({task("h1", "Home"), task("w1", "Work")});
    ImportViewModel model(environment());
    ImportPage page(model, [](QWidget *, bool) { return QStringList{QStringLiteral("/x/list.csv")}; });
    page.resize(640, 900);
    page.show();
    model.readFiles({QStringLiteral("/x/list.csv")}, false);
    waitIdle(model);
    QApplication::processEvents();
    auto *groups = page.findChild<QListWidget *>(QStringLiteral("import.review.groups"));
    auto *all = page.findChild<QPushButton *>(QStringLiteral("import.review.groups.all"));
    auto *choice = page.findChild<QComboBox *>(QStringLiteral("import.review.destination-choice"));
    auto *name = page.findChild<QLineEdit *>(QStringLiteral("ostrel.import.destination"));
    auto *warning = page.findChild<QLabel *>(QStringLiteral("import.review.destination-warning"));
    auto *start = page.findChild<QPushButton *>(QStringLiteral("import.start"));
    ASSERT_TRUE(groups && all && choice && name && warning && start);
    ASSERT_TRUE(groups->isVisible());
    ASSERT_EQ(groups->count(), 2);
    EXPECT_TRUE(groups->item(0)->text().startsWith(QStringLiteral("Home")));
    EXPECT_EQ(all->text(), QStringLiteral("Deselect all"));
    groups->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(model.draft()->selected.size(), 1);
    EXPECT_EQ(all->text(), QStringLiteral("Select all"));
    QTest::mouseClick(all, Qt::LeftButton);
    EXPECT_EQ(model.draft()->selected.size(), 2);
    QTest::mouseClick(all, Qt::LeftButton);
    EXPECT_TRUE(model.draft()->selected.isEmpty());
    QTest::mouseClick(all, Qt::LeftButton);

    EXPECT_FALSE(name->isVisible());
    choice->setCurrentIndex(1);
    EXPECT_TRUE(model.singleDestination());
    ASSERT_TRUE(name->isVisible());
    EXPECT_TRUE(warning->isVisible());
    EXPECT_FALSE(start->isEnabled());
    QTest::keyClicks(name, QStringLiteral("Errands"));
    EXPECT_EQ(model.destinationName(), "Errands");
    EXPECT_FALSE(warning->isVisible());
    ASSERT_TRUE(start->isEnabled());
    QTest::mouseClick(start, Qt::LeftButton);
    ASSERT_EQ(fakes->queue.size(), 1u);
    for (const ImportItem &item : command(fakes->queue.front()).items)
        EXPECT_EQ(item.sourceMetadata.at("_ostrel_list"), "Errands");
}

// Past imports by day from the cache; opening a day reads its report and groups it by destination.
TEST_F(ImportViewModelTest, HistoryListsDaysAndOpensAReport)
{
    auto receiptOf = [](const char *id, const char *label, const char *createdAt, std::vector<const char *> notes) {
        ImportReceipt r;
        r.id = QString::fromLatin1(id);
        r.label = QString::fromLatin1(label);
        r.state = QStringLiteral("completed");
        r.createdAt = QString::fromLatin1(createdAt);
        for (const char *title : notes) {
            ImportReceipt::Entry e;
            e.id = QString::fromLatin1(title);
            e.key = e.id;
            e.kind = QStringLiteral("note");
            e.state = QStringLiteral("imported");
            e.title = e.id;
            e.sourceMetadata = std::map<QString, QString>{{QStringLiteral("category"), QStringLiteral("Work")}};
            r.items.push_back(e);
        }
        return r;
    };
    const ImportReceipt summary = receiptOf("r1", "notes.zip", "2024-12-15T09:00:00Z", {});
    cache.replace(summary.encode(), ReadCache::Kind::importReceipt, scope + QStringLiteral("r1"));
    cache.replace(receiptOf("r2", "Other account", "2024-12-15T09:00:00Z", {}).encode(), ReadCache::Kind::importReceipt,
                  QStringLiteral("account-9r2"));
    ImportViewModel::Environment env = environment();
    auto reads = std::make_shared<QStringList>();
    const ImportReceipt full = receiptOf("r1", "notes.zip", "2024-12-15T09:00:00Z", {"Plan", "Budget"});
    env.readImport = [reads, full](QString id) -> QCoro::Task<ImportReceipt> {
        *reads << id;
        if (reads->size() == 1)
            throw std::runtime_error("offline");
        ImportReceipt answer = full;
        co_return answer;
    };
    ImportViewModel model(std::move(env));
    ImportPage page(model, [](QWidget *, bool) { return QStringList{}; });
    page.show();
    auto *tree = page.findChild<QTreeWidget *>(QStringLiteral("import.history"));
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->topLevelItemCount(), 1) << "only this account's imports";
    QTreeWidgetItem *day = tree->topLevelItem(0);
    EXPECT_EQ(day->text(0), QStringLiteral("notes.zip"));
    EXPECT_TRUE(day->text(1).startsWith(QStringLiteral("0 items imported"))) << "a summary without entries or counts";

    emit tree->itemClicked(day, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->topLevelItem(0)->childCount() == 2; }, 3000));
    day = tree->topLevelItem(0);
    EXPECT_EQ(day->child(0)->text(0), QStringLiteral("Couldn\u2019t refresh imported items."));
    emit tree->itemClicked(day->child(1), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->topLevelItem(0)->childCount() == 1; }, 3000));
    QTreeWidgetItem *group = tree->topLevelItem(0)->child(0);
    EXPECT_EQ(group->text(0), QStringLiteral("Work"));
    EXPECT_EQ(group->text(1), QStringLiteral("2 notes"));
    ASSERT_EQ(group->childCount(), 2);
    EXPECT_EQ(*reads, (QStringList{QStringLiteral("r1"), QStringLiteral("r1")}));

    // A group opens its category in the main window once a live one of that name is known; until
    // then the page says so. An item that is gone opens nothing.
    std::vector<QVariantMap> posted;
    ScopedObserver observer(NotificationCenter::defaultCenter(), QStringLiteral("ostrelOpenImportedItem"),
                            [&](const Notification &n) { posted.push_back(n.userInfo); });
    emit tree->itemClicked(tree->topLevelItem(0)->child(0), 0);
    ASSERT_TRUE(model.message());
    EXPECT_EQ(*model.message(), QStringLiteral("This destination isn\u2019t available. Open the import in History to review its items."));
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(model.selectedHistoryID(), QStringLiteral("r1")) << "the history points at the import";
    cache.write(QByteArray(R"([{"id":"c-work","key":"work","name":"Work","note_count":2,"created_at":"2024-01-01T00:00:00Z","updated_at":"2024-01-01T00:00:00Z"}])"),
                ReadCache::Kind::noteCategories, QStringLiteral("all"));
    emit tree->itemClicked(tree->topLevelItem(0)->child(0), 0);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].value(QStringLiteral("scope")).toString(), scope);
    const auto destination = posted[0].value(QStringLiteral("destination")).value<MeetingsWindowState::ImportDestination>();
    EXPECT_EQ(destination.kind, MeetingsWindowState::ImportDestination::Kind::category);
    EXPECT_EQ(destination.name, QStringLiteral("c-work"));
    emit tree->itemClicked(tree->topLevelItem(0)->child(0)->child(0), 0);
    EXPECT_EQ(posted.size(), 1u);

    emit tree->itemClicked(tree->topLevelItem(0), 0);
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 0) << "closed again";
    // Pointing the history at the import again opens its day; the same value again does nothing.
    model.setSelectedHistoryID(std::nullopt);
    model.setSelectedHistoryID(QStringLiteral("r1"));
    EXPECT_EQ(model.expandedHistoryDays().size(), 1);
    emit tree->itemClicked(tree->topLevelItem(0), 0);
    model.setSelectedHistoryID(QStringLiteral("r1"));
    EXPECT_TRUE(model.expandedHistoryDays().isEmpty());

    // Asked by the window to show the import: its day opens and is the current row; the request
    // is answered once.
    model.setRequestedHistoryBatchID(QStringLiteral("r1"));
    QApplication::processEvents();
    EXPECT_FALSE(model.requestedHistoryBatchID());
    EXPECT_EQ(model.expandedHistoryDays().size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->topLevelItem(0)->childCount() == 1; }, 3000));
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
    model.setRequestedHistoryBatchID(QStringLiteral("unknown"));
    EXPECT_FALSE(model.requestedHistoryBatchID());
    EXPECT_EQ(model.expandedHistoryDays().size(), 1);
}

// Every state of the page in every appearance, for a person to look at (scripts/gallery).
TEST_F(ImportViewModelTest, Gallery)
{
    const QByteArray overridden = qgetenv("OSTREL_GALLERY_DIR");
    QDir dir((overridden.isEmpty() ? QStringLiteral(OSTREL_GALLERY_DIR) : QString::fromUtf8(overridden)) + QStringLiteral("/import"));
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    std::vector<ImportCandidate> list;
    for (int i = 0; i < 10000; ++i) {
        auto c = candidate(QStringLiteral("Vault/n%1.md").arg(i), i % 3 ? "note" : "task");
        if (i == 1)
            c.item.title = QStringLiteral("A very long title of a note that goes on and on about the quarterly planning offsite and its many follow-ups");
        if (i % 7 == 0)
            c.warnings << QStringLiteral("Some images are missing or remote. They were not downloaded.");
        if (i % 50 == 0)
            c.blocked = true;
        c.item.sourceMetadata[QStringLiteral("file")] = c.item.key;
        list.push_back(std::move(c));
    }
    // The long review once; the other appearances show a shorter one.
    const std::vector<ImportCandidate> shortList(list.begin(), list.begin() + 200);
    fakes->activity.active = QStringLiteral("none");
    auto grab = [&](QWidget &page, const QString &state, const Appearance &appearance) {
        QApplication::processEvents();
        ASSERT_TRUE(page.grab().save(dir.filePath(QStringLiteral("import-%1-%2.png").arg(state, appearance.name()))));
    };
    for (const Appearance &appearance : Appearance::all()) {
        AppearanceMonitor::shared().setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        const bool full = appearance.name() == Appearance::light().name();
        useCandidates(full ? list : shortList);
        ImportViewModel model(environment());
        ImportPage page(model, [](QWidget *, bool) { return QStringList{}; });
        page.resize(720, 900);
        page.show();
        grab(page, QStringLiteral("source"), appearance);
        model.setMessage(QStringLiteral("No supported notes or tasks were found in these files."));
        grab(page, QStringLiteral("error"), appearance);
        model.setMessage(std::nullopt);
        model.readFiles({QStringLiteral("/x")}, false);
        grab(page, QStringLiteral("reading"), appearance);
        waitIdle(model);
        grab(page, full ? QStringLiteral("review-10000") : QStringLiteral("review"), appearance);
        model.startImport();
        grab(page, QStringLiteral("running"), appearance);
        fakes->failures[fakes->queue.front().batchID] = QStringLiteral("refused");
        model.retryImport();
        grab(page, QStringLiteral("needs-attention"), appearance);
        for (const auto &batch : *model.plan()->batches)
            cacheReceipt(batch.id, R"({"id":"r","label":"notes.zip","state":"done","created_at":"2026-01-01T00:00:00Z","items":[],"counts":{"imported":1000,"duplicate":3}})");
        fakes->queue.clear();
        fakes->failures.clear();
        model.finishImportIfComplete();
        grab(page, QStringLiteral("completed"), appearance);
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

} // namespace
} // namespace ostrel
