#pragma once

// The menu-bar commands of the shell. They never act on a page: each sends a ShellCommand to
// the main window, and what they show is read from ShellMenuState.

#include "Ostrel/Shell/ShellCommand.h"

#include <QtGui/QKeySequence>

#include <functional>
#include <vector>

class QMenu;
class QMenuBar;

namespace ostrel {

class ClientPolicyCenter;
class NotificationCenter;

struct ShellMenuItem {
    enum class Group { file, edit, view };
    Group group = Group::view;
    QString title;
    QKeySequence shortcut;
    ShellCommand command;
    bool enabled = true;
    bool checked = false;
    bool separator = false;
    QString objectName;
    friend bool operator==(const ShellMenuItem &, const ShellMenuItem &) = default;
};

namespace ShellMenuCommands {
// The items for the menu state, in menu order; empty while nobody is signed in.
std::vector<ShellMenuItem> items(const ShellMenuState &state, bool editingBlocked);

struct Sender {
    std::function<bool()> editingBlocked;
    std::function<void()> bringMainWindowForward;
    NotificationCenter *center = nullptr;
    // When given, a change of its policy rebuilds the menus (what editing allows may change).
    ClientPolicyCenter *policy = nullptr;
};
// Does nothing while the client policy blocks editing; otherwise brings the main window
// forward and posts "ostrelShellCommand" with the command under "command".
void send(const Sender &sender, const ShellCommand &command);

// Adds the File, Edit and View groups to a menu bar and keeps them in step with the state.
void install(QMenuBar &bar, ShellMenuState &state, Sender sender);
} // namespace ShellMenuCommands

} // namespace ostrel
