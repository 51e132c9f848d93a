/*
 * Encodes pictures in memory, or saves them as files, runs them through AvatarImage and decodes
 * the JPEG that comes back to judge its size and colour. Sizes are compared exactly, but colour
 * with some slack, because JPEG is lossy. Input that cannot be read has to end in
 * AvatarImageFailure. Files go through preparation(path), which gives a callable, and runTask runs
 * the task that the call returns.
 */
#include "Platform/Avatar/AvatarImage.h"
#include "OstrelKit/Base/Coro.h"
#include "Platform/Imaging/HeifImagePlugin.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtGui/QImage>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Bytes that cannot be decoded give a null image of size 0x0, so the size checks below catch a bad
// result too.
QImage decode(const QByteArray &jpeg)
{
    return QImage::fromData(jpeg, "JPEG");
}

TEST(AvatarImage, ShrinksToFiveHundredTwelveAndFlattensOntoWhite)
{
    QImage big(4000, 3000, QImage::Format_RGB32);
    big.fill(QColor(20, 120, 200));
    const QByteArray jpeg = AvatarImage::jpegDataFromBytes(png(big));
    EXPECT_LE(jpeg.size(), AvatarImage::kMaxByteCount);
    // The longer side sets the scale: 4000 becomes 512, a factor of 0.128, and 3000 * 0.128 = 384.
    EXPECT_EQ(decode(jpeg).size(), QSize(512, 384));

    QImage clear(100, 50, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    const QImage flat = decode(AvatarImage::jpegDataFromBytes(png(clear)));
    ASSERT_EQ(flat.size(), QSize(100, 50));
    // JPEG has no alpha, so the clear pixel must have been laid on white (255). The limit of 250
    // leaves room for compression loss, while a black ground would give about 0.
    EXPECT_GE(qGray(flat.pixel(50, 25)), 250);
}

TEST(AvatarImage, RefusesWhatIsNotAPicture)
{
    EXPECT_THROW(AvatarImage::jpegDataFromBytes(QByteArray("not a picture")), AvatarImageFailure);
    EXPECT_THROW(AvatarImage::jpegDataFromBytes(QByteArray()), AvatarImageFailure);
    TempFolder temp;
    EXPECT_THROW(AvatarImage::jpegData(temp.file(QStringLiteral("missing.png"))), AvatarImageFailure);

    // The file path works off the main thread as the model's preparation.
    QImage small(10, 10, QImage::Format_RGB32);
    small.fill(Qt::red);
    const QString path = temp.file(QStringLiteral("p.png"));
    ASSERT_TRUE(small.save(path));
    const QByteArray jpeg = runTask(AvatarImage::preparation(path)());
    EXPECT_EQ(decode(jpeg).size(), QSize(10, 10));
}

// A HEIC photo from a phone, chosen as a file, becomes the same small JPEG.
TEST(AvatarImage, TakesAHeicPhotoFile)
{
    // Installed before the photo is read, so that a HEIC reader is there when the file is decoded.
    HeifImagePlugin::install();
    TempFolder temp;
    const QString path = temp.file(QStringLiteral("Photo.heic"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(OSTREL_FIXTURES_DIR "/images/flat-6000x4000.heic"), path));
    const QImage photo = decode(runTask(AvatarImage::preparation(path)()));
    // 6000 becomes 512, and 4000 * 512 / 6000 = 341.3, which ends as 341.
    EXPECT_EQ(photo.size(), QSize(512, 341));
}

} // namespace
} // namespace ostrel::test
