// Every form of URL the program can be handed, with the route it must take.

#include "Ostrel/Window/UrlRouter.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ostrel::app {
namespace {

using O = UrlRouter::Outcome;

// Each action writes a tagged string to `calls` as it runs, so one list comparison checks which
// actions ran, with what arguments and in what order. The flags are read when an action is called,
// not when the router is built, so a test may change them between two `route` calls.
struct Recorder {
    QStringList calls;
    bool blocks = false;
    bool confirm = true;
    bool resetTakes = false;
    bool oauthTakes = false;
    bool imageTaken = true;

    // Builds a fresh router for each call, so no waiting capture carries over from one `route` to
    // the next; only the flags and `calls` persist. The actions hold `this`, so the recorder must
    // outlive the router and stay where it is.
    UrlRouter router()
    {
        UrlRouter::Actions a;
        a.passwordReset = [this](const QUrl &url) {
            return resetTakes && (url.host() == QLatin1String("auth") || url.scheme() == QLatin1String("https"));
        };
        // Writes nothing to `calls`, so a claimed callback shows only in the outcome. The same
        // holds for `bearImport` below.
        a.oauthCallback = [this](const QUrl &url) { return oauthTakes && url.host() == QLatin1String("oauth"); };
        a.bearImport = [](const QUrl &url) { return url.host() == QLatin1String("import-bear"); };
        // The router's own check rather than a stub, so the help rows depend on the articles it
        // knows: `add-task` passes and `no-such-article` does not.
        a.helpRouteValid = UrlRouter::isHelpRoute;
        a.blocksEditing = [this] { return blocks; };
        // Answers before it returns, so `route` gives the final outcome here and not
        // `captureQueued`. The question is recorded before the answer is given, which puts
        // "confirm:" ahead of the "note:" or "image:" it leads to.
        a.confirmCapture = [this](const QString &summary, const std::function<void(bool)> &answer) {
            calls << QStringLiteral("confirm:") + summary;
            answer(confirm);
        };
        // A missing title is written as "-", so `image:a.png|-` means the link had no title, while
        // `image:a.png|Receipt` shows one passed on. The returned flag decides between
        // `captureImage` and `captureDeclined`.
        a.importSharedImage = [this](const QString &name, const std::optional<QString> &title) {
            calls << QStringLiteral("image:%1|%2").arg(name, title.value_or(QStringLiteral("-")));
            return imageTaken;
        };
        a.discardSharedImage = [this](const QString &name) { calls << QStringLiteral("discard:") + name; };
        a.captureNote = [this](const QString &text) { calls << QStringLiteral("note:") + text; };
        a.bringMainWindowForward = [this] { calls << QStringLiteral("forward"); };
        a.openRoute = [this](const QUrl &url) { calls << QStringLiteral("route:") + url.toString(QUrl::FullyEncoded); };
        return UrlRouter({QStringLiteral("ostrel")}, std::move(a));
    }
};

// An empty `calls` is a check too: no recorded action may have run, so a rejected link must not
// even bring the window forward.
struct Case {
    const char *url;
    O outcome;
    QStringList calls;
};

TEST(UrlRouter, EveryFormTakesItsRoute)
{
    const QString huge = QStringLiteral("ostrel://capture?text=") + QString(200000, QLatin1Char('a'));
    // The capture rows fix how the query is read: the first of two equal keys wins, an image goes
    // before text, an empty `image=` falls back to the text, blank text is declined without a
    // question, and broken escapes such as `100%zz%` stay as typed. `ostrel:meeting` has no `//`
    // and so no host, which makes it an unknown host rather than a meeting.
    const std::vector<Case> cases{
        {"ostrel://meeting/6f1c2b", O::openRoute, {"forward", "route:ostrel://meeting/6f1c2b"}},
        {"ostrel://note/abc-123", O::openRoute, {"forward", "route:ostrel://note/abc-123"}},
        {"OSTREL://note/abc", O::openRoute, {"forward", "route:ostrel://note/abc"}},
        {"ostrel://app/tasks/today", O::openRoute, {"forward", "route:ostrel://app/tasks/today"}},
        {"ostrel://app/capture", O::openRoute, {"forward", "route:ostrel://app/capture"}},
        {"ostrel://settings/vocabulary", O::openRoute, {"forward", "route:ostrel://settings/vocabulary"}},
        {"ostrel://help", O::openRoute, {"forward", "route:ostrel://help"}},
        {"ostrel://help/add-task#natural", O::openRoute, {"forward", "route:ostrel://help/add-task#natural"}},
        {"ostrel://app/archive", O::malformedTarget, {}},
        {"ostrel://app", O::malformedTarget, {}},
        {"ostrel://app/tasks/today/extra", O::malformedTarget, {}},
        {"ostrel://settings", O::malformedTarget, {}},
        {"ostrel://settings/security", O::malformedTarget, {}},
        {"ostrel://help/a/b", O::malformedTarget, {}},
        {"ostrel://help/..%2F..%2Fetc", O::malformedTarget, {}},
        // Hosts are compared exactly as written; only the scheme's letter case does not matter.
        {"ostrel://MEETING/abc", O::unknownHost, {}},
        {"ostrel://Note/abc", O::unknownHost, {}},
        {"ostrel://HELP/add-task", O::unknownHost, {}},
        {"ostrel://Capture?text=hello", O::unknownHost, {}},
        // A help address that names no article, pane or place leaves the window alone.
        {"ostrel://help/no-such-article", O::malformedTarget, {}},
        {"ostrel://help/add-task/", O::openRoute, {"forward", "route:ostrel://help/add-task/"}},
        {"ostrel://unknown/x?secret=1", O::unknownHost, {}},
        {"ostrel:meeting", O::unknownHost, {}},
        {"ostrel://auth/anything", O::authHost, {}},
        {"https://example.com/reset?token=x", O::foreignScheme, {}},
        {"file:///etc/passwd", O::foreignScheme, {}},
        {"javascript:alert(1)", O::foreignScheme, {}},
        {"ostrel://import-bear/success?request=1", O::bearImport, {}},
        {"ostrel://capture?text=first&text=second", O::captureText, {"confirm:first", "note:first"}},
        {"ostrel://capture?image=a.png&image=b.png&title=Receipt", O::captureImage, {"confirm:Receipt", "image:a.png|Receipt"}},
        {"ostrel://capture?image=a.png", O::captureImage, {"confirm:a.png", "image:a.png|-"}},
        {"ostrel://capture?image=&text=fallback", O::captureText, {"confirm:fallback", "note:fallback"}},
        {"ostrel://capture", O::captureDeclined, {}},
        {"ostrel://capture?text=%20%20%0A", O::captureDeclined, {}},
        {"ostrel://capture?text=100%zz%", O::captureText, {"confirm:100%zz%", "note:100%zz%"}},
        {"ostrel://capture?text=caf%C3%A9", O::captureText, {QStringLiteral("confirm:café"), QStringLiteral("note:café")}},
    };
    for (const auto &c : cases) {
        // A new recorder for each row, or the calls of earlier rows would show up in later
        // comparisons.
        Recorder r;
        const auto outcome = r.router().route(QString::fromUtf8(c.url));
        EXPECT_EQ(outcome, c.outcome) << c.url;
        EXPECT_EQ(r.calls, c.calls) << c.url;
    }
    Recorder r;
    EXPECT_EQ(r.router().route(huge), O::captureText);
    // Stops the test before the index below if the note was never captured. The two calls are the
    // question and then the note.
    ASSERT_EQ(r.calls.size(), 2);
    // The 5 is the length of the "note:" tag, so the whole text of 200000 letters must arrive
    // uncut.
    EXPECT_EQ(r.calls[1].size(), 200000 + 5);
}

TEST(UrlRouter, FlowsThatTheProgramStartedComeFirst)
{
    Recorder r;
    r.resetTakes = true;
    EXPECT_EQ(r.router().route(QStringLiteral("ostrel://auth/sign-in")), O::passwordReset);
    // A claimed reset link brings the window forward but opens no route.
    EXPECT_EQ(r.calls, QStringList{QStringLiteral("forward")});
    r.calls.clear();
    // The claim has to be asked for before the scheme is checked: unclaimed, an `https` address
    // ends as `foreignScheme`.
    EXPECT_EQ(r.router().route(QStringLiteral("https://web.example/reset?token=abc")), O::passwordReset);

    Recorder o;
    // The same address is tried before and after the claim is switched on, which shows that the
    // host `oauth` means nothing to the router by itself.
    EXPECT_EQ(o.router().route(QStringLiteral("ostrel://oauth/callback?code=1&state=2")), O::unknownHost);
    o.oauthTakes = true;
    EXPECT_EQ(o.router().route(QStringLiteral("ostrel://oauth/callback?code=1&state=2")), O::oauthCallback);
    EXPECT_TRUE(o.calls.isEmpty());
}

TEST(UrlRouter, CapturesThatWouldChangeDataAreAskedForOrBlocked)
{
    Recorder refused;
    refused.confirm = false;
    EXPECT_EQ(refused.router().route(QStringLiteral("ostrel://capture?text=hello")), O::captureDeclined);
    EXPECT_EQ(refused.calls, QStringList{QStringLiteral("confirm:hello")});

    // The intake refused the image (not in the inbox, not an image): nothing was captured.
    Recorder noImage;
    noImage.imageTaken = false;
    EXPECT_EQ(noImage.router().route(QStringLiteral("ostrel://capture?image=a.png")), O::captureDeclined);
    // The full list also shows that no "discard:" follows an import that was refused.
    EXPECT_EQ(noImage.calls, (QStringList{QStringLiteral("confirm:a.png"), QStringLiteral("image:a.png|-")}));

    Recorder blocked;
    blocked.blocks = true;
    EXPECT_EQ(blocked.router().route(QStringLiteral("ostrel://capture?text=hello")), O::captureDeclined);
    EXPECT_EQ(blocked.router().route(QStringLiteral("ostrel://capture?image=a.png")), O::captureDeclined);
    // The text link leaves no trace at all; the image link still gives up its copy, though no
    // question was asked.
    EXPECT_EQ(blocked.calls, QStringList{QStringLiteral("discard:a.png")}) << "nothing asked or captured";
}

// Links keep arriving while a question is open (the window's event loop reads the next message):
// they wait behind it, a bounded number of them, and are asked one at a time, never nested.
TEST(UrlRouter, AFloodOfCaptureLinksWaitsBehindOneQuestion)
{
    QStringList notes;
    // Answers are kept here instead of being given, so a question stays open until the test calls
    // its entry. The size is the number of questions asked so far, answered ones included.
    std::vector<std::function<void(bool)>> open;
    // Counts the `confirmCapture` calls now on the stack; `deepest` keeps the highest count. A
    // question asked from inside another would raise it to 2.
    int depth = 0;
    int deepest = 0;
    // The action below needs the router before it exists, so it goes through this pointer, which
    // must be set before the first link is routed.
    UrlRouter *routerPtr = nullptr;
    UrlRouter::Actions a;
    a.captureNote = [&](const QString &text) { notes << text; };
    a.confirmCapture = [&](const QString &, std::function<void(bool)> answer) {
        deepest = std::max(deepest, ++depth);
        open.push_back(std::move(answer));
        // What a modal question's own event loop did: deliver the next links from inside it.
        if (open.size() == 1 && depth < 50)
            for (int i = 0; i < 3; ++i)
                routerPtr->route(QStringLiteral("ostrel://capture?text=inner%1").arg(i));
        --depth;
    };
    UrlRouter router({QStringLiteral("ostrel")}, std::move(a));
    routerPtr = &router;

    // Queued rather than captured, because the question is still unanswered when `route` returns.
    // By then the three inner links have arrived as well.
    EXPECT_EQ(router.route(QStringLiteral("ostrel://capture?text=first")), O::captureQueued);
    EXPECT_EQ(deepest, 1);
    ASSERT_EQ(open.size(), 1u);
    std::vector<O> later;
    for (int i = 0; i < 5000; ++i)
        later.push_back(router.route(QStringLiteral("ostrel://capture?text=n%1").arg(i)));
    EXPECT_EQ(open.size(), 1u);
    EXPECT_EQ(router.waitingCaptures(), UrlRouter::kMaxWaitingCaptures);
    // The open question counts towards the limit. `first` and the three inner links take 4 places,
    // so with a limit of 16 another 12 of the 5000 fit and 4988 are dropped.
    EXPECT_EQ(std::count(later.begin(), later.end(), O::captureDropped), 5000 - (UrlRouter::kMaxWaitingCaptures - 4));

    // Each answer opens the next question; an answer given twice counts once.
    open.back()(true);
    // The front entry is the answer already used for `first`. Calling it again must neither add a
    // second note nor settle the question now open for `inner0`.
    open.front()(true);
    EXPECT_EQ(notes, QStringList{QStringLiteral("first")});
    ASSERT_EQ(open.size(), 2u);
    // Refuses `inner0`. The queue moves on after a no as it does after a yes, so `inner1` is asked
    // next.
    open.back()(false);
    ASSERT_EQ(open.size(), 3u);
    open.back()(true);
    EXPECT_EQ(notes, (QStringList{QStringLiteral("first"), QStringLiteral("inner1")}));
    while (router.waitingCaptures() > 0)
        open.back()(true);
    // As many captures as the limit were accepted and only `inner0` was refused, which leaves one
    // note fewer: 15 for a limit of 16. Dropped links never come back.
    EXPECT_EQ(notes.size(), UrlRouter::kMaxWaitingCaptures - 1);
    EXPECT_EQ(deepest, 1);
}

// Each place opened starts reading it. Links from any number of launches wait as one place (the
// last one asked for) until the next turn: 500 launches of 16 note links open at most one place
// per turn, never a read per link.
TEST(UrlRouter, AFloodOfPlaceLinksWaitsAsOnePlace)
{
    QStringList opened;
    int forwards = 0;
    // Stands in for the event loop: work handed to `later` stays here until the test runs it, so
    // the test decides when a turn happens.
    std::vector<std::function<void()>> turn;
    UrlRouter::Actions a;
    a.helpRouteValid = UrlRouter::isHelpRoute;
    a.bringMainWindowForward = [&] { ++forwards; };
    a.openRoute = [&](const QUrl &url) { opened << url.toString(); };
    a.later = [&](std::function<void()> work) { turn.push_back(std::move(work)); };
    UrlRouter router({QStringLiteral("ostrel")}, std::move(a));

    // Runs on across launches, so each link has its own number, n0 to n7999, and the place opened
    // tells which link won.
    int links = 0;
    for (int launch = 0; launch < 500; ++launch) {
        for (int i = 0; i < 16; ++i, ++links)
            EXPECT_EQ(router.route(QStringLiteral("ostrel://note/n%1").arg(links)), O::openRoute);
        EXPECT_TRUE(router.placeWaiting());
        // Later links must replace the waiting place without scheduling more work, even after the
        // 64 links of four launches.
        EXPECT_LE(turn.size(), 1u);
        // Every fourth launch, the event loop turns between launches.
        if (launch % 4 == 3) {
            // Empties the list before running it, so work scheduled meanwhile would wait for the
            // next turn and not disturb this loop.
            for (auto work : std::exchange(turn, {}))
                work();
            EXPECT_FALSE(router.placeWaiting());
        }
    }
    // 500 launches with a turn after every fourth give 125 turns, each opening one place. The
    // window comes forward once per turn too, not once per link.
    EXPECT_EQ(opened.size(), 125);
    EXPECT_EQ(forwards, 125);
    EXPECT_EQ(opened.back(), QStringLiteral("ostrel://note/n7999"));
    // The first turn comes after 4 launches of 16 links, n0 to n63, and the last of them is
    // opened.
    EXPECT_EQ(opened.front(), QStringLiteral("ostrel://note/n63"));

    // A page of the window waits the same way, and the last link asked for wins.
    router.route(QStringLiteral("ostrel://note/last-note"));
    router.route(QStringLiteral("ostrel://settings/vocabulary"));
    ASSERT_EQ(turn.size(), 1u);
    turn.front()();
    EXPECT_EQ(opened.back(), QStringLiteral("ostrel://settings/vocabulary"));
}

// A picture's capture that ends without a note (blocked, answered no, dropped past the queue)
// hands its inbox copy back; a taken one, or a text capture, discards nothing.
TEST(UrlRouter, AnImageCaptureThatEndsWithoutANoteDiscardsItsCopy)
{
    const QString image = QStringLiteral("ostrel://capture?image=a.png&title=T");
    Recorder cancelled;
    cancelled.confirm = false;
    EXPECT_EQ(cancelled.router().route(image), O::captureDeclined);
    // The question shows the title, but the discard must name the file, since that is what
    // identifies the copy.
    EXPECT_EQ(cancelled.calls, (QStringList{QStringLiteral("confirm:T"), QStringLiteral("discard:a.png")}));

    Recorder blocked;
    blocked.blocks = true;
    EXPECT_EQ(blocked.router().route(image), O::captureDeclined);
    EXPECT_EQ(blocked.router().route(QStringLiteral("ostrel://capture?text=hi")), O::captureDeclined);
    EXPECT_EQ(blocked.calls, QStringList{QStringLiteral("discard:a.png")});

    Recorder taken;
    EXPECT_EQ(taken.router().route(image), O::captureImage);
    EXPECT_EQ(taken.router().route(QStringLiteral("ostrel://capture?text=hi")), O::captureText);
    EXPECT_FALSE(taken.calls.join(QLatin1Char(' ')).contains(QStringLiteral("discard:")));

    QStringList discarded;
    std::vector<std::function<void(bool)>> open;
    UrlRouter::Actions a;
    a.importSharedImage = [](const QString &, const std::optional<QString> &) { return true; };
    a.discardSharedImage = [&](const QString &name) { discarded << name; };
    a.confirmCapture = [&](const QString &, std::function<void(bool)> answer) { open.push_back(std::move(answer)); };
    UrlRouter router({QStringLiteral("ostrel")}, std::move(a));
    // Nothing is answered in this loop, so the queue fills and the last two links find no place.
    for (int i = 0; i < UrlRouter::kMaxWaitingCaptures + 2; ++i)
        router.route(QStringLiteral("ostrel://capture?image=%1.png").arg(i));
    // Dropped pictures are discarded at once, while the first question is still open. The names
    // are fixed text, so this line also pins the limit at 16: `0.png` to `15.png` wait.
    EXPECT_EQ(discarded, (QStringList{QStringLiteral("16.png"), QStringLiteral("17.png")}));
    ASSERT_FALSE(open.empty());
    open.back()(false);
    ASSERT_FALSE(discarded.isEmpty());
    // Refusing the open question discards the picture it was about, the oldest one, and not one
    // still waiting.
    EXPECT_EQ(discarded.last(), QStringLiteral("0.png"));
}

TEST(UrlRouter, LogLinesCarryNoQueryOrFragment)
{
    EXPECT_EQ(UrlRouter::loggable(QUrl(QStringLiteral("ostrel://x/y?token=secret#frag"))), QStringLiteral("ostrel://x/y"));
    // The user name and password before the host are left out as well.
    EXPECT_EQ(UrlRouter::loggable(QUrl(QStringLiteral("ostrel://user:pw@x/y"))), QStringLiteral("ostrel://x/y"));

    // What the router logs is the address as it came, without what may carry a secret.
    const std::pair<const char *, const char *> cases[] = {
        {"ostrel://Capture?text=hello", "ostrel://Capture"},
        {"ostrel://HELP/add-task#top", "ostrel://HELP/add-task"},
        {"ostrel://user:pw@Unknown/x?secret=1", "ostrel://Unknown/x"},
        {"ostrel:meeting", "ostrel:meeting"},
    };
    // These go through the QString form, which keeps the host's letter case. A QUrl would turn
    // `Capture` into lower case and hide why the host was not recognized.
    for (const auto &[address, logged] : cases)
        EXPECT_EQ(UrlRouter::loggable(QString::fromLatin1(address)), QString::fromLatin1(logged)) << address;

    // Static because a Qt message handler is a plain function pointer, so the lambda below cannot
    // capture a local list. It outlives the test body, hence the `clear` for a repeated run.
    static QStringList lines;
    lines.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) { lines << message; });
    Recorder o;
    // An EXPECT and not an ASSERT: a failed ASSERT would return here and leave the handler
    // installed for the tests that follow.
    EXPECT_EQ(o.router().route(QStringLiteral("ostrel://Note/abc?token=1")), UrlRouter::Outcome::unknownHost);
    qInstallMessageHandler(previous);
    // Comparing the whole list requires exactly one message, with the host as written and the
    // token gone.
    EXPECT_EQ(lines, QStringList{QStringLiteral("Ignored an unknown ostrel:// host: ostrel://Note/abc")});
}

} // namespace
} // namespace ostrel::app
