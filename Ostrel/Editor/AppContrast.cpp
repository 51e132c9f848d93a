/*
 * Holds a contrast amount that passes through clamped() at construction and in setAmount(), so it
 * stays within 0...1, and posts a notification only when the clamped value differs. The shared
 * instance reads the stored setting once, on first use; setAmount() does not write it back.
 */
#include "Ostrel/Editor/AppContrast.h"

#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/UserDefaults.h"

#include <cmath>

namespace ostrel {

AppContrast::AppContrast(double amount, QObject *parent) : QObject(parent), m_amount(clamped(amount)) {}

AppContrast &AppContrast::shared()
{
    static AppContrast *model = new AppContrast(UserDefaults::standard().doubleValue(QStringLiteral("interfaceContrast")).value_or(0));
    return *model;
}

double AppContrast::clamped(double amount)
{
    // Infinity gives 0, as NaN does, rather than 1; a finite 1.7 gives 1.
    if (!std::isfinite(amount) || amount < 0)
        return 0;
    return std::min(amount, 1.0);
}

void AppContrast::setAmount(double amount)
{
    const double next = clamped(amount);
    if (next == m_amount)
        return;
    m_amount = next;
    NotificationCenter::defaultCenter().post(QStringLiteral("ostrelInterfaceContrastChanged"), this);
}

} // namespace ostrel
