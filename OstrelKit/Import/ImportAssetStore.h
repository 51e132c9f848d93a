#pragma once

// The attachments of an import wait on disk until the import is sent: one folder per import
// draft under "ImportStaging" in the support folder, one file per asset named by the lower-case
// hexadecimal SHA-256 of its bytes. Any thread; writes are atomic. Staging does not wait for the
// disk (a draft stages thousands of files while the user waits); `persist` flushes a draft's
// files once, before an outbox entry names them.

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
// Makes everything staged for the draft durable (one flush of the file system that holds it); a
// draft with nothing staged has nothing to flush. Failures are reported and thrown.
void persist(const QString &draftID, const std::optional<QString> &root = std::nullopt);
void discardStaging(const QString &draftID);

} // namespace ImportAssetStore
} // namespace ostrel
