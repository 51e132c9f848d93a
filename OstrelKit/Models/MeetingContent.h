/*
 * Declares the record that MeetingContent::decode fills and that wireFields() exposes as one
 * tuple. It is plain data: the members are public and nothing here checks them against each other.
 */
#pragma once

// The full content of one meeting: notes, personal notes, transcript and speaker labels.

#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/CaptureContext.h"
#include "OstrelKit/Models/WireRecord.h"

#include <QtCore/QString>

#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace ostrel {

struct MeetingContent {
    std::vector<QString> attendees;
    std::optional<CaptureContext> captureContext;
    std::optional<QString> captureMode;
    // An absent duration stays distinct from a duration of 0.
    std::optional<std::int64_t> durationSeconds;
    std::optional<QString> enhanceModel;
    QString id;
    QString notes;
    std::optional<QString> notesUpdatedAt;  // the service's text, never parsed
    QString personalNotes;
    QString personalNotesUpdatedAt;         // the service's text, never parsed
    std::optional<std::int64_t> speakerAttributionVersion;
    std::vector<QString> speakerLabels;
    std::map<QString, QString> speakerMap;
    QString speakerSelf;
    QString title;
    std::optional<QString> transcript;  // Markdown turns

    // Returns a reference into the record, so it must not outlive the record.
    const QString &identity() const { return id; }
    static MeetingContent decode(const JsonNode &node);
    // std::tie makes a tuple of references, not copies: the tuple is valid only while this object
    // lives, and it shows later changes to the members. A member left out here is missing for all
    // code that goes through wireFields().
    auto wireFields() const
    {
        return std::tie(attendees, captureContext, captureMode, durationSeconds, enhanceModel, id, notes, notesUpdatedAt,
                        personalNotes, personalNotesUpdatedAt, speakerAttributionVersion, speakerLabels, speakerMap,
                        speakerSelf, title, transcript);
    }
};

OSTREL_WIRE_RECORD(MeetingContent);

} // namespace ostrel
