#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace ostrel {

// What a purge of the signed-in account's local data removes.
struct PurgeManifest {
    QStringList directories;   // removed in order, before the files
    QStringList files;
    QStringList defaultsKeys;
    bool wipesKeychain = false;
    bool wipesWebsiteData = false;

    static const QStringList &accountFolders();
    static const QStringList &accountFiles();
    static const QStringList &accountDefaultsKeys();

    // The folders and files above under `root`, the account keys and the two flags.
    static PurgeManifest standard(const QString &root, bool wipesKeychain, bool wipesWebsiteData);
    // This installation's manifest: the support folder, the analytics client's stored data
    // (when its token and the bundle identifier are safe path parts) and this user's private
    // temp folder, where the recorder's temporary audio lives.
    static PurgeManifest current();

    // The analytics folder's checks, for tests.
    static bool isSafeAnalyticsFolder(const QString &bundleIdentifier, const QString &projectToken);
};

} // namespace ostrel
