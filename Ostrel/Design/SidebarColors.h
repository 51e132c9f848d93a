#pragma once

// The colours of sidebar rows and of the sidebar's footer button.

#include "Ostrel/Design/Appearance.h"
#include "Ostrel/Design/DynamicColor.h"

#include <QtGui/QColor>

#include <optional>

namespace ostrel {

namespace SidebarColors {
// The label colour at 65 %, at 85 % in high contrast.
DynamicColor quietLabel();
// The accent choice's pair: the dark value in a dark appearance, the light one otherwise.
DynamicColor activeFooterInk();
// The icon colour of an organizer row: softened at rest; emphasised, the neutral and quiet
// colours become the label colour and others stay.
QColor rowTint(const QColor &color, bool emphasised, const Appearance &appearance);

struct FooterInput {
    bool active = false;
    std::optional<QColor> iconColor;
    std::optional<QColor> textColor;
};
struct FooterColors {
    QColor text;
    QColor icon;
};
FooterColors footer(const FooterInput &in, const Appearance &appearance);
} // namespace SidebarColors

} // namespace ostrel
