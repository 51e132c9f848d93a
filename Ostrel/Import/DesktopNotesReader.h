#pragma once

// Reads the desktop's notes app (Gnote) over its D-Bus remote control, started by D-Bus
// activation when it is installed. Blocking calls: run on a pool thread, never the GUI thread.

#include "OstrelKit/Import/DesktopNoteConversion.h"
#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Import/ImportDraft.h"

#include <QtCore/QSet>
#include <QtDBus/QDBusConnection>

#include <vector>

namespace ostrel::DesktopNotesReader {

// The notebooks that hold notes, by title, with "Unfiled notes" for notes in none. Throws
// ImportCSV::Failure saying what to install or start when the app does not answer.
std::vector<DesktopNotebook> notebooks(const QDBusConnection &bus = QDBusConnection::sessionBus());
// The notes of the chosen notebooks as one draft; a cancellation stops it before the next note.
ImportDraft read(const QSet<QString> &notebookIDs, const QDBusConnection &bus = QDBusConnection::sessionBus(),
                 const CancellationToken &cancel = {});

} // namespace ostrel::DesktopNotesReader
