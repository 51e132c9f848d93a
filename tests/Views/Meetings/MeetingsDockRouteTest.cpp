#include "Ostrel/Meetings/MeetingsDockRoute.h"

#include "Ostrel/Meetings/MeetingDetailModel.h"
#include "Ostrel/Meetings/MeetingQuestionDock.h"
#include "Ostrel/Meetings/MeetingsSection.h"
#include "Ostrel/Window/WindowState.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Meetings/MeetingChatStore.h"

#include "tests/Views/Meetings/MeetingsSectionBed.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

using namespace ostrel;

namespace {

const QString kRouteSeries = QStringLiteral("7a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
const QString kRouteCited = QStringLiteral("8b2c3d4e-5f6a-4b7c-9d8e-0f1a2b3c4d5e");

// The route over a signed-in section showing a series' own page, a detail model that reads
// nothing and a signed-out chat, so nothing is stored.
struct RouteBed : test::MeetingsSectionBed {
    MeetingChatArchive chats{QString(), [] { return std::optional<QString>(); }};
    MeetingDetailModel detail{MeetingDetailModel::Services{}};
    MeetingChatStore chat{chats};
    std::unique_ptr<MeetingQuestionDock> dock;
    bool selected = false;
    std::unique_ptr<MeetingsDockRoute> route;

    RouteBed() : MeetingsSectionBed(true)
    {
        MeetingsCollection series;
        series.kind = MeetingsCollection::Kind::series;
        series.id = kRouteSeries;
        section->setMeetingCollection(series, false);
        section->setMode(MeetingsSection::DetailMode::meeting);
        dock = std::make_unique<MeetingQuestionDock>(chat, MeetingQuestionDock::Actions{});
        MeetingsDockRoute::Page page;
        page.rowsSelected = [this] { return selected; };
        page.meetingOut = [](const QString &) { return std::optional<MeetingOut>(); };
        page.listTitle = [] { return QStringLiteral("Weekly sync"); };
        route = std::make_unique<MeetingsDockRoute>(*section, detail, chat, *dock, std::move(page));
    }
};

} // namespace

// On a series' own page the dock asks about the series under the list's title; the bulk
// selection takes the dock away.
TEST(MeetingsDockRoute, ASeriesPageAsksAboutTheSeriesUntilRowsAreSelected)
{
    RouteBed b;
    const std::optional<MeetingsDockSpec> spec = b.route->spec();
    ASSERT_TRUE(spec.has_value());
    EXPECT_TRUE(spec->meetingID.isEmpty());
    EXPECT_EQ(spec->seriesID, std::optional<QString>(kRouteSeries));
    EXPECT_EQ(spec->title, QStringLiteral("Weekly sync"));
    EXPECT_FALSE(spec->canReturnToAnswer);
    b.selected = true;
    EXPECT_EQ(b.route->spec(), std::nullopt);
}

// A cited source opens its meeting with the way back to the series' page; taking it returns
// there and forgets the detour.
TEST(MeetingsDockRoute, ACitedSourceOpensItsMeetingAndTheWayBackReturnsToTheSeriesPage)
{
    RouteBed b;
    SeriesSource source;
    source.meetingID = kRouteCited;
    source.meetingTitle = QStringLiteral("Planning");
    b.route->openSource(source);
    ASSERT_TRUE(b.section->pendingSeriesSource().has_value());
    EXPECT_EQ(b.section->pendingSeriesSource()->meetingID, kRouteCited);
    EXPECT_EQ(b.state->meetingsPlace().meeting, std::optional<QString>(kRouteCited));
    ASSERT_TRUE(b.section->questionSourceOrigin().has_value());
    EXPECT_EQ(b.section->questionSourceOrigin()->seriesID, kRouteSeries);
    EXPECT_EQ(b.section->questionSourceOrigin()->meetingID, std::nullopt) << "read on the series' page";
    const std::optional<MeetingsDockSpec> away = b.route->spec();
    ASSERT_TRUE(away.has_value());
    EXPECT_TRUE(away->canReturnToAnswer);
    EXPECT_EQ(away->seriesID, std::optional<QString>(kRouteSeries));

    b.route->returnToAnswer();
    EXPECT_FALSE(b.section->questionSourceOrigin().has_value());
    EXPECT_FALSE(b.section->pendingSeriesSource().has_value());
    EXPECT_EQ(b.state->meetingsPlace().meeting, std::nullopt);
    EXPECT_TRUE(b.section->questionScopeSeries());
}

// A detour ended before its meeting's content came leaves no cited source behind to land on a
// later visit; one that goes on keeps it.
TEST(MeetingsDockRoute, EndingADetourForgetsTheSourceOnItsWay)
{
    const QString other = QStringLiteral("9c3d4e5f-6a7b-4c8d-0e9f-1a2b3c4d5e6f");
    enum class End { stay, otherMeeting, noMeeting, collection };
    for (const End end : {End::stay, End::otherMeeting, End::noMeeting, End::collection}) {
        SCOPED_TRACE(static_cast<int>(end));
        RouteBed b;
        SeriesSource source;
        source.meetingID = kRouteCited;
        source.meetingTitle = QStringLiteral("Planning");
        b.route->openSource(source);
        ASSERT_TRUE(b.section->pendingSeriesSource().has_value());
        switch (end) {
        case End::stay:
            b.section->showMeeting(kRouteCited);
            break;
        case End::otherMeeting:
            b.section->showMeeting(other);
            break;
        case End::noMeeting:
            b.section->resetMeetingSelection();
            break;
        case End::collection:
            b.section->setMeetingCollection(MeetingsCollection{}, false);
            break;
        }
        const bool goesOn = end == End::stay;
        EXPECT_EQ(b.section->questionSourceOrigin().has_value(), goesOn);
        EXPECT_EQ(b.section->pendingSeriesSource().has_value(), goesOn);
        // Coming back to the cited meeting is a plain visit now.
        b.section->showMeeting(kRouteCited);
        EXPECT_EQ(b.section->pendingSeriesSource().has_value(), goesOn);
    }
}
