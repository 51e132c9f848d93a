#pragma once

#include "OstrelKit/Calendar/WorkSessionDraft.h"
#include "OstrelKit/Models/WorkSessionOut.h"

#include <QtCore/QString>

namespace ostrel::calendar {

// An edit of a placed work session: the session as it was, its new timing, the account scope.
struct CalendarSessionEditIntent {
    WorkSessionOut baseline;
    WorkSessionDraft timing;
    QString scope;
};

} // namespace ostrel::calendar
