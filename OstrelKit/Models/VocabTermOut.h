#pragma once

// One word or phrase of the user's transcription vocabulary.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/OpenEnums.h"
#include "OstrelKit/Models/WireRecord.h"
#include "OstrelKit/Vocabulary/VocabTerms.h"

#include <QtCore/QString>

#include <tuple>

namespace ostrel {

struct VocabTermOut {
    Date createdAt = Date::distantPast();
    bool enabled = true;  // a term is on unless the service says otherwise
    QString id;
    VocabKind kind = VocabKind::term;
    VocabSource source = VocabSource::manual;
    QString term;
    Date updatedAt = Date::distantPast();
    QString updatedAtRaw;

    const QString &identity() const { return id; }
    // The vocabulary's own kind and source, by exact text; anything else is a term, entered by hand.
    VocabTerms::Kind resolvedKind() const;
    VocabTerms::Source resolvedSource() const;
    QString normalizedTerm() const { return VocabTerms::normalizedVocabTerm(term); }

    static VocabTermOut decode(const JsonNode &node);
    auto wireFields() const { return std::tie(createdAt, enabled, id, kind, source, term, updatedAt, updatedAtRaw); }
};

OSTREL_WIRE_RECORD(VocabTermOut);

} // namespace ostrel
