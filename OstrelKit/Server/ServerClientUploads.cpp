#include "OstrelKit/Server/ServerClient.h"

#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Base/Uuid.h"
#include "OstrelKit/Models/ServiceResults.h"
#include "OstrelKit/Routes/APIRoutes.h"
#include "OstrelKit/Server/Neighbours/ServerNeighbours.h"
#include "OstrelKit/Server/ResponseDecoding.h"

namespace ostrel {

using server::ServerNeighbours;

namespace {

const QString kRemoteScheme = QStringLiteral("ostrel-remote");

// The key of an upload reference "ostrel-remote://<key>": host followed by path, refused when the
// host is empty or the key holds "..".
std::optional<QString> uploadKey(const QString &ref)
{
    const QUrl url(ref, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != kRemoteScheme || url.host().isEmpty())
        return std::nullopt;
    const QString key = url.host() + url.path();
    if (key.contains(QLatin1String("..")))
        return std::nullopt;
    return key;
}

// A quoted multipart parameter: a quote, backslash or line break cannot end the value or start a
// header line, so each is percent-encoded (the form browsers use for field names).
QByteArray quotedParameter(const QString &value)
{
    // The name a"b.png comes out as a%22b.png. Other bytes, including those of non-ASCII
    // characters in UTF-8, pass through unchanged.
    QByteArray out;
    for (const char c : value.toUtf8()) {
        switch (c) {
        case '"': out += "%22"; break;
        case '\r': out += "%0D"; break;
        case '\n': out += "%0A"; break;
        case '\\': out += "%5C"; break;
        case '\0': out += "%00"; break;
        default: out += c; break;
        }
    }
    return out;
}

// A content type taken into a part header: anything after a line break is dropped.
QByteArray headerValue(const QString &value)
{
    QByteArray out;
    for (const char c : value.toUtf8()) {
        // "image/png\r\nX: 1" yields "image/png", so the value cannot add a header line to the
        // part.
        if (c == '\r' || c == '\n' || c == '\0')
            break;
        out += c;
    }
    return out;
}

bool isFetchableAddress(const QUrl &url)
{
    // Only https (or http to a loopback host, the local stand-in) is fetched: never file:, data:,
    // qrc: or any other scheme the service might name.
    return url.isValid() && !url.host().isEmpty() && HttpTransfer::isAllowedUrl(url);
}

} // namespace

QString ServerClient::mimeSubtype(const QString &mime)
{
    // Used to make file extensions: "image/jpeg" gives "jpeg", and a text without a slash is
    // returned whole. Empty pieces are skipped, so "" and "/" leave nothing and fall back to
    // "png".
    const QStringList pieces = mime.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QStringLiteral("png") : pieces.last();
}

// Part data is copied in raw and is not searched for the boundary, so the caller must pass one
// that cannot occur in it; upload uses a random UUID for this. The line break after the data
// belongs to the next delimiter, not to the file, and the last delimiter is marked by its trailing
// "--".
QByteArray ServerClient::multipartBody(const std::vector<UploadPart> &parts, const QString &boundary)
{
    const QByteArray b = boundary.toUtf8();
    QByteArray body;
    for (const UploadPart &part : parts) {
        body += "--" + b + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + quotedParameter(part.name) + "\"; filename=\""
            + quotedParameter(part.filename) + "\"\r\n";
        body += "Content-Type: " + headerValue(part.mime) + "\r\n\r\n";
        body += part.data;
        body += "\r\n";
    }
    body += "--" + b + "--\r\n";
    return body;
}

QCoro::Task<QString> ServerClient::upload(QByteArray data, QString mime, QString kind, QString filename,
                                          std::optional<QByteArray> originalData, std::optional<QString> originalMime,
                                          QString idempotencyKey) const
{
    // The coroutine works on its own copy of the client, kept in its frame, because the object
    // behind "this" may be gone by the time a co_await resumes.
    const ServerClient self = *this;
    std::vector<UploadPart> parts;
    parts.push_back(UploadPart{QString::fromLatin1("file"), filename, mime, data});
    // The original is sent only when both its bytes and its type are given; one without the other
    // is left out without an error. For "image/heic" the part is named "original.heic".
    if (originalData && originalMime)
        parts.push_back({QStringLiteral("original"), QStringLiteral("original.") + mimeSubtype(*originalMime),
                         *originalMime, *originalData});
    const QString boundary = QStringLiteral("ostrel-") + Uuid::random().uuidString();

    ServerRequest request = co_await self.authedRequest(APIRoutes::upload(pathSegment(kind)));
    request.setMethod("POST");
    // The header must name the same boundary the body is built with, or the receiver cannot split
    // the parts.
    request.setHeader("Content-Type", "multipart/form-data; boundary=" + boundary.toUtf8());
    request.setBody(multipartBody(parts, boundary));
    if (!idempotencyKey.isEmpty())
        request.setHeader("Idempotency-Key", idempotencyKey.toUtf8());
    const TransferReply reply = co_await self.perform(std::move(request));
    check(reply);

    const auto parsed = nlohmann::json::parse(reply.body.begin(), reply.body.end());   // not JSON: the parser's error
    // The key is looked up with contains first because operator[] on a const JSON object has
    // undefined behaviour when the key is absent.
    if (!parsed.is_object() || !parsed.contains("key") || !parsed["key"].is_string())
        throw ServerError::http(0, QStringLiteral("no key in upload response")).logged();
    co_return QString::fromStdString(parsed["key"].get<std::string>());
}

QCoro::Task<QString> ServerClient::uploadImage(QByteArray data, QString mime, std::optional<QByteArray> originalData,
                                               std::optional<QString> originalMime, QString idempotencyKey) const
{
    const ServerClient self = *this;
    // mime is copied here, not moved, because another argument of the same call reads it and the
    // order in which arguments are evaluated is unspecified.
    const QString key = co_await self.upload(std::move(data), mime, QStringLiteral("image"),
                                             QStringLiteral("image.") + mimeSubtype(mime), std::move(originalData),
                                             std::move(originalMime), std::move(idempotencyKey));
    co_return QStringLiteral("ostrel-remote://") + key;
}

QCoro::Task<QString> ServerClient::uploadMedia(QByteArray data, QString mime, QString kind, QString filename,
                                               QString idempotencyKey) const
{
    const ServerClient self = *this;
    const QString key = co_await self.upload(std::move(data), std::move(mime), std::move(kind), std::move(filename),
                                             std::nullopt, std::nullopt, std::move(idempotencyKey));
    co_return QStringLiteral("ostrel-remote://") + key;
}

QCoro::Task<> ServerClient::setUploadText(QString ref, QString text) const
{
    const ServerClient self = *this;
    const std::optional<QString> key = uploadKey(ref);
    // A malformed reference is refused before any request is built, with status 0 because no
    // server answered.
    if (!key)
        throw ServerError::http(0, QStringLiteral("not an upload reference")).logged();
    ServerRequest request = co_await self.authedRequest(APIRoutes::uploadText(pathKey(*key)));
    request.setMethod("PUT");
    request.setHeader("Content-Type", "application/json");
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["text"] = text.toStdString();
    request.setBody(QByteArray::fromStdString(body.dump()));
    co_await self.sendExpectingNoBody(std::move(request));
}

QCoro::Task<ServerClient::FetchedUpload> ServerClient::fetchUpload(QString key) const
{
    const ServerClient self = *this;
    const auto &auth = ServerNeighbours::current().auth;
    // Taken before the first co_await, so that a session change during either of the two requests
    // shows as a different value at the end.
    std::optional<Uuid> generation;
    if (auth)
        generation = auth->sessionGeneration();

    ServerRequest request = co_await self.authedRequest(APIRoutes::upload(pathKey(key)));
    request.setHeader("Accept", "application/json");
    const TransferReply reply = co_await self.perform(std::move(request));
    check(reply);

    const auto parsed = nlohmann::json::parse(reply.body.begin(), reply.body.end());
    QUrl address;
    if (parsed.is_object() && parsed.contains("url") && parsed["url"].is_string())
        address = QUrl(QString::fromStdString(parsed["url"].get<std::string>()), QUrl::StrictMode);
    // A missing or non-string "url" leaves the address empty, and an empty QUrl is not valid, so
    // it is refused here too. The scheme test turns away relative addresses such as "/files/1".
    if (!address.isValid() || address.scheme().isEmpty())
        throw ServerError::http(0, QStringLiteral("no url in upload response")).logged();
    if (!isFetchableAddress(address))
        throw ServerError::http(0, QStringLiteral("upload url refused")).logged();

    // A plain GET: no bearer token, identity headers, policy or report for the file's address.
    TransferRequest fetch;
    fetch.url = address;
    fetch.timeout = requestTimeout();
    fetch.maxBodyBytes = kMaxUploadFileBytes;
    const TransferReply file = co_await session().send(std::move(fetch), self.m_cancellation);
    // This status comes from the file's host and is kept: a 403 there surfaces as http(403),
    // unlike the refusals above, which use 0.
    if (!file.isSuccess())
        throw ServerError::http(file.status, QStringLiteral("upload fetch failed")).logged();

    // The bytes are handed over only if the call was not cancelled and the session is still the
    // one it began in. The neighbour is looked up again because it may have changed during the
    // awaits. Having had no auth at the start counts as a changed session, so the call then ends
    // in CancelledError as well.
    self.m_cancellation.throwIfCancelled();
    const auto &authNow = ServerNeighbours::current().auth;
    if (!authNow || !generation || authNow->sessionGeneration() != *generation)
        throw CancelledError();

    // Parameters are cut off: "image/jpeg; charset=binary" becomes "image/jpeg". A reply without
    // the header is taken as PNG.
    QString mime = QString::fromLatin1(file.header("Content-Type")).section(QLatin1Char(';'), 0, 0).trimmed();
    if (mime.isEmpty())
        mime = QStringLiteral("image/png");
    co_return FetchedUpload{file.body, mime};
}

// The linked page is not loaded here: its address goes to the service as the "url" query item, and
// the preview is decoded from the service's answer.
QCoro::Task<LinkPreviewOut> ServerClient::fetchLinkPreview(QString url) const
{
    const ServerClient self = *this;
    QueryItems items;
    items.append({QString::fromLatin1("url"), url});
    const ServerRequest request = co_await self.authedRequest(APIRoutes::linksPreview, items);
    const TransferReply reply = co_await self.perform(request);
    check(reply);
    co_return decodeResponse<LinkPreviewOut>(reply.body, reply);
}

} // namespace ostrel
