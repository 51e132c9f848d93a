/*
 * Builds the server client's errors and turns them into text for the log and for the user. The
 * factory functions fill in the fields their kind needs and then call finish, which stores the log
 * text for what(). The user's text is worked out on request from kind, status and body. logged
 * returns a copy of the error, so a caller can log and throw in one expression.
 */
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Base/TextMeasure.h"

#include "OstrelKit/Base/HttpTransfer.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Server/ServerLog.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QTextBoundaryFinder>

namespace ostrel {

ServerError::ServerError(Kind kind) : KitError(std::string()), m_kind(kind) {}

void ServerError::finish()
{
    // Must run after the fields are set, since the text is built from them. It is stored because
    // what() returns a pointer into it and may not throw.
    m_what = debugDescription().toStdString();
}

ServerError ServerError::http(int status, QString body)
{
    ServerError e(Kind::http);
    e.m_status = status;
    e.m_body = std::move(body);
    e.finish();
    return e;
}

ServerError ServerError::connectivity(std::exception_ptr underlying, QString description)
{
    ServerError e(Kind::connectivity);
    e.m_underlying = std::move(underlying);
    e.m_underlyingDescription = std::move(description);
    e.finish();
    return e;
}

ServerError ServerError::connectivity(std::exception_ptr underlying)
{
    // Described in a separate statement: within one call, the move could empty the pointer before
    // it is read.
    QString description = describeError(underlying);
    return connectivity(std::move(underlying), std::move(description));
}

ServerError ServerError::conflict(QByteArray body)
{
    ServerError e(Kind::conflict);
    e.m_status = 409;
    e.m_conflictBody = std::move(body);
    e.finish();
    return e;
}

ServerError ServerError::badURL()
{
    ServerError e(Kind::badURL);
    e.finish();
    return e;
}

QString ServerError::debugDescription() const
{
    switch (m_kind) {
    case Kind::http:
        // The body is cut to 150 graphemes to keep log lines short. It is inserted last, so a "%1"
        // inside it is not taken for a placeholder.
        return QStringLiteral("Server error %1: %2").arg(m_status).arg(leadingGraphemes(m_body, 150));
    case Kind::connectivity:
        return QStringLiteral("Cannot reach server: ") + m_underlyingDescription;
    case Kind::conflict:
        return QStringLiteral("Edit conflict — this document changed on another device.");
    case Kind::badURL:
        return QStringLiteral("Invalid server URL in Settings.");
    }
    return {};
}

QString ServerError::errorDescription() const
{
    namespace E = Strings::Errors;
    switch (m_kind) {
    case Kind::connectivity: return E::cantReachTheServerCheck();
    case Kind::conflict: return E::thisChangedOnAnotherDevice();
    case Kind::badURL: return E::theServerUrlInSettings();
    case Kind::http: break;
    }
    switch (m_status) {
    case 401: return E::youreSignedOutSignIn();
    case 403: return E::theServerDidntRecognizeYour();
    // An error of kind http can also carry 409. Only the body that names "last_sign_in_method"
    // gets its own text; others fall through to the general one, as does status 0.
    case 409:
        if (m_body.contains(QLatin1String("last_sign_in_method")))
            return Strings::Accounts::thisIsTheOnlyWay();
        break;
    case 413: return E::thisFileIsTooLarge();
    case 426: return Strings::ClientUpdates::installTheLatestVersionOf();
    case 503:
        if (m_body.contains(QLatin1String("feature_disabled")))
            return Strings::ClientUpdates::wereResolvingAProblemCheck();
        break;
    default: break;
    }
    return E::theServerHitAProblem();
}

ServerError ServerError::logged() const
{
    // The text is passed as an argument to "%s", so percent signs in a server's body are not read
    // as format directives.
    qCCritical(ostrelAppLog, "%s", qUtf8Printable(debugDescription()));
    return *this;
}

std::optional<nlohmann::ordered_json> ServerError::conflictCurrent() const
{
    if (m_kind != Kind::conflict)
        return std::nullopt;
    // The last argument turns exceptions off: malformed JSON comes back as a discarded value,
    // tested next.
    const auto parsed = nlohmann::ordered_json::parse(m_conflictBody.begin(), m_conflictBody.end(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    const auto detail = parsed.find("detail");
    // Each level is checked for its type, so {"detail": "stale"} gives nullopt instead of an
    // exception.
    if (detail == parsed.end() || !detail->is_object())
        return std::nullopt;
    const auto current = detail->find("current");
    if (current == detail->end() || !current->is_object())
        return std::nullopt;
    return *current;
}

QString describeError(std::exception_ptr error)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so it is answered first.
    if (!error)
        return QStringLiteral("unknown error");
    try {
        // An exception_ptr does not expose its object, so it is rethrown and caught here to read
        // its text.
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace ostrel
