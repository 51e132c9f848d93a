/*
 * Turns raw names and typed text into vocabulary terms and computes the key by which two spellings
 * count as one term. An import runs each name through the address reading, the folding and
 * cutting, the plausibility test and the key, then infers a kind and sorts what is left. Keys come
 * from two loops, a quick one for ASCII and a general one for other text, and both must apply the
 * same rules or equal terms would stop matching. Nothing is kept between calls.
 */
#include "OstrelKit/Vocabulary/VocabTerms.h"

#include "OstrelKit/Base/TextMeasure.h"

#include <QtCore/QCollator>
#include <QtCore/QStringList>
#include <QtCore/QTextBoundaryFinder>

#include <algorithm>

namespace ostrel::VocabTerms {

namespace {

// The matching form of an ASCII text written at `out` (never longer than the text); its length.
qsizetype normalizeAscii(const char16_t *read, qsizetype n, char16_t *out)
{
    // A blank is written only when a piece begins after a skipped separator, so each unit written
    // has a unit read to pay for it and the output cannot outrun a buffer of n units.
    char16_t *write = out;
    int pieces = 0;
    int pieceLength = 0;
    bool allSingle = true;
    for (qsizetype i = 0; i < n; ++i) {
        char16_t c = read[i];
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + (u'a' - u'A'));
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) {
            if (pieceLength == 0) {
                if (pieces > 0)
                    *write++ = u' ';
                ++pieces;
            }
            *write++ = c;
            ++pieceLength;
        } else if (pieceLength > 0) {
            allSingle = allSingle && pieceLength == 1;
            pieceLength = 0;
        }
    }
    // The last piece has no separator after it, so its length is judged here. Without this,
    // "U.S.Army" would pass as all single and lose letters when closed up.
    if (pieceLength > 0)
        allSingle = allSingle && pieceLength == 1;
    if (pieces >= 2 && allSingle) {
        // Every other unit is a blank: the letters close up.
        const qsizetype length = write - out;
        // "u s a" has length 5: units 0, 2 and 4 move to places 0, 1 and 2, and 3 is returned.
        // Reading runs ahead of writing, so closing up in place is sound.
        qsizetype kept = 0;
        for (qsizetype i = 0; i < length; i += 2)
            out[kept++] = out[i];
        return kept;
    }
    return write - out;
}

} // namespace

QString normalizedVocabTerm(const QString &term)
{
    // Most terms are plain ASCII: lowered while read, with no lowered copy of the whole text.
    if (QtPrivate::isAscii(QStringView(term))) {
        QString out(term.size(), Qt::Uninitialized);
        out.truncate(normalizeAscii(reinterpret_cast<const char16_t *>(term.constData()), term.size(), reinterpret_cast<char16_t *>(out.data())));
        return out;
    }
    // One pass: letters, marks and numbers in pieces joined by single blanks, noting whether every
    // piece is a single character (an initialism, joined with nothing between).
    const QString lower = term.toLower();
    QString out;
    out.reserve(lower.size());
    int pieces = 0;
    int pieceLength = 0;
    bool allSingle = true;
    const qsizetype n = lower.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = lower.at(i).unicode();
        // A surrogate pair is read as one character and adds one to the piece length, so
        // initialisms written in letters beyond the 16-bit range close up too. A lone surrogate is
        // tested as it stands.
        const bool pair = QChar::isHighSurrogate(c) && i + 1 < n && lower.at(i + 1).isLowSurrogate();
        if (pair)
            c = QChar::surrogateToUcs4(lower.at(i), lower.at(i + 1));
        if (isLetterMarkOrNumber(c)) {
            if (pieceLength == 0) {
                if (pieces > 0)
                    out.append(QLatin1Char(' '));
                ++pieces;
            }
            out.append(lower.at(i));
            if (pair)
                out.append(lower.at(i + 1));
            ++pieceLength;
        } else if (pieceLength > 0) {
            allSingle = allSingle && pieceLength == 1;
            pieceLength = 0;
        }
        // The low half was handled with the high one; reading it again would treat it as a
        // character of its own.
        if (pair)
            ++i;
    }
    if (pieceLength > 0)
        allSingle = allSingle && pieceLength == 1;
    if (pieces >= 2 && allSingle)
        out.remove(QLatin1Char(' '));
    return out;
}

NormalizedForms normalizedVocabTerms(std::size_t count, const std::function<const QString &(std::size_t)> &termAt)
{
    NormalizedForms forms;
    // The summed lengths are enough room because no ASCII form is longer than its term. termAt is
    // called again for each index in the second pass and must give the same text, or the buffer
    // may be too small.
    qsizetype size = 0;
    for (std::size_t i = 0; i < count; ++i)
        size += termAt(i).size();
    forms.text = QString(size, Qt::Uninitialized);
    char16_t *const base = reinterpret_cast<char16_t *>(forms.text.data());
    // Offsets first: the other texts are kept aside, and views are made once nothing moves.
    std::vector<std::pair<qsizetype, qsizetype>> spans(count);
    qsizetype at = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const QString &term = termAt(i);
        if (QtPrivate::isAscii(QStringView(term))) {
            const qsizetype length = normalizeAscii(reinterpret_cast<const char16_t *>(term.constData()), term.size(), base + at);
            spans[i] = {at, length};
            at += length;
        } else {
            // A negative offset marks a form held in others: entry 0 is stored as -1, entry 1 as
            // -2, and -1 - offset gives the entry back. Offset 0 stays free for the first ASCII
            // form.
            spans[i] = {-1 - qsizetype(forms.others.size()), 0};
            forms.others.push_back(normalizedVocabTerm(term));
        }
    }
    forms.views.reserve(count);
    for (const auto &[offset, length] : spans)
        forms.views.push_back(offset >= 0 ? QStringView(base + offset, length) : QStringView(forms.others[std::size_t(-1 - offset)]));
    return forms;
}

QString rawValue(Kind kind)
{
    switch (kind) {
    case Kind::person: return QStringLiteral("person");
    case Kind::acronym: return QStringLiteral("acronym");
    case Kind::term: break;
    }
    return QStringLiteral("term");
}

QString rawValue(Source source)
{
    switch (source) {
    case Source::contacts: return QStringLiteral("contacts");
    case Source::roster: return QStringLiteral("roster");
    case Source::correction: return QStringLiteral("correction");
    case Source::manual: break;
    }
    return QStringLiteral("manual");
}

QString clean(const QString &text)
{
    QStringList words;
    QString word;
    for (const QChar c : text) {
        if (c.isSpace()) {
            // In a run of white space only the first character finds a word to close, so no empty
            // words reach the join.
            if (!word.isEmpty())
                words << std::exchange(word, QString());
        } else {
            word += c;
        }
    }
    if (!word.isEmpty())
        words << word;
    const QString joined = words.join(QLatin1Char(' '));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, joined);
    int count = 0;
    qsizetype end = 0;
    // The count is tested before the finder moves, so at 80 characters end still holds the 80th
    // boundary and the cut never splits a character made of several units. Shorter text, empty
    // text included, runs out of boundaries first and is returned whole.
    while (count < maxTermLength && (end = finder.toNextBoundary()) > 0)
        ++count;
    return count < maxTermLength ? joined : joined.left(end);
}

bool isAcronym(const QString &text)
{
    int letters = 0;
    for (const char32_t c : text.toUcs4()) {
        if (!QChar::isLetter(c))
            continue;
        // One letter that is not upper case settles it, so "iOS" fails, as do letters of scripts
        // without case. "COVID-19" passes with five letters.
        if (!QChar::isUpper(c))
            return false;
        ++letters;
    }
    return letters >= 2 && letters <= 8;
}

Kind inferKind(const QString &text)
{
    // Tested before the words are counted, so "US EU" is an acronym although both its words begin
    // upper case.
    if (isAcronym(text))
        return Kind::acronym;
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 2)
        return Kind::term;
    // The first code point decides, not the first 16-bit unit. A word that begins with a digit
    // fails, so "Apollo 11" is a term.
    for (const QString &word : words)
        if (!QChar::isUpper(word.toUcs4().value(0)))
            return Kind::term;
    return Kind::person;
}

QString nameFromAddress(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.contains(QLatin1Char('@')))
        return trimmed;
    // Empty sides are dropped, so "@jane" still gives "Jane"; a lone "@" leaves no side and comes
    // back as it is.
    const QStringList sides = trimmed.split(QLatin1Char('@'), Qt::SkipEmptyParts);
    if (sides.isEmpty())
        return trimmed;
    QStringList words;
    QString piece;
    const auto endPiece = [&] {
        // all_of is true for an empty piece, hence the separate emptiness test; doubled separators
        // as in "jane..doe" add no word.
        const bool digitsOnly = std::all_of(piece.cbegin(), piece.cend(), [](QChar c) { return c.isNumber(); });
        if (!piece.isEmpty() && !digitsOnly)
            words << piece.left(1).toUpper() + piece.mid(1).toLower();
        piece.clear();
    };
    for (const QChar c : sides.first()) {
        if (c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('+'))
            endPiece();
        else
            piece += c;
    }
    // The last piece ends with the text, not with a separator, and is added here.
    endPiece();
    return words.isEmpty() ? trimmed : words.join(QLatin1Char(' '));
}

bool isPlausibleTerm(const QString &text)
{
    if (text.contains(QLatin1Char('@')))
        return false;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Counted afresh for each word: "J K" fails with one letter in each, "J. Doe" passes on
        // its second word.
        int letters = 0;
        for (const char32_t c : word.toUcs4())
            if (QChar::isLetter(c) && ++letters >= 2)
                return true;
    }
    return false;
}

std::vector<Candidate> candidates(const QStringList &names, Source source, const QSet<QString> &existing,
                                  const std::function<QString()> &makeID)
{
    std::vector<Candidate> out;
    QSet<QString> seen;
    for (const QString &name : names) {
        // The limit counts candidates kept, already known ones included, not names read. It
        // applies before the sort, so the earliest names in the list win, not the first by
        // alphabet.
        if (out.size() >= static_cast<std::size_t>(maxCandidates))
            break;
        const QString term = clean(nameFromAddress(name));
        if (!isPlausibleTerm(term))
            continue;
        // The key is made from the cut term, so names that differ only past the 80th character
        // count as repeats. The existing set must hold keys of this same form for the lookup below
        // to match.
        const QString key = normalizedVocabTerm(term);
        if (key.isEmpty() || seen.contains(key))
            continue;
        seen.insert(key);
        out.push_back({makeID(), term, inferKind(term), source, existing.contains(key)});
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(out.begin(), out.end(), [&](const Candidate &a, const Candidate &b) { return collator.compare(a.term, b.term) < 0; });
    return out;
}

} // namespace ostrel::VocabTerms
