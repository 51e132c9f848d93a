#include "Platform/DesktopCalendar/DesktopCalendarConversion.h"
#include "Platform/DesktopCalendar/DesktopCalendarService.h"
#include "Ostrel/Vocabulary/VocabularySettingsForm.h"
#include "OstrelKit/Base/InfoDictionary.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Support/AppIdentity.h"
#include "OstrelKit/Support/FailureReporting.h"
#include "OstrelKit/Support/MeetingNudgeRecords.h"
#include "OstrelKit/Support/SettingsStore.h"
#include "tests/support/FakeDesktopCalendar.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QGuiApplication>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::calendar;
using namespace ostrel::platform;
namespace Conversion = ostrel::calendar::DesktopCalendarConversion;

namespace {

DesktopParticipant person(std::optional<QString> name, std::optional<QString> url, bool me = false,
                          DesktopParticipantStatus status = DesktopParticipantStatus::accepted)
{
    DesktopParticipant p;
    p.name = std::move(name);
    p.url = std::move(url);
    p.isCurrentUser = me;
    p.status = status;
    return p;
}

DesktopCalendarEvent occurrence(const QString &id, Date start, double minutes, const QString &calendar = QStringLiteral("work"))
{
    DesktopCalendarEvent e;
    e.itemID = id;
    e.externalID = id;
    e.title = id;
    e.start = start;
    e.end = start.addingSeconds(minutes * 60);
    e.calendarID = calendar;
    return e;
}

using FakeBackend = test::FakeDesktopCalendar;

struct Desk {
    test::TempFolder folder;
    UserDefaults defaults{folder.file(QStringLiteral("defaults.json"))};
    SettingsStore settings{defaults};
    std::shared_ptr<FakeBackend::Shared> shared = std::make_shared<FakeBackend::Shared>();
    Date clock = Date(7.6e8);
    std::unique_ptr<DesktopCalendarStore> store;
    std::unique_ptr<DesktopCalendarService> service;
    std::vector<QString> nudges;

    Desk() { shared->calendars = {{QStringLiteral("work"), QStringLiteral("Work"), QString(), QStringLiteral("#112233")},
                                  {QStringLiteral("home"), QStringLiteral("Home"), QString(), std::nullopt}}; }
    void start()
    {
        service.reset();
        store = std::make_unique<DesktopCalendarStore>([s = shared] { return std::make_unique<FakeBackend>(s); });
        service = std::make_unique<DesktopCalendarService>(*store, settings, defaults, [this] { return clock; });
        service->onMeetingStarting = [this](const DesktopCalendarEvent &e) { nudges.push_back(e.itemID); };
        QSignalSpy held(service.get(), &CalendarService::storeChanged);
        service->start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return service->authorized(); }, 5000));
        // The read may already have settled while access was being granted.
        if (!shared->events.empty()) {
            ASSERT_TRUE(!held.isEmpty() || held.wait(5000));
        }
    }
};

} // namespace

TEST(DesktopCalendarConversion, EventFieldsAttendeesAndMeetingContext)
{
    DesktopCalendarEvent e = occurrence(QStringLiteral("ABC"), Date::fromUnixSeconds(2), 30);
    e.title.reset();
    e.attendees = {person(QString(), QStringLiteral("mailto:empty@example.com")),
                   person(std::nullopt, QStringLiteral("MAILTO:caps@example.com")),
                   person(std::nullopt, std::nullopt),
                   person(QStringLiteral("  "), std::nullopt),
                   person(QStringLiteral("Me"), QStringLiteral("mailto:me@example.com"), true),
                   person(QStringLiteral("Del"), std::nullopt, false, DesktopParticipantStatus::delegated)};
    DesktopCalendar work{QStringLiteral("work"), QStringLiteral("Work"), QString(), QStringLiteral("#112233")};
    const TaskCalendarEvent event = *Conversion::calendarEvent(e, &work);
    EXPECT_EQ(event.id, QStringLiteral("mac:ABC:2.0"));
    // Written in full with a fraction, also where an exponent would be shorter.
    for (const auto &[seconds, id] : std::vector<std::pair<double, const char *>>{
             {2.5, "mac:ABC:2.5"}, {1737000000, "mac:ABC:1737000000.0"}, {-86400, "mac:ABC:-86400.0"}, {1735725600.25, "mac:ABC:1735725600.25"}}) {
        DesktopCalendarEvent at = e;
        at.start = Date::fromUnixSeconds(seconds);
        at.end = at.start->addingSeconds(30);
        EXPECT_EQ(Conversion::calendarEvent(at, &work)->id, QString::fromLatin1(id));
    }
    e.start = Date::fromUnixSeconds(2.5);
    EXPECT_EQ(event.title, QStringLiteral("Busy"));
    EXPECT_EQ(event.sourceName, QStringLiteral("Work"));
    EXPECT_EQ(event.color, 0xFF112233u);
    EXPECT_EQ(event.attendees, (std::vector<QString>{QString(), QStringLiteral("caps@example.com"), QStringLiteral("  "),
                                                     QStringLiteral("Me"), QStringLiteral("Del")}));
    ASSERT_EQ(event.attendeeDetails.size(), 5u);
    EXPECT_EQ(event.attendeeDetails[0].email, QStringLiteral("empty@example.com"));
    EXPECT_EQ(event.attendeeDetails[4].response, CalendarEventAttendee::Response::unknown);
    EXPECT_EQ(event.macCalendarID, QStringLiteral("work"));
    EXPECT_EQ(event.macEventID, QStringLiteral("ABC"));
    EXPECT_FALSE(event.canEditTime);
    EXPECT_TRUE(event.joinDetectionDeferred);

    const auto context = Conversion::meetingContext(e);
    EXPECT_EQ(context.title, QStringLiteral("Meeting"));
    EXPECT_EQ(context.attendees, (QStringList{QStringLiteral("empty@example.com"), QStringLiteral("  "), QStringLiteral("Del")}));
    EXPECT_EQ(Conversion::upcomingEvent(e, std::nullopt)->title, QStringLiteral("Meeting"));

    e.end.reset();
    EXPECT_FALSE(Conversion::calendarEvent(e, &work).has_value());
    EXPECT_FALSE(Conversion::upcomingEvent(e, std::nullopt).has_value());
}

TEST(DesktopCalendarConversion, SeriesKeys)
{
    auto decoded = [](const std::optional<QString> &key) { return QByteArray::fromBase64(key.value_or(QString()).toLatin1()); };
    struct Case {
        std::optional<QString> external;
        bool detached;
        QByteArray json;
    };
    const Case cases[] = {
        {QStringLiteral("X/RID=123"), true, R"(["A1","uid:X"])"},
        {QStringLiteral("X/RID=123"), false, R"(["A1","uid:X\/RID=123"])"},
        {QStringLiteral("/RID=123"), true, R"(["A1","uid:\/RID=123"])"},
        {QStringLiteral("X/RID="), true, R"(["A1","uid:X\/RID="])"},
        {QStringLiteral("X/RID=12a"), true, R"(["A1","uid:X\/RID=12a"])"},
        {QStringLiteral("   "), false, R"(["A1","item"])"},
        {std::nullopt, false, R"(["A1","item"])"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decoded(Conversion::seriesKey(QStringLiteral("A1"), c.external, QStringLiteral("item"), c.detached)), c.json)
            << c.external.value_or(QStringLiteral("(none)")).toStdString();
    // Standard Base64 keeps its padding: ["A1","uid:X"] is 14 bytes, so the key ends in "=".
    EXPECT_EQ(Conversion::seriesKey(QStringLiteral("A1"), QStringLiteral("X"), QStringLiteral("i"), false),
              QStringLiteral("WyJBMSIsInVpZDpYIl0="));

    DesktopCalendarEvent series = occurrence(QStringLiteral("S"), Date(1000), 30);
    series.hasRecurrenceRules = true;
    EXPECT_TRUE(Conversion::localSeriesKey(series).has_value());
    DesktopCalendarEvent single = occurrence(QStringLiteral("one"), Date(1000), 30);
    DesktopCalendarEvent allDay = series;
    allDay.isAllDay = true;
    DesktopCalendarEvent pto = series;
    pto.title = QStringLiteral("PTO - Sam");
    DesktopCalendarEvent away = series;
    away.title = QStringLiteral("Out of office");
    for (const auto &e : {single, allDay, pto, away})
        EXPECT_FALSE(Conversion::localSeriesKey(e).has_value()) << e.title->toStdString();
}

// Reads are answered from held occurrences of the watched calendars; a watched list whose
// calendars are all gone reads nothing at all rather than every calendar.
TEST(DesktopCalendarService, WatchedCalendarsDecideWhatIsRead)
{
    Desk desk;
    desk.shared->events = {occurrence(QStringLiteral("w"), desk.clock.addingSeconds(3600), 30),
                           occurrence(QStringLiteral("h"), desk.clock.addingSeconds(7200), 30, QStringLiteral("home"))};
    desk.start();
    auto ids = [&] {
        std::vector<QString> out;
        for (const auto &e : desk.service->events(desk.clock, desk.clock.addingSeconds(86400)))
            out.push_back(*e.macEventID);
        return out;
    };
    EXPECT_EQ(ids(), (std::vector<QString>{QStringLiteral("w"), QStringLiteral("h")}));
    EXPECT_EQ(desk.service->watchedCalendarIDs(), (QSet<QString>{QStringLiteral("work"), QStringLiteral("home")}));

    desk.settings.setWatchedCalendarIDs({QStringLiteral("home")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return ids() == std::vector<QString>{QStringLiteral("h")}; }, 5000));
    // The held events are filtered at once; reads of both calendars begun before the choice run
    // one at a time, so once "home" alone was read none of them is left to land later.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto asked = desk.shared->readsSoFar();
        return !asked.empty() && asked.back() == QStringList{QStringLiteral("home")};
    }, 5000));

    const std::size_t reads = desk.shared->readsSoFar().size();
    desk.settings.setWatchedCalendarIDs({QStringLiteral("gone")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return ids().empty(); }, 5000));
    QTest::qWait(50);
    // Only the read the "home" choice started may still land here; nothing reads every calendar.
    const std::vector<QStringList> asked = desk.shared->readsSoFar();
    for (std::size_t i = reads; i < asked.size(); ++i)
        EXPECT_EQ(asked[i], QStringList{QStringLiteral("home")});
    EXPECT_TRUE(desk.service->watchedCalendarIDs().isEmpty());

    desk.settings.setWatchedCalendarIDs({});
    desk.settings.setMacCalendarsEnabled(false);
    EXPECT_TRUE(ids().empty());
    EXPECT_FALSE(desk.service->canReadCalendars());
    EXPECT_TRUE(desk.service->catalog().empty());
}

TEST(DesktopCalendarService, AWindowReadFindsWhatReachesIntoItAndFollowsTheStore)
{
    Desk desk;
    const Date day = desk.clock.addingSeconds(86400);
    desk.shared->events = {occurrence(QStringLiteral("trip"), day.addingSeconds(-2 * 86400), 3 * 24 * 60),
                           occurrence(QStringLiteral("ended"), day.addingSeconds(-3600), 60),
                           occurrence(QStringLiteral("w"), day.addingSeconds(3600), 30),
                           occurrence(QStringLiteral("h"), day.addingSeconds(7200), 30, QStringLiteral("home")),
                           occurrence(QStringLiteral("next"), day.addingSeconds(86400), 30)};
    desk.start();
    const auto read = [&] {
        QStringList out;
        for (const TaskCalendarEvent &e : desk.service->events(day, day.addingSeconds(86400)))
            out << *e.macEventID + QLatin1Char('=') + e.title + QLatin1Char('/') + e.sourceName;
        return out;
    };
    const QStringList first{QStringLiteral("trip=trip/Work"), QStringLiteral("w=w/Work"), QStringLiteral("h=h/Home")};
    EXPECT_EQ(read(), first) << "a long event begun days before counts; one ending at the start does not";
    EXPECT_EQ(read(), first) << "read again, the same";

    // Changed in the store: the next read of the same window has the new title and the new event.
    desk.shared->edit([&](FakeBackend::Shared &shared) {
        shared.events[2].title = QStringLiteral("w renamed");
        shared.events.push_back(occurrence(QStringLiteral("late"), day.addingSeconds(20 * 3600), 30));
    });
    Q_EMIT desk.store->entriesChanged();
    ASSERT_TRUE(QTest::qWaitFor([&] { return read().size() == 4; }, 5000)) << read().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(read(), (QStringList{QStringLiteral("trip=trip/Work"), QStringLiteral("w=w renamed/Work"), QStringLiteral("h=h/Home"),
                                   QStringLiteral("late=late/Work")}));
}

// With a clock that moves, as the real one does, the held span is read at the start and again
// only on a store change, a window outside it or a refresh whose window has moved past it; never
// after every read.
TEST(DesktopCalendarService, AMovingClockDoesNotReadTheStoreAgainAndAgain)
{
    Desk desk;
    desk.shared->events = {occurrence(QStringLiteral("w"), desk.clock.addingSeconds(3600), 30)};
    QElapsedTimer elapsed;
    elapsed.start();
    const Date origin = desk.clock;
    double skipped = 0; // seconds the clock jumps ahead of the real time
    desk.settings.setMacCalendarsEnabled(true);
    desk.store = std::make_unique<DesktopCalendarStore>([s = desk.shared] { return std::make_unique<FakeBackend>(s); });
    desk.service = std::make_unique<DesktopCalendarService>(*desk.store, desk.settings, desk.defaults, [&] {
        return origin.addingSeconds(skipped + double(elapsed.nsecsElapsed()) / 1e9);
    });
    desk.service->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !desk.service->upcomingSnapshot().empty(); }, 5000));
    QTest::qWait(500);
    const std::size_t settled = desk.shared->readsSoFar().size();
    QTest::qWait(500);
    EXPECT_EQ(desk.shared->readsSoFar().size(), settled) << "the store is read while nothing changes";
    EXPECT_LE(settled, 3u);
    const auto readsAfter = [&](std::size_t expected) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return desk.shared->readsSoFar().size() >= expected; }, 5000));
        QTest::qWait(300);
        return desk.shared->readsSoFar().size();
    };

    // The refresh a minute on reads nothing; a window a year and a half ahead is read once.
    skipped = 60;
    desk.service->refreshCurrentEvents();
    EXPECT_EQ(readsAfter(settled), settled);
    desk.service->events(origin.addingSeconds(540 * 86400), origin.addingSeconds(547 * 86400));
    EXPECT_EQ(readsAfter(settled + 1), settled + 1);
    // A change the store reports is read once.
    Q_EMIT desk.store->entriesChanged();
    EXPECT_EQ(readsAfter(settled + 2), settled + 2);
    // Days on, the refresh's year ahead has moved past what is held: one read, and then quiet.
    skipped = 200 * 86400.0;
    desk.service->refreshCurrentEvents();
    EXPECT_EQ(readsAfter(settled + 3), settled + 3);
}

TEST(DesktopCalendarService, CurrentNextAndSnapshots)
{
    Desk desk;
    const Date t = desk.clock;
    DesktopCalendarEvent endsNow = occurrence(QStringLiteral("ended"), t.addingSeconds(-3600), 60);
    DesktopCalendarEvent startsNow = occurrence(QStringLiteral("now"), t, 30);
    DesktopCalendarEvent later = occurrence(QStringLiteral("later"), t.addingSeconds(600), 30);
    later.hasRecurrenceRules = true;
    DesktopCalendarEvent atHorizon = occurrence(QStringLiteral("horizon"), t.addingSeconds(7 * 86400), 30);
    desk.settings.setMeetingNudgeEnabled(false);
    desk.shared->events = {endsNow, startsNow, later, atHorizon};
    desk.start();
    ASSERT_TRUE(desk.service->currentEvent().has_value());
    EXPECT_EQ(desk.service->currentEvent()->itemID, QStringLiteral("now"));
    EXPECT_EQ(desk.service->nextEvent()->itemID, QStringLiteral("later"));
    std::vector<QString> upcoming;
    for (const UpcomingEvent &e : desk.service->upcomingSnapshot())
        upcoming.push_back(*e.localEventID);
    EXPECT_EQ(upcoming, (std::vector<QString>{QStringLiteral("now"), QStringLiteral("later")}));
    ASSERT_EQ(desk.service->recurringSnapshot().size(), 1u);
    EXPECT_EQ(desk.service->recurringSnapshot()[0].localEventID, QStringLiteral("later"));

    desk.settings.setMacCalendarsEnabled(false);
    desk.settings.setWatchedCalendarIDs({QStringLiteral("b"), QStringLiteral("a")});
    desk.service->refreshCurrentEvents();
    EXPECT_FALSE(desk.service->currentEvent().has_value());
    EXPECT_TRUE(desk.service->upcomingSnapshot().empty());
    EXPECT_TRUE(desk.service->recurringSnapshotKey().endsWith(QLatin1String(":false:a,b")));
}

// Readers are handed a snapshot only while it was built for the watched calendars the settings
// name now: right after the choice changes, the old choice's meetings are not shown.
TEST(DesktopCalendarService, ASnapshotBuiltForOtherCalendarsIsNotHandedOut)
{
    Desk desk;
    DesktopCalendarEvent work = occurrence(QStringLiteral("w"), desk.clock.addingSeconds(3600), 30);
    DesktopCalendarEvent home = occurrence(QStringLiteral("h"), desk.clock.addingSeconds(7200), 30, QStringLiteral("home"));
    work.hasRecurrenceRules = home.hasRecurrenceRules = true;
    desk.shared->events = {work, home};
    desk.settings.setMeetingNudgeEnabled(false);
    desk.start();
    const auto ids = [](const std::vector<UpcomingEvent> &events) {
        QStringList out;
        for (const UpcomingEvent &e : events)
            out << e.localEventID.value_or(QString());
        return out;
    };
    const QStringList both{QStringLiteral("w"), QStringLiteral("h")};
    EXPECT_EQ(ids(desk.service->currentUpcomingSnapshot()), both);
    EXPECT_EQ(ids(desk.service->currentRecurringSnapshot()), both);
    QTest::qWait(50);

    {
        // The store's read of the new choice waits on the backend until this block ends.
        const std::lock_guard<std::mutex> readsWait(desk.shared->mutex);
        desk.settings.setWatchedCalendarIDs({QStringLiteral("home")});
        QTest::qWait(20);
        EXPECT_EQ(ids(desk.service->currentUpcomingSnapshot()), QStringList()) << "built for every calendar, not for home";
        EXPECT_EQ(ids(desk.service->currentRecurringSnapshot()), QStringList());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return ids(desk.service->currentUpcomingSnapshot()) == QStringList{QStringLiteral("h")}; }, 5000));
    EXPECT_EQ(ids(desk.service->currentRecurringSnapshot()), QStringList{QStringLiteral("h")});
    EXPECT_EQ(desk.service->upcomingCalendarIDs(), QStringList{QStringLiteral("home")});
    EXPECT_EQ(desk.service->recurringCalendarIDs(), QStringList{QStringLiteral("home")});

    desk.settings.setMacCalendarsEnabled(false);
    EXPECT_TRUE(desk.service->currentUpcomingSnapshot().empty());
    EXPECT_TRUE(desk.service->currentRecurringSnapshot().empty());
}

// Coming to the front works out the event happening now without waiting for the 30-second timer.
TEST(DesktopCalendarService, BecomingActiveRefreshesTheCurrentEvent)
{
    Desk desk;
    desk.shared->events = {occurrence(QStringLiteral("standup"), desk.clock.addingSeconds(600), 30)};
    desk.settings.setMeetingNudgeEnabled(false);
    desk.start();
    // Reads of the start may still land and refresh; after them only a refresh moves the event.
    QTest::qWait(50);
    ASSERT_TRUE(desk.service->nextEvent().has_value());
    EXPECT_FALSE(desk.service->currentEvent().has_value());
    desk.clock = desk.clock.addingSeconds(700);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    QCoreApplication::processEvents();
    ASSERT_TRUE(desk.service->currentEvent().has_value());
    EXPECT_EQ(desk.service->currentEvent()->itemID, QStringLiteral("standup"));
    EXPECT_FALSE(desk.service->nextEvent().has_value());
}

// The recurring snapshot is built again only when it is 300 seconds old, when the watched
// calendars change, or when the store's occurrences do.
TEST(DesktopCalendarService, RecurringSnapshotIsRebuiltOnlyWhenStale)
{
    Desk desk;
    DesktopCalendarEvent weekly = occurrence(QStringLiteral("weekly"), desk.clock.addingSeconds(3600), 30);
    weekly.hasRecurrenceRules = true;
    desk.shared->events = {weekly};
    desk.settings.setMeetingNudgeEnabled(false);
    desk.start();
    ASSERT_EQ(desk.service->recurringSnapshot().size(), 1u);
    const Date built = desk.clock;
    desk.service->refreshCurrentEvents();
    const int builds = desk.service->recurringBuilds();
    desk.clock = built.addingSeconds(299);
    desk.service->refreshCurrentEvents();
    EXPECT_EQ(desk.service->recurringBuilds(), builds) << "fresh for 300 seconds";
    desk.clock = built.addingSeconds(300);
    desk.service->refreshCurrentEvents();
    EXPECT_EQ(desk.service->recurringBuilds(), builds + 1);
    desk.service->refreshCurrentEvents();
    EXPECT_EQ(desk.service->recurringBuilds(), builds + 1);
    desk.settings.setWatchedCalendarIDs({QStringLiteral("work")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return desk.service->recurringBuilds() > builds + 1; }, 5000));
    EXPECT_EQ(desk.service->recurringSnapshot().size(), 1u);
}

// Access that comes (the store answers again) or goes changes the recurring key, so that what
// was derived from the recurring snapshot before is read again.
TEST(DesktopCalendarService, AChangeOfAccessMovesTheRecurringKey)
{
    Desk desk;
    desk.settings.setMacCalendarsEnabled(true);
    desk.shared->opens = false;
    desk.store = std::make_unique<DesktopCalendarStore>([s = desk.shared] { return std::make_unique<FakeBackend>(s); });
    desk.service = std::make_unique<DesktopCalendarService>(*desk.store, desk.settings, desk.defaults, [&] { return desk.clock; });
    desk.service->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return desk.store->state() == DesktopCalendarStore::State::unavailable; }, 5000));
    const QString without = desk.service->recurringSnapshotKey();
    QSignalSpy announced(desk.service.get(), &DesktopCalendarService::recurringSnapshotKeyChanged);
    desk.shared->opens = true;
    std::optional<bool> granted;
    desk.service->requestAccess([&](bool g) { granted = g; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return granted.has_value(); }, 5000));
    EXPECT_EQ(granted, std::optional<bool>(true));
    EXPECT_NE(desk.service->recurringSnapshotKey(), without);
    EXPECT_FALSE(announced.isEmpty()) << "readers of the key were not told it moved";
}

// A change in the store moves the key and says so even when no recurring meeting changed, so
// that a series read for a longer span than the snapshot's is read again; so does another
// choice of watched calendars.
TEST(DesktopCalendarService, TheRecurringKeyAnnouncesEveryMove)
{
    Desk desk;
    desk.shared->events = {occurrence(QStringLiteral("single"), desk.clock.addingSeconds(3600), 30)};
    desk.settings.setMeetingNudgeEnabled(false);
    desk.start();
    QTest::qWait(50);
    QSignalSpy announced(desk.service.get(), &DesktopCalendarService::recurringSnapshotKeyChanged);
    const QString before = desk.service->recurringSnapshotKey();
    desk.shared->edit([](FakeBackend::Shared &shared) { shared.events[0].title = QStringLiteral("renamed"); });
    Q_EMIT desk.store->entriesChanged();
    EXPECT_EQ(announced.size(), 1);
    EXPECT_NE(desk.service->recurringSnapshotKey(), before);
    const QString afterEdit = desk.service->recurringSnapshotKey();
    desk.settings.setWatchedCalendarIDs({QStringLiteral("work")});
    EXPECT_EQ(announced.size(), 2);
    EXPECT_NE(desk.service->recurringSnapshotKey(), afterEdit);
}

// Asking for the calendars when the store cannot be opened answers "no" and is a failure of its
// own: reported once under calendar reads and logged as an error. The store failing at the start,
// before anyone asked, is neither.
TEST(DesktopCalendarService, AFailedAccessRequestIsReportedAndLogged)
{
    struct Report {
        FailureOperation operation;
        QString code, file;
    };
    static std::vector<Report> reports;
    static QStringList errors;
    reports.clear();
    errors.clear();
    FailureScope::shared().update(7, true);
    FailureScope::setDeliveryObserverForTesting([](FailureOperation op, const FailureDetails &d, const QString &file) {
        reports.push_back({op, d.code, file});
    });
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
        if (type == QtCriticalMsg && QLatin1String(context.category) == QLatin1String("com.corvinta.ostrel.calendar"))
            errors << text;
    });

    Desk desk;
    desk.settings.setMacCalendarsEnabled(true);
    desk.shared->opens = false;
    desk.store = std::make_unique<DesktopCalendarStore>([s = desk.shared] { return std::make_unique<FakeBackend>(s); });
    desk.service = std::make_unique<DesktopCalendarService>(*desk.store, desk.settings, desk.defaults, [&] { return desk.clock; });
    desk.service->start();
    const bool settled = QTest::qWaitFor([&] { return desk.store->state() == DesktopCalendarStore::State::unavailable; }, 5000);
    const std::size_t reportsAtStart = reports.size();
    const qsizetype errorsAtStart = errors.size();
    std::optional<bool> granted;
    desk.service->requestAccess([&](bool g) { granted = g; });
    const bool answered = QTest::qWaitFor([&] { return granted.has_value(); }, 5000);

    qInstallMessageHandler(previous);
    FailureScope::setDeliveryObserverForTesting({});
    FailureScope::shared().update(0, false);
    ASSERT_TRUE(settled);
    ASSERT_TRUE(answered);
    EXPECT_EQ(reportsAtStart, 0u);
    EXPECT_EQ(errorsAtStart, 0);
    EXPECT_EQ(granted, std::optional<bool>(false));
    EXPECT_FALSE(desk.service->authorized());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].operation, FailureOperation::calendarRead);
    EXPECT_EQ(reports[0].code, QStringLiteral("calendar_failed"));
    EXPECT_EQ(reports[0].file, QStringLiteral("DesktopCalendarService.cpp"));
    EXPECT_EQ(errors, QStringList{QStringLiteral("calendar access failed: no store")});
}

// A demo build reads no calendar of this computer and asks for no access.
TEST(DesktopCalendarService, ADemoBuildReadsNothing)
{
    InfoDictionary::setOverride(QString::fromLatin1(InfoDictionary::kBundleIdentifier), QString::fromLatin1(AppIdentity::kDemoIdentifier));
    AppIdentity::resetForTesting();
    Desk desk;
    desk.shared->events = {occurrence(QStringLiteral("now"), desk.clock.addingSeconds(-60), 30)};
    desk.store = std::make_unique<DesktopCalendarStore>([s = desk.shared] { return std::make_unique<FakeBackend>(s); });
    desk.service = std::make_unique<DesktopCalendarService>(*desk.store, desk.settings, desk.defaults, [&] { return desk.clock; });
    desk.service->start();
    std::optional<bool> granted;
    desk.service->requestAccess([&](bool g) { granted = g; });
    QTest::qWait(50);
    EXPECT_EQ(granted, std::optional<bool>(false));
    EXPECT_EQ(desk.store->state(), DesktopCalendarStore::State::idle);
    EXPECT_FALSE(desk.service->canReadCalendars());
    EXPECT_TRUE(desk.service->catalog().empty());
    EXPECT_FALSE(desk.service->currentEvent().has_value());
    InfoDictionary::clearOverrides();
    AppIdentity::resetForTesting();
}

// A meeting is nudged once inside the window around its start; a second meeting two minutes
// later is recorded without a nudge; a restart does not nudge a recorded meeting again.
TEST(DesktopCalendarService, MeetingStartingNudgesOnceAcrossRestarts)
{
    Desk desk;
    const Date ten = desk.clock;
    desk.shared->events = {occurrence(QStringLiteral("first"), ten, 30), occurrence(QStringLiteral("second"), ten.addingSeconds(120), 30)};
    desk.clock = ten.addingSeconds(-76);
    desk.start();
    EXPECT_TRUE(desk.nudges.empty());
    desk.clock = ten.addingSeconds(-75);
    desk.service->refreshCurrentEvents();
    EXPECT_EQ(desk.nudges, (std::vector<QString>{QStringLiteral("first")}));
    desk.service->refreshCurrentEvents();
    EXPECT_EQ(desk.nudges.size(), 1u);

    desk.clock = ten.addingSeconds(60); // the first is out of its window, the second in its own
    desk.service->refreshCurrentEvents();
    EXPECT_EQ(desk.nudges.size(), 1u);
    EXPECT_TRUE(meetingNudgedNear(ten.addingSeconds(120), desk.defaults));

    desk.clock = ten.addingSeconds(-10);
    desk.start(); // a new process: the record in the defaults holds
    EXPECT_TRUE(desk.nudges.size() == 1u);
}

// The vocabulary's invitee import reads the running service: everyone but the user, from a month
// back to a month ahead, and nothing once the calendars are switched off.
TEST(DesktopCalendarService, MeetingInviteesFeedTheVocabularyImport)
{
    Desk desk;
    const Date t = desk.clock;
    DesktopCalendarEvent past = occurrence(QStringLiteral("past"), t.addingSeconds(-29 * 86400), 30);
    past.attendees = {person(QStringLiteral("Ann Lee"), std::nullopt), person(QStringLiteral("Me"), QStringLiteral("mailto:me@example.com"), true)};
    DesktopCalendarEvent soon = occurrence(QStringLiteral("soon"), t.addingSeconds(20 * 86400), 30, QStringLiteral("home"));
    soon.attendees = {person(std::nullopt, QStringLiteral("mailto:bo@example.com")), person(QStringLiteral("Ann Lee"), std::nullopt)};
    DesktopCalendarEvent far = occurrence(QStringLiteral("far"), t.addingSeconds(31 * 86400), 30);
    far.attendees = {person(QStringLiteral("Far Away"), std::nullopt)};
    desk.shared->events = {past, soon, far};
    desk.start();

    const VocabularySettingsForm::ImportSources sources = VocabularySettingsForm::desktopSources();
    ASSERT_TRUE(sources.canReadCalendars && sources.attendeeNames);
    EXPECT_TRUE(sources.canReadCalendars());
    EXPECT_EQ(sources.attendeeNames(30, 30), (QStringList{QStringLiteral("Ann Lee"), QStringLiteral("bo@example.com"), QStringLiteral("Ann Lee")}));
    EXPECT_EQ(sources.attendeeNames(30, 40).size(), 4);

    desk.settings.setMacCalendarsEnabled(false);
    EXPECT_FALSE(sources.canReadCalendars());
    EXPECT_TRUE(sources.attendeeNames(30, 30).isEmpty());
}
