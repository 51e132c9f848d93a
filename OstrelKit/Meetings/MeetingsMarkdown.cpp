#include "OstrelKit/Meetings/MeetingsMarkdown.h"

namespace ostrel::MeetingsMarkdown {

QString section(const QString &title, const QString &notes, const QString &personalNotes)
{
    QStringList parts;
    for (const QString &part : {notes, personalNotes})
        if (!part.isEmpty())
            parts << part;
    return QStringLiteral("# ") + title + QStringLiteral("\n\n") + parts.join(QStringLiteral("\n\n"));
}

QString document(const QStringList &sections)
{
    return sections.join(QStringLiteral("\n\n---\n\n"));
}

} // namespace ostrel::MeetingsMarkdown
