/*
 * Keeps one window's place in the app: the section shown, what is selected within the sections,
 * help, the sidebars and the back and forward history. Methods that change the place write their
 * fields and then settle(), which runs follow-up reactions in rounds, updates the history, saves
 * the place and emits changed(). Section changes go through switchSection, where NavigationGuard
 * may take the move and run it later. While a stored place is applied, m_navigating keeps settle()
 * from adding history entries. Nothing is saved until restoreLastLocation() or a sign-in through
 * accountChanged() has run.
 */
#include "Ostrel/Window/WindowState.h"

#include "OstrelKit/Help/HelpContent.h"
#include "Ostrel/Shell/NavigationGuard.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Base/Uuid.h"
#include "OstrelKit/Help/HelpInventory.h"
#include "OstrelKit/Help/URLSchemes.h"
#include "OstrelKit/Navigation/LocationResolve.h"
#include "OstrelKit/Support/Log.h"

#include <QtWidgets/QWidget>

#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

#include <algorithm>

namespace ostrel {

namespace {
// Reactions may set off further reactions; a few rounds always settle them.
constexpr int kSettleRounds = 8;

QString settingsCategoryName(HelpRoute::SettingsPane pane)
{
    return HelpRoute::rawValue(pane);
}
} // namespace

// Climbs from the parent widget and looks for a state among the direct children of each ancestor,
// so the nearest one wins. A state owned by the widget itself is not found. Returns null for a
// null widget or when no ancestor holds one.
WindowState *WindowState::of(const QWidget *widget)
{
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto *state = w->findChild<WindowState *>(QString(), Qt::FindDirectChildrenOnly))
            return state;
    return nullptr;
}

WindowState::WindowState(Environment environment, QObject *parent)
    : QObject(parent), m_env(std::move(environment)),
      m_help(std::make_unique<HelpWorkspaceModel>(HelpContent::articles()))
{
    // Seeded with the starting values, so that the first settle() does not take them for changes
    // and react.
    m_watched.section = m_section;
    m_watched.taskList = m_taskList;
    m_watched.calendarAppEnabled = m_calendarAppEnabled;
    if (m_env.defaults)
        m_calendarSourcesSidebarVisible = m_env.defaults->boolValue(QString::fromLatin1(kCalendarSourcesSidebarKey)).value_or(true);
    // Remembered so that accountChanged() can tell the same account signing in again from a
    // different one.
    if (isSignedIn() && m_env.accountID)
        m_stateAccount = m_env.accountID();
}

// Changes the section without asking the guard and without settling; callers do both around it.
void WindowState::setDisplayed(AppSection section)
{
    m_section = section;
}

// Closes help and moves to the section. If NavigationGuard::route takes the closure, the section
// changes when the closure runs, which may be after this method has returned, and the closure
// settles again for itself. If not, the section changes here. Asking for the section already shown
// skips the guard but still settles, so fields the caller wrote beforehand are recorded.
void WindowState::switchSection(AppSection section)
{
    m_showHelp = false;
    if (section != m_section) {
        // The closure can outlive this object, so it holds a QPointer and does nothing once the
        // state is gone.
        QPointer<WindowState> self(this);
        const auto go = [self, section] {
            if (!self)
                return;
            self->setDisplayed(section);
            self->settle();
        };
        if (!NavigationGuard::route(go))
            setDisplayed(section);
    }
    settle();
}

// A choice by the person ends the two automatic moves that may still be waiting: the calendar
// launch restore and the sign-in landing. Otherwise a late rollout answer or rail order could take
// them away from the section they picked.
void WindowState::personChose()
{
    m_calendarLaunchRestore.pending = false;
    m_signInLanding.section.reset();
}

void WindowState::railSelect(AppSection section)
{
    m_showHelp = false;
    personChose();
    // Picking notes ends focus mode, which hides the sidebar. A notes sidebar that is also in
    // m_collapsed stays collapsed.
    if (section == AppSection::notes && m_notesFocusMode)
        setSectionSidebarCollapsed(AppSection::notes, false);
    switchSection(section);
}

void WindowState::setShowQuickOpen(bool value)
{
    m_showQuickOpen = value;
    settle();
}

// Leaves m_tasksShowsCalendar alone and does not settle. Callers set that flag to match the new
// list and settle once everything is in place.
void WindowState::setTaskListDirect(std::optional<TaskListSelection> value)
{
    m_taskList = std::move(value);
}

void WindowState::setTaskListSelection(std::optional<TaskListSelection> value)
{
    setTaskListDirect(std::move(value));
    m_tasksShowsCalendar = m_taskList && m_taskList->kind == TaskListSelection::Kind::calendar;
    settle();
}

void WindowState::showTasksCalendarList()
{
    m_taskList = TaskListSelection::calendar();
    m_tasksShowsCalendar = true;
}

// The answer comes from a different store for each case. The calendar reads the stored visibility
// when the sidebar fits inline, else whether the overlay is presented. Tasks showing the week read
// their own flag, and also count as collapsed while yielding to an open task. Everything else
// reads m_collapsed, and notes in focus mode read as collapsed even when they are not in that set.
bool WindowState::sectionSidebarCollapsed(AppSection section) const
{
    if (section == AppSection::calendar) {
        const bool visible = m_calendarSidebar.canInline() ? m_calendarSourcesSidebarVisible : m_calendarSidebar.compactPresented();
        return !visible;
    }
    if (section == AppSection::tasks && tasksWeekShown())
        return m_calendarSidebarCollapsed || (m_calendarSidebarYieldingToTask && tasksTaskOpen());
    if (m_collapsed.count(section))
        return true;
    return section == AppSection::notes && m_notesFocusMode;
}

// Writes to the store that sectionSidebarCollapsed() reads for the same case, so the two have to
// be changed together.
void WindowState::setSectionSidebarCollapsed(AppSection section, bool collapsed)
{
    if (section == AppSection::tasks && tasksWeekShown()) {
        // Opening the sidebar by hand also ends the yielding, or it would still read as collapsed
        // while a task is open.
        if (!collapsed)
            m_calendarSidebarYieldingToTask = false;
        m_calendarSidebarCollapsed = collapsed;
    } else if (section == AppSection::notes && m_notesFocusMode) {
        // Opening means leaving focus mode. A request to collapse changes nothing here, as focus
        // mode already hides the sidebar.
        if (!collapsed)
            m_notesFocusMode = false;
    } else if (section == AppSection::calendar) {
        // Asked to collapse what is shown: inline the stored visibility follows, else the overlay.
        const bool stored = m_calendarSidebar.toggled(collapsed, m_calendarSourcesSidebarVisible);
        // The defaults keep the inline choice. Opening or closing the overlay in a narrow window
        // must not overwrite it.
        if (m_calendarSidebar.canInline()) {
            m_calendarSourcesSidebarVisible = stored;
            if (m_env.defaults)
                m_env.defaults->set(QString::fromLatin1(kCalendarSourcesSidebarKey), stored);
        }
        Q_EMIT calendarSidebarChanged();
    } else if (collapsed) {
        m_collapsed.insert(section);
    } else {
        m_collapsed.erase(section);
    }
    settle();
}

void WindowState::setHelpSidebarCollapsed(bool collapsed)
{
    if (m_helpSidebarCollapsed == collapsed)
        return;
    m_helpSidebarCollapsed = collapsed;
    settle();
}

// Acts on the sidebar in view: help's while help is open, else the current section's.
void WindowState::toggleSidebar()
{
    if (signOutRunning())
        return;
    if (m_showHelp) {
        m_helpSidebarCollapsed = !m_helpSidebarCollapsed;
        settle();
        return;
    }
    setSectionSidebarCollapsed(m_section, !sectionSidebarCollapsed(m_section));
}

// The consequences run in settle(), which compares the flag with m_watched. Turning it off while
// the calendar is shown moves the window to tasks.
void WindowState::setCalendarAppEnabled(bool enabled)
{
    m_calendarAppEnabled = enabled;
    settle();
}

// Takes the rollout answer. A launch restore that wanted the calendar waits on tasks until then;
// if the answer is yes and the window is still on tasks, it moves on to the calendar. Either way
// the restore is no longer pending, which lets saveLastLocation() write again.
void WindowState::applyCalendarRollout(bool enabled)
{
    m_calendarAppEnabled = enabled;
    m_calendarRolloutEvaluated = true;
    if (enabled && m_calendarLaunchRestore.pending && m_section == AppSection::tasks) {
        m_calendarLaunchRestore.pending = false;
        // This finishes the launch restore: it stays the entry the user is on.
        const bool wasNavigating = m_navigating;
        m_navigating = true;
        switchSection(AppSection::calendar);
        // Put back before the next call, because replaceCurrentNavigation() does nothing while
        // m_navigating is set. The earlier value is restored rather than false, so an outer
        // navigation is not cut short.
        m_navigating = wasNavigating;
        replaceCurrentNavigation();
    } else {
        m_calendarLaunchRestore.pending = false;
    }
    settle();
    // The landing is worked out from the visible rail, which depends on this answer too.
    applySignInLanding();
}

void WindowState::setCalendarSidebarCanInline(bool canInline)
{
    const bool inlined = m_calendarSidebar.canInline(), compact = m_calendarSidebar.compactPresented();
    // Room again also closes the overlay.
    m_calendarSidebar.updateCanInline(canInline);
    // An answer that moves neither value ends here, without a settle() or a changed() signal.
    if (inlined != m_calendarSidebar.canInline() || compact != m_calendarSidebar.compactPresented())
        settle();
}

void WindowState::setCalendarSidebarCompactPresented(bool presented)
{
    if (m_calendarSidebar.compactPresented() == presented)
        return;
    m_calendarSidebar.setCompactPresented(presented);
    settle();
}

void WindowState::setTasksSelectedTaskID(std::optional<QString> id)
{
    // Compared before the id is moved in. Choosing the same task again must not hide a sidebar the
    // person has reopened since.
    const bool changed = id != m_tasksSelectedTaskID;
    m_tasksSelectedTaskID = std::move(id);
    // The calendar beside the tasks gives way to an opened task.
    if (changed && m_tasksShowsCalendar)
        m_calendarSidebarYieldingToTask = m_tasksSelectedTaskID.has_value() && !m_showHelp;
    settle();
}

// The tasks page reports here what it shows. Both values are compared with the earlier report
// before they are stored, and a report that repeats it ends without settling.
void WindowState::followTasksPage(bool showsCalendar, bool taskOpen)
{
    const bool calendarChanged = showsCalendar != tasksWeekShown();
    const bool taskChanged = taskOpen != tasksTaskOpen();
    m_tasksPageShowsCalendar = showsCalendar;
    m_tasksPageTaskOpen = taskOpen;
    if (!calendarChanged && !taskChanged)
        return;
    // The week's sidebar gives way to a task opened there, and comes back when it closes.
    if (calendarChanged || showsCalendar)
        m_calendarSidebarYieldingToTask = showsCalendar && taskOpen && !m_showHelp;
    settle();
}

void WindowState::revealTask(const QString &taskID, std::optional<std::int64_t> listID, bool focus)
{
    // Stored before the first settle(), so whoever listens to changed() already finds the request
    // when the section switches.
    m_taskReveal = TaskRevealRequest{taskID, listID, focus};
    switchSection(AppSection::tasks);
    // A task that comes without a list id is shown under today.
    setTaskListSelection(listID ? TaskListSelection::list(*listID) : TaskListSelection::today());
    setTasksSelectedTaskID(taskID);
}

void WindowState::openMeetingFromTasks(const QString &meetingID)
{
    switchSection(AppSection::meetings);
    m_showingArchived = false;
    m_meetingCollection = MeetingsCollection{};
    m_selectedUpcomingID.reset();
    m_meeting = meetingID;
    if (m_env.selectMeeting)
        m_env.selectMeeting(meetingID);
    settle();
}

void WindowState::openNoteFromTasks(const QString &noteID)
{
    // Set before the switch, so that its settle() records section and note as one step. Set
    // afterwards, the section with the old note would be recorded first.
    m_notesSelection = noteID;
    switchSection(AppSection::notes);
}

void WindowState::openNewNote(const QString &noteID)
{
    // Has to be in place before openNoteFromTasks() settles and announces the change.
    m_newNoteRequest = noteID;
    openNoteFromTasks(noteID);
}

void WindowState::setNotesFocusMode(bool on)
{
    m_notesFocusMode = on;
    settle();
}

void WindowState::setNotesSelection(std::optional<QString> id)
{
    m_notesSelection = std::move(id);
    settle();
}

void WindowState::setMeetingSelection(std::optional<QString> id)
{
    // Moving to another meeting drops the upcoming selection; setting the same meeting again keeps
    // it.
    if (id != m_meeting)
        m_selectedUpcomingID.reset();
    m_meeting = std::move(id);
    settle();
}

void WindowState::setPane(MeetingDetailPane pane)
{
    m_pane = pane;
    settle();
}

WindowState::MeetingsPlace WindowState::meetingsPlace() const
{
    // Filled by position, so the order has to match the fields of MeetingsPlace.
    return {m_meeting, m_meetingCollection, m_showingArchived, m_selectedUpcomingID, m_calendarMeetingOrigin,
            m_calendarTaskSourceID};
}

// Writes the whole place and settles once, so no half-changed place reaches the history. With
// inCurrentEntry, that settle() rewrites the current history entry instead of visiting a new one.
void WindowState::setMeetingsPlace(const MeetingsPlace &place, bool inCurrentEntry)
{
    m_meeting = place.meeting;
    m_meetingCollection = place.collection;
    m_showingArchived = place.archived;
    m_selectedUpcomingID = place.upcoming;
    m_calendarMeetingOrigin = place.calendarMeetingOrigin;
    m_calendarTaskSourceID = place.calendarTaskSourceID;
    if (inCurrentEntry && !m_navigating)
        m_replaceEntry = true;
    settle();
}

void WindowState::openTaskTagFromCalendar(const QString &tag, std::optional<QString> calendarTaskID)
{
    setTaskListDirect(TaskListSelection::tagged(tag));
    m_tasksShowsCalendar = false;
    // No task id drops the earlier selection. All three fields are written before the switch, so
    // they settle together with the section.
    m_tasksSelectedTaskID = std::move(calendarTaskID);
    switchSection(AppSection::tasks);
}

void WindowState::openNoteFromArchive(const QString &noteID, NoteScope scope)
{
    m_notesPlace = std::move(scope);
    // The notes page takes the place from the request; the place alone would leave it where it was.
    m_notesPlaceRequest = m_notesPlace;
    m_notesSelection = noteID;
    switchSection(AppSection::notes);
}

// Records the place without making a request, so unlike openNoteFromArchive() it does not move the
// notes page.
void WindowState::setNotesPlace(NoteScope scope)
{
    m_notesPlace = std::move(scope);
    settle();
}

// Closing is immediate. Opening is offered to NavigationGuard first and happens here when the
// guard does not take it.
void WindowState::toggleHelp()
{
    if (signOutRunning())
        return;
    if (m_showHelp) {
        m_showHelp = false;
        settle();
        return;
    }
    QPointer<WindowState> self(this);
    const auto open = [self] {
        if (self)
            self->openHelp();
    };
    if (!NavigationGuard::route(open))
        openHelp();
}

// Shows help at the given location. Without one, help comes back where it was left, and a starting
// article is picked when nothing has been visited yet.
void WindowState::openHelp(std::optional<HelpNavigationState::Location> location)
{
    if (location) {
        m_help->open(*location);
    } else if (!m_help->hasVisited()) {
        // The overview of the topic named like the section shown, else the first topic's.
        const QString section = AppSections::rawValue(m_section);
        const auto &topics = HelpInventory::topicIDs();
        const bool isTopic = std::find(topics.begin(), topics.end(), section) != topics.end();
        m_help->open(HelpNavigationState::Location::article(isTopic ? section : QStringLiteral("getting-started")));
    }
    // Opening help counts as a choice. A launch restore or sign-in landing still waiting would
    // otherwise switch the section and close help again.
    personChose();
    m_showHelp = true;
    settle();
}

// Opens help but leaves it open if it already is, unlike toggleHelp().
void WindowState::onHelp()
{
    if (!m_showHelp)
        toggleHelp();
}

void WindowState::onAccount()
{
    m_showHelp = false;
    // Set ahead of the switch, so the category is already chosen when the settings section is
    // announced.
    if (m_env.setSettingsCategory)
        m_env.setSettingsCategory(QStringLiteral("profile"));
    switchSection(AppSection::settings);
}

// Holds what back and forward restore. A field added here has to be written back in
// applyNavSnapshot() too, or stepping through the history would leave it at its current value.
NavSnapshot WindowState::currentNavSnapshot() const
{
    NavSnapshot s;
    s.section = m_section;
    s.meeting = m_meeting;
    s.meetingCollection = m_meetingCollection;
    s.upcomingMeeting = m_selectedUpcomingID;
    s.calendarMeetingOrigin = m_calendarMeetingOrigin;
    s.calendarTaskSourceID = m_calendarTaskSourceID;
    s.meetingArchived = m_showingArchived;
    s.pane = m_pane;
    s.tasksList = m_taskList;
    s.task = m_tasksSelectedTaskID;
    s.note = m_notesSelection;
    s.notesPlace = m_notesPlace;
    s.notesTab = m_notesTab;
    s.notesLibraryLevel = m_notesLibraryLevel;
    return s;
}

// settle() visits nothing while the history is empty, so this direct visit can start it.
void WindowState::contentShown()
{
    if (!m_navigating)
        m_nav.visit(currentNavSnapshot());
    settle();
}

// Does nothing while m_navigating is set. Callers that set the flag clear it before they call
// this.
void WindowState::replaceCurrentNavigation()
{
    if (!m_navigating)
        m_nav.replaceCurrent(currentNavSnapshot());
}

// Puts a history entry back. The fields are written directly and the section is switched last, so
// settle() sees the whole place at once, while m_navigating keeps it from being visited as a new
// entry.
void WindowState::applyNavSnapshot(const NavSnapshot &snapshot)
{
    m_navigating = true;
    m_steppingHistory = true;
    // Compared before m_meeting is overwritten. Stepping between entries of the same meeting, such
    // as its two panes, then does not select the meeting again.
    const bool meetingChanged = snapshot.meeting != m_meeting;
    m_meeting = snapshot.meeting;
    m_meetingCollection = snapshot.meetingCollection;
    m_selectedUpcomingID = snapshot.upcomingMeeting;
    m_calendarMeetingOrigin = snapshot.calendarMeetingOrigin;
    m_calendarTaskSourceID = snapshot.calendarTaskSourceID;
    m_showingArchived = snapshot.meetingArchived;
    m_pane = snapshot.pane;
    setTaskListDirect(snapshot.tasksList);
    // The snapshot does not carry this flag, so it is worked out from the list.
    m_tasksShowsCalendar = m_taskList && m_taskList->kind == TaskListSelection::Kind::calendar;
    m_tasksSelectedTaskID = snapshot.task;
    m_notesSelection = snapshot.note;
    m_notesPlace = snapshot.notesPlace;
    m_notesTab = snapshot.notesTab;
    m_notesLibraryLevel = snapshot.notesLibraryLevel;
    if (meetingChanged && m_meeting && m_env.selectMeeting)
        m_env.selectMeeting(*m_meeting);
    switchSection(snapshot.section);
    m_navigating = false;
    m_steppingHistory = false;
}

// While help is open, back walks help's own history, and a step past its start closes help.
// Otherwise the window's history steps back. With no entry to return to, settle() still publishes
// the menu state.
void WindowState::goBack()
{
    if (signOutRunning())
        return;
    if (m_showHelp) {
        if (m_help->canGoBack())
            m_help->goBack();
        else
            m_showHelp = false;
        settle();
        return;
    }
    if (const auto entry = m_nav.back())
        applyNavSnapshot(*entry);
    else
        settle();
}

// Works like goBack(), except that reaching the end of help's history does not close help.
void WindowState::goForward()
{
    if (signOutRunning())
        return;
    if (m_showHelp) {
        m_help->goForward();
        settle();
        return;
    }
    if (const auto entry = m_nav.forward())
        applyNavSnapshot(*entry);
    else
        settle();
}

void WindowState::handleShellCommand(const ShellCommand &command)
{
    if (!isSignedIn())
        return;
    switch (command.kind) {
    case ShellCommand::Kind::newItem:
    case ShellCommand::Kind::dailyNote:
        return;   // the pages act on these
    // Find goes to help's own search while help is open and to quick open elsewhere. In the
    // calendar section it does nothing here.
    case ShellCommand::Kind::findInApp:
        if (m_showHelp) {
            m_helpSidebarCollapsed = false;
            // Counted up rather than set to a fixed value, so asking again gives a new value each
            // time and can be told from the last request.
            m_help->setSearchFocusRequest(m_help->searchFocusRequest() + 1);
            settle();
        } else if (m_section != AppSection::calendar) {
            setShowQuickOpen(true);
        }
        return;
    case ShellCommand::Kind::toggleSidebar: toggleSidebar(); return;
    case ShellCommand::Kind::back:
        // The editor hook is offered the step first, with false for back and true for forward. The
        // window's own history moves when help is open, when there is no hook or when the hook
        // returns false.
        if (m_showHelp || !m_env.editorStep || !m_env.editorStep(false))
            goBack();
        return;
    case ShellCommand::Kind::forward:
        if (m_showHelp || !m_env.editorStep || !m_env.editorStep(true))
            goForward();
        return;
    case ShellCommand::Kind::quickOpen:
        if (!signOutRunning())
            setShowQuickOpen(!m_showQuickOpen);
        return;
    case ShellCommand::Kind::invites:
        if (m_env.showInvites)
            m_env.showInvites();
        return;
    case ShellCommand::Kind::section:
        // A section name that is not known is ignored and help stays open.
        if (const auto section = AppSections::fromRaw(command.section)) {
            m_showHelp = false;
            personChose();
            switchSection(*section);
        }
        return;
    }
}

// Opens the link stored under "url". A value that is not a string, an invalid URL or a scheme the
// app does not handle ends without a message. Note and meeting links are tried first, then the
// help routes, and what is left is logged.
void WindowState::openRoute(const QVariantMap &userInfo)
{
    const QVariant value = userInfo.value(QStringLiteral("url"));
    if (value.typeId() != QMetaType::QString)
        return;
    const QString text = value.toString();
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || !URLSchemes::handles(url))
        return;
    // Exact host: the URL type lower-cases it, and "NOTE" is not a note target.
    QString host = text.section(QStringLiteral("://"), 1);
    host = host.left(host.indexOf(QRegularExpression(QStringLiteral("[/?#]"))));
    if (host == QLatin1String("note") || host == QLatin1String("meeting")) {
        // The id came percent-encoded as one segment: split before decoding, and refuse an id
        // that decodes to something other than one segment.
        const QString encodedPath = url.path(QUrl::FullyEncoded);
        // For the path "/a%2Fb" the last segment is "a%2Fb", which decodes to "a/b" and is refused
        // for its slash. Decoding before the split would have given "b", a different id.
        const QString last = QUrl::fromPercentEncoding(encodedPath.mid(encodedPath.lastIndexOf(QLatin1Char('/')) + 1).toLatin1());
        if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String("..") || last.contains(QLatin1Char('/'))
            || last.contains(QLatin1Char('\\')) || last.contains(QChar(0))) {
            qCWarning(Log::app) << "Ignored a link with an unusable identifier";
            return;
        }
        QuickOpenTarget item;
        item.kind = host == QLatin1String("note") ? QuickOpenTarget::Kind::note : QuickOpenTarget::Kind::meeting;
        item.id = last;
        openQuickOpenItem(item);
        return;
    }
    if (const auto route = HelpRoute::fromURL(url, URLSchemes::all())) {
        openHelpRoute(*route);
        return;
    }
    // Only the scheme, host and path: queries may carry what a log must not.
    const QString shown = url.userInfo().isEmpty()
        ? text.left(text.indexOf(QRegularExpression(QStringLiteral("[?#]"))))
        : url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    qCCritical(Log::app).noquote() << "Ignored an unknown ostrel:// target:" << shown;
}

void WindowState::openQuickOpenItem(const QuickOpenTarget &item)
{
    switch (item.kind) {
    case QuickOpenTarget::Kind::task:
        // Through the reveal request the tasks page takes, so the task is selected in its list;
        // the keyboard goes with it, not back to the page behind the search.
        revealTask(item.id, item.listID, true);
        return;
    case QuickOpenTarget::Kind::setting:
        if (m_env.openSettings)
            m_env.openSettings(item.destination);
        return;
    case QuickOpenTarget::Kind::meeting:
        switchSection(AppSection::meetings);
        m_showingArchived = false;
        m_meetingCollection = MeetingsCollection{};
        m_selectedUpcomingID.reset();
        m_calendarMeetingOrigin.reset();
        m_calendarTaskSourceID.reset();
        m_meeting = item.id;
        if (m_env.selectMeeting)
            m_env.selectMeeting(item.id);
        settle();
        return;
    case QuickOpenTarget::Kind::note:
        // Selection and focus request are both set before the switch, so they are announced
        // together with the section.
        m_notesSelection = item.id;
        m_noteFocusRequest = item.id;
        switchSection(AppSection::notes);
        return;
    }
}

void WindowState::openHelpRoute(const HelpRoute &route)
{
    switch (route.kind) {
    case HelpRoute::Kind::settings:
        m_showHelp = false;
        if (m_env.setSettingsCategory)
            m_env.setSettingsCategory(settingsCategoryName(route.settings));
        switchSection(AppSection::settings);
        return;
    case HelpRoute::Kind::help: {
        const auto location = HelpNavigationState::Location::article(route.article, route.anchor);
        QPointer<WindowState> self(this);
        const auto open = [self, location] {
            if (self)
                self->openHelp(location);
        };
        // Going from one article to another while help is open skips the guard. Otherwise help
        // opens here when the guard does not take the closure.
        if (m_showHelp || !NavigationGuard::route(open))
            openHelp(location);
        return;
    }
    case HelpRoute::Kind::quickCapture:
        if (m_env.toggleQuickCapture)
            m_env.toggleQuickCapture();
        return;
    case HelpRoute::Kind::app:
        m_showHelp = false;
        switch (route.app) {
        case HelpRoute::AppTarget::meetings: switchSection(AppSection::meetings); return;
        case HelpRoute::AppTarget::notes: switchSection(AppSection::notes); return;
        case HelpRoute::AppTarget::tasks: switchSection(AppSection::tasks); return;
        case HelpRoute::AppTarget::archive: switchSection(AppSection::archive); return;
        case HelpRoute::AppTarget::tasksToday:
            setTaskListDirect(TaskListSelection::today());
            m_tasksShowsCalendar = false;
            switchSection(AppSection::tasks);
            return;
        case HelpRoute::AppTarget::tasksCalendar:
            // With the calendar section enabled the link leads there, else to the calendar list
            // within tasks.
            if (m_calendarAppEnabled) {
                switchSection(AppSection::calendar);
            } else {
                showTasksCalendarList();
                // Already the watched value: choosing the tasks calendar here is not a request for
                // the calendar section.
                m_watched.taskList = m_taskList;
                switchSection(AppSection::tasks);
            }
            return;
        }
        return;
    }
}

// Goes to the place an import destination names. For notes and task lists the old selection is
// cleared, so that no earlier note or task stays open over the destination, and a request is set
// next to the place. These are written before the switch, so one settle() takes them all.
void WindowState::openImportDestination(const ImportDestination &destination)
{
    switch (destination.kind) {
    case ImportDestination::Kind::category:
        m_notesSelection.reset();
        m_notesPlace = NoteScope{NoteScope::Kind::tag, destination.name};
        m_notesPlaceRequest = m_notesPlace;
        m_notesTab = NotesSidebarMode::notes;
        switchSection(AppSection::notes);
        return;
    case ImportDestination::Kind::taskList:
        setTaskListDirect(TaskListSelection::list(destination.listID));
        m_taskListRequest = destination.listID;
        m_tasksShowsCalendar = false;
        m_tasksSelectedTaskID.reset();
        switchSection(AppSection::tasks);
        return;
    case ImportDestination::Kind::history:
        if (m_env.requestImportHistory)
            m_env.requestImportHistory(destination.name);
        if (m_env.setSettingsCategory)
            m_env.setSettingsCategory(QStringLiteral("imports"));
        switchSection(AppSection::settings);
        return;
    case ImportDestination::Kind::notes:
        m_notesSelection.reset();
        m_notesPlace = NoteScope{NoteScope::Kind::untagged, {}};
        m_notesPlaceRequest = m_notesPlace;
        m_notesTab = NotesSidebarMode::notes;
        switchSection(AppSection::notes);
        return;
    }
}

// Drops the state of the previous account's place. If someone is signed in, the window then starts
// at a landing section with a new history. Without an accountID hook, accounts cannot be compared
// and each call does the full reset.
void WindowState::accountChanged()
{
    if (m_env.accountID) {
        const std::optional<QString> account = isSignedIn() ? m_env.accountID() : std::nullopt;
        // The same account signed in again (a password change): the person stays where they are.
        if (account && account == m_stateAccount)
            return;
        // Signing out stores nullopt here. Account A followed directly by A returns above, while
        // A, signed out, then A again resets both times.
        m_stateAccount = account;
    }
    // Outdates rail orders still on their way for the earlier sign-in; railOrderLoaded() compares
    // this number.
    ++m_authEpoch;
    m_showHelp = false;
    m_help = std::make_unique<HelpWorkspaceModel>(HelpContent::articles());
    m_meeting.reset();
    m_pendingRestoreMeeting.reset();
    m_awaitingMeetingRestore = false;
    m_selectedUpcomingID.reset();
    m_calendarMeetingOrigin.reset();
    m_calendarTaskSourceID.reset();
    m_meetingCollection = MeetingsCollection{};
    m_showingArchived = false;
    m_calendarAppEnabled = false;
    m_calendarRolloutEvaluated = false;
    m_calendarLaunchRestore.pending = false;
    m_signInLanding.section.reset();
    m_signInRailOrderLoaded = false;
    if (isSignedIn()) {
        // The landing takes the place of the saved location. Marked as restored, a later
        // restoreLastLocation() does not override it, and saveLastLocation() may write.
        m_didRestoreLocation = true;
        m_keepRestoredPane = false;
        m_signInRailOrder = m_env.defaults
            ? RailOrder::split(m_env.defaults->string(QString::fromLatin1(RailOrder::kDefaultsKey)).value_or(QString()))
            : QStringList();
        const QString landing = m_signInLanding.begin(m_signInRailOrder);
        // A landing name that is not a known section falls back to meetings.
        switchSection(AppSections::fromRaw(landing).value_or(AppSection::meetings));
        // The history starts over with the landing as its first entry, so back does not lead into
        // the previous account's places.
        m_nav = NavHistory<NavSnapshot>();
        m_nav.visit(currentNavSnapshot());
    }
    settle();
}

// Drops an order that belongs to an earlier sign-in. An order built at epoch 3 that arrives after
// accountChanged() has counted up to 4 is ignored.
void WindowState::railOrderLoaded(const QStringList &order, int epochWhenBuilt)
{
    if (epochWhenBuilt != m_authEpoch || !isSignedIn())
        return;
    m_signInRailOrder = order;
    m_signInRailOrderLoaded = true;
    applySignInLanding();
}

// Moves the landing along as the answers come in. It runs after the rail order and after the
// calendar rollout, in whichever order they arrive, and aims at the first visible section of the
// rail.
void WindowState::applySignInLanding()
{
    if (!m_signInLanding.section)
        return;
    // The window has left the landing section, so the landing ends and does not pull it back.
    if (AppSections::rawValue(m_section) != *m_signInLanding.section) {
        m_signInLanding.section.reset();
        settle();
        return;
    }
    const QStringList visible = RailOrder::visible(m_signInRailOrder, m_calendarAppEnabled);
    const QString target = visible.isEmpty() ? QStringLiteral("meetings") : visible.front();
    // With both answers in, the target is final and the landing is dropped. Until then the target
    // is noted before the switch below; otherwise settle() would see a section other than the
    // landing and end it too early.
    if (m_calendarRolloutEvaluated && m_signInRailOrderLoaded)
        m_signInLanding.section.reset();
    else
        m_signInLanding.section = target;
    const auto section = AppSections::fromRaw(target);
    if (!section)
        return;
    // The landing moves within the same entry: back never stops at a place the user did not pick.
    m_navigating = true;
    switchSection(*section);
    m_navigating = false;
    replaceCurrentNavigation();
    settle();
}

// Puts the window at the saved place, once. The fields are filled under m_navigating before the
// section is switched, and the result rewrites the current history entry, so back does not lead to
// the starting values. With no saved record the window stays where it is.
void WindowState::restoreLastLocation()
{
    if (m_didRestoreLocation)
        return;
    // Until this is set saveLastLocation() writes nothing, so a settle() before the restore does
    // not replace the saved record with starting values.
    m_didRestoreLocation = true;
    std::optional<LastLocation> saved;
    if (m_env.defaults)
        if (const auto json = m_env.defaults->string(QString::fromLatin1(kLastLocationKey)))
            saved = LastLocation::fromJson(json->toUtf8());
    if (!saved) {
        replaceCurrentNavigation();
        settle();
        return;
    }
    m_navigating = true;
    m_showingArchived = saved->meetingArchived;
    // Only the two pane names restore a pane; with a meeting it stays when the meeting opens.
    if (saved->meetingPane == QLatin1String("Notes") || saved->meetingPane == QLatin1String("Transcript")) {
        m_pane = saved->meetingPane == QLatin1String("Transcript") ? MeetingDetailPane::transcript : MeetingDetailPane::notes;
        m_keepRestoredPane = saved->meeting.has_value();
    }
    m_meetingCollection = saved->meetingCollection ? MeetingsCollection::fromKey(*saved->meetingCollection).value_or(MeetingsCollection{})
                                                   : MeetingsCollection{};
    m_selectedUpcomingID = saved->upcomingMeeting;
    m_calendarMeetingOrigin = saved->calendarMeetingOrigin;
    m_calendarTaskSourceID = saved->calendarTaskSourceID;
    // The meeting itself once the list has loaded.
    if (saved->meeting) {
        m_pendingRestoreMeeting = saved->meeting;
        m_awaitingMeetingRestore = true;
    }
    // A list key this version cannot read leaves the list as it is.
    if (saved->tasksList)
        if (const auto list = TaskListSelection::fromKey(*saved->tasksList))
            setTaskListDirect(*list);
    m_tasksShowsCalendar = m_taskList && m_taskList->kind == TaskListSelection::Kind::calendar;
    // Marked as already seen. Otherwise settle() would take a restored calendar list for a fresh
    // choice and could go to the calendar section.
    m_watched.taskList = m_taskList;
    m_tasksSelectedTaskID = saved->task;
    m_notesSelection = saved->note;
    m_collapsed.clear();
    for (const QString &raw : saved->collapsedSidebars)
        if (const auto s = AppSections::fromRaw(raw))
            m_collapsed.insert(*s);
    // A section name this version does not know leaves the section as it is.
    std::optional<AppSection> target = AppSections::fromRaw(saved->section);
    if (target) {
        // A saved calendar with the rollout still unknown and the calendar off gives pending =
        // true and target = tasks; applyCalendarRollout(true) then moves on to the calendar. If
        // the rollout has already said no, pending is false and the window stays on tasks.
        m_calendarLaunchRestore.pending = target == AppSection::calendar && !m_calendarRolloutEvaluated;
        if (target == AppSection::calendar && !m_calendarAppEnabled)
            target = AppSection::tasks;
    }
    if (target)
        switchSection(*target);
    m_navigating = false;
    replaceCurrentNavigation();
    settle();
}

// Opens the saved meeting once the meeting list is there. It does nothing if there was none to
// restore or if another meeting was opened first, since settle() then ends the wait.
void WindowState::finishMeetingRestore(const MeetingRestore &restore)
{
    if (!m_awaitingMeetingRestore)
        return;
    m_awaitingMeetingRestore = false;
    // Taken and cleared in one step, so the saved id is used once.
    const std::optional<QString> pending = std::exchange(m_pendingRestoreMeeting, std::nullopt);
    // Only a meeting id of the service's exact form is opened without the list: the saved text
    // becomes cache keys and addresses, and QUuid would take "<uuid>/.." too.
    const std::optional<Uuid> parsed = pending ? Uuid::parse(*pending) : std::nullopt;
    const bool valid = parsed && !parsed->isNull();
    // A meeting tied to a source, a calendar origin or a calendar task is opened directly and need
    // not be among the loaded ids. Other ids go through LocationResolve::selection with the loaded
    // list below.
    if (valid
        && ((restore.holdsSourceReturn && restore.holdsSourceReturn(*pending)) || m_calendarMeetingOrigin || m_calendarTaskSourceID == pending)
        && restore.openMeeting) {
        // Opened within the entry the window opened on, as the list's choice would be.
        if (!m_navigating)
            m_replaceEntry = true;
        restore.openMeeting(*pending);
        settle();
        return;
    }
    auto place = meetingsPlace();
    place.meeting = LocationResolve::selection(pending, std::vector<QString>(restore.loadedIDs.begin(), restore.loadedIDs.end()));
    // The restored place stays the entry the window opened on.
    setMeetingsPlace(place, true);
}

// Writes nothing while signed out, before the restore has run or while the calendar launch restore
// is pending. In that last case tasks is shown just for the time being, and saving it would
// replace the saved calendar.
void WindowState::saveLastLocation()
{
    if (!m_env.defaults || !isSignedIn() || !m_didRestoreLocation || m_calendarLaunchRestore.pending)
        return;
    const QString key = QString::fromLatin1(kLastLocationKey);
    std::optional<LastLocation> stored;
    if (const auto json = m_env.defaults->string(key))
        stored = LastLocation::fromJson(json->toUtf8());
    LastLocation l;
    l.section = AppSections::rawValue(m_section);
    l.meeting = m_meeting;
    l.meetingArchived = m_showingArchived;
    // These are the two pane names restoreLastLocation() accepts, so both places have to change
    // together.
    l.meetingPane = m_pane == MeetingDetailPane::transcript ? QStringLiteral("Transcript") : QStringLiteral("Notes");
    l.meetingCollection = m_meetingCollection.key();
    l.upcomingMeeting = m_selectedUpcomingID;
    l.calendarMeetingOrigin = m_calendarMeetingOrigin;
    l.calendarTaskSourceID = m_calendarTaskSourceID;
    if (m_taskList)
        l.tasksList = m_taskList->key();
    l.task = m_tasksSelectedTaskID;
    l.note = m_notesSelection;
    for (AppSection s : m_collapsed)
        l.collapsedSidebars.push_back(AppSections::rawValue(s));
    // Sorted, so that the same set of sections compares equal to the stored record whatever order
    // the loop gave.
    std::sort(l.collapsedSidebars.begin(), l.collapsedSidebars.end());
    // This state does not hold the window frame. It is carried over from the stored record, or
    // this write would erase it.
    if (stored)
        l.windowFrame = stored->windowFrame;
    // Every change of place ends here: write only when the record really changed.
    if (stored && *stored == l)
        return;
    // Written on the pool: a section switch must not wait for the disk.
    m_env.defaults->setInBackground(key, QString::fromUtf8(l.toJson()));
}

std::vector<AppSection> WindowState::railOrder() const
{
    if (m_env.defaults)
        return RailOrder::storedSections(*m_env.defaults, m_calendarAppEnabled);
    return RailOrder::decode(RailOrder::visible({}, m_calendarAppEnabled));
}

void WindowState::publishMenuState(ShellMenuState &menu) const
{
    menu.setSignedIn(isSignedIn());
    menu.setCurrentApp(m_showHelp ? QStringLiteral("help") : AppSections::rawValue(m_section));
    if (m_env.calendarView)
        menu.setCalendarView(m_env.calendarView());
    menu.setSidebarCollapsed(m_showHelp ? m_helpSidebarCollapsed : sectionSidebarCollapsed(m_section));
    // In help, back is enabled even at the first article, where goBack() closes help.
    menu.setCanGoBack(m_showHelp ? true : m_nav.canGoBack());
    menu.setCanGoForward(m_showHelp ? m_help->canGoForward() : m_nav.canGoForward());
    menu.setHelpOpen(m_showHelp);
    std::vector<ShellMenuState::App> apps;
    for (AppSection s : railOrder())
        apps.push_back({AppSections::rawValue(s), AppSections::menuTitle(s)});
    menu.setApps(apps);
}

// Brings everything in line after a change of place. If the calendar is turned off while it is
// shown and the guard does not step in, round one sees the flag change, switches to tasks and then
// sees the section change; round two finds nothing new and the loop ends, unless m_reactions
// reports a change. History, section report, saving and menu follow once, after the rounds.
void WindowState::settle()
{
    // A reaction that calls switchSection() ends up here again. It returns at once, and the
    // running loop picks the change up.
    if (m_settleDepth > 0)
        return;
    // A meeting opened before the list has loaded (a link, a notice, a person's click) wins over
    // the one saved at the last quit.
    if (m_awaitingMeetingRestore && m_meeting) {
        m_awaitingMeetingRestore = false;
        m_pendingRestoreMeeting.reset();
    }
    ++m_settleDepth;
    for (int round = 0; round < kSettleRounds; ++round) {
        bool reacted = false;
        if (m_calendarAppEnabled != m_watched.calendarAppEnabled) {
            m_watched.calendarAppEnabled = m_calendarAppEnabled;
            reacted = true;
            if (m_calendarAppEnabled && m_tasksShowsCalendar) {
                // The tasks page's own calendar gives way to the calendar section.
                setTaskListDirect(TaskListSelection::today());
                m_tasksShowsCalendar = false;
            }
            // As any switch: help closes, and an editor with unsaved changes decides.
            if (!m_calendarAppEnabled && m_section == AppSection::calendar)
                switchSection(AppSection::tasks);
        }
        if (m_section != m_watched.section) {
            m_watched.section = m_section;
            reacted = true;
            // Moving off the landing section ends the landing. applySignInLanding() updates or
            // drops the landing before its own switch, so that move does not count as leaving.
            if (m_signInLanding.section && *m_signInLanding.section != AppSections::rawValue(m_section))
                m_signInLanding.section.reset();
            if (m_section != AppSection::tasks) {
                // The launch restore waits on tasks; arriving at another section ends the wait.
                m_calendarLaunchRestore.pending = false;
                // With the calendar off, arriving there by history or a command leads on to tasks,
                // and the next round handles that change.
                if (m_section == AppSection::calendar && !m_calendarAppEnabled)
                    switchSection(AppSection::tasks);
            }
        }
        if (m_taskList != m_watched.taskList) {
            // Noted before the reactions below, so this change is handled once.
            m_watched.taskList = m_taskList;
            reacted = true;
            // The calendar beside the tasks gives way to a task chosen there; any other list ends it.
            m_calendarSidebarYieldingToTask = m_taskList && m_taskList->kind == TaskListSelection::Kind::calendar
                && m_tasksSelectedTaskID.has_value() && !m_showHelp;
            // With the calendar section enabled, choosing the calendar list means going to that
            // section. The tasks list is left at today, so coming back to tasks does not lead to
            // the calendar again.
            if (m_calendarAppEnabled && m_taskList && m_taskList->kind == TaskListSelection::Kind::calendar) {
                setTaskListDirect(TaskListSelection::today());
                // The move to today is part of this reaction, not another choice to react to.
                m_watched.taskList = m_taskList;
                m_calendarSidebarYieldingToTask = false;
                m_tasksShowsCalendar = false;
                m_showHelp = false;
                // Works as in switchSection(): a closure the guard takes settles for itself later,
                // while a direct change is picked up by the next round.
                if (m_section != AppSection::calendar && !NavigationGuard::route([self = QPointer<WindowState>(this)] {
                        if (self) {
                            self->setDisplayed(AppSection::calendar);
                            self->settle();
                        }
                    }))
                    m_section = AppSection::calendar;
            }
        }
        // The hook has to return true just when it changed something. Returning true each time
        // would run all the rounds.
        if (m_reactions && m_reactions())
            reacted = true;
        if (!reacted)
            break;
    }
    // The mark holds for one settle(). The current entry is rewritten with the new place, so back
    // does not stop at the one it replaces.
    if (m_replaceEntry) {
        m_replaceEntry = false;
        replaceCurrentNavigation();
    } else if (!m_navigating && !m_nav.stack().empty()) {
        m_nav.visit(currentNavSnapshot());
    }
    // Compared after the rounds, so a section merely passed through on the way is not reported,
    // and neither is one already reported last.
    if (m_reportedSection != m_section && !m_nav.stack().empty()) {
        m_reportedSection = m_section;
        if (m_env.sectionViewed)
            m_env.sectionViewed(m_section);
    }
    saveLastLocation();
    // Lowered before the menu state and changed() go out, so a listener that changes the place
    // again gets a full settle() of its own.
    --m_settleDepth;
    publishMenuState(ShellMenuState::shared());
    Q_EMIT changed();
}

} // namespace ostrel

#include "moc_WindowState.cpp"
