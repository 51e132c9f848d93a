/*
 * Checks the invitation model, the sheet built on it and the share button, with a scripted service
 * in place of the server. InvitesService hands out callbacks that read its own fields, so a test
 * changes a field between steps to alter the next answer, the clock or the outbox, and afterwards
 * reads back what was asked. The model tests await each task to its end, or start one with a delay
 * and look at the state while it is in flight. The sheet tests drive real widgets with keys,
 * clicks and menu actions, and wait on conditions because the results arrive through the event
 * loop. A service has to outlive the models and sheets made from it.
 */
#include "OstrelKit/Base/ContinuousTimer.h"
#include "Ostrel/Invites/InvitesSheet.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/FieldChrome.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/QuietControls.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Server/ServerError.h"

#include <QCoro/QCoroTimer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppContrast.h"
#include "Ostrel/Design/ContrastForeground.h"
#include <QtCore/QScopeGuard>
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include <gtest/gtest.h>

namespace ostrel::test {

namespace {
using Model = InvitesModel;

// Builds one listed invitation. Leaving `to` out stands for a service that names no recipient,
// which differs from an empty address; leaving `status` out means no delivery has been reported.
InviteOut invitesCode(const QString &code, std::optional<QString> to = std::nullopt, std::optional<QString> status = std::nullopt)
{
    InviteOut i;
    i.code = code;
    i.recipientEmail = std::move(to);
    i.emailStatus = std::move(status);
    return i;
}

// A service stand-in: what each call answers, after an optional delay, and what was asked.
struct InvitesService {
    // Returned as it is by each load. A code made by createInvite is not added here, so a test
    // that wants a later load to contain it must list it itself.
    std::vector<InviteOut> listed;
    std::exception_ptr loadError;
    // Number of codes handed out so far, and the source of their names: the first is NEW1, the
    // second NEW2. Tests read it to prove that a refused submission created nothing.
    int created = 0;
    std::exception_ptr sendError;
    std::optional<QString> deliveryStatus = QStringLiteral("sent");   // none: left to the outbox
    // Keyed by code, with the address as value. Tests also edit it directly: erasing an entry
    // plays the outbox finishing its send, adding one plays a send still waiting.
    std::map<QString, QString> queued;                               // the outbox's pending sends
    std::vector<std::pair<QString, QString>> sends;
    // Milliseconds before a call answers. At 0 the coroutine never suspends, so the work is
    // finished when the call returns; a positive value leaves the operation in flight so that its
    // intermediate state can be observed.
    int delayMs = 0;
    int loads = 0;
    // A fixed clock that moves when a test assigns to it, so that the one-minute limit can be
    // checked to the second without waiting.
    Date now = Date::fromUnixSeconds(1'800'000'000);

    // The callbacks capture `this` and look the fields up when they run, which is why changes made
    // after the model is built still take effect. The service must therefore stay at its address
    // while a model can call it or a task is pending.
    Model::Services services()
    {
        Model::Services s;
        s.loadInvites = [this]() -> QCoro::Task<std::vector<InviteOut>> {
            // Counted before the delay and before any error, so a load that fails or is still
            // running counts as well.
            ++loads;
            if (delayMs)
                co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
            if (loadError)
                std::rethrow_exception(loadError);
            co_return listed;
        };
        s.createInvite = [this]() -> QCoro::Task<InviteOut> {
            if (delayMs)
                co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
            co_return invitesCode(QStringLiteral("NEW%1").arg(++created));
        };
        // A copy of the same callback, so ordinary and share invitations draw on one counter:
        // after a composer invitation has taken NEW1, the next share invitation is NEW2.
        s.createShareInvite = s.createInvite;
        // Code and address are taken by value because the coroutine may suspend before it uses
        // them; references to the caller's strings could dangle by then.
        s.sendInvitation = [this](QString code, QString email) -> QCoro::Task<std::optional<EmailDeliveryOut>> {
            if (delayMs)
                co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
            // Recorded before the error is thrown, so `sends` holds the attempts that reached this
            // point, not just the successful ones.
            sends.emplace_back(code, email);
            if (sendError)
                std::rethrow_exception(sendError);
            // An empty result tells the model that the message was queued, not delivered. The
            // entry in `queued` is what pendingRecipient then finds for this code.
            if (!deliveryStatus) {
                queued[code] = email;
                co_return std::nullopt;
            }
            co_return EmailDeliveryOut{*deliveryStatus};
        };
        s.pendingRecipient = [this](const QString &code) -> std::optional<QString> {
            const auto it = queued.find(code);
            return it == queued.end() ? std::nullopt : std::optional<QString>(it->second);
        };
        s.now = [this] { return now; };
        s.webURL = [] { return QStringLiteral("https://app.example.com"); };
        return s;
    }
};

// Runs a model operation to its end.
template <typename T> T invitesWait(QCoro::Task<T> task)
{
    // waitFor runs an event loop while it blocks, which lets the timers behind sleepFor fire.
    // Without one, a delayed answer would never arrive.
    return QCoro::waitFor(std::move(task));
}
// Overload for tasks without a result. Overload resolution prefers this plain function to the
// template, so callers write the same call for both kinds.
void invitesWait(QCoro::Task<> task)
{
    QCoro::waitFor(std::move(task));
}
} // namespace

// Pins the two strictness levels of isValidAddress, the normal form of an address, and the share
// link and message built from a code.
TEST(InvitesModel, AddressRules)
{
    // "@example.com" is 12 characters, so 242 letters bring the address to exactly 254 bytes, the
    // longest accepted. The table below adds one more letter to reach 255, which is refused.
    const QString local254 = QString(254 - 12, QLatin1Char('a')) + QStringLiteral("@example.com");
    ASSERT_EQ(local254.toUtf8().size(), 254);
    const struct {
        QString address;
        bool send;
        bool composer;
    } cases[] = {
        {QStringLiteral("ada@example.com"), true, true},
        {QStringLiteral("ada@localhost"), true, false},          // no full stop in the domain
        {QStringLiteral("ada@b@example.com"), false, false},
        {QStringLiteral("@example.com"), false, false},
        {QStringLiteral("ada@"), false, false},
        {local254, true, true},
        {QLatin1Char('a') + local254, false, false},            // 255 bytes
        {QStringLiteral("ad\u200Da@example.com"), false, false}, // zero-width joiner
        {QStringLiteral("ad a@example.com"), false, false},
    };
    for (const auto &c : cases) {
        // The flag selects the composer's stricter rule. "ada@localhost" passes with false and
        // fails with true; the other rows give the same answer for both.
        EXPECT_EQ(Model::isValidAddress(c.address, false), c.send) << c.address.toStdString();
        EXPECT_EQ(Model::isValidAddress(c.address, true), c.composer) << c.address.toStdString();
    }
    EXPECT_EQ(Model::normalizedAddress(QStringLiteral("  Ada@Example.COM \n")), QStringLiteral("ada@example.com"));

    const QUrl link = Model::shareLink(QStringLiteral("https://app.example.com"), QStringLiteral("AB12"));
    EXPECT_EQ(link.toString(), QStringLiteral("https://app.example.com/invite/AB12"));
    const QString message = Model::shareMessage(link);
    EXPECT_TRUE(message.endsWith(QStringLiteral("\n\nhttps://app.example.com/invite/AB12")));
    // One blank line comes directly before the link, as checked above, so the second one has to be
    // within the text ahead of it.
    EXPECT_EQ(message.count(QStringLiteral("\n\n")), 2);
    // A code is one path segment whatever it holds.
    EXPECT_EQ(Model::shareLink(QStringLiteral("https://app.example.com/"), QStringLiteral("a/../b")).toString(),
              QStringLiteral("https://app.example.com/invite/a%2F..%2Fb"));
}

// Follows one model through a successful send, the one-minute limit, a code refused by the service
// and a reply that arrives too late. The steps build on each other: the receipt left by the first
// send is what the end of the test expects to be gone.
TEST(InvitesModel, SendsAreGuardedRateLimitedAndDroppedAfterDeactivation)
{
    InvitesService service;
    service.listed = {invitesCode(QStringLiteral("C1"), QStringLiteral("ada@example.com"), QStringLiteral("failed")),
                      invitesCode(QStringLiteral("C2"), QStringLiteral("bo@example.com"))};
    Model model(service.services());
    invitesWait(model.load());
    ASSERT_TRUE(model.hasLoaded());

    invitesWait(model.send(QStringLiteral("C1")));
    EXPECT_EQ(service.sends.size(), 1u);
    EXPECT_EQ(model.receipts().at(QStringLiteral("C1")), QStringLiteral("sent"));
    // The loaded list still says "failed" for C1. The state reads sent because the receipt from
    // this session takes precedence over the listed status.
    EXPECT_EQ(model.deliveryState(model.invites()[0]), Model::DeliveryState::sent);
    // Again within a minute: refused; at 60 seconds allowed.
    service.now = service.now.addingSeconds(59);
    // The limit includes its end: 59 seconds after the send C1 is still blocked, and one more
    // second, 60 in all, frees it.
    EXPECT_FALSE(model.canSendEmail(model.invites()[0]));
    service.now = service.now.addingSeconds(1);
    EXPECT_TRUE(model.canSendEmail(model.invites()[0]));

    // A code the service says is gone is never sent again.
    service.sendError = std::make_exception_ptr(ServerError::http(409, QString()));
    // The 409 answer marks the code itself as unusable, not just this attempt. That is why
    // canSendEmail stays false below although no time limit has been shown to apply.
    invitesWait(model.send(QStringLiteral("C2")));
    EXPECT_TRUE(model.unavailableCodes().contains(QStringLiteral("C2")));
    EXPECT_EQ(model.emailErrors().at(QStringLiteral("C2")),
              QStringLiteral("This invitation is no longer available. Create a new code to continue."));
    EXPECT_FALSE(model.canSendEmail(model.invites()[1]));
    EXPECT_FALSE(model.sendingCode());

    // A reply that comes after deactivation changes nothing.
    service.sendError = nullptr;
    service.delayMs = 30;
    // Together with the 60 seconds above this puts the clock 180 seconds past the first send of
    // C1, so the time limit cannot be what stops this one.
    service.now = service.now.addingSeconds(120);
    // A QCoro task starts running when it is called, so the model has already marked C1 as being
    // sent by the next line, while the service is still in its delay. Deactivating here puts the
    // reply after the end of the model's active life.
    auto pending = model.send(QStringLiteral("C1"));
    EXPECT_EQ(model.sendingCode(), QStringLiteral("C1"));
    model.deactivate();
    invitesWait(std::move(pending));
    // The receipt of the first, completed send is gone too: deactivation drops what was stored
    // before as well as refusing what arrives later.
    EXPECT_TRUE(model.receipts().empty());
    EXPECT_TRUE(model.drafts().empty());
    EXPECT_FALSE(model.sendingCode());
    EXPECT_FALSE(model.isActive());
}

// Covers sends that the service leaves to the outbox: how the composer words them, what a reload
// must not erase, and when a failed load stays silent.
TEST(InvitesModel, LoadKeepsQueuedSendsAndStaysQuietWhileDeliveriesWait)
{
    InvitesService service;
    service.listed = {invitesCode(QStringLiteral("C1"))};
    service.deliveryStatus.reset();   // sends go to the outbox
    Model model(service.services());
    invitesWait(model.load());
    model.setComposerDraft(QStringLiteral("ada@example.com"));
    // The composer's draft holds a valid address at this moment, yet the send is refused. A send
    // by code does not borrow the address typed for a new invitation.
    invitesWait(model.send(QStringLiteral("C1")));   // no address known for C1 and no draft for it
    EXPECT_EQ(model.emailErrors().at(QStringLiteral("C1")), QStringLiteral("Enter a valid email address, then try again."));

    // The composer creates a code; the send waits in the outbox.
    invitesWait(model.submitComposer());
    ASSERT_TRUE(model.composerReceipt());
    const QString code = model.composerReceipt()->code;
    EXPECT_EQ(model.composerStatus(), QStringLiteral("Waiting to send to ada@example.com. We'll retry when you're back online."));
    EXPECT_TRUE(model.composerDraft().isEmpty());
    // The outbox sent it: checking, until a load says more.
    service.queued.clear();
    EXPECT_EQ(model.composerStatus(), QStringLiteral("Checking invitation…"));

    // A load in which the service names no recipient while the send is queued keeps local state.
    service.queued[code] = QStringLiteral("ada@example.com");
    // The new code is listed without a recipient. If the load took that as the truth, the address
    // known from the local send would be lost while its message is still queued.
    service.listed = {invitesCode(code), invitesCode(QStringLiteral("C1"))};
    invitesWait(model.load());
    EXPECT_EQ(model.localRecipients().count(code), 1u);

    // Offline with a delivery waiting: the failed load sets no error.
    service.loadError = std::make_exception_ptr(ServerError::connectivity(nullptr, QStringLiteral("offline")));
    invitesWait(model.load());
    EXPECT_FALSE(model.errorMessage());
    service.queued.clear();
    model.deactivate();
    // The contrast case: the same connectivity error, but with an empty outbox and a model that
    // has sent nothing. Now the failure has to be shown, which proves that the silence above came
    // from the waiting delivery.
    Model fresh(service.services());
    invitesWait(fresh.load());
    EXPECT_TRUE(fresh.errorMessage());
    EXPECT_EQ(fresh.failure(), Model::Failure::load);
}

// Takes the composer through its refusals in order, then through a failed delivery and its retry.
// The `created` counter separates a refusal before any code was made from a failure after one was.
TEST(InvitesModel, TheComposerRefusesDuplicatesReusesFailedCodesAndReportsDelivery)
{
    InvitesService service;
    service.listed = {invitesCode(QStringLiteral("LIVE"), QStringLiteral("bo@example.com"), QStringLiteral("sent"))};
    Model model(service.services());
    invitesWait(model.load());

    model.setComposerDraft(QStringLiteral("   "));
    EXPECT_FALSE(model.canSubmitComposer());
    model.setComposerDraft(QStringLiteral("bo@localhost"));
    invitesWait(model.submitComposer());
    EXPECT_EQ(model.composerError(), QStringLiteral("Enter a valid email address, then try again."));
    EXPECT_EQ(service.created, 0);
    model.setComposerDraft(QStringLiteral(" Bo@Example.com "));
    EXPECT_FALSE(model.composerError());   // editing clears it
    invitesWait(model.submitComposer());
    EXPECT_EQ(model.composerError(), QStringLiteral("An invitation has already been sent to this address."));
    EXPECT_EQ(service.created, 0);

    // The service reports the delivery failed: a retry within a minute waits, later reuses the code.
    service.deliveryStatus = QStringLiteral("failed");
    model.setComposerDraft(QStringLiteral("Cy@Example.com"));
    invitesWait(model.submitComposer());
    EXPECT_EQ(service.sends.back(), std::make_pair(QStringLiteral("NEW1"), QStringLiteral("cy@example.com")));
    EXPECT_EQ(model.composerError(), QStringLiteral("Couldn't send invitation"));
    ASSERT_TRUE(model.retryDraft());
    // The failed attempt counts for the time limit as well. The clock has not moved since, so the
    // retry is refused although nothing was delivered.
    invitesWait(model.submitComposer());
    EXPECT_EQ(model.composerError(), QStringLiteral("Wait a minute before sending again."));
    service.now = service.now.addingSeconds(61);
    service.deliveryStatus = QStringLiteral("sent");
    invitesWait(model.submitComposer());
    EXPECT_EQ(service.created, 1) << "the failed code is reused";
    EXPECT_EQ(model.composerStatus(), QStringLiteral("Invitation sent to cy@example.com."));
    EXPECT_TRUE(model.composerDraft().isEmpty());
    model.setComposerDraft(QStringLiteral("d"));
    EXPECT_FALSE(model.composerStatus());
}

// Checks that a share invitation yields a payload, and that deactivation both clears an existing
// payload and ignores the one still being prepared.
TEST(InvitesModel, ShareAfterDeactivationSetsNothing)
{
    InvitesService service;
    Model model(service.services());
    invitesWait(model.prepareShare());
    ASSERT_TRUE(model.sharePayload());
    EXPECT_EQ(model.sharePayload()->link.toString(), QStringLiteral("https://app.example.com/invite/NEW1"));
    EXPECT_FALSE(model.invites().size()) << "a share code is not listed";

    service.delayMs = 30;
    auto pending = model.prepareShare();
    EXPECT_TRUE(model.isPreparingShare());
    model.deactivate();
    invitesWait(std::move(pending));
    EXPECT_FALSE(model.sharePayload());
    EXPECT_FALSE(model.isPreparingShare());
}

// Walks one sheet through its whole life: first focus, layout, sending, copying, a failed hand-off
// and closing by an outside click, then a second sheet closed by an account change. Delays are
// switched on just for the stretch where the busy state is inspected.
TEST(InvitesSheet, ComposerShareAndClosing)
{
    InvitesService service;
    NotificationCenter center;
    QWidget window;
    window.resize(800, 600);
    window.show();
    auto *presenter = new InvitesSheetPresenter(service.services(), center, &window);
    // The presenter deletes itself once closed, so the raw pointer cannot be asked afterwards.
    // QPointer turns null at that moment, which is what the wait after the click looks for.
    QPointer<InvitesSheetPresenter> alive(presenter);
    presenter->show();
    presenter->activateWindow();
    // Keyboard focus belongs to the active window; the focus check below would fail if it ran
    // before activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(presenter));
    InvitesSheet *sheet = presenter->sheet();
    // An enabled share button means that the first share invitation is ready. Code further down
    // reads the payload without testing it first, so this wait has to succeed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->shareControl()->isEnabled(); }));
    EXPECT_TRUE(sheet->emailField()->hasFocus());
    EXPECT_FALSE(sheet->sendButton()->isEnabled());
    // The house field (outlined while focused, 36 high), a heading for a title, a secondary intro.
    auto *field = qobject_cast<AppTextField *>(sheet->emailField()->parentWidget());
    ASSERT_TRUE(field);
    EXPECT_GE(field->height(), 36);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(sheet->title())->role(), QAccessible::Heading);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(sheet->title())->text(QAccessible::Name), QStringLiteral("Invite someone"));
    EXPECT_EQ(sheet->introduction()->palette().color(QPalette::WindowText),
              SystemAppearance::secondaryTextColor().resolve(Environment::appearance(sheet)));
    EXPECT_GE(sheet->statusLine()->height(), 28);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(sheet->statusLine())->state().invisible) << "the blank status line is read out";
    // The share button keeps room for its title, icon and padding.
    InvitationSharingControl *share = sheet->shareControl();
    EXPECT_GE(share->width(), share->fontMetrics().horizontalAdvance(share->text()) + 38 + int(share->font().pointSizeF()));
    EXPECT_GE(share->height(), 36);

    QTest::keyClicks(sheet->emailField(), QStringLiteral("   "));
    EXPECT_FALSE(sheet->sendButton()->isEnabled());
    sheet->emailField()->clear();
    // Set after the opening work is done, so that the submission stays in flight long enough for
    // the disabled controls and the "Sending…" title to be seen.
    service.delayMs = 30;
    QTest::keyClicks(sheet->emailField(), QStringLiteral("ada@example.com"));
    ASSERT_TRUE(sheet->sendButton()->isEnabled());
    {
        // The house buttons: "Done" a quiet action 36 high, "Send invitation" the accent-filled
        // primary dialog action.
        auto *done = sheet->findChild<QWidget *>(QStringLiteral("invite-done"));
        auto *send = sheet->findChild<QWidget *>(QStringLiteral("invite-send"));
        ASSERT_TRUE(done && send);
        EXPECT_GE(done->height(), 36);
        // Samples the fill near the left edge at half height and compares it loosely: the three
        // channel differences are added and must stay below 60. Differences of 10, 20 and 25 give
        // 55 and pass; 20, 20 and 20 give 60 and fail.
        const QColor fill = send->grab().toImage().pixelColor(6, send->height() / 2);
        const QColor accent = AppPrimaryColor::shared().pairColor().resolve(Environment::appearance(send));
        EXPECT_LT(std::abs(fill.red() - accent.red()) + std::abs(fill.green() - accent.green()) + std::abs(fill.blue() - accent.blue()), 60)
            << fill.name().toStdString() << " for " << accent.name().toStdString();
    }
    QTest::keyClick(sheet->emailField(), Qt::Key_Return);
    EXPECT_FALSE(sheet->emailField()->isEnabled());
    EXPECT_EQ(sheet->sendButton()->text(), QStringLiteral("Sending…"));
    EXPECT_FALSE(sheet->shareControl()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->emailField()->isEnabled(); }));
    EXPECT_EQ(sheet->statusLine()->text(), QStringLiteral("Invitation sent to ada@example.com."));
    {
        QAccessibleInterface *line = QAccessible::queryAccessibleInterface(sheet->statusLine());
        EXPECT_FALSE(line->state().invisible);
        EXPECT_EQ(line->text(QAccessible::Name), QStringLiteral("Invitation sent to ada@example.com."));
    }
    service.delayMs = 0;

    // Copy link: the bare link on the clipboard, the feedback, and a fresh payload afterwards.
    const QUrl before = sheet->model().sharePayload()->link;
    QAction *copy = sheet->shareControl()->menu()->findChild<QAction *>(QStringLiteral("invite-share.copy"));
    ASSERT_TRUE(copy);
    // The picker's first entry, with its link symbol.
    EXPECT_EQ(sheet->shareControl()->menu()->actions().value(0), copy);
    EXPECT_FALSE(copy->icon().isNull());
    copy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), before.toString());
    EXPECT_EQ(sheet->shareOutcome()->text(), QStringLiteral("Link copied"));
    // trigger() runs the action without showing the menu, so the menu is opened and closed here to
    // go through that part of a real choice too. The wait then tests for a payload before
    // comparing links, since there may be none while a new one is prepared.
    sheet->shareControl()->menu()->popup(QPoint(0, 0));
    sheet->shareControl()->menu()->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->model().sharePayload() && sheet->model().sharePayload()->link != before; }));

    // A failed hand-off shows the error with its retry; the error wins over the feedback.
    sheet->shareControl()->openMail = [](const QUrl &) { return false; };
    sheet->shareControl()->menu()->findChild<QAction *>(QStringLiteral("invite-share.mail"))->trigger();
    EXPECT_EQ(sheet->shareOutcome()->text(), QStringLiteral("Couldn't share the invitation. Try again."));
    EXPECT_TRUE(sheet->shareRetry()->isVisible());

    // A click into the window behind closes the sheet.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alive; }));

    // An account change deactivates the model and closes a new sheet.
    auto *second = new InvitesSheetPresenter(service.services(), center, &window);
    QPointer<InvitesSheetPresenter> secondAlive(second);
    second->show();
    InvitesModel *model = &second->sheet()->model();
    bool deactivated = false;
    // The flag latches, so a later signal cannot reset it. It is checked straight after the post,
    // with no event loop in between: deactivation has to happen during the notification itself,
    // while the closing may follow later.
    QObject::connect(model, &InvitesModel::changed, [&] { deactivated = deactivated || !model->isActive(); });
    center.post(QStringLiteral("ostrel.authChanged"));
    EXPECT_TRUE(deactivated);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !secondAlive; }));
}

// While an e-mail sent from the sheet waits in the outbox, the sheet reads the list again every five
// seconds on the clock that goes on through a suspend.
TEST(InvitesSheet, WhileADeliveryWaitsTheListIsReadAgainEveryFiveSeconds)
{
    InvitesService service;
    service.deliveryStatus.reset();   // sends go to the outbox
    NotificationCenter center;
    QWidget window;
    window.resize(800, 600);
    window.show();
    auto *presenter = new InvitesSheetPresenter(service.services(), center, &window);
    presenter->show();
    presenter->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(presenter));
    InvitesSheet *sheet = presenter->sheet();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->shareControl()->isEnabled(); }));
    QTest::keyClicks(sheet->emailField(), QStringLiteral("ada@example.com"));
    QTest::keyClick(sheet->emailField(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->model().composerReceipt() && sheet->model().hasPendingDeliveries(); }));
    // Lets work already posted by the send run first, so that a load caused by it is not mistaken
    // for a poll.
    QCoreApplication::processEvents();
    const int before = service.loads;
    // Moves the test clock forward instead of sleeping. One second short of the interval must not
    // trigger a read; the further second below completes it.
    ContinuousTimer::advanceForTesting(std::chrono::milliseconds(InvitesSheet::kPollMs - 1000));
    QCoreApplication::processEvents();
    EXPECT_EQ(service.loads, before) << "four seconds are not five";
    ContinuousTimer::advanceForTesting(std::chrono::seconds(1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return service.loads > before; }, 1000)) << "no read after five seconds";
    presenter->close();
}

// From the keys: the share menu opens on its first entry, so the first Return copies the link, and
// the keyboard stays on the share button while a fresh invitation is prepared (read as
// unavailable meanwhile), not on the next button.
TEST(InvitesSheet, TheShareMenuFromTheKeysChoosesAtOnceAndKeepsTheKeyboard)
{
    InvitesService service;
    NotificationCenter center;
    QWidget window;
    window.resize(800, 600);
    window.show();
    auto *presenter = new InvitesSheetPresenter(service.services(), center, &window);
    // Declared after the service and the window, so it runs before they are destroyed, also when
    // an ASSERT leaves the test early.
    const auto close = qScopeGuard([presenter] { delete presenter; });
    presenter->show();
    presenter->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(presenter));
    InvitesSheet *sheet = presenter->sheet();
    InvitationSharingControl *share = sheet->shareControl();
    ASSERT_TRUE(QTest::qWaitFor([&] { return share->isEnabled(); }));
    share->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(share->hasFocus());
    QStringList path;
    // Records the name of each widget that takes the focus, leaving out menus and the moments
    // without a focused widget. The final check needs this trail because a brief stop on the
    // "Done" button would not show in the end state.
    const QMetaObject::Connection watch = QObject::connect(qApp, &QApplication::focusChanged, [&](QWidget *, QWidget *now) {
        if (now && !qobject_cast<QMenu *>(now))
            path << now->objectName();
    });
    const QUrl before = sheet->model().sharePayload()->link;
    // Slows down the invitation that follows the copy, so that the stretch without a payload lasts
    // long enough for the waits below to catch it.
    service.delayMs = 50;
    QTest::keyClick(share, Qt::Key_Space);
    QMenu *menu = share->menu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
    EXPECT_EQ(menu->activeAction(), menu->findChild<QAction *>(QStringLiteral("invite-share.copy")));
    QTest::keyClick(menu, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), before.toString()) << "the first Return chose";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->model().sharePayload(); }, 1000)) << "a fresh invitation is prepared";
    // The window's keyboard (the offscreen platform gives the window back no activation).
    EXPECT_EQ(share->window()->focusWidget(), share);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(share)->state().disabled) << "read as unavailable meanwhile";
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->model().sharePayload() && sheet->model().sharePayload()->link != before; }));
    EXPECT_EQ(share->window()->focusWidget(), share);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(share)->state().disabled);
    // The handler writes to `path`, which is destroyed before the guard deletes the presenter.
    // Disconnecting here keeps the focus changes of that teardown away from it.
    QObject::disconnect(watch);
    EXPECT_FALSE(path.contains(QStringLiteral("invite-done"))) << path.join(QLatin1String(" > ")).toStdString();
}

// With the interface contrast raised, the introduction and the share feedback both take the
// contrast foreground (stronger than the plain secondary colour).
TEST(InvitesSheet, TheIntroductionAndTheShareFeedbackTakeTheContrastForeground)
{
    const double before = AppContrast::shared().amount();
    AppContrast::shared().setAmount(1);
    // The contrast amount is shared by the whole process, so other tests would inherit it. As the
    // first guard declared it runs last, after the presenter and the window are gone.
    const auto restore = qScopeGuard([before] { AppContrast::shared().setAmount(before); });
    InvitesService service;
    NotificationCenter center;
    QWidget window;
    window.resize(800, 600);
    window.show();
    auto *presenter = new InvitesSheetPresenter(service.services(), center, &window);
    const auto close = qScopeGuard([presenter] { delete presenter; });
    presenter->show();
    InvitesSheet *sheet = presenter->sheet();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->shareControl()->isEnabled(); }));
    const QColor contrast = ContrastForeground::color(sheet->shareOutcome(), false);
    // A precondition for the comparisons below: if both colours were equal, a label using the
    // plain secondary colour would pass as well.
    ASSERT_NE(contrast.rgba(), SystemAppearance::secondaryTextColor().resolve(Environment::appearance(sheet)).rgba());
    EXPECT_EQ(sheet->introduction()->palette().color(QPalette::WindowText).rgba(), contrast.rgba());
    QAction *copy = sheet->shareControl()->menu()->findChild<QAction *>(QStringLiteral("invite-share.copy"));
    ASSERT_TRUE(copy);
    copy->trigger();
    ASSERT_EQ(sheet->shareOutcome()->text(), QStringLiteral("Link copied"));
    EXPECT_EQ(sheet->shareOutcome()->palette().color(QPalette::WindowText).rgba(), contrast.rgba());
}

// The copy entry needs its link symbol: without it the menu leaves the entry out and sharing by
// mail still works.
TEST(InvitationSharingControl, WithoutTheLinkSymbolOnlyTheOtherWaysToShareAreOffered)
{
    // The second argument looks up menu icons by symbol name. This one reports "link" as missing
    // and passes other names to the normal lookup, so just the copy entry loses its icon.
    InvitationSharingControl control(nullptr, [](const QString &symbol) -> std::optional<QIcon> {
        if (symbol == QLatin1String("link"))
            return std::nullopt;
        return Icons::menuIconImage(symbol);
    });
    control.setPayload(InvitesModel::SharePayload{QStringLiteral("Join me: https://example.com/i/1"), QUrl(QStringLiteral("https://example.com/i/1"))});
    EXPECT_TRUE(control.isEnabled());
    QStringList titles;
    for (QAction *action : control.menu()->actions())
        titles << action->text();
    EXPECT_FALSE(titles.contains(QStringLiteral("Copy link"))) << titles.join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(control.menu()->findChild<QAction *>(QStringLiteral("invite-share.copy")));
    QAction *mail = control.menu()->findChild<QAction *>(QStringLiteral("invite-share.mail"));
    ASSERT_TRUE(mail);
    EXPECT_EQ(control.menu()->actions().value(0), mail);
    // Starts empty to tell three outcomes apart: no report, shared by mail (false) and copied
    // (true). A plain bool starting at false would pass even if onShared were never called.
    std::optional<bool> shared;
    control.onShared = [&](bool copied) { shared = copied; };
    control.openMail = [](const QUrl &) { return true; };
    mail->trigger();
    EXPECT_EQ(shared, std::optional<bool>(false));
}

// The focused button opens its menu from the keyboard, by Return and Enter as by Space, though it
// is not the sheet's default button.
TEST(InvitationSharingControl, ReturnEnterAndSpaceOpenTheMenuFromTheKeyboard)
{
    const InvitesModel::SharePayload payload{QStringLiteral("Join me: https://example.com/i/1"), QUrl(QStringLiteral("https://example.com/i/1"))};
    // Without an invitation to share, no key opens it.
    for (const bool prepared : {true, false})
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
            // A new window and control for each of the six combinations, so no focus or menu state
            // carries over from one key to the next.
            QWidget window;
            auto *control = new InvitationSharingControl(&window);
            control->setPayload(payload);
            window.show();
            window.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            control->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(control->hasFocus());
            if (!prepared)
                control->setPayload(std::nullopt);
            QTest::keyClick(control, key);
            QApplication::processEvents();
            EXPECT_EQ(control->menu()->isVisible(), prepared) << key;
            control->menu()->hide();
        }
}

} // namespace ostrel::test
