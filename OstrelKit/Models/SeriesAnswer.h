#pragma once

// The reply to a question about a meeting series, read strictly and checked whole. Also
// written to and read from the local chat archive with the same keys.

#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/SeriesSource.h"
#include "OstrelKit/Models/WireWrite.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cstdint>
#include <vector>

namespace ostrel {

struct SeriesAnswer {
    struct Coverage {
        std::int64_t completedMeetings = 0;
        std::int64_t availableSources = 0;
        std::int64_t missingSources = 0;
        std::int64_t searchedSources = 0;
        std::int64_t suppliedExcerpts = 0;
        bool limited = false;

        static Coverage decode(const JsonNode &node);
        wire::OrderedJson toJson() const;
    };

    QString scope;
    QString seriesID;
    QString answer;
    bool supported = false;
    std::vector<SeriesSource> citations;
    Coverage coverage;

    // Throws URLError(cannotParseResponse) unless the bytes decode and every limit holds.
    static SeriesAnswer verified(const QByteArray &reply, const QString &seriesID);

    static SeriesAnswer decode(const JsonNode &node);
    wire::OrderedJson toJson() const;
};

} // namespace ostrel
