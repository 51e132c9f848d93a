#pragma once

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

namespace ostrel::app {

// Lets a transient part of a page (a panel, a card) be closed with a plain Escape whatever
// control of its window has focus. Placed as an invisible child of that part; while enabled, a
// plain Escape in the same window runs `close` and is consumed.
class WindowEscapeDismissal : public QWidget {
    Q_OBJECT
public:
    explicit WindowEscapeDismissal(QWidget *parent = nullptr);
    ~WindowEscapeDismissal() override;

    void setDismissEnabled(bool enabled) { m_enabled = enabled; }
    bool dismissEnabled() const { return m_enabled; }
    void setClose(std::function<void()> close) { m_close = std::move(close); }

    // Offers Escape to the first enabled dismissal of `window` under `root`, depth first in
    // pre-order; true when one closed.
    static bool closeFirst(QWidget *root, QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_enabled = false;
    std::function<void()> m_close;
};

// The main window's minimum size, changed at once (never animated) when the panes ask for more.
void applyWindowMinimum(QWidget *window, int width, std::optional<int> minimumHeight);

} // namespace ostrel::app
