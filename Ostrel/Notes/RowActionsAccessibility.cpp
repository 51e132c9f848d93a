/*
 * Attaching stores the callbacks in a child object of the list and marks the list with a property.
 * When Qt asks for an accessible interface, the factory answers for marked lists only and builds a
 * RowAccessible for each row asked for. A row keeps no copy of the callbacks: it finds them
 * through its list on each call, so titles are as current as the owner's answer.
 */
#include "Ostrel/Notes/RowActionsAccessibility.h"

#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/FocusGuardedList.h"

#include <QtGui/QAccessible>
#include <QtWidgets/QListWidget>

namespace ostrel::RowActionsAccessibility {

namespace {

const char *const kMarked = "ostrel.rowActions";

// What the rows ask of their list's owner, kept on the list.
class Hooks : public QObject {
public:
    // Parented to the list, which therefore owns the callbacks and frees them with itself.
    Hooks(std::function<QString(const QListWidgetItem *)> actionTitle, std::function<void(QListWidgetItem *)> run,
          QStringList keys, QObject *parent)
        : QObject(parent), actionTitle(std::move(actionTitle)), run(std::move(run)), keys(std::move(keys))
    {
        // Rows find this object by its name, so it must be set before any of them looks.
        setObjectName(name());
    }
    static QString name() { return QStringLiteral("ostrel.rowActionHooks"); }
    std::function<QString(const QListWidgetItem *)> actionTitle;
    std::function<void(QListWidgetItem *)> run;
    QStringList keys;
};

class RowAccessible : public DesignAccessibility::ListRowAccessible {
public:
    using ListRowAccessible::ListRowAccessible;

    QStringList actionNames() const override
    {
        QStringList names = ListRowAccessible::actionNames();
        if (const QString title = ownTitle(); !title.isEmpty())
            names << title;
        return names;
    }
    void doAction(const QString &name) override
    {
        // The title is asked for again here, not remembered from actionNames. If it went from A to
        // B in between, a request for A goes to the base class.
        const QString title = ownTitle();
        if (title.isEmpty() || name != title) {
            ListRowAccessible::doAction(name);
            return;
        }
        Hooks *found = hooks();
        // A non-empty title already proves that the list and the row exist, because ownTitle needs
        // both.
        if (found && found->run && list()->isEnabled())
            found->run(item());
    }
    QStringList keyBindingsForAction(const QString &name) const override
    {
        const QString title = ownTitle();
        const Hooks *found = hooks();
        if (!title.isEmpty() && name == title && found && !found->keys.isEmpty())
            return found->keys;
        return ListRowAccessible::keyBindingsForAction(name);
    }

private:
    Hooks *hooks() const
    {
        // Hooks declares no Q_OBJECT, so it is searched for as a plain QObject and then cast with
        // dynamic_cast; qobject_cast would not compile for it.
        return list() ? dynamic_cast<Hooks *>(list()->findChild<QObject *>(Hooks::name(), Qt::FindDirectChildrenOnly)) : nullptr;
    }
    QString ownTitle() const
    {
        const QListWidgetItem *row = item();
        const Hooks *found = hooks();
        return row && found && found->actionTitle ? found->actionTitle(row) : QString();
    }
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    // Returning null leaves the object to other factories. The mark and the type decide, so the
    // class name is not needed, and the type check makes the static_cast below valid.
    if (!object || !object->property(kMarked).toBool() || !qobject_cast<QListWidget *>(object))
        return nullptr;
    (void)className;
    return new DesignAccessibility::ListRowsAccessible(static_cast<QListWidget *>(object),
                                                      [](QListWidget *list, int index) { return new RowAccessible(list, index); });
}

} // namespace

void attach(QListWidget *list, std::function<QString(const QListWidgetItem *)> actionTitle,
            std::function<void(QListWidgetItem *)> run, QStringList keys)
{
    new Hooks(std::move(actionTitle), std::move(run), std::move(keys), list);
    // Factories serve the whole process, so the static installs this one at the first attach and
    // later lists share it.
    static const bool installed = (QAccessible::installFactory(factory), true);
    (void)installed;
    leaveRowsAccessibleToOwnFactory(list);
    list->setProperty(kMarked, true);
    // Comes last, so that an interface built afterwards finds the hooks, the factory and the mark
    // in place.
    DesignAccessibility::dropPlainListInterface(list);
}

} // namespace ostrel::RowActionsAccessibility
