/*
 * Shows the archive as a sidebar list beside a document preview, both drawn from one ArchiveModel.
 * User actions go to the model, whose changed() signal leads back to a render that rebuilds the
 * list only when its visible content differs and the document each time. Loading starts when the
 * page is shown or the program becomes active, not in the constructor. Scroll places are kept per
 * tab and per document, so programmatic scrolling is kept apart from the user's. A factory at the
 * end connects the model's ports to the cache, the service and the queues.
 */
#include "Ostrel/Archive/ArchivePage.h"

#include "Ostrel/Design/AppSurface.h"
#include "Ostrel/Archive/ArchiveRowContent.h"
#include "Ostrel/Design/RowChrome.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/ListCardDelegate.h"
#include "Ostrel/Design/AppearanceTextColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/QuietControls.h"

#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/LineSpacedText.h"
#include "Ostrel/Design/SelectableMarkdownText.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Design/QuietStateView.h"
#include "Ostrel/Design/SessionScroll.h"
#include "Ostrel/Design/SplitViewAutosave.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "Ostrel/Shell/SidebarControls.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Models/MeetingContent.h"
#include "OstrelKit/Notes/NoteFilters.h"
#include "OstrelKit/Saves/SaveHub.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Strings/TextLookup.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Sync/OpHub.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>
#include <QtCore/QScopedValueRollback>
#include <QtCore/QTimer>
#include <QtGui/QResizeEvent>
#include <iterator>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

namespace {

using Strings::TextLookup;

QString kindLabel(const ArchiveItem &item)
{
    return TextLookup::localizedText(item.kind == ArchiveItem::Kind::meeting ? "Meeting" : "Note");
}

// Against the shared minute clock, so that every date on the page ages on the same tick.
QString relativeDate(Date date)
{
    return NoteRowDate::relativeText(date, Date::fromQDateTime(MinuteClock::shared().now()), GregorianCalendar::current());
}

// "Created" with the long date and the short time (no weekday, no seconds, no zone).
QString createdText(Date date)
{
    return TextLookup::format("Created %@", {GregorianCalendar::current().format(date, QStringLiteral("yMMMMdjmm"))});
}

// The document's primary action: the accent button, a small spinner before its text while the
// restore runs.
class RestoreButton : public StyledButton {
public:
    // The busy state is fixed for the button's life. A change of it reaches the screen because the
    // page builds a new button on every render.
    RestoreButton(const QString &title, bool busy) : m_busy(busy)
    {
        setLook(AppPrimaryButtonStyle{false});
        m_titleFont = Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Medium));
        m_iconPointSize = 11;
        setTitle(title);
        setAccessibleName(title);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The timer only asks for repaints, about twelve a second (1000 / 83). The spinner's angle
        // comes from the shared phase, so a button rebuilt in the middle of a restore does not
        // start its turn again.
        m_spin.setInterval(83);
        connect(&m_spin, &QTimer::timeout, this, [this] { update(); });
    }

protected:
    bool showsLeading() const override { return m_busy; }
    void paintLeading(QPainter &painter, const QRectF &rect, const QColor &color) override
    {
        DelayedProgressView::paintSpinner(painter, rect, color, ListCardDelegate::spinnerPhase());
    }
    // Starting here and stopping on hide keeps a button that is not on screen from waking the
    // program for repaints.
    void showEvent(QShowEvent *event) override
    {
        StyledButton::showEvent(event);
        if (m_busy)
            m_spin.start();
    }
    void hideEvent(QHideEvent *event) override
    {
        StyledButton::hideEvent(event);
        m_spin.stop();
    }

private:
    bool m_busy;
    QTimer m_spin;
};

// The document's action row: the open button keeps its title while the whole row fits, else
// shows only its icon (its tooltip still names it).
class ArchiveActionRow : public QWidget {
public:
    // The ignored horizontal hint lets the layout make the row narrower than its buttons ask for.
    // Otherwise the hint would hold the column wide and the icon-only form would not be reached.
    ArchiveActionRow() { setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed); }
    // Call this while the button still shows its title: both the text and the full width are taken
    // from its present state and used for every later resize.
    void setOpenButton(DetailActionButton *open)
    {
        m_open = open;
        m_title = open->title();
        m_wide = open->sizeHint().width();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // Empty before setOpenButton is called, and again once the button has been destroyed.
        if (!m_open)
            return;
        // The width of the wide arrangement: what the row needs with the title shown.
        const QMargins margins = layout()->contentsMargins();
        int wide = margins.left() + margins.right();
        int shown = 0;
        // Only direct children count, since a button nested inside another one takes no place of
        // its own in the row.
        for (QAbstractButton *button : findChildren<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (button->isHidden())
                continue;
            // The open button counts with its stored width. Its current hint shrinks once the
            // title is gone, which would make the row seem to fit and switch the title back and
            // forth.
            wide += button == m_open ? m_wide : button->sizeHint().width();
            ++shown;
        }
        // One gap fewer than there are buttons. With buttons of 90, 140 and 28, spacing 8 and no
        // side margins, the row needs 258 + 16 = 274: at 274 the title stays, at 273 it goes.
        wide += std::max(0, shown - 1) * layout()->spacing();
        const QString title = event->size().width() >= wide ? m_title : QString();
        // Setting the title only when it differs avoids a new layout pass on every step of a
        // window resize.
        if (m_open->title() != title)
            m_open->setTitle(title);
    }

private:
    QPointer<DetailActionButton> m_open;
    QString m_title;
    int m_wide = 0;
};

// Empties a layout of its widgets and spacers. takeAt passes the item to the caller but not the
// widget inside it, so each is disposed of separately. The widgets go later because a render can
// start inside the click of a button that is being removed.
void clear(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
}

// Takes its fill, text and icon colours from the current palette, so it can follow a change
// between light and dark without being rebuilt.
class RetentionNotice : public QWidget {
public:
    RetentionNotice(const QString &text, QWidget *parent) : QWidget(parent)
    {
        setMinimumHeight(52);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 10, 10, 10);
        row->setSpacing(8);
        m_icon = new QLabel(this);
        m_icon->setAlignment(Qt::AlignTop);
        m_icon->setContentsMargins(0, 1, 0, 0);
        // The clock beside the words that say it: not read.
        DesignAccessibility::setDecorative(m_icon);
        row->addWidget(m_icon, 0, Qt::AlignTop);
        m_text = new QLabel(text, this);
        m_text->setWordWrap(true);
        m_text->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
        row->addWidget(m_text, 1);
        recolor();
    }

protected:
    // Recolouring sets the palette of the child label, not of this widget, so it does not bring
    // the event back here in a loop.
    void changeEvent(QEvent *event) override
    {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
            recolor();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The fill is the text colour at 4 percent opacity, so it darkens a light surface slightly
        // and lightens a dark one.
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.04f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }

private:
    // The icon's colour is baked into its pixmap, which has to be drawn again for each change,
    // while the label only needs a new palette entry.
    void recolor()
    {
        QColor ink = palette().color(QPalette::WindowText);
        ink.setAlphaF(0.72f);
        m_icon->setPixmap(Icons::pixmap(QStringLiteral("clock"), 12, ContrastForeground::color(this, true), false, devicePixelRatioF()));
        QPalette muted = m_text->palette();
        muted.setColor(QPalette::WindowText, ink);
        m_text->setPalette(muted);
    }
    QLabel *m_icon;
    QLabel *m_text;
};

} // namespace

// Builds all the widgets before connecting the model and rendering, because a render uses the tab
// bar, notice, list and document at once. The page owns the model through m_model.
ArchivePage::ArchivePage(std::unique_ptr<ArchiveModel> model, QWidget *parent, app::AppNavigation::CollapsedBinding sidebarCollapsed)
    : QWidget(parent), m_model(std::move(model))
{
    setObjectName(QStringLiteral("ostrel.archive"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);

    m_sidebar = new QWidget(this);
    m_sidebar->setMinimumWidth(app::AppNavigation::kSidebarMinimumWidth);
    m_sidebar->setMaximumWidth(app::AppNavigation::kSidebarMaximumWidth);
    auto *side = new QVBoxLayout(m_sidebar);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(0);
    side->addWidget(new AppSidebarHeader(TextLookup::localizedText("Archive"), SidebarHeaderRole::app, true, {}, QString(),
                                         HeaderActionStyle::subtleSolid, m_sidebar));
    // The shelves as the sidebar's tab bar, one segment each.
    constexpr ArchiveModel::ShelfTab kShelves[] = {ArchiveModel::ShelfTab::archived, ArchiveModel::ShelfTab::deleted};
    QStringList shelfTitles;
    for (auto tab : kShelves)
        shelfTitles << ArchiveModel::title(tab);
    m_tabs = new SidebarTabBar(shelfTitles, 0, m_sidebar);
    // Segments are looked up by index and renamed by shelf, so "segment.1" becomes
    // "ostrel.archive.tab.deleted". The order must match kShelves, which also maps a chosen index
    // back to its shelf.
    for (int i = 0; i < int(std::size(kShelves)); ++i)
        if (auto *segment = m_tabs->control()->findChild<QAbstractButton *>(QStringLiteral("segment.%1").arg(i)))
            segment->setObjectName(QStringLiteral("ostrel.archive.tab.") + ArchiveModel::rawValue(kShelves[i]));
    // The array is captured by value because the constructor's local is gone when the signal
    // arrives. An index outside it is ignored, and the model ignores a tab that is already
    // current.
    connect(m_tabs, &SidebarTabBar::selectionChanged, this, [this, kShelves](int index) {
        if (index >= 0 && index < int(std::size(kShelves)))
            m_model->setShelfTab(kShelves[index]);
    });
    side->addWidget(m_tabs);
    side->addSpacing(12);
    // The deleted shelf's notice: a clock beside the text, boxed in a faint fill of the label colour.
    m_notice = new RetentionNotice(TextLookup::localizedText("Deleted content is permanently removed after 30 days."), m_sidebar);
    m_notice->setObjectName(QStringLiteral("ostrel.archive.retention"));
    auto *noticeRow = new QVBoxLayout;
    noticeRow->setContentsMargins(12, 0, 12, 8);
    noticeRow->addWidget(m_notice);
    side->addLayout(noticeRow);
    auto *scroll = new QScrollArea(m_sidebar);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listScroll = scroll;
    auto *listHost = new QWidget;
    m_list = new QVBoxLayout(listHost);
    // The cards carry their own insets.
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    scroll->setWidget(listHost);
    side->addWidget(scroll, 1);
    // Each tab keeps where the user scrolled it, for the run of the program.
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Only the user's own scrolling is stored. Skipped are moves made while a rebuilt list is
        // put in place, moves while a tab still waits for its remembered place, and any before the
        // first render has named a context.
        if (m_placingList || m_listRestorePending || m_listContext.isEmpty())
            return;
        if (const auto key = SessionScrollMemory::shared().key(m_listContext))
            SessionScrollMemory::shared().store(*key, {QPointF(0, value), std::nullopt, 0});
    });

    m_detail = new QWidget(this);
    m_detail->setMinimumWidth(app::AppNavigation::kDetailMinimumWidth);
    auto *detailScroll = new QVBoxLayout(m_detail);
    detailScroll->setContentsMargins(40, 32, 40, 0);
    auto *docScroll = new QScrollArea(m_detail);
    docScroll->setWidgetResizable(true);
    docScroll->setFrameShape(QFrame::NoFrame);
    // A wide detail column keeps the document in its middle.
    docScroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto *docHost = new QWidget;
    // The cap keeps lines readable in a wide window; the centred alignment above shares out the
    // space left over.
    docHost->setMaximumWidth(660);
    m_document = new QVBoxLayout(docHost);
    // The bottom margin lets the end of a long document scroll clear of the window's edge.
    m_document->setContentsMargins(0, 0, 0, 96);
    // The header's own spacings (8 under the title, 16 above the actions) are set where they go.
    m_document->setSpacing(0);
    docScroll->setWidget(docHost);
    m_documentScroll = new SessionScrollMarker(docScroll, SessionScrollMemory::shared());
    detailScroll->addWidget(docScroll);
    m_navigation = new app::AppNavigation(std::move(sidebarCollapsed), m_sidebar, m_detail, this);
    row->addWidget(m_navigation);
    // The divider's place persists under the page's own name; widths kept under the section's
    // earlier name serve until then.
    app::AppSections::adoptSavedLayout(UserDefaults::standard(), QStringLiteral("apps-archive-v1"), QStringLiteral("archive"));
    (new SplitViewAutosave(m_sidebar, UserDefaults::standard()))->apply(QStringLiteral("archive"));
    // The sidebar and its list stand on the sidebar surface, the detail on the content one, both
    // untinted; the lists and scroll areas inside paint them too.
    AppSurface::apply(m_sidebar, AppSurfaceRole::sidebar)->setIdentity(std::optional<AppColorIdentity>());
    AppSurface::apply(m_detail, AppSurfaceRole::content)->setIdentity(std::optional<AppColorIdentity>());
    // A scroll area fills what it holds with a flat colour; the surface shows through instead.
    docHost->setAutoFillBackground(false);

    connect(m_model.get(), &ArchiveModel::changed, this, &ArchivePage::render);
    // Relative dates age without a reload.
    connect(&MinuteClock::shared(), &MinuteClock::nowChanged, this, [this] {
        // The list's signature contains the relative dates, so most ticks compare equal and
        // rebuild nothing. The document's date is changed in place instead, since a full render
        // would replace the preview along with any text selected in it.
        renderList();
        if (const auto item = m_model->selectedItem())
            if (auto *meta = findChild<QLabel *>(QStringLiteral("ostrel.archive.documentMeta")))
                meta->setText(relativeDate(item->date));
    });
    // No data has been read yet. The model starts out as loading with empty lists, so this first
    // render shows the loading state until a show event begins the real load.
    render();
    // Coming back to the program reloads while the page is shown: cache first, then the service.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // A hidden page skips the reload, as its next show event loads anyway.
        if (state == Qt::ApplicationActive && isVisible())
            m_model->load();
    });
}

void ArchivePage::showEvent(QShowEvent *event)
{
    // Shown while the program is active: the page reads, whenever it was made.
    QWidget::showEvent(event);
    // When the page is shown while the program is inactive, nothing loads here; the state handler
    // set up in the constructor does it on activation.
    if (QGuiApplication::applicationState() == Qt::ApplicationActive)
        m_model->load();
}

// Runs for every changed() signal, several times in one load or restore, so each part must be
// repeatable and must take its whole state from the model.
void ArchivePage::render()
{
    // The two numbers are positions in the constructor's kShelves and have to change with it.
    m_tabs->control()->setSelected(m_model->shelfTab() == ArchiveModel::ShelfTab::archived ? 0 : 1);
    // An empty deleted shelf goes without the notice; its own state text already mentions the 30
    // days.
    m_notice->setVisible(m_model->shelfTab() == ArchiveModel::ShelfTab::deleted && !m_model->deletedItems().empty());
    renderList();
    renderDetail();
}

// Compares a signature of the visible content with the last one, then builds a complete new host
// widget and swaps it in. The scroll offset is read before the swap and set again after it.
void ArchivePage::renderList()
{
    const auto rows = m_model->rows();
    const auto tab = m_model->shelfTab();
    // A long list is rebuilt only when what it shows changed, not for every preview or restore step.
    // The loading and failure flags matter only to the empty list's state row.
    QStringList signature{ArchiveModel::rawValue(tab), m_model->selectionID().value_or(QString())};
    // An empty archived list without a selection gives "archived", "", "1", "0" while it loads and
    // "archived", "", "0", "0" afterwards. The difference is what replaces the loading text by the
    // empty one.
    if (rows.empty())
        signature << QString::number(m_model->loading()) << QString::number(m_model->loadFailures().count(tab));
    // The date goes in as the text on screen, so a row that passes from one wording to the next
    // causes a rebuild although its stored date is the same.
    for (const ArchiveItem &item : rows)
        signature << item.id() << item.title << item.snippet << relativeDate(item.date);
    if (signature == m_listSignature)
        return;
    m_listSignature = signature;
    // The rows go into a fresh list that is shown once, whole: added one by one to the shown list,
    // each row was shown, moved and laid out again with every row after it.
    int offset = m_listScroll->verticalScrollBar()->value();
    const QString context = QStringLiteral("archive:list:") + ArchiveModel::rawValue(tab);
    // The wait outlives this call: it stays set over as many rebuilds as it takes for the new tab
    // to have rows or to finish loading.
    if (context != m_listContext) {
        m_listContext = context;
        m_listRestorePending = true;
    }
    if (m_listRestorePending) {
        // Another tab: its own place once it has something to show, else the top.
        offset = 0;
        // Take a tab left at 240 earlier. While it is empty and loading the offset is 0 and the
        // wait goes on; once rows arrive the wait ends and 240 is used. Restoring sooner would
        // fail, as a short list cannot scroll that far.
        if (!m_model->loading() || !rows.empty()) {
            m_listRestorePending = false;
            if (const auto key = SessionScrollMemory::shared().key(context))
                if (const auto position = SessionScrollMemory::shared().position(*key))
                    offset = int(position->offset.y());
        }
    }
    // takeWidget gives ownership back, so the old host must be deleted here. It also removes what
    // the scroll range was based on, which is why the offset had to be read first.
    QWidget *previous = m_listScroll->takeWidget();
    auto *listHost = new QWidget;
    m_list = new QVBoxLayout(listHost);
    m_list->setSpacing(0);
    // The old list may hold the row whose click led here.
    if (previous) {
        previous->hide();
        previous->deleteLater();
    }
    // Where the list was scrolled stays, as when the shown list was refilled.
    const auto place = qScopeGuard([this, listHost, offset] {
        // The guard runs at both exits, the early return of the empty state and the end of the
        // rows, when the host is filled. The flag keeps the scroll bar's handler from storing the
        // values it passes through during the swap as the user's own.
        const QScopedValueRollback<bool> placing(m_placingList, true);
        m_listScroll->setWidget(listHost);
        // This must follow setWidget, which turns the background fill on.
        listHost->setAutoFillBackground(false);
        m_listScroll->verticalScrollBar()->setValue(offset);
    });
    if (rows.empty()) {
        QuietStateContent content;
        QString symbol;
        bool loading = false;
        bool retry = false;
        // Failure is tested before loading. The model clears its failures only when a refresh
        // ends, so during a retry the error stays on screen instead of giving way to the loading
        // text.
        if (m_model->loadFailures().count(tab)) {
            content = {TextLookup::localizedText("Couldn't load the archive"),
                       TextLookup::localizedText("Check your connection and try again.")};
            symbol = QStringLiteral("wifi.exclamationmark");
            retry = true;
        } else if (m_model->loading()) {
            content = {TextLookup::localizedText("Loading the archive\u2026"), QString()};
            symbol = QStringLiteral("doc.text");
            loading = true;
        } else if (tab == ArchiveModel::ShelfTab::deleted) {
            content = {TextLookup::localizedText("No recently deleted notes"),
                       TextLookup::localizedText("Deleted notes stay here for 30 days so you can restore them.")};
            symbol = QStringLiteral("trash");
        } else {
            content = {TextLookup::localizedText("Nothing archived yet"),
                       TextLookup::localizedText("Notes and meetings you archive will appear here.")};
            symbol = QStringLiteral("archivebox");
        }
        auto *state = new QuietStateView(content, symbol, QuietStateView::Placement::compact, loading);
        state->setObjectName(QStringLiteral("ostrel.archive.state"));
        if (retry) {
            auto *again = new QuietActionButton(TextLookup::localizedText("Try again"), std::nullopt, ActionTone::neutral, state);
            // Asks only the service again; load() would first put the cached lists back.
            connect(again, &QAbstractButton::clicked, this, [this] { m_model->refresh(); });
            state->addAction(again);
        }
        m_list->addWidget(state);
        m_list->addStretch(1);
        return;
    }
    for (const ArchiveItem &item : rows) {
        // The shared list-row card: its pill for hover and selection, its hairline as the divider.
        auto *card = new RowPillWidget(RowPillWidget::Kind::listCard);
        card->setObjectName(QStringLiteral("ostrel.archive.row"));
        auto *inside = new QVBoxLayout(card);
        auto *content = new ArchiveRowContent(item.title, item.snippet, kindLabel(item), relativeDate(item.date), item.locked, card);
        inside->addWidget(content);
        // The selection is part of the signature, so choosing another row rebuilds the list and
        // sets this mark and the dividers around it anew.
        card->setSelected(m_model->selectionID() == item.id());
        card->setDivider(m_model->showsDivider(item, rows));
        // The date is read as when the item was made, as its tooltip says.
        card->setAccessibleName(QStringList{item.title, kindLabel(item), createdText(item.date)}.join(QStringLiteral(", ")));
        card->setToolTip(createdText(item.date));
        // The rebuild this starts deletes the old cards later, not inside their click.
        card->setOnTap([this, id = item.id()] { m_model->select(id); });
        card->setContextMenuPolicy(Qt::CustomContextMenu);
        // The item is captured by value, as the list of rows ends with this call. The card pointer
        // is usable because the connection goes away with the card that sends the signal.
        connect(card, &QWidget::customContextMenuRequested, this,
                [this, item, card](const QPoint &at) { showRowMenu(item, card->mapToGlobal(at)); });
        m_list->addWidget(card);
    }
    // The stretch takes up the spare height, so a few cards stay at the top instead of spreading
    // out.
    m_list->addStretch(1);
}

// Builds the menu for one request. exec runs its own event loop, in which the model can change and
// the list be rebuilt, so each action holds its own copy of the item.
void ArchivePage::showRowMenu(const ArchiveItem &item, const QPoint &at)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("ostrel.archive.rowMenu"));
    const bool deleted = item.shelf == ArchiveItem::Shelf::deleted;
    // One call serves both labels: the model chooses between unarchiving a meeting, restoring a
    // note and unarchiving a note from the item's kind and shelf.
    menu.addAction(TextLookup::localizedText(deleted ? "Restore" : "Unarchive"), this, [this, item] { m_model->restore(item); });
    if (deleted)
        menu.addAction(TextLookup::localizedText("Delete permanently"), this, [this, item] { askToDelete(item); });
    menu.exec(at);
}

void ArchivePage::askToDelete(const ArchiveItem &item)
{
    m_model->setDeletingItem(item);
    const auto confirmed = [this] {
        if (m_model->deletingItem())
            m_model->deletePermanently(*m_model->deletingItem());
    };
    askToDeletePermanently(item.title, false, this, confirmed, [this] { m_model->setDeletingItem(std::nullopt); });
}

// Rebuilds the document from nothing on every model change, working on a copy of the selected
// item. No pointer to a widget made here may be kept beyond the next render; later code finds them
// by object name.
void ArchivePage::renderDetail()
{
    clear(m_document);
    const auto item = m_model->selectedItem();
    // The context contains the item's id, so each document has its own remembered place. With no
    // selection the context is empty.
    if (item)
        // A locked item loads no preview, so its document is ready at once.
        m_documentScroll->update({QStringLiteral("archive:document:") + item->id(), item->locked || m_model->previewBody().has_value(), true,
                                  QPointF(0, 0)});
    else
        m_documentScroll->update({QString(), true, false, QPointF(0, 0)}, false);
    if (!item) {
        auto *none = new QuietStateView({TextLookup::localizedText("Choose an item"),
                                         TextLookup::localizedText("Preview a note or meeting before restoring it.")},
                                        QStringLiteral("archivebox"), QuietStateView::Placement::detail, false);
        m_document->addWidget(none, 1);
        return;
    }
    const bool deleted = item->shelf == ArchiveItem::Shelf::deleted;
    const bool meeting = item->kind == ArchiveItem::Kind::meeting;
    auto *title = new QLabel(item->title);
    title->setObjectName(QStringLiteral("ostrel.archive.documentTitle"));
    title->setWordWrap(true);
    title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    title->setFont(Typography::font(25, QFont::Medium));
    DesignAccessibility::setRole(title, QAccessible::Heading);
    m_document->addWidget(title);
    m_document->addSpacing(8);
    // The kind, then the date that says when the item was made, 8 apart in the caption style.
    auto *metaLine = new QWidget;
    metaLine->setObjectName(QStringLiteral("ostrel.archive.documentMetaLine"));
    auto *metaRow = new QHBoxLayout(metaLine);
    metaRow->setContentsMargins(0, 0, 0, 0);
    metaRow->setSpacing(8);
    const QFont caption = Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal));
    auto *kind = new QLabel(kindLabel(*item));
    kind->setObjectName(QStringLiteral("ostrel.archive.documentKind"));
    kind->setFont(caption);
    followContrastForeground(kind);
    metaRow->addWidget(kind);
    auto *meta = new QLabel(relativeDate(item->date));
    // The minute handler in the constructor finds the label by this name, so the two must change
    // together.
    meta->setObjectName(QStringLiteral("ostrel.archive.documentMeta"));
    meta->setFont(caption);
    meta->setToolTip(createdText(item->date));
    meta->setAccessibleName(createdText(item->date));
    // The secondary colour is resolved to a fixed value for the current appearance, hence the
    // repeat on every appearance change. The label is the connection's context, so the connection
    // ends when a later render deletes it.
    const auto tintDate = [meta] {
        QPalette palette = meta->palette();
        palette.setColor(QPalette::WindowText, SystemAppearance::secondaryLabel().resolve(Environment::appearance(meta)));
        meta->setPalette(palette);
    };
    tintDate();
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, meta, tintDate);
    metaRow->addWidget(meta);
    metaRow->addStretch(1);
    m_document->addWidget(metaLine);

    auto *actions = new ArchiveActionRow;
    auto *row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 16, 0, 0);
    row->setSpacing(8);
    // Only the item being restored gets the spinner. With no restore running the optional is empty
    // and equals no id.
    const bool busy = m_model->restoringItemID() == item->id();
    auto *restore = new RestoreButton(TextLookup::localizedText(deleted ? "Restore" : "Unarchive"), busy);
    restore->setObjectName(QStringLiteral("ostrel.archive.restore"));
    // The button keeps its own copy of the item, so a click acts on what this document shows even
    // if the model's lists have been replaced meanwhile.
    connect(restore, &QAbstractButton::clicked, this, [this, i = *item] { m_model->restore(i); });
    row->addWidget(restore);
    const QString openText = TextLookup::localizedText(meeting ? "Open in Meetings" : "Open in Notes");
    auto *open = new DetailActionButton(QStringLiteral("arrow.up.forward"), openText);
    open->setObjectName(QStringLiteral("ostrel.archive.open"));
    open->setTitle(openText);
    connect(open, &QAbstractButton::clicked, this, [this, i = *item] { m_model->open(i); });
    row->addWidget(open);
    // This follows setTitle because the row measures the button here to learn its full width.
    actions->setOpenButton(open);
    if (deleted) {
        auto *more = new DetailCommandMenu(QStringLiteral("ellipsis"), TextLookup::localizedText("More actions"));
        Command remove;
        // The localized title doubles as the command's id, so the id changes with the language.
        remove.title = remove.id = TextLookup::localizedText("Delete permanently");
        remove.icon = QStringLiteral("trash");
        remove.action = [this, i = *item] { askToDelete(i); };
        more->setCommands({remove});
        row->addWidget(more);
    }
    row->addStretch(1);
    // A restore of any item disables the whole row, not just that of the item in question,
    // matching the model's rule of one restore at a time.
    actions->setEnabled(!m_model->restoringItemID());
    m_document->addWidget(actions);
    // The model records an error only for the item still selected, so it belongs to this document.
    // Its text may be empty, in which case the label is still made from whatever messageFromText
    // returns.
    if (const auto &error = m_model->restoreError()) {
        auto *message = new QLabel(FriendlyError::messageFromText(*error));
        message->setObjectName(QStringLiteral("ostrel.archive.restoreError"));
        followTextColor(message, SystemColor::red);
        message->setFont(Typography::font(Typography::pointSize(ContrastTextStyle::caption), QFont::Normal));
        message->setWordWrap(true);
        m_document->addSpacing(10);
        m_document->addWidget(message);
    }
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    m_document->addSpacing(24);
    m_document->addWidget(divider);
    m_document->addSpacing(24);
    const QFont bodyFont = Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal));
    // The cases go from strongest to weakest: a locked item shows only its notice, then a
    // non-empty body, then the snippet, else nothing. An uncached note thus shows its snippet
    // first and changes to the full text when the fetch ends; a note with an empty body stays with
    // the snippet.
    if (item->locked) {
        auto *lockedRow = new QWidget;
        auto *lockedLayout = new QHBoxLayout(lockedRow);
        lockedLayout->setContentsMargins(0, 0, 0, 0);
        auto *icon = new QLabel;
        icon->setObjectName(QStringLiteral("ostrel.archive.lockedIcon"));
        // The lock is part of the notice's picture, not something to read.
        DesignAccessibility::setConcealed(icon, true);
        // The lock's colour is part of its pixmap, so a change of appearance needs a new one. The
        // captured pointer stays valid because the connection below uses the icon as its context.
        const auto tintLock = [icon] {
            icon->setPixmap(Icons::pixmap(QStringLiteral("lock.fill"), 14, ContrastForeground::color(icon, true), false,
                                          icon->devicePixelRatioF()));
        };
        lockedLayout->addWidget(icon);
        auto *notice = new QLabel(TextLookup::localizedText("Open it in Notes to unlock and read it."));
        notice->setObjectName(QStringLiteral("ostrel.archive.locked"));
        notice->setFont(bodyFont);
        notice->setWordWrap(true);
        lockedLayout->addWidget(notice, 1);
        m_document->addWidget(lockedRow);
        // Coloured once in place, so the foreground reads the page's contrast and appearance.
        tintLock();
        connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, icon, tintLock);
        followContrastForeground(notice);
    } else if (const auto &body = m_model->previewBody(); body && !body->isEmpty()) {
        auto *text = new SelectableMarkdownText;
        text->setObjectName(QStringLiteral("ostrel.archive.preview"));
        text->setMarkdown(*body);
        m_document->addWidget(text, 1);
    } else if (!item->snippet.isEmpty()) {
        // Rich text only for its 3-point line spacing; a screen reader reads the snippet itself.
        auto *snippet = new QLabel(lineSpacedText(item->snippet, 3));
        snippet->setObjectName(QStringLiteral("ostrel.archive.preview"));
        snippet->setTextFormat(Qt::RichText);
        snippet->setAccessibleName(item->snippet);
        snippet->setFont(bodyFont);
        snippet->setWordWrap(true);
        m_document->addWidget(snippet);
        followContrastForeground(snippet);
    }
    m_document->addStretch(1);
}

// Connects each port of a new model to the read cache, the server client or the queues. The model
// itself knows none of these, which lets it run on other ports.
ArchivePage *ArchivePage::make(std::function<void(QString)> openMeeting, std::function<void(QString, bool)> openNote,
                               app::AppNavigation::CollapsedBinding sidebarCollapsed, QWidget *parent)
{
    ArchiveModel::Ports p;
    // The port functions hold a reference to this shared cache, not a copy, so it has to outlive
    // every page made here.
    ReadCache &cache = ReadCache::shared();
    p.cachedArchivedMeetings = [&cache] {
        // A list that was never cached becomes an empty one. On the first load the page then shows
        // its loading state, because the model still counts as loading.
        return cache.readList<MeetingOut>(ReadCache::Kind::meetings, QStringLiteral("archived")).value_or(std::vector<MeetingOut>{});
    };
    p.cachedArchivedNotes = [&cache] {
        return cache.readList<NoteOut>(ReadCache::Kind::notes, QStringLiteral("archived")).value_or(std::vector<NoteOut>{});
    };
    p.cachedDeletedNotes = [&cache] {
        return cache.readList<NoteOut>(ReadCache::Kind::notes, QStringLiteral("deleted")).value_or(std::vector<NoteOut>{});
    };
    p.archivedMeetings = [] { return ServerClient().listMeetings(std::nullopt, true, std::nullopt, std::nullopt, std::nullopt); };
    p.archivedNotes = [] { return ServerClient().listNotes(std::nullopt, true, false, std::nullopt, std::nullopt, false); };
    p.deletedNotes = [] { return ServerClient().listNotes(std::nullopt, false, true, std::nullopt, std::nullopt, false); };
    // The two levels differ in meaning: an empty outer value says the note is not cached, while an
    // empty inner one says it is cached and has no body.
    p.cachedNoteBody = [&cache](QString id) -> std::optional<std::optional<QString>> {
        if (auto note = cache.read<NoteOut>(ReadCache::Kind::note, id))
            return note->bodyMD;
        return std::nullopt;
    };
    // The lambda captures nothing on purpose of lifetime: captures would live in the closure, not
    // in the coroutine's frame, whereas the id parameter is kept in the frame across the wait.
    p.noteBody = [](QString id) -> QCoro::Task<std::optional<QString>> {
        const NoteOut note = co_await ServerClient().fetchNote(std::move(id));
        co_return note.bodyMD;
    };
    // One level of optional is enough here, since a meeting's notes are a plain string and an
    // empty result can only mean that nothing is cached.
    p.cachedMeetingNotes = [&cache](QString id) -> std::optional<QString> {
        if (auto content = cache.read<MeetingContent>(ReadCache::Kind::meetingContent, id))
            return content->notes;
        return std::nullopt;
    };
    p.meetingNotes = [](QString id) -> QCoro::Task<QString> {
        const MeetingContent content = co_await ServerClient().fetchContent(std::move(id));
        co_return content.notes;
    };
    p.restoreNote = [](QString id) -> QCoro::Task<> { co_await ServerClient().restoreNote(std::move(id)); };
    p.unarchiveNote = [](QString id) -> QCoro::Task<> { co_await ServerClient().setNoteArchived(std::move(id), false); };
    p.unarchiveMeeting = [](QString id) { return ServerClient().setArchived(std::move(id), false); };
    p.forgetNote = [&cache](QString id) {
        SaveHub::shared().forget(SaveHub::Kind::note, id);
        cache.remove(ReadCache::Kind::note, id);
    };
    p.editCachedDeletedList = [&cache](const std::function<bool(nlohmann::ordered_json &)> &edit) {
        // The edit works on the cached JSON, not on NoteOut values, so fields that the type does
        // not know survive in the notes that remain.
        cache.updateJSON(ReadCache::Kind::notes, QStringLiteral("deleted"), edit);
    };
    p.queuePermanentDelete = [](QString id) { return OpHub::shared().noteChanges().deleteNote(std::move(id), true); };
    // The model calls this after a restore has refreshed its lists and after a queued deletion has
    // ended, whether or not that succeeded. Listeners get only the name, with no word on which
    // item changed.
    p.archiveChanged = [] { NotificationCenter::defaultCenter().post(QStringLiteral("ostrelArchiveChanged")); };
    // Either callback may be empty; the model tests both before calling, and opening then does
    // nothing.
    p.openMeeting = std::move(openMeeting);
    p.openNote = std::move(openNote);
    // The model is made without a QObject parent, which leaves the page's unique_ptr as its only
    // owner.
    return new ArchivePage(std::make_unique<ArchiveModel>(std::move(p)), parent, std::move(sidebarCollapsed));
}

} // namespace ostrel

#include "moc_ArchivePage.cpp"
