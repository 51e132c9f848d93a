/*
 * Tests the account pane in layers: the rules that turn an account into a pane description, the
 * submit rules of the sheets, then the whole form with its sheets. PaneFixture joins the form to a
 * scripted service and browser, and its make() returns once the account is shown or the wait has
 * run out. From there a test acts on the form or a sheet, lets the event loop run in waitFor(),
 * and reads the shown description, the widgets or the service's call log. The appearance override
 * is shared by the whole process, so tests that set it clear or restore it at their end.
 */
#include <map>
#include <QtWidgets/QProgressBar>
#include <QtGui/QAccessible>
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Account/AccountPaneSpec.h"
#include "Ostrel/Account/AccountSettingsSheets.h"
#include "Ostrel/Design/ProfileAvatarWidget.h"
#include "Ostrel/Account/ProfileSettingsForm.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/Environment.h"
#include "tests/Views/Design/AppearanceRestore.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/FieldChrome.h"
#include "Ostrel/Design/Typography.h"
#include <QtGui/QFontDatabase>
#include <cmath>
#include "OstrelKit/Auth/AuthError.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "tests/support/accessibility/AccessibilityBus.h"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace ostrel::test {
namespace {

// Builds an account with a fixed profile. Each provider name becomes one linked sign-in method;
// usage and sessions keep their defaults until a test fills them.
AccountOverview overview(bool hasPassword, std::vector<QString> providers = {})
{
    AccountOverview o;
    o.profile.email = QStringLiteral("nova@example.com");
    o.profile.displayName = QStringLiteral("Nova Newcomer");
    o.profile.firstName = QStringLiteral("Nova");
    o.profile.lastName = QStringLiteral("Newcomer");
    o.profile.hasPassword = hasPassword;
    for (const QString &p : providers)
        o.methods.push_back({QStringLiteral("nova@gmail.example"), p});
    return o;
}

// Runs the pane's rules on plain data, with no widget or service involved. An empty account gives
// the input no external sign-in.
AccountPaneSpec specOf(std::optional<AccountOverview> o, bool googleAvailable = true, bool busy = false)
{
    AccountPaneInput in;
    in.account = std::move(o);
    in.googleAvailable = googleAvailable;
    in.modelBusy = busy;
    // The external sign-in flag is worked out here, before spec() is called. Two provider names
    // count as Microsoft, and |= keeps an earlier match when a later method does not match.
    if (in.account)
        for (const AccountMethod &m : in.account->methods)
            in.hasExternalSignIn |= m.provider == QLatin1String("google") || m.provider == QLatin1String("msgraph") || m.provider == QLatin1String("microsoft");
    return AccountPane::spec(in);
}

TEST(AccountPaneSpec, ProfileAndSignInMethodRules)
{
    // One row pairs an account's password and providers with the controls and notes that must
    // follow; name only labels a failure.
    struct Case {
        const char *name;
        bool password;
        std::vector<QString> providers;
        bool googleAvailable;
        bool changeEmail;
        std::optional<QString> emailNote;
        QString googleButton;
        bool googleEnabled;
        std::optional<QString> googleNote;
    };
    const QString setFirst = QStringLiteral("Set a password before changing your email. Use Add password under Sign-in methods.");
    // This note wins over the one above: the "google only" row has no password either, yet it
    // expects the linked text.
    const QString linked = QStringLiteral("Email changes are unavailable while Google or Microsoft sign-in is linked.");
    // Unlinking needs another way to sign in. With Google alone the button is disabled, while a
    // password or a Microsoft method beside it enables it. A Microsoft method alone still blocks
    // the email change but leaves Google free to be linked.
    const std::vector<Case> cases = {
        {"password only", true, {}, true, true, std::nullopt, QStringLiteral("Link Google"), true, std::nullopt},
        {"no password", false, {}, true, false, setFirst, QStringLiteral("Link Google"), true, std::nullopt},
        {"google unavailable", true, {}, false, true, std::nullopt, QStringLiteral("Link Google"), false,
         QStringLiteral("Google sign-in is unavailable on this server.")},
        {"google only", false, {QStringLiteral("google")}, true, false, linked, QStringLiteral("Unlink"), false,
         QStringLiteral("Add a password before unlinking Google.")},
        {"google and password", true, {QStringLiteral("google")}, true, false, linked, QStringLiteral("Unlink"), true, std::nullopt},
        {"google and microsoft", false, {QStringLiteral("google"), QStringLiteral("msgraph")}, true, false, linked, QStringLiteral("Unlink"), true,
         std::nullopt},
        {"graph only", true, {QStringLiteral("msgraph")}, true, false, linked, QStringLiteral("Link Google"), true, std::nullopt},
    };
    for (const Case &c : cases) {
        const AccountPaneSpec s = specOf(overview(c.password, c.providers), c.googleAvailable);
        EXPECT_EQ(s.changeEmailEnabled, c.changeEmail) << c.name;
        EXPECT_EQ(s.emailNote, c.emailNote) << c.name;
        EXPECT_EQ(s.googleButton, c.googleButton) << c.name;
        EXPECT_EQ(s.googleButtonEnabled, c.googleEnabled) << c.name;
        EXPECT_EQ(s.googleNote, c.googleNote) << c.name;
        // The password button depends on the password alone, whichever providers are linked.
        EXPECT_EQ(s.passwordButton, c.password ? QStringLiteral("Change password\u2026") : QStringLiteral("Add password")) << c.name;
    }
    // Busy disables every account-changing control but shows no note of its own.
    const AccountPaneSpec busy = specOf(overview(true), true, true);
    // Joined with ||, so a single control left enabled fails the check.
    EXPECT_FALSE(busy.changeEmailEnabled || busy.editNameEnabled || busy.passwordButtonEnabled || busy.googleButtonEnabled || busy.signOutEnabled);
    EXPECT_FALSE(busy.googleNote);
    // Without an overview: loading or signed out.
    AccountPaneInput none;
    // With no account in the input, this flag alone separates the two states checked here.
    none.loading = true;
    EXPECT_EQ(AccountPane::spec(none).state, AccountPaneSpec::State::loading);
    none.loading = false;
    EXPECT_EQ(AccountPane::spec(none).state, AccountPaneSpec::State::signedOut);
    // An empty display name shows the address in its place.
    AccountOverview unnamed = overview(true);
    unnamed.profile.displayName.clear();
    EXPECT_EQ(specOf(unnamed).headerName, QStringLiteral("nova@example.com"));
}

TEST(AccountPaneSpec, UsageMetersAndDevices)
{
    AccountOverview o = overview(true);
    o.usage.available = true;
    o.usage.month = QStringLiteral("2025-06-01");
    o.usage.resetsAt = QStringLiteral("2025-07-01T00:00:00Z");
    // Used time is rounded up and the allowance down to whole minutes: 61 seconds read as 2, and
    // 3599 seconds as 59. The bar works with the raw seconds, 61 / 3599.
    o.usage.transcriptionSeconds = 61;
    o.usage.transcriptionLimit = 3599;
    // No limit is set for requests, so the text reads "5 of 0" and the bar counts as full.
    o.usage.aiRequests = 5;
    // 1536 bytes are 1.5 times 1024, hence "1.5 KB".
    o.usage.attachmentBytes = 1536;
    o.usage.attachmentLimit = 0;
    AccountDevice here{QStringLiteral("Work laptop"), QStringLiteral("s1"), true, Date::now()};
    // 7200 seconds back gives the "2 hours ago" caption. The capitals in the name show that the
    // icon is chosen without regard to case.
    AccountDevice phone{QStringLiteral("Ann's IPHONE"), QStringLiteral("s2"), false, Date(Date::now().timeIntervalSinceReferenceDate() - 7200)};
    // With neither a name nor a usable date, this device must get the general title, an empty
    // caption and the laptop icon.
    AccountDevice unnamed{QString(), QStringLiteral("s3"), false, Date::distantPast()};
    AccountDevice forged{QStringLiteral("Forged"), QStringLiteral("../x"), false, Date::now()};
    o.sessions = {here, phone, unnamed, forged};
    const AccountPaneSpec s = specOf(o);
    EXPECT_EQ(s.monthTitle, QStringLiteral("June 2025"));
    EXPECT_EQ(s.resetText, QStringLiteral("Resets Jul 1"));
    ASSERT_EQ(s.meters.size(), 3u);
    EXPECT_EQ(s.meters[0].value, QStringLiteral("2 of 59 min"));
    EXPECT_DOUBLE_EQ(s.meters[0].progress, 61.0 / 3599.0);
    EXPECT_EQ(s.meters[1].value, QStringLiteral("5 of 0"));
    EXPECT_DOUBLE_EQ(s.meters[1].progress, 1.0);  // no allowance: full as soon as anything was used
    EXPECT_EQ(s.meters[2].value, QStringLiteral("1.5 KB of 0 bytes"));
    // Without an allowance the bar has two positions: empty while nothing was used, full after
    // that.
    EXPECT_DOUBLE_EQ(AccountPane::meterProgress(0, std::nullopt), 0.0);
    EXPECT_DOUBLE_EQ(AccountPane::meterProgress(3, 0), 1.0);
    // Text that is not a date in the expected form comes back unchanged as the title.
    EXPECT_EQ(AccountPane::monthTitle(QStringLiteral("June")), QStringLiteral("June"));
    // The reset line is stricter and disappears instead: fractional seconds or a missing zone give
    // no text.
    EXPECT_FALSE(AccountPane::resetText(QStringLiteral("2025-07-01T00:00:00.5Z")));
    EXPECT_FALSE(AccountPane::resetText(QStringLiteral("2025-07-01T00:00:00")));

    ASSERT_EQ(s.devices.size(), 4u);
    EXPECT_EQ(s.devices[0].caption, QStringLiteral("This device"));
    // The device in use gets no sign-out of its own in the list, while the phone below does.
    EXPECT_FALSE(s.devices[0].offersSignOut);
    EXPECT_EQ(s.devices[1].icon, QStringLiteral("iphone"));
    EXPECT_EQ(s.devices[1].caption, QStringLiteral("Last active 2 hours ago"));
    EXPECT_TRUE(s.devices[1].signOutEnabled);
    EXPECT_EQ(s.devices[2].title, QStringLiteral("Signed-in device"));
    EXPECT_TRUE(s.devices[2].caption.isEmpty()) << "no date from the service: no years-ago line";
    EXPECT_EQ(s.devices[2].icon, QStringLiteral("laptopcomputer"));
    EXPECT_FALSE(s.devices[3].offersSignOut);  // an id that is no single path segment offers nothing
    // The figures are still filled in, so this shows that the availability flag alone removes the
    // meters.
    o.usage.available = false;
    EXPECT_TRUE(specOf(o).meters.empty());
}

TEST(AccountSheets, SubmitRules)
{
    // Seven and eight characters stand on either side of the minimum length for a new password.
    const QString seven = QStringLiteral("1234567");
    const QString eight = QStringLiteral("12345678");
    EXPECT_FALSE(AccountPasswordSheet::canSubmit(QStringLiteral("old"), seven, seven));
    // A single space is a valid current password: it is checked for being empty and is not trimmed
    // first.
    EXPECT_TRUE(AccountPasswordSheet::canSubmit(QStringLiteral(" "), eight, eight));
    EXPECT_FALSE(AccountPasswordSheet::canSubmit(QString(), eight, eight));
    EXPECT_FALSE(AccountPasswordSheet::canSubmit(QStringLiteral("old"), eight, eight + QLatin1Char('9')));
    // 200 characters is the longest new password accepted; the next line goes one over.
    EXPECT_TRUE(AccountPasswordSheet::canSubmit(QStringLiteral("old"), QString(200, QLatin1Char('x')), QString(200, QLatin1Char('x'))));
    EXPECT_FALSE(AccountPasswordSheet::canSubmit(QStringLiteral("old"), QString(201, QLatin1Char('x')), QString(201, QLatin1Char('x'))));
    // Eight user-perceived characters, sixteen UTF-16 units.
    const QString accents = QString(QStringLiteral("e\u0301")).repeated(8);
    EXPECT_TRUE(AccountPasswordSheet::canSubmit(QStringLiteral("old"), accents, accents));

    // The address is judged after trimming, so blanks alone count as empty. The password is not,
    // as the next line shows.
    EXPECT_FALSE(AccountEmailSheet::canSubmitAddress(QStringLiteral("   "), QStringLiteral("pw")));
    EXPECT_TRUE(AccountEmailSheet::canSubmitAddress(QStringLiteral(" a@b.example"), QStringLiteral(" ")));
    // A code is exactly six digits with nothing around or between them; these samples miss by
    // length, by a space or by a letter.
    for (const char *code : {"12345", "1234567", "123 45", " 12345", "12345a"})
        EXPECT_FALSE(AccountEmailSheet::canSubmitCode(QString::fromUtf8(code))) << code;
    // Unicode counts these as digits too, so a general digit test would let them through; only 0
    // to 9 may pass.
    EXPECT_FALSE(AccountEmailSheet::canSubmitCode(QStringLiteral("\u0661\u0662\u0663\u0664\u0665\u0666")));  // Arabic-Indic digits
    // The code is handled as text, so a leading zero neither shortens nor invalidates it.
    EXPECT_TRUE(AccountEmailSheet::canSubmitCode(QStringLiteral("012345")));
}

// A scripted service shared between the form and the test. The logged methods write their call
// down before they can fail, so refused attempts appear in the log as well. The googleAvailable()
// query is not logged.
struct FakeService final : AccountSettingsServing {
    // What the next load brings. Tests change it between loads, and while it is empty a load fails
    // as if offline. The changing calls below leave it alone, so an update seen without a reload
    // comes from the model.
    std::optional<AccountOverview> answer;
    bool failRename = false;
    QStringList calls;
    // The throw sits inside a coroutine, so the caller meets it when the task is awaited, not when
    // it is created.
    QCoro::Task<AccountOverview> overview() override
    {
        calls << QStringLiteral("overview");
        if (!answer)
            throw std::runtime_error("offline");
        co_return AccountOverview(*answer);  // a copy: the task moves what it is handed
    }
    QCoro::Task<bool> googleAvailable() override { co_return true; }
    // The bar between the names makes stray spaces visible in the log: trimmed input reads "Nova
    // Marie|Quinn".
    QCoro::Task<void> updateName(QString first, QString last) override
    {
        calls << QStringLiteral("name ") + first + QLatin1Char('|') + last;
        if (failRename)
            throw std::runtime_error("The name was refused");
        co_return;
    }
    QCoro::Task<void> removeGoogle() override
    {
        calls << QStringLiteral("removeGoogle");
        co_return;
    }
    QCoro::Task<void> revokeSession(QString id) override
    {
        calls << QStringLiteral("revoke ") + id;
        co_return;
    }
    // Logs the address exactly as handed over but answers with it trimmed, so a test can tell the
    // typed text from the one the service accepted. The password "wrong" is refused before the
    // pause.
    QCoro::Task<AuthClient::EmailChangeRequest> requestEmailChange(QString email, QString password) override
    {
        calls << QStringLiteral("email ") + email;
        if (password == QStringLiteral("wrong"))
            throw std::runtime_error("Your current password isn't right.");
        // Holds the answer back for 20 ms, so the sheet passes through a real busy state before
        // the code step.
        QTimer pause;
        pause.start(20);
        co_await pause;
        co_return AuthClient::EmailChangeRequest{Uuid::random(), email.trimmed(), QStringLiteral("later")};
    }
    // Refuses 999999 and accepts other codes. The new address is fixed and unrelated to the one
    // requested, which lets a test see that the model takes it from this answer.
    QCoro::Task<QString> confirmEmailChange(Uuid, QString code) override
    {
        calls << QStringLiteral("code ") + code;
        if (code == QStringLiteral("999999"))
            throw std::runtime_error("That code is not right");
        co_return QStringLiteral("new@example.com");
    }
    QCoro::Task<void> sendPasswordSetup(QString email) override
    {
        calls << QStringLiteral("setup ") + email;
        co_return;
    }
};

// A browser that answers at once with the callback the test chose.
struct AnsweringBrowser final : OAuthBrowserSession {
    // Both this and completion must be set before start(), which copies them.
    QUrl callback;
    OAuthBrowserCompletion completion;
    // When set, the answer waits there until the test sends it.
    std::shared_ptr<std::function<void()>> held;
    bool start() override
    {
        // The closure holds its own copies, so it can still run after this session object is gone.
        // Posting it through a timer keeps the completion from running inside start().
        auto answer = [cb = callback, done = completion] { done(cb, nullptr); };
        if (held)
            *held = answer;
        else
            QTimer::singleShot(0, answer);
        return true;
    }
    // Takes nothing back: an answer already posted still arrives, as it could from a browser that
    // was given up on.
    void cancel() override {}
};

// Runs the event loop in 10 ms steps until the condition holds, for roughly two seconds at most,
// and returns its final value. A condition that already holds returns at once without processing
// events, so it must not be true before the awaited work has begun.
bool waitFor(const std::function<bool()> &condition)
{
    for (int i = 0; i < 200 && !condition(); ++i)
        QTest::qWait(10);
    return condition();
}

// Settings a test wants to change from the start go in before make(). Most callbacks capture this,
// so the fixture must stay where it was created.
struct PaneFixture {
    std::shared_ptr<FakeService> service = std::make_shared<FakeService>();
    Uuid session = Uuid::random();
    // Read each time a browser is created, so it may change between two links. An empty text
    // leaves the status out of the callback address.
    QString linkStatus = QStringLiteral("connected");
    // When set, the browser leaves its answer in this shared slot instead of posting it, and the
    // test decides when to run it.
    std::shared_ptr<std::function<void()>> heldAnswer;
    std::vector<SignOutCoordinator::Kind> signOuts;
    // Read through a callback whenever the form asks, so changing it later plays a different
    // account signing in.
    std::optional<QString> account;
    // Copied into the options by make(); setting it afterwards has no effect on the form.
    std::function<QCoro::Task<void>(QString, QString)> changePassword;
    // Declared last so that it is destroyed first, while the members its callbacks reach are still
    // alive.
    std::unique_ptr<ProfileSettingsForm> form;

    void make(AccountOverview o)
    {
        service->answer = std::move(o);
        ProfileSettingsForm::Options options;
        options.service = service;
        options.scope = [this] { return session; };
        options.isSignedIn = [] { return true; };
        options.accountID = [this] { return account; };
        options.changePassword = changePassword;
        options.makeAvatar = [] {
            ProfileAvatarModel::Services s;
            s.serverURL = [] { return QStringLiteral("http://127.0.0.1:1"); };
            s.sessionGeneration = [] { return QStringLiteral("g"); };
            // The co_return is never reached, but it makes the lambda a coroutine, so the failure
            // arrives through the task.
            s.fetch = [](QString, CancellationToken) -> QCoro::Task<QByteArray> { throw std::runtime_error("no photo"); co_return {}; };
            s.decodeThumbnail = [](const QByteArray &) { return QVariant(); };
            return new ProfileAvatarWidget(std::move(s));
        };
        options.signOut = [this](SignOutCoordinator::Kind k) { signOuts.push_back(k); };
        // The second value is the state that the callback address built below repeats.
        options.startGoogleLink = []() -> QCoro::Task<std::pair<QString, QString>> {
            co_return std::pair(QStringLiteral("https://accounts.example/authorize?x=1"), QStringLiteral("S1"));
        };
        options.browser = [this](const QUrl &, OAuthBrowserCompletion completion) {
            auto b = std::make_unique<AnsweringBrowser>();
            QString cb = QStringLiteral("ostrel://oauth/callback?state=S1");
            if (!linkStatus.isEmpty())
                cb += QStringLiteral("&status=") + linkStatus;
            b->callback = QUrl(cb);
            b->completion = std::move(completion);
            b->held = heldAnswer;
            return b;
        };
        form = std::make_unique<ProfileSettingsForm>(options);
        form->resize(640, 1400);
        form->show();
        form->activateWindow();
        // Keyboard focus is only given out in an active window, and several tests check where it
        // goes.
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        // The form starts its first load by itself; this waits until the result is shown, not
        // merely fetched.
        EXPECT_TRUE(waitFor([this] { return form->shownSpec().state == AccountPaneSpec::State::account; }));
    }
    // Finds a child by object name, or null. A changed account makes the pane replace its
    // controls, so look them up again after a redraw instead of keeping the pointer.
    template <typename T> T *child(const char *name) { return form->findChild<T *>(QString::fromLatin1(name)); }
};

// Each usage bar is read by its title and its figures ("2 of 59 min"), not by a bare number.
TEST(ProfileSettingsForm, TheUsageBarsReadTheirFigures)
{
    // Comes before the bars are queried, because Qt keeps the accessible interface it first
    // creates for an object.
    DesignAccessibility::install();
    AccountOverview o = overview(true);
    o.usage.available = true;
    o.usage.month = QStringLiteral("2025-06-01");
    o.usage.transcriptionSeconds = 61;
    o.usage.transcriptionLimit = 3599;
    o.usage.aiRequests = 5;
    PaneFixture f;
    f.make(o);
    ASSERT_TRUE(waitFor([&] { return !f.form->findChildren<QProgressBar *>().isEmpty(); }));
    // Keyed by the name that is heard. A missing bar then reads as empty text and fails its
    // comparison below.
    std::map<QString, QString> read;
    for (QProgressBar *bar : f.form->findChildren<QProgressBar *>()) {
        QAccessibleInterface *meter = QAccessible::queryAccessibleInterface(bar);
        ASSERT_TRUE(meter);
        EXPECT_EQ(meter->role(), QAccessible::ProgressBar);
        read[meter->text(QAccessible::Name)] = meter->text(QAccessible::Value);
    }
    EXPECT_EQ(read[QStringLiteral("Transcription")], QStringLiteral("2 of 59 min"));
    EXPECT_EQ(read[QStringLiteral("AI requests")], QStringLiteral("5 of 0"));
}

// The usage figures are body text whose digits take equal cells (the house's tabular digits), not
// a typewriter face.
TEST(ProfileSettingsForm, TheUsageFiguresAreBodyTextWithTabularDigits)
{
    AccountOverview o = overview(true);
    o.usage.available = true;
    o.usage.transcriptionSeconds = 61;
    o.usage.transcriptionLimit = 3599;
    o.usage.aiRequests = 5;
    PaneFixture f;
    f.make(o);
    ASSERT_TRUE(waitFor([&] { return !f.form->findChildren<QProgressBar *>().isEmpty(); }));
    const QString body = Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)).family();
    // Guards the comparison below: if the body and fixed-width families were the same, equal
    // families would prove nothing.
    ASSERT_NE(body, QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    QStringList shown;
    for (QLabel *value : f.form->findChildren<QLabel *>(QStringLiteral("ostrel.account.usage-value"))) {
        shown << value->text();
        EXPECT_EQ(value->font().family(), body) << value->text().toStdString();
        const QFontMetricsF metrics(value->font());
        // The label asks for exactly the width of its text in tabular digits, rounded up to a
        // whole pixel.
        EXPECT_EQ(value->sizeHint().width(), int(std::ceil(Typography::tabularAdvance(value->text(), metrics)))) << value->text().toStdString();
    }
    EXPECT_TRUE(shown.contains(QStringLiteral("2 of 59 min"))) << shown.join(QStringLiteral(" | ")).toStdString();
    // One value per meter; attachments have a line too although the test sets no figures for them.
    EXPECT_EQ(shown.size(), 3);
}

// The profile's e-mail and name, in the header and in their rows, the pane's notes and the usage
// figures are drawn in the secondary foreground of the pane's appearance, not in the label colour
// nor a grey of their own.
TEST(ProfileSettingsForm, TheProfilesValuesAndNotesTakeTheSecondaryForeground)
{
    for (const bool dark : {false, true}) {
        const Appearance appearance = Appearance::named(dark, false);
        // Set before the form exists, so this covers the first drawing; the change while shown has
        // its own test below.
        AppearanceMonitor::shared().setOverride(appearance);
        PaneFixture f;
        AccountOverview o = overview(true);
        o.usage.available = true;
        f.make(o);
        // Collects the single labels and the repeated ones, so that one loop applies the same
        // check to them.
        std::vector<QLabel *> drawn;
        for (const char *name : {"ostrel.account.header-email", "ostrel.account.email", "ostrel.account.name"}) {
            auto *value = f.child<QLabel>(name);
            ASSERT_TRUE(value) << name;
            drawn.push_back(value);
        }
        const QList<QLabel *> notes = f.form->findChildren<QLabel *>(QStringLiteral("ostrel.account.note"));
        ASSERT_FALSE(notes.isEmpty()) << "the sign-out note is always there";
        drawn.insert(drawn.end(), notes.begin(), notes.end());
        const QList<QLabel *> usage = f.form->findChildren<QLabel *>(QStringLiteral("ostrel.account.usage-value"));
        ASSERT_FALSE(usage.isEmpty());
        drawn.insert(drawn.end(), usage.begin(), usage.end());
        for (QLabel *value : drawn) {
            // An empty label would have the right colour without showing it to anyone.
            EXPECT_FALSE(value->text().isEmpty()) << value->objectName().toStdString();
            EXPECT_EQ(value->palette().color(QPalette::WindowText), SystemAppearance::secondaryLabel().resolve(appearance))
                << value->objectName().toStdString() << ": " << value->text().toStdString() << (dark ? " dark" : " light");
        }
    }
    // An empty override ends the forced appearance for the tests that follow.
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// A change of appearance while the pane is shown redraws its values, notes and failure texts in
// the new appearance's colours.
TEST(ProfileSettingsForm, TheColoursFollowAChangeOfAppearanceWhileShown)
{
    AppearanceMonitor::shared().setOverride(Appearance::named(false, false));
    PaneFixture f;
    f.make(overview(true));
    const Appearance dark = Appearance::named(true, false);
    AppearanceMonitor::shared().setOverride(dark);
    // Two rounds give work that is posted during the first a chance to run before the labels are
    // read.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // Looked up after the switch, since a redraw may have replaced the label.
    auto *email = f.child<QLabel>("ostrel.account.email");
    ASSERT_TRUE(email);
    EXPECT_EQ(email->palette().color(QPalette::WindowText), SystemAppearance::secondaryLabel().resolve(dark));
    const QList<QLabel *> notes = f.form->findChildren<QLabel *>(QStringLiteral("ostrel.account.note"));
    ASSERT_FALSE(notes.isEmpty());
    for (QLabel *note : notes)
        EXPECT_EQ(note->palette().color(QPalette::WindowText), SystemAppearance::secondaryLabel().resolve(dark)) << note->text().toStdString();
    // The two appearances must differ in this colour, or the checks above would pass without a
    // change.
    ASSERT_NE(SystemAppearance::secondaryLabel().resolve(dark), SystemAppearance::secondaryLabel().resolve(Appearance::named(false, false)));
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

TEST(ProfileSettingsForm, ARefreshThatBringsTheSameAccountRedrawsNothing)
{
    PaneFixture f;
    f.make(overview(true));
    // A QPointer turns null when its widget is deleted, which makes it the sensor for a rebuilt
    // pane.
    QPointer<QWidget> editName = f.child<QWidget>("ostrel.account.edit-name");
    ASSERT_TRUE(editName);
    runTask(f.form->model().load());
    // A redraw could be put off to a later turn of the event loop, so it gets time to happen
    // before the check.
    QTest::qWait(50);
    EXPECT_EQ(editName.data(), f.child<QWidget>("ostrel.account.edit-name")) << "the pane was built again";

    // A changed account is drawn.
    f.service->answer->profile.email = QStringLiteral("other@example.com");
    runTask(f.form->model().load());
    // The old button's deletion is the sign that the pane was built again for the changed address.
    EXPECT_TRUE(waitFor([&] { return !editName; }));
}

TEST(ProfileSettingsForm, NameSheetSavesTrimmedNamesAndShowsFailures)
{
    PaneFixture f;
    f.make(overview(true));
    f.form->editName();
    auto *sheet = qobject_cast<AccountNameSheet *>(f.form->openSheet());
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->primaryButton()->isEnabled());  // unchanged
    // Trimmed, this equals the stored last name, so there is nothing to save.
    sheet->lastField()->lineEdit()->setText(QStringLiteral("  Newcomer  "));
    EXPECT_FALSE(sheet->primaryButton()->isEnabled());  // spaces only are no change
    // An empty first name differs from the stored one but is still not accepted.
    sheet->firstField()->lineEdit()->setText(QStringLiteral("   "));
    EXPECT_FALSE(sheet->primaryButton()->isEnabled());
    EXPECT_TRUE(sheet->limitMessage()->isHidden());
    sheet->firstField()->lineEdit()->setText(QString(121, QLatin1Char('a')));
    EXPECT_FALSE(sheet->limitMessage()->isHidden());
    // Emptied so that the 120 letters set next stand alone; 121 raised the message above and 120
    // no longer do.
    sheet->lastField()->lineEdit()->clear();
    sheet->firstField()->lineEdit()->setText(QString(120, QLatin1Char('a')));
    EXPECT_TRUE(sheet->limitMessage()->isHidden());

    f.service->failRename = true;
    // Only the outer spaces go; the double space inside the first name has to survive into the
    // request.
    sheet->firstField()->lineEdit()->setText(QStringLiteral("  Nova  Marie "));
    sheet->lastField()->lineEdit()->setText(QStringLiteral(" Quinn "));
    ASSERT_TRUE(sheet->primaryButton()->isEnabled());
    sheet->submit();
    // This relies on submit() marking the sheet busy before it returns; otherwise the wait would
    // end at once.
    ASSERT_TRUE(waitFor([&] { return !sheet->busy(); }));
    EXPECT_EQ(sheet->failureMessage()->text(), FriendlyError::message(std::runtime_error("The name was refused")));
    EXPECT_FALSE(sheet->failureMessage()->isHidden());
    EXPECT_EQ(f.form->openSheet(), sheet);  // stays open with the draft

    f.service->failRename = false;
    // Return in a field has to submit just as the direct call did.
    QTest::keyClick(sheet->lastField()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !f.form->openSheet(); }));
    // The refused attempt was logged as well, so the last entry is the one that went through.
    EXPECT_EQ(f.service->calls.filter(QStringLiteral("name ")).last(), QStringLiteral("name Nova  Marie|Quinn"));
    // The service's stored answer still carries the old name, so the header must come from the
    // names just saved.
    ASSERT_TRUE(waitFor([&] { return f.form->shownSpec().headerName == QStringLiteral("Nova  Marie Quinn"); }));
    // Compared by name rather than by pointer, because the redraw may have replaced the button
    // that opened the sheet.
    ASSERT_TRUE(waitFor([&] { return f.form->focusWidget() && f.form->focusWidget()->objectName() == "ostrel.account.edit-name"; }));
}

TEST(ProfileSettingsForm, EmailChangeTakesTwoStepsAndLeavesANote)
{
    PaneFixture f;
    f.make(overview(true));
    AccountDevice other{QStringLiteral("Old laptop"), QStringLiteral("s9"), false, Date::now()};
    AccountDevice here{QStringLiteral("Here"), QStringLiteral("s1"), true, Date::now()};
    f.service->answer->sessions = {here, other};
    // The sessions were added after the form's first load, so the model has to load again to know
    // them.
    runTask(f.form->model().load());
    f.form->changeEmail();
    auto *sheet = qobject_cast<AccountEmailSheet *>(f.form->openSheet());
    ASSERT_TRUE(sheet);
    sheet->emailField()->lineEdit()->setText(QStringLiteral(" next@example.com"));
    sheet->passwordField()->lineEdit()->setText(QStringLiteral("pw"));
    sheet->submit();
    // Waits for both conditions, since the sheet could show the new step while the request is
    // still finishing.
    ASSERT_TRUE(waitFor([&] { return sheet->codeStep() && !sheet->busy(); }));
    // The two spaces are intended: one belongs to the log's prefix, the other was typed.
    EXPECT_TRUE(f.service->calls.contains(QStringLiteral("email  next@example.com")));  // sent as typed
    EXPECT_EQ(sheet->pendingAddress()->text(), QStringLiteral("next@example.com"));
    // The address the code went to is reached by Tab and selected by keyboard.
    EXPECT_TRUE(sheet->pendingAddress()->focusPolicy() & Qt::TabFocus);
    sheet->pendingAddress()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(sheet->pendingAddress(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(sheet->pendingAddress()->selectedText(), QStringLiteral("next@example.com"));
    // Five digits are one short, so the button stays off.
    sheet->codeField()->lineEdit()->setText(QStringLiteral("12345"));
    EXPECT_FALSE(sheet->primaryButton()->isEnabled());
    sheet->returnToAddressStep();
    EXPECT_FALSE(sheet->codeStep());
    // Going back keeps what was typed, and the second submit works without entering the password
    // again.
    EXPECT_EQ(sheet->passwordField()->lineEdit()->text(), QStringLiteral("pw"));
    sheet->submit();
    ASSERT_TRUE(waitFor([&] { return sheet->codeStep() && !sheet->busy(); }));
    sheet->codeField()->lineEdit()->setText(QStringLiteral("123456"));
    sheet->submit();
    ASSERT_TRUE(waitFor([&] { return !f.form->openSheet(); }));
    ASSERT_TRUE(waitFor([&] { return f.form->shownSpec().emailChangedNote.has_value(); }));
    // The address comes from the service's confirmation, not from what was typed in the first
    // step.
    EXPECT_EQ(f.form->model().account()->profile.email, QStringLiteral("new@example.com"));
    // The service's answer still lists both sessions, so the model itself drops the other device.
    ASSERT_EQ(f.form->model().account()->sessions.size(), 1u);  // only this device stays listed

    // A sign-in change takes the note away and reloads.
    NotificationCenter::defaultCenter().post(AuthClient::kAuthChanged);
    // Waits for the reload too, because a sign-in change may leave the model without an account
    // for a while.
    ASSERT_TRUE(waitFor([&] { return !f.form->emailChanged() && f.form->model().account(); }));
}

// The change sheet opens with the keyboard in the current password, whose field has a style of its
// own (no minimum height); the other two take the sheet's 36.
TEST(ProfileSettingsForm, ThePasswordSheetOpensInTheCurrentPasswordOfItsOwnHeight)
{
    PaneFixture f;
    f.make(overview(true));
    // Built directly, without the form opening it. It is declared after the fixture and so is
    // destroyed before the model it points to.
    AccountPasswordSheet sheet(&f.form->model(), [](QString, QString) -> QCoro::Task<void> { co_return; });
    sheet.show();
    QApplication::setActiveWindow(&sheet);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    EXPECT_TRUE(sheet.currentField()->lineEdit()->hasFocus());
    EXPECT_FALSE(sheet.primaryButton()->isEnabled());
    EXPECT_FALSE(sheet.currentField()->currentSpec().minimumHeight.has_value());
    EXPECT_LT(sheet.currentField()->sizeHint().height(), 36);
    for (AppTextField *field : {sheet.newField(), sheet.confirmationField()}) {
        EXPECT_EQ(field->currentSpec().minimumHeight, 36.0);
        EXPECT_GE(field->sizeHint().height(), 36);
    }
}

// Each sheet is heard by its shown title, and the email sheet's name follows its step.
TEST(AccountSheets, ASheetIsHeardByItsTitle)
{
    PaneFixture f;
    f.make(overview(true));
    // Queries anew on each use, so the email sheet is heard as it stands after its step has
    // changed.
    const auto heard = [](QWidget *sheet) { return QAccessible::queryAccessibleInterface(sheet)->text(QAccessible::Name); };
    AccountPasswordSheet change(&f.form->model(), [](QString, QString) -> QCoro::Task<void> { co_return; });
    EXPECT_EQ(heard(&change), QStringLiteral("Change password"));
    AccountPasswordSetupSheet setup(&f.form->model());
    EXPECT_EQ(heard(&setup), QStringLiteral("Add password"));
    f.form->editName();
    ASSERT_TRUE(qobject_cast<AccountNameSheet *>(f.form->openSheet()));
    EXPECT_EQ(heard(f.form->openSheet()), QStringLiteral("Edit name"));
    f.form->openSheet()->reject();
    // The first sheet must be gone before the next one is opened, or openSheet() could still
    // return the old one.
    ASSERT_TRUE(waitFor([&] { return !f.form->openSheet(); }));
    f.form->changeEmail();
    auto *email = qobject_cast<AccountEmailSheet *>(f.form->openSheet());
    ASSERT_TRUE(email);
    EXPECT_EQ(heard(email), QStringLiteral("Change email"));
    email->emailField()->lineEdit()->setText(QStringLiteral("next@example.com"));
    email->passwordField()->lineEdit()->setText(QStringLiteral("pw"));
    email->submit();
    ASSERT_TRUE(waitFor([&] { return email->codeStep() && !email->busy(); }));
    EXPECT_EQ(heard(email), QStringLiteral("Verify new email"));
}

// The email sheet's explanation and hint take the contrast foreground and its error line the
// legible red of the appearance they are drawn in, also after the appearance switches while open.
TEST(AccountSheets, TheEmailSheetsTextsFollowAnAppearanceSwitch)
{
    // Declared first and therefore destroyed last, after the form and its sheets.
    AppearanceRestore restore;
    AppearanceMonitor::shared().setOverride(Appearance::light());
    PaneFixture f;
    f.make(overview(true));
    f.form->changeEmail();
    auto *sheet = qobject_cast<AccountEmailSheet *>(f.form->openSheet());
    ASSERT_TRUE(sheet);
    sheet->emailField()->lineEdit()->setText(QStringLiteral("next@example.com"));
    sheet->passwordField()->lineEdit()->setText(QStringLiteral("pw"));
    sheet->submit();
    ASSERT_TRUE(waitFor([&] { return sheet->codeStep() && !sheet->busy(); }));
    // The code the service refuses, used here to bring up the error line.
    sheet->codeField()->lineEdit()->setText(QStringLiteral("999999"));
    sheet->submit();
    // Asks whether the message would show if the sheet were shown, so the sheet's own visibility
    // plays no part.
    ASSERT_TRUE(waitFor([&] { return !sheet->busy() && sheet->failureMessage()->isVisibleTo(sheet); }));
    // Finds a label by the start of its text and returns null when none matches, which the
    // assertion below catches.
    const auto labelStarting = [&](const char *start) -> QLabel * {
        for (QLabel *label : sheet->findChildren<QLabel *>())
            if (label->text().startsWith(QLatin1String(start)))
                return label;
        return nullptr;
    };
    QLabel *explanation = labelStarting("Enter the six-digit code");
    QLabel *hint = labelStarting("Didn't receive it");
    ASSERT_TRUE(explanation && hint);
    // Colours are compared as text with their alpha included, so a mismatch prints readable
    // values.
    const auto ink = [](const QLabel *label) { return label->palette().color(QPalette::WindowText).name(QColor::HexArgb).toStdString(); };
    const auto expected = [](const QColor &c) { return c.name(QColor::HexArgb).toStdString(); };
    // Light comes first and is already in force, so the first round checks the colours before a
    // switch.
    for (const Appearance &appearance : {Appearance::light(), Appearance::darkAppearance(), Appearance::named(true, true)}) {
        SCOPED_TRACE(appearance.dark ? (appearance.highContrast ? "dark, high contrast" : "dark") : "light");
        AppearanceMonitor::shared().setOverride(appearance);
        // No events are processed after the override changes, so the labels must have taken their
        // new colours by the time setOverride() returns.
        for (QLabel *label : {explanation, hint})
            EXPECT_EQ(ink(label), expected(ContrastForeground::color(label, false))) << label->text().toStdString();
        EXPECT_EQ(ink(sheet->failureMessage()),
                  expected(SystemAppearance::readableColor(Environment::appearance(sheet->failureMessage()), DynamicColor::system(SystemColor::red))));
    }
    // After the last round the red must no longer be the light one, which proves that the line
    // really changed.
    EXPECT_NE(ink(sheet->failureMessage()), expected(SystemAppearance::readableColor(Appearance::light(), DynamicColor::system(SystemColor::red))));
}

// Return in a field sends the step; when it fails, the keyboard is back in that field, so the
// person corrects it and presses Return again without reaching for the pointer.
TEST(AccountSheets, AFailedStepGivesTheKeyboardBackToItsField)
{
    PaneFixture f;
    f.make(overview(true));
    f.form->changeEmail();
    auto *sheet = qobject_cast<AccountEmailSheet *>(f.form->openSheet());
    ASSERT_TRUE(sheet);
    // Without an active window there would be no focus widget to compare with.
    QApplication::setActiveWindow(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    QLineEdit *password = sheet->passwordField()->lineEdit();
    sheet->emailField()->lineEdit()->setText(QStringLiteral("next@example.com"));
    password->setFocus();
    QTest::keyClicks(password, QStringLiteral("wrong"));
    QTest::keyClick(password, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !sheet->busy() && sheet->failureMessage()->isVisibleTo(sheet); }));
    EXPECT_EQ(QApplication::focusWidget(), password);
    // Selects the refused text so that typing replaces it; otherwise the field would hold both
    // words.
    QTest::keyClick(password, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(password, QStringLiteral("right"));
    QTest::keyClick(password, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return sheet->codeStep() && !sheet->busy(); }));
    EXPECT_EQ(QApplication::focusWidget(), sheet->codeField()->lineEdit()) << "the code step takes the keyboard to the code";
    // The primary button is heard by what it now says.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(sheet->primaryButton())->text(QAccessible::Name), QStringLiteral("Change email"));
}

// Typing in the password sheet says no name: only the mismatch message, once when it appears and
// once when it goes (a screen reader speaks every name change it hears, hidden labels' too).
TEST(AccountSheets, TypingInThePasswordSheetSaysOnlyTheMessageThatChanged)
{
    // Outside the prepared child process the test only starts itself again there and returns that
    // outcome. The text must match this test's suite and name, because it says which test to run.
    if (!inAccessibilityBusChild())
        return runUnderAccessibilityBus("AccountSheets.TypingInThePasswordSheetSaysOnlyTheMessageThatChanged");
    ASSERT_TRUE(waitForAccessibilityBridge()) << "the accessibility bridge did not come on";
    PaneFixture f;
    f.make(overview(true));
    AccountPasswordSheet sheet(&f.form->model(), [](QString, QString) -> QCoro::Task<void> { co_return; });
    sheet.show();
    QApplication::setActiveWindow(&sheet);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    // Turns the recorded names into one readable line for failure messages; an object deleted
    // since then is written as gone.
    const auto said = [](const NamesSaid &heard) {
        QStringList names;
        for (const NamesSaid::Said &s : heard.said())
            names << (s.object ? s.object->objectName() : QStringLiteral("(gone)")) + QLatin1Char('=') + s.name;
        return names.join(QLatin1Char(' ')).toStdString();
    };

    // Listening starts after the sheet is open, so names announced while it was opening do not
    // count.
    NamesSaid heard;
    QTest::keyClicks(sheet.currentField()->lineEdit(), QStringLiteral("old secret"));
    QTest::keyClicks(sheet.newField()->lineEdit(), QStringLiteral("new secret"));
    EXPECT_TRUE(heard.said().empty()) << said(heard);
    // Seven letters of an unfinished match may raise the message only once, not at each key.
    QTest::keyClicks(sheet.confirmationField()->lineEdit(), QStringLiteral("new sec"));
    ASSERT_TRUE(sheet.mismatchMessage()->isVisible());
    EXPECT_EQ(heard.count(sheet.mismatchMessage()), 1) << said(heard);
    // The last of these letters makes both fields equal, which takes the message away.
    QTest::keyClicks(sheet.confirmationField()->lineEdit(), QStringLiteral("ret"));
    EXPECT_FALSE(sheet.mismatchMessage()->isVisible());
    // The count runs on from before: one announcement for appearing and one for going.
    EXPECT_EQ(heard.count(sheet.mismatchMessage()), 2) << said(heard);
    // Two in total means that both came from the mismatch message and no other object spoke.
    EXPECT_EQ(int(heard.said().size()), 2) << said(heard);
}

TEST(ProfileSettingsForm, PasswordChangedButSignInFailedAsksForASignIn)
{
    PaneFixture f;
    f.make(overview(true));
    int changes = 0;
    // Plays a change that succeeded on the server while the sign-in after it failed. The exception
    // carries that second failure, and the unreached co_return makes the lambda a coroutine.
    AccountPasswordSheet sheet(&f.form->model(), [&changes](QString, QString) -> QCoro::Task<void> {
        ++changes;
        throw PasswordChangedSignInNeeded(std::make_exception_ptr(std::runtime_error("network down")));
        co_return;
    });
    sheet.currentField()->lineEdit()->setText(QStringLiteral("old password"));
    sheet.newField()->lineEdit()->setText(QStringLiteral("new password"));
    sheet.confirmationField()->lineEdit()->setText(QStringLiteral("new passwor"));
    // The sheet is never shown in this test, so the message is checked by its own hidden flag
    // rather than by being visible.
    EXPECT_FALSE(sheet.mismatchMessage()->isHidden());
    sheet.confirmationField()->lineEdit()->setText(QStringLiteral("new password"));
    EXPECT_TRUE(sheet.mismatchMessage()->isHidden());
    sheet.submit();
    ASSERT_TRUE(waitFor([&] { return !sheet.busy(); }));
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(sheet.failureMessage()->text().isEmpty());
    // The wrapped cause must not be shown by itself, since it would not tell that the password has
    // changed.
    EXPECT_NE(sheet.failureMessage()->text(), QStringLiteral("network down"));
    EXPECT_TRUE(sheet.currentField()->lineEdit()->text().isEmpty());  // the old password is gone from the form
    // With the current password cleared the form is incomplete, so the same change cannot be sent
    // twice.
    EXPECT_FALSE(sheet.primaryButton()->isEnabled());
}

TEST(ProfileSettingsForm, APasswordChangeSaysSoAndKeepsThePane)
{
    PaneFixture f;
    // Gives the form an account to compare with when a sign-in change is announced.
    f.account = QStringLiteral("A");
    // As the authentication client does: the change signs this computer in again.
    f.changePassword = [](QString, QString) -> QCoro::Task<void> {
        NotificationCenter::defaultCenter().post(AuthClient::kAuthChanged);
        co_return;
    };
    // Called after changePassword is set, because make() copies it.
    f.make(overview(true));
    f.form->editPassword();
    auto *sheet = qobject_cast<AccountPasswordSheet *>(f.form->openSheet());
    ASSERT_TRUE(sheet);
    sheet->currentField()->lineEdit()->setText(QStringLiteral("old password"));
    sheet->newField()->lineEdit()->setText(QStringLiteral("new password"));
    sheet->confirmationField()->lineEdit()->setText(QStringLiteral("new password"));
    sheet->submit();
    ASSERT_TRUE(waitFor([&] { return !f.form->openSheet(); }));
    const QString said = QStringLiteral("Password changed. Other devices were signed out.");
    // Looks for the exact sentence in a visible label, so a hidden or leftover label does not
    // count.
    const auto shown = [&] {
        for (QLabel *label : f.form->findChildren<QLabel *>())
            if (label->text() == said && label->isVisible())
                return true;
        return false;
    };
    ASSERT_TRUE(waitFor(shown));
    // The announced sign-in change may cause work later on, and the note has to outlast it.
    QTest::qWait(50);
    EXPECT_TRUE(shown()) << "the fresh session of the same account resets nothing";
    EXPECT_EQ(f.form->shownSpec().state, AccountPaneSpec::State::account);

    // Another account signed in: the note belonged to the last one.
    f.account = QStringLiteral("B");
    NotificationCenter::defaultCenter().post(AuthClient::kAuthChanged);
    // The account changed before the announcement was posted, so the form finds "B" when it asks.
    ASSERT_TRUE(waitFor([&] { return !f.form->passwordChanged(); }));
    ASSERT_TRUE(waitFor([&] { return f.form->model().account().has_value(); }));
    EXPECT_FALSE(shown());
}

TEST(ProfileSettingsForm, DeviceSignOutAndGoogleLinkAndSignOutButtons)
{
    PaneFixture f;
    AccountOverview o = overview(true);
    // The middle id contains a slash, so of the two other devices only the phone can be signed
    // out.
    o.sessions = {{QStringLiteral("Here"), QStringLiteral("s1"), true, Date::now()}, {QStringLiteral("Old laptop"), QStringLiteral("s/2"), false, Date::now()},
                  {QStringLiteral("Phone"), QStringLiteral("s3"), false, Date::now()}};
    f.make(o);
    // An id that is no single path segment offers no sign-out; the good one asks first.
    EXPECT_EQ(f.form->findChildren<QWidget *>(QStringLiteral("ostrel.account.device-sign-out")).size(), 1);
    f.form->confirmDeviceSignOut(o.sessions[2]);
    ASSERT_TRUE(f.form->openDialog());
    // Opening the question must not revoke anything yet.
    EXPECT_TRUE(f.service->calls.filter(QStringLiteral("revoke")).isEmpty());
    const auto actions = f.form->openDialog()->findChildren<DialogActionButton *>();
    // The button is found by its role, so the test does not depend on its wording.
    auto signOut = std::find_if(actions.begin(), actions.end(), [](DialogActionButton *b) { return b->role() == ButtonRole::destructive; });
    ASSERT_NE(signOut, actions.end());
    (*signOut)->click();
    // The service still lists three sessions, so the drop to two is the model's own doing.
    ASSERT_TRUE(waitFor([&] { return f.form->model().account()->sessions.size() == 2; }));
    EXPECT_EQ(f.service->calls.filter(QStringLiteral("revoke")), QStringList{QStringLiteral("revoke s3")});

    // Google link: each callback status has its outcome.
    const std::vector<std::pair<QString, std::optional<QString>>> statuses = {
        {QStringLiteral("email_mismatch"),
         QStringLiteral("That Google email doesn't match your Ostrel email. Try again with the Google account that uses your Ostrel email.")},
        {QStringLiteral("already_linked"), QStringLiteral("That Google account is already linked to another Ostrel account. Try another account.")},
        {QStringLiteral("weird"), QStringLiteral("Google couldn't be linked. Try again.")},
        {QString(), QStringLiteral("Google couldn't be linked. Try again.")},
        {QStringLiteral("connected"), std::nullopt},
    };
    for (const auto &[status, failure] : statuses) {
        // Takes effect with the next link, when the fixture creates a new browser.
        f.linkStatus = status;
        // Counts entries that are exactly "overview", taken beforehand so that each round measures
        // only its own loads.
        const int loads = int(f.service->calls.count(QStringLiteral("overview")));
        f.form->linkGoogle();
        f.form->linkGoogle();  // a second click while linking starts nothing
        EXPECT_TRUE(f.form->linking());
        ASSERT_TRUE(waitFor([&] { return !f.form->linking(); })) << status.toStdString();
        // The successful round comes last, so it also shows that an earlier failure text is
        // cleared.
        EXPECT_EQ(f.form->model().methodFailure(), failure) << status.toStdString();
        // Only a completed link loads the account again, and exactly once despite the second
        // click; a refused one adds no load.
        EXPECT_EQ(int(f.service->calls.count(QStringLiteral("overview"))), loads + (failure ? 0 : 1)) << status.toStdString();
    }

    // The pane redraws once the link has ended; then the sign-out buttons are enabled again.
    ASSERT_TRUE(waitFor([&] { return f.child<QAbstractButton>("ostrel.account.sign-out-everywhere")->isEnabled(); }));
    f.child<QAbstractButton>("ostrel.account.sign-out-everywhere")->click();
    ASSERT_EQ(f.signOuts.size(), 1u);
    EXPECT_EQ(f.signOuts[0], SignOutCoordinator::Kind::SignOutEverywhere);
}

// "Link Google" pressed from the keyboard: the pane is busy while the browser is out (its rebuilt
// controls disabled), and once the link ends, linked or refused, the keyboard is on the Google
// button again instead of nowhere. Meanwhile it stays on the disabled Google button, never on the
// pane, which a screen reader hears as a nameless filler.
TEST(ProfileSettingsForm, TheKeyboardComesBackToGoogleAfterALink)
{
    for (const char *status : {"connected", "email_mismatch"}) {
        SCOPED_TRACE(status);
        PaneFixture f;
        f.linkStatus = QString::fromLatin1(status);
        // The browser answers only once the busy pane was looked at.
        f.heldAnswer = std::make_shared<std::function<void()>>();
        f.make(overview(true));
        // Used only up to the key press; the busy redraw may delete this button.
        auto *google = f.child<QAbstractButton>("ostrel.account.google");
        ASSERT_TRUE(google && google->isEnabled());
        google->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(google->hasFocus());
        // Counts the moments when focus rests on the form itself or on a widget without an object
        // name.
        int paneHeard = 0;
        // The connection is kept so it can be cut at the end of the round, before the fixture is
        // torn down and moves the focus.
        const QMetaObject::Connection listening = QObject::connect(qApp, &QApplication::focusChanged, f.form.get(), [&paneHeard, &f](QWidget *, QWidget *now) {
            paneHeard += now && (now == f.form.get() || now->objectName().isEmpty());
        });
        // What the service says once the link went through.
        if (std::string_view(status) == "connected")
            f.service->answer = overview(true, {QStringLiteral("google")});
        QTest::keyClick(google, Qt::Key_Space);
        ASSERT_TRUE(waitFor([&] { return f.form->linking(); }));
        // Once the pane redrew busy.
        EXPECT_TRUE(waitFor([] {
            QWidget *busy = QApplication::focusWidget();
            return busy && busy->objectName() == QLatin1String("ostrel.account.google") && !busy->isEnabled();
        })) << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing has the keyboard");
        // The slot exists from the start but stays empty until the browser's start() fills it.
        ASSERT_TRUE(waitFor([&] { return bool(*f.heldAnswer); }));
        // Run from the event loop, as an answer from outside would be, and not from within the
        // test's own call.
        QTimer::singleShot(0, *f.heldAnswer);
        ASSERT_TRUE(waitFor([&] { return !f.form->linking(); }));
        EXPECT_TRUE(waitFor([&] {
            QWidget *focus = QApplication::focusWidget();
            return focus && focus->objectName() == QLatin1String("ostrel.account.google") && focus->isEnabled();
        })) << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing has the keyboard");
        EXPECT_EQ(f.child<QAbstractButton>("ostrel.account.google")->text(),
                  QString::fromLatin1(std::string_view(status) == "connected" ? "Unlink" : "Link Google"));
        EXPECT_EQ(paneHeard, 0);
        QObject::disconnect(listening);
    }
}

TEST(ProfileSettingsForm, ASignInChangeClosesSheetsAndHidingAbandonsTheLink)
{
    PaneFixture f;
    // Without a password, editPassword() opens the setup sheet, which mails a link to the address
    // instead of asking for passwords.
    f.make(overview(false));
    f.form->editPassword();
    ASSERT_TRUE(qobject_cast<AccountPasswordSetupSheet *>(f.form->openSheet()));
    auto *setup = qobject_cast<AccountPasswordSetupSheet *>(f.form->openSheet());
    EXPECT_EQ(setup->addressLabel()->text(), QStringLiteral("nova@example.com"));
    setup->submit();
    // The sheet stays open once the mail is sent and only offers to be closed, as the button
    // checks below show.
    ASSERT_TRUE(waitFor([&] { return setup->sent(); }));
    EXPECT_TRUE(f.service->calls.contains(QStringLiteral("setup nova@example.com")));
    EXPECT_EQ(setup->cancelButton()->title(), QStringLiteral("Done"));
    EXPECT_TRUE(setup->primaryButton()->isHidden());

    NotificationCenter::defaultCenter().post(AuthClient::kAuthChanged);
    ASSERT_TRUE(waitFor([&] { return !f.form->openSheet(); }));
    // The form loads again after the announcement, and the link below needs that account in place.
    ASSERT_TRUE(waitFor([&] { return f.form->model().account().has_value(); }));

    f.form->linkGoogle();
    EXPECT_TRUE(f.form->linking());
    f.form->hide();
    // Checked without a wait: hiding must end the link before hide() returns.
    EXPECT_FALSE(f.form->linking());
    // Time for the browser's answer, already posted, to arrive and find its link given up.
    QTest::qWait(50);
    EXPECT_FALSE(f.form->model().methodFailure());  // an abandoned link says nothing
}

} // namespace
} // namespace ostrel::test
