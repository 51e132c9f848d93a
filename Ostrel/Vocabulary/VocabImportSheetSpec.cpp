/*
 * Computes, from a candidate list and a set of selected ids, the plain values an import sheet
 * displays and the candidates it hands back. Nothing is kept between calls, so a changed selection
 * needs a fresh `make`. Both `make` and `chosen` test `alreadyKnown` themselves, so a known id
 * that strays into the selection is neither ticked nor returned.
 */
#include "Ostrel/Vocabulary/VocabImportSheetSpec.h"

#include "OstrelKit/Strings/Catalogue.h"

#include <algorithm>

namespace ostrel {

QString VocabImportSheetSpec::contactsEmptyMessage()
{
    return Strings::App::noNamesFoundInContacts().body;
}

QString VocabImportSheetSpec::inviteesEmptyMessage()
{
    return Strings::App::noMeetingNamesToImport().body;
}

QSet<QString> VocabImportSheetSpec::newIDs(const std::vector<VocabTerms::Candidate> &candidates)
{
    QSet<QString> ids;
    for (const VocabTerms::Candidate &c : candidates)
        if (!c.alreadyKnown)
            ids.insert(c.id);
    return ids;
}

std::vector<VocabTerms::Candidate> VocabImportSheetSpec::chosen(const std::vector<VocabTerms::Candidate> &candidates, const QSet<QString> &selected)
{
    std::vector<VocabTerms::Candidate> out;
    for (const VocabTerms::Candidate &c : candidates)
        if (!c.alreadyKnown && selected.contains(c.id))
            out.push_back(c);
    return out;
}

VocabImportSheetSpec VocabImportSheetSpec::make(const std::vector<VocabTerms::Candidate> &candidates, const QString &emptyMessage,
                                                const QSet<QString> &selected)
{
    VocabImportSheetSpec s;
    s.title = Strings::Vocabulary::addToVocabulary();
    // False for an empty list too, so the branch below tests for candidates as well: two known
    // ones give `allKnown`, while no candidates leave `none` and fill `emptyState`.
    const bool anyNew = std::any_of(candidates.begin(), candidates.end(), [](const VocabTerms::Candidate &c) { return !c.alreadyKnown; });
    if (anyNew) {
        s.secondLine = SecondLine::choose;
    } else if (!candidates.empty()) {
        s.secondLine = SecondLine::allKnown;
        s.allKnownState = Strings::App::theseNamesAreAlreadyAdded();
    }
    s.selectionButtons = anyNew;
    s.rows.reserve(candidates.size());
    for (const VocabTerms::Candidate &c : candidates)
        s.rows.push_back({c.id, c.term, !c.alreadyKnown, !c.alreadyKnown && selected.contains(c.id)});
    // The message doubles as the source marker: text equal to the Contacts body picks the Contacts
    // state, and other text falls to the meeting one.
    if (candidates.empty())
        s.emptyState = emptyMessage == contactsEmptyMessage() ? Strings::App::noNamesFoundInContacts() : Strings::App::noMeetingNamesToImport();
    s.showsAdd = anyNew;
    s.addEnabled = anyNew && std::any_of(s.rows.begin(), s.rows.end(), [](const Row &r) { return r.checked; });
    return s;
}

} // namespace ostrel
