/*
 * Checks the path of a calendar write from draft to outbox to cached record, and the reading of
 * what the service answers. The fixture tests queue writes on a FakeHost, let the dispatcher run a
 * pass, and then look at host.q, the pending list and host.cache. The plain tests need no host:
 * they hand values or JSON to the drafts, records, attendees and edit contexts and compare what
 * comes out. Small builders give a valid starting point which the cases then change. Sending may
 * go on after a write call has returned, so settle() has to come before a look at the outcome.
 */
#include "tests/support/DispatchFakes.h"

#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Calendar/CalendarEventCommands.h"
#include "OstrelKit/Models/APIDate.h"
#include "OstrelKit/Models/CalendarEventAttendee.h"
#include "OstrelKit/Models/CalendarEventEditContext.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Sync/WorkSessionRecords.h"

#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::test;
using Json = nlohmann::ordered_json;

namespace {

// A timed event of one hour that passes isValid(). Tests spoil copies of it, so it has to stay
// valid by itself; ValidityRules checks that first. The zone must be a known name, because an
// unknown one makes a draft invalid.
CalendarEventDraft validDraft()
{
    CalendarEventDraft draft;
    draft.title = QStringLiteral("Review");
    draft.startsAt = QStringLiteral("2026-12-17T10:00:00.000000Z");
    draft.endsAt = QStringLiteral("2026-12-17T11:00:00.000000Z");
    draft.timeZone = QStringLiteral("Europe/Berlin");
    return draft;
}

// Belongs to source 3, the id the tests pass along with it; the same context given with source 4
// is refused. Passing false switches scopesEnabled off, which makes a cancel fail.
CalendarEventEditContext context(bool scopes = true)
{
    CalendarEventEditContext c;
    c.id = 7;
    c.sourceID = 3;
    c.etag = QStringLiteral("e1");
    c.occurrenceID = QStringLiteral("occ");
    c.scope = QStringLiteral("series");
    c.seriesID = QStringLiteral("ser");
    c.scopesEnabled = scopes;
    c.access.canCancel = true;
    c.draft = validDraft();
    // All-day, yet no startDate is set here, and the cancel case later expects a display without
    // start_date.
    c.draft.isAllDay = true;
    return c;
}

// The operation id is written in upper case although queued ids are lower-case, so a test that
// finds its record again also shows that the case of the answer does not matter.
QByteArray writeAnswer(const QString &op, const char *state, int version)
{
    Json o{{"id", 9}, {"operation_id", op.toUpper().toStdString()}, {"source_id", 3},
           {"object_id", "6f1c1f43-5d7e-4a7e-9a36-3c2a1d0e9b11"}, {"state", state}, {"version", version},
           {"request", Json::object()}};
    return QByteArray::fromStdString(o.dump());
}

// host comes first because the other two members are constructed from it: members are built in the
// order of declaration and destroyed in reverse.
struct CalendarFixture : ::testing::Test {
    FakeHost host;
    OpDispatcher dispatcher{host};
    CalendarEventCommands commands{host};
    // The dispatcher takes the host in its constructor, so the link back can be set only when both
    // exist.
    void SetUp() override { host.dispatcher = &dispatcher; }
    // Runs the event loop until the pass has ended, for at most 5 seconds. A failed ASSERT_TRUE
    // returns from settle() only, so the calling test still goes on to its own checks.
    void settle() { ASSERT_TRUE(QTest::qWaitFor([&] { return !host.draining(); }, 5000)); }
    // Precondition: op is a calendar write, since eventMutation() is dereferenced directly.
    Json commandOf(const SyncOp &op) { return Json::parse(op.eventMutation()->fields.toStdString()); }
};

} // namespace

// Every road of a calendar write through the outbox, one case per row.
TEST_F(CalendarFixture, WriteOutcomesAgainstTheOutbox)
{
    using Kind = WorkSessionStoreFailure::Kind;
    // Turns the ending of a call into a value: nullopt when it returns, the kind when it throws
    // WorkSessionStoreFailure. Any other exception passes through and fails the test, so a row
    // cannot pass for the wrong reason.
    auto failureOf = [&](auto call) -> std::optional<Kind> {
        try {
            call();
        } catch (const WorkSessionStoreFailure &f) {
            return f.kind;
        }
        return std::nullopt;
    };
    // Since nothing is delivered, positions in host.q can be used further down: 0 is the create, 1
    // the update, 2 the reply, 3 the cancel.
    host.scripted->script = [](const QString &) { throw ServerError::http(503, "x"); };   // keep everything queued

    struct Case {
        const char *name;
        std::function<void()> call;
        std::optional<Kind> error;
    };
    auto bad = validDraft();
    // The two addresses differ in case only and count as one guest given twice, which makes the
    // draft invalid.
    bad.guests = {QStringLiteral("a@b.co"), QStringLiteral("A@b.co")};
    // The arguments decide which write results: a draft alone is a create, a context makes it an
    // update, a reply makes it a response, and true as the fifth argument a cancel. The accepted
    // rows come first so that their positions in the queue are fixed.
    const std::vector<Case> cases{
        {"create", [&] { commands.writeCalendarEvent(validDraft(), 3, std::nullopt, std::nullopt, false, true); }, std::nullopt},
        {"update", [&] { commands.writeCalendarEvent(validDraft(), 3, context(), std::nullopt, false, true); }, std::nullopt},
        {"reply ignores the draft", [&] { commands.writeCalendarEvent(bad, 3, std::nullopt, QStringLiteral("accepted"), false, true); }, std::nullopt},
        {"cancel", [&] { commands.writeCalendarEvent(std::nullopt, 3, context(), std::nullopt, true, true); }, std::nullopt},
        {"source 0", [&] { commands.writeCalendarEvent(validDraft(), 0, std::nullopt, std::nullopt, false, true); }, Kind::invalidSession},
        {"invalid draft", [&] { commands.writeCalendarEvent(bad, 3, std::nullopt, std::nullopt, false, true); }, Kind::invalidSession},
        {"cancel without scoped writes", [&] { commands.writeCalendarEvent(std::nullopt, 3, context(false), std::nullopt, true, true); }, Kind::invalidSession},
        {"cancel with a draft", [&] { commands.writeCalendarEvent(validDraft(), 3, context(), std::nullopt, true, true); }, Kind::invalidSession},
        {"context of another calendar", [&] { commands.writeCalendarEvent(validDraft(), 4, context(), std::nullopt, false, true); }, Kind::invalidSession},
    };
    // The four accepted rows raise this to 4 and the five refused ones leave it there, which shows
    // that a refusal adds nothing to the outbox.
    std::size_t queued = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureOf(c.call), c.error);
        if (!c.error)
            ++queued;
        // The pass has to end before the count, or the check could fall into the middle of a send
        // attempt.
        settle();
        EXPECT_EQ(host.q.size(), queued);
    }
    const Json update = commandOf(host.q[1]);
    EXPECT_EQ(update["action"], "update");
    // scope and expected_etag are taken from the edit context, where context() put "series" and
    // "e1"; the draft has neither.
    EXPECT_EQ(update["scope"], "series");
    EXPECT_EQ(update["expected_etag"], "e1");
    EXPECT_EQ(commandOf(host.q[2])["action"], "respond");
    // A reply carries no fields at all, which is why the invalid draft handed over with it did not
    // matter.
    EXPECT_FALSE(commandOf(host.q[2]).contains("fields"));
    const Json cancel = commandOf(host.q[3]);
    // Reading a const Json with [] requires the key to exist, so the calendar name is written even
    // when empty, while a missing start date is left out.
    EXPECT_EQ(cancel["display"]["calendar"], "");
    EXPECT_FALSE(cancel["display"].contains("start_date"));
    // Sorted keys, and the operation id is lower-case.
    EXPECT_TRUE(host.q[0].eventMutation()->fields.startsWith(R"({"action":"create","fields":)"));
    // The id is made inside the call and cannot be named here, so it is compared with its own
    // lower-case form.
    EXPECT_EQ(host.q[0].eventMutation()->operationID, host.q[0].eventMutation()->operationID.toLower());

    // Without a scope there is no account to file the write under, so even a valid draft is
    // refused.
    host.scope.reset();
    EXPECT_EQ(failureOf([&] { commands.writeCalendarEvent(validDraft(), 3, std::nullopt, std::nullopt, false, true); }),
              Kind::signedOut);
    host.scope = QStringLiteral("scopeA");
    host.failPersist = true;
    // Comparing whole lists, not sizes, shows that a write which could not be stored leaves no
    // trace and that the four earlier ones keep their order.
    const auto before = host.q;
    EXPECT_EQ(failureOf([&] { commands.writeCalendarEvent(validDraft(), 3, std::nullopt, std::nullopt, false, true); }),
              Kind::persistence);
    EXPECT_EQ(host.q, before);
}

// An answer is merged with the cached record, not written over it. Both are at version 2 here, so
// the state decides and synced is kept against pending; a plain overwrite would leave pending.
TEST_F(CalendarFixture, DeliveredWriteKeepsTheFurthestAccountAndOneListEntry)
{
    const QString op = commands.writeCalendarEvent(validDraft(), 3, std::nullopt, std::nullopt, false, true);
    // The answer has to name the operation, so it can be set only once the write call has returned
    // the id.
    host.scripted->answer = [&](const QString &) { return writeAnswer(op, "pending", 2); };
    // A cached account that is further along survives an equal-version answer.
    CalendarEventWrite synced = *CalendarEventWrite::read(writeAnswer(op, "synced", 2));
    // writeAnswer changed the case of the id; setting it to op makes the record agree with the
    // cache key below.
    synced.operationID = op;
    // Single records are keyed by scope plus operation id, the list by "list:" plus scope.
    host.cache[FakeHost::key(CacheKind::calendarEventWrite, "scopeA" + op)] = synced.jsonData();
    settle();
    ASSERT_TRUE(host.q.empty());
    const auto stored = commands.calendarEventWrite(op);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->state, "synced");
    const auto list = CalendarEventWrite::decodeList(host.cache[FakeHost::key(CacheKind::calendarEventWrite, "list:scopeA")]);
    // The test put only the single record into the cache, so the list entry was made by the code
    // under test.
    ASSERT_EQ(list.size(), 1u);

    // A newer version replaces it whatever its state.
    const QString second = commands.writeCalendarEvent(validDraft(), 3, std::nullopt, std::nullopt, false, true);
    host.scripted->answer = [&](const QString &) { return writeAnswer(second, "pending", 3); };
    settle();
    // The second write has an operation id of its own and so gets its own entry: the list grows
    // from 1 to 2.
    EXPECT_EQ(CalendarEventWrite::decodeList(host.cache[FakeHost::key(CacheKind::calendarEventWrite, "list:scopeA")]).size(), 2u);
}

// A 400 leaves the write pending with the failure "unavailable". The three ways out of that state
// are then tried in turn: retry, cancel, discard.
TEST_F(CalendarFixture, FailedWritesCanBeRetriedDiscardedOrCancelled)
{
    host.scripted->script = [](const QString &call) {
        // The prefix does not match cancelCalendarEvent, so the cancel further down goes through
        // while sends keep failing, including the one for the write made at the end.
        if (call.startsWith("sendCalendarEvent"))
            throw ServerError::http(400, "bad");
    };
    const QString op = commands.writeCalendarEvent(validDraft(), 3, std::nullopt, std::nullopt, false, true);
    settle();
    // An ASSERT, because the next line reads element 0.
    ASSERT_EQ(commands.pendingCalendarEventWrites().size(), 1u);
    EXPECT_EQ(commands.calendarEventFailure(commands.pendingCalendarEventWrites()[0]), "unavailable");

    // Retry sends it again.
    commands.retryCalendarEventWrite(op);
    settle();
    // One call from the first pass and one from the retry. The retry meets the same 400, so the
    // write is still there for the cancel.
    EXPECT_EQ(host.scripted->calls.filter("sendCalendarEvent").size(), 2);
    commands.retryCalendarEventWrite(QStringLiteral("not-pending"));   // nothing, no error

    // Cancelling the unconfirmed create queues the cancel behind it and goes out.
    host.scripted->answer = [&](const QString &) { return writeAnswer(op, "deleted", 3); };
    // Both calls come before settle(), so the second one meets a cancel that is still waiting. The
    // single cancelCalendarEvent call below shows that it was not doubled.
    commands.cancelPendingCalendarEventCreate(op);
    commands.cancelPendingCalendarEventCreate(op);   // already queued: nothing more
    settle();
    EXPECT_EQ(host.scripted->calls.filter("cancelCalendarEvent").size(), 1);
    // The delivered cancel settles the whole operation: the failed create leaves the pending list
    // with it, though no send of it ever succeeded.
    EXPECT_TRUE(commands.pendingCalendarEventWrites().empty());

    // Even an "unavailable" write can be dropped by the user; one without a failure cannot.
    const QString stuck = commands.writeCalendarEvent(validDraft(), 3, std::nullopt, std::nullopt, false, true);
    settle();
    commands.discardCalendarEventWrite(stuck);
    EXPECT_TRUE(commands.pendingCalendarEventWrites().empty());
    // After the discard nothing is left under this id, so the same call now throws. A retry of an
    // unknown id, by contrast, is ignored.
    EXPECT_THROW(commands.discardCalendarEventWrite(stuck), WorkSessionStoreFailure);
}

TEST(CalendarEventDraft, ValidityRules)
{
    auto draft = validDraft();
    EXPECT_TRUE(draft.isValid());
    struct Case {
        const char *name;
        std::function<void(CalendarEventDraft &)> change;
        bool valid;
    };
    // Several rows stand on both sides of a limit. A title of 500 characters passes and 501 fails.
    // The end date of an all-day event is exclusive: from the 17th to the 17th covers no day and
    // fails, from the 17th to the 18th covers the 17th and passes. A timed event must end after it
    // starts.
    const std::vector<Case> cases{
        {"500 characters", [](auto &d) { d.title = QString(500, 'x'); }, true},
        {"501 characters", [](auto &d) { d.title = QString(501, 'x'); }, false},
        {"blank title", [](auto &d) { d.title = "   "; }, false},
        {"end equals start", [](auto &d) { d.endsAt = d.startsAt; }, false},
        {"Busy", [](auto &d) { d.availability = "Busy"; }, false},
        {"google_meet", [](auto &d) { d.conference = "google_meet"; }, true},
        {"guests differing in case", [](auto &d) { d.guests = {"a@b.co", "A@B.co"}; }, false},
        {"guest in angle brackets", [](auto &d) { d.guests = {"Ann <a@b.co>"}; }, false},
        {"all-day same day", [](auto &d) { d.isAllDay = true; d.startDate = "2026-12-17"; d.endDate = "2026-12-17"; }, false},
        {"all-day next day", [](auto &d) { d.isAllDay = true; d.startDate = "2026-12-17"; d.endDate = "2026-12-18"; }, true},
        {"the zone of many installs, Etc/UTC", [](auto &d) { d.timeZone = "Etc/UTC"; }, true},
        {"an unknown zone", [](auto &d) { d.timeZone = "Nowhere/Atlantis"; }, false},
        {"no zone", [](auto &d) { d.timeZone.clear(); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh draft for each row keeps an earlier change from deciding a later result.
        auto changed = validDraft();
        c.change(changed);
        EXPECT_EQ(changed.isValid(), c.valid);
    }
    // In order: no dot in the domain, a domain that begins with a dot, nothing before the at sign,
    // two at signs, and a space.
    for (const char *guest : {"a@bco", "a@.b.co", "@b.co", "a@b@c.co", "a b@c.co"})
        EXPECT_FALSE(isValidGuestAddress(guest)) << guest;
    // A timed draft leaves the all-day key out altogether, and reading the JSON back must still
    // give an equal draft.
    EXPECT_FALSE(validDraft().toJson().contains("start_date"));
    EXPECT_EQ(CalendarEventDraft::fromJson(validDraft().toJson()), validDraft());
}

TEST(CalendarEventWriteRecord, ReadingRulesAndMerge)
{
    const QByteArray good = writeAnswer("6f1c1f43-5d7e-4a7e-9a36-3c2a1d0e9b12", "pending", 2);
    // writeAnswer puts the operation id in upper case, so this also shows that upper-case hex
    // digits are read.
    ASSERT_TRUE(CalendarEventWrite::read(good));
    Json noVersion = Json::parse(good.toStdString());
    noVersion.erase("version");
    // A record without a version counts as version 1, so it loses to any account with version 2 or
    // higher.
    EXPECT_EQ(CalendarEventWrite::read(QByteArray::fromStdString(noVersion.dump()))->version, 1);
    for (const char *key : {"id", "operation_id", "request"}) {
        Json broken = Json::parse(good.toStdString());
        // id gets 0, a number but not an id; the other two get "x", which is neither a UUID nor an
        // object. Wrapping "id" in std::string makes this a comparison of text and not of
        // pointers.
        broken[key] = key == std::string("id") ? Json(0) : Json("x");
        EXPECT_FALSE(CalendarEventWrite::read(QByteArray::fromStdString(broken.dump()))) << key;
    }
    // The operation id keys cached records: only the exact form is read.
    for (const char *key : {"operation_id", "object_id"})
        for (const char *tail : {"/..", "x", "}"}) {
            Json broken = Json::parse(good.toStdString());
            // The tail follows a complete UUID, so a check that looked only at the beginning would
            // let these through.
            broken[key] = broken[key].get<std::string>() + tail;
            EXPECT_FALSE(CalendarEventWrite::read(QByteArray::fromStdString(broken.dump()))) << key << tail;
        }
    CalendarEventWrite a = *CalendarEventWrite::read(good);
    CalendarEventWrite b = a;
    // Which of two accounts of one write is kept: the first argument is the newer answer.
    struct Choice {
        const char *first;
        int firstVersion;
        const char *second;
        int secondVersion;
        const char *kept;
    };
    // The version decides first: pending at 3 beats conflict at 2. At equal versions the state
    // that is further along wins, so conflict replaces pending. An unknown state such as "weird"
    // neither replaces a known one nor is replaced by pending, and in the last three pairs the
    // first argument stays.
    for (const Choice &c : {Choice{"pending", 2, "conflict", 2, "conflict"}, Choice{"pending", 3, "conflict", 2, "pending"},
                            Choice{"synced", 2, "pending", 3, "pending"}, Choice{"pending", 2, "weird", 2, "pending"},
                            Choice{"weird", 2, "pending", 2, "weird"}, Choice{"conflict", 2, "cancel_pending", 2, "conflict"},
                            Choice{"failed", 2, "paused", 2, "failed"}, Choice{"deleted", 2, "abandoned", 2, "deleted"}}) {
        a.state = c.first;
        a.version = c.firstVersion;
        b.state = c.second;
        b.version = c.secondVersion;
        EXPECT_EQ(CalendarEventWrite::latest(a, b).state, c.kept) << c.first << " against " << c.second;
    }
    EXPECT_EQ(CalendarEventWrite::latest(a, std::nullopt).state, a.state);
    CalendarEventWrite other = b;
    // Another operation id means another write, not a second account of this one, so even version
    // 9 against 2 does not replace the first argument.
    other.operationID = "0b5c2c1e-1a61-4c8e-9d1f-7f7f3f6a2b10";
    other.version = 9;
    EXPECT_EQ(CalendarEventWrite::latest(a, other).operationID, a.operationID);
    // a and b share one operation id and still come back as two entries: the encoding merges
    // nothing, so keeping one entry per write is left to the code that builds the list.
    EXPECT_EQ(CalendarEventWrite::decodeList(CalendarEventWrite::encodeList({a, b})).size(), 2u);
}

TEST(CalendarEventDraft, AllDayConversionAndDayTexts)
{
    // Days counted in UTC+2: local midnights are written as the previous evening in UTC.
    const GregorianCalendar calendar(QStringLiteral("Europe/Helsinki"));
    const Date start = *APIDate::parse(QStringLiteral("2024-05-01T10:00:00Z"));
    // In May, Helsinki is three hours ahead, so midnight of 1 May there is 21:00Z on 30 April. In
    // the second row the end, 08:00Z on 3 May, is 11:00 local time; the exclusive end date is
    // therefore 4 May, and its midnight is 21:00Z on 3 May.
    struct Case {
        const char *end;
        const char *startDate, *endDate, *startsAt, *endsAt;
    } cases[] = {
        {"2024-05-01T12:00:00Z", "2024-05-01", "2024-05-02", "2024-04-30T21:00:00Z", "2024-05-01T21:00:00Z"},
        {"2024-05-03T08:00:00Z", "2024-05-01", "2024-05-04", "2024-04-30T21:00:00Z", "2024-05-03T21:00:00Z"},
        // an end before the start covers the start's day only
        {"2024-04-20T08:00:00Z", "2024-05-01", "2024-05-02", "2024-04-30T21:00:00Z", "2024-05-01T21:00:00Z"},
    };
    for (const Case &c : cases) {
        CalendarEventDraft draft = validDraft();
        draft.setAllDay(start, *APIDate::parse(QString::fromLatin1(c.end)), calendar);
        EXPECT_TRUE(draft.isAllDay) << c.end;
        EXPECT_EQ(draft.startDate, QString::fromLatin1(c.startDate)) << c.end;
        EXPECT_EQ(draft.endDate, QString::fromLatin1(c.endDate)) << c.end;
        EXPECT_EQ(draft.startsAt, QString::fromLatin1(c.startsAt)) << c.end;
        EXPECT_EQ(draft.endsAt, QString::fromLatin1(c.endsAt)) << c.end;
        EXPECT_EQ(draft.title, validDraft().title);
        EXPECT_TRUE(draft.isValid()) << c.end;
    }
    // The year is padded to four digits: 987 is written "0987".
    EXPECT_EQ(calendarDayText(*APIDate::parse(QStringLiteral("0987-03-04T12:00:00Z")), GregorianCalendar(QStringLiteral("UTC"))),
              QStringLiteral("0987-03-04"));
}

TEST(CalendarEventAttendee, ProviderObjectsResponsesAndLabels)
{
    const auto decode = [](const char *json) { return CalendarEventAttendee::fromProvider(Json::parse(json)); };
    // displayName goes before name and is trimmed, the line break included; the status word is
    // matched whatever its capitals.
    const CalendarEventAttendee named = decode(R"({"displayName":"  Ada \n","name":"other","responseStatus":"NeedsAction"})");
    EXPECT_EQ(named.name, QStringLiteral("Ada"));
    EXPECT_EQ(named.response, CalendarEventAttendee::Response::pending);
    EXPECT_EQ(decode(R"({"email":"a@b.co","response":"TentativelyAccepted"})").response,
              CalendarEventAttendee::Response::tentative);
    // No answer given is unknown, which is kept apart from pending: that takes a word such as
    // "none" or "notResponded".
    EXPECT_EQ(decode(R"({"email":"a@b.co"})").response, CalendarEventAttendee::Response::unknown);
    // An address of the wrong type is an error and is not treated as a missing one.
    EXPECT_THROW(decode(R"({"email":7})"), std::invalid_argument);

    using R = CalendarEventAttendee::Response;
    // Words of different providers fall together on a few values, and case is ignored. "organizer"
    // names a role and not an answer, so it stays unknown.
    const std::pair<std::optional<QString>, R> words[] = {
        {std::nullopt, R::unknown}, {"ACCEPTED", R::accepted}, {"declined", R::declined}, {"tentative", R::tentative},
        {"notResponded", R::pending}, {"none", R::pending}, {"organizer", R::unknown}};
    for (const auto &[word, response] : words)
        EXPECT_EQ(CalendarEventAttendee::responseFromProvider(word), response) << word.value_or("(none)").toStdString();
    // Unlike the provider's words, a raw value must match exactly, so the capital T below gives
    // nothing.
    EXPECT_EQ(CalendarEventAttendee::responseFromRawValue("tentative"), R::tentative);
    EXPECT_FALSE(CalendarEventAttendee::responseFromRawValue("Tentative"));

    // An empty or blank name gives way to the e-mail address; with neither, the label is empty
    // text.
    EXPECT_EQ(CalendarEventAttendee(QString(), QString("a@b.co"), R::unknown).label(), "a@b.co");
    EXPECT_EQ(CalendarEventAttendee(QString("   "), QString("a@b.co"), R::unknown).label(), "a@b.co");
    EXPECT_EQ(CalendarEventAttendee(std::nullopt, std::nullopt, R::unknown).label(), "");
}

namespace {

// An answer that is accepted as it stands, parsed anew on each call so that callers may change
// their copy. Only the start names a time zone, and the three guests have an address, just a name,
// and neither.
Json editAnswer()
{
    return Json::parse(R"({
        "id": 12, "source_id": 3, "source_name": "Work", "etag": "\"v7\"", "editing_enabled": true,
        "access": {"can_cancel": true, "can_edit": true, "state": "ok"},
        "provider_url": "https://calendar.google.com/calendar/event?eid=abc",
        "snapshot": {
            "summary": "Planning",
            "start": {"dateTime": "2024-05-01T10:00:00+02:00", "timeZone": "Europe/Berlin"},
            "end": {"dateTime": "2024-05-01T11:00:00+02:00"},
            "location": "Room 4", "transparency": "transparent",
            "attendees": [
                {"email": "a@b.co", "responseStatus": "accepted"},
                {"displayName": "No Mail"},
                {"responseStatus": "declined"}
            ],
            "hangoutLink": "https://meet.example/abc"
        }
    })");
}

// UTC is the fallback zone, used when the provider's start names none, as with the all-day dates
// below.
CalendarEventEditContext editContext(const Json &answer)
{
    return CalendarEventEditContext::fromResponse(QByteArray::fromStdString(answer.dump()), QStringLiteral("UTC"));
}

} // namespace

TEST(CalendarEventEditContext, BuildsTheDraftAndGuestsFromTheProvidersCopy)
{
    const CalendarEventEditContext c = editContext(editAnswer());
    EXPECT_EQ(c.id, 12);
    EXPECT_EQ(c.sourceID, 3);
    // The quotes belong to the etag and must survive reading, because an update sends the value
    // back as expected_etag.
    EXPECT_EQ(c.etag, QStringLiteral("\"v7\""));
    EXPECT_TRUE(c.access.canCancel);
    EXPECT_TRUE(c.providerURL);
    EXPECT_TRUE(c.hasConference);
    // The answer has neither time_editable nor scopes_enabled: times then count as editable and
    // scopes as off.
    EXPECT_TRUE(c.timeEditable);
    EXPECT_FALSE(c.scopesEnabled);
    EXPECT_EQ(c.draft.title, "Planning");
    // 10:00 at +02:00 is 08:00 in UTC; the zone name is kept separately in the draft.
    EXPECT_EQ(c.draft.startsAt, "2024-05-01T08:00:00.000000Z");
    EXPECT_EQ(c.draft.timeZone, "Europe/Berlin");
    EXPECT_FALSE(c.draft.isAllDay);
    // "transparent" becomes free, and the visibility that the snapshot lacks becomes "default".
    EXPECT_EQ(c.draft.availability, "free");
    EXPECT_EQ(c.draft.visibility, "default");
    EXPECT_EQ(c.draft.conference, "keep");
    EXPECT_EQ(c.draft.guests, std::vector<QString>{"a@b.co"});
    // the guest without e-mail is listed but not a draft guest; the one with neither is dropped
    ASSERT_EQ(c.attendees.size(), 2u);
    EXPECT_EQ(c.attendees[1].label(), "No Mail");

    Json allDay = editAnswer();
    // Start and end are replaced as whole objects, so the old zone goes too. The fallback then
    // applies, and the day begins at 00:00 UTC.
    allDay["snapshot"]["start"] = Json::parse(R"({"date": "2024-05-01"})");
    allDay["snapshot"]["end"] = Json::parse(R"({"date": "2024-05-02"})");
    allDay["snapshot"]["summary"] = "";
    // A number instead of text does not refuse the answer; it is read as busy.
    allDay["snapshot"]["transparency"] = 3;
    allDay["snapshot"]["visibility"] = "secret";
    allDay["snapshot"].erase("hangoutLink");
    // An empty object without a link does not count as a conference.
    allDay["snapshot"]["conferenceData"] = Json::object();
    const CalendarEventEditContext d = editContext(allDay);
    EXPECT_TRUE(d.draft.isAllDay);
    EXPECT_EQ(d.draft.startDate, QStringLiteral("2024-05-01"));
    EXPECT_EQ(d.draft.endDate, QStringLiteral("2024-05-02"));
    EXPECT_EQ(d.draft.startsAt, "2024-05-01T00:00:00.000000Z");
    EXPECT_EQ(d.draft.timeZone, "UTC");
    EXPECT_EQ(d.draft.availability, "busy");
    EXPECT_EQ(d.draft.visibility, "secret");
    EXPECT_FALSE(d.hasConference);
    EXPECT_FALSE(d.draft.isValid());   // an empty title is read but cannot be sent
}

TEST(CalendarEventEditContext, RefusedAnswersAndScopeRules)
{
    const QString series = QStringLiteral("0b6f7c1e-2a4d-4f6e-8a9b-0c1d2e3f4a5b");
    // The rows pin how scope and series id depend on each other. A series needs an explicit
    // time_editable, a single event must not name a series, and an occurrence must name one. A
    // series id without any scope is accepted, but only as a UUID.
    struct Case {
        const char *name;
        std::function<void(Json &)> change;
        bool accepted;
    } cases[] = {
        {"series without time_editable", [&](Json &a) { a["scope"] = "series"; a["series_id"] = series.toStdString(); }, false},
        {"series, times fixed", [&](Json &a) { a["scope"] = "series"; a["series_id"] = series.toStdString(); a["time_editable"] = false; }, true},
        {"single with a series", [&](Json &a) { a["scope"] = "single"; a["series_id"] = series.toStdString(); }, false},
        {"occurrence without series", [](Json &a) { a["scope"] = "occurrence"; }, false},
        {"unknown scope", [](Json &a) { a["scope"] = "all"; }, false},
        {"scopes offered without a scope", [](Json &a) { a["scopes_enabled"] = true; }, false},
        {"series id alone", [&](Json &a) { a["series_id"] = series.toStdString(); }, true},
        {"series id not a UUID", [](Json &a) { a["series_id"] = "abc"; }, false},
        {"id 0", [](Json &a) { a["id"] = 0; }, false},
        {"no summary", [](Json &a) { a["snapshot"].erase("summary"); }, false},
        {"end before start", [](Json &a) { a["snapshot"]["end"]["dateTime"] = "2024-05-01T09:00:00+02:00"; }, false},
        {"start not texts", [](Json &a) { a["snapshot"]["start"]["dateTime"] = 5; }, false},
    };
    for (const Case &c : cases) {
        Json answer = editAnswer();
        c.change(answer);
        if (c.accepted) {
            EXPECT_NO_THROW(editContext(answer)) << c.name;
        } else {
            try {
                editContext(answer);
                // Reached only if editContext returned. ADD_FAILURE records the failure without
                // throwing, so the remaining rows still run.
                ADD_FAILURE() << c.name << " was accepted";
            } catch (const server::WorkSessionFailure &failure) {
                EXPECT_EQ(failure.kind, server::WorkSessionFailure::Kind::invalidSession) << c.name;
            }
        }
    }
    Json missing = editAnswer();
    missing.erase("editing_enabled");
    // A missing editing_enabled comes out as JsonError, while the refused rows above give
    // WorkSessionFailure, so a caller meets both types.
    EXPECT_THROW(editContext(missing), JsonError);

    // The link is optional: a bad one is dropped and the rest of the context kept. The three have
    // plain http, user information in the address, and a foreign host.
    for (const char *link : {"http://calendar.google.com/x", "https://u:p@calendar.google.com/x", "https://calendar.evil.com/x"}) {
        Json answer = editAnswer();
        answer["provider_url"] = link;
        EXPECT_FALSE(editContext(answer).providerURL) << link;
    }
}
