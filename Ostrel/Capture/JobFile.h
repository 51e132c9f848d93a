#pragma once

// The stored form of a capture job (job.json): keys in lower camel case, the capture selection
// in its own snake_case form, dates as whole-second ISO-8601 UTC text.

#include "Ostrel/Recording/CapturePorts.h"

#include <QtCore/QByteArray>

#include <stdexcept>

namespace ostrel::capture {

class JobFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Sorted keys, indented.
QByteArray encodeJob(const app::Job &job);
// Throws JobFileError when a required key is missing, a value has the wrong type, a date is not
// in whole-second form or an outcome or discard reason names no case.
app::Job decodeJob(const QByteArray &bytes);

// "2024-05-01T12:30:05Z"; the fraction of a second is dropped.
QString jobDateText(Date date);

} // namespace ostrel::capture
