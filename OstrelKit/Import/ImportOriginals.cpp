/*
 * Recognises links to stored originals, turns them into upload keys, and saves downloaded
 * originals as local copies. originalKey holds the whole test for a link and isOriginalLink only
 * asks whether it gave a key, so the two cannot disagree. keepLocalCopy takes its file name from
 * fileName and writes into a folder of its own.
 */
#include "OstrelKit/Import/ImportOriginals.h"

#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/Paths.h"
#include "OstrelKit/Base/TextMeasure.h"
#include "OstrelKit/Base/Uuid.h"

#include <QtCore/QDir>
#include <QtCore/QTextBoundaryFinder>
#include <QtCore/QUrl>

namespace ostrel::ImportOriginals {

std::optional<QString> originalKey(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("ostrel-remote"))
        return std::nullopt;
    // The host as written: QUrl lower-cases it, and "Sources" names no original.
    const qsizetype authority = text.indexOf(QLatin1String("://"));
    if (authority < 0)
        return std::nullopt;
    QString written = text.mid(authority + 3);
    // The query and fragment go before decoding, so an encoded %3F or %23 stays in the name, where
    // the character check refuses it.
    for (const QChar stop : {QLatin1Char('?'), QLatin1Char('#')}) {
        if (const qsizetype at = written.indexOf(stop); at >= 0)
            written.truncate(at);
    }
    const QString remoteKey = QUrl::fromPercentEncoding(written.toUtf8());
    // Tested after decoding, so %2E%2E is caught as well. Two dots in a row refuse the text even
    // inside a name, as in a..pdf.
    if (remoteKey.contains(QLatin1String("..")))
        return std::nullopt;
    // Repeated or trailing slashes leave empty parts, which do not count.
    const QStringList parts = remoteKey.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() != 3 || parts[0] != QLatin1String("sources") || !Uuid::parse(parts[1]))
        return std::nullopt;
    const QString &name = parts[2];
    bool onlyDots = true;
    for (const QChar c : name) {
        // ASCII only: the name becomes part of the service's upload key.
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.'))
            return std::nullopt;
        onlyDots = onlyDots && c == QLatin1Char('.');
    }
    // "." and ".." would name a folder of the service's upload route.
    if (name.isEmpty() || onlyDots)
        return std::nullopt;
    // Joined from the parts, not copied from the text: sources//ID/a.pdf?x=1 gives
    // sources/ID/a.pdf.
    return parts.join(QLatin1Char('/'));
}

namespace {

QString lastPart(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? QString() : parts.last();
}

// Whole user-perceived characters within `bytes` of UTF-8.
QString withinBytes(const QString &text, qsizetype bytes)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    // toNextBoundary answers -1 at the end of the text. If even the first character exceeds the
    // limit, the result is empty.
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        if (text.left(next).toUtf8().size() > bytes)
            break;
        end = next;
    }
    return text.left(end);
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
    candidate = leadingGraphemes(candidate, 200);
    if (candidate.toUtf8().size() <= 255)
        return candidate;
    // Cut the stem, not the extension, so the saved file still opens with its program.
    const qsizetype dot = candidate.lastIndexOf(QLatin1Char('.'));
    // A leading dot starts no extension, and one longer than 16 code units, dot included, is cut
    // like the rest of the name.
    const QString extension = dot > 0 && candidate.size() - dot <= 16 ? candidate.mid(dot) : QString();
    // With 196 three-byte characters and .pdf, 251 bytes are left for the stem: 83 characters make
    // 249 bytes, 253 with the extension.
    return withinBytes(candidate.left(candidate.size() - extension.size()), 255 - extension.toUtf8().size()) + extension;
}

QString keepLocalCopy(const QByteArray &bytes, const std::optional<QString> &name, const QString &link)
{
    // A fresh folder per call lets two originals with the same name stand side by side.
    const QString folder = Paths::supportFolder() + QStringLiteral("/ImportDownloads/") + Uuid::random().uuidString();
    if (!QDir().mkpath(folder))
        throw FileWriteError(folder, QStringLiteral("the folder could not be made"));
    const QString path = folder + QLatin1Char('/') + fileName(name, link);
    writeFileAtomically(path, bytes, 0600);
    return path;
}

bool isOriginalLink(const QString &text)
{
    return originalKey(text).has_value();
}

} // namespace ostrel::ImportOriginals
