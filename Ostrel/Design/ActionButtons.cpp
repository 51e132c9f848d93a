/*
 * Draws push buttons from a ButtonLook: currentState reads the widget and its environment,
 * currentSpec turns that state into measures and colours, and sizeHint and paintEvent both work
 * from the result. The spec is not cached, so a repaint picks up a new state by itself. Subclasses
 * change the label through labelColor, iconColor and paintLeading, and their size through
 * protected fields such as m_square. DetailActionButton adds a second step: what it keeps in
 * m_input goes through detailActionButtonSpec, and refresh pushes the outcome onto the widget.
 */
#include "Ostrel/Design/ActionButtons.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/ContrastIcon.h"
#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/FocusRing.h"
#include "Ostrel/Design/Icons.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtGui/QLinearGradient>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QApplication>
#include <cmath>

namespace ostrel {

namespace {
constexpr double kSpacing = 6;

// Rounded up to whole points: 13.5 gives 16.2 and so 17, 13 gives 15.6 and so 16.
double iconSide(double pointSize) { return std::ceil(pointSize * 1.2); }
} // namespace

StyledButton::StyledButton(QWidget *parent) : QAbstractButton(parent)
{
    // Makes Qt send the HoverEnter and HoverLeave events on which event() repaints.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::ArrowCursor);
    Environment::markDimmingControl(this);
    m_titleFont = Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal));
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, qOverload<>(&QWidget::update));
}

void StyledButton::setLook(const ButtonLook &look)
{
    m_look = look;
    updateGeometry();
    update();
}

void StyledButton::setDestructiveRole(bool destructive)
{
    m_destructive = destructive;
    update();
}

void StyledButton::setIconName(const QString &icon)
{
    m_icon = icon;
    updateGeometry();
    update();
}

// m_title is what gets measured and painted; setText keeps the base class's text in step. The hook
// runs after m_title is stored because DetailActionButton's refresh reads title() to choose
// between a square and a content width.
void StyledButton::setTitle(const QString &title)
{
    m_title = title;
    setText(title);
    titleChanged();
    updateGeometry();
    update();
}

ButtonState StyledButton::currentState() const
{
    ButtonState s;
    s.enabled = isEnabled();
    s.pressed = isDown();
    s.hovered = underMouse();
    // Counts as inactive only in a visible window that lacks activation; a window not yet shown,
    // the controlAlwaysActive flag and the offscreen platform each keep the active look.
    s.windowInactive = window() && window()->isVisible() && !window()->isActiveWindow() &&
                       !Environment::flag(this, Environment::controlAlwaysActive) &&
                       QApplication::platformName() != QStringLiteral("offscreen");
    s.inheritedDisabledOpacity = Environment::inheritedDisabledOpacity(this);
    s.headerPresented = Environment::flag(this, Environment::headerActionPresented);
    s.quietStateAction = Environment::flag(this, Environment::quietStateAction);
    s.destructiveRole = m_destructive;
    s.appearance = Environment::appearance(this);
    return s;
}

// The last branch takes HeaderActionStyle, the one alternative of ButtonLook not named above it,
// so a new alternative needs a branch of its own.
ButtonSpec StyledButton::currentSpec() const
{
    const ButtonState s = currentState();
    return std::visit(
        [&](const auto &look) -> ButtonSpec {
            using T = std::decay_t<decltype(look)>;
            if constexpr (std::is_same_v<T, InlineActionStyle>)
                return ButtonStyles::inlineAction(look, s);
            else if constexpr (std::is_same_v<T, SubtleSolidButtonStyle>)
                return ButtonStyles::subtleSolid(look, s);
            else if constexpr (std::is_same_v<T, AppPrimaryButtonStyle>)
                return ButtonStyles::appPrimary(look, s);
            else if constexpr (std::is_same_v<T, AppAlertButtonStyle>)
                return ButtonStyles::appAlert(look, s);
            else
                return ButtonStyles::headerAction(look, s);
        },
        m_look);
}

std::optional<QColor> StyledButton::labelColor(const ButtonSpec &spec) const
{
    if (spec.foreground)
        return spec.foreground;
    return SystemColors::color(SystemColor::label, Environment::appearance(this));
}

std::optional<QColor> StyledButton::iconColor(const ButtonSpec &spec) const { return labelColor(spec); }

void StyledButton::paintLeading(QPainter &painter, const QRectF &rect, const QColor &color)
{
    const int side = int(rect.width());
    ContrastIcon::draw(painter, rect.topLeft(), Icons::pixmap(m_icon, side, color, false, devicePixelRatioF()), this);
}

// A set m_square wins outright: title, padding and minimum sizes are then ignored.
QSize StyledButton::sizeHint() const
{
    const ButtonSpec spec = currentSpec();
    if (m_square)
        return QSize(int(std::ceil(*m_square)), int(std::ceil(*m_square)));
    const QFontMetricsF fm(m_titleFont);
    double width = 0;
    if (showsLeading())
        width += iconSide(m_iconPointSize);
    if (!m_title.isEmpty()) {
        if (width > 0)
            width += kSpacing;
        // The inset counts on both sides but only here: paintEvent centres the label, which splits
        // the extra width evenly. With a 17-point icon, a 50-point title and an inset of 9 this
        // makes 17 + 6 + 50 + 18 = 91 before the look's padding.
        width += fm.horizontalAdvance(m_title) + 2 * m_titleInset;
    }
    width += spec.padding.left() + spec.padding.right();
    width = std::max({width, m_minimumWidth, spec.minimumWidth});
    // Without a fixed height the taller of text and icon gets 12 points added, so a 17-point icon
    // beside 15-point text gives 29. The look's own minimum can still raise either result.
    double height = m_fixedHeight > 0 ? m_fixedHeight : std::max(fm.height(), iconSide(m_iconPointSize)) + 12;
    height = std::max({height, spec.minimumHeight, spec.padding.top() + spec.padding.bottom() + fm.height()});
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

bool StyledButton::event(QEvent *event)
{
    // These events change what currentState reads, so a repaint is enough; the event still goes on
    // to the base class.
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::EnabledChange:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        update();
        break;
    default:
        break;
    }
    return QAbstractButton::event(event);
}

// Auto-repeats are accepted without a click, so a held key presses once and its repeats don't
// travel on to a parent widget. After click() only the event is touched, not the button, whose
// click handlers may do anything.
bool clickOnReturn(QAbstractButton &button, QKeyEvent *event)
{
    const bool presses = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!presses || event->modifiers() != Qt::NoModifier || !button.isEnabled())
        return false;
    if (!event->isAutoRepeat())
        button.click();
    event->accept();
    return true;
}

RingOnlyButton::RingOnlyButton(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::TabFocus);
}

void RingOnlyButton::paintEvent(QPaintEvent *)
{
    if (!hasFocus())
        return;
    QPainter painter(this);
    FocusRing::paint(painter, this, QRectF(rect()), 6);
}

void RingOnlyButton::keyPressEvent(QKeyEvent *event)
{
    if (clickOnReturn(*this, event))
        return;
    QAbstractButton::keyPressEvent(event);
}

void StyledButton::keyPressEvent(QKeyEvent *event)
{
    if (clickOnReturn(*this, event))
        return;
    QAbstractButton::keyPressEvent(event);
}

// Leaves the painter at the look's opacity, so a caller sets its own before drawing the label. The
// darkening lies over the fill and under the border.
void StyledButton::paintChrome(QPainter &painter, const ButtonSpec &spec)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(spec.opacity);
    const QRectF bounds = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(bounds, spec.cornerRadius, spec.cornerRadius);
    painter.fillPath(shape, spec.fill);
    if (spec.darkening.alpha() > 0)
        painter.fillPath(shape, spec.darkening);
    if (spec.border && spec.borderWidth > 0) {
        // Stroked inside the edge.
        const double inset = spec.borderWidth / 2;
        // A stroke is centred on its path, so the path moves in by half the width: a border 1 wide
        // on radius 8 runs 0.5 inside the edge with radius 7.5. The radius is held at 0 when the
        // border is thicker than the corner allows.
        QPainterPath border;
        border.addRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), std::max(0.0, spec.cornerRadius - inset),
                              std::max(0.0, spec.cornerRadius - inset));
        painter.strokePath(border, QPen(*spec.border, spec.borderWidth));
    }
    if (hasFocus() && focusPolicy() != Qt::NoFocus) {
        painter.save();
        // The ring is drawn at full strength so that keyboard focus stays visible on a dimmed
        // button.
        painter.setOpacity(1);
        FocusRing::paint(painter, this, bounds, spec.cornerRadius);
        painter.restore();
    }
}

void StyledButton::paintEvent(QPaintEvent *)
{
    const ButtonSpec spec = currentSpec();
    QPainter painter(this);
    const QRectF bounds = QRectF(rect());
    paintChrome(painter, spec);

    // setOpacity replaces the value paintChrome left, hence the full product: a look at 0.5 with a
    // label at 0.8 draws its label at 0.4. The icon's own opacity is multiplied in below, inside
    // save and restore, so the title doesn't inherit it.
    painter.setOpacity(spec.opacity * spec.labelOpacity);
    const QRectF content = bounds.marginsRemoved(spec.padding);
    const QFontMetricsF fm(m_titleFont);
    const double side = iconSide(m_iconPointSize);
    double contentWidth = showsLeading() ? side : 0;
    if (!m_title.isEmpty())
        contentWidth += (contentWidth > 0 ? kSpacing : 0) + fm.horizontalAdvance(m_title);
    // Icon, gap and title are centred as one block: a 17-point icon and a 50-point title make 73,
    // which starts 13.5 in from the left of a content area 100 wide.
    double x = content.center().x() - contentWidth / 2;
    const QColor text = labelColor(spec).value_or(Qt::black);
    if (showsLeading()) {
        painter.save();
        painter.setOpacity(painter.opacity() * m_iconOpacity);
        paintLeading(painter, QRectF(x, content.center().y() - side / 2, side, side), iconColor(spec).value_or(text));
        painter.restore();
        x += side + kSpacing;
    }
    if (!m_title.isEmpty()) {
        painter.setFont(m_titleFont);
        painter.setPen(text);
        painter.drawText(QRectF(x, content.top(), content.right() - x, content.height()), Qt::AlignVCenter | Qt::AlignLeft,
                         fm.elidedText(m_title, Qt::ElideRight, content.right() - x + 1));
    }
}

// Works out the button's derived state from plain values, without a widget; the only outside
// source is the shared primary colour.
DetailActionButtonSpec detailActionButtonSpec(const DetailActionButtonInput &in)
{
    DetailActionButtonSpec spec;
    spec.active = in.inheritedEnabled && in.enabled && !in.busy;
    // The parent's state is left out on purpose of this flag, which goes to setEnabled. Qt already
    // disables children of a disabled parent; folding it in would mark the button itself disabled,
    // and it would stay so once the parent came back. `active` includes it, since that one only
    // picks colours.
    spec.buttonEnabled = in.enabled && !in.busy;
    spec.destructiveRole = in.tone == ActionTone::destructive;
    spec.headerPresented = in.isPresented;
    spec.showsSpinner = in.busy;
    const bool primaryStyle = in.style == HeaderActionStyle::primary || in.style == HeaderActionStyle::primaryHeader;
    spec.usesGradient = !in.busy && in.hasGradient && in.inheritedEnabled && in.enabled && in.appActive && !in.increasedContrast;
    // For the primary styles both colours stay empty, which makes labelColor and iconColor fall
    // back to the foreground the look supplies.
    if (!primaryStyle)
        spec.labelColor = actionToneColor(in.tone, false, spec.active);
    if (primaryStyle)
        spec.iconColor = std::nullopt;
    else if (in.style == HeaderActionStyle::appPrimary && in.tone == ActionTone::neutral && in.inheritedEnabled && in.enabled && !in.busy)
        spec.iconColor = AppPrimaryColor::shared().pairColor();
    else
        spec.iconColor = actionToneColor(in.tone, true, spec.active);
    spec.horizontalPadding = in.hasTitle ? in.titleInsetH : 0;
    if (in.expands)
        spec.maximumWidth = std::nullopt;
    else if (!in.hasTitle)
        spec.maximumWidth = 30;
    return spec;
}

// The spinner clock has to exist before refresh runs, as refresh calls setTurning on it.
DetailActionButton::DetailActionButton(const QString &icon, const QString &help, QWidget *parent) : StyledButton(parent)
{
    // A hidden busy button (such as a busy stand-in kept for later) wakes nobody.
    m_spinner = new SpinnerClock(this, [this] {
        // Steps through 0 to 11 and wraps, so 11 is followed by 0.
        m_phase = (m_phase + 1) % 12;
        update();
    });
    setIconName(icon);
    setToolTip(help);
    setAccessibleName(help);
    m_iconPointSize = 13.5;
    m_fixedHeight = 30;
    refresh();
}

// Setters that touch m_input end in refresh, because one input can alter enablement, size and
// colours together. The icon's opacity affects painting alone, so it only repaints.
void DetailActionButton::setTone(ActionTone tone) { m_input.tone = tone; refresh(); }
void DetailActionButton::setStyle(HeaderActionStyle style) { m_input.style = style; refresh(); }
void DetailActionButton::setBusy(bool busy) { m_input.busy = busy; refresh(); }
void DetailActionButton::setActionEnabled(bool enabled) { m_input.enabled = enabled; refresh(); }
void DetailActionButton::setPresented(bool presented) { m_input.isPresented = presented; refresh(); }
void DetailActionButton::setExpands(bool expands) { m_input.expands = expands; refresh(); }
void DetailActionButton::setIconGradient(bool gradient) { m_input.hasGradient = gradient; refresh(); }
void DetailActionButton::setIconOpacity(double opacity) { m_iconOpacity = opacity; update(); }
void DetailActionButton::setIconPointSize(double size) { m_iconPointSize = size; refresh(); }
void DetailActionButton::setTitleInset(double inset) { m_input.titleInsetH = inset; refresh(); }

// Fills a copy of m_input with the title, parent and environment values of the moment; those
// fields in m_input itself keep their defaults. The colour and paint methods call this again, so
// they follow a change that came without a refresh.
DetailActionButtonSpec DetailActionButton::spec() const
{
    DetailActionButtonInput in = m_input;
    in.hasTitle = !title().isEmpty();
    in.inheritedEnabled = !parentWidget() || parentWidget()->isEnabled();
    in.appActive = Environment::flag(this, Environment::appActive, true);
    in.increasedContrast = Environment::appearance(this).increasedContrast;
    return detailActionButtonSpec(in);
}

void DetailActionButton::useDrawerHeaderLook()
{
    setTone(ActionTone::neutral);
    setStyle(HeaderActionStyle::subtleSolid);
    setIconPointSize(13.5);
    setIconOpacity(1);
    setIconGradient(false);
    setTitleInset(9);
}

// Safe to call repeatedly, as it sets everything from m_input afresh. setEnabled may raise a
// change event in the middle, but changeEvent refreshes only for a new parent, so this doesn't
// recurse.
void DetailActionButton::refresh()
{
    const DetailActionButtonSpec s = spec();
    setLook(m_input.style);
    setDestructiveRole(s.destructiveRole);
    setEnabled(s.buttonEnabled);
    setProperty(Environment::headerActionPresented, s.headerPresented);
    m_titleInset = s.horizontalPadding;
    m_minimumWidth = s.minimumWidth;
    // Cleared first, so a button that gains a title or starts to expand returns to the
    // content-based width in sizeHint instead of keeping its old 30-point square.
    m_square.reset();
    if (title().isEmpty() && !m_input.expands)
        m_square = 30;
    setSizePolicy(m_input.expands ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_showsSpinner = s.showsSpinner;
    m_spinner->setTurning(m_showsSpinner);
    updateGeometry();
    update();
}

// A new parent can bring a different enabled state and environment, both of which spec() reads.
void DetailActionButton::changeEvent(QEvent *event)
{
    StyledButton::changeEvent(event);
    if (event->type() == QEvent::ParentChange)
        refresh();
}

std::optional<QColor> DetailActionButton::labelColor(const ButtonSpec &look) const
{
    const DetailActionButtonSpec s = spec();
    if (s.labelColor)
        return s.labelColor->resolve(Environment::appearance(this));
    return StyledButton::labelColor(look);
}

// Without a colour of its own the icon takes this class's labelColor, which in turn falls back to
// the look's foreground and then to the system label colour.
std::optional<QColor> DetailActionButton::iconColor(const ButtonSpec &look) const
{
    const DetailActionButtonSpec s = spec();
    if (s.iconColor)
        return s.iconColor->resolve(Environment::appearance(this));
    return labelColor(look);
}

void DetailActionButton::paintLeading(QPainter &painter, const QRectF &rect, const QColor &color)
{
    const DetailActionButtonSpec s = spec();
    // The spinner is centred in the icon's slot, 11.2 points within 17, so going busy doesn't
    // shift the title.
    if (s.showsSpinner) {
        // At 0.7 of the 16-point indicator, no grace.
        const double side = 16 * 0.7;
        DelayedProgressView::paintSpinner(painter, QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side),
                                          color, m_phase);
        return;
    }
    if (s.usesGradient) {
        const Appearance a = Environment::appearance(this);
        const std::vector<QColor> stops = ColorTokens::aiGradient(a.dark);
        // The icon serves as a stencil: SourceIn keeps its alpha and replaces its black with the
        // gradient. aiGradient has to supply at least three colours, as they are indexed
        // unchecked.
        QImage mask = Icons::pixmap(iconName(), int(rect.width()), Qt::black, false, devicePixelRatioF()).toImage();
        QPainter p(&mask);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        QLinearGradient gradient(QPointF(0, 0), QPointF(mask.width(), mask.height()));
        gradient.setColorAt(0, stops[0]);
        gradient.setColorAt(0.5, stops[1]);
        gradient.setColorAt(1, stops[2]);
        p.fillRect(mask.rect(), gradient);
        // Painting on the image has to end before the image is drawn elsewhere.
        p.end();
        painter.drawImage(rect, mask);
        return;
    }
    StyledButton::paintLeading(painter, rect, color);
}

RowActionButton::RowActionButton(const QString &icon, const QString &help, QWidget *parent) : StyledButton(parent)
{
    setIconName(icon);
    setToolTip(help);
    setAccessibleName(help);
    setLook(InlineActionStyle{6, true});
    m_iconPointSize = 13;
    // Fixes the size hint at 22 by 22, around an icon whose side comes to 16.
    m_square = 22;
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void RowActionButton::setTone(ActionTone tone)
{
    m_tone = tone;
    setDestructiveRole(tone == ActionTone::destructive);
    update();
}

void RowActionButton::setSide(double side)
{
    m_square = side;
    updateGeometry();
}

// Needs no new geometry, since m_square alone decides the size.
void RowActionButton::setIconPointSize(double size)
{
    m_iconPointSize = size;
    update();
}

// Ignores the look's foreground in favour of the tone. isEnabled() is false under a disabled
// parent too, so the inactive colour shows there as well.
std::optional<QColor> RowActionButton::iconColor(const ButtonSpec &) const
{
    return actionToneColor(m_tone, true, isEnabled()).resolve(Environment::appearance(this));
}

SearchClearButton::SearchClearButton(QWidget *parent)
    : RowActionButton(QStringLiteral("xmark"), Strings::TextLookup::localizedText("Clear search"), parent)
{
    setTone(ActionTone::neutral);
    setSide(24);
    setIconPointSize(12);
}

// The icon's size is worked back through iconSide(): for 16, 16 / 1.2 - 0.01 is about 13.323,
// which times 1.2 gives 15.988 and rounds up to 16. Without the 0.01 a rounding error just above
// 16 would give 17. With an inset of 4 the square is 24.
InlineIconButton::InlineIconButton(double iconSide, double inset, QWidget *parent) : StyledButton(parent)
{
    setLook(InlineActionStyle{6, true});
    // The point size whose drawn side is `iconSide`.
    m_iconPointSize = iconSide / 1.2 - 0.01;
    m_square = iconSide + 2 * inset;
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void InlineIconButton::setSymbol(const QString &icon, const QColor &tint)
{
    m_tint = tint;
    setIconName(icon);
    update();
}

// The optional is filled even when the tint was never set, so paintEvent doesn't fall back to the
// text colour here.
std::optional<QColor> InlineIconButton::iconColor(const ButtonSpec &) const
{
    return m_tint;
}

} // namespace ostrel

#include "moc_ActionButtons.cpp"
