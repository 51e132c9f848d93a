#include "Ostrel/Import/ImportReview.h"

#include "Ostrel/Import/ImportViewModel.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Support/FailureReporting.h"

#include <QtCore/QHash>

#include <algorithm>

namespace ostrel {

void ImportReview::setSelected(const QList<QString> &ids, bool included)
{
    // An import of this draft still in the outbox keeps the selection it was sent with.
    if (!m_model.m_draft || m_model.m_busy || m_model.loadingSource() || m_model.preparingReview()
        || !m_model.m_run.pendingEntries().empty())
        return;
    ImportDraft &draft = *m_model.m_draft;
    // Only rows the review offers take part: a task outside the chosen groups, a completed one
    // left out, a blocked row or one imported before is neither a target nor a parent to add.
    QHash<QString, const ImportCandidate *> byID, byKey;
    for (const ImportCandidate *c : plannedCandidates()) {
        if (c->blocked || m_model.m_earlier.importedBefore(*c))
            continue;
        byID.insert(c->item.id, c);
        if (!byKey.contains(c->item.key))
            byKey.insert(c->item.key, c);
    }
    const QSet<QString> before = draft.selected;
    QSet<QString> excludedKeys;
    int parentsAdded = 0, childrenRemoved = 0;
    bool anyTarget = false;
    for (const QString &id : ids) {
        const ImportCandidate *c = byID.value(id);
        if (!c)
            continue;
        anyTarget = true;
        if (included) {
            draft.selected.insert(id);
            // A subtask goes with its parents; a depth bound keeps a cycle from spinning.
            const ImportCandidate *at = c;
            for (int depth = 0; depth < 64 && at->item.parentKey; ++depth) {
                const ImportCandidate *parent = byKey.value(*at->item.parentKey);
                if (!parent)
                    break;
                if (!draft.selected.contains(parent->item.id) && !ids.contains(parent->item.id))
                    ++parentsAdded;
                draft.selected.insert(parent->item.id);
                at = parent;
            }
        } else {
            draft.selected.remove(id);
            excludedKeys.insert(c->item.key);
        }
    }
    if (!anyTarget)
        return;
    if (!included) {
        // Subtasks go with their parent: four passes over the draft in its order, each reaching at
        // least one level further down (the readers keep tasks to four levels).
        for (int pass = 0; pass < 4; ++pass)
            for (const ImportCandidate &candidate : draft.candidates)
                if (candidate.item.parentKey && excludedKeys.contains(*candidate.item.parentKey)) {
                    draft.selected.remove(candidate.item.id);
                    excludedKeys.insert(candidate.item.key);
                }
        for (const QString &was : before)
            if (!draft.selected.contains(was) && !ids.contains(was))
                ++childrenRemoved;
    }
    if (draft.selected == before) {
        // Nothing went along with the rows this time: the last change's notice no longer holds.
        if (m_selectionNotice) {
            m_selectionNotice.reset();
            emit m_model.changed();
        }
        return;
    }
    if (parentsAdded > 0)
        m_selectionNotice = Strings::App::parentTasksIncludedText(parentsAdded);
    else if (childrenRemoved > 0)
        m_selectionNotice = Strings::App::subtasksDeselectedText(childrenRemoved);
    else
        m_selectionNotice.reset();
    // The plan keeps the choice too, so a restored import brings back what was chosen. Parts
    // recorded by an earlier start (none of them in the outbox any more) no longer match it.
    if (m_model.m_plan) {
        m_model.m_plan->batches.reset();
        m_model.m_plan->cancellationRequested.reset();
        m_model.m_plan->refreshChoices(draft);
    }
    try {
        m_model.saveSnapshot(draft, m_model.m_plan);
    } catch (const std::exception &error) {
        // The choice stays on screen; only keeping it failed.
        FailureScope::shared().report(FailureOperation::importWrite, error);
        m_model.m_message = Strings::App::yourImportCouldntBeSaved();
    }
    emit m_model.changed();
    QString spoken = Strings::App::importSelectionCountText(Strings::App::importItemCountText(draft.selected.size(), itemKind()));
    if (m_selectionNotice)
        spoken += QStringLiteral(". ") + *m_selectionNotice;
    emit m_model.reviewSelectionAnnounced(spoken);
}

QString ImportReview::itemKind() const
{
    // What the chosen groups hold; everything read while none is chosen.
    QSet<QString> kinds;
    for (const ImportCandidate *c : plannedCandidates())
        kinds.insert(c->item.kind);
    if (kinds.isEmpty() && m_model.m_draft)
        for (const ImportCandidate &c : m_model.m_draft->candidates)
            kinds.insert(c.item.kind);
    if (kinds.isEmpty())
        return (m_model.m_source == GuidedImportSource::reminders || m_model.m_source == GuidedImportSource::todoist) ? QStringLiteral("task")
                                                                                                     : QStringLiteral("note");
    if (kinds.size() == 1 && (kinds.contains(QStringLiteral("task")) || kinds.contains(QStringLiteral("note"))))
        return *kinds.begin();
    return QStringLiteral("item");
}

bool ImportReview::allPlannedAlreadyImported() const
{
    const std::vector<const ImportCandidate *> planned = plannedCandidates();
    return !planned.empty()
           && std::all_of(planned.cbegin(), planned.cend(), [this](const ImportCandidate *c) { return m_model.m_earlier.importedBefore(*c); });
}

const ImportReview::ReviewBasis &ImportReview::reviewBasis() const
{
    QString key;
    if (m_model.m_draft) {
        // The candidates' storage, the groups taken, completed tasks and the earlier imports.
        key = QString::number(quintptr(m_model.m_draft->candidates.data())) + QLatin1Char(':') + QString::number(m_model.m_draft->candidates.size());
        if (m_model.m_plan) {
            for (const QString &group : m_model.m_plan->selectedGroups)
                key += QLatin1Char('\n') + group;
            key += m_model.m_plan->includeCompleted ? QStringLiteral("\n+") : QStringLiteral("\n-");
        }
        key += QLatin1Char('\n') + QString::number(m_model.m_earlier.revision());
    }
    if (key == m_reviewBasis.key && !key.isEmpty())
        return m_reviewBasis;
    ReviewBasis basis;
    basis.key = key;
    basis.planned = plannedCandidates();
    basis.searchTexts.reserve(basis.planned.size());
    basis.existing.reserve(basis.planned.size());
    for (const ImportCandidate *c : basis.planned) {
        basis.searchTexts.push_back(GuidedImportReviewProjection::searchText(*c));
        basis.existing.push_back(m_model.m_earlier.importedBefore(*c) ? 1 : 0);
    }
    basis.sharedWarnings = GuidedImportReviewSections::sharedWarningsOf(basis.planned, basis.existing);
    m_reviewBasis = std::move(basis);
    return m_reviewBasis;
}

std::vector<const ImportCandidate *> ImportReview::plannedCandidates() const
{
    std::vector<const ImportCandidate *> out;
    if (!m_model.m_draft)
        return out;
    out.reserve(m_model.m_draft->candidates.size());
    for (const ImportCandidate &c : m_model.m_draft->candidates) {
        if (m_model.m_plan) {
            const auto origin = m_model.m_plan->origins.find(c.item.key);
            if (origin == m_model.m_plan->origins.end() || !m_model.m_plan->selectedGroups.count(origin->second.group)
                || (!m_model.m_plan->includeCompleted && c.item.kind == QLatin1String("task") && c.item.completed))
                continue;
        }
        out.push_back(&c);
    }
    return out;
}

ImportReview::ReviewList ImportReview::reviewList(const QString &query) const
{
    const ReviewBasis &basis = reviewBasis();
    ReviewList out;
    out.planned = basis.planned;
    out.projection = GuidedImportReviewProjection::make(basis.planned, basis.searchTexts, query);
    out.sections = GuidedImportReviewSections::make(out.projection, basis.existing, basis.sharedWarnings);
    return out;
}

std::vector<int> ImportReview::reviewMatches(const QString &query) const
{
    std::vector<int> out;
    if (!m_model.m_draft)
        return out;
    const ReviewBasis &basis = reviewBasis();
    const GuidedImportReviewProjection projection = GuidedImportReviewProjection::make(basis.planned, basis.searchTexts, query);
    out.reserve(projection.rows.size());
    for (const GuidedImportReviewEntry &entry : projection.rows)
        out.push_back(int(basis.planned[entry.index] - m_model.m_draft->candidates.data()));
    return out;
}

void ImportReview::beginReviewSelection(ImportDraft &draft, GuidedImportPlan &plan)
{
    if (plan.reviewSelectionInitialized.value_or(false))
        return;
    // A plan's first review starts with nothing chosen; the user picks what comes in.
    draft.selected.clear();
    for (auto &[key, chosen] : plan.choices)
        chosen = false;
    plan.reviewSelectionInitialized = true;
}

void ImportReview::setPreviewID(std::optional<QString> id)
{
    if (m_previewID == id)
        return;
    m_previewID = std::move(id);
    emit m_model.changed();
}

void ImportReview::setReviewQuery(const QString &query)
{
    if (m_reviewQuery == query)
        return;
    m_reviewQuery = query;
    emit m_model.changed();
}

void ImportReview::focus(std::optional<QString> candidateID)
{
    m_focusID = std::move(candidateID);
    m_focused.reset();
    m_focusSummary = {};
    if (!m_focusID || !m_model.m_draft)
        return;
    const auto &candidates = m_model.m_draft->candidates;
    const auto found = std::find_if(candidates.cbegin(), candidates.cend(), [&](const ImportCandidate &c) { return c.item.id == *m_focusID; });
    if (found == candidates.cend())
        return;
    m_focused = *found;
    m_focusSummary = GuidedImportFocusSummary::make(found->item);
}

void ImportReview::focusFirstCandidate()
{
    if (!m_model.m_draft) {
        focus(std::nullopt);
        return;
    }
    const ReviewList review = reviewList(m_reviewQuery);
    for (const auto *section : {&review.sections.available, &review.sections.imported})
        if (!section->empty()) {
            focus(review.candidate(section->front()).item.id);
            return;
        }
    focus(std::nullopt);
}

void ImportReview::leave(bool clearQuery)
{
    m_selectionNotice.reset();
    m_previewID.reset();
    focus(std::nullopt);
    if (clearQuery)
        m_reviewQuery.clear();
}

} // namespace ostrel
