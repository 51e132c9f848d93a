/*
 * Builds the list of what an account purge removes, without deleting anything itself. standard()
 * joins the fixed folder and file names to a root and adds the file copies it finds there by
 * pattern; current() calls it with the support folder and both flags on, then appends the
 * analytics folder and the private temp folder. Fixed names are listed whether or not they exist,
 * while pattern matches are those on disk at the moment of the call, so a copy made later is not
 * in the manifest.
 */
#include "OstrelKit/Auth/PurgeManifest.h"

#include "OstrelKit/Base/InfoDictionary.h"
#include "OstrelKit/Base/Paths.h"
#include "OstrelKit/Support/AppIdentity.h"
#include "OstrelKit/Support/ProductTelemetry.h"

#include <QtCore/QDir>

namespace ostrel {

const QStringList &PurgeManifest::accountFolders()
{
    // Names relative to the root. A new folder of account data has to be added here, or standard()
    // will not list it.
    static const QStringList folders{
        QStringLiteral("local-meeting-preparation"), QStringLiteral("MediaPreviews"), QStringLiteral("meeting-chat"),
        QStringLiteral("read-cache"), QStringLiteral("recordings"), QStringLiteral("PendingImages"),
        QStringLiteral("ImportDownloads"), QStringLiteral("ImportStaging"), QStringLiteral("PendingMedia"),
        QStringLiteral("RemoteImageCache")};
    return folders;
}

const QStringList &PurgeManifest::accountFiles()
{
    // auth.json is the session file that TokenStore::FileStorage writes. Each name also serves
    // standard() as the stem of its search for kept-aside copies.
    static const QStringList files{
        QStringLiteral("auth.json"), QStringLiteral("pending-saves.json"),
        QStringLiteral("pending-saves.json.unreadable-backup"), QStringLiteral("bases.json"),
        QStringLiteral("pending-ops.json"), QStringLiteral("pending-ops.json.unreadable-backup"),
        QStringLiteral("pending-uploads.json"), QStringLiteral("pending-upload-texts.json"),
        QStringLiteral("pending-upload-deletions.json"),
        QStringLiteral("task-reminders.json"), QStringLiteral("vocab-corrections.json")};
    return files;
}

const QStringList &PurgeManifest::accountDefaultsKeys()
{
    static const QStringList keys{
        QStringLiteral("calendarRolloutDecision"), QStringLiteral("accountEmail"), QStringLiteral("accountDisplayName"),
        QStringLiteral("accountAuthProvider"), QStringLiteral("lastLocation"), QStringLiteral("nudgedMeetingOccurrences"),
        QStringLiteral("lastCallNudge"), QStringLiteral("pendingNoteSaves"), QStringLiteral("notePromotions2"),
        QStringLiteral("notePinnedTags")};
    return keys;
}

PurgeManifest PurgeManifest::standard(const QString &root, bool wipesKeychain, bool wipesWebsiteData)
{
    PurgeManifest m;
    for (const QString &folder : accountFolders())
        m.directories << root + QLatin1Char('/') + folder;
    // For a root that does not exist entryList() returns nothing, and just the fixed names are
    // listed.
    const QDir folder(root);
    // For bases.json the search pattern is bases.json.corrupt-*, which matches the names
    // keepFileAside() makes, such as bases.json.corrupt-1234.
    for (const QString &file : accountFiles()) {
        m.files << root + QLatin1Char('/') + file;
        // Copies kept aside when the file would not read hold the same user data.
        for (const QString &aside : folder.entryList({file + QStringLiteral(".corrupt-*")}, QDir::Files | QDir::Hidden))
            m.files << root + QLatin1Char('/') + aside;
    }
    // Later kept copies of outboxes that could not be read in full are numbered beside the first.
    const QStringList numberedCopies{QStringLiteral("pending-ops.json.unreadable-backup-*"),
                                     QStringLiteral("pending-saves.json.unreadable-backup-*")};
    // The patterns end in a hyphen and a star, so pending-ops.json.unreadable-backup-2 matches but
    // the first copy, already named in accountFiles(), is not listed twice.
    for (const QString &file : folder.entryList(numberedCopies, QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        m.files << root + QLatin1Char('/') + file;
    m.defaultsKeys = accountDefaultsKeys();
    m.wipesKeychain = wipesKeychain;
    m.wipesWebsiteData = wipesWebsiteData;
    return m;
}

// Both texts become parts of a path whose whole folder is listed for removal, so a slash or two
// dots in a row in either one rules the folder out.
bool PurgeManifest::isSafeAnalyticsFolder(const QString &bundleIdentifier, const QString &projectToken)
{
    if (!projectToken.startsWith(QLatin1String(ProductTelemetry::kProjectTokenPrefix)) || projectToken.contains(QLatin1Char('/'))
        || projectToken.contains(QLatin1String("..")))
        return false;
    for (const QChar c : projectToken) {
        // Explicit ASCII ranges, because QChar's own letter test would also accept other scripts.
        // A dot fails here even when it stands alone.
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-'
                        || c == u'_';
        if (!ok)
            return false;
    }
    return !bundleIdentifier.isEmpty() && !bundleIdentifier.contains(QLatin1Char('/'))
           && !bundleIdentifier.contains(QLatin1String(".."));
}

PurgeManifest PurgeManifest::current()
{
    PurgeManifest m = standard(Paths::supportFolder(), true, true);
    const auto bundle = InfoDictionary::string(QString::fromLatin1(InfoDictionary::kBundleIdentifier));
    const auto token = InfoDictionary::string(QString::fromLatin1(InfoDictionary::kAnalyticsProjectToken));
    // If either text is absent or refused, the analytics folder is left out and the rest of the
    // manifest stands.
    if (bundle && token && isSafeAnalyticsFolder(*bundle, *token))
        m.directories << Paths::applicationSupportRoot() + QLatin1Char('/') + *bundle + QLatin1Char('/') + *token;
    // Only this user's own 0700 temp folder: a shared /tmp is never searched by name.
    const QString temp = Paths::privateTempFolder();
    // Without this test an empty path would enter the list of folders to remove.
    if (!temp.isEmpty())
        m.directories << temp;
    return m;
}

} // namespace ostrel
