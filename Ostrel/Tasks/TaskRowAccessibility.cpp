/*
 * Gives assistive technology one interface per task list row, and one for each control that is
 * merely painted inside a row. attach stores a mark and the hooks on the list as dynamic
 * properties; the factory answers for marked lists alone and makes a TaskRowAccessible per row. A
 * row makes its part interfaces when a child is first asked for, keeps their ids and deletes them
 * with itself. The parts here keep no copy of row data: they read the item at each call and take
 * their rectangles from TaskRowDelegate, so they follow what is painted. Actions leave through the
 * item's check state, the list's itemClicked signal or a hook.
 */
#include "Ostrel/Tasks/TaskRowAccessibility.h"

#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/FocusGuardedList.h"
#include "Ostrel/Design/RowTitle.h"
#include "Ostrel/Tasks/TaskItemRoles.h"
#include "Ostrel/Tasks/TaskRowDelegate.h"
#include "Ostrel/Tasks/TasksPageSpec.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Tasks/TaskQuickAddTarget.h"

#include <QtCore/QPointer>
#include <QtGui/QAccessible>
#include <QtWidgets/QListWidget>

namespace ostrel::TaskRowAccessibility {

namespace {

// Dynamic property that attach sets to true and factory looks for; a list without it is left to
// other factories.
const char *const kAttached = "ostrel.taskRowAccessibility";

// Null gives false. The checkable flag is needed as well as the kind, and foldsSubtasks and
// showsInfo build on this test, so a task row that cannot be checked has no circle, info button or
// chevron here.
bool isTaskRow(const QListWidgetItem *row)
{
    return row && row->data(TaskItemRole::kind).toInt() == int(TaskColumnRow::Kind::task) && (row->flags() & Qt::ItemIsUserCheckable);
}

bool isSectionRow(const QListWidgetItem *row)
{
    if (!row)
        return false;
    const auto kind = TaskColumnRow::Kind(row->data(TaskItemRole::kind).toInt());
    return kind == TaskColumnRow::Kind::header || kind == TaskColumnRow::Kind::loadMore;
}

// A header that folds its section, or the row that loads more: the rows that act when pressed.
bool actsOnPress(const QListWidgetItem *row)
{
    // The role is tested for being set, not for being true: a folded section holds false and must
    // still act, while a header that does not fold holds nothing.
    return isSectionRow(row)
           && (row->data(TaskItemRole::kind).toInt() == int(TaskColumnRow::Kind::loadMore)
               || row->data(TaskRowDelegate::headerExpandedRole).isValid());
}

bool opensMeeting(const QListWidgetItem *row)
{
    // 2 is the value for which the delegate draws the button; 1 draws the meeting symbol alone.
    // The meeting id has to be set too, since doAction hands it to the hook.
    return isSectionRow(row) && row->data(TaskRowDelegate::headerMeetingRole).toInt() == 2
           && row->data(TaskItemRole::meeting).isValid();
}

// Dynamic property holding the RowHooks object, which carries all four hooks and not just the
// meeting one.
const char *const kOpenMeeting = "ostrel.taskRowHooks";

// What a meeting header's button and a row's chevron run, kept on the list.
class RowHooks : public QObject {
public:
    // attach passes the list as parent, so the hooks are deleted together with the list.
    RowHooks(QObject *parent, Hooks hooks) : QObject(parent), hooks(std::move(hooks)) {}
    Hooks hooks;
};

// Null for a null list or one without the property. The static_cast relies on the property holding
// nothing but the RowHooks that attach stores there, so no other kind of object may be put under
// this name.
const Hooks *hooksOf(const QListWidget *list)
{
    auto *held = list ? static_cast<RowHooks *>(list->property(kOpenMeeting).value<QObject *>()) : nullptr;
    return held ? &held->hooks : nullptr;
}

// A hidden accessory counts as none. childCount and child both ask here, so the number of children
// and the child handed out agree while the widget comes and goes.
QWidget *accessoryOf(const QListWidget *list, const QListWidgetItem *row)
{
    const Hooks *hooks = hooksOf(list);
    if (!isSectionRow(row) || !hooks || !hooks->headerAccessory)
        return nullptr;
    QWidget *widget = hooks->headerAccessory(row);
    return widget && widget->isVisible() ? widget : nullptr;
}

// The role being set says the row has a chevron at all; its value says whether the subtasks show.
bool foldsSubtasks(const QListWidgetItem *row)
{
    return isTaskRow(row) && row->data(TaskRowDelegate::subtasksShownRole).isValid();
}

// Item rectangles are in the viewport's coordinates, so the mapping starts from the viewport and
// not from the list. A fractional rectangle is first grown to the whole pixels around it.
QRect globalRect(QListWidget *list, const QRectF &local)
{
    const QRect r = local.toAlignedRect();
    return QRect(list->viewport()->mapToGlobal(r.topLeft()), r.size());
}

// A task row's completion circle.
class CompletionAccessible : public DesignAccessibility::ListRowPartAccessible {
public:
    using ListRowPartAccessible::ListRowPartAccessible;

    // Asked of the item afresh, so an interface a client still holds turns invalid when the row is
    // no longer a task.
    bool isValid() const override { return isTaskRow(item()); }
    QString text(QAccessible::Text t) const override
    {
        const QListWidgetItem *row = item();
        if (!row || t != QAccessible::Name)
            return {};
        const QString title = row->data(TaskItemRole::title).toString();
        // The name says what the action would do next, so it changes with the check state.
        return done(row) ? Strings::Tasks::reopenTaskTitle(title) : Strings::Tasks::completeTaskTitle(title);
    }
    QRect rect() const override
    {
        const QListWidgetItem *row = item();
        if (!row)
            return {};
        // The same rectangle the delegate paints the box in and tests clicks against.
        return globalRect(list(), TaskRowDelegate::checkboxRect(QRectF(list()->visualItemRect(row)), row->data(TaskItemRole::depth).toInt()));
    }
    QAccessible::Role role() const override { return QAccessible::CheckBox; }
    QAccessible::State state() const override
    {
        QAccessible::State s = ListRowPartAccessible::state();
        const QListWidgetItem *row = item();
        if (!row)
            return s;
        s.checkable = true;
        s.checked = done(row);
        return s;
    }
    QStringList actionNames() const override
    {
        return isTaskRow(item()) ? withFocusAction({QAccessibleActionInterface::toggleAction()}) : QStringList{};
    }
    void doAction(const QString &name) override
    {
        QListWidgetItem *row = item();
        if (!isTaskRow(row) || tookFocus(name) || name != QAccessibleActionInterface::toggleAction())
            return;
        // Changing the check state makes the list emit itemChanged, and the connection made in
        // attach then announces the new state; nothing needs announcing here.
        row->setCheckState(done(row) ? Qt::Unchecked : Qt::Checked);
    }
    QStringList keyBindingsForAction(const QString &name) const override
    {
        return name == QAccessibleActionInterface::toggleAction() ? QStringList{QStringLiteral("Space")} : QStringList{};
    }

private:
    static bool done(const QListWidgetItem *row) { return row->checkState() == Qt::Checked; }
};

// A meeting group header's "Open meeting" button.
class OpenMeetingAccessible : public DesignAccessibility::ListRowPartAccessible {
public:
    using ListRowPartAccessible::ListRowPartAccessible;

    bool isValid() const override { return opensMeeting(item()); }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name || t == QAccessible::Help ? Strings::Tasks::openMeeting() : QString();
    }
    QRect rect() const override
    {
        const QListWidgetItem *row = item();
        return row ? globalRect(list(), TaskRowDelegate::openMeetingRect(QRectF(list()->visualItemRect(row)))) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QStringList actionNames() const override { return opensMeeting(item()) ? withFocusAction({pressAction()}) : QStringList{}; }
    void doAction(const QString &name) override
    {
        const QListWidgetItem *row = item();
        // The row is tested again, as it may have changed since the client read the action names.
        if (!opensMeeting(row) || tookFocus(name) || name != pressAction())
            return;
        // A hook may be left empty, and calling an empty std::function throws, so both the holder
        // and the function are tested.
        if (const Hooks *hooks = hooksOf(list()); hooks && hooks->openMeeting)
            hooks->openMeeting(row->data(TaskItemRole::meeting).toString());
    }
};

// The same two conditions as TaskRowDelegate::infoMarks: the button exists just when a flag or a
// clip is painted. Change both together.
bool showsInfo(const QListWidgetItem *row)
{
    return isTaskRow(row) && (row->data(TaskRowDelegate::priorityRole).toLongLong() > 0 || row->data(TaskRowDelegate::attachmentRole).toBool());
}

// A task row's info button (its priority flag and attachment clip), which opens the task.
class InfoAccessible : public DesignAccessibility::ListRowPartAccessible {
public:
    using ListRowPartAccessible::ListRowPartAccessible;

    bool isValid() const override { return showsInfo(item()); }
    QString text(QAccessible::Text t) const override
    {
        const QListWidgetItem *row = item();
        if (!showsInfo(row))
            return {};
        if (t == QAccessible::Name)
            return Strings::Tasks::openTaskTitle(row->data(TaskItemRole::title).toString());
        if (t != QAccessible::Description)
            return {};
        // What the marks say: the priority's name, and that the notes carry attachments.
        QStringList marks;
        // A row with both marks reads as two parts with a comma between them; a single mark stands
        // alone.
        if (const std::int64_t priority = row->data(TaskRowDelegate::priorityRole).toLongLong(); priority > 0)
            marks << Strings::Tasks::priorityText(priorityName(priority));
        if (row->data(TaskRowDelegate::attachmentRole).toBool())
            marks << Strings::Common::hasAttachments();
        return marks.join(QStringLiteral(", "));
    }
    QRect rect() const override
    {
        const QListWidgetItem *row = item();
        // infoMarks takes a model index, so one is built from this part's row number. The marks
        // set the width: 11 for one, 32 for both.
        return row ? globalRect(list(), TaskRowDelegate::infoRect(QRectF(list()->visualItemRect(row)), row->data(TaskItemRole::depth).toInt(),
                                                                  TaskRowDelegate::infoMarks(list()->model()->index(index(), 0))))
                   : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QStringList actionNames() const override { return showsInfo(item()) ? withFocusAction({pressAction()}) : QStringList{}; }
    void doAction(const QString &name) override
    {
        const QListWidgetItem *row = item();
        if (!showsInfo(row) || tookFocus(name) || name != pressAction())
            return;
        if (const Hooks *hooks = hooksOf(list()); hooks && hooks->openTask)
            hooks->openTask(row->data(TaskItemRole::task).toString());
    }
};

// A task row's chevron that folds its subtasks away and back.
class DisclosureAccessible : public DesignAccessibility::ListRowPartAccessible {
public:
    using ListRowPartAccessible::ListRowPartAccessible;

    bool isValid() const override { return foldsSubtasks(item()); }
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !foldsSubtasks(item()))
            return {};
        return shown() ? Strings::Tasks::collapseSubtasks() : Strings::Tasks::expandSubtasks();
    }
    QRect rect() const override
    {
        const QListWidgetItem *row = item();
        return row ? globalRect(list(), TaskRowDelegate::disclosureRect(QRectF(list()->visualItemRect(row)), row->data(TaskItemRole::depth).toInt()))
                   : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State s = ListRowPartAccessible::state();
        s.expandable = true;
        s.expanded = shown();
        // Kept the opposite of expanded, so a client sees exactly one of the two.
        s.collapsed = !s.expanded;
        return s;
    }
    QStringList actionNames() const override { return foldsSubtasks(item()) ? withFocusAction({pressAction()}) : QStringList{}; }
    void doAction(const QString &name) override
    {
        const QListWidgetItem *row = item();
        if (!foldsSubtasks(row) || tookFocus(name) || name != pressAction())
            return;
        // The current state is passed as the wanted fold: subtasks that show (true) are to be
        // folded, hidden ones (false) unfolded.
        if (const Hooks *hooks = hooksOf(list()); hooks && hooks->setSubtasksFolded)
            hooks->setSubtasksFolded(row->data(TaskItemRole::task).toString(), shown());
    }

private:
    bool shown() const
    {
        const QListWidgetItem *row = item();
        return row && row->data(TaskRowDelegate::subtasksShownRole).toBool();
    }
};

// A task row, with its completion circle as its one child; a section's header, expandable when it
// folds its rows, with a meeting's "Open meeting" button as its child.
class TaskRowAccessible : public DesignAccessibility::ListRowAccessible {
public:
    using ListRowAccessible::ListRowAccessible;

    // While its title is edited in place the row is named by the title being typed (a new row's
    // stored title is empty), never by its metadata alone.
    QString text(QAccessible::Text t) const override
    {
        const QListWidgetItem *row = item();
        if (t != QAccessible::Name || !isTaskRow(row))
            return ListRowAccessible::text(t);
        const QString stored = row->data(TaskItemRole::title).toString();
        QString title = stored;
        // The const_cast is there because itemWidget takes a non-const item; the item is not
        // changed.
        if (auto *editor = qobject_cast<RowTitle *>(list()->itemWidget(const_cast<QListWidgetItem *>(row))))
            title = editor->toPlainText();
        // A title of nothing but spaces counts as empty.
        if (title.trimmed().isEmpty())
            title = Strings::Tasks::untitled();
        const QString summary = row->text();
        // The stored title at the start of the row's text is swapped for the current one. With
        // "Buy milk" stored, "Buy milk, Due Today" as the row's text and "Buy oat milk" typed, the
        // name is "Buy oat milk, Due Today". An empty stored title matches any text, so the whole
        // text is appended; a text that does not begin with the stored title adds nothing.
        return title + (summary.startsWith(stored) ? summary.mid(stored.size()) : QString());
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = ListRowAccessible::state();
        const QListWidgetItem *row = item();
        if (foldsSubtasks(row)) {
            s.expandable = true;
            s.expanded = row->data(TaskRowDelegate::subtasksShownRole).toBool();
            s.collapsed = !s.expanded;
        }
        if (!isSectionRow(row))
            return s;
        // Replaces what the base class said about focus: a header that does nothing when pressed
        // is not offered as focusable.
        s.focusable = actsOnPress(row);
        s.focused = s.focusable && list()->hasFocus() && list()->currentItem() == row;
        if (const QVariant expanded = row->data(TaskRowDelegate::headerExpandedRole); expanded.isValid()) {
            s.expandable = true;
            s.expanded = expanded.toBool();
            s.collapsed = !s.expanded;
        }
        return s;
    }
    QStringList actionNames() const override
    {
        const QListWidgetItem *row = item();
        if (isSectionRow(row))
            return actsOnPress(row) ? QStringList{pressAction()} : QStringList{};
        return ListRowAccessible::actionNames();
    }
    void doAction(const QString &name) override
    {
        QListWidgetItem *row = item();
        if (!isSectionRow(row)) {
            ListRowAccessible::doAction(name);
            return;
        }
        if (name != pressAction() || !actsOnPress(row))
            return;
        // NoUpdate moves the current row without touching the selection. The signal comes last
        // because a slot may rebuild the list, after which the row pointer must not be used.
        list()->setCurrentItem(row, QItemSelectionModel::NoUpdate);
        Q_EMIT list()->itemClicked(row);
    }
    // Has to agree with child below. A task row with a flag and subtasks has 1 + 1 + 1 = 3
    // children; a header has at most one, even if it has both a meeting button and an accessory,
    // and child then hands out the button.
    int childCount() const override
    {
        if (isTaskRow(item()))
            return 1 + (showsInfo(item()) ? 1 : 0) + (foldsSubtasks(item()) ? 1 : 0);
        return opensMeeting(item()) || accessoryOf(list(), item()) ? 1 : 0;
    }
    // A task row's children: its completion circle, then its info button, then its chevron.
    QAccessibleInterface *child(int index) const override
    {
        const int info = showsInfo(item()) ? 1 : -1;
        if (index == info) {
            // Registering gives the interface to Qt's cache and returns its id; 0 means not made
            // yet. Later calls get the same object back, which indexOfChild needs, as it compares
            // pointers.
            if (!m_info)
                m_info = QAccessible::registerAccessibleInterface(new InfoAccessible(list(), this->index()));
            return QAccessible::accessibleInterface(m_info);
        }
        // The chevron comes last, so its index is 2 beside an info button and 1 without one.
        if (foldsSubtasks(item()) && index == (info > 0 ? 2 : 1)) {
            if (!m_disclosure)
                m_disclosure = QAccessible::registerAccessibleInterface(new DisclosureAccessible(list(), this->index()));
            return QAccessible::accessibleInterface(m_disclosure);
        }
        if (index != 0)
            return nullptr;
        if (isTaskRow(item())) {
            if (!m_completion)
                m_completion = QAccessible::registerAccessibleInterface(new CompletionAccessible(list(), this->index()));
            return QAccessible::accessibleInterface(m_completion);
        }
        if (opensMeeting(item())) {
            if (!m_openMeeting)
                m_openMeeting = QAccessible::registerAccessibleInterface(new OpenMeetingAccessible(list(), this->index()));
            return QAccessible::accessibleInterface(m_openMeeting);
        }
        // The accessory is a real widget with an interface of its own, so no id is kept for it and
        // the destructor leaves it alone.
        if (QWidget *accessory = accessoryOf(list(), item()))
            return QAccessible::queryAccessibleInterface(accessory);
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Asking for child(i) may create parts that no client has requested yet.
        for (int i = 0; child && i < childCount(); ++i)
            if (child == this->child(i))
                return i;
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // x and y are screen coordinates, as the parts' rectangles are.
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface *part = child(i); part && part->rect().contains(x, y))
                return part;
        return nullptr;
    }
    // The cache owns the parts, so they would outlive the row unless deleted here by id.
    ~TaskRowAccessible() override
    {
        if (m_completion)
            QAccessible::deleteAccessibleInterface(m_completion);
        if (m_openMeeting)
            QAccessible::deleteAccessibleInterface(m_openMeeting);
        if (m_disclosure)
            QAccessible::deleteAccessibleInterface(m_disclosure);
        if (m_info)
            QAccessible::deleteAccessibleInterface(m_info);
    }

private:
    // Mutable because child is const and yet fills these in on first use.
    mutable QAccessible::Id m_completion = 0;
    mutable QAccessible::Id m_openMeeting = 0;
    mutable QAccessible::Id m_disclosure = 0;
    mutable QAccessible::Id m_info = 0;
};

// Qt offers each object that needs an interface to the installed factories; returning null passes
// the object on to the next one.
QAccessibleInterface *factory(const QString &, QObject *object)
{
    auto *list = qobject_cast<QListWidget *>(object);
    if (!list || !list->property(kAttached).toBool())
        return nullptr;
    return new DesignAccessibility::ListRowsAccessible(list, [](QListWidget *l, int index) { return new TaskRowAccessible(l, index); });
}

} // namespace

QString priorityName(std::int64_t priority)
{
    return title(taskPriorityLevel(priority).value_or(TaskPriorityLevel::none));
}

// To be called once per list, which must not be null: a second call would connect itemChanged
// again and announce each toggle twice.
void attach(QListWidget *list, Hooks hooks)
{
    // A static local is initialised once, so the factory is installed once however many lists are
    // attached. The comma expression turns the void call into a value.
    static const bool installed = (QAccessible::installFactory(factory), true);
    (void)installed;
    leaveRowsAccessibleToOwnFactory(list);
    // Both properties are set before the plain interface is dropped, so that an interface asked
    // for afterwards passes the factory's test and finds its hooks.
    list->setProperty(kAttached, true);
    list->setProperty(kOpenMeeting, QVariant::fromValue<QObject *>(new RowHooks(list, std::move(hooks))));
    DesignAccessibility::dropPlainListInterface(list);
    // A toggle says the circle's new state at once (the row is drawn again later).
    QObject::connect(list, &QListWidget::itemChanged, list, [list](QListWidgetItem *row) {
        if (!QAccessible::isActive() || !isTaskRow(row))
            return;
        QAccessibleInterface *listInterface = QAccessible::queryAccessibleInterface(list);
        QAccessibleInterface *rowInterface = listInterface ? listInterface->child(list->row(row)) : nullptr;
        // Child 0 of a task row is its completion circle, whatever other parts the row has.
        QAccessibleInterface *circle = rowInterface ? rowInterface->child(0) : nullptr;
        if (!circle)
            return;
        QAccessible::State changed;
        // The event's state marks which flags changed, not their new values: checked is set here
        // for unticking too, and the client reads the result from state().
        changed.checked = true;
        QAccessibleStateChangeEvent event(circle, changed);
        QAccessible::updateAccessibility(&event);
    });
}

} // namespace ostrel::TaskRowAccessibility
