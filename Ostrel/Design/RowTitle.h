#pragma once

#include "Ostrel/Design/Surfaces.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtWidgets/QPlainTextEdit>
#include <chrono>
#include <functional>
#include <optional>

namespace ostrel {

struct Appearance;

// One step of a row's reorder drag.
struct RowDragUpdate {
    QPointF translation;        // from the press point
    QPointF screenLocation;
    QPointF contentLocation;    // in the title's own coordinates
    std::optional<int> nativeReorderDestination;
};

// The drag image of a row title: a rounded plate in the text background with the title on one
// line, cut with an ellipsis (no text below 36 points of width).
QImage renderAppearanceImage(const QString &title, const Appearance &appearance, int width, int height);

// The editable, wrapping title of a row in a hierarchical list. Escape, Return, Tab and Shift-Tab
// end editing with their own cause; the outcome (commit, commit and add a sibling, revert, discard,
// keep) comes from resolveRowEdit. The row's text never overwrites what the user is typing.
class RowTitle : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit RowTitle(QWidget *parent = nullptr);

    std::function<void(const RowEditOutcome &)> onEnd;
    std::function<void()> onIndent;
    std::function<void()> onOutdent;
    std::function<void(bool)> onEditingChanged;
    std::function<void()> onFocusHandled;
    // A press and a drag of 12 points or more on a title that is not being edited reorders the
    // row instead of selecting text; a single click starts editing on release.
    bool allowsReorder = true;
    std::function<void()> onMouseDown;
    std::function<void(double grabOffset)> onReorderBegin;
    std::function<void(const RowDragUpdate &)> onReorderChange;
    std::function<void()> onReorderEnd;
    std::function<void()> onReorderCancel;
    // A click with Ctrl or Shift (the list's multi-selection) goes here and does nothing else;
    // without it such a click is a plain one.
    std::function<void()> onModifiedClick;
    // Seconds on a steady clock; a press released a second or more later starts no editing.
    std::function<double()> uptime = [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    static constexpr double kClickEditWindow = 1.0;
    static constexpr double kReorderThreshold = 12;
    bool reordering() const { return m_reordering; }

    void setTitle(const QString &text);
    QString title() const { return m_text; }
    void setDone(bool done);
    bool done() const { return m_done; }
    bool editing() const { return m_editing; }
    // Puts the title into editing once the field is in a window (at most 21 tries).
    void requestFocus();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // Outside editing a right click is the row's (its menu); while editing, the text's.
    void contextMenuEvent(QContextMenuEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    RowDragUpdate dragUpdate(const QMouseEvent *event) const;
    void end(RowEditEnd cause);
    void recolour();
    void attemptFocus(int retries);
    // Shown at once after a move or a new focus, then blinking at the desktop's rate.
    void restartCaret();
    static constexpr int kCaretWidth = 2;

    QString m_text;
    bool m_done = false;
    bool m_editing = false;
    bool m_ending = false;
    bool m_focusPending = false;
    std::optional<QPointF> m_pressPoint;
    double m_lastMouseDown = 0;
    bool m_reordering = false;
    QTimer m_caretBlink;
    bool m_caretOn = true;
};

} // namespace ostrel
