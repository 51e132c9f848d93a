/*
 * Turns the signed bytes of an update feed into at most one item to install. newestUpdate checks
 * the signature over the raw bytes, parses them, and keeps the highest version above the current
 * one. A JsonError raised on the way leaves as an UpdateError of kind feedFormat, so no item is
 * returned from a feed that fails partway.
 */
#include "OstrelKit/Update/UpdateFeed.h"

#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Update/UpdateSignature.h"

#include <QtCore/QVersionNumber>

namespace ostrel::update {

UpdateError::UpdateError(Kind kind, const QString &message) : std::runtime_error(message.toStdString()), kind(kind) {}

QUrl feedSignatureURL(const QUrl &feed)
{
    QUrl url = feed;
    // Changes the path alone, so a query stays behind it: /feed.json?a=1 becomes
    // /feed.json.sig?a=1.
    url.setPath(feed.path() + QStringLiteral(".sig"));
    return url;
}

namespace {
// Failure is told by an empty result. Outer white space, such as a closing line break, is allowed;
// other stray characters are not, and 64 bytes is the length of an Ed25519 signature.
QByteArray decodeSignature(const QByteArray &text)
{
    const auto decoded = QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok || decoded.decoded.size() != 64)
        return {};
    return decoded.decoded;
}
} // namespace

std::optional<UpdateItem> newestUpdate(const QByteArray &feed, const QByteArray &signatureText,
                                       const QByteArray &publicKey, const QString &currentVersion)
{
    // Nothing of the feed is read before its signature holds.
    if (!verifyEd25519(publicKey, feed, decodeSignature(signatureText)))
        throw UpdateError(UpdateError::Kind::feedSignature, QStringLiteral("The update feed's signature is not valid."));
    const QVersionNumber current = QVersionNumber::fromString(currentVersion);
    std::optional<UpdateItem> best;
    // Starting at the current version leaves out equal and older items, so best stays empty when
    // nothing is newer.
    QVersionNumber bestVersion = current;
    try {
        const JsonDocument document(feed);
        const JsonNode root = document.root();
        if (root["format"].integer(0) != kUpdateFeedFormat)
            root["format"].fail(QStringLiteral("unknown feed format"));
        root["items"].forEach([&](const JsonNode &node) {
            UpdateItem item;
            item.version = node["version"].string();
            // Plain dotted numbers only: the version also names the folder it unpacks into.
            qsizetype end = 0;
            // end is where parsing stopped: "1.5.0-beta" stops at 5, short of its length, and does
            // not pass.
            const QVersionNumber version = QVersionNumber::fromString(item.version, &end);
            if (version.isNull() || end != item.version.size())
                node["version"].fail(QStringLiteral("not a version"));
            item.url = QUrl(node["url"].string(), QUrl::StrictMode);
            if (!item.url.isValid() || item.url.host().isEmpty())
                node["url"].fail(QStringLiteral("not an address"));
            item.length = node["length"].integer(-1);
            if (item.length <= 0)
                node["length"].fail(QStringLiteral("not a length"));
            item.signature = decodeSignature(node["signature"].string().toLatin1());
            if (item.signature.isEmpty())
                node["signature"].fail(QStringLiteral("not a signature"));
            // Comes after the checks, so older items are checked as well. Of two items with equal
            // versions the first stays.
            if (version > bestVersion) {
                bestVersion = version;
                best = std::move(item);
            }
        });
    } catch (const JsonError &error) {
        throw UpdateError(UpdateError::Kind::feedFormat,
                          QStringLiteral("The update feed does not read (%1: %2).").arg(error.keyPath, error.reason));
    }
    return best;
}

} // namespace ostrel::update
