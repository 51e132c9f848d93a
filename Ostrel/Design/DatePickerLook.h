#pragma once

class QCalendarWidget;

namespace ostrel {

// The month pickers of the toolkit in the house look: label-coloured days (no red weekends),
// muted weekday names and days of other months, the accent on the chosen day, a plain header
// with the chevron symbols in place of the stock arrows. Follows appearance changes.
namespace DatePickerLook {

void apply(QCalendarWidget *picker);

} // namespace DatePickerLook

} // namespace ostrel
