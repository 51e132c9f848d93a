#pragma once

// A vertical row drag frozen at its start: the rows it can land among, what travels with it and
// every row's frame then. From a pointer position it gives the drop slot, how far the other rows
// slide and where the dragged block's placeholder goes. Pure values; no view code.

#include <QtCore/QRectF>
#include <QtCore/QString>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace ostrel {

struct RowDropSlot {
    std::optional<QString> parentID;
    int insertAt = 0;
    bool ring = false;
    int depth = 0;
    friend bool operator==(const RowDropSlot &, const RowDropSlot &) = default;
};

struct RowDropGhost {
    double y = 0;
    double height = 0;
    int depth = 0;
    friend bool operator==(const RowDropGhost &, const RowDropGhost &) = default;
};

struct RowDragPlan {
    QString draggingID;
    std::vector<QString> candidates;
    std::map<QString, std::vector<QString>> children;
    std::set<QString> subtree;
    std::map<QString, QRectF> frames;
    std::set<QString> collapsed;
    double blockHeight = 0;
    bool allowNesting = false;
    int maxDepth = 3;

    struct Preview {
        RowDropSlot slot;
        std::map<QString, double> shifts;
        std::optional<RowDropGhost> ghost;
        // Where the dragged block would land: rows from here down make room.
        double line = 0;
        friend bool operator==(const Preview &, const Preview &) = default;
    };
    struct FlatRow {
        QString id;
        std::optional<QString> parentID;
        int depth = 0;
        QRectF frame;
    };

    // The plan's rows as the drag sees them, walked once: a drag asks for a preview on every
    // pointer move, and nothing here depends on the pointer.
    struct Layout {
        struct Row {
            QString id;
            std::optional<QString> parentID;
            int depth = 0;
            QRectF frame;
            // Its place among its parent's children (or the top-level rows), dragged rows not counted.
            int siblingIndex = 0;
            bool dragged = false;
        };
        std::vector<Row> rows;
        std::vector<std::size_t> others;   // rows the drag can land among, in display order
        std::vector<std::size_t> othersByID;   // the same rows in id order: shifts fill in key order
        std::optional<std::size_t> draggedRow;
        QRectF block;
        int topLevelCount = 0;   // top-level rows outside the dragged block
    };
    Layout layout() const;

    std::optional<Preview> preview(double pointerY, double dx, double dy) const;
    // The same preview over a layout of this plan.
    std::optional<Preview> preview(const Layout &layout, double pointerY, double dx, double dy) const;
    std::vector<QString> reorderedCandidates(int index) const;
    std::vector<FlatRow> visibleRows() const;
    int siblingIndex(const QString &id, const std::optional<QString> &parentID, const std::set<QString> &excluded) const;

    friend bool operator==(const RowDragPlan &, const RowDragPlan &) = default;
};

} // namespace ostrel
