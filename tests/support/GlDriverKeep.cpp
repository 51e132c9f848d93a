#include "tests/support/GlDriverKeep.h"

namespace ostrel::test {

QString glDriverKeepPreload()
{
    return qEnvironmentVariable("OSTREL_TEST_X_PRELOAD");
}

void keepGlDriverLoaded(QProcessEnvironment &env)
{
    const QString preload = glDriverKeepPreload();
    if (preload.isEmpty())
        return;
    const QString others = env.value(QStringLiteral("LD_PRELOAD"));
    env.insert(QStringLiteral("LD_PRELOAD"), others.isEmpty() ? preload : preload + QLatin1Char(':') + others);
}

} // namespace ostrel::test
