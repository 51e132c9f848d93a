#pragma once

#include "OstrelKit/Media/MediaFolder.h"
#include "OstrelKit/Media/MediaKind.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <optional>
#include <stdexcept>

namespace ostrel {

// PDFs and audio files dropped into a document, kept in "PendingMedia" until uploaded. A stored
// file is named "<lower-case uuid>.<kind's extension>" and referenced as "ostrel-media://<name>".
namespace MediaStore {

struct File {
    QByteArray data;
    QString mime;
};

QString scheme();   // "ostrel-media"

// "<support folder>/PendingMedia" unless replaced (tests).
MediaFolder::Setting &folder();
// The folder plus the name; callers pass names that passed isValidName.
QString fileURL(const QString &name);

// Writes a new file atomically; its name, or none (reported and logged) on failure.
std::optional<QString> write(const QByteArray &data, MediaKind kind);
// The file's bytes and MIME type ("application/octet-stream" when its extension names none);
// none for an invalid name or a file that is missing, unreadable or outside the folder.
std::optional<File> read(const QString &name);
// Deletes the file; an invalid name does nothing. Throws FileRemoveError when it cannot.
void remove(const QString &name);

bool isValidName(const QString &name);
std::optional<QString> mimeType(const QString &extension);

} // namespace MediaStore

class FileRemoveError : public std::runtime_error {
public:
    explicit FileRemoveError(const QString &reason);
};

// Recognises and takes apart the references of the editor's media.
namespace MediaRefs {
// The kind guessed from a reference's or file name's extension (query dropped).
std::optional<MediaKind> kind(const QString &reference);
// The stored file name an "ostrel-media://<name>" reference names (no path allowed).
std::optional<QString> localName(const QString &reference);
// Whether the text begins with one of the editor's three schemes.
bool isAppSchemeURL(const QString &text);
} // namespace MediaRefs

} // namespace ostrel
