#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <functional>

class QToolButton;

namespace ostrel::app {

// Covers the strip above a main window's content (menu bar and toolbar) while a full-window
// overlay is presented, tinted like it and swallowing clicks, with a close button when the overlay
// can be dismissed. It also covers the strip, invisibly, while the window shows a dialog or
// another window runs a modal session, so the toolbar cannot be used then.
class WindowToolbarScrim : public QWidget {
    Q_OBJECT
public:
    explicit WindowToolbarScrim(QWidget *window);

    void setPresented(bool presented, QColor color = QColor(0, 0, 0, 82), std::function<void()> onDismiss = {});
    // The strip in the window's coordinates: full width, from the top to the content's top.
    QRect strip() const;
    bool covering() const { return isVisible(); }
    QColor color() const { return m_color; }
    QToolButton *closeButton() const { return m_close; }
    void refreshCover();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool modalElsewhere() const;

    QWidget *m_window;
    bool m_presented = false;
    QColor m_color{0, 0, 0, 82};
    std::function<void()> m_onDismiss;
    QToolButton *m_close = nullptr;
};

} // namespace ostrel::app
