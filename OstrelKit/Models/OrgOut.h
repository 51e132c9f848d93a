/*
 * Holds the plain value records for organisations, teams and membership replies, each with a
 * static decode that builds it from a JSON node and a wireFields that exposes its members as one
 * tuple of references. An OrgOut can carry its teams as TeamOut records, while the member records
 * stand alone and point at a user by userID.
 */
#pragma once

// An organisation, its teams and members, and the replies about members' roles.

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

struct TeamOut {
    bool archived = false;
    QString description;
    QString id;
    QString name;
    QString orgID;
    QString slug;

    const QString &identity() const { return id; }
    static TeamOut decode(const JsonNode &node);
    // std::tie yields references into this record, so the tuple must not outlive it. A member
    // added to the struct has to be added here too, or code working on the tuple will not see it.
    auto wireFields() const { return std::tie(archived, description, id, name, orgID, slug); }
};

struct OrgOut {
    QString id;
    QString kind;
    QString name;
    QString plan;
    OrgRole role;
    QString slug;
    std::optional<std::vector<TeamOut>> teams;  // absent differs from an empty list

    const QString &identity() const { return id; }
    static OrgOut decode(const JsonNode &node);
    auto wireFields() const { return std::tie(id, kind, name, plan, role, slug, teams); }
};

struct OrgMemberOut {
    QString displayName;
    QString email;
    // Optional, so a member without a join date can be told from one with a default Date.
    std::optional<Date> joinedAt;
    OrgRole role;
    OrgMemberState status;
    QString userID;

    static OrgMemberOut decode(const JsonNode &node);
    auto wireFields() const { return std::tie(displayName, email, joinedAt, role, status, userID); }
};

struct TeamMemberOut {
    QString displayName;
    QString email;
    TeamRole role;
    QString userID;

    static TeamMemberOut decode(const JsonNode &node);
    auto wireFields() const { return std::tie(displayName, email, role, userID); }
};

struct MemberRole {
    // An organisation role; TeamMemberOut and TeamMemberAdded use TeamRole instead.
    OrgRole role;
    QString userID;

    static MemberRole decode(const JsonNode &node);
    auto wireFields() const { return std::tie(role, userID); }
};

struct TeamMemberAdded {
    TeamRole role;
    QString teamID;
    QString userID;

    static TeamMemberAdded decode(const JsonNode &node);
    auto wireFields() const { return std::tie(role, teamID, userID); }
};

OSTREL_WIRE_RECORD(TeamOut);
OSTREL_WIRE_RECORD(OrgOut);
OSTREL_WIRE_RECORD(OrgMemberOut);
OSTREL_WIRE_RECORD(TeamMemberOut);
OSTREL_WIRE_RECORD(MemberRole);
OSTREL_WIRE_RECORD(TeamMemberAdded);

} // namespace ostrel
