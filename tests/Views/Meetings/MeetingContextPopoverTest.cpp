/*
 * Drives the meeting context popover with a fake asker that the test answers by hand, so every
 * state in between can be inspected. Showing the popover starts a coroutine that records its
 * question in the bed's calls and then suspends on a signal. A test's reply stores a result, or
 * nothing for a failure, and fires that signal; the popover then moves from waiting to an answer
 * or a failure. Closes and jumps come back through callbacks into the same bed, so a call must
 * exist before it is replied to and the bed must outlive its popover.
 */
#include "Ostrel/Meetings/MeetingContextPopover.h"
#include "Ostrel/Meetings/MeetingQuotePill.h"
#include "Ostrel/Meetings/MeetingQuoteCard.h"
#include "Ostrel/Design/QuietStateView.h"
#include "Ostrel/Design/Typography.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QCoreApplication>
#include <QtGui/QTextDocumentFragment>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace ostrel;

namespace {

// Each question waits until the test answers it, or fails it.
struct ContextCall {
    QString meetingID;
    QString question;
    QObject gate;
    // Still empty when the coroutine resumes means failure: the asker throws instead of returning.
    std::optional<MeetingChatResult> answer;

    void reply(std::optional<MeetingChatResult> result)
    {
        answer = std::move(result);
        // The new name is what emits objectNameChanged and wakes the coroutine. Qt emits it only
        // on a real change, so a call can be replied to once.
        gate.setObjectName(QStringLiteral("answered"));
        // Runs whatever the resumed coroutine left on the event loop, so a test can check the
        // popover right after replying.
        QCoreApplication::processEvents();
    }
};

struct PopoverBed {
    std::vector<std::shared_ptr<ContextCall>> calls;
    int closes = 0;
    std::vector<std::int64_t> jumps;
    // Declared last so that it is destroyed first, while the members its callbacks write to still
    // exist.
    std::unique_ptr<MeetingContextPopover> popover;

    explicit PopoverBed(QString passage = QStringLiteral("Ship on Friday"))
    {
        // The captured this belongs to the lambda object, not to the coroutine frame. After the
        // await the body touches just the local shared call, so it can resume even when the
        // popover is gone.
        MeetingContextPopover::Ask ask = [this](QString meetingID, QString question) -> QCoro::Task<MeetingChatResult> {
            auto call = std::make_shared<ContextCall>();
            call->meetingID = std::move(meetingID);
            call->question = std::move(question);
            calls.push_back(call);
            co_await qCoro(&call->gate, &QObject::objectNameChanged);
            if (!call->answer)
                throw std::runtime_error("no answer");
            co_return *call->answer;
        };
        MeetingContextRequest request{QUuid::createUuid(), QStringLiteral("M1"), std::move(passage)};
        // Turns count from zero: Ana's is 0 and Ben's is 1, the number a jump to Ben reports.
        popover = std::make_unique<MeetingContextPopover>(
            request, QStringLiteral("**Ana** [0:01]: Hi.\n\n**Ben** [1:05]: Friday works.\n"), ask, [this] { ++closes; },
            [this](std::int64_t turn) { jumps.push_back(turn); });
    }
    // Visibility is taken relative to the popover, so the result does not depend on the popover
    // itself being on screen.
    bool waiting() const { return popover->waitingRow()->isVisibleTo(popover.get()); }
    bool failing() const { return popover->failureView()->isVisibleTo(popover.get()); }
    bool answered() const { return popover->answerLabel()->isVisibleTo(popover.get()); }
};

// The first citation repeats Ben's turn word for word. Later ones name Ana with texts such as
// "Quote 1", which her turn, "Hi.", does not contain, so they cannot be matched.
MeetingChatResult answerWith(int citations)
{
    std::vector<MeetingCitation> quotes;
    for (int i = 0; i < citations; ++i)
        quotes.emplace_back(i == 0 ? 1 : 0, i == 0 ? QStringLiteral("Ben") : QStringLiteral("Ana"), i == 0 ? QStringLiteral("1:05") : QStringLiteral("0:01"),
                            i == 0 ? QStringLiteral("Friday works.") : QStringLiteral("Quote %1").arg(i));
    return MeetingChatResult(QStringLiteral("They agreed to ship on Friday."), quotes, true);
}

} // namespace

TEST(MeetingContextPopover, AsksOnceWhenShownAndShowsAtMostThreeQuotes)
{
    PopoverBed b;
    EXPECT_TRUE(b.calls.empty()) << "nothing is asked before the popover is shown";
    b.popover->show();
    ASSERT_EQ(b.calls.size(), 1u);
    EXPECT_EQ(b.calls[0]->meetingID, QStringLiteral("M1"));
    EXPECT_TRUE(b.calls[0]->question.endsWith(QStringLiteral("supporting quotes: Ship on Friday")));
    EXPECT_TRUE(b.waiting());
    EXPECT_FALSE(b.failing());
    EXPECT_EQ(b.popover->width(), MeetingContextPopover::kWidth);

    b.calls[0]->reply(answerWith(5));
    ASSERT_TRUE(b.answered());
    EXPECT_FALSE(b.waiting());
    EXPECT_EQ(QTextDocumentFragment::fromHtml(b.popover->answerLabel()->text()).toPlainText(), QStringLiteral("They agreed to ship on Friday."));
    {
        // The answer's lines stand 4 points further apart than the font's own line height.
        QLabel answer;
        answer.setWordWrap(true);
        answer.setFont(b.popover->answerLabel()->font());
        answer.setText(b.popover->answerLabel()->text());
        const int one = answer.heightForWidth(300);
        // Swapping just the sentence keeps the markup around it, and with it the line spacing
        // being measured. The sentence must match answerWith exactly, or nothing is replaced and
        // the heights stay equal.
        answer.setText(answer.text().replace(QStringLiteral("They agreed to ship on Friday."), QStringLiteral("one\ntwo\nthree")));
        // Going from one line to three adds two line steps: with a line spacing of 16, 2 * (16 +
        // 4) = 40, give or take 2 for rounding.
        EXPECT_NEAR(answer.heightForWidth(300) - one, 2 * (QFontMetrics(answer.font()).lineSpacing() + 4), 2);
    }
    const auto chips = b.popover->citationsBox()->findChildren<QAbstractButton *>(QStringLiteral("meetings.context.chip"));
    ASSERT_EQ(chips.size(), 3);
    EXPECT_EQ(chips[0]->text(), QStringLiteral("Ben · 1:05"));
    // Each is the meeting's quote chip, undecorated, taken with Tab.
    for (QAbstractButton *chip : chips) {
        const auto *pill = qobject_cast<MeetingQuotePill *>(chip);
        ASSERT_TRUE(pill) << "a stand-in for the quote chip";
        EXPECT_FALSE(pill->decorated());
        // A bit test, so StrongFocus (which includes TabFocus) passes too, while ClickFocus alone
        // fails.
        EXPECT_TRUE(chip->focusPolicy() & Qt::TabFocus);
    }
    // Padded 18 around, 14 between its parts; each quote indented 12 with 7 inside.
    EXPECT_EQ(b.popover->layout()->contentsMargins(), QMargins(18, 18, 18, 18));
    EXPECT_EQ(b.popover->layout()->spacing(), 14);
    const QWidget *block = chips[0]->parentWidget();
    EXPECT_EQ(block->layout()->contentsMargins(), QMargins(12, 0, 0, 0));
    EXPECT_EQ(block->layout()->spacing(), 7);
    // The first quote matches its turn and jumps there; the others do not read in the transcript:
    // their chips say so instead of jumping.
    EXPECT_FALSE(b.popover->quoteCard()->isVisibleTo(b.popover.get()));
    chips[1]->click();
    EXPECT_TRUE(b.jumps.empty());
    ASSERT_TRUE(b.popover->quoteCard()->isVisibleTo(b.popover.get()));
    // The card's message is a caption.
    EXPECT_EQ(b.popover->quoteCard()->message()->font().pointSizeF(),
              Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)).pointSizeF());
    EXPECT_EQ(b.popover->quoteCard()->message()->text(),
              QStringLiteral("The transcript has changed since this answer. Ask again for current sources."));
    // A quote that matches also clears the message left by the one before.
    chips[0]->click();
    EXPECT_EQ(b.jumps, (std::vector<std::int64_t>{1}));
    EXPECT_FALSE(b.popover->quoteCard()->isVisibleTo(b.popover.get()));

    // Hidden and shown again, it does not ask again.
    b.popover->hide();
    b.popover->show();
    EXPECT_EQ(b.calls.size(), 1u);
}

TEST(MeetingContextPopover, AnAnswerWithoutQuotesShowsTheAnswerAlone)
{
    PopoverBed b;
    b.popover->show();
    b.calls[0]->reply(answerWith(0));
    EXPECT_TRUE(b.answered());
    EXPECT_TRUE(b.popover->citationsBox()->findChildren<QAbstractButton *>().isEmpty());
}

TEST(MeetingContextPopover, AFailureOffersOneRetryAndALateReplyIsDropped)
{
    PopoverBed b;
    b.popover->show();
    // Without a result the asker throws, so the popover sees a failed task.
    b.calls[0]->reply(std::nullopt);
    ASSERT_TRUE(b.failing());
    EXPECT_FALSE(b.waiting());
    EXPECT_EQ(b.popover->failureView()->titleLabel()->text(), QStringLiteral("Couldn't find more context"));
    QAbstractButton *again = b.popover->retryButton();
    ASSERT_NE(again, nullptr);
    again->click();
    EXPECT_FALSE(b.failing()) << "the failure goes at once";
    EXPECT_TRUE(b.waiting());
    ASSERT_EQ(b.calls.size(), 2u);
    EXPECT_EQ(b.popover->attempt(), 1);

    // A retry while the second question runs: the second's reply is dropped, the third's is shown.
    b.popover->retry();
    ASSERT_EQ(b.calls.size(), 3u);
    // The stale reply is a failure on purpose: if it were taken, the failure view would replace
    // the waiting row, which must stay until the third reply.
    b.calls[1]->reply(std::nullopt);
    EXPECT_FALSE(b.failing());
    EXPECT_TRUE(b.waiting());
    b.calls[2]->reply(answerWith(1));
    EXPECT_TRUE(b.answered());
}

TEST(MeetingContextPopover, EscapeClosesAndAnAnswerAfterClosingIsNeverShown)
{
    PopoverBed b;
    b.popover->show();
    QTest::keyClick(b.popover.get(), Qt::Key_Escape);
    // The bed's close callback just counts, so the popover still exists here and its owner has to
    // destroy it.
    EXPECT_EQ(b.closes, 1);
    const std::shared_ptr<ContextCall> pending = b.calls[0];
    // The question is still suspended at this point, so the reply below resumes it with no popover
    // to receive the result. The test passes by getting through that without a crash.
    b.popover.reset();
    pending->reply(answerWith(2));  // resumes a question whose popover is gone
}
