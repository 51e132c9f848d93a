#pragma once

// Whether a time zone name is one this system can work in. Qt's list of available ids leaves
// out links such as "Etc/UTC" (the zone of many installs) that it nonetheless opens.

#include <QtCore/QString>
#include <QtCore/QTimeZone>

namespace ostrel {

inline bool isKnownTimeZoneID(const QString &id)
{
    if (id.isEmpty())
        return false;
    const QByteArray name = id.toUtf8();
    return QTimeZone::isTimeZoneIdAvailable(name) || QTimeZone(name).isValid();
}

} // namespace ostrel
