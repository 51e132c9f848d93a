#pragma once

// Which input event the application is handling now. A change made while a key event is handled
// takes no animation (a keyboard user sees the result at once); one made by the pointer, or with
// no input event at all, animates. The watch is one application-wide event filter: it notes each
// key or pointer event as it arrives and forgets it once control is back in the event loop.

namespace ostrel::InputEvents {

enum class Kind { none, key, pointer };

// Starts the watch (once; later calls do nothing). Needs the application object.
void watch();
// The kind of the input event being handled now; none between events or before watch().
Kind current();
inline bool handlingKey() { return current() == Kind::key; }

} // namespace ostrel::InputEvents
