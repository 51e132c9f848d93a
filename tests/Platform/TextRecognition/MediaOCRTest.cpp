/*
 * Checks that text drawn into pictures and PDF pages comes back through MediaOCR, and that input
 * it cannot or must not read gives an empty answer. Helpers draw known sentences, encode them as
 * PNG or PDF bytes, and score the answer by the share of expected words found, since recognition
 * may slip on a letter. Drawing text needs fonts, so main builds a QGuiApplication before any test
 * runs.
 */
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/TextMeasure.h"
#include "Platform/TextRecognition/MediaOCR.h"

#include <QtCore/QBuffer>
#include <QtCore/QRegularExpression>
#include <QtGui/QFont>
#include <QtGui/QGuiApplication>
#include <QtGui/QImageWriter>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

const QString kSentence = QStringLiteral("The quick brown fox jumps over the lazy dog");
const QString kSecond = QStringLiteral("Meeting notes travel safely offline");

QStringList words(const QString &text)
{
    // Lower-casing comes first, so the pattern needs only a-z and digits; line breaks and
    // punctuation both separate words.
    static const QRegularExpression nonWord(QStringLiteral("[^a-z0-9]+"));
    return text.toLower().split(nonWord, Qt::SkipEmptyParts);
}

// The share of the expected words found, in order, in what came back (small slips allowed).
double wordsFound(const QString &expected, const QString &recognised)
{
    const QStringList want = words(expected);
    const QStringList got = words(recognised);
    qsizetype at = 0;
    int found = 0;
    for (const QString &w : want) {
        // The search resumes behind the last hit, so order counts: "a b c" against "c a b" finds a
        // and b, then no c, and scores 2/3. A missed word leaves the position where it was.
        const qsizetype hit = got.indexOf(w, at);
        if (hit >= 0) {
            ++found;
            at = hit + 1;
        }
    }
    return want.isEmpty() ? 0.0 : double(found) / double(want.size());
}

QImage drawnSentence(const QStringList &lines)
{
    // Each line adds 90 pixels: two lines make a picture 300 high, with baselines at 100 and 190.
    QImage image(1400, 120 + 90 * int(lines.size()), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(44);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(60, 100 + 90 * i, lines[i]);
    return image;
}

QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
}

// A PDF of two pages: the first with a text layer, the second only a picture of text.
QByteArray writtenPDF()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // At 72 dots per inch one painter unit is one point, the scale the coordinates below are
    // chosen for.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(18);
    painter.setFont(font);
    painter.drawText(40, 100, kSentence);
    writer.newPage();
    const QImage picture = drawnSentence({kSecond});
    // The height follows from the width to keep the proportions: 1400 by 210 pixels become 520 by
    // 78 units.
    painter.drawImage(QRectF(20, 60, 520, 520.0 * picture.height() / picture.width()), picture);
    painter.end();
    return bytes;
}

TEST(MediaOCR, ReadsASentenceDrawnIntoAPicture)
{
    const QString text = runTask(MediaOCR::textInImage(png(drawnSentence({kSentence, kSecond}))));
    // One miss is allowed in each sentence: 8 of 9 words give 0.89 and 7 only 0.78, while the
    // second sentence passes with 4 of 5.
    EXPECT_GE(wordsFound(kSentence, text), 0.8) << text.toStdString();
    EXPECT_GE(wordsFound(kSecond, text), 0.8) << text.toStdString();
    EXPECT_EQ(text.count(QLatin1Char('\n')), 1) << text.toStdString();   // one line each

    QImage blank(600, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_EQ(runTask(MediaOCR::textInImage(png(blank))), QString());
    EXPECT_EQ(runTask(MediaOCR::textInImage(QByteArray("plain text, not a picture"))), QString());
    EXPECT_EQ(runTask(MediaOCR::textInImage(QByteArray())), QString());
}

TEST(MediaOCR, ReadsThePDFTextLayerAndRecognisesPagesWithout)
{
    const QString text = runTask(MediaOCR::textInPDF(writtenPDF()));
    const QStringList pages = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 2) << text.toStdString();
    // The text layer comes back exactly, then the recognised second page.
    EXPECT_EQ(pages[0], kSentence);
    // Whatever follows the first line is joined, so the recognised page may come back in several
    // lines.
    EXPECT_GE(wordsFound(kSecond, pages.mid(1).join(QLatin1Char(' '))), 0.8) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QLatin1Char('\n')));

    EXPECT_EQ(runTask(MediaOCR::textInPDF(QByteArray("not a pdf"))), QString());
    EXPECT_EQ(runTask(MediaOCR::textIn(writtenPDF(), MediaKind::audio)), std::nullopt);
}

TEST(MediaOCR, RefusesAPictureOverThePixelCap)
{
    QImage image(20000, 20000, QImage::Format_Mono);
    image.fill(1);
    const QByteArray huge = png(image);
    // Frees the 50 MB of raw bits (400 million pixels at one bit each) before the encoded picture
    // is read back.
    image = QImage();
    EXPECT_EQ(MediaOCR::imageText(huge), QString());
}

TEST(MediaOCR, CountsUserPerceivedCharacters)
{
    const QString flags = QString(3, QChar(0x0065)) + QStringLiteral("\u0301\u0301");   // "eee" with two accents on the last
    // Five UTF-16 units make three characters here, so a cut after two must not count the accents.
    EXPECT_EQ(leadingGraphemes(flags, 2), QStringLiteral("ee"));
    EXPECT_EQ(leadingGraphemes(flags, 3), flags);
    EXPECT_TRUE(MediaOCR::holdsAtLeast(flags, 3));
    EXPECT_FALSE(MediaOCR::holdsAtLeast(flags, 4));
}

} // namespace
} // namespace ostrel::test

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
