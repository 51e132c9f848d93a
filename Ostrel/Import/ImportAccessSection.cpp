/*
 * Builds the access step's widgets once, in the constructor, and afterwards shows, hides, relabels
 * and enables them as the model's spec asks. refresh() is the way in for a redraw: it draws the
 * spec and asks the desktop's stores for access when the source is new to it. Clicks go to the
 * model's connection or desktop object, or through choose() to readFiles(). The model is fetched
 * from the context at each use and may be gone by then, so the click handlers test it first.
 */
#include "Ostrel/Import/ImportAccessSection.h"

#include "Ostrel/Design/AppDisclosureGroup.h"
#include "Ostrel/Design/ListSelection.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/SettingsControls.h"
#include "Ostrel/Design/Spacing.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Import/GuidedImportActionButton.h"
#include "Ostrel/Import/GuidedImportGuideLink.h"
#include "Ostrel/Import/GuidedImportStatusFrame.h"
#include "Ostrel/Import/ImportPageParts.h"
#include "Ostrel/Import/ImportPageSpec.h"
#include "Ostrel/Import/ImportViewModel.h"
#include "OstrelKit/Import/GuidedImportPlan.h"
#include "OstrelKit/Strings/AppTexts.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtGui/QGuiApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

using Strings::TextLookup;
using namespace ImportPageParts;

// makeActions() connects m_useExport, so that button has to exist before the call. The page is
// kept because refresh() asks whether the page is visible, not the section itself.
ImportAccessSection::ImportAccessSection(Context context, QWidget *page)
    : SettingsSection(std::nullopt, page), m_context(std::move(context)), m_page(page)
{
    // How the chosen source is reached, and its one way in, under the stage header.
    setObjectName(QStringLiteral("import.access"));
    auto *accessGroup = new SettingsGroup(this);
    QWidget *accessContent = accessGroup->addContent();
    m_title = wrapped(accessContent, QStringLiteral("import.access.title"));
    m_title->setFont(Typography::font(13, QFont::Medium));
    m_explanation = wrapped(accessContent, QStringLiteral("import.access.explanation"));
    m_guide = new GuidedImportGuideLink(accessContent);
    m_note = wrapped(accessContent, QStringLiteral("import.access.note"));
    m_trademark = wrapped(accessContent, QStringLiteral("import.access.trademark"));
    const QFont caption = Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal));
    m_note->setFont(caption);
    m_trademark->setFont(caption);
    // What the step explains is secondary text; the title keeps the label colour.
    for (QLabel *text : {m_explanation, m_note, m_trademark})
        paintContrastForegroundText(text);
    for (QWidget *w : {static_cast<QWidget *>(m_title), static_cast<QWidget *>(m_explanation),
                       static_cast<QWidget *>(m_guide), static_cast<QWidget *>(m_note),
                       static_cast<QWidget *>(m_trademark)})
        accessContent->layout()->addWidget(w);
    // Alignment can be set only for a widget the layout already holds, so this follows the loop.
    accessContent->layout()->setAlignment(m_guide, Qt::AlignLeading);
    // A connected source's other road, under its note: a quiet action of the content, not the bar's.
    m_useExport = new QuietActionButton(Strings::App::useAnExportFile(), std::nullopt, ActionTone::neutral, accessContent);
    m_useExport->setObjectName(QStringLiteral("import.access.use-export"));
    // Placed by the note's index, since the trademark line already follows the note: with the note
    // at 3 and the trademark at 4, the button takes 4 and the trademark moves to 5. The cast is
    // unchecked, so the layout has to be a QBoxLayout.
    static_cast<QBoxLayout *>(accessContent->layout())->insertWidget(accessContent->layout()->indexOf(m_note) + 1, m_useExport, 0, Qt::AlignLeading);
    makeFormats(accessContent);
    makeActions(accessContent);
    add(accessGroup);
    // Back from starting the notes app or the task store: asked again, and on when it answers.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Only a denied access is asked about again. m_seenSource is left alone, as it guards the
        // first check in refresh(), not this repeat. isVisible() is false as well when a parent is
        // hidden, so a page out of sight does not ask.
        ImportViewModel *model = m_context.model();
        if (state == Qt::ApplicationActive && model && m_loadsData && isVisible() && model->desktop().accessDenied())
            model->desktop().refreshDesktopAccess();
    });
}

void ImportAccessSection::makeFormats(QWidget *accessContent)
{
    // The files' supported formats and the CSV template, in a disclosure group.
    m_formats = new QWidget;
    m_formats->setObjectName(QStringLiteral("import.access.formats.content"));
    auto *formats = new QVBoxLayout(m_formats);
    formats->setContentsMargins(Spacing::none, Spacing::small, Spacing::none, Spacing::none);
    formats->setSpacing(10);
    for (const QString &line : {Strings::App::notesMarkdownTextPdfImages(), Strings::App::tasksOstrelOrTodoistCsv()}) {
        QLabel *label = wrapped(m_formats, QString());
        label->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium)));
        label->setText(line);
        paintContrastForegroundText(label);
        formats->addWidget(label);
    }
    auto *templateButton = new QuietActionButton(Strings::App::getCsvTemplate(), std::nullopt, ActionTone::neutral, m_formats);
    templateButton->setObjectName(QStringLiteral("import.access.template"));
    formats->addWidget(templateButton, 0, Qt::AlignLeft);
    auto *group = new AppDisclosureGroup(Strings::App::supportedFormats(), m_formats, DisclosureHoverTreatment::row, 0, accessContent);
    // Kept for refreshContent(), which hides the group through this header's parent widget and so
    // relies on that parent being the widget that is to vanish.
    m_formatsToggle = group->header();
    m_formatsToggle->setObjectName(QStringLiteral("import.access.formats"));
    m_formatsToggle->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium)));
    accessContent->layout()->addWidget(group);
    connect(templateButton, &QAbstractButton::clicked, this, [this] {
        ImportViewModel *model = m_context.model();
        if (!model)
            return;
        // Two things may be absent here: the function that gives the chooser, and the chooser it
        // gives. Either leaves saveChooser empty and leads on to the file dialog.
        const SaveChooser saveChooser = m_context.saveChooser ? m_context.saveChooser() : SaveChooser();
        if (saveChooser) {
            const QString path = saveChooser(window(), QStringLiteral("notes-and-tasks.csv"));
            if (!path.isEmpty())
                model->saveTemplate(path);
            return;
        }
        // Opened, not run: the page and the model go on behind the panel until a place is chosen.
        auto *dialog = new QFileDialog(window(), QString(), MarkdownExport::suggestedPath(QStringLiteral("notes-and-tasks.csv")),
                                       QStringLiteral("CSV (*.csv)"));
        dialog->setObjectName(QStringLiteral("import.access.template-panel"));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        // open() returns at once, so the dialog has to outlive this handler; it lives on the heap
        // and deletes itself when closed.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &path) {
            // Time has passed since the click, so the model is fetched again instead of being
            // captured; with none left the path is dropped.
            if (ImportViewModel *chosenFor = m_context.model(); chosenFor && !path.isEmpty())
                chosenFor->saveTemplate(path);
        });
        dialog->open();
    });
}

// The buttons are made here whatever the source is, since refreshContent() picks the ones to show
// on each redraw.
void ImportAccessSection::makeActions(QWidget *accessContent)
{
    auto *accessActions = new SettingsActions(accessContent);
    m_actions = accessActions;
    m_chooseFiles = new GuidedImportActionButton(TextLookup::localizedText("Choose file\u2026"), GuidedImportActionButton::Kind::secondary, accessActions);
    m_chooseFiles->setObjectName(QStringLiteral("import.choose-files"));
    m_chooseFolder = new GuidedImportActionButton(TextLookup::localizedText("Choose folder\u2026"), GuidedImportActionButton::Kind::secondary, accessActions);
    m_chooseFolder->setObjectName(QStringLiteral("import.choose-folder"));
    m_chooseVault = new GuidedImportActionButton(Strings::App::chooseVault(), GuidedImportActionButton::Kind::secondary, accessActions);
    m_chooseVault->setObjectName(QStringLiteral("import.choose-vault"));
    m_connect = new GuidedImportActionButton(TextLookup::localizedText("Connect"), GuidedImportActionButton::Kind::secondary, accessActions);
    m_connect->setObjectName(QStringLiteral("import.connect"));
    m_continue = new GuidedImportActionButton(TextLookup::localizedText("Continue"), GuidedImportActionButton::Kind::secondary, accessActions);
    m_continue->setObjectName(QStringLiteral("import.access.continue"));
    m_retry = new GuidedImportActionButton(Strings::App::tryAgain(), GuidedImportActionButton::Kind::secondary, accessActions);
    m_retry->setObjectName(QStringLiteral("import.access.retry"));
    // Each step's way on is the import's action button; the way back is the stage header's Back,
    // or the setup's own.
    for (QPushButton *b : {m_chooseFiles, m_chooseFolder, m_chooseVault, m_connect, m_continue, m_retry})
        accessActions->add(b);
    m_status = new GuidedImportStatusFrame(accessContent, QStringLiteral("import.access.status"));
    m_footer = new GuidedImportFooterRow(m_status, accessActions, accessContent);
    m_footer->setObjectName(QStringLiteral("import.access.footer"));
    accessContent->layout()->addWidget(m_footer);
    // The two flags of choose() are folders and vault: files are (false, false), a plain folder
    // (true, false), a vault (true, true). The export button asks for files just as the first
    // button does.
    connect(m_chooseFiles, &QPushButton::clicked, this, [this] { choose(false, false); });
    connect(m_useExport, &QAbstractButton::clicked, this, [this] { choose(false, false); });
    connect(m_chooseFolder, &QPushButton::clicked, this, [this] { choose(true, false); });
    connect(m_chooseVault, &QPushButton::clicked, this, [this] { choose(true, true); });
    connect(m_connect, &QPushButton::clicked, this, [this] {
        ImportViewModel *model = m_context.model();
        if (model && model->source())
            model->connection().connectSource(*model->source());
    });
    // Shared by m_continue and m_retry. Only reminders leads to the task lists; any other value,
    // an unset source included, opens the notes.
    const auto openDesktop = [this] {
        ImportViewModel *model = m_context.model();
        if (!model)
            return;
        if (model->source() == GuidedImportSource::reminders)
            model->desktop().openDesktopTaskLists();
        else
            model->desktop().openDesktopNotes();
    };
    connect(m_continue, &QPushButton::clicked, this, openDesktop);
    connect(m_retry, &QPushButton::clicked, this, openDesktop);
}

// m_seenSource holds the last source asked about: the first refresh() with source A asks the
// desktop, a second with A does not, a change to B asks again. Hiding the step or losing the model
// clears it, so the next showing asks afresh. With no source chosen both sides are unset and
// equal, and nothing is asked.
void ImportAccessSection::refresh(bool shown, bool loadsData)
{
    ImportViewModel *model = m_context.model();
    m_loadsData = loadsData;
    setVisible(shown);
    if (!shown || !model) {
        m_seenSource.reset();
        return;
    }
    refreshContent();
    // The desktop's stores are asked once per access step whether they answer.
    if (loadsData && m_seenSource != model->source() && m_page->isVisible()) {
        // Noted before the call, so should the check lead straight back into refresh(), it does
        // not ask twice. While the page is hidden nothing is noted, and a later refresh() still
        // asks.
        m_seenSource = model->source();
        model->desktop().checkDesktopAccess();
    }
}

// Takes the model as present: refresh() has tested it just before, and any new caller has to do
// the same.
void ImportAccessSection::refreshContent()
{
    const ImportAccessSpec spec = ImportAccessSpec::make(*m_context.model());
    const auto put = [](QLabel *label, const std::optional<QString> &text) {
        label->setVisible(text.has_value());
        label->setText(text.value_or(QString()));
    };
    put(m_title, spec.title);
    put(m_explanation, spec.explanation);
    put(m_note, spec.note);
    put(m_trademark, spec.trademark);
    m_guide->setSource(spec.guide);
    // The group keeps whether it is open while the page lives.
    m_formatsToggle->parentWidget()->setVisible(spec.showsFormats);
    m_chooseFiles->setVisible(spec.showsChooseFiles);
    m_chooseFiles->setText(spec.chooseFilesTitle);
    m_chooseFolder->setVisible(spec.showsChooseFolder);
    m_chooseVault->setVisible(spec.showsChooseVault);
    m_connect->setVisible(spec.showsConnect);
    m_useExport->setVisible(spec.showsConnect);
    m_continue->setVisible(spec.showsContinue);
    m_retry->setVisible(spec.showsRetry);
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(m_chooseFiles), static_cast<QAbstractButton *>(m_chooseFolder),
                               static_cast<QAbstractButton *>(m_chooseVault), static_cast<QAbstractButton *>(m_connect),
                               static_cast<QAbstractButton *>(m_useExport), static_cast<QAbstractButton *>(m_continue),
                               static_cast<QAbstractButton *>(m_retry)})
        b->setEnabled(spec.actionsEnabled);
}

// Tests whether files may be chosen now, asks the user, then tests again before reading, as the
// model can change while the chooser is up. Each early return leaves the draft as it was.
void ImportAccessSection::choose(bool folders, bool vault)
{
    ImportViewModel *model = m_context.model();
    if (!model || model->busy())
        return;
    const std::optional<GuidedImportSource> source = model->source();
    if (source && GuidedImportSources::desktopStore(*source))
        return;
    const std::optional<QString> scope = model->scope();
    if (!scope)
        return;
    ChooserRequest request;
    request.folders = folders;
    if (vault) {
        request.prompt = TextLookup::localizedText("Choose vault\u2026");
    } else if (!folders) {
        request.prompt = TextLookup::localizedText("Choose file\u2026");
        // With no source chosen the list is that of GuidedImportSource::files; a source without a
        // list gives an empty one, which lets any file through. A plain folder gets neither prompt
        // nor extensions, a vault only its prompt.
        request.extensions = GuidedImportSources::fileExtensions(source.value_or(GuidedImportSource::files)).value_or(QStringList{});
    }
    // The context has to carry this chooser: unlike saveChooser it has no dialog to fall back on,
    // and calling an empty std::function throws.
    const QStringList paths = m_context.chooser(window(), request);
    if (paths.isEmpty())
        return;
    // The choice belongs to the source and account it was made for.
    model = m_context.model();
    // source and scope were copied before the chooser ran. If the files were picked under scope A
    // and the scope is B by now, the paths are dropped; a model that is gone or has become busy
    // drops them too.
    if (!model || model->source() != source || model->scope() != scope || model->busy())
        return;
    // Comes after the test above, which would otherwise see the changed source and drop the paths,
    // and before readFiles(), so that a vault picked under another source is read as obsidian's.
    if (vault && model->source() != GuidedImportSource::obsidian)
        model->selectSource(GuidedImportSource::obsidian);
    // A new choice replaces the files of a draft; the first one adds them.
    model->readFiles(paths, model->draft().has_value());
}

} // namespace ostrel
