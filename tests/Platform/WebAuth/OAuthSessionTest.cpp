/*
 * Drives OAuthSession through a whole sign-in without a real browser. Its factory is given a fake
 * that keeps the completion, and a zero timer later answers through it, so the reply arrives while
 * the run is suspended. The outcome is then read as a table of query values or as a failure kind.
 * Other tests feed callback and authorize addresses straight to the static checks, or route a
 * callback through SystemBrowserSession with an opener that only records.
 */
#include "OstrelKit/Base/Coro.h"
#include "Platform/WebAuth/OAuthSession.h"
#include "Platform/WebAuth/SystemBrowserSession.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

namespace ostrel::test {
namespace {

using Kind = OAuthSession::Failure::Kind;

// A browser that answers with a given URL (or error) on the next turn, or waits to be told.
struct FakeBrowser final : OAuthBrowserSession {
    OAuthBrowserCompletion done;
    bool starts = true;
    int cancels = 0;
    bool start() override { return starts; }
    // The completion is emptied before it is called, so a second cancel, even one made from inside
    // the completion, finds nothing to call and cannot end the same attempt twice.
    void cancel() override
    {
        ++cancels;
        if (done)
            std::exchange(done, nullptr)(std::nullopt, std::make_exception_ptr(OAuthBrowserCancelled()));
    }
};

// Hands out fakes and remembers them by plain pointer, while ownership goes to whoever called the
// factory: an entry may be used only as long as that owner keeps its browser. The factory captures
// this object, so declare it before the session that uses it.
struct Browsers {
    std::vector<FakeBrowser *> made;
    bool starts = true;
    OAuthSession::Factory factory()
    {
        return [this](const QUrl &, OAuthBrowserCompletion done) -> std::unique_ptr<OAuthBrowserSession> {
            auto browser = std::make_unique<FakeBrowser>();
            browser->done = std::move(done);
            // Copied when the fake is made, so changing the flag affects only browsers made
            // afterwards.
            browser->starts = starts;
            made.push_back(browser.get());
            return browser;
        };
    }
};

// Turns a thrown Failure into its kind, and no failure into nullopt. Any other exception passes
// through and fails the test.
std::optional<Kind> failureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const OAuthSession::Failure &failure) {
        return failure.kind();
    }
    return std::nullopt;
}

TEST(OAuthSessionCallback, ChecksSchemeHostPathQueryAndState)
{
    struct Case {
        const char *callback;
        std::optional<Kind> failure;
        QMap<QString, QString> table;
    };
    // Scheme and host match in any case, but the path does not: "/Callback" is refused, while an
    // empty path is accepted. A key given twice is refused even when both values are right. The
    // state is checked before the status: "status=denied" without a state is a mismatch, and only
    // with the right state does it count as a cancel. A key without "=" gets an empty value.
    const Case cases[] = {
        {"OSTREL://OAuth/callback?state=s1", std::nullopt, {{"state", "s1"}}},
        {"ostrel://oauth?state=s1&code", std::nullopt, {{"state", "s1"}, {"code", ""}}},
        {"ostrel://oauth/callback?state=s1&status=ok&handoff=h%20x", std::nullopt,
         {{"state", "s1"}, {"status", "ok"}, {"handoff", "h x"}}},
        {"ostrel://oauth/Callback?state=s1", Kind::badCallback, {}},
        {"ostrel://oauth/callback?state=s1&state=s1", Kind::badCallback, {}},
        {"other://oauth/callback?state=s1", Kind::badCallback, {}},
        {"ostrel://meeting/callback?state=s1", Kind::badCallback, {}},
        {"ostrel://oauth/callback?status=denied", Kind::stateMismatch, {}},
        {"ostrel://oauth/callback?state=s1&status=denied", Kind::cancelled, {}},
        {"ostrel://oauth/callback", Kind::stateMismatch, {}},
        {"ostrel://oauth/callback?state=S1", Kind::stateMismatch, {}},
        {"callback?state=s1", Kind::badCallback, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.callback);
        QMap<QString, QString> table;
        const auto failure = failureOf([&] { table = OAuthSession::checkCallback(QUrl(QString::fromUtf8(c.callback)), QStringLiteral("s1")); });
        EXPECT_EQ(failure, c.failure);
        // When the check throws, the table is never assigned, so it is compared only for callbacks
        // that pass.
        if (!c.failure) {
            EXPECT_EQ(table, c.table);
        }
    }
}

TEST(OAuthSessionRun, OneRunAtATimeAndACancelFreesThePlaceAtOnce)
{
    Browsers browsers;
    OAuthSession session(browsers.factory());
    auto scenario = [&]() -> QCoro::Task<void> {
        // The first run waits in its browser.
        // Kept in a variable: the coroutine reads its captures through the closure while it waits.
        const auto firstRun = [&]() -> QCoro::Task<std::optional<Kind>> {
            try {
                co_await session.run(QUrl(QStringLiteral("https://example.test/a")), QStringLiteral("s1"));
            } catch (const OAuthSession::Failure &f) {
                co_return f.kind();
            }
            co_return std::nullopt;
        };
        // A QCoro task starts running when it is called, not when it is awaited, so the session is
        // already taken on the next line.
        auto first = firstRun();
        EXPECT_TRUE(session.isRunning());
        EXPECT_EQ(failureOf([&] { runTask(session.run(QUrl(QStringLiteral("https://example.test/b")), QStringLiteral("s2"))); }),
                  Kind::alreadyRunning);
        // Still one browser: the second run was refused before the factory was asked for another.
        EXPECT_EQ(browsers.made.size(), 1u);
        session.cancel();
        // Checked before the first run is awaited: the place must be free as soon as cancel
        // returns, not once the cancelled caller has resumed.
        EXPECT_FALSE(session.isRunning());
        EXPECT_EQ(co_await first, Kind::cancelled);
        // A new run starts at once, and answers with its callback.
        auto second = session.run(QUrl(QStringLiteral("https://example.test/c")), QStringLiteral("s3"));
        EXPECT_EQ(browsers.made.size(), 2u);
        // Fires only when control is back in the event loop, which is after the await below has
        // suspended. The state in the answer has to be the one this run was given.
        QTimer::singleShot(0, [&] { browsers.made[1]->done(QUrl(QStringLiteral("ostrel://oauth/callback?state=s3&status=ok")), nullptr); });
        const auto table = co_await second;
        EXPECT_EQ(table.value(QStringLiteral("status")), QStringLiteral("ok"));
        EXPECT_FALSE(session.isRunning());
    };
    runTask(scenario());
}

TEST(OAuthSessionRun, ABrowserThatDoesNotStartOrEndsEmptyIsABadCallback)
{
    Browsers browsers;
    browsers.starts = false;
    OAuthSession session(browsers.factory());
    EXPECT_EQ(failureOf([&] { runTask(session.run(QUrl(QStringLiteral("https://example.test/a")), QStringLiteral("s"))); }),
              Kind::badCallback);
    // A browser that failed to start must not keep the place taken; the same session is used again
    // below.
    EXPECT_FALSE(session.isRunning());

    browsers.starts = true;
    auto scenario = [&]() -> QCoro::Task<std::optional<Kind>> {
        // The last browser is looked up when the timer fires, by which time run has made the
        // second one. Looked up here, it would still be the one that did not start. The answer
        // carries neither an address nor an error.
        QTimer::singleShot(0, [&] { browsers.made.back()->done(std::nullopt, nullptr); });
        try {
            co_await session.run(QUrl(QStringLiteral("https://example.test/a")), QStringLiteral("s"));
        } catch (const OAuthSession::Failure &f) {
            co_return f.kind();
        }
        co_return std::nullopt;
    };
    EXPECT_EQ(runTask(scenario()), Kind::badCallback);
}

// A failed browser session and a callback of another attempt are errors in the log; the user's
// own cancel and a malformed callback write nothing.
TEST(OAuthSessionRun, FailuresAreLoggedAsErrors)
{
    // Qt takes the handler as a plain function pointer, so the lambda can capture nothing and has
    // to write to a static. It outlives the test, hence the clearing for a repeated run.
    static std::vector<std::pair<QtMsgType, QString>> lines;
    lines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &, const QString &message) { lines.emplace_back(type, message); });
    // Puts the earlier handler back on every way out, an exception included; otherwise messages of
    // later tests would still be collected here.
    struct Restore {
        QtMessageHandler handler;
        ~Restore() { qInstallMessageHandler(handler); }
    } restore{previous};

    struct Case {
        const char *name;
        std::function<void(FakeBrowser &)> answer;
        const char *outcome;
        // The full list of messages expected, in order. The browser error's own text, "no
        // network", must not appear in it.
        std::vector<std::pair<QtMsgType, QString>> logged;
    };
    const Case cases[] = {
        {"browser error", [](FakeBrowser &b) { b.done(std::nullopt, std::make_exception_ptr(std::runtime_error("no network"))); },
         "the browser's error", {{QtCriticalMsg, QStringLiteral("oauth session failed: <private>")}}},
        {"other attempt", [](FakeBrowser &b) { b.done(QUrl(QStringLiteral("ostrel://oauth/callback?state=other")), nullptr); },
         "state mismatch", {{QtCriticalMsg, QStringLiteral("oauth state mismatch \u2014 discarding callback")}}},
        {"closed by the user", [](FakeBrowser &b) { b.cancel(); }, "cancelled", {}},
        {"wrong host", [](FakeBrowser &b) { b.done(QUrl(QStringLiteral("ostrel://meeting/callback?state=s")), nullptr); },
         "bad callback", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        Browsers browsers;
        OAuthSession session(browsers.factory());
        auto scenario = [&]() -> QCoro::Task<std::string> {
            QTimer::singleShot(0, [&] { c.answer(*browsers.made.back()); });
            try {
                co_await session.run(QUrl(QStringLiteral("https://example.test/a")), QStringLiteral("s"));
            } catch (const OAuthSession::Failure &f) {
                // Only the kinds these cases can produce are named; for another one, at() throws
                // instead of returning a wrong name.
                const std::map<Kind, std::string> names{
                    {Kind::cancelled, "cancelled"}, {Kind::stateMismatch, "state mismatch"}, {Kind::badCallback, "bad callback"}};
                co_return names.at(f.kind());
            } catch (const std::runtime_error &) {
                // The browser's own exception comes out of run as it was thrown, not turned into a
                // Failure.
                co_return "the browser's error";
            }
            co_return "success";
        };
        EXPECT_EQ(runTask(scenario()), c.outcome);
        EXPECT_FALSE(session.isRunning());
        EXPECT_EQ(lines, c.logged);
    }
}

// The system browser: the program's URL handling hands the callback to the waiting attempt.
struct RecordingOpener final : UrlOpener {
    QList<QUrl> opened;
    bool open(const QUrl &url) override
    {
        opened << url;
        return true;
    }
};

TEST(SystemBrowserSession, TheRoutedCallbackEndsTheWaitingAttempt)
{
    // Shared, so the test can still read what was opened after the factory has passed the opener
    // on.
    auto opener = std::make_shared<RecordingOpener>();
    OAuthSession session([opener](const QUrl &url, OAuthBrowserCompletion done) -> std::unique_ptr<OAuthBrowserSession> {
        return std::make_unique<SystemBrowserSession>(url, std::move(done), opener);
    });
    // The result tells whether the address was a sign-in callback at all, not whether someone was
    // waiting for it.
    EXPECT_FALSE(SystemBrowserSession::deliverCallback(QUrl(QStringLiteral("ostrel://meeting/1"))));
    // Nobody waits: the address is this program's, and dropped.
    EXPECT_TRUE(SystemBrowserSession::deliverCallback(QUrl(QStringLiteral("ostrel://oauth/callback?state=x"))));
    auto scenario = [&]() -> QCoro::Task<QMap<QString, QString>> {
        // Delivered through a static call that names no session, as the program's URL handling
        // would do. The upper-case scheme and host must still reach the waiting attempt.
        QTimer::singleShot(0, [] { SystemBrowserSession::deliverCallback(QUrl(QStringLiteral("OSTREL://OAUTH/callback?state=s9&status=ok"))); });
        co_return co_await session.run(QUrl(QStringLiteral("https://example.test/authorize?state=s9")), QStringLiteral("s9"));
    };
    EXPECT_EQ(runTask(scenario()).value(QStringLiteral("status")), QStringLiteral("ok"));
    ASSERT_EQ(opener->opened.size(), 1);
    EXPECT_EQ(opener->opened[0].host(), QStringLiteral("example.test"));
}

TEST(OAuthSessionPrompt, AddsSelectAccountAsTheLastParameter)
{
    // Other parameters keep their order and encoding, while the prompt is taken out and put last.
    // Repeated prompts are merged with a space: "login" and "consent" become
    // "login%20consent%20select_account". A select_account that is already there is not added
    // again.
    const std::pair<const char *, const char *> cases[] = {
        {"https://p.test/auth", "https://p.test/auth?prompt=select_account"},
        {"https://p.test/auth?a=1&prompt=consent&b=2", "https://p.test/auth?a=1&b=2&prompt=consent%20select_account"},
        {"https://p.test/auth?prompt=login&prompt=consent", "https://p.test/auth?prompt=login%20consent%20select_account"},
        {"https://p.test/auth?prompt=select_account&x=%2F", "https://p.test/auth?x=%2F&prompt=select_account"},
        // A "+" in a query is a plus, not a space: part of its word, sent as %2B so that no reader
        // takes it for a space.
        {"https://p.test/auth?prompt=consent+login", "https://p.test/auth?prompt=consent%2Blogin%20select_account"},
        {"https://p.test/auth?prompt=a%2Bb%20c", "https://p.test/auth?prompt=a%2Bb%20c%20select_account"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(OAuthSession::withSelectAccountPrompt(QUrl(QString::fromUtf8(in))).toString(QUrl::FullyEncoded), QString::fromUtf8(out)) << in;
    // The bracket is never closed, so the address does not parse and has to come back unchanged.
    const QUrl broken(QStringLiteral("http://[::1"));
    EXPECT_EQ(OAuthSession::withSelectAccountPrompt(broken), broken);
}

} // namespace
} // namespace ostrel::test
