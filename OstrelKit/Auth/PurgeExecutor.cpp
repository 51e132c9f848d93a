/*
 * Wipes the local account data a manifest lists: media access first, then folders and files,
 * Keychain items, defaults keys and website data. A removal that fails throws and ends the run
 * there, so the steps after it are not reached.
 */
#include "OstrelKit/Auth/PurgeExecutor.h"

#include "OstrelKit/Auth/Keychain.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Support/AppIdentity.h"
#include "OstrelKit/Support/Log.h"

#include <QtCore/QFile>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace ostrel::PurgeExecutor {
namespace {

Hooks &hooks()
{
    static Hooks h;
    return h;
}

bool stillThere(const std::filesystem::path &path)
{
    std::error_code ec;
    // Looks at the link itself, so a dangling link left behind still counts as present.
    return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found && !ec;
}

// A link is removed as a link: the purge never follows it out of the account's folders.
void removeItem(const QString &location)
{
    const std::filesystem::path path(QFile::encodeName(location).toStdString());
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    // An item already gone is no failure, so a purge can be run again.
    if (ec && ec != std::errc::no_such_file_or_directory)
        throw std::filesystem::filesystem_error("cannot remove", path, ec);
    if (stillThere(path))
        throw CleanupError();
}

} // namespace

void setHooks(Hooks h)
{
    // Replaces both hooks together; one left empty is skipped by execute().
    hooks() = std::move(h);
}

QCoro::Task<void> execute(PurgeManifest manifest, UserDefaults &defaults, QString keychainService)
{
    qCInfo(Log::app, "Local account purge requested: bundle=%s, process=%lld", qPrintable(AppIdentity::bundleIdentifier()),
           static_cast<long long>(::getpid()));
    if (hooks().renewMediaAccess)
        hooks().renewMediaAccess();
    NotificationCenter::defaultCenter().post(kMediaAccessInvalidated);
    for (const QString &location : manifest.directories)
        removeItem(location);
    for (const QString &location : manifest.files)
        removeItem(location);
    if (manifest.wipesKeychain)
        Keychain::deleteAll(keychainService);
    for (const QString &key : manifest.defaultsKeys)
        defaults.remove(key);
    // Posted after the keys are removed, so observers that read the defaults again find them gone.
    NotificationCenter::defaultCenter().post(kDefaultsPurged, &defaults);
    if (manifest.wipesWebsiteData && hooks().clearWebsiteData)
        co_await hooks().clearWebsiteData();
}

} // namespace ostrel::PurgeExecutor
