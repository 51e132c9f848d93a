#pragma once

#include "routes/RouteSupport.h"

namespace ostrel::service {

// The task lists and tasks of each account, shared by the list, task and AI route families.
const DocumentTable &taskListTable();
const DocumentTable &taskTable();

// A task's list and whether it is done, as SQL over its stored document; an index of the tasks
// table keeps the two, so a list's open count is read without parsing a task.
inline constexpr const char *kTaskListKey = "coalesce(json_extract(doc, '$.list_id'), 0)";
inline constexpr const char *kTaskDoneKey = "coalesce(json_extract(doc, '$.done'), 0)";

// Tasks with every field a task answer has: records other families stored may lack some.
std::vector<Doc> allTasks(Store &store, const QString &owner);
std::optional<Doc> findTask(Store &store, const QString &owner, const QString &id);

// The account's lists, the Inbox made on first use; each list with its current "open_count".
std::vector<Doc> taskListsOf(Store &store, const QString &owner);
bool taskListExists(Store &store, const QString &owner, long long listId);
long long nextTaskListId(Store &store);
long long inboxListId(Store &store, const QString &owner);
// The account's list of that name (blanks around it and case ignored), made when there is none.
long long listNamed(Store &store, const QString &owner, const QString &name);

} // namespace ostrel::service
