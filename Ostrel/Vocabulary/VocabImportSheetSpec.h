#pragma once

// What the import sheet shows for its candidates and selection, as plain values; and the selection
// rules: every new candidate starts ticked, known ones can never be chosen.

#include "OstrelKit/Strings/QuietStateContent.h"
#include "OstrelKit/Vocabulary/VocabTerms.h"

#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>
#include <vector>

namespace ostrel {

struct VocabImportSheetSpec {
    enum class SecondLine { none, choose, allKnown };
    struct Row {
        QString id;
        QString term;
        // A new candidate has a checkbox; a known one says "Already added".
        bool checkbox = false;
        bool checked = false;
    };

    QString title;
    SecondLine secondLine = SecondLine::none;
    std::optional<QuietStateContent> allKnownState;
    bool selectionButtons = false;
    std::vector<Row> rows;
    // Instead of the list when there are no candidates.
    std::optional<QuietStateContent> emptyState;
    bool showsAdd = false;
    bool addEnabled = false;

    static VocabImportSheetSpec make(const std::vector<VocabTerms::Candidate> &candidates, const QString &emptyMessage,
                                     const QSet<QString> &selected);
    // The ids of the candidates not yet in the vocabulary: the first selection and "Select all".
    static QSet<QString> newIDs(const std::vector<VocabTerms::Candidate> &candidates);
    // The chosen candidates in list order, whatever order they were ticked in.
    static std::vector<VocabTerms::Candidate> chosen(const std::vector<VocabTerms::Candidate> &candidates, const QSet<QString> &selected);
    // The body that marks an import from Contacts.
    static QString contactsEmptyMessage();
    static QString inviteesEmptyMessage();
};

} // namespace ostrel
