#pragma once

#include <QtCore/QByteArray>
#include "OstrelKit/Base/Json.h"

namespace ostrel {

// Compact JSON with object keys sorted and "/" written as "\/": the byte form that hashes and
// comparisons of written JSON rely on.
QByteArray writeSortedJson(const nlohmann::ordered_json &value);
QByteArray writeSortedJson(const nlohmann::json &value);

} // namespace ostrel
