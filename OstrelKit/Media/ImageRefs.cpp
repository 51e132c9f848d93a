/*
 * Converts between the upload addresses in a document and the keys of remote references. Rewriting
 * works on whole texts and leaves the key below the upload path, while remoteKey goes the other
 * way from a reference to its key. Both remoteKey forms end in isSafeKey, which judges the decoded
 * key.
 */
#include "OstrelKit/Media/ImageRefs.h"

#include "OstrelKit/Media/MediaFolder.h"

#include <QtCore/QRegularExpression>

namespace ostrel::ImageRefs {

QString remoteScheme()
{
    return QStringLiteral("ostrel-remote");
}

QString rewriteToRemoteScheme(const QString &markdown)
{
    // Spares texts without any upload address the pattern search and the copy.
    if (!markdown.contains(QLatin1String("/api/uploads/")))
        return markdown;
    static const QRegularExpression address(QStringLiteral(
        R"(https?:\/\/[^\/\s"'()<>]+\/api\/uploads\/(images\/[0-9a-fA-F-]{36}\/[0-9a-fA-F]+\.[A-Za-z0-9]+))"));
    QString out;
    out.reserve(markdown.size());
    qsizetype last = 0;
    auto it = address.globalMatch(markdown);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(markdown).mid(last, m.capturedStart() - last);
        // The capture starts at "images/", so the host is dropped and whatever follows the
        // extension is copied unchanged with the next stretch of text.
        out += QStringLiteral("ostrel-remote://") + m.captured(1);
        last = m.capturedEnd();
    }
    out += QStringView(markdown).mid(last);
    return out;
}

bool isSafeKey(const QString &key)
{
    // Stricter than a test per segment: "a..b.png" is refused too.
    if (key.isEmpty() || key.contains(QLatin1String("..")))
        return false;
    for (const QChar c : key) {
        const ushort u = c.unicode();
        if (u <= 0x20 || u == 0x7f || c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('?')
            || c == QLatin1Char('#') || u >= 0x80)
            return false;
    }
    // A leading, trailing or doubled "/" produces an empty segment: "images//a.png" splits into
    // "images", "" and "a.png".
    for (const QStringView segment : QStringView(key).split(QLatin1Char('/'))) {
        if (segment.isEmpty() || segment == QLatin1String("."))
            return false;
    }
    return true;
}

std::optional<QString> remoteKey(const QUrl &url)
{
    if (!url.isValid() || url.scheme().toLower() != remoteScheme())
        return std::nullopt;
    const std::optional<QString> host = MediaFolder::decodedHost(url);
    if (!host)
        return std::nullopt;
    const QString key = *host + MediaFolder::fullyDecoded(url.path(QUrl::FullyDecoded));
    if (!isSafeKey(key))
        return std::nullopt;
    return key;
}

std::optional<QString> remoteKey(const QString &text)
{
    // Strict mode makes malformed text invalid instead of having the parser correct it.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return remoteKey(url);
}

} // namespace ostrel::ImageRefs
