/*
 * Lets tests drive an ImportViewModel with no real outbox, file reader or service behind it. A
 * test sets fields on the shared Fakes and hands the model the callbacks from environment(), which
 * read those fields at call time and log what the model asked for. The receipt cache is a real
 * ReadCache in a temporary folder, and it also feeds the faked history. The usual order is
 * useCandidates before a read, then waitIdle, reviewAllGroups and chooseAll, since each step
 * relies on the state the one before it left.
 */
#pragma once

// The import model's test bed: the outbox, reader and service it sees, faked, and the steps the
// tests take through a read, a review and a run.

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

// Title and body are built from the key, so key "a" gives "Title a" and "Body of a" and a test can
// tell items apart by text. With no parent given, parentKey is left empty.
inline ImportCandidate candidate(const QString &key, const QString &kind, std::optional<QString> parent = std::nullopt,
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
    // The qualifier is needed: a bare scope here would name this member, not the constant.
    // Resetting it to nullopt leaves the model with no account, and the cached history then comes
    // back empty.
    std::optional<QString> scope = ostrel::scope;
    std::vector<SyncOp::ImportMutation> queue;
    QMap<QString, QString> failures; // by batch
    ImportViewModel::Activity activity;
    // How many of the next enqueue calls throw. With 2, two calls fail and the third is queued.
    int enqueueFailures = 0;
    std::vector<std::pair<QSet<QString>, QString>> cancels;
    QStringList retried;
    QStringList discarded;
    // Empty until useCandidates or the test sets it; a read before that throws
    // std::bad_function_call.
    std::function<ImportDraft(const QStringList &, const QString &, bool)> reader;
    QStringList readPaths;
    bool readVault = false;
    std::vector<std::pair<QString, std::size_t>> watched;       // batch, items
    // An empty list differs from an unset one: empty means the service reports no imports, while
    // unset falls back to the cached receipts.
    std::vector<std::tuple<QString, std::size_t, QString>> recorded; // receipt, items, scope
    // The service's import list (the cached imports unless set); a refusal instead when set.
    std::optional<std::vector<ImportReceipt>> serviceBatches;
    std::optional<bool> supportsBatching = true;
    std::optional<ServerError> historyRefusal;
    std::int64_t importRevision = 0;
    // Lets a test change state while a history read is under way, such as switching the account.
    std::function<void()> duringHistoryRead;
};

// The cache is built from a path inside temp, so temp has to stay declared before it; destruction
// in reverse order then closes the cache before the folder goes.
class ImportViewModelTest : public ::testing::Test {
protected:
    test::TempFolder temp;
    ReadCache cache{temp.file(QStringLiteral("cache"))};
    std::shared_ptr<Fakes> fakes = std::make_shared<Fakes>();
    std::vector<ImportCandidate> candidates;

    ImportViewModel::Environment environment()
    {
        ImportViewModel::Environment env;
        // The callbacks hold their own reference to the fakes, so these outlive the fixture if the
        // model does. The cache is passed by plain pointer, so the environment must not be used
        // after the fixture is gone.
        auto f = fakes;
        env.scopeProvider = [f] { return f->scope; };
        env.pendingRead = [f] { return f->queue; };
        env.activityRead = [f] { return f->activity; };
        // Failures are keyed by batch, so one entry fails every queued mutation of that batch.
        env.failureRead = [f](const SyncOp::ImportMutation &m) -> std::optional<QString> {
            if (f->failures.contains(m.batchID))
                return f->failures.value(m.batchID);
            return std::nullopt;
        };
        env.enqueueImports = [f](const std::vector<SyncOp::ImportMutation> &mutations) {
            // Throws before touching the queue, so a failed call leaves nothing half queued and a
            // retry adds no duplicates.
            if (f->enqueueFailures > 0) {
                --f->enqueueFailures;
                throw std::runtime_error("The outbox is busy.");
            }
            f->queue.insert(f->queue.end(), mutations.begin(), mutations.end());
        };
        // Cancel and retry are only logged. The queue keeps its mutations until the test removes
        // them, so pendingRead still returns a cancelled batch.
        env.cancelImports = [f](const QSet<QString> &ids, const QString &label) { f->cancels.push_back({ids, label}); };
        env.retryImport = [f](const QString &id) { f->retried << id; };
        env.readFiles = [f](const QStringList &paths, const QString &draftID, bool vault, const CancellationToken &) {
            f->readPaths = paths;
            f->readVault = vault;
            ImportDraft draft = f->reader(paths, draftID, vault);
            // The draft takes the id the model asked for, replacing whatever the reader made, so
            // later calls such as discardStaging can be matched to this read.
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
        // Nothing in this coroutine awaits, so it finishes within the call. Its captures live in
        // the lambda, so an added co_await would require the environment to outlive the task.
        env.historyRead = [f, cache = &cache]() -> QCoro::Task<ImportHistory> {
            // Runs first, so a scope, refusal or list it sets already shapes this same answer.
            if (f->duringHistoryRead)
                f->duringHistoryRead();
            if (f->historyRefusal)
                throw *f->historyRefusal;
            ImportHistory answer{1, {}, f->supportsBatching};
            if (f->serviceBatches) {
                answer.batches = *f->serviceBatches;
            } else if (f->scope) {
                // Receipts are matched by key prefix, as cacheReceipt writes them: batch "b1" is
                // stored as "account-1b1", found under "account-1" and skipped under "account-2".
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

    // The list is captured by value, so every read gives the same candidates whatever the paths,
    // and later changes to the caller's vector have no effect.
    void useCandidates(std::vector<ImportCandidate> list)
    {
        fakes->reader = [list](const QStringList &, const QString &, bool) { return ImportDraft::make(QStringLiteral("notes.zip"), list); };
    }

    static void waitIdle(ImportViewModel &model)
    {
        // Waits up to 500 times 10 ms, about five seconds. qWait keeps the event loop running,
        // which queued work needs in order to finish.
        for (int i = 0; i < 500 && model.busy(); ++i)
            QTest::qWait(10);
        // A fatal assertion returns only from this helper; the calling test goes on unless it
        // checks HasFatalFailure.
        ASSERT_FALSE(model.busy());
    }

    // Read files wait on the scope step with no group chosen; these tests review every group.
    static void reviewAllGroups(ImportViewModel &model)
    {
        // Does nothing away from the scope step or when notebooks are present, so it can be called
        // after any read.
        if (model.step() != GuidedImportStep::scope || !model.scopeStep().notebooks().empty())
            return;
        QSet<QString> all;
        for (const auto &choice : model.scopeStep().scopeChoices())
            all.insert(choice.id);
        // The groups must be selected before prepareReview, which moves on with the current
        // choice.
        model.scopeStep().setGroupsSelected(all, true);
        model.prepareReview();
    }

    // A first review starts with nothing chosen; these tests go on with everything offered.
    static void chooseAll(ImportViewModel &model)
    {
        // Stops here when there is no draft or plan, as both are dereferenced below.
        ASSERT_TRUE(model.draft() && model.plan());
        QList<QString> ids;
        for (const ImportCandidate &c : model.draft()->candidates)
            if (model.plan()->includeCompleted || c.item.kind != QLatin1String("task") || !c.item.completed)
                ids.append(c.item.id);
        model.review().setSelected(ids, true);
    }

    // Always files under the constant account, not fakes->scope, so a test that switches account
    // can check that these receipts drop out of the history.
    void cacheReceipt(const QString &batchID, const QByteArray &json)
    {
        cache.replace(json, ReadCache::Kind::importReceipt, scope + batchID);
    }

    // Decodes the queued fields back into a command, so tests can check what would be sent rather
    // than raw JSON.
    static ImportCommand command(const SyncOp::ImportMutation &m)
    {
        const JsonDocument document(m.fields);
        return ImportCommand::decode(document.root());
    }
};

} // namespace
} // namespace ostrel
