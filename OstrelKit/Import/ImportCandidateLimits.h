#pragma once

// The service's size rules for every imported item: a body over 2,000,000 UTF-8 bytes goes as
// title only; a key, title, list or tag over its limit blocks the item. Both are told as warnings
// and kept in the item's source metadata.

#include "OstrelKit/Import/ImportCandidate.h"

namespace ostrel {

ImportCandidate importCandidateWithSourceStatus(ImportItem item, QStringList warnings, bool blocked);

} // namespace ostrel
