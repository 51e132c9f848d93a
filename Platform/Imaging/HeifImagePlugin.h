#pragma once

// Makes HEIC/HEIF pictures readable by every QImageReader of the process; the program's start
// and the tests that read such pictures call it once.

namespace ostrel::HeifImagePlugin {

void install();

} // namespace ostrel::HeifImagePlugin
