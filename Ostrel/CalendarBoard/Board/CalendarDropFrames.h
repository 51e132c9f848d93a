#pragma once

// Where the days of a calendar's month and year overview are drawn, for a task carried from the
// task panel: the widget covering the area that shows the days (the viewport), a widget per day,
// and the frames of the overview's day cells in the coordinates of the overview's container. A
// day is found under the pointer only inside the viewport, so cells scrolled out of sight never
// take a drop. Widgets are held weakly. Main thread.

#include "OstrelKit/Base/Date.h"

#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtCore/QUuid>
#include <QtWidgets/QWidget>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace ostrel::calendar {

class CalendarDropFrames {
public:
    // A reporter: the viewport without a day, else that day's widget; `updateDrop` runs first on
    // every report (the calendar renews its claim on the drop).
    void report(QWidget *view, std::optional<Date> day, const std::function<void()> &updateDrop = {});
    // An overview cell measured at `frame` (container coordinates) by the cell holding `owner`.
    void setOverview(Date day, const QUuid &owner, const QRectF &frame);
    // Only the cell that registered the day removes it.
    void removeOverview(Date day, const QUuid &owner);

    QWidget *view(Date day) const;
    QWidget *viewport() const { return m_viewport; }
    // Where the day (or, without one, the viewport) lies in global coordinates; none when nothing
    // registered for it is still there and in a window.
    std::optional<QRectF> screenFrame(std::optional<Date> day) const;
    // The first of the days whose frame, cut to the viewport, holds the point; none outside the
    // viewport.
    std::optional<Date> dayAt(const QPointF &global, const std::vector<Date> &days) const;

private:
    std::map<Date, QPointer<QWidget>> m_views;
    QPointer<QWidget> m_viewport;
    std::map<Date, std::pair<QUuid, QRectF>> m_overview;
};

// A day cell's part: a token drawn once per cell and its last measured frame, so that a cell
// coming back into view registers again and one leaving removes only its own entry.
class CalendarOverviewDropFrame {
public:
    CalendarOverviewDropFrame(Date day, CalendarDropFrames &frames) : m_day(day), m_frames(frames) {}

    void measured(const QRectF &frame);
    void appeared();
    void disappeared();
    const QUuid &owner() const { return m_owner; }
    Date day() const { return m_day; }

private:
    Date m_day;
    CalendarDropFrames &m_frames;
    QUuid m_owner = QUuid::createUuid();
    std::optional<QRectF> m_frame;
};

} // namespace ostrel::calendar
