/*
 * Asks a question about one passage when first shown and displays the waiting row, the failure or
 * the answer with its quotes. The constructor builds all of these parts at once, and render()
 * picks the visible ones from m_result and m_failed. run() is a coroutine that awaits the reply
 * and then calls render() again; the attempt number tells it whether its reply is still wanted.
 * The quotes live in m_quotes, and the chips reach them through weak pointers.
 */
#include "Ostrel/Meetings/MeetingContextPopover.h"
#include "Ostrel/Design/AppSurface.h"
#include "Ostrel/Design/Spacing.h"

#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Design/LineSpacedText.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/QuietStateView.h"
#include "Ostrel/Meetings/MeetingQuoteCard.h"
#include "Ostrel/Meetings/MeetingQuotePill.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Meetings/MeetingQuote.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

namespace {

// The popover's own measures: 18 around, 14 between heading and body, 7 inside a quote.
constexpr int kPadding = 18;
constexpr int kStackSpacing = 14;
constexpr int kQuoteSpacing = 7;

QString popoverText(const char *key)
{
    return Strings::TextLookup::localizedText(key);
}

QFont bodyFont(QFont::Weight weight = QFont::Normal)
{
    return Typography::font(Typography::contrastFont(ContrastTextStyle::body, weight));
}

// The quiet foreground of secondary text in the popover.
void mute(QLabel *label)
{
    // The resolved colour is written into the palette here, so it is the one for the label's
    // appearance at the time of the call.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ColorTokens::mutedForeground().resolve(Environment::appearance(label)));
    label->setPalette(palette);
}

} // namespace

MeetingContextPopover::MeetingContextPopover(MeetingContextRequest request, QString transcript, Ask ask, std::function<void()> onClose,
                                             std::function<void(std::int64_t)> onJump, QWidget *parent)
    : QFrame(parent), m_request(std::move(request)), m_transcript(std::move(transcript)), m_ask(std::move(ask)),
      m_onClose(std::move(onClose)), m_onJump(std::move(onJump))
{
    setObjectName(QStringLiteral("meetings.context"));
    setFixedWidth(kWidth);
    AppSurface::applyPopup(this);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    v->setSpacing(kStackSpacing);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);

    auto *heading = new QLabel(popoverText("More context"), this);
    heading->setFont(bodyFont(QFont::Medium));
    v->addWidget(heading);

    m_answer = new QLabel(this);
    m_answer->setObjectName(QStringLiteral("meetings.context.answer"));
    m_answer->setWordWrap(true);
    m_answer->setFont(bodyFont());
    // The answer is set from lineSpacedText() and read as rich text, unlike the citations, which
    // are plain text so that markup in them shows literally.
    m_answer->setTextFormat(Qt::RichText);
    m_answer->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(m_answer);
    m_citations = new QWidget(this);
    auto *cv = new QVBoxLayout(m_citations);
    cv->setContentsMargins(Spacing::flush);
    cv->setSpacing(kStackSpacing);
    v->addWidget(m_citations);
    // A quote that cannot be found in the transcript says so here when its chip is clicked.
    m_quoteCard = new MeetingQuoteCard(this);
    m_quoteCard->setObjectName(QStringLiteral("meetings.context.quote-card"));
    v->addWidget(m_quoteCard);

    m_failure = new QuietStateView(Strings::TextLookup::record("Couldn't find more context", "Try checking this passage again."),
                                   QStringLiteral("text.magnifyingglass"), QuietStateView::Placement::compact, false, this);
    m_retry = new QuietActionButton(popoverText("Try again"), std::nullopt, ActionTone::neutral, m_failure);
    m_retry->setObjectName(QStringLiteral("meetings.context.tryAgain"));
    connect(m_retry, &QAbstractButton::clicked, this, &MeetingContextPopover::retry);
    m_failure->addAction(m_retry);
    v->addWidget(m_failure);

    m_waiting = new QWidget(this);
    auto *wh = new QHBoxLayout(m_waiting);
    wh->setContentsMargins(Spacing::flush);
    wh->setSpacing(Spacing::small);
    wh->addWidget(new DelayedProgressView(std::chrono::milliseconds(250), false, m_waiting));
    auto *checking = new QLabel(popoverText("Checking the meeting…"), m_waiting);
    checking->setFont(bodyFont());
    mute(checking);
    wh->addWidget(checking, 1);
    v->addWidget(m_waiting);
    // Nothing has been asked yet, but with no result and no failure this already shows the waiting
    // row.
    render();
}

MeetingContextPopover::~MeetingContextPopover() = default;

// The first show starts the request, so a popover that is built but not shown asks nothing.
// m_started keeps a hide and a new show from asking again.
void MeetingContextPopover::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    run(m_attempt);
}

// Escape is consumed even without a close callback, so it does not travel on to the parent. Other
// keys get the frame's usual handling.
void MeetingContextPopover::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        if (m_onClose)
            m_onClose();
        return;
    }
    QFrame::keyPressEvent(event);
}

// Raising the number before running makes a reply still under way stale: if attempt 0 is pending,
// m_attempt becomes 1 and the reply to 0 is dropped.
void MeetingContextPopover::retry()
{
    ++m_attempt;
    run(m_attempt);
}

// The widget may be destroyed while the coroutine is suspended. What the request needs is
// therefore copied into locals first, and after the co_await members are reached only through the
// guarded pointer.
QCoro::Task<void> MeetingContextPopover::run(int attempt)
{
    QPointer<MeetingContextPopover> self(this);
    m_failed = false;
    render();
    const QString meetingID = m_request.meetingID;
    const QString question = meetingContextQuestion(m_request.passage);
    // The copy lives in the coroutine's frame, which keeps the callable and its captures alive
    // even if the popover goes away during the request.
    const Ask ask = m_ask;
    std::optional<MeetingChatResult> answer;
    try {
        // A missing callback takes the same path as a failed request, so the person sees the
        // failure view rather than an endless wait.
        if (!ask)
            throw std::runtime_error("no chat");
        QCoro::Task<MeetingChatResult> asking = ask(meetingID, question);
        answer = co_await asking;
    } catch (...) {
        // `answer` stays empty: the popover shows its failure below
    }
    // A closed popover or a newer attempt drops this reply.
    if (!self || attempt != self->m_attempt)
        co_return;
    if (answer)
        self->m_result = std::move(answer);
    else
        self->m_failed = true;
    self->render();
}

// Exactly one state shows: the answer if there is a result, else the failure, else the waiting
// row. A result outranks m_failed, so an answer already on show is not replaced by a later
// failure.
void MeetingContextPopover::render()
{
    const bool answered = m_result.has_value();
    m_answer->setVisible(answered);
    m_citations->setVisible(answered);
    m_failure->setVisible(!answered && m_failed);
    m_waiting->setVisible(!answered && !m_failed);
    // The guard resizes the popover on every way out, including the early return below, and after
    // the citation blocks have been added.
    const auto natural = qScopeGuard([this] { adjustSize(); });
    if (!answered || m_answerShown)
        return;
    // The answer and its citations are built once. Each pass appends blocks to the layout, so
    // without this flag another render() would list the quotes twice.
    m_answerShown = true;
    m_answer->setText(lineSpacedText(m_result->answer, 4));
    // Five citations give three blocks and two give two; an empty list leaves the loop unentered.
    const std::size_t shown = std::min<std::size_t>(m_result->citations.size(), kShownCitations);
    for (std::size_t i = 0; i < shown; ++i) {
        const MeetingCitation &citation = m_result->citations[i];
        auto quote = std::make_shared<MeetingQuote>(citation, std::nullopt, MeetingQuote::Resolver(),
                                                    MeetingQuote::Jumps{m_onJump, [](const QUuid &) {}});
        quote->setContext(m_transcript, {});
        quote->setPresentationActive(true);
        auto *block = new QWidget(m_citations);
        block->setObjectName(QStringLiteral("meetings.context.citation"));
        auto *bv = new QVBoxLayout(block);
        bv->setContentsMargins(Spacing::medium, Spacing::none, Spacing::none, Spacing::none);
        bv->setSpacing(kQuoteSpacing);
        auto *text = new QLabel(citation.text, block);
        text->setWordWrap(true);
        text->setTextFormat(Qt::PlainText);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setFont(bodyFont());
        mute(text);
        bv->addWidget(text);
        // The meeting's quote chip, undecorated: the speaker and time, reached with Tab.
        auto *chip = new MeetingQuotePill(quote->chipLabel(), false, block);
        chip->setObjectName(QStringLiteral("meetings.context.chip"));
        // A turn that still reads as quoted is jumped to; any other quote shows why it cannot be.
        std::weak_ptr<MeetingQuote> weak = quote;
        // The handler holds the quote weakly, so the connection does not prolong its life. A click
        // after the quote is gone does nothing.
        connect(chip, &QAbstractButton::clicked, this, [this, weak] {
            const std::shared_ptr<MeetingQuote> one = weak.lock();
            if (!one)
                return;
            if (one->canJump()) {
                // Clears a quote presented by an earlier click, so that its message does not
                // remain beside a jump that works.
                m_quoteCard->present(nullptr);
                one->jump();
                return;
            }
            m_quoteCard->present(one);
            one->show();
            // Presenting a quote can change the height the card needs.
            adjustSize();
        });
        bv->addWidget(chip, 0, Qt::AlignLeft);
        m_citations->layout()->addWidget(block);
        // This is the reference that outlasts the loop. Without it the quote would be destroyed
        // here and its chip's click would find nothing.
        m_quotes.push_back(std::move(quote));
    }
}

} // namespace ostrel

#include "moc_MeetingContextPopover.cpp"
