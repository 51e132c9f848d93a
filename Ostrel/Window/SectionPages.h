#pragma once

#include "Ostrel/Window/MeetingNotesEditor.h"

#include <functional>

class QWidget;

namespace ostrel {
enum class AppSection;
class WindowState;
}

namespace ostrel::app {

// Section pages that live above this library (they need the web engine), installed by the
// program's entry before the application starts.
struct SectionPages {
    // A section's page in the window with that state (none outside a window); none when the
    // section has no page here.
    std::function<QWidget *(AppSection, WindowState *window)> make;
    // "Export All Notes": Markdown (false) or plain text (true).
    std::function<void(bool asPlainText, QWidget *window)> exportAllNotes;
    // The rich editor of a meeting's notes; none leaves the meetings page its plain fields.
    MeetingNotesEditor::Factory makeMeetingNotesEditor;
};

// The installed pages (empty ones until the entry installs them; App/SectionPagesInstall.h).
SectionPages &installedSectionPages();

} // namespace ostrel::app
