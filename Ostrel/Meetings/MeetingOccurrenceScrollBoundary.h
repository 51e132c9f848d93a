#pragma once

// Edge paging of a series' occurrence sections. A boundary watches one scroll area: a wheel or
// touchpad gesture toward the section's paging edge (the top for upcoming, the bottom for past)
// within 38 points of it asks for the next page once; the gate remembers that the request for the
// section's current revision was made, so the burst of events one gesture gives asks once. The
// edge reached through the scroll bar or by the keyboard asks too, under the same gate.

#include "OstrelKit/Meetings/MeetingTimelineEvents.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <functional>
#include <memory>

class QAbstractScrollArea;

namespace ostrel {

// Shared between a list's state and the boundary serving its section; main thread only.
struct MeetingScrollRequestGate {
    QString revision;
    bool requested = false;
};

namespace MeetingScrollPaging {

constexpr double kEdgeDistance = 38;

struct Scroll {
    double top = 0;      // how far the visible area is below the content's top
    double bottom = 0;   // how far it is above the content's bottom
    double deltaY = 0;   // positive scrolls toward the top
};

// One scroll event over the section's scroll area of an enabled boundary: re-arms the gate when
// the edge is far or the gesture goes away from it, and answers whether a request is due (the
// gate is then marked requested).
bool step(MeetingScrollRequestGate &gate, MeetingTimelineSection section, const Scroll &scroll);

// A new revision re-arms the gate.
void update(MeetingScrollRequestGate &gate, const QString &revision);

} // namespace MeetingScrollPaging

class MeetingOccurrenceScrollBoundary : public QObject {
    Q_OBJECT
public:
    MeetingOccurrenceScrollBoundary(QAbstractScrollArea *area, MeetingTimelineSection section, QObject *parent = nullptr);

    // The list sets every field on each of its updates.
    void update(const QString &revision, bool enabled, std::shared_ptr<MeetingScrollRequestGate> gate,
                std::function<void()> onMore);

    // The section's edge was reached without the wheel (arrow keys, the scroll bar): asks as a
    // gesture toward the edge would, once per revision.
    void edgeReached();

    MeetingTimelineSection section() const { return m_section; }
    const QString &revision() const { return m_revision; }
    bool enabled() const { return m_enabled; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MeetingScrollPaging::Scroll scrollOf(double deltaY) const;
    void fire();
    void deliver(const QString &revision);

    QPointer<QAbstractScrollArea> m_area;
    MeetingTimelineSection m_section;
    QString m_revision;
    bool m_enabled = false;
    std::shared_ptr<MeetingScrollRequestGate> m_gate = std::make_shared<MeetingScrollRequestGate>();
    std::function<void()> m_action;
};

} // namespace ostrel
