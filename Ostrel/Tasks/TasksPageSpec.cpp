#include "Ostrel/Tasks/TasksPageSpec.h"

#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Tasks/TaskDueRules.h"

#include <QtCore/QHash>

namespace ostrel {

namespace TasksPageSpecs {

namespace {

using Selection = TasksPageModel::ListSelection;

TaskColumnRow header(const QString &title, const QString &id)
{
    TaskColumnRow row;
    row.kind = TaskColumnRow::Kind::header;
    row.title = title;
    row.objectName = QStringLiteral("tasks.section.") + id;
    return row;
}

} // namespace

TasksPageSpec make(TasksPageModel &model, Date now, const GregorianCalendar &calendar)
{
    TasksPageSpec spec;
    const std::optional<Selection> &selection = model.selection();

    // Sidebar: Today, the lists (system lists first), then the tags.
    {
        TasksSidebarRow today;
        today.kind = TasksSidebarRow::Kind::today;
        today.title = Strings::Tasks::today();
        today.selected = selection == Selection::today();
        today.objectName = QStringLiteral("tasks.sidebar.today");
        spec.sidebar.push_back(today);
        spec.sidebar.push_back({TasksSidebarRow::Kind::header, Strings::Tasks::lists(), {}, 0, {}, false, false,
                                QStringLiteral("tasks.sidebar.lists")});
        std::vector<TaskListOut> lists = model.systemLists();
        const std::vector<TaskListOut> organized = model.organizedLists();
        lists.insert(lists.end(), organized.begin(), organized.end());
        for (const TaskListOut &list : lists) {
            TasksSidebarRow row;
            row.kind = TasksSidebarRow::Kind::list;
            row.title = list.name;
            row.count = list.openCount > 0 ? std::optional<int>(int(list.openCount)) : std::nullopt;
            row.listID = list.id;
            row.selected = selection == Selection::list(list.id);
            row.editable = !list.systemKey;
            row.objectName = QStringLiteral("tasks.sidebar.list.%1").arg(list.id);
            spec.sidebar.push_back(row);
        }
        spec.sidebar.push_back({TasksSidebarRow::Kind::newList, Strings::Tasks::newList(), {}, 0, {}, false, false,
                                QStringLiteral("tasks.sidebar.new-list")});
        const auto tags = model.tagCounts();
        if (!tags.empty())
            spec.sidebar.push_back({TasksSidebarRow::Kind::header, Strings::Tasks::tags(), {}, 0, {}, false, false,
                                    QStringLiteral("tasks.sidebar.tags")});
        for (const auto &[tag, count] : tags) {
            TasksSidebarRow row;
            row.kind = TasksSidebarRow::Kind::tag;
            row.title = tag;
            row.count = count > 0 ? std::optional<int>(count) : std::nullopt;
            row.tag = tag;
            row.selected = selection == Selection::forTag(tag);
            row.editable = true;
            row.objectName = QStringLiteral("tasks.sidebar.tag.") + tag;
            spec.sidebar.push_back(row);
        }
    }

    spec.title = model.selectionTitle();
    spec.searchPlaceholder = Strings::App::searchTasks();
    spec.quickAddPlaceholder = Strings::Tasks::addTaskTryCallSam();
    const std::optional<TaskListOut> selectedList = model.selectedList();
    const bool meetingsList = selectedList && selectedList->systemKey == QStringLiteral("from_meetings");
    spec.quickAddEnabled = !meetingsList;
    spec.errorLine = model.loadError();
    if (const auto &toast = model.toast()) {
        spec.toastText = toast->text;
        spec.toastAction = toast->actionLabel;
        spec.toastSymbol = toast->symbol;
    }
    spec.showCompleted = model.showCompleted();

    // Chips of the typed quick-add line.
    if (!model.newTaskTitle().trimmed().isEmpty()) {
        const QuickAddParser::Result parse = model.quickAddParse();
        if (parse.listName)
            spec.chips.push_back({QuickAddChip::Kind::list, *parse.listName, QStringLiteral("tasks.quick-add.chip.list")});
        if (parse.unmatchedListName)
            spec.chips.push_back({QuickAddChip::Kind::newList, Strings::Tasks::newList() + QStringLiteral(" “")
                                      + *parse.unmatchedListName + QStringLiteral("”"),
                                  QStringLiteral("tasks.quick-add.chip.new-list")});
        if (parse.dueAt)
            spec.chips.push_back({QuickAddChip::Kind::due,
                                  TaskDueBadge::text(*parse.dueAt, parse.dueHasTime, now, calendar),
                                  QStringLiteral("tasks.quick-add.chip.due")});
        if (parse.priority && *parse.priority > 0) {
            const QString names[] = {Strings::Tasks::none(), Strings::Tasks::low(), Strings::Tasks::medium(),
                                     Strings::Tasks::high()};
            spec.chips.push_back({QuickAddChip::Kind::priority, names[std::clamp<std::int64_t>(*parse.priority, 0, 3)],
                                  QStringLiteral("tasks.quick-add.chip.priority")});
        }
        if (parse.recurrenceDisplay)
            spec.chips.push_back({QuickAddChip::Kind::recurrence, *parse.recurrenceDisplay,
                                  QStringLiteral("tasks.quick-add.chip.recurrence")});
        for (const QString &tag : parse.tags)
            spec.chips.push_back({QuickAddChip::Kind::tag, QStringLiteral("@") + tag,
                                  QStringLiteral("tasks.quick-add.chip.tag.") + tag});
    }
    if (const std::optional<QString> implied = model.impliedQuickAddTag())
        spec.chips.push_back({QuickAddChip::Kind::impliedTag, QStringLiteral("@") + *implied,
                              QStringLiteral("tasks.quick-add.chip.implied-tag")});

    // Task column, in the visible row order.
    QHash<std::int64_t, QString> listNames;
    for (const TaskListOut &list : model.lists())
        listNames.insert(list.id, list.name);
    const bool showListName = !selection || selection->kind != Selection::Kind::list;
    const QSet<QString> noSeparator = model.noSeparatorIDs();
    const std::optional<QString> &selectedTask = model.selectedTaskID();
    auto taskRow = [&](const VisibleRow &visible) {
        const TaskOut &task = visible.task;
        TaskColumnRow row;
        row.taskID = task.id;
        row.title = task.title;
        row.depth = visible.depth;
        row.done = task.done;
        QStringList meta;
        if (task.dueAt) {
            meta << TaskDueBadge::text(*task.dueAt, !TaskDueBadge::isDateOnly(*task.dueAt, calendar), now, calendar);
            row.overdue = taskDueUrgency(task.dueAt, task.done, now, calendar) == TaskDueUrgency::overdue;
        }
        if (showListName && listNames.contains(task.listID))
            meta << listNames.value(task.listID);
        for (const QString &tag : task.tags)
            meta << QStringLiteral("@") + tag;
        row.meta = meta.join(QStringLiteral(" · "));
        row.selected = selectedTask == task.id;
        row.separator = !noSeparator.contains(task.id);
        row.objectName = QStringLiteral("tasks.row.") + task.id;
        return row;
    };
    auto addRows = [&](const std::vector<VisibleRow> &rows) {
        for (const VisibleRow &row : rows)
            spec.rows.push_back(taskRow(row));
    };
    const bool today = selection == Selection::today();
    if (meetingsList) {
        const bool searching = model.isSearching();
        for (const TasksPageModel::MeetingGroup &group : model.meetingGroups()) {
            spec.rows.push_back(header(group.title, QStringLiteral("meeting.") + group.id));
            if (!model.collapsedMeetings().contains(group.id) || searching)
                addRows(group.rows);
        }
    } else if (today) {
        addRows(model.capturedRows());
        addRows(model.mainRows());
        const std::vector<VisibleRow> overdue = model.overdueRows();
        if (!overdue.empty()) {
            spec.rows.push_back(header(Strings::Tasks::overdue(), QStringLiteral("overdue")));
            if (model.showOverdue())
                addRows(overdue);
        }
    } else {
        addRows(model.openRows());
    }
    const bool anyOpen = std::any_of(spec.rows.begin(), spec.rows.end(),
                                     [](const TaskColumnRow &r) { return r.kind == TaskColumnRow::Kind::task; })
        || (today && !model.overdueRows().empty());
    if (model.showCompleted()) {
        const std::vector<VisibleRow> done = model.doneRows();
        if (!done.empty()) {
            spec.rows.push_back(header(Strings::Tasks::completed(), QStringLiteral("completed")));
            addRows(done);
            if (model.canLoadMoreDone()) {
                TaskColumnRow more;
                more.kind = TaskColumnRow::Kind::loadMore;
                more.title = Strings::Tasks::loadMore();
                more.objectName = QStringLiteral("tasks.load-more");
                spec.rows.push_back(more);
            }
        }
    }
    if (!anyOpen) {
        if (model.isSearching() || model.effectiveFilter())
            spec.emptyText = Strings::Tasks::noTasksMatchThisFilter();
        else if (meetingsList)
            spec.emptyText = Strings::Tasks::actionItemsFromYourMeetings();
        else if (today)
            spec.emptyText = Strings::Tasks::todayIsClear();
        else
            spec.emptyText = Strings::Tasks::nothingHereYetAddA();
    }
    return spec;
}

std::pair<QString, QString> deleteListConfirmation(const TaskListOut &list)
{
    // The list's name leads the question; the catalogue's "Delete list…" stands for a list
    // without a name.
    const QString title = list.name.isEmpty() ? Strings::Tasks::deleteList() : list.name;
    const QString message = list.openCount >= 1 ? Strings::Tasks::deleteListTasksText(int(list.openCount))
                                                : Strings::Common::thisCantBeUndone();
    return {title, message};
}

} // namespace TasksPageSpecs

} // namespace ostrel
