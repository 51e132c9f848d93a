/*
 * Turns the refresh session into JSON and back, and keeps it in one file. FileStorage::save()
 * encodes and hands the bytes to writeFileAtomically(); load() reads the file and decodes it.
 * Failures are reported once, where they are caught or found, and leave as TokenStore::Error, so a
 * caller has one type to handle.
 */
#include "OstrelKit/Auth/TokenStore.h"

#include "OstrelKit/Auth/AuthFailureReport.h"
#include "OstrelKit/Support/Log.h"
#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/InfoDictionary.h"
#include "OstrelKit/Base/Paths.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include "OstrelKit/Base/Json.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace ostrel::TokenStore {
namespace {

// Absent and null both give nothing. A value of another type throws, and the message names the key
// but not the value, which may be private.
std::optional<QString> optionalText(const nlohmann::json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw Error(std::string("\"") + key + "\" is not text");
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

QByteArray Stored::encode() const
{
    nlohmann::ordered_json object;
    object["refreshToken"] = refreshToken.toStdString();
    // Leaving absent fields out lets decode() give back an equal Stored: no key is read as
    // nullopt.
    if (refreshRequestID)
        object["refreshRequestID"] = refreshRequestID->toStdString();
    if (userID)
        object["userID"] = userID->toStdString();
    if (serverURL)
        object["serverURL"] = serverURL->toStdString();
    return QByteArray::fromStdString(object.dump());
}

Stored Stored::decode(const QByteArray &bytes)
{
    // Parsing with exceptions off gives a discarded value for bad input. The library's own parse
    // errors quote part of the input, which here could be the token, and error texts go into the
    // failure report.
    const auto object = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (object.is_discarded() || !object.is_object())
        throw Error("the session file is not a JSON object");
    const auto token = object.find("refreshToken");
    if (token == object.end() || !token->is_string())
        throw Error("the session file has no refresh token");
    Stored stored;
    stored.refreshToken = QString::fromStdString(token->get<std::string>());
    stored.refreshRequestID = optionalText(object, "refreshRequestID");
    stored.userID = optionalText(object, "userID");
    stored.serverURL = optionalText(object, "serverURL");
    return stored;
}

QString FileStorage::standardPath()
{
    // Worked out on the first call and kept for the life of the process.
    static const QString path = Paths::supportFolder() + QStringLiteral("/auth.json");
    return path;
}

std::optional<Stored> FileStorage::load()
{
    QFile file(m_path);
    // A missing file is the ordinary signed-out state and is not reported. A file that exists but
    // cannot be opened or decoded throws instead, so it is not mistaken for having no session.
    if (!file.exists())
        return std::nullopt;
    try {
        if (!file.open(QIODevice::ReadOnly))
            throw Error("the session file cannot be read: " + file.errorString().toStdString());
        return Stored::decode(file.readAll());
    } catch (const Error &error) {
        reportAuthFailure(AuthFailureOperation::TokenRead, QString::fromUtf8(error.what()), __FILE__, __LINE__);
        throw;
    }
}

void FileStorage::save(const Stored &stored)
{
    try {
        const QString folder = QFileInfo(m_path).absolutePath();
        if (!QDir().mkpath(folder))
            throw Error("the session folder cannot be created");
        // Created 0600 from the first byte: the refresh token is never readable by others,
        // not even between the write and a later chmod.
        writeFileAtomically(m_path, stored.encode(), 0600);
    } catch (const std::exception &error) {
        reportAuthFailure(AuthFailureOperation::TokenWrite, QString::fromUtf8(error.what()), __FILE__, __LINE__);
        // An Error is passed on as it is; anything else, such as the FileWriteError of
        // writeFileAtomically(), is turned into an Error with the same text.
        if (dynamic_cast<const Error *>(&error))
            throw;
        throw Error(error.what());
    }
}

void FileStorage::clear()
{
    const auto bundle = InfoDictionary::string(QString::fromLatin1(InfoDictionary::kBundleIdentifier));
    // Logs the name of the folder that holds the file, not the whole path: for /a/b/auth.json it
    // is b.
    qCInfo(Log::app, "Session token clear requested: bundle=%s, process=%lld, namespace=%s",
           qPrintable(bundle && !bundle->isEmpty() ? *bundle : QStringLiteral("unidentified")),
           static_cast<long long>(::getpid()), qPrintable(QFileInfo(QFileInfo(m_path).absolutePath()).fileName()));
    const QByteArray native = QFile::encodeName(m_path);
    // ENOENT counts as success, so clearing twice does no harm.
    if (::unlink(native.constData()) == 0 || errno == ENOENT)
        return;
    const std::string reason = std::string("the session file cannot be removed: ") + std::strerror(errno);
    reportAuthFailure(AuthFailureOperation::TokenWrite, QString::fromStdString(reason), __FILE__, __LINE__);
    throw Error(reason);
}

} // namespace ostrel::TokenStore
