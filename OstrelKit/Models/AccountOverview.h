#pragma once

// The signed-in account as the account settings show it: profile, sign-in methods,
// signed-in devices and the usage of the current period. Read-only replies.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/WireRecord.h"

#include <QtCore/QString>

#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace ostrel {

struct AccountProfile {
    std::optional<QString> avatarKey;
    QString avatarSource;
    QString displayName;
    QString email;
    std::optional<QString> firstName;
    bool googleAvatarAvailable = false;
    bool hasPassword = false;
    QString id;
    std::optional<QString> lastName;

    const QString &identity() const { return id; }
    static AccountProfile decode(const JsonNode &node);
    auto wireFields() const { return std::tie(avatarKey, avatarSource, displayName, email, firstName, googleAvatarAvailable, hasPassword, id, lastName); }
};

struct AccountMethod {
    QString email;
    QString provider;

    static AccountMethod decode(const JsonNode &node);
    auto wireFields() const { return std::tie(email, provider); }
};

struct AccountDevice {
    QString deviceName;
    QString id;
    bool isCurrent = false;
    Date lastUsedAt = Date::distantPast();

    const QString &identity() const { return id; }
    static AccountDevice decode(const JsonNode &node);
    auto wireFields() const { return std::tie(deviceName, id, isCurrent, lastUsedAt); }
};

// Every count is optional: a present 0 differs from an absent value.
struct AccountUsage {
    std::optional<std::int64_t> aiLimit;
    std::optional<std::int64_t> aiRequests;
    std::optional<std::int64_t> attachmentBytes;
    std::optional<std::int64_t> attachmentLimit;
    bool available = false;
    QString month;
    std::optional<QString> resetsAt;  // the service's text, never parsed
    std::optional<std::int64_t> transcriptionLimit;
    std::optional<std::int64_t> transcriptionSeconds;

    static AccountUsage decode(const JsonNode &node);
    auto wireFields() const { return std::tie(aiLimit, aiRequests, attachmentBytes, attachmentLimit, available, month, resetsAt, transcriptionLimit, transcriptionSeconds); }
};

struct AccountOverview {
    std::vector<AccountMethod> methods;
    AccountProfile profile;
    std::vector<AccountDevice> sessions;
    AccountUsage usage;

    static AccountOverview decode(const JsonNode &node);
    auto wireFields() const { return std::tie(methods, profile, sessions, usage); }
};

OSTREL_WIRE_RECORD(AccountProfile);
OSTREL_WIRE_RECORD(AccountMethod);
OSTREL_WIRE_RECORD(AccountDevice);
OSTREL_WIRE_RECORD(AccountUsage);
OSTREL_WIRE_RECORD(AccountOverview);

} // namespace ostrel
