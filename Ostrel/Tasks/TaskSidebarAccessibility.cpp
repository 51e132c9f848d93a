#include "Ostrel/Tasks/TaskSidebarAccessibility.h"

#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/PaintedItemAccessible.h"

#include <QtCore/QPointer>
#include <QtGui/QAccessible>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QListWidget>

#include <functional>
#include <vector>


namespace ostrel::TaskSidebarAccessibility {

namespace {

const char *const kKindRole = "ostrel.sidebarKindRole";
const char *const kListKind = "ostrel.sidebarListKind";

QString renameAction() { return QStringLiteral("Rename"); }

// What "Rename" does, kept on the list.
class RenameHook : public QObject {
public:
    RenameHook(std::function<void(QListWidgetItem *)> rename, QObject *parent) : QObject(parent), rename(std::move(rename))
    {
        setObjectName(name());
    }
    static QString name() { return QStringLiteral("ostrel.sidebarRenameHook"); }
    std::function<void(QListWidgetItem *)> rename;
};

class RowAccessible : public PaintedItemAccessible {
public:
    RowAccessible(QListWidget *list, int index) : PaintedItemAccessible(list), m_list(list), m_index(index) {}

    bool isValid() const override { return item() != nullptr; }
    QString text(QAccessible::Text t) const override
    {
        const QListWidgetItem *row = item();
        if (!row || t != QAccessible::Name)
            return {};
        const QString name = row->data(Qt::AccessibleTextRole).toString();
        return name.isEmpty() ? row->text() : name;
    }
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
    // A section header holds its buttons and offers what the header does as a whole.
    int childCount() const override { return int(headerButtons().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const auto buttons = headerButtons();
        return index >= 0 && index < int(buttons.size()) ? QAccessible::queryAccessibleInterface(buttons[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto buttons = headerButtons();
        for (int i = 0; i < int(buttons.size()); ++i)
            if (child && child->object() == buttons[i])
                return i;
        return -1;
    }
    QStringList actionNames() const override
    {
        const QListWidgetItem *row = item();
        if (const OrganizerSectionHeader *header = sectionHeader())
            return header->accessibleActionNames();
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
        if (OrganizerSectionHeader *header = sectionHeader()) {
            header->triggerAccessibleAction(name);
            return;
        }
        if (name == renameAction()) {
            if (auto *hook = dynamic_cast<RenameHook *>(m_list->findChild<QObject *>(RenameHook::name(), Qt::FindDirectChildrenOnly));
                hook && hook->rename)
                hook->rename(row);
            return;
        }
        m_list->setCurrentItem(row);
        Q_EMIT m_list->itemClicked(row);
    }
    QStringList keyBindingsForAction(const QString &name) const override
    {
        return name == renameAction() ? QStringList{QStringLiteral("Return")} : QStringList{};
    }

private:
    QListWidgetItem *item() const { return m_list && m_index >= 0 && m_index < m_list->count() ? m_list->item(m_index) : nullptr; }
    OrganizerSectionHeader *sectionHeader() const
    {
        QListWidgetItem *row = item();
        return row ? qobject_cast<OrganizerSectionHeader *>(m_list->itemWidget(row)) : nullptr;
    }
    std::vector<QWidget *> headerButtons() const
    {
        std::vector<QWidget *> buttons;
        if (OrganizerSectionHeader *header = sectionHeader())
            for (QAbstractButton *button : header->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly))
                if (!button->isHidden())
                    buttons.push_back(button);
        return buttons;
    }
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
    int childCount() const override { return list()->count(); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= list()->count())
            return nullptr;
        return m_rows.child(index, [&] { return new RowAccessible(list(), index); });
    }
    int indexOfChild(const QAccessibleInterface *child) const override { return m_rows.indexOf(child); }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint local = list()->viewport()->mapFromGlobal(QPoint(x, y));
        const QListWidgetItem *row = list()->itemAt(local);
        return row ? child(list()->row(row)) : nullptr;
    }

private:
    QListWidget *list() const { return static_cast<QListWidget *>(widget()); }
    mutable PaintedItemChildren m_rows;
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (className != QLatin1String("QListWidget") || !object || !object->property(kKindRole).isValid())
        return nullptr;
    return new SidebarAccessible(static_cast<QListWidget *>(object));
}

} // namespace

void attach(QListWidget *list, int kindRole, int listKind, std::function<void(QListWidgetItem *)> rename)
{
    new RenameHook(std::move(rename), list);
    static const bool installed = (QAccessible::installFactory(factory), true);
    (void)installed;
    list->setProperty(kKindRole, kindRole);
    list->setProperty(kListKind, listKind);
}

} // namespace ostrel::TaskSidebarAccessibility
