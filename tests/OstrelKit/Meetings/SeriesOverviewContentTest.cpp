// A series page's lists: previous meetings, action items with this device's unsent creations,
// their order and detail texts, and the card's placeholder and failure texts.

#include "OstrelKit/Meetings/SeriesOverviewContent.h"
#include "OstrelKit/Server/ServerError.h"

#include <gtest/gtest.h>

using namespace ostrel;
namespace Content = SeriesOverviewContent;

namespace {

// Fixed instant, 2027-01-15 08:00:00 UTC, used as the clock by both the fixtures and the calls
// under test, so no expectation depends on the day the tests run.
const Date kOverviewNow = Date::fromUnixSeconds(1'800'000'000);

// `start` counts seconds from kOverviewNow, negative for the past. An omitted hasNotes stays
// unset, which is a different state from false.
MeetingOut seriesMeeting(const char *id, double start, const char *status, std::optional<bool> hasNotes = std::nullopt)
{
    MeetingOut m;
    m.id = QString::fromLatin1(id);
    m.startedAt = kOverviewNow.addingSeconds(start);
    m.status = MeetingStatus(QString::fromLatin1(status));
    m.hasNotes = hasNotes;
    return m;
}

// `due` counts seconds from kOverviewNow, and a null `meeting` leaves the item without one. The
// title repeats the id, so a test that wants to recognise one particular copy has to give it
// another title.
TaskOut item(const char *id, std::optional<double> due = std::nullopt, const char *meeting = nullptr, bool done = false)
{
    TaskOut t;
    t.id = QString::fromLatin1(id);
    t.title = t.id;
    if (due)
        t.dueAt = kOverviewNow.addingSeconds(*due);
    if (meeting)
        t.meetingID = QString::fromLatin1(meeting);
    t.done = done;
    return t;
}

QStringList idsOf(const std::vector<TaskOut> &tasks)
{
    QStringList out;
    for (const auto &t : tasks)
        out << t.id;
    return out;
}

} // namespace

TEST(SeriesOverviewContent, PreviousMeetingsAndActionItems)
{
    // "future" is complete but starts an hour from now, so it drops out. "noted" and "plain" start
    // together and neither is complete; the notes alone keep the first.
    const auto completed = Content::completedMeetings({seriesMeeting("done", -3600, "complete"), seriesMeeting("future", 3600, "complete"),
                                                       seriesMeeting("noted", -7200, "failed", true),
                                                       seriesMeeting("plain", -7200, "processing")},
                                                      kOverviewNow);
    ASSERT_EQ(completed.size(), 2u);
    EXPECT_EQ(completed[0].id, QStringLiteral("done"));
    EXPECT_EQ(completed[1].id, QStringLiteral("noted"));

    // The store's t2 is replaced by the pending creation; a pending task of an unrelated meeting
    // never shows, since only the series' meetings are asked about.
    QSet<QString> asked;
    // The pending t2 names the meeting "noted" while the stored t2 names m1, so the replacement
    // has to go by task id and not by meeting.
    TaskOut pending = item("t2", 100, "noted");
    pending.title = QStringLiteral("local copy");
    // The callback stands in for this device's unsent creations. It records the meeting ids it was
    // asked about, which are checked below, and answers with one replacement and one task unknown
    // to the store.
    const auto all = Content::allActionItems({item("t1", std::nullopt, "m1"), item("t2", 100, "m1"), item("t3", 50, "m1", true)},
                                             {QStringLiteral("m1")}, completed, [&](const QSet<QString> &meetings) {
                                                 asked = meetings;
                                                 return std::vector<TaskOut>{pending, item("t0", 10, "done")};
                                             });
    // The set joins the series' own m1 with the two completed meetings; the ids of "future" and
    // "plain" were already dropped.
    EXPECT_EQ(asked, (QSet<QString>{QStringLiteral("m1"), QStringLiteral("done"), QStringLiteral("noted")}));
    const auto open = Content::openActionItems(all);
    // t3 would come second with its due offset of 50 but is done. That leaves t0 at 10, t2 at 100
    // and t1, which has no due date.
    EXPECT_EQ(idsOf(open), (QStringList{"t0", "t2", "t1"})) << "done tasks drop; due first; none last";
    EXPECT_EQ(open[1].title, QStringLiteral("local copy"));

    // Ties by id as plain text, with and without a due date.
    EXPECT_EQ(idsOf(Content::openActionItems({item("b", 5), item("a", 5), item("d"), item("c")})), (QStringList{"a", "b", "c", "d"}));
}

TEST(SeriesOverviewContent, Texts)
{
    // Zone and locale are pinned, so what counts as today does not follow the machine. The item is
    // due 60 seconds after 08:00, still the same UTC day.
    const GregorianCalendar utc(QStringLiteral("UTC"), 1, QStringLiteral("en_US"));
    TaskOut t = item("t1", 60, "m1");
    EXPECT_EQ(Content::dueText(t, kOverviewNow, utc), QStringLiteral("Due Today"));
    EXPECT_FALSE(Content::dueText(item("t2"), kOverviewNow, utc));
    // The item has a meeting id but no meeting title yet, so the series title passed in fills the
    // gap. Once the item has its own title, that one wins.
    EXPECT_EQ(Content::meetingLinkText(t, QStringLiteral("Weekly sync"), utc), QStringLiteral("Meeting · Weekly sync"));
    t.meetingTitle = QStringLiteral("Kick-off");
    EXPECT_EQ(Content::meetingLinkText(t, QStringLiteral("Weekly sync"), utc), QStringLiteral("Meeting · Kick-off"));
    // Without a meeting id there is no link text, even though a title was offered.
    EXPECT_FALSE(Content::meetingLinkText(item("t3"), QStringLiteral("Weekly sync"), utc));

    // While the second argument is true the loading text shows, even with the third true as well.
    // With only the third true nothing shows, and neither does it in the case where the first is
    // true.
    EXPECT_EQ(Content::placeholder(false, true, true), QStringLiteral("Loading action items…"));
    EXPECT_EQ(Content::placeholder(false, false, false), QStringLiteral("No open action items"));
    EXPECT_FALSE(Content::placeholder(false, false, true)) << "the error block speaks instead";
    EXPECT_FALSE(Content::placeholder(true, true, false));
    // A connectivity failure says that saved items are on show; a server reply of 500 asks for
    // another try instead.
    EXPECT_EQ(Content::errorText(std::make_exception_ptr(ServerError::connectivity(nullptr))),
              QStringLiteral("Showing saved action items. Changes sync when you're online."));
    EXPECT_EQ(Content::errorText(std::make_exception_ptr(ServerError::http(500, {}))), QStringLiteral("Couldn't update action items. Try again."));
}
