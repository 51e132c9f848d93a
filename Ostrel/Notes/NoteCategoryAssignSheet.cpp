/*
 * Lets the user tick which notes belong to one category and sends only the differences on Apply.
 * NoteCategoryAssignments holds the loaded notes and the pending ticks, and the sheet draws from
 * it. Loading shows cached notes first, puts the service's first page in their place, then adds
 * older pages by cursor. A load or a new search rebuilds the list through render, while a tick
 * redraws only the footer. Rows are made in batches as scrolling or focus nears the end. The
 * account noted when loading began must still be signed in when the choices are applied.
 */
#include "Ostrel/Notes/NoteCategoryAssignSheet.h"
#include "Ostrel/Design/AppearanceTextColor.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Shell/SearchFields.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Notes/NoteCategoryStore.h"
#include "OstrelKit/Sync/OpHub.h"

#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <set>

namespace ostrel {

// --- state ---

void NoteCategoryAssignments::firstPage(std::vector<NoteOut> page)
{
    m_notes = std::move(page);
    // Pinned notes are left out of the count, so they cannot make a short page look full: three
    // pinned notes and kPageSize - 1 others mean nothing more to ask for.
    const auto unpinned = std::count_if(m_notes.begin(), m_notes.end(), [](const NoteOut &n) { return !n.pinned; });
    m_more = unpinned >= kPageSize;
}

void NoteCategoryAssignments::nextPage(const std::vector<NoteOut> &page)
{
    std::set<QString> loaded;
    for (const auto &n : m_notes)
        loaded.insert(n.id);
    // A note that comes again is skipped and the loaded copy stays. This also covers two requests
    // sent with the same cursor before the first answer arrives.
    for (const auto &n : page)
        if (loaded.insert(n.id).second)
            m_notes.push_back(n);
    // Judged by what the service sent, repeats included, since a full page suggests more even if
    // few of its notes were new.
    m_more = page.size() >= size_t(kPageSize);
}

std::optional<ServerClient::NoteCursor> NoteCategoryAssignments::cursor() const
{
    const NoteOut *oldest = nullptr;
    for (const auto &n : m_notes) {
        // The next page starts from the oldest unpinned note; a pinned note's age is not used as
        // the place to go on from, and a note without a stamp offers none.
        if (n.pinned || n.updatedAtRaw.isEmpty())
            continue;
        // Stamps are compared as text, which gives time order as long as they share one format. On
        // equal stamps the smaller id wins: of "b7" and "a2", the cursor names "a2".
        if (!oldest || n.updatedAtRaw < oldest->updatedAtRaw || (n.updatedAtRaw == oldest->updatedAtRaw && n.id < oldest->id))
            oldest = &n;
    }
    if (!oldest)
        return std::nullopt;
    return ServerClient::NoteCursor{oldest->updatedAtRaw, oldest->id};
}

bool NoteCategoryAssignments::isMember(const NoteOut &note) const
{
    // Membership as the note was loaded, without the user's pending tick.
    return std::find(note.categoryIds.begin(), note.categoryIds.end(), m_category.id) != note.categoryIds.end();
}

bool NoteCategoryAssignments::isIncluded(const NoteOut &note) const
{
    // A pending tick outweighs the loaded membership, so rebuilt rows show what the user chose
    // before a search or a load.
    const auto it = m_pending.find(note.id);
    return it != m_pending.end() ? it->second : isMember(note);
}

std::vector<NoteOut> NoteCategoryAssignments::listedNotes() const
{
    std::vector<NoteOut> out;
    for (const auto &n : m_notes)
        if (!n.locked && (query.isEmpty() || n.displayTitle().contains(query, Qt::CaseInsensitive)))
            out.push_back(n);
    return out;
}

std::vector<std::pair<QString, bool>> NoteCategoryAssignments::changes() const
{
    std::vector<std::pair<QString, bool>> out;
    // A choice that has returned to the loaded state is no change: unticking a member and ticking
    // it again leaves pending true beside membership true, and nothing is sent. Choices for notes
    // no longer loaded are passed over as well.
    for (const auto &n : m_notes)
        if (const auto it = m_pending.find(n.id); it != m_pending.end() && it->second != isMember(n))
            out.emplace_back(n.id, it->second);
    return out;
}

bool NoteCategoryAssignments::hasChanges() const { return !changes().empty(); }

qint64 NoteCategoryAssignments::selectedCount() const
{
    // Starts from the category's own count, which can include notes not loaded here, and moves by
    // one for each real change. With a count of 12, ticking two outsiders and unticking one member
    // gives 12 + 2 - 1 = 13.
    qint64 count = m_category.noteCount;
    for (const auto &[id, included] : m_pending) {
        const auto it = std::find_if(m_notes.begin(), m_notes.end(), [&, id = id](const NoteOut &n) { return n.id == id; });
        // A choice made on a cached note that the service's first page did not bring back is left
        // out, as it is in changes().
        if (it == m_notes.end())
            continue;
        if (included && !isMember(*it))
            ++count;
        else if (!included && isMember(*it))
            --count;
    }
    return count;
}

// --- the sheet ---

namespace {

constexpr int kAssignRowMinHeight = 44;
constexpr int kAssignRowInset = 8;
constexpr int kAssignRowSpacing = 4;

// Out of sight at once, freed later: a row's own click may still be on the stack.
void discard(QWidget *widget)
{
    widget->hide();
    // Losing its parent takes the widget out of the rows layout right away, so positions counted
    // from the new rows stay right before the deletion happens.
    widget->setParent(nullptr);
    widget->deleteLater();
}

} // namespace

NoteCategoryAssignSheet::NoteCategoryAssignSheet(NoteCategoryOut category, Actions actions, QWidget *parent,
                                                 NotificationCenter &center)
    : AppDialogSheet(new QWidget, parent)
    , m_state(std::move(category))
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("ostrel.notes.assignSheet"));
    setWindowTitle(Strings::Categories::addExistingNotes());
    Environment::set(this, Environment::appColorIdentity, int(AppColorIdentity::notes));
    setFixedWidth(420);
    auto *layout = new QVBoxLayout(content());
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    auto *title = new QLabel(Strings::Categories::addExistingNotes(), this);
    title->setObjectName(QStringLiteral("ostrel.notes.assignSheet.title"));
    title->setFont(Typography::font(15, QFont::DemiBold));
    auto *name = new QLabel(m_state.category().name, this);
    name->setObjectName(QStringLiteral("ostrel.notes.assignSheet.category"));
    name->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)));
    followContrastForeground(name);
    auto *head = new QVBoxLayout;
    head->setSpacing(4);
    head->addWidget(title);
    head->addWidget(name);
    layout->addLayout(head);

    // Return in the field reaches the sheet's own Return (below), which applies once.
    m_search = new AppSearchField(Strings::Notes::searchNotes(), QStringLiteral("ostrel.search.input"), Typography::font(13), {}, this);
    layout->addWidget(m_search);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("ostrel.notes.assignSheet.notes"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);   // the rows are the stops
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rowsHost = new QWidget(m_scroll);
    m_rowsHost->setObjectName(QStringLiteral("ostrel.notes.assignSheet.rows"));
    // Read as a list named as the sheet's heading.
    m_rowsHost->setAccessibleName(Strings::Categories::addExistingNotes());
    DesignAccessibility::setRole(m_rowsHost, QAccessible::List);
    m_rowsLayout = new QVBoxLayout(m_rowsHost);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(kAssignRowSpacing);
    // The stretch stays the last item and holds a short list at the top; rows and "Load more" are
    // inserted before it.
    m_rowsLayout->addStretch(1);
    m_scroll->setWidget(m_rowsHost);
    // The sheet's own background shows through the list.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_rowsHost->setAutoFillBackground(false);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Within two rows of the end, 2 * (44 + 4) = 96 pixels, the next batch is made, before the
        // user reaches the bottom.
        if (value >= m_scroll->verticalScrollBar()->maximum() - 2 * (kAssignRowMinHeight + kAssignRowSpacing))
            buildMoreRows();
    });
    layout->addWidget(m_scroll);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("ostrel.notes.assignSheet.error"));
    m_error->setWordWrap(true);
    m_error->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
    // The appearance's red made legible on the sheet, also after a switch.
    followReadableTextColor(m_error, SystemColor::red);
    layout->addWidget(m_error);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);

    auto *footer = new QHBoxLayout;
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("ostrel.notes.assignSheet.count"));
    m_count->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
    followContrastForeground(m_count);
    footer->addWidget(m_count);
    footer->addStretch();
    // The dialog buttons of the house; Return and Escape are the sheet's own (keyPressEvent, QDialog).
    auto *cancel = new DialogActionButton(Strings::Common::cancel(), ButtonRole::cancel, this);
    cancel->setObjectName(QStringLiteral("ostrel.notes.assignSheet.cancel"));
    m_apply = new DialogActionButton(Strings::App::apply(), ButtonRole::none, this);
    m_apply->setObjectName(QStringLiteral("ostrel.notes.assignSheet.apply"));
    m_apply->setPrimary(true);
    m_apply->setDefaultAction(false);
    footer->addWidget(cancel);
    footer->addWidget(m_apply);
    layout->addLayout(footer);

    connect(m_search, &AppSearchField::textChanged, this, [this](const QString &text) {
        // Pending ticks are kept by note id, so a note hidden by the search keeps its choice and
        // still counts in the footer and on Apply.
        m_state.query = text;
        render();
    });
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_apply, &QAbstractButton::clicked, this, &NoteCategoryAssignSheet::applyChoices);
    // Another account's notes are not this sheet's business: close without changing anything.
    m_authObserver = ScopedObserver(center, QStringLiteral("ostrel.authChanged"), [this](const Notification &) { reject(); });
    m_search->focusInput();
    // Comes last because it touches the list, the error label, the count and the Apply button, all
    // of which must exist by now.
    render();
}

NoteCategoryAssignSheet::Actions NoteCategoryAssignSheet::notesPageActions(NotesPageModel &model, const NotesBackend &backend,
                                                                           const NoteCategoryOut &category)
{
    Actions actions;
    actions.listNotes = backend.listNotes;
    // The cached first page of all notes, which the service's first page replaces.
    actions.cachedNotes = [cache = backend.cache] {
        return cache ? cache->readList<NoteOut>(ReadCache::Kind::notes, QStringLiteral("all")).value_or(std::vector<NoteOut>{})
                     : std::vector<NoteOut>{};
    };
    // The category is copied into the callback, so the caller's reference need not outlive this
    // call.
    actions.categorize = [store = backend.categoryStore, category](const QString &noteID, bool included) {
        if (store)
            store->categorize(noteID, category, included);
    };
    // The model is held by reference and must live as long as this callback can be called.
    actions.changed = [&model] { model.reloadAfterCategoryChange(); };
    actions.account = [] { return OpHub::currentAccountScope(); };
    return actions;
}

QLineEdit *NoteCategoryAssignSheet::search() const
{
    return m_search->input();
}

void NoteCategoryAssignSheet::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(rect(), SystemColors::color(SystemColor::textBackground, Environment::appearance(this)));
    AppDialogSheet::paintEvent(event);
}

bool NoteCategoryAssignSheet::eventFilter(QObject *watched, QEvent *event)
{
    // Tab onto one of the last rows made brings the next batch, so the keyboard never stops short.
    if (event->type() == QEvent::FocusIn) {
        const auto it = std::find(m_rows.begin(), m_rows.end(), watched);
        // True for the last three rows made: with 30 rows, those at index 27, 28 and 29. The event
        // is only observed and still goes to the base class.
        if (it != m_rows.end() && m_rows.end() - it <= 3)
            buildMoreRows();
    }
    return AppDialogSheet::eventFilter(watched, event);
}

void NoteCategoryAssignSheet::clearRows()
{
    for (CheckboxChoiceRow *row : m_rows)
        discard(row);
    m_rows.clear();
    if (m_empty)
        discard(m_empty);
    if (m_loadMore)
        discard(m_loadMore);
    // Cleared because buildMoreRows makes a "Load more" button only while this pointer is null; a
    // stale one would keep it from coming back.
    m_empty = nullptr;
    m_loadMore = nullptr;
}

void NoteCategoryAssignSheet::buildMoreRows()
{
    // Adds at most one batch and stops at the end of the list, so further calls with every row
    // made add no rows.
    const size_t end = std::min(m_listed.size(), m_rows.size() + size_t(kRowBatch));
    const QFont font = Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal));
    while (m_rows.size() < end) {
        // The number of rows made is also the index of the next note. This holds only while
        // m_listed is unchanged, so whoever replaces it must clear the rows first.
        const NoteOut &note = m_listed[m_rows.size()];
        const QString title = note.displayTitle();
        auto *row = new CheckboxChoiceRow(title, kAssignRowMinHeight, kAssignRowInset, m_rowsHost);
        row->setObjectName(QStringLiteral("ostrel.notes.assignSheet.note.") + note.id);
        row->setFont(font);
        row->setMaximumLines(2);
        row->setToolTip(title);
        row->setAccessibleName(title);
        row->setChecked(m_state.isIncluded(note));
        row->installEventFilter(this);
        // The id is captured by value because the next render replaces m_listed. Only the footer
        // is redrawn: a full render would discard the row being clicked.
        connect(row, &QAbstractButton::clicked, this, [this, id = note.id](bool checked) {
            m_state.choose(id, checked);
            renderFooter();
        });
        m_rowsLayout->insertWidget(int(m_rows.size()), row);
        row->show();
        // Made after the footer's buttons, a row would follow them in the Tab order.
        QWidget::setTabOrder(m_rows.empty() ? static_cast<QWidget *>(m_search->input()) : m_rows.back(), row);
        m_rows.push_back(row);
    }
    // Offered only below the last listed row. Scrolling and focus can call this again, and the
    // null check keeps them from adding a second button.
    if (m_rows.size() == m_listed.size() && m_state.more() && !m_loadMore) {
        m_loadMore = new QPushButton(Strings::Common::loadMore(), m_rowsHost);
        m_loadMore->setObjectName(QStringLiteral("ostrel.notes.assignSheet.loadMore"));
        m_loadMore->setAutoDefault(false);   // Return stays Apply's
        // The returned task is not kept; a QCoro task runs on without its handle, so loadNextPage
        // itself watches for the sheet being gone.
        connect(m_loadMore, &QPushButton::clicked, this, [this] { loadNextPage(); });
        m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, m_loadMore, 0, Qt::AlignHCenter);
        m_loadMore->show();
        QWidget::setTabOrder(m_rows.empty() ? static_cast<QWidget *>(m_search->input()) : m_rows.back(), m_loadMore);
    }
}

void NoteCategoryAssignSheet::render()
{
    m_listed = m_state.listedNotes();
    // Must come before buildMoreRows, which goes on from the number of rows that already exist.
    clearRows();
    // The empty text and "Load more" follow the rows inside the list's fixed height.
    if (m_listed.empty()) {
        m_empty = new QLabel(m_state.query.isEmpty() ? Strings::Notes::noNotesYet() : Strings::Notes::noNotesMatch(), m_rowsHost);
        m_empty->setObjectName(QStringLiteral("ostrel.notes.assignSheet.empty"));
        m_empty->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)));
        m_empty->setMinimumHeight(64);
        m_empty->setContentsMargins(8, 0, 8, 0);
        m_empty->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        m_empty->setWordWrap(true);
        followContrastForeground(m_empty);
        m_rowsLayout->insertWidget(0, m_empty);
        m_empty->show();
    }
    buildMoreRows();
    // Estimates 48 pixels a note (the row's 44 and a gap of 4) and 40 for "Load more", then keeps
    // the result between 88 and 264. Three notes with more to load give 144 + 40 = 184; six notes
    // give 288, cut to 264, and the rest scrolls.
    const int height = int(m_listed.size()) * 48 + (m_state.more() ? 40 : 0);
    m_scroll->setFixedHeight(std::clamp(height, 88, 264));
    m_error->setVisible(!m_error->text().isEmpty());
    renderFooter();
}

void NoteCategoryAssignSheet::renderFooter()
{
    m_count->setText(QString::number(m_state.selectedCount()) + QStringLiteral(" selected"));
    // Follows the real differences, so taking back the last change turns Apply off again.
    m_apply->setEnabled(m_state.hasChanges());
}

QCoro::Task<> NoteCategoryAssignSheet::loadFirstPage()
{
    QPointer<NoteCategoryAssignSheet> self(this);
    // Preview notes stand in for cache and service, and no account is noted.
    if (m_actions.previewNotes) {
        m_state.setNotes(*m_actions.previewNotes);
        render();
        co_return;
    }
    // Noted before any notes are shown, so applyChoices can tell whether the choices were made
    // under the account that is signed in then.
    m_owner = m_actions.account ? m_actions.account() : std::nullopt;
    if (m_actions.cachedNotes)
        m_state.setNotes(m_actions.cachedNotes());
    // Draws the cached notes now, so the list can be used while the service answers.
    render();
    if (!m_actions.listNotes)
        co_return;
    try {
        auto page = co_await m_actions.listNotes(NotesListQuery{});
        // The sheet may be closed and freed during the wait, so this test must come before any
        // member is touched.
        if (!self)
            co_return;
        // Replaces the cached notes but not the pending ticks, so choices made during the wait
        // carry over to the notes that are in both.
        m_state.firstPage(std::move(page));
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        // On failure the cached notes stay in place, with the message below the list.
        m_error->setText(FriendlyError::messageFromText(FriendlyError::localizedDescription(e)));
    }
    render();
}

QCoro::Task<> NoteCategoryAssignSheet::loadNextPage()
{
    QPointer<NoteCategoryAssignSheet> self(this);
    const auto cursor = m_state.cursor();
    // Without an unpinned, stamped note there is no place to go on from, and nothing is asked.
    if (!cursor || !m_actions.listNotes || m_actions.previewNotes)
        co_return;
    NotesListQuery query;
    query.before = *cursor;
    try {
        const auto page = co_await m_actions.listNotes(query);
        if (!self)
            co_return;
        m_state.nextPage(page);
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        m_error->setText(FriendlyError::messageFromText(FriendlyError::localizedDescription(e)));
    }
    // Also reached after a failure: the loaded notes and more() are unchanged then, so a new "Load
    // more" button appears and the page can be asked for again.
    render();
}

void NoteCategoryAssignSheet::keyPressEvent(QKeyEvent *event)
{
    // Return is Apply's shortcut from anywhere in the sheet; while Apply is off it does nothing.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        if (m_apply->isEnabled())
            applyChoices();
        // Taken even while Apply is off, so the base dialog's own handling of Return is not
        // reached.
        event->accept();
        return;
    }
    AppDialogSheet::keyPressEvent(event);
}

void NoteCategoryAssignSheet::applyChoices()
{
    if (!m_state.hasChanges())
        return;
    // In a preview no category is written; the sheet only reports the change and closes.
    if (m_actions.previewNotes) {
        if (m_actions.changed)
            m_actions.changed();
        accept();
        return;
    }
    const auto now = m_actions.account ? m_actions.account() : std::nullopt;
    // If the account differs from the one noted at loading, no choice is written and no change
    // reported, yet the sheet still closes.
    if (now == m_owner) {
        for (const auto &[id, included] : m_state.changes())
            if (m_actions.categorize)
                m_actions.categorize(id, included);
        // Reported once after the loop, so several changed notes cause one notification instead of
        // one each.
        if (m_actions.changed)
            m_actions.changed();
    }
    accept();
}

} // namespace ostrel

#include "moc_NoteCategoryAssignSheet.cpp"
