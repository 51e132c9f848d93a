#pragma once

// The import page of the settings window: choose or drop files and folders, review each item
// with its warnings, start, follow the import, cancel or try again, and see what arrived. Works
// on the shared import model; the onboarding flow can show the same page.

#include "Ostrel/Import/ImportAccessSection.h"
#include "Ostrel/Import/ImportHistorySection.h"
#include "Ostrel/Import/ImportViewModel.h"
#include "OstrelKit/Import/ImportReceiptReport.h"
#include "Ostrel/Design/SettingsControls.h"

#include "OstrelKit/Base/NotificationCenter.h"

#include <QtCore/QPointer>
#include <QtCore/QUuid>
#include <array>

class QLabel;
class QLineEdit;
class QComboBox;
class QListWidget;
class QListWidgetItem;
class QVBoxLayout;
class QToolButton;

namespace ostrel {

class GuidedImportHistoryRow;
struct ImportPageSpec;
class GuidedImportInformationNotice;
class GuidedImportPreparationPanel;
class GuidedImportSelectionControl;
class GuidedImportSourcePicker;
class LiveAnnouncer;
class RowActionButton;

class AppDialogPresentation;
class AppSearchField;
class AppTextField;
class CheckboxChoiceRow;
class DetailActionButton;
class GuidedImportReviewRowDelegate;
class ImportDestinationOpener;

class ImportPage : public SettingsForm {
    Q_OBJECT
public:
    using ChooserRequest = ImportAccessSection::ChooserRequest;
    // Picks paths for the model; the program's default shows the file dialog (the desktop's
    // portal where there is one); tests hand in their own.
    using Chooser = ImportAccessSection::Chooser;
    // Where to save the CSV template; empty when the user cancelled.
    using SaveChooser = ImportAccessSection::SaveChooser;

    explicit ImportPage(ImportViewModel &model, Chooser chooser = {}, QWidget *parent = nullptr);
    // The settings window's page for the category "imports" on the shared model.
    static void install();

    ImportViewModel &model() const { return *m_model; }
    // Files let go over the page: taken only for a signed-in account with no draft and nothing
    // under way.
    bool takesDrop() const;
    void dropFiles(const QStringList &paths);

    // The host's scroll to one history day (the settings window's "import.history." anchor).
    void setRevealHistory(std::function<void(const QString &dayID)> reveal) { m_historySection->setRevealHistory(std::move(reveal)); }
    // Whether the page loads availability, access and reports by itself when shown.
    void setLoadsData(bool loads) { m_loadsData = loads; }
    void setSaveChooser(SaveChooser chooser) { m_saveChooser = std::move(chooser); }
    // Inside the first-run setup: no history, and requests to show one import are ignored.
    void setInOnboarding(bool onboarding);
    // The first-run setup's moves, for its Back control and for going on without an import.
    struct OnboardingActions {
        std::function<void()> backToAccount;
        std::function<void()> continueToCalendar;
    };
    void setOnboardingActions(OnboardingActions actions);
    // The setup's footer: the import's status in a frame of its own over each step's buttons,
    // taken out of the scrolled page and stacked, centred. Made on the first call; whoever lays
    // it out owns it and keeps it while the page lives.
    QWidget *setupFooter();
    // The setup's Back: one step back in the import, asking first where choices would be lost;
    // from the source choice back to the account step.
    void goBack();
    // The setup's "Start fresh": on to the calendar, asking first where choices would be lost.
    void startFresh();
    // Back in the stage header: from the review to its scope where it has one, otherwise out of
    // the import (asking first where choices would be lost).
    void stepBack();

    // A source from the picker: asks first when a draft of another source would be dropped.
    void chooseSource(GuidedImportSource source);
    // Back to the sources: asks first when choices would be lost.
    void leave();
    bool confirmingDiscard() const { return m_confirmDiscard; }
    void discard();
    void cancelDiscard();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // The review list's keys: Up and Down through the entries, Return opens a preview.
    bool eventFilter(QObject *watched, QEvent *event) override;
    // On the scope step Return takes its Review and Escape goes back.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void sizeList(QWidget *list, int height) const;
    // The page's regions, built top to bottom in this order.
    void makeMessageRow();
    void makeSourceSection();
    void makeStageHeader();
    void makeScopeSection();
    void makeReadingStatus();
    void makeReviewSection();
    void makeScopeOrganization(QWidget *scopeContent);
    void makeReviewList(QWidget *reviewContent);
    void makeReviewHeader(QWidget *reviewContent);
    void makeReviewRows(QWidget *reviewContent);
    void makeReviewEmptyState();
    void makeReviewActions(QWidget *reviewContent);
    // Returns the "Done" button, wired with the run's other actions.
    QPushButton *makeCompletionSection();
    void makeDestinationOpener(ImportViewModel &model);
    void connectRunActions(QPushButton *another);
    void makeDiscardDialog();
    void observeModel(ImportViewModel &model);

    void refreshScope();
    void setConfirmDiscard(bool shown);
    // The page drawn again from what the model shows, region by region top to bottom.
    void refresh();
    // What earlier imports brought in, asked for once per chosen source.
    void loadProvenanceForSource();
    // Whether the step changed since the last pass; the focus follows it to its heading.
    bool followStep(GuidedImportStep step);
    void refreshStageHeader();
    void refreshStepSections(const ImportPageSpec &spec);
    void refreshReviewRegion(const ImportPageSpec &spec);
    void refreshReviewChecks();
    void relayoutSoon();
    // The running import's status line, cancel and retry.
    void refreshRun();

    // The setup's status frame over its footer's buttons, where the setup shows that footer.
    void refreshStatusFrame();
    void rebuildList();
    QString listedKey() const;
    void itemToggled(QListWidgetItem *item);
    // One button per place the finished import's items went.
    void rebuildDestinations(const ImportReceipt &receipt);

    ImportDestinationOpener *m_opener;
    QWidget *m_destinations;
    QWidget *m_completionActions = nullptr;
    QString m_destinationsShown;

    QPointer<ImportViewModel> m_model;
    Chooser m_chooser;
    SaveChooser m_saveChooser;
    bool m_loadsData = true;
    bool m_onboarding = false;
    bool m_confirmDiscard = false;
    bool m_continueAfterDiscard = false;
    std::optional<OnboardingActions> m_onboardingActions;
    std::optional<GuidedImportSource> m_nextSource;
    AppDialogPresentation *m_discardDialog = nullptr;
    ScopedObserver m_authObserver;
    std::optional<GuidedImportStep> m_seenStep;
    std::optional<GuidedImportSource> m_provenanceSource;

    ImportAccessSection *m_accessSection;
    SettingsActions *m_scopeActions = nullptr;
    class GuidedImportStatusFrame *m_scopeStatus = nullptr;
    class GuidedImportFooterRow *m_scopeFooter = nullptr;
    SettingsActions *m_reviewActions = nullptr;
    // One "Cancel" of the work under way per step's bar: access, scope, review.
    std::array<QAbstractButton *, 3> m_workCancels{};
    QWidget *m_runArea = nullptr;
    QPointer<QWidget> m_setupFooter;
    class GuidedImportStatusFrame *m_statusFrame = nullptr;
    AppDialogPresentation *m_cancelDialog = nullptr;
    QWidget *m_stageHeader = nullptr;
    // The stage header over the step's panel, kept closer together than the page's rows.
    QWidget *m_steps = nullptr;
    DetailActionButton *m_stageBack = nullptr;
    class GuidedImportSourceGlyph *m_stageGlyph = nullptr;
    QLabel *m_stageTitle = nullptr;
    QLabel *m_stageSubtitle = nullptr;

    AppSearchField *m_scopeSearch;
    GuidedImportSelectionControl *m_scopeAll;
    QLabel *m_scopeCount;
    QLabel *m_scopeEmpty;
    QWidget *m_sourceSection;
    GuidedImportSourcePicker *m_sourcePicker;
    QWidget *m_scopeSection;
    QListWidget *m_notebooks;
    CheckboxChoiceRow *m_includeCompleted = nullptr;
    QPushButton *m_scopeReview;
    QPushButton *m_scopeConnect;
    QPushButton *m_scopeOtherSource;
    QPushButton *m_scopeRefresh;
    QWidget *m_reviewSection;
    QWidget *m_completionSection;
    QLabel *m_busy;
    QAbstractButton *m_stopReading;
    QWidget *m_messageRow;
    QLabel *m_message;
    RowActionButton *m_dismissMessage;
    // Where the tasks go, chosen with the scope.
    QWidget *m_organization;
    QComboBox *m_destinationChoice;
    AppTextField *m_destinationField;
    QLineEdit *m_destinationName;
    QLabel *m_destinationWarning;
    QLabel *m_destinationHint;
    GuidedImportInformationNotice *m_sharedWarnings;
    GuidedImportPreparationPanel *m_preparing = nullptr;
    // The review's selection bar and empty state, from the rows last listed.
    void refreshReviewBar();
    // The model's preview id shown as a panel over its row.
    void refreshPreview();
    bool focusFirstCandidate();
    void placePreviewButton();
    // What the review row at a list row shows now; none for the earlier imports' heading.
    std::optional<GuidedImportReviewRow> reviewRow(int row) const;
    // The review's choices can change: nothing is being read, started or sent.
    bool reviewEditable() const;
    void toggleEntry(const QString &id);
    GuidedImportReviewRowDelegate *m_rowDelegate = nullptr;
    QSet<QString> m_sharedWarningSet;
    QString m_sizedDraft; // the draft the row delegate's remembered heights are of
    bool m_editable = false; // as last drawn: asking the outbox for every row would be slow
    DetailActionButton *m_previewButton;
    QPointer<QWidget> m_preview;
    QString m_previewShown;
    QWidget *m_reviewBar;
    GuidedImportSelectionControl *m_reviewAll;
    QLabel *m_reviewCount;
    // Says the review's count aloud when the selection changes.
    LiveAnnouncer *m_reviewAnnouncer = nullptr;
    QWidget *m_reviewEmpty;
    QLabel *m_reviewEmptyText;
    QAbstractButton *m_reviewClear;
    QList<QString> m_shownSelectable;
    qint64 m_shownRows = 0, m_plannedCount = 0, m_selectableCount = 0;
    AppSearchField *m_search;
    QListWidget *m_list;
    // The review's footer in settings: its status beside its buttons.
    class GuidedImportStatusFrame *m_reviewStatus = nullptr;
    class GuidedImportFooterRow *m_reviewFooter = nullptr;
    QPushButton *m_start;
    QPushButton *m_replace;
    QPushButton *m_done;
    QAbstractButton *m_cancel;
    QPushButton *m_retry;
    QLabel *m_completionHeadline;
    QLabel *m_completionSummary;
    QWidget *m_rest;
    ImportHistorySection *m_historySection;
    QString m_listedDraft;
    QString m_listedQuery;
    QString m_listedKey;
    int m_reviewListHeight = 0; // the review list's height in settings, for its rows
    bool m_importedExpanded = false;
    bool m_importedFocus = false; // the heading had the keyboard when it asked to open or close
    bool m_filling = false;
};

} // namespace ostrel
