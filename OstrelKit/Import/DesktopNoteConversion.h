#pragma once

// The desktop's notes app (Gnote) as an import source: one note as read over its remote control,
// its notebook, and the candidate made of them. The note's text comes as the app's own XML
// ("note-content": bold, italic, strike-through, monospace, links, lists), written here as Markdown.

#include "OstrelKit/Import/ImportCandidate.h"

#include <QtCore/QDateTime>

#include <optional>
#include <utility>

namespace ostrel {

struct DesktopNotebook {
    DesktopNotebook() = default;
    DesktopNotebook(QString id, QString title, QString context = {})
        : id(std::move(id)), title(std::move(title)), context(std::move(context))
    {
    }
    QString id;    // the notebook's name, or "" for notes in no notebook
    QString title; // as shown
    // What the scope step shows under the title (a list's account, a page's workspace); empty for none.
    QString context;
    friend bool operator==(const DesktopNotebook &, const DesktopNotebook &) = default;
};

struct DesktopNoteSnapshot {
    QString id; // the note's URI in the app
    QString title;
    QString xml; // the note's content XML; empty when it could not be read
    std::optional<QDateTime> created;
    std::optional<QDateTime> updated;
    bool unreadable = false;
};

namespace DesktopNoteConversion {

// The notebook a note's tags put it in ("system:notebook:<name>"), "" for none.
QString notebook(const QStringList &tags);
// Markdown of the content XML, without its first line (the title). Refuses a document type
// declaration. Throws ImportCSV::Failure when the XML is malformed.
QString markdown(const QString &xml);
ImportCandidate candidate(const DesktopNoteSnapshot &note, const DesktopNotebook &notebook);

} // namespace DesktopNoteConversion
} // namespace ostrel
