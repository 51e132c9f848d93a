#pragma once

namespace ostrel::FrostedAppearance {

// The window backgrounds, in their display order.
enum class Background {
    sunny,
    rainy,
    nighttime,
    lake,
    dunes,
    forest,
    arches,
    facade,
    concrete,
    sage,
    sand,
    slate,
    charcoal,
    custom,
};

} // namespace ostrel::FrostedAppearance
