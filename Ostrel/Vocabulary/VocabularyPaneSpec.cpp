#include "Ostrel/Vocabulary/VocabularyPaneSpec.h"

#include "OstrelKit/Strings/TextLookup.h"
#include "OstrelKit/Support/TextOrder.h"

#include <algorithm>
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
        std::vector<VocabCorrections::Suggestion> suggestions = input.ledger->suggestions(2, known);
        s.suggestions.reserve(suggestions.size());
        for (VocabCorrections::Suggestion &suggestion : suggestions) {
            const QString heard = suggestion.heardAs.join(QStringLiteral(", "));
            QString line;
            if (simple) {
                line.reserve(head.size() + heard.size() + middle.size() + 20 + tail.size());
                line.append(head).append(heard).append(middle).append(QString::number(suggestion.count)).append(tail);
            } else {
                line = TextLookup::fill(detail, {heard, qint64(suggestion.count)});
            }
            s.suggestions.push_back({std::move(suggestion.id), std::move(suggestion.term), std::move(line)});
        }
    }

    if (!terms.empty()) {
        s.termsForm = VocabularyPaneSpec::TermsForm::kinds;
        // One stable sort by name, then split by kind: each kind keeps the name order and, for equal
        // names, the store's order. Keyed once per term: the page is drawn again on every change.
        const TextOrder order;
        std::vector<TextOrderKey> keys;
        keys.reserve(terms.size());
        std::size_t counts[3] = {0, 0, 0};
        std::vector<std::size_t> kindOf(terms.size());
        for (std::size_t i = 0; i < terms.size(); ++i) {
            keys.push_back(order.key(terms[i].term));
            kindOf[i] = std::size_t(terms[i].resolvedKind());
            ++counts[kindOf[i]];
        }
        std::vector<std::size_t> byName(terms.size());
        std::iota(byName.begin(), byName.end(), std::size_t(0));
        std::stable_sort(byName.begin(), byName.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
        std::vector<VocabularyPaneSpec::TermRow> rows[3];
        for (std::size_t k = 0; k < 3; ++k)
            rows[k].reserve(counts[k]);
        for (std::size_t i : byName) {
            const VocabTermOut &t = terms[i];
            const auto edit = input.edits ? input.edits->constFind(t.id) : QHash<QString, QString>::const_iterator();
            const bool edited = input.edits && edit != input.edits->constEnd();
            rows[kindOf[i]].push_back({t.id, edited ? *edit : t.term, t});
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
