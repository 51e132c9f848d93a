#pragma once

// The window's regions for F6: the rail, a section's sidebar, its list and its detail. F6 moves the
// focus to the next shown region (Shift+F6 to the one before), to where it last was there or else
// to the region's first control; Tab keeps moving within and out of a region as before.

class QWidget;

namespace ostrel::WindowRegions {

enum class Region { rail = 0, sidebar, list, detail };

// Marks `area` as one of the window's regions.
void mark(QWidget *area, Region region);

// Installs F6 and Shift+F6 on the window.
void install(QWidget *window);

// Moves the focus to the next (or previous) shown region of the window; false when there is none
// to go to.
bool move(QWidget *window, bool forward);

} // namespace ostrel::WindowRegions
