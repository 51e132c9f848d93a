/*
 * Reads notes from JSON and supplies the title to show for them. The fallback title is worked out
 * at display time and never stored, so the title member keeps the text it was given.
 */
#include "OstrelKit/Models/NoteOut.h"

#include "OstrelKit/Models/WireRead.h"
#include "OstrelKit/Strings/Catalogue.h"

namespace ostrel {

QString NoteOut::displayTitle() const
{
    // isEmpty() is true for a null QString as well as an empty one, so both get the fallback; a
    // title of one space does not.
    return title.isEmpty() ? Strings::Notes::untitled() : title;
}

NoteOut NoteOut::decode(const JsonNode &node)
{
    NoteOut r;
    // updated_at fills both the Date and updatedAtRaw. The raw text matters because saves use it
    // as the note's base version.
    wire::readObject(node,
                     wire::field("archived", r.archived),
                     wire::field("backlink_count", r.backlinkCount),
                     wire::field("body_md", r.bodyMD),
                     wire::field("category_ids", r.categoryIds),
                     wire::field("created_at", r.createdAt),
                     wire::field("deleted", r.deleted),
                     wire::field("has_attachments", r.hasAttachments),
                     wire::field("id", r.id),
                     wire::field("locked", r.locked),
                     wire::field("meeting_id", r.meetingID),
                     wire::field("pinned", r.pinned),
                     wire::field("snippet", r.snippet),
                     wire::field("tags", r.tags),
                     wire::field("title", r.title),
                     wire::field("updated_at", r.updatedAt, r.updatedAtRaw));
    return r;
}
OSTREL_WIRE_RECORD_DEFINE(NoteOut)

} // namespace ostrel
