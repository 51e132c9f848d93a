#include "Ostrel/Design/Icons.h"

#include <QtCore/QFile>
#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>
#include <QtSvg/QSvgRenderer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

namespace ostrel::test {

// Every symbol name of the table has both weights compiled in, and they draw.
TEST(Icons, EverySymbolHasAnIcon)
{
    ASSERT_GT(Icons::table().size(), 50u);
    QStringList missing;
    for (const auto &[symbol, icon] : Icons::table()) {
        for (bool navigation : {false, true}) {
            const QString path = Icons::resourcePath(symbol, navigation);
            if (!QFile::exists(path) || !QSvgRenderer(path).isValid())
                missing << symbol + QStringLiteral(" -> ") + icon + (navigation ? QStringLiteral(" (bold)") : QString());
        }
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QStringLiteral(", ")).toStdString();
}

// Symbols that views name from code (not through a table of their own) are in the set: a name
// missing draws nothing where a control should show.
TEST(Icons, SymbolsTheViewsNameAreInTheSet)
{
    for (const char *symbol : {"eye", "eye.slash", "tag.slash", "gearshape.circle", "waveform.badge.exclamationmark", "waveform.circle.fill"})
        EXPECT_TRUE(Icons::has(QString::fromLatin1(symbol))) << symbol;
}

// A ".fill" symbol the views set apart from its outline (a task's priority flag, a pinned tag's
// star) is drawn filled: more of its square is ink than of the outline's.
TEST(Icons, FilledSymbolsAreFilled)
{
    const auto ink = [](const char *symbol) {
        const QImage image = Icons::pixmap(QString::fromLatin1(symbol), 32, Qt::black).toImage();
        int painted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                painted += qAlpha(image.pixel(x, y)) > 128;
        return painted;
    };
    for (const auto &[filled, outline] : {std::pair{"flag.fill", "flag"}, std::pair{"star.fill", "star"}}) {
        EXPECT_GT(ink(filled), ink(outline) * 3 / 2) << filled;
        EXPECT_GT(ink(outline), 0) << outline;
    }
}

TEST(Icons, PixmapsAndMenuImages)
{
    const QImage drawn = Icons::pixmap(QStringLiteral("checkmark"), 16, Qt::red).toImage();
    ASSERT_EQ(drawn.size(), QSize(16, 16));
    int red = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            red += qAlpha(drawn.pixel(x, y)) > 0 && qRed(drawn.pixel(x, y)) > 0 && qGreen(drawn.pixel(x, y)) == 0 && qBlue(drawn.pixel(x, y)) == 0;
    EXPECT_GT(red, 5);

    EXPECT_FALSE(Icons::menuIconImage(QString()));
    EXPECT_FALSE(Icons::menuIconImage(QStringLiteral("no.such.symbol")));
    const auto plain = Icons::menuIconImage(QStringLiteral("trash"));
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->isMask());
    // Untinted, it takes the palette's text colour when drawn: light in a dark appearance (a black
    // mask vanished on a high-contrast dark menu).
    const QPalette before = QGuiApplication::palette();
    QPalette dark = before;
    dark.setColor(QPalette::ButtonText, QColor(250, 250, 250));
    QGuiApplication::setPalette(dark);
    const QImage light = plain->pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
    QGuiApplication::setPalette(before);
    int lightPixels = 0, darkPixels = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (qAlpha(light.pixel(x, y)) > 128)
                ++(QColor(light.pixel(x, y)).lightness() > 200 ? lightPixels : darkPixels);
    EXPECT_GT(lightPixels, 5);
    EXPECT_EQ(darkPixels, 0);
    const auto tinted = Icons::menuIconImage(QStringLiteral("trash"), QColor(Qt::red));
    ASSERT_TRUE(tinted);
    EXPECT_FALSE(tinted->isMask());
    // Drawn when asked for, at the size asked for, in the tint.
    const QImage menu = tinted->pixmap(QSize(16, 16)).toImage();
    ASSERT_EQ(menu.size(), QSize(16, 16));
    int tintedPixels = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            tintedPixels += qAlpha(menu.pixel(x, y)) > 0 && qRed(menu.pixel(x, y)) > 0 && qGreen(menu.pixel(x, y)) == 0;
    EXPECT_GT(tintedPixels, 5);
    const QIcon icon = Icons::symbolIcon(QStringLiteral("chevron.right"));
    EXPECT_EQ(icon.name(), QStringLiteral("chevron.right"));
    EXPECT_EQ(icon.pixmap(QSize(24, 24)).size(), QSize(24, 24));
}

// The same request hands back the picture already drawn; anything that changes the picture draws
// a new one, in the size and colour asked for.
TEST(Icons, PixmapsAreKeptPerLook)
{
    const QString symbol = QStringLiteral("chevron.right");
    const QPixmap first = Icons::pixmap(symbol, 14, QColor(10, 20, 30), false, 2);
    const QPixmap again = Icons::pixmap(symbol, 14, QColor(10, 20, 30), false, 2);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(again.cacheKey(), first.cacheKey());

    struct Case {
        const char *what;
        QString symbol;
        int side;
        QColor color;
        bool navigation;
        double dpr;
    };
    const Case changed[] = {
        {"colour", symbol, 14, QColor(200, 0, 0), false, 2},
        {"size", symbol, 15, QColor(10, 20, 30), false, 2},
        {"pixel ratio", symbol, 14, QColor(10, 20, 30), false, 1},
        {"weight", symbol, 14, QColor(10, 20, 30), true, 2},
        {"symbol", QStringLiteral("checkmark"), 14, QColor(10, 20, 30), false, 2},
    };
    for (const Case &c : changed) {
        const QPixmap other = Icons::pixmap(c.symbol, c.side, c.color, c.navigation, c.dpr);
        EXPECT_NE(other.cacheKey(), first.cacheKey()) << c.what;
        EXPECT_EQ(other.size(), QSize(int(c.side * c.dpr), int(c.side * c.dpr))) << c.what;
        EXPECT_DOUBLE_EQ(other.devicePixelRatio(), c.dpr) << c.what;
        const QImage image = other.toImage().convertToFormat(QImage::Format_ARGB32);
        int inColour = 0, otherColour = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb px = image.pixel(x, y);
                if (qAlpha(px) < 160)
                    continue;
                const bool near = std::abs(qRed(px) - c.color.red()) <= 8 && std::abs(qGreen(px) - c.color.green()) <= 8 &&
                                  std::abs(qBlue(px) - c.color.blue()) <= 8;
                ++(near ? inColour : otherColour);
            }
        EXPECT_GT(inColour, 3) << c.what;
        EXPECT_EQ(otherColour, 0) << c.what;
    }

    // Changing a handed-out picture leaves the kept one as drawn.
    QPixmap scribbled = Icons::pixmap(symbol, 14, QColor(10, 20, 30), false, 2);
    scribbled.fill(Qt::green);
    EXPECT_EQ(Icons::pixmap(symbol, 14, QColor(10, 20, 30), false, 2).toImage(), first.toImage());
}

} // namespace ostrel::test
