/*
 * Downloads the stored original of an import and saves it where the user chooses. The work runs as
 * one coroutine over four hooks, which standardHooks() binds to the service, the session, a save
 * dialog and a notification. The bytes go to a local copy first, and the account's scope is
 * compared after each wait, because the user may sign out or switch while the download or the
 * dialog is open.
 */
#include "Ostrel/Editor/ImportOriginalDownload.h"

#include "Ostrel/Notifications/NotificationManager.h"
#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Import/ImportOriginals.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Support/FailureReporting.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Support/Log.h"
#include "OstrelKit/Sync/OpHub.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>

namespace ostrel::ImportOriginalDownload {

Hooks standardHooks()
{
    Hooks hooks;
    hooks.fetch = [](QString key) -> QCoro::Task<QByteArray> {
        ServerClient::FetchedUpload fetched = co_await ServerClient().fetchUpload(std::move(key));
        co_return fetched.data;
    };
    hooks.scope = [] { return OpHub::shared().sessionScope(); };
    hooks.choosePath = [](const QString &suggestedName) {
        // The home folder stands in when the platform names no download folder, so the dialog
        // still opens with a full path.
        QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        if (folder.isEmpty())
            folder = QDir::homePath();
        return QFileDialog::getSaveFileName(QApplication::activeWindow(), Strings::App::saveTheOriginalImportedFile(),
                                            QDir(folder).filePath(suggestedName));
    };
    hooks.reportFailure = [](const QString &message) {
        NotificationManager::shared().postNotice(Strings::App::couldntDownloadTheOriginal(), message);
    };
    return hooks;
}

// The parameters are taken by value because the coroutine suspends, and references to a caller's
// temporaries could be gone when it resumes.
QCoro::Task<QString> download(QString link, QString name, Hooks hooks)
{
    const std::optional<QString> key = ImportOriginals::originalKey(link);
    // A link with no key ends the flow silently: nothing has been tried, so there is no failure to
    // tell.
    if (!key)
        co_return QString();
    // Without a scope hook this answers nullopt every time, so the comparisons below find no
    // change.
    const auto currentScope = [&] { return hooks.scope ? hooks.scope() : std::optional<QString>(); };
    const std::optional<QString> scope = currentScope();
    const auto fail = [&](const std::exception &error) {
        FailureScope::shared().report(FailureOperation::exportWrite, error);
        hooks.reportFailure(FriendlyError::messageFromText(QString::fromUtf8(error.what())));
    };
    // The page names the file: only its last part is offered, never a folder of its choosing.
    const QString suggested = ImportOriginals::fileName(name.replace(QLatin1Char('\\'), QLatin1Char('/')).trimmed(), link);
    QString local;
    try {
        const QByteArray data = co_await hooks.fetch(*key);
        local = ImportOriginals::keepLocalCopy(data, suggested, link);
    } catch (const std::exception &error) {
        // A failure here leaves no path in `local`, so there is no copy to remove.
        qCWarning(Log::app()).noquote() << "Downloading an import's original failed:" << error.what();
        fail(error);
        co_return QString();
    }
    // The local copy lives only for this call, whichever way it ends.
    const QString folder = QFileInfo(local).path();
    // Deletes the whole folder around the copy, not just the file. keepLocalCopy must therefore
    // keep giving each copy a folder that holds nothing else.
    const auto removeCopy = [&] { QDir(folder).removeRecursively(); };
    // Another account signed in meanwhile: its user gets nothing of this one's.
    if (currentScope() != scope) {
        removeCopy();
        co_return QString();
    }
    const QString path = hooks.choosePath(QFileInfo(local).fileName());
    // The scope is compared again because the dialog can stay open for long. A cancelled dialog
    // and a changed account both end without a notice.
    if (path.isEmpty() || currentScope() != scope) {
        removeCopy();
        co_return QString();
    }
    // Reading the copy and writing the target share one handler, so either failure removes the
    // copy, is reported and answers an empty path.
    try {
        QByteArray bytes;
        if (!readWholeFile(local, bytes))
            throw FileWriteError(local, QStringLiteral("the downloaded copy could not be read"));
        writeFileAtomically(path, bytes);
    } catch (const std::exception &error) {
        removeCopy();
        fail(error);
        co_return QString();
    }
    removeCopy();
    co_return path;
}

} // namespace ostrel::ImportOriginalDownload
