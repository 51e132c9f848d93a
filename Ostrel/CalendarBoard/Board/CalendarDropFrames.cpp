/*
 * Keeps where each day is drawn and answers in global coordinates. Widgets arrive through report()
 * and overview cells through CalendarOverviewDropFrame; screenFrame() prefers a cell's frame over
 * the day's widget, and dayAt() tests those frames against the viewport. Positions are mapped at
 * the time of the question, so a moved window needs no new report.
 */
#include "Ostrel/CalendarBoard/Board/CalendarDropFrames.h"

namespace ostrel::calendar {

namespace {

std::optional<QRectF> globalRect(const QWidget *view, const QRectF &local)
{
    if (!view || !view->window())
        return std::nullopt;
    // Through the top-level window, which is all a Wayland client knows of its place.
    const QPointF topLeft = view->mapToGlobal(local.topLeft());
    return QRectF(topLeft, local.size());
}

} // namespace

void CalendarDropFrames::report(QWidget *view, std::optional<Date> day, const std::function<void()> &updateDrop)
{
    if (updateDrop)
        updateDrop();
    if (!day)
        m_viewport = view;
    else
        m_views[*day] = view;
}

void CalendarDropFrames::setOverview(Date day, const QUuid &owner, const QRectF &frame)
{
    m_overview[day] = {owner, frame};
}

void CalendarDropFrames::removeOverview(Date day, const QUuid &owner)
{
    // Another cell may have registered the same day since; the token check keeps a late removal
    // from erasing that newer entry.
    const auto it = m_overview.find(day);
    if (it != m_overview.end() && it->second.first == owner)
        m_overview.erase(it);
}

QWidget *CalendarDropFrames::view(Date day) const
{
    const auto it = m_views.find(day);
    return it == m_views.end() ? nullptr : it->second.data();
}

std::optional<QRectF> CalendarDropFrames::screenFrame(std::optional<Date> day) const
{
    if (day) {
        const auto entry = m_overview.find(*day);
        // Qt's coordinates are top-left already: the cell's frame is the viewport's local one.
        if (entry != m_overview.end() && m_viewport && m_viewport->window())
            return globalRect(m_viewport, entry->second.second);
        // Also reached when the day has an overview frame but the viewport is gone, since that
        // frame has no meaning without it.
        QWidget *target = view(*day);
        if (!target)
            return std::nullopt;
        return globalRect(target, QRectF(target->rect()));
    }
    if (!m_viewport)
        return std::nullopt;
    return globalRect(m_viewport, QRectF(m_viewport->rect()));
}

std::optional<Date> CalendarDropFrames::dayAt(const QPointF &global, const std::vector<Date> &days) const
{
    const std::optional<QRectF> viewport = screenFrame(std::nullopt);
    if (!viewport || !viewport->contains(global))
        return std::nullopt;
    // The order of the days settles overlaps. A frame wholly outside the viewport intersects to an
    // empty rectangle, which contains no point.
    for (const Date day : days)
        if (const std::optional<QRectF> frame = screenFrame(day); frame && frame->intersected(*viewport).contains(global))
            return day;
    return std::nullopt;
}

void CalendarOverviewDropFrame::measured(const QRectF &frame)
{
    // Kept so that appeared() can register again without a new measurement; before the first one,
    // appeared() does nothing.
    m_frame = frame;
    m_frames.setOverview(m_day, m_owner, frame);
}

void CalendarOverviewDropFrame::appeared()
{
    if (m_frame)
        m_frames.setOverview(m_day, m_owner, *m_frame);
}

void CalendarOverviewDropFrame::disappeared()
{
    m_frames.removeOverview(m_day, m_owner);
}

} // namespace ostrel::calendar
