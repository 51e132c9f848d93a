/*
 * Gives marked list widgets an accessible interface whose rows act as check boxes. attach installs
 * one factory for the process and marks the list with a property; the factory answers only for
 * marked lists and builds a row object per index. Rows hold no choice of their own: they read and
 * write the item's check state.
 */
#include "Ostrel/Import/GuidedImportChoiceAccessibility.h"

#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/FocusGuardedList.h"

#include <QtGui/QAccessible>
#include <QtWidgets/QListWidget>

namespace ostrel::GuidedImportChoiceAccessibility {

namespace {

// The property that tells the factory a list was attached; other list widgets go without it and
// are declined.
const char *const kAttached = "ostrel.importChoiceAccessibility";

class ChoiceRowAccessible : public DesignAccessibility::ListRowAccessible {
public:
    using ListRowAccessible::ListRowAccessible;

    QAccessible::Role role() const override { return QAccessible::CheckBox; }
    QString text(QAccessible::Text t) const override
    {
        // The row's description is offered as its value too, so a reader that asks only for the
        // value still gets it.
        if (t == QAccessible::Value)
            return ListRowAccessible::text(QAccessible::Description);
        return ListRowAccessible::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = ListRowAccessible::state();
        const QListWidgetItem *row = item();
        if (!row)
            return s;
        s.checkable = true;
        s.checked = row->checkState() == Qt::Checked;
        s.disabled = !enabled();
        s.focusable = !s.disabled;
        return s;
    }
    QStringList actionNames() const override
    {
        return enabled() ? QStringList{toggleAction(), pressAction()} : QStringList{};
    }
    void doAction(const QString &name) override
    {
        // Either action flips the choice, whatever state was asked for.
        QListWidgetItem *row = item();
        if (!row || !enabled() || (name != toggleAction() && name != pressAction()))
            return;
        // Written to the item itself, so the list's own change signal fires as for any other
        // change of the check state.
        row->setCheckState(row->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
    QStringList keyBindingsForAction(const QString &name) const override
    {
        return name == toggleAction() ? QStringList{QStringLiteral("Space")} : QStringList{};
    }

private:
    // Needs the item to exist, the list to be enabled, and the item to be both enabled and
    // checkable. State, action names and doAction all go by this one test, so a row never offers
    // an action it would refuse.
    bool enabled() const
    {
        const QListWidgetItem *row = item();
        return row && list()->isEnabled() && row->flags().testFlag(Qt::ItemIsEnabled) && row->flags().testFlag(Qt::ItemIsUserCheckable);
    }
};

QAccessibleInterface *factory(const QString &, QObject *object)
{
    // Returning null leaves the object to the other factories.
    auto *list = qobject_cast<QListWidget *>(object);
    if (!list || !list->property(kAttached).toBool())
        return nullptr;
    return new DesignAccessibility::ListRowsAccessible(list, [](QListWidget *l, int index) { return new ChoiceRowAccessible(l, index); });
}

} // namespace

void attach(QListWidget *list)
{
    // A function's static is initialised once, so attaching several lists still installs the
    // factory a single time.
    static const bool installed = (QAccessible::installFactory(factory), true);
    (void)installed;
    // The mark is set before the plain interface is dropped, so that an interface asked for
    // afterwards comes from the factory above.
    leaveRowsAccessibleToOwnFactory(list);
    list->setProperty(kAttached, true);
    DesignAccessibility::dropPlainListInterface(list);
}

void checkedChanged(QListWidget *list, int row)
{
    DesignAccessibility::announceRowChecked(list, row);
}

} // namespace ostrel::GuidedImportChoiceAccessibility
