/*
 * Declares the transcript page and the pieces it is made of, together with the receipt. LiveRange
 * is the shared unit of coverage, while gaps and words carry their own sample bounds. The decode
 * functions build these records, and hasMore, nextCursor and replacesAll travel with the page for
 * whoever combines several of them.
 */
#pragma once

// A page of the live transcript: words, gaps and covered sample ranges (16 kHz samples),
// and the receipt for streamed audio.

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

struct LiveRange {
    // The end is declared before the start, so positional initialisation reads backwards:
    // LiveRange{320, 160} starts at sample 160 and ends at 320. Name the members when filling one
    // by hand.
    std::int64_t endSample = 0;
    std::int64_t firstSample = 0;

    static LiveRange decode(const JsonNode &node);
    auto wireFields() const { return std::tie(endSample, firstSample); }
};

struct LiveGap {
    std::int64_t endSample = 0;
    std::int64_t firstSample = 0;
    QString reason;

    static LiveGap decode(const JsonNode &node);
    auto wireFields() const { return std::tie(endSample, firstSample, reason); }
};

struct LiveWord {
    std::int64_t channel = 0;
    std::int64_t endSample = 0;
    QString epochID;
    std::int64_t firstSample = 0;
    QString id;
    std::int64_t revision = 0;
    QString speaker;
    QString text;

    // Words are identified by id alone, so two revisions of a word with the same id have equal
    // identities.
    const QString &identity() const { return id; }
    static LiveWord decode(const JsonNode &node);
    auto wireFields() const { return std::tie(channel, endSample, epochID, firstSample, id, revision, speaker, text); }
};

struct LiveReceipt {
    // A list of lists of ranges; an empty outer list differs from one holding empty inner lists.
    std::vector<std::vector<LiveRange>> coverage;
    std::int64_t generation = 0;
    std::int64_t reservedThrough = 0;
    std::int64_t revision = 0;
    bool terminal = false;
    std::int64_t version = 0;

    static LiveReceipt decode(const JsonNode &node);
    auto wireFields() const { return std::tie(coverage, generation, reservedThrough, revision, terminal, version); }
};

struct LiveSnapshot {
    QString captureID;
    std::int64_t capturedThrough = 0;
    std::vector<std::vector<LiveRange>> coverage;
    std::optional<QString> finishingDeadline;
    std::vector<LiveGap> gaps;
    std::int64_t generation = 0;
    bool hasMore = false;
    QString leaseExpiresAt;
    std::int64_t maximumSamples = 0;
    QString meetingID;
    QString nextCursor;
    // Starts false, so a record filled by hand does not claim to replace everything.
    bool replacesAll = false;
    std::int64_t revision = 0;
    QString sessionID;
    QString state;
    // Elements are single LiveWord records, despite the name.
    std::vector<LiveWord> turns;
    std::int64_t version = 0;

    static LiveSnapshot decode(const JsonNode &node);
    auto wireFields() const { return std::tie(captureID, capturedThrough, coverage, finishingDeadline, gaps, generation, hasMore, leaseExpiresAt, maximumSamples, meetingID, nextCursor, replacesAll, revision, sessionID, state, turns, version); }
};

OSTREL_WIRE_RECORD(LiveRange);
OSTREL_WIRE_RECORD(LiveGap);
OSTREL_WIRE_RECORD(LiveWord);
OSTREL_WIRE_RECORD(LiveReceipt);
OSTREL_WIRE_RECORD(LiveSnapshot);

} // namespace ostrel
