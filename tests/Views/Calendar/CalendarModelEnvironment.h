#pragma once

// A calendar model's surroundings for the widget tests: signed out, the desktop's calendars on,
// nothing queued, the clock stopped at `now`.

#include "Ostrel/CalendarBoard/Board/TasksCalendarModel.h"

#include <array>
#include <map>

namespace ostrel::calendar::testing {

inline TasksCalendarModel::Environment signedOutEnvironment(const GregorianCalendar &calendar, Date now)
{
    TasksCalendarModel::Environment env;
    env.now = [now] { return now; };
    env.calendar = [calendar] { return calendar; };
    env.owner = [] { return std::optional<QString>(QStringLiteral("scope")); };
    env.signedIn = [] { return false; };
    env.accountID = [] { return std::optional<QString>(); };
    env.serverURL = [] { return QString(); };
    env.demo = [] { return false; };
    env.desktopCalendarsEnabled = [] { return true; };
    env.watchedSettingIDs = [] { return QStringList(); };
    env.outboxCounters = [] { return std::array<std::int64_t, 3>{0, 0, 0}; };
    env.sourceChoices = [](const std::optional<QString> &) { return std::map<QString, std::int64_t>{}; };
    env.allowsRefresh = [] { return true; };
    return env;
}

} // namespace ostrel::calendar::testing
