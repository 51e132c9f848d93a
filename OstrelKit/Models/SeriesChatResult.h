/*
 * Models a series answer as nested value records: SeriesChatResult owns a list of SeriesCitation
 * and one SeriesQuestionCoverage, and each citation owns a SeriesSourceLocation. Each type has a
 * static decode that builds it from JSON and a wireFields that gives its members as a tuple of
 * references. The inner types come before the outer ones because they are held by value and must
 * be complete there.
 */
#pragma once

// An answer about a meeting series, with its cited sources and coverage counters. Read only.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/OpenEnums.h"
#include "OstrelKit/Models/WireRecord.h"

#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

namespace ostrel {

struct SeriesSourceLocation {
    std::int64_t endChar = 0;
    std::int64_t startChar = 0;
    // Optional, so turn zero stays distinct from no turn at all.
    std::optional<std::int64_t> turnIndex;

    static SeriesSourceLocation decode(const JsonNode &node);
    // The tuple refers to this record's own members and must not outlive it.
    auto wireFields() const { return std::tie(endChar, startChar, turnIndex); }
};

struct SeriesQuestionCoverage {
    std::int64_t availableSources = 0;
    std::int64_t completedMeetings = 0;
    bool limited = false;
    std::int64_t missingSources = 0;
    std::int64_t searchedSources = 0;
    std::int64_t suppliedExcerpts = 0;

    static SeriesQuestionCoverage decode(const JsonNode &node);
    auto wireFields() const
    {
        return std::tie(availableSources, completedMeetings, limited, missingSources, searchedSources, suppliedExcerpts);
    }
};

struct SeriesCitation {
    SeriesSourceLocation location;  // required
    QString meetingID;
    QString meetingTitle;
    QString sourceID;
    SeriesSourceKind sourceKind;
    Date startedAt = Date::distantPast();
    // Part of wireFields along with startedAt, so comparing two tuples tells apart two spellings
    // of the same instant.
    QString startedAtRaw;
    QString text;
    std::optional<QString> turnTextSha256;
    QString version;

    static SeriesCitation decode(const JsonNode &node);
    auto wireFields() const
    {
        return std::tie(location, meetingID, meetingTitle, sourceID, sourceKind, startedAt, startedAtRaw, text,
                        turnTextSha256, version);
    }
};

struct SeriesChatResult {
    QString answer;
    std::vector<SeriesCitation> citations;
    SeriesQuestionCoverage coverage;  // required
    SeriesQuestionScope scope;
    QString seriesID;
    bool supported = false;

    static SeriesChatResult decode(const JsonNode &node);
    auto wireFields() const { return std::tie(answer, citations, coverage, scope, seriesID, supported); }
};

OSTREL_WIRE_RECORD(SeriesSourceLocation);
OSTREL_WIRE_RECORD(SeriesQuestionCoverage);
OSTREL_WIRE_RECORD(SeriesCitation);
OSTREL_WIRE_RECORD(SeriesChatResult);

} // namespace ostrel
