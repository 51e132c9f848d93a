/*
 * Builds the archive page for a window and ties the sidebar's fold to that window's state: the
 * page reads and writes the flag through a binding, and the state's change signal refreshes the
 * navigation.
 */
#include "Ostrel/Archive/ArchiveSectionPage.h"

#include "Ostrel/Archive/ArchivePage.h"
#include "Ostrel/Window/WindowState.h"

#include <QtCore/QPointer>

namespace ostrel {

QWidget *makeArchiveSectionPage(std::function<void(QString meetingID)> openMeeting,
                                std::function<void(QString noteID, bool deleted)> openNote, WindowState *window)
{
    app::AppNavigation::CollapsedBinding collapsed;
    // The binding can outlive the window state; once that is gone, reads give false and writes do
    // nothing.
    QPointer<WindowState> state(window);
    if (window)
        collapsed = {[state] { return state && state->sectionSidebarCollapsed(AppSection::archive); },
                     [state](bool value) {
                         if (state)
                             state->setSectionSidebarCollapsed(AppSection::archive, value);
                     }};
    ArchivePage *page = ArchivePage::make(std::move(openMeeting), std::move(openNote), std::move(collapsed));
    if (window)
        QObject::connect(window, &WindowState::changed, page->navigation(), &app::AppNavigation::refresh);
    return page;
}

} // namespace ostrel
