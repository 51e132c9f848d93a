#include "Platform/Imaging/CappedImageReader.h"
#include "Platform/Imaging/HeifImagePlugin.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(OSTREL_FIXTURES_DIR "/images/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

class HeifImages : public ::testing::Test {
protected:
    void SetUp() override { HeifImagePlugin::install(); }
};

// Recognised by content (no file name), sized from the container, decoded with its colours.
TEST_F(HeifImages, ReadsAHeicPictureByItsContent)
{
    QByteArray bytes = fixture("red-blue-300x200.heic");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    ASSERT_TRUE(reader.canRead());
    EXPECT_EQ(reader.size(), QSize(300, 200));
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(image.size(), QSize(300, 200));
    const QColor left = image.pixelColor(20, 100);
    const QColor right = image.pixelColor(280, 100);
    EXPECT_GT(left.red(), 200);
    EXPECT_LT(left.blue(), 60);
    EXPECT_GT(right.blue(), 200);
    EXPECT_LT(right.red(), 60);
}

TEST_F(HeifImages, KeepsToTheCallersPixelCapAndThumbnailSize)
{
    const QByteArray big = fixture("flat-6000x4000.heic");
    EXPECT_EQ(CappedImageReader::declaredSize(big), QSize(6000, 4000));
    EXPECT_EQ(CappedImageReader::decode(big, 10'000'000).refusal, CappedImageReader::Refusal::tooManyPixels);
    const auto thumbnail = CappedImageReader::thumbnail(big, 2048);
    ASSERT_TRUE(thumbnail.image);
    EXPECT_EQ(thumbnail.image->size(), QSize(2048, 1365));
}

TEST_F(HeifImages, ADamagedFileIsNoPicture)
{
    const QByteArray whole = fixture("red-blue-300x200.heic");
    for (const QByteArray &bytes : {whole.left(40), whole.left(whole.size() / 2), QByteArray("\0\0\0\x18" "ftypheic", 12)}) {
        const auto decoded = CappedImageReader::decode(bytes);
        EXPECT_FALSE(decoded.image) << bytes.size();
    }
}

// The other picture types the background and the imports take come from Qt's image plugins.
TEST(PictureTypes, TiffAndWebpPicturesDecode)
{
    for (const char *name : {"red-40x20.tiff", "red-40x20.webp"}) {
        const auto decoded = CappedImageReader::decode(fixture(name));
        ASSERT_TRUE(decoded.image) << name;
        EXPECT_EQ(decoded.image->size(), QSize(40, 20)) << name;
        EXPECT_GT(decoded.image->pixelColor(10, 10).red(), 200) << name;
    }
}

} // namespace
} // namespace ostrel::test
