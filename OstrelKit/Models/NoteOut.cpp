#include "OstrelKit/Models/NoteOut.h"

#include "OstrelKit/Models/WireRead.h"
#include "OstrelKit/Strings/Catalogue.h"

namespace ostrel {

QString NoteOut::displayTitle() const
{
    return title.isEmpty() ? Strings::Notes::untitled() : title;
}

NoteOut NoteOut::decode(const JsonNode &node)
{
    wire::requireObject(node);
    NoteOut r;
    readField(node["archived"], r.archived);
    readField(node["backlink_count"], r.backlinkCount);
    readField(node["body_md"], r.bodyMD);
    readField(node["category_ids"], r.categoryIds);
    readField(node["created_at"], r.createdAt);
    readField(node["deleted"], r.deleted);
    readField(node["has_attachments"], r.hasAttachments);
    readField(node["id"], r.id);
    readField(node["locked"], r.locked);
    readField(node["meeting_id"], r.meetingID);
    readField(node["pinned"], r.pinned);
    readField(node["snippet"], r.snippet);
    readField(node["tags"], r.tags);
    readField(node["title"], r.title);
    readField(node["updated_at"], r.updatedAt, r.updatedAtRaw);
    return r;
}

} // namespace ostrel
