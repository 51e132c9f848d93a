#pragma once

// Decoding pictures that come from outside (pasted, shared, downloaded) without letting a
// crafted file exhaust memory: the size in the header is checked against a pixel cap before any
// pixel is decoded, and Qt's own allocation limit stands behind it.

#include <QtCore/QByteArray>
#include <QtCore/QSize>
#include <QtGui/QImage>

#include <optional>

namespace ostrel::CappedImageReader {

// 50 million pixels: a 48-megapixel camera picture passes; 20,000 x 20,000 does not.
inline constexpr qint64 kPixelCap = 50'000'000;
// Qt's decoder refuses to allocate more than this (megabytes) for one image.
inline constexpr int kAllocationLimitMB = 256;

enum class Refusal { notAnImage, tooManyPixels, undecodable };

struct Decoded {
    std::optional<QImage> image;
    std::optional<Refusal> refusal;
    QSize headerSize;
};

// The size the picture's header declares; invalid when there is no readable header.
QSize declaredSize(const QByteArray &data);
// The first picture at full size, orientation not applied.
Decoded decode(const QByteArray &data, qint64 pixelCap = kPixelCap);
// The first picture scaled so its longer side is at most `maxSide` (never enlarged), with its
// orientation applied; decoders that can scale while decoding (JPEG) do so.
Decoded thumbnail(const QByteArray &data, int maxSide, qint64 pixelCap = kPixelCap);

} // namespace ostrel::CappedImageReader
