#pragma once

// What the server client asks of work planning: the account scope key, the check of a returned
// session and the two per-account switches of the features read. The application installs it
// among the server client's neighbours.

#include "OstrelKit/Server/Neighbours/WorkPlanning.h"

namespace ostrel {

class WorkPlanningNeighbour : public server::WorkPlanning {
public:
    std::optional<QString> currentScope() const override;
    void validate(const WorkSessionOut &session, const QString &sessionID, const QString &taskID) const override;
    void setWorkCalendarBlocking(const QString &scope, bool enabled) override;
    void setCalendarEventEditing(const QString &scope, bool enabled) override;
};

} // namespace ostrel
