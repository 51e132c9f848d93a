/*
 * Gathers the application's URL schemes from the built-in set and its information keys, and tests
 * URLs against them. Names are lower-cased on the way in and again in handles(), so the set lookup
 * can be exact.
 */
#include "OstrelKit/Help/URLSchemes.h"

#include "OstrelKit/Base/InfoDictionary.h"

#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

namespace ostrel::URLSchemes {

const QSet<QString> &builtIn()
{
    static const QSet<QString> schemes{QStringLiteral("ostrel"), QStringLiteral("ziririvi")};
    return schemes;
}

QSet<QString> schemes(const QVariant &urlTypes)
{
    QSet<QString> out;
    if (urlTypes.typeId() != QMetaType::QVariantList)
        return out;
    const QVariantList types = urlTypes.toList();
    for (const QVariant &entry : types) {
        // One entry that is not a map voids the whole list, while a bad scheme list further down
        // skips only its own entry.
        if (entry.typeId() != QMetaType::QVariantMap)
            return {};
    }
    for (const QVariant &entry : types) {
        const QVariant list = entry.toMap().value(QStringLiteral("CFBundleURLSchemes"));
        if (list.typeId() != QMetaType::QVariantList)
            continue;
        const QVariantList names = list.toList();
        const bool allTexts = std::all_of(names.begin(), names.end(), [](const QVariant &v) { return v.typeId() == QMetaType::QString; });
        if (!allTexts)
            continue;
        for (const QVariant &name : names)
            out.insert(name.toString().toLower());
    }
    return out;
}

QSet<QString> declared()
{
    QSet<QString> out;
    if (const auto types = InfoDictionary::value(QStringLiteral("CFBundleURLTypes")))
        out = schemes(*types);
    if (const auto scheme = InfoDictionary::string(QString::fromLatin1(InfoDictionary::kURLScheme)); scheme && !scheme->isEmpty())
        out.insert(scheme->toLower());
    return out;
}

const QSet<QString> &all()
{
    // Built on the first call and kept, so later changes to the information keys show in
    // declared() but not here.
    static const QSet<QString> set = builtIn() + declared();
    return set;
}

bool handles(const QUrl &url, const QSet<QString> &set)
{
    // A relative URL such as "page.html" has no scheme and is not handled.
    const QString scheme = url.scheme();
    return !scheme.isEmpty() && set.contains(scheme.toLower());
}

} // namespace ostrel::URLSchemes
