#include "Ostrel/Design/ChipRemoveButton.h"

#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemAppearance.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

namespace ostrel {

namespace {
constexpr int kGlyph = 9;
}

ChipRemoveButton::ChipRemoveButton(const QString &help, QMargins insets, QWidget *parent) : QAbstractButton(parent), m_insets(insets)
{
    setToolTip(help);
    setAccessibleName(help);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

QSize ChipRemoveButton::sizeHint() const
{
    return QSize(kGlyph + m_insets.left() + m_insets.right(), kGlyph + m_insets.top() + m_insets.bottom());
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
}

InputFocusTarget::InputFocusTarget(QWidget *container, std::function<void()> focus) : QObject(container), m_focus(std::move(focus))
{
    container->installEventFilter(this);
}

bool InputFocusTarget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->isEnabled() && m_focus)
            m_focus();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ostrel

#include "moc_ChipRemoveButton.cpp"
