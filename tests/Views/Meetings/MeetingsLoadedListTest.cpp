// The meetings list and its reloads, over a window state of its own.

#include "Ostrel/Meetings/MeetingsLoadedList.h"

#include "tests/Views/Shell/MeetingsSectionTestBed.h"

namespace ostrel::test {

using namespace meetings_section_bed;

namespace {

// The list, moved between collections as the section moves it.
struct List {
    TempFolder folder;
    UserDefaults defaults{folder.file(QStringLiteral("defaults.json"))};
    Fakes fakes;
    std::unique_ptr<WindowState> state;
    MeetingsSectionServices services = fakes.services();
    // The clock the "has started" rule reads.
    Date clock{820000000.0};
    std::vector<std::optional<QString>> seriesScopes;
    std::unique_ptr<MeetingsLoadedList> list;

    List()
    {
        WindowState::Environment env;
        env.signedIn = [this] { return fakes.signedIn; };
        services.now = [this] { return clock; };
        env.defaults = &defaults;
        state = std::make_unique<WindowState>(env);
        state->contentShown();
        MeetingsLoadedList::Host host;
        host.notify = [] {};
        host.setSeriesScope = [this](std::optional<QString>, std::optional<QString> series) { seriesScopes.push_back(series); };
        host.showMeeting = [](const QString &) {};
        list = std::make_unique<MeetingsLoadedList>(*state, services, std::move(host));
    }
    MeetingsLoadedList *operator->() { return list.get(); }
    std::optional<QString> selection() const { return state->meetingsPlace().meeting; }
    void show(const Collection &collection, bool archived)
    {
        auto place = state->meetingsPlace();
        place.collection = collection;
        place.archived = archived;
        place.meeting.reset();
        place.upcoming.reset();
        state->setMeetingsPlace(place);
        list->clearForCollection();
        list->reload();
    }
    void chooseUpcoming(const QString &eventID)
    {
        auto place = state->meetingsPlace();
        place.meeting.reset();
        place.upcoming = eventID;
        state->setMeetingsPlace(place);
    }
    // The first read of a shown window, answered with these pages.
    void settleFirstLoad(std::vector<MeetingOut> pages = {})
    {
        list->reload();
        while (!fakes.historyRefreshes.empty())
            fakes.answerHistory(pages);
    }
};

} // namespace

TEST(MeetingsLoadedList, ReloadPicksItsSourceAndWarmStarts)
{
    List s;
    s.settleFirstLoad();

    // The upcoming list: emptied, no request.
    s.show(kUpcoming, false);
    EXPECT_TRUE(s->meetings().empty());
    EXPECT_TRUE(s->hasLoadedMeetings());
    EXPECT_TRUE(s.fakes.historyRefreshes.empty());
    EXPECT_TRUE(s.fakes.queries.empty());
    // Archived upcoming asks the service for the archive.
    s.show(kUpcoming, true);
    ASSERT_EQ(s.fakes.queries.size(), 1u);
    EXPECT_EQ(s.fakes.queries.front().first, (MeetingsSection::MeetingsQuery{std::nullopt, true, std::nullopt}));
    s.fakes.queries.front().second(meetings({"A1"}), {});
    s.fakes.queries.clear();
    EXPECT_FALSE(s->canLoadMore());

    // The cached full list fills a page at 100 meetings; the archive never pages from cache.
    struct Case {
        bool archived;
        int count;
        bool canLoadMore;
    };
    for (const Case c : {Case{false, 100, true}, Case{false, 99, false}, Case{true, 150, false}}) {
        SCOPED_TRACE(c.count);
        std::vector<MeetingOut> list;
        for (int i = 0; i < c.count; ++i)
            list.push_back(meeting(QStringLiteral("C%1").arg(i)));
        s.fakes.listCache[c.archived ? QStringLiteral("archived") : QStringLiteral("all")] = list;
        s.show(series(QStringLiteral("tmp")), false);
        s.show(kAll, c.archived);
        EXPECT_EQ(int(s->meetings().size()), c.count);
        EXPECT_EQ(s->canLoadMore(), c.canLoadMore);
        s.fakes.queries.clear();
        s.fakes.historyRefreshes.clear();
    }

    // A search asks the service with the series of a series collection.
    s.show(series(QStringLiteral("S1")), false);
    EXPECT_EQ(s.seriesScopes.back(), QStringLiteral("S1")) << "the series store follows the shown series";
    s.fakes.historyRefreshes.clear();
    s->setSearchText(QStringLiteral("plan"));
    s->reload();
    ASSERT_EQ(s.fakes.queries.size(), 1u);
    EXPECT_EQ(s.fakes.queries.front().first,
              (MeetingsSection::MeetingsQuery{QStringLiteral("plan"), false, QStringLiteral("S1")}));
    s.fakes.queries.front().second(meetings({"P1", "P2"}), {});
    EXPECT_EQ(s->meetings().size(), 2u);
    EXPECT_FALSE(s->canLoadMore());
    EXPECT_FALSE(s.selection()) << "nothing is selected for the user outside all meetings";
}

TEST(MeetingsLoadedList, OnlyTheNewestReloadApplies)
{
    List s;
    s.settleFirstLoad();
    // The history refresh of a collection left meanwhile lands nowhere, but counts as loaded.
    s.show(series(QStringLiteral("S1")), false);
    s.show(series(QStringLiteral("S2")), false);
    ASSERT_EQ(s.fakes.historyRefreshes.size(), 2u);
    s.fakes.answerHistory(meetings({"OLD"}));
    EXPECT_TRUE(s->meetings().empty());
    EXPECT_TRUE(s->hasLoadedMeetings());
    s.fakes.answerHistory(meetings({"NEW"}));
    ASSERT_EQ(s->meetings().size(), 1u);
    EXPECT_EQ(s->meetings().front().id, QStringLiteral("NEW"));

    // A search typed while its query runs: the success is dropped, a failure still shows.
    s->setSearchText(QStringLiteral("a"));
    s->reload();
    s->setSearchText(QStringLiteral("ab"));
    s.fakes.queries.front().second(meetings({"Q"}), {});
    EXPECT_EQ(s->meetings().front().id, QStringLiteral("NEW"));
    s->setSearchText(QStringLiteral("a"));
    s->reload();
    s->setSearchText(QStringLiteral("ab"));
    s.fakes.queries.back().second({}, failure("The service is down"));
    EXPECT_EQ(s->loadError(), QStringLiteral("The service is down"));

    // A reload from before an account change changes nothing.
    s->reload();
    auto late = s.fakes.queries.back().second;
    s.state->accountChanged();
    s->resetForAccount();
    late({}, failure("late"));
    EXPECT_FALSE(s->loadError());
}

TEST(MeetingsLoadedList, ReloadFailuresKeepAListShownOffline)
{
    List s;
    s.settleFirstLoad();
    const auto offline = std::make_exception_ptr(ServerError::connectivity(nullptr, QStringLiteral("offline")));
    struct Case {
        const char *name;
        std::exception_ptr error;
        std::vector<MeetingOut> shown;
        bool errorShown;
    };
    const std::vector<Case> cases = {
        {"offline, list shown", offline, meetings({"M1"}), false},
        {"offline, empty list", offline, {}, true},
        {"cancelled", std::make_exception_ptr(CancelledError()), {}, false},
        {"other failure", failure("Bad answer"), meetings({"M1"}), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        s.show(kAll, true);
        s.fakes.queries.clear();
        s->setMeetings(c.shown);
        s->setSearchText(QStringLiteral("x"));
        s->reload();
        ASSERT_EQ(s.fakes.queries.size(), 1u);
        s.fakes.queries.front().second({}, c.error);
        EXPECT_EQ(s->loadError().has_value(), c.errorShown);
        EXPECT_EQ(s->meetings().size(), c.shown.size());
        EXPECT_TRUE(s->hasLoadedMeetings());
        s.show(kAll, false);
        s.fakes.historyRefreshes.clear();
    }

    // Signed out: the recovery rows refresh, the error and the loaded flag stay.
    s.show(kAll, true);
    s.fakes.queries.back().second({}, failure("Bad answer"));
    s.fakes.queries.clear();
    s.fakes.recoveries = {QStringLiteral("J1")};
    s.fakes.signedIn = false;
    s->reload();
    EXPECT_EQ(s->recoveryJobs(), QStringList{QStringLiteral("J1")});
    EXPECT_EQ(s->loadError(), QStringLiteral("Bad answer"));
    EXPECT_TRUE(s->hasLoadedMeetings());
    EXPECT_TRUE(s.fakes.queries.empty());
    EXPECT_TRUE(s.fakes.historyRefreshes.empty());
}

TEST(MeetingsLoadedList, TheFirstMeetingIsSelectedWithinTheCurrentHistoryEntry)
{
    List s;
    const auto entries = s.state->history().stack().size();
    s.settleFirstLoad(meetings({"M7", "M8"}));
    EXPECT_EQ(s.selection(), QStringLiteral("M7"));
    EXPECT_EQ(s.state->history().stack().size(), entries);
    EXPECT_EQ(s.state->history().current()->meeting, QStringLiteral("M7"));
    // The first meeting the list shows: a live one or one not yet started is passed over.
    {
        List later;
        std::vector<MeetingOut> loaded = meetings({"L1", "F1", "M3"});
        loaded[0].status = MeetingStatus(QStringLiteral("live"));
        loaded[1].startedAt = later.clock.addingSeconds(1);
        later.settleFirstLoad(loaded);
        EXPECT_EQ(later.selection(), QStringLiteral("M3"));
    }
    // With an upcoming event chosen nothing is selected automatically.
    s.chooseUpcoming(QStringLiteral("E1"));
    s->reload();
    s.fakes.answerHistory(meetings({"M7"}));
    EXPECT_FALSE(s.selection());
}

// The saved meeting is looked for only in a list that holds meetings: an empty warm start (a
// cached empty list, an empty store) waits for the fresh one.
TEST(MeetingsLoadedList, TheSavedMeetingWaitsForAListWithMeetings)
{
    struct Case {
        const char *name;
        std::vector<MeetingOut> cached;
        std::vector<MeetingOut> warmStore;
    };
    const std::vector<Case> cases{
        {"an empty cached list", {}, {}},
        {"a warm store without it", {}, meetings({"M1"})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        List s;
        LastLocation location;
        location.section = QStringLiteral("meetings");
        location.meeting = QStringLiteral("M2");
        location.meetingCollection = QStringLiteral("all");
        s.defaults.set(QStringLiteral("lastLocation"), QString::fromUtf8(location.toJson()));
        s.state->restoreLastLocation();
        ASSERT_TRUE(s.state->awaitingMeetingRestore());
        s.fakes.listCache[QStringLiteral("all")] = c.cached;
        s.fakes.history = {c.warmStore, false, {}};
        s->reload();
        EXPECT_TRUE(s.state->awaitingMeetingRestore()) << "nothing fresh has come yet";
        s.fakes.answerHistory(meetings({"M1", "M2"}));
        EXPECT_EQ(s.selection(), QStringLiteral("M2"));
    }
}

} // namespace ostrel::test
