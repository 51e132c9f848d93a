#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>

class QMimeData;
class QWidget;

namespace ostrel {

class VeskEditorCoordinator;

// Shared between a page that hosts an editor and that editor: drops on the page around the
// editor reach the editor attached now. It never keeps an editor alive.
class ImageDropProxy : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QPointer<VeskEditorCoordinator> coordinator;

    // True when the editor took the drop (also a duplicate of one it just handled).
    bool handleDrop(const QMimeData *mime);
    // Makes `host` (the page area around the editor) a drop target for images, PDFs, audio and
    // files, whose drops go to the attached editor.
    void watch(QWidget *host);
    // Whether a drag carries something the editor can take: an image, files, a web address, a
    // PDF or audio.
    static bool carriesMedia(const QMimeData *mime);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace ostrel
