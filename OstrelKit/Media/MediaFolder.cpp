/*
 * Turns names that come from outside into files of one folder, and says which media types may be
 * served. A name passes through three stages: percent-decoding, a check of its characters, and a
 * comparison of resolved paths on disk. Reading goes through all the checks except the decoding,
 * which callers do beforehand.
 */
#include "OstrelKit/Media/MediaFolder.h"

#include "OstrelKit/Base/Paths.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeDatabase>

namespace ostrel::MediaFolder {

QString ensure(const QString &folder)
{
    Paths::ensurePrivateFolder(folder);
    return folder;
}

QString Setting::get()
{
    std::lock_guard guard(m_lock);
    // The first call fixes the path, which then stays until set replaces it. The lock covers the
    // lazy step, so two threads cannot both fill it in.
    if (!m_folder)
        m_folder = QDir(Paths::supportFolder()).filePath(m_defaultName);
    return *m_folder;
}

void Setting::set(const QString &folder)
{
    std::lock_guard guard(m_lock);
    m_folder = folder;
}

QString fullyDecoded(QString text)
{
    // "%252e" becomes "%2e" and then "." in two rounds. The limit of four bounds the work, so
    // deeper nesting can leave a "%" behind, which decodedHost then refuses.
    for (int round = 0; round < 4 && text.contains(QLatin1Char('%')); ++round) {
        const QString next = QUrl::fromPercentEncoding(text.toUtf8());
        if (next == text)
            break;
        text = next;
    }
    return text;
}

std::optional<QString> decodedHost(const QUrl &url)
{
    const QString text = fullyDecoded(url.host(QUrl::FullyDecoded));
    if (text.isEmpty() || text.contains(QLatin1Char('%')))
        return std::nullopt;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return std::nullopt;
    }
    return text;
}

bool isPlainFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        const ushort u = c.unicode();
        // The lower bound also refuses the space.
        if (u <= 0x20 || u >= 0x7f || c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return false;
    }
    return true;
}

std::optional<QString> containedFile(const QString &folder, const QString &name)
{
    if (!isPlainFileName(name))
        return std::nullopt;
    // A canonical path is empty when the folder does not exist, and without this check the prefix
    // below would be just "/".
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return std::nullopt;
    const QFileInfo info(QDir(folder).filePath(name));
    const QString resolved = info.canonicalFilePath();
    // The added slash keeps a sibling out: with the root "/a/media", the path "/a/media-old/x"
    // does not pass.
    if (resolved.isEmpty() || !resolved.startsWith(root + QLatin1Char('/')) || !QFileInfo(resolved).isFile())
        return std::nullopt;
    return resolved;
}

bool readContained(const QString &folder, const QString &name, QByteArray &out)
{
    const std::optional<QString> path = containedFile(folder, name);
    if (!path)
        return false;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    out = file.readAll();
    // A read error part way returns false although out has already been overwritten.
    return file.error() == QFileDevice::NoError;
}

QString mimeTypeForFileName(const QString &name, const QString &fallback)
{
    static const QMimeDatabase database;
    // Matching by extension alone never opens the file, so it need not exist.
    const QMimeType type = database.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return fallback;
    return type.name();
}

bool isServableMediaType(const QString &mime)
{
    // Parameters are cut and case is folded before judging: "Audio/MP4; codecs=x" is judged as
    // "audio/mp4". Each prefix is six characters long, so a bare "audio/" fails the size test.
    const QString type = mime.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    if (type == QLatin1String("application/pdf"))
        return true;
    if (type.startsWith(QLatin1String("audio/")) || type.startsWith(QLatin1String("video/")))
        return type.size() > 6 && !type.contains(QLatin1Char(' '));
    if (type.startsWith(QLatin1String("image/")))
        return type.size() > 6 && !type.contains(QLatin1String("svg")) && !type.contains(QLatin1Char(' '));
    return false;
}

} // namespace ostrel::MediaFolder
