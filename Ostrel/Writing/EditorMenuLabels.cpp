/*
 * Merges the editor's block tools, the AI action catalogue and two extra entries into one table
 * that gives the title and icon for an id.
 */
#include "Ostrel/Writing/EditorMenuLabels.h"

#include "Ostrel/Writing/AIActions.h"
#include "OstrelKit/Strings/Strings.h"

namespace ostrel {

const QMap<QString, EditorMenuLabel> &editorMenuLabels()
{
    // Built on the first call and then kept, so the returned reference stays valid between calls.
    static const QMap<QString, EditorMenuLabel> labels = [] {
        QMap<QString, EditorMenuLabel> map;
        for (const EditorBlockTool &block : editorBlockTools())
            map.insert(block.raw, {block.title, block.icon});
        // Inserting replaces an existing key, so an action would win over a block tool with the
        // same id.
        for (const AIAction &action : AIActionsModel::catalogue())
            map.insert(action.id, {action.title, action.icon});
        map.insert(QStringLiteral("template"), {Strings::Notes::generateATemplate() + QChar(0x2026), QStringLiteral("sparkles")});
        // The selection bubble's command that links the selected words to a note.
        map.insert(QStringLiteral("linkNote"), {Strings::Notes::linkToNote(), QStringLiteral("link")});
        return map;
    }();
    return labels;
}

} // namespace ostrel
