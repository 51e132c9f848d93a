#pragma once

#include <QtCore/QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace ostrel::test {

// A daemon a test starts ends with the test program even when the program is killed (a
// timeout, a crash): left running, it keeps the test's output open and whatever lock the test
// was started under. Call before start(), from the thread that lives as long as the daemon.
inline void endsWithTestProgram(QProcess &process)
{
    const pid_t parent = getpid();
    process.setChildProcessModifier([parent] {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(127);
    });
}

} // namespace ostrel::test
