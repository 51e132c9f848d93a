#include "OstrelKit/Models/AccountOverview.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

AccountProfile AccountProfile::decode(const JsonNode &node)
{
    wire::requireObject(node);
    AccountProfile r;
    readField(node["avatar_key"], r.avatarKey);
    readField(node["avatar_source"], r.avatarSource);
    readField(node["display_name"], r.displayName);
    readField(node["email"], r.email);
    readField(node["first_name"], r.firstName);
    readField(node["google_avatar_available"], r.googleAvatarAvailable);
    readField(node["has_password"], r.hasPassword);
    readField(node["id"], r.id);
    readField(node["last_name"], r.lastName);
    return r;
}

AccountMethod AccountMethod::decode(const JsonNode &node)
{
    wire::requireObject(node);
    AccountMethod r;
    readField(node["email"], r.email);
    readField(node["provider"], r.provider);
    return r;
}

AccountDevice AccountDevice::decode(const JsonNode &node)
{
    wire::requireObject(node);
    AccountDevice r;
    readField(node["device_name"], r.deviceName);
    readField(node["id"], r.id);
    readField(node["is_current"], r.isCurrent);
    readField(node["last_used_at"], r.lastUsedAt);
    return r;
}

AccountUsage AccountUsage::decode(const JsonNode &node)
{
    wire::requireObject(node);
    AccountUsage r;
    readField(node["ai_limit"], r.aiLimit);
    readField(node["ai_requests"], r.aiRequests);
    readField(node["attachment_bytes"], r.attachmentBytes);
    readField(node["attachment_limit"], r.attachmentLimit);
    readField(node["available"], r.available);
    readField(node["month"], r.month);
    readField(node["resets_at"], r.resetsAt);
    readField(node["transcription_limit"], r.transcriptionLimit);
    readField(node["transcription_seconds"], r.transcriptionSeconds);
    return r;
}

AccountOverview AccountOverview::decode(const JsonNode &node)
{
    wire::requireObject(node);
    AccountOverview r;
    readField(node["methods"], r.methods);
    readRequired(node["profile"], r.profile);
    readField(node["sessions"], r.sessions);
    readRequired(node["usage"], r.usage);
    return r;
}

} // namespace ostrel
