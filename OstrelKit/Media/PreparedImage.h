#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

namespace ostrel {

// What is uploaded for a stored image: the bytes themselves when they are small enough and of a
// type a web page shows, otherwise a scaled-down JPEG with a full-size rendition beside it.
struct PreparedImage {
    struct Rendition {
        QByteArray data;
        QString mime;
    };
    QByteArray data;
    QString mime;
    std::optional<Rendition> original;

    // "image/jpeg", "image/png", "image/gif", "image/webp".
    static const QStringList &webMIMETypes();
};

// Makes a PreparedImage from image bytes, the largest allowed side and byte count; never fails
// (a picture it cannot decode passes through). The decoder lives with the platform layer
// (Platform/Imaging), so the kit takes it as a function.
using ImagePreparer = std::function<PreparedImage(const QByteArray &data, int maxPixel, qint64 maxBytes)>;

} // namespace ostrel
