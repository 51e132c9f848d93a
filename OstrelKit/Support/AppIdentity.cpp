/*
 * Works out which build of the app is running and derives from that its support folder, server and
 * web addresses and version texts. The functions ending in From or For are pure rules over their
 * arguments; the others feed them values from the info dictionary. Identifier, folder name and
 * server address are computed once and kept in a cache guarded by one mutex, so later dictionary
 * changes show up in them only after resetForTesting().
 */
#include "OstrelKit/Support/AppIdentity.h"

#include "OstrelKit/Base/InfoDictionary.h"
#include "OstrelKit/Base/Paths.h"
#include "OstrelKit/Strings/Catalogue.h"

#include <QtCore/QMutex>
#include <QtCore/QSysInfo>

#ifndef OSTREL_PRODUCTION_API_URL
// A build may define its own address. It must be a string literal, because QStringLiteral is
// applied to the macro.
#define OSTREL_PRODUCTION_API_URL "https://api.ostrel.com"
#endif
#ifndef OSTREL_PRODUCTION_WEB_URL
#define OSTREL_PRODUCTION_WEB_URL "https://app.ostrel.com"
#endif

namespace ostrel {
namespace AppIdentity {
namespace {

// The mutex guards all three values. An unset optional means "not computed yet", which differs
// from a computed empty string.
struct Cache {
    QMutex mutex;
    std::optional<QString> identifier;   // the raw identifier, empty when there is none
    std::optional<QString> folderName;
    std::optional<QString> serverURL;
};

Cache &cache()
{
    static Cache c;
    return c;
}

// Takes the cache's mutex, so it must not be called with that mutex held: QMutex is not recursive
// and the thread would block itself. The result is a copy made under the lock.
QString rawIdentifier()
{
    Cache &c = cache();
    QMutexLocker lock(&c.mutex);
    if (!c.identifier)
        c.identifier = InfoDictionary::string(QString::fromLatin1(InfoDictionary::kBundleIdentifier)).value_or(QString());
    return *c.identifier;
}

// Spaces of any kind (Unicode space separators) and tabs.
bool isInlineSpace(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

// Trims the ends only; spaces inside stay. A text made up of dropped characters becomes empty,
// which the callers treat as "not set".
QString trimmed(QString text, bool lineBreaksToo)
{
    auto drop = [lineBreaksToo](QChar c) {
        return isInlineSpace(c) || (lineBreaksToo && (c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029)
                                                       || c == QChar(0x0B) || c == QChar(0x0C) || c == QChar(0x85)));
    };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && drop(text[start]))
        ++start;
    while (end > start && drop(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// A value of another type is not converted: the number 42 gives an empty text, and so the default
// address.
QString textValue(const std::optional<QVariant> &value)
{
    if (!value || value->typeId() != QMetaType::QString)
        return {};
    return value->toString();
}

} // namespace

QString bundleIdentifierFrom(const std::optional<QString> &identifier)
{
    if (!identifier || identifier->isEmpty())
        return QString::fromLatin1(kUnidentified);
    return *identifier;
}

// The result names the folder that holds the app's data, so a changed rule makes an existing
// installation look in a different place. For example, "my app_2.dev" loses its space and
// underscore and becomes "Ostrel Dev - myapp2.dev", while "///" becomes "Ostrel Isolated -
// unidentified".
QString supportFolderNameFor(const QString &identifier)
{
    if (identifier == QLatin1String(kProductionIdentifier))
        return QStringLiteral("Ostrel");
    if (identifier == QLatin1String(kDemoIdentifier))
        return QStringLiteral("Ostrel Demo");
    if (identifier == QLatin1String(kDevelopmentIdentifier))
        return QStringLiteral("Ostrel Dev");
    // Letters, marks and numbers of any script, "-" and "."; every other scalar is dropped, so
    // the name can never carry a separator.
    QString sanitised;
    // Goes by whole code points, since a letter outside the basic plane would otherwise be judged
    // as two surrogate halves and dropped.
    for (char32_t scalar : identifier.toUcs4()) {
        const auto cat = QChar::category(scalar);
        // Relies on the order of QChar::Category, where marks and numbers are neighbours and the
        // letters form a range of their own.
        const bool alphanumeric = (cat >= QChar::Mark_NonSpacing && cat <= QChar::Number_Other)
                                  || (cat >= QChar::Letter_Uppercase && cat <= QChar::Letter_Other);
        if (alphanumeric || scalar == U'-' || scalar == U'.')
            sanitised.append(QString::fromUcs4(&scalar, 1));
    }
    if (sanitised.isEmpty())
        sanitised = QStringLiteral("unidentified");
    return (identifier.endsWith(QLatin1String(".dev")) ? QStringLiteral("Ostrel Dev - ") : QStringLiteral("Ostrel Isolated - "))
           + sanitised;
}

QString serverURLFrom(const std::optional<QVariant> &value)
{
    QString text = trimmed(textValue(value), false);
    if (text.isEmpty())
        return productionServerURL();
    // Removes a single slash, unlike webURLFrom(), which strips them all from both ends.
    if (text.endsWith(u'/'))
        text.chop(1);
    return text;
}

QString webURLFrom(const std::optional<QVariant> &value, bool development, const QString &serverURL)
{
    QString text = trimmed(textValue(value), true);
    if (!text.isEmpty()) {
        while (text.startsWith(u'/'))
            text.remove(0, 1);
        while (text.endsWith(u'/'))
            text.chop(1);
        return text;
    }
    // With no web address set, a development build uses its own server, so it does not lead to the
    // production site.
    return development ? serverURL : productionWebURL();
}

QString productionServerURL() { return QStringLiteral(OSTREL_PRODUCTION_API_URL); }
QString productionWebURL() { return QStringLiteral(OSTREL_PRODUCTION_WEB_URL); }

QString bundleIdentifier()
{
    return bundleIdentifierFrom(rawIdentifier());
}

bool isDemo()
{
    return rawIdentifier() == QLatin1String(kDemoIdentifier);
}

bool isDevelopment()
{
    return rawIdentifier().endsWith(QLatin1String(".dev"));
}

QString supportFolderName()
{
    // Fetched before locking, because rawIdentifier() locks the same mutex.
    const QString identifier = rawIdentifier();
    Cache &c = cache();
    QMutexLocker lock(&c.mutex);
    if (!c.folderName)
        c.folderName = supportFolderNameFor(identifier);
    return *c.folderName;
}

QString applicationSupportPath()
{
    return Paths::applicationSupportRoot() + u'/' + supportFolderName();
}

QString serverURLString()
{
    Cache &c = cache();
    QMutexLocker lock(&c.mutex);
    if (!c.serverURL)
        c.serverURL = serverURLFrom(InfoDictionary::value(QString::fromLatin1(InfoDictionary::kServerURL)));
    return *c.serverURL;
}

QString webURLString()
{
    // Not cached and without a lock of its own: the two calls inside each take and release the
    // mutex in turn.
    return webURLFrom(InfoDictionary::value(QString::fromLatin1(InfoDictionary::kWebURL)), isDevelopment(), serverURLString());
}

QString deviceName()
{
    const QString name = QSysInfo::machineHostName();
    return name.isEmpty() ? QStringLiteral("Linux") : name;
}

void resetForTesting()
{
    Cache &c = cache();
    QMutexLocker lock(&c.mutex);
    // The three are cleared together, since the folder name is derived from the identifier and
    // would otherwise be out of date.
    c.identifier.reset();
    c.folderName.reset();
    c.serverURL.reset();
}

} // namespace AppIdentity

namespace AppVersion {

QString shortVersion()
{
    return InfoDictionary::string(QString::fromLatin1(InfoDictionary::kShortVersion)).value_or(QString());
}

QString buildNumber()
{
    return InfoDictionary::string(QString::fromLatin1(InfoDictionary::kBuildVersion)).value_or(QString());
}

// The build is shown only when it adds something: "1.4" and "27" give "1.4 (27)", while "1.4" with
// an empty build or with "1.4" gives "1.4".
QString plainText(const QString &version, const QString &build)
{
    if (!build.isEmpty() && build != version)
        return version + QStringLiteral(" (") + build + u')';
    return version;
}

// The same rule as plainText(), but worded by the string catalogue.
QString displayText(const QString &version, const QString &build)
{
    if (!build.isEmpty() && build != version)
        return Strings::Common::versionBuildText(version, build);
    return Strings::Common::versionText(version);
}

QString displayText() { return displayText(shortVersion(), buildNumber()); }
QString plainText() { return plainText(shortVersion(), buildNumber()); }

} // namespace AppVersion
} // namespace ostrel
