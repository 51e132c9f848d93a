#pragma once

// The import page's access step: how the chosen source is reached (its texts, the export guide,
// the supported formats and the CSV template) and its one way in: files, a folder or a vault
// chosen, a service connected, the desktop's own store opened. Reads the page's model through the
// context, so that a page left without it does nothing more.

#include "Ostrel/Design/SettingsControls.h"
#include "OstrelKit/Import/GuidedImportSource.h"

#include <QtCore/QStringList>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace ostrel {

class GuidedImportFooterRow;
class GuidedImportStatusFrame;

class GuidedImportGuideLink;
class ImportViewModel;

class ImportAccessSection : public SettingsSection {
public:
    // What the file dialog is asked for: one folder, or files of the source's kinds (empty: any
    // file), with the accept button's text.
    struct ChooserRequest {
        bool folders = false;
        QString prompt;
        QStringList extensions;
    };
    // Picks paths for the model.
    using Chooser = std::function<QStringList(QWidget *parent, const ChooserRequest &request)>;
    // Where to save the CSV template; empty when the user cancelled.
    using SaveChooser = std::function<QString(QWidget *parent, const QString &suggestedName)>;

    struct Context {
        std::function<ImportViewModel *()> model;
        Chooser chooser;
        // The page's choice of where to save the template; none: the file dialog.
        std::function<SaveChooser()> saveChooser;
    };

    // `page`: the page the section is shown on.
    ImportAccessSection(Context context, QWidget *page);

    // The step's buttons.
    SettingsActions *actions() const { return m_actions; }
    // In settings the step's status beside its buttons; the setup moves the row into its own
    // footer, which tells the status itself.
    GuidedImportFooterRow *footer() const { return m_footer; }
    GuidedImportStatusFrame *status() const { return m_status; }
    // The setup's way back to the sources, shown only there.
    // Drawn again from the model; the desktop's stores are asked once per access step whether
    // they answer (`loadsData`).
    void refresh(bool shown, bool loadsData);
    // The page shown again: the desktop's stores are asked again at the next access step.
    void forgetSeenSource() { m_seenSource.reset(); }
    // Files or a folder (a vault) of the source chosen and read into the draft.
    void choose(bool folders, bool vault);

private:
    void makeFormats(QWidget *content);
    void makeActions(QWidget *content);
    void refreshContent();

    Context m_context;
    QWidget *m_page;
    std::optional<GuidedImportSource> m_seenSource;
    bool m_loadsData = false;
    SettingsActions *m_actions = nullptr;
    GuidedImportStatusFrame *m_status = nullptr;
    GuidedImportFooterRow *m_footer = nullptr;
    QLabel *m_title;
    QLabel *m_explanation;
    QLabel *m_note;
    QLabel *m_trademark;
    GuidedImportGuideLink *m_guide = nullptr;
    class DisclosureHeader *m_formatsToggle;
    QWidget *m_formats;
    QPushButton *m_chooseFiles;
    QPushButton *m_chooseFolder;
    QPushButton *m_chooseVault;
    QPushButton *m_connect;
    QAbstractButton *m_useExport;
    QPushButton *m_continue;
    QPushButton *m_retry;
};

} // namespace ostrel
