/*
 * Tests the follow-up draft from its model up to the sheet, with a service that answers in memory
 * and records what it was asked to draft, copy or open. The model tests change public fields and
 * call methods directly; the sheet tests find widgets by object name, type or click into them and
 * read the result from both the model and the widgets. Drafts arrive only when a load runs, so a
 * test can look at the writing state first. Steps that the tests don't await are followed by a
 * pass of the event loop before their result is read.
 */
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/FieldChrome.h"
#include "Ostrel/Design/FollowUpEmail.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/QuietStateView.h"

#include <QCoro/QCoroTask>
#include <QtCore/QUrlQuery>
#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <gtest/gtest.h>
#include <stdexcept>

namespace ostrel::test {

namespace {

// Its callbacks capture this object, so it has to outlive the model. The tests declare it first,
// which destroys it last.
struct FakeService {
    std::vector<std::pair<QString, QString>> requests;   // meeting id, tone
    std::vector<FollowupRecipient> suggested;
    bool fail = false;
    QStringList copied;
    std::vector<QUrl> opened;

    FollowUpEmailModel::Services services()
    {
        FollowUpEmailModel::Services s;
        s.requestDraft = [this](QString meetingID, QString tone) -> QCoro::Task<FollowupDraft> {
            // Recorded before the failure check, so a failed request counts too.
            requests.emplace_back(meetingID, tone);
            if (fail)
                throw std::runtime_error("The service could not be reached.");
            // Nothing here is awaited, so the draft is ready as soon as the call returns.
            FollowupDraft draft;
            // The tone in the text shows which request a draft came from: "warm" gives "Subject
            // (warm)".
            draft.subject = QStringLiteral("Subject (%1)").arg(tone);
            draft.bodyMD = QStringLiteral("Body in a %1 tone").arg(tone);
            draft.recipients = suggested;
            co_return draft;
        };
        s.copyText = [this](const QString &text) { copied << text; };
        s.openURL = [this](const QUrl &url) {
            opened.push_back(url);
            return true;
        };
        return s;
    }
};

// Runs an event loop until the load ends. A failure of the service does not come out here as an
// exception; the model turns it into its errorMessage.
void loadNow(FollowUpEmailModel &model)
{
    QCoro::waitFor(model.load());
}

} // namespace

TEST(FollowUpEmailModel, DraftRecipientsAndTones)
{
    FakeService service;
    FollowUpEmailModel model(QStringLiteral("M-1"),
                             {QStringLiteral("Ada Lovelace <ada@example.com>"), QStringLiteral("ada@example.com"),
                              QStringLiteral("ada@example.com")},
                             service.services());
    // A new model counts as loading before load() is called, which lets a sheet show its writing
    // state from the start.
    EXPECT_TRUE(model.loading);
    loadNow(model);
    ASSERT_EQ(service.requests.size(), 1u);
    EXPECT_EQ(service.requests[0], std::make_pair(QStringLiteral("M-1"), QStringLiteral("neutral")));
    EXPECT_FALSE(model.loading);
    EXPECT_EQ(model.subject, QStringLiteral("Subject (neutral)"));
    // Only entries that pass the address check, unchanged, duplicates kept as chips.
    EXPECT_EQ(model.recipients, (QStringList{QStringLiteral("ada@example.com"), QStringLiteral("ada@example.com")}));
    // Three entries went in: the form with a name is dropped, not cut down to its address, and the
    // two equal chips are handed off as one.
    EXPECT_EQ(model.validRecipients(), std::vector<QString>{QStringLiteral("ada@example.com")});

    // An unedited draft reloads at once in the new tone; the reviewed recipients stay.
    model.chooseTone(QStringLiteral("warm"));
    // The reload is not awaited, so the events are run before its draft is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(service.requests.back().second, QStringLiteral("warm"));
    EXPECT_EQ(model.subject, QStringLiteral("Subject (warm)"));
    EXPECT_EQ(model.recipients.size(), 2);

    // Edited: the tone change asks first; Cancel puts the tone back and keeps the edits.
    model.subject = QStringLiteral("My subject");
    model.chooseTone(QStringLiteral("formal"));
    EXPECT_TRUE(model.confirmingToneChange);
    // The new tone is in place while the question is open, though no request has gone out for it:
    // the two so far are neutral and warm. Cancelling therefore has to put warm back.
    EXPECT_EQ(model.tone, QStringLiteral("formal"));
    EXPECT_EQ(service.requests.size(), 2u);
    model.cancelToneChange();
    EXPECT_EQ(model.tone, QStringLiteral("warm"));
    EXPECT_FALSE(model.confirmingToneChange);
    EXPECT_EQ(model.subject, QStringLiteral("My subject"));
    EXPECT_EQ(service.requests.size(), 2u);
    model.chooseTone(QStringLiteral("brief"));
    ASSERT_TRUE(model.confirmingToneChange);
    model.rewriteDraft();
    QCoreApplication::processEvents();
    EXPECT_EQ(model.subject, QStringLiteral("Subject (brief)"));
    // The rewritten draft becomes the new base for comparison, so the next tone change would not
    // ask.
    EXPECT_FALSE(model.edited());

    // Removing a chip removes every equal entry.
    model.removeRecipient(QStringLiteral("ada@example.com"));
    EXPECT_TRUE(model.recipients.isEmpty());

    // Entry field: spaces and tabs trimmed, exact duplicates refused, case-different ones kept as
    // chips but handed off once; blank adds nothing.
    for (const QString &typed : {QStringLiteral("  Bob@Example.com\t"), QStringLiteral("Bob@Example.com"),
                                 QStringLiteral("bob@example.com"), QStringLiteral("   "), QStringLiteral("nobody")}) {
        model.newRecipient = typed;
        model.addRecipient();
        // The field empties even when the entry was refused or blank.
        EXPECT_TRUE(model.newRecipient.isEmpty());
    }
    EXPECT_EQ(model.recipients, (QStringList{QStringLiteral("Bob@Example.com"), QStringLiteral("bob@example.com"),
                                             QStringLiteral("nobody")}));
    // Of the three chips, the two spellings of Bob count as one address and "nobody" fails the
    // check, leaving one.
    EXPECT_EQ(model.validRecipients().size(), 1u);
    EXPECT_TRUE(model.canHandOff());
}

TEST(FollowUpEmailModel, CopyHandOffToastsAndFailures)
{
    FakeService service;
    // The model gets no recipients of its own below, so the draft's suggestion fills the list, by
    // address and without the name.
    service.suggested = {FollowupRecipient{QStringLiteral("x@example.com"), QStringLiteral("X")}};
    FollowUpEmailModel model(QStringLiteral("M-2"), {}, service.services());
    // Short enough to watch a toast expire, long enough to fit a second one inside its life.
    model.toastMilliseconds = 120;
    loadNow(model);
    EXPECT_EQ(model.recipients, QStringList{QStringLiteral("x@example.com")});

    model.subject.clear();
    model.copyDraft();
    // An empty subject still leaves its line and the blank line after it, so the text starts with
    // two line breaks.
    EXPECT_EQ(service.copied.back(), QStringLiteral("\n\nBody in a neutral tone"));
    EXPECT_EQ(model.toast, QStringLiteral("Copied"));

    // A newer toast keeps its full time even when the older one's timer runs out first.
    QTest::qWait(60);
    // This toast starts about 60 ms after "Copied" and so ends near 180 ms. The check after the
    // next wait falls near 140 ms, past the first toast's end at 120 but before its own.
    model.openCompose(ComposeLink::Target::gmail);
    EXPECT_EQ(service.copied.back(), QStringLiteral("Body in a neutral tone"));
    ASSERT_EQ(service.opened.size(), 1u);
    EXPECT_EQ(service.opened[0].host(), QStringLiteral("mail.google.com"));
    EXPECT_EQ(model.toast, QStringLiteral("Body copied. Paste it into the message."));
    QTest::qWait(80);
    EXPECT_EQ(model.toast, QStringLiteral("Body copied. Paste it into the message."));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model.toast.has_value(); }, 2000));

    // Mail carries a short body in the link and a long one on the clipboard.
    const int copies = service.copied.size();
    model.openCompose(ComposeLink::Target::mail);
    EXPECT_EQ(service.opened.back().scheme(), QStringLiteral("mailto"));
    // An unchanged count shows that the short body did not go through the clipboard.
    EXPECT_EQ(service.copied.size(), copies);
    model.draftBody = QString(4000, QLatin1Char('a'));
    model.openCompose(ComposeLink::Target::mail);
    // With 4000 characters the link has no body item at all, not a shortened one.
    EXPECT_FALSE(QUrlQuery(service.opened.back()).hasQueryItem(QStringLiteral("body")));
    EXPECT_EQ(service.copied.back(), model.draftBody);

    // Only invalid recipients: no hand-off, copying still works.
    model.recipients = {QStringLiteral("nobody")};
    EXPECT_FALSE(model.canHandOff());

    // A failed request keeps what was there and says why.
    service.fail = true;
    model.subject = QStringLiteral("Kept");
    loadNow(model);
    // Stops the test here, since the next line reads through the optional.
    ASSERT_TRUE(model.errorMessage.has_value());
    EXPECT_FALSE(model.errorMessage->isEmpty());
    EXPECT_EQ(model.subject, QStringLiteral("Kept"));
}

TEST(FollowUpEmailSheet, ShowsTheStateAndWiresTheControls)
{
    FakeService service;
    auto *model = new FollowUpEmailModel(QStringLiteral("M-3"), {QStringLiteral("ada@example.com")}, service.services());
    FollowUpEmailSheet sheet(model);
    // The sheet owns the model from here on and deletes it with its other children, before the
    // service declared above it goes.
    model->setParent(&sheet);
    sheet.show();
    auto *quiet = sheet.findChild<QuietStateView *>();
    ASSERT_TRUE(quiet);
    // Nothing has been loaded yet, so this is the writing state, with the hand-off button still
    // off.
    EXPECT_EQ(quiet->titleLabel()->text(), QStringLiteral("Writing a follow-up draft\u2026"));
    EXPECT_FALSE(sheet.findChild<QAbstractButton *>(QStringLiteral("followUpOpenMail"))->isEnabled());
    loadNow(*model);
    EXPECT_EQ(sheet.findChild<QLineEdit *>(QStringLiteral("followUpSubject"))->text(), QStringLiteral("Subject (neutral)"));
    EXPECT_TRUE(sheet.findChild<QAbstractButton *>(QStringLiteral("followUpOpenMail"))->isEnabled());
    EXPECT_EQ(sheet.findChildren<QWidget *>(QStringLiteral("recipientChip")).size(), 1);
    EXPECT_EQ(sheet.statusText(), QStringLiteral("Ostrel writes the draft. You send it from your own email."));

    auto *field = sheet.findChild<QLineEdit *>(QStringLiteral("followUpRecipientField"));
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("bob@example.com"));
    QTest::keyClick(field, Qt::Key_Return);
    // The model has the entry as soon as Return is handled; the chips are counted only after the
    // events have run.
    EXPECT_EQ(model->recipients.size(), 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet.findChildren<QWidget *>(QStringLiteral("recipientChip")).size(), 2);

    sheet.findChild<QAbstractButton *>(QStringLiteral("followUpCopy"))->click();
    EXPECT_EQ(service.copied.back(), QStringLiteral("Subject (neutral)\n\nBody in a neutral tone"));
    EXPECT_EQ(sheet.statusText(), QStringLiteral("Copied"));
}

// Writing and failing are the house quiet state: its progress while writing with the draft
// symbol, the envelope and the quiet "Try again" once the service failed.
TEST(FollowUpEmailSheet, WritingAndFailingAreTheQuietState)
{
    FakeService service;
    service.fail = true;
    auto *model = new FollowUpEmailModel(QStringLiteral("M-5"), {QStringLiteral("ada@example.com")}, service.services());
    FollowUpEmailSheet sheet(model);
    model->setParent(&sheet);
    sheet.show();
    auto *quiet = sheet.findChild<QuietStateView *>();
    ASSERT_TRUE(quiet);
    // Asks whether the view would show within the sheet, which does not depend on the window
    // itself being on screen.
    EXPECT_TRUE(quiet->isVisibleTo(&sheet));
    EXPECT_TRUE(quiet->loading());
    EXPECT_EQ(quiet->symbol(), QStringLiteral("doc.text"));
    EXPECT_EQ(quiet->placement(), QuietStateView::Placement::detail);
    EXPECT_EQ(quiet->bodyLabel()->text(), QStringLiteral("You will review the draft before opening it in your email app."));
    loadNow(*model);
    ASSERT_TRUE(model->errorMessage.has_value());
    EXPECT_FALSE(quiet->loading());
    EXPECT_EQ(quiet->symbol(), QStringLiteral("envelope"));
    EXPECT_EQ(quiet->titleLabel()->text(), QStringLiteral("Couldn't prepare the follow-up"));
    // The reason shown is the model's own message, under a fixed title.
    EXPECT_EQ(quiet->bodyLabel()->text(), *model->errorMessage);
    // A missing button and one of another class both give null here, so the assert below covers
    // the two cases.
    auto *retry = qobject_cast<QuietActionButton *>(sheet.findChild<QAbstractButton *>(QStringLiteral("followUpRetry")));
    ASSERT_TRUE(retry);
    EXPECT_TRUE(retry->isVisibleTo(&sheet));
    // The failed request is already in this count, so the retry is measured as one more.
    const std::size_t asked = service.requests.size();
    service.fail = false;
    retry->click();
    EXPECT_EQ(service.requests.size(), asked + 1) << "Try again asks again";
}

// The rewrite question is the house sheet: Return never rewrites the edited draft, Escape keeps
// it, and only the "Rewrite draft" button writes a new one.
TEST(FollowUpEmailSheet, RewriteQuestionNeverRewritesOnReturn)
{
    FakeService service;
    auto *model = new FollowUpEmailModel(QStringLiteral("M-4"), {QStringLiteral("ada@example.com")}, service.services());
    FollowUpEmailSheet sheet(model);
    model->setParent(&sheet);
    sheet.show();
    loadNow(*model);
    auto *subject = sheet.findChild<QLineEdit *>(QStringLiteral("followUpSubject"));
    subject->setFocus();
    QTest::keyClicks(subject, QStringLiteral(" edited"));
    // Without an edit the tone change would reload at once and no question would open.
    ASSERT_TRUE(model->edited());
    auto *tone = sheet.findChild<QComboBox *>(QStringLiteral("followUpTone"));
    // Looks the dialog up afresh on each call, because it is deleted once answered and a kept
    // pointer would dangle.
    auto question = [&] { return sheet.findChild<AppDialogPresentation *>(QStringLiteral("followUpRewriteQuestion")); };

    tone->setCurrentIndex(1);   // warm
    ASSERT_TRUE(question());
    EXPECT_TRUE(question()->isVisible());
    // One change of tone opens a single dialog, not a second one on top.
    EXPECT_EQ(sheet.findChildren<AppDialogPresentation *>().size(), 1);
    QTest::keyClick(question(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(question()->isVisible());
    EXPECT_TRUE(model->confirmingToneChange);
    EXPECT_EQ(service.requests.size(), 1u);

    QTest::keyClick(question(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    // Outside a running event loop, processEvents leaves objects passed to deleteLater alive. They
    // are flushed here so that the lookup below cannot find a dialog that is only waiting to be
    // deleted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(question());
    EXPECT_FALSE(model->confirmingToneChange);
    EXPECT_EQ(model->tone, QStringLiteral("neutral"));
    // The picker has to go back along with the model's tone, or it would show warm over a neutral
    // draft.
    EXPECT_EQ(tone->currentIndex(), 0);
    EXPECT_EQ(model->subject, QStringLiteral("Subject (neutral) edited"));
    EXPECT_EQ(service.requests.size(), 1u);

    tone->setCurrentIndex(2);   // formal
    ASSERT_TRUE(question());
    DialogActionButton *rewrite = nullptr;
    // Finds the button by its role, so the test does not depend on its wording.
    for (DialogActionButton *b : question()->findChildren<DialogActionButton *>())
        if (b->role() == ButtonRole::destructive)
            rewrite = b;
    ASSERT_TRUE(rewrite);
    // Not being the default action fits with Return leaving the question open above.
    EXPECT_FALSE(rewrite->defaultAction());
    rewrite->click();
    QCoreApplication::processEvents();
    // Two requests in all, the first neutral draft and this formal one; the cancelled warm tone
    // sent none.
    ASSERT_EQ(service.requests.size(), 2u);
    EXPECT_EQ(service.requests.back().second, QStringLiteral("formal"));
    EXPECT_EQ(model->subject, QStringLiteral("Subject (formal)"));
}

// The draft's fields are the house fields (their chrome, focus outline and the dialog's 36-point
// height), Tab leaves the body, and the footer's colours follow a change of appearance.
TEST(FollowUpEmailSheet, FieldsAreTheHouseFieldsAndFollowTheAppearance)
{
    // The monitor is shared by the whole process. Light is set before the sheet is built, so the
    // later switch to dark is a real change on any machine.
    AppearanceMonitor::shared().setOverride(Appearance::light());
    FakeService service;
    auto *model = new FollowUpEmailModel(QStringLiteral("M-6"), {QStringLiteral("ada@example.com")}, service.services());
    FollowUpEmailSheet sheet(model);
    model->setParent(&sheet);
    sheet.show();
    loadNow(*model);
    QCoreApplication::processEvents();

    auto *recipient = sheet.findChild<QLineEdit *>(QStringLiteral("followUpRecipientField"));
    auto *subject = sheet.findChild<QLineEdit *>(QStringLiteral("followUpSubject"));
    auto *body = sheet.findChild<QPlainTextEdit *>(QStringLiteral("followUpBody"));
    ASSERT_TRUE(recipient && subject && body);
    // The named widget is the inner editor; the box that draws the chrome is its parent. The cast
    // gives null if that parent is some other widget.
    auto *recipientBox = qobject_cast<AppTextField *>(recipient->parentWidget());
    auto *subjectBox = qobject_cast<AppTextField *>(subject->parentWidget());
    auto *bodyBox = qobject_cast<AppTextEditorField *>(body->parentWidget());
    ASSERT_TRUE(recipientBox);
    ASSERT_TRUE(subjectBox);
    ASSERT_TRUE(bodyBox);
    EXPECT_EQ(recipientBox->width(), 150);
    EXPECT_GE(recipientBox->height(), 36);
    EXPECT_GE(subjectBox->height(), 36);
    EXPECT_GE(bodyBox->minimumHeight(), 36);
    EXPECT_EQ(recipient->placeholderText(), QStringLiteral("Add someone"));
    EXPECT_EQ(subject->accessibleName(), QStringLiteral("Subject"));

    // A widget has the keyboard focus only in the active window, so the focus checks below need
    // this.
    sheet.activateWindow();
    subject->setFocus();
    // Read after setFocus, so this is the outline of the focused box. The check against QColor()
    // makes sure that a real colour is set.
    const QColor resting = subjectBox->currentSpec().outline;
    EXPECT_TRUE(subject->hasFocus());
    EXPECT_NE(subjectBox->currentSpec().outline, recipientBox->currentSpec().outline) << "the focused field shows its outline";
    EXPECT_NE(resting, QColor());
    body->setFocus();
    // A plain text edit takes Tab as a character by default, so both the lost focus and the text
    // without a tab are checked.
    QTest::keyClick(body, Qt::Key_Tab);
    EXPECT_FALSE(body->hasFocus()) << "Tab leaves the body";
    EXPECT_FALSE(body->toPlainText().contains(QLatin1Char('\t')));

    // Chips added from the field are laid out before it, none under it.
    recipient->setFocus();
    for (const QString &typed : {QStringLiteral("  Ada@Example.com "), QStringLiteral("bob")}) {
        QTest::keyClicks(recipient, typed);
        QTest::keyClick(recipient, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    const auto chips = sheet.findChildren<QWidget *>(QStringLiteral("recipientChip"));
    ASSERT_EQ(chips.size(), 3);
    for (QWidget *chip : chips) {
        EXPECT_FALSE(chip->geometry().intersects(recipientBox->geometry())) << chip->property("entry").toString().toStdString();
        // QRect::right() is x + width - 1, so a chip at 10 that is 80 wide ends at 89, and a field
        // that starts at 90 passes.
        EXPECT_GE(recipientBox->x(), chip->geometry().right()) << "the field follows the chips";
    }

    // The tone picker is labelled "Tone" for a screen reader, the label itself unseen.
    auto *tone = sheet.findChild<QComboBox *>(QStringLiteral("followUpTone"));
    ASSERT_TRUE(tone);
    QAccessibleInterface *toneAccess = QAccessible::queryAccessibleInterface(tone);
    ASSERT_TRUE(toneAccess);
    QStringList labels;
    // Collects the objects that act as labels of the picker; the comparison below accepts one
    // label named "Tone" and no others.
    for (const auto &[other, relation] : toneAccess->relations(QAccessible::Label))
        labels << other->text(QAccessible::Name);
    EXPECT_EQ(labels, QStringList{QStringLiteral("Tone")});
    // The label must exist for the relation above, yet stay hidden within the sheet.
    EXPECT_FALSE(sheet.findChild<QLabel *>(QStringLiteral("followUpToneLabel"))->isVisibleTo(&sheet));

    auto *status = sheet.findChild<QLabel *>(QStringLiteral("followUpStatus"));
    ASSERT_TRUE(status);
    const QString lightStyle = status->styleSheet();
    AppearanceMonitor::shared().setOverride(Appearance::darkAppearance());
    QCoreApplication::processEvents();
    EXPECT_NE(status->styleSheet(), lightStyle) << "the hint's colour is the dark appearance's";
    // Lifts the override, so that tests run later in this process do not start in the dark
    // appearance.
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

} // namespace ostrel::test
