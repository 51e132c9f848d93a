/*
 * Turns wheel events and scroll bar actions near a section's edge into at most one deferred
 * request for more. Each input becomes distances and a direction for a shared step function, which
 * decides against the gate; a due request is posted to the event loop and checked again on
 * delivery. The gate may be shared with the list, so its state can outlive one boundary.
 */
#include "Ostrel/Meetings/MeetingOccurrenceScrollBoundary.h"

#include <QtCore/QTimer>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QScrollBar>

namespace ostrel {

namespace MeetingScrollPaging {

bool step(MeetingScrollRequestGate &gate, MeetingTimelineSection section, const Scroll &scroll)
{
    const bool upcoming = section == MeetingTimelineSection::upcoming;
    const double distance = upcoming ? scroll.top : scroll.bottom;
    const bool towardEdge = upcoming ? scroll.deltaY > 0 : scroll.deltaY < 0;
    // Leaving the edge zone or scrolling away re-arms the gate. An event with no vertical movement
    // inside the zone does neither, so it leaves the gate as it is.
    if (distance > kEdgeDistance || (scroll.deltaY != 0 && !towardEdge))
        gate.requested = false;
    // For upcoming, a delta of 120 with 20 above the view asks; the next event of the same
    // gesture, with 10 above, finds the gate requested and does not.
    if (towardEdge && distance <= kEdgeDistance && !gate.requested) {
        gate.requested = true;
        return true;
    }
    return false;
}

void update(MeetingScrollRequestGate &gate, const QString &revision)
{
    if (gate.revision != revision) {
        gate.requested = false;
        gate.revision = revision;
    }
}

} // namespace MeetingScrollPaging

MeetingOccurrenceScrollBoundary::MeetingOccurrenceScrollBoundary(QAbstractScrollArea *area, MeetingTimelineSection section,
                                                                 QObject *parent)
    : QObject(parent), m_area(area), m_section(section)
{
    area->viewport()->installEventFilter(this);
    QScrollBar *bar = area->verticalScrollBar();
    // The scroll bar moved by the person (arrows, page clicks, a drag of the handle) counts as a
    // gesture; the wheel's own moves are seen as wheel events already.
    connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar](int action) {
        if (!m_enabled || action == QAbstractSlider::SliderNoAction ||
            (action == QAbstractSlider::SliderMove && !bar->isSliderDown()))
            return;
        const double now = bar->sliderPosition();
        // Qt emits actionTriggered when the slider position has moved but the value has not, so
        // value minus position gives the movement. From value 100 to position 60 it is 40,
        // positive toward the top as with the wheel.
        MeetingScrollPaging::Scroll scroll{now - bar->minimum(), bar->maximum() - now, double(bar->value()) - now};
        if (MeetingScrollPaging::step(*m_gate, m_section, scroll))
            fire();
    });
}

void MeetingOccurrenceScrollBoundary::update(const QString &revision, bool enabled, std::shared_ptr<MeetingScrollRequestGate> gate,
                                             std::function<void()> onMore)
{
    // Without a gate the boundary keeps the one it holds, so m_gate is never null.
    if (gate)
        m_gate = std::move(gate);
    MeetingScrollPaging::update(*m_gate, revision);
    m_revision = revision;
    m_enabled = enabled;
    m_action = std::move(onMore);
}

void MeetingOccurrenceScrollBoundary::edgeReached()
{
    if (!m_enabled || m_gate->requested)
        return;
    m_gate->requested = true;
    fire();
}

MeetingScrollPaging::Scroll MeetingOccurrenceScrollBoundary::scrollOf(double deltaY) const
{
    const QScrollBar *bar = m_area->verticalScrollBar();
    return {double(bar->value() - bar->minimum()), double(bar->maximum() - bar->value()), deltaY};
}

bool MeetingOccurrenceScrollBoundary::eventFilter(QObject *watched, QEvent *event)
{
    // Never consumes: the content scrolls exactly as it would without the boundary.
    if (event->type() != QEvent::Wheel || !m_enabled || !m_area || watched != m_area->viewport())
        return false;
    const auto *wheel = static_cast<QWheelEvent *>(event);
    if (!m_area->viewport()->rect().contains(wheel->position().toPoint()))
        return false;
    // Touchpads may give pixels and plain wheels only angles. The units differ, but step uses only
    // the sign.
    const double deltaY = wheel->pixelDelta().isNull() ? wheel->angleDelta().y() : wheel->pixelDelta().y();
    if (MeetingScrollPaging::step(*m_gate, m_section, scrollOf(deltaY)))
        fire();
    return false;
}

void MeetingOccurrenceScrollBoundary::fire()
{
    // Asked after the current event has been handled, never from inside it.
    QTimer::singleShot(0, this, [this, revision = m_revision] { deliver(revision); });
}

void MeetingOccurrenceScrollBoundary::deliver(const QString &revision)
{
    // The list may have disabled the boundary or moved to another revision between the gesture and
    // this turn of the event loop; a request for the earlier revision is then dropped.
    if (!m_enabled || m_revision != revision || !m_action)
        return;
    // A copy: the action may update this boundary.
    const std::function<void()> action = m_action;
    action();
}

} // namespace ostrel

#include "moc_MeetingOccurrenceScrollBoundary.cpp"
