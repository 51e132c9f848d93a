// Which of the page's rows are due before tomorrow, and which changes only altered the rows'
// content.

#include "Ostrel/Tasks/TasksPageModel.h"

namespace ostrel {

bool TasksPageModel::isDueBeforeTomorrow(const TaskOut &task) const
{
    if (task.done)
        return false;
    const std::optional<Date> when = task.deferUntil ? task.deferUntil : task.dueAt;
    if (!when)
        return false;
    const Date tomorrow = m_calendar.startOfDay(m_calendar.addingDays(now(), 1).value_or(now()));
    return *when < tomorrow;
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
