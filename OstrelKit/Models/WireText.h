#pragma once

#include <QtCore/QString>
#include <cstddef>

namespace ostrel {

// Texts of the wire records compare by canonical equivalence: two texts that differ only in
// Unicode normalisation are equal, and hash alike.
bool wireTextEqual(const QString &a, const QString &b);
std::size_t wireTextHash(const QString &text, std::size_t seed = 0);

} // namespace ostrel
