#pragma once

// The heading over the rows of one day in a meetings timeline: weekday, month and day (and the
// year outside the current one) in 11.5-point medium muted text, 32 points high.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/GregorianCalendar.h"

#include <QtWidgets/QLabel>

namespace ostrel {

class MeetingDayHeader : public QLabel {
    Q_OBJECT
public:
    static constexpr double kPointSize = 11.5;
    static constexpr int kHeight = 32;

    // `date` is any instant of the day; `now` decides whether the year is written.
    MeetingDayHeader(Date date, Date now, const GregorianCalendar &calendar, QWidget *parent = nullptr);
};

} // namespace ostrel
