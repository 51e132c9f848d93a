/*
 * Lists what can be chosen before a review and keeps the choice in one of three places: the listed
 * notebooks' ids held here, the draft's selected items for a Bear export, or the plan's selected
 * groups otherwise. The step functions test for a listing first, then for Bear, then fall back to
 * groups, so reading and writing the selection agree. Edits to the items of a read draft work on
 * copies, which the model's adopt() saves before it takes them over. A changed choice among listed
 * entries is also passed to a connected account's session.
 */
#include "Ostrel/Import/ImportScopeStep.h"

#include "Ostrel/Import/ConnectedImportSession.h"
#include "Ostrel/Import/ImportViewModel.h"
#include "OstrelKit/Base/SearchFold.h"
#include "OstrelKit/Notes/NoteCategoryName.h"

#include <algorithm>
#include <map>
#include <set>

namespace ostrel {

namespace {

// Only tasks can be left out here: a note with its completed flag set still counts and stays
// selectable.
bool leftOutAsCompleted(const GuidedImportPlan &plan, const ImportItem &item)
{
    return !plan.includeCompleted && item.kind == QLatin1String("task") && item.completed;
}

} // namespace

// A draft already read is not touched. For a desktop source the model compares this flag with the
// one recorded in the plan, and a difference makes the next review read the stores again.
void ImportScopeStep::setIncludeCompleted(bool include)
{
    if (m_includeCompleted == include)
        return;
    m_includeCompleted = include;
    emit m_model.changed();
}

void ImportScopeStep::setNotebookChosen(const QString &id, bool chosen)
{
    if (m_model.m_step != GuidedImportStep::scope || m_model.m_busy)
        return;
    // Inserting an id already present, or removing an absent one, leaves the size as it was; that
    // is how a call without effect is told apart below.
    const qsizetype before = m_chosenNotebooks.size();
    // An entry imported earlier cannot be chosen, but it can still be dropped.
    if (chosen && m_model.m_earlier.alreadyImported(id))
        return;
    if (chosen)
        m_chosenNotebooks.insert(id);
    else
        m_chosenNotebooks.remove(id);
    if (m_chosenNotebooks.size() == before)
        return;
    tellConnectedSession();
    emit m_model.changed();
}

void ImportScopeStep::setNotebooksChosen(const QSet<QString> &ids, bool chosen)
{
    if (m_model.m_step != GuidedImportStep::scope || m_model.m_busy)
        return;
    // The batch is built on a copy and compared as a whole, so the session is told once and one
    // signal goes out however many ids change. Choosing an id that was already imported removes it
    // from the set.
    QSet<QString> next = m_chosenNotebooks;
    for (const QString &id : ids) {
        if (chosen && !m_model.m_earlier.alreadyImported(id))
            next.insert(id);
        else
            next.remove(id);
    }
    if (next == m_chosenNotebooks)
        return;
    m_chosenNotebooks = std::move(next);
    tellConnectedSession();
    emit m_model.changed();
}

std::vector<ImportScopeStep::ScopeChoice> ImportScopeStep::sessionChoices() const
{
    // Empty on every step but scope, even while the listing itself is still held.
    std::vector<ScopeChoice> out;
    if (m_model.m_step != GuidedImportStep::scope)
        return out;
    out.reserve(m_notebooks.size());
    // A listed notebook, list or container has no kind: whether it holds tasks follows the source.
    for (const DesktopNotebook &notebook : m_notebooks)
        out.push_back({notebook.id, notebook.title, notebook.context, QString(), std::nullopt, false});
    return out;
}

// A query that folds to nothing matches every choice. The blank between title and context lets a
// query span both: "work te" finds title "Work" with context "Team".
std::vector<int> ImportScopeStep::matchingChoices(const std::vector<ScopeChoice> &choices, const QString &query)
{
    std::vector<int> out;
    out.reserve(choices.size());
    const QString folded = query.isEmpty() ? QString() : foldedForSearch(query);
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (folded.isEmpty() || foldedForSearch(choices[i].title + QLatin1Char(' ') + choices[i].context).contains(folded))
            out.push_back(int(i));
    return out;
}

// The typed name goes into a task plan even while the single list is off, so switching it on later
// needs only the flag. Anything but tasks gets no destination at all.
void ImportScopeStep::placeDestination(GuidedImportPlan &plan, bool tasks) const
{
    plan.singleDestination = tasks && m_singleDestination;
    plan.destination = tasks ? m_destinationName : QString();
}

// Clears the step's own pair only; a plan already held keeps its copy until placeDestination()
// writes to it.
void ImportScopeStep::resetDestination()
{
    m_singleDestination = false;
    m_destinationName.clear();
}

qint64 ImportScopeStep::scopeSelectionCount() const
{
    if (!m_notebooks.empty())
        return m_chosenNotebooks.size();
    if (choosesItemsOnScope())
        return m_model.m_draft->selected.size();
    // The items the chosen groups hold, not the groups: "Review 1 note" for a folder of forty misleads.
    qint64 count = 0;
    // Chosen groups of 40 and 3 items give 43. These are the counts of scopeChoices(), so
    // completed tasks drop out while they are left out, but blocked items are included.
    if (m_model.m_plan)
        for (const ScopeChoice &choice : scopeChoices())
            if (m_model.m_plan->selectedGroups.count(choice.id))
                count += choice.count.value_or(0);
    return count;
}

QString ImportScopeStep::scopeSelectionKind() const
{
    // Sources without a word of their own here, and an unset source, fall through to the review's
    // item kind.
    if (!m_notebooks.empty()) {
        switch (m_model.m_source.value_or(GuidedImportSource::files)) {
        case GuidedImportSource::notes: return QStringLiteral("folder");
        case GuidedImportSource::reminders: return QStringLiteral("list");
        case GuidedImportSource::notion: return QStringLiteral("page");
        case GuidedImportSource::todoist: return QStringLiteral("project");
        default: break;
        }
    }
    return m_model.m_review.itemKind();
}

// True only with both a draft and a plan held; callers here and in the model dereference them on
// the strength of this answer. A listing takes precedence over it.
bool ImportScopeStep::choosesItemsOnScope() const
{
    return m_model.m_source == GuidedImportSource::bear && m_notebooks.empty() && m_model.m_draft && m_model.m_plan
           && m_model.m_plan->source == GuidedImportSource::bear;
}

std::vector<ImportScopeStep::ScopeChoice> ImportScopeStep::stepChoices() const
{
    if (!m_notebooks.empty())
        return sessionChoices();
    if (!choosesItemsOnScope())
        return scopeChoices();
    std::vector<ScopeChoice> out;
    out.reserve(m_model.m_draft->candidates.size());
    for (const ImportCandidate &c : m_model.m_draft->candidates) {
        // The tags the note came with, as the plan recorded them.
        const auto origin = m_model.m_plan->origins.find(c.item.key);
        // An item the plan has no origin for shows the tags it carries now.
        const QStringList &tags = origin != m_model.m_plan->origins.end() ? origin->second.tags : c.item.tags;
        ScopeChoice choice;
        choice.id = c.item.id;
        choice.title = c.item.title;
        choice.context = tags.join(QStringLiteral(", "));
        choice.blocked = c.blocked;
        out.push_back(std::move(choice));
    }
    return out;
}

QSet<QString> ImportScopeStep::stepSelection() const
{
    if (!m_notebooks.empty())
        return m_chosenNotebooks;
    if (choosesItemsOnScope())
        return m_model.m_draft->selected;
    QSet<QString> out;
    if (m_model.m_plan)
        for (const QString &id : m_model.m_plan->selectedGroups)
            out.insert(id);
    return out;
}

// Follows the same order of cases as stepChoices() and stepSelection(); a case added to one has to
// be added to all three, or ids of one kind would be applied to another.
void ImportScopeStep::setStepChoices(const QSet<QString> &ids, bool chosen)
{
    if (!m_notebooks.empty())
        setNotebooksChosen(ids, chosen);
    else if (choosesItemsOnScope())
        m_model.m_review.setSelected(QList<QString>(ids.cbegin(), ids.cend()), chosen);
    else
        setGroupsSelected(ids, chosen);
}

// Emits no changed signal, unlike the setters, so a caller whose view must follow has to do that
// itself.
void ImportScopeStep::dropImportedChoices()
{
    if (m_model.m_step != GuidedImportStep::scope)
        return;
    QSet<QString> kept;
    for (const QString &id : std::as_const(m_chosenNotebooks))
        if (!m_model.m_earlier.alreadyImported(id))
            kept.insert(id);
    if (kept == m_chosenNotebooks)
        return;
    m_chosenNotebooks = std::move(kept);
    tellConnectedSession();
}

std::vector<ImportScopeStep::ScopeChoice> ImportScopeStep::scopeChoices() const
{
    std::vector<ScopeChoice> out;
    if (!m_model.m_plan || !m_model.m_draft)
        return out;
    // Counts items by their group in one pass over the candidates. Items without an origin belong
    // to no group and are not counted.
    std::map<QString, int> counts;
    for (const ImportCandidate &c : m_model.m_draft->candidates) {
        const auto origin = m_model.m_plan->origins.find(c.item.key);
        if (origin != m_model.m_plan->origins.end() && !leftOutAsCompleted(*m_model.m_plan, c.item))
            ++counts[origin->second.group];
    }
    out.reserve(m_model.m_plan->groups.size());
    for (const GuidedImportPlan::Group &group : m_model.m_plan->groups) {
        const auto count = counts.find(group.id);
        // A group with nothing to count reports 0, not an empty count, which is kept for listed
        // entries whose contents are not known yet.
        out.push_back({group.id, group.title, group.context, group.kind, count == counts.end() ? 0 : count->second});
    }
    return out;
}

// Refused while an import runs, while the model is busy or while parts wait in the outbox, because
// the draft must not change under them.
void ImportScopeStep::setGroupsSelected(const QSet<QString> &groupIDs, bool selected)
{
    if (!m_model.m_draft || !m_model.m_plan || m_model.m_run.running() || m_model.m_busy || !m_model.m_run.pendingEntries().empty())
        return;
    GuidedImportPlan plan = *m_model.m_plan;
    ImportDraft draft = *m_model.m_draft;
    // What was chosen inside a group is remembered for when the group comes back.
    plan.refreshChoices(draft);
    std::set<QString> touched;
    for (const QString &id : groupIDs) {
        const bool known = std::any_of(plan.groups.cbegin(), plan.groups.cend(), [&](const auto &g) { return g.id == id; });
        // Ids that are not groups of this plan are ignored, so they never enter selectedGroups.
        if (!known)
            continue;
        // Both calls report whether the set really changed. With A already chosen, choosing A and
        // B touches only B, so single items dropped inside A stay dropped.
        if (selected ? plan.selectedGroups.insert(id).second : plan.selectedGroups.erase(id) > 0)
            touched.insert(id);
    }
    if (touched.empty())
        return;
    for (const ImportCandidate &c : draft.candidates) {
        const auto origin = plan.origins.find(c.item.key);
        if (origin == plan.origins.end() || !touched.count(origin->second.group))
            continue;
        if (!selected) {
            draft.selected.remove(c.item.id);
            continue;
        }
        // An item rejoins only if its recorded choice was yes; being in the group is not enough.
        const auto choice = plan.choices.find(c.item.key);
        if (!c.blocked && !leftOutAsCompleted(plan, c.item) && choice != plan.choices.end() && choice->second)
            draft.selected.insert(c.item.id);
    }
    // A subtask whose parent stayed out stays out too.
    const ImportDraft planned = plan.plannedDraft(draft, m_model.m_earlier.previousTaskKeys());
    for (const ImportCandidate &c : draft.candidates)
        if (c.item.parentKey && draft.selected.contains(c.item.id) && !planned.selected.contains(c.item.id))
            draft.selected.remove(c.item.id);
    // If the save fails, the old draft and plan stay and the model holds the error text. The
    // notice is cleared only on success, but the signal goes out either way so the message shows.
    if (m_model.adopt(std::move(draft), std::move(plan)))
        m_model.m_review.clearNotice();
    emit m_model.changed();
}

void ImportScopeStep::setCompletedTasksIncluded(bool include)
{
    if (!m_model.m_draft || !m_model.m_plan || m_model.m_run.running() || m_model.m_busy || m_model.m_plan->includeCompleted == include)
        return;
    GuidedImportPlan plan = *m_model.m_plan;
    ImportDraft draft = *m_model.m_draft;
    // The choices are recorded before the flag flips and before the loop takes completed tasks out
    // of the selection.
    plan.refreshChoices(draft);
    plan.includeCompleted = include;
    for (const ImportCandidate &c : draft.candidates) {
        if (c.item.kind != QLatin1String("task") || !c.item.completed)
            continue;
        const auto origin = plan.origins.find(c.item.key);
        const auto choice = plan.choices.find(c.item.key);
        // Leaving out removes every completed task. Bringing back is narrower: the task must be
        // unblocked, in a chosen group and recorded as chosen.
        if (!include)
            draft.selected.remove(c.item.id);
        else if (!c.blocked && origin != plan.origins.end() && plan.selectedGroups.count(origin->second.group) &&
                 choice != plan.choices.end() && choice->second)
            draft.selected.insert(c.item.id);
    }
    m_model.adopt(std::move(draft), std::move(plan));
    emit m_model.changed();
}

void ImportScopeStep::setSingleDestination(bool single)
{
    if (m_model.m_run.running() || m_model.m_busy || m_singleDestination == single)
        return;
    m_singleDestination = single;
    // Before anything is read there is no plan to write to; the value waits here until
    // placeDestination() copies it into a new one.
    if (!m_model.m_draft || !m_model.m_plan) {
        emit m_model.changed();
        return;
    }
    m_model.m_plan->singleDestination = single;
    try {
        m_model.saveSnapshot(*m_model.m_draft, m_model.m_plan);
    } catch (const std::exception &error) {
        m_model.m_message = ImportViewModel::errorText(error);
    }
    emit m_model.changed();
}

void ImportScopeStep::setDestinationName(const QString &name)
{
    // The name may be typed while the single list is off; it is kept and saved all the same.
    if (m_model.m_run.running() || m_model.m_busy || m_destinationName == name)
        return;
    m_destinationName = name;
    if (!m_model.m_draft || !m_model.m_plan) {
        emit m_model.changed();
        return;
    }
    m_model.m_plan->destination = name;
    try {
        m_model.saveSnapshot(*m_model.m_draft, m_model.m_plan);
    } catch (const std::exception &error) {
        m_model.m_message = ImportViewModel::errorText(error);
    }
    emit m_model.changed();
}

// The model's canReview() depends on this. Surrounding blanks are ignored for the check, so a name
// of blanks alone fails, while a destination that is off or an import of anything but tasks
// passes.
bool ImportScopeStep::destinationNameIsValid() const
{
    if (!singleDestination() || m_model.m_review.itemKind() != QLatin1String("task"))
        return true;
    const QString name = m_destinationName.trimmed();
    return !name.isEmpty() && NoteCategoryName::isValid(name);
}

bool ImportScopeStep::completedTasksIncluded() const
{
    return m_model.m_plan && m_model.m_plan->includeCompleted;
}

void ImportScopeStep::takeDestination(const GuidedImportPlan &plan)
{
    m_singleDestination = plan.singleDestination;
    m_destinationName = plan.destination;
}

void ImportScopeStep::setListing(std::vector<DesktopNotebook> notebooks, QSet<QString> chosen)
{
    m_notebooks = std::move(notebooks);
    m_chosenNotebooks = std::move(chosen);
    // Set even for an empty listing, so the model can tell a store that answered with nothing from
    // one not asked yet.
    m_listed = true;
}

void ImportScopeStep::clearListing()
{
    m_notebooks.clear();
    m_chosenNotebooks.clear();
    m_listed = false;
}

void ImportScopeStep::tellConnectedSession() const
{
    // Desktop sources and read files have no session to tell, so for them this does nothing.
    if (m_model.m_env.connected && m_model.m_source && GuidedImportSources::isConnected(*m_model.m_source))
        m_model.m_env.connected->setSelected(m_chosenNotebooks);
}

} // namespace ostrel
