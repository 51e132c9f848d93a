/*
 * Turns a row drag into the offsets, slot and ghost that a list draws. begin() freezes the
 * reported frames into a plan and its layout, translate() stores the movement, and
 * refreshPreview() asks the plan for the landing place at the moved pointer. translate() alone
 * leaves the slot untouched, so refreshPreview() has to follow it. Observable fields go through
 * publish(), which emits changed() only when a value differs.
 */
#include "Ostrel/Design/RowDragCoordinator.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

// Both arguments deduce T, so callers spell out the full type, such as std::optional<QString>(id).
// The field is stored before the signal, so a listener reads the new value.
template <typename T>
void RowDragCoordinator::publish(T &field, T value)
{
    if (field == value)
        return;
    field = std::move(value);
    Q_EMIT changed();
}

void RowDragCoordinator::begin(const QString &draggingID, const std::vector<QString> &candidates,
                               const std::map<QString, std::vector<QString>> &children, const std::set<QString> &subtree,
                               const std::set<QString> &collapsed, bool allowNesting, RowDragAnchor anchor)
{
    const auto live = liveFrames.find(draggingID);
    const QRectF dragged = live == liveFrames.end() ? QRectF() : live->second;
    QRectF block = dragged;
    const auto unite = [&](const QString &id) {
        const auto frame = liveFrames.find(id);
        if (frame != liveFrames.end() && frame->second.height() > 0)
            block = block.isNull() ? frame->second : block.united(frame->second);
    };
    // Stops a row listed twice, or a cycle among the children, from being walked again.
    std::set<QString> visited;
    const std::function<void(const QString &, int)> walk = [&](const QString &id, int depth) {
        if (!visited.insert(id).second)
            return;
        if (subtree.count(id))
            unite(id);
        // A collapsed row can count itself but not its children, which take up no room in the
        // block. Depth 3 matches the plan's maxDepth.
        if (collapsed.count(id) || depth >= 3)
            return;
        if (const auto found = children.find(id); found != children.end()) {
            for (const QString &child : found->second)
                walk(child, depth + 1);
        }
    };
    for (const QString &root : candidates)
        walk(root, 0);
    // A flat list whose moving rows are not given as children.
    if (children.empty() && !collapsed.count(draggingID)) {
        for (const QString &id : subtree)
            unite(id);
    }

    RowDragPlan plan;
    plan.draggingID = draggingID;
    plan.candidates = candidates;
    plan.children = children;
    plan.subtree = subtree;
    // A copy: frames reported while rows slide must not move the landing places under the pointer.
    plan.frames = liveFrames;
    plan.collapsed = collapsed;
    plan.blockHeight = block.height();
    plan.allowNesting = allowNesting;
    plan.maxDepth = 3;
    m_plan = std::move(plan);
    m_layout = m_plan->layout();

    // For a dragged row at 100 to 130, a row offset of 12 starts at 112, the centre at 115, and a
    // coordinate is taken as it is.
    if (const auto *offset = std::get_if<RowDragAnchor::RowOffset>(&anchor.value))
        m_startY = dragged.top() + offset->offset;
    else if (const auto *coordinate = std::get_if<RowDragAnchor::Coordinate>(&anchor.value))
        m_startY = coordinate->y;
    else
        m_startY = dragged.center().y();

    m_line.reset();
    // changed() can fire at each publish, while later fields still hold the previous drag's
    // values; the plan, layout and start are already new.
    publish(m_draggingID, std::optional<QString>(draggingID));
    publish(m_subtree, subtree);
    publish(m_dx, 0.0);
    publish(m_dy, 0.0);
    publish(m_slot, std::optional<RowDropSlot>());
    publish(m_shifts, std::map<QString, double>());
    publish(m_ghost, std::optional<RowDropGhost>());
}

void RowDragCoordinator::translate(QSizeF translation, std::optional<double> contentY)
{
    publish(m_dx, translation.width());
    // With a content position, m_startY + m_dy is that position again: start 112 and contentY 150
    // give 38.
    publish(m_dy, contentY ? *contentY - m_startY : translation.height());
}

void RowDragCoordinator::refreshPreview()
{
    // The layout is set and dropped together with the plan, so checking the plan covers both.
    const auto preview = m_plan ? m_plan->preview(*m_layout, m_startY + m_dy, m_dx, m_dy) : std::nullopt;
    if (preview) {
        publish(m_slot, std::optional<RowDropSlot>(preview->slot));
        m_line = preview->line;
        publish(m_shifts, preview->shifts);
        publish(m_ghost, preview->ghost);
    } else {
        clearPreview();
    }
}

void RowDragCoordinator::clearPreview()
{
    m_line.reset();
    publish(m_slot, std::optional<RowDropSlot>());
    publish(m_shifts, std::map<QString, double>());
    publish(m_ghost, std::optional<RowDropGhost>());
}

// Ends the drag but keeps liveFrames, which the next begin() reads.
void RowDragCoordinator::reset()
{
    m_plan.reset();
    m_layout.reset();
    m_line.reset();
    m_startY = 0;
    publish(m_draggingID, std::optional<QString>());
    publish(m_subtree, std::set<QString>());
    publish(m_slot, std::optional<RowDropSlot>());
    publish(m_shifts, std::map<QString, double>());
    publish(m_ghost, std::optional<RowDropGhost>());
    publish(m_dx, 0.0);
    publish(m_dy, 0.0);
}

double RowDragCoordinator::rowOffset(const QString &id) const
{
    if (m_draggingID == id || m_subtree.count(id))
        return m_dy;
    const auto found = m_shifts.find(id);
    return found == m_shifts.end() ? 0 : found->second;
}

// Follows the same two tests as the shifts in RowDragPlan::preview. With a block at 100 to 130 and
// the line at 200, a header at 150 moves by -30, while one at 220 gets -30 + 30 = 0.
double RowDragCoordinator::passiveRowOffset(double top) const
{
    if (!m_plan || !m_layout || !m_line || !m_ghost)
        return 0;
    double offset = 0;
    if (top >= m_layout->block.bottom() - 1)
        offset -= m_plan->blockHeight;
    if (top >= *m_line - 1)
        offset += m_plan->blockHeight;
    return offset;
}

double RowDragCoordinator::rowHorizontalOffset(const QString &id) const
{
    if (m_draggingID != id && !m_subtree.count(id))
        return 0;
    // Only a mainly sideways drag shows, damped and capped: dx 50 gives 30, and dx 100 gives 44
    // instead of 60.
    if (std::abs(m_dx) > 12 && std::abs(m_dx) > std::abs(m_dy))
        return std::clamp(0.6 * m_dx, -44.0, 44.0);
    return 0;
}

bool RowDragCoordinator::cancelIfActive(const std::function<void()> &cancel)
{
    if (!m_draggingID)
        return false;
    // A given callback replaces the reset, so ending the drag state is then its job.
    if (cancel)
        cancel();
    else
        reset();
    return true;
}

} // namespace ostrel

#include "moc_RowDragCoordinator.cpp"
