#pragma once

// The state of row dragging in one list: the rows report their frames, a handle begins a drag,
// every pointer update moves it, and the host draws rows at the offsets given here and commits
// the published slot at the end. Main thread only; it notifies only on a real change.

#include "Ostrel/Design/RowDragPlan.h"

#include <QtCore/QObject>
#include <QtCore/QSizeF>

#include <functional>
#include <variant>

namespace ostrel {

struct RowDragAnchor {
    struct RowOffset {
        double offset = 0;
    };
    struct Coordinate {
        double y = 0;
    };
    struct Center {};
    std::variant<RowOffset, Coordinate, Center> value = Center{};
};

class RowDragCoordinator : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The latest frame of every row that reported one; nothing here removes entries.
    std::map<QString, QRectF> liveFrames;

    const std::optional<RowDragPlan> &plan() const { return m_plan; }
    double startY() const { return m_startY; }
    const std::optional<QString> &draggingID() const { return m_draggingID; }
    const std::set<QString> &subtree() const { return m_subtree; }
    const std::optional<RowDropSlot> &slot() const { return m_slot; }
    const std::map<QString, double> &shifts() const { return m_shifts; }
    const std::optional<RowDropGhost> &ghost() const { return m_ghost; }
    double dx() const { return m_dx; }
    double dy() const { return m_dy; }

    void begin(const QString &draggingID, const std::vector<QString> &candidates,
               const std::map<QString, std::vector<QString>> &children, const std::set<QString> &subtree,
               const std::set<QString> &collapsed, bool allowNesting, RowDragAnchor anchor);
    void translate(QSizeF translation, std::optional<double> contentY);
    void refreshPreview();
    // No slot, shifts or gap while the pointer is where nothing lands (the drag goes on).
    void clearPreview();
    void reset();
    double rowOffset(const QString &id) const;
    double rowHorizontalOffset(const QString &id) const;
    // How far a row that takes no part in the drag (a section's header), whose top is at `top`,
    // slides: as a row there would, so that it keeps its place between the rows around it.
    double passiveRowOffset(double top) const;
    // Escape: false and nothing done while idle; otherwise the cancel (or a reset) and true.
    bool cancelIfActive(const std::function<void()> &cancel = {});

Q_SIGNALS:
    void changed();

private:
    template <typename T> void publish(T &field, T value);

    std::optional<RowDragPlan> m_plan;
    std::optional<RowDragPlan::Layout> m_layout;
    double m_startY = 0;
    std::optional<QString> m_draggingID;
    std::set<QString> m_subtree;
    std::optional<RowDropSlot> m_slot;
    std::map<QString, double> m_shifts;
    std::optional<RowDropGhost> m_ghost;
    std::optional<double> m_line;
    double m_dx = 0;
    double m_dy = 0;
};

} // namespace ostrel
