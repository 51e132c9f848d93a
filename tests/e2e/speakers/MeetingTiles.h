#pragma once

// Stand-ins for other programs' windows, run as child processes of the test program; each prints
// "ready" once shown.

// A call program's meeting window: participant tiles whose accessible descriptions carry the
// audio state and the "Active speaker" mark, as the call program's own tiles do. Reads
// "speak <name>" lines on its input and moves the mark.
int runMeetingTiles(int argc, char **argv);

// A browser's window: its own controls beside the web document of the page it shows.
int runBrowserWindow(int argc, char **argv);
