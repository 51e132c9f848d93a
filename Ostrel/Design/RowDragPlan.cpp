/*
 * Computes where a dragged row would land. walk() lists the rows in display order, layout() turns
 * that list into indexes and the dragged block's bounds, and preview() maps a pointer position to
 * a slot and a line, from which the shifts and the ghost follow. Sibling positions leave out the
 * dragged rows, so an insertion index fits the list once they have been taken out.
 */
#include "Ostrel/Design/RowDragPlan.h"

#include <QtCore/QSet>
#include <QtCore/QStringView>

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

const std::vector<QString> &childrenOf(const std::map<QString, std::vector<QString>> &children, const QString &id)
{
    // Static, so the returned reference stays valid for an id with no children.
    static const std::vector<QString> none;
    const auto found = children.find(id);
    return found == children.end() ? none : found->second;
}

// A visible row by reference into the plan, and its place among its parent's children.
struct Walked {
    const QString *id;
    const QString *parent;
    int depth;
    QRectF frame;
    int siblingIndex;
};

// Depth-first from the candidates. Excluded rows are still returned; the set only affects how
// siblings are counted. The result points into the plan, which must outlive it unchanged.
std::vector<Walked> walk(const RowDragPlan &plan, const std::set<QString> &excluded)
{
    std::vector<Walked> out;
    out.reserve(plan.frames.size());
    QSet<QStringView> visited;
    visited.reserve(qsizetype(plan.frames.size()));
    struct Step {
        const QString *id;
        const QString *parent;
        int depth;
        int siblingIndex;
    };
    std::vector<Step> stack;
    // Children go on the stack last first, so they come off in display order.
    const auto push = [&](const std::vector<QString> &list, const QString *parent, int depth) {
        // An excluded row gets the index where it would go back in: for A, B, C with B excluded,
        // the indexes are 0, 1, 1.
        std::vector<int> index(list.size());
        int next = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            index[i] = next;
            if (!excluded.count(list[i]))
                ++next;
        }
        for (std::size_t i = list.size(); i-- > 0;)
            stack.push_back({&list[i], parent, depth, index[i]});
    };
    push(plan.candidates, nullptr, 0);
    while (!stack.empty()) {
        const Step step = stack.back();
        stack.pop_back();
        // The first place a row is reached wins, which also ends a cycle.
        if (visited.contains(*step.id))
            continue;
        visited.insert(*step.id);
        if (const auto frame = plan.frames.find(*step.id); frame != plan.frames.end()) {
            const QRectF &r = frame->second;
            // A row without a usable frame is left out, but its children are still walked.
            if (r.height() > 0 && std::isfinite(r.top()) && std::isfinite(r.bottom()))
                out.push_back({step.id, step.parent, step.depth, r, step.siblingIndex});
        }
        if (step.depth >= plan.maxDepth || plan.collapsed.count(*step.id))
            continue;
        push(childrenOf(plan.children, *step.id), step.id, step.depth + 1);
    }
    return out;
}

std::set<QString> excludedRows(const RowDragPlan &plan)
{
    std::set<QString> excluded = plan.subtree;
    // The subtree need not name the dragged row itself.
    excluded.insert(plan.draggingID);
    return excluded;
}

} // namespace

std::vector<RowDragPlan::FlatRow> RowDragPlan::visibleRows() const
{
    std::vector<FlatRow> out;
    for (const Walked &row : walk(*this, excludedRows(*this)))
        out.push_back({*row.id, row.parent ? std::optional<QString>(*row.parent) : std::nullopt, row.depth, row.frame});
    return out;
}

RowDragPlan::Layout RowDragPlan::layout() const
{
    const std::set<QString> excluded = excludedRows(*this);
    Layout out;
    const auto draggedFrame = frames.find(draggingID);
    // Starts from the dragged row and grows over each visible row that travels with it.
    out.block = draggedFrame == frames.end() ? QRectF() : draggedFrame->second;
    const std::vector<Walked> walked = walk(*this, excluded);
    out.rows.reserve(walked.size());
    out.others.reserve(walked.size());
    for (const Walked &row : walked) {
        const bool dragged = excluded.count(*row.id) > 0;
        if (*row.id == draggingID && !out.draggedRow)
            out.draggedRow = out.rows.size();
        if (dragged)
            out.block = out.block.united(row.frame);
        else
            out.others.push_back(out.rows.size());
        out.rows.push_back({*row.id, row.parent ? std::optional<QString>(*row.parent) : std::nullopt, row.depth, row.frame,
                            row.siblingIndex, dragged});
    }
    out.othersByID = out.others;
    std::sort(out.othersByID.begin(), out.othersByID.end(),
              [&](std::size_t a, std::size_t b) { return out.rows[a].id < out.rows[b].id; });
    // Counts candidates whether or not they have a frame, so a drop at the end lands after
    // unreported rows too.
    out.topLevelCount = int(std::count_if(candidates.begin(), candidates.end(), [&](const QString &id) { return !excluded.count(id); }));
    return out;
}

// An id that is not among the siblings also gives 0, the same answer as the first one.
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
    // Walks the plan again on each call; the coordinator keeps a layout to avoid that.
    return preview(layout(), pointerY, dx, dy);
}

std::optional<RowDragPlan::Preview> RowDragPlan::preview(const Layout &layout, double pointerY, double dx, double dy) const
{
    using Row = Layout::Row;
    const auto draggedFrame = frames.find(draggingID);
    // Written as !(height > 0) so that a NaN height is refused as well.
    if (!std::isfinite(pointerY) || frames.empty() || draggedFrame == frames.end() || !(draggedFrame->second.height() > 0))
        return std::nullopt;
    const QRectF dragged = draggedFrame->second;
    if (layout.others.empty())
        return std::nullopt;
    const auto other = [&](std::size_t i) -> const Row & { return layout.rows[layout.others[i]]; };
    const std::size_t count = layout.others.size();
    const auto findOther = [&](const QString &id) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < count; ++i) {
            if (other(i).id == id)
                return i;
        }
        return std::nullopt;
    };

    RowDropSlot slot;
    double line = 0;
    // A sideways gesture changes the level instead of the position: at least 30 points, more
    // across than down, with the pointer still inside the dragged row's original frame.
    const bool horizontal = allowNesting && std::abs(dx) >= 30 && std::abs(dx) > std::abs(dy) && dragged.top() <= pointerY
        && pointerY < dragged.bottom() && layout.draggedRow;
    if (horizontal) {
        const Row &d = layout.rows[*layout.draggedRow];
        if (dx > 0) {
            const std::vector<QString> &siblings = d.parentID ? childrenOf(children, *d.parentID) : candidates;
            const auto at = std::find(siblings.begin(), siblings.end(), draggingID);
            // Nesting goes under the sibling just before, so a first sibling, or a row already at
            // the deepest level, has nowhere to go.
            if (d.depth >= maxDepth || siblings.empty() || at == siblings.end() || at == siblings.begin())
                return std::nullopt;
            const auto p = findOther(*(at - 1));
            if (!p)
                return std::nullopt;
            slot = {other(*p).id, 0, true, other(*p).depth + 1};
            line = other(*p).frame.bottom();
        } else {
            if (!d.parentID)
                return std::nullopt;
            const auto p = findOther(*d.parentID);
            if (!p)
                return std::nullopt;
            const Row &parent = other(*p);
            // Moving out lands right after the parent: a parent at index 2 gives index 3 in the
            // parent's own list.
            slot = {parent.parentID, parent.siblingIndex + 1, false, parent.depth};
            // Descendants follow their parent in display order at a greater depth, so the line is
            // drawn below the last of them.
            std::size_t last = *p;
            while (last + 1 < count && other(last + 1).depth > parent.depth)
                ++last;
            line = other(last).frame.bottom();
        }
    } else {
        const auto before = [&](const Row &r) {
            slot = {r.parentID, r.siblingIndex, false, r.depth};
            line = r.frame.top();
        };
        const auto after = [&](const Row &r) {
            slot = {r.parentID, r.siblingIndex + 1, false, r.depth};
            line = r.frame.bottom();
        };
        std::optional<std::size_t> spanning;
        for (std::size_t i = 0; i < count && !spanning; ++i) {
            // The bottom edge is exclusive, so an edge shared by two touching rows belongs to the
            // lower one.
            if (other(i).frame.top() <= pointerY && pointerY < other(i).frame.bottom())
                spanning = i;
        }
        if (other(0).frame.top() > pointerY) {
            slot = {std::nullopt, 0, false, 0};
            line = other(0).frame.top();
        } else if (spanning) {
            const Row &r = other(*spanning);
            // For a row at 100 to 140 the zone is 12: above 112 lands before it, below 128 after
            // it, and between them inside it when nesting is allowed.
            const double zone = 0.3 * r.frame.height();
            if (pointerY < r.frame.top() + zone) {
                before(r);
            } else if (pointerY > r.frame.bottom() - zone) {
                if (allowNesting && r.depth < maxDepth && !collapsed.count(r.id) && !childrenOf(children, r.id).empty()) {
                    // Below an open parent's edge comes its first child, so the drop becomes that
                    // child's predecessor, not the parent's next sibling.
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
        } else if (layout.draggedRow && layout.block.top() <= pointerY && pointerY < layout.block.bottom()) {
            // Over the dragged block itself: its own place. The row after it may sit at another
            // level (after a last child comes its parent's sibling), and landing before that row
            // would move the task out of its parent.
            const Row &d = layout.rows[*layout.draggedRow];
            slot = {d.parentID, d.siblingIndex, false, d.depth};
            line = layout.block.top();
        } else if (pointerY >= other(count - 1).frame.bottom()) {
            slot = {std::nullopt, layout.topLevelCount, false, 0};
            line = other(count - 1).frame.bottom();
        } else {
            // In a gap between rows, the next row below decides the parent and level.
            std::optional<std::size_t> next;
            for (std::size_t i = 0; i < count && !next; ++i) {
                if (other(i).frame.top() > pointerY)
                    next = i;
            }
            if (!next)
                return std::nullopt;
            before(other(*next));
        }
    }

    Preview out;
    out.slot = slot;
    out.line = line;
    const QRectF &block = layout.block;
    // Rows below the block close its gap, and rows from the line down open a new one. With a block
    // at 100 to 130 and the line at 200, a row at 150 gets -30 and one at 200 gets 0, which is not
    // stored. The 1 point tolerance admits a top slightly above either edge.
    for (const std::size_t index : layout.othersByID) {
        const Row &row = layout.rows[index];
        double offset = 0;
        if (row.frame.top() >= block.bottom() - 1)
            offset -= blockHeight;
        if (row.frame.top() >= line - 1)
            offset += blockHeight;
        // In key order each entry goes at the end without a search.
        if (offset != 0)
            out.shifts.emplace_hint(out.shifts.end(), row.id, offset);
    }
    // Moving down, the rows above the line have closed up, so the gap ends at the line: 200 - 30 =
    // 170. Otherwise it starts at the line.
    out.ghost = RowDropGhost{block.bottom() <= line ? line - blockHeight : line, blockHeight, slot.depth};
    return out;
}

// The index refers to the list without the dragged row: moving B to 2 in A, B, C, D gives A, C, B,
// D. Out-of-range values are clamped, and an unlisted dragged row leaves the order unchanged.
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
