/*
 * Turns one snapshot of the vocabulary page's inputs into the values its widgets are built from.
 * `spec` settles the buttons and hints first, then writes the ranked ledger corrections as
 * suggestion rows, and last sorts the terms into kind sections or picks a state for an empty list.
 * Rows point into the input's terms, edits and ledger, while their detail views point into the
 * spec's own text. Both detail paths therefore finish that text before making a view of it.
 */
#include "Ostrel/Vocabulary/VocabularyPaneSpec.h"

#include "OstrelKit/Strings/TextLookup.h"
#include "OstrelKit/Support/TextOrder.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <numeric>

namespace ostrel::VocabularyPane {

using Strings::TextLookup;

// `term` leaves the switch for the shared return, so a value outside the enumerators is titled
// "Terms" as well.
QString kindTitle(VocabTerms::Kind kind)
{
    switch (kind) {
    case VocabTerms::Kind::person:
        return TextLookup::localizedText("People");
    case VocabTerms::Kind::acronym:
        return TextLookup::localizedText("Acronyms");
    case VocabTerms::Kind::term:
        break;
    }
    return TextLookup::localizedText("Terms");
}

QString kindSymbol(VocabTerms::Kind kind)
{
    switch (kind) {
    case VocabTerms::Kind::person:
        return QStringLiteral("person");
    case VocabTerms::Kind::acronym:
        return QStringLiteral("textformat.abc");
    case VocabTerms::Kind::term:
        break;
    }
    return QStringLiteral("text.quote");
}

VocabularyPaneSpec spec(const VocabularyPaneInput &input)
{
    VocabularyPaneSpec s;
    // Gives the reference below something to bind to when `terms` is null; being static, it
    // outlives the call.
    static const std::vector<VocabTermOut> none;
    const std::vector<VocabTermOut> &terms = input.terms ? *input.terms : none;
    s.canAdd = !input.adding && !VocabTerms::clean(input.draft).isEmpty();
    s.status = input.status;
    s.loadFailure = input.loadFailure;
    s.import.inviteesEnabled = input.canReadCalendars;
    // Any state but denied keeps the button on, so an undetermined access can still be asked for
    // by pressing it.
    s.import.contactsEnabled = input.contactsAccess != ContactsImport::Access::denied && !input.readingContacts;
    s.import.failure = input.importFailure;
    s.import.calendarHint = !input.canReadCalendars;
    s.import.contactsHint = input.contactsAccess == ContactsImport::Access::denied;

    if (input.ledger) {
        // The terms' matching forms, looked up in the ledger's own order rather than put in a set.
        const VocabTerms::NormalizedForms known =
            VocabTerms::normalizedVocabTerms(terms.size(), [&terms](std::size_t i) -> const QString & { return terms[i].term; });
        const QString detail = TextLookup::localizedText("Heard as %@ \u00b7 fixed %lld times");
        // The format is cut at its two places once; a translation that reorders them is filled in full.
        const qsizetype text = detail.indexOf(QLatin1String("%@"));
        const qsizetype number = detail.indexOf(QLatin1String("%lld"));
        // The fast path needs `%@` ahead of `%lld` and no other percent sign; a swapped order or a
        // literal `%%` goes to `TextLookup::fill`. In the English text `%@` is at 9 and `%lld` at
        // 20, so `middle` is the 9 characters from 11 and `tail` starts at 24.
        const bool simple = text >= 0 && number > text && detail.count(QLatin1Char('%')) == 2;
        const QStringView head = QStringView(detail).left(simple ? text : 0);
        const QStringView middle = simple ? QStringView(detail).mid(text + 2, number - text - 2) : QStringView();
        const QStringView tail = simple ? QStringView(detail).mid(number + 4) : QStringView();
        // The ledger's own entries, read in place: a row keeps views of its key and term and of
        // its line in one text holding every line, written by plain copies: no text of its own
        // per row.
        const auto ranked = input.ledger->rankedEntries(2, known.views);
        const std::size_t count = ranked.size();
        s.suggestions.resize(count);
        // A 64-bit value takes at most 20 characters with its sign, so 24 are enough; `to_chars`
        // writes no terminator and the length is returned instead.
        const auto digitsOf = [](std::int64_t value, char *to) { return std::to_chars(to, to + 24, value).ptr - to; };
        if (simple) {
            const char16_t *const headText = head.utf16();
            const char16_t *const middleText = middle.utf16();
            const char16_t *const tailText = tail.utf16();
            const qsizetype headSize = head.size(), middleSize = middle.size(), tailSize = tail.size();
            const qsizetype fixed = headSize + middleSize + tailSize;
            char digits[24];
            // One pass: each line's size is known before it is written, and the text grows by
            // doubling; views are made once it no longer moves.
            std::vector<qsizetype> ends(count);
            // A first guess of 32 characters a line for the heard words and digits; longer lines
            // are met by the growth below.
            qsizetype capacity = qsizetype(count) * (fixed + 32);
            s.suggestionDetails = QString(capacity, Qt::Uninitialized);
            char16_t *base = reinterpret_cast<char16_t *>(s.suggestionDetails.data());
            qsizetype at = 0;
            for (std::size_t i = 0; i < count; ++i) {
                const VocabCorrections::Entry &entry = *ranked[i].second;
                const qsizetype heard = entry.heardAs.size();
                const QString *heardAs = entry.heardAs.constData();
                const qsizetype digitCount = digitsOf(entry.count, digits);
                // Heard as "Jon" and "John", fixed 3 times, in English: 24 fixed characters, 1
                // digit, 2 for one separator and 7 letters make 34. No heard words means no
                // separator, hence the test for zero.
                qsizetype size = fixed + digitCount + (heard > 0 ? 2 * (heard - 1) : 0);
                for (qsizetype h = 0; h < heard; ++h)
                    size += heardAs[h].size();
                // The maximum covers a single line longer than the doubled text. Resizing can move
                // the buffer, so `base` is read again before `to` is derived from it.
                if (at + size > capacity) {
                    capacity = std::max(2 * capacity, at + size);
                    s.suggestionDetails.resize(capacity);
                    base = reinterpret_cast<char16_t *>(s.suggestionDetails.data());
                }
                char16_t *to = base + at;
                const auto put = [&to](const char16_t *from, qsizetype n) {
                    // `memcpy` must not be given a null pointer even for zero bytes, and an empty
                    // view may hold one.
                    if (n > 0)
                        std::memcpy(to, from, std::size_t(n) * sizeof(char16_t));
                    to += n;
                };
                put(headText, headSize);
                for (qsizetype h = 0; h < heard; ++h) {
                    if (h > 0) {
                        *to++ = u',';
                        *to++ = u' ';
                    }
                    put(reinterpret_cast<const char16_t *>(heardAs[h].constData()), heardAs[h].size());
                }
                put(middleText, middleSize);
                for (qsizetype d = 0; d < digitCount; ++d)
                    *to++ = char16_t(digits[d]);
                put(tailText, tailSize);
                at += size;
                // Offsets survive a move of the text, which pointers would not.
                ends[i] = at;
            }
            s.suggestionDetails.truncate(at);
            const QStringView all(s.suggestionDetails);
            for (std::size_t i = 0; i < count; ++i) {
                // Lines follow each other with no separator, so each begins where the last ended:
                // ends of 34 and 70 give the second row 36 characters from 34.
                const qsizetype begin = i > 0 ? ends[i - 1] : 0;
                s.suggestions[i] = {ranked[i].first, &ranked[i].second->term, all.mid(begin, ends[i] - begin)};
            }
        } else {
            std::vector<qsizetype> ends(count);
            for (std::size_t i = 0; i < count; ++i) {
                const VocabCorrections::Entry &entry = *ranked[i].second;
                // Appending can reallocate the text, so this path records ends as well and makes
                // its views in a second loop.
                s.suggestionDetails += TextLookup::fill(detail, {entry.heardAs.join(QStringLiteral(", ")), qint64(entry.count)});
                ends[i] = s.suggestionDetails.size();
            }
            const QStringView all(s.suggestionDetails);
            for (std::size_t i = 0; i < count; ++i) {
                const qsizetype begin = i > 0 ? ends[i - 1] : 0;
                s.suggestions[i] = {ranked[i].first, &ranked[i].second->term, all.mid(begin, ends[i] - begin)};
            }
        }
    }

    if (!terms.empty()) {
        s.termsForm = VocabularyPaneSpec::TermsForm::kinds;
        // One stable sort by name, then split by kind: each kind keeps the name order and, for equal
        // names, the store's order. The page is drawn again on every change.
        const TextOrder order;
        // The kind's numeric value is the index here and in `rows`, so the kinds must be numbered
        // 0 to 2; a new kind needs larger arrays.
        std::size_t counts[3] = {0, 0, 0};
        std::vector<std::size_t> kindOf(terms.size());
        std::vector<QStringView> names;
        names.reserve(terms.size());
        for (std::size_t i = 0; i < terms.size(); ++i) {
            kindOf[i] = std::size_t(terms[i].resolvedKind());
            ++counts[kindOf[i]];
            names.emplace_back(terms[i].term);
        }
        const std::vector<std::size_t> byName = order.orderedPositions(names);
        std::vector<VocabularyPaneSpec::TermRow> rows[3];
        for (std::size_t k = 0; k < 3; ++k)
            rows[k].reserve(counts[k]);
        // Null stands for both no map and an empty one, which spares a hash lookup for each term
        // in the usual case.
        const QHash<QString, QString> *const edits = input.edits && !input.edits->isEmpty() ? input.edits : nullptr;
        const VocabTermOut *const base = terms.data();
        for (const std::size_t i : byName) {
            const VocabTermOut *t = base + i;
            const auto edit = edits ? edits->constFind(t->id) : QHash<QString, QString>::const_iterator();
            const bool edited = edits && edit != edits->constEnd();
            // A pending edit changes the text shown but not the position, which comes from the
            // stored name, so a row stays put while it is being retyped.
            rows[kindOf[i]].push_back({edited ? &*edit : &t->term, t});
        }
        // This list, not the enum's numbering, sets the order of the sections; a kind with no
        // terms gets none.
        for (VocabTerms::Kind kind : {VocabTerms::Kind::person, VocabTerms::Kind::acronym, VocabTerms::Kind::term})
            if (std::vector<VocabularyPaneSpec::TermRow> &section = rows[std::size_t(kind)]; !section.empty())
                s.sections.push_back({kind, kindTitle(kind), kindSymbol(kind), std::move(section)});
    } else if (input.loadFailure) {
        // A failure outranks `loading`, but it hides the list's place only when there are no
        // terms; terms already held stay visible beside it.
        s.termsForm = VocabularyPaneSpec::TermsForm::nothing;
    } else {
        s.termsForm = input.loading ? VocabularyPaneSpec::TermsForm::loading : VocabularyPaneSpec::TermsForm::empty;
    }
    return s;
}

} // namespace ostrel::VocabularyPane
