#include "Ostrel/Meetings/MeetingOrganizerActivity.h"
#include "OstrelKit/Models/APIDate.h"

#include "tests/support/TempFolder.h"

#include <QtCore/QSemaphore>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <atomic>

namespace ostrel::test {
namespace {

using Activity = MeetingOrganizerActivity;

const QString kSeries = QStringLiteral("6f1c2d3e-4a5b-4c6d-8e7f-001122334455");

Date at(const char *text)
{
    return *APIDate::parse(QString::fromLatin1(text));
}

MeetingOut meeting(const char *id, std::optional<QString> series, const char *started,
                   std::optional<QString> initial = std::nullopt, std::optional<QString> notes = std::nullopt)
{
    MeetingOut m;
    m.id = QString::fromLatin1(id);
    m.seriesID = std::move(series);
    m.startedAt = at(started);
    m.personalNotesInitialVersion = std::move(initial);
    m.notesUpdatedAt = std::move(notes);
    return m;
}

TEST(MeetingOrganizerActivity, SeriesDatesComeFromTheirMeetings)
{
    const QString remote = Activity::remoteKey(kSeries);
    MeetingOut archived = meeting("z", kSeries, "2030-01-01T00:00:00Z");
    archived.archived = true;
    const std::vector<MeetingOut> meetings{
        // Upper-case series id, an initial version that does not parse: started counts.
        meeting("a", kSeries.toUpper(), "2026-01-01T09:00:00Z", QStringLiteral("not a date"), QStringLiteral("2026-01-03T09:00:00Z")),
        meeting("b", kSeries, "2026-01-02T09:00:00Z", QStringLiteral("2026-01-02T10:00:00Z")),
        meeting("c", std::nullopt, "2026-02-01T09:00:00Z"),   // neither series nor link
        meeting("d", QStringLiteral("not-a-uuid"), "2026-03-01T09:00:00Z"),
        archived,
    };
    const Activity::LocalLinks links{{QStringLiteral("b"), QStringLiteral("desk-1")}};
    const std::map<QString, Date> content{{QStringLiteral("b"), at("2026-01-05T08:00:00Z")}};

    const Activity::DateMap dates = Activity::seriesDates(meetings, links, content);
    ASSERT_EQ(dates.size(), 2u);
    EXPECT_EQ(remote, QStringLiteral("remote:6f1c2d3e-4a5b-4c6d-8e7f-001122334455"));
    ASSERT_TRUE(dates.count(remote));
    EXPECT_EQ(dates.at(remote).created, at("2026-01-02T10:00:00Z"));   // the later of the two meetings
    EXPECT_EQ(dates.at(remote).updated, at("2026-01-05T08:00:00Z"));   // b's content beats a's notes
    const Activity::Dates local = dates.at(QStringLiteral("local:desk-1"));
    EXPECT_EQ(local.created, at("2026-01-02T10:00:00Z"));
    EXPECT_EQ(local.updated, at("2026-01-05T08:00:00Z"));

    EXPECT_EQ(Activity::latestDate(QStringLiteral("2026-01-01T00:00:00Z"), QStringLiteral("bad")), at("2026-01-01T00:00:00Z"));
    EXPECT_FALSE(Activity::latestDate(std::nullopt, QStringLiteral("bad")));
}

struct Bed {
    TempFolder folder;
    ReadCache cache{folder.file(QStringLiteral("read-cache"))};
    std::optional<QString> scope = QStringLiteral("acct-1");
    std::optional<QString> user = QStringLiteral("u1");
    std::atomic<int> linkRuns{0};
    // While held, the links wait on the pool, so a pass is surely running when a test changes
    // something under it (an idle pool can finish before the pass first waits).
    std::atomic<bool> holdLinks{false};
    QSemaphore linkGate;

    Activity::Environment environment()
    {
        Activity::Environment e;
        e.cache = &cache;
        e.accountUserID = [this] { return user; };
        e.accountEmail = [] { return std::optional<QString>(QStringLiteral("a@example.com")); };
        e.serverURL = [] { return QStringLiteral("http://127.0.0.1:1"); };
        e.currentScope = [this] { return scope; };
        e.localLinks = [this](std::vector<UpcomingEvent>, QString, std::optional<QString>) {
            if (holdLinks)
                linkGate.acquire();
            ++linkRuns;
            return Activity::LocalLinks{{QStringLiteral("m1"), QStringLiteral("desk")}};
        };
        return e;
    }

    Activity::Input input(OrganizerSort sort, std::vector<MeetingOut> meetings, bool withEvent = false)
    {
        Activity::Input in;
        in.scope = scope;
        in.contentRevision = cache.revision(ReadCache::Kind::meetingContent);
        in.meetings = std::move(meetings);
        if (withEvent) {
            UpcomingEvent event;
            event.uid = QStringLiteral("e1");
            in.events.push_back(event);
        }
        in.sort = sort;
        return in;
    }
};

bool settled(const Activity &activity)
{
    return QTest::qWaitFor([&] { return !activity.running(); }, 5000);
}

TEST(MeetingOrganizerActivity, PassesReadContentOnceAndFollowLiveChanges)
{
    Bed bed;
    Activity activity(bed.environment());
    const QString remote = Activity::remoteKey(kSeries);
    std::vector<MeetingOut> meetings{meeting("m1", kSeries, "2026-01-01T09:00:00Z")};
    for (int i = 0; i < 20; ++i)   // enough meetings for the pass to give way in between
        meetings.push_back(meeting(QStringLiteral("x%1").arg(i).toLatin1().constData(), kSeries, "2025-01-01T09:00:00Z"));
    bed.cache.write(R"({"notes_updated_at":"2026-01-04T09:00:00Z","other":1})", ReadCache::Kind::meetingContent, QStringLiteral("m1"));

    // Sorts without dates run nothing.
    activity.update(bed.input(OrganizerSort::custom, meetings));
    EXPECT_FALSE(activity.running());
    EXPECT_TRUE(activity.dates().empty());

    int changes = 0;
    QObject::connect(&activity, &Activity::datesChanged, [&] { ++changes; });
    activity.update(bed.input(OrganizerSort::updated, meetings, true));
    ASSERT_TRUE(settled(activity));
    EXPECT_EQ(activity.dates().at(remote).updated, at("2026-01-04T09:00:00Z"));
    EXPECT_EQ(activity.dates().at(QStringLiteral("local:desk")).updated, at("2026-01-04T09:00:00Z"));
    EXPECT_EQ(changes, 1);

    // A live change of the notes raises the date at once, though the cached content is older.
    Activity::Input live = bed.input(OrganizerSort::updated, meetings, true);
    live.content = Activity::ContentUpdate{QStringLiteral("m1"), std::nullopt, QStringLiteral("2026-02-01T09:00:00Z")};
    activity.update(live);
    ASSERT_TRUE(settled(activity));
    EXPECT_EQ(activity.dates().at(remote).updated, at("2026-02-01T09:00:00Z"));
    EXPECT_EQ(bed.linkRuns.load(), 1);   // same meetings and events: the links are kept

    // A content entry without either date removes the meeting's content date.
    bed.cache.write(R"({"title":"x"})", ReadCache::Kind::meetingContent, QStringLiteral("m1"));
    activity.update(bed.input(OrganizerSort::updated, meetings, true));
    ASSERT_TRUE(settled(activity));
    EXPECT_EQ(activity.dates().at(remote).updated, at("2026-01-01T09:00:00Z"));

    // Stopped and shown again with the same input: a new pass runs.
    activity.stop();
    const int before = changes;
    bed.cache.write(R"({"personal_notes_updated_at":"2026-03-01T09:00:00Z"})", ReadCache::Kind::meetingContent, QStringLiteral("m1"));
    activity.update(bed.input(OrganizerSort::updated, meetings, true));
    EXPECT_TRUE(activity.running());
    ASSERT_TRUE(settled(activity));
    EXPECT_EQ(activity.dates().at(remote).updated, at("2026-03-01T09:00:00Z"));
    EXPECT_EQ(changes, before + 1);
}

TEST(MeetingOrganizerActivity, AccountChangesAndSupersededPassesWriteNothingStale)
{
    Bed bed;
    Activity activity(bed.environment());
    const QString remote = Activity::remoteKey(kSeries);
    const std::vector<MeetingOut> first{meeting("m1", kSeries, "2026-01-01T09:00:00Z")};
    activity.update(bed.input(OrganizerSort::created, first));
    ASSERT_TRUE(settled(activity));
    ASSERT_EQ(activity.dates().size(), 1u);

    // A pass overtaken by a newer input leaves only the newer one's result.
    const std::vector<MeetingOut> second{meeting("m2", kSeries, "2026-05-01T09:00:00Z")};
    bed.holdLinks = true;
    int runs = bed.linkRuns;
    activity.update(bed.input(OrganizerSort::created, first, true));
    activity.update(bed.input(OrganizerSort::created, second));
    ASSERT_TRUE(settled(activity));
    bed.linkGate.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.linkRuns > runs; }, 5000));
    QTest::qWait(50);   // the overtaken pass comes back from the pool
    bed.holdLinks = false;
    EXPECT_EQ(activity.dates().at(remote).created, at("2026-05-01T09:00:00Z"));

    // Another account: the old dates go before its pass; signed out the result is empty.
    bed.scope = QStringLiteral("acct-2");
    activity.update(bed.input(OrganizerSort::created, {}));
    EXPECT_TRUE(activity.dates().empty());
    ASSERT_TRUE(settled(activity));
    bed.user.reset();
    activity.update(bed.input(OrganizerSort::updated, second));
    EXPECT_FALSE(activity.running());
    EXPECT_TRUE(activity.dates().empty());

    // The scope changing under a running pass drops its result.
    bed.user = QStringLiteral("u1");
    bed.holdLinks = true;
    runs = bed.linkRuns;
    activity.update(bed.input(OrganizerSort::created, second, true));
    ASSERT_TRUE(activity.running());
    bed.scope = QStringLiteral("acct-3");
    bed.linkGate.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.linkRuns > runs; }, 5000));
    QTest::qWait(50);   // the pass comes back from the pool
    EXPECT_TRUE(activity.dates().empty());
    bed.holdLinks = false;

    Activity preview(bed.environment(), Activity::DateMap{{remote, {at("2026-01-01T00:00:00Z"), at("2026-01-02T00:00:00Z")}}});
    preview.update(bed.input(OrganizerSort::created, second));
    EXPECT_EQ(preview.dates().at(remote).created, at("2026-01-01T00:00:00Z"));
}

} // namespace
} // namespace ostrel::test
