#pragma once

// Hover of sidebar and organizer rows, decided in one place. Enter and leave events alone miss
// what moves a row under a still pointer (scrolling, a popup on top, the window losing focus),
// so every row registers with one coordinator, which derives the hover of all rows from where
// the pointer is, at most once per turn of the event loop. A row learns of its hover only
// through its callback. Main thread only.

#include <QtCore/QObject>
#include <QtCore/QPoint>
#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtWidgets/QWidget>

#include <functional>
#include <map>
#include <optional>

namespace ostrel {

class RowHoverCoordinator;

// Makes any widget a hover-tracked row: registered while it is shown in a window.
class RowHoverRegion : public QObject {
    Q_OBJECT
public:
    RowHoverRegion(QWidget *row, std::function<void(bool)> onHover, RowHoverCoordinator *coordinator = nullptr);
    ~RowHoverRegion() override;

    QWidget *row() const { return m_row; }
    bool hovered() const { return m_hovered; }
    bool tracksRowHover() const { return m_tracks; }
    // Off: the row takes no part and loses its hover at once.
    void setTracksRowHover(bool on);
    void setOnHover(std::function<void(bool)> onHover) { m_onHover = std::move(onHover); }

    // The coordinator's verdict; calls back only on a change.
    void report(bool hovered);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_row;
    RowHoverCoordinator *m_coordinator;
    std::function<void(bool)> m_onHover;
    bool m_tracks = true;
    bool m_hovered = false;
};

// The base of row views whose hover the coordinator decides.
class RowPointerTrackingView : public QWidget {
    Q_OBJECT
public:
    explicit RowPointerTrackingView(QWidget *parent = nullptr, RowHoverCoordinator *coordinator = nullptr);

    std::function<void(bool)> onHover;
    bool rowHovered() const { return m_region->hovered(); }
    bool tracksRowHover() const { return m_region->tracksRowHover(); }
    void setTracksRowHover(bool on) { m_region->setTracksRowHover(on); }

private:
    RowHoverRegion *m_region;
};

// A floating panel over rows (the toolbar's search): while the pointer is inside `rect(view)`,
// only rows inside the view may be hovered. Registered while the view is shown.
class RowHoverBoundary : public QObject {
    Q_OBJECT
public:
    RowHoverBoundary(QWidget *view, std::function<QRect(QWidget *)> rect, RowHoverCoordinator *coordinator = nullptr);
    ~RowHoverBoundary() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_view;
    std::function<QRect(QWidget *)> m_rect;
    RowHoverCoordinator *m_coordinator;
};

class RowHoverCoordinator : public QObject {
    Q_OBJECT
public:
    RowHoverCoordinator();
    static RowHoverCoordinator &shared();

    // Where the pointer is (global), or none when the window (nor an owner of it) is not active.
    std::function<std::optional<QPoint>(QWidget *window)> pointer = &RowHoverCoordinator::defaultPointer;
    // Our top-level window under a global point; none over no window of ours.
    std::function<QWidget *(QPoint global)> windowAt;
    static std::optional<QPoint> defaultPointer(QWidget *window);
    // Hover shows only in the active window and in the windows it owns (a popup's rows).
    static bool showsHoverIn(QWidget *window);
    bool pointerReachesWindow(QWidget *window, QPoint global) const;

    void registerRow(RowHoverRegion *row);
    void unregisterRow(RowHoverRegion *row);
    // While the pointer is inside `rect(view)` (view coordinates) only rows in `view` may be hovered.
    void setBoundary(QWidget *view, std::function<QRect(QWidget *)> rect);
    void removeBoundary(QWidget *view);
    void scheduleUpdate();

    bool monitoring() const { return m_monitoring; }
    int passes() const { return m_passes; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Boundary {
        QPointer<QWidget> view;
        std::function<QRect(QWidget *)> rect;
    };
    void evaluate();
    void watchScrolling(QWidget *row);

    std::map<RowHoverRegion *, QPointer<RowHoverRegion>> m_rows;
    std::map<QWidget *, Boundary> m_boundaries;
    bool m_monitoring = false;
    bool m_scheduled = false;
    int m_passes = 0;
};

} // namespace ostrel
