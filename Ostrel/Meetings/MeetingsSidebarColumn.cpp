/*
 * Fills the sidebar's list of meeting collections and turns a click or a key press on a row into
 * the collection the section shows. The constructor leaves the list empty: renderCollections has
 * to run to build the rows, which it takes from seriesItems and, with an organizer, puts in the
 * person's order. Each row carries its collection key, used for choosing and comparing, and a
 * series row also carries an organizer id, used for dragging and ordering. The organizer and the
 * activity dates exist only when their services were given, so the methods test both for null
 * before use.
 */
#include "Ostrel/Meetings/MeetingsSidebarColumn.h"

#include "Ostrel/Shell/WindowRegions.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/OrganizerSortMenu.h"
#include "Ostrel/Design/SidebarRowDelegate.h"
#include "Ostrel/Design/UndoShortcuts.h"
#include "Ostrel/Meetings/MeetingCollectionsList.h"
#include "Ostrel/Design/FocusGuardedList.h"
#include "Ostrel/Meetings/MeetingsSection.h"
#include "Ostrel/Shell/SidebarControls.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Calendar/UpcomingMeetingStore.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtGui/QAction>
#include <QtGui/QKeyEvent>
#include <QtGui/QUndoStack>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

namespace {
QString sidebarText(const char *key) { return Strings::TextLookup::localizedText(key); }
} // namespace

// The section is held by reference and has to outlive the callbacks set up here. The services are
// moved into the member, so the body reads m_services and not the emptied parameter.
MeetingsSidebarColumn::MeetingsSidebarColumn(MeetingsSection &section, Services services, QWidget *parent)
    : QWidget(parent), m_section(section), m_services(std::move(services))
{
    QWidget *column = this;
    column->setMinimumWidth(188);
    // The shared header spans the column; what follows keeps the column's usual margins.
    auto *outer = new QVBoxLayout(column);
    // Read before the outer layout's margins are set to zero; the inner layout below takes them
    // over, without the top one, so that only the header reaches the column's edges.
    const QMargins margins = outer->contentsMargins();
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *heading = new AppSidebarHeader(sidebarText("Meetings"), SidebarHeaderRole::app, true, {}, QString(), HeaderActionStyle::subtleSolid, column);
    heading->titleLabel()->setObjectName(QStringLiteral("meetings.sidebar.title"));
    outer->addWidget(heading);
    auto *v = new QVBoxLayout;
    v->setContentsMargins(margins.left(), 0, margins.right(), margins.bottom());
    outer->addLayout(v, 1);
    if (m_services.sessionStatus.status) {
        MeetingsStatusBlock::Source source = m_services.sessionStatus;
        // Replaces, in this copy only, whatever onOpen the service brought, so opening from the
        // block leads to the section's capture.
        source.actions.onOpen = [this] { m_section.openCapture(); };
        m_statusBlock = new MeetingsStatusBlock(std::move(source), column);
        v->addWidget(m_statusBlock);
        if (m_services.observeSession)
            m_services.observeSession(m_statusBlock, [block = QPointer<MeetingsStatusBlock>(m_statusBlock)] {
                // The observer may still call after the block is gone; the QPointer is null by
                // then and the call does nothing.
                if (block)
                    block->refresh();
            });
        // The running time and the service's policy change without a state change.
        m_statusClock.setInterval(1000);
        connect(&m_statusClock, &QTimer::timeout, m_statusBlock, &MeetingsStatusBlock::refresh);
        m_statusClock.start();
    }
    m_collections = new MeetingCollectionsList(column);
    // A series row is an organizer row of the account's series order; dropped on another one it
    // moves there. The order's key is read as the row is asked for, so a drag begun under
    // another account names another scope and is not taken.
    m_collections->organizerRow = [this](QListWidgetItem *item) -> std::optional<OrganizerDragConfiguration> {
        // Only series rows hold this id. The three fixed rows and the heading give an empty string
        // and so get no drag configuration.
        const QString target = item ? item->data(MeetingCollectionsList::kItemRole).toString() : QString();
        if (!m_organizer || target.isEmpty())
            return std::nullopt;
        const QString list = QString::fromLatin1(kSeriesOrganizerList);
        const QString key = m_organizer->storageKey(list);
        // The key and the target are fixed when the row is asked for, but the series are read at
        // the drop, so the move works on the series the store holds at that moment.
        return OrganizerDragConfiguration{key, list, target, item->text(), [this, key, list, target](const QString &moved, bool after) {
            if (m_organizer)
                m_organizer->moveDropped(moved, after, list, key, m_undo, target, seriesItems(nullptr));
        }};
    };
    m_collections->setObjectName(QStringLiteral("meetings.collections"));
    // A screen reader names the list as its heading.
    m_collections->setAccessibleName(sidebarText("Meetings"));
    WindowRegions::mark(this, WindowRegions::Region::sidebar);
    // Long series titles end in an ellipsis (the whole title is the row's tooltip).
    m_collections->setTextElideMode(Qt::ElideRight);
    m_collections->setIconSize(QSize(15, 15));
    m_collections->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Sidebar rows with their symbols in the row pill; no frame around the list.
    m_collections->setItemDelegate(new SidebarRowDelegate(m_collections));
    m_collections->setFrameShape(QFrame::NoFrame);
    m_collections->setMouseTracking(true);
    // On the sidebar's own surface, not in a field of its own.
    QPalette clear = m_collections->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    m_collections->setPalette(clear);
    m_collections->viewport()->setAutoFillBackground(false);
    connect(m_collections, &QListWidget::itemClicked, this, &MeetingsSidebarColumn::choose);
    // The rows are buttons to the keys as well: Return or Space chooses the current one, and the
    // arrow keys choose the row they land on; the view's own moves of its current row (on focus,
    // after a rebuild) choose nothing.
    connect(m_collections, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        // Choosing from this signal needs the flag that eventFilter raises for an arrow key.
        // Without that test, a current row set by showCollection would start another choice.
        if (m_keyChoosing && item)
            choose(item);
    });
    m_collections->installEventFilter(this);
    v->addWidget(m_collections, 1);
    if (m_services.defaults) {
        // Without an account scope service the organizer gets a function that returns no scope, so
        // it never receives an empty std::function.
        auto scope = m_services.accountScope ? m_services.accountScope : [] { return std::optional<QString>(); };
        m_organizer = new OrganizerPreferences(*m_services.defaults, std::move(scope), this);
        // A new order or sort reaches the section's followers first, then the rows are drawn again
        // in that order.
        connect(m_organizer, &OrganizerPreferences::changed, this, [this] {
            m_section.followers().seriesActivityInputsChanged();
            renderCollections();
        });
        m_undo = undoStackWithShortcuts(this);
        m_collections->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(m_collections, &QWidget::customContextMenuRequested, this, &MeetingsSidebarColumn::seriesMenu);
        // The dates only serve the organizer's sorting, so they are made inside its branch: an
        // activity object always comes with an organizer. New dates can change the order, hence
        // the connection to renderCollections.
        if (m_services.organizerActivity) {
            m_activity = new MeetingOrganizerActivity(*m_services.organizerActivity, std::nullopt, this);
            connect(m_activity, &MeetingOrganizerActivity::datesChanged, this, &MeetingsSidebarColumn::renderCollections);
        }
    }
}

// Shared by clicks, Return or Space and the arrow keys. The section's collection is set first,
// then collectionChosen runs, and the reload comes last, so both later steps find the new
// collection in place. A null item or one without a key, such as the series heading, changes
// nothing.
void MeetingsSidebarColumn::choose(QListWidgetItem *item)
{
    const QString key = item ? item->data(kCollectionRole).toString() : QString();
    if (key.isEmpty())
        return;
    // The archive is no collection kind of its own: it is the "all" collection with the archived
    // flag set. A key that fromKey cannot read also ends at "all", but with the flag off.
    const bool archived = key == QLatin1String("archived");
    std::optional<MeetingsCollection> collection = archived ? std::nullopt : MeetingsCollection::fromKey(key);
    if (!collection) {
        collection = MeetingsCollection{};
        collection->kind = MeetingsCollection::Kind::all;
    }
    m_section.setMeetingCollection(*collection, archived);
    if (m_services.collectionChosen)
        m_services.collectionChosen();
    // The upcoming collection is shown without reading the section's meetings again.
    if (collection->kind != MeetingsCollection::Kind::upcoming)
        m_section.reloadMeetings();
}

// Runs before the list handles the key, so the flag for arrow keys is already up when the list
// moves its current row.
bool MeetingsSidebarColumn::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_collections && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // The Enter key of the number pad reports KeypadModifier, so it has to be let through
            // next to the plain key. With Ctrl, Shift or Alt held the key goes on to the list.
            if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
                choose(m_collections->currentItem());
                // Consumes the key, so the list does not act on it a second time.
                return true;
            }
            break;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            m_keyChoosing = true;
            // The list moves its row only after this filter returns, so the flag cannot be lowered
            // here directly. The queued call lowers it once control is back in the event loop,
            // also when the key moved nothing, as with Up on the first row.
            QMetaObject::invokeMethod(this, [this] { m_keyChoosing = false; }, Qt::QueuedConnection);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Collects the wanted keys and labels first, compares them with the rows in the list and rebuilds
// only on a difference. The three fixed rows hold indexes 0 to 2, and series start at index 3.
void MeetingsSidebarColumn::renderCollections()
{
    const QString current = m_collections->currentItem() ? m_collections->currentItem()->data(kCollectionRole).toString()
                                                         : QString();
    QStringList keys{QStringLiteral("all"), QStringLiteral("upcoming"), QStringLiteral("archived")};
    QStringList labels{sidebarText("Past meetings"), sidebarText("Upcoming meetings"), sidebarText("Archived")};
    std::map<QString, std::pair<QString, QString>> rows;
    std::vector<OrganizerItem> items = seriesItems(&rows);
    if (m_organizer)
        items = m_organizer->orderedItems(items, QString::fromLatin1(kSeriesOrganizerList));
    QStringList itemIDs;
    for (const OrganizerItem &item : items) {
        keys << rows[item.id].first;
        labels << rows[item.id].second;
        itemIDs << item.id;
    }
    // Done before the early return below, because a changed sort can leave the rows as they were
    // while the button still has to show it.
    if (m_seriesSort)
        m_seriesSort->refresh();
    // Made again only when the rows change, so a click in progress keeps its item.
    bool same = m_collections->count() == keys.size() + (keys.size() > 3 ? 1 : 0);
    // Keys and list rows part ways at the heading. With two series there are five keys and six
    // rows: keys 0 to 2 are at rows 0 to 2, the heading is at row 3 and key 3 is at row 4. The
    // count is compared first, so item(row) exists for each key.
    for (int i = 0, row = 0; same && i < keys.size(); ++i, ++row) {
        if (i == 3)
            ++row;   // the series heading
        const QListWidgetItem *item = m_collections->item(row);
        same = item->data(kCollectionRole).toString() == keys[i] && item->text() == labels[i];
    }
    if (same)
        return;
    // Clearing and refilling the list moves its current row; with the signals blocked, none of
    // that reaches the handler that chooses a collection.
    const QSignalBlocker blocker(m_collections);
    // Made again under the keyboard, the same current row is not heard again.
    const RowsRemade remade(m_collections, kCollectionRole);
    m_collections->clear();
    for (int i = 0; i < keys.size(); ++i) {
        if (i == 3) {
            // With an organizer the text stays empty, as the header widget set on this item draws
            // the title and both would otherwise overlap.
            auto *heading = new QListWidgetItem(m_organizer ? QString() : sidebarText("Recurring meetings"), m_collections);
            heading->setFlags(Qt::NoItemFlags);
            heading->setData(SidebarRowDelegate::headingRole, true);
            heading->setData(DesignAccessibility::headingRowRole, true);
            // Read as the heading it shows, also when its header widget draws the title.
            heading->setData(Qt::AccessibleTextRole, sidebarText("Recurring meetings"));
            if (m_organizer) {
                // The header carries the series' sort button.
                auto *header = new OrganizerSectionHeader(sidebarText("Recurring meetings"));
                header->setObjectName(QStringLiteral("meetings.collections.seriesHeader"));
                // The button belongs to the header and goes with it when the list is cleared;
                // m_seriesSort is a QPointer, so it turns null by itself once the button is
                // destroyed.
                m_seriesSort = new OrganizerSortMenu(*m_organizer, QString::fromLatin1(kSeriesOrganizerList), m_undo, header);
                header->addTrailing(m_seriesSort);
                heading->setSizeHint(header->sizeHint());
                m_collections->setItemWidget(heading, header);
            }
        }
        auto *item = new QListWidgetItem(labels[i], m_collections);
        item->setData(kCollectionRole, keys[i]);
        // Series ids are counted without the fixed rows: the row at index 3 takes itemIDs[0].
        if (i >= 3)
            item->setData(MeetingCollectionsList::kItemRole, itemIDs[i - 3]);
        item->setToolTip(labels[i]);
        // Past meetings show a waveform, the archive its box, upcoming meetings and every series a calendar.
        const QString symbol = keys[i] == QLatin1String("all")        ? QStringLiteral("waveform")
                               : keys[i] == QLatin1String("archived") ? QStringLiteral("archivebox")
                                                                      : QStringLiteral("calendar");
        item->setData(SidebarRowDelegate::symbolRole, symbol);
        // The row that was current before the rebuild is found again by its key, wherever it now
        // stands. If its series is gone, no row is made current here.
        if (keys[i] == current)
            m_collections->setCurrentItem(item);
    }
}

// Lists the store's series first and its local ones after them, which is the order shown without
// an organizer. If `rows` is given, it maps each organizer id to the row's collection key and
// title.
std::vector<OrganizerItem> MeetingsSidebarColumn::seriesItems(std::map<QString, std::pair<QString, QString>> *rows) const
{
    std::vector<OrganizerItem> items;
    UpcomingMeetingStore *store = m_services.upcoming;
    if (!store)
        return items;
    const auto add = [&](const QString &id, const QString &key, const QString &title) {
        OrganizerItem item{id, title.trimmed().isEmpty() ? sidebarText("Untitled series") : title};
        if (m_activity) {
            const auto &dates = m_activity->dates();
            if (const auto it = dates.find(id); it != dates.end()) {
                item.created = it->second.created;
                item.updated = it->second.updated;
            }
        }
        if (rows)
            (*rows)[id] = {key, item.name};
        items.push_back(std::move(item));
    };
    // The same UUID is written in two ways: as QUuid prints it, in lower case, for the organizer
    // id, and in upper case after "series:" for the collection key. Keys are compared with case,
    // so both forms have to stay as they are.
    for (const CalendarBrowsePage::Series &series : store->series())
        add(MeetingOrganizerActivity::remoteKey(series.id.toString(QUuid::WithoutBraces)),
            QStringLiteral("series:") + series.id.toString(QUuid::WithoutBraces).toUpper(), series.title);
    for (const UpcomingMeetingStore::LocalSeries &series : store->localSeries())
        add(MeetingOrganizerActivity::localKey(series.id), QStringLiteral("mac-series:") + series.id, series.title);
    return items;
}

// Gathers everything the dates depend on into one input and hands it over; the rows follow later
// through datesChanged.
void MeetingsSidebarColumn::updateSeriesActivity(const std::vector<MeetingOut> &meetings)
{
    if (!m_activity || !m_organizer)
        return;
    MeetingOrganizerActivity::Input input;
    input.scope = m_services.accountScope ? m_services.accountScope() : std::nullopt;
    // organizerActivity holds a value here, since m_activity is only made from it. Without a cache
    // the revisions keep their defaults.
    if (ReadCache *cache = m_services.organizerActivity->cache) {
        input.revision = cache->revision(ReadCache::Kind::meetings);
        input.contentRevision = cache->revision(ReadCache::Kind::meetingContent);
    }
    input.meetings = meetings;
    if (UpcomingMeetingStore *store = m_services.upcoming) {
        input.events = store->events();
        // Recurring events are appended to the week's without a check for duplicates, so an event
        // found in both lists is passed twice.
        for (const UpcomingEvent &event : store->recurringEvents())
            input.events.push_back(event);
    }
    input.sort = m_organizer->order(QString::fromLatin1(kSeriesOrganizerList)).sort;
    m_activity->update(std::move(input));
}

std::vector<OrganizerMoveCommand> MeetingsSidebarColumn::seriesMoveCommands(const QString &collectionKey)
{
    if (!m_organizer)
        return {};
    std::map<QString, std::pair<QString, QString>> rows;
    const std::vector<OrganizerItem> items = seriesItems(&rows);
    // The caller knows a row by its collection key but the organizer moves by id, so the map is
    // searched by value. The fixed rows are not in it and get no commands.
    for (const auto &[id, row] : rows)
        if (row.first == collectionKey)
            return m_organizer->moveCommands(id, QString::fromLatin1(kSeriesOrganizerList), items, m_undo);
    return {};
}

void MeetingsSidebarColumn::seriesMenu(const QPoint &at)
{
    // The position is in the viewport's coordinates, as itemAt expects and as the mapping to the
    // screen below assumes.
    QListWidgetItem *item = m_collections->itemAt(at);
    if (!item)
        return;
    const auto commands = seriesMoveCommands(item->data(kCollectionRole).toString());
    if (commands.empty())
        return;
    QMenu menu(this);
    for (const OrganizerMoveCommand &command : commands) {
        QAction *action = menu.addAction(command.title);
        action->setEnabled(command.enabled);
        connect(action, &QAction::triggered, this, command.run);
    }
    menu.exec(m_collections->viewport()->mapToGlobal(at));
}

// Only moves the current row and leaves the section's collection to the caller. A key without a
// row keeps the current one.
void MeetingsSidebarColumn::showCollection(const QString &key)
{
    for (int i = 0; i < m_collections->count(); ++i)
        if (m_collections->item(i)->data(kCollectionRole).toString() == key)
            m_collections->setCurrentRow(i);
}

// The key is checked because the list's current row can differ from the collection the caller asks
// about.
std::optional<QString> MeetingsSidebarColumn::currentTitle(const QString &key) const
{
    if (QListWidgetItem *item = m_collections->currentItem(); item && item->data(kCollectionRole).toString() == key)
        return item->text();
    return std::nullopt;
}

std::optional<QString> MeetingsSidebarColumn::currentTitle() const
{
    if (QListWidgetItem *item = m_collections->currentItem())
        return item->text();
    return std::nullopt;
}

void MeetingsSidebarColumn::stopActivity()
{
    if (m_activity)
        m_activity->stop();
}

} // namespace ostrel

#include "moc_MeetingsSidebarColumn.cpp"
