#pragma once

// The bulk selection of the meetings list's rows: every listed meeting and event by Ctrl+A,
// or the rows Shift and Ctrl clicks gather; Escape, a plain click on a row or a change of the
// list's rows clears or prunes it; another collection, meeting or account starts it afresh. In a
// series the rows are the timeline's. It marks the chosen rows in the list and draws the detail
// column's summary of them.

#include "Ostrel/Design/ListSelection.h"
#include "Ostrel/Window/WindowState.h"

#include <functional>
#include <optional>
#include <vector>

class QListWidget;

namespace ostrel {

struct Command;
class MeetingsSection;

class MeetingsRowSelection {
public:
    // What the selection asks of the page around it.
    struct Page {
        std::function<std::vector<Command>(const QSet<QString> &rowIDs)> rowCommands;
        // The list shown takes the keys.
        std::function<void()> focusList;
        // The page's drawing flag, raised while the list's rows are marked: a current row set
        // then opens nothing.
        std::function<bool(bool rendering)> setRendering;
        std::function<void()> renderDetail;
        // The row the detail column shows ("meeting:…", "event:…", "recovery:…"), if any.
        std::function<std::optional<QString>()> currentRowID;
        // Opens a row in the detail column; none opens nothing.
        std::function<void(const std::optional<QString> &rowID)> openRow;
        // The series' timeline marks its rows afresh (it draws them when it is made).
        std::function<void()> timelineMarksChanged;
    };

    MeetingsRowSelection(MeetingsSection &section, QListWidget &list, ListSelectionSummary &summary, Page page);

    const CollectionSelectionState &state() const { return m_state; }
    // Engaged and holding rows: the bulk commands act on it.
    bool holdsRows() const { return m_state.engaged && !m_state.ids.empty(); }
    void selectAll();
    // False when nothing was engaged (Escape stays with the window then).
    bool clear();
    // Starts afresh whatever it held.
    void reset();
    // Keeps only the rows still listed.
    void prune();
    // Another collection, meeting or account than the one last drawn starts it afresh.
    void watch(const WindowState::MeetingsPlace &place);
    // The summary of the chosen rows with their commands.
    void renderSummary();
    // A click on a row with the modifiers it came with: Shift extends from the anchor, Ctrl
    // toggles; without a selection left, the clicked row opens.
    void click(const QString &rowID, Qt::KeyboardModifiers modifiers);
    // Whether a row shows as chosen: in the engaged selection, else the row the detail shows.
    bool contains(const QString &rowID) const;
    // The rows a series' timeline shows, in its order: events as "event:…", meetings by bare id.
    void setTimelineRows(const QStringList &rows);

private:
    QStringList listedRowIDs() const;
    bool timelineShown() const;
    void set(CollectionSelectionState selection);

    MeetingsSection &m_section;
    QListWidget &m_list;
    ListSelectionSummary &m_summary;
    Page m_page;
    CollectionSelectionState m_state;
    QStringList m_timelineRows;
    // What the selection belongs to: the collection, the open meeting and the account.
    struct Watch {
        QString collection;
        std::optional<QString> meeting;
        int epoch = 0;
        friend bool operator==(const Watch &, const Watch &) = default;
    };
    std::optional<Watch> m_watch;
};

} // namespace ostrel
