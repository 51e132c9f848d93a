#pragma once

// The answer to a question about one meeting, with its citations and, for answers given from a
// live transcript snapshot, the snapshot's coverage and gaps. Written to the local chat archive
// and read back with the same keys.

#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/MeetingTranscriptGap.h"
#include "OstrelKit/Models/WireRecord.h"
#include "OstrelKit/Models/WireWrite.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

namespace ostrel {

struct MeetingCitation {
    std::optional<QString> snapshotID;
    std::optional<QString> sourceID;
    QString speaker;
    QString text;
    QString timestamp;
    std::int64_t turnIndex = 0;

    MeetingCitation() = default;
    MeetingCitation(std::int64_t turnIndex, QString speaker, QString timestamp, QString text,
                    std::optional<QString> sourceID = std::nullopt, std::optional<QString> snapshotID = std::nullopt);

    static MeetingCitation decode(const JsonNode &node);
    wire::OrderedJson toJson() const;
    auto wireFields() const { return std::tie(snapshotID, sourceID, speaker, text, timestamp, turnIndex); }
};

struct MeetingChatResult {
    QString answer;
    std::vector<MeetingCitation> citations;
    std::optional<std::int64_t> coveredUntil;
    std::optional<std::vector<MeetingTranscriptGap>> gaps;  // absent differs from empty
    std::optional<QString> resultKind;
    std::optional<QString> snapshotID;
    bool supported = false;
    std::optional<std::int64_t> transcriptRevision;

    MeetingChatResult() = default;
    // An answer without snapshot details (the chat keeps one beside each series answer).
    MeetingChatResult(QString answer, std::vector<MeetingCitation> citations, bool supported);

    static MeetingChatResult decode(const JsonNode &node);
    wire::OrderedJson toJson() const;

    // The reply to a meeting question, checked whole: throws URLError(cannotParseResponse) when
    // the bytes do not decode or break any of the reply's limits.
    static MeetingChatResult verified(const QByteArray &reply);

    auto wireFields() const
    {
        return std::tie(answer, citations, coveredUntil, gaps, resultKind, snapshotID, supported, transcriptRevision);
    }

    // The shape a reply is checked in before it is read as a result; read strictly.
    struct Reply {
        struct Source {
            std::int64_t turn_index = 0;
            QString speaker;
            QString timestamp;
            QString text;
            std::optional<QString> source_id;
            std::optional<QString> snapshot_id;
            static Source decode(const JsonNode &node);
        };
        struct Gap {
            std::int64_t first_sample = 0;
            std::int64_t end_sample = 0;
            QString reason;
            static Gap decode(const JsonNode &node);
        };
        std::optional<QString> result_kind;
        std::optional<QString> snapshot_id;
        std::optional<std::int64_t> transcript_revision;
        std::optional<std::int64_t> covered_until;
        std::optional<std::vector<Gap>> gaps;
        QString answer;
        bool supported = false;
        std::vector<Source> citations;
        static Reply decode(const JsonNode &node);
    };
};

OSTREL_WIRE_RECORD(MeetingCitation);
OSTREL_WIRE_RECORD(MeetingChatResult);

} // namespace ostrel
