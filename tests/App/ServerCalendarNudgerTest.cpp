// The nudger for the service's calendars against a fake clock, account and service.

#include "Ostrel/App/ServerCalendarNudger.h"
#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Support/MeetingNudgeRecords.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace ostrel::app::test {
namespace {

// What the calendar log said while alive.
struct CalendarLog {
    static inline QStringList *lines = nullptr;
    QStringList said;
    QtMessageHandler previous;
    CalendarLog()
    {
        lines = &said;
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &text) {
            if (lines && context.category && QLatin1String(context.category).endsWith(QLatin1String(".calendar")))
                lines->append(text);
        });
    }
    ~CalendarLog()
    {
        qInstallMessageHandler(previous);
        lines = nullptr;
    }
};

struct NudgerScript {
    ostrel::test::TempFolder temp;
    UserDefaults defaults{temp.file(QStringLiteral("defaults.json"))};
    std::optional<QString> scope = QStringLiteral("acct");
    bool reminders = true;
    bool foreground = false;
    Date now = Date::fromUnixSeconds(1781000000);
    std::vector<UpcomingEvent> served;
    bool failing = false;
    bool cancelling = false;
    // Runs while a read is on its way (the caller gives up, say).
    std::function<void()> whileReading;
    int reads = 0;
    QStringList raised;
    std::unique_ptr<ServerCalendarNudger> nudger;

    NudgerScript()
    {
        ServerCalendarNudger::Providers p;
        p.scope = [this] { return scope; };
        p.reminders = [this] { return reminders; };
        p.foreground = [this] { return foreground; };
        p.clock = [this] { return now; };
        p.fetch = [this](CancellationToken) -> QCoro::Task<std::vector<UpcomingEvent>> {
            ++reads;
            if (whileReading)
                whileReading();
            if (failing)
                throw std::runtime_error("offline");
            if (cancelling)
                throw CancelledError();
            co_return std::vector<UpcomingEvent>(served); // a copy: the list is served again

        };
        p.raise = [this](const QString &title, const std::optional<QString> &time, const QString &id) {
            raised << title + "|" + (time ? QStringLiteral("time") : QStringLiteral("none")) + "|" + id;
        };
        p.defaults = &defaults;
        nudger = std::make_unique<ServerCalendarNudger>(std::move(p));
    }
    UpcomingEvent event(const char *id, double startOffset, bool allDay = false)
    {
        UpcomingEvent e;
        e.uid = QString::fromLatin1(id);
        e.title = QStringLiteral("Meeting %1").arg(QString::fromLatin1(id));
        e.startsAt = now.addingSeconds(startOffset);
        e.endsAt = e.startsAt.addingSeconds(1800);
        e.isAllDay = allDay;
        return e;
    }
    void tick(double seconds, bool force = false)
    {
        now = now.addingSeconds(seconds);
        runTask(nudger->refresh(force));
    }
};

TEST(ServerCalendarNudger, NudgesOnceInTheFirstMinuteUnlessAnotherSourceDid)
{
    NudgerScript s;
    const Date t0 = s.now;
    const UpcomingEvent far = s.event("far", 3301), a = s.event("a", 59), b = s.event("b", 59),
                        covered = s.event("covered", 3000), allDay = s.event("allday", 9000, true);
    s.served = {far, a, b, covered, allDay};
    // The desktop calendars' nudger saw a meeting 300 s before "covered".
    recordMeetingNudge(QStringLiteral("local-event"), t0.addingSeconds(2700), s.defaults);
    s.tick(0);
    EXPECT_EQ(s.reads, 1);
    EXPECT_TRUE(s.raised.isEmpty());
    ASSERT_EQ(s.nudger->upcoming().size(), 5u);
    EXPECT_EQ(s.nudger->upcoming().front().uid, QStringLiteral("a")); // sorted by start, stable

    {
        CalendarLog log;
        s.tick(60); // "a" and "b" began a second ago: the first is nudged, the second is covered by it
        EXPECT_EQ(log.said, (QStringList{QStringLiteral("server calendar nudge: Meeting a"),
                                         QStringLiteral("skipping server nudge for Meeting b; another source covers it")}));
    }
    EXPECT_EQ(s.reads, 1); // reads stay five minutes apart
    EXPECT_EQ(s.raised, QStringList{"Meeting a|time|server:" + a.id()});
    EXPECT_EQ(s.nudger->nudgedIDs(), (std::set<QString>{a.id(), b.id()}));
    s.tick(29);
    EXPECT_EQ(s.raised.size(), 1);

    // 300 s from another source's nudge counts as covered; 301 s does not.
    s.now = t0.addingSeconds(3010);
    s.tick(0);
    EXPECT_EQ(s.reads, 2);
    EXPECT_EQ(s.nudger->nudgedIDs().size(), 3u);
    EXPECT_EQ(s.raised.size(), 1);
    s.now = t0.addingSeconds(3301 + 59);
    s.tick(0);
    EXPECT_EQ(s.raised.last(), QStringLiteral("Meeting far|time|server:") + far.id());
    // A meeting whose first minute passed without a tick is never nudged; an all-day one has no time.
    s.now = t0.addingSeconds(9000);
    s.tick(0);
    EXPECT_EQ(s.raised.last(), QStringLiteral("Meeting allday|none|server:") + allDay.id());
    EXPECT_EQ(s.raised.size(), 3);

    // A restart: the records keep a meeting from being nudged twice.
    NudgerScript again;
    again.now = s.now;
    again.defaults.set(QString::fromLatin1(kNudgedMeetingOccurrencesKey), *s.defaults.array(QString::fromLatin1(kNudgedMeetingOccurrencesKey)));
    again.served = s.served;
    again.tick(0);
    EXPECT_EQ(again.reads, 1);
    EXPECT_TRUE(again.raised.isEmpty());
}

TEST(ServerCalendarNudger, SpacesReadsBacksOffAndFollowsTheAccount)
{
    NudgerScript s;
    s.failing = true;
    s.tick(0);
    EXPECT_EQ(s.nudger->budget().failures, 1);
    for (double wait : {599.0, 1.0, 1200.0, 1800.0, 1800.0}) // 600, 1200, then 1800 each
        s.tick(wait);
    EXPECT_EQ(s.reads, 5);
    EXPECT_EQ(s.nudger->budget().failures, 3);
    s.tick(29, true); // forced, yet within 30 s of the last read
    EXPECT_EQ(s.reads, 5);
    s.failing = false;
    s.served = {s.event("a", 600)};
    s.tick(1, true);
    EXPECT_EQ(s.reads, 6);
    EXPECT_EQ(s.nudger->budget().failures, 0);
    EXPECT_EQ(s.nudger->upcoming().size(), 1u);

    // Nudges off and the window in the background: no reads unless forced.
    s.reminders = false;
    s.tick(3600);
    EXPECT_EQ(s.reads, 6);
    s.tick(0, true);
    EXPECT_EQ(s.reads, 7);

    // Signed out: everything of the account goes, nothing is read.
    s.scope.reset();
    s.tick(3600);
    EXPECT_TRUE(s.nudger->upcoming().empty());
    EXPECT_FALSE(s.nudger->owner());
    EXPECT_EQ(s.reads, 7);
}

// A read given up on (the account's work cancelled) neither counts as a failure nor keeps the
// failures before it: the next read comes after the plain five minutes.
TEST(ServerCalendarNudger, ACancelledReadIsNoFailure)
{
    NudgerScript s;
    s.failing = true;
    s.tick(0);
    s.tick(600);
    ASSERT_EQ(s.nudger->budget().failures, 2);
    s.failing = false;
    s.cancelling = true;
    s.tick(1200);
    EXPECT_EQ(s.reads, 3);
    EXPECT_EQ(s.nudger->budget().failures, 0);
    EXPECT_FALSE(s.nudger->budget().reading);
    s.cancelling = false;
    s.tick(300);
    EXPECT_EQ(s.reads, 4);
}

// A read its caller gave up on while it was on its way (the menu that asked closed) keeps the
// list it had, even when the service's answer arrives.
TEST(ServerCalendarNudger, AReadGivenUpOnLandsNothing)
{
    NudgerScript s;
    s.served = {s.event("a", 600)};
    s.tick(0);
    ASSERT_EQ(s.nudger->upcoming().size(), 1u);
    s.served = {s.event("b", 900), s.event("c", 1200)};
    CancellationSource menu;
    s.whileReading = [&] { menu.cancel(); };
    s.now = s.now.addingSeconds(60);
    runTask(s.nudger->refresh(true, menu.token()));
    EXPECT_EQ(s.reads, 2);
    ASSERT_EQ(s.nudger->upcoming().size(), 1u);
    EXPECT_EQ(s.nudger->upcoming().front().uid, QStringLiteral("a"));
    EXPECT_EQ(s.nudger->budget().failures, 0);
    EXPECT_FALSE(s.nudger->budget().reading);

    // Not given up: the answer is kept.
    s.whileReading = nullptr;
    s.now = s.now.addingSeconds(60);
    runTask(s.nudger->refresh(true, CancellationSource().token()));
    EXPECT_EQ(s.nudger->upcoming().size(), 2u);
}

// The list reads as the calendar pages do: a nudge then names the occurrence the meetings pages
// know, and a recording started from it is tied to that occurrence and its series.
TEST(ServerCalendarNudger, DecodesTheServiceListAsTheCalendarPagesDo)
{
    const QByteArray body = R"([{"id":7001,"uid":"u-1","title":"Standup","starts_at":"2026-06-10T09:00:00Z","ends_at":"2026-06-10T09:15:00.000Z",
                                 "is_all_day":false,"attendees":["a@example.com"],"source_id":3,
                                 "occurrence_id":"6f1c2a1e-0b5d-4c8e-9a33-0d2f4b6a8c10","series_id":"1B2C3D4E-5F60-4718-8A9B-0C1D2E3F4A5B",
                                 "identity_resolution":"resolved"},
                                {"title":7,"starts_at":"soon"}])";
    const auto events = ServerCalendarNudger::decodeUpcoming(body);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].uid, QStringLiteral("u-1"));
    EXPECT_EQ(events[0].cacheID, std::optional<std::int64_t>(7001));
    EXPECT_EQ(events[0].sourceID, std::optional<std::int64_t>(3));
    EXPECT_EQ(events[0].occurrenceID, QUuid(QStringLiteral("6f1c2a1e-0b5d-4c8e-9a33-0d2f4b6a8c10")));
    EXPECT_EQ(events[0].seriesID, QUuid(QStringLiteral("1b2c3d4e-5f60-4718-8a9b-0c1d2e3f4a5b")));
    EXPECT_EQ(events[0].id(), QStringLiteral("6F1C2A1E-0B5D-4C8E-9A33-0D2F4B6A8C10"));
    EXPECT_EQ(events[0].attendees, QStringList{QStringLiteral("a@example.com")});
    EXPECT_EQ(events[0].endsAt.secondsSince(events[0].startsAt), 900.0);
    // A member of the wrong kind falls back to its default, as on every page.
    EXPECT_TRUE(events[1].title.isEmpty());
    EXPECT_EQ(events[1].startsAt, Date::distantPast());
    EXPECT_THROW(ServerCalendarNudger::decodeUpcoming(R"({"events":[]})"), JsonError);
    EXPECT_THROW(ServerCalendarNudger::decodeUpcoming(R"([7])"), JsonError);
}

} // namespace
} // namespace ostrel::app::test
