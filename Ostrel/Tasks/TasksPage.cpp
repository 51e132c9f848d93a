#include "Ostrel/Tasks/TasksPage.h"

#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Shell/ShellCommand.h"

#include "Ostrel/Shell/ScopeSummary.h"

#include "Ostrel/Shell/WindowRegions.h"

#include "Ostrel/Window/AppSections.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppSurface.h"
#include "Ostrel/Design/AppearanceTextColor.h"

#include "Ostrel/CalendarBoard/Events/CalendarSearchRequests.h"
#include "Ostrel/CalendarBoard/Planning/CalendarSessionStatus.h"
#include "Ostrel/Window/CalendarSidebarPresentation.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/InputEvents.h"
#include "Ostrel/Design/ListSelection.h"
#include "Ostrel/Design/MnemonicText.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Shell/SearchFields.h"
#include "Ostrel/Shell/SidebarControls.h"
#include "Ostrel/Shell/SortCommands.h"
#include "Ostrel/Design/OrganizerDrag.h"
#include "Ostrel/Design/OrganizerOrdering.h"
#include "Ostrel/Design/OrganizerSortMenu.h"
#include "OstrelKit/Models/TaskPatch.h"
#include "OstrelKit/Calendar/CalendarSources.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarView.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarPane.h"

#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/Layouts.h"
#include "Ostrel/Design/ListNavigation.h"
#include "Ostrel/Design/SessionScroll.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/DynamicColor.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/NotificationCard.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/QuietStateView.h"
#include "OstrelKit/Navigation/ListSorts.h"
#include "Ostrel/Window/WindowState.h"
#include "Ostrel/Tasks/ListEditorSheet.h"
#include "Ostrel/CalendarBoard/Tasks/TaskCalendarColumn.h"
#include "Ostrel/CalendarBoard/Tasks/TaskDetailPane.h"
#include "Ostrel/Design/TaskInlineCapture.h"
#include "Ostrel/Design/TaskCaptureBar.h"
#include "Ostrel/Tasks/OrganizerRenameField.h"
#include "Ostrel/Tasks/OrganizerRowRename.h"
#include "Ostrel/Tasks/TaskRowAccessibility.h"
#include "Ostrel/Tasks/TaskSidebarAccessibility.h"
#include "Ostrel/CalendarBoard/Tasks/TaskPageParts.h"
#include "Ostrel/CalendarBoard/Tasks/TaskToastHost.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Base/LateCall.h"
#include "OstrelKit/Sync/OpHub.h"
#include "OstrelKit/Tasks/TaskTagName.h"

#include <QtCore/QDateTime>
#include <QtCore/QScopedValueRollback>
#include <QtCore/QSet>
#include <QtCore/QTimer>
#include <QtCore/QMimeData>
#include <QtGui/QMouseEvent>
#include <QtGui/QClipboard>
#include <QtGui/QCursor>
#include <QtGui/QDrag>
#include <QtGui/QPainter>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QUndoStack>
#include "Ostrel/Design/SidebarRowDelegate.h"
#include "Ostrel/Tasks/TaskRowDelegate.h"
#include "Ostrel/Tasks/DetailColumn.h"
#include "Ostrel/Tasks/RowTitleDelegate.h"
#include "Ostrel/Tasks/SectionHeaderButton.h"
#include "Ostrel/Tasks/TaskItemRoles.h"
#include "Ostrel/Tasks/TaskRowList.h"
#include "Ostrel/Tasks/TasksSidebar.h"

#include <QtWidgets/QAbstractItemDelegate>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QToolTip>
#include <QtGui/QPainterPath>
#include <QtGui/QShortcut>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace ostrel {

namespace {

// The row showing the task `id`, or none.
QListWidgetItem *taskRow(const QListWidget *rows, const QString &id)
{
    for (int i = 0; i < rows->count(); ++i)
        if (rows->item(i)->data(TaskItemRole::task).toString() == id)
            return rows->item(i);
    return nullptr;
}
// The middle column's sections and the names their widths are saved under.
const QString kListSection = QStringLiteral("list");
const QString kCalendarSection = QStringLiteral("calendar");
constexpr const char *kListLayout = "tasks-organizer-v3";
constexpr const char *kCalendarLayout = "tasks-calendar-v3";

// A plain text button in the label colour, about a line tall, for a section header's trailing end:
// no padding around its text (the header's title keeps that room) and no fill under the pointer.
std::optional<TasksPageModel::ListSelection> pageSelection(const TaskListSelection &window)
{
    switch (window.kind) {
    case TaskListSelection::Kind::today: return TasksPageModel::ListSelection::today();
    case TaskListSelection::Kind::list: return TasksPageModel::ListSelection::list(window.listID);
    case TaskListSelection::Kind::tag: return TasksPageModel::ListSelection::forTag(window.tag);
    case TaskListSelection::Kind::calendar: return TasksPageModel::ListSelection{TasksPageModel::ListSelection::Kind::calendar, 0, {}};
    }
    return std::nullopt;
}

std::optional<TaskListSelection> windowList(const std::optional<TasksPageModel::ListSelection> &selection)
{
    if (!selection)
        return std::nullopt;
    switch (selection->kind) {
    case TasksPageModel::ListSelection::Kind::today: return TaskListSelection::today();
    case TasksPageModel::ListSelection::Kind::list: return TaskListSelection::list(selection->listID);
    case TasksPageModel::ListSelection::Kind::tag: return TaskListSelection::tagged(selection->tag);
    case TasksPageModel::ListSelection::Kind::calendar: return TaskListSelection::calendar();
    }
    return std::nullopt;
}

QString windowListKey(const std::optional<TasksPageModel::ListSelection> &selection)
{
    const std::optional<TaskListSelection> list = windowList(selection);
    return list ? list->key() : QString();
}

} // namespace

TasksPage::TasksPage(TasksPageModel::Workspace workspace, UserDefaults *defaults, QWidget *parent)
    : QWidget(parent)
    , m_model(std::make_unique<TasksPageModel>(std::move(workspace), defaults))
{
    setObjectName(QStringLiteral("tasks.page"));
    InputEvents::watch();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_sections = new app::AppSections(this, defaults);
    m_sections->setObjectName(QStringLiteral("tasks.sections"));
    // Dragging a side pane shut is the window's sidebar command; closing the detail beside the
    // week closes the task.
    m_sections->onSidebarPresentedChange = [this](bool presented) { setSidebarCollapsed(!presented); };
    m_sections->onInspectorPresentedChange = [this](bool presented) {
        const bool calendarChosen = showsWeek();
        if (!presented && calendarChosen && sidebarCollapsed())
            m_model->setSelectedTaskID(std::nullopt);
    };
    // Widths kept before the list and the week had layouts of their own.
    if (defaults)
        app::AppSections::adoptSavedLayout(*defaults, QStringLiteral("apps-tasks-v1"), QString::fromLatin1(kListLayout));
    layout->addWidget(m_sections);

    m_sidebar = new TasksSidebar(m_model.get(), defaults, this);
    connect(m_sidebar, &TasksSidebar::renderRequested, this, &TasksPage::scheduleRender);
    // The page's own header spans the sidebar's column above its entries.
    m_sidebarColumn = new QWidget(this);
    m_sidebarColumn->setObjectName(QStringLiteral("tasks.sidebar.column"));
    auto *sideColumn = new QVBoxLayout(m_sidebarColumn);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    sideColumn->setSpacing(0);
    auto *sideHeader = new AppSidebarHeader(Strings::Tasks::tasks(), SidebarHeaderRole::app, true, {}, Strings::Notes::backToNotes(),
                                            HeaderActionStyle::subtleSolid, m_sidebarColumn);
    sideHeader->titleLabel()->setObjectName(QStringLiteral("tasks.sidebar.title"));
    sideColumn->addWidget(sideHeader);
    sideColumn->addWidget(m_sidebar, 1);

    auto *column = new QWidget(this);
    m_listColumn = column;
    column->setMinimumWidth(240);
    auto *v = new QVBoxLayout(column);
    buildListHeader(column, v);
    buildCaptureRow(column, v);
    buildListNotices(column, v);
    buildRowList(column, v);
    buildEmptyState(column, v);
    AppSurface::apply(m_sidebarColumn, AppSurfaceRole::navigationSidebar);
    AppSurface::apply(column, AppSurfaceRole::sidebar);
    buildToastAndUndo();
    buildDetailColumn();
    buildWeekCalendar();
    buildCalendarPlanning();
    connectCalendarCallbacks();
    // The list has a section of its own; beside the week it moves into the week's.
    // Hosts made inside the page: a column moved into a host of another window would join the
    // Tab order at its end, after the detail.
    const auto section = [this](QWidget *inside) {
        auto *host = new QWidget(this);
        auto *row = new QHBoxLayout(host);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        if (inside)
            row->addWidget(inside, 1);
        return host;
    };
    m_listSection = section(m_listColumn);
    m_calendarSection = section(nullptr);
    static_cast<QHBoxLayout *>(m_calendarSection->layout())->addWidget(m_calendarColumn, 1);
    connect(m_sections->splitter(), &QSplitter::splitterMoved, this, [this] {
        if (m_calendarColumn->isVisible())
            return;
        m_listWidth = m_sections->splitter()->sizes().value(1);
    });

    connectControls();
    render();
}

void TasksPage::buildListHeader(QWidget *column, QVBoxLayout *v)
{
    // The collection's header of the shared design: its title, and the week, sort and filter at
    // its trailing end, made before the search below it so that Tab reads the column as drawn.
    m_header = new AppSidebarHeader(QString(), SidebarHeaderRole::collection, false, nullptr, Strings::Notes::backToNotes(),
                                    HeaderActionStyle::subtleSolid, column);
    m_header->setObjectName(QStringLiteral("tasks.header"));
    m_header->titleLabel()->setObjectName(QStringLiteral("tasks.title"));
    auto *controls = new QWidget(m_header);
    controls->setObjectName(QStringLiteral("tasks.header.controls"));
    auto *trailing = new QHBoxLayout(controls);
    trailing->setContentsMargins(0, 0, 0, 0);
    trailing->setSpacing(8);
    m_header->addTrailing(controls);
    // The header's controls are the designed subtle buttons; the sort and filter menus are read
    // afresh each time they open.
    const auto headerButton = [](DetailActionButton *button) {
        button->setTone(ActionTone::neutral);
        button->setStyle(HeaderActionStyle::subtleSolid);
        button->setIconPointSize(13.5);
        button->setIconOpacity(1);
        button->setIconGradient(false);
        button->setTitleInset(9);
    };
    // The week as a calendar beside the list, where the window has no calendar section of its own.
    m_weekCalendar = new DetailActionButton(QStringLiteral("calendar.day.timeline.left"), Strings::Tasks::showTheWeekAsA(), controls);
    m_weekCalendar->setObjectName(QStringLiteral("tasks.week-calendar"));
    headerButton(m_weekCalendar);
    connect(m_weekCalendar, &QAbstractButton::clicked, this, [this] {
        m_model->select(TasksPageModel::ListSelection{TasksPageModel::ListSelection::Kind::calendar, 0, {}});
    });
    m_sort = new DetailCommandMenu(QStringLiteral("slider.horizontal.3"), Strings::App::sortTasks(), controls);
    m_sort->setAccessibilityID(QStringLiteral("tasks.sort"));
    headerButton(m_sort);
    m_sort->setCommandSource([this] {
        return SortCommands::taskListSort(m_model->taskSort(), [this](TaskListSort sort) { m_model->setSort(sort); });
    });
    m_filterButton = new DetailCommandMenu(QStringLiteral("line.3.horizontal.decrease"), Strings::App::filterTasks(), controls);
    m_filterButton->setObjectName(QStringLiteral("tasks.filter"));
    headerButton(m_filterButton);
    m_filterButton->setCommandSource([this] {
        return SortCommands::taskDueFilter(m_model->filter().due, m_model->filter().active(),
                                           [this](TaskDueWindow window) { m_model->setDueWindow(window); },
                                           [this] { m_model->clearFilter(); });
    });
    trailing->addWidget(m_weekCalendar, 0, Qt::AlignVCenter);
    trailing->addWidget(m_sort, 0, Qt::AlignVCenter);
    trailing->addWidget(m_filterButton, 0, Qt::AlignVCenter);
    v->addWidget(m_header);
    // The design's rounded field, as every other search of the window.
    auto *header = new QHBoxLayout;
    auto *search = new AppSearchField(m_spec.searchPlaceholder, QStringLiteral("tasks.search"), Typography::font(13), {}, column);
    m_search = search->input();
    m_completed = new QToolButton(column);
    m_completed->setObjectName(QStringLiteral("tasks.show-completed"));
    m_completed->setText(Strings::App::includeCompletedTasks());
    m_completed->setCheckable(true);
    m_completed->setIcon(Icons::symbolIcon(QStringLiteral("checkmark.circle")));
    // Icons with their names as tips: beside the calendar the column is narrow.
    m_completed->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_completed->setToolTip(m_completed->text());
    m_completed->setAccessibleName(m_completed->text());
    // Read by the design's interface: the tip, its name, is not said again as its description.
    DesignAccessibility::setRole(m_completed, QAccessible::CheckBox);
    header->addWidget(search, 1);
    header->addWidget(m_completed);
    v->addLayout(header);
    m_summary = new QWidget(column);
    m_summary->setObjectName(QStringLiteral("tasks.summary"));
    m_summaryLayout = new QHBoxLayout(m_summary);
    m_summaryLayout->setContentsMargins(0, 0, 0, 0);
    m_summaryLayout->setSpacing(6);
    v->addWidget(m_summary);
    m_summary->hide();
}

void TasksPage::buildCaptureRow(QWidget *column, QVBoxLayout *v)
{
    m_chips = new QWidget;
    // The chips wrap onto further lines, 6 apart both ways, rather than run out of the column.
    m_chipsLayout = new FlowLayout(m_chips, 6, 6, false);
    m_chipsLayout->setContentsMargins(0, 0, 0, 0);
    m_capture = new TaskInlineCapture(m_chips, column);
    m_quickAdd = m_capture->field();
    m_quickAdd->setObjectName(QStringLiteral("tasks.quick-add"));
    // Tab with a task open goes to its detail (see eventFilter).
    m_quickAdd->installEventFilter(this);
    // Above the capture controls while a time picked on the calendar is captured.
    // Its insets are its own: hidden, it takes no room.
    m_captureBar = new TaskCaptureBar(QStringLiteral("tasks.capture"), column);
    m_captureBar->setContentsMargins(12, 0, 12, 6);
    v->addWidget(m_captureBar);
    connect(m_captureBar, &TaskCaptureBar::minutesChosen, this, [this](int minutes) {
        m_captureMinutes = minutes;
        if (std::optional<TasksPageModel::CaptureBlock> block = m_model->quickAdd().captureBlock()) {
            block->minutes = minutes;
            if (m_calendar)
                m_calendar->model().setCapture(block->start, minutes);
            m_model->quickAdd().setCaptureBlock(std::move(block));
        }
    });
    // Ends the capture; the chosen length stays for the next one.
    connect(m_captureBar, &TaskCaptureBar::cancelled, this, [this] {
        m_model->quickAdd().setCaptureBlock(std::nullopt);
        if (m_calendar)
            m_calendar->model().setCapture(std::nullopt, m_captureMinutes);
        showCaptureBar();
    });
    connect(&m_model->quickAdd(), &TaskQuickAddModel::changed, this, &TasksPage::showCaptureBar);
    auto *captureRow = new QHBoxLayout;
    captureRow->setContentsMargins(12, 0, 12, 12);
    captureRow->addWidget(m_capture);
    v->addLayout(captureRow);
    // A time picked on the calendar that collides with something: the task is made there only
    // once the user says so.
    m_captureAccept = new QCheckBox(Strings::App::scheduleAtThisTime(), column);
    m_captureAccept->setObjectName(QStringLiteral("tasks.capture.accept"));
    m_captureAccept->hide();
    v->addWidget(m_captureAccept, 0, Qt::AlignLeft);
    v->setAlignment(m_captureAccept, Qt::AlignLeft);
    connect(m_captureAccept, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_rendering)
            m_model->quickAdd().setCaptureAccepted(on);
    });
}

void TasksPage::showCaptureBar()
{
    const std::optional<TasksPageModel::CaptureBlock> &block = m_model->quickAdd().captureBlock();
    m_captureBar->setCapture(block ? std::optional(block->start) : std::nullopt, m_captureMinutes);
}

void TasksPage::buildListNotices(QWidget *column, QVBoxLayout *v)
{
    m_error = new QLabel(column);
    m_error->setObjectName(QStringLiteral("tasks.error"));
    m_error->setWordWrap(true);
    m_error->setTextFormat(Qt::PlainText);
    // A caption in the red made to read on the appearance's surfaces, 18 in from the sides.
    m_error->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium)));
    m_error->setContentsMargins(18, 0, 18, 6);
    const auto errorColour = [label = m_error] {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText,
                         SystemAppearance::readableColor(Environment::appearance(label), DynamicColor::system(SystemColor::red)));
        label->setPalette(palette);
    };
    errorColour();
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, m_error, errorColour);
    v->addWidget(m_error);
}

void TasksPage::buildRowList(QWidget *column, QVBoxLayout *v)
{
    m_rows = new TaskRowList(m_model.get(), column);
    m_sidebar->setTaskRows(m_rows);
    m_rows->sidebarBounds = [this] { return m_sidebar->dropBounds(); };
    m_rows->sidebarTargetAt = [this](QPoint global) { return m_sidebar->dropTargetAtScreen(global); };
    m_sidebar->onTaskDragPointer = [this](std::optional<QPoint> global) { m_rows->followSystemDrag(global); };
    m_rows->leavesAsSystemDrag = [this] { return showsWeek(); };
    m_rows->onTitlePressed = [this](const QString &taskID) {
        m_model->setRowSelection({}, false);
        m_model->setSelectedTaskID(taskID);
    };
    m_rows->setDragEnabled(true);
    m_rows->setDragDropMode(QAbstractItemView::DragOnly);
    m_rows->setDefaultDropAction(Qt::MoveAction);
    // Its own rows only: the list's drop handlers refuse anything else.
    m_rows->setAcceptDrops(true);
    m_rows->viewport()->setAcceptDrops(true);
    m_rows->setObjectName(QStringLiteral("tasks.list"));
    TaskRowAccessibility::attach(m_rows, {[this](const QString &meetingID) { Q_EMIT meetingRequested(meetingID); },
                                          [this](const QString &taskID, bool folded) {
                                              m_rowsMotion = Motion::easeOut(150);
                                              m_model->setCollapsed(taskID, folded);
                                          },
                                          [this](const QListWidgetItem *header) -> QWidget * {
                                              return header->data(TaskItemRole::accessory).isValid() ? m_reschedule : nullptr;
                                          },
                                          [this](const QString &taskID) {
                                              m_model->setRowSelection({}, false);
                                              m_model->setSelectedTaskID(taskID);
                                              if (QListWidgetItem *row = taskRow(m_rows, taskID))
                                                  m_rows->setCurrentItem(row, QItemSelectionModel::ClearAndSelect);
                                          }});
    WindowRegions::mark(column, WindowRegions::Region::list);
    m_rows->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_rows->setContextMenuPolicy(Qt::CustomContextMenu);
    m_rows->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::DoubleClicked);
    // The rows are drawn as wide as the list, with their hover.
    m_rows->setFrameShape(QFrame::NoFrame);
    m_rows->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rows->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_rows->setResizeMode(QListView::Adjust);
    m_rows->setMouseTracking(true);
    auto *titleDelegate = new RowTitleDelegate(
        // The page holds its reads and keeps the row through a search while its title is edited.
        [this](const QString &taskID) { m_model->rowDrafts().setEditingRowTaskID(taskID); },
        [this](const QString &taskID, const QString &title, bool addSibling) {
            m_model->rowDrafts().setEditingRowTaskID(std::nullopt);
            m_model->rowDrafts().commitRowTitle(taskID, title, addSibling);
        },
        [this](const QString &taskID) {
            m_model->rowDrafts().setEditingRowTaskID(std::nullopt);
            // Left without a title, the draft goes; the keyboard goes back to the row it began from.
            if (const std::optional<QString> anchor = m_model->rowDrafts().draftAnchor(taskID))
                m_keyboardRow = anchor;
            m_model->rowDrafts().discardDraft(taskID);
        },
        m_rows);
    titleDelegate->onUnchanged = [this](const QString &) {
        m_model->rowDrafts().setEditingRowTaskID(std::nullopt);
        // What the edit held back is shown now.
        scheduleRender();
    };
    // Tab and Shift-Tab in a title nest the row or take it out, as the row's menu does; a row not
    // yet made (a draft left without a title) stays where it is.
    titleDelegate->onIndent = [this](const QString &taskID) {
        if (!m_model->rowDrafts().isDraft(taskID))
            m_model->rowMoves().indentTask(taskID);
    };
    titleDelegate->onOutdent = [this](const QString &taskID) {
        if (!m_model->rowDrafts().isDraft(taskID))
            m_model->rowMoves().outdentTask(taskID);
    };
    m_rows->setItemDelegate(titleDelegate);
    m_model->rowDrafts().setTitleEditEnder([this, titleDelegate] {
        // Taking the focus from the title's editor commits it, as a click elsewhere does.
        if (titleDelegate->editing())
            m_rows->setFocus(Qt::OtherFocusReason);
        return !titleDelegate->editing();
    });
    m_rows->installEventFilter(this);
    // Ctrl+A and Escape reach the rows from anywhere in the window but text entry: from the
    // sidebar, say, Ctrl+A picks the rows and sends the keyboard to them.
    m_selectionKeys = new ListSelectionKeys(m_rows);
    m_selectionKeys->selectAll = [this] {
        selectAllRows();
        m_rows->setFocus(Qt::ShortcutFocusReason);
    };
    m_selectionKeys->clear = [this] {
        // With one row or none picked the key goes on (a row drag's Escape, a popover's).
        if (!m_model->rowSelectionEngaged() || m_model->rowSelection().isEmpty())
            return false;
        m_rows->clearSelection();
        m_model->setRowSelection({}, false);
        return true;
    };
    m_rowsScroll = new SessionScrollMarker(m_rows, SessionScrollMemory::shared());
    // Up and Down move the open task along the rows as shown; rows picked together let go. A header
    // that folds its section (and "Load more") is a stop of its own, known by its name in a list
    // so that no task id can match it; the open task stays open while the keyboard is on it.
    auto *arrows = new ListKeyboardNavigation(
        m_rows,
        [this] {
            const std::vector<QString> shown = m_model->shownRows().visibleRowIDs();
            const QSet<QString> visible(shown.begin(), shown.end());
            QVariantList ids;
            for (int i = 0; i < m_rows->count(); ++i) {
                const QListWidgetItem *item = m_rows->item(i);
                if (isSectionStop(item))
                    ids << QVariant(QStringList{item->data(TaskItemRole::objectName).toString()});
                else if (const QString id = item->data(TaskItemRole::task).toString();
                         item->data(TaskItemRole::kind).toInt() == int(TaskColumnRow::Kind::task) && visible.contains(id))
                    ids << id;
            }
            return ids;
        },
        [this] {
            QListWidgetItem *current = m_rows->currentItem();
            if (isSectionStop(current))
                return QVariant(QStringList{current->data(TaskItemRole::objectName).toString()});
            const std::optional<QString> open = m_model->selectedTaskID();
            // The open task may have left the list (completed by Space): the arrows then go on
            // from the keyboard's row, not from a row that is no longer shown.
            if (open && current && current->data(TaskItemRole::kind).toInt() == int(TaskColumnRow::Kind::task)
                && current->data(TaskItemRole::task).toString() != *open && !taskRow(m_rows, *open))
                return QVariant(current->data(TaskItemRole::task).toString());
            return open ? QVariant(*open) : QVariant();
        },
        [this](const QVariant &id) {
            if (id.typeId() == QMetaType::QStringList) {
                const QString name = id.toStringList().value(0);
                for (int i = 0; i < m_rows->count(); ++i) {
                    if (isSectionStop(m_rows->item(i)) && m_rows->item(i)->data(TaskItemRole::objectName).toString() == name) {
                        m_sectionStop = std::make_pair(name, m_model->selectedTaskID());
                        m_rows->setCurrentItem(m_rows->item(i), QItemSelectionModel::NoUpdate);
                        m_rows->scrollToItem(m_rows->item(i));
                        break;
                    }
                }
                return;
            }
            m_model->setRowSelection({}, false);
            m_model->setSelectedTaskID(id.toString());
            if (QListWidgetItem *row = taskRow(m_rows, id.toString())) {
                // The key's own row only: a current change alone extends a pick begun by a click.
                m_rows->setCurrentItem(row, QItemSelectionModel::ClearAndSelect);
                m_rows->scrollToItem(row);
            }
        },
        m_rows);
    // From no open task the arrows start on a task, not on a header or "Load more" at an end.
    arrows->setEntryItem([](const QVariant &id) { return id.typeId() == QMetaType::QString; });
    // The row under the pointer, for the separator of the row above it.
    m_rows->viewport()->installEventFilter(this);
    v->addWidget(m_rows, 1);
    // A real control over the painted header: it takes Tab after the list, and Return or Space.
    auto *reschedule = new SectionHeaderButton(m_rows->viewport());
    m_reschedule = reschedule;
    m_reschedule->setObjectName(QStringLiteral("tasks.overdue.reschedule"));
    m_reschedule->hide();
    QWidget::setTabOrder(m_rows, m_reschedule);
    m_rows->onRowsLaidOut = [this] { placeHeaderAccessory(); };
    connect(m_reschedule, &QAbstractButton::clicked, this, [this] {
        const int count = int(m_model->shownRows().overdueRows().size());
        auto *box = new AppDialogPresentation(Strings::App::moveOverdueDeadlinesToToday(), true, false, this);
        box->setObjectName(QStringLiteral("tasks.overdue.confirm"));
        box->setMessageText(QStringLiteral("Move %1 overdue deadlines to today. You can undo the change.").arg(count));
        box->addAction(Strings::Common::cancel(), ButtonRole::cancel, [] {});
        QPointer<TasksPageModel> model(m_model.get());
        box->addAction(Strings::App::moveDeadlines(), ButtonRole::none, [model] {
               if (model)
                   model->commands().rescheduleOverdueToToday();
           })->setObjectName(QStringLiteral("tasks.overdue.confirm.move"));
        connect(box, &AppDialogPresentation::dismissed, box, &QObject::deleteLater);
        box->open();
    });
    // A task row's menu: the pick it belongs to, or that row alone; a meeting's heading has its own.
    auto *rowMenu = new ListSelectionContextMenu(m_rows, TaskItemRole::task);
    rowMenu->prepareRow = [this](const QString &taskID) { prepareRowMenu(taskID); };
    rowMenu->rowCommands = [this](const QString &) { return rowMenuCommands(); };
    connect(m_rows, &QListWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { showMeetingHeaderMenu(m_rows->itemAt(at), m_rows->viewport()->mapToGlobal(at)); });
}

void TasksPage::buildEmptyState(QWidget *column, QVBoxLayout *v)
{
    m_empty = new QuietStateView({}, QString(), QuietStateView::Placement::compact, false, column);
    m_empty->setObjectName(QStringLiteral("tasks.empty"));
    m_emptyAction = new QuietActionButton(QString());
    m_emptyAction->setObjectName(QStringLiteral("tasks.empty.action"));
    m_empty->addAction(m_emptyAction);
    connect(m_emptyAction, &QAbstractButton::clicked, this, [this] {
        if (!m_spec.empty)
            return;
        switch (m_spec.empty->action) {
        case TaskEmptyState::Action::tryAgain:
            m_model->reads().readRows(true);
            break;
        case TaskEmptyState::Action::clearSearch:
            m_search->clear();
            m_model->clearSearch();
            break;
        case TaskEmptyState::Action::clearFilters:
            m_model->clearFilter();
            break;
        case TaskEmptyState::Action::none:
            break;
        }
    });
    // The quiet state takes the rows' room only while it shows (a hidden item takes none), so the
    // rows keep the column; shown, it sits at the top.
    v->addWidget(m_empty, 1, Qt::AlignTop);
}

void TasksPage::buildDetailColumn()
{
    // The row's right-hand pane: the open task's detail, or the summary of picked rows.
    m_detailColumn = new DetailColumn(this);
    m_detail = new TaskDetailPane(m_model.get(), m_detailColumn);
    m_detail->setSelectionRowsOnly(true);
    // The detail's tag picker offers the tags in the sidebar's order.
    m_detail->setAvailableTags([this] { return TasksPageSpecs::orderedTagNames(*m_model, m_sidebar->organizer()); });
    TaskPageParts::connectOriginLinks(this, m_detail);
    // A meeting group's "Open meeting" opens it in the window.
    connect(this, &TasksPage::meetingRequested, this, [this](const QString &id) {
        if (WindowState *state = windowState())
            state->openMeetingFromTasks(id);
    });
    m_selectionSummary = new ListSelectionSummary(m_detailColumn);
    m_selectionSummary->setObjectName(QStringLiteral("tasks.selection-summary"));
    m_detailColumn->addWidget(m_detail);
    m_detailColumn->addWidget(m_selectionSummary);
    // Beside the calendar the open task closes from the column's corner, or with Escape.
    // The 11-point mark in a 26-point square, the hover fill rounded by 8.
    auto *closeDetail = new InlineIconButton(11, 7.5, m_detailColumn);
    closeDetail->setLook(InlineActionStyle{8, true});
    const auto tintClose = [closeDetail] { closeDetail->setSymbol(QStringLiteral("xmark"), ContrastForeground::color(closeDetail, true)); };
    tintClose();
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, closeDetail, tintClose);
    m_closeCalendarDetail = closeDetail;
    m_closeCalendarDetail->setObjectName(QStringLiteral("tasks.calendar.detail.close"));
    m_closeCalendarDetail->setToolTip(Strings::Tasks::closeEscape());
    m_closeCalendarDetail->setAccessibleName(Strings::Common::close());
    m_closeCalendarDetail->hide();
    connect(m_closeCalendarDetail, &QAbstractButton::clicked, this, [this] { m_model->setSelectedTaskID(std::nullopt); });
    // Only beside the calendar: elsewhere the key is left to the detail's own controls. A popover
    // of the detail is reached by the shortcut too: Escape there closes the popover.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_detailColumn);
    m_detailEscape = escape;
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    escape->setEnabled(false);
    connect(escape, &QShortcut::activated, this, [this] {
        // A popover is a window of its own: found by its owners, not by isAncestorOf.
        if (QWidget *popover = QApplication::activePopupWidget()) {
            for (QObject *owner = popover->parent(); owner; owner = owner->parent())
                if (owner == m_detailColumn) {
                    popover->close();
                    return;
                }
        }
        const auto &selection = m_model->selection();
        if (selection && selection->kind == TasksPageModel::ListSelection::Kind::calendar)
            m_model->setSelectedTaskID(std::nullopt);
    });
    m_detailColumn->installEventFilter(this);
    m_selectionSummary->clear = [this] {
        const QSignalBlocker block(m_rows);
        m_rows->clearSelection();
        m_model->setRowSelection({}, false);
    };
    // Ctrl- and Shift-clicks pick several rows; the detail column then sums them up.
    connect(m_rows, &QListWidget::itemSelectionChanged, this, [this] {
        QSet<QString> ids;
        for (QListWidgetItem *item : m_rows->selectedItems()) {
            if (item->data(TaskItemRole::kind).toInt() == int(TaskColumnRow::Kind::task))
                ids.insert(item->data(TaskItemRole::task).toString());
        }
        const bool engaged = ids.size() > 1;
        m_model->setRowSelection(std::move(ids), engaged);
    });
}

void TasksPage::buildWeekCalendar()
{
    calendar::TasksCalendarPane::Host calendarHost;
    calendarHost.selectTask = [this](const QString &id) { m_model->setSelectedTaskID(id); };
    calendarHost.reschedule = [this](const TaskOut &task, Date due) {
        m_model->commands().patchTaskFields(task.id, TaskPatch::due(due));
    };
    calendarHost.taskCreated = [this](const TaskOut &) { m_model->reads().reloadAll(true); };
    // The calendar column: a banner for a task the calendar could not add, one for tasks that
    // could not load, and the week under them.
    m_calendarColumn = new QWidget(this);
    auto *calendarStack = new QVBoxLayout(m_calendarColumn);
    calendarStack->setContentsMargins(0, 0, 0, 0);
    calendarStack->setSpacing(0);
    const auto banner = [this, calendarStack](const QString &name, const QString &text, QPushButton *&retry) {
        QWidget *row = TaskPageParts::makeRetryBanner(m_calendarColumn, name, text, retry);
        calendarStack->addWidget(row);
        return row;
    };
    m_createFailedBanner = banner(QStringLiteral("tasks.calendar.create-failed"), Strings::App::taskCouldntBeAddedTry(), m_retryCreate);
    m_loadFailedBanner = banner(QStringLiteral("tasks.calendar.load-failed"), Strings::App::tasksCouldntLoadTryAgain(), m_retryLoad);
    connect(m_retryCreate, &QPushButton::clicked, this, [this] {
        const auto &failed = m_model->failedCalendarCreate();
        // Signed out: the banner stays with the same task.
        const auto &signedIn = m_model->reads().port().accountUserID;
        if (failed && signedIn && signedIn())
            createCalendarTask(failed->title, failed->date);
    });
    connect(m_retryLoad, &QPushButton::clicked, this, [this] { m_model->reads().readLists(true); });
    m_calendar = new calendar::TasksCalendarPane(calendar::TasksCalendarModel::Environment::live(), calendarHost, m_calendarColumn);
    calendarStack->addWidget(m_calendar, 1);
    // The placement bar floats over the week, so the week needs only its own room: beside the
    // sidebar and the list it still fits the narrowest window.
    m_calendar->setMinimumWidth(360);
}

void TasksPage::buildCalendarPlanning()
{
    TaskCalendarColumn::Page planningPage;
    planningPage.rows = m_rows;
    planningPage.dragType = TaskRowList::dragType();
    planningPage.draggedTaskID = [this] { return m_model->rowMoves().draggedTaskID(); };
    planningPage.tasks = [this] { return m_model->tasks(); };
    planningPage.notify = [this](TaskCalendarPlanning::Notice notice) { TaskToastHost::showPlanningNotice(m_model->commands(), std::move(notice)); };
    m_calendarPlanning = TaskCalendarColumn::live(m_calendar, std::move(planningPage));
    connect(&m_model->commands(), &TaskCommandModel::planningStale, m_calendarPlanning, [planning = m_calendarPlanning] {
        planning->commands().reloadPlanning();
    });
    {
        // Under the list, the selected task's sessions that have not reached the service.
        m_sessionStatus = new calendar::CalendarSessionStatus(m_calendarPlanning->sessionStatusEnvironment(), m_listColumn);
        m_sessionStatus->setObjectName(QStringLiteral("tasks.list.sessionStatus"));
        if (auto *listColumn = qobject_cast<QVBoxLayout *>(m_listColumn->layout()))
            listColumn->addWidget(m_sessionStatus);
        const auto follow = [this] { m_sessionStatus->showTask(m_model->selectedTaskID().value_or(QString())); };
        if (calendar::CalendarPlanningModel *model = m_calendarPlanning->planning())
            connect(model, &calendar::CalendarPlanningModel::changed, m_sessionStatus, follow);
        for (auto signal : {&OpHub::queueChanged, &OpHub::failuresChanged, &OpHub::drainingChanged})
            connect(&OpHub::shared(), signal, m_sessionStatus, follow);
        // The week reads the sessions only while it shows; the status still follows them, read
        // after the frame that shows the change (a task's check) rather than before it.
        connect(&OpHub::shared(), &OpHub::revisionsChanged, this, [this, seen = OpHub::shared().workSessionRevision()]() mutable {
            const std::int64_t revision = OpHub::shared().workSessionRevision();
            if (std::exchange(seen, revision) != revision)
                reloadPlanningLate();
        });
    }
}

void TasksPage::reloadPlanningLate()
{
    // Off screen the page reads nothing: its showing reads them again.
    if (!isVisible() || m_calendar->isVisible() || std::exchange(m_planningReloadQueued, true))
        return;
    LateCall::post(this, [this] {
        m_planningReloadQueued = false;
        if (!isVisible() || m_calendar->isVisible())
            return;
        if (calendar::CalendarPlanningModel *planning = m_calendarPlanning->planning())
            planning->reload();
    });
}

void TasksPage::connectCalendarCallbacks()
{
    {
        calendar::TasksCalendarModel::Callbacks callbacks = m_calendar->model().callbacks();
        callbacks.onExit = [this] { m_model->select(TasksPageModel::ListSelection::today()); };
        callbacks.onDeselect = [this] { m_model->setSelectedTaskID(std::nullopt); };
        // Completed with the open tasks below it; a task already done is left alone.
        callbacks.onCompleteTask = [this](const QString &id) { m_model->commands().completeTask(id, true); };
        callbacks.onCreateTask = [this](const QString &title, Date due) { createCalendarTask(title, due); };
        // An empty time picked on the grid: the next quick add makes a task with a session there.
        callbacks.onStartCapture = [this](Date date) {
            const int minutes = m_captureMinutes;
            // An open placement closes for the capture.
            if (m_calendarPlanning)
                m_calendarPlanning->commands().cancelPlacement();
            m_calendar->model().setCapture(date, minutes);
            QPointer<TaskCalendarColumn> planning(m_calendarPlanning);
            QPointer<calendar::TasksCalendarPane> pane(m_calendar);
            TasksPageModel::CaptureBlock block;
            block.start = date;
            block.minutes = minutes;
            block.plan = [planning](const TasksPageModel::CaptureBlock &b, std::optional<Date> due) -> std::optional<WorkSessionDraft> {
                if (!planning)
                    return std::nullopt;
                return planning->commands().newTaskBlock(b.start, b.minutes, b.acceptingConflicts, due);
            };
            block.conflicts = [planning](const TasksPageModel::CaptureBlock &b, std::optional<Date> due) -> std::set<QString> {
                return planning ? planning->commands().newTaskBlockConflicts(b.start, b.minutes, due) : std::set<QString>{};
            };
            QPointer<TasksPage> self(this);
            block.created = [planning, pane, self, minutes] {
                if (planning)
                    planning->commands().reloadPlanning();
                if (pane)
                    pane->model().setCapture(std::nullopt, minutes);
                if (self)
                    self->showCaptureBar();
            };
            m_model->quickAdd().setCaptureBlock(std::move(block));
            m_quickAdd->setFocus(Qt::OtherFocusReason);
        };
        m_calendar->model().setCallbacks(std::move(callbacks));
    }
}

void TasksPage::connectControls()
{
    connect(m_model.get(), &TasksPageModel::changed, this, [this] {
        noteRowsChange();
        scheduleRender();
    });
    // A command rearranges the rows in motion whatever gave it (the pointer, an assistive action,
    // a task made elsewhere), unless it came from the keyboard.
    connect(m_model.get(), &TasksPageModel::rowsCommanded, this, [this] {
        const int milliseconds = m_model->commands().takeMotionMilliseconds().value_or(160);
        if (!m_rowsMotion && InputEvents::current() != InputEvents::Kind::key)
            m_rowsMotion = Motion::easeOut(milliseconds);
    });
    connect(m_search, &QLineEdit::textChanged, m_model.get(), &TasksPageModel::setSearchText);
    connect(m_completed, &QToolButton::toggled, this, [this](bool on) {
        if (!m_rendering)
            m_model->setShowCompleted(on);
    });
    // The field and the model's title are kept equal at once in both directions, not at the next
    // render: keys typed before it would otherwise land beside a title already sent, or be lost.
    connect(&m_model->quickAdd(), &TaskQuickAddModel::changed, this, &TasksPage::showQuickAddTitle);
    connect(m_quickAdd, &QuickAddField::lineChanged, this, [this](const QString &text) {
        if (!m_showingQuickAddTitle)
            m_model->quickAdd().setNewTaskTitle(text);
    });
    connect(m_capture, &TaskInlineCapture::submitted, this, [this] { m_model->submitQuickAdd(); });
    connect(m_capture, &TaskInlineCapture::rejectParsedDate, this, [this] { m_model->quickAdd().rejectParsedQuickAddDate(); });
    connect(m_capture, &TaskInlineCapture::dueSet, this, [this](std::optional<Date> due) { m_model->quickAdd().setQuickAddDue(due); });
    connect(m_capture, &TaskInlineCapture::prioritySet, this, [this](std::int64_t level) { m_model->quickAdd().setQuickAddPriority(level); });
    connect(m_rows, &QListWidget::itemChanged, this, &TasksPage::rowChanged);
    connect(m_rows, &QListWidget::itemClicked, this, &TasksPage::rowActivated);
    m_shellCommands = ScopedObserver(NotificationCenter::defaultCenter(), QString::fromLatin1(kShellCommandNotification),
                                     [this](const Notification &n) {
                                         const QVariant command = n.userInfo.value(QStringLiteral("command"));
                                         if (command.metaType() == QMetaType::fromType<ShellCommand>()
                                             && command.value<ShellCommand>().kind == ShellCommand::Kind::newItem)
                                             newItemCommand();
                                     });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        m_model->setAppActive(state == Qt::ApplicationActive);
        m_selectionKeys->active = m_model->appActive() && !showsWeek();
        // The page's undo history does not outlive the application leaving the foreground.
        if (state != Qt::ApplicationActive)
            m_undo->clear();
    });
}

void TasksPage::selectAllRows()
{
    {
        const QSignalBlocker block(m_rows);
        m_rows->selectAll();
    }
    QSet<QString> ids;
    for (QListWidgetItem *item : m_rows->selectedItems()) {
        if (item->data(TaskItemRole::kind).toInt() == int(TaskColumnRow::Kind::task))
            ids.insert(item->data(TaskItemRole::task).toString());
    }
    const bool engaged = !ids.isEmpty();
    m_model->setRowSelection(std::move(ids), engaged);
    // A Shift-click after it extends from the first row.
    for (int i = 0; i < m_rows->count(); ++i)
        if (m_rows->item(i)->data(TaskItemRole::kind).toInt() == int(TaskColumnRow::Kind::task)) {
            m_model->setRowSelectionAnchor(engaged ? std::optional(m_rows->item(i)->data(TaskItemRole::task).toString()) : std::nullopt);
            break;
        }
}

bool TasksPage::extendPickFromAnchor(QListWidgetItem *clicked, Qt::KeyboardModifiers modifiers)
{
    const std::optional<QString> &anchor = m_model->rowSelectionAnchor();
    if (!anchor || !clicked || clicked->data(TaskItemRole::kind).toInt() != int(TaskColumnRow::Kind::task))
        return false;
    int from = -1;
    for (int i = 0; i < m_rows->count() && from < 0; ++i)
        if (m_rows->item(i)->data(TaskItemRole::kind).toInt() == int(TaskColumnRow::Kind::task)
            && m_rows->item(i)->data(TaskItemRole::task).toString() == *anchor)
            from = i;
    if (from < 0)
        return false;
    const int to = m_rows->row(clicked);
    // Shift alone picks the run from the anchor; with Ctrl the run joins what was picked.
    const bool keep = modifiers & Qt::ControlModifier;
    {
        const QSignalBlocker block(m_rows);
        for (int i = 0; i < m_rows->count(); ++i) {
            QListWidgetItem *item = m_rows->item(i);
            const bool inRun = i >= std::min(from, to) && i <= std::max(from, to)
                               && item->data(TaskItemRole::kind).toInt() == int(TaskColumnRow::Kind::task);
            if (inRun || !keep)
                item->setSelected(inRun);
        }
        m_rows->setCurrentItem(clicked, QItemSelectionModel::NoUpdate);
    }
    QSet<QString> ids;
    for (QListWidgetItem *item : m_rows->selectedItems())
        if (item->data(TaskItemRole::kind).toInt() == int(TaskColumnRow::Kind::task))
            ids.insert(item->data(TaskItemRole::task).toString());
    const bool engaged = ids.size() > 1;
    const std::optional<QString> kept = anchor;
    m_model->setRowSelection(std::move(ids), engaged);
    m_model->setRowSelectionAnchor(engaged ? kept : std::nullopt);
    return true;
}

void TasksPage::newItemCommand()
{
    // Every page hears the menu; only the one in front of an active program answers.
    if (!isVisible() || !m_model->appActive())
        return;
    if (m_model->newItemRequested()) {
        m_search->clear();
        m_quickAdd->requestFocus();
    }
}

TasksPage::~TasksPage()
{
    // The widgets go while the model lives: an editor losing focus on its way out commits to it.
    qDeleteAll(findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
}

void TasksPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window's list is chosen before the rows are read: a first showing otherwise read the
    // page's own first list (Today, the whole task list folded in) on the way to it.
    followWindow();
    m_model->setShown(true);
    reloadPlanningLate();
}

WindowState *TasksPage::windowState() const
{
    return WindowState::of(this);
}

bool TasksPage::showMeetingHeaderMenu(QListWidgetItem *item, const QPoint &globalAt)
{
    if (!item || item->data(TaskItemRole::kind).toInt() != int(TaskColumnRow::Kind::header) || !item->data(TaskItemRole::meeting).isValid())
        return false;
    const QString meetingID = item->data(TaskItemRole::meeting).toString();
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("tasks.section.meeting.menu"));
    menu.addAction(Icons::symbolIcon(QStringLiteral("waveform")), Strings::Tasks::openMeeting(), this,
                   [this, meetingID] { Q_EMIT meetingRequested(meetingID); });
    menu.exec(globalAt);
    return true;
}

std::optional<QString> TasksPage::openMeetingButtonAt(const QPoint &at) const
{
    QListWidgetItem *item = m_rows ? m_rows->itemAt(at) : nullptr;
    if (!item || item->data(TaskItemRole::kind).toInt() != int(TaskColumnRow::Kind::header) || !item->data(TaskItemRole::meeting).isValid())
        return std::nullopt;
    if (!TaskRowDelegate::openMeetingRect(QRectF(m_rows->visualItemRect(item))).contains(at))
        return std::nullopt;
    return item->data(TaskItemRole::meeting).toString();
}

std::optional<std::pair<QString, bool>> TasksPage::disclosureAt(const QPoint &at) const
{
    QListWidgetItem *item = m_rows ? m_rows->itemAt(at) : nullptr;
    if (!item || item->data(TaskItemRole::kind).toInt() != int(TaskColumnRow::Kind::task))
        return std::nullopt;
    const QVariant shown = item->data(TaskRowDelegate::subtasksShownRole);
    if (!shown.isValid()
        || !TaskRowDelegate::disclosureRect(QRectF(m_rows->visualItemRect(item)), item->data(TaskItemRole::depth).toInt()).contains(at))
        return std::nullopt;
    return std::make_pair(item->data(TaskItemRole::task).toString(), shown.toBool());
}

std::optional<QString> TasksPage::infoMarkHelpAt(const QPoint &at) const
{
    QListWidgetItem *item = m_rows ? m_rows->itemAt(at) : nullptr;
    if (!item || item->data(TaskItemRole::kind).toInt() != int(TaskColumnRow::Kind::task))
        return std::nullopt;
    const QRectF row(m_rows->visualItemRect(item));
    const int depth = item->data(TaskItemRole::depth).toInt();
    const TaskRowDelegate::InfoMarks info = TaskRowDelegate::infoMarks(m_rows->model()->index(m_rows->row(item), 0));
    // A little slack around the 11-point marks.
    if (TaskRowDelegate::flagRect(row, depth, info).adjusted(-3, -3, 3, 3).contains(at))
        return Strings::Tasks::priorityText(TaskRowAccessibility::priorityName(item->data(TaskRowDelegate::priorityRole).toLongLong()));
    if (TaskRowDelegate::attachmentRect(row, depth, info).adjusted(-3, -3, 3, 3).contains(at))
        return Strings::Common::hasAttachments();
    return std::nullopt;
}

void TasksPage::followWindow()
{
    if (m_window)
        return;
    m_window = WindowState::of(this);
    if (!m_window)
        return;
    m_windowListKey = windowListKey(m_model->selection());
    // A task the window was asked to show (from a notification, say) opens here.
    const auto follow = [this] {
        if (m_window)
            m_weekCalendar->setVisible(!m_window->calendarAppEnabled());
        if (!m_window || m_window->displayedAppSection() != AppSection::tasks)
            return;
        // A list the window went to (its saved place at the start, Back, Forward) is chosen here.
        if (const std::optional<TaskListSelection> &wanted = m_window->taskListSelection(); wanted && wanted->key() != m_windowListKey) {
            m_windowListKey = wanted->key();
            if (const std::optional<TasksPageModel::ListSelection> picked = pageSelection(*wanted))
                m_model->select(*picked);
        }
        if (const auto list = m_window->takeTaskListRequest())
            m_model->select(TasksPageModel::ListSelection::list(*list));
        if (const auto reveal = m_window->takeTaskReveal()) {
            m_focusRevealed = reveal->focus ? std::optional<QString>(reveal->taskID) : std::nullopt;
            m_model->revealTaskByID(reveal->taskID, reveal->listID);
            focusRevealedRow();
        }
        // An event picked in search opens on this calendar while the account has no Calendar
        // section (with one, that section's page takes it).
        if (!m_window->calendarAppEnabled() && m_window->tasksShowsCalendar())
            if (std::optional<calendar::CalendarSearchSelection> picked = calendar::CalendarSearchRequests::shared().take())
                m_calendar->model().setSearchSelection(std::move(picked));
    };
    connect(m_window, &WindowState::changed, this, follow);
    // The list chosen here is the window's: saved as its place and walked by Back and Forward.
    connect(m_model.get(), &TasksPageModel::changed, this, &TasksPage::tellWindowList);
    // The window's sidebar command (and what it decides for the week) reaches the row.
    connect(m_window, &WindowState::changed, this, [this] {
        fitCalendarColumns();
        layoutRow();
    });
    connect(&calendar::CalendarSearchRequests::shared(), &calendar::CalendarSearchRequests::requested, this, follow);
    follow();
    layoutRow();
}

void TasksPage::tellWindowList()
{
    const std::optional<TaskListSelection> list = windowList(m_model->selection());
    // Only a change of the page's own: a list the window went to while the page was not shown
    // is not undone by the one the page still shows.
    if (!m_window || !list || list->key() == m_windowListKey)
        return;
    m_windowListKey = list->key();
    m_window->setTaskListSelection(*list);
}

void TasksPage::scheduleRevealScroll()
{
    const std::optional<QString> rowID = m_model->revealPendingTask();
    if (!rowID || !m_model->revealTask())
        return;
    // On the next turn, after the rows the reveal unfolded are shown.
    QTimer::singleShot(0, this, [this, request = *m_model->revealTask(), id = *rowID] {
        if (!m_model->finishReveal(request))
            return;
        if (QListWidgetItem *row = taskRow(m_rows, id))
            m_rows->scrollToItem(row, QAbstractItemView::PositionAtCenter);
    });
}

void TasksPage::focusRevealedRow()
{
    // Once the task is the open one and its row is listed; a row still to come waits for the
    // render that lists it, and another task opened meanwhile ends the wait.
    if (!m_focusRevealed)
        return;
    if (m_model->selectedTaskID() != m_focusRevealed) {
        m_focusRevealed.reset();
        return;
    }
    QListWidgetItem *row = taskRow(m_rows, *m_focusRevealed);
    if (!row || !m_rows->isVisible())
        return;
    m_focusRevealed.reset();
    m_rows->setCurrentItem(row);
    m_rows->setFocus(Qt::OtherFocusReason);
}

void TasksPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitCalendarColumns();
    layoutRow();
    m_toastHost->place();
}

void TasksPage::fitCalendarColumns()
{
    // With a task's detail beside the week, the week and the detail have the room first; the list
    // stays beside them only where they both keep their least widths.
    const bool calendarChosen = showsWeek();
    const bool taskOpen = calendarChosen && m_model->selectedTaskID().has_value() && sidebarCollapsed();
    // As the splitter counts them: a minimum width set outweighs the hint.
    const auto least = [](const QWidget *w) { return w->minimumWidth() > 0 ? w->minimumWidth() : w->minimumSizeHint().width(); };
    const int need = least(m_listColumn) + least(m_calendarColumn) + least(m_detailColumn) + 2 * m_sections->splitter()->handleWidth();
    const bool showsList = !taskOpen || width() >= need;
    if (m_listColumn->isHidden() == showsList)
        m_listColumn->setVisible(showsList);
}

void TasksPage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_model->setShown(false);
}

void TasksPage::noteRowsChange()
{
    // A change the pointer gave rearranges the rows along an ease-out of 0.16 seconds; a read
    // that lands shows its rows at once. Commands: the rowsCommanded reaction in connectControls().
    if (!m_rowsMotion && InputEvents::current() == InputEvents::Kind::pointer)
        m_rowsMotion = Motion::easeOut(160);
}

void TasksPage::scheduleRender()
{
    if (m_renderScheduled)
        return;
    m_renderScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_renderScheduled = false;
        if (const std::optional<QSet<QString>> patched = m_model->takeRowPatch(); patched && patchRows(*patched))
            return;
        render();
    });
}

bool TasksPage::patchRows(const QSet<QString> &ids)
{
    const auto &selection = m_model->selection();
    if (!selection || selection->kind == TasksPageModel::ListSelection::Kind::calendar
        || static_cast<RowTitleDelegate *>(m_rows->itemDelegate())->editing() || m_rows->count() != int(m_shownRows.size())
        || m_shownRows.size() != m_spec.rows.size())
        return false;
    const TaskRowMaker maker = TasksPageSpecs::rowMaker(*m_model, Date::now(), GregorianCalendar::current());
    const QSignalBlocker block(m_rows);
    for (std::size_t i = 0; i < m_spec.rows.size(); ++i) {
        TaskColumnRow &row = m_spec.rows[i];
        if (row.kind != TaskColumnRow::Kind::task || !ids.contains(row.taskID))
            continue;
        const std::optional<TaskOut> task = m_model->commands().loadedTask(row.taskID);
        if (!task)
            return false;
        TaskColumnRow fresh = maker.make({*task, row.depth}, row.separator);
        // The row keeps its section (its identity and its part in a drag) and its subtasks' chevron.
        fresh.section = row.section;
        fresh.liftsWhileDragged = row.liftsWhileDragged;
        fresh.draggable = row.draggable;
        fresh.subtasksShown = row.subtasksShown;
        if (fresh == row)
            continue;
        row = std::move(fresh);
        QListWidgetItem *item = m_rows->item(int(i));
        m_rows->refreshItem(item, [&] { fillRowItem(item, row); });
        m_shownRows[i] = row;
    }
    m_detail->render();
    return true;
}

void TasksPage::render()
{
    // A full render covers whatever row patches were pending.
    m_model->takeRowPatch();
    m_model->pruneRowSelection();
    m_selectionKeys->active = m_model->appActive() && !showsWeek();
    m_spec = TasksPageSpecs::make(*m_model, Date::now(), GregorianCalendar::current(), m_sidebar->organizer(), &m_rowMemo);
    m_rendering = true;
    m_header->setTitle(m_spec.title);
    // The list reads as the list it shows, as its heading says.
    if (m_rows->accessibleName() != m_spec.title)
        m_rows->setAccessibleName(m_spec.title);
    m_search->setPlaceholderText(m_spec.searchPlaceholder);
    if (m_search->accessibleName() != m_spec.searchPlaceholder)
        m_search->setAccessibleName(m_spec.searchPlaceholder);
    m_capture->setVisible(m_spec.quickAddEnabled);
    if (const auto &selection = m_model->selection())
        m_capture->setContextID(QStringLiteral("%1:%2:%3").arg(int(selection->kind)).arg(selection->listID).arg(selection->tag));
    else
        m_capture->setContextID(QString());
    {
        TaskInlineCapture::Content content;
        content.dueAt = m_model->quickAdd().quickAddDue();
        content.dueText = m_spec.dueChipText;
        content.dueLabel = m_spec.dueChipLabel;
        content.priority = m_model->quickAdd().quickAddPriority();
        content.priorityText = m_spec.priorityChipText;
        content.priorityLabel = m_spec.priorityChipLabel;
        const QuickAddParser::Result parse = m_model->quickAdd().quickAddParse();
        for (const QuickAddParser::Token &token : parse.tokens) {
            content.tokenRanges.push_back(token.range);
            if (token.category == QuickAddParser::Category::due)
                content.dateTokenRanges.push_back(token.range);
        }
        content.inputHelp = m_spec.quickAddPlaceholder;
        m_capture->setContent(content);
    }
    showQuickAddTitle();
    m_captureAccept->setVisible(m_spec.quickAddEnabled && m_model->quickAdd().captureBlock() && !m_model->quickAdd().captureConflicts().empty());
    m_captureAccept->setChecked(m_model->quickAdd().captureAccepted());
    m_completed->setChecked(m_spec.showCompleted);
    if (m_search->text() != m_model->searchText())
        m_search->setText(m_model->searchText());
    const std::optional<QString> error = m_sidebar->tagError() ? m_sidebar->tagError() : m_spec.errorLine;
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    m_sidebar->render(m_spec.sidebar);
    renderChips();
    renderSummary();
    renderRows();
    m_sidebar->updateScroll();
    // A reveal scrolls to its own row: no remembered place is put back meanwhile.
    m_rowsScroll->update(SessionScrollContext{m_model->listScrollKey(), m_model->listScrollReady(), !m_model->revealTask(), QPointF(0, 0)});
    // A pick the model let go of leaves the list too; the open task stays marked.
    if (!m_model->rowSelectionEngaged() && m_rows->selectedItems().size() > 1) {
        const QSignalBlocker block(m_rows);
        for (QListWidgetItem *item : m_rows->selectedItems()) {
            if (!m_model->selectedTaskID() || item->data(TaskItemRole::task).toString() != *m_model->selectedTaskID())
                item->setSelected(false);
        }
    }
    renderToast();
    renderSelectionSummary();
    renderListEditor();
    scheduleRevealScroll();
    focusRevealedRow();
    {
        const bool calendarChosen = showsWeek();
        if (calendarChosen) {
            m_calendar->setTasks(m_model->tasks());
            m_calendar->setSelectedTaskID(m_model->selectedTaskID());
        }
        m_calendarColumn->setVisible(calendarChosen);
        // Beside the week the detail's column is the compact one.
        m_detail->setForm({calendarChosen, 46, true});
        m_createFailedBanner->setVisible(m_model->failedCalendarCreate().has_value());
        m_retryCreate->setEnabled(!m_calendar->model().creatingTask());
        m_loadFailedBanner->setVisible(m_model->reads().loadError().has_value());
        m_weekCalendar->setVisible(!(m_window && m_window->calendarAppEnabled()));
        if (m_sessionStatus)
            m_sessionStatus->showTask(m_model->selectedTaskID().value_or(QString()));
        m_closeCalendarDetail->setVisible(calendarChosen);
        m_detailEscape->setEnabled(calendarChosen);
        m_closeCalendarDetail->raise();
        static_cast<DetailColumn *>(m_detailColumn)->setLeastWidth(360);
    }
    fitCalendarColumns();
    layoutRow();
    m_rendering = false;
}

void TasksPage::layoutRow()
{
    const bool calendarChosen = showsWeek();
    const bool taskOpen = m_model->selectedTaskID().has_value();
    // Beside the week the list keeps the width it had, the week taking the rest.
    QWidget *listHome = calendarChosen ? m_calendarSection : m_listSection;
    if (m_listColumn->parentWidget() != listHome)
        static_cast<QBoxLayout *>(listHome->layout())->insertWidget(0, m_listColumn, calendarChosen ? 0 : 1);
    m_listColumn->setMaximumWidth(calendarChosen ? std::max(m_listWidth, m_listColumn->minimumWidth()) : QWIDGETSIZE_MAX);

    if (m_window)
        m_window->followTasksPage(calendarChosen, calendarChosen && taskOpen);
    const bool collapsed = sidebarCollapsed();

    app::AppSections::Configuration c;
    c.selection = calendarChosen ? kCalendarSection : kListSection;
    c.sections = {{kListSection, [this] { return m_listSection; }}, {kCalendarSection, [this] { return m_calendarSection; }}};
    const auto least = [](const QWidget *w) { return w->minimumWidth() > 0 ? w->minimumWidth() : w->minimumSizeHint().width(); };
    c.minimumContentWidth = calendarChosen ? std::max(360, least(m_calendarColumn) + (m_listColumn->isHidden() ? 0 : least(m_listColumn)))
                                           : 240;
    c.preferredContentWidth = calendarChosen ? std::nullopt : std::optional(300);
    c.contentHoldingPriority = calendarChosen ? 250 : 300;
    c.preservesContentWidth = !calendarChosen;
    c.autosaveName = QString::fromLatin1(calendarChosen ? kCalendarLayout : kListLayout);
    // Beside the week the detail shows an open task, at most 480 wide, while the sidebar is
    // hidden, so that list, week and detail fit the window.
    c.inspectorPresented = !calendarChosen || (taskOpen && collapsed);
    c.inspectorMinimumWidth = 360;
    c.inspectorMaximumWidth = calendarChosen ? 480 : QWIDGETSIZE_MAX;
    c.inspectorCanCollapse = calendarChosen;
    c.inspector = [this] { return m_detailColumn; };
    app::AppSections::Sidebar sidebar;
    sidebar.presented = !collapsed;
    sidebar.make = [this] { return m_sidebarColumn; };
    sidebar.minimumWidth = calendarChosen ? 220 : 188;
    sidebar.maximumWidth = QWIDGETSIZE_MAX;
    sidebar.preferredWidth = 220;
    c.sidebar = sidebar;
    c.sidebarIsContentList = true;
    m_sections->apply(c);
}

bool TasksPage::showsWeek() const
{
    return m_model->selection() && m_model->selection()->kind == TasksPageModel::ListSelection::Kind::calendar;
}

bool TasksPage::sidebarCollapsed() const
{
    if (m_window)
        return m_window->sectionSidebarCollapsed(AppSection::tasks);
    const bool calendarChosen = showsWeek();
    return m_sidebarCollapsed || (calendarChosen && m_model->selectedTaskID().has_value());
}

void TasksPage::setSidebarCollapsed(bool collapsed)
{
    if (sidebarCollapsed() == collapsed)
        return;
    if (m_window) {
        m_window->setSectionSidebarCollapsed(AppSection::tasks, collapsed);
        return;
    }
    m_sidebarCollapsed = collapsed;
    layoutRow();
}

void TasksPage::showQuickAddTitle()
{
    if (m_quickAdd->text() == m_model->quickAdd().newTaskTitle())
        return;
    const QScopedValueRollback guard(m_showingQuickAddTitle, true);
    m_quickAdd->setText(m_model->quickAdd().newTaskTitle());
}

void TasksPage::createCalendarTask(const QString &title, Date due)
{
    TaskPageParts::createAtCalendarTime(this, m_model->calendarCreate(), m_calendar->model(), title, due, [this] { scheduleRender(); });
}

void TasksPage::renderSelectionSummary()
{
    const auto &selection = m_model->selection();
    const bool calendar = selection && selection->kind == TasksPageModel::ListSelection::Kind::calendar;
    const bool summing = m_model->rowSelectionEngaged() && !m_model->rowSelection().isEmpty() && !calendar;
    if (summing) {
        const QSet<QString> ids = m_model->rowSelection();
        const auto actions = TaskSelectionCommands::summaryActions(TaskSelectionCommands::commands(
            *m_model, ids, [this](std::vector<TaskOut> tasks) { copyChecklist(tasks); }, m_sidebar->tags()));
        m_selectionSummary->setContent(Strings::App::tasksSelectedText(ids.size()), QStringLiteral("checklist"),
                                       TaskSelectionCommands::designCommands(actions, Environment::appearance(this)), {},
                                       m_model->commands().selectionBusy());
    } else {
        m_detail->render();
    }
    m_detailColumn->setCurrentWidget(summing ? static_cast<QWidget *>(m_selectionSummary) : m_detail);
}

void TasksPage::renderListEditor()
{
    const std::optional<ListDraft> &draft = m_model->listEditing().editingList();
    if (!draft || m_listEditor)
        return;
    auto *sheet = new ListEditorSheet(*draft, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_listEditor = sheet;
    auto confirmed = std::make_shared<std::optional<ListDraft>>();
    connect(sheet, &ListEditorSheet::saved, this, [confirmed](const ListDraft &edited) { *confirmed = edited; });
    // Closed either way: the editor's draft goes first, so a failed save can offer it again.
    connect(sheet, &QDialog::finished, this, [this, confirmed] {
        m_listEditor = nullptr;
        m_model->listEditing().setEditingList(std::nullopt);
        if (*confirmed)
            m_model->listEditing().saveList(**confirmed);
    });
    sheet->open();
}

void TasksPage::renderChips()
{
    if (m_spec.chips == m_shownChips && m_chipsLayout->count() > 0)
        return;
    m_shownChips = m_spec.chips;
    // A chip removed from the keyboard takes the focus with it: the keyboard goes back to the field.
    const bool keyboardInChips = m_chips->isAncestorOf(QApplication::focusWidget());
    while (QLayoutItem *item = m_chipsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QuickAddChip &chip : m_spec.chips) {
        auto *view = new QuickAddChipView(chip.icon, std::nullopt, chip.text, chip.kind == QuickAddChip::Kind::newList, m_chips);
        // The chip keeps its own object name (its style sheet uses it); the page's id is a property.
        view->setProperty("chipID", chip.objectName);
        if (chip.kind == QuickAddChip::Kind::newList) {
            connect(view, &QuickAddChipView::activated, this, [this] {
                const QuickAddParser::Result parse = m_model->quickAdd().quickAddParse();
                if (parse.unmatchedListName)
                    m_model->createQuickAddList(*parse.unmatchedListName);
            });
        }
        connect(view, &QuickAddChipView::removed, this, [this, kind = chip.kind] {
            switch (kind) {
            case QuickAddChip::Kind::list:
            case QuickAddChip::Kind::newList:
                m_model->quickAdd().disableQuickAddCategory(QuickAddParser::Category::list);
                break;
            case QuickAddChip::Kind::recurrence:
                m_model->quickAdd().disableQuickAddCategory(QuickAddParser::Category::recurrence);
                break;
            case QuickAddChip::Kind::tag:
                m_model->quickAdd().disableQuickAddCategory(QuickAddParser::Category::tag);
                break;
            case QuickAddChip::Kind::impliedTag:
                m_model->quickAdd().setQuickAddImpliedTagDisabled(true);
                break;
            }
        });
        m_chipsLayout->addWidget(view);
    }
    m_chips->setVisible(!m_spec.chips.empty());
    // New widgets join the end of the focus chain: Tab takes the chips where they are drawn, after
    // the priority chip.
    QWidget *previous = m_capture->priorityButton();
    for (QWidget *w : m_chips->findChildren<QWidget *>()) {
        if (!(w->focusPolicy() & Qt::TabFocus))
            continue;
        QWidget::setTabOrder(previous, w);
        previous = w;
    }
    if (keyboardInChips)
        m_quickAdd->setFocus(Qt::OtherFocusReason);
}

void TasksPage::renderSummary()
{
    m_sort->setVisible(m_spec.showsSortAndFilter);
    m_sort->setToolTip(m_spec.sortHelp);
    m_sort->setAccessibleName(m_spec.sortHelp);
    m_filterButton->setVisible(m_spec.showsSortAndFilter);
    m_filterButton->setTone(m_spec.filterActive ? ActionTone::active : ActionTone::neutral);
    if (m_spec.filterTokens == m_shownTokens && m_summaryLayout->count() > 0)
        return;
    m_shownTokens = m_spec.filterTokens;
    while (QLayoutItem *item = m_summaryLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The shared summary: each active filter a chip with its own remove button. The removal runs
    // after the click, as it rebuilds the summary that holds the button.
    std::vector<SidebarFilterToken> tokens;
    for (const TaskFilterToken &token : m_spec.filterTokens) {
        const auto remove = [this, id = token.id] {
            if (id == QLatin1String("due"))
                m_model->setDueWindow(TaskDueWindow::any);
            else
                m_model->removeFilterTag(id.mid(4));
        };
        tokens.push_back({token.id, token.title, [this, remove] { QMetaObject::invokeMethod(this, remove, Qt::QueuedConnection); }});
    }
    if (!tokens.empty()) {
        const std::size_t count = m_model->shownRows().openRows().size() + m_model->shownRows().doneRows().size();
        const QString result = QString::number(count) + (count == 1 ? QStringLiteral(" task") : QStringLiteral(" tasks"));
        m_summaryLayout->addWidget(new SidebarScopeSummary(m_spec.title, result, std::move(tokens),
                                                           [this] { QMetaObject::invokeMethod(this, [this] { m_model->clearFilter(); }, Qt::QueuedConnection); },
                                                           false, m_summary));
    }
    m_summary->setVisible(!m_spec.filterTokens.empty());
}

void TasksPage::buildToastAndUndo()
{
    m_toastHost = new TaskToastHost(this, m_model->commands());
    m_undo = m_toastHost->undoStack();
    m_sidebar->setUndoStack(m_undo);
    connect(m_model.get(), &TasksPageModel::undoHistoryEnded, m_undo, &QUndoStack::clear);
}

void TasksPage::renderToast()
{
    m_toastHost->render(m_spec.toastText, m_spec.toastSymbol, m_spec.toastAction);
}

void TasksPage::fillRowItem(QListWidgetItem *item, const TaskColumnRow &row)
{
    item->setData(TaskItemRole::kind, int(row.kind));
    item->setData(TaskItemRole::task, row.taskID);
    item->setData(TaskItemRole::objectName, row.objectName);
    item->setData(TaskItemRole::identity, row.identity());
    item->setData(TaskRowDelegate::headerRole, row.kind != TaskColumnRow::Kind::task);
    if (row.kind == TaskColumnRow::Kind::header || row.kind == TaskColumnRow::Kind::loadMore) {
        item->setText(row.title);
        item->setToolTip(row.help);
        item->setData(TaskItemRole::meeting, row.meetingID ? QVariant(*row.meetingID) : QVariant());
        item->setData(TaskRowDelegate::headerExpandedRole, row.expanded ? QVariant(*row.expanded) : QVariant());
        item->setData(TaskRowDelegate::headerMeetingRole, row.meetingGroup ? (row.meetingID ? 2 : 1) : 0);
        item->setData(TaskRowDelegate::overdueRole, row.overdue);
        item->setData(TaskItemRole::accessory, row.accessory.isEmpty() ? QVariant() : QVariant(row.accessory));
        if (row.accessory.isEmpty())
            item->setData(TaskRowDelegate::headerAccessoryRole, QVariant());
        item->setFlags(Qt::ItemIsEnabled);
        return;
    }
    // The text stays the row's summary (accessibility, searches); the delegate draws the row.
    item->setText(row.title + (row.meta.isEmpty() ? QString() : QStringLiteral("\n") + row.meta.join(QStringLiteral(" \u00B7 "))));
    item->setData(TaskItemRole::title, row.title);
    item->setData(TaskItemRole::depth, row.depth);
    item->setData(TaskItemRole::lifts, row.liftsWhileDragged);
    item->setData(TaskRowDelegate::rowTitleRole, row.title);
    item->setData(TaskRowDelegate::metaRole, row.meta);
    item->setData(TaskRowDelegate::rowDepthRole, row.depth);
    item->setData(TaskRowDelegate::doneRole, row.done);
    item->setData(TaskRowDelegate::overdueRole, row.overdue);
    item->setData(TaskRowDelegate::priorityRole, qlonglong(row.priority));
    item->setData(TaskRowDelegate::attachmentRole, row.attachment);
    item->setData(TaskRowDelegate::repeatEntryRole, row.repeatEntry.value_or(-1));
    item->setData(TaskRowDelegate::dueEntryRole, row.dueEntry.value_or(-1));
    item->setData(TaskRowDelegate::separatorRole, row.separator);
    item->setData(TaskRowDelegate::subtasksShownRole, row.subtasksShown ? QVariant(*row.subtasksShown) : QVariant());
    item->setData(TaskRowDelegate::draggableRole, row.draggable);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEditable
                   | Qt::ItemIsDragEnabled);
    item->setCheckState(row.done ? Qt::Checked : Qt::Unchecked);
    if (row.selected)
        item->setSelected(true);
}

void TasksPage::renderRows()
{
    // A title being edited in place keeps its editor until it is committed.
    if (static_cast<RowTitleDelegate *>(m_rows->itemDelegate())->editing())
        return;
    const QSignalBlocker block(m_rows);
    const std::vector<TaskColumnRow> &rows = m_spec.rows;
    // Rows rearrange in motion only within what the list shows: another list, search, filter or
    // sort brings other rows, at once.
    const QString context = m_model->listScrollKey() + QLatin1Char('|') + m_model->taskSortRaw();
    std::optional<Motion::Timing> motion = std::exchange(m_rowsMotion, std::nullopt);
    if (context != m_rowsContext || m_shownRows.empty())
        motion.reset();
    m_rowsContext = context;
    if (motion) {
        QSet<QString> staying;
        for (const TaskColumnRow &row : rows)
            staying.insert(row.identity());
        m_rows->holdPlaces(staying);
    }
    // Only the rows whose content changed are touched: the rows of the same identity before and
    // after the changed stretch keep their items (and their selection and scroll place); the
    // stretch between them is replaced.
    if (m_rows->count() != int(m_shownRows.size())) {
        m_rows->clear();
        m_shownRows.clear();
    }
    const auto sameRow = [](const TaskColumnRow &a, const TaskColumnRow &b) {
        return a.kind == b.kind && a.identity() == b.identity();
    };
    const std::size_t oldCount = m_shownRows.size();
    std::size_t head = 0;
    while (head < oldCount && head < rows.size() && sameRow(m_shownRows[head], rows[head]))
        ++head;
    std::size_t tail = 0;
    while (tail < oldCount - head && tail < rows.size() - head
           && sameRow(m_shownRows[oldCount - 1 - tail], rows[rows.size() - 1 - tail]))
        ++tail;
    const auto refresh = [&](std::size_t oldIndex, std::size_t newIndex) {
        if (m_shownRows[oldIndex] == rows[newIndex])
            return;
        QListWidgetItem *item = m_rows->item(int(newIndex));
        // The open task's highlight moves with it, but rows picked together stay picked: the
        // first row clicked before a Ctrl-click is open, and must not drop out of the pick.
        if (m_shownRows[oldIndex].selected && !rows[newIndex].selected && !m_model->rowSelectionEngaged())
            item->setSelected(false);
        fillRowItem(item, rows[newIndex]);
    };
    for (std::size_t i = 0; i < head; ++i)
        refresh(i, i);
    // The keyboard's row leaving the list (completed, say) hands its place to the next task row
    // still shown, else the one before: the view alone would move it up, or lose it.
    std::optional<QString> heir;
    // The keyboard's row made anew in the stretch keeps the keyboard's place.
    std::optional<QString> remade;
    if (const int at = m_rows->currentRow(); at >= int(head) && at < int(oldCount - tail)
                                              && m_shownRows[std::size_t(at)].kind == TaskColumnRow::Kind::task) {
        const auto stays = [&](std::size_t old) {
            const TaskColumnRow &r = m_shownRows[old];
            return r.kind == TaskColumnRow::Kind::task && r.taskID != m_shownRows[std::size_t(at)].taskID
                   && std::any_of(rows.begin(), rows.end(), [&](const TaskColumnRow &n) { return n.kind == r.kind && n.taskID == r.taskID; });
        };
        const bool itStays = std::any_of(rows.begin(), rows.end(), [&](const TaskColumnRow &n) {
            return n.kind == TaskColumnRow::Kind::task && n.taskID == m_shownRows[std::size_t(at)].taskID;
        });
        if (itStays)
            remade = m_shownRows[std::size_t(at)].taskID;
        std::optional<std::size_t> found;
        for (std::size_t i = std::size_t(at) + 1; !itStays && !found && i < oldCount; ++i)
            if (stays(i))
                found = i;
        for (std::size_t i = std::size_t(at); !itStays && !found && i-- > 0;)
            if (stays(i))
                found = i;
        if (found) {
            heir = m_shownRows[*found].taskID;
            // A row kept as it is takes the place at once, so that no row between is announced.
            if (*found < head || *found >= oldCount - tail)
                m_rows->setCurrentItem(m_rows->item(int(*found)), QItemSelectionModel::NoUpdate);
        }
    }
    // An heir made anew in the stretch: the keyboard's row goes first, unsaid. Taken out as the
    // current row, the view would announce a row no longer there, which a screen reader hears as
    // the list itself, before the heir.
    if (!heir)
        heir = remade;
    if (heir && m_rows->currentItem() && (remade || m_rows->currentItem()->data(TaskItemRole::task).toString() != *heir)) {
        const QSignalBlocker quiet(m_rows->selectionModel());
        m_rows->selectionModel()->clearCurrentIndex();
    }
    // The changed stretch: the old items go, the new rows come in their place.
    for (std::size_t i = oldCount - tail; i > head; --i)
        delete m_rows->takeItem(int(head));
    for (std::size_t i = head; i < rows.size() - tail; ++i) {
        auto *item = new QListWidgetItem;
        m_rows->insertItem(int(i), item);
        fillRowItem(item, rows[i]);
    }
    for (std::size_t i = 0; i < tail; ++i)
        refresh(oldCount - tail + i, rows.size() - tail + i);
    if (heir && (!m_rows->currentItem() || m_rows->currentItem()->data(TaskItemRole::task).toString() != *heir))
        for (int i = 0; i < m_rows->count(); ++i)
            if (QListWidgetItem *item = m_rows->item(i); item->data(TaskItemRole::kind).toInt() == int(TaskColumnRow::Kind::task)
                                                         && item->data(TaskItemRole::task).toString() == *heir) {
                m_rows->setCurrentItem(item, QItemSelectionModel::NoUpdate);
                break;
            }
    m_shownRows = rows;
    placeLoadMore();
    placeHeaderAccessory();
    // Rows may have come, gone or changed height under a pointer that has not moved.
    resolveHoveredRow();
    // The keyboard's place is the open task's row, however it was opened (a quick-added task
    // opens without a click): the arrows go on from the row shown open, and the focus is on it.
    // Not while a button is held: a press or drag on a row owns the current row until it ends.
    // A header the keyboard went to keeps it, while the same task stays open.
    if (const std::optional<QString> open = m_model->selectedTaskID(); open && QGuiApplication::mouseButtons() == Qt::NoButton) {
        QListWidgetItem *current = m_rows->currentItem();
        const bool onSection = isSectionStop(current) && m_sectionStop
                               && m_sectionStop->first == current->data(TaskItemRole::objectName).toString()
                               && m_sectionStop->second == open;
        if (!onSection && (!current || current->data(TaskItemRole::task).toString() != *open)) {
            for (int i = 0; i < m_rows->count(); ++i) {
                QListWidgetItem *item = m_rows->item(i);
                if (item->data(TaskItemRole::kind).toInt() == int(TaskColumnRow::Kind::task)
                    && item->data(TaskItemRole::task).toString() == *open) {
                    m_rows->setCurrentItem(item, QItemSelectionModel::NoUpdate);
                    break;
                }
            }
        }
    }
    if (const std::optional<QString> focus = m_model->rowDrafts().focusTaskID(); focus && m_model->rowDrafts().isDraft(*focus)) {
        for (int i = 0; i < m_rows->count(); ++i) {
            if (m_rows->item(i)->data(TaskItemRole::task).toString() == *focus) {
                m_model->rowDrafts().setFocusTaskID(std::nullopt);
                m_model->rowDrafts().setEditingRowTaskID(*focus);
                m_rows->setCurrentItem(m_rows->item(i));
                QTimer::singleShot(0, m_rows, [this, id = *focus] {
                    for (int j = 0; j < m_rows->count(); ++j) {
                        if (m_rows->item(j)->data(TaskItemRole::task).toString() == id)
                            m_rows->editItem(m_rows->item(j));
                    }
                });
                break;
            }
        }
    }
    if (const std::optional<QString> back = std::exchange(m_keyboardRow, std::nullopt)) {
        for (int i = 0; i < m_rows->count(); ++i) {
            QListWidgetItem *item = m_rows->item(i);
            if (item->data(TaskItemRole::kind).toInt() == int(TaskColumnRow::Kind::task) && item->data(TaskItemRole::task).toString() == *back) {
                m_rows->setCurrentItem(item, QItemSelectionModel::NoUpdate);
                break;
            }
        }
    }
    m_rows->setVisible(!m_spec.rows.empty());
    m_empty->setVisible(m_spec.rows.empty() && m_spec.empty);
    // The column is laid out again now: left to a later pass, the rows kept the share of the height
    // they had beside the loading state.
    if (QLayout *column = m_listColumn->layout())
        column->activate();
    if (motion)
        m_rows->rearrange(*motion);
    if (m_spec.empty && m_shownEmpty != m_spec.empty) {
        m_empty->setContent(m_spec.empty->content);
        m_empty->setSymbol(m_spec.empty->symbol);
        if (m_empty->loading() != m_spec.empty->loading)
            m_empty->setLoading(m_spec.empty->loading);
        m_emptyAction->setTitle(m_spec.empty->actionTitle);
        m_emptyAction->setAccessibleName(m_spec.empty->actionTitle);
        m_emptyAction->setVisible(m_spec.empty->action != TaskEmptyState::Action::none);
    }
    m_shownEmpty = m_spec.empty;
}

void TasksPage::resolveHoveredRow()
{
    const int row = m_rowsPointer ? m_rows->indexAt(*m_rowsPointer).row() : -1;
    const int before = m_rows->property(TaskRowDelegate::kHoveredRowProperty).toInt();
    if (row == before)
        return;
    m_rows->setProperty(TaskRowDelegate::kHoveredRowProperty, row);
    // Only the separators of the rows just above the old and the new hovered row change.
    for (const int above : {before - 1, row - 1})
        if (above >= 0 && above < m_rows->count())
            m_rows->viewport()->update(m_rows->visualRect(m_rows->model()->index(above, 0)));
}

void TasksPage::rowChanged(QListWidgetItem *item)
{
    if (!item || m_rendering || item->data(TaskItemRole::kind).toInt() != int(TaskColumnRow::Kind::task))
        return;
    m_model->commands().completeTask(item->data(TaskItemRole::task).toString(), item->checkState() == Qt::Checked);
}

void TasksPage::rowActivated(QListWidgetItem *item)
{
    if (!item)
        return;
    const auto kind = TaskColumnRow::Kind(item->data(TaskItemRole::kind).toInt());
    if (kind == TaskColumnRow::Kind::task) {
        // Ctrl- and Shift-clicks pick rows; only a plain click opens one, and lets go of a pick.
        const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
        if (!(modifiers & (Qt::ControlModifier | Qt::ShiftModifier))) {
            m_model->setRowSelection({}, false);
            m_model->setSelectedTaskID(item->data(TaskItemRole::task).toString());
        } else if (!(modifiers & Qt::ShiftModifier) && !item->isSelected() && m_model->rowSelection().isEmpty()) {
            // A Ctrl-click that took the last row out of the pick leaves no task open.
            m_model->setSelectedTaskID(std::nullopt);
        }
        return;
    }
    // The header stays the keyboard's place through the rows it folds or unfolds.
    m_sectionStop = std::make_pair(item->data(TaskItemRole::objectName).toString(), m_model->selectedTaskID());
    if (kind == TaskColumnRow::Kind::loadMore) {
        m_model->reads().loadMoreDone();
        return;
    }
    const QString name = item->data(TaskItemRole::objectName).toString();
    m_rowsMotion = Motion::easeOut(150);
    if (name == QStringLiteral("tasks.section.overdue"))
        m_model->setShowOverdue(!m_model->showOverdue());
    else if (name == QStringLiteral("tasks.section.completed"))
        m_model->setShowCompleted(!m_model->showCompleted());
    else if (name.startsWith(QStringLiteral("tasks.section.meeting."))) {
        const QString id = name.mid(QStringLiteral("tasks.section.meeting.").size());
        m_model->setMeetingCollapsed(id, !m_model->collapsedMeetings().contains(id));
    }
}

void TasksPage::placeLoadMore()
{
    // The shared "Load more" row, its arrow a spinner while the page loads; the list keeps the
    // keyboard (Return on the row presses it), so the button takes no focus itself.
    for (int i = 0; i < m_rows->count() && i < int(m_shownRows.size()); ++i) {
        if (m_shownRows[std::size_t(i)].kind != TaskColumnRow::Kind::loadMore)
            continue;
        QListWidgetItem *item = m_rows->item(i);
        auto *more = qobject_cast<LoadMoreRow *>(m_rows->itemWidget(item));
        if (!more) {
            more = new LoadMoreRow(m_shownRows[std::size_t(i)].title, m_rows);
            more->setObjectName(QStringLiteral("tasks.load-more.button"));
            more->setFocusPolicy(Qt::NoFocus);
            connect(more, &QAbstractButton::clicked, this,
                    [this] { QTimer::singleShot(0, this, [this] { m_model->reads().loadMoreDone(); }); });
            m_rows->setItemWidget(item, more);
        }
        more->setLoading(m_shownRows[std::size_t(i)].busy);
    }
}

void TasksPage::placeHeaderAccessory()
{
    // The overdue header carries the reschedule button at its trailing end, folded or not.
    // Read from the items themselves: a layout may run while the rows are being replaced.
    QListWidgetItem *header = nullptr;
    for (int i = 0; i < m_rows->count() && !header; ++i)
        if (const QVariant text = m_rows->item(i)->data(TaskItemRole::accessory); text.isValid()) {
            header = m_rows->item(i);
            if (m_reschedule->text() != text.toString())
                static_cast<SectionHeaderButton *>(m_reschedule)->setTitle(text.toString());
        }
    m_reschedule->setEnabled(!m_model->commands().reschedulingOverdue());
    if (!header) {
        m_reschedule->hide();
        return;
    }
    // The title keeps its whole line; where that leaves the button less than its own, its words
    // wrap onto a second line.
    const QModelIndex index = m_rows->indexFromItem(header);
    const double room = TaskRowDelegate::headerAccessoryRoom(index, m_rows->viewport()->width());
    const QSize size = static_cast<SectionHeaderButton *>(m_reschedule)->sizeForWidth(int(std::floor(room)));
    if (header->data(TaskRowDelegate::headerAccessoryRole).toSize() != size)
        header->setData(TaskRowDelegate::headerAccessoryRole, size);
    // Where the header is drawn: it makes room in a drag and moves with a rearrangement.
    const QRect row = m_rows->drawnRect(index);
    if (row.isValid())
        m_reschedule->setGeometry(TaskRowDelegate::headerAccessoryRect(QRectF(row), QSizeF(size)).toAlignedRect());
    m_reschedule->setVisible(row.isValid());
}

bool TasksPage::isSectionStop(const QListWidgetItem *item)
{
    if (!item)
        return false;
    const auto kind = TaskColumnRow::Kind(item->data(TaskItemRole::kind).toInt());
    return kind == TaskColumnRow::Kind::loadMore
           || (kind == TaskColumnRow::Kind::header && item->data(TaskRowDelegate::headerExpandedRole).isValid());
}

std::vector<TaskOut> TasksPage::selectedTasks() const
{
    std::vector<TaskOut> tasks;
    if (!m_rows)
        return tasks;
    for (int i = 0; i < m_rows->count(); ++i) {
        QListWidgetItem *item = m_rows->item(i);
        if (!item->isSelected() || item->data(TaskItemRole::kind).toInt() != int(TaskColumnRow::Kind::task))
            continue;
        if (std::optional<TaskOut> task = m_model->commands().loadedTask(item->data(TaskItemRole::task).toString()))
            tasks.push_back(*task);
    }
    if (tasks.empty() && m_rows->currentItem()) {
        if (std::optional<TaskOut> task = m_model->commands().loadedTask(m_rows->currentItem()->data(TaskItemRole::task).toString()))
            tasks.push_back(*task);
    }
    return tasks;
}

void TasksPage::copyChecklist(const std::vector<TaskOut> &tasks)
{
    if (tasks.empty())
        return;
    QGuiApplication::clipboard()->setText(TaskCommandModel::checklistText(tasks));
}

namespace {

// The page's selection commands in the shared menu's form; list and tag names read as written.
std::vector<Command> menuCommands(const std::vector<SelectionCommand> &commands, const Appearance &appearance)
{
    std::vector<Command> out;
    for (const SelectionCommand &c : commands) {
        if (c.separator) {
            out.push_back(Command::separatorLine());
            continue;
        }
        Command command;
        command.title = MnemonicText::literal(c.title);
        command.id = c.id;
        if (!c.icon.isEmpty())
            command.icon = c.icon;
        if (c.iconColor)
            command.iconColor = c.iconColor->resolve(appearance);
        command.enabled = c.enabled;
        command.children = menuCommands(c.children, appearance);
        if (c.action)
            command.action = c.action;
        out.push_back(std::move(command));
    }
    return out;
}

} // namespace

void TasksPage::prepareRowMenu(const QString &taskID)
{
    for (int i = 0; i < m_rows->count(); ++i) {
        QListWidgetItem *item = m_rows->item(i);
        if (item->data(TaskItemRole::kind).toInt() != int(TaskColumnRow::Kind::task) || item->data(TaskItemRole::task).toString() != taskID)
            continue;
        // A row of the pick (or the open row, with no pick) keeps it; another row becomes the only
        // one and opens, as a click on it would.
        const bool picked = m_model->rowSelectionEngaged() ? m_model->rowSelection().contains(taskID)
                                                           : m_model->selectedTaskID() == taskID;
        if (!picked) {
            m_model->setRowSelection({}, false);
            m_model->setSelectedTaskID(taskID);
            m_rows->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
        }
        break;
    }
    m_rows->setFocus(Qt::OtherFocusReason);
}

std::vector<Command> TasksPage::rowMenuCommands()
{
    const std::vector<TaskOut> tasks = selectedTasks();
    if (tasks.empty())
        return {};
    QSet<QString> ids;
    for (const TaskOut &task : tasks)
        ids.insert(task.id);
    // A row's menu is the selection commands of its pick, or of the row alone.
    return menuCommands(
        TaskSelectionCommands::commands(*m_model, ids, [this](std::vector<TaskOut> chosen) { copyChecklist(chosen); }, m_sidebar->tags()),
        Environment::appearance(this));
}

bool TasksPage::eventFilter(QObject *watched, QEvent *event)
{
    // Tab in the quick-add field hands the keyboard to the open task's notes; with no task shown,
    // and for Shift+Tab, the window's order goes on as usual.
    if (watched == m_quickAdd && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool plainTab = key->key() == Qt::Key_Tab
                              && !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (plainTab && m_detail && m_detailColumn->currentWidget() == m_detail && m_detail->taskID() && m_model->selectedTaskID()) {
            m_model->requestTaskDetailsFocus();
            // At once, not at the next render: keys typed right after Tab belong to the notes.
            m_detail->render();
            return true;
        }
    }
    if (watched == m_detailColumn && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        m_closeCalendarDetail->move(m_detailColumn->width() - m_closeCalendarDetail->width() - 10, 10);
    // A meeting group's "Open meeting" button opens the meeting and leaves the group as it is.
    if (m_rows && watched == m_rows->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            const std::optional<QString> meeting =
                mouse->button() == Qt::LeftButton ? openMeetingButtonAt(mouse->position().toPoint()) : std::nullopt;
            if (meeting) {
                m_openMeetingPressed = true;
                Q_EMIT meetingRequested(*meeting);
                return true;
            }
            // After select all, Shift extends from its anchor (the toolkit's own is the last row
            // pressed); a press without Shift lets the anchor go.
            if (mouse->button() == Qt::LeftButton) {
                if (!(mouse->modifiers() & Qt::ShiftModifier)) {
                    m_model->setRowSelectionAnchor(std::nullopt);
                } else if (event->type() == QEvent::MouseButtonPress
                           && extendPickFromAnchor(m_rows->itemAt(mouse->position().toPoint()), mouse->modifiers())) {
                    m_openMeetingPressed = true;
                    return true;
                }
            }
            // A row's chevron folds or unfolds its subtasks and neither opens nor drags the row.
            if (const auto fold = mouse->button() == Qt::LeftButton ? disclosureAt(mouse->position().toPoint()) : std::nullopt) {
                m_openMeetingPressed = true;
                m_rowsMotion = Motion::easeOut(150);
                m_model->setCollapsed(fold->first, fold->second);
                return true;
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            if (std::exchange(m_openMeetingPressed, false))
                return true;
            break;
        case QEvent::ToolTip: {
            const auto *help = static_cast<QHelpEvent *>(event);
            if (openMeetingButtonAt(help->pos())) {
                QToolTip::showText(help->globalPos(), Strings::Tasks::openMeeting(), m_rows->viewport());
                return true;
            }
            if (const auto fold = disclosureAt(help->pos())) {
                QToolTip::showText(help->globalPos(), fold->second ? Strings::Tasks::collapseSubtasks() : Strings::Tasks::expandSubtasks(),
                                   m_rows->viewport());
                return true;
            }
            if (const std::optional<QString> mark = infoMarkHelpAt(help->pos())) {
                QToolTip::showText(help->globalPos(), *mark, m_rows->viewport());
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    if (m_rows && watched == m_rows->viewport() && (event->type() == QEvent::MouseMove || event->type() == QEvent::Leave)) {
        m_rowsPointer = event->type() == QEvent::MouseMove ? std::optional<QPoint>(static_cast<QMouseEvent *>(event)->position().toPoint())
                                                           : std::nullopt;
        resolveHoveredRow();
    }
    if (watched != m_rows || event->type() != QEvent::KeyPress
        || static_cast<RowTitleDelegate *>(m_rows->itemDelegate())->editing())
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Ctrl+A in the rows picks them all, beside the week too (where only the window-wide keys
    // are off).
    if (key->matches(QKeySequence::SelectAll)) {
        selectAllRows();
        return true;
    }
    // Return or Space on a section's header folds or unfolds it, as a click does.
    if (QListWidgetItem *current = m_rows->currentItem(); isSectionStop(current) && key->modifiers() == Qt::NoModifier
        && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space)) {
        rowActivated(current);
        return true;
    }
    const std::vector<TaskOut> tasks = selectedTasks();
    if (tasks.empty())
        return QWidget::eventFilter(watched, event);
    // Escape lets go of several picked rows; with one or none it goes on to whoever else wants it.
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && m_model->rowSelectionEngaged()) {
        m_rows->clearSelection();
        return true;
    }
    // Ctrl+] and Ctrl+[ nest the row under the one above and back (as the row's menu does); Tab and
    // Shift+Tab leave the list for the next region, so that the keyboard is never held in it.
    if (key->key() == Qt::Key_BracketRight && key->modifiers() == Qt::ControlModifier && tasks.size() == 1) {
        m_model->rowMoves().indentTask(tasks.front().id);
        return true;
    }
    // Return on a row, as at the end of its rename: a new row below it, its title being typed.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier && tasks.size() == 1) {
        m_model->rowDrafts().addSiblingDraft(tasks.front().id);
        return true;
    }
    if (key->key() == Qt::Key_BracketLeft && key->modifiers() == Qt::ControlModifier && tasks.size() == 1) {
        m_model->rowMoves().outdentTask(tasks.front().id);
        return true;
    }
    if (key->key() == Qt::Key_Delete || (key->key() == Qt::Key_Backspace && key->modifiers() & Qt::ControlModifier)) {
        m_model->commands().deleteTasks(tasks);
        return true;
    }
    if (key->matches(QKeySequence::Copy)) {
        copyChecklist(tasks);
        return true;
    }
    if (key->key() == Qt::Key_D && key->modifiers() == Qt::ControlModifier) {
        m_model->commands().duplicateSelection(tasks);
        return true;
    }
    if (key->key() == Qt::Key_Return && key->modifiers() == Qt::ControlModifier) {
        const bool allDone = std::all_of(tasks.begin(), tasks.end(), [](const TaskOut &t) { return t.done; });
        m_model->commands().setSelectionDone(tasks, !allDone);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace ostrel

#include "moc_TasksPage.cpp"
