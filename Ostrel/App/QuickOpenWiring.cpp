/*
 * Connects the quick-open palette to the rest of the program: closures fetch its data, the wiring
 * places it in the window's top bar, and a chosen item is opened in the window's sections. The
 * closures look up the account, the settings and the desktop calendars when they are called, so
 * one set of ports keeps working after a sign-in or once the calendars open. Whether the palette
 * shows is held by the search anchor, the palette and the window state, and signal handlers keep
 * the three alike. Notifications about the cache, the account and the calendars make the palette
 * renew its data.
 */
#include "Ostrel/App/QuickOpenWiring.h"

#include "Ostrel/App/MainWindow.h"
#include "Ostrel/App/ToolbarSearchAnchor.h"
#include "Ostrel/Window/UpdateReadiness.h"
#include "Ostrel/CalendarBoard/Events/CalendarSearchRequests.h"
#include "Ostrel/CalendarBoard/Events/CalendarSearchSnapshotReader.h"
#include "OstrelKit/Calendar/CalendarSourceChoice.h"
#include "OstrelKit/Calendar/CalendarSources.h"
#include "Ostrel/QuickOpen/QuickOpenPaletteView.h"
#include "Ostrel/App/WindowContent.h"
#include "Ostrel/Window/SectionHost.h"
#include "Ostrel/Shell/ShellCommand.h"
#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Base/OffThread.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Help/HelpRoute.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Support/SettingsStore.h"
#include "OstrelKit/Sync/OpHub.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QTimer>

namespace ostrel::app {

namespace {

// After the window's first paint and the start's own reads.
constexpr int kCorpusFirstBuildMilliseconds = 1500;

// A cached list's records; a missing or unreadable file is an empty list, as a cache miss is.
template <typename T> std::vector<T> decodeCachedList(const QByteArray &bytes)
{
    // The file reader below hands over empty bytes when a file cannot be read, so a miss ends here
    // and is not parsed.
    if (bytes.isEmpty())
        return {};
    try {
        const JsonDocument document(bytes);
        if (!document.root().isArray())
            return {};
        return document.root().list<T>([](const JsonNode &row) { return T::decode(row); });
    } catch (const std::exception &) {
        // An exception that gets out of parsing or decoding empties this one list. The caller
        // decodes notes, meetings and tasks separately, so a damaged notes file still leaves the
        // other two usable.
        return {};
    }
}

} // namespace

// `desktop` is kept as a function and asked at each use, because the service may not exist yet
// when the ports are made. Callers must be ready for it to be empty or to give null.
QuickOpenPalette::Ports quickOpenPorts(std::function<calendar::CalendarService *()> desktop)
{
    QuickOpenPalette::Ports p;
    p.scope = [] { return OpHub::currentAccountScope(); };
    p.updatesAvailable = [] { return updaterIsConfigured(); };
    // The key of the cached lists. The direct reads and the off-thread reads share it, so both
    // look at the same stored list.
    const QString all = QStringLiteral("all");
    // A cache miss and a stored empty list both come out as an empty vector; the palette cannot
    // tell them apart through this port.
    p.cachedNotes = [all] { return ReadCache::shared().readList<NoteOut>(ReadCache::Kind::notes, all).value_or(std::vector<NoteOut>{}); };
    p.cachedMeetings = [all] {
        return ReadCache::shared().readList<MeetingOut>(ReadCache::Kind::meetings, all).value_or(std::vector<MeetingOut>{});
    };
    p.cachedTasks = [all] { return ReadCache::shared().readList<TaskOut>(ReadCache::Kind::tasks, all).value_or(std::vector<TaskOut>{}); };
    p.cachedListsOffThread = [all]() -> QCoro::Task<QuickOpenPalette::Lists> {
        const ReadCache &cache = ReadCache::shared();
        // The files are read where they are decoded: megabytes for a large account, and a list
        // still being stored would hold the window until it is.
        const auto reader = [&](ReadCache::Kind kind) {
            return [path = cache.path(kind, all), settle = cache.settling(kind, all)] {
                // Has to come before the read: it waits for a store of this list that is still
                // under way, so that the bytes read are those of the finished file.
                settle();
                QByteArray out;
                return readWholeFile(path, out) ? out : QByteArray();
            };
        };
        // The three readers are built now and called inside the job, so the waiting, the file
        // reads and the decoding all happen on the worker.
        const auto decode = [notes = reader(ReadCache::Kind::notes), meetings = reader(ReadCache::Kind::meetings),
                             tasks = reader(ReadCache::Kind::tasks)] {
            QuickOpenPalette::Lists lists;
            lists.notes = decodeCachedList<NoteOut>(notes());
            lists.meetings = decodeCachedList<MeetingOut>(meetings());
            lists.tasks = decodeCachedList<TaskOut>(tasks());
            return lists;
        };
        co_return co_await offThread(decode);
    };
    // A text that changes when one of the three lists changes. With notes at generation 1, version
    // 4, meetings at 1 and 0, and tasks at 1 and 2, it is "1.4;1.0;1.2;". The dot and semicolon
    // keep 1.12 and 11.2 apart, and the fixed order of kinds makes two stamps comparable.
    p.cacheStamp = [] {
        const ReadCache &cache = ReadCache::shared();
        QString stamp;
        for (const ReadCache::Kind kind : {ReadCache::Kind::notes, ReadCache::Kind::meetings, ReadCache::Kind::tasks}) {
            const ReadCache::Revision r = cache.revision(kind);
            stamp += QStringLiteral("%1.%2;").arg(r.generation).arg(r.version);
        }
        return stamp;
    };
    p.notes = [] { return ServerClient().listNotes(std::nullopt, false, false, std::nullopt, std::nullopt, false); };
    p.meetings = [] { return ServerClient().listMeetings(std::nullopt, false, std::nullopt, std::nullopt, std::nullopt); };
    p.tasks = [] { return ServerClient().listTasks(std::nullopt, std::nullopt, std::nullopt, std::nullopt, false); };
    p.searchNotes = [](QString q) { return ServerClient().listNotes(q, false, false, std::nullopt, std::nullopt, false); };
    p.searchMeetings = [](QString q) { return ServerClient().listMeetings(q, false, std::nullopt, std::nullopt, std::nullopt); };
    // The search text is the third argument for tasks but the first for notes and meetings; the
    // first argument of listTasks is the list's id, as tasksOfList below uses it.
    p.searchTasks = [](QString q) { return ServerClient().listTasks(std::nullopt, std::nullopt, q, std::nullopt, false); };
    // The watched desktop calendars' events and the connected calendars' as last read and saved,
    // so events are found offline; a calendar the user has both ways shows once.
    p.calendarEvents = [desktop]() -> QCoro::Task<std::vector<calendar::TaskCalendarEvent>> {
        // The desktop calendars are read only after a snapshot has arrived; without one the answer
        // is empty.
        const auto snapshot = co_await calendar::CalendarSearchSnapshotReader::shared().snapshot();
        if (!snapshot)
            co_return std::vector<calendar::TaskCalendarEvent>{};
        const GregorianCalendar cal = GregorianCalendar::current();
        const Date now = Date::now();
        // Twelve calendar months to either side of now: on 15 March, from 15 March last year to 15
        // March next year. Should the calendar fail to give a date, 366 days stand in, so there is
        // always a window to read.
        const DateInterval window{cal.addingMonths(now, -12).value_or(now.addingSeconds(-366 * 86400.0)),
                                  cal.addingMonths(now, 12).value_or(now.addingSeconds(366 * 86400.0))};
        std::vector<calendar::TaskCalendarEvent> desktopEvents;
        QSet<QString> desktopIDs;
        // Asked for after the wait above, so that it is the service as it is now. With no service,
        // or no permission to read, both the events and the ids stay empty.
        if (calendar::CalendarService *service = desktop ? desktop() : nullptr; service && service->canReadCalendars()) {
            desktopEvents = service->events(window.start, window.end);
            desktopIDs = service->watchedCalendarIDs();
        }
        const auto choices = calendar::CalendarSourceChoice::shared().choices(OpHub::currentAccountScope());
        co_return calendar::calendarSearchEvents(desktopEvents, desktopIDs, *snapshot, choices, window, cal);
    };
    // The service's calendar search; within a year of now a mirrored calendar's hit shows only
    // where the saved reads hold the service's copy, the desktop copy standing for it otherwise.
    p.searchCalendar = [desktop](QString query) -> QCoro::Task<std::vector<QuickOpenItem>> {
        // An exception from the request goes on to the caller. A body that cannot be decoded is
        // treated differently: it becomes an empty result below.
        const QByteArray body = co_await ServerClient().searchCalendarData(std::move(query));
        // Decoded and worded on the pool: a broad search answers with thousands of events.
        auto decode = [body, now = Date::now()]() -> std::optional<std::vector<QuickOpenItem>> {
            try {
                return QuickOpenItems::remoteCalendarItems(body, now);
            } catch (const std::exception &) {
                return std::nullopt;
            }
        };
        std::optional<std::vector<QuickOpenItem>> decoded = co_await offThread(std::move(decode));
        if (!decoded)
            co_return std::vector<QuickOpenItem>{};
        std::vector<QuickOpenItem> rows = std::move(*decoded);
        QSet<QString> desktopIDs;
        if (calendar::CalendarService *service = desktop ? desktop() : nullptr; service && service->canReadCalendars())
            desktopIDs = service->watchedCalendarIDs();
        // The connected calendars that the user also has on the desktop, worked out from the
        // account's choices and the watched desktop ids. When there are none, no hit can be a
        // second copy, and the rows go back as they are without a snapshot being read.
        const QSet<std::int64_t> mirrored =
            calendar::mirroredSourceIDs(calendar::CalendarSourceChoice::shared().choices(OpHub::currentAccountScope()), desktopIDs);
        if (mirrored.isEmpty())
            co_return rows;
        const auto snapshot = co_await calendar::CalendarSearchSnapshotReader::shared().snapshot();
        const GregorianCalendar cal = GregorianCalendar::current();
        const Date now = Date::now();
        const std::optional<Date> from = cal.addingMonths(now, -12), to = cal.addingMonths(now, 12);
        if (!from || !to)
            co_return rows;
        std::vector<QuickOpenItem> kept;
        for (QuickOpenItem &row : rows) {
            // `event` points into `row`, so it is used up before the row is moved out. A row that
            // is not a calendar event skips the test and is kept. The snapshot is passed on as an
            // optional and may be empty here.
            const auto *event = std::get_if<QuickOpenItem::Calendar>(&row.kind);
            if (!event || calendar::remoteCalendarEventShown(event->event(), mirrored, snapshot, {*from, *to}, cal))
                kept.push_back(std::move(row));
        }
        co_return kept;
    };
    p.watchedCalendarIDs = [] {
        const QStringList ids = SettingsStore::shared().watchedCalendarIDs();
        return std::set<QString>(ids.begin(), ids.end());
    };
    p.note = [](QString id) { return ServerClient().fetchNote(std::move(id)); };
    p.meeting = [](QString id) { return ServerClient().fetchStatus(std::move(id)); };
    p.tasksOfList = [](std::int64_t list) {
        return ServerClient().listTasks(QString::number(list), std::nullopt, std::nullopt, std::nullopt, false);
    };
    // Suspends the calling coroutine on a timer; the thread's event loop keeps running meanwhile.
    p.sleep = [](int milliseconds) -> QCoro::Task<> { co_await QCoro::sleepFor(std::chrono::milliseconds(milliseconds)); };
    // Every destination other than callDetection is taken as the meeting nudge, here and in
    // setSettingValue. A further setting needs its own branch in both, or it would read and write
    // the nudge's value.
    p.settingValue = [](SettingsDestination destination) {
        SettingsStore &store = SettingsStore::shared();
        return destination == SettingsDestination::callDetection ? store.callDetectionEnabled() : store.meetingNudgeEnabled();
    };
    p.setSettingValue = [](SettingsDestination destination, bool value) {
        SettingsStore &store = SettingsStore::shared();
        if (destination == SettingsDestination::callDetection)
            store.setCallDetectionEnabled(value);
        else
            store.setMeetingNudgeEnabled(value);
    };
    return p;
}

// Tasks, settings, meetings and notes become a target for the window state at the end. A calendar
// event takes another way, through a search request and a help route, and returns from its own
// branch. An item of no known kind opens nothing.
void openQuickOpenChoice(WindowState &state, const QuickOpenItem &item, calendar::CalendarService *desktop)
{
    using Target = WindowState::QuickOpenTarget;
    Target target;
    target.id = item.id;
    if (const auto *task = std::get_if<QuickOpenItem::Task>(&item.kind)) {
        target.kind = Target::Kind::task;
        target.listID = task->listID;
    } else if (const auto *setting = std::get_if<QuickOpenItem::Setting>(&item.kind)) {
        target.kind = Target::Kind::setting;
        target.destination = setting->destination;
    } else if (item.isMeeting()) {
        target.kind = Target::Kind::meeting;
    } else if (item.isNote()) {
        target.kind = Target::Kind::note;
    } else if (const auto *found = std::get_if<QuickOpenItem::Calendar>(&item.kind)) {
        // A calendar event: the calendar, or the calendar beside the tasks.
        const std::optional<QString> scope = OpHub::currentAccountScope();
        // The selection made below is tied to an account, so without one the event is not opened.
        if (!scope)
            return;
        // A desktop event opens only from a calendar this computer's calendars are read from.
        const calendar::TaskCalendarEvent &event = found->event();
        // The calendar may have stopped being watched since the row was listed, so this is checked
        // at the moment of opening. Without a desktop service, an event with a desktop calendar id
        // does not open either.
        if (event.macCalendarID) {
            if (!desktop || !desktop->watchedCalendarIDs().contains(*event.macCalendarID))
                return;
        } else if (event.id.startsWith(QLatin1String("mac:"))) {
            // The id marks a desktop event but no calendar id came with it, so it cannot be
            // checked against the watched calendars and is left unopened.
            return;
        }
        // toggleHelp flips the state, so it is called only while help is showing; otherwise it
        // would open help over the calendar.
        if (state.showHelp())
            state.toggleHelp();
        // The event travels in this request. The route that follows names just the page to show
        // and carries no event.
        calendar::CalendarSearchRequests::shared().request(calendar::CalendarSearchSelection::picked(event, scope));
        HelpRoute route;
        route.kind = HelpRoute::Kind::app;
        route.app = HelpRoute::AppTarget::tasksCalendar;
        state.openHelpRoute(route);
        return;
    } else {
        return;
    }
    state.openQuickOpenItem(target);
}

void installQuickOpen(MainWindow &window, WindowContent &shell, std::function<calendar::CalendarService *()> desktop)
{
    auto *palette = new QuickOpenPalette(quickOpenPorts(desktop), UserDefaults::standard(), &window);
    WindowState &state = shell.state();
    // A box for the anchor that its own content factory can capture before the anchor exists. It
    // is filled right after construction; until then, and again once the anchor is destroyed, it
    // reads as null and the handlers do nothing.
    auto anchorRef = std::make_shared<QPointer<ToolbarSearchAnchor>>();
    auto *anchor = new ToolbarSearchAnchor([palette, anchorRef](int resting, int expanded, int available) -> QWidget * {
        // The connections below use the view as their context, so they end with it, and a later
        // view made by this factory gets its own.
        auto *view = new QuickOpenPaletteView(*palette, resting, expanded, available);
        // Escape gives the focus back to what had it before the search.
        QObject::connect(view, &QuickOpenPaletteView::dismissed, view, [anchorRef] {
            if (*anchorRef)
                (*anchorRef)->restoreFocus();
        });
        QObject::connect(view, &QuickOpenPaletteView::revealStepped, view, [anchorRef] {
            if (*anchorRef)
                (*anchorRef)->refreshContent();
        });
        return view;
    },
    [](QWidget *content, int resting, int expanded, int available) {
        if (auto *view = qobject_cast<QuickOpenPaletteView *>(content))
            view->setSizes(resting, expanded, available);
    });
    *anchorRef = anchor;
    // The values are given by position: corner radius, shadow opacity, whether the reveal is
    // running, whether it paints opaque. Reordering the fields of ContentLook means reordering
    // them here. Content of another type keeps the default look.
    anchor->setContentLook([](QWidget *content) {
        ToolbarSearchAnchor::ContentLook look;
        if (const auto *view = qobject_cast<QuickOpenPaletteView *>(content))
            look = {view->cornerRadius(), view->shadowOpacity(), view->reveal().isRunning(), view->paintsOpaque()};
        return look;
    });
    anchor->setObjectName(QStringLiteral("ostrel.toolbar.search"));
    window.setSearch(anchor);

    // The palette is set before the window state, so that when the state reports its change, the
    // handler below finds both equal and does not set the palette again.
    QObject::connect(anchor, &ToolbarSearchAnchor::presentedChanged, palette, [palette, &state](bool presented) {
        palette->setPresented(presented);
        if (state.showQuickOpen() != presented)
            state.setShowQuickOpen(presented);
    });
    QObject::connect(palette, &QuickOpenPalette::presentedChanged, anchor,
                     [anchor](bool presented) { anchor->setPresented(presented); });
    QObject::connect(palette, &QuickOpenPalette::stateChanged, anchor, &ToolbarSearchAnchor::refreshContent);
    // The other direction: something else in the window asked for quick open or closed it. The
    // signal stands for changes of many kinds, hence the comparison before the palette is touched.
    // A section whose search type is not a known scope falls back to all.
    QObject::connect(&state, &WindowState::changed, palette, [palette, &state] {
        if (state.showQuickOpen() != palette->isPresented())
            palette->setPresented(state.showQuickOpen());
        // The kind of the section shown; none while help covers it.
        palette->setPreferredType(QuickOpenScopes::fromRawValue(SectionHost::preferredSearchType(state)).value_or(QuickOpenScope::all));
    });
    // `desktop` is called when an item is chosen, not when the palette is installed, so calendars
    // opened in between are found.
    QObject::connect(palette, &QuickOpenPalette::chosen, &state,
                     [&state, desktop](const QuickOpenItem &item) { openQuickOpenChoice(state, item, desktop ? desktop() : nullptr); });

    // The corpus is built off the window's thread soon after start and again whenever the read
    // cache's lists move, so that an opening shows what is ready instead of reading it then.
    QTimer::singleShot(kCorpusFirstBuildMilliseconds, palette, &QuickOpenPalette::prepareCorpus);

    NotificationCenter &center = NotificationCenter::defaultCenter();
    // The vector outlives this function because the destroyed handler at the end holds it. The
    // observers capture a bare palette pointer, so they must go when the palette does; clearing
    // the vector there drops them.
    auto observers = std::make_shared<std::vector<ScopedObserver>>();
    observers->emplace_back(center, ReadCache::kChangedNotification, [palette](const Notification &note) {
        // Changes of other cached kinds are passed over, since the corpus is not built from them.
        static const QStringList listed{ReadCache::rawValue(ReadCache::Kind::notes),
                                        ReadCache::rawValue(ReadCache::Kind::meetings),
                                        ReadCache::rawValue(ReadCache::Kind::tasks)};
        const auto kind = note.userInfo.constFind(QStringLiteral("kind"));
        // Without a kind the whole cache was reset.
        if (kind == note.userInfo.constEnd() || listed.contains(kind->toString()))
            palette->corpusSourcesChanged();
    }, &ReadCache::shared());
    // The old account's state is reset first, and only then is the corpus marked as out of date,
    // so the rebuild starts from the cleared palette.
    observers->emplace_back(center, QStringLiteral("ostrel.authChanged"), [palette](const Notification &) {
        palette->resetForAccountChange();
        palette->corpusSourcesChanged();
    });
    observers->emplace_back(center, QStringLiteral("ostrel.calendarsChanged"), [palette](const Notification &) {
        palette->reloadForCalendarChange();
        palette->corpusSourcesChanged();
    });
    QObject::connect(palette, &QObject::destroyed, [observers] { observers->clear(); });
}

} // namespace ostrel::app
