#pragma once

// Reads HEIC/HEIF pictures through libheif for every QImageReader of the program: Debian's Qt 6
// has no image plugin for them. The size comes from the container before any pixel is decoded,
// so the callers' pixel caps hold; the decoder applies the picture's rotation and mirroring.

#include <QtGui/QImageIOHandler>

namespace ostrel {

class HeifImageHandler final : public QImageIOHandler {
public:
    bool canRead() const override;
    bool read(QImage *image) override;
    bool supportsOption(ImageOption option) const override;
    QVariant option(ImageOption option) const override;

    // True when the device's next bytes start a HEIF file libheif can read (the device is peeked).
    static bool canRead(QIODevice *device);
};

} // namespace ostrel
