#pragma once

// The sign-in screens' button look, filled in the accent or outlined, shared with the first-run
// setup's other steps: a full-width label row (an optional spinner or icon, then the text) and
// the "Last used" badge. Paints from a pure spec of its state.

#include "Ostrel/Design/Appearance.h"

#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtWidgets/QPushButton>

#include <optional>

class QPainter;

namespace ostrel {

struct AuthenticationButtonStyle {
    enum class Emphasis { primary, secondary };
    enum class Interaction { disabled, inactive, pressed, hovered, idle };

    struct Spec {
        QColor label;
        QColor fill;
        QColor border;          // transparent: none
        double borderWidth = 0;
        QColor shade;           // over the fill; transparent: none
        QColor shadeStroke;     // transparent: none
        double cornerRadius = 8;
        double minimumHeight = 44;
    };

    Emphasis emphasis = Emphasis::primary;
    std::optional<QColor> tint;
    std::optional<QColor> labelColor;

    static Interaction interaction(bool enabled, bool windowActive, bool pressed, bool hovered);
    // The accent adjusted until white text on it reaches 4.5:1.
    static QColor accentFillColor(const Appearance &appearance);
    Spec spec(Interaction interaction, bool pressed, bool hovered, const Appearance &appearance) const;
    // The fill, shades, border and focus ring over the whole of `button`.
    static void paintChrome(QPainter &painter, QWidget *button, const Spec &spec);
};

// A button in the authentication style: a full-width label row (an optional spinner or icon,
// then the text), and the "Last used" badge in its top trailing corner.
class AuthenticationButton : public QPushButton {
    Q_OBJECT
public:
    explicit AuthenticationButton(AuthenticationButtonStyle::Emphasis emphasis, QWidget *parent = nullptr);
    ~AuthenticationButton() override;
    void setBusy(bool busy);
    // Drawn and acting as disabled (no press, no hover) while it keeps the keyboard, so that a
    // person pressing it stays where they were while what it started runs.
    void setInert(bool inert);
    bool inert() const { return m_inert; }
    void setLastUsed(bool lastUsed);
    // A primary button's own fill and label colours instead of the accent and white.
    void setColors(std::optional<QColor> tint, std::optional<QColor> label);
    bool lastUsed() const { return m_lastUsed; }
    bool busy() const { return m_busy; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    AuthenticationButtonStyle m_style;
    bool m_hovered = false;
    bool m_busy = false;
    bool m_inert = false;
    bool m_lastUsed = false;
    int m_spinTimer = 0;
    int m_spinPhase = 0;
    QPointer<QWidget> m_badge;
};

} // namespace ostrel
