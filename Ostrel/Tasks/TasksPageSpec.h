#pragma once

#include <QtGui/QColor>

// What the tasks page shows, as plain values: the sidebar's rows and the task column's rows,
// section headers, empty state and error line, with the accessibility ids the widgets carry.
// Built from the page model; the widgets only render it and report intents.

#include "Ostrel/CalendarBoard/Tasks/TaskPageParts.h"
#include "Ostrel/Design/OrganizerOrdering.h"
#include "Ostrel/Tasks/TasksPageModel.h"
#include "OstrelKit/Strings/QuietStateContent.h"
#include "OstrelKit/Tasks/TaskColumnRow.h"
#include "OstrelKit/Tasks/TaskRowMaker.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <vector>

namespace ostrel {

struct TasksSidebarRow {
    enum class Kind { header, today, list, tag };
    Kind kind = Kind::today;
    QString title;
    std::optional<int> count;
    std::int64_t listID = 0;
    QString tag;
    bool selected = false;
    bool editable = false;  // renamed in place (every list and tag)
    QString objectName;
    bool dropTarget = false;  // a dragged task would land here
    bool busy = false;        // a tag change is on its way: neither picked, renamed nor dragged
    QString icon;             // symbol name; none on headers
    // List rows: the list's colour as "#RRGGBB", adjusted per appearance when drawn; empty for
    // none (the accent). Other rows: none (the neutral tone).
    std::optional<QString> listColor;
    bool reorders = false;  // the person's own list or a tag: dragged and moved among its section
    int titleLines = 1;     // lines the title may wrap onto
    friend bool operator==(const TasksSidebarRow &, const TasksSidebarRow &) = default;
};

struct QuickAddChip {
    enum class Kind { list, newList, recurrence, tag, impliedTag };
    Kind kind = Kind::list;
    QString text;
    QString objectName;
    QString icon;
    friend bool operator==(const QuickAddChip &, const QuickAddChip &) = default;
};

// A removable token of the summary line: a filter tag or the due window.
struct TaskFilterToken {
    QString id;     // "tag:" + the tag, or "due"
    QString title;
    friend bool operator==(const TaskFilterToken &, const TaskFilterToken &) = default;
};

// The column's quiet state when it has no rows: why, and the one thing to do about it.
struct TaskEmptyState {
    enum class Action { none, tryAgain, clearSearch, clearFilters };
    QuietStateContent content;
    QString symbol;
    bool loading = false;
    Action action = Action::none;
    QString actionTitle;
    friend bool operator==(const TaskEmptyState &, const TaskEmptyState &) = default;
};

struct TasksPageSpec {
    std::vector<TasksSidebarRow> sidebar;
    QString title;
    // Sort and filter menus (not in the meetings list), the filter menu's tone, and the tokens.
    bool showsSortAndFilter = true;
    QString sortHelp;  // the sort menu's tip: what it does and the sort in force
    bool filterActive = false;
    std::vector<TaskFilterToken> filterTokens;
    QString searchPlaceholder;
    QString quickAddPlaceholder;
    bool quickAddEnabled = true;
    std::vector<QuickAddChip> chips;
    // The capture row's due and priority buttons: their texts and accessibility labels.
    QString dueChipText;
    QString dueChipLabel;
    QString priorityChipText;
    QString priorityChipLabel;
    std::vector<TaskColumnRow> rows;
    std::optional<TaskEmptyState> empty;
    std::optional<QString> errorLine;
    bool showCompleted = false;
    // The notice under the list, with its action's label (Undo) when it has one.
    std::optional<QString> toastText;
    std::optional<QString> toastAction;
    QString toastSymbol;
};

namespace TasksPageSpecs {
// The task rows of the column, from what the model shows around them: the selected task, and
// the list names where tasks of several lists meet (Today, or a filter; a tag is one).
// With `memo`, rows whose task and day are as before are not made again.
TaskRowMaker rowMaker(const TasksPageModel &model, Date now, const GregorianCalendar &calendar, TaskRowMemo *memo = nullptr);

// The organizer lists' ids: a task list's number in decimal, a tag's text.
inline constexpr auto kListsOrganizer = "task-lists";
inline constexpr auto kTagsOrganizer = TaskPageParts::kTagsOrganizer;
std::vector<OrganizerItem> listOrganizerItems(const TasksPageModel &model);
std::vector<OrganizerItem> tagOrganizerItems(const TasksPageModel &model);
// The tag names in the organizer's order (as counted without one).
QStringList orderedTagNames(const TasksPageModel &model, OrganizerPreferences *organizer);

// With `organizer`, the person's lists and the tags come in their organizer order; without,
// lists by the service's order and tags as counted.
TasksPageSpec make(TasksPageModel &model, Date now, const GregorianCalendar &calendar,
                   OrganizerPreferences *organizer = nullptr, TaskRowMemo *memo = nullptr);
// The confirmation of a list's deletion: title and message.
std::pair<QString, QString> deleteListConfirmation(const TaskListOut &list);
// The title and message of the question before a tag leaves every task.
std::pair<QString, QString> deleteTagConfirmation(const QString &tag);
// The quiet state of a column without rows, from the first reason that applies.
TaskEmptyState emptyState(TasksPageModel &model);
// The due windows of the filter menu, in order, with their titles.
const std::vector<std::pair<TaskDueWindow, QString>> &dueWindows();
} // namespace TasksPageSpecs

} // namespace ostrel
