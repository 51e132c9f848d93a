#pragma once

// The page the window shows for the Archive section: the program's archive, whose items open in
// their own sections through the window's link handler.

class QWidget;

namespace ostrel {

QWidget *makeArchiveSectionPage();

} // namespace ostrel
