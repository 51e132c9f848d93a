#pragma once

// Writing notes out: the Markdown export (a front-matter block of tags, then the body with links
// to other notes as wiki links), the plain-text reduction that titles, snippets and the
// plain-text export share, and safe, unique file names within one export.

#include <QtCore/QSet>
#include <QtCore/QString>

#include <vector>

namespace ostrel::NoteExport {

QString markdown(const QString &body, const std::vector<QString> &tags);
// The converted body alone, without the front matter.
QString exportBody(const QString &body);
QString frontMatter(const std::vector<QString> &tags);
QString wikiLinks(const QString &markdown);

// Markdown as plain text: fence lines dropped, code lines kept as they are, every other line
// reduced by `plainTextLine`.
QString plainText(const QString &markdown);
// One Markdown line reduced to its plain text (`trimmed` is the line without outer spaces/tabs).
QString plainTextLine(const QString &line, const QString &trimmed);

// The title as a file name without extension: its first 100 user-perceived characters, each
// character a file system refuses (on any platform) made "-", no outer dots or spaces;
// "Untitled" when nothing is left.
QString fileStem(const QString &title);
// stem.ext, then "stem 2.ext", "stem 3.ext"... until the lower-cased name is not in `used`;
// the chosen name joins `used` in lower case.
QString uniqueFileName(const QString &title, const QString &extension, QSet<QString> &used);

} // namespace ostrel::NoteExport
