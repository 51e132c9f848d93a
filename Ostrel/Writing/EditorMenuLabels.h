#pragma once

// The titles and icons of the editor's "/" menu, for every editor that offers it (notes, task
// notes): the block tools, the AI actions, "template" and the selection's "link to a note".

#include "Ostrel/Editor/EditorState.h"

#include <QtCore/QMap>
#include <QtCore/QString>

namespace ostrel {

const QMap<QString, EditorMenuLabel> &editorMenuLabels();

} // namespace ostrel
