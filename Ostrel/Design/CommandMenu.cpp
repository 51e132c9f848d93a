/*
 * Turns lists of Command values into QMenu items and runs the command the user picks. addCommands
 * builds one level of a menu and calls makeMenu for each list of children; a leaf item keeps the
 * ids that lead to it. A choice comes back as that id path, and commandAtPath resolves it to an
 * enabled leaf, so items hold no pointers into a list. fill keeps the list it was given for this
 * lookup, while DetailCommandMenu looks in its current m_commands once the menu has closed. The
 * rest places menus on the screen, describes items to assistive tools and provides a header row
 * with named actions.
 */
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/DesignAccessibility.h"

#include "Ostrel/Design/SidebarGroupLabel.h"
#include "Ostrel/Design/MnemonicText.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemAppearance.h"

#include <QtCore/QPointer>
#include <QtGui/QAccessible>
#include <memory>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QMenu>
#include <algorithm>
#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel {

Command Command::heading(const QString &title)
{
    Command c;
    c.title = title;
    // The id repeats the title but cannot clash with a command of the same id, because
    // commandAtPath passes over headings.
    c.id = title;
    c.enabled = false;
    c.sectionHeader = true;
    return c;
}

Command Command::separatorLine()
{
    Command c;
    c.separator = true;
    c.enabled = false;
    return c;
}

CommandMenuItem::CommandMenuItem(const QString &title, QObject *parent) : QAction(title, parent) {}

void CommandMenuItem::applyLegacySubtitle()
{
    // Without a stored title the text before the first tab is taken, so a second call replaces the
    // subtitle instead of adding another one: "Copy", a tab and "Old" gives "Copy" again.
    const QString title = primaryTitle.value_or(text().section(QLatin1Char('\t'), 0, 0));
    // An invalid QVariant removes the dynamic property, so an item whose subtitle was cleared has
    // none left.
    setProperty("ostrel.menuSubtitle", detailSubtitle ? QVariant(*detailSubtitle) : QVariant());
    // After a tab the subtitle is part of the item's accessible name, heard with the title; the
    // design system's menu style draws it as a second, smaller line under the title.
    setText(detailSubtitle ? title + QLatin1Char('\t') + *detailSubtitle : title);
}

namespace {

// Qt's reading of a menu item says nothing of its tool tip: a command's help (why it is
// disabled, say) is its description here, read as Qt reads the rest of the item.
class CommandItemAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit CommandItemAccessible(CommandMenuItem *item) : m_item(item) {}
    bool isValid() const override { return m_item && menu(); }
    QObject *object() const override { return m_item; }
    QWindow *window() const override { return menu() ? menu()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(menu()); }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 && m_item->menu() ? QAccessible::queryAccessibleInterface(m_item->menu()) : nullptr;
    }
    int childCount() const override { return m_item->menu() ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && m_item->menu() && child->object() == m_item->menu() ? 0 : -1;
    }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            // Qt's rule: a lone '&' marks a mnemonic, "&&" is an ampersand.
            QString name;
            const QString raw = m_item->text();
            // A '&' with a character after it is skipped and that character is taken as it stands:
            // "&Save" reads "Save" and "R&&D" reads "R&D". A '&' at the very end is dropped.
            for (qsizetype i = 0; i < raw.size(); ++i) {
                if (raw.at(i) == u'&' && i + 1 < raw.size())
                    ++i;
                else if (raw.at(i) == u'&')
                    continue;
                name.append(raw.at(i));
            }
            return name;
        }
        if (t == QAccessible::Description)
            return m_item->help.value_or(QString());
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        QMenu *m = menu();
        if (!m)
            return {};
        // actionGeometry answers in the menu's own coordinates, while assistive tools expect the
        // screen's. The size is the same in both, so just the corner is mapped.
        const QRect at = m->actionGeometry(m_item);
        return QRect(m->mapToGlobal(at.topLeft()), at.size());
    }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        QMenu *m = menu();
        // An item counts as invisible while its menu is closed, not just when it is hidden itself.
        if (!m || !m->isVisible() || !m_item->isVisible())
            s.invisible = true;
        if (m && m->activeAction() == m_item)
            s.focused = true;
        s.disabled = !m_item->isEnabled();
        s.checkable = m_item->isCheckable();
        s.checked = m_item->isChecked();
        if (m_item->menu())
            s.hasPopup = true;
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override
    {
        if (!m_item->isEnabled())
            return {};
        return {m_item->menu() ? showMenuAction() : pressAction()};
    }
    void doAction(const QString &name) override
    {
        // Checked again although actionNames offers nothing for a disabled item: its state may
        // have changed between the listing and this call.
        if (!m_item->isEnabled() || !menu())
            return;
        // An item with a submenu has no command of its own, so it becomes the menu's active item
        // instead of being triggered. A name that does not fit the kind of item does nothing.
        if (name == pressAction() && !m_item->menu())
            m_item->trigger();
        else if (name == showMenuAction() && m_item->menu())
            menu()->setActiveAction(m_item);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    // addCommands gives each item its menu as the parent, and this relies on it: with another kind
    // of parent the result is null and the interface is invalid.
    QMenu *menu() const { return m_item ? qobject_cast<QMenu *>(m_item->parent()) : nullptr; }
    QPointer<CommandMenuItem> m_item;
};

QAccessibleInterface *commandItemFactory(const QString &className, QObject *object)
{
    // This is the class name with its namespace, as the meta-object reports it, so renaming or
    // moving the class needs the same change here. Null leaves the object to Qt's other factories.
    if (className == QLatin1String("ostrel::CommandMenuItem"))
        if (auto *item = qobject_cast<CommandMenuItem *>(object))
            return new CommandItemAccessible(item);
    return nullptr;
}

} // namespace

namespace CommandMenus {

namespace {
// Adds one level of commands to the menu. path holds the ids of the levels above. tag is shared by
// reference with the submenus, so the numbers run on through the whole tree: for A, then B with
// children C and D, then E, the tags are A 0, C 1, D 2 and E 3, and B has none.
void addCommands(QMenu *menu, const std::vector<Command> &commands, const QStringList &path,
                 const std::function<void(const QStringList &)> &onChoose, int &tag)
{
    for (const Command &command : commands) {
        if (command.separator) {
            menu->addSeparator();
            continue;
        }
        if (command.sectionHeader) {
            QAction *heading = menu->addAction(MnemonicText::literal(command.title));
            heading->setEnabled(false);
            QFont f = menu->font();
            f.setWeight(QFont::DemiBold);
            heading->setFont(f);
            heading->setProperty("ostrel.sectionHeader", true);
            continue;
        }
        // A function's static is initialised once, so the factory is installed with the first item
        // made and not again for later ones.
        static const bool readable = (QAccessible::installFactory(commandItemFactory), true);
        (void)readable;
        auto *item = new CommandMenuItem(command.title, menu);
        item->setEnabled(command.enabled);
        item->help = command.help;
        if (command.help)
            item->setToolTip(*command.help);
        item->detailSubtitle = command.subtitle;
        if (!item->primaryTitle)
            item->primaryTitle = command.title;
        item->applyLegacySubtitle();
        // A ready image wins over a named icon. A name that gives no image leaves the item without
        // one.
        if (command.menuImage)
            item->setIcon(*command.menuImage);
        else if (command.icon) {
            if (auto image = Icons::menuIconImage(*command.icon, command.iconColor))
                item->setIcon(*image);
        }
        // An unchecked command gets a plain item that has no check state at all, rather than an
        // empty box.
        item->setCheckable(command.checked);
        item->setChecked(command.checked);
        QStringList itemPath = path;
        itemPath << command.id;
        if (!command.children.empty()) {
            // The submenu is a child of this menu and is deleted with it. Its item gets no data,
            // tag or connection, so onChoose hears of leaves alone.
            QMenu *sub = makeMenu(command.children, itemPath, onChoose, tag, menu);
            sub->setTitle(command.title);
            item->setMenu(sub);
        } else {
            item->setData(itemPath);
            item->setProperty("ostrel.tag", tag++);
            // The lambda holds copies of onChoose and the path, because the item outlives this
            // call and the references passed to it.
            QObject::connect(item, &QAction::triggered, menu, [onChoose, itemPath] { onChoose(itemPath); });
        }
        menu->addAction(item);
    }
    // The style gives the check marks a column of their own where a checked item has an icon.
    const QList<QAction *> items = menu->actions();
    menu->setProperty("ostrelMenuCheckColumn", std::any_of(items.begin(), items.end(), [](const QAction *a) {
        return a->isChecked() && !a->icon().isNull();
    }));
}
} // namespace

// Without a parent the caller owns the menu. Afterwards tag holds the next free number, which is
// how a submenu hands the count back to the level above.
QMenu *makeMenu(const std::vector<Command> &commands, const QStringList &path,
                const std::function<void(const QStringList &)> &onChoose, int &tag, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setFont(Typography::font(13));
    menu->setToolTipsVisible(true);
    addCommands(menu, commands, path, onChoose, tag);
    return menu;
}

// The menu object stays, so whoever holds it needs no new pointer. Its items are dropped and made
// again, with tags from 0.
void fill(QMenu &menu, std::vector<Command> commands)
{
    menu.clear();
    menu.setFont(Typography::font(13));
    menu.setToolTipsVisible(true);
    // The list the items were made from answers their choice, whatever the page builds meanwhile.
    auto shown = std::make_shared<const std::vector<Command>>(std::move(commands));
    int tag = 0;
    addCommands(&menu, *shown, {}, [shown](const QStringList &path) {
        if (const Command *command = commandAtPath(path, *shown)) {
            // Copied out first, so the action runs from its own storage even if it fills this same
            // menu again.
            const std::function<void()> action = command->action;
            action();
        }
    }, tag);
}

// Walks the path one id per level, and each level must be enabled, so a disabled submenu blocks
// its children too. The result points into the given list and is valid until that list changes.
const Command *commandAtPath(const QStringList &path, const std::vector<Command> &commands)
{
    if (path.isEmpty() || commands.empty())
        return nullptr;
    // With duplicate ids the first match decides: if it is disabled the answer is none, even when
    // a later one is enabled.
    auto it = std::find_if(commands.begin(), commands.end(),
                           [&](const Command &c) { return c.id == path.front() && !c.separator && !c.sectionHeader; });
    if (it == commands.end() || !it->enabled)
        return nullptr;
    if (path.size() > 1)
        return commandAtPath(path.mid(1), it->children);
    // A path that stops at a submenu names no command: {"move"} gives none where {"move", "inbox"}
    // gives the leaf.
    return it->children.empty() ? &*it : nullptr;
}

QPointF nativeCommandMenuOrigin(const QRectF &anchor, const QSizeF &size, const QRectF &allowed)
{
    // y grows upwards: top() of a QRectF here is the lowest y, bottom() the highest.
    const double safeLeft = allowed.left() + 8, safeRight = allowed.right() - 8;
    const double safeBottom = allowed.top() + 8, safeTop = allowed.bottom() - 8;
    const double anchorRight = anchor.right(), anchorBottom = anchor.top();
    // x and y are the menu's lower-left corner until the return adds the height. An anchor from
    // (0, 100) to (40, 140) and a 200 by 150 menu in a 1000 by 800 area give x 38, y 110 and the
    // result (38, 260). The inner max keeps the upper limit from falling below the lower one when
    // the menu is larger than the area.
    const double x = std::min(std::max(anchorRight - 2, safeLeft), std::max(safeLeft, safeRight - size.width()));
    const double y = std::min(std::max(anchorBottom + 10, safeBottom), std::max(safeBottom, safeTop - size.height()));
    return QPointF(x, y + size.height());
}

QPoint menuOriginBelow(const QRect &anchor, const QSize &size, const QRect &allowed)
{
    int x = anchor.left();
    // QRect's right() and bottom() are the last pixel inside, hence each + 1. In an area 1000 wide
    // from 0, an anchor at 900 that is 50 wide and a menu of 200 would end at 1100, so x becomes
    // 950 - 200 = 750.
    if (x + size.width() > allowed.right() + 1)
        x = std::min(anchor.right() + 1, allowed.right() + 1) - size.width();
    // Comes last, so a menu wider than the area keeps its leading edge in view and runs over at
    // the other side.
    x = std::max(x, allowed.left());
    int y = anchor.bottom() + 1;
    // A menu that fits neither below nor above stays below.
    if (y + size.height() > allowed.bottom() + 1 && anchor.top() - size.height() >= allowed.top())
        y = anchor.top() - size.height();
    return {x, y};
}

QPoint menuOriginBelow(const QWidget *anchor, const QSize &size)
{
    const QRect global(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    const QWidget *window = anchor->window();
    QRect allowed = window->frameGeometry();
    if (const QScreen *screen = window->screen())
        allowed = allowed.intersected(screen->availableGeometry());
    // Where window and screen do not overlap, the anchor serves as the area, which puts the menu
    // right below it at its leading edge.
    return menuOriginBelow(global, size, allowed.isEmpty() ? global : allowed);
}

} // namespace CommandMenus

DetailCommandMenu::DetailCommandMenu(const QString &icon, const QString &help, QWidget *parent) : DetailActionButton(icon, help, parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Read as a button with a menu, as Qt reads its own menu buttons; the desktop's bridge says
    // so through the expandable state, collapsed until the menu is open.
    DesignAccessibility::setRole(this, QAccessible::ButtonMenu);
    DesignAccessibility::setExpanded(this, false);
    connect(this, &QAbstractButton::clicked, this, &DetailCommandMenu::openCommandMenu);
}

void DetailCommandMenu::setCommands(std::vector<Command> commands)
{
    // The open menu is never replaced; a choice is looked up in the newest list.
    m_commands = std::move(commands);
}

void DetailCommandMenu::openCommandMenu()
{
    if (m_menu)
        return;
    // The fresh list is stored, not just shown, because choose looks the path up in m_commands.
    if (m_source)
        m_commands = m_source();
    // An empty menu never shows, so it would never close: the button would stay open for good.
    if (std::none_of(m_commands.begin(), m_commands.end(), [](const Command &c) { return !c.separator; }))
        return;
    int tag = 0;
    QPointer<DetailCommandMenu> self(this);
    m_menu = CommandMenus::makeMenu(m_commands, {}, [self](const QStringList &path) {
        if (self)
            self->choose(path);
    }, tag, this);
    // Announced as the button that opened it is named.
    m_menu->setAccessibleName(accessibleName());
    // m_menu is cleared here so that the next click can open a new menu. The old one is deleted
    // later, since it is still inside its own signal and the chosen item has yet to report.
    connect(m_menu, &QMenu::aboutToHide, this, [this] {
        m_showing = false;
        emit presentationChanged(false);
        updatePresented();
        QMenu *menu = m_menu;
        m_menu = nullptr;
        menu->deleteLater();
    });
    m_showing = true;
    emit presentationChanged(true);
    updatePresented();
    m_menu->popup(CommandMenus::menuOriginBelow(this, m_menu->sizeHint()));
}

void DetailCommandMenu::choose(const QStringList &path)
{
    // Runs after the menu has closed, on a later turn of the event loop.
    QPointer<DetailCommandMenu> self(this);
    // The button is the timer's context, so nothing runs once it is destroyed. A command removed
    // or disabled in the meantime is not found and does nothing.
    QTimer::singleShot(0, this, [self, path] {
        if (!self)
            return;
        // A copy runs: the action may replace the commands (and so itself) while it runs.
        if (const Command *command = CommandMenus::commandAtPath(path, self->m_commands)) {
            const std::function<void()> action = command->action;
            action();
        }
    });
}

void DetailCommandMenu::updatePresented()
{
    // Opening the menu may take the focus away from the button; m_showing then holds the look
    // until the menu closes.
    setPresented(m_showing || m_focused);
    DesignAccessibility::setExpanded(this, m_showing);
}

void DetailCommandMenu::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        // The key is accepted even when the button is disabled, so it does not travel on to the
        // parent widget.
        if (isEnabled())
            openCommandMenu();
        event->accept();
        return;
    }
    DetailActionButton::keyPressEvent(event);
}

void DetailCommandMenu::focusInEvent(QFocusEvent *event)
{
    DetailActionButton::focusInEvent(event);
    m_focused = true;
    updatePresented();
}

void DetailCommandMenu::focusOutEvent(QFocusEvent *event)
{
    DetailActionButton::focusOutEvent(event);
    m_focused = false;
    updatePresented();
}

WritingToolsMenu::WritingToolsMenu(std::vector<Command> commands, QWidget *parent)
    : DetailCommandMenu(QStringLiteral("sparkles"), Strings::TextLookup::localizedText("Writing tools"), parent)
{
    setTone(ActionTone::neutral);
    setStyle(HeaderActionStyle::appPrimary);
    setCommands(std::move(commands));
}

OrganizerSectionHeader::OrganizerSectionHeader(const QString &title, QWidget *parent)
    : QWidget(parent), m_title(title), m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(10, 12, 4, 4);
    m_label = new SidebarGroupLabel(title, this);
    m_layout->addWidget(m_label);
    m_layout->addStretch(1);
    setMinimumHeight(30 + 16);
    setAccessibleName(title);
}

// Widgets land after the stretch and so sit at the trailing end, in the order they were added. The
// layout makes them children of the header, which then owns them.
void OrganizerSectionHeader::addTrailing(QWidget *widget) { m_layout->addWidget(widget); }

void OrganizerSectionHeader::addAccessibleAction(const QString &name, std::function<void()> run)
{
    m_actions.emplace_back(name, std::move(run));
}

QStringList OrganizerSectionHeader::accessibleActionNames() const
{
    QStringList names;
    for (const auto &[name, run] : m_actions)
        names << name;
    return names;
}

void OrganizerSectionHeader::triggerAccessibleAction(const QString &name)
{
    // Of several actions with the same name the first that has a function runs. The loop returns
    // straight after the call, because the list may be gone by then.
    for (const auto &[action, run] : m_actions)
        if (action == name && run) {
            // A copy: the action may rebuild what holds this header.
            const std::function<void()> copy = run;
            copy();
            return;
        }
}

} // namespace ostrel

#include "moc_CommandMenu.cpp"
