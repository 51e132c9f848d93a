#pragma once

// The Vocabulary page of the settings window: add a term, rename or delete one in place, take or
// reject the terms the correction ledger suggests. It draws VocabularyPane's spec of the shared
// vocabulary store and ledger; it keeps only the add field, the pending edits and the add in flight.

#include "Ostrel/Settings/SettingsControls.h"
#include "Ostrel/Vocabulary/VocabularyPaneSpec.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>

class QLineEdit;

namespace ostrel {

class VocabCorrectionStore;
class VocabStore;

class VocabularySettingsForm : public SettingsForm {
    Q_OBJECT
public:
    // Without them: the shared store and ledger.
    explicit VocabularySettingsForm(VocabStore *store = nullptr, VocabCorrectionStore *ledger = nullptr, QWidget *parent = nullptr);

    const VocabularyPaneSpec &shownSpec() const { return m_spec; }
    QLineEdit *addField() const { return m_addField; }
    bool adding() const { return m_adding; }
    const QHash<QString, QString> &edits() const { return m_edits; }

    void addDraft();
    void commitEdit(const VocabTermOut &term);
    void deleteTerm(const VocabTermOut &term);
    void acceptSuggestion(const QString &term);
    void dismissSuggestion(const QString &term);
    void retryLoad();
    // Draws the page from the store and ledger now (normally after their changes settle).
    void build();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void queueBuild();
    QWidget *buildAddSection();
    QWidget *buildSuggestions();
    QWidget *buildLoadFailure();
    QWidget *buildTerms();

    QPointer<VocabStore> m_store;
    QPointer<VocabCorrectionStore> m_ledger;
    VocabularyPaneSpec m_spec;
    QWidget *m_content = nullptr;
    QLineEdit *m_addField = nullptr;
    QString m_draft;
    bool m_adding = false;
    QHash<QString, QString> m_edits;
    bool m_buildQueued = false;
};

void registerVocabularySettingsPage();

} // namespace ostrel
