#pragma once

// What a page hands the outbox to plan or change a work session: the timing of a new session, an
// edit of an existing one, and the calendar block it asks for.

#include "OstrelKit/Base/Date.h"

#include <QtCore/QString>
#include "OstrelKit/Base/Json.h"

#include <cstdint>
#include <optional>
#include <set>

namespace ostrel {

struct WorkSessionDraft {
    Date startsAt;
    Date endsAt;
    QString timeZone;
    std::set<QString> conflictOverrides;

    // Throws WorkSessionStoreFailure(invalidSession).
    void validate() const;
    nlohmann::ordered_json fields() const;
};

struct WorkCalendarBlockIntent {
    bool enabled = false;
    std::optional<std::int64_t> sourceID;
    QString title;
    QString availability = QStringLiteral("busy");
    QString visibility = QStringLiteral("private");
    bool upgradeLegacy = false;
    bool keepExternal = false;

    void validate() const;
    nlohmann::ordered_json fields() const;
};

struct WorkSessionEdit {
    std::optional<WorkSessionDraft> timing;
    std::optional<bool> cancelled;
    std::optional<WorkCalendarBlockIntent> calendarBlock;

    nlohmann::ordered_json fields() const;
};

// {"code": true, ...} for each override.
nlohmann::ordered_json overridesObject(const std::set<QString> &codes);

} // namespace ostrel
