/*
 * Looks up platform colours in a fixed table with one row per colour and one column per
 * appearance. color() picks the row from the enumerator and the column from the appearance's two
 * flags, except that a system accent in the appearance replaces the table's controlAccent. The
 * table is constant, so lookups share no changing state.
 */
#include "Ostrel/Design/SystemColors.h"

#include <QtCore/QString>
#include <array>

namespace ostrel {

// The order matches the columns of the colour table: light, dark, high-contrast light,
// high-contrast dark. Returning a reference to the array keeps its length in the type, so callers
// can loop over it directly.
const Appearance (&Appearance::all())[4]
{
    static const Appearance table[4] = {named(false, false), named(true, false), named(false, true), named(true, true)};
    return table;
}

QString Appearance::name() const
{
    // The contrast prefix comes first, as in "high-contrast-dark".
    QString base = dark ? QStringLiteral("dark") : QStringLiteral("light");
    return highContrast ? QStringLiteral("high-contrast-") + base : base;
}

namespace SystemColors {

namespace {

struct Entry {
    SystemColor name;
    // Points to a string literal, so the pointer that name() hands out stays valid for the whole
    // run.
    const char *text;
    // light, dark, high-contrast light, high-contrast dark: 0xAARRGGBB
    std::array<quint32, 4> values;
};

// Alpha colours (labels, separators, the dark control colour) composite over what lies below.
const Entry kTable[] = {
    {SystemColor::label, "labelColor", {0xD9000000, 0xD9FFFFFF, 0xFF000000, 0xFFFFFFFF}},
    {SystemColor::secondaryLabel, "secondaryLabelColor", {0x99000000, 0x8CFFFFFF, 0xD9000000, 0xD9FFFFFF}},
    {SystemColor::tertiaryLabel, "tertiaryLabelColor", {0x42000000, 0x40FFFFFF, 0x99000000, 0x99FFFFFF}},
    {SystemColor::text, "textColor", {0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}},
    {SystemColor::textBackground, "textBackgroundColor", {0xFFFFFFFF, 0xFF1E1E1E, 0xFFFFFFFF, 0xFF000000}},
    {SystemColor::windowBackground, "windowBackgroundColor", {0xFFF3F3F3, 0xFF2C2C2E, 0xFFFFFFFF, 0xFF0A0A0A}},
    {SystemColor::controlBackground, "controlBackgroundColor", {0xFFFFFFFF, 0xFF1E1E1E, 0xFFFFFFFF, 0xFF000000}},
    {SystemColor::control, "controlColor", {0xFFFFFFFF, 0xFF3A3A3C, 0xFFFFFFFF, 0xFF2A2A2A}},
    {SystemColor::separator, "separatorColor", {0x1A000000, 0x1AFFFFFF, 0x8C000000, 0x8CFFFFFF}},
    {SystemColor::link, "linkColor", {0xFF0062CC, 0xFF66B2FF, 0xFF0040B8, 0xFF7AB8FF}},
    {SystemColor::controlAccent, "controlAccentColor", {0xFF007AFF, 0xFF0A84FF, 0xFF0040DD, 0xFF409CFF}},
    {SystemColor::selectedTextBackground, "selectedTextBackgroundColor", {0xFFB3D7FF, 0xFF3F638B, 0xFF99C2FF, 0xFF2E5A8F}},
    {SystemColor::selectedText, "selectedTextColor", {0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}},
    {SystemColor::findHighlight, "findHighlightColor", {0xFFFFFF00, 0xFFFFFF00, 0xFFFFFF00, 0xFFFFFF00}},
    {SystemColor::teal, "systemTealColor", {0xFF30B0C7, 0xFF40C8E0, 0xFF008299, 0xFF5DE6FF}},
    {SystemColor::yellow, "systemYellowColor", {0xFFFFCC00, 0xFFFFD60A, 0xFFA05A00, 0xFFFFD426}},
    {SystemColor::orange, "systemOrangeColor", {0xFFFF9500, 0xFFFF9F0A, 0xFFC93400, 0xFFFFB340}},
    {SystemColor::green, "systemGreenColor", {0xFF28CD41, 0xFF32D74B, 0xFF248A3D, 0xFF30DB5B}},
    {SystemColor::red, "systemRedColor", {0xFFFF3B30, 0xFFFF453A, 0xFFD70015, 0xFFFF6961}},
    {SystemColor::blue, "systemBlueColor", {0xFF007AFF, 0xFF0A84FF, 0xFF0040DD, 0xFF409CFF}},
    {SystemColor::purple, "systemPurpleColor", {0xFFAF52DE, 0xFFBF5AF2, 0xFF8944AB, 0xFFDA8FFF}},
    {SystemColor::pink, "systemPinkColor", {0xFFFF2D55, 0xFFFF375F, 0xFFD30F45, 0xFFFF6482}},
    {SystemColor::white, "whiteColor", {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}},
    {SystemColor::black, "blackColor", {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000}},
    {SystemColor::disabledControlText, "disabledControlTextColor", {0x40000000, 0x40FFFFFF, 0x80000000, 0x80FFFFFF}},
};

// The enumerator's number is the row index, so the rows have to stand in the order of the enum:
// label is 0 and reads kTable[0]. A new colour needs its row at the same position as its
// enumerator, or every colour after it would read a neighbour's values.
const Entry &entry(SystemColor name) { return kTable[int(name)]; }

} // namespace

QColor color(SystemColor name, const Appearance &appearance)
{
    // The system accent applies in all four appearances, high contrast included. SystemColor::blue
    // stays with the table even though its row has the same values as controlAccent.
    if ((name == SystemColor::controlAccent) && appearance.systemAccent)
        return ColorMath::colorFromRGB24(*appearance.systemAccent);
    // High contrast adds 2 and dark adds 1, so high-contrast dark is column 3: link gives
    // 0xFF7AB8FF there.
    const int index = (appearance.highContrast ? 2 : 0) + (appearance.dark ? 1 : 0);
    // fromRgba keeps the alpha byte; building a QColor straight from the number would make labels
    // and separators opaque.
    return QColor::fromRgba(entry(name).values[size_t(index)]);
}

const char *name(SystemColor name) { return entry(name).text; }

const std::vector<SystemColor> &all()
{
    // Built from the table on the first call, then shared by reference.
    static const std::vector<SystemColor> list = [] {
        std::vector<SystemColor> out;
        for (const Entry &e : kTable)
            out.push_back(e.name);
        return out;
    }();
    return list;
}

} // namespace SystemColors
} // namespace ostrel
