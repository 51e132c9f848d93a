/*
 * Keeps the state around the calendar board: the drawer and the page it is on, the selected task,
 * the task scope, the quick capture, the placement draft and the event composer. Setters compare,
 * store and then emit changed(), while larger moves such as planTask or showDaySummary set several
 * fields so that one drawer page gives way to another. The panel and sidebar choices live in the
 * user defaults and are read back on each call; event drafts and the follow-up context live in the
 * cache. scope() names the account that this data belongs to, so accountChanged() has to run once
 * the scope has switched. The static functions hold no state and work out start times, conflicts,
 * coverage texts and completion lists from their arguments.
 */
#include "Ostrel/CalendarBoard/Board/CalendarPageState.h"

#include "Ostrel/CalendarBoard/Events/CalendarEventDraftStore.h"
#include "Ostrel/CalendarBoard/Planning/CalendarPlacementAvailability.h"
#include "Ostrel/CalendarBoard/Planning/CalendarPlanningRules.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Calendar/WorkPlanning.h"
#include "OstrelKit/Tasks/TaskTree.h"

#include <QtCore/QDateTime>
#include <QtCore/QTimeZone>

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

// These keys name values already stored for users, and the first is also what the calendar page's
// task panel follows. A renamed key silently falls back to its default.
const QString kPanelKey = QStringLiteral("calendarPlanTasksVisible");
const QString kSourcesSidebarKey = QStringLiteral("calendarSourcesSidebarVisible");
const QString kDrawerWidthKey = QStringLiteral("calendarDrawerWidth");

QString systemZone()
{
    return QString::fromUtf8(QTimeZone::systemTimeZoneId());
}

// Goes through the start of the day, so the time of day in `day` has no effect: 23:10 and 00:05 on
// one date give the same nine o'clock. The result can be empty, so callers bring their own
// fallback.
std::optional<Date> nineOnDay(Date day, const GregorianCalendar &calendar)
{
    return calendar.dateOnDay(calendar.startOfDay(day), 9, 0, 0);
}

} // namespace

// The argument is moved into m_environment, so the anchor has to read the clock from the member.
// That requires m_environment to be declared before m_anchor, since members are initialised in
// declaration order.
CalendarPageState::CalendarPageState(Environment environment, QObject *parent)
    : QObject(parent), m_environment(std::move(environment)), m_anchor(m_environment.now())
{
    m_newEventDraft = CalendarEventDraft::defaultDraft(QString(), now(), std::nullopt, systemZone());
    // Passes the sidebar's own changes on, so listeners need to watch only this object.
    connect(&m_sidebar, &CalendarSidebarPresentation::changed, this, &CalendarPageState::changed);
}

void CalendarPageState::setHelpPresented(bool presented)
{
    assign(m_helpPresented, presented);
}

void CalendarPageState::setAppActive(bool active)
{
    assign(m_appActive, active);
}

void CalendarPageState::setBoardVisible(bool visible)
{
    assign(m_boardVisible, visible);
}

// Closed is the default, both without a defaults store and when nothing was stored yet.
bool CalendarPageState::panelPreferred() const
{
    return m_environment.defaults && m_environment.defaults->boolValue(kPanelKey).value_or(false);
}

// Compares with the effective value, so setting false while nothing is stored writes nothing and
// emits nothing. Without a store the call has no effect.
void CalendarPageState::setPanelPreferred(bool preferred)
{
    if (!m_environment.defaults || panelPreferred() == preferred)
        return;
    m_environment.defaults->set(kPanelKey, preferred);
    Q_EMIT changed();
}

// The default is the reverse of the panel's: with no store or no stored value the sidebar is
// shown.
bool CalendarPageState::sourcesSidebarVisible() const
{
    return !m_environment.defaults || m_environment.defaults->boolValue(kSourcesSidebarKey).value_or(true);
}

void CalendarPageState::setSourcesSidebarVisible(bool visible)
{
    if (!m_environment.defaults || sourcesSidebarVisible() == visible)
        return;
    m_environment.defaults->set(kSourcesSidebarKey, visible);
    Q_EMIT changed();
}

double CalendarPageState::drawerWidth() const
{
    // A stored NaN or infinity would spoil any layout arithmetic, so it counts as no value. A
    // finite width is returned as stored, with no limits applied here.
    const std::optional<double> stored = m_environment.defaults ? m_environment.defaults->doubleValue(kDrawerWidthKey) : std::nullopt;
    return stored && std::isfinite(*stored) ? *stored : kDefaultDrawerWidth;
}

void CalendarPageState::setSelectedTaskID(std::optional<QString> id)
{
    if (m_selectedTaskID == id)
        return;
    m_selectedTaskID = std::move(id);
    // An open follow-up context remembers the task whose detail is open.
    if (m_followUp) {
        // A task selected while the detail is closed is saved as no task, so a restored follow-up
        // does not open a detail the user had shut.
        m_followUp->taskID = m_detailPresented ? m_selectedTaskID : std::nullopt;
        saveFollowUp();
    }
    Q_EMIT changed();
}

void CalendarPageState::setDetailPresented(bool presented)
{
    if (m_detailPresented == presented)
        return;
    m_detailPresented = presented;
    if (m_followUp) {
        // Opening the detail records the current selection and closing it clears the recorded
        // task, while m_selectedTaskID itself stays.
        m_followUp->taskID = presented ? m_selectedTaskID : std::nullopt;
        saveFollowUp();
    }
    Q_EMIT changed();
}

void CalendarPageState::setReviewDate(std::optional<Date> date)
{
    assign(m_reviewDate, date);
}

void CalendarPageState::setPlacement(std::optional<calendar::CalendarPlacementDraft> placement)
{
    // Only none to none is silent. Two drafts are not compared, so setting a placement always
    // emits, even with equal contents.
    if (!placement && !m_placement)
        return;
    m_placement = std::move(placement);
    Q_EMIT changed();
}

void CalendarPageState::setTaskScope(calendar::CalendarTaskScope scope)
{
    if (m_taskScope == scope)
        return;
    m_taskScope = std::move(scope);
    // Another scope than a series ends the follow-up planning.
    if (m_followUp && !std::holds_alternative<calendar::CalendarTaskScope::Series>(m_taskScope.value)) {
        m_followUp.reset();
        saveFollowUp();
    }
    Q_EMIT changed();
}

// True for a series, and for a list that is in `lists` but dropped by excludingFromMeetings. A
// list id missing from `lists` gives false, so a list not loaded yet is not taken for a meeting
// list.
bool CalendarPageState::isMeetingScope(const std::vector<TaskListOut> &lists) const
{
    if (std::holds_alternative<calendar::CalendarTaskScope::Series>(m_taskScope.value))
        return true;
    if (const auto *list = std::get_if<calendar::CalendarTaskScope::List>(&m_taskScope.value)) {
        // A known list the calendar may not put tasks into.
        const auto named = [&](const std::vector<TaskListOut> &among) {
            return std::any_of(among.begin(), among.end(), [&](const TaskListOut &l) { return l.id == list->id; });
        };
        return named(lists) && !named(calendar::excludingFromMeetings(lists));
    }
    return false;
}

// Gives an id only for a list that tasks may go into. A series, an unknown list and a meeting list
// all give none.
std::optional<std::int64_t> CalendarPageState::scopedTaskListID(const std::vector<TaskListOut> &lists) const
{
    const auto *list = std::get_if<calendar::CalendarTaskScope::List>(&m_taskScope.value);
    if (!list)
        return std::nullopt;
    const std::vector<TaskListOut> open = calendar::excludingFromMeetings(lists);
    if (std::none_of(open.begin(), open.end(), [&](const TaskListOut &l) { return l.id == list->id; }))
        return std::nullopt;
    return list->id;
}

void CalendarPageState::setAnchorDate(Date anchor)
{
    assign(m_anchor, anchor);
}

void CalendarPageState::setCapturePresented(bool presented)
{
    assign(m_capturePresented, presented);
}

void CalendarPageState::setCaptureDate(std::optional<Date> date)
{
    if (m_captureDate == date)
        return;
    m_captureDate = date;
    // A new time is checked anew before its conflicts are accepted.
    m_captureAccepted = false;
    Q_EMIT changed();
}

void CalendarPageState::setCaptureMinutes(int minutes)
{
    if (m_captureMinutes == minutes)
        return;
    m_captureMinutes = minutes;
    m_captureAccepted = false;
    Q_EMIT changed();
}

void CalendarPageState::setCaptureAccepted(bool accepted)
{
    assign(m_captureAccepted, accepted);
}

void CalendarPageState::captureSubmitted()
{
    // The chosen length, m_captureMinutes, is kept, so the next capture starts with it.
    m_captureDate.reset();
    m_captureAccepted = false;
    m_capturePresented = false;
    m_quickAddFocus = false;
    Q_EMIT changed();
}

void CalendarPageState::openTaskInDrawer(const QString &taskID)
{
    // The fields are set directly rather than through the setters, so the follow-up is saved once
    // and with both values in place. setPanelPreferred may emit changed() itself, so it comes
    // after them and listeners find the new task and detail already set.
    m_selectedTaskID = taskID;
    m_detailPresented = true;
    if (m_followUp) {
        m_followUp->taskID = taskID;
        saveFollowUp();
    }
    setPanelPreferred(true);
    Q_EMIT changed();
}

void CalendarPageState::showDaySummary(Date day)
{
    // The day is set before the detail closes, because setDetailPresented may emit at once and
    // listeners should then find the review day and the anchor together.
    m_reviewDate = day;
    m_anchor = day;
    setDetailPresented(false);
    setPanelPreferred(true);
    Q_EMIT changed();
}

void CalendarPageState::addTask(const std::vector<TaskListOut> &lists)
{
    // A new task cannot go into a meeting scope, so the scope falls back to the default one.
    // Leaving a series this way also ends its follow-up.
    if (isMeetingScope(lists))
        setTaskScope({});
    m_capturePresented = true;
    m_placement.reset();
    m_reviewDate.reset();
    setDetailPresented(false);
    setPanelPreferred(true);
    m_captureDate.reset();
    // A new id for each request makes two requests in a row differ, even when nothing else in the
    // state changed between them.
    m_newTaskRequest = QUuid::createUuid();
    newTaskRequested(lists);
    Q_EMIT changed();
}

void CalendarPageState::newTaskRequested(const std::vector<TaskListOut> &lists)
{
    if (isMeetingScope(lists))
        setTaskScope({});
    m_capturePresented = true;
    m_quickAddFocus = true;
    Q_EMIT changed();
}

// Each press closes one layer, topmost first: placement, detail, review, then the drawer. With a
// placement over a detail over a day review, the fourth press closes the drawer. A drag under way
// is reset whichever layer closes.
void CalendarPageState::handleEscape()
{
    if (m_placement)
        m_placement.reset();
    else if (m_detailPresented)
        setDetailPresented(false);
    else if (m_reviewDate)
        m_reviewDate.reset();
    else
        setPanelPreferred(false);
    Q_EMIT dragReset();
    Q_EMIT changed();
}

void CalendarPageState::searchedEventRevealed()
{
    m_placement.reset();
    m_capturePresented = false;
    m_reviewDate.reset();
    // Closing the detail first already clears the follow-up's task, and the selection is dropped
    // after it. The follow-up and its scope stay open.
    setDetailPresented(false);
    setSelectedTaskID(std::nullopt);
    setPanelPreferred(false);
    Q_EMIT dragReset();
    Q_EMIT changed();
}

// Only the stored choice changes. The detail, the review day and the placement are kept, and the
// drag is reset even if the drawer was closed already.
void CalendarPageState::closeDrawer()
{
    setPanelPreferred(false);
    Q_EMIT dragReset();
}

void CalendarPageState::toggleTaskPanel()
{
    setPanelPreferred(!panelPreferred());
    Q_EMIT dragReset();
}

// Starts a placement for an open task. Without permission, without an account, or with a task that
// is absent or done, it returns false before touching any state.
bool CalendarPageState::planTask(const QString &taskID, const std::vector<TaskOut> &tasks, const std::vector<WorkSessionOut> &sessions,
                                 bool canSchedule)
{
    if (!canSchedule || !scope())
        return false;
    const auto task = std::find_if(tasks.begin(), tasks.end(), [&](const TaskOut &t) { return t.id == taskID && !t.done; });
    if (task == tasks.end())
        return false;
    m_captureDate.reset();
    m_capturePresented = false;
    // The selection belongs to the detail page. It survives only while that page is open, so the
    // detail remains behind the placement.
    if (!m_detailPresented)
        m_selectedTaskID.reset();
    setPanelPreferred(true);
    calendar::CalendarPlacementDraft draft;
    draft.taskID = task->id;
    // A task that already has a planned session to come is edited, not planned twice: the draft
    // takes that session's start and length, and sessionEdit keeps the session, its timing and the
    // account it belongs to.
    if (const std::optional<WorkSessionOut> session = calendar::nextPlannedSession(task->id, sessions, now())) {
        draft.start = session->startsAt;
        draft.minutes = calendar::sessionLengthMinutes(session->startsAt, session->endsAt);
        WorkSessionDraft timing;
        timing.startsAt = session->startsAt;
        timing.endsAt = session->endsAt;
        timing.timeZone = session->timeZone;
        draft.sessionEdit = calendar::CalendarSessionEditIntent{*session, timing, *scope()};
    } else {
        draft.start = defaultPlacementStart(m_anchor, now(), m_environment.calendar());
        // These 30 minutes match the 1800 seconds defaultPlacementStart keeps free before the day
        // ends. Change the two together.
        draft.minutes = 30;
    }
    m_placement = std::move(draft);
    Q_EMIT changed();
    return true;
}

// Nine o'clock on the anchor's day, unless that day is today and nine has passed. Today at 08:00
// gives 09:00, at 10:07 gives 10:15, and at 23:40 gives nine tomorrow, because 23:45 plus half an
// hour runs past midnight. Another day than today gets nine even when it lies in the past.
Date CalendarPageState::defaultPlacementStart(Date anchor, Date now, const GregorianCalendar &calendar)
{
    const Date start = nineOnDay(anchor, calendar).value_or(anchor);
    if (!calendar.isSameDay(anchor, now) || !(start < now))
        return start;
    // The next quarter hour counted from the reference date.
    const double seconds = now.timeIntervalSinceReferenceDate();
    // Rounds up to a multiple of 900 seconds: 1000 becomes 1800, while 1800 stays 1800.
    const Date rounded(std::ceil(seconds / 900.0) * 900.0);
    const std::optional<DateInterval> day = WorkPlanning::dayInterval(anchor, calendar);
    // Ending exactly at the end of the day is allowed, so at 23:25 the start is still 23:30 today.
    if (day && !(rounded.addingSeconds(1800) > day->end))
        return rounded;
    const std::optional<Date> next = calendar.addingDays(calendar.startOfDay(anchor), 1);
    if (!next)
        return start;
    return nineOnDay(*next, calendar).value_or(*next);
}

// The task itself, followed by the tasks below it that share its done state, so that they can
// change together. An unknown task gives an empty list.
QStringList CalendarPageState::completionCandidates(const TaskOut &task, const std::vector<TaskOut> &tasks)
{
    const auto first = [&](const QString &id) -> const TaskOut * {
        const auto found = std::find_if(tasks.begin(), tasks.end(), [&](const TaskOut &t) { return t.id == id; });
        return found == tasks.end() ? nullptr : &*found;
    };
    const TaskOut *own = first(task.id);
    if (!own)
        return {};
    const bool done = own->done;
    QStringList ids{task.id};
    const TaskTree tree(tasks);
    // Depth first, in the tree's order; a loop in the parents stops at the first repeat.
    QSet<QString> seen{task.id};
    // A stack in place of recursion, so depth is no concern. Children go on in reverse because the
    // last one is popped first: for children A and B, with A1 under A, the result is the task, A,
    // A1, B.
    std::vector<QString> pending;
    const auto pushChildren = [&](const QString &id) {
        const auto children = tree.childIDs().constFind(id);
        if (children != tree.childIDs().constEnd())
            pending.insert(pending.end(), children->rbegin(), children->rend());
    };
    pushChildren(task.id);
    while (!pending.empty()) {
        const QString id = pending.back();
        pending.pop_back();
        if (seen.contains(id))
            continue;
        seen.insert(id);
        const TaskOut *below = first(id);
        // A task in the other state is left out, but the walk goes on below it. For an open task
        // with a done child and an open grandchild, the list holds the task and the grandchild.
        if (!below || below->done == done)
            ids << id;
        pushChildren(id);
    }
    return ids;
}

// The order of the checks is the order of importance: the store's own status, then failed reads,
// then stale data. When a read failed and the sources also need a refresh, the text says the data
// may be incomplete.
QString CalendarPageState::reviewCoverage(const ReviewSources &sources)
{
    if (sources.storeStatus && !sources.storeStatus->isEmpty())
        return *sources.storeStatus;
    // A plan load that found no token is a load error like a failed read.
    if (sources.tokenMissing || sources.rangeFailed || sources.planningFailed)
        return Strings::App::calendarDataMayBeIncomplete();
    if (sources.needsSourceRefresh || !sources.rangeFresh)
        return Strings::App::usingCachedCalendarDataAvailability();
    return Strings::App::basedOnSyncedCalendarsAnd();
}

QHash<std::int64_t, std::uint32_t> CalendarPageState::sourceColors(const std::vector<calendar::TaskCalendarEvent> &events)
{
    QHash<std::int64_t, std::uint32_t> colors;
    // The first event that carries a colour decides for its source, and later ones do not replace
    // it. Events without a source or a colour add nothing.
    for (const calendar::TaskCalendarEvent &event : events)
        if (event.sourceID && event.color && !colors.contains(*event.sourceID))
            colors.insert(*event.sourceID, *event.color);
    return colors;
}

// Returns a set of codes, each present at most once, and an empty set while no start is chosen.
// The codes are passed on to captureSession, so their spelling has to agree there.
QSet<QString> CalendarPageState::captureConflicts(std::optional<Date> start, int minutes, const std::vector<WorkSessionOut> &sessions,
                                                  std::optional<Date> due, const std::vector<calendar::TaskCalendarEvent> &events)
{
    QSet<QString> conflicts;
    if (!start)
        return conflicts;
    const Date end = start->addingSeconds(minutes * 60.0);
    for (const WorkSessionOut &session : sessions) {
        // Both comparisons are strict, so sessions that only touch do not conflict: one ending at
        // 10:30 leaves 10:30 free. Sessions that are not planned are passed over.
        if (calendar::isPlanned(session) && session.startsAt < end && session.endsAt > *start) {
            conflicts.insert(QStringLiteral("session_overlap"));
            break;
        }
    }
    // Ending exactly at the due time is fine. With a due time of 17:00, 30 minutes from 16:30 pass
    // and 30 minutes from 16:45 conflict.
    if (due && end > *due)
        conflicts.insert(QStringLiteral("after_task_deadline"));
    if (!calendar::overlappingEvents(WorkSessionDraft{*start, end, QString(), {}}, events).empty())
        conflicts.insert(QStringLiteral("calendar_overlap"));
    return conflicts;
}

// Conflicts given here count as accepted and become overrides, so the caller settles that question
// first. An empty time zone becomes UTC.
WorkSessionDraft CalendarPageState::captureSession(Date start, int minutes, const QString &timeZone, const QSet<QString> &conflicts)
{
    WorkSessionDraft draft;
    draft.startsAt = start;
    draft.endsAt = start.addingSeconds(minutes * 60.0);
    draft.timeZone = timeZone.isEmpty() ? QStringLiteral("UTC") : timeZone;
    // A busy event is no session conflict: the service is not told of it.
    for (const QString &code : conflicts)
        if (code != QLatin1String("calendar_overlap"))
            draft.conflictOverrides.insert(code);
    return draft;
}

// --- the composer -----------------------------------------------------------------------------

void CalendarPageState::beginNewEvent(std::optional<Date> at)
{
    // The placement bar owns the board until it closes.
    if (m_placement)
        return;
    const GregorianCalendar calendar = m_environment.calendar();
    // A given time is used as it is. Otherwise the event starts at nine on the anchor's day, or at
    // the anchor itself when the calendar gives no such time.
    openEventComposer(at ? *at : nineOnDay(m_anchor, calendar).value_or(m_anchor));
}

void CalendarPageState::openEventComposer(Date start)
{
    m_draftOwner = scope();
    m_newEventDraft = CalendarEventDraft::defaultDraft(QString(), start, std::nullopt, systemZone());
    // The stored draft belongs to an earlier composer and would otherwise outlive the fresh one
    // made above.
    if (m_environment.cache)
        calendar::CalendarEventDraftStore(*m_environment.cache, m_environment.scope).clear();
    // Calls from an earlier composer carry the old id and are ignored from here on by discard,
    // queued and close.
    m_composerID = QUuid::createUuid();
    m_composerPresented = true;
    Q_EMIT changed();
}

void CalendarPageState::discardEventComposer(const std::optional<QString> &owner, const QUuid &composerID)
{
    // Both must match. A late discard from a replaced composer or another account would otherwise
    // clear the draft of the one now open.
    if (owner != scope() || composerID != m_composerID)
        return;
    if (m_environment.cache)
        calendar::CalendarEventDraftStore(*m_environment.cache, m_environment.scope).clear();
    assign(m_composerPresented, false);
}

// Once the event is queued its stored draft is no longer needed. The composer stays presented
// until closeEventComposer is called.
void CalendarPageState::eventComposerQueued(const std::optional<QString> &owner, const QUuid &composerID)
{
    if (owner != scope() || composerID != m_composerID)
        return;
    if (m_environment.cache)
        calendar::CalendarEventDraftStore(*m_environment.cache, m_environment.scope).clear();
}

// Closes without clearing the stored draft, unlike discardEventComposer.
void CalendarPageState::closeEventComposer(const QUuid &composerID)
{
    if (composerID != m_composerID)
        return;
    assign(m_composerPresented, false);
}

void CalendarPageState::claimComposerDraft()
{
    m_draftOwner = scope();
    if (m_environment.cache)
        calendar::CalendarEventDraftStore(*m_environment.cache, m_environment.scope).clear();
}

// --- the sidebar ------------------------------------------------------------------------------

void CalendarPageState::openCalendarSettings()
{
    if (m_environment.openCalendarSettings)
        m_environment.openCalendarSettings();
}

void CalendarPageState::highlightSelectedDay()
{
    // A new id each time, so highlighting the same day twice still counts as a new request. This
    // has its own signal and does not emit changed().
    m_dayHighlight = QUuid::createUuid();
    Q_EMIT dayHighlightRequested();
}

void CalendarPageState::setCanInline(bool canInline)
{
    // Once the sidebar fits inline again the overlay closes.
    m_sidebar.updateCanInline(canInline);
}

bool CalendarPageState::compactCalendarSidebarPresented() const
{
    // Worked out on each call and not stored: while help is shown or the application is inactive
    // the overlay is hidden, but the sidebar keeps its own choice and the overlay comes back
    // afterwards.
    return m_appActive && !m_helpPresented && !m_sidebar.canInline() && m_sidebar.compactPresented();
}

void CalendarPageState::setCompactCalendarSidebarPresented(bool presented)
{
    m_sidebar.setCompactPresented(presented);
}

// --- follow-ups -------------------------------------------------------------------------------

bool CalendarPageState::openFollowUp(const calendar::CalendarFollowUpContext &context)
{
    const std::optional<QString> current = scope();
    // A context from another account is refused. Both checks come before the first assignment, so
    // a refusal leaves the state as it was.
    if (!current || context.scope != *current)
        return false;
    // The same rule as the stored context's: one opened here must come back after a restart.
    if (!calendar::CalendarFollowUpContext::isSeriesID(context.seriesID))
        return false;
    m_followUp = context;
    m_taskScope = {calendar::CalendarTaskScope::Series{context.seriesID}};
    m_selectedTaskID = context.taskID;
    // The context's task decides the page: with a task the drawer opens on its detail, without one
    // on the page under it.
    m_detailPresented = context.taskID.has_value();
    setPanelPreferred(true);
    saveFollowUp();
    Q_EMIT changed();
    return true;
}

bool CalendarPageState::restoreFollowUp()
{
    // A follow-up already open wins over the stored one.
    if (m_followUp || !m_environment.cache)
        return false;
    const std::optional<calendar::CalendarFollowUpContext> stored = calendar::CalendarFollowUpContext::load(scope(), *m_environment.cache);
    // The stored context passes the same checks as a new one, and false means that nothing was
    // opened.
    return stored && openFollowUp(*stored);
}

void CalendarPageState::saveFollowUp()
{
    if (m_environment.cache)
        calendar::CalendarFollowUpContext::save(m_followUp, scope(), *m_environment.cache);
}

// --- reads ------------------------------------------------------------------------------------

QString CalendarPageState::calendarLoadKey(const QString &rawMode, const QString &refreshID, bool desktopCalendars,
                                           QStringList watchedCalendarIDs) const
{
    // The key names a load only while the board is hidden, the drawer is open, help is closed and
    // the application is active. Otherwise it is one constant, so changes of anchor or mode do not
    // alter it.
    if (m_boardVisible || !panelPreferred() || m_helpPresented || !m_appActive)
        return QStringLiteral("inactive");
    // The order of the ids carries no meaning: b,a and a,b both end up as [a,b] and give the same
    // key.
    watchedCalendarIDs.sort();
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    // Whole seconds in UTC, so neither a fraction of a second nor a change of the local time zone
    // alters the key.
    const QString anchor = QDateTime::fromSecsSinceEpoch(qint64(std::floor(m_anchor.unixSeconds())), Qt::UTC).toString(Qt::ISODate);
    return QStringList{flag(m_boardVisible), flag(m_appActive), flag(panelPreferred()), scope().value_or(QString()), rawMode, anchor,
                       refreshID, flag(desktopCalendars), QLatin1Char('[') + watchedCalendarIDs.join(QLatin1Char(',')) + QLatin1Char(']')}
        .join(QLatin1Char(':'));
}

// Drops what belonged to the previous account. The fields are reset directly, so listeners are
// told once, at the end, and never see a mix of two accounts. The anchor, the capture length and
// the stored panel choice are kept.
void CalendarPageState::accountChanged()
{
    m_composerPresented = false;
    m_newEventDraft = CalendarEventDraft::defaultDraft(QString(), now(), std::nullopt, systemZone());
    m_draftOwner = scope();
    m_reviewDate.reset();
    // Reset without saveFollowUp, which would write the empty value under the current scope and
    // lose the context restoreFollowUp could still bring back.
    m_followUp.reset();
    m_taskScope = {};
    m_capturePresented = false;
    m_captureAccepted = false;
    m_placement.reset();
    m_captureDate.reset();
    m_detailPresented = false;
    m_selectedTaskID.reset();
    if (m_environment.cache)
        calendar::CalendarEventDraftStore(*m_environment.cache, m_environment.scope).clear();
    Q_EMIT dragReset();
    Q_EMIT changed();
}

} // namespace ostrel

#include "moc_CalendarPageState.cpp"
