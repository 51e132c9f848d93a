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
        friend bool operator==(const Preview &, const Preview &) = default;
    };
    struct FlatRow {
        QString id;
        std::optional<QString> parentID;
        int depth = 0;
        QRectF frame;
    };

    std::optional<Preview> preview(double pointerY, double dx, double dy) const;
    std::vector<QString> reorderedCandidates(int index) const;
    std::vector<FlatRow> visibleRows() const;
    int siblingIndex(const QString &id, const std::optional<QString> &parentID, const std::set<QString> &excluded) const;

    friend bool operator==(const RowDragPlan &, const RowDragPlan &) = default;
};

} // namespace ostrel
