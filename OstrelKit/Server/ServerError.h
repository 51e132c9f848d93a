#pragma once

#include "OstrelKit/Support/KitError.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include "OstrelKit/Base/Json.h"

#include <exception>
#include <optional>
#include <string>

namespace ostrel {

// Every failure the server client decides on itself: a refused status, an edit conflict, a
// server address that is not a URL, and (where an endpoint wraps it) an unreachable service.
class ServerError : public KitError {
public:
    enum class Kind { http, connectivity, conflict, badURL };

    // status 0: no HTTP answer, or the client itself refused the answer.
    static ServerError http(int status, QString body);
    // `underlying` is what failed; `description` its readable text.
    static ServerError connectivity(std::exception_ptr underlying, QString description);
    static ServerError connectivity(std::exception_ptr underlying);
    static ServerError conflict(QByteArray body);
    static ServerError badURL();

    Kind kind() const { return m_kind; }
    int status() const { return m_status; }
    const QString &body() const { return m_body; }                 // http
    const QByteArray &conflictBody() const { return m_conflictBody; } // conflict
    std::exception_ptr underlying() const { return m_underlying; }  // connectivity

    // The user-facing text, from the catalogue.
    QString errorDescription() const;
    // The text for the log.
    QString debugDescription() const;
    // Writes debugDescription() to the log first.
    ServerError logged() const;

    bool isConnectivity() const { return m_kind == Kind::connectivity; }
    bool isConflict() const { return m_kind == Kind::conflict; }
    bool isGone() const { return m_kind == Kind::http && m_status == 404; }
    // The service's current record carried by a conflict ({"detail":{"current":{...}}}).
    std::optional<nlohmann::ordered_json> conflictCurrent() const;

    const char *what() const noexcept override { return m_what.c_str(); }

    Origin origin() const override { return Origin::ServerClient; }
    QString localizedDescription() const override { return errorDescription(); }
    bool isConnectivityCase() const override { return isConnectivity(); }
    bool isReportedByItsClient() const override { return m_kind != Kind::badURL; }

private:
    ServerError(Kind kind);
    void finish();

    Kind m_kind;
    int m_status = 0;
    QString m_body;
    QByteArray m_conflictBody;
    std::exception_ptr m_underlying;
    QString m_underlyingDescription;
    std::string m_what;
};

// The readable text of any error the client passes on (for connectivity wrapping and logs).
QString describeError(std::exception_ptr error);

} // namespace ostrel
