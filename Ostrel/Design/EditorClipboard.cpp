#include "Ostrel/Design/EditorClipboard.h"

#include "Ostrel/Design/MediaPreviewModel.h"
#include "OstrelKit/Media/MediaAccess.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace ostrel {

SystemPasteboard::SystemPasteboard()
{
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { ++m_changes; });
}

std::optional<QString> SystemPasteboard::html() const
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasHtml())
        return std::nullopt;
    return data->html();
}

void SystemPasteboard::write(QMimeData *item)
{
    QGuiApplication::clipboard()->clear();
    QGuiApplication::clipboard()->setMimeData(item);
}

EditorClipboard::EditorClipboard(QObject *parent) : QObject(parent)
{
    resolveImage = [](QString src, bool allowNetwork) -> QCoro::Task<std::optional<QImage>> {
        std::optional<MediaPreviewContent> content = co_await MediaPreviewModel::resolve(src, allowNetwork);
        if (content && std::holds_alternative<PreviewImage>(*content))
            co_return std::get<PreviewImage>(*content).image;
        co_return std::nullopt;
    };
    makePasteboardItem = &EditorClipboard::defaultItem;
}

QMimeData *EditorClipboard::defaultItem(const EditorClipboardPayload &payload, const std::vector<std::optional<QImage>> &images)
{
    auto *item = new QMimeData;
    item->setHtml(payload.richTextHTML.isEmpty() ? payload.html : payload.richTextHTML);
    item->setText(payload.text);
    for (const std::optional<QImage> &image : images) {
        if (image) {
            item->setImageData(*image);
            break;
        }
    }
    return item;
}

QCoro::Task<> EditorClipboard::completeCopy(EditorClipboardPayload payload, EditorPasteboard &pasteboard, bool allowNetwork)
{
    if (payload.images.isEmpty() || payload.images.size() != payload.markers)
        co_return;
    const QUuid run = QUuid::createUuid();
    request = run;
    const MediaAccess access = MediaAccess::current();
    QPointer<EditorClipboard> self(this);
    auto current = [&] { return self && self->request == run && access.isCurrent(); };

    if (payload.clipboardToken) {
        // The page writes its own copy first; wait for it, tagged with the token.
        const QString marker = QStringLiteral("data-ostrel-copy=\"") + *payload.clipboardToken + QLatin1Char('"');
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            const std::optional<QString> html = pasteboard.html();
            if (html && html->contains(marker))
                break;
            if (!current() || waited.elapsed() >= kWaitForPageMs)
                co_return;
            co_await QCoro::sleepFor(std::chrono::milliseconds(kLookIntervalMs));
        }
    }
    const qint64 count = pasteboard.changeCount();
    auto untouched = [&] { return current() && pasteboard.changeCount() == count; };
    std::vector<std::optional<QImage>> images;
    // One after the other, never in parallel.
    for (const QString &src : payload.images) {
        images.push_back(co_await resolveImage(src, allowNetwork));
        if (!untouched())
            co_return;
    }
    QMimeData *item = makePasteboardItem(payload, images);
    if (!untouched()) {
        delete item;
        co_return;
    }
    pasteboard.write(item);
}

} // namespace ostrel
