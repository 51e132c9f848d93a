#pragma once

// Markdown files read into notes: front-matter tags, hashtags and the folder tag; wiki links
// between imported notes turned into note links; a folder path turned into a tag.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <map>
#include <optional>

namespace ostrel::NoteExport {

struct ImportedFile {
    QString body;
    QStringList tags;  // lower case, unique, in order of first appearance
    friend bool operator==(const ImportedFile &, const ImportedFile &) = default;
};

ImportedFile importedFile(const QString &markdown, const QString &title, const std::optional<QString> &folderTag);
// The front matter's one-line values ("title: Plan"), by lower-cased key, quotes taken off;
// empty without front matter.
std::map<QString, QString> frontMatterFields(const QString &markdown);
// `targets`: lower-cased note title or path -> the imported note's id.
QString noteLinks(const QString &markdown, const std::map<QString, QString> &targets);
std::optional<QString> pathComponent(const QString &path);
// Spaces and tabs off either end, as a wiki link's name is read.
QString trimBlanks(const QString &text);

} // namespace ostrel::NoteExport
