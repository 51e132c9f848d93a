#include "Ostrel/Design/DynamicColor.h"

namespace ostrel {

DynamicColor DynamicColor::system(SystemColor name)
{
    return DynamicColor([name](const Appearance &a) { return SystemColors::color(name, a); });
}

DynamicColor DynamicColor::constant(QColor color)
{
    return DynamicColor([color](const Appearance &) { return color; });
}

DynamicColor DynamicColor::rgb(RGB24 value) { return constant(ColorMath::colorFromRGB24(value)); }

DynamicColor DynamicColor::appearanceHex(RGB24 dark, RGB24 light)
{
    return DynamicColor([dark, light](const Appearance &a) { return ColorMath::colorFromRGB24(a.dark ? dark : light); });
}

DynamicColor DynamicColor::withAlpha(double alpha) const
{
    Provider base = m_provider;
    return DynamicColor([base, alpha](const Appearance &a) {
        QColor c = base(a);
        c.setAlphaF(float(alpha));
        return c;
    });
}

DynamicColor DynamicColor::opacity(double factor) const
{
    Provider base = m_provider;
    return DynamicColor([base, factor](const Appearance &a) {
        QColor c = base(a);
        c.setAlphaF(float(c.alphaF() * factor));
        return c;
    });
}

DynamicColor DynamicColor::mixed(double fraction, const DynamicColor &other) const
{
    Provider base = m_provider;
    return DynamicColor([base, fraction, other](const Appearance &a) { return mixColors(base(a), fraction, other.resolve(a)); });
}

QColor mixColors(const QColor &a, double f, const QColor &b)
{
    const QColor x = a.toRgb(), y = b.toRgb();
    QColor out;
    out.setRgbF(float(x.redF() * (1 - f) + y.redF() * f), float(x.greenF() * (1 - f) + y.greenF() * f),
                float(x.blueF() * (1 - f) + y.blueF() * f), float(x.alphaF() * (1 - f) + y.alphaF() * f));
    return out;
}

QColor compositeOver(const QColor &color, const QColor &background)
{
    QColor c = mixColors(background, color.alphaF(), color);
    c.setAlphaF(1);
    return c;
}

} // namespace ostrel
