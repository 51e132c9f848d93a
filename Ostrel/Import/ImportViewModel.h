#pragma once

// The guided import of the window: files and folders read into a draft, the review of each
// item, the start that cuts the selection into parts for the outbox, and the run that follows
// those parts until the service has settled every one. Main thread only; reading runs on the
// thread pool and its result is dropped when the import changed meanwhile.

#include "Ostrel/Import/ImportHistoryBrowser.h"
#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Import/DesktopNoteConversion.h"
#include "OstrelKit/Import/GuidedImportPlan.h"
#include "OstrelKit/Import/GuidedImportReview.h"
#include "OstrelKit/Import/ImportActivityStore.h"
#include "OstrelKit/Import/ImportReceipt.h"
#include "OstrelKit/Server/ImportReplies.h"
#include "OstrelKit/Sync/SyncOp.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QRegularExpression>

#include <functional>
#include <memory>
#include <optional>

namespace ostrel {

class ConnectedImportSession;
class GuidedImportHistory;
class OpHub;
class ReadCache;

enum class GuidedImportStatus { preparing, queued, waitingForConnection, importing, needsAttention, stopping };

class ImportViewModel : public QObject {
    Q_OBJECT
public:
    struct Activity {
        std::optional<QString> active; // the batch being sent
        bool waiting = false;          // the outbox waits for the network
    };
    struct Environment {
        std::function<std::optional<QString>()> scopeProvider;
        std::function<std::vector<SyncOp::ImportMutation>()> pendingRead;
        std::function<Activity()> activityRead;
        std::function<std::optional<QString>(const SyncOp::ImportMutation &)> failureRead;
        std::function<void(const std::vector<SyncOp::ImportMutation> &)> enqueueImports;
        std::function<void(const QSet<QString> &batchIDs, const QString &label)> cancelImports;
        std::function<void(const QString &batchID)> retryImport;
        // Runs on a pool thread: the chosen paths into a draft with this id; throws on refusal.
        // Stops at its checkpoints (CancelledError) once `cancel` is cancelled.
        std::function<ImportDraft(const QStringList &paths, const QString &draftID, bool vault, const CancellationToken &cancel)> readFiles;
        std::function<void(const QString &draftID)> discardStaging;
        // The desktop's notes app (pool thread): its notebooks, and the notes of some of them.
        std::function<std::vector<DesktopNotebook>()> desktopNotebooks;
        std::function<ImportDraft(const QSet<QString> &notebookIDs, const CancellationToken &cancel)> readDesktopNotes;
        // The desktop's task lists (pool thread), as scope items; then the tasks of some of them.
        std::function<std::vector<DesktopNotebook>()> desktopTaskLists;
        std::function<ImportDraft(const QSet<QString> &listIDs, bool includeCompleted)> readDesktopTaskLists;
        // The lists that now hold the given tasks (pool thread); tasks no list holds are left out.
        std::function<QSet<QString>(const QSet<QString> &taskIDs)> desktopTaskListsHolding;
        // A part was queued: its items, kept until its receipt arrives (the completion notice).
        std::function<void(const QString &batchID, const std::vector<ImportItem> &items)> watchImport;
        // A finished import of several parts, with the items sent, for its one completion notice.
        std::function<void(const ImportReceipt &receipt, const std::vector<ImportItem> &items, const QString &scope)> recordImport;
        // One past import of the service, for the history's reports.
        std::function<QCoro::Task<ImportReceipt>(QString id)> readImport;
        // Which sources the service connects ("notion", "todoist"); throws when it cannot say.
        std::function<QCoro::Task<std::map<QString, bool>>()> sourceAvailability;
        // Everything earlier imports of the account created, as the service records it; throws
        // the service's refusal.
        std::function<QCoro::Task<std::vector<ImportReceipt::Entry>>()> provenanceRead;
        // Notion and Todoist, read by the service (the model does not own it).
        ConnectedImportSession *connected = nullptr;
        ReadCache *cache = nullptr;
        // The service's imports and note categories, for opening where an import went.
        std::shared_ptr<ImportActivityReading> destinations;
        // The service's import list (its past imports and whether it takes an import in parts);
        // throws the service's refusal.
        std::function<QCoro::Task<ImportHistory>()> historyRead;
        // The outbox's count of settled import operations: an answer fetched across a change is stale.
        std::function<std::int64_t()> importRevision;
    };

    explicit ImportViewModel(Environment environment, QObject *parent = nullptr);
    // The program's model over the shared outbox and read cache (made on first use).
    static ImportViewModel &shared();

    GuidedImportStep step() const { return m_step; }
    std::optional<GuidedImportSource> source() const { return m_source; }
    const std::optional<ImportDraft> &draft() const { return m_draft; }
    const std::optional<GuidedImportPlan> &plan() const { return m_plan; }
    const std::optional<ImportReceipt> &completion() const { return m_completion; }
    const std::optional<QString> &message() const { return m_message; }
    bool busy() const { return m_busy; }
    // The chosen folders, lists or pages are being read into a review (not the containers listed).
    bool preparingReview() const { return m_busy && m_preparingReview; }
    std::uint64_t generation() const { return m_generation; }
    const Environment &environment() const { return m_env; }
    std::optional<QString> scope() const { return m_env.scopeProvider ? m_env.scopeProvider() : std::nullopt; }
    // The receipt is shown: the finished import, or the loaded report of an open history day.
    bool receiptOnScreen(const QString &receiptID) const;

    // One selectable entry of the scope step.
    struct ScopeChoice {
        QString id;
        QString title;
        QString context;
        QString kind;
        // Items behind a group of read files (completed tasks only while they come along); none
        // for a listed notebook, list or container.
        std::optional<int> count;
        bool blocked = false; // an item that cannot be imported
    };
    // The choices whose title, a blank and context contain the query, case and accents ignored;
    // the query is used as typed. Indices in order.
    static std::vector<int> matchingChoices(const std::vector<ScopeChoice> &choices, const QString &query);

    // --- source and access ---
    // Picks the source and shows how it is reached; refused while busy or while parts of an
    // import wait in the outbox. A draft of another source is dropped.
    void selectSource(GuidedImportSource source);
    bool canChangeSource() const;
    // Leaving now would lose a draft or a listed choice.
    bool hasPendingChoices() const;
    // Back to choosing a source where nothing would be lost (a finished import is closed).
    void changeSource();
    // From the review back to the scope step it came from (the listed notebooks, lists or
    // containers, or the groups of read files); the draft stays until another reading replaces it.
    bool canShowScope() const;
    void showScope();
    // The scope step's one way on: the chosen notebooks, lists or containers are read, or the
    // chosen groups of read files go to the review.
    bool canReview() const;
    void prepareReview();
    // What the scope step's Review names: the chosen units and their kind word.
    qint64 scopeSelectionCount() const;
    QString scopeSelectionKind() const;
    // The desktop's notes app or task store did not answer: the text says what to install or
    // start. Checked when their access step is shown.
    bool accessDenied() const { return m_accessProblem.has_value(); }
    const std::optional<QString> &accessProblem() const { return m_accessProblem; }
    void checkDesktopAccess();
    // Whether the service offers a connection for the source; none recorded means export only.
    bool availability(GuidedImportSource source) const;
    // The same answer for every source, by raw name, as the source picker's captions take it.
    QHash<QString, bool> connectionAvailability() const;
    QCoro::Task<> loadSourceAvailability();
    // The signed-in account changed: everything of the last one goes, its staged files too.
    void resetForAccountChange();

    // --- reading ---
    // Reads the paths into a new draft (for Files, or Obsidian with a vault); with `replacing`
    // false only when there is no draft. Refused while busy or running.
    void readFiles(const QStringList &paths, bool replacing);
    void chooseSource(GuidedImportSource source);
    // The desktop's notes app: lists its notebooks (the scope step), then reads the chosen ones.
    void openDesktopNotes();
    // The desktop's task lists: lists them (the scope step); readDesktopNotes() then reads them.
    void openDesktopTaskLists();
    bool includeCompleted() const { return m_includeCompleted; }
    void setIncludeCompleted(bool include);
    const std::vector<DesktopNotebook> &notebooks() const { return m_notebooks; }
    // The listed notebooks, lists or containers as choices of the scope step.
    std::vector<ScopeChoice> sessionChoices() const;
    void setNotebooksChosen(const QSet<QString> &ids, bool chosen);
    const QSet<QString> &chosenNotebooks() const { return m_chosenNotebooks; }
    void setNotebookChosen(const QString &id, bool chosen);
    void readDesktopNotes();
    // Notion or Todoist: connects through the service and the browser, then lists the account's
    // containers (the scope step); readDesktopNotes() then reads the chosen ones.
    void connectSource(GuidedImportSource source);
    // The last read of a connected source found its connection expired: connect again first.
    bool connectionRecoveryRequired() const { return m_connectionRecoveryRequired; }
    // The text for a failed read of a connected source (an expired connection asks for recovery).
    QString connectedFailureMessage(const std::exception_ptr &error);
    void setMessage(std::optional<QString> message);
    // Drops the draft and its staged files (not while busy or while an import of it runs).
    void startOver();
    // Stops waiting for a reading or listing: its result is dropped when it comes.
    void cancelWork();

    // --- earlier imports ---
    // Reads the cached record of earlier imports, refreshes it from the service and applies it:
    // what was imported before is marked and left out of the selection. One read at a time.
    QCoro::Task<> loadProvenance();
    // The earlier imports of the chosen source, worked out again from the record.
    void refreshPreviousImports();
    // Leaves out of the draft's selection what earlier imports brought in (and subtasks whose
    // parent is then left out); saved with the draft.
    void reapplyPreviousSelection();
    bool isPreviousImport(const ImportReceipt::Entry &entry) const;
    const QSet<QString> &previousKeys() const { return m_previousKeys; }
    const QSet<QString> &previousTaskKeys() const { return m_previousTaskKeys; }
    bool importedBefore(const ImportCandidate &candidate) const { return isPreviousKey(candidate.item.key); }
    // The key, or the same file chosen another way (its folder, a ZIP of it), was imported before.
    bool isPreviousKey(const QString &key) const;
    // A whole choice of the scope step was imported before (a page of a connected account).
    bool alreadyImported(const QString &choiceID) const;
    // A choice of the scope step holds content imported before.
    bool previouslyImported(const QString &choiceID, const QString &title, const QString &context) const;
    // Every candidate the plan takes was imported before.
    bool allPlannedAlreadyImported() const;

    // --- scope: the groups of a read draft and where they go ---
    std::vector<ScopeChoice> scopeChoices() const;
    // What the scope step lists: a listed session's notebooks, lists or containers, else the
    // groups of the read draft; and which of them are chosen.
    std::vector<ScopeChoice> stepChoices() const;
    // A Bear export is chosen note by note: each read item is a choice of the scope step, its
    // selection the draft's (Bear's own note list is not reachable here).
    bool choosesItemsOnScope() const;
    QSet<QString> stepSelection() const;
    // Chooses or drops choices of the scope step, wherever its selection lives.
    void setStepChoices(const QSet<QString> &ids, bool chosen);
    // Chooses or drops whole groups; their items leave or rejoin the selection as they were.
    void setGroupsSelected(const QSet<QString> &groupIDs, bool selected);
    // Completed tasks of a read draft: left out unless asked for, then back as they were chosen.
    bool completedTasksIncluded() const { return m_plan && m_plan->includeCompleted; }
    void setCompletedTasksIncluded(bool include);
    // Chosen on the scope step, before a session's reading makes a plan; a plan takes them for tasks.
    bool singleDestination() const { return m_singleDestination; }
    QString destinationName() const { return m_destinationName; }
    void setSingleDestination(bool single);
    void setDestinationName(const QString &name);
    // Tasks sent to one list need a name that can be a list's.
    bool destinationNameIsValid() const;

    // --- review ---
    // Includes or leaves out items; including a subtask includes its parents, leaving out a task
    // leaves out its subtasks. Blocked items never join.
    void setSelected(const QList<QString> &ids, bool included);
    const std::optional<QString> &selectionNotice() const { return m_selectionNotice; }
    // The candidates the plan takes (their group chosen, completed tasks only when asked for),
    // in draft order; every candidate without a plan.
    std::vector<const ImportCandidate *> plannedCandidates() const;
    // The review's list for a query as typed: the planned candidates searched and ordered, tasks
    // under their parents, what earlier imports brought in apart, shared warnings once.
    struct ReviewList {
        std::vector<const ImportCandidate *> planned;
        GuidedImportReviewProjection projection;
        GuidedImportReviewSections sections;
        const ImportCandidate &candidate(const GuidedImportReviewEntry &entry) const { return *planned[entry.index]; }
    };
    ReviewList reviewList(const QString &query) const;
    // The draft indices of the review's rows for the query, in the order listed.
    std::vector<int> reviewMatches(const QString &query) const;
    QString itemKind() const;
    // The review entry whose preview is open, by item id.
    const std::optional<QString> &previewID() const { return m_previewID; }
    void setPreviewID(std::optional<QString> id)
    {
        if (m_previewID == id)
            return;
        m_previewID = std::move(id);
        emit changed();
    }
    // The review's search text as typed; a new import starts without the last one's.
    const QString &reviewQuery() const { return m_reviewQuery; }
    void setReviewQuery(const QString &query)
    {
        if (m_reviewQuery == query)
            return;
        m_reviewQuery = query;
        emit changed();
    }
    // Clears what the review step showed for the last draft: its search, preview, notice and a
    // connection waiting to be made again.
    void resetReviewState();

    // --- run ---
    bool canStartImport() const;
    void startImport();
    bool canCancelImport() const;
    void requestCancellation();
    void retryImport();
    QSet<QString> draftBatchIDs() const;
    std::vector<SyncOp::ImportMutation> pendingEntries() const;
    bool running() const { return m_draft && m_plan && m_plan->batches && m_step == GuidedImportStep::review; }
    GuidedImportStatus importStatus() const;
    std::int64_t processedCount() const;
    // The items sent: selected, not blocked, links to notes left out rewritten.
    std::vector<ImportItem> itemsToImport() const;
    static ImportItem rewriteNoteLinks(ImportItem item, const QRegularExpression &pattern,
                                       const QHash<QString, QString> &replacements);
    // Closes the import once the outbox holds none of its parts and each has a receipt; short of
    // that, tells of a change in the running import's progress only (runChanged).
    void finishImportIfComplete();
    void resetAfterCompletion();
    // A finished import is on screen for the signed-in account and nothing of it is left to do.
    bool isReadyToContinue() const;
    // The account holds something imported: an import finished here, or a known receipt counts
    // imported items.
    bool hasImportedContent() const;
    // Takes up the account's saved import (after a restart).
    void restoreSnapshot();

    static QString statusText(GuidedImportStatus status);
    // The line under the status: why a part failed (the first failed part's text), else what the
    // stage means for the import, if it says anything.
    std::optional<QString> statusDetail(GuidedImportStatus status) const;
    // The text the hub recorded for the first queued part of this import that failed.
    std::optional<QString> failedPartText() const;

    // --- history ---
    // The account's past imports: the read cache's until the service's list arrives, then the
    // service's with what was cached since; latest first.
    std::vector<ImportReceipt> historyReceipts() const;
    // Asks the service for the import list: its imports replace the cached ones (and are cached),
    // and its answer says whether an import may go in several parts.
    QCoro::Task<> loadHistory();
    // Whether the service said it takes an import in parts; false until it said so, so a large
    // import offline or before the first answer is held back rather than queued for a service
    // that may refuse it.
    bool supportsBatching() const { return m_supportsBatching; }
    bool serverAvailable() const { return m_serverAvailable; }
    bool unsupported() const { return m_unsupported; }
    // The open days, their reports and the import the page points at.
    ImportHistoryBrowser &history() const { return *m_history; }
    // Writes the CSV template of notes and tasks; a failure shows as the message.
    void saveTemplate(const QString &path);
    static QByteArray csvTemplate();

signals:
    void changed();
    // The running import's status, handled count or cancel state moved; nothing else did.
    void runChanged();
    // The service handled an import operation: the history may hold new or changed imports.
    void historyChanged();

private:
    using Reading = std::function<ImportDraft(const QString &draftID, const CancellationToken &cancel)>;
    // `fromFiles`: chosen files, whose groups are chosen on the scope step next; files read again
    // keep what the person left out or took in the draft they replace.
    void startReading(Reading reading, GuidedImportSource readFor, bool fromFiles = false);
    // Takes a finished reading's draft (on the main thread) unless the import moved on.
    void adoptRead(std::optional<ImportDraft> draft, const QString &failure, const QString &draftID, std::uint64_t generation,
                   const std::optional<QString> &scope, GuidedImportSource readFor, const std::optional<QString> &replacedDraft,
                   bool fromFiles);
    // The held draft's choices, by item key, and its one destination for tasks, onto a new reading.
    void carryChoices(ImportDraft &draft, GuidedImportPlan &plan) const;
    static void beginReviewSelection(ImportDraft &draft, GuidedImportPlan &plan);
    // What a failed step tells the person: a reader's own message, else the friendly one.
    static QString errorText(const std::exception &error);
    void normalizeRestoredSelection();
    // A new plan's one destination: the model's choice for tasks, none for anything else.
    void placeDestination(GuidedImportPlan &plan, bool tasks) const;
    void resetDestination();
    // The read draft's chosen groups into the review (its first review starts with nothing chosen).
    void reviewDraft();
    QCoro::Task<> runConnection(GuidedImportSource source);
    QCoro::Task<> readConnected();
    void saveSnapshot(const ImportDraft &draft, const std::optional<GuidedImportPlan> &plan);
    bool adopt(ImportDraft draft, GuidedImportPlan plan);
    void removeSnapshot(const QString &scope);
    std::optional<ImportReceipt> receipt(const QString &scope, const QString &batchID) const;
    void fail(const QString &text);

    Environment m_env;
    ImportHistoryBrowser *m_history;
    GuidedImportStep m_step = GuidedImportStep::source;
    std::optional<GuidedImportSource> m_source;
    std::optional<ImportDraft> m_draft;
    std::optional<GuidedImportPlan> m_plan;
    std::optional<ImportReceipt> m_completion;
    std::optional<QString> m_message;
    std::optional<QString> m_selectionNotice;
    std::optional<QString> m_previewID;
    QString m_reviewQuery;
    std::optional<QString> m_observedScope;
    std::vector<DesktopNotebook> m_notebooks;
    QSet<QString> m_chosenNotebooks;
    bool m_includeCompleted = false;
    bool m_singleDestination = false;
    QString m_destinationName;
    bool m_connectionRecoveryRequired = false;
    void openDesktopScope(GuidedImportSource source, std::function<std::vector<DesktopNotebook>()> list, const QString &emptyText);
    bool m_busy = false;
    bool m_preparingReview = false;  // what the current busy work is; read through preparingReview()
    std::uint64_t m_generation = 1;
    // The file read under way; cancelled when the read is stopped, replaced or its page goes.
    struct ReadCancellation {
        CancellationSource source;
        ~ReadCancellation() { source.cancel(); }
    };
    ReadCancellation m_reading;
    std::optional<QString> m_accessProblem;
    std::map<QString, bool> m_availability;
    bool m_supportsBatching = false;
    bool m_serverAvailable = false;
    bool m_unsupported = false;
    // What the running import's status line last showed, to tell only of real changes.
    struct RunState {
        GuidedImportStatus status = GuidedImportStatus::queued;
        std::int64_t processed = 0;
        std::size_t pending = 0;
        bool canCancel = false;
        bool operator==(const RunState &) const = default;
    };
    std::optional<RunState> m_shownRun;
    // What the review lists, apart from the query: made once per draft, plan choice and record
    // of earlier imports, not on every keystroke.
    struct ReviewBasis {
        QString key;
        std::vector<const ImportCandidate *> planned;
        std::vector<QString> searchTexts;
        std::vector<char> existing;
        QStringList sharedWarnings;
    };
    mutable ReviewBasis m_reviewBasis;
    const ReviewBasis &reviewBasis() const;
    // Earlier imports: the account's record and what it says of the chosen source.
    std::vector<ImportReceipt::Entry> m_provenance;
    QSet<QString> m_previousKeys, m_previousTaskKeys, m_previousSourceIDs, m_previousFolders, m_previousContainers,
        m_previousGroups, m_previousCandidates;
    bool m_provenanceFetching = false;
    bool m_completedInSession = false; // an import of the observed account finished with this model
    std::uint64_t m_previousRevision = 0; // bumped whenever the sets above are worked out again
    std::uint64_t m_provenanceRequest = 0;
    // The desktop lists that hold tasks imported before, worked out for one source and its ids.
    std::optional<GuidedImportSource> m_resolvedSource;
    QSet<QString> m_resolvedIDs, m_resolvedContainers;
    void resolveDesktopContainers();
    void clearProvenance();
    // Whole choices already in the library leave the scope step's selection.
    void dropImportedChoices();
    // The previous-selection rule on copies of the draft and plan.
    void applyPreviousImports(ImportDraft &draft, GuidedImportPlan &plan) const;
    RunState runState() const;
};

} // namespace ostrel
