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

} // namespace ostrel::ImportOriginals
