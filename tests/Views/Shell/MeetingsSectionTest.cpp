// The section host's layout and the meetings section's opening, collections, reloads and selection.

#include "tests/Views/Shell/MeetingsSectionTestBed.h"

namespace ostrel::test {

using namespace meetings_section_bed;

TEST(SectionHost, LayoutFollowsTheWindowState)
{
    struct Case {
        const char *name;
        std::function<void(WindowState &)> setUp;
        QString selection;
        int minimumWidth;
        QString autosave;
        std::optional<AppColorIdentity> corner;
        QString search;
    };
    const std::vector<Case> cases = {
        {"meetings", [](auto &) {}, "meetings", 790, "apps-meetings-v1", AppColorIdentity::meetings, "meeting"},
        {"meetings without sidebar", [](auto &s) { s.setSectionSidebarCollapsed(S::meetings, true); }, "meetings", 601,
         "apps-meetings-v1", AppColorIdentity::meetings, "meeting"},
        {"help over notes", [](auto &s) { s.switchSection(S::notes); s.toggleHelp(); }, "help", 581, "apps-notes-v1",
         std::nullopt, "all"},
        {"notes in focus mode", [](auto &s) { s.switchSection(S::notes); s.setNotesFocusMode(true); }, "notes", 561,
         "apps-notes-v1", AppColorIdentity::notes, "note"},
        {"calendar, sidebar hidden", [](auto &s) {
             s.setCalendarAppEnabled(true);
             s.switchSection(S::calendar);
             s.setSectionSidebarCollapsed(S::calendar, true);
         }, "calendar", 600, "apps-calendar-v1", AppColorIdentity::calendar, "calendar"},
        {"tasks list", [](auto &s) { s.switchSection(S::tasks); }, "tasks", 790, "apps-tasks-v1", AppColorIdentity::tasks,
         "task"},
        {"tasks calendar", [](auto &s) {
             s.switchSection(S::tasks);
             s.setTaskListSelection(TaskListSelection::calendar());
             s.setSectionSidebarCollapsed(S::tasks, false);
         }, "tasks", 581, "apps-tasks-v1", AppColorIdentity::tasks, "task"},
        {"archive", [](auto &s) { s.switchSection(S::archive); }, "archive", 581, "apps-archive-v1", std::nullopt, "all"},
        {"settings without sidebar", [](auto &s) {
             s.switchSection(S::settings);
             s.setSectionSidebarCollapsed(S::settings, true);
         }, "settings", 360, "apps-settings-v1", std::nullopt, "setting"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WindowState state(signedInOnly());
        c.setUp(state);
        EXPECT_EQ(SectionHost::selection(state), c.selection);
        EXPECT_EQ(SectionHost::minimumContentWidth(state), c.minimumWidth);
        EXPECT_EQ(SectionHost::autosaveName(state), c.autosave);
        EXPECT_EQ(SectionHost::cornerIdentity(state), c.corner);
        EXPECT_EQ(SectionHost::preferredSearchType(state), c.search);
    }
}

TEST(SectionHost, TheTasksCalendarYieldsToAChosenTaskOnly)
{
    WindowState state(signedInOnly());
    state.switchSection(S::tasks);
    state.setTasksSelectedTaskID(QStringLiteral("T1"));
    state.setTaskListSelection(TaskListSelection::calendar());
    EXPECT_TRUE(state.calendarSidebarYieldingToTask());
    EXPECT_TRUE(state.sectionSidebarCollapsed(S::tasks));
    state.setTasksSelectedTaskID(std::nullopt);   // cleared in the calendar view: the sidebar comes back
    EXPECT_FALSE(state.calendarSidebarYieldingToTask());
    state.setTasksSelectedTaskID(QStringLiteral("T2"));
    EXPECT_TRUE(state.calendarSidebarYieldingToTask());
    state.setTaskListSelection(TaskListSelection::list(4));   // any other list ends it
    EXPECT_FALSE(state.calendarSidebarYieldingToTask());
    state.setTasksSelectedTaskID(QStringLiteral("T3"));   // in the list view the flag is left alone
    EXPECT_FALSE(state.calendarSidebarYieldingToTask());
}

// The sidebar command works on what the tasks page shows: a list's state, or the week's own.
TEST(SectionHost, TheSidebarCommandFollowsWhatTheTasksPageShows)
{
    WindowState state(signedInOnly());
    state.switchSection(S::tasks);
    // The week asked for (a search pick) while the page still shows a list: the list's state.
    state.setTaskListSelection(TaskListSelection::calendar());
    state.followTasksPage(false, false);
    EXPECT_FALSE(state.sectionSidebarCollapsed(S::tasks));
    state.toggleSidebar();
    EXPECT_TRUE(state.sectionSidebarCollapsed(S::tasks));
    // The page on its week: the week's state, hidden at first, flipped by the command.
    state.followTasksPage(true, false);
    EXPECT_TRUE(state.sectionSidebarCollapsed(S::tasks));
    state.toggleSidebar();
    EXPECT_FALSE(state.sectionSidebarCollapsed(S::tasks));
    EXPECT_EQ(state.collapsedSidebars().count(S::tasks), 1u) << "the list's is left as it was";
    EXPECT_TRUE(state.tasksShowsCalendar()) << "the page's report leaves the window's list alone";
    state.followTasksPage(false, false);
    EXPECT_TRUE(state.sectionSidebarCollapsed(S::tasks));
}

TEST(MeetingsSection, OpeningAMeetingUsesTheListThenTheCacheThenTheService)
{
    Section s;
    s.settleFirstLoad(meetings({"M1", "M2"}));
    s.fakes.cacheReads.clear();

    s->showMeeting(QStringLiteral("M2"));   // loaded: nothing read or fetched
    EXPECT_EQ(s.selection(), QStringLiteral("M2"));
    EXPECT_TRUE(s.fakes.cacheReads.empty());
    EXPECT_TRUE(s.fakes.fetches.empty());

    s.fakes.sourceCache[QStringLiteral("X")] = meeting(QStringLiteral("X"), QStringLiteral("processing"));
    s->showMeeting(QStringLiteral("X"));
    ASSERT_TRUE(s->sourceMeeting());
    EXPECT_EQ(s->sourceMeeting()->status.rawValue(), QStringLiteral("processing"));   // the cached copy at once
    ASSERT_EQ(s.fakes.fetches.size(), 1u);
    s.fakes.fetches.front().second(meeting(QStringLiteral("X")), {});
    EXPECT_EQ(s->sourceMeeting()->status.rawValue(), QStringLiteral("complete"));
    EXPECT_EQ(s.fakes.stored, std::vector<QString>{QStringLiteral("X")});

    // Another meeting selected meanwhile: the cache learns, the shown meeting stays.
    s->showMeeting(QStringLiteral("Y"));
    s->showMeeting(QStringLiteral("M1"));
    s.fakes.fetches.back().second(meeting(QStringLiteral("Y")), {});
    EXPECT_EQ(s.selection(), QStringLiteral("M1"));
    EXPECT_FALSE(s->sourceMeeting());
    EXPECT_EQ(s.fakes.stored.back(), QStringLiteral("Y"));

    // A fetch that outlives the account is dropped whole.
    s->showMeeting(QStringLiteral("Z"));
    s.state->accountChanged();
    s.fakes.fetches.back().second(meeting(QStringLiteral("Z")), {});
    EXPECT_EQ(s.fakes.stored.back(), QStringLiteral("Y"));
}

TEST(MeetingsSection, CollectionsRememberTheirSelectionAndSeriesOpenOnTheirOverview)
{
    Section s;
    s.settleFirstLoad(meetings({"M1", "M2"}));
    s->showMeeting(QStringLiteral("M2"));
    s->setContent(QStringLiteral("M2"), true);

    s->setMeetingCollection(kAll, true);   // archived: nothing remembered there yet
    EXPECT_FALSE(s.selection());
    EXPECT_FALSE(s->contentID());
    s->showMeeting(QStringLiteral("A1"));
    s->setMeetingCollection(kAll, false);
    EXPECT_EQ(s.selection(), QStringLiteral("M2"));
    s->setMeetingCollection(kAll, true);
    EXPECT_EQ(s.selection(), QStringLiteral("A1"));

    // Content survives only when the restored selection is its meeting.
    s->setMeetingCollection(kAll, false);
    s->setContent(QStringLiteral("M2"), false);
    s->setMeetingCollection(kAll, true);
    EXPECT_FALSE(s->contentID());

    s->setMeetingCollection(series(QStringLiteral("S1")), false);
    EXPECT_FALSE(s.selection());
    s->showMeeting(QStringLiteral("M1"));
    s->setMeetingCollection(kAll, false);
    s->setMeetingCollection(series(QStringLiteral("S1")), false);
    EXPECT_FALSE(s.selection()) << "a series opens on its overview";
    s->showMeeting(QStringLiteral("M1"));
    s->setSearchText(QStringLiteral("kept"));
    s->setMeetingCollection(series(QStringLiteral("S1")), false);   // the shown series again
    EXPECT_FALSE(s.selection());
    EXPECT_EQ(s->searchText(), QStringLiteral("kept")) << "the overview reset keeps the list as it is";

    // The upcoming list picks its first event, or clears the detail when it has none.
    s.fakes.visibleUpcoming = {QStringLiteral("E1"), QStringLiteral("E2")};
    s->setMeetingCollection(kUpcoming, false);
    EXPECT_EQ(s.place().upcoming, QStringLiteral("E1"));
    EXPECT_FALSE(s.selection());
    s->setMeetingCollection(kAll, false);
    s.fakes.visibleUpcoming.clear();
    s->setMeetingCollection(kUpcoming, false);
    EXPECT_EQ(s.place().upcoming, QStringLiteral("E1")) << "the remembered event comes back";
}

TEST(MeetingsSection, OtherPagesOpenTheirTargetsInTheRightSection)
{
    Section s;
    s.settleFirstLoad();
    s.state->setCalendarAppEnabled(true);
    s.state->switchSection(S::calendar);
    s->openMeetingFromCalendar(QStringLiteral("M9"));
    EXPECT_EQ(s.state->displayedAppSection(), S::meetings);
    EXPECT_EQ(s.selection(), QStringLiteral("M9"));
    EXPECT_EQ(s.place().calendarTaskSourceID, QStringLiteral("M9"));
    EXPECT_FALSE(s.place().archived);

    // A scheduled event the store declines leaves everything as it was; the event itself goes to
    // the store, which need not list it yet.
    UpcomingEvent scheduled;
    scheduled.occurrenceID = QUuid(QStringLiteral("{6f1c1f8e-58a3-4d55-9a57-0c3f2b8d6e71}"));
    const QString scheduledID = scheduled.id();
    s.state->switchSection(S::calendar);
    s->openScheduledMeetingFromCalendar(scheduled);
    EXPECT_EQ(s.state->displayedAppSection(), S::calendar);
    s.fakes.acceptedUpcoming = {scheduledID};
    s->setSearchText(QStringLiteral("q"));
    s->openScheduledMeetingFromCalendar(scheduled);
    EXPECT_EQ(s.state->displayedAppSection(), S::meetings);
    EXPECT_EQ(s.place().collection, kUpcoming);
    EXPECT_EQ(s.place().upcoming, scheduledID);
    EXPECT_EQ(s.place().calendarMeetingOrigin, scheduledID);
    EXPECT_FALSE(s.place().calendarTaskSourceID);
    EXPECT_TRUE(s->searchText().isEmpty());

    s.state->setTaskListSelection(TaskListSelection::calendar());
    s->openTaskTagFromCalendar(QStringLiteral("home"), QStringLiteral("T4"));
    EXPECT_EQ(s.state->displayedAppSection(), S::tasks);
    EXPECT_EQ(s.state->taskListSelection(), TaskListSelection::tagged(QStringLiteral("home")));
    EXPECT_FALSE(s.state->tasksShowsCalendar());
    EXPECT_EQ(s.state->tasksSelectedTaskID(), QStringLiteral("T4"));

    s->openMeetingFromArchive(QStringLiteral("A3"));
    EXPECT_TRUE(s.place().archived);
    EXPECT_EQ(s.place().collection, kAll);
    EXPECT_EQ(s.selection(), QStringLiteral("A3"));
    s->openNoteFromArchive(QStringLiteral("N2"), NoteScope{NoteScope::Kind::deleted, {}});
    EXPECT_EQ(s.state->displayedAppSection(), S::notes);
    EXPECT_EQ(s.state->notesSelection(), QStringLiteral("N2"));
    EXPECT_EQ(s.state->notesPlace().kind, NoteScope::Kind::deleted);
    const auto request = s.state->takeNotesPlaceRequest();
    ASSERT_TRUE(request) << "the notes page is not asked to show Recently Deleted";
    EXPECT_EQ(request->kind, NoteScope::Kind::deleted);

    // The capture: its recording while it runs, its meeting once done.
    s->openCapture();
    EXPECT_EQ(s->mode(), Mode::recording);
    EXPECT_FALSE(s.place().archived);
    EXPECT_EQ(s.selection(), QStringLiteral("A3"));
    s.fakes.capture.phase = MeetingsSection::CaptureSnapshot::Phase::done;
    s.fakes.capture.lastJobMeetingID = QStringLiteral("C1");
    s->openCapture();
    EXPECT_EQ(s->mode(), Mode::meeting);
    EXPECT_EQ(s.selection(), QStringLiteral("C1"));

    // A reveal opens an archived meeting among all meetings, on its notes.
    s.state->setPane(MeetingDetailPane::transcript);
    s.state->switchSection(S::tasks);
    s->openMeetingFromArchive(QStringLiteral("A3"));
    s->revealMeeting(QStringLiteral("A3"));
    EXPECT_FALSE(s.place().archived);
    EXPECT_EQ(s.selection(), QStringLiteral("A3"));
    EXPECT_EQ(s.state->pane(), MeetingDetailPane::notes);
}

TEST(MeetingsSection, SelectionFollowUps)
{
    Section s;
    s.settleFirstLoad(meetings({"M1", "M2", "M3"}));
    s.fakes.meetingViewed = 0;

    s->selectUpcoming(QStringLiteral("E1"));
    s.state->setMeetingSelection(std::nullopt);   // none keeps the upcoming event
    EXPECT_EQ(s.place().upcoming, QStringLiteral("E1"));
    auto place = s.place();
    place.meeting = QStringLiteral("M1");
    s.state->setMeetingsPlace(place);
    EXPECT_FALSE(s.place().upcoming);
    EXPECT_EQ(s.fakes.meetingViewed, 1);
    s.state->switchSection(S::tasks);
    s.state->setMeetingSelection(QStringLiteral("M2"));
    EXPECT_EQ(s.fakes.meetingViewed, 1) << "no meeting_viewed outside the meetings section";
    s.state->switchSection(S::meetings);

    // A new selection shows the notes, unless the history replays or the restore asked to keep it.
    s.state->setPane(MeetingDetailPane::transcript);
    s.state->setMeetingSelection(QStringLiteral("M3"));
    EXPECT_EQ(s.state->pane(), MeetingDetailPane::notes);
    s.state->setPane(MeetingDetailPane::transcript);
    const auto entries = s.state->history().stack().size();
    s.state->setMeetingSelection(QStringLiteral("M1"));
    EXPECT_EQ(s.state->pane(), MeetingDetailPane::notes);
    EXPECT_EQ(s.state->history().stack().size(), entries + 1) << "one entry for the selection and its pane";
    s.state->goBack();
    EXPECT_EQ(s.selection(), QStringLiteral("M3"));
    EXPECT_EQ(s.state->pane(), MeetingDetailPane::transcript);
    s->setKeepRestoredPane(true);
    s.state->setMeetingSelection(QStringLiteral("M2"));
    EXPECT_EQ(s.state->pane(), MeetingDetailPane::transcript);
    s.state->setMeetingSelection(QStringLiteral("M3"));
    EXPECT_EQ(s.state->pane(), MeetingDetailPane::notes);

    // The series scope is each meeting's own choice.
    s.fakes.chatScopes[QStringLiteral("M1")] = true;
    s.state->setMeetingSelection(QStringLiteral("M1"));
    EXPECT_TRUE(s->questionScopeSeries());
    s.state->setMeetingSelection(QStringLiteral("M2"));
    EXPECT_FALSE(s->questionScopeSeries());
    s->setQuestionScopeSeries(true);
    EXPECT_TRUE(s.fakes.chatScopes[QStringLiteral("M2")]);
    s.state->setMeetingSelection(QStringLiteral("M1"));
    s.state->setMeetingSelection(QStringLiteral("M2"));
    EXPECT_TRUE(s->questionScopeSeries());

    // A detour holds while its destination stays selected; anything else ends it.
    s->beginQuestionSourceDetour({QStringLiteral("M2"), QStringLiteral("S1"), QStringLiteral("Standup"), std::nullopt, MeetingDetailPane::notes}, QStringLiteral("M3"));
    s.state->setMeetingSelection(QStringLiteral("M3"));
    ASSERT_TRUE(s->questionSourceOrigin());
    EXPECT_TRUE(s.fakes.chatScopes.count(QStringLiteral("M3")) == 0) << "no scope is saved during a detour";
    s.state->setMeetingSelection(std::nullopt);
    EXPECT_FALSE(s->questionSourceOrigin());
    EXPECT_FALSE(s->questionSourceDestination());
    EXPECT_EQ(s.fakes.sourceReturnsCleared, std::vector<QString>{QStringLiteral("M3")});

    // A collection change ends the detour and stores the scope off for the meeting that stays.
    s.state->setMeetingSelection(QStringLiteral("M2"));
    ASSERT_TRUE(s->questionScopeSeries());
    s->setMeetingCollection(kAll, true);
    s->showMeeting(QStringLiteral("M2"));
    s->setQuestionScopeSeries(true);
    auto archived = s.place();
    archived.archived = false;   // the archive view goes off, M2 stays selected
    archived.collection = series(QStringLiteral("S9"));
    s.state->setMeetingsPlace(archived);
    EXPECT_FALSE(s->questionScopeSeries());
    EXPECT_FALSE(s.fakes.chatScopes[QStringLiteral("M2")]);
}

// The section moves its list: another collection starts it empty and unsearched and reads it
// again; another account forgets it.
TEST(MeetingsSection, TheListStartsAfreshForAnotherCollectionOrAccount)
{
    Section s;
    s.settleFirstLoad(meetings({"M1", "M2"}));
    s->setSearchText(QStringLiteral("plan"));
    ASSERT_EQ(s->meetings().size(), 2u);
    s.fakes.historyRefreshes.clear();
    s.fakes.history = {};   // no warm start from the history store
    s->setMeetingCollection(series(QStringLiteral("S1")), false);
    EXPECT_TRUE(s->meetings().empty());
    EXPECT_TRUE(s->searchText().isEmpty());
    ASSERT_EQ(s.fakes.historyRefreshes.size(), 1u);
    s.fakes.answerHistory(meetings({"S1a"}));
    ASSERT_EQ(s->meetings().size(), 1u);

    s.fakes.history = {};
    s->setSearchText(QStringLiteral("plan"));
    s.state->accountChanged();
    EXPECT_TRUE(s->meetings().empty());
    EXPECT_TRUE(s->searchText().isEmpty());
    EXPECT_FALSE(s->hasLoadedMeetings());
}

TEST(MeetingsSection, AChosenUpcomingEventIsCheckedOnceTheStoreHoldsIt)
{
    Section s;
    s.settleFirstLoad(meetings({"M1"}));
    s.fakes.knownUpcoming = {QStringLiteral("E1")};
    s->selectUpcoming(QStringLiteral("E1"));
    EXPECT_EQ(s.fakes.upcomingChecked, QStringList{QStringLiteral("E1")});
    s->upcomingEventsChanged();
    s->setMeetingCollection(kUpcoming, false);
    EXPECT_EQ(s.fakes.upcomingChecked, QStringList{QStringLiteral("E1")}) << "once per event chosen";

    // An event the store reads only later is checked when it arrives.
    s->selectUpcoming(QStringLiteral("E2"));
    EXPECT_EQ(s.fakes.upcomingChecked.size(), 1);
    s.fakes.knownUpcoming << QStringLiteral("E2");
    s->upcomingEventsChanged();
    EXPECT_EQ(s.fakes.upcomingChecked, (QStringList{QStringLiteral("E1"), QStringLiteral("E2")}));

    // Not while the recording shows; on its way back.
    s->setMode(Mode::recording);
    auto place = s.place();
    place.upcoming = QStringLiteral("E1");
    s.state->setMeetingsPlace(place);
    s->upcomingEventsChanged();
    EXPECT_EQ(s.fakes.upcomingChecked.size(), 2);
    s->setMode(Mode::meeting);
    EXPECT_EQ(s.fakes.upcomingChecked.last(), QStringLiteral("E1")) << "chosen again after another, checked again";
    EXPECT_EQ(s.fakes.upcomingChecked.size(), 3);

    // Its detail coming into view again checks it again: a check whose answer was dropped (the
    // calendars changed meanwhile) does not leave "saved details" standing for good.
    s.state->switchSection(AppSection::notes);
    s->upcomingEventsChanged();
    EXPECT_EQ(s.fakes.upcomingChecked.size(), 3) << "not while another section shows";
    s.state->switchSection(AppSection::meetings);
    EXPECT_EQ(s.fakes.upcomingChecked.size(), 4);
    EXPECT_EQ(s.fakes.upcomingChecked.last(), QStringLiteral("E1"));
}

} // namespace ostrel::test
