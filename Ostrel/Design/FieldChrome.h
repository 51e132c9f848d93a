#pragma once

#include <QtGui/QPixmap>

#include "Ostrel/Design/Appearance.h"

#include <QtCore/QMarginsF>
#include <QtGui/QColor>
#include <QtWidgets/QFrame>
#include <functional>
#include <optional>

class QLineEdit;
class QPlainTextEdit;

class QEvent;
class QPainter;
class QWidget;

namespace ostrel {

enum class ControlSize { mini, small, regular, large };

// The look of single-line inputs: the raised surface, the outline by state, text padding, the
// minimum height a container may impose, and disabled dimming.
struct FieldChromeInput {
    bool focused = false;
    bool hovered = false;
    bool enabled = true;
    bool inheritedDisabledOpacity = false;
    double cornerRadius = 7;
    std::optional<double> minimumHeight;
    std::optional<double> verticalInset;
    std::optional<double> horizontalInset;
    std::optional<double> inheritedMinimumHeight;   // from the container (dialogs: 36)
    ControlSize controlSize = ControlSize::regular;
    Appearance appearance;
};

struct FieldChromeSpec {
    QColor surface;
    QColor outline;
    double outlineWidth = 1;
    double cornerRadius = 7;
    QMarginsF padding;
    std::optional<double> minimumHeight;
    double opacity = 1;
    bool contentDimmed = false;
};

namespace FieldChrome {
// The outline alone: focused, hovered or at rest (every disabled state rests).
std::pair<QColor, double> border(bool focused, bool hovered, bool enabled, const Appearance &appearance);
FieldChromeSpec spec(const FieldChromeInput &input);
// Hover is taken only while enabled.
bool hoverOnEnter(bool enabled);
// Follows the pointer and the enabled state for a widget drawn with the chrome: keeps `hovered`
// and repaints `widget` when either changes.
void followHover(QWidget *widget, QEvent *event, bool &hovered);
// Paints the chrome's surface and outline over `bounds`.
void paint(QPainter &painter, const QRectF &bounds, const FieldChromeSpec &spec, const Appearance &appearance);
} // namespace FieldChrome

// An application text field: a frameless QLineEdit inside the chrome. A click anywhere in the
// padded area focuses the field (or runs onFocus when one is set).
class AppTextField : public QFrame {
    Q_OBJECT
public:
    explicit AppTextField(QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_edit; }
    void setMinimumFieldHeight(std::optional<double> height);
    // A field with a style of its own: the container's minimum height (a dialog's 36) is not its.
    void setInheritsMinimumHeight(bool inherits);
    void setShowsFocusOutline(bool shows);
    void setHorizontalPadding(std::optional<double> padding);
    void setVerticalPadding(std::optional<double> padding);
    void setControlSize(ControlSize size);
    // A control drawn inside the surface after the text (a password's reveal button), `spacing`
    // after it; the field keeps it as a child.
    void setTrailingWidget(QWidget *widget, double spacing);
    // A mark drawn on the surface before the text (a search glass), `side` square and `spacing`
    // before it: no control, so clicks on it focus the field and a screen reader meets nothing.
    void setLeadingMark(const QPixmap &mark, double side, double spacing);
    QRectF leadingMarkRect() const;
    void setOnFocus(std::function<void()> onFocus) { m_onFocus = std::move(onFocus); }
    FieldChromeSpec currentSpec() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void relayout();

    QLineEdit *m_edit;
    bool m_hovered = false;
    bool m_showsFocusOutline = true;
    std::optional<double> m_minimumHeight;
    bool m_inheritsMinimumHeight = true;
    std::optional<double> m_horizontalPadding;
    std::optional<double> m_verticalPadding;
    ControlSize m_controlSize = ControlSize::regular;
    QWidget *m_trailing = nullptr;
    double m_trailingSpacing = 0;
    QPixmap m_leadingMark;
    double m_leadingSide = 0;
    double m_leadingSpacing = 0;
    std::function<void()> m_onFocus;
};

// A multi-line text editor inside the chrome, its outline following the editor's focus. The
// editor keeps its own size; the field adds the padding around it.
class AppTextEditorField : public QFrame {
    Q_OBJECT
public:
    // Takes `editor` as its child.
    explicit AppTextEditorField(QPlainTextEdit *editor, QWidget *parent = nullptr);

    QPlainTextEdit *editor() const { return m_editor; }
    void setMinimumFieldHeight(std::optional<double> height);
    FieldChromeSpec currentSpec() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void relayout();

    QPlainTextEdit *m_editor;
    bool m_hovered = false;
    std::optional<double> m_minimumHeight;
};

} // namespace ostrel

