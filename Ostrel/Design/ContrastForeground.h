#pragma once

#include "Ostrel/Design/Appearance.h"
#include "Ostrel/Design/DynamicColor.h"
#include "Ostrel/Design/Typography.h"

#include <QtGui/QColor>
#include <optional>

class QWidget;

namespace ostrel {

class AppContrast;

// The colour of an icon or a secondary text, strengthened toward the label colour by the
// interface-contrast amount as far as its role allows.
namespace ContrastForeground {

struct Input {
    bool icon = false;
    // Present for the settings window's category icons: true for the chosen category.
    std::optional<bool> settingsSelected;
    std::optional<ContrastRole> inheritedRole;
};

// The label colour at 0.85: icons with no tone of their own.
DynamicColor neutralIconColor();

// 0 while the view is disabled or its window's program is not the active one; else the amount of
// `source`, else of the model its containers set (Environment::contrastSource), else the program's.
double effectiveAmount(const QWidget *view, const AppContrast *source = nullptr);

// `appearance.increasedContrast` picks the high-contrast appearance of the scheme.
QColor color(const Input &input, const Appearance &appearance, double amount);
// For a view: its appearance, inherited role and effective amount.
QColor color(const QWidget *view, bool icon, std::optional<bool> settingsSelected = std::nullopt);

} // namespace ContrastForeground
} // namespace ostrel
