/*
 * Waits for the page's own copy to reach the clipboard, loads the images it refers to one after
 * another, and then replaces the clipboard content with a self-contained version. Each await is a
 * point where the user may copy something else, a newer completion may start or the object may go
 * away, so the checks are repeated after it and the work ends silently if one fails. The new
 * content is built by item(), which depends on markers and images sharing their indexes.
 */
#include "Ostrel/Editor/EditorCopyCompletion.h"

#include "Ostrel/Design/MediaPreviewModel.h"
#include "OstrelKit/Media/MediaAccess.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QBuffer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace ostrel {

namespace {

QByteArray pngOf(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // An empty result makes item() treat the image as one that could not be loaded.
    if (!image.save(&buffer, "PNG"))
        return {};
    return png;
}

QString escapedAttribute(QString text)
{
    // The ampersand has to go first, or the ones introduced by the later replacements would be
    // escaped again.
    text.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    text.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    text.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return text;
}

// The attribute the page writes into its own copy.
QString copyMark(const QString &token)
{
    return QStringLiteral("data-ostrel-copy=\"") + token + QLatin1Char('"');
}

} // namespace

EditorCopyCompletion::EditorCopyCompletion(QClipboard *clipboard, QObject *parent)
    : QObject(parent), m_clipboard(clipboard ? clipboard : QGuiApplication::clipboard()), m_request(QUuid::createUuid())
{
    connect(m_clipboard, &QClipboard::dataChanged, this, [this] { ++m_changes; });
}

QCoro::Task<std::optional<QImage>> EditorCopyCompletion::resolve(QString source, bool allowRemote)
{
    // The sources the media preview reads: stored and pasted images, data: URLs, and uploads
    // (the cache first, then the service when remote requests are allowed).
    std::optional<MediaPreviewContent> content = co_await MediaPreviewModel::resolve(source, allowRemote);
    if (content && std::holds_alternative<PreviewImage>(*content))
        co_return std::get<PreviewImage>(*content).image;
    co_return std::nullopt;
}

QCoro::Task<> EditorCopyCompletion::completeCopy(EditorCopyPayload payload, bool allowRemote)
{
    // Returning before m_request is set means a payload without images, or with unpaired markers,
    // does not displace a completion under way.
    if (payload.images.isEmpty() || payload.images.size() != payload.markers.size())
        co_return;
    const QUuid request = QUuid::createUuid();
    m_request = request;
    const MediaAccess access = MediaAccess::current();
    QPointer<EditorCopyCompletion> self(this);
    // The latest completion to store its id in m_request wins; an earlier one sees a different id
    // at its next check and gives up.
    auto stillOurs = [&] { return self && self->m_request == request && access.isCurrent(); };

    if (payload.clipboardToken) {
        const QString mark = copyMark(*payload.clipboardToken);
        QElapsedTimer clock;
        clock.start();
        while (true) {
            // The clipboard is looked at before the deadline, so a copy that has already landed
            // needs no wait; otherwise it is polled about every 5 ms for up to kWaitMilliseconds.
            const QMimeData *now = m_clipboard->mimeData();
            if (now && now->html().contains(mark))
                break;
            if (!stillOurs() || clock.elapsed() >= kWaitMilliseconds)
                co_return;
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(5);
            co_await timer;
            if (!self)
                co_return;
        }
    }
    // Taken only after the page's copy has been seen, so that copy's own change is not counted as
    // someone else's.
    const quint64 baseline = m_changes;
    std::vector<std::optional<QImage>> images;
    for (const QString &source : payload.images) {
        std::optional<QImage> image;
        try {
            image = co_await resolveImage(source, allowRemote);
        } catch (...) {
            image.reset();
        }
        // A failed image still takes its place in the list, so images[i] keeps belonging to
        // markers[i].
        images.push_back(image);
        // stillOurs() must come first: it tests self, and m_changes may be read only while the
        // object exists.
        if (!stillOurs() || m_changes != baseline)
            co_return;
    }
    std::unique_ptr<QMimeData> data = item(payload, images);
    if (!stillOurs() || m_changes != baseline)
        co_return;
    // The clipboard takes ownership of the data.
    m_clipboard->setMimeData(data.release());
}

std::unique_ptr<QMimeData> EditorCopyCompletion::item(const EditorCopyPayload &payload, const std::vector<std::optional<QImage>> &images)
{
    auto data = std::make_unique<QMimeData>();
    QString html = payload.html;
    for (int i = 0; i < payload.markers.size(); ++i) {
        const QString &marker = payload.markers[i];
        // Qt's replace of the empty text inserts at every position; an empty marker names no image.
        if (marker.isEmpty())
            continue;
        const std::optional<QImage> image = i < static_cast<int>(images.size()) ? images[i] : std::nullopt;
        const QByteArray png = image ? pngOf(*image) : QByteArray();
        // An image that is missing or cannot be encoded gets its original source back in place of
        // the marker, so no marker with a source is left in the HTML. Base64 text needs no
        // escaping, but a source does.
        if (!png.isEmpty()) {
            html.replace(marker, QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()));
            if (payload.imageOnly) {
                data->setData(QStringLiteral("image/png"), png);
                data->setImageData(*image);
            }
        } else if (i < payload.images.size()) {
            html.replace(marker, escapedAttribute(payload.images[i]));
        }
    }
    data->setHtml(html);
    data->setText(payload.text);
    return data;
}

} // namespace ostrel

#include "moc_EditorCopyCompletion.cpp"
