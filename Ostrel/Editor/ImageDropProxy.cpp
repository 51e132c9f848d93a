/*
 * Routes drags and drops on the page around an editor to the editor attached at that moment.
 * watch() installs the proxy as an event filter on the host widget; the filter accepts drags by
 * their formats and hands the drop itself to the coordinator, which has the last word.
 */
#include "Ostrel/Editor/ImageDropProxy.h"

#include "Ostrel/Editor/EditorPageView.h"
#include "Ostrel/Editor/VeskEditorCoordinator.h"
#include "OstrelKit/Support/Log.h"

#include <QtCore/QMimeData>
#include <algorithm>
#include <QtGui/QDropEvent>
#include <QtWidgets/QWidget>

namespace ostrel {

bool ImageDropProxy::handleDrop(const QMimeData *mime)
{
    // The QPointer turns null once the coordinator is destroyed, so a drop between two editors
    // ends here.
    if (!coordinator) {
        qCCritical(Log::app()) << "drop arrived with no editor coordinator attached; nothing inserted";
        return false;
    }
    return coordinator->handleHostDrop(EditorDropContents::from(mime));
}

void ImageDropProxy::watch(QWidget *host)
{
    host->setAcceptDrops(true);
    host->installEventFilter(this);
}

bool ImageDropProxy::carriesMedia(const QMimeData *mime)
{
    if (!mime)
        return false;
    // Any URL counts, a web address as well as a local file. The format names are searched only
    // when neither an image nor a URL is announced.
    if (mime->hasImage() || mime->hasUrls())
        return true;
    const QStringList formats = mime->formats();
    return std::any_of(formats.begin(), formats.end(), [](const QString &f) {
        return f.startsWith(QLatin1String("image/")) || f.startsWith(QLatin1String("audio/")) || f == QLatin1String("application/pdf");
    });
}

bool ImageDropProxy::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        // Returning false lets the host widget handle the event itself, as does a drop the editor
        // refuses below.
        if (!carriesMedia(drag->mimeData()))
            return false;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (!handleDrop(drop->mimeData()))
            return false;
        drop->acceptProposedAction();
        return true;
    }
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ostrel

#include "moc_ImageDropProxy.cpp"
