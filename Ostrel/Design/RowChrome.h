#pragma once

#include "Ostrel/Design/DynamicColor.h"
#include "Ostrel/Design/Environment.h"

#include <QtCore/QMarginsF>
#include <QtCore/QVariantAnimation>
#include <QtWidgets/QWidget>
#include <optional>

class QPainter;

namespace ostrel {

// The shared look of list rows: a rounded pill for hover, selection, drop targets, a fading flash
// and the increased-contrast outline.
namespace RowPill {

enum class Appearance { standard, settingsIndex };

// A flash of one row: shows at once when active, fades out over fadeDuration when it turns off.
struct Highlight {
    bool active = false;
    double fadeDuration = 0.6;
    friend bool operator==(const Highlight &, const Highlight &) = default;
};

struct Input {
    bool hovered = false;
    bool selected = false;
    bool compact = false;
    double leadingGutter = 0;
    Appearance appearance = Appearance::standard;
    bool hasIdentity = false;        // the page has a colour identity
    bool increasedContrast = false;
    // List-row cards only.
    bool organizer = false;
    bool dropTargeted = false;
};

struct Spec {
    DynamicColor fill;
    bool clearFill = true;
    std::optional<DynamicColor> outline;   // 1-point stroke inside the pill
    double outlineOpacity = 1;
    // The increased-contrast outline, stroked over `outline` (an organizer card's hover shows both).
    std::optional<DynamicColor> contrastOutline;
    bool dropIndicator = false;
    QMarginsF contentPadding;   // leading, top, trailing, bottom
    QMarginsF pillPadding;
    double minimumHeight = 0;
    double cornerRadius = 9;
};

Spec rowPill(const Input &input);
Spec listRowCard(const Input &input);
// The hover of a card: the row's reported pointer state when one is present, else its own.
bool effectiveHover(std::optional<bool> pointerHovered, bool ownHover);
// The flash layer's opacity and whether the change animates.
struct FlashStep {
    double opacity = 0;
    double animationSeconds = 0;
};
FlashStep flash(const std::optional<Highlight> &highlight, bool reduceMotion);
// Draws a row's pill in `pill`: the fill composited over `background`, then the outline.
void paint(QPainter &p, const QRectF &pill, const Spec &spec, const ostrel::Appearance &appearance, const QColor &background);

} // namespace RowPill

// A row container that draws the pill behind its content (which the caller lays out with a layout
// on this widget). Tracks hover itself unless the environment reports it; with an onTap it is one
// accessible button, selected when selected.
class RowPillWidget : public QWidget {
    Q_OBJECT
public:
    enum class Kind { pill, listCard };
    explicit RowPillWidget(Kind kind = Kind::listCard, QWidget *parent = nullptr);

    void setSelected(bool selected);
    void setCompact(bool compact);
    void setLeadingGutter(double gutter);
    void setRowAppearance(RowPill::Appearance appearance);
    void setOrganizer(bool organizer);
    void setDivider(bool divider);
    // Where the divider runs: its distance from the leading and trailing edges and its height.
    void setDividerInsets(double leading, double trailing, double thickness);
    void setHighlight(std::optional<RowPill::Highlight> highlight);
    void setOnTap(std::function<void()> onTap);
    // For rows whose caller knows the hover (pill kind).
    void setHovered(bool hovered);

    bool selected() const { return m_input.selected; }
    bool divider() const { return m_divider; }
    // The divider's rectangle in the row, drawn while divider() is true.
    QRectF dividerRect() const;
    bool actsAsButton() const { return bool(m_onTap); }
    // Runs the tap action (assistive technology's press), when there is one.
    void tap()
    {
        if (m_onTap)
            m_onTap();
    }
    RowPill::Spec currentSpec() const;
    double flashOpacity() const { return m_flashOpacity; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void relayout();

    Kind m_kind;
    RowPill::Input m_input;
    bool m_ownHover = false;
    bool m_divider = false;
    double m_dividerLeading = 18;
    double m_dividerTrailing = 18;
    double m_dividerThickness = 1;
    std::optional<RowPill::Highlight> m_highlight;
    double m_flashOpacity = 0;
    QVariantAnimation m_fade;
    std::function<void()> m_onTap;
};

// A pointer-hover background for small controls; none while disabled.
QColor hoverHighlightFill(bool hovered, bool enabled, const std::optional<QColor> &tint, const Appearance &appearance);

} // namespace ostrel
