/*
 * Turns an attachment's source string into an image, PDF or audio content and holds the state of
 * the preview on show. open() takes a new token, announces a loading state and starts load(),
 * which awaits resolve() and publishes the result only while its token and its access snapshot are
 * both still current. resolve() chooses the lookup by URL scheme, and makeContent() with the small
 * decoders turns bytes into content. An empty optional stands for failure all the way up, until
 * load() turns it into the failed state.
 */
#include "Ostrel/Design/MediaPreviewModel.h"

#include "Ostrel/Design/MediaModule.h"
#include "OstrelKit/Base/HttpTransfer.h"
#include "OstrelKit/Media/ImageRefs.h"
#include "OstrelKit/Media/ImageStore.h"
#include "OstrelKit/Media/MediaAccess.h"
#include "OstrelKit/Media/MediaStore.h"
#include "OstrelKit/Media/RemoteImageCache.h"
#include "OstrelKit/Server/ServerClient.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QSaveFile>
#include <QtCore/QUuid>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>

namespace ostrel {

namespace {

std::optional<MediaPreviewContent> imageFrom(const QByteArray &bytes)
{
    QImage image = QImage::fromData(bytes);
    if (image.isNull())
        return std::nullopt;
    return PreviewImage{std::move(image)};
}

std::optional<MediaPreviewContent> pdfFrom(const QByteArray &bytes)
{
    const MediaModule::Functions *module = MediaModule::functions();
    // A missing module and bytes that are no PDF end the same way, as an empty result.
    std::optional<PreviewPdf> pdf = module ? module->loadPdf(bytes) : std::nullopt;
    if (!pdf)
        return std::nullopt;
    return std::move(*pdf);
}

QCoro::Task<std::optional<QByteArray>> serviceFetchUpload(QString key)
{
    // The client lives in the coroutine frame, so it outlasts the awaited request. Exceptions
    // derived from std::exception become an empty result, which resolve() handles like any other
    // missing data.
    try {
        const ServerClient client;
        ServerClient::FetchedUpload fetched = co_await client.fetchUpload(key);
        co_return fetched.data;
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QByteArray>> plainWebFetch(QUrl url)
{
    try {
        HttpTransfer transfer;
        TransferRequest request;
        request.url = url;
        // No credentials go with it, so a redirect to a content host is fine.
        request.followCrossOriginRedirects = true;
        // Any note (synced, shared, imported) can name a picture on the web that never ends.
        request.maxBodyBytes = MediaPreviewModel::kMaxWebPictureBytes;
        TransferReply reply = co_await transfer.send(std::move(request));
        co_return reply.body;
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

} // namespace

MediaPreviewModel::MediaPreviewModel(QObject *parent) : QObject(parent) {}

MediaPreviewModel::~MediaPreviewModel()
{
    removeEscapeMonitor();
}

MediaPreviewModel &MediaPreviewModel::shared()
{
    // Allocated once and not deleted here, so no destructor runs for it during static teardown,
    // when the application object may already be gone.
    static MediaPreviewModel *model = new MediaPreviewModel;
    return *model;
}

MediaPreviewModel::Network &MediaPreviewModel::network()
{
    // Handed out by reference: assigning to its members changes what later resolve() calls use.
    static Network network{serviceFetchUpload, plainWebFetch};
    return network;
}

bool MediaPreviewModel::isFetchableWebURL(const QUrl &url)
{
    return HttpTransfer::isAllowedUrl(url);
}

void MediaPreviewModel::open(const QString &src, const QString &name)
{
    // Opening the source already on show does nothing, even after a failure. That is why retry()
    // has to clear m_shownSrc first.
    if (m_presented && m_shownSrc == src)
        return;
    m_shownSrc = src;
    installEscapeMonitor();
    // Each open takes a fresh token, which outdates loads still running. If A opens with token 1
    // and B with token 2, A's late result finds m_token at 2 and is dropped.
    const qint64 token = ++m_token;
    m_presented = true;
    m_content.reset();
    m_name = name;
    m_failed = false;
    m_loading = true;
    emit changed();
    load(token, src);
}

QCoro::Task<> MediaPreviewModel::load(qint64 token, QString src)
{
    // The coroutine runs straight away up to its first co_await, so this snapshot belongs to the
    // moment of open(), not to the later turn.
    const MediaAccess access = MediaAccess::current();
    QPointer<MediaPreviewModel> self(this);
    // Started from open(): the first look happens on the next turn, as a detached task would.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    // The model can be destroyed while the coroutine is suspended, so self is tested before
    // m_token is read through it. The check is repeated after each co_await, since anything may
    // have changed in between.
    auto stillCurrent = [&] { return self && self->m_token == token && access.isCurrent(); };
    if (!stillCurrent())
        co_return;
    std::optional<MediaPreviewContent> result = co_await resolve(src, true);
    if (!stillCurrent())
        co_return;
    m_content = std::move(result);
    m_failed = !m_content.has_value();
    m_loading = false;
    emit changed();
}

void MediaPreviewModel::retry()
{
    if (!m_shownSrc)
        return;
    // Copies are needed because open() takes references: src would otherwise refer to the string
    // that the reset below destroys.
    const QString src = *m_shownSrc;
    const QString name = m_name;
    m_shownSrc.reset();
    open(src, name);
}

void MediaPreviewModel::dismiss()
{
    // Outdates a load in flight, so it cannot fill in content after the preview has closed.
    ++m_token;
    removeEscapeMonitor();
    m_shownSrc.reset();
    m_presented = false;
    m_content.reset();
    m_name.clear();
    m_loading = false;
    m_failed = false;
    emit changed();
}

void MediaPreviewModel::installEscapeMonitor()
{
    // open() can run again while a preview is up; the flag keeps this to one installation, which
    // dismiss() undoes.
    if (m_escapeMonitor || !qApp)
        return;
    qApp->installEventFilter(this);
    m_escapeMonitor = true;
}

void MediaPreviewModel::removeEscapeMonitor()
{
    if (m_escapeMonitor && qApp)
        qApp->removeEventFilter(this);
    m_escapeMonitor = false;
}

bool MediaPreviewModel::eventFilter(QObject *watched, QEvent *event)
{
    Q_UNUSED(watched);
    // As a filter on the application this sees the key before the focused widget does. Returning
    // true consumes Escape, so nothing underneath also reacts to it.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && m_presented) {
        dismiss();
        return true;
    }
    return false;
}

std::optional<MediaPreviewContent> MediaPreviewModel::makeContent(const QByteArray &bytes, std::optional<MediaKind> kind,
                                                                  const QString &nameHint)
{
    if (!kind)
        return imageFrom(bytes);
    if (*kind == MediaKind::pdf)
        return pdfFrom(bytes);
    // Only the last component is used: "notes/7/voice.m4a" becomes "ostrel-audio-voice.m4a". A
    // hint that is empty or only slashes leaves no parts and gets a random name ending in ".m4a".
    const QStringList parts = nameHint.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString fileName = parts.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces).toLower() + QStringLiteral(".m4a")
                                             : parts.last();
    const QString folder = MediaAccess::previewsDirectory();
    if (!QDir().mkpath(folder))
        return std::nullopt;
    // The prefix keeps every name, ".." included, a plain file inside the folder.
    const QString path = QDir(folder).filePath(QStringLiteral("ostrel-audio-") + fileName);
    if (!QFileInfo::exists(path)) {
        // QSaveFile puts the file at its path only on commit, so the exists check above does not
        // mistake an interrupted write for a finished copy.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            return std::nullopt;
    }
    return PreviewAudio{path};
}

QCoro::Task<std::optional<MediaPreviewContent>> MediaPreviewModel::resolve(QString src, bool allowNetwork)
{
    // Taken before any network wait and checked after it, so bytes fetched under one access state
    // are neither cached nor returned under another.
    const MediaAccess access = MediaAccess::current();
    const QUrl url(src);
    if (!url.isValid())
        co_return std::nullopt;
    const std::optional<MediaKind> kind = MediaRefs::kind(src);
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty())
        co_return std::nullopt;

    if (scheme == ImageStore::scheme()) {
        const QString id = url.host();
        if (id.isEmpty() || !ImageStore::isImageID(id))
            co_return std::nullopt;
        const std::optional<ImageStore::Image> stored = ImageStore::load(id);
        if (!stored)
            co_return std::nullopt;
        co_return imageFrom(stored->data);
    }
    if (scheme == MediaStore::scheme()) {
        const std::optional<QString> key = MediaRefs::localName(src);
        if (!key)
            co_return std::nullopt;
        const std::optional<MediaStore::File> file = MediaStore::read(*key);
        if (!file)
            co_return std::nullopt;
        // A source without a kind is treated as an image. Audio plays from the stored file itself,
        // with no copy in the previews folder, and what remains is a PDF.
        if (!kind)
            co_return imageFrom(file->data);
        if (*kind == MediaKind::audio)
            co_return PreviewAudio{MediaStore::fileURL(*key)};
        co_return pdfFrom(file->data);
    }
    if (scheme == ImageRefs::remoteScheme()) {
        const std::optional<QString> key = ImageRefs::remoteKey(url);
        if (!key)
            co_return std::nullopt;
        const RemoteImageCache cache = RemoteImageCache::standard();
        // The cache is asked before allowNetwork is looked at, so a cached upload still opens when
        // fetching is not allowed.
        if (std::optional<RemoteImageCache::Entry> cached = cache.read(*key))
            co_return makeContent(cached->data, kind, *key);
        if (!allowNetwork)
            co_return std::nullopt;
        const std::optional<QByteArray> bytes = co_await network().fetchUpload(*key);
        if (!bytes || !access.isCurrent())
            co_return std::nullopt;
        // No kind means an image, and only those go into the image cache; fetched PDFs and audio
        // are not stored there.
        if (!kind)
            cache.store(*key, *bytes);
        co_return makeContent(*bytes, kind, *key);
    }
    if (scheme == QLatin1String("data")) {
        // For "data:image/png;base64,AAAA" the comma is at index 21; the 21 characters before it
        // must contain ";base64", and the payload starts at 22. Data URLs in percent-encoded form
        // are turned down.
        const qsizetype comma = src.indexOf(QLatin1Char(','));
        if (comma < 0 || !src.left(comma).contains(QLatin1String(";base64")))
            co_return std::nullopt;
        // With this option a stray character fails the whole decode instead of being skipped, so
        // damaged data does not reach the image decoder.
        const auto decoded = QByteArray::fromBase64Encoding(src.mid(comma + 1).toLatin1(),
                                                             QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            co_return std::nullopt;
        co_return imageFrom(*decoded);
    }
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (!allowNetwork || !isFetchableWebURL(url))
            co_return std::nullopt;
        const std::optional<QByteArray> body = co_await network().fetchWeb(url);
        if (!body || !access.isCurrent())
            co_return std::nullopt;
        // A web picture is decoded directly and not cached, so each opening fetches it again.
        co_return imageFrom(*body);
    }
    co_return std::nullopt;
}

} // namespace ostrel

#include "moc_MediaPreviewModel.cpp"
