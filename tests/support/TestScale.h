#pragma once

// The size of a heavy harness (crash loops, fuzz replays, long audio runs): the default run stays
// bounded so the whole test command fits its time budget on a small machine; OSTREL_LONG_TESTS=1
// asks for the long run.

#include <QtCore/QtGlobal>

namespace ostrel::test {

inline bool longTestsRequested()
{
    return qEnvironmentVariableIntValue("OSTREL_LONG_TESTS") > 0;
}

// `bounded` rounds in the default run, `longRun` rounds when the long run was asked for.
inline int testRounds(int bounded, int longRun)
{
    return longTestsRequested() ? longRun : bounded;
}

} // namespace ostrel::test
