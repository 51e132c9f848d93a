#pragma once

// The import model's run: the review's selection cut into parts for the outbox, the status of
// those parts as the outbox and the service move them on, and the close once every part has its
// receipt. Part of the model, which owns it; main thread only.

#include "OstrelKit/Import/GuidedImportPlan.h"
#include "OstrelKit/Sync/SyncOp.h"

#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel {

class ImportViewModel;
struct ImportReceipt;

enum class GuidedImportStatus { preparing, queued, waitingForConnection, importing, needsAttention, stopping };

class ImportRun {
public:
    explicit ImportRun(ImportViewModel &model) : m_model(model) {}

    bool canStartImport() const;
    void startImport();
    bool canCancelImport() const;
    void requestCancellation();
    void retryImport();
    // The ids of the import's parts in the outbox (the draft's own before it was cut).
    QSet<QString> draftBatchIDs() const;
    std::vector<SyncOp::ImportMutation> pendingEntries() const;
    bool running() const;
    GuidedImportStatus importStatus() const;
    std::int64_t processedCount() const;
    // The items sent: selected, not blocked, links to notes left out rewritten.
    std::vector<ImportItem> itemsToImport() const;
    static ImportItem rewriteNoteLinks(ImportItem item, const QRegularExpression &pattern,
                                       const QHash<QString, QString> &replacements);
    // Closes the import once the outbox holds none of its parts and each has a receipt; short of
    // that, tells of a change in the running import's progress only (runChanged).
    void finishImportIfComplete();
    // A finished import is on screen for the signed-in account and nothing of it is left to do.
    bool isReadyToContinue() const;
    // The account holds something imported: an import finished here, or a known receipt counts
    // imported items.
    bool hasImportedContent() const;

    static QString statusText(GuidedImportStatus status);
    // The line under the status: why a part failed (the first failed part's text), else what the
    // stage means for the import, if it says anything.
    std::optional<QString> statusDetail(GuidedImportStatus status) const;
    // The text the hub recorded for the first queued part of this import that failed.
    std::optional<QString> failedPartText() const;

private:
    // What the running import's status line last showed, to tell only of real changes.
    struct RunState {
        GuidedImportStatus status = GuidedImportStatus::queued;
        std::int64_t processed = 0;
        std::size_t pending = 0;
        bool canCancel = false;
        bool operator==(const RunState &) const = default;
    };
    RunState runState() const;
    std::optional<ImportReceipt> receipt(const QString &scope, const QString &batchID) const;

    ImportViewModel &m_model;
    std::optional<RunState> m_shownRun;
};

} // namespace ostrel
