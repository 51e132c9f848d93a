#include "Ostrel/Editor/ImageDropProxy.h"

#include "Ostrel/Editor/EditorPageView.h"
#include "Ostrel/Editor/VeskEditorCoordinator.h"
#include "OstrelKit/Support/Log.h"

namespace ostrel {

bool ImageDropProxy::handleDrop(const QMimeData *mime)
{
    if (!coordinator) {
        qCCritical(Log::app()) << "drop arrived with no editor coordinator attached; nothing inserted";
        return false;
    }
    return coordinator->handleHostDrop(EditorDropContents::from(mime));
}

} // namespace ostrel

#include "moc_ImageDropProxy.cpp"
