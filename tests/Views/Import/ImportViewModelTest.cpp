#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Design/ListSelection.h"
#include "Ostrel/Import/GuidedImportSourcePicker.h"
#include "Ostrel/Import/ImportFileReader.h"
#include "Ostrel/Import/GuidedImportInformationNotice.h"
#include "Ostrel/Import/GuidedImportPreparationPanel.h"
#include "Ostrel/Design/QuietControls.h"
#include "OstrelKit/Strings/AppTexts.h"
#include "Ostrel/Import/ImportPage.h"
#include "Ostrel/Import/GuidedImportHistory.h"
#include "Ostrel/App/OnboardingStepPages.h"
#include "Ostrel/SignIn/OnboardingFlow.h"
#include "Ostrel/SignIn/OnboardingFlowView.h"
#include "Ostrel/SignIn/OnboardingLayout.h"
#include "Ostrel/SignIn/OnboardingStore.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "Ostrel/Import/ImportPageSpec.h"
#include "Ostrel/Import/ImportViewModel.h"
#include "Ostrel/Meetings/MeetingsSection.h"
#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Import/ImportCommand.h"
#include "OstrelKit/Import/ImportCSV.h"
#include "tests/support/TempFolder.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Import/ConnectedImportSession.h"
#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Import/ImportReceiptReport.h"
#include "OstrelKit/Server/ServerError.h"
#include "Platform/WebAuth/OAuthSession.h"

#include <QCoro/QCoroTimer>
#include <QtWidgets/QToolButton>

#include <QtCore/QDir>
#include <QtCore/QMimeData>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QTextEdit>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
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
    // The service's import list (the cached imports unless set); a refusal instead when set.
    std::optional<std::vector<ImportReceipt>> serviceBatches;
    std::optional<bool> supportsBatching = true;
    std::optional<ServerError> historyRefusal;
    std::int64_t importRevision = 0;
    std::function<void()> duringHistoryRead;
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
        env.readFiles = [f](const QStringList &paths, const QString &draftID, bool vault, const CancellationToken &) {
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
        env.historyRead = [f, cache = &cache]() -> QCoro::Task<ImportHistory> {
            if (f->duringHistoryRead)
                f->duringHistoryRead();
            if (f->historyRefusal)
                throw *f->historyRefusal;
            ImportHistory answer{1, {}, f->supportsBatching};
            if (f->serviceBatches) {
                answer.batches = *f->serviceBatches;
            } else if (f->scope) {
                for (const QString &id : cache->ids(ReadCache::Kind::importReceipt))
                    if (id.startsWith(*f->scope))
                        if (auto receipt = cache->read<ImportReceipt>(ReadCache::Kind::importReceipt, id))
                            answer.batches.push_back(*receipt);
            }
            co_return answer;
        };
        env.importRevision = [f] { return f->importRevision; };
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

    // Read files wait on the scope step with no group chosen; these tests review every group.
    static void reviewAllGroups(ImportViewModel &model)
    {
        if (model.step() != GuidedImportStep::scope || !model.notebooks().empty())
            return;
        QSet<QString> all;
        for (const auto &choice : model.scopeChoices())
            all.insert(choice.id);
        model.setGroupsSelected(all, true);
        model.prepareReview();
    }

    // A first review starts with nothing chosen; these tests go on with everything offered.
    static void chooseAll(ImportViewModel &model)
    {
        ASSERT_TRUE(model.draft() && model.plan());
        QList<QString> ids;
        for (const ImportCandidate &c : model.draft()->candidates)
            if (model.plan()->includeCompleted || c.item.kind != QLatin1String("task") || !c.item.completed)
                ids.append(c.item.id);
        model.setSelected(ids, true);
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
    // The files' groups are chosen first, none of them yet; nothing goes on to the review until one is.
    ASSERT_EQ(model.step(), GuidedImportStep::scope);
    ASSERT_TRUE(model.plan());
    EXPECT_EQ(model.plan()->step, GuidedImportStep::scope);
    EXPECT_TRUE(model.plan()->selectedGroups.empty());
    EXPECT_EQ(model.stepChoices().size(), 2u);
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
    EXPECT_FALSE(model.canStartImport());
    // The reading was saved for the account.
    EXPECT_TRUE(cache.data(ReadCache::Kind::importDraft, scope));
    chooseAll(model);
    EXPECT_EQ(model.draft()->selected.size(), 2);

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

// While the chosen folders are read for the review, the preparation panel stands in for the
// scope: it names the source, and its Cancel stops the reading and gives the scope back.
TEST_F(ImportViewModelTest, ThePreparationPanelStandsInWhileTheChosenFoldersAreRead)
{
    ImportViewModel::Environment env = environment();
    env.desktopNotebooks = [] { return std::vector<DesktopNotebook>{{QStringLiteral("b1"), QStringLiteral("Work")}}; };
    auto release = std::make_shared<std::atomic<bool>>(false);
    env.readDesktopNotes = [release](const QSet<QString> &, const CancellationToken &) {
        while (!release->load())
            QThread::msleep(5);
        return ImportDraft::make(QStringLiteral("Gnote"), {candidate(QStringLiteral("gnote:1"), QStringLiteral("note"))});
    };
    ImportViewModel model(std::move(env));
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.show();
    model.openDesktopNotes();
    waitIdle(model);
    ASSERT_EQ(model.step(), GuidedImportStep::scope);
    QApplication::processEvents();
    auto *panel = page.findChild<GuidedImportPreparationPanel *>();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isVisible());
    auto *review = page.findChild<QPushButton *>(QStringLiteral("import.scope.review"));
    ASSERT_TRUE(review && review->isVisible());

    QTest::mouseClick(review, Qt::LeftButton);
    ASSERT_TRUE(model.busy());
    QApplication::processEvents();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(review->isVisible()) << "the panel takes the scope's place";
    EXPECT_FALSE(page.findChild<QWidget *>(QStringLiteral("import.busy"))->isVisible()) << "not the plain reading line as well";
    EXPECT_EQ(panel->heading()->text(), QStringLiteral("Preparing your import"));
    EXPECT_EQ(panel->sourceName()->text(), Strings::App::importSourceTitle(GuidedImportSource::notes));
    EXPECT_EQ(panel->height(), 480);

    QTest::mouseClick(panel->cancelButton(), Qt::LeftButton);
    release->store(true);
    QApplication::processEvents();
    EXPECT_FALSE(model.busy());
    EXPECT_EQ(model.step(), GuidedImportStep::scope);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(review->isVisible());
    QThreadPool::globalInstance()->waitForDone();
    QApplication::processEvents();
    EXPECT_EQ(model.step(), GuidedImportStep::scope) << "a reading stopped by Cancel brings no review";
}

// The review's way back names what is chosen again: the folders or lists of the desktop's apps
// go back to their scope, files are chosen anew.
TEST_F(ImportViewModelTest, TheReviewOffersToChooseAgainWhatTheSourceChoseFrom)
{
    ImportViewModel::Environment env = environment();
    env.desktopNotebooks = [] { return std::vector<DesktopNotebook>{{QStringLiteral("b1"), QStringLiteral("Work")}}; };
    env.readDesktopNotes = [](const QSet<QString> &, const CancellationToken &) {
        return ImportDraft::make(QStringLiteral("Gnote"), {candidate(QStringLiteral("gnote:1"), QStringLiteral("note")),
                                                           candidate(QStringLiteral("gnote:2"), QStringLiteral("note"))});
    };
    env.desktopTaskLists = [] { return std::vector<DesktopNotebook>{{QStringLiteral("l1"), QStringLiteral("Errands")}}; };
    env.readDesktopTaskLists = [](const QSet<QString> &, bool) {
        return ImportDraft::make(QStringLiteral("Errands"), {candidate(QStringLiteral("apple-reminders:t1"), QStringLiteral("task"))});
    };
    useCandidates({candidate("a.md", "note")});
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
        {[&] { model.openDesktopNotes(); }, "Choose other folders", true},
        {[&] { model.openDesktopTaskLists(); }, "Choose other lists", true},
        {[&] { model.readFiles({QStringLiteral("/x/a.md")}, false); }, "Choose another file\u2026", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        model.startOver();
        c.open();
        waitIdle(model);
        if (model.step() == GuidedImportStep::scope && !model.notebooks().empty()) {
            model.prepareReview();
            waitIdle(model);
        }
        reviewAllGroups(model);
        ASSERT_EQ(model.step(), GuidedImportStep::review);
        EXPECT_TRUE(model.draft()->selected.isEmpty()) << "nothing read is ticked at first";
        QApplication::processEvents();
        EXPECT_EQ(replace->text(), QString::fromUtf8(c.title));
        const int before = *chosen;
        replace->click();
        QApplication::processEvents();
        EXPECT_EQ(model.step() == GuidedImportStep::scope, c.backToScope);
        EXPECT_EQ(*chosen - before, c.backToScope ? 0 : 1);
    }
}

// The program's own choosers open where a person keeps files, not in the folder the program was
// started from (under scripts/run, its source tree).
TEST_F(ImportViewModelTest, TheFileChoosersOpenInTheDocumentsFolder)
{
    const QString documents = MarkdownExport::documentsFolder();
    ASSERT_NE(QDir(documents).absolutePath(), QDir::currentPath()) << "the case needs a working folder elsewhere";
    useCandidates({candidate("a.md", "note")});
    ImportViewModel model(environment());
    ImportPage page(model);
    page.setLoadsData(false);
    page.show();
    auto *replace = page.findChild<QPushButton *>(QStringLiteral("import.replace"));
    auto *csvTemplate = page.findChild<QPushButton *>(QStringLiteral("import.access.template"));
    ASSERT_TRUE(replace && csvTemplate);
    model.readFiles({QStringLiteral("/x/a.md")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    ASSERT_EQ(model.step(), GuidedImportStep::review);

    for (const auto &[name, button] : {std::pair{"choose files again", replace}, std::pair{"save the CSV template", csvTemplate}}) {
        SCOPED_TRACE(name);
        std::optional<QString> opened;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                opened = QDir(dialog->directory()).absolutePath();
                dialog->reject();
            }
        });
        poll.start();
        QTimer::singleShot(5000, [] {
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
        button->click();
        poll.stop();
        ASSERT_TRUE(opened.has_value()) << "no file dialog opened";
        EXPECT_EQ(*opened, QDir(documents).absolutePath());
    }
}

// A task imported before marks the desktop list it is in now, though its record names no list;
// an answer that comes after another source was chosen marks nothing.
TEST_F(ImportViewModelTest, DesktopListsHoldingEarlierTasksAreMarked)
{
    ImportViewModel::Environment env = environment();
    env.provenanceRead = []() -> QCoro::Task<std::vector<ImportReceipt::Entry>> {
        ImportReceipt::Entry e;
        e.id = e.key = QStringLiteral("apple-reminders:t1");
        e.kind = QStringLiteral("task");
        e.state = QStringLiteral("imported");
        e.sourceMetadata = std::map<QString, QString>{{QStringLiteral("import_app"), QStringLiteral("reminders")},
                                                      {QStringLiteral("source_id"), QStringLiteral("t1")}};
        co_return std::vector<ImportReceipt::Entry>{e};
    };
    env.desktopTaskLists = [] {
        return std::vector<DesktopNotebook>{{QStringLiteral("l1"), QStringLiteral("Errands")}, {QStringLiteral("l2"), QStringLiteral("Work")}};
    };
    struct Asked {
        std::mutex lock;
        std::vector<QSet<QString>> ids;
        int delayMs = 0;
    };
    auto asked = std::make_shared<Asked>();
    env.desktopTaskListsHolding = [asked](const QSet<QString> &ids) {
        int delay = 0;
        {
            std::lock_guard guard(asked->lock);
            asked->ids.push_back(ids);
            delay = asked->delayMs;
        }
        QThread::msleep(delay);
        return QSet<QString>{QStringLiteral("l2")};
    };
    ImportViewModel model(std::move(env));
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.setLoadsData(false);
    page.show();

    model.selectSource(GuidedImportSource::reminders);
    model.loadProvenance();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.previouslyImported(QStringLiteral("l2"), QStringLiteral("Work"), QString()); }, 3000));
    EXPECT_FALSE(model.previouslyImported(QStringLiteral("l1"), QStringLiteral("Errands"), QString()));
    {
        std::lock_guard guard(asked->lock);
        ASSERT_EQ(asked->ids.size(), 1u);
        EXPECT_EQ(asked->ids.front(), QSet<QString>{QStringLiteral("t1")}) << "the ids the tasks had in the store";
    }
    model.openDesktopTaskLists();
    waitIdle(model);
    QApplication::processEvents();
    auto *scopeList = page.findChild<QListWidget *>(QStringLiteral("import.scope.list"));
    ASSERT_TRUE(scopeList && scopeList->count() == 2);
    EXPECT_TRUE(scopeList->item(1)->text().endsWith(QStringLiteral("Contains imported tasks"))) << scopeList->item(1)->text().toStdString();
    EXPECT_EQ(scopeList->item(0)->text(), QStringLiteral("Errands"));
    // The record worked out again (the source chosen anew) keeps the list.
    model.loadProvenance();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        std::lock_guard guard(asked->lock);
        return asked->ids.size() == 2;
    }, 3000));
    EXPECT_TRUE(model.previouslyImported(QStringLiteral("l2"), QStringLiteral("Work"), QString()));

    model.startOver();
    model.selectSource(GuidedImportSource::reminders);
    {
        std::lock_guard guard(asked->lock);
        asked->delayMs = 200;
    }
    model.loadProvenance();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        std::lock_guard guard(asked->lock);
        return asked->ids.size() == 3;
    }, 3000));
    model.startOver();
    model.selectSource(GuidedImportSource::files);
    QTest::qWait(400);
    EXPECT_FALSE(model.previouslyImported(QStringLiteral("l2"), QStringLiteral("Work"), QString())) << "the late answer was for the lists";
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
    reviewAllGroups(model);
    chooseAll(model);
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
    model.loadHistory(); // the service takes an import in parts
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    chooseAll(model);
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
    // An answer without "supports_batching" takes one part only.
    fakes->supportsBatching.reset();
    ImportViewModel model(environment());
    model.loadHistory();
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    chooseAll(model);
    model.startImport();
    EXPECT_TRUE(fakes->queue.empty());
    EXPECT_EQ(model.message(), "The server needs an update before it can process this large import. Your selection is saved.");
    EXPECT_FALSE(model.plan()->batches);

    fakes->supportsBatching = true;
    model.loadHistory();
    model.startImport();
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
        ImportViewModel early(environment());
        if (offline)
            early.loadHistory();
        early.readFiles({QStringLiteral("/x")}, false);
        waitIdle(early);
        reviewAllGroups(early);
        chooseAll(early);
        early.startImport();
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
        small.startImport();
        EXPECT_EQ(fakes->queue.size(), 1u);
        EXPECT_FALSE(small.message());
    }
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
        EXPECT_EQ(model.singleDestination(), c.expectSingle);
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

// The history shows the cached imports, latest first, until the service's list replaces them;
// the service's imports are cached for the next start. An answer fetched while an import part
// settled, or for another account, is dropped.
TEST_F(ImportViewModelTest, TheServiceListReplacesTheCachedHistory)
{
    cacheReceipt(QStringLiteral("r1"), R"({"id":"r1","label":"a.zip","state":"completed","created_at":"2024-12-15T09:00:00Z","items":[],"counts":{"imported":1}})");
    cacheReceipt(QStringLiteral("r0"), R"({"id":"r0","label":"z.zip","state":"completed","created_at":"2024-12-16T09:00:00Z","items":[],"counts":{"imported":1}})");
    ImportReceipt fromService;
    fromService.id = QStringLiteral("r2");
    fromService.label = QStringLiteral("other device.zip");
    fromService.state = QStringLiteral("completed");
    fromService.createdAt = QStringLiteral("2024-12-17T09:00:00Z");
    fromService.counts = std::map<QString, std::int64_t>{{QStringLiteral("imported"), 1}};
    fakes->serviceBatches = std::vector<ImportReceipt>{fromService};
    ImportViewModel model(environment());
    auto ids = [&] {
        QStringList out;
        for (const ImportReceipt &r : model.historyReceipts())
            out << r.id;
        return out;
    };
    EXPECT_EQ(ids(), (QStringList{"r0", "r1"}));

    fakes->duringHistoryRead = [f = fakes] { ++f->importRevision; };
    model.loadHistory();
    EXPECT_EQ(ids(), (QStringList{"r0", "r1"})) << "an import part settled meanwhile";

    fakes->duringHistoryRead = [f = fakes] { f->scope = QStringLiteral("account-2"); };
    model.loadHistory();
    fakes->scope = scope;
    EXPECT_EQ(ids(), (QStringList{"r0", "r1"})) << "another account's answer";

    fakes->duringHistoryRead = nullptr;
    model.loadHistory();
    EXPECT_EQ(ids(), QStringList{"r2"});
    EXPECT_TRUE(model.serverAvailable());
    EXPECT_EQ(model.supportsBatching(), true);
    const auto cached = cache.read<ImportReceipt>(ReadCache::Kind::importReceipt, scope + "r2");
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->label, "other device.zip");

    // A service without imports says so; other failures leave the list as it was.
    fakes->historyRefusal = ServerError::http(500, {});
    model.loadHistory();
    EXPECT_EQ(ids(), QStringList{"r2"});
    EXPECT_FALSE(model.message());
    fakes->historyRefusal = ServerError::http(404, {});
    model.loadHistory();
    EXPECT_TRUE(model.unsupported());
    EXPECT_FALSE(model.serverAvailable());
    EXPECT_EQ(model.message(), "Import is unavailable. Your files haven\u2019t been changed.");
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
    model.setSelected({id(0)}, false);
    EXPECT_TRUE(model.draft()->selected.isEmpty());
    EXPECT_EQ(model.selectionNotice(), "2 subtasks deselected with their parent.");
    model.setSelected({id(2)}, true);
    EXPECT_EQ(model.draft()->selected.size(), 3);
    EXPECT_EQ(model.selectionNotice(), "2 parent tasks included.");
    model.setSelected({id(1)}, false);
    EXPECT_EQ(model.selectionNotice(), "Subtask deselected with its parent.");
    model.setSelected({id(2)}, true);
    EXPECT_EQ(model.selectionNotice(), "Parent task included.");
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
    reviewAllGroups(model);
    chooseAll(model);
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
    EXPECT_EQ(sentLists(), (QStringList{"Errands", "Errands"})) << "a completed task never chosen stays out";
    model.setSelected({id(3)}, true);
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
    reviewAllGroups(model);
    chooseAll(model);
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
    model.setSelected({model.draft()->candidates[1].item.id}, true);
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
    reviewAllGroups(model);
    model.setSelected({model.draft()->candidates[0].item.id, model.draft()->candidates[2].item.id}, true);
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
    model.loadHistory(); // the service takes an import in parts
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    chooseAll(model);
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
        if (model.history().requestedBatchID())
            requested << *model.history().requestedBatchID();
    });
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.show();
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    chooseAll(model);
    model.startImport();
    const QString batch = model.plan()->batches->front().id;
    cacheReceipt(batch, R"({"id":"r1","label":"notes.zip","state":"done","created_at":"2026-01-01T00:00:00Z","items":[],"counts":{"imported":1}})");
    fakes->queue.clear();
    model.finishImportIfComplete();
    ASSERT_EQ(model.step(), GuidedImportStep::completed);
    QApplication::processEvents();
    auto *details = page.findChild<QAbstractButton *>(QStringLiteral("import.completion.details"));
    ASSERT_TRUE(details && details->isVisible());
    EXPECT_TRUE(qobject_cast<QuietActionButton *>(details)) << "a quiet button beside the primary Done";
    QTest::mouseClick(details, Qt::LeftButton);
    EXPECT_EQ(requested, QStringList{model.completion()->id});
    QApplication::processEvents();
    EXPECT_FALSE(model.history().requestedBatchID()) << "the page answered the request";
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
        model.loadHistory(); // the service takes an import in parts
        model.readFiles({QStringLiteral("/x")}, false);
        waitIdle(model);
        reviewAllGroups(model);
        chooseAll(model);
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
        reviewAllGroups(model);
        chooseAll(model);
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
        ASSERT_EQ(model.scopeChoices().size(), 2u);
        work = model.scopeChoices()[1].id;
        model.setGroupsSelected({work}, true);
        model.setSingleDestination(true);
        model.setDestinationName(QStringLiteral("Errands"));
    }
    ImportViewModel again(environment());
    again.restoreSnapshot();
    ASSERT_TRUE(again.draft() && again.plan());
    EXPECT_EQ(again.step(), GuidedImportStep::scope);
    EXPECT_EQ(again.stepSelection(), QSet<QString>{work});
    EXPECT_TRUE(again.singleDestination());
    EXPECT_EQ(again.destinationName(), QStringLiteral("Errands"));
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
    model.setSelected({idOf("list.csv#a")}, false);
    model.setSelected({idOf("list.csv#w")}, true);
    model.setSingleDestination(true);
    model.setDestinationName(QStringLiteral("Work"));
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
    EXPECT_TRUE(model.singleDestination());
    EXPECT_EQ(model.destinationName(), QStringLiteral("Work"));

    // A first reading, or one after the source changed, starts with nothing chosen.
    model.chooseSource(GuidedImportSource::obsidian);
    model.readFiles({QStringLiteral("/vault")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    EXPECT_TRUE(model.draft()->selected.isEmpty());
    EXPECT_FALSE(model.singleDestination());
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
    ImportPage page(model, [chosen](QWidget *, const ImportPage::ChooserRequest &) { return chosen; });
    page.resize(640, 800);
    page.show();
    auto *files = page.findChild<QPushButton *>(QStringLiteral("ostrel.import.source.files"));
    auto *choose = page.findChild<QPushButton *>(QStringLiteral("import.choose-files"));
    ASSERT_TRUE(files && choose);
    EXPECT_FALSE(choose->isVisible()) << "files are chosen once the source is";
    QTest::mouseClick(files, Qt::LeftButton);
    EXPECT_EQ(model.step(), GuidedImportStep::access);
    EXPECT_TRUE(choose->isVisible());
    QTest::mouseClick(choose, Qt::LeftButton);
    waitIdle(model);
    QApplication::processEvents();
    // The files' groups come first, none chosen: Return goes nowhere until one is.
    auto *groups = page.findChild<QListWidget *>(QStringLiteral("import.scope.list"));
    auto *review = page.findChild<QPushButton *>(QStringLiteral("import.scope.review"));
    auto *all = page.findChild<QPushButton *>(QStringLiteral("import.scope.all"));
    ASSERT_TRUE(groups && review && all);
    ASSERT_TRUE(groups->isVisible()) << "the groups of what was read are chosen before its review";
    ASSERT_EQ(groups->count(), 2) << "the note and the task fall into groups of their own";
    EXPECT_FALSE(review->isEnabled());
    EXPECT_EQ(review->text(), QStringLiteral("Review import"));
    groups->setFocus();
    QTest::keyClick(groups, Qt::Key_Return);
    EXPECT_EQ(model.step(), GuidedImportStep::scope);
    QTest::mouseClick(all, Qt::LeftButton);
    EXPECT_EQ(all->text(), QStringLiteral("Deselect all"));
    ASSERT_TRUE(review->isEnabled());
    EXPECT_EQ(review->text(), QStringLiteral("Review 2 items"));
    // Escape goes back to the choice of files, asking first; staying keeps the groups.
    QTest::keyClick(groups, Qt::Key_Escape);
    EXPECT_TRUE(page.confirmingDiscard());
    page.cancelDiscard();
    EXPECT_EQ(model.step(), GuidedImportStep::scope);
    QTest::keyClick(groups, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(model.step(), GuidedImportStep::review) << "Return takes the step's Review";
    EXPECT_FALSE(groups->isVisible());
    auto *list = page.findChild<QListWidget *>(QStringLiteral("import.review.list"));
    ASSERT_TRUE(list && list->isVisible());
    ASSERT_EQ(list->count(), int(model.draft()->candidates.size()));
    EXPECT_GE(list->count(), 2);
    auto *start = page.findChild<QPushButton *>(QStringLiteral("import.start"));
    ASSERT_TRUE(start);
    EXPECT_FALSE(start->isEnabled()) << "nothing is chosen yet";
    chooseAll(model);
    QApplication::processEvents();
    ASSERT_TRUE(start->isEnabled());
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
    auto *detail = page.findChild<QLabel *>(QStringLiteral("import.status.detail"));
    ASSERT_TRUE(detail && detail->isVisible());
    EXPECT_EQ(detail->text(), QStringLiteral("Your import is saved and waiting to start."));
    EXPECT_FALSE(start->isVisible());
    // A part the service refused says why, beside Try Again.
    fakes->failures[fakes->queue.front().batchID] = QStringLiteral("The import couldn\u2019t be sent.");
    emit model.changed();
    QApplication::processEvents();
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("Needs attention")));
    EXPECT_EQ(detail->text(), QStringLiteral("The import couldn\u2019t be sent."));
    EXPECT_TRUE(page.findChild<QPushButton *>(QStringLiteral("import.retry"))->isVisible());
    fakes->failures.clear();
    emit model.changed();
    auto *cancel = page.findChild<QPushButton *>(QStringLiteral("import.cancel"));
    ASSERT_TRUE(cancel && cancel->isVisible());
    // Stopping what is being sent is asked first; keeping it on changes nothing.
    QTest::mouseClick(cancel, Qt::LeftButton);
    auto *confirm = page.findChild<AppDialogPresentation *>(QStringLiteral("import.cancel-confirmation"));
    ASSERT_TRUE(confirm && confirm->isVisible());
    EXPECT_EQ(fakes->cancels.size(), 0u);
    QStringList texts;
    for (auto *label : confirm->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Cancel this import?"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Stops the remaining items. Check import history for anything already copied.")));
    ASSERT_TRUE(confirm->cancelButton());
    QTest::mouseClick(confirm->cancelButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(confirm->isVisible());
    EXPECT_EQ(fakes->cancels.size(), 0u);
    QTest::mouseClick(cancel, Qt::LeftButton);
    QAbstractButton *stop = nullptr;
    for (auto *b : confirm->findChildren<QAbstractButton *>())
        if (b->text() == QStringLiteral("Cancel import"))
            stop = b;
    ASSERT_TRUE(stop);
    QTest::mouseClick(stop, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(fakes->cancels.size(), 1u);
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("Stopping import")));
    EXPECT_EQ(detail->text(), QStringLiteral("Anything already copied stays in your library."));
    EXPECT_FALSE(page.findChild<QPushButton *>(QStringLiteral("import.retry"))->isVisible()) << "nothing failed to try again";
}

// The scope's groups and list choice act on the model, a bad list name holds the review, and
// the review has no groups of its own.
TEST_F(ImportViewModelTest, PageChoosesGroupsAndOneList)
{
    auto task = [](const QString &key, const QString &list) {
        ImportCandidate c = candidate(key, "task");
        c.item.list = list;
        return c;
    };
    useCandidates({task("h1", "Home"), task("w1", "Work")});
    ImportViewModel model(environment());
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{QStringLiteral("/x/list.csv")}; });
    page.resize(640, 900);
    page.show();
    model.readFiles({QStringLiteral("/x/list.csv")}, false);
    waitIdle(model);
    QApplication::processEvents();
    auto *groups = page.findChild<QListWidget *>(QStringLiteral("import.scope.list"));
    auto *choice = page.findChild<QComboBox *>(QStringLiteral("import.scope.destination-choice"));
    auto *name = page.findChild<QLineEdit *>(QStringLiteral("ostrel.import.destination"));
    auto *warning = page.findChild<QLabel *>(QStringLiteral("import.scope.destination-warning"));
    auto *review = page.findChild<QPushButton *>(QStringLiteral("import.scope.review"));
    auto *start = page.findChild<QPushButton *>(QStringLiteral("import.start"));
    ASSERT_TRUE(groups && choice && name && warning && review && start);
    ASSERT_TRUE(groups->isVisible());
    ASSERT_EQ(groups->count(), 2);
    EXPECT_TRUE(groups->item(0)->text().startsWith(QStringLiteral("Home")));
    EXPECT_EQ(groups->item(0)->data(Qt::UserRole + 8).toString(), QStringLiteral("1 item"));
    groups->item(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(model.plan()->selectedGroups.size(), 1u);
    EXPECT_EQ(model.plan()->selectedGroups.count(model.scopeChoices()[1].id), 1u);
    QApplication::processEvents();
    EXPECT_EQ(review->text(), QStringLiteral("Review 1 task"));
    groups->item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(model.plan()->selectedGroups.size(), 2u);

    EXPECT_FALSE(name->isVisible());
    choice->setCurrentIndex(1);
    EXPECT_TRUE(model.singleDestination());
    ASSERT_TRUE(name->isVisible());
    EXPECT_TRUE(warning->isVisible());
    EXPECT_FALSE(review->isEnabled()) << "one list needs its name first";
    QTest::keyClicks(name, QStringLiteral("Errands"));
    EXPECT_EQ(model.destinationName(), "Errands");
    EXPECT_FALSE(warning->isVisible());
    ASSERT_TRUE(review->isEnabled());
    QTest::mouseClick(review, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(model.step(), GuidedImportStep::review);
    EXPECT_FALSE(groups->isVisible());
    EXPECT_FALSE(name->isVisible()) << "where the tasks go was chosen with the scope";
    // The review has one choice of all: its own bar's.
    QStringList allControls;
    for (QAbstractButton *button : page.findChildren<QAbstractButton *>())
        if (button->isVisible() && button->text().endsWith(QStringLiteral("elect all")))
            allControls << button->objectName();
    EXPECT_EQ(allControls, QStringList{QStringLiteral("import.review.all")});
    chooseAll(model);
    QApplication::processEvents();
    ASSERT_TRUE(start->isEnabled());
    QTest::mouseClick(start, Qt::LeftButton);
    ASSERT_EQ(fakes->queue.size(), 1u);
    for (const ImportItem &item : command(fakes->queue.front()).items)
        EXPECT_EQ(item.sourceMetadata.at("_ostrel_list"), "Errands");
}

// A long name in the history is cut; the counts beside it are read whole, at any page width.
TEST_F(ImportViewModelTest, HistoryKeepsItsSummariesWholeBesideLongNames)
{
    ImportReceipt r;
    r.id = QStringLiteral("r1");
    r.label = QStringLiteral("Garden Vault.zip, Reading list with a very long name indeed.md, Another long file name.md");
    r.state = QStringLiteral("completed");
    r.createdAt = QStringLiteral("2024-12-15T09:00:00Z");
    r.counts = std::map<QString, std::int64_t>{{QStringLiteral("imported"), 12}, {QStringLiteral("note_imported"), 10},
                                               {QStringLiteral("task_imported"), 2}};
    cache.replace(r.encode(), ReadCache::Kind::importReceipt, scope + QStringLiteral("r1"));
    ImportViewModel model(environment());
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.show();
    auto *tree = page.findChild<QTreeWidget *>(QStringLiteral("import.history"));
    ASSERT_TRUE(tree && tree->topLevelItemCount() == 1);
    QTreeWidgetItem *day = tree->topLevelItem(0);
    for (const int width : {720, 560}) {
        page.resize(width, page.height());
        QApplication::processEvents();
        SCOPED_TRACE(width);
        EXPECT_GE(tree->columnWidth(1), tree->fontMetrics().horizontalAdvance(day->text(1))) << day->text(1).toStdString();
        EXPECT_LE(tree->columnWidth(0) + tree->columnWidth(1), tree->viewport()->width() + 1);
    }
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
    // The service's summary: counts, no entries.
    ImportReceipt summary = receiptOf("r1", "notes.zip", "2024-12-15T09:00:00Z", {});
    summary.counts = std::map<QString, std::int64_t>{{QStringLiteral("imported"), 1}, {QStringLiteral("note_imported"), 1},
                                                     {QStringLiteral("undone"), 1}, {QStringLiteral("note_undone"), 1}};
    cache.replace(summary.encode(), ReadCache::Kind::importReceipt, scope + QStringLiteral("r1"));
    cache.replace(receiptOf("r2", "Other account", "2024-12-15T09:00:00Z", {"Elsewhere"}).encode(), ReadCache::Kind::importReceipt,
                  QStringLiteral("account-9r2"));
    ImportViewModel::Environment env = environment();
    auto reads = std::make_shared<QStringList>();
    ImportReceipt full = receiptOf("r1", "notes.zip", "2024-12-15T09:00:00Z", {"Plan", "Budget", "Agenda"});
    full.items[1].state = QStringLiteral("undone");
    full.items[1].currentAvailable = true;
    // The one note still there, which lets the group be opened.
    full.items[2].currentAvailable = true;
    env.readImport = [reads, full](QString id) -> QCoro::Task<ImportReceipt> {
        *reads << id;
        if (reads->size() == 1)
            throw std::runtime_error("offline");
        ImportReceipt answer = full;
        co_return answer;
    };
    ImportViewModel model(std::move(env));
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.show();
    auto *tree = page.findChild<QTreeWidget *>(QStringLiteral("import.history"));
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->topLevelItemCount(), 1) << "only this account's imports";
    QTreeWidgetItem *day = tree->topLevelItem(0);
    EXPECT_EQ(day->text(0), QStringLiteral("notes.zip"));
    EXPECT_TRUE(day->text(1).startsWith(QStringLiteral("2 notes imported"))) << "a summary with counts and no entries";
    // The box is as tall as its rows, and the names stand clear of the summaries.
    const int oneDay = tree->height();
    EXPECT_LT(oneDay, 3 * tree->sizeHintForRow(0));
    EXPECT_GE(tree->columnWidth(0), tree->fontMetrics().horizontalAdvance(day->text(0)) + tree->indentation() + 24);
    // In a settings-wide page the summary is shown whole, not cut to a default column.
    page.resize(720, page.height());
    QApplication::processEvents();
    EXPECT_GE(tree->columnWidth(1), tree->fontMetrics().horizontalAdvance(day->text(1))) << tree->columnWidth(1);

    emit tree->itemClicked(day, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->topLevelItem(0)->childCount() == 2; }, 3000));
    day = tree->topLevelItem(0);
    EXPECT_EQ(day->child(0)->text(0), QStringLiteral("Couldn\u2019t refresh imported items."));
    emit tree->itemClicked(day->child(1), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->topLevelItem(0)->childCount() == 1; }, 3000));
    QTreeWidgetItem *group = tree->topLevelItem(0)->child(0);
    EXPECT_EQ(group->text(0), QStringLiteral("Work"));
    EXPECT_EQ(group->text(1), QStringLiteral("3 notes"));
    ASSERT_EQ(group->childCount(), 3);
    // Each item says what became of it, never the service's own word for its state.
    EXPECT_EQ(group->child(0)->text(0), QStringLiteral("Agenda"));
    EXPECT_EQ(group->child(0)->text(1), QString());
    EXPECT_EQ(group->child(1)->text(0), QStringLiteral("Budget"));
    EXPECT_EQ(group->child(1)->text(1), QStringLiteral("Import undone"));
    EXPECT_EQ(group->child(2)->text(0), QStringLiteral("Plan"));
    EXPECT_EQ(group->child(2)->text(1), QStringLiteral("Item details unavailable"));
    EXPECT_GE(tree->height(), 4 * tree->sizeHintForRow(0)) << "the day, its group and two entries";
    EXPECT_EQ(*reads, (QStringList{QStringLiteral("r1"), QStringLiteral("r1")}));

    // A group opens its category in the main window once a live one of that name is known; until
    // then the page says so. An item that is gone opens nothing.
    std::vector<QVariantMap> posted;
    ScopedObserver observer(NotificationCenter::defaultCenter(), QStringLiteral("ostrelOpenImportedItem"),
                            [&](const Notification &n) { posted.push_back(n.userInfo); });
    const auto openGroup = [&] {
        QWidget *cell = tree->itemWidget(tree->topLevelItem(0)->child(0), 2);
        auto *open = cell ? cell->findChild<QAbstractButton *>() : nullptr;
        ASSERT_TRUE(open);
        QTest::mouseClick(open, Qt::LeftButton);
    };
    openGroup();
    ASSERT_TRUE(model.message());
    EXPECT_EQ(*model.message(), QStringLiteral("This destination isn\u2019t available. Open the import in History to review its items."));
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(model.history().selectedID(), QStringLiteral("r1")) << "the history points at the import";
    cache.write(QByteArray(R"([{"id":"c-work","key":"work","name":"Work","note_count":2,"created_at":"2024-01-01T00:00:00Z","updated_at":"2024-01-01T00:00:00Z"}])"),
                ReadCache::Kind::noteCategories, QStringLiteral("all"));
    openGroup();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].value(QStringLiteral("scope")).toString(), scope);
    const auto destination = posted[0].value(QStringLiteral("destination")).value<WindowState::ImportDestination>();
    EXPECT_EQ(destination.kind, WindowState::ImportDestination::Kind::category);
    EXPECT_EQ(destination.name, QStringLiteral("c-work"));
    emit tree->itemClicked(tree->topLevelItem(0)->child(0)->child(1), 0);
    EXPECT_EQ(posted.size(), 1u) << "an undone import opens nothing though its item is there";
    emit tree->itemClicked(tree->topLevelItem(0)->child(0)->child(2), 0);
    EXPECT_EQ(posted.size(), 1u);

    emit tree->itemClicked(tree->topLevelItem(0), 0);
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 0) << "closed again";
    // Pointing the history at the import again opens its day; the same value again does nothing.
    model.history().setSelectedID(std::nullopt);
    model.history().setSelectedID(QStringLiteral("r1"));
    EXPECT_EQ(model.history().expandedDays().size(), 1);
    emit tree->itemClicked(tree->topLevelItem(0), 0);
    model.history().setSelectedID(QStringLiteral("r1"));
    EXPECT_TRUE(model.history().expandedDays().isEmpty());

    // Asked by the window to show the import: its day opens and is the current row; the request
    // is answered once.
    model.history().setRequestedBatchID(QStringLiteral("r1"));
    QApplication::processEvents();
    EXPECT_FALSE(model.history().requestedBatchID());
    EXPECT_EQ(model.history().expandedDays().size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->topLevelItem(0)->childCount() == 1; }, 3000));
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
    model.history().setRequestedBatchID(QStringLiteral("unknown"));
    QApplication::processEvents();
    EXPECT_FALSE(model.history().requestedBatchID());
    EXPECT_EQ(model.history().expandedDays().size(), 1);
}


// The report keeps the groups the reader closed, opens only groups whose items can be reached,
// and reads each item as its kind, title and status.
TEST_F(ImportViewModelTest, HistoryReportKeepsClosedGroupsAndOpensOnlyReachableOnes)
{
    const auto entry = [](const char *id, const char *category, const char *state, std::optional<bool> available) {
        ImportReceipt::Entry e;
        e.id = QString::fromLatin1(id);
        e.key = e.id;
        e.kind = QStringLiteral("note");
        e.state = QString::fromLatin1(state);
        e.title = e.id;
        e.currentAvailable = available;
        e.sourceMetadata = std::map<QString, QString>{{QStringLiteral("category"), QString::fromLatin1(category)}};
        return e;
    };
    ImportReceipt summary;
    summary.id = QStringLiteral("r1");
    summary.label = QStringLiteral("notes.zip");
    summary.state = QStringLiteral("completed");
    summary.createdAt = QStringLiteral("2024-12-15T09:00:00Z");
    summary.counts = std::map<QString, std::int64_t>{{QStringLiteral("imported"), 1}, {QStringLiteral("note_imported"), 1}};
    cache.replace(summary.encode(), ReadCache::Kind::importReceipt, scope + QStringLiteral("r1"));
    ImportReceipt full = summary;
    // Home's only reachable note was undone: nothing of it can be opened.
    full.items = {entry("Budget", "Home", "undone", true), entry("Plan", "Work", "imported", true)};
    ImportViewModel::Environment env = environment();
    env.readImport = [full](QString) -> QCoro::Task<ImportReceipt> { co_return full; };
    ImportViewModel model(std::move(env));
    auto page = std::make_unique<ImportPage>(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page->show();
    auto *tree = page->findChild<QTreeWidget *>(QStringLiteral("import.history"));
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    emit tree->itemClicked(tree->topLevelItem(0), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->topLevelItem(0)->childCount() == 2; }, 3000));
    QTreeWidgetItem *home = tree->topLevelItem(0)->child(0);
    QTreeWidgetItem *work = tree->topLevelItem(0)->child(1);
    ASSERT_EQ(home->text(0), QStringLiteral("Home"));
    ASSERT_EQ(work->text(0), QStringLiteral("Work"));
    EXPECT_EQ(home->child(0)->data(0, Qt::AccessibleTextRole).toString(), QStringLiteral("Note, Budget, Import undone"));
    EXPECT_EQ(work->child(0)->data(0, Qt::AccessibleTextRole).toString(), QStringLiteral("Note, Plan"));

    std::vector<QVariantMap> posted;
    ScopedObserver observer(NotificationCenter::defaultCenter(), QStringLiteral("ostrelOpenImportedItem"),
                            [&](const Notification &n) { posted.push_back(n.userInfo); });
    // Each group has its own open button, there but disabled while nothing of it can be opened.
    const auto openButton = [&](QTreeWidgetItem *group) -> QAbstractButton * {
        QWidget *cell = tree->itemWidget(group, 2);
        return cell ? cell->findChild<QAbstractButton *>() : nullptr;
    };
    auto *openHome = openButton(home);
    auto *openWork = openButton(work);
    ASSERT_TRUE(openHome && openWork);
    EXPECT_EQ(openHome->objectName(), QStringLiteral("import.history.open.note:category:home"));
    EXPECT_TRUE(openHome->isVisible());
    EXPECT_FALSE(openHome->isEnabled()) << "a group with nothing to open is not opened";
    EXPECT_TRUE(openWork->isEnabled());
    EXPECT_EQ(openWork->accessibleName(), Strings::App::openImportGroupText(QStringLiteral("Work")));
    EXPECT_EQ(openWork->toolTip(), openWork->accessibleName());
    QTest::mouseClick(openHome, Qt::LeftButton);
    EXPECT_FALSE(model.message());
    EXPECT_TRUE(posted.empty());
    QTest::mouseClick(openWork, Qt::LeftButton);
    EXPECT_TRUE(model.message() || !posted.empty()) << "a reachable group is opened (or said to be unavailable)";
    model.setMessage(std::nullopt);

    // The group's row itself is its disclosure: a click closes it and opens nothing.
    emit tree->itemClicked(home, 0);
    EXPECT_FALSE(home->isExpanded());
    EXPECT_FALSE(model.message());
    ASSERT_EQ(model.history().expandedDays().size(), 1);
    GuidedImportHistory *details = model.history().details(*model.history().expandedDays().begin());
    ASSERT_TRUE(details);
    EXPECT_EQ(details->collapsedGroups(), QSet<QString>{QStringLiteral("note:category:home")});
    // A page drawn afresh shows the group still closed, the other one open.
    page = std::make_unique<ImportPage>(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page->show();
    tree = page->findChild<QTreeWidget *>(QStringLiteral("import.history"));
    ASSERT_TRUE(tree);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->topLevelItemCount() == 1 && tree->topLevelItem(0)->childCount() == 2; }, 3000));
    EXPECT_FALSE(tree->topLevelItem(0)->child(0)->isExpanded());
    EXPECT_TRUE(tree->topLevelItem(0)->child(1)->isExpanded());
    tree->expandItem(tree->topLevelItem(0)->child(0));
    EXPECT_TRUE(details->collapsedGroups().isEmpty());
}
// What the access step says and offers for each source, and what its buttons start.
TEST_F(ImportViewModelTest, AccessStepShowsEachSourcesWayIn)
{
    ImportViewModel::Environment env = environment();
    auto gnoteAnswers = std::make_shared<bool>(false);
    env.desktopNotebooks = [gnoteAnswers] {
        if (!*gnoteAnswers)
            throw ImportCSV::Failure(QStringLiteral("Gnote didn\u2019t answer. Install the gnote package, then try again."));
        return std::vector<DesktopNotebook>{{QStringLiteral("Work"), QStringLiteral("Work")}};
    };
    auto available = std::make_shared<std::map<QString, bool>>();
    env.sourceAvailability = [available]() -> QCoro::Task<std::map<QString, bool>> {
        std::map<QString, bool> answer = *available;
        co_return answer;
    };
    OAuthSession browser;
    ConnectedImportSession connected(browser, nullptr);
    env.connected = &connected;
    ImportViewModel model(std::move(env));
    QStringList chosen;
    std::vector<ImportPage::ChooserRequest> asked;
    ImportPage page(model, [&chosen, &asked](QWidget *, const ImportPage::ChooserRequest &request) {
        chosen << (request.folders ? QStringLiteral("folder") : QStringLiteral("files"));
        asked.push_back(request);
        return QStringList{};
    });
    page.resize(720, 900);
    page.show();
    auto label = [&](const char *name) { return page.findChild<QLabel *>(QString::fromLatin1(name)); };
    auto shown = [&](const char *name) {
        auto *w = page.findChild<QWidget *>(QString::fromLatin1(name));
        return w && w->isVisible();
    };
    auto pick = [&](GuidedImportSource source) {
        model.startOver();
        page.chooseSource(source);
        QApplication::processEvents();
        EXPECT_EQ(model.step(), GuidedImportStep::access);
        EXPECT_FALSE(shown("import.scope.list")) << "only the access step shows";
        EXPECT_FALSE(shown("ostrel.import.source.files"));
    };

    struct Case {
        GuidedImportSource source;
        QString explanation;
        std::optional<QString> trademark;
        std::vector<const char *> buttons;
        QStringList extensions;
    };
    const Case cases[] = {
        {GuidedImportSource::files, QStringLiteral("Choose a file or folder. Review the contents and destinations before importing."),
         std::nullopt, {"import.choose-files", "import.choose-folder", "import.access.formats"}, {}},
        {GuidedImportSource::evernote, QStringLiteral("In the Evernote desktop app, select your notes or notebook. Export as ENEX, then choose that file here."),
         QStringLiteral("EVERNOTE and the Evernote Elephant logo are trademarks of Bending Spoons US Inc. and used under a license."),
         {"import.choose-files"}, {QStringLiteral("enex")}},
        {GuidedImportSource::notion, QStringLiteral("In Notion, open Settings and choose Export all workspace content. Choose Markdown & CSV and include subpages, then choose the ZIP here. Database CSV files need review."),
         QStringLiteral("Notion and the Notion logo are trademarks of Notion Labs, Inc. Ostrel is independent of Notion."), {"import.choose-files"},
         {QStringLiteral("zip"), QStringLiteral("md"), QStringLiteral("markdown"), QStringLiteral("csv"), QStringLiteral("html")}},
        {GuidedImportSource::obsidian, QStringLiteral("Choose your Obsidian vault folder. Ostrel reads its notes and linked files directly. You\u2019ll choose which folders to bring over next."),
         std::nullopt, {"import.choose-vault"}, {}},
    };
    const std::vector<const char *> all{"import.choose-files", "import.choose-folder", "import.choose-vault", "import.connect",
                                        "import.access.use-export", "import.access.continue", "import.access.retry",
                                        "import.access.formats"};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.source));
        pick(c.source);
        EXPECT_EQ(label("import.access.explanation")->text(), c.explanation);
        EXPECT_EQ(shown("import.access.trademark"), c.trademark.has_value());
        if (c.trademark) {
            EXPECT_EQ(label("import.access.trademark")->text(), *c.trademark);
        }
        for (const char *button : all)
            EXPECT_EQ(shown(button), std::find(c.buttons.begin(), c.buttons.end(), std::string_view(button)) != c.buttons.end()) << button;
        // The first button opens the panel for the source's own kinds of file, or its vault folder.
        asked.clear();
        QTest::mouseClick(page.findChild<QPushButton *>(QString::fromLatin1(c.buttons.front())), Qt::LeftButton);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].folders, c.source == GuidedImportSource::obsidian);
        EXPECT_EQ(asked[0].prompt, c.source == GuidedImportSource::obsidian ? QStringLiteral("Choose vault\u2026") : QStringLiteral("Choose file\u2026"));
        EXPECT_EQ(asked[0].extensions, c.extensions);
    }
    chosen.clear();

    // Files: the formats group opens and stays open while the page lives.
    pick(GuidedImportSource::files);
    EXPECT_FALSE(shown("import.access.formats.content"));
    QTest::mouseClick(page.findChild<QToolButton *>(QStringLiteral("import.access.formats")), Qt::LeftButton);
    EXPECT_TRUE(shown("import.access.formats.content"));
    pick(GuidedImportSource::evernote);
    pick(GuidedImportSource::files);
    EXPECT_TRUE(shown("import.access.formats.content"));
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("import.choose-folder")), Qt::LeftButton);
    EXPECT_EQ(chosen, QStringList{QStringLiteral("folder")});

    // Notion once the service offers its connection: the prompt, its note, Connect and the export road.
    (*available)[QStringLiteral("notion")] = true;
    model.loadSourceAvailability();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.availability(GuidedImportSource::notion); }, 2000));
    EXPECT_FALSE(model.availability(GuidedImportSource::todoist));
    pick(GuidedImportSource::notion);
    EXPECT_EQ(label("import.access.explanation")->text(),
              QStringLiteral("Connect to Notion, then choose what to bring over. Nothing is imported until you review and confirm."));
    EXPECT_EQ(label("import.access.note")->text(),
              QStringLiteral("Only pages you share with Ostrel are available. Embedded files stay as links. Pages with missing content or formatting changes need review."));
    EXPECT_TRUE(shown("import.connect"));
    EXPECT_TRUE(shown("import.access.use-export"));
    EXPECT_FALSE(shown("import.access.trademark"));

    // Gnote not answering: access is off with what to do; once it answers, on to its notebooks.
    pick(GuidedImportSource::notes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.accessDenied(); }, 3000));
    QApplication::processEvents();
    EXPECT_EQ(label("import.access.title")->text(), QStringLiteral("Access is off"));
    EXPECT_EQ(label("import.access.explanation")->text(), QStringLiteral("Gnote didn\u2019t answer. Install the gnote package, then try again."));
    EXPECT_FALSE(shown("import.access.note"));
    EXPECT_FALSE(shown("import.access.continue"));
    ASSERT_TRUE(shown("import.access.retry"));
    *gnoteAnswers = true;
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("import.access.retry")), Qt::LeftButton);
    waitIdle(model);
    EXPECT_EQ(model.step(), GuidedImportStep::scope);
    EXPECT_FALSE(model.accessDenied());
}

// Each step of a chosen source is headed by Back, the source's picture, the step's title and,
// past the access step, the source's name; the first-run setup draws its own heading instead.
TEST_F(ImportViewModelTest, TheStageHeaderNamesTheStepAndGoesBack)
{
    useCandidates({candidate("a", "note")});
    ImportViewModel model(environment());
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{QStringLiteral("/x/a.md")}; });
    page.resize(720, 900);
    page.show();
    auto *header = page.findChild<QWidget *>(QStringLiteral("import.stage"));
    auto *title = page.findChild<QLabel *>(QStringLiteral("import.stage.title"));
    auto *subtitle = page.findChild<QLabel *>(QStringLiteral("import.stage.subtitle"));
    auto *glyph = page.findChild<GuidedImportSourceGlyph *>(QStringLiteral("import.stage.glyph"));
    auto *back = page.findChild<DetailActionButton *>(QStringLiteral("import.stage.back"));
    ASSERT_TRUE(header && title && subtitle && glyph && back);
    EXPECT_FALSE(header->isVisible()) << "not over the sources";

    page.chooseSource(GuidedImportSource::evernote);
    ASSERT_TRUE(header->isVisible());
    EXPECT_EQ(title->text(), QStringLiteral("Import from Evernote"));
    EXPECT_FALSE(subtitle->isVisible());
    EXPECT_EQ(glyph->source(), GuidedImportSource::evernote);
    EXPECT_EQ(back->title(), QStringLiteral("Back"));
    EXPECT_TRUE(back->isEnabled());
    EXPECT_FALSE(page.findChild<QPushButton *>(QStringLiteral("import.access.back"))->isVisible()) << "one way back";
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(model.step(), GuidedImportStep::source);
    EXPECT_FALSE(header->isVisible());

    page.chooseSource(GuidedImportSource::files);
    EXPECT_EQ(title->text(), QStringLiteral("Choose files to import"));
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("import.choose-files")), Qt::LeftButton);
    waitIdle(model);
    QApplication::processEvents();
    ASSERT_EQ(model.step(), GuidedImportStep::scope);
    EXPECT_EQ(title->text(), QStringLiteral("Choose what to import"));
    ASSERT_TRUE(subtitle->isVisible());
    EXPECT_EQ(subtitle->text(), QStringLiteral("Files and folders"));
    reviewAllGroups(model);
    QApplication::processEvents();
    ASSERT_EQ(model.step(), GuidedImportStep::review);
    EXPECT_EQ(title->text(), QStringLiteral("Review"));
    EXPECT_EQ(subtitle->text(), QStringLiteral("Files and folders"));
    EXPECT_EQ(glyph->source(), GuidedImportSource::files);
    // Back from the review of files goes to their groups; from there it leaves, asking first.
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(model.step(), GuidedImportStep::scope);
    EXPECT_FALSE(page.confirmingDiscard());
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_TRUE(page.confirmingDiscard());
    page.cancelDiscard();
    EXPECT_TRUE(model.draft());
    EXPECT_EQ(model.step(), GuidedImportStep::scope);

    page.setInOnboarding(true);
    EXPECT_FALSE(header->isVisible()) << "the setup heads the step itself";
    page.setInOnboarding(false);
    EXPECT_TRUE(header->isVisible());
}

// Leaving or switching away from a draft asks first; cancelling keeps everything.
TEST_F(ImportViewModelTest, DiscardingADraftIsConfirmed)
{
    useCandidates({candidate("a", "note")});
    ImportViewModel model(environment());
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{QStringLiteral("/x/a.md")}; });
    page.show();
    page.chooseSource(GuidedImportSource::files);
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("import.choose-files")), Qt::LeftButton);
    waitIdle(model);
    ASSERT_TRUE(model.draft());
    const QString draftID = model.draft()->id;

    // The same source again: no question.
    page.chooseSource(GuidedImportSource::files);
    EXPECT_FALSE(page.confirmingDiscard());
    EXPECT_EQ(model.draft()->id, draftID);
    // Start Over asks too.
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("import.start-over")), Qt::LeftButton);
    EXPECT_TRUE(page.confirmingDiscard());
    page.cancelDiscard();
    EXPECT_EQ(model.draft()->id, draftID);

    page.chooseSource(GuidedImportSource::evernote);
    ASSERT_TRUE(page.confirmingDiscard());
    auto *dialog = page.findChild<AppDialogPresentation *>(QStringLiteral("import.discard"));
    ASSERT_TRUE(dialog && dialog->isVisible());
    ASSERT_TRUE(dialog->cancelButton());
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(page.confirmingDiscard());
    EXPECT_EQ(model.draft()->id, draftID);
    EXPECT_EQ(model.source(), GuidedImportSource::files);

    page.chooseSource(GuidedImportSource::evernote);
    QAbstractButton *discard = nullptr;
    for (auto *b : dialog->findChildren<QAbstractButton *>())
        if (b->text() == QStringLiteral("Discard"))
            discard = b;
    ASSERT_TRUE(discard);
    QTest::mouseClick(discard, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(model.draft());
    EXPECT_EQ(model.source(), GuidedImportSource::evernote);
    EXPECT_EQ(model.step(), GuidedImportStep::access);
    EXPECT_EQ(fakes->discarded, QStringList{draftID});

    // Leaving an access step with nothing chosen goes straight back.
    page.leave();
    EXPECT_FALSE(page.confirmingDiscard());
    EXPECT_EQ(model.step(), GuidedImportStep::source);
}

// The scope step of a listed source: search as typed with case and accents folded, select all on
// what shows, the count over everything.
TEST_F(ImportViewModelTest, ScopeStepSearchesSelectsAndCounts)
{
    using Choice = ImportViewModel::ScopeChoice;
    const std::vector<Choice> choices{{"1", "Café plans", "", "", 0}, {"2", "Work", "Team notes", "", 0}, {"3", "cafe", "", "", 0}};
    const auto match = [&](const QString &q) { return ImportViewModel::matchingChoices(choices, q); };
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
        lists.push_back({QStringLiteral("l%1").arg(i), (i % 2 ? QStringLiteral("Home %1") : QStringLiteral("Work %1")).arg(i)
                                                           + QStringLiteral(" \u2014 Personal")});
    env.desktopTaskLists = [lists] { return lists; };
    ImportViewModel model(std::move(env));
    ImportPage page(model);
    page.resize(720, 900);
    page.show();
    // Another source's access step first, as a person looks around.
    page.chooseSource(GuidedImportSource::files);
    page.findChild<QToolButton *>(QStringLiteral("import.access.formats"))->setChecked(true);
    QApplication::processEvents();
    model.startOver();
    page.chooseSource(GuidedImportSource::reminders);
    QApplication::processEvents();
    model.openDesktopTaskLists();
    waitIdle(model);
    QApplication::processEvents();
    auto *list = page.findChild<QListWidget *>(QStringLiteral("import.scope.list"));
    auto *search = page.findChild<QLineEdit *>(QStringLiteral("ostrel.import.scope.search"));
    auto *all = page.findChild<QPushButton *>(QStringLiteral("import.scope.all"));
    auto *count = page.findChild<QLabel *>(QStringLiteral("import.scope.count"));
    auto *empty = page.findChild<QLabel *>(QStringLiteral("import.scope.empty"));
    ASSERT_TRUE(list && search && all && count && empty);
    EXPECT_EQ(search->placeholderText(), QStringLiteral("Search"));
    ASSERT_EQ(list->count(), 12);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Work 0\nPersonal"));
    EXPECT_EQ(list->item(0)->data(Qt::AccessibleTextRole).toString(), QStringLiteral("Task, Work 0, Personal"));
    EXPECT_EQ(list->height(), 480);
    // The checkbox and buttons stand below the list, not over it.
    auto *completed = page.findChild<QAbstractButton *>(QStringLiteral("import.scope.include-completed"));
    ASSERT_TRUE(completed && completed->isVisible());
    EXPECT_GE(completed->mapTo(&page, QPoint(0, 0)).y(), list->mapTo(&page, QPoint(0, list->height())).y());
    EXPECT_EQ(count->text(), QStringLiteral("12 of 12 selected"));
    EXPECT_EQ(all->text(), QStringLiteral("Deselect all"));

    QTest::keyClicks(search, QStringLiteral("home"));
    ASSERT_EQ(list->count(), 6);
    EXPECT_EQ(list->height(), 480) << "the height stays while the search hides rows";
    QTest::mouseClick(all, Qt::LeftButton);
    EXPECT_EQ(model.chosenNotebooks().size(), 6) << "only what shows is deselected";
    EXPECT_EQ(count->text(), QStringLiteral("6 of 12 selected"));
    EXPECT_EQ(all->text(), QStringLiteral("Select results")) << "while searching it speaks of the results";
    QTest::mouseClick(all, Qt::LeftButton);
    EXPECT_EQ(model.chosenNotebooks().size(), 12);

    search->setText(QStringLiteral("nothing like it"));
    EXPECT_EQ(list->count(), 0);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), QStringLiteral("No matching items"));
    search->clear();
    list->item(3)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(model.chosenNotebooks().contains(QStringLiteral("l3")));
    EXPECT_EQ(count->text(), QStringLiteral("11 of 12 selected"));

    // The whole row flips its choice, not only the box: a click on its title, far from the box.
    const QRect second = list->visualItemRect(list->item(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(second.center().x(), second.top() + second.height() / 3));
    EXPECT_FALSE(model.chosenNotebooks().contains(QStringLiteral("l1")));
    EXPECT_EQ(count->text(), QStringLiteral("10 of 12 selected"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(second.right() - 4, second.bottom() - 4));
    EXPECT_TRUE(model.chosenNotebooks().contains(QStringLiteral("l1")));
    EXPECT_GE(second.height(), 40) << "a row is at least 40 points high";
}

// A request to show an import: fetched when the history lacks it, its day opened and handed to the
// host; an account change meanwhile drops it.
TEST_F(ImportViewModelTest, ARequestedImportIsRevealedOnceKnown)
{
    ImportViewModel::Environment env = environment();
    auto gate = std::make_shared<bool>(false);
    auto f = fakes;
    env.readImport = [gate](QString id) -> QCoro::Task<ImportReceipt> {
        while (!*gate)
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        ImportReceipt r;
        r.id = id;
        r.label = QStringLiteral("notes.zip");
        r.state = QStringLiteral("completed");
        r.createdAt = QStringLiteral("2024-12-15T09:00:00Z");
        co_return r;
    };
    ImportViewModel model(std::move(env));
    ImportPage page(model);
    QStringList revealed;
    page.setRevealHistory([&](const QString &day) { revealed << day; });
    page.show();

    model.history().setRequestedBatchID(QStringLiteral("r7"));
    QApplication::processEvents();
    EXPECT_EQ(model.history().selectedID(), QStringLiteral("r7"));
    *gate = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !revealed.isEmpty(); }, 3000));
    EXPECT_FALSE(model.history().requestedBatchID());
    ASSERT_EQ(model.history().expandedDays().size(), 1);
    EXPECT_EQ(revealed, QStringList{*model.history().expandedDays().begin()});
    EXPECT_TRUE(model.history().hasReceipt(QStringLiteral("r7"))) << "kept with the history";
    auto *tree = page.findChild<QTreeWidget *>(QStringLiteral("import.history"));
    ASSERT_TRUE(tree);
    EXPECT_TRUE(tree->findChild<QWidget *>(QStringLiteral("import.history.") + revealed.front())) << "the host's anchor";

    // Another account while the import is fetched: nothing is revealed, the request is gone.
    *gate = false;
    revealed.clear();
    model.history().setRequestedBatchID(QStringLiteral("r8"));
    QApplication::processEvents();
    f->scope = QStringLiteral("account-2");
    NotificationCenter::defaultCenter().post(QStringLiteral("ostrel.authChanged"));
    EXPECT_FALSE(model.history().requestedBatchID());
    EXPECT_FALSE(model.history().selectedID());
    *gate = true;
    QTest::qWait(200);
    EXPECT_TRUE(revealed.isEmpty());
    EXPECT_FALSE(model.history().hasReceipt(QStringLiteral("r8")));
}

// An open day's report loads again when its imports change and when the program comes back.
TEST_F(ImportViewModelTest, OpenDaysReloadWhenTheirImportsChangeOrTheProgramReturns)
{
    ImportViewModel::Environment env = environment();
    auto reads = std::make_shared<QStringList>();
    env.readImport = [reads](QString id) -> QCoro::Task<ImportReceipt> {
        *reads << id;
        ImportReceipt r;
        r.id = id;
        r.state = QStringLiteral("completed");
        r.createdAt = QStringLiteral("2024-12-15T09:00:00Z");
        r.counts = std::map<QString, std::int64_t>{{QStringLiteral("imported"), 1}};
        co_return r;
    };
    cacheReceipt(QStringLiteral("r1"), R"({"id":"r1","label":"a.zip","state":"completed","created_at":"2024-12-15T09:00:00Z","items":[],"counts":{"imported":1}})");
    ImportViewModel model(std::move(env));
    ImportPage page(model);
    page.show();
    const QString day = ImportReceiptReport::days(model.historyReceipts(), GregorianCalendar::current()).front().id;
    model.history().toggleDay(day, {QStringLiteral("r1")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return reads->size() == 1; }, 2000));
    QApplication::processEvents();
    EXPECT_EQ(reads->size(), 1) << "opening loads once";

    cacheReceipt(QStringLiteral("r2"), R"({"id":"r2","label":"b.zip","state":"completed","created_at":"2024-12-15T10:00:00Z","items":[],"counts":{"imported":1}})");
    emit model.changed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reads->size() >= 3; }, 2000)) << reads->join(',').toStdString();
    QApplication::processEvents();
    const qsizetype afterChange = reads->size();
    emit model.changed();
    QTest::qWait(50);
    EXPECT_EQ(reads->size(), afterChange) << "the same imports load nothing more";

    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reads->size() > afterChange; }, 2000));
}

// The CSV template is the three lines, 214 bytes, and reads back as one note and one task.
TEST_F(ImportViewModelTest, TheCsvTemplateReadsBackAsANoteAndATask)
{
    ImportViewModel model(environment());
    const QString path = temp.file(QStringLiteral("notes-and-tasks.csv"));
    model.saveTemplate(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes.size(), 214);
    EXPECT_TRUE(bytes.endsWith('\n'));
    const auto read = ImportCSV::candidates(QString::fromUtf8(bytes), QStringLiteral("notes-and-tasks.csv"), QTimeZone::utc());
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].item.kind, "note");
    EXPECT_EQ(read[1].item.kind, "task");
    model.saveTemplate(temp.file(QStringLiteral("missing/folder/t.csv")));
    EXPECT_TRUE(model.message().has_value()) << "a failed write says so";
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
        ImportViewModel::Environment env = environment();
        std::vector<DesktopNotebook> lists;
        for (int i = 0; i < 500; ++i)
            lists.push_back({QStringLiteral("l%1").arg(i), QStringLiteral("List %1 \u2014 Personal").arg(i)});
        env.desktopTaskLists = [lists] { return lists; };
        env.desktopNotebooks = []() -> std::vector<DesktopNotebook> {
            throw ImportCSV::Failure(QStringLiteral("Gnote didn\u2019t answer. Install the gnote package, then try again."));
        };
        env.sourceAvailability = []() -> QCoro::Task<std::map<QString, bool>> {
            co_return std::map<QString, bool>{{QStringLiteral("notion"), true}};
        };
        OAuthSession browser;
        ConnectedImportSession connected(browser, nullptr);
        env.connected = &connected;
        ImportViewModel model(std::move(env));
        ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
        page.resize(720, 900);
        page.show();
        model.loadSourceAvailability();
        EXPECT_TRUE(QTest::qWaitFor([&] { return model.availability(GuidedImportSource::notion); }, 2000));
        grab(page, QStringLiteral("source"), appearance);
        // Signed out: the sources show, but none can be chosen.
        const std::optional<QString> signedIn = fakes->scope;
        fakes->scope.reset();
        model.resetForAccountChange();
        grab(page, QStringLiteral("source-signed-out"), appearance);
        fakes->scope = signedIn;
        model.resetForAccountChange();
        for (const GuidedImportSource source : {GuidedImportSource::files, GuidedImportSource::evernote, GuidedImportSource::bear,
                                                GuidedImportSource::obsidian, GuidedImportSource::todoist}) {
            page.chooseSource(source);
            if (source == GuidedImportSource::files)
                page.findChild<QToolButton *>(QStringLiteral("import.access.formats"))->setChecked(true);
            grab(page, QStringLiteral("access-") + GuidedImportSources::rawValue(source), appearance);
            model.startOver();
        }
        page.chooseSource(GuidedImportSource::notes);
        EXPECT_TRUE(QTest::qWaitFor([&] { return model.accessDenied(); }, 3000));
        grab(page, QStringLiteral("access-notes-off"), appearance);
        model.startOver();
        page.chooseSource(GuidedImportSource::reminders);
        grab(page, QStringLiteral("access-reminders"), appearance);
        model.openDesktopTaskLists();
        waitIdle(model);
        grab(page, QStringLiteral("scope-500"), appearance);
        model.startOver();
        model.setMessage(QStringLiteral("No supported notes or tasks were found in these files."));
        grab(page, QStringLiteral("error"), appearance);
        model.setMessage(std::nullopt);
        // The service says it takes an import in parts: the large one goes.
        model.loadHistory();
        model.readFiles({QStringLiteral("/x")}, false);
        grab(page, QStringLiteral("reading"), appearance);
        waitIdle(model);
        grab(page, QStringLiteral("scope-files"), appearance);
        reviewAllGroups(model);
        chooseAll(model);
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
        auto *history = page.findChild<QTreeWidget *>(QStringLiteral("import.history"));
        ASSERT_TRUE(history && history->topLevelItemCount() > 0);
        emit history->itemClicked(history->topLevelItem(0), 0);
        waitIdle(model);
        grab(page, QStringLiteral("history"), appearance);
        model.resetAfterCompletion();
        page.resize(420, 1300);
        grab(page, QStringLiteral("source-narrow"), appearance);
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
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
    model.finishImportIfComplete();
    EXPECT_EQ(changed + progressed, 0);

    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    chooseAll(model);
    model.startImport();
    const auto batches = *model.plan()->batches;
    ASSERT_EQ(batches.size(), 2u);
    model.finishImportIfComplete();
    changed = progressed = 0;
    for (int i = 0; i < 3; ++i)
        model.finishImportIfComplete();
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(progressed, 0) << "the same progress is not told again";

    auto *status = page.findChild<QLabel *>(QStringLiteral("import.status"));
    ASSERT_TRUE(status);
    cacheReceipt(batches[0].id, R"({"id":"r1","label":"notes.zip","state":"done","created_at":"2026-01-01T00:00:00Z","items":[],"counts":{"imported":1000}})");
    fakes->queue.erase(fakes->queue.begin());
    model.finishImportIfComplete();
    EXPECT_EQ(changed, 0) << "the page is not redrawn whole";
    EXPECT_EQ(progressed, 1);
    EXPECT_EQ(status->text(), QStringLiteral("Queued \u2014 1000 of 1500 handled"));

    fakes->failures.insert(batches[1].id, QStringLiteral("The server is busy."));
    model.finishImportIfComplete();
    EXPECT_EQ(progressed, 2);
    EXPECT_EQ(status->text(), QStringLiteral("Needs attention \u2014 1000 of 1500 handled"));
    EXPECT_TRUE(page.findChild<QPushButton *>(QStringLiteral("import.retry"))->isVisible());

    cacheReceipt(batches[1].id, R"({"id":"r2","label":"notes.zip","state":"done","created_at":"2026-01-01T00:00:00Z","items":[],"counts":{"imported":500}})");
    fakes->queue.clear();
    model.finishImportIfComplete();
    EXPECT_EQ(model.step(), GuidedImportStep::completed);
    EXPECT_GE(changed, 1);
}

// What earlier imports brought in, as the service records it: marked on the scope step, left out
// of the selection and listed apart in the review; a subtask of a task imported before can go.
TEST_F(ImportViewModelTest, EarlierImportsAreMarkedAndLeftOutOfTheSelection)
{
    ImportViewModel::Environment env = environment();
    auto reads = std::make_shared<int>(0);
    env.provenanceRead = [reads]() -> QCoro::Task<std::vector<ImportReceipt::Entry>> {
        ++*reads;
        QTimer wait;
        wait.setSingleShot(true);
        wait.start(20);
        co_await wait;
        const auto entry = [](const char *key, const char *kind, const char *state) {
            ImportReceipt::Entry e;
            e.id = QString::fromLatin1(key);
            e.key = QString::fromLatin1(key);
            e.kind = QString::fromLatin1(kind);
            e.state = QString::fromLatin1(state);
            e.sourceMetadata = std::map<QString, QString>{{QStringLiteral("import_app"), QStringLiteral("notes")},
                                                          {QStringLiteral("container_id"), QStringLiteral("Work")}};
            return e;
        };
        std::vector<ImportReceipt::Entry> entries{entry("gnote:a", "note", "imported"), entry("gnote:parent", "task", "duplicate"),
                                                  entry("gnote:undone", "note", "undone"), entry("gnote:gone", "note", "imported")};
        entries.back().currentAvailable = false;
        // Another source's import of the same key does not count here.
        entries.push_back(entry("gnote:b", "note", "imported"));
        (*entries.back().sourceMetadata)[QStringLiteral("import_app")] = QStringLiteral("files");
        co_return entries;
    };
    env.desktopNotebooks = [] {
        return std::vector<DesktopNotebook>{{QStringLiteral("Work"), QStringLiteral("Work")}, {QStringLiteral("Home"), QStringLiteral("Home")}};
    };
    env.readDesktopNotes = [](const QSet<QString> &, const CancellationToken &) {
        std::vector<ImportCandidate> list{candidate("gnote:a", "note"), candidate("gnote:b", "note"), candidate("gnote:undone", "note"),
                                          candidate("gnote:gone", "note"), candidate("gnote:child", "task", QStringLiteral("gnote:parent"))};
        return ImportDraft::make(QStringLiteral("Gnote"), list);
    };
    ImportViewModel model(std::move(env));
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    bool backToAccount = false;
    page.setOnboardingActions({[&] { backToAccount = true; }, [] {}});
    page.show(); // loads the record too
    page.chooseSource(GuidedImportSource::notes);

    // Two loads at once ask the service once.
    model.loadProvenance();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.previousKeys().size() == 2; }, 3000));
    EXPECT_EQ(*reads, 1);
    EXPECT_EQ(model.previousKeys(), (QSet<QString>{QStringLiteral("gnote:a"), QStringLiteral("gnote:parent")}))
        << "states other than imported, protected and duplicate, items gone and other sources do not count";

    model.openDesktopNotes();
    waitIdle(model);
    ASSERT_EQ(model.step(), GuidedImportStep::scope);
    QApplication::processEvents();
    auto *scopeList = page.findChild<QListWidget *>(QStringLiteral("import.scope.list"));
    ASSERT_TRUE(scopeList && scopeList->count() == 2);
    EXPECT_TRUE(scopeList->item(0)->text().endsWith(QStringLiteral("Contains imported notes"))) << scopeList->item(0)->text().toStdString();
    EXPECT_TRUE(scopeList->item(0)->flags() & Qt::ItemIsUserCheckable) << "a notebook with some imported notes can be chosen";
    EXPECT_EQ(scopeList->item(1)->text(), QStringLiteral("Home"));

    model.readDesktopNotes();
    waitIdle(model);
    ASSERT_EQ(model.step(), GuidedImportStep::review);
    const auto id = [&](int i) { return model.draft()->candidates[std::size_t(i)].item.id; };
    EXPECT_FALSE(model.draft()->selected.contains(id(0)));
    model.setSelected({id(4)}, true);
    EXPECT_TRUE(model.draft()->selected.contains(id(4))) << "its parent task was imported before";
    model.setSelected({id(0)}, true);
    EXPECT_FALSE(model.draft()->selected.contains(id(0))) << "what is in the library is not chosen again";

    QApplication::processEvents();
    auto *list = page.findChild<QListWidget *>(QStringLiteral("import.review.list"));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), 5) << "four to choose from and the closed heading";
    QListWidgetItem *heading = list->item(4);
    EXPECT_TRUE(heading->text().endsWith(QStringLiteral("Already imported (1)"))) << heading->text().toStdString();
    list->itemClicked(heading);
    ASSERT_EQ(list->count(), 6);
    EXPECT_EQ(list->item(5)->text(), QStringLiteral("Title gnote:a"));
    EXPECT_EQ(list->item(5)->data(Qt::AccessibleTextRole).toString(), QStringLiteral("Title gnote:a")) << "no checkbox to name";
    EXPECT_FALSE(list->item(5)->flags() & Qt::ItemIsUserCheckable);
    // The keyboard passes over the heading, from the last entry to choose to the imported one.
    list->setCurrentRow(3);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 5);
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(list->currentRow(), 3);

    // Back in the setup from the review: the notebooks again, nothing lost, nothing asked.
    page.goBack();
    EXPECT_EQ(model.step(), GuidedImportStep::scope);
    EXPECT_FALSE(page.confirmingDiscard());
    EXPECT_TRUE(model.draft());
    // From the notebooks with a draft: asked first.
    page.goBack();
    EXPECT_TRUE(page.confirmingDiscard());
    EXPECT_EQ(model.step(), GuidedImportStep::scope);
    page.cancelDiscard();
    EXPECT_FALSE(backToAccount);

    model.readDesktopNotes();
    waitIdle(model);
    chooseAll(model);
    model.startImport();
    ASSERT_EQ(fakes->queue.size(), 1u);
    const ImportCommand sent = command(fakes->queue.front());
    QStringList keys;
    for (const ImportItem &item : sent.items)
        keys << item.key;
    EXPECT_EQ(keys, (QStringList{QStringLiteral("gnote:b"), QStringLiteral("gnote:undone"), QStringLiteral("gnote:gone"),
                                 QStringLiteral("gnote:child")}));
    EXPECT_TRUE(model.message() == std::nullopt) << model.message().value_or(QString()).toStdString();
}

// A vault imported from its folder is the same vault in a ZIP chosen later as plain files:
// whether the ZIP holds the folder or only its contents, its notes are already imported.
TEST_F(ImportViewModelTest, AZipOfAVaultImportedFromItsFolderIsAlreadyImported)
{
    useCandidates({candidate("Vault.zip/Vault/Daily/a.md", "note"), candidate("Vault.zip/b.md", "note"),
                   candidate("Vault.zip/Vault/new.md", "note"), candidate("Other.zip/c.md", "note")});
    ImportViewModel::Environment env = environment();
    env.provenanceRead = []() -> QCoro::Task<std::vector<ImportReceipt::Entry>> {
        std::vector<ImportReceipt::Entry> entries;
        for (const char *key : {"Vault/Daily/a.md", "Vault/b.md", "Elsewhere/c.md"}) {
            ImportReceipt::Entry e;
            e.id = e.key = QString::fromLatin1(key);
            e.kind = QStringLiteral("note");
            e.state = QStringLiteral("imported");
            e.sourceMetadata = std::map<QString, QString>{{QStringLiteral("import_app"), QStringLiteral("obsidian")}};
            entries.push_back(e);
        }
        co_return entries;
    };
    ImportViewModel model(std::move(env));
    model.selectSource(GuidedImportSource::files);
    model.loadProvenance();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.previousKeys().isEmpty(); }, 3000));
    model.readFiles({QStringLiteral("/x/Vault.zip")}, false);
    waitIdle(model);
    ASSERT_TRUE(model.draft());
    std::map<QString, bool> before;
    for (const ImportCandidate &c : model.draft()->candidates) {
        before[c.item.key] = model.importedBefore(c);
        EXPECT_EQ(model.draft()->selected.contains(c.item.id), !model.importedBefore(c)) << c.item.key.toStdString();
    }
    EXPECT_EQ(before, (std::map<QString, bool>{{"Vault.zip/Vault/Daily/a.md", true}, {"Vault.zip/b.md", true},
                                               {"Vault.zip/Vault/new.md", false}, {"Other.zip/c.md", false}}));
}

// The record is kept per account: a refusal of the service empties it, another failure keeps it.
TEST_F(ImportViewModelTest, ARefusedRecordOfEarlierImportsIsForgotten)
{
    ImportViewModel::Environment env = environment();
    auto answer = std::make_shared<int>(0);
    env.provenanceRead = [answer]() -> QCoro::Task<std::vector<ImportReceipt::Entry>> {
        if (*answer != 0)
            throw ServerError::http(*answer, QString());
        ImportReceipt::Entry e;
        e.id = e.key = QStringLiteral("a.md");
        e.kind = QStringLiteral("note");
        e.state = QStringLiteral("imported");
        e.sourceMetadata = std::map<QString, QString>{{QStringLiteral("import_app"), QStringLiteral("files")}};
        co_return std::vector<ImportReceipt::Entry>{e};
    };
    ImportViewModel model(std::move(env));
    model.selectSource(GuidedImportSource::files);
    const auto load = [&] {
        bool done = false;
        [](ImportViewModel &m, bool &flag) -> QCoro::Task<> {
            co_await m.loadProvenance();
            flag = true;
        }(model, done);
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 2000));
    };
    load();
    EXPECT_EQ(model.previousKeys().size(), 1);
    EXPECT_TRUE(cache.data(ReadCache::Kind::importProvenance, scope));
    for (const int status : {500, 403}) {
        SCOPED_TRACE(status);
        *answer = status;
        load();
        EXPECT_EQ(model.previousKeys().size(), status == 403 ? 0 : 1);
        EXPECT_EQ(cache.data(ReadCache::Kind::importProvenance, scope).has_value(), status != 403);
    }
}

// Rows are measured once per width and kept across searches: a narrower list or another read
// still measures them again.
TEST_F(ImportViewModelTest, ReviewRowsRememberTheirHeightsOnlyWhileTheyStayTheSame)
{
    ImportCandidate longTitle = candidate("long.md", "note"), a = candidate("a.md", "note"), b = candidate("b.md", "note");
    longTitle.item.title = QStringLiteral("A long title of a note about the quarterly planning offsite and its many follow-ups");
    a.warnings = b.warnings = {QStringLiteral("Embedded files stay as links.")};
    useCandidates({longTitle, a, b});
    ImportViewModel model(environment());
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.resize(900, 900);
    page.show();
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    QApplication::processEvents();
    auto *list = page.findChild<QListWidget *>(QStringLiteral("import.review.list"));
    auto *search = page.findChild<QLineEdit *>(QStringLiteral("ostrel.import.review.search"));
    ASSERT_TRUE(list && search && list->count() == 3);
    const auto height = [&](const QString &title) {
        list->doItemsLayout();
        for (int row = 0; row < list->count(); ++row)
            if (list->item(row)->text() == title)
                return list->visualItemRect(list->item(row)).height();
        return -1;
    };
    const int wide = height(longTitle.item.title);
    ASSERT_EQ(wide, height(QStringLiteral("Title b.md")));

    page.resize(380, 900);
    QApplication::processEvents();
    const int narrow = height(longTitle.item.title);
    EXPECT_GT(narrow, wide) << "the title takes two lines in a narrow list";
    search->setText(QStringLiteral("title"));
    search->clear();
    EXPECT_EQ(height(longTitle.item.title), narrow);

    // Another read with a warning on the long title's row, at the same place in the list.
    longTitle.warnings = {QStringLiteral("Only here.")};
    useCandidates({longTitle, a, b});
    model.readFiles({QStringLiteral("/y")}, true);
    waitIdle(model);
    reviewAllGroups(model);
    QApplication::processEvents();
    ASSERT_EQ(model.draft()->candidates.front().warnings, longTitle.warnings);
    EXPECT_GT(height(longTitle.item.title), narrow);
}

// The review lists subtasks under their parent and says a warning many entries share once.
TEST_F(ImportViewModelTest, TheReviewNestsSubtasksAndSaysSharedWarningsOnce)
{
    ImportCandidate child = candidate("c", "task", QStringLiteral("p"));
    ImportCandidate a = candidate("a.md", "note"), b = candidate("b.md", "note");
    a.warnings = b.warnings = {QStringLiteral("Embedded files stay as links.")};
    b.warnings << QStringLiteral("Only here.");
    useCandidates({child, candidate("p", "task"), a, b});
    ImportViewModel model(environment());
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.show();
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    model.setSelected({model.draft()->candidates[0].item.id, model.draft()->candidates[1].item.id}, true);
    QApplication::processEvents();
    auto *list = page.findChild<QListWidget *>(QStringLiteral("import.review.list"));
    ASSERT_TRUE(list && list->count() == 4);
    // What assistive technologies read: the checkbox's name, then the context line.
    const auto spoken = [&](int row) { return list->item(row)->data(Qt::AccessibleTextRole).toString(); };
    const QString dot = QStringLiteral(" \u00B7 ");
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Title p"));
    EXPECT_EQ(spoken(0), QStringLiteral("Include Title p, Task"));
    EXPECT_EQ(spoken(1), QStringLiteral("Include Title c, Task") + dot + QStringLiteral("Subtask of Title p")) << "under its parent, though read first";
    EXPECT_EQ(spoken(2), QStringLiteral("Include Title a.md, "));
    EXPECT_EQ(list->item(3)->text(), QStringLiteral("Title b.md"));
    EXPECT_GT(list->visualItemRect(list->item(3)).height(), list->visualItemRect(list->item(2)).height())
        << "b says its own warning under its title; the one it shares with a is in the notice";
    auto *shared = page.findChild<GuidedImportInformationNotice *>(QStringLiteral("ostrel.import.information"));
    ASSERT_TRUE(shared && shared->isVisible());
    EXPECT_EQ(shared->messages(), QStringList{QStringLiteral("Embedded files stay as links.")});
    ASSERT_EQ(shared->messageLabels().size(), 1);
    EXPECT_EQ(shared->messageLabels().front()->text(), QStringLiteral("Embedded files stay as links."));
    EXPECT_FALSE(shared->icon()->pixmap().isNull()) << "the information icon leads the notice";
    EXPECT_EQ(shared->accessibleName(), QStringLiteral("Embedded files stay as links."));

    auto *count = page.findChild<QLabel *>(QStringLiteral("import.review.count"));
    auto *all = page.findChild<QPushButton *>(QStringLiteral("import.review.all"));
    ASSERT_TRUE(count && all);
    EXPECT_EQ(count->text(), QStringLiteral("2 of 4 selected"));
    EXPECT_EQ(all->text(), QStringLiteral("Select all"));
    EXPECT_EQ(list->height(), 288) << "72 points an entry";

    // A search for the subtask keeps its parent above it; select all acts on what it found.
    auto *search = page.findChild<QLineEdit *>(QStringLiteral("ostrel.import.review.search"));
    search->setText(QStringLiteral("title c"));
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(spoken(0), QStringLiteral("Include Title p, Task") + dot + QStringLiteral("Parent task"));
    EXPECT_EQ(spoken(1), QStringLiteral("Include Title c, Task") + dot + QStringLiteral("Subtask of Title p"));
    EXPECT_EQ(all->text(), QStringLiteral("Deselect results"));
    QTest::mouseClick(all, Qt::LeftButton);
    EXPECT_EQ(model.draft()->selected.size(), 1) << "only the subtask found; its parent is context";
    EXPECT_EQ(count->text(), QStringLiteral("1 selected, 2 shown"));

    // Nothing found: said so, with a way back.
    search->setText(QStringLiteral("zzz"));
    auto *clear = page.findChild<QPushButton *>(QStringLiteral("import.review.clear-search"));
    ASSERT_TRUE(clear && clear->isVisible());
    EXPECT_EQ(page.findChild<QWidget *>(QStringLiteral("import.review.empty"))->findChild<QLabel *>()->text(), QStringLiteral("No matching items"));
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_EQ(list->count(), 4);
}

// The keyboard walks the review's entries, centring the one it reaches; Return opens its preview.
TEST_F(ImportViewModelTest, TheReviewListMovesByKeyAndOpensPreviews)
{
    std::vector<ImportCandidate> all;
    for (int i = 0; i < 80; ++i)
        all.push_back(candidate(QStringLiteral("n%1.md").arg(i, 2, 10, QLatin1Char('0')), "note"));
    useCandidates(all);
    ImportViewModel model(environment());
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.show();
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    QApplication::processEvents();
    auto *list = page.findChild<QListWidget *>(QStringLiteral("import.review.list"));
    ASSERT_TRUE(list && list->count() == 80);
    const auto idAt = [&](int row) { return list->item(row)->data(Qt::UserRole + 1).toString(); };

    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(list->currentRow(), 0) << "no wrap-around";
    list->setCurrentRow(39);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 40);
    const QRect reached = list->visualItemRect(list->item(40));
    EXPECT_LE(std::abs(reached.center().y() - list->viewport()->height() / 2), reached.height()) << "scrolled to the middle";
    list->setCurrentRow(79);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 79);

    QTest::keyClick(list, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(model.previewID());
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(model.previewID(), idAt(79));
    QApplication::processEvents();
    QPointer<QWidget> panel = page.findChild<QWidget *>(QStringLiteral("import.review.preview"));
    ASSERT_TRUE(panel && panel->isVisible());
    EXPECT_EQ(panel->findChild<QLabel *>(QStringLiteral("import.review.preview.title"))->text(), QStringLiteral("Title n79.md"));
    EXPECT_TRUE(panel->findChild<QWidget *>(QStringLiteral("import.review.preview.text"))) << "its body, rendered";
    EXPECT_FALSE(panel->findChild<QLabel *>(QStringLiteral("import.review.preview.notice")));
    QTest::keyClick(panel, Qt::Key_Escape); // the close button's shortcut, which clicks it a moment later
    for (int i = 0; i < 100 && model.previewID(); ++i)
        QTest::qWait(10);
    EXPECT_FALSE(model.previewID());
    EXPECT_TRUE(!panel || !panel->isVisible());

    // The panel closed for another entry's preview leaves that one open.
    model.setPreviewID(idAt(3));
    QApplication::processEvents();
    model.setPreviewID(idAt(4));
    QApplication::processEvents();
    EXPECT_EQ(model.previewID(), idAt(4));
    auto *shown = page.findChild<QWidget *>(QStringLiteral("import.review.preview"));
    for (auto *p : page.findChildren<QWidget *>(QStringLiteral("import.review.preview")))
        if (p->isVisible())
            shown = p;
    ASSERT_TRUE(shown && shown->isVisible());
    EXPECT_EQ(shown->findChild<QLabel *>(QStringLiteral("import.review.preview.title"))->text(), QStringLiteral("Title n04.md"));

    // Another query closes it.
    page.findChild<QLineEdit *>(QStringLiteral("ostrel.import.review.search"))->setText(QStringLiteral("n1"));
    EXPECT_FALSE(model.previewID());

    // The current entry's own preview button.
    auto *eye = page.findChild<QAbstractButton *>(QStringLiteral("import.review.preview-button"));
    ASSERT_TRUE(eye);
    list->setCurrentRow(1);
    ASSERT_TRUE(eye->isVisible());
    EXPECT_EQ(eye->toolTip(), QStringLiteral("Preview ") + list->item(1)->data(Qt::UserRole + 6).toString());
    EXPECT_TRUE(list->visualItemRect(list->item(1)).contains(eye->geometry().center()));
    QTest::mouseClick(eye, Qt::LeftButton);
    EXPECT_EQ(model.previewID(), idAt(1));
}

// A review row is a checkbox to click or press and a preview button of its own; the keyboard goes
// from one to the other, and down the list from preview button to preview button.
// A note written in another program with a checklist: its preview shows the boxes, ticked or
// not, and no bracket text.
TEST_F(ImportViewModelTest, APreviewShowsChecklistItemsAsBoxes)
{
    ImportCandidate c = candidate(QStringLiteral("trip.md"), "note");
    c.item.body = QStringLiteral("- [x] book the train\n- [ ] pack the bag\n- hotel");
    useCandidates({c});
    ImportViewModel model(environment());
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.show();
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    QApplication::processEvents();
    auto *list = page.findChild<QListWidget *>(QStringLiteral("import.review.list"));
    ASSERT_TRUE(list && list->count() == 1);
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(model.previewID().has_value());
    QApplication::processEvents();
    auto *text = page.findChild<QTextEdit *>(QStringLiteral("import.review.preview.text"));
    ASSERT_NE(text, nullptr);
    const QString shown = text->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("\u2611 book the train"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("\u2610 pack the bag"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QLatin1Char('['))) << shown.toStdString();
}

TEST_F(ImportViewModelTest, AReviewRowTogglesAndHandsTheKeyboardToItsPreviewButton)
{
    std::vector<ImportCandidate> all{candidate("a.md", "note"), candidate("b.md", "note"), candidate("c.md", "note"),
                                     candidate("big.md", "note", std::nullopt, true)};
    useCandidates(all);
    ImportViewModel model(environment());
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.resize(720, 900);
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    chooseAll(model);
    QApplication::processEvents();
    auto *list = page.findChild<QListWidget *>(QStringLiteral("import.review.list"));
    auto *eye = page.findChild<QAbstractButton *>(QStringLiteral("import.review.preview-button"));
    ASSERT_TRUE(list && eye && list->count() == 4);
    const auto id = [&](int row) { return list->item(row)->data(Qt::UserRole + 1).toString(); };
    const auto chosen = [&](int row) { return model.draft()->selected.contains(id(row)); };
    const auto body = [&](int row) { return list->visualItemRect(list->item(row)).topLeft() + QPoint(40, 12); };
    ASSERT_TRUE(chosen(0) && chosen(1));

    // A click anywhere on the row but its preview button flips it; a blocked row has nothing to flip.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, body(0));
    EXPECT_FALSE(chosen(0));
    EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, body(0));
    EXPECT_TRUE(chosen(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, body(3));
    EXPECT_FALSE(chosen(3));
    EXPECT_FALSE(list->item(3)->flags() & Qt::ItemIsUserCheckable);

    // Every row has its preview button: the current row's is the real one, the others' open theirs.
    list->setCurrentRow(0);
    QApplication::processEvents();
    ASSERT_TRUE(eye->isVisible());
    EXPECT_TRUE(list->visualItemRect(list->item(0)).contains(eye->geometry()));
    EXPECT_EQ(eye->toolTip(), QStringLiteral("Preview Title a.md"));
    const QPoint otherEye(eye->geometry().center().x(), list->visualItemRect(list->item(2)).top() + eye->geometry().center().y()
                                                              - list->visualItemRect(list->item(0)).top());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, otherEye);
    EXPECT_EQ(model.previewID(), id(2));
    EXPECT_TRUE(chosen(2)) << "the preview button is not the checkbox";
    model.setPreviewID(std::nullopt);
    QApplication::processEvents();

    // Space presses the checkbox that has the keyboard; Tab goes to the row's preview button and
    // back; an arrow moves to the next row's preview button.
    QApplication::setActiveWindow(&page); // the offscreen platform leaves the closed preview's window active
    list->setCurrentRow(1);
    list->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_FALSE(chosen(1));
    QTest::keyClick(list, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), eye);
    EXPECT_TRUE(list->visualItemRect(list->item(1)).contains(eye->geometry()));
    QTest::keyClick(eye, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), list);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 2);
    EXPECT_EQ(QApplication::focusWidget(), eye);
    EXPECT_TRUE(list->visualItemRect(list->item(2)).contains(eye->geometry()));
    QTest::keyClick(eye, Qt::Key_Space);
    EXPECT_EQ(model.previewID(), id(2)) << "Space presses the preview button";
    EXPECT_FALSE(chosen(1));
    model.setPreviewID(std::nullopt);
    QApplication::processEvents();
    // Return held down asks for the preview on each repeat, from the button as from the list.
    QApplication::setActiveWindow(&page);
    eye->setFocus(Qt::OtherFocusReason);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(eye, &repeat);
    EXPECT_EQ(model.previewID(), id(2));
    EXPECT_TRUE(repeat.isAccepted());
    model.setPreviewID(std::nullopt);
    QApplication::processEvents();

    // While the import goes out nothing can be flipped.
    model.startImport();
    QApplication::processEvents();
    ASSERT_FALSE(model.pendingEntries().empty());
    const bool before = chosen(0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, body(0));
    EXPECT_EQ(chosen(0), before);
    EXPECT_FALSE(list->item(0)->flags() & Qt::ItemIsUserCheckable);
}

// The review's rows in each of their forms, and the preview of each kind of entry, in every
// appearance.
TEST_F(ImportViewModelTest, ReviewRowsAndPreviewsGallery)
{
    const QByteArray overridden = qgetenv("OSTREL_GALLERY_DIR");
    QDir dir((overridden.isEmpty() ? QStringLiteral(OSTREL_GALLERY_DIR) : QString::fromUtf8(overridden)) + QStringLiteral("/import"));
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    const auto make = [](const char *key, const char *kind, const char *title, const char *body, std::optional<QString> parent = std::nullopt) {
        ImportCandidate c;
        c.item = ImportItem::make(QString::fromLatin1(key), QString::fromLatin1(kind), QString::fromUtf8(title), QString::fromUtf8(body));
        c.item.parentKey = std::move(parent);
        return c;
    };
    std::vector<ImportCandidate> list;
    list.push_back(make("offsite", "task", "Plan the offsite", ""));
    list.back().item.list = QStringLiteral("Work");
    list.push_back(make("venue", "task", "Book the venue", "Three quotes by Friday.", QStringLiteral("offsite")));
    list.back().item.list = QStringLiteral("Work");
    list.back().item.dueAt = QStringLiteral("2026-03-05T14:30:00Z");
    list.back().item.priority = 2;
    list.back().item.sourceMetadata[QStringLiteral("created")] = QStringLiteral("20260301T080000Z");
    list.push_back(make("hotels", "task", "Call the hotels near the station and ask for the group rate", "", QStringLiteral("venue")));
    list.back().item.list = QStringLiteral("Work");
    list.push_back(make("minutes.md", "note", "Minutes of the quarterly planning meeting with the regional teams, the partners from the two new offices and "
                        "their many follow-ups, which went on well into the evening",
                        "# Minutes\n\nWe agreed on **three** goals:\n\n- hire\n- ship\n- rest\n"));
    list.back().item.sourceMetadata = {{QStringLiteral("folder"), QStringLiteral("Meetings/2026")},
                                       {QStringLiteral("created"), QStringLiteral("2026-01-12T09:00:00Z")}};
    list.back().warnings = {QStringLiteral("Some images are missing or remote. They were not downloaded."),
                            QStringLiteral("Embedded files stay as links.")};
    list.push_back(make("locked.md", "note", "Locked note", "secret"));
    list.back().item.sourceMetadata[QStringLiteral("content_status")] = QStringLiteral("title_only");
    list.push_back(make("huge.pdf", "page", "Huge scan", ""));
    list.back().blocked = true;
    list.back().item.sourceMetadata[QStringLiteral("category")] = QStringLiteral("Scans");
    list.push_back(make("empty.md", "note", "Empty note", ""));
    list.push_back(make("old.md", "note", "Imported last week", "old"));
    list.back().warnings = {QStringLiteral("Embedded files stay as links.")};
    useCandidates(list);
    fakes->activity.active = QStringLiteral("none");
    for (const Appearance &appearance : Appearance::all()) {
        AppearanceMonitor::shared().setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        ImportViewModel::Environment env = environment();
        env.provenanceRead = []() -> QCoro::Task<std::vector<ImportReceipt::Entry>> {
            ImportReceipt::Entry e;
            e.id = e.key = QStringLiteral("old.md");
            e.kind = QStringLiteral("note");
            e.state = QStringLiteral("imported");
            e.sourceMetadata = std::map<QString, QString>{{QStringLiteral("import_app"), QStringLiteral("files")}};
            co_return std::vector<ImportReceipt::Entry>{e};
        };
        ImportViewModel model(std::move(env));
        ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
        page.resize(720, 900);
        page.show();
        model.selectSource(GuidedImportSource::files);
        model.loadProvenance();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.previousKeys().isEmpty(); }, 3000));
        model.readFiles({QStringLiteral("/x")}, false);
        waitIdle(model);
        reviewAllGroups(model);
        auto *rows = page.findChild<QListWidget *>(QStringLiteral("import.review.list"));
        ASSERT_TRUE(rows);
        for (int row = 0; row < rows->count(); ++row)
            if (rows->item(row)->data(Qt::UserRole + 3).toBool())
                rows->itemClicked(rows->item(row)); // the earlier imports' group, opened
        model.setSelected({model.draft()->candidates[2].item.id}, true);
        rows->setCurrentRow(1);
        const auto grab = [&](QWidget &widget, const QString &scene) {
            QApplication::processEvents();
            ASSERT_TRUE(widget.grab().save(dir.filePath(QStringLiteral("import-%1-%2.png").arg(scene, appearance.name()))));
        };
        grab(page, QStringLiteral("review-rows"));
        page.findChild<QLineEdit *>(QStringLiteral("ostrel.import.review.search"))->setText(QStringLiteral("hotels"));
        grab(page, QStringLiteral("review-rows-search"));
        page.findChild<QLineEdit *>(QStringLiteral("ostrel.import.review.search"))->clear();
        for (const auto &[key, scene] : {std::pair{"venue", "preview-subtask"}, std::pair{"minutes.md", "preview-note"},
                                         std::pair{"locked.md", "preview-title-only"}, std::pair{"empty.md", "preview-empty"}}) {
            const auto &candidates = model.draft()->candidates;
            const auto found = std::find_if(candidates.begin(), candidates.end(),
                                            [&, key = key](const ImportCandidate &c) { return c.item.key == QLatin1String(key); });
            ASSERT_NE(found, candidates.end());
            model.setPreviewID(found->item.id);
            QApplication::processEvents();
            QWidget *shown = nullptr;
            for (auto *panel : page.findChildren<QWidget *>(QStringLiteral("import.review.preview")))
                if (panel->isVisible())
                    shown = panel;
            ASSERT_TRUE(shown) << key;
            grab(*shown, QString::fromLatin1(scene));
            model.setPreviewID(std::nullopt);
            QApplication::processEvents();
        }
        model.startImport();
        grab(page, QStringLiteral("review-rows-sending"));
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// What the page shows at each step, worked out from the model alone.
TEST_F(ImportViewModelTest, ThePageSpecFollowsTheStepsOfAnImport)
{
    useCandidates({candidate("a.md", "note"), candidate("b.md", "note")});
    ImportViewModel model(environment());

    ImportPageSpec sources;
    sources.showsSource = true;
    sources.sourcesEnabled = true;
    sources.replaceTitle = QStringLiteral("Choose another file\u2026");
    EXPECT_EQ(ImportPageSpec::make(model, false), sources) << "no history box without an import to list";
    model.history().setSelectedID(QStringLiteral("b1"));
    EXPECT_TRUE(ImportPageSpec::make(model, false).showsHistory) << "an import pointed at is looked for there";
    model.history().setSelectedID(std::nullopt);
    cacheReceipt(QStringLiteral("b1"), R"({"id":"b1","label":"notes.zip","state":"done","created_at":"2026-01-01T00:00:00Z","items":[],"counts":{"imported":1}})");
    sources.showsHistory = true;
    EXPECT_EQ(ImportPageSpec::make(model, false), sources);
    ImportPageSpec setup = sources;
    setup.showsHistory = false;
    EXPECT_EQ(ImportPageSpec::make(model, true), setup) << "the first-run setup shows no history";

    model.selectSource(GuidedImportSource::obsidian);
    ImportPageSpec access = sources;
    access.showsSource = false;
    access.showsHistory = false;
    access.showsAccess = true;
    EXPECT_EQ(ImportPageSpec::make(model, false), access);

    model.setMessage(QStringLiteral("That folder is gone."));
    access.message = QStringLiteral("That folder is gone.");
    EXPECT_EQ(ImportPageSpec::make(model, false), access);
    model.setMessage(std::nullopt);

    model.readFiles({QStringLiteral("/x/vault")}, false);
    ImportPageSpec reading = ImportPageSpec::make(model, false);
    EXPECT_TRUE(reading.busy);
    EXPECT_FALSE(reading.choicesEnabled) << "no way back while the files are read";
    EXPECT_FALSE(reading.sourcesEnabled);
    waitIdle(model);
    ImportPageSpec scope = access;
    scope.showsAccess = false;
    scope.showsScope = true;
    scope.sourcesEnabled = true;
    scope.replaceTitle = QStringLiteral("Choose another file\u2026");
    scope.reviewSummary = QStringLiteral("notes.zip");
    scope.message.reset();
    EXPECT_EQ(ImportPageSpec::make(model, false), scope) << "a vault's groups are chosen before its review";
    reviewAllGroups(model);
    chooseAll(model);

    ImportPageSpec review;
    review.showsReview = true;
    review.showsRest = false;
    review.startEnabled = true;
    review.sourcesEnabled = true;
    review.replaceTitle = QStringLiteral("Choose another file\u2026");
    review.reviewSummary = QStringLiteral("notes.zip");
    review.startTitle = QStringLiteral("Import 2 notes");
    EXPECT_EQ(ImportPageSpec::make(model, false), review);

    model.setSelected({*model.draft()->selected.cbegin()}, false);
    EXPECT_EQ(ImportPageSpec::make(model, false).startTitle, QStringLiteral("Import 1 note"));

    model.startImport();
    ASSERT_TRUE(model.running());
    const ImportPageSpec running = ImportPageSpec::make(model, false);
    EXPECT_FALSE(running.showsRunChoices);
    EXPECT_FALSE(running.searchEnabled);
    EXPECT_FALSE(running.startEnabled);
    EXPECT_TRUE(running.showsReview);
}

// The review's selection bar and empty state follow the rows shown, the choice and the search.
TEST_F(ImportViewModelTest, TheReviewBarSaysWhatIsChosenAndWhyNothingShows)
{
    const QSet<QString> none;
    const QSet<QString> ab{QStringLiteral("a"), QStringLiteral("b")};
    const QSet<QString> a{QStringLiteral("a")};
    const QList<QString> shownAB{QStringLiteral("a"), QStringLiteral("b")};
    const struct {
        const char *name;
        ImportReviewBarSpec::Input input;
        bool bar, enabled, all, some, empty, clear;
        const char *title, *count, *emptyText;
    } cases[] = {
        {"nothing read", {none, {}, 0, 0, 0, QString(), true}, false, false, false, false, true, false, "Select all", "0 of 0 selected",
         "No notes or tasks found"},
        {"all chosen", {ab, shownAB, 2, 2, 2, QString(), true}, true, true, true, true, false, false, "Deselect all", "2 of 2 selected",
         "No matching items"},
        {"some chosen", {a, shownAB, 2, 2, 2, QString(), true}, true, true, false, true, false, false, "Select all", "1 of 2 selected",
         "No matching items"},
        {"a search that finds nothing", {a, {}, 0, 2, 2, QStringLiteral("zzz"), true}, true, false, false, false, true, true,
         "Select results", "1 selected, 0 shown", "No matching items"},
        {"a search whose results are chosen", {ab, {QStringLiteral("b")}, 1, 2, 2, QStringLiteral("b"), true}, true, true, true, true, false,
         true, "Deselect results", "2 selected, 1 shown", "No matching items"},
        {"while work is under way", {a, shownAB, 2, 2, 2, QString(), false}, true, false, false, true, false, false, "Select all",
         "1 of 2 selected", "No matching items"},
    };
    for (const auto &c : cases) {
        const ImportReviewBarSpec spec = ImportReviewBarSpec::make(c.input);
        EXPECT_EQ(spec.showsBar, c.bar) << c.name;
        EXPECT_EQ(spec.selectionEnabled, c.enabled) << c.name;
        EXPECT_EQ(spec.allSelected, c.all) << c.name;
        EXPECT_EQ(spec.someSelected, c.some) << c.name;
        EXPECT_EQ(spec.showsEmpty, c.empty) << c.name;
        EXPECT_EQ(spec.showsClearSearch, c.clear) << c.name;
        EXPECT_EQ(spec.selectionTitle, QString::fromUtf8(c.title)) << c.name;
        EXPECT_EQ(spec.count, QString::fromUtf8(c.count)) << c.name;
        EXPECT_EQ(spec.emptyText, QString::fromUtf8(c.emptyText)) << c.name;
    }

    // The list's height counts every planned entry, whatever the search hides.
    const struct {
        qint64 planned;
        bool imported;
        int height;
    } heights[] = {{0, false, 180}, {1, false, 180}, {3, false, 216}, {4, false, 288}, {6, true, 480}, {2, true, 288}};
    for (const auto &h : heights)
        EXPECT_EQ(ImportReviewBarSpec::listHeight(h.planned, h.imported), h.height) << h.planned << (h.imported ? " with earlier imports" : "");
}

TEST_F(ImportViewModelTest, TheWayBackFromAReviewIsNamedForWhatIsChosenAgain)
{
    const struct {
        std::optional<GuidedImportSource> source;
        bool byScope;
        const char *title;
    } cases[] = {
        {GuidedImportSource::notes, true, "Choose other folders"},
        {GuidedImportSource::reminders, true, "Choose other lists"},
        {GuidedImportSource::notion, true, "Back"},
        {GuidedImportSource::todoist, true, "Back"},
        {GuidedImportSource::bear, true, "Back"},
        {GuidedImportSource::obsidian, false, "Choose another file\u2026"},
        {GuidedImportSource::evernote, false, "Choose another file\u2026"},
        {GuidedImportSource::files, false, "Choose another file\u2026"},
        {std::nullopt, false, "Choose another file\u2026"},
    };
    for (const auto &c : cases) {
        const QString name = c.source ? GuidedImportSources::rawValue(*c.source) : QStringLiteral("none");
        EXPECT_EQ(ImportPageSpec::replacesByScope(c.source), c.byScope) << name.toStdString();
        EXPECT_EQ(ImportPageSpec::replaceTitleFor(c.source), QString::fromUtf8(c.title)) << name.toStdString();
    }
}

} // namespace
} // namespace ostrel

namespace ostrel {
namespace {

// The first-run setup and the settings page share the source picker under their own titles.
TEST_F(ImportViewModelTest, TheSetupTitlesThePickerByWhereNotesComeFrom)
{
    ImportViewModel model(environment());
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    const auto shows = [&](const QString &text) {
        for (const QLabel *label : page.findChildren<QLabel *>())
            if (label->text() == text)
                return true;
        return false;
    };
    EXPECT_TRUE(shows(QStringLiteral("Choose a source")));
    page.setInOnboarding(true);
    EXPECT_TRUE(shows(QStringLiteral("Import from")));
    EXPECT_FALSE(shows(QStringLiteral("Choose a source")));
    page.setInOnboarding(false);
    EXPECT_TRUE(shows(QStringLiteral("Choose a source")));
}

} // namespace
} // namespace ostrel

namespace ostrel {
namespace {

// The picker is usable only for a signed-in account with nothing under way, and says "Connect
// account" only for a source the service can connect. Files let go over the page are the Files
// source with those files, never a replacement of a draft on screen.
TEST_F(ImportViewModelTest, TheSourcePickerAndDropsFollowTheAccountTheWorkAndTheConnections)
{
    auto release = std::make_shared<std::atomic<bool>>(false);
    fakes->reader = [release](const QStringList &, const QString &, bool) {
        while (!release->load())
            QThread::msleep(5);
        return ImportDraft::make(QStringLiteral("a.md"), {candidate("a.md", "note")});
    };
    ImportViewModel::Environment env = environment();
    auto available = std::make_shared<std::map<QString, bool>>();
    env.sourceAvailability = [available]() -> QCoro::Task<std::map<QString, bool>> {
        std::map<QString, bool> answer = *available;
        co_return answer;
    };
    OAuthSession browser;
    ConnectedImportSession connected(browser, nullptr);
    env.connected = &connected;
    ImportViewModel model(std::move(env));
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.resize(720, 900);
    page.show();
    const auto button = [&](const char *raw) {
        return page.findChild<GuidedImportSourceButton *>(QStringLiteral("ostrel.import.source.") + QLatin1String(raw));
    };
    ASSERT_NE(button("notion"), nullptr);
    EXPECT_TRUE(button("notion")->isEnabled());
    EXPECT_EQ(button("notion")->caption(), QStringLiteral("Export file"));

    (*available)[QStringLiteral("notion")] = true;
    (*available)[QStringLiteral("evernote")] = true;
    model.loadSourceAvailability();
    ASSERT_TRUE(QTest::qWaitFor([&] { return button("notion")->caption() == QStringLiteral("Connect account"); }, 2000));
    EXPECT_EQ(button("notion")->accessibleName(), QStringLiteral("Notion, Connect account"));
    EXPECT_EQ(button("todoist")->caption(), QStringLiteral("Export file"));
    EXPECT_EQ(button("evernote")->caption(), QStringLiteral("Export file"));

    // A drop on the source step chooses Files and reads what was let go; none is taken meanwhile.
    page.dropFiles({QStringLiteral("/x/a.md")});
    ASSERT_TRUE(model.busy());
    EXPECT_EQ(model.source(), GuidedImportSource::files);
    EXPECT_FALSE(page.takesDrop());
    release->store(true);
    waitIdle(model);
    EXPECT_EQ(fakes->readPaths, QStringList{QStringLiteral("/x/a.md")});
    ASSERT_TRUE(model.draft());
    const QString draftID = model.draft()->id;
    EXPECT_FALSE(page.takesDrop()) << "a draft on screen is left through the discard question";
    page.dropFiles({QStringLiteral("/x/b.md")});
    EXPECT_FALSE(model.busy());
    EXPECT_EQ(model.draft()->id, draftID);
    model.startOver();
    EXPECT_TRUE(page.takesDrop());
    EXPECT_TRUE(button("files")->isEnabled());

    // Dragged files are taken by the source grid alone, which draws its outline while they are over it.
    auto *picker = page.findChild<GuidedImportSourcePicker *>();
    ASSERT_NE(picker, nullptr);
    EXPECT_FALSE(page.acceptDrops());
    EXPECT_TRUE(picker->acceptDrops());
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/x/c.md")), QUrl(QStringLiteral("https://example.com/e.md")),
                   QUrl::fromLocalFile(QStringLiteral("/x/d"))});
    QMimeData words;
    words.setText(QStringLiteral("words"));
    const QPoint inside = picker->rect().center();
    const auto enter = [&](QMimeData &data) {
        QDragEnterEvent event(inside, Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(picker, &event);
        return event.isAccepted();
    };
    EXPECT_FALSE(enter(words)) << "no file location, not taken at all";
    EXPECT_FALSE(picker->dropTargeted());
    EXPECT_TRUE(enter(files));
    EXPECT_TRUE(picker->dropTargeted());
    QDragLeaveEvent left;
    QCoreApplication::sendEvent(picker, &left);
    EXPECT_FALSE(picker->dropTargeted());
    ASSERT_TRUE(enter(files));
    QDropEvent dropped(QPointF(inside), Qt::CopyAction, &files, Qt::LeftButton, {});
    QCoreApplication::sendEvent(picker, &dropped);
    EXPECT_TRUE(dropped.isAccepted());
    EXPECT_FALSE(picker->dropTargeted());
    waitIdle(model);
    EXPECT_EQ(fakes->readPaths, (QStringList{QStringLiteral("/x/c.md"), QStringLiteral("/x/d")})) << "file locations, in drop order";
    ASSERT_TRUE(model.draft());
    EXPECT_FALSE(enter(files)) << "not over a draft";
    EXPECT_FALSE(picker->dropTargeted());
    model.startOver();

    // Signed out: shown, but off; no drop taken; the last account's connection goes too.
    fakes->scope.reset();
    model.resetForAccountChange();
    EXPECT_TRUE(button("notes")->isVisible());
    EXPECT_FALSE(button("notes")->isEnabled());
    EXPECT_EQ(button("notion")->caption(), QStringLiteral("Export file"));
    EXPECT_FALSE(page.takesDrop());
    EXPECT_FALSE(enter(files));
}

// The import's message heads the page, as plain text with its own dismiss button; the first-run
// setup shows it without one.
TEST_F(ImportViewModelTest, TheMessageHeadsThePageAndIsDismissedFromIt)
{
    ImportViewModel model(environment());
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.resize(720, 900);
    page.show();
    auto *message = page.findChild<QLabel *>(QStringLiteral("import.message"));
    auto *dismiss = page.findChild<QAbstractButton *>(QStringLiteral("import.message.dismiss"));
    ASSERT_TRUE(message && dismiss);
    EXPECT_FALSE(message->isVisible());

    model.setMessage(QStringLiteral("Import is unavailable. Your files haven\u2019t been changed."));
    QApplication::processEvents();
    ASSERT_TRUE(message->isVisible());
    EXPECT_LT(message->mapTo(&page, QPoint()).y(), page.findChild<QWidget *>(QStringLiteral("ostrel.import.source.notes"))->mapTo(&page, QPoint()).y());
    EXPECT_EQ(dismiss->accessibleName(), QStringLiteral("Dismiss message"));
    ASSERT_TRUE(dismiss->isVisible());
    QTest::mouseClick(dismiss, Qt::LeftButton);
    EXPECT_FALSE(model.message().has_value());
    EXPECT_FALSE(message->isVisible());

    page.setInOnboarding(true);
    model.setMessage(QStringLiteral("Bear couldn\u2019t be opened."));
    QApplication::processEvents();
    EXPECT_TRUE(message->isVisible());
    EXPECT_FALSE(dismiss->isVisible());
}

// Another account signing in: its import history is read at once, even by a page that does not
// load on its own.
TEST_F(ImportViewModelTest, AnAccountChangeReadsTheNewAccountsHistory)
{
    int reads = 0;
    fakes->duringHistoryRead = [&reads] { ++reads; };
    ImportViewModel model(environment());
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.setLoadsData(false);
    page.show();
    QApplication::processEvents();
    EXPECT_EQ(reads, 0);
    fakes->scope = QStringLiteral("other-account");
    NotificationCenter::defaultCenter().post(AuthClient::kAuthChanged);
    EXPECT_TRUE(QTest::qWaitFor([&] { return reads == 1; }, 2000));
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
    model.setPreviewID(model.draft()->candidates[0].item.id);
    const QString draftID = model.draft()->id;
    model.startImport();
    cacheReceipt(draftID, R"({"id":"r1","label":"notes.zip","state":"done","created_at":"2026-01-01T00:00:00Z","items":[
        {"id":"n1","key":"a.md","kind":"note","state":"imported"},{"id":"n2","key":"b.md","kind":"note","state":"imported"}]})");
    fakes->queue.clear();
    model.finishImportIfComplete();
    ASSERT_EQ(model.step(), GuidedImportStep::completed);
    model.history().setSelectedID(draftID);

    model.resetAfterCompletion();
    QApplication::processEvents();
    EXPECT_EQ(model.step(), GuidedImportStep::source);
    EXPECT_EQ(model.reviewQuery(), QString());
    EXPECT_EQ(search->text(), QString()) << "the next review would list only what matched the last search";
    EXPECT_FALSE(model.previewID());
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

// The history lists what an import brought over (imported, kept, undone or already there); one
// that brought nothing shows only while it is the selected one, at the top.
TEST_F(ImportViewModelTest, TheHistoryListsImportsThatBroughtSomethingAndTheSelectedOneFirst)
{
    cacheReceipt(QStringLiteral("r1"), R"({"id":"r1","label":"a.zip","state":"completed","created_at":"2024-12-11T09:00:00Z","items":[
        {"id":"x","key":"a.md","kind":"note","state":"failed"}]})");
    cacheReceipt(QStringLiteral("r2"), R"({"id":"r2","label":"b.zip","state":"completed","created_at":"2024-12-12T09:00:00Z","items":[
        {"id":"y","key":"b.md","kind":"note","state":"undone"}]})");
    cacheReceipt(QStringLiteral("r3"), R"({"id":"r3","label":"c.zip","state":"completed","created_at":"2024-12-13T09:00:00Z","items":[],"counts":{"duplicate":2}})");
    cacheReceipt(QStringLiteral("r4"), R"({"id":"r4","label":"d.zip","state":"cancelled","created_at":"2024-12-14T09:00:00Z","items":[]})");
    cacheReceipt(QStringLiteral("r5"), R"({"id":"r5","label":"e.zip","state":"completed","created_at":"2024-12-10T09:00:00Z","items":[
        {"id":"z","key":"e.md","kind":"task","state":"protected"}]})");
    ImportViewModel model(environment());
    const auto ids = [&] {
        QStringList out;
        for (const ImportReceipt &r : model.historyReceipts())
            out << r.id;
        return out;
    };
    EXPECT_EQ(ids(), (QStringList{"r3", "r2", "r5"}));
    model.history().setSelectedID(QStringLiteral("r1"));
    EXPECT_EQ(ids(), (QStringList{"r1", "r3", "r2", "r5"}));
    model.history().setSelectedID(QStringLiteral("r2"));
    EXPECT_EQ(ids(), (QStringList{"r3", "r2", "r5"})) << "a listed selection keeps its place";
}

// The review's select-all control shows and reads out whether all, some or none of the listed
// entries are selected.
TEST_F(ImportViewModelTest, TheSelectAllControlShowsAllSomeOrNoneSelected)
{
    useCandidates({candidate("a.md", "note"), candidate("b.md", "note")});
    ImportViewModel model(environment());
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.resize(900, 900);
    page.show();
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    QApplication::processEvents();
    auto *all = page.findChild<SettingsButton *>(QStringLiteral("import.review.all"));
    ASSERT_TRUE(all);
    const QString a = model.draft()->candidates[0].item.id, b = model.draft()->candidates[1].item.id;
    const auto shows = [&](const char *symbol, const char *reading) {
        QApplication::processEvents();
        EXPECT_EQ(all->leadingSymbol(), QString::fromLatin1(symbol));
        EXPECT_EQ(all->accessibleDescription(), QString::fromLatin1(reading));
    };
    model.setSelected({a, b}, true);
    shows("checkmark.square.fill", "Selected");
    model.setSelected({a}, false);
    shows("minus.square", "Partially selected");
    model.setSelected({b}, false);
    shows("square", "Not selected");
}

} // namespace
} // namespace ostrel

namespace ostrel {
namespace {

// Where a widget's rectangle is shown in its window: cut by every parent it lies in.
QRect shownRect(const QWidget *w, QRect local)
{
    QRect shown(w->mapTo(w->window(), local.topLeft()), local.size());
    for (const QWidget *p = w; p && !p->isWindow(); p = p->parentWidget()) {
        const QWidget *parent = p->parentWidget();
        shown &= QRect(parent->mapTo(parent->window(), QPoint(0, 0)), parent->size());
    }
    return shown;
}

// After a restart the setup's import step opens straight onto the review it left: it stands as
// the review reached step by step does, the card whole within the step, nothing to scroll.
TEST_F(ImportViewModelTest, TheSetupsReviewStandsTheSameWhenTheStepOpensOnIt)
{
    std::vector<ImportCandidate> notes;
    for (int i = 0; i < 80; ++i)
        notes.push_back(candidate(QStringLiteral("n%1.md").arg(i), QStringLiteral("note")));
    useCandidates(notes);
    UserDefaults defaults(temp.file(QStringLiteral("defaults.json")));
    const std::optional<QString> account = QStringLiteral("https://s|u");
    OnboardingStore store(defaults, [&] { return account; });
    struct Shown {
        int listHeight = 0;
        int scrollRange = 0;
        bool listWhole = false;
    };
    const auto walk = [&](bool reviewFirst) {
        Shown out;
        ImportViewModel model(environment());
        const auto toReview = [&] {
            model.selectSource(GuidedImportSource::files);
            model.readFiles({QStringLiteral("/x/notes.enex")}, false);
            waitIdle(model);
            reviewAllGroups(model);
        };
        if (reviewFirst)
            toReview();
        OnboardingFlow setup(store, *account, 1, true, [] {});
        OnboardingFlowView::Steps steps;
        steps.importPage = [&model](OnboardingFlow &flow) { return OnboardingStepPages::importStep(flow, model); };
        QWidget window;
        window.resize(1180, 790);
        auto *content = new OnboardingLayout(1, new OnboardingFlowView(setup, steps), &window);
        content->setGeometry(window.rect());
        window.show();
        if (!reviewFirst)
            toReview();
        auto *list = window.findChild<QListWidget *>(QStringLiteral("import.review.list"));
        auto *scroll = window.findChild<QScrollArea *>(QStringLiteral("onboarding.import.scroll"));
        if (!list || !scroll || !QTest::qWaitFor([&] { return list->isVisible() && list->count() == 80; }, 5000)) {
            ADD_FAILURE() << "no review";
            return out;
        }
        QTest::qWait(100);
        out.listHeight = list->height();
        out.scrollRange = scroll->verticalScrollBar()->maximum();
        out.listWhole = shownRect(list, list->rect()).size() == list->size();
        return out;
    };
    const Shown stepped = walk(false);
    const Shown restored = walk(true);
    EXPECT_EQ(stepped.scrollRange, 0);
    EXPECT_TRUE(stepped.listWhole);
    EXPECT_EQ(restored.scrollRange, 0);
    EXPECT_TRUE(restored.listWhole);
    EXPECT_EQ(restored.listHeight, stepped.listHeight);
}

// The first-run setup's import step in the smallest window and a usual one: the review's run
// buttons never lie over its rows, and the list shows what room it keeps.
TEST_F(ImportViewModelTest, TheReviewsButtonsNeverLieOverItsRows)
{
    // Three tasks of a list file, in two lists: the review shows its lists and their organization too.
    std::vector<ImportCandidate> tasks;
    for (const auto &[key, list] : {std::pair{"t1", "Errands"}, std::pair{"t2", "Home"}, std::pair{"t3", "Errands"}}) {
        tasks.push_back(candidate(QString::fromLatin1(key), QStringLiteral("task")));
        tasks.back().item.list = QString::fromLatin1(list);
    }
    useCandidates(tasks);
    UserDefaults defaults(temp.file(QStringLiteral("defaults.json")));
    const std::optional<QString> account = QStringLiteral("https://s|u");
    OnboardingStore store(defaults, [&] { return account; });
    for (const QSize size : {QSize(920, 560), QSize(1180, 790)}) {
        ImportViewModel model(environment());
        OnboardingFlow setup(store, *account, 1, true, [] {});
        OnboardingFlowView::Steps steps;
        steps.importPage = [&model](OnboardingFlow &flow) { return OnboardingStepPages::importStep(flow, model); };
        // Inside a window of that size, which a desktop does not let grow to what the page asks for.
        QWidget window;
        window.resize(size);
        auto *content = new OnboardingLayout(1, new OnboardingFlowView(setup, steps), &window);
        content->setGeometry(window.rect());
        window.show();
        model.selectSource(GuidedImportSource::files);
        model.readFiles({QStringLiteral("/x/tasks.csv")}, false);
        waitIdle(model);
        reviewAllGroups(model);
        auto *page = window.findChild<ImportPage *>();
        ASSERT_TRUE(page);
        auto *list = page->findChild<QListWidget *>(QStringLiteral("import.review.list"));
        ASSERT_TRUE(list);
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible() && list->height() > 0; }, 5000));
        QTest::qWait(50);
        ASSERT_EQ(list->count(), 3);
        const std::string at = std::to_string(size.width()) + "x" + std::to_string(size.height());
        EXPECT_GE(list->viewport()->height(), 60) << at << ": at least one entry shows";
        for (const char *name : {"import.start", "import.replace", "import.start-over"}) {
            // In the setup's footer, under the step.
            auto *button = window.findChild<QPushButton *>(QString::fromLatin1(name));
            ASSERT_TRUE(button && button->isVisible()) << name;
            const QRect shownButton = shownRect(button, button->rect());
            for (int row = 0; row < list->count(); ++row) {
                const QRect shownRow = shownRect(list->viewport(), list->visualItemRect(list->item(row)));
                EXPECT_FALSE(shownButton.intersects(shownRow))
                    << at << ": " << name << " lies over row " << row << " (button " << shownButton.y() << "+" << shownButton.height()
                    << ", row " << shownRow.y() << "+" << shownRow.height() << ")";
            }
        }
        auto *start = window.findChild<QPushButton *>(QStringLiteral("import.start"));
        auto *startOver = window.findChild<QPushButton *>(QStringLiteral("import.start-over"));
        EXPECT_LT(start->mapTo(&window, QPoint(0, 0)).y(), startOver->mapTo(&window, QPoint(0, 0)).y())
            << at << ": the setup stacks its buttons, whatever the width";
        EXPECT_LE(std::abs(start->mapTo(&window, start->rect().center()).x() - startOver->mapTo(&window, startOver->rect().center()).x()), 1)
            << at << ": centred one under the other";
    }
}

} // namespace
} // namespace ostrel
