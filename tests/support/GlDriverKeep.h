#pragma once

// Sanitized programs started under X unload Mesa's GL driver at exit, and what the driver still
// holds then looks leaked to the leak check. With a sanitized build the test run names a shim
// (OSTREL_TEST_X_PRELOAD: the sanitizer runtime, which must load first, then the shim) that keeps
// the driver loaded; the helpers put it in a child's environment, and do nothing without it.

#include <QtCore/QProcessEnvironment>
#include <QtCore/QString>

namespace ostrel::test {

// The LD_PRELOAD value for a sanitized child under X, empty when there is none.
QString glDriverKeepPreload();

// Adds the preload to `env` for a sanitized program started directly under X.
void keepGlDriverLoaded(QProcessEnvironment &env);

} // namespace ostrel::test
