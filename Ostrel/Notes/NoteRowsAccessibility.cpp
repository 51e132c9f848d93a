#include "Ostrel/Notes/NoteRowsAccessibility.h"

#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/FocusGuardedList.h"

#include <QtGui/QAccessible>
#include <QtWidgets/QListWidget>

namespace ostrel::NoteRowsAccessibility {

namespace {

const char *const kMarked = "ostrel.noteRows";

class Hooks : public QObject {
public:
    Hooks(std::function<QString(const QListWidgetItem *)> actionTitle, std::function<void(QListWidgetItem *)> run, QObject *parent)
        : QObject(parent), actionTitle(std::move(actionTitle)), run(std::move(run))
    {
        setObjectName(name());
    }
    static QString name() { return QStringLiteral("ostrel.noteRowHooks"); }
    std::function<QString(const QListWidgetItem *)> actionTitle;
    std::function<void(QListWidgetItem *)> run;
};

class NoteRowAccessible : public DesignAccessibility::ListRowAccessible {
public:
    using ListRowAccessible::ListRowAccessible;

    QStringList actionNames() const override
    {
        QStringList names = ListRowAccessible::actionNames();
        if (const QString title = swipeTitle(); !title.isEmpty())
            names << title;
        return names;
    }
    void doAction(const QString &name) override
    {
        const QString title = swipeTitle();
        if (title.isEmpty() || name != title) {
            ListRowAccessible::doAction(name);
            return;
        }
        Hooks *found = hooks();
        if (found && found->run && list()->isEnabled())
            found->run(item());
    }

private:
    Hooks *hooks() const
    {
        return list() ? dynamic_cast<Hooks *>(list()->findChild<QObject *>(Hooks::name(), Qt::FindDirectChildrenOnly)) : nullptr;
    }
    QString swipeTitle() const
    {
        const QListWidgetItem *row = item();
        const Hooks *found = hooks();
        return row && found && found->actionTitle ? found->actionTitle(row) : QString();
    }
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (!object || !object->property(kMarked).toBool() || !qobject_cast<QListWidget *>(object))
        return nullptr;
    (void)className;
    return new DesignAccessibility::ListRowsAccessible(static_cast<QListWidget *>(object),
                                                      [](QListWidget *list, int index) { return new NoteRowAccessible(list, index); });
}

} // namespace

void attach(QListWidget *list, std::function<QString(const QListWidgetItem *)> actionTitle, std::function<void(QListWidgetItem *)> run)
{
    new Hooks(std::move(actionTitle), std::move(run), list);
    static const bool installed = (QAccessible::installFactory(factory), true);
    (void)installed;
    leaveRowsAccessibleToOwnFactory(list);
    list->setProperty(kMarked, true);
    // An interface made before the list was marked is another factory's: the next one asked for is ours.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(list);
        made && !dynamic_cast<DesignAccessibility::ListRowsAccessible *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace ostrel::NoteRowsAccessibility
