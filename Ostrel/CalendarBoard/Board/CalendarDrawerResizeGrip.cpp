/*
 * Turns pointer drags, arrow keys and accessibility actions into one panel width. Every such input
 * ends in choose(), which clamps, stores and emits widthChanged only for a real change, while
 * setWidth() stores the owner's value silently. A drag lives in two optionals: the press position,
 * set by a left press, and the starting width, set once the pointer has moved far enough; the
 * release clears both. The accessible object holds no width of its own and goes through the grip.
 */
#include "Ostrel/CalendarBoard/Board/CalendarDrawerResizeGrip.h"

#include "Ostrel/CalendarBoard/Board/CalendarDrawerGeometry.h"
#include "Ostrel/Design/DynamicColor.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/FocusRing.h"
#include "Ostrel/Design/SystemColors.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtGui/QAccessible>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAccessibleWidget>

namespace ostrel::calendar {

namespace {

// Adjustable for assistive technology: the width as its value, increase and decrease as actions.
class GripAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit GripAccessible(CalendarDrawerResizeGrip *grip) : QAccessibleWidget(grip, QAccessible::Slider) {}

    // The value interface is a second base class, so assistive technology reaches it only through
    // this cast; without it the slider would expose no value.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
    void doAction(const QString &name) override
    {
        if (name == increaseAction())
            grip()->step(1);
        else if (name == decreaseAction())
            grip()->step(-1);
    }
    // The grip's own width() hides QWidget::width(), so this reports the panel's width and not the
    // strip's 12 points.
    QVariant currentValue() const override { return grip()->width(); }
    // The explicit target overrides the direction, and choose() clamps it. A value that doesn't
    // convert to a number arrives as 0 and becomes the narrowest width, 360.
    void setCurrentValue(const QVariant &value) override { grip()->step(0, value.toDouble()); }
    QVariant maximumValue() const override { return kDrawerWidest; }
    QVariant minimumValue() const override { return kDrawerNarrowest; }
    QVariant minimumStepSize() const override { return CalendarDrawerResizeGrip::kStep; }

private:
    CalendarDrawerResizeGrip *grip() const { return static_cast<CalendarDrawerResizeGrip *>(widget()); }
};

// Qt asks installed factories by class name, so the text must match the qualified name of the
// class; null leaves other objects to other factories.
QAccessibleInterface *gripAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("ostrel::calendar::CalendarDrawerResizeGrip") && object->isWidgetType())
        return new GripAccessible(static_cast<CalendarDrawerResizeGrip *>(object));
    return nullptr;
}

} // namespace

CalendarDrawerResizeGrip::CalendarDrawerResizeGrip(QWidget *parent) : QWidget(parent)
{
    // The static initialiser runs once per process, so further grips don't install the factory
    // again.
    static const bool installed = (QAccessible::installFactory(gripAccessible), true);
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("calendar.drawer.resize"));
    setAccessibleName(Strings::App::resizeTaskDrawer());
    setFixedWidth(kWidth);
    setCursor(Qt::SizeHorCursor);
    setFocusPolicy(Qt::TabFocus);
}

void CalendarDrawerResizeGrip::setWidth(double width)
{
    m_width = clampDrawerWidth(width);
}

void CalendarDrawerResizeGrip::choose(double width)
{
    const double clamped = clampDrawerWidth(width);
    // Pulling on past a bound yields the same clamped width each time, so listeners hear of the
    // bound once.
    if (clamped == m_width)
        return;
    m_width = clamped;
    Q_EMIT widthChanged(m_width);
}

void CalendarDrawerResizeGrip::step(int direction, std::optional<double> to)
{
    choose(to.value_or(m_width + direction * kStep));
}

void CalendarDrawerResizeGrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(QRectF(0, 0, 1, height()), DynamicColor::system(SystemColor::separator).resolve(Environment::appearance(this)));
    // Reached with Tab, it shows where the arrow keys will act.
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        FocusRing::paint(painter, this, QRectF(rect()), 3);
    }
}

void CalendarDrawerResizeGrip::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void CalendarDrawerResizeGrip::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void CalendarDrawerResizeGrip::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Global coordinates, because the strip itself can move as the panel resizes, which would
    // distort a local distance.
    m_pressX = event->globalPosition().x();
    event->accept();
}

void CalendarDrawerResizeGrip::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressX)
        return QWidget::mouseMoveEvent(event);
    const double moved = event->globalPosition().x() - *m_pressX;
    // A drag begins past one point; its start is the width at that moment.
    if (!m_startWidth && std::abs(moved) < 1)
        return;
    if (!m_startWidth)
        m_startWidth = m_width;
    // Measured from the drag's start, not the last move: from 420, 30 points to the left gives
    // 450. Overshoot past a bound is therefore not lost, and the pointer must come back over it
    // before the width changes.
    choose(*m_startWidth - moved);
}

void CalendarDrawerResizeGrip::mouseReleaseEvent(QMouseEvent *event)
{
    // Both go together; a leftover starting width would make the next drag begin from an old width
    // and skip the one point threshold.
    m_pressX.reset();
    m_startWidth.reset();
    QWidget::mouseReleaseEvent(event);
}

void CalendarDrawerResizeGrip::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Left)
        step(1);
    else if (event->key() == Qt::Key_Right)
        step(-1);
    else
        QWidget::keyPressEvent(event);
}

} // namespace ostrel::calendar

#include "moc_CalendarDrawerResizeGrip.cpp"
