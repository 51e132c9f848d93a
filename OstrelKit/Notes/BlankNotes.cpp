/*
 * Decides whether a note is still blank and unedited, and finds one to use again. Only the most
 * recently updated note that is not archived, deleted or pinned is judged; older blank ones are
 * not considered.
 */
#include "OstrelKit/Notes/BlankNotes.h"

namespace ostrel::BlankNotes {

bool isMeaningfulTagName(const QString &text)
{
    const QString trimmed = text.trimmed();
    // " # " counts as no name, "#a" as one.
    return !trimmed.isEmpty() && trimmed != QLatin1String("#");
}

bool isUntouchedBlankNote(const NoteOut &n)
{
    return !n.archived && !n.deleted && !n.pinned && !n.locked && !n.meetingID && !n.hasAttachments && n.tags.empty()
        && n.backlinkCount == 0 && n.createdAt != Date::distantPast() && n.updatedAt == n.createdAt && n.title.isEmpty()
        && n.snippet.isEmpty() && n.bodyMD && !isMeaningfulTagName(*n.bodyMD);
}

std::optional<NoteOut> reusableBlankNote(const std::vector<NoteOut> &notes, const QSet<QString> &excluding)
{
    const NoteOut *latest = nullptr;
    for (const NoteOut &n : notes) {
        if (n.archived || n.deleted || n.pinned)
            continue;
        // Strictly greater only: among equals the first in the list stays.
        if (!latest || latest->updatedAt < n.updatedAt
            || (latest->updatedAt == n.updatedAt
                && (latest->createdAt < n.createdAt || (latest->createdAt == n.createdAt && latest->id < n.id))))
            latest = &n;
    }
    // Exclusion comes after the choice, so an excluded latest note gives none, not the next one.
    if (!latest || excluding.contains(latest->id))
        return std::nullopt;
    NoteOut judged = *latest;
    // An empty body is put into the copy so that a note held without its body can still pass.
    judged.bodyMD = QString();
    if (!isUntouchedBlankNote(judged))
        return std::nullopt;
    return *latest;
}

} // namespace ostrel::BlankNotes
