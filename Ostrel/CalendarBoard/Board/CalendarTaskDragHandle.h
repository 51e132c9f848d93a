#pragma once

// The handle on a task row or a session block by which it is carried or resized: it tells a click
// from a drag with a 4-point threshold and reports each position of a drag in global coordinates
// to its owner, which turns them into its page's drag. It knows nothing of tasks. A painted list
// or grid holds one handle and gives it the row or block pressed, with what that one does, as a
// `Target`; the host passes it its mouse, key and hide events.

#include <QtCore/QPoint>
#include <QtCore/QPointer>

#include <functional>
#include <optional>

class QKeyEvent;
class QMouseEvent;
class QWidget;

namespace ostrel::calendar {

class CalendarTaskDragHandle {
public:
    static constexpr double threshold = 4;

    struct Target {
        // Dragging is possible (and the drag cursor shown); a click is reported either way.
        bool enabled = true;
        // An edge of a session block, resized up and down, rather than something carried.
        bool resizesVertically = false;
        // Each step of a drag, and once more at its end with where the button was let go.
        std::function<void(QPoint global)> change;
        // The drag ended with the button released (after its last `change`).
        std::function<void()> end;
        // A press or drag was given up: Escape, the handle hidden, or its owner's say.
        std::function<void()> cancel;
        // The button let go over the row or block pressed, without a drag.
        std::function<void()> click;
        // Escape with no press in progress, while the handle pressed last keeps the keys: says
        // whether it took the key (else the key goes on).
        std::function<bool()> idleEscape;
        // Once, when a press becomes a drag, with where the press was (not the pointer now).
        std::function<void(QPoint global)> begin;
        // Whether a global point lies on the row or block pressed: the release of a click counts
        // only there.
        std::function<bool(QPoint global)> contains;
    };

    // `receiver` takes the mouse and the keys while a press is in progress, so a row made again
    // meanwhile does not lose the drag, and Escape reaches the handle.
    explicit CalendarTaskDragHandle(QWidget *receiver);

    // A right press or a Control-click is not the handle's: it reaches what is under it (a menu).
    static bool passesThrough(const QMouseEvent &event);
    static Qt::CursorShape cursor(bool enabled, bool resizesVertically);

    // A left press on a row or block. Recorded even when dragging is off.
    void press(QPoint global, Target target);
    // True when the move belonged to a press (in progress, though perhaps ignored).
    bool move(QPoint global);
    // True when the release ended a press.
    bool release(QPoint global);
    // Escape: a press in progress is cancelled; with none, the last pressed target's idle Escape.
    // True when the key went no further.
    bool escape();
    // The handle leaves the screen: a drag is cancelled, a press not yet a drag is left as it is.
    void hidden();
    // The owner gives the press or drag up (as Escape does).
    void abandon();
    // The target pressed keeps its place; later updates of it report to the new values.
    void setEnabled(bool enabled);
    // The keys went elsewhere: Escape is no longer the last pressed target's.
    void forgetIdleEscape() { m_idleEscape = nullptr; }

    bool pressed() const { return m_origin.has_value(); }
    bool dragging() const { return m_dragging; }
    const Target *target() const { return m_origin ? &m_target : nullptr; }

private:
    void clear();

    QPointer<QWidget> m_receiver;
    Target m_target;
    std::function<bool()> m_idleEscape;
    std::optional<QPoint> m_origin;
    bool m_dragging = false;
};

} // namespace ostrel::calendar
