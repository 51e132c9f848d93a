/*
 * Adds a "Rename" action to the accessible rows of a marked QListWidget. attach marks the list
 * with two dynamic properties and hangs the rename callback on it as a named child object. The
 * factory, installed once for the process, recognises the mark and supplies SidebarRowAccessible
 * rows, which read the properties to decide whether they rename and look up the callback when
 * asked to.
 */
#include "Ostrel/Tasks/TaskSidebarAccessibility.h"

#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/FocusGuardedList.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QPointer>
#include <QtGui/QAccessible>
#include <QtWidgets/QListWidget>

#include <functional>

namespace ostrel::TaskSidebarAccessibility {

namespace {

const char *const kKindRole = "ostrel.sidebarKindRole";
const char *const kListKind = "ostrel.sidebarListKind";

QString renameAction() { return Strings::Common::rename(); }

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

// A sidebar row: a list renames in place.
class SidebarRowAccessible : public DesignAccessibility::ListRowAccessible {
public:
    using ListRowAccessible::ListRowAccessible;

    QAccessible::State state() const override
    {
        QAccessible::State s = ListRowAccessible::state();
        // This overrides the base answer both ways: an editable row of another kind is reported as
        // not editable.
        if (const QListWidgetItem *row = item())
            s.editable = renames(row);
        return s;
    }
    QStringList actionNames() const override
    {
        QStringList names = ListRowAccessible::actionNames();
        if (!names.isEmpty() && renames(item()))
            names << renameAction();
        return names;
    }
    void doAction(const QString &name) override
    {
        QListWidgetItem *row = item();
        // The action is checked against actionNames again, so a row that doesn't offer "Rename"
        // passes the request on to the base class.
        if (row && name == renameAction() && actionNames().contains(name)) {
            // RenameHook has no Q_OBJECT macro, so it is found by object name among the list's
            // direct children and its type confirmed by dynamic_cast.
            if (auto *hook = dynamic_cast<RenameHook *>(list()->findChild<QObject *>(RenameHook::name(), Qt::FindDirectChildrenOnly));
                hook && hook->rename)
                hook->rename(row);
            return;
        }
        ListRowAccessible::doAction(name);
    }
    QStringList keyBindingsForAction(const QString &name) const override
    {
        return name == renameAction() ? QStringList{QStringLiteral("Return")} : QStringList{};
    }

private:
    // Only task lists rename this way; tags rename from their menu or with a double click.
    bool renames(const QListWidgetItem *row) const
    {
        // With a kind role of 257 and a list kind of 2, an editable row whose data(257) is 2
        // renames; one holding 3 doesn't.
        return row && (row->flags() & Qt::ItemIsEditable)
            && row->data(list()->property(kKindRole).toInt()).toInt() == list()->property(kListKind).toInt();
    }
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    // Qt also asks with the names of an object's base classes, so subclasses of QListWidget get
    // here too. Returning null for unmarked lists leaves them to other factories.
    if (className != QLatin1String("QListWidget") || !object || !object->property(kKindRole).isValid())
        return nullptr;
    return new DesignAccessibility::ListRowsAccessible(static_cast<QListWidget *>(object),
                                                      [](QListWidget *list, int index) { return new SidebarRowAccessible(list, index); });
}

} // namespace

void attach(QListWidget *list, int kindRole, int listKind, std::function<void(QListWidgetItem *)> rename)
{
    // The list owns the hook, so the callback lives as long as the list.
    new RenameHook(std::move(rename), list);
    static const bool installed = (QAccessible::installFactory(factory), true);
    (void)installed;
    leaveRowsAccessibleToOwnFactory(list);
    // The factory declines a list without the kind role, so both properties are set before the
    // final step.
    list->setProperty(kKindRole, kindRole);
    list->setProperty(kListKind, listKind);
    DesignAccessibility::dropPlainListInterface(list);
}

} // namespace ostrel::TaskSidebarAccessibility
