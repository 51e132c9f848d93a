#pragma once

// The Vocabulary page of the settings window: add a term, rename or delete one in place, take or
// reject the terms the correction ledger suggests, import names from the desktop's contacts or
// from meeting invitees. It draws VocabularyPane's spec of the shared vocabulary store and ledger;
// it keeps only the add field, the pending edits, the add in flight and the open import.

#include "Ostrel/Design/SettingsControls.h"
#include "Ostrel/Vocabulary/VocabImport.h"
#include "Ostrel/Vocabulary/VocabularyPaneSpec.h"
#include "OstrelKit/Base/Cancellation.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QPointer>

#include <functional>

class QDialog;
class QLineEdit;

namespace ostrel {

class VocabCorrectionStore;
class VocabImportSheet;
class VocabStore;

class VocabularySettingsForm : public SettingsForm {
    Q_OBJECT
public:
    // Without them: the shared store and ledger.
    explicit VocabularySettingsForm(VocabStore *store = nullptr, VocabCorrectionStore *ledger = nullptr, QWidget *parent = nullptr);
    // Cancels the load its appearance started.
    ~VocabularySettingsForm() override;

    // Where the imports read names.
    struct ImportSources {
        // The desktop's contacts; nothing when no address-book service runs here.
        std::function<QCoro::Task<std::optional<QStringList>>()> contactNames;
        // Without the service: the vCard file the user picks, nothing when they cancel, and its names.
        std::function<std::optional<QString>(QWidget *over)> chooseVCardFile;
        std::function<QCoro::Task<QStringList>(QString path)> vCardNames;
        // The desktop calendars' attendees (other than the user) from days back to days ahead.
        std::function<bool()> canReadCalendars;
        std::function<QStringList(int daysBack, int daysAhead)> attendeeNames;
        std::function<void()> openCalendarSettings;
    };
    // The address books and vCard files of this desktop, and its calendars.
    static ImportSources desktopSources();
    void setImportSources(ImportSources sources);

    // What was drawn last; its rows read the store and the ledger in place, so only until either
    // changes (the page is drawn again then).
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
    QCoro::Task<void> importFromContacts();
    void importFromMeetingInvitees();
    void addImported(std::vector<VocabTerms::Candidate> chosen);
    void cancelImport();
    void openCalendarSettings();
    void refreshContactsAccess();
    const std::optional<VocabImport> &importing() const { return m_importing; }
    VocabImportSheet *importSheet() const;
    // A new lower-case UUID text for each candidate.
    static QString makeCandidateID();
    // Draws the page from the store and ledger now (normally after their changes settle).
    void build();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void queueBuild();
    QWidget *buildAddSection();
    QWidget *buildSuggestions();
    QWidget *buildLoadFailure();
    QWidget *buildTerms();
    QWidget *buildImport();
    void present(VocabImport import);
    void closeSheet();

    QPointer<VocabStore> m_store;
    // The load the page started as it came on screen; cancelled when it leaves.
    CancellationSource m_appearanceLoad;
    QPointer<VocabCorrectionStore> m_ledger;
    VocabularyPaneSpec m_spec;
    QWidget *m_content = nullptr;
    QLineEdit *m_addField = nullptr;
    QString m_draft;
    bool m_adding = false;
    QHash<QString, QString> m_edits;
    bool m_buildQueued = false;
    ImportSources m_sources;
    std::optional<VocabImport> m_importing;
    std::optional<QString> m_importFailure;
    ContactsImport::Access m_contactsAccess;
    bool m_readingContacts = false;
    // The control that had the keyboard when a build found it off; the next build gives it back.
    QString m_focusAfterBuild;
    QPointer<QDialog> m_sheet;
};

void registerVocabularySettingsPage();

} // namespace ostrel
