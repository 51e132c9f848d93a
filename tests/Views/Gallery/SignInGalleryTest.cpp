// The sign-in, reset, setup and sign-out pages in every appearance, to PNG files.

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/SignIn/OnboardingAuthentication.h"
#include "Ostrel/SignIn/OnboardingFlow.h"
#include "Ostrel/App/OnboardingStepPages.h"
#include "Ostrel/Import/ImportPage.h"
#include "Ostrel/Import/ImportViewModel.h"
#include "OstrelKit/Import/ImportReceipt.h"
#include "Ostrel/SignIn/OnboardingFlowView.h"
#include "Ostrel/SignIn/OnboardingPermissions.h"
#include "Ostrel/SignIn/OnboardingHero.h"
#include "Ostrel/SignIn/OnboardingLayout.h"
#include "Ostrel/SignIn/OnboardingStore.h"
#include "Ostrel/SignIn/PasswordResetView.h"
#include "Ostrel/SignIn/SignOutFlowOverlay.h"
#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Auth/PasswordResetFlow.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

// The environment variable is looked up at run time and wins over the folder compiled in as the
// OSTREL_GALLERY_DIR macro. A variable that is unset and one that is set but empty both give an
// empty QByteArray, so both fall back to the macro.
QString signInGalleryDir()
{
    const QByteArray overridden = qgetenv("OSTREL_GALLERY_DIR");
    return overridden.isEmpty() ? QStringLiteral(OSTREL_GALLERY_DIR) : QString::fromUtf8(overridden);
}

// Spins the event loop for 30 ms between showing and grabbing, so that queued layout and paint
// events are handled before the picture is taken. The widget is left shown; its owner closes it by
// destroying it.
QImage grab(QWidget &w, QSize size = {760, 820})
{
    w.resize(size);
    w.show();
    QTest::qWait(30);
    return w.grab().toImage();
}

// Once the illustration's items have all come to rest.
QImage grabFramed(OnboardingLayout &w, QSize size = {1200, 900})
{
    w.resize(size);
    w.show();
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void and
    // this one returns the image. If the art is still moving after 3 seconds, the test is marked
    // failed but the picture is still taken.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.art()->resting(); }, 3000));
    QTest::qWait(30);
    return w.grab().toImage();
}

TEST(Gallery, RendersTheSignInResetSetupAndSignOutPagesInEveryAppearance)
{
    QDir dir(signInGalleryDir());
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    // Declared before the defaults and the auth storage that keep their files in it, so it is
    // destroyed after them.
    TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    AuthClient auth(std::make_shared<TokenStore::FileStorage>(folder.file(QStringLiteral("auth.json"))), [] { return Date::now(); },
                    nullptr, defaults, {}, AuthEnvironment{});
    // The store reads this through a reference on each call, so it has to outlive the store. The
    // flows below are given the same value, except the one that shows a changed account.
    std::optional<QString> account = QStringLiteral("https://s|u");
    OnboardingStore store(defaults, [&] { return account; });
    // Passed to the sign-in pages and left in its starting state; the reset pages drive a flow of
    // their own.
    PasswordResetFlow shared;
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    for (const Appearance &appearance : Appearance::all()) {
        // The override and the application palette are process-wide, so both are set before this
        // pass builds its pages.
        monitor.setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        // The name comes before the appearance, so "sign-up" in an appearance called X becomes
        // signin-sign-up-X.png. A failed ASSERT leaves just this lambda: the failure is recorded
        // and the remaining pages are still rendered.
        const auto save = [&](const QImage &image, const QString &name) {
            ASSERT_TRUE(image.save(dir.filePath(QStringLiteral("signin-%1-%2.png").arg(name, appearance.name()))));
        };
        for (const bool signUp : {false, true}) {
            OnboardingAuthentication::Options options;
            options.preview = true;
            options.startsWithSignUp = signUp;
            options.previewLastUsedMethod = AuthClient::SignInMethod::Google;
            if (!signUp)
                options.notice = QStringLiteral("Your session ended. Sign in again to keep working, and your notes will be where you left "
                                                "them on every device you use with Ostrel.");
            OnboardingAuthentication screen(auth, shared, store, options);
            save(grab(screen), signUp ? QStringLiteral("sign-up") : QStringLiteral("sign-in"));
        }
        // Made anew for each appearance, because the steps below move it on from the request to
        // the new password.
        PasswordResetFlow flow;
        flow.begin(QStringLiteral("someone.with.a.rather.long.address@example.com"));
        {
            PasswordResetView reset(flow, auth, false);
            save(grab(reset), QStringLiteral("reset-request"));
        }
        // The link's origin equals the second argument. The result is asserted because the next
        // page depends on the flow having accepted the token.
        ASSERT_TRUE(flow.handle(QUrl(QStringLiteral("https://web.test/reset?token=t0k")), QStringLiteral("https://web.test"), {}));
        flow.setPassword(QStringLiteral("abcdefgh"));
        // Differs from the password in its last character, so the page is drawn with a
        // confirmation that does not match.
        flow.setConfirmation(QStringLiteral("abcdefgX"));
        {
            PasswordResetView reset(flow, auth, true);
            save(grab(reset), QStringLiteral("reset-password"));
        }
        for (int step : {0, 1, 2, 3, 4, 5}) {
            store.beginIfNeeded();
            OnboardingFlow setup(store, *account, step, true, [] {});
            OnboardingFlowView::Steps steps;
            steps.accountDisplayName = [] { return QStringLiteral("Nova Newcomer"); };
            steps.accountEmail = [] { return QStringLiteral("nova@example.com"); };
            OnboardingFlowView view(setup, steps);
            save(grab(view), QStringLiteral("setup-%1").arg(step));
        }
        {
            // The import step as the program shows it: the import page at its source choice.
            ImportViewModel::Environment env;
            // The readers report no pending mutation, no activity and no failure, so nothing in
            // the model moves the page past its source choice.
            env.scopeProvider = [] { return std::optional<QString>(QStringLiteral("scope")); };
            env.pendingRead = [] { return std::vector<SyncOp::ImportMutation>(); };
            env.activityRead = [] { return ImportViewModel::Activity(); };
            env.failureRead = [](const SyncOp::ImportMutation &) { return std::optional<QString>(); };
            // The environment keeps a pointer to the cache and the view's callback a reference to
            // the model. Cache, model and view are declared in that order so that they are
            // destroyed in reverse.
            ReadCache cache(folder.file(QStringLiteral("cache")));
            env.cache = &cache;
            ImportViewModel importModel(env);
            OnboardingFlow setup(store, *account, 1, true, [] {});
            OnboardingFlowView::Steps steps;
            steps.importPage = [&importModel](OnboardingFlow &flow) { return OnboardingStepPages::importStep(flow, importModel); };
            OnboardingFlowView view(setup, steps);
            save(grab(view), QStringLiteral("setup-1-import-page"));
        }
        {
            // The imports page of the settings with two past imports in its history.
            TempFolder cacheFolder;
            // A folder of its own: the receipts written below would otherwise stay in the cache
            // that the import step opens again in the next appearance, under the same scope.
            ReadCache cache(cacheFolder.file(QStringLiteral("cache")));
            // Writes one finished import into the cache, from where the model reads it back. A
            // title doubles as its entry's id and key, so titles within a receipt should differ.
            const auto receipt = [&](const char *id, const char *label, const char *createdAt, std::vector<std::pair<const char *, const char *>> entries) {
                ImportReceipt r;
                r.id = QString::fromLatin1(id);
                r.label = QString::fromLatin1(label);
                r.state = QStringLiteral("completed");
                r.createdAt = QString::fromLatin1(createdAt);
                for (const auto &[title, category] : entries) {
                    ImportReceipt::Entry e;
                    e.id = e.key = QString::fromLatin1(title);
                    e.kind = QStringLiteral("note");
                    e.state = QStringLiteral("imported");
                    e.title = e.id;
                    e.sourceMetadata = std::map<QString, QString>{{QStringLiteral("category"), QString::fromLatin1(category)}};
                    r.items.push_back(e);
                }
                // The key joins scope and id, so the two receipts are stored apart as "scoper1"
                // and "scoper2".
                cache.replace(r.encode(), ReadCache::Kind::importReceipt, QStringLiteral("scope") + r.id);
            };
            receipt("r1", "Vault", "2026-12-28T09:00:00Z", {{"Trip checklist", "Projects"}, {"Pesto pasta", "Recipes"}, {"Standup notes", "Projects"}});
            receipt("r2", "tasks.csv", "2026-12-29T16:30:00Z", {{"Pay rent", "Home"}});
            ImportViewModel::Environment env;
            env.scopeProvider = [] { return std::optional<QString>(QStringLiteral("scope")); };
            env.pendingRead = [] { return std::vector<SyncOp::ImportMutation>(); };
            env.activityRead = [] { return ImportViewModel::Activity(); };
            env.failureRead = [](const SyncOp::ImportMutation &) { return std::optional<QString>(); };
            env.cache = &cache;
            ImportViewModel importModel(env);
            // Checked before the page is drawn, so that a receipt that could not be read back
            // fails here and does not just leave a shorter history in the picture.
            ASSERT_EQ(importModel.serviceList().historyReceipts().size(), 2u);
            ImportPage page(importModel, {});
            save(grab(page, {760, 1100}), QStringLiteral("import-history"));
        }
        {
            // In a large window the pages stand beside the hero pane.
            OnboardingAuthentication::Options options;
            options.preview = true;
            OnboardingLayout framed(0, new OnboardingAuthentication(auth, shared, store, options));
            save(grabFramed(framed), QStringLiteral("framed-sign-in"));
            // Declared before the layout that holds its view, so the flow outlives the view. Step
            // 3 is given to the flow and to the layout, and the two must agree for page and hero
            // to belong together.
            OnboardingFlow setup(store, *account, 3, true, [] {});
            OnboardingFlowView::Steps steps;
            // The permission rows as the program shows them, with the dividers between them.
            steps.permissions = []() -> QWidget * { return new OnboardingPermissions(); };
            OnboardingLayout framedSetup(3, new OnboardingFlowView(setup, steps));
            save(grabFramed(framedSetup), QStringLiteral("framed-setup-3"));
            for (int step = 1; step <= 5; ++step) {
                // An empty widget stands in for the page, leaving the hero as the subject. The
                // loop starts at 1 because step 0 is the hero beside the sign-in page above.
                OnboardingLayout hero(step, new QWidget);
                save(grabFramed(hero, {1000, 800}), QStringLiteral("hero-step-%1").arg(step));
            }
        }
        {
            // The store still answers with the first account while this flow belongs to another
            // one, and that mismatch is what the picture shows.
            OnboardingFlow other(store, QStringLiteral("https://s|other"), 3, true, [] {});
            OnboardingFlowView view(other, {});
            save(grab(view), QStringLiteral("setup-account-changed"));
        }
        using Phase = SignOutCoordinator::Phase;
        // The text becomes the end of the file name, so two phases with the same text would
        // overwrite each other's picture.
        const std::pair<Phase, const char *> phases[] = {
            {Phase::confirmingIntent(SignOutCoordinator::Kind::SignOut), "intent"},
            {Phase::confirmingIntent(SignOutCoordinator::Kind::SignOutEverywhere), "everywhere"},
            {Phase::of(Phase::Case::Draining), "draining"},
            {Phase::confirming(3), "unsynced"},
            {Phase::of(Phase::Case::Finishing), "finishing"},
            {Phase::of(Phase::Case::CleanupFailed), "cleanup-failed"},
        };
        for (const auto &[phase, name] : phases) {
            SignOutFlowCard card(phase, 12, {});
            // The width is fixed and the height follows the card's size hint, because the phases
            // differ in how much they show.
            save(grab(card, {380, card.sizeHint().height()}), QStringLiteral("signout-") + QString::fromLatin1(name));
        }
    }
    // Lifts the process-wide override, so tests that run later in this process do not inherit the
    // last appearance.
    monitor.setOverride(std::nullopt);
}

} // namespace
} // namespace ostrel::test
