#pragma once

// The commands for several picked task rows: the rows' context menu and the buttons of the
// selection summary that takes the detail column's place. Built from the picked ids each time a
// menu or the summary is made; an action keeps the tasks as they were then.

#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/DynamicColor.h"
#include "Ostrel/Tasks/TasksPageModel.h"

#include <QtCore/QSet>
#include <QtCore/QString>

#include <functional>
#include <vector>

class QMenu;

namespace ostrel {

struct SelectionCommand {
    QString title;
    QString id;
    QString icon;
    bool enabled = true;
    bool separator = false;
    std::vector<SelectionCommand> children;
    std::function<void()> action;
    std::optional<DynamicColor> iconColor = std::nullopt;

    static SelectionCommand divider() { return {{}, {}, {}, true, true, {}, [] {}}; }
};

namespace TaskSelectionCommands {

// The ten commands, in order; none when no picked task is loaded. `copy` puts the tasks on the
// clipboard (the page's business); `tags` are the tags offered, in the sidebar's order.
std::vector<SelectionCommand> commands(TasksPageModel &model, const QSet<QString> &ids,
                                       std::function<void(std::vector<TaskOut>)> copy, const QStringList &tags);
// Complete, Schedule and Move, then "More actions" with every command, a divider and Delete.
std::vector<SelectionCommand> summaryActions(const std::vector<SelectionCommand> &commands);
// A menu of the commands (sub-menus for their children).
void fill(QMenu *menu, const std::vector<SelectionCommand> &commands);
// The commands as the design system's, for the selection summary; colours in `appearance`.
std::vector<Command> designCommands(const std::vector<SelectionCommand> &commands, const Appearance &appearance);

} // namespace TaskSelectionCommands

} // namespace ostrel
