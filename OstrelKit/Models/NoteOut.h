#pragma once

// One note, with or without its Markdown body.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/WireRecord.h"

#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

namespace ostrel {

struct NoteOut {
    bool archived = false;
    std::int64_t backlinkCount = 0;
    std::optional<QString> bodyMD;  // a present empty body stays present
    std::vector<QString> categoryIds;
    Date createdAt = Date::distantPast();
    bool deleted = false;
    bool hasAttachments = false;
    QString id;
    bool locked = false;
    std::optional<QString> meetingID;
    bool pinned = false;
    QString snippet;
    std::vector<QString> tags;
    QString title;
    Date updatedAt = Date::distantPast();
    QString updatedAtRaw;  // the note's base version for saves

    const QString &identity() const { return id; }
    // The title, or the catalogue's "Untitled" for the empty title (a title of blanks is kept).
    QString displayTitle() const;
    static NoteOut decode(const JsonNode &node);
    auto wireFields() const
    {
        return std::tie(archived, backlinkCount, bodyMD, categoryIds, createdAt, deleted, hasAttachments, id, locked,
                        meetingID, pinned, snippet, tags, title, updatedAt, updatedAtRaw);
    }
};

OSTREL_WIRE_RECORD(NoteOut);

} // namespace ostrel
