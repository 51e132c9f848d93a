#pragma once

#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QStringView>

#include <functional>
#include <vector>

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

// One name offered for import; `id` is its identity within one import list.
struct Candidate {
    QString id;
    QString term;
    Kind kind = Kind::term;
    Source source = Source::manual;
    // Its matching form is already among the user's terms: shown, never offered.
    bool alreadyKnown = false;
    friend bool operator==(const Candidate &, const Candidate &) = default;
};

// The matching form of a term: lower-cased, every character that is not a letter or digit a
// blank, pieces joined by single blanks; pieces that are all single characters join with nothing
// between them (an initialism: "U.S.A." and "u s a" both give "usa").
QString normalizedVocabTerm(const QString &term);

// The matching forms of many terms, for lookups made at once: `views[i]` is that of term i, read
// from `text` (or `others`, for terms beyond ASCII). Moving the value keeps the views.
struct NormalizedForms {
    QString text;
    std::vector<QString> others;
    std::vector<QStringView> views;
};
NormalizedForms normalizedVocabTerms(std::size_t count, const std::function<const QString &(std::size_t)> &termAt);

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

// A raw name as is; an e-mail address as the words of its local part, digits-only pieces left out
// ("jane.doe42@x" gives "Jane Doe42"), or unchanged when nothing is left.
QString nameFromAddress(const QString &text);
// No at sign, and at least one word with two or more letters.
bool isPlausibleTerm(const QString &text);

// The import candidates of a list of raw names: cleaned, implausible and repeated names left out
// (the first of one matching form wins), at most 200, sorted by name in the user's locale.
// `makeID` is called once for each candidate kept.
std::vector<Candidate> candidates(const QStringList &names, Source source, const QSet<QString> &existing,
                                  const std::function<QString()> &makeID);

} // namespace ostrel::VocabTerms
