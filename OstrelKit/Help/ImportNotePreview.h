#pragma once

// The body of a note under review before an import, without what only repeats its title or is
// noise: a first line that is the title (and its underline), blank lines at both ends, and the
// empty emphasis markers the Notes application leaves in exported text.

#include "OstrelKit/Import/ImportItem.h"

namespace ostrel {

// Empty when nothing is left to show.
QString importNotePreviewMarkdown(const ImportItem &item);

} // namespace ostrel
