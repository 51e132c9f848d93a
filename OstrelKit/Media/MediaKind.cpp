/*
 * Maps each attachment kind to the strings used for storing, uploading and linking it, and maps
 * raw values and file extensions back to a kind. The two-way choices treat whatever is not a PDF
 * as audio, so a third kind needs a change in each of them as well as in the list of kinds.
 */
#include "OstrelKit/Media/MediaKind.h"

namespace ostrel::MediaKinds {

const std::vector<MediaKind> &all()
{
    static const std::vector<MediaKind> kinds{MediaKind::pdf, MediaKind::audio};
    return kinds;
}

QString rawValue(MediaKind kind)
{
    return kind == MediaKind::pdf ? QStringLiteral("pdf") : QStringLiteral("audio");
}

std::optional<MediaKind> fromRawValue(const QString &raw)
{
    if (raw == QLatin1String("pdf"))
        return MediaKind::pdf;
    if (raw == QLatin1String("audio"))
        return MediaKind::audio;
    return std::nullopt;
}

// The way back through fileExtension is not exact: "MP3" gives audio, and audio gives "m4a".
std::optional<MediaKind> fromFileExtension(const QString &extension)
{
    const QString ext = extension.toLower();
    if (ext == QLatin1String("pdf"))
        return MediaKind::pdf;
    static const QStringList audio{QStringLiteral("m4a"), QStringLiteral("mp3"), QStringLiteral("wav"),
                                   QStringLiteral("aac"), QStringLiteral("flac"), QStringLiteral("ogg"),
                                   QStringLiteral("mp4")};
    if (audio.contains(ext))
        return MediaKind::audio;
    return std::nullopt;
}

QString fileExtension(MediaKind kind)
{
    return kind == MediaKind::pdf ? QStringLiteral("pdf") : QStringLiteral("m4a");
}

QString uploadKind(MediaKind kind)
{
    return kind == MediaKind::pdf ? QStringLiteral("document") : QStringLiteral("audio");
}

// MediaAttachments recognises attachments by these titles, so both must change together.
QString linkTitle(MediaKind kind)
{
    return QStringLiteral("ostrel:") + rawValue(kind);
}

bool extractsText(MediaKind kind)
{
    return kind == MediaKind::pdf;
}

} // namespace ostrel::MediaKinds
