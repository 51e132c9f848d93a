// The import page's history: the account's past imports by day and an open day's report.

#include "Ostrel/Import/ImportHistorySection.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppearanceTextColor.h"
#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/Spacing.h"
#include "Ostrel/Import/GuidedImportHistory.h"
#include "Ostrel/Import/GuidedImportHistoryRow.h"
#include "Ostrel/Import/GuidedImportReportTree.h"
#include "Ostrel/Import/ImportNavigation.h"
#include "Ostrel/Import/ImportViewModel.h"
#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Strings/AppTexts.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

// Builds an empty column: the day rows come with the first rebuild(), which refresh() and
// historyChanged() call while the section is shown.
ImportHistorySection::ImportHistorySection(ImportViewModel &model, OpenDestination open, QWidget *page)
    : SettingsSection(Strings::App::importHistory(), page), m_model(&model), m_open(std::move(open)), m_page(page)
{
    auto *historyGroup = new SettingsGroup(this);
    QWidget *historyContent = historyGroup->addContent();
    m_history = new QWidget(historyContent);
    m_history->setObjectName(QStringLiteral("import.history"));
    m_column = new QVBoxLayout(m_history);
    m_column->setContentsMargins(Spacing::flush);
    m_column->setSpacing(0);
    historyContent->layout()->addWidget(m_history);
    add(historyGroup);
}

void ImportHistorySection::historyChanged()
{
    // isVisibleTo() asks whether the section would show if the page did, so a page that is itself
    // hidden, for example in a closed window, still gets its days drawn.
    if (isVisibleTo(m_page)) {
        rebuild();
        reloadOpenDays(false);
    }
}

void ImportHistorySection::refresh(bool shown, bool onboarding, bool loadsData)
{
    ImportViewModel &m = *m_model;
    if (!m_model)
        return;
    setVisible(shown);
    // m_revealing holds the id being answered. The request stays set in the model until
    // revealRequested() ends, and each refresh until then would otherwise start it again. A
    // different id passes the test and starts its own reveal. During onboarding the request is
    // left waiting.
    if (const std::optional<QString> requested = m.history().requestedBatchID();
        requested && !onboarding && requested != m_revealing) {
        m_revealing = requested;
        // After this pass: the reveal changes the model, which draws the page again.
        QTimer::singleShot(0, this, [this, id = *requested, loadsData] { revealRequested(id, loadsData); });
    }
    if (m.history().selectedID() != m_seenSelectedID) {
        // A newly pointed-at import: its day opens (once per change, so the user can close it).
        m_seenSelectedID = m.history().selectedID();
        if (m_seenSelectedID)
            m.history().openDay(*m_seenSelectedID);
    }
    if (isVisibleTo(m_page)) {
        rebuild();
        if (loadsData)
            reloadOpenDays(false);
    }
}

// Selects the import, makes sure its receipt is known, then opens its day, puts the focus on the
// row and lets the host scroll. The id is taken by value because the timer's lambda that passed it
// can be gone when the coroutine resumes.
QCoro::Task<> ImportHistorySection::revealRequested(QString id, bool loadsData)
{
    QPointer<ImportHistorySection> self(this);
    QPointer<ImportViewModel> model(m_model);
    // Kept for comparison after the waits, to notice a change of account.
    const std::optional<QString> scope = model->scope();
    // Selecting comes first: the history lists an import that brought nothing only while it is
    // selected, and openDay() searches that list.
    model->history().setSelectedID(id);
    if (loadsData) {
        // The list first: a receipt it holds needs no read of its own, and its day is known.
        co_await model->serviceList().loadHistory();
        // Either object may have been destroyed during a wait, so both are tested after each one
        // before they are used.
        if (!self || !model)
            co_return;
        if (!model->history().hasReceipt(id))
            co_await model->history().fetchReceipt(id);
    }
    if (!self || !model)
        co_return;
    // A newer request, or another account, has the last word.
    if (model->history().requestedBatchID() != id || model->scope() != scope) {
        // Cleared only if it is still this request's. When B is asked for while A waits, the
        // refresh for B has set m_revealing to B, and A must leave that in place.
        if (m_revealing == id)
            m_revealing.reset();
        co_return;
    }
    model->changeSource();
    // changeSource() and openDay() can cause a refresh while the request still stands, so
    // m_revealing is held until the request has been cleared. If no day holds the import, the
    // request still ends here, without focus or scrolling.
    const std::optional<QString> day = model->history().openDay(id);
    model->history().setRequestedBatchID(std::nullopt);
    m_revealing.reset();
    if (!day)
        co_return;
    // The day's row has to exist, with its report if one is known, before it can take the focus or
    // be scrolled to.
    rebuild();
    for (const DayView &view : m_days)
        if (view.id == *day)
            view.row->setFocus(Qt::OtherFocusReason);
    if (m_reveal)
        m_reveal(*day);
}

void ImportHistorySection::reloadOpenDays(bool all)
{
    if (!m_model)
        return;
    ImportViewModel &m = *m_model;
    std::map<QString, QStringList> open;
    for (const ImportReceiptReport::HistoryDay &day : ImportReceiptReport::days(m.serviceList().historyReceipts(), GregorianCalendar::current())) {
        // Closed days have no details and are skipped, so they also drop out of m_loadedDays
        // below.
        if (!m.history().details(day.id))
            continue;
        QStringList ids;
        for (const ImportReceipt &receipt : day.receipts)
            ids << receipt.id;
        QStringList sorted = ids;
        sorted.sort();
        const auto seen = m_loadedDays.find(day.id);
        // Opening a day loaded it already; later its imports may change.
        if (all || (seen != m_loadedDays.end() && seen->second != sorted))
            m.history().loadDay(day.id, ids);
        open[day.id] = std::move(sorted);
    }
    // Replaced as a whole: a day closed in the meantime is forgotten and counts as newly seen once
    // it is open again.
    m_loadedDays = std::move(open);
}

void ImportHistorySection::rebuild()
{
    if (!m_model)
        return;
    const std::vector<ImportReceiptReport::HistoryDay> days =
        ImportReceiptReport::days(m_model->serviceList().historyReceipts(), GregorianCalendar::current());
    std::vector<DayView> kept;
    for (const ImportReceiptReport::HistoryDay &day : days) {
        // Views are matched by day id and moved out of m_days, so a day still listed keeps its
        // widgets. What remains in m_days after the loop are the days that are gone.
        auto existing = std::find_if(m_days.begin(), m_days.end(), [&](const DayView &v) { return v.id == day.id; });
        DayView view;
        if (existing != m_days.end()) {
            view = std::move(*existing);
            m_days.erase(existing);
        } else {
            view.id = day.id;
            // The day's identity, to which a host scrolls to show it.
            view.item = new QWidget(m_history);
            view.item->setObjectName(QStringLiteral("import.history.") + day.id);
            auto *stack = new QVBoxLayout(view.item);
            stack->setContentsMargins(Spacing::flush);
            stack->setSpacing(0);
            // Starts without content, since setContent() below fills new and kept rows alike at
            // each pass.
            view.row = new GuidedImportHistoryRow({}, view.item);
            view.row->setObjectName(QStringLiteral("import.history.row"));
            stack->addWidget(view.row);
            view.divider = new SettingsGroupDivider(view.item);
            stack->addWidget(view.divider);
            // A click flips the day, while an expansion request names the state it wants. Both
            // capture the id, not the view, because the views move from one vector to another at
            // each rebuild.
            connect(view.row, &QAbstractButton::clicked, this, [this, id = day.id] { toggleDay(id, std::nullopt); });
            connect(view.row, &GuidedImportHistoryRow::expansionRequested, this, [this, id = day.id](bool open) { toggleDay(id, open); });
        }
        // Taken anew at each pass, because toggleDay() hands these ids to the model as the imports
        // to load.
        view.receiptIDs.clear();
        for (const ImportReceipt &receipt : day.receipts)
            view.receiptIDs << receipt.id;
        view.row->setContent({day.source, ImportReceiptReport::dayTitle(day), ImportReceiptReport::daySummary(day.receipts), day.date});
        // Must come before refreshReport(), which reads the row's expanded state to decide whether
        // there is a report to show.
        view.row->setExpanded(m_model->history().expandedDays().contains(day.id));
        refreshReport(view);
        kept.push_back(std::move(view));
    }
    for (DayView &gone : m_days) {
        // The focus is moved while the old item still has it; once hidden, the item could no
        // longer tell where it was. Deletion waits for the event loop, since a signal from inside
        // the item may have led here.
        if (gone.item->isAncestorOf(QApplication::focusWidget()))
            m_history->setFocus(Qt::OtherFocusReason);
        gone.item->hide();
        gone.item->deleteLater();
    }
    m_days = std::move(kept);
    for (std::size_t i = 0; i < m_days.size(); ++i) {
        DayView &view = m_days[i];
        // Moves only the items out of place. A new day has index -1 and is inserted; with a new
        // day A before B and C, A goes in at 0 and the other two already fit. Items waiting for
        // deletion still hold a place in the column, so the days behind them are moved ahead.
        if (m_column->indexOf(view.item) != int(i)) {
            m_column->removeWidget(view.item);
            m_column->insertWidget(int(i), view.item);
        }
        // A divider below every day but the last.
        view.divider->setVisible(i + 1 < m_days.size());
    }
    // Tab and the arrows go through the days in the order shown.
    QWidget *previous = nullptr;
    // Chains each row to the focusable controls of its report and then to the next row. Reports
    // are replaced when their content changes, so the chain is set again at each rebuild.
    for (const DayView &view : m_days) {
        if (previous)
            QWidget::setTabOrder(previous, view.row);
        previous = view.row;
        for (QWidget *control : view.report ? view.report->findChildren<QWidget *>() : QList<QWidget *>{})
            if (control->focusPolicy() & Qt::TabFocus) {
                QWidget::setTabOrder(previous, control);
                previous = control;
            }
    }
}

void ImportHistorySection::refreshReport(DayView &view)
{
    GuidedImportHistory *details = view.row->expanded() ? m_model->history().details(view.id) : nullptr;
    QString key;
    if (details) {
        // The key is the state the report was drawn from: waiting without a receipt, the error
        // text and the encoded receipt. A reload that still has its receipt counts as not waiting,
        // so the report stays on screen until its content differs.
        key = QString::number(details->loading() && !details->receipt()) + QLatin1Char('\n') + details->error().value_or(QString())
              + QLatin1Char('\n') + (details->receipt() ? QString::fromUtf8(details->receipt()->encode()) : QString());
    }
    // An equal key keeps the widgets, and with them a focus inside the report. A day just closed
    // has an empty key, which differs from that of its drawn report, and goes on to the removal
    // below.
    if (view.report && key == view.reportKey)
        return;
    if (!view.report && !details)
        return;
    view.reportKey = key;
    bool focusInside = false;
    if (view.report) {
        // Asked before hide(), which takes the focus away from the widgets inside.
        focusInside = view.report->isAncestorOf(QApplication::focusWidget());
        // Deleted later: the press that closed the day may come from inside it.
        view.report->hide();
        view.report->deleteLater();
        view.report = nullptr;
    }
    // The day was closed: its row takes over a focus that was inside the report.
    if (!details) {
        if (focusInside)
            view.row->setFocus(Qt::OtherFocusReason);
        return;
    }
    auto *report = new QWidget(view.item);
    report->setObjectName(QStringLiteral("import.history.report"));
    auto *stack = new QVBoxLayout(report);
    stack->setContentsMargins(60, 0, 16, 16);
    stack->setSpacing(16);
    if (details->loading() && !details->receipt()) {
        auto *loading = new QWidget(report);
        loading->setObjectName(QStringLiteral("import.history.loading"));
        auto *line = new QHBoxLayout(loading);
        line->setContentsMargins(Spacing::flush);
        line->setSpacing(8);
        line->addWidget(new DelayedProgressView(std::chrono::milliseconds(0), true, loading), 0, Qt::AlignVCenter);
        line->addWidget(new QLabel(Strings::App::loadingEllipsis(), loading), 0, Qt::AlignVCenter);
        line->addStretch(1);
        stack->addWidget(loading);
    }
    // Separate from the receipt below, so when the details hold both, the message stands above the
    // report.
    if (details->error()) {
        auto *message = new QLabel(*details->error(), report);
        message->setObjectName(QStringLiteral("import.history.error"));
        message->setWordWrap(true);
        // Again at each appearance switch: the report is built once per load result.
        followContrastForeground(message);
        stack->addWidget(message);
        auto *again = new QuietActionButton(Strings::App::tryAgain(), std::nullopt, ActionTone::neutral, report);
        again->setObjectName(QStringLiteral("import.history.retry"));
        // The ids are copied, since a reference to the view would not survive the next rebuild().
        connect(again, &QAbstractButton::clicked, this, [this, dayID = view.id, ids = view.receiptIDs] {
            if (m_model)
                m_model->history().loadDay(dayID, ids);
        });
        stack->addWidget(again, 0, Qt::AlignLeft);
    }
    if (const auto &receipt = details->receipt()) {
        // The collapsed groups are kept in the day's GuidedImportHistory, not in the tree, so they
        // outlast a tree that is replaced. Each call looks the day up again, because a closed day
        // or a destroyed model has nothing to read or write.
        GuidedImportReportTree::CollapsedBinding collapsed{
            [model = QPointer<ImportViewModel>(m_model), id = view.id] {
                GuidedImportHistory *d = model ? model->history().details(id) : nullptr;
                return d ? d->collapsedGroups() : QSet<QString>{};
            },
            [model = QPointer<ImportViewModel>(m_model), id = view.id](QSet<QString> groups) {
                if (GuidedImportHistory *d = model ? model->history().details(id) : nullptr)
                    d->setCollapsedGroups(std::move(groups));
            }};
        // The callback carries its own copy of the receipt, so a destination opens with the
        // receipt this tree was built from, even if the details have loaded another since.
        auto *tree = new GuidedImportReportTree(
            *receipt,
            [this, source = *receipt](const ImportReceiptReport::ReportGroup &group) {
                if (m_open)
                    m_open(ImportReceiptReport::Destination::of(group), source);
            },
            [this](const ImportReceipt::Entry &entry) {
                // Only an item still there, and only for a known account.
                if (!m_model || !entry.currentAvailable.value_or(false))
                    return;
                if (const std::optional<QString> scope = m_model->scope())
                    ImportNavigation::postItem(*scope, entry);
            },
            std::move(collapsed), report);
        tree->setObjectName(QStringLiteral("import.history.tree"));
        stack->addWidget(tree);
    }
    // Index 1 is right below the row, which keeps the divider last. An old report still waiting
    // for deletion is pushed down and is already hidden.
    qobject_cast<QVBoxLayout *>(view.item->layout())->insertWidget(1, report);
    // Shown now, not on the layout's next pass: the focus may move into it below.
    report->show();
    if (focusInside) {
        // The control that had the focus went with the old report: the new one's first, else the row.
        QWidget *first = nullptr;
        for (QWidget *control : report->findChildren<QWidget *>())
            if ((control->focusPolicy() & Qt::TabFocus) && !first)
                first = control;
        (first ? first : static_cast<QWidget *>(view.row))->setFocus(Qt::OtherFocusReason);
    }
    view.report = report;
}

void ImportHistorySection::toggleDay(const QString &dayID, std::optional<bool> open)
{
    if (!m_model)
        return;
    const auto view = std::find_if(m_days.begin(), m_days.end(), [&](const DayView &v) { return v.id == dayID; });
    if (view == m_days.end())
        return;
    // The model's toggleDay() can only flip, so a request for the state the day already has must
    // stop here: asking to expand an open day would close it.
    if (open && *open == m_model->history().expandedDays().contains(dayID))
        return;
    // The row is not touched here; rebuild() sets its state from the model's expanded days. The
    // view is not used after this call, since the change may lead to a rebuild that replaces
    // m_days.
    m_model->history().toggleDay(dayID, view->receiptIDs);
}

} // namespace ostrel
