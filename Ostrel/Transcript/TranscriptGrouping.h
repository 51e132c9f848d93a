#pragma once

// Joins transcript words into speaker turns: consecutive words of one speaker on one channel and
// relay epoch form a turn until the speaker changes, falls silent for more than two seconds, the
// text grows past 500 characters, the silence crosses an untranscribed stretch, or somebody on
// another channel speaks inside the silence.

#include "OstrelKit/Base/Uuid.h"

#include <QtCore/QString>
#include "OstrelKit/Base/Json.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace ostrel::transcript {

namespace TranscriptGrouping {

struct Word {
    Uuid id;
    Uuid epochID;
    std::int64_t channel = 0;
    std::int64_t firstSample = 0;
    std::int64_t endSample = 0;
    QString speaker;
    QString text;
    friend bool operator==(const Word &, const Word &) = default;
    static Word decode(const nlohmann::json &json);   // throws std::runtime_error
};

struct Group {
    Uuid id;
    Uuid epochID;
    std::int64_t channel = 0;
    std::vector<Uuid> wordIDs;
    std::int64_t firstSample = 0;
    std::int64_t endSample = 0;
    QString speaker;
    QString text;
    friend bool operator==(const Group &, const Group &) = default;
    static Group decode(const nlohmann::json &json);
};

// Half-open sample intervals indexed for binary search.
class Intervals {
public:
    explicit Intervals(std::vector<std::pair<std::int64_t, std::int64_t>> pairs);
    // Some interval intersects [a, b).
    bool overlaps(std::int64_t a, std::int64_t b) const;
    // Some interval lies entirely inside [a, b].
    bool containsInterval(std::int64_t a, std::int64_t b) const;

private:
    std::size_t lowerBound(std::int64_t value) const;
    std::vector<std::int64_t> m_starts;
    std::vector<std::int64_t> m_minimumEnds;
    std::vector<std::int64_t> m_maximumEnds;
};

// Words and "breaks" (stretches that split turns) to turns, in transcript order.
std::vector<Group> group(std::vector<Word> words, const std::vector<std::pair<std::int64_t, std::int64_t>> &breaks);

// Transcript order: first sample, then channel, then the id's upper-case text.
bool comesBefore(std::int64_t firstA, std::int64_t channelA, const Uuid &idA, std::int64_t firstB, std::int64_t channelB,
                 const Uuid &idB);

} // namespace TranscriptGrouping

} // namespace ostrel::transcript
