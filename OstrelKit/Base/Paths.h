#pragma once

#include <QtCore/QString>

namespace ostrel {

// Where the program keeps its files. Every folder can be overridden for tests, either in code or
// through the environment (OSTREL_SUPPORT_DIR, OSTREL_TEMP_DIR, OSTREL_SHARED_DIR).
namespace Paths {

// $XDG_DATA_HOME (or ~/.local/share): the user's application support directory.
QString applicationSupportRoot();
// The app's own folder in it; created on first use with mode 0700.
QString supportFolder();
// $XDG_CONFIG_HOME (or ~/.config)/<folder name>: user defaults live here.
QString configFolder();
// A temp folder only this user can enter (0700, owned by us); refused if someone else made it.
QString privateTempFolder();
// The folder shared with the share helper, and its inbox.
QString sharedContainerFolder();
QString sharedInboxFolder();

// The name of the app's folder inside the support and config roots ("Ostrel" unless set).
QString folderName();
void setFolderName(const QString &name);

void setSupportFolderOverride(const QString &path);
void setConfigFolderOverride(const QString &path);
void setPrivateTempFolderOverride(const QString &path);
void setSharedContainerOverride(const QString &path);
void clearOverrides();

// Creates `path` (and parents) with mode 0700 when missing. Returns false when it cannot.
bool ensurePrivateFolder(const QString &path);

} // namespace Paths
} // namespace ostrel
