#pragma once

#include <QtWidgets/QWidget>

class QScreen;

namespace ostrel {

// A frameless top-level panel (floating menu, capture panel, notice) with two forms: translucent,
// for rounded corners and a shadow where a compositor blends the window over the desktop, and
// opaque, square and shadowless, where none does (its transparent pixels would show black).
// The form is chosen before each show, since a compositor can start or stop.
class PopupWindow : public QWidget {
    Q_OBJECT
public:
    explicit PopupWindow(Qt::WindowFlags flags, QWidget *parent = nullptr);

    // Chooses the form for the screen (the primary one without a screen); a change of form
    // re-creates the native window, which must be hidden. Returns whether the form is translucent.
    bool prepareForm(const QScreen *screen = nullptr);
    bool translucentForm() const { return m_translucent; }
    // Whether the widget lies in a popup window drawn in its opaque form: it then paints square,
    // edge to edge, without a shadow.
    static bool inOpaqueForm(const QWidget *widget);

Q_SIGNALS:
    void formChanged(bool translucent);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void applyForm(bool translucent);

    bool m_translucent = true;
};

} // namespace ostrel
