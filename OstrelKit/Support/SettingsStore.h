#pragma once

#include "OstrelKit/Navigation/LastLocation.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <cstdint>
#include <optional>

namespace ostrel {

class UserDefaults;

// The application-wide (not per-account) preferences of meetings, call detection and the local
// calendars. Every value lives in the user defaults and is written back on every assignment;
// observers hear of a change only when the value really changed. Main thread only.
class SettingsStore : public QObject {
    Q_OBJECT
public:
    explicit SettingsStore(UserDefaults &defaults, QObject *parent = nullptr);

    // Built once, over the standard user defaults.
    static SettingsStore &shared();

    bool meetingNudgeEnabled() const { return m_meetingNudgeEnabled; }
    bool callDetectionEnabled() const { return m_callDetectionEnabled; }
    std::int64_t callNudgeCooldownMinutes() const { return m_callNudgeCooldownMinutes; }
    bool autoStopEnabled() const { return m_autoStopEnabled; }
    bool macCalendarsEnabled() const { return m_macCalendarsEnabled; }
    const QStringList &watchedCalendarIDs() const { return m_watchedCalendarIDs; }
    // Where the main window was left; shared by every account that signs in here.
    const std::optional<LastLocation> &lastLocation() const { return m_lastLocation; }

    void setMeetingNudgeEnabled(bool value);
    void setCallDetectionEnabled(bool value);
    void setCallNudgeCooldownMinutes(std::int64_t minutes);
    void setAutoStopEnabled(bool value);
    void setMacCalendarsEnabled(bool value);
    void setWatchedCalendarIDs(const QStringList &ids);
    // An in-place change: observers hear of it whether or not the list changed.
    void modifyWatchedCalendarIDs(const std::function<void(QStringList &)> &change);
    // None, or a place whose frame is not finite, removes the key.
    void setLastLocation(std::optional<LastLocation> location);

    static constexpr auto kMeetingNudgeEnabled = "meetingNudgeEnabled";
    static constexpr auto kCallDetectionEnabled = "callDetectionEnabled";
    static constexpr auto kCallNudgeCooldownMinutes = "callNudgeCooldownMinutes";
    static constexpr auto kAutoStopEnabled = "autoStopEnabled";
    static constexpr auto kMacCalendarsEnabled = "macCalendarsEnabled";
    static constexpr auto kWatchedCalendarIDs = "watchedCalendarIDs";
    static constexpr auto kLastLocation = "lastLocation";

Q_SIGNALS:
    void meetingNudgeEnabledChanged();
    void callDetectionEnabledChanged();
    void callNudgeCooldownMinutesChanged();
    void autoStopEnabledChanged();
    void macCalendarsEnabledChanged();
    void watchedCalendarIDsChanged();
    void lastLocationChanged();

private:
    void setBool(bool &member, bool value, const char *key, void (SettingsStore::*changed)());
    void writeWatched();

    UserDefaults &m_defaults;
    bool m_meetingNudgeEnabled = true;
    bool m_callDetectionEnabled = true;
    std::int64_t m_callNudgeCooldownMinutes = 0;
    bool m_autoStopEnabled = true;
    bool m_macCalendarsEnabled = true;
    QStringList m_watchedCalendarIDs;
    std::optional<LastLocation> m_lastLocation;
};

} // namespace ostrel
