#pragma once

class QCalendarWidget;
class QDateTimeEdit;

namespace ostrel {

// The month pickers of the toolkit in the house look: label-coloured days (no red weekends),
// muted weekday names and days of other months, the accent on the chosen day, a plain header
// with the chevron symbols in place of the stock arrows. Follows appearance changes.
namespace DatePickerLook {

void apply(QCalendarWidget *picker);

// The popup month picker of a date field (calendarPopup on), in the house look. It is made when
// the field is first pressed and says nothing while closed: a hidden grid that follows the
// field's date would have a screen reader hear each day it lands on. Nothing else may ask for
// the field's calendarWidget() first.
void applyToPopup(QDateTimeEdit *field);

} // namespace DatePickerLook

} // namespace ostrel
