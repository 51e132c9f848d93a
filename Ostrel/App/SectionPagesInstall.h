#pragma once

#include "Ostrel/Window/SectionPages.h"

namespace ostrel::app {

// Installs the section pages, with the settings' export of all notes.
void installSectionPages(SectionPages pages);

} // namespace ostrel::app
