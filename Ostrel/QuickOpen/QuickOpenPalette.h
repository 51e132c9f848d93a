#pragma once

// The data side of the top bar's quick-open palette: the local corpus (cache first, then the
// calendars, then fresh lists), the service search while typing, the recents fetched from the
// service, and choosing. Late answers are dropped by generation and account checks.

#include "Ostrel/QuickOpen/QuickOpenProjection.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <functional>
#include <memory>

namespace ostrel {

class UserDefaults;

class QuickOpenPalette : public QObject {
    Q_OBJECT
public:
    struct Lists {
        std::vector<NoteOut> notes;
        std::vector<MeetingOut> meetings;
        std::vector<TaskOut> tasks;
    };
    // What the palette needs of the rest of the program; every request may throw.
    struct Ports {
        std::function<std::optional<QString>()> scope;
        std::function<bool()> updatesAvailable;
        // The read cache's lists under "all"; a miss is an empty list.
        std::function<std::vector<NoteOut>()> cachedNotes;
        std::function<std::vector<MeetingOut>()> cachedMeetings;
        std::function<std::vector<TaskOut>()> cachedTasks;
        // The same three lists decoded off the window's thread, so an opening shows at once and
        // its rows follow; without it the three ports above serve.
        std::function<QCoro::Task<Lists>()> cachedListsOffThread;
        // The read cache's state of those three lists: while it and the account stay the same, an
        // opening shows the corpus already built instead of reading and building it again. Empty
        // (or no port): read again at every opening.
        std::function<QString()> cacheStamp;
        // The service's lists without query.
        std::function<QCoro::Task<std::vector<NoteOut>>()> notes;
        std::function<QCoro::Task<std::vector<MeetingOut>>()> meetings;
        std::function<QCoro::Task<std::vector<TaskOut>>()> tasks;
        // The service's search.
        std::function<QCoro::Task<std::vector<NoteOut>>(QString)> searchNotes;
        std::function<QCoro::Task<std::vector<MeetingOut>>(QString)> searchMeetings;
        std::function<QCoro::Task<std::vector<TaskOut>>(QString)> searchTasks;
        // The calendar hits the user's calendar choices admit; throws when the request failed.
        std::function<QCoro::Task<std::vector<QuickOpenItem>>(QString)> searchCalendar;
        // The calendar events to search locally: the watched desktop calendars' and the service's
        // from a year back to a year ahead.
        std::function<QCoro::Task<std::vector<calendar::TaskCalendarEvent>>()> calendarEvents;
        // The ids of the desktop calendars the user watches.
        std::function<std::set<QString>()> watchedCalendarIDs;
        // Recents that are not local.
        std::function<QCoro::Task<NoteOut>(QString)> note;
        std::function<QCoro::Task<MeetingOut>(QString)> meeting;
        std::function<QCoro::Task<std::vector<TaskOut>>(std::int64_t)> tasksOfList;
        // The search's debounce; tests pass one that returns at once.
        std::function<QCoro::Task<>(int milliseconds)> sleep;
        // Setting rows that toggle inline.
        std::function<bool(SettingsDestination)> settingValue;
        std::function<void(SettingsDestination, bool)> setSettingValue;
    };

    static constexpr int kSearchDelayMilliseconds = 250;

    QuickOpenPalette(Ports ports, UserDefaults &recentDefaults, QObject *parent = nullptr);

    QuickOpenSession &session() { return m_session; }
    const QuickOpenSession &session() const { return m_session; }
    QuickOpenProjection &projection() { return m_projection; }
    const QuickOpenProjection &projection() const { return m_projection; }
    const QuickOpenTypeFilter &typeFilter() const { return m_typeFilter; }
    const std::vector<QuickOpenItem> &items() const { return *m_items; }
    const std::vector<QuickOpenItem> &serverHits() const { return m_serverHits; }
    // How often the item lists were compared and merged into corpora on the window's thread
    // (read by tests).
    int corporaMergedHere() const { return m_corporaMergedHere; }
    const std::vector<QuickOpenItem> &recentResolved() const { return m_recentResolved; }
    bool isPresented() const { return m_presented; }
    bool loaded() const { return m_loaded; }
    bool localCalendarLoaded() const { return m_localCalendarLoaded; }
    bool searching() const { return m_searching; }
    bool unavailable() const { return m_unavailable; }
    QuickOpenScope preferredType() const { return m_preferredType; }
    bool isQueryBlank() const { return m_session.query().trimmed().isEmpty(); }

    // The rows shown; none while the recents wait for the desktop's calendar.
    const std::vector<QuickOpenProjection::Row> &visibleRows() const;
    std::optional<QuickOpenItem> selectedItem() const;

    void setPresented(bool presented);
    void setPreferredType(QuickOpenScope type);
    void setQuery(const QString &query);
    void setTypeFilter(const QuickOpenTypeFilter &filter);
    void stepSelection(int step);
    // Returns the chosen item when the palette hands it back (and closes).
    std::optional<QuickOpenItem> chooseSelected();
    std::optional<QuickOpenItem> chooseRow(const QuickOpenItem &item);
    void activateSettingRow(const QuickOpenItem &item);
    void toggleSelectedSetting();
    // A settings row's own switch: flips the setting, then selects and remembers the row.
    void flipSettingRow(const QuickOpenItem &item);
    void clearRecents();
    void retry();
    // Builds the corpus from the read cache (and the calendars) off the window's thread while the
    // palette is closed, so that the next opening shows it at once; does nothing while it is
    // current, building or open. The program calls it after start and again as the cache changes.
    void prepareCorpus();
    bool corpusBuilding() const { return m_warming; }
    // The read cache's lists (or the account, or the calendars) moved: prepareCorpus() runs once
    // after a short pause, so a burst of writes builds once; held back while open or building, it
    // runs when that ends. Nothing waits while nothing moves.
    void corpusSourcesChanged();
    bool corpusFeedPending() const { return m_corpusFeed.isActive(); }
    // An opening's refresh (the cached lists, the calendar, the service's lists) has not landed yet.
    bool refreshing() const { return m_refreshing && *m_refreshing == m_loadGeneration; }

    // Notification handlers.
    void resetForAccountChange();
    void reloadForCalendarChange();

    // Exposed for tests: a search or load that finishes after these moved is dropped.
    std::int64_t searchGeneration() const { return m_searchGeneration; }

Q_SIGNALS:
    void stateChanged();
    void presentedChanged(bool presented);
    void chosen(const QuickOpenItem &item);

private:
    void resetSearch();
    void prepareForOpen();
    void openItems();
    void loadItems();
    void startSearch();
    void syncProjectionInputs();
    // Hands changed item lists to the projection; true when its rows were built again.
    bool handOverInputs();
    void queryDidChange();
    bool ownerCurrent(const std::optional<QString> &owner) const;
    void startRefresh(std::shared_ptr<const Lists> lists, const QString &stamp);
    // The lists a corpus keeps for its next refresh: none where they can be read again.
    std::shared_ptr<const Lists> keptLists(std::shared_ptr<const Lists> lists) const;
    // One pass of the corpus: the items of `lists` (with the calendar's when `events` is set) and
    // the projection's corpora over them, with the search hits and resolved recents as they stood.
    using Events = std::vector<calendar::TaskCalendarEvent>;
    struct Pass {
        QuickOpenProjection::Corpora::Items items;
        QuickOpenProjection::Corpora corpora;
        // Built beside them while hits show, for the letter that empties the hits.
        std::optional<QuickOpenProjection::Corpora> withoutHits;
    };
    struct PassBuild {
        std::shared_ptr<const Lists> lists;
        std::shared_ptr<const Events> events;
        std::vector<QuickOpenItem> remote, resolved;
        Date now;
        bool alsoWithoutHits = false;
        Pass operator()() const;
    };
    PassBuild passBuild(std::shared_ptr<const Lists> lists, std::shared_ptr<const Events> events) const;
    QCoro::Task<Pass> built(const PassBuild &work) const;
    void showPass(Pass pass, const PassBuild &work);
    QCoro::Task<> loadCachedListsOffThread(std::optional<QString> owner, QUuid generation, QString stamp);
    QCoro::Task<> warmCorpus(std::optional<QString> owner, QUuid generation, QString stamp);
    QCoro::Task<> refreshItems(std::optional<QString> owner, QUuid generation, std::shared_ptr<const Lists> cached);
    QCoro::Task<> runSearch(std::int64_t generation, std::optional<QString> owner, QString query);
    // The answer's hits go in with corpora built off the window's thread where the program builds
    // its passes there; true when they went in (false: the caller merges them here).
    QCoro::Task<bool> adoptHitsOffThread(std::int64_t generation, std::optional<QString> owner,
                                         std::vector<QuickOpenItem> hits);
    QCoro::Task<> resolveRecents(std::optional<QString> owner, QUuid generation);
    void recordChoice(const QuickOpenItem &item);

    Ports m_ports;
    UserDefaults &m_recentDefaults;
    QuickOpenSession m_session;
    QuickOpenProjection m_projection;
    QuickOpenTypeFilter m_typeFilter = QuickOpenTypeFilter::allTypes();
    QuickOpenScope m_preferredType = QuickOpenScope::all;
    // Never null; shared with the corpora built over it.
    QuickOpenProjection::Corpora::Items m_items = QuickOpenProjection::Corpora::none();
    std::vector<QuickOpenItem> m_serverHits, m_recentResolved;
    bool m_presented = false;
    bool m_loaded = false;
    bool m_localCalendarLoaded = false;
    bool m_searching = false;
    bool m_unavailable = false;
    std::int64_t m_searchGeneration = 0;
    QUuid m_loadGeneration = QUuid::createUuid();
    std::optional<QString> m_searchOwner;
    // What the shown corpus was built from, kept so that the next opening need not build it again.
    struct Corpus {
        std::optional<QString> owner;
        QString stamp;
        // Null where the program reads the cached lists off the window's thread: a refresh reads them.
        std::shared_ptr<const Lists> lists;
        // The calendar's events the shown items hold; null while they hold none.
        std::shared_ptr<const Events> events;
    };
    std::optional<Corpus> m_corpus;
    // Raised whenever items, hits or resolved recents change, and by a reset of the projection.
    std::int64_t m_inputsRevision = 0;
    struct Synced {
        std::int64_t revision;
        std::optional<QString> owner;
    };
    std::optional<Synced> m_synced;
    // The corpora of the last pass built without search hits: a letter that empties the hits goes
    // back to them instead of merging the whole corpus again on the window's thread.
    struct NoHits {
        std::optional<QString> owner;
        std::int64_t itemsRevision;
        std::shared_ptr<const QuickOpenProjection::Corpora> corpora;
    };
    // Raised whenever m_items changes: the kept corpora are the items' while it stands.
    std::int64_t m_itemsRevision = 0;
    std::optional<NoHits> m_noHits;
    int m_corporaMergedHere = 0;
    bool m_refreshRunning = false;
    std::optional<QUuid> m_refreshing;
    // A corpus build of prepareCorpus() runs for m_loadGeneration; an opening meanwhile waits for it.
    bool m_warming = false;
    QTimer m_corpusFeed;
    // A prepareCorpus() was held back by an opening or a build; it runs when they end.
    bool m_corpusWanted = false;
    void resumeCorpusFeed();
};

} // namespace ostrel
