#pragma once

// What the vocabulary page shows, as plain values: the add row, the suggestions drawn from the
// correction ledger, the load failure, and the terms by kind (or the loading or empty state).

#include "OstrelKit/Models/VocabTermOut.h"
#include "OstrelKit/Vocabulary/VocabCorrections.h"
#include "OstrelKit/Vocabulary/VocabTerms.h"
#include "Platform/Contacts/ContactsImport.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringView>

#include <optional>
#include <vector>

namespace ostrel {

class VocabStore;

struct VocabularyPaneInput {
    const std::vector<VocabTermOut> *terms = nullptr;
    bool loading = false;
    std::optional<QString> loadFailure;
    std::optional<QString> status;
    const VocabCorrections::Ledger *ledger = nullptr;
    QString draft;
    bool adding = false;
    // Texts typed into term fields and not committed, by term id.
    const QHash<QString, QString> *edits = nullptr;
    bool canReadCalendars = false;
    ContactsImport::Access contactsAccess = ContactsImport::Access::granted;
    // True while names are being read, so a second press starts no second read.
    bool readingContacts = false;
    std::optional<QString> importFailure;
};

// The rows read the input's terms, edits and ledger in place (the page is drawn again on every
// change of them, and these are many): valid until one of them changes.
struct VocabularyPaneSpec {
    struct SuggestionRow {
        const QString *id = nullptr;    // the ledger's key
        const QString *term = nullptr;  // the ledger's term
        QStringView detail;             // "Heard as …, … · fixed N times", in `suggestionDetails`
    };
    struct TermRow {
        const QString *text = nullptr;  // what the field shows: the pending edit, else the term
        const VocabTermOut *term = nullptr;
        const QString &id() const { return term->id; }
    };
    struct KindSection {
        VocabTerms::Kind kind;
        QString title;
        QString symbol;
        std::vector<TermRow> rows;
    };
    enum class TermsForm { kinds, nothing, loading, empty };
    struct ImportBlock {
        bool inviteesEnabled = false;
        bool contactsEnabled = false;
        // "Couldn't read names from Contacts." and this text under it.
        std::optional<QString> failure;
        bool calendarHint = false;
        bool contactsHint = false;
    };

    bool canAdd = false;
    std::optional<QString> status;
    std::vector<SuggestionRow> suggestions;
    // Every suggestion's detail line, one after another.
    QString suggestionDetails;
    std::optional<QString> loadFailure;
    TermsForm termsForm = TermsForm::empty;
    std::vector<KindSection> sections;
    ImportBlock import;
};

namespace VocabularyPane {
VocabularyPaneSpec spec(const VocabularyPaneInput &input);
QString kindTitle(VocabTerms::Kind kind);
QString kindSymbol(VocabTerms::Kind kind);
} // namespace VocabularyPane

} // namespace ostrel
