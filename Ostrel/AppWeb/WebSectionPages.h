#pragma once

#include "Ostrel/Window/SectionPages.h"

namespace ostrel {

// Installs the notes page as the notes section of the main window (and the export of all
// notes); called by the program's entry before the application starts.
void installNotesSection();

// The notes page and the export of all notes.
app::SectionPages notesSectionPages();

} // namespace ostrel

// The entry of the program's web module (see Ostrel/App/WebPagesModule.h): the notes section's pages.
extern "C" Q_DECL_EXPORT void ostrelWebSectionPages(ostrel::app::SectionPages *pages);
