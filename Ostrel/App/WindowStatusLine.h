#pragma once

// The line under the window's content: only what keeps the program from working as it should
// (the service out of reach, a sign-in of another server, the keyring, no recording). When all is
// well it is empty and the line hides; who is signed in and the server's address are not news.

#include "Ostrel/Shell/BackendConnectionMonitor.h"
#include "OstrelKit/Auth/Keychain.h"

#include <QtCore/QString>

#include <optional>

namespace ostrel {

struct WindowStatusInput {
    app::BackendConnectionMonitor::State connection = app::BackendConnectionMonitor::State::unknown;
    // The server a saved sign-in belongs to, when it is not this one.
    std::optional<QString> sessionOfAnotherServer;
    Keychain::State keychain = Keychain::State::unknown;
    bool recordingSupported = true;
};

QString windowStatusLine(const WindowStatusInput &input);

} // namespace ostrel
