/*
 * Chooses what is uploaded for a stored image: the input bytes unchanged, or a smaller JPEG with a
 * full-size rendition beside it. prepare() sniffs the type, reads the declared size, and decodes
 * pixels only when the input does not qualify as it is. The pass-through result is built first, so
 * each step that fails before the JPEG exists can return it.
 */
#include "Platform/Imaging/ImagePreparation.h"

#include "Platform/Imaging/CappedImageReader.h"

#include <QtCore/QBuffer>
#include <QtCore/QMimeDatabase>
#include <QtGui/QImageWriter>
#include <QtGui/QPainter>

namespace ostrel::ImagePreparation {
namespace {

// A negative quality leaves the writer's default in place; the PNG rendition uses that.
std::optional<QByteArray> encode(const QImage &image, const char *format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    if (!writer.write(image))
        return std::nullopt;
    return bytes;
}

// Goes by the content alone. Whatever is not recognised as an image is labelled image/png, so the
// result is never empty.
QString detectedMime(const QByteArray &data)
{
    static const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForData(data);
    if (type.isValid() && type.name().startsWith(QLatin1String("image/")))
        return type.name();
    return QStringLiteral("image/png");
}

} // namespace

PreparedImage prepare(const QByteArray &data, int maxPixel, qint64 maxBytes)
{
    const QString mime = detectedMime(data);
    PreparedImage passThrough{data, mime, std::nullopt};
    const QSize size = CappedImageReader::declaredSize(data);
    if (!size.isValid())
        return passThrough;
    const int longer = std::max(size.width(), size.height());
    if (longer <= maxPixel && data.size() <= maxBytes && PreparedImage::webMIMETypes().contains(mime))
        return passThrough;

    // Asks for no more than the picture has: an 800 x 600 input that is only too heavy in bytes is
    // requested at 800, not at maxPixel.
    const CappedImageReader::Decoded scaled = CappedImageReader::thumbnail(data, std::min(maxPixel, longer));
    if (!scaled.image)
        return passThrough;
    // JPEG has no alpha: transparent parts go white, as on the page.
    QImage flat(scaled.image->size(), QImage::Format_RGB32);
    if (flat.isNull())
        return passThrough;
    flat.fill(Qt::white);
    {
        // The inner scope ends the painter before the image is encoded.
        QPainter painter(&flat);
        painter.drawImage(0, 0, *scaled.image);
    }
    const std::optional<QByteArray> jpeg = encode(flat, "jpeg", 85);
    if (!jpeg)
        return passThrough;

    PreparedImage prepared{*jpeg, QStringLiteral("image/jpeg"), std::nullopt};
    if (PreparedImage::webMIMETypes().contains(mime)) {
        prepared.original = PreparedImage::Rendition{data, mime};
    } else {
        // A second decode, because the first one was scaled down. If it or the PNG encoding fails,
        // the JPEG is still returned, without an original.
        const CappedImageReader::Decoded full = CappedImageReader::decode(data);
        if (full.image) {
            if (const std::optional<QByteArray> png = encode(*full.image, "png", -1))
                prepared.original = PreparedImage::Rendition{*png, QStringLiteral("image/png")};
        }
    }
    return prepared;
}

} // namespace ostrel::ImagePreparation
