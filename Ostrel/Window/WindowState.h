#pragma once

// The state of the main window in one place: which section is shown, the selections of every
// section, the sidebars, help, the back and forward history, the sign-in landing and the
// calendar's availability. Section pages receive slices of it; none of them owns it.
// QtCore only, main thread only.

#include "Ostrel/Shell/AppSection.h"
#include "Ostrel/Window/CalendarSidebarPresentation.h"
#include "Ostrel/Shell/ShellCommand.h"
#include "Ostrel/Shell/ShellPlaces.h"
#include "OstrelKit/Help/HelpWorkspaceModel.h"
#include "OstrelKit/Help/HelpNavigationState.h"
#include "OstrelKit/Help/HelpRoute.h"
#include "OstrelKit/Navigation/LastLocation.h"
#include "OstrelKit/Navigation/NavHistory.h"
#include "OstrelKit/Settings/SettingsDestination.h"

#include <QtCore/QObject>
#include <QtCore/QVariantMap>

class QWidget;

#include <functional>
#include <optional>
#include <set>
#include <utility>

namespace ostrel {

class UserDefaults;

class WindowState : public QObject {
    Q_OBJECT
public:
    // What the state asks of the program around it; each may be left empty.
    struct Environment {
        std::function<bool()> signedIn;
        // The signed-in account's identity: a fresh session of the same account (after a
        // password change) is no change of account.
        std::function<std::optional<QString>()> accountID;
        std::function<bool()> signOutRunning;
        // A password reset is under way: the window shows its pages, signed in or not.
        std::function<bool()> passwordResetActive;
        // The settings category to show ("profile", "imports", ...), for the settings page.
        std::function<void(const QString &category)> setSettingsCategory;
        // The import page is asked to show one import of its history.
        std::function<void(const QString &importID)> requestImportHistory;
        std::function<void(SettingsDestination)> openSettings;
        std::function<void()> toggleQuickCapture;
        std::function<void()> showInvites;
        std::function<QString()> calendarView;
        // Loads the meeting as the selection of the meetings section.
        std::function<void(const QString &meetingID)> selectMeeting;
        // Told of every section shown, the first one included.
        std::function<void(AppSection)> sectionViewed;
        // Back and forward share their keys with the focused note editor's outdent and indent:
        // true when an editor has the focus (and took the step).
        std::function<bool(bool forward)> editorStep;
        // The place the rail order and the saved location are kept.
        UserDefaults *defaults = nullptr;
    };

    struct QuickOpenTarget {
        enum class Kind { task, setting, meeting, note } kind = Kind::note;
        QString id;
        std::int64_t listID = 0;
        SettingsDestination destination = SettingsDestination::general;
    };

    struct ImportDestination {
        enum class Kind { category, taskList, history, notes } kind = Kind::notes;
        QString name;
        std::int64_t listID = 0;
    };
    // One item of a finished import that the window is asked to open.
    struct ImportedItem {
        QString scope;
        QString id;
        QString kind;
        std::optional<QString> currentTitle;
        bool currentAvailable = false;
        bool currentArchived = false;
        std::optional<std::int64_t> currentListID;
    };
    // userInfo "item" (an ImportedItem), or "scope" and "destination" (an ImportDestination).
    static constexpr auto kOpenImportedItemNotification = "ostrelOpenImportedItem";

    explicit WindowState(Environment environment, QObject *parent = nullptr);
    // The state of the window whose content holds `widget` (the state is a direct child of that
    // content); none outside a window.
    static WindowState *of(const QWidget *widget);

    // Section, overlays and sidebars.
    AppSection displayedAppSection() const { return m_section; }
    bool showHelp() const { return m_showHelp; }
    bool showQuickOpen() const { return m_showQuickOpen; }
    void setShowQuickOpen(bool value);
    const std::set<AppSection> &collapsedSidebars() const { return m_collapsed; }
    bool calendarAppEnabled() const { return m_calendarAppEnabled; }
    bool calendarRolloutEvaluated() const { return m_calendarRolloutEvaluated; }
    const SignInLanding &signInLanding() const { return m_signInLanding; }
    const CalendarLaunchRestore &calendarLaunchRestore() const { return m_calendarLaunchRestore; }
    int authEpoch() const { return m_authEpoch; }
    // The sign-in screen takes the window's place: nobody is signed in, or a reset is under way.
    bool showsSignInScreen() const { return !isSignedIn() || (m_env.passwordResetActive && m_env.passwordResetActive()); }
    bool helpSidebarCollapsed() const { return m_helpSidebarCollapsed; }
    void setHelpSidebarCollapsed(bool collapsed);
    const HelpNavigationState &helpNavigation() const { return m_help->navigation(); }
    // Made anew on every account change, so help starts afresh.
    HelpWorkspaceModel *helpModel() const { return m_help.get(); }

    // The one way the displayed section changes: hides help, and goes through the navigation
    // guard when one is installed.
    void switchSection(AppSection section);
    // What a click, Return or Space in the rail does.
    void railSelect(AppSection section);

    // The tasks page's list selection; choosing its calendar opens the calendar section when
    // the account has one.
    const std::optional<TaskListSelection> &taskListSelection() const { return m_taskList; }
    void setTaskListSelection(std::optional<TaskListSelection> value);
    bool tasksShowsCalendar() const { return m_tasksShowsCalendar; }
    bool tasksListShown() const { return m_section == AppSection::tasks && !m_tasksShowsCalendar; }

    bool sectionSidebarCollapsed(AppSection section) const;
    void setSectionSidebarCollapsed(AppSection section, bool collapsed);
    void toggleSidebar();

    void setCalendarAppEnabled(bool enabled);
    void applyCalendarRollout(bool enabled);
    // The Calendar page reports whether its sources sidebar fits beside it and whether its popover
    // is open; the window's show/hide command changes them back through calendarSidebarChanged().
    void setCalendarSidebarCanInline(bool canInline);
    void setCalendarSidebarCompactPresented(bool presented);
    bool calendarSidebarCanInline() const { return m_calendarSidebar.canInline(); }
    // Kept under "calendarSourcesSidebarVisible", which the Calendar page reads too.
    bool calendarSourcesSidebarVisible() const { return m_calendarSourcesSidebarVisible; }
    bool calendarSidebarCompactPresented() const { return m_calendarSidebar.compactPresented(); }
    void setTasksSelectedTaskID(std::optional<QString> id);
    // The tasks page tells what it shows: its week (or a list) and whether a task is open. The
    // week keeps a sidebar state of its own, which gives way to a task opened there; neither
    // enters the history.
    void followTasksPage(bool showsCalendar, bool taskOpen);
    const std::optional<QString> &tasksSelectedTaskID() const { return m_tasksSelectedTaskID; }
    // Shows one task: the tasks section, its list (the Today list when it names none), the task.
    void revealTask(const QString &taskID, std::optional<std::int64_t> listID, bool focus = false);
    // The last reveal asked for, once: the tasks page takes it when it follows the window.
    struct TaskRevealRequest {
        QString taskID;
        std::optional<std::int64_t> listID;
        // Opened from quick open: the task's row takes the keyboard.
        bool focus = false;
    };
    std::optional<TaskRevealRequest> takeTaskReveal() { return std::exchange(m_taskReveal, std::nullopt); }
    // The place an import's destination asked for, taken once by the page that shows it (the
    // page keeps its own place, so the window's alone would not move it).
    std::optional<NoteScope> takeNotesPlaceRequest() { return std::exchange(m_notesPlaceRequest, std::nullopt); }
    std::optional<std::int64_t> takeTaskListRequest() { return std::exchange(m_taskListRequest, std::nullopt); }
    // What the tasks page's meeting and note links open.
    void openMeetingFromTasks(const QString &meetingID);
    void openNoteFromTasks(const QString &noteID);
    // A note just made elsewhere opens with the keyboard in its editor, as a new note does.
    void openNewNote(const QString &noteID);
    std::optional<QString> takeNewNoteRequest() { return std::exchange(m_newNoteRequest, std::nullopt); }
    // A note opened from quick open, taken once by the notes page: its row takes the keyboard.
    std::optional<QString> takeNoteFocusRequest() { return std::exchange(m_noteFocusRequest, std::nullopt); }
    std::optional<QString> meetingSelection() const { return m_meeting; }
    std::optional<QString> notesSelection() const { return m_notesSelection; }
    void setNotesFocusMode(bool on);
    bool notesFocusMode() const { return m_notesFocusMode; }
    void setNotesSelection(std::optional<QString> id);
    void setMeetingSelection(std::optional<QString> id);
    void setPane(MeetingDetailPane pane);
    MeetingDetailPane pane() const { return m_pane; }
    // A history entry or the saved location is being put back.
    bool navigating() const { return m_navigating; }
    // Back or forward is putting a history entry back (not a landing or a restore).
    bool steppingHistory() const { return m_steppingHistory; }
    bool calendarSidebarYieldingToTask() const { return m_calendarSidebarYieldingToTask; }

    // The place of the meetings section, written in one go by its operations.
    struct MeetingsPlace {
        std::optional<QString> meeting;
        MeetingsCollection collection;
        bool archived = false;
        std::optional<QString> upcoming;
        std::optional<QString> calendarMeetingOrigin;
        std::optional<QString> calendarTaskSourceID;
        friend bool operator==(const MeetingsPlace &, const MeetingsPlace &) = default;
    };
    MeetingsPlace meetingsPlace() const;
    // The reactions of the window's parts to what changed, run in every settle before the
    // history records the place; returns whether it changed anything.
    void setReactions(std::function<bool()> reactions) { m_reactions = std::move(reactions); }
    // `inCurrentEntry`: the change belongs to the history entry the user is on (an automatic
    // selection), so it replaces that entry instead of adding one.
    void setMeetingsPlace(const MeetingsPlace &place, bool inCurrentEntry = false);
    // What the calendar and archive pages open in the tasks and notes sections.
    void openTaskTagFromCalendar(const QString &tag, std::optional<QString> calendarTaskID);
    void openNoteFromArchive(const QString &noteID, NoteScope scope);
    const NoteScope &notesPlace() const { return m_notesPlace; }
    void setNotesPlace(NoteScope scope);

    // Help.
    void toggleHelp();
    void openHelp(std::optional<HelpNavigationState::Location> location = std::nullopt);
    void onAccount();
    void onHelp();

    // History.
    NavSnapshot currentNavSnapshot() const;
    const NavHistory<NavSnapshot> &history() const { return m_nav; }
    bool canGoBack() const { return m_nav.canGoBack(); }
    bool canGoForward() const { return m_nav.canGoForward(); }
    void goBack();
    void goForward();
    // Records the first entry when the window's content is first shown.
    void contentShown();

    // Commands and targets from outside.
    void handleShellCommand(const ShellCommand &command);
    void openRoute(const QVariantMap &userInfo);
    void openQuickOpenItem(const QuickOpenTarget &item);
    void openHelpRoute(const HelpRoute &route);
    void openImportDestination(const ImportDestination &destination);

    // Account changes and the rail's loaded order.
    void accountChanged();
    void railOrderLoaded(const QStringList &order, int epochWhenBuilt);

    // The saved location.
    void restoreLastLocation();
    void saveLastLocation();
    bool didRestoreLocation() const { return m_didRestoreLocation; }
    // Whether the restored pane is to stay when the restored meeting opens; asked once.
    bool takeKeepRestoredPane() { return std::exchange(m_keepRestoredPane, false); }
    // The saved meeting waits for the meetings list: once a stage of it has loaded, the meeting is
    // opened directly (a question's detour into it, or a meeting opened from the calendar), else
    // selected when the list holds it, else the list's first meeting is.
    bool awaitingMeetingRestore() const { return m_awaitingMeetingRestore; }
    const std::optional<QString> &pendingRestoreMeeting() const { return m_pendingRestoreMeeting; }
    struct MeetingRestore {
        QStringList loadedIDs;
        // Whether the meeting's chat holds a return from a source detour.
        std::function<bool(const QString &meetingID)> holdsSourceReturn;
        std::function<void(const QString &meetingID)> openMeeting;
    };
    void finishMeetingRestore(const MeetingRestore &restore);

    // Publishes what the menus show.
    void publishMenuState(ShellMenuState &menu) const;
    std::vector<AppSection> railOrder() const;

    // Loads the default settings category when the account button asks for the profile.
    static constexpr auto kLastLocationKey = "lastLocation";
    static constexpr auto kCalendarSourcesSidebarKey = "calendarSourcesSidebarVisible";

Q_SIGNALS:
    // Any change of what the window shows.
    void changed();
    // The show/hide command changed the Calendar page's sidebar (inline or its popover).
    void calendarSidebarChanged();

private:
    struct Watched {
        AppSection section = AppSection::meetings;
        std::optional<TaskListSelection> taskList;
        bool calendarAppEnabled = false;
    };

    // Runs the reactions to what changed since the last settle, records history, saves the
    // location and notifies; every public mutation ends with it.
    void settle();
    void applySignInLanding();
    // The person picked where to be: a landing or calendar restore still waiting for its answer
    // no longer moves the window (nor closes help under their typing).
    void personChose();
    void applyNavSnapshot(const NavSnapshot &snapshot);
    void replaceCurrentNavigation();
    bool isSignedIn() const { return m_env.signedIn && m_env.signedIn(); }
    bool signOutRunning() const { return m_env.signOutRunning && m_env.signOutRunning(); }
    void setTaskListDirect(std::optional<TaskListSelection> value);
    void showTasksCalendarList();
    void setDisplayed(AppSection section);
    bool tasksWeekShown() const { return m_tasksPageShowsCalendar.value_or(m_tasksShowsCalendar); }
    bool tasksTaskOpen() const { return m_tasksPageTaskOpen.value_or(m_tasksSelectedTaskID.has_value()); }

    Environment m_env;
    AppSection m_section = AppSection::meetings;
    // The account the window's state was last set up for; none while signed out.
    std::optional<QString> m_stateAccount;
    bool m_showHelp = false;
    bool m_showQuickOpen = false;
    std::set<AppSection> m_collapsed;
    std::unique_ptr<HelpWorkspaceModel> m_help;
    bool m_helpSidebarCollapsed = false;

    NavHistory<NavSnapshot> m_nav;
    bool m_navigating = false;
    bool m_steppingHistory = false;
    bool m_replaceEntry = false;
    std::function<bool()> m_reactions;
    bool m_didRestoreLocation = false;
    bool m_keepRestoredPane = false;
    std::optional<QString> m_pendingRestoreMeeting;
    bool m_awaitingMeetingRestore = false;

    int m_authEpoch = 0;
    bool m_calendarAppEnabled = false;
    bool m_calendarRolloutEvaluated = false;
    CalendarLaunchRestore m_calendarLaunchRestore;
    SignInLanding m_signInLanding;
    QStringList m_signInRailOrder;
    bool m_signInRailOrderLoaded = false;

    std::optional<QString> m_meeting;
    MeetingsCollection m_meetingCollection;
    std::optional<QString> m_selectedUpcomingID;
    std::optional<QString> m_calendarMeetingOrigin;
    std::optional<QString> m_calendarTaskSourceID;
    bool m_showingArchived = false;
    MeetingDetailPane m_pane = MeetingDetailPane::notes;

    bool m_calendarSourcesSidebarVisible = true;
    // The Calendar page's sources sidebar: inline, or the compact overlay while there is no room.
    CalendarSidebarPresentation m_calendarSidebar;
    bool m_calendarSidebarCollapsed = true;
    bool m_calendarSidebarYieldingToTask = false;
    // What the tasks page last told it shows; before it has, the window's own list and task count.
    std::optional<bool> m_tasksPageShowsCalendar;
    std::optional<bool> m_tasksPageTaskOpen;

    std::optional<TaskListSelection> m_taskList = TaskListSelection::today();
    bool m_tasksShowsCalendar = false;
    std::optional<QString> m_tasksSelectedTaskID;
    std::optional<TaskRevealRequest> m_taskReveal;
    std::optional<NoteScope> m_notesPlaceRequest;
    std::optional<std::int64_t> m_taskListRequest;

    std::optional<QString> m_notesSelection;
    std::optional<QString> m_newNoteRequest;
    std::optional<QString> m_noteFocusRequest;
    bool m_notesFocusMode = false;
    NoteScope m_notesPlace;
    NotesSidebarMode m_notesTab = NotesSidebarMode::notes;
    QString m_notesLibraryLevel = QStringLiteral("index");

    Watched m_watched;
    int m_settleDepth = 0;
    std::optional<AppSection> m_reportedSection;
};

} // namespace ostrel

Q_DECLARE_METATYPE(ostrel::WindowState::ImportedItem)
Q_DECLARE_METATYPE(ostrel::WindowState::ImportDestination)
