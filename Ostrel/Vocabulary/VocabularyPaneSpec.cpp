#include "Ostrel/Vocabulary/VocabularyPaneSpec.h"

#include "OstrelKit/Strings/TextLookup.h"
#include "OstrelKit/Support/TextOrder.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <numeric>

namespace ostrel::VocabularyPane {

using Strings::TextLookup;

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
    static const std::vector<VocabTermOut> none;
    const std::vector<VocabTermOut> &terms = input.terms ? *input.terms : none;
    s.canAdd = !input.adding && !VocabTerms::clean(input.draft).isEmpty();
    s.status = input.status;
    s.loadFailure = input.loadFailure;
    s.import.inviteesEnabled = input.canReadCalendars;
    s.import.contactsEnabled = input.contactsAccess != ContactsImport::Access::denied && !input.readingContacts;
    s.import.failure = input.importFailure;
    s.import.calendarHint = !input.canReadCalendars;
    s.import.contactsHint = input.contactsAccess == ContactsImport::Access::denied;

    if (input.ledger) {
        QSet<QString> known;
        known.reserve(qsizetype(terms.size()));
        for (const VocabTermOut &t : terms)
            known.insert(t.normalizedTerm());
        const QString detail = TextLookup::localizedText("Heard as %@ \u00b7 fixed %lld times");
        // The format is cut at its two places once; a translation that reorders them is filled in full.
        const qsizetype text = detail.indexOf(QLatin1String("%@"));
        const qsizetype number = detail.indexOf(QLatin1String("%lld"));
        const bool simple = text >= 0 && number > text && detail.count(QLatin1Char('%')) == 2;
        const QStringView head = QStringView(detail).left(simple ? text : 0);
        const QStringView middle = simple ? QStringView(detail).mid(text + 2, number - text - 2) : QStringView();
        const QStringView tail = simple ? QStringView(detail).mid(number + 4) : QStringView();
        // The ledger's own entries, read in place: a row copies only what it shows.
        const auto ranked = input.ledger->rankedEntries(2, known);
        s.suggestions.reserve(ranked.size());
        for (const auto &[key, entry] : ranked) {
            QString line;
            if (simple) {
                // One text of the final size, written by plain copies: no joined or number text
                // of its own per row, and no growth.
                char digits[24];
                const auto written = std::to_chars(digits, digits + sizeof digits, entry->count);
                const qsizetype digitCount = written.ptr - digits;
                const QStringList &heardAs = entry->heardAs;
                qsizetype size = head.size() + middle.size() + digitCount + tail.size();
                for (const QString &h : heardAs)
                    size += h.size() + 2;
                if (!heardAs.isEmpty())
                    size -= 2;
                line = QString(size, Qt::Uninitialized);
                char16_t *to = reinterpret_cast<char16_t *>(line.data());
                const auto put = [&to](QStringView piece) {
                    std::memcpy(to, piece.utf16(), std::size_t(piece.size()) * sizeof(char16_t));
                    to += piece.size();
                };
                put(head);
                for (qsizetype i = 0; i < heardAs.size(); ++i) {
                    if (i > 0) {
                        *to++ = u',';
                        *to++ = u' ';
                    }
                    put(heardAs[i]);
                }
                put(middle);
                for (qsizetype i = 0; i < digitCount; ++i)
                    *to++ = char16_t(digits[i]);
                put(tail);
            } else {
                line = TextLookup::fill(detail, {entry->heardAs.join(QStringLiteral(", ")), qint64(entry->count)});
            }
            s.suggestions.emplace_back(*key, entry->term, std::move(line));
        }
    }

    if (!terms.empty()) {
        s.termsForm = VocabularyPaneSpec::TermsForm::kinds;
        // One stable sort by name, then split by kind: each kind keeps the name order and, for equal
        // names, the store's order. The page is drawn again on every change.
        const TextOrder order;
        std::size_t counts[3] = {0, 0, 0};
        std::vector<std::size_t> kindOf(terms.size());
        for (std::size_t i = 0; i < terms.size(); ++i) {
            kindOf[i] = std::size_t(terms[i].resolvedKind());
            ++counts[kindOf[i]];
        }
        const std::vector<std::size_t> byName =
            order.orderedPositions(terms.size(), [&terms](std::size_t i) -> const QString & { return terms[i].term; });
        std::vector<VocabularyPaneSpec::TermRow> rows[3];
        for (std::size_t k = 0; k < 3; ++k)
            rows[k].reserve(counts[k]);
        for (const std::size_t i : byName) {
            const VocabTermOut &t = terms[i];
            const auto edit = input.edits ? input.edits->constFind(t.id) : QHash<QString, QString>::const_iterator();
            const bool edited = input.edits && edit != input.edits->constEnd();
            rows[kindOf[i]].emplace_back(edited ? *edit : t.term, t);
        }
        for (VocabTerms::Kind kind : {VocabTerms::Kind::person, VocabTerms::Kind::acronym, VocabTerms::Kind::term})
            if (std::vector<VocabularyPaneSpec::TermRow> &section = rows[std::size_t(kind)]; !section.empty())
                s.sections.push_back({kind, kindTitle(kind), kindSymbol(kind), std::move(section)});
    } else if (input.loadFailure) {
        s.termsForm = VocabularyPaneSpec::TermsForm::nothing;
    } else {
        s.termsForm = input.loading ? VocabularyPaneSpec::TermsForm::loading : VocabularyPaneSpec::TermsForm::empty;
    }
    return s;
}

} // namespace ostrel::VocabularyPane
