// Quote chips: when a quote may still jump (exact transcript match, a live segment present, or a
// place the service confirms), what the card's footer says, and that jumps ask again.

#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Meetings/MeetingQuote.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QElapsedTimer>
#include <gtest/gtest.h>

using namespace ostrel;

namespace {

// Turns are counted from 0: Ana's is turn 0 and Ben's is turn 1.
const QString kTranscript = QStringLiteral("**Ana** [0:05]: Ship it on Friday.\n\n**Ben** [1:10]: Agreed.\n");
const QString kSegment = QStringLiteral("7d1e2a3b-4c5d-4e6f-8a9b-0c1d2e3f4a5b");
const QString kSnapshot = QStringLiteral("11111111-2222-4333-8444-555555555555");

// Plays the service that confirms a quote's place and counts how often it is asked. The resolver
// keeps a pointer to this object, so it must outlive the quotes that use it.
struct Service {
    int calls = 0;
    bool fails = false;
    MeetingSourceResolution answer;
    MeetingQuote::Resolver resolver()
    {
        return [this](QString, QString, QString) -> QCoro::Task<MeetingSourceResolution> {
            Service *self = this;
            ++self->calls;
            // Both fails and answer are read after the pause, so a request reports what they hold
            // when it resumes, not when it was started.
            co_await QCoro::sleepFor(std::chrono::milliseconds(2));
            if (self->fails)
                throw std::runtime_error("offline");
            co_return MeetingSourceResolution(self->answer);
        };
    }
};

// Runs the event loop until `done` holds, two seconds at most.
void spin(const std::function<bool()> &done)
{
    // Running out of time is not reported here; the check after the wait then fails.
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

void drain(const MeetingQuote &quote)
{
    spin([&] { return !quote.resolving(); });
}

} // namespace

TEST(MeetingQuote, TranscriptQuotesMatchTheirTurnExactly)
{
    struct Case {
        const char *name;
        MeetingCitation quote;
        QString transcript;
        bool canJump;
    };
    // Index, speaker, time and text come from the quote, and the match is exact: a doubled space,
    // a lower-case name or another index is enough to refuse the jump. An index past the end, such
    // as 7 with two turns, is refused as well. A source id that is no UUID is ignored and the
    // quote is matched by its turn.
    const Case cases[] = {
        {"exact", {0, "Ana", "0:05", "Ship it on Friday."}, kTranscript, true},
        {"second turn", {1, "Ben", "1:10", "Agreed."}, kTranscript, true},
        {"one space more", {0, "Ana", "0:05", "Ship it  on Friday."}, kTranscript, false},
        {"another speaker", {0, "ana", "0:05", "Ship it on Friday."}, kTranscript, false},
        {"renumbered", {1, "Ana", "0:05", "Ship it on Friday."}, kTranscript, false},
        {"past the last turn", {7, "Ana", "0:05", "Ship it on Friday."}, kTranscript, false},
        {"no transcript", {0, "Ana", "0:05", "Ship it on Friday."}, QString(), false},
        {"a source id that is no UUID", {0, "Ana", "0:05", "Ship it on Friday.", QStringLiteral("seg-1")}, kTranscript, true},
    };
    for (const Case &c : cases) {
        MeetingQuote quote(c.quote, QStringLiteral("m1"), {}, {});
        quote.setContext(c.transcript, {});
        EXPECT_EQ(quote.canJump(), c.canJump) << c.name;
        EXPECT_EQ(quote.footer(), c.canJump ? MeetingQuote::Footer::jump : MeetingQuote::Footer::changed) << c.name;
    }

    std::vector<std::int64_t> turns;
    // Without a time the chip shows the speaker alone, while the header keeps its separator. No
    // context is set, and jump() still passes on turn 1 and closes the card.
    MeetingQuote quote({1, "Ben", "", "Agreed."}, QStringLiteral("m1"), {}, {[&](std::int64_t t) { turns.push_back(t); }, {}});
    EXPECT_EQ(quote.chipLabel(), QStringLiteral("Ben"));
    EXPECT_EQ(quote.headerText(), QStringLiteral("Ben · "));
    quote.show();
    quote.jump();
    EXPECT_EQ(turns, (std::vector<std::int64_t>{1}));
    EXPECT_FALSE(quote.showing());
}

TEST(MeetingQuote, LiveQuotesJumpToPresentSegmentsOrWhereTheServiceSays)
{
    Service service;
    std::vector<std::int64_t> turns;
    std::vector<QUuid> segments;
    const MeetingQuote::Jumps jumps{[&](std::int64_t t) { turns.push_back(t); }, [&](const QUuid &s) { segments.push_back(s); }};

    // Present now: straight to the segment, no request.
    MeetingQuote present({3, "Ana", "0:05", "Ship it.", kSegment.toUpper(), kSnapshot}, QStringLiteral("m1"), service.resolver(), jumps);
    present.setContext({}, {QUuid::fromString(kSegment)});
    present.show();
    EXPECT_FALSE(present.resolving());
    present.jump();
    EXPECT_EQ(segments.size(), 1u);
    EXPECT_EQ(service.calls, 0);

    // Gone from the live transcript: the card confirms, then the jump asks again and uses the
    // second answer.
    MeetingQuote gone({3, "Ana", "0:05", "Ship it.", kSegment, kSnapshot}, QStringLiteral("m1"), service.resolver(), jumps);
    // No context is set for this quote, so its segment counts as gone and show() has to ask the
    // service.
    service.answer = MeetingSourceResolution{true, 4, kSegment, kSnapshot};
    gone.show();
    EXPECT_EQ(gone.footer(), MeetingQuote::Footer::resolving);
    drain(gone);
    EXPECT_EQ(gone.resolved(), 4);
    EXPECT_EQ(gone.footer(), MeetingQuote::Footer::jump);
    // The place moves from turn 4 to turn 6 between the two requests, so a jump that reused the
    // confirmed place would be caught.
    service.answer.turnIndex = 6;
    gone.jump();
    drain(gone);
    // The end of resolving need not mean that the jump has been made, so this waits for the turn
    // itself.
    spin([&] { return !turns.empty(); });
    EXPECT_EQ(turns, (std::vector<std::int64_t>{6}));
    EXPECT_EQ(service.calls, 2);

    // Failure, then a retry that finds the transcript changed.
    MeetingQuote failing({3, "Ana", "0:05", "Ship it.", kSegment, kSnapshot}, QStringLiteral("m1"), service.resolver(), jumps);
    service.fails = true;
    // The exception thrown by the service does not leave resolve(); it becomes a false result and
    // the failed footer.
    EXPECT_FALSE(runTask(failing.resolve()));
    EXPECT_EQ(failing.footer(), MeetingQuote::Footer::failed);
    service.fails = false;
    // The service now answers, but without a place. That is a changed transcript, not a failure,
    // and the footer tells the two apart.
    service.answer = MeetingSourceResolution{false, std::nullopt, kSegment, kSnapshot};
    failing.retry();
    drain(failing);
    EXPECT_EQ(failing.footer(), MeetingQuote::Footer::changed);

    // Without a snapshot the service is never asked.
    const int before = service.calls;
    // The segment id is valid but the snapshot is left out, and a request needs both.
    MeetingQuote partial({3, "Ana", "0:05", "Ship it.", kSegment}, QStringLiteral("m1"), service.resolver(), jumps);
    EXPECT_FALSE(runTask(partial.resolve()));
    EXPECT_EQ(service.calls, before);
    EXPECT_EQ(partial.footer(), MeetingQuote::Footer::changed);

    partial.show();
    // A card that is open closes as soon as its presentation is no longer active.
    partial.setPresentationActive(false);
    EXPECT_FALSE(partial.showing());
}
