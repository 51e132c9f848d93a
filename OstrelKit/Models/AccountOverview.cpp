/*
 * Reads the account records from JSON nodes. Each decode() starts from a fresh record, lets
 * wire::readObject fill it through pairs of key and member, and returns it by value.
 * AccountOverview is the outer record; its profile and usage are bound with wire::required, while
 * the other bindings here use wire::field.
 */
#include "OstrelKit/Models/AccountOverview.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

// The string is the key in the JSON and the second argument the member that takes its value, so
// "avatar_key" lands in avatarKey. Changing a string changes which key is read, whatever the
// member is called.
AccountProfile AccountProfile::decode(const JsonNode &node)
{
    AccountProfile r;
    wire::readObject(node,
                     wire::field("avatar_key", r.avatarKey),
                     wire::field("avatar_source", r.avatarSource),
                     wire::field("display_name", r.displayName),
                     wire::field("email", r.email),
                     wire::field("first_name", r.firstName),
                     wire::field("google_avatar_available", r.googleAvatarAvailable),
                     wire::field("has_password", r.hasPassword),
                     wire::field("id", r.id),
                     wire::field("last_name", r.lastName));
    return r;
}

AccountMethod AccountMethod::decode(const JsonNode &node)
{
    AccountMethod r;
    wire::readObject(node,
                     wire::field("email", r.email),
                     wire::field("provider", r.provider));
    return r;
}

AccountDevice AccountDevice::decode(const JsonNode &node)
{
    AccountDevice r;
    wire::readObject(node,
                     wire::field("device_name", r.deviceName),
                     wire::field("id", r.id),
                     wire::field("is_current", r.isCurrent),
                     wire::field("last_used_at", r.lastUsedAt));
    return r;
}

// Amounts and their limits are read as separate keys; nothing here compares them, so a caller must
// not take an amount to be within its limit.
AccountUsage AccountUsage::decode(const JsonNode &node)
{
    AccountUsage r;
    wire::readObject(node,
                     wire::field("ai_limit", r.aiLimit),
                     wire::field("ai_requests", r.aiRequests),
                     wire::field("attachment_bytes", r.attachmentBytes),
                     wire::field("attachment_limit", r.attachmentLimit),
                     wire::field("available", r.available),
                     wire::field("month", r.month),
                     wire::field("resets_at", r.resetsAt),
                     wire::field("transcription_limit", r.transcriptionLimit),
                     wire::field("transcription_seconds", r.transcriptionSeconds));
    return r;
}

// An exception thrown while reading leaves decode() before its return, so the caller gets no
// half-filled overview.
AccountOverview AccountOverview::decode(const JsonNode &node)
{
    AccountOverview r;
    wire::readObject(node,
                     wire::field("methods", r.methods),
                     wire::required("profile", r.profile),
                     wire::field("sessions", r.sessions),
                     wire::required("usage", r.usage));
    return r;
}
// One line for each record decoded above, named without its namespace because these lines stand
// inside it.
OSTREL_WIRE_RECORD_DEFINE(AccountProfile)
OSTREL_WIRE_RECORD_DEFINE(AccountMethod)
OSTREL_WIRE_RECORD_DEFINE(AccountDevice)
OSTREL_WIRE_RECORD_DEFINE(AccountUsage)
OSTREL_WIRE_RECORD_DEFINE(AccountOverview)

} // namespace ostrel
