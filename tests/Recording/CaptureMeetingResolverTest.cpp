// Which meeting a new capture belongs to: a service reference, a desktop calendar reference, a
// given event read again, or the meetings happening now with the user choosing.

#include "Ostrel/Recording/CaptureMeetingResolver.h"
#include "OstrelKit/Base/Coro.h"

#include <gtest/gtest.h>

namespace ostrel::app {
namespace {

// Fixture for the resolver. Its fake sources are lambdas that read the fixture's members when they
// are called, so a test may change localEvents or answer between two calls of resolve and the next
// call sees the change.
class Resolving : public ::testing::Test {
protected:
    void SetUp() override
    {
        review = event("review", -600, 1800);
        // Written in upper case on purpose: QUuid prints in lower case, and the first test expects
        // the lower-case form.
        review.occurrenceID = QUuid(QStringLiteral("0A1B2C3D-0000-4000-8000-00000000ABCD"));
        review.attendees = {QStringLiteral("ada@example.com")};
        // Spans the present moment, so only the all-day flag can keep it out of the meetings
        // offered.
        allDay = event("holiday", -3600, 80000);
        allDay.isAllDay = true;
        local = event("standup", 300, 1200);
        local.localEventID = QStringLiteral("EK-1");
        localEvents = {local};

        MeetingSources &sources = n.meetings;
        // The review comes from here and from serverCalendarUpcoming, which gives the duplicate
        // that must be offered once. The "ended" event stopped one second before the clock.
        sources.remoteEvents = [this] { return std::vector<UpcomingEvent>{review, allDay, event("ended", -3600, -1)}; };
        sources.serverCalendarUpcoming = [this] { return std::vector<UpcomingEvent>{review}; };
        sources.canReadLocalCalendars = [] { return true; };
        sources.localEvents = [this](Date, Date) { return localEvents; };
        // Knows one identifier, EK-9. EK-1 is found through localEvents alone, so reading a given
        // event again and looking one up by reference are tested apart.
        sources.localEvent = [this](const QString &id) -> std::optional<LocalCalendarEvent> {
            if (id != QStringLiteral("EK-9"))
                return std::nullopt;
            LocalCalendarEvent e;
            e.identifier = id;
            e.title = QStringLiteral("Planning");
            e.attendees = {QStringLiteral("bo@example.com")};
            e.startsAt = clock.addingSeconds(60);
            e.endsAt = clock.addingSeconds(3600);
            // The inner event is the stand-up while the outer title and identifier differ, so a
            // test can tell which values come from the calendar's event and which from its
            // meeting.
            e.upcoming = local;
            return e;
        };
        sources.loadPreparation = [](UpcomingEvent e) -> QCoro::Task<std::optional<CapturePreparation>> {
            co_return CapturePreparation{QStringLiteral("prep-") + e.id(), QStringLiteral("Agenda"), QStringLiteral("3")};
        };
        // The text holds both the event's uid and the account, so one comparison proves that both
        // were passed on.
        sources.localNotes = [](UpcomingEvent e, QString account) -> QCoro::Task<QString> {
            co_return QStringLiteral("Draft for %1 by %2").arg(e.uid, account);
        };
        sources.recordMeetingNudge = [this](const QString &id, Date) { nudged << id; };
        // Records the offered list before answering, which lets a test tell "nobody was asked"
        // from "asked and answered".
        sources.chooseMeeting = [this](const std::vector<UpcomingEvent> &now) {
            chooserSaw.push_back(now);
            return answer;
        };
        n.accountUserID = [] { return std::optional<QString>(QStringLiteral("user-1")); };
        n.now = [this] { return clock; };
    }

    // Offsets are seconds from the fixed clock, negative for the past: -600 and 1800 give a
    // meeting that began ten minutes ago and has half an hour left.
    UpcomingEvent event(const char *id, double startOffset, double endOffset) const
    {
        UpcomingEvent e;
        e.uid = QString::fromLatin1(id);
        e.title = QStringLiteral("Meeting ") + e.uid;
        e.startsAt = clock.addingSeconds(startOffset);
        e.endsAt = clock.addingSeconds(endOffset);
        return e;
    }

    // Builds a new resolver for each call, so nothing it holds carries over. The local resolver
    // outlives its task because runTask returns only with the result.
    CaptureMeetingResolver::Resolution resolve(std::optional<QString> reference, std::optional<UpcomingEvent> given = {})
    {
        CaptureMeetingResolver resolver(n);
        return runTask(resolver.resolve(std::move(reference), std::move(given)));
    }

    // A fixed time keeps the computed ends exact, so they can be compared for equality.
    Date clock{800000000};
    UpcomingEvent review, allDay, local;
    std::vector<UpcomingEvent> localEvents;
    std::vector<std::vector<UpcomingEvent>> chooserSaw;
    MeetingChoice answer;
    QStringList nudged;
    CaptureNeighbours n;
};

TEST_F(Resolving, AServiceReferenceIsFoundAmongTheStoresEventsWithItsPreparation)
{
    const auto resolved = resolve(QStringLiteral("server:") + review.id());
    EXPECT_FALSE(resolved.cancelled);
    const CaptureSelection &linked = resolved.selection;
    EXPECT_EQ(linked.selection, QStringLiteral("selected"));
    EXPECT_EQ(linked.occurrenceID, QStringLiteral("0a1b2c3d-0000-4000-8000-00000000abcd"));
    EXPECT_EQ(linked.calendarEventID, QStringLiteral("server:") + review.id());
    EXPECT_EQ(linked.scheduledEndAt, review.endsAt);
    EXPECT_EQ(linked.attendees, review.attendees);
    ASSERT_TRUE(linked.preparation);
    EXPECT_EQ(linked.preparation->id, QStringLiteral("prep-") + review.id());
    EXPECT_EQ(resolved.notes, QString()); // service events carry no local draft
    EXPECT_EQ(nudged, QStringList{review.id()});

    // A reference that matches no event is an error; it does not fall back to asking the user.
    EXPECT_THROW(resolve(QStringLiteral("server:gone")), CaptureSelectionUnavailable);
}

TEST_F(Resolving, ADesktopEventIsReadAgainAndItsDraftBecomesTheNotes)
{
    // Given as an event: read again from the calendar; gone from it, it cannot be recorded.
    auto resolved = resolve(std::nullopt, local);
    EXPECT_EQ(resolved.selection.calendarEventID, QStringLiteral("EK-1"));
    EXPECT_EQ(resolved.notes, QStringLiteral("Draft for standup by user-1"));
    // The caller still holds the event, but the calendar no longer lists it, and the calendar
    // decides.
    localEvents.clear();
    EXPECT_THROW(resolve(std::nullopt, local), CaptureSelectionUnavailable);

    // Named by its identifier: the calendar's own event, with the draft of its meeting.
    resolved = resolve(QStringLiteral("EK-9"));
    EXPECT_EQ(resolved.selection.selection, QStringLiteral("selected"));
    EXPECT_EQ(resolved.selection.title, QStringLiteral("Planning"));
    EXPECT_EQ(resolved.selection.calendarEventID, QStringLiteral("EK-9"));
    EXPECT_EQ(resolved.selection.scheduledEndAt, clock.addingSeconds(3600));
    // Title and identifier came from EK-9, yet the draft is the stand-up's, since notes are looked
    // up with the inner event.
    EXPECT_EQ(resolved.notes, QStringLiteral("Draft for standup by user-1"));
    EXPECT_EQ(nudged.last(), QStringLiteral("EK-9"));
    EXPECT_THROW(resolve(QStringLiteral("EK-404")), CaptureSelectionUnavailable);
}

TEST_F(Resolving, WithNothingGivenTheUserChoosesAmongTheMeetingsHappeningNow)
{
    // Not all-day, not ended, each once: the review (listed twice) and the stand-up.
    answer = {MeetingChoice::Kind::cancelled, std::nullopt};
    EXPECT_TRUE(resolve(std::nullopt).cancelled);
    ASSERT_EQ(chooserSaw.size(), 1u);
    // Five entries come in: the review twice, the holiday, the ended one and the stand-up. Two
    // remain, and the stand-up counts although it starts in 300 seconds.
    ASSERT_EQ(chooserSaw[0].size(), 2u);
    EXPECT_EQ(chooserSaw[0][0].id(), review.id());
    EXPECT_EQ(chooserSaw[0][1].id(), local.id());

    answer = {MeetingChoice::Kind::noMeeting, std::nullopt};
    auto resolved = resolve(std::nullopt);
    EXPECT_FALSE(resolved.cancelled);
    // Declining a meeting is not cancelling: the capture goes on with a default selection, linked
    // to nothing.
    EXPECT_EQ(resolved.selection, CaptureSelection{});

    answer = {MeetingChoice::Kind::chosen, local};
    resolved = resolve(std::nullopt);
    EXPECT_EQ(resolved.selection.title, local.title);

    // With one meeting now, nobody is asked.
    localEvents.clear();
    // The three calls above each left a list here; without clearing it the check below would see
    // those.
    chooserSaw.clear();
    resolved = resolve(std::nullopt);
    EXPECT_TRUE(chooserSaw.empty());
    EXPECT_FALSE(resolved.cancelled);
}

} // namespace
} // namespace ostrel::app
