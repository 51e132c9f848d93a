/*
 * Paints the step button in two looks and sizes it to match. The onboarding flag picks the font,
 * the size hint and the paint path, so the three have to change together, which setOnboarding sees
 * to. Both sizeHint and paintEvent read the widget's current font, so a font change there reaches
 * measuring and drawing alike. The hover flag is kept by event and read only while painting.
 */
#include "Ostrel/Import/GuidedImportActionButton.h"

#include "Ostrel/Design/AuthenticationButton.h"
#include "Ostrel/Design/ButtonStyles.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/FocusRing.h"
#include "Ostrel/Design/Typography.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace ostrel {

GuidedImportActionButton::GuidedImportActionButton(const QString &title, Kind kind, QWidget *parent)
    : SettingsButton(title, false, 0, parent), m_kind(kind)
{
    setPrimary(true);
    if (kind == Kind::primary)
        setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Medium)));
}

void GuidedImportActionButton::setOnboarding(bool onboarding)
{
    // The exchange stores the new value and hands back the old one, so a repeated call leaves the
    // font and layout untouched.
    if (std::exchange(m_onboarding, onboarding) == onboarding)
        return;
    // The sign-in button's label; else the primary's body text at medium weight.
    if (onboarding)
        setFont(Typography::font(13, QFont::Medium));
    else if (m_kind == Kind::primary)
        setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Medium)));
    else
        setFont(QFont()); // the inherited font, as a settings button has
    // Both width and height depend on the look, so the layout has to ask sizeHint again; a repaint
    // alone would keep the old size.
    updateGeometry();
    update();
}

bool GuidedImportActionButton::event(QEvent *event)
{
    // Only records the hover for the next paint. The event still goes on to the base class, which
    // has its own handling to do.
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
        m_pointerOver = event->type() == QEvent::HoverEnter;
        update();
    }
    return SettingsButton::event(event);
}

QSize GuidedImportActionButton::sizeHint() const
{
    const QFontMetrics fm(font());
    // The primary stands as an empty state's action does: 8 more points each side.
    const int pad = m_kind == Kind::primary ? 2 * (12 + 8) : 2 * 12;
    if (m_onboarding)
        return {fm.horizontalAdvance(text()) + 60, int(AuthenticationButtonStyle::Spec{}.minimumHeight)};
    // A title 100 wide asks for 140 by 30 as the primary and 124 by 30 as the secondary.
    return {fm.horizontalAdvance(text()) + pad, 30};
}

void GuidedImportActionButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = Environment::appearance(this);
    if (m_onboarding) {
        const AuthenticationButtonStyle style;
        // A window that is not visible yet counts as active here, so a first rendering before it
        // is shown does not take the inactive look.
        const auto interaction = AuthenticationButtonStyle::interaction(isEnabled(), isActiveWindow() || !window()->isVisible(), isDown(),
                                                                        m_pointerOver);
        const AuthenticationButtonStyle::Spec spec = style.spec(interaction, isDown(), m_pointerOver, appearance);
        AuthenticationButtonStyle::paintChrome(p, this, spec);
        p.setPen(spec.label);
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
        return;
    }
    // Inset by half a unit so that a border one unit wide falls inside the widget instead of being
    // cut at its edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    ButtonState state;
    state.enabled = isEnabled();
    state.pressed = isDown();
    state.hovered = m_pointerOver;
    state.appearance = appearance;
    state.windowInactive = !isActiveWindow();
    state.quietStateAction = m_kind == Kind::primary;
    ButtonSpec spec = ButtonStyles::appPrimary(AppPrimaryButtonStyle{false}, state);
    if (m_kind == Kind::primary)
        spec.cornerRadius = 8;
    const double radius = spec.cornerRadius;
    p.setPen(spec.border ? QPen(*spec.border, spec.borderWidth) : Qt::NoPen);
    p.setBrush(spec.fill);
    p.drawRoundedRect(r, radius, radius);
    // A second coat over the fill, without a pen so the border is not stroked twice.
    if (spec.darkening.alpha() > 0) {
        p.setBrush(spec.darkening);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(r, radius, radius);
    }
    QColor ink = spec.foreground.value_or(QColor(Qt::white));
    ink.setAlphaF(ink.alphaF() * spec.labelOpacity);
    p.setPen(ink);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
    if (hasFocus())
        FocusRing::paint(p, this, r, radius);
}

} // namespace ostrel

#include "moc_GuidedImportActionButton.cpp"
