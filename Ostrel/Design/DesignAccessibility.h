#pragma once

namespace ostrel::DesignAccessibility {

// Gives the design system's own widgets their roles (a row that acts as a button, the level
// meter, the spinner) for assistive technology; Qt's buttons already have theirs. Idempotent.
void install();

} // namespace ostrel::DesignAccessibility
