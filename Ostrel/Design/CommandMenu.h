#pragma once

#include "Ostrel/Design/ActionButtons.h"

#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QStringList>
#include <QtGui/QAction>
#include <QtGui/QIcon>
#include <functional>
#include <optional>
#include <vector>

class QMenu;
class QHBoxLayout;

namespace ostrel {

class SidebarGroupLabel;

// One entry of a command menu; pages build lists of them.
struct Command {
    QString title;
    QString id;
    std::optional<QString> help;
    std::optional<QString> subtitle;
    std::optional<QString> icon;
    std::optional<QColor> iconColor;
    std::optional<QIcon> menuImage;
    bool enabled = true;
    bool checked = false;
    std::vector<Command> children;
    bool separator = false;
    bool sectionHeader = false;
    std::function<void()> action = [] {};

    // A heading: title and id the given text, disabled, no action.
    static Command heading(const QString &title);
    static Command separatorLine();
};

// A menu item that remembers the command's plain title and subtitle. Menus here have no native
// subtitle, so the subtitle is drawn as a second line in the small menu font.
class CommandMenuItem : public QAction {
    Q_OBJECT
public:
    CommandMenuItem(const QString &title, QObject *parent);
    std::optional<QString> primaryTitle;
    std::optional<QString> detailSubtitle;
    // Shown as the tool tip and given to assistive tools as the item's description.
    std::optional<QString> help;
    void applyLegacySubtitle();
};

namespace CommandMenus {

// Builds a menu of the commands: separators, headings, items with icon, check state, tooltip,
// subtitle and submenus. Each leaf item carries its id path (QStringList in data()) and a tag
// numbered depth-first; choosing it calls `onChoose` with the path.
QMenu *makeMenu(const std::vector<Command> &commands, const QStringList &path,
                const std::function<void(const QStringList &)> &onChoose, int &tag, QWidget *parent = nullptr);

// Replaces the items of an existing menu (a tool button's, filled when it is about to show) with
// the commands; choosing one runs its action.
void fill(QMenu &menu, std::vector<Command> commands);

// The enabled leaf command an id path names, or none.
const Command *commandAtPath(const QStringList &path, const std::vector<Command> &commands);

// Where a menu opens beside a rail button (screen coordinates, y growing upwards): right of the
// anchor, kept 8 points inside the allowed area; the result is the menu's top-left corner.
QPointF nativeCommandMenuOrigin(const QRectF &anchorYUp, const QSizeF &size, const QRectF &allowedYUp);

// Where a menu opens below an anchor (global coordinates): at the anchor's leading edge, or
// flush with its trailing edge when that would leave the allowed area (the window on its
// screen); above the anchor when it does not fit below but does above. Returns the top-left corner.
QPoint menuOriginBelow(const QRect &anchor, const QSize &size, const QRect &allowed);
QPoint menuOriginBelow(const QWidget *anchor, const QSize &size);

} // namespace CommandMenus

// A header button that opens a menu of commands. The button shows its presented look while the
// menu is open and while it holds the keyboard focus; Space, Return and Down open the menu. A
// chosen command runs after the menu has closed, looked up by its id path in the newest list.
class DetailCommandMenu : public DetailActionButton {
    Q_OBJECT
public:
    DetailCommandMenu(const QString &icon, const QString &help, QWidget *parent = nullptr);

    void setCommands(std::vector<Command> commands);
    // Commands that follow state of their own (a "Copied" for a moment, a change under way): read
    // afresh each time the menu opens.
    void setCommandSource(std::function<std::vector<Command>()> source) { m_source = std::move(source); }
    const std::vector<Command> &commands() const { return m_commands; }
    void setAccessibilityID(const QString &id) { setObjectName(id); }
    bool showing() const { return m_showing; }
    QMenu *openMenu() const { return m_menu; }
    void openCommandMenu();

signals:
    void presentationChanged(bool showing);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void choose(const QStringList &path);
    void updatePresented();

    std::vector<Command> m_commands;
    std::function<std::vector<Command>()> m_source;
    QMenu *m_menu = nullptr;
    bool m_showing = false;
    bool m_focused = false;
};

// The preset menu of the AI writing tools: sparkles in the accent colour.
class WritingToolsMenu : public DetailCommandMenu {
    Q_OBJECT
public:
    explicit WritingToolsMenu(std::vector<Command> commands, QWidget *parent = nullptr);
};

// The section header row of organizer lists: a small semibold label, then trailing controls.
class OrganizerSectionHeader : public QWidget {
    Q_OBJECT
public:
    explicit OrganizerSectionHeader(const QString &title, QWidget *parent = nullptr);
    void addTrailing(QWidget *widget);
    QString title() const { return m_title; }

    // What assistive technology may do from the header as a whole ("New list"), beside reaching
    // its buttons.
    void addAccessibleAction(const QString &name, std::function<void()> run);
    QStringList accessibleActionNames() const;
    void triggerAccessibleAction(const QString &name);
    SidebarGroupLabel *label() const { return m_label; }

private:
    QString m_title;
    SidebarGroupLabel *m_label = nullptr;
    QHBoxLayout *m_layout;
    std::vector<std::pair<QString, std::function<void()>>> m_actions;
};

} // namespace ostrel
