#pragma once

// The attachments of an import wait on disk until the import is sent: one folder per import
// draft under "ImportStaging" in the support folder, one file per asset named by the lower-case
// hexadecimal SHA-256 of its bytes. Any thread; writes are atomic.

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>
#include <stdexcept>

namespace ostrel {

// A staged file that could not be read (missing or unreadable).
class StagedFileError : public std::runtime_error {
public:
    explicit StagedFileError(const QString &path);
    QString path;
};

namespace ImportAssetStore {

QString stagingDirectory();
// Throws URLError::badURL unless the draft id is a UUID and the asset id 64 lower-case hex digits.
QString filePath(const QString &draftID, const QString &assetID, const std::optional<QString> &root = std::nullopt);
// Stores the bytes for the draft and returns their asset id; failures are reported and thrown.
QString stage(const QByteArray &data, const QString &draftID, const std::optional<QString> &root = std::nullopt);
// The staged bytes, checked against their name: URLError::cannotDecodeContentData when they no
// longer match, StagedFileError when unreadable (both reported).
QByteArray load(const QString &draftID, const QString &assetID);
void discardStaging(const QString &draftID);

} // namespace ImportAssetStore
} // namespace ostrel
