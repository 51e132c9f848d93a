#pragma once

#include "Ostrel/Design/SystemColors.h"

#include <QtGui/QColor>
#include <functional>

namespace ostrel {

// A colour computed for the appearance it is drawn under. Tokens are cheap values holding a
// provider; nothing is cached per appearance.
class DynamicColor {
public:
    using Provider = std::function<QColor(const Appearance &)>;

    DynamicColor() : m_provider([](const Appearance &) { return QColor(Qt::transparent); }) {}
    explicit DynamicColor(Provider provider) : m_provider(std::move(provider)) {}

    static DynamicColor system(SystemColor name);
    static DynamicColor constant(QColor color);
    static DynamicColor rgb(RGB24 value);
    // Light value or dark value by the appearance, no high-contrast replacement.
    static DynamicColor appearanceHex(RGB24 dark, RGB24 light);

    QColor resolve(const Appearance &appearance) const { return m_provider(appearance); }

    // The colour with its alpha replaced.
    DynamicColor withAlpha(double alpha) const;
    // The colour with its alpha multiplied (a view's opacity).
    DynamicColor opacity(double factor) const;
    // This colour mixed `fraction` of the way towards `other`, alpha included.
    DynamicColor mixed(double fraction, const DynamicColor &other) const;

private:
    Provider m_provider;
};

// Component-wise mix, alpha included: fraction 0 gives a, 1 gives b.
QColor mixColors(const QColor &a, double fraction, const QColor &b);
// The colour painted over an opaque background.
QColor compositeOver(const QColor &color, const QColor &background);

} // namespace ostrel
