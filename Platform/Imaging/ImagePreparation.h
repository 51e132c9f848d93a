#pragma once

#include "OstrelKit/Media/PreparedImage.h"

namespace ostrel::ImagePreparation {

// What is uploaded for a stored image: the bytes as they are when their longer side is at most
// `maxPixel`, they hold at most `maxBytes` and their type is one a web page shows; otherwise a
// JPEG (quality 0.85, orientation applied, no metadata) whose longer side is at most `maxPixel`,
// with the full-size rendition beside it (the input for a web type, else a PNG of it). Never
// fails: what cannot be decoded (or is over the pixel cap) passes through with its best-known type.
PreparedImage prepare(const QByteArray &data, int maxPixel, qint64 maxBytes);

} // namespace ostrel::ImagePreparation
