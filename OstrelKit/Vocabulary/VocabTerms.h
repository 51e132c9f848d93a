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

inline constexpr int maxTermLength = 80;
inline constexpr int maxCandidates = 200;

QString rawValue(Kind kind);
QString rawValue(Source source);

// White space folded to single blanks, ends trimmed, cut to 80 user-perceived characters.
QString clean(const QString &text);
// 2 to 8 letters, every one upper case (digits and punctuation ignored).
bool isAcronym(const QString &text);
// An acronym; a person when two or more words each begin upper case; otherwise a term.
Kind inferKind(const QString &text);

} // namespace ostrel::VocabTerms
