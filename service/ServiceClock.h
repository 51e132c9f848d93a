#pragma once

// The stand-in's clock: the system's, unless it was started from another instant (--now), as a
// test that sets the program's clock starts it, so that both agree on the day and the hour. It
// keeps running at the system's pace.

#include <QtCore/QDateTime>

namespace ostrel::service {

class ServiceClock {
public:
    // From this call on, now() reads `instant` plus the time passed since.
    static void runFrom(const QDateTime &instant);
    static QDateTime now();   // UTC
    static qint64 nowMicroseconds();
};

} // namespace ostrel::service
