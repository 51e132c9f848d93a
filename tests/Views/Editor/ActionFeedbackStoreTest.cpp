// The window's feedback cards: a card's button runs its action once at a time and the card keeps
// its place until the action is done; failures take its place; pages publish their own cards
// through a registration, one turn of the event loop later.

#include "FakePageView.h"

#include "Ostrel/Design/NotificationCard.h"
#include "Ostrel/Design/ActionFeedbackHost.h"
#include "Ostrel/Design/ActionFeedbackRegistration.h"
#include "Ostrel/Design/ActionFeedbackStore.h"
#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Support/FriendlyError.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

// Opens when told to; an action awaiting it is "running" until then.
class Gate : public QObject {
    Q_OBJECT
public:
    // A signal is not remembered: an action that begins waiting after this has fired waits on.
    // Tests therefore start the action first and open the gate second.
    void open() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};

// A store together with the sign-in it sees. The store asks for its owner through a callback that
// reads `owner` afresh on each call, so a test signs out with `owner.reset()` and switches
// accounts by assigning. That callback holds `this`, so a bed must stay where it was built and not
// be copied or moved.
struct StoreBed {
    ActionFeedbackStore store;
    std::optional<QString> owner = QStringLiteral("acct:1");
    StoreBed()
    {
        store.owner = [this] { return owner; };
    }
    // Adds a card directly, without a registration, and returns the fresh id by which the test
    // later presses or looks it up. Cards shown with the default key share "k", so a test that
    // wants two of them side by side has to pass another key.
    QUuid show(const char *headline, std::function<QCoro::Task<>()> action, const QString &key = QStringLiteral("k"),
               std::optional<std::chrono::milliseconds> lifetime = std::nullopt)
    {
        NotificationCardContent content;
        content.headline = QString::fromLatin1(headline);
        content.primaryLabel = QStringLiteral("Undo");
        const QUuid id = QUuid::createUuid();
        // The card's owner is written out here and not read from `owner`. A card added after a
        // test signs out or switches account thus still belongs to "acct:1", which is what lets
        // the store be seen refusing it.
        store.add({id, QStringLiteral("acct:1"), content, true, std::move(action)}, key, lifetime);
        return id;
    }
    // Keeps the store's order, so comparing the whole list checks the cards' places as well as
    // their texts.
    QStringList headlines() const
    {
        QStringList out;
        for (const auto &e : store.entries())
            out << e.content.headline;
        return out;
    }
};

TEST(ActionFeedbackStore, ACardStaysWhileItsActionRunsAndRunsItOnce)
{
    StoreBed bed;
    Gate gate;
    int runs = 0;
    // Counts the run before it suspends, so `runs` shows how many times the action was started,
    // even while none has finished. The gate and the counter are captured by reference and must
    // outlive the suspended action.
    const auto action = [&]() -> QCoro::Task<> {
        ++runs;
        co_await qCoro(&gate, &Gate::opened);
    };
    // A timed card that is pressed loses its timer for good.
    const QUuid id = bed.show("Shortened.", action, QStringLiteral("k"), std::chrono::milliseconds(40));
    // The first press runs the action up to its wait before returning, as no events are processed
    // before `runs` is read. The second press finds the card activating and is ignored; without
    // that check the count would be 2.
    bed.store.activate(id, QStringLiteral("undo"));
    bed.store.activate(id, QStringLiteral("undo"));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(bed.store.isActivating(id));
    // Three times the card's 40 ms lifetime: a timer still running would have removed the card by
    // now.
    QTest::qWait(120);
    EXPECT_EQ(bed.headlines(), QStringList{QStringLiteral("Shortened.")});

    // Finishing clears three things together: the entry, its key and the activating mark. A key
    // left behind would point at a card that no longer exists.
    gate.open();
    drainEvents();
    EXPECT_TRUE(bed.store.entries().empty());
    EXPECT_FALSE(bed.store.entryForKey(QStringLiteral("k")));
    EXPECT_FALSE(bed.store.isActivating(id));
}

// Runs each kind of failure through a fresh bed, then runs whatever card is left once more. The
// second run shows whether that card still carries the action, which the button label alone could
// not prove.
TEST(ActionFeedbackStore, AFailedActionIsReplacedByItsErrorAndOnlyOtherErrorsOfferTryAgain)
{
    struct Case {
        const char *name;
        std::function<void()> fail;
        std::optional<QString> headline;   // none: the card stays as it was
        // Whether the remaining card has a primary button. It is true for "cancelled" too, because
        // there the original card stays with its own "Undo".
        bool tryAgain;
    };
    const std::vector<Case> cases{
        {"the item changed", [] { throw WritingChangeError(WritingChangeError::Kind::changed); },
         QStringLiteral("This item changed after the action. Your latest changes were kept."), false},
        {"no connection", [] { throw std::runtime_error("connection refused"); },
         FriendlyError::message(std::runtime_error("connection refused")), true},
        {"cancelled", [] { throw CancelledError(); }, std::nullopt, true},
    };
    for (const Case &c : cases) {
        StoreBed bed;
        int runs = 0;
        // The `co_return` is what makes this lambda a coroutine. Without it the exception would
        // leave the call itself instead of being held in the task for the store to receive on
        // awaiting it.
        const auto action = [&]() -> QCoro::Task<> {
            ++runs;
            c.fail();
            co_return;
        };
        const QUuid first = bed.show("Archived.", action);
        runTask(bed.store.runAction(first));
        ASSERT_EQ(bed.store.entries().size(), 1u) << c.name;
        // Taken as a copy, since the second run below may replace the entry it came from.
        const ActionFeedbackStore::Entry card = bed.store.entries().front();
        if (!c.headline) {
            EXPECT_EQ(card.id, first) << c.name;
            EXPECT_EQ(card.content.headline, QStringLiteral("Archived.")) << c.name;
        } else {
            // The failure is a new card with an id of its own and not the old one rewritten. Code
            // that kept the first id cannot press or close the error with it, so the test runs
            // `card.id` from here on.
            EXPECT_NE(card.id, first) << c.name;
            EXPECT_EQ(card.content.headline, *c.headline) << c.name;
            EXPECT_EQ(card.content.tone, ActionTone::destructive) << c.name;
            EXPECT_EQ(card.content.symbol, QStringLiteral("exclamationmark.triangle")) << c.name;
            // The failure takes over the caller's key, so the caller's next card replaces it.
            EXPECT_EQ(bed.store.entryForKey(QStringLiteral("k")), card.id) << c.name;
        }
        EXPECT_EQ(card.content.primaryLabel.has_value(), c.tryAgain) << c.name;
        if (c.tryAgain) {
            // The retry button keeps the label of the action that failed; it is not renamed.
            EXPECT_EQ(card.content.primaryLabel, QStringLiteral("Undo")) << c.name;
        }
        // With a button the action runs again and the count goes from 1 to 2. The "item changed"
        // card has no action left, so running it does nothing and the count stays at 1.
        runTask(bed.store.runAction(card.id));
        EXPECT_EQ(runs, c.tryAgain ? 2 : 1) << c.name;
    }
}

// Covers three moments at which the signed-in owner matters: when a running action fails, when a
// card is added and when a card is pressed.
TEST(ActionFeedbackStore, ResultsOfAnotherOwnerAreDroppedAtEveryStep)
{
    StoreBed bed;
    Gate gate;
    // Waits before it throws, so the test can sign out between the press and the failure.
    const auto failing = [&]() -> QCoro::Task<> {
        co_await qCoro(&gate, &Gate::opened);
        throw std::runtime_error("down");
    };
    const QUuid id = bed.show("Moved.", failing);
    bed.store.activate(id, {});
    // Signed out while the undo ran: no failure card for the next sign-in.
    bed.owner.reset();
    gate.open();
    drainEvents();
    // Only the error card is dropped. The card that was pressed remains, and its activating mark
    // is still cleared although the result was thrown away.
    EXPECT_EQ(bed.headlines(), QStringList{QStringLiteral("Moved.")});
    EXPECT_FALSE(bed.store.isActivating(id));
    // This card belongs to "acct:1" while nobody is signed in, so the store refuses it. It has its
    // own key, so the count of 1 cannot come from it having replaced "Moved.".
    bed.show("Saved.", nullptr, QStringLiteral("other"));
    EXPECT_EQ(bed.store.entries().size(), 1u);
    // The old card is still listed, but a press is checked against the current owner too and
    // starts nothing.
    bed.store.activate(id, {});
    EXPECT_FALSE(bed.store.isActivating(id));
}

// Follows one registration through its whole life: several updates in a turn, an unchanged update,
// a changed one, a press, a close, a return and its destruction. The expected `changes` counts
// build on each other, so a step inserted early shifts the later ones.
TEST(ActionFeedbackRegistration, PublishesTheLastUpdateOfATurnAndLeavesWithItsPage)
{
    StoreBed bed;
    QSignalSpy changes(&bed.store, &ActionFeedbackStore::changed);
    std::vector<QString> pageCalls;
    const auto card = [&](const char *headline, std::optional<int> remaining = std::nullopt) {
        ActionFeedbackRegistration::Card c;
        c.content.headline = QString::fromLatin1(headline);
        c.content.primaryLabel = QStringLiteral("Open notes");
        c.remaining = remaining;
        // Records the calls as plain text in one list, so the order in which the page hears of a
        // press and a close can be compared as well.
        c.activate = [&](const QString &action) { pageCalls.push_back(QStringLiteral("activate:") + action); };
        c.dismiss = [&] { pageCalls.push_back(QStringLiteral("dismiss")); };
        return c;
    };
    // Held by pointer so that the test can destroy it midway, as a page going away would.
    auto registration = std::make_unique<ActionFeedbackRegistration>(bed.store);
    registration->update(card("one"));
    registration->update(card("two"));
    registration->update(card("three", 7));
    EXPECT_TRUE(bed.store.entries().empty());   // never while the page is being updated
    drainEvents();
    ASSERT_EQ(bed.headlines(), QStringList{QStringLiteral("three")});
    // Three updates, one signal: only the last card of the turn reached the store.
    EXPECT_EQ(changes.size(), 1);
    const ActionFeedbackStore::Entry published = bed.store.entries().front();
    EXPECT_EQ(published.id, registration->id());
    EXPECT_FALSE(published.managed);
    EXPECT_EQ(published.remaining, 7);

    // The same card again only takes its new functions; a new headline redraws it in place.
    bed.show("Shortened.", nullptr);
    // The count goes from 1 to 2 through the `show` above alone. An update with equal content and
    // an equal remaining time announces nothing, which spares the stack a redraw.
    registration->update(card("three", 7));
    drainEvents();
    EXPECT_EQ(changes.size(), 2);
    registration->update(card("four", 6));
    drainEvents();
    // "four" comes before "Shortened." although it was published later: a changed card keeps the
    // place it had.
    EXPECT_EQ(bed.headlines(), (QStringList{QStringLiteral("four"), QStringLiteral("Shortened.")}));

    // The stack's controls reach the page; closing removes the card until the page shows it again.
    bed.store.activate(registration->id(), QStringLiteral("open"));
    // Both calls reach the page before they return, as no events are processed before `pageCalls`
    // is read. Closing also takes the entry out at once, unlike publishing, which waits a turn.
    bed.store.dismiss(registration->id());
    EXPECT_EQ(pageCalls, (std::vector<QString>{QStringLiteral("activate:open"), QStringLiteral("dismiss")}));
    EXPECT_EQ(bed.headlines(), QStringList{QStringLiteral("Shortened.")});
    registration->update(card("four", 5));
    drainEvents();
    ASSERT_EQ(bed.store.entries().size(), 2u);
    // Closing gave up the card's earlier place, so it returns at the end of the list, under the
    // same id.
    EXPECT_EQ(bed.store.entries().back().id, registration->id());

    // The page goes: a publish still pending is dropped and the card leaves on the next turn.
    registration->update(card("five"));
    // Read before the reset, because the registration cannot be asked once it is destroyed.
    const QUuid id = registration->id();
    registration.reset();
    // Removal is deferred just as publishing is: the entry outlives its registration until events
    // run. Code that walks the entries meanwhile can still meet it.
    EXPECT_TRUE(bed.store.entry(id));
    drainEvents();
    EXPECT_FALSE(bed.store.entry(id));
    EXPECT_EQ(bed.headlines(), QStringList{QStringLiteral("Shortened.")});
}

// A registration belongs to whoever is signed in when it is constructed, not when it is updated.
// The order of constructions and owner changes below is therefore the test itself.
TEST(ActionFeedbackRegistration, ACardOfAnEarlierOwnerNeverComesBack)
{
    StoreBed bed;
    bed.owner.reset();
    // Made while signed out, so it has no owner. Its update comes after a sign-in and is still not
    // published.
    ActionFeedbackRegistration signedOut(bed.store);
    bed.owner = QStringLiteral("acct:1");
    ActionFeedbackRegistration before(bed.store);
    ActionFeedbackRegistration::Card card;
    card.content.headline = QStringLiteral("Your notes are ready");
    signedOut.update(card);
    before.update(card);
    drainEvents();
    ASSERT_EQ(bed.store.entries().size(), 1u);
    EXPECT_EQ(bed.store.entries().front().id, before.id());

    // Another sign-in: the host empties the store, and the old registration stays out of it.
    bed.owner = QStringLiteral("acct:2");
    bed.store.clear();
    // `before` still carries "acct:1" and `after` carries "acct:2". Both update in the same turn,
    // and only the one matching the current owner arrives.
    ActionFeedbackRegistration after(bed.store);
    before.update(card);
    after.update(card);
    drainEvents();
    ASSERT_EQ(bed.store.entries().size(), 1u);
    EXPECT_EQ(bed.store.entries().front().id, after.id());
}

TEST(ActionFeedbackHost, DrawsPublishedCardsWithTheirCountdownAndHandsTheirButtonsBack)
{
    QWidget window;
    window.resize(800, 600);
    StoreBed bed;
    auto *host = new ActionFeedbackHost(&window, bed.store);
    window.show();
    std::vector<QString> actions;
    ActionFeedbackRegistration registration(bed.store);
    ActionFeedbackRegistration::Card card;
    card.content.headline = QStringLiteral("Your notes are ready");
    card.content.primaryLabel = QStringLiteral("Open notes");
    card.content.primaryActionID = QStringLiteral("open");
    card.remaining = 4;
    card.progress = 0.4;
    card.accessibilityID = QStringLiteral("ostrel.meeting.completion.notice");
    card.activate = [&](const QString &action) { actions.push_back(action); };
    registration.update(card);
    drainEvents();
    // The accessibility id given by the page becomes the object name of the widget the host makes,
    // which is how the test finds it.
    auto *shown = host->findChild<NotificationCard *>(QStringLiteral("ostrel.meeting.completion.notice"));
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisibleTo(host));
    auto *primary = shown->findChild<QAbstractButton *>(QStringLiteral("notification.primary"));
    ASSERT_NE(primary, nullptr);
    primary->click();
    // The press comes back as the action id "open", not the button's title "Open notes". A
    // `NotificationCard` placed on a page reports titles instead, as the next test shows.
    EXPECT_EQ(actions, std::vector<QString>{QStringLiteral("open")});
}

// Content shared by the card tests. Titles and action ids differ on purpose ("Later" against
// "later"), so a test can tell which of the two a button reported.
NotificationCardContent pageNotice()
{
    NotificationCardContent c;
    c.headline = QStringLiteral("Your notes are ready");
    c.primaryLabel = QStringLiteral("Open notes");
    c.primaryActionID = QStringLiteral("open");
    c.isTimedDefault = true;
    c.secondary = QStringList{QStringLiteral("Later")};
    c.secondaryActionIDs = {{QStringLiteral("Later"), QStringLiteral("later")}};
    return c;
}

// Two widgets are involved: `card`, which the page owns, and `shown`, which the host makes from
// the store's entry. Presses on `shown` travel through the store back to `card`, whose signals the
// page listens to.
TEST(NotificationCard, AnInAppCardUnderTheStackGoesToItAndItsButtonsComeBackAsItsOwn)
{
    QWidget window;
    window.resize(800, 600);
    StoreBed bed;
    auto *host = new ActionFeedbackHost(&window, bed.store);
    auto *page = new QWidget(&window);
    page->resize(800, 600);
    auto *card = new NotificationCard(pageNotice(), page);
    // This name travels with the entry and names the host's widget too. Searching from `host` and
    // not from `window` keeps the page's own card out of the result.
    card->setObjectName(QStringLiteral("notes.notice"));
    card->setCountdown(4, 0.4);
    QSignalSpy activated(card, &NotificationCard::activated);
    QSignalSpy closed(card, &NotificationCard::closeRequested);
    window.show();
    drainEvents();

    // Once in the stack, drawn there only: the stack's own card never registers again.
    EXPECT_TRUE(card->handedOff());
    // The handed-off widget still exists but takes no space in the page, and its buttons are
    // hidden, so the notice is not drawn twice.
    EXPECT_EQ(card->size(), QSize(0, 0));
    EXPECT_FALSE(card->findChild<QAbstractButton *>(QStringLiteral("notification.dismiss"))->isVisible());
    ASSERT_EQ(bed.store.entries().size(), 1u);
    // Held by reference, so it is read only until the store next changes; the later checks call
    // `front()` again.
    const ActionFeedbackStore::Entry &entry = bed.store.entries().front();
    EXPECT_EQ(entry.content, pageNotice());
    EXPECT_EQ(entry.remaining, 4);
    EXPECT_EQ(entry.progress, 0.4);
    EXPECT_EQ(entry.accessibilityID, QStringLiteral("notes.notice"));
    auto *shown = host->findChild<NotificationCard *>(QStringLiteral("notes.notice"));
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->hosted());

    // The countdown follows; the buttons answer with their bare titles, not identifiers.
    card->setCountdown(3, 0.3);
    drainEvents();
    ASSERT_EQ(bed.store.entries().size(), 1u);
    EXPECT_EQ(bed.store.entries().front().remaining, 3);
    auto *primary = shown->findChild<QAbstractButton *>(QStringLiteral("notification.primary"));
    ASSERT_NE(primary, nullptr);
    // The tick reached the widget found earlier, so the host updated that card in place. Replacing
    // it at each tick would leave `shown` dangling and could lose a press in progress.
    EXPECT_TRUE(primary->text().endsWith(QStringLiteral(" · 3s"))) << primary->text().toStdString();
    primary->click();
    shown->findChild<QAbstractButton *>(QStringLiteral("notification.secondary"))->click();
    ASSERT_EQ(activated.size(), 2);
    // The visible text was "Open notes · 3s" and the id was "open", yet the page receives the
    // plain title: both the countdown suffix and the id are kept from it.
    EXPECT_EQ(activated[0][0].toString(), QStringLiteral("Open notes"));
    EXPECT_EQ(activated[1][0].toString(), QStringLiteral("Later"));
    shown->findChild<QAbstractButton *>(QStringLiteral("notification.dismiss"))->click();
    EXPECT_EQ(closed.size(), 1);
    EXPECT_TRUE(bed.store.entries().empty());

    // Shown again, the card leaves the stack with its page.
    card->setCountdown(2, 0.2);
    drainEvents();
    ASSERT_EQ(bed.store.entries().size(), 1u);
    // Deletes `card` as well, since it is the page's child, so neither pointer may be used after
    // this.
    delete page;
    drainEvents();
    EXPECT_TRUE(bed.store.entries().empty());
}

// A card whose page is put out of sight (another section shown) leaves the stack with it; the
// page shown again brings the card back.
TEST(NotificationCard, ACardLeavesTheStackWhileItsPageIsOutOfSight)
{
    QWidget window;
    window.resize(800, 600);
    StoreBed bed;
    new ActionFeedbackHost(&window, bed.store);
    auto *page = new QWidget(&window);
    page->resize(800, 600);
    auto *card = new NotificationCard(pageNotice(), page);
    window.show();
    drainEvents();
    ASSERT_EQ(bed.store.entries().size(), 1u);

    // Hiding the parent hides the card with it. The card itself is not called, so it has to notice
    // its own loss of visibility and withdraw its entry.
    page->hide();
    drainEvents();
    EXPECT_TRUE(bed.store.entries().empty()) << "out of sight, out of the stack";
    page->show();
    drainEvents();
    EXPECT_TRUE(card->handedOff());
    ASSERT_EQ(bed.store.entries().size(), 1u);
    EXPECT_EQ(bed.store.entries().front().content, pageNotice());
}

TEST(NotificationCard, DrawsInPlaceWhenNotForTheStack)
{
    struct Case {
        const char *name;
        bool withHost;
        bool signedIn;
        NotificationCardPresentation presentation;
        bool preview;
        bool hosted;
    };
    // Each row departs in exactly one respect from a card that would be handed off: host present,
    // signed in, in-app, no preview, not hosted. Each condition is thus shown to be enough on its
    // own to keep the card in place.
    const Case cases[] = {
        {"no stack", false, true, NotificationCardPresentation::inApp, false, false},
        {"signed out", true, false, NotificationCardPresentation::inApp, false, false},
        {"screen level", true, true, NotificationCardPresentation::screenLevel, false, false},
        {"static preview", true, true, NotificationCardPresentation::inApp, true, false},
        {"hosted", true, true, NotificationCardPresentation::inApp, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(800, 600);
        StoreBed bed;
        if (!c.signedIn)
            bed.owner.reset();
        if (c.withHost)
            new ActionFeedbackHost(&window, bed.store);
        auto *card = new NotificationCard(pageNotice(), c.presentation, {}, &window);
        // Both settings are made before the window is shown, because a card goes to the stack once
        // it becomes visible.
        card->setStaticPreview(c.preview);
        card->setHosted(c.hosted);
        window.show();
        drainEvents();
        EXPECT_FALSE(card->handedOff());
        EXPECT_TRUE(bed.store.entries().empty());
        EXPECT_TRUE(card->findChild<QAbstractButton *>(QStringLiteral("notification.dismiss"))->isVisible());
        EXPECT_GT(card->width(), 0);
    }
}

// The reverse of the usual order: the card is visible first, and the host or the sign-in comes
// afterwards. The card must then be picked up without being shown again.
TEST(NotificationCard, ACardAlreadyOnScreenGoesToAStackItComesUnderLater)
{
    // A stack made after the card was shown.
    {
        QWidget window;
        window.resize(800, 600);
        StoreBed bed;
        auto *card = new NotificationCard(pageNotice(), &window);
        window.show();
        drainEvents();
        ASSERT_FALSE(card->handedOff());
        new ActionFeedbackHost(&window, bed.store);
        drainEvents();
        EXPECT_TRUE(card->handedOff());
        EXPECT_EQ(bed.store.entries().size(), 1u);
    }
    // Shown signed out (drawn in place), then someone signs in; a hidden card waits for its show.
    {
        QWidget window;
        window.resize(800, 600);
        StoreBed bed;
        bed.owner.reset();
        auto *host = new ActionFeedbackHost(&window, bed.store);
        auto *card = new NotificationCard(pageNotice(), &window);
        auto *later = new NotificationCard(pageNotice(), &window);
        // An explicitly hidden child stays hidden when its window is shown, so this card is on no
        // screen until its own `show()`.
        later->hide();
        window.show();
        drainEvents();
        ASSERT_FALSE(card->handedOff());
        bed.owner = QStringLiteral("acct:1");
        // Assigning `owner` notifies nobody, so the host has to be told. This call is what makes
        // it offer the stack to cards already drawn in place.
        host->followOwner();
        drainEvents();
        EXPECT_TRUE(card->handedOff());
        EXPECT_FALSE(later->handedOff());
        ASSERT_EQ(bed.store.entries().size(), 1u);
        // The stack's own card is not taken for a page's.
        EXPECT_EQ(host->findChildren<NotificationCard *>().size(), 1u);
        later->show();
        drainEvents();
        EXPECT_TRUE(later->handedOff());
        EXPECT_EQ(bed.store.entries().size(), 2u);
    }
}

// A sign-in learns its account after its new session, so the host may hear of the new owner only
// after a page's card went to the stack: that card stays and its button still reaches the page;
// a card of the owner before goes.
TEST(ActionFeedbackHost, AnOwnerHeardOfLateKeepsItsOwnCardsAndDropsTheOthers)
{
    QWidget window;
    window.resize(800, 600);
    StoreBed bed;
    bed.owner.reset();
    auto *host = new ActionFeedbackHost(&window, bed.store);
    window.show();
    drainEvents();
    bed.owner = QStringLiteral("acct:1");
    auto *card = new NotificationCard(pageNotice(), &window);
    QSignalSpy activated(card, &NotificationCard::activated);
    // A child added to a window that is already visible stays hidden until it is shown itself.
    card->show();
    drainEvents();
    ASSERT_TRUE(card->handedOff());
    ASSERT_EQ(bed.store.entries().size(), 1u);

    // The host last knew of no owner, so this is a change for it. It compares each card's owner
    // with the new one instead of emptying the stack, and the "acct:1" card matches.
    host->followOwner();
    drainEvents();
    ASSERT_EQ(bed.store.entries().size(), 1u) << "the card of the account now signed in was dropped";
    // The page's card was given no object name, so the host's widget goes by this default one.
    auto *shown = host->findChild<NotificationCard *>(QStringLiteral("notification.card"));
    ASSERT_NE(shown, nullptr);
    auto *primary = shown->findChild<QAbstractButton *>(QStringLiteral("notification.primary"));
    ASSERT_NE(primary, nullptr);
    primary->click();
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated[0][0].toString(), QStringLiteral("Open notes"));

    // Now the card's owner "acct:1" differs from the current "acct:2", and the same call removes
    // it.
    bed.owner = QStringLiteral("acct:2");
    host->followOwner();
    drainEvents();
    EXPECT_TRUE(bed.store.entries().empty());
}

} // namespace
} // namespace ostrel::test

#include "ActionFeedbackStoreTest.moc"
