#pragma once

// The meetings page's list column: the shared header (title, sort, filter, "Take notes"), the
// search, the plain list of past meetings and upcoming events with their day headers, unfinished
// captures and "Load more" rows, the empty state and its button, the archive's way back, and the
// place where a series' timeline stands instead of the plain list. The page decides what a row's
// click, menu and the bulk selection do.

#include "Ostrel/Meetings/MeetingsPageSpec.h"
#include "Ostrel/Window/WindowState.h"
#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Calendar/UpcomingEvent.h"
#include "OstrelKit/Meetings/MeetingsPlainList.h"

#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace ostrel {

struct Command;
class DetailCommandMenu;
class ListSelectionKeys;
class MeetingRecurringTimelineList;
class MeetingsSection;
class QuietStateView;
class SidebarFooterButton;
class UpcomingMeetingStore;
class UserDefaults;
class ViewFocusRequest;

// The meeting a list row stands for ("meeting:ID"); empty for any other row.
inline QString meetingOfListRow(const QString &rowID)
{
    const QLatin1String prefix("meeting:");
    return rowID.startsWith(prefix) ? rowID.mid(prefix.size()) : QString();
}

class MeetingsListColumn : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowIDRole = Qt::UserRole + 1;
    // The row that holds the empty state.
    static constexpr int kEmptyRowRole = Qt::UserRole + 2;
    static constexpr auto kSortKey = "meetingsSort";

    struct Services {
        UpcomingMeetingStore *upcoming = nullptr;
        std::function<Date()> now;
        // Where the list's order is kept; none keeps it for the page's life.
        UserDefaults *defaults = nullptr;
        std::function<void()> takeNotes;
        std::function<bool()> canTakeNotes;
        std::function<QSet<QString>()> unreadNotes;
        std::function<std::optional<MeetingsPlainList::RecoveryJob>(const QString &jobID)> recoveryJob;
    };
    // What the column asks of the page around it.
    struct Page {
        std::function<void(QListWidgetItem *item)> rowActivated;
        // Before a row's menu opens, and the commands it offers.
        std::function<void(const QString &rowID)> prepareRowMenu;
        std::function<std::vector<Command>(const QString &rowID)> rowMenuCommands;
        std::function<void()> selectAllRows;
        std::function<bool()> clearRowSelection;
        // A Shift or Ctrl click on a row: the bulk selection's, not an opening.
        std::function<void(const QString &rowID, Qt::KeyboardModifiers modifiers)> rowClicked;
        // A long sideways swipe on a meeting's row.
        std::function<void(const QString &meetingID)> archiveRow;
        std::function<std::optional<QString>()> currentMeeting;
        std::function<bool()> showsMeeting;
        // The page is drawing: a current row it sets opens nothing.
        std::function<bool()> rendering;
        std::function<void()> renderList;
    };

    MeetingsListColumn(MeetingsSection &section, Services services, Page page, GregorianCalendar calendar, QWidget *parent = nullptr);
    ~MeetingsListColumn() override;

    QListWidget *list() const { return m_list; }
    // A series' timeline, shown in place of the list while a series is.
    MeetingRecurringTimelineList *timeline() const { return m_timeline; }
    // Bumped when a row is clicked or chosen: the list shown (plain or timeline) takes the keys.
    ViewFocusRequest *focusRequest() const { return m_listFocus; }
    ListSelectionKeys *selectionKeys() const { return m_selectionKeys; }
    // Ctrl+A and Escape of the list shown, the plain one or the timeline.
    void setSelectionKeysActive(bool active);
    QLabel *title() const { return m_listTitle; }
    // The header's title, which the list reads as too.
    void setTitle(const QString &title);
    QLineEdit *search() const { return m_search; }
    QAbstractButton *takeNotesButton() const { return m_takeNotes; }
    // The empty state's row of the list when it has one.
    QuietStateView *emptyState() const;
    // The header's filter menu and whether availability entries are listed.
    DetailCommandMenu *filterMenu() const { return m_filter; }
    bool showsAvailabilityEvents() const { return m_showAvailabilityEvents; }
    void setShowAvailabilityEvents(bool show);
    // The upcoming events the list shows: those of the coming week, availability entries only on request.
    std::vector<UpcomingEvent> visibleUpcomingEvents() const;
    // The stored order of the list: "newest", "oldest" or "title".
    QString sortRaw() const;

    // The header's controls for the place shown.
    void renderHeader(const WindowState::MeetingsPlace &place);
    // The plain list's rows (made again only when what they show changed) or its empty state.
    void renderRows();
    // A series' timeline takes the plain list's place.
    void hideRows();

protected:
    // Touchpad swipes on a row arrive as horizontal wheel events: far enough, they archive it.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setSortRaw(const QString &raw);
    MeetingsPlainList::Input plainListInput() const;
    void renderSortMenu(const QString &sortRaw);
    // An upcoming event's row, under its day's header when it begins a day.
    std::vector<MeetingsListRow> eventRows(const MeetingsPlainList::Event &event, bool dayStart, Date now) const;
    void renderPlainRows(const MeetingsPlainList::Input &input, const MeetingsPlainList::Result &result);
    void addEmptyRow(const MeetingsListEmptySpec &empty);
    void sizeEmptyRow();
    void runEmptyAction(MeetingsListEmptySpec::Action kind);
    // Shows more of the upcoming collection's events ("Load more upcoming meetings").
    void loadMoreUpcoming();
    // Moves the upcoming selection off an availability entry that no longer shows.
    void reconcileUpcomingSelection();

    MeetingsSection &m_section;
    Services m_services;
    Page m_page;
    GregorianCalendar m_calendar;
    QLabel *m_listTitle = nullptr;
    QLineEdit *m_search = nullptr;
    QTimer m_searchDelay;
    QAbstractButton *m_takeNotes = nullptr;
    DetailCommandMenu *m_sort = nullptr;
    // "Meetings only": availability entries (all day, out of office, working from home) are
    // left out of the upcoming events unless the person asks for them; not kept between runs.
    DetailCommandMenu *m_filter = nullptr;
    bool m_showAvailabilityEvents = false;
    // How many upcoming events the upcoming collection held when it was last drawn.
    std::size_t m_upcomingHeld = 0;
    std::optional<QString> m_sortRaw;
    QListWidget *m_list = nullptr;
    ListSelectionKeys *m_selectionKeys = nullptr;
    ListSelectionKeys *m_timelineKeys = nullptr;
    MeetingRecurringTimelineList *m_timeline = nullptr;
    ViewFocusRequest *m_listFocus = nullptr;
    SidebarFooterButton *m_backToMeetings = nullptr;
    // What the rows showed when they were last made.
    QStringList m_drawnList;
    QTimer m_rowSpinner;
    bool m_listFocusEntering = false;
    int m_swipe = 0;
    QString m_swipeRow;
};

} // namespace ostrel
