#include "Platform/Imaging/CappedImageReader.h"
#include "Platform/Imaging/ImagePreparation.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <QtGui/QImageWriter>
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#if defined(OSTREL_ASAN)
// The sanitizer runtime's hook (GCC ships the function, not its header).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void *, std::size_t),
                                                        void (*)(const volatile void *));
#define OSTREL_ALLOCATION_HOOKS 1
#endif

namespace ostrel::test {
namespace {

QByteArray encoded(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

// Noise does not compress, so the byte limits are reached with small pictures.
QImage noise(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            line[x] = 0xff000000u | (seed >> 8);
        }
    }
    return image;
}

QSize sizeOf(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).size();
}

TEST(ImagePreparation, PassesSmallWebPicturesAndScalesTheRest)
{
    const QByteArray smallPNG = encoded(noise(40, 30), "png");
    const PreparedImage passed = ImagePreparation::prepare(smallPNG, 2560, 1500000);
    EXPECT_EQ(passed.data, smallPNG);
    EXPECT_EQ(passed.mime, QStringLiteral("image/png"));
    EXPECT_FALSE(passed.original);

    // Too many pixels on the longer side: a JPEG of the limit, the input kept beside it.
    const QByteArray wide = encoded(noise(400, 100), "jpeg", 90);
    const PreparedImage scaled = ImagePreparation::prepare(wide, 200, 1500000);
    EXPECT_EQ(scaled.mime, QStringLiteral("image/jpeg"));
    EXPECT_EQ(sizeOf(scaled.data), QSize(200, 50));
    ASSERT_TRUE(scaled.original);
    EXPECT_EQ(scaled.original->data, wide);
    EXPECT_EQ(scaled.original->mime, QStringLiteral("image/jpeg"));

    // Over the byte limit within the size limit: re-encoded at its own size.
    const QByteArray heavy = encoded(noise(300, 300), "png");
    const PreparedImage reencoded = ImagePreparation::prepare(heavy, 2560, heavy.size() - 1);
    EXPECT_EQ(reencoded.mime, QStringLiteral("image/jpeg"));
    EXPECT_EQ(sizeOf(reencoded.data), QSize(300, 300));
    ASSERT_TRUE(reencoded.original);
    EXPECT_EQ(reencoded.original->mime, QStringLiteral("image/png"));

    // Not a web type (BMP): a JPEG, and a PNG of the full picture as the original.
    const QByteArray bmp = encoded(noise(64, 48), "bmp");
    const PreparedImage converted = ImagePreparation::prepare(bmp, 2560, 1500000);
    EXPECT_EQ(converted.mime, QStringLiteral("image/jpeg"));
    ASSERT_TRUE(converted.original);
    EXPECT_EQ(converted.original->mime, QStringLiteral("image/png"));
    EXPECT_EQ(sizeOf(converted.original->data), QSize(64, 48));

    // Bytes no decoder reads pass through as PNG.
    const PreparedImage junk = ImagePreparation::prepare(QByteArray("not a picture"), 2560, 1500000);
    EXPECT_EQ(junk.data, QByteArray("not a picture"));
    EXPECT_EQ(junk.mime, QStringLiteral("image/png"));
    EXPECT_FALSE(junk.original);
}

// A real 20,000 x 20,000 PNG (one bit per pixel, 50 MB while it is made here).
const QByteArray &hugePNG()
{
    static const QByteArray bytes = [] {
        QImage image(20000, 20000, QImage::Format_Mono);
        image.fill(1);
        return encoded(image, "png");
    }();
    return bytes;
}

#ifdef OSTREL_ALLOCATION_HOOKS
// The largest single allocation while the hooks are on (sanitizer builds).
std::atomic<std::size_t> largestAllocation{0};
std::atomic<bool> watching{false};
void onMalloc(const volatile void *, std::size_t size)
{
    if (watching.load(std::memory_order_relaxed) && size > largestAllocation.load(std::memory_order_relaxed))
        largestAllocation.store(size, std::memory_order_relaxed);
}
void onFree(const volatile void *) {}
#endif

TEST(CappedImageReader, RefusesA20000By20000PictureFromItsHeader)
{
    const QByteArray &png = hugePNG();
#ifdef OSTREL_ALLOCATION_HOOKS
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
    ASSERT_TRUE(installed);
    largestAllocation = 0;
    watching = true;
    (void)CappedImageReader::decode(png);
    watching = false;
    // The picture would take 50 MB even at one bit per pixel; nothing near that is asked for.
    EXPECT_LT(largestAllocation.load(), std::size_t(4) << 20);
#endif
    const CappedImageReader::Decoded full = CappedImageReader::decode(png);
    EXPECT_EQ(full.refusal, CappedImageReader::Refusal::tooManyPixels);
    EXPECT_EQ(full.headerSize, QSize(20000, 20000));
    EXPECT_FALSE(full.image);
    const CappedImageReader::Decoded small = CappedImageReader::thumbnail(png, 2560);
    EXPECT_EQ(small.refusal, CappedImageReader::Refusal::tooManyPixels);
    // The upload passes the picture through untouched rather than decode it.
    const PreparedImage prepared = ImagePreparation::prepare(png, 2560, 1500000);
    EXPECT_EQ(prepared.data, png);
    EXPECT_FALSE(prepared.original);

    EXPECT_EQ(CappedImageReader::decode(QByteArray("text")).refusal, CappedImageReader::Refusal::notAnImage);
}

} // namespace
} // namespace ostrel::test
