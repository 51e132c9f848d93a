#include "tests/support/DispatchFakes.h"

#include "OstrelKit/Calendar/CalendarEventCommands.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Sync/WorkSessionRecords.h"

#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::test;
using Json = nlohmann::ordered_json;

namespace {

CalendarEventDraft validDraft()
{
    CalendarEventDraft draft;
    draft.title = QStringLiteral("Review");
    draft.startsAt = QStringLiteral("2026-12-17T10:00:00.000000Z");
    draft.endsAt = QStringLiteral("2026-12-17T11:00:00.000000Z");
    draft.timeZone = QStringLiteral("Europe/Berlin");
    return draft;
}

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
    c.canCancel = true;
    c.draft = validDraft();
    c.draft.isAllDay = true;
    return c;
}

QByteArray writeAnswer(const QString &op, const char *state, int version)
{
    Json o{{"id", 9}, {"operation_id", op.toUpper().toStdString()}, {"source_id", 3},
           {"object_id", "6f1c1f43-5d7e-4a7e-9a36-3c2a1d0e9b11"}, {"state", state}, {"version", version},
           {"request", Json::object()}};
    return QByteArray::fromStdString(o.dump());
}

struct CalendarFixture : ::testing::Test {
    FakeHost host;
    OpDispatcher dispatcher{host};
    CalendarEventCommands commands{host};
    void SetUp() override { host.dispatcher = &dispatcher; }
    void settle() { QTRY_VERIFY_WITH_TIMEOUT(!host.draining(), 5000); }
    Json commandOf(const SyncOp &op) { return Json::parse(op.eventMutation()->fields.toStdString()); }
};

} // namespace

// Every road of a calendar write through the outbox, one case per row.
TEST_F(CalendarFixture, WriteOutcomesAgainstTheOutbox)
{
    using Kind = WorkSessionStoreFailure::Kind;
    auto failureOf = [&](auto call) -> std::optional<Kind> {
        try {
            call();
        } catch (const WorkSessionStoreFailure &f) {
            return f.kind;
        }
        return std::nullopt;
    };
    host.scripted->script = [](const QString &) { throw ServerError::http(503, "x"); };   // keep everything queued

    struct Case {
        const char *name;
        std::function<void()> call;
        std::optional<Kind> error;
    };
    auto bad = validDraft();
    bad.guests = {QStringLiteral("a@b.co"), QStringLiteral("A@b.co")};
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
    std::size_t queued = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureOf(c.call), c.error);
        if (!c.error)
            ++queued;
        settle();
        EXPECT_EQ(host.q.size(), queued);
    }
    const Json update = commandOf(host.q[1]);
    EXPECT_EQ(update["action"], "update");
    EXPECT_EQ(update["scope"], "series");
    EXPECT_EQ(update["expected_etag"], "e1");
    EXPECT_EQ(commandOf(host.q[2])["action"], "respond");
    EXPECT_FALSE(commandOf(host.q[2]).contains("fields"));
    const Json cancel = commandOf(host.q[3]);
    EXPECT_EQ(cancel["display"]["calendar"], "");
    EXPECT_FALSE(cancel["display"].contains("start_date"));
    // Sorted keys, and the operation id is lower-case.
    EXPECT_TRUE(host.q[0].eventMutation()->fields.startsWith(R"({"action":"create","fields":)"));
    EXPECT_EQ(host.q[0].eventMutation()->operationID, host.q[0].eventMutation()->operationID.toLower());

    host.scope.reset();
    EXPECT_EQ(failureOf([&] { commands.writeCalendarEvent(validDraft(), 3, std::nullopt, std::nullopt, false, true); }),
              Kind::signedOut);
    host.scope = QStringLiteral("scopeA");
    host.failPersist = true;
    const auto before = host.q;
    EXPECT_EQ(failureOf([&] { commands.writeCalendarEvent(validDraft(), 3, std::nullopt, std::nullopt, false, true); }),
              Kind::persistence);
    EXPECT_EQ(host.q, before);
}

TEST_F(CalendarFixture, DeliveredWriteKeepsTheFurthestAccountAndOneListEntry)
{
    const QString op = commands.writeCalendarEvent(validDraft(), 3, std::nullopt, std::nullopt, false, true);
    host.scripted->answer = [&](const QString &) { return writeAnswer(op, "pending", 2); };
    // A cached account that is further along survives an equal-version answer.
    CalendarEventWrite synced = *CalendarEventWrite::read(writeAnswer(op, "synced", 2));
    synced.operationID = op;
    host.cache[FakeHost::key(CacheKind::calendarEventWrite, "scopeA" + op)] = synced.jsonData();
    settle();
    ASSERT_TRUE(host.q.empty());
    const auto stored = commands.calendarEventWrite(op);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->state, "synced");
    const auto list = CalendarEventWrite::decodeList(host.cache[FakeHost::key(CacheKind::calendarEventWrite, "list:scopeA")]);
    ASSERT_EQ(list.size(), 1u);

    // A newer version replaces it whatever its state.
    const QString second = commands.writeCalendarEvent(validDraft(), 3, std::nullopt, std::nullopt, false, true);
    host.scripted->answer = [&](const QString &) { return writeAnswer(second, "pending", 3); };
    settle();
    EXPECT_EQ(CalendarEventWrite::decodeList(host.cache[FakeHost::key(CacheKind::calendarEventWrite, "list:scopeA")]).size(), 2u);
}

TEST_F(CalendarFixture, FailedWritesCanBeRetriedDiscardedOrCancelled)
{
    host.scripted->script = [](const QString &call) {
        if (call.startsWith("sendCalendarEvent"))
            throw ServerError::http(400, "bad");
    };
    const QString op = commands.writeCalendarEvent(validDraft(), 3, std::nullopt, std::nullopt, false, true);
    settle();
    ASSERT_EQ(commands.pendingCalendarEventWrites().size(), 1u);
    EXPECT_EQ(commands.calendarEventFailure(commands.pendingCalendarEventWrites()[0]), "unavailable");

    // Retry sends it again.
    commands.retryCalendarEventWrite(op);
    settle();
    EXPECT_EQ(host.scripted->calls.filter("sendCalendarEvent").size(), 2);
    commands.retryCalendarEventWrite(QStringLiteral("not-pending"));   // nothing, no error

    // Cancelling the unconfirmed create queues the cancel behind it and goes out.
    host.scripted->answer = [&](const QString &) { return writeAnswer(op, "deleted", 3); };
    commands.cancelPendingCalendarEventCreate(op);
    commands.cancelPendingCalendarEventCreate(op);   // already queued: nothing more
    settle();
    EXPECT_EQ(host.scripted->calls.filter("cancelCalendarEvent").size(), 1);
    EXPECT_TRUE(commands.pendingCalendarEventWrites().empty());

    // Even an "unavailable" write can be dropped by the user; one without a failure cannot.
    const QString stuck = commands.writeCalendarEvent(validDraft(), 3, std::nullopt, std::nullopt, false, true);
    settle();
    commands.discardCalendarEventWrite(stuck);
    EXPECT_TRUE(commands.pendingCalendarEventWrites().empty());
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
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto changed = validDraft();
        c.change(changed);
        EXPECT_EQ(changed.isValid(), c.valid);
    }
    for (const char *guest : {"a@bco", "a@.b.co", "@b.co", "a@b@c.co", "a b@c.co"})
        EXPECT_FALSE(isValidGuestAddress(guest)) << guest;
    EXPECT_FALSE(validDraft().toJson().contains("start_date"));
    EXPECT_EQ(CalendarEventDraft::fromJson(validDraft().toJson()), validDraft());
}

TEST(CalendarEventWriteRecord, ReadingRulesAndMerge)
{
    const QByteArray good = writeAnswer("6f1c1f43-5d7e-4a7e-9a36-3c2a1d0e9b12", "pending", 2);
    ASSERT_TRUE(CalendarEventWrite::read(good));
    Json noVersion = Json::parse(good.toStdString());
    noVersion.erase("version");
    EXPECT_EQ(CalendarEventWrite::read(QByteArray::fromStdString(noVersion.dump()))->version, 1);
    for (const char *key : {"id", "operation_id", "request"}) {
        Json broken = Json::parse(good.toStdString());
        broken[key] = key == std::string("id") ? Json(0) : Json("x");
        EXPECT_FALSE(CalendarEventWrite::read(QByteArray::fromStdString(broken.dump()))) << key;
    }
    CalendarEventWrite a = *CalendarEventWrite::read(good);
    CalendarEventWrite b = a;
    b.state = "conflict";
    EXPECT_EQ(CalendarEventWrite::merged(b, a).state, "conflict");
    a.version = 3;
    EXPECT_EQ(CalendarEventWrite::merged(b, a).state, "pending");
    b.state = "weird";
    a.version = 2;
    EXPECT_EQ(CalendarEventWrite::merged(b, a).state, "pending");
    EXPECT_EQ(CalendarEventWrite::decodeList(CalendarEventWrite::encodeList({a, b})).size(), 2u);
}
