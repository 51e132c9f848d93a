#pragma once

#include "Ostrel/Design/ColorMath.h"

#include <optional>

namespace ostrel {

// The appearance a colour is drawn under: light or dark, and whether the high-contrast variant is
// in effect. On this desktop the portal's contrast setting gives both the high-contrast colours
// and the "increased contrast" of control outlines, so the two flags move together there; views
// and tests may still set them apart.
struct Appearance {
    bool dark = false;
    bool highContrast = false;
    bool increasedContrast = false;
    bool reduceMotion = false;
    bool reduceTransparency = false;
    // The desktop's accent colour when the portal offers one; the system accent colour follows it.
    std::optional<RGB24> systemAccent;

    static Appearance light() { return {}; }
    static Appearance darkAppearance() { return Appearance{true, false, false, false, false, std::nullopt}; }
    static Appearance named(bool dark, bool highContrast)
    {
        return Appearance{dark, highContrast, highContrast, false, false, std::nullopt};
    }
    // Light, dark, high-contrast light, high-contrast dark.
    static const Appearance (&all())[4];
    QString name() const;

    friend bool operator==(const Appearance &, const Appearance &) = default;
};

} // namespace ostrel
