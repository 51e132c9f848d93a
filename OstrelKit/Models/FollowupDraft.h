/*
 * Declares the draft as plain data: one body and subject, a list of items per attendee and a list
 * of recipients. Static decode functions build the records from JSON, and wireFields exposes the
 * members as one tuple of references.
 */
#pragma once

// The follow-up e-mail draft of a meeting.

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

struct FollowupPerAttendee {
    std::vector<QString> items;
    QString name;

    static FollowupPerAttendee decode(const JsonNode &node);
    // std::tie holds references, so the tuple must not outlive the record it came from.
    auto wireFields() const { return std::tie(items, name); }
};

struct FollowupRecipient {
    QString email;
    QString name;

    static FollowupRecipient decode(const JsonNode &node);
    auto wireFields() const { return std::tie(email, name); }
};

struct FollowupDraft {
    QString bodyMD;
    // Starts false, so a draft built without decoding is not marked as sendable.
    bool canSend = false;
    std::vector<FollowupPerAttendee> perAttendee;
    std::vector<FollowupRecipient> recipients;
    QString subject;

    static FollowupDraft decode(const JsonNode &node);
    auto wireFields() const { return std::tie(bodyMD, canSend, perAttendee, recipients, subject); }
};

OSTREL_WIRE_RECORD(FollowupPerAttendee);
OSTREL_WIRE_RECORD(FollowupRecipient);
OSTREL_WIRE_RECORD(FollowupDraft);

} // namespace ostrel
