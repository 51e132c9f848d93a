/*
 * Drives a window state through section switches, history, sign-in landing, restore after a
 * restart and in-app links, and checks what the person would then see. A small fixture builds the
 * window state from callbacks that read and write its own fields, so a test changes the
 * surroundings by setting a field and reads effects from the same place. Navigation can be held
 * back by a guard that collects the pending steps until a test runs them. The restart tests build
 * a second window over the first one's defaults, so what the first saved is what the second reads.
 * The last two tests leave the window aside and check how saved selection keys are parsed and
 * written back.
 */
#include "Ostrel/App/QuickOpenWiring.h"
#include "Ostrel/Window/WindowState.h"
#include "Ostrel/Shell/ShellPlaces.h"
#include "Ostrel/CalendarBoard/Events/CalendarSearchRequests.h"
#include "Ostrel/QuickOpen/QuickOpenItem.h"
#include "OstrelKit/Calendar/CalendarSources.h"
#include "OstrelKit/Sync/OpHub.h"
#include "Ostrel/Shell/NavigationGuard.h"
#include "OstrelKit/Base/UserDefaults.h"

#include "tests/support/TempFolder.h"

#include <QtCore/QLoggingCategory>
#include <gtest/gtest.h>

namespace ostrel::test {

namespace {
using S = AppSection;

// A window state over its own defaults file, signed in unless a test says otherwise.
struct Shell {
    // Members are built in the order written and destroyed in reverse. The folder has to come
    // before the defaults, whose file path is taken from it, and it outlives them at the end.
    TempFolder folder;
    UserDefaults defaults{folder.file(QStringLiteral("defaults.json"))};
    bool signedIn = true;
    bool signingOut = false;
    // Empty unless a test sets it, so most tests run signed in but without an account ID. The test
    // that compares sessions of the same account fills it in.
    std::optional<QString> accountID;
    QString settingsCategory;
    std::vector<QString> selectedMeetings;
    int quickCaptures = 0;
    std::vector<AppSection> viewed;
    // The steps a focused note editor took (false: outdent, true: indent); none while unfocused.
    std::optional<std::vector<bool>> editorSteps;
    // Declared last so that it is destroyed first: its callbacks point at the fields above and its
    // environment holds the address of the defaults, which must still exist while the window state
    // is torn down.
    std::unique_ptr<WindowState> state;

    // The callbacks capture this object's address, so a Shell has to stay where it was built. They
    // read the fields at the moment of the call: setting signedIn to false in the middle of a test
    // counts from the next question on, with no need to rebuild the window state.
    Shell()
    {
        WindowState::Environment env;
        env.signedIn = [this] { return signedIn; };
        env.accountID = [this] { return accountID; };
        env.signOutRunning = [this] { return signingOut; };
        env.setSettingsCategory = [this](const QString &c) { settingsCategory = c; };
        env.selectMeeting = [this](const QString &id) { selectedMeetings.push_back(id); };
        env.toggleQuickCapture = [this] { ++quickCaptures; };
        env.sectionViewed = [this](AppSection s) { viewed.push_back(s); };
        // The return value says whether an editor took the step. With an editor focused it is true
        // and back or forward go no further; with editorSteps empty it is false and the same
        // commands walk the window's history.
        env.editorStep = [this](bool forward) {
            if (editorSteps)
                editorSteps->push_back(forward);
            return editorSteps.has_value();
        };
        env.defaults = &defaults;
        state = std::make_unique<WindowState>(env);
        // Tests start from a window whose content is already on screen. The restart tests build
        // their second window without this fixture and therefore make the same call by hand before
        // they restore.
        state->contentShown();
    }
    // The star and the arrow reach the window state, while a dot reaches the fixture. So
    // shell->accountChanged() acts on the window, and shell.accountID changes what that window is
    // told when it asks.
    WindowState &operator*() { return *state; }
    WindowState *operator->() { return state.get(); }

    // Wraps the address in the keyed map that openRoute takes. The checks for malformed maps call
    // openRoute directly, since this helper can only build a well-formed one.
    void route(const QString &url) { state->openRoute({{QStringLiteral("url"), url}}); }
};

// Holds back navigation for as long as it lives. A step that asks the guard lands in held and has
// no effect until the test calls it. The destructor removes the guard, which is installed for no
// particular window and would otherwise keep calling into a destroyed object from later tests.
struct GuardScope {
    std::vector<NavigationGuard::Deferred> held;
    GuardScope()
    {
        NavigationGuard::install([this](NavigationGuard::Deferred d) { held.push_back(std::move(d)); });
    }
    ~GuardScope() { NavigationGuard::clear(); }
};
} // namespace

TEST(ShellState, ANewWindowShowsMeetingsWithNothingToGoBackTo)
{
    Shell shell;
    EXPECT_EQ(shell->displayedAppSection(), S::meetings);
    EXPECT_FALSE(shell->canGoBack());
    EXPECT_FALSE(shell->canGoForward());
    // The place the window opens on is itself an entry, so a history of one means there is nowhere
    // to go back to.
    EXPECT_EQ(shell->history().stack().size(), 1u);
    EXPECT_EQ(shell->taskListSelection(), TaskListSelection::today());
    EXPECT_FALSE(shell->sectionSidebarCollapsed(S::tasks));
    // Every section shown is reported once, the first included.
    shell->switchSection(S::notes);
    // Choosing a note adds a place to the history but shows no new section, so it must not appear
    // among the reported views: two switches after the start give three reports, not four.
    shell->setNotesSelection(QStringLiteral("N1"));
    shell->switchSection(S::meetings);
    EXPECT_EQ(shell.viewed, (std::vector<AppSection>{S::meetings, S::notes, S::meetings}));
}

TEST(ShellState, SwitchingClosesHelpAndWaitsForTheNavigationGuard)
{
    Shell shell;
    shell->toggleHelp();
    ASSERT_TRUE(shell->showHelp());
    shell->switchSection(S::meetings);   // the shown section: help closes, nothing else
    EXPECT_FALSE(shell->showHelp());
    EXPECT_EQ(shell->history().stack().size(), 1u);

    // Installed only now, so that the first half of the test runs without a guard and the entries
    // in held come from the two switches below.
    GuardScope guard;
    shell->switchSection(S::meetings);
    EXPECT_TRUE(guard.held.empty()) << "the shown section never asks the guard";
    shell->switchSection(S::notes);
    EXPECT_EQ(shell->displayedAppSection(), S::meetings);
    ASSERT_EQ(guard.held.size(), 1u);
    // Running the held step completes the switch at once although the guard is still installed, so
    // a step that was already held is not put to the guard a second time.
    guard.held.front()();
    EXPECT_EQ(shell->displayedAppSection(), S::notes);
    EXPECT_TRUE(shell->canGoBack());
}

TEST(ShellState, TheTasksCalendarAndTheCalendarSection)
{
    Shell shell;
    // The calendar is not enabled for this account yet, so the list called calendar is an ordinary
    // selection that the tasks page shows itself. Both another list and no selection at all end
    // it.
    shell->setTaskListSelection(TaskListSelection::calendar());
    EXPECT_TRUE(shell->tasksShowsCalendar());
    shell->setTaskListSelection(TaskListSelection::today());
    EXPECT_FALSE(shell->tasksShowsCalendar());
    shell->setTaskListSelection(TaskListSelection::calendar());
    shell->setTaskListSelection(std::nullopt);
    EXPECT_FALSE(shell->tasksShowsCalendar());

    // An account without the calendar never stays on the calendar section.
    shell->switchSection(S::calendar);
    EXPECT_EQ(shell->displayedAppSection(), S::tasks);

    // With the calendar, the tasks list "Calendar" opens the calendar section.
    shell->setTaskListSelection(TaskListSelection::calendar());
    shell->setCalendarAppEnabled(true);
    EXPECT_EQ(shell->taskListSelection(), TaskListSelection::today()) << "the page's calendar gives way";
    shell->switchSection(S::tasks);
    // The same call as at the top of the test now has another result. The window moves to the
    // calendar section and the list selection stays at today, so a later return to tasks shows a
    // list and not the calendar.
    shell->setTaskListSelection(TaskListSelection::calendar());
    EXPECT_EQ(shell->displayedAppSection(), S::calendar);
    EXPECT_EQ(shell->taskListSelection(), TaskListSelection::today());
    EXPECT_FALSE(shell->tasksShowsCalendar());

    // Losing the calendar while it shows moves to tasks.
    shell->setCalendarAppEnabled(false);
    EXPECT_EQ(shell->displayedAppSection(), S::tasks);
}

TEST(ShellState, LosingTheCalendarLeavesItAsASwitchDoes)
{
    Shell shell;
    shell->setCalendarAppEnabled(true);
    shell->switchSection(S::calendar);
    shell->toggleHelp();
    ASSERT_TRUE(shell->showHelp());
    // Help lies over the calendar here. Taking the calendar away has to go through the ordinary
    // switch, because setting the section directly would leave help open over tasks.
    shell->setCalendarAppEnabled(false);
    EXPECT_EQ(shell->displayedAppSection(), S::tasks);
    EXPECT_FALSE(shell->showHelp()) << "help closes as on any switch";

    // An editor with unsaved changes decides when the window leaves the calendar.
    shell->setCalendarAppEnabled(true);
    shell->switchSection(S::calendar);
    // Created after the switch to the calendar, so that the way in is not held and the single
    // entry in held is the way out.
    GuardScope guard;
    // The calendar stays on screen after it has been disabled, until the held step runs. Code that
    // reacts to the flag therefore can't assume that the section has already changed.
    shell->setCalendarAppEnabled(false);
    EXPECT_EQ(shell->displayedAppSection(), S::calendar);
    ASSERT_EQ(guard.held.size(), 1u);
    guard.held.front()();
    EXPECT_EQ(shell->displayedAppSection(), S::tasks);
}

TEST(ShellState, SidebarsCollapsePerSectionWithTheirOwnRules)
{
    Shell shell;
    shell->setSectionSidebarCollapsed(S::meetings, true);
    EXPECT_TRUE(shell->sectionSidebarCollapsed(S::meetings));
    EXPECT_FALSE(shell->sectionSidebarCollapsed(S::archive));

    // Notes focus mode: collapsing keeps it, expanding ends it.
    shell->setNotesFocusMode(true);
    // Focus mode counts as a collapsed notes sidebar even though nobody collapsed it. That is why
    // expanding has to end the mode: otherwise the sidebar would still read as collapsed after the
    // request.
    EXPECT_TRUE(shell->sectionSidebarCollapsed(S::notes));
    shell->setSectionSidebarCollapsed(S::notes, true);
    EXPECT_TRUE(shell->notesFocusMode());
    shell->setSectionSidebarCollapsed(S::notes, false);
    EXPECT_FALSE(shell->notesFocusMode());
    EXPECT_FALSE(shell->sectionSidebarCollapsed(S::notes));

    // The calendar follows its stored visibility inline, and the compact presentation otherwise.
    EXPECT_FALSE(shell->sectionSidebarCollapsed(S::calendar));
    shell->setSectionSidebarCollapsed(S::calendar, true);
    EXPECT_TRUE(shell->sectionSidebarCollapsed(S::calendar));
    // From here the answer comes from a second value, the compact overlay, while the stored inline
    // value remains collapsed from the call above. The overlay starts closed, which also reads as
    // collapsed, so the next steps open it to tell the two values apart.
    shell->setCalendarSidebarCanInline(false);
    EXPECT_TRUE(shell->sectionSidebarCollapsed(S::calendar)) << "compact starts unpresented";
    // Opens the overlay and does not touch the stored value. When room returns below, the sidebar
    // reads as collapsed again; had this call written the inline value, it would then show as
    // expanded.
    shell->setSectionSidebarCollapsed(S::calendar, false);
    EXPECT_FALSE(shell->sectionSidebarCollapsed(S::calendar));
    shell->setCalendarSidebarCanInline(true);
    EXPECT_TRUE(shell->sectionSidebarCollapsed(S::calendar)) << "the stored inline visibility was left alone";
    EXPECT_FALSE(shell->calendarSidebarCompactPresented()) << "room again closes the overlay";
    shell->setCalendarSidebarCanInline(false);
    EXPECT_TRUE(shell->sectionSidebarCollapsed(S::calendar)) << "narrow again, the closed overlay stays closed";

    // The calendar beside the tasks starts collapsed and yields to an opened task.
    shell->setTaskListSelection(TaskListSelection::calendar());
    EXPECT_TRUE(shell->sectionSidebarCollapsed(S::tasks));
    shell->setSectionSidebarCollapsed(S::tasks, false);
    EXPECT_FALSE(shell->sectionSidebarCollapsed(S::tasks));
    // Opening a task collapses the calendar column that was expanded just before, so the task gets
    // the room. The expanded state is checked first, since otherwise the last check would pass
    // without any change.
    shell->setTasksSelectedTaskID(QStringLiteral("T1"));
    EXPECT_TRUE(shell->sectionSidebarCollapsed(S::tasks));
}

TEST(ShellState, HistoryRecordsPlacesAndReplaysWithoutAddingAny)
{
    Shell shell;
    shell->switchSection(S::notes);
    shell->setNotesSelection(QStringLiteral("N1"));
    shell->switchSection(S::tasks);
    shell->switchSection(S::tasks);   // the same place twice is one entry
    // The four entries are meetings, notes with no note, notes with N1, and tasks. The starting
    // place is one of them, and the repeated switch to tasks is not.
    ASSERT_EQ(shell->history().stack().size(), 4u);

    // From tasks the first step back gives notes with N1 and the second gives notes with no note.
    // The stack keeps its four entries because a replay moves the index and records nothing.
    shell->goBack();
    EXPECT_EQ(shell->displayedAppSection(), S::notes);
    EXPECT_EQ(shell->currentNavSnapshot().note, QStringLiteral("N1"));
    shell->goBack();
    EXPECT_EQ(shell->currentNavSnapshot().note, std::nullopt);
    EXPECT_EQ(shell->history().stack().size(), 4u) << "a replay adds nothing";
    EXPECT_TRUE(shell->canGoForward());
    shell->goForward();
    EXPECT_EQ(shell->currentNavSnapshot().note, QStringLiteral("N1"));

    // A new place after going back drops the forward entries.
    shell->goBack();
    shell->switchSection(S::archive);
    EXPECT_FALSE(shell->canGoForward());
    EXPECT_EQ(shell->history().stack().back().section, S::archive);

    // Changing only the pane of the meeting is a place of its own.
    const auto before = shell->history().stack().size();
    shell->setPane(MeetingDetailPane::transcript);
    EXPECT_EQ(shell->history().stack().size(), before + 1);

    // At most 100 places are kept.
    for (int i = 0; i < 120; ++i)
        shell->setNotesSelection(QString::number(i));
    EXPECT_EQ(shell->history().stack().size(), 100u);
    EXPECT_EQ(shell->history().index(), 99);

    // Back while help is open walks help's own history, then closes help.
    shell->toggleHelp();
    // Help has a history of its own, so the first step back stays inside it and only the second
    // closes it. The window's own history must not move meanwhile, which the note 119 below
    // confirms.
    shell->goBack();
    EXPECT_TRUE(shell->showHelp());
    shell->goBack();
    EXPECT_FALSE(shell->showHelp());
    EXPECT_EQ(shell->currentNavSnapshot().note, QStringLiteral("119"));
}

TEST(ShellState, MenuStateFollowsTheWindow)
{
    Shell shell;
    ShellMenuState menu;
    int notified = 0;
    QObject::connect(&menu, &ShellMenuState::changed, [&] { ++notified; });
    shell->publishMenuState(menu);
    EXPECT_TRUE(menu.signedIn());
    EXPECT_EQ(menu.currentApp(), QStringLiteral("meetings"));
    ASSERT_EQ(menu.apps().size(), 3u) << "no calendar for this account";
    EXPECT_EQ(menu.apps()[1].id, QStringLiteral("notes"));
    EXPECT_EQ(menu.apps()[1].title, QStringLiteral("Notes"));
    // The number of signals of the first publish is taken as it comes, because several values
    // change then. What matters is that publishing the same values again adds none.
    const int afterFirst = notified;
    shell->publishMenuState(menu);
    EXPECT_EQ(notified, afterFirst) << "unchanged values notify nobody";

    shell->toggleHelp();
    shell->publishMenuState(menu);
    EXPECT_EQ(menu.currentApp(), QStringLiteral("help"));
    // The window itself has a single entry and could not go back. Back is offered because open
    // help can be left that way, so the menu has to consider help as well as the window's history.
    EXPECT_TRUE(menu.canGoBack());
    EXPECT_TRUE(menu.helpOpen());
}

TEST(ShellState, CommandsAreIgnoredWhileSignedOutOrUnknown)
{
    Shell shell;
    shell.signedIn = false;
    shell->handleShellCommand(ShellCommand::showSection(QStringLiteral("notes")));
    EXPECT_EQ(shell->displayedAppSection(), S::meetings);
    shell.signedIn = true;
    // Section names are compared exactly: Notes with a capital letter is unknown and leaves the
    // window where it is, while notes two lines below switches it.
    shell->handleShellCommand(ShellCommand::showSection(QStringLiteral("Notes")));
    EXPECT_EQ(shell->displayedAppSection(), S::meetings);
    shell->handleShellCommand(ShellCommand::showSection(QStringLiteral("notes")));
    EXPECT_EQ(shell->displayedAppSection(), S::notes);
    shell->handleShellCommand(ShellCommand::of(ShellCommand::Kind::back));
    EXPECT_EQ(shell->displayedAppSection(), S::meetings);
    shell->handleShellCommand(ShellCommand::of(ShellCommand::Kind::forward));
    EXPECT_EQ(shell->displayedAppSection(), S::notes);
    // With a note editor focused the keys indent and outdent instead; help keeps its history.
    shell.editorSteps.emplace();
    shell->handleShellCommand(ShellCommand::of(ShellCommand::Kind::back));
    shell->handleShellCommand(ShellCommand::of(ShellCommand::Kind::forward));
    EXPECT_EQ(shell->displayedAppSection(), S::notes);
    EXPECT_EQ(*shell.editorSteps, (std::vector<bool>{false, true}));
    shell->toggleHelp();
    ASSERT_TRUE(shell->showHelp());
    // The editor still counts as focused, yet its step count stays at 2 because open help is asked
    // before the editor. With the order reversed, these keys would change the text of a note
    // hidden behind help.
    shell->handleShellCommand(ShellCommand::of(ShellCommand::Kind::back));
    shell->handleShellCommand(ShellCommand::of(ShellCommand::Kind::forward));
    EXPECT_EQ(shell.editorSteps->size(), 2u);
    shell->toggleHelp();
    shell.editorSteps.reset();
    shell->handleShellCommand(ShellCommand::of(ShellCommand::Kind::quickOpen));
    EXPECT_TRUE(shell->showQuickOpen());
    // While a sign-out runs, history, quick open, help and sidebar do nothing.
    shell.signingOut = true;
    // Without a sign-out running this command would lead from notes back to meetings, so the
    // unchanged section shows that it was ignored.
    shell->handleShellCommand(ShellCommand::of(ShellCommand::Kind::back));
    shell->handleShellCommand(ShellCommand::of(ShellCommand::Kind::quickOpen));
    shell->toggleHelp();
    EXPECT_EQ(shell->displayedAppSection(), S::notes);
    EXPECT_TRUE(shell->showQuickOpen());
    EXPECT_FALSE(shell->showHelp());
}

TEST(ShellState, InAppTargetsEndOnTheirSectionAndSelection)
{
    // A row gives the address, whether the account has the calendar, and the full state expected
    // afterwards. Rows that expect meetings with no note and no meeting describe targets that
    // leave a fresh window untouched.
    struct Case {
        const char *url;
        bool calendar;
        AppSection section;
        std::optional<QString> note;
        std::optional<QString> meeting;
        std::optional<TaskListSelection> tasksList;
        bool tasksShowsCalendar;
        const char *settingsCategory;
        bool help;
    };
    const auto today = TaskListSelection::today();
    // The address app/tasks/calendar appears twice on purpose. With the calendar enabled it opens
    // the calendar section and leaves the list at today; without it, it opens tasks with the
    // calendar list selected. An unknown settings category does not open settings at all, and an
    // encoded pair of dots is refused just like a plain one.
    const Case cases[] = {
        {"ostrel://note/abc", false, S::notes, QStringLiteral("abc"), {}, today, false, "", false},
        {"ostrel://meeting/m-1", false, S::meetings, {}, QStringLiteral("m-1"), today, false, "", false},
        {"ostrel://NOTE/abc", false, S::meetings, {}, {}, today, false, "", false},
        // A backlink's id is one percent-encoded segment: decoded after the split, refused when
        // it would not stay one segment.
        {"ostrel://note/a%20b%3F", false, S::notes, QStringLiteral("a b?"), {}, today, false, "", false},
        {"ostrel://note/a%2Fb", false, S::meetings, {}, {}, today, false, "", false},
        {"ostrel://note/..", false, S::meetings, {}, {}, today, false, "", false},
        {"ostrel://note/%2E%2E", false, S::meetings, {}, {}, today, false, "", false},
        {"ostrel://meeting/", false, S::meetings, {}, {}, today, false, "", false},
        {"mailto:someone@example.com", false, S::meetings, {}, {}, today, false, "", false},
        {"ostrel://app/notes", false, S::notes, {}, {}, today, false, "", false},
        {"ostrel://app/tasks/today", false, S::tasks, {}, {}, today, false, "", false},
        {"ostrel://app/tasks/calendar", true, S::calendar, {}, {}, today, false, "", false},
        {"ostrel://app/tasks/calendar", false, S::tasks, {}, {}, TaskListSelection::calendar(), true, "", false},
        {"ostrel://settings/vocabulary", false, S::settings, {}, {}, today, false, "vocabulary", false},
        {"ostrel://settings/nonsense", false, S::meetings, {}, {}, today, false, "", false},
        {"ostrel://app/capture", false, S::meetings, {}, {}, today, false, "", false},
    };
    for (const Case &c : cases) {
        Shell shell;
        // Has to come before the route, because the same address leads to different sections
        // depending on this flag.
        shell->setCalendarAppEnabled(c.calendar);
        shell.route(QString::fromLatin1(c.url));
        SCOPED_TRACE(c.url);
        EXPECT_EQ(shell->displayedAppSection(), c.section);
        EXPECT_EQ(shell->currentNavSnapshot().note, c.note);
        EXPECT_EQ(shell->currentNavSnapshot().meeting, c.meeting);
        EXPECT_EQ(shell->taskListSelection(), c.tasksList);
        EXPECT_EQ(shell->tasksShowsCalendar(), c.tasksShowsCalendar);
        EXPECT_EQ(shell.settingsCategory, QLatin1String(c.settingsCategory));
        EXPECT_EQ(shell->showHelp(), c.help);
        // The fixture's callback merely records the ID, so the meeting in the snapshot was set by
        // the window state itself. The callback must run exactly once, and the collection goes
        // back to the default one.
        if (c.meeting) {
            EXPECT_EQ(shell.selectedMeetings, std::vector<QString>{*c.meeting});
            EXPECT_EQ(shell->currentNavSnapshot().meetingCollection, MeetingsCollection{});
        }
    }

    // Quick capture toggles; help and the section stay as they are.
    Shell shell;
    shell.route(QStringLiteral("ostrel://app/capture"));
    shell.route(QStringLiteral("ostrel://app/capture"));
    EXPECT_EQ(shell.quickCaptures, 2);
    // Malformed user info is dropped.
    shell->openRoute({{QStringLiteral("url"), 42}});
    shell->openRoute({});
    EXPECT_EQ(shell->displayedAppSection(), S::meetings);
    // A help article opens help at the lower-cased anchor, after the guard agrees.
    {
        // Opening help from a link asks the guard too, so help stays closed until the held step
        // runs. The step is called inside this block, while the vector that holds it still exists.
        GuardScope guard;
        shell.route(QStringLiteral("ostrel://help/getting-started#First-Steps"));
        EXPECT_FALSE(shell->showHelp());
        ASSERT_EQ(guard.held.size(), 1u);
        guard.held.front()();
    }
    EXPECT_TRUE(shell->showHelp());
}

// A calendar event picked in quick open: it needs an account and, from a desktop calendar, one this
// computer's calendars are read from; it closes help and waits for the calendar that opens.
TEST(ShellState, AQuickOpenCalendarEventOpensOnlyWhereItCanBeShown)
{
    // Stands in for the calendars of this computer. The picked event comes from the item, so
    // events can stay empty; what decides a row is which calendar IDs are watched.
    struct Desktop : calendar::CalendarService {
        QSet<QString> watched;
        bool canReadCalendars() const override { return true; }
        QSet<QString> watchedCalendarIDs() const override { return watched; }
        bool authorized() const override { return true; }
        std::vector<calendar::TaskCalendarEvent> events(Date, Date) const override { return {}; }
    } desktop;
    desktop.watched = {QStringLiteral("cal-A")};
    std::optional<QString> scope;
    // The provider reads scope through a reference, so a row changes the current account by
    // assigning to it. The fixture's signedIn stays true even in the signed-out row, where the
    // missing scope alone refuses the event.
    OpHub::setCurrentAccountScopeProvider([&] { return scope; });
    const auto item = [](QString id, std::optional<QString> macCalendar) {
        QuickOpenItem it;
        it.id = id;
        calendar::TaskCalendarEvent event;
        event.id = id;
        event.macCalendarID = std::move(macCalendar);
        it.kind = QuickOpenItem::Calendar{event};
        return it;
    };
    struct Case {
        const char *what;
        bool signedIn;
        QString id;
        std::optional<QString> macCalendar;
        bool calendarSection;
        std::optional<AppSection> opens;
    };
    // The rows for a service event and for a desktop event without its calendar differ only in the
    // ID, and only the first opens. A missing calendar ID is therefore no obstacle for srv:1 but
    // refuses mac:e3. Of the two desktop events that name a calendar, cal-A is watched and opens,
    // and cal-B is not.
    const Case cases[] = {
        {"signed out", false, QStringLiteral("srv:1"), std::nullopt, true, std::nullopt},
        {"a service event", true, QStringLiteral("srv:1"), std::nullopt, true, S::calendar},
        {"a read desktop calendar", true, QStringLiteral("mac:e1"), QStringLiteral("cal-A"), true, S::calendar},
        {"an unread desktop calendar", true, QStringLiteral("mac:e2"), QStringLiteral("cal-B"), true, std::nullopt},
        {"a desktop event without its calendar", true, QStringLiteral("mac:e3"), std::nullopt, true, std::nullopt},
        {"no Calendar section", true, QStringLiteral("srv:2"), std::nullopt, false, S::tasks},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Shell shell;
        scope = c.signedIn ? std::optional<QString>(QStringLiteral("server|user")) : std::nullopt;
        shell->setCalendarAppEnabled(c.calendarSection);
        // Starts on notes with help open, a state that none of the accepted rows ends in. A
        // refused event must leave both as they are, and an accepted one must change both.
        shell->switchSection(S::notes);
        shell->toggleHelp();
        ASSERT_TRUE(shell->showHelp());
        // The waiting selection is shared and outlives a single window. Taking it here empties it,
        // so whatever is found after the choice was put there by that choice.
        calendar::CalendarSearchRequests::shared().take();
        app::openQuickOpenChoice(*shell, item(c.id, c.macCalendar), &desktop);
        const std::optional<calendar::CalendarSearchSelection> waiting = calendar::CalendarSearchRequests::shared().take();
        if (!c.opens) {
            EXPECT_EQ(shell->displayedAppSection(), S::notes);
            EXPECT_TRUE(shell->showHelp()) << "nothing changes, not even help";
            EXPECT_FALSE(waiting);
            continue;
        }
        EXPECT_EQ(shell->displayedAppSection(), *c.opens);
        EXPECT_FALSE(shell->showHelp());
        ASSERT_TRUE(waiting) << "the picked event waits for the calendar that shows it";
        EXPECT_EQ(waiting->event.id, c.id);
        // Without the calendar section the event is shown by the calendar inside tasks, so the
        // section alone is not enough: the list has to be switched to the calendar as well.
        if (*c.opens == S::tasks) {
            EXPECT_EQ(shell->taskListSelection(), TaskListSelection::calendar());
            EXPECT_TRUE(shell->tasksShowsCalendar());
        }
    }
    OpHub::setCurrentAccountScopeProvider({});
}

TEST(ShellState, UnknownTargetsAreLoggedWithoutTheirQuery)
{
    Shell shell;
    // A Qt message handler is a plain function pointer, so the lambda can't capture anything and
    // needs a static list to write to. A static list keeps its content between runs of the test,
    // hence the clear.
    static QStringList lines;
    lines.clear();
    const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &msg) { lines << msg; });
    shell.route(QStringLiteral("ostrel://nowhere/x?token=secret#frag"));
    shell.route(QStringLiteral("https://example.com/?token=secret"));
    // Puts the earlier handler back before the checks, so that later messages no longer end up in
    // the list being counted.
    qInstallMessageHandler(previous);
    ASSERT_EQ(lines.size(), 1) << "a foreign scheme is dropped silently";
    EXPECT_TRUE(lines.front().contains(QStringLiteral("Ignored an unknown ostrel:// target:")));
    EXPECT_TRUE(lines.front().contains(QStringLiteral("ostrel://nowhere/x")));
    EXPECT_FALSE(lines.front().contains(QStringLiteral("secret")));
}

TEST(ShellState, AFreshSessionOfTheSameAccountKeepsThePlace)
{
    Shell shell;
    shell.accountID = QStringLiteral("A");
    // Makes A the known account before the epoch is read. Without this first call the next one
    // would be the change to A and not a repeated sign-in.
    shell->accountChanged();
    shell->switchSection(S::settings);
    const int epoch = shell->authEpoch();
    // The password changed and this computer signed in again with the new one.
    shell->accountChanged();
    EXPECT_EQ(shell->displayedAppSection(), S::settings);
    EXPECT_EQ(shell->authEpoch(), epoch);
    EXPECT_TRUE(shell->canGoBack());

    // Another account, or the same one after a sign-out, starts afresh.
    shell.accountID = QStringLiteral("B");
    shell->accountChanged();
    EXPECT_EQ(shell->authEpoch(), epoch + 1);
    EXPECT_EQ(shell->displayedAppSection(), S::meetings);
    shell->switchSection(S::settings);
    // The account ID stays B through the sign-out, so an equal ID alone is not enough to keep the
    // place. The change to B, the sign-out and the new sign-in each raise the epoch by one, which
    // gives the 3 checked below.
    shell.signedIn = false;
    shell->accountChanged();
    shell.signedIn = true;
    shell->accountChanged();
    EXPECT_EQ(shell->authEpoch(), epoch + 3);
    EXPECT_EQ(shell->displayedAppSection(), S::meetings);
}

TEST(ShellState, SignInLandsByTheRailOrderAndSettlesWithTheRollout)
{
    Shell shell;
    shell.defaults.set(QString::fromLatin1(RailOrder::kDefaultsKey), QStringLiteral("calendar,tasks,notes,meetings"));
    // Leaves a second entry in the history, so that the check for an empty way back after the
    // account change has something to clear.
    shell->switchSection(S::notes);
    shell->accountChanged();
    // The stored order puts the calendar first, but whether this account has it is still open. The
    // landing skips it, takes the next entry, tasks, and stays open for correction.
    EXPECT_EQ(shell->displayedAppSection(), S::tasks) << "the calendar is not known yet";
    EXPECT_EQ(shell->signInLanding().section, QStringLiteral("tasks"));
    EXPECT_FALSE(shell->canGoBack()) << "a new account starts a new history";

    // The order is passed with the epoch it was requested under, which lets a late answer for an
    // earlier account be recognised. The landing becomes final only once both this order and the
    // calendar answer have arrived.
    shell->railOrderLoaded({"calendar", "tasks", "notes", "meetings"}, shell->authEpoch());
    shell->applyCalendarRollout(true);
    EXPECT_EQ(shell->displayedAppSection(), S::calendar);
    EXPECT_FALSE(shell->signInLanding().section) << "both answers are in: the landing is final";
    EXPECT_FALSE(shell->canGoBack()) << "the corrected landing replaces the entry";

    // An order from before the account changed is dropped.
    const int old = shell->authEpoch();
    shell->accountChanged();
    // If this order were accepted, the landing would become notes. It stays at tasks, from the
    // stored order, because the epoch has moved on since the value in old was read.
    shell->railOrderLoaded({"notes"}, old);
    EXPECT_EQ(shell->signInLanding().section, QStringLiteral("tasks"));
    // The user moving on ends the landing.
    shell->railSelect(S::archive);
    EXPECT_FALSE(shell->signInLanding().section);
}

// A landing or calendar restore still waiting for its answers moves the window only while the
// person has chosen nothing: after they open help, or ask for the section shown, the late rail
// order and rollout leave the window (and help) where the person put it.
TEST(ShellState, LateLandingAnswersLeaveThePersonsChoiceAlone)
{
    struct Case {
        const char *name;
        std::function<void(WindowState &)> choose;
        bool helpShown;
    };
    const std::vector<Case> cases = {
        {"help opened", [](WindowState &s) { s.toggleHelp(); }, true},
        {"help opened at an article", [](WindowState &s) {
             HelpRoute route;
             route.kind = HelpRoute::Kind::help;
             route.article = QStringLiteral("notes");
             s.openHelpRoute(route);
         }, true},
        {"the section shown asked for", [](WindowState &s) { s.handleShellCommand(ShellCommand::showSection(QStringLiteral("notes"))); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Shell shell;
        // With the calendar unknown this order lands on notes. The order that arrives later begins
        // with tasks and the calendar becomes available too, so a landing still open would visibly
        // leave notes.
        shell.defaults.set(QString::fromLatin1(RailOrder::kDefaultsKey), QStringLiteral("calendar,notes,tasks,meetings"));
        shell->accountChanged();
        ASSERT_EQ(shell->displayedAppSection(), S::notes);
        ASSERT_EQ(shell->signInLanding().section, QStringLiteral("notes"));
        // The third choice asks for the section already on screen and so changes nothing visible.
        // It still has to end the landing, which means that the request itself counts and not just
        // a change of section.
        c.choose(*shell);
        shell->railOrderLoaded({"tasks", "calendar", "notes", "meetings"}, shell->authEpoch());
        shell->applyCalendarRollout(true);
        EXPECT_EQ(shell->displayedAppSection(), S::notes);
        EXPECT_EQ(shell->showHelp(), c.helpShown);
        EXPECT_FALSE(shell->signInLanding().section);
    }

    // Tasks shown while the calendar restore waits for its rollout; help opened meanwhile stays.
    Shell first;
    first->restoreLastLocation();
    first->setCalendarAppEnabled(true);
    first->switchSection(S::calendar);
    WindowState::Environment env;
    env.signedIn = [] { return true; };
    // Both windows share one defaults file, so the second one finds the calendar saved as the last
    // place. It is declared after the first and is destroyed before it, while the defaults it
    // points to still exist.
    env.defaults = &first.defaults;
    WindowState second(env);
    second.contentShown();
    second.restoreLastLocation();
    ASSERT_TRUE(second.calendarLaunchRestore().pending);
    second.toggleHelp();
    second.applyCalendarRollout(true);
    EXPECT_EQ(second.displayedAppSection(), S::tasks);
    EXPECT_TRUE(second.showHelp());
}

TEST(ShellState, TheLastLocationIsSavedAndRestoredWithTheCalendarWaitingForItsRollout)
{
    Shell first;
    first->restoreLastLocation();
    first->setCalendarAppEnabled(true);
    first->switchSection(S::calendar);
    first->setSectionSidebarCollapsed(S::meetings, true);
    first->setNotesSelection(QStringLiteral("N9"));
    // The place is stored as JSON text under a single key. Reading it back through LastLocation
    // checks what was written without relying on the order or layout of the text.
    const auto saved = LastLocation::fromJson(first.defaults.string(QStringLiteral("lastLocation"))->toUtf8());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->section, QStringLiteral("calendar"));
    EXPECT_EQ(saved->note, QStringLiteral("N9"));
    EXPECT_EQ(saved->collapsedSidebars, std::vector<QString>{QStringLiteral("meetings")});
    EXPECT_EQ(saved->meetingCollection, QStringLiteral("all"));
    EXPECT_EQ(saved->tasksList, QStringLiteral("today"));

    // Next launch: the calendar is not known yet, so tasks show and the saved place is kept.
    WindowState::Environment env;
    env.signedIn = [] { return true; };
    env.defaults = &first.defaults;
    WindowState second(env);
    second.contentShown();
    second.restoreLastLocation();
    EXPECT_EQ(second.displayedAppSection(), S::tasks);
    EXPECT_TRUE(second.calendarLaunchRestore().pending);
    EXPECT_TRUE(second.sectionSidebarCollapsed(S::meetings));
    EXPECT_EQ(second.currentNavSnapshot().note, QStringLiteral("N9"));
    // Stands for ordinary activity while the calendar answer is outstanding. Tasks are on screen
    // at this moment, so a save now would replace the calendar as the saved section, and a quit
    // before the answer would lose the place.
    second.setNotesSelection(QStringLiteral("N10"));
    EXPECT_EQ(LastLocation::fromJson(first.defaults.string(QStringLiteral("lastLocation"))->toUtf8())->section,
              QStringLiteral("calendar"))
        << "nothing is saved while the calendar restore is pending";
    // Counted after N10 has added its own entry, so that the comparison below measures the rollout
    // alone.
    const auto entries = second.history().stack().size();
    second.applyCalendarRollout(true);
    EXPECT_EQ(second.displayedAppSection(), S::calendar);
    EXPECT_EQ(second.history().stack().size(), entries) << "finishing the restore adds no place to go back to";
}

TEST(ShellState, ARestoredPlaceKeepsItsPaneOnlyWithAMeetingAndAnUnknownSectionChangesNoSection)
{
    struct Case {
        const char *name;
        QString section;
        std::optional<QString> meeting;
        std::optional<QString> pane;
        AppSection shown;
        MeetingDetailPane restoredPane;
        bool keepsPane;
    };
    // The pane itself is restored wherever its name can be read, so the second row shows the
    // transcript pane even without a meeting. Whether to keep it when a meeting opens is a
    // separate answer, which needs both a meeting and a readable pane name: Summary is not one, so
    // the pane stays at notes and the answer is no.
    const Case cases[] = {
        {"transcript of a meeting", QStringLiteral("meetings"), QStringLiteral("M1"), QStringLiteral("Transcript"), S::meetings,
         MeetingDetailPane::transcript, true},
        {"a pane without a meeting", QStringLiteral("meetings"), std::nullopt, QStringLiteral("Transcript"), S::meetings,
         MeetingDetailPane::transcript, false},
        {"no pane name", QStringLiteral("tasks"), QStringLiteral("M1"), QStringLiteral("Summary"), S::tasks, MeetingDetailPane::notes, false},
        // The section the window opened on stays.
        {"unknown section", QStringLiteral("timeline"), QStringLiteral("M1"), QStringLiteral("Notes"), S::meetings, MeetingDetailPane::notes, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Shell shell;
        LastLocation location;
        location.section = c.section;
        location.meeting = c.meeting;
        location.meetingPane = c.pane;
        location.note = QStringLiteral("N3");
        shell.defaults.set(QStringLiteral("lastLocation"), QString::fromUtf8(location.toJson()));
        const AppSection before = shell->displayedAppSection();
        ASSERT_EQ(before, S::meetings);
        shell->restoreLastLocation();
        EXPECT_EQ(shell->displayedAppSection(), c.shown);
        EXPECT_EQ(shell->pane(), c.restoredPane);
        EXPECT_EQ(shell->currentNavSnapshot().note, QStringLiteral("N3")) << "the rest is restored all the same";
        // Reading the answer also clears it, so it applies to one opened meeting. If it stayed
        // set, later meetings would open on the restored pane too.
        EXPECT_EQ(shell->takeKeepRestoredPane(), c.keepsPane);
        EXPECT_FALSE(shell->takeKeepRestoredPane()) << "asked once";
    }

    // A sign-in before the restored meeting opened drops the restore, its pane too.
    Shell shell;
    LastLocation location;
    location.section = QStringLiteral("meetings");
    location.meeting = QStringLiteral("M1");
    location.meetingPane = QStringLiteral("Transcript");
    shell.defaults.set(QStringLiteral("lastLocation"), QString::fromUtf8(location.toJson()));
    shell->restoreLastLocation();
    // Makes sure a restore is really waiting; otherwise the checks after the account change would
    // hold without it having done anything.
    ASSERT_TRUE(shell->awaitingMeetingRestore());
    shell->accountChanged();
    EXPECT_FALSE(shell->awaitingMeetingRestore());
    EXPECT_FALSE(shell->pendingRestoreMeeting());
    EXPECT_FALSE(shell->takeKeepRestoredPane()) << "the next meeting opens on its notes";
}

TEST(ShellState, AMeetingOpenedBeforeTheListLoadsWinsOverTheSavedOne)
{
    Shell shell;
    LastLocation location;
    location.section = QStringLiteral("meetings");
    location.meeting = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    shell.defaults.set(QStringLiteral("lastLocation"), QString::fromUtf8(location.toJson()));
    shell->restoreLastLocation();
    ASSERT_TRUE(shell->awaitingMeetingRestore());
    // Copies the current place and changes only the meeting, so the other parts of the place are
    // handed back unchanged.
    auto place = shell->meetingsPlace();
    place.meeting = QStringLiteral("1B4E28BA-2FA1-11D2-883F-0016D3CCA427");
    shell->setMeetingsPlace(place);
    EXPECT_FALSE(shell->awaitingMeetingRestore());
    WindowState::MeetingRestore restore;
    // The loaded list holds the saved meeting and not the opened one. A restore still waiting
    // would find its meeting here and select it, so the final check fails unless opening a meeting
    // has ended the restore.
    restore.loadedIDs = {*location.meeting};
    shell->finishMeetingRestore(restore);
    EXPECT_EQ(shell->meetingSelection(), place.meeting) << "the list's load does not take the opened meeting away";
}

TEST(ShellState, TheSavedMeetingIsShownOnceTheListHasLoaded)
{
    const QString saved = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    const QString other = QStringLiteral("1B4E28BA-2FA1-11D2-883F-0016D3CCA427");
    struct Case {
        const char *name;
        QString meeting;
        QStringList loaded;
        bool sourceReturn;
        std::optional<QString> calendarOrigin;
        std::optional<QString> selected;
        bool openedDirectly;
    };
    // In the first row the saved meeting comes second in the list and is still chosen over the
    // first. A pending return or a calendar origin opens a meeting that the list lacks, but only
    // if its ID is a UUID and nothing more. The last three rows offer both reasons with other IDs
    // and fall back to the first loaded meeting.
    const Case cases[] = {
        {"in the list", saved, {other, saved}, false, std::nullopt, saved, false},
        {"gone from the list: the first", saved, {other}, false, std::nullopt, other, false},
        {"gone, empty list: nothing", saved, {}, false, std::nullopt, std::nullopt, false},
        {"a detour's return opens it directly", saved, {other}, true, std::nullopt, saved, true},
        {"from the calendar: directly", saved, {}, false, QStringLiteral("event-1"), saved, true},
        {"not a service id: never directly", QStringLiteral("M1"), {other}, true, QStringLiteral("event-1"), other, false},
        {"a UUID with a path tail: never directly", saved + QStringLiteral("/.."), {other}, true, QStringLiteral("event-1"), other, false},
        {"a UUID with a tail: never directly", saved + QStringLiteral("x"), {other}, true, QStringLiteral("event-1"), other, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Shell shell;
        LastLocation location;
        location.section = QStringLiteral("meetings");
        location.meeting = c.meeting;
        location.calendarMeetingOrigin = c.calendarOrigin;
        location.tasksList = QStringLiteral("bogus:key");
        shell.defaults.set(QStringLiteral("lastLocation"), QString::fromUtf8(location.toJson()));
        // Moves the list away from today before the restore, so that an unreadable key that reset
        // the selection would be noticed.
        shell->setTaskListSelection(TaskListSelection::list(7));
        shell->restoreLastLocation();
        EXPECT_FALSE(shell->meetingSelection()) << "nothing is selected before the list has loaded";
        EXPECT_TRUE(shell->awaitingMeetingRestore());
        EXPECT_EQ(shell->taskListSelection(), TaskListSelection::list(7)) << "an unreadable list key changes no list";
        std::vector<QString> opened;
        WindowState::MeetingRestore restore;
        restore.loadedIDs = c.loaded;
        restore.holdsSourceReturn = [&](const QString &) { return c.sourceReturn; };
        // Does the part of whoever opens a meeting: it notes the ID and puts the meeting in the
        // window's place. Without that second step the selection would stay empty in the rows that
        // open directly.
        restore.openMeeting = [&](const QString &id) {
            opened.push_back(id);
            auto place = shell->meetingsPlace();
            place.meeting = id;
            shell->setMeetingsPlace(place);
        };
        const auto entries = shell->history().stack().size();
        shell->finishMeetingRestore(restore);
        EXPECT_EQ(shell->meetingSelection(), c.selected);
        EXPECT_EQ(!opened.empty(), c.openedDirectly);
        EXPECT_FALSE(shell->awaitingMeetingRestore());
        EXPECT_EQ(shell->history().stack().size(), entries) << "the restored place stays the entry the window opened on";
        // A later stage of the list leaves the choice alone.
        restore.loadedIDs = {QStringLiteral("later")};
        shell->finishMeetingRestore(restore);
        EXPECT_EQ(shell->meetingSelection(), c.selected);
    }
}

// The saved tasks selection's key: what is written reads back, and a key that is only nearly
// right gives no selection (a list key falls through to the tag rule, which it does not match).
TEST(TaskListSelectionKey, WrittenKeysReadBackAndNearMissesGiveNoSelection)
{
    struct Case {
        const char *key;
        std::optional<TaskListSelection> selection;
    };
    // The number after list: may carry a sign or leading zeros, so list:+7 and list:007 both give
    // list 7, but no spaces or other characters. 9223372036854775808 is one more than the largest
    // signed 64-bit value and gives no selection instead of wrapping round. Everything after tag:
    // is the tag, later colons included, and it may be empty.
    const Case cases[] = {
        {"today", TaskListSelection::today()},
        {"calendar", TaskListSelection::calendar()},
        {"list:12", TaskListSelection::list(12)},
        {"list:-3", TaskListSelection::list(-3)},
        {"list:+7", TaskListSelection::list(7)},
        {"list:007", TaskListSelection::list(7)},
        {"list:", std::nullopt},
        {"list:1a", std::nullopt},
        {"list: 12", std::nullopt},
        {"list:12 ", std::nullopt},
        {"list:12\n", std::nullopt},
        {"list:9223372036854775808", std::nullopt},
        {"tag:", TaskListSelection::tagged(QString())},
        {"tag:a:b", TaskListSelection::tagged(QStringLiteral("a:b"))},
        {"tag:list:4", TaskListSelection::tagged(QStringLiteral("list:4"))},
        {"Today", std::nullopt},
        {" calendar", std::nullopt},
        {"today\n", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TaskListSelection::fromKey(QString::fromUtf8(c.key)), c.selection) << c.key;
    // The opposite direction: a selection is written as a key and read again. The samples include
    // a negative list number and a tag containing a colon, the character that also ends the
    // prefix.
    for (const TaskListSelection &s : {TaskListSelection::today(), TaskListSelection::calendar(), TaskListSelection::list(-9),
                                       TaskListSelection::tagged(QStringLiteral("x:y"))})
        EXPECT_EQ(TaskListSelection::fromKey(s.key()), s) << s.key().toStdString();
}

// The saved meetings collection's key: a series is read as its UUID (either case, written back
// upper-case); a series key that holds no UUID, and every unknown text, opens past meetings.
TEST(MeetingsCollectionKey, SeriesKeysHoldAUuidAndEverythingElseIsPastMeetings)
{
    using K = MeetingsCollection::Kind;
    const QString upper = QStringLiteral("6F1C2A4E-0000-4000-8000-00000000ABCD");
    struct Case {
        QString key;
        MeetingsCollection collection;
    };
    // The rows marked upcoming and Upcoming show that case and stray spaces matter in fixed words,
    // while the UUID of a series is accepted in either case. A local series keeps its text as it
    // is, leading space included, except for the padding: the unpadded sample has 19 characters,
    // and one equals sign brings it to 20, a multiple of four.
    const Case cases[] = {
        {QString(), {}},
        {QStringLiteral("all"), {}},
        {QStringLiteral("archived"), {}},
        {QStringLiteral("Upcoming"), {}},
        {QStringLiteral("upcoming "), {}},
        {QStringLiteral("upcoming"), {K::upcoming, {}}},
        {QStringLiteral("series:") + upper, {K::series, upper}},
        {QStringLiteral("series:") + upper.toLower(), {K::series, upper}},
        {QStringLiteral("series:not-a-uuid"), {}},
        {QStringLiteral("series:") + upper + QStringLiteral("x"), {}},
        {QStringLiteral("series:{") + upper + QStringLiteral("}"), {}},
        {QStringLiteral("series:"), {}},
        {QStringLiteral("mac-series:"), {}},
        {QStringLiteral("mac-series: key"), {K::localSeries, QStringLiteral(" key")}},
        // A desktop series saved before its key kept the Base64 padding.
        {QStringLiteral("mac-series:WyJBMSIsInVpZDpYIl0"), {K::localSeries, QStringLiteral("WyJBMSIsInVpZDpYIl0=")}},
        {QStringLiteral("mac-series:WyJBMSIsInVpZDpYIl0="), {K::localSeries, QStringLiteral("WyJBMSIsInVpZDpYIl0=")}},
    };
    for (const Case &c : cases) {
        // A key that can't be read may give no value, and the default collection then takes its
        // place. The table therefore checks which collection is opened in the end, not which of
        // the two ways led there.
        const MeetingsCollection read = MeetingsCollection::fromKey(c.key).value_or(MeetingsCollection{});
        EXPECT_EQ(read, c.collection) << c.key.toStdString() << " read as " << read.key().toStdString();
    }
    // Equal collections could still be written differently, so this checks the written text
    // itself: a key read in lower case comes back with its UUID in upper case.
    const MeetingsCollection lower = MeetingsCollection::fromKey(QStringLiteral("series:") + upper.toLower()).value_or(MeetingsCollection{});
    EXPECT_EQ(lower.key(), QStringLiteral("series:") + upper);
}

} // namespace ostrel::test
