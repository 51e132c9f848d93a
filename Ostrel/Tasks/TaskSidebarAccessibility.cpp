#include "Ostrel/Tasks/TaskSidebarAccessibility.h"

#include <QtCore/QPointer>
#include <QtGui/QAccessible>
#include <QtGui/QWindow>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QListWidget>

#include <map>

namespace ostrel::TaskSidebarAccessibility {

namespace {

const char *const kKindRole = "ostrel.sidebarKindRole";
const char *const kListKind = "ostrel.sidebarListKind";

QString renameAction() { return QStringLiteral("Rename"); }

class RowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    RowAccessible(QListWidget *list, int index) : m_list(list), m_index(index) {}

    bool isValid() const override { return item() != nullptr; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return m_list ? QAccessible::queryAccessibleInterface(m_list) : nullptr; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        const QListWidgetItem *row = item();
        if (!row || t != QAccessible::Name)
            return {};
        const QString name = row->data(Qt::AccessibleTextRole).toString();
        return name.isEmpty() ? row->text() : name;
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        const QListWidgetItem *row = item();
        if (!row)
            return {};
        const QRect local = m_list->visualItemRect(row);
        return QRect(m_list->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        const QListWidgetItem *row = item();
        if (!row)
            return s;
        s.selectable = bool(row->flags() & Qt::ItemIsSelectable);
        s.selected = row->isSelected();
        s.editable = renames(row);
        s.disabled = !(row->flags() & Qt::ItemIsEnabled);
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override
    {
        const QListWidgetItem *row = item();
        if (!row || !(row->flags() & Qt::ItemIsSelectable))
            return {};
        QStringList names{pressAction()};
        if (renames(row))
            names << renameAction();
        return names;
    }
    void doAction(const QString &name) override
    {
        QListWidgetItem *row = item();
        if (!row || !actionNames().contains(name))
            return;
        if (name == renameAction()) {
            m_list->setCurrentItem(row);
            m_list->editItem(row);
            return;
        }
        m_list->setCurrentItem(row);
        Q_EMIT m_list->itemClicked(row);
    }
    QStringList keyBindingsForAction(const QString &name) const override
    {
        return name == renameAction() ? QStringList{QStringLiteral("F2")} : QStringList{};
    }

private:
    QListWidgetItem *item() const { return m_list && m_index >= 0 && m_index < m_list->count() ? m_list->item(m_index) : nullptr; }
    // Only task lists rename this way; tags rename from their menu or with a double click.
    bool renames(const QListWidgetItem *row) const
    {
        return (row->flags() & Qt::ItemIsEditable)
            && row->data(m_list->property(kKindRole).toInt()).toInt() == m_list->property(kListKind).toInt();
    }

    QPointer<QListWidget> m_list;
    int m_index;
};

class SidebarAccessible : public QAccessibleWidget {
public:
    explicit SidebarAccessible(QListWidget *list) : QAccessibleWidget(list, QAccessible::List) {}
    ~SidebarAccessible() override
    {
        for (const auto &[index, id] : m_rows)
            QAccessible::deleteAccessibleInterface(id);
    }
    int childCount() const override { return list()->count(); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= list()->count())
            return nullptr;
        auto &rows = const_cast<SidebarAccessible *>(this)->m_rows;
        auto it = rows.find(index);
        if (it == rows.end())
            it = rows.emplace(index, QAccessible::registerAccessibleInterface(new RowAccessible(list(), index))).first;
        return QAccessible::accessibleInterface(it->second);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (const auto &[index, id] : m_rows)
            if (QAccessible::accessibleInterface(id) == child)
                return index;
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint local = list()->viewport()->mapFromGlobal(QPoint(x, y));
        const QListWidgetItem *row = list()->itemAt(local);
        return row ? child(list()->row(row)) : nullptr;
    }

private:
    QListWidget *list() const { return static_cast<QListWidget *>(widget()); }
    std::map<int, QAccessible::Id> m_rows;
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (className != QLatin1String("QListWidget") || !object || !object->property(kKindRole).isValid())
        return nullptr;
    return new SidebarAccessible(static_cast<QListWidget *>(object));
}

} // namespace

void attach(QListWidget *list, int kindRole, int listKind)
{
    static const bool installed = (QAccessible::installFactory(factory), true);
    (void)installed;
    list->setProperty(kKindRole, kindRole);
    list->setProperty(kListKind, listKind);
}

} // namespace ostrel::TaskSidebarAccessibility
