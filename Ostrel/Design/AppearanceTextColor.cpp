#include "Ostrel/Design/AppearanceTextColor.h"

#include "Ostrel/Design/AppContrast.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemAppearance.h"

#include <QtWidgets/QLabel>

#include <functional>

namespace ostrel {

void followTextColor(QLabel *label, SystemColor color)
{
    const auto apply = [label, color] {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, SystemColors::color(color, Environment::appearance(label)));
        label->setPalette(palette);
    };
    apply();
    QObject::connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, label, apply);
}

void followReadableTextColor(QLabel *label, SystemColor color)
{
    const auto apply = [label, color] {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, SystemAppearance::readableColor(Environment::appearance(label), DynamicColor::system(color)));
        label->setPalette(palette);
    };
    apply();
    QObject::connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, label, apply);
}

void followMutedTextColor(QLabel *label)
{
    const auto apply = [label] {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, SystemAppearance::metadataLabel(Environment::appearance(label)));
        label->setPalette(palette);
    };
    apply();
    QObject::connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, label, apply);
}

void followContrastForeground(QLabel *label)
{
    const auto apply = [label] {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, ContrastForeground::color(label, false));
        label->setPalette(palette);
    };
    apply();
    QObject::connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, label, apply);
    observeContrastChanges(label, [apply](const AppContrast *) { apply(); });
}

void followContrastSymbol(QLabel *label, const QString &symbol, int size)
{
    const auto apply = [label, symbol, size] {
        label->setPixmap(Icons::pixmap(symbol, size, ContrastForeground::color(label, true), false, label->devicePixelRatioF()));
    };
    apply();
    QObject::connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, label, apply);
    observeContrastChanges(label, [apply](const AppContrast *) { apply(); });
}

} // namespace ostrel
