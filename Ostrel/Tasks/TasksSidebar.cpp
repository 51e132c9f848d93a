#include "Ostrel/Tasks/TasksSidebar.h"

#include <optional>

#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/FocusGuardedList.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/Motion.h"
#include "Ostrel/Shell/WindowRegions.h"

#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/OrganizerOrdering.h"
#include "Ostrel/Design/OrganizerSortMenu.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/SessionScroll.h"
#include "Ostrel/Design/SidebarRowDelegate.h"
#include "Ostrel/Tasks/OrganizerRenameField.h"
#include "Ostrel/Tasks/OrganizerRowRename.h"
#include "Ostrel/Tasks/TaskItemRoles.h"
#include "Ostrel/Tasks/TaskRowList.h"
#include "Ostrel/Tasks/TaskSidebarAccessibility.h"
#include "Ostrel/Tasks/TasksPageModel.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Sync/OpHub.h"
#include "OstrelKit/Tasks/TaskTagName.h"

#include <QtCore/QMimeData>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>

#include <algorithm>

namespace ostrel {

TasksSidebar::TasksSidebar(TasksPageModel *model, UserDefaults *defaults, QWidget *parent)
    : OrganizerDragList(parent), m_model(model)
{
    setObjectName(QStringLiteral("tasks.sidebar"));
    WindowRegions::mark(this, WindowRegions::Region::sidebar);
    // The person's lists and the tags are organizer rows: dragged onto each other to order them.
    if (defaults) {
        m_organizer = new OrganizerPreferences(*defaults, [] { return OpHub::currentAccountScope(); }, this);
        connect(m_organizer, &OrganizerPreferences::changed, this, &TasksSidebar::renderRequested);
    }
    organizerRow = [this](QListWidgetItem *item) -> std::optional<OrganizerDragConfiguration> {
        if (!m_organizer || !item->data(TaskItemRole::reorders).toBool() || !(item->flags() & Qt::ItemIsEnabled))
            return std::nullopt;
        const auto kind = TasksSidebarRow::Kind(item->data(TaskItemRole::kind).toInt());
        QString list;
        QString id;
        if (kind == TasksSidebarRow::Kind::list) {
            list = QString::fromLatin1(TasksPageSpecs::kListsOrganizer);
            id = QString::number(item->data(TaskItemRole::list).toLongLong());
        } else if (kind == TasksSidebarRow::Kind::tag) {
            list = QString::fromLatin1(TasksPageSpecs::kTagsOrganizer);
            id = item->data(TaskItemRole::tag).toString();
        } else {
            return std::nullopt;
        }
        const QString key = m_organizer->storageKey(list);
        return OrganizerDragConfiguration{key, list, id, item->data(Qt::AccessibleTextRole).toString(),
                                          [this, list, key, id](const QString &moved, bool after) {
                                              const auto items = list == QLatin1String(TasksPageSpecs::kListsOrganizer)
                                                  ? TasksPageSpecs::listOrganizerItems(*m_model)
                                                  : TasksPageSpecs::tagOrganizerItems(*m_model);
                                              m_organizer->moveDropped(moved, after, list, key, m_undo, id, items);
                                          }};
    };
    // Rows with their symbols and padding, no wider than the list: a long name ends in an
    // ellipsis instead of pushing the section headers' buttons out of sight.
    setItemDelegate(new SidebarRowDelegate(this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Rows rename in fields of their own (double click, Return, the menu), not the view's editor.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMinimumWidth(188);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->installEventFilter(this);
    m_scroll = new SessionScrollMarker(this, SessionScrollMemory::shared());
    TaskSidebarAccessibility::attach(this, TaskItemRole::kind, int(TasksSidebarRow::Kind::list), [this](QListWidgetItem *item) { startRowRename(item); });
    // Read as the sidebar's heading says; named only now, as naming makes the list's accessible
    // object and it must be the one attached above.
    setAccessibleName(Strings::Tasks::tasks());
    connect(this, &QListWidget::itemClicked, this, &TasksSidebar::activate);
    // The arrow keys and typing a row's first letters choose it; the view's own moves of its
    // current row (on focus, after a rebuild) choose nothing.
    installEventFilter(this);
    connect(this, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        if (m_keyChoosing && item && (item->flags() & Qt::ItemIsSelectable))
            activate(item);
    });
    connect(this, &QListWidget::customContextMenuRequested, this, &TasksSidebar::showMenu);
    // A renamed tag keeps its place among the tags, from the moment the change is taken.
    connect(&m_model->listEditing(), &TaskListEditing::tagChanged, this, [this](const QString &from, const std::optional<QString> &to) {
        if (m_organizer)
            m_organizer->replaceID(from, to, QString::fromLatin1(TasksPageSpecs::kTagsOrganizer));
    });
}

namespace {

// The row's count after its title: in its text (which searches and summaries read) and for the
// delegate to draw.
void showCount(QListWidgetItem *item, const TasksSidebarRow &row)
{
    if (row.count) {
        item->setText(row.title + QStringLiteral("    ") + QString::number(*row.count));
        item->setData(SidebarRowDelegate::countRole, QString::number(*row.count));
    } else {
        item->setText(row.title);
        item->setData(SidebarRowDelegate::countRole, QVariant());
    }
}

Qt::ItemFlags sidebarItemFlags(const TasksSidebarRow &row)
{
    if (row.kind == TasksSidebarRow::Kind::header)
        return Qt::ItemIsEnabled;
    // Disabled as a whole: not picked, renamed nor dragged until the tag change is done.
    if (row.busy)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | (row.editable ? Qt::ItemIsEditable : Qt::NoItemFlags);
}

} // namespace

QListWidgetItem *TasksSidebar::sidebarItem(const QString &objectName) const
{
    for (int i = 0; i < count(); ++i)
        if (item(i)->data(TaskItemRole::objectName).toString() == objectName)
            return item(i);
    return nullptr;
}

void TasksSidebar::refreshRowsInPlace()
{
    const QSignalBlocker block(this);
    for (const TasksSidebarRow &row : m_shown) {
        QListWidgetItem *item = sidebarItem(row.objectName);
        if (!item || row.kind == TasksSidebarRow::Kind::header)
            continue;
        item->setFlags(sidebarItemFlags(row));
        item->setSelected(row.selected);
        if (QWidget *field = itemWidget(item))
            field->setEnabled(!row.busy);
    }
}

void TasksSidebar::renderRenames()
{
    QSet<QString> wanted;
    if (const auto &id = m_model->listEditing().renamingTaskListID())
        wanted.insert(QStringLiteral("tasks.sidebar.list.%1").arg(*id));
    if (const auto &tag = m_model->listEditing().renamingTag())
        wanted.insert(QStringLiteral("tasks.sidebar.tag.") + *tag);
    for (auto it = m_renames.begin(); it != m_renames.end();) {
        if (wanted.contains(it.key()) && *it && (*it)->renaming()) {
            ++it;
            continue;
        }
        if (QListWidgetItem *item = sidebarItem(it.key())) {
            // A rename ended by its keys (Return, Escape) leaves the keyboard on the row, not on
            // whatever control follows the sidebar.
            QWidget *field = itemWidget(item);
            QWidget *focus = QApplication::focusWidget();
            const bool keyboardInField = field && focus && (focus == field || field->isAncestorOf(focus));
            removeItemWidget(item);
            if (keyboardInField) {
                setCurrentItem(item, QItemSelectionModel::NoUpdate);
                setFocus(Qt::OtherFocusReason);
            }
            item->setData(Qt::SizeHintRole, QVariant());
            item->setData(SidebarRowDelegate::editorRole, QVariant());
        }
        if (*it)
            (*it)->deleteLater();
        it = m_renames.erase(it);
        // The rows were kept as they were under the field: drawn anew now.
        setProperty("signature", QString());
    }
    for (const QString &name : wanted) {
        if (m_renames.contains(name))
            continue;
        QListWidgetItem *item = sidebarItem(name);
        const auto row = std::find_if(m_shown.begin(), m_shown.end(), [&](const TasksSidebarRow &r) { return r.objectName == name; });
        if (!item || row == m_shown.end())
            continue;
        const bool list = row->kind == TasksSidebarRow::Kind::list;
        QPointer<TasksSidebar> self(this);
        OrganizerRowRename::Rename rename;
        if (list)
            rename = [self, id = row->listID](QString name) { return renameListRow(self, id, std::move(name)); };
        else
            rename = [self, from = row->tag](QString name) { return renameTagRow(self, from, std::move(name)); };
        auto *state = new OrganizerRowRename(list ? OrganizerRowRename::Kind::list : OrganizerRowRename::Kind::tag, row->title,
                                             std::move(rename), this);
        // The row writes its renaming flag back when its rename mode ends.
        connect(state, &OrganizerRowRename::ended, this, [this, list, id = row->listID, tag = row->tag] {
            if (list && m_model->listEditing().renamingTaskListID() == id)
                m_model->listEditing().setRenamingTaskListID(std::nullopt);
            else if (!list && m_model->listEditing().renamingTag() == tag)
                m_model->listEditing().setRenamingTag(std::nullopt);
            Q_EMIT renderRequested();
        });
        const QMarginsF padding = SidebarRowDelegate::contentPadding();
        OrganizerRenameField::Look look{row->icon, SidebarRowDelegate::symbolColor(model()->index(this->row(item), 0), Environment::appearance(this), row->selected),
                                        row->selected, padding.toMargins()};
        const int rowHeight = itemDelegate()->sizeHint(QStyleOptionViewItem(), model()->index(this->row(item), 0)).height();
        auto *field = new OrganizerRenameField(state, look);
        field->setEnabled(!row->busy);
        const auto fit = [item, field, rowHeight] { item->setData(Qt::SizeHintRole, QSize(0, std::max(rowHeight, field->sizeHint().height()))); };
        connect(field, &OrganizerRenameField::heightChanged, this, fit);
        item->setData(SidebarRowDelegate::editorRole, true);
        fit();
        setItemWidget(item, field);
        m_renames.insert(name, state);
        field->field()->setFocus(Qt::OtherFocusReason);
    }
}

void TasksSidebar::startRowRename(QListWidgetItem *item)
{
    if (!item || !(item->flags() & Qt::ItemIsEnabled) || !(item->flags() & Qt::ItemIsEditable))
        return;
    switch (TasksSidebarRow::Kind(item->data(TaskItemRole::kind).toInt())) {
    case TasksSidebarRow::Kind::list:
        m_model->listEditing().setRenamingTaskListID(item->data(TaskItemRole::list).toLongLong());
        break;
    case TasksSidebarRow::Kind::tag:
        m_model->listEditing().setRenamingTag(item->data(TaskItemRole::tag).toString());
        break;
    default:
        return;
    }
    Q_EMIT renderRequested();
}

QCoro::Task<> TasksSidebar::renameListRow(QPointer<TasksSidebar> self, std::int64_t id, QString name)
{
    if (self)
        co_await self->m_model->listEditing().renameList(id, std::move(name));
}

QCoro::Task<> TasksSidebar::renameTagRow(QPointer<TasksSidebar> self, QString from, QString to)
{
    if (!self)
        co_return;
    co_await self->m_model->listEditing().changeTag(from, to);
}

void TasksSidebar::render(const std::vector<TasksSidebarRow> &rows)
{
    m_shown = rows;
    // Rebuilt only when something in it changed, so an edit in place is not thrown away. A count
    // alone (a task added or done) is taken in place: rebuilding every row and header costs a
    // quick add its frame. A count of another number of digits may wrap a title: rebuilt.
    QStringList signature;
    QStringList counts;
    for (const TasksSidebarRow &row : m_shown) {
        const QString count = row.count ? QString::number(*row.count) : QString();
        signature << row.objectName + row.title + (row.selected ? QStringLiteral("*") : QString()) + QString::number(count.size())
                + (row.busy ? QStringLiteral("~") : QString()) + QChar(0x1E) + row.icon + QChar(0x1E) + row.listColor.value_or(QString());
        counts << count;
    }
    const QString joinedCounts = counts.join(QChar(0x1F));
    // A change of sort alone may leave the rows as they were, but not the sort buttons' checks.
    if (m_organizer)
        for (const char *section : {TasksPageSpecs::kListsOrganizer, TasksPageSpecs::kTagsOrganizer})
            signature << OrganizerSorts::stored(m_organizer->order(QString::fromLatin1(section)).sort);
    const QString joined = signature.join(QChar(0x1F));
    renderRenames();
    // A field in rename mode stays over its row: the rows are brought up to date in place.
    if (!m_renames.isEmpty()) {
        refreshRowsInPlace();
        showDropTargets();
        return;
    }
    if (property("signature").toString() == joined) {
        if (property("counts").toString() != joinedCounts) {
            const QSignalBlocker block(this);
            for (const TasksSidebarRow &row : m_shown)
                if (QListWidgetItem *item = sidebarItem(row.objectName); item && row.kind != TasksSidebarRow::Kind::header)
                    showCount(item, row);
            setProperty("counts", joinedCounts);
        }
        showDropTargets();
        return;
    }
    // So does an open sort menu: its button would go from under the pointer. (Buttons of earlier
    // drawings may still wait for their deletion: any of them counts.)
    for (QToolButton *sort : findChildren<QToolButton *>())
        if (sort->objectName().startsWith(QStringLiteral("organizer.sort.")) && sort->menu() && sort->menu()->isVisible()) {
            connect(sort->menu(), &QMenu::aboutToHide, this, &TasksSidebar::renderRequested, Qt::UniqueConnection);
            showDropTargets();
            return;
        }
    setProperty("signature", joined);
    setProperty("counts", joinedCounts);
    // A read redraws the rows often: not heard again under the keyboard.
    std::optional<RowsRemade> remade(std::in_place, this, int(TaskItemRole::objectName));
    const QSignalBlocker block(this);
    clear();
    for (const TasksSidebarRow &row : m_shown) {
        auto *item = new QListWidgetItem(row.title, this);
        item->setData(TaskItemRole::kind, int(row.kind));
        item->setData(TaskItemRole::list, qlonglong(row.listID));
        item->setData(TaskItemRole::tag, row.tag);
        item->setData(Qt::AccessibleTextRole, row.title);
        if (row.kind == TasksSidebarRow::Kind::list || row.kind == TasksSidebarRow::Kind::tag)
            item->setData(Qt::ToolTipRole, row.title);
        item->setData(TaskItemRole::objectName, row.objectName);
        item->setData(SidebarRowDelegate::titleRole, row.title);
        item->setData(SidebarRowDelegate::headingRole, row.kind == TasksSidebarRow::Kind::header);
        item->setData(DesignAccessibility::headingRowRole, row.kind == TasksSidebarRow::Kind::header);
        item->setData(SidebarRowDelegate::symbolRole, row.icon);
        if (row.listColor)
            item->setData(SidebarRowDelegate::listColorRole, *row.listColor);
        if (row.kind == TasksSidebarRow::Kind::today)
            item->setData(SidebarRowDelegate::tintRole, int(SidebarRowDelegate::Tint::todayYellow));
        showCount(item, row);
        if (row.kind == TasksSidebarRow::Kind::header) {
            QFont font = item->font();
            font.setBold(true);
            item->setFont(font);
            const QString section = row.objectName == QLatin1String("tasks.sidebar.lists") ? QString::fromLatin1(TasksPageSpecs::kListsOrganizer)
                : row.objectName == QLatin1String("tasks.sidebar.tags")                  ? QString::fromLatin1(TasksPageSpecs::kTagsOrganizer)
                                                                                          : QString();
            if (m_organizer && !section.isEmpty()) {
                auto *header = new OrganizerSectionHeader(row.title);
                auto *sort = new OrganizerSortMenu(*m_organizer, section, m_undo, header);
                // Two sort buttons side by side: each says what it sorts.
                const bool lists = section == QLatin1String(TasksPageSpecs::kListsOrganizer);
                sort->setAccessibleName(lists ? Strings::App::sortLists() : Strings::App::sortTags());
                header->addTrailing(sort);
                if (lists) {
                    auto *newList = new DetailActionButton(QStringLiteral("plus"), Strings::Tasks::newList(), header);
                    newList->setObjectName(QStringLiteral("ostrel.tasks.newList"));
                    connect(newList, &QAbstractButton::clicked, this, [this] { m_model->listEditing().beginNewList(); });
                    header->addTrailing(newList);
                    header->addAccessibleAction(Strings::Tasks::newList(), [self = QPointer<TasksSidebar>(this)] {
                        if (self)
                            self->m_model->listEditing().beginNewList();
                    });
                }
                item->setText(QString());
                item->setSizeHint(header->sizeHint());
                setItemWidget(item, header);
            }
        }
        item->setFlags(sidebarItemFlags(row));
        if (row.selected) {
            // Current as well, so the keyboard starts from the place shown.
            setCurrentItem(item);
            item->setSelected(true);
        }
        item->setData(TaskItemRole::reorders, row.reorders);
        item->setData(SidebarRowDelegate::titleLinesRole, row.titleLines);
    }
    remade.reset();
    renderRenames();
    showDropTargets();
}

void TasksSidebar::showDropTargets()
{
    // A mark of the drag, not an edit of the row: no rename starts from it.
    const QSignalBlocker quiet(this);
    for (const TasksSidebarRow &row : m_shown) {
        QListWidgetItem *each = sidebarItem(row.objectName);
        if (!each)
            continue;
        const bool was = each->data(TaskItemRole::dropTarget).toBool();
        each->setData(TaskItemRole::dropTarget, row.dropTarget);
        each->setData(SidebarRowDelegate::dropTargetedRole, row.dropTarget);
        QPointer<MotionProgress> &fade = m_dropFades[row.objectName];
        if (!fade) {
            if (!row.dropTarget) {
                m_dropFades.remove(row.objectName);
                continue;
            }
            fade = new MotionProgress(viewport(), 0);
            const QString name = row.objectName;
            connect(fade, &MotionProgress::valueChanged, this, [this, name](double value) {
                const QSignalBlocker quiet(this);
                if (QListWidgetItem *shown = sidebarItem(name))
                    shown->setData(SidebarRowDelegate::dropHighlightRole, value);
            });
        }
        // A row made anew by this redraw starts where the fade stands.
        each->setData(SidebarRowDelegate::dropHighlightRole, fade->value());
        if (was != row.dropTarget || fade->target() != (row.dropTarget ? 1.0 : 0.0))
            fade->moveTo(row.dropTarget ? 1 : 0, Motion::easeOut(120), !Motion::reduced(this));
    }
}

void TasksSidebar::activate(QListWidgetItem *item)
{
    if (!item || !(item->flags() & Qt::ItemIsEnabled))
        return;
    m_tagError.reset();
    switch (TasksSidebarRow::Kind(item->data(TaskItemRole::kind).toInt())) {
    case TasksSidebarRow::Kind::today:
        m_model->select(TasksPageModel::ListSelection::today());
        break;
    case TasksSidebarRow::Kind::list:
        m_model->select(TasksPageModel::ListSelection::list(item->data(TaskItemRole::list).toLongLong()));
        break;
    case TasksSidebarRow::Kind::tag:
        m_model->select(TasksPageModel::ListSelection::forTag(item->data(TaskItemRole::tag).toString()));
        break;
    case TasksSidebarRow::Kind::header:
        break;
    }
}

void TasksSidebar::showTagError(const std::exception_ptr &error)
{
    // A failed delete: its friendly message on the page's error line.
    m_tagError = FriendlyError::message(error);
    setProperty("signature", QString());
    Q_EMIT renderRequested();
}

void TasksSidebar::showMenu(const QPoint &at)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("tasks.sidebar.menu"));
    if (fillMenu(&menu, itemAt(at)))
        menu.exec(viewport()->mapToGlobal(at));
}

bool TasksSidebar::fillMenu(QMenu *menu, QListWidgetItem *item)
{
    if (!item)
        return false;
    const auto kind = TasksSidebarRow::Kind(item->data(TaskItemRole::kind).toInt());
    if (kind != TasksSidebarRow::Kind::list && kind != TasksSidebarRow::Kind::tag)
        return false;
    // A system list is never deleted or moved.
    const bool userEntry = item->data(TaskItemRole::reorders).toBool();
    if (!userEntry && kind != TasksSidebarRow::Kind::list)
        return false;
    // A tag in rename mode has no menu.
    if (kind == TasksSidebarRow::Kind::tag && m_model->listEditing().renamingTag() == item->data(TaskItemRole::tag).toString())
        return false;
    if (userEntry && m_organizer) {
        if (kind == TasksSidebarRow::Kind::list)
            OrganizerMoveActions::add(menu, *m_organizer, QString::number(item->data(TaskItemRole::list).toLongLong()),
                                      QString::fromLatin1(TasksPageSpecs::kListsOrganizer), TasksPageSpecs::listOrganizerItems(*m_model), m_undo);
        else
            OrganizerMoveActions::add(menu, *m_organizer, item->data(TaskItemRole::tag).toString(),
                                      QString::fromLatin1(TasksPageSpecs::kTagsOrganizer), TasksPageSpecs::tagOrganizerItems(*m_model), m_undo);
        menu->addSeparator();
    }
    // One tag change at a time: while one is on its way no tag is renamed or deleted.
    const bool tagBusy = kind == TasksSidebarRow::Kind::tag && m_model->listEditing().changingTag();
    if (kind == TasksSidebarRow::Kind::list) {
        const std::int64_t id = item->data(TaskItemRole::list).toLongLong();
        menu->addAction(Strings::App::edit(), this, [this, id] { m_model->listEditing().editList(id); });
        if (userEntry)
            menu->addAction(Strings::App::deleteText(), this, [this, id] { confirmDeleteList(id); });
    } else {
        const QString tag = item->data(TaskItemRole::tag).toString();
        QAction *rename = menu->addAction(Strings::Common::rename(), this, [this, tag] {
            m_model->select(TasksPageModel::ListSelection::forTag(tag));
            m_model->listEditing().setRenamingTag(tag);
        });
        rename->setEnabled(!tagBusy);
        QAction *remove = menu->addAction(Strings::App::deleteText(), this, [this, tag] { confirmDeleteTag(tag); });
        remove->setEnabled(!tagBusy);
        for (auto [action, symbol] : {std::pair(rename, "pencil"), std::pair(remove, "trash")})
            if (const std::optional<QIcon> icon = Icons::menuIconImage(QString::fromLatin1(symbol)))
                action->setIcon(*icon);
    }
    return true;
}

void TasksSidebar::confirmDeleteTag(const QString &tag)
{
    // The tag leaves every task that has it, done ones too: asked first.
    const auto [title, message] = TasksPageSpecs::deleteTagConfirmation(tag);
    // Return does not delete: only a click or a key on the button itself does.
    auto *box = new AppDialogPresentation(title, false, false, this);
    box->setObjectName(QStringLiteral("tasks.delete-tag"));
    box->setMessageText(message);
    box->addAction(Strings::Common::cancel(), ButtonRole::cancel, [] {});
    QPointer<TasksSidebar> sidebar(this);
    DialogActionButton *remove = box->addAction(Strings::App::deleteText(), ButtonRole::destructive, [sidebar, tag] {
        if (!sidebar)
            return;
        // Another tag change still on its way makes this one return without a change.
        [](QPointer<TasksSidebar> self, QString tag) -> QCoro::Task<> {
            try {
                co_await self->m_model->listEditing().changeTag(tag, std::nullopt);
            } catch (...) {
                if (self)
                    self->showTagError(std::current_exception());
            }
        }(sidebar, tag);
    });
    remove->setObjectName(QStringLiteral("tasks.delete-tag.confirm"));
    connect(box, &AppDialogPresentation::dismissed, box, &QObject::deleteLater);
    box->open();
}

void TasksSidebar::confirmDeleteList(std::int64_t listID)
{
    const auto it = std::find_if(m_model->lists().begin(), m_model->lists().end(),
                                 [&](const TaskListOut &l) { return l.id == listID; });
    if (it == m_model->lists().end())
        return;
    const auto [title, message] = TasksPageSpecs::deleteListConfirmation(*it);
    auto *box = new AppDialogPresentation(title, false, false, this);
    box->setObjectName(QStringLiteral("tasks.delete-list"));
    box->setMessageText(message);
    box->addAction(Strings::Common::cancel(), ButtonRole::cancel, [] {});
    QPointer<TasksPageModel> model(m_model);
    DialogActionButton *remove = box->addAction(Strings::Tasks::deleteListAndTasks(), ButtonRole::destructive, [model, listID] {
        if (model)
            model->listEditing().deleteList(listID);
    });
    remove->setObjectName(QStringLiteral("tasks.delete-list.confirm"));
    connect(box, &AppDialogPresentation::dismissed, box, &QObject::deleteLater);
    box->open();
}

std::optional<std::int64_t> TasksSidebar::dropTarget(const QPoint &at) const
{
    QListWidgetItem *item = itemAt(at);
    if (!item)
        return std::nullopt;
    switch (TasksSidebarRow::Kind(item->data(TaskItemRole::kind).toInt())) {
    case TasksSidebarRow::Kind::today:
        return TasksPageModel::kTodayDropTarget;
    case TasksSidebarRow::Kind::list:
        return item->data(TaskItemRole::list).toLongLong();
    default:
        return std::nullopt;
    }
}

std::optional<QRect> TasksSidebar::dropBounds() const
{
    if (!isVisible())
        return std::nullopt;
    return QRect(viewport()->mapToGlobal(QPoint(0, 0)), viewport()->size());
}

std::optional<std::int64_t> TasksSidebar::dropTargetAtScreen(const QPoint &global) const
{
    const QPoint at = viewport()->mapFromGlobal(global);
    return viewport()->rect().contains(at) ? dropTarget(at) : std::nullopt;
}

bool TasksSidebar::taskDragEvent(QEvent *event)
{
    if (event->type() == QEvent::DragLeave) {
        if (onTaskDragPointer)
            onTaskDragPointer(std::nullopt);
        m_model->rowMoves().setDropListID(std::nullopt);
        return true;
    }
    auto *drop = static_cast<QDropEvent *>(event);
    // Only a row of this page's list, and only the task the page itself is dragging.
    const bool ours = m_taskRows && drop->source() == m_taskRows && drop->mimeData()->hasFormat(TaskRowList::dragType())
        && m_model->rowMoves().draggedTaskID().has_value();
    if (ours && onTaskDragPointer)
        onTaskDragPointer(viewport()->mapToGlobal(drop->position().toPoint()));
    const std::optional<std::int64_t> target = ours ? dropTarget(drop->position().toPoint()) : std::nullopt;
    const bool acceptable = target && m_model->rowMoves().canDropTask(*target);
    if (event->type() == QEvent::Drop) {
        m_model->rowMoves().setDropListID(std::nullopt);
        if (acceptable && m_model->rowMoves().acceptTaskDrop(*target)) {
            drop->setDropAction(Qt::MoveAction);
            drop->accept();
        } else {
            drop->ignore();
        }
        return true;
    }
    m_model->rowMoves().setDropListID(acceptable ? target : std::nullopt);
    if (acceptable) {
        drop->setDropAction(Qt::MoveAction);
        drop->accept();
    } else {
        drop->ignore();
    }
    // Entering is accepted for a drag of ours, so the moves over the other rows are heard.
    if (event->type() == QEvent::DragEnter && ours)
        drop->accept();
    return true;
}

bool TasksSidebar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::KeyPress) {
        // Return renames the selected list or tag in place.
        if (const auto *key = static_cast<QKeyEvent *>(event);
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier && m_model->listEditing().renameSelectedEntry()) {
            Q_EMIT renderRequested();
            return true;
        }
        // Shift+F10 opens the current row's menu, as the menu key does.
        if (const auto *key = static_cast<QKeyEvent *>(event);
            key->key() == Qt::Key_F10 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier && currentItem()) {
            scrollToItem(currentItem());
            showMenu(visualItemRect(currentItem()).center());
            return true;
        }
        // The arrow keys go from entry to entry: the section headers are no stop of theirs.
        if (const auto *key = static_cast<QKeyEvent *>(event);
            (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && key->modifiers() == Qt::NoModifier) {
            const int step = key->key() == Qt::Key_Down ? 1 : -1;
            for (int i = currentRow() + step; i >= 0 && i < count(); i += step) {
                QListWidgetItem *next = item(i);
                if (!next->isHidden() && (next->flags() & Qt::ItemIsEnabled) && (next->flags() & Qt::ItemIsSelectable)) {
                    m_keyChoosing = true;
                    setCurrentItem(next);
                    scrollToItem(next);
                    m_keyChoosing = false;
                    break;
                }
            }
            return true;
        }
        m_keyChoosing = true;
        QMetaObject::invokeMethod(this, [this] { m_keyChoosing = false; }, Qt::QueuedConnection);
    }
    // Tasks dragged over the sidebar are the page's; its own rows' drags are the list's.
    // A double click renames a list or tag in place (Today has no name to change: it is picked).
    // Read here rather than from the view, whose click may have redrawn the rows under the press.
    if (watched == viewport() && event->type() == QEvent::MouseButtonDblClick
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        QListWidgetItem *item = itemAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        if (item && TasksSidebarRow::Kind(item->data(TaskItemRole::kind).toInt()) == TasksSidebarRow::Kind::today)
            activate(item);
        else
            startRowRename(item);
    }
    // The section headers are row widgets: placed again at the narrower width, or their trailing
    // buttons run past the sidebar's edge.
    if (watched == viewport() && event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, [sidebar = QPointer<QListWidget>(this)] {
            if (sidebar)
                sidebar->doItemsLayout();
        }, Qt::QueuedConnection);
    if (watched == viewport() && event->type() == QEvent::DragLeave) {
        m_model->rowMoves().setDropListID(std::nullopt);
        return OrganizerDragList::eventFilter(watched, event);
    }
    if (watched == viewport()
        && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove || event->type() == QEvent::Drop)
        && !draggingOffersOrganizerRow(static_cast<QDropEvent *>(event)->mimeData()))
        return taskDragEvent(event);
    return OrganizerDragList::eventFilter(watched, event);
}

void TasksSidebar::updateScroll()
{
    m_scroll->update(SessionScrollContext{QStringLiteral("tasks:organizer"), true, true, QPointF(0, 0)});
}

QStringList TasksSidebar::tags() const
{
    QStringList tags;
    for (const TasksSidebarRow &row : m_shown) {
        if (row.kind == TasksSidebarRow::Kind::tag)
            tags << row.tag;
    }
    return tags;
}

} // namespace ostrel
