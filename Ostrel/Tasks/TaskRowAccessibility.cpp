#include "Ostrel/Tasks/TaskRowAccessibility.h"

#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Tasks/TaskItemRoles.h"
#include "Ostrel/Tasks/TaskRowDelegate.h"
#include "Ostrel/Tasks/TasksPageSpec.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QPointer>
#include <QtGui/QAccessible>
#include <QtWidgets/QListWidget>

namespace ostrel::TaskRowAccessibility {

namespace {

const char *const kAttached = "ostrel.taskRowAccessibility";

bool isTaskRow(const QListWidgetItem *row)
{
    return row && row->data(TaskItemRole::kind).toInt() == int(TaskColumnRow::Kind::task) && (row->flags() & Qt::ItemIsUserCheckable);
}

QRect globalRect(QListWidget *list, const QRectF &local)
{
    const QRect r = local.toAlignedRect();
    return QRect(list->viewport()->mapToGlobal(r.topLeft()), r.size());
}

// A task row's completion circle.
class CompletionAccessible : public PaintedItemAccessible {
public:
    CompletionAccessible(QListWidget *list, int index) : PaintedItemAccessible(list), m_list(list), m_index(index) {}

    bool isValid() const override { return isTaskRow(item()); }
    QAccessibleInterface *parent() const override
    {
        QAccessibleInterface *listInterface = m_list ? QAccessible::queryAccessibleInterface(m_list) : nullptr;
        return listInterface ? listInterface->child(m_index) : nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        const QListWidgetItem *row = item();
        if (!row || t != QAccessible::Name)
            return {};
        const QString title = row->data(TaskItemRole::title).toString();
        return done(row) ? Strings::Tasks::reopenTaskTitle(title) : Strings::Tasks::completeTaskTitle(title);
    }
    QRect rect() const override
    {
        const QListWidgetItem *row = item();
        if (!row)
            return {};
        return globalRect(m_list, TaskRowDelegate::checkboxRect(QRectF(m_list->visualItemRect(row)), row->data(TaskItemRole::depth).toInt()));
    }
    QAccessible::Role role() const override { return QAccessible::CheckBox; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        const QListWidgetItem *row = item();
        if (!row)
            return s;
        s.checkable = true;
        s.checked = done(row);
        s.disabled = !(row->flags() & Qt::ItemIsEnabled);
        return s;
    }
    QStringList actionNames() const override
    {
        return isTaskRow(item()) ? QStringList{QAccessibleActionInterface::toggleAction()} : QStringList{};
    }
    void doAction(const QString &name) override
    {
        QListWidgetItem *row = item();
        if (!isTaskRow(row) || name != QAccessibleActionInterface::toggleAction())
            return;
        row->setCheckState(done(row) ? Qt::Unchecked : Qt::Checked);
    }
    QStringList keyBindingsForAction(const QString &name) const override
    {
        return name == QAccessibleActionInterface::toggleAction() ? QStringList{QStringLiteral("Space")} : QStringList{};
    }

private:
    static bool done(const QListWidgetItem *row) { return row->checkState() == Qt::Checked; }
    QListWidgetItem *item() const { return m_list && m_index >= 0 && m_index < m_list->count() ? m_list->item(m_index) : nullptr; }

    QPointer<QListWidget> m_list;
    int m_index;
};

// A task row: its completion circle is its one child.
class TaskRowAccessible : public DesignAccessibility::ListRowAccessible {
public:
    using ListRowAccessible::ListRowAccessible;

    int childCount() const override { return isTaskRow(item()) ? 1 : 0; }
    QAccessibleInterface *child(int index) const override
    {
        if (index != 0 || !isTaskRow(item()))
            return nullptr;
        if (!m_completion)
            m_completion = QAccessible::registerAccessibleInterface(new CompletionAccessible(list(), this->index()));
        return QAccessible::accessibleInterface(m_completion);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return m_completion && child == QAccessible::accessibleInterface(m_completion) ? 0 : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        QAccessibleInterface *circle = child(0);
        return circle && circle->rect().contains(x, y) ? circle : nullptr;
    }
    ~TaskRowAccessible() override
    {
        if (m_completion)
            QAccessible::deleteAccessibleInterface(m_completion);
    }

private:
    mutable QAccessible::Id m_completion = 0;
};

QAccessibleInterface *factory(const QString &, QObject *object)
{
    auto *list = qobject_cast<QListWidget *>(object);
    if (!list || !list->property(kAttached).toBool())
        return nullptr;
    return new DesignAccessibility::ListRowsAccessible(list, [](QListWidget *l, int index) { return new TaskRowAccessible(l, index); });
}

} // namespace

void attach(QListWidget *list)
{
    static const bool installed = (QAccessible::installFactory(factory), true);
    (void)installed;
    list->setProperty(kAttached, true);
    // A toggle says the circle's new state at once (the row is drawn again later).
    QObject::connect(list, &QListWidget::itemChanged, list, [list](QListWidgetItem *row) {
        if (!QAccessible::isActive() || !isTaskRow(row))
            return;
        QAccessibleInterface *listInterface = QAccessible::queryAccessibleInterface(list);
        QAccessibleInterface *rowInterface = listInterface ? listInterface->child(list->row(row)) : nullptr;
        QAccessibleInterface *circle = rowInterface ? rowInterface->child(0) : nullptr;
        if (!circle)
            return;
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent event(circle, changed);
        QAccessible::updateAccessibility(&event);
    });
}

} // namespace ostrel::TaskRowAccessibility
