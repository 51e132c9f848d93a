#include "OstrelKit/Import/ImportAssetStore.h"

#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/Paths.h"
#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Base/Uuid.h"
#include "OstrelKit/Support/FailureReporting.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel {

StagedFileError::StagedFileError(const QString &file)
    : std::runtime_error("the staged file could not be read"), path(file)
{
}

namespace {

QString stagedDigest(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

bool isAssetID(const QString &id)
{
    if (id.size() != 64)
        return false;
    for (const QChar c : id) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    }
    return true;
}

// Exactly the 36-character form: QUuid also takes braces and ignores what follows the UUID,
// which would let "<uuid>/.." through as a folder name.
bool isDraftID(const QString &id)
{
    return Uuid::parse(id).has_value();
}

} // namespace

QString ImportAssetStore::stagingDirectory()
{
    return Paths::supportFolder() + QStringLiteral("/ImportStaging");
}

QString ImportAssetStore::filePath(const QString &draftID, const QString &assetID, const std::optional<QString> &root)
{
    // Both ids become path parts: only the two shapes can, so no id can leave the folder.
    if (!isDraftID(draftID) || !isAssetID(assetID))
        throw URLError(URLError::badURL);
    return (root ? *root : stagingDirectory()) + QLatin1Char('/') + draftID.toLower() + QLatin1Char('/') + assetID;
}

QString ImportAssetStore::stage(const QByteArray &data, const QString &draftID, const std::optional<QString> &root)
{
    const QString assetID = stagedDigest(data);
    const QString path = filePath(draftID, assetID, root);
    try {
        // Named by its content: a picture linked from many notes is written once. A file of the
        // same size is compared, not trusted: one damaged since (a crash before its flush leaves
        // zeros) is written again, else its upload would fail for good. Plain calls: a reading of
        // a thousand pictures stages each.
        struct stat existing {};
        if (::stat(QFile::encodeName(path).constData(), &existing) == 0 && qint64(existing.st_size) == data.size()) {
            QByteArray kept;
            if (readWholeFile(path, kept) && kept == data)
                return assetID;
        }
        const QString folder = path.left(path.lastIndexOf(QLatin1Char('/')));
        struct stat made {};
        if ((::stat(QFile::encodeName(folder).constData(), &made) != 0 || !S_ISDIR(made.st_mode)) && !QDir().mkpath(folder))
            throw FileWriteError(path, QStringLiteral("the folder could not be made"));
        writeFileAtomically(path, data, 0600, WriteDurability::deferred);
    } catch (const std::exception &error) {
        FailureScope::shared().report(FailureOperation::importWrite, error);
        throw;
    }
    return assetID;
}

QByteArray ImportAssetStore::load(const QString &draftID, const QString &assetID)
{
    const QString path = filePath(draftID, assetID);
    QByteArray data;
    if (!readWholeFile(path, data)) {
        const StagedFileError error(path);
        FailureScope::shared().report(FailureOperation::importRead, error);
        throw error;
    }
    if (stagedDigest(data) != assetID) {
        const URLError error(URLError::cannotDecodeContentData);
        FailureScope::shared().report(FailureOperation::importRead, error);
        throw error;
    }
    return data;
}

void ImportAssetStore::persist(const QString &draftID, const std::optional<QString> &root)
{
    if (!isDraftID(draftID))
        throw URLError(URLError::badURL);
    const QString folder = (root ? *root : stagingDirectory()) + QLatin1Char('/') + draftID.toLower();
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return;
        const FileWriteError error(folder, QString::fromLocal8Bit(std::strerror(errno)));
        FailureScope::shared().report(FailureOperation::importWrite, error);
        throw error;
    }
    // One flush for the whole draft: a thousand fsyncs cost a journal commit each.
    const int result = ::syncfs(fd);
    const int err = errno;
    ::close(fd);
    if (result != 0) {
        const FileWriteError error(folder, QString::fromLocal8Bit(std::strerror(err)));
        FailureScope::shared().report(FailureOperation::importWrite, error);
        throw error;
    }
}

void ImportAssetStore::discardStaging(const QString &draftID)
{
    if (!isDraftID(draftID))
        return;
    QDir(stagingDirectory() + QLatin1Char('/') + draftID.toLower()).removeRecursively();
}

} // namespace ostrel
