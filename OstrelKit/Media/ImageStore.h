#pragma once

#include "OstrelKit/Media/MediaFolder.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <optional>

namespace ostrel {

// Images pasted, dropped or shared into a document, kept in "PendingImages" until uploaded. A
// stored image is "<lower-case uuid>.<extension of the detected type>"; documents refer to it as
// "ostrel-image://<uuid>" (never with the extension). The folder listing is the index.
namespace ImageStore {

struct Saved {
    QString id;
    QString ext;
};
struct Image {
    QByteArray data;
    QString mime;
};

QString scheme();   // "ostrel-image"

// "<support folder>/PendingImages" unless replaced (tests).
MediaFolder::Setting &folder();

// Writes a new file atomically, whatever the bytes are; none (reported and logged) on failure.
std::optional<Saved> save(const QByteArray &data);
QString fileURL(const QString &id, const QString &ext);
// The image whose file name without extension is `id`, with the MIME type its extension names
// ("image/png" when none). `id` must be a lower-case UUID text.
std::optional<Image> load(const QString &id);
// Deletes "<id>.<ext>". Throws FileRemoveError when it cannot (a missing file included).
void remove(const QString &id, const QString &ext);

// Whether the bytes are of an image type, judged by their content.
bool isImage(const QByteArray &data);
// The preferred extension of the image type detected in the bytes ("jpeg", "png", "gif"...);
// "png" when none is detected.
QString fileExtension(const QByteArray &data);
// A lower-case UUID text, the only form an image id takes.
bool isImageID(const QString &text);

} // namespace ImageStore

// Posted on the default notification centre after every accepted upload; user info "from" (the
// local reference) and "to" (the reference that replaced it).
inline constexpr auto kImageRewrittenNotification = "ziririvi.imageRewritten";

} // namespace ostrel
