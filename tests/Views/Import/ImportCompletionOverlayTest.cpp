/*
 * Checks how a finished import becomes a notice on screen and where its button leads. The notice
 * tests record made-up receipts in a store, run the event loop so the overlay can react, then look
 * at the card and at what a click passes to the opening callback. The notice is tried in the
 * corner of a bare widget, in a window's feedback stack and over a shell whose setup hides the
 * sections. Two further tests count the service's list reads to see what sets off a refresh. Cache
 * and defaults live in a temporary folder made for each test, so no notice carries over.
 */
#include "Ostrel/App/WindowContent.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Design/NotificationCard.h"
#include "Ostrel/Design/ActionFeedbackHost.h"
#include "Ostrel/Design/ActionFeedbackStore.h"
#include "Ostrel/Import/ImportCompletionOverlay.h"
#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QMainWindow>
#include <gtest/gtest.h>

namespace ostrel {
namespace {

// The co_return after each throw is never reached, but it makes the function a coroutine. The
// error is therefore kept in the task and comes out where the task is awaited, not at the call.
struct NoService final : ImportActivityReading {
    QCoro::Task<std::vector<ImportReceipt>> imports() override { throw std::runtime_error("offline"); co_return {}; }
    QCoro::Task<ImportReceipt> importJob(QString) override { throw std::runtime_error("offline"); co_return {}; }
    QCoro::Task<std::vector<NoteCategoryOut>> noteCategories() override { throw std::runtime_error("offline"); co_return {}; }
};

// Counts the service's import lists it is asked for; it has none.
struct CountedService final : ImportActivityReading {
    // A QCoro task starts running when it is called, so this rises as soon as imports() is asked
    // for, before anyone has the answer.
    int lists = 0;
    QCoro::Task<std::vector<ImportReceipt>> imports() override { ++lists; co_return {}; }
    QCoro::Task<ImportReceipt> importJob(QString) override { throw std::runtime_error("offline"); co_return {}; }
    QCoro::Task<std::vector<NoteCategoryOut>> noteCategories() override { co_return {}; }
};

// Builds a completed receipt with one imported entry for each pair of kind and list. Entry ids
// count up from e1 inside the receipt: a note without a list followed by a task in list 4 gives e1
// and e2. Two receipts share those entry ids and are told apart by their own id.
ImportReceipt finished(const char *id, std::vector<std::pair<const char *, std::optional<std::int64_t>>> entries)
{
    ImportReceipt r;
    r.id = QString::fromLatin1(id);
    r.state = QStringLiteral("completed");
    r.createdAt = QStringLiteral("2024-12-15T09:00:00Z");
    int n = 0;
    for (const auto &[kind, list] : entries) {
        ImportReceipt::Entry e;
        e.id = QStringLiteral("e%1").arg(++n);
        e.key = e.id;
        e.kind = QString::fromLatin1(kind);
        e.state = QStringLiteral("imported");
        e.currentListID = list;
        r.items.push_back(e);
    }
    return r;
}

// Finds a button by its exact text anywhere below root. Qt calls a widget visible only when its
// ancestors are shown too, so a button inside a hidden overlay is passed over and the result is
// null.
QAbstractButton *buttonTitled(QWidget *root, const QString &title)
{
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>())
        if (button->text() == title && button->isVisible())
            return button;
    return nullptr;
}

TEST(ImportCompletionOverlay, ShowsTheNoticeOpensItsDestinationAndFollowsTheQueue)
{
    // Declared first so that it is destroyed last, after the cache and the defaults whose files
    // lie in it.
    test::TempFolder temp;
    ReadCache cache{temp.file(QStringLiteral("cache"))};
    UserDefaults defaults{temp.file(QStringLiteral("defaults.json"))};
    // The store's callback captures this by reference, so assigning to it later changes the
    // signed-in account without building a new store.
    std::optional<QString> scope = QStringLiteral("acct-1");
    ImportActivityStore store(&cache, defaults, std::make_shared<NoService>(), [&] { return scope; }, [] { return Date::now(); });
    QWidget host;
    host.resize(900, 600);
    std::vector<std::pair<QString, ImportActivityStore::Destination>> opened;
    // Declared after host so that it is destroyed first. A QWidget deletes the children it still
    // has, which must not happen to an object on the stack.
    ImportCompletionOverlay overlay(store, &host, [&](const QString &s, const ImportActivityStore::Destination &d) { opened.push_back({s, d}); });
    host.show();
    EXPECT_FALSE(overlay.isVisible()) << "nothing takes the corner without a notice";

    // Both tasks sit in list 4, so this receipt can lead straight to one list. The second receipt
    // is recorded before the first notice is acted on and has to wait its turn behind it.
    runTask(store.record(finished("r1", {{"task", 4}, {"task", 4}}), {}, QStringLiteral("acct-1")));
    runTask(store.record(finished("r2", {{"note", std::nullopt}, {"task", 4}}), {}, QStringLiteral("acct-1")));
    QCoreApplication::processEvents();
    ASSERT_TRUE(overlay.isVisible());
    ASSERT_TRUE(overlay.card());
    EXPECT_EQ(overlay.card()->content().headline, QStringLiteral("Imported 2 tasks"));
    // QRect's bottom right is the last point inside the rectangle, so for a host of 900 by 600
    // both sides are (899, 599): the overlay sits flush in the corner.
    EXPECT_EQ(overlay.geometry().bottomRight(), host.rect().bottomRight());
    QAbstractButton *open = buttonTitled(&overlay, QStringLiteral("Open task list"));
    ASSERT_TRUE(open);
    QTest::mouseClick(open, Qt::LeftButton);
    QCoreApplication::processEvents();
    // Has to stop the test on failure, since the next lines index the first element.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, QStringLiteral("acct-1"));
    EXPECT_EQ(opened[0].second, ImportActivityStore::Destination(ImportActivityStore::TaskListDestination{4}));

    // The next notice follows at once; a mixed import leads to its history entry.
    ASSERT_TRUE(overlay.card());
    EXPECT_EQ(overlay.card()->content().headline, QStringLiteral("Imported 2 items"));
    EXPECT_EQ(overlay.card()->content().primaryLabel, QStringLiteral("Review import"));

    // Signed into another account: opening leads nowhere and the card goes.
    scope = QStringLiteral("acct-2");
    // Looked up afresh, because the button clicked before belonged to the first notice's card.
    QAbstractButton *review = buttonTitled(&overlay, QStringLiteral("Review import"));
    ASSERT_TRUE(review);
    QTest::mouseClick(review, Qt::LeftButton);
    QCoreApplication::processEvents();
    // The notice was recorded for acct-1 while the scope now says acct-2, so the click adds
    // nothing to the one opening already there.
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_FALSE(overlay.isVisible());

    struct Case {
        ImportActivityStore::Destination destination;
        const char *label;
    };
    // content() is static, so the label for each kind of destination can be checked without a
    // store or a widget on screen.
    const Case cases[] = {{ImportActivityStore::CategoryDestination{QStringLiteral("c")}, "Open category"},
                          {ImportActivityStore::NotesDestination{}, "Open notes"},
                          {ImportActivityStore::HistoryDestination{QStringLiteral("r")}, "Review import"},
                          {ImportActivityStore::TaskListDestination{1}, "Open task list"}};
    for (const Case &c : cases)
        EXPECT_EQ(ImportCompletionOverlay::content({QStringLiteral("r"), QStringLiteral("s"), QStringLiteral("h"), c.destination}).primaryLabel,
                  QString::fromLatin1(c.label));
}

// Under the window's feedback cards the notice joins their stack: its button opens the
// destination, closing it ends the notice, the next notice is a card of its own.
TEST(ImportCompletionOverlay, JoinsTheWindowsFeedbackStack)
{
    test::TempFolder temp;
    ReadCache cache{temp.file(QStringLiteral("cache"))};
    UserDefaults defaults{temp.file(QStringLiteral("defaults.json"))};
    ImportActivityStore store(&cache, defaults, std::make_shared<NoService>(), [] { return std::optional<QString>(QStringLiteral("acct-1")); },
                              [] { return Date::now(); });
    QWidget window;
    window.resize(900, 600);
    ActionFeedbackStore stack;
    stack.owner = [] { return std::optional<QString>(QStringLiteral("acct-1")); };
    // The window owns this host. Its presence is what sends the notice into the stack; the bare
    // widget of the previous test has none, and there the overlay shows the card itself.
    auto *host = new ActionFeedbackHost(&window, stack);
    std::vector<ImportActivityStore::Destination> opened;
    ImportCompletionOverlay overlay(store, &window, [&](const QString &, const ImportActivityStore::Destination &d) { opened.push_back(d); });
    window.show();

    runTask(store.record(finished("r1", {{"task", 4}}), {}, QStringLiteral("acct-1")));
    runTask(store.record(finished("r2", {{"task", 5}, {"task", 5}}), {}, QStringLiteral("acct-1")));
    QCoreApplication::processEvents();
    // The notice is now an entry of the stack, so the overlay stays hidden and holds no card of
    // its own.
    EXPECT_FALSE(overlay.isVisible());
    EXPECT_FALSE(overlay.card());
    // Two receipts are recorded but only one entry exists: the second notice waits in the store
    // until the first has ended, rather than piling up as a second card.
    ASSERT_EQ(stack.entries().size(), 1u);
    EXPECT_EQ(stack.entries().front().content.headline, QStringLiteral("Imported 1 task"));
    auto *card = host->findChild<NotificationCard *>(QStringLiteral("import.completion.notice"));
    ASSERT_TRUE(card);
    auto *open = card->findChild<QAbstractButton *>(QStringLiteral("notification.primary"));
    ASSERT_TRUE(open);
    open->click();
    // The event loop is run twice, to let the clicked card end and the following notice arrive as
    // a new entry.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, (std::vector<ImportActivityStore::Destination>{ImportActivityStore::TaskListDestination{4}}));
    ASSERT_EQ(stack.entries().size(), 1u);
    EXPECT_EQ(stack.entries().front().content.headline, QStringLiteral("Imported 2 tasks"));

    // Dismissing through the stack must reach the store as well: the notice there ends, and as it
    // was the last one nothing takes its place. The count of openings stays at one, so closing a
    // card does not open its destination.
    stack.dismiss(stack.entries().front().id);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(store.notice());
    EXPECT_TRUE(stack.entries().empty());
    EXPECT_EQ(opened.size(), 1u);
}

// The card in every appearance, for a person to look at (scripts/gallery).
TEST(ImportCompletionOverlay, Gallery)
{
    // The environment variable wins over the macro of the same name set at build time. An unset
    // and an empty variable both read as empty, and both fall back to the macro.
    const QByteArray overridden = qgetenv("OSTREL_GALLERY_DIR");
    QDir dir((overridden.isEmpty() ? QStringLiteral(OSTREL_GALLERY_DIR) : QString::fromUtf8(overridden)) + QStringLiteral("/import"));
    // Creates the folder itself with any missing parents, and also succeeds when it already
    // exists.
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    test::TempFolder temp;
    ReadCache cache{temp.file(QStringLiteral("cache"))};
    UserDefaults defaults{temp.file(QStringLiteral("defaults.json"))};
    ImportActivityStore store(&cache, defaults, std::make_shared<NoService>(), [] { return std::optional<QString>(QStringLiteral("a")); },
                              [] { return Date::now(); });
    runTask(store.record(finished("r1", {{"note", std::nullopt}, {"note", std::nullopt}, {"task", 2}}), {}, QStringLiteral("a")));
    // One store serves every round. Nobody acts on its notice, so it is still up when the next
    // round builds a new overlay. The override and the palette are set before the widgets are
    // made, so each picture is drawn wholly in its own appearance.
    for (const Appearance &appearance : Appearance::all()) {
        AppearanceMonitor::shared().setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        QWidget host;
        host.resize(640, 300);
        ImportCompletionOverlay overlay(store, &host, [](const QString &, const ImportActivityStore::Destination &) {});
        host.show();
        QApplication::processEvents();
        ASSERT_TRUE(overlay.isVisible());
        ASSERT_TRUE(host.grab().save(dir.filePath(QStringLiteral("import-completion-%1.png").arg(appearance.name()))));
    }
    // The monitor is shared by the whole process, so the override is cleared to keep the last
    // appearance from reaching later tests.
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// Coming back to the program reads the account's imports again; going inactive does not.
TEST(ImportCompletionOverlay, TheProgramBecomingActiveReadsTheImportsAgain)
{
    test::TempFolder temp;
    ReadCache cache{temp.file(QStringLiteral("cache"))};
    UserDefaults defaults{temp.file(QStringLiteral("defaults.json"))};
    auto service = std::make_shared<CountedService>();
    ImportActivityStore store(&cache, defaults, service, [] { return std::optional<QString>(QStringLiteral("acct-1")); },
                              [] { return Date::now(); });
    refreshImportActivityWhenActive(store);
    auto *app = static_cast<QGuiApplication *>(QCoreApplication::instance());
    // The signal is emitted by hand, so the test does not depend on the window system giving or
    // taking focus.
    Q_EMIT app->applicationStateChanged(Qt::ApplicationInactive);
    QCoreApplication::processEvents();
    // Still zero, which also shows that setting up the refresh reads nothing by itself.
    EXPECT_EQ(service->lists, 0);
    Q_EMIT app->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(QTest::qWaitFor([&] { return service->lists == 1; }, 2000)) << service->lists;
}

// The imports are read again when the account changes, which moves no revision of the outbox,
// and not again while nothing of the key moved.
TEST(ImportCompletionOverlay, SigningInToAnotherAccountReadsItsImports)
{
    test::TempFolder temp;
    ReadCache cache{temp.file(QStringLiteral("cache"))};
    UserDefaults defaults{temp.file(QStringLiteral("defaults.json"))};
    auto service = std::make_shared<CountedService>();
    // Both callbacks hold this same string through the shared pointer, so one assignment changes
    // the store's scope and the key together, and the string lives as long as any callback that
    // uses it.
    auto account = std::make_shared<QString>(QStringLiteral("acct-1"));
    ImportActivityStore store(&cache, defaults, service, [account] { return std::optional<QString>(*account); },
                              [] { return Date::now(); });
    // The key is the account followed by a fixed ":0", so only the account can move it, from
    // "acct-1:0" to "acct-2:0". The first read comes without any notification.
    refreshImportActivityOnKeyChange(store, [account] { return *account + QStringLiteral(":0"); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return service->lists == 1; }, 2000)) << service->lists;
    NotificationCenter::defaultCenter().post(AuthClient::kAuthChanged);
    QCoreApplication::processEvents();
    EXPECT_EQ(service->lists, 1) << "the same account and revision";
    *account = QStringLiteral("acct-2");
    // Changing the string tells nobody; the post is what makes the key be compared again.
    NotificationCenter::defaultCenter().post(AuthClient::kAuthChanged);
    EXPECT_TRUE(QTest::qWaitFor([&] { return service->lists == 2; }, 2000)) << service->lists;
}

// A notice made during the first-run setup is not offered over it (its button would open a section
// hidden beneath); once the sections show, the notice still up is there and opens its place.
TEST(ImportCompletionOverlay, ShowsOnlyWhileTheWindowsSectionsDo)
{
    test::TempFolder temp;
    ReadCache cache{temp.file(QStringLiteral("cache"))};
    UserDefaults defaults{temp.file(QStringLiteral("defaults.json"))};
    NotificationCenter center;
    ImportActivityStore store(&cache, defaults, std::make_shared<NoService>(), [] { return std::optional<QString>(QStringLiteral("acct-1")); },
                              [] { return Date::now(); });
    bool setUp = false;
    WindowContent::Options options;
    options.environment.signedIn = [] { return true; };
    options.environment.defaults = &defaults;
    options.center = &center;
    // Names an owner while setUp is false, which keeps the setup in front, and nobody afterwards.
    // It reads the flag at each call, so the test can end the setup by flipping it.
    options.onboardingOwner = [&]() -> std::optional<QString> { return setUp ? std::nullopt : std::optional<QString>(QStringLiteral("u1")); };
    options.makeOnboarding = [](const QString &) -> QWidget * { return new QWidget; };
    QMainWindow window;
    auto *shell = new WindowContent(options);
    window.setCentralWidget(shell);
    window.resize(1200, 800);
    std::vector<ImportActivityStore::Destination> opened;
    ImportCompletionOverlay overlay(store, shell, [&](const QString &, const ImportActivityStore::Destination &d) { opened.push_back(d); });
    keepWithSections(overlay, *shell);
    window.show();
    // Although signedIn answers true, the screen is there, because the setup still has an owner.
    ASSERT_NE(shell->signInScreen(), nullptr);

    runTask(store.record(finished("r1", {{"task", 4}}), {}, QStringLiteral("acct-1")));
    QCoreApplication::processEvents();
    // The notice does exist in the store, so the overlay is hidden because of the setup and not
    // for want of something to show.
    ASSERT_TRUE(store.notice());
    EXPECT_FALSE(overlay.isVisible());
    // Searches the whole window and not just the overlay, so the button may not turn up anywhere
    // else either.
    EXPECT_FALSE(buttonTitled(&window, QStringLiteral("Open task list")));

    setUp = true;
    // The flag alone changes nothing on screen; the shell has to be told to ask its options again.
    shell->refreshGate();
    QCoreApplication::processEvents();
    ASSERT_EQ(shell->signInScreen(), nullptr);
    ASSERT_TRUE(overlay.isVisible());
    QAbstractButton *open = buttonTitled(&overlay, QStringLiteral("Open task list"));
    ASSERT_TRUE(open);
    QTest::mouseClick(open, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, (std::vector<ImportActivityStore::Destination>{ImportActivityStore::TaskListDestination{4}}));
}

} // namespace
} // namespace ostrel
