// The service's meeting recorded for a desktop calendar's event, found from the capture context
// each meeting's content holds: which contexts name the occurrence, the pages read around the
// event, the latest recording winning, the contexts kept for the owner, and a service that cannot
// be read.

#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Calendar/UpcomingEvent.h"
#include "OstrelKit/Meetings/RecordedEventMeeting.h"
#include "OstrelKit/Models/APIDate.h"

#include <QCoro/QCoroTimer>
#include <gtest/gtest.h>

#include <map>

using namespace ostrel;

namespace recorded_event {

const Date kStart = Date::fromUnixSeconds(1798000000);  // the event's start
const Date kEnd = kStart.addingSeconds(1800);

UpcomingEvent desktopEvent()
{
    UpcomingEvent e;
    e.localEventID = QStringLiteral("cal-1:review-1");
    e.title = QStringLiteral("Design review");
    e.startsAt = kStart;
    e.endsAt = kEnd;
    return e;
}

CaptureContext contextFor(const QString &eventID, const QString &end, const QString &selection = QStringLiteral("selected"))
{
    CaptureContext c;
    c.selection = selection;
    c.calendarEventID = eventID;
    c.scheduledEndAt = end;
    return c;
}

TEST(RecordedEventMeeting, AContextNamesOnlyItsOwnOccurrence)
{
    const UpcomingEvent event = desktopEvent();
    UpcomingEvent allDay = event;
    allDay.isAllDay = true;
    UpcomingEvent serviceEvent = event;
    serviceEvent.localEventID.reset();
    const QString id = *event.localEventID;
    const struct {
        const char *what;
        CaptureContext context;
        UpcomingEvent event;
        bool names;
    } cases[] = {
        {"same event, same end", contextFor(id, QStringLiteral("2026-12-23T04:56:40Z")), event, true},
        {"the end with a zone and a fraction", contextFor(id, QStringLiteral("2026-12-23T05:56:40.000+01:00")), event, true},
        {"another occurrence of the series (another end)", contextFor(id, QStringLiteral("2026-12-30T04:56:40Z")), event, false},
        {"another event", contextFor(QStringLiteral("cal-1:other"), QStringLiteral("2026-12-23T04:56:40Z")), event, false},
        {"a recording with no meeting chosen", contextFor(id, QStringLiteral("2026-12-23T04:56:40Z"), QStringLiteral("manual")), event, false},
        {"no scheduled end", [&] { auto c = contextFor(id, QString()); c.scheduledEndAt.reset(); return c; }(), event, false},
        {"an unreadable end", contextFor(id, QStringLiteral("soon")), event, false},
        {"an all-day event", contextFor(id, QStringLiteral("2026-12-23T04:56:40Z")), allDay, false},
        {"a service event", contextFor(id, QStringLiteral("2026-12-23T04:56:40Z")), serviceEvent, false},
    };
    ASSERT_EQ(microsecondTimestamp(kEnd), QStringLiteral("2026-12-23T04:56:40.000000Z"));
    for (const auto &c : cases)
        EXPECT_EQ(RecordedEventMeeting::names(c.context, c.event), c.names) << c.what;
}

// A service of meetings, newest first, each with the capture context its content holds.
struct Service {
    struct Meeting {
        Meeting(QString i, Date at, std::optional<CaptureContext> c, std::optional<QString> occurrence = std::nullopt)
            : id(std::move(i)), startedAt(at), context(std::move(c)), occurrenceID(std::move(occurrence))
        {
        }
        QString id;
        Date startedAt;
        std::optional<CaptureContext> context;
        std::optional<QString> occurrenceID;
    };
    std::vector<Meeting> meetings;  // newest first
    std::vector<std::pair<QString, QString>> cursors;
    std::vector<QString> contentReads;
    std::size_t pageSize = RecordedEventMeeting::kFullPage;
    bool offline = false;

    RecordedEventMeeting::Environment environment()
    {
        RecordedEventMeeting::Environment env;
        env.page = [this](QString at, QString id) -> QCoro::Task<std::vector<MeetingOut>> {
            Service *self = this;
            self->cursors.emplace_back(at, id);
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            if (self->offline)
                throw URLError(URLError::timedOut);
            std::vector<MeetingOut> page;
            const std::optional<Date> before = APIDate::parse(at);
            for (const Meeting &m : self->meetings) {
                if (page.size() == self->pageSize)
                    break;
                const QString raw = microsecondTimestamp(m.startedAt);
                if (before && (m.startedAt > *before || (raw == at && m.id >= id)))
                    continue;
                MeetingOut out;
                out.id = m.id;
                out.startedAt = m.startedAt;
                out.startedAtRaw = raw;
                out.occurrenceID = m.occurrenceID;
                page.push_back(out);
            }
            co_return page;
        };
        env.content = [this](QString id) -> QCoro::Task<MeetingContent> {
            Service *self = this;
            self->contentReads.push_back(id);
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            MeetingContent content;
            content.id = id;
            for (const Meeting &m : self->meetings)
                if (m.id == id)
                    content.captureContext = m.context;
            co_return content;
        };
        return env;
    }
};

TEST(RecordedEventMeeting, TheLatestRecordingOfTheOccurrenceIsFoundAroundItsStart)
{
    const UpcomingEvent event = desktopEvent();
    const CaptureContext ours = contextFor(*event.localEventID, QStringLiteral("2026-12-23T04:56:40Z"));
    Service service;
    service.meetings = {
        {QStringLiteral("later-other"), kStart.addingSeconds(3600), contextFor(QStringLiteral("cal-1:x"), QStringLiteral("2026-12-23T07:30:00Z"))},
        {QStringLiteral("second"), kStart.addingSeconds(300), ours},
        {QStringLiteral("service-event"), kStart.addingSeconds(200), ours, QStringLiteral("0f0e0d0c-0000-4000-8000-000000000001")},
        {QStringLiteral("first"), kStart.addingSeconds(-60), ours},
        {QStringLiteral("manual"), kStart.addingSeconds(-120), std::nullopt},
    };
    RecordedEventMeeting finder(service.environment());
    EXPECT_EQ(runTask(finder.find(event, QStringLiteral("user-1"))), std::optional<QString>(QStringLiteral("second")));
    // The first page starts a day after the event's end; a service event's meeting is not read.
    ASSERT_EQ(service.cursors.size(), 1u);
    EXPECT_EQ(service.cursors[0], std::make_pair(QStringLiteral("2026-12-24T04:56:40.000000Z"), QString()));
    EXPECT_EQ(service.contentReads, (std::vector<QString>{QStringLiteral("later-other"), QStringLiteral("second")}));

    // Looked for again: the contexts seen are not read again.
    service.meetings.erase(service.meetings.begin() + 1);
    EXPECT_EQ(runTask(finder.find(event, QStringLiteral("user-1"))), std::optional<QString>(QStringLiteral("first")));
    EXPECT_EQ(service.contentReads, (std::vector<QString>{QStringLiteral("later-other"), QStringLiteral("second"), QStringLiteral("first")}));

    // Another account reads its own meetings afresh.
    EXPECT_EQ(runTask(finder.find(event, QStringLiteral("user-2"))), std::optional<QString>(QStringLiteral("first")));
    EXPECT_EQ(service.contentReads.size(), 5u);
    // No account, or an event no capture context can name: nothing is asked.
    UpcomingEvent allDay = event;
    allDay.isAllDay = true;
    EXPECT_EQ(runTask(finder.find(allDay, QStringLiteral("user-2"))), std::nullopt);
    EXPECT_EQ(runTask(finder.find(event, QString())), std::nullopt);
    EXPECT_EQ(service.cursors.size(), 3u);
}

TEST(RecordedEventMeeting, PagesAreReadUntilTheyPassTheDayBeforeTheEvent)
{
    const UpcomingEvent event = desktopEvent();
    const CaptureContext ours = contextFor(*event.localEventID, QStringLiteral("2026-12-23T04:56:40Z"));
    // Recorded a day and a half before the event: outside what is looked at.
    const Service::Meeting tooEarly{QStringLiteral("too-early"), kStart.addingSeconds(-86400 * 1.5), ours};

    Service busy;
    for (int i = 0; i < 300; ++i)
        busy.meetings.push_back({QStringLiteral("n%1").arg(i, 3, 10, QLatin1Char('0')), kEnd.addingSeconds(3600 - i), std::nullopt});
    busy.meetings.push_back({QStringLiteral("ours"), kStart.addingSeconds(-600), ours});
    busy.meetings.push_back(tooEarly);
    RecordedEventMeeting paged(busy.environment());
    EXPECT_EQ(runTask(paged.find(event, QStringLiteral("user-1"))), std::optional<QString>(QStringLiteral("ours")));
    ASSERT_EQ(busy.cursors.size(), 4u) << "three full pages, then the one holding the recording";
    EXPECT_EQ(busy.cursors[1], std::make_pair(microsecondTimestamp(kEnd.addingSeconds(3600 - 99)), QStringLiteral("n099")));
    EXPECT_EQ(busy.cursors[3].second, QStringLiteral("n299"));

    Service quiet;
    quiet.meetings = {{QStringLiteral("m0"), kStart, std::nullopt}, tooEarly, {QStringLiteral("m2"), kStart.addingSeconds(-86400 * 3), ours}};
    RecordedEventMeeting windowed(quiet.environment());
    EXPECT_EQ(runTask(windowed.find(event, QStringLiteral("user-1"))), std::nullopt);
    EXPECT_EQ(quiet.contentReads, std::vector<QString>{QStringLiteral("m0")});
}

TEST(RecordedEventMeeting, AServiceThatCannotBeReadFindsNothing)
{
    Service service;
    service.meetings = {{QStringLiteral("ours"), kStart, contextFor(QStringLiteral("cal-1:review-1"), QStringLiteral("2026-12-23T04:56:40Z"))}};
    service.offline = true;
    RecordedEventMeeting finder(service.environment());
    EXPECT_EQ(runTask(finder.find(desktopEvent(), QStringLiteral("user-1"))), std::nullopt);
    service.offline = false;
    EXPECT_EQ(runTask(finder.find(desktopEvent(), QStringLiteral("user-1"))), std::optional<QString>(QStringLiteral("ours")));
}

} // namespace recorded_event
