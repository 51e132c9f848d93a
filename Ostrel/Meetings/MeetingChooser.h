#pragma once

#include "Ostrel/Recording/CapturePorts.h"

class QWidget;

namespace ostrel::app::MeetingChooser {

// The entries of the chooser's pop-up: "Without a calendar meeting", then each meeting's title
// and start time, marked when it comes from this computer's calendars.
QStringList items(const std::vector<UpcomingEvent> &meetings);
// Asks modally which of the meetings happening now is being recorded.
MeetingChoice choose(const std::vector<UpcomingEvent> &meetings, QWidget *parent);

} // namespace ostrel::app::MeetingChooser
