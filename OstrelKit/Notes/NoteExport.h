#pragma once

// The Markdown export of a note: a front-matter block of its tags, then its body with links to
// other notes turned into wiki links (outside fenced code blocks).

#include <QtCore/QString>

#include <vector>

namespace ostrel::NoteExport {

QString markdown(const QString &body, const std::vector<QString> &tags);
QString exportBody(const QString &body);
QString frontMatter(const std::vector<QString> &tags);
QString wikiLinks(const QString &markdown);

} // namespace ostrel::NoteExport
