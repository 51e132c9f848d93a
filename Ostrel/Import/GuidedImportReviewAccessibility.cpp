/*
 * Gives a review list's painted rows an interface for assistive technology: an interactive entry
 * becomes a check box, with its preview button as a child. attach stores the host's hooks on the
 * list, and the factory then builds row interfaces for lists that carry them. Rows keep no copy of
 * their entry; each query goes through entryAt to the host's rowAt, so answers follow the current
 * data. Actions go back through the toggle and preview hooks.
 */
#include "Ostrel/Import/GuidedImportReviewAccessibility.h"

#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/FocusGuardedList.h"

#include <QtCore/QPointer>
#include <QtGui/QAccessible>
#include <QtWidgets/QListWidget>

namespace ostrel::GuidedImportReviewAccessibility {

namespace {

// The dynamic property that holds the hooks. Its presence is also what marks a list as one for
// this factory.
const char *const kAttached = "ostrel.importReviewAccessibility";

// A QObject so that a QVariant can carry it as a pointer, and a child of the list so that it is
// deleted along with it.
class HeldHooks : public QObject {
public:
    HeldHooks(QObject *parent, Hooks hooks) : QObject(parent), hooks(std::move(hooks)) {}
    Hooks hooks;
};

// The cast relies on attach storing nothing but a HeldHooks under this property. A null list, or
// one never attached, gives null.
const Hooks *hooksOf(const QListWidget *list)
{
    auto *held = list ? static_cast<HeldHooks *>(list->property(kAttached).value<QObject *>()) : nullptr;
    return held ? &held->hooks : nullptr;
}

// The range check lets an interface outlive its row: with 5 rows, index 5 or -1 gives no entry and
// the hook is not called.
std::optional<GuidedImportReviewRow> entryAt(const QListWidget *list, int row)
{
    const Hooks *hooks = hooksOf(list);
    return hooks && hooks->rowAt && list && row >= 0 && row < list->count() ? hooks->rowAt(row) : std::nullopt;
}

// The preview button of a row the real button is not on.
class PreviewAccessible : public PaintedItemAccessible {
public:
    PreviewAccessible(QListWidget *list, int index) : PaintedItemAccessible(list), m_list(list), m_index(index) {}

    bool isValid() const override { return entryAt(m_list, m_index).has_value(); }
    QAccessibleInterface *parent() const override
    {
        QAccessibleInterface *listInterface = m_list ? QAccessible::queryAccessibleInterface(m_list) : nullptr;
        return listInterface ? listInterface->child(m_index) : nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        const std::optional<GuidedImportReviewRow> row = entryAt(m_list, m_index);
        return row && (t == QAccessible::Name || t == QAccessible::Help) ? row->previewHelp : QString();
    }
    QRect rect() const override
    {
        const Hooks *hooks = hooksOf(m_list);
        if (!hooks || !hooks->previewRect || !isValid())
            return {};
        const QRect r = hooks->previewRect(m_index);
        // The hook's rectangle is in viewport coordinates, while accessibility wants screen
        // coordinates. Only the corner is mapped; the size stays the same.
        return QRect(m_list->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invisible = !m_list || !m_list->isVisible();
        return s;
    }
    QStringList actionNames() const override { return isValid() ? QStringList{pressAction()} : QStringList{}; }
    void doAction(const QString &name) override
    {
        const Hooks *hooks = hooksOf(m_list);
        // isValid() is true only when the list has hooks, so it must be tested before hooks is
        // dereferenced.
        if (name == pressAction() && isValid() && hooks->preview)
            hooks->preview(m_index);
    }

private:
    // Turns null when the list is destroyed, and the methods above then give empty answers.
    QPointer<QListWidget> m_list;
    int m_index;
};

class ReviewRowAccessible : public DesignAccessibility::ListRowAccessible {
public:
    using ListRowAccessible::ListRowAccessible;

    ~ReviewRowAccessible() override
    {
        // child() registered this interface and the row keeps only its id, so the row has to
        // remove it; otherwise it would stay registered after the row is gone.
        if (m_preview)
            QAccessible::deleteAccessibleInterface(m_preview);
    }

    QAccessible::Role role() const override
    {
        const std::optional<GuidedImportReviewRow> row = entry();
        return row && row->interactive ? QAccessible::CheckBox : QAccessible::ListItem;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = ListRowAccessible::state();
        if (const std::optional<GuidedImportReviewRow> row = entry(); row && row->interactive) {
            s.checkable = true;
            s.checked = row->included;
            s.disabled = !row->enabled;
        }
        return s;
    }
    QStringList actionNames() const override
    {
        if (const std::optional<GuidedImportReviewRow> row = entry(); row && row->interactive)
            return row->enabled ? QStringList{toggleAction(), pressAction()} : QStringList{};
        return ListRowAccessible::actionNames();
    }
    void doAction(const QString &name) override
    {
        const std::optional<GuidedImportReviewRow> row = entry();
        if (!row || !row->interactive) {
            ListRowAccessible::doAction(name);
            return;
        }
        const Hooks *hooks = hooksOf(list());
        // No null check on hooks is needed, as an entry is only ever found through them. A
        // disabled row ignores the action even if a tool asks for it.
        if (row->enabled && (name == toggleAction() || name == pressAction()) && hooks->toggle)
            hooks->toggle(index());
    }
    QStringList keyBindingsForAction(const QString &name) const override
    {
        return name == toggleAction() ? QStringList{QStringLiteral("Space")} : QStringList{};
    }

    int childCount() const override { return childWidget() || entry() ? 1 : 0; }
    QAccessibleInterface *child(int at) const override
    {
        if (at != 0)
            return nullptr;
        if (QWidget *real = childWidget())
            return QAccessible::queryAccessibleInterface(real);
        if (!entry())
            return nullptr;
        if (!m_preview)
            m_preview = QAccessible::registerAccessibleInterface(new PreviewAccessible(list(), index()));
        return QAccessible::accessibleInterface(m_preview);
    }
    int indexOfChild(const QAccessibleInterface *child) const override { return child && child == this->child(0) ? 0 : -1; }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        QAccessibleInterface *part = child(0);
        return part && part->rect().contains(x, y) ? part : nullptr;
    }

private:
    std::optional<GuidedImportReviewRow> entry() const { return entryAt(list(), index()); }
    // A real control in the row: the preview button on the current entry, the heading's disclosure.
    QWidget *childWidget() const
    {
        QListWidgetItem *row = item();
        if (!row)
            return nullptr;
        // A row with a widget of its own is answered from that widget alone: its first descendant
        // that takes Tab, or none. The shared preview button is not considered for it.
        if (QWidget *holder = list()->itemWidget(row)) {
            for (QWidget *w : holder->findChildren<QWidget *>())
                if (w->focusPolicy() & Qt::TabFocus)
                    return w;
            return nullptr;
        }
        const Hooks *hooks = hooksOf(list());
        QWidget *button = hooks && hooks->previewButton && list()->currentItem() == row ? hooks->previewButton() : nullptr;
        // isHidden looks at the button's own state, so a button whose window is not showing still
        // counts as present.
        return button && !button->isHidden() ? button : nullptr;
    }

    mutable QAccessible::Id m_preview = 0;
};

// Goes by the object and not by the class name. Lists without hooks get null, which leaves them to
// the other factories.
QAccessibleInterface *factory(const QString &, QObject *object)
{
    auto *list = qobject_cast<QListWidget *>(object);
    if (!list || !hooksOf(list))
        return nullptr;
    return new DesignAccessibility::ListRowsAccessible(list, [](QListWidget *l, int index) { return new ReviewRowAccessible(l, index); });
}

} // namespace

void attach(QListWidget *list, Hooks hooks)
{
    static const bool installed = (QAccessible::installFactory(factory), true);
    (void)installed;
    leaveRowsAccessibleToOwnFactory(list);
    // The factory turns down a list without this property, so it must be set before the list's
    // interface is asked for again.
    list->setProperty(kAttached, QVariant::fromValue<QObject *>(new HeldHooks(list, std::move(hooks))));
    DesignAccessibility::dropPlainListInterface(list);
}

void checkedChanged(QListWidget *list, int row)
{
    DesignAccessibility::announceRowChecked(list, row);
}

} // namespace ostrel::GuidedImportReviewAccessibility
