/*
 * Draws a quote chip as a text button and adds plain Return to the keys its base class already
 * handles. Measuring and painting share one padding(), so the room reserved around the text is the
 * room the paint removes again. Colours are resolved from the accent while painting, so a repaint
 * is enough to follow a new accent or appearance.
 */
#include "Ostrel/Meetings/MeetingQuotePill.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace ostrel {

MeetingQuotePill::MeetingQuotePill(const QString &label, bool decorated, QWidget *parent)
    : QAbstractButton(parent), m_decorated(decorated)
{
    setObjectName(QStringLiteral("meetings.dock.quote"));
    setText(label);
    setAccessibleName(label);
    setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QMargins MeetingQuotePill::padding() const
{
    return m_decorated ? QMargins(7, 5, 7, 5) : QMargins();
}

QColor MeetingQuotePill::fillColor() const
{
    if (!m_decorated)
        return Qt::transparent;
    return AppPrimaryColor::shared().accentColor().withAlpha(kFillOpacity).resolve(Environment::appearance(this));
}

QSize MeetingQuotePill::sizeHint() const
{
    const QFontMetrics metrics(font());
    const QMargins pad = padding();
    // A decorated text 100 wide and 14 high gives 100 + 7 + 7 + 1 = 115 by 14 + 5 + 5 = 24.
    return QSize(metrics.horizontalAdvance(text()) + pad.left() + pad.right() + 1, metrics.height() + pad.top() + pad.bottom());
}

void MeetingQuotePill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = Environment::appearance(this);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    p.fillPath(shape, fillColor());
    // Pressing lays the same 8 percent tint over the first, so an opaque accent then covers 1 -
    // 0.92 * 0.92, about 15 percent.
    if (isDown() && m_decorated)
        p.fillPath(shape, AppPrimaryColor::shared().accentColor().withAlpha(kFillOpacity).resolve(appearance));
    p.setFont(font());
    p.setPen(SystemColors::color(SystemColor::label, appearance));
    p.drawText(rect().marginsRemoved(padding()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    // Reached only by Tab, so a ring means the keyboard is here.
    if (hasFocus()) {
        QPen ring(AppPrimaryColor::shared().accentColor().resolve(appearance), 2);
        p.setPen(ring);
        p.setBrush(Qt::NoBrush);
        // The 2-point pen is centred on its path, so the inset of 1 keeps the whole ring inside
        // the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kCornerRadius - 1, kCornerRadius - 1);
    }
}

void MeetingQuotePill::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace ostrel

#include "moc_MeetingQuotePill.cpp"
