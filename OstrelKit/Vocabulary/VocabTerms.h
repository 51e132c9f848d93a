#pragma once

#include <QtCore/QString>

namespace ostrel::VocabTerms {

// What a vocabulary term names.
enum class Kind {
    person,
    acronym,
    term,
};

// Where a vocabulary term came from.
enum class Source {
    manual,
    contacts,
    roster,
    correction,
};

// The matching form of a term: lower-cased, every character that is not a letter or digit a
// blank, pieces joined by single blanks; pieces that are all single characters join with nothing
// between them (an initialism: "U.S.A." and "u s a" both give "usa").
QString normalizedVocabTerm(const QString &term);

} // namespace ostrel::VocabTerms
