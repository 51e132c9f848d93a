/*
 * Gives one screen its colours and its title font. The colours wrap a function of the appearance,
 * so the dark, light or high-contrast value is picked when a colour is resolved; onAccent() works
 * out the same high-contrast accent as accent() to measure against it. For the font,
 * registerFace() reads a file, checks its naming table with postScriptNames() and hands the bytes
 * to Qt; displayFace() keeps the outcome for displayFontName() and displayFont().
 */
#include "Ostrel/Design/RequiredUpdateBrand.h"

#include "Ostrel/Design/SystemAppearance.h"

#include <QtCore/QFile>
#include <QtCore/QtEndian>
#include <QtGui/QFontDatabase>
#include <QtGui/QRawFont>

namespace ostrel::RequiredUpdateBrand {
namespace {

RGB24 rgbOf(const QColor &color) { return ColorMath::colorRGB24(color).value_or(0); }

// Both callers ask for this under high contrast, where background() resolves to the system's text
// background: the 4.5 is measured against that, not against the paper tone.
QColor highContrastAccent(const Appearance &appearance)
{
    const RGB24 system = rgbOf(SystemColors::color(SystemColor::controlAccent, appearance));
    const RGB24 page = rgbOf(background().resolve(appearance));
    return ColorMath::colorFromRGB24(ColorMath::contrastAdjustedColor(system, {page}, 4.5));
}

// A registered face: its PostScript name and its family, for QFont (which names faces by family).
struct RegisteredFace {
    QString name;
    QString family;
};

// The name is checked on a raw font before anything is registered, so a file holding some other
// face leaves the application's fonts as they were. The raw font's size has no effect on its
// naming table.
std::optional<RegisteredFace> registerFace(const QString &path, const QString &wanted)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray data = file.readAll();
    const QRawFont raw(data, 44);
    if (!raw.isValid() || !RequiredUpdateBrand::postScriptNames(raw.fontTable("name")).contains(wanted))
        return std::nullopt;
    const int id = QFontDatabase::addApplicationFontFromData(data);
    if (id < 0 || QFontDatabase::applicationFontFamilies(id).isEmpty())
        return std::nullopt;
    return RegisteredFace{wanted, QFontDatabase::applicationFontFamilies(id).constFirst()};
}

// The screen's own face, looked up once; a face registered by another call never replaces it.
const std::optional<RegisteredFace> &displayFace()
{
    // A static local is initialised once, and an empty result is kept as well: a failed lookup
    // isn't tried again. The first path that exists decides alone.
    static const std::optional<RegisteredFace> face = []() -> std::optional<RegisteredFace> {
        for (const QString &path : {QStringLiteral(":/Newsreader.ttf"), QStringLiteral(":/Fonts/Newsreader.ttf")}) {
            if (QFile::exists(path))
                return registerFace(path, QString::fromLatin1(RequiredUpdateBrand::kDisplayFontName));
        }
        return std::nullopt;
    }();
    return face;
}

// No bounds check: the caller makes sure that both bytes at `at` exist. The bytes 01 02 read as
// 0x0102, that is 258, whatever the machine's byte order.
quint16 be16(const QByteArray &bytes, qsizetype at)
{
    return qFromBigEndian<quint16>(reinterpret_cast<const uchar *>(bytes.constData()) + at);
}

} // namespace

DynamicColor adaptive(SystemColor highContrast, RGB24 dark, RGB24 light)
{
    return DynamicColor([=](const Appearance &a) {
        if (SystemAppearance::isHighContrast(a))
            return SystemColors::color(highContrast, a);
        return ColorMath::colorFromRGB24(SystemAppearance::isDark(a) ? dark : light);
    });
}

DynamicColor background() { return adaptive(SystemColor::textBackground, 0x141110, 0xF2EAD9); }
DynamicColor text() { return adaptive(SystemColor::label, 0xEFE5D0, 0x211B15); }
DynamicColor secondaryText() { return adaptive(SystemColor::secondaryLabel, 0xA79A85, 0x6E6257); }

DynamicColor accent()
{
    return DynamicColor([](const Appearance &a) {
        if (SystemAppearance::isHighContrast(a))
            return highContrastAccent(a);
        return ColorMath::colorFromRGB24(SystemAppearance::isDark(a) ? 0x8FBDB3 : 0x16454A);
    });
}

DynamicColor onAccent()
{
    return DynamicColor([](const Appearance &a) {
        if (!SystemAppearance::isHighContrast(a))
            return ColorMath::colorFromRGB24(SystemAppearance::isDark(a) ? 0x142D29 : 0xF7F0E2);
        const double fill = ColorMath::relativeLuminance(rgbOf(highContrastAccent(a)));
        const double white = ColorMath::contrastRatio(ColorMath::relativeLuminance(0xFFFFFF), fill);
        const double black = ColorMath::contrastRatio(ColorMath::relativeLuminance(0x000000), fill);
        return white >= black ? QColor(Qt::white) : QColor(Qt::black);
    });
}

QStringList postScriptNames(const QByteArray &table)
{
    // Naming table: format, count, string offset, then 12-byte records.
    QStringList names;
    if (table.size() < 6)
        return names;
    const int count = be16(table, 2);
    const int storage = be16(table, 4);
    for (int i = 0; i < count; ++i) {
        // Record 1 starts at 6 + 12 = 18. A table cut short ends the loop at the first record that
        // doesn't fit whole.
        const qsizetype record = 6 + qsizetype(i) * 12;
        if (record + 12 > table.size())
            break;
        const quint16 platform = be16(table, record);
        const quint16 nameID = be16(table, record + 6);
        const quint16 length = be16(table, record + 8);
        // The offset counts from the string storage: storage 30 and offset 4 put the string at 34.
        // One that would run past the table is skipped, and the records after it are still read.
        const qsizetype start = qsizetype(storage) + be16(table, record + 10);
        if (nameID != 6 || start + length > table.size())
            continue;
        const QByteArray raw = table.mid(start, length);
        if (platform == 1) {
            names << QString::fromLatin1(raw);
        } else {
            // Names of other platforms are read as big-endian UTF-16: 00 4E gives N. An odd last
            // byte is dropped.
            QString decoded;
            for (qsizetype k = 0; k + 1 < raw.size(); k += 2)
                decoded += QChar(be16(raw, k));
            names << decoded;
        }
    }
    return names;
}

std::optional<QString> registerDisplayFont(const QString &path, const QString &wanted)
{
    const auto face = registerFace(path, wanted);
    return face ? std::optional<QString>(face->name) : std::nullopt;
}

std::optional<QString> displayFontName()
{
    return displayFace() ? std::optional<QString>(displayFace()->name) : std::nullopt;
}

QFont displayFont(double pointSize)
{
    QFont font;
    if (displayFace()) {
        font.setFamily(displayFace()->family);
    } else {
        font.setFamilies({QStringLiteral("serif")});
        font.setStyleHint(QFont::Serif);
    }
    // QFont turns down a size of 0 or less with a warning and keeps its default.
    font.setPointSizeF(pointSize);
    font.setWeight(QFont::Normal);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -1);
    return font;
}

} // namespace ostrel::RequiredUpdateBrand
