#include "Ostrel/Design/FieldChrome.h"

#include "Ostrel/Design/AppSurfaces.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/Typography.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QVBoxLayout>
#include <cmath>

namespace ostrel {

namespace FieldChrome {

std::pair<QColor, double> border(bool focused, bool hovered, bool enabled, const Appearance &a)
{
    const double rest = a.increasedContrast ? 2 : 1;
    if (enabled && focused)
        return {SystemAppearance::secondaryLabel().resolve(a), 2};
    if (enabled && hovered)
        return {SystemAppearance::outlineLabel().resolve(a), rest};
    return {SystemColors::color(SystemColor::separator, a), rest};
}

FieldChromeSpec spec(const FieldChromeInput &in)
{
    FieldChromeSpec s;
    s.surface = ColorTokens::raisedControlSurface().resolve(in.appearance);
    std::tie(s.outline, s.outlineWidth) = border(in.focused, in.hovered, in.enabled, in.appearance);
    s.cornerRadius = in.cornerRadius;
    const double vertical = in.verticalInset.value_or(in.controlSize == ControlSize::large ? 8 : 6);
    const double horizontal = in.horizontalInset.value_or(10);
    s.padding = QMarginsF(horizontal, vertical, horizontal, vertical);
    if (in.inheritedMinimumHeight)
        s.minimumHeight = std::max(*in.inheritedMinimumHeight, in.minimumHeight.value_or(0));
    else
        s.minimumHeight = in.minimumHeight;
    s.opacity = (in.enabled || in.inheritedDisabledOpacity) ? 1 : 0.45;
    s.contentDimmed = in.inheritedDisabledOpacity || !in.enabled;
    return s;
}

bool hoverOnEnter(bool enabled) { return enabled; }

void followHover(QWidget *widget, QEvent *event, bool &hovered)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
        hovered = hoverOnEnter(widget->isEnabled());
        widget->update();
        break;
    case QEvent::HoverLeave:
        hovered = false;
        widget->update();
        break;
    case QEvent::EnabledChange:
        widget->update();
        break;
    default:
        break;
    }
}

void paint(QPainter &painter, const QRectF &bounds, const FieldChromeSpec &spec, const Appearance &appearance)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(spec.opacity);
    AppSurfaces::paintInputSurface(painter, bounds, spec.cornerRadius, appearance);
    const double inset = spec.outlineWidth / 2;
    QPainterPath outline;
    outline.addRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), spec.cornerRadius - inset, spec.cornerRadius - inset);
    painter.strokePath(outline, QPen(spec.outline, spec.outlineWidth));
}

} // namespace FieldChrome

AppTextField::AppTextField(QWidget *parent) : QFrame(parent), m_edit(new QLineEdit(this))
{
    setAttribute(Qt::WA_Hover);
    Environment::markDimmingControl(this);
    m_edit->setFrame(false);
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_edit->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)));
    QPalette p = m_edit->palette();
    p.setColor(QPalette::Base, Qt::transparent);
    m_edit->setPalette(p);
    m_edit->setAutoFillBackground(false);
    m_edit->installEventFilter(this);
    setFocusProxy(m_edit);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, qOverload<>(&QWidget::update));
    relayout();
}

void AppTextField::setMinimumFieldHeight(std::optional<double> height)
{
    m_minimumHeight = height;
    relayout();
}

void AppTextField::setInheritsMinimumHeight(bool inherits)
{
    m_inheritsMinimumHeight = inherits;
    relayout();
}

void AppTextField::setShowsFocusOutline(bool shows)
{
    m_showsFocusOutline = shows;
    update();
}

void AppTextField::setHorizontalPadding(std::optional<double> padding)
{
    m_horizontalPadding = padding;
    relayout();
}

void AppTextField::setVerticalPadding(std::optional<double> padding)
{
    m_verticalPadding = padding;
    relayout();
}

void AppTextField::setControlSize(ControlSize size)
{
    m_controlSize = size;
    relayout();
}

void AppTextField::setTrailingWidget(QWidget *widget, double spacing)
{
    m_trailing = widget;
    m_trailingSpacing = spacing;
    // Set again to lay out anew (it was shown or hidden): a new parent would hide it.
    if (widget && widget->parentWidget() != this)
        widget->setParent(this);
    relayout();
}

void AppTextField::setLeadingMark(const QPixmap &mark, double side, double spacing)
{
    const bool moved = mark.isNull() != m_leadingMark.isNull() || side != m_leadingSide || spacing != m_leadingSpacing;
    m_leadingMark = mark;
    m_leadingSide = side;
    m_leadingSpacing = spacing;
    if (moved)
        relayout();
    update();
}

QRectF AppTextField::leadingMarkRect() const
{
    if (m_leadingMark.isNull())
        return {};
    const QRectF inner = QRectF(rect()).marginsRemoved(currentSpec().padding);
    return QRectF(inner.left(), std::round(inner.center().y() - m_leadingSide / 2.0), m_leadingSide, m_leadingSide);
}

FieldChromeSpec AppTextField::currentSpec() const
{
    FieldChromeInput in;
    in.focused = m_showsFocusOutline && m_edit->hasFocus();
    in.hovered = m_hovered;
    in.enabled = isEnabled();
    in.inheritedDisabledOpacity = Environment::inheritedDisabledOpacity(this);
    in.minimumHeight = m_minimumHeight;
    in.horizontalInset = m_horizontalPadding;
    in.verticalInset = m_verticalPadding;
    in.controlSize = m_controlSize;
    if (m_inheritsMinimumHeight)
        in.inheritedMinimumHeight = Environment::number(this, Environment::appFieldMinimumHeight);
    in.appearance = AppearanceMonitor::shared().current();
    return FieldChrome::spec(in);
}

QSize AppTextField::sizeHint() const
{
    const FieldChromeSpec s = currentSpec();
    // The text's own minimum height counts (a search row is at least 24 tall).
    const QSize edit = m_edit->sizeHint().expandedTo(m_edit->minimumSize());
    double width = edit.width() + s.padding.left() + s.padding.right();
    double height = edit.height() + s.padding.top() + s.padding.bottom();
    if (m_trailing && m_trailing->isVisibleTo(this)) {
        const QSize trailing = m_trailing->sizeHint().expandedTo(m_trailing->minimumSize());
        width += m_trailingSpacing + trailing.width();
        height = std::max(height, trailing.height() + s.padding.top() + s.padding.bottom());
    }
    if (!m_leadingMark.isNull())
        width += m_leadingSide + m_leadingSpacing;
    if (s.minimumHeight)
        height = std::max(height, *s.minimumHeight);
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

void AppTextField::relayout()
{
    const FieldChromeSpec s = currentSpec();
    const QRectF inner = QRectF(rect()).marginsRemoved(s.padding);
    const int h = std::max(m_edit->sizeHint().height(), m_edit->minimumHeight());
    double editWidth = inner.width();
    double editLeft = inner.left();
    if (!m_leadingMark.isNull()) {
        editLeft += m_leadingSide + m_leadingSpacing;
        editWidth = std::max(0.0, editWidth - m_leadingSide - m_leadingSpacing);
    }
    if (m_trailing && m_trailing->isVisibleTo(this)) {
        const QSize t = m_trailing->sizeHint().expandedTo(m_trailing->minimumSize()).boundedTo(m_trailing->maximumSize());
        m_trailing->setGeometry(int(inner.right() - t.width()), int(inner.center().y() - t.height() / 2.0), t.width(), t.height());
        editWidth = std::max(0.0, editWidth - t.width() - m_trailingSpacing);
    }
    m_edit->setGeometry(int(editLeft), int(inner.center().y() - h / 2.0), int(editWidth), h);
    updateGeometry();
}

bool AppTextField::event(QEvent *event)
{
    FieldChrome::followHover(this, event, m_hovered);
    if (event->type() == QEvent::Resize || event->type() == QEvent::ParentChange)
        relayout();
    return QFrame::event(event);
}

bool AppTextField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QFrame::eventFilter(watched, event);
}

void AppTextField::mousePressEvent(QMouseEvent *event)
{
    if (isEnabled()) {
        if (m_onFocus)
            m_onFocus();
        else
            m_edit->setFocus(Qt::MouseFocusReason);
    }
    QFrame::mousePressEvent(event);
}

void AppTextField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    FieldChrome::paint(painter, QRectF(rect()), currentSpec(), AppearanceMonitor::shared().current());
    if (!m_leadingMark.isNull())
        painter.drawPixmap(leadingMarkRect(), m_leadingMark, QRectF(QPointF(0, 0), m_leadingMark.size()));
}

AppTextEditorField::AppTextEditorField(QPlainTextEdit *editor, QWidget *parent) : QFrame(parent), m_editor(editor)
{
    setAttribute(Qt::WA_Hover);
    Environment::markDimmingControl(this);
    m_editor->setParent(this);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The chrome draws the surface: the editor and its scrolling viewport stay clear.
    QPalette p = m_editor->palette();
    p.setColor(QPalette::Base, Qt::transparent);
    m_editor->setPalette(p);
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->installEventFilter(this);
    setFocusProxy(m_editor);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->addWidget(m_editor);
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, qOverload<>(&QWidget::update));
    relayout();
}

void AppTextEditorField::setMinimumFieldHeight(std::optional<double> height)
{
    m_minimumHeight = height;
    relayout();
}

FieldChromeSpec AppTextEditorField::currentSpec() const
{
    FieldChromeInput in;
    in.focused = m_editor->hasFocus();
    in.hovered = m_hovered;
    in.enabled = isEnabled();
    in.inheritedDisabledOpacity = Environment::inheritedDisabledOpacity(this);
    in.minimumHeight = m_minimumHeight;
    in.appearance = AppearanceMonitor::shared().current();
    return FieldChrome::spec(in);
}

void AppTextEditorField::relayout()
{
    const FieldChromeSpec s = currentSpec();
    layout()->setContentsMargins(s.padding.toMargins());
    setMinimumHeight(s.minimumHeight ? int(std::ceil(*s.minimumHeight)) : 0);
}

bool AppTextEditorField::event(QEvent *event)
{
    FieldChrome::followHover(this, event, m_hovered);
    return QFrame::event(event);
}

bool AppTextEditorField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_editor && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QFrame::eventFilter(watched, event);
}

void AppTextEditorField::mousePressEvent(QMouseEvent *event)
{
    // A click on the padding focuses the text, as a click on the text does.
    if (isEnabled())
        m_editor->setFocus(Qt::MouseFocusReason);
    QFrame::mousePressEvent(event);
}

void AppTextEditorField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    FieldChrome::paint(painter, QRectF(rect()), currentSpec(), AppearanceMonitor::shared().current());
}

} // namespace ostrel


#include "moc_FieldChrome.cpp"
