/*
 * Draws the account and vocabulary pages with their sheets in every appearance and writes each
 * picture as a PNG for a person to look at. Fake services give full, long, empty or failing
 * answers, so no picture depends on a server. For each appearance the shared monitor and the
 * application palette are set first, then the widgets are built, shown and loaded, and a helper
 * lets the event loop run before it grabs them. A running count of written files is compared at
 * the end with the number the loops should give.
 */
#include "Ostrel/Account/AccountSettingsSheets.h"
#include "Ostrel/Design/ProfileAvatarWidget.h"
#include "Ostrel/Account/ProfileSettingsForm.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Design/FieldChrome.h"
#include "Ostrel/Vocabulary/VocabImportSheet.h"
#include "Ostrel/Vocabulary/VocabularySettingsForm.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Vocabulary/VocabCorrections.h"
#include "OstrelKit/Vocabulary/VocabStore.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <gtest/gtest.h>

#include <iostream>
#include <stdexcept>

namespace ostrel::test {
namespace {

// The environment variable wins over the compiled-in folder. Unset and empty are treated alike,
// because qgetenv gives an empty array for both.
QString galleryDir()
{
    const QByteArray overridden = qgetenv("OSTREL_GALLERY_DIR");
    return (overridden.isEmpty() ? QStringLiteral(OSTREL_GALLERY_DIR) : QString::fromUtf8(overridden)) + QStringLiteral("/account");
}

// Without an answer set, the overview fails, which is how the failure picture is made. The other
// calls succeed at once and change nothing.
struct GalleryService final : AccountSettingsServing {
    std::optional<AccountOverview> answer;
    QCoro::Task<AccountOverview> overview() override
    {
        if (!answer)
            throw std::runtime_error("The service can't be reached right now. Check your connection and try again.");
        co_return AccountOverview(*answer);  // a copy: the task moves what it is handed
    }
    QCoro::Task<bool> googleAvailable() override { co_return true; }
    QCoro::Task<void> updateName(QString, QString) override { co_return; }
    QCoro::Task<void> removeGoogle() override { co_return; }
    QCoro::Task<void> revokeSession(QString) override { co_return; }
    QCoro::Task<AuthClient::EmailChangeRequest> requestEmailChange(QString e, QString) override
    {
        co_return AuthClient::EmailChangeRequest{Uuid::random(), e, QString()};
    }
    QCoro::Task<QString> confirmEmailChange(Uuid, QString) override { co_return QString(); }
    QCoro::Task<void> sendPasswordSetup(QString) override { co_return; }
};

// Both variants fill the same sections; longTexts swaps in strings that strain the layout and also
// turns the password off, so the two pictures cover both password states.
AccountOverview fullAccount(bool longTexts)
{
    AccountOverview o;
    o.profile.email = longTexts ? QStringLiteral("a.very.long.address.that.keeps.going.on@subdomain.example-organisation.example") : QStringLiteral("nova@example.com");
    o.profile.displayName = longTexts ? QStringLiteral("Nova Annabelle Wilhelmina Newcomer-Featherstonehaugh") : QStringLiteral("Nova Newcomer");
    o.profile.hasPassword = !longTexts;
    o.methods = {{QStringLiteral("nova@gmail.example"), QStringLiteral("google")}};
    o.usage.available = true;
    o.usage.month = QStringLiteral("2025-06-01");
    o.usage.resetsAt = QStringLiteral("2025-07-01T00:00:00Z");
    // The meters get different fill levels: 5400 of 36000 seconds is 15 percent, 180 of 200
    // requests is 90 percent, and 700 MiB of 5 GiB is about 14 percent.
    o.usage.transcriptionSeconds = 5400;
    o.usage.transcriptionLimit = 36000;
    o.usage.aiRequests = 180;
    o.usage.aiLimit = 200;
    o.usage.attachmentBytes = 734003200;
    o.usage.attachmentLimit = 5368709120;
    // One current device, one dated two hours back, and one with neither a name nor a real date,
    // to show how the list copes with missing details.
    o.sessions = {{QStringLiteral("Work laptop"), QStringLiteral("s1"), true, Date::now()},
                  {QStringLiteral("Ann's iPhone"), QStringLiteral("s2"), false, Date(Date::now().timeIntervalSinceReferenceDate() - 7200)},
                  {QString(), QStringLiteral("s3"), false, Date::distantPast()}};
    return o;
}

// An avatar that never gets a photo: the fetch throws before any request is made. The widget is
// created with new and no parent, so whoever calls this has to take it over.
ProfileAvatarWidget *quietAvatar()
{
    ProfileAvatarModel::Services s;
    s.serverURL = [] { return QStringLiteral("http://127.0.0.1:1"); };
    s.sessionGeneration = [] { return QStringLiteral("g"); };
    s.fetch = [](QString, CancellationToken) -> QCoro::Task<QByteArray> {
        throw std::runtime_error("no photo");
        // Never reached, but it makes the lambda a coroutine. Without it the exception would leave
        // the call itself instead of arriving through the task.
        co_return {};
    };
    s.decodeThumbnail = [](const QByteArray &) { return QVariant(); };
    return new ProfileAvatarWidget(std::move(s));
}

// Returns void because ASSERT_TRUE needs that. A failed write ends only this helper and is not
// counted, so the total at the end is wrong as well.
void save(QWidget *w, const QDir &dir, const QString &name, int &saved)
{
    // Runs the event loop briefly so that pending layout and painting are done before the grab.
    QTest::qWait(30);
    ASSERT_TRUE(w->grab().toImage().save(dir.filePath(name + QStringLiteral(".png"))));
    ++saved;
}

TEST(AccountGallery, AccountAndVocabularyPagesInEveryAppearance)
{
    QDir dir(galleryDir());
    // Creates the folder itself with any missing parents; saving an image does not create folders.
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    int saved = 0;
    // Declared before the ledger, so the ledger is destroyed first and the folder is removed after
    // it.
    QTemporaryDir ledgerDir;
    VocabCorrectionStore ledger(ledgerDir.path());
    for (int i = 0; i < 3; ++i) {
        ledger.recordCorrections(QStringLiteral("ask Jon"), QStringLiteral("ask John"));
        ledger.recordCorrections(QStringLiteral("deploy Kubernetis"), QStringLiteral("deploy Kubernetes"));
    }
    for (const Appearance &appearance : Appearance::all()) {
        // Both settings reach the whole process, so they are made before this round's widgets
        // exist.
        monitor.setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        const QString a = appearance.name();
        // Account: full, long texts, signed out, failure.
        for (int state = 0; state < 4; ++state) {
            auto service = std::make_shared<GalleryService>();
            // States 0 and 1 get an overview. State 3 loads without one and fails; state 2 never
            // loads.
            if (state < 2)
                service->answer = fullAccount(state == 1);
            ProfileSettingsForm::Options options;
            options.service = service;
            const Uuid session = Uuid::random();
            // Gives the same id on each call, so the model does not take the answer for one from
            // another session and drop it.
            options.scope = [session] { return session; };
            options.makeAvatar = quietAvatar;
            options.isSignedIn = [state] { return state != 2; };
            ProfileSettingsForm form(options);
            if (state == 2)
                form.model().reset();
            QScrollArea scroll;
            scroll.setWidget(&form);
            scroll.setWidgetResizable(true);
            // The grab covers only what the scroll area shows, so the filled pages get a tall
            // window and the two short ones a low one.
            scroll.resize(640, state < 2 ? 1500 : 300);
            scroll.show();
            if (state != 2)
                runTask(form.model().load());
            const char *names[] = {"account", "account-long", "account-signed-out", "account-failure"};
            save(&scroll, dir, QStringLiteral("%1-%2").arg(QString::fromLatin1(names[state]), a), saved);
            // The scroll area owns the form since setWidget and would delete it, though it lives
            // on the stack. Taking it back prevents that, and the form's model stays usable for
            // the sheets below.
            scroll.takeWidget();
            // The sheets need a loaded account, and the name sheet reads its profile directly, so
            // they are drawn from the full state.
            if (state == 0) {
                AccountEmailSheet email(&form.model(), [] {});
                email.show();
                save(&email, dir, QStringLiteral("sheet-email-%1").arg(a), saved);
                AccountPasswordSheet password(&form.model());
                password.newField()->lineEdit()->setText(QStringLiteral("longenough"));
                password.confirmationField()->lineEdit()->setText(QStringLiteral("different"));
                password.show();
                save(&password, dir, QStringLiteral("sheet-password-%1").arg(a), saved);
                AccountPasswordSetupSheet setup(&form.model());
                setup.show();
                save(&setup, dir, QStringLiteral("sheet-password-setup-%1").arg(a), saved);
                AccountNameSheet name(form.model().account()->profile, [](QString, QString) -> QCoro::Task<bool> { co_return true; });
                // A name may have 120 scalars, so 121 letters in the first field alone are already
                // too many.
                name.firstField()->lineEdit()->setText(QString(121, QLatin1Char('N')));
                name.show();
                save(&name, dir, QStringLiteral("sheet-name-too-long-%1").arg(a), saved);
            }
        }
        // Vocabulary: terms with suggestions, 3,000 terms, empty, failure, a failed Contacts read.
        for (int state = 0; state < 5; ++state) {
            // 3,000 rows take long to lay out: the light appearance shows them.
            if (state == 1 && appearance.name() != Appearance::light().name())
                continue;
            std::vector<VocabTermOut> terms;
            // State 1 has 3000 terms, states 0 and 4 have six. States 2 and 3 have none: one is
            // truly empty, the other's fetch throws.
            const int count = state == 1 ? 3000 : state == 0 || state == 4 ? 6 : 0;
            static const char *kinds[] = {"person", "acronym", "term"};
            for (int i = 0; i < count; ++i) {
                VocabTermOut t;
                t.id = QString::number(i);
                // The text follows the same i % 3 as the kind: 0 gives "Person 0 Name", 1 gives
                // "ACR1", 2 gives "term-2". Acronyms repeat in the long list, as 1 and 301 both
                // give "ACR1", but the ids stay distinct.
                t.term = i % 3 == 0 ? QStringLiteral("Person %1 Name").arg(i) : i % 3 == 1 ? QStringLiteral("ACR%1").arg(i % 100) : QStringLiteral("term-%1").arg(i);
                t.kind = VocabKind(QString::fromLatin1(kinds[i % 3]));
                terms.push_back(t);
            }
            VocabStore::Services s;
            s.fetch = [terms, state](CancellationToken) -> QCoro::Task<std::vector<VocabTermOut>> {
                if (state == 3)
                    throw std::runtime_error("The service can't be reached right now.");
                // Hands out a copy, so the captured list is still whole if the page fetches again.
                co_return std::vector<VocabTermOut>(terms);
            };
            VocabStore store(std::move(s));
            // The page keeps pointers to the store and the ledger, so both are declared before it
            // and outlive it.
            VocabularySettingsForm page(&store, &ledger);
            QScrollArea scroll;
            scroll.setWidget(&page);
            scroll.setWidgetResizable(true);
            scroll.resize(640, 900);
            scroll.show();
            QTest::qWait(30);
            if (state == 4) {
                VocabularySettingsForm::ImportSources failing;
                failing.contactNames = []() -> QCoro::Task<std::optional<QStringList>> {
                    throw std::runtime_error("the address book \u201cWork\u201d will not open");
                    co_return std::nullopt;
                };
                page.setImportSources(std::move(failing));
                runTask(page.importFromContacts());
                QTest::qWait(30);
                // The range is read after the wait above, when the layout has taken in the result
                // of the import; read earlier, the maximum could be out of date.
                scroll.verticalScrollBar()->setValue(scroll.verticalScrollBar()->maximum());
            }
            const char *names[] = {"vocabulary", "vocabulary-3000", "vocabulary-empty", "vocabulary-failure", "vocabulary-import-failure"};
            save(&scroll, dir, QStringLiteral("%1-%2").arg(QString::fromLatin1(names[state]), a), saved);
            scroll.takeWidget();
        }
        // The import sheet: many names with long ones and some already added (the list scrolls), all
        // already added, nothing found.
        std::vector<VocabTerms::Candidate> many;
        for (int i = 0; i < 30; ++i) {
            const QString term = i == 3 ? QStringLiteral("Maximiliana Wilhelmina Featherstonehaugh-Cholmondeley of Upper Wallop")
                                        : QStringLiteral("Person %1 Name").arg(i);
            // Every fourth name from index 1 counts as already added: 1, 5, 9 and so on to 29,
            // eight of the thirty.
            many.push_back({QString::number(i), term, VocabTerms::Kind::person, VocabTerms::Source::contacts, i % 4 == 1});
        }
        // Takes just the candidate at index 1, which is marked as added, so this sheet has nothing
        // left to add.
        std::vector<VocabTerms::Candidate> known(many.begin() + 1, many.begin() + 2);
        const std::pair<std::vector<VocabTerms::Candidate>, const char *> sheets[] = {
            {many, "vocabulary-import"}, {known, "vocabulary-import-all-added"}, {{}, "vocabulary-import-empty"}};
        for (const auto &[candidates, name] : sheets) {
            VocabImportSheet sheet(candidates, VocabImportSheetSpec::contactsEmptyMessage(), [](auto) {}, [] {});
            sheet.setAutoFillBackground(true);
            sheet.show();
            save(&sheet, dir, QStringLiteral("%1-%2").arg(QString::fromLatin1(name), a), saved);
        }
    }
    // The monitor is shared, so the override is removed for the tests that run after this one.
    monitor.setOverride(std::nullopt);
    // Each appearance gives four account pages, four account sheets, four vocabulary pages and
    // three import sheets. The 3000-term page is drawn once, in light, hence the one added: two
    // appearances would make 31.
    EXPECT_EQ(saved, int(std::size(Appearance::all())) * (4 + 4 + 4 + 3) + 1);
    std::cout << "account gallery: " << dir.absolutePath().toStdString() << '\n';
}

} // namespace
} // namespace ostrel::test
