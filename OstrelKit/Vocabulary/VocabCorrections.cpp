/*
 * Turns transcript edits into counted corrections and ranks them as suggestions. The texts before
 * and after an edit are split into words and aligned by their longest common subsequence; short
 * replaced runs that pass the spelling checks are recorded in the ledger under the normalised
 * corrected term. Ranking filters the ledger and orders pointers to its entries. The store owns
 * one ledger, reads it from JSON when constructed, and writes the whole of it again after a
 * record, dismissal or removal, before it emits changed().
 */
#include "OstrelKit/Vocabulary/VocabCorrections.h"

#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/Paths.h"
#include "OstrelKit/Support/FailureReporting.h"
#include "OstrelKit/Support/Log.h"
#include "OstrelKit/Support/TextOrder.h"
#include "OstrelKit/Vocabulary/VocabTerms.h"

#include <QtCore/QCollator>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTextBoundaryFinder>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <map>
#include <numeric>
#include <stdexcept>

namespace ostrel::VocabCorrections {

using VocabTerms::normalizedVocabTerm;

namespace {

// Relies on the numeric order of QChar::Category, where marks, numbers and letters each form an
// unbroken range. Marks count so that a combining accent at the end of a word is not trimmed off
// its letter.
bool isAlnum(char32_t c)
{
    const QChar::Category cat = QChar::category(c);
    return (cat >= QChar::Mark_NonSpacing && cat <= QChar::Mark_Enclosing) || (cat >= QChar::Number_DecimalDigit && cat <= QChar::Number_Other)
        || (cat >= QChar::Letter_Uppercase && cat <= QChar::Letter_Other);
}

// Works on code points rather than UTF-16 units, so a letter outside the basic plane is not judged
// by half of a surrogate pair. Only the ends are trimmed: "(don't)," gives "don't", and "--" gives
// an empty string.
QString trimNonAlnum(const QString &piece)
{
    const QList<uint> scalars = piece.toUcs4();
    qsizetype first = 0;
    qsizetype last = scalars.size();
    while (first < last && !isAlnum(scalars[first]))
        ++first;
    while (last > first && !isAlnum(scalars[last - 1]))
        --last;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(scalars.constData() + first), last - first);
}

bool sameWord(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Splits into user-perceived characters, so an "e" followed by a combining accent is one item. The
// finder starts at position 0, so each boundary it returns closes the piece begun at the previous
// one; empty text gives an empty list.
QStringList graphemes(const QString &text)
{
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        out << text.mid(start, finder.position() - start);
        start = finder.position();
    }
    return out;
}

bool containsLetter(const QString &text)
{
    for (char32_t c : text.toUcs4()) {
        const QChar::Category cat = QChar::category(c);
        if (cat >= QChar::Letter_Uppercase && cat <= QChar::Letter_Other)
            return true;
    }
    return false;
}

} // namespace

QStringList words(const QString &text)
{
    // Parted at any Unicode white space (a regular expression's \s is ASCII's only).
    QStringList out;
    QString piece;
    // Closes the piece gathered so far. Punctuation standing alone trims to nothing and is
    // dropped, as are the empty pieces between repeated spaces: "Hello,  - world!" gives "Hello"
    // and "world".
    const auto endPiece = [&] {
        if (const QString word = trimNonAlnum(piece); !word.isEmpty())
            out << word;
        piece.clear();
    };
    for (const QChar c : text) {
        if (c.isSpace())
            endPiece();
        else
            piece += c;
    }
    // The last word has no white space after it to close it.
    endPiece();
    return out;
}

// The lookup is exact and the list is in lower case, so the argument has to be normalised already.
// The set is built on the first call and kept.
bool isCommonWord(const QString &normalized)
{
    static const QSet<QString> common = [] {
        QSet<QString> set;
        for (const char *w : {"and", "are", "because", "before", "call", "came", "come", "could", "does", "done", "from", "going", "have", "here",
                              "into", "just", "know", "like", "make", "meeting", "need", "next", "not", "now", "other", "over", "same", "said",
                              "should", "some", "sure", "than", "that", "the", "their", "them", "then", "there", "they", "thing", "think", "this",
                              "time", "want", "was", "week", "were", "what", "when", "where", "which", "will", "with", "work", "would", "your"})
            set.insert(QString::fromLatin1(w));
        return set;
    }();
    return common.contains(normalized);
}

// Keeps two rows of the Levenshtein table instead of all of it. A result above `limit` may be the
// exact distance or limit + 1, so callers should only compare it with `limit`: "abc" against
// "bcxy" with limit 1 returns 3, because every row still has a cell at 1.
int editDistance(const QString &a, const QString &b, int limit)
{
    const QStringList x = graphemes(a);
    const QStringList y = graphemes(b);
    // The difference in length is the least number of edits needed, so this settles hopeless pairs
    // before any row is computed.
    if (std::abs(x.size() - y.size()) > limit)
        return limit + 1;
    if (x.isEmpty())
        return int(y.size());
    if (y.isEmpty())
        return int(x.size());
    std::vector<int> previous(size_t(y.size()) + 1);
    std::vector<int> row(size_t(y.size()) + 1);
    // Row zero: turning an empty text into the first j characters takes j insertions.
    for (size_t j = 0; j < previous.size(); ++j)
        previous[j] = int(j);
    for (qsizetype i = 1; i <= x.size(); ++i) {
        row[0] = int(i);
        int best = row[0];
        for (qsizetype j = 1; j <= y.size(); ++j) {
            const int cost = x[i - 1] == y[j - 1] ? 0 : 1;
            // The three choices are deleting from x, inserting from y, and replacing, which costs
            // nothing when the characters are equal.
            row[size_t(j)] = std::min({previous[size_t(j)] + 1, row[size_t(j - 1)] + 1, previous[size_t(j - 1)] + cost});
            best = std::min(best, row[size_t(j)]);
        }
        // A later row's minimum cannot be lower than this one's, so the final distance is already
        // above the limit.
        if (best > limit)
            return limit + 1;
        // After the swap `previous` holds the row just finished, which is why the result is read
        // from it and not from `row`.
        std::swap(previous, row);
    }
    return previous.back();
}

// Takes normalised terms. The first characters must agree, and the number of edits allowed is half
// the length of the right term, rounded down but at least 1: a right term of 3 characters allows 1
// edit, one of 9 allows 4.
bool isCloseSpelling(const QString &nw, const QString &nr)
{
    if (nw.isEmpty() || nr.isEmpty())
        return false;
    const QStringList w = graphemes(nw);
    const QStringList r = graphemes(nr);
    if (w.first() != r.first())
        return false;
    const int limit = std::max<int>(1, int(r.size()) / 2);
    return editDistance(nw, nr, limit) <= limit;
}

// The cheap refusals come first and the edit distance last. Tests on length, equality and common
// words use the normalised forms; those on letters and capitals need the text as it was typed.
bool isPlausibleCorrection(const QString &wrong, const QString &right)
{
    const QString nw = normalizedVocabTerm(wrong);
    const QString nr = normalizedVocabTerm(right);
    if (graphemes(nr).size() < 3)
        return false;
    // An edit that changes only what normalisation evens out teaches no new spelling.
    if (nr == nw)
        return false;
    // Refuses changes between bare numbers, such as "1500" to "1400".
    if (!containsLetter(right))
        return false;
    if (isCommonWord(nr))
        return false;
    // A phrase of several words must start with a capital or be an acronym, since lower-case
    // phrases are more often rewording than names. A single lower-case word passes this test and
    // is left to the spelling check. Only the first code point is looked at.
    const QList<uint> scalars = right.toUcs4();
    const bool capitalised = !scalars.isEmpty() && QChar::category(char32_t(scalars.first())) == QChar::Letter_Uppercase;
    if (!capitalised && !VocabTerms::isAcronym(right) && nr.contains(QLatin1Char(' ')))
        return false;
    return isCloseSpelling(nw, nr);
}

// Aligns the two texts word by word, ignoring case. "ask Jon Smyth today" edited to "ask John
// Smith today" matches "ask" and "today", and what lies between them becomes one change from "Jon
// Smyth" to "John Smith". Time and memory grow with the product of the two word counts.
std::vector<Correction> corrections(const QString &before, const QString &after)
{
    const QStringList b = words(before);
    const QStringList a = words(after);
    if (b.isEmpty() || a.isEmpty())
        return {};
    const qsizetype n = b.size();
    const qsizetype m = a.size();
    // lcs[i][j] is the length of the longest common subsequence of b from i on and a from j on.
    // The extra row and column stay zero and stand for an exhausted side, so the table is filled
    // from the end backwards.
    std::vector<std::vector<int>> lcs(size_t(n) + 1, std::vector<int>(size_t(m) + 1, 0));
    for (qsizetype i = n - 1; i >= 0; --i)
        for (qsizetype j = m - 1; j >= 0; --j)
            lcs[size_t(i)][size_t(j)] = sameWord(b[i], a[j]) ? lcs[size_t(i + 1)][size_t(j + 1)] + 1
                                                             : std::max(lcs[size_t(i + 1)][size_t(j)], lcs[size_t(i)][size_t(j + 1)]);
    std::vector<std::pair<QStringList, QStringList>> changes;
    QStringList removed;
    QStringList inserted;
    // Ends a run of differing words. Only a run with words on both sides is a replacement; pure
    // insertions and pure deletions are discarded.
    const auto close = [&] {
        if (!removed.isEmpty() && !inserted.isEmpty())
            changes.emplace_back(removed, inserted);
        removed.clear();
        inserted.clear();
    };
    qsizetype i = 0;
    qsizetype j = 0;
    // At a mismatch the walk moves along the side that keeps the longer common remainder, taking
    // the insertion on a tie. The test i >= n has to come before the table is read, because lcs[i
    // + 1] would then lie outside it.
    while (i < n || j < m) {
        if (i < n && j < m && sameWord(b[i], a[j])) {
            close();
            ++i;
            ++j;
        } else if (j < m && (i >= n || lcs[size_t(i)][size_t(j + 1)] >= lcs[size_t(i + 1)][size_t(j)])) {
            inserted << a[j++];
        } else {
            removed << b[i++];
        }
    }
    // A change at the very end of the text has no matching word after it to close it.
    close();
    std::vector<Correction> out;
    for (const auto &[wrongWords, rightWords] : changes) {
        // A replacement of more than three words on either side is treated as rewriting, not as a
        // misheard term.
        if (wrongWords.size() > 3 || rightWords.size() > 3)
            continue;
        Correction c{wrongWords.join(QLatin1Char(' ')), rightWords.join(QLatin1Char(' '))};
        if (isPlausibleCorrection(c.wrong, c.right))
            out.push_back(c);
    }
    return out;
}

// Adds one sighting of a correction. The newest spelling of the term replaces the stored one, and
// the count rises even when the misheard form is already known. The dismissed flag is carried
// over, so a dismissed term stays dismissed however often it is corrected again. A term that
// normalises to nothing is ignored, as it would have no key.
void Ledger::record(const QString &wrong, const QString &right, Date at)
{
    const QString key = normalizedVocabTerm(right);
    if (key.isEmpty())
        return;
    auto it = entries.find(key);
    Entry entry = it != entries.end() ? it->second : Entry{right, 0, {}, at, false};
    entry.term = right;
    entry.count += 1;
    const QString wrongKey = normalizedVocabTerm(wrong);
    // Misheard forms are compared normalised, so variants that normalise alike take one place in
    // the short list.
    const bool known = std::any_of(entry.heardAs.begin(), entry.heardAs.end(), [&](const QString &h) { return normalizedVocabTerm(h) == wrongKey; });
    if (!known) {
        // The list is in order of arrival, so the first is the oldest: with A, B, C, D held, a new
        // E leaves B, C, D, E.
        if (entry.heardAs.size() >= kMaxHeardAs)
            entry.heardAs.removeFirst();
        entry.heardAs << wrong;
    }
    entry.lastSeen = at;
    entries[key] = entry;
}

// Keeps the entry with its flag set: later corrections still find it and count, but the rankings
// pass over it. An unknown term changes nothing.
void Ledger::dismiss(const QString &term)
{
    auto it = entries.find(normalizedVocabTerm(term));
    if (it != entries.end())
        it->second.dismissed = true;
}

// Unlike dismiss(), this loses the count and the flag, so the next correction of the term starts
// afresh at 1 and can be suggested again.
void Ledger::remove(const QString &term) { entries.erase(normalizedVocabTerm(term)); }

namespace {

using Ranked = std::vector<std::pair<const QString *, const Entry *>>;

// The entries kept, with what their order is made of, gathered as each entry is read (written
// in place: these run over every entry on every draw of the page).
struct Kept {
    // The three arrays run in parallel: position i in each describes the same entry, and the
    // ranking returns such positions.
    Ranked entries;
    std::vector<QStringView> terms;
    // Counts as the major order, higher first; a count past 32 bits takes the comparisons.
    std::vector<quint32> fewerFirst;
    // Stays true while each count added fits in 0 to 0xffffffff. A negative count clears it too.
    bool small = true;

    // The arrays get their full size here and are written through raw pointers, without growth or
    // bounds checks. add() must therefore be called at most `capacity` times, and the arrays must
    // not be resized before finish().
    explicit Kept(std::size_t capacity) : entries(capacity), terms(capacity), fewerFirst(capacity)
    {
        m_entries = entries.data();
        m_terms = terms.data();
        m_fewerFirst = fewerFirst.data();
    }
    void add(const QString *key, const Entry *entry) { add(key, entry, entry->term, entry->count); }
    void add(const QString *key, const Entry *entry, QStringView term, std::int64_t count)
    {
        m_entries[m_size].first = key;
        m_entries[m_size].second = entry;
        m_terms[m_size] = term;
        small = small && count >= 0 && count <= std::int64_t(0xffffffff);
        // Subtracting from the maximum makes ascending order put higher counts first: a count of 5
        // becomes 4294967290, which sorts before the 4294967293 of a count of 2.
        m_fewerFirst[m_size] = quint32(0xffffffff - std::uint64_t(std::max<std::int64_t>(count, 0)));
        ++m_size;
    }
    // Once every entry is added.
    void finish()
    {
        // Cuts off the unused tail, whose null pointers would otherwise be ranked along with the
        // real entries.
        entries.resize(m_size);
        terms.resize(m_size);
        fewerFirst.resize(m_size);
    }

private:
    std::pair<const QString *, const Entry *> *m_entries = nullptr;
    QStringView *m_terms = nullptr;
    quint32 *m_fewerFirst = nullptr;
    std::size_t m_size = 0;
};

// One ordering of positions: the higher count first, equal counts by term, equal terms in the
// ledger's order. The pane asks on every change.
Ranked byCountThenTerm(const Kept &kept)
{
    const TextOrder order;
    std::vector<std::size_t> ranked;
    const Ranked &entries = kept.entries;
    if (kept.small) {
        ranked = order.orderedPositions(kept.terms, &kept.fewerFirst);
    } else {
        // The fallback for counts that 32 bits cannot hold. Keys are made once per term rather
        // than in each comparison, and the stable sort is what leaves equal terms in the ledger's
        // order.
        std::vector<TextOrderKey> keys;
        keys.reserve(entries.size());
        for (const auto &k : entries)
            keys.push_back(order.borrowedKey(k.second->term));
        ranked.resize(entries.size());
        std::iota(ranked.begin(), ranked.end(), std::size_t(0));
        std::stable_sort(ranked.begin(), ranked.end(), [&](std::size_t x, std::size_t y) {
            const std::int64_t cx = entries[x].second->count, cy = entries[y].second->count;
            return cx != cy ? cx > cy : keys[x] < keys[y];
        });
    }
    // Position i of the result takes the entry that ranked[i] names; only the pointer pairs are
    // moved.
    Ranked out(entries.size());
    const std::size_t *const positions = ranked.data();
    const std::pair<const QString *, const Entry *> *const from = entries.data();
    std::pair<const QString *, const Entry *> *const to = out.data();
    for (std::size_t i = 0, n = out.size(); i < n; ++i)
        to[i] = from[positions[i]];
    return out;
}

// A key's first four code units, the first highest, zero past the end: in the keys' own order
// where they differ.
quint64 keyBeginning(QStringView text)
{
    const char16_t *units = text.utf16();
    const qsizetype n = text.size();
    quint64 value = 0;
    if (n >= 4) {
        // One load; the units' order reversed (byte order, then each unit's bytes back).
        std::memcpy(&value, units, 8);
        // For "abcd" on a little-endian machine the load gives 0x0064006300620061, the byte swap
        // 0x6100620063006400, and the masks and shifts 0x0061006200630064, with the first unit on
        // top.
        value = __builtin_bswap64(value);
        return ((value & 0x00ff00ff00ff00ffull) << 8) | ((value >> 8) & 0x00ff00ff00ff00ffull);
    }
    // "ab" gives 0x0061006200000000, below every longer key that begins with "ab" and goes on with
    // a non-zero unit. Equal values do not prove equal keys, so callers then compare the texts.
    for (qsizetype i = 0; i < 4; ++i)
        value = (value << 16) | (i < n ? units[i] : 0);
    return value;
}

} // namespace

Ranked Ledger::rankedEntries(std::int64_t minimumCount, const QSet<QString> &excluding) const
{
    // Sized for the whole ledger, since how many entries survive the filter is known only after
    // the walk.
    Kept kept(entries.size());
    for (const auto &[key, entry] : entries)
        if (entry.count >= minimumCount && !entry.dismissed && !excluding.contains(key))
            kept.add(&key, &entry);
    kept.finish();
    return byCountThenTerm(kept);
}

Ranked Ledger::rankedEntries(std::int64_t minimumCount, const std::vector<QStringView> &excluding) const
{
    // The entries come in key order: each excluded key is found by halving, with no set made of
    // either side. The halving reads the keys' beginnings from one array and their texts only
    // where those are equal; each entry is read once, in one walk of the map.
    const std::size_t all = entries.size();
    std::vector<const QString *> keys(all);
    std::vector<const Entry *> found(all);
    std::vector<QStringView> terms(all);
    std::vector<std::int64_t> counts(all);
    std::vector<quint64> beginnings(all);
    const QString **keyAt = keys.data();
    const Entry **foundAt = found.data();
    QStringView *termAt = terms.data();
    std::int64_t *countAt = counts.data();
    quint64 *beginningAt = beginnings.data();
    std::size_t size = 0;
    // Rare and dismissed entries drop out here. The rest keep the map's key order, which the
    // halving below depends on.
    for (const auto &[key, entry] : entries)
        if (entry.count >= minimumCount && !entry.dismissed) {
            keyAt[size] = &key;
            foundAt[size] = &entry;
            termAt[size] = entry.term;
            countAt[size] = entry.count;
            beginningAt[size] = keyBeginning(key);
            ++size;
        }
    const QString *const *const keyOf = keys.data();
    const quint64 *const begins = beginnings.data();
    // Exclusions are only marked, not erased, so positions stay valid for the next search and a
    // repeated key merely sets its mark again.
    std::vector<char> excluded(size, 0);
    for (const QStringView key : excluding) {
        const quint64 b = keyBeginning(key);
        std::size_t low = 0;
        std::size_t high = size;
        // Finds the first key that is not below the sought one: among "apple", "delta" and
        // "omega", looking for "delta" ends with low at 1.
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if (begins[middle] < b || (begins[middle] == b && QStringView(*keyOf[middle]) < key))
                low = middle + 1;
            else
                high = middle;
        }
        // Low may equal size, or point at a larger key, when the excluded key is not among the
        // candidates; nothing is marked then.
        if (low < size && begins[low] == b && QStringView(*keyOf[low]) == key)
            excluded[low] = 1;
    }
    // Going through the survivors in key order gives the ranking its order for equal terms.
    Kept kept(size);
    for (std::size_t i = 0; i < size; ++i)
        if (!excluded[i])
            kept.add(keyOf[i], foundAt[i], termAt[i], countAt[i]);
    kept.finish();
    return byCountThenTerm(kept);
}

// Copies what the ranked pointers refer to, so the result stays usable after the ledger changes.
std::vector<Suggestion> Ledger::suggestions(std::int64_t minimumCount, const QSet<QString> &excluding) const
{
    std::vector<Suggestion> out;
    for (const auto &[key, entry] : rankedEntries(minimumCount, excluding))
        out.push_back({entry->term, entry->count, entry->heardAs, *key});
    return out;
}

// ordered_json keeps members in insertion order, so entries are written in the map's key order and
// equal ledgers give equal bytes.
QByteArray encode(const Ledger &ledger)
{
    nlohmann::ordered_json entries = nlohmann::ordered_json::object();
    for (const auto &[key, e] : ledger.entries) {
        nlohmann::ordered_json heard = nlohmann::ordered_json::array();
        for (const QString &h : e.heardAs)
            heard.push_back(h.toStdString());
        // A braced list whose items are all pairs beginning with a string becomes a JSON object,
        // not an array.
        entries[key.toStdString()] = {{"term", e.term.toStdString()},
                                      {"count", e.count},
                                      {"heardAs", heard},
                                      {"lastSeen", e.lastSeen.timeIntervalSinceReferenceDate()},
                                      {"dismissed", e.dismissed}};
    }
    nlohmann::ordered_json root = {{"entries", entries}};
    return QByteArray::fromStdString(root.dump());
}

// All or nothing: malformed JSON throws from the parser, and one bad entry throws away the whole
// result, so a caller never receives half a ledger.
Ledger decode(const QByteArray &bytes)
{
    const nlohmann::json root = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size());
    if (!root.is_object() || !root.contains("entries") || !root["entries"].is_object())
        throw std::runtime_error("ledger: no entries");
    Ledger ledger;
    for (const auto &[key, stored] : root["entries"].items()) {
        const nlohmann::json &value = stored; // a lambda cannot capture a structured binding in Clang 14
        // The presence check is required, not just helpful: operator[] on a const json object must
        // not be given a missing key.
        const auto member = [&](const char *name) -> const nlohmann::json & {
            if (!value.is_object() || !value.contains(name))
                throw std::runtime_error("ledger: entry lacks a member");
            return value[name];
        };
        const nlohmann::json &term = member("term");
        const nlohmann::json &count = member("count");
        const nlohmann::json &heard = member("heardAs");
        const nlohmann::json &lastSeen = member("lastSeen");
        const nlohmann::json &dismissed = member("dismissed");
        // Kinds are checked before any conversion. The count has to be stored as an integer, so
        // 3.0 is refused, while lastSeen may be either an integer or a fraction.
        if (!term.is_string() || !count.is_number_integer() || !heard.is_array() || !lastSeen.is_number() || !dismissed.is_boolean())
            throw std::runtime_error("ledger: entry member of the wrong kind");
        Entry entry;
        entry.term = QString::fromStdString(term.get<std::string>());
        entry.count = count.get<std::int64_t>();
        for (const auto &h : heard) {
            if (!h.is_string())
                throw std::runtime_error("ledger: heard-as not a text");
            entry.heardAs << QString::fromStdString(h.get<std::string>());
        }
        entry.lastSeen = Date(lastSeen.get<double>());
        entry.dismissed = dismissed.get<bool>();
        // The stored key is used as it is, not derived again from the term.
        ledger.entries[QString::fromStdString(key)] = entry;
    }
    return ledger;
}

} // namespace ostrel::VocabCorrections

namespace ostrel {

VocabCorrectionStore::VocabCorrectionStore(const QString &directory, QObject *parent)
    : QObject(parent), m_path(QDir(directory).filePath(QString::fromLatin1(kFileName)))
{
    QByteArray bytes;
    // A missing file is the normal first start: the ledger stays empty and nothing is set aside.
    if (!QFileInfo::exists(m_path) || !readWholeFile(m_path, bytes))
        return;
    try {
        m_ledger = VocabCorrections::decode(bytes);
    } catch (const std::exception &) {
        // A damaged ledger is kept aside: the next save must not be the end of what it held.
        m_ledger = {};
        keepFileAside(m_path);
    }
}

// Created on first use and never deleted, so no destructor runs at exit while other code may still
// hold the reference.
VocabCorrectionStore &VocabCorrectionStore::shared()
{
    static VocabCorrectionStore *store = new VocabCorrectionStore(Paths::supportFolder());
    return *store;
}

// All corrections of one edit share one time, one write and one signal. An edit that teaches
// nothing touches neither the file nor the listeners.
void VocabCorrectionStore::recordCorrections(const QString &before, const QString &after)
{
    const std::vector<VocabCorrections::Correction> found = VocabCorrections::corrections(before, after);
    if (found.empty())
        return;
    const Date now = Date::now();
    for (const auto &c : found)
        m_ledger.record(c.wrong, c.right, now);
    persist();
    Q_EMIT changed();
}

void VocabCorrectionStore::markDismissed(const QString &term)
{
    m_ledger.dismiss(term);
    persist();
    Q_EMIT changed();
}

void VocabCorrectionStore::forget(const QString &term)
{
    m_ledger.remove(term);
    persist();
    Q_EMIT changed();
}

// Since persist() is not called here, the file keeps its old contents until a later change writes
// the emptied ledger, with that change, over it.
void VocabCorrectionStore::clear()
{
    m_ledger = {};
    Q_EMIT changed();
}

// Writes the whole ledger, so a change that could not be saved stays in memory and goes out with
// the next write that succeeds. Mode 0600 lets only the owner read or write the file.
bool VocabCorrectionStore::persist()
{
    try {
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        writeFileAtomically(m_path, VocabCorrections::encode(m_ledger), 0600);
        return true;
    } catch (const std::exception &error) {
        FailureScope::shared().report(FailureOperation::vocabularyWrite, std::current_exception());
        qCCritical(Log::app()).noquote() << "vocabulary suggestion ledger persist failed:" << error.what();
        return false;
    }
}

} // namespace ostrel

#include "moc_VocabCorrections.cpp"
