#pragma once

#include "OstrelKit/Auth/AvatarSettingsModel.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

class QImage;
class QImageReader;

namespace ostrel {

// Turns a chosen picture into the account photo: upright, at most 512 pixels on its longer side,
// transparency flattened onto white, JPEG at the first of 0.82, 0.65, 0.45 that fits 256 KiB.
namespace AvatarImage {

inline constexpr int kMaxPixelSize = 512;
inline constexpr qsizetype kMaxByteCount = 262144;
inline constexpr int kJpegQualities[] = {82, 65, 45};

// Throw AvatarImageFailure.
QByteArray jpegData(const QString &filePath);
QByteArray jpegDataFromBytes(const QByteArray &imageData);
QByteArray encodeJPEG(QImageReader &reader);

// A picture shown small: the first image of the bytes, upright, decoded straight to at most 512
// pixels on its longer side. A null image when the bytes are no picture.
QImage thumbnail(const QByteArray &imageData);

// The model's preparation step for a file, run on a worker thread.
AvatarSettingsModel::Preparation preparation(const QString &filePath);

} // namespace AvatarImage
} // namespace ostrel
