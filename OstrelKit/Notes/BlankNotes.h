#pragma once

// Whether a note is a blank one nobody has touched, and which single note a new-note request may
// reuse instead of making yet another blank one. Pure; reads the service's note records only.

#include "OstrelKit/Models/NoteOut.h"

#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>
#include <vector>

namespace ostrel::BlankNotes {

// False for a text that, trimmed, is empty or a lone "#": the test for a blank Markdown body.
bool isMeaningfulTagName(const QString &text);
bool isUntouchedBlankNote(const NoteOut &note);
// Only the latest note that is not archived, deleted or pinned is ever considered; its body is
// left out of the test, since list records may carry none.
std::optional<NoteOut> reusableBlankNote(const std::vector<NoteOut> &notes, const QSet<QString> &excluding);

} // namespace ostrel::BlankNotes
