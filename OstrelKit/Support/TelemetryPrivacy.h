#pragma once

#include <QtCore/QString>
#include <QtCore/QVariantMap>
#include <optional>

namespace ostrel {

// The one filter every analytics event passes before it leaves the program: the event must be
// known, and only allow-listed properties of the stated form survive. Pure; any thread.
namespace TelemetryPrivacy {

// nullopt: drop the event. Otherwise the new property map (the input is never changed).
std::optional<QVariantMap> sanitize(const QString &event, const QVariantMap &properties);

// Not empty, at most 100 characters, only ASCII letters, digits, "-", "_" and ".".
bool isFlagSafe(const QString &text);

} // namespace TelemetryPrivacy

// Whether the text holds a character outside ASCII letters, digits, "-", "_" and ".".
bool containsDisallowedFlagCharacters(const QString &text);

} // namespace ostrel
