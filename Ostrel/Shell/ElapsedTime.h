#pragma once

#include <QtCore/QString>

namespace ostrel {

// "mm:ss" below an hour, "h:mm:ss" from there on; negative and unreadable durations read 00:00.
// Not localised: ASCII digits, no grouping.
QString elapsedTimeText(double seconds);

} // namespace ostrel
