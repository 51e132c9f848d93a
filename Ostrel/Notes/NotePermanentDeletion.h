#pragma once

#include "OstrelKit/Models/NoteOut.h"

#include <functional>

class QWidget;

namespace ostrel {

class AppDialogPresentation;

// The question before something is deleted for good ("Permanently delete “title”?"), opened over
// `parent`: "Delete permanently" runs `confirm`; then, and after Cancel, Escape or closing,
// `dismissed` runs. It deletes itself when closed. `primary` draws the action as the default.
AppDialogPresentation *askToDeletePermanently(const QString &title, bool primary, QWidget *parent, std::function<void()> confirm,
                                              std::function<void()> dismissed = {});

// The notes page's question, by the note's shown title ("Untitled" when it has none).
AppDialogPresentation *askToDeleteNotePermanently(const NoteOut &note, QWidget *parent, std::function<void()> confirm);

} // namespace ostrel
