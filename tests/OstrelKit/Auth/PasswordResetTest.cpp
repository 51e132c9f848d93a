/*
 * Checks which URLs the app takes as password links and how the reset flow reacts to them.
 * PasswordResetLink sorts a URL into sign-in, reset with a token, invalid, or no destination at
 * all, measured against the configured web address and the app's schemes. PasswordResetFlow feeds
 * links through handle(), moves to the matching step and guards the email and password forms. The
 * first test works through tables of URLs; the second keeps one flow object, so its later steps
 * build on the earlier ones.
 */
#include "OstrelKit/Auth/PasswordResetFlow.h"
#include "OstrelKit/Auth/PasswordResetLink.h"

#include <QtCore/QUrlQuery>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

using PasswordResetLink::Destination;
const QString kWeb = QStringLiteral("https://web.ostrel.test");
const QSet<QString> kSchemes{QStringLiteral("ostrel")};

std::optional<Destination> classify(const QString &url, const QString &web = kWeb)
{
    return PasswordResetLink::destination(QUrl(url), web, kSchemes);
}

// The two ways of refusing differ. nullopt means the URL is not one for the app, so it is left to
// others. Invalid means that it does point at the reset page but carries no usable token, which
// the user can be told about.
TEST(PasswordResetLink, ClassifiesLinks)
{
    const Destination signIn{Destination::Kind::SignIn, {}};
    const Destination invalid{Destination::Kind::Invalid, {}};
    const Destination abc{Destination::Kind::Reset, QStringLiteral("abc")};
    struct Case {
        QString url;
        std::optional<Destination> expected;
    };
    // For a reset link the scheme, host, port, user info and path are settled first: a mismatch
    // there gives nullopt even with a good token. Only then does the token count, and a missing,
    // empty, repeated or badly formed one gives Invalid. Percent escapes are decoded before the
    // check, so a%20b fails for its space. The length limit is inclusive: 4096 characters pass and
    // 4097 do not.
    const std::vector<Case> cases{
        {QStringLiteral("ostrel://auth/sign-in"), signIn},
        {QStringLiteral("ostrel://auth/sign-in?x=1"), std::nullopt},
        {QStringLiteral("ostrel://auth/sign-in#f"), std::nullopt},
        {QStringLiteral("ostrel://auth/sign-in/"), std::nullopt},
        {QStringLiteral("ostrel://me@auth/sign-in"), std::nullopt},
        {QStringLiteral("ostrel://auth:99/sign-in"), std::nullopt},
        {QStringLiteral("other://auth/sign-in"), std::nullopt},
        {QStringLiteral("https://web.ostrel.test/reset?token=abc"), abc},
        {QStringLiteral("https://web.ostrel.test/reset?token=abc&web=0&x=y"), abc},
        {QStringLiteral("https://web.ostrel.test/reset?token=abc&web=1"), std::nullopt},
        {QStringLiteral("http://web.ostrel.test/reset?token=abc"), std::nullopt},
        {QStringLiteral("https://evil.test/reset?token=abc"), std::nullopt},
        {QStringLiteral("https://web.ostrel.test:444/reset?token=abc"), std::nullopt},
        {QStringLiteral("https://u:p@web.ostrel.test/reset?token=abc"), std::nullopt},
        {QStringLiteral("https://web.ostrel.test/reset/?token=abc"), std::nullopt},
        {QStringLiteral("https://web.ostrel.test/reset?token="), invalid},
        {QStringLiteral("https://web.ostrel.test/reset"), invalid},
        {QStringLiteral("https://web.ostrel.test/reset?token=a&token=b"), invalid},
        {QStringLiteral("https://web.ostrel.test/reset?token=a+b"), invalid},
        {QStringLiteral("https://web.ostrel.test/reset?token=a%20b"), invalid},
        {QStringLiteral("https://web.ostrel.test/reset?token=%C3%A9"), invalid},
        {QStringLiteral("https://web.ostrel.test/reset?token=abc#frag"), invalid},
        {QStringLiteral("https://web.ostrel.test/reset?token=") + QString(4096, u'a'),
         Destination{Destination::Kind::Reset, QString(4096, u'a')}},
        {QStringLiteral("https://web.ostrel.test/reset?token=") + QString(4097, u'a'), invalid},
    };
    // The message shows only the first 80 characters, since two of the URLs carry a token of about
    // 4096.
    for (const auto &c : cases)
        EXPECT_EQ(classify(c.url), c.expected) << c.url.left(80).toStdString();
    // The configured address itself is plain http on a host that is not loopback, so even a
    // matching https link is refused.
    EXPECT_EQ(classify(QStringLiteral("https://web.ostrel.test/reset?token=abc"), QStringLiteral("http://web.ostrel.test")),
              std::nullopt);

    // A local service on loopback serves its reset page over plain http; nothing else does.
    const Destination local{Destination::Kind::Reset, QStringLiteral("abc")};
    struct LocalCase {
        QString base;
        QString url;
        std::optional<Destination> expected;
    };
    const std::vector<LocalCase> localCases{
        {QStringLiteral("http://127.0.0.1:4321"), QStringLiteral("http://127.0.0.1:4321/reset?token=abc"), local},
        {QStringLiteral("http://localhost:8080"), QStringLiteral("http://localhost:8080/reset?token=abc"), local},
        {QStringLiteral("http://[::1]:9000"), QStringLiteral("http://[::1]:9000/reset?token=abc"), local},
        {QStringLiteral("http://127.0.0.1:4321"), QStringLiteral("http://127.0.0.1:4322/reset?token=abc"), std::nullopt},
        {QStringLiteral("http://127.0.0.1:4321"), QStringLiteral("https://127.0.0.1:4321/reset?token=abc"), std::nullopt},
        {QStringLiteral("http://127.0.0.1:4321"), QStringLiteral("http://127.0.0.2:4321/reset?token=abc"), std::nullopt},
        {QStringLiteral("http://127.0.0.1:4321"), QStringLiteral("http://127.0.0.1:4321/reset?token=abc&web=1"), std::nullopt},
        {QStringLiteral("http://192.168.1.5:4321"), QStringLiteral("http://192.168.1.5:4321/reset?token=abc"), std::nullopt},
        {QStringLiteral("http://web.ostrel.test"), QStringLiteral("http://web.ostrel.test/reset?token=abc"), std::nullopt},
    };
    for (const auto &c : localCases)
        EXPECT_EQ(classify(c.url, c.base), c.expected) << c.url.toStdString();
}

TEST(PasswordResetFlow, GuardsItsFormsAndBuildsTheBrowserPage)
{
    PasswordResetFlow flow;
    // Spaces around the address are forgiven, but one inside it is not, and neither is a missing
    // @.
    flow.setEmail(QStringLiteral("  a@b.c "));
    EXPECT_TRUE(flow.canRequest());
    flow.setEmail(QStringLiteral("a @b.c"));
    EXPECT_FALSE(flow.canRequest());
    flow.setEmail(QStringLiteral("ab.c"));
    EXPECT_FALSE(flow.canRequest());

    // Both limits are inclusive, so 8 and 200 characters pass while 7 and 201 fail. The two fields
    // are kept equal here, which leaves the length as the only thing that can decide.
    for (const auto &[length, ok] : std::vector<std::pair<int, bool>>{{7, false}, {8, true}, {200, true}, {201, false}}) {
        flow.setPassword(QString(length, u'x'));
        flow.setConfirmation(QString(length, u'x'));
        EXPECT_EQ(flow.canSubmitPassword(), ok) << length;
    }
    // Both passwords have 9 characters and so pass the length rule; only the difference between
    // them blocks the form.
    flow.setPassword(QStringLiteral("password1"));
    flow.setConfirmation(QStringLiteral("password2"));
    EXPECT_FALSE(flow.canSubmitPassword());
    EXPECT_TRUE(flow.showsMismatch());

    // This link stores the token that browserResetURL uses below, so the order of these steps
    // matters.
    ASSERT_TRUE(flow.handle(QUrl(QStringLiteral("https://web.ostrel.test/reset?token=t.1-_")), kWeb, kSchemes));
    EXPECT_EQ(flow.step(), PasswordResetFlow::Step::Password);
    EXPECT_EQ(flow.password(), QString());   // cleared by the link
    const auto page = flow.browserResetURL(QStringLiteral("https://web.ostrel.test/app/"));
    ASSERT_TRUE(page);
    // The page sits at /reset on the host, not below the /app/ path of the address passed in. The
    // added web=1 is the mark that makes the link check return nullopt, which keeps the app from
    // catching the page that it has just sent to the browser.
    EXPECT_EQ(page->toString(), QStringLiteral("https://web.ostrel.test/reset?token=t.1-_&web=1"));
    // The page the browser opens is left to the browser if it comes back.
    EXPECT_FALSE(flow.handle(*page, kWeb, kSchemes));

    // It has the app's own scheme, but it is not the sign-in link, so handle() returns false and
    // leaves it for other code.
    EXPECT_FALSE(flow.handle(QUrl(QStringLiteral("ostrel://capture?text=x")), kWeb, kSchemes));
    EXPECT_TRUE(flow.handle(QUrl(QStringLiteral("ostrel://auth/sign-in")), kWeb, kSchemes));
    EXPECT_EQ(flow.step(), PasswordResetFlow::Step::SignIn);
    EXPECT_EQ(flow.title(), QStringLiteral("Sign in"));
    flow.dismiss();
    EXPECT_EQ(flow.step(), std::nullopt);
}

} // namespace
} // namespace ostrel::test
