/*
 * Sorts a failed transfer two ways, both by casting to TransferError and reading its kind before
 * its network error: classify() gives it a text code with the numeric error, and
 * isConnectivityFailure() answers whether the connection itself failed.
 */
#include "OstrelKit/Support/TransferFailures.h"

#include "OstrelKit/Base/HttpTransfer.h"

namespace ostrel::TransferFailures {

std::optional<Classified> classify(const std::exception &error)
{
    const auto *transfer = dynamic_cast<const TransferError *>(&error);
    if (!transfer)
        return std::nullopt;
    const auto native = static_cast<std::int64_t>(transfer->networkError());
    // The kind outranks the network error: a TimedOut transfer that carries HostNotFoundError
    // becomes "network_timeout", not "network_dns".
    if (transfer->kind() == TransferError::Kind::TimedOut)
        return Classified{QStringLiteral("network_timeout"), native};
    switch (transfer->networkError()) {
    case QNetworkReply::TimeoutError:
        return Classified{QStringLiteral("network_timeout"), native};
    case QNetworkReply::HostNotFoundError:
        return Classified{QStringLiteral("network_dns"), native};
    case QNetworkReply::SslHandshakeFailedError:
        return Classified{QStringLiteral("network_tls"), native};
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
        return Classified{QStringLiteral("network_offline"), native};
    // Every other value shares this code, so ConnectionRefusedError gives "network_transport" and
    // only the native number tells it apart.
    default:
        return Classified{QStringLiteral("network_transport"), native};
    }
}

bool isConnectivityFailure(const std::exception &error)
{
    const auto *transfer = dynamic_cast<const TransferError *>(&error);
    if (!transfer)
        return false;
    if (transfer->kind() == TransferError::Kind::TimedOut)
        return true;
    // The list below counts for ConnectionFailed alone; the same network error under another kind
    // gives false.
    if (transfer->kind() != TransferError::Kind::ConnectionFailed)
        return false;
    switch (transfer->networkError()) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
        return true;
    // SslHandshakeFailedError ends here, although classify() has a code for it.
    default:
        return false;
    }
}

} // namespace ostrel::TransferFailures
