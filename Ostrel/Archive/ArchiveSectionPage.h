#pragma once

// The page the window shows for the Archive section: the program's archive, whose items open in
// their own sections through the hooks the window hands it (an archived meeting among the
// archived meetings, a note in the archive or in Recently Deleted).

#include <QtCore/QString>

#include <functional>

class QWidget;

namespace ostrel {

class WindowState;

// The sidebar folds with the window's flag for the section; without a window state the page
// keeps its own.
QWidget *makeArchiveSectionPage(std::function<void(QString meetingID)> openMeeting,
                                std::function<void(QString noteID, bool deleted)> openNote, WindowState *window = nullptr);

} // namespace ostrel
