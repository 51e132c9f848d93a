/*
 * Runs CalendarRollout, which asks a flag service whether the calendar is on for the current
 * account. Account, transport, store and clock are passed in, so each test decides what the
 * service answers and what time it is. A usable reply settles the question and is stored; an
 * unusable one falls back to the stored decision if that is recent and belongs to the same owner
 * and scope. Overlapping calls share one request, and a reset ends it with false.
 */
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Support/CalendarRollout.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include "OstrelKit/Base/Json.h"

using namespace ostrel;

namespace {

// Written in upper case, whereas the request and the stored owner use the lower-case form; that is
// why the tests compare with toLower().
const QString kUser = QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301");

// The callbacks built in make() read these fields when they run, so a test may change the account,
// clock, reply or delay after the rollout exists. The folder is declared before the defaults
// because their path is taken from it.
struct RolloutFixture : ::testing::Test {
    test::TempFolder folder;
    UserDefaults defaults{folder.file("defaults.json")};
    std::optional<QString> account = kUser;
    double now = 1000000;
    int requests = 0;
    TransferReply reply{200, {}, R"({"flags":{"ostrel-calendar-app":{"enabled":true,"variant":null}}})", {}};
    QByteArray lastBody;
    int delayMs = 0;
    CalendarRollout::Configuration config{"otk_abc", "https://analytics.ostrel.com", false};

    std::unique_ptr<CalendarRollout> make(std::optional<CalendarRollout::Configuration> c)
    {
        // The transport takes its request by value, so the request lives in the coroutine frame
        // and can still be read after the delay.
        return std::make_unique<CalendarRollout>(
            c, [this] { return account; }, []() -> QCoro::Task<> { co_return; },
            [this](TransferRequest r) -> QCoro::Task<TransferReply> {
                ++requests;
                lastBody = r.body;
                if (delayMs > 0) {
                    // The signal object is also the timer's context, so the timer cannot fire into
                    // it once the coroutine frame is gone.
                    detail::FlightSignal done;
                    QTimer::singleShot(delayMs, &done, &detail::FlightSignal::finished);
                    co_await qCoro(&done, &detail::FlightSignal::finished);
                }
                TransferReply out = reply;
                // Echoes the requested address, so the reply appears to come from where the
                // request went.
                out.url = r.url;
                co_return out;
            },
            &defaults, [this] { return now; });
    }

    // Writes a decision in the form the rollout reads back. If these key names drift from its own,
    // the fallback cases that expect true fail.
    void storeDecision(bool enabled, double checkedAt, const QString &owner, const QString &scope)
    {
        const nlohmann::json d = {{"owner", owner.toStdString()}, {"scope", scope.toStdString()},
                                  {"enabled", enabled}, {"checkedAt", checkedAt}};
        defaults.set(QString::fromLatin1(CalendarRollout::kDecisionKey), QByteArray::fromStdString(d.dump()));
    }
};

} // namespace

TEST_F(RolloutFixture, AnswersAndStoresTheFlag)
{
    auto rollout = make(config);
    EXPECT_TRUE(runTask(rollout->isEnabled()));
    const auto body = nlohmann::json::parse(lastBody.toStdString());
    EXPECT_EQ(body["distinct_id"], kUser.toLower().toStdString());
    EXPECT_EQ(body["evaluation_contexts"], nlohmann::json::array({"ostrel-production"}));
    EXPECT_EQ(body["geoip_disable"], true);
    EXPECT_TRUE(defaults.data(CalendarRollout::kDecisionKey).has_value());

    // An enabled flag counts only without a variant, so variant "b" answers false. The true
    // decision stored by the call above is still fresh at that point, which shows that a usable
    // reply outranks it. An empty "flags" object is a real answer as well, namely no.
    const std::pair<QByteArray, bool> replies[] = {
        {R"({"flags":{"ostrel-calendar-app":{"enabled":true,"variant":"b"}}})", false},
        {R"({"flags":{}})", false},
        {R"({"flags":{"ostrel-calendar-app":{"enabled":false}}})", false},
    };
    for (const auto &[text, expected] : replies) {
        reply.body = text;
        EXPECT_EQ(runTask(rollout->isEnabled()), expected) << text.constData();
    }
}

TEST_F(RolloutFixture, NoAnswerFallsBackToADecisionAtMostADayOld)
{
    const QString scope = config.scope();
    struct Case { double age; QString owner; QString scope; bool expected; };
    // Each stored decision says enabled; only age, owner and scope vary. The age may run from 0 to
    // 86400 seconds inclusive, so 25 hours (90000) is too old and -60, a date in the future, is
    // refused. The last case differs only in the service address, which is part of the scope.
    const Case cases[] = {
        {3 * 3600, kUser.toLower(), scope, true},
        {25 * 3600, kUser.toLower(), scope, false},
        {86400, kUser.toLower(), scope, true},
        {-60, kUser.toLower(), scope, false},
        {60, "00000000-0000-0000-0000-000000000001", scope, false},
        {60, kUser.toLower(), CalendarRollout::Configuration{"otk_abc", "https://other", false}.scope(), false},
    };
    // These count as no answer: failed or redirected requests, a body without "flags", a reply
    // that reports computing errors or an exhausted quota, and a flag without "enabled". A plain
    // no would make the cases that expect true fail.
    const TransferReply unusable[] = {
        {503, {}, {}, {}},
        {302, {}, {}, {}},
        {200, {}, R"({"ostrel-calendar-app":true})", {}},
        {200, {}, R"({"flags":{"ostrel-calendar-app":{"enabled":true}},"errorsWhileComputingFlags":true})", {}},
        {200, {}, R"({"flags":{"ostrel-calendar-app":{"enabled":true}},"quotaLimited":["feature_flags"]})", {}},
        {200, {}, R"({"flags":{"ostrel-calendar-app":{"variant":null}}})", {}},
    };
    for (const TransferReply &r : unusable) {
        for (const Case &c : cases) {
            // A new rollout and a rewritten decision for each pair keep one case from influencing
            // the next.
            auto rollout = make(config);
            storeDecision(true, now - c.age, c.owner, c.scope);
            reply = r;
            EXPECT_EQ(runTask(rollout->isEnabled()), c.expected) << r.status << " " << r.body.constData() << " age " << c.age;
        }
    }
}

TEST_F(RolloutFixture, OverlappingCallsShareOneRequestAndResetAnswersFalse)
{
    auto rollout = make(config);
    // The delay keeps the first request open while the second call arrives.
    delayMs = 50;
    std::optional<bool> a, b;
    // The lambdas are named because a coroutine lambda reads its captures from the closure object,
    // which must outlive the suspended task.
    auto first = [&]() -> QCoro::Task<> { a = co_await rollout->isEnabled(); };
    auto second = [&]() -> QCoro::Task<> { b = co_await rollout->isEnabled(); };
    auto t1 = first();
    auto t2 = second();
    ASSERT_TRUE(QTest::qWaitFor([&] { return a && b; }, 5000));
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(*a && *b);

    std::optional<bool> c;
    auto third = [&]() -> QCoro::Task<> { c = co_await rollout->isEnabled(); };
    auto t3 = third();
    // The third call is still waiting here. The reset has to answer it with false and also remove
    // the decision stored by the first two calls.
    rollout->reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.has_value(); }, 5000));
    EXPECT_FALSE(*c);
    EXPECT_FALSE(defaults.data(CalendarRollout::kDecisionKey).has_value());
    QTest::qWait(100);   // the cancelled request's late answer stores nothing
    EXPECT_FALSE(defaults.data(CalendarRollout::kDecisionKey).has_value());
}

TEST_F(RolloutFixture, NoConfigurationNoAccountOrNoUuidAnswerFalseWithoutARequest)
{
    EXPECT_FALSE(runTask(make(std::nullopt)->isEnabled()));
    account = std::nullopt;
    EXPECT_FALSE(runTask(make(config)->isEnabled()));
    // An account name that is not a UUID is treated like no account, and no request is sent for
    // it.
    account = QStringLiteral("user-42");
    EXPECT_FALSE(runTask(make(config)->isEnabled()));
    EXPECT_EQ(requests, 0);

    // A token needs the "otk_" prefix and at least one character after it; hyphens and spaces are
    // refused.
    const std::pair<QString, bool> tokens[] = {{"otk_abc", true}, {"otk_", false}, {"otk_a-b", false},
                                               {"otk_a b", false}, {"phx_abc", false}};
    for (const auto &[token, ok] : tokens)
        EXPECT_EQ(CalendarRollout::acceptedToken(QVariant(token)).has_value(), ok) << token.toStdString();
}
