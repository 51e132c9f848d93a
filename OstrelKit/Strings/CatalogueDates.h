#pragma once

#include "OstrelKit/Base/Date.h"

#include <QtCore/QString>

namespace ostrel::Strings {

// Date texts that catalogue helpers put into their keys, in the current locale (QLocale's
// default) and the system time zone.
class CatalogueDates {
public:
    // Abbreviated month, day and year, no time: "Mar 4, 2026".
    static QString abbreviatedDate(Date date);
    // Abbreviated date with the short time: "Mar 4, 2026, 9:41 AM".
    static QString abbreviatedDateShortTime(Date date);
    // Complete date, no time: "Wednesday, March 4, 2026".
    static QString completeDate(Date date);
    // Hour and minute only, with the locale's day-period marker where it uses one: "9:41 AM".
    static QString hourMinute(Date date);
    // `then` told from `now` in named wording with wide units, in the largest whole unit:
    // "now", "30 seconds ago", "5 minutes ago", "yesterday", "last week", "2 months ago".
    static QString namedRelative(Date then, Date now);
};

} // namespace ostrel::Strings
