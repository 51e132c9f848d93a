/*
 * Brings pictures and media files into the open note from drops, drags, file pickers and web
 * references. The entry points sort what they are given and end in insertLocalImage(),
 * insertLocalMedia() or insertImageReference(). The two local ones follow one order: store the
 * bytes, have the page insert a reference to the stored file, then queue the upload through
 * queueUploadAfterFlush(). A locked note stops before that last step, and a note whose desired
 * state forbids remote requests takes nothing in.
 */
#include "Ostrel/Editor/EditorPageView.h"
#include "Ostrel/Editor/EditorScript.h"
#include "Ostrel/Editor/VeskEditorCoordinator.h"
#include "OstrelKit/Media/ImageRefs.h"
#include "OstrelKit/Media/ImageStore.h"
#include "OstrelKit/Media/MediaStore.h"
#include "OstrelKit/Media/UploadHub.h"
#include "OstrelKit/Support/Log.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QMimeDatabase>
#include <QtCore/QRegularExpression>

namespace ostrel {

namespace {

// The extension alone decides and the file is never opened, which is why handleHostDrop() can also
// pass the path of a web address.
bool isImageFile(const QString &path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    return type.isValid() && type.name().startsWith(QLatin1String("image/"));
}

// nullopt means the file could not be opened. An empty file gives an empty array instead, which
// insertLocalMedia() turns away itself.
std::optional<QByteArray> readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

std::optional<MediaKind> mediaKindOf(const QString &path)
{
    return MediaKinds::fromFileExtension(QFileInfo(path).suffix());
}

} // namespace

void VeskEditorCoordinator::insertLocalImage(const QByteArray &data, bool hostDrop)
{
    if (m_desired && !m_desired->allowsRemoteRequests)
        return;
    if (!m_view)
        return;
    // Saving comes before the page call because the reference is built from the id the store
    // returns.
    const std::optional<ImageStore::Saved> saved = ImageStore::save(data);
    if (!saved)
        return;
    call(QStringLiteral("insertLocalImage"), {EditorScript::jsonString(ImageStore::scheme() + QStringLiteral("://") + saved->id),
                                               EditorScript::boolean(hostDrop)});
    if (m_desired && m_desired->isSecure) {
        qCInfo(Log::app()) << "VeskEditor: locked note — image kept local-only, no upload";
        return;
    }
    queueUploadAfterFlush(saved->id, saved->ext, std::nullopt, true, m_services.imageText, data);
}

void VeskEditorCoordinator::insertLocalMedia(const QByteArray &data, MediaKind kind, const QString &name, bool hostDrop)
{
    if (m_desired && !m_desired->allowsRemoteRequests)
        return;
    if (!m_view || data.isEmpty())
        return;
    const std::optional<QString> file = MediaStore::write(data, kind);
    if (!file)
        return;
    const QString shown = name.isEmpty() ? MediaKinds::rawValue(kind) : name;
    call(QStringLiteral("insertLocalMedia"), {EditorScript::jsonString(MediaStore::scheme() + QStringLiteral("://") + *file),
                                               EditorScript::jsonString(shown), EditorScript::boolean(hostDrop)});
    if (m_desired && m_desired->isSecure) {
        qCInfo(Log::app()) << "VeskEditor: locked note — media kept local-only, no upload, no text extraction";
        return;
    }
    // A stored name such as "abc.pdf" gives stem "abc" and extension "pdf"; a name without a dot
    // takes the extension of its kind.
    const QStringList pieces = file->split(QLatin1Char('.'), Qt::SkipEmptyParts);
    const QString stem = pieces.value(0);
    const QString ext = pieces.size() > 1 ? pieces.last() : MediaKinds::fileExtension(kind);
    if (kind == MediaKind::pdf)
        queueUploadAfterFlush(stem, ext, kind, true, m_services.pdfText, data);
    else
        queueUploadAfterFlush(stem, ext, kind, false);
}

// Starts a coroutine and does not wait for it: flush the page, enqueue the upload, then produce
// the text and hand it over.
void VeskEditorCoordinator::queueUploadAfterFlush(QString id, QString ext, std::optional<MediaKind> media, bool needsText,
                                                  TextProducer producer, QByteArray data)
{
    if (!m_services.uploads)
        return;
    // Fixed now: the document the file went into, whatever the page shows once the flush is back.
    const server::SaveKind kind = m_saveKind;
    const QString document = m_contentDocID;
    const std::function<UploadHub *()> uploads = m_services.uploads;
    QPointer<VeskEditorCoordinator> self(this);
    // The lambda captures nothing and takes its values as parameters: those are copied into the
    // coroutine frame, while captures would die with this temporary lambda once the coroutine is
    // suspended.
    [](QPointer<VeskEditorCoordinator> self, std::function<UploadHub *()> uploads, QString id, QString ext, server::SaveKind kind,
       QString document, std::optional<MediaKind> media, bool needsText, TextProducer producer, QByteArray data) -> QCoro::Task<> {
        // Queued after the page's insertion, so its answer holds the new reference.
        if (self)
            co_await self->flushForHost();
        // The hub is asked for anew after each wait and may be null by then. The upload is queued
        // even when the editor is already gone.
        if (UploadHub *hub = uploads())
            hub->enqueue(id, ext, kind, document, media, needsText);
        if (!producer)
            co_return;
        // Off the main thread inside the producer; the text is handed over on the main thread.
        QString text;
        try {
            text = co_await producer(data);
        } catch (...) {
            // A failed extraction still hands the hub an empty text for this id.
            text.clear();
        }
        if (UploadHub *hub = uploads())
            hub->setText(text, id);
    }(self, uploads, std::move(id), std::move(ext), kind, document, media, needsText, std::move(producer), std::move(data));
}

void VeskEditorCoordinator::embedMediaFile(const QString &path, std::optional<MediaKind> kind, bool hostDrop)
{
    const QString name = QFileInfo(path).fileName();
    if (!kind)
        kind = mediaKindOf(path);
    if (!kind) {
        qCCritical(Log::app()) << "dropped file is not a kind we embed:" << name;
        return;
    }
    const std::optional<QByteArray> bytes = readWholeFile(path);
    if (!bytes) {
        qCCritical(Log::app()) << "dropped file could not be read:" << name;
        return;
    }
    insertLocalMedia(*bytes, *kind, name, hostDrop);
}

// Takes one picture per item: a readable image file first, otherwise the item's own bytes in the
// order PNG, TIFF, JPEG. An image file that cannot be read falls through to those bytes.
void VeskEditorCoordinator::insertImages(const EditorDropContents &board, bool hostDrop)
{
    std::vector<QByteArray> images;
    for (const EditorDropItem &item : board.items) {
        if (item.fileURL && isImageFile(item.fileURL->toLocalFile())) {
            if (auto bytes = readWholeFile(item.fileURL->toLocalFile())) {
                images.push_back(*bytes);
                continue;
            }
        }
        for (const QString &type : {QStringLiteral("image/png"), QStringLiteral("image/tiff"), QStringLiteral("image/jpeg")}) {
            if (item.data.contains(type)) {
                images.push_back(item.data.value(type));
                break;
            }
        }
    }
    for (const QByteArray &image : images)
        insertLocalImage(image, hostDrop);
}

// The result counts the files whose kind matched, not those embedded: one that cannot be read is
// logged by embedMediaFile() and still counts.
int VeskEditorCoordinator::insertMedia(const EditorDropContents &board, bool hostDrop)
{
    int count = 0;
    for (const EditorDropItem &item : board.items) {
        if (!item.fileURL || !mediaKindOf(item.fileURL->toLocalFile()))
            continue;
        ++count;
        embedMediaFile(item.fileURL->toLocalFile(), std::nullopt, hostDrop);
    }
    // This desktop has no file promises: a drag hands over finished files only.
    if (count == 0)
        qCCritical(Log::app()) << "media drop matched no file URL we embed; pasteboard types:" << board.typesText();
    return count;
}

bool VeskEditorCoordinator::handleMediaDrag(const EditorDropContents &board, QPointF point)
{
    const bool media = std::any_of(board.items.begin(), board.items.end(),
                                   [](const EditorDropItem &item) { return item.fileURL && mediaKindOf(item.fileURL->toLocalFile()); });
    if (!media)
        return false;
    // The caret is moved before the insertion calls go out, so the files land at the drop point.
    if (m_view)
        call(QStringLiteral("caretAtPoint"), {EditorScript::number(point.x()), EditorScript::number(point.y())});
    insertMedia(board, false);
    return true;
}

void VeskEditorCoordinator::pickImages()
{
    if (m_desired && !m_desired->allowsRemoteRequests)
        return;
    if (!m_services.chooseFiles)
        return;
    // The chooser may answer after this editor is gone, so the callback holds a QPointer and tests
    // it before each file.
    QPointer<VeskEditorCoordinator> self(this);
    m_services.chooseFiles(QStringLiteral("image"), [self](QStringList paths) {
        for (const QString &path : paths) {
            if (!self)
                return;
            if (auto bytes = readWholeFile(path))
                self->insertLocalImage(*bytes, false);
        }
    });
}

void VeskEditorCoordinator::pickMedia(bool audio)
{
    if (m_desired && !m_desired->allowsRemoteRequests)
        return;
    if (!m_services.chooseFiles)
        return;
    QPointer<VeskEditorCoordinator> self(this);
    m_services.chooseFiles(audio ? QStringLiteral("audio") : QStringLiteral("pdf"), [self](QStringList paths) {
        for (const QString &path : paths) {
            if (!self)
                return;
            // Each file is judged by its extension again, so the audio flag steers the chooser and
            // not what is accepted.
            self->embedMediaFile(path, std::nullopt, false);
        }
    });
}

void VeskEditorCoordinator::insertImageReference(const QString &address)
{
    if (m_desired && !m_desired->allowsRemoteRequests)
        return;
    if (!m_view)
        return;
    const QString reference = ImageRefs::rewriteToRemoteScheme(address);
    // A locked note takes app-scheme references and refuses other addresses. The test runs on the
    // rewritten reference, so an address that the rewrite turns into an app scheme gets through.
    if (!m_desired || !m_desired->isSecure || MediaRefs::isAppSchemeURL(reference)) {
        call(QStringLiteral("insertLocalImage"), {EditorScript::jsonString(reference), EditorScript::boolean(true)});
        return;
    }
    qCInfo(Log::app()) << "VeskEditor: locked note — third-party image reference refused";
}

// False leaves the drop to the editor. True means it is dealt with here, even if it was a repeat
// or held nothing usable.
bool VeskEditorCoordinator::handleHostDrop(const EditorDropContents &board)
{
    auto acceptable = [](const EditorDropItem &item) {
        return item.fileURL || item.webURL || !item.data.isEmpty() || !item.media.isEmpty();
    };
    if (std::none_of(board.items.begin(), board.items.end(), acceptable)) {
        qCCritical(Log::app()) << "drop carries no type this road handles; left to the editor";
        return false;
    }
    if (!acceptDropNow())
        return true;   // the page reported the same drop a moment ago
    // One road per item: its PDF or audio bytes (unless it is a file), its picture, its file,
    // its web address.
    for (const EditorDropItem &item : board.items) {
        // The first matching branch takes the item. With both picture bytes and a file URL the
        // bytes win, the reverse of insertImages(). A PDF with a file URL and no picture bytes is
        // read from its path further down.
        if (!item.media.isEmpty() && !item.fileURL) {
            const auto first = item.media.constBegin();
            // A web path ending in "/docs/report.pdf" gives the name "report.pdf". Without a web
            // address the name stays empty and insertLocalMedia() shows the kind's raw value.
            const QString name = item.webURL ? QFileInfo(item.webURL->path()).fileName() : QString();
            insertLocalMedia(first.value(), *EditorDropContents::mediaKindOfType(first.key()), name, true);
        } else if (!item.data.isEmpty()) {
            for (const QString &type : {QStringLiteral("image/png"), QStringLiteral("image/tiff"), QStringLiteral("image/jpeg")}) {
                if (item.data.contains(type)) {
                    insertLocalImage(item.data.value(type), true);
                    break;
                }
            }
        } else if (item.fileURL) {
            const QString path = item.fileURL->toLocalFile();
            if (mediaKindOf(path)) {
                embedMediaFile(path, std::nullopt, true);
            } else if (isImageFile(path)) {
                if (auto bytes = readWholeFile(path))
                    insertLocalImage(*bytes, true);
            }
        } else if (item.webURL) {
            const QUrl url = *item.webURL;
            if (!url.scheme().startsWith(QLatin1String("http")))
                continue;
            // An upload address is accepted without an image extension in its path. Others need
            // one, so a link to an ordinary page inserts nothing.
            if (isImageFile(url.path()) || url.toString().contains(QLatin1String("/api/uploads/")))
                insertImageReference(url.toString(QUrl::FullyEncoded));
        }
    }
    return true;
}

} // namespace ostrel
