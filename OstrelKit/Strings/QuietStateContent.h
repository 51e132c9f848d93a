#pragma once

#include <QtCore/QString>

namespace ostrel {

// A title and a body shown together as the empty, loading, locked or failed state of a view.
struct QuietStateContent {
    QString title;
    QString body;

    friend bool operator==(const QuietStateContent &, const QuietStateContent &) = default;
};

} // namespace ostrel
