#pragma once

namespace ostrel::platform {

// The desktop's own sound panel when there is one (gnome-control-center), else the sound
// server's mixer (pavucontrol); nothing when neither is installed.
void openSoundSettings();

} // namespace ostrel::platform
