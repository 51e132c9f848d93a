#pragma once

// The guided import of the window: the chosen source, the draft read from it and its plan, the
// step shown, and the import saved for the account. Its jobs are parts it owns: the desktop and
// connected sources, the scope step, the review, the run, the record of earlier imports and the
// service's import list. Main thread only; reading runs on the thread pool and its result is
// dropped when the import changed meanwhile.

#include "Ostrel/Import/ImportConnectedSource.h"
#include "Ostrel/Import/ImportDesktopSource.h"
#include "Ostrel/Import/ImportEarlierImports.h"
#include "Ostrel/Import/ImportHistoryBrowser.h"
#include "Ostrel/Import/ImportReview.h"
#include "Ostrel/Import/ImportRun.h"
#include "Ostrel/Import/ImportScopeStep.h"
#include "Ostrel/Import/ImportServiceList.h"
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

    // --- source and access ---
    // Picks the source and shows how it is reached; refused while busy or while parts of an
    // import wait in the outbox. A draft of another source is dropped.
    void selectSource(GuidedImportSource source);
    bool canChangeSource() const;
    // An access check of the desktop's stores or a connected source's reading is under way.
    bool loadingSource() const;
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
    // The scope step holds what it lists (notebooks, lists, containers or the groups of read
    // files) for the signed-in account it was read for.
    bool scopeReady() const;
    // The desktop's notes app and task lists: their access and listing.
    ImportDesktopSource &desktop() { return m_desktop; }
    const ImportDesktopSource &desktop() const { return m_desktop; }
    // Notion and Todoist: whether the service connects them, the connection and its reading.
    ImportConnectedSource &connection() { return m_connection; }
    const ImportConnectedSource &connection() const { return m_connection; }
    // The signed-in account changed: everything of the last one goes, its staged files too.
    void resetForAccountChange();

    // --- reading ---
    // Reads the paths into a new draft (for Files, or Obsidian with a vault); with `replacing`
    // false only when there is no draft. Refused while busy or running.
    void readFiles(const QStringList &paths, bool replacing);
    void chooseSource(GuidedImportSource source);
    // The chosen notebooks, lists or containers of the scope step are read for the review.
    void readDesktopNotes();
    void setMessage(std::optional<QString> message);
    // Drops the draft and its staged files (not while busy or while an import of it runs).
    void startOver();
    // Stops waiting for a reading or listing: its result is dropped when it comes.
    void cancelWork();

    // --- earlier imports ---
    // The account's record of earlier imports and what it marks of the chosen source.
    ImportEarlierImports &earlier() { return m_earlier; }
    const ImportEarlierImports &earlier() const { return m_earlier; }
    // Leaves out of the draft's selection what earlier imports brought in (and subtasks whose
    // parent is then left out); saved with the draft.
    void reapplyPreviousSelection();

    // --- scope ---
    // What the scope step lists and which of it is chosen, and where tasks go.
    ImportScopeStep &scopeStep() { return m_scopeStep; }
    const ImportScopeStep &scopeStep() const { return m_scopeStep; }

    // --- review ---
    // The review's list, its selection, the open preview and the search.
    ImportReview &review() { return m_review; }
    const ImportReview &review() const { return m_review; }
    // Clears what the review step showed for the last draft: its search, preview, notice and a
    // connection waiting to be made again.
    void resetReviewState();

    // --- run ---
    // The start, the parts in the outbox and their progress, and the close of the import.
    ImportRun &run() { return m_run; }
    const ImportRun &run() const { return m_run; }
    void resetAfterCompletion();
    // Takes up the account's saved import (after a restart).
    void restoreSnapshot();

    // --- history ---
    // The service's import list: the past imports and whether it takes an import in parts.
    ImportServiceList &serviceList() { return m_serviceList; }
    const ImportServiceList &serviceList() const { return m_serviceList; }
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
    // The review's selection changed: what a screen reader says of it (the count and any notice).
    void reviewSelectionAnnounced(const QString &text);

private:
    friend class ImportRun;
    friend class ImportReview;
    friend class ImportScopeStep;
    friend class ImportConnectedSource;
    friend class ImportDesktopSource;
    friend class ImportServiceList;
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
    // What a failed step tells the person: a reader's own message, else the friendly one.
    static QString errorText(const std::exception &error);
    // A failure of the desktop's notes app or task store: its own text when it is an import
    // failure, else the source's text for a store that could not be read.
    static QString desktopErrorText(const std::exception &error, GuidedImportSource source);
    void normalizeRestoredSelection();
    // The read draft's chosen groups into the review (its first review starts with nothing chosen).
    void reviewDraft();
    // The held draft was read from the containers or lists chosen now (and, for task lists, with
    // the same choice of completed ones): the review needs no new reading.
    bool heldDraftMatchesScope() const;
    void saveSnapshot(const ImportDraft &draft, const std::optional<GuidedImportPlan> &plan);
    bool adopt(ImportDraft draft, GuidedImportPlan plan);
    void removeSnapshot(const QString &scope);
    void fail(const QString &text);

    Environment m_env;
    ImportHistoryBrowser *m_history;
    GuidedImportStep m_step = GuidedImportStep::source;
    std::optional<GuidedImportSource> m_source;
    std::optional<ImportDraft> m_draft;
    std::optional<GuidedImportPlan> m_plan;
    std::optional<ImportReceipt> m_completion;
    std::optional<QString> m_message;
    std::optional<QString> m_observedScope;
    // The candidates last saved and their text: a save after a change of the selection or the
    // plan writes the same candidates, and encoding thousands of them again took most of it.
    std::vector<ImportCandidate> m_savedCandidates;
    std::string m_savedCandidatesText;
    bool m_busy = false;
    bool m_preparingReview = false;  // what the current busy work is; read through preparingReview()
    // What the reading under way was asked for, noted in the plan it makes.
    struct ReadSelection {
        QSet<QString> chosen;
        bool includeCompleted = false;
    };
    std::optional<ReadSelection> m_readSelection;
    std::uint64_t m_generation = 1;
    // The file read under way; cancelled when the read is stopped, replaced or its page goes.
    struct ReadCancellation {
        CancellationSource source;
        ~ReadCancellation() { source.cancel(); }
    };
    ReadCancellation m_reading;
    ImportEarlierImports m_earlier{*this};
    bool m_completedInSession = false; // an import of the observed account finished with this model
    ImportRun m_run{*this};
    ImportReview m_review{*this};
    ImportScopeStep m_scopeStep{*this};
    ImportConnectedSource m_connection{*this};
    ImportDesktopSource m_desktop{*this};
    ImportServiceList m_serviceList{*this};
};

} // namespace ostrel
