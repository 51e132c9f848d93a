/*
 * Holds the mode text, read from the defaults at construction with week as the fallback; the
 * defaults must outlive this object, which keeps only a reference.
 */
#include "Ostrel/CalendarBoard/Board/CalendarNavigationState.h"

#include "OstrelKit/Base/UserDefaults.h"

namespace ostrel::calendar {

namespace {
constexpr auto kModeKey = "calendarAppView";
}

CalendarNavigationState::CalendarNavigationState(UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults),
      m_rawMode(defaults.string(QString::fromLatin1(kModeKey)).value_or(QStringLiteral("week")))
{
}

CalendarNavigationState &CalendarNavigationState::shared()
{
    static CalendarNavigationState state(UserDefaults::standard());
    return state;
}

void CalendarNavigationState::setRawMode(const QString &raw)
{
    if (raw == m_rawMode)
        return;
    m_rawMode = raw;
    // Stored before the signal, so a slot that reads the defaults finds the new text.
    m_defaults.set(QString::fromLatin1(kModeKey), raw);
    emit rawModeChanged();
}

} // namespace ostrel::calendar

#include "moc_CalendarNavigationState.cpp"
