#pragma once

// The command lists of the sort and filter menus of the task, meeting and note lists: a header,
// one marked option per choice, and the display toggles or the clear entry where they apply.

#include "OstrelKit/Calendar/CalendarTaskScope.h"
#include "Ostrel/Design/CommandMenu.h"
#include "OstrelKit/Navigation/ListSorts.h"
#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Tasks/TaskDueRules.h"

#include <functional>
#include <vector>

namespace ostrel {
using calendar::CalendarTaskFilters;
} // namespace ostrel

namespace ostrel::SortCommands {

std::vector<Command> taskListSort(TaskListSort current, std::function<void(TaskListSort)> choose);
std::vector<Command> taskDueFilter(TaskDueWindow current, bool showsClear, std::function<void(TaskDueWindow)> choose,
                                   std::function<void()> clear);
std::vector<Command> meetingListSort(MeetingListSort current, std::function<void(MeetingListSort)> choose);
std::vector<Command> noteListSort(NoteListSort current, bool pinnedFirst, bool showsPreview,
                                  std::function<void(NoteListSort)> choose, std::function<void()> togglePinnedFirst,
                                  std::function<void()> togglePreview);
std::vector<Command> calendarTaskFilter(const CalendarTaskFilters &current, std::function<void(bool noUpcomingTime)> schedule,
                                        std::function<void(CalendarTaskFilters::Deadline)> deadline,
                                        std::function<void()> chooseDate, std::function<void()> clear);

} // namespace ostrel::SortCommands
