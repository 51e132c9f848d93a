/*
 * Turns the picked tasks into a tree of command values, then shows that tree in different forms.
 * The builder takes a snapshot of the tasks and binds it into each action, so the later steps only
 * pass the values on. One step picks out a short row of actions by their ids, and two others turn
 * the same values into a Qt menu or into the design layer's commands. Colours stay unresolved
 * until one of those last two steps, where the appearance is known.
 */
#include "Ostrel/Tasks/TaskSelectionCommands.h"

#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/MnemonicText.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/TaskDateColors.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtWidgets/QMenu>

namespace ostrel::TaskSelectionCommands {

// The tasks come in the model's order, not the set's, and ids the model no longer shows are
// dropped. If none is left there are no commands at all, not even dividers. Each action holds its
// own copy of the tasks and a plain pointer to the model, so the model must outlive the commands,
// and a selection changed later does not change what they act on.
std::vector<SelectionCommand> commands(TasksPageModel &model, const QSet<QString> &ids,
                                       std::function<void(std::vector<TaskOut>)> copy, const QStringList &tagNames)
{
    std::vector<TaskOut> tasks;
    for (const TaskOut &task : model.tasks()) {
        if (ids.contains(task.id))
            tasks.push_back(task);
    }
    if (tasks.empty())
        return {};
    // Read once, while the commands are built: commands kept past a change of the busy state still
    // show the old one.
    const bool idle = !model.commands().selectionBusy();
    // One open task is enough to offer completion: with two done and one open, all three are sent
    // as done. Only a wholly completed selection is reopened.
    const bool allDone = std::all_of(tasks.begin(), tasks.end(), [](const TaskOut &t) { return t.done; });
    TasksPageModel *page = &model;
    const auto none = [] {};

    std::vector<SelectionCommand> out;
    out.push_back({allDone ? Strings::App::markAsIncomplete() : Strings::App::markAsComplete(), QStringLiteral("complete"),
                   QStringLiteral("checkmark.circle"), idle, false, {},
                   [page, tasks, allDone] { page->commands().setSelectionDone(tasks, !allDone); }});

    SelectionCommand schedule{Strings::App::scheduleEllipsis(), QStringLiteral("schedule"), QStringLiteral("calendar"), idle,
                              false, {}, none};
    const std::pair<QString, QString> days[] = {{Strings::Tasks::today(), QStringLiteral("sun.max")},
                                                {Strings::Tasks::tomorrow(), QStringLiteral("calendar")},
                                                {Strings::App::noDate(), QStringLiteral("calendar.badge.minus")}};
    // Paired with `days` by index, so both arrays must keep the same order and length.
    const TasksPageModel::DueChoice choices[] = {TasksPageModel::DueChoice::today, TasksPageModel::DueChoice::tomorrow,
                                                 TasksPageModel::DueChoice::none};
    for (int i = 0; i < 3; ++i) {
        // Children are always enabled, since the parent entry carries the busy state for them.
        schedule.children.push_back({days[i].first, days[i].first, days[i].second, true, false, {},
                                     [page, tasks, due = choices[i]] { page->commands().setSelectionDue(tasks, due); }});
    }
    out.push_back(std::move(schedule));

    SelectionCommand priority{Strings::App::setPriority(), QStringLiteral("priority"), QStringLiteral("flag"), idle, false, {},
                              none};
    const QString levels[] = {Strings::Tasks::none(), Strings::Tasks::low(), Strings::Tasks::medium(), Strings::Tasks::high()};
    // The loop index is both the label's place and the value sent: level 2 shows the medium label
    // with a filled flag and sends 2.
    for (int level = 0; level < 4; ++level) {
        priority.children.push_back({levels[level], levels[level], level == 0 ? QStringLiteral("flag") : QStringLiteral("flag.fill"),
                                     true, false, {}, [page, tasks, level] { page->commands().setSelectionPriority(tasks, level); },
                                     taskPriorityColor(taskPriority(level).value_or(TaskPriority::none))});
    }
    out.push_back(std::move(priority));

    // A list that already holds every picked task is no target; the meetings list never is.
    SelectionCommand move{Strings::Tasks::moveToList(), QStringLiteral("move"), QStringLiteral("folder"), idle, false, {}, none};
    for (const TaskListOut &list : model.lists()) {
        if (list.systemKey == QStringLiteral("from_meetings"))
            continue;
        // Tasks spread over lists 1 and 2 get both as targets, while tasks that are all in list 1
        // get only list 2.
        if (std::all_of(tasks.begin(), tasks.end(), [&](const TaskOut &t) { return t.listID == list.id; }))
            continue;
        move.children.push_back({list.name, list.name, QStringLiteral("folder"), true, false, {},
                                 [page, tasks, id = list.id] { page->commands().moveSelection(tasks, id); }});
    }
    // With no target left the entry is disabled but still added, so its place in the menu does not
    // shift.
    move.enabled = idle && !move.children.empty();
    out.push_back(std::move(move));

    SelectionCommand tags{Strings::App::addTags(), QStringLiteral("tags"), QStringLiteral("tag"), idle, false, {}, none};
    for (const QString &tag : tagNames) {
        tags.children.push_back({tag, tag, QStringLiteral("tag"), true, false, {},
                                 [page, tasks, tag] { page->commands().addTagToSelection(tasks, tag); }});
    }
    tags.enabled = idle && !tags.children.empty();
    out.push_back(std::move(tags));

    out.push_back(SelectionCommand::divider());
    // Stays enabled while the selection is busy, because it only hands the tasks to the callback
    // and sends nothing through the model's commands.
    out.push_back({Strings::App::copyTasksTitle(qint64(tasks.size())), QStringLiteral("copy"), QStringLiteral("doc.on.doc"), true,
                   false, {}, [copy, tasks] { copy(tasks); }});
    out.push_back({Strings::App::duplicate(), QStringLiteral("duplicate"), QStringLiteral("doc.on.doc"), idle, false, {},
                   [page, tasks] { page->commands().duplicateSelection(tasks); }});
    out.push_back(SelectionCommand::divider());
    // The destructive command's red, made legible on the menu in every appearance.
    const DynamicColor destructive([](const Appearance &appearance) {
        return SystemAppearance::readableColor(appearance, DynamicColor::system(SystemColor::red));
    });
    out.push_back({Strings::App::deleteText(), QStringLiteral("delete"), QStringLiteral("trash"), idle, false, {},
                   [page, tasks] { page->commands().deleteTasks(tasks); }, destructive});
    return out;
}

// Finds the entries by the ids set in `commands`, so an id renamed there alone would silently drop
// its action here. The picked ones keep the order of the input, then come the entry holding the
// full list, a divider and the delete command.
std::vector<SelectionCommand> summaryActions(const std::vector<SelectionCommand> &commands)
{
    std::vector<SelectionCommand> out;
    for (const SelectionCommand &command : commands) {
        if (command.id == QStringLiteral("complete") || command.id == QStringLiteral("schedule")
            || command.id == QStringLiteral("move"))
            out.push_back(command);
    }
    // Always enabled, as its children carry their own states and copying works even while the
    // others wait.
    out.push_back({Strings::App::moreActions(), Strings::App::moreActions(), QStringLiteral("ellipsis"), true, false, commands,
                   [] {}});
    out.push_back(SelectionCommand::divider());
    for (const SelectionCommand &command : commands) {
        if (command.id == QStringLiteral("delete"))
            out.push_back(command);
    }
    return out;
}

// Appends to the menu without clearing it, so a menu that is filled again has to be emptied first.
void fill(QMenu *menu, const std::vector<SelectionCommand> &commands)
{
    for (const SelectionCommand &command : commands) {
        if (command.separator) {
            menu->addSeparator();
            continue;
        }
        // The move and tags entries may have no children. Naming them here keeps them as disabled
        // submenus instead of plain items.
        if (!command.children.empty() || command.id == QStringLiteral("move") || command.id == QStringLiteral("tags")) {
            QMenu *sub = menu->addMenu(Icons::symbolIcon(command.icon), MnemonicText::literal(command.title));
            sub->setEnabled(command.enabled);
            fill(sub, command.children);
            continue;
        }
        // The colour is fixed for the appearance at the time of filling; a later change of
        // appearance shows only once the menu is filled again.
        const std::optional<QColor> tint = command.iconColor
            ? std::optional<QColor>(command.iconColor->resolve(Environment::appearance(menu)))
            : std::nullopt;
        // List and tag names are data: an ampersand in one shows as written.
        QAction *action = menu->addAction(Icons::symbolIcon(command.icon, tint), MnemonicText::literal(command.title));
        action->setEnabled(command.enabled);
        // The menu is the connection's context, so the link ends with it. The action is copied, so
        // `commands` may go away once the menu is filled.
        QObject::connect(action, &QAction::triggered, menu, command.action);
    }
}

// Keeps the order, the dividers and the nesting one to one, and recurses until an entry has no
// children.
std::vector<Command> designCommands(const std::vector<SelectionCommand> &commands, const Appearance &appearance)
{
    std::vector<Command> out;
    out.reserve(commands.size());
    for (const SelectionCommand &c : commands) {
        if (c.separator) {
            out.push_back(Command::separatorLine());
            continue;
        }
        Command command;
        command.title = c.title;
        command.id = c.id;
        if (!c.icon.isEmpty())
            command.icon = c.icon;
        if (c.iconColor)
            command.iconColor = c.iconColor->resolve(appearance);
        command.enabled = c.enabled;
        command.children = designCommands(c.children, appearance);
        // An entry without an action gets an empty one, so the result can be called without a
        // check.
        command.action = c.action ? c.action : [] {};
        out.push_back(std::move(command));
    }
    return out;
}

} // namespace ostrel::TaskSelectionCommands
