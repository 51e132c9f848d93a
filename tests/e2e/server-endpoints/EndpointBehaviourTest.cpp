// What particular endpoints of the first half do beyond the common faults: cache writes, bodies,
// escaping, refusals.

#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/HttpTransfer.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Models/MeetingContent.h"
#include "OstrelKit/Models/MeetingOut.h"
#include "OstrelKit/Models/MeetingSourceResolution.h"
#include "OstrelKit/Models/NoteCategoryOut.h"
#include "OstrelKit/Models/NoteOut.h"
#include "OstrelKit/Models/WorkSessionOut.h"
#include "OstrelKit/Server/ServerClient.h"
#include "tests/support/ServerTestBed.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QTimer>
#include <gtest/gtest.h>

using namespace ostrel;
using server::ReadCacheKind;
using test::ServerTestBed;

namespace {

// The recorded request keeps its body as a string, so it is parsed here a second time. A body that
// is not a JSON object comes back as an empty object, and the caller's key checks then fail
// instead of this helper.
QJsonObject bodyOf(const QJsonObject &request)
{
    return QJsonDocument::fromJson(request[QStringLiteral("body")].toString().toUtf8()).object();
}

// One meeting is archived and the other says nothing about it, so the plain list and the archived
// list each hold exactly one. The list test counts on that, and the content test expects M1's
// start time, letter for letter, as the stamp of its personal notes.
void seedMeetings(ServerTestBed &bed)
{
    bed.seed(QStringLiteral("meetings"),
                     QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("M1")}, {QStringLiteral("title"), QStringLiteral("Standup")},
                                            {QStringLiteral("started_at"), QStringLiteral("2026-12-01T09:00:00.000000Z")}},
                                QJsonObject{{QStringLiteral("id"), QStringLiteral("M2")}, {QStringLiteral("title"), QStringLiteral("Retro")},
                                            {QStringLiteral("started_at"), QStringLiteral("2026-12-02T09:00:00.000000Z")},
                                            {QStringLiteral("archived"), true}}});
}

} // namespace

// Three reads of one list, in an order that matters: the first fills the cache, the second must
// leave that entry alone, and the third starts from an emptied cache so that any write would show.
TEST(NoteCategoryEndpoints, TheListIsFoldedCachedAndNeverCachedWhenItDoesNotDecode)
{
    ServerTestBed bed;
    runTask(ServerClient().createNoteCategory(QStringLiteral("C1"), QStringLiteral("Work")));
    // An unsent rename waits in the outbox: the read shows it and caches it.
    bed.fakes.opHub->fold = [](const QByteArray &json, ReadCacheKind, const QString &) {
        // The replacement edits in place, so it works on a copy of the const answer. The quotes in
        // the pattern confine it to a whole JSON string: "Work" changes, a longer name containing
        // it would not.
        return QByteArray(json).replace("\"Work\"", "\"Work (renamed)\"");
    };
    // The service still holds "Work"; the new name can only come from the fold. Finding it both in
    // the result and in the cache shows that folding happens before decoding and before storing.
    const auto categories = runTask(ServerClient().listNoteCategories());
    ASSERT_EQ(categories.size(), 1u);
    EXPECT_EQ(categories[0].name, QStringLiteral("Work (renamed)"));
    // Kept for the comparison after the failing read below, which must find the very same entry.
    const auto cached = bed.fakes.readCache->entry(ReadCacheKind::noteCategories, QStringLiteral("all"));
    ASSERT_TRUE(cached.has_value());
    EXPECT_TRUE(cached->contains("Work (renamed)"));

    // A broken answer leaves the good offline copy in place.
    bed.answer("GET", QStringLiteral("/api/note-categories"), 200, QStringLiteral("[{\"id\":5}]"));
    // The answer is well-formed JSON with status 200, but its one element has a number as id and
    // no name. It therefore fails at decoding, not at parsing or at the status, and decoding has
    // to come before the cache write.
    EXPECT_THROW(runTask(ServerClient().listNoteCategories()), JsonError);
    EXPECT_EQ(bed.fakes.readCache->entry(ReadCacheKind::noteCategories, QStringLiteral("all")), cached);

    // A sign-out while the answer is folded: nothing is stored for the session that ended.
    bed.fakes.readCache->entries.clear();
    // The fold serves as a hook into the middle of the read: the answer has arrived, but nothing
    // is stored yet. A new generation at that moment stands for another session, while the JSON
    // itself is passed on unchanged.
    bed.fakes.opHub->fold = [&](const QByteArray &json, ReadCacheKind, const QString &) {
        bed.fakes.auth->generation = Uuid::random();
        return json;
    };
    // The caller does not get the list either: a change of session ends the read as cancelled,
    // although the answer was good.
    EXPECT_THROW(runTask(ServerClient().listNoteCategories()), CancelledError);
    EXPECT_TRUE(bed.fakes.readCache->entries.empty());
}

// The steps build on each other: the category must exist before the note can join it, and it must
// be deleted before restoring it means anything.
TEST(NoteCategoryEndpoints, MembershipRestoreAndDelete)
{
    ServerTestBed bed;
    bed.seed(QStringLiteral("notes"), QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("N1")}, {QStringLiteral("title"), QStringLiteral("Plan")}}});
    runTask(ServerClient().createNoteCategory(QStringLiteral("C1"), QStringLiteral("Work")));
    // The call returns the updated note, so membership is checked from the answer without another
    // read.
    EXPECT_EQ(runTask(ServerClient().setNoteCategory(QStringLiteral("N1"), QStringLiteral("C1"), true)).categoryIds,
              std::vector<QString>{QStringLiteral("C1")});
    // The same method removes the membership when its last argument is false, and then sends a
    // DELETE to the path that names both note and category.
    EXPECT_TRUE(runTask(ServerClient().setNoteCategory(QStringLiteral("N1"), QStringLiteral("C1"), false)).categoryIds.empty());
    EXPECT_EQ(bed.received("DELETE", QStringLiteral("/api/notes/N1/categories/C1")), 1);

    runTask(ServerClient().deleteNoteCategory(QStringLiteral("C1")));
    // Deletion leaves the category in the list with its deleted mark set, so index 0 is still
    // valid here and the restore has something to work on.
    EXPECT_TRUE(runTask(ServerClient().listNoteCategories())[0].deleted);
    EXPECT_FALSE(runTask(ServerClient().restoreNoteCategory(QStringLiteral("C1"))).deleted);
    // A restore has no fields to send, yet it goes out as an empty JSON object with the JSON
    // content type rather than with no body.
    const QJsonObject restore = bed.lastReceived("POST", QStringLiteral("/api/note-categories/C1/restore"));
    EXPECT_EQ(restore[QStringLiteral("body")].toString(), QStringLiteral("{}"));
    EXPECT_EQ(restore[QStringLiteral("headers")].toObject()[QStringLiteral("content-type")].toString(), QStringLiteral("application/json"));
}

TEST(MeetingEndpoints, OnlyTheFirstPlainOrArchivedPageIsCached)
{
    ServerTestBed bed;
    seedMeetings(bed);
    // An empty cachedAs means that the read must leave the cache empty; otherwise it is the key
    // under which the page has to be found. The target is compared whole, query included.
    struct Case {
        std::optional<QString> query;
        bool archived;
        std::optional<QString> series;
        std::optional<QString> cachedAs;
        QString target;
        std::size_t count;
    };
    // An empty query counts as no query: no q parameter is sent and the page is cached as "all".
    // The search for "s" finds only "Standup", and series S9 finds nothing because no seeded
    // meeting belongs to a series. Both are partial views, which would spoil the offline list if
    // they were stored as the full one.
    const Case cases[] = {
        {std::nullopt, false, std::nullopt, QStringLiteral("all"), QStringLiteral("/api/meetings"), 1},
        {QString(), false, std::nullopt, QStringLiteral("all"), QStringLiteral("/api/meetings"), 1},
        {std::nullopt, true, std::nullopt, QStringLiteral("archived"), QStringLiteral("/api/meetings?archived=true"), 1},
        {QStringLiteral("s"), false, std::nullopt, std::nullopt, QStringLiteral("/api/meetings?q=s"), 1},
        {std::nullopt, false, QStringLiteral("S9"), std::nullopt, QStringLiteral("/api/meetings?series_id=S9"), 0},
    };
    for (const Case &c : cases) {
        // Without this, an entry from an earlier case could satisfy the check for a key or break
        // the check for an empty cache.
        bed.fakes.readCache->entries.clear();
        const auto meetings = runTask(ServerClient().listMeetings(c.query, c.archived, std::nullopt, c.series, std::nullopt));
        EXPECT_EQ(meetings.size(), c.count) << c.target.toStdString();
        // The lookup path also matches longer targets, so the request is found with its query
        // still attached and the exact text can be compared.
        EXPECT_EQ(bed.lastReceived("GET", QStringLiteral("/api/meetings"))[QStringLiteral("target")].toString(), c.target);
        if (c.cachedAs)
            EXPECT_TRUE(bed.fakes.readCache->entry(ReadCacheKind::meetings, *c.cachedAs).has_value()) << c.target.toStdString();
        else
            EXPECT_TRUE(bed.fakes.readCache->entries.empty()) << c.target.toStdString();
    }
    // The cursor is a pair, start time and id, and becomes before and before_id. The colons of the
    // time are percent-encoded, so 00:00:00 travels as 00%3A00%3A00.
    const auto page = runTask(ServerClient().meetingListData(std::nullopt, false, ServerClient::MeetingCursor{QStringLiteral("2026-12-05T00:00:00.000000Z"), QStringLiteral("Z")},
                                                             std::nullopt, std::nullopt));
    EXPECT_EQ(bed.lastReceived("GET", QStringLiteral("/api/meetings"))[QStringLiteral("target")].toString(),
              QStringLiteral("/api/meetings?before=2026-12-05T00%3A00%3A00.000000Z&before_id=Z"));
    // The list read also asks the save hub to lay waiting note saves over the answer; the last
    // recorded request must be for that kind.
    EXPECT_EQ(bed.fakes.saveHub->overlays.back(), server::SaveKind::meetingNotes);
}

// The note saves form a chain: the first has no base and yields a stamp, the second names a wrong
// base, and the third uses the stamp from the first. The title steps likewise depend on the title
// left by the step before.
TEST(MeetingEndpoints, NotesSavesTitlesArchiveAndCapabilities)
{
    ServerTestBed bed;
    seedMeetings(bed);
    // With no base given, the save carries no x-base-updated-at header at all, so the service has
    // nothing to compare and accepts it.
    const auto stamp = runTask(ServerClient().updateNotes(QStringLiteral("M1"), QStringLiteral("# Notes"), std::nullopt));
    ASSERT_TRUE(stamp.has_value());
    EXPECT_FALSE(bed.lastReceived("PUT", QStringLiteral("/api/meetings/M1/notes"))[QStringLiteral("headers")].toObject().contains(QStringLiteral("x-base-updated-at")));
    // The base "old" cannot equal the stamp just handed out, so the save is refused as stale.
    const auto stale = [&] { runTask(ServerClient().updateNotes(QStringLiteral("M1"), QStringLiteral("x"), QStringLiteral("old"))); };
    EXPECT_THROW(stale(), ServerError);
    // A save whose answer carries no stamp went through all the same.
    bed.answer("PUT", QStringLiteral("/api/meetings/M1/notes"), 200, QString());
    // The answer is a 200 with an empty body. The result is an empty optional and not an error,
    // because the notes were stored and a retry would be wrong.
    EXPECT_FALSE(runTask(ServerClient().updateNotes(QStringLiteral("M1"), QStringLiteral("y"), *stamp)).has_value());

    // The last argument is the title the caller believes is current. "Standup" still matches the
    // seeded meeting, so the title becomes "Daily".
    runTask(ServerClient().renameMeetingTitle(QStringLiteral("M1"), QStringLiteral("Daily"), QStringLiteral("Standup")));
    EXPECT_EQ(runTask(ServerClient().fetchStatus(QStringLiteral("M1"))).title, QStringLiteral("Daily"));
    try {
        // The same expectation is now out of date, since the title is "Daily". The rename must
        // fail and hand back the current title, so that the caller can settle the conflict without
        // another request.
        runTask(ServerClient().renameMeetingTitle(QStringLiteral("M1"), QStringLiteral("Other"), QStringLiteral("Standup")));
        // Reached only if nothing was thrown; without it a rename that wrongly succeeded would
        // pass unnoticed.
        FAIL();
    } catch (const ServerError &e) {
        EXPECT_TRUE(e.isConflict());
        EXPECT_EQ(QString::fromStdString((*e.conflictCurrent())["title"].get<std::string>()), QStringLiteral("Daily"));
    }
    runTask(ServerClient().setArchived(QStringLiteral("M1"), true));
    EXPECT_TRUE(runTask(ServerClient().fetchStatus(QStringLiteral("M1"))).archived);
    EXPECT_TRUE(runTask(ServerClient().supportsMeetingRetitle()));
    bed.answer("GET", QStringLiteral("/api/audio/capabilities"), 200, QStringLiteral(R"({"meeting_title_version":2})"));
    // The key is present but reports version 2, and the answer is no. Support therefore hangs on
    // the value, not on the key being there.
    EXPECT_FALSE(runTask(ServerClient().supportsMeetingRetitle()));

    bed.answer("GET", QStringLiteral("/api/meetings/M1"), 200, QStringLiteral("[1,2]"));
    try {
        // The status is 200 and the body is valid JSON, but it is an array where a meeting object
        // is needed.
        runTask(ServerClient().fetchStatus(QStringLiteral("M1")));
        FAIL();
    } catch (const ServerError &e) {
        // Status 0 marks an error found by the client itself. Reporting the 200 would make the
        // failure look like a success code, so the cause goes into the body text instead.
        EXPECT_EQ(e.status(), 0);
        EXPECT_TRUE(e.body().startsWith(QStringLiteral("unexpected response: ")));
    }
}

// A stored change is a small JSON object whose action picks the request. The accepted ones run
// first, then the number of requests is noted, and every refused one must leave that number as it
// was.
TEST(MeetingChangeSender, ActionsBecomeTheirRequestsAndMalformedChangesSendNothing)
{
    ServerTestBed bed;
    seedMeetings(bed);
    struct Case {
        QByteArray fields;
        QByteArray method;
        QString target;
        QString body;
    };
    // Only a real false unarchives: with archived left out, or given as the string "no", the
    // meeting is archived. A series change without series_id sends an explicit null, which keeps
    // the key in the body. Requests without fields have an empty body.
    const Case sent[] = {
        {R"({"action":"archive"})", "POST", QStringLiteral("/api/meetings/M1/archive"), QString()},
        {R"({"action":"archive","archived":false})", "POST", QStringLiteral("/api/meetings/M1/unarchive"), QString()},
        {R"({"action":"archive","archived":"no"})", "POST", QStringLiteral("/api/meetings/M1/archive"), QString()},
        {R"({"action":"title","title":"Weekly","expected_title":"Standup"})", "PUT", QStringLiteral("/api/meetings/M1/title"),
         QStringLiteral(R"({"title":"Weekly","expected_title":"Standup"})")},
        {R"({"action":"series","base_version":1})", "PUT", QStringLiteral("/api/meetings/M1/series"),
         QStringLiteral(R"({"series_id":null,"base_version":1})")},
        {R"({"action":"delete"})", "DELETE", QStringLiteral("/api/meetings/M1"), QString()},
    };
    for (const Case &c : sent) {
        runTask(ServerClient().sendMeetingChange(QStringLiteral("M1"), c.fields));
        // Looked up by the meeting's path alone, so a request sent to a wrong ending is still
        // found and shows up as a difference in the target.
        const QJsonObject seen = bed.lastReceived(c.method, QStringLiteral("/api/meetings/M1"));
        EXPECT_EQ(seen[QStringLiteral("target")].toString(), c.target) << c.fields.constData();
        EXPECT_EQ(seen[QStringLiteral("body")].toString(), c.body) << c.fields.constData();
    }

    // Taken after the accepted changes, so that only requests caused by the refused ones could
    // raise it.
    const int before = bed.service.receivedRequests().size();
    // Action names are case-sensitive, so "Delete" is not "delete", and an object wrapped in an
    // array is not unpacked. A title change without expected_title has a known action but lacks
    // the guard against overwriting, and so gets a different code.
    const std::pair<QByteArray, URLError::Code> refused[] = {
        {R"({"action":"Delete"})", URLError::unsupportedURL},
        {R"([{"action":"delete"}])", URLError::unsupportedURL},
        {R"({})", URLError::unsupportedURL},
        {R"({"action":"title","title":"Weekly"})", URLError::badURL},
    };
    for (const auto &[fields, code] : refused) {
        try {
            runTask(ServerClient().sendMeetingChange(QStringLiteral("M1"), fields));
            ADD_FAILURE() << fields.constData();
        } catch (const URLError &e) {
            EXPECT_EQ(e.code(), code) << fields.constData();
        }
    }
    // Text that is not JSON fails while it is parsed, so only the general exception type is asked
    // for here.
    EXPECT_THROW(runTask(ServerClient().sendMeetingChange(QStringLiteral("M1"), "not json")), std::exception);
    EXPECT_EQ(bed.service.receivedRequests().size(), before);
}

// A file sent again under its key (the program ended before the answer came) is one upload on
// the service, answered with the first reference; another key is another file.
TEST(UploadEndpoints, AnUploadSentAgainUnderItsKeyIsStoredOnce)
{
    ServerTestBed bed;
    const QByteArray png("\x89PNG\r\n\x1a\n-one", 13);
    const auto send = [&](const QString &key) {
        return runTask(ServerClient().uploadImage(png, QStringLiteral("image/png"), std::nullopt, std::nullopt, key));
    };
    const QString first = send(QStringLiteral("upload-7f6c2a10"));
    EXPECT_EQ(send(QStringLiteral("upload-7f6c2a10")), first);
    EXPECT_NE(send(QStringLiteral("upload-0b1d9e42")), first);
    // All three uploads reached the service: the client does not hold back the repeat, and it is
    // the key that lets the service recognise it.
    EXPECT_EQ(bed.received("POST", QStringLiteral("/api/uploads/image")), 3);
}

TEST(UploadEndpoints, PartNamesCannotAddHeadersAndOnlyWebAddressesAreFetched)
{
    ServerTestBed bed;
    // The file name holds a quote and line breaks. Left as they are, the quote would end the
    // filename value and the breaks would start a new header line in the multipart body.
    const QString ref = runTask(ServerClient().uploadMedia("%PDF-1.4", QStringLiteral("application/pdf"), QStringLiteral("pdf"),
                                                           QStringLiteral("a\"b\r\nX-Evil: 1\r\n.pdf"), QString()));
    EXPECT_TRUE(ref.startsWith(QStringLiteral("ostrel-remote://pdf/")));
    const QString body = bed.lastReceived("POST", QStringLiteral("/api/uploads/pdf"))[QStringLiteral("body")].toString();
    // The quote becomes %22 and each line break %0D%0A, so the whole name stays on one line inside
    // its quotes. Colon and space need no escaping there.
    EXPECT_TRUE(body.contains(QStringLiteral("filename=\"a%22b%0D%0AX-Evil: 1%0D%0A.pdf\""))) << body.toStdString();
    EXPECT_FALSE(body.contains(QStringLiteral("\r\nX-Evil")));

    runTask(ServerClient().setUploadText(ref, QStringLiteral("recognised")));
    EXPECT_EQ(bed.lastReceived("PUT", QStringLiteral("/api/uploads/text/"))[QStringLiteral("target")].toString(),
              QStringLiteral("/api/uploads/text/") + ref.mid(16));
    // One address with another scheme, one with nothing where the kind belongs, and one that
    // climbs out of its folder with "..". The reference goes into a request path, so its form is
    // checked and not just its beginning.
    for (const QString &bad : {QStringLiteral("https://x/y.png"), QStringLiteral("ostrel-remote:///a.png"), QStringLiteral("ostrel-remote://a/../b.png")}) {
        try {
            runTask(ServerClient().setUploadText(bad, QStringLiteral("t")));
            ADD_FAILURE() << bad.toStdString();
        } catch (const ServerError &e) {
            EXPECT_EQ(e.body(), QStringLiteral("not an upload reference"));
        }
    }

    // The service answers with the address where the file lies. An address from this list has to
    // end in a ServerError, and that includes plain http to another host.
    for (const QString &address : {QStringLiteral("file:///etc/passwd"), QStringLiteral("data:text/plain,hi"),
                                   QStringLiteral("qrc:/x.png"), QStringLiteral("http://example.com/x.png")}) {
        bed.answer("GET", QStringLiteral("/api/uploads/k.png"), 200, QStringLiteral(R"({"url":"%1"})").arg(address));
        EXPECT_THROW(runTask(ServerClient().fetchUpload(QStringLiteral("k.png"))), ServerError) << address.toStdString();
    }
    // An address under the service's own base passes the check and is really requested. Nothing
    // lies there, so the 404 of that second request is what the caller sees.
    bed.answer("GET", QStringLiteral("/api/uploads/k.png"), 200, QStringLiteral(R"({"url":"%1/files/none"})").arg(bed.service.baseUrl().toString()));
    try {
        runTask(ServerClient().fetchUpload(QStringLiteral("k.png")));
        FAIL();
    } catch (const ServerError &e) {
        EXPECT_EQ(e.status(), 404);
        EXPECT_EQ(e.body(), QStringLiteral("upload fetch failed"));
    }
    // The file's own address gets no bearer token.
    EXPECT_FALSE(bed.lastReceived("GET", QStringLiteral("/files/"))[QStringLiteral("headers")].toObject().contains(QStringLiteral("authorization")));
}

TEST(CalendarEndpoints, SubscriptionMessagesSyncOutcomesAndSearch)
{
    ServerTestBed bed;
    // The source is stored even though its first sync fails, so the call returns a message for the
    // user instead of throwing.
    EXPECT_EQ(runTask(ServerClient().addCalendarSource(QStringLiteral("Team cal"), QStringLiteral("https://calendar.example/x.ics"))),
              QStringLiteral("Calendar added, but couldn’t sync. Check the link and try Sync now."));
    // The body is form-encoded, not JSON. A space is written as %20 and not as a plus sign, and
    // the separators inside the link are escaped so that it stays one value.
    EXPECT_EQ(bed.lastReceived("POST", QStringLiteral("/api/calendar/sources"))[QStringLiteral("body")].toString(),
              QStringLiteral("name=Team%20cal&ics_url=https%3A%2F%2Fcalendar.example%2Fx.ics"));

    bed.seed(QStringLiteral("calendar_sources"),
                     QJsonArray{QJsonObject{{QStringLiteral("id"), 9}, {QStringLiteral("kind"), QStringLiteral("google")}, {QStringLiteral("name"), QStringLiteral("G")}}});
    // For this google source the sync is only queued, which is an outcome of its own and not a
    // sync with no events.
    EXPECT_EQ(runTask(ServerClient().syncCalendarSource(9)).kind, ServerClient::CalendarSyncOutcome::Kind::queued);

    bed.answer("POST", QStringLiteral("/api/calendar/sources/9/sync"), 200, QStringLiteral("{}"));
    // Both keys are absent here: no queued counts as done, and no events counts as 0.
    EXPECT_EQ(runTask(ServerClient().syncCalendarSource(9)), (ServerClient::CalendarSyncOutcome{ServerClient::CalendarSyncOutcome::Kind::synced, 0}));
    bed.answer("POST", QStringLiteral("/api/calendar/sources/9/sync"), 200, QStringLiteral(R"({"queued":false,"events":3})"));
    EXPECT_EQ(runTask(ServerClient().syncCalendarSource(9)).events, 3);

    bed.answer("POST", QStringLiteral("/api/calendar/sources"), 201, QStringLiteral(R"({"id":2,"name":"x","synced":true,"events":1})"));
    // The count picks the wording: 1 gives "1 event", while the case below, with no count in the
    // answer, reads as 0 and gives "0 events".
    EXPECT_EQ(runTask(ServerClient().addCalendarSource(QStringLiteral("x"), QStringLiteral("y"))), QStringLiteral("Calendar added. Synced 1 event."));
    bed.answer("POST", QStringLiteral("/api/calendar/sources"), 201, QStringLiteral(R"({"id":3,"name":"x","synced":true})"));
    EXPECT_EQ(runTask(ServerClient().addCalendarSource(QStringLiteral("x"), QStringLiteral("y"))), QStringLiteral("Calendar added. Synced 0 events."));

    // A query of 250 characters is cut to 200 before it is sent; the call neither fails nor sends
    // the rest.
    runTask(ServerClient().searchCalendarData(QString(250, QLatin1Char('a'))));
    EXPECT_EQ(bed.lastReceived("GET", QStringLiteral("/api/calendar/search"))[QStringLiteral("target")].toString(),
              QStringLiteral("/api/calendar/search?q=") + QString(200, QLatin1Char('a')));
}

TEST(PlanningEndpoints, FeaturesSetTheSwitchesForTheAccountAndScopesGuardWrites)
{
    ServerTestBed bed;
    // One call does two things: it returns the capability and records the switches together with
    // the account scope they were read for.
    const auto capability = runTask(ServerClient().workPlanningCapability());
    EXPECT_TRUE(capability.supported && capability.enabled);
    EXPECT_EQ(bed.fakes.workPlanning->calendarBlocking, std::pair(QStringLiteral("scope-a"), true));
    EXPECT_EQ(bed.fakes.workPlanning->eventEditing, std::pair(QStringLiteral("scope-a"), true));

    bed.answer("GET", QStringLiteral("/api/features"), 200, QStringLiteral(R"({"task_planning":false,"session_calendar_blocks":true})"));
    const auto off = runTask(ServerClient().workPlanningCapability());
    // The key is there but false, so the feature is supported and switched off, which differs from
    // a service that does not name it.
    EXPECT_TRUE(off.supported);
    EXPECT_FALSE(off.enabled);
    // The answer says session_calendar_blocks is true, yet blocking is recorded as off: without
    // task planning the calendar switch has no effect.
    EXPECT_EQ(bed.fakes.workPlanning->calendarBlocking, std::pair(QStringLiteral("scope-a"), false));

    // The write was made under scope-b while the current scope is scope-a. Sending it would store
    // one account's work in another.
    server::SessionMutation other{QStringLiteral("scope-b"), QStringLiteral("W1"), QStringLiteral("T1"), QStringLiteral("op"), std::nullopt, "{}"};
    EXPECT_THROW(runTask(ServerClient().sendWorkSession(other)), server::WorkSessionFailure);
    // With no scope at all, reads are refused as well, since their result could not be assigned to
    // an account.
    bed.fakes.workPlanning->scope.reset();
    EXPECT_THROW(runTask(ServerClient().workSessionData(Date::fromUnixSeconds(0), Date::fromUnixSeconds(60))), server::WorkSessionFailure);
    // Both refusals happen in the client: the service has seen neither request.
    EXPECT_EQ(bed.received("POST", QStringLiteral("/api/work-sessions")), 0);
    EXPECT_EQ(bed.received("GET", QStringLiteral("/api/work-sessions")), 0);
}

TEST(PlanningEndpoints, TheStandInTurnsPlanningOffForOneAccountOnly)
{
    ServerTestBed bed;
    const QString switches = QStringLiteral("/__test__/features/") + bed.account.userID;
    // A value that is not a boolean, a misspelt key, a body that is not an object and an empty
    // object are all rejected. A typing error in a test thus shows at once and does not leave the
    // switch silently unchanged.
    for (const QByteArray &bad : {QByteArray(R"({"task_planning":"no"})"), QByteArray(R"({"task_plannnig":false})"),
                                  QByteArray("[]"), QByteArray("{}")})
        EXPECT_EQ(bed.service.request("PUT", switches, bad).status, 400) << bad.toStdString();
    EXPECT_EQ(bed.service.request("PUT", QStringLiteral("/__test__/features/nobody"), R"({"task_planning":false})").status, 404);
    ASSERT_EQ(bed.service.request("PUT", switches, R"({"task_planning":false})").status, 204);
    // A second request naming only its own switch. The checks below find task planning still off,
    // so it adds to the first and does not replace it.
    ASSERT_EQ(bed.service.request("PUT", switches, R"({"calendar_event_editing":false})").status, 204);

    const auto off = runTask(ServerClient().workPlanningCapability());
    EXPECT_TRUE(off.supported) << "the service still names the feature";
    EXPECT_FALSE(off.enabled);
    EXPECT_EQ(bed.fakes.workPlanning->calendarBlocking, std::pair(QStringLiteral("scope-a"), false));
    EXPECT_EQ(bed.fakes.workPlanning->eventEditing, std::pair(QStringLiteral("scope-a"), false)) << "switches add up";

    // Another account, and a caller without one, keep the service's answer.
    const test::StandInAccount other = test::StandInAccount::signUp(bed.service, QStringLiteral("other@example.com"), QStringLiteral("other password 1"));
    // Asks for the features directly and not through ServerClient, so that each call can choose
    // its token. An empty token sends no Authorization header.
    const auto features = [&](const QString &token) {
        HttpTransfer transfer;
        TransferRequest request;
        request.url = bed.service.baseUrl().resolved(QUrl(QStringLiteral("/api/features")));
        if (!token.isEmpty())
            request.setHeader("Authorization", "Bearer " + token.toUtf8());
        return QJsonDocument::fromJson(runTask(transfer.send(request)).body).object();
    };
    EXPECT_TRUE(features(other.accessToken).value(QStringLiteral("task_planning")).toBool());
    EXPECT_TRUE(features(QString()).value(QStringLiteral("task_planning")).toBool());
    EXPECT_FALSE(features(bed.account.accessToken).value(QStringLiteral("task_planning")).toBool());

    // Deleting the switches brings back the service's own answer, and planning is enabled again
    // for this account.
    ASSERT_EQ(bed.service.request("DELETE", switches).status, 204);
    EXPECT_TRUE(runTask(ServerClient().workPlanningCapability()).enabled);
}

TEST(ConnectionEndpoints, StartingAConnectionSendsItsKeys)
{
    ServerTestBed bed;
    // The state returned beside the address is also part of it, which lets the caller match the
    // later return to this start.
    const auto [address, state] = runTask(ServerClient().beginConnect(QStringLiteral("google"), {QStringLiteral("calendar_read")}, std::nullopt, false));
    EXPECT_TRUE(address.contains(state));
    QJsonObject sent = bodyOf(bed.lastReceived("POST", QStringLiteral("/api/auth/oauth/google/start")));
    // QJsonObject lists its keys in sorted order, so the expected names must be alphabetical. With
    // no connection and no sign-in-only, those two keys are left out altogether and not sent as
    // null or false.
    EXPECT_EQ(sent.keys(), (QStringList{QStringLiteral("capabilities"), QStringLiteral("device_name"), QStringLiteral("mode"), QStringLiteral("return_scheme")}));
    EXPECT_EQ(sent[QStringLiteral("device_name")].toString(), QStringLiteral("Test Box"));

    runTask(ServerClient().beginConnect(QStringLiteral("google"), {}, 42, true));
    sent = bodyOf(bed.lastReceived("POST", QStringLiteral("/api/auth/oauth/google/start")));
    // The four keys from before plus connection_id and sign_in_only make six.
    EXPECT_EQ(sent.size(), 6);
    EXPECT_EQ(sent[QStringLiteral("connection_id")].toInt(), 42);
    EXPECT_TRUE(sent[QStringLiteral("sign_in_only")].toBool());
    EXPECT_TRUE(sent[QStringLiteral("capabilities")].toArray().isEmpty());
}

TEST(MeetingEndpoints, ContentIsCachedRawOnlyForTheSessionThatAskedAndFailuresBecomeConnectivity)
{
    ServerTestBed bed;
    seedMeetings(bed);
    runTask(ServerClient().fetchContent(QStringLiteral("M1")));
    const auto cached = bed.fakes.readCache->entry(ReadCacheKind::meetingContent, QStringLiteral("M1"));
    ASSERT_TRUE(cached.has_value());
    // The exact text is looked for, down to the six fractional digits, because the cache must hold
    // the service's bytes and not a re-encoded model.
    EXPECT_TRUE(cached->contains("\"personal_notes_updated_at\":\"2026-12-01T09:00:00.000000Z\""));

    bed.fakes.readCache->entries.clear();
    bed.delay("GET", QStringLiteral("/api/meetings/M1/content"), 300);
    // The answer is held back for 300 ms and the generation changes after 100 ms, so the session
    // ends while the request is under way. The timer can fire because the event loop runs during
    // the wait.
    QTimer::singleShot(std::chrono::milliseconds(100), [&] { bed.fakes.auth->generation = Uuid::random(); });
    try {
        runTask(ServerClient().fetchContent(QStringLiteral("M1")));
        FAIL();
    } catch (const ServerError &e) {
        // Here the change of session reaches the caller as a connectivity failure, unlike the
        // category list, which reports it as cancelled.
        EXPECT_TRUE(e.isConnectivity());
    }
    EXPECT_TRUE(bed.fakes.readCache->entries.empty());
}

TEST(PersonalNotesEndpoint, NoBaseIsRefusedBeforeAnythingIsSent)
{
    ServerTestBed bed;
    seedMeetings(bed);
    try {
        runTask(ServerClient().updatePersonalNotes(QStringLiteral("M1"), QStringLiteral("x"), std::nullopt));
        FAIL();
    } catch (const ServerError &e) {
        // The 409 is made by the client: without a base it cannot tell whether it would overwrite
        // newer notes, so it answers like a conflict and sends nothing, as the count below shows.
        EXPECT_EQ(e.status(), 409);
        EXPECT_EQ(e.body(), QStringLiteral("Personal notes have no confirmed base"));
    }
    EXPECT_EQ(bed.received("PUT", QStringLiteral("/api/meetings/M1/personal-notes")), 0);
    // An empty base is a base: sent as it is, and refused by the service as stale.
    EXPECT_THROW(runTask(ServerClient().updatePersonalNotes(QStringLiteral("M1"), QString(), QString())), ServerError);
    const QJsonObject sent = bed.lastReceived("PUT", QStringLiteral("/api/meetings/M1/personal-notes"));
    EXPECT_EQ(sent[QStringLiteral("headers")].toObject()[QStringLiteral("x-base-updated-at")].toString(), QString());
    // Personal notes travel as plain Markdown text, with the base in a header and not in a JSON
    // envelope.
    EXPECT_EQ(sent[QStringLiteral("headers")].toObject()[QStringLiteral("content-type")].toString(), QStringLiteral("text/markdown"));
}

TEST(LiveSourceResolution, IdsMustBeUuidsAndTheReplyMustAnswerThem)
{
    ServerTestBed bed;
    const QString meeting = QStringLiteral("7D0E6F1A-2B3C-4D5E-8F90-A1B2C3D4E5F6");
    const QString snapshot = QStringLiteral("0B1C2D3E-4F50-4617-8293-A4B5C6D7E8F9");
    const QString source = QStringLiteral("11111111-2222-4333-8444-555555555555");
    bed.seed(QStringLiteral("meetings"), QJsonArray{QJsonObject{{QStringLiteral("id"), meeting}}});
    try {
        // Only the snapshot id is malformed; one bad id of the three is enough to refuse the call
        // before a request is built.
        runTask(ServerClient().resolveLiveSource(meeting, QStringLiteral("not-a-uuid"), source));
        FAIL();
    } catch (const URLError &e) {
        EXPECT_EQ(e.code(), URLError::badURL);
    }
    EXPECT_EQ(bed.received("GET", QStringLiteral("/api/meetings/")), 0);

    const auto unknown = runTask(ServerClient().resolveLiveSource(meeting, snapshot, source.toLower()));
    // A source the service does not know is a normal answer with valid set to false, not an error.
    EXPECT_FALSE(unknown.valid);
    const QString path = QStringLiteral("/api/meetings/%1/live/sources/%2/%3").arg(meeting, snapshot, source);
    // The two ids are swapped on purpose: source_id gets the snapshot and snapshot_id the source.
    // The reply is well-formed and claims to be valid, but it answers another question, so it must
    // be rejected as unparseable.
    bed.answer("GET", path, 200, QStringLiteral(R"({"valid":true,"turn_index":4,"source_id":"%1","snapshot_id":"%2"})").arg(snapshot, source));
    try {
        runTask(ServerClient().resolveLiveSource(meeting, snapshot, source));
        FAIL();
    } catch (const URLError &e) {
        EXPECT_EQ(e.code(), URLError::cannotParseResponse);
    }
}

TEST(CalendarEventWrites, TheAccountScopeGuardsBothEndsAndAConflictCarriesTheBody)
{
    ServerTestBed bed;
    bed.seed(QStringLiteral("calendar_sources"),
             QJsonArray{QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("kind"), QStringLiteral("google")}, {QStringLiteral("name"), QStringLiteral("Work")}}});
    // The operation id stands both in the mutation and inside its JSON, and the two are kept equal
    // here. The first member is the scope the write was made for, and the final false marks it as
    // an ordinary write and not the cancelling of a create.
    server::EventMutation write{QStringLiteral("scope-a"), QStringLiteral("00000000-0000-4000-8000-000000000007"),
                                R"({"operation_id":"00000000-0000-4000-8000-000000000007","action":"create","source_id":1,"fields":{"title":"Focus","starts_at":"2030-01-01T09:00:00Z","ends_at":"2030-01-01T10:00:00Z"}})",
                                false};
    const QByteArray answer = runTask(ServerClient().sendCalendarEvent(write));
    EXPECT_TRUE(answer.contains("\"synced\""));
    // Reuses the mutation with its scope, but under a new operation id and with fields that name
    // no action. The flag alone makes it a cancellation, and the service answers with "deleted".
    write.cancelCreate = true;
    write.operationID = QStringLiteral("00000000-0000-4000-8000-000000000008");
    write.fields = R"({"operation_id":"00000000-0000-4000-8000-000000000008","source_id":1})";
    EXPECT_TRUE(runTask(ServerClient().sendCalendarEvent(write)).contains("\"deleted\""));

    bed.fail("POST", QStringLiteral("/api/calendar/event-writes"), 409, R"({"detail":{"code":"event_changed","current":{"id":1}}})");
    try {
        runTask(ServerClient().sendCalendarEvent({QStringLiteral("scope-a"), QStringLiteral("00000000-0000-4000-8000-000000000009"), R"({"operation_id":"00000000-0000-4000-8000-000000000009"})", false}));
        FAIL();
    } catch (const ServerError &e) {
        EXPECT_TRUE(e.isConflict());   // any 409 of an event write is a conflict
        EXPECT_TRUE(e.conflictCurrent().has_value());
    }

    // The account changes while the write is in flight: its answer is not handed on.
    bed.delay("POST", QStringLiteral("/api/calendar/event-writes"), 300);
    // The scope is right when the write starts and changes 100 ms later, before the delayed answer
    // arrives. Only a second check after the answer can catch this.
    QTimer::singleShot(std::chrono::milliseconds(100), [&] { bed.fakes.workPlanning->scope = QStringLiteral("scope-b"); });
    EXPECT_THROW(runTask(ServerClient().sendCalendarEvent({QStringLiteral("scope-a"), QStringLiteral("00000000-0000-4000-8000-000000000010"), R"({"operation_id":"00000000-0000-4000-8000-000000000010","action":"create","source_id":1,"fields":{"title":"Later","starts_at":"2030-01-02T09:00:00Z","ends_at":"2030-01-02T10:00:00Z"}})", false})),
                 server::WorkSessionFailure);
    // Counted after the write above, which did reach the service. The scope is now scope-b, so the
    // next write for scope-a must fail on the first check and leave the count unchanged.
    const int before = bed.received("POST", QStringLiteral("/api/calendar/event-writes"));
    EXPECT_THROW(runTask(ServerClient().sendCalendarEvent({QStringLiteral("scope-a"), QStringLiteral("00000000-0000-4000-8000-000000000011"), "{}", false})),
                 server::WorkSessionFailure);
    EXPECT_EQ(bed.received("POST", QStringLiteral("/api/calendar/event-writes")), before);
}
