#include "Ostrel/Design/Typography.h"
#include "tests/support/TestClock.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace {

bool isDeathTestChild(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0)
            return true;
    return false;
}

} // namespace

// The main of the widget test programs: a QApplication with the program's fonts, offscreen unless
// a display was asked for (the shell's keyboard walk also runs under Xvfb).
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The standard user defaults and every folder live in a temp dir, never the real home. The
    // copy of the program a death test starts ends with _Exit, which would leave a folder of its
    // own behind: it keeps its parent's, which the parent removes.
    std::optional<QTemporaryDir> home;
    if (!isDeathTestChild(argc, argv)) {
        home.emplace();
        qputenv("XDG_CONFIG_HOME", home->filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", home->filePath(QStringLiteral("data")).toUtf8());
    }
    // No desktop portal: the shared appearance monitor must not reach the machine's session bus. A
    // test that starts itself again on a private bus of its own (an accessibility bus) keeps it.
    if (!qEnvironmentVariableIsSet("OSTREL_TEST_OWN_SESSION_BUS"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    QApplication app(argc, argv);
    ostrel::Typography::installFonts();
    ostrel::test::TestClock::startFromEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
