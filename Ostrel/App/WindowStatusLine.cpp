/*
 * Builds the status text from four independent checks in a fixed order: connection, session,
 * keyring, recording. Each check adds at most one line, so several problems can show together and
 * none hides another.
 */
#include "Ostrel/App/WindowStatusLine.h"

#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QStringList>

namespace ostrel {

QString windowStatusLine(const WindowStatusInput &in)
{
    QStringList lines;
    switch (in.connection) {
    case app::BackendConnectionMonitor::State::unreachable:
        lines << Strings::TextLookup::localizedText("Can't reach the server. Check your connection and try again.");
        break;
    case app::BackendConnectionMonitor::State::failed:
        lines << Strings::TextLookup::localizedText("The server hit a problem. Try again in a moment.");
        break;
    // A connection whose state is still unknown, the input's default, is treated like an available
    // one, so nothing is reported until a failure is known.
    case app::BackendConnectionMonitor::State::available:
    case app::BackendConnectionMonitor::State::unknown:
        break;
    }
    if (in.sessionOfAnotherServer)
        lines << Strings::App::Keys::sessionOfAnotherServer_key(*in.sessionOfAnotherServer);
    switch (in.keychain) {
    case Keychain::State::locked: lines << Strings::App::keyringLocked(); break;
    case Keychain::State::missing: lines << Strings::App::keyringMissing(); break;
    case Keychain::State::unavailable: lines << Strings::App::keyringUnavailable(); break;
    case Keychain::State::unknown:
    case Keychain::State::ready: break;
    }
    if (!in.recordingSupported)
        lines << Strings::TextLookup::localizedText("Recording isn't available in this version of Ostrel.");
    // Unreachable plus a locked keyring gives two lines with one newline between them; an empty
    // list joins to an empty string.
    return lines.join(QLatin1Char('\n'));
}

} // namespace ostrel
