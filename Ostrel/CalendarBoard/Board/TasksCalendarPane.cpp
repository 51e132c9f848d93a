/*
 * Builds the calendar pane of the tasks page around one TasksCalendarModel, which the week view,
 * the sidebar's inputs, the preference follower and the event details host all work from. Tasks
 * enter through setTasks and changes leave through the Host functions, while the service's events
 * come from a store the pane owns. Server reads run as coroutines that hold the pane by QPointer,
 * since it can be destroyed while they wait. Resizing, toggling and the presentation's signal all
 * end in applySidebar, which places the sidebar in the row or floats it. Showing and hiding the
 * pane switch the model on and off.
 */
#include "Ostrel/CalendarBoard/Board/TasksCalendarPane.h"

#include "OstrelKit/Tasks/TaskQuickAddTarget.h"

#include "Platform/DesktopCalendar/DesktopCalendarService.h"

#include "OstrelKit/Calendar/ServiceCalendarEventStore.h"
#include "Ostrel/CalendarBoard/Board/EventDetailsPopover.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarView.h"
#include "Ostrel/CalendarBoard/Board/CalendarNavigationState.h"
#include "Ostrel/CalendarBoard/Sources/CalendarWorkspacePreferenceStore.h"
#include "Ostrel/CalendarBoard/Board/CalendarDrawerGeometry.h"
#include "Ostrel/Window/CalendarSidebarPresentation.h"
#include "Ostrel/CalendarBoard/Sources/CalendarWorkspaceSidebar.h"
#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Models/CalendarSourceOut.h"
#include "Platform/TimeZone/TimeZoneWatcher.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Models/TaskListOut.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Sync/OpHub.h"

#include <QtCore/QPointer>

#include <algorithm>

#include <QtGui/QGuiApplication>
#include <QtWidgets/QHBoxLayout>

namespace ostrel::calendar {

namespace {

constexpr double kTasksSidebarWidth = 232;
// The new task is appended to the model's own list, so it shows without waiting for the page to
// read its lists again. Parameters are taken by value because the coroutine goes on using them
// after the caller has returned.
QCoro::Task<> createAndShow(QPointer<TasksCalendarPane> pane, std::function<void(const TaskOut &)> created, QString title, Date due)
{
    pane->model().setCreatingTask(true);
    const std::optional<TaskOut> task = co_await createTaskInInbox(title, due);
    if (!pane)
        co_return;
    // Lowered before the result is looked at, so a failed creation ends the busy state too.
    pane->model().setCreatingTask(false);
    if (!task)
        co_return;
    // Read after the wait, not before it, so tasks set in the meantime are kept.
    std::vector<TaskOut> tasks = pane->model().tasks();
    tasks.push_back(*task);
    pane->model().setTasks(std::move(tasks));
    if (created)
        created(*task);
}
// Through the store's own refresh: fresh for a while, one read at a time, and a read of another
// account's sources never lands on this one's.
QCoro::Task<> readSourceAccounts(QPointer<TasksCalendarPane> pane, bool force)
{
    QPointer<ServiceCalendarEventStore> store = pane ? pane->events() : nullptr;
    if (!store)
        co_return;
    co_await store->refreshSourceAccounts(force, calendarSourceReader());
    // Pane and store are both tested again: either may have been destroyed during the wait.
    if (pane && store)
        pane->setSourceAccounts(store->sourceProviders());
}
} // namespace

// Signed out is reported by throwing, so the caller can tell it from an account that has no
// calendars, which gives an empty list.
ServiceCalendarEventStore::SourceReader calendarSourceReader()
{
    return []() -> QCoro::Task<std::vector<CalendarSourceOut>> {
        if (!AuthClient::shared().isSignedIn())
            throw std::runtime_error("signed out");
        co_return co_await ServerClient().listCalendarSources();
    };
}

// No value means the sources could not be read; an empty hash means they were read and none has a
// connection.
QCoro::Task<std::optional<QHash<std::int64_t, QString>>> readCalendarSourceAccounts()
{
    if (!AuthClient::shared().isSignedIn())
        co_return std::nullopt;
    std::vector<CalendarSourceOut> sources;
    try {
        sources = co_await ServerClient().listCalendarSources();
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
    QHash<std::int64_t, QString> accounts;
    // Sources without a connection are left out: of three sources with one unconnected, the hash
    // holds two entries.
    for (const CalendarSourceOut &source : sources)
        if (source.connection)
            accounts.insert(source.id, source.connection->provider.rawValue());
    co_return accounts;
}

// Failure never leaves this coroutine as an exception: a failed list read, an account without
// lists and a throwing createQuickTask all come back as no value.
QCoro::Task<std::optional<TaskOut>> createTaskInInbox(QString title, Date due)
{
    try {
        const std::vector<TaskListOut> lists = co_await ServerClient().listTaskLists();
        std::optional<std::int64_t> listID = TaskQuickAddTarget::inboxListID(lists);
        // No inbox among the lists: the first one takes the task. With no lists at all the ID
        // stays empty and nothing is queued.
        if (!listID && !lists.empty())
            listID = lists.front().id;
        if (!listID)
            co_return std::nullopt;
        co_return OpHub::shared().taskChanges().createQuickTask(title, *listID, due, std::nullopt, std::nullopt, std::nullopt, {});
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

// Order matters here: the model exists before whatever reads it, and the sidebar, view and
// presentation exist before the first applySidebar. Objects made with this as parent are deleted
// by Qt with the pane, so the raw pointers need no cleanup.
TasksCalendarPane::TasksCalendarPane(TasksCalendarModel::Environment environment, Host host, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tasks.calendar"));
    m_model = new TasksCalendarModel(std::move(environment), this);
    // The days follow the system's zone when it changes under the running program.
    TimeZoneWatcher::shared();
    m_model->setStandalone(false);
    // In use once shown: a week never shown beside the list reads and lays out nothing.
    m_model->setHostActive(false);
    m_model->setViewMode(CalendarNavigationState::shared().mode());
    connect(&CalendarNavigationState::shared(), &CalendarNavigationState::rawModeChanged, this,
            [this] { m_model->setViewMode(CalendarNavigationState::shared().mode()); });
    TasksCalendarModel::Callbacks callbacks;
    callbacks.onSelectTask = host.selectTask;
    callbacks.onReschedule = host.reschedule;
    // The page's function is copied into the closure, since host ends with the constructor.
    callbacks.onCreateTask = [this, created = host.taskCreated](const QString &title, Date due) {
        createAndShow(QPointer<TasksCalendarPane>(this), created, title, due);
    };
    callbacks.onChangeViewMode = [this](CalendarViewMode mode) {
        CalendarNavigationState::shared().setMode(mode);
        m_model->setViewMode(mode);
    };
    m_model->setCallbacks(callbacks);
    m_events = new ServiceCalendarEventStore(ReadCache::shared(), {}, this);
    // No planning model yet; setPlanning sets the sources again with one.
    m_model->setSources(m_events, DesktopCalendarService::running(), nullptr);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_view = new TasksCalendarView(*m_model, this);
    // The account scope is handed over as a function, so it can be asked again after the account
    // changes.
    m_preferences = new CalendarWorkspacePreferenceFollower(m_model, UserDefaults::standard(), [] { return OpHub::currentAccountScope(); }, this);
    CalendarWorkspaceSidebar::Inputs inputs;
    // The sidebar gets functions rather than values, so each call reads the pane's present state.
    // The preference store is the exception: it is passed once and replaced through storeReplaced
    // below.
    inputs.anchorDate = [this] { return m_model->anchorDate(); };
    inputs.setAnchorDate = [this](Date day) { m_model->setAnchorDate(day); };
    inputs.savedView = [] { return CalendarNavigationState::shared().rawMode(); };
    inputs.setSavedView = [](const QString &raw) { CalendarNavigationState::shared().setRawMode(raw); };
    inputs.preferences = m_preferences->store();
    inputs.eventStore = m_events;
    inputs.calendarService = DesktopCalendarService::running();
    inputs.sourceColors = [this] { return m_sourceColors; };
    inputs.sourceAccounts = [this] { return m_sourceAccounts; };
    inputs.onConnectCalendar = [] { NotificationCenter::defaultCenter().post(QStringLiteral("ostrel.openConnections")); };
    inputs.calendar = m_model->calendar();
    m_sidebar = new CalendarWorkspaceSidebar(std::move(inputs), this);
    m_sidebar->setFixedWidth(int(kTasksSidebarWidth));
    m_presentation = new CalendarSidebarPresentation(this);
    connect(m_presentation, &CalendarSidebarPresentation::changed, this, &TasksCalendarPane::applySidebar);
    // Remembered before the model's signal is connected, so a first change that leaves the date
    // alone does not reach the sidebar as a move.
    m_sidebarAnchor = m_model->anchorDate();
    connect(m_model, &TasksCalendarModel::changed, this, [this] {
        // Colours seen once stay known, also while their calendar is hidden.
        for (const TaskCalendarEvent &event : m_model->periodEvents())
            if (event.sourceID && event.color && !m_sourceColors.contains(*event.sourceID))
                m_sourceColors.insert(*event.sourceID, QColor::fromRgba(*event.color));
        // The model reports many kinds of change, but the sidebar hears only of a new anchor date.
        // The remembered date is updated first, so a change raised from inside anchorChanged
        // compares equal and does not come back here.
        if (m_model->anchorDate() != m_sidebarAnchor) {
            m_sidebarAnchor = m_model->anchorDate();
            m_sidebar->anchorChanged();
        }
    });
    layout->addWidget(m_sidebar);
    layout->addWidget(m_view, 1);
    applySidebar();
    connect(m_preferences, &CalendarWorkspacePreferenceFollower::storeReplaced, this, [this] { m_sidebar->setPreferences(m_preferences->store()); });
    // Forced, because the connected calendars have just changed and a recent read no longer
    // describes them.
    m_calendarsObserver = ScopedObserver(NotificationCenter::defaultCenter(), QString::fromLatin1(calendarsChangedNotification),
                                         [this](const Notification &) { readSourceAccounts(QPointer<TasksCalendarPane>(this), true); });
    m_accountObserver = ScopedObserver(NotificationCenter::defaultCenter(), AuthClient::kAuthChanged, [this](const Notification &) {
        // The old account's providers go at once, not when the read returns, so they are never
        // shown for the new account in between.
        setSourceAccounts({});
        readSourceAccounts(QPointer<TasksCalendarPane>(this), true);
    });
    // The store's scope follows the signed-in account as the calendar refreshes: its sources are
    // read for each scope it takes (and again once they are stale).
    connect(m_events, &ServiceCalendarEventStore::changed, this, [this] { readSourceAccounts(QPointer<TasksCalendarPane>(this), false); });
    readSourceAccounts(QPointer<TasksCalendarPane>(this), false);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { m_model->setAppActive(state == Qt::ApplicationActive); });
    CalendarEventDetailsHost::Panel details;
    // Created before the details host, whose show and close functions use it.
    m_eventPopover = new EventDetailsPopover(this, m_view);
    details.show = [this](QWidget *panel) { m_eventPopover->show(panel); };
    details.close = [this] { m_eventPopover->close(); };
    // A popover: it closes whenever the event stops being chosen, or the page or program is left.
    details.followsSelection = true;
    m_eventDetails = new CalendarEventDetailsHost(m_model, [] { return OpHub::currentAccountScope(); }, std::move(details), this);
}

QWidget *TasksCalendarPane::eventCard() const
{
    return m_eventPopover->card();
}

// The hash is stored before the refresh because the sidebar fetches it back through its
// sourceAccounts input. An equal hash costs no refresh.
void TasksCalendarPane::setSourceAccounts(QHash<std::int64_t, QString> accounts)
{
    if (accounts == m_sourceAccounts)
        return;
    m_sourceAccounts = std::move(accounts);
    m_sidebar->refresh();
}

// Borrowed from the follower, which may replace its store; ask again after storeReplaced instead
// of keeping the pointer.
CalendarWorkspacePreferenceStore *TasksCalendarPane::preferences() const
{
    return m_preferences->store().get();
}

// The page may hand over the same list repeatedly; an equal one stops here and does not disturb
// the model.
void TasksCalendarPane::setTasks(std::vector<TaskOut> tasks)
{
    if (tasks == m_model->tasks())
        return;
    m_model->setTasks(std::move(tasks));
}

void TasksCalendarPane::setPlanning(CalendarPlanningModel *planning)
{
    m_model->setPlanningNeedsScheduling(true);
    m_model->setSources(m_events, DesktopCalendarService::running(), planning);
}

// Two separate states: the lasting preference counts while there is room, the overlay's open state
// when there is not. Closing the overlay on a narrow pane therefore need not change what a wide
// one shows.
bool TasksCalendarPane::sidebarShown() const
{
    return m_presentation->canInline() ? m_sidebarPreferred : m_presentation->compactPresented();
}

// The preference is the pane's own field, so the layout is applied here rather than left to the
// presentation's signal.
void TasksCalendarPane::toggleSidebar()
{
    m_sidebarPreferred = m_presentation->toggled(sidebarShown(), m_sidebarPreferred);
    applySidebar();
}

void TasksCalendarPane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // With 600 points kept for the calendar, a pane 832 wide has the sidebar inline and one 831
    // wide floats it.
    m_presentation->updateCanInline(width() >= kTasksSidebarWidth + kBoardBesidePanel);
    // Needed even when the mode stays the same: a floating sidebar is outside the layout and takes
    // its height from the pane by hand.
    applySidebar();
    placePlacementBar();
}

// The bar must not be null. Changing a widget's parent hides it in Qt and nothing here shows it
// again, so that is left to the caller.
void TasksCalendarPane::showPlacementBar(QWidget *bar)
{
    m_placementBar = bar;
    // Saved before the first placement, which overwrites the minimum width; without it a bar once
    // narrowed could not find its wanted width again.
    m_placementBarWidth = bar->minimumWidth();
    bar->setParent(this);
    // Its height follows what it says (conflicts, a failure line).
    bar->installEventFilter(this);
    placePlacementBar();
    bar->raise();
}

void TasksCalendarPane::placePlacementBar()
{
    if (!m_placementBar)
        return;
    constexpr int margin = 12;
    const QSize hint = m_placementBar->sizeHint();
    // Example: hint 300, saved minimum 360. In a pane 1000 wide the bar gets 360 and starts at
    // 628; in one 320 wide it gets 296 and starts at 12. Below 24 the room would be negative, so
    // it stops at 0.
    const int width = std::max(0, std::min(std::max(hint.width(), m_placementBarWidth), this->width() - 2 * margin));
    const int height = std::max(0, std::min(hint.height(), this->height() - 2 * margin));
    // Its own width where there is room; on a narrow week it gives way rather than reach past it.
    m_placementBar->setMinimumWidth(width);
    m_placementBar->setGeometry(this->width() - margin - width, margin, width, height);
}

// The event is only observed: it still goes on to the bar, which needs it for its own layout.
bool TasksCalendarPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_placementBar && event->type() == QEvent::LayoutRequest)
        placePlacementBar();
    return QWidget::eventFilter(watched, event);
}

// Can be called at any time and repeatedly: the indexOf tests keep the sidebar from entering the
// row twice or being removed when it is not there.
void TasksCalendarPane::applySidebar()
{
    auto *row = static_cast<QHBoxLayout *>(layout());
    const bool inlined = m_presentation->canInline();
    if (inlined && row->indexOf(m_sidebar) < 0) {
        // Index 0 puts it back to the left of the calendar.
        row->insertWidget(0, m_sidebar);
    } else if (!inlined && row->indexOf(m_sidebar) >= 0) {
        // Out of the row: the calendar keeps the whole width and the sidebar floats over it.
        row->removeWidget(m_sidebar);
    }
    if (!inlined) {
        m_sidebar->setGeometry(0, 0, int(kTasksSidebarWidth), height());
        m_sidebar->raise();
    }
    m_sidebar->setVisible(sidebarShown());
}

// Paired with hideEvent, so the model works only while the pane can be seen.
void TasksCalendarPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_model->setShown(true);
    m_model->setHostActive(true);
}

void TasksCalendarPane::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_model->setShown(false);
    m_model->setHostActive(false);
}

} // namespace ostrel::calendar

#include "moc_TasksCalendarPane.cpp"
