/*
 * A push button that measures and paints its own label so that long text can wrap. The height
 * comes from laying out the text in the width left inside the padding, and painting uses the same
 * padding and flags. Colours, corner radius and label opacity are resolved on each paint from the
 * button's current state.
 */
#include "Ostrel/Meetings/MeetingDockSuggestion.h"

#include "Ostrel/Design/FocusRing.h"
#include "Ostrel/Design/ButtonStyles.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Typography.h"

#include <QtGui/QPainter>

#include <algorithm>

namespace ostrel {

namespace {
// Shared by measuring and painting: different flags could wrap the text into more lines than the
// height allows.
int suggestionFlags() { return int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap); }
} // namespace

MeetingDockSuggestion::MeetingDockSuggestion(const QString &text, QWidget *parent) : QPushButton(text, parent)
{
    setObjectName(QStringLiteral("meetings.dock.suggestion"));
    setFont(Typography::font(14));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int MeetingDockSuggestion::heightForWidth(int width) const
{
    // The rectangle is tall enough not to limit the wrapped text, and its width stays at least 1
    // when the padding uses up everything. At width 200 the text wraps in 176; a block 34 tall
    // then gives 34 + 12 = 46.
    const QRect text = fontMetrics().boundingRect(QRect(0, 0, std::max(1, width - 2 * kPadX), 100000), suggestionFlags(), this->text());
    return text.height() + 2 * kPadY;
}

QSize MeetingDockSuggestion::sizeHint() const
{
    // The extra pixel leaves the unwrapped text slightly more room than its measured advance.
    const int width = fontMetrics().horizontalAdvance(text()) + 2 * kPadX + 1;
    return QSize(width, heightForWidth(width));
}

QSize MeetingDockSuggestion::minimumSizeHint() const { return QSize(2 * kPadX, fontMetrics().height() + 2 * kPadY); }

void MeetingDockSuggestion::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    ButtonState state;
    state.enabled = isEnabled();
    state.pressed = isDown();
    state.hovered = underMouse();
    state.appearance = Environment::appearance(this);
    const ButtonSpec spec = ButtonStyles::inlineAction(InlineActionStyle{6, true}, state);
    p.setPen(Qt::NoPen);
    p.setBrush(spec.fill);
    p.drawRoundedRect(QRectF(rect()), spec.cornerRadius, spec.cornerRadius);
    QColor ink = ColorTokens::readableLinkColor().resolve(state.appearance);
    ink.setAlphaF(ink.alphaF() * spec.labelOpacity);
    p.setPen(ink);
    p.drawText(rect().adjusted(kPadX, kPadY, -kPadX, -kPadY), suggestionFlags(), text());
    FocusRing::paintIfFocused(p, this, QRectF(rect()), spec.cornerRadius);
}

} // namespace ostrel

#include "moc_MeetingDockSuggestion.cpp"
