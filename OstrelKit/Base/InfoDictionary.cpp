/*
 * Looks a key up in three layers, and the first that knows it wins: values set in code, then the
 * environment, then the table compiled in. The values set in code are shared by the whole process
 * and guarded by one mutex; the compiled table never changes once built, so it is read without a
 * lock. Text lookups go through the same layers and then turn down whatever is not a string.
 */
#include "OstrelKit/Base/InfoDictionary.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>

namespace ostrel::InfoDictionary {

namespace {

#ifndef OSTREL_VERSION
#define OSTREL_VERSION "0.0.0"
#endif
#ifndef OSTREL_BUILD_NUMBER
#define OSTREL_BUILD_NUMBER "1"
#endif
#ifndef OSTREL_WEBSITE_HOST
#define OSTREL_WEBSITE_HOST "ostrel.com"
#endif

const QHash<QString, QString> &builtIn()
{
    static const QHash<QString, QString> values = {
#ifdef OSTREL_RELEASE_IDENTITY
        {QString::fromLatin1(kBundleIdentifier), QStringLiteral("com.corvinta.ostrel")},
#else
        {QString::fromLatin1(kBundleIdentifier), QStringLiteral("com.corvinta.ostrel.dev")},
#endif
        {QString::fromLatin1(kShortVersion), QStringLiteral(OSTREL_VERSION)},
        {QString::fromLatin1(kBuildVersion), QStringLiteral(OSTREL_BUILD_NUMBER)},
        {QString::fromLatin1(kURLScheme), QStringLiteral("ostrel")},
        {QString::fromLatin1(kWebsiteHost), QStringLiteral(OSTREL_WEBSITE_HOST)},
        {QString::fromLatin1(kTestFlightHost), QStringLiteral("testflight.apple.com")},
        {QString::fromLatin1(kAppStoreHost), QStringLiteral("apps.apple.com")},
        {QString::fromLatin1(kNotionAuthorizeHost), QStringLiteral("api.notion.com")},
        {QString::fromLatin1(kTodoistAuthorizeHost), QStringLiteral("app.todoist.com")},
    };
    return values;
}

struct Overrides {
    QMutex mutex;
    QHash<QString, std::optional<QVariant>> values;  // nullopt: forced absent
};

Overrides &overrides()
{
    static Overrides o;
    return o;
}

} // namespace

std::optional<QVariant> value(const QString &key)
{
    {
        QMutexLocker lock(&overrides().mutex);
        const auto it = overrides().values.constFind(key);
        // An entry holding nullopt is returned as it stands, so a key forced absent hides the
        // environment and the built-in value too.
        if (it != overrides().values.constEnd())
            return *it;
    }
    const QByteArray env = qgetenv(("OSTREL_INFO_" + key.toLatin1()).constData());
    // A variable set to empty text is not null and still replaces the built-in value; only an
    // unset one falls through.
    if (!env.isNull())
        return QVariant(QString::fromUtf8(env));
    const auto it = builtIn().constFind(key);
    if (it != builtIn().constEnd())
        return QVariant(*it);
    return std::nullopt;
}

std::optional<QString> string(const QString &key)
{
    const auto v = value(key);
    // No conversion is tried: an override holding the integer 5 gives nullopt, not "5".
    if (!v || v->typeId() != QMetaType::QString)
        return std::nullopt;
    return v->toString();
}

void setOverride(const QString &key, const QVariant &v)
{
    QMutexLocker lock(&overrides().mutex);
    overrides().values.insert(key, v);
}

void setAbsent(const QString &key)
{
    QMutexLocker lock(&overrides().mutex);
    overrides().values.insert(key, std::nullopt);
}

void clearOverrides()
{
    QMutexLocker lock(&overrides().mutex);
    overrides().values.clear();
}

} // namespace ostrel::InfoDictionary
