#pragma once

#include <QtCore/QByteArray>

namespace ostrel::update {

// True only when `signature` (64 bytes) is a valid Ed25519 signature of `message` under the raw
// 32-byte `publicKey`. Any malformed input answers false.
bool verifyEd25519(const QByteArray &publicKey, const QByteArray &message, const QByteArray &signature);

} // namespace ostrel::update
