/*
 * Keeps preferences in memory, loaded once from the user defaults by the constructor, so getters
 * never go back to storage. Setters store the new value in the member, signal a real difference,
 * and then write the defaults, even when nothing differed. Code that changes these keys directly
 * in the defaults is therefore not noticed by a living store.
 */
#include "OstrelKit/Support/SettingsStore.h"

#include "OstrelKit/Base/UserDefaults.h"

#include <algorithm>
#include <cmath>

namespace ostrel {
namespace {

QString key(const char *name) { return QString::fromLatin1(name); }

} // namespace

SettingsStore::SettingsStore(UserDefaults &defaults, QObject *parent) : QObject(parent), m_defaults(defaults)
{
    // A stored value of another type gives the default, never a converted false or 0.
    m_macCalendarsEnabled = defaults.boolValue(key(kMacCalendarsEnabled)).value_or(true);
    m_meetingNudgeEnabled = defaults.boolValue(key(kMeetingNudgeEnabled)).value_or(true);
    m_callDetectionEnabled = defaults.boolValue(key(kCallDetectionEnabled)).value_or(true);
    // A value read as a double counts only if it is finite and whole: 15.0 gives 15, while 15.5
    // leaves the cooldown at 0. The bound lies just under the largest 64-bit integer, so the cast
    // cannot overflow.
    if (auto minutes = defaults.integer(key(kCallNudgeCooldownMinutes))) {
        m_callNudgeCooldownMinutes = *minutes;
    } else if (auto number = defaults.doubleValue(key(kCallNudgeCooldownMinutes));
               number && std::isfinite(*number) && std::trunc(*number) == *number && std::abs(*number) < 9.2e18) {
        m_callNudgeCooldownMinutes = std::int64_t(*number);
    }
    m_autoStopEnabled = defaults.boolValue(key(kAutoStopEnabled)).value_or(true);
    if (auto ids = defaults.texts(key(kWatchedCalendarIDs)))
        m_watchedCalendarIDs = *ids;
    // The window shell writes the record as JSON text; bytes are read too.
    if (auto text = defaults.string(key(kLastLocation)))
        m_lastLocation = LastLocation::fromJson(text->toUtf8());
    else if (auto bytes = defaults.data(key(kLastLocation)))
        m_lastLocation = LastLocation::fromJson(*bytes);
}

SettingsStore &SettingsStore::shared()
{
    // Never deleted, so no destructor runs at exit while other code might still use it.
    static SettingsStore *store = new SettingsStore(UserDefaults::standard());
    return *store;
}

void SettingsStore::setBool(bool &member, bool value, const char *name, void (SettingsStore::*changed)())
{
    // Compared before the assignment. A slot that reads the getter sees the new value, but the
    // defaults are written only after all directly connected slots have returned.
    const bool differs = member != value;
    member = value;
    if (differs)
        Q_EMIT(this->*changed)();
    m_defaults.set(key(name), value);
}

void SettingsStore::setMeetingNudgeEnabled(bool v) { setBool(m_meetingNudgeEnabled, v, kMeetingNudgeEnabled, &SettingsStore::meetingNudgeEnabledChanged); }
void SettingsStore::setCallDetectionEnabled(bool v) { setBool(m_callDetectionEnabled, v, kCallDetectionEnabled, &SettingsStore::callDetectionEnabledChanged); }
void SettingsStore::setAutoStopEnabled(bool v) { setBool(m_autoStopEnabled, v, kAutoStopEnabled, &SettingsStore::autoStopEnabledChanged); }
void SettingsStore::setMacCalendarsEnabled(bool v) { setBool(m_macCalendarsEnabled, v, kMacCalendarsEnabled, &SettingsStore::macCalendarsEnabledChanged); }

void SettingsStore::setCallNudgeCooldownMinutes(std::int64_t minutes)
{
    const bool differs = m_callNudgeCooldownMinutes != minutes;
    m_callNudgeCooldownMinutes = minutes;
    if (differs)
        Q_EMIT callNudgeCooldownMinutesChanged();
    m_defaults.set(key(kCallNudgeCooldownMinutes), minutes);
}

void SettingsStore::writeWatched()
{
    m_defaults.set(key(kWatchedCalendarIDs), textArray(m_watchedCalendarIDs));
}

void SettingsStore::setWatchedCalendarIDs(const QStringList &ids)
{
    const bool differs = m_watchedCalendarIDs != ids;
    m_watchedCalendarIDs = ids;
    if (differs)
        Q_EMIT watchedCalendarIDsChanged();
    writeWatched();
}

void SettingsStore::modifyWatchedCalendarIDs(const std::function<void(QStringList &)> &change)
{
    // The callback edits the member itself, so there is no old list to compare with and the signal
    // is always sent.
    change(m_watchedCalendarIDs);
    Q_EMIT watchedCalendarIDsChanged();
    writeWatched();
}

void SettingsStore::setLastLocation(std::optional<LastLocation> location)
{
    const bool differs = m_lastLocation != location;
    m_lastLocation = std::move(location);
    // A frame of NaN or infinity has no JSON form: such a place removes the key like none does.
    bool encodable = m_lastLocation.has_value();
    // A place without a window frame can be encoded; one non-finite number in the frame is enough
    // to refuse it.
    if (encodable && m_lastLocation->windowFrame) {
        const auto &frame = *m_lastLocation->windowFrame;
        encodable = std::all_of(frame.begin(), frame.end(), [](double v) { return std::isfinite(v); });
    }
    if (differs)
        Q_EMIT lastLocationChanged();
    // The member keeps the place even when its key is removed, so it is available until the
    // program ends but not after a restart.
    if (encodable)
        m_defaults.set(key(kLastLocation), QString::fromUtf8(m_lastLocation->toJson()));
    else
        m_defaults.remove(key(kLastLocation));
}

} // namespace ostrel

#include "moc_SettingsStore.cpp"
