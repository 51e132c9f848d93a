#pragma once

// The named surfaces of the window (rail, sidebars, headers, content, fields, setting groups,
// cards), their untinted colours, the accent tint laid over them where a section identity is
// present, and the one fill every large background is painted with.

#include "Ostrel/Design/DynamicColor.h"
#include "Ostrel/Design/Environment.h"

#include <QtCore/QLineF>
#include <QtGui/QImage>

#include <array>
#include <optional>

class QPainter;
class QPainterPath;
class QWidget;

namespace ostrel {

enum class AppSurfaceRole { rail, navigationSidebar, sidebar, sidebarHeader, detailHeader, content, input, settingsGroup, search, meetingCard, actionItems };

namespace AppSurfaces {

QString name(AppSurfaceRole role);

// A curve through the knots 0, 0.45 and 1; the amount is clamped to 0...1 (NaN gives 0).
double tintCurveValue(const std::array<double, 3> &curve, double amount);

struct TintCurves {
    std::array<double, 3> accentLight, accentDark, blackLight, blackDark;
};
const TintCurves &curves(AppSurfaceRole role);

// The untinted colour of a role, and the one the accent tint is laid on (they differ for the rail).
DynamicColor neutralColor(AppSurfaceRole role);
DynamicColor tintBaseColor(AppSurfaceRole role);
// The role's colour blended toward the accent (built with the accent choice of the moment) and
// then toward black, by the curves at `amount`; the neutral colour in high contrast.
DynamicColor tintedSurfaceColor(AppSurfaceRole role, double amount);

// What the fill of a role shows: the sidebar header nothing; the frosted picture when it is
// switched on and the appearance asks neither for more contrast nor for less transparency;
// otherwise the rail and the sidebars one gradient laid over the whole window, and every other
// role its own colour (a diagonal gradient, flat without an identity).
enum class FillKind { clear, frosted, windowGradient, roleGradient };
FillKind fillKind(AppSurfaceRole role, bool frostedEnabled, const Appearance &appearance);

// The window a widget stands in, in the widget's coordinates: its whole rectangle, and the top of
// its content (below a main window's menu and tool bars; the frame's top elsewhere).
struct WindowGeometry {
    QRectF frame;
    double contentTop = 0;
};
std::optional<WindowGeometry> windowGeometry(const QWidget *widget);
// Where the window gradient runs: for the rail the window's diagonal, top-left to bottom-right;
// for the sidebars down the top 200 points of the content, constant above and below.
QLineF windowGradientLine(AppSurfaceRole role, const WindowGeometry &window);
// The window gradient of a role into `shape`: since every piece measures from the window, the
// rail and the sidebars drawn apart join into one gradient. Nothing without a window.
void paintWindowSurface(QPainter &painter, const QPainterPath &shape, const QWidget *widget, const Appearance &appearance,
                        AppSurfaceRole role, std::optional<AppColorIdentity> identity);

// The plain (not frosted) fill: a diagonal gradient with stops at 0, 0.45 and 1 (flat without an
// identity); the sidebar header is clear.
void paintPlainFill(QPainter &painter, const QPainterPath &shape, const Appearance &appearance, AppSurfaceRole role,
                    std::optional<AppColorIdentity> identity);
// The fill a widget stands on, as fillKind decides.
void paintFill(QPainter &painter, const QPainterPath &shape, const QWidget *widget, AppSurfaceRole role,
               std::optional<AppColorIdentity> identity, std::optional<AppSurfaceRole> frostedRole = std::nullopt);
// The content fill of the whole widget as a picture at its pixel ratio: painted whole, since the
// frosted picture is laid out over the device it paints on and a gradient drawn for a part rounds
// apart from the same gradient drawn whole.
QImage wholeContentFill(const QWidget *widget);

// A field's background: the input colour in a rounded rectangle of `cornerRadius`.
void paintInputSurface(QPainter &painter, const QRectF &rect, double cornerRadius, const Appearance &appearance);

} // namespace AppSurfaces
} // namespace ostrel
