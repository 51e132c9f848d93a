#pragma once

// The one choice of calendar mode that every calendar surface of the window shares, kept under
// "calendarAppView". The raw text is what is stored and observed: a text that names no mode stays
// as it is and reads as week. Main thread only.

#include "Ostrel/CalendarBoard/Board/CalendarViewMode.h"

#include <QtCore/QObject>
#include <QtCore/QString>

namespace ostrel {
class UserDefaults;
}

namespace ostrel::calendar {

class CalendarNavigationState : public QObject {
    Q_OBJECT
public:
    explicit CalendarNavigationState(UserDefaults &defaults, QObject *parent = nullptr);
    static CalendarNavigationState &shared();

    QString rawMode() const { return m_rawMode; }
    CalendarViewMode mode() const { return viewModeFromRaw(m_rawMode).value_or(CalendarViewMode::week); }
    // Notifies and writes the defaults only when the text changes.
    void setRawMode(const QString &raw);
    void setMode(CalendarViewMode mode) { setRawMode(rawName(mode)); }

signals:
    void rawModeChanged();

private:
    UserDefaults &m_defaults;
    QString m_rawMode;
};

} // namespace ostrel::calendar
