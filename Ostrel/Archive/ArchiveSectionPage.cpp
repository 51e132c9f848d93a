#include "Ostrel/Archive/ArchiveSectionPage.h"

#include "Ostrel/Archive/ArchivePage.h"

namespace ostrel {

QWidget *makeArchiveSectionPage(std::function<void(QString meetingID)> openMeeting,
                                std::function<void(QString noteID, bool deleted)> openNote)
{
    return ArchivePage::make(std::move(openMeeting), std::move(openNote));
}

} // namespace ostrel
