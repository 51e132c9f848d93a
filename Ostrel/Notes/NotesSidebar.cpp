#include "Ostrel/Notes/NotesSidebar.h"
#include "Ostrel/Shell/SidebarControls.h"

#include "Ostrel/Shell/WindowRegions.h"
#include "Ostrel/Design/SidebarRowDelegate.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ListItemFlags.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/Motion.h"
#include "Ostrel/Design/OrganizerDrag.h"
#include "Ostrel/Design/OrganizerSortMenu.h"
#include "Ostrel/Design/SessionScroll.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Design/UndoShortcuts.h"
#include "Ostrel/Notes/NoteCategoryNameSheet.h"
#include "Ostrel/Notes/NoteCategoryRowsAccessibility.h"
#include "Ostrel/Notes/NotesPageModel.h"
#include "OstrelKit/Notes/NoteCategoryName.h"
#include "OstrelKit/Notes/NoteCategoryStore.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QMimeData>
#include <QtGui/QAction>
#include <QtGui/QUndoStack>
#include <QtGui/QDragMoveEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

namespace {

constexpr int kKindRole = Qt::UserRole + 1;
constexpr int kSmartRole = Qt::UserRole + 2;
constexpr int kTagRole = Qt::UserRole + 3;

constexpr int kCountRole = Qt::UserRole + 4;

// A place's row with its count at the trailing edge.

// The places; a category row takes notes dragged from the list, and category rows are dragged
// onto each other to order them (the organizer rows of the shared drag list).
class PlacesDropList : public OrganizerDragList {
public:
    std::function<bool(QListWidgetItem *, const QStringList &)> dropNotes;
    using OrganizerDragList::OrganizerDragList;
    bool editing() const { return state() == QAbstractItemView::EditingState; }

protected:
    static QString noteFormat() { return QString::fromLatin1(NoteListRules::kNoteReferenceMimeType); }
    QListWidgetItem *categoryAt(QDropEvent *event) const
    {
        QListWidgetItem *item = itemAt(event->position().toPoint());
        return item && NoteScope::Kind(item->data(kKindRole).toInt()) == NoteScope::Kind::tag ? item : nullptr;
    }
    // Notes only from drags of this program: another program's data under our type is not taken.
    bool takesOtherDrag(QDragMoveEvent *event) override
    {
        const bool note = event->source() && event->mimeData()->hasFormat(noteFormat())
            && NoteListRules::decodedNoteReference(event->mimeData()->data(noteFormat()));
        QListWidgetItem *category = note ? categoryAt(event) : nullptr;
        setTargeted(category);
        return note && (event->type() == QEvent::DragEnter || category);
    }
    bool dropOther(QDropEvent *event) override
    {
        setTargeted(nullptr);
        QListWidgetItem *item = event->source() && event->mimeData()->hasFormat(noteFormat()) ? categoryAt(event) : nullptr;
        const auto id = NoteListRules::decodedNoteReference(event->mimeData()->data(noteFormat()));
        return item && id && dropNotes && dropNotes(item, QStringList{*id});
    }
    void dragLeaveEvent(QDragLeaveEvent *event) override
    {
        setTargeted(nullptr);
        OrganizerDragList::dragLeaveEvent(event);
    }
    void dropEvent(QDropEvent *event) override
    {
        setTargeted(nullptr);
        OrganizerDragList::dropEvent(event);
    }

private:
    // The category a dragged note would be filed in is drawn as taking it.
    void setTargeted(QListWidgetItem *row)
    {
        // Rows made anew by a reload leave their fades behind.
        for (auto it = m_highlights.begin(); it != m_highlights.end();)
            if (this->row(it.key()) < 0 || !it.value()) {
                delete it.value();
                it = m_highlights.erase(it);
            } else {
                ++it;
            }
        // A mark of the drag, not an edit of the row: the rename its change would start is kept out.
        const QSignalBlocker quiet(this);
        for (int i = 0; i < count(); ++i)
            if (QListWidgetItem *each = item(i); each->data(SidebarRowDelegate::dropTargetedRole).toBool() != (each == row)) {
                each->setData(SidebarRowDelegate::dropTargetedRole, each == row);
                fadeHighlight(each, each == row);
            }
    }
    // The drop look eases in and out over 0.12 s, at once under reduce motion.
    void fadeHighlight(QListWidgetItem *row, bool on)
    {
        QPointer<MotionProgress> &fade = m_highlights[row];
        if (!fade) {
            fade = new MotionProgress(viewport(), on ? 0 : 1);
            row->setData(SidebarRowDelegate::dropHighlightRole, fade->value());
            connect(fade, &MotionProgress::valueChanged, this, [this, row](double value) {
                if (this->row(row) < 0)
                    return;
                const QSignalBlocker quiet(this);
                row->setData(SidebarRowDelegate::dropHighlightRole, value);
            });
        }
        fade->moveTo(on ? 1 : 0, Motion::easeOut(120), !Motion::reduced(this));
    }

    QHash<QListWidgetItem *, QPointer<MotionProgress>> m_highlights;
};

} // namespace

NotesSidebar::NotesSidebar(NotesPageModel &model, std::function<std::vector<NoteCategoryOut>()> categories,
                           QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_categories(std::move(categories))
{
    setObjectName(QStringLiteral("ostrel.notes.sidebar"));
    WindowRegions::mark(this, WindowRegions::Region::sidebar);
    // The page's own header spans the column; the places keep their margins below it.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_header = new AppSidebarHeader(Strings::Notes::notes(), SidebarHeaderRole::app, true, nullptr, Strings::Notes::backToNotes(),
                                    HeaderActionStyle::subtleSolid, this);
    m_header->setObjectName(QStringLiteral("ostrel.notes.sidebarHeader"));
    outer->addWidget(m_header);
    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(6, 0, 6, 8);
    outer->addLayout(layout, 1);
    auto *list = new PlacesDropList(this);
    m_list = list;
    m_list->setObjectName(QStringLiteral("ostrel.notes.places"));
    // A screen reader names the list as its heading.
    m_list->setAccessibleName(Strings::Notes::notes());
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setAcceptDrops(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setTextElideMode(Qt::ElideRight);
    // Rows with their symbols and counts in the row pill, never wider than the list (a wider one
    // would push the categories' header and its sort button past the visible edge).
    auto *rows = new SidebarRowDelegate(m_list);
    m_list->setItemDelegate(rows);
    // A category's name field says what it takes; typing in it takes a refusal's reason away.
    rows->prepareTitleEditor = [this](QWidget *editor, const QModelIndex &) {
        if (auto *field = qobject_cast<QLineEdit *>(editor)) {
            field->setPlaceholderText(Strings::Categories::categoryName());
            field->setAccessibleName(Strings::Categories::categoryName());
            connect(field, &QLineEdit::textEdited, this, &NotesSidebar::hideRenameError);
        }
    };
    // Escape ends a rename without a change: a refusal shown for it goes too.
    connect(rows, &QAbstractItemDelegate::closeEditor, this, [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
        if (hint == QAbstractItemDelegate::RevertModelCache)
            hideRenameError();
    });
    m_list->setMouseTracking(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setResizeMode(QListView::Adjust);
    m_list->installEventFilter(this);
    layout->addWidget(m_list);
    m_scrollMarker = new SessionScrollMarker(m_list, SessionScrollMemory::shared());
    // In the list, under the row it belongs to, as its own line.
    m_error = new QLabel(m_list->viewport());
    m_error->setObjectName(QStringLiteral("ostrel.notes.categoryError"));
    m_error->setWordWrap(true);
    m_error->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
    // On the list's viewport a label would take the list's text colour, not its own.
    m_error->setForegroundRole(QPalette::WindowText);
    // The red legible in each appearance, taken again at a switch while the reason shows.
    const auto tintError = [this] {
        QPalette palette = m_error->palette();
        palette.setColor(QPalette::WindowText, SystemAppearance::readableColor(AppearanceMonitor::shared().current(),
                                                                                DynamicColor::system(SystemColor::red)));
        m_error->setPalette(palette);
    };
    tintError();
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, m_error, tintError);
    m_error->hide();
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &NotesSidebar::placeRenameError);
    m_list->viewport()->installEventFilter(this);

    m_prompts.confirmDeletion = [](QWidget *parent, const NoteCategoryOut &, std::function<void()> confirm) {
        askToDeleteCategory(parent, std::move(confirm));
    };

    list->dropNotes = [this](QListWidgetItem *item, const QStringList &ids) {
        const auto category = categoryOf(item);
        return category && m_model.pageCategories().acceptDroppedNotes(ids, *category);
    };
    list->organizerRow = [this](QListWidgetItem *item) -> std::optional<OrganizerDragConfiguration> {
        const auto category = m_organizer ? categoryOf(item) : std::nullopt;
        if (!category)
            return std::nullopt;
        const QString list = QString::fromLatin1(kOrganizerList);
        const QString key = m_organizer->storageKey(list);
        const QString target = category->id;
        return OrganizerDragConfiguration{key, list, target, category->name, [this, key, target](const QString &moved, bool after) {
            moveCategory(key, moved, target, after);
        }};
    };
    m_undo = undoStackWithShortcuts(this);
    // A place is chosen by a click or by the arrow keys; the view's own moves of its current row
    // (on focus, after a rebuild) choose nothing.
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        if (m_rendering || !m_keyChoosing || !item || !(item->flags() & Qt::ItemIsSelectable))
            return;
        choose(item);
    });
    // Choosing the place already shown starts it again: filter and search cleared, list read.
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        if (!m_rendering && (item->flags() & Qt::ItemIsSelectable))
            choose(item);
    });
    // A double click on a category renames it in place (its first click opened it).
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        if (const auto category = m_rendering ? std::nullopt : categoryOf(item))
            startRenaming(category->id);
    });
    // So does the rows' own action for assistive technology.
    NoteCategoryRowsAccessibility::attach(
        m_list,
        [](const QListWidgetItem *item) {
            // A heading holds no kind, which would read as the first one, a category's.
            return !item->data(SidebarRowDelegate::headingRole).toBool() && NoteScope::Kind(item->data(kKindRole).toInt()) == NoteScope::Kind::tag;
        },
        [this](QListWidgetItem *item) {
            if (const auto category = categoryOf(item))
                startRenaming(category->id);
        });
    connect(m_list, &QListWidget::itemChanged, this, &NotesSidebar::renamed);
    connect(m_list, &QListWidget::customContextMenuRequested, this, &NotesSidebar::showCategoryMenu);
    connect(&m_model, &NotesPageModel::listChanged, this, &NotesSidebar::queueRender);
    render();
}

void NotesSidebar::queueRender()
{
    if (m_renderQueued)
        return;
    m_renderQueued = true;
    QMetaObject::invokeMethod(this, [this] {
        m_renderQueued = false;
        render();
    }, Qt::QueuedConnection);
}

void NotesSidebar::choose(QListWidgetItem *item)
{
    NoteScope scope;
    scope.kind = NoteScope::Kind(item->data(kKindRole).toInt());
    scope.tag = item->data(kTagRole).toString();
    hideRenameError();
    m_model.showPlace(scope, SmartScope(item->data(kSmartRole).toInt()));
}

std::optional<NoteCategoryOut> NotesSidebar::categoryOf(const QListWidgetItem *item) const
{
    if (!item || NoteScope::Kind(item->data(kKindRole).toInt()) != NoteScope::Kind::tag)
        return std::nullopt;
    const QString id = item->data(kTagRole).toString();
    for (const auto &c : m_categories ? m_categories() : std::vector<NoteCategoryOut>{})
        if (c.id == id)
            return c;
    return std::nullopt;
}

void NotesSidebar::render()
{
    // An open rename keeps its row until it ends.
    if (static_cast<PlacesDropList *>(m_list)->editing())
        return;
    // So does the open sort menu: drawn again now, its button and the menu under the pointer
    // would go. The list is drawn once the menu closes.
    // (Buttons of earlier drawings may still wait for their deletion: any of them counts.)
    for (QToolButton *sort : m_list->findChildren<QToolButton *>(QStringLiteral("organizer.sort.") + QString::fromLatin1(kOrganizerList)))
        if (sort->menu() && sort->menu()->isVisible()) {
            connect(sort->menu(), &QMenu::aboutToHide, this, &NotesSidebar::queueRender, Qt::UniqueConnection);
            return;
        }
    m_rendering = true;
    struct Row {
        QString title;
        NoteScope::Kind kind;
        SmartScope smart;
        QString tag;
        QString symbol;
        SidebarRowDelegate::Tint tint = SidebarRowDelegate::Tint::neutral;
        std::optional<int> count;
    };
    using Tint = SidebarRowDelegate::Tint;
    // Every smart row carries its count, 0 included, over the notes at hand (while the index is
    // still being read, what has been read so far).
    const auto counts = m_model.notesIndex().sidebarCounts();
    const std::vector<Row> places{
        {Strings::Categories::allNotes(), NoteScope::Kind::active, SmartScope::all, {}, QStringLiteral("note.text"), Tint::allNotesBlue, counts.all},
        {Strings::Notes::pinned(), NoteScope::Kind::active, SmartScope::pinned, {}, QStringLiteral("pin"), Tint::noteIndicator, counts.pinned},
        {Strings::App::today(), NoteScope::Kind::active, SmartScope::today, {}, QStringLiteral("sun.max"), Tint::todayYellow, counts.today},
        {Strings::App::uncategorized(), NoteScope::Kind::untagged, SmartScope::all, {}, QStringLiteral("doc"), Tint::faint, counts.uncategorized},
    };
    std::vector<Row> categoryRows;
    for (const auto &c : orderedCategories())
        if (!c.deleted)
            categoryRows.push_back({c.name, NoteScope::Kind::tag, SmartScope::all, c.id, QStringLiteral("square.stack"), Tint::neutral,
                                    std::optional<int>(int(c.noteCount))});
    const int headerRow = int(places.size());
    const auto sameRow = [](const QListWidgetItem *item, const Row &row) {
        return item && NoteScope::Kind(item->data(kKindRole).toInt()) == row.kind && SmartScope(item->data(kSmartRole).toInt()) == row.smart
            && item->data(kTagRole).toString() == row.tag;
    };
    const auto sameRows = [&](int from, const std::vector<Row> &rows) {
        if (m_list->count() < from + int(rows.size()))
            return false;
        for (size_t i = 0; i < rows.size(); ++i)
            if (!sameRow(m_list->item(from + int(i)), rows[i]))
                return false;
        return true;
    };
    // A row's look, its count and its name, set on the row in place: the rows stay the same objects.
    const auto show = [](QListWidgetItem *item, const Row &row) {
        item->setText(row.title);
        item->setToolTip(row.title);
        item->setData(SidebarRowDelegate::symbolRole, row.symbol);
        item->setData(SidebarRowDelegate::tintRole, int(row.tint));
        item->setData(kKindRole, int(row.kind));
        item->setData(kSmartRole, int(row.smart));
        item->setData(kTagRole, row.tag);
        item->setData(kCountRole, row.count ? QVariant(*row.count) : QVariant());
        item->setData(SidebarRowDelegate::countRole, row.count ? QVariant(QString::number(*row.count)) : QVariant());
        item->setData(SidebarRowDelegate::countBadgeRole, true);
        // Screen readers hear the count with its word.
        item->setData(Qt::AccessibleDescriptionRole,
                      row.count ? QVariant(QString::number(*row.count) + (*row.count == 1 ? QStringLiteral(" note") : QStringLiteral(" notes")))
                                : QVariant());
        if (row.kind == NoteScope::Kind::tag)
            setFlagsIfChanged(item, item->flags() | Qt::ItemIsEditable);
    };
    // Drawn again on every change of the list (each save of the note being typed). The rows are
    // changed in place while they are the same places and categories: rows made anew would move
    // the list's current row, which the list announces as the focus wherever the keyboard is.
    const bool keepPlaces = sameRows(0, places) && m_list->count() > headerRow
        && m_list->item(headerRow)->data(SidebarRowDelegate::headingRole).toBool();
    const int scrolled = m_list->verticalScrollBar()->value();
    if (!keepPlaces) {
        m_list->clear();
        for (const Row &row : places)
            show(new QListWidgetItem(m_list), row);
        // Shown without categories too: its "plus" makes the first one.
        auto *header = new QListWidgetItem(m_list);
        header->setFlags(Qt::NoItemFlags);
        header->setData(SidebarRowDelegate::headingRole, true);
        header->setData(DesignAccessibility::headingRowRole, true);
        // Read as the heading it shows.
        header->setData(Qt::AccessibleTextRole, QStringLiteral("Categories"));
    } else {
        for (size_t i = 0; i < places.size(); ++i)
            show(m_list->item(int(i)), places[i]);
    }
    // The header's buttons show the order chosen: made again when it changed, else kept (the
    // keyboard may be on one).
    if (!keepPlaces || m_headerStale) {
        QListWidgetItem *header = m_list->item(headerRow);
        QWidget *trailing = categoriesHeader();
        header->setSizeHint(trailing->sizeHint());
        m_list->setItemWidget(header, trailing);
        m_headerStale = false;
    }
    const int firstCategory = headerRow + 1;
    if (m_list->count() == firstCategory + int(categoryRows.size()) && sameRows(firstCategory, categoryRows)) {
        for (size_t i = 0; i < categoryRows.size(); ++i)
            show(m_list->item(firstCategory + int(i)), categoryRows[i]);
    } else {
        while (m_list->count() > firstCategory)
            delete m_list->takeItem(firstCategory);
        for (const Row &row : categoryRows)
            show(new QListWidgetItem(m_list), row);
    }
    // The place shown is the current row; All notes stands for the unfiltered list only.
    QListWidgetItem *current = nullptr;
    for (int i = 0; i < m_list->count() && !current; ++i) {
        QListWidgetItem *item = m_list->item(i);
        if (item->data(SidebarRowDelegate::headingRole).toBool())
            continue;
        const auto kind = NoteScope::Kind(item->data(kKindRole).toInt());
        const auto smart = SmartScope(item->data(kSmartRole).toInt());
        const bool filtered = kind == NoteScope::Kind::active && smart == SmartScope::all && m_model.listFilter().filterInForce();
        if (m_model.scope().kind == kind && m_model.scope().tag == item->data(kTagRole).toString() && m_model.smartScope() == smart && !filtered)
            current = item;
    }
    if (current != m_list->currentItem() || (current && !current->isSelected()))
        m_list->setCurrentItem(current);
    if (!m_scrollMarker->pending())
        m_list->verticalScrollBar()->setValue(scrolled);
    m_scrollMarker->update(SessionScrollContext{QStringLiteral("notes:organizer"), true, true, QPointF(0, 0)});
    m_rendering = false;
    placeRenameError();
}

void NotesSidebar::showRenameError(const QString &categoryID, const QString &reason)
{
    if (!m_errorCategoryID.isEmpty() && m_errorCategoryID != categoryID)
        hideRenameError();
    m_errorCategoryID = categoryID;
    m_error->setText(reason);
    m_error->show();
    m_error->raise();
    placeRenameError();
}

void NotesSidebar::hideRenameError()
{
    m_error->hide();
    const QString categoryID = std::exchange(m_errorCategoryID, QString());
    if (QListWidgetItem *item = categoryID.isEmpty() ? nullptr : categoryItem(categoryID);
        item && item->data(SidebarRowDelegate::belowTitleRole).isValid()) {
        const bool rendering = std::exchange(m_rendering, true);
        item->setData(SidebarRowDelegate::belowTitleRole, QVariant());
        m_rendering = rendering;
        m_list->doItemsLayout();
    }
}

void NotesSidebar::placeRenameError()
{
    QListWidgetItem *item = m_errorCategoryID.isEmpty() ? nullptr : categoryItem(m_errorCategoryID);
    if (!item) {
        m_error->hide();
        return;
    }
    // The reason lines up with the row's content, 4 below its name, inside the row's pill.
    const QMarginsF padding = SidebarRowDelegate::contentPadding();
    const int width = std::max(0, m_list->viewport()->width() - int(padding.left() + padding.right()));
    const int below = 4 + m_error->heightForWidth(width);
    if (item->data(SidebarRowDelegate::belowTitleRole).toInt() != below) {
        const bool rendering = std::exchange(m_rendering, true);
        item->setData(SidebarRowDelegate::belowTitleRole, below);
        m_rendering = rendering;
        m_list->doItemsLayout();
    }
    const QRect row = m_list->visualItemRect(item);
    m_error->setGeometry(row.left() + int(padding.left()), row.bottom() + 1 - int(padding.bottom()) - (below - 4), width, below - 4);
    m_error->show();
    m_error->raise();
}

QListWidgetItem *NotesSidebar::categoryItem(const QString &categoryID) const
{
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem *item = m_list->item(i);
        if (NoteScope::Kind(item->data(kKindRole).toInt()) == NoteScope::Kind::tag && item->data(kTagRole).toString() == categoryID)
            return item;
    }
    return nullptr;
}

void NotesSidebar::startRenaming(const QString &categoryID)
{
    if (QListWidgetItem *item = categoryItem(categoryID)) {
        hideRenameError();
        m_list->editItem(item);
    }
}

void NotesSidebar::renamed(QListWidgetItem *item)
{
    if (m_rendering)
        return;
    const auto category = categoryOf(item);
    if (!category)
        return;
    const QString draft = item->text();
    const auto showName = [this, item](const QString &name) {
        m_rendering = true;
        item->setText(name);
        m_rendering = false;
    };
    // Blanks around the name or leading "#" are no new name.
    if (NoteCategoryName::normalized(draft) == category->name) {
        showName(category->name);
        hideRenameError();
        return;
    }
    std::optional<QString> refusal;
    try {
        m_model.pageCategories().renameCategory(*category, draft);
    } catch (const NoteCategoryStore::CategoryError &e) {
        refusal = e.errorDescription();
    } catch (...) {
        refusal = FriendlyError::message(std::current_exception());
    }
    if (!refusal) {
        hideRenameError();
        return;
    }
    // A refused name stays in the row's field with the reason under it, to be corrected.
    showName(category->name);
    const QString categoryID = category->id;
    showRenameError(categoryID, *refusal);
    QMetaObject::invokeMethod(this, [this, categoryID, draft, reason = *refusal] {
        QListWidgetItem *row = categoryItem(categoryID);
        if (!row)
            return;
        m_list->editItem(row);
        // The row's own open field: the one the refused edit closed may not be gone yet.
        if (auto *field = qobject_cast<QLineEdit *>(m_list->indexWidget(m_list->model()->index(m_list->row(row), 0)))) {
            field->setText(draft);
            // Read with the field that has the keys, as the reason is not one of the list's rows.
            field->setAccessibleDescription(reason);
            field->setFocus(Qt::OtherFocusReason);
        }
        placeRenameError();
    }, Qt::QueuedConnection);
}

void NotesSidebar::createCategory()
{
    // The sheet checks the name and shows the failure itself; it closes once the category exists.
    QPointer<NotesPageModel> model(&m_model);
    auto *sheet = new NoteCategoryNameSheet(std::nullopt, m_categories ? m_categories() : m_model.pageCategories().categories(),
                                            [model](QString name) -> QCoro::Task<> {
                                                if (model)
                                                    co_await model->pageCategories().createCategory(name);
                                            },
                                            this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
}

void NotesSidebar::confirmDeletion(const NoteCategoryOut &category)
{
    if (!m_prompts.confirmDeletion)
        return;
    QPointer<NotesPageModel> model(&m_model);
    m_prompts.confirmDeletion(this, category, [model, category] {
        if (model)
            model->pageCategories().deleteCategory(category);
    });
}

AppDialogPresentation *NotesSidebar::askToDeleteCategory(QWidget *parent, std::function<void()> confirm)
{
    auto *dialog = new AppDialogPresentation(Strings::Categories::deleteCategoryQuestion(), true, false, parent);
    dialog->setObjectName(QStringLiteral("ostrel.notes.deleteCategory"));
    dialog->setMessageText(Strings::Categories::allNotesWillBeKept());
    dialog->addAction(Strings::TextLookup::localizedText("Cancel"), ButtonRole::cancel, [] {});
    dialog->addAction(Strings::Categories::deleteCategory(), ButtonRole::destructive, std::move(confirm));
    QObject::connect(dialog, &AppDialogPresentation::dismissed, dialog, &QObject::deleteLater);
    dialog->open();
    return dialog;
}

void NotesSidebar::showCategoryMenu(const QPoint &pos)
{
    const auto category = categoryOf(m_list->itemAt(pos));
    if (!category)
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("ostrel.notes.categoryMenu"));
    fillCategoryMenu(&menu, *category);
    menu.exec(m_list->viewport()->mapToGlobal(pos));
}

void NotesSidebar::fillCategoryMenu(QMenu *menu, const NoteCategoryOut &category)
{
    if (m_organizer) {
        OrganizerMoveActions::add(menu, *m_organizer, category.id, QString::fromLatin1(kOrganizerList), categoryItems(), m_undo);
        menu->addSeparator();
    }
    QAction *assign = menu->addAction(Strings::Categories::addExistingNotes(), this, [this, category] {
        if (m_assignNotes)
            m_assignNotes(this, category);
    });
    assign->setObjectName(QStringLiteral("addExistingNotes"));
    const QString id = category.id;
    menu->addAction(Strings::Common::rename(), this, [this, id] { startRenaming(id); })->setObjectName(QStringLiteral("rename"));
    QAction *remove = menu->addAction(Strings::App::deleteText(), this, [this, category] { confirmDeletion(category); });
    remove->setObjectName(QStringLiteral("delete"));
}

void NotesSidebar::setOrganizer(UserDefaults &defaults, std::function<std::optional<QString>()> scope)
{
    delete m_organizer;
    m_scope = scope;
    m_organizer = new OrganizerPreferences(defaults, std::move(scope), this);
    connect(m_organizer, &OrganizerPreferences::changed, this, [this] {
        m_headerStale = true;
        queueRender();
    });
    // The categories' header gets its sort button.
    m_headerStale = true;
    render();
}

std::vector<OrganizerItem> NotesSidebar::categoryItems()
{
    // The archive and Recently Deleted load notes that date no category.
    const bool activeList = m_model.scope().kind != NoteScope::Kind::archived && m_model.scope().kind != NoteScope::Kind::deleted;
    std::vector<NoteCategoryOut> live;
    for (auto &c : m_categories ? m_categories() : std::vector<NoteCategoryOut>{})
        if (!c.deleted)
            live.push_back(std::move(c));
    static const Revised<std::vector<NoteOut>> none;
    return m_activity.categoryItems(m_model.notesIndex().revised(), activeList ? m_model.revisedNotes() : none, live,
                                    m_scope ? m_scope() : std::nullopt);
}

std::vector<NoteCategoryOut> NotesSidebar::orderedCategories()
{
    std::vector<NoteCategoryOut> categories = m_categories ? m_categories() : std::vector<NoteCategoryOut>{};
    if (!m_organizer)
        return categories;
    std::map<QString, NoteCategoryOut> byID;
    for (const auto &c : categories)
        byID[c.id] = c;   // the later one of a repeated id wins
    std::vector<NoteCategoryOut> ordered;
    for (const auto &item : m_organizer->orderedItems(categoryItems(), QString::fromLatin1(kOrganizerList)))
        if (const auto it = byID.find(item.id); it != byID.end())
            ordered.push_back(it->second);
    return ordered;
}

bool NotesSidebar::moveCategory(const QString &key, const QString &movedID, const QString &targetID, bool after)
{
    if (!m_organizer)
        return false;
    const int before = m_organizer->revision();
    m_organizer->moveDropped(movedID, after, QString::fromLatin1(kOrganizerList), key, m_undo, targetID, categoryItems());
    return m_organizer->revision() != before;
}

std::optional<QRect> NotesSidebar::insertionLine() const
{
    return static_cast<const PlacesDropList *>(m_list)->insertionLine();
}

QToolButton *NotesSidebar::sortButton() const
{
    // The latest drawing's: buttons of earlier ones may still wait for their deletion.
    return m_sortButton;
}

QWidget *NotesSidebar::categoriesHeader()
{
    auto *header = new OrganizerSectionHeader(QStringLiteral("Categories"));
    if (m_organizer) {
        auto *sort = new OrganizerSortMenu(*m_organizer, QString::fromLatin1(kOrganizerList), m_undo, header);
        header->addTrailing(sort);
        m_sortButton = sort;
    }
    auto *create = new DetailActionButton(QStringLiteral("plus"), Strings::Categories::createCategory(), header);
    create->setObjectName(QStringLiteral("ostrel.notes.createCategory"));
    create->setTone(ActionTone::neutral);
    create->setStyle(HeaderActionStyle::subtleSolid);
    create->setIconPointSize(13.5);
    create->setTitleInset(9);
    connect(create, &QAbstractButton::clicked, this, &NotesSidebar::createCategory);
    header->addTrailing(create);
    m_create = create;
    return header;
}

bool NotesSidebar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::Resize && !m_errorCategoryID.isEmpty())
        QMetaObject::invokeMethod(this, &NotesSidebar::placeRenameError, Qt::QueuedConnection);
    // Return on a chosen category renames it; elsewhere it goes on.
    if (watched == m_list && event->type() == QEvent::KeyPress
        && !static_cast<PlacesDropList *>(m_list)->editing()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            m_keyChoosing = true;
            QMetaObject::invokeMethod(this, [this] { m_keyChoosing = false; }, Qt::QueuedConnection);
            break;
        default: break;
        }
        // Shift+F10 opens the current row's menu, as the menu key does.
        if (key->key() == Qt::Key_F10 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier) {
            if (QListWidgetItem *current = m_list->currentItem()) {
                m_list->scrollToItem(current);
                showCategoryMenu(m_list->visualItemRect(current).center());
                return true;
            }
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (const auto selected = m_model.pageCategories().activeCategory()) {
                startRenaming(selected->id);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace ostrel

#include "moc_NotesSidebar.cpp"
