#pragma once

// One import offered on the vocabulary page: its candidates as the candidate builder gave them and
// the empty-state body of its source (the sheet tells the sources apart by it). A new id for every
// import, so each sheet starts from its own selection.

#include "OstrelKit/Vocabulary/VocabTerms.h"

#include <QtCore/QString>

#include <vector>

namespace ostrel {

struct VocabImport {
    QString id;
    std::vector<VocabTerms::Candidate> candidates;
    QString emptyMessage;
};

} // namespace ostrel
