#include "Platform/DesktopCalendar/DesktopCalendarService.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Support/SettingsStore.h"
#include "tests/Platform/DesktopCalendar/DesktopCalendarSession.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QDateTime>

#include <algorithm>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::calendar;
using ostrel::test::DesktopCalendarSession;

namespace {

QString icsTime(Date date)
{
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(date.unixSeconds()), Qt::UTC).toString(QStringLiteral("yyyyMMddTHHmmssZ"));
}

std::vector<QString> titles(const DesktopCalendarService &service, Date from, Date to)
{
    std::vector<QString> out;
    for (const TaskCalendarEvent &e : service.events(from, to))
        out.push_back(e.title);
    return out;
}

} // namespace

// The program's reading of a desktop calendar that another program edits: a meeting made now
// shows at once, unwatching its calendar hides it, and the meeting starting now nudges once, also
// after a restart of the program.
TEST(DesktopCalendarServiceLive, EditsShowAtOnceUnwatchingHidesAndNudgesHappenOnce)
{
    auto &session = DesktopCalendarSession::shared();
    const QString work = session.addCalendar(QStringLiteral("Team"));
    const QString home = session.addCalendar(QStringLiteral("Family"));
    test::TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    SettingsStore settings(defaults);
    const Date now = Date::fromUnixSeconds(std::floor(Date::now().unixSeconds()));

    std::vector<QString> nudged;
    auto launch = [&] {
        auto store = std::make_unique<platform::DesktopCalendarStore>();
        auto service = std::make_unique<DesktopCalendarService>(*store, settings, defaults, [now] { return now; });
        service->onMeetingStarting = [&](const platform::DesktopCalendarEvent &e) { nudged.push_back(e.title.value_or(QString())); };
        service->start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return service->authorized(); }, 20000));
        return std::pair(std::move(store), std::move(service));
    };
    // What the store's opening at the start announces says that nothing but the opening changed.
    std::vector<bool> atStart;
    ScopedObserver announced(NotificationCenter::defaultCenter(), QString::fromLatin1(calendarsChangedNotification),
                             [&](const Notification &note) {
                                 atStart.push_back(note.userInfo.value(QString::fromLatin1(calendarsOpenedAtStartKey)).toBool());
                             });
    auto launched = launch();
    auto &store = launched.first;
    auto &service = launched.second;
    ASSERT_FALSE(atStart.empty());
    EXPECT_EQ(std::count(atStart.begin(), atStart.end(), false), 0) << "the start-up opening was announced as a change";
    atStart.clear();
    bool granted = false;
    service->requestAccess([&](bool ok) { granted = ok; });
    EXPECT_TRUE(granted);
    EXPECT_EQ(atStart, std::vector<bool>{false}) << "an access request is a change of which calendars may be read";
    const Date from = now.addingSeconds(-3600), to = now.addingSeconds(86400);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->watchedCalendarIDs().contains(work); }, 10000));

    session.add(work, false, QStringLiteral("BEGIN:VEVENT\r\nUID:live-1\r\nDTSTART:%1\r\nDTEND:%2\r\nSUMMARY:Planning\r\n"
                                            "ATTENDEE;CN=Bo:mailto:bo@example.com\r\nEND:VEVENT\r\n")
                                 .arg(icsTime(now.addingSeconds(30)), icsTime(now.addingSeconds(1830))));
    session.add(home, false, QStringLiteral("BEGIN:VEVENT\r\nUID:live-2\r\nDTSTART:%1\r\nDTEND:%2\r\nSUMMARY:Dinner\r\nEND:VEVENT\r\n")
                                 .arg(icsTime(now.addingSeconds(7200)), icsTime(now.addingSeconds(9000))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return titles(*service, from, to).size() == 2; }, 10000));
    EXPECT_EQ(titles(*service, from, to), (std::vector<QString>{QStringLiteral("Planning"), QStringLiteral("Dinner")}));

    service->refreshCurrentEvents();
    EXPECT_EQ(nudged, std::vector<QString>{QStringLiteral("Planning")});
    service->refreshCurrentEvents();
    EXPECT_EQ(nudged.size(), 1u);
    ASSERT_EQ(service->upcomingSnapshot().size(), 2u);
    EXPECT_EQ(service->upcomingSnapshot()[0].attendees, QStringList{QStringLiteral("Bo")});

    settings.setWatchedCalendarIDs({home});
    ASSERT_TRUE(QTest::qWaitFor([&] { return titles(*service, from, to) == std::vector<QString>{QStringLiteral("Dinner")}; }, 10000));
    settings.setWatchedCalendarIDs({});

    service.reset();
    store.reset();
    auto relaunched = launch();
    auto &service2 = relaunched.second;
    ASSERT_TRUE(QTest::qWaitFor([&] { return titles(*service2, from, to).size() == 2; }, 10000));
    service2->refreshCurrentEvents();
    EXPECT_EQ(nudged.size(), 1u);
    session.removeCollection(work);
    session.removeCollection(home);
}
