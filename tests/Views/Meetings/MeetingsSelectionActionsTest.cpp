// The actions on chosen meetings, over a window state and a list of their own.

#include "Ostrel/Meetings/MeetingsSelectionActions.h"

#include "tests/Views/Shell/MeetingsSectionTestBed.h"

namespace ostrel::test {

using namespace meetings_section_bed;

namespace {

// The actions with the list, the reload and the series refresh they borrow counted.
struct Actions {
    // Declared ahead of `defaults`, whose file lies inside this folder; members are built in this
    // order and destroyed in reverse.
    TempFolder folder;
    UserDefaults defaults{folder.file(QStringLiteral("defaults.json"))};
    Fakes fakes;
    std::unique_ptr<WindowState> state;
    // Made from `fakes`, which must therefore be declared above it; what the actions send through
    // these services is read back from `fakes`.
    MeetingsSectionServices services = fakes.services();
    std::vector<MeetingOut> listed;
    int reloads = 0;
    int seriesRefreshes = 0;
    int contentClears = 0;
    int selectionResets = 0;
    // Declared last so that it is destroyed first, while the list, counters and state that its
    // host callbacks reach through `this` still exist.
    std::unique_ptr<MeetingsSelectionActions> actions;

    explicit Actions(std::vector<MeetingOut> list) : listed(std::move(list))
    {
        WindowState::Environment env;
        env.signedIn = [] { return true; };
        env.defaults = &defaults;
        state = std::make_unique<WindowState>(env);
        state->contentShown();
        MeetingsSelectionActions::Host host;
        // Hands out the live list by reference, so a test can assign a new `listed` between
        // actions without rebuilding the host.
        host.listed = [this]() -> const std::vector<MeetingOut> & { return listed; };
        // Keeps the order of the remaining meetings: dropping M1 and M2 from M1, M2, M3 leaves
        // just M3.
        host.dropListed = [this](const std::function<bool(const QString &)> &dropped) {
            listed.erase(std::remove_if(listed.begin(), listed.end(), [&](const MeetingOut &m) { return dropped(m.id); }),
                         listed.end());
        };
        host.clearContent = [this] { ++contentClears; };
        host.notify = [] {};
        // Finishes at once, so a reload's follow-up has already run when the test looks at the
        // counters. The callback may be empty here, while refreshSeries below calls its own
        // unconditionally.
        host.reload = [this](std::function<void()> done) {
            ++reloads;
            if (done)
                done();
        };
        host.refreshSeries = [this](std::function<void()> done) {
            ++seriesRefreshes;
            done();
        };
        actions = std::make_unique<MeetingsSelectionActions>(*state, services, std::move(host));
        QObject::connect(actions.get(), &MeetingsSelectionActions::listSelectionReset, [this] { ++selectionResets; });
    }
    // Gives the tests two ways in: `a->` reaches the actions under test, `a.` the recorded state
    // around them.
    MeetingsSelectionActions *operator->() { return actions.get(); }
    std::optional<QString> selection() const { return state->meetingsPlace().meeting; }
    void showArchive()
    {
        // Changes a copy of the current place and sets it back, so that the other parts of the
        // place stay as they were.
        auto place = state->meetingsPlace();
        place.archived = true;
        state->setMeetingsPlace(place);
    }
    QStringList listedIDs() const
    {
        QStringList ids;
        for (const MeetingOut &m : listed)
            ids << m.id;
        return ids;
    }
};

} // namespace

TEST(MeetingsSelectionActions, SeriesAndArchiveActionsSendOneChangePerMeeting)
{
    Actions a(meetings({"M1", "M2", "M3"}));
    const auto selected = meetings({"M1", "M2"});

    struct Case {
        const char *name;
        std::function<void(MeetingsSelectionActions &)> act;
        QVariantMap fields;
        QStringList listedAfter;
    };
    // A null variant that stands for a series_id sent as null, which takes the meeting out of its
    // series; leaving the key out would fail the comparison of keys below.
    const QVariant null = QVariant::fromValue(nullptr);
    const QStringList all{QStringLiteral("M1"), QStringLiteral("M2"), QStringLiteral("M3")};
    const std::vector<Case> cases = {
        {"link", [&](auto &m) { m.linkToSeries(selected, QStringLiteral("S5")); },
         {{"action", "series"}, {"series_id", "S5"}, {"base_version", 7}}, all},
        {"remove", [&](auto &m) { m.removeFromSeries(selected); },
         {{"action", "series"}, {"series_id", null}, {"base_version", 7}}, all},
        {"archive", [&](auto &m) { m.toggleArchived(selected); }, {{"action", "archive"}, {"archived", true}},
         {QStringLiteral("M3")}},
        // A delete carries the action alone.
        {"delete", [&](auto &m) { m.changeMeetings(selected, QStringLiteral("delete"), std::nullopt); }, {{"action", "delete"}},
         {QStringLiteral("M3")}},
    };
    // One Actions object serves all the cases, so each one restores the list and takes the
    // counters as its baseline; the expected counts are differences from these.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        a.listed = meetings({"M1", "M2", "M3"});
        const int reloads = a.reloads;
        const int refreshes = a.seriesRefreshes;
        c.act(*a.actions);
        EXPECT_TRUE(a->selectionBusy());
        // If this call were not ignored, a further change would be queued and the size check at
        // the top of the loop would fail.
        c.act(*a.actions);   // a second action waits for the first
        // Changes go out one at a time: M2's is queued only when M1's is answered, so the queue
        // holds exactly one entry on each pass.
        for (const char *id : {"M1", "M2"}) {
            ASSERT_EQ(a.fakes.changes.size(), 1u);
            // Copies the entry, since it is popped on the next line and its callback runs later.
            // Popping comes first because answering M1 puts M2's change into the same queue.
            auto [meetingID, fields, done] = a.fakes.changes.front();
            a.fakes.changes.pop_front();
            EXPECT_EQ(meetingID, QString::fromLatin1(id));
            // Map keys come out sorted, so the order of insertion does not matter, and an extra
            // field fails the test as surely as one left out.
            EXPECT_EQ(fields.keys(), c.fields.keys());
            for (auto it = c.fields.begin(); it != c.fields.end(); ++it) {
                // Compared as text so that differing variant types do not matter. A null and an
                // empty string both read as empty text, which is why the null check follows.
                EXPECT_EQ(fields.value(it.key()).toString(), it.value().toString()) << it.key().toStdString();
                EXPECT_EQ(fields.value(it.key()).isNull(), it.value().isNull()) << it.key().toStdString();
            }
            EXPECT_EQ(a.reloads, reloads) << "no reload before the last change";
            done({});
        }
        // Sent (or queued while offline): the next change may start before the list reloads,
        // which offline takes as long as the service stays away.
        EXPECT_FALSE(a->selectionBusy());
        EXPECT_EQ(a.reloads, reloads + 1);
        EXPECT_EQ(a.seriesRefreshes, refreshes + 1);
        EXPECT_EQ(a.listedIDs(), c.listedAfter);
    }
    // One reset for each of the four cases; the ignored second calls add none.
    EXPECT_EQ(a.selectionResets, 4);

    // Shown while the archive is: "Unarchive" sends false. The detail closes on a changed meeting.
    a.listed = meetings({"A1", "A2"});
    a.showArchive();
    a.state->setMeetingSelection(QStringLiteral("A2"));
    const int clears = a.contentClears;
    a->toggleArchived(meetings({"A2"}));
    // The bulk action takes its direction from the place shown: in the archive it sends false,
    // elsewhere true.
    EXPECT_EQ(std::get<1>(a.fakes.changes.front()).value(QStringLiteral("archived")), QVariant(false));
    std::get<2>(a.fakes.changes.front())({});
    a.fakes.changes.clear();
    EXPECT_FALSE(a.selection());
    EXPECT_EQ(a.contentClears, clears + 1);
    EXPECT_EQ(a.listedIDs(), QStringList{QStringLiteral("A1")});

    // A meeting still processing refuses the whole action.
    ASSERT_FALSE(a->selectionBusy());
    // A1 could be changed on its own, but P in the same selection keeps it from being sent too,
    // and the action does not become busy.
    a->toggleArchived({meeting(QStringLiteral("A1")), meeting(QStringLiteral("P"), QStringLiteral("processing"))});
    EXPECT_FALSE(a->selectionBusy());
    EXPECT_TRUE(a.fakes.changes.empty());
}

// Archiving the meeting of the capture the toolbar reports clears that report, once the change
// is stored and only while no capture is busy; by the bulk action and the single one alike.
TEST(MeetingsSelectionActions, ArchivingTheCapturedMeetingDismissesItsStatus)
{
    struct Case {
        const char *name;
        std::optional<QString> captured;
        bool busy = false;
        bool fromArchive = false;   // shown from the archive, so the change unarchives
        bool fails = false;
        int dismissals;
    };
    // Only the first row meets every condition: same meeting, no busy capture, archiving, and a
    // stored change. Each later row breaks one of them and expects no dismissal.
    const std::vector<Case> cases = {
        {"the captured meeting", QStringLiteral("M1"), false, false, false, 1},
        {"another meeting's capture", QStringLiteral("M2"), false, false, false, 0},
        {"a capture without a meeting", std::nullopt, false, false, false, 0},
        {"a capture busy", QStringLiteral("M1"), true, false, false, 0},
        {"an unarchive", QStringLiteral("M1"), false, true, false, 0},
        {"a change the queue refused", QStringLiteral("M1"), false, false, true, 0},
    };
    // Runs the six cases through both entry points, twelve runs in all, each with a fresh Actions
    // so that dismissals start from zero.
    for (bool single : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (single ? " (one meeting)" : " (bulk)"));
            Actions a(meetings({"M1", "M2"}));
            if (c.fromArchive)
                a.showArchive();
            // Set in every case, so the row without a meeting still has a current job and differs
            // only in the meeting id.
            a.fakes.capture.currentJobID = QStringLiteral("job-1");
            a.fakes.capture.currentJobMeetingID = c.captured;
            a.fakes.capture.busy = c.busy;
            // The single change is told its direction, while the bulk one derives it from the
            // place shown; negating `fromArchive` makes both send the same value.
            if (single)
                a->setMeetingArchived(QStringLiteral("M1"), !c.fromArchive);
            else
                a->toggleArchived(meetings({"M1"}));
            ASSERT_EQ(a.fakes.changes.size(), 1u);
            EXPECT_EQ(a.fakes.statusDismissals, 0) << "not before the change is stored";
            // An empty exception pointer reports success; it is spelled out so that both branches
            // of the conditional have one type.
            std::get<2>(a.fakes.changes.front())(c.fails ? failure("queue full") : std::exception_ptr());
            EXPECT_EQ(a.fakes.statusDismissals, c.dismissals);
        }
    }
}

// One meeting's archive change keeps no busy state and shows no error; only archiving waits for
// the service to finish with a meeting.
TEST(MeetingsSelectionActions, ASingleArchiveChangeIsGuardedLoggedAndClosesTheOpenMeeting)
{
    std::vector<MeetingOut> listed = meetings({"M1", "M2"});
    listed.push_back(meeting(QStringLiteral("P"), QStringLiteral("processing")));
    Actions a(listed);
    a->setMeetingArchived(QStringLiteral("P"), true);
    EXPECT_TRUE(a.fakes.changes.empty()) << "a meeting being processed is not archived";
    a->setMeetingArchived(QStringLiteral("P"), false);
    ASSERT_EQ(a.fakes.changes.size(), 1u) << "unarchiving it passes";
    EXPECT_EQ(std::get<1>(a.fakes.changes.front()).value(QStringLiteral("archived")), QVariant(false));
    // Drops P's change without answering it. M2's change below still goes out, so single changes
    // do not wait for one another.
    a.fakes.changes.clear();

    a->setMeetingArchived(QStringLiteral("M2"), true);
    EXPECT_FALSE(a->selectionBusy());
    ASSERT_EQ(a.fakes.changes.size(), 1u);
    std::get<2>(a.fakes.changes.front())(failure("queue full"));
    a.fakes.changes.clear();
    EXPECT_FALSE(a->selectionActionError()) << "a refused archive change is only logged";
    // The refused change leaves the list whole, M2 included, because a meeting is dropped only
    // once its change has succeeded.
    EXPECT_EQ(a.listed.size(), 3u);
    EXPECT_EQ(a.reloads, 0);

    a.state->setMeetingSelection(QStringLiteral("M1"));
    a->setMeetingArchived(QStringLiteral("M1"), true);
    ASSERT_EQ(a.fakes.changes.size(), 1u);
    std::get<2>(a.fakes.changes.front())({});
    EXPECT_EQ(a.selection(), std::nullopt) << "the open meeting closes";
    EXPECT_EQ(a.contentClears, 1);
    EXPECT_EQ(a.listedIDs(), (QStringList{QStringLiteral("M2"), QStringLiteral("P")})) << "it leaves the list at once";
    EXPECT_EQ(a.reloads, 1) << "the list reloads";
    EXPECT_EQ(a.selectionResets, 0) << "the multiple selection is the bulk change's";
}

TEST(MeetingsSelectionActions, FailuresReportOnlyForTheSameAccount)
{
    Actions a(meetings({"M1", "M2", "M3"}));
    const auto three = meetings({"M1", "M2", "M3"});

    a->writeMeetingsMarkdown(three, true);
    a.fakes.markdowns.front().second(QStringLiteral("# One"), {});
    // Answered entries stay in the fake's queue. Answering M1 brought in M2's request, so back()
    // is now M2's; its failure stops the run before M3 is asked for, and the size stays at two.
    a.fakes.markdowns.back().second({}, failure("gone"));
    EXPECT_TRUE(a.fakes.delivered.empty()) << "nothing gathered goes out";
    // A file gets the whole meeting; a copy (below) the notes alone.
    EXPECT_EQ(a.fakes.exports, (std::vector<QString>{QStringLiteral("M1"), QStringLiteral("M2")}));
    EXPECT_TRUE(a->selectionActionError());
    EXPECT_FALSE(a->selectionBusy());
    EXPECT_EQ(a.fakes.markdowns.size(), 2u);
    a->closeSelectionErrorDialog();
    EXPECT_FALSE(a->selectionActionError());

    a.fakes.markdowns.clear();
    a->writeMeetingsMarkdown(three, false);
    // The account changes while M1's request is still open. Its late failure must raise no error
    // for the new account, yet the busy state has to end.
    a.state->accountChanged();
    a.fakes.markdowns.front().second({}, failure("gone"));
    EXPECT_FALSE(a->selectionActionError());
    EXPECT_FALSE(a->selectionBusy());

    a.fakes.markdowns.clear();
    a->writeMeetingsMarkdown(meetings({"M1", "M2"}), false);
    a.fakes.markdowns.front().second(QStringLiteral("# One"), {});
    a.fakes.markdowns.back().second(QStringLiteral("# Two"), {});
    ASSERT_EQ(a.fakes.delivered.size(), 1u);
    // The texts are joined in the order of the selection with a rule between them; the false is
    // the flag given to the call, marking a copy rather than a file.
    EXPECT_EQ(a.fakes.delivered.front(), std::make_pair(QStringLiteral("# One\n\n---\n\n# Two"), false));
    // Still the two from the file run above, as copies do not go through the whole-meeting export.
    EXPECT_EQ(a.fakes.exports.size(), 2u);

    // A failed change: the rest stays, no reload, the error flag until the dialog closes.
    a->toggleArchived(three);
    std::get<2>(a.fakes.changes.front())(failure("409"));
    // The one entry is M1's own, already answered; M2 and M3 were never sent after it failed.
    EXPECT_EQ(a.fakes.changes.size(), 1u);
    EXPECT_TRUE(a->selectionActionError());
    EXPECT_FALSE(a->selectionBusy());
    EXPECT_EQ(a.reloads, 0);
    a->toggleArchived(three);   // a new action does not clear it
    EXPECT_TRUE(a->selectionActionError());
    a.fakes.changes.clear();

    // A change for a meeting nobody knows is refused out loud.
    a->closeSelectionErrorDialog();
    // The dialog was closed just before, so the flag checked next can come only from this call.
    a->refuseUnknownMeeting();
    EXPECT_TRUE(a->selectionActionError());
}

} // namespace ostrel::test
