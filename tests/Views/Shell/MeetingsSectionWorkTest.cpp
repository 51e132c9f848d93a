// The meetings section's series overview, its own list and actions, its work, and the window's reactions.

#include "tests/Views/Shell/MeetingsSectionTestBed.h"
#include "Ostrel/Capture/MeetingCompletionCenter.h"
#include "Ostrel/Capture/MeetingCompletionCard.h"
#include "Ostrel/Meetings/MeetingsSectionWiring.h"

namespace ostrel::test {

using namespace meetings_section_bed;

// The section, not the page drawing it, reads a series overview's open items: once each time
// the overview opens on a series, scoped to the account.
TEST(MeetingsSection, TheSeriesOverviewIsReadOnceEachTimeItOpens)
{
    Section s;
    s.settleFirstLoad(meetings({"M1"}));
    // Each read, with the scope the store had when it began.
    using Scope = std::pair<std::optional<QString>, std::optional<QString>>;
    Scope scope;
    std::vector<Scope> refreshed;
    MeetingsSection::SeriesStorePort port;
    port.setScope = [&](std::optional<QString> owner, std::optional<QString> series) { scope = {owner, series}; };
    port.restoreCached = [] {};
    port.refresh = [&](std::function<void()> done) {
        refreshed.push_back(scope);
        done();
    };
    s->setSeriesStore(port);
    const auto reads = [&] { return int(refreshed.size()); };
    int expected = reads();
    struct Step {
        const char *what;
        std::function<void()> act;
        int newReads;
        const char *series = nullptr;  // the new read's
    };
    const std::vector<Step> steps = {
        {"a series opens on its overview", [&] { s->setMeetingCollection(series(QStringLiteral("S1")), false); }, 1, "S1"},
        {"the list's reload of the same overview", [&] { s->reloadMeetings(); }, 0},
        {"a meeting of the series", [&] { s->showMeeting(QStringLiteral("M1")); }, 0},
        {"back to the overview", [&] { s->setMeetingCollection(series(QStringLiteral("S1")), false); }, 1, "S1"},
        {"a recording over the overview", [&] { s->setMode(Mode::recording); }, 0},
        {"the recording gives the detail back", [&] { s->setMode(Mode::meeting); }, 0},
        {"a known upcoming event of the series", [&] {
             s.fakes.knownUpcoming = {QStringLiteral("E1")};
             s->selectUpcoming(QStringLiteral("E1"));
         }, 0},
        {"another series", [&] { s->setMeetingCollection(series(QStringLiteral("S2")), false); }, 1, "S2"},
        {"the series' archive", [&] { s->setMeetingCollection(series(QStringLiteral("S2")), true); }, 0},
        {"out of the archive", [&] { s->setMeetingCollection(series(QStringLiteral("S2")), false); }, 1, "S2"},
        {"the past meetings", [&] { s->setMeetingCollection(kAll, false); }, 0},
    };
    for (const Step &step : steps) {
        step.act();
        expected += step.newReads;
        EXPECT_EQ(reads(), expected) << step.what;
        if (step.series && !refreshed.empty())
            EXPECT_EQ(refreshed.back(), Scope(QStringLiteral("U1"), QString::fromLatin1(step.series))) << step.what;
    }

    // Another account's read of the overview is scoped to it.
    s.fakes.account = QStringLiteral("U2");
    s.state->accountChanged();
    s->setMeetingCollection(series(QStringLiteral("S1")), false);
    ASSERT_FALSE(refreshed.empty());
    EXPECT_EQ(refreshed.back(), Scope(QStringLiteral("U2"), QStringLiteral("S1")));
}

// The section lends its list to the selection actions: a changed meeting leaves the detail and
// the list, which reads again with the series' open items.
TEST(MeetingsSection, SelectionActionsChangeTheSectionsOwnList)
{
    Section s;
    s.settleFirstLoad(meetings({"M1", "M2", "M3"}));
    s->showMeeting(QStringLiteral("M2"));
    s->setContent(QStringLiteral("M2"), false);
    int resets = 0;
    QObject::connect(&s->actions(), &MeetingsSelectionActions::listSelectionReset, [&] { ++resets; });
    const auto reloads = s.fakes.historyRefreshes.size();
    const int seriesRefreshes = s.fakes.seriesRefreshes;
    s->actions().toggleArchived(meetings({"M2"}));
    ASSERT_EQ(s.fakes.changes.size(), 1u);
    std::get<2>(s.fakes.changes.front())({});
    EXPECT_EQ(s.selection(), std::nullopt);
    EXPECT_EQ(s->contentID(), std::nullopt);
    ASSERT_EQ(s->meetings().size(), 2u);
    EXPECT_EQ(s->meetings().back().id, QStringLiteral("M3"));
    EXPECT_EQ(s.fakes.historyRefreshes.size(), reloads + 1);
    s.settleFirstLoad(meetings({"M1", "M3"}));
    EXPECT_EQ(s.fakes.seriesRefreshes, seriesRefreshes + 1);
    EXPECT_EQ(resets, 1);
}

TEST(MeetingsSection, TheLocalReaderReadsOnlyALocalSeries)
{
    Section s;
    s->setMeetingCollection(series(QStringLiteral("S1")), false);
    EXPECT_TRUE(s->readLocalSeries(Date(), Date()).empty());
    EXPECT_EQ(s.fakes.localReads, 0);
    s->setMeetingCollection({Collection::Kind::localSeries, QStringLiteral("cal-7")}, false);
    const auto events = s->readLocalSeries(Date(), Date());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events.front().id, QStringLiteral("cal-7-e1"));
}

TEST(MeetingsSection, RetitleCapabilityIsAskedPerSessionAndALateAnswerIsDropped)
{
    Section s(false);
    s->setOnScreen(true);
    ASSERT_EQ(s.fakes.retitleAnswers.size(), 1u);
    EXPECT_FALSE(s->retitleSupported());
    s.fakes.retitleAnswers[0](true);
    EXPECT_TRUE(s->retitleSupported());

    // Another session asks again and forgets the answer; the first ask's late answer changes nothing.
    const int generation = s->retitleGeneration();
    s.state->accountChanged();
    ASSERT_EQ(s.fakes.retitleAnswers.size(), 2u);
    EXPECT_GT(s->retitleGeneration(), generation);
    EXPECT_FALSE(s->retitleSupported());
    s.fakes.retitleAnswers[0](true);
    EXPECT_FALSE(s->retitleSupported());
    s.fakes.retitleAnswers[1](false);
    EXPECT_FALSE(s->retitleSupported());

    // A title change lands on the listed meeting only while it still reads the replaced title.
    s.settleFirstLoad(meetings({"M1", "M2"}));
    const QString before = s->meetings()[0].title;
    s->applyMeetingTitle(QStringLiteral("M1"), QStringLiteral("not the title"), QStringLiteral("Renamed"));
    EXPECT_EQ(s->meetings()[0].title, before);
    s->applyMeetingTitle(QStringLiteral("M1"), before, QStringLiteral("Renamed"));
    EXPECT_EQ(s->meetings()[0].title, QStringLiteral("Renamed"));
}

TEST(MeetingsSection, OneSeriesChangeAtATimeAndItsAnswerOnlyForTheSameAccount)
{
    Section s;
    s.settleFirstLoad(meetings({"M1", "M2"}));
    // The choices: only the latest read's answer is kept.
    ASSERT_FALSE(s.fakes.choiceAnswers.empty());
    MeetingSeriesChoice weekly;
    weekly.id = QStringLiteral("S1");
    weekly.title = QStringLiteral("Weekly");
    s.fakes.choiceAnswers.back()({weekly});
    ASSERT_EQ(s->seriesChoices().size(), 1u);

    s->setMeetingSeries(QStringLiteral("M9"), QStringLiteral("S1"));
    EXPECT_TRUE(s.fakes.seriesLinks.empty()) << "a meeting that is not listed";
    s->setMeetingSeries(QStringLiteral("M1"), QStringLiteral("S1"));
    s->setMeetingSeries(QStringLiteral("M2"), QStringLiteral("S1"));
    ASSERT_EQ(s.fakes.seriesLinks.size(), 1u) << "the second waits for the first";
    EXPECT_EQ(s.fakes.seriesLinks[0].first, QStringLiteral("M1|S1|7"));
    EXPECT_TRUE(s->seriesLinkPending());

    MeetingOut answered = s->meetings()[0];
    answered.seriesID = QStringLiteral("S1");
    answered.seriesVersion = 4;
    s.fakes.seriesLinks[0].second(answered, nullptr);
    EXPECT_EQ(s->meetings()[0].seriesVersion, 4);
    EXPECT_TRUE(s->seriesLinkPending()) << "until the list is read again";
    s.settleFirstLoad(s->meetings());
    EXPECT_FALSE(s->seriesLinkPending());

    // A failure says so and frees the next change; a removal sends no series.
    s->setMeetingSeries(QStringLiteral("M2"), std::nullopt);
    ASSERT_EQ(s.fakes.seriesLinks.size(), 2u);
    EXPECT_EQ(s.fakes.seriesLinks[1].first, QStringLiteral("M2|-|7"));
    s.fakes.seriesLinks[1].second(std::nullopt, std::make_exception_ptr(std::runtime_error("conflict")));
    EXPECT_TRUE(s->seriesDialogShown(MeetingsSection::SeriesDialog::linkError));
    s.settleFirstLoad(s->meetings());
    EXPECT_FALSE(s->seriesLinkPending());

    // Removing a meeting of the shown series from it leaves the detail.
    s->setMeetingCollection(series(QStringLiteral("S1")), false);
    s.settleFirstLoad(meetings({"M2"}));
    s.state->setMeetingSelection(QStringLiteral("M2"));
    ASSERT_EQ(s.selection(), QStringLiteral("M2"));
    s->setMeetingSeries(QStringLiteral("M2"), std::nullopt);
    ASSERT_EQ(s.fakes.seriesLinks.size(), 3u);
    MeetingOut removed = s->meetings()[0];
    removed.seriesID.reset();
    s.fakes.seriesLinks[2].second(removed, nullptr);
    EXPECT_FALSE(s.selection());
    s.settleFirstLoad(s->meetings());
    s->setMeetingCollection(kAll, false);
    s.settleFirstLoad(meetings({"M1", "M2"}));

    // Another account signed in meanwhile: the answer changes nothing.
    s->setMeetingSeries(QStringLiteral("M2"), QStringLiteral("S1"));
    ASSERT_EQ(s.fakes.seriesLinks.size(), 4u);
    s.state->accountChanged();
    s.settleFirstLoad(meetings({"M2"}));
    MeetingOut late = s->meetings()[0];
    late.seriesVersion = 9;
    s.fakes.seriesLinks[3].second(late, nullptr);
    EXPECT_EQ(s->meetings()[0].seriesVersion, 7);
}

TEST(MeetingsSection, WorkRunsWhileShownAndSignedInAndRestartsByItsKeys)
{
    Section s(false);
    s.fakes.signedIn = false;
    s->setOnScreen(true);
    EXPECT_TRUE(s.fakes.starts.empty()) << "signed out, nothing runs";
    s.fakes.signedIn = true;
    s.state->accountChanged();
    EXPECT_TRUE(s->workRunning());
    const auto once = std::map<QString, int>{{"choices", 1}, {"retitle", 1}, {"upcoming", 1}};
    EXPECT_EQ(s.fakes.starts, once);
    s.settleFirstLoad(meetings({"M1", "M2"}));

    s->setMeetingCollection(series(QStringLiteral("S1")), false);
    EXPECT_EQ(s.fakes.starts[QStringLiteral("retitle")], 1);
    ASSERT_FALSE(s.fakes.seriesScopes.empty());
    EXPECT_EQ(s.fakes.seriesScopes.back().first, QStringLiteral("U1"));
    EXPECT_EQ(s.fakes.seriesScopes.back().second, QStringLiteral("S1")) << "the list's reload scopes the series store";

    s.fakes.allowsRefresh = false;
    s->workKeysChanged();
    EXPECT_EQ(s.fakes.stops[QStringLiteral("upcoming")], 1);
    EXPECT_EQ(s.fakes.starts[QStringLiteral("upcoming")], 1) << "no periodic reload while re-reads wait";
    s.fakes.allowsRefresh = true;
    s.state->accountChanged();
    EXPECT_EQ(s.fakes.starts[QStringLiteral("retitle")], 2);
    EXPECT_EQ(s.fakes.starts[QStringLiteral("upcoming")], 2);

    // Switching to meetings reloads the list; switching away does not.
    s.state->switchSection(S::notes);
    const auto before = s.fakes.historyRefreshes.size();
    s.state->switchSection(S::meetings);
    EXPECT_EQ(s.fakes.historyRefreshes.size(), before + 1);

    // An emptied outbox re-reads the series store's cache, then refreshes it; only while working.
    const int restores = s.fakes.seriesRestores;
    const int refreshes = s.fakes.seriesRefreshes;
    s.center.post(QStringLiteral("ostrel.opsDrained"));
    EXPECT_EQ(s.fakes.seriesRestores, restores + 1);
    EXPECT_EQ(s.fakes.seriesRefreshes, refreshes + 1);

    s->setOnScreen(false);
    EXPECT_FALSE(s->workRunning());
    s.center.post(QStringLiteral("ostrel.opsDrained"));
    EXPECT_EQ(s.fakes.seriesRefreshes, refreshes + 1);
    for (const auto &[what, n] : s.fakes.starts)
        EXPECT_EQ(s.fakes.stops[what], n) << what.toStdString();
}

TEST(MeetingsSection, WindowReactions)
{
    Section s;
    s.settleFirstLoad(meetings({"M1", "M2"}));

    // Discarding: the selected meeting goes with its content; another keeps the selection.
    s.fakes.history = {};   // the store has no pages to warm the next load with
    s->setContent(QStringLiteral("M1"), true);
    s->setMode(Mode::recording);
    s->meetingDiscarded(QStringLiteral("M2"));
    EXPECT_EQ(s.selection(), QStringLiteral("M1"));
    EXPECT_EQ(s->mode(), Mode::meeting);
    EXPECT_EQ(s.fakes.historyRefreshes.size(), 1u);
    s->meetingDiscarded(QStringLiteral("M1"));
    EXPECT_FALSE(s.selection());
    EXPECT_FALSE(s->contentID());
    EXPECT_TRUE(s->meetings().empty());
    s->meetingDiscarded(std::nullopt);
    EXPECT_EQ(s.fakes.historyRefreshes.size(), 3u);

    // A start that produced nothing leaves the recording view, unless a recovery shows.
    s->setMode(Mode::recording);
    s->captureStartingChanged(true);
    s->captureStartingChanged(false);
    EXPECT_EQ(s->mode(), Mode::meeting);
    s->setMode(Mode::recording);
    s->setRecoveryJobID(QStringLiteral("J1"));
    s->captureStartingChanged(true);
    s->captureStartingChanged(false);
    EXPECT_EQ(s->mode(), Mode::recording);

    s->setMeetingControlsPresented(true);
    s->setHeaderMeetingControlsPresented(true);
    s->sessionStatusChanged(QStringLiteral("capture"));
    EXPECT_TRUE(s->headerMeetingControlsPresented());
    s->sessionStatusChanged(QStringLiteral("stopping"));
    EXPECT_FALSE(s->headerMeetingControlsPresented());
    EXPECT_TRUE(s->meetingControlsPresented());
    s->sessionStatusChanged(std::nullopt);
    EXPECT_FALSE(s->meetingControlsPresented());

    // Imported items open only for the signed-in scope.
    MeetingsSection::ImportedItem note{QStringLiteral("scope-1"), QStringLiteral("N5"), QStringLiteral("note"),
                                       QStringLiteral("Plan"), true, true, std::nullopt};
    s->openImportedItem(note);
    EXPECT_EQ(s.state->displayedAppSection(), S::notes);
    EXPECT_EQ(s.state->notesPlace().kind, NoteScope::Kind::archived);
    s.state->switchSection(S::meetings);
    auto otherScope = note;
    otherScope.scope = QStringLiteral("scope-2");
    auto gone = note;
    gone.currentAvailable = false;
    auto listless = note;
    listless.kind = QStringLiteral("task");
    for (const auto &item : {otherScope, gone, listless}) {
        s->openImportedItem(item);
        EXPECT_EQ(s.state->displayedAppSection(), S::meetings);
    }
    auto task = note;
    task.kind = QStringLiteral("task");
    task.currentListID = 12;
    s->openImportedItem(task);
    EXPECT_EQ(s.state->taskListSelection(), TaskListSelection::list(12));
    EXPECT_EQ(s.state->tasksSelectedTaskID(), QStringLiteral("N5"));

    // The active recording opens over help and any other section.
    s.state->toggleHelp();
    s->openActive();
    EXPECT_FALSE(s.state->showHelp());
    EXPECT_EQ(s.state->displayedAppSection(), S::meetings);
    EXPECT_EQ(s->mode(), Mode::recording);

    // The completed meeting the user reads counts as seen.
    s->setMode(Mode::meeting);
    s.state->switchSection(S::meetings);
    s->showMeeting(QStringLiteral("M9"));
    s->setContent(QStringLiteral("M9"), true);
    EXPECT_EQ(s->freshCompletedMeetingID(), QStringLiteral("M9"));
    s.state->setPane(MeetingDetailPane::transcript);
    EXPECT_FALSE(s->freshCompletedMeetingID());
}

// A finished meeting whose fresh notes are open in front of the person is no unread notice; on
// another pane, or with another meeting shown, it stays unread.
TEST(MeetingsSection, TheCompletionNoticesCountTheOpenNotesAsSeen)
{
    Section s;
    s.settleFirstLoad();
    capture::MeetingCompletionCenter completions(&s.defaults);
    completions.owner = [] { return std::optional<QString>(QStringLiteral("https://ostrel.test|U1")); };
    completions.foreground = [] { return true; };
    completions.presentPanel = [](const capture::MeetingCompletionCenter::Notice &) {};
    completions.openMeeting = [](const QString &) {};
    completions.noticeMilliseconds = 60000;
    capture::MeetingCompletionObservers observers(completions, [](const QString &) {});
    app::followOpenMeetingNotes(observers, *s.section, *s.state);

    completions.deliver(QStringLiteral("M9"), QStringLiteral("Review"));
    completions.deliver(QStringLiteral("M8"), QStringLiteral("Planning"));
    ASSERT_TRUE(completions.isUnread(QStringLiteral("M9")));
    s.state->switchSection(S::meetings);
    s->showMeeting(QStringLiteral("M9"));
    s->setContent(QStringLiteral("M9"), true);
    EXPECT_FALSE(completions.isUnread(QStringLiteral("M9")));

    s->showMeeting(QStringLiteral("M8"));
    s.state->setPane(MeetingDetailPane::transcript);
    s->setContent(QStringLiteral("M8"), true);
    EXPECT_TRUE(completions.isUnread(QStringLiteral("M8"))) << "the transcript is not the notes";
    s.state->setPane(MeetingDetailPane::notes);
    EXPECT_FALSE(completions.isUnread(QStringLiteral("M8")));
}

// A recording started right after sign-in: the landing settles once the rail order is read,
// after the list has chosen the capture's meeting. That is no step back or forward, so the
// recording stays; a real step back still shows the meeting.
TEST(MeetingsSection, ALateSignInLandingKeepsTheRecordingAndBackShowsTheMeeting)
{
    Section s;
    s.defaults.set(QString::fromLatin1(RailOrder::kDefaultsKey), QStringLiteral("meetings,notes,tasks,calendar"));
    s.state->accountChanged();
    ASSERT_EQ(s.state->displayedAppSection(), S::meetings);
    ASSERT_TRUE(s.state->signInLanding().section);

    s->showRecording();
    s->captureStartingChanged(true);
    s.settleFirstLoad(meetings({"NEW"}));   // the capture's meeting, chosen as the list's first
    s.fakes.capture.phase = MeetingsSection::CaptureSnapshot::Phase::active;
    s.fakes.capture.busy = true;
    s->captureStartingChanged(false);
    ASSERT_EQ(s.selection(), QStringLiteral("NEW"));
    ASSERT_EQ(s->mode(), Mode::recording);

    s.state->railOrderLoaded({"meetings", "notes", "tasks", "calendar"}, s.state->authEpoch());
    s.state->applyCalendarRollout(true);
    EXPECT_EQ(s.state->displayedAppSection(), S::meetings);
    EXPECT_EQ(s->mode(), Mode::recording);

    s->showMeeting(QStringLiteral("M1"));
    s->showMeeting(QStringLiteral("NEW"));
    s->openActive();
    ASSERT_TRUE(s.state->canGoBack());
    s.state->goBack();
    EXPECT_EQ(s.selection(), QStringLiteral("M1"));
    EXPECT_EQ(s->mode(), Mode::meeting);
}

// What reaches the window from elsewhere in the program: a discarded meeting, an imported item
// or destination, an attachment's preview.
TEST(MeetingsSection, TheWindowReceivesDiscardsImportsAndThePreview)
{
    TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    NotificationCenter center;
    Fakes fakes;
    MediaPreviewModel preview;
    WindowContent::Options options;
    options.environment.signedIn = [&] { return fakes.signedIn; };
    options.environment.defaults = &defaults;
    QStringList historyRequests;
    options.environment.requestImportHistory = [&](const QString &id) { historyRequests << id; };
    options.center = &center;
    options.mediaPreview = &preview;
    WindowContent view(options);
    MeetingsSection &section = view.meetings();
    section.setServices(fakes.services());
    view.resize(1000, 700);
    view.show();
    ASSERT_FALSE(fakes.historyRefreshes.empty());
    while (!fakes.historyRefreshes.empty())
        fakes.answerHistory(meetings({"M1", "M2"}));
    ASSERT_EQ(view.state().meetingsPlace().meeting, QStringLiteral("M1"));

    fakes.history = {};
    center.post(QString::fromLatin1(MeetingsSection::kMeetingDiscardedNotification), nullptr,
                {{QStringLiteral("meetingID"), QStringLiteral("M1")}});
    EXPECT_FALSE(view.state().meetingsPlace().meeting);
    ASSERT_EQ(section.meetings().size(), 1u);
    EXPECT_EQ(section.meetings()[0].id, QStringLiteral("M2"));
    EXPECT_EQ(fakes.historyRefreshes.size(), 1u);
    // Without an id the list still reloads.
    center.post(QString::fromLatin1(MeetingsSection::kMeetingDiscardedNotification));
    EXPECT_EQ(fakes.historyRefreshes.size(), 2u);
    EXPECT_EQ(section.meetings().size(), 1u);

    const QString imported = QString::fromLatin1(MeetingsSection::kOpenImportedItemNotification);
    const MeetingsSection::ImportedItem note{QStringLiteral("scope-1"), QStringLiteral("N5"), QStringLiteral("note"),
                                             QStringLiteral("Plan"), true, false, std::nullopt};
    center.post(imported, nullptr, {{QStringLiteral("item"), QVariant::fromValue(note)}});
    EXPECT_EQ(view.state().displayedAppSection(), S::notes);
    EXPECT_EQ(view.state().notesPlace().kind, NoteScope::Kind::active);
    WindowState::ImportDestination history;
    history.kind = WindowState::ImportDestination::Kind::history;
    history.name = QStringLiteral("import-7");
    center.post(imported, nullptr, {{QStringLiteral("scope"), QStringLiteral("scope-2")}, {QStringLiteral("destination"), QVariant::fromValue(history)}});
    EXPECT_EQ(view.state().displayedAppSection(), S::notes);
    center.post(imported, nullptr, {{QStringLiteral("scope"), QStringLiteral("scope-1")}, {QStringLiteral("destination"), QVariant::fromValue(history)}});
    EXPECT_EQ(view.state().displayedAppSection(), S::settings);
    EXPECT_EQ(historyRequests, QStringList{"import-7"}) << "the import page is asked to show that import, once";
    // Anything else under the name is ignored.
    view.state().switchSection(S::meetings);
    center.post(imported, nullptr, {{QStringLiteral("item"), QStringLiteral("N5")}});
    EXPECT_EQ(view.state().displayedAppSection(), S::meetings);

    // Opening the preview closes quick open; closing the preview does not bring it back.
    view.state().setShowQuickOpen(true);
    preview.open(QStringLiteral("/nowhere/picture.png"), QStringLiteral("picture.png"));
    ASSERT_TRUE(preview.isPresented());
    EXPECT_FALSE(view.state().showQuickOpen());
    view.state().setShowQuickOpen(true);
    preview.dismiss();
    EXPECT_TRUE(view.state().showQuickOpen());
}

TEST(MeetingsSection, SeriesDialogsCloseWithTheirFlag)
{
    Section s;
    using D = MeetingsSection::SeriesDialog;
    EXPECT_EQ(MeetingsSection::seriesDialogTitle(D::sourceChanged), QStringLiteral("This source changed. Ask again for current evidence."));
    EXPECT_EQ(MeetingsSection::seriesDialogTitle(D::linkError),
              QStringLiteral("Couldn't change the series. Check your connection and reload before trying again."));
    s->showSeriesDialog(D::taskError);
    EXPECT_TRUE(s->seriesDialogShown(D::taskError));
    EXPECT_FALSE(s->seriesDialogShown(D::linkError));
    s->closeSeriesDialog(D::taskError);
    EXPECT_FALSE(s->seriesDialogShown(D::taskError));
}

TEST(MeetingsSection, ARestoredTranscriptPaneStaysWhenTheRestoredMeetingOpens)
{
    Section s(false);
    LastLocation location;
    location.meeting = QStringLiteral("M1");
    location.meetingPane = QStringLiteral("Transcript");
    s.defaults.set(QStringLiteral("lastLocation"), QString::fromUtf8(location.toJson()));
    s->setOnScreen(true);
    s.settleFirstLoad({meeting(QStringLiteral("M2")), meeting(QStringLiteral("M1"))});
    EXPECT_EQ(s.selection(), QStringLiteral("M1"));
    EXPECT_EQ(s.state->pane(), MeetingDetailPane::transcript);
    // A meeting chosen afterwards opens on its notes.
    s.state->setMeetingSelection(QStringLiteral("M2"));
    EXPECT_EQ(s.state->pane(), MeetingDetailPane::notes);
}

// The list is read again on a timer while the section works: every 30 seconds, every 5 while the
// shown meeting is in the service's hands, then its content too; a finished meeting's new status
// ("Notes available") reaches the list without anything else reading it.
TEST(MeetingsSection, TimedReadsFollowTheSelectedMeetingsProgress)
{
    Section s;
    s.settleFirstLoad({meeting(QStringLiteral("P"), QStringLiteral("processing")), meeting(QStringLiteral("D"))});
    auto *timer = s->findChild<QTimer *>(QStringLiteral("meetings.poll"));
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 30000) << "the first wait began before anything was selected";
    QStringList contentReads;
    QObject::connect(s.section.get(), &MeetingsSection::selectedContentDue, [&](const QString &id) { contentReads << id; });
    const auto elapse = [&] {
        timer->start(0);
        for (int i = 0; i < 200 && timer->isActive() && timer->interval() == 0; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };

    s.state->setMeetingSelection(QStringLiteral("P"));
    ASSERT_TRUE(s->selectedMeetingInFlight());
    elapse();   // the 30-second wait that began before the selection
    ASSERT_EQ(s.fakes.historyRefreshes.size(), 1u) << "the list is read again";
    const int refreshes = s.fakes.seriesRefreshes;
    s.fakes.answerHistory({meeting(QStringLiteral("P"), QStringLiteral("processing")), meeting(QStringLiteral("D"))});
    EXPECT_EQ(s.fakes.seriesRefreshes, refreshes + 1) << "then the series' open items";
    EXPECT_EQ(timer->interval(), 5000);
    EXPECT_EQ(contentReads, QStringList{QStringLiteral("P")}) << "still processing: its content is read again";

    elapse();
    MeetingOut done = meeting(QStringLiteral("P"));
    done.hasNotes = true;
    s.fakes.answerHistory({done, meeting(QStringLiteral("D"))});
    EXPECT_FALSE(s->selectedMeetingInFlight());
    ASSERT_EQ(s->meetings().size(), 2u);
    EXPECT_TRUE(s->meetings().front().hasNotes.value_or(false)) << "the row can say \"Notes available\"";
    EXPECT_EQ(contentReads.size(), 2) << "the read that found it finished reads its content once more";
    EXPECT_EQ(timer->interval(), 30000);
    elapse();
    s.fakes.answerHistory({done, meeting(QStringLiteral("D"))});
    EXPECT_EQ(contentReads.size(), 2) << "a finished meeting's content is left alone";

    // Nothing processing and another section shown: the wait ends without a read.
    s.state->switchSection(S::notes);
    s.settleFirstLoad({done, meeting(QStringLiteral("D"))});
    elapse();
    EXPECT_TRUE(s.fakes.historyRefreshes.empty());
    EXPECT_TRUE(timer->isActive());

    // A meeting still uploading keeps being read while another section shows, every 5 seconds.
    s.state->switchSection(S::meetings);
    s.settleFirstLoad({meeting(QStringLiteral("P"), QStringLiteral("uploading"))});
    elapse();
    s.fakes.answerHistory({meeting(QStringLiteral("P"), QStringLiteral("uploading"))});
    EXPECT_EQ(timer->interval(), 5000);
    s.state->switchSection(S::notes);
    elapse();
    ASSERT_EQ(s.fakes.historyRefreshes.size(), 1u);
    s.fakes.answerHistory({meeting(QStringLiteral("P"), QStringLiteral("uploading"))});
    EXPECT_EQ(timer->interval(), 5000);

    // Off screen the reads stop; a read that answers after that starts no wait.
    elapse();
    s->setOnScreen(false);
    EXPECT_FALSE(timer->isActive());
    s.fakes.answerHistory({meeting(QStringLiteral("P"), QStringLiteral("uploading"))});
    EXPECT_FALSE(timer->isActive());
}

TEST(MeetingsSection, ACalendarChangeReadsTheSeriesChoicesAgain)
{
    Section s;
    s.settleFirstLoad(meetings({"M1"}));
    ASSERT_EQ(s.fakes.choiceAnswers.size(), 1u);
    MeetingSeriesChoice weekly, retro;
    weekly.id = QStringLiteral("S1");
    retro.id = QStringLiteral("S2");
    s.fakes.choiceAnswers[0]({weekly});
    ASSERT_EQ(s->seriesChoices().size(), 1u);

    // Two changes in a row: only the second read's answer is kept.
    s.center.post(QStringLiteral("ostrel.calendarsChanged"));
    EXPECT_TRUE(s->seriesChoices().empty());
    s.center.post(QStringLiteral("ostrel.calendarsChanged"));
    ASSERT_EQ(s.fakes.choiceAnswers.size(), 3u);
    s.fakes.choiceAnswers[1]({weekly});
    EXPECT_TRUE(s->seriesChoices().empty());
    s.fakes.choiceAnswers[2]({retro});
    ASSERT_EQ(s->seriesChoices().size(), 1u);
    EXPECT_EQ(s->seriesChoices()[0].id, QStringLiteral("S2"));
}

} // namespace ostrel::test
