// The sign-out card: what each phase says and which choice each button hands back.

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/SignIn/SignOutFlowOverlay.h"

#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

namespace ostrel::test {
namespace {

using Phase = SignOutCoordinator::Phase;
using Kind = SignOutCoordinator::Kind;

// Keeps the names of the callbacks in the order they ran, so a test can check which button
// answered and how often. The callbacks hold a pointer to this object: it must outlive the card
// and stay where it is, which is why each test declares it before the card.
struct Choices {
    QStringList made;
    // The four lambdas are matched to the card's callbacks by position alone. Swapped entries
    // would still compile and then record the wrong word, so this order has to follow the
    // declaration of the callbacks.
    SignOutFlowCard::Callbacks callbacks()
    {
        return {[this] { made << QStringLiteral("cancel"); }, [this] { made << QStringLiteral("intent"); },
                [this] { made << QStringLiteral("unsynced"); }, [this] { made << QStringLiteral("retry"); }};
    }
};

// A missing heading gives an empty string, so the caller's comparison fails with a readable
// message instead of dereferencing null.
QString headingOf(SignOutFlowCard &card)
{
    auto *l = card.findChild<QLabel *>(QStringLiteral("signOut.heading"));
    return l ? l->text() : QString();
}

// Cards are built directly from a phase, with no coordinator, so a choice is only recorded and
// moves nothing on. The cleanup failure is checked after the table because its card offers a retry
// instead of a confirm and cancel pair.
TEST(SignOutCard, EachPhaseSaysItsWordsAndHandsBackItsChoice)
{
    struct Case {
        Phase phase;
        const char *heading;
        const char *confirm;   // the confirming button's text, "" when none
        const char *choice;
    };
    // An empty confirm text means that neither button may exist; the choice is then unused. The
    // headings hold non-ASCII characters such as the ellipsis, so they are decoded as UTF-8
    // wherever they are compared.
    const Case cases[] = {
        {Phase::confirmingIntent(Kind::SignOut), "Sign out?", "Sign out", "intent"},
        {Phase::confirmingIntent(Kind::SignOutEverywhere), "Sign out everywhere?", "Sign out everywhere", "intent"},
        {Phase::confirming(3), "Unsynced changes", "Sign out anyway", "unsynced"},
        {Phase::of(Phase::Case::Finishing), "Signing out…", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.heading);
        Choices choices;
        SignOutFlowCard card(c.phase, std::nullopt, choices.callbacks());
        card.show();
        // Qt ties keyboard focus and window shortcuts to the active window, so the card is
        // activated before Escape is sent to it.
        QApplication::setActiveWindow(&card);
        EXPECT_EQ(headingOf(card), QString::fromUtf8(c.heading));
        // It takes the keyboard as it comes: heard as a dialog by its title, not an unnamed frame.
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(&card);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->role(), QAccessible::Dialog);
        EXPECT_EQ(read->text(QAccessible::Name), QString::fromUtf8(c.heading));
        auto *confirm = card.findChild<QAbstractButton *>(QStringLiteral("signOut.confirm"));
        auto *cancel = card.findChild<QAbstractButton *>(QStringLiteral("signOut.cancel"));
        // Looks at the first character: "" starts with the terminating zero and takes the branch
        // for a card without buttons.
        if (*c.confirm) {
            ASSERT_TRUE(confirm);
            EXPECT_EQ(confirm->text(), QString::fromUtf8(c.confirm));
            // The dialog's own buttons: a filled destructive confirm beside a plain Cancel.
            auto *dialogConfirm = qobject_cast<DialogActionButton *>(confirm);
            // The cast gives null for any other button class, and the assertion stops the test
            // before the pointer is used.
            ASSERT_TRUE(dialogConfirm);
            EXPECT_EQ(dialogConfirm->role(), ButtonRole::destructive);
            // The role alone doesn't prove how the button is drawn. This passes its primary flag
            // and role through the style lookup and checks that the result is the destructive
            // look.
            EXPECT_TRUE(DialogActionButton::lookFor(dialogConfirm->primary(), dialogConfirm->role()).destructive);
            auto *dialogCancel = qobject_cast<DialogActionButton *>(cancel);
            ASSERT_TRUE(dialogCancel);
            EXPECT_FALSE(dialogCancel->primary());
            // The click runs its callback before returning, so the confirm is recorded ahead of
            // Escape. For the card of 3 unsynced changes the list becomes "unsynced", "cancel"; a
            // choice handed back twice would make it longer and fail.
            confirm->click();
            ASSERT_TRUE(cancel);
            QTest::keyClick(&card, Qt::Key_Escape);
            EXPECT_EQ(choices.made, (QStringList{QString::fromUtf8(c.choice), QStringLiteral("cancel")}));
        } else {
            // A running sign-out cannot be cancelled.
            EXPECT_FALSE(confirm);
            EXPECT_FALSE(cancel);
            QTest::keyClick(&card, Qt::Key_Escape);
            EXPECT_TRUE(choices.made.isEmpty());
        }
    }
    Choices choices;
    SignOutFlowCard failed(Phase::of(Phase::Case::CleanupFailed), std::nullopt, choices.callbacks());
    failed.show();
    QApplication::setActiveWindow(&failed);
    EXPECT_EQ(headingOf(failed), QStringLiteral("Finish signing out"));
    // Has to come before the heading is queried, because Qt keeps the accessible interface it
    // first makes for an object and would go on returning it.
    DesignAccessibility::install();
    QAccessibleInterface *title = QAccessible::queryAccessibleInterface(failed.findChild<QLabel *>(QStringLiteral("signOut.heading")));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->role(), QAccessible::Heading);
    auto *retry = qobject_cast<QuietActionButton *>(failed.findChild<QAbstractButton *>(QStringLiteral("signOut.retry")));
    ASSERT_TRUE(retry);
    EXPECT_EQ(retry->text(), QStringLiteral("Try again"));
    // Return goes to the card, not to the button, so this checks that the card itself turns the
    // key into a retry, and does so exactly once.
    QTest::keyClick(&failed, Qt::Key_Return);
    EXPECT_EQ(choices.made, QStringList{QStringLiteral("retry")});
}

// Counts of 1 and of more than 1 take different wording, in the verb as well as the noun: "1
// change hasn't" but "3 changes haven't". The prefix checks leave the rest of the message free to
// change.
TEST(SignOutCard, CountsOfChangesLeftAndLost)
{
    EXPECT_EQ(SignOutFlowCard::remainingText(1), QStringLiteral("1 change left"));
    EXPECT_EQ(SignOutFlowCard::remainingText(12), QStringLiteral("12 changes left"));
    EXPECT_TRUE(SignOutFlowCard::unsyncedText(1).startsWith(QStringLiteral("1 change hasn't synced and will be lost. Signing out")));
    EXPECT_TRUE(SignOutFlowCard::unsyncedText(3).startsWith(QStringLiteral("3 changes haven't synced and will be lost. Signing out")));
    Choices choices;
    SignOutFlowCard draining(Phase::of(Phase::Case::Draining), 12, choices.callbacks());
    auto *count = draining.findChild<QLabel *>(QStringLiteral("signOut.remaining"));
    ASSERT_TRUE(count);
    EXPECT_EQ(count->text(), QStringLiteral("12 changes left"));
    // Without a count the label must not exist at all; an empty label would fail here.
    SignOutFlowCard noCount(Phase::of(Phase::Case::Draining), std::nullopt, choices.callbacks());
    EXPECT_FALSE(noCount.findChild<QLabel *>(QStringLiteral("signOut.remaining")));
}

// The counts 0, 1 and 3 cover no sentence, the singular and the plural. When present, the sentence
// must end the message; the warning about drafts has to be there in all three cases.
TEST(SignOutCard, TheQuestionNamesPreparationNotesThatOnlyThisComputerHolds)
{
    struct Case {
        int notes;
        const char *said;   // "" when the question names none
    };
    const Case cases[] = {
        {0, ""},
        {1, "Preparation notes of 1 meeting in this computer's calendars will be permanently deleted."},
        {3, "Preparation notes of 3 meetings in this computer's calendars will be permanently deleted."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.notes);
        Choices choices;
        // Centred on a dimmed window as the overlay shows it: every line of the message in view.
        QWidget window;
        window.resize(900, 700);
        auto *centre = new QVBoxLayout(&window);
        // Centred alignment leaves the card at its preferred size instead of stretching it over
        // the 900x700 window. A preferred height too small for the wrapped message would therefore
        // show up as a cut line.
        centre->setAlignment(Qt::AlignCenter);
        // The window owns the card and deletes it at the end of each round, while the recorder,
        // declared earlier, is still alive.
        auto *card = new SignOutFlowCard(Phase::confirmingIntent(Kind::SignOut), std::nullopt, choices.callbacks(), &window, c.notes);
        centre->addWidget(card);
        window.show();
        // Lets pending layout work finish, so that the sizes read below are the final ones.
        QCoreApplication::processEvents();
        auto *message = card->findChild<QLabel *>(QStringLiteral("signOut.message"));
        ASSERT_TRUE(message);
        // Compares the label's real height with the height its wrapped text needs at its real
        // width, so the check holds whatever font or width the card ends up with.
        EXPECT_GE(message->height(), message->heightForWidth(message->width())) << "the message is cut";
        EXPECT_TRUE(message->text().contains(QStringLiteral("drafts exist only on this computer")));
        if (*c.said)
            EXPECT_TRUE(message->text().endsWith(QString::fromUtf8(c.said))) << message->text().toStdString();
        else
            EXPECT_FALSE(message->text().contains(QStringLiteral("Preparation notes")));
    }
}

TEST(SignOutCard, BusyPhasesTurnTheLargeSpinnerAndTheTextsTakeTheContrastStyles)
{
    Choices choices;
    // The expected fonts come from the same named styles the design code offers, so a change to a
    // style's size doesn't break this test; a label using the wrong style does.
    const QFont body = Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal));
    const QFont caption = Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal));
    for (const Phase &phase : {Phase::of(Phase::Case::Draining), Phase::of(Phase::Case::Finishing)}) {
        SCOPED_TRACE(int(phase.value));
        SignOutFlowCard card(phase, 3, choices.callbacks());
        // A search without a name matches a progress bar at any depth in the card.
        EXPECT_FALSE(card.findChild<QProgressBar *>()) << "a bar stands in for the spinner";
        auto *spinner = card.findChild<DelayedProgressView *>(QStringLiteral("signOut.progress"));
        ASSERT_TRUE(spinner);
        // Equal minimum and maximum sizes pin the spinner at 32 by 32, so no layout can stretch or
        // squeeze it.
        EXPECT_EQ(spinner->minimumSize(), QSize(32, 32));
        EXPECT_EQ(spinner->maximumSize(), QSize(32, 32));
    }
    SignOutFlowCard draining(Phase::of(Phase::Case::Draining), 12, choices.callbacks());
    auto *message = draining.findChild<QLabel *>(QStringLiteral("signOut.message"));
    auto *count = draining.findChild<QLabel *>(QStringLiteral("signOut.remaining"));
    ASSERT_TRUE(message && count);
    EXPECT_EQ(message->font(), body);
    EXPECT_EQ(message->palette().color(QPalette::WindowText), ContrastForeground::color(message, false));
    EXPECT_EQ(count->font(), caption);
    EXPECT_EQ(count->palette().color(QPalette::WindowText), ContrastForeground::color(count, false));
    // Monospaced digits: the line keeps its width while the count falls.
    SignOutFlowCard fewer(Phase::of(Phase::Case::Draining), 11, choices.callbacks());
    auto *fewerCount = fewer.findChild<QLabel *>(QStringLiteral("signOut.remaining"));
    ASSERT_TRUE(fewerCount);
    // 12 and 11 have the same number of digits and differ only in the last one. With proportional
    // digits "11" could come out narrower than "12", and the line would shift as the count falls.
    EXPECT_EQ(fewerCount->sizeHint().width(), count->sizeHint().width());
}

TEST(SignOutCard, TheDimmerAndCardFadeInAndOutWithTheFlow)
{
    // The operations stay empty because this flow goes no further than the first question, which
    // is then cancelled.
    SignOutCoordinator coordinator(std::chrono::seconds(30), SignOutCoordinator::Operations{});
    QWidget window;
    window.resize(800, 600);
    window.show();
    // The overlay is on the stack although the window is its parent. Declared after the window, it
    // is destroyed first and leaves the parent's list of children; the other way round the window
    // would try to delete it.
    SignOutFlowOverlay overlay(coordinator, &window);
    EXPECT_FALSE(overlay.isVisible()) << "idle: nothing over the window";
    coordinator.request(Kind::SignOut);
    ASSERT_TRUE(overlay.isVisible());
    ASSERT_TRUE(overlay.card());
    // Read before the event loop has run again, so a fade that has just begun can't have reached
    // full strength yet.
    EXPECT_LT(overlay.shownAmount(), 1.0) << "the card appears at once instead of fading in";
    ASSERT_TRUE(QTest::qWaitFor([&] { return qFuzzyCompare(overlay.shownAmount(), 1.0); }, 2000));
    coordinator.cancel();
    // Still there while it fades out, its choices over.
    EXPECT_TRUE(overlay.isVisible()) << "the card vanishes at once instead of fading out";
    ASSERT_TRUE(overlay.card());
    // Disabled during the fade-out, so a late click can't hand back a second choice.
    EXPECT_FALSE(overlay.card()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !overlay.isVisible(); }, 2000));
    EXPECT_EQ(overlay.shownAmount(), 0.0);
}

// From one card to the next the keyboard goes straight to the new card: a control of the window
// beneath that took it on the way would be heard by a screen reader.
// What a screen reader lists in a card: its texts and buttons, never a picture without a name
// (the warning sign beside "Unsynced changes" is part of that title).
TEST(SignOutCard, NoCardHoldsAnUnnamedPicture)
{
    // A count of 4 is passed with each of the five phases, so the draining card is also walked
    // with its line of remaining changes.
    const Phase phases[] = {Phase::confirmingIntent(Kind::SignOut), Phase::confirming(2), Phase::of(Phase::Case::Draining),
                            Phase::of(Phase::Case::Finishing), Phase::of(Phase::Case::CleanupFailed)};
    for (const Phase &phase : phases) {
        Choices choices;
        SignOutFlowCard card(phase, 4, choices.callbacks());
        card.show();
        // The walk skips invisible nodes. On a card not yet shown it would stop at the root, find
        // no pictures and pass without having looked at anything.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
        SCOPED_TRACE(headingOf(card).toStdString());
        QStringList pictures;
        // The lambda calls itself for the children, which needs a named std::function captured by
        // reference; an auto variable can't be used inside its own initializer.
        std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *node) {
            if (!node || node->state().invisible)
                return;
            // A picture without an object name adds an empty entry, which still makes the list
            // non-empty and fails the check.
            if (node->role() == QAccessible::Graphic && node->text(QAccessible::Name).isEmpty())
                pictures << (node->object() ? node->object()->objectName() : QString());
            for (int i = 0; i < node->childCount(); ++i)
                walk(node->child(i));
        };
        walk(QAccessible::queryAccessibleInterface(&card));
        EXPECT_TRUE(pictures.isEmpty()) << pictures.join(QLatin1Char(',')).toStdString();
    }
}

// The button in the window is there as a place for focus to land if it is let go while the cards
// change. Focus is recorded from the moment the first card has it until the second card is in
// place.
TEST(SignOutCard, TheKeyboardGoesFromCardToCardWithoutPassingTheWindow)
{
    int pending = 3;
    SignOutCoordinator::Operations ops;
    // A count that stays at 3 keeps the flow in its draining phase after the intent is confirmed,
    // so the second card remains to be examined.
    ops.pendingCount = [&] { return pending; };
    SignOutCoordinator coordinator(std::chrono::seconds(30), ops);
    QWidget window;
    auto *toolbarButton = new QPushButton(QStringLiteral("Hide sidebar"), &window);
    window.resize(800, 600);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    SignOutFlowOverlay overlay(coordinator, &window);
    coordinator.request(Kind::SignOut);
    ASSERT_TRUE(overlay.card());
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay.card()->hasFocus(); }));
    // The guarded pointers turn null if a widget is deleted after taking focus. A null entry also
    // stands for a moment when nothing had focus, and the loop below counts both as failures.
    std::vector<QPointer<QWidget>> took;
    const QMetaObject::Connection watching =
        QObject::connect(qApp, &QApplication::focusChanged, &overlay, [&](QWidget *, QWidget *now) { took.emplace_back(now); });

    coordinator.confirmIntent();
    // Runs the events queued by the change of cards, so that focus moves made a little later are
    // recorded too.
    QCoreApplication::processEvents();
    ASSERT_TRUE(overlay.card());
    EXPECT_TRUE(overlay.card()->hasFocus());
    for (const QPointer<QWidget> &w : took)
        EXPECT_TRUE(w && overlay.isAncestorOf(w)) << "the keyboard passed " << (w ? w->objectName().toStdString() + " " + (w == toolbarButton ? "(the window's button)" : "") : std::string("nowhere"));
    QObject::disconnect(watching);
    // The drain polls on: ended, it notices at its next look, before the coordinator goes.
    coordinator.cancel();
    // Waiting this way keeps the event loop running, so a poll due in that time can still happen.
    // Two intervals leave room for one that has only just begun.
    QTest::qWait(2 * int(SignOutCoordinator::kPollInterval.count()));
}

// Tab walks the card's buttons in the order they are drawn (Cancel, then the sign-out) and goes
// round within the card: the window behind it (its toolbar, its search field) is out of reach.
TEST(SignOutCard, TabGoesRoundTheCardsButtonsInTheirDrawnOrder)
{
    SignOutCoordinator::Operations ops;
    ops.pendingCount = [] { return 3; };
    SignOutCoordinator coordinator(std::chrono::seconds(30), ops);
    QWidget window;
    auto *toolbarButton = new QPushButton(QStringLiteral("Hide sidebar"), &window);
    toolbarButton->setObjectName(QStringLiteral("toolbar"));
    window.resize(800, 600);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    SignOutFlowOverlay overlay(coordinator, &window);
    coordinator.request(Kind::SignOut);
    ASSERT_TRUE(overlay.card());
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay.card()->hasFocus(); }));
    // Gives a button's text, another widget's object name, or an empty string when nothing has
    // focus. Focus that escapes to the window's button would thus appear as "Hide sidebar" in the
    // list.
    const auto focusedName = [] {
        auto *b = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
        return b ? b->text() : QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    };
    QStringList forward;
    // Four steps over two buttons make two full rounds, which shows the wrap from the last button
    // to the first. The first step starts from the card itself, not from a button.
    for (int i = 0; i < 4; ++i) {
        // The focused widget is looked up anew for each key, as the previous Tab has moved it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        forward << focusedName();
    }
    EXPECT_EQ(forward, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Sign out"), QStringLiteral("Cancel"), QStringLiteral("Sign out")}));
    // Focus stands on the second "Sign out" here, so one step back gives "Cancel" and the next
    // wraps backwards to "Sign out".
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(focusedName(), QStringLiteral("Cancel"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(focusedName(), QStringLiteral("Sign out"));

    // A screen reader lists them in the same order.
    QStringList heard;
    QAccessibleInterface *card = QAccessible::queryAccessibleInterface(overlay.card());
    // Only the card's direct accessible children are read. If the card has no interface the loop
    // doesn't run, and the empty list fails the comparison below.
    for (int i = 0; card && i < card->childCount(); ++i)
        if (card->child(i)->role() == QAccessible::Button)
            heard << card->child(i)->text(QAccessible::Name);
    EXPECT_EQ(heard, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Sign out")}));
    coordinator.cancel();
    QTest::qWait(2 * int(SignOutCoordinator::kPollInterval.count()));
}

TEST(SignOutCard, ANewPhaseCrossFadesTheCardsContent)
{
    int pending = 3;
    SignOutCoordinator::Operations ops;
    ops.pendingCount = [&] { return pending; };
    SignOutCoordinator coordinator(std::chrono::seconds(30), ops);
    QWidget window;
    window.resize(800, 600);
    window.show();
    SignOutFlowOverlay overlay(coordinator, &window);
    coordinator.request(Kind::SignOut);
    // The fade-in must be over before the question is grabbed, or the picture used for comparison
    // could be of a half-shown state.
    ASSERT_TRUE(QTest::qWaitFor([&] { return qFuzzyCompare(overlay.shownAmount(), 1.0); }, 2000));
    ASSERT_TRUE(overlay.card());
    const QRect questionAt = overlay.card()->geometry();
    // Position and picture are taken before the intent is confirmed, since after that the
    // overlay's card is a different one.
    const QImage question = overlay.card()->grab().toImage();
    EXPECT_FALSE(overlay.leavingCard()) << "nothing leaves on the first card";

    coordinator.confirmIntent();
    ASSERT_TRUE(overlay.card());
    EXPECT_EQ(headingOf(*overlay.card()), QStringLiteral("Syncing before sign-out…"));
    EXPECT_TRUE(overlay.card()->isEnabled()) << "the new card takes choices at once";
    QWidget *leaving = overlay.leavingCard();
    ASSERT_TRUE(leaving) << "the card is swapped at once instead of cross-fading";
    EXPECT_GT(overlay.leavingAmount(), 0.0);
    EXPECT_EQ(leaving->geometry(), questionAt);
    // The leaving card lies over the new one, so it has to let the mouse through for the new
    // buttons to be usable during the fade.
    EXPECT_TRUE(leaving->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Before the first step the window still shows the question where it stood, over the new card.
    ASSERT_TRUE(overlay.card()->isVisible());
    ASSERT_TRUE(overlay.card()->geometry().intersects(questionAt));
    // Grabbing only the question's rectangle makes pixel (x, y) the same spot in both pictures,
    // with no offset to add.
    const QImage shown = overlay.grab(questionAt).toImage();
    int compared = 0;
    // Samples every ninth pixel from 4 on (4, 13, 22 and so on) and skips those not fully opaque,
    // where whatever lies behind the card would show through.
    for (int y = 4; y < question.height(); y += 9)
        for (int x = 4; x < question.width(); x += 9)
            if (qAlpha(question.pixel(x, y)) == 255) {
                ++compared;
                ASSERT_EQ(shown.pixel(x, y), question.pixel(x, y)) << x << "," << y;
            }
    // Guards against an empty comparison: with few or no opaque samples the loop would pass having
    // proved nothing.
    EXPECT_GT(compared, 100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !overlay.leavingCard(); }, 2000));
    EXPECT_EQ(overlay.leavingAmount(), 0.0);

    // A new count of changes left is the same phase: its line changes without a fade.
    pending = 2;
    // Card and label are looked up again on each try, with null checks, so the wait doesn't depend
    // on the same widgets surviving the update.
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay.card() && overlay.card()->findChild<QLabel *>(QStringLiteral("signOut.remaining"))
                                 && overlay.card()->findChild<QLabel *>(QStringLiteral("signOut.remaining"))->text()
                                     == SignOutFlowCard::remainingText(2); }, 3000));
    EXPECT_FALSE(overlay.leavingCard());

    coordinator.cancel();
    // The overlay has to be gone before the second request, so that its question starts as a first
    // card with no earlier one still leaving.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !overlay.isVisible(); }, 2000));
    Appearance reduced = Appearance::light();
    reduced.reduceMotion = true;
    // The monitor is shared by the whole process, so the override must be cleared before the test
    // ends. The checks in between are EXPECTs, which don't return early and so can't skip the
    // reset.
    AppearanceMonitor::shared().setOverride(reduced);
    coordinator.request(Kind::SignOut);
    coordinator.confirmIntent();
    EXPECT_FALSE(overlay.leavingCard()) << "reduced motion swaps the card at once";
    EXPECT_EQ(headingOf(*overlay.card()), QStringLiteral("Syncing before sign-out…"));
    AppearanceMonitor::shared().setOverride(std::nullopt);
    coordinator.cancel();
    QTest::qWait(2 * int(SignOutCoordinator::kPollInterval.count()));
}

} // namespace
} // namespace ostrel::test
