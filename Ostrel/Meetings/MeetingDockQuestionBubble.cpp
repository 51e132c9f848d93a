#include "Ostrel/Meetings/MeetingDockQuestionBubble.h"

#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Meetings/MeetingQuestionDock.h"
#include "Ostrel/Meetings/MeetingQuoteCard.h"

#include <QtGui/QPainter>

namespace ostrel {

MeetingDockQuestionBubble::MeetingDockQuestionBubble(const QString &text, QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("meetings.dock.question"));
    setWordWrap(true);
    // Rich text only to space the lines; the question itself is escaped.
    setTextFormat(Qt::RichText);
    setText(MeetingQuoteCard::passageHtml(text, MeetingQuestionDock::kQuestionLineSpacing));
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFont(Typography::font(14, QFont::Medium));
    setContentsMargins(13, 10, 13, 10);
}

void MeetingDockQuestionBubble::paintEvent(QPaintEvent *event)
{
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = Environment::appearance(this);
        // In high contrast the raised surface is the window's own colour: an edge shows the bubble.
        if (appearance.highContrast)
            p.setPen(QPen(SystemColors::color(SystemColor::separator, appearance), 1));
        else
            p.setPen(Qt::NoPen);
        p.setBrush(SystemColors::color(SystemColor::controlBackground, appearance));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
    QLabel::paintEvent(event);
}

} // namespace ostrel

#include "moc_MeetingDockQuestionBubble.cpp"
