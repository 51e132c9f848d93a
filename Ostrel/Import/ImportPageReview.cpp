// The import page's review step: its list of what was read, the selection bar, the preview and
// the run's status and buttons.

#include "Ostrel/Import/ImportPage.h"
#include "Ostrel/Import/ImportPageParts.h"
#include "Ostrel/Import/GuidedImportSelectionControl.h"
#include "Ostrel/Import/GuidedImportActionButton.h"
#include "Ostrel/Import/GuidedImportStatusFrame.h"

#include "Ostrel/Import/GuidedImportInformationNotice.h"
#include "Ostrel/Import/GuidedImportPreparationPanel.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppDisclosureGroup.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/LiveAnnouncer.h"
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
#include "Ostrel/Import/GuidedImportReviewAccessibility.h"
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
#include <QtGui/QShortcut>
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

// Builds the review step of the import page and keeps it in line with the model. The make methods
// create the widgets from the top down, while the refresh methods copy the draft, its selection
// and the run's state into them. Clicks and keys on an entry change the model, and the marks come
// back from there. refreshReviewRegion compares the draft's id, the query and listedKey() with
// what was last listed, then either has rebuildList make the rows again or has refreshReviewChecks
// update their marks. reviewRow is the common source of what a row says, for the delegate, the
// accessibility layer, the preview button and the preview panel.
void ImportPage::makeReviewSection()
{
    // Review and run.
    auto *review = new SettingsSection(std::nullopt, this);
    m_reviewSection = review;
    // The notice and the list's group stand 16 apart, wider than a settings section's rows.
    review->layout()->setSpacing(Spacing::large);
    // Warnings many entries share, said once above the list's group.
    m_sharedWarnings = new GuidedImportInformationNotice(review);
    // As tall as its lines: the height a tall window leaves is not the notice's.
    m_sharedWarnings->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    review->add(m_sharedWarnings);
    auto *reviewGroup = new SettingsGroup(review);
    QWidget *reviewContent = reviewGroup->addContent();
    makeReviewList(reviewContent);
    makeReviewActions(reviewContent);
    review->add(reviewGroup);
    m_steps->layout()->addWidget(review);
}

// The order matters: the header and the rows are appended to the same layout, so the calls set
// what stands above what, and the empty state takes m_list as its parent, which makeReviewRows has
// to create first.
void ImportPage::makeReviewList(QWidget *reviewContent)
{
    makeReviewHeader(reviewContent);
    makeReviewRows(reviewContent);
    makeReviewEmptyState();
}

void ImportPage::makeReviewHeader(QWidget *reviewContent)
{
    m_search = new AppSearchField(TextLookup::localizedText("Search"), QStringLiteral("ostrel.import.review.search"), Typography::font(13),
                                  {}, reviewContent);
    reviewContent->layout()->addWidget(m_search);
    // Select all over what the search shows, and how many are chosen.
    auto *reviewBar = new QWidget(reviewContent);
    auto *reviewBarLayout = new QHBoxLayout(reviewBar);
    reviewBarLayout->setContentsMargins(Spacing::flush);
    reviewBarLayout->setSpacing(Spacing::medium);
    m_reviewAll = new GuidedImportSelectionControl(reviewBar);
    m_reviewAll->setObjectName(QStringLiteral("import.review.all"));
    reviewBarLayout->addWidget(m_reviewAll);
    m_reviewCount = new QLabel(reviewBar);
    m_reviewCount->setObjectName(QStringLiteral("import.review.count"));
    m_reviewCount->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
    paintContrastForegroundText(m_reviewCount);
    // Never cut or wrapped: the bar's stretch gives way instead.
    m_reviewCount->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    reviewBarLayout->addWidget(m_reviewCount);
    reviewBarLayout->addStretch(1);
    reviewContent->layout()->addWidget(reviewBar);
    m_reviewBar = reviewBar;
    // The announcer is also the context object of the connection below, so the connection ends
    // with it and the lambda never calls announce() on a deleted announcer.
    m_reviewAnnouncer = new LiveAnnouncer(this);
    // The onboarding step and the settings window show the same model: only the page on screen speaks.
    connect(m_model.data(), &ImportViewModel::reviewSelectionAnnounced, m_reviewAnnouncer, [this](const QString &text) {
        if (isVisible())
            m_reviewAnnouncer->announce(text);
    });
    connect(m_reviewAll, &QAbstractButton::clicked, this, [this] {
        if (!m_model || m_shownSelectable.isEmpty() || !m_model->draft())
            return;
        const QSet<QString> &selected = m_model->draft()->selected;
        // One entry not yet chosen is enough to make the click select. With A, B and C shown and A
        // and B selected, all is false and the three become selected; the next click finds all
        // true and clears them. Entries the search hides are not in m_shownSelectable, so their
        // selection stays as it is.
        const bool all = std::all_of(m_shownSelectable.cbegin(), m_shownSelectable.cend(),
                                     [&](const QString &id) { return selected.contains(id); });
        m_model->review().setSelected(m_shownSelectable, !all);
    });
}

void ImportPage::makeReviewRows(QWidget *reviewContent)
{
    m_list = new QListWidget(reviewContent);
    m_list->setObjectName(QStringLiteral("import.review.list"));
    m_list->setAccessibleName(TextLookup::localizedText("Review"));
    // Rows grow with their context line and warnings; thousands of them are laid out in steps.
    m_list->setUniformItemSizes(false);
    // Row heights depend on how the text wraps, so the rows have to be laid out again when the
    // list's width changes. With rows of different heights, scrolling by pixel also avoids jumps
    // of a whole row.
    m_list->setResizeMode(QListView::Adjust);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFrameShape(QFrame::NoFrame);
    // The list and the preview button share the page's eventFilter, which tells them apart by the
    // watched object. Both need the filter, because the keyboard moves between them within one
    // row.
    m_list->installEventFilter(this);
    reviewContent->layout()->addWidget(m_list);
    // The delegate gets three callbacks: the row's content, whether its preview is open, and a key
    // for its height. They are called while rows are drawn or measured, after this method has
    // returned, so they capture the page and look everything up again instead of holding items or
    // candidates.
    m_rowDelegate = new GuidedImportReviewRowDelegate(
        m_list, [this](const QModelIndex &index) { return reviewRow(index.row()); },
        [this](const QModelIndex &index) {
            // previewID() is optional and an unset one equals no string, so no row counts as
            // previewed while no preview is wanted.
            const QListWidgetItem *item = m_list->item(index.row());
            return m_model && item && m_model->review().previewID() == item->data(idRole).toString();
        },
        [this](const QModelIndex &index) {
            // What the row's height follows within one draft and one set of shared warnings
            // (the page forgets the heights when those change).
            const auto *item = dynamic_cast<const ReviewItem *>(m_list->item(index.row()));
            if (!item || !m_model || !m_model->draft() || item->candidate >= m_model->draft()->candidates.size())
                return QString();
            const ImportCandidate &c = m_model->draft()->candidates[item->candidate];
            // Anything that changes a row's height within a draft has to be in this key, or a
            // remembered height would be used for different content. Candidate 4 at depth 1,
            // neither context, existing nor blocked, with two warnings, parent Trip and title Pack
            // gives "4|1|---|2|Trip", a line break, then "Pack". The number of warnings is enough
            // because their text belongs to the draft, and a new draft makes rebuildList forget
            // the sizes.
            return QString::number(item->candidate) + QLatin1Char('|') + QString::number(item->entry.depth)
                 + (item->entry.isContext ? QLatin1String("|c") : QLatin1String("|-")) + (item->existing ? QLatin1String("e") : QLatin1String("-"))
                 + (c.blocked ? QLatin1String("b|") : QLatin1String("-|")) + QString::number(c.warnings.size()) + QLatin1Char('|')
                 + item->entry.parentTitle.value_or(QString()) + QLatin1Char('\n') + c.item.title;
        });
    m_list->setItemDelegate(m_rowDelegate);
    // The item's own check mark is not touched here. toggleEntry changes the model's selection,
    // and refreshReviewChecks later copies that into the item, along with any parents or subtasks
    // the model changed too.
    connect(m_rowDelegate, &GuidedImportReviewRowDelegate::toggleRequested, this, [this](const QModelIndex &index) {
        if (QListWidgetItem *item = m_list->item(index.row()))
            toggleEntry(item->data(idRole).toString());
    });
    connect(m_rowDelegate, &GuidedImportReviewRowDelegate::previewRequested, this, [this](const QModelIndex &index) {
        QListWidgetItem *item = m_list->item(index.row());
        if (!item || !m_model)
            return;
        // Making the row current comes first: currentItemChanged centres it in the list and places
        // the preview button, so the panel is later anchored to where the row has come to rest.
        m_list->setCurrentItem(item);
        m_model->review().setPreviewID(item->data(idRole).toString());
    });
    // Every row shows a preview button; the current row's is a real one, which the keyboard
    // reaches (a widget per row would cost one for each of thousands of entries).
    m_previewButton = new DetailActionButton(QStringLiteral("eye"), QString(), m_list->viewport());
    m_previewButton->setObjectName(QStringLiteral("import.review.preview-button"));
    m_previewButton->setTone(ActionTone::neutral);
    m_previewButton->setStyle(HeaderActionStyle::subtleSolid);
    m_previewButton->setIconPointSize(13.5);
    m_previewButton->setTitleInset(9);
    m_previewButton->installEventFilter(this);
    // Stays hidden until placePreviewButton finds a current row with an entry; before that there
    // is no place to put it.
    m_previewButton->hide();
    connect(m_previewButton, &QPushButton::clicked, this, [this] {
        if (QListWidgetItem *current = m_list->currentItem(); current && m_model)
            m_model->review().setPreviewID(current->data(idRole).toString());
    });
    // Each entry read as its checkbox holding its preview button.
    GuidedImportReviewAccessibility::attach(
        m_list, {[this](int row) { return reviewRow(row); },
                 [this](int row) {
                     if (QListWidgetItem *item = m_list->item(row))
                         toggleEntry(item->data(idRole).toString());
                 },
                 [this](int row) {
                     QListWidgetItem *item = m_list->item(row);
                     if (!item || !m_model)
                         return;
                     m_list->setCurrentItem(item);
                     m_model->review().setPreviewID(item->data(idRole).toString());
                 },
                 [this](int row) {
                     // reviewRow returns nothing for a row number out of range, for the group's
                     // heading and for a row whose draft is gone. Those cases yield an empty
                     // rectangle, and visualItemRect is never called with a null item. The
                     // rectangle is in the coordinates of the list's viewport.
                     const std::optional<GuidedImportReviewRow> shown = reviewRow(row);
                     return shown ? m_rowDelegate->geometry(m_list->visualItemRect(m_list->item(row)), *shown).preview.toRect() : QRect();
                 },
                 [this]() -> QWidget * { return m_previewButton; }});
    // The row the keyboard moved to stands in the middle of the list.
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *current) {
        // While rebuildList clears and fills the list, m_filling keeps a change of the current
        // item from scrolling or from overwriting the model's focus, which rebuildList reads
        // afterwards to restore the current row. The preview button is placed in either case, so
        // that it disappears when its row does.
        if (current && !m_filling) {
            m_list->scrollToItem(current, QAbstractItemView::PositionAtCenter);
            // The candidate shown in detail is the one the keys or the mouse reached.
            if (const QString id = current->data(idRole).toString(); m_model && !id.isEmpty())
                m_model->review().focus(id);
        }
        placePreviewButton();
    });
    // The button is positioned by hand and belongs to no layout, so each scroll step has to move
    // it to its row's new rectangle.
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placePreviewButton(); });
}

void ImportPage::makeReviewEmptyState()
{
    // Over the list while it shows no rows: why, and the way out of a search.
    m_reviewEmpty = new QWidget(m_list);
    m_reviewEmpty->setObjectName(QStringLiteral("import.review.empty"));
    auto *emptyColumn = new QVBoxLayout(m_reviewEmpty);
    emptyColumn->setSpacing(Spacing::medium);
    emptyColumn->addStretch(1);
    m_reviewEmptyText = new QLabel(m_reviewEmpty);
    m_reviewEmptyText->setObjectName(QStringLiteral("import.review.empty.text"));
    m_reviewEmptyText->setAlignment(Qt::AlignCenter);
    m_reviewEmptyText->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)));
    paintContrastForegroundText(m_reviewEmptyText);
    emptyColumn->addWidget(m_reviewEmptyText);
    m_reviewClear = new QuietActionButton(Strings::App::clearSearch(), std::nullopt, ActionTone::neutral, m_reviewEmpty);
    m_reviewClear->setObjectName(QStringLiteral("import.review.clear-search"));
    emptyColumn->addWidget(m_reviewClear, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    m_reviewEmpty->hide();
    connect(m_reviewClear, &QAbstractButton::clicked, this, [this] {
        m_search->setText(QString());
        m_search->focusInput();
    });
}

// The buttons are only created here. refreshReviewRegion shows at most one of start, replace and
// done, following the review action, and also fills the start title, which is empty at first.
// refreshRun decides about cancel and retry on its own, so the two groups can change
// independently.
void ImportPage::makeReviewActions(QWidget *reviewContent)
{
    // The selection notice, the run's status and the review's buttons, kept together so that the
    // setup can stand them in its footer.
    m_runArea = new QWidget(reviewContent);
    m_runArea->setObjectName(QStringLiteral("import.review.run"));
    auto *run = new QVBoxLayout(m_runArea);
    run->setContentsMargins(Spacing::flush);
    run->setSpacing(reviewContent->layout()->spacing());
    reviewContent->layout()->addWidget(m_runArea);
    // In settings the step's status (the sent import's progress, the message, what the selection
    // makes) stands beside its buttons; the setup shows it in its own frame instead.
    m_reviewStatus = new GuidedImportStatusFrame(m_runArea, QStringLiteral("import.review.status"));
    auto *reviewActions = new SettingsActions(m_runArea);
    m_reviewActions = reviewActions;
    m_start = new GuidedImportActionButton(QString(), GuidedImportActionButton::Kind::primary, reviewActions);
    m_start->setObjectName(QStringLiteral("import.start"));
    // The sent import's way to stop (asked first) and, after a failure, to try again.
    m_cancel = new QuietActionButton(Strings::App::cancel(), std::nullopt, ActionTone::neutral, reviewActions);
    m_cancel->setObjectName(QStringLiteral("import.cancel"));
    auto *retry = new GuidedImportActionButton(Strings::App::tryAgain(), GuidedImportActionButton::Kind::secondary, reviewActions);
    m_retry = retry;
    m_retry->setObjectName(QStringLiteral("import.retry"));
    // Where nothing can be imported: choose again, named for what is chosen.
    auto *replace = new GuidedImportActionButton(ImportPageSpec::replaceTitleFor(std::nullopt), GuidedImportActionButton::Kind::primary, reviewActions);
    m_replace = replace;
    m_replace->setObjectName(QStringLiteral("import.replace"));
    // Where everything was imported before.
    auto *done = new GuidedImportActionButton(Strings::App::done(), GuidedImportActionButton::Kind::primary, reviewActions);
    m_done = done;
    m_done->setObjectName(QStringLiteral("import.review.done"));
    for (QWidget *b : {static_cast<QWidget *>(m_cancel), static_cast<QWidget *>(m_retry), static_cast<QWidget *>(m_start),
                       static_cast<QWidget *>(m_replace), static_cast<QWidget *>(m_done)})
        reviewActions->add(b);
    m_reviewFooter = new GuidedImportFooterRow(m_reviewStatus, reviewActions, m_runArea);
    run->addWidget(m_reviewFooter);
    // Ctrl+Return imports from anywhere in the window while no preview is open.
    auto *importKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    importKey->setContext(Qt::WindowShortcut);
    connect(importKey, &QShortcut::activated, this, [this] {
        // The shortcut goes through click(), so it takes the same path as the button.
        // refreshReviewRegion hides the button when the review action is not an import and
        // disables it when the spec says so; testing both here means the key can do no more than
        // the mouse.
        if (m_model && !m_model->review().previewID() && m_start->isVisible() && m_start->isEnabled())
            m_start->click();
    });
}

// Builds a string that is only compared for equality with the one stored at the last rebuild. With
// the group Work taken, completed tasks included and three candidates imported before, it is
// "Work", a line break, then "+3"; without a plan it is just "3", and without a draft it is empty.
// Anything new that adds or removes rows has to enter the key, or refreshReviewRegion will refresh
// only the check marks and leave old rows standing. It walks all candidates, so its cost grows
// with the draft.
QString ImportPage::listedKey() const
{
    // What decides the review's rows besides the draft and the query: the groups taken, completed
    // tasks, and what earlier imports brought in.
    QString key;
    if (!m_model || !m_model->draft())
        return key;
    if (const auto &plan = m_model->plan()) {
        for (const QString &group : plan->selectedGroups)
            key += group + QLatin1Char('\n');
        key += plan->includeCompleted ? QStringLiteral("+") : QStringLiteral("-");
    }
    int imported = 0;
    for (const ImportCandidate &c : m_model->draft()->candidates)
        imported += m_model->earlier().importedBefore(c) ? 1 : 0;
    return key + QString::number(imported);
}

// Throws the rows away and makes them again from the draft, the query and what earlier imports
// brought in. Without a model it changes nothing; with a model but no draft it leaves an empty
// list and zero counts. What was listed is stored at the start, so that the next
// refreshReviewRegion sees no difference and keeps these rows.
void ImportPage::rebuildList()
{
    if (!m_model)
        return;
    const auto &draft = m_model->draft();
    // Compared before m_listedDraft is overwritten: a different draft starts with its imported
    // group closed, while a rebuild of the same draft keeps it as the user left it.
    if ((draft ? draft->id : QString()) != m_listedDraft)
        m_importedExpanded = false;
    m_listedDraft = draft ? draft->id : QString();
    // Has to be read before the next line stores the new text, after which the two would always be
    // equal.
    const bool queryChanged = m_listedQuery != m_search->text();
    m_listedQuery = m_search->text();
    m_listedKey = listedKey();
    // From here until both are reset near the end, the list does not paint and m_filling holds
    // back the handler of currentItemChanged. An early return added in between would leave the
    // list frozen and the handler muted.
    m_filling = true;
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    m_sharedWarnings->hide();
    m_shownSelectable.clear();
    m_shownRows = m_plannedCount = m_selectableCount = 0;
    if (draft) {
        const ImportReview::ReviewList review = m_model->review().reviewList(m_listedQuery);
        m_shownRows = qint64(review.projection.rows.size());
        m_plannedCount = qint64(review.planned.size());
        m_selectableCount = 0;
        bool anyImported = false;
        // An entry counts as selectable when it is neither blocked nor imported before. Of five
        // planned entries with one blocked and one imported before, three are selectable; an entry
        // that is both is left out just once. The count covers the planned entries, whereas
        // m_shownSelectable below keeps to those that match the search.
        for (const ImportCandidate *c : review.planned) {
            const bool before = m_model->earlier().importedBefore(*c);
            anyImported = anyImported || before;
            m_selectableCount += !c->blocked && !before ? 1 : 0;
        }
        // An available entry that does not match the search itself still gets a row further down,
        // but it stays out of this list, so select all does not touch it.
        for (const GuidedImportReviewEntry &entry : review.sections.available)
            if (review.projection.matching[entry.index] && !review.candidate(entry).blocked)
                m_shownSelectable << review.candidate(entry).item.id;
        // The height is worked out from the number of planned entries and whether any was imported
        // before, not from the number of rows shown.
        m_reviewListHeight = ImportReviewBarSpec::listHeight(qint64(review.planned.size()), anyImported);
        sizeList(m_list, m_reviewListHeight);
        QSet<QString> sharedWarnings(review.sections.sharedWarnings.begin(), review.sections.sharedWarnings.end());
        // Another draft or other warnings in the notice change what rows say: measure them again.
        if (m_sizedDraft != draft->id || sharedWarnings != m_sharedWarningSet)
            m_rowDelegate->forgetSizes();
        // These are stored after the comparison above, which needs the old values, and before any
        // row is added, because reviewRow reads m_sharedWarningSet to leave out the warnings the
        // notice shows. The local set is moved from here, so the code below tests the member.
        m_sizedDraft = draft->id;
        m_sharedWarningSet = std::move(sharedWarnings);
        if (!m_sharedWarningSet.isEmpty()) {
            m_sharedWarnings->setMessages(review.sections.sharedWarnings);
            m_sharedWarnings->show();
        }
        // m_editable is kept as a member because reviewRow reads it each time a row is drawn, long
        // after this local is gone. The two places that set it, here and in refreshReviewChecks,
        // bring the items' flags in line in the same pass.
        const bool editable = m_editable = reviewEditable();
        // The checkbox of a row to choose from; the title and its context line of one that is not.
        const auto accessibleLabel = [this](const ReviewItem &item) {
            // The items keep a copy of this lambda and call it after rebuildList has returned, so
            // it captures the page alone and no local. It asks for the item's row at that moment;
            // if the draft no longer fits the row, the label is empty.
            const std::optional<GuidedImportReviewRow> row = reviewRow(m_list->row(&item));
            if (!row)
                return QString();
            if (row->interactive)
                return row->accessibleLabel;
            return row->context.isEmpty() ? row->title : row->title + QStringLiteral(", ") + row->context;
        };
        const auto add = [&](const GuidedImportReviewEntry &entry, bool existing) {
            const ImportCandidate &c = review.candidate(entry);
            // The index comes from subtracting the start of the candidates array from the
            // candidate's address, so the third candidate gets 2. That holds only while
            // review.candidate() returns a reference into the draft's own array; a copy would make
            // the subtraction meaningless. Passing the list to the constructor appends the item
            // and makes the list its owner.
            auto *item = new ReviewItem(std::size_t(&c - draft->candidates.data()), entry, existing, c.blocked, accessibleLabel, m_list);
            item->setText(c.item.title);
            item->setData(idRole, c.item.id);
            item->setData(titleRole, c.item.title);
            item->setData(headerRole, false);
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (!existing && !c.blocked && editable)
                flags |= Qt::ItemIsUserCheckable;
            item->setFlags(flags);
            // The mark and the right to change it are separate: while the review is not editable,
            // a selected entry keeps its tick but lacks the checkable flag. Blocked and earlier
            // imported entries get no check state at all.
            if (!existing && !c.blocked)
                item->setCheckState(draft->selected.contains(c.item.id) ? Qt::Checked : Qt::Unchecked);
        };
        for (const GuidedImportReviewEntry &entry : review.sections.available)
            add(entry, false);
        // Items earlier imports brought in: listed apart, closed unless they are all there is or
        // a search finds them; they cannot be chosen and show no warnings.
        const std::vector<GuidedImportReviewEntry> &imported = review.sections.imported;
        if (!imported.empty()) {
            // queryChanged limits the opening to the moment the search text changes. If a search
            // opens the group and the user closes it, the rebuild that follows has the same text
            // and leaves it closed, as long as there are other entries to import.
            if (m_model->review().allPlannedAlreadyImported() || (queryChanged && !m_listedQuery.isEmpty()))
                m_importedExpanded = true;
            const QString title = QStringLiteral("Already imported (%1)").arg(imported.size());
            auto *header = new QListWidgetItem(title, m_list);
            // The heading gets no idRole, so its id reads as an empty string. The loops and key
            // handling on this page use that to pass it over, and being a plain item it also fails
            // the cast to ReviewItem. It is enabled but not selectable.
            header->setData(headerRole, true);
            header->setFlags(Qt::ItemIsEnabled);
            // The group's heading is a real disclosure control (focus, arrows, its expanded
            // state), standing in the heading row under the gap the delegate leaves.
            auto *holder = new QWidget;
            auto *column = new QVBoxLayout(holder);
            // The gap separates the heading from the rows above it, so it is left out when the
            // heading is the first row. The size hint below adds the same margin to the control's
            // height; the two have to agree, or the control would be cut off.
            column->setContentsMargins(0, m_list->row(header) > 0 ? GuidedImportReviewRowDelegate::headingGap : 0, 0, 0);
            column->setSpacing(0);
            auto *disclosure = new DisclosureHeader(title, DisclosureHoverTreatment::label, 0, holder);
            disclosure->setObjectName(QStringLiteral("import.review.imported"));
            disclosure->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium)));
            disclosure->setExpanded(m_importedExpanded);
            column->addWidget(disclosure, 0, Qt::AlignLeft);
            header->setSizeHint(QSize(0, column->contentsMargins().top() + disclosure->sizeHint().height()));
            m_list->setItemWidget(header, holder);
            QWidget::setTabOrder(m_previewButton, disclosure);
            // Opening or closing the group destroys the control that had the keyboard. The flag,
            // set just before that rebuild, hands focus to its successor once and is cleared at
            // once, so that a later rebuild does not take the keyboard from elsewhere.
            if (m_importedFocus) {
                m_importedFocus = false;
                disclosure->setFocus(Qt::OtherFocusReason);
            }
            connect(disclosure, &DisclosureHeader::expansionRequested, this, [this, disclosure](bool expanded) {
                if (expanded == m_importedExpanded)
                    return;
                m_importedExpanded = expanded;
                // The list is made again after this signal: the heading that sent it goes with it.
                m_importedFocus = disclosure->hasFocus();
                // A delay of zero runs the rebuild from the event loop, once the signal's handlers
                // have returned. With the page as context, the call is dropped if the page is
                // destroyed first.
                QTimer::singleShot(0, this, [this] { rebuildList(); });
            });
            // While the group is closed its entries get no rows at all, only the count in the
            // heading. The preview and the arrow keys therefore cannot reach them until it is
            // opened.
            if (m_importedExpanded)
                for (const GuidedImportReviewEntry &entry : imported)
                    add(entry, true);
        }
    }
    m_list->setUpdatesEnabled(true);
    m_filling = false;
    // A restored review comes back on its first candidate, without taking the keyboard.
    if (const std::optional<QString> focus = m_model->review().focusID(); focus && !m_list->currentItem())
        for (int row = 0; row < m_list->count(); ++row)
            if (m_list->item(row)->data(idRole).toString() == *focus) {
                // NoUpdate makes the row current without selecting it. m_filling is already false
                // here, so the handler of currentItemChanged runs as it does for a key press: it
                // centres the row and places the preview button.
                m_list->setCurrentItem(m_list->item(row), QItemSelectionModel::NoUpdate);
                break;
            }
    refreshReviewBar();
}

// Works out what a row shows from the draft as it is now, and returns nothing where there is no
// entry to show. The callers have to handle that, because a repaint or an accessibility query can
// arrive after the draft has changed and before the list has been rebuilt.
std::optional<GuidedImportReviewRow> ImportPage::reviewRow(int row) const
{
    const auto *item = dynamic_cast<const ReviewItem *>(m_list->item(row));
    if (!item || !m_model || !m_model->draft())
        return std::nullopt;
    const ImportDraft &draft = *m_model->draft();
    // The range check alone is not enough: with a new draft, index 2 may well exist but belong to
    // another entry. Comparing the ids keeps an old row from showing that entry's content.
    if (item->candidate >= draft.candidates.size() || draft.candidates[item->candidate].item.id != item->data(idRole).toString())
        return std::nullopt;
    const ImportCandidate &c = draft.candidates[item->candidate];
    // An earlier import's row repeats none of its warnings; the others leave out what the notice says.
    QSet<QString> hidden;
    if (item->existing)
        for (const QString &warning : c.warnings)
            hidden.insert(GuidedImportReviewSections::shownWarning(warning));
    // An entry imported before is passed as neither checked nor interactive, even if its id is in
    // the selection. Its own warnings are all handed over as the ones to hide, while other rows
    // hide just the shared ones.
    return GuidedImportReviewRow::make(item->entry, c, !item->existing && draft.selected.contains(c.item.id),
                                       !item->existing && !c.blocked && m_editable, item->existing,
                                       item->existing ? hidden : m_sharedWarningSet);
}

// The selection is open only when the model is not busy, no run is going on and no entries are
// pending. Without a model the answer is false, and the tests after it are not reached.
bool ImportPage::reviewEditable() const
{
    return m_model && !m_model->busy() && !m_model->run().running() && m_model->run().pendingEntries().empty();
}

// Checks everything again instead of relying on the row's flags, since calls come from the
// delegate and the accessibility layer as well. An unknown id, a blocked entry and one imported
// before are ignored without notice.
void ImportPage::toggleEntry(const QString &id)
{
    if (!m_model || !m_model->draft() || !reviewEditable())
        return;
    const ImportDraft &draft = *m_model->draft();
    const auto found = std::find_if(draft.candidates.cbegin(), draft.candidates.cend(),
                                    [&](const ImportCandidate &c) { return c.item.id == id; });
    if (found == draft.candidates.cend() || found->blocked || m_model->earlier().importedBefore(*found))
        return;
    m_model->review().setSelected({id}, !draft.selected.contains(id));
}

// Handles key presses on the list and the preview button; other events, and keys not taken here,
// go to the base class. Returning true ends the event, so the list's own handling of that key does
// not run as well.
bool ImportPage::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched != m_list && watched != m_previewButton) || event->type() != QEvent::KeyPress || !m_model)
        return SettingsForm::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    QListWidgetItem *current = m_list->currentItem();
    const QString id = current ? current->data(idRole).toString() : QString();
    if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
        // Through the entries only (the group's heading is passed over), stopping at both ends;
        // the keyboard lands on the preview button of the row it reaches.
        std::vector<QListWidgetItem *> entries;
        for (int row = 0; row < m_list->count(); ++row)
            if (!m_list->item(row)->data(idRole).toString().isEmpty())
                entries.push_back(m_list->item(row));
        const auto at = std::find(entries.begin(), entries.end(), current);
        if (!id.isEmpty() && at != entries.end()) {
            // With five entries, Down on the last gives 5, which is clamped to 4, so the row
            // stays. Up on the first gives -1 and stays at 0. If the current item is no entry,
            // nothing moves, but the key is still consumed.
            const auto position = std::clamp<std::ptrdiff_t>((at - entries.begin()) + (key->key() == Qt::Key_Down ? 1 : -1), 0,
                                                             std::ptrdiff_t(entries.size()) - 1);
            m_list->setCurrentItem(entries[std::size_t(position)], QItemSelectionModel::ClearAndSelect);
            if (m_previewButton->isVisible())
                m_previewButton->setFocus(Qt::OtherFocusReason);
        }
        return true;
    }
    // Return opens the preview, held down too (each repeat asks again; the open one stays).
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // Enter on the numeric keypad carries KeypadModifier, so that one is masked out before the
        // test. With any other modifier, or without an entry, the key is left to the watched
        // widget.
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || id.isEmpty())
            return false;
        m_model->review().setPreviewID(id);
        return true;
    }
    // Within a row the keyboard goes from the checkbox to the preview button and back.
    if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier && watched == m_list && !id.isEmpty()
        && m_previewButton->isVisible()) {
        m_previewButton->setFocus(Qt::TabFocusReason);
        return true;
    }
    // Shift+Tab usually arrives as Key_Backtab, but Tab with the Shift modifier is accepted too.
    // On a row that cannot be checked there is no checkbox to go back to, so the key takes its
    // normal way out.
    if ((key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && key->modifiers() == Qt::ShiftModifier))
        && watched == m_previewButton && current && (current->flags() & Qt::ItemIsUserCheckable)) {
        m_list->setFocus(Qt::BacktabFocusReason);
        return true;
    }
    return SettingsForm::eventFilter(watched, event);
}

// Makes the first row that can be checked current and gives the list the keyboard. It returns
// false and moves nothing when no row qualifies, which is also the case while the review is not
// editable, since the checkable flag is then missing from every row.
bool ImportPage::focusFirstCandidate()
{
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem *item = m_list->item(row);
        if (!item->data(idRole).toString().isEmpty() && (item->flags() & Qt::ItemIsUserCheckable)) {
            m_list->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
            m_list->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return false;
}

// Moves the single real button onto the current row, or hides it when that row has no entry. It
// has to run after anything that changes the current row, its position or the open preview; here
// those are the current item's signal, the scroll bar and refreshPreview.
void ImportPage::placePreviewButton()
{
    QListWidgetItem *current = m_list->currentItem();
    const QString id = current ? current->data(idRole).toString() : QString();
    const std::optional<GuidedImportReviewRow> row = current ? reviewRow(m_list->row(current)) : std::nullopt;
    if (id.isEmpty() || !m_model || !row) {
        m_previewButton->hide();
        return;
    }
    m_previewButton->setToolTip(row->previewHelp);
    m_previewButton->setAccessibleName(row->previewHelp);
    m_previewButton->setPresented(m_model->review().previewID() == id);
    // visualItemRect gives viewport coordinates and the button is a child of the viewport, so the
    // delegate's rectangle can be used without conversion.
    const QRectF place = m_rowDelegate->geometry(m_list->visualItemRect(current), *row).preview;
    m_previewButton->setGeometry(place.toRect());
    m_previewButton->show();
    m_previewButton->raise();
}

void ImportPage::refreshPreview()
{
    placePreviewButton();
    // While the review section is hidden within the page, no preview is wanted and an open panel
    // closes. The model's previewID is left alone, so the preview can return at a refresh after
    // the section is shown again.
    const std::optional<QString> wanted = m_model && m_reviewSection->isVisibleTo(this) ? m_model->review().previewID() : std::nullopt;
    if (m_preview && (!wanted || *wanted != m_previewShown)) {
        // m_preview is cleared before the old panel is hidden, so code running during that step
        // finds no open preview. Whether the panel had the keyboard is also read first, because
        // hiding a widget takes its focus away. deleteLater keeps the panel alive until any of its
        // own handlers still on the stack have returned.
        QPointer<QWidget> old = m_preview;
        m_preview = nullptr;
        QWidget *focused = QApplication::focusWidget();
        const bool hadFocus = focused && (focused == old || old->isAncestorOf(focused));
        old->hide();
        old->deleteLater();
        // The keyboard goes back to the row the preview was opened from.
        if (hadFocus && m_reviewSection->isVisibleTo(this)) {
            window()->activateWindow();
            QWidget *back = m_previewButton->isVisible() ? static_cast<QWidget *>(m_previewButton) : m_list;
            back->setFocus(Qt::PopupFocusReason);
        }
    }
    // A panel still present at this point already shows the wanted entry and is left where it is,
    // so asking again for the same preview does not open a second one.
    if (!wanted || m_preview)
        return;
    QListWidgetItem *row = nullptr;
    for (int index = 0; index < m_list->count() && !row; ++index)
        if (m_list->item(index)->data(idRole).toString() == *wanted)
            row = m_list->item(index);
    // The wanted entry may have no row, for instance when a search leaves it out or its imported
    // group is closed. The panel needs a row to stand beside, so none opens then.
    if (!row)
        return;
    const ImportReview::ReviewList review = m_model->review().reviewList(m_listedQuery);
    const ImportCandidate *candidate = nullptr;
    std::optional<QString> parentTitle;
    for (const auto *section : {&review.sections.available, &review.sections.imported})
        for (const GuidedImportReviewEntry &entry : *section)
            if (!candidate && review.candidate(entry).item.id == *wanted) {
                candidate = &review.candidate(entry);
                parentTitle = entry.parentTitle;
            }
    if (!candidate)
        return;
    m_previewShown = *wanted;
    // Focus moves to the previewed entry before the panel is made, because the panel's content
    // includes focusSummary().
    if (m_model->review().focusID() != wanted)
        m_model->review().focus(*wanted);
    // Closing clears the id only while it is still this entry's: another row may have opened meanwhile.
    auto *panel = new GuidedImportNotePreviewPanel(GuidedImportNotePreview::make(*candidate, parentTitle, m_model->review().focusSummary()), [this, id = *wanted] {
        if (m_model && m_model->review().previewID() == id)
            m_model->review().setPreviewID(std::nullopt);
    }, this);
    m_preview = panel;
    // The placement below uses the panel's width and height, so it has to take its final size
    // first.
    panel->adjustSize();
    // Beside the row's preview button, on its trailing side while the screen has room there.
    QRect button = m_list->visualItemRect(row);
    if (const std::optional<GuidedImportReviewRow> shown = reviewRow(m_list->row(row)))
        button = m_rowDelegate->geometry(button, *shown).preview.toRect();
    // The panel is placed in screen coordinates, so the button's corner is mapped from the
    // viewport to the screen, and its size is kept.
    const QRect anchor(m_list->viewport()->mapToGlobal(button.topLeft()), button.size());
    QPoint at(anchor.right() + Spacing::small, anchor.center().y() - panel->height() / 2);
    if (const QScreen *screen = m_list->screen()) {
        const QRect room = screen->availableGeometry();
        if (at.x() + panel->width() > room.right())
            at.setX(anchor.left() - Spacing::small - panel->width());
        // std::clamp needs a lower bound no greater than the upper one. With a screen from 0 to
        // 799 and a panel 900 wide, the upper bound would be -101; std::max raises it to 0, and
        // the panel starts at the left edge. The next line does the same for the height.
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - panel->width())));
        at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - panel->height())));
    }
    panel->move(at);
    panel->show();
}

// Works from the counts rebuildList stored, not from the rows, so it must run after them; both
// rebuildList and refreshReviewChecks end with it. Without a draft the selection is empty.
void ImportPage::refreshReviewBar()
{
    const auto &draft = m_model ? m_model->draft() : std::nullopt;
    ImportReviewBarSpec::Input input;
    if (draft)
        input.selected = draft->selected;
    input.shownSelectable = m_shownSelectable;
    input.shownRows = m_shownRows;
    input.planned = m_plannedCount;
    input.selectable = m_selectableCount;
    input.query = m_listedQuery;
    input.editable = m_model && !m_model->busy() && m_model->run().pendingEntries().empty();
    const ImportReviewBarSpec spec = ImportReviewBarSpec::make(input);
    m_reviewBar->setVisible(spec.showsBar);
    m_reviewAll->setSelectionState(spec.selectionTitle, spec.allSelected, spec.someSelected, spec.selectionEnabled);
    m_reviewCount->setText(spec.count);
    m_reviewEmpty->setVisible(spec.showsEmpty);
    m_reviewEmptyText->setText(spec.emptyText);
    m_reviewClear->setVisible(spec.showsClearSearch);
    // m_reviewEmpty is a child of the list and no layout manages it, so it is given the viewport's
    // rectangle here.
    m_reviewEmpty->setGeometry(m_list->viewport()->geometry());
}

// Expects a model to be set, since it is used without a test. Rebuilding is kept for real changes
// because it discards every row and with it the current item; a mere change of selection goes
// through refreshReviewChecks, which keeps both.
void ImportPage::refreshReviewRegion(const ImportPageSpec &spec)
{
    const auto &draft = m_model->draft();
    if (draft) {
        if (draft->id != m_listedDraft || m_search->text() != m_listedQuery || listedKey() != m_listedKey)
            rebuildList();
        else
            refreshReviewChecks();
        m_start->setText(spec.startTitle.value_or(QString()));
    } else if (!m_listedDraft.isEmpty()) {
        // The draft is gone but its rows are still listed. rebuildList empties the list and clears
        // m_listedDraft, so this branch does not run again on the next refresh.
        rebuildList();
    }
    m_search->setEnabled(spec.searchEnabled);
    // Comes after the list is brought up to date, because the preview looks for its row there and
    // takes its position from it.
    refreshPreview();

    using Action = ImportPageSpec::ReviewAction;
    m_start->setVisible(spec.reviewAction == Action::import);
    m_start->setEnabled(spec.startEnabled);
    m_replace->setText(spec.replaceTitle);
    m_replace->setVisible(spec.reviewAction == Action::replace);
    m_done->setVisible(spec.reviewAction == Action::done);
}

void ImportPage::refreshReviewChecks()
{
    // Same entries: only the check marks (the model may have added parents or removed subtasks).
    const auto &draft = m_model->draft();
    m_filling = true;
    const bool editable = m_editable = reviewEditable();
    for (int row = 0; row < m_list->count(); ++row) {
        auto *item = dynamic_cast<ReviewItem *>(m_list->item(row));
        // The heading fails the cast, and the other two kinds of row have no check mark to update.
        if (!item || item->existing || item->blocked)
            continue;
        const bool on = draft->selected.contains(item->data(idRole).toString());
        // State and flags are compared before they are set, so an unchanged row raises no change
        // signal and assistive technologies hear only of marks that really changed.
        if ((item->checkState() == Qt::Checked) != on) {
            item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
            GuidedImportReviewAccessibility::checkedChanged(m_list, row);
        }
        const Qt::ItemFlags flags = editable ? item->flags() | Qt::ItemIsUserCheckable : item->flags() & ~Qt::ItemIsUserCheckable;
        if (flags != item->flags())
            item->setFlags(flags);
    }
    m_filling = false;
    // Rows are drawn from the page's state at that moment, m_editable included, so the visible
    // ones are repainted even where no item changed.
    m_list->viewport()->update();
    refreshReviewBar();
}

void ImportPage::refreshRun()
{
    if (!m_model)
        return;
    refreshStatusFrame();
    const ImportRunSpec spec = ImportRunSpec::make(*m_model);
    m_cancel->setVisible(spec.shown);
    m_retry->setVisible(spec.showsRetry);
    // The enabled state is updated only while the button is shown; when hidden it keeps its last
    // value until the run's status appears again.
    if (spec.shown)
        m_cancel->setEnabled(spec.cancelEnabled);
}

} // namespace ostrel
