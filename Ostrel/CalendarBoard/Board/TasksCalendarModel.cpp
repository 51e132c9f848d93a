/*
 * Keeps the calendar's inputs (tasks, view mode, anchor date, activity and the attached sources)
 * and derives from them the period, events, work sessions and overview content that are drawn.
 * Setters store a value, end the interactions that no longer fit it and announce the change; the
 * getters then look their result up in caches keyed by the inputs they read. Drags, quick create
 * and search are handed to three owned helpers, which reach back into the model through the Host
 * closures built here. Reads go through refreshCalendar: it numbers the run, cancels the load
 * before it, renews the desktop events and starts the service reads, after an access token where
 * the environment provides one. While the calendar is not in use nothing is projected anew, and
 * the last result of the same owner is handed out instead.
 */
#include "Ostrel/CalendarBoard/Board/TasksCalendarModel.h"

#include "Ostrel/CalendarBoard/Board/RunBothConcurrently.h"
#include "Ostrel/CalendarBoard/Planning/CalendarPlanningRules.h"
#include "OstrelKit/Base/LateCall.h"
#include "OstrelKit/Base/ReleaseOffThread.h"
#include "OstrelKit/Calendar/CalendarSourceChoice.h"
#include "Ostrel/Design/SmallViews.h"
#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Calendar/CalendarEventEditingPolicy.h"
#include "OstrelKit/Calendar/WorkPlanning.h"
#include "OstrelKit/Support/AppIdentity.h"
#include "OstrelKit/Support/SettingsStore.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Sync/OpHub.h"

#include <QtCore/QUrl>

#include <algorithm>

namespace ostrel::calendar {

// The readers are closures that ask the service when called, so a sign-in or a changed setting is
// seen without building the environment again.
TasksCalendarEnvironment TasksCalendarEnvironment::live()
{
    TasksCalendarEnvironment env;
    env.now = [] { return Date::now(); };
    env.calendar = [] { return GregorianCalendar::current(); };
    env.owner = [] { return OpHub::currentAccountScope(); };
    env.signedIn = [] { return AuthClient::shared().isSignedIn(); };
    env.accountID = [] { return AuthClient::shared().accountUserID(); };
    env.serverURL = [] { return AppIdentity::serverURLString(); };
    env.demo = [] { return AppIdentity::isDemo(); };
    env.desktopCalendarsEnabled = [] { return SettingsStore::shared().macCalendarsEnabled(); };
    env.watchedSettingIDs = [] { return SettingsStore::shared().watchedCalendarIDs(); };
    env.outboxCounters = [] {
        OpHub &hub = OpHub::shared();
        return std::array<std::int64_t, 3>{hub.generation(), hub.mutationRevision(), hub.calendarEventRevision()};
    };
    // The connection is tied to `context` and ends when that object is destroyed, so `changed` may
    // capture it without a guard of its own.
    env.watchOutbox = [](QObject *context, std::function<void()> changed) {
        QObject::connect(&OpHub::shared(), &OpHub::revisionsChanged, context, std::move(changed));
    };
    env.workSessionRevision = [] { return OpHub::shared().workSessionRevision(); };
    // The copies chosen in the calendar settings: a desktop calendar shown through its connected copy.
    env.sourceChoices = [](const std::optional<QString> &scope) { return CalendarSourceChoice::shared().choices(scope); };
    env.allowsRefresh = [] { return ForegroundReadActivity::shared().allowsRefresh(); };
    env.eventEditingEnabled = [] { return CalendarEventEditingPolicy::isEnabled(); };
    env.accessToken = [] { return AuthClient::shared().validAccessToken(); };
    return env;
}

namespace {

// True once, when the calendar in use stops being able to plan.
bool planningStopped(bool &possible, bool active, const CalendarPlanningModel *planning)
{
    const bool now = active && planning && planning->canSchedule();
    // The exchange stores the new state whatever the answer. With `possible` true and `now` false
    // it returns true and leaves false behind, so the next call returns false; going from false to
    // true returns false but arms the next stop.
    return std::exchange(possible, now) && !now;
}

} // namespace

// The drags keep m_env and m_callbacks by reference, so callbacks assigned after construction are
// seen there, and both members have to outlive them.
TasksCalendarModel::TasksCalendarModel(Environment environment, QObject *parent)
    : QObject(parent), m_env(std::move(environment)), m_anchorDate(m_env.now()), m_drags(m_env, m_callbacks, dragsHost())
    , m_quickCreate(m_env, m_callbacks, quickCreateHost())
    , m_search(m_env, m_callbacks, searchHost())
{
    connect(&m_quickCreate, &TasksCalendarQuickCreate::slotChanged, this, &TasksCalendarModel::slotChanged);
    NotificationCenter &center = NotificationCenter::defaultCenter();
    m_observers.emplace_back(center, QStringLiteral("ostrel.calendarEventsChanged"), [this](const Notification &) { calendarEventsChanged(); });
    m_observers.emplace_back(center, QStringLiteral("ostrel.calendarsChanged"), [this](const Notification &note) {
        calendarsChanged(note.userInfo.value(QString::fromLatin1(calendarsOpenedAtStartKey)).toBool());
    });
    m_observers.emplace_back(center, QStringLiteral("ostrel.authChanged"), [this](const Notification &) { authChanged(); });
    m_observers.emplace_back(center, QStringLiteral("ostrel.timeZoneChanged"), [this](const Notification &) { timeZoneChanged(); });
    m_observers.emplace_back(center, QStringLiteral("ostrel.opsDrained"), [this](const Notification &) {
        if (isActive() && m_planning)
            requestRefresh();
    });
    // An event write queued, delivered or failed: the service's write list the outbox keeps on
    // disk is taken at once, so that what the grid lays over its events never lags behind (a
    // cancellation delivered would otherwise show its events again until the next read).
    // The service's word on the writes is asked for at once too, past the store's freshness.
    if (m_env.watchOutbox && m_env.outboxCounters) {
        // Both revisions are read before watching starts, so the first call of the watcher reacts
        // to what moved since construction and not to the counts already reached.
        m_seenEventRevision = m_env.outboxCounters()[2];
        if (m_env.workSessionRevision)
            m_seenSessionRevision = m_env.workSessionRevision();
        m_env.watchOutbox(this, [this] {
            // One signal stands for several counters, so the session and event revisions are each
            // compared with their own last seen value.
            if (m_env.workSessionRevision) {
                // The seen revision is stored even when the calendar is not in use. Nothing is
                // lost by that: activityChanged runs refreshCalendar on the way back, which
                // reloads the planning.
                const std::int64_t sessions = m_env.workSessionRevision();
                // A task's check (or a moved session) is drawn first: the sessions are read
                // again after that frame, once for any number of revisions before it.
                if (std::exchange(m_seenSessionRevision, sessions) != sessions && isActive() && m_planning
                    && !std::exchange(m_planningReloadQueued, true)) {
                    // The queued flag is the last condition tested, so it is raised only when a
                    // call is really posted. Three revisions before the call runs lead to one
                    // reload.
                    LateCall::post(this, [this] {
                        // Lowered before the activity check: if it stayed up after a call that
                        // found the calendar out of use, no later revision could queue a reload.
                        m_planningReloadQueued = false;
                        if (isActive() && m_planning)
                            m_planning->reload();
                    });
                }
            }
            const std::int64_t revision = m_env.outboxCounters()[2];
            if (revision == m_seenEventRevision)
                return;
            // Stored before the activity check as well; the writes missed meanwhile are read by
            // refreshCalendar once the calendar is in use again.
            m_seenEventRevision = revision;
            if (!isActive())
                return;
            if (m_store)
                m_store->refreshEventWrites(true, true);
            emitChanged();
        });
    }
    // The one-minute re-read, only while in front and in use.
    m_minuteTimer.setInterval(60 * 1000);
    connect(&m_minuteTimer, &QTimer::timeout, this, [this] {
        if (isActive() && (!m_env.allowsRefresh || m_env.allowsRefresh()))
            requestRefresh();
    });
}

TasksCalendarModel::~TasksCalendarModel() = default;

TasksCalendarSearchReveal::Host TasksCalendarModel::searchHost()
{
    TasksCalendarSearchReveal::Host host;
    host.active = [this] { return isActive(); };
    host.standalone = [this] { return m_standalone; };
    host.viewMode = [this] { return m_viewMode; };
    host.setViewMode = [this](CalendarViewMode mode) { setViewMode(mode); };
    host.setAnchorDate = [this](Date date) { setAnchorDate(date); };
    host.hourHeight = [this] { return hourHeight(); };
    // Without an attached service no calendar counts as watched.
    host.watches = [this](const QString &calendarID) { return m_service && m_service->watchedCalendarIDs().contains(calendarID); };
    host.confirmsRemoval = [this](const TaskCalendarEvent &event, Date since) { return m_store && m_store->confirmsRemoval(event, since); };
    // Clears the field without a change signal, unlike clearEventSelection, so the helper has to
    // announce the change through `changed`.
    host.clearEventSelection = [this] { m_selectedEventID.reset(); };
    host.changed = [this] { emitChanged(); };
    return host;
}

TasksCalendarQuickCreate::Host TasksCalendarModel::quickCreateHost()
{
    TasksCalendarQuickCreate::Host host;
    host.period = [this]() -> const Period & { return currentPeriod(); };
    host.itemsOfDay = [this](int dayIndex) { return itemsOfDay(dayIndex); };
    // Goes through planning() and not m_planning, so quick create follows the plain calendar's
    // rules when scheduling is required but not possible.
    host.planning = [this] { return planning(); };
    host.hourHeight = [this] { return hourHeight(); };
    host.taskSelected = [this] { return m_selectedTaskID.has_value(); };
    host.eventTakesClick = [this] { return m_selectedEventID || m_drags.eventTimeProposal(); };
    host.carriesPanelTask = [this] { return m_drags.carriesPanelTask(); };
    host.creatingTask = [this] { return m_creatingTask; };
    host.anchorDate = [this] { return m_anchorDate; };
    host.changed = [this] { emitChanged(); };
    return host;
}

TasksCalendarDrags::Host TasksCalendarModel::dragsHost()
{
    TasksCalendarDrags::Host host;
    // The reference return type has to be spelled out: a plain lambda would return a copy of the
    // period, and a std::function returning a reference can't hand that out without referring to a
    // dead temporary.
    host.period = [this]() -> const Period & { return currentPeriod(); };
    host.planning = [this] { return planning(); };
    host.hourHeight = [this] { return hourHeight(); };
    host.active = [this] { return isActive(); };
    host.hostActive = [this] { return m_hostActive; };
    host.appActive = [this] { return m_appActive; };
    host.standalone = [this] { return m_standalone; };
    host.viewMode = [this] { return m_viewMode; };
    host.tasks = [this]() -> const std::vector<TaskOut> & { return *m_tasks; };
    host.overviewContent = [this]() -> const DayContentMap & { return overviewContent(); };
    host.sessionScope = [this] { return m_sessionScope; };
    host.setSlot = [this](std::optional<GridSlot> slot) { m_quickCreate.setSlot(slot); };
    host.clearSlotHover = [this] { m_quickCreate.clearSlotHover(); };
    host.hovering = [this] { return m_quickCreate.hovering(); };
    host.changed = [this] { emitChanged(); };
    return host;
}

// Inputs ------------------------------------------------------------------------------------

void TasksCalendarModel::setTasks(std::vector<TaskOut> tasks)
{
    setSharedTasks(std::make_shared<const std::vector<TaskOut>>(std::move(tasks)));
}

// A null list becomes an empty one, because the readers in this model dereference m_tasks without
// a check.
void TasksCalendarModel::setSharedTasks(std::shared_ptr<const std::vector<TaskOut>> tasks)
{
    // The tasks let go are freed on the pool: thousands of records would hold the window.
    std::shared_ptr<const std::vector<TaskOut>> old =
        std::exchange(m_tasks, tasks ? std::move(tasks) : std::make_shared<const std::vector<TaskOut>>());
    // Has to come before the change signal: a listener asking for a session's completion would
    // otherwise be answered from the former list.
    m_drags.tasksChanged();
    emitChanged();
    // The old list is let go only after the emit, so references into it hold while listeners are
    // still reacting.
    releaseOffThread(std::move(old));
}

void TasksCalendarModel::setStandalone(bool standalone)
{
    if (m_standalone == standalone)
        return;
    m_standalone = standalone;
    refreshDayHighlight();
    m_drags.updateDropOwnership();
    emitChanged();
}

void TasksCalendarModel::setViewMode(CalendarViewMode mode)
{
    if (m_viewMode == mode)
        return;
    m_viewMode = mode;
    // The range depends on the mode, so drags, selection and the open card of the old period end
    // before listeners read the new one. If both modes cover the same range, they are kept.
    periodChanged();
    refreshDayHighlight();
    m_drags.updateDropOwnership();
    emitChanged();
    // The reveal comes last, when the new mode, its period and the highlight are in place.
    if (m_search.searchSelection())
        m_search.revealSearchSelection();
}

// There is no test for an equal date. Moving the anchor from Tuesday to Thursday of a shown week
// leaves the range as it was, so periodChanged keeps the drags and the selection, while the
// highlight still moves to Thursday.
void TasksCalendarModel::setAnchorDate(Date date)
{
    m_anchorDate = date;
    periodChanged();
    refreshDayHighlight();
    emitChanged();
}

void TasksCalendarModel::setSelectedTaskID(std::optional<QString> id)
{
    if (m_selectedTaskID == id)
        return;
    m_selectedTaskID = std::move(id);
    // A selected task dismisses the quick-create card.
    if (m_selectedTaskID)
        m_quickCreate.closeCard();
    emitChanged();
}

void TasksCalendarModel::setHostActive(bool active)
{
    if (m_hostActive == active)
        return;
    m_hostActive = active;
    activityChanged();
}

void TasksCalendarModel::setAppActive(bool active)
{
    if (m_appActive == active)
        return;
    m_appActive = active;
    activityChanged();
}

void TasksCalendarModel::requestDayHighlight()
{
    // A new id makes the highlight key differ even when the day and the mode are the same, so
    // asking twice for one day counts as two requests.
    m_dayHighlightRequest = QUuid::createUuid();
    refreshDayHighlight();
}

void TasksCalendarModel::refreshDayHighlight()
{
    // The anchor is cut to the start of its day, so 09:00 and 15:00 of one day give the same key.
    // The last field is true only for the standalone calendar in use.
    m_dayHighlight.update(CalendarDayHighlight::Key{calendar().startOfDay(m_anchorDate), m_viewMode, m_dayHighlightRequest,
                                                    m_standalone && isActive()});
}

void TasksCalendarModel::endChangeBurst()
{
    // Bursts nest. After two begins the inner end lowers the count from 2 to 1 and returns; the
    // outer one reaches 0 and sends a single signal for whatever was noted meanwhile, or none if
    // nothing was.
    if (--m_changeBurst > 0 || !m_changePending)
        return;
    // Lowered before the signal, so a listener that starts a burst of its own does not find this
    // one's mark.
    m_changePending = false;
    Q_EMIT changed();
}

void TasksCalendarModel::activityChanged()
{
    // Gathers the signals raised by the steps below into one. The method must not return before
    // the matching end, or later changes would stay pending.
    beginChangeBurst();
    refreshDayHighlight();
    m_drags.updateDropOwnership();
    m_search.revealSearchSelection();
    // Called for its bookkeeping too: on the way back into use it records that planning is
    // possible, which lets a later stop be noticed.
    if (planningStopped(m_planningPossible, isActive(), m_planning))
        resetDragState();
    if (!isActive()) {
        // The store's polling of pending writes pauses too.
        if (m_store)
            m_store->refreshEventWrites(false, false);
        resetDragState();
        m_quickCreate.closeCard();
        m_quickCreate.clearSlotHover();
        m_drags.endTaskBlockDrag();
    } else {
        // Coming back into use reads at once instead of waiting for the next tick. This calls
        // refreshCalendar directly, so the refresh id stays the same; a force asked for meanwhile
        // is still waiting in m_forceRefresh and is taken up here.
        refreshCalendar();
    }
    emitChanged();
    endChangeBurst();
}

void TasksCalendarModel::setCreatingTask(bool creating)
{
    if (m_creatingTask == creating)
        return;
    m_creatingTask = creating;
    emitChanged();
}

void TasksCalendarModel::setPreferences(std::optional<CalendarWorkspacePreferences> preferences)
{
    // No cache has to be dropped by hand: hidden sources, planned tasks and deadlines are part of
    // the keys the projections are looked up by.
    m_preferences = std::move(preferences);
    emitChanged();
}

void TasksCalendarModel::setCapture(std::optional<Date> date, int minutes)
{
    m_captureDate = date;
    m_captureMinutes = minutes;
    emitChanged();
}

// Each source may be null, and the call may be repeated with the same objects: the old connections
// to this model are cut first, so no signal is handled twice.
void TasksCalendarModel::setSources(CalendarEventStore *store, CalendarService *service, CalendarPlanningModel *planning)
{
    for (QObject *old : {static_cast<QObject *>(m_store.data()), static_cast<QObject *>(m_service.data()), static_cast<QObject *>(m_planning.data())})
        if (old)
            disconnect(old, nullptr, this, nullptr);
    // Windows read while another (or no) desktop source was attached say nothing about this one.
    if (m_service != service) {
        // With no settings key held, eventsIn does not take the cache as current, and
        // reloadLocalEvents sets the key anew on its next run.
        freshLocalCache();
        m_localCacheCalendar.reset();
    }
    m_store = store;
    m_service = service;
    m_planning = planning;
    if (store)
        connect(store, &CalendarEventStore::changed, this, [this] {
            // A stale search snapshot has to go before the signal, since periodEvents puts the
            // snapshot into what listeners read.
            m_search.dropStaleSearchSnapshot();
            emitChanged();
        });
    if (planning)
        connect(planning, &CalendarPlanningModel::changed, this, &TasksCalendarModel::planningChanged);
    // Brings the flag in line with the new planning, so that planningChanged compares with this
    // one and not with the one replaced. `this->` is needed because the parameter hides the
    // method.
    m_planningShown = this->planning() != nullptr;
    if (planningStopped(m_planningPossible, isActive(), m_planning))
        resetDragState();
    if (service) {
        // Emptying the cache first makes the unforced reload read each window, which the
        // 300-second rule would otherwise skip. Out of use the reload returns at once, and the
        // emptied cache is filled on the way back.
        connect(service, &CalendarService::storeChanged, this, [this] {
            freshLocalCache();
            reloadLocalEvents(false);
            emitChanged();
        });
        // The cached windows were read under the former permission. Once reading is no longer
        // allowed, the reload stores empty windows, and the desktop events leave the grid.
        connect(service, &CalendarService::authorizationChanged, this, [this] {
            m_search.pruneSearchSelection();
            freshLocalCache();
            reloadLocalEvents(false);
            emitChanged();
        });
    }
    requestRefresh();
}

void TasksCalendarModel::setPlanningNeedsScheduling(bool needs)
{
    if (m_planningNeedsScheduling == needs)
        return;
    m_planningNeedsScheduling = needs;
    // Changing this requirement can turn planning() to null or back without any signal from the
    // planning model, so the same reaction is run here.
    planningChanged();
}

CalendarPlanningModel *TasksCalendarModel::planning() const
{
    // Null stands for the plain calendar. With scheduling required and canSchedule() false this
    // returns null although m_planning is set; loading and gathering keep using m_planning itself.
    if (!m_planning || (m_planningNeedsScheduling && !m_planning->canSchedule()))
        return nullptr;
    return m_planning;
}

void TasksCalendarModel::planningChanged()
{
    // Catches the loss of scheduling also where planning() stays non-null, which is the case when
    // scheduling is not required; the comparison below would miss it.
    if (planningStopped(m_planningPossible, isActive(), m_planning))
        resetDragState();
    // The grid turning into the plain calendar or back ends what the other one had under way:
    // a drag, a hover and an open card were all made under the other rules.
    const bool shown = planning() != nullptr;
    if (shown != m_planningShown) {
        m_planningShown = shown;
        resetDragState();
        m_quickCreate.closeCard();
        m_quickCreate.clearSlotHover();
        m_drags.endAllDayDrag();
    }
    emitChanged();
}

void TasksCalendarModel::setSessionScope(std::optional<QString> scope)
{
    if (m_sessionScope == scope)
        return;
    m_sessionScope = std::move(scope);
    // A held session belongs to the former scope, so its drag can't be finished under the new one.
    resetDragState();
    emitChanged();
}

// Derived values ----------------------------------------------------------------------------

const Period &TasksCalendarModel::currentPeriod()
{
    const GregorianCalendar cal = calendar();
    // The calendar is part of the key, so the same mode and anchor date give another period once
    // the time zone has changed.
    const PeriodKey key{m_viewMode, m_anchorDate, cal};
    return m_periods.value(key, [&] { return makePeriod(m_viewMode, m_anchorDate, cal); });
}

const std::vector<Date> &TasksCalendarModel::monthGrid(Date dateInMonth)
{
    const GregorianCalendar cal = calendar();
    // Keyed with the month mode whatever mode is shown, so a month grid can be asked for beside a
    // week or a day.
    return m_monthDates.value(PeriodKey{CalendarViewMode::month, dateInMonth, cal}, [&] { return calendarMonthGridDays(dateInMonth, cal); });
}

std::optional<CalendarEventScope> TasksCalendarModel::serverScope() const
{
    // No scope without a sign-in and an account id; a missing server reader only leaves the
    // address empty. The calendar's key is part of the scope, so one account under two calendar
    // settings has two scopes.
    if (!m_env.signedIn || !m_env.signedIn())
        return std::nullopt;
    const std::optional<QString> account = m_env.accountID ? m_env.accountID() : std::nullopt;
    if (!account)
        return std::nullopt;
    return CalendarEventScope{m_env.serverURL ? m_env.serverURL() : QString(), *account, localCalendarKey(calendar())};
}

const std::vector<TaskCalendarEvent> &TasksCalendarModel::periodEvents()
{
    // A static empty list, because the result is returned by reference and must outlast the call.
    static const std::vector<TaskCalendarEvent> none;
    const std::optional<QString> owner = m_env.owner ? m_env.owner() : std::nullopt;
    if (!isActive()) {
        // Out of use nothing is gathered, but the last projection stays readable. It is taken only
        // if it was made for the current owner, so one account's events do not show under another.
        const auto *last = m_eventProjection.latest([&](const auto &key) { return key.owner == owner; });
        return last ? *last : none;
    }
    const GregorianCalendar cal = calendar();
    const DateInterval range = currentPeriod().range;
    const QString settingsKey = localCalendarSettingsKey(cal, m_env.desktopCalendarsEnabled && m_env.desktopCalendarsEnabled(),
                                                         m_env.watchedSettingIDs ? m_env.watchedSettingIDs() : QStringList());
    // Whatever the gathering below reads has to be represented in this key. An input left out
    // would keep old events on the grid after it changed.
    EventKey key;
    key.range = range;
    key.owner = owner;
    key.scope = serverScope();
    if (m_env.outboxCounters) {
        const auto counters = m_env.outboxCounters();
        key.generation = counters[0];
        key.operations = counters[1];
        key.eventRevision = counters[2];
    }
    key.store = m_store ? m_store->projectionRevision() : QUuid();
    key.local = m_localCache.revision();
    key.localCalendar = m_localCacheCalendar;
    key.localSettings = settingsKey;
    key.canReadMac = m_service && m_service->canReadCalendars();
    key.macCalendars = m_service ? m_service->watchedCalendarIDs() : QSet<QString>();
    key.sourceChoices = m_env.sourceChoices ? m_env.sourceChoices(owner) : std::map<QString, std::int64_t>{};
    key.hiddenSources = m_preferences ? m_preferences->hiddenSources : QSet<QString>();
    // The sessions themselves go into the key, so a change in their content is enough to gather
    // again.
    key.sessions = m_planning ? m_planning->sessions() : std::vector<WorkSessionOut>{};
    if (m_search.searchSnapshot())
        key.search = m_search.searchSnapshot()->id;
    return m_eventProjection.value(key, [&] {
        GatherInputs in;
        in.range = range;
        in.calendar = cal;
        in.owner = owner;
        in.scope = key.scope;
        in.canReadMac = key.canReadMac;
        in.watched = key.macCalendars;
        // Borrowed for the length of this call only; the cache stays with the model.
        in.localCache = &m_localCache;
        in.localCacheCalendar = m_localCacheCalendar;
        in.localSettingsKey = settingsKey;
        in.store = m_store;
        in.searchSnapshot = m_search.searchSnapshot();
        in.sourceChoices = key.sourceChoices;
        in.planning = m_planning;
        if (m_preferences)
            in.hiddenSources = m_preferences->hiddenSources;
        return gatherPeriodEvents(in);
    });
}

// Gathers for any range, not just the shown one, and returns its own copy. It leaves the period's
// projection and the search snapshot aside.
std::vector<TaskCalendarEvent> TasksCalendarModel::eventsIn(const DateInterval &range, const CalendarEventScope &scope)
{
    const GregorianCalendar cal = calendar();
    const std::optional<QString> owner = m_env.owner ? m_env.owner() : std::nullopt;
    GatherInputs in;
    in.range = range;
    in.calendar = cal;
    in.owner = owner;
    in.scope = scope;
    in.canReadMac = m_service && m_service->canReadCalendars();
    in.watched = m_service ? m_service->watchedCalendarIDs() : QSet<QString>();
    in.localSettingsKey = localCalendarSettingsKey(cal, m_env.desktopCalendarsEnabled && m_env.desktopCalendarsEnabled(),
                                                   m_env.watchedSettingIDs ? m_env.watchedSettingIDs() : QStringList());
    // The desktop cache serves only if it was filled under the current settings and holds every
    // window the range touches; one missing window is enough to read the range directly.
    bool cached = m_localCacheCalendar == in.localSettingsKey;
    for (Date window : CalendarEventCache::windows(range, cal))
        cached = cached && m_localCache.holds(window);
    CalendarEventCache desktop{1};
    if (cached) {
        in.localCache = &m_localCache;
    } else if (in.canReadMac) {
        // The direct read goes into a temporary cache, so asking for another range does not change
        // the model's own cache or the projection keyed by its revision.
        desktop.store(m_service->events(range.start, range.end), range, m_env.now());
        in.localCache = &desktop;
    }
    // Names the current settings for either cache: the model's was just found to match them, and
    // the temporary one was read a moment ago.
    in.localCacheCalendar = in.localSettingsKey;
    in.store = m_store;
    in.sourceChoices = m_env.sourceChoices ? m_env.sourceChoices(owner) : std::map<QString, std::int64_t>{};
    in.planning = m_planning;
    if (m_preferences)
        in.hiddenSources = m_preferences->hiddenSources;
    return gatherPeriodEvents(in);
}

const std::vector<WorkSessionOut> &TasksCalendarModel::visibleSessions()
{
    static const std::vector<WorkSessionOut> none;
    const std::optional<QString> owner = m_env.owner ? m_env.owner() : std::nullopt;
    if (!isActive()) {
        const auto *last = m_sessionProjection.latest([&](const auto &key) { return key.owner == owner; });
        return last ? *last : none;
    }
    // On the plain calendar planning() is null and the list is empty. Without preferences planned
    // tasks count as shown.
    SessionKey key{owner, planning() ? planning()->sessions() : std::vector<WorkSessionOut>{},
                   m_preferences ? m_preferences->showsPlannedTasks : true};
    return m_sessionProjection.value(key, [&] { return key.shown ? key.sessions : std::vector<WorkSessionOut>{}; });
}

const DayContentMap &TasksCalendarModel::overviewContent()
{
    static const DayContentMap none;
    const std::optional<QString> owner = m_env.owner ? m_env.owner() : std::nullopt;
    if (!isActive()) {
        const auto *last = m_overviewContent.latest([&](const auto &key) { return key.owner == owner; });
        return last ? *last : none;
    }
    // Built on the projected events and sessions, so a change in either one, in the tasks or in
    // the period leads to new content. Without preferences deadlines count as shown.
    ContentKey key{owner, currentPeriod().range, calendar(), m_tasks, periodEvents(), visibleSessions(),
                   m_preferences ? m_preferences->showsDeadlines : true};
    return m_overviewContent.value(key, [&] { return buildOverviewDayContent(key); });
}

DayItems TasksCalendarModel::itemsOfDay(int dayIndex)
{
    const Period &period = currentPeriod();
    // An index outside the period gives an empty day: with seven days, 0 to 6 are accepted, while
    // -1 and 7 return nothing.
    if (dayIndex < 0 || std::size_t(dayIndex) >= period.days.size())
        return {};
    const Date day = period.days[std::size_t(dayIndex)];
    const std::vector<TaskCalendarEvent> &events = periodEvents();
    const std::vector<WorkSessionOut> &sessions = visibleSessions();
    // Holds pointers to the lists and no copies, so it is used up within this call.
    DayItemsInputs in{m_tasks.get(), &events, &sessions, planning() != nullptr};
    return dayItems(in, day, calendar());
}

LoadStatusInputs TasksCalendarModel::loadStatusInputs()
{
    return LoadStatusInputs{isActive(), currentPeriod().range, m_store, planning(), m_sessionLoadError};
}

std::optional<QString> TasksCalendarModel::statusLine()
{
    return calendarStatusLine(loadStatusInputs(), calendar());
}

bool TasksCalendarModel::showsNothingPlannedHint()
{
    // While loading or after a failure an empty list proves nothing, so the hint waits for a read
    // that went through.
    if (m_standalone || isLoading() || loadErrorMessage() || !periodEvents().empty())
        return false;
    const GregorianCalendar cal = calendar();
    const Period &period = currentPeriod();
    // Only the due day is compared, so a completed task due on a shown day also keeps the hint
    // away.
    for (const TaskOut &task : *m_tasks)
        if (task.dueAt)
            for (Date day : period.days)
                if (cal.isSameDay(*task.dueAt, day))
                    return false;
    return true;
}

bool TasksCalendarModel::showsCalendarAccessRow() const
{
    if (m_standalone || (m_env.demo && m_env.demo()))
        return false;
    return m_service && !m_service->authorized();
}

QString TasksCalendarModel::title()
{
    // The bar beside the tasks names the shown days in every mode.
    return periodRangeTitle(currentPeriod().days, calendar());
}

// Navigation ------------------------------------------------------------------------------

void TasksCalendarModel::shiftWeek(int steps)
{
    // Whole weeks from the shown period's start, in every mode (a day moves by seven).
    const Date start = currentPeriod().range.start;
    // Counted from the period's start, not from the anchor, so the weekday of the anchor is not
    // carried over. A day period starting on the 3rd shifted by 2 anchors the 17th; negative steps
    // go back.
    setAnchorDate(CalendarMath::addingWeeks(start, steps, calendar()));
}

void TasksCalendarModel::showToday()
{
    setAnchorDate(m_env.now());
}

void TasksCalendarModel::openDate(Date date, CalendarViewMode mode)
{
    // The date is set here, but the mode is only asked of the host. Without that callback the date
    // moves and the mode stays.
    setAnchorDate(date);
    if (m_callbacks.onChangeViewMode)
        m_callbacks.onChangeViewMode(mode);
}

void TasksCalendarModel::openOrReviewDay(Date day)
{
    if (!m_standalone) {
        if (m_callbacks.onReviewDay)
            m_callbacks.onReviewDay(day);
        return;
    }
    openDate(day, CalendarViewMode::day);
}

void TasksCalendarModel::createEventOrOpenDay(Date day)
{
    if (m_callbacks.onCreateEvent)
        m_callbacks.onCreateEvent(nineOClock(day, calendar()));
    else
        openDate(day, CalendarViewMode::day);
}

// Hover, click and quick create --------------------------------------------------------------

// Drags --------------------------------------------------------------------------------------

// Events ---------------------------------------------------------------------------------------

QString TasksCalendarModel::eventSelectionKey(const TaskCalendarEvent &event, Date day)
{
    // The day is part of the key so that an event spanning several days can be selected in one
    // column: its id is the same in each of them, the key is not.
    return event.id + QLatin1Char('@') + shortestDecimal(day.unixSeconds());
}

void TasksCalendarModel::selectEvent(const TaskCalendarEvent &event, Date day)
{
    // A selection made by hand replaces the search result, whose snapshot would otherwise stay
    // among the period's events.
    m_search.forgetSnapshot();
    m_selectedEventID = eventSelectionKey(event, day);
    emitChanged();
}

void TasksCalendarModel::clearEventSelection()
{
    if (!m_selectedEventID)
        return;
    m_selectedEventID.reset();
    emitChanged();
}

void TasksCalendarModel::setEventEditorContext(std::optional<CalendarEventEditContext> context)
{
    // Clearing twice is ignored, but a context that is set always raises the revision, even when
    // the same event is opened twice in a row.
    if (!context && !m_eventEditorContext)
        return;
    m_eventEditorContext = std::move(context);
    ++m_eventEditorRevision;
    emitChanged();
}

void TasksCalendarModel::setEventCancellationContext(std::optional<CalendarEventEditContext> context)
{
    if (!context && !m_eventCancellationContext)
        return;
    m_eventCancellationContext = std::move(context);
    ++m_eventCancellationRevision;
    emitChanged();
}

void TasksCalendarModel::setEventEditorPresented(bool presented)
{
    // Only the dismissal is handled, as a sheet opens by being given its context; `true` changes
    // nothing.
    if (!presented)
        setEventEditorContext(std::nullopt);
}

void TasksCalendarModel::setEventCancellationPresented(bool presented)
{
    if (!presented)
        setEventCancellationContext(std::nullopt);
}

// Refresh and reactions ------------------------------------------------------------------------

void TasksCalendarModel::freshLocalCache()
{
    // The settings key is left as it is: with no window held, the next reload reads all it needs
    // whatever the key says.
    m_localCache = CalendarEventCache(64);
}

void TasksCalendarModel::requestRefresh(bool force)
{
    // A force is only ever raised here, so an ordinary request can't take back an earlier one.
    // Asked for out of use, it waits, because refreshCalendar returns before spending it.
    if (force)
        m_forceRefresh = true;
    // Renewed before the run starts, since the run carries the id along and compares it after
    // waiting for its token.
    m_refreshID = QUuid::createUuid();
    refreshCalendar();
    Q_EMIT refreshIDChanged();
}

void TasksCalendarModel::reloadLocalEvents(bool force)
{
    if (!isActive() || !m_service)
        return;
    const GregorianCalendar cal = calendar();
    const QString settingsKey = localCalendarSettingsKey(cal, m_env.desktopCalendarsEnabled && m_env.desktopCalendarsEnabled(),
                                                         m_env.watchedSettingIDs ? m_env.watchedSettingIDs() : QStringList());
    // Windows read under other settings can't be mixed with new ones, so a changed key drops them
    // all.
    if (m_localCacheCalendar != settingsKey) {
        freshLocalCache();
        m_localCacheCalendar = settingsKey;
    }
    const Date now = m_env.now();
    const DateInterval range = currentPeriod().range;
    for (Date window : CalendarEventCache::windows(range, cal)) {
        if (!force) {
            // A load time ahead of now (the clock was set back) is no proof of freshness.
            const std::optional<Date> loaded = m_localCache.loadedAt(window);
            // A window loaded 200 seconds ago is skipped and one loaded 300 seconds ago is read
            // again. The -1 stands for a window not loaded yet.
            const double age = loaded ? now.secondsSince(*loaded) : -1;
            if (loaded && age >= 0 && age < 300)
                continue;
        }
        // Calendar days, not hours: across a daylight-saving change the window still ends at the
        // right day, where the fixed 2,419,200 seconds of the fallback would be an hour off.
        const Date end = cal.addingDays(window, 28).value_or(window.addingSeconds(28 * 86400.0));
        std::vector<TaskCalendarEvent> events;
        if (m_service && m_service->canReadCalendars())
            events = m_service->events(window, end);
        // Stored even when empty, so the window counts as read for the next 300 seconds and events
        // shown before access ended are replaced.
        m_localCache.store(std::move(events), DateInterval{window, end}, now);
    }
}

void TasksCalendarModel::refreshCalendar()
{
    // Raised before the activity check, so even a call made out of use turns an earlier run still
    // waiting for its token into an overtaken one.
    ++m_refreshRun;
    m_loadCancel.cancel();
    m_loadCancel = CancellationSource();
    if (!isActive())
        return;
    // A forced run overtaken while it waited for its token hands the force on to the next run.
    const bool force = m_forceRefresh || m_forceAwaitingToken;
    // Say run 5 is forced and still waiting when an ordinary run 6 starts: m_forceAwaitingToken is
    // true, so run 6 is forced, and run 5 ends at its run check.
    m_forceRefresh = false;
    m_forceAwaitingToken = false;
    reloadLocalEvents(force);
    m_sessionLoadError.reset();
    const bool serverUsable = m_env.signedIn && m_env.signedIn() && !(m_env.demo && m_env.demo())
        && QUrl(m_env.serverURL ? m_env.serverURL() : QString()).isValid() && !(m_env.serverURL ? m_env.serverURL() : QString()).isEmpty();
    // Only a run that goes on to wait for its token can be overtaken before its force is spent.
    m_forceAwaitingToken = force && serverUsable && m_env.accessToken;
    // The desktop events were renewed above and stay on the grid; only what came from the service
    // is dropped.
    if (!serverUsable) {
        if (m_store)
            m_store->reset();
        emitChanged();
        return;
    }
    const DateInterval range = currentPeriod().range;
    const std::optional<CalendarEventScope> scope = serverScope();
    // The account's scope is set before the writes are read and the period is loaded, both of
    // which belong to it.
    if (m_store && scope)
        m_store->setScope(*scope);
    if (m_store)
        m_store->refreshEventWrites(true, force);
    if (m_planning) {
        m_planning->setRange(range);
        m_planning->reload();
    }
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // holder. The run number or the cancellation token is what ends an overtaken one.
    if (m_env.accessToken)
        loadAfterToken(m_refreshRun, range, m_refreshID, scope, force, m_loadCancel.token());
    else
        loadPeriod(range, scope, force, m_loadCancel.token());
    // Sent after the reads have started, so that listeners already find them under way.
    emitChanged();
}

// The parameters are taken by value because the coroutine goes on after its caller has returned.
QCoro::Task<> TasksCalendarModel::loadAfterToken(std::uint64_t run, DateInterval range, QUuid id,
                                                 std::optional<CalendarEventScope> scope, bool force, CancellationToken cancel)
{
    // The model can be destroyed during the wait, so after the first await members are reached
    // through this pointer and only once it has been checked.
    QPointer<TasksCalendarModel> self(this);
    bool tokenHad = true;
    try {
        QCoro::Task<QString> token = m_env.accessToken();
        // The token itself is not used here; the wait makes sure one has been obtained before the
        // service reads go out.
        co_await token;
    } catch (...) {
        tokenHad = false;
    }
    // An overtaken run leaves m_forceAwaitingToken alone, because by now the flag speaks for the
    // newer run.
    if (!self || run != self->m_refreshRun)
        co_return;
    if (!tokenHad) {
        // The current run failed rather than being overtaken: its force is spent.
        self->m_forceAwaitingToken = false;
        // Only the refresh still current may say so: a later period or refresh shows its own state.
        if (self->currentPeriod().range == range && self->m_refreshID == id) {
            // Reaches the status line through loadStatusInputs and is cleared by the next refresh
            // made in use.
            self->m_sessionLoadError = Strings::App::couldntRefreshConnectedCalendars();
            self->emitChanged();
        }
        co_return;
    }
    self->m_forceAwaitingToken = false;
    // The account may have signed out during the wait, so the sign-in is checked again before
    // loading.
    if (!(self->m_env.signedIn && self->m_env.signedIn()) || !(self->m_env.accountID && self->m_env.accountID()))
        co_return;
    // The load starts here and not at the await below, so the signal in between already shows it.
    // Nothing of the model is touched after that await.
    QCoro::Task<> loading = self->loadPeriod(range, scope, force, std::move(cancel));
    self->emitChanged();
    co_await std::move(loading);
}

QCoro::Task<> TasksCalendarModel::loadPeriod(DateInterval range, std::optional<CalendarEventScope> scope, bool force,
                                             CancellationToken cancel)
{
    if (m_planning)
        m_planning->setRange(range);
    // Named before the await: GCC 12 destroys a closure made inside a co_await expression twice.
    std::function<QCoro::Task<>()> sessions = [planning = m_planning, force]() -> QCoro::Task<> {
        if (planning)
            co_await planning->loadSessions(force);
    };
    // Copies what it needs instead of capturing `this`, as does the sessions closure, so neither
    // reaches into a model that is gone. Events need a scope; sessions are loaded without one.
    std::function<QCoro::Task<>()> events = [store = m_store, range, scope, force, cancel]() -> QCoro::Task<> {
        if (store && scope)
            co_await store->load(range, *scope, force, cancel);
    };
    // Both closures are moved in, because a coroutine lambda reads its captures from the closure,
    // which has to live until the coroutine ends.
    QCoro::Task<> both = runBothConcurrently(std::move(sessions), std::move(events));
    co_await std::move(both);
}

void TasksCalendarModel::periodChanged()
{
    const DateInterval range = currentPeriod().range;
    if (m_lastRange && *m_lastRange == range)
        return;
    // Stored before the steps below, so that a call for the same range from one of them returns at
    // once.
    m_lastRange = range;
    resetDragState();
    // The snapshot stays only if its event overlaps the new range. One ending exactly at midnight,
    // when the range starts, does not: its end is not later than the start.
    if (const auto &snapshot = m_search.searchSnapshot(); snapshot && !(snapshot->event.startDate < range.end && snapshot->event.endDate > range.start))
        m_search.forgetSnapshot();
    m_selectedEventID.reset();
    m_quickCreate.closeCard();
    m_quickCreate.clearSlotHover();
    m_drags.endAllDayDrag();
    refreshCalendar();
}

void TasksCalendarModel::timeZoneChanged()
{
    freshLocalCache();
    // The days begin at other instants now: what was dragged or shown for the old ones ends.
    resetDragState();
    // Returns early if the range still has the same instants, which is why a refresh is asked for
    // separately below.
    periodChanged();
    requestRefresh();
    emitChanged();
}

void TasksCalendarModel::calendarsChanged(bool openedAtStart)
{
    m_selectedEventID.reset();
    m_search.forgetSelection();
    m_search.forgetSnapshot();
    freshLocalCache();
    // Forced, so the 300-second rule doesn't apply. Out of use this returns at once, and the
    // emptied cache makes the next reload read everything.
    reloadLocalEvents(true);
    if (!m_standalone && m_store) {
        // Otherwise the next scope switch would bring back a removed calendar's events from disk.
        // The desktop store opening after the start changes no calendar: what was read stays, and
        // is what the calendar shows offline.
        if (const std::optional<CalendarEventScope> scope = m_store->scope(); scope && !openedAtStart)
            m_store->forgetStoredRanges(*scope);
        m_store->reset();
    }
    // The store was emptied above; this run gives it the scope again and loads the period anew.
    requestRefresh();
    emitChanged();
}

void TasksCalendarModel::authChanged()
{
    // A search result picked before a sign-in change goes with it, shown or waiting.
    m_selectedEventID.reset();
    m_search.forgetSelection();
    m_search.forgetSnapshot();
    // A sheet opened for the former account closes; the emit below tells the view.
    if (m_eventEditorContext) {
        // The fields are cleared directly and not through the setters, so that one signal at the
        // end covers everything the sign-in change ends. The revision rises only if a context was
        // there.
        m_eventEditorContext.reset();
        ++m_eventEditorRevision;
    }
    if (m_eventCancellationContext) {
        m_eventCancellationContext.reset();
        ++m_eventCancellationRevision;
    }
    // The store and the planning are emptied before the new run, so the former account's events
    // and sessions are gone when its reads begin.
    if (m_store)
        m_store->reset();
    if (m_planning)
        m_planning->reset();
    requestRefresh();
    emitChanged();
}

void TasksCalendarModel::calendarEventsChanged()
{
    // Out of use the change leaves no force behind; the way back into use makes an ordinary
    // refresh.
    if (!isActive())
        return;
    requestRefresh(true);
    if (m_store)
        m_store->refreshEventWrites(true, true);
}

} // namespace ostrel::calendar

#include "moc_TasksCalendarModel.cpp"
