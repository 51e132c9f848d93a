// Which of the page's rows are due before tomorrow, and which changes only altered the rows'
// content.

#include "Ostrel/Tasks/TasksPageModel.h"

#include "OstrelKit/Tasks/TaskDueRules.h"

namespace ostrel {

bool TasksPageModel::isDueBeforeTomorrow(const TaskOut &task) const
{
    return TodayMembership::contains(task.dueAt, task.deferUntil, task.done, now(), m_calendar);
}

// --- row patches ----------------------------------------------------------------------------------

std::optional<QSet<QString>> TasksPageModel::takeRowPatch()
{
    const bool onlyRowPatches = m_changesSinceTake > 0 && m_changesSinceTake == m_rowPatchesSinceTake;
    std::optional<QSet<QString>> out = onlyRowPatches ? std::optional<QSet<QString>>(std::move(m_patchedRowIDs)) : std::nullopt;
    m_changesSinceTake = 0;
    m_rowPatchesSinceTake = 0;
    m_patchedRowIDs.clear();
    return out;
}

} // namespace ostrel
