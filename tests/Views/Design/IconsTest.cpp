#include "Ostrel/Design/Icons.h"

#include <QtCore/QFile>
#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>
#include <QtSvg/QSvgRenderer>
#include <gtest/gtest.h>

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

} // namespace ostrel::test
