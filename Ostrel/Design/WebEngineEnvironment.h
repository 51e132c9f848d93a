#pragma once

// What the web engine reads from the environment as it starts. The engine starts with the first
// web page, long after other threads run (the desktop calendar's, D-Bus's), and changing the
// environment while another thread reads it is undefined: a new variable moves the whole table
// under a reader. So every variable is set here, once, before the application object and any
// thread exist.

namespace ostrel::WebEngineEnvironment {

// Call first in main (the program's and any test program's that shows web pages). Leaves alone
// what the environment already says.
void prepare();

} // namespace ostrel::WebEngineEnvironment
