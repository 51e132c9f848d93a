#include "Platform/Imaging/CappedImageReader.h"

#include <QtCore/QBuffer>
#include <QtGui/QImageReader>

namespace ostrel::CappedImageReader {
namespace {

struct Reader {
    QBuffer buffer;
    QImageReader reader;

    explicit Reader(const QByteArray &data)
    {
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
        reader.setDecideFormatFromContent(true);
    }
};

std::optional<Refusal> check(QImageReader &reader, qint64 pixelCap, QSize &size)
{
    QImageReader::setAllocationLimit(kAllocationLimitMB);
    if (!reader.canRead())
        return Refusal::notAnImage;
    size = reader.size();
    // A decoder that cannot tell the size before decoding gets no chance to decode a bomb.
    if (!size.isValid() || size.isEmpty())
        return Refusal::undecodable;
    if (qint64(size.width()) * qint64(size.height()) > pixelCap)
        return Refusal::tooManyPixels;
    return std::nullopt;
}

} // namespace

QSize declaredSize(const QByteArray &data)
{
    Reader r(data);
    return r.reader.canRead() ? r.reader.size() : QSize();
}

Decoded decode(const QByteArray &data, qint64 pixelCap)
{
    Decoded out;
    Reader r(data);
    r.reader.setAutoTransform(false);
    if ((out.refusal = check(r.reader, pixelCap, out.headerSize)))
        return out;
    QImage image = r.reader.read();
    if (image.isNull())
        out.refusal = Refusal::undecodable;
    else
        out.image = std::move(image);
    return out;
}

Decoded thumbnail(const QByteArray &data, int maxSide, qint64 pixelCap)
{
    Decoded out;
    Reader r(data);
    r.reader.setAutoTransform(true);
    if ((out.refusal = check(r.reader, pixelCap, out.headerSize)))
        return out;
    const QSize full = out.headerSize;
    const bool shrink = full.width() > maxSide || full.height() > maxSide;
    if (shrink)
        r.reader.setScaledSize(full.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
    QImage image = r.reader.read();
    if (image.isNull()) {
        out.refusal = Refusal::undecodable;
        return out;
    }
    // The orientation may have swapped the sides; a decoder that ignored the scaled size is
    // scaled here.
    if (image.width() > maxSide || image.height() > maxSide)
        image = image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    out.image = std::move(image);
    return out;
}

} // namespace ostrel::CappedImageReader
