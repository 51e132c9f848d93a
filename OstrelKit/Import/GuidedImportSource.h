#pragma once

namespace ostrel {

// The sources a guided import can read, in their display order.
enum class GuidedImportSource {
    notes,     // Notes of this computer
    reminders, // Reminders of this computer
    notion,
    bear,
    obsidian,
    evernote,
    todoist,
    files, // files and folders of this computer
};

// Where a guided import stands, in the order the user goes through the steps.
enum class GuidedImportStep { source, access, scope, review, completed };

} // namespace ostrel
