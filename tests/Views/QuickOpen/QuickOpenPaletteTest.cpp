// The palette's data side against a fake service: cache first, refresh, search with its delay
// and staleness checks, recents fetched from the service, choosing and the account check.

#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/FieldChrome.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/RowPointerTrackingView.h"
#include "Ostrel/QuickOpen/QuickOpenPaletteView.h"
#include "Ostrel/Design/ActionButtons.h"
#include "tests/Views/PopupSurfaceCheck.h"
#include "Ostrel/Design/Motion.h"
#include "tests/Views/Design/AppearanceRestore.h"
#include "Ostrel/QuickOpen/QuickOpenTypePicker.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "tests/support/TempFolder.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QAccessible>
#include <QtGui/QCursor>
#include <QtGui/QEnterEvent>
#include <QtGui/QImage>
#include <QtGui/QPaintEvent>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtGui/QShortcut>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

#include <algorithm>

#include <stdexcept>

namespace ostrel::test {
namespace {

// Holds the search's delay until released, so a test can act while a search waits.
class Gate : public QObject {
    Q_OBJECT
public:
    bool held = false;
    // The waiting coroutines resume on the event loop.
    void release()
    {
        Q_EMIT opened();
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    }
Q_SIGNALS:
    void opened();
};

NoteOut noteRecord(const QString &id, const QString &title)
{
    NoteOut n;
    n.id = id;
    n.title = title;
    return n;
}

TaskOut taskRecord(const QString &id, const QString &title, std::int64_t list)
{
    TaskOut t;
    t.id = id;
    t.title = title;
    t.listID = list;
    return t;
}

struct FakeService {
    std::optional<QString> scope = QStringLiteral("acct");
    bool online = true;
    bool calendarOnline = true;
    std::vector<NoteOut> cached, fresh, hits;
    std::vector<calendar::TaskCalendarEvent> events;
    std::map<QString, NoteOut> notesByID;
    std::map<std::int64_t, std::vector<TaskOut>> lists;
    int searches = 0, listReads = 0, noteReads = 0, cacheReads = 0, serviceLists = 0;
    QString cacheStamp = QStringLiteral("c1");
    Gate gate;

    template <typename T>
    QCoro::Task<T> answer(T value)
    {
        if (!online)
            throw std::runtime_error("offline");
        co_return value;
    }

    QuickOpenPalette::Ports ports()
    {
        QuickOpenPalette::Ports p;
        p.scope = [this] { return scope; };
        p.updatesAvailable = [] { return false; };
        p.cachedNotes = [this] {
            ++cacheReads;
            return cached;
        };
        p.cacheStamp = [this] { return cacheStamp; };
        p.cachedMeetings = [] { return std::vector<MeetingOut>{}; };
        p.cachedTasks = [] { return std::vector<TaskOut>{}; };
        p.notes = [this] {
            ++serviceLists;
            return answer(fresh);
        };
        p.meetings = [this] { return answer(std::vector<MeetingOut>{}); };
        p.tasks = [this] { return answer(std::vector<TaskOut>{}); };
        p.searchNotes = [this](QString) {
            ++searches;
            return answer(hits);
        };
        p.searchMeetings = [this](QString) { return answer(std::vector<MeetingOut>{}); };
        p.searchTasks = [this](QString) { return answer(std::vector<TaskOut>{}); };
        p.searchCalendar = [this](QString) -> QCoro::Task<std::vector<QuickOpenItem>> {
            if (!online || !calendarOnline)
                throw std::runtime_error("offline");
            co_return std::vector<QuickOpenItem>{};
        };
        p.calendarEvents = [this] { return answer(events); };
        p.watchedCalendarIDs = [] { return std::set<QString>{QStringLiteral("work")}; };
        p.note = [this](QString id) -> QCoro::Task<NoteOut> {
            ++noteReads;
            if (!online || !notesByID.count(id))
                throw std::runtime_error("missing");
            co_return NoteOut(notesByID[id]);
        };
        p.meeting = [](QString) -> QCoro::Task<MeetingOut> { throw std::runtime_error("missing"); };
        p.tasksOfList = [this](std::int64_t list) -> QCoro::Task<std::vector<TaskOut>> {
            ++listReads;
            co_return std::vector<TaskOut>(lists[list]);
        };
        p.sleep = [this](int) -> QCoro::Task<> {
            if (gate.held)
                co_await qCoro(&gate, &Gate::opened);
        };
        return p;
    }
};

std::vector<QString> rowIDs(QuickOpenPalette &palette)
{
    std::vector<QString> out;
    for (const auto &row : palette.visibleRows())
        out.push_back(row.item.id);
    return out;
}

// The result rows the panel shows, top to bottom.
std::vector<QuickOpenRowButton *> shownRows(const QWidget &view)
{
    std::vector<QuickOpenRowButton *> rows;
    for (auto *row : view.findChildren<QuickOpenRowButton *>())
        if (!row->isHidden())
            rows.push_back(row);
    std::sort(rows.begin(), rows.end(), [](const QWidget *a, const QWidget *b) { return a->y() < b->y(); });
    return rows;
}

std::vector<QString> shownIDs(const QWidget &view)
{
    std::vector<QString> ids;
    for (const auto *row : shownRows(view))
        ids.push_back(row->line().item.id);
    return ids;
}

class QuickOpenPaletteData : public ::testing::Test {
protected:
    // A search still held at the gate resumes with the test's end (its palette is gone by then).
    void TearDown() override
    {
        service.gate.held = false;
        service.gate.release();
    }
    TempFolder folder;
    UserDefaults defaults{folder.file(QStringLiteral("defaults.json"))};
    FakeService service;
};

TEST_F(QuickOpenPaletteData, LocalHitsFirstThenServiceHitsAndUnavailableOffline)
{
    service.cached = {noteRecord("n1", "Qxa plan")};
    service.fresh = {noteRecord("n1", "Qxa plan"), noteRecord("n2", "Qxa review")};
    service.hits = {noteRecord("n9", "Old qxa memo")};
    QuickOpenPalette palette(service.ports(), defaults);
    palette.setPresented(true);
    EXPECT_TRUE(palette.loaded());
    EXPECT_FALSE(palette.unavailable());

    palette.setQuery(QStringLiteral("q"));
    EXPECT_EQ(service.searches, 0);
    palette.setQuery(QStringLiteral("qx"));
    EXPECT_EQ(service.searches, 1);
    EXPECT_EQ(rowIDs(palette), (std::vector<QString>{"n1", "n2", "n9"}));
    ASSERT_EQ(palette.projection().extra().size(), 1u);

    // Only the calendar search failing is not unavailability.
    service.calendarOnline = false;
    palette.setQuery(QStringLiteral("qxa"));
    EXPECT_FALSE(palette.unavailable());
    service.online = false;
    palette.setQuery(QStringLiteral("qxa "));
    EXPECT_TRUE(palette.unavailable());
    EXPECT_FALSE(palette.searching());
    EXPECT_EQ(rowIDs(palette), (std::vector<QString>{"n1", "n2"}));
}

// The two-character minimum and the calendar's 200-character cut count characters as a person
// sees them: an accented letter written with its mark, or an emoji, is one character.
TEST_F(QuickOpenPaletteData, TheSearchCountsCharactersNotCodeUnits)
{
    std::vector<QString> noteQueries, calendarQueries;
    QuickOpenPalette::Ports ports = service.ports();
    ports.searchNotes = [&](QString query) -> QCoro::Task<std::vector<NoteOut>> {
        noteQueries.push_back(query);
        co_return std::vector<NoteOut>{};
    };
    ports.searchCalendar = [&](QString query) -> QCoro::Task<std::vector<QuickOpenItem>> {
        calendarQueries.push_back(query);
        co_return std::vector<QuickOpenItem>{};
    };
    QuickOpenPalette palette(ports, defaults);
    palette.setPresented(true);
    const QString accented = QStringLiteral("e\u0301");                 // two code units, one character
    const QString emoji = QString::fromUtf8("\xF0\x9F\x91\x8D");        // a surrogate pair
    const struct {
        const char *what;
        QString query;
        bool searches;
    } cases[] = {
        {"one accented letter", accented, false},
        {"one emoji and a space", emoji + QStringLiteral(" "), false},
        {"two accented letters", accented + accented, true},
        {"two letters", QStringLiteral("ab"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        noteQueries.clear();
        palette.setQuery(c.query);
        EXPECT_EQ(!noteQueries.empty(), c.searches);
        EXPECT_EQ(palette.searching(), false);
        palette.setQuery(QString());
    }

    // 250 emoji: the record searches get them all, the calendar search the first 200 (400 code
    // units), never a cut through a pair.
    QString many;
    for (int i = 0; i < 250; ++i)
        many += emoji;
    noteQueries.clear();
    calendarQueries.clear();
    palette.setQuery(many);
    ASSERT_EQ(noteQueries.size(), 1u);
    ASSERT_EQ(calendarQueries.size(), 1u);
    EXPECT_EQ(noteQueries.front(), many);
    EXPECT_EQ(calendarQueries.front(), many.left(400));
}

TEST_F(QuickOpenPaletteData, ReopeningShowsTheBuiltCorpusAndAsksTheServiceEveryTime)
{
    service.cached = {noteRecord("n1", "Pesto pasta")};
    service.fresh = {noteRecord("n1", "Pesto pasta"), noteRecord("n2", "Pesto sauce")};
    QuickOpenPalette palette(service.ports(), defaults);
    const auto reopen = [&] {
        palette.setPresented(false);
        palette.setPresented(true);
    };
    palette.setPresented(true);
    EXPECT_EQ(service.cacheReads, 1);
    EXPECT_EQ(service.serviceLists, 1);
    ASSERT_EQ(palette.items().size(), 2u);

    // The cache unchanged: the corpus shows as built without reading it again, and the service's
    // fresh lists are asked for at once.
    service.fresh.push_back(noteRecord("n3", "Pesto soup"));
    reopen();
    EXPECT_EQ(service.cacheReads, 1);
    EXPECT_EQ(service.serviceLists, 2);
    EXPECT_EQ(palette.items().size(), 3u);
    EXPECT_TRUE(palette.loaded());
    EXPECT_TRUE(palette.localCalendarLoaded());

    // The cache moved (another page read the lists): read again, and the service asked again.
    service.cached = {noteRecord("n1", "Pesto pasta"), noteRecord("n4", "Pesto bread")};
    service.cacheStamp = QStringLiteral("c2");
    reopen();
    EXPECT_EQ(service.cacheReads, 2);
    EXPECT_EQ(service.serviceLists, 3);
    EXPECT_EQ(palette.items().size(), 3u) << "the service's lists win over the cache's";

    // A failed refresh keeps what was shown, and is tried again at the next opening; so is "Try again".
    service.online = false;
    reopen();
    EXPECT_EQ(service.serviceLists, 4);
    EXPECT_EQ(palette.items().size(), 3u) << "what was shown stays";
    service.online = true;
    reopen();
    EXPECT_EQ(service.serviceLists, 5);
    EXPECT_EQ(palette.items().size(), 3u);
    palette.retry();
    EXPECT_EQ(service.serviceLists, 6);

    // Another account never sees this corpus.
    service.scope = QStringLiteral("other");
    service.cached = {};
    service.fresh = {};
    reopen();
    EXPECT_TRUE(palette.items().empty());
}

TEST_F(QuickOpenPaletteData, EmptyAndOfflineIsUnavailableUnlessCalendarItemsShow)
{
    service.online = false;
    {
        QuickOpenPalette palette(service.ports(), defaults);
        palette.setPresented(true);
        EXPECT_TRUE(palette.loaded());
        EXPECT_TRUE(palette.unavailable());
    }
    calendar::TaskCalendarEvent event;
    event.id = QStringLiteral("mac:1");
    event.title = QStringLiteral("Dentist");
    service.events = {event};
    service.online = true;
    auto ports = service.ports();
    ports.notes = []() -> QCoro::Task<std::vector<NoteOut>> { throw std::runtime_error("offline"); };
    ports.meetings = []() -> QCoro::Task<std::vector<MeetingOut>> { throw std::runtime_error("offline"); };
    ports.tasks = []() -> QCoro::Task<std::vector<TaskOut>> { throw std::runtime_error("offline"); };
    QuickOpenPalette palette(ports, defaults);
    palette.setPresented(true);
    EXPECT_FALSE(palette.unavailable());
    ASSERT_EQ(palette.items().size(), 1u);
    EXPECT_EQ(palette.items()[0].id, QStringLiteral("calendar:mac:1"));
}

// Offline, the list refresh may fail after the typed query's search has: the refresh judges by
// what shows, so with local rows the palette is not unavailable; with nothing local it is.
TEST_F(QuickOpenPaletteData, ARefreshFailingAfterTheSearchJudgesByTheLocalItems)
{
    for (const bool cachedNotes : {true, false}) {
        SCOPED_TRACE(cachedNotes ? "local rows" : "nothing local");
        service.cached = cachedNotes ? std::vector<NoteOut>{noteRecord("n1", "Qxa plan")} : std::vector<NoteOut>{};
        service.online = false;
        Gate refresh;
        auto ports = service.ports();
        ports.notes = [&refresh]() -> QCoro::Task<std::vector<NoteOut>> {
            co_await qCoro(&refresh, &Gate::opened);
            throw std::runtime_error("offline");
        };
        QuickOpenPalette palette(ports, defaults);
        palette.setPresented(true);
        palette.setQuery(QStringLiteral("qxa"));
        ASSERT_FALSE(palette.searching());
        EXPECT_TRUE(palette.unavailable()) << "every search request failed";
        refresh.release();
        ASSERT_TRUE(palette.loaded());
        EXPECT_EQ(palette.unavailable(), !cachedNotes);
        EXPECT_EQ(rowIDs(palette).size(), cachedNotes ? 1u : 0u);
    }
}

// Every opening asks for fresh lists, also while the last opening's request still waits; that
// older answer is dropped.
TEST_F(QuickOpenPaletteData, ReopeningWhileARefreshWaitsAsksAgainAndDropsTheOlderAnswer)
{
    service.cached = {noteRecord("n1", "Pesto pasta")};
    Gate first;
    int asked = 0;
    auto ports = service.ports();
    ports.notes = [&]() -> QCoro::Task<std::vector<NoteOut>> {
        const int call = ++asked;
        if (call == 1) {
            co_await qCoro(&first, &Gate::opened);
            co_return std::vector<NoteOut>{noteRecord("old", "Pesto old")};
        }
        co_return std::vector<NoteOut>{noteRecord("n1", "Pesto pasta"), noteRecord("n2", "Pesto sauce")};
    };
    QuickOpenPalette palette(ports, defaults);
    palette.setPresented(true);
    ASSERT_EQ(asked, 1);
    EXPECT_FALSE(palette.loaded());
    palette.setPresented(false);
    palette.setPresented(true);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(palette.loaded());
    first.release();
    std::vector<QString> ids;
    for (const auto &item : palette.items())
        ids.push_back(item.id);
    EXPECT_EQ(ids, (std::vector<QString>{"n1", "n2"}));
}

// The program decodes the cached lists on a pool thread and builds each pass there: the window
// sees the same passes, the same corpus and the same rows as a palette that builds them itself.
TEST_F(QuickOpenPaletteData, PassesBuiltOffTheWindowsThreadShowWhatTheWindowWouldBuild)
{
    service.cached = {noteRecord("n1", "Ferry times"), noteRecord("n2", "Ferry tickets")};
    service.fresh = {noteRecord("n1", "Ferry times"), noteRecord("n3", "Ferry dock")};
    calendar::TaskCalendarEvent event;
    event.id = QStringLiteral("mac:1");
    event.title = QStringLiteral("Ferry crossing");
    service.events = {event};
    QuickOpenPalette built(service.ports(), defaults);
    built.setPresented(true);
    built.setQuery(QStringLiteral("ferry"));

    Gate decoded;
    decoded.held = true;
    auto ports = service.ports();
    ports.cachedListsOffThread = [this, &decoded]() -> QCoro::Task<QuickOpenPalette::Lists> {
        if (decoded.held)
            co_await qCoro(&decoded, &Gate::opened);
        QuickOpenPalette::Lists lists;
        lists.notes = service.cached;
        co_return lists;
    };
    QuickOpenPalette palette(ports, defaults);
    std::vector<std::vector<QString>> passes;
    QObject::connect(&palette, &QuickOpenPalette::stateChanged, [&] {
        std::vector<QString> ids;
        for (const QuickOpenItem &item : palette.items())
            ids.push_back(item.id);
        if (passes.empty() || passes.back() != ids)
            passes.push_back(ids);
    });
    palette.setQuery(QStringLiteral("ferry"));
    palette.setPresented(true);
    EXPECT_TRUE(palette.items().empty()) << "the opening itself builds nothing";
    decoded.release();
    for (int turn = 0; turn < 500 && !palette.loaded(); ++turn)
        QTest::qWait(10);
    ASSERT_TRUE(palette.loaded());
    EXPECT_TRUE(palette.localCalendarLoaded());
    const std::vector<std::vector<QString>> expected{
        {}, {"n1", "n2"}, {"n1", "n2", "calendar:mac:1"}, {"n1", "n3", "calendar:mac:1"}};
    EXPECT_EQ(passes, expected);
    EXPECT_EQ(palette.items(), built.items());
    EXPECT_EQ(palette.projection().localCorpus(), built.projection().localCorpus());
    EXPECT_EQ(palette.projection().recentCorpus(), built.projection().recentCorpus());
    EXPECT_EQ(rowIDs(palette), rowIDs(built));
    EXPECT_EQ(rowIDs(palette).size(), 3u);
}

// The program builds the corpus while the palette is closed and keeps no records: the first
// opening shows it as it stands, and its refresh reads the cache again off the window's thread
// and asks the service; an opening during the build waits for it
// instead of reading a second time; the cache moving, or another account, builds again.
TEST_F(QuickOpenPaletteData, TheCorpusPreparedWhileClosedShowsAtTheFirstOpening)
{
    service.cached = {noteRecord("n1", "Ferry times"), noteRecord("n2", "Ferry tickets")};
    service.fresh = {noteRecord("n1", "Ferry times"), noteRecord("n3", "Ferry dock")};
    calendar::TaskCalendarEvent event;
    event.id = QStringLiteral("mac:1");
    event.title = QStringLiteral("Ferry crossing");
    service.events = {event};
    Gate decoded;
    int offThreadReads = 0;
    auto ports = service.ports();
    ports.cachedListsOffThread = [this, &decoded, &offThreadReads]() -> QCoro::Task<QuickOpenPalette::Lists> {
        ++offThreadReads;
        if (decoded.held)
            co_await qCoro(&decoded, &Gate::opened);
        QuickOpenPalette::Lists lists;
        lists.notes = service.cached;
        co_return lists;
    };
    const auto settle = [](const std::function<bool()> &done) {
        for (int turn = 0; turn < 500 && !done(); ++turn)
            QTest::qWait(5);
    };

    QuickOpenPalette palette(ports, defaults);
    palette.prepareCorpus();
    EXPECT_TRUE(palette.corpusBuilding());
    settle([&] { return !palette.corpusBuilding(); });
    ASSERT_FALSE(palette.corpusBuilding());
    EXPECT_EQ(offThreadReads, 1);
    EXPECT_EQ(service.serviceLists, 0) << "a closed palette does not ask the service";
    EXPECT_FALSE(palette.loaded());
    palette.prepareCorpus();
    EXPECT_FALSE(palette.corpusBuilding()) << "nothing moved: nothing is built again";

    palette.setQuery(QStringLiteral("ferry"));
    const QuickOpenItem *prepared = palette.projection().localCorpus().data();
    palette.setPresented(true);
    EXPECT_EQ(rowIDs(palette), (std::vector<QString>{"n1", "n2", "calendar:mac:1"})) << "shown at the press";
    EXPECT_EQ(palette.projection().localCorpus().data(), prepared) << "the press builds no corpus";
    settle([&] { return palette.loaded(); });
    EXPECT_EQ(offThreadReads, 1) << "the corpus stands for the cached lists and the calendar as they are: nothing read again";
    EXPECT_EQ(service.serviceLists, 1);
    EXPECT_EQ(rowIDs(palette), (std::vector<QString>{"n1", "n3", "calendar:mac:1"}));
    palette.prepareCorpus();
    EXPECT_FALSE(palette.corpusBuilding()) << "never while open";

    // A hit lends a local item its title; the next letter empties the hits and goes back to the
    // corpus without them, as a fresh merge would build it.
    // The answer comes back within the letter here, yet its corpora are built off the window's
    // thread: the letter returns before they go in, and they match a fresh merge.
    const QuickOpenItem *kept = palette.projection().localCorpus().data();
    service.hits = {noteRecord("n1", "Ferry timetable"), noteRecord("n7", "Ferry fares")};
    palette.setQuery(QStringLiteral("ferr"));
    EXPECT_TRUE(palette.serverHits().empty()) << "the answer's merge holds the window";
    EXPECT_TRUE(palette.searching());
    EXPECT_EQ(palette.projection().localCorpus().data(), kept);
    settle([&] { return !palette.serverHits().empty(); });
    ASSERT_EQ(palette.projection().remoteCorpus().size(), 2u);
    EXPECT_FALSE(palette.searching());
    const auto withHits = QuickOpenProjection::corpora(palette.items(), palette.serverHits(), palette.recentResolved());
    EXPECT_EQ(palette.projection().localCorpus(), *withHits.local);
    EXPECT_EQ(palette.projection().recentCorpus(), *withHits.recent);
    EXPECT_EQ(rowIDs(palette), (std::vector<QString>{"n1", "n3", "calendar:mac:1", "n7"}));
    ASSERT_NE(palette.projection().localCorpus(),
              *QuickOpenProjection::corpora(palette.items(), {}, palette.recentResolved()).local);
    service.hits = {};
    palette.setQuery(QStringLiteral("ferr "));
    EXPECT_TRUE(palette.projection().remoteCorpus().empty());
    EXPECT_EQ(palette.projection().localCorpus(),
              *QuickOpenProjection::corpora(palette.items(), {}, palette.recentResolved()).local);
    EXPECT_EQ(palette.projection().localCorpus().data(), kept) << "the kept corpora go back in, not a copy";
    palette.setQuery(QStringLiteral("ferry"));
    settle([&] { return !palette.searching(); });

    // The cache moved while closed: built again; an opening during that build waits for it.
    palette.setPresented(false);
    service.cached = {noteRecord("n1", "Ferry times"), noteRecord("n4", "Ferry pier")};
    // Another page read the service's lists into the cache: the opening's refresh answers the same.
    service.fresh = service.cached;
    service.cacheStamp = QStringLiteral("c2");
    decoded.held = true;
    palette.prepareCorpus();
    ASSERT_TRUE(palette.corpusBuilding());
    palette.setPresented(true);
    EXPECT_EQ(offThreadReads, 2) << "the opening does not read beside the build";
    EXPECT_EQ(rowIDs(palette), (std::vector<QString>{"n1", "n3", "calendar:mac:1"})) << "the last corpus stays meanwhile";
    decoded.held = false;
    decoded.release();
    settle([&] { return palette.loaded() && service.serviceLists == 2 && !palette.refreshing(); });
    EXPECT_EQ(offThreadReads, 2) << "the opening's refresh builds on the corpus just built, reading nothing again";
    EXPECT_EQ(service.serviceLists, 2);
    settle([&] { return rowIDs(palette) == std::vector<QString>{"n1", "n4", "calendar:mac:1"}; });
    EXPECT_EQ(rowIDs(palette), (std::vector<QString>{"n1", "n4", "calendar:mac:1"}));

    // Another account while a build waits: the old account's lists never show.
    palette.setPresented(false);
    service.cacheStamp = QStringLiteral("c3");
    decoded.held = true;
    // Once the opening's refresh has ended (a build waits for it).
    settle([&] {
        palette.prepareCorpus();
        return palette.corpusBuilding();
    });
    ASSERT_TRUE(palette.corpusBuilding());
    service.scope = QStringLiteral("other");
    palette.resetForAccountChange();
    EXPECT_FALSE(palette.corpusBuilding());
    service.cached = {};
    decoded.held = false;
    decoded.release();
    EXPECT_TRUE(palette.items().empty());
    palette.prepareCorpus();
    settle([&] { return !palette.corpusBuilding(); });
    EXPECT_TRUE(palette.items().size() == 1u && palette.items()[0].id == QStringLiteral("calendar:mac:1"));
}

// An opening over a standing corpus reads the cached lists and builds them again only where that
// can change what shows: the calendar's events moved, or a list the service did not answer.
TEST_F(QuickOpenPaletteData, AnOpeningReadsTheCacheAgainOnlyWhenTheCalendarMovedOrTheServiceFailed)
{
    service.cached = {noteRecord("n1", "Ferry times"), noteRecord("n2", "Ferry tickets")};
    service.fresh = {noteRecord("n1", "Ferry times"), noteRecord("n3", "Ferry dock")};
    const auto event = [](const char *id, const char *title) {
        calendar::TaskCalendarEvent e;
        e.id = QString::fromLatin1(id);
        e.title = QString::fromLatin1(title);
        return e;
    };
    service.events = {event("mac:1", "Ferry crossing")};
    int reads = 0;
    auto ports = service.ports();
    ports.cachedListsOffThread = [this, &reads]() -> QCoro::Task<QuickOpenPalette::Lists> {
        ++reads;
        QuickOpenPalette::Lists lists;
        lists.notes = service.cached;
        co_return lists;
    };
    // The desktop's calendar answers while the service does not.
    ports.calendarEvents = [this]() -> QCoro::Task<std::vector<calendar::TaskCalendarEvent>> {
        co_return std::vector<calendar::TaskCalendarEvent>(service.events);
    };
    const auto settle = [](const std::function<bool()> &done) {
        for (int turn = 0; turn < 500 && !done(); ++turn)
            QTest::qWait(5);
    };
    QuickOpenPalette palette(ports, defaults);
    palette.setQuery(QStringLiteral("ferry"));
    palette.prepareCorpus();
    settle([&] { return !palette.corpusBuilding(); });
    ASSERT_EQ(reads, 1);
    const auto open = [&] {
        palette.setPresented(false);
        palette.setPresented(true);
        EXPECT_TRUE(palette.refreshing()) << "the refresh lands after the press";
        settle([&] { return !palette.refreshing(); });
        ASSERT_FALSE(palette.refreshing());
    };

    open();
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(rowIDs(palette), (std::vector<QString>{"n1", "n3", "calendar:mac:1"}));

    // A new event: the cached lists are built again with it, then the service's.
    service.events.push_back(event("mac:2", "Ferry return"));
    service.fresh.push_back(noteRecord("n4", "Ferry pier"));
    open();
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(rowIDs(palette), (std::vector<QString>{"n1", "n3", "n4", "calendar:mac:1", "calendar:mac:2"}));

    // The service unreachable, the calendar as it was: the cached lists stand in for its answer.
    service.online = false;
    open();
    EXPECT_EQ(reads, 3);
    EXPECT_EQ(rowIDs(palette), (std::vector<QString>{"n1", "n2", "calendar:mac:1", "calendar:mac:2"}));
    EXPECT_FALSE(palette.unavailable());
}

TEST_F(QuickOpenPaletteData, TheCorpusIsBuiltAgainOnceWhenItsSourcesMoveAndNeverWhileIdle)
{
    service.cached = {noteRecord("n1", "Ferry times")};
    int reads = 0;
    auto ports = service.ports();
    ports.cachedListsOffThread = [this, &reads]() -> QCoro::Task<QuickOpenPalette::Lists> {
        ++reads;
        QuickOpenPalette::Lists lists;
        lists.notes = service.cached;
        co_return lists;
    };
    QuickOpenPalette palette(ports, defaults);
    const auto idle = [&] {
        const auto timers = palette.findChildren<QTimer *>();
        return !palette.corpusFeedPending() && !palette.corpusBuilding()
            && std::none_of(timers.begin(), timers.end(), [](const QTimer *t) { return t->isActive(); });
    };
    const auto settle = [&] {
        for (int turn = 0; turn < 400 && !idle(); ++turn)
            QTest::qWait(5);
    };
    palette.prepareCorpus();
    settle();
    ASSERT_EQ(reads, 1);
    QTest::qWait(1000);
    EXPECT_TRUE(idle()) << "nothing waits while nothing moves";
    EXPECT_EQ(reads, 1);

    // Three lists written one after another: one build, then quiet again.
    service.cached = {noteRecord("n1", "Ferry times"), noteRecord("n2", "Ferry dock")};
    service.cacheStamp = QStringLiteral("c2");
    for (int write = 0; write < 3; ++write) {
        palette.corpusSourcesChanged();
        QTest::qWait(20);
    }
    EXPECT_TRUE(palette.corpusFeedPending());
    EXPECT_EQ(reads, 1) << "a burst is waited out";
    settle();
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(palette.items().size(), 2u);
    QTest::qWait(1000);
    EXPECT_TRUE(idle());
    EXPECT_EQ(reads, 2);

    // Told of a move that left the lists as they were: nothing is read.
    palette.corpusSourcesChanged();
    QTest::qWait(20);
    settle();
    EXPECT_EQ(reads, 2);

    // A move while open is built after the close, once.
    palette.setPresented(true);
    service.cacheStamp = QStringLiteral("c3");
    palette.corpusSourcesChanged();
    for (int turn = 0; turn < 200 && (palette.corpusFeedPending() || !palette.loaded()); ++turn)
        QTest::qWait(5);
    EXPECT_EQ(reads, 2) << "the opening's refresh stands on the corpus; nothing is built while open";
    palette.setPresented(false);
    QTest::qWait(20);
    settle();
    EXPECT_EQ(reads, 3);
    QTest::qWait(1000);
    EXPECT_TRUE(idle());
    EXPECT_EQ(reads, 3);
}

TEST_F(QuickOpenPaletteData, ALateSearchChangesNothing)
{
    service.hits = {noteRecord("n9", "Old budget memo")};
    QuickOpenPalette palette(service.ports(), defaults);
    palette.setPresented(true);
    service.gate.held = true;
    palette.setQuery(QStringLiteral("budget"));
    EXPECT_TRUE(palette.searching());
    palette.setPresented(false);
    EXPECT_FALSE(palette.searching());
    service.gate.release();
    EXPECT_EQ(service.searches, 0);
    EXPECT_TRUE(palette.serverHits().empty());

    // A sign-out while the search waits: the old account's hits never show.
    palette.setPresented(true);
    palette.setQuery(QStringLiteral("budget memo"));
    service.scope.reset();
    service.gate.release();
    EXPECT_EQ(service.searches, 0);
    EXPECT_TRUE(palette.serverHits().empty());
}

// The letter typed after the service's hits went in ranks the rows once, over the corpora
// without the hits (not first over the ones that still held them); so does a letter without hits.
TEST_F(QuickOpenPaletteData, ALetterAfterTheServicesHitsRanksTheRowsOnce)
{
    service.cached = {noteRecord("n1", "Qxa plan")};
    service.fresh = service.cached;
    service.hits = {noteRecord("n1", "Qxa plan as found"), noteRecord("n9", "Old qxa memo")};
    QuickOpenPalette palette(service.ports(), defaults);
    palette.setPresented(true);
    service.gate.held = true;
    int builds = 0;
    QObject::connect(&palette.projection(), &QuickOpenProjection::sectionsChanged, [&] { ++builds; });
    const auto typed = [&](const char *query) {
        builds = 0;
        palette.setQuery(QString::fromLatin1(query));
        return builds;
    };
    EXPECT_EQ(typed("q"), 1);
    EXPECT_EQ(typed("qx"), 1);
    service.gate.release();
    ASSERT_EQ(rowIDs(palette), (std::vector<QString>{"n1", "n9"}));
    ASSERT_EQ(palette.projection().localCorpus().front().searchAliases, (std::vector<QString>{"Qxa plan as found"}));

    EXPECT_EQ(typed("qxa"), 1);
    EXPECT_EQ(rowIDs(palette), (std::vector<QString>{"n1"}));
    EXPECT_TRUE(palette.projection().localCorpus().front().searchAliases.empty());
    EXPECT_TRUE(palette.searching());
}

// A pass that lands while the service's hits show (the opening's refresh answering late) keeps
// its corpora without the hits too: the letter after the hits goes back to them, merging nothing
// on the window's thread, and a corpus merged there without hits is kept for the next letter.
TEST_F(QuickOpenPaletteData, ALetterAfterHitsMergesNothingOnTheWindowsThreadOnceAPassLandedUnderThem)
{
    service.cached = {noteRecord("n1", "Qxa plan")};
    service.fresh = {noteRecord("n1", "Qxa plan"), noteRecord("n3", "Qxa dock")};
    service.hits = {noteRecord("n1", "Qxa plan as found"), noteRecord("n9", "Old qxa memo")};
    Gate listed;
    listed.held = true;
    auto ports = service.ports();
    ports.cachedListsOffThread = [this]() -> QCoro::Task<QuickOpenPalette::Lists> {
        QuickOpenPalette::Lists lists;
        lists.notes = service.cached;
        co_return lists;
    };
    ports.notes = [this, &listed]() -> QCoro::Task<std::vector<NoteOut>> {
        if (listed.held)
            co_await qCoro(&listed, &Gate::opened);
        co_return service.fresh;
    };
    QuickOpenPalette palette(ports, defaults);
    const auto settle = [&](const auto &done) {
        for (int turn = 0; turn < 500 && !done(); ++turn)
            QTest::qWait(5);
    };
    const auto corpusIDs = [&] {
        std::vector<QString> ids;
        for (const QuickOpenItem &item : palette.projection().localCorpus())
            ids.push_back(item.id);
        return ids;
    };
    palette.setPresented(true);
    settle([&] { return !palette.items().empty(); });
    palette.setQuery(QStringLiteral("qx"));
    settle([&] { return !palette.searching(); });
    ASSERT_EQ(rowIDs(palette), (std::vector<QString>{"n1", "n9"}));
    listed.release();
    settle([&] { return corpusIDs().size() == 2u; });
    ASSERT_EQ(corpusIDs(), (std::vector<QString>{"n1", "n3"}));
    ASSERT_FALSE(palette.serverHits().empty());
    ASSERT_EQ(rowIDs(palette), (std::vector<QString>{"n1", "n3", "n9"}));

    const auto typed = [&](const char *query) {
        const int before = palette.corporaMergedHere();
        palette.setQuery(QString::fromLatin1(query));
        return palette.corporaMergedHere() - before;
    };
    EXPECT_EQ(typed("qxa"), 0);
    EXPECT_EQ(rowIDs(palette), (std::vector<QString>{"n1", "n3"}));
    EXPECT_TRUE(palette.projection().localCorpus().front().searchAliases.empty());

    // Hits again, then the next letter: still nothing merged here.
    settle([&] { return !palette.searching(); });
    ASSERT_FALSE(palette.serverHits().empty());
    EXPECT_EQ(typed("qxa "), 0);
    EXPECT_EQ(rowIDs(palette), (std::vector<QString>{"n1", "n3"}));
}

TEST_F(QuickOpenPaletteData, TheSectionsPreferredKindLeadsTheRowsWhetherSetOpenOrClosed)
{
    service.cached = {noteRecord("n1", "Plan alpha")};
    service.fresh = service.cached;
    auto ports = service.ports();
    ports.cachedTasks = [] { return std::vector<TaskOut>{taskRecord("t1", "Plan beta", 1)}; };
    ports.tasks = []() -> QCoro::Task<std::vector<TaskOut>> {
        co_return std::vector<TaskOut>{taskRecord("t1", "Plan beta", 1)};
    };
    QuickOpenPalette palette(ports, defaults);
    const auto openedWith = [&](QuickOpenScope closedType) {
        palette.setPresented(false);
        palette.setPreferredType(closedType);
        palette.setPresented(true);
        palette.setQuery(QStringLiteral("plan"));
        for (int turn = 0; turn < 500 && !palette.loaded(); ++turn)
            QTest::qWait(5);
        return rowIDs(palette);
    };
    EXPECT_EQ(openedWith(QuickOpenScope::task), (std::vector<QString>{"t1", "n1"}));
    EXPECT_EQ(openedWith(QuickOpenScope::note), (std::vector<QString>{"n1", "t1"}));
    palette.setPreferredType(QuickOpenScope::task);
    EXPECT_EQ(rowIDs(palette), (std::vector<QString>{"t1", "n1"}));
}

TEST_F(QuickOpenPaletteData, ChoosingRecordsARecentAndRecentsComeBackFromTheService)
{
    service.cached = {noteRecord("n1", "Budget plan")};
    service.fresh = service.cached;
    QuickOpenPalette palette(service.ports(), defaults);
    std::vector<QString> opened;
    QObject::connect(&palette, &QuickOpenPalette::chosen, [&](const QuickOpenItem &item) { opened.push_back(item.id); });
    palette.setPresented(true);
    palette.setQuery(QStringLiteral("budget"));
    const auto chosen = palette.chooseSelected();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(opened, std::vector<QString>{"n1"});
    EXPECT_FALSE(palette.isPresented());
    EXPECT_TRUE(palette.session().query().isEmpty());

    // Recents not in the local lists: a note fetched by id, two tasks of one list in one read,
    // an archived note left out.
    QuickOpenRecents recents(defaults);
    NoteOut archived = noteRecord("n3", "Gone");
    archived.archived = true;
    service.notesByID = {{"n2", noteRecord("n2", "Far note")}, {"n3", archived}};
    service.lists[5] = {taskRecord("t1", "One", 5), taskRecord("t2", "Two", 5)};
    recents.record(QuickOpenItem::target(QuickOpenItem::Task{5}, "t1", "One"), service.scope);
    recents.record(QuickOpenItem::target(QuickOpenItem::Task{5}, "t2", "Two"), service.scope);
    recents.record(QuickOpenItem::target(QuickOpenItem::Note{}, "n3", "Gone"), service.scope);
    recents.record(QuickOpenItem::target(QuickOpenItem::Note{}, "n2", "Far"), service.scope);
    palette.setPresented(true);
    EXPECT_EQ(rowIDs(palette), (std::vector<QString>{"n2", "t2", "t1", "n1"}));
    EXPECT_EQ(service.listReads, 1);
    EXPECT_EQ(service.noteReads, 2);

    // Another account sees none of them, and items loaded for the old one are not handed back.
    service.scope = QStringLiteral("other");
    palette.setQuery(QStringLiteral("budget"));
    EXPECT_FALSE(palette.chooseSelected());
    EXPECT_FALSE(palette.isPresented());
    palette.resetForAccountChange();
    palette.setPresented(true);
    EXPECT_EQ(rowIDs(palette), std::vector<QString>{});

    palette.clearRecents();
    EXPECT_TRUE(recents.references(QStringLiteral("other")).empty());
    EXPECT_EQ(recents.references(QStringLiteral("acct")).size(), 5u);
}

TEST_F(QuickOpenPaletteData, DesktopCalendarEventsOpenOnlyFromWatchedCalendars)
{
    calendar::TaskCalendarEvent watched, hidden;
    watched.id = QStringLiteral("mac:1");
    watched.title = QStringLiteral("Review A");
    watched.macCalendarID = QStringLiteral("work");
    hidden = watched;
    hidden.id = QStringLiteral("mac:2");
    hidden.title = QStringLiteral("Review B");
    hidden.macCalendarID = QStringLiteral("home");
    service.events = {watched, hidden};
    QuickOpenPalette palette(service.ports(), defaults);
    palette.setPresented(true);
    palette.setQuery(QStringLiteral("review b"));
    EXPECT_FALSE(palette.chooseSelected());
    EXPECT_TRUE(palette.isPresented());
    palette.setQuery(QStringLiteral("review a"));
    const auto chosen = palette.chooseSelected();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->id, QStringLiteral("calendar:mac:1"));
}


TEST_F(QuickOpenPaletteData, PanelStatesSectionsAndFooter)
{
    service.cached = {noteRecord("n1", "Budget plan")};
    service.fresh = service.cached;
    QuickOpenPalette palette(service.ports(), defaults);
    palette.setPresented(true);

    auto spec = QuickOpenPanelSpec::make(palette, 100);
    EXPECT_EQ(spec.panelHeight, 56);
    EXPECT_EQ(spec.state, QuickOpenPanelSpec::State::recentsText);
    EXPECT_EQ(spec.content.title, QStringLiteral("Search your work and settings"));

    palette.setQuery(QStringLiteral("budget"));
    spec = QuickOpenPanelSpec::make(palette, 500);
    EXPECT_EQ(spec.panelHeight, 321);
    EXPECT_EQ(spec.footerText, QStringLiteral("1 result"));
    EXPECT_FALSE(spec.showsClearRecents);

    // Hits the service alone found: no header above them without local or settings rows.
    service.hits = {noteRecord("n9", "Old zebra memo")};
    palette.setQuery(QStringLiteral("zebra"));
    ASSERT_EQ(palette.visibleRows().size(), 1u);
    spec = QuickOpenPanelSpec::make(palette, 500);
    for (const auto &line : spec.lines)
        EXPECT_NE(line.kind, QuickOpenPanelSpec::Line::Kind::header);
    service.cached = {noteRecord("n1", "Budget plan"), noteRecord("n2", "Zebra draft")};
    service.fresh = service.cached;
    palette.retry();
    spec = QuickOpenPanelSpec::make(palette, 500);
    ASSERT_EQ(spec.lines.size(), 3u);
    EXPECT_EQ(spec.lines[1].text, QStringLiteral("More from search"));
    EXPECT_EQ(spec.footerText, QStringLiteral("2 results"));

    service.online = false;
    palette.setQuery(QStringLiteral("zzz"));
    spec = QuickOpenPanelSpec::make(palette, 500);
    EXPECT_EQ(spec.state, QuickOpenPanelSpec::State::searchText);
    EXPECT_EQ(spec.content.title, QStringLiteral("Search unavailable"));
    EXPECT_TRUE(spec.showsRetry);

    palette.setTypeFilter({});
    spec = QuickOpenPanelSpec::make(palette, 500);
    EXPECT_EQ(spec.state, QuickOpenPanelSpec::State::noType);
    EXPECT_TRUE(spec.showsChooseTypes);
    EXPECT_EQ(QuickOpenPanelSpec::typeButtonValue({}), QStringLiteral("Choose types"));
}

// The panel's own controls: the state actions are the quiet action buttons, a section header is
// a heading to assistive tools, and a new type filter, like a new query, starts at the top.
TEST_F(QuickOpenPaletteData, PanelActionsHeadersAndScrollingOfTheView)
{
    for (int i = 0; i < 30; ++i)
        service.cached.push_back(noteRecord(QStringLiteral("n%1").arg(i), QStringLiteral("Kiwi %1").arg(i)));
    service.fresh = service.cached;
    service.hits = {noteRecord("h1", "Old kiwi memo")};
    QuickOpenPalette palette(service.ports(), defaults);
    QuickOpenPaletteView view(palette, 240, 520, 600);
    view.show();
    palette.setPresented(true);
    palette.setQuery(QStringLiteral("kiwi"));
    QCoreApplication::processEvents();
    QLabel *header = nullptr;
    for (auto *label : view.findChildren<QLabel *>())
        if (label->isVisible() && label->text() == QStringLiteral("More from search"))
            header = label;
    ASSERT_TRUE(header);
    QAccessibleInterface *headerA11y = QAccessible::queryAccessibleInterface(header);
    ASSERT_TRUE(headerA11y);
    EXPECT_EQ(headerA11y->role(), QAccessible::Heading);
    // Secondary text: the contrast foreground and the semibold caption, not the title's colour.
    EXPECT_EQ(header->palette().color(QPalette::WindowText), ContrastForeground::color(header, false));
    EXPECT_EQ(header->font().weight(), QFont::DemiBold);

    auto *scroll = view.findChild<QScrollArea *>();
    ASSERT_TRUE(scroll);
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    palette.setTypeFilter(QuickOpenTypeFilter{{QuickOpenScope::note, QuickOpenScope::task}});
    QCoreApplication::processEvents();
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);

    service.online = false;
    palette.setQuery(QStringLiteral("zzz"));
    QCoreApplication::processEvents();
    for (const char *name : {"ostrel.global-search.retry", "ostrel.global-search.clear"}) {
        auto *button = view.findChild<QAbstractButton *>(QLatin1String(name));
        ASSERT_TRUE(button) << name;
        EXPECT_TRUE(qobject_cast<QuietActionButton *>(button)) << name;
    }
    palette.setTypeFilter({});
    QCoreApplication::processEvents();
    QuietActionButton *choose = nullptr;
    for (auto *button : view.findChildren<QuietActionButton *>())
        if (button->isVisible() && button->title() == QStringLiteral("Choose types"))
            choose = button;
    EXPECT_TRUE(choose);
}

TEST_F(QuickOpenPaletteData, KeysMoveChooseAndEscape)
{
    service.cached = {noteRecord("n1", "Qxa alpha"), noteRecord("n2", "Qxa beta"), noteRecord("n3", "Qxb memo")};
    service.fresh = service.cached;
    QuickOpenPalette palette(service.ports(), defaults);
    QuickOpenPaletteView view(palette, 240, 520, 600);
    std::vector<QString> opened;
    QObject::connect(&palette, &QuickOpenPalette::chosen, [&](const QuickOpenItem &item) { opened.push_back(item.id); });
    bool dismissed = false;
    QObject::connect(&view, &QuickOpenPaletteView::dismissed, [&] { dismissed = true; });
    palette.setPresented(true);
    QTest::keyClicks(view.field(), QStringLiteral("qx"));
    // A letter: the field and the query at once, the panel's rows once the key's work is done.
    QCoreApplication::processEvents();
    EXPECT_EQ(shownRows(view).size(), 3u);
    QTest::keyClick(view.field(), Qt::Key_A);
    EXPECT_EQ(view.field()->text(), QStringLiteral("qxa"));
    EXPECT_EQ(palette.session().query(), QStringLiteral("qxa"));
    EXPECT_EQ(shownRows(view).size(), 3u) << "no rows change before the letter paints";
    QCoreApplication::processEvents();
    EXPECT_EQ(shownRows(view).size(), 2u);
    QTest::keyClick(view.field(), Qt::Key_Down);
    QTest::keyClick(view.field(), Qt::Key_Return);
    EXPECT_EQ(opened, std::vector<QString>{"n2"});
    EXPECT_FALSE(palette.isPresented());
    EXPECT_TRUE(view.field()->text().isEmpty());

    // Closed by Escape or from outside (a click elsewhere), the query and the types stay: the
    // closed field shows the query, and the next opening goes on with both. Only a choice resets.
    const QuickOpenTypeFilter notes{{QuickOpenScope::note}};
    const std::function<void()> closers[] = {
        [&] { QTest::keyClick(view.field(), Qt::Key_Escape); },
        [&] { palette.setPresented(false); },
    };
    for (const auto &close : closers) {
        palette.setPresented(true);
        view.field()->clear();
        QTest::keyClicks(view.field(), QStringLiteral("pl"));
        palette.setTypeFilter(notes);
        dismissed = false;
        close();
        EXPECT_FALSE(palette.isPresented());
        EXPECT_EQ(view.field()->text(), QStringLiteral("pl"));
        palette.setPresented(true);
        EXPECT_EQ(view.field()->text(), QStringLiteral("pl"));
        EXPECT_EQ(palette.session().query(), QStringLiteral("pl"));
        EXPECT_EQ(palette.typeFilter(), notes);
        palette.setPresented(false);
    }
    EXPECT_FALSE(dismissed) << "closing from outside gives no focus back";
    palette.setPresented(true);
    QTest::keyClick(view.field(), Qt::Key_Escape);
    EXPECT_TRUE(dismissed) << "Escape gives the focus back";
    EXPECT_EQ(opened, std::vector<QString>{"n2"}) << "nothing is opened";
}

// The query kept from the last opening comes back selected, as a field that takes the focus
// selects its text: what is typed next replaces it, and an arrow first goes on from it.
TEST_F(QuickOpenPaletteData, AKeptQueryComesBackSelectedSoTypingReplacesIt)
{
    QuickOpenPalette palette(service.ports(), defaults);
    QuickOpenPaletteView view(palette, 240, 520, 600);
    palette.setPresented(true);
    QTest::keyClicks(view.field(), QStringLiteral("walk"));
    QTest::keyClick(view.field(), Qt::Key_Escape);
    for (int opening = 0; opening < 4; ++opening) {
        SCOPED_TRACE(opening);
        palette.setPresented(true);
        EXPECT_EQ(view.field()->selectedText(), view.field()->text());
        QTest::keyClicks(view.field(), QStringLiteral("wa"));
        EXPECT_EQ(palette.session().query(), QStringLiteral("wa"));
        QTest::keyClick(view.field(), Qt::Key_Escape);
        EXPECT_EQ(palette.session().query(), QStringLiteral("wa")) << "closing keeps the query";
    }
    palette.setPresented(true);
    QTest::keyClick(view.field(), Qt::Key_End);
    QTest::keyClicks(view.field(), QStringLiteral("lk"));
    EXPECT_EQ(palette.session().query(), QStringLiteral("walk"));
}

// A letter that keeps results keeps their rows: the same widgets, in the order of the results, in
// that order for accessibility too, and the selection on the row of the result it was on when the
// service's hits join them.
TEST_F(QuickOpenPaletteData, ALetterKeepsTheRowsOfTheResultsItKeeps)
{
    service.cached = {noteRecord("n1", "Qxa alpha"), noteRecord("n2", "Qxa beta"), noteRecord("n3", "Qxb memo")};
    service.fresh = service.cached;
    QuickOpenPalette palette(service.ports(), defaults);
    QuickOpenPaletteView view(palette, 240, 520, 600);
    palette.setPresented(true);
    QTest::keyClicks(view.field(), QStringLiteral("qx"));
    QCoreApplication::processEvents();
    ASSERT_EQ(shownIDs(view), (std::vector<QString>{"n1", "n2", "n3"}));
    const std::vector<QuickOpenRowButton *> before = shownRows(view);
    // Marked, so that a new row made where an old one was freed is not taken for it.
    for (auto *row : before)
        row->setProperty("shownBefore", row->line().item.id);
    const auto kept = [](const QuickOpenRowButton *row) { return row->property("shownBefore").toString() == row->line().item.id; };

    service.gate.held = true;
    QTest::keyClick(view.field(), Qt::Key_A);
    QCoreApplication::processEvents();
    const std::vector<QuickOpenRowButton *> after = shownRows(view);
    ASSERT_GE(shownRows(view).size(), 2u);
    ASSERT_EQ(shownRows(view).at(1)->line().item.id, QStringLiteral("n2"));
    EXPECT_TRUE(kept(after[0]) && kept(after[1])) << "the same rows";

    QTest::keyClick(view.field(), Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_FALSE(after[0]->line().active);
    EXPECT_TRUE(after[1]->line().active);

    // The service's hits: a row more, under a header; the kept rows stay, the selection with them.
    service.hits = {noteRecord("n9", "Qxa zeta")};
    service.gate.held = false;
    service.gate.release();
    QCoreApplication::processEvents();
    ASSERT_EQ(shownIDs(view), (std::vector<QString>{"n1", "n2", "n9"}));
    const std::vector<QuickOpenRowButton *> hits = shownRows(view);
    EXPECT_TRUE(hits[0] == after[0] && hits[1] == after[1] && kept(hits[0]) && kept(hits[1]));
    EXPECT_TRUE(hits[1]->line().active) << "the selection stays on the result it was on";
    EXPECT_FALSE(hits[0]->line().active);
    EXPECT_FALSE(hits[2]->line().active);
    EXPECT_LT(hits[1]->geometry().bottom(), hits[2]->y());

    // Accessibility and painting read the content's children: they follow the rows' order.
    std::vector<QString> childOrder;
    for (QObject *child : hits[0]->parentWidget()->children())
        if (auto *row = qobject_cast<QuickOpenRowButton *>(child); row && !row->isHidden())
            childOrder.push_back(row->line().item.id);
    EXPECT_EQ(childOrder, shownIDs(view));

    // Back to "qx": the dropped result comes back with a row of its own, placed in order.
    QTest::keyClick(view.field(), Qt::Key_Backspace);
    QCoreApplication::processEvents();
    ASSERT_EQ(shownIDs(view), (std::vector<QString>{"n1", "n2", "n3", "n9"}));
    EXPECT_TRUE(kept(shownRows(view)[0]) && kept(shownRows(view)[1]));
    EXPECT_EQ(shownRows(view)[3]->line().item.id, QStringLiteral("n9"));
    EXPECT_EQ(shownRows(view)[3], hits[2]);
    childOrder.clear();
    for (QObject *child : hits[0]->parentWidget()->children())
        if (auto *row = qobject_cast<QuickOpenRowButton *>(child); row && !row->isHidden())
            childOrder.push_back(row->line().item.id);
    EXPECT_EQ(childOrder, shownIDs(view));
}

// One row at most shows the hover, the one under the pointer, also when the rows move under a
// pointer that stays where it was.
TEST_F(QuickOpenPaletteData, TheHoverStaysWithTheRowUnderThePointer)
{
    service.cached = {noteRecord("n1", "Qxa alpha"), noteRecord("n2", "Qxb beta"), noteRecord("n3", "Qxb memo")};
    service.fresh = service.cached;
    QuickOpenPalette palette(service.ports(), defaults);
    QWidget window;
    window.resize(900, 600);
    auto *view = new QuickOpenPaletteView(palette, 240, 520, 560, &window);
    view->move(190, 10);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    palette.setPresented(true);
    QTest::keyClicks(view->field(), QStringLiteral("qx"));
    QElapsedTimer clock;
    clock.start();
    while (view->reveal().isRunning() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    ASSERT_EQ(shownIDs(*view), (std::vector<QString>{"n1", "n2", "n3"}));
    const auto hovered = [&] {
        std::vector<QString> ids;
        for (const auto *row : shownRows(*view))
            if (row->isHovered())
                ids.push_back(row->line().item.id);
        return ids;
    };
    QuickOpenRowButton *second = shownRows(*view)[1];
    const QPoint pointer = second->rect().center();
    QCursor::setPos(second->mapToGlobal(pointer));
    QTest::mouseMove(second, pointer);
    QCoreApplication::processEvents();
    ASSERT_EQ(hovered(), std::vector<QString>{"n2"});

    // "qxb": the first result goes, the others move up a row; the pointer now lies on the third.
    QTest::keyClick(view->field(), Qt::Key_B);
    QCoreApplication::processEvents();
    ASSERT_EQ(shownIDs(*view), (std::vector<QString>{"n2", "n3"}));
    EXPECT_EQ(hovered(), std::vector<QString>{"n3"});
    QTest::mouseMove(&window, QPoint(5, 590));
    QCoreApplication::processEvents();
    EXPECT_TRUE(hovered().empty()) << "the pointer left the list";
}

// The palette stands on the popup surface, not a flat colour: at rest the rail's (the window's
// gradient with the picture off), open the content's, frosted as a search surface (the window's
// picture, with the picture on).
TEST_F(QuickOpenPaletteData, ThePalettePaintsItsSurfaceAtRestAndOpen)
{
    QuickOpenPalette palette(service.ports(), defaults);
    QWidget window;
    window.resize(900, 600);
    auto *view = new QuickOpenPaletteView(palette, 240, 520, 560, &window);
    view->move(190, 10);
    const bool frosted = FrostedSettings::shared().selection().enabled;
    FrostedSettings::shared().setEnabled(false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto inside = [&] {
        const QRect r = view->rect().adjusted(14, 10, -14, -10);
        // At the top, short of the type button, which has a fill of its own.
        const auto *types = view->findChild<QWidget *>(QStringLiteral("ostrel.global-search.scope"));
        const int right = types && types->isVisible() ? std::min(r.right(), types->mapTo(view, QPoint(0, 0)).x() - 3) : r.right();
        return QList<QPoint>{r.topLeft(), QPoint(r.center().x(), r.top()), QPoint(right, r.top()), r.bottomLeft(), r.bottomRight()};
    };
    // The field row only, where the field leaves it bare.
    const auto edges = [&] {
        const QRect r = view->rect().adjusted(4, 6, -4, -6);
        return QList<QPoint>{QPoint(r.left(), r.top()), QPoint(r.left(), r.bottom()), QPoint(r.right(), r.top()), QPoint(r.right(), r.bottom())};
    };
    EXPECT_EQ(test::offRegionSurface(window, *view, AppSurfaceRole::rail, edges(), AppSurfaceRole::search), QString()) << "at rest";
    {
        test::PopupPictureOn picture;
        palette.setPresented(true);
        QElapsedTimer clock;
        clock.start();
        while (view->reveal().isRunning() && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
        EXPECT_EQ(test::offRegionSurface(window, *view, AppSurfaceRole::content, inside(), AppSurfaceRole::search), QString()) << "open";
    }
    FrostedSettings::shared().setEnabled(frosted);
}

// A row of the page under the open palette shows no hover while the pointer is on the palette;
// beside it, or once the palette has closed, it does.
TEST_F(QuickOpenPaletteData, ARowUnderTheOpenPaletteShowsNoHover)
{
    bool hovered = false;
    std::optional<QPoint> pointer;
    RowHoverCoordinator &hover = RowHoverCoordinator::shared();
    struct Restore {
        RowHoverCoordinator &hover;
        decltype(RowHoverCoordinator::pointer) pointer = hover.pointer;
        decltype(RowHoverCoordinator::windowAt) windowAt = hover.windowAt;
        ~Restore()
        {
            hover.pointer = pointer;
            hover.windowAt = windowAt;
        }
    } restore{hover};
    QuickOpenPalette palette(service.ports(), defaults);
    QWidget window;
    window.resize(900, 600);
    auto *row = new QWidget(&window);
    row->setGeometry(0, 44, 900, 500);
    new RowHoverRegion(row, [&](bool on) { hovered = on; });
    auto *view = new QuickOpenPaletteView(palette, 240, 520, 560, &window);
    view->move(190, 10);
    hover.pointer = [&](QWidget *) { return pointer; };
    hover.windowAt = [&](QPoint) -> QWidget * { return &window; };
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto waitReveal = [&] {
        QElapsedTimer clock;
        clock.start();
        while (view->reveal().isRunning() && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
    };
    const auto hoverAt = [&](QPoint at) {
        pointer = window.mapToGlobal(at);
        hover.scheduleUpdate();
        QCoreApplication::processEvents();
        return hovered;
    };
    palette.setPresented(true);
    waitReveal();
    const QPoint onPalette = view->geometry().center();
    ASSERT_TRUE(row->geometry().contains(onPalette)) << "the open palette does not reach over the row";
    EXPECT_FALSE(hoverAt(onPalette));
    EXPECT_TRUE(hoverAt(QPoint(view->geometry().left() - 20, onPalette.y())));
    EXPECT_FALSE(hoverAt(onPalette));
    palette.setPresented(false);
    waitReveal();
    ASSERT_FALSE(view->geometry().contains(onPalette));
    EXPECT_TRUE(hoverAt(onPalette));
}

// The field's query is drawn in the label colour and its placeholder in it at 65 % (85 % with
// increased contrast), on no fill of its own; the frame's outline is the design system's input border at rest. Both
// follow a change of appearance while the palette is shown.
TEST_F(QuickOpenPaletteData, TheFieldAndBorderTakeTheInputColoursOfEachAppearance)
{
    AppearanceRestore restore;
    QuickOpenPalette palette(service.ports(), defaults);
    QuickOpenPaletteView view(palette, 240, 520, 560);
    Appearance contrast = Appearance::light();
    contrast.increasedContrast = true;
    const struct {
        const char *name;
        Appearance appearance;
        double placeholderShare;
    } cases[] = {{"light", Appearance::light(), 0.65}, {"dark", Appearance::darkAppearance(), 0.65}, {"increased contrast", contrast, 0.85}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AppearanceMonitor::shared().setOverride(c.appearance);
        QCoreApplication::processEvents();
        const QColor label = SystemColors::color(SystemColor::label, c.appearance);
        const QPalette colours = view.field()->palette();
        EXPECT_EQ(colours.color(QPalette::Text).rgba(), label.rgba());
        const QColor placeholder = colours.color(QPalette::PlaceholderText);
        EXPECT_EQ(placeholder.rgb(), label.rgb());
        EXPECT_NEAR(placeholder.alphaF(), label.alphaF() * c.placeholderShare, 0.01);
        EXPECT_EQ(colours.color(QPalette::Base).alpha(), 0) << "the plain field paints no fill over the palette's surface";
        const auto [outline, width] = view.border();
        const auto [expected, expectedWidth] = FieldChrome::border(false, false, true, c.appearance);
        EXPECT_EQ(outline.rgba(), expected.rgba());
        EXPECT_EQ(width, expectedWidth);
        // The panel's divider is the separator colour; the footer's count the muted foreground.
        const auto *divider = view.findChild<QWidget *>(QStringLiteral("ostrel.global-search.divider"));
        ASSERT_TRUE(divider);
        EXPECT_EQ(divider->palette().color(QPalette::Window).rgba(), SystemColors::color(SystemColor::separator, c.appearance).rgba());
        EXPECT_TRUE(divider->autoFillBackground());
        const auto *count = view.findChild<QLabel *>(QStringLiteral("ostrel.global-search.count"));
        ASSERT_TRUE(count);
        EXPECT_EQ(count->palette().color(QPalette::WindowText).rgba(), ContrastForeground::color(count, false).rgba());
        if (!c.appearance.increasedContrast)
            EXPECT_NE(count->palette().color(QPalette::WindowText).rgba(), label.rgba());
    }
}

// Counts where a widget is painted.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *watched) { watched->installEventFilter(this); }
    QRegion painted;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

// A letter typed into the open panel paints its field and its new rows again, not the rest of
// the panel: the panel's round corners make it not opaque, so painting all of it again paints the
// page under all of it too.
TEST_F(QuickOpenPaletteData, ALetterPaintsThePageOnlyUnderTheFieldAndTheRows)
{
    service.cached = {noteRecord("n1", "Qxa alpha"), noteRecord("n2", "Qxa beta"), noteRecord("n3", "Qxb memo")};
    service.fresh = service.cached;
    QuickOpenPalette palette(service.ports(), defaults);
    QWidget window;
    window.resize(900, 600);
    auto *page = new QWidget(&window);
    page->setGeometry(window.rect());
    PaintCounter under(page);
    auto *view = new QuickOpenPaletteView(palette, 240, 520, 560, &window);
    view->move(190, 10);
    window.show();
    palette.setPresented(true);
    QTest::keyClicks(view->field(), QStringLiteral("qx"));
    QElapsedTimer clock;
    clock.start();
    while (view->reveal().isRunning() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    auto *scroll = view->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    ASSERT_TRUE(scroll->isVisible());
    ASSERT_EQ(shownRows(*view).size(), 3u);
    const QRect panel = view->geometry();

    under.painted = QRegion();
    QTest::keyClick(view->field(), Qt::Key_A);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(shownIDs(*view), (std::vector<QString>{"n1", "n2"})) << "the letter's rows are shown";
    EXPECT_EQ(view->geometry(), panel);
    EXPECT_FALSE((under.painted & panel).isEmpty()) << "the page's paints are seen";
    const QRect rows(scroll->mapTo(&window, QPoint(0, 0)), scroll->size());
    const QRect field(view->field()->mapTo(&window, QPoint(0, 0)), view->field()->size());
    QRegion rest = (under.painted & panel) - rows - field;
    // The footer's count follows the rows.
    for (const QLabel *label : view->findChildren<QLabel *>())
        if (!scroll->isAncestorOf(label))
            rest -= QRect(label->mapTo(&window, QPoint(0, 0)), label->size());
    EXPECT_TRUE(rest.isEmpty()) << "page painted under the rest of the panel: " << rest.boundingRect().x() - panel.x() << "," << rest.boundingRect().y() - panel.y() << " " << rest.boundingRect().width() << "x"
                                << rest.boundingRect().height();
}

// In a window, as the top bar holds it: the field opens the palette only when the person moves
// focus there (click, Tab), not when Qt hands focus on from a control that went away; Escape
// closes it though the window has its own Escape shortcut.
TEST_F(QuickOpenPaletteData, OpensOnlyWhenThePersonFocusesItAndEscapeClosesIt)
{
    service.cached = {noteRecord("n1", "Plan A")};
    service.fresh = service.cached;
    QuickOpenPalette palette(service.ports(), defaults);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *view = new QuickOpenPaletteView(palette, 240, 520, 600);
    auto *form = new QLineEdit;
    auto *other = new QLineEdit;
    layout->addWidget(view);
    layout->addWidget(form);
    layout->addWidget(other);
    QWidget::setTabOrder(form, other);
    QWidget::setTabOrder(other, view->field());
    int windowEscapes = 0;
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
    QObject::connect(escape, &QShortcut::activated, [&] { ++windowEscapes; });
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // The focused form is replaced (as the sign-in screen is after signing in): focus moves on
    // through the chain and reaches the field.
    other->hide();
    form->setFocus();
    ASSERT_TRUE(form->hasFocus());
    form->hide();
    ASSERT_TRUE(view->field()->hasFocus()) << "the case under test: Qt moved the focus to the field";
    EXPECT_FALSE(palette.isPresented());

    // Tab into the field does open it.
    form->show();
    other->show();
    other->setFocus();
    QTest::keyClick(other, Qt::Key_Tab);
    ASSERT_TRUE(view->field()->hasFocus());
    EXPECT_TRUE(palette.isPresented());

    QTest::keyClick(view->field(), Qt::Key_Escape);
    EXPECT_FALSE(palette.isPresented());
    EXPECT_EQ(windowEscapes, 0);

    // A click on the field opens it again.
    other->setFocus();
    QTest::mouseClick(view->field(), Qt::LeftButton);
    EXPECT_TRUE(palette.isPresented());

    // A choice closes it and the closed field lets the focus go: keys typed next are not a
    // search nobody sees.
    QTest::keyClicks(view->field(), QStringLiteral("plan"));
    QTest::keyClick(view->field(), Qt::Key_Down);
    QTest::keyClick(view->field(), Qt::Key_Return);
    EXPECT_FALSE(palette.isPresented());
    EXPECT_FALSE(view->field()->hasFocus());
}

// The field keeps the keyboard while the arrows move the selection: the results list names the
// selected row as its focused child, the row says it is selected and focused, and only one row
// at a time does. Before an arrow picks one, that row is the first, the one Return opens.
TEST_F(QuickOpenPaletteData, TheSelectedResultIsTheListsFocusedRow)
{
    service.cached = {noteRecord("n1", "Qxa alpha"), noteRecord("n2", "Qxa beta"), noteRecord("n3", "Qxa gamma")};
    service.fresh = service.cached;
    QuickOpenPalette palette(service.ports(), defaults);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *view = new QuickOpenPaletteView(palette, 240, 520, 600);
    layout->addWidget(view);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    palette.setPresented(true);
    QTest::keyClicks(view->field(), QStringLiteral("qxa"));
    QCoreApplication::processEvents();
    ASSERT_EQ(shownRows(*view).size(), 3u);
    ASSERT_TRUE(view->field()->hasFocus());

    auto *results = view->findChild<QWidget *>(QStringLiteral("ostrel.global-search.results"));
    ASSERT_TRUE(results);
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(results);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::List);
    const auto focusedRows = [&] {
        std::vector<QString> names;
        for (QuickOpenRowButton *row : shownRows(*view)) {
            QAccessibleInterface *item = QAccessible::queryAccessibleInterface(row);
            EXPECT_EQ(item->role(), QAccessible::ListItem);
            EXPECT_TRUE(item->state().focusable);
            EXPECT_EQ(item->state().selected, item->state().focused);
            if (item->state().focused)
                names.push_back(item->text(QAccessible::Name));
        }
        return names;
    };
    const auto shownActive = [&] {
        std::vector<QString> ids;
        for (QuickOpenRowButton *row : shownRows(*view))
            if (row->line().active)
                ids.push_back(row->line().item.id);
        return ids;
    };
    ASSERT_TRUE(palette.selectedItem());
    EXPECT_EQ(palette.selectedItem()->id, QStringLiteral("n1"));
    EXPECT_EQ(shownActive(), std::vector<QString>{QStringLiteral("n1")}) << "the row Return opens is drawn as selected";
    EXPECT_EQ(focusedRows(), std::vector<QString>{QStringLiteral("Qxa alpha")});
    for (const char *expected : {"Qxa beta", "Qxa gamma", "Qxa alpha"}) {
        QTest::keyClick(view->field(), Qt::Key_Down);
        QCoreApplication::processEvents();
        EXPECT_EQ(focusedRows(), std::vector<QString>{QString::fromLatin1(expected)});
        ASSERT_TRUE(list->focusChild());
        EXPECT_EQ(list->focusChild()->text(QAccessible::Name), QString::fromLatin1(expected));
    }
    // The list's scroll area is no Tab stop of its own.
    for (auto *scroll : view->findChildren<QScrollArea *>())
        EXPECT_FALSE(scroll->focusPolicy() & Qt::TabFocus);
}

// A screen reader hears the lines shown: rows kept hidden for later results are no items.
TEST_F(QuickOpenPaletteData, TheResultsListHoldsOnlyTheLinesShown)
{
    service.cached = {noteRecord("n1", "Qxa alpha"), noteRecord("n2", "Qxa beta"), noteRecord("n3", "Qxb memo")};
    service.fresh = service.cached;
    QuickOpenPalette palette(service.ports(), defaults);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *view = new QuickOpenPaletteView(palette, 240, 520, 600);
    layout->addWidget(view);
    window.show();
    palette.setPresented(true);
    auto *results = view->findChild<QWidget *>(QStringLiteral("ostrel.global-search.results"));
    ASSERT_TRUE(results);
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(results);
    ASSERT_TRUE(list);
    const auto heard = [&] {
        std::vector<QString> names;
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface *item = list->child(i);
            EXPECT_FALSE(item->state().invisible) << item->text(QAccessible::Name).toStdString();
            EXPECT_EQ(list->indexOfChild(item), i);
            EXPECT_EQ(item->parent(), list);
            names.push_back(item->text(QAccessible::Name));
        }
        return names;
    };
    const struct {
        const char *keys;
        std::vector<QString> names;
    } steps[] = {
        {"qx", {"Qxa alpha", "Qxa beta", "Qxb memo"}},
        {"a", {"Qxa alpha", "Qxa beta"}},
        {"\b", {"Qxa alpha", "Qxa beta", "Qxb memo"}},
        {"b", {"Qxb memo"}},
    };
    for (const auto &step : steps) {
        if (step.keys[0] == '\b')
            QTest::keyClick(view->field(), Qt::Key_Backspace);
        else
            QTest::keyClicks(view->field(), QString::fromLatin1(step.keys));
        QCoreApplication::processEvents();
        ASSERT_EQ(shownRows(*view).size(), step.names.size()) << step.keys;
        EXPECT_EQ(heard(), step.names) << step.keys;
    }
}

// Tab that moves the keyboard out of the open palette closes it, so it is not left over the page
// out of reach; Escape on the palette's own buttons closes it as in the field.
TEST_F(QuickOpenPaletteData, TabOutOfThePaletteClosesItAndEscapeWorksOnItsButtons)
{
    service.cached = {noteRecord("n1", "Plan A")};
    service.fresh = service.cached;
    QuickOpenPalette palette(service.ports(), defaults);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *before = new QLineEdit;
    auto *view = new QuickOpenPaletteView(palette, 240, 520, 600);
    auto *after = new QLineEdit;
    layout->addWidget(before);
    layout->addWidget(view);
    layout->addWidget(after);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    bool dismissed = false;
    QObject::connect(view, &QuickOpenPaletteView::dismissed, [&] { dismissed = true; });

    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(view->field()->hasFocus());
    ASSERT_TRUE(palette.isPresented());
    QTest::keyClicks(view->field(), QStringLiteral("plan"));
    QCoreApplication::processEvents();
    // Within the palette (the clear icon, the type button) it stays open.
    QTest::keyClick(view->field(), Qt::Key_Tab);
    QWidget *inside = QApplication::focusWidget();
    ASSERT_TRUE(inside && view->isAncestorOf(inside)) << (inside ? inside->objectName().toStdString() : "none");
    EXPECT_TRUE(palette.isPresented());
    QTest::keyClick(inside, Qt::Key_Escape);
    EXPECT_FALSE(palette.isPresented()) << "Escape on " << inside->objectName().toStdString();
    EXPECT_TRUE(dismissed);

    // Out of it, it closes, and the keyboard is where Tab took it.
    view->field()->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(palette.isPresented());
    for (int i = 0; i < 6 && !after->hasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(after->hasFocus());
    EXPECT_FALSE(palette.isPresented());
}

// The field's clear button is the search fields' own: the neutral cross in a 24-point row
// action, named "Clear search", that Return or Space presses from the keyboard.
TEST_F(QuickOpenPaletteData, TheClearButtonIsTheSearchFieldsOwnAndTakesTheKeyboard)
{
    service.cached = {noteRecord("n1", "Plan A")};
    service.fresh = service.cached;
    QuickOpenPalette palette(service.ports(), defaults);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *before = new QLineEdit;
    auto *shown = new QuickOpenPaletteView(palette, 240, 520, 600);
    QuickOpenPaletteView &view = *shown;
    layout->addWidget(before);
    layout->addWidget(shown);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(view.field()->hasFocus());
    ASSERT_TRUE(palette.isPresented());
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        QTest::keyClicks(view.field(), QStringLiteral("plan"));
        QCoreApplication::processEvents();
        auto *clear = qobject_cast<RowActionButton *>(view.findChild<QAbstractButton *>(QStringLiteral("ostrel.global-search.clear-icon")));
        ASSERT_TRUE(clear);
        ASSERT_TRUE(clear->isVisible());
        EXPECT_EQ(clear->iconName(), QStringLiteral("xmark"));
        EXPECT_EQ(clear->toolTip(), QStringLiteral("Clear search"));
        EXPECT_EQ(clear->size(), QSize(24, 24));
        EXPECT_DOUBLE_EQ(clear->iconPointSize(), 12);
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(clear);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->role(), QAccessible::Button);
        EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Clear search"));
        QTest::keyClick(view.field(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), clear);
        QTest::keyClick(clear, key);
        QCoreApplication::processEvents();
        EXPECT_TRUE(palette.session().query().isEmpty()) << "key " << int(key);
        EXPECT_TRUE(view.field()->hasFocus());
        EXPECT_TRUE(palette.isPresented());
    }
}

// The types are chosen in one sitting: each box goes to the filter at once and the picker stays
// open; the reset button clears or selects all; Done and Escape only close it.
TEST_F(QuickOpenPaletteData, TheTypePickerStaysOpenWhileTypesAreChosen)
{
    QuickOpenPalette palette(service.ports(), defaults);
    QuickOpenPaletteView view(palette, 240, 520, 600);
    view.show();
    QTest::mouseClick(view.field(), Qt::LeftButton);
    ASSERT_TRUE(palette.isPresented());
    // The type button is the design's detail action button: neutral, subtle, shown pressed while
    // its picker is open; it says the types searched as its value.
    auto *types = view.findChild<DetailActionButton *>(QStringLiteral("ostrel.global-search.scope"));
    ASSERT_TRUE(types);
    EXPECT_FALSE(types->spec().headerPresented);
    QAccessibleInterface *typesAccessible = QAccessible::queryAccessibleInterface(types);
    ASSERT_TRUE(typesAccessible);
    EXPECT_EQ(typesAccessible->role(), QAccessible::Button);
    EXPECT_EQ(typesAccessible->text(QAccessible::Name), QStringLiteral("Search type"));
    EXPECT_EQ(typesAccessible->text(QAccessible::Value), QuickOpenPanelSpec::typeButtonValue(QuickOpenTypeFilter::allTypes()));
    EXPECT_EQ(types->toolTip(), QStringLiteral("Search type \u00B7 ") + QuickOpenTypeFilter::allTypes().label());
    palette.setTypeFilter(QuickOpenTypeFilter{});
    EXPECT_EQ(typesAccessible->text(QAccessible::Value), QStringLiteral("Choose types"));
    ASSERT_TRUE(typesAccessible->actionInterface());
    typesAccessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QPointer<QuickOpenTypePicker> picker = view.findChild<QuickOpenTypePicker *>();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(picker));
    EXPECT_TRUE(types->spec().headerPresented);
    EXPECT_EQ(picker->resetButton()->title(), QStringLiteral("Select all"));
    {
        // Each type row shows its symbol in a 20-point frame 8 after the box, its title 8 after that.
        CheckboxChoiceRow *notes = picker->row(QuickOpenScope::note);
        const QImage shot = notes->grab().toImage();
        const QColor ground = shot.pixelColor(notes->width() - 2, notes->height() / 2);
        const auto inked = [&](int from, int to) {
            for (int x = from; x < to; ++x)
                for (int y = 0; y < shot.height(); ++y)
                    if (qAbs(shot.pixelColor(x, y).lightness() - ground.lightness()) > 40)
                        return true;
            return false;
        };
        const int frame = 8 + 14 + 8;   // inset, box, gap
        EXPECT_TRUE(inked(frame + 3, frame + 17)) << "no symbol in its frame";
        EXPECT_FALSE(inked(frame + 18, frame + 28)) << "the title runs into the symbol's frame";
        EXPECT_TRUE(inked(frame + 28, frame + 48)) << "no title after the symbol";
        // Read as a check box named by its type, with its state.
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(notes);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->role(), QAccessible::CheckBox);
        EXPECT_EQ(read->text(QAccessible::Name), QuickOpenScopes::title(QuickOpenScope::note));
        EXPECT_TRUE(read->state().checkable);
        EXPECT_EQ(read->state().checked, notes->isChecked());
    }
    QTest::mouseClick(picker->row(QuickOpenScope::note), Qt::LeftButton);
    ASSERT_TRUE(picker) << "a check keeps the picker open";
    EXPECT_TRUE(picker->isVisible());
    QTest::mouseClick(picker->row(QuickOpenScope::meeting), Qt::LeftButton);
    EXPECT_EQ(palette.typeFilter().selected, (std::set<QuickOpenScope>{QuickOpenScope::note, QuickOpenScope::meeting}));
    EXPECT_EQ(picker->resetButton()->title(), QStringLiteral("Clear all"));
    QTest::mouseClick(picker->row(QuickOpenScope::note), Qt::LeftButton);
    EXPECT_EQ(palette.typeFilter().selected, std::set<QuickOpenScope>{QuickOpenScope::meeting});
    QTest::mouseClick(picker->resetButton(), Qt::LeftButton);
    EXPECT_TRUE(palette.typeFilter().selected.empty());
    EXPECT_FALSE(picker->row(QuickOpenScope::meeting)->isChecked());
    QTest::mouseClick(picker->resetButton(), Qt::LeftButton);
    EXPECT_EQ(palette.typeFilter(), QuickOpenTypeFilter::allTypes());
    QTest::mouseClick(picker->doneButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picker; }, 2000)) << "the picker closes";
    EXPECT_EQ(palette.typeFilter(), QuickOpenTypeFilter::allTypes()) << "closing changes nothing";
    EXPECT_FALSE(types->spec().headerPresented);

    types->click();
    picker = view.findChild<QuickOpenTypePicker *>();
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->row(QuickOpenScope::task)->isChecked());
    QTest::keyClick(picker, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picker; }, 2000)) << "the picker closes";
}

// While the type picker is open the results take no clicks and show no hover: a press on a result
// only closes the picker, as the window's pointer gives it (through the window, where the open
// popup sees it first).
TEST_F(QuickOpenPaletteData, AResultPressedWhileTheTypePickerIsOpenOnlyClosesThePicker)
{
    service.cached = {noteRecord("n1", "Plum alpha"), noteRecord("n2", "Plum beta")};
    service.fresh = service.cached;
    QuickOpenPalette palette(service.ports(), defaults);
    // In a window as the toolbar holds it: the open panel at its full size.
    QWidget window;
    window.resize(800, 700);
    QuickOpenPaletteView view(palette, 240, 520, 600);
    view.setParent(&window);
    std::vector<QString> opened;
    QObject::connect(&palette, &QuickOpenPalette::chosen, [&](const QuickOpenItem &item) { opened.push_back(item.id); });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    palette.setPresented(true);
    QTest::keyClicks(view.field(), QStringLiteral("plum"));
    QCoreApplication::processEvents();
    view.setGeometry(QRect(QPoint(20, 20), view.sizeHint()));
    QCoreApplication::processEvents();
    ASSERT_GE(shownRows(view).size(), 2u);
    ASSERT_EQ(shownRows(view).at(1)->line().item.id, QStringLiteral("n2"));
    const auto press = [&](QWidget *target, QPoint at) {
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, target->mapTo(&window, at));
        QCoreApplication::processEvents();
    };
    auto *types = view.findChild<DetailActionButton *>(QStringLiteral("ostrel.global-search.scope"));
    ASSERT_TRUE(types);

    // On the types button the press only closes the picker (the button toggles it).
    types->click();
    QPointer<QuickOpenTypePicker> picker = view.findChild<QuickOpenTypePicker *>();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(picker));
    press(types, types->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picker; }, 2000)) << "the picker closes";
    EXPECT_TRUE(palette.isPresented());
    EXPECT_TRUE(opened.empty());

    types->click();
    picker = view.findChild<QuickOpenTypePicker *>();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(picker));
    QuickOpenRowButton *second = shownRows(view).at(1);
    const QPoint onRow(12, second->height() / 2);
    ASSERT_FALSE(picker->geometry().contains(second->mapToGlobal(onRow))) << "the picker covers the row";
    QEnterEvent enter(QPointF(onRow), QPointF(second->mapTo(&window, onRow)), QPointF(second->mapToGlobal(onRow)));
    QCoreApplication::sendEvent(second, &enter);
    EXPECT_FALSE(second->isHovered()) << "no hover while the types are being chosen";
    press(second, onRow);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picker; }, 2000)) << "the picker closes";
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(palette.isPresented());
    EXPECT_FALSE(second->isDown());
}

TEST(QuickOpenSettingRow, TrailingSideByDestination)
{
    using D = SettingsDestination;
    using T = QuickOpenRowButton;
    EXPECT_TRUE(T::settingTrailing(D::meetingReminders, true, false, 0, true, {}).hasSwitch);
    EXPECT_TRUE(T::settingTrailing(D::meetingReminders, true, false, 0, true, {}).on);
    EXPECT_FALSE(T::settingTrailing(D::callDetection, true, false, 0, true, {}).on);
    EXPECT_FALSE(T::settingTrailing(D::callDetection, true, false, 0, true, {}).value);
    struct Case {
        D destination;
        std::int64_t cooldown;
        bool autoStop;
        QString mode;
        std::optional<QString> value;
    };
    const Case cases[] = {
        {D::appearance, 0, true, QString(), QStringLiteral("System")},
        {D::appearance, 0, true, QStringLiteral("dark"), QStringLiteral("Dark")},
        {D::appearance, 0, true, QStringLiteral("light"), QStringLiteral("Light")},
        {D::callCooldown, 0, true, QString(), QStringLiteral("No delay")},
        {D::callCooldown, 10, true, QString(), QStringLiteral("10 minutes")},
        {D::autoStop, 0, true, QString(), QStringLiteral("On")},
        {D::autoStop, 0, false, QString(), QStringLiteral("Off")},
        {D::microphone, 0, true, QString(), std::nullopt},
    };
    for (const Case &c : cases) {
        const auto t = T::settingTrailing(c.destination, true, true, c.cooldown, c.autoStop, c.mode);
        EXPECT_FALSE(t.hasSwitch);
        EXPECT_EQ(t.value, c.value) << int(c.destination);
    }
}

// Increased contrast draws an outline inside the edge of the active row (label 0.55) and of a
// hovered one (0.28); standard contrast and a resting row have none.
// The whole rounded row is clickable, its padding included; the corners outside the curve are not.
TEST(QuickOpenRow, AClickCountsInsideTheRoundedShapeOnly)
{
    QuickOpenPanelSpec::Line line;
    line.text = QStringLiteral("Plan");
    line.detail = QStringLiteral("Note");
    line.symbol = QStringLiteral("app.notes");
    QuickOpenRowButton row(line);
    row.resize(300, QuickOpenPanelSpec::kRowHeight);
    row.show();
    int chosen = 0;
    QObject::connect(&row, &QAbstractButton::clicked, [&] { ++chosen; });
    const struct {
        QPoint at;
        int chosen;
    } cases[] = {
        {{150, 22}, 1}, {{2, 22}, 1}, {{150, 1}, 1}, {{295, 42}, 1},   // texts, padding, edges
        {{1, 1}, 0}, {{299, 0}, 0}, {{0, 43}, 0}, {{299, 43}, 0},     // the four corners (0,0 reads as the centre)
    };
    for (const auto &c : cases) {
        chosen = 0;
        QTest::mouseClick(&row, Qt::LeftButton, Qt::NoModifier, c.at);
        EXPECT_EQ(chosen, c.chosen) << c.at.x() << "," << c.at.y();
    }
}

TEST(QuickOpenRow, IncreasedContrastOutlinesTheActiveAndHoveredRows)
{
    const auto edgeAlpha = [](bool increased, bool active, bool hovered) {
        Appearance appearance = Appearance::light();
        appearance.increasedContrast = increased;
        AppearanceMonitor::shared().setOverride(appearance);
        QuickOpenPanelSpec::Line line;
        line.text = QStringLiteral("Plan");
        line.detail = QStringLiteral("Note");
        line.symbol = QStringLiteral("app.notes");
        line.active = active;
        QuickOpenRowButton row(line);
        row.resize(300, 44);
        if (hovered) {
            QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
            QCoreApplication::sendEvent(&row, &enter);
        }
        QImage image(row.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        row.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        AppearanceMonitor::shared().setOverride(std::nullopt);
        // Halfway down the left edge: the outline's pixel, under any fill.
        return qAlpha(image.pixel(0, 22));
    };
    const int plainActive = edgeAlpha(false, true, false);
    const int boostedActive = edgeAlpha(true, true, false);
    const int boostedHovered = edgeAlpha(true, false, true);
    EXPECT_GT(boostedActive, plainActive + 40) << "the active row's outline";
    EXPECT_GT(boostedHovered, edgeAlpha(false, false, true) + 20) << "the hovered row's outline";
    EXPECT_GT(boostedActive, boostedHovered);
    EXPECT_EQ(edgeAlpha(true, false, false), 0) << "a resting row has no outline";
}

// The detail line is secondary text: the desktop's increased contrast draws it as the
// high-contrast secondary text (label at 0.85, not 0.65), and the interface contrast moves it
// toward the label and makes the title heavier. The row on screen takes the appearance shown.
TEST(QuickOpenRow, ContrastStrengthensTheDetailLineAndTheTitle)
{
    for (const bool dark : {false, true}) {
        Appearance standard = dark ? Appearance::darkAppearance() : Appearance::light();
        Appearance increased = standard;
        increased.increasedContrast = true;
        const QColor label = SystemColors::color(SystemColor::label, standard);
        const auto plain = QuickOpenRowButton::look(false, false, standard, 0);
        const auto boosted = QuickOpenRowButton::look(false, false, increased, 0);
        EXPECT_NEAR(plain.detail.alphaF(), 0.65, 0.01) << dark;
        EXPECT_NEAR(boosted.detail.alphaF(), 0.85, 0.01) << dark;
        EXPECT_EQ(plain.detail.rgb(), label.rgb()) << dark;

        const auto strengthened = QuickOpenRowButton::look(false, false, standard, 1);
        EXPECT_GT(strengthened.detail.alphaF(), plain.detail.alphaF() + 0.05) << dark;
        EXPECT_GT(strengthened.titleFont.weight(), plain.titleFont.weight()) << dark;
        const auto active = QuickOpenRowButton::look(true, false, standard, 1);
        EXPECT_GT(active.titleFont.weight(), QuickOpenRowButton::look(true, false, standard, 0).titleFont.weight()) << dark;
    }
    AppearanceRestore restore;
    Appearance increased = Appearance::darkAppearance();
    increased.increasedContrast = true;
    AppearanceMonitor::shared().setOverride(increased);
    QuickOpenPanelSpec::Line line;
    line.text = QStringLiteral("Plan");
    line.detail = QStringLiteral("Note");
    line.symbol = QStringLiteral("app.notes");
    QuickOpenRowButton row(line);
    EXPECT_NEAR(row.look().detail.alphaF(), 0.85, 0.01);
    EXPECT_EQ(row.look().title.rgb(), SystemColors::color(SystemColor::label, increased).rgb());
}

TEST_F(QuickOpenPaletteData, ASettingsRowSwitchFlipsTheSettingWithoutChoosingTheRow)
{
    auto ports = service.ports();
    bool reminders = true;
    ports.settingValue = [&](SettingsDestination d) { return d == SettingsDestination::meetingReminders ? reminders : false; };
    ports.setSettingValue = [&](SettingsDestination d, bool on) {
        if (d == SettingsDestination::meetingReminders)
            reminders = on;
    };
    QuickOpenPalette palette(ports, defaults);
    QuickOpenPaletteView view(palette, 240, 520, 600);
    view.resize(520, 600);
    view.show();
    int chosen = 0;
    QObject::connect(&palette, &QuickOpenPalette::chosen, [&](const QuickOpenItem &) { ++chosen; });
    palette.setPresented(true);
    QTest::keyClicks(view.field(), QStringLiteral("notify when"));
    QCoreApplication::processEvents(); // the panel follows the letters
    // A settings result is found by its destination's identifier.
    auto *row = view.findChild<QuickOpenRowButton *>(QStringLiteral("ostrel.global-search.setting.meetingReminders"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->line().item.id, QStringLiteral("setting:meetingReminders"));
    // Under its title it reads where the setting lives, and nothing before it.
    EXPECT_EQ(row->line().detail, QStringLiteral("Settings \u203A Meetings"));
    EXPECT_EQ(row->accessibleDescription(), QStringLiteral("Settings \u203A Meetings"));
    ASSERT_TRUE(row->trailing().hasSwitch);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->switchRect().center());
    EXPECT_FALSE(reminders);
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(palette.session().query(), QStringLiteral("notify when"));

    // For assistive tools the switch is the row's check box, read by its state and flipped alike.
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(row);
    ASSERT_TRUE(read);
    QAccessibleInterface *toggle = read->childCount() > 0 ? read->child(read->childCount() - 1) : nullptr;
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->role(), QAccessible::CheckBox);
    EXPECT_EQ(toggle->text(QAccessible::Name), row->line().text);
    const bool shown = row->trailing().on;
    EXPECT_EQ(toggle->state().checked, shown);
    EXPECT_EQ(toggle->text(QAccessible::Value), shown ? QStringLiteral("On") : QStringLiteral("Off"));
    EXPECT_EQ(read->indexOfChild(toggle), read->childCount() - 1);
    ASSERT_TRUE(toggle->actionInterface());
    const bool before = reminders;
    toggle->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_NE(reminders, before) << "the setting was not flipped";
    EXPECT_EQ(toggle->state().checked, row->trailing().on);
    EXPECT_EQ(chosen, 0);
}

// The palette opens along (0.22, 1) (0.36, 1) over 0.28 seconds and closes over 0.19: width,
// row height, corner radius, shadow and the panel all start from the look on screen and end at
// the other. A palette hidden half-way is left at its end; with reduce motion it changes at once.
TEST_F(QuickOpenPaletteData, TheOpenLookRevealsAndHidesWithItsCurve)
{
    AppearanceRestore restore;
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "motion");
        Appearance appearance = Appearance::light();
        appearance.reduceMotion = reduce;
        AppearanceMonitor::shared().setOverride(appearance);
        QuickOpenPalette palette(service.ports(), defaults);
        QuickOpenPaletteView view(palette, 240, 520, 600);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        MotionProgress &reveal = view.reveal();
        const auto expectClosed = [&] {
            EXPECT_EQ(view.sizeHint(), QSize(240, QuickOpenPanelSpec::kFieldRowResting));
            EXPECT_EQ(view.cornerRadius(), 8.0);
            EXPECT_EQ(view.shadowOpacity(), 0.0);
            EXPECT_TRUE(view.panel()->isHidden());
        };
        const auto expectOpen = [&] {
            EXPECT_EQ(view.width(), 520);
            EXPECT_EQ(view.sizeHint(), QSize(520, QuickOpenPanelSpec::kFieldRowRevealed + view.spec().panelHeight));
            EXPECT_EQ(view.cornerRadius(), 12.0);
            EXPECT_NEAR(view.shadowOpacity(), 0.45, 1e-9);
            EXPECT_EQ(view.panel()->height(), view.spec().panelHeight);
            EXPECT_FALSE(view.panel()->graphicsEffect());
        };
        expectClosed();

        palette.setPresented(true);
        if (reduce) {
            EXPECT_FALSE(reveal.isRunning());
            expectOpen();
            palette.setPresented(false);
            EXPECT_FALSE(reveal.isRunning());
            expectClosed();
            continue;
        }
        ASSERT_TRUE(reveal.isRunning());
        EXPECT_EQ(reveal.animation().duration(), QuickOpenPaletteView::kOpenMs);
        EXPECT_EQ(QuickOpenPaletteView::kOpenMs, 280);
        EXPECT_EQ(reveal.animation().easingCurve(), Motion::timingCurve(0.22, 1.0, 0.36, 1.0));
        EXPECT_EQ(view.width(), 240) << "it opens from the resting look";
        EXPECT_EQ(view.shadowOpacity(), 0.0);
        reveal.finish();
        expectOpen();

        palette.setPresented(false);
        ASSERT_TRUE(reveal.isRunning());
        EXPECT_EQ(reveal.animation().duration(), QuickOpenPaletteView::kCloseMs);
        EXPECT_EQ(QuickOpenPaletteView::kCloseMs, 190);
        EXPECT_FALSE(view.panel()->isHidden()) << "the panel closes with the field";
        view.hide();
        EXPECT_FALSE(reveal.isRunning());
        EXPECT_EQ(reveal.value(), 0.0);
        QCoreApplication::processEvents();
        expectClosed();
    }
}

} // namespace
} // namespace ostrel::test

#include "QuickOpenPaletteTest.moc"
