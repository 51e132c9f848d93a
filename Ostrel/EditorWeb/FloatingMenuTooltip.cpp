/*
 * Shows one line of text in a small window and paints it by hand. showText stores the text first,
 * then measures it through sizeHint, places it with frame and shows the window; paintEvent later
 * draws the same stored text. Measuring and painting share the window's font and the two paddings,
 * so they must change together.
 */
#include "Ostrel/EditorWeb/FloatingMenuTooltip.h"

#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>

namespace ostrel {

FloatingMenuTooltip::FloatingMenuTooltip()
    : PopupWindow(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint)
{
    setObjectName(QStringLiteral("ostrel.editor.menu-tooltip"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(Typography::font(kFontSize, QFont::Medium));
}

QSize FloatingMenuTooltip::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(m_text) + 2 * kPaddingX, metrics.height() + 2 * kPaddingY};
}

QRect FloatingMenuTooltip::frame(const QRect &control, const QSize &size, const QRect &panel, const QRect &area)
{
    const QRect inset = area.adjusted(4, 4, -4, -4);
    const int w = size.width();
    const int h = size.height();
    const double centred = control.x() + control.width() / 2.0 - w / 2.0;
    // The right limit is applied last, so a box wider than the inset area runs out on the left. In
    // an area 1000 wide from 0, a control at 980, 20 wide, with w 60 gives centred 960 and x 936.
    const int x = int(std::lround(std::min<double>(inset.x() + inset.width() - w, std::max<double>(inset.x(), centred))));
    const int above = panel.top() - 4 - h;
    // QRect::bottom is top plus height minus 1, hence the 1 before the gap of 4.
    const int y = above >= inset.top() ? above : panel.bottom() + 1 + 4;
    return {x, y, w, h};
}

void FloatingMenuTooltip::showText(const QString &text, const QRect &control, const QRect &panel, const QRect &area)
{
    m_text = text;
    setAccessibleName(text);
    setGeometry(frame(control, sizeHint(), panel, area));
    show();
    raise();
    // A window already shown at the same size would otherwise keep its old text.
    update();
}

void FloatingMenuTooltip::paintEvent(QPaintEvent *)
{
    const Appearance appearance = Environment::appearance(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, so the 1 wide border covers whole pixels.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    if (inOpaqueForm(this))
        shape.addRect(box);
    else
        shape.addRoundedRect(box, kRadius, kRadius);
    p.fillPath(shape, SystemColors::color(SystemColor::windowBackground, appearance));
    // The border is drawn inside the same shape.
    p.setPen(QPen(SystemColors::color(SystemColor::separator, appearance), 1));
    p.drawPath(shape);
    p.setPen(SystemColors::color(SystemColor::label, appearance));
    p.setFont(font());
    p.drawText(rect().adjusted(kPaddingX, kPaddingY, -kPaddingX, -kPaddingY), Qt::AlignCenter | Qt::TextSingleLine, m_text);
}

} // namespace ostrel

#include "moc_FloatingMenuTooltip.cpp"
