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

namespace {

QString lastPart(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? QString() : parts.last();
}

QString withinBytes(const QString &text, qsizetype bytes)
{
    QString out;
    qsizetype used = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype step = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const qsizetype size = text.mid(i, step).toUtf8().size();
        if (used + size > bytes)
            break;
        out += text.mid(i, step);
        used += size;
        i += step;
    }
    return out;
}

} // namespace

QString fileName(const std::optional<QString> &name, const QString &source)
{
    const QUrl url(source);
    QString fallback = url.isValid() ? lastPart(url.path()) : QString();
    if (fallback.isEmpty())
        fallback = QStringLiteral("original.bin");
    QString candidate = name ? lastPart(*name) : fallback;
    candidate.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    if (candidate.isEmpty() || candidate == QLatin1String(".") || candidate == QLatin1String(".."))
        candidate = fallback;
    if (candidate.toUtf8().size() <= 255)
        return candidate;
    // Cut the stem, not the extension, so the saved file still opens with its program.
    const qsizetype dot = candidate.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 && candidate.size() - dot <= 16 ? candidate.mid(dot) : QString();
    return withinBytes(candidate.left(candidate.size() - extension.size()), 255 - extension.toUtf8().size()) + extension;
}

bool isOriginalLink(const QString &text)
{
    return originalKey(text).has_value();
}

} // namespace ostrel::ImportOriginals
