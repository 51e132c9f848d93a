/*
 * Lists tasks beside the calendar with a list selector, search and filters, and lets a row be
 * clicked, scheduled from a menu or dragged out. Changes of content, scope, filters or search text
 * end in refresh, which has m_projection work out the rows and then rebuilds the list and the
 * labels around it. Mouse and key events of the rows are read in an event filter on the list's
 * viewport: a press arms a task, movement turns it into a drag, and release or Escape ends in
 * endDrag, which clears that state. While dragging, m_drag is fed global positions.
 */
#include "Ostrel/Calendar/CalendarTaskPanel.h"

#include "OstrelKit/Strings/Strings.h"

#include "Ostrel/Calendar/CalendarPlanningRules.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/Typography.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace ostrel::calendar {

namespace {

// Manhattan distance in pixels from the press at which it becomes a drag: 3 across and 1 down
// makes 4 and starts one, 2 and 1 makes 3 and is still a click.
constexpr int kDragThreshold = 4;

} // namespace

// The drag context is not owned and may be null. The environment's now and calendar are called
// without a test, here or in refresh, so they have to work from construction on; owner and
// transfer may be empty.
CalendarTaskPanel::CalendarTaskPanel(Environment environment, CalendarTaskDragContext *drag, QWidget *parent)
    : QWidget(parent), m_env(std::move(environment)), m_drag(drag)
{
    setObjectName(QStringLiteral("calendar.tasks"));
    m_filters.date = m_env.now();
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 4, 0, 0);
    root->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(14, 0, 14, 0);
    header->setSpacing(8);
    m_listChoice = new QComboBox(this);
    m_listChoice->setObjectName(QStringLiteral("calendar.tasks.lists"));
    m_listChoice->setAccessibleName(Strings::App::browseTaskLists());
    m_listChoice->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated fires for a user's choice only, so setCurrentIndex in rebuildListChoices does not
    // come back here. The first entry carries no data, and its invalid QVariant means every list.
    connect(m_listChoice, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_listChoice->itemData(index);
        setScope(id.isValid() ? CalendarTaskScope{CalendarTaskScope::List{id.toLongLong()}} : CalendarTaskScope{CalendarTaskScope::All{}});
    });
    header->addWidget(m_listChoice, 1);
    m_filterButton = new QToolButton(this);
    m_filterButton->setObjectName(QStringLiteral("calendar.tasks.filters"));
    m_filterButton->setToolTip(Strings::App::filterTasks());
    m_filterButton->setAccessibleName(Strings::App::filterTasks());
    m_filterButton->setText(QStringLiteral("\u2261"));
    connect(m_filterButton, &QToolButton::clicked, this, &CalendarTaskPanel::showFilterMenu);
    header->addWidget(m_filterButton);
    root->addLayout(header);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("calendar.tasks.search"));
    m_search->setPlaceholderText(Strings::App::searchTasks());
    m_search->setClearButtonEnabled(true);
    connect(m_search, &QLineEdit::textChanged, this, &CalendarTaskPanel::refresh);
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(14, 12, 14, 10);
    searchRow->addWidget(m_search);
    root->addLayout(searchRow);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("calendar.tasks.summary"));
    m_summary->setContentsMargins(14, 0, 14, 6);
    m_summary->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium)));
    // A long series title wraps rather than losing the count; the line keeps to its text's height.
    m_summary->setWordWrap(true);
    m_summary->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    root->addWidget(m_summary);

    // A series' title with its refresh and close controls.
    m_followUpHeader = new QWidget(this);
    m_followUpHeader->setObjectName(QStringLiteral("calendar.tasks.followups"));
    // Keeps to its row's height when the list below is empty.
    m_followUpHeader->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *followUps = new QHBoxLayout(m_followUpHeader);
    followUps->setContentsMargins(14, 0, 14, 10);
    followUps->setSpacing(8);
    m_followUpLabel = new QLabel(m_followUpHeader);
    m_followUpLabel->setObjectName(QStringLiteral("calendar.tasks.followups.title"));
    m_followUpLabel->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Medium)));
    // An ignored width hint lets a long title be cut off instead of widening the panel; refresh
    // puts the full title in the tooltip.
    m_followUpLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    followUps->addWidget(m_followUpLabel, 1);
    // Both buttons are children of m_followUpHeader, so hiding the header hides them too.
    const auto headerButton = [this](const QString &icon, const QString &help) {
        auto *button = new DetailActionButton(icon, help, m_followUpHeader);
        button->setTone(ActionTone::neutral);
        button->setStyle(HeaderActionStyle::subtleSolid);
        button->setIconPointSize(13.5);
        button->setIconOpacity(1);
        button->setTitleInset(9);
        return button;
    };
    m_followUpRefresh = headerButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Refresh action items"));
    m_followUpRefresh->setObjectName(QStringLiteral("calendar.tasks.followups.refresh"));
    // The callback is looked up at the click, not captured, so setFollowUpLoading can replace it
    // without connecting again.
    connect(m_followUpRefresh, &QAbstractButton::clicked, this, [this] {
        if (m_refreshFollowUps)
            m_refreshFollowUps();
    });
    followUps->addWidget(m_followUpRefresh);
    auto *showAll = headerButton(QStringLiteral("xmark"), QStringLiteral("Show all tasks"));
    showAll->setObjectName(QStringLiteral("calendar.tasks.followups.close"));
    connect(showAll, &QAbstractButton::clicked, this, [this] { setScope(CalendarTaskScope{CalendarTaskScope::All{}}); });
    followUps->addWidget(showAll);
    root->addWidget(m_followUpHeader);

    m_empty = new QLabel(this);
    m_empty->setObjectName(QStringLiteral("calendar.tasks.empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setContentsMargins(14, 24, 14, 24);
    root->addWidget(m_empty);

    m_rows = new QListWidget(this);
    m_rows->setObjectName(QStringLiteral("calendar.tasks.rows"));
    m_rows->setFrameShape(QFrame::NoFrame);
    m_rows->setUniformItemSizes(true);
    m_rows->setWordWrap(false);
    m_rows->setTextElideMode(Qt::ElideRight);
    // Presses and clicks are read in eventFilter, so the view keeps no selection of its own.
    m_rows->setSelectionMode(QAbstractItemView::NoSelection);
    m_rows->viewport()->setCursor(Qt::OpenHandCursor);
    // Mouse events of a scroll area go to its viewport, so the filter has to sit there and not on
    // the list widget.
    m_rows->viewport()->installEventFilter(this);
    root->addWidget(m_rows, 1);
    m_rows->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position comes in viewport coordinates, which is what itemAt expects and why the menu is
    // placed through the viewport.
    connect(m_rows, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        QListWidgetItem *item = m_rows->itemAt(at);
        if (!item || !m_onSchedule)
            return;
        // Copied before the menu opens: exec runs an event loop in which a refresh can delete the
        // item.
        const QString id = item->data(Qt::UserRole).toString();
        QMenu menu(this);
        QAction *schedule = menu.addAction(Strings::App::scheduleTask());
        schedule->setObjectName(QStringLiteral("calendar.task.schedule"));
        connect(schedule, &QAction::triggered, this, [this, id] {
            if (m_onSchedule)
                m_onSchedule(id);
        });
        menu.exec(m_rows->viewport()->mapToGlobal(at));
    });

    rebuildListChoices();
    refresh();
}

// Replaces the three record sets as a whole. The scope may change here as well, when its list is
// no longer among the new ones.
void CalendarTaskPanel::setContent(std::vector<TaskOut> tasks, std::vector<TaskListOut> lists, std::vector<WorkSessionOut> sessions)
{
    // Has to be compared before the move below overwrites m_lists. New tasks or sessions alone
    // leave the selector untouched.
    const bool listsChanged = lists != m_lists;
    m_tasks = std::move(tasks);
    m_lists = std::move(lists);
    m_sessions = std::move(sessions);
    // The records are compared here, once per content; a keystroke in the search does not.
    m_projection.setRecords(m_tasks, m_sessions);
    if (listsChanged) {
        // A scoped list that went away falls back to every list.
        if (const auto *list = std::get_if<CalendarTaskScope::List>(&m_scope.value))
            if (std::none_of(m_lists.begin(), m_lists.end(), [&](const TaskListOut &l) { return l.id == list->id; }))
                m_scope = CalendarTaskScope{CalendarTaskScope::All{}};
        // Comes after the scope is settled, since the current entry is picked from m_scope.
        rebuildListChoices();
    }
    refresh();
}

// An unchanged pair returns early and spares a rebuild of the rows. The ids go to the projection
// at each refresh; the title is shown only while the scope is a series.
void CalendarTaskPanel::setFollowUps(QSet<QString> taskIDs, std::optional<QString> title)
{
    if (taskIDs == m_followUps && title == m_followUpTitle)
        return;
    m_followUps = std::move(taskIDs);
    m_followUpTitle = std::move(title);
    refresh();
}

// Two std::function values can't be compared, so only the presence of a callback counts as a
// change. Swapping one callback for another is stored without a refresh, which is enough because
// the button reads it when clicked.
void CalendarTaskPanel::setFollowUpLoading(bool loading, std::function<void()> onRefresh)
{
    const bool changed = loading != m_loadingFollowUps || static_cast<bool>(onRefresh) != static_cast<bool>(m_refreshFollowUps);
    m_loadingFollowUps = loading;
    m_refreshFollowUps = std::move(onRefresh);
    if (changed)
        refresh();
}

// Setting the present scope again does nothing, so a listener of scopeChanged may hand the same
// scope back without starting a loop. The signal goes out last, when selector and rows already
// match the new scope.
void CalendarTaskPanel::setScope(const CalendarTaskScope &scope)
{
    if (scope == m_scope)
        return;
    m_scope = scope;
    rebuildListChoices();
    refresh();
    Q_EMIT scopeChanged();
}

// Replaces the whole filter set, its date included, and refreshes even when nothing differs.
void CalendarTaskPanel::setFilters(const CalendarTaskFilters &filters)
{
    m_filters = filters;
    refresh();
}

void CalendarTaskPanel::rebuildListChoices()
{
    // Clearing, filling and setting the index would each report a change of the current entry; the
    // blocker keeps these steps from listeners.
    const QSignalBlocker block(m_listChoice);
    m_listChoice->clear();
    m_listChoice->addItem(Strings::App::allLists());
    for (const TaskListOut &list : m_lists)
        m_listChoice->addItem(list.name, QVariant::fromValue<qlonglong>(list.id));
    // Entry 0 stands for every list and is also the fallback for a series scope or an id that is
    // not found. With lists 7 and 9 and a scope on 9, findData gives 2. The id is stored and
    // searched as the same qlonglong type so that the two compare equal.
    int current = 0;
    if (const auto *list = std::get_if<CalendarTaskScope::List>(&m_scope.value))
        if (const int found = m_listChoice->findData(QVariant::fromValue<qlonglong>(list->id)); found >= 0)
            current = found;
    m_listChoice->setCurrentIndex(current);
}

void CalendarTaskPanel::showFilterMenu()
{
    QMenu menu(this);
    // Check marks are read from m_filters as the menu is built, which happens anew at each
    // opening. Picking a ticked entry sets the same value again; it does not switch the filter
    // off.
    const auto item = [&](const QString &title, bool checked, std::function<void()> apply) {
        QAction *action = menu.addAction(title);
        action->setCheckable(true);
        action->setChecked(checked);
        connect(action, &QAction::triggered, this, [this, apply] {
            apply();
            refresh();
        });
    };
    using D = CalendarTaskFilters::Deadline;
    menu.addSection(QStringLiteral("Scheduling"));
    item(Strings::App::allOpenTasks(), !m_filters.noUpcomingTime, [this] { m_filters.noUpcomingTime = false; });
    item(Strings::App::noUpcomingTime(), m_filters.noUpcomingTime, [this] { m_filters.noUpcomingTime = true; });
    menu.addSection(QStringLiteral("Deadline"));
    item(Strings::App::anyDate(), m_filters.deadline == D::any, [this] { m_filters.deadline = D::any; });
    item(Strings::App::dueToday(), m_filters.deadline == D::today, [this] { m_filters.deadline = D::today; });
    item(Strings::App::dueThisWeek(), m_filters.deadline == D::week, [this] { m_filters.deadline = D::week; });
    // Offered only when there is something to clear. The search text, the scope and the filter
    // date stay as they are.
    if (m_filters.noUpcomingTime || m_filters.deadline != D::any) {
        menu.addSeparator();
        QAction *clear = menu.addAction(Strings::App::clearFilters());
        connect(clear, &QAction::triggered, this, [this] {
            m_filters.noUpcomingTime = false;
            m_filters.deadline = D::any;
            refresh();
        });
    }
    // exec blocks until the menu closes, which keeps the local menu and its actions alive while
    // their handlers run.
    menu.exec(m_filterButton->mapToGlobal(QPoint(0, m_filterButton->height())));
}

// Counts the projection's last result, so evaluate has to run first, as it does in refresh. A list
// named Home with one row and the today filter reads "Home · 1 task · Due today". A series without
// a title falls back to the text for all lists.
QString CalendarTaskPanel::summaryText() const
{
    QString title = Strings::App::allLists();
    if (std::holds_alternative<CalendarTaskScope::Series>(m_scope.value) && m_followUpTitle)
        title = *m_followUpTitle;
    if (const auto *list = std::get_if<CalendarTaskScope::List>(&m_scope.value))
        for (const TaskListOut &l : m_lists)
            if (l.id == list->id) {
                title = l.name;
                break;
            }
    const std::size_t count = m_projection.result().size();
    QString text = title + QStringLiteral(" \u00B7 ") + QString::number(count) + (count == 1 ? QStringLiteral(" task") : QStringLiteral(" tasks"));
    if (m_filters.noUpcomingTime)
        text += QStringLiteral(" \u00B7 No upcoming time");
    if (m_filters.deadline == CalendarTaskFilters::Deadline::today)
        text += QStringLiteral(" \u00B7 Due today");
    else if (m_filters.deadline == CalendarTaskFilters::Deadline::week)
        text += QStringLiteral(" \u00B7 Due this week");
    return text;
}

// Needs no refresh: both callbacks are tested and read when a row is clicked or its menu is
// opened, and either may be empty.
void CalendarTaskPanel::setRowActions(std::function<void(const QString &)> onSelect, std::function<void(const QString &)> onSchedule)
{
    m_onSelect = std::move(onSelect);
    m_onSchedule = std::move(onSchedule);
}

// The header must not be null. It becomes a child of the panel and goes above the selector; a
// second call puts its widget above the first. The cast holds because the constructor installs a
// QVBoxLayout.
void CalendarTaskPanel::setHeader(QWidget *header)
{
    header->setParent(this);
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, header);
}

// Gives the ids in the order refresh adds the rows, as both walk the projection's result.
QStringList CalendarTaskPanel::visibleTaskIDs() const
{
    QStringList ids;
    for (const TaskOut &task : m_projection.result())
        ids << task.id;
    return ids;
}

void CalendarTaskPanel::refresh()
{
    // Calendar, time and owner are taken once, so the filtering and the labels of one pass agree.
    const GregorianCalendar calendar = m_env.calendar();
    const Date now = m_env.now();
    const std::optional<QString> owner = m_env.owner ? m_env.owner() : std::nullopt;
    // summaryText reads this same result through m_projection, so it has to follow this call.
    const std::vector<TaskOut> &rows = m_projection.evaluate(m_scope, m_search->text(), m_followUps, m_filters, owner, now, calendar);
    m_summary->setText(summaryText());
    // The pressed look marks an active filter; search text and scope do not count.
    m_filterButton->setDown(m_filters.noUpcomingTime || m_filters.deadline != CalendarTaskFilters::Deadline::any);
    // Painting is held back until the rows are complete, so the emptied list is not drawn in
    // between.
    m_rows->setUpdatesEnabled(false);
    m_rows->clear();
    for (const TaskOut &task : rows) {
        QString text = task.title;
        // List name and next planned time are both optional. A row with either gets a second line,
        // joined by a dot when it has both; a row with neither stays at its title.
        QStringList details;
        if (const auto name = m_metadata.listName(task.listID, m_lists, owner))
            details << *name;
        if (const auto next = nextPlannedSession(task.id, m_sessions, now))
            if (const auto label = m_metadata.label(next->startsAt, owner, calendar))
                details << *label;
        if (!details.isEmpty())
            text += QStringLiteral("\n") + details.join(QStringLiteral(" \u00B7 "));
        auto *item = new QListWidgetItem(text, m_rows);
        // The id is what eventFilter and the context menu read back from a row, as titles need not
        // be unique.
        item->setData(Qt::UserRole, task.id);
        item->setToolTip(task.title);
    }
    m_rows->setUpdatesEnabled(true);
    const bool series = std::holds_alternative<CalendarTaskScope::Series>(m_scope.value);
    // Both are needed: a title may be held while another scope is shown, and a series may have no
    // title yet.
    m_followUpHeader->setVisible(series && m_followUpTitle.has_value());
    m_followUpLabel->setText(m_followUpTitle.value_or(QString()));
    m_followUpLabel->setToolTip(m_followUpTitle.value_or(QString()));
    m_followUpRefresh->setVisible(static_cast<bool>(m_refreshFollowUps));
    m_followUpRefresh->setBusy(m_loadingFollowUps);
    const bool empty = rows.empty();
    // Rows still arriving are not "no tasks".
    m_empty->setVisible(empty && !m_loadingFollowUps);
    // A search of blanks counts as none. Rows removed by the filters alone therefore give the
    // first text, not the one about matches.
    m_empty->setText(m_search->text().trimmed().isEmpty() ? Strings::App::noTasksToPlan() : Strings::App::noMatchingTasks());
    m_rows->setVisible(!empty);
}

// Two fields hold the state: m_pressedTask is set from the press on a row until endDrag, and
// m_dragging only once the threshold is passed. Returning true keeps an event from the list
// itself.
bool CalendarTaskPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_rows->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        // A press below the last row arms nothing, so the moves and the release that follow it
        // pass through to the view.
        if (QListWidgetItem *item = m_rows->itemAt(mouse->position().toPoint())) {
            m_pressedTask = item->data(Qt::UserRole).toString();
            m_pressPoint = mouse->globalPosition().toPoint();
            // Lets Escape reach this filter while the focus is elsewhere, such as in the search
            // field. endDrag gives the keyboard back, so each way out of an armed press has to go
            // through it.
            m_rows->viewport()->grabKeyboard();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_pressedTask)
            break;
        const QPoint global = mouse->globalPosition().toPoint();
        if (!m_dragging && (global - m_pressPoint).manhattanLength() >= kDragThreshold)
            beginDrag(*m_pressedTask, global);
        // Not an else: the move that crosses the threshold also places the card and reports the
        // first position.
        if (m_dragging)
            moveDrag(global);
        // Smaller moves still reach the view; those of a drag are kept from it.
        return m_dragging;
    }
    case QEvent::MouseButtonRelease:
        if (m_pressedTask) {
            // Both values are copied because endDrag resets them. The selection callback runs
            // last, with the press already cleared, so it may change the panel's content.
            const QString pressed = *m_pressedTask;
            const bool dragged = m_dragging;
            endDrag(dragged);
            if (!dragged && m_onSelect)
                m_onSelect(pressed);
            return true;
        }
        break;
    case QEvent::KeyPress:
        // Cancels an armed press as well as a drag. The later release then finds no pressed task
        // and selects nothing. Without a press, Escape goes on as usual.
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && m_pressedTask) {
            endDrag(false);
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void CalendarTaskPanel::beginDrag(const QString &taskID, QPoint global)
{
    m_dragging = true;
    m_rows->viewport()->setCursor(Qt::ClosedHandCursor);
    // The card belongs to the top-level window, not the panel, so that it can follow the pointer
    // over the calendar. It is made at the first drag and then hidden and reused.
    QWidget *host = window();
    if (!m_card) {
        m_card = new QLabel(host);
        m_card->setObjectName(QStringLiteral("calendar.tasks.dragCard"));
        // The card must not take mouse events meant for what lies beneath it.
        m_card->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_card->setStyleSheet(QStringLiteral("QLabel { background: palette(base); border: 1px solid palette(mid); border-radius: 8px;"
                                             " padding: 6px 10px; }"));
    }
    // The title is taken from the records, since a row's text may carry a second line of details.
    for (const TaskOut &task : m_tasks)
        if (task.id == taskID)
            m_card->setText(task.title);
    // The limit has to be set before adjustSize, which keeps to it.
    m_card->setMaximumWidth(260);
    m_card->adjustSize();
    m_card->show();
    m_card->raise();
    Q_UNUSED(global);
}

// Global coordinates are mapped into the card's parent, and the card sits 12 pixels right of and
// below the pointer: at (300, 200) in the window it goes to (312, 212). The card follows even when
// there is no drag context or transfer.
void CalendarTaskPanel::moveDrag(QPoint global)
{
    if (m_card) {
        m_card->move(m_card->parentWidget()->mapFromGlobal(global) + QPoint(12, 12));
        m_card->raise();
    }
    if (!m_drag || !m_pressedTask || !m_env.transfer)
        return;
    // The transfer is asked for at each move. When there is none, the context gets no update and
    // keeps what it had.
    if (const auto transfer = m_env.transfer(*m_pressedTask))
        m_drag->update(*transfer, QPointF(global));
}

// The one way out of a press, also for a plain click, which arrives with drop false and so resets
// the context though no drag began. Only a real drag released by the mouse finishes with a drop.
void CalendarTaskPanel::endDrag(bool drop)
{
    m_rows->viewport()->releaseKeyboard();
    m_rows->viewport()->setCursor(Qt::OpenHandCursor);
    if (m_card)
        m_card->hide();
    if (m_drag) {
        if (drop)
            m_drag->finishDrag();
        else
            m_drag->reset();
    }
    m_pressedTask.reset();
    m_dragging = false;
}

} // namespace ostrel::calendar
