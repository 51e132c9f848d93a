// What follows the meetings section's chosen meeting and shown series, over a window state of
// its own.

#include "Ostrel/Meetings/MeetingsSelectionFollowers.h"

#include "tests/Views/Shell/MeetingsSectionTestBed.h"

namespace ostrel::test {

using namespace meetings_section_bed;

namespace {

// The followers, told to follow each time the place moves, as the section tells them.
struct Followers {
    TempFolder folder;
    UserDefaults defaults{folder.file(QStringLiteral("defaults.json"))};
    Fakes fakes;
    std::unique_ptr<WindowState> state;
    MeetingsSectionServices services = fakes.services();
    MeetingsSeriesStorePort seriesStore = fakes.seriesStore();
    std::vector<MeetingOut> listed;
    bool recording = false;
    std::unique_ptr<MeetingsSelectionFollowers> followers;

    Followers()
    {
        WindowState::Environment env;
        env.signedIn = [] { return true; };
        env.defaults = &defaults;
        state = std::make_unique<WindowState>(env);
        state->contentShown();
        MeetingsSelectionFollowers::Host host;
        host.recording = [this] { return recording; };
        host.listed = [this]() -> const std::vector<MeetingOut> & { return listed; };
        followers = std::make_unique<MeetingsSelectionFollowers>(*state, services, seriesStore, std::move(host));
    }
    MeetingsSelectionFollowers *operator->() { return followers.get(); }
    void move(const std::function<void(WindowState::MeetingsPlace &)> &change)
    {
        auto place = state->meetingsPlace();
        change(place);
        state->setMeetingsPlace(place);
        followers->follow();
    }
    void show(const Collection &collection, bool archived)
    {
        move([&](auto &place) {
            place.collection = collection;
            place.archived = archived;
            place.meeting.reset();
            place.upcoming.reset();
        });
    }
    void choose(const QString &meetingID)
    {
        move([&](auto &place) {
            place.upcoming.reset();
            place.meeting = meetingID;
        });
    }
    void chooseUpcoming(const QString &eventID)
    {
        move([&](auto &place) {
            place.meeting.reset();
            place.upcoming = eventID;
        });
    }
};

} // namespace

TEST(MeetingsSelectionFollowers, TheSeriesCalendarsAreReadOnceEachTimeTheListComesToASeries)
{
    Followers s;
    QStringList shown;
    s->setSeriesCalendars([&](const std::optional<MeetingsCollection> &series) { shown << (series ? series->key() : QStringLiteral("none")); });
    EXPECT_TRUE(shown.isEmpty()) << "the past meetings show no series";
    const Collection local{Collection::Kind::localSeries, QStringLiteral("L1")};
    const struct {
        const char *what;
        Collection collection;
        bool archived;
        QStringList reads;  // every series read so far
    } steps[] = {
        {"a series", series(QStringLiteral("S1")), false, {series(QStringLiteral("S1")).key()}},
        {"the past meetings keep it", kAll, false, {series(QStringLiteral("S1")).key()}},
        {"the same series again", series(QStringLiteral("S1")), false, {series(QStringLiteral("S1")).key()}},
        {"the upcoming meetings", kUpcoming, false, {series(QStringLiteral("S1")).key(), QStringLiteral("none")}},
        {"after them, read afresh", series(QStringLiteral("S1")), false,
         {series(QStringLiteral("S1")).key(), QStringLiteral("none"), series(QStringLiteral("S1")).key()}},
        {"a series of this computer's calendars", local, false,
         {series(QStringLiteral("S1")).key(), QStringLiteral("none"), series(QStringLiteral("S1")).key(), local.key()}},
        {"an archived series has no timeline", series(QStringLiteral("S2")), true,
         {series(QStringLiteral("S1")).key(), QStringLiteral("none"), series(QStringLiteral("S1")).key(), local.key()}},
    };
    for (const auto &step : steps) {
        s.show(step.collection, step.archived);
        EXPECT_EQ(shown, step.reads) << step.what;
    }
    s.choose(QStringLiteral("M1"));
    s->follow();
    EXPECT_EQ(shown.size(), 4) << "a meeting or a reload within the shown collection reads no calendar";
}

// The follow-up switch is asked once each time another meeting is chosen, until it is on, and the
// backlinks follow the chosen meeting: neither is read again by a reload or the same choice.
TEST(MeetingsSelectionFollowers, TheFollowUpSwitchAndTheBacklinksAreReadOncePerMeetingChosen)
{
    Followers s;
    s.choose(QStringLiteral("M1"));
    QStringList backlinks;
    std::vector<std::function<void(bool)>> asks;
    int turned = 0;
    QObject::connect(s.followers.get(), &MeetingsSelectionFollowers::followUpOnChanged, [&](bool) { ++turned; });
    s->setMeetingBacklinks([&](const QString &id) { backlinks << id; });
    s->setFollowUpSwitch([&](std::function<void(bool)> answer) { asks.push_back(std::move(answer)); });
    // Both follow the meeting chosen before they were set.
    EXPECT_EQ(backlinks, QStringList{QStringLiteral("M1")});
    EXPECT_EQ(asks.size(), 1u);

    const struct {
        const char *what;
        std::function<void()> act;
        QStringList backlinks;  // every target so far
        size_t asks;
        bool on;
        int turned;
    } steps[] = {
        {"the list's reload", [&] { s->follow(); }, {"M1"}, 1, false, 0},
        {"the same meeting again", [&] { s.choose(QStringLiteral("M1")); }, {"M1"}, 1, false, 0},
        {"another meeting while the first ask runs", [&] { s.choose(QStringLiteral("M2")); }, {"M1", "M2"}, 1, false, 0},
        {"the service says off", [&] { asks.back()(false); }, {"M1", "M2"}, 1, false, 0},
        {"the next change asks for the meeting that ask missed", [&] { s->follow(); }, {"M1", "M2"}, 2, false, 0},
        {"off again", [&] { asks.back()(false); }, {"M1", "M2"}, 2, false, 0},
        {"the same meeting once more", [&] { s.choose(QStringLiteral("M2")); }, {"M1", "M2"}, 2, false, 0},
        {"an upcoming event", [&] {
             s.fakes.knownUpcoming = {QStringLiteral("E1")};
             s.chooseUpcoming(QStringLiteral("E1"));
         }, {"M1", "M2"}, 2, false, 0},
        {"back to the first meeting, asked again", [&] { s.choose(QStringLiteral("M1")); }, {"M1", "M2", "M1"}, 3, false, 0},
        {"the service says on", [&] { asks.back()(true); }, {"M1", "M2", "M1"}, 3, true, 1},
        {"another meeting once it is on", [&] { s.choose(QStringLiteral("M2")); }, {"M1", "M2", "M1", "M2"}, 3, true, 1},
    };
    for (const auto &step : steps) {
        step.act();
        EXPECT_EQ(backlinks, step.backlinks) << step.what;
        EXPECT_EQ(asks.size(), step.asks) << step.what;
        EXPECT_EQ(s->followUpOn(), step.on) << step.what;
        EXPECT_EQ(turned, step.turned) << step.what;
    }
}

// The series' activity pass starts with the listed meetings once set and each time an input
// outside the list moves; the overview names a series only while no meeting, recording or known
// upcoming event takes the detail.
TEST(MeetingsSelectionFollowers, TheActivityPassAndTheOverviewSeries)
{
    Followers s;
    s.listed = meetings({"M1", "M2"});
    std::vector<std::size_t> starts;
    s->setSeriesActivity([&](const std::vector<MeetingOut> &listed) { starts.push_back(listed.size()); });
    EXPECT_EQ(starts, std::vector<std::size_t>{2});
    s.listed = meetings({"M1"});
    s->seriesActivityInputsChanged();
    EXPECT_EQ(starts, (std::vector<std::size_t>{2, 1}));

    const int refreshes = s.fakes.seriesRefreshes;
    s.show(series(QStringLiteral("S1")), false);
    EXPECT_EQ(s->overviewSeries(), QStringLiteral("S1"));
    EXPECT_EQ(s.fakes.seriesRefreshes, refreshes + 1);
    ASSERT_FALSE(s.fakes.seriesScopes.empty());
    EXPECT_EQ(s.fakes.seriesScopes.back(), std::make_pair(std::optional<QString>(QStringLiteral("U1")), std::optional<QString>(QStringLiteral("S1"))));
    s.recording = true;
    EXPECT_EQ(s->overviewSeries(), std::nullopt);
    s.recording = false;
    s.fakes.knownUpcoming = {QStringLiteral("E1")};
    s.chooseUpcoming(QStringLiteral("E1"));
    EXPECT_EQ(s->overviewSeries(), std::nullopt);
    s.chooseUpcoming(QStringLiteral("E2"));   // an event the store does not hold leaves the overview
    EXPECT_EQ(s->overviewSeries(), QStringLiteral("S1"));
    s.choose(QStringLiteral("M1"));
    EXPECT_EQ(s->overviewSeries(), std::nullopt);
    s.show(series(QStringLiteral("S1")), true);
    EXPECT_EQ(s->overviewSeries(), std::nullopt) << "not in the archive";
    EXPECT_EQ(s.fakes.seriesRefreshes, refreshes + 1);
}

} // namespace ostrel::test
