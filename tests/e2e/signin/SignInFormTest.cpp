// The sign-in form against the stand-in: sign-up, confirmation, sign-in, provider sign-in with its
// invitation demand, and the rules of the form and its screen.

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/FieldChrome.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/Motion.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/SignIn/OnboardingAuthentication.h"
#include "Ostrel/SignIn/OnboardingAuthenticationForm.h"
#include "Ostrel/SignIn/OnboardingNavigation.h"
#include "Ostrel/SignIn/OnboardingStore.h"
#include "Ostrel/SignIn/PasswordResetView.h"
#include "Ostrel/SignIn/AuthenticationControls.h"
#include "Ostrel/SignIn/SignInFormView.h"
#include "OstrelKit/Auth/PasswordResetFlow.h"
#include "OstrelKit/Routes/APIRoutes.h"
#include "OstrelKit/Strings/Strings.h"
#include "Platform/WebAuth/SystemBrowserSession.h"
#include "tests/OstrelKit/Auth/AuthFakes.h"
#include "tests/e2e/auth/AuthFixture.h"
#include "tests/Views/Design/AppearanceRestore.h"
#include "tests/support/accessibility/AccessibilityWalk.h"
#include "tests/support/accessibility/AccessibilityBus.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QPainter>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <iostream>

namespace ostrel::test {
namespace {

using Form = OnboardingAuthenticationForm;
using Mode = Form::Mode;

// The browser, played by a program that fills in the stand-in's provider page (or cancels it).
class ProviderPageBrowser final : public UrlOpener {
public:
    ProviderPageBrowser(HttpTransfer &transfer) : m_transfer(transfer) {}
    QString email;
    bool deny = false;
    // A callback whose state is not the one handed out, as a page of someone else's would send.
    bool forgeState = false;
    QStringList handoffs;
    bool open(const QUrl &url) override
    {
        follow(url);
        return true;
    }

private:
    QCoro::Task<void> follow(QUrl url)
    {
        QUrlQuery query(url);
        if (deny)
            query.addQueryItem(QStringLiteral("deny"), QStringLiteral("1"));
        else
            query.addQueryItem(QStringLiteral("email"), email);
        url.setQuery(query);
        TransferRequest request;
        request.url = url;
        const TransferReply reply = co_await m_transfer.send(request);
        QUrl callback = QUrl::fromEncoded(reply.header("Location"));
        QUrlQuery back(callback);
        handoffs << back.queryItemValue(QStringLiteral("handoff"));
        if (forgeState) {
            back.removeAllQueryItems(QStringLiteral("state"));
            back.addQueryItem(QStringLiteral("state"), QStringLiteral("forged"));
            callback.setQuery(back);
        }
        SystemBrowserSession::deliverCallback(callback);
    }
    HttpTransfer &m_transfer;
};

class SignInForm : public AuthE2E {
protected:
    void SetUp() override
    {
        AuthE2E::SetUp();
        onboardingDefaults = std::make_unique<UserDefaults>(temp.file(QStringLiteral("onboarding.json")));
        onboarding = std::make_unique<OnboardingStore>(*onboardingDefaults, [this]() -> std::optional<QString> {
            if (!client->isSignedIn() || !client->accountUserID())
                return std::nullopt;
            return serverURL() + QLatin1Char('|') + *client->accountUserID();
        });
        browser = std::make_shared<ProviderPageBrowser>(*transferHandle);
    }

    void TearDown() override
    {
        // A mode switch starts a provider lookup; it ends before the client goes.
        QTest::qWait(300);
        AuthE2E::TearDown();
    }

    std::unique_ptr<Form> makeForm(Mode mode)
    {
        Form::Config config;
        config.mode = mode;
        config.now = clock;
        config.onSignedIn = [this] { ++signedIn; };
        auto opener = browser;
        config.browser = [opener](const QUrl &url, OAuthBrowserCompletion done) -> std::unique_ptr<OAuthBrowserSession> {
            return std::make_unique<SystemBrowserSession>(url, std::move(done), opener);
        };
        return std::make_unique<Form>(*client, resetFlow, *onboarding, std::move(config));
    }

    static void waitUntil(const std::function<bool()> &done)
    {
        ASSERT_TRUE(QTest::qWaitFor(done, 15000));
    }

    QString verifyLink(const QString &email)
    {
        const QString link = lastMail(email, QStringLiteral("verify")).value(QStringLiteral("link")).toString();
        secrets << queryValue(link, QStringLiteral("token"));
        return link;
    }

    std::unique_ptr<UserDefaults> onboardingDefaults;
    std::unique_ptr<OnboardingStore> onboarding;
    std::shared_ptr<ProviderPageBrowser> browser;
    PasswordResetFlow resetFlow;
    int signedIn = 0;
    // The form's clock, when a test sets one.
    std::function<Date()> clock;
};

// Too many wrong passwords: the time left counts down with the clock, and the message goes
// when the lock ends.
TEST_F(SignInForm, TheSignInLockCountsDownAndEnds)
{
    const QString email = QStringLiteral("locked@example.com");
    signUpAndIn(email, QStringLiteral("right password 1"));
    client->signOutLocally(std::nullopt);
    Date now(800000000);
    clock = [&] { return now; };
    auto form = makeForm(Mode::logIn);
    form->setEmail(email);
    for (int attempt = 0; attempt < 6 && !form->lockedOut(); ++attempt) {
        form->setPassword(QStringLiteral("wrong password %1").arg(attempt));
        form->submit();
        waitUntil([&] { return !form->working(); });
    }
    ASSERT_TRUE(form->lockedOut());
    // The stand-in locks for half a minute; its answer says how long is left.
    const auto secondsLeft = [&] {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Try again in (\\d+) seconds?\\.$")).match(form->errorMessage().value_or(QString()));
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    const int first = secondsLeft();
    ASSERT_GT(first, 12) << form->errorMessage().value_or(QString()).toStdString();
    now = now.addingSeconds(10);
    form->refreshLockout();
    EXPECT_EQ(secondsLeft(), first - 10);
    now = now.addingSeconds(first - 11);
    form->refreshLockout();
    EXPECT_TRUE(form->errorMessage()->endsWith(QStringLiteral("Try again in 1 second."))) << form->errorMessage()->toStdString();
    now = now.addingSeconds(1);
    form->refreshLockout();
    EXPECT_FALSE(form->lockedOut());
    EXPECT_FALSE(form->errorMessage());
}

TEST_F(SignInForm, CanSubmitFollowsTheModeAndItsFields)
{
    struct Case {
        const char *name;
        Mode mode;
        QString email, password, invite, displayName;
        bool terms, expected;
    };
    const Case cases[] = {
        {"7 characters", Mode::logIn, "a@b.c", "1234567", "", "", false, false},
        {"8 characters", Mode::logIn, "a@b.c", "12345678", "", "", false, true},
        {"7 perceived in 14 units", Mode::logIn, "a@b.c", QString::fromUtf8("e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301"), "", "", false, false},
        {"a lone space is an e-mail", Mode::logIn, " ", "12345678", "", "", false, true},
        {"empty e-mail", Mode::logIn, "", "12345678", "", "", false, false},
        {"sign-up complete", Mode::signUp, "a@b.c", "12345678", "CODE", "Ada", true, true},
        {"blank invite", Mode::signUp, "a@b.c", "12345678", " \n", "Ada", true, false},
        {"blank name", Mode::signUp, "a@b.c", "12345678", "CODE", "  ", true, false},
        {"terms unticked", Mode::signUp, "a@b.c", "12345678", "CODE", "Ada", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto f = makeForm(c.mode);
        f->setEmail(c.email);
        f->setPassword(c.password);
        f->setInviteCode(c.invite);
        f->setDisplayName(c.displayName);
        f->setAcceptedBetaTerms(c.terms);
        // Before its lookup the form requires an invitation code, as the stand-in does.
        ASSERT_TRUE(f->inviteCodeRequired());
        EXPECT_EQ(f->canSubmit(), c.expected);
    }
}

TEST_F(SignInForm, SignUpConfirmByMailedLinkThenSignIn)
{
    const QString email = QStringLiteral("grace@example.com");
    const QString password = QStringLiteral("correct horse battery");
    secrets << password;
    auto form = makeForm(Mode::signUp);
    form->appear();
    waitUntil([&] { return !form->checkingProviders(); });
    EXPECT_TRUE(form->providers().google);
    EXPECT_TRUE(form->inviteCodeRequired());
    form->setDisplayName(QStringLiteral("Grace Hopper"));
    form->setEmail(email);
    form->setPassword(password);
    form->setInviteCode(newInvite());
    EXPECT_FALSE(form->canSubmit());
    form->setAcceptedBetaTerms(true);
    form->submit();
    form->submit();   // a second press while the first runs sends nothing
    EXPECT_TRUE(form->working());
    waitUntil([&] { return !form->working(); });
    EXPECT_EQ(requestsTo(QStringLiteral("/api/auth/signup")), 1);
    EXPECT_EQ(form->pendingEmail(), email);
    EXPECT_TRUE(form->password().isEmpty());
    EXPECT_FALSE(form->errorMessage());
    EXPECT_EQ(signedIn, 0);

    // Back to sign in keeps the address; signing in before confirming comes back to the confirmation.
    form->backFromConfirmation();
    EXPECT_EQ(form->mode(), Mode::logIn);
    EXPECT_EQ(form->email(), email);
    EXPECT_TRUE(form->inviteCode().isEmpty());
    form->setPassword(password);
    form->submit();
    waitUntil([&] { return !form->working(); });
    EXPECT_EQ(form->pendingEmail(), email);
    EXPECT_FALSE(form->errorMessage());
    EXPECT_TRUE(form->password().isEmpty());

    // A resend mails a new link and says so.
    const int mailsBefore = int(service.mail(email).size());
    form->resendVerification();
    form->resendVerification();
    waitUntil([&] { return !form->resendWorking(); });
    EXPECT_EQ(form->infoMessage(), QStringLiteral("Sent. Check your inbox and spam folder."));
    EXPECT_EQ(int(service.mail(email).size()), mailsBefore + 1);
    {
        // A failed resend leaves only its error, and the log keeps what went wrong.
        static QStringList *logged = nullptr;
        QStringList said;
        logged = &said;
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
            if (logged && text.startsWith(QLatin1String("verification email failed")))
                logged->append(text);
        });
        service.injectFault("POST", QStringLiteral("/api/auth/verify/resend"), QJsonObject{{QStringLiteral("status"), 500}});
        form->resendVerification();
        EXPECT_FALSE(form->infoMessage());
        waitUntil([&] { return !form->resendWorking(); });
        qInstallMessageHandler(previous);
        logged = nullptr;
        EXPECT_TRUE(form->errorMessage());
        EXPECT_FALSE(form->infoMessage());
        ASSERT_EQ(said.size(), 1);
        EXPECT_GT(said.front().size(), QStringLiteral("verification email failed: ").size()) << said.front().toStdString();
        form->resendVerification();
        waitUntil([&] { return !form->resendWorking(); });
        EXPECT_FALSE(form->errorMessage());
        EXPECT_EQ(form->infoMessage(), QStringLiteral("Sent. Check your inbox and spam folder."));
    }

    const QUrl link(verifyLink(email));
    ASSERT_EQ(service.request("GET", link.path() + QStringLiteral("?") + link.query()).status, 200);
    form->backFromConfirmation();

    // A wrong password is said plainly; the right one signs in once and starts onboarding at 1.
    form->setPassword(QStringLiteral("wrong password!"));
    form->submit();
    waitUntil([&] { return !form->working(); });
    EXPECT_EQ(form->errorMessage(), QStringLiteral("Check your email and password, then try again."));
    EXPECT_EQ(form->feedbackTitle(), QStringLiteral("Couldn't sign in"));
    EXPECT_FALSE(form->hasFeedbackRetry());
    form->setPassword(password);
    form->submit();
    waitUntil([&] { return !form->working(); });
    rememberSessionSecrets();
    EXPECT_EQ(signedIn, 1);
    EXPECT_TRUE(client->isSignedIn());
    EXPECT_EQ(onboarding->storedStep(), 1);
    EXPECT_TRUE(form->password().isEmpty());
}

// Signing in as another account purges the keyring's items first. Without a default keyring
// (a new user's first desktop session) that still signs in; a locked keyring stops it and the
// form names the keyring instead of an unknown failure.
TEST_F(SignInForm, AnotherAccountSignsInWithoutADefaultKeyringAndALockedOneIsNamed)
{
    const QString email = QStringLiteral("second@example.com");
    const QString password = QStringLiteral("second password 1");
    signUpAndIn(email, password);
    signUpAndIn(QStringLiteral("first@example.com"), QStringLiteral("first password 1"));
    AuthClient::localDataCleanup() = []() -> QCoro::Task<void> {
        Keychain::deleteAll(Keychain::appService());
        co_return;
    };
    const auto restore = qScopeGuard([] { AuthClient::localDataCleanup() = []() -> QCoro::Task<void> { co_return; }; });
    const auto signInWith = [&](Keychain::State state) {
        auto keyring = std::make_shared<MemorySecretStore>();
        keyring->answer = state;
        keyring->items[{Keychain::appService(), QStringLiteral("note")}] = "body";
        Keychain::setStore(keyring);
        auto form = makeForm(Mode::logIn);
        form->setEmail(email);
        form->setPassword(password);
        form->submit();
        waitUntil([&] { return !form->working(); });
        EXPECT_EQ(form->feedbackTitle(), QStringLiteral("Couldn't sign in"));
        return std::make_pair(form->errorMessage(), keyring->items.size());
    };

    // Why this sign-in stopped and what to do, not the status line's word on what is kept.
    const auto [lockedMessage, lockedItems] = signInWith(Keychain::State::locked);
    EXPECT_EQ(lockedMessage, QStringLiteral("The keyring is locked, so Ostrel can't remove the previous account's items from it. "
                                            "Unlock the keyring, then restart Ostrel and sign in."));
    EXPECT_NE(lockedMessage, Strings::App::keyringLocked());
    EXPECT_EQ(lockedItems, 1u);
    EXPECT_EQ(signedIn, 0);
    EXPECT_FALSE(client->isSignedIn());

    const auto [missingMessage, missingItems] = signInWith(Keychain::State::missing);
    EXPECT_FALSE(missingMessage) << missingMessage.value_or(QString()).toStdString();
    EXPECT_EQ(missingItems, 0u);
    EXPECT_EQ(signedIn, 1);
    EXPECT_TRUE(client->isSignedIn());
}

TEST_F(SignInForm, ProviderSignInAsksForAnInviteAndCancelsQuietly)
{
    browser->email = QStringLiteral("linus@example.com");
    auto form = makeForm(Mode::logIn);
    form->startProviderSignIn(QStringLiteral("google"), std::nullopt);
    form->startProviderSignIn(QStringLiteral("microsoft"), std::nullopt);   // ignored while Google's runs
    EXPECT_EQ(form->ssoWorking(), QStringLiteral("google"));
    waitUntil([&] { return !form->ssoWorking(); });
    ASSERT_TRUE(form->pendingSSO());
    EXPECT_EQ(form->pendingSSO()->provider, QStringLiteral("google"));
    EXPECT_FALSE(form->errorMessage());
    EXPECT_FALSE(form->showsProviderButtons());

    // A code the service refuses keeps the view with its message and no retry.
    form->startProviderSignIn(QStringLiteral("google"), QStringLiteral("NOT-A-CODE"));
    waitUntil([&] { return !form->ssoWorking(); });
    ASSERT_TRUE(form->pendingSSO());
    EXPECT_EQ(form->errorMessage(), QStringLiteral("Ostrel is invite-only. Enter your invite code to finish setting up this account."));
    EXPECT_EQ(form->feedbackTitle(), QStringLiteral("Check your invite code"));
    EXPECT_FALSE(form->hasFeedbackRetry());

    const QString code = newInvite();
    form->setSsoInviteCode(code);
    form->startProviderSignIn(QStringLiteral("google"), code);
    waitUntil([&] { return !form->ssoWorking(); });
    rememberSessionSecrets();
    EXPECT_FALSE(form->pendingSSO());
    EXPECT_EQ(signedIn, 1);
    EXPECT_TRUE(client->isSignedIn());
    EXPECT_EQ(onboarding->storedStep(), 1);

    // Denied at the provider: no message, the buttons come back.
    client->signOutLocally(std::nullopt);
    browser->deny = true;
    auto again = makeForm(Mode::logIn);
    again->startProviderSignIn(QStringLiteral("microsoft"), std::nullopt);
    waitUntil([&] { return !again->ssoWorking(); });
    EXPECT_FALSE(again->errorMessage());
    EXPECT_FALSE(again->pendingSSO());
    EXPECT_EQ(signedIn, 1);
}

// A provider attempt the service refuses ends with the provider-named message, and the log keeps
// the failure as an error.
TEST_F(SignInForm, ARefusedProviderAttemptIsLoggedAsAnError)
{
    struct Line {
        QtMsgType type;
        QString text;
    };
    static std::vector<Line> *logged = nullptr;
    std::vector<Line> lines;
    logged = &lines;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (logged && text.startsWith(QLatin1String("provider sign-in failed")))
            logged->push_back({type, text});
    });
    service.injectFault("POST", QStringLiteral("/api/auth/oauth/google/start"), QJsonObject{{QStringLiteral("status"), 500}});
    auto form = makeForm(Mode::logIn);
    form->startProviderSignIn(QStringLiteral("google"), std::nullopt);
    waitUntil([&] { return !form->ssoWorking(); });
    qInstallMessageHandler(previous);
    logged = nullptr;
    ASSERT_TRUE(form->errorMessage());
    EXPECT_FALSE(form->pendingSSO());
    EXPECT_EQ(form->feedbackTitle(), QStringLiteral("Couldn't sign in with Google"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines.front().type, QtCriticalMsg) << lines.front().text.toStdString();
    EXPECT_GT(lines.front().text.size(), QStringLiteral("provider sign-in failed: ").size()) << lines.front().text.toStdString();
}

// A failed lookup of the offered providers is an error in the log, once per failed run: a run
// that a mode switch overtook logs nothing.
TEST_F(SignInForm, AFailedProviderLookupIsLoggedOnceAsAnError)
{
    static std::vector<QtMsgType> *logged = nullptr;
    std::vector<QtMsgType> lines;
    logged = &lines;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (logged && text.contains(QLatin1String("Sign-in provider lookup failed")))
            logged->push_back(type);
    });
    service.injectFault("GET", APIRoutes::authOAuthProviders, QJsonObject{{QStringLiteral("status"), 500}}, 2);
    auto form = makeForm(Mode::logIn);
    form->appear();
    form->switchMode();
    waitUntil([&] { return !form->checkingProviders(); });
    QTest::qWait(100);
    qInstallMessageHandler(previous);
    logged = nullptr;
    EXPECT_TRUE(form->providerLookupFailed());
    EXPECT_FALSE(form->showsProviderButtons());
    EXPECT_EQ(lines, std::vector<QtMsgType>{QtCriticalMsg});
}

TEST_F(SignInForm, AForgedProviderCallbackSignsNobodyInAndAFreshAttemptStillWorks)
{
    browser->email = QStringLiteral("grace@example.com");
    browser->forgeState = true;
    auto form = makeForm(Mode::signUp);
    const QString code = newInvite();
    form->startProviderSignIn(QStringLiteral("google"), code);
    waitUntil([&] { return !form->ssoWorking(); });
    secrets << browser->handoffs;
    EXPECT_FALSE(client->isSignedIn());
    EXPECT_EQ(signedIn, 0);
    EXPECT_TRUE(form->errorMessage());
    EXPECT_FALSE(form->pendingSSO());

    browser->forgeState = false;
    form->startProviderSignIn(QStringLiteral("google"), code);
    waitUntil([&] { return !form->ssoWorking(); });
    secrets << browser->handoffs;
    rememberSessionSecrets();
    EXPECT_TRUE(client->isSignedIn());
    EXPECT_EQ(signedIn, 1);
    EXPECT_EQ(client->accountEmail(), QStringLiteral("grace@example.com"));
}

TEST_F(SignInForm, AProviderAttemptGivenUpInTheWindowEndsWithoutAMessage)
{
    // A browser that never comes back: the user closed the tab.
    struct SilentBrowser final : UrlOpener {
        int opened = 0;
        bool open(const QUrl &) override
        {
            ++opened;
            return true;
        }
    };
    auto silent = std::make_shared<SilentBrowser>();
    Form::Config config;
    config.browser = [silent](const QUrl &url, OAuthBrowserCompletion done) -> std::unique_ptr<OAuthBrowserSession> {
        return std::make_unique<SystemBrowserSession>(url, std::move(done), silent);
    };
    Form form(*client, resetFlow, *onboarding, std::move(config));
    // Given up while the browser waits.
    form.startProviderSignIn(QStringLiteral("google"), std::nullopt);
    waitUntil([&] { return silent->opened == 1; });
    ASSERT_TRUE(form.ssoWorking());
    form.cancelProviderSignIn();
    waitUntil([&] { return !form.ssoWorking(); });
    EXPECT_FALSE(form.errorMessage());
    // Given up before the service even handed out the address: no browser opens, nothing waits.
    form.startProviderSignIn(QStringLiteral("microsoft"), std::nullopt);
    form.cancelProviderSignIn();
    waitUntil([&] { return !form.ssoWorking(); });
    EXPECT_EQ(silent->opened, 1);
    EXPECT_FALSE(form.errorMessage());
}

TEST_F(SignInForm, SwitchingModeResetsWhatItShouldAndKeepsTheRest)
{
    auto form = makeForm(Mode::signUp);
    form->setEmail(QStringLiteral("a@b.c"));
    form->setDisplayName(QStringLiteral("Ada"));
    form->setInviteCode(QStringLiteral("CODE"));
    form->setPassword(QStringLiteral("12345678"));
    form->setAcceptedBetaTerms(true);
    form->toggleReveal();
    form->setFocused(Form::LoginField::password);
    QSignalSpy focusAsked(form.get(), &Form::focusRequested);
    form->switchMode();
    EXPECT_FALSE(form->focused()) << "a switch leaves no field focused";
    form->switchMode();
    EXPECT_FALSE(form->focused());
    EXPECT_EQ(focusAsked.count(), 0) << "nor asks for one";
    EXPECT_EQ(form->mode(), Mode::signUp);
    EXPECT_TRUE(form->password().isEmpty());
    EXPECT_FALSE(form->acceptedBetaTerms());
    EXPECT_FALSE(form->passwordVisible());
    EXPECT_EQ(form->email(), QStringLiteral("a@b.c"));
    EXPECT_EQ(form->displayName(), QStringLiteral("Ada"));
    EXPECT_EQ(form->inviteCode(), QStringLiteral("CODE"));
    EXPECT_FALSE(form->isLastUsed(AuthClient::SignInMethod::Password));
    waitUntil([&] { return !form->checkingProviders(); });
    form->openPasswordRecovery();
    EXPECT_EQ(resetFlow.step(), PasswordResetFlow::Step::Request);
    EXPECT_EQ(resetFlow.email(), QStringLiteral("a@b.c"));
}

TEST(OnboardingStore, StepsPerAccountClampedAndOnlyForTheSignedInOne)
{
    TempFolder temp;
    UserDefaults defaults(temp.file(QStringLiteral("d.json")));
    std::optional<QString> account;
    OnboardingStore store(defaults, [&] { return account; });
    store.beginIfNeeded();
    store.saveStep(3, QStringLiteral("s|u1"));
    EXPECT_EQ(store.revision(), 0);
    EXPECT_FALSE(store.storedStep());
    account = QStringLiteral("s|u1");
    store.beginIfNeeded();
    EXPECT_EQ(store.storedStep(), 1);
    for (const auto &[saved, stored] : {std::pair{0, 1}, {9, 6}, {3, 3}}) {
        store.saveStep(saved, QStringLiteral("s|u1"));
        EXPECT_EQ(store.storedStep(), stored);
    }
    store.saveStep(5, QStringLiteral("s|u2"));
    EXPECT_EQ(store.storedStep(), 3);
    store.saveStep(6, QStringLiteral("s|u1"));
    const auto revision = store.revision();
    store.beginIfNeeded();
    EXPECT_EQ(store.storedStep(), 6);
    EXPECT_EQ(store.revision(), revision + 1);
    EXPECT_EQ(OnboardingStore::progressKey(QStringLiteral("s|u1")), QStringLiteral("onboarding.v1.c3x1MQ=="));
    account = QStringLiteral("t|u1");
    EXPECT_FALSE(store.storedStep());
}

TEST(OnboardingAuthenticationMode, OpeningMode)
{
    using S = OnboardingAuthentication;
    EXPECT_EQ(S::openingMode(true, true, true, false), Mode::logIn);
    EXPECT_EQ(S::openingMode(false, true, false, true), Mode::signUp);
    EXPECT_EQ(S::openingMode(false, false, true, false), Mode::logIn);
    EXPECT_EQ(S::openingMode(false, std::nullopt, true, true), Mode::signUp);
    EXPECT_EQ(S::openingMode(false, std::nullopt, false, true), Mode::logIn);
    EXPECT_EQ(S::openingMode(false, std::nullopt, false, false), Mode::signUp);
}

// The shown one of the controls of that name (each mode has its own switch link), else the first.
template <typename T> T *named(QWidget &root, const char *name)
{
    const QList<T *> all = root.findChildren<T *>(QString::fromLatin1(name));
    EXPECT_FALSE(all.isEmpty()) << name;
    for (T *found : all)
        if (found->isVisible())
            return found;
    return all.value(0);
}

// A reset link opened while the sign-in form shows: a person types the new password straight
// away, and presses Return on "Password updated" to be back at sign-in with the address filled.
TEST_F(SignInForm, AResetByLinkIsDoneWithTheKeyboardAndReturnsToSignInWithTheAddress)
{
    // An account made elsewhere: this computer has never seen its address.
    const QString email = QStringLiteral("forgetful@example.com");
    secrets << QStringLiteral("first password 1");
    runTask(client->signup(email, QStringLiteral("first password 1"), newInvite(), QStringLiteral("Ada Lovelace"),
                           QString::fromLatin1(Form::kTermsVersion)));
    const QString verify = verifyLink(email);
    ASSERT_EQ(service.request("GET", QUrl(verify).path() + QStringLiteral("?") + QUrl(verify).query()).status, 200);
    client->signOutLocally(std::nullopt);
    OnboardingAuthentication screen(*client, resetFlow, *onboarding, {});
    screen.resize(600, 900);
    screen.show();
    QApplication::setActiveWindow(&screen);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    runTask(client->requestPasswordReset(email));
    const QString link = lastMail(email, QStringLiteral("password_reset")).value(QStringLiteral("link")).toString();
    secrets << queryValue(link, QStringLiteral("token"));
    ASSERT_TRUE(resetFlow.handle(QUrl(link), service.baseUrl().toString(), {QStringLiteral("ostrel")}));
    runTask(resetFlow.identify(*client));
    ASSERT_EQ(resetFlow.step(), PasswordResetFlow::Step::Password);
    const auto typeInFocus = [](const QString &keys) {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        if (!keys.isEmpty())
            QTest::keyClicks(focus, keys);
        QTest::keyClick(focus, Qt::Key_Return);
    };
    waitUntil([&] { return QApplication::focusWidget() == screen.findChild<QLineEdit *>(QStringLiteral("onboarding.reset.password")); });
    const QString next = QStringLiteral("second password 2");
    secrets << next;
    ASSERT_NO_FATAL_FAILURE(typeInFocus(next));
    ASSERT_NO_FATAL_FAILURE(typeInFocus(next));
    waitUntil([&] { return resetFlow.step() == PasswordResetFlow::Step::Success; });
    ASSERT_NO_FATAL_FAILURE(typeInFocus(QString()));
    EXPECT_FALSE(resetFlow.step());
    auto *emailField = screen.findChild<QLineEdit *>(QStringLiteral("onboarding.auth.email"));
    ASSERT_TRUE(emailField);
    EXPECT_EQ(emailField->text(), email);
}

// What a keyboard and a screen reader meet before signing in: each page walked (every control
// named, a real control, reachable by Tab), and the way between them taken with Return on the
// focused link buttons alone.
TEST_F(SignInForm, EverySignedOutPageReadsAndIsCrossedWithTheKeyboard)
{
    client->signOutLocally(std::nullopt);
    OnboardingAuthentication screen(*client, resetFlow, *onboarding, {});
    screen.resize(600, 900);
    screen.show();
    QApplication::setActiveWindow(&screen);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    QTest::qWait(300);
    const auto walked = [&](const QString &page) {
        QTest::qWait(200);
        const AccessibleWalk walk = walkAccessibility(page, &screen);
        std::cout << "a11y-counts: " << walk.counts().toStdString() << std::endl;
        EXPECT_TRUE(walk.clean()) << walk.describe().toStdString() << "\n" << accessibleOutline(&screen).toStdString();
    };
    const auto titleShows = [&](const QString &text) {
        for (QLabel *label : screen.findChildren<QLabel *>())
            if (label->isVisible() && label->text() == text)
                return true;
        return false;
    };
    // Tab (Shift+Tab when `backward`; at most 30 times) to the shown control of that object name,
    // then Return on it.
    const auto returnOn = [&](const char *name, bool backward = false) {
        QStringList path;
        for (int i = 0; i < 30; ++i) {
            QWidget *focus = QApplication::focusWidget();
            path << (focus ? focus->objectName() : QStringLiteral("(nothing)"));
            if (focus && focus->objectName() == QLatin1String(name))
                break;
            QTest::keyClick(focus ? focus : &screen, backward ? Qt::Key_Backtab : Qt::Key_Tab);
        }
        QWidget *focus = QApplication::focusWidget();
        ASSERT_TRUE(focus && focus->objectName() == QLatin1String(name))
            << "Tab never reached " << name << ": " << path.join(QStringLiteral(", ")).toStdString();
        QTest::keyClick(focus, Qt::Key_Return);
        QTest::qWait(300);
    };

    waitUntil([&] { return titleShows(QStringLiteral("Sign in to Ostrel")); });
    walked(QStringLiteral("Sign in"));
    // Up from the e-mail to the link in the header.
    ASSERT_NO_FATAL_FAILURE(returnOn("onboarding.auth.switchMode", true));
    waitUntil([&] { return titleShows(QStringLiteral("Create an account")); });
    walked(QStringLiteral("Sign up"));
    ASSERT_NO_FATAL_FAILURE(returnOn("onboarding.auth.switchMode", true));
    waitUntil([&] { return titleShows(QStringLiteral("Sign in to Ostrel")); });

    // The reset: its request, "Check your inbox", and back to sign in.
    ASSERT_NO_FATAL_FAILURE(returnOn("onboarding.auth.forgotPassword"));
    waitUntil([&] { return resetFlow.step() == PasswordResetFlow::Step::Request; });
    walked(QStringLiteral("Reset: request"));
    QWidget *field = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<QLineEdit *>(field)) << "the request page does not start in its field";
    QTest::keyClicks(field, QStringLiteral("someone@example.com"));
    QTest::keyClick(field, Qt::Key_Return);
    waitUntil([&] { return resetFlow.step() == PasswordResetFlow::Step::Inbox; });
    walked(QStringLiteral("Reset: check your inbox"));
    ASSERT_NO_FATAL_FAILURE(returnOn("onboarding.reset.backToSignIn"));
    waitUntil([&] { return !resetFlow.step() && titleShows(QStringLiteral("Sign in to Ostrel")); });
}

// On the sign-up page Tab goes round every control of the page, the header's "Sign in" and the
// provider buttons included, and Shift+Tab goes round the same ones the other way.
TEST_F(SignInForm, TheSignUpPagesTabCycleHoldsEveryControl)
{
    client->signOutLocally(std::nullopt);
    OnboardingAuthentication screen(*client, resetFlow, *onboarding, {});
    screen.resize(600, 900);
    screen.show();
    QApplication::setActiveWindow(&screen);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    auto *name = screen.findChild<QLineEdit *>(QStringLiteral("onboarding.auth.name"));
    ASSERT_TRUE(name);
    if (!name->isVisible())
        named<QPushButton>(screen, "onboarding.auth.switchMode")->click();
    auto *google = screen.findChild<QPushButton *>(QStringLiteral("onboarding.auth.google"));
    ASSERT_TRUE(google);
    // The provider buttons show once the service said which it offers.
    waitUntil([&] { return name->isVisible() && google->isVisible(); });
    name->setFocus(Qt::TabFocusReason);
    const auto round = [&](Qt::Key key) {
        QStringList path;
        for (int i = 0; i < 40; ++i) {
            QWidget *focus = QApplication::focusWidget();
            const QString name = focus ? focus->objectName() : QStringLiteral("(nothing)");
            if (!path.isEmpty() && name == path.front())
                break;
            path << name;
            QTest::keyClick(focus ? focus : &screen, key);
        }
        return path;
    };
    const QStringList forward = round(Qt::Key_Tab);
    for (const char *name : {"onboarding.auth.switchMode", "onboarding.auth.google", "onboarding.auth.name", "onboarding.auth.email",
                             "onboarding.auth.password", "onboarding.auth.invite", "onboarding.auth.agreement",
                             "onboarding.auth.agreementLinks"})
        EXPECT_TRUE(forward.contains(QLatin1String(name))) << name << " is not in " << forward.join(QStringLiteral(", ")).toStdString();
    QStringList backward = round(Qt::Key_Backtab);
    std::reverse(backward.begin() + 1, backward.end());
    EXPECT_EQ(backward, forward);
}

// Return on the link that switches between signing up and signing in: the keyboard goes on to the
// page's first field without coming back to the link on the way (each return was heard).
// The mode switch's prompt is secondary text beside the accent link, in both of its places.
TEST_F(SignInForm, TheModeSwitchsPromptIsSecondaryText)
{
    auto form = makeForm(Mode::logIn);
    SignInFormView view(*form);
    view.resize(700, 1000);
    view.show();
    waitUntil([&] { return !form->checkingProviders(); });
    for (const char *prompt : {"New to Ostrel?", "Already have an account?"}) {
        SCOPED_TRACE(prompt);
        auto *link = named<QPushButton>(view, "onboarding.auth.switchMode");
        ASSERT_TRUE(link);
        QLabel *shown = link->parentWidget()->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->text(), QString::fromUtf8(prompt));
        EXPECT_EQ(shown->palette().color(QPalette::WindowText), ContrastForeground::color(shown, false));
        EXPECT_NE(shown->palette().color(QPalette::WindowText), SystemColors::color(SystemColor::label, Environment::appearance(shown)));
        form->switchMode();
        QApplication::processEvents();
    }
}

// The reveal symbol is drawn at 12 in the contrast foreground, and the envelope views explain in
// secondary body text; both follow a change of appearance while the form shows.
TEST_F(SignInForm, TheRevealSymbolAndTheEnvelopeTextsTakeTheirSizeAndColours)
{
    AppearanceMonitor::shared().setOverride(Appearance::light());
    auto form = makeForm(Mode::logIn);
    SignInFormView view(*form);
    view.resize(700, 1000);
    view.show();
    waitUntil([&] { return !form->checkingProviders(); });
    auto *reveal = named<QPushButton>(view, "onboarding.auth.reveal");
    ASSERT_TRUE(reveal);
    EXPECT_EQ(reveal->iconSize(), QSize(12, 12));
    for (const Appearance appearance : {Appearance::light(), Appearance::darkAppearance()}) {
        SCOPED_TRACE(appearance.dark ? "dark" : "light");
        AppearanceMonitor::shared().setOverride(appearance);
        QApplication::processEvents();
        // The button's symbol is the eye drawn at 12 in the contrast foreground, nothing else.
        const QImage shown = reveal->icon().pixmap(QSize(12, 12)).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage wanted = Icons::pixmap(QStringLiteral("eye"), 12, ContrastForeground::color(reveal, true)).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(shown, wanted);
        auto *explanation = named<QLabel>(view, "onboarding.auth.confirmText");
        ASSERT_TRUE(explanation);
        EXPECT_EQ(explanation->palette().color(QPalette::WindowText), ContrastForeground::color(explanation, false));
        EXPECT_NE(explanation->palette().color(QPalette::WindowText), SystemColors::color(SystemColor::label, appearance));
        EXPECT_DOUBLE_EQ(explanation->font().pointSizeF(),
                         Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)).pointSizeF());
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// The envelope of the invitation and confirmation views is the accent token: the accent colour,
// and the label colour in high contrast, where an accent may not stand out enough.
TEST_F(SignInForm, TheEnvelopeTakesTheAccentTokenInEveryAppearance)
{
    auto form = makeForm(Mode::logIn);
    SignInFormView view(*form);
    view.resize(700, 1000);
    view.show();
    waitUntil([&] { return !form->checkingProviders(); });
    for (const Appearance appearance : {Appearance::light(), Appearance::darkAppearance(), Appearance::named(false, true), Appearance::named(true, true)}) {
        SCOPED_TRACE(appearance.name().toStdString());
        AppearanceMonitor::shared().setOverride(appearance);
        QApplication::processEvents();
        for (const char *name : {"onboarding.auth.inviteView", "onboarding.auth.confirmView"}) {
            QWidget *envelopeView = named<QWidget>(view, name);
            ASSERT_TRUE(envelopeView) << name;
            QLabel *icon = nullptr;
            for (QLabel *l : envelopeView->findChildren<QLabel *>())
                if (!icon && !l->pixmap().isNull())
                    icon = l;
            ASSERT_TRUE(icon) << name;
            const QImage shown = icon->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
            const QColor token = AppPrimaryColor::shared().accentColor().resolve(appearance);
            const QImage wanted = Icons::pixmap(QStringLiteral("envelope.badge"), 16, token).toImage().convertToFormat(QImage::Format_ARGB32);
            EXPECT_EQ(shown, wanted) << name;
        }
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// The lines beside "or" are drawn in the separator colour of the appearance shown, also after
// the appearance changed while the form shows.
TEST_F(SignInForm, TheOrDividerFollowsTheAppearance)
{
    AppearanceMonitor::shared().setOverride(Appearance::light());
    auto form = makeForm(Mode::logIn);
    SignInFormView view(*form);
    view.resize(700, 1000);
    view.show();
    waitUntil([&] { return !form->checkingProviders(); });
    const QList<QWidget *> lines = view.findChildren<QWidget *>(QStringLiteral("onboarding.auth.orLine"));
    ASSERT_EQ(lines.size(), 2);
    auto *word = view.findChild<QLabel *>(QStringLiteral("onboarding.auth.orWord"));
    ASSERT_TRUE(word);
    for (const Appearance appearance : {Appearance::light(), Appearance::darkAppearance(), Appearance::light()}) {
        SCOPED_TRACE(appearance.dark ? "dark" : "light");
        AppearanceMonitor::shared().setOverride(appearance);
        QApplication::processEvents();
        // "or" is secondary text: the contrast foreground, not the label colour.
        EXPECT_EQ(word->palette().color(QPalette::WindowText), ContrastForeground::color(word, false));
        EXPECT_NE(word->palette().color(QPalette::WindowText), SystemColors::color(SystemColor::label, appearance));
        for (QWidget *line : lines) {
            QImage shot(line->size(), QImage::Format_ARGB32_Premultiplied);
            shot.fill(Qt::transparent);
            line->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
            const QColor drawn = shot.pixelColor(shot.width() / 2, 0);
            const QColor wanted = SystemColors::color(SystemColor::separator, appearance);
            EXPECT_NEAR(drawn.redF(), wanted.redF(), 0.02);
            EXPECT_NEAR(drawn.greenF(), wanted.greenF(), 0.02);
            EXPECT_NEAR(drawn.blueF(), wanted.blueF(), 0.02);
            EXPECT_NEAR(drawn.alphaF(), wanted.alphaF(), 0.02);
        }
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// The notice box is in the orange of the appearance shown, its symbol and text alike, and follows
// a switch of appearance.
TEST_F(SignInForm, TheNoticeFollowsTheAppearance)
{
    AppearanceMonitor::shared().setOverride(Appearance::light());
    Form::Config config;
    config.mode = Mode::logIn;
    config.notice = QStringLiteral("You were signed out.");
    Form form(*client, resetFlow, *onboarding, std::move(config));
    SignInFormView view(form);
    view.resize(700, 1000);
    view.show();
    auto *notice = view.findChild<QWidget *>(QStringLiteral("onboarding.auth.notice"));
    ASSERT_TRUE(notice && notice->isVisible());
    QLabel *text = nullptr;
    QLabel *symbol = nullptr;
    for (QLabel *label : notice->findChildren<QLabel *>())
        (label->pixmap().isNull() ? text : symbol) = label;
    ASSERT_TRUE(text && symbol);
    ASSERT_EQ(text->text(), QStringLiteral("You were signed out."));
    for (const Appearance appearance : {Appearance::light(), Appearance::darkAppearance(), Appearance::light()}) {
        SCOPED_TRACE(appearance.dark ? "dark" : "light");
        AppearanceMonitor::shared().setOverride(appearance);
        QApplication::processEvents();
        const QColor orange = SystemColors::color(SystemColor::orange, appearance);
        EXPECT_EQ(text->palette().color(QPalette::WindowText), orange);
        EXPECT_EQ(symbol->pixmap().toImage(),
                  Icons::pixmap(QStringLiteral("exclamationmark.triangle.fill"), 12, orange).toImage());
    }
    ASSERT_NE(SystemColors::color(SystemColor::orange, Appearance::light()), SystemColors::color(SystemColor::orange, Appearance::darkAppearance()));
    AppearanceMonitor::shared().setOverride(std::nullopt);
    QTest::qWait(300);
}

// The switch clears the form's field focus: the keyboard stays on the link, renamed for the other
// mode, and visits no other control on the way.
TEST_F(SignInForm, TheModeSwitchLeavesTheKeyboardOnItsLinkAndNoFieldFocused)
{
    client->signOutLocally(std::nullopt);
    OnboardingAuthentication screen(*client, resetFlow, *onboarding, {});
    screen.resize(600, 900);
    screen.show();
    screen.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    auto *name = screen.findChild<QLineEdit *>(QStringLiteral("onboarding.auth.name"));
    ASSERT_TRUE(name);
    const QString linkName = QStringLiteral("onboarding.auth.switchMode");
    struct FocusIns : QObject {
        QStringList others;
        QString link;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::FocusIn && watched->objectName() != link && watched->isWidgetType())
                others << watched->objectName();
            return false;
        }
    } focusIns;
    focusIns.link = linkName;
    qApp->installEventFilter(&focusIns);
    for (const bool toSignUp : {!name->isVisible(), name->isVisible()}) {
        SCOPED_TRACE(toSignUp ? "to sign up" : "to sign in");
        waitUntil([&] { return named<QPushButton>(screen, "onboarding.auth.switchMode")->isEnabled(); });
        QPushButton *link = named<QPushButton>(screen, "onboarding.auth.switchMode");
        link->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(link->hasFocus());
        focusIns.others.clear();
        QTest::keyClick(link, Qt::Key_Return);
        QTest::qWait(50);
        EXPECT_EQ(name->isVisible(), toSignUp);
        link = named<QPushButton>(screen, "onboarding.auth.switchMode");
        EXPECT_EQ(QApplication::focusWidget(), link);
        EXPECT_EQ(link->text(), toSignUp ? QStringLiteral("Sign in") : QStringLiteral("Create an account"));
        EXPECT_EQ(focusIns.others, QStringList()) << "the keyboard left the link on its way";
        EXPECT_FALSE(screen.form()->focused());
    }
    qApp->removeEventFilter(&focusIns);
}

TEST_F(SignInForm, ProviderButtonsShowTheirLogos)
{
    struct Case {
        const char *provider;
        bool dark;
        const char *resource;
        bool loads;
    };
    const Case cases[] = {
        {"google", false, "AuthWelcome-google-light", true},
        {"google", true, "AuthWelcome-google-dark", true},
        {"microsoft", true, "AuthWelcome-microsoft", true},
        {"github", false, "AuthWelcome-github", false},   // no picture: nothing is shown
        {"../brand/x", false, "AuthWelcome-../brand/x", false},
    };
    for (const Case &c : cases) {
        const QString provider = QString::fromLatin1(c.provider);
        EXPECT_EQ(AuthenticationProviderIcon::resourceName(provider, c.dark), QString::fromLatin1(c.resource));
        const QIcon icon = AuthenticationProviderIcon::icon(provider, c.dark);
        EXPECT_EQ(!icon.isNull(), c.loads) << c.provider;
    }
    // Microsoft's four squares: the top leading one is its red-orange.
    const QImage microsoft = AuthenticationProviderIcon::icon(QStringLiteral("microsoft"), false).pixmap(20, 20).toImage();
    const QColor corner = microsoft.pixelColor(microsoft.width() / 4, microsoft.height() / 4);
    EXPECT_GT(corner.red(), 200);
    EXPECT_LT(corner.blue(), 80);

    auto form = makeForm(Mode::logIn);
    SignInFormView view(*form);
    view.resize(700, 900);
    view.show();
    waitUntil([&] { return !form->checkingProviders(); });
    for (const char *name : {"onboarding.auth.google", "onboarding.auth.microsoft"}) {
        auto *button = named<AuthenticationButton>(view, name);
        EXPECT_FALSE(button->icon().isNull()) << name;
        EXPECT_FALSE(button->busy()) << name;
    }
}

TEST_F(SignInForm, TheWidgetShowsEachModesFieldsAndEnablesSubmitAsTyped)
{
    auto form = makeForm(Mode::logIn);
    SignInFormView view(*form);
    view.resize(700, 900);
    view.show();
    waitUntil([&] { return !form->checkingProviders(); });
    auto *submit = named<QPushButton>(view, "onboarding.auth.submit");
    auto *email = named<QLineEdit>(view, "onboarding.auth.email");
    auto *password = named<QLineEdit>(view, "onboarding.auth.password");
    EXPECT_FALSE(named<QLineEdit>(view, "onboarding.auth.name")->isVisible());
    EXPECT_FALSE(named<QLineEdit>(view, "onboarding.auth.invite")->isVisible());
    EXPECT_TRUE(named<QPushButton>(view, "onboarding.auth.forgotPassword")->isVisible());
    EXPECT_TRUE(named<QPushButton>(view, "onboarding.auth.microsoft")->isVisible());
    EXPECT_EQ(named<QLabel>(view, "onboarding.auth.title")->text(), QStringLiteral("Sign in to Ostrel"));
    EXPECT_FALSE(submit->isEnabled());
    QTest::keyClicks(email, QStringLiteral("a@b.c"));
    QTest::keyClicks(password, QStringLiteral("1234567"));
    EXPECT_FALSE(submit->isEnabled());
    QTest::keyClicks(password, QStringLiteral("8"));
    EXPECT_TRUE(submit->isEnabled());
    EXPECT_EQ(form->password(), QStringLiteral("12345678"));
    // Tab takes the keyboard from the e-mail to the password, then past the reveal button to the reset link.
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    email->setFocus();
    const std::vector<QString> tabbed{QStringLiteral("onboarding.auth.password"), QStringLiteral("onboarding.auth.reveal"),
                                      QStringLiteral("onboarding.auth.forgotPassword")};
    for (const QString &next : tabbed) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), next);
    }
    // The reveal keeps what was typed and the cursor in the field.
    password->setFocus();
    QTest::mouseClick(named<QPushButton>(view, "onboarding.auth.reveal"), Qt::LeftButton);
    waitUntil([&] { return password->echoMode() == QLineEdit::Normal; });
    QTest::keyClicks(password, QStringLiteral("9"));
    EXPECT_EQ(form->password(), QStringLiteral("123456789"));

    QTest::mouseClick(named<QPushButton>(view, "onboarding.auth.switchMode"), Qt::LeftButton);
    EXPECT_EQ(named<QLabel>(view, "onboarding.auth.title")->text(), QStringLiteral("Create an account"));
    EXPECT_TRUE(named<QLineEdit>(view, "onboarding.auth.name")->isVisible());
    EXPECT_TRUE(named<QLineEdit>(view, "onboarding.auth.invite")->isVisible());
    EXPECT_FALSE(named<QPushButton>(view, "onboarding.auth.forgotPassword")->isVisible());
    EXPECT_TRUE(password->text().isEmpty());
    waitUntil([&] { return !form->checkingProviders(); });
    EXPECT_FALSE(named<QPushButton>(view, "onboarding.auth.microsoft")->isVisible());
    EXPECT_TRUE(named<QPushButton>(view, "onboarding.auth.google")->isVisible());
}

// An input method is told not to complete the address or the code, and that the password is
// secret whether it is hidden or shown.
TEST_F(SignInForm, TheFieldsTellTheInputMethodWhatNotToLearn)
{
    auto form = makeForm(Mode::logIn);
    SignInFormView view(*form);
    view.resize(700, 900);
    view.show();
    waitUntil([&] { return !form->checkingProviders(); });
    auto *password = named<QLineEdit>(view, "onboarding.auth.password");
    const auto secret = [&] {
        const Qt::InputMethodHints hints = password->inputMethodHints();
        return hints.testFlag(Qt::ImhSensitiveData) && hints.testFlag(Qt::ImhNoPredictiveText) && hints.testFlag(Qt::ImhNoAutoUppercase);
    };
    EXPECT_TRUE(named<QLineEdit>(view, "onboarding.auth.email")->inputMethodHints().testFlag(Qt::ImhNoPredictiveText));
    EXPECT_TRUE(secret());
    QTest::mouseClick(named<QPushButton>(view, "onboarding.auth.reveal"), Qt::LeftButton);
    waitUntil([&] { return password->echoMode() == QLineEdit::Normal; });
    EXPECT_TRUE(secret());
    QTest::mouseClick(named<QPushButton>(view, "onboarding.auth.reveal"), Qt::LeftButton);
    waitUntil([&] { return password->echoMode() == QLineEdit::Password; });
    EXPECT_TRUE(secret());
    for (const char *code : {"onboarding.auth.invite", "onboarding.auth.ssoInvite"})
        EXPECT_TRUE(named<QLineEdit>(view, code)->inputMethodHints().testFlag(Qt::ImhNoPredictiveText)) << code;
}

// Every field is the sign-in surface: 44 high, the text 14 in, the password's reveal button inside its
// surface 8 after the text, and a click on the padding puts the cursor in the field.
TEST_F(SignInForm, EachFieldSitsInTheSignInSurface)
{
    auto form = makeForm(Mode::signUp);
    SignInFormView view(*form);
    view.resize(700, 1000);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    waitUntil([&] { return !form->checkingProviders(); });
    auto *reveal = named<QPushButton>(view, "onboarding.auth.reveal");
    for (const char *name : {"onboarding.auth.name", "onboarding.auth.email", "onboarding.auth.password", "onboarding.auth.invite"}) {
        SCOPED_TRACE(name);
        auto *edit = named<QLineEdit>(view, name);
        ASSERT_TRUE(edit && edit->isVisible());
        QWidget *surface = edit->parentWidget();
        EXPECT_GE(surface->height(), 44);
        EXPECT_EQ(edit->geometry().left(), 14);
        const bool password = QLatin1String(name) == QLatin1String("onboarding.auth.password");
        if (password) {
            EXPECT_EQ(reveal->parentWidget(), surface);
            EXPECT_TRUE(surface->rect().contains(reveal->geometry()));
            EXPECT_EQ(reveal->geometry().left() - edit->geometry().right() - 1, 8);
            EXPECT_EQ(surface->width() - reveal->geometry().right() - 1, 14);
        } else {
            EXPECT_EQ(surface->width() - edit->geometry().right() - 1, 14);
        }
        view.setFocus();
        QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(4, surface->height() / 2));
        EXPECT_EQ(QApplication::focusWidget(), edit);
    }
}

// The setup's bar tops the sign-in page: 44 down in a small window (63 in a large one), 12 above the
// page, no Back before the first step, and the five dots only while signing up, the first current.
TEST_F(SignInForm, TheSetupBarTopsThePageWithItsDotsOnlyWhileSigningUp)
{
    auto form = makeForm(Mode::logIn);
    SignInFormView view(*form);
    view.resize(700, 700);
    view.show();
    waitUntil([&] { return !form->checkingProviders(); });
    auto *bar = view.findChild<OnboardingNavigation *>();
    ASSERT_TRUE(bar);
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->mapTo(&view, QPoint(0, 0)).y(), 44);
    EXPECT_EQ(bar->height(), 42);
    EXPECT_FALSE(bar->backButton()->isVisible());
    EXPECT_FALSE(bar->progress()->isVisible());
    auto *title = named<QLabel>(view, "onboarding.auth.title");
    EXPECT_GE(title->mapTo(&view, QPoint(0, 0)).y(), 44 + 42 + 12);
    form->switchMode();
    QCoreApplication::processEvents();
    ASSERT_TRUE(bar->progress()->isVisible());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(bar->progress())->text(QAccessible::Value), QStringLiteral("1 / 5"));
    {
        // The strip and the page below it show one surface, the window's, which the window
        // paints itself (its palette says otherwise).
        struct PaintedSurface : QWidget {
            void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(0xC0, 0x20, 0xC0)); }
        } host;
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *page = new SignInFormView(*form, &host);
        layout->addWidget(page);
        host.resize(700, 700);
        host.show();
        QCoreApplication::processEvents();
        const QImage shot = host.grab().toImage();
        EXPECT_EQ(shot.pixelColor(4, 20), QColor(0xC0, 0x20, 0xC0));
        EXPECT_EQ(shot.pixelColor(4, 400), QColor(0xC0, 0x20, 0xC0));
    }
    // The page keeps the setup frame's side margins for the window's width, 24 points under it.
    auto *scroll = view.findChild<QScrollArea *>();
    ASSERT_TRUE(scroll && scroll->widget());
    EXPECT_EQ(scroll->widget()->layout()->contentsMargins(), QMargins(28, 0, 28, 24));
    view.resize(1000, 800);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->mapTo(&view, QPoint(0, 0)).y(), 63);
    EXPECT_EQ(scroll->widget()->layout()->contentsMargins(), QMargins(62, 0, 62, 24));
}

// The sign-in and reset pages' titles are read as headings.
TEST_F(SignInForm, ThePageTitlesAreHeadings)
{
    DesignAccessibility::install();
    auto form = makeForm(Mode::logIn);
    SignInFormView signIn(*form);
    PasswordResetFlow flow;
    flow.begin(QStringLiteral("a@b.c"));
    PasswordResetView reset(flow, *client, false);
    for (auto [root, name] : {std::pair<QWidget *, const char *>{&signIn, "onboarding.auth.title"}, {&reset, "onboarding.reset.title"}}) {
        QAccessibleInterface *title = QAccessible::queryAccessibleInterface(named<QLabel>(*root, name));
        ASSERT_TRUE(title) << name;
        EXPECT_EQ(title->role(), QAccessible::Heading) << name;
    }
}

// Each mode is its own page: switching starts it at the top, wherever the old one was scrolled.
TEST_F(SignInForm, SwitchingModeStartsThePageAtTheTop)
{
    auto form = makeForm(Mode::signUp);
    SignInFormView view(*form);
    view.resize(520, 320);
    view.show();
    waitUntil([&] { return !form->checkingProviders(); });
    auto *scroll = view.findChild<QScrollArea *>();
    ASSERT_TRUE(scroll);
    QScrollBar *bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    form->switchMode();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), 0);
    // A render that keeps the mode keeps the place.
    bar->setValue(bar->maximum() / 2);
    const int kept = bar->value();
    form->setEmail(QStringLiteral("a@b.c"));
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), kept);
}

// The invitation view by its own field and button, as a person reaches it.
TEST_F(SignInForm, TheInvitationViewsContinueSignsInWithTheTypedCode)
{
    browser->email = QStringLiteral("ada.newcomer@example.com");
    auto form = makeForm(Mode::logIn);
    // Counted until the window's end, which moves the focus once more.
    int outsideFocused = 0;
    // A field after the form in the window's focus chain, as the toolbar's search is: the
    // keyboard must not fall to it while the pressed button is busy or gone.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    SignInFormView view(*form, &window);
    layout->addWidget(&view);
    auto *outside = new QLineEdit(&window);
    layout->addWidget(outside);
    window.resize(700, 950);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    waitUntil([&] { return !form->checkingProviders(); });
    QObject::connect(qApp, &QApplication::focusChanged, outside, [&outsideFocused, outside](QWidget *, QWidget *now) { outsideFocused += now == outside; });
    auto *google = named<QPushButton>(view, "onboarding.auth.google");
    google->setFocus(Qt::MouseFocusReason);
    QTest::mouseClick(google, Qt::LeftButton);
    waitUntil([&] { return form->pendingSSO() && !form->ssoWorking(); });
    EXPECT_EQ(outsideFocused, 0);
    auto *code = named<QLineEdit>(view, "onboarding.auth.ssoInvite");
    auto *proceed = named<QPushButton>(view, "onboarding.auth.inviteContinue");
    ASSERT_TRUE(code->isVisible());
    EXPECT_FALSE(proceed->isEnabled());
    // A click on the field's padding is a click on the field: the form's focus is the code's.
    auto *surface = qobject_cast<AppTextField *>(code->parentWidget());
    ASSERT_TRUE(surface);
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(3, surface->height() / 2));
    EXPECT_TRUE(code->hasFocus());
    EXPECT_EQ(form->focused(), Form::LoginField::invite);
    QTest::keyClicks(code, newInvite());
    ASSERT_TRUE(proceed->isEnabled());
    QTest::mouseClick(proceed, Qt::LeftButton);
    waitUntil([&] { return signedIn == 1 || (!form->ssoWorking() && form->errorMessage()); });
    secrets << browser->handoffs;
    rememberSessionSecrets();
    EXPECT_FALSE(form->errorMessage()) << form->errorMessage().value_or(QString()).toStdString();
    EXPECT_EQ(signedIn, 1);
    EXPECT_EQ(client->accountEmail(), QStringLiteral("ada.newcomer@example.com"));
    EXPECT_EQ(outsideFocused, 0);
}

// A redraw keeps the keyboard on the control that had it: the submit button pressed from the
// keyboard, disabled while it works and enabled again after a refusal. The form itself, a
// container a screen reader hears without a name, never takes it, nor while the mode link moves
// into the header on its way to the new page's first field.
TEST_F(SignInForm, ARedrawKeepsTheKeyboardOnItsControl)
{
    auto form = makeForm(Mode::logIn);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    SignInFormView view(*form, &window);
    layout->addWidget(&view);
    window.resize(700, 950);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    waitUntil([&] { return !form->checkingProviders(); });
    std::vector<QString> heard;
    QObject::connect(qApp, &QApplication::focusChanged, &view, [&heard, &view](QWidget *, QWidget *now) {
        if (now)
            heard.push_back(now == &view ? QStringLiteral("(the form)") : now->objectName());
    });
    QTest::keyClicks(named<QLineEdit>(view, "onboarding.auth.email"), QStringLiteral("nobody.here@example.com"));
    QTest::keyClicks(named<QLineEdit>(view, "onboarding.auth.password"), QStringLiteral("not-the-password-1"));
    auto *submit = named<QPushButton>(view, "onboarding.auth.submit");
    ASSERT_TRUE(submit->isEnabled());
    submit->setFocus(Qt::TabFocusReason);
    heard.clear();
    QTest::keyClick(submit, Qt::Key_Return);
    ASSERT_TRUE(form->working());
    EXPECT_FALSE(submit->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), submit) << "while it works";
    waitUntil([&] { return !form->working(); });
    ASSERT_TRUE(form->errorMessage());
    EXPECT_TRUE(submit->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), submit) << "after the refusal";
    EXPECT_EQ(std::count(heard.begin(), heard.end(), QStringLiteral("(the form)")), 0) << heard.size();

    auto *link = named<QPushButton>(view, "onboarding.auth.switchMode");
    link->setFocus(Qt::TabFocusReason);
    heard.clear();
    QTest::keyClick(link, Qt::Key_Return);
    EXPECT_EQ(named<QLabel>(view, "onboarding.auth.title")->text(), QStringLiteral("Create an account"));
    EXPECT_EQ(QApplication::focusWidget(), named<QPushButton>(view, "onboarding.auth.switchMode")) << "the switch focuses no field";
    EXPECT_EQ(std::count(heard.begin(), heard.end(), QStringLiteral("(the form)")), 0) << heard.size();
}

// "Back to sign in" hides the pressed link with its view: the keyboard goes to the field to fill,
// the password once the address is known, the address otherwise.
TEST_F(SignInForm, BackToSignInPutsTheKeyboardInTheFieldToFill)
{
    const QString email = QStringLiteral("ida@example.com");
    const QString password = QStringLiteral("correct horse battery");
    secrets << password;
    browser->email = QStringLiteral("ida.provider@example.com");
    auto form = makeForm(Mode::signUp);
    SignInFormView view(*form);
    view.resize(700, 950);
    view.show();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    waitUntil([&] { return !form->checkingProviders(); });
    auto *emailField = named<QLineEdit>(view, "onboarding.auth.email");
    auto *passwordField = named<QLineEdit>(view, "onboarding.auth.password");

    form->setDisplayName(QStringLiteral("Ida"));
    form->setEmail(email);
    form->setPassword(password);
    form->setInviteCode(newInvite());
    form->setAcceptedBetaTerms(true);
    form->submit();
    waitUntil([&] { return !form->working(); });
    ASSERT_EQ(form->pendingEmail(), email);
    auto *confirmBack = named<QPushButton>(view, "onboarding.auth.confirmBack");
    ASSERT_TRUE(confirmBack->isVisible());
    confirmBack->setFocus(Qt::MouseFocusReason);
    // The keyboard lands once: a stop on the way (the mode link) is heard by a screen reader.
    std::vector<QString> heard;
    QObject listening;
    QObject::connect(qApp, &QApplication::focusChanged, &listening, [&heard](QWidget *, QWidget *now) {
        heard.push_back(now ? now->objectName() : QStringLiteral("(none)"));
    });
    QTest::mouseClick(confirmBack, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), passwordField);
    EXPECT_EQ(heard, std::vector<QString>{passwordField->objectName()});
    QTest::keyClicks(QApplication::focusWidget(), password);
    EXPECT_EQ(form->password(), password);

    // From the invitation view of a provider attempt, with no address typed.
    form->setEmail(QString());
    auto *google = named<QPushButton>(view, "onboarding.auth.google");
    google->setFocus(Qt::MouseFocusReason);
    QTest::mouseClick(google, Qt::LeftButton);
    waitUntil([&] { return form->pendingSSO() && !form->ssoWorking(); });
    auto *inviteBack = named<QPushButton>(view, "onboarding.auth.inviteBack");
    ASSERT_TRUE(inviteBack->isVisible());
    inviteBack->setFocus(Qt::MouseFocusReason);
    heard.clear();
    QTest::mouseClick(inviteBack, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), emailField);
    EXPECT_EQ(heard, std::vector<QString>{emailField->objectName()});
}

// A sign-up that went through brings the confirmation in with a fade of 0.15 s along the ease-out
// curve; with reduce motion it stands there at once.
TEST_F(SignInForm, TheConfirmationEasesInAfterASignUp)
{
    AppearanceRestore restore;
    forEachMotion([&](bool reduce) {
        const QString email = reduce ? QStringLiteral("still@example.com") : QStringLiteral("moving@example.com");
        auto form = makeForm(Mode::signUp);
        SignInFormView view(*form);
        view.resize(700, 950);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        waitUntil([&] { return !form->checkingProviders(); });
        auto *confirm = view.findChild<QWidget *>(QStringLiteral("onboarding.auth.confirmView"));
        ASSERT_TRUE(confirm);
        std::vector<double> opacities;
        QObject::connect(view.confirmFade(), &MotionProgress::valueChanged, &view, [&](double v) { opacities.push_back(v); });
        form->setDisplayName(QStringLiteral("Eve"));
        form->setEmail(email);
        form->setPassword(QStringLiteral("correct horse battery"));
        form->setInviteCode(newInvite());
        form->setAcceptedBetaTerms(true);
        form->submit();
        waitUntil([&] { return !form->working(); });
        ASSERT_EQ(form->pendingEmail(), email);
        EXPECT_TRUE(confirm->isVisible());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !view.confirmFade()->isRunning(); }, 2000));
        EXPECT_EQ(view.confirmFade()->value(), 1.0);
        EXPECT_FALSE(confirm->graphicsEffect()) << "a settled view paints without an effect";
        const bool between = std::any_of(opacities.begin(), opacities.end(), [](double v) { return v > 0 && v < 1; });
        EXPECT_EQ(between, !reduce);
        if (!reduce) {
            EXPECT_EQ(view.confirmFade()->animation().duration(), 150);
            EXPECT_EQ(view.confirmFade()->animation().easingCurve(), Motion::easeOut());
        }
    });
}

// Each page opens with the keyboard in the first field left to fill: typing right away is not lost.
TEST_F(SignInForm, EachPageOpensWithTheKeyboardInItsFirstField)
{
    auto form = makeForm(Mode::signUp);
    SignInFormView view(*form);
    view.resize(700, 950);
    view.show();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), named<QLineEdit>(view, "onboarding.auth.name"));

    // The mode switch is no page opening: it leaves no field focused, the keyboard on the link.
    form->setEmail(QStringLiteral("ida@example.com"));
    auto *link = named<QPushButton>(view, "onboarding.auth.switchMode");
    link->setFocus(Qt::MouseFocusReason);
    QTest::mouseClick(link, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(form->mode(), Mode::logIn);
    link = named<QPushButton>(view, "onboarding.auth.switchMode");
    EXPECT_EQ(QApplication::focusWidget(), link);
    EXPECT_FALSE(form->focused());

    // A sign-in page shown afresh, as after a sign-out: the address known, it waits for the password.
    view.hide();
    link->clearFocus();
    view.show();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), named<QLineEdit>(view, "onboarding.auth.password"));
}

// The new-password page of a reset link takes typing at once.
TEST(PasswordResetPages, ANewPasswordStepTakesTheKeyboard)
{
    TempFolder temp;
    UserDefaults defaults(temp.file(QStringLiteral("d.json")));
    AuthClient auth(std::make_shared<TokenStore::FileStorage>(temp.file(QStringLiteral("auth.json"))), [] { return Date::now(); },
                    nullptr, defaults, {}, AuthEnvironment{});
    PasswordResetFlow flow;
    flow.begin(QStringLiteral("a@b.c"));
    PasswordResetView view(flow, auth, true);
    view.show();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    EXPECT_EQ(QApplication::focusWidget(), named<QLineEdit>(view, "onboarding.reset.email"));
    ASSERT_TRUE(flow.handle(QUrl(QStringLiteral("https://web.test/reset?token=t0k")), QStringLiteral("https://web.test"),
                            {QStringLiteral("ostrel")}));
    QCoreApplication::processEvents();
    auto *newPassword = named<QLineEdit>(view, "onboarding.reset.password");
    EXPECT_EQ(QApplication::focusWidget(), newPassword);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abcdefgh"));
    EXPECT_EQ(flow.password(), QStringLiteral("abcdefgh"));
}

// "The passwords don't match." stays the readable red of the appearance shown, also after the
// appearance changes while the page is open.
TEST(PasswordResetPages, TheMismatchLineFollowsTheAppearance)
{
    TempFolder temp;
    UserDefaults defaults(temp.file(QStringLiteral("d.json")));
    AuthClient auth(std::make_shared<TokenStore::FileStorage>(temp.file(QStringLiteral("auth.json"))), [] { return Date::now(); },
                    nullptr, defaults, {}, AuthEnvironment{});
    AppearanceMonitor::shared().setOverride(Appearance::light());
    PasswordResetFlow flow;
    ASSERT_TRUE(flow.handle(QUrl(QStringLiteral("https://web.test/reset?token=t0k")), QStringLiteral("https://web.test"),
                            {QStringLiteral("ostrel")}));
    PasswordResetView view(flow, auth, true);
    view.show();
    flow.setPassword(QStringLiteral("abcdefgh"));
    flow.setConfirmation(QStringLiteral("abcdefgi"));
    QCoreApplication::processEvents();
    auto *line = named<QLabel>(view, "onboarding.reset.mismatch");
    ASSERT_TRUE(line->isVisible());
    for (const Appearance appearance : {Appearance::light(), Appearance::darkAppearance(), Appearance::light()}) {
        SCOPED_TRACE(appearance.dark ? "dark" : "light");
        AppearanceMonitor::shared().setOverride(appearance);
        QApplication::processEvents();
        EXPECT_EQ(line->palette().color(QPalette::WindowText),
                  SystemAppearance::readableColor(appearance, DynamicColor::system(SystemColor::red)));
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// Each reset page offers one way back, never the bar's Back beside "Back to sign in".
TEST(PasswordResetPages, EachStepOffersOneWayBack)
{
    TempFolder temp;
    UserDefaults defaults(temp.file(QStringLiteral("d.json")));
    AuthClient auth(std::make_shared<TokenStore::FileStorage>(temp.file(QStringLiteral("auth.json"))), [] { return Date::now(); },
                    nullptr, defaults, {}, AuthEnvironment{});
    PasswordResetFlow flow;
    PasswordResetView view(flow, auth, true);
    view.show();
    const auto waysBack = [&] {
        int n = 0;
        for (const char *name : {"onboarding.back", "onboarding.reset.backToSignIn"})
            n += named<QPushButton>(view, name)->isVisible() ? 1 : 0;
        return n;
    };
    const QString links[] = {QStringLiteral("https://web.test/reset?token=t0k"), QStringLiteral("ostrel://auth/sign-in")};
    flow.begin(QStringLiteral("a@b.c"));
    EXPECT_EQ(waysBack(), 1) << "request";
    // Where the bar's Back shows, it is the setup bar's own button, disabled while a request runs.
    auto *bar = view.findChild<OnboardingNavigation *>();
    ASSERT_TRUE(bar);
    EXPECT_EQ(named<QPushButton>(view, "onboarding.back")->parentWidget(), bar);
    EXPECT_FALSE(bar->progress()->isVisible());
    for (const QString &link : links) {
        ASSERT_TRUE(flow.handle(QUrl(link), QStringLiteral("https://web.test"), {QStringLiteral("ostrel")}));
        EXPECT_EQ(waysBack(), 1) << link.toStdString();
    }
}

// Each step's explanation under the title is secondary text, not the title's label colour, in
// the appearance shown and after it changes.
TEST(PasswordResetPages, TheStepsExplanationIsSecondaryText)
{
    TempFolder temp;
    UserDefaults defaults(temp.file(QStringLiteral("d.json")));
    AuthClient auth(std::make_shared<TokenStore::FileStorage>(temp.file(QStringLiteral("auth.json"))), [] { return Date::now(); },
                    nullptr, defaults, {}, AuthEnvironment{});
    const auto restore = qScopeGuard([] { AppearanceMonitor::shared().setOverride(std::nullopt); });
    AppearanceMonitor::shared().setOverride(Appearance::light());
    PasswordResetFlow flow;
    flow.begin(QStringLiteral("a@b.c"));
    PasswordResetView view(flow, auth, true);
    view.show();
    auto *detail = named<QLabel>(view, "onboarding.reset.detail");
    ASSERT_EQ(detail->text(), QStringLiteral("Enter your email and we'll send you a reset link."));
    for (const Appearance appearance : {Appearance::light(), Appearance::darkAppearance()}) {
        SCOPED_TRACE(appearance.dark ? "dark" : "light");
        AppearanceMonitor::shared().setOverride(appearance);
        QApplication::processEvents();
        const QColor shown = detail->palette().color(QPalette::WindowText);
        EXPECT_EQ(shown, ContrastForeground::color(detail, false));
        EXPECT_NE(shown, SystemColors::color(SystemColor::label, Environment::appearance(detail)));
    }
}

TEST(PasswordResetPages, TextsAndButtonsFollowTheStep)
{
    TempFolder temp;
    UserDefaults defaults(temp.file(QStringLiteral("d.json")));
    AuthClient auth(std::make_shared<TokenStore::FileStorage>(temp.file(QStringLiteral("auth.json"))), [] { return Date::now(); },
                    nullptr, defaults, {}, AuthEnvironment{});
    PasswordResetFlow flow;
    flow.begin(QStringLiteral("  a@b.c "));
    PasswordResetView view(flow, auth, false);
    view.show();
    EXPECT_EQ(named<QLabel>(view, "onboarding.reset.title")->text(), QStringLiteral("Reset password"));
    auto *primary = named<QPushButton>(view, "onboarding.reset.primary");
    EXPECT_TRUE(flow.canRequest());
    EXPECT_FALSE(primary->isEnabled());   // a preview sends nothing
    EXPECT_TRUE(named<QPushButton>(view, "onboarding.reset.backToSignIn")->isVisible());

    PasswordResetView live(flow, auth, true);
    live.show();
    auto *livePrimary = named<QPushButton>(live, "onboarding.reset.primary");
    EXPECT_TRUE(livePrimary->isEnabled());
    flow.setEmail(QStringLiteral("a @b.c"));
    EXPECT_FALSE(livePrimary->isEnabled());

    // A reset link: the new-password page, with the web page offered for the held token.
    ASSERT_TRUE(flow.handle(QUrl(QStringLiteral("https://web.test/reset?token=t0k")), QStringLiteral("https://web.test"),
                            {QStringLiteral("ostrel")}));
    EXPECT_EQ(named<QLabel>(live, "onboarding.reset.title")->text(), QStringLiteral("Set a new password"));
    auto *newPassword = named<QLineEdit>(live, "onboarding.reset.password");
    auto *confirmation = named<QLineEdit>(live, "onboarding.reset.confirmation");
    EXPECT_TRUE(newPassword->isVisible());
    QTest::keyClicks(newPassword, QStringLiteral("abcdefgh"));
    QTest::keyClicks(confirmation, QStringLiteral("abcdefgX"));
    EXPECT_FALSE(livePrimary->isEnabled());
    EXPECT_EQ(livePrimary->text(), QStringLiteral("Update password"));
    QTest::keyClick(confirmation, Qt::Key_Backspace);
    QTest::keyClicks(confirmation, QStringLiteral("h"));
    EXPECT_TRUE(livePrimary->isEnabled());
    named<QPushButton>(live, "onboarding.reset.backToSignIn")->click();
    EXPECT_FALSE(flow.step());

    // The sign-in step takes Return for "Sign in" even with no field to type in, also in a preview.
    ASSERT_TRUE(flow.handle(QUrl(QStringLiteral("ostrel://auth/sign-in")), QStringLiteral("https://web.test"), {QStringLiteral("ostrel")}));
    ASSERT_EQ(flow.step(), PasswordResetFlow::Step::SignIn);
    QApplication::setActiveWindow(&view);
    view.activateWindow();
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_FALSE(flow.step());
}

} // namespace
} // namespace ostrel::test

namespace ostrel::test {

// Under the accessibility bus. The bridge is waited for before the fixture's set-up: after it, the
// bridge never came on.
class SignInFormHeard : public SignInForm {
protected:
    void SetUp() override
    {
        if (inAccessibilityBusChild())
            m_bridge = waitForAccessibilityBridge();
        SignInForm::SetUp();
    }
    bool m_bridge = false;
};

// Return on the mode switch link keeps the keyboard on the link: moving the link with the keyboard
// on it must not announce a neighbour on its way.
TEST_F(SignInFormHeard, TheModeSwitchIsHeardAtNoOtherControl)
{
    if (!inAccessibilityBusChild())
        return runUnderAccessibilityBus("SignInFormHeard.TheModeSwitchIsHeardAtNoOtherControl");
    ASSERT_TRUE(m_bridge) << "the accessibility bridge did not come on";
    client->signOutLocally(std::nullopt);
    OnboardingAuthentication screen(*client, resetFlow, *onboarding, {});
    screen.resize(600, 900);
    screen.show();
    screen.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    auto *name = screen.findChild<QLineEdit *>(QStringLiteral("onboarding.auth.name"));
    auto *email = screen.findChild<QLineEdit *>(QStringLiteral("onboarding.auth.email"));
    ASSERT_TRUE(name && email);
    for (const bool toSignUp : {!name->isVisible(), name->isVisible()}) {
        SCOPED_TRACE(toSignUp ? "to sign up" : "to sign in");
        waitUntil([&] { return named<QPushButton>(screen, "onboarding.auth.switchMode")->isEnabled(); });
        QPushButton *link = named<QPushButton>(screen, "onboarding.auth.switchMode");
        link->setFocus(Qt::TabFocusReason);
        QTest::qWait(50);
        FocusAnnouncements heard;
        QTest::keyClick(link, Qt::Key_Return);
        QTest::qWait(200);
        EXPECT_EQ(name->isVisible(), toSignUp);
        link = named<QPushButton>(screen, "onboarding.auth.switchMode");
        EXPECT_EQ(QApplication::focusWidget(), link);
        QStringList said;
        for (const FocusAnnouncements::Heard &h : heard.heard())
            said << (h.object ? h.object->objectName() : QStringLiteral("(gone)"));
        for (const QString &object : said)
            EXPECT_EQ(object, link->objectName()) << said.join(u',').toStdString();
        ASSERT_FALSE(heard.heard().empty());
        EXPECT_TRUE(heard.heard().back().hadFocus) << "the last word is the link holding the keyboard";
        EXPECT_EQ(link->text(), toSignUp ? QStringLiteral("Sign in") : QStringLiteral("Create an account"));
    }
}

// What a screen reader says of the objects of one name: the name at each focus event, and the new
// name at each rename while the object has the keyboard (a reader speaks the focused control's rename).
class SaidOfObject {
public:
    explicit SaidOfObject(const QString &objectName) : m_objectName(objectName), m_previous(QAccessible::installUpdateHandler(&SaidOfObject::hear))
    {
        s_listening = this;
    }
    ~SaidOfObject()
    {
        QAccessible::installUpdateHandler(m_previous);
        s_listening = nullptr;
    }
    QStringList said;

private:
    static void hear(QAccessibleEvent *event)
    {
        if (s_listening && event->object() && event->object()->objectName() == s_listening->m_objectName && event->child() < 0) {
            const auto *widget = qobject_cast<QWidget *>(event->object());
            const bool focus = event->type() == QAccessible::Focus;
            const bool renamed = event->type() == QAccessible::NameChanged && widget && widget->hasFocus();
            if (focus || renamed)
                s_listening->said << event->accessibleInterface()->text(QAccessible::Name);
        }
        if (s_listening && s_listening->m_previous)
            s_listening->m_previous(event);
    }
    static inline SaidOfObject *s_listening = nullptr;
    QString m_objectName;
    QAccessible::UpdateHandler m_previous;
};

// Return on the mode link renames it where it stands: a reader hears it once, by its new name,
// both ways.
TEST_F(SignInFormHeard, TheModeSwitchIsHeardOnceByItsNewName)
{
    if (!inAccessibilityBusChild())
        return runUnderAccessibilityBus("SignInFormHeard.TheModeSwitchIsHeardOnceByItsNewName");
    ASSERT_TRUE(m_bridge) << "the accessibility bridge did not come on";
    client->signOutLocally(std::nullopt);
    OnboardingAuthentication screen(*client, resetFlow, *onboarding, {});
    screen.resize(600, 900);
    screen.show();
    screen.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    const auto shownLink = [&screen] { return named<QPushButton>(screen, "onboarding.auth.switchMode"); };
    auto *name = screen.findChild<QLineEdit *>(QStringLiteral("onboarding.auth.name"));
    ASSERT_TRUE(name);
    for (int round = 0; round < 2; ++round) {
        const bool toSignUp = !name->isVisible();
        SCOPED_TRACE(toSignUp ? "to sign up" : "to sign in");
        waitUntil([&] { return shownLink()->isVisible() && shownLink()->isEnabled(); });
        QPushButton *link = shownLink();
        link->setFocus(Qt::TabFocusReason);
        QTest::qWait(50);
        SaidOfObject heard(link->objectName());
        QTest::keyClick(link, Qt::Key_Return);
        QTest::qWait(200);
        EXPECT_EQ(name->isVisible(), toSignUp);
        QPushButton *now = shownLink();
        ASSERT_TRUE(now);
        EXPECT_EQ(QApplication::focusWidget(), now);
        const QString expected = toSignUp ? QStringLiteral("Sign in") : QStringLiteral("Create an account");
        EXPECT_EQ(now->text(), expected);
        EXPECT_EQ(heard.said, QStringList{expected});
    }
}

// Hears every name change while the fields are typed in: a screen reader says a field's name
// again for each one, so a name set anew on each key is "Password" heard after every letter.
class NameChanges {
public:
    NameChanges() : m_previous(QAccessible::installUpdateHandler(&NameChanges::hear)) { s_listening = this; }
    ~NameChanges()
    {
        QAccessible::installUpdateHandler(m_previous);
        s_listening = nullptr;
    }
    QStringList heard;

private:
    static void hear(QAccessibleEvent *event)
    {
        if (s_listening && event->type() == QAccessible::NameChanged && event->object())
            s_listening->heard << event->object()->objectName();
        if (s_listening && s_listening->m_previous)
            s_listening->m_previous(event);
    }
    static inline NameChanges *s_listening = nullptr;
    QAccessible::UpdateHandler m_previous;
};

TEST_F(SignInFormHeard, TypingInTheFieldsChangesNoAccessibleName)
{
    if (!inAccessibilityBusChild())
        return runUnderAccessibilityBus("SignInFormHeard.TypingInTheFieldsChangesNoAccessibleName");
    ASSERT_TRUE(m_bridge) << "the accessibility bridge did not come on";
    client->signOutLocally(std::nullopt);
    OnboardingAuthentication screen(*client, resetFlow, *onboarding, {});
    screen.resize(600, 900);
    screen.show();
    screen.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    auto *email = screen.findChild<QLineEdit *>(QStringLiteral("onboarding.auth.email"));
    auto *password = screen.findChild<QLineEdit *>(QStringLiteral("onboarding.auth.password"));
    auto *reveal = screen.findChild<QAbstractButton *>(QStringLiteral("onboarding.auth.reveal"));
    ASSERT_TRUE(email && password && reveal);
    for (QLineEdit *field : {email, password}) {
        SCOPED_TRACE(field->objectName().toStdString());
        field->setFocus(Qt::TabFocusReason);
        QTest::qWait(50);
        NameChanges names;
        QTest::keyClicks(field, QStringLiteral("abc@d.e"));
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::qWait(50);
        EXPECT_EQ(names.heard, QStringList()) << "names set again while typing";
        EXPECT_EQ(QAccessible::queryAccessibleInterface(field)->text(QAccessible::Name),
                  field == password ? QStringLiteral("Password") : QStringLiteral("Email"));
    }
    // Showing the password renames its button, once.
    NameChanges names;
    reveal->click();
    QTest::qWait(50);
    EXPECT_EQ(names.heard, QStringList{reveal->objectName()});
    EXPECT_EQ(reveal->accessibleName(), QStringLiteral("Hide password"));
}

} // namespace ostrel::test
