#pragma once

#include <QtCore/QString>
#include <cstdint>
#include <exception>
#include <optional>

namespace ostrel {

// How the kit's error helpers read a TransferError (a request that produced no HTTP answer).
namespace TransferFailures {

struct Classified {
    QString code;             // "network_timeout", "network_offline", "network_dns", "network_tls", "network_transport"
    std::int64_t nativeCode;  // the QNetworkReply::NetworkError value
};

// nullopt when the error is not a TransferError.
std::optional<Classified> classify(const std::exception &error);
// Timed out, refused, unreachable, host not found, connection lost; not TLS or scheme refusals.
bool isConnectivityFailure(const std::exception &error);

} // namespace TransferFailures
} // namespace ostrel
