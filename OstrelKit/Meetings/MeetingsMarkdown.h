#pragma once

// The Markdown document of several meetings' notes that the list copies or saves as
// "Meetings.md": one section per meeting, "# <title>", then its notes and the person's notes.

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace ostrel::MeetingsMarkdown {

// One meeting's section; empty notes are left out.
QString section(const QString &title, const QString &notes, const QString &personalNotes);
// The sections joined by a line of three hyphens with a blank line on each side.
QString document(const QStringList &sections);

} // namespace ostrel::MeetingsMarkdown
