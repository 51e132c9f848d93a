/*
 * Keeps the pages in shared state and has the settings' note export look up exportAllNotes there
 * at each call, doing nothing while it is unset.
 */
#include "Ostrel/App/SectionPagesInstall.h"

#include "Ostrel/Settings/SettingsSection.h"

namespace ostrel::app {

void installSectionPages(SectionPages pages)
{
    installedSectionPages() = std::move(pages);
    SettingsSectionInstall::setNotesExport([](bool asPlainText, QWidget *window) {
        if (installedSectionPages().exportAllNotes)
            installedSectionPages().exportAllNotes(asPlainText, window);
    });
}

} // namespace ostrel::app
