#include "tests/support/accessibility/AccessibilityWalk.h"

#include <QtGui/QAccessible>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <set>

namespace ostrel::test {

namespace {

QString roleName(QAccessible::Role role)
{
    return QString::fromLatin1(qAccessibleRoleString(role));
}

bool isGenericRole(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::NoRole:
    case QAccessible::Client:
    case QAccessible::Pane:
    case QAccessible::Grouping:
    case QAccessible::Graphic:
    case QAccessible::Canvas:
    case QAccessible::Section:
        return true;
    default:
        return false;
    }
}

bool isListRole(QAccessible::Role role)
{
    return role == QAccessible::List || role == QAccessible::Tree || role == QAccessible::Table;
}

bool isRowRole(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::ListItem:
    case QAccessible::TreeItem:
    case QAccessible::Cell:
    case QAccessible::Row:
    case QAccessible::RowHeader:
    case QAccessible::ColumnHeader:
        return true;
    default:
        return false;
    }
}

// The list an object is a row of: its parent, or the parent of the plain containers (a viewport,
// a pane) it sits in.
QAccessibleInterface *owningList(QAccessibleInterface *iface)
{
    QAccessibleInterface *p = iface->parent();
    for (int depth = 0; p && depth < 3 && isGenericRole(p->role()); ++depth)
        p = p->parent();
    return p && isListRole(p->role()) ? p : nullptr;
}

QWidget *widgetOf(QAccessibleInterface *iface)
{
    return qobject_cast<QWidget *>(iface->object());
}

// The nearest widget at or above the object: the host of a painted item or an action.
QWidget *hostWidget(QAccessibleInterface *iface)
{
    for (int depth = 0; iface && depth < 64; ++depth, iface = iface->parent())
        if (QWidget *w = widgetOf(iface))
            return w;
    return nullptr;
}

bool takesTabFocus(const QWidget *w)
{
    for (int depth = 0; w && depth < 16; ++depth) {
        if (w->focusPolicy() & Qt::TabFocus)
            return true;
        w = w->focusProxy();
    }
    return false;
}

// A row of a list that keeps the focus itself (and announces its current row): the list, when it
// takes the focus, or the field that controls it, is the row's way in.
QWidget *focusKeepingList(QAccessibleInterface *item)
{
    switch (item->role()) {
    case QAccessible::ListItem:
    case QAccessible::TreeItem:
    case QAccessible::PageTab:
    case QAccessible::Cell:
        break;
    default:
        return nullptr;
    }
    QAccessibleInterface *p = item->parent();
    for (int depth = 0; p && depth < 8; ++depth, p = p->parent()) {
        const QAccessible::Role r = p->role();
        if (r == QAccessible::List || r == QAccessible::Tree || r == QAccessible::PageTabList || r == QAccessible::Table) {
            QWidget *list = widgetOf(p);
            if (list && takesTabFocus(list))
                return list;
            // A list moved by the field that controls it (a search's results): the field is the way in.
            for (const auto &[other, relation] : p->relations(QAccessible::Controller))
                if (QWidget *controller = widgetOf(other); controller && takesTabFocus(controller))
                    return controller;
            return nullptr;
        }
    }
    return nullptr;
}

// One of a group of radio buttons or tabs, where Tab stops at the chosen one and the arrows move
// between them (Qt's exclusive button groups): the group is reached when a sibling takes Tab.
bool reachedThroughGroup(QAccessibleInterface *iface, const QWidget *w)
{
    // Controls that make one Tab stop: one of them takes Tab while shown, the arrows reach the rest.
    if (w->focusPolicy() & Qt::ClickFocus)
        for (const QWidget *group = w->parentWidget(); group; group = group->parentWidget())
            if (group->property("ostrel.rovingTabGroup").toBool()) {
                const auto members = group->findChildren<QWidget *>();
                return std::any_of(members.begin(), members.end(), [](const QWidget *m) { return m->isVisible() && takesTabFocus(m); });
            }
    const QAccessible::Role role = iface->role();
    if ((role != QAccessible::RadioButton && role != QAccessible::PageTab) || !w->parentWidget())
        return false;
    for (QWidget *sibling : w->parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (sibling == w || !sibling->isVisible() || !takesTabFocus(sibling))
            continue;
        if (QAccessibleInterface *other = QAccessible::queryAccessibleInterface(sibling); other && other->role() == role)
            return true;
    }
    return false;
}

bool pointsAsClickable(const QWidget *w)
{
    return w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor;
}

// A widget that draws and handles a control without saying so.
bool looksLikeControl(const QWidget *w)
{
    if (!w)
        return false;
    if (qobject_cast<const QAbstractScrollArea *>(w))
        return false;   // counted as scroll areas
    const QString description = w->accessibleDescription();
    if (description == QLatin1String("switch") || description == QLatin1String("Collapsed") || description == QLatin1String("Expanded"))
        return true;
    if (w->focusProxy())
        return false;
    return (w->focusPolicy() & Qt::TabFocus) || pointsAsClickable(w);
}

bool offersAction(QAccessibleInterface *iface)
{
    QAccessibleActionInterface *actions = iface->actionInterface();
    if (!actions)
        return false;
    for (const QString &name : actions->actionNames())
        if (name != QAccessibleActionInterface::setFocusAction())
            return true;
    return false;
}

// Roles whose use is typing, moving or choosing rather than an action of their own.
bool actsWithoutAction(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::EditableText:
    case QAccessible::ListItem:
    case QAccessible::TreeItem:
    case QAccessible::Cell:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::Dial:
        return true;
    default:
        return false;
    }
}

QString pathOf(QAccessibleInterface *iface)
{
    QStringList names;
    for (QWidget *w = hostWidget(iface); w; w = w->parentWidget()) {
        if (!w->objectName().isEmpty())
            names.prepend(w->objectName());
        if (names.size() >= 4)
            break;
    }
    return names.join(QLatin1Char('/'));
}

QString describeObject(QAccessibleInterface *iface)
{
    QString name = iface->text(QAccessible::Name);
    const QWidget *w = hostWidget(iface);
    const QString cls = w ? QString::fromLatin1(w->metaObject()->className()) : QString();
    return QStringLiteral("%1 '%2' (%3 at %4)").arg(roleName(iface->role()), name, cls, pathOf(iface));
}

class Walker {
public:
    explicit Walker(AccessibleWalk &out) : m_out(out) {}

    void visit(QAccessibleInterface *iface, int depth)
    {
        if (!iface || !iface->isValid() || depth > 60 || !m_seen.insert(iface).second)
            return;
        const QAccessible::State state = iface->state();
        if (state.invisible)
            return;
        QWidget *w = widgetOf(iface);
        if (w && !w->isVisible())
            return;
        check(iface, state, w);
        // Without a screen reader's bridge Qt never tells a view's interface of its model's
        // changes: the rows it cached before a refill stay, invalid, and would go unread.
        if (QAccessibleTableInterface *table = iface->tableInterface(); table && !QAccessible::isActive()) {
            QAccessibleTableModelChangeEvent reset(iface->object(), QAccessibleTableModelChangeEvent::ModelReset);
            table->modelChange(&reset);
        }
        const int count = iface->childCount();
        for (int i = 0; i < count && i < 5000; ++i)
            visit(iface->child(i), depth + 1);
    }

private:
    void fault(int &counter, const QString &what, QAccessibleInterface *iface)
    {
        ++counter;
        m_out.faults << what + QStringLiteral(": ") + describeObject(iface);
    }

    void check(QAccessibleInterface *iface, const QAccessible::State &state, QWidget *w)
    {
        const QAccessible::Role role = iface->role();
        const QString name = iface->text(QAccessible::Name);
        const bool unnamed = name.trimmed().isEmpty();
        if (isListRole(role)) {
            ++m_out.lists;
            if (unnamed)
                fault(m_out.unnamed, QStringLiteral("list without a name"), iface);
        }
        // A list's rows are said by their names and roles, headings and disabled rows too.
        bool rowNamed = false;
        if (owningList(iface)) {
            if (isRowRole(role)) {
                ++m_out.rows;
                rowNamed = true;
                if (unnamed)
                    fault(m_out.unnamed, QStringLiteral("row without a name"), iface);
            } else if (isGenericRole(role) && iface->childCount() == 0 && (!unnamed || looksLikeControl(w))) {
                ++m_out.rows;
                fault(m_out.generic, QStringLiteral("row exposed as a filler"), iface);
                return;
            }
        }
        // A view's current row says "focused" while its view has not the focus (Qt's way, and
        // what a screen reader expects of a list's current row); any widget that says so must have it.
        if (state.focused && w && (!w->hasFocus() || w->window() != QApplication::activeWindow())) {
            QWidget *list = focusKeepingList(iface);
            if (!list || !list->hasFocus())
                fault(m_out.falseFocus, QStringLiteral("reports focus it does not have"), iface);
        }
        // An object no widget stands for (a web page's document, a painted row) is focused only
        // while the widget that hosts it holds the keyboard.
        if (state.focused && !w) {
            QWidget *host = hostWidget(iface);
            QWidget *keys = QApplication::focusWidget();
            if (host && (!keys || (keys != host && !host->isAncestorOf(keys))))
                fault(m_out.falseFocus, QStringLiteral("reports focus its host does not have"), iface);
        }
        if (auto *label = qobject_cast<QLabel *>(w)) {
            // A link inside a label is a control of its own.
            if (label->text().contains(QLatin1String("<a "))) {
                ++m_out.interactive;
                if (!(label->textInteractionFlags() & Qt::LinksAccessibleByKeyboard) || !takesTabFocus(label))
                    fault(m_out.notFocusable, QStringLiteral("link the keyboard cannot reach"), iface);
            }
            return;
        }
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w)) {
            const bool reads = qobject_cast<QAbstractItemView *>(w) || qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w);
            if (!reads && takesTabFocus(area))
                fault(m_out.scrollAreaStops, QStringLiteral("scroll area with a Tab stop"), iface);
            if (!reads)
                return;
        }
        const bool interactive = isInteractiveRole(role);
        const bool generic = !interactive && isGenericRole(role) && looksLikeControl(w);
        if (!interactive && !generic)
            return;
        ++m_out.interactive;
        if (generic)
            fault(m_out.generic, QStringLiteral("control exposed as a filler"), iface);
        if (unnamed && !rowNamed)
            fault(m_out.unnamed, QStringLiteral("no name"), iface);
        if (name.contains(QLatin1Char('\t')))
            fault(m_out.shortcutInName, QStringLiteral("shortcut inside the name"), iface);
        if (role == QAccessible::MenuItem && !w)
            return;   // a menu's actions: the menu moves between them
        if (!state.disabled) {
            if (w) {
                if (!takesTabFocus(w) && !focusKeepingList(iface) && !reachedThroughGroup(iface, w))
                    fault(m_out.notFocusable, QStringLiteral("enabled but takes no focus"), iface);
            } else {
                // A painted item or a view's row: its list takes the focus and announces it.
                QWidget *host = hostWidget(iface);
                if (!host || !takesTabFocus(host))
                    fault(m_out.notFocusable, QStringLiteral("item of a list that takes no focus"), iface);
                // A painted control (a row's check box, a cell's button) must also say it can take
                // the focus: a screen reader reads its state, not its host's.
                else if (!isRowRole(role) && !state.focusable)
                    fault(m_out.notFocusable, QStringLiteral("painted control that says it takes no focus"), iface);
            }
        }
        if (!generic && !actsWithoutAction(role) && !offersAction(iface)) {
            ++m_out.withoutAction;
            m_out.remarks << QStringLiteral("offers no action: ") + describeObject(iface);
        }
    }

    AccessibleWalk &m_out;
    std::set<QAccessibleInterface *> m_seen;
};

void outline(QAccessibleInterface *iface, int depth, int maxDepth, QStringList &lines, std::set<QAccessibleInterface *> &seen)
{
    if (!iface || !iface->isValid() || depth > maxDepth || !seen.insert(iface).second)
        return;
    const QAccessible::State s = iface->state();
    if (s.invisible)
        return;
    QStringList states;
    if (s.focusable)
        states << QStringLiteral("focusable");
    if (s.focused)
        states << QStringLiteral("focused");
    if (s.checkable)
        states << (s.checked ? QStringLiteral("checked") : QStringLiteral("unchecked"));
    if (s.expandable)
        states << (s.expanded ? QStringLiteral("expanded") : QStringLiteral("collapsed"));
    if (s.selected)
        states << QStringLiteral("selected");
    if (s.disabled)
        states << QStringLiteral("disabled");
    QString line = QString(depth * 2, QLatin1Char(' ')) + roleName(iface->role());
    const QString name = iface->text(QAccessible::Name);
    if (!name.isEmpty())
        line += QStringLiteral(" '%1'").arg(name.left(80));
    if (!states.isEmpty())
        line += QStringLiteral(" [%1]").arg(states.join(QStringLiteral(", ")));
    lines << line;
    for (int i = 0; i < iface->childCount() && i < 400; ++i)
        outline(iface->child(i), depth + 1, maxDepth, lines, seen);
}

} // namespace

bool isInteractiveRole(int role)
{
    switch (QAccessible::Role(role)) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::Link:
    case QAccessible::MenuItem:
    case QAccessible::PageTab:
    case QAccessible::ListItem:
    case QAccessible::TreeItem:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::Dial:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
    case QAccessible::HotkeyField:
    case QAccessible::ColorChooser:
        return true;
    default:
        return false;
    }
}

QString AccessibleWalk::counts() const
{
    return QStringLiteral("%1: interactive %2, unnamed %3, generic %4, not focusable %5, scroll-area stops %6, without action %7, "
                          "shortcut in name %8, false focus %9, lists %10, rows %11")
        .arg(page)
        .arg(interactive)
        .arg(unnamed)
        .arg(generic)
        .arg(notFocusable)
        .arg(scrollAreaStops)
        .arg(withoutAction)
        .arg(shortcutInName)
        .arg(falseFocus)
        .arg(lists)
        .arg(rows);
}

QString AccessibleWalk::describe() const
{
    return counts() + QLatin1Char('\n') + faults.join(QLatin1Char('\n'));
}

AccessibleWalk walkAccessibility(const QString &page, QWidget *root)
{
    AccessibleWalk out;
    out.page = page;
    if (!root)
        return out;
    Walker(out).visit(QAccessible::queryAccessibleInterface(root), 0);
    return out;
}

QString accessibleOutline(QWidget *root, int maxDepth)
{
    QStringList lines;
    std::set<QAccessibleInterface *> seen;
    outline(QAccessible::queryAccessibleInterface(root), 0, maxDepth, lines, seen);
    return lines.join(QLatin1Char('\n'));
}

} // namespace ostrel::test
