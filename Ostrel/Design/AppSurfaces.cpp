/*
 * Decides how a region's background is filled and with which colours. paintFill is the main entry:
 * fillKind chooses from the role, the frosted setting and the appearance, and the work then goes
 * to the frosted picture, a gradient laid over the window, or one laid over the shape. Both
 * gradients take their stops from neutralColor when there is no identity and from
 * tintedSurfaceColor when there is one; only the identity's presence counts for them, not its
 * value. The accent comes from the shared AppPrimaryColor.
 */
#include "Ostrel/Design/AppSurfaces.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/FrostedSurface.h"
#include "Ostrel/Design/SystemColors.h"

#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QWidget>

#include <cmath>

namespace ostrel::AppSurfaces {

namespace {

using R = AppSurfaceRole;

QColor sys(SystemColor c, const Appearance &a) { return SystemColors::color(c, a); }

// Mixes each channel, alpha included, in a straight line: 0 gives `from`, 1 gives `to`. The share
// is not clamped, so callers keep it between 0 and 1.
QColor blended(const QColor &from, const QColor &to, double f)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * f), float(from.greenF() + (to.greenF() - from.greenF()) * f),
                            float(from.blueF() + (to.blueF() - from.blueF()) * f),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * f));
}

QColor opaque(QColor c)
{
    c = c.toRgb();
    c.setAlphaF(1);
    return c;
}

// The mix share depends on the appearance: a settings group moves 0.03 toward the label in light
// and 0.045 in dark. High contrast skips the mix and takes the given system colour as it is.
DynamicColor towardLabel(double light, double dark, SystemColor highContrast)
{
    return DynamicColor([=](const Appearance &a) {
        if (a.highContrast)
            return sys(highContrast, a);
        return blended(sys(SystemColor::textBackground, a), sys(SystemColor::label, a), a.dark ? dark : light).toRgb();
    });
}

} // namespace

QString name(AppSurfaceRole role)
{
    // Indexed by the role's number, so the order must match the enum's, and a new role needs its
    // entry here.
    static const char *names[] = {"rail", "navigationSidebar", "sidebar", "sidebarHeader", "detailHeader", "content",
                                  "input", "settingsGroup", "search", "meetingCard", "actionItems"};
    return QString::fromLatin1(names[int(role)]);
}

double tintCurveValue(const std::array<double, 3> &curve, double amount)
{
    // NaN is caught first because clamp would let it through. Example: for the curve 0.07, 0.05,
    // 0.04 an amount of 0.225 is halfway through the first segment and gives 0.06; 0.725 is
    // halfway through the second and gives 0.045.
    const double a = std::isnan(amount) ? 0 : std::clamp(amount, 0.0, 1.0);
    static constexpr double knots[] = {0, 0.45, 1};
    const int segment = a > 0.45 ? 1 : 0;
    const double t = (a - knots[segment]) / (knots[segment + 1] - knots[segment]);
    return curve[std::size_t(segment)] + (curve[std::size_t(segment) + 1] - curve[std::size_t(segment)]) * t;
}

const TintCurves &curves(AppSurfaceRole role)
{
    static const TintCurves rail{{0.07, 0.05, 0.04}, {0.1, 0.08, 0.06}, {0.035, 0.035, 0.035}, {0.18, 0.18, 0.18}};
    static const TintCurves navigation{{0.025, 0.004, 0.012}, {0.025, 0.004, 0.012}, {0, 0, 0}, {0, 0, 0}};
    static const TintCurves sidebar{{0.012, 0.002, 0.006}, {0.012, 0.002, 0.006}, {0, 0, 0}, {0, 0, 0}};
    // Each curve is level, so a tinted input has the same colour at every amount and its gradient
    // comes out flat.
    static const TintCurves input{{0.06, 0.06, 0.06}, {0.14, 0.14, 0.14}, {0, 0, 0}, {0, 0, 0}};
    static const TintCurves page{{0.025, 0.012, 0}, {0.045, 0.02, 0.005}, {0, 0, 0}, {0, 0, 0}};
    switch (role) {
    case R::rail: return rail;
    case R::navigationSidebar: return navigation;
    case R::sidebar:
    case R::sidebarHeader: return sidebar;
    case R::input: return input;
    default: return page;
    }
}

DynamicColor neutralColor(AppSurfaceRole role)
{
    switch (role) {
    case R::rail: return ColorTokens::railSurface();
    case R::navigationSidebar:
    case R::sidebar:
    case R::sidebarHeader: return ColorTokens::sidebarSurface();
    case R::detailHeader:
    case R::content:
    case R::search: return DynamicColor::system(SystemColor::textBackground);
    case R::input: return DynamicColor::system(SystemColor::controlBackground);
    case R::settingsGroup: return towardLabel(0.03, 0.045, SystemColor::controlBackground);
    case R::actionItems:
        // No high-contrast form of its own.
        return DynamicColor([](const Appearance &a) {
            return opaque(blended(sys(SystemColor::textBackground, a), sys(SystemColor::label, a), a.dark ? 0.06 : 0.04));
        });
    case R::meetingCard:
        // The text background a touch toward the label, then a breath of the raw accent (not in
        // high contrast), opaque at each step.
        return DynamicColor([](const Appearance &a) {
            const QColor card = opaque(blended(sys(SystemColor::textBackground, a), sys(SystemColor::label, a), 0.05));
            if (a.highContrast)
                return card;
            // The selection is read when the colour is resolved, so a card colour that is kept
            // follows a later change of accent, unlike tintedSurfaceColor, which reads it when
            // called.
            const auto pair = AppPrimaryColor::pair(AppPrimaryColor::shared().selection());
            return opaque(blended(card, ColorMath::colorFromRGB24(a.dark ? pair.dark : pair.light), 0.06));
        });
    }
    return DynamicColor::system(SystemColor::textBackground);
}

DynamicColor tintBaseColor(AppSurfaceRole role)
{
    // A tinted rail starts from the sidebar's surface; the rail's own neutral colour is used when
    // it is untinted or in high contrast.
    return role == R::rail ? ColorTokens::sidebarSurface() : neutralColor(role);
}

DynamicColor tintedSurfaceColor(AppSurfaceRole role, double amount)
{
    const DynamicColor base = tintBaseColor(role);
    const DynamicColor neutral = neutralColor(role);
    const auto pair = AppPrimaryColor::pair(AppPrimaryColor::shared().selection());
    const TintCurves c = curves(role);
    return DynamicColor([=](const Appearance &a) {
        // The amount plays no part in high contrast, so a gradient built from these colours
        // becomes one flat neutral fill.
        if (a.highContrast)
            return neutral.resolve(a);
        const QColor b = base.resolve(a);
        const QColor accent = ColorMath::colorFromRGB24(a.dark ? pair.dark : pair.light);
        // The accent goes in first and black is laid over the result, so black darkens the accent
        // too. Example: a channel of 1.0 with an accent of 0.5 at share 0.1 becomes 0.95, and
        // black at share 0.18 then makes it 0.779.
        const QColor tinted = blended(b, accent, tintCurveValue(a.dark ? c.accentDark : c.accentLight, amount));
        return blended(tinted, QColor(0, 0, 0, 255), tintCurveValue(a.dark ? c.blackDark : c.blackLight, amount)).toRgb();
    });
}

void paintPlainFill(QPainter &painter, const QPainterPath &shape, const Appearance &appearance, AppSurfaceRole role,
                    std::optional<AppColorIdentity> identity)
{
    if (role == R::sidebarHeader)
        return;
    const QRectF bounds = shape.boundingRect();
    if (!identity) {
        painter.fillPath(shape, neutralColor(role).resolve(appearance));
        return;
    }
    // Runs corner to corner of the shape itself, so two neighbouring regions each show the whole
    // gradient. The stops sit on the knots of tintCurveValue and have to move with them.
    QLinearGradient gradient(bounds.topLeft(), bounds.bottomRight());
    for (double stop : {0.0, 0.45, 1.0})
        gradient.setColorAt(stop, tintedSurfaceColor(role, stop).resolve(appearance));
    painter.fillPath(shape, gradient);
}

FillKind fillKind(AppSurfaceRole role, bool frostedEnabled, const Appearance &appearance)
{
    // Tested before the frosted case, so a sidebar header stays unpainted under every setting and
    // shows what lies beneath it.
    if (role == R::sidebarHeader)
        return FillKind::clear;
    if (frostedEnabled && !appearance.reduceTransparency && !appearance.increasedContrast && !appearance.highContrast)
        return FillKind::frosted;
    if (role == R::rail || role == R::navigationSidebar || role == R::sidebar)
        return FillKind::windowGradient;
    return FillKind::roleGradient;
}

std::optional<WindowGeometry> windowGeometry(const QWidget *widget)
{
    if (!widget)
        return std::nullopt;
    const QWidget *window = widget->window();
    WindowGeometry geometry;
    // The window's rectangle in the widget's own coordinates. A widget at (220, 52) in its window
    // gets a frame starting at (-220, -52); with the central widget at y 52, contentTop is -52 +
    // 52 = 0.
    geometry.frame = QRectF(QPointF(widget->mapFrom(window, QPoint(0, 0))), QSizeF(window->size()));
    geometry.contentTop = geometry.frame.top();
    if (const auto *main = qobject_cast<const QMainWindow *>(window); main && main->centralWidget())
        geometry.contentTop += main->centralWidget()->mapTo(window, QPoint(0, 0)).y();
    return geometry;
}

QLineF windowGradientLine(AppSurfaceRole role, const WindowGeometry &window)
{
    // Sidebars fade straight down over the first 200 units below the content's top, with the
    // middle stop 90 down. Other roles run along the window's diagonal.
    if (role == R::navigationSidebar || role == R::sidebar)
        return QLineF(window.frame.left(), window.contentTop, window.frame.left(), window.contentTop + 200);
    return QLineF(window.frame.topLeft(), window.frame.bottomRight());
}

void paintWindowSurface(QPainter &painter, const QPainterPath &shape, const QWidget *widget, const Appearance &appearance,
                        AppSurfaceRole role, std::optional<AppColorIdentity> identity)
{
    const auto window = windowGeometry(widget);
    if (!window)
        return;
    // The line is fixed to the window, not the shape, so separate regions of one role continue a
    // single gradient.
    const QLineF line = windowGradientLine(role, *window);
    // Padded: constant before the start and after the end.
    QLinearGradient gradient(line.p1(), line.p2());
    for (double stop : {0.0, 0.45, 1.0})
        gradient.setColorAt(stop, (identity ? tintedSurfaceColor(role, stop) : neutralColor(role)).resolve(appearance));
    painter.fillPath(shape, gradient);
}

void paintFill(QPainter &painter, const QPainterPath &shape, const QWidget *widget, AppSurfaceRole role,
               std::optional<AppColorIdentity> identity, std::optional<AppSurfaceRole> frostedRole)
{
    const Appearance appearance = Environment::appearance(widget);
    switch (fillKind(role, FrostedSettings::shared().selection().enabled, appearance)) {
    case FillKind::clear: return;
    case FillKind::frosted:
        // If no picture could be painted, the plain fill below takes over, for rails and sidebars
        // too, and it uses `role`; frostedRole matters only to the picture.
        if (FrostedSurface::paint(painter, shape, widget, frostedRole.value_or(role), appearance))
            return;
        break;
    case FillKind::windowGradient: paintWindowSurface(painter, shape, widget, appearance, role, identity); return;
    case FillKind::roleGradient: break;
    }
    paintPlainFill(painter, shape, appearance, role, identity);
}

QImage wholeContentFill(const QWidget *widget)
{
    const qreal ratio = widget->devicePixelRatioF();
    // Sized in device pixels: a 300 by 200 widget at ratio 2 gives 600 by 400. Setting the ratio
    // before the painter starts lets the painting below use the widget's own coordinates.
    QImage whole((QSizeF(widget->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    whole.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels, and the fill is blended over them.
    whole.fill(Qt::transparent);
    QPainter painter(&whole);
    QPainterPath shape;
    shape.addRect(QRectF(widget->rect()));
    paintFill(painter, shape, widget, AppSurfaceRole::content, Environment::colorIdentity(widget));
    return whole;
}

void paintInputSurface(QPainter &painter, const QRectF &rect, double cornerRadius, const Appearance &appearance)
{
    // Save and restore keep the antialiasing hint from leaking into the caller's later painting.
    // The colour is the raised control surface, not the input role's fill, so no identity tint is
    // applied here.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.setFillRule(Qt::WindingFill);
    shape.addRoundedRect(rect, cornerRadius, cornerRadius);
    painter.fillPath(shape, ColorTokens::raisedControlSurface().resolve(appearance));
    painter.restore();
}

} // namespace ostrel::AppSurfaces
