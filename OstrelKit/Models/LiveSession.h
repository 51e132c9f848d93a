/*
 * Groups the session with the smaller replies that refer to it. LiveSession carries the full
 * state, LiveEpochGrant repeats its session id and generation, and LiveRevision carries just two
 * numbers. Each record is built by its own decode and lists its members in wireFields, so a new
 * member has to be added in both places.
 */
#pragma once

// The live transcription session, its streaming grants and revisions, and the resolution
// of a transcript source.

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

struct LiveSession {
    QString captureID;
    // Counts start at zero, so an undecoded record looks the same as one whose counts were sent as
    // zero.
    std::int64_t capturedThrough = 0;
    std::optional<QString> finishingDeadline;  // the service's text, never parsed
    std::int64_t generation = 0;
    QString leaseExpiresAt;  // the service's text, never parsed
    std::int64_t maximumSamples = 0;
    QString meetingID;
    std::int64_t revision = 0;
    QString sessionID;
    QString state;
    std::int64_t version = 0;

    static LiveSession decode(const JsonNode &node);
    auto wireFields() const { return std::tie(captureID, capturedThrough, finishingDeadline, generation, leaseExpiresAt, maximumSamples, meetingID, revision, sessionID, state, version); }
};

// Ties a grant to an epoch, a session and a generation through plain values; nothing here checks
// that they match a LiveSession.
struct LiveEpochGrant {
    QString epochID;
    std::int64_t expiresAt = 0;
    std::int64_t generation = 0;
    QString grant;
    QString relayOrigin;
    std::int64_t reservedThrough = 0;
    QString sessionID;
    std::int64_t version = 0;

    static LiveEpochGrant decode(const JsonNode &node);
    auto wireFields() const { return std::tie(epochID, expiresAt, generation, grant, relayOrigin, reservedThrough, sessionID, version); }
};

struct LiveRevision {
    std::int64_t revision = 0;
    std::int64_t version = 0;

    static LiveRevision decode(const JsonNode &node);
    auto wireFields() const { return std::tie(revision, version); }
};

struct LiveSourceResolution {
    QString snapshotID;
    QString sourceID;
    // Optional because 0 is a value of its own: absent means no turn index was given, while 0 is
    // an index.
    std::optional<std::int64_t> turnIndex;
    bool valid = false;

    static LiveSourceResolution decode(const JsonNode &node);
    auto wireFields() const { return std::tie(snapshotID, sourceID, turnIndex, valid); }
};

OSTREL_WIRE_RECORD(LiveSession);
OSTREL_WIRE_RECORD(LiveEpochGrant);
OSTREL_WIRE_RECORD(LiveRevision);
OSTREL_WIRE_RECORD(LiveSourceResolution);

} // namespace ostrel
