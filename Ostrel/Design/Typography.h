#pragma once

#include <QtGui/QFont>
#include <optional>

class QFontMetricsF;
class QPainter;
class QPointF;

namespace ostrel {

// The application's text styles. Sizes are design points (one point is one logical pixel at 96
// dpi); fonts are Inter, loaded at start-up so the look does not depend on the machine.
enum class ContrastTextStyle { body, rowTitle, caption, badge, railCaption, metadata };
enum class ContrastRole { navigation, control, metadata, reading };

namespace Typography {

// Loads the Inter faces of the system's font folder; true when at least the regular face loaded.
bool installFonts();
QString family();

double pointSize(ContrastTextStyle style);
// The numeric weight of a QFont weight (100...900, regular 400).
int numericWeight(QFont::Weight weight);

struct FontSpec {
    double pointSize = 13;
    int weight = 400;        // 100...950 on the variable weight axis
    bool monospaced = false;
    friend bool operator==(const FontSpec &, const FontSpec &) = default;
};

// The role a style plays when the view gives none, and the weight raised by the interface-contrast
// amount (0...1) for the navigation, control and metadata roles.
ContrastRole effectiveRole(ContrastTextStyle style, std::optional<ContrastRole> explicitRole,
                           std::optional<ContrastRole> inherited);
FontSpec contrastFont(ContrastTextStyle style, QFont::Weight weight, std::optional<ContrastRole> explicitRole = std::nullopt,
                      std::optional<ContrastRole> inherited = std::nullopt, double contrastAmount = 0);

QFont font(const FontSpec &spec);
QFont font(double pointSize, QFont::Weight weight = QFont::Normal);
QFont monospaced(double pointSize);

// Monospaced digits (tabular figures) for texts that must not shift as their digits change:
// Qt 6.4 cannot ask a font for its tabular forms, so each ASCII digit takes a cell as wide as the
// font's widest digit, drawn in its middle. Other characters keep their own advance.
double tabularAdvance(const QString &text, const QFontMetricsF &metrics);
// Draws `text` with its left end at `baseline` in the painter's font, which `metrics` measures.
void drawTabular(QPainter &painter, const QPointF &baseline, const QString &text, const QFontMetricsF &metrics);

} // namespace Typography
} // namespace ostrel
