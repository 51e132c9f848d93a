/*
 * Holds the user as a self-contained value: the organisation, teams and connections are stored
 * inside it, so copying a Me copies them too. The three records declared here are identified by
 * their text id, and their decode functions fill them from JSON.
 */
#pragma once

// The signed-in user with references to its organisation and teams. Read-only reply.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/CalendarConnectionRef.h"
#include "OstrelKit/Models/OpenEnums.h"
#include "OstrelKit/Models/WireRecord.h"

#include <QtCore/QString>

#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace ostrel {

struct OrgRef {
    QString id;
    QString kind;
    QString name;
    OrgRole role;
    QString slug;

    // The reference points into this record; copy the text if it must outlive the record.
    const QString &identity() const { return id; }
    static OrgRef decode(const JsonNode &node);
    auto wireFields() const { return std::tie(id, kind, name, role, slug); }
};

struct TeamRef {
    QString id;
    QString name;

    const QString &identity() const { return id; }
    static TeamRef decode(const JsonNode &node);
    auto wireFields() const { return std::tie(id, name); }
};

struct Me {
    std::vector<AccountConnectionRef> connections;
    Date createdAt = Date::distantPast();
    QString displayName;
    QString email;
    bool hasPassword = false;
    QString id;
    // Test for presence before reading; the team list, by contrast, is simply empty when there are
    // no teams.
    std::optional<OrgRef> org;
    QString plan;
    std::vector<TeamRef> teams;

    const QString &identity() const { return id; }
    static Me decode(const JsonNode &node);
    auto wireFields() const { return std::tie(connections, createdAt, displayName, email, hasPassword, id, org, plan, teams); }
};

OSTREL_WIRE_RECORD(OrgRef);
OSTREL_WIRE_RECORD(TeamRef);
OSTREL_WIRE_RECORD(Me);

} // namespace ostrel
