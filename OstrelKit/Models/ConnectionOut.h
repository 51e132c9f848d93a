#pragma once

// One connected Google or Microsoft account, with its capabilities and calendar discovery.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/OpenEnums.h"
#include "OstrelKit/Models/WireRecord.h"

#include <QtCore/QString>

#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace ostrel {

struct ConnectionOut {
    std::int64_t calendarSources = 0;
    std::vector<Capability> capabilities;
    std::optional<Date> connectedAt;
    std::optional<QString> discoveryLastError;
    std::optional<QString> discoveryNextAttemptAt;  // the service's text, never parsed
    std::optional<CalendarDiscoveryState> discoveryState;
    QString displayName;
    QString email;
    bool eventManagementSupported = false;
    std::int64_t id = 0;
    std::optional<QString> lastDiscoveredAt;  // the service's text, never parsed
    std::optional<QString> lastError;
    std::optional<Date> lastRefreshAt;
    bool loginEnabled = false;
    OAuthProvider provider;
    QString providerLabel;  // no key of its own when missing: derived from provider
    ConnectionState status = ConnectionState::active;

    std::int64_t identity() const { return id; }
    // Read from the stored fields on each call.
    bool isDiscovering() const;
    bool discoveryFailed() const;
    bool needsReconsent() const;
    bool canManageEvents() const;
    bool canWriteCalendars() const;
    bool canReadCalendars() const;

    static ConnectionOut decode(const JsonNode &node);
    auto wireFields() const { return std::tie(calendarSources, capabilities, connectedAt, discoveryLastError, discoveryNextAttemptAt, discoveryState, displayName, email, eventManagementSupported, id, lastDiscoveredAt, lastError, lastRefreshAt, loginEnabled, provider, providerLabel, status); }
};

OSTREL_WIRE_RECORD(ConnectionOut);

} // namespace ostrel
