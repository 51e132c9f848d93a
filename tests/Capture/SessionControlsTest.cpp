/*
 * Checks the meeting controls from plain functions up to real widgets. The first tests turn a
 * MeetingSessionStatus into actions, symbols, colours and texts without opening a popover. The
 * SessionPopover tests then click real buttons, and the fixture's callbacks append a word to a
 * shared list, so both the choice and the order of calls can be compared. Popovers made within one
 * test share the same stored defaults, which is how a dismissed reminder is carried from one to
 * the next. Replaced widgets are deleted later, so tests look up shown children and flush pending
 * deletions by hand.
 */
#include "Ostrel/Capture/MeetingSessionButtons.h"
#include "Ostrel/Capture/MeetingSessionControl.h"
#include "Ostrel/Design/Dialogs.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "tests/support/TempFolder.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace ostrel::capture {
namespace {

using Kind = MeetingSessionStatus::Kind;
using Id = SessionPopoverAction::Id;

// Builds a status whose texts depend on the kind: only a capture gets an elapsed time and a
// "Taking notes" or "Paused" label, while other kinds read "Something". Tests for the joined texts
// rely on that difference.
MeetingSessionStatus status(Kind kind, bool paused = false, std::optional<QString> warning = std::nullopt, bool retryable = false)
{
    MeetingSessionStatus s;
    s.kind = kind;
    s.title = QStringLiteral("Weekly sync");
    s.label = kind == Kind::capture ? (paused ? QStringLiteral("Paused") : QStringLiteral("Taking notes")) : QStringLiteral("Something");
    if (kind == Kind::capture)
        s.elapsed = QStringLiteral("00:42");
    s.paused = paused;
    s.warning = std::move(warning);
    s.retryable = retryable;
    return s;
}

// The shown child of that name (content replaced by a rebuild waits hidden for its deletion).
template <typename T>
T *shown(QWidget *root, const QString &name)
{
    // isVisibleTo asks whether the child would show if the root were shown, so this also works on
    // popovers that were never put on screen. A plain isVisible would be false for every child of
    // such a popover. The result is null when no match is shown, which tests use to prove that a
    // button is absent.
    for (T *child : root->findChildren<T *>(name))
        if (child->isVisibleTo(root))
            return child;
    return nullptr;
}

TEST(SessionControls, EachMomentOffersItsActionsInOrder)
{
    const QString warning = QStringLiteral("System audio is not being captured.");
    struct Case {
        const char *what;
        MeetingSessionStatus status;
        std::vector<Id> ids;
    };
    // The order of ids matters, as the vectors are compared whole. A warning adds settings: after
    // discard while recording, but before dismiss on a failure or when there was no conversation.
    // Retry comes first and needs the retryable flag. A plain preparation offers nothing at all,
    // so callers must cope with an empty list.
    const std::vector<Case> cases = {
        {"starting", status(Kind::starting), {Id::cancel}},
        {"recording", status(Kind::capture), {Id::pause, Id::stop, Id::discard}},
        {"recording with a warning", status(Kind::capture, false, warning), {Id::pause, Id::stop, Id::discard, Id::settings}},
        {"retryable failure", status(Kind::failure, false, warning, true), {Id::retry, Id::settings, Id::dismiss}},
        {"failure without retry", status(Kind::failure), {Id::dismiss}},
        {"preparation", status(Kind::preparation), {}},
        {"preparation with a warning", status(Kind::preparation, false, warning), {Id::settings}},
        {"no conversation", status(Kind::noConversation, false, warning), {Id::settings, Id::dismiss}},
        {"ready", status(Kind::ready), {Id::dismiss}},
    };
    for (const Case &c : cases) {
        std::vector<Id> ids;
        for (const auto &action : sessionPopoverActions(c.status))
            ids.push_back(action.id);
        EXPECT_EQ(ids, c.ids) << c.what;
    }
    // Pausing keeps the same first action and changes only its face, so the id stays pause while
    // the title reads Resume.
    const auto paused = sessionPopoverActions(status(Kind::capture, true));
    EXPECT_EQ(paused[0].title, QStringLiteral("Resume"));
    EXPECT_EQ(paused[0].symbol, QStringLiteral("play"));
    EXPECT_EQ(sessionPopoverActions(status(Kind::capture))[0].title, QStringLiteral("Pause"));
}

TEST(SessionControls, IconTintAndAccessibleValueFollowTheStatus)
{
    // A fixed appearance makes the colours comparable, whatever theme the desktop uses.
    const Appearance light = Appearance::named(false, false);
    const QColor red = SystemColors::color(SystemColor::red, light);
    const QString warning = QStringLiteral("Check the microphone.");
    struct Case {
        const char *what;
        MeetingSessionStatus status;
        QString symbol;
        bool isRed;
    };
    // Symbol and tint are decided separately. A warning during recording replaces the waveform
    // with the triangle but leaves the tint red, whereas pausing changes both. A failure with a
    // warning shows the same triangle without the red.
    const std::vector<Case> cases = {
        {"recording", status(Kind::capture), "waveform", true},
        {"paused is never red", status(Kind::capture, true), "pause", false},
        {"a warning while recording stays red", status(Kind::capture, false, warning), "exclamationmark.triangle", true},
        {"processing", status(Kind::preparation), "arrow.trianglehead.2.clockwise.rotate.90", false},
        {"failure", status(Kind::failure, false, warning), "exclamationmark.triangle", false},
        {"ready", status(Kind::ready), "checkmark", false},
        {"discarded", status(Kind::discarded), "info.circle", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SessionLook::stateSymbol(c.status), c.symbol) << c.what;
        // Compares two booleans, so the cases that expect no red are checked as strictly as those
        // that do.
        EXPECT_EQ(SessionLook::tint(c.status).resolve(light) == red, c.isRed) << c.what;
    }
    // A warning without recording is orange, otherwise the muted label colour.
    EXPECT_NE(SessionLook::tint(status(Kind::failure, false, warning)).resolve(light),
              SessionLook::tint(status(Kind::failure)).resolve(light));
    // Label and elapsed time are joined by a middle dot; a status without a time gives the label
    // alone, with no dangling separator.
    EXPECT_EQ(SessionLook::accessibilityValue(status(Kind::capture)), QStringLiteral("Taking notes · 00:42"));
    EXPECT_EQ(SessionLook::accessibilityValue(status(Kind::preparation)), QStringLiteral("Something"));

    // While recording, the second line holds the time only. Pausing puts the word in front of it
    // as a separate list entry, and a status without a time falls back to its label.
    EXPECT_EQ(MeetingSessionHeaderButton::secondLine(status(Kind::capture)), QStringList{QStringLiteral("00:42")});
    EXPECT_EQ(MeetingSessionHeaderButton::secondLine(status(Kind::capture, true)),
              (QStringList{QStringLiteral("Paused"), QStringLiteral("00:42")}));
    EXPECT_EQ(MeetingSessionHeaderButton::secondLine(status(Kind::preparation)), QStringList{QStringLiteral("Something")});
}

TEST(SessionControls, ActionButtonsNeverShowWhiteOrRedWhenDisabledAndWrapLongTitles)
{
    using Options = MeetingSessionActionButton::Options;
    const Appearance light = Appearance::named(false, false);
    const Options primary{.primary = true};
    const Options stop{.intent = MeetingSessionActionButton::Intent::stopCapture};
    EXPECT_EQ(MeetingSessionActionButton::iconColor(primary, true, light), QColor(Qt::white));
    // Only the difference from white is required, which leaves the exact disabled shade free to
    // change.
    EXPECT_NE(MeetingSessionActionButton::iconColor(primary, false, light), QColor(Qt::white));
    EXPECT_EQ(MeetingSessionActionButton::iconColor(stop, true, light), SystemColors::color(SystemColor::red, light));
    // A disabled stop button drops its red for the colour of an ordinary enabled button, which is
    // what the empty options stand for.
    EXPECT_EQ(MeetingSessionActionButton::iconColor(stop, false, light), MeetingSessionActionButton::iconColor({}, true, light));

    int clicks = 0;
    MeetingSessionActionButton button(QStringLiteral("Stop and summarize this very long meeting about quarterly planning"),
                                      QStringLiteral("stop"), stop, [&] { ++clicks; });
    button.click();
    EXPECT_EQ(clicks, 1);
    // The long title has to wrap at 120 pixels, so the button must report more height there than
    // at 800. The next check sets a floor of 30 pixels for the wide case.
    EXPECT_GT(button.heightForWidth(120), button.heightForWidth(800));
    EXPECT_GE(button.heightForWidth(800), 30);
}

// Members are built in the order they are declared and destroyed in reverse: the folder must come
// before the defaults, whose file path lies inside it. The callbacks capture this fixture, so a
// popover must not outlive it.
struct SessionPopover : ::testing::Test {
    test::TempFolder temp;
    UserDefaults defaults{temp.file("defaults.json")};
    std::vector<QString> calls;
    // What the fake copy function reports back. Setting it to false plays a failed write; the
    // attempt is still counted in written.
    bool writes = true;
    int written = 0;

    // Each callback only records its name, so a test reads the exact sequence from calls. Starting
    // and recording have no separate cancel callback here: the cancel button is expected to arrive
    // as "stop".
    MeetingSessionActions actions()
    {
        MeetingSessionActions a;
        a.onPause = [this] { calls.push_back("pause"); };
        a.onStop = [this] { calls.push_back("stop"); };
        a.onDiscard = [this] { calls.push_back("discard"); };
        a.onOpen = [this] { calls.push_back("open"); };
        a.onRetry = [this] { calls.push_back("retry"); };
        a.onSettings = [this] { calls.push_back("settings"); };
        a.onDismiss = [this] { calls.push_back("dismiss"); };
        return a;
    }
    std::unique_ptr<MeetingSessionPopover> make(const MeetingSessionStatus &s)
    {
        // The close request is recorded too but hides nothing, so a popover stays usable after it
        // has asked to be closed.
        return std::make_unique<MeetingSessionPopover>(s, actions(), [this] { calls.push_back("close"); }, &defaults,
                                                       [this](const QString &) {
                                                           ++written;
                                                           return writes;
                                                       });
    }
    // deleteLater takes effect only when its event is delivered, and a test body runs no event
    // loop of its own. This delivers just those deletions, for all objects, and leaves other
    // posted events waiting.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST_F(SessionPopover, ButtonsCallTheirActionsAndDiscardAsksFirst)
{
    auto starting = make(status(Kind::starting));
    shown<QAbstractButton>(starting.get(), "ostrel.meeting.status.cancel")->click();
    EXPECT_EQ(calls, std::vector<QString>{"stop"});
    calls.clear();

    auto popover = make(status(Kind::capture));
    shown<QAbstractButton>(popover.get(), "ostrel.meeting.status.pause")->click();
    shown<QAbstractButton>(popover.get(), "ostrel.meeting.status.stop")->click();
    shown<QAbstractButton>(popover.get(), "ostrel.meeting.status.open")->click();
    EXPECT_EQ(calls, (std::vector<QString>{"pause", "stop", "open"}));
    // A running capture must be stopped or discarded, so no dismiss button may be shown for it.
    EXPECT_FALSE(shown<QAbstractButton>(popover.get(), "ostrel.meeting.status.dismiss"));
    calls.clear();

    shown<QAbstractButton>(popover.get(), "ostrel.meeting.status.discard")->click();
    EXPECT_TRUE(calls.empty()); // only asks
    // A QPointer turns null when the dialog is destroyed, so a dialog that went away shows up as a
    // failed check and not as a dangling pointer.
    QPointer<AppDialogPresentation> dialog = popover->discardConfirmation();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->presented());
    // Finds a dialog button by its role, which keeps the test independent of the button's wording.
    // It returns null when there is none, hence the assertions before each trigger.
    auto withRole = [](AppDialogPresentation *d, ButtonRole role) -> DialogActionButton * {
        for (auto *b : d->findChildren<DialogActionButton *>())
            if (b->role() == role)
                return b;
        return nullptr;
    };
    ASSERT_TRUE(withRole(dialog, ButtonRole::cancel));
    withRole(dialog, ButtonRole::cancel)->trigger();
    EXPECT_TRUE(calls.empty());
    // The confirmation may take a moment to go away after cancel. Waiting for that makes sure the
    // next request opens a fresh dialog and does not meet the old one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !popover->discardConfirmation(); }, 2000));

    popover->askToDiscard();
    dialog = popover->discardConfirmation();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(withRole(dialog, ButtonRole::destructive));
    withRole(dialog, ButtonRole::destructive)->trigger();
    // The order counts: the recording is discarded first, then the popover asks to close.
    // Cancelling above did neither.
    EXPECT_EQ(calls, (std::vector<QString>{"discard", "close"}));
    calls.clear();

    // Escape closes the popover without touching the recording, so "close" must be the only entry.
    QTest::keyClick(popover.get(), Qt::Key_Escape);
    EXPECT_EQ(calls, std::vector<QString>{"close"});
}

TEST_F(SessionPopover, TheConsentReminderOffersDismissFromItsSecondShowingAndStaysDismissed)
{
    // The first showing has the reminder but no way to dismiss it. Whether it was seen before is
    // remembered in the shared defaults, so the three capture popovers must be made in this order.
    auto first = make(status(Kind::capture));
    EXPECT_TRUE(first->showsConsentReminder());
    EXPECT_TRUE(shown<QWidget>(first.get(), "ostrel.meeting.status.consent"));
    EXPECT_FALSE(shown<QAbstractButton>(first.get(), "ostrel.meeting.status.dismiss-consent"));
    first.reset();

    auto preparing = make(status(Kind::preparation));
    EXPECT_FALSE(shown<QWidget>(preparing.get(), "ostrel.meeting.status.consent"));

    // A paused capture still shows the reminder, and as a later showing it now carries the dismiss
    // button.
    auto second = make(status(Kind::capture, true));
    auto *dismiss = shown<QAbstractButton>(second.get(), "ostrel.meeting.status.dismiss-consent");
    ASSERT_TRUE(dismiss);
    EXPECT_EQ(dismiss->accessibleName(), QStringLiteral("Dismiss consent reminder on this computer"));
    dismiss->click();
    // The click replaces content, and the old widgets linger until their deferred deletion is
    // delivered.
    settle();
    EXPECT_FALSE(shown<QWidget>(second.get(), "ostrel.meeting.status.consent"));
    // A new popover on the same defaults proves that the dismissal was stored and not merely
    // applied to the open one.
    EXPECT_FALSE(make(status(Kind::capture))->showsConsentReminder());
}

TEST_F(SessionPopover, CopyReadsCopiedForTwoSecondsOnlyWhenTheWriteWorked)
{
    auto popover = make(status(Kind::capture));
    // Looks the button up again on every call, because a pointer kept from before a rebuild could
    // refer to a deleted button. The cast relies on the button being a StyledButton that is
    // currently shown.
    auto copyTitle = [&] {
        return static_cast<StyledButton *>(shown<QAbstractButton>(popover.get(), "ostrel.meeting.status.copy-consent"))->title();
    };
    writes = false;
    shown<QAbstractButton>(popover.get(), "ostrel.meeting.status.copy-consent")->click();
    settle();
    // The write was attempted once and refused, so neither the flag nor the title may claim a
    // copy.
    EXPECT_EQ(written, 1);
    EXPECT_FALSE(popover->consentCopied());
    EXPECT_EQ(copyTitle(), QStringLiteral("Copy consent message"));

    writes = true;
    popover->copyConsentMessage();
    settle();
    EXPECT_TRUE(popover->consentCopied());
    EXPECT_EQ(copyTitle(), QStringLiteral("Copied"));
    // Time passes without events, so "Copied" cannot end meanwhile, however slow the machine:
    // a copy that restarted the two seconds would leave more of them than before it. The wait
    // outlasts the timer's own slack (a twentieth), so a restart always shows.
    const auto *reset = popover->findChild<QTimer *>(QStringLiteral("ostrel.meeting.status.copied-reset"));
    // Without a running timer the remaining times compared below would mean nothing, so the test
    // ends here.
    ASSERT_TRUE(reset && reset->isActive());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int left = reset->remainingTime();
    popover->copyConsentMessage(); // writes again, does not extend
    // The refused write, the successful one and this repeat make three: a copy during the two
    // seconds still writes, even though the title does not change.
    EXPECT_EQ(written, 3);
    EXPECT_TRUE(popover->consentCopied());
    EXPECT_LE(reset->remainingTime(), left);
    // Shows that the wait really used up time. After 300 of 2000 ms about 1700 remain, or up to
    // 1800 with a slack of 100, which is below 1900. A restarted timer would have at least 1900
    // left and so fail the comparison above.
    EXPECT_LT(left, 1900);
    // qWaitFor handles events, so the timer can fire at last; the long limit only matters on a
    // slow machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !popover->consentCopied(); }, 10000));
    settle();
    EXPECT_EQ(copyTitle(), QStringLiteral("Copy consent message"));
}

TEST_F(SessionPopover, TheControlOpensThePopoverAndClosesItBeforeNavigating)
{
    QWidget window;
    auto *control = new MeetingSessionControl(MeetingSessionControl::Placement::toolbar, &window);
    control->setDefaults(&defaults);
    // Starts as true so that the check below fails if onOpen is never called, and not only if the
    // popover is still open during the call.
    bool presentedDuringOpen = true;
    MeetingSessionActions a = actions();
    a.onOpen = [&] {
        presentedDuringOpen = control->presented();
        calls.push_back("open");
    };
    control->setActions(a);
    control->setStatus(status(Kind::capture));
    EXPECT_EQ(control->objectName(), QStringLiteral("ostrel.meeting.status"));
    EXPECT_EQ(control->accessibleDescription(), QStringLiteral("Taking notes · 00:42"));
    EXPECT_EQ(control->sizeHint().height(), 32);
    window.show();
    std::vector<bool> requested;
    // Connected before the first click, so the list holds every change from then on.
    QObject::connect(control, &MeetingSessionControl::presentedChanged, [&](bool p) { requested.push_back(p); });

    control->click();
    ASSERT_TRUE(control->presented());
    ASSERT_TRUE(control->popover());
    shown<QAbstractButton>(control->popover(), "ostrel.meeting.status.pause")->click();
    EXPECT_TRUE(control->presented()); // pause leaves it open
    shown<QAbstractButton>(control->popover(), "ostrel.meeting.status.open")->click();
    EXPECT_FALSE(presentedDuringOpen);
    EXPECT_EQ(calls, (std::vector<QString>{"pause", "open"}));
    // One opening and one closing are reported. The pause click in between adds nothing, since it
    // leaves the popover as it was.
    EXPECT_EQ(requested, (std::vector<bool>{true, false}));

    control->click();
    ASSERT_TRUE(control->presented());
    // A second click on the control closes the popover again, this time without calling any
    // action.
    control->click();
    EXPECT_FALSE(control->presented());
    settle();
    // Closing also gives up the popover: once the deferred deletion has run, the control must
    // return null here and not a stale pointer.
    EXPECT_FALSE(control->popover());

    // The sidebar placement has its own object name and a taller minimum, 38 against the toolbar's
    // exact 32. It is given neither actions nor defaults, so showing a status must work without
    // them.
    MeetingSessionControl sidebar(MeetingSessionControl::Placement::sidebar);
    sidebar.setStatus(status(Kind::preparation));
    EXPECT_EQ(sidebar.objectName(), QStringLiteral("ostrel.meeting.sidebar.controls"));
    EXPECT_GE(sidebar.sizeHint().height(), 38);
}

// The control and the popover's header are reached with Tab, pressed with Return and show a
// focus ring while they have the keyboard.
TEST_F(SessionPopover, TheControlAndTheHeaderTakeTheKeyboard)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // Gives the keyboard focus somewhere else to start from, so that neither control is focused
    // when its plain picture is taken.
    auto *before = new QLineEdit(&window);
    layout->addWidget(before);
    auto *toolbar = new MeetingSessionControl(MeetingSessionControl::Placement::toolbar, &window);
    auto *sidebar = new MeetingSessionControl(MeetingSessionControl::Placement::sidebar, &window);
    layout->addWidget(toolbar);
    layout->addWidget(sidebar);
    MeetingSessionActions a = actions();
    for (MeetingSessionControl *control : {toolbar, sidebar}) {
        control->setDefaults(&defaults);
        control->setActions(a);
        control->setStatus(status(Kind::capture));
    }
    window.show();
    // Focus can only be held in an active window, so the window has to be on screen and activated
    // before hasFocus is checked.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    before->setFocus(Qt::OtherFocusReason);
    for (MeetingSessionControl *control : {toolbar, sidebar}) {
        const QString which = control->objectName();
        EXPECT_TRUE(control->focusPolicy() & Qt::TabFocus) << which.toStdString();
        // The focus ring is proved by comparing pictures from before and after focusing; nothing
        // else about the control may change between the two grabs.
        const QImage plain = control->grab().toImage();
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasFocus()) << which.toStdString();
        EXPECT_NE(control->grab().toImage(), plain) << which.toStdString() << " shows no focus ring";

        QTest::keyClick(control, Qt::Key_Return);
        ASSERT_TRUE(control->presented()) << which.toStdString();
        // Searched below this control's own popover, because both popovers use the same names for
        // their children.
        auto *header = shown<QAbstractButton>(control->popover(), QStringLiteral("ostrel.meeting.status.open"));
        ASSERT_TRUE(header);
        EXPECT_TRUE(header->focusPolicy() & Qt::TabFocus);
        const QImage unfocused = header->grab().toImage();
        header->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(header->hasFocus());
        EXPECT_NE(header->grab().toImage(), unfocused) << "the header shows no focus ring";
        // Return on the header acts like a click on it: it calls open and closes the popover, as
        // the next check and the final list confirm.
        QTest::keyClick(header, Qt::Key_Return);
        EXPECT_FALSE(control->presented()) << which.toStdString();
        // Clears away the closed popover before the next control takes the focus and opens its
        // own.
        settle();
    }
    EXPECT_EQ(calls, (std::vector<QString>{"open", "open"}));
}

} // namespace
} // namespace ostrel::capture
