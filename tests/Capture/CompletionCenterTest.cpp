#include "EventLoop.h"
#include "Ostrel/Capture/MeetingCompletionCenter.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <gtest/gtest.h>

namespace ostrel::capture {
namespace {

struct Completions : ::testing::Test {
    test::TempFolder temp;
    UserDefaults defaults{temp.file("defaults.json")};
    std::optional<QString> who = QStringLiteral("https://ostrel.test|user-1");
    bool front = false;
    QStringList panels;
    QStringList opened;
    std::unique_ptr<MeetingCompletionCenter> make()
    {
        auto center = std::make_unique<MeetingCompletionCenter>(&defaults);
        center->owner = [this] { return who; };
        center->foreground = [this] { return front; };
        center->presentPanel = [this](const MeetingCompletionCenter::Notice &n) { panels << n.meetingID; };
        center->openMeeting = [this](const QString &id) { opened << id; };
        center->noticeMilliseconds = 300;
        return center;
    }
};

TEST_F(Completions, AnnouncesEachMeetingOnceInTurnAndRemembersWhatIsUnread)
{
    auto center = make();
    center->deliver("M1", "One");
    front = true;
    center->deliver("m2", "Two"); // delivered while the window is in front: no panel
    front = false;
    center->deliver("m1", "Again"); // any casing of an announced meeting: ignored
    center->deliver("M3", "Three");
    EXPECT_EQ(center->current()->meetingID, "m1");
    EXPECT_EQ(panels, QStringList{"m1"});
    center->dismiss(center->current()->id); // closed early: the next shows at once
    ASSERT_TRUE(center->current());
    EXPECT_EQ(center->current()->meetingID, "m2");
    EXPECT_TRUE(center->current()->inApp);
    runEventsFor(450); // the timer ends it
    ASSERT_TRUE(center->current());
    EXPECT_EQ(center->current()->meetingID, "m3");
    EXPECT_EQ(panels, (QStringList{"m1", "m3"}));

    const auto notice = *center->current();
    center->open(notice);
    center->open(notice); // stale: nothing
    EXPECT_EQ(opened, QStringList{"m3"});
    EXPECT_FALSE(center->current());

    EXPECT_TRUE(center->isUnread("M2"));
    center->markRead("m2");
    EXPECT_FALSE(center->isUnread("m2"));
    center->clear(); // the unread markers stay
    EXPECT_TRUE(center->isUnread("m1"));

    auto relaunched = make(); // persisted per account
    relaunched->syncScope();
    EXPECT_TRUE(relaunched->isUnread("m3"));
    relaunched->deliver("m3", "Three");
    EXPECT_FALSE(relaunched->current());
}

TEST_F(Completions, AccountsKeepTheirOwnSetsAndNothingIsRememberedSignedOut)
{
    auto center = make();
    center->deliver("a", "A");
    EXPECT_TRUE(center->current());
    who = QStringLiteral("https://ostrel.test|user-2");
    center->deliver("b", "B"); // the other account's notice is gone at once
    EXPECT_EQ(center->current()->meetingID, "b");
    EXPECT_FALSE(center->isUnread("a"));
    who.reset();
    center->deliver("c", "C");
    EXPECT_FALSE(center->current());
    who = QStringLiteral("https://ostrel.test|user-2");
    center->deliver("c", "C"); // announced now that someone is signed in
    EXPECT_TRUE(center->isUnread("c"));
}

TEST_F(Completions, KeepsOnlyTheLastAnnouncedAndNothingUnreadBeyondThem)
{
    EXPECT_EQ(MeetingCompletionCenter::kDeliveredLimit, 500u);
    auto center = make();
    center->deliveredLimit = 5; // each delivery writes the defaults file: a small limit keeps this quick
    for (int i = 0; i < 6; ++i) {
        center->deliver(QStringLiteral("m%1").arg(i), "t");
        center->clear();
    }
    const auto stored = defaults.array(center->storageKey("delivered"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), 5u);
    EXPECT_FALSE(center->isUnread("m0"));
    EXPECT_TRUE(center->isUnread("m5"));
    EXPECT_EQ(defaults.array(center->storageKey("unread"))->size(), 5u);
    center->deliver("m0", "again"); // dropped out of the announced: announced again
    EXPECT_TRUE(center->current());
}

} // namespace
} // namespace ostrel::capture

#include "Ostrel/Capture/MeetingCompletionCard.h"
#include "Ostrel/Design/NotificationCard.h"
#include "Ostrel/Design/ActionFeedbackHost.h"
#include "Ostrel/Design/ActionFeedbackStore.h"

#include <QtGui/QGuiApplication>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>

namespace ostrel::capture {
namespace {

TEST_F(Completions, TheCardCountsDownAndDoesNothingOnceItsNoticeEnded)
{
    EXPECT_DOUBLE_EQ(completionProgress(Date(0), Date(3.5)), 0.5);
    EXPECT_DOUBLE_EQ(completionProgress(Date(0), Date(9)), 0.0);
    auto center = make();
    center->noticeMilliseconds = 60000;
    center->deliver("m1", "One");
    MeetingCompletionCard card(*center, *center->current(), false);
    card.close();
    EXPECT_FALSE(center->current());
    center->deliver("m2", "Two");
    card.activate(); // stale: the newer notice stays
    EXPECT_EQ(center->current()->meetingID, "m2");
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(Completions, TheOverlayShowsOnlyInAppNoticesAndObserversMarkTheOpenMeetingRead)
{
    auto center = make();
    center->noticeMilliseconds = 60000;
    QWidget window;
    window.resize(800, 600);
    MeetingCompletionOverlay overlay(*center, &window);
    window.show();
    center->deliver("m1", "Away"); // delivered in the background: the panel, not the overlay
    EXPECT_FALSE(overlay.isVisible());
    center->dismiss(center->current()->id);

    front = true;
    QStringList revealed;
    MeetingCompletionObservers observers(*center, [&](const QString &id) { revealed << id; });
    observers.setOpenNotesID(QStringLiteral("m2"));
    center->deliver("m2", "Open now"); // its notes are open in front: read at once
    ASSERT_TRUE(center->current());
    EXPECT_TRUE(overlay.isVisible());
    ASSERT_TRUE(overlay.card());
    EXPECT_EQ(overlay.geometry().bottomRight(), window.rect().bottomRight()); // bottom trailing corner
    EXPECT_FALSE(center->isUnread("m2"));

    center->deliver("m3", "Later");
    overlay.card()->close(); // ends m2 from its own button; m3 follows
    EXPECT_EQ(center->current()->meetingID, "m3");
    EXPECT_TRUE(center->isUnread("m3"));
    front = false;
    observers.setOpenNotesID(QStringLiteral("m3")); // window not in front: stays unread
    EXPECT_TRUE(center->isUnread("m3"));
    front = true;
    Q_EMIT static_cast<QGuiApplication *>(QCoreApplication::instance())->applicationStateChanged(Qt::ApplicationActive); // coming back marks it read
    EXPECT_FALSE(center->isUnread("m3"));

    observers.setRevealID(QStringLiteral("m9"));
    observers.setRevealID(QStringLiteral("m9"));
    observers.appear();
    EXPECT_EQ(revealed, (QStringList{"m9", "m9"}));
}

// Delivered away from the window, the notice shows in its floating panel as the notification
// card: headline, title, "Open notes" and the close button, with the countdown bar running down.
TEST_F(Completions, ThePanelShowsTheNoticeAsANotificationCard)
{
    auto center = make();
    center->noticeMilliseconds = 60000;
    installCompletionPanel(*center);
    const auto panel = [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("ostrel.meeting.completion.panel") && w->isVisible())
                return w;
        return static_cast<QWidget *>(nullptr);
    };
    center->deliver("m1", "Design review");
    QWidget *window = panel();
    ASSERT_TRUE(window);
    auto *card = window->findChild<NotificationCard *>(QStringLiteral("ostrel.meeting.completion.notice"));
    ASSERT_NE(card, nullptr) << "the panel holds no notification card";
    EXPECT_EQ(card->presentation(), NotificationCardPresentation::screenLevel);
    EXPECT_EQ(card->content(), completionCardContent(*center->current()));
    EXPECT_EQ(card->content().headline, QStringLiteral("Your notes are ready"));
    EXPECT_EQ(card->content().context, QStringLiteral("Design review"));
    EXPECT_GT(card->progressFraction(), 0.9);
    const double first = card->progressFraction();
    runEventsFor(250);
    EXPECT_LT(card->progressFraction(), first);
    auto *open = card->findChild<QAbstractButton *>(QStringLiteral("notification.primary"));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->accessibleName(), QStringLiteral("Open notes"));
    open->click();
    runEventsFor(30);
    EXPECT_EQ(opened, QStringList{"m1"});
    EXPECT_FALSE(center->current());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(panel());

    center->deliver("m2", "Retro");
    window = panel();
    ASSERT_TRUE(window);
    card = window->findChild<NotificationCard *>(QStringLiteral("ostrel.meeting.completion.notice"));
    ASSERT_NE(card, nullptr);
    Q_EMIT card->closeRequested();
    runEventsFor(30);
    EXPECT_FALSE(center->current());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(panel());
    EXPECT_EQ(opened, QStringList{"m1"});
}

TEST_F(Completions, UnderTheWindowsFeedbackCardsTheNoticeJoinsTheirStack)
{
    auto center = make();
    center->noticeMilliseconds = 60000;
    front = true;
    QWidget window;
    window.resize(800, 600);
    ActionFeedbackStore store;
    store.owner = [] { return std::optional<QString>(QStringLiteral("acct:1")); };
    auto *host = new ActionFeedbackHost(&window, store);
    MeetingCompletionOverlay overlay(*center, &window);
    window.show();

    center->deliver("m1", "Design review");
    runEventsFor(30);
    EXPECT_FALSE(overlay.isVisible());
    EXPECT_FALSE(overlay.card());
    ASSERT_EQ(store.entries().size(), 1u);
    const ActionFeedbackStore::Entry entry = store.entries().front();
    EXPECT_EQ(entry.content, completionCardContent(*center->current()));
    EXPECT_EQ(entry.content.context, QStringLiteral("Design review"));
    ASSERT_TRUE(entry.progress);
    EXPECT_GT(*entry.progress, 0.9);
    auto *card = host->findChild<NotificationCard *>(QStringLiteral("ostrel.meeting.completion.notice"));
    ASSERT_NE(card, nullptr);

    // The countdown ticks in place; the card's button opens the meeting and the card leaves.
    runEventsFor(250);
    ASSERT_EQ(store.entries().size(), 1u);
    EXPECT_LT(*store.entries().front().progress, *entry.progress);
    EXPECT_EQ(host->findChild<NotificationCard *>(QStringLiteral("ostrel.meeting.completion.notice")), card);
    auto *open = card->findChild<QAbstractButton *>(QStringLiteral("notification.primary"));
    ASSERT_NE(open, nullptr);
    open->click();
    runEventsFor(30);
    EXPECT_EQ(opened, QStringList{"m1"});
    EXPECT_FALSE(center->current());
    EXPECT_TRUE(store.entries().empty());

    // Closed from the stack: the notice ends with it.
    center->deliver("m2", "Retro");
    runEventsFor(30);
    ASSERT_EQ(store.entries().size(), 1u);
    store.dismiss(store.entries().front().id);
    EXPECT_FALSE(center->current());
    runEventsFor(30);
    EXPECT_TRUE(store.entries().empty());
}

} // namespace
} // namespace ostrel::capture
