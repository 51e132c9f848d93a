/*
 * Holds one program-wide set of pages, built on first use.
 */
#include "Ostrel/Window/SectionPages.h"

namespace ostrel::app {

SectionPages &installedSectionPages()
{
    static SectionPages pages;
    return pages;
}

} // namespace ostrel::app
