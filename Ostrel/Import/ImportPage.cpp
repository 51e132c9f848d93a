#include "Ostrel/Import/ImportPage.h"
#include "Ostrel/Design/LiveAnnouncer.h"
#include "Ostrel/Design/RebuildFocus.h"
#include "Ostrel/Design/DesignAccessibility.h"

#include "Ostrel/Import/GuidedImportGuideLink.h"
#include "Ostrel/Import/ImportPageParts.h"
#include "Ostrel/Import/GuidedImportActionButton.h"
#include "Ostrel/Import/GuidedImportChoiceAccessibility.h"
#include "Ostrel/Import/GuidedImportChoiceRowDelegate.h"
#include "Ostrel/Import/GuidedImportSelectionControl.h"

#include "Ostrel/Import/GuidedImportInformationNotice.h"
#include "Ostrel/Import/GuidedImportPreparationPanel.h"
#include "Ostrel/Import/GuidedImportStatusFrame.h"
#include "Ostrel/Import/ImportDestinationButton.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/ListSelection.h"
#include "Ostrel/Design/SelectableMarkdownText.h"
#include "Ostrel/Design/Spacing.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/FieldChrome.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Shell/SearchFields.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "OstrelKit/Auth/AuthClient.h"
#include "Ostrel/Import/GuidedImportHistory.h"
#include "Ostrel/Import/GuidedImportSourcePicker.h"
#include "Ostrel/Import/GuidedImportNotePreviewPanel.h"
#include "Ostrel/Import/GuidedImportReviewRowDelegate.h"
#include "Ostrel/Import/ImportNavigation.h"
#include "Ostrel/Import/ImportPageSpec.h"
#include "Ostrel/Import/ImportViewModel.h"
#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Strings/CatalogueDates.h"
#include "Ostrel/Design/SettingsPages.h"
#include "OstrelKit/Import/ImportReceiptReport.h"
#include "OstrelKit/Strings/AppTexts.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QScopedValueRollback>

#include <algorithm>
#include <array>
#include <QtCore/QUrl>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QApplication>
#include <QtCore/QTimer>
#include <QtGui/QScreen>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

using Strings::TextLookup;
using namespace ImportPageParts;

namespace ImportPageParts {

QLabel *wrapped(QWidget *parent, const QString &name, int size)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setFont(Typography::font(size, QFont::Normal));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace ImportPageParts

namespace {

// The choice lists: no box of their own, the rows on the group's surface.
void styleChoiceList(QListWidget *list)
{
    list->setItemDelegate(new GuidedImportChoiceRowDelegate(list));
    list->setResizeMode(QListView::Adjust);   // a title wraps to the list's width
    list->setFrameShape(QFrame::NoFrame);
    list->setSpacing(1);
    list->setMouseTracking(true);
    list->setAttribute(Qt::WA_Hover);
    list->viewport()->setAttribute(Qt::WA_Hover);
    list->setAutoFillBackground(false);
    list->viewport()->setAutoFillBackground(false);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}
// One line in the secondary foreground of the appearance shown when it is drawn.
class MutedLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(SystemAppearance::secondaryLabel().resolve(Environment::appearance(this)));
        p.drawText(contentsRect(), int(Qt::AlignLeft | Qt::AlignVCenter), text());
    }
};

QStringList defaultChooser(QWidget *parent, const ImportPage::ChooserRequest &request)
{
    QFileDialog dialog(parent, request.folders ? TextLookup::localizedText("Choose a folder to import")
                                               : TextLookup::localizedText("Choose files to import"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Not the folder the program was started from (under scripts/run, its source tree).
    dialog.setDirectory(MarkdownExport::documentsFolder());
    if (request.folders) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFiles);
        if (!request.extensions.isEmpty()) {
            QStringList patterns;
            for (const QString &extension : request.extensions)
                patterns << QStringLiteral("*.") + extension;
            dialog.setNameFilter(TextLookup::localizedText("Supported files (%1)").arg(patterns.join(QLatin1Char(' '))));
        }
    }
    if (!request.prompt.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, request.prompt);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

// While the model reads or lists and no import waits in the outbox, the step's bar offers only
// the way to stop it: one "Cancel" per bar of the access, scope and review steps.
std::array<QAbstractButton *, 3> makeWorkCancels(const std::array<SettingsActions *, 3> &bars, const std::function<void()> &cancelWork)
{
    const std::array<const char *, 3> names{"import.access.cancel-work", "import.scope.cancel-work", "import.review.cancel-work"};
    std::array<QAbstractButton *, 3> out{};
    for (std::size_t i = 0; i < bars.size(); ++i) {
        auto *cancel = new QuietActionButton(Strings::App::cancel(), std::nullopt, ActionTone::neutral, bars[i]);
        cancel->setObjectName(QString::fromLatin1(names[i]));
        cancel->hide();
        bars[i]->add(cancel);
        QObject::connect(cancel, &QAbstractButton::clicked, cancel, cancelWork);
        out[i] = cancel;
    }
    return out;
}

// Shows the step's Cancel alone in its bar while `held`; whether one is on offer. The bar's other
// buttons were shown by their steps' passes before this one and come back on the next.
bool offerOnlyWorkCancel(const std::array<QAbstractButton *, 3> &cancels, GuidedImportStep step, bool held)
{
    const std::array<GuidedImportStep, 3> steps{GuidedImportStep::access, GuidedImportStep::scope, GuidedImportStep::review};
    bool offered = false;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const bool here = held && step == steps[i];
        if (here)
            for (auto *button : cancels[i]->parentWidget()->findChildren<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly))
                if (button != cancels[i])
                    button->hide();
        cancels[i]->setVisible(here);
        offered = offered || here;
    }
    return offered;
}

} // namespace

ImportPage::ImportPage(ImportViewModel &model, Chooser chooser, QWidget *parent)
    : SettingsForm(parent), m_model(&model), m_chooser(chooser ? std::move(chooser) : Chooser(defaultChooser))
{
    setObjectName(QStringLiteral("import.page"));

    // The page's rows stand 24 apart; a chosen source's header and its step 16 apart.
    layout()->setSpacing(Spacing::xxLarge);
    makeMessageRow();
    makeSourceSection();
    m_steps = new QWidget(this);
    m_steps->setObjectName(QStringLiteral("import.stage.steps"));
    auto *steps = new QVBoxLayout(m_steps);
    steps->setContentsMargins(Spacing::flush);
    steps->setSpacing(Spacing::large);
    add(m_steps);
    makeStageHeader();
    m_accessSection = new ImportAccessSection(
        {[this] { return m_model.data(); }, m_chooser, [this] { return m_saveChooser; }}, this);
    steps->addWidget(m_accessSection);
    makeScopeSection();
    makeReadingStatus();
    makeReviewSection();
    QPushButton *another = makeCompletionSection();
    // Takes the height the shown sections leave, so that they keep their own (the review's
    // list takes it instead).
    for (QWidget *fixed : {m_sourceSection, static_cast<QWidget *>(m_accessSection), m_completionSection, static_cast<QWidget *>(m_busy),
                           m_messageRow})
        fixed->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_historySection = new ImportHistorySection(
        model,
        [this](const ImportReceiptReport::Destination &destination, const ImportReceipt &receipt) { m_opener->open(destination, receipt); },
        this);
    add(m_historySection);
    makeDestinationOpener(model);
    connectRunActions(another);
    m_workCancels = makeWorkCancels({m_accessSection->actions(), m_scopeActions, m_reviewActions}, [this] {
        if (m_model)
            m_model->cancelWork();
    });
    makeDiscardDialog();
    observeModel(model);
    refresh();
}

void ImportPage::makeSourceSection()
{
    // Choosing what to read.
    auto *source = new SettingsSection(TextLookup::localizedText("Choose a source"), this);
    m_sourceSection = source;
    source->setObjectName(QStringLiteral("import.source"));
    // The picker's title stands 14 above the sources, not a settings section's 12.
    source->setSpacing(14);
    m_sourcePicker = new GuidedImportSourcePicker(
        {GuidedImportSource::notes, GuidedImportSource::reminders, GuidedImportSource::notion, GuidedImportSource::bear,
         GuidedImportSource::obsidian, GuidedImportSource::evernote, GuidedImportSource::todoist, GuidedImportSource::files},
        [this](GuidedImportSource each) { chooseSource(each); }, source);
    // Files let go over the sources are the Files source with those files chosen.
    m_sourcePicker->setFileDrop([this] { return takesDrop(); }, [this](const QStringList &paths) { dropFiles(paths); });
    source->add(m_sourcePicker);
    add(source);
}

void ImportPage::makeStageHeader()
{
    // Over the access, scope and review steps: Back, then the source's picture beside the step's
    // title and the source's name.
    m_stageHeader = new QWidget(this);
    m_stageHeader->setObjectName(QStringLiteral("import.stage"));
    m_stageHeader->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *column = new QVBoxLayout(m_stageHeader);
    column->setContentsMargins(Spacing::flush);
    column->setSpacing(Spacing::medium);
    auto *back = new DetailActionButton(QStringLiteral("chevron.left"), TextLookup::localizedText("Back"), m_stageHeader);
    back->setObjectName(QStringLiteral("import.stage.back"));
    back->setTitle(TextLookup::localizedText("Back"));
    back->setTone(ActionTone::neutral);
    back->setStyle(HeaderActionStyle::subtleSolid);
    back->setIconPointSize(13.5);
    back->setTitleInset(13);
    m_stageBack = back;
    column->addWidget(back, 0, Qt::AlignLeft);
    auto *row = new QHBoxLayout;
    row->setSpacing(Spacing::medium);
    m_stageGlyph = new GuidedImportSourceGlyph(GuidedImportSource::files, m_stageHeader);
    m_stageGlyph->setObjectName(QStringLiteral("import.stage.glyph"));
    row->addWidget(m_stageGlyph, 0, Qt::AlignVCenter);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(Spacing::xxSmall);
    m_stageTitle = new QLabel(m_stageHeader);
    m_stageTitle->setObjectName(QStringLiteral("import.stage.title"));
    m_stageTitle->setWordWrap(true);
    m_stageTitle->setFont(Typography::font(16, QFont::Medium));
    DesignAccessibility::setRole(m_stageTitle, QAccessible::Heading);
    m_stageTitle->setFocusPolicy(Qt::TabFocus);
    titles->addWidget(m_stageTitle);
    m_stageSubtitle = new MutedLabel(m_stageHeader);
    m_stageSubtitle->setObjectName(QStringLiteral("import.stage.subtitle"));
    m_stageSubtitle->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
    titles->addWidget(m_stageSubtitle);
    row->addLayout(titles, 1);
    column->addLayout(row);
    m_steps->layout()->addWidget(m_stageHeader);
    connect(back, &QAbstractButton::clicked, this, &ImportPage::stepBack);
}

void ImportPage::stepBack()
{
    if (!m_model || !m_model->canChangeSource() || m_model->loadingSource())
        return;
    if (m_model->step() == GuidedImportStep::review && m_model->canShowScope())
        m_model->showScope();
    else
        leave();
}




void ImportPage::makeScopeSection()
{
    // The notebooks, lists or pages of the chosen source.
    auto *scope = new SettingsSection(std::nullopt, this);
    m_scopeSection = scope;
    auto *scopeGroup = new SettingsGroup(scope);
    QWidget *scopeContent = scopeGroup->addContent();
    m_scopeSearch = new AppSearchField(Strings::App::search(), QStringLiteral("ostrel.import.scope.search"), Typography::font(13), {},
                                       scopeContent);
    scopeContent->layout()->addWidget(m_scopeSearch);
    auto *scopeBar = new QWidget(scopeContent);
    auto *scopeBarLayout = new QHBoxLayout(scopeBar);
    scopeBarLayout->setContentsMargins(Spacing::flush);
    scopeBarLayout->setSpacing(Spacing::medium);
    m_scopeAll = new GuidedImportSelectionControl(scopeBar);
    m_scopeAll->setObjectName(QStringLiteral("import.scope.all"));
    scopeBarLayout->addWidget(m_scopeAll);
    m_scopeCount = wrapped(scopeBar, QStringLiteral("import.scope.count"), 11);
    m_scopeCount->setWordWrap(false);
    m_scopeCount->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
    paintContrastForegroundText(m_scopeCount);
    scopeBarLayout->addWidget(m_scopeCount);
    scopeBarLayout->addStretch(1);
    scopeContent->layout()->addWidget(scopeBar);
    m_notebooks = new QListWidget(scopeContent);
    m_notebooks->setObjectName(QStringLiteral("import.scope.list"));
    m_notebooks->setAccessibleName(TextLookup::localizedText("Choose what to import"));
    styleChoiceList(m_notebooks);
    GuidedImportChoiceAccessibility::attach(m_notebooks);
    scopeContent->layout()->addWidget(m_notebooks);
    m_scopeEmpty = new QLabel(m_notebooks);
    m_scopeEmpty->setObjectName(QStringLiteral("import.scope.empty"));
    m_scopeEmpty->setAlignment(Qt::AlignCenter);
    paintContrastForegroundText(m_scopeEmpty);
    m_includeCompleted = new CheckboxChoiceRow(TextLookup::localizedText("Include completed tasks"), 28, 0, scopeContent);
    m_includeCompleted->setObjectName(QStringLiteral("import.scope.include-completed"));
    scopeContent->layout()->addWidget(m_includeCompleted);
    connect(m_includeCompleted, &QAbstractButton::toggled, this, [this](bool on) {
        if (m_filling || !m_model)
            return;
        // A listed task store reads its completed tasks or not; read files keep theirs apart.
        if (!m_model->scopeStep().notebooks().empty() && m_model->source() == GuidedImportSource::reminders)
            m_model->scopeStep().setIncludeCompleted(on);
        else
            m_model->scopeStep().setCompletedTasksIncluded(on);
    });
    makeScopeOrganization(scopeContent);
    auto *scopeActions = new SettingsActions(scopeContent);
    m_scopeActions = scopeActions;
    m_scopeReview = new GuidedImportActionButton(TextLookup::localizedText("Review"), GuidedImportActionButton::Kind::primary, scopeActions);
    m_scopeReview->setObjectName(QStringLiteral("import.scope.review"));
    // Return takes it, in the settings window (keyPressEvent) and in the setup (its Return key).
    m_scopeReview->setProperty("onboardingDefault", true);
    m_scopeConnect = new GuidedImportActionButton(Strings::App::connectAgain(), GuidedImportActionButton::Kind::primary, scopeActions);
    m_scopeConnect->setObjectName(QStringLiteral("import.scope.connect-again"));
    m_scopeConnect->setProperty("onboardingDefault", true);
    m_scopeConnect->hide();
    m_scopeOtherSource = new GuidedImportActionButton(Strings::App::chooseAnotherApp(), GuidedImportActionButton::Kind::secondary, scopeActions);
    m_scopeOtherSource->setObjectName(QStringLiteral("import.scope.other-source"));
    m_scopeOtherSource->hide();
    m_scopeRefresh = new GuidedImportActionButton(Strings::App::refresh(), GuidedImportActionButton::Kind::secondary, scopeActions);
    m_scopeRefresh->setObjectName(QStringLiteral("import.scope.refresh"));
    m_scopeRefresh->hide();
    scopeActions->add(m_scopeRefresh);
    scopeActions->add(m_scopeReview);
    scopeActions->add(m_scopeConnect);
    scopeActions->add(m_scopeOtherSource);
    // In settings the step's status stands beside its buttons, as on the review.
    m_scopeStatus = new GuidedImportStatusFrame(scopeContent, QStringLiteral("import.scope.status"));
    m_scopeFooter = new GuidedImportFooterRow(m_scopeStatus, scopeActions, scopeContent);
    m_scopeFooter->setObjectName(QStringLiteral("import.scope.footer"));
    scopeContent->layout()->addWidget(m_scopeFooter);
    scope->add(scopeGroup);
    m_steps->layout()->addWidget(scope);
    connect(m_scopeReview, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->prepareReview();
    });
    connect(m_scopeConnect, &QPushButton::clicked, this, [this] {
        if (m_model && m_model->source())
            m_model->connection().connectSource(*m_model->source());
    });
    // The desktop's notes or task lists listed nothing: ask them again.
    connect(m_scopeRefresh, &QPushButton::clicked, this, [this] {
        if (!m_model)
            return;
        if (m_model->source() == GuidedImportSource::reminders)
            m_model->desktop().openDesktopTaskLists();
        else if (m_model->source() == GuidedImportSource::notes)
            m_model->desktop().openDesktopNotes();
    });
    connect(m_scopeOtherSource, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->changeSource();
    });
    connect(m_scopeSearch, &AppSearchField::textChanged, this, [this] { refreshScope(); });
    connect(m_scopeAll, &QAbstractButton::clicked, this, [this] {
        if (!m_model)
            return;
        // Select all and its undo act on the rows the search shows.
        const QSet<QString> shown = ImportScopeSpec::selectableShown(*m_model, m_scopeSearch->text());
        const QSet<QString> chosen = m_model->scopeStep().stepSelection();
        bool all = !shown.isEmpty();
        for (const QString &id : shown)
            all = all && chosen.contains(id);
        m_model->scopeStep().setStepChoices(shown, !all);
    });
    connect(m_notebooks, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (!m_filling && m_model && item)
            m_model->scopeStep().setStepChoices({item->data(idRole).toString()}, item->checkState() == Qt::Checked);
    });
}

void ImportPage::makeReadingStatus()
{
    m_busy = wrapped(this, QStringLiteral("import.busy"));
    m_busy->setText(TextLookup::localizedText("Reading\u2026"));
    add(m_busy);
    m_stopReading = new QuietActionButton(TextLookup::localizedText("Cancel"), std::nullopt, ActionTone::neutral, this);
    m_stopReading->setObjectName(QStringLiteral("import.busy.cancel"));
    add(m_stopReading);
    connect(m_stopReading, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->cancelWork();
    });
    m_preparing = new GuidedImportPreparationPanel([this] {
        if (m_model)
            m_model->cancelWork();
    }, this);
    add(m_preparing);
}

void ImportPage::makeMessageRow()
{
    // The import's one message, above what the step shows; dismissed from here outside the setup.
    m_messageRow = new QWidget(this);
    auto *row = new QHBoxLayout(m_messageRow);
    row->setContentsMargins(Spacing::flush);
    row->setSpacing(Spacing::medium);
    m_message = wrapped(m_messageRow, QStringLiteral("import.message"));
    // Body type in the contrast-aware foreground, as the stage's other secondary lines.
    paintContrastForegroundText(m_message);
    row->addWidget(m_message, 1, Qt::AlignTop);
    m_dismissMessage = new RowActionButton(QStringLiteral("xmark"), TextLookup::localizedText("Dismiss message"), m_messageRow);
    m_dismissMessage->setObjectName(QStringLiteral("import.message.dismiss"));
    row->addWidget(m_dismissMessage, 0, Qt::AlignTop);
    connect(m_dismissMessage, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->setMessage(std::nullopt);
    });
    add(m_messageRow);
}

void ImportPage::makeScopeOrganization(QWidget *scopeContent)
{
    m_organization = new QWidget(scopeContent);
    m_organization->setObjectName(QStringLiteral("import.scope.organization"));
    auto *organization = new QVBoxLayout(m_organization);
    organization->setContentsMargins(Spacing::flush);
    organization->setSpacing(Spacing::small);
    auto *choiceRow = new QHBoxLayout;
    choiceRow->setSpacing(Spacing::medium);
    auto *choiceLabel = new QLabel(TextLookup::localizedText("List"), m_organization);
    choiceLabel->setFont(Typography::font(13, QFont::Medium));
    choiceRow->addWidget(choiceLabel);
    choiceRow->addStretch(1);
    m_destinationChoice = new QComboBox(m_organization);
    m_destinationChoice->setObjectName(QStringLiteral("import.scope.destination-choice"));
    m_destinationChoice->addItem(TextLookup::localizedText("Keep lists"), false);
    m_destinationChoice->addItem(TextLookup::localizedText("Use one list"), true);
    m_destinationChoice->setAccessibleName(TextLookup::localizedText("List"));
    // On this desktop a combo box is named by its current choice; the row label labels it.
    choiceLabel->setBuddy(m_destinationChoice);
    choiceRow->addWidget(m_destinationChoice);
    organization->addLayout(choiceRow);
    m_destinationField = new AppTextField(m_organization);
    m_destinationName = m_destinationField->lineEdit();
    m_destinationName->setObjectName(QStringLiteral("ostrel.import.destination"));
    m_destinationName->setPlaceholderText(TextLookup::localizedText("List name"));
    organization->addWidget(m_destinationField);
    m_destinationWarning = wrapped(m_organization, QStringLiteral("import.scope.destination-warning"), 11);
    m_destinationWarning->setText(TextLookup::localizedText("Enter a name up to 40 characters."));
    organization->addWidget(m_destinationWarning);
    m_destinationHint = wrapped(m_organization, QStringLiteral("import.scope.destination-hint"), 11);
    organization->addWidget(m_destinationHint);
    // Both lines are captions under the choice, in the secondary colour.
    for (QLabel *caption : {m_destinationWarning, m_destinationHint}) {
        caption->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
        paintContrastForegroundText(caption);
    }
    scopeContent->layout()->addWidget(m_organization);
    connect(m_destinationChoice, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_filling && m_model && index >= 0)
            m_model->scopeStep().setSingleDestination(m_destinationChoice->itemData(index).toBool());
    });
    connect(m_destinationName, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!m_filling && m_model)
            m_model->scopeStep().setDestinationName(text);
    });
}

QPushButton *ImportPage::makeCompletionSection()
{
    // What arrived.
    auto *completion = new SettingsSection(std::nullopt, this);
    m_completionSection = completion;
    completion->setObjectName(QStringLiteral("import.completion"));
    auto *completionGroup = new SettingsGroup(completion);
    QWidget *completionContent = completionGroup->addContent();
    // The headline and its summary stand closer together than the card's other parts.
    auto *words = new QVBoxLayout;
    words->setContentsMargins(Spacing::flush);
    words->setSpacing(8);
    m_completionHeadline = wrapped(completionContent, QStringLiteral("import.completion.headline"), 16);
    m_completionHeadline->setFont(Typography::font(16, QFont::Medium));
    DesignAccessibility::setRole(m_completionHeadline, QAccessible::Heading);
    words->addWidget(m_completionHeadline);
    m_completionSummary = wrapped(completionContent, QStringLiteral("import.completion.summary"));
    paintContrastForegroundText(m_completionSummary);
    words->addWidget(m_completionSummary);
    static_cast<QVBoxLayout *>(completionContent->layout())->addLayout(words);
    m_destinations = new QWidget(completionContent);
    m_destinations->setObjectName(QStringLiteral("import.completion.destinations"));
    auto *destinationList = new QVBoxLayout(m_destinations);
    destinationList->setContentsMargins(Spacing::flush);
    destinationList->setSpacing(Spacing::none);
    completionContent->layout()->addWidget(m_destinations);
    auto *completionActions = new SettingsActions(completionContent);
    completionActions->setTrailing();
    m_completionActions = completionActions;
    auto *details = new QuietActionButton(TextLookup::localizedText("View details"), std::nullopt, ActionTone::neutral, completionActions);
    details->setObjectName(QStringLiteral("import.completion.details"));
    completionActions->add(details);
    connect(details, &QAbstractButton::clicked, this, [this] {
        // The page answers the request by opening the import's day in its history.
        if (m_model && m_model->completion())
            m_model->history().setRequestedBatchID(m_model->completion()->id);
    });
    auto *another = new GuidedImportActionButton(TextLookup::localizedText("Done"), GuidedImportActionButton::Kind::primary, completionActions);
    another->setObjectName(QStringLiteral("import.another"));
    completionActions->add(another);
    completionContent->layout()->addWidget(completionActions);
    completion->add(completionGroup);
    add(completion);
    return another;
}

void ImportPage::rebuildDestinations(const ImportReceipt &receipt)
{
    const QString key = QString::fromUtf8(receipt.encode());
    if (key == m_destinationsShown)
        return;
    m_destinationsShown = key;
    for (QWidget *old : m_destinations->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        delete old;
    if (receipt.count(QStringLiteral("imported")) < 1)
        return;
    for (const ImportReceiptReport::Destination &destination : ImportReceiptReport::destinations(receipt)) {
        auto *button = new ImportDestinationButton(destination.title,
                                                   Strings::App::importItemCountText(qint64(destination.entryIDs.size()), destination.kind),
                                                   destination.kind == QLatin1String("task"), m_destinations);
        button->setObjectName(QStringLiteral("import.destination.") + destination.id);
        connect(button, &QAbstractButton::clicked, this, [this, destination, receipt] { m_opener->open(destination, receipt); });
        m_destinations->layout()->addWidget(button);
    }
    // Made after the page, the rows would otherwise come last in Tab order.
    keepTabPlace(m_destinations, m_destinations);
}

void ImportPage::makeDestinationOpener(ImportViewModel &model)
{
    QPointer<ImportViewModel> owner(&model);
    ImportDestinationOpener::Ports ports;
    ports.scope = [owner] { return owner ? owner->scope() : std::nullopt; };
    ports.reader = model.environment().destinations;
    ports.cache = model.environment().cache;
    ports.onScreen = [owner](const QString &id) { return owner && owner->receiptOnScreen(id); };
    ports.open = ImportNavigation::postDestination;
    ports.unavailable = [owner](const QString &receiptID) {
        if (!owner)
            return;
        owner->setMessage(Strings::App::thisDestinationIsntAvailableOpen());
        owner->history().setSelectedID(receiptID);
    };
    m_opener = new ImportDestinationOpener(std::move(ports), this);
    m_rest = new QWidget(this);
    m_rest->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    add(m_rest);
}

void ImportPage::connectRunActions(QPushButton *another)
{
    connect(m_replace, &QPushButton::clicked, this, [this] {
        // What was read from an app or a service is chosen again in the scope; files are chosen anew.
        if (m_model && ImportPageSpec::replacesByScope(m_model->source()))
            m_model->showScope();
        else
            m_accessSection->choose(false, false);
    });
    // Everything was imported before: nothing is left to lose.
    connect(m_done, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->startOver();
    });
    connect(m_start, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->run().startImport();
    });
    // Parts already sent stay in the library: stopping the rest is asked first.
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        if (m_model && m_model->run().running())
            m_cancelDialog->setPresented(true);
    });
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->run().retryImport();
    });
    connect(another, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->resetAfterCompletion();
    });
    connect(m_search, &AppSearchField::textChanged, this, [this](const QString &text) {
        // Another query closes any preview first.
        if (m_model) {
            m_model->review().setPreviewID(std::nullopt);
            m_model->review().setReviewQuery(text);
        }
        rebuildList();
    });
    connect(m_list, &QListWidget::itemChanged, this, &ImportPage::itemToggled);
}

void ImportPage::makeDiscardDialog()
{
    // Leaving an import that holds choices asks first; nothing of the source's files is touched.
    m_discardDialog = new AppDialogPresentation(TextLookup::localizedText("Discard this import?"), false, true, this);
    m_discardDialog->setObjectName(QStringLiteral("import.discard"));
    m_discardDialog->setMessageText(TextLookup::localizedText("Original files won\u2019t be deleted."));
    m_discardDialog->addAction(TextLookup::localizedText("Discard"), ButtonRole::destructive, [this] { discard(); });
    connect(m_discardDialog, &AppDialogPresentation::dismissed, this, [this] { m_confirmDiscard = false; });
    m_cancelDialog = new AppDialogPresentation(Strings::App::cancelThisImport(), false, true, this);
    m_cancelDialog->setObjectName(QStringLiteral("import.cancel-confirmation"));
    m_cancelDialog->setMessageText(Strings::App::stopsTheRemainingItemsCheck());
    m_cancelDialog->addAction(Strings::App::cancelImport(), ButtonRole::destructive, [this] {
        if (m_model)
            m_model->run().requestCancellation();
    });
}

void ImportPage::observeModel(ImportViewModel &model)
{
    // Another account: nothing of the last one's import or history stays on the page.
    QPointer<ImportPage> self(this);
    m_authObserver = ScopedObserver(NotificationCenter::defaultCenter(), AuthClient::kAuthChanged, [self](const Notification &) {
        if (!self || !self->m_model)
            return;
        ImportViewModel &m = *self->m_model;
        m.resetForAccountChange();
        self->m_opener->renew();
        m.history().setSelectedID(std::nullopt);
        self->m_historySection->forgetLoadedDays();
        m.connection().loadSourceAvailability();
        // The new account's history, whether or not this page loads on its own.
        m.serviceList().loadHistory();
        self->refresh();
    });
    // Coming back to the program reloads the reports of open days.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && m_loadsData && isVisible())
            m_historySection->reloadOpenDays(true);
    });
    connect(&model, &ImportViewModel::changed, this, &ImportPage::refresh);
    // Progress of a running import touches only its status line.
    connect(&model, &ImportViewModel::runChanged, this, &ImportPage::refreshRun);
    connect(&model, &ImportViewModel::historyChanged, this, [this] {
        // The outbox handled an import: read the list again, even on a page that loads nothing
        // by itself when shown.
        if (isVisible() && m_model)
            m_model->serviceList().loadHistory();
        m_historySection->historyChanged();
    });
}


void ImportPage::install()
{
    SettingsPages::registerPage(SettingsCategory::imports, [](const SettingsPageContext &context) -> QWidget * {
        ImportViewModel &model = ImportViewModel::shared();
        model.restoreSnapshot();
        model.run().finishImportIfComplete();
        auto *page = new ImportPage(model);
        page->setRevealHistory(context.revealHistory);
        return page;
    });
}

void ImportPage::showEvent(QShowEvent *event)
{
    SettingsForm::showEvent(event);
    if (!m_loadsData || !m_model || event->spontaneous())
        return;
    m_model->connection().loadSourceAvailability();
    m_model->earlier().load();
    m_model->serviceList().loadHistory();
    m_accessSection->forgetSeenSource();
    refresh();
}

void ImportPage::chooseSource(GuidedImportSource source)
{
    if (!m_model)
        return;
    m_continueAfterDiscard = false;
    if (m_model->draft() && m_model->source() != source) {
        m_nextSource = source;
        setConfirmDiscard(true);
        return;
    }
    m_model->selectSource(source);
}

void ImportPage::leave()
{
    if (!m_model)
        return;
    m_continueAfterDiscard = false;
    if (m_model->hasPendingChoices()) {
        m_nextSource.reset();
        setConfirmDiscard(true);
        return;
    }
    m_model->startOver();
}

void ImportPage::discard()
{
    if (!m_model || (m_onboardingActions && !m_model->canChangeSource()))
        return;
    m_model->startOver();
    if (m_nextSource) {
        m_model->selectSource(*m_nextSource);
        m_nextSource.reset();
    }
    if (m_continueAfterDiscard && !m_model->draft() && !m_model->source()) {
        m_continueAfterDiscard = false;
        if (m_onboardingActions && m_onboardingActions->continueToCalendar)
            m_onboardingActions->continueToCalendar();
    }
}

void ImportPage::setOnboardingActions(OnboardingActions actions)
{
    m_onboardingActions = std::move(actions);
    setInOnboarding(true);
}

void ImportPage::goBack()
{
    if (!m_model || !m_onboardingActions || !m_model->canChangeSource())
        return;
    ImportViewModel &m = *m_model;
    if (!m.source() || m.step() == GuidedImportStep::source) {
        if (m_onboardingActions->backToAccount)
            m_onboardingActions->backToAccount();
    } else if (m.step() == GuidedImportStep::completed) {
        m.resetAfterCompletion();
    } else if (m.canShowScope()) {
        m.showScope();
    } else {
        leave();
    }
}

void ImportPage::keyPressEvent(QKeyEvent *event)
{
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (m_model && plain && m_model->step() == GuidedImportStep::scope && m_scopeSection->isVisible()) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            for (QPushButton *action : {m_scopeReview, m_scopeConnect})
                if (action->isVisible() && action->isEnabled()) {
                    action->click();
                    break;
                }
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            if (m_onboarding)
                goBack();
            else
                stepBack();
            event->accept();
            return;
        }
    }
    SettingsForm::keyPressEvent(event);
}

void ImportPage::startFresh()
{
    if (!m_model || !m_onboardingActions)
        return;
    ImportViewModel &m = *m_model;
    if ((m.source() && m.step() != GuidedImportStep::source) || !m.canChangeSource())
        return;
    if (m.hasPendingChoices()) {
        m_nextSource.reset();
        m_continueAfterDiscard = true;
        setConfirmDiscard(true);
        return;
    }
    if (m_onboardingActions->continueToCalendar)
        m_onboardingActions->continueToCalendar();
}

void ImportPage::cancelDiscard()
{
    m_nextSource.reset();
    m_continueAfterDiscard = false;
    setConfirmDiscard(false);
}

void ImportPage::setConfirmDiscard(bool shown)
{
    m_confirmDiscard = shown;
    m_discardDialog->setPresented(shown);
}


bool ImportPage::takesDrop() const
{
    // A draft on screen is never replaced by a drop: leaving it goes through the discard question.
    return m_model && !m_model->busy() && !m_model->draft() && m_model->scope();
}

void ImportPage::dropFiles(const QStringList &paths)
{
    if (!takesDrop() || paths.isEmpty())
        return;
    // A drop is the Files source with these files chosen.
    if (m_model->source() != GuidedImportSource::files)
        m_model->selectSource(GuidedImportSource::files);
    if (m_model->source() != GuidedImportSource::files)
        return;
    m_model->readFiles(paths, false);
}

void ImportPage::refreshScope()
{
    if (!m_model)
        return;
    const ImportScopeSpec spec = ImportScopeSpec::make(*m_model, m_scopeSearch->text());
    m_filling = true;
    // A row is made again only when what it reads changes.
    using Choice = GuidedImportChoiceRowDelegate;
    bool same = m_notebooks->count() == int(spec.rows.size());
    for (int row = 0; same && row < m_notebooks->count(); ++row) {
        const QListWidgetItem *item = m_notebooks->item(row);
        const ImportScopeSpec::Row &want = spec.rows[std::size_t(row)];
        same = item->data(idRole).toString() == want.id && item->text() == want.title && item->data(Choice::kContextRole).toString() == want.context
               && item->data(Choice::kImportedRole).toString() == want.imported
               && item->data(Choice::kCountRole).toString() == want.count.value_or(QString())
               && item->data(Qt::AccessibleTextRole).toString() == want.spoken && item->flags().testFlag(Qt::ItemIsEnabled) == want.enabled;
    }
    if (!same) {
        m_notebooks->clear();
        for (const ImportScopeSpec::Row &row : spec.rows) {
            auto *item = new QListWidgetItem(row.title, m_notebooks);
            item->setData(idRole, row.id);
            item->setFlags(row.enabled ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::NoItemFlags);
            item->setData(Choice::kTaskRole, row.task);
            item->setData(Choice::kContextRole, row.context);
            item->setData(Choice::kImportedRole, row.imported);
            item->setData(Choice::kCountRole, row.count.value_or(QString()));
            item->setData(Qt::AccessibleTextRole, row.spoken);
        }
    }
    for (int row = 0; row < m_notebooks->count(); ++row) {
        QListWidgetItem *item = m_notebooks->item(row);
        const bool on = spec.rows[std::size_t(row)].chosen;
        const bool flipped = same && (item->checkState() == Qt::Checked) != on;
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        if (flipped)
            GuidedImportChoiceAccessibility::checkedChanged(m_notebooks, row);
        item->setData(Qt::AccessibleDescriptionRole, TextLookup::localizedText(on ? "Selected" : "Not selected"));
    }
    sizeList(m_notebooks, spec.listHeight);
    m_scopeEmpty->setText(spec.emptyText);
    m_scopeEmpty->setVisible(spec.showsEmpty);
    m_scopeEmpty->setGeometry(m_notebooks->viewport()->geometry());
    m_scopeAll->setSelectionState(spec.selectionTitle, spec.allSelected, spec.someSelected, spec.selectionEnabled);
    m_scopeCount->setText(spec.count);
    // The choices wait for the connection; the step's own action and the organization do not.
    for (QWidget *choosing : {static_cast<QWidget *>(m_scopeSearch), m_scopeAll->parentWidget(), static_cast<QWidget *>(m_notebooks),
                              static_cast<QWidget *>(m_includeCompleted)})
        choosing->setEnabled(spec.controlsEnabled);
    m_includeCompleted->setVisible(spec.showsIncludeCompleted);
    m_includeCompleted->setChecked(spec.includeCompleted);
    m_organization->setVisible(spec.showsOrganization);
    m_organization->setEnabled(spec.organizationEnabled);
    m_destinationChoice->setCurrentIndex(spec.singleDestination ? 1 : 0);
    m_destinationField->setVisible(spec.singleDestination);
    if (m_destinationName->text() != spec.destinationName)
        m_destinationName->setText(spec.destinationName);
    m_destinationWarning->setVisible(spec.showsDestinationWarning);
    m_destinationHint->setText(spec.destinationHint);
    m_scopeReview->setText(spec.reviewTitle);
    m_scopeReview->setEnabled(spec.reviewEnabled);
    m_scopeReview->setVisible(!spec.connectsAgain && !spec.offersOtherSource && !spec.refreshes);
    m_scopeOtherSource->setVisible(spec.offersOtherSource);
    m_scopeRefresh->setVisible(spec.refreshes);
    m_scopeRefresh->setEnabled(spec.refreshEnabled);
    m_scopeConnect->setVisible(spec.connectsAgain);
    m_scopeConnect->setEnabled(spec.connectAgainEnabled);
    m_filling = false;
}


void ImportPage::itemToggled(QListWidgetItem *item)
{
    if (m_filling || !m_model || !item)
        return;
    m_model->review().setSelected({item->data(idRole).toString()}, item->checkState() == Qt::Checked);
}

void ImportPage::refresh()
{
    if (!m_model)
        return;
    ImportViewModel &m = *m_model;
    const GuidedImportStep step = m.step();
    const ImportPageSpec spec = ImportPageSpec::make(m, m_onboarding);
    // The model clears the search for a new import; the field follows it.
    if (m_search->text() != m.review().reviewQuery())
        m_search->setText(m.review().reviewQuery());

    m_sourceSection->setVisible(spec.showsSource);
    m_sourcePicker->setEnabled(spec.sourcesEnabled);
    m_sourcePicker->setConnectionAvailability(spec.connectionAvailability);
    m_historySection->refresh(spec.showsHistory, m_onboarding, m_loadsData);
    loadProvenanceForSource();
    const bool stepChanged = followStep(step);
    refreshStageHeader();
    m_accessSection->refresh(spec.showsAccess, m_loadsData);
    m_scopeSection->setVisible(spec.showsScope);
    if (spec.showsScope)
        refreshScope();
    refreshStatusFrame();
    refreshStepSections(spec);
    refreshReviewRegion(spec);
    // No gap of its own where none of the header and steps shows.
    m_steps->setVisible(std::any_of(m_steps->children().cbegin(), m_steps->children().cend(), [this](const QObject *child) {
        return child->isWidgetType() && static_cast<const QWidget *>(child)->isVisibleTo(m_steps);
    }));
    refreshRun();
    const bool offered = offerOnlyWorkCancel(m_workCancels, step, spec.busy && m.run().pendingEntries().empty());
    // Where no step's bar shows (choosing a source), the page's own way to stop the reading.
    m_stopReading->setVisible(spec.busy && !offered);
    if (const auto &receipt = m.completion()) {
        m_completionHeadline->setText(ImportReceiptReport::headline(*receipt));
        m_completionSummary->setText(ImportReceiptReport::summary(*receipt));
        rebuildDestinations(*receipt);
    }
    if (stepChanged || step == GuidedImportStep::scope)
        relayoutSoon();
}

void ImportPage::loadProvenanceForSource()
{
    if (m_loadsData && isVisible() && m_model->source() != m_provenanceSource) {
        // What earlier imports brought in is asked for again for each source chosen.
        m_provenanceSource = m_model->source();
        QTimer::singleShot(0, this, [this] {
            if (m_model)
                m_model->earlier().load();
        });
    }
}

bool ImportPage::followStep(GuidedImportStep step)
{
    if (m_seenStep == step)
        return false;
    // Assistive technologies follow the step to its heading.
    m_seenStep = step;
    if (isVisible())
        QTimer::singleShot(0, this, [this, step] {
            // The review opens on its first candidate.
            if (step == GuidedImportStep::review && focusFirstCandidate())
                return;
            if (m_stageHeader->isVisible()) {
                m_stageTitle->setFocus(Qt::OtherFocusReason);
                return;
            }
            // The first-run setup heads the step itself: the keyboard goes to the step's first control.
            for (QWidget *section : {m_sourceSection, static_cast<QWidget *>(m_accessSection), m_scopeSection, m_reviewSection, m_completionSection})
                if (section->isVisible()) {
                    if (!focusFirstWithin(section))
                        section->setFocus(Qt::OtherFocusReason);
                    break;
                }
        });
    return true;
}

void ImportPage::refreshStageHeader()
{
    const ImportStageSpec stage = ImportStageSpec::make(*m_model, m_onboarding);
    m_stageHeader->setVisible(stage.shown);
    if (!stage.shown)
        return;
    m_stageGlyph->setSource(*stage.source);
    m_stageTitle->setText(stage.title);
    m_stageSubtitle->setVisible(stage.subtitle.has_value());
    m_stageSubtitle->setText(stage.subtitle.value_or(QString()));
    m_stageBack->setActionEnabled(stage.backEnabled);
}


void ImportPage::refreshStepSections(const ImportPageSpec &spec)
{
    // In the setup's footer these stand outside their steps' sections: they follow the step.
    m_accessSection->footer()->setVisible(spec.showsAccess);
    m_scopeFooter->setVisible(spec.showsScope);
    m_runArea->setVisible(spec.showsReview);
    m_reviewSection->setVisible(spec.showsReview);
    // What it last said belongs to that review: nothing stale is found on the page after it.
    if (!spec.showsReview && m_reviewAnnouncer)
        m_reviewAnnouncer->clear();
    m_rest->setVisible(spec.showsRest);
    m_completionSection->setVisible(spec.showsCompletion);
    // The setup says what arrived and goes on from its own footer: there the history's details
    // (which it does not show) and the window's sections (behind the setup) cannot be opened.
    m_destinations->setVisible(!m_onboarding);
    m_completionActions->setVisible(!m_onboarding);
    // A status frame on show tells of the reading, and of the model's message, in their place.
    const std::array<const GuidedImportStatusFrame *, 4> frames{m_statusFrame, m_reviewStatus, m_accessSection->status(), m_scopeStatus};
    const auto frameTells = [&frames](GuidedImportFooterStatus::Kind kind) {
        return std::any_of(frames.begin(), frames.end(), [kind](const GuidedImportStatusFrame *frame) {
            return frame && frame->isVisibleTo(frame->parentWidget()) && frame->status().kind == kind;
        });
    };
    m_busy->setVisible(spec.busy && !m_statusFrame && !frameTells(GuidedImportFooterStatus::Kind::progress));
    if (spec.preparing)
        m_preparing->setSource(*m_model->source());
    m_preparing->setVisible(spec.preparing);
    m_messageRow->setVisible(spec.message.has_value() && !frameTells(GuidedImportFooterStatus::Kind::message));
    m_message->setText(spec.message.value_or(QString()));
    m_dismissMessage->setVisible(!m_onboarding);
}

void ImportPage::relayoutSoon()
{
    // Sections shown and hidden in one pass, and the scope list's height: the page's layout
    // otherwise keeps the section sizes of the step before.
    QTimer::singleShot(0, this, [this] {
        for (QWidget *w = m_notebooks; w && w != this; w = w->parentWidget())
            if (w->layout())
                w->layout()->invalidate();
        layout()->invalidate();
        layout()->activate();
    });
}

void ImportPage::sizeList(QWidget *list, int height) const
{
    // In the setup a list takes whatever height the column leaves, and the rows above it keep
    // theirs; in settings it stands at the height its rows ask for.
    if (m_onboarding) {
        list->setMinimumHeight(0);
        list->setMaximumHeight(QWIDGETSIZE_MAX);
        list->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    } else {
        list->setFixedHeight(height);
        list->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
}

QWidget *ImportPage::setupFooter()
{
    if (m_setupFooter)
        return m_setupFooter;
    auto *footer = new QWidget;
    footer->setObjectName(QStringLiteral("import.setup-footer"));
    auto *column = new QVBoxLayout(footer);
    column->setContentsMargins(Spacing::flush);
    column->setSpacing(12);
    // The status first, then the step's buttons one under the other.
    m_statusFrame = new GuidedImportStatusFrame(footer);
    column->addWidget(m_statusFrame);
    column->addWidget(m_stopReading, 0, Qt::AlignHCenter);
    for (SettingsActions *actions : {m_accessSection->actions(), m_scopeActions, m_reviewActions})
        actions->setStacked(true);
    for (GuidedImportFooterRow *row : {m_reviewFooter, m_accessSection->footer(), m_scopeFooter})
        row->setStacked(true);
    column->addWidget(m_accessSection->footer());
    column->addWidget(m_scopeFooter);
    column->addWidget(m_runArea);
    m_setupFooter = footer;
    // The moved widgets live in the footer now: a page left without them does nothing more.
    connect(footer, &QObject::destroyed, this, [this] { m_model = nullptr; });
    refresh();
    return footer;
}

void ImportPage::refreshStatusFrame()
{
    if (!m_model)
        return;
    const ImportViewModel &m = *m_model;
    // Settings: each step's footer tells its status; the setup's frame does that in their place.
    const GuidedImportFooterStatus status = GuidedImportFooterStatus::make(m);
    m_reviewStatus->display(status, !m_statusFrame && m.step() == GuidedImportStep::review);
    m_accessSection->status()->display(status, !m_statusFrame && m.step() == GuidedImportStep::access);
    m_scopeStatus->display(status, !m_statusFrame && m.step() == GuidedImportStep::scope && !m.preparingReview());
    if (!m_statusFrame)
        return;
    // Where the setup offers its own choices (a source, going on after an import) or stands in the
    // preparation panel, it shows no footer.
    const bool footerShown = !ImportSetupHeading::choosingSource(m) && !m.run().isReadyToContinue()
                             && !(m.step() == GuidedImportStep::scope && m.preparingReview());
    m_statusFrame->display(GuidedImportFooterStatus::make(m), footerShown);
}

void ImportPage::setInOnboarding(bool onboarding)
{
    m_onboarding = onboarding;
    m_sourcePicker->setOnboarding(onboarding);
    m_preparing->setOnboarding(onboarding);
    for (GuidedImportActionButton *action : findChildren<GuidedImportActionButton *>())
        action->setOnboarding(onboarding);
    // A review listed before the page joined the setup (the step opening on the review it left)
    // keeps the settings' fixed height unless sized again; its rows are not listed again.
    if (m_list && !m_listedDraft.isEmpty())
        sizeList(m_list, m_reviewListHeight);
    // The first-run setup titles the same picker by where the notes come from.
    if (QLabel *heading = static_cast<SettingsSection *>(m_sourceSection)->heading())
        heading->setText(onboarding ? Strings::App::importFrom() : TextLookup::localizedText("Choose a source"));
    refresh();
}

void ImportPage::resizeEvent(QResizeEvent *event)
{
    SettingsForm::resizeEvent(event);
    // The source picker goes to one column in a narrow page and grows taller than its two-column
    // size: the section is held at the height it needs at this width, not at that size.
    const int needed = m_sourceSection->hasHeightForWidth() ? m_sourceSection->heightForWidth(width()) : -1;
    if (needed > 0 && m_sourceSection->maximumHeight() != needed) {
        m_sourceSection->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        m_sourceSection->setMaximumHeight(needed);
    }
}

void ImportPage::hideEvent(QHideEvent *event)
{
    // An opening still waiting for the service acts on nothing once the page is gone.
    m_opener->renew();
    if (m_model)
        m_model->review().setPreviewID(std::nullopt);
    SettingsForm::hideEvent(event);
}

} // namespace ostrel

#include "moc_ImportPage.cpp"
