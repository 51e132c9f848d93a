#pragma once

// The notes typed during a recording placed as a "My notes" section at the end of the meeting's
// notes, replacing the section merged last time while nothing was written after it.

#include <QtCore/QString>

#include <optional>

namespace ostrel {

// `previous` is the capture notes text merged last time, if any.
QString mergeCaptureNotes(const QString &captureNotes, const std::optional<QString> &previous, const QString &meetingNotes);

} // namespace ostrel
