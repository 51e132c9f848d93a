#pragma once

// A series' views on the meetings page: its timeline of coming and past occurrences in the list
// column (in place of the plain list) and its own page in the detail column. It owns what they
// read: the stores of the shown series' occurrences, its local recordings' memberships and the
// series' store of meetings and action items.

#include "Ostrel/Design/ListSelection.h"
#include "Ostrel/Meetings/MeetingDetailModel.h"
#include "Ostrel/Meetings/MeetingLocalCaptureMembership.h"
#include "Ostrel/Meetings/UpcomingMeetingRows.h"
#include "Ostrel/Window/WindowState.h"
#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Meetings/MeetingRecurringTimeline.h"
#include "OstrelKit/Meetings/MeetingSeriesCalendarStore.h"
#include "OstrelKit/Meetings/MeetingSeriesStore.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QHBoxLayout;
class QWidget;

namespace ostrel {

struct Command;
class MeetingRecurringTimelineList;
class MeetingSeriesOverview;
class MeetingsSection;
class UpcomingMeetingStore;

class MeetingsSeriesViews : public QObject {
    Q_OBJECT
public:
    struct Services {
        // The week's calendar events and the series they name.
        UpcomingMeetingStore *upcoming = nullptr;
        std::function<Date()> now;
        std::function<std::optional<QString>()> accountUserID;
        // Where the past rows shown are kept apart, per account.
        std::function<std::optional<QString>()> accountScope;
        std::function<QSet<QString>()> unreadNotes;
        // The captures stored here, their server and the signed-in e-mail: what ties recorded
        // meetings to a series of the desktop's calendars.
        std::function<std::vector<app::Job>()> captureJobs;
        std::function<QString()> serverIdentity;
        std::function<std::optional<QString>()> accountEmail;
        // Sets up both occurrence stores; none leaves a series with the week's events only.
        std::function<void(MeetingSeriesCalendarStore &store)> seriesCalendar;
        std::function<std::optional<MeetingSeriesCalendarStore::LocalReader>(const QString &seriesKey)> seriesLocalReader;
        // The series page's action items; none leaves a series without its own page.
        std::optional<MeetingSeriesStore::Environment> seriesTasks;
        std::function<void(const QString &seriesID, const QString &title)> planFollowUps;
        std::function<bool()> calendarAppEnabled;
        std::function<std::vector<TaskOut>(const QSet<QString> &meetingIDs)> pendingTaskCreates;
        std::function<void(const TaskOut &task, bool done, MeetingDetailModel::Reply)> setTaskDone;
    };
    // What the views ask of the page around them.
    struct Page {
        // The meeting whose row is the list's current one.
        std::function<std::optional<QString>()> currentMeeting;
        // Whether the page still lists the meeting (or holds it as a source).
        std::function<bool(const QString &meetingID)> knowsMeeting;
        // The commands of a right-click for these rows, and the bulk selection they may belong to.
        std::function<std::vector<Command>(const QSet<QString> &rowIDs)> rowCommands;
        std::function<const CollectionSelectionState &()> rowSelection;
        std::function<void()> clearRowSelection;
        // The bulk selection's side of the timeline: whether a row shows as chosen, a Shift or
        // Ctrl click on a row, and the rows the timeline shows.
        std::function<bool(const QString &rowID)> rowSelected;
        std::function<void(const QString &rowID, Qt::KeyboardModifiers)> rowClicked;
        std::function<void(const QStringList &rows)> timelineRows;
        // The list shown takes the keys.
        std::function<void()> focusList;
        // The timeline takes the plain list's place.
        std::function<void()> hideList;
        // The sidebar's title of a collection.
        std::function<std::optional<QString>(const QString &collectionKey)> seriesTitle;
        std::function<QString()> sortRaw;
        std::function<void()> renderList;
        std::function<void()> renderDetail;
    };

    MeetingsSeriesViews(MeetingsSection &section, Services services, Page page, MeetingRecurringTimelineList &timeline,
                        GregorianCalendar calendar, QObject *parent = nullptr);
    ~MeetingsSeriesViews() override;

    // The series' own page, made in `parent`; none without the series' action items.
    MeetingSeriesOverview *makeOverview(QWidget *parent);
    MeetingSeriesOverview *overview() const { return m_seriesOverview; }
    MeetingSeriesStore *store() const { return m_seriesStore.get(); }
    // The shown series' coming and past occurrences; none without the stores' set-up.
    MeetingSeriesCalendarStore *upcomingOccurrences() const { return m_upcomingOccurrences.get(); }
    MeetingSeriesCalendarStore *pastOccurrences() const { return m_pastOccurrences.get(); }

    // Draws the shown series' timeline; false (and the timeline hidden) when no series shows.
    bool renderTimeline();
    // A series chosen anew, after another list, opens on its default row again.
    void forgetAutoSelection() { m_autoSelectedFor.clear(); }
    void renderOverview();
    // The series store forgets the series once the overview no longer shows.
    void leaveOverview();
    // The chosen occurrence among the shown series' own, which reach beyond the upcoming week.
    std::optional<UpcomingEvent> occurrence(const WindowState::MeetingsPlace &place) const;
    // The page shows again: occurrences older than a minute are read again.
    void refresh();

private:
    // The section shows a series: its local recordings' memberships, then both occurrence stores.
    void showCalendars(const MeetingsCollection &collection);
    // The recorded meetings of the shown desktop-calendar series, from the captures stored here;
    // none for any other collection.
    void refreshLocalCaptureLinks();
    void prepareCalendars(const MeetingsCollection &collection);
    void renderTimelineRows(const MeetingRecurringTimeline::Key &key, const UpcomingMeetingRows::SeriesStatus &status);
    void autoSelectRow(const MeetingRecurringTimeline &shown);
    QWidget *savedRow(const MeetingOut &meeting, bool divider, QWidget *parent);
    // The trailing marks of a recorded meeting's row: its step's spinner or the failure's warning,
    // the unread notes' dot, the attachments' clip.
    void addStatusAccessories(QHBoxLayout &slot, const MeetingOut &meeting, QWidget *parent) const;
    QString pastShownKey() const;
    std::size_t pastShown() const;

    MeetingsSection &m_section;
    Services m_services;
    Page m_page;
    MeetingRecurringTimelineList &m_timeline;
    GregorianCalendar m_calendar;
    std::unique_ptr<MeetingSeriesStore> m_seriesStore;
    MeetingSeriesOverview *m_seriesOverview = nullptr;
    QSet<QString> m_seriesPendingTasks;
    // Server meeting id to the desktop series (and occurrence) it was captured for.
    QHash<QString, MeetingLocalCaptureMembership::Membership> m_localMemberships;
    // Rows of each series' past section shown, by account and series, for the window's life:
    // 20 at first, and each page asked for adds kOccurrencePage.
    QHash<QString, std::size_t> m_pastShown;
    // The series, default row and calendar readiness the last automatic selection looked at.
    QString m_autoSelectedFor;
    QString m_shownSeries;
    std::unique_ptr<MeetingSeriesCalendarStore> m_upcomingOccurrences;
    std::unique_ptr<MeetingSeriesCalendarStore> m_pastOccurrences;
    QTimer m_occurrencesChanged;
    static constexpr std::size_t kOccurrencePage = 15;
    static constexpr std::size_t kFirstPastRows = 20;
};

} // namespace ostrel
