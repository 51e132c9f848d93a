/*
 * Shows one quoted transcript passage with a footer that follows the state of the quote behind it.
 * A caller hands over a shared MeetingQuote through present, which subscribes to its change signal
 * and draws at once; each later change runs render again. The card decides nothing itself: header,
 * passage, footer and visibility are read from the quote on every render, and the two buttons pass
 * clicks back to it.
 */
#include "Ostrel/Meetings/MeetingQuoteCard.h"

#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Design/LineSpacedText.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/Spacing.h"
#include "Ostrel/Design/Typography.h"

#include "OstrelKit/Meetings/MeetingQuote.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

namespace {

// The English wording doubles as the lookup key, so editing a literal passed here also changes
// which translation is looked up.
QString cardText(const char *key)
{
    return Strings::TextLookup::localizedText(key);
}

} // namespace

QString MeetingQuoteCard::passageHtml(const QString &text, int lineSpacing)
{
    // Line breaks and runs of spaces stay as the transcript has them, lines `lineSpacing` apart.
    return lineSpacedText(text, lineSpacing);
}

MeetingQuoteCard::MeetingQuoteCard(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("meetings.dock.quote-card"));
    setFrameShape(QFrame::StyledPanel);
    // With the width fixed, the wrapping labels break at a known width and a longer passage makes
    // the card taller.
    setFixedWidth(320);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(Spacing::large, Spacing::large, Spacing::large, Spacing::large);
    v->setSpacing(10);
    m_header = new QLabel(this);
    m_header->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium)));
    v->addWidget(m_header);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("meetings.dock.quote-card.text"));
    m_text->setWordWrap(true);
    // Rich text only to space the lines; the quote itself is always escaped.
    m_text->setTextFormat(Qt::RichText);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)));
    v->addWidget(m_text);
    m_jump = new QPushButton(cardText("Transcript"), this);
    m_jump->setObjectName(QStringLiteral("meetings.dock.quote-card.jump"));
    m_jump->setFlat(true);
    // Reads m_quote at click time, so this one connection serves whichever quote is presented
    // later.
    connect(m_jump, &QPushButton::clicked, this, [this] {
        if (m_quote)
            m_quote->jump();
    });
    v->addWidget(m_jump, 0, Qt::AlignLeft);
    // The wait shows only when it lasts past a quarter second.
    m_waiting = new DelayedProgressView(std::chrono::milliseconds(250), false, this);
    m_waiting->setObjectName(QStringLiteral("meetings.dock.quote-card.waiting"));
    m_waiting->hide();
    v->addWidget(m_waiting, 0, Qt::AlignLeft);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("meetings.dock.quote-card.message"));
    m_message->setWordWrap(true);
    m_message->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
    v->addWidget(m_message);
    m_retry = new QuietActionButton(cardText("Try again"), std::nullopt, ActionTone::neutral, this);
    m_retry->setObjectName(QStringLiteral("meetings.dock.quote-card.retry"));
    connect(m_retry, &QAbstractButton::clicked, this, [this] {
        if (m_quote)
            m_quote->retry();
    });
    v->addWidget(m_retry, 0, Qt::AlignLeft);
    // An explicit hide keeps the card out of sight when its parent is shown, until render finds a
    // showing quote.
    hide();
}

void MeetingQuoteCard::present(std::shared_ptr<MeetingQuote> quote)
{
    // The previous quote may live on with other owners; without this its changes would still
    // redraw the card.
    disconnect(m_changed);
    // Sharing ownership keeps the quote alive while the card refers to it. Null is accepted and
    // makes render hide the card.
    m_quote = std::move(quote);
    if (m_quote)
        m_changed = connect(m_quote.get(), &MeetingQuote::changed, this, &MeetingQuoteCard::render);
    render();
}

void MeetingQuoteCard::render()
{
    if (!m_quote || !m_quote->showing()) {
        hide();
        return;
    }
    m_header->setText(m_quote->headerText());
    m_text->setText(passageHtml(m_quote->quote().text));
    // One footer value drives all four widgets, so stale ones disappear on each pass. For example,
    // going from resolving to failed hides the wait and shows the message together with the retry
    // button.
    const MeetingQuote::Footer footer = m_quote->footer();
    m_jump->setVisible(footer == MeetingQuote::Footer::jump);
    m_retry->setVisible(footer == MeetingQuote::Footer::failed);
    m_message->setVisible(footer == MeetingQuote::Footer::failed || footer == MeetingQuote::Footer::changed);
    // For other footers the old wording stays in the label, which is hidden by then.
    if (footer == MeetingQuote::Footer::failed)
        m_message->setText(cardText("Couldn't get an answer. Your question is kept here. Check your connection and try again."));
    else if (footer == MeetingQuote::Footer::changed)
        m_message->setText(cardText("The transcript has changed since this answer. Ask again for current sources."));
    m_waiting->setVisible(footer == MeetingQuote::Footer::resolving);
    show();
    raise();
}

} // namespace ostrel

#include "moc_MeetingQuoteCard.cpp"
