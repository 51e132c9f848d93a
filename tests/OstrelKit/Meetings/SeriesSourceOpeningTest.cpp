// Opening a series source: the service's copy opens, never the archived one; failures say what
// happened; a reply for another account or a closed conversation is dropped.

#include "OstrelKit/Meetings/SeriesSourceOpening.h"
#include "OstrelKit/Server/ServerError.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <gtest/gtest.h>

using namespace ostrel;

namespace {

// The passage as the conversation keeps it. Its text differs from the "current text" that verify
// returns, so a test can tell which of the two copies was opened.
SeriesSource archivedSource()
{
    SeriesSource s;
    s.meetingID = QStringLiteral("1b5e0f4a-1c2d-4e5f-8a9b-0c1d2e3f4a5b");
    s.meetingTitle = QStringLiteral("Week 2");
    s.startedAt = QStringLiteral("2027-03-04T10:00:00Z");
    s.sourceKind = SeriesSource::Kind::summary;
    s.sourceID = QStringLiteral("sum-1");
    s.text = QStringLiteral("archived text");
    return s;
}

// The ports capture `this`, so a bed must stay where it was built: in a copy they would still
// point at the first one. `opening` is declared last, so it is built after the fields its ports
// read and destroyed before them.
struct SourceBed {
    std::optional<QString> account = QStringLiteral("user-1");
    bool signedIn = true;
    std::exception_ptr failure;
    int calls = 0;
    std::vector<SeriesSource> opened;
    SeriesSourceOpening opening{QStringLiteral("series-1"), archivedSource(), ports()};

    SeriesSourceOpening::Ports ports()
    {
        SeriesSourceOpening::Ports p;
        p.verify = [this](QString, SeriesSource sent) -> QCoro::Task<SeriesSource> {
            // A lambda's captures live in the lambda object, not in the coroutine frame. The local
            // copy of the pointer is in the frame, so it can still be used after the sleep even if
            // the lambda is gone by then.
            SourceBed *self = this;
            ++self->calls;
            // The pause makes the reply arrive later, through the event loop. That gives a test
            // room between open() and settle() to click again, switch the account or close the
            // conversation.
            co_await QCoro::sleepFor(std::chrono::milliseconds(3));
            // Read after the pause, as a real failure would arrive with the reply.
            if (self->failure)
                std::rethrow_exception(self->failure);
            sent.text = QStringLiteral("current text");
            co_return sent;
        };
        // Returns the account as it stands at the moment of the call, so a switch made during a
        // request is visible when the reply comes.
        p.accountUserID = [this] { return account; };
        p.isSignedIn = [this] { return signedIn; };
        p.open = [this](const SeriesSource &s) { opened.push_back(s); };
        return p;
    }
    void settle()
    {
        // The sleep in verify resumes through Qt's event loop, so events must be processed for a
        // request to finish. The elapsed time is checked between rounds, and after 2000 ms the
        // wait is given up and the caller's expectations decide.
        QElapsedTimer clock;
        clock.start();
        while (opening.busy() && clock.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
};

} // namespace

TEST(SeriesSourceOpening, OpensTheServicesCopyOnce)
{
    SourceBed b;
    b.opening.show();
    b.opening.open();
    b.opening.open();   // a second click while the first runs
    b.settle();
    // The second open() is swallowed while the first is busy: one request, one opened source.
    EXPECT_EQ(b.calls, 1);
    ASSERT_EQ(b.opened.size(), 1u);
    EXPECT_EQ(b.opened.front().text, QStringLiteral("current text"));
    EXPECT_FALSE(b.opening.showing());
    EXPECT_FALSE(b.opening.busy());

    EXPECT_EQ(b.opening.accessibilityID(), QStringLiteral("meeting.chat.series-source.sum-1"));
    EXPECT_EQ(b.opening.accessibilityLabel(QStringLiteral("Mar 4, 2027")), QStringLiteral("Week 2, Mar 4, 2027, Meeting summary"));
    SeriesSource undated = archivedSource();
    undated.startedAt = QStringLiteral("last week");
    // Empty ports are enough here because only the date and the label are asked for; nothing is
    // opened.
    SeriesSourceOpening noDate(QStringLiteral("series-1"), undated, {});
    EXPECT_FALSE(noDate.date());
    // "last week" is no timestamp, so the date text handed in is left out as well, and its place
    // between the commas stays empty.
    EXPECT_EQ(noDate.accessibilityLabel(QStringLiteral("ignored")), QStringLiteral("Week 2, , Meeting summary"));
}

TEST(SeriesSourceOpening, FailuresAndDroppedReplies)
{
    struct Case {
        const char *name;
        std::exception_ptr error;
        QString text;
    };
    const QString offline = QStringLiteral("Connect to the internet to verify this source, then try again.");
    // Only the HTTP statuses 409 and 404 have texts of their own. A ServerError::conflict does not
    // count as "changed", and even an exception that is no ServerError ends in the offline text.
    const Case cases[] = {
        {"changed", std::make_exception_ptr(ServerError::http(409, {})), QStringLiteral("This source changed. Ask again for current evidence.")},
        {"gone", std::make_exception_ptr(ServerError::http(404, {})), QStringLiteral("This source is no longer available in this series.")},
        {"server trouble", std::make_exception_ptr(ServerError::http(500, {})), offline},
        {"edit conflict", std::make_exception_ptr(ServerError::conflict({})), offline},
        {"malformed reply", std::make_exception_ptr(std::runtime_error("bad")), offline},
    };
    for (const Case &c : cases) {
        SourceBed b;
        b.failure = c.error;
        b.opening.show();
        b.opening.open();
        b.settle();
        // With no error set this compares an empty text and fails under the case's name, instead
        // of reading an empty optional.
        EXPECT_EQ(b.opening.error().value_or(QString()), c.text) << c.name;
        EXPECT_TRUE(b.opening.showing()) << "the card stays open with the passage: " << c.name;
        EXPECT_TRUE(b.opened.empty()) << c.name;
    }

    // Another account by the time the reply comes: nothing opens, nothing is said.
    SourceBed switched;
    switched.opening.open();
    // The switch comes after open() and before events are processed, so the request began under
    // user-1 and its reply lands under user-2.
    switched.account = QStringLiteral("user-2");
    switched.settle();
    EXPECT_TRUE(switched.opened.empty());
    EXPECT_FALSE(switched.opening.error());
    EXPECT_FALSE(switched.opening.busy());

    // The conversation closes while the request runs: idle at once, the reply ignored.
    SourceBed closed;
    closed.opening.show();
    closed.opening.open();
    closed.opening.setPresentationActive(false);
    // Checked before any event is processed: closing itself must reset both flags, not the arrival
    // of the reply.
    EXPECT_FALSE(closed.opening.busy());
    EXPECT_FALSE(closed.opening.showing());
    // settle() would return at once because busy() is already false. Processing events for 30 ms,
    // ten times the reply's delay, lets the late reply arrive while the bed it points to is still
    // alive.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    EXPECT_TRUE(closed.opened.empty());
}
