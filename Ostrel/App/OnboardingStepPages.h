#pragma once

// The first-run setup's import and calendar steps: the settings window's import page and
// calendar accounts form, configured for onboarding.

#include "Ostrel/Import/ImportPage.h"

class QWidget;

namespace ostrel {

class ImportViewModel;
class OnboardingFlow;
namespace calendar {
class DesktopCalendarService;
}

namespace OnboardingStepPages {

// The import page on `model` with the onboarding hint and "Continue to calendar" once an import
// has completed. The flow's Back asks it to step back: at the source choice that is the account
// step; later it goes back to the source choice inside the import; while an import is busy
// nothing happens.
QWidget *importStep(OnboardingFlow &flow, ImportViewModel &model, ImportPage::Chooser chooser = {});
// The calendar accounts form without its preferences, with the desktop's calendars (none without
// a service).
QWidget *calendarStep(calendar::DesktopCalendarService *desktop = nullptr);

} // namespace OnboardingStepPages
} // namespace ostrel
