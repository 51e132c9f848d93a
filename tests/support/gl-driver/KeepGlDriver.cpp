// Preloaded into sanitized programs the tests start under X. Mesa's software GL driver is
// unloaded at exit, before the leak check runs, and what it still holds from its own data then
// looks leaked with no module to name: loaded once more with RTLD_NODELETE it stays mapped.

#include <dlfcn.h>
#include <stdlib.h>

namespace {

__attribute__((constructor)) void keepGlDriverLoaded()
{
    dlopen(OSTREL_GL_DRIVER, RTLD_LAZY | RTLD_NODELETE);
    // The program's own children (the web engine's, not sanitized) must not load the runtime.
    unsetenv("LD_PRELOAD");
}

} // namespace
