#pragma once

#include "OstrelKit/Base/HttpTransfer.h"

#include <QtCore/QString>

#include <optional>

namespace ostrel {

// A request to the service as the endpoints build it, with the sign-in session generation it
// was built for travelling beside it (never sent as a header).
struct ServerRequest {
    TransferRequest transfer;
    std::optional<QString> authGeneration;

    void setMethod(const QByteArray &method) { transfer.method = method; }
    // A value holding a line break or NUL is refused (URLError badURL): it could add headers.
    void setHeader(const QByteArray &name, const QByteArray &value);
    void setBody(const QByteArray &body) { transfer.body = body; }
    void setTimeout(std::chrono::milliseconds timeout) { transfer.timeout = timeout; }
    const QUrl &url() const { return transfer.url; }
};

} // namespace ostrel
