#include "Ostrel/Editor/ImportOriginalDownload.h"

#include "OstrelKit/Strings/Strings.h"

#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Import/ImportOriginals.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Support/Log.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMessageBox>

namespace ostrel::ImportOriginalDownload {

Hooks standardHooks()
{
    Hooks hooks;
    hooks.fetch = [](QString key) -> QCoro::Task<QByteArray> {
        ServerClient::FetchedUpload fetched = co_await ServerClient().fetchUpload(std::move(key));
        co_return fetched.data;
    };
    hooks.choosePath = [](const QString &suggestedName) {
        QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        if (folder.isEmpty())
            folder = QDir::homePath();
        return QFileDialog::getSaveFileName(QApplication::activeWindow(), Strings::App::saveTheOriginalImportedFile(),
                                            QDir(folder).filePath(suggestedName));
    };
    hooks.reportFailure = [](const QString &message) {
        QMessageBox::warning(QApplication::activeWindow(), QStringLiteral("Ostrel"), message);
    };
    return hooks;
}

QCoro::Task<QString> download(QString link, QString name, Hooks hooks)
{
    const std::optional<QString> key = ImportOriginals::originalKey(link);
    if (!key)
        co_return QString();
    // The page names the file: only its last part is offered, never a folder of its choosing.
    const QString suggested = ImportOriginals::fileName(name.replace(QLatin1Char('\\'), QLatin1Char('/')).trimmed(), link);
    QByteArray data;
    try {
        data = co_await hooks.fetch(*key);
    } catch (const std::exception &error) {
        qCWarning(Log::app()).noquote() << "Downloading an import's original failed:" << error.what();
        hooks.reportFailure(Strings::App::theOriginalFileCouldntBe());
        co_return QString();
    }
    // The fetched file is kept as a local copy first; the save panel then offers that copy.
    try {
        ImportOriginals::keepLocalCopy(data, suggested, link);
    } catch (const FileWriteError &error) {
        hooks.reportFailure(QStringLiteral("The original file couldn't be saved: %1").arg(error.reason));
        co_return QString();
    }
    const QString path = hooks.choosePath(suggested);
    if (path.isEmpty())
        co_return QString();
    try {
        writeFileAtomically(path, data);
    } catch (const FileWriteError &error) {
        hooks.reportFailure(QStringLiteral("The original file couldn't be saved: %1").arg(error.reason));
        co_return QString();
    }
    co_return path;
}

} // namespace ostrel::ImportOriginalDownload
