// The import page's history: the account's past imports by day, an open day's report, and the
// places a finished import's items went.

#include "Ostrel/Import/ImportPage.h"
#include "Ostrel/Import/ImportPageParts.h"

#include "Ostrel/Import/GuidedImportInformationNotice.h"
#include "Ostrel/Import/GuidedImportPreparationPanel.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/DelayedProgressView.h"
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
#include <QtCore/QUrl>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QHeaderView>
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

namespace {

// History rows with room above and below their text, like the settings rows around them, and a
// divider above every day but the first.
class PaddedRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Adds Spacing::medium to the height and leaves the width alone. fitHistory takes its row
    // height from this hint too, so padding changed here carries into the list's height by itself.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QStyledItemDelegate::sizeHint(option, index) + QSize(0, Spacing::medium);
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        // paint runs once per cell, so drawing from column 0 alone gives one line per row. Rows
        // with a parent (groups, entries, the loading and error rows) and the first day get none.
        if (index.parent().isValid() || index.row() == 0 || index.column() != 0)
            return;
        // Across the whole row, inset as the settings group's dividers are.
        const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
        // A cell knows just its own column's edge, so the full width comes from the viewport.
        // Where the option carries no item view, the line ends with the cell.
        const int right = view ? view->viewport()->width() : option.rect.right();
        QColor line = SystemColors::color(SystemColor::separator, Environment::appearance(option.widget));
        painter->save();
        painter->setPen(QPen(line, 1));
        // In a viewport 600 wide, a row starting at y 40 gets a line from x 16 to 584 at y 40.5;
        // the half puts the one-pixel pen in the middle of a pixel row.
        painter->drawLine(QPointF(16, option.rect.top() + 0.5), QPointF(right - 16, option.rect.top() + 0.5));
        painter->restore();
    }
};

// The history rows' own data.
constexpr int dayRole = Qt::UserRole + 2;
// On day rows: the ids of the day's receipts in shown order, so that a click can open or load the
// day without grouping the receipts again.
constexpr int receiptsRole = Qt::UserRole + 3;
// True on the "Try again" row under an error; elsewhere unset, which reads as false.
constexpr int retryRole = Qt::UserRole + 4;
// On group and entry rows: the row's index in m_historyTargets. It holds good only until the next
// rebuild, which fills both anew.
constexpr int targetRole = Qt::UserRole + 5;
// On group rows: the group's id. historyGroupToggled knows a group row by this being non-empty.
constexpr int groupRole = Qt::UserRole + 6;

} // namespace

void ImportPage::makeHistorySection()
{
    auto *history = new SettingsSection(Strings::App::importHistory(), this);
    m_historySection = history;
    auto *historyGroup = new SettingsGroup(history);
    // Only as tall as its rows: room the page has over goes below it.
    historyGroup->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    QWidget *historyContent = historyGroup->addContent();
    m_history = new QTreeWidget(historyContent);
    m_history->setObjectName(QStringLiteral("import.history"));
    m_history->setHeaderHidden(true);
    // The day's or group's name, its summary, and a group's open button.
    m_history->setColumnCount(3);
    // The summary takes the width the names leave; the open button's column only its button.
    m_history->header()->setStretchLastSection(false);
    // Column 0 stays freely sizable, because fitHistoryColumns sets its width by hand; this column
    // then stretches over what is left.
    m_history->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_history->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    m_history->setIconSize(QSize(28, 28));
    // Clicks already open and close rows through historyActivated; the tree's own double-click
    // toggle would act on the same row a second time.
    m_history->setExpandsOnDoubleClick(false);
    // Rows on the settings card itself: no frame or white field of its own, room around each row.
    m_history->setFrameShape(QFrame::NoFrame);
    // Two things would paint a field over the card: the palette's Base colour and the viewport's
    // automatic background fill. Both are turned off.
    QPalette clear = m_history->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    m_history->setPalette(clear);
    m_history->viewport()->setAutoFillBackground(false);
    m_history->setItemDelegate(new PaddedRowDelegate(m_history));
    m_history->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_history->setMouseTracking(true);
    historyContent->layout()->addWidget(m_history);
    // Mouse events reach the viewport and key events the tree itself, so each needs the filter.
    m_history->viewport()->installEventFilter(this);
    // Return and Space open what the current row opens, as a click does.
    m_history->installEventFilter(this);
    history->add(historyGroup);
    add(history);
    connect(m_history, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { historyActivated(item); });
    // These signals also come from setExpanded, whether called by historyActivated or during a
    // rebuild. historyGroupToggled sorts out the rebuild's own; the height is fitted again in
    // either case.
    connect(m_history, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        historyGroupToggled(item, true);
        fitHistory();
    });
    connect(m_history, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *item) {
        historyGroupToggled(item, false);
        fitHistory();
    });
}

// Runs on each redraw of the page, so every step compares with what was handled last: a reveal is
// queued once per request, a selected import's day is opened once per change, and the tree is
// rebuilt only when its content differs.
void ImportPage::refreshHistoryRegion(const ImportPageSpec &spec)
{
    ImportViewModel &m = *m_model;
    m_historySection->setVisible(spec.showsHistory);
    if (const std::optional<QString> requested = m.history().requestedBatchID();
        requested && !m_onboarding && requested != m_revealing) {
        // Marks the request as taken before the timer fires. A redraw in the meantime finds the
        // same id in m_revealing and doesn't queue a second reveal.
        m_revealing = requested;
        // After this pass: the reveal changes the model, which draws the page again.
        QTimer::singleShot(0, this, [this, id = *requested] { revealRequested(id); });
    }
    if (m.history().selectedID() != m_seenSelectedHistoryID) {
        // A newly pointed-at import: its day opens (once per change, so the user can close it).
        m_seenSelectedHistoryID = m.history().selectedID();
        // The id is remembered before this call, so a redraw set off by opening the day sees no
        // change and doesn't open it again.
        if (m_seenSelectedHistoryID)
            m.history().openDay(*m_seenSelectedHistoryID);
    }
    // Asks whether the section is hidden within the page, not whether the page is on screen. While
    // it is hidden the rows may fall behind; the next pass that shows it compares and catches up.
    if (m_historySection->isVisibleTo(this)) {
        rebuildHistory();
        // After the rebuild, and just for open days whose set of imports has changed.
        if (m_loadsData)
            reloadOpenDays(false);
    }
}

// Shows one requested import: selects it, fetches its receipt if needed, opens its day, then
// scrolls and focuses there. The id is taken by value because the coroutine goes on after its
// caller has returned, and the page or the model may be gone when the fetch comes back.
QCoro::Task<> ImportPage::revealRequested(QString id)
{
    QPointer<ImportPage> self(this);
    QPointer<ImportViewModel> model(m_model);
    // Kept from before the wait, to notice an account change during the fetch.
    const std::optional<QString> scope = model->scope();
    model->history().setSelectedID(id);
    if (m_loadsData && !model->history().hasReceipt(id)) {
        // Not in the history yet: ask the service for it.
        co_await model->history().fetchReceipt(id);
    }
    if (!self || !model)
        co_return;
    // A newer request, or another account, has the last word.
    if (model->history().requestedBatchID() != id || model->scope() != scope) {
        // Clears just its own mark. If "a" was being fetched when "b" was requested, m_revealing
        // may already hold "b", and clearing it would let a redraw queue "b" twice. If the account
        // changed and the request still stands, the cleared mark lets a later redraw take it up
        // again.
        if (m_revealing == id)
            m_revealing.reset();
        co_return;
    }
    model->changeSource();
    const std::optional<QString> day = model->history().openDay(id);
    // The request goes before the mark. The other way round, a redraw in between would find an
    // open request without a mark and queue the same reveal again.
    model->history().setRequestedBatchID(std::nullopt);
    m_revealing.reset();
    // An import that belongs to no known day ends here; its request is used up all the same.
    if (!day)
        co_return;
    // The day's rows must be there before the list can scroll to them. Where a redraw has already
    // built them, this returns early.
    rebuildHistory();
    for (int i = 0; i < m_history->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = m_history->topLevelItem(i);
        if (row->data(0, dayRole).toString() == *day) {
            m_history->setCurrentItem(row);
            m_history->scrollToItem(row, QAbstractItemView::PositionAtTop);
            m_history->setFocus(Qt::OtherFocusReason);
        }
    }
    // The scroll above moves rows inside the list, which has a height limit of its own; this lets
    // the host bring the list itself into view.
    if (m_revealHistory)
        m_revealHistory(*day);
}

// Loads open days again when their imports changed, or all open days when asked. m_loadedDays
// holds each open day's receipt ids from the last pass: a day last seen with a and b that now has
// a, b and c is loaded with all three ids, while a day seen open for the first time is just
// recorded.
void ImportPage::reloadOpenDays(bool all)
{
    if (!m_model)
        return;
    ImportViewModel &m = *m_model;
    std::map<QString, QStringList> open;
    for (const ImportReceiptReport::HistoryDay &day : ImportReceiptReport::days(m.serviceList().historyReceipts(), GregorianCalendar::current())) {
        if (!m.history().details(day.id))
            continue;
        QStringList ids;
        for (const ImportReceipt &receipt : day.receipts)
            ids << receipt.id;
        // Sorted for the comparison alone, so a mere change of order loads nothing; loadDay gets
        // the ids in their shown order.
        QStringList sorted = ids;
        sorted.sort();
        const auto seen = m_loadedDays.find(day.id);
        // Opening a day loaded it already; later its imports may change.
        if (all || (seen != m_loadedDays.end() && seen->second != sorted))
            m.history().loadDay(day.id, ids);
        open[day.id] = std::move(sorted);
    }
    // Replaced, not merged: a day closed since the last pass drops out and counts as newly opened
    // next time.
    m_loadedDays = std::move(open);
}

// The encoded receipt serves as the key, so repeated redraws of the same result keep the existing
// buttons, along with their focus.
void ImportPage::rebuildDestinations(const ImportReceipt &receipt)
{
    const QString key = QString::fromUtf8(receipt.encode());
    if (key == m_destinationsShown)
        return;
    m_destinationsShown = key;
    // Direct children only: deleting a button takes its own children with it, and a list that also
    // held those would delete them twice.
    for (QWidget *old : m_destinations->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        delete old;
    // Checked after the old buttons are gone, so a receipt with nothing imported leaves the area
    // empty.
    if (receipt.count(QStringLiteral("imported")) < 1)
        return;
    for (const ImportReceiptReport::Destination &destination : ImportReceiptReport::destinations(receipt)) {
        auto *button = new QPushButton(destination.title + QStringLiteral("  \u00b7  ") +
                                           Strings::App::importItemCountText(qint64(destination.entryIDs.size()), destination.kind) +
                                           QStringLiteral("  \u2197"),
                                       m_destinations);
        button->setObjectName(QStringLiteral("import.destination.") + destination.id);
        button->setFlat(true);
        button->setIcon(QIcon::fromTheme(destination.kind == QLatin1String("task") ? QStringLiteral("view-list-details")
                                                                                   : QStringLiteral("folder")));
        // Destination and receipt are captured as copies, since the loop variable and the
        // parameter are references that end long before a click.
        connect(button, &QPushButton::clicked, this, [this, destination, receipt] { m_opener->open(destination, receipt); });
        m_destinations->layout()->addWidget(button);
    }
}

// Builds the whole tree from the model: a row per day and, under each open day, its loading, error
// or report rows. Clearing the tree loses the current row and scroll position, which is why
// unchanged content returns early.
void ImportPage::rebuildHistory()
{
    if (!m_model)
        return;
    const std::vector<ImportReceiptReport::HistoryDay> days =
        ImportReceiptReport::days(m_model->serviceList().historyReceipts(), GregorianCalendar::current());
    // One text of everything shown: the list is rebuilt only when it changed.
    QStringList shown;
    for (const ImportReceiptReport::HistoryDay &day : days) {
        shown << day.id;
        if (GuidedImportHistory *details = m_model->history().details(day.id)) {
            shown << QString::number(details->loading()) << details->error().value_or(QString());
            if (details->receipt())
                shown << QString::fromUtf8(details->receipt()->encode());
        }
        for (const ImportReceipt &receipt : day.receipts)
            shown << receipt.id << receipt.state;
    }
    // Which groups are closed is left out on purpose of this text: the tree already shows that
    // change when the user makes it, and no rebuild is needed.
    const QString key = shown.join(QLatin1Char('\n'));
    if (key == m_historyShown)
        return;
    m_historyShown = key;
    // The setExpanded calls below send itemExpanded, which would otherwise be taken for the
    // reader's own doing. The flag falls back on leaving the function.
    const QScopedValueRollback<bool> rebuilding(m_rebuildingHistory, true);
    m_history->clear();
    // Cleared together with the tree, because rows refer to this list by index.
    m_historyTargets.clear();
    for (const ImportReceiptReport::HistoryDay &day : days) {
        auto *row = new QTreeWidgetItem(m_history);
        row->setIcon(0, QIcon(Icons::pixmap(GuidedImportSourceGlyph::symbol(day.source), 28,
                                            SystemAppearance::secondaryLabel().resolve(Environment::appearance(this)), false,
                                            devicePixelRatioF())));
        row->setText(0, ImportReceiptReport::dayTitle(day));
        row->setText(1, ImportReceiptReport::daySummary(day.receipts)
                            + (day.date ? QStringLiteral(" \u00b7 ") + Strings::CatalogueDates::abbreviatedDate(*day.date) : QString()));
        row->setData(0, dayRole, day.id);
        // The host scrolls to this anchor to show the day.
        auto *anchor = new QWidget;
        anchor->setObjectName(QStringLiteral("import.history.") + day.id);
        // The anchor lies over the name's cell; clicks must pass through it to the tree, or the
        // day couldn't be opened there.
        anchor->setAttribute(Qt::WA_TransparentForMouseEvents);
        anchor->setAttribute(Qt::WA_NoSystemBackground);
        m_history->setItemWidget(row, 0, anchor);
        QStringList ids;
        for (const ImportReceipt &receipt : day.receipts)
            ids << receipt.id;
        row->setData(0, receiptsRole, ids);
        GuidedImportHistory *details = m_model->history().details(day.id);
        // No details means the day is closed: it gets no children and stays collapsed.
        if (!details)
            continue;
        // While a report is being loaded again, the earlier one stays in view instead of this row.
        if (details->loading() && !details->receipt()) {
            // A small activity indicator beside the text.
            auto *loading = new QTreeWidgetItem(row);
            // The visible text sits in a cell widget, so the item itself carries the words for
            // screen readers.
            loading->setData(0, Qt::AccessibleTextRole, Strings::App::loadingEllipsis());
            loading->setFlags(Qt::ItemIsEnabled);
            auto *cell = new QWidget;
            cell->setObjectName(QStringLiteral("import.history.loading"));
            cell->setAttribute(Qt::WA_NoSystemBackground);
            auto *line = new QHBoxLayout(cell);
            line->setContentsMargins(Spacing::flush);
            line->setSpacing(8);
            line->addWidget(new DelayedProgressView(std::chrono::milliseconds(0), true, cell), 0, Qt::AlignVCenter);
            line->addWidget(new QLabel(Strings::App::loadingEllipsis(), cell), 0, Qt::AlignVCenter);
            line->addStretch(1);
            m_history->setItemWidget(loading, 0, cell);
        }
        // Independent of the report below: after a failed reload, the error and the earlier report
        // both show.
        if (details->error()) {
            new QTreeWidgetItem(row, QStringList{*details->error()});
            // A real button; Return or Space on its row presses it too.
            auto *retry = new QTreeWidgetItem(row);
            retry->setData(0, retryRole, true);
            retry->setData(0, Qt::AccessibleTextRole, Strings::App::tryAgain());
            auto *cell = new QWidget;
            cell->setAttribute(Qt::WA_NoSystemBackground);
            auto *line = new QHBoxLayout(cell);
            line->setContentsMargins(Spacing::flush);
            auto *again = new QuietActionButton(Strings::App::tryAgain(), std::nullopt, ActionTone::neutral, cell);
            again->setObjectName(QStringLiteral("import.history.retry"));
            connect(again, &QAbstractButton::clicked, this, [this, dayID = day.id, ids] {
                if (m_model)
                    m_model->history().loadDay(dayID, ids);
            });
            line->addWidget(again, 0, Qt::AlignVCenter);
            line->addStretch(1);
            m_history->setItemWidget(retry, 0, cell);
        }
        if (const auto &receipt = details->receipt()) {
            const QColor glyph = SystemAppearance::secondaryLabel().resolve(Environment::appearance(this));
            for (const ImportReceiptReport::ReportGroup &group : ImportReceiptReport::groups(*receipt)) {
                const QString count = Strings::App::importItemCountText(qint64(group.entries.size()), group.kind);
                auto *groupRow = new QTreeWidgetItem(row, QStringList{group.title, count});
                const bool task = group.kind == QLatin1String("task");
                groupRow->setIcon(0, QIcon(Icons::pixmap(task ? QStringLiteral("checklist") : QStringLiteral("folder"), 13, glyph, false,
                                                         devicePixelRatioF())));
                groupRow->setData(0, Qt::AccessibleTextRole, group.title + QStringLiteral(", ") + count);
                groupRow->setData(0, groupRole, group.id);
                // The index this row's target will have once pushed below, so each stored index
                // needs exactly one push before the next is taken. In the first open report, a
                // group with two entries gets 0, its entries 1 and 2, and the next group 3.
                groupRow->setData(0, targetRole, qulonglong(m_historyTargets.size()));
                // A group whose items can no longer be reached, or that spans lists, opens nothing.
                const bool openable = group.canOpen();
                auto *open = new RowActionButton(QStringLiteral("arrow.up.right"), Strings::App::openImportGroupText(group.title));
                open->setObjectName(QStringLiteral("import.history.open.") + group.id);
                open->setTone(ActionTone::neutral);
                open->setSide(22);
                // Disables just the button; a click on the row still opens and closes the group.
                open->setEnabled(openable);
                connect(open, &QAbstractButton::clicked, this,
                        [this, destination = ImportReceiptReport::Destination::of(group), source = *receipt] {
                            m_opener->open(destination, source);
                        });
                // At the trailing edge of the row, whatever width the column takes.
                auto *trailing = new QWidget;
                trailing->setAttribute(Qt::WA_NoSystemBackground);
                auto *trailingRow = new QHBoxLayout(trailing);
                trailingRow->setContentsMargins(Spacing::flush);
                trailingRow->addStretch(1);
                trailingRow->addWidget(open, 0, Qt::AlignVCenter);
                m_history->setItemWidget(groupRow, 2, trailing);
                // A group's target has a destination and no entry, an entry's the reverse;
                // historyActivated tells them apart by that. Each keeps its own copy of the
                // receipt.
                m_historyTargets.push_back({ImportReceiptReport::Destination::of(group), std::nullopt, *receipt, openable});
                for (const ImportReceipt::Entry &entry : group.entries) {
                    const QString title = ImportReceiptReport::entryTitle(entry);
                    const std::optional<QString> status = ImportReceiptReport::entryStatus(entry);
                    auto *entryRow = new QTreeWidgetItem(groupRow, QStringList{title, status.value_or(QString())});
                    const bool entryTask = entry.kind == QLatin1String("task");
                    if (entryTask)
                        entryRow->setIcon(0, QIcon(Icons::pixmap(QStringLiteral("checklist"), 13, glyph, false, devicePixelRatioF())));
                    // Spoken as kind, title and status, such as "Task, Buy milk"; an entry without
                    // a status ends after the title.
                    QStringList spoken{entryTask ? QStringLiteral("Task") : QStringLiteral("Note"), title};
                    if (status)
                        spoken << *status;
                    entryRow->setData(0, Qt::AccessibleTextRole, spoken.join(QStringLiteral(", ")));
                    entryRow->setData(0, targetRole, qulonglong(m_historyTargets.size()));
                    m_historyTargets.push_back({std::nullopt, entry, *receipt, ImportReceiptReport::entryOpenable(entry)});
                }
                groupRow->setExpanded(!details->collapsedGroups().contains(group.id));
            }
        }
        // Reached just by days with details, so the tree's expansion follows the model.
        row->setExpanded(true);
    }
    fitHistoryColumns();
    fitHistory();
}

// Shares the width between names and summaries. With a viewport of 600, summaries of 150 and a
// button column of 30, names may take 420: one needing 250 gets 250, one needing 500 is cut at
// 420. In a viewport of 240 just 60 would be left, so a third, 80, is used.
void ImportPage::fitHistoryColumns()
{
    m_history->resizeColumnToContents(0);
    // Room between a day's or group's name and its summary.
    int names = m_history->columnWidth(0) + Spacing::xxLarge;
    int summaries = 0;
    const QFontMetrics metrics(m_history->font());
    // Goes through closed groups as well, so the room kept for summaries doesn't depend on what is
    // open.
    const std::function<void(QTreeWidgetItem *)> measure = [&](QTreeWidgetItem *item) {
        summaries = std::max(summaries, metrics.horizontalAdvance(item->text(1)) + Spacing::xxLarge);
        for (int i = 0; i < item->childCount(); ++i)
            measure(item->child(i));
    };
    for (int i = 0; i < m_history->topLevelItemCount(); ++i)
        measure(m_history->topLevelItem(i));
    // A long name is cut, never the counts beside it ("10 notes an..."); a third stays for names.
    const int width = m_history->viewport()->width();
    const int room = width - summaries - m_history->columnWidth(2);
    names = std::min(names, std::max(room, width / 3));
    // Before the viewport has a width, the sum gives zero or less; the column keeps at least one
    // pixel.
    m_history->setColumnWidth(0, std::max(names, 1));
}

// Sets the height to the rows that are open to view, all taken to be as tall as the first. Five
// rows of 40 give 200; twenty would give 800 and are held at 480, where the list scrolls.
void ImportPage::fitHistory()
{
    int rows = 0;
    const std::function<void(QTreeWidgetItem *)> count = [&](QTreeWidgetItem *item) {
        ++rows;
        if (item->isExpanded())
            for (int i = 0; i < item->childCount(); ++i)
                count(item->child(i));
    };
    for (int i = 0; i < m_history->topLevelItemCount(); ++i)
        count(m_history->topLevelItem(i));
    // An empty history has no first row to measure, so one line of text with the delegate's
    // padding stands in; max(1, rows) below then keeps that one row's height.
    const int rowHeight = m_history->topLevelItemCount() > 0 ? m_history->sizeHintForRow(0)
                                                              : QFontMetrics(m_history->font()).height() + Spacing::medium;
    constexpr int kTallest = 480;
    m_history->setFixedHeight(std::min(kTallest, std::max(1, rows) * rowHeight + 2 * m_history->frameWidth()));
}

// Days have no parent and other rows no group id, so both are passed over, as is anything a
// rebuild expands.
void ImportPage::historyGroupToggled(QTreeWidgetItem *item, bool expanded)
{
    // The history keeps which groups the reader closed, so a redrawn report keeps them closed.
    if (m_rebuildingHistory || !m_model || !item || !item->parent() || item->data(0, groupRole).toString().isEmpty())
        return;
    // Groups sit directly under their day, so the parent holds the day's id.
    GuidedImportHistory *details = m_model->history().details(item->parent()->data(0, dayRole).toString());
    if (!details)
        return;
    QSet<QString> collapsed = details->collapsedGroups();
    if (expanded)
        collapsed.remove(item->data(0, groupRole).toString());
    else
        collapsed.insert(item->data(0, groupRole).toString());
    details->setCollapsedGroups(std::move(collapsed));
}

// Clicks arrive here for any row. The day is found by walking up, since it alone holds the receipt
// ids. Loading and error text rows carry none of the roles and fall through without effect.
void ImportPage::historyActivated(QTreeWidgetItem *item)
{
    if (!m_model || !item)
        return;
    QTreeWidgetItem *day = item;
    while (day->parent())
        day = day->parent();
    const QString dayID = day->data(0, dayRole).toString();
    const QStringList ids = day->data(0, receiptsRole).toStringList();
    if (item == day) {
        // Only the model is changed; the row opens or closes when the history is drawn again from
        // it.
        m_model->history().toggleDay(dayID, ids);
    } else if (item->data(0, retryRole).toBool()) {
        m_model->history().loadDay(dayID, ids);
    } else if (const QVariant target = item->data(0, targetRole); target.isValid() && target.toULongLong() < m_historyTargets.size()) {
        // A copy, so that it stays whole even if opening leads to a rebuild, which clears the
        // list.
        const HistoryTarget chosen = m_historyTargets[target.toULongLong()];
        // A group's row opens and closes it; its own button opens what it filled.
        if (chosen.destination) {
            // The resulting signal reaches historyGroupToggled, which stores the new state.
            item->setExpanded(!item->isExpanded());
        } else if (chosen.entry && ImportReceiptReport::entryOpenable(*chosen.entry)) {
            // Without a scope there is no account to open the item in, and nothing is posted.
            if (const std::optional<QString> scope = m_model->scope())
                ImportNavigation::postItem(*scope, *chosen.entry);
        }
    }
}

} // namespace ostrel
