#include "Ostrel/App/ProgramRoles.h"

#include <cstdio>
#include <cstring>

namespace ostrel::app {

bool isCaptureWorkerRole(int argc, const char *const *argv)
{
    for (int i = 0; i < argc; ++i)
        if (argv[i] && std::strcmp(argv[i], kCaptureWorkerSwitch) == 0)
            return true;
    return false;
}

int runAudioCaptureWorker()
{
    // This build has no capture worker yet; say so to the parent instead of pretending to record.
    std::fputs("ostrel: audio capture is not available in this build\n", stderr);
    return 1;
}

} // namespace ostrel::app
