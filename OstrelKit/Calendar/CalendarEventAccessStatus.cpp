/*
 * Turns an account calendar's event access into a line of text and tells whether that access still
 * has to be checked. Both functions read the same state and role, and wherever
 * eventAccessNeedsCheck is true the text is the "checking" one.
 */
#include "OstrelKit/Calendar/CalendarEventAccessStatus.h"

#include "OstrelKit/Strings/Strings.h"

namespace ostrel::calendar {

namespace {

bool isReadOnlyRole(const std::optional<QString> &role)
{
    // A missing role is not read-only; callers handle it separately.
    return role && (*role == QLatin1String("reader") || *role == QLatin1String("freeBusyReader"));
}

} // namespace

QString eventAccessStatusText(const std::optional<CalendarEventAccessOut> &access)
{
    const QString &checking = Strings::App::calendarPermissionsNeedCheckingSync();
    if (!access)
        return checking;
    // States are an open set, compared exactly: another spelling is an unknown state.
    const QString &state = access->state;
    if (state == QLatin1String("ready"))
        return Strings::App::thisCalendarAllowsEventChanges();
    if (state == QLatin1String("calendar_read_only"))
        return Strings::App::thisCalendarIsViewOnly();
    if (state == QLatin1String("calendar_disabled"))
        return Strings::App::thisCalendarIsTurnedOff();
    if (state == QLatin1String("unavailable"))
        return Strings::App::thisCalendarIsUnavailableCheck();
    if (state == QLatin1String("reconnect_required"))
        return Strings::App::reconnectThisAccountToCheck();
    if (state == QLatin1String("provider_read_only") || state == QLatin1String("app_calendar") || state == QLatin1String("feature_disabled"))
        return Strings::App::eventManagementIsUnavailableFor();
    // This state needs the role to decide: none gives the checking text, "reader" view only, and
    // any other role, such as "writer", that event access is off.
    if (state == QLatin1String("consent_required")) {
        if (!access->calendarRole)
            return checking;
        return isReadOnlyRole(access->calendarRole) ? Strings::App::thisCalendarIsViewOnly() : Strings::App::eventAccessIsOff();
    }
    return checking;
}

// An unrecognised state shows the checking text above but answers false here, so a state that
// needs a check must be added to this list.
bool eventAccessNeedsCheck(const std::optional<CalendarEventAccessOut> &access)
{
    if (!access)
        return true;
    const QString &state = access->state;
    return state == QLatin1String("permissions_unknown") || state == QLatin1String("permissions_stale")
        || (state == QLatin1String("consent_required") && !access->calendarRole);
}

} // namespace ostrel::calendar
