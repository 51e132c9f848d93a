#include "Ostrel/App/WindowStatusLine.h"

#include <gtest/gtest.h>

using namespace ostrel;

// The line says only what needs a person's attention; a healthy signed-in run leaves it empty.
TEST(WindowStatusLine, OnlyTroubleIsSaid)
{
    using C = app::BackendConnectionMonitor::State;
    using K = Keychain::State;
    struct Case {
        const char *name;
        WindowStatusInput in;
        QString line;
    };
    const Case cases[] = {
        {"all well", {C::available, std::nullopt, K::ready, true}, QString()},
        {"not yet checked", {C::unknown, std::nullopt, K::unknown, true}, QString()},
        {"service out of reach", {C::unreachable, std::nullopt, K::ready, true},
         QStringLiteral("Can't reach the server. Check your connection and try again.")},
        {"service failing, no recording", {C::failed, std::nullopt, K::ready, false},
         QStringLiteral("The server hit a problem. Try again in a moment.\nRecording isn't available in this version of Ostrel.")},
        {"sign-in of another server", {C::available, QStringLiteral("https://other.example.test"), K::ready, true},
         QStringLiteral("Your saved sign-in belongs to another server (https://other.example.test). Sign in again to use this one.")},
        {"keyring locked", {C::available, std::nullopt, K::locked, true},
         QStringLiteral("The keyring is locked, so Ostrel keeps nothing in it for now. Unlock it, then restart Ostrel.")},
    };
    for (const Case &c : cases) {
        const QString line = windowStatusLine(c.in);
        EXPECT_EQ(line, c.line) << c.name;
        EXPECT_FALSE(line.contains(QLatin1String("Signed in as")) || line.contains(QLatin1String("Connected to"))) << c.name;
    }
}
