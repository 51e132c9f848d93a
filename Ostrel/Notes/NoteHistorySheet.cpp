/*
 * Shows a note's earlier versions in a dialog, previews the picked one and restores it after a
 * confirmation. The constructor builds the widgets, renders once and starts load(); from then on
 * load(), pick(), preview() and restore() change the members that hold the state, and render()
 * turns that state into what is visible. pick() stores the selection before the fetch starts, so
 * preview() can tell whether its answer is still wanted. The sheet can be destroyed while a
 * request is under way, so the coroutines hold a QPointer to it and check that after the await
 * before touching a member. Requests go through Backend, whose functions the creator of the sheet
 * can replace.
 */
#include "Ostrel/Notes/NoteHistorySheet.h"
#include "Ostrel/Design/AppearanceTextColor.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/SystemColors.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Design/SelectableMarkdownText.h"
#include "Ostrel/Design/QuietStateView.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Support/Log.h"

#include <QtCore/QPointer>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

namespace {

QString describe(const std::exception &e)
{
    return FriendlyError::message(e);
}

// The preview's pane: a rounded card of the control colour at half strength, edged inside with
// the separator colour.
class PreviewPane : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Appearance appearance = Environment::appearance(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = SystemColors::color(SystemColor::control, appearance);
        // Halves the colour's own alpha instead of setting a fixed one: 0.8 becomes 0.4, so a
        // colour that is already translucent stays lighter than a solid one.
        fill.setAlphaF(fill.alphaF() * 0.5);
        const QRectF outer = QRectF(rect());
        QPainterPath card;
        card.addRoundedRect(outer, 8, 8);
        p.fillPath(card, fill);
        p.setPen(QPen(SystemColors::color(SystemColor::separator, appearance), 1));
        // A pen 1 wide is centred on its path, so the half-unit inset keeps the whole line inside
        // the widget. The radius shrinks by the same half, 8 to 7.5, to stay parallel to the
        // card's corner.
        p.drawRoundedRect(outer.adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
    }
};

QFont captionFont()
{
    return Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal));
}

// The colour is resolved at the time of the call and fixed in the pixmap. It does not follow a
// later change of appearance, so the caller has to make the pixmap again.
QPixmap symbolPixmap(const QString &symbol, SystemColor color, int size, const QWidget *on)
{
    return Icons::symbolIcon(symbol, SystemColors::color(color, Environment::appearance(on))).pixmap(size, size);
}

} // namespace

NoteHistorySheet::Backend NoteHistorySheet::Backend::live()
{
    Backend b;
    // In these three functions the client is a local of the coroutine, so it lives until the
    // awaited call is done. The lambdas capture nothing, so nothing they use can go away while
    // they are suspended.
    b.revisions = [](QString noteID) -> QCoro::Task<std::vector<RevisionOut>> {
        const ServerClient client;
        co_return co_await client.listRevisions(noteID);
    };
    b.revision = [](QString noteID, std::int64_t id) -> QCoro::Task<RevisionOut> {
        const ServerClient client;
        co_return co_await client.fetchRevision(noteID, id);
    };
    b.restore = [](QString noteID, std::int64_t id) -> QCoro::Task<> {
        const ServerClient client;
        co_await client.restoreRevision(noteID, id);
    };
    b.confirm = [](QWidget *parent) {
        // The app's own dialog over the sheet, not a box of the desktop's.
        AppDialogPresentation box(Strings::Notes::restoreThisVersionQuestion(), false, true, parent);
        box.setObjectName(QStringLiteral("ostrel.history.confirmRestore"));
        box.setMessageText(Strings::Notes::thisReplacesWhatsInThe());
        // Set by the restore action alone: closing the question in any other way answers false.
        bool confirmed = false;
        box.addAction(Strings::Notes::restoreThisVersion(), ButtonRole::none, [&confirmed] { confirmed = true; });
        box.exec();
        return confirmed;
    };
    return b;
}

// onRestored may be empty. It is called after a successful restore, once the sheet has been
// accepted; closing the sheet does not call it.
NoteHistorySheet::NoteHistorySheet(QString noteID, std::function<void()> onRestored, Backend backend, QWidget *parent)
    : QDialog(parent)
    , m_noteID(std::move(noteID))
    , m_onRestored(std::move(onRestored))
    , m_backend(std::move(backend))
{
    setObjectName(QStringLiteral("ostrel.notes.history"));
    setWindowTitle(Strings::Notes::versionHistory());
    setSheetMinimumSize(this, QSize(720, 460));
    keepSheetToContent(this);
    applyDialogChrome(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    auto *symbol = new QLabel(this);
    symbol->setObjectName(QStringLiteral("ostrel.history.symbol"));
    auto *title = new QLabel(Strings::Notes::versionHistory(), this);
    title->setObjectName(QStringLiteral("ostrel.history.title"));
    title->setFont(Typography::font(15, QFont::DemiBold));
    followTextColor(title, SystemColor::label);
    auto *note = new QLabel(Strings::Notes::restoringKeepsASnapshotOf(), this);
    note->setObjectName(QStringLiteral("ostrel.history.note"));
    note->setFont(captionFont());
    followTextColor(note, SystemColor::secondaryLabel);
    header->addWidget(symbol);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(note);
    layout->addLayout(header);
    // Redoes what does not follow the appearance by itself: the header's symbol, the window colour
    // and the rows' locks. The locks are found by the object name "lock" that makeRow gives them,
    // so the two names must change together.
    const auto restyle = [this, symbol] {
        symbol->setPixmap(symbolPixmap(QStringLiteral("clock.arrow.circlepath"), SystemColor::label, 16, this));
        QPalette p = palette();
        p.setColor(QPalette::Window, SystemColors::color(SystemColor::textBackground, Environment::appearance(this)));
        setPalette(p);
        for (QLabel *lock : findChildren<QLabel *>(QStringLiteral("lock")))
            lock->setPixmap(symbolPixmap(QStringLiteral("lock.fill"), SystemColor::secondaryLabel, 9, this));
        update();
    };
    restyle();
    // With the sheet as context the connection ends when the sheet is destroyed, so the captured
    // pointers are not used after that.
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, restyle);

    m_main = new QStackedWidget(this);
    m_loadingView = new QuietStateView({Strings::App::loadingVersionHistory(), {}}, QStringLiteral("doc.text"),
                                       QuietStateView::Placement::detail, true, m_main);
    m_failedView = new QuietStateView({Strings::App::couldntLoadVersionHistory(), {}}, QStringLiteral("wifi.exclamationmark"),
                                      QuietStateView::Placement::detail, false, m_main);
    auto *retry = new QuietActionButton(Strings::Common::tryAgain(), std::nullopt, ActionTone::neutral);
    retry->setObjectName(QStringLiteral("ostrel.history.retry"));
    m_failedView->addAction(retry);
    m_emptyView = new QuietStateView({Strings::Notes::noVersionsYet(),
                                      Strings::App::snapshotsAreSavedAsYou()},
                                     QStringLiteral("clock.arrow.circlepath"), QuietStateView::Placement::detail, false, m_main);
    m_listArea = new QWidget(m_main);
    auto *row = new QHBoxLayout(m_listArea);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // The snapshots' rows, 2 apart, in a column 220 wide that scrolls up and down only.
    m_list = new QScrollArea(m_listArea);
    m_list->setObjectName(QStringLiteral("ostrel.history.rows"));
    m_list->setFixedWidth(220);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setWidgetResizable(true);
    m_list->setFocusPolicy(Qt::NoFocus);
    auto *rowsHolder = new QWidget;
    m_rowsLayout = new QVBoxLayout(rowsHolder);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(2);
    // The stretch must stay the last item: makeRow inserts before it, which keeps a short list at
    // the top.
    m_rowsLayout->addStretch(1);
    m_list->setWidget(rowsHolder);
    // setWidget turns on the background fill of the widget it is given, so switching it off has to
    // come after that call. The same order holds for the preview's scroll area.
    m_list->viewport()->setAutoFillBackground(false);
    rowsHolder->setAutoFillBackground(false);
    auto *pane = new PreviewPane(m_listArea);
    pane->setObjectName(QStringLiteral("ostrel.history.pane"));
    auto *paneLayout = new QVBoxLayout(pane);
    // Keeps the content off the edge line, 1 wide, that the pane paints.
    paneLayout->setContentsMargins(1, 1, 1, 1);
    m_previewStack = new QStackedWidget(pane);
    paneLayout->addWidget(m_previewStack);
    m_previewPlaceholder = new QuietStateView({Strings::App::chooseAVersion2(),
                                               Strings::App::selectASnapshotToPreview()},
                                              QStringLiteral("clock.arrow.circlepath"), QuietStateView::Placement::detail,
                                              false, m_previewStack);
    auto *scroll = new QScrollArea(m_previewStack);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *inset = new QWidget;
    auto *insetLayout = new QVBoxLayout(inset);
    insetLayout->setContentsMargins(12, 12, 12, 12);
    m_preview = new SelectableMarkdownText(inset);
    m_preview->setObjectName(QStringLiteral("ostrel.history.preview"));
    insetLayout->addWidget(m_preview);
    insetLayout->addStretch(1);
    scroll->setWidget(inset);
    // The pane's card shows through.
    scroll->viewport()->setAutoFillBackground(false);
    inset->setAutoFillBackground(false);
    // The order matters here: render() shows the preview by index 1, so the placeholder must be
    // added first and the scroll area second.
    m_previewStack->addWidget(m_previewPlaceholder);
    m_previewStack->addWidget(scroll);
    row->addWidget(m_list);
    row->addWidget(pane, 1);
    // These four pages are chosen by pointer in render(), so their order is free.
    m_main->addWidget(m_loadingView);
    m_main->addWidget(m_failedView);
    m_main->addWidget(m_emptyView);
    m_main->addWidget(m_listArea);
    layout->addWidget(m_main, 1);

    auto *footer = new QHBoxLayout;
    m_footerError = new QLabel(this);
    m_footerError->setObjectName(QStringLiteral("ostrel.history.error"));
    // The appearance's red made readable on the sheet, also after a switch.
    followReadableTextColor(m_footerError, SystemColor::red);
    m_footerError->setFont(captionFont());
    auto *close = new DialogActionButton(Strings::Common::close(), ButtonRole::cancel, this);
    close->setObjectName(QStringLiteral("ostrel.history.close"));
    // Primary and tinted with the accent, yet not the Return key's: only its own click restores.
    auto *restoreButton = new DialogActionButton(Strings::Notes::restoreThisVersion(), ButtonRole::none, this);
    // Both settings belong to DialogActionButton; m_restore holds the button as a plain
    // QAbstractButton, so they are made before it is handed over.
    restoreButton->setPrimary(true);
    restoreButton->setDefaultAction(false);
    m_restore = restoreButton;
    m_restore->setObjectName(QStringLiteral("ostrel.history.restore"));
    footer->addWidget(m_footerError);
    footer->addStretch(1);
    // Each as wide as its title, whatever a dialog's buttons do elsewhere.
    for (QWidget *button : {static_cast<QWidget *>(close), static_cast<QWidget *>(m_restore)}) {
        button->setSizePolicy(QSizePolicy::Fixed, button->sizePolicy().verticalPolicy());
        footer->addWidget(button, 0, Qt::AlignVCenter);
    }
    layout->addLayout(footer);

    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(retry, &QPushButton::clicked, this, [this] { load(); });
    // Does nothing without a selection. A backend without a confirm function restores without
    // asking.
    connect(m_restore, &QPushButton::clicked, this, [this] {
        if (m_selected && (!m_backend.confirm || m_backend.confirm(this)))
            restore(*m_selected);
    });
    // m_loading starts out true, so this first render already shows the loading page. load() is
    // started and not awaited: the constructor returns while the request is still running, and the
    // result arrives through the event loop.
    render();
    load();
}

// One of the loading, failed, empty and list pages, as the last render() chose.
QWidget *NoteHistorySheet::mainArea() const
{
    return m_main->currentWidget();
}

QString NoteHistorySheet::dateText(const RevisionOut &r)
{
    return GregorianCalendar::current().format(r.createdAt, QStringLiteral("MMMdjmm"));
}

// A count wins over the lock, and with neither the value is empty. makeRow tests in the same
// order, so what is seen and what is read aloud agree; change both together.
QString NoteHistorySheet::rowValue(const RevisionOut &r)
{
    if (r.chars)
        return Strings::Notes::characterCountText(*r.chars);
    if (r.noteLocked)
        return Strings::Notes::hiddenWhileLocked();
    return {};
}

// Runs at opening and again from the retry button. A failure leaves m_revisions as it was: with an
// empty list the failed page appears, otherwise the list stays and the message goes to the footer.
QCoro::Task<> NoteHistorySheet::load()
{
    QPointer<NoteHistorySheet> self(this);
    m_loading = true;
    m_errorMessage.reset();
    render();
    try {
        auto list = co_await m_backend.revisions(m_noteID);
        // Checked before the assignment, since m_revisions belongs to a sheet that may be gone by
        // now. The catch block needs its own check, as the await can also end by throwing.
        if (!self)
            co_return;
        m_revisions = std::move(list);
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        qCCritical(Log::app()).noquote() << "Note revisions load failed:" << describe(e);
        m_errorMessage = describe(e);
    }
    m_loading = false;
    render();
}

void NoteHistorySheet::pick(const RevisionOut &revision)
{
    m_selected = revision;
    // Drops the previous snapshot's text at once, so it is not shown under the new selection. The
    // placeholder stands there until the fetch ends.
    m_previewBody.reset();
    render();
    preview(revision);
}

// Takes the snapshot by value because the coroutine runs on after pick() has returned. The row's
// copy serves for the list; the body comes from this separate fetch.
QCoro::Task<> NoteHistorySheet::preview(RevisionOut revision)
{
    QPointer<NoteHistorySheet> self(this);
    try {
        const RevisionOut full = co_await m_backend.revision(m_noteID, revision.id);
        // A later pick wins over an earlier fetch.
        if (!self || !m_selected || m_selected->id != revision.id)
            co_return;
        // A snapshot sent without a body keeps the placeholder; an empty body is shown as it is.
        if (full.bodyMD)
            m_previewBody = full.bodyMD;
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        qCCritical(Log::app()).noquote() << "Note revision preview failed:" << describe(e);
        m_errorMessage = describe(e);
    }
    // Reached after success and after an error, so it shows either the body or the message. An
    // answer that is no longer wanted has returned before this and changes nothing.
    render();
}

QCoro::Task<> NoteHistorySheet::restore(RevisionOut revision)
{
    QPointer<NoteHistorySheet> self(this);
    try {
        co_await m_backend.restore(m_noteID, revision.id);
        if (!self)
            co_return;
        // Copied before accept(), so that it can still be called if closing the sheet leads to its
        // destruction. Nothing after accept() touches a member.
        auto done = m_onRestored;
        accept();
        if (done)
            done();
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        qCCritical(Log::app()).noquote() << "Note revision restore failed:" << describe(e);
        // The sheet stays open with the selection kept, so the restore can be tried again from the
        // same button.
        m_errorMessage = describe(e);
        render();
    }
}

// Builds the row and puts it into the list's layout, whose widget then owns it. The caller keeps
// the pointer in m_rows, in the order of m_revisions.
RowPillWidget *NoteHistorySheet::makeRow(const RevisionOut &r)
{
    auto *row = new RowPillWidget(RowPillWidget::Kind::pill);
    row->setObjectName(QStringLiteral("ostrel.history.row.") + QString::number(r.id));
    // A copy for the tap handler: `r` refers to an element of m_revisions, which the next load
    // replaces.
    const RevisionOut revision = r;
    row->setOnTap([this, revision] { pick(revision); });
    auto *lines = new QVBoxLayout(row);
    lines->setSpacing(3);
    auto *date = new QLabel(dateText(r), row);
    date->setObjectName(QStringLiteral("date"));
    date->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Medium)));
    followTextColor(date, SystemColor::label);
    lines->addWidget(date);
    auto *second = new QHBoxLayout;
    second->setSpacing(6);
    const QString title = r.title.isEmpty() ? Strings::Notes::untitled() : r.title;
    auto *titleLabel = new QLabel(row);
    titleLabel->setObjectName(QStringLiteral("title"));
    titleLabel->setFont(captionFont());
    followTextColor(titleLabel, SystemColor::secondaryLabel);
    second->addWidget(titleLabel, 1);
    // The room that the count or the lock takes, including the gap before it. It stays 0 when the
    // row has neither.
    int trailingWidth = 0;
    if (r.chars) {
        auto *count = new QLabel(Strings::Notes::characterCountText(*r.chars), row);
        count->setObjectName(QStringLiteral("characters"));
        count->setFont(captionFont());
        followTextColor(count, SystemColor::secondaryLabel);
        second->addWidget(count);
        trailingWidth = count->sizeHint().width() + second->spacing();
    } else if (r.noteLocked) {
        auto *lock = new QLabel(row);
        lock->setObjectName(QStringLiteral("lock"));
        lock->setPixmap(symbolPixmap(QStringLiteral("lock.fill"), SystemColor::secondaryLabel, 9, this));
        lock->setToolTip(Strings::Notes::hiddenWhileLocked());
        second->addWidget(lock);
        trailingWidth = 9 + second->spacing();
    }
    lines->addLayout(second);
    // One line: a long title is cut at the end.
    const int room = m_list->width() - row->contentsMargins().left() - row->contentsMargins().right() - trailingWidth - 8;
    titleLabel->setText(QFontMetrics(titleLabel->font()).elidedText(title, Qt::ElideRight, std::max(room, 40)));
    // Read as one button: its date and title, and as its value the count or the lock.
    row->setAccessibleName(dateText(r) + QStringLiteral(", ") + title);
    row->setAccessibleDescription(rowValue(r));
    // Inserts just before the stretch: with three rows the layout holds 4 items, and the new row
    // goes in at index 3.
    m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, row);
    return row;
}

// Makes the widgets match the members and starts no request, so it can be called after any change
// of state. The order of the tests matters: loading hides everything else, and an empty list
// counts as "no versions yet" only when there is no error.
void NoteHistorySheet::render()
{
    m_rendering = true;
    if (m_loading) {
        m_main->setCurrentWidget(m_loadingView);
    } else if (m_revisions.empty() && m_errorMessage) {
        m_failedView->setContent({Strings::App::couldntLoadVersionHistory(), FriendlyError::messageFromText(*m_errorMessage)});
        m_main->setCurrentWidget(m_failedView);
    } else if (m_revisions.empty()) {
        m_main->setCurrentWidget(m_emptyView);
    } else {
        m_main->setCurrentWidget(m_listArea);
    }
    // A pick leaves the rows in place, as neither condition holds then, and changes only which one
    // is selected. Rows that are replaced go through deleteLater, so none is destroyed while a
    // handler of its own may still be running.
    if (m_rows.size() != m_revisions.size() || m_loading) {
        for (RowPillWidget *row : m_rows)
            row->deleteLater();
        m_rows.clear();
        for (const RevisionOut &r : m_revisions)
            m_rows.push_back(makeRow(r));
    }
    // Selected by the snapshot's id alone.
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setSelected(m_selected && m_revisions[i].id == m_selected->id);
    if (m_previewBody) {
        m_preview->setMarkdown(*m_previewBody);
        m_previewStack->setCurrentIndex(1);
    } else {
        m_previewStack->setCurrentWidget(m_previewPlaceholder);
    }
    // The footer speaks only when there are snapshots to show; with an empty list the failed page
    // carries the message already.
    m_footerError->setVisible(m_errorMessage && !m_revisions.empty());
    if (m_errorMessage)
        m_footerError->setText(FriendlyError::messageFromText(*m_errorMessage));
    // Depends on the selection alone, so the button is enabled from the pick on and does not wait
    // for the preview.
    m_restore->setEnabled(m_selected.has_value());
    m_rendering = false;
}

} // namespace ostrel

#include "moc_NoteHistorySheet.cpp"
