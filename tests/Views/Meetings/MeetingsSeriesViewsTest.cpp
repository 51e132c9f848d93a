#include "Ostrel/Meetings/MeetingsSeriesViews.h"

#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Meetings/MeetingRecurringTimelineList.h"
#include "Ostrel/Meetings/MeetingsSection.h"
#include "Ostrel/Window/WindowState.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/UserDefaults.h"

#include "tests/Views/Meetings/MeetingsSectionBed.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

using namespace ostrel;

namespace {

MeetingOut seriesMeeting(const QString &id, const QString &series, double startedAt)
{
    MeetingOut m;
    m.id = id;
    m.title = QStringLiteral("Weekly ") + id;
    m.status = MeetingStatus(QStringLiteral("complete"));
    m.startedAt = Date(startedAt);
    m.seriesID = series;
    return m;
}

const QString kViewsSeries = QStringLiteral("5d5c1f9e-2a4b-4c7d-9e1f-3a2b1c0d9e8f");

// The series views over a signed-out section and a timeline list of their own, without the
// occurrence stores or the series' action items; what they ask of the page is recorded.
struct SeriesViewsBed : test::MeetingsSectionBed {
    MeetingRecurringTimelineList timeline{GregorianCalendar::current()};
    int listHidden = 0;
    int focused = 0;
    QStringList known{QStringLiteral("M1")};
    std::vector<QSet<QString>> asked;
    CollectionSelectionState selection;
    std::unique_ptr<MeetingsSeriesViews> views;

    SeriesViewsBed() : MeetingsSectionBed(false)
    {
        MeetingsSeriesViews::Services services;
        services.now = [] { return Date(800000000); };
        MeetingsSeriesViews::Page page;
        page.currentMeeting = [] { return std::optional<QString>(); };
        page.knowsMeeting = [this](const QString &id) { return known.contains(id); };
        page.rowCommands = [this](const QSet<QString> &rowIDs) {
            asked.push_back(rowIDs);
            Command copy;
            copy.id = QStringLiteral("copy");
            return std::vector<Command>{copy};
        };
        page.rowSelection = [this]() -> const CollectionSelectionState & { return selection; };
        page.clearRowSelection = [] {};
        page.focusList = [this] { ++focused; };
        page.hideList = [this] { ++listHidden; };
        page.seriesTitle = [](const QString &) { return std::optional<QString>(QStringLiteral("Weekly")); };
        page.sortRaw = [] { return QStringLiteral("newest"); };
        page.renderList = [] {};
        page.renderDetail = [] {};
        views = std::make_unique<MeetingsSeriesViews>(*section, std::move(services), std::move(page), timeline, GregorianCalendar::current());
        timeline.resize(300, 600);
        timeline.show();
    }
};

} // namespace

// Only a series' collection puts its timeline in the plain list's place; without the series' action
// items there is no overview and without the stores no occurrence of its own.
TEST(MeetingsSeriesViews, OnlyASeriesShowsItsTimelineInThePlainListsPlace)
{
    SeriesViewsBed b;
    EXPECT_EQ(b.views->makeOverview(&b.timeline), nullptr);
    EXPECT_EQ(b.views->upcomingOccurrences(), nullptr);
    EXPECT_FALSE(b.views->renderTimeline()) << "all meetings";
    EXPECT_TRUE(b.timeline.isHidden());
    EXPECT_EQ(b.listHidden, 0);

    MeetingsCollection series;
    series.kind = MeetingsCollection::Kind::series;
    series.id = kViewsSeries;
    b.section->setMeetingCollection(series, false);
    b.section->setMeetings({seriesMeeting(QStringLiteral("M1"), kViewsSeries, 800000000 - 86400 * 7),
                            seriesMeeting(QStringLiteral("M2"), kViewsSeries, 800000000 - 86400 * 14)});
    ASSERT_TRUE(b.views->renderTimeline());
    EXPECT_EQ(b.listHidden, 1);
    EXPECT_FALSE(b.timeline.isHidden());
    auto place = b.state->meetingsPlace();
    place.upcoming = QStringLiteral("event-1");
    EXPECT_EQ(b.views->occurrence(place), std::nullopt);

    MeetingsCollection archived = series;
    b.section->setMeetingCollection(archived, true);
    EXPECT_FALSE(b.views->renderTimeline()) << "the archive lists plainly";
    EXPECT_TRUE(b.timeline.isHidden());
}

// A saved meeting's row in the timeline offers the page's commands only while the page knows the
// meeting; its tap hands the keys to the list.
TEST(MeetingsSeriesViews, ASavedRowsMenuAsksThePageOnlyForAMeetingItKnows)
{
    SeriesViewsBed b;
    MeetingsCollection series;
    series.kind = MeetingsCollection::Kind::series;
    series.id = kViewsSeries;
    b.section->setMeetingCollection(series, false);
    b.section->setMeetings({seriesMeeting(QStringLiteral("M1"), kViewsSeries, 800000000 - 86400 * 7),
                            seriesMeeting(QStringLiteral("M2"), kViewsSeries, 800000000 - 86400 * 14)});
    ASSERT_TRUE(b.views->renderTimeline());
    QCoreApplication::processEvents();
    QWidget *known = b.timeline.findChild<QWidget *>(QStringLiteral("meeting:M1"));
    QWidget *gone = b.timeline.findChild<QWidget *>(QStringLiteral("meeting:M2"));
    ASSERT_TRUE(known && gone);
    auto *knownMenu = known->findChild<ListSelectionContextMenu *>();
    auto *goneMenu = gone->findChild<ListSelectionContextMenu *>();
    ASSERT_TRUE(knownMenu && goneMenu);
    EXPECT_EQ(knownMenu->commands().size(), 1u);
    ASSERT_EQ(b.asked.size(), 1u);
    EXPECT_EQ(b.asked.front(), QSet<QString>{QStringLiteral("meeting:M1")});
    EXPECT_TRUE(goneMenu->commands().empty());
    EXPECT_EQ(b.asked.size(), 1u) << "not asked for a meeting the page no longer knows";
    knownMenu->prepare();
    EXPECT_EQ(b.focused, 1);
}
