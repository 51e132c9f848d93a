#pragma once

#include <QtCore/QString>

#include <optional>

namespace ostrel::ImportOriginals {

// A link to the stored source file of an import: an "ostrel-remote" address whose host and path
// are exactly "sources", an identifier in UUID form and a file name of letters, digits and dots
// (not dots alone). False for anything else, text that is no URL included.
bool isOriginalLink(const QString &text);

// The upload key of such a link ("sources/<id>/<name>"); none for any other text.
std::optional<QString> originalKey(const QString &text);

// The name a downloaded original is saved under: the last part of the given name, else the link's
// last path part, else "original.bin"; control characters dropped, at most 200 user-perceived
// characters and the file system's 255 bytes (a byte cut keeps the extension).
QString fileName(const std::optional<QString> &name, const QString &source);

// Writes a fetched original as a local copy: a new folder (a fresh upper-case UUID) under
// "ImportDownloads" in the app's support folder, holding the one file named by `fileName`.
// Returns the file's path; throws FileWriteError. A folder made before a failed write stays.
QString keepLocalCopy(const QByteArray &bytes, const std::optional<QString> &name, const QString &link);

} // namespace ostrel::ImportOriginals
