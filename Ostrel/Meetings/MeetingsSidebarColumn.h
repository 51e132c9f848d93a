#pragma once

// The meetings section's collections sidebar: the shared header, the capture's status block and
// the collections (past meetings, upcoming meetings, the archive, then each series in the
// person's order, with its sort button and "Move up" and "Move down"). Choosing a row shows that
// collection in the section.

#include "Ostrel/Design/OrganizerOrdering.h"
#include "Ostrel/Meetings/MeetingOrganizerActivity.h"
#include "Ostrel/Meetings/MeetingsStatusBlock.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class QUndoStack;

namespace ostrel {

class MeetingCollectionsList;
class MeetingsSection;
class OrganizerPreferences;
class OrganizerSortMenu;
class UpcomingMeetingStore;
class UserDefaults;

class MeetingsSidebarColumn : public QWidget {
    Q_OBJECT
public:
    // A row's collection key ("all", "upcoming", "archived", "series:…", "mac-series:…").
    static constexpr int kCollectionRole = Qt::UserRole + 3;
    static constexpr auto kSeriesOrganizerList = "meeting-series";

    struct Services {
        // The week's events and the series they name; none leaves only the fixed rows.
        UpcomingMeetingStore *upcoming = nullptr;
        // Where the person's order of the series is kept, per account; none leaves the series
        // in the calendar's order without a sort button.
        UserDefaults *defaults = nullptr;
        std::function<std::optional<QString>()> accountScope;
        // What dates the series for the date sorts; none leaves them undated.
        std::optional<MeetingOrganizerActivity::Environment> organizerActivity;
        // The capture's status for the block under the header; without a status source no block.
        MeetingsStatusBlock::Source sessionStatus;
        std::function<void(QObject *context, std::function<void()> changed)> observeSession;
        // Runs once a row's collection is set, before the section reads its meetings again.
        std::function<void()> collectionChosen;
    };

    MeetingsSidebarColumn(MeetingsSection &section, Services services, QWidget *parent = nullptr);

    MeetingCollectionsList *collections() const { return m_collections; }
    MeetingsStatusBlock *statusBlock() const { return m_statusBlock; }
    OrganizerPreferences *organizer() const { return m_organizer; }
    MeetingOrganizerActivity *organizerActivity() const { return m_activity; }
    QUndoStack *organizerUndo() const { return m_undo; }

    // The rows again, made anew only when their keys or titles changed.
    void renderCollections();
    // Makes the row of `key` the current one.
    void showCollection(const QString &key);
    // The current row's title when its key is `key`; none otherwise.
    std::optional<QString> currentTitle(const QString &key) const;
    // The current row's title, whatever its key; none without a current row.
    std::optional<QString> currentTitle() const;
    // "Move up" and "Move down" of one series row (its collection key), as its menu offers them.
    std::vector<OrganizerMoveCommand> seriesMoveCommands(const QString &collectionKey);
    // Reads the series' activity dates for the date sorts from these meetings and the events.
    void updateSeriesActivity(const std::vector<MeetingOut> &meetings);
    void stopActivity();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Shows the collection of a row, as a click on it does.
    void choose(QListWidgetItem *item);
    // The series as organizer items, dated by the activity pass, and the keys of their rows.
    std::vector<OrganizerItem> seriesItems(std::map<QString, std::pair<QString, QString>> *rows = nullptr) const;
    void seriesMenu(const QPoint &at);

    MeetingsSection &m_section;
    Services m_services;
    MeetingCollectionsList *m_collections = nullptr;
    MeetingsStatusBlock *m_statusBlock = nullptr;
    QTimer m_statusClock;
    OrganizerPreferences *m_organizer = nullptr;
    MeetingOrganizerActivity *m_activity = nullptr;
    QUndoStack *m_undo = nullptr;
    QPointer<OrganizerSortMenu> m_seriesSort;
    // An arrow key is moving the current row: the row it lands on is chosen.
    bool m_keyChoosing = false;
};

} // namespace ostrel
