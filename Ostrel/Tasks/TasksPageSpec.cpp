/*
 * Turns the state of a TasksPageModel into a TasksPageSpec: sidebar rows, heading, quick-add chips
 * and task column. make() starts with an empty spec and passes it to one helper after another;
 * each helper fills its own fields or appends rows, so the order of the calls and pushes is the
 * order on screen. The sidebar order comes from an OrganizerPreferences when one is given, else
 * from the model. Task rows all go through one TaskRowMaker, which carries the moment, the
 * calendar and the open task. The functions call no setter of the model, so what a row can do is
 * told by its kind, ids and flags alone.
 */
#include "Ostrel/Tasks/TasksPageSpec.h"
#include "OstrelKit/Tasks/TaskListColor.h"
#include "Ostrel/Design/Icons.h"

#include "OstrelKit/Navigation/ListSorts.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Tasks/TaskCaptureMetadata.h"
#include "OstrelKit/Tasks/TaskDueRules.h"
#include "OstrelKit/Tasks/TaskRowMetadata.h"

#include <QtCore/QHash>

#include <algorithm>

namespace ostrel {

namespace TasksPageSpecs {

namespace {

using Selection = TasksPageModel::ListSelection;

// The id is appended to a fixed prefix: "completed" becomes "tasks.section.completed". Fold state,
// help and accessory keep their defaults until the caller sets them, so a header that folds needs
// `expanded` set before it is pushed.
TaskColumnRow header(const QString &title, const QString &id)
{
    TaskColumnRow row;
    row.kind = TaskColumnRow::Kind::header;
    row.title = title;
    row.objectName = QStringLiteral("tasks.section.") + id;
    return row;
}

} // namespace

// Gathers what is the same for every row of one build. The list names are an optional: not engaged
// means that rows do not name their list, while an engaged but empty hash means that they should,
// with no lists read yet.
TaskRowMaker rowMaker(const TasksPageModel &model, Date now, const GregorianCalendar &calendar, TaskRowMemo *memo)
{
    const std::optional<Selection> &selection = model.selection();
    // Only where tasks of several lists meet: Today, or a filter (a tag is one).
    std::optional<QHash<std::int64_t, QString>> listNames;
    // Today engages the names even without a filter. A plain list without a filter does not, since
    // its name would be the same on each row.
    if ((selection && selection->kind == Selection::Kind::today) || model.effectiveFilter().has_value()) {
        listNames.emplace();
        for (const TaskListOut &list : model.lists())
            listNames->insert(list.id, list.name);
    }
    return TaskRowMaker(now, calendar, model.selectedTaskID(), std::move(listNames), memo);
}

// Hands out a copy of the lists part of the model's activity cache, so the caller may keep it
// after the cache is built again.
std::vector<OrganizerItem> listOrganizerItems(const TasksPageModel &model)
{
    return model.organizerActivity().lists;
}

// The items come from the tags part of the same cache; TaskPageParts, which also gets the model,
// makes the final set.
std::vector<OrganizerItem> tagOrganizerItems(const TasksPageModel &model)
{
    return TaskPageParts::tagOrganizerItems(model, model.organizerActivity().tags);
}

QStringList orderedTagNames(const TasksPageModel &model, OrganizerPreferences *organizer)
{
    return TaskPageParts::orderedTagNames(model, model.organizerActivity().tags, organizer);
}

namespace {

// Builds the sidebar row for system lists and the person's own alike; the system key decides what
// differs. `selection` may be empty, and then the row is not selected.
TasksSidebarRow listRow(const TasksPageModel &model, const TaskListOut &list, const std::optional<Selection> &selection)
{
    TasksSidebarRow row;
    row.kind = TasksSidebarRow::Kind::list;
    row.title = list.name;
    // A list with no open tasks gets no count at all instead of a zero.
    row.count = list.openCount > 0 ? std::optional<int>(int(list.openCount)) : std::nullopt;
    row.listID = list.id;
    row.selected = selection == Selection::list(list.id);
    row.editable = true;
    // Only lists without a system key can be dragged into another order; system lists keep the
    // place the model gives them.
    row.reorders = !list.systemKey;
    // The meetings list's longer name may take a second line.
    row.titleLines = list.systemKey == QStringLiteral("from_meetings") ? 2 : 1;
    row.objectName = QStringLiteral("tasks.sidebar.list.%1").arg(list.id);
    // True for the one list a dragged row is over, so the highlight follows the drag only if the
    // spec is made again when the drop target changes.
    row.dropTarget = model.rowMoves().dropListID() == list.id;
    // A list's own symbol where the program has it, else the plain list mark.
    row.icon = Icons::has(list.icon) ? list.icon : QStringLiteral("list.bullet");
    // The list editor stores "#RRGGBB"; a palette name reads too. No colour, or one that
    // does not read, is drawn in the accent.
    row.listColor = QString();
    // The palette is tried first, and the number is read only when that fails. The number is
    // padded to six hex digits, so 0x00ff7f becomes "#00FF7F"; without the padding the leading
    // zeros would be lost and the colour would no longer read.
    if (list.color) {
        if (const auto colour = TaskListColors::fromRaw(*list.color))
            row.listColor = TaskListColors::hex(*colour);
        else if (const auto hue = TaskListColors::rgb(*list.color))
            row.listColor = QStringLiteral("#%1").arg(*hue, 6, 16, QLatin1Char('0')).toUpper();
    }
    return row;
}

// Today, the system lists, then the person's own under the "Lists" header (with its new-list
// button), which heads them even while there are none.
void addListRows(TasksPageSpec &spec, TasksPageModel &model, OrganizerPreferences *organizer)
{
    const std::optional<Selection> &selection = model.selection();
    TasksSidebarRow today;
    today.kind = TasksSidebarRow::Kind::today;
    today.title = Strings::Tasks::today();
    today.selected = selection == Selection::today();
    today.objectName = QStringLiteral("tasks.sidebar.today");
    today.icon = QStringLiteral("sun.max");
    // Today has no list id, so the row moves use the constant kTodayDropTarget in the place of
    // one. It must never equal a real list's id, or both rows would light up.
    today.dropTarget = model.rowMoves().dropListID() == TasksPageModel::kTodayDropTarget;
    spec.sidebar.push_back(today);
    const std::vector<TaskListOut> systemLists = model.systemLists();
    std::vector<TaskListOut> organized = model.organizedLists();
    // The organizer orders bare items, so the lists are looked up again by id afterwards. Without
    // an organizer the model's own order stands.
    if (organizer) {
        QHash<QString, TaskListOut> byID;
        // Keys are the ids as decimal text, 42 as "42", and the items must use the same form to be
        // found.
        for (const TaskListOut &list : organized)
            byID.insert(QString::number(list.id), list);
        organized.clear();
        // From here both the order and the membership are those of the organizer's items. An id
        // must be a key of the hash, since value() answers an unknown one with a default-made
        // list.
        for (const OrganizerItem &item : organizer->orderedItems(listOrganizerItems(model), QString::fromLatin1(kListsOrganizer)))
            organized.push_back(byID.value(item.id));
    }
    for (const TaskListOut &list : systemLists)
        spec.sidebar.push_back(listRow(model, list, selection));
    // The values are matched by position, so a change to the order of TasksSidebarRow's fields has
    // to be carried over here and to the tags header.
    spec.sidebar.push_back({TasksSidebarRow::Kind::header, Strings::Tasks::lists(), {}, 0, {}, false, false,
                            QStringLiteral("tasks.sidebar.lists"), false, false, {}, std::nullopt});
    for (const TaskListOut &list : organized)
        spec.sidebar.push_back(listRow(model, list, selection));
}

// Appends the tags below the lists. Unlike the lists, they get a header only when there is at
// least one tag.
void addTagRows(TasksPageSpec &spec, TasksPageModel &model, OrganizerPreferences *organizer)
{
    const std::optional<Selection> &selection = model.selection();
    auto tags = model.tagCounts();
    if (organizer) {
        // The items carry no count of their own that is used here, so the counts are kept by tag
        // name before the vector is emptied. A tag that is only in the organizer's items gets 0
        // and so shows no number.
        QHash<QString, int> counts;
        for (const auto &[tag, count] : tags)
            counts.insert(tag, count);
        tags.clear();
        for (const OrganizerItem &item : organizer->orderedItems(tagOrganizerItems(model), QString::fromLatin1(kTagsOrganizer)))
            tags.emplace_back(item.id, counts.value(item.id));
    }
    if (!tags.empty())
        spec.sidebar.push_back({TasksSidebarRow::Kind::header, Strings::Tasks::tags(), {}, 0, {}, false, false,
                                QStringLiteral("tasks.sidebar.tags"), false, false, {}, std::nullopt});
    for (const auto &[tag, count] : tags) {
        TasksSidebarRow row;
        row.kind = TasksSidebarRow::Kind::tag;
        row.title = tag;
        row.icon = QStringLiteral("tag");
        row.count = count > 0 ? std::optional<int>(count) : std::nullopt;
        row.tag = tag;
        row.selected = selection == Selection::forTag(tag);
        row.editable = true;
        row.reorders = true;
        row.objectName = QStringLiteral("tasks.sidebar.tag.") + tag;
        // The flag is not kept per tag: while one tag is being changed, all tag rows are busy.
        row.busy = model.listEditing().changingTag();
        spec.sidebar.push_back(row);
    }
}

// The column's title, its sort and filter, the search and quick-add lines, the error and the toast.
void addHeading(TasksPageSpec &spec, TasksPageModel &model, bool meetingsList)
{
    spec.title = model.selectionTitle();
    // The meetings list is shown in groups by meeting and takes no typed tasks, so sorting,
    // filtering and quick add are all turned off by the same flag.
    spec.showsSortAndFilter = !meetingsList;
    spec.sortHelp = Strings::App::sortTasks() + QStringLiteral(" \u00B7 ") + ListSorts::title(model.taskSort());
    const TasksPageModel::TaskFilter &filter = model.filter();
    spec.filterActive = filter.active();
    // The tags are a set with no fixed order; sorting keeps the tokens from changing places
    // between two builds.
    QStringList tags = filter.tags.values();
    tags.sort();
    // The prefix keeps a tag's token id apart from the due window's: a tag named "due" becomes
    // "tag:due", while the window's token is "due".
    for (const QString &tag : tags)
        spec.filterTokens.push_back({QStringLiteral("tag:") + tag, tag});
    // Walks the windows to find the title of the chosen one, so at most one token is added, and
    // none for `any`, which filters nothing.
    for (const auto &[window, title] : dueWindows()) {
        if (window == filter.due && window != TaskDueWindow::any)
            spec.filterTokens.push_back({QStringLiteral("due"), title});
    }
    // The search looks through this view's tasks only: the field says which.
    spec.searchPlaceholder = Strings::Tasks::searchInText(model.selectionTitle());
    spec.quickAddPlaceholder = Strings::Tasks::addTaskTryCallSam();
    spec.quickAddEnabled = !meetingsList;
    spec.errorLine = model.reads().loadError();
    // Without a toast its three fields keep their defaults.
    if (const auto &toast = model.commands().toast()) {
        spec.toastText = toast->text;
        spec.toastAction = TaskCommandModel::toastButtonLabel(*toast);
        spec.toastSymbol = toast->symbol;
    }
    spec.showCompleted = model.showCompleted();
}

// Chips of the typed quick-add line: what was recognised besides the date and priority,
// which the capture row's own buttons show.
void addQuickAddChips(TasksPageSpec &spec, TasksPageModel &model)
{
    const QuickAddParser::Result parse = model.quickAdd().quickAddParse();
    // A line of nothing but spaces gives no chips from the parse; the implied tag below is outside
    // this test.
    if (!model.quickAdd().newTaskTitle().trimmed().isEmpty()) {
        if (parse.listID && parse.listName) {
            QString icon = QStringLiteral("list.bullet");
            // The parse knows the list's id and name but not its symbol. An id that is not among
            // the loaded lists, or a list without a symbol, keeps the plain list mark.
            for (const TaskListOut &list : model.lists()) {
                if (list.id == *parse.listID) {
                    if (!list.icon.isEmpty())
                        icon = list.icon;
                    break;
                }
            }
            spec.chips.push_back({QuickAddChip::Kind::list, *parse.listName, QStringLiteral("tasks.quick-add.chip.list"), icon});
        }
        if (parse.unmatchedListName)
            spec.chips.push_back({QuickAddChip::Kind::newList, Strings::Tasks::newList() + QStringLiteral(" \u201C")
                                      + *parse.unmatchedListName + QStringLiteral("\u201D"),
                                  QStringLiteral("tasks.quick-add.chip.new-list"), QStringLiteral("plus.circle")});
        if (parse.recurrenceDisplay)
            spec.chips.push_back({QuickAddChip::Kind::recurrence, *parse.recurrenceDisplay,
                                  QStringLiteral("tasks.quick-add.chip.recurrence"), QStringLiteral("repeat")});
        for (const QString &tag : parse.tags)
            spec.chips.push_back({QuickAddChip::Kind::tag, tag, QStringLiteral("tasks.quick-add.chip.tag.") + tag, QStringLiteral("tag")});
    }
    // The implied tag comes from the view, so its chip shows even before anything is typed. Once
    // the same tag is typed, only the typed chip stays. The comparison is exact, so another letter
    // case counts as another tag.
    if (const std::optional<QString> implied = model.impliedQuickAddTag();
        implied && std::find(parse.tags.begin(), parse.tags.end(), *implied) == parse.tags.end())
        spec.chips.push_back({QuickAddChip::Kind::impliedTag, *implied, QStringLiteral("tasks.quick-add.chip.implied-tag"),
                              QStringLiteral("tag")});
}

// Both chips always have a text: the current value, or a prompt when no due date is set. The label
// is the fuller wording, here with "Due " in front of the date.
void addDueAndPriorityChips(TasksPageSpec &spec, TasksPageModel &model, Date now, const GregorianCalendar &calendar)
{
    const std::optional<Date> due = model.quickAdd().quickAddDue();
    if (due) {
        // The second argument is true only for a due date that carries a time of day; whether it
        // does depends on the calendar, as does the label's day.
        const QString label = taskDateLabel(*due, !isDateOnlyDue(*due, calendar), now, calendar);
        spec.dueChipText = label;
        spec.dueChipLabel = QStringLiteral("Due ") + label;
    } else {
        spec.dueChipText = Strings::Tasks::dueDate();
        spec.dueChipLabel = Strings::Tasks::dueDate();
    }
    const CapturePriorityTexts priority = capturePriorityTexts(model.quickAdd().quickAddPriority());
    spec.priorityChipText = priority.title;
    spec.priorityChipLabel = priority.label;
}

// Task column, in the visible row order: the open rows (by meeting in the meetings list; the
// captured, main and overdue rows on Today), then the completed ones.
void addTaskColumn(TasksPageSpec &spec, TasksPageModel &model, Date now, const GregorianCalendar &calendar, bool meetingsList,
                   TaskRowMemo *memo)
{
    const std::optional<Selection> &selection = model.selection();
    // Taken once for the whole column, as a set, since it is asked for every row.
    const QSet<QString> noSeparator = model.shownRows().noSeparatorIDs();
    const TaskRowMaker maker = rowMaker(model, now, calendar, memo);
    const bool today = selection == Selection::today();
    // The rows with a chevron: none on Today or while searching. A filter keeps it though its
    // rows are flat, so a fold set there holds once the filter goes.
    QSet<QString> parents;
    // A task becomes a parent here because a visible task names it, so one whose subtasks are not
    // among the visible tasks gets no chevron.
    if (!today && !model.isSearching())
        for (const TaskOut &task : model.commands().visibleTasks())
            if (task.parentID)
                parents.insert(*task.parentID);
    auto taskRow = [&](const VisibleRow &visible) {
        TaskColumnRow row = maker.make(visible, !noSeparator.contains(visible.task.id));
        // Set only for parents. On other rows the field keeps its default, which is how a row
        // without subtasks differs from one whose subtasks are folded.
        if (parents.contains(visible.task.id))
            row.subtasksShown = !model.collapsed().contains(visible.task.id);
        return row;
    };
    // Each section names its rows apart; only the captured and main rows are raised over their
    // neighbours while dragged. Completed rows never drag, a meeting group's only at its top level.
    const bool dragsAtAll = !model.isSearching() && !model.rowSelectionEngaged();
    // The section texts are also compared inside, so "done-" and "meeting-" must be spelled the
    // same here and at the calls; otherwise completed rows or nested meeting rows would become
    // draggable.
    auto addRows = [&](const std::vector<VisibleRow> &rows, const QString &section, bool lifts = false) {
        for (const VisibleRow &row : rows) {
            spec.rows.push_back(taskRow(row));
            spec.rows.back().section = section;
            spec.rows.back().liftsWhileDragged = lifts;
            const bool requested = section == QLatin1String("done-") ? false : section == QLatin1String("meeting-") ? row.depth == 0 : true;
            spec.rows.back().draggable = dragsAtAll && requested;
        }
    };
    if (meetingsList) {
        const bool searching = model.isSearching();
        for (const TasksPageModel::MeetingGroup &group : model.shownRows().meetingGroups()) {
            // A search opens every group without touching the stored folds: a group folded before
            // is folded again once the search is cleared.
            const bool folded = model.collapsedMeetings().contains(group.id) && !searching;
            TaskColumnRow head = header(group.title, QStringLiteral("meeting.") + group.id);
            head.help = folded ? Strings::Tasks::showThisMeetingsTasks() : Strings::Tasks::hideThisMeetingsTasks();
            head.meetingID = group.meetingID;
            head.meetingGroup = true;
            head.expanded = !folded;
            // The header is pushed for a folded group too, as it is what unfolds it.
            spec.rows.push_back(std::move(head));
            if (!folded)
                addRows(group.rows, QStringLiteral("meeting-"));
        }
    } else if (today) {
        addRows(model.shownRows().capturedRows(), QStringLiteral("captured-"), true);
        addRows(model.shownRows().mainRows(), QString(), true);
        const std::vector<VisibleRow> overdue = model.shownRows().overdueRows();
        if (!overdue.empty()) {
            // The header counts the overdue rows whether or not they are unfolded: three rows give
            // "· 3" after the title. With none, the section is left out entirely.
            TaskColumnRow head = header(Strings::Tasks::overdue() + QStringLiteral(" \u00B7 ") + QString::number(overdue.size()),
                                        QStringLiteral("overdue"));
            head.expanded = model.showOverdue();
            head.overdue = true;
            head.accessory = Strings::Tasks::rescheduleOverdueToTodayText(int(overdue.size()));
            spec.rows.push_back(std::move(head));
            if (model.showOverdue())
                addRows(overdue, QStringLiteral("overdue-"));
        }
    } else {
        // Any other view, a tag or a plain list, has one section with an empty name.
        addRows(model.shownRows().openRows(), QString(), true);
    }
    // The completed header shows whenever there are completed rows; it unfolds them.
    const std::vector<VisibleRow> done = model.shownRows().doneRows();
    if (!done.empty()) {
        TaskColumnRow head = header(Strings::Tasks::completed(), QStringLiteral("completed"));
        head.expanded = model.showCompleted();
        spec.rows.push_back(std::move(head));
        if (model.showCompleted()) {
            addRows(done, QStringLiteral("done-"));
            // A filter hides part of the pages already read: more pages would not be what it shows.
            if (model.reads().canLoadMoreDone() && !model.effectiveFilter()) {
                TaskColumnRow more;
                more.kind = TaskColumnRow::Kind::loadMore;
                more.title = Strings::Tasks::loadMore();
                more.objectName = QStringLiteral("tasks.load-more");
                // While the next page is being read the row stays in place, marked busy.
                more.busy = model.reads().loadingMoreDone();
                spec.rows.push_back(more);
            }
        }
    }
    // Asks the model's rows, not the rows pushed: a view whose completed tasks are folded has only
    // a header in the column but is not empty.
    if (done.empty() && model.shownRows().openRows().empty())
        spec.empty = emptyState(model);
}

} // namespace

// Builds the whole page anew at each call and returns it by value. `organizer` may be null. `now`
// and `calendar` are passed on to the due chip and the rows alike, so both reckon from the same
// moment.
TasksPageSpec make(TasksPageModel &model, Date now, const GregorianCalendar &calendar, OrganizerPreferences *organizer,
                   TaskRowMemo *memo)
{
    TasksPageSpec spec;
    addListRows(spec, model, organizer);
    addTagRows(spec, model, organizer);
    const std::optional<TaskListOut> selectedList = model.selectedList();
    // The test is on the system key, not the name, and is false when the selection has no list.
    const bool meetingsList = selectedList && selectedList->systemKey == QStringLiteral("from_meetings");
    addHeading(spec, model, meetingsList);
    addQuickAddChips(spec, model);
    addDueAndPriorityChips(spec, model, now, calendar);
    addTaskColumn(spec, model, now, calendar, meetingsList, memo);
    return spec;
}

// Picks the text for a column without rows. The order of the tests is the rule: a failed load
// comes before loading, and both before any claim that there are no tasks.
TaskEmptyState emptyState(TasksPageModel &model)
{
    using Action = TaskEmptyState::Action;
    if (model.reads().loadError())
        return {Strings::App::couldntLoadTheseTasks(), QStringLiteral("wifi.exclamationmark"), false, Action::tryAgain,
                Strings::Common::tryAgain()};
    const std::optional<Selection> &selection = model.selection();
    // Until the selection's key is among the loaded ones, no rows only means not read yet. Without
    // a selection there is no key, and this step is passed over.
    if (const std::optional<QString> key = model.fetchKey(); key && !model.reads().loadedFetchIDs().contains(*key))
        return {Strings::App::loadingTasks(), QStringLiteral("doc.text"), true, Action::none, {}};
    const bool searching = model.isSearching();
    const bool filtered = model.effectiveFilter().has_value();
    const bool tag = selection && selection->kind == Selection::Kind::tag;
    const std::optional<TaskListOut> list = model.selectedList();
    TaskEmptyState state;
    state.symbol = searching ? QStringLiteral("magnifyingglass") : QStringLiteral("checklist");
    // The narrowest cause wins. With a search and a due window both set on Today, the search is
    // named first; after it is cleared and still nothing shows, the filter is named.
    if (searching)
        state.content = Strings::App::noMatchingTasksState();
    else if (list && list->systemKey == QStringLiteral("from_meetings"))
        state.content = Strings::App::noMeetingFollowUpsYet();
    else if (tag)
        state.content = {Strings::App::Keys::taggedTasksEmptyState_title(selection->tag),
                         Strings::App::Keys::taggedTasksEmptyState_body(selection->tag)};
    else if (filtered)
        state.content = Strings::App::noTasksMatchTheseFilters();
    else if (selection == Selection::today())
        state.content = Strings::App::todayIsClear();
    else
        state.content = Strings::App::whatNeedsDoing();
    // Offers to undo what hides the tasks. A selected tag counts as a filter too, so it is left
    // out: clearing the filters would not leave the tag's view.
    if (searching) {
        state.action = Action::clearSearch;
        state.actionTitle = Strings::App::clearSearch();
    } else if (!tag && filtered) {
        state.action = Action::clearFilters;
        state.actionTitle = Strings::App::clearFilters();
    }
    return state;
}

// Built at the first call and kept, so the reference stays valid and the titles remain those of
// that first call. `any` comes first and is the window that means no due filter.
const std::vector<std::pair<TaskDueWindow, QString>> &dueWindows()
{
    static const std::vector<std::pair<TaskDueWindow, QString>> windows = {
        {TaskDueWindow::any, Strings::App::anyTime()},
        {TaskDueWindow::overdue, Strings::Tasks::overdue()},
        {TaskDueWindow::today, Strings::App::dueToday()},
        {TaskDueWindow::week, Strings::App::dueThisWeek()},
    };
    return windows;
}

// Gives the title and message. A list without a name gets a general question instead of empty
// quotes. The message names the number of open tasks from one upward; at 0 it only says that this
// can't be undone.
std::pair<QString, QString> deleteListConfirmation(const TaskListOut &list)
{
    const QString title = list.name.isEmpty() ? Strings::App::deleteThisList()
                                              : QStringLiteral("Delete \u201C%1\u201D?").arg(list.name);
    const QString message = list.openCount >= 1 ? Strings::Tasks::deleteListTasksText(int(list.openCount))
                                                : Strings::Common::thisCantBeUndone();
    return {title, message};
}

// Gives the title, which names the tag, and then a message that is the same for every tag.
std::pair<QString, QString> deleteTagConfirmation(const QString &tag)
{
    return {Strings::Tasks::deleteTagText(tag), Strings::App::thisRemovesTheTagFrom()};
}

} // namespace TasksPageSpecs

} // namespace ostrel
