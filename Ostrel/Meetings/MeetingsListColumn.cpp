/*
 * Builds and redraws the column that lists meetings: header with sort and filter, search field,
 * rows, and the button that leaves the archive. A render gathers a snapshot of section state and
 * services, has MeetingsPlainList::build turn it into rows, and compares text keys of those rows
 * with the last drawing, so that the list widget is refilled only on a difference. User input goes
 * the other way: clicks, keys, swipes and menus become calls on the m_page callbacks or on
 * m_section. Work that may rebuild the rows is mostly posted with a zero timer, so the widget that
 * sent the signal is not deleted inside its own handler.
 */
#include "Ostrel/Meetings/MeetingsListColumn.h"

#include "Ostrel/Shell/WindowRegions.h"

#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/FocusGuardedList.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/ListCardDelegate.h"
#include "Ostrel/Design/ListNavigation.h"
#include "Ostrel/Design/ListSelection.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/QuietStateView.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Design/Spacing.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Meetings/MeetingRecurringTimelineList.h"
#include "Ostrel/Meetings/MeetingsListHeader.h"
#include "Ostrel/Meetings/MeetingsSection.h"
#include "Ostrel/Meetings/UpcomingMeetingRows.h"
#include "Ostrel/Shell/SearchFields.h"
#include "Ostrel/Shell/SidebarFooter.h"
#include "Ostrel/Shell/SortCommands.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Calendar/UpcomingMeetingStore.h"
#include "OstrelKit/Meetings/MeetingsListSources.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QPointer>
#include <QtCore/QSignalBlocker>
#include <QtGui/QMouseEvent>
#include <QtGui/QResizeEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <cstdlib>
#include <utility>

namespace ostrel {

namespace {

// A row's lines as one line: a screen reader reads a line break aloud.
QString spokenRow(const QString &text)
{
    // Lines that are blank after trimming are dropped, so no empty pause is spoken: "Plan\n\n 9:00
    // " becomes "Plan, 9:00".
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    return lines.join(QStringLiteral(", "));
}

QString listColumnText(const char *key)
{
    return Strings::TextLookup::localizedText(key);
}

// Horizontal wheel travel that archives a row, in the units the wheel event gives: pixels where
// the device reports them, otherwise eighths of a degree. Steps add up with their sign, so -100,
// -100 and -40 reach it, while 200 followed by -100 leaves only 100.
constexpr int kSwipeDistance = 240;

// Focus coming into Qt's list makes its first row current, which would open a meeting nobody
// picked and leave the keys no "nothing selected" to start from.
class MeetingRowsList : public FocusGuardedList<QListWidget> {
public:
    using FocusGuardedList::FocusGuardedList;
    // Called when the width has changed, before the new layout is scheduled. It may be left empty.
    std::function<void()> onWidthChange;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QListWidget::resizeEvent(event);
        // A day-grouped row's height follows how its title wraps at this width; the list lays its
        // rows out again by itself only when its height changes.
        if (event->size().width() != event->oldSize().width()) {
            // Heights stored for the old width are corrected first, so that the layout scheduled
            // next already works with the new ones.
            if (onWidthChange)
                onWidthChange();
            scheduleDelayedItemsLayout();
        }
    }
    void focusInEvent(QFocusEvent *event) override
    {
        // With a current row there is nothing to undo, so focus takes its usual way. Only a list
        // without one needs the handling below.
        if (currentIndex().isValid()) {
            FocusGuardedList::focusInEvent(event);
            return;
        }
        {
            // The blocker silences the list itself, so currentItemChanged goes out neither for the
            // row made current nor for its removal. The selection model is another object and
            // still sends its signals. A row that ended up selected as well stays current; one
            // that is merely current is reset, with NoUpdate leaving the selection alone.
            const QSignalBlocker quiet(this);
            FocusGuardedList::focusInEvent(event);
            if (currentIndex().isValid() && !selectionModel()->isSelected(currentIndex()))
                selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        }
    }
};


} // namespace

// Widgets are parented to the column or to one another, so Qt deletes them with it; the title,
// menus and notes button belong to the header and are only borrowed here. The section is held by
// reference and must outlive the column. The services and page callbacks are moved into members
// before the connections that use them are made.
MeetingsListColumn::MeetingsListColumn(MeetingsSection &section, Services services, Page page, GregorianCalendar calendar, QWidget *parent)
    : QWidget(parent), m_section(section), m_services(std::move(services)), m_page(std::move(page)), m_calendar(std::move(calendar))
{
    auto *column = this;
    column->setMinimumWidth(240);
    column->setObjectName(QStringLiteral("meetings.list.column"));
    WindowRegions::mark(column, WindowRegions::Region::list);
    // The shared header spans the column; what follows keeps the column's usual margins.
    auto *outer = new QVBoxLayout(column);
    // Read before they are zeroed on the next line: the inner layout gets the left, right and
    // bottom margins back, while the header runs to the edges.
    const QMargins margins = outer->contentsMargins();
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *header = new MeetingsListHeader(column);
    outer->addWidget(header);
    m_listTitle = header->titleLabel();
    m_sort = header->sortMenu();
    m_filter = header->filterMenu();
    m_takeNotes = header->takeNotesButton();
    connect(m_takeNotes, &QAbstractButton::clicked, this, [this] {
        // A missing canTakeNotes counts as permission; a missing takeNotes makes the click do
        // nothing.
        if (m_services.takeNotes && (!m_services.canTakeNotes || m_services.canTakeNotes()))
            m_services.takeNotes();
    });
    auto *v = new QVBoxLayout;
    v->setContentsMargins(margins.left(), 0, margins.right(), margins.bottom());
    outer->addLayout(v, 1);

    // The design's rounded field, as every other search of the window.
    auto *search = new AppSearchField(listColumnText("Search meetings"), QStringLiteral("meetings.search"), Typography::font(13), {}, column);
    m_search = search->input();
    // textEdited comes only from the user's typing, not from setText() or clear(), so text written
    // by the code starts no delayed search. Each keystroke restarts the timer, so the search runs
    // once typing has paused for the interval.
    connect(m_search, &QLineEdit::textEdited, this, [this] { m_searchDelay.start(); });
    v->addWidget(search);

    auto *rows = new MeetingRowsList(column);
    // Keeps the height of the empty row in step with the width its text wraps at.
    rows->onWidthChange = [this] { sizeEmptyRow(); };
    m_list = rows;
    m_list->setObjectName(QStringLiteral("meetings.list"));
    // The rows draw themselves as cards, as wide as the list: no frame or sideways scrolling.
    m_list->setItemDelegate(new ListCardDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setMouseTracking(true);
    // itemClicked also fires for the row that is already current, where currentItemChanged stays
    // silent. A click on another row can reach rowActivated through both connections, so
    // activating the same row twice in a row has to be harmless.
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { m_page.rowActivated(item); });
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        // Focus coming into a list with no current row makes its first row current: while a
        // recording shows, that must not replace it with a meeting nobody picked.
        if (m_listFocusEntering && m_section.mode() == MeetingsSection::DetailMode::recording)
            return;
        // While the page is rendering, the current row is set by the code and not by the user, so
        // it must not be opened again. The null item that comes when the list is cleared is
        // skipped too.
        if (!m_page.rendering() && item)
            m_page.rowActivated(item);
    });
    // Focus events arrive at the list itself, mouse and wheel events at its viewport, so
    // eventFilter() is installed on both.
    m_list->installEventFilter(this);
    // Up and down walk the chosen rows (headers and Load more are none of them); Return does nothing.
    new ListKeyboardNavigation(
        m_list,
        [this] {
            // Headings and Load more rows carry no row id and have no item flags, so they drop out
            // here. Rows of unfinished meetings have an id and are walked like the others.
            QVariantList items;
            for (int i = 0; i < m_list->count(); ++i) {
                const QListWidgetItem *item = m_list->item(i);
                const QString id = item->data(kRowIDRole).toString();
                if (!id.isEmpty() && (item->flags() & Qt::ItemIsSelectable) && !item->isHidden())
                    items.push_back(id);
            }
            return items;
        },
        [this]() -> QVariant {
            const QListWidgetItem *current = m_list->currentItem();
            // A row that is current without being selected counts as no choice, in line with the
            // focus handling in MeetingRowsList.
            if (!current || !current->isSelected())
                return {};
            return current->data(kRowIDRole);
        },
        [this](const QVariant &id) {
            for (int i = 0; i < m_list->count(); ++i) {
                QListWidgetItem *item = m_list->item(i);
                // Picks the first row with this id. If the rows were rebuilt without it, the
                // selection stays as it is.
                if (item->data(kRowIDRole) == id) {
                    m_list->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
                    m_list->scrollToItem(item);
                    return;
                }
            }
        },
        m_list);
    // A row of the engaged selection acts for the whole selection and keeps it; another row
    // becomes the one selection, opens, and is acted on alone.
    auto *rowMenu = new ListSelectionContextMenu(m_list, kRowIDRole);
    rowMenu->prepareRow = [this](const QString &rowID) { m_page.prepareRowMenu(rowID); };
    rowMenu->rowCommands = [this](const QString &rowID) { return m_page.rowMenuCommands(rowID); };
    // Ctrl+A selects every row for the bulk commands; Escape clears that selection.
    m_selectionKeys = new ListSelectionKeys(m_list);
    m_selectionKeys->selectAll = [this] { m_page.selectAllRows(); };
    m_selectionKeys->clear = [this] { return m_page.clearRowSelection(); };
    m_list->setSpacing(Spacing::xxSmall);
    m_list->viewport()->installEventFilter(this);
    v->addWidget(m_list, 1);
    // Shares the column's space with the plain list and starts hidden. Both have the same stretch,
    // and a hidden widget takes no room in the layout, so the one shown fills the area.
    m_timeline = new MeetingRecurringTimelineList(m_calendar, column);
    m_timeline->hide();
    // A series' timeline takes the same keys for its rows.
    m_timelineKeys = new ListSelectionKeys(m_timeline);
    m_timelineKeys->selectAll = [this] { m_page.selectAllRows(); };
    m_timelineKeys->clear = [this] { return m_page.clearRowSelection(); };
    // One request serves both lists: whoever asks for focus need not know which of them is shown.
    m_listFocus = new ViewFocusRequest(this);
    m_timeline->setFocusRequest(m_listFocus);
    // The plain list takes it while it is the list shown; the timeline follows it itself.
    connect(m_listFocus, &ViewFocusRequest::generationChanged, m_list, [this] {
        if (m_list->isVisible())
            m_list->setFocus(Qt::OtherFocusReason);
    });
    v->addWidget(m_timeline, 1);
    // Out of the archive, back to all meetings.
    m_backToMeetings = new SidebarFooterButton(listColumnText("Back to meetings"), QStringLiteral("chevron.backward"), true, column);
    m_backToMeetings->setObjectName(QStringLiteral("meetings.list.backToMeetings"));
    m_backToMeetings->setActive(true);
    m_backToMeetings->hide();
    connect(m_backToMeetings, &SidebarFooterButton::clicked, this, [this] {
        // Posted so that the click has finished before the state changes: leaving the archive
        // makes renderHeader() hide this very button. The collection and mode are set before the
        // reload, which then reads for the new place.
        QTimer::singleShot(0, this, [this] {
            MeetingsCollection all;
            all.kind = MeetingsCollection::Kind::all;
            m_section.setMeetingCollection(all, false);
            m_section.setMode(MeetingsSection::DetailMode::meeting);
            m_section.reloadMeetings();
        });
    });
    v->addWidget(m_backToMeetings);

    m_searchDelay.setSingleShot(true);
    m_searchDelay.setInterval(250);
    connect(&m_searchDelay, &QTimer::timeout, this, [this] {
        // The trimmed text is stored before the reload, so the read uses it. renderRows() trims
        // the field in its comparison for the same reason.
        m_section.setSearchText(m_search->text().trimmed());
        m_section.reloadMeetings();
    });
    m_rowSpinner.setInterval(83);
    // A tick repaints the spinners alone: the whole list 12 times a second cost an idle program
    // several per cent of a core while a meeting was being processed.
    connect(&m_rowSpinner, &QTimer::timeout, this, [this] {
        // With no spinner in view the region is empty and the tick paints nothing. The timer
        // itself is started and stopped by renderPlainRows().
        if (const QRegion region = ListCardDelegate::spinnerRegion(*m_list); !region.isEmpty())
            m_list->viewport()->update(region);
    });
}

MeetingsListColumn::~MeetingsListColumn() = default;

// The stored value wins when a defaults store is present; m_sortRaw stands in only without one.
// The result is a value that ListSorts::meetingSort accepts, or "newest".
QString MeetingsListColumn::sortRaw() const
{
    const std::optional<QString> stored = m_services.defaults ? m_services.defaults->string(QString::fromLatin1(kSortKey)) : m_sortRaw;
    // Anything else that was stored reads as newest first.
    return stored && ListSorts::meetingSort(*stored) ? *stored : QStringLiteral("newest");
}

void MeetingsListColumn::setSortRaw(const QString &raw)
{
    // Stored before renderList(), because the render reads the order back through sortRaw(). The
    // same test for defaults decides the place there, so reading and writing must keep to the same
    // choice.
    if (m_services.defaults)
        m_services.defaults->set(QString::fromLatin1(kSortKey), raw);
    else
        m_sortRaw = raw;
    m_page.renderList();
}

// Takes one snapshot of what a render depends on, so that building the rows and drawing them work
// from the same values and the same "now". Rows refer to meetings, events and jobs by index into
// this input, so its vectors must not be reordered or filtered between the two steps.
MeetingsPlainList::Input MeetingsListColumn::plainListInput() const
{
    const auto place = m_section.state().meetingsPlace();
    MeetingsPlainList::Input input;
    input.meetings = m_section.meetings();
    using C = MeetingsPlainList::Collection;
    const auto kind = place.collection.kind;
    // Upcoming and the two kinds of series map to their counterparts; any other kind is listed as
    // all meetings.
    input.collection = kind == MeetingsCollection::Kind::upcoming  ? C::upcoming
                       : kind == MeetingsCollection::Kind::series  ? C::series
                       : kind == MeetingsCollection::Kind::localSeries ? C::localSeries
                                                                        : C::all;
    input.seriesID = place.collection.id;
    input.showingArchived = place.archived;
    // Already filtered by time, search text and the availability switch, and empty outside the
    // unarchived upcoming collection.
    for (const UpcomingEvent &e : visibleUpcomingEvents())
        input.events.push_back({e.id(), e.title, e.startsAt, e.endsAt, e.isAllDay, e.isAvailabilityMarker()});
    input.showAvailabilityEvents = m_showAvailabilityEvents;
    input.upcomingLimit = m_section.upcomingLimit();
    input.upcomingHasNextPage = m_services.upcoming && m_services.upcoming->nextCursor();
    input.searchText = m_section.searchText();
    input.sortRaw = sortRaw();
    input.hasLoadedMeetings = m_section.hasLoadedMeetings();
    input.loadError = m_section.loadError();
    input.canLoadMore = m_section.canLoadMore();
    // A job id whose lookup gives nothing is left out, so positions here can differ from those in
    // recoveryJobs(): with ids A, B, C and no job for B, C sits at index 1. Row indexes refer to
    // this shortened vector.
    if (m_services.recoveryJob)
        for (const QString &jobID : m_section.recoveryJobs())
            if (auto job = m_services.recoveryJob(jobID))
                input.recoveryJobs.push_back(std::move(*job));
    // The clock can be supplied through the services; without one the real time is used.
    input.now = m_services.now ? m_services.now() : Date::now();
    return input;
}

void MeetingsListColumn::renderSortMenu(const QString &sortRaw)
{
    const MeetingListSort sort = ListSorts::meetingSort(sortRaw).value_or(MeetingListSort::newest);
    std::vector<Command> sortCommands =
        SortCommands::meetingListSort(sort, [this](MeetingListSort chosen) { setSortRaw(ListSorts::rawValue(chosen)); });
    // The help names the order in use.
    for (const Command &command : sortCommands)
        if (command.checked) {
            m_sort->setToolTip(Strings::Meeting::sortMeetingsText(command.title));
            m_sort->setAccessibleName(m_sort->toolTip());
        }
    m_sort->setCommands(std::move(sortCommands));
}

// Gives one or two rows: a day header first when this event opens a new day, then the event
// itself. The header has no id, so it is neither walked by the keys nor opened.
std::vector<MeetingsListRow> MeetingsListColumn::eventRows(const MeetingsPlainList::Event &event, bool dayStart, Date now) const
{
    std::vector<MeetingsListRow> rows;
    if (dayStart) {
        MeetingsListRow header;
        header.kind = MeetingsListRow::Kind::dayHeader;
        header.text = UpcomingMeetingRows::dayHeader(event.startsAt, now, m_calendar);
        rows.push_back(std::move(header));
    }
    MeetingsListRow item;
    item.compact = true;
    // The "event:" prefix tells calendar rows from recorded meetings. eventFilter() tests for it,
    // so the two places must agree.
    item.id = QStringLiteral("event:") + event.id;
    item.title = event.title.isEmpty() ? listColumnText("Untitled meeting") : event.title;
    item.time = UpcomingMeetingRows::listTime(event.startsAt, event.isAllDay, m_calendar);
    // An all-day event gets no duration, and its text then ends after the time. For other events
    // the text is the title, a line break, the time and " · " with the duration, which spokenRow()
    // turns into a single line.
    if (!event.isAllDay)
        item.duration = UpcomingMeetingRows::listDuration(event.endsAt.secondsSince(event.startsAt));
    item.text = item.title + QLatin1Char('\n') + item.time + (item.duration ? QStringLiteral(" \u00b7 ") + *item.duration : QString());
    const auto place = m_section.state().meetingsPlace();
    // The place stores the bare event id, so the comparison uses event.id and not the prefixed row
    // id. No event is marked while the page shows something other than a meeting.
    item.selected = m_page.showsMeeting() && place.upcoming && event.id == *place.upcoming;
    rows.push_back(std::move(item));
    return rows;
}

// Works in two passes. The first turns the rows into what they will show and writes a text key for
// each; the second refills the list widget, and runs only if the keys differ from the last
// drawing. A value whose change alone should redraw the list has to be part of its row's key.
void MeetingsListColumn::renderPlainRows(const MeetingsPlainList::Input &input, const MeetingsPlainList::Result &result)
{
    // What each row shows, worked out once: a read that changed nothing keeps the rows as they
    // are (the timed reads come every 30 seconds while the list is on screen).
    struct Shown {
        // Points into result.rows, which stays alive and unchanged for the whole call. It must not
        // be kept beyond it.
        const MeetingsPlainList::Row *row = nullptr;
        MeetingsRecoveryRow recovery;
        std::vector<MeetingsListRow> meetingRows;
    };
    std::vector<Shown> shownRows;
    QStringList drawing;
    const QSet<QString> unread = m_services.unreadNotes ? m_services.unreadNotes() : QSet<QString>();
    // An unfinished meeting is marked as chosen only while the detail shows a recording; in other
    // modes no job id is passed on.
    const std::optional<QString> shownJob =
        m_section.mode() == MeetingsSection::DetailMode::recording ? m_section.recoveryJobID() : std::nullopt;
    // Gathered in the first pass, so the spinner timer is started or stopped correctly even when
    // the rows are not drawn again.
    bool spinning = false;
    for (const MeetingsPlainList::Row &row : result.rows) {
        Shown shown;
        shown.row = &row;
        // Control characters separate the fields, as they are not expected in titles. Without them
        // "ab" next to "c" would give the same key as "a" next to "bc", and the change would go
        // unnoticed.
        QString key = QString::number(int(row.kind)) + QLatin1Char('\x1f') + row.id;
        switch (row.kind) {
        case MeetingsPlainList::Row::Kind::recoveryHeader:
            break;
        case MeetingsPlainList::Row::Kind::recovery: {
            // The index refers to the jobs in the input, not to the section's own list of job ids.
            shown.recovery = MeetingsPageSpec::recoveryRow(input.recoveryJobs[row.index], shownJob, m_calendar);
            key += QLatin1Char('\x1f') + shown.recovery.title + QLatin1Char('\x1f') + shown.recovery.started + QLatin1Char('\x1f')
                   + shown.recovery.symbol + QString::number(int(shown.recovery.chosen));
            break;
        }
        case MeetingsPlainList::Row::Kind::loadMore:
            // The loading state is in the key, so that starting or ending a load rebuilds the row
            // with the right button state.
            key += QLatin1Char('\x1f') + QString::number(int(m_section.loadingMore()));
            break;
        case MeetingsPlainList::Row::Kind::empty:
            if (const std::optional<MeetingsListEmptySpec> empty = MeetingsPageSpec::listEmpty(result.empty))
                key += QLatin1Char('\x1f') + empty->content.title + QLatin1Char('\x1e') + empty->content.body + QLatin1Char('\x1e')
                       + empty->symbol + QString::number(int(empty->loading)) + QString::number(int(empty->action)) + empty->actionTitle;
            break;
        case MeetingsPlainList::Row::Kind::loadMoreUpcoming: {
            const UpcomingMeetingStore *store = m_services.upcoming;
            // Stale and loading both change the button drawn below, so both are in the key.
            // Without a store both read as 0.
            key += QLatin1Char('\x1f') + QString::number(int(store && store->isLoading())) + QString::number(int(store && store->isStale()));
            break;
        }
        case MeetingsPlainList::Row::Kind::event:
            shown.meetingRows = eventRows(input.events[row.index], row.dayStart, input.now);
            // The selected mark is part of the key, so moving the selection redraws the list
            // although the texts are the same.
            for (const MeetingsListRow &one : shown.meetingRows)
                key += QLatin1Char('\x1f') + QString::number(int(one.kind)) + one.text + QLatin1Char('\x1e') + one.id
                       + QString::number(int(one.selected));
            break;
        // The remaining kinds are recorded meetings. One row of the result may give several rows
        // here, such as a day header and its meeting, and they share a single key.
        default:
            shown.meetingRows = MeetingsPageSpec::meetingRows(row, result, input.meetings, m_page.currentMeeting(), input.now, m_calendar, unread);
            for (const MeetingsListRow &one : shown.meetingRows) {
                // A missing progress is written as "-", and the flag after it tells it from a
                // progress text that is itself "-": "-0" against "-1".
                key += QLatin1Char('\x1f') + QString::number(int(one.kind)) + one.text + QLatin1Char('\x1e') + one.title
                       + QLatin1Char('\x1e') + one.preview + QLatin1Char('\x1e') + one.footer + QLatin1Char('\x1e') + one.id
                       + QLatin1Char('\x1e') + one.progress.value_or(QStringLiteral("-")) + QString::number(int(one.progress.has_value()))
                       + QString::number(int(one.selected)) + QString::number(int(one.failed)) + QString::number(int(one.unread))
                       + QString::number(int(one.attachments)) + QString::number(int(one.compact)) + QLatin1Char('\x1e') + one.time
                       + QLatin1Char('\x1e') + one.duration.value_or(QStringLiteral("-"));
                spinning = spinning || one.progress.has_value();
            }
            break;
        }
        drawing << key;
        shownRows.push_back(std::move(shown));
    }

    if (drawing != m_drawnList) {
        m_drawnList = drawing;
        // The rows are made again; the reader's place in them stays.
        const int scrolled = m_list->verticalScrollBar()->value();
        // A pressed "Load more" goes with the rows: the keyboard stays in the list, not the next pane.
        QWidget *focused = QApplication::focusWidget();
        // clear() deletes the widgets set on items, and a focused one among them would lose the
        // focus with it. The check therefore comes before the rows go.
        const bool rowWidgetFocused = focused && focused != m_list && m_list->isAncestorOf(focused);
        if (rowWidgetFocused)
            m_list->setFocus(Qt::OtherFocusReason);
        m_list->clear();
        QListWidgetItem *selected = nullptr;
        for (const Shown &shown : shownRows) {
            const MeetingsPlainList::Row &row = *shown.row;
            if (row.kind == MeetingsPlainList::Row::Kind::recoveryHeader) {
                auto *header = new QListWidgetItem(listColumnText("Unfinished meetings"), m_list);
                // No flags means the heading can be neither selected nor enabled, so it cannot
                // become the chosen row.
                header->setFlags(Qt::NoItemFlags);
                header->setData(ListCardDelegate::listHeadingRole, header->text());
                continue;
            }
            if (row.kind == MeetingsPlainList::Row::Kind::recovery) {
                const MeetingsRecoveryRow &recovery = shown.recovery;
                auto *item = new QListWidgetItem(recovery.title + QLatin1Char('\n') + recovery.started, m_list);
                item->setData(ListCardDelegate::titleRole, recovery.title);
                item->setData(ListCardDelegate::footerRole, recovery.started);
                // The kind's symbol before the title; the start after the calendar's.
                item->setData(ListCardDelegate::titleSymbolRole, recovery.symbol);
                item->setData(ListCardDelegate::detailsDateRole, recovery.started);
                item->setData(Qt::AccessibleTextRole, spokenRow(item->text()));
                item->setData(kRowIDRole, row.id);
                // Only remembered here and made current after all rows exist. If more than one row
                // is marked, the last one wins.
                if (recovery.chosen)
                    selected = item;
                continue;
            }
            if (row.kind == MeetingsPlainList::Row::Kind::empty) {
                // Asked for again from the same result as in the first pass. When it gives
                // nothing, no row is added.
                if (const std::optional<MeetingsListEmptySpec> empty = MeetingsPageSpec::listEmpty(result.empty))
                    addEmptyRow(*empty);
                continue;
            }
            if (row.kind == MeetingsPlainList::Row::Kind::loadMoreUpcoming) {
                const UpcomingMeetingStore *store = m_services.upcoming;
                auto *item = new QListWidgetItem(m_list);
                item->setFlags(Qt::NoItemFlags);
                auto *more = new LoadMoreRow(Strings::App::loadMoreUpcomingMeetings(), m_list);
                more->setObjectName(QStringLiteral("meetings.list.loadMoreUpcoming"));
                // Made again with each drawing, it would come last in the window's Tab order.
                QWidget::setTabOrder(m_list, more);
                // A missing store leaves the button enabled and not loading; loadMoreUpcoming()
                // copes with that case. A stale store disables it without showing a load.
                more->setLoading(store && store->isLoading());
                more->setEnabled(!(store && (store->isStale() || store->isLoading())));
                // The load can redraw the list and so delete this button. The zero timer lets its
                // click return first, and with the column as context the call is dropped if the
                // column is gone by then.
                connect(more, &QAbstractButton::clicked, this, [this] { QTimer::singleShot(0, this, [this] { loadMoreUpcoming(); }); });
                // An item does not take its height from the widget set on it, so the hint is
                // copied over.
                item->setSizeHint(more->sizeHint());
                m_list->setItemWidget(item, more);
                continue;
            }
            if (row.kind == MeetingsPlainList::Row::Kind::loadMore) {
                auto *item = new QListWidgetItem(m_list);
                item->setFlags(Qt::NoItemFlags);
                auto *more = new LoadMoreRow(listColumnText("Load more"), m_list);
                more->setObjectName(QStringLiteral("meetings.list.loadMore"));
                QWidget::setTabOrder(m_list, more);
                more->setLoading(m_section.loadingMore());
                // Posted for the same reason as the button for upcoming meetings: the redraw that
                // follows deletes the sender.
                connect(more, &QAbstractButton::clicked, this, [this] { QTimer::singleShot(0, this, [this] { m_section.loadMoreHistory(); }); });
                item->setSizeHint(more->sizeHint());
                m_list->setItemWidget(item, more);
                continue;
            }
            for (const MeetingsListRow &one : shown.meetingRows) {
                auto *item = new QListWidgetItem(one.text, m_list);
                // Day headers get only their heading role. They have no row id, so clicks, keys
                // and the row menu have nothing to act on.
                if (one.kind == MeetingsListRow::Kind::dayHeader) {
                    item->setFlags(Qt::NoItemFlags);
                    item->setData(ListCardDelegate::dayHeadingRole, one.text);
                    continue;
                }
                item->setData(Qt::AccessibleTextRole, spokenRow(one.text));
                item->setData(ListCardDelegate::titleRole, one.title);
                item->setData(ListCardDelegate::previewRole, one.preview);
                item->setData(ListCardDelegate::footerRole, one.footer);
                // Set only for rows that have details. An absent match or duration is stored as an
                // empty string.
                if (one.details) {
                    item->setData(ListCardDelegate::detailsDateRole, one.details->date);
                    item->setData(ListCardDelegate::detailsNotesRole, one.details->notes);
                    item->setData(ListCardDelegate::detailsTranscriptRole, one.details->transcript);
                    item->setData(ListCardDelegate::detailsMatchRole, one.details->matchAt.value_or(QString()));
                    item->setData(ListCardDelegate::detailsDurationRole, one.details->duration.value_or(QString()));
                }
                item->setData(ListCardDelegate::compactRole, one.compact);
                item->setData(ListCardDelegate::timeRole, one.time);
                item->setData(ListCardDelegate::durationRole, one.duration.value_or(QString()));
                item->setData(ListCardDelegate::progressRole, one.progress.has_value());
                item->setData(ListCardDelegate::warningRole, one.failed);
                item->setData(ListCardDelegate::unreadRole, one.unread);
                item->setData(ListCardDelegate::attachmentRole, one.attachments);
                if (!one.marks.isEmpty()) {
                    item->setToolTip(one.marks.join(QLatin1Char('\n')));
                    item->setData(Qt::AccessibleDescriptionRole, one.marks.join(QStringLiteral(", ")));
                }
                // The id ties the row to the keyboard walk, the row menu, modifier clicks and
                // swipes, which all look it up through this role.
                item->setData(kRowIDRole, one.id);
                if (one.selected)
                    selected = item;
            }
        }
        // A null item leaves the list without a current row. Setting one sends currentItemChanged,
        // which would open the row again unless m_page.rendering() is true, so the render has to
        // run with that set. The scroll position is restored afterwards because making a row
        // current can scroll to it.
        m_list->setCurrentItem(selected);
        m_list->verticalScrollBar()->setValue(scrolled);
    }
    // Rows of meetings being worked on turn their spinners.
    if (spinning != m_rowSpinner.isActive())
        spinning ? m_rowSpinner.start() : m_rowSpinner.stop();
}

// Adds the row that stands in for missing content, with a button when the spec offers an action.
// The item owns no text of its own; the view set on it draws everything.
void MeetingsListColumn::addEmptyRow(const MeetingsListEmptySpec &empty)
{
    // A row of the list, under any unfinished meetings, so that those stay within reach.
    auto *item = new QListWidgetItem(m_list);
    item->setFlags(Qt::NoItemFlags);
    // The mark by which sizeEmptyRow() and emptyState() find this row again.
    item->setData(kEmptyRowRole, true);
    auto *view = new QuietStateView(empty.content, empty.symbol, QuietStateView::Placement::compact, empty.loading, m_list);
    // eventFilter() recognises the view by this exact name when its layout changes, so the name is
    // more than a label.
    view->setObjectName(QStringLiteral("meetings.list.empty"));
    if (empty.action != MeetingsListEmptySpec::Action::none) {
        auto *action = new QuietActionButton(empty.actionTitle, std::nullopt, ActionTone::neutral, view);
        action->setObjectName(QStringLiteral("meetings.list.empty.action"));
        connect(action, &QAbstractButton::clicked, this, [this, kind = empty.action] {
            // The row goes with the list it empties: act after the click has returned.
            QTimer::singleShot(0, this, [this, kind] { runEmptyAction(kind); });
        });
        view->addAction(action);
        m_list->setItemWidget(item, view);
        // The keys reach it next after the list it sits in, not at the end of the window.
        QWidget::setTabOrder(m_list, action);
    } else {
        m_list->setItemWidget(item, view);
    }
    // Brings the view's LayoutRequest events to eventFilter(), which measures the row again. The
    // first measuring follows at once, since no such event need have come yet.
    view->installEventFilter(this);
    sizeEmptyRow();
}

// Gives the empty row the height its wrapped text needs at the present width. Safe to call with no
// such row, when the loop finds nothing to do.
void MeetingsListColumn::sizeEmptyRow()
{
    // The list's spacing lies on both sides of a row: a viewport of 300 with a spacing of 4 leaves
    // 292. The lower bound of 0 covers a list too narrow to have room left.
    const int width = std::max(0, m_list->viewport()->width() - 2 * m_list->spacing());
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem *item = m_list->item(i);
        if (!item->data(kEmptyRowRole).toBool())
            continue;
        if (QWidget *view = m_list->itemWidget(item)) {
            // Style and font must be applied before measuring, or the height would be worked out
            // for the wrong text size.
            view->ensurePolished();
            const int height = view->heightForWidth(width);
            // The larger value is taken because heightForWidth() gives -1 for a widget whose
            // height does not depend on its width; the size hint then decides.
            item->setData(ListCardDelegate::rowHeightRole, std::max(height, view->sizeHint().height()));
        }
    }
}

// Gives null when the list has no empty row, so callers must check. The view belongs to the list
// and is deleted when the rows are drawn again: don't keep the pointer.
QuietStateView *MeetingsListColumn::emptyState() const
{
    for (int i = 0; i < m_list->count(); ++i)
        if (QListWidgetItem *item = m_list->item(i); item->data(kEmptyRowRole).toBool())
            return qobject_cast<QuietStateView *>(m_list->itemWidget(item));
    return nullptr;
}

// Runs after the click has returned, by way of the zero timer in addEmptyRow(), as each of the
// actions can remove the button that asked for it.
void MeetingsListColumn::runEmptyAction(MeetingsListEmptySpec::Action kind)
{
    switch (kind) {
    case MeetingsListEmptySpec::Action::showAllEvents:
        setShowAvailabilityEvents(true);
        break;
    case MeetingsListEmptySpec::Action::reload:
        m_section.reloadMeetings();
        break;
    case MeetingsListEmptySpec::Action::clearSearch:
        // clear() sends no textEdited, so the delayed search does not start by itself. The
        // section's text is therefore emptied and the reload asked for directly.
        m_search->clear();
        m_section.setSearchText(QString());
        m_section.reloadMeetings();
        break;
    case MeetingsListEmptySpec::Action::none:
        break;
    }
}

// Both lists share one switch, so the selection keys behave the same whichever of them is shown.
void MeetingsListColumn::setSelectionKeysActive(bool active)
{
    m_selectionKeys->active = active;
    m_timelineKeys->active = active;
}

void MeetingsListColumn::setTitle(const QString &title)
{
    m_listTitle->setText(title);
    // Set only on a change, so that repeated renders with the same title don't announce the name
    // to screen readers again.
    if (m_list->accessibleName() != title)
        m_list->setAccessibleName(title);
}

// Chooses the controls by place: the archive has sorting and the way back, all meetings have
// sorting, filter and notes, upcoming has filter and notes, and a series has notes alone.
void MeetingsListColumn::renderHeader(const WindowState::MeetingsPlace &place)
{
    const auto kind = place.collection.kind;
    m_sort->setVisible(place.archived || kind == MeetingsCollection::Kind::all);
    const bool filters = !place.archived && (kind == MeetingsCollection::Kind::all || kind == MeetingsCollection::Kind::upcoming);
    m_filter->setVisible(filters);
    std::vector<Command> commands;
    if (filters) {
        Command only;
        only.title = listColumnText("Meetings only");
        only.id = QStringLiteral("meetings-only");
        only.help = only.subtitle = listColumnText("Exclude all-day, OOO and WFH");
        only.icon = QStringLiteral("video");
        only.checked = !m_showAvailabilityEvents;
        // The value at the time of rendering is captured, so the command always asks for the
        // opposite of what its check mark shows. setShowAvailabilityEvents() renders again after a
        // change, which replaces the command with one for the new state.
        only.action = [this, was = m_showAvailabilityEvents] { setShowAvailabilityEvents(!was); };
        commands.push_back(std::move(only));
    }
    // When the filter does not apply, this sets an empty list, so no old command stays behind the
    // hidden button.
    m_filter->setCommands(std::move(commands));
    m_takeNotes->setVisible(!place.archived);
    m_backToMeetings->setVisible(place.archived);
}

void MeetingsListColumn::renderRows()
{
    // The field follows the section's text, except while a typed search is still waiting in the
    // timer, which would otherwise be overwritten. Comparing trimmed text keeps a space just
    // typed: "plan " against "plan" counts as equal and is left alone.
    if (m_search->text().trimmed() != m_section.searchText() && !m_searchDelay.isActive())
        m_search->setText(m_section.searchText());
    m_list->show();
    const MeetingsPlainList::Input input = plainListInput();
    renderSortMenu(input.sortRaw);
    const MeetingsPlainList::Result result = MeetingsPlainList::build(input, m_calendar);
    // Kept for loadMoreUpcoming(), which passes on how many events the last render held.
    m_upcomingHeld = result.keptEvents.size();
    renderPlainRows(input, result);
}

void MeetingsListColumn::hideRows()
{
    // The items and their keys stay, so a later renderRows() with unchanged content shows them
    // without building them again.
    m_list->hide();
}

bool MeetingsListColumn::eventFilter(QObject *watched, QEvent *event)
{
    // A filter sees the event before the list does, so the flag is already up when the list
    // handles the focus. The currentItemChanged handler reads it while a recording shows.
    if (watched == m_list && event->type() == QEvent::FocusIn && !m_list->currentItem()) {
        // Ends once the list has handled the focus; no key reaches it before.
        m_listFocusEntering = true;
        QTimer::singleShot(0, this, [this] { m_listFocusEntering = false; });
    }
    // Press, double click and release are all held back, so that the list does not get a release
    // or double click without its press.
    if (watched == m_list->viewport()
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick
            || event->type() == QEvent::MouseButtonRelease)) {
        // Shift and Ctrl clicks gather rows for the bulk commands; the list's own selection
        // never sees them.
        auto *mouse = static_cast<QMouseEvent *>(event);
        const Qt::KeyboardModifiers modifiers = mouse->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
        // Only a left click with Shift or Ctrl looks up a row. Anything else leaves the id empty
        // and falls through to the list's own handling, as do rows with other id prefixes.
        QListWidgetItem *item = modifiers && mouse->button() == Qt::LeftButton ? m_list->itemAt(mouse->position().toPoint()) : nullptr;
        const QString id = item ? item->data(kRowIDRole).toString() : QString();
        if (id.startsWith(QLatin1String("meeting:")) || id.startsWith(QLatin1String("event:"))) {
            // Only the press acts: a double click arrives as press, release, double click,
            // release, and so counts once. The click is swallowed even when no rowClicked is set.
            if (event->type() == QEvent::MouseButtonPress && m_page.rowClicked) {
                m_list->setFocus(Qt::MouseFocusReason);
                QTimer::singleShot(0, this, [this, id, modifiers] { m_page.rowClicked(id, modifiers); });
            }
            return true;
        }
    }
    if (watched == m_list->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        // Pixel steps are preferred where the device gives them; a plain wheel leaves them null
        // and reports angles.
        const QPoint delta = wheel->pixelDelta().isNull() ? wheel->angleDelta() : wheel->pixelDelta();
        // Mostly sideways movement is taken as a swipe and not passed on, even off a meeting row.
        // Mostly vertical movement goes on to the list and scrolls it, without touching the
        // distance gathered so far.
        if (std::abs(delta.x()) > std::abs(delta.y())) {
            QListWidgetItem *item = m_list->itemAt(wheel->position().toPoint());
            const QString id = item ? meetingOfListRow(item->data(kRowIDRole).toString()) : QString();
            // Distance counts for one row only: moving onto another row, or off the meetings,
            // starts again from 0.
            if (id != m_swipeRow) {
                m_swipeRow = id;
                m_swipe = 0;
            }
            m_swipe += delta.x();
            // A long swipe either way, once per row.
            if (!id.isEmpty() && std::abs(m_swipe) >= kSwipeDistance) {
                // Cleared before archiving is posted, so the next step starts a new count. The id
                // is captured by value because the row may be gone when the timer fires.
                m_swipe = 0;
                m_swipeRow.clear();
                QTimer::singleShot(0, this, [this, id] { m_page.archiveRow(id); });
            }
            return true;
        }
    }
    // The empty row's texts, symbol or offer changed what it needs: its row follows.
    if (event->type() == QEvent::LayoutRequest && watched->objectName() == QLatin1String("meetings.list.empty"))
        QTimer::singleShot(0, this, [this] { sizeEmptyRow(); });
    return QWidget::eventFilter(watched, event);
}

// Asks for the next page of calendar events. Does nothing while the store is already loading, so a
// second press cannot start a second load.
void MeetingsListColumn::loadMoreUpcoming()
{
    QPointer<UpcomingMeetingStore> store = m_services.upcoming;
    if (store && store->isLoading())
        return;
    // The section gets a function that performs the load and calls done when it ends. The store is
    // held by QPointer because it may be deleted before the section runs it; done is called in
    // that case too, so the section is not left waiting.
    m_section.loadMoreUpcoming(m_upcomingHeld, [store](std::function<void()> done) {
        if (!store) {
            done();
            return;
        }
        // The lambda captures nothing and takes its values as parameters on purpose: a coroutine
        // copies its parameters into its own frame, while captures would die with the temporary
        // lambda at the first suspension.
        [](QPointer<UpcomingMeetingStore> store, std::function<void()> done) -> QCoro::Task<> {
            co_await store->loadMore();
            done();
        }(store, std::move(done));
    });
}

// The events the list may show at this moment, worked out afresh on each call. It reads
// m_showAvailabilityEvents, so a caller changing that must do so first.
std::vector<UpcomingEvent> MeetingsListColumn::visibleUpcomingEvents() const
{
    const auto place = m_section.state().meetingsPlace();
    // Of the list's collections only "upcoming" holds calendar events; "all" lists recorded meetings.
    if (!m_services.upcoming || place.archived || place.collection.kind != MeetingsCollection::Kind::upcoming)
        return {};
    const Date now = m_services.now ? m_services.now() : Date::now();
    return MeetingsListSources::visibleUpcoming(m_services.upcoming->events(), now, m_section.searchText(), m_showAvailabilityEvents);
}

void MeetingsListColumn::setShowAvailabilityEvents(bool show)
{
    if (show == m_showAvailabilityEvents)
        return;
    // Set before visibleUpcomingEvents() is called below, so that the replacement is picked from
    // the list as it will be.
    m_showAvailabilityEvents = show;
    // Hiding the markers moves the selection off one, also while the detail came from the calendar.
    const auto place = m_section.state().meetingsPlace();
    if (!show && place.upcoming && m_services.upcoming) {
        const std::optional<UpcomingEvent> selected = m_services.upcoming->event(place.upcoming);
        // Only a selected marker is moved, to the first event still visible, or to none. Outside
        // the upcoming collection the visible list is empty, so the selection is cleared there.
        if (selected && selected->isAvailabilityMarker()) {
            const std::vector<UpcomingEvent> visible = visibleUpcomingEvents();
            m_section.selectUpcoming(visible.empty() ? std::nullopt : std::optional<QString>(visible.front().id()));
        }
    }
    // Reads the place again, so it sees the selection just made above and leaves an ordinary event
    // alone.
    reconcileUpcomingSelection();
    m_page.renderList();
}

// Moves the selection off an availability marker that the filter hides. It does nothing when
// markers are shown, in the archive or a series, without a selection or store, or when the place
// has a calendarMeetingOrigin; setShowAvailabilityEvents() has its own step for that last case.
void MeetingsListColumn::reconcileUpcomingSelection()
{
    const auto place = m_section.state().meetingsPlace();
    const auto kind = place.collection.kind;
    if (place.archived || kind == MeetingsCollection::Kind::series || kind == MeetingsCollection::Kind::localSeries
        || m_showAvailabilityEvents || place.calendarMeetingOrigin || !place.upcoming || !m_services.upcoming)
        return;
    const auto &events = m_services.upcoming->events();
    const auto selected = std::find_if(events.begin(), events.end(), [&](const UpcomingEvent &e) { return e.id() == *place.upcoming; });
    // A selected event that the store does not hold is left as it is: nothing here can tell
    // whether it is a marker.
    if (selected == events.end() || !selected->isAvailabilityMarker())
        return;
    const std::vector<UpcomingEvent> visible = visibleUpcomingEvents();
    // The first visible event takes over. With none visible, as is the case outside the upcoming
    // collection, the selection is cleared.
    m_section.selectUpcoming(visible.empty() ? std::nullopt : std::optional<QString>(visible.front().id()));
}

} // namespace ostrel

#include "moc_MeetingsListColumn.cpp"
