// Every endpoint family of the first half against the stand-in, through one table of faults:
// success, an undecodable 2xx answer, a stale base (where the family has bases), a 421 resend,
// a dropped connection, a 5xx and a timeout.

#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/APIDate.h"
#include "OstrelKit/Models/CalendarSourceOut.h"
#include "OstrelKit/Models/ConnectionOut.h"
#include "OstrelKit/Models/MeetingContent.h"
#include "OstrelKit/Models/MeetingOut.h"
#include "OstrelKit/Models/MeetingSourceResolution.h"
#include "OstrelKit/Models/NoteCategoryOut.h"
#include "OstrelKit/Models/PreparationOut.h"
#include "OstrelKit/Models/TaskReplies.h"
#include "OstrelKit/Models/WorkSessionOut.h"
#include "OstrelKit/Server/ServerClient.h"
#include "tests/support/ServerTestBed.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace std::chrono_literals;
using test::ServerTestBed;

// gtest's own ASSERT macros leave with a plain return, which a coroutine may not contain, so this
// one records the failure and leaves with co_return. Nothing is thrown: the awaiting test sees a
// call that ended normally, and only the recorded failure marks it. Use it before reading an
// optional or an element that may not be there. The do/while wrapper makes it one statement, so it
// also works under an if without braces.
#define CO_ASSERT(cond)                         \
    do {                                        \
        if (!(cond)) {                          \
            ADD_FAILURE() << "failed: " #cond;  \
            co_return;                          \
        }                                       \
    } while (0)

namespace {

const QString kMeeting = QStringLiteral("7D0E6F1A-2B3C-4D5E-8F90-A1B2C3D4E5F6");
const QString kSnapshot = QStringLiteral("0B1C2D3E-4F50-4617-8293-A4B5C6D7E8F9");
const QString kSource = QStringLiteral("11111111-2222-4333-8444-555555555555");
// The start of the seeded meeting, the base of the personal notes save and the notes stamp
// expected from the content call. They share this constant because the checks compare it as text,
// down to the six decimals.
const QString kStarted = QStringLiteral("2026-12-01T09:00:00.000000Z");

// What a 2xx answer that does not decode turns into.
enum class Undecodable { decoderError, parserError, connectivity };

// One row of the table. The rows are filled by position, so a new field belongs at the end, or
// each push_back in families() has to change. The method and path name the single request a fault
// is planted on; a call may send others after it, as uploads and preparation do.
struct Family {
    const char *name;
    QByteArray method;
    QString path;   // the request the call sends (the fault target)
    // Runs against the bed before the call; null when the call needs no records beforehand.
    std::function<void(ServerTestBed &)> seed;
    // Takes the client by value, so the coroutine frame owns its own copy while the request is
    // under way.
    std::function<QCoro::Task<>(ServerClient)> call;    // checks its own result
    Undecodable undecodable = Undecodable::decoderError;
    bool wrapsFailures = false;                          // every failure becomes ServerError connectivity
    std::function<QCoro::Task<>(ServerClient)> stale;   // a save against an old base, or none
};

// Sets no version and no stamp for the notes. The rows that use it still count on version 1 as a
// good base for the series link and on kStarted as a good base for the notes.
void seedMeeting(ServerTestBed &bed)
{
    bed.seed(QStringLiteral("meetings"),
                     QJsonArray{QJsonObject{{QStringLiteral("id"), kMeeting}, {QStringLiteral("title"), QStringLiteral("Standup")},
                                            {QStringLiteral("started_at"), kStarted}}});
}

// The task the sessions below are planned for.
void seedTask(ServerTestBed &bed)
{
    bed.seed(QStringLiteral("tasks"), QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("T1")}, {QStringLiteral("title"), QStringLiteral("Plan")}}});
}

// A one-hour session for task T1, from 10:00 to 11:00 UTC. The normal call sends it as it is; the
// stale save sends it once and then again with another baseVersion and other fields, so both saves
// concern the same W1.
server::SessionMutation newSession()
{
    return {QStringLiteral("scope-a"), QStringLiteral("W1"), QStringLiteral("T1"), QStringLiteral("op-1"), std::nullopt,
            R"({"starts_at":"2026-12-02T10:00:00.000000Z","ends_at":"2026-12-02T11:00:00.000000Z"})"};
}

// Builds a new table on each call. The tests loop straight over the returned vector, which the
// range-for keeps alive to the end of the loop, so the Family references stay valid.
std::vector<Family> families()
{
    std::vector<Family> out;
    out.push_back({"note categories", "POST", QStringLiteral("/api/note-categories"), nullptr,
                   [](ServerClient c) -> QCoro::Task<> {
                       // The ampersand has to come back unchanged, so a name that was escaped on
                       // the way out or in would fail the comparison below.
                       const NoteCategoryOut category = co_await c.createNoteCategory(QStringLiteral("C1"), QStringLiteral("Work & home"));
                       EXPECT_EQ(category.id, QStringLiteral("C1"));
                       EXPECT_EQ(category.name, QStringLiteral("Work & home"));
                       EXPECT_FALSE(category.updatedAtRaw.isEmpty());
                   },
                   Undecodable::decoderError, false, nullptr});
    // The good save names the seeded start, 2026-12-01, as its base. The stale one names
    // 2026-11-30, a day older than the record, and must be refused.
    out.push_back({"personal notes", "PUT", QStringLiteral("/api/meetings/") + kMeeting + QStringLiteral("/personal-notes"), seedMeeting,
                   [](ServerClient c) -> QCoro::Task<> {
                       const auto stamp = co_await c.updatePersonalNotes(kMeeting, QStringLiteral("Café notes"), kStarted);
                       CO_ASSERT(stamp.has_value());
                       // Both stamps are text. With the same fixed-width UTC format the order of
                       // the characters is the order of time, so a plain string comparison shows
                       // that the save moved the stamp forward.
                       EXPECT_GT(*stamp, kStarted);
                   },
                   Undecodable::decoderError, false,
                   [](ServerClient c) -> QCoro::Task<> {
                       (void)co_await c.updatePersonalNotes(kMeeting, QStringLiteral("late"), QStringLiteral("2026-11-30T00:00:00.000000Z"));
                   }});
    // The third argument is the version the save is based on. Base 1 is accepted and the answer
    // carries version 2; the stale call claims version 7, which the meeting has not reached, and
    // has to end in a conflict.
    out.push_back({"meetings", "PUT", QStringLiteral("/api/meetings/") + kMeeting + QStringLiteral("/series"), seedMeeting,
                   [](ServerClient c) -> QCoro::Task<> {
                       const MeetingOut meeting = co_await c.linkMeetingSeries(kMeeting, QStringLiteral("S1"), 1);
                       EXPECT_EQ(meeting.seriesID, QStringLiteral("S1"));
                       EXPECT_EQ(meeting.seriesVersion, 2);
                   },
                   Undecodable::decoderError, false,
                   [](ServerClient c) -> QCoro::Task<> { (void)co_await c.linkMeetingSeries(kMeeting, std::nullopt, 7); }});
    // The one row with wrapsFailures set: an unreadable answer, a dropped connection and a timeout
    // all reach the caller as a ServerError of the connectivity sort, and the tests look inside or
    // around it accordingly.
    out.push_back({"meeting content", "GET", QStringLiteral("/api/meetings/") + kMeeting + QStringLiteral("/content"), seedMeeting,
                   [](ServerClient c) -> QCoro::Task<> {
                       const MeetingContent content = co_await c.fetchContent(kMeeting);
                       EXPECT_EQ(content.id, kMeeting);
                       EXPECT_EQ(content.personalNotesUpdatedAt, kStarted);
                   },
                   Undecodable::connectivity, true, nullptr});
    out.push_back({"live sources", "GET", QStringLiteral("/api/meetings/") + kMeeting + QStringLiteral("/live/sources/") + kSnapshot + QLatin1Char('/') + kSource,
                   [](ServerTestBed &bed) {
                       seedMeeting(bed);
                       // The record's id is the lower-cased snapshot and source joined by a slash,
                       // while the request path carries both in upper case. The lookup therefore
                       // has to succeed across the difference in case.
                       bed.seed(QStringLiteral("live_sources"),
                                        QJsonArray{QJsonObject{{QStringLiteral("id"), kSnapshot.toLower() + QLatin1Char('/') + kSource.toLower()},
                                                               {QStringLiteral("turn_index"), 3}}});
                   },
                   [](ServerClient c) -> QCoro::Task<> {
                       const MeetingSourceResolution r = co_await c.resolveLiveSource(kMeeting, kSnapshot, kSource);
                       EXPECT_TRUE(r.valid);
                       EXPECT_EQ(r.turnIndex, 3);
                   },
                   Undecodable::decoderError, false, nullptr});
    out.push_back({"uploads", "POST", QStringLiteral("/api/uploads/image"), nullptr,
                   [](ServerClient c) -> QCoro::Task<> {
                       // The length is given because the bytes are binary data, not text: 8 bytes
                       // of PNG signature and the 11 characters of "-not-really" make 19. The
                       // content need not be a real picture, since the test only compares bytes.
                       const QByteArray png("\x89PNG\r\n\x1a\n-not-really", 19);
                       const QString ref = co_await c.uploadImage(png, QStringLiteral("image/png"), std::nullopt, std::nullopt, QString());
                       EXPECT_TRUE(ref.startsWith(QStringLiteral("ostrel-remote://images/"))) << ref.toStdString();
                       const auto file = co_await c.fetchUpload(ref.mid(16));
                       EXPECT_EQ(file.data, png);
                       EXPECT_EQ(file.mime, QStringLiteral("image/png"));
                   },
                   Undecodable::parserError, false, nullptr});
    out.push_back({"follow-up and promotion", "POST", QStringLiteral("/api/notes/N1/promote-tasks"),
                   [](ServerTestBed &bed) {
                       // Three checklist lines, of which one is ticked. Only the two open ones
                       // become tasks, so created is 2 and the first title is "Call Ana".
                       bed.seed(QStringLiteral("notes"),
                                        QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("N1")},
                                                               {QStringLiteral("body_md"), QStringLiteral("- [ ] Call Ana\n- [x] Done\n- [ ] Book room\n")}}});
                   },
                   [](ServerClient c) -> QCoro::Task<> {
                       const PromoteResult result = co_await c.promoteTasks(QStringLiteral("N1"), std::nullopt, std::nullopt);
                       EXPECT_EQ(result.created, 2);
                       CO_ASSERT(result.tasks.size() == 2u);
                       EXPECT_EQ(result.tasks[0].title, QStringLiteral("Call Ana"));
                   },
                   Undecodable::decoderError, false, nullptr});
    out.push_back({"calendar sources", "GET", QStringLiteral("/api/calendar/sources"),
                   [](ServerTestBed &bed) {
                       bed.seed(QStringLiteral("calendar_sources"),
                                        QJsonArray{QJsonObject{{QStringLiteral("id"), 3}, {QStringLiteral("name"), QStringLiteral("Work")},
                                                               {QStringLiteral("kind"), QStringLiteral("google")}, {QStringLiteral("enabled"), true}}});
                   },
                   [](ServerClient c) -> QCoro::Task<> {
                       const auto sources = co_await c.listCalendarSources();
                       // Stops before sources[0] is read, which would be out of bounds on an empty
                       // list.
                       CO_ASSERT(sources.size() == 1u);
                       EXPECT_EQ(sources[0].id, 3);
                   },
                   Undecodable::decoderError, false, nullptr});
    out.push_back({"connections", "GET", QStringLiteral("/api/connections"),
                   [](ServerTestBed &bed) {
                       bed.seed(QStringLiteral("connections"),
                                        QJsonArray{QJsonObject{{QStringLiteral("id"), 5}, {QStringLiteral("provider"), QStringLiteral("google")},
                                                               {QStringLiteral("status"), QStringLiteral("active")},
                                                               {QStringLiteral("capabilities"), QJsonArray{QStringLiteral("calendar_read")}}}});
                   },
                   [](ServerClient c) -> QCoro::Task<> {
                       const auto connections = co_await c.listConnections();
                       CO_ASSERT(connections.size() == 1u);
                       EXPECT_EQ(connections[0].id, 5);
                   },
                   Undecodable::decoderError, false, nullptr});
    // The call makes two requests, create and then patch, and the faults strike the create. The
    // patch passes the stamp from the create answer as its base, so the order cannot be swapped.
    // The stale save creates the record first as well, because a conflict needs a current record
    // to be in conflict with; its base from 2020 is older than that record.
    out.push_back({"preparation", "POST", QStringLiteral("/api/calendar/occurrences/OCC1/preparation"), nullptr,
                   [](ServerClient c) -> QCoro::Task<> {
                       const PreparationOut p = co_await c.createPreparation(QStringLiteral("P1"), QStringLiteral("OCC1"), QStringLiteral("Agenda"));
                       EXPECT_EQ(p.id, QStringLiteral("P1"));
                       EXPECT_TRUE(p.hasContent);
                       const PreparationOut edited = co_await c.patchPreparation(QStringLiteral("OCC1"), QStringLiteral("Agenda 2"), p.updatedAtRaw);
                       EXPECT_EQ(edited.bodyMD, QStringLiteral("Agenda 2"));
                   },
                   Undecodable::decoderError, false,
                   [](ServerClient c) -> QCoro::Task<> {
                       (void)co_await c.createPreparation(QStringLiteral("P1"), QStringLiteral("OCC1"), QStringLiteral("Agenda"));
                       (void)co_await c.patchPreparation(QStringLiteral("OCC1"), QStringLiteral("x"), QStringLiteral("2020-01-01T00:00:00.000000Z"));
                   }});
    // The first send creates the session at version 1. The stale save sends it, then edits the
    // same session with baseVersion 5; since 5 is not 1, the second send is the one that must be
    // refused.
    out.push_back({"work sessions", "POST", QStringLiteral("/api/work-sessions"), seedTask,
                   [](ServerClient c) -> QCoro::Task<> {
                       const WorkSessionOut s = co_await c.sendWorkSession(newSession());
                       EXPECT_EQ(s.id, QStringLiteral("W1"));
                       EXPECT_EQ(s.version, 1);
                       // Formats the decoded date back to text, so the check covers the parsing of
                       // the answer down to the microseconds.
                       EXPECT_EQ(microsecondTimestamp(s.startsAt), QStringLiteral("2026-12-02T10:00:00.000000Z"));
                   },
                   Undecodable::decoderError, false,
                   [](ServerClient c) -> QCoro::Task<> {
                       (void)co_await c.sendWorkSession(newSession());
                       server::SessionMutation edit = newSession();
                       edit.baseVersion = 5;
                       edit.fields = R"({"ends_at":"2026-12-02T12:00:00.000000Z"})";
                       (void)co_await c.sendWorkSession(edit);
                   }});
    return out;
}

// Runs the call to its end and hands back what it threw, or null when it succeeded. The client is
// built here without arguments, so the Bed must already exist when this is called and must outlive
// it.
std::exception_ptr failureOf(const std::function<QCoro::Task<>(ServerClient)> &call)
{
    try {
        runTask(call(ServerClient()));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Asks whether the error is an E by rethrowing it and seeing which handler takes it; classes
// derived from E match too. On a match the exception is copied into the holder, and the returned
// pointer points there, so it lasts as long as the holder and can be used after the handler has
// ended. Any other type gives null and leaves the holder untouched.
template <typename E>
const E *as(std::exception_ptr error, std::optional<E> &holder)
{
    try {
        std::rethrow_exception(error);
    } catch (const E &e) {
        holder.emplace(e);
        return &*holder;
    } catch (...) {
        return nullptr;
    }
}

// The base class is fully built before this constructor body runs, so the seed works on a bed that
// is ready. Each loop pass makes its own Bed, which is destroyed before the next family begins.
struct Bed : ServerTestBed {
    explicit Bed(const Family &f)
    {
        if (f.seed)
            f.seed(*this);
    }
};

} // namespace

TEST(EndpointFaults, Success)
{
    for (const Family &f : families()) {
        // The families share one test body, so without this a failure would not tell which row it
        // came from.
        SCOPED_TRACE(f.name);
        Bed bed(f);
        const auto error = failureOf(f.call);
        // The text after the arrows is evaluated only when the check fails, so describeError is
        // not called with a null error here.
        EXPECT_FALSE(error) << describeError(error).toStdString();
        // The call could succeed without touching the path that the other tests plant faults on.
        // This shows that the row names a request that is really sent.
        EXPECT_GE(bed.received(f.method, f.path), 1);
    }
}

TEST(EndpointFaults, AnUndecodableAnswerIsRefused)
{
    for (const Family &f : families()) {
        SCOPED_TRACE(f.name);
        Bed bed(f);
        bed.answer(f.method, f.path, 200, QStringLiteral("<html>not json</html>"));
        const auto error = failureOf(f.call);
        // Ends the test when the call succeeded, because as() below rethrows the error and a null
        // exception_ptr must not be rethrown. An ASSERT leaves the whole test, so the families
        // after this one are not run.
        ASSERT_TRUE(error);
        std::optional<JsonError> json;
        std::optional<nlohmann::json::parse_error> parse;
        std::optional<ServerError> server;
        switch (f.undecodable) {
        case Undecodable::decoderError:
            EXPECT_TRUE(as(error, json)) << describeError(error).toStdString();
            // One bad answer makes one report, even though the error passes through several layers
            // on its way here.
            EXPECT_EQ(bed.fakes.telemetry->reports.size(), 1u);   // reported once, with its place
            break;
        // The upload answer surfaces as the JSON library's own parse_error, not as JsonError, so
        // this row checks another type and no report count.
        case Undecodable::parserError:
            EXPECT_TRUE(as(error, parse)) << describeError(error).toStdString();
            break;
        case Undecodable::connectivity:
            ASSERT_TRUE(as(error, server)) << describeError(error).toStdString();
            EXPECT_TRUE(server->isConnectivity());
            break;
        }
    }
}

TEST(EndpointFaults, AStaleBaseIsAConflictCarryingTheCurrentRecord)
{
    for (const Family &f : families()) {
        // Rows without a base have no stale save, which leaves personal notes, meetings,
        // preparation and work sessions.
        if (!f.stale)
            continue;
        SCOPED_TRACE(f.name);
        Bed bed(f);
        const auto error = failureOf(f.stale);
        std::optional<ServerError> server;
        ASSERT_TRUE(as(error, server)) << describeError(error).toStdString();
        EXPECT_TRUE(server->isConflict());
        // The conflict must bring the server's present record along, so that a caller can compare
        // or merge without another fetch. Only its presence is checked here, not its fields.
        const auto current = server->conflictCurrent();
        ASSERT_TRUE(current.has_value());
        EXPECT_FALSE(current->empty());
    }
}

TEST(EndpointFaults, A421IsResentOnce)
{
    for (const Family &f : families()) {
        SCOPED_TRACE(f.name);
        Bed bed(f);
        // One 421 is planted, so the first request is refused and the second gets the normal
        // answer, on which the call then runs its own checks.
        bed.fail(f.method, f.path, 421);
        const auto error = failureOf(f.call);
        EXPECT_FALSE(error) << describeError(error).toStdString();
        // The refused request and its resend make two.
        EXPECT_GE(bed.received(f.method, f.path), 2);
    }
}

TEST(EndpointFaults, ADroppedConnectionReachesTheCallerWithoutARetry)
{
    for (const Family &f : families()) {
        SCOPED_TRACE(f.name);
        Bed bed(f);
        // The network stack itself sends a request again on a dropped connection, once or, when
        // the first went out on a kept-alive connection, twice: every one of them is dropped.
        bed.drop(f.method, f.path, 4);
        const auto error = failureOf(f.call);
        ASSERT_TRUE(error);
        std::optional<TransferError> transfer;
        std::optional<ServerError> server;
        // With up to two resends a request goes out at most three times, so four planted drops
        // cover it with one to spare, and what the caller sees is the drop itself.
        if (f.wrapsFailures) {
            ASSERT_TRUE(as(error, server)) << describeError(error).toStdString();
            EXPECT_TRUE(server->isConnectivity());
        } else {
            ASSERT_TRUE(as(error, transfer)) << describeError(error).toStdString();
            EXPECT_EQ(transfer->kind(), TransferError::Kind::ConnectionFailed);
        }
    }
}

TEST(EndpointFaults, A5xxIsAServerErrorAndIsReported)
{
    for (const Family &f : families()) {
        SCOPED_TRACE(f.name);
        Bed bed(f);
        bed.fail(f.method, f.path, 503, "maintenance");
        const auto error = failureOf(f.call);
        std::optional<ServerError> server;
        ASSERT_TRUE(as(error, server)) << describeError(error).toStdString();
        EXPECT_EQ(server->status(), 503);
        // The raw body stays available on the error, while errorDescription gives the fixed
        // sentence meant for the user and does not show "maintenance".
        EXPECT_EQ(server->body(), QStringLiteral("maintenance"));
        EXPECT_EQ(server->errorDescription(), QStringLiteral("The server hit a problem. Try again in a moment."));
        EXPECT_EQ(bed.fakes.telemetry->failures().size(), 1u);
        // The failure is counted once in the telemetry and handed once to the policy; a retry
        // hidden in the client would show up here as a second entry.
        EXPECT_EQ(bed.fakes.policy->consumed.size(), 1u);
    }
}

TEST(EndpointFaults, ATimeoutIsATimeout)
{
    for (const Family &f : families()) {
        SCOPED_TRACE(f.name);
        Bed bed(f);
        // The answer is held back for 1500 ms, five times the 300 ms limit, so the limit runs out
        // first even on a slow machine. The limit is set before the call because the request has
        // to start with it.
        ServerClient::setRequestTimeout(300ms);
        bed.delay(f.method, f.path, 1500);
        const auto error = failureOf(f.call);
        ASSERT_TRUE(error);
        std::optional<TransferError> transfer;
        std::optional<ServerError> server;
        if (f.wrapsFailures) {
            ASSERT_TRUE(as(error, server)) << describeError(error).toStdString();
            ASSERT_TRUE(server->isConnectivity());
            // The wrapped error is kept inside the ServerError. Unwrapping it into the same holder
            // lets the two checks at the end serve both branches.
            EXPECT_TRUE(as(server->underlying(), transfer));
        } else {
            EXPECT_TRUE(as(error, transfer)) << describeError(error).toStdString();
        }
        ASSERT_TRUE(transfer.has_value());
        EXPECT_EQ(transfer->kind(), TransferError::Kind::TimedOut);
    }
}
