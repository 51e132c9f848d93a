#include "OstrelKit/Meetings/CaptureNotesMerge.h"

#include "OstrelKit/Strings/Strings.h"

namespace ostrel {

namespace {

QString section(const QString &notes)
{
    return QStringLiteral("## ") + Strings::App::myNotes() + QStringLiteral("\n\n") + notes;
}

} // namespace

QString mergeCaptureNotes(const QString &captureNotes, const std::optional<QString> &previous, const QString &meetingNotes)
{
    if (captureNotes.trimmed().isEmpty())
        return meetingNotes;
    const QString fresh = section(captureNotes);
    if (previous && !previous->isEmpty()) {
        const QString old = section(*previous);
        // Exactly the old section goes: counting it off in user-perceived characters would also
        // take a prepended mark before it, which joins the section's "#" into one cluster.
        if (meetingNotes.endsWith(old))
            return meetingNotes.left(meetingNotes.size() - old.size()) + fresh;
    }
    if (meetingNotes.endsWith(fresh))
        return meetingNotes;
    if (meetingNotes.isEmpty())
        return fresh;
    return meetingNotes + QStringLiteral("\n\n") + fresh;
}

} // namespace ostrel
