// Calendar event writes and work-session changes through the drain, against the stand-in: one
// table of cases, each a short script of commands with the outcome the pages would show.

#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Calendar/CalendarEventCommands.h"
#include "OstrelKit/Calendar/CalendarRangeReader.h"
#include "OstrelKit/Calendar/WorkCalendarBlockingPolicy.h"
#include "OstrelKit/Calendar/WorkSessionCommands.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Models/APIDate.h"
#include "OstrelKit/Models/CalendarEventEditContext.h"
#include "OstrelKit/Models/CalendarEventWrite.h"
#include "OstrelKit/Server/ServerError.h"
#include "tests/support/DispatchFakes.h"
#include "tests/support/ServerTestBed.h"

#include <QtCore/QJsonDocument>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::test;
using Json = nlohmann::ordered_json;

namespace {

// The id is fixed because the Bench constructor seeds this task and each work session the cases
// create is planned for it; a session for an unseeded task would test something else.
const QString kTask = QStringLiteral("0b4c2f6e-8a31-4d7c-9a1e-2f3b4c5d6e7f");

// Everything one script needs, wired by hand. The dispatcher and both command objects are built
// from host, so host has to stay declared before them: members are constructed in declaration
// order and destroyed in reverse.
struct Bench {
    ServerTestBed bed;
    FakeHost host;
    OpDispatcher dispatcher{host};
    CalendarEventCommands calendar{host};
    WorkSessionCommands sessions{host};

    Bench()
    {
        // The dispatcher already refers to the host; the pointer back can only be set here, once
        // both exist. Without it the two would not be joined in both directions.
        host.dispatcher = &dispatcher;
        // The scripts look sessions up under the literal "scope-a", so a change here has to be
        // made in those lookups too.
        host.scope = QStringLiteral("scope-a");
        host.sending = std::make_shared<ServerClient>();
        // The account's task that the work sessions are planned for.
        bed.seed(QStringLiteral("tasks"), QJsonArray{QJsonObject{{QStringLiteral("id"), kTask}, {QStringLiteral("title"), QStringLiteral("Plan")}}});
    }
    // The account's own calendar that the writes go to; 2 is a subscription.
    void seedCalendars()
    {
        // Kept out of the constructor because not every test wants calendars:
        // RangeReadPagesThroughTheService expects a range without sources. Source 1 takes writes,
        // while a create aimed at source 2 ends as "rejected" in the last test.
        bed.seed(QStringLiteral("calendar_sources"),
                 QJsonArray{QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("kind"), QStringLiteral("google")},
                                        {QStringLiteral("name"), QStringLiteral("Work")}},
                            QJsonObject{{QStringLiteral("id"), 2}, {QStringLiteral("kind"), QStringLiteral("ics")},
                                        {QStringLiteral("name"), QStringLiteral("Holidays")}}});
    }
    // Runs the event loop until the host stops draining. That is not the same as an empty queue: a
    // write that failed or was parked by an outage also lets the drain end, and many cases read
    // their outcome from exactly that state.
    void drain()
    {
        host.startDrain();
        // The fatal assertion returns from drain() only. The calling script carries on after a
        // timeout, so its later results may fail as well.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !host.draining(); }, 10000));
    }
    // The instants are given in UTC while the draft names Europe/Berlin, so the zone travels as a
    // field of its own and is not implied by the times. The title is the same for every draft
    // built here.
    static CalendarEventDraft draft(const char *start, const char *end)
    {
        CalendarEventDraft d;
        d.title = QStringLiteral("Planning");
        d.startsAt = QString::fromLatin1(start);
        d.endsAt = QString::fromLatin1(end);
        d.timeZone = QStringLiteral("Europe/Berlin");
        return d;
    }
    // The event the stand-in holds for a delivered write.
    CalendarEventEditContext contextOf(const QString &operationID)
    {
        const auto write = calendar.calendarEventWrite(operationID);
        EXPECT_TRUE(write);
        const Json request = Json::parse(write->request.toStdString());
        CalendarEventEditContext c;
        // The service's event id is recorded as text. A missing id becomes an empty string, which
        // toLongLong turns into 0.
        c.id = write->providerEventID.value_or(QString()).toLongLong();
        c.sourceID = write->sourceID;
        c.scopesEnabled = true;
        c.access.canCancel = true;
        // The draft comes from the "fields" object of the request as it was queued, so it shows
        // what was submitted and not what the service made of it.
        c.draft = CalendarEventDraft::fromJson(request["fields"]);
        return c;
    }
    // Both texts are parsed and dereferenced at once, so they must be valid dates. No overrides
    // are given by default, which is why the overlapping creates below are first refused.
    static WorkSessionDraft sessionDraft(const char *start, const char *end, std::set<QString> overrides = {})
    {
        return WorkSessionDraft{*APIDate::parse(QString::fromLatin1(start)), *APIDate::parse(QString::fromLatin1(end)),
                                QStringLiteral("UTC"), std::move(overrides)};
    }
};

// Reduces the calendar outbox to one word for the table. Only the front write is looked at, so a
// case that leaves an older failed write behind would hide what happened to a newer one.
QString pendingWord(Bench &b)
{
    const auto pending = b.calendar.pendingCalendarEventWrites();
    if (pending.empty())
        return QStringLiteral("none pending");
    // A write that is pending without a failure gets its own text, so a write that was merely not
    // delivered cannot pass for one that was refused.
    return b.calendar.calendarEventFailure(pending.front()).value_or(QStringLiteral("pending, no failure"));
}

} // namespace

TEST(CalendarAndSessions, OutcomesAgainstTheStandIn)
{
    // Each script folds everything it checks into one string, which lets calendar and session
    // cases share one comparison. Values that change during the script must therefore be read at
    // the right moment and joined at the end.
    struct Case {
        const char *name;
        std::function<QString(Bench &)> script;   // returns what the pages would show
        const char *expected;
    };
    const std::vector<Case> cases{
        {"create is written and recorded",
         [](Bench &b) {
             // Without a context the call is a create. Passing a context turns it into a change of
             // that event, and passing no draft with the fifth argument true makes it a cancel, as
             // the later cases do.
             const QString op = b.calendar.writeCalendarEvent(Bench::draft("2030-03-01T10:00:00Z", "2030-03-01T11:00:00Z"), 1,
                                                              std::nullopt, std::nullopt, false, false);
             b.drain();
             // The delivered write has left the pending list but can still be looked up by its
             // operation id, which is how the final state is read.
             return pendingWord(b) + " / " + b.calendar.calendarEventWrite(op)->state;
         },
         "none pending / synced"},
        {"move with the version the user saw",
         [](Bench &b) {
             const QString op = b.calendar.writeCalendarEvent(Bench::draft("2030-03-01T10:00:00Z", "2030-03-01T11:00:00Z"), 1,
                                                              std::nullopt, std::nullopt, false, false);
             b.drain();
             // Has to come after the drain, since the context needs the event id that delivery
             // recorded.
             auto context = b.contextOf(op);
             const QString moved = b.calendar.writeCalendarEvent(Bench::draft("2030-03-02T10:00:00Z", "2030-03-02T11:00:00Z"), 1,
                                                                 context, std::nullopt, false, false);
             b.drain();
             return pendingWord(b) + " / " + b.calendar.calendarEventWrite(moved)->state;
         },
         "none pending / synced"},
        {"move against a stale version is a conflict the user can drop",
         [](Bench &b) {
             const QString op = b.calendar.writeCalendarEvent(Bench::draft("2030-03-01T10:00:00Z", "2030-03-01T11:00:00Z"), 1,
                                                              std::nullopt, std::nullopt, false, false);
             b.drain();
             auto context = b.contextOf(op);
             // Replaces the etag with one that cannot match the event's, so the service sees a
             // change based on a version it no longer holds.
             context.etag = QStringLiteral("seen-long-ago");
             const QString moved = b.calendar.writeCalendarEvent(Bench::draft("2030-03-02T10:00:00Z", "2030-03-02T11:00:00Z"), 1,
                                                                 context, std::nullopt, false, false);
             b.drain();
             // The failure word is taken before the discard, because the discard removes the write
             // it is read from.
             const QString word = pendingWord(b);
             b.calendar.discardCalendarEventWrite(moved);
             // No drain runs between the discard and this second reading: dropping the write takes
             // effect in the local list straight away.
             return word + " / " + pendingWord(b);
         },
         "conflict / none pending"},
        {"write to an event that is gone stays visible and can be dropped",
         [](Bench &b) {
             CalendarEventEditContext gone;
             // No event with this id was ever created in the fresh bed, so the change reaches the
             // service and finds nothing to change.
             gone.id = 999;
             gone.sourceID = 1;
             const QString op = b.calendar.writeCalendarEvent(Bench::draft("2030-03-01T10:00:00Z", "2030-03-01T11:00:00Z"), 1,
                                                              gone, std::nullopt, false, false);
             b.drain();
             const QString word = pendingWord(b);
             b.calendar.discardCalendarEventWrite(op);
             return word + " / " + pendingWord(b);
         },
         "unavailable / none pending"},
        {"refused write says rejected",
         [](Bench &b) {
             // The service is made to refuse the request itself, so the draft can be a perfectly
             // ordinary one. The 422 is final for the write: it shows "rejected", in contrast to
             // the 503 further down, which only parks it.
             b.bed.fail("POST", "/api/calendar/event-writes", 422, R"({"detail":"no"})");
             b.calendar.writeCalendarEvent(Bench::draft("2030-03-01T10:00:00Z", "2030-03-01T11:00:00Z"), 1, std::nullopt,
                                           std::nullopt, false, false);
             b.drain();
             return pendingWord(b);
         },
         "rejected"},
        {"cancel an event",
         [](Bench &b) {
             const QString op = b.calendar.writeCalendarEvent(Bench::draft("2030-03-01T10:00:00Z", "2030-03-01T11:00:00Z"), 1,
                                                              std::nullopt, std::nullopt, false, false);
             b.drain();
             // A cancel carries no draft, only the context of the event to remove. Its own
             // operation id is kept because the state checked is the cancel's, not that of the
             // create before it.
             const QString cancel = b.calendar.writeCalendarEvent(std::nullopt, 1, b.contextOf(op), std::nullopt, true, true);
             b.drain();
             return pendingWord(b) + " / " + b.calendar.calendarEventWrite(cancel)->state;
         },
         "none pending / synced"},
        {"cancel a create that has not gone out",
         [](Bench &b) {
             // A 503 counts as an outage and not as a refusal, so the create stays queued. The
             // fault must not outlast the first attempt, or the retry below could not get through.
             b.bed.fail("POST", "/api/calendar/event-writes", 503, {}, 1);
             const QString op = b.calendar.writeCalendarEvent(Bench::draft("2030-03-01T10:00:00Z", "2030-03-01T11:00:00Z"), 1,
                                                              std::nullopt, std::nullopt, false, false);
             b.drain();   // parked by the outage
             // The event has no provider id yet, so it cannot be cancelled through a context as
             // above; the queued create is named by its operation id instead.
             b.calendar.cancelPendingCalendarEventCreate(op);
             b.dispatcher.retryNow();
             // Waiting for the drain alone would not do, as a parked write also leaves the host
             // idle. The queue must be empty too. The lambda returns a QString, where a fatal
             // assertion cannot be used, so a timeout is reported as a text that fails the
             // comparison.
             if (!QTest::qWaitFor([&] { return !b.host.draining() && b.host.q.empty(); }, 10000))
                 return QStringLiteral("the cancel did not go out");
             // The create's own record ends as "deleted" and not "synced", which shows that the
             // cancel was applied to that write and not queued as a second one with an id of its
             // own.
             return pendingWord(b) + " / " + b.calendar.calendarEventWrite(op)->state;
         },
         "none pending / deleted"},
        {"work session create and move",
         [](Bench &b) {
             // The client chooses the session's id, so the edit and the lookup can use it without
             // waiting for the service to assign one.
             const QString id = Uuid::random().lowercaseString();
             b.sessions.createWorkSession(kTask, Bench::sessionDraft("2030-04-01T09:00:00Z", "2030-04-01T10:00:00Z"), id);
             b.drain();
             WorkSessionEdit move;
             // Only the timing is filled in; the edit leaves the session's other fields unset.
             move.timing = Bench::sessionDraft("2030-04-01T13:00:00Z", "2030-04-01T14:00:00Z");
             b.sessions.editWorkSession(id, move);
             b.drain();
             const auto session = b.sessions.workSession("scope-a", id);
             // Checks version and time together: the delivered create gives version 1 and the
             // delivered move version 2. The start is printed with six decimals, so 13:00 reads
             // 13:00:00.000000Z.
             return QStringLiteral("v%1 %2").arg(session->version).arg(microsecondTimestamp(session->startsAt));
         },
         "v2 2030-04-01T13:00:00.000000Z"},
        {"overlapping create: schedule anyway",
         [](Bench &b) {
             // This session takes 09:00 to 10:00. The one created next runs from 09:30 to 10:30,
             // so they share half an hour. It must be delivered first, or the service would have
             // nothing to hold the second against.
             b.sessions.createWorkSession(kTask, Bench::sessionDraft("2030-05-01T09:00:00Z", "2030-05-01T10:00:00Z"),
                                          Uuid::random().lowercaseString());
             b.drain();
             const QString id = Uuid::random().lowercaseString();
             b.sessions.createWorkSession(kTask, Bench::sessionDraft("2030-05-01T09:30:00Z", "2030-05-01T10:30:00Z"), id);
             b.drain();
             // Read before the conflict is resolved, while the refused create still carries its
             // reason.
             const auto conflicts = b.sessions.schedulingConflicts(id);
             // True plans the session despite the overlap. That needs another request, hence the
             // drain after it.
             b.sessions.resolveWorkSessionConflict(id, true);
             b.drain();
             const auto session = b.sessions.workSession("scope-a", id);
             // The refused attempt did not count as a version: the session that finally exists is
             // at version 1. The pending count of 0 shows that the resolved create left the queue.
             return QStringLiteral("%1 -> %2 pending, v%3").arg(*conflicts.begin()).arg(b.sessions.pendingSessionMutations("scope-a").size()).arg(session->version);
         },
         "session_overlap -> 0 pending, v1"},
        {"overlapping create: discard schedule",
         [](Bench &b) {
             b.sessions.createWorkSession(kTask, Bench::sessionDraft("2030-05-01T09:00:00Z", "2030-05-01T10:00:00Z"),
                                          Uuid::random().lowercaseString());
             b.drain();
             const QString id = Uuid::random().lowercaseString();
             b.sessions.createWorkSession(kTask, Bench::sessionDraft("2030-05-01T09:30:00Z", "2030-05-01T10:30:00Z"), id);
             b.drain();
             // False gives the new session up. Since the service never accepted it, nothing is
             // left to fall back to and the local session disappears, unlike the edit conflict
             // below, where the synced time returns.
             b.sessions.resolveWorkSessionConflict(id, false);
             b.drain();
             // The lookup yields an empty optional for a session that is gone, and that is what
             // picks the word here.
             return QStringLiteral("%1 pending, %2").arg(b.sessions.pendingSessionMutations("scope-a").size()).arg(b.sessions.workSession("scope-a", id) ? "shown" : "gone");
         },
         "0 pending, gone"},
        {"changed elsewhere: keep this time, then use synced time",
         [](Bench &b) {
             const QString id = Uuid::random().lowercaseString();
             b.sessions.createWorkSession(kTask, Bench::sessionDraft("2030-06-01T09:00:00Z", "2030-06-01T10:00:00Z"), id);
             b.drain();
             // Another device moves it (version 2).
             const SyncOp::SessionMutation elsewhere{"scope-a", id, kTask, Uuid::random().lowercaseString(), 1,
                                                     R"({"starts_at":"2030-06-01T15:00:00.000000Z","ends_at":"2030-06-01T16:00:00.000000Z"})"};
             // Sent through a client of its own, past the bench's outbox, so the local copy still
             // believes in version 1 while the service moves to 2. The 1 in the mutation is the
             // version it builds on.
             runTask(ServerClient().sendWorkSession(elsewhere));
             WorkSessionEdit mine;
             mine.timing = Bench::sessionDraft("2030-06-01T11:00:00Z", "2030-06-01T12:00:00Z");
             // Queued on top of the local version 1, which the service has left behind, so this
             // drain ends in a conflict and the mutation stays at the front of the pending list.
             b.sessions.editWorkSession(id, mine);
             b.drain();
             // Taken now because resolving the conflict removes the failure; its reason is used
             // only in the final string.
             const auto failure = WorkSessionRecords::failure(b.host, b.sessions.pendingSessionMutations("scope-a").front());
             // True puts the user's 11:00 over the 15:00 from elsewhere. The service then counts 1
             // for the create, 2 for the other device and 3 for this write.
             b.sessions.resolveWorkSessionConflict(id, true);
             b.drain();
             const auto kept = b.sessions.workSession("scope-a", id);
             // Again from elsewhere, and this time the synced time wins.
             runTask(ServerClient().sendWorkSession({"scope-a", id, kTask, Uuid::random().lowercaseString(), kept->version,
                                                     R"({"starts_at":"2030-06-01T17:00:00.000000Z","ends_at":"2030-06-01T18:00:00.000000Z"})"}));
             // The same edit once more. The local copy knows version 3 but the service is at 4
             // after the second outside move, so it conflicts again.
             b.sessions.editWorkSession(id, mine);
             b.drain();
             // False drops the edit and takes the service's time. The result is read without
             // another drain, so the synced values must already be held locally; the version stays
             // at 4 because nothing new was written.
             b.sessions.resolveWorkSessionConflict(id, false);
             const auto synced = b.sessions.workSession("scope-a", id);
             // The first arg call fills %1 and %2 together, and each later one fills the lowest
             // number left, so the order of the calls has to follow the numbering.
             return QStringLiteral("%1: kept %2 v%3, then %4 v%5")
                 .arg(workSessionFailureReasonText(failure->reason), microsecondTimestamp(kept->startsAt))
                 .arg(kept->version)
                 .arg(microsecondTimestamp(synced->startsAt))
                 .arg(synced->version);
         },
         "conflict: kept 2030-06-01T11:00:00.000000Z v3, then 2030-06-01T17:00:00.000000Z v4"},
    };
    for (const Case &c : cases) {
        // All cases run inside one test, so without the trace a failed comparison would not say
        // which script it belongs to.
        SCOPED_TRACE(c.name);
        // A new bench for each case keeps queued writes, seeded sessions and injected faults from
        // reaching the next one. Several cases depend on it, since they use the same times.
        Bench bench;
        bench.seedCalendars();
        EXPECT_EQ(c.script(bench), QString::fromLatin1(c.expected));
    }
}

// The preview of a session's calendar copies answers only the account that asked for it.
TEST(CalendarAndSessions, CalendarCopiesPreviewStaysWithTheAccountThatAsked)
{
    Bench b;
    const QString id = QStringLiteral("5e4d3c2b-1a09-4f8e-8d7c-6b5a49382716");
    b.sessions.createWorkSession(kTask, Bench::sessionDraft("2030-06-01T09:00:00Z", "2030-06-01T10:00:00Z"), id);
    b.drain();
    // The preview asks the service about the session, so the create must have been delivered. An
    // undelivered one would make the results below meaningless, hence the fatal check.
    ASSERT_TRUE(b.host.q.empty());

    int reads = 0;
    // Stands for an account that stays signed in, and counts how often the preview asks for it.
    const auto steady = [&]() -> std::optional<QString> {
        ++reads;
        return QStringLiteral("scope-a");
    };
    EXPECT_TRUE(runTask(WorkCalendarBlockingPolicy::preview(id, steady, ServerClient())).mirrors.empty());
    // A preview that succeeds reads the account three times. The switching account below relies on
    // this number: it changes on the third read, so the two have to be adjusted together.
    EXPECT_EQ(reads, 3);

    using Kind = WorkSessionStoreFailure::Kind;
    // Runs the task and returns the kind of its store failure, or nothing if it succeeds. Other
    // exceptions are not caught and fail the test by themselves.
    const auto failure = [](QCoro::Task<LegacyMirrorPreview> task) -> std::optional<Kind> {
        try {
            runTask(std::move(task));
        } catch (const WorkSessionStoreFailure &f) {
            return f.kind;
        }
        return std::nullopt;
    };
    // Another account signs in while the request is out: its answer is dropped.
    int n = 0;
    const auto switching = [&]() -> std::optional<QString> {
        // Reads one and two answer "scope-a" and the third answers "scope-b", so the request
        // starts under one account and finishes under another.
        return ++n < 3 ? QStringLiteral("scope-a") : QStringLiteral("scope-b");
    };
    EXPECT_EQ(failure(WorkCalendarBlockingPolicy::preview(id, switching, ServerClient())), Kind::scopeChanged);
    // Starts the count again, so that the single read checked below belongs to the refused call
    // alone.
    reads = 0;
    // The text is not a session id. It is turned down with the same kind as a missing account,
    // although steady reports one, so the kind by itself does not tell the two apart.
    EXPECT_EQ(failure(WorkCalendarBlockingPolicy::preview(QStringLiteral("../x"), steady, ServerClient())), Kind::signedOut);
    EXPECT_EQ(reads, 1);   // refused before any request
    // With no account at the start the failure is signedOut; scopeChanged is kept for an account
    // that was there and then differs.
    EXPECT_EQ(failure(WorkCalendarBlockingPolicy::preview(id, [] { return std::optional<QString>(); }, ServerClient())),
              Kind::signedOut);
}

// A range read goes to the configured service with the signed-in account's token and follows the
// service's cursors to the last page.
TEST(CalendarAndSessions, RangeReadPagesThroughTheService)
{
    // No later line names the bench, but it has to live to the end of the test: the static reader
    // calls reach the service that its bed provides.
    Bench b;
    const Date start = *APIDate::parse(QStringLiteral("2030-03-01T00:00:00Z"));
    // Seven days of 86400 seconds, 604800 in all, so the window ends at 2030-03-08T00:00:00Z.
    const Date end = start.addingSeconds(7 * 86400);
    const QByteArray first = runTask(CalendarRangeReader::request(start, end, QString()));
    const auto envelope = CalendarRangeReader::Envelope::decode(first);
    // No calendars were seeded in this bench, so the service answers with one empty page and no
    // cursor to follow.
    EXPECT_TRUE(envelope.sources.empty());
    EXPECT_FALSE(envelope.nextCursor);

    int fetches = 0;
    // A coroutine lambda keeps its captures in the lambda object and not in the coroutine frame.
    // It is therefore a named local that outlives the run; a temporary could be gone when the
    // coroutine resumes.
    const auto fetch = [&](Date s, Date e, std::optional<QString> cursor) -> QCoro::Task<QByteArray> {
        ++fetches;
        co_return co_await CalendarRangeReader::request(s, e, cursor);
    };
    EXPECT_EQ(runTask(CalendarRangeReader::readPages(start, end, fetch, [](const QByteArray &) {})).size(), 1u);
    // One page and one fetch: a page without a next cursor ends the loop, with no extra request to
    // find out that nothing follows.
    EXPECT_EQ(fetches, 1);
    // The bounds are swapped, so the range ends before it starts and the request fails with
    // URLError instead of returning an empty page.
    EXPECT_THROW(runTask(CalendarRangeReader::request(end, start, std::nullopt)), URLError);
}

// The calendar write requests of the server client: an answer must name the submitted operation,
// the account must stay the same from the start of a call to its answer, stuck writes are listed
// and recovered by the service, and the older edit form is asked only when the service has no
// manage form and no scope was asked for.
TEST(CalendarAndSessions, EventWriteRequestsCheckTheAnswerAndTheAccount)
{
    ServerTestBed bed;
    // The client takes the signed-in account from this fake. Changing its scope is how the test
    // switches accounts or signs out, so each section puts "scope-a" back before the next one
    // starts.
    auto &planning = *bed.fakes.workPlanning;
    const ServerClient client;
    using Kind = WorkSessionStoreFailure::Kind;
    // Generic because the client calls return tasks of different types; only the kind of failure
    // matters here, and a result is thrown away.
    const auto failure = [](auto task) -> std::optional<Kind> {
        try {
            runTask(std::move(task));
        } catch (const WorkSessionStoreFailure &f) {
            return f.kind;
        }
        return std::nullopt;
    };
    // Tells apart three outcomes: 0 for no server error, -1 for an error the client treats as a
    // conflict, and otherwise the plain status. A 409 can thus come back as -1 or as 409,
    // depending on how the call maps it.
    const auto httpStatus = [](auto task) {
        try {
            runTask(std::move(task));
        } catch (const ServerError &e) {
            return e.isConflict() ? -1 : e.status();
        }
        return 0;
    };
    const QString op = QStringLiteral("6f1c1f43-5d7e-4a7e-9a36-3c2a1d0e9b12");
    const QString op5 = QStringLiteral("0d3e9a2b-7c41-4f0e-8b6a-1e2f3a4b5c6d");
    // Builds one write record as the service would send it. Id, operation and state vary; version
    // is always 1, which the recovery check below counts up from.
    const auto record = [](qint64 id, const QString &operationID, const char *state) {
        return QStringLiteral(R"({"id":%1,"operation_id":"%2","source_id":1,"object_id":"6f1c1f43-5d7e-4a7e-9a36-3c2a1d0e9b11",)"
                              R"("provider_event_id":null,"state":"%3","version":1,"request":{}})")
            .arg(QString::number(id), operationID, QString::fromLatin1(state));
    };
    const QString writes = QStringLiteral("/api/calendar/event-writes");
    // Bound to "scope-a", the account the fake reports at the start. The client compares the two
    // when sending.
    const server::EventMutation mutation{QStringLiteral("scope-a"), op, R"({"action":"create"})", false};

    // Submission: another operation's answer is refused even though the service took the write;
    // the same id in capitals is this operation's; a 409 is a conflict with its body as it came.
    bed.answer("POST", writes, 200, record(4, QStringLiteral("11111111-2222-4333-8444-555555555555"), "pending"));
    // The answer is a well-formed 200, so only the comparison of operation ids can turn it down.
    EXPECT_EQ(failure(client.sendCalendarEvent(mutation)), Kind::invalidSession);
    bed.answer("POST", writes, 200, record(4, op.toUpper(), "pending"));
    EXPECT_FALSE(failure(client.sendCalendarEvent(mutation)));
    bed.answer("POST", writes, 409, QString());
    try {
        runTask(client.sendCalendarEvent(mutation));
        ADD_FAILURE() << "a 409 was taken";
    } catch (const ServerError &e) {
        // The body is empty as the service sent it; the client neither fills it in nor fails over
        // it.
        EXPECT_TRUE(e.isConflict());
        EXPECT_TRUE(e.conflictBody().isEmpty());
    }
    // Queued under another account: refused before any request.
    const int submitted = bed.received("POST", writes);
    planning.scope = QStringLiteral("scope-b");
    EXPECT_EQ(failure(client.sendCalendarEvent(mutation)), Kind::scopeChanged);
    EXPECT_EQ(bed.received("POST", writes), submitted);
    planning.scope = QStringLiteral("scope-a");

    // The list: the service's stuck writes in order; an object instead of a list is no writes;
    // one malformed record fails the whole list.
    bed.service.seed(QStringLiteral("calendar_event_writes"),
                     QJsonArray{QJsonDocument::fromJson(record(5, op5, "conflict").toUtf8()).object(),
                                QJsonDocument::fromJson(record(4, op, "failed").toUtf8()).object()},
                     bed.account.userID);
    const auto listed = runTask(client.calendarEventWrites());
    // Fatal because the next lines index into the list.
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].id, 4);
    EXPECT_TRUE(listed[0].needsRecovery());
    EXPECT_EQ(listed[1].operationID, op5);
    // From here the real listing is replaced by prepared answers, one set just before each call
    // that uses it.
    bed.answer("GET", writes, 200, QStringLiteral("{}"));
    EXPECT_TRUE(runTask(client.calendarEventWrites()).empty());
    // The first record is complete and the second has only an id of 0. A list that skipped bad
    // records would return one write here; the whole call has to fail instead.
    bed.answer("GET", writes, 200, QLatin1Char('[') + record(4, op, "pending") + QStringLiteral(R"(,{"id":0}])"));
    EXPECT_EQ(failure(client.calendarEventWrites()), Kind::invalidSession);

    // Recovery: the service hands the write back; a second recovery of a write that no longer
    // needs one is the service's 409, mapped as any other status, not a conflict.
    const CalendarEventWrite retried = runTask(client.recoverCalendarEventWrite(listed[0], QStringLiteral("retry")));
    EXPECT_EQ(retried.state, QStringLiteral("pending"));
    EXPECT_EQ(retried.version, 2);
    // Compared as exact text, so the order of the keys and the absence of spaces matter as well as
    // the values.
    EXPECT_EQ(bed.lastReceived("POST", writes + QStringLiteral("/4/recovery")).value(QStringLiteral("body")).toString(),
              QStringLiteral(R"({"operation_id":"%1","action":"retry"})").arg(op));
    // listed[0] is the copy from before the retry and still looks recoverable, so the client sends
    // it and the service is the one to object. A result of -1 here would mean the 409 had been
    // taken for an edit conflict.
    EXPECT_EQ(httpStatus(client.recoverCalendarEventWrite(listed[0], QStringLiteral("retry"))), 409);
    // Signing out while a recovery is out drops the service's 200.
    int reads = 0;
    // Signs out on the third read of the account, late enough for the request to have gone out. A
    // change in how often the client reads the account would move this point.
    planning.onScopeRead = [&] {
        if (++reads == 3)
            planning.scope.reset();
    };
    // The account was there when the call began, so its loss counts as scopeChanged. The same call
    // made without an account from the start, a few lines down, gives signedOut.
    EXPECT_EQ(failure(client.recoverCalendarEventWrite(listed[1], QStringLiteral("discard"))), Kind::scopeChanged);
    planning.onScopeRead = {};
    planning.scope = QStringLiteral("scope-a");
    // Asks the service again, because the dropped answer says nothing about what was done.
    // Dropping it protects the local side only and does not take the discard back.
    const auto after = runTask(client.calendarEventWrites());
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1].state, QStringLiteral("abandoned"));   // the service did carry it out
    planning.scope.reset();
    EXPECT_EQ(failure(client.recoverCalendarEventWrite(listed[1], QStringLiteral("retry"))), Kind::signedOut);
    planning.scope = QStringLiteral("scope-a");

    // Edit context: manage first; its 404 falls back to the edit form without a scope only; a
    // scope outside the three sends nothing.
    const QString context = QStringLiteral(R"({"id":12,"source_id":3,"editing_enabled":true,"access":{},)"
                                           R"("snapshot":{"summary":"S","start":{"dateTime":"2030-01-01T10:00:00Z"},)"
                                           R"("end":{"dateTime":"2030-01-01T11:00:00Z"}}})");
    const QString events = QStringLiteral("/api/calendar/events/12/");
    bed.answer("GET", events + QStringLiteral("manage"), 404, QStringLiteral(R"({"detail":"Not Found"})"));
    bed.answer("GET", events + QStringLiteral("edit"), 200, context);
    // No scope is asked for, so the 404 from the manage form leads to a second request and the
    // context comes from the edit form.
    EXPECT_EQ(runTask(client.calendarEventEditContext(12, std::nullopt)).id, 12);
    bed.answer("GET", events + QStringLiteral("manage"), 404, QStringLiteral(R"({"detail":"Not Found"})"));
    // With a scope the 404 is passed on. The count on the next line stays at 1, the request from
    // the call before, so the edit form was not asked again.
    EXPECT_EQ(httpStatus(client.calendarEventEditContext(12, QStringLiteral("series"))), 404);
    EXPECT_EQ(bed.received("GET", events + QStringLiteral("edit")), 1);
    EXPECT_EQ(bed.lastReceived("GET", events + QStringLiteral("manage")).value(QStringLiteral("target")).toString(),
              events + QStringLiteral("manage?scope=series"));
    // The count before the call is the yardstick: the unknown scope has to be refused without
    // adding to it.
    const int asked = bed.received("GET", events);
    EXPECT_EQ(failure(client.calendarEventEditContext(12, QStringLiteral("all"))), Kind::invalidSession);
    EXPECT_EQ(bed.received("GET", events), asked);
    planning.scope.reset();
    EXPECT_EQ(failure(client.calendarEventEditContext(12, std::nullopt)), Kind::signedOut);
}

// The editor's round trip against the stand-in: the context the client reads back is the event
// the write left, a move carries that context's version, a series changes and cancels as one,
// and a calendar that allows no changes is refused.
TEST(CalendarAndSessions, EditContextsAndSeriesThroughTheStandIn)
{
    Bench b;
    b.seedCalendars();
    // The bench sets the scope of its own host, but the client reads the account from the bed's
    // fake. Both have to name the same account for writes and reads to meet.
    b.bed.fakes.workPlanning->scope = QStringLiteral("scope-a");
    const ServerClient client;
    // Reads the context from the service each time, unlike Bench::contextOf, so it brings the etag
    // that the service holds at that moment.
    const auto context = [&](qint64 id, std::optional<QString> scope = std::nullopt) {
        return runTask(client.calendarEventEditContext(id, std::move(scope)));
    };
    const auto httpStatus = [](auto task) {
        try {
            runTask(std::move(task));
        } catch (const ServerError &e) {
            return e.isConflict() ? -1 : e.status();
        }
        return 0;
    };

    // A create, read back: the draft's fields and times; then a move with that context.
    CalendarEventDraft first = Bench::draft("2030-03-01T10:00:00Z", "2030-03-01T11:00:00Z");
    first.location = QStringLiteral("Room 4");
    first.guests = {QStringLiteral("ana@example.com")};
    const QString op = b.calendar.writeCalendarEvent(first, 1, std::nullopt, std::nullopt, false, false);
    b.drain();
    const qint64 id = b.calendar.calendarEventWrite(op)->providerEventID.value_or(QString()).toLongLong();
    // A create without a recorded event id would give 0 here, and every later read in the test
    // depends on this id.
    ASSERT_GT(id, 0);
    const CalendarEventEditContext made = context(id);
    EXPECT_EQ(made.draft.title, QStringLiteral("Planning"));
    EXPECT_EQ(made.draft.location, QStringLiteral("Room 4"));
    EXPECT_EQ(made.draft.guests, std::vector<QString>{QStringLiteral("ana@example.com")});
    EXPECT_EQ(made.draft.timeZone, QStringLiteral("Europe/Berlin"));
    EXPECT_TRUE(made.editingEnabled);
    EXPECT_TRUE(made.access.canCancel);
    // No scope was asked for and the event belongs to no series, so the service names the scope
    // "single".
    EXPECT_EQ(made.scope, QStringLiteral("single"));
    EXPECT_EQ(made.sourceName, QStringLiteral("Work"));
    // Compared as instants, since the service may write the same moment in another text form.
    EXPECT_EQ(*APIDate::parse(made.draft.startsAt), *APIDate::parse(QStringLiteral("2030-03-01T10:00:00Z")));
    // The context is passed on unchanged, so the move carries the etag just read and is accepted.
    const QString moved = b.calendar.writeCalendarEvent(Bench::draft("2030-03-02T09:00:00Z", "2030-03-02T10:00:00Z"), 1, made,
                                                        std::nullopt, false, false);
    b.drain();
    EXPECT_EQ(pendingWord(b), QStringLiteral("none pending"));
    EXPECT_EQ(b.calendar.calendarEventWrite(moved)->state, QStringLiteral("synced"));
    const CalendarEventEditContext after = context(id);
    EXPECT_EQ(*APIDate::parse(after.draft.startsAt), *APIDate::parse(QStringLiteral("2030-03-02T09:00:00Z")));
    // The move has to give the event a new etag; the stale write that follows can only be
    // recognised if it does.
    EXPECT_NE(after.etag, made.etag);
    // The context read before the move is now stale.
    b.calendar.writeCalendarEvent(Bench::draft("2030-03-03T09:00:00Z", "2030-03-03T10:00:00Z"), 1, made, std::nullopt, false, false);
    b.drain();
    EXPECT_EQ(pendingWord(b), QStringLiteral("conflict"));
    // Clears the failed write away. pendingWord looks at the front of the list only, so if it
    // stayed, the series checks below would keep reading "conflict".
    b.calendar.discardCalendarEventWrite(b.calendar.pendingCalendarEventWrites().front().operationID);

    // A weekly series of three: an occurrence moves alone; the series takes a new title and
    // keeps each occurrence's time; a cancel of the series leaves none of it in the window.
    const QByteArray seed = QJsonDocument(QJsonObject{{QStringLiteral("owner"), b.bed.account.userID},
                                                      {QStringLiteral("title"), QStringLiteral("Weekly")},
                                                      {QStringLiteral("first_start"), QStringLiteral("2030-04-01T08:00:00Z")},
                                                      {QStringLiteral("count"), 3},
                                                      {QStringLiteral("source_id"), 1}})
                                .toJson(QJsonDocument::Compact);
    // The client has no call that creates a series, so the test asks the service directly through
    // a route made for tests.
    const auto seeded = b.bed.service.request("POST", QStringLiteral("/__test__/calendar/recurring"), seed);
    ASSERT_EQ(seeded.status, 200);
    const QJsonArray occurrences = QJsonDocument::fromJson(seeded.body).object().value(QStringLiteral("occurrences")).toArray();
    ASSERT_EQ(occurrences.size(), 3);
    // The middle occurrence, on 8 April at 08:00. It serves as the handle for the occurrence as
    // well as for the whole series, depending on the scope asked for.
    const qint64 second = occurrences[1].toObject().value(QStringLiteral("id")).toInteger();
    const CalendarEventEditContext one = context(second, QStringLiteral("occurrence"));
    EXPECT_TRUE(one.scopesEnabled);
    EXPECT_TRUE(one.timeEditable);
    EXPECT_TRUE(one.seriesID);
    // Moves this occurrence from 08:00 to 12:00 on the same day. The other two are left alone,
    // which the loop below checks.
    b.calendar.writeCalendarEvent(Bench::draft("2030-04-08T12:00:00Z", "2030-04-08T12:30:00Z"), 1, one, std::nullopt, false, false);
    b.drain();
    // Read after the drain, so the series context already reflects the moved occurrence.
    const CalendarEventEditContext whole = context(second, QStringLiteral("series"));
    EXPECT_FALSE(whole.timeEditable);
    // Starts from the draft the service returned and changes the title alone, so no other field is
    // altered by accident.
    CalendarEventDraft renamed = whole.draft;
    renamed.title = QStringLiteral("Weekly sync");
    b.calendar.writeCalendarEvent(renamed, 1, whole, std::nullopt, false, false);
    b.drain();
    EXPECT_EQ(pendingWord(b), QStringLiteral("none pending"));
    // The new title reaches all three, while the times stay as they were before the rename: 08:00,
    // the separately moved 12:00, and 08:00 again.
    const std::pair<const char *, const char *> expected[] = {
        {"2030-04-01T08:00:00Z", "Weekly sync"}, {"2030-04-08T12:00:00Z", "Weekly sync"}, {"2030-04-15T08:00:00Z", "Weekly sync"}};
    for (int i = 0; i < 3; ++i) {
        const CalendarEventEditContext read = context(occurrences[i].toObject().value(QStringLiteral("id")).toInteger());
        EXPECT_EQ(read.draft.title, QString::fromLatin1(expected[i].second)) << i;
        EXPECT_EQ(*APIDate::parse(read.draft.startsAt), *APIDate::parse(QString::fromLatin1(expected[i].first))) << i;
    }
    // Reads the series context anew, because the rename came after `whole` was read and its etag
    // may no longer match.
    b.calendar.writeCalendarEvent(std::nullopt, 1, context(second, QStringLiteral("series")), std::nullopt, true, false);
    b.drain();
    EXPECT_EQ(pendingWord(b), QStringLiteral("none pending"));
    // Each occurrence is asked for by its own id, so a cancel that removed only the one it was
    // addressed through would be noticed.
    for (const QJsonValue &occurrence : occurrences)
        EXPECT_EQ(httpStatus(client.calendarEventEditContext(occurrence.toObject().value(QStringLiteral("id")).toInteger(), std::nullopt)),
                  404);

    // Scopes that do not fit the event, an event that is not there, and a subscription's calendar.
    EXPECT_EQ(httpStatus(client.calendarEventEditContext(id, QStringLiteral("series"))), 422);
    EXPECT_EQ(httpStatus(client.calendarEventEditContext(999, std::nullopt)), 404);
    // Source 2 is the "ics" calendar. The create is queued like any other and refused on delivery,
    // so it ends as "rejected" in the list.
    b.calendar.writeCalendarEvent(Bench::draft("2030-03-01T10:00:00Z", "2030-03-01T11:00:00Z"), 2, std::nullopt, std::nullopt, false, false);
    b.drain();
    EXPECT_EQ(pendingWord(b), QStringLiteral("rejected"));
}
