#pragma once

// Text forms of digests.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace ostrel {

// One two-digit lower-case hexadecimal text per byte, in order; callers join them.
QStringList hexString(const QByteArray &digest);

// Exactly 64 ASCII hexadecimal digits, either case.
bool isSHA256Hex(const QString &text);

} // namespace ostrel
