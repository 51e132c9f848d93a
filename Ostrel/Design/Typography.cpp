/*
 * Turns text styles into fonts, and measures and draws text whose digits all take the same width.
 * A style, weight, role and contrast amount pass through contrastFont into a FontSpec, from which
 * font makes a QFont scaled to the primary screen. Fonts other than the monospaced ones take their
 * family from g_family, which installFonts may replace, so it belongs before the first font is
 * made. tabularAdvance and drawTabular share one way of splitting text and one cell width, which
 * keeps measured and drawn widths equal.
 */
#include "Ostrel/Design/Typography.h"

#include <QtCore/QDir>
#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <algorithm>
#include <cmath>

namespace ostrel::Typography {

namespace {
QString g_family = QStringLiteral("Inter");

// Digits of other scripts do not count and keep their own advance, unlike with QChar::isDigit.
bool asciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

double digitCell(const QFontMetricsF &metrics)
{
    double cell = 0;
    for (char d = '0'; d <= '9'; ++d)
        cell = std::max(cell, metrics.horizontalAdvance(QLatin1Char(d)));
    return cell;
}

// Calls `run(start, length, digits)` for each stretch of digits or of other characters.
template <typename Run>
void forEachRun(const QString &text, Run run)
{
    qsizetype start = 0;
    // The index runs one past the end so that the last run is reported too: "12:30" gives (0, 2,
    // digits), (2, 1, other) and (3, 2, digits). Empty text never enters the loop, so text[0] is
    // not read.
    for (qsizetype i = 1; i <= text.size(); ++i)
        if (i == text.size() || asciiDigit(text[i]) != asciiDigit(text[start])) {
            run(start, i - start, asciiDigit(text[start]));
            start = i;
        }
}

double pixelsPerPoint()
{
    // Design points map one-to-one onto logical pixels.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    // At 96 dpi the factor is 0.75: a design size of 13 becomes 9.75 typographic points, which is
    // 13 pixels again. A missing screen or a dpi of 0 counts as 96.
    return 72.0 / (dpi > 0 ? dpi : 96.0);
}
} // namespace

bool installFonts()
{
    // The system's font configuration normally lists these very files already; adding them again
    // makes Qt parse every file and reset its font database once per file, at each start.
    if (QFontDatabase::hasFamily(g_family) && QFontDatabase::styles(g_family).contains(QStringLiteral("Regular")))
        return true;
    bool regular = false;
    const QDir dir(QStringLiteral("/usr/share/fonts/opentype/inter"));
    for (const QString &name : {QStringLiteral("Inter-Regular.otf"), QStringLiteral("Inter-Medium.otf"),
                                QStringLiteral("Inter-SemiBold.otf"), QStringLiteral("Inter-Bold.otf"),
                                QStringLiteral("Inter-Light.otf"), QStringLiteral("Inter-ExtraBold.otf"),
                                QStringLiteral("Inter-Italic.otf"), QStringLiteral("Inter-BoldItalic.otf")}) {
        const int id = QFontDatabase::addApplicationFont(dir.filePath(name));
        // Only the regular face decides the result. Any other face that fails to load is passed
        // over.
        if (id >= 0 && name == QStringLiteral("Inter-Regular.otf")) {
            regular = true;
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            // Takes the name the font file registers, so later lookups match it even if it differs
            // from the default.
            if (!families.isEmpty())
                g_family = families.constFirst();
        }
    }
    return regular;
}

QString family() { return g_family; }

double pointSize(ContrastTextStyle style)
{
    switch (style) {
    case ContrastTextStyle::body: return 13;
    case ContrastTextStyle::rowTitle: return 14.5;
    case ContrastTextStyle::caption: return 11.5;
    case ContrastTextStyle::badge: return 10;
    case ContrastTextStyle::railCaption: return 11;
    case ContrastTextStyle::metadata: return 12;
    }
    return 13;
}

// Normal and any value without a name of its own, such as 450, come out as 400.
int numericWeight(QFont::Weight weight)
{
    switch (weight) {
    case QFont::Thin: return 100;
    case QFont::ExtraLight: return 200;
    case QFont::Light: return 300;
    case QFont::Medium: return 500;
    case QFont::DemiBold: return 600;
    case QFont::Bold: return 700;
    case QFont::ExtraBold: return 800;
    case QFont::Black: return 900;
    default: return 400;
    }
}

// The explicit role wins, then the inherited one, then the style's default. Caption, badge and
// metadata styles ignore the inherited role.
ContrastRole effectiveRole(ContrastTextStyle style, std::optional<ContrastRole> explicitRole, std::optional<ContrastRole> inherited)
{
    if (explicitRole)
        return *explicitRole;
    switch (style) {
    case ContrastTextStyle::body: return inherited.value_or(ContrastRole::control);
    case ContrastTextStyle::rowTitle:
    case ContrastTextStyle::railCaption: return inherited.value_or(ContrastRole::navigation);
    default: return ContrastRole::metadata;
    }
}

FontSpec contrastFont(ContrastTextStyle style, QFont::Weight weight, std::optional<ContrastRole> explicitRole,
                      std::optional<ContrastRole> inherited, double amount)
{
    FontSpec spec;
    spec.pointSize = pointSize(style);
    // The metadata style discards the caller's weight and starts from 400.
    const int w = style == ContrastTextStyle::metadata ? 400 : numericWeight(weight);
    spec.weight = w;
    const ContrastRole role = effectiveRole(style, explicitRole, inherited);
    // An amount that is no number, or no finite one, leaves the plain weight.
    if (std::isfinite(amount) && amount > 0 && role != ContrastRole::reading) {
        int step = 50;
        if (role == ContrastRole::metadata)
            step = 25;
        else if (role == ContrastRole::navigation)
            step = w < 600 ? 100 : 50;
        // The amount moves the weight part of the way to the target. A navigation text at 400 has
        // the target 500 and gets 450 for an amount of 0.5, while one at 600 has the target 650
        // and gets 625. A metadata role at 500 reaches 512.5, rounded to 513. Amounts above 1 act
        // as 1.
        const int target = std::min(w + step, 950);
        spec.weight = int(std::lround(w + std::clamp(amount, 0.0, 1.0) * (target - w)));
    }
    return spec;
}

QFont font(const FontSpec &spec)
{
    // A monospaced spec uses its size only, and its weight is not applied.
    if (spec.monospaced)
        return monospaced(spec.pointSize);
    QFont f(g_family);
    f.setPointSizeF(spec.pointSize * pixelsPerPoint());
    // QFont accepts weights from 1 to 1000, so a spec outside that range is pulled to the nearer
    // end.
    f.setWeight(QFont::Weight(std::clamp(spec.weight, 1, 1000)));
    return f;
}

QFont font(double pointSize, QFont::Weight weight)
{
    return font(FontSpec{pointSize, numericWeight(weight), false});
}

QFont monospaced(double pointSize)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSizeF(pointSize * pixelsPerPoint());
    return f;
}

// Each digit counts as a full cell, so "11" and "88" measure the same.
double tabularAdvance(const QString &text, const QFontMetricsF &metrics)
{
    const double cell = digitCell(metrics);
    double advance = 0;
    forEachRun(text, [&](qsizetype start, qsizetype length, bool digits) {
        advance += digits ? cell * double(length) : metrics.horizontalAdvance(text.mid(start, length));
    });
    return advance;
}

void drawTabular(QPainter &painter, const QPointF &baseline, const QString &text, const QFontMetricsF &metrics)
{
    const double cell = digitCell(metrics);
    double x = baseline.x();
    forEachRun(text, [&](qsizetype start, qsizetype length, bool digits) {
        // Other characters are drawn as one piece, which keeps the kerning and shaping within the
        // run.
        if (!digits) {
            const QString part = text.mid(start, length);
            painter.drawText(QPointF(x, baseline.y()), part);
            x += metrics.horizontalAdvance(part);
            return;
        }
        for (qsizetype i = start; i < start + length; ++i) {
            const double advance = metrics.horizontalAdvance(text[i]);
            // Half the spare width goes on each side: in a cell of 8, a digit 5 wide starts 1.5 to
            // the right of x. The step is then the full cell, whatever the digit.
            painter.drawText(QPointF(x + (cell - advance) / 2, baseline.y()), QString(text[i]));
            x += cell;
        }
    });
}

} // namespace ostrel::Typography
