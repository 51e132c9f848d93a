#include "Ostrel/Notes/NoteCategoryRowsAccessibility.h"

#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/FocusGuardedList.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtGui/QAccessible>
#include <QtWidgets/QListWidget>

namespace ostrel::NoteCategoryRowsAccessibility {

namespace {

const char *const kMarked = "ostrel.noteCategoryRows";

// What the rows ask of their sidebar, kept on the list.
class Hooks : public QObject {
public:
    Hooks(std::function<bool(const QListWidgetItem *)> isCategory, std::function<void(QListWidgetItem *)> rename, QObject *parent)
        : QObject(parent), isCategory(std::move(isCategory)), rename(std::move(rename))
    {
        setObjectName(name());
    }
    static QString name() { return QStringLiteral("ostrel.noteCategoryRowHooks"); }
    std::function<bool(const QListWidgetItem *)> isCategory;
    std::function<void(QListWidgetItem *)> rename;
};

class CategoryRowAccessible : public DesignAccessibility::ListRowAccessible {
public:
    using ListRowAccessible::ListRowAccessible;

    QStringList actionNames() const override
    {
        QStringList names = ListRowAccessible::actionNames();
        if (category(item()))
            names << renameAction();
        return names;
    }
    void doAction(const QString &name) override
    {
        if (name != renameAction()) {
            ListRowAccessible::doAction(name);
            return;
        }
        QListWidgetItem *row = item();
        Hooks *found = hooks();
        if (row && found && found->rename && category(row) && list()->isEnabled())
            found->rename(row);
    }
    QStringList keyBindingsForAction(const QString &name) const override
    {
        return name == renameAction() ? QStringList{QStringLiteral("Return")} : ListRowAccessible::keyBindingsForAction(name);
    }

private:
    Hooks *hooks() const
    {
        return list() ? dynamic_cast<Hooks *>(list()->findChild<QObject *>(Hooks::name(), Qt::FindDirectChildrenOnly)) : nullptr;
    }
    bool category(const QListWidgetItem *row) const
    {
        const Hooks *found = hooks();
        return row && found && found->isCategory && found->isCategory(row);
    }
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (!object || !object->property(kMarked).toBool() || !qobject_cast<QListWidget *>(object))
        return nullptr;
    (void)className;
    return new DesignAccessibility::ListRowsAccessible(static_cast<QListWidget *>(object),
                                                      [](QListWidget *list, int index) { return new CategoryRowAccessible(list, index); });
}

} // namespace

QString renameAction()
{
    return Strings::Categories::renameCategory();
}

void attach(QListWidget *list, std::function<bool(const QListWidgetItem *)> isCategory, std::function<void(QListWidgetItem *)> rename)
{
    new Hooks(std::move(isCategory), std::move(rename), list);
    static const bool installed = (QAccessible::installFactory(factory), true);
    (void)installed;
    leaveRowsAccessibleToOwnFactory(list);
    list->setProperty(kMarked, true);
    // An interface made before the list was marked is the plain list's: the next one asked for is ours.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(list);
        made && !dynamic_cast<DesignAccessibility::ListRowsAccessible *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace ostrel::NoteCategoryRowsAccessibility
