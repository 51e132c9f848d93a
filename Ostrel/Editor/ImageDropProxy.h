#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>

class QMimeData;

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
};

} // namespace ostrel
