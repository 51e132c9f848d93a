#pragma once

// A stand-in for a call program's meeting window: participant tiles whose accessible
// descriptions carry the audio state and the "Active speaker" mark, as the call program's own
// tiles do. Reads "speak <name>" lines on its input and moves the mark; prints "ready" once shown.
int runMeetingTiles(int argc, char **argv);
