#pragma once

// The import model's review: the candidates the plan takes, listed for a query with tasks under
// their parents and what earlier imports brought in apart, the selection of items to import, the
// open preview and the search as typed. Part of the model, which owns it; main thread only.

#include "OstrelKit/Import/GuidedImportPlan.h"
#include "OstrelKit/Import/GuidedImportReview.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <vector>

namespace ostrel {

class ImportViewModel;

class ImportReview {
public:
    explicit ImportReview(ImportViewModel &model) : m_model(model) {}

    // Includes or leaves out items; including a subtask includes its parents, leaving out a task
    // leaves out its subtasks. Blocked items never join.
    void setSelected(const QList<QString> &ids, bool included);
    const std::optional<QString> &selectionNotice() const { return m_selectionNotice; }
    // The candidates the plan takes (their group chosen, completed tasks only when asked for),
    // in draft order; every candidate without a plan.
    std::vector<const ImportCandidate *> plannedCandidates() const;
    // Every candidate the plan takes was imported before.
    bool allPlannedAlreadyImported() const;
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
    // What the chosen groups hold ("note", "task" or "item"); everything read while none is chosen.
    QString itemKind() const;
    // The review entry whose preview is open, by item id.
    const std::optional<QString> &previewID() const { return m_previewID; }
    void setPreviewID(std::optional<QString> id);
    // The review's search text as typed; a new import starts without the last one's.
    const QString &reviewQuery() const { return m_reviewQuery; }
    void setReviewQuery(const QString &query);

    // A plan's first review starts with nothing chosen; the person picks what comes in.
    static void beginReviewSelection(ImportDraft &draft, GuidedImportPlan &plan);
    // Another review or step is shown: no preview or notice of the last one stays, nor its
    // search when `clearQuery`.
    void leave(bool clearQuery);
    void clearNotice() { m_selectionNotice.reset(); }
    // The candidate shown in detail, by item id: the id last asked for (kept when no candidate
    // has it), the draft's first candidate with that id, and what the review shows of it. The
    // page makes its row the current one and follows the row the keyboard moves to.
    void focus(std::optional<QString> candidateID);
    const std::optional<QString> &focusID() const { return m_focusID; }
    const std::optional<ImportCandidate> &focused() const { return m_focused; }
    const QString &previewText() const { return m_focusSummary.previewText; }
    const std::optional<QString> &dueSummary() const { return m_focusSummary.dueSummary; }
    const std::optional<QString> &sourceDateSummary() const { return m_focusSummary.sourceDateSummary; }
    const GuidedImportFocusSummary &focusSummary() const { return m_focusSummary; }
    // The first of the review's candidates, or none.
    void focusFirstCandidate();
    // The draft changed under the same id: its candidate is read again.
    void refocus() { focus(m_focusID); }

private:
    // What the review lists, apart from the query: made once per draft, plan choice and record
    // of earlier imports, not on every keystroke.
    struct ReviewBasis {
        QString key;
        std::vector<const ImportCandidate *> planned;
        std::vector<QString> searchTexts;
        std::vector<char> existing;
        QStringList sharedWarnings;
    };
    const ReviewBasis &reviewBasis() const;

    ImportViewModel &m_model;
    std::optional<QString> m_selectionNotice;
    std::optional<QString> m_previewID;
    std::optional<QString> m_focusID;
    std::optional<ImportCandidate> m_focused;
    GuidedImportFocusSummary m_focusSummary;
    QString m_reviewQuery;
    mutable ReviewBasis m_reviewBasis;
};

} // namespace ostrel
