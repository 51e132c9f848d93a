#include "Ostrel/Design/ChipRemoveButton.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/ButtonStyles.h"
#include "Ostrel/Design/ContrastIcon.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/FocusRing.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemColors.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QWidget>
#include <utility>

namespace ostrel {

namespace {
// The cross in a 14-point frame; its glyph is the bold one of a 7.5-point font.
constexpr int kFrame = 14;
constexpr int kGlyph = 8;
constexpr double kGlyphOpacity = 0.85;
const InlineActionStyle kStyle{6, true};
} // namespace

ChipRemoveButton::ChipRemoveButton(const QString &help, QMargins insets, QWidget *parent) : QAbstractButton(parent), m_insets(insets)
{
    setToolTip(help);
    setAccessibleName(help);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // A stop of the Tab key, so the keyboard can remove a chip too; a click leaves the keyboard
    // in the field the chip belongs to.
    setFocusPolicy(Qt::TabFocus);
}

QSize ChipRemoveButton::sizeHint() const
{
    return QSize(kFrame + m_insets.left() + m_insets.right(), kFrame + m_insets.top() + m_insets.bottom());
}

void ChipRemoveButton::keyPressEvent(QKeyEvent *event)
{
    if (clickOnReturn(*this, event))
        return;
    QAbstractButton::keyPressEvent(event);
}

void ChipRemoveButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ButtonState state;
    state.enabled = isEnabled();
    state.pressed = isDown();
    state.hovered = underMouse();
    state.appearance = Environment::appearance(this);
    const ButtonSpec spec = ButtonStyles::inlineAction(kStyle, state);
    // The inline look's fill covers the padding too: the whole button is the hit area.
    const QRectF bounds(rect());
    QPainterPath shape;
    shape.addRoundedRect(bounds, spec.cornerRadius, spec.cornerRadius);
    painter.fillPath(shape, spec.fill);
    if (spec.border && spec.borderWidth > 0) {
        const double inset = spec.borderWidth / 2;
        painter.setPen(QPen(*spec.border, spec.borderWidth));
        painter.drawRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), spec.cornerRadius - inset, spec.cornerRadius - inset);
    }
    const QRectF frame(m_insets.left(), m_insets.top() + (height() - sizeHint().height()) / 2.0, kFrame, kFrame);
    const QColor ink = SystemColors::color(SystemColor::label, state.appearance);
    painter.setOpacity(kGlyphOpacity * spec.labelOpacity);
    const QPointF glyphAt(frame.center().x() - kGlyph / 2.0, frame.center().y() - kGlyph / 2.0);
    ContrastIcon::draw(painter, glyphAt, Icons::pixmap(QStringLiteral("xmark"), kGlyph, ink, true, devicePixelRatioF()), this);
    painter.setOpacity(1);
    FocusRing::paintIfFocused(painter, this, bounds.adjusted(1, 1, -1, -1), spec.cornerRadius);
}

InputFocusTarget::InputFocusTarget(QWidget *container, std::function<void()> focus) : QObject(container), m_focus(std::move(focus))
{
    container->installEventFilter(this);
}

bool InputFocusTarget::eventFilter(QObject *watched, QEvent *event)
{
    // A click of the primary button on the container itself: a right-click or a press that
    // slides off the area before release is no click.
    auto *widget = qobject_cast<QWidget *>(watched);
    if (widget && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (event->type() == QEvent::MouseButtonPress) {
            m_pressed = mouse->button() == Qt::LeftButton && mouse->buttons() == Qt::LeftButton;
        } else if (std::exchange(m_pressed, false) && mouse->button() == Qt::LeftButton
                   && widget->rect().contains(mouse->position().toPoint()) && widget->isEnabled() && m_focus) {
            m_focus();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ostrel

#include "moc_ChipRemoveButton.cpp"
