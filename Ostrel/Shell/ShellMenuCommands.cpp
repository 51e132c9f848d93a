/*
 * Turns the menu state into a flat list of items, puts these into the menu bar as actions, and
 * sends a command when one is triggered. install runs a full rebuild once and again after each
 * change of the state or the policy; rebuild takes out the actions it added last time, asks items
 * for the new list and inserts it. A triggered action only goes through send, which posts a
 * notification, so the menus hold no page logic.
 */
#include "Ostrel/Shell/ShellMenuCommands.h"

#include "OstrelKit/Strings/Strings.h"

#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Support/ClientPolicyCenter.h"

#include <QtCore/QPointer>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include <map>
#include <memory>
#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel {

namespace {
using K = ShellCommand::Kind;

ShellMenuItem item(ShellMenuItem::Group group, const QString &title, QKeySequence key, ShellCommand command,
                   bool enabled, const QString &name)
{
    ShellMenuItem i;
    i.group = group;
    i.title = title;
    i.shortcut = std::move(key);
    i.command = std::move(command);
    i.enabled = enabled;
    i.objectName = QStringLiteral("ostrel.menu.") + name;
    return i;
}

ShellMenuItem separator(ShellMenuItem::Group group)
{
    ShellMenuItem i;
    i.group = group;
    i.separator = true;
    return i;
}

// What one installation has put into its bar. The guarded pointers turn null when Qt deletes a
// menu or an action elsewhere, so a later rebuild can skip it or look for the menu again.
struct Installed {
    std::map<ShellMenuItem::Group, QPointer<QMenu>> menus;
    std::vector<QPointer<QAction>> added;
};

QMenu *menuFor(QMenuBar &bar, Installed &installed, ShellMenuItem::Group group)
{
    // A reference into the map: assigning to it below also remembers the menu for the next call.
    QPointer<QMenu> &menu = installed.menus[group];
    if (menu)
        return menu;
    const QString title = group == ShellMenuItem::Group::file ? Strings::TextLookup::localizedText("&File")
        : group == ShellMenuItem::Group::edit                 ? Strings::TextLookup::localizedText("&Edit")
                                                              : Strings::TextLookup::localizedText("&View");
    // Join the program's menu of that name when it has one.
    for (QAction *a : bar.actions())
        if (a->menu() && a->text() == title)
            menu = a->menu();
    if (!menu) {
        // Help stays the last menu of the bar.
        QAction *help = nullptr;
        // With no Help menu `help` stays null, and insertMenu then appends at the end.
        for (QAction *a : bar.actions())
            if (a->menu() && a->text() == Strings::TextLookup::localizedText("&Help"))
                help = a;
        menu = new QMenu(title, &bar);
        bar.insertMenu(help, menu);
    }
    return menu;
}

void rebuild(QMenuBar &bar, ShellMenuState &state, const ShellMenuCommands::Sender &sender, Installed &installed)
{
    // Only our own items go: the program's items of the same menus stay. Freed later: the
    // change being shown may come from one of these items while it is still being triggered.
    for (const QPointer<QAction> &a : installed.added) {
        if (!a)
            continue;
        // Taken out of the menu at once, since the deferred deletion would leave the old items
        // beside the new ones until the event loop runs.
        if (auto *menu = qobject_cast<QMenu *>(a->parent()))
            menu->removeAction(a);
        a->deleteLater();
    }
    installed.added.clear();
    const bool blocked = sender.editingBlocked && sender.editingBlocked();
    std::map<ShellMenuItem::Group, QAction *> fileAnchor;
    for (const ShellMenuItem &i : ShellMenuCommands::items(state, blocked)) {
        QMenu *menu = menuFor(bar, installed, i.group);
        // The new-item group leads the File menu.
        QAction *before = nullptr;
        if (i.group == ShellMenuItem::Group::file) {
            // The anchor is the action that stood first before any of our items went in, and it is
            // kept for the whole pass. With a program menu of [Quit], New goes before Quit and
            // then the daily note before Quit too, giving New, daily note, Quit; taking the front
            // action afresh each time would reverse them. For an empty menu the anchor is null,
            // and the items are appended in order.
            if (!fileAnchor.count(i.group))
                fileAnchor[i.group] = menu->actions().isEmpty() ? nullptr : menu->actions().front();
            before = fileAnchor[i.group];
        }
        QAction *action = i.separator ? new QAction(menu) : new QAction(i.title, menu);
        action->setSeparator(i.separator);
        menu->insertAction(before, action);
        installed.added.emplace_back(action);
        if (i.separator)
            continue;
        action->setObjectName(i.objectName);
        action->setShortcut(i.shortcut);
        action->setEnabled(i.enabled);
        if (i.checked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        // The sender and command are copied into the connection, as the item list is gone once the
        // rebuild ends.
        QObject::connect(action, &QAction::triggered, action, [sender, command = i.command] { ShellMenuCommands::send(sender, command); });
    }
}
} // namespace

std::vector<ShellMenuItem> ShellMenuCommands::items(const ShellMenuState &state, bool editingBlocked)
{
    std::vector<ShellMenuItem> out;
    if (!state.signedIn())
        return out;
    const QString &app = state.currentApp();
    const bool notes = app == QLatin1String("notes");
    const bool pageWithItems = notes || app == QLatin1String("tasks") || app == QLatin1String("calendar");
    using G = ShellMenuItem::Group;
    if (pageWithItems) {
        // A policy block stops creation on every page, but notesCanCreate matters only in notes:
        // when it is false, tasks and calendar can still create.
        const bool canCreate = !editingBlocked && !(notes && !state.notesCanCreate());
        // Calendar shares the wording of tasks here: its new item is a new task.
        out.push_back(item(G::file, notes ? Strings::App::newNote() : Strings::App::newTaskTitle(),
                           QKeySequence(Qt::CTRL | Qt::Key_N), ShellCommand::of(K::newItem), canCreate, QStringLiteral("new")));
        if (notes)
            out.push_back(item(G::file, Strings::App::openTodaysNote(), QKeySequence(Qt::CTRL | Qt::Key_T),
                               ShellCommand::of(K::dailyNote), canCreate, QStringLiteral("daily-note")));
        out.push_back(item(G::edit, notes ? Strings::App::findNotes() : Strings::App::findTasks(),
                           QKeySequence(Qt::CTRL | Qt::Key_F), ShellCommand::of(K::findInApp), true, QStringLiteral("find")));
    }
    out.push_back(separator(G::view));
    out.push_back(item(G::view, state.sidebarCollapsed() ? Strings::Nav::showSidebar() : Strings::Nav::hideSidebar(),
                       QKeySequence(Qt::Key_F9), ShellCommand::of(K::toggleSidebar), true,
                       QStringLiteral("sidebar")));
    out.push_back(separator(G::view));
    int position = 1;
    for (const ShellMenuState::App &entry : state.apps()) {
        // Shortcuts follow the order of the apps, not their ids: the first gets Ctrl+1, the second
        // Ctrl+2.
        ShellMenuItem i = item(G::view, entry.title, QKeySequence(Qt::CTRL | (Qt::Key_0 + position)),
                               ShellCommand::showSection(entry.id), true, QStringLiteral("section.") + entry.id);
        i.checked = entry.id == app;
        out.push_back(i);
        ++position;
    }
    out.push_back(separator(G::view));
    out.push_back(item(G::view, Strings::Nav::back(), QKeySequence(Qt::ALT | Qt::Key_Left),
                       ShellCommand::of(K::back), state.canGoBack(), QStringLiteral("back")));
    out.push_back(item(G::view, Strings::Nav::forward(), QKeySequence(Qt::ALT | Qt::Key_Right),
                       ShellCommand::of(K::forward), state.canGoForward(), QStringLiteral("forward")));
    out.push_back(separator(G::view));
    out.push_back(item(G::view, Strings::Nav::searchOstrelEllipsis(), QKeySequence(Qt::CTRL | Qt::Key_K),
                       ShellCommand::of(K::quickOpen), true, QStringLiteral("quick-open")));
    return out;
}

void ShellMenuCommands::send(const Sender &sender, const ShellCommand &command)
{
    // Asked again at the moment of sending, because the answer may have changed since the items
    // were last built.
    if (sender.editingBlocked && sender.editingBlocked())
        return;
    if (sender.bringMainWindowForward)
        sender.bringMainWindowForward();
    // Without a center of its own, the sender posts to the default one.
    NotificationCenter &center = sender.center ? *sender.center : NotificationCenter::defaultCenter();
    center.post(QString::fromLatin1(kShellCommandNotification), nullptr,
                {{QStringLiteral("command"), QVariant::fromValue(command)}});
}

void ShellMenuCommands::install(QMenuBar &bar, ShellMenuState &state, Sender sender)
{
    // Shared by the copies of `refresh` held in the connections, so each rebuild knows what the
    // previous one added, whichever signal caused it.
    auto installed = std::make_shared<Installed>();
    // The bar and the state are held by reference. The bar is the context of both connections, so
    // they end with it; the state has to live as long as the bar does.
    const auto refresh = [&bar, &state, sender, installed] { rebuild(bar, state, sender, *installed); };
    QObject::connect(&state, &ShellMenuState::changed, &bar, refresh);
    if (sender.policy)
        QObject::connect(sender.policy, &ClientPolicyCenter::policyChanged, &bar, refresh);
    // Fills the menus now, as neither signal need fire before the bar is first shown.
    refresh();
}

} // namespace ostrel
