#pragma once

// Date texts and wall-clock minutes for the calendar's many items. Building an ICU formatter or
// calendar costs far more than using one, so both are kept per calendar setting (and skeleton)
// for the thread that asks.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/GregorianCalendar.h"

#include <QtCore/QString>

namespace ostrel::calendar {

QString formatDate(const GregorianCalendar &calendar, Date date, const QString &skeleton);
// hour × 60 + minute of the date in the calendar's zone.
int wallMinute(const GregorianCalendar &calendar, Date date);
// A date field's display format (Qt's letters) in the form the calendar's locale gives a day, and
// with `withTime` its time of day, 12- or 24-hour as the locale writes it elsewhere.
QString dateTimeEditFormat(const GregorianCalendar &calendar, bool withTime);

} // namespace ostrel::calendar
