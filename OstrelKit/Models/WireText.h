#pragma once

#include "OstrelKit/Models/Utf8Text.h"

#include <QtCore/QString>
#include <cstddef>

namespace ostrel {

// Texts of the wire records compare by canonical equivalence: two texts that differ only in
// Unicode normalisation are equal, and hash alike.
bool wireTextEqual(const QString &a, const QString &b);
std::size_t wireTextHash(const QString &text, std::size_t seed = 0);
bool wireTextEqual(const Utf8Text &a, const Utf8Text &b);
std::size_t wireTextHash(const Utf8Text &text, std::size_t seed = 0);

} // namespace ostrel
