#include "Ostrel/Design/ChipRemoveButton.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/FocusRing.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemAppearance.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QWidget>
#include <utility>

namespace ostrel {

namespace {
constexpr int kGlyph = 9;
}

ChipRemoveButton::ChipRemoveButton(const QString &help, QMargins insets, QWidget *parent) : QAbstractButton(parent), m_insets(insets)
{
    setToolTip(help);
    setAccessibleName(help);
    setCursor(Qt::PointingHandCursor);
    // A stop of the Tab key, so the keyboard can remove a chip too; a click leaves the keyboard
    // in the field the chip belongs to.
    setFocusPolicy(Qt::TabFocus);
}

QSize ChipRemoveButton::sizeHint() const
{
    return QSize(kGlyph + m_insets.left() + m_insets.right(), kGlyph + m_insets.top() + m_insets.bottom());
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
    const Appearance appearance = Environment::appearance(this);
    QColor color = SystemAppearance::secondaryTextColor().resolve(appearance);
    if (isDown() || underMouse())
        color = SystemColors::color(SystemColor::label, appearance);
    const QRect glyph(m_insets.left(), (height() - kGlyph) / 2, kGlyph, kGlyph);
    Icons::symbolIcon(QStringLiteral("xmark"), color).paint(&painter, glyph);
    FocusRing::paintIfFocused(painter, this, QRectF(rect()).adjusted(1, 1, -1, -1), 6);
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
