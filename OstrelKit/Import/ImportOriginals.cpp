#include "OstrelKit/Import/ImportOriginals.h"

#include "OstrelKit/Base/Uuid.h"

#include <QtCore/QUrl>

namespace ostrel::ImportOriginals {

std::optional<QString> originalKey(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("ostrel-remote"))
        return std::nullopt;
    const QStringList parts = (url.host(QUrl::FullyDecoded) + url.path(QUrl::FullyDecoded)).split(QLatin1Char('/'));
    if (parts.size() != 3 || parts[0] != QLatin1String("sources") || !Uuid::parse(parts[1]))
        return std::nullopt;
    const QString &name = parts[2];
    bool onlyDots = true;
    for (const QChar c : name) {
        if (!(c.isLetter() || c.isDigit() || c == QLatin1Char('.')))
            return std::nullopt;
        onlyDots = onlyDots && c == QLatin1Char('.');
    }
    // "." and ".." would name a folder of the service's upload route.
    if (name.isEmpty() || onlyDots)
        return std::nullopt;
    return parts.join(QLatin1Char('/'));
}

bool isOriginalLink(const QString &text)
{
    return originalKey(text).has_value();
}

} // namespace ostrel::ImportOriginals
