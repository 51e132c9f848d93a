#include "Ostrel/Design/RowDragPlan.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace ostrel {

namespace {

const std::vector<QString> &childrenOf(const std::map<QString, std::vector<QString>> &children, const QString &id)
{
    static const std::vector<QString> none;
    const auto found = children.find(id);
    return found == children.end() ? none : found->second;
}

} // namespace

std::vector<RowDragPlan::FlatRow> RowDragPlan::visibleRows() const
{
    std::vector<FlatRow> out;
    std::set<QString> visited;
    const std::function<void(const QString &, const std::optional<QString> &, int)> visit =
        [&](const QString &id, const std::optional<QString> &parent, int depth) {
            if (!visited.insert(id).second)
                return;
            if (const auto frame = frames.find(id); frame != frames.end()) {
                const QRectF &r = frame->second;
                if (r.height() > 0 && std::isfinite(r.top()) && std::isfinite(r.bottom()))
                    out.push_back({id, parent, depth, r});
            }
            if (collapsed.count(id) || depth >= maxDepth)
                return;
            for (const QString &child : childrenOf(children, id))
                visit(child, id, depth + 1);
        };
    for (const QString &root : candidates)
        visit(root, std::nullopt, 0);
    return out;
}

int RowDragPlan::siblingIndex(const QString &id, const std::optional<QString> &parentID, const std::set<QString> &excluded) const
{
    const std::vector<QString> &siblings = parentID ? childrenOf(children, *parentID) : candidates;
    int index = 0;
    for (const QString &sibling : siblings) {
        if (excluded.count(sibling))
            continue;
        if (sibling == id)
            return index;
        ++index;
    }
    return 0;
}

std::optional<RowDragPlan::Preview> RowDragPlan::preview(double pointerY, double dx, double dy) const
{
    const auto draggedFrame = frames.find(draggingID);
    if (!std::isfinite(pointerY) || frames.empty() || draggedFrame == frames.end() || !(draggedFrame->second.height() > 0))
        return std::nullopt;
    const QRectF dragged = draggedFrame->second;
    std::set<QString> excluded = subtree;
    excluded.insert(draggingID);
    const std::vector<FlatRow> flat = visibleRows();
    std::vector<FlatRow> others;
    for (const FlatRow &row : flat) {
        if (!excluded.count(row.id))
            others.push_back(row);
    }
    if (others.empty())
        return std::nullopt;
    const auto findOther = [&](const QString &id) -> const FlatRow * {
        for (const FlatRow &row : others) {
            if (row.id == id)
                return &row;
        }
        return nullptr;
    };

    RowDropSlot slot;
    double line = 0;
    const auto draggedRow = std::find_if(flat.begin(), flat.end(), [&](const FlatRow &r) { return r.id == draggingID; });
    const bool horizontal = allowNesting && std::abs(dx) >= 30 && std::abs(dx) > std::abs(dy) && dragged.top() <= pointerY
        && pointerY < dragged.bottom() && draggedRow != flat.end();
    if (horizontal) {
        const FlatRow &d = *draggedRow;
        if (dx > 0) {
            const std::vector<QString> &siblings = d.parentID ? childrenOf(children, *d.parentID) : candidates;
            const auto at = std::find(siblings.begin(), siblings.end(), draggingID);
            if (d.depth >= maxDepth || siblings.empty() || at == siblings.end() || at == siblings.begin())
                return std::nullopt;
            const FlatRow *p = findOther(*(at - 1));
            if (!p)
                return std::nullopt;
            slot = {p->id, 0, true, p->depth + 1};
            line = p->frame.bottom();
        } else {
            if (!d.parentID)
                return std::nullopt;
            const FlatRow *p = findOther(*d.parentID);
            if (!p)
                return std::nullopt;
            slot = {p->parentID, siblingIndex(p->id, p->parentID, excluded) + 1, false, p->depth};
            auto it = std::find_if(others.begin(), others.end(), [&](const FlatRow &r) { return r.id == p->id; });
            while (it + 1 != others.end() && (it + 1)->depth > p->depth)
                ++it;
            line = it->frame.bottom();
        }
    } else {
        const auto spanning = std::find_if(others.begin(), others.end(), [&](const FlatRow &r) {
            return r.frame.top() <= pointerY && pointerY < r.frame.bottom();
        });
        const auto before = [&](const FlatRow &r) {
            slot = {r.parentID, siblingIndex(r.id, r.parentID, excluded), false, r.depth};
            line = r.frame.top();
        };
        const auto after = [&](const FlatRow &r) {
            slot = {r.parentID, siblingIndex(r.id, r.parentID, excluded) + 1, false, r.depth};
            line = r.frame.bottom();
        };
        if (others.front().frame.top() > pointerY) {
            slot = {std::nullopt, 0, false, 0};
            line = others.front().frame.top();
        } else if (spanning != others.end()) {
            const FlatRow &r = *spanning;
            const double zone = 0.3 * r.frame.height();
            if (pointerY < r.frame.top() + zone) {
                before(r);
            } else if (pointerY > r.frame.bottom() - zone) {
                if (allowNesting && r.depth < maxDepth && !collapsed.count(r.id) && !childrenOf(children, r.id).empty()) {
                    slot = {r.id, 0, false, r.depth + 1};
                    line = r.frame.bottom();
                } else {
                    after(r);
                }
            } else if (allowNesting && r.depth < maxDepth) {
                slot = {r.id, 0, true, r.depth + 1};
                line = r.frame.bottom();
            } else {
                after(r);
            }
        } else if (pointerY >= others.back().frame.bottom()) {
            const int count = int(std::count_if(candidates.begin(), candidates.end(),
                                                [&](const QString &id) { return !excluded.count(id); }));
            slot = {std::nullopt, count, false, 0};
            line = others.back().frame.bottom();
        } else {
            const auto next = std::find_if(others.begin(), others.end(), [&](const FlatRow &r) { return r.frame.top() > pointerY; });
            if (next == others.end())
                return std::nullopt;
            before(*next);
        }
    }

    QRectF block = dragged;
    for (const FlatRow &row : flat) {
        if (excluded.count(row.id))
            block = block.united(row.frame);
    }
    Preview out;
    out.slot = slot;
    for (const FlatRow &row : others) {
        double offset = 0;
        if (row.frame.top() >= block.bottom() - 1)
            offset -= blockHeight;
        if (row.frame.top() >= line - 1)
            offset += blockHeight;
        if (offset != 0)
            out.shifts[row.id] = offset;
    }
    out.ghost = RowDropGhost{block.bottom() <= line ? line - blockHeight : line, blockHeight, slot.depth};
    return out;
}

std::vector<QString> RowDragPlan::reorderedCandidates(int index) const
{
    std::vector<QString> out = candidates;
    const auto found = std::find(out.begin(), out.end(), draggingID);
    if (found == out.end())
        return out;
    out.erase(found);
    index = std::clamp(index, 0, int(out.size()));
    out.insert(out.begin() + index, draggingID);
    return out;
}

} // namespace ostrel
