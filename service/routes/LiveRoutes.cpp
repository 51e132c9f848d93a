// Live sessions of meetings: creating a capture's meeting, the session start, relay epochs,
// control, speaker evidence and transcript snapshots. The audio itself goes to the relay
// (relay/RelayServer), which writes the words these routes hand out.

#include "live/LiveStore.h"
#include "relay/RelayRecognizer.h"
#include "relay/RelayServer.h"
#include "routes/MeetingTables.h"

#include <QtCore/QUuid>

#include <atomic>
#include <chrono>
#include <thread>

namespace ostrel::service {
namespace {

using live::SessionRow;

// The length test admits only the dashed form without braces, as fromString also reads the
// 38-character form with them. The all-zero UUID is refused because it counts as null.
bool isLowerUuid(const Doc &value)
{
    if (!value.is_string())
        return false;
    const QString textValue = qtext(value.get<std::string>());
    return !QUuid::fromString(textValue).isNull() && textValue.size() == 36;
}

// Both bounds are allowed. The kind is tested first because reading a number from a text would
// throw; a fraction such as 1.5 is refused rather than cut.
bool isSampleNumber(const Doc &value)
{
    return value.is_number_integer() && value.get<qint64>() >= 0 && value.get<qint64>() <= live::kMaximumSamples;
}

HttpResponse createMeeting(RouteContext &ctx)
{
    const auto body = jsonObjectBody(ctx);
    if (!body)
        return objectRequired();
    if (!isText(*body, "client_job_id") || !isText(*body, "started_at") || !isTextList((*body)["attendees"]))
        return unprocessable(QStringLiteral("client_job_id, started_at and attendees are required"));
    // Optional fields are refused only when present with the wrong kind. Absent ones pass, and the
    // event id and context are then left out of the stored meeting.
    if ((body->contains("title") && !isText(*body, "title")) ||
        (body->contains("calendar_event_id") && !isText(*body, "calendar_event_id")) ||
        (body->contains("capture_context") && !(*body)["capture_context"].is_object()))
        return unprocessable(QStringLiteral("title, calendar_event_id and capture_context have the wrong kind"));
    // A retried creation of the same capture answers the meeting made the first time.
    const std::string jobID = (*body)["client_job_id"].get<std::string>();
    // Only the caller's meetings are compared, so two accounts may use the same client_job_id. A
    // retry gets 200 instead of 201, and its other fields are ignored.
    for (const Doc &meeting : meetingTable().all(ctx.store, ctx.owner)) {
        if (meeting.value("client_job_id", std::string()) == jobID)
            return jsonReply(200, *findMeeting(ctx.store, ctx.owner, qtext(meeting["id"])));
    }
    const QString id = newLowerUuid();
    Doc meeting;
    meeting["id"] = text(id);
    meeting["client_job_id"] = jobID;
    meeting["attendees"] = (*body)["attendees"];
    meeting["started_at"] = (*body)["started_at"];
    meeting["had_system_audio"] = body->value("had_system_audio", false);
    meeting["title"] = body->value("title", std::string());
    meeting["status"] = "recording";
    if (body->contains("calendar_event_id"))
        meeting["calendar_event_id"] = (*body)["calendar_event_id"];
    if (body->contains("capture_context"))
        meeting["capture_context"] = (*body)["capture_context"];
    // The version the personal notes are at until their first save: a recording's notes are
    // saved against it.
    const std::string initialVersion = nextStampText();
    // One stamp is stored in both fields so that they start out equal; asking for a second stamp
    // could give another value.
    meeting["personal_notes_initial_version"] = initialVersion;
    meeting["personal_notes_updated_at"] = initialVersion;
    meetingTable().put(ctx.store, ctx.owner, id, meeting);
    // Read back through findMeeting, as in the retry branch, so a first creation and a retry are
    // answered from the same source.
    return jsonReply(201, *findMeeting(ctx.store, ctx.owner, id));
}

// The caller's session of the meeting in the path, checked against the body's capture id.
std::variant<SessionRow, HttpResponse> sessionFor(RouteContext &ctx, const JsonBody *body)
{
    // The meeting is looked up first so that one the caller does not have gives 404, while an
    // existing meeting without a session gives 409.
    if (!findMeeting(ctx.store, ctx.owner, ctx.param(QStringLiteral("id"))))
        return notFound();
    auto session = live::sessionOfMeeting(ctx.store, ctx.owner, ctx.param(QStringLiteral("id")));
    if (!session)
        return errorResponse(409, QStringLiteral("no_live_session"));
    // A null body skips the capture check; snapshot uses this, as a GET has no body. With a body,
    // the kind is tested before the value is read as text.
    if (body && (!isLowerUuid((*body)["capture_id"]) || qtext((*body)["capture_id"]) != session->captureID))
        return errorResponse(409, QStringLiteral("capture_mismatch"));
    return *session;
}

// Starts the one session of a meeting and binds it to the capture that asked first. Another
// capture gets 409 and cannot take the session over. Calling again with the same capture returns
// the stored row unchanged, so a paused session stays paused.
HttpResponse startSession(RouteContext &ctx)
{
    const auto body = jsonObjectBody(ctx);
    if (!body)
        return objectRequired();
    if (!isLowerUuid((*body)["capture_id"]))
        return unprocessable(QStringLiteral("capture_id must be a lower-case UUID"));
    const QString meetingID = ctx.param(QStringLiteral("id"));
    if (!findMeeting(ctx.store, ctx.owner, meetingID))
        return notFound();
    const QString captureID = qtext((*body)["capture_id"]);
    if (auto existing = live::sessionOfMeeting(ctx.store, ctx.owner, meetingID)) {
        if (existing->captureID != captureID)
            return errorResponse(409, QStringLiteral("capture_mismatch"));
        // The same capture starting again (a restarted program) continues its session.
        return jsonReply(200, live::sessionReply(*existing));
    }
    // Fields not set here, such as generation and maximumSamples, are saved with the initial
    // values SessionRow gives them. The first epoch request must name that generation.
    SessionRow row;
    row.id = newLowerUuid();
    row.owner = ctx.owner;
    row.meetingID = meetingID;
    row.captureID = captureID;
    row.state = QStringLiteral("live");
    live::saveSession(ctx.store, row);
    return jsonReply(200, live::sessionReply(row));
}

// Reserves a range of samples for one relay stream and returns the grant for it. The generation
// guards against outdated callers. With the session at 3, a live request naming 3 raises it to 4
// and is answered 4; a second request still naming 3 gets 409. A catch-up request naming 4 leaves
// it at 4.
HttpResponse openEpoch(RouteContext &ctx, const JsonBody *body, SessionRow session)
{
    const Doc &starts = (*body)["channel_starts"];
    const std::string role = body->value("role", std::string());
    // The order matters: channel_starts must be known to be an array of two before its elements
    // are read.
    if (!isSampleNumber((*body)["first_sample"]) || !isSampleNumber((*body)["end_sample"]) ||
        !isSampleNumber((*body)["captured_through"]) || !(*body)["generation"].is_number_integer() || !starts.is_array() ||
        starts.size() != 2 || !isSampleNumber(starts[0]) || !isSampleNumber(starts[1]) || (role != "live" && role != "catchup"))
        return unprocessable(QStringLiteral("an epoch needs samples, channel_starts of two channels, generation and role"));
    if ((*body)["generation"].get<qint64>() != session.generation)
        return errorResponse(409, QStringLiteral("stale_generation"));
    // Asked before anything is written, so a 503 leaves the generation as it was and the caller
    // can retry with the same number.
    const QString origin = live::relayOrigin();
    if (origin.isEmpty())
        return errorResponse(503, QStringLiteral("relay_unavailable"));
    if (role == "live")
        session.generation += 1;
    // The mark only moves forward: with 48000 stored, a late request saying 32000 leaves 48000.
    session.capturedThrough = std::max(session.capturedThrough, (*body)["captured_through"].get<qint64>());
    live::saveSession(ctx.store, session);

    // Filled after the session is saved, so a live epoch carries the raised generation.
    live::EpochRow epoch;
    epoch.id = newLowerUuid();
    epoch.sessionID = session.id;
    epoch.role = qtext(role);
    epoch.generation = session.generation;
    epoch.firstSample = (*body)["first_sample"].get<qint64>();
    // Cut to the session's limit: asking for 5000 when the limit is 4000 reserves up to 4000. The
    // caller must therefore go by reserved_through in the reply, not by the end it sent.
    epoch.endSample = std::min((*body)["end_sample"].get<qint64>(), session.maximumSamples);
    epoch.reservedThrough = epoch.endSample;
    // The grant comes from storing the epoch, so the row exists before the caller learns of it.
    const QString grant = live::insertEpoch(ctx.store, epoch);
    Doc out;
    out["epoch_id"] = text(epoch.id);
    out["generation"] = epoch.generation;
    out["grant"] = text(grant);
    out["relay_origin"] = text(origin);
    out["reserved_through"] = epoch.reservedThrough;
    out["session_id"] = text(session.id);
    out["version"] = 1;
    return jsonReply(200, out);
}

// Takes the capture's reported state, progress and gaps, and starts processing the meeting once
// the state is complete. All checks come before the first write, so a refused request changes
// nothing.
HttpResponse control(RouteContext &ctx, const JsonBody *body, SessionRow session)
{
    const std::string state = body->value("state", std::string());
    static const char *const kStates[] = {"live", "paused", "finishing", "complete", "interrupted"};
    // The state must be one of these words exactly. A missing state reads as the empty text and is
    // refused here.
    if (std::none_of(std::begin(kStates), std::end(kStates), [&](const char *s) { return state == s; }) ||
        !isSampleNumber((*body)["captured_through"]) || !(*body)["gaps"].is_array())
        return unprocessable(QStringLiteral("control needs a state word, captured_through and gaps"));
    for (const Doc &gap : (*body)["gaps"]) {
        // The null default makes a missing key fail the kind test instead of throwing. The object
        // test must come first, because value() throws on anything but an object.
        if (!gap.is_object() || !isSampleNumber(gap.value("first_sample", Doc())) || !isSampleNumber(gap.value("end_sample", Doc())) ||
            !gap.value("reason", Doc()).is_string())
            return unprocessable(QStringLiteral("a gap needs first_sample, end_sample and reason"));
    }
    live::addGaps(ctx.store, session.id, (*body)["gaps"]);
    // The row passed in was read before the gaps were added. Reading it again keeps the save below
    // from putting back values older than that call.
    session = *live::sessionByID(ctx.store, session.id);
    session.state = qtext(state);
    // As in openEpoch, a smaller number from a late request does not move the mark back.
    session.capturedThrough = std::max(session.capturedThrough, (*body)["captured_through"].get<qint64>());
    live::saveSession(ctx.store, session);
    // Comes after the save, so the stored session already says complete when processing starts. If
    // the meeting is no longer found, the state is kept and the reply is still 200.
    if (state == "complete") {
        if (auto meeting = findMeeting(ctx.store, ctx.owner, session.meetingID))
            startMeetingProcessing(ctx.store, ctx.owner, session.id, *meeting);
    }
    return jsonReply(200, live::sessionReply(session));
}

// Each post adds a row holding the whole body, capture id included; earlier rows are left as they
// are. A body with a version key is refused.
HttpResponse speakers(RouteContext &ctx, const JsonBody *body, SessionRow session)
{
    if (!(*body)["segments"].is_array() || body->contains("version"))
        return unprocessable(QStringLiteral("speakers need segments and no version"));
    // The counter is named for the table, not for the session, so one session's revisions need not
    // follow each other without gaps.
    const qint64 revision = ctx.store.nextNumber(QStringLiteral("live_speakers"));
    ctx.store.run(QStringLiteral("INSERT INTO live_speakers (session_id, revision, doc) VALUES (?, ?, ?)"),
                  {session.id, revision, QString::fromStdString(body->doc().dump())});
    return jsonReply(200, Doc{{"revision", revision}});
}

// Test control: the next `count` snapshot reads each answer `ms` late, as a busy service would.
std::atomic<int> slowSnapshots{0};
// Both are atomic because the control route that sets them and the snapshots that read them may
// run on different threads.
std::atomic<int> slowSnapshotMs{0};

// Returns the words after the caller's cursor, with the session's state, gaps and coverage. A
// caller polls by sending back next_cursor: a reply at revision 42 gives "42", and the next
// request asks for what came after it.
HttpResponse snapshot(RouteContext &ctx)
{
    // The first test keeps ordinary reads from counting down for ever. fetch_sub returns the value
    // before the subtraction, so if two reads race for the last slow answer, one sees 1 and sleeps
    // while the other sees 0 and goes on. The count may then be -1, which the first test treats as
    // off.
    if (slowSnapshots.load() > 0 && slowSnapshots.fetch_sub(1) > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(slowSnapshotMs.load()));
    auto found = sessionFor(ctx, nullptr);
    if (auto *refusal = std::get_if<HttpResponse>(&found))
        return *refusal;
    // Copied before the words are read, and next_cursor is taken from this copy. A revision read
    // after the words could move the cursor past a word this reply does not contain.
    const SessionRow session = std::get<SessionRow>(found);
    // Stands for a first read, which has no cursor yet.
    qint64 after = -1;
    if (ctx.request.query.hasQueryItem(QStringLiteral("cursor"))) {
        bool ok = false;
        // A cursor that is present but empty fails to parse too, so it gets 422 rather than a read
        // from the start.
        after = ctx.request.query.queryItemValue(QStringLiteral("cursor")).toLongLong(&ok);
        if (!ok)
            return unprocessable(QStringLiteral("cursor is not one this service gave"));
    }
    Doc turns = Doc::array();
    for (Doc &word : live::wordsAfter(ctx.store, session.id, after))
        turns.push_back(std::move(word));
    Doc out;
    out["coverage"] = live::coverageJson(live::coverageOf(ctx.store, session.id));
    out["gaps"] = live::gapsOf(ctx.store, session.id);
    // There is no paging: one reply carries all that wordsAfter returned.
    out["has_more"] = false;
    out["next_cursor"] = std::to_string(session.revision);
    out["replaces_all"] = false;
    out["revision"] = session.revision;
    out["state"] = text(session.state);
    out["turns"] = std::move(turns);
    return jsonReply(200, out);
}

using SessionHandler = HttpResponse (*)(RouteContext &, const JsonBody *, SessionRow);

// A live request with a JSON body naming the session's capture: the handler gets both.
template <SessionHandler Handler>
HttpResponse withSession(RouteContext &ctx)
{
    // Handler is a template argument, so each instance is a plain function with the signature
    // createMeeting has, and authed can take it the same way. The body lives in this frame, so a
    // handler must not keep the pointer after it returns.
    const auto body = jsonObjectBody(ctx);
    if (!body)
        return objectRequired();
    auto found = sessionFor(ctx, &*body);
    if (auto *refusal = std::get_if<HttpResponse>(&found))
        return *refusal;
    // The handler gets its own copy of the session. Changes to it last only if the handler calls
    // saveSession.
    return Handler(ctx, &*body, std::get<SessionRow>(std::move(found)));
}

const RouteRegistrar liveRegistrar([](Router &router, Store &store) {
    // Ensured before the routes are added, since the handlers use these tables without checking
    // for them.
    live::ensureLiveTables(store);
    router.add("POST", QStringLiteral("/api/meetings"), authed(createMeeting));
    router.add("POST", QStringLiteral("/api/meetings/{id}/live/start"), authed(startSession));
    router.add("POST", QStringLiteral("/api/meetings/{id}/live/epochs"), authed(withSession<openEpoch>));
    router.add("POST", QStringLiteral("/api/meetings/{id}/live/control"), authed(withSession<control>));
    router.add("POST", QStringLiteral("/api/meetings/{id}/live/speakers"), authed(withSession<speakers>));
    router.add("GET", QStringLiteral("/api/meetings/{id}/live"), authed(snapshot));
});

// Relay faults: drop every live stream as a broken network would.
const ControlRouteRegistrar liveControl([](Router &router, Store &) {
    router.add("POST", QStringLiteral("/__test__/relay/drop"), [](RouteContext &) {
        // There may be no relay host, so the pointer is tested before use. No host and a host that
        // reports failure give the same 503.
        relay::RelayHost *host = relay::RelayHost::instance();
        if (!host || !host->dropConnections())
            return errorResponse(503, QStringLiteral("relay_unavailable"));
        return HttpResponse::empty(202);
    });
    // A short resume window for a dropped stream, and how many decoders the relay's sessions hold.
    router.add("POST", QStringLiteral("/__test__/relay/resume-window"), [](RouteContext &ctx) {
        const Doc body = parseBody<Doc>(ctx.request.body);
        // The kind is tested before the value is read, and the upper bound of ten minutes keeps
        // the cast to int below within range.
        if (!body.is_object() || !body.contains("ms") || !body["ms"].is_number_integer() || body["ms"].get<qint64>() < 0 ||
            body["ms"].get<qint64>() > 600000)
            return errorResponse(422, QStringLiteral("ms"));
        // Set on the class rather than on a host, so unlike the drop route this does not need a
        // running relay.
        relay::RelayServer::setResumeWindow(int(body["ms"].get<qint64>()));
        return HttpResponse::empty(202);
    });
    // Utterances ended after `ms` of sound without a pause: a steady tone is heard sooner.
    router.add("POST", QStringLiteral("/__test__/relay/longest-utterance"), [](RouteContext &ctx) {
        const Doc body = parseBody<Doc>(ctx.request.body);
        if (!body.is_object() || !body.contains("ms") || !body["ms"].is_number_integer() || body["ms"].get<qint64>() < 100 ||
            body["ms"].get<qint64>() > 600000)
            return errorResponse(422, QStringLiteral("ms"));
        // The setter is given 16 for each millisecond: 500 ms is passed on as 8000, and the least
        // value allowed, 100 ms, as 1600.
        relay::RelayRecognizer::setLongestUtterance(body["ms"].get<qint64>() * 16);
        return HttpResponse::empty(202);
    });
    // Reads the count from the class, so it answers even when there is no relay host.
    router.add("GET", QStringLiteral("/__test__/relay/decoders"), [](RouteContext &) {
        return jsonReply(200, Doc{{"in_use", relay::RelayRecognizer::decodersInUse()}});
    });
    // A service slow to answer: the next `count` transcript snapshots each wait `ms` first.
    router.add("POST", QStringLiteral("/__test__/live/slow-snapshots"), [](RouteContext &ctx) {
        const Doc body = parseBody<Doc>(ctx.request.body);
        if (!body.is_object() || !body.contains("ms") || !body["ms"].is_number_integer() || body["ms"].get<qint64>() < 0 ||
            body["ms"].get<qint64>() > 60000 || !body.contains("count") || !body["count"].is_number_integer() ||
            body["count"].get<qint64>() < 0 || body["count"].get<qint64>() > 100)
            return errorResponse(422, QStringLiteral("ms and count"));
        // The delay is stored before the count, because snapshot looks at the count first: a read
        // that sees the new count then also finds the new delay. A new call replaces what was left
        // of an earlier one, and a count of 0 turns the delay off.
        slowSnapshotMs = int(body["ms"].get<qint64>());
        slowSnapshots = int(body["count"].get<qint64>());
        return HttpResponse::empty(202);
    });
    // A recogniser that falls behind: the relay's next piece of recognition waits `ms` first.
    router.add("POST", QStringLiteral("/__test__/relay/stall"), [](RouteContext &ctx) {
        const Doc body = parseBody<Doc>(ctx.request.body);
        if (!body.is_object() || !body.contains("ms") || !body["ms"].is_number_integer() || body["ms"].get<qint64>() < 0 ||
            body["ms"].get<qint64>() > 60000)
            return errorResponse(422, QStringLiteral("ms"));
        // Needs a host, as the drop route does; the delay is handed to that host and not kept
        // here.
        relay::RelayHost *host = relay::RelayHost::instance();
        if (!host || !host->stallRecognition(int(body["ms"].get<qint64>())))
            return errorResponse(503, QStringLiteral("relay_unavailable"));
        return HttpResponse::empty(202);
    });
});

} // namespace
} // namespace ostrel::service
