#pragma once

#include <QtCore/QString>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace ostrel {

// What the kit's shared error helpers (friendly texts, failure reports) ask of the error types
// of the server client and the authentication client, which live in areas above this one.
// Those types derive from KitError and answer for their cases.
class KitError : public std::runtime_error {
public:
    enum class Origin {
        ServerClient,   // ServerError: http, connectivity, conflict, badURL
        AuthClient,     // AuthError, every case
        Other,
    };

    explicit KitError(const std::string &what) : std::runtime_error(what) {}

    virtual Origin origin() const { return Origin::Other; }
    // The text a user may read (most are catalogue texts).
    virtual QString localizedDescription() const { return QString::fromUtf8(what()); }
    // The server client's `connectivity`, the authentication client's `transient`.
    virtual bool isConnectivityCase() const { return false; }
    // The authentication client's `rejected`: the server's own message, shown as it is.
    virtual std::optional<QString> verbatimMessage() const { return std::nullopt; }
    // The server client reports `http`, `connectivity` and `conflict` through its own request
    // reports, so failure reporting leaves them alone.
    virtual bool isReportedByItsClient() const { return false; }
    // A numeric code for failure reports of errors that reach the generic rule (for example the
    // server client's `badURL`); nullopt when the error has none.
    virtual std::optional<std::int64_t> numericCode() const { return std::nullopt; }
};

} // namespace ostrel
