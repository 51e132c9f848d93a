#include "Ostrel/Notes/NotesListColumn.h"
#include "Ostrel/Notes/NoteCategoryEmptyState.h"

#include "Ostrel/Shell/WindowRegions.h"

#include "Ostrel/Design/AccessiblePopover.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/FocusGuardedList.h"
#include "Ostrel/Notes/NoteRowsAccessibility.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/ListCardDelegate.h"
#include "Ostrel/Design/RowTitle.h"
#include "Ostrel/Design/ListItemFlags.h"
#include "Ostrel/Design/ListNavigation.h"
#include "Ostrel/Design/ListSelection.h"
#include "Ostrel/Design/QuietControls.h"

#include "Ostrel/Notes/NotePermanentDeletion.h"
#include "Ostrel/Notes/NoteSelectionPane.h"
#include "Ostrel/Notes/NotesPageModel.h"
#include "Ostrel/Design/QuietStateView.h"
#include "Ostrel/Design/SessionScroll.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Shell/SearchFields.h"
#include "Ostrel/Shell/ScopeSummary.h"
#include "Ostrel/Shell/SortCommands.h"
#include "OstrelKit/Navigation/ListSorts.h"
#include "OstrelKit/Notes/NoteFilters.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Shell/SidebarControls.h"
#include "Ostrel/Shell/SidebarFooter.h"

#include <QtCore/QMimeData>
#include <QtCore/QSignalBlocker>
#include <QtCore/QTimer>
#include <QtCore/QLineF>
#include <QtGui/QCursor>
#include <QtGui/QDrag>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>
#include <QtGui/QActionGroup>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QFrame>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace ostrel {

namespace {

constexpr int kNoteIDRole = Qt::UserRole + 1;
constexpr int kDraggableRole = Qt::UserRole + 2;

// The rows; dragging a row carries a reference to its note (dropped on a category in the
// sidebar): that type alone, no text or link another program could take.
class NoteRowsWidget : public FocusGuardedList<QListWidget> {
public:
    using FocusGuardedList::FocusGuardedList;
    std::function<bool(const QString &)> typingTarget;
    // The pointer is over the rows or they have the keys.
    std::function<void(bool)> inUseChanged;
    // A long sideways swipe over a note's row, and the action it runs (shown while it is followed).
    std::function<void(const QString &noteID)> swiped;
    std::function<NoteRowSwipe()> swipeAction;
    // A note's row clicked, with Shift and Ctrl as held.
    std::function<void(const QString &noteID, Qt::KeyboardModifiers)> clickedNote;
    // A key with Shift or Ctrl is being handled by the item view.
    bool extendingKey = false;
    // The row a swipe is following and how far; none once it ran or paused.
    std::optional<std::pair<QString, int>> swipeShown() const
    {
        if (m_swipeNoteID.isEmpty() || m_swiped == 0)
            return std::nullopt;
        return std::pair{m_swipeNoteID, m_swiped};
    }
    // How far a touchpad's sideways scroll goes over one row before its action runs.
    static constexpr int kSwipeDistance = 240;

protected:
    // Touchpad swipes arrive as horizontal wheel events; the rows never scroll sideways.
    void wheelEvent(QWheelEvent *event) override
    {
        const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() : event->pixelDelta();
        if (std::abs(delta.x()) <= std::abs(delta.y())) {
            QListWidget::wheelEvent(event);
            return;
        }
        event->accept();
        // (Delivered from the viewport, in its coordinates.)
        const QModelIndex index = indexAt(event->position().toPoint());
        const QString id = index.isValid() ? index.data(kNoteIDRole).toString() : QString();
        if (id != m_swipeNoteID) {
            m_swipeNoteID = id;
            m_swiped = 0;
        }
        m_swiped += delta.x();
        // A swipe that pauses slides back.
        if (!m_swipePause) {
            m_swipePause = new QTimer(this);
            m_swipePause->setSingleShot(true);
            m_swipePause->setInterval(400);
            connect(m_swipePause, &QTimer::timeout, this, [this] {
                m_swiped = 0;
                m_swipeNoteID.clear();
                viewport()->update();
            });
        }
        m_swipePause->start();
        viewport()->update();
        // Once per swipe, either way (the direction follows the touchpad's scrolling setting).
        if (!id.isEmpty() && std::abs(m_swiped) >= kSwipeDistance) {
            m_swiped = 0;
            m_swipeNoteID.clear();
            m_swipePause->stop();
            if (swiped)
                QTimer::singleShot(0, this, [this, id] {
                    if (swiped)
                        swiped(id);
                });
        }
    }

    // The action under a followed swipe: its tinted button grows from the row's trailing edge.
    void paintEvent(QPaintEvent *event) override
    {
        QListWidget::paintEvent(event);
        const auto shown = swipeShown();
        if (!shown || !swipeAction)
            return;
        QListWidgetItem *row = nullptr;
        for (int i = 0; i < count() && !row; ++i)
            if (item(i)->data(kNoteIDRole).toString() == shown->first)
                row = item(i);
        if (!row)
            return;
        const NoteRowSwipe action = swipeAction();
        const QRect rect = visualItemRect(row);
        const int width = std::min(rect.width(), std::abs(shown->second) * rect.width() / (2 * kSwipeDistance) + 1);
        const QRect band(rect.right() - width + 1, rect.top(), width, rect.height());
        const Appearance appearance = Environment::appearance(this);
        const QColor tint = action.tint == NoteRowSwipe::Tint::accent ? AppPrimaryColor::shared().pairColor().resolve(appearance)
                                                                      : SystemColors::color(SystemColor::orange, appearance);
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(band, tint);
        painter.setClipRect(band);
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setWeight(QFont::Medium);
        painter.setFont(font);
        const int iconSize = 16;
        const QRect iconRect(band.center().x() - iconSize / 2, band.center().y() - iconSize, iconSize, iconSize);
        Icons::symbolIcon(action.symbol, QColor(Qt::white)).paint(&painter, iconRect);
        painter.drawText(QRect(band.left(), iconRect.bottom() + 2, band.width(), 18), Qt::AlignHCenter | Qt::AlignTop, action.title);
    }
    void enterEvent(QEnterEvent *event) override
    {
        m_pointerInside = true;
        reportUse();
        QListWidget::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        m_pointerInside = false;
        reportUse();
        QListWidget::leaveEvent(event);
    }
    void focusInEvent(QFocusEvent *event) override
    {
        FocusGuardedList::focusInEvent(event);
        reportUse();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QListWidget::focusOutEvent(event);
        reportUse();
    }
    void reportUse()
    {
        if (inUseChanged)
            inUseChanged(m_pointerInside || hasFocus());
    }
    // The rows take the keys on a press, yet a person who chose a note and types means to write
    // in it: printable text goes to the typing target; every other key stays the list's.
    void keyPressEvent(QKeyEvent *event) override
    {
        const QString text = event->text();
        const bool typed = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); })
            && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (typed && typingTarget && typingTarget(text)) {
            event->accept();
            return;
        }
        // Shift and Ctrl keys extend or toggle the multi-selection; other keys move the open note.
        extendingKey = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
        QListWidget::keyPressEvent(event);
        extendingKey = false;
    }
    // A plain press only arms: released, it chooses the row; moved 12 points first, it drags the
    // note and chooses nothing (choosing would open the note, and its loading would clear what
    // the drop reports). A Shift or Ctrl press extends or toggles the multi-selection at once.
    // The page's click decides, never the item view's own selection: its Ctrl-click down to one
    // row would open that note, and its right press would pick a row outside the selection.
    void mousePressEvent(QMouseEvent *event) override
    {
        const QModelIndex index = indexAt(event->position().toPoint());
        const QString id = index.isValid() ? index.data(kNoteIDRole).toString() : QString();
        m_down.reset();
        m_eatingPress = false;
        if (event->button() == Qt::LeftButton && !id.isEmpty()) {
            setFocus(Qt::MouseFocusReason);
            event->accept();
            const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
            if (mods == Qt::NoModifier) {
                m_down = event->position();
                m_downNoteID = id;
                return;
            }
            m_eatingPress = true;
            if (clickedNote)
                clickedNote(id, mods);
            return;
        }
        if (event->button() == Qt::RightButton && !id.isEmpty()) {
            setFocus(Qt::MouseFocusReason);
            event->accept();
            m_eatingPress = true;
            return;
        }
        QListWidget::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (m_eatingPress) {
            event->accept();
            return;
        }
        if (!m_down) {
            QListWidget::mouseMoveEvent(event);
            return;
        }
        if ((event->buttons() & Qt::LeftButton) && QLineF(*m_down, event->position()).length() >= 12) {
            m_down.reset();
            if (QListWidgetItem *item = pressedItem())
                beginDrag(item);
        }
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (m_eatingPress) {
            m_eatingPress = false;
            event->accept();
            return;
        }
        if (!m_down) {
            QListWidget::mouseReleaseEvent(event);
            return;
        }
        m_down.reset();
        if (QListWidgetItem *item = pressedItem()) {
            const QModelIndex index = indexFromItem(item);
            if (clickedNote)
                clickedNote(item->data(kNoteIDRole).toString(), Qt::NoModifier);
            Q_EMIT clicked(index);
        }
        event->accept();
    }
    void beginDrag(QListWidgetItem *item)
    {
        QMimeData *data = item ? mimeData({item}) : nullptr;
        if (!data)
            return;
        auto *drag = new QDrag(this);
        drag->setMimeData(data);
        const QRect rect = visualItemRect(item);
        // The house's drag card of the note's title at the row's size, not a picture of the row.
        drag->setPixmap(QPixmap::fromImage(renderAppearanceImage(item->data(ListCardDelegate::titleRole).toString(),
                                                                 Environment::appearance(this), rect.width(), rect.height())));
        drag->setHotSpot(viewport()->mapFromGlobal(QCursor::pos()) - rect.topLeft());
        drag->exec(Qt::CopyAction);
    }

    QStringList mimeTypes() const override { return {QString::fromLatin1(NoteListRules::kNoteReferenceMimeType)}; }
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override
    {
        const QListWidgetItem *item = items.size() == 1 ? items.first()
            : currentItem() && items.contains(currentItem()) ? currentItem() : items.value(0);
        const QString id = item ? item->data(kNoteIDRole).toString() : QString();
        // Archived, deleted and locked notes are not filed by dragging.
        if (id.isEmpty() || !item->data(kDraggableRole).toBool())
            return nullptr;
        auto *data = new QMimeData;
        data->setData(QString::fromLatin1(NoteListRules::kNoteReferenceMimeType), NoteListRules::encodedNoteReference(id));
        return data;
    }

private:
    // Rows are refilled in place when the list reloads, so the press keeps its note, not its row:
    // a re-sort between the press and the pull must not hand over another note.
    QListWidgetItem *pressedItem() const
    {
        if (m_downNoteID.isEmpty())
            return nullptr;
        for (int i = 0; i < count(); ++i)
            if (item(i)->data(kNoteIDRole).toString() == m_downNoteID)
                return item(i);
        return nullptr;
    }

    std::optional<QPointF> m_down;
    // A press the page handled: its moves and release are not the item view's.
    bool m_eatingPress = false;
    bool m_pointerInside = false;
    QString m_downNoteID;
    QString m_swipeNoteID;
    int m_swiped = 0;
    QTimer *m_swipePause = nullptr;
};

// The marks are words: the program's fonts carry no pictographs.
QString rowText(const NoteListRules::NoteRowCardContent &card, bool readable)
{
    QStringList marks;
    if (card.attachmentMark)
        marks << QStringLiteral("attachment");
    if (card.lockOpen)
        marks << (*card.lockOpen ? QStringLiteral("unlocked") : QStringLiteral("locked"));
    if (card.backlinks > 0)
        marks << QStringLiteral("\u21A9 %1").arg(card.backlinks);
    QString text = card.title;
    if (!marks.isEmpty())
        text += QStringLiteral("  \u00B7 ") + marks.join(QStringLiteral(" \u00B7 "));
    if (card.preview)
        text += QLatin1Char('\n') + (readable ? card.preview->left(140) : Strings::Notes::hiddenWhileLocked());
    text += QLatin1Char('\n') + (card.pinMark ? QStringLiteral("Pinned \u00B7 ") : QString()) + card.dateText;
    return text;
}

} // namespace

std::optional<NotesListEmptyState> NotesListColumn::emptyState(const NotesPageModel &model)
{
    namespace S = Strings::App;
    using A = NotesListEmptyState::Action;
    using K = NoteScope::Kind;
    if (!model.pinnedNotes().empty() || !model.unpinnedNotes().empty())
        return std::nullopt;
    const K place = model.scope().kind;
    const NoteFilter &filter = model.filter();
    const bool filtered = !filter.tags.empty() || filter.date != NoteDateWindow::any;
    if (model.loadError())
        return NotesListEmptyState{S::couldntLoadYourNotes(), QStringLiteral("wifi.exclamationmark"), false, A::retry};
    if (model.listLoading())
        return NotesListEmptyState{S::loadingNotes(), QStringLiteral("doc.text"), true, A::none};
    if (!model.searchText().isEmpty())
        return NotesListEmptyState{S::noMatchingNotes(), QStringLiteral("magnifyingglass"), false, A::clearSearch};
    if (model.smartScope() == SmartScope::pinned)
        return NotesListEmptyState{S::noPinnedNotes(), QStringLiteral("pin"), false, A::none};
    if (model.smartScope() == SmartScope::today)
        return NotesListEmptyState{S::noNotesUpdatedToday(), QStringLiteral("sun.max"), false, A::none};
    if (place == K::untagged && filter.date == NoteDateWindow::any)
        return NotesListEmptyState{S::everyNoteHasATag(), QStringLiteral("tag.slash"), false, A::none};
    if (filtered && (place == K::active || place == K::archived || place == K::deleted))
        return NotesListEmptyState{S::noNotesMatchTheseFilters(), QStringLiteral("line.3.horizontal.decrease"), false, A::clearFilters};
    if (filtered)
        return NotesListEmptyState{S::noNotesMatchThisView(), QStringLiteral("line.3.horizontal.decrease"), false, A::clearFilters};
    if (model.hasVisibleNotes())
        return std::nullopt;
    if (model.pageCategories().activeCategory())
        return NotesListEmptyState{{Strings::Categories::noNotesHereYet(), S::startANoteInThis()}, QString(), false, A::createInCategory};
    if (place == K::deleted)
        return NotesListEmptyState{S::noRecentlyDeletedNotes(), QStringLiteral("trash"), false, A::none};
    if (place == K::archived)
        return NotesListEmptyState{S::noArchivedNotes(), QStringLiteral("archivebox"), false, A::none};
    return NotesListEmptyState{S::noNotesYet(), QStringLiteral("note.text"), false, A::none};
}

void NotesListColumn::runEmptyAction()
{
    using A = NotesListEmptyState::Action;
    if (!m_emptyAction)
        return;
    switch (*m_emptyAction) {
    case A::none: return;
    case A::retry: m_model.loadNotes(); return;
    case A::clearSearch:
        m_search->clear();
        m_model.setSearchText(QString());
        return;
    case A::clearFilters:
        // Every filter, the smart list and the search go; all notes show again.
        m_search->clear();
        m_model.listFilter().clearFilter();
        m_model.setSearchText(QString());
        m_model.showPlace({NoteScope::Kind::active, {}}, SmartScope::all);
        return;
    case A::createInCategory:
        // The category's own note: a fresh one, never a reused blank.
        if (!m_model.creatingNote())
            m_model.requestNewNote(false);
        m_categoryEmpty->setCreating(m_model.creatingNote());
        return;
    }
}

void NotesListColumn::backToNotes()
{
    m_model.setSelection(std::nullopt);
    m_search->clear();
    m_model.setSearchText(QString());
    m_model.showPlace({NoteScope::Kind::active, {}}, SmartScope::all);
}

NotesListColumn::NotesListColumn(NotesPageModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("ostrel.notes.list"));
    WindowRegions::mark(this, WindowRegions::Region::list);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The collection's header: its title and, at its trailing end, the view options, the filter
    // and the new-note button, 8 apart.
    m_header = new AppSidebarHeader(QString(), SidebarHeaderRole::collection, false, nullptr, Strings::Notes::backToNotes(),
                                    HeaderActionStyle::subtleSolid, this);
    m_header->setObjectName(QStringLiteral("ostrel.notes.listHeader"));
    m_header->titleLabel()->setObjectName(QStringLiteral("ostrel.notes.listTitle"));
    outer->addWidget(m_header);
    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(8, 0, 8, 8);
    layout->setSpacing(6);
    outer->addLayout(layout, 1);

    auto *controls = new QWidget(m_header);
    controls->setObjectName(QStringLiteral("ostrel.notes.listHeader.controls"));
    auto *header = new QHBoxLayout(controls);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    m_newNote = new DetailActionButton(QStringLiteral("square.and.pencil"), Strings::App::createANewNoteCtrl(), controls);
    m_newNote->setObjectName(QStringLiteral("ostrel.notes.new"));
    m_newNote->setStyle(HeaderActionStyle::appPrimary);
    m_newNote->setIconPointSize(13.5);
    m_newNote->setTitleInset(9);
    m_newNote->setAccessibleName(Strings::Notes::newNote());
    m_options = new DetailCommandMenu(QStringLiteral("slider.horizontal.3"), Strings::App::viewOptions(), controls);
    m_options->setObjectName(QStringLiteral("ostrel.notes.options"));
    m_options->setStyle(HeaderActionStyle::subtleSolid);
    m_options->setAccessibleName(Strings::App::viewOptions());
    m_filter = new DetailActionButton(QStringLiteral("line.3.horizontal.decrease"), Strings::App::filterNotes(), controls);
    m_filter->setObjectName(QStringLiteral("ostrel.notes.filter"));
    m_filter->setStyle(HeaderActionStyle::subtleSolid);
    m_filter->setIconPointSize(13.5);
    m_filter->setTitleInset(9);
    m_filter->setAccessibleName(Strings::App::filterNotes());
    // A button that opens the filter, not a check box: its tone shows whether a filter is on.
    connect(m_filter, &QAbstractButton::clicked, this, [this] { showFilterPicker(); });
    header->addWidget(m_options);
    header->addWidget(m_filter);
    header->addWidget(m_newNote);
    m_header->addTrailing(controls);

    // The design's rounded field, as every other search of the window.
    auto *search = new AppSearchField(Strings::Notes::searchNotes(), QStringLiteral("ostrel.notes.search"), Typography::font(13), {}, this);
    m_search = search->input();
    layout->addWidget(search);

    m_tokens = new QWidget(this);
    m_tokens->setObjectName(QStringLiteral("ostrel.notes.filterTokens"));
    auto *tokenRow = new QHBoxLayout(m_tokens);
    tokenRow->setContentsMargins(0, 0, 0, 0);
    tokenRow->setSpacing(4);
    layout->addWidget(m_tokens);

    m_stack = new QStackedWidget(this);
    auto *rows = new NoteRowsWidget(m_stack);
    rows->inUseChanged = [this](bool inUse) { m_model.editingOrder().setListInUse(inUse); };
    rows->swiped = [this](const QString &noteID) { m_model.noteCommands().runRowSwipe(noteID); };
    rows->swipeAction = [this] { return m_model.noteCommands().rowSwipeAction(); };
    // The swipe is the pointer's: assistive technology gets the same action on each note's row.
    NoteRowsAccessibility::attach(
        rows,
        [this](const QListWidgetItem *item) {
            return item->data(kNoteIDRole).toString().isEmpty() ? QString() : m_model.noteCommands().rowSwipeAction().title;
        },
        [this](QListWidgetItem *item) {
            if (const QString id = item->data(kNoteIDRole).toString(); !id.isEmpty())
                m_model.noteCommands().runRowSwipe(id);
        });
    rows->clickedNote = [this](const QString &noteID, Qt::KeyboardModifiers modifiers) { clickNote(noteID, modifiers); };
    m_list = rows;
    m_list->setObjectName(QStringLiteral("ostrel.notes.rows"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setDragEnabled(true);
    m_list->setDragDropMode(QAbstractItemView::DragOnly);
    // The rows draw themselves as cards, as wide as the list: no frame, gaps or sideways scrolling.
    m_list->setItemDelegate(new ListCardDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setMouseTracking(true);
    m_list->setSpacing(0);
    m_list->setUniformItemSizes(false);
    m_empty = new QuietStateView({}, QStringLiteral("note.text"), QuietStateView::Placement::compact, false, m_stack);
    m_retry = new QuietActionButton(Strings::Common::tryAgain(), std::nullopt, ActionTone::neutral, m_empty);
    m_retry->setObjectName(QStringLiteral("ostrel.notes.retry"));
    // Named by its title as it changes ("Try again", "Clear search"...), not by the first one.
    m_retry->setAccessibleName(QString());
    m_empty->addAction(m_retry);
    m_categoryEmpty = new NoteCategoryEmptyState(m_stack);
    connect(m_categoryEmpty, &NoteCategoryEmptyState::createRequested, this, &NotesListColumn::runEmptyAction);
    // The rows' page: an empty state stands over the list's top while the list holds "Load more" alone.
    m_rowsPage = new QWidget(m_stack);
    auto *rowsPage = new QVBoxLayout(m_rowsPage);
    rowsPage->setContentsMargins(0, 0, 0, 0);
    rowsPage->setSpacing(0);
    rowsPage->addWidget(m_list, 1);
    m_stack->addWidget(m_rowsPage);
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_categoryEmpty);
    layout->addWidget(m_stack, 1);

    m_footer = new QWidget(this);
    m_footer->setObjectName(QStringLiteral("ostrel.notes.footer"));
    auto *footer = new QVBoxLayout(m_footer);
    footer->setContentsMargins(0, 6, 0, 10);
    footer->setSpacing(6);
    m_footerError = new QLabel(m_footer);
    m_footerError->setObjectName(QStringLiteral("ostrel.notes.footer.error"));
    m_footerError->setWordWrap(true);
    m_footerError->setAlignment(Qt::AlignHCenter);
    m_footerError->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
    footer->addWidget(m_footerError);
    m_backToNotes = new SidebarFooterButton(Strings::Notes::backToNotes(), QStringLiteral("chevron.backward"), true, m_footer);
    m_backToNotes->setObjectName(QStringLiteral("ostrel.notes.backToNotes"));
    m_backToNotes->setActive(true);
    footer->addWidget(m_backToNotes);
    layout->addWidget(m_footer);


    // Built as it opens, by a click or a key, so its marks read the choices of that moment.
    m_options->setCommands(viewOptionCommands());
    m_options->setCommandSource([this] { return viewOptionCommands(); });

    connect(m_newNote, &QAbstractButton::clicked, this, [this] {
        // Archived and deleted notes take no new note.
        if (m_model.canCreateNotes())
            m_model.requestNewNote(true);
    });
    m_scrollMarker = new SessionScrollMarker(m_list, SessionScrollMemory::shared());
    auto *debounce = new QTimer(this);
    m_searchDebounce = debounce;
    debounce->setSingleShot(true);
    debounce->setInterval(250);
    // Typing waits for a pause; emptying the field lists the place again at once.
    connect(m_search, &QLineEdit::textChanged, this, [this, debounce](const QString &text) {
        if (!text.trimmed().isEmpty()) {
            debounce->start();
            return;
        }
        debounce->stop();
        m_model.setSearchText(QString());
    });
    connect(debounce, &QTimer::timeout, this, [this] { m_model.setSearchText(m_search->text().trimmed()); });
    connect(m_list, &QListWidget::itemSelectionChanged, this, &NotesListColumn::selectionEdited);
    // A row's menu acts on the multi-selection it belongs to; a row outside it is opened and acted on alone.
    auto *rowMenu = new ListSelectionContextMenu(m_list, kNoteIDRole);
    rowMenu->prepareRow = [this](const QString &id) {
        const bool picked = m_model.selectionActions().engaged() ? m_model.selectionActions().listSelection().contains(id) : m_model.selection() == id;
        if (!picked) {
            m_model.selectionActions().setListSelection({});
            m_model.setSelection(id);
        }
        m_list->setFocus(Qt::OtherFocusReason);
    };
    rowMenu->rowCommands = [this](const QString &id) {
        const bool inSelection = m_model.selectionActions().engaged() && m_model.selectionActions().listSelection().contains(id);
        std::vector<Command> commands =
            noteSelectionActions(m_model.selectionActions().selectionCommands(inSelection ? m_model.selectionActions().listSelection() : QStringList{id}));
        // Deleting for good asks first; the trash's rows are where it starts.
        if (!inSelection && m_model.scope().kind == NoteScope::Kind::deleted && !commands.empty())
            for (const NoteOut &note : m_model.selectionActions().selectedNotes({id})) {
                Command forGood;
                forGood.title = Strings::Notes::deletePermanentlyEllipsis();
                forGood.id = QStringLiteral("deletePermanently");
                forGood.icon = QStringLiteral("trash");
                forGood.action = [this, note] {
                    askToDeleteNotePermanently(note, this, [this, id = note.id] { m_model.noteCommands().deletePermanently(id); });
                };
                commands.push_back(Command::separatorLine());
                commands.push_back(std::move(forGood));
            }
        return commands;
    };
    // Ctrl+A anywhere in the window but a text field selects every listed note; Escape ends that
    // selection and leaves the open note selected.
    m_selectionKeys = new ListSelectionKeys(m_list);
    m_selectionKeys->active = true;
    m_selectionKeys->selectAll = [this] {
        const QStringList ids = rowIDs();
        // Every listed note, one alone included; the open note stays open.
        m_model.selectionActions().setListSelection(ids, ids.isEmpty() ? std::nullopt : std::optional<QString>(ids.front()));
        m_list->setFocus(Qt::ShortcutFocusReason);
        renderSelection();
    };
    m_selectionKeys->clear = [this] {
        if (!m_model.selectionActions().engaged())
            return false;
        m_model.selectionActions().setListSelection({});
        renderSelection();
        return true;
    };
    // Up and Down move the open note through the listed notes alone (headers and "Load more" are
    // no stops); with none open, Down opens the first and Up the last, as every list of the window.
    new ListKeyboardNavigation(
        m_list,
        [this] {
            QVariantList ids;
            for (const QString &id : rowIDs())
                ids << id;
            return ids;
        },
        [this]() -> QVariant { return m_model.selection() ? QVariant(*m_model.selection()) : QVariant(); },
        [this](const QVariant &id) {
            m_model.selectionActions().setListSelection({});
            m_model.setSelection(id.toString());
        },
        m_list);
    // The rows' "Updated …" texts follow the clock, by the second while one counts seconds.
    m_rowDates = new QTimer(this);
    m_rowDates->setInterval(60000);
    connect(m_rowDates, &QTimer::timeout, this, &NotesListColumn::render);
    m_rowDates->start();
    connect(m_retry, &QAbstractButton::clicked, this, &NotesListColumn::runEmptyAction);
    connect(m_backToNotes, &SidebarFooterButton::clicked, this, &NotesListColumn::backToNotes);
    connect(&m_model, &NotesPageModel::listChanged, this, &NotesListColumn::render);
    connect(&m_model, &NotesPageModel::selectionChanged, this, &NotesListColumn::renderSelection);
    connect(&m_model, &NotesPageModel::detailChanged, this, [this] {
        if (m_model.selectionActions().engaged() || m_list->selectedItems().size() > 1)
            renderSelection();
        // A category's own new note ends, made or failed: its button is no longer busy.
        if (m_emptyAction == NotesListEmptyState::Action::createInCategory)
            m_categoryEmpty->setCreating(m_model.creatingNote());
        presentSelectionError();
    });
    render();
}

void NotesListColumn::setTypingTarget(std::function<bool(const QString &)> target)
{
    static_cast<NoteRowsWidget *>(m_list)->typingTarget = std::move(target);
}

QStringList NotesListColumn::rowIDs() const
{
    QStringList ids;
    for (int i = 0; i < m_list->count(); ++i)
        if (const QString id = m_list->item(i)->data(kNoteIDRole).toString(); !id.isEmpty())
            ids << id;
    return ids;
}

QListWidgetItem *NotesListColumn::rowItem(const QString &noteID) const
{
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->data(kNoteIDRole).toString() == noteID)
            return m_list->item(i);
    return nullptr;
}

void NotesListColumn::render()
{
    m_rendering = true;
    m_header->setTitle(m_model.listTitle());
    // The rows read as the place they show, as the heading says.
    if (m_list->accessibleName() != m_model.listTitle())
        m_list->setAccessibleName(m_model.listTitle());
    const std::vector<NoteOut> pinned = m_model.pinnedNotes();
    const std::vector<NoteOut> rest = m_model.unpinnedNotes();
    m_newNote->setVisible(m_model.canCreateNotes());
    // Rows as shown: a "Pinned" and a "Notes" heading when pinned notes come first (the pinned
    // smart list holds nothing else, so it has none).
    const bool groups = !pinned.empty() && m_model.smartScope() != SmartScope::pinned;
    std::vector<std::pair<const NoteOut *, QString>> shown;
    const QString pinnedHeading = Strings::Notes::pinned();
    if (groups)
        shown.emplace_back(nullptr, pinnedHeading);
    for (const auto &n : pinned)
        shown.emplace_back(&n, QString());
    if (groups && !rest.empty())
        shown.emplace_back(nullptr, Strings::Notes::notesHeading());
    for (const auto &n : rest)
        shown.emplace_back(&n, QString());
    const bool dense = !m_model.listSettings().showPreview();
    const bool pinIndicator = NoteListRules::showsPinIndicator(m_model.place());
    const Date now = Date::now();
    // More pages of the place, never of a search, a tag filter or the archive and the trash.
    const auto kind = m_model.scope().kind;
    const bool loadMore = m_model.canLoadMore() && kind != NoteScope::Kind::archived && kind != NoteScope::Kind::deleted
                          && m_model.searchText().isEmpty() && !NoteListRules::hasActiveTagFilter(m_model.place());
    // Rows are reused in place so a long list does not rebuild its items on every change.
    const int count = int(shown.size());
    // More pages may hold rows of this place even when the loaded ones hold none.
    const int total = count + (loadMore ? 1 : 0);
    while (m_list->count() > total)
        delete m_list->takeItem(m_list->count() - 1);
    std::optional<Date> newest;
    for (const auto &[note, heading] : shown)
        if (note && (!newest || *newest < note->updatedAt))
            newest = note->updatedAt;
    if (const int refresh = NoteListRules::rowDateRefreshMs(newest, now); refresh != m_rowDates->interval())
        m_rowDates->start(refresh);
    for (int i = 0; i < count; ++i) {
        const auto &[note, heading] = shown[std::size_t(i)];
        QListWidgetItem *item = i < m_list->count() ? m_list->item(i) : nullptr;
        if (!item) {
            item = new QListWidgetItem;
            m_list->addItem(item);
        }
        if (m_list->itemWidget(item)) {
            m_list->removeItemWidget(item);
            item->setSizeHint(QSize());
        }
        if (!note) {
            setFlagsIfChanged(item, Qt::NoItemFlags);
            item->setText(heading);
            item->setData(ListCardDelegate::headingRole, heading);
            item->setData(ListCardDelegate::pinRole, heading == pinnedHeading);
            item->setData(kNoteIDRole, QString());
            item->setData(kDraggableRole, false);
            item->setData(Qt::AccessibleTextRole, heading);
            item->setData(Qt::AccessibleDescriptionRole, QString());   // the row may have held a note
            item->setData(DesignAccessibility::headingRowRole, true);
            continue;
        }
        const bool draggable = NoteListRules::isDraggable(m_model.place(), *note);
        setFlagsIfChanged(item, Qt::ItemIsSelectable | Qt::ItemIsEnabled | (draggable ? Qt::ItemIsDragEnabled : Qt::NoItemFlags));
        item->setData(kDraggableRole, draggable);
        const NoteListRules::NoteRowCardContent card = NoteListRules::rowCard(*note, dense, pinIndicator, m_model.locks().isReadable(note->id), now);
        const QString text = rowText(card, m_model.locks().isReadable(note->id));
        if (item->text() != text)
            item->setText(text);
        const bool readable = m_model.locks().isReadable(note->id);
        item->setData(ListCardDelegate::headingRole, QString());
        item->setData(ListCardDelegate::titleRole, card.title);
        item->setData(ListCardDelegate::previewRole, card.preview ? (readable ? *card.preview : Strings::Notes::hiddenWhileLocked()) : QString());
        item->setData(ListCardDelegate::footerRole, card.dateText);
        item->setData(ListCardDelegate::pinRole, card.pinMark);
        item->setData(ListCardDelegate::backlinksRole, card.backlinks);
        item->setData(ListCardDelegate::lockRole, card.lockOpen ? QVariant(*card.lockOpen) : QVariant());
        item->setData(ListCardDelegate::attachmentRole, card.attachmentMark);
        item->setData(ListCardDelegate::denseRole, dense);
        item->setData(kNoteIDRole, note->id);
        // One element for the whole card, read as what it shows; "Pinned" after it.
        QStringList spoken{card.title};
        // The marks beside the title are part of the card a screen reader reads.
        if (card.attachmentMark)
            spoken << Strings::Common::hasAttachments();
        if (card.lockOpen)
            spoken << (*card.lockOpen ? QStringLiteral("unlocked") : QStringLiteral("locked"));
        if (card.backlinks > 0)
            spoken << QStringLiteral("%1 backlinks").arg(card.backlinks);
        if (card.preview)
            spoken << (readable ? card.preview->simplified() : Strings::Notes::hiddenWhileLocked());
        spoken << card.dateText;
        item->setData(Qt::AccessibleTextRole, spoken.join(QStringLiteral(", ")));
        item->setData(Qt::AccessibleDescriptionRole, card.accessibilityValue);
        item->setData(DesignAccessibility::headingRowRole, false);
    }
    if (total > count)
        renderLoadMoreRow(count);
    // Every reset of the place, the place already shown included, empties the search: the field
    // follows (its clearing also drops a search still waiting for its pause).
    if (m_model.placeResets() != m_seenPlaceResets) {
        m_seenPlaceResets = m_model.placeResets();
        if (m_searchDebounce)
            m_searchDebounce->stop();
        m_search->clear();
    }
    const std::optional<NotesListEmptyState> empty = count == 0 ? emptyState(m_model) : std::nullopt;
    if (empty) {
        using A = NotesListEmptyState::Action;
        m_empty->setContent(empty->content);
        m_empty->setSymbol(empty->symbol);
        m_empty->setLoading(empty->loading);
        m_emptyAction = empty->action;
        const QString action = empty->action == A::retry          ? Strings::Common::tryAgain()
                               : empty->action == A::clearSearch  ? Strings::App::clearSearch()
                               : empty->action == A::clearFilters ? Strings::App::clearFilters()
                                                                  : Strings::App::createANote();
        m_retry->setTitle(action);
        m_retry->setVisible(empty->action != A::none);
        m_retry->setBusy(false);
        if (empty->action == A::createInCategory)
            m_categoryEmpty->setCreating(m_model.creatingNote());
        showEmptyState(empty->action == A::createInCategory ? static_cast<QWidget *>(m_categoryEmpty) : m_empty, total > count);
    } else {
        m_emptyAction.reset();
        m_retry->setBusy(false);
        showEmptyState(nullptr, false);
    }
    const bool trashOrArchive = m_model.scope().kind == NoteScope::Kind::archived || m_model.scope().kind == NoteScope::Kind::deleted;
    const bool refreshFailed = m_model.loadError() && !m_model.notes().empty();
    if (refreshFailed) {
        m_footerError->setText(FriendlyError::messageFromText(*m_model.loadError()));
        QPalette palette = m_footerError->palette();
        palette.setColor(QPalette::WindowText,
                         SystemAppearance::readableColor(Environment::appearance(this), DynamicColor::system(SystemColor::red)));
        m_footerError->setPalette(palette);
    }
    m_footerError->setVisible(refreshFailed);
    m_backToNotes->setVisible(trashOrArchive);
    m_footer->setVisible(refreshFailed || trashOrArchive);
    m_scrollMarker->update(SessionScrollContext{m_model.listScrollKey(), m_model.listScrollReady(), true, QPointF(0, 0)});
    renderFilter();
    m_rendering = false;
    renderSelection();
}

void NotesListColumn::showEmptyState(QWidget *empty, bool overRows)
{
    auto *rowsPage = static_cast<QVBoxLayout *>(m_rowsPage->layout());
    for (QWidget *state : {static_cast<QWidget *>(m_empty), static_cast<QWidget *>(m_categoryEmpty)}) {
        const bool above = state == empty && overRows;
        const bool isAbove = state->parentWidget() == m_rowsPage;
        if (above == isAbove)
            continue;
        if (above) {
            m_stack->removeWidget(state);
            rowsPage->insertWidget(0, state, 0);
            state->show();
        } else {
            rowsPage->removeWidget(state);
            m_stack->addWidget(state);
        }
    }
    m_stack->setCurrentWidget(empty && !overRows ? empty : m_rowsPage);
}

void NotesListColumn::renderLoadMoreRow(int index)
{
    QListWidgetItem *item = index < m_list->count() ? m_list->item(index) : nullptr;
    if (!item) {
        item = new QListWidgetItem;
        m_list->addItem(item);
    }
    setFlagsIfChanged(item, Qt::NoItemFlags);
    item->setText(QString());
    // Read as its button: the row may have held a note, whose spoken texts would stay.
    for (int role : {int(ListCardDelegate::headingRole), int(ListCardDelegate::titleRole), int(ListCardDelegate::previewRole),
                     int(ListCardDelegate::footerRole), int(kNoteIDRole), int(Qt::AccessibleTextRole), int(Qt::AccessibleDescriptionRole)})
        item->setData(role, QString());
    item->setData(kDraggableRole, false);
    item->setData(ListCardDelegate::dividerRole, false);
    item->setData(DesignAccessibility::headingRowRole, false);
    auto *row = qobject_cast<LoadMoreRow *>(m_list->itemWidget(item));
    if (!row) {
        row = new LoadMoreRow(Strings::Common::loadMore(), m_list);
        row->setObjectName(QStringLiteral("ostrel.notes.loadMore"));
        // Made after the page around the list, it would come after the note in the Tab order.
        QWidget::setTabOrder(m_list, row);
        // Queued: the page it asks for re-renders this list, row included.
        connect(row, &QAbstractButton::clicked, this, [this] { QTimer::singleShot(0, this, [this] { m_model.loadMore(); }); });
        m_list->setItemWidget(item, row);
    }
    // Loading, the row holds the taller spinner.
    row->setLoading(m_model.loadingMore());
    item->setSizeHint(row->sizeHint());
}

LoadMoreRow *NotesListColumn::loadMoreRow() const
{
    const int last = m_list->count() - 1;
    return last < 0 ? nullptr : qobject_cast<LoadMoreRow *>(m_list->itemWidget(m_list->item(last)));
}

std::vector<Command> NotesListColumn::viewOptionCommands()
{
    return SortCommands::noteListSort(ListSorts::noteSort(m_model.listSettings().sortRaw()).value_or(NoteListSort::updated), m_model.listSettings().pinnedFirst(),
                                      m_model.listSettings().showPreview(), [this](NoteListSort sort) { m_model.listSettings().setSortRaw(ListSorts::rawValue(sort)); },
                                      [this] { m_model.listSettings().setPinnedFirst(!m_model.listSettings().pinnedFirst()); },
                                      [this] { m_model.listSettings().setShowPreview(!m_model.listSettings().showPreview()); });
}

void NotesListColumn::renderFilter()
{
    m_filter->setVisible(m_model.listFilter().filterButtonShown());
    m_filter->setTone(m_model.listFilter().filterInForce() ? ActionTone::active : ActionTone::neutral);
    auto *row = static_cast<QHBoxLayout *>(m_tokens->layout());
    while (QLayoutItem *item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto tokens = m_model.listFilter().filterTokens();
    std::vector<SidebarFilterToken> chips;
    for (const NoteFilterToken &token : tokens) {
        const std::optional<QString> tag = token.tag;
        // Queued: the chip is deleted by the render its own click causes.
        chips.push_back({token.id, token.title, [this, tag] {
                             QMetaObject::invokeMethod(this, [this, tag] {
                                 if (tag)
                                     m_model.listFilter().removeFilterTag(*tag);
                                 else
                                     m_model.listFilter().clearDateFilter();
                             }, Qt::QueuedConnection);
                         }});
    }
    if (!chips.empty()) {
        auto *summary = new SidebarScopeSummary(m_model.listTitle(), m_model.listResultText(), std::move(chips),
                                                [this] { QMetaObject::invokeMethod(this, [this] { m_model.listFilter().clearFilter(); }, Qt::QueuedConnection); },
                                                false, m_tokens);
        row->addWidget(summary);
        summary->show();
    }
    m_tokens->setVisible(!tokens.empty());
}

NoteTagPicker::Input NotesListColumn::filterPickerInput() const
{
    NoteTagPicker::Input input;
    input.title = Strings::App::filterNotes();
    input.searchPrompt = Strings::Categories::searchCategories();
    for (const NoteCategoryOut &c : m_model.pageCategories().categories()) {
        if (c.deleted)
            continue;
        input.tags << c.key;
        input.labels.insert(c.key, c.name);
    }
    input.counts = m_model.notesIndex().tagCounts();
    const NoteFilter &filter = m_model.filter();
    input.selection = QSet<QString>(filter.tags.begin(), filter.tags.end());
    if (m_model.listFilter().offersMatchAny())
        input.matchAny = filter.matchAny;
    input.updatedDate = filter.date;
    // A filter pins nothing: no pins, and so no counts, in its list.
    return input;
}

void NotesListColumn::showFilterPicker()
{
    // A second press on the button closes the open one there.
    if (m_picker && m_picker->window()->isVisible()) {
        m_picker->window()->close();
        return;
    }
    // A window a screen reader lists, named, with its rows inside (a popup window is left out).
    auto *popup = new AccessiblePopover(this, Strings::App::filterNotes());
    popup->setObjectName(QStringLiteral("ostrel.notes.filterPopover"));
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setAnchor(m_filter);
    auto *layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    const QPointer<QFrame> guard(popup);
    NoteTagPicker::Actions actions;
    actions.onToggle = [this](const QString &tag) { m_model.listFilter().toggleFilterTag(tag); };
    actions.onClear = [this] { m_model.listFilter().clearFilter(); };
    actions.onDone = [guard] {
        if (guard)
            guard->close();
    };
    actions.setMatchAny = [this](bool any) {
        NoteFilter f = m_model.filter();
        f.matchAny = any;
        m_model.listFilter().setFilter(f);
    };
    actions.setUpdatedDate = [this](NoteDateWindow window) {
        NoteFilter f = m_model.filter();
        f.date = window;
        m_model.listFilter().setFilter(f);
    };
    m_picker = new NoteTagPicker(filterPickerInput(), std::move(actions), popup);
    layout->addWidget(m_picker);
    connect(&m_model, &NotesPageModel::listChanged, m_picker, [this] { m_picker->setInput(filterPickerInput()); });
    popup->adjustSize();
    popup->popUp(m_filter->mapToGlobal(QPoint(m_filter->width() - popup->width(), m_filter->height())));
}

void NotesListColumn::presentSelectionError()
{
    if (!m_model.selectionActions().selectionActionError() || m_selectionError)
        return;
    m_selectionError = new AppDialogPresentation(Strings::App::couldntFinishTheSelectionAction(), true, false, this);
    m_selectionError->setObjectName(QStringLiteral("ostrel.notes.selectionError"));
    m_selectionError->addAction(Strings::Common::close(), ButtonRole::cancel, [] {});
    connect(m_selectionError, &AppDialogPresentation::dismissed, this, [this] {
        m_selectionError->deleteLater();
        m_model.selectionActions().closeSelectionActionError();
    });
    m_selectionError->setPresented(true);
}

void NotesListColumn::clickNote(const QString &noteID, Qt::KeyboardModifiers modifiers)
{
    NotesSelectionActions &actions = m_model.selectionActions();
    const QStringList listed = rowIDs();
    CollectionSelectionState state;
    state.ids = QSet<QString>(actions.listSelection().begin(), actions.listSelection().end());
    state.anchor = actions.listSelectionAnchor();
    state.engaged = actions.engaged();
    const std::optional<QString> open = state.click(noteID, listed, m_model.selection(), modifiers);
    QStringList ordered;
    for (const QString &id : listed)
        if (state.ids.contains(id))
            ordered << id;
    actions.setListSelection(ordered, state.anchor);
    // A Shift or Ctrl click keeps the open note (none once nothing is left selected).
    m_model.setSelection(open);
    m_list->setFocus(Qt::MouseFocusReason);
    renderSelection();
}

void NotesListColumn::selectionEdited()
{
    if (m_rendering)
        return;
    QStringList ids;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->isSelected() && !m_list->item(i)->data(kNoteIDRole).toString().isEmpty())
            ids << m_list->item(i)->data(kNoteIDRole).toString();
    // Shift or Ctrl keys shape the multi-selection, down to one row, and keep the open note.
    if (static_cast<NoteRowsWidget *>(m_list)->extendingKey && (!ids.isEmpty() || m_model.selectionActions().engaged())) {
        m_model.selectionActions().setListSelection(ids, m_model.selectionActions().listSelectionAnchor());
        return;
    }
    if (ids.size() > 1) {
        m_model.selectionActions().setListSelection(ids);
        return;
    }
    m_model.selectionActions().resetListSelection();
    if (ids.size() == 1)
        m_model.setSelection(ids.front());
}

void NotesListColumn::renderDividers()
{
    // Each group (the rows between headings) follows the rule on its own.
    const QStringList multi = m_model.selectionActions().engaged() ? m_model.selectionActions().listSelection() : QStringList();
    int start = 0;
    while (start < m_list->count()) {
        QStringList ids;
        int end = start;
        for (; end < m_list->count(); ++end) {
            const QString id = m_list->item(end)->data(kNoteIDRole).toString();
            if (id.isEmpty())
                break;
            ids << id;
        }
        for (int i = 0; i < ids.size(); ++i) {
            const bool divider = NoteListRules::showsDivider(i, ids, multi, m_model.selection());
            QListWidgetItem *item = m_list->item(start + i);
            if (item->data(ListCardDelegate::dividerRole).toBool() != divider)
                item->setData(ListCardDelegate::dividerRole, divider);
        }
        start = end + 1;
    }
}

void NotesListColumn::renderSelection()
{
    renderDividers();
    if (m_model.selectionActions().engaged()) {
        m_rendering = true;
        const QStringList &chosen = m_model.selectionActions().listSelection();
        for (int i = 0; i < m_list->count(); ++i)
            m_list->item(i)->setSelected(chosen.contains(m_list->item(i)->data(kNoteIDRole).toString()));
        m_rendering = false;
        return;
    }
    m_rendering = true;
    const auto &selection = m_model.selection();
    int row = -1;
    if (selection)
        for (int i = 0; i < m_list->count(); ++i)
            if (m_list->item(i)->data(kNoteIDRole).toString() == *selection) {
                row = i;
                break;
            }
    if (row >= 0)
        m_list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    else
        m_list->clearSelection();
    m_rendering = false;
}

} // namespace ostrel

#include "moc_NotesListColumn.cpp"
