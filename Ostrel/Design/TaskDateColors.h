#pragma once

// The colours of task metadata: a priority's flag and a due date's text. Red and orange are
// moved toward the label colour until they read on every surface.

#include "Ostrel/Design/DynamicColor.h"
#include "OstrelKit/Tasks/TaskCaptureMetadata.h"

#include <optional>

namespace ostrel {

std::optional<DynamicColor> taskPriorityColor(TaskPriority priority);
// Red for a due instant already past (not done), else the muted text colour.
DynamicColor dueDateColor(Date date, bool isDone, Date now);
// A tile tint: the system colour blended toward white in dark and toward black in light.
DynamicColor adaptiveTint(SystemColor base, double dark, double light);

} // namespace ostrel
