// The notification cards: the record nudge's panel and look, the swipe to dismiss, the countdown,
// and the card's lines and buttons.

#include "CaptureFakes.h"

#include "Ostrel/Recording/RecordNudge.h"
#include "tests/Views/Design/AppearanceRestore.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/Motion.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/NotificationCard.h"
#include "Ostrel/Design/ContrastForeground.h"
#include <QtGui/QAccessible>
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/SystemColors.h"
#include "Platform/Compositor/DesktopCompositor.h"

#include <QtGui/QWheelEvent>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

namespace ostrel::app::test {
namespace {

// Without a compositor the panel's transparent pixels would show black: it is drawn opaque,
// square and without the shadow's margin; the form is chosen again at each showing.
TEST(RecordNudge, IsOpaqueAndSquareWhereNothingCompositesAndTranslucentWhereSomethingDoes)
{
    RecordNudge nudge;
    NotificationCardContent notice;
    notice.headline = QStringLiteral("Meeting starting");
    notice.context = QStringLiteral("Weekly sync");
    notice.primaryLabel = QStringLiteral("Take notes");
    notice.symbol = QStringLiteral("waveform");
    // Looks the card up afresh after each showing, so no pointer from an earlier pass is used.
    const auto card = [&] { return nudge.panel()->findChild<NotificationCard *>(); };
    // The same nudge goes from opaque to translucent and back, so whatever one form set on the
    // panel must be undone by the next: the attribute, the card's effect and the layout's margins.
    for (const bool composited : {false, true, false}) {
        SCOPED_TRACE(composited ? "composited" : "not composited");
        DesktopCompositor::overrideForTesting(composited);
        nudge.show(notice, [] {}, nullptr, nullptr, std::nullopt);
        ASSERT_NE(card(), nullptr);
        EXPECT_EQ(nudge.panel()->testAttribute(Qt::WA_TranslucentBackground), composited);
        EXPECT_EQ(card()->graphicsEffect() != nullptr, composited);
        const QMargins margins = nudge.panel()->layout()->contentsMargins();
        EXPECT_EQ(margins, composited ? QMargins(24, 24, 24, 24) : QMargins()) << "the shadow's room on every side";
        // Square where nothing blends: the card's own corner pixels are painted.
        const QImage picture = card()->grab().toImage();
        // Full alpha in the first and last pixel means a square card. With a compositor the
        // rounded corners leave both less than opaque, so the comparison must give the opposite
        // answer.
        EXPECT_EQ(qAlpha(picture.pixel(0, 0)) == 255, !composited);
        EXPECT_EQ(qAlpha(picture.pixel(picture.width() - 1, picture.height() - 1)) == 255, !composited);
        nudge.dismiss();
    }
    // The override outlives the nudge, so it is taken off for the tests that run after this one.
    DesktopCompositor::overrideForTesting(std::nullopt);
}

// A card that stays up through an appearance switch takes the new appearance's text colours.
TEST(NotificationCardLook, TextsFollowAnAppearanceSwitch)
{
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    // Pins the light look first, so that the colours read below don't depend on the desktop the
    // test runs on.
    monitor.setOverride(Appearance::light());
    NotificationCardContent notice;
    notice.headline = QStringLiteral("Meeting starting");
    notice.context = QStringLiteral("Weekly sync");
    notice.primaryLabel = QStringLiteral("Take notes");
    NotificationCard card(notice, NotificationCardPresentation::inApp);
    card.show();
    auto *headline = card.findChild<QLabel *>(QStringLiteral("notification.headline"));
    auto *context = card.findChild<QLabel *>(QStringLiteral("notification.context"));
    ASSERT_TRUE(headline && context);
    // Both colours are copied out before the switch, since the same labels are read again after
    // it.
    const QColor lightHeadline = headline->palette().color(QPalette::WindowText);
    const QColor lightContext = context->palette().color(QPalette::WindowText);
    monitor.setOverride(Appearance::darkAppearance());
    // Lets queued events run, so an update that is posted rather than made at once has also
    // reached the labels.
    QCoreApplication::processEvents();
    const QColor darkHeadline = headline->palette().color(QPalette::WindowText);
    EXPECT_GT(darkHeadline.lightnessF(), 0.7) << "the headline keeps its light appearance's dark ink";
    EXPECT_LT(lightHeadline.lightnessF(), 0.3);
    // The context line has to change with the look and still differ from the headline, so the two
    // levels of text stay apart in the dark as well.
    EXPECT_NE(context->palette().color(QPalette::WindowText), lightContext);
    EXPECT_NE(context->palette().color(QPalette::WindowText), darkHeadline) << "the context line reads like the headline";
    monitor.setOverride(std::nullopt);
}

// The timing and repeat lines are labels led by their symbols (the notice's timing symbol, the
// repeat symbol), in the contrast foreground; the symbols are not read out.
TEST(NotificationCardLook, TheTimingAndRepeatLinesAreLedByTheirSymbols)
{
    NotificationCardContent notice;
    notice.headline = QStringLiteral("Send the report");
    notice.timing = QStringLiteral("Due 9:30");
    notice.timingSymbol = QStringLiteral("alarm");
    notice.repeating = true;
    NotificationCard card(notice, NotificationCardPresentation::inApp);
    card.show();
    QCoreApplication::processEvents();
    // The symbol's label carries its line's object name with "Symbol" added, which lets one loop
    // check both lines.
    for (const char *line : {"notification.timing", "notification.repeats"}) {
        auto *text = card.findChild<QLabel *>(QString::fromLatin1(line));
        auto *symbol = card.findChild<QLabel *>(QString::fromLatin1(line) + QStringLiteral("Symbol"));
        ASSERT_TRUE(text && symbol) << line;
        ASSERT_FALSE(symbol->pixmap().isNull()) << line;
        // A label's geometry is in its parent's coordinates. Both rectangles are moved into the
        // card's, so they can be compared even if the two labels have different parents.
        const QRect at = symbol->geometry().translated(symbol->parentWidget()->mapTo(&card, QPoint()));
        const QRect words = text->geometry().translated(text->parentWidget()->mapTo(&card, QPoint()));
        EXPECT_LE(at.right(), words.left()) << line << ": the symbol leads its text";
        // The two vertical spans must overlap. Equal tops are not asked for, since the symbol and
        // the text may differ in height.
        EXPECT_TRUE(at.top() < words.bottom() && words.top() < at.bottom()) << line << ": on the text's row";
        // The invisible state is what assistive tools see; the symbol is still drawn on screen.
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(symbol)->state().invisible) << line;
        EXPECT_EQ(text->palette().color(QPalette::WindowText).rgba(), ContrastForeground::color(text, false).rgba()) << line;
    }
    const QImage alarm = card.findChild<QLabel *>(QStringLiteral("notification.timingSymbol"))->pixmap().toImage();
    const QImage repeat = card.findChild<QLabel *>(QStringLiteral("notification.repeatsSymbol"))->pixmap().toImage();
    EXPECT_NE(alarm, repeat) << "each line draws its own symbol";
}

// The actions stand in one row at the trailing edge when they fit, else one under the other,
// each at the trailing edge, never squeezed below their own width.
TEST(NotificationCardLook, ActionsThatDoNotFitInARowStandOneUnderTheOther)
{
    // Chooses by object name, because the card has a further button, the one that dismisses it,
    // which is not part of the action row.
    const auto buttonsOf = [](const NotificationCard &card) {
        std::vector<QAbstractButton *> out;
        for (QAbstractButton *b : card.findChildren<QAbstractButton *>())
            if (b->objectName() == QStringLiteral("notification.primary") || b->objectName() == QStringLiteral("notification.secondary"))
                out.push_back(b);
        return out;
    };
    NotificationCardContent notice;
    notice.headline = QStringLiteral("Import finished");
    notice.primaryLabel = QStringLiteral("Open");
    notice.secondary = {QStringLiteral("Later")};
    {
        NotificationCard card(notice, NotificationCardPresentation::inApp);
        card.show();
        QCoreApplication::processEvents();
        const auto buttons = buttonsOf(card);
        ASSERT_EQ(buttons.size(), 2u);
        EXPECT_NEAR(buttons[0]->geometry().center().y(), buttons[1]->geometry().center().y(), 1) << "short actions share a row";
    }
    // Two long secondary titles and a long primary one are together too wide for a single row.
    notice.secondary = {QStringLiteral("Show everything that was imported"), QStringLiteral("Keep the originals for later")};
    notice.primaryLabel = QStringLiteral("Open the imported notes now");
    NotificationCard card(notice, NotificationCardPresentation::inApp);
    card.show();
    QCoreApplication::processEvents();
    const auto buttons = buttonsOf(card);
    ASSERT_EQ(buttons.size(), 3u);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const QRect at = buttons[i]->geometry().translated(buttons[i]->parentWidget()->mapTo(&card, QPoint()));
        // A button narrower than its size hint would cut its title, so stacking has to come before
        // squeezing.
        EXPECT_GE(buttons[i]->width(), buttons[i]->sizeHint().width()) << i;
        // Together with the next check this allows an inset of 12 pixels, give or take one.
        // QRect::right() is the last pixel inside: on a card 360 wide, a button inset by 12 ends
        // at 347, and 346 to 348 pass.
        EXPECT_LE(at.right(), card.width() - 12) << i;
        EXPECT_GE(at.right(), card.width() - 14) << i << ": at the trailing edge";
        // The first button has none above it to compare with.
        if (i > 0)
            EXPECT_GT(buttons[i]->geometry().top(), buttons[i - 1]->geometry().top()) << i;
    }
}

// Takes one nudge through three showings: a countdown with a hold, a notice that replaces it while
// held, and a countdown of zero. The log keeps the order in which callbacks ran, which is what
// shows that a replaced card is released.
TEST(RecordNudge, OnePanelTopRightThatRunsTheChosenAction)
{
    RecordNudge nudge;
    std::vector<QString> log;
    NotificationCardContent ending;
    ending.headline = QStringLiteral("Meeting ended");
    ending.context = QStringLiteral("Weekly sync");
    ending.primaryLabel = QStringLiteral("Stop and Summarize");
    ending.secondary = {QStringLiteral("Keep going")};
    ending.symbol = QStringLiteral("hourglass");
    // The arguments after the notice are the primary action, the secondary action, the hold
    // callback and the seconds to count down. The bool is logged as a number, giving "hold 1" and
    // "hold 0".
    nudge.show(ending, [&] { log.push_back(QStringLiteral("stop")); }, [&] { log.push_back(QStringLiteral("keep")); },
               [&](bool held) { log.push_back(QStringLiteral("hold %1").arg(held)); }, 30);
    ASSERT_NE(nudge.panel(), nullptr);
    EXPECT_TRUE(nudge.panel()->isVisible());
    EXPECT_TRUE(nudge.panel()->testAttribute(Qt::WA_ShowWithoutActivating));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Both right edges are the last pixel inside their rectangle, so their difference is exactly
    // the inset. The available geometry leaves out panels and docks that reserve space.
    EXPECT_EQ(nudge.panel()->geometry().right(), screen.right() - RecordNudge::kScreenInset);
    EXPECT_EQ(nudge.panel()->geometry().top(), screen.top() + RecordNudge::kScreenInset);
    EXPECT_EQ(nudge.clock().remaining(), 30);
    // The bar stands for the time left: full at the start.
    EXPECT_EQ(nudge.clock().progress(), 1.0);
    EXPECT_TRUE(nudge.clock().ticking());

    nudge.hold(true);
    EXPECT_FALSE(nudge.clock().ticking());   // held: the countdown waits
    nudge.hold(false);
    EXPECT_TRUE(nudge.clock().ticking());

    // Another notice takes the same panel; the held card is let go first.
    QWidget *panel = nudge.panel();
    // Held again on purpose, so that the next show() meets a card whose hold was never released by
    // the test.
    nudge.hold(true);
    NotificationCardContent call;
    call.headline = QStringLiteral("Meeting detected");
    call.context = QStringLiteral("A call is in progress");
    call.primaryLabel = QStringLiteral("Take notes");
    call.symbol = QStringLiteral("waveform");
    nudge.show(call, [&] { log.push_back(QStringLiteral("record")); }, nullptr, nullptr, std::nullopt);
    EXPECT_EQ(nudge.panel(), panel);
    // Without seconds there is no countdown at all, which is told apart from a countdown that has
    // reached 0.
    EXPECT_FALSE(nudge.clock().remaining().has_value());
    // The last "hold 0" comes from show() itself, as the test called hold(false) just once. The
    // new notice has no hold callback, so the release went to the old one.
    EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("hold 1"), QStringLiteral("hold 0"), QStringLiteral("hold 1"),
                                         QStringLiteral("hold 0")}));
    log.clear();
    auto *primary = panel->findChild<QAbstractButton *>(QStringLiteral("notification.primary"));
    ASSERT_NE(primary, nullptr);
    // The click must run the second notice's action, not the "stop" of the notice it replaced, and
    // then hide the panel.
    primary->click();
    EXPECT_EQ(log, std::vector<QString>{QStringLiteral("record")});
    EXPECT_FALSE(panel->isVisible());

    // The secondary button, and a countdown of nothing that never ticks.
    log.clear();
    nudge.show(ending, [&] { log.push_back(QStringLiteral("stop")); }, [&] { log.push_back(QStringLiteral("keep")); }, nullptr, 0);
    EXPECT_EQ(nudge.clock().remaining(), 0);
    EXPECT_FALSE(nudge.clock().ticking());
    // Chooses a button by its title. The log then holds "keep" alone, so reaching zero seconds did
    // not run the primary action by itself.
    nudge.activate(QStringLiteral("Keep going"));
    EXPECT_EQ(log, std::vector<QString>{QStringLiteral("keep")});
}

// Holding the card reads the time left then: the card stops on what was left when the pointer
// came, not on the last tick's value (the ticks are a tenth of a second apart, or never here).
TEST(RecordNudge, HoldingAndLettingGoShowTheTimeLeftAtThatMoment)
{
    RecordNudge nudge;
    QDateTime now = QDateTime::fromSecsSinceEpoch(1000, Qt::UTC);
    // Set before show(), so that the countdown's start is taken from the test's time as well.
    nudge.clock().setNow([&now] { return now; });
    NotificationCardContent ending;
    ending.headline = QStringLiteral("Meeting ended");
    ending.primaryLabel = QStringLiteral("Stop and Summarize");
    ending.symbol = QStringLiteral("hourglass");
    nudge.show(ending, [] {}, nullptr, nullptr, 10);
    auto *card = nudge.panel()->findChild<NotificationCard *>();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(nudge.clock().remaining(), 10);

    now = now.addMSecs(2500);
    // No event loop runs between the clock's move and this call, so no tick can bring the values
    // up to date; hold() has to do it.
    nudge.hold(true);
    // 7.5 of 10 seconds are left. The number shown rounds up to 8, while the bar keeps the exact
    // share, 0.75.
    EXPECT_EQ(nudge.clock().remaining(), 8);
    ASSERT_TRUE(nudge.clock().progress().has_value());
    EXPECT_DOUBLE_EQ(*nudge.clock().progress(), 0.75);
    EXPECT_DOUBLE_EQ(card->progressFraction(), 0.75) << "the card shows the held time";

    now = now.addSecs(60);
    nudge.hold(false);
    EXPECT_EQ(nudge.clock().remaining(), 8) << "held time does not count";
    now = now.addSecs(3);
    nudge.hold(true);
    // The 60 held seconds are left out: 7.5 less the 3 since the release gives 4.5, shown as 5,
    // with the bar at 0.45.
    EXPECT_EQ(nudge.clock().remaining(), 5);
    EXPECT_DOUBLE_EQ(*nudge.clock().progress(), 0.45);
    nudge.dismiss();
}

// Each case plays a list of wheel steps into a new gesture and checks the answer to every step.
// Travel adds up over the swipe and the end compares the total: -5, -40 and -30 make 75 to the
// left and dismiss, while 10 and 20 make 30 and slide back.
TEST(NotificationSwipeDismissGesture, DecidesOncePerSwipeAndDismissesOnlyFarEnough)
{
    using G = NotificationSwipeDismissGesture;
    using P = G::Phase;
    using K = G::Answer::Kind;
    // One wheel event as the gesture gets it, with the answer expected for it. The deltas are
    // those of the single event, not running totals.
    struct Step { P phase; bool precise; bool momentum; double dx; double dy; K kind; };
    struct Case { const char *name; std::vector<Step> steps; };
    // Small travel gives no decision yet: 5 sideways is still ignored, 10 is followed. Once a
    // swipe has been judged vertical, as by 2 across and 20 down, even 200 sideways later on
    // doesn't win it back.
    const std::vector<Case> cases{
        {"far to the left dismisses", {{P::began, true, false, -5, 0, K::ignore}, {P::changed, true, false, -40, 1, K::follow},
                                       {P::ended, true, false, -30, 0, K::dismiss}}},
        {"far to the right dismisses", {{P::began, true, false, 10, 0, K::follow}, {P::changed, true, false, 70, 0, K::follow},
                                        {P::ended, true, false, 0, 0, K::dismiss}}},
        {"short slides back", {{P::began, true, false, 10, 0, K::follow}, {P::ended, true, false, 20, 0, K::cancel}}},
        {"vertical is left to the page", {{P::began, true, false, 2, 20, K::ignore}, {P::changed, true, false, 200, 0, K::ignore},
                                          {P::ended, true, false, 0, 0, K::ignore}}},
        {"a mouse wheel is not a swipe", {{P::began, false, false, 100, 0, K::ignore}}},
        {"momentum ends the swipe", {{P::began, true, false, 80, 0, K::follow}, {P::changed, true, true, 5, 0, K::dismiss}}},
        {"cancelled slides back", {{P::began, true, false, 30, 0, K::follow}, {P::cancelled, true, false, 0, 0, K::cancel}}},
        {"undecided and released", {{P::began, true, false, 3, 3, K::ignore}, {P::ended, true, false, 1, 0, K::ignore}}},
        {"events without a swipe", {{P::changed, true, false, 100, 0, K::ignore}}},
    };
    for (const Case &c : cases) {
        // New for each case, so nothing left over from one swipe can decide the next.
        G g;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step &s = c.steps[i];
            EXPECT_EQ(g.update(s.phase, s.precise, s.momentum, s.dx, s.dy).kind, s.kind) << c.name << " step " << i;
        }
        // However the case went, the gesture must be idle at its end, including those where no
        // swipe was ever taken up.
        EXPECT_FALSE(g.tracking) << c.name;
    }
}

// The countdown reads no clock of its own: every call is handed the time, so the test runs through
// a hundred seconds without waiting.
TEST(NotificationCountdown, HoldsResumesAndRoundsUp)
{
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1000);
    auto c = NotificationCountdown::start(10, t0);
    // 7.5 seconds left read as 8, so 0 is not shown while part of a second remains.
    EXPECT_EQ(c.remainingSeconds(t0.addMSecs(2500)), 8);
    // Held after 3 seconds, with 7 of the 10 left.
    c.setHeld(true, t0.addSecs(3));
    EXPECT_EQ(c.remainingSeconds(t0.addSecs(60)), 7);   // held: time does not run
    c.setHeld(false, t0.addSecs(60));
    // Two seconds after the release at 60, 5 of 10 are left. The 57 seconds of the hold don't
    // count.
    EXPECT_DOUBLE_EQ(c.progress(t0.addSecs(62)), 0.5);
    // Long past the end the value stops at 0 and does not go negative.
    EXPECT_EQ(c.remainingSeconds(t0.addSecs(100)), 0);
    // A negative length is taken as zero. The progress is then 0 as well, not the result of a
    // division by zero.
    EXPECT_EQ(NotificationCountdown::start(-4, t0).duration, 0);
    EXPECT_EQ(NotificationCountdown::start(-4, t0).progress(t0), 0);
}

// Plays a wheel that reports no scroll phases. With no end event to go by, the card treats a pause
// in the events as the release, which is why the outcomes below are waited for.
TEST(NotificationCard, SidewaysWheelSwipeWithoutPhasesDismissesAfterAPause)
{
    QWidget window;
    window.resize(600, 300);
    NotificationCardContent content;
    content.headline = QStringLiteral("Reminder");
    auto *card = new NotificationCard(content, &window);
    card->move(100, 50);
    window.show();
    int closed = 0;
    QObject::connect(card, &NotificationCard::closeRequested, [&] { ++closed; });
    const auto wheel = [&](int dx, int dy) {
        // The angle delta is twice the pixel delta, so the offsets show which one is used: two
        // events of -30 pixels give 60, not 120.
        QWheelEvent e(QPointF(20, 20), card->mapToGlobal(QPointF(20, 20)), QPoint(dx, dy), QPoint(dx, dy) * 2,
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent() delivers at once, so the accepted flag can be read straight after. Accepted
        // means the card took the scroll; ignored leaves it for the page.
        QApplication::sendEvent(card, &e);
        return e.isAccepted();
    };
    EXPECT_TRUE(wheel(-30, 0));
    EXPECT_TRUE(wheel(-30, 0));
    // The card moves against the sign of the delta: -30 twice puts it 60 to the right, from 100 to
    // 160.
    EXPECT_EQ(card->swipeOffset(), 60);
    EXPECT_EQ(card->pos().x(), 160);
    EXPECT_TRUE(wheel(-30, 0));
    // 90 pixels in all is far enough, and the card asks to close just once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed == 1; }, 2000));
    EXPECT_EQ(card->pos().x(), 190) << "a dismissed card stays where the swipe left it";

    // A short swipe slides back; a vertical one passes on to the page.
    card->move(100, 50);
    EXPECT_TRUE(wheel(-20, 0));
    EXPECT_EQ(card->pos().x(), 120);
    // 20 pixels is too short, so after the pause the card returns to 100 and the count of close
    // requests stays at one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return card->pos().x() == 100; }, 2000));
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(wheel(0, -40));
    QTest::qWait(300);
}

// Sends wheel events by turns to the card, the page beneath it and another window. Where a swipe
// began decides who gets the rest of it, until the pause that ends it.
TEST(NotificationCard, ASwipeThatBeganOnTheCardFollowsThePointerOffIt)
{
    QWidget window;
    window.resize(600, 300);
    // Made before the card, and so lies below it as a sibling that covers the whole window.
    auto *page = new QWidget(&window);
    page->setGeometry(0, 0, 600, 300);
    NotificationCardContent content;
    content.headline = QStringLiteral("Reminder");
    auto *card = new NotificationCard(content, &window);
    card->move(100, 50);
    QWidget other;
    other.resize(100, 100);
    window.show();
    other.show();
    int closed = 0;
    QObject::connect(card, &NotificationCard::closeRequested, [&] { ++closed; });
    const auto wheel = [&](QWidget *target, int dx) {
        QWheelEvent e(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(dx, 0), QPoint(dx, 0) * 2, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &e);
        return e.isAccepted();
    };
    // Scrolling that starts beside the card is the page's.
    EXPECT_FALSE(wheel(page, -30));
    EXPECT_EQ(card->swipeOffset(), 0);
    // Lets the page's own scroll run out, so the next event begins a new swipe and isn't taken as
    // more of this one.
    QTest::qWait(250);

    EXPECT_TRUE(wheel(card, -30));
    EXPECT_TRUE(wheel(page, -30)) << "the pointer left the card mid-swipe";
    // The event sent to the page counts as fully as the one sent to the card: 30 and 30.
    EXPECT_EQ(card->swipeOffset(), 60);
    EXPECT_FALSE(wheel(&other, -30)) << "another window keeps its scrolling";
    EXPECT_TRUE(wheel(page, -30));
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed == 1; }, 2000));
    // Three events of 30 make 90. The one sent to the other window was neither accepted nor added.
    EXPECT_EQ(card->swipeOffset(), 90);
    EXPECT_FALSE(wheel(page, -30)) << "after the release the page scrolls again";
    QTest::qWait(250);
}

// With reduced motion the swipe is still measured and can still dismiss, but the card's position
// never follows it.
TEST(NotificationCard, ReducedMotionKeepsTheCardStillYetASwipeStillDismisses)
{
    Appearance calm;
    calm.reduceMotion = true;
    AppearanceMonitor::shared().setOverride(calm);
    QWidget window;
    window.resize(600, 300);
    NotificationCardContent content;
    content.headline = QStringLiteral("Reminder");
    auto *card = new NotificationCard(content, &window);
    card->move(100, 50);
    window.show();
    int closed = 0;
    QObject::connect(card, &NotificationCard::closeRequested, [&] { ++closed; });
    const auto wheel = [&](int dx) {
        QWheelEvent e(QPointF(20, 20), card->mapToGlobal(QPointF(20, 20)), QPoint(dx, 0), QPoint(dx, 0) * 2, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(card, &e);
    };
    wheel(-40);
    // The offset grows to 40 while the card stays at 100, so the offset and the position have to
    // be checked separately.
    EXPECT_EQ(card->swipeOffset(), 40);
    EXPECT_EQ(card->pos().x(), 100);
    QTest::qWait(200);   // released short of the distance: nothing to slide back
    EXPECT_EQ(card->pos().x(), 100);
    EXPECT_EQ(closed, 0);
    // Now 90 the other way. The earlier 40 must have been dropped at the pause; carried over, it
    // would leave just 50.
    for (int i = 0; i < 3; ++i)
        wheel(30);
    EXPECT_EQ(card->pos().x(), 100);
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed == 1; }, 2000));
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// On a card made for the screen level, the swipe moves the whole window that holds it. The card
// keeps its place in the layout.
TEST(NotificationCard, AScreenLevelCardShowsThePictureAndItsSwipeMovesThePanel)
{
    QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    auto *layout = new QVBoxLayout(&panel);
    NotificationCardContent content;
    content.headline = QStringLiteral("Meeting ended");
    content.primaryLabel = QStringLiteral("Stop");
    content.symbol = QStringLiteral("hourglass");
    QPixmap picture(64, 64);
    // Plain red can be told from the notice's own symbol by a single pixel.
    picture.fill(Qt::red);
    auto *card = new NotificationCard(content, NotificationCardPresentation::screenLevel, QIcon(picture));
    layout->addWidget(card);
    panel.move(300, 200);
    panel.show();
    EXPECT_EQ(card->cornerRadius(), 16);
    // Without a presentation given, the card takes the in-app form with its smaller radius.
    EXPECT_EQ(NotificationCard(content).cornerRadius(), 12);
    auto *icon = card->findChild<QLabel *>(QStringLiteral("notification.icon"));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->size(), QSize(32, 32));
    // The 64 pixel picture is shown at 32, so (16, 16) is its middle, away from any softened edge.
    EXPECT_EQ(icon->pixmap().toImage().pixelColor(16, 16), QColor(Qt::red)) << "the host's picture, not the symbol";
    auto *primary = card->findChild<StyledButton *>(QStringLiteral("notification.primary"));
    ASSERT_TRUE(primary);
    EXPECT_TRUE(Environment::flag(primary, Environment::controlAlwaysActive));
    const QPoint cardAt = card->pos();
    QWheelEvent e(QPointF(20, 20), card->mapToGlobal(QPointF(20, 20)), QPoint(-30, 0), QPoint(-60, 0), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(card, &e);
    // The panel goes from 300 to 330. That is too short to dismiss, so it slides back to 300 after
    // the pause.
    EXPECT_EQ(panel.pos().x(), 330);
    EXPECT_EQ(card->pos(), cardAt);
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.pos().x() == 300; }, 2000));
}

// The in-app icon is drawn in its tone's colour.
TEST(NotificationCard, TheInAppIconTakesItsTonesColour)
{
    const Appearance light = Appearance::light();
    AppearanceMonitor::shared().setOverride(light);
    // Builds a card in the given tone and reads the colour its symbol was drawn in.
    const auto inkOf = [](ActionTone tone) {
        NotificationCardContent content;
        content.headline = QStringLiteral("Saved");
        content.symbol = QStringLiteral("checkmark.circle");
        content.tone = tone;
        // The empty icon gives the card no picture, so it falls back on the notice's symbol.
        NotificationCard card(content, NotificationCardPresentation::inApp, QIcon());
        auto *icon = card.findChild<QLabel *>(QStringLiteral("notification.icon"));
        // An ASSERT can't be used in a lambda that returns a value, since it returns nothing on
        // failure. A missing label is reported here and then read as an empty image.
        EXPECT_TRUE(icon);
        const QImage image = icon ? icon->pixmap().toImage() : QImage();
        // The most opaque pixel's colour, without its alpha.
        QColor ink;
        // Below any real alpha, so the first pixel is taken even when it is fully transparent.
        // Pixels on the symbol's softened edge lose to those inside it.
        int best = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (const QColor c = image.pixelColor(x, y); c.alpha() > best) {
                    best = c.alpha();
                    ink = c;
                }
        ink.setAlpha(255);
        return ink;
    };
    // Adds up the differences of the three channels and allows up to 23, as drawing with partial
    // alpha can shift a colour slightly.
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 24;
    };
    const QColor green = SystemColors::color(SystemColor::green, light);
    const QColor red = SystemColors::color(SystemColor::red, light);
    QColor accent = AppPrimaryColor::shared().pairColor().resolve(light);
    EXPECT_TRUE(near(inkOf(ActionTone::success), green)) << inkOf(ActionTone::success).name().toStdString();
    EXPECT_TRUE(near(inkOf(ActionTone::destructive), red)) << inkOf(ActionTone::destructive).name().toStdString();
    EXPECT_TRUE(near(inkOf(ActionTone::active), accent)) << inkOf(ActionTone::active).name().toStdString();
    EXPECT_FALSE(near(inkOf(ActionTone::neutral), accent)) << "a neutral notice's icon is not the accent";
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// A card on screen when the look turns dark (or back) draws its symbol again in the new look's
// tone colour.
TEST(NotificationCard, TheInAppIconFollowsALookSwitch)
{
    // Reads the label of a card that is still on screen, so the same label can be measured before
    // and after a switch.
    const auto inkOf = [](const QLabel *icon) {
        // Brought to one format without premultiplied alpha, so the colour channels are read at
        // full strength.
        const QImage image = icon->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        QColor ink;
        int best = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (const QColor c = image.pixelColor(x, y); c.alpha() > best) {
                    best = c.alpha();
                    ink = c;
                }
        ink.setAlpha(255);
        return ink;
    };
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 24;
    };
    for (const ActionTone tone : {ActionTone::neutral, ActionTone::success}) {
        SCOPED_TRACE(int(tone));
        AppearanceMonitor::shared().setOverride(Appearance::light());
        NotificationCardContent content;
        content.headline = QStringLiteral("Saved");
        content.symbol = QStringLiteral("checkmark.circle");
        content.tone = tone;
        NotificationCard card(content, NotificationCardPresentation::inApp, QIcon());
        card.show();
        auto *icon = card.findChild<QLabel *>(QStringLiteral("notification.icon"));
        ASSERT_TRUE(icon);
        const QColor lightInk = actionToneColor(tone, true, true).resolve(Appearance::light());
        const QColor darkInk = actionToneColor(tone, true, true).resolve(Appearance::darkAppearance());
        // If the two colours were close, a symbol that was never drawn again would pass the checks
        // below.
        ASSERT_FALSE(near(lightInk, darkInk)) << "the tone looks different in the two looks";
        EXPECT_TRUE(near(inkOf(icon), lightInk)) << inkOf(icon).name().toStdString();
        AppearanceMonitor::shared().setOverride(Appearance::darkAppearance());
        // Read with no event loop run in between: the new symbol must be in place by the time
        // setOverride() returns.
        EXPECT_TRUE(near(inkOf(icon), darkInk)) << inkOf(icon).name().toStdString();
        AppearanceMonitor::shared().setOverride(Appearance::light());
        EXPECT_TRUE(near(inkOf(icon), lightInk)) << inkOf(icon).name().toStdString();
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

TEST(NotificationCard, LinesButtonsAndCountdownTitlesFollowTheNotice)
{
    NotificationCardContent n;
    n.headline = QStringLiteral("Saved");
    n.primaryLabel = QStringLiteral("Undo");
    // A headline and a primary action alone are compact. The loop below shows that any one of five
    // additions is enough to end that.
    EXPECT_TRUE(n.compact());
    for (const auto &change : std::vector<std::function<void(NotificationCardContent &)>>{
             [](NotificationCardContent &c) { c.context = QStringLiteral("Budget"); },
             [](NotificationCardContent &c) { c.timing = QStringLiteral("9:00"); },
             [](NotificationCardContent &c) { c.detail = QStringLiteral("x"); },
             [](NotificationCardContent &c) { c.secondary = {QStringLiteral("Later")}; },
             [](NotificationCardContent &c) { c.repeating = true; }}) {
        // Works on a copy, so each addition is tested alone and not on top of the earlier ones.
        NotificationCardContent c = n;
        change(c);
        EXPECT_FALSE(c.compact());
    }
    // Timing wins over detail.
    NotificationCardContent timed = n;
    timed.timing = QStringLiteral("Due 9:00");
    timed.detail = QStringLiteral("Overdue");
    EXPECT_TRUE(timed.lines().timing);
    EXPECT_FALSE(timed.lines().detail);
    // The timed default's primary title carries the seconds: remaining, else the default, else 0.
    n.isTimedDefault = true;
    EXPECT_EQ(n.shownTitle(QStringLiteral("Undo"), std::nullopt), QStringLiteral("Undo \u00B7 0s"));
    n.defaultSeconds = 10;
    EXPECT_EQ(n.shownTitle(QStringLiteral("Undo"), 8), QStringLiteral("Undo \u00B7 8s"));
    EXPECT_EQ(n.shownTitle(QStringLiteral("Undo"), std::nullopt), QStringLiteral("Undo \u00B7 10s"));
    // The seconds go to the primary action's title; another title comes back unchanged even while
    // time is left.
    EXPECT_EQ(n.shownTitle(QStringLiteral("Later"), 8), QStringLiteral("Later"));
    // A secondary title equal to the primary one is a primary button too.
    n.secondary = {QStringLiteral("Later"), QStringLiteral("Undo")};
    // Secondary buttons come first and the primary one last. Being primary is judged by the title,
    // so "Undo" appears twice, marked as primary both times.
    EXPECT_EQ(n.buttons(), (std::vector<NotificationCardContent::Button>{
                               {QStringLiteral("Later"), false}, {QStringLiteral("Undo"), true}, {QStringLiteral("Undo"), true}}));
}

TEST(NotificationCard, OneRowWhenItFitsInertAsAPreviewAndTheBarClamped)
{
    QWidget window;
    window.resize(600, 400);
    NotificationCardContent content;
    content.headline = QStringLiteral("Task added");
    content.primaryLabel = QStringLiteral("Undo");
    content.isTimedDefault = true;
    content.symbol = QStringLiteral("checkmark");
    auto *card = new NotificationCard(content, &window);
    window.show();
    EXPECT_TRUE(card->singleRow());
    EXPECT_EQ(card->objectName(), QStringLiteral("notification.card"));
    auto *primary = card->findChild<QAbstractButton *>(QStringLiteral("notification.primary"));
    ASSERT_TRUE(primary);
    QStringList activated;
    QObject::connect(card, &NotificationCard::activated, [&](const QString &title) { activated << title; });
    card->setCountdown(8, 1.7);
    // The seconds are part of the name that is read out, so the button can't be found by its bare
    // title while the countdown runs.
    EXPECT_EQ(primary->accessibleName(), QStringLiteral("Undo \u00B7 8s"));
    EXPECT_DOUBLE_EQ(card->progressFraction(), 1.0);
    card->setCountdown(3, -0.2);
    EXPECT_DOUBLE_EQ(card->progressFraction(), 0.0);
    // No fraction means no bar, reported as -1. That keeps it apart from an empty bar, which is 0.
    card->setCountdown(3, std::nullopt);
    EXPECT_DOUBLE_EQ(card->progressFraction(), -1);
    primary->click();
    EXPECT_EQ(activated, QStringList{QStringLiteral("Undo")}) << "the bare title, not the countdown";

    // A preview's actions do nothing; its close button still asks to close.
    card->setStaticPreview(true);
    primary->click();
    // Still the one entry from the click before the preview was switched on.
    EXPECT_EQ(activated.size(), 1);
    int closed = 0;
    QObject::connect(card, &NotificationCard::closeRequested, [&] { ++closed; });
    card->findChild<QAbstractButton *>(QStringLiteral("notification.dismiss"))->click();
    EXPECT_EQ(closed, 1);

    // A headline too long for the row, or any second line, takes the expanded layout.
    content.headline = QString(80, QLatin1Char('w'));
    // The card has no parent or set size here, so the choice of layout follows from the notice's
    // content alone.
    EXPECT_FALSE(NotificationCard(content).singleRow());
    content.headline = QStringLiteral("Reminder");
    content.repeating = true;
    NotificationCard repeating(content);
    EXPECT_FALSE(repeating.singleRow());
    auto *repeats = repeating.findChild<QLabel *>(QStringLiteral("notification.repeats"));
    ASSERT_TRUE(repeats);
    EXPECT_EQ(repeats->text(), QStringLiteral("Repeats until done"));
}

} // namespace
} // namespace ostrel::app::test
