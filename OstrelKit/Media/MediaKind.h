#pragma once

#include <QtCore/QString>
#include <optional>
#include <vector>

namespace ostrel {

// The attachments other than images that a document can carry, with what follows from the kind.
enum class MediaKind { pdf, audio };

namespace MediaKinds {
const std::vector<MediaKind> &all();
QString rawValue(MediaKind kind);
std::optional<MediaKind> fromRawValue(const QString &raw);
// By file extension, compared lower-cased: "pdf", or one of the audio extensions.
std::optional<MediaKind> fromFileExtension(const QString &extension);

QString fileExtension(MediaKind kind);   // "pdf", "m4a"
QString uploadKind(MediaKind kind);      // "document", "audio"
QString linkTitle(MediaKind kind);       // "ostrel:pdf", "ostrel:audio"
bool extractsText(MediaKind kind);       // PDFs only
} // namespace MediaKinds

} // namespace ostrel
