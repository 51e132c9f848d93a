#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>
#include <stdexcept>

namespace ostrel::update {

// The update feed: a JSON document whose bytes are signed with the release key; its detached
// signature (base64) is served next to it, at the feed's address with ".sig" appended.
//
//   {"format": 1, "items": [{"version": "1.5.0", "url": "https://…/ostrel-1.5.0.zip",
//                            "length": 1234, "signature": "<base64 Ed25519 of the archive>"}]}
struct UpdateItem {
    QString version;
    QUrl url;
    qint64 length = 0;
    QByteArray signature; // raw 64 bytes

    friend bool operator==(const UpdateItem &, const UpdateItem &) = default;
};

class UpdateError : public std::runtime_error {
public:
    enum class Kind { feedSignature, feedFormat, download, archiveSignature, archiveContents, install };
    UpdateError(Kind kind, const QString &message);
    Kind kind;
};

inline constexpr int kUpdateFeedFormat = 1;

QUrl feedSignatureURL(const QUrl &feed);

// Checks the feed's signature first, then reads it and answers the newest item above
// `currentVersion`, or nothing when there is none. Throws UpdateError for a bad signature or
// a feed that does not read (unknown format, an item without version, address or signature).
std::optional<UpdateItem> newestUpdate(const QByteArray &feed, const QByteArray &signatureText,
                                       const QByteArray &publicKey, const QString &currentVersion);

} // namespace ostrel::update
