/*
 * Draws a push button that looks like an input field, with its value at the left and a symbol at
 * the right. Two specs are computed afresh from the current state: chromeSpec() supplies the
 * field's surface, padding and minimum height, inlineSpec() the hover and press fill, border and
 * dimming. The size hints and the text and symbol rectangles use the chrome's padding, so
 * measuring and painting agree. event() keeps the hover flag that both specs read.
 */
#include "Ostrel/Design/AppFieldButton.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/FocusRing.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

namespace ostrel {

AppFieldButton::AppFieldButton(const QString &symbol, QWidget *parent) : QPushButton(parent), m_symbol(symbol)
{
    // Makes Qt send the HoverEnter and HoverLeave events that event() relies on.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Colours are looked up while painting, so a repaint is enough to follow a change of
    // appearance.
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, qOverload<>(&QWidget::update));
}

FieldChromeSpec AppFieldButton::chromeSpec() const
{
    FieldChromeInput in;
    // The chrome is never told about focus; paintEvent() draws the focus ring itself.
    in.focused = false;
    in.hovered = m_hovered;
    in.enabled = isEnabled();
    // The inline style dims the whole field once; the chrome does not dim it again.
    in.inheritedDisabledOpacity = true;
    in.cornerRadius = kCornerRadius;
    in.inheritedMinimumHeight = Environment::number(this, Environment::appFieldMinimumHeight);
    in.appearance = Environment::appearance(this);
    return FieldChrome::spec(in);
}

ButtonSpec AppFieldButton::inlineSpec() const
{
    ButtonState state;
    state.enabled = isEnabled();
    state.pressed = isDown();
    state.hovered = m_hovered;
    state.windowInactive = !isActiveWindow();
    // Here the surrounding value is passed on, unlike the fixed true in chromeSpec(), because this
    // style is the one that does the dimming.
    state.inheritedDisabledOpacity = Environment::inheritedDisabledOpacity(this);
    state.appearance = Environment::appearance(this);
    return ButtonStyles::inlineAction(InlineActionStyle{kCornerRadius, true}, state);
}

QRect AppFieldButton::textRect() const
{
    const QMarginsF p = chromeSpec().padding;
    // With side padding of 10 and a width of 200 the text gets 200 - 20 - 11 - 4 = 165 and ends at
    // 175; the symbol starts at 179. A very narrow button gives zero width, not a negative one.
    return QRect(int(p.left()), 0, std::max(0, width() - int(p.left() + p.right()) - kSymbolSide - kSymbolSpacing), height());
}

QRect AppFieldButton::symbolRect() const
{
    const QMarginsF p = chromeSpec().padding;
    return QRect(width() - int(p.right()) - kSymbolSide, (height() - kSymbolSide) / 2, kSymbolSide, kSymbolSide);
}

QSize AppFieldButton::sizeHint() const
{
    const FieldChromeSpec s = chromeSpec();
    const QFontMetrics metrics(font());
    const double w = s.padding.left() + metrics.horizontalAdvance(text()) + kSymbolSpacing + kSymbolSide + s.padding.right();
    // The line is as tall as the font or the symbol, whichever is larger; an inherited minimum can
    // raise the total but not lower it.
    double h = s.padding.top() + std::max(metrics.height(), kSymbolSide) + s.padding.bottom();
    if (s.minimumHeight)
        h = std::max(h, *s.minimumHeight);
    return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

QSize AppFieldButton::minimumSizeHint() const
{
    const FieldChromeSpec s = chromeSpec();
    // No room is kept for the value, since it elides: side padding of 10 gives 10 + 10 + 4 + 11 =
    // 35.
    return QSize(int(s.padding.left() + s.padding.right()) + kSymbolSpacing + kSymbolSide, sizeHint().height());
}

bool AppFieldButton::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
        m_hovered = FieldChrome::hoverOnEnter(isEnabled());
        update();
        break;
    case QEvent::HoverLeave:
        m_hovered = false;
        update();
        break;
    case QEvent::EnabledChange:
        if (!isEnabled())
            m_hovered = false;
        update();
        break;
    default:
        break;
    }
    return QPushButton::event(event);
}

void AppFieldButton::paintEvent(QPaintEvent *)
{
    const Appearance a = Environment::appearance(this);
    const ButtonSpec inline_ = inlineSpec();
    FieldChromeSpec chrome = chromeSpec();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so the fill, border, text and symbol are dimmed alike.
    painter.setOpacity(inline_.labelOpacity * inline_.opacity);
    const QRectF bounds = QRectF(rect());
    // The inline style's hover and press fill, behind the field's surface.
    if (inline_.fill.alpha() > 0) {
        QPainterPath fill;
        fill.addRoundedRect(bounds, kCornerRadius, kCornerRadius);
        painter.fillPath(fill, inline_.fill);
    }
    // The chrome's own opacity is replaced by the painter's, so the surface works from the same
    // value as the text.
    chrome.opacity = painter.opacity();
    FieldChrome::paint(painter, bounds, chrome, a);
    if (inline_.border && inline_.borderWidth > 0) {
        // A stroke is centred on its path. Moving in by half its width, and reducing the radius as
        // much, keeps the outer edge on the button's bounds: a width of 1 gives an inset of 0.5
        // and a radius of 6.5.
        const double inset = inline_.borderWidth / 2;
        QPainterPath outline;
        outline.addRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), kCornerRadius - inset, kCornerRadius - inset);
        painter.strokePath(outline, QPen(*inline_.border, inline_.borderWidth));
    }
    painter.setPen(SystemColors::color(SystemColor::label, a));
    painter.setFont(font());
    const QRect textArea = textRect();
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font()).elidedText(text(), Qt::ElideRight, textArea.width()));
    const QColor ink = ContrastForeground::color(this, true);
    painter.drawPixmap(symbolRect(), Icons::pixmap(m_symbol, kSymbolSide, ink, false, devicePixelRatioF()));
    // Drawn last so that neither the surface nor the border covers the ring.
    FocusRing::paintIfFocused(painter, this, bounds, kCornerRadius);
}

} // namespace ostrel

#include "moc_AppFieldButton.cpp"
