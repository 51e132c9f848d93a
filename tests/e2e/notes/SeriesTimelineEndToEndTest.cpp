// A recurring series in the real window against the stand-in: a weekly meeting of the service's
// calendar, six months back and three ahead. The sidebar lists it; its timeline shows the next
// occurrences with the soonest at the bottom and the past below; a wheel turn at the top of the
// coming rows widens them, one at the bottom of the past pages it; an occurrence opens. A restart
// brings the series and the occurrence back; notes written on it while the service is away reach
// it after the next start; another account sees nothing of it.

#include "Ostrel/App/MainWindow.h"
#include "Ostrel/App/OstrelApp.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Meetings/MeetingRecurringTimelineList.h"
#include "Ostrel/Meetings/MeetingsPage.h"
#include "Ostrel/Meetings/UpcomingMeetingDetail.h"
#include "Ostrel/App/WindowContent.h"
#include "OstrelKit/Saves/SaveHub.h"

#include "tests/e2e/notes/DesktopStoreLife.h"
#include "tests/e2e/notes/ProgramLife.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonDocument>
#include <QtCore/QUrl>
#include <QtGui/QWheelEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <gtest/gtest.h>

#include <iostream>
#include <memory>

namespace ostrel::test {
namespace {

void wheelOver(QAbstractScrollArea *area, int deltaY)
{
    QWidget *viewport = area->viewport();
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(0, deltaY), QPoint(0, deltaY), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
}

QListWidgetItem *collectionRow(QListWidget *collections, const QString &title)
{
    for (int i = 0; i < collections->count(); ++i)
        if (collections->item(i)->text() == title)
            return collections->item(i);
    return nullptr;
}

// The shown upcoming meeting's notes editor once its draft is there and open for writing.
QPlainTextEdit *writableNotes(MeetingsPage *page, const QString &eventID)
{
    auto *detail = page->findChild<UpcomingMeetingDetail *>(QStringLiteral("ostrel.meeting.upcoming"));
    if (!detail || !detail->isVisible() || !detail->event() || detail->event()->id() != eventID || !detail->notes().draft())
        return nullptr;
    QPlainTextEdit *editor = detail->notesEditor();
    return editor && editor->isVisible() && editor->isEnabled() && !editor->isReadOnly() ? editor : nullptr;
}

TEST(SeriesTimelineLife, Run)
{
    const QString step = lifeValue("OSTREL_SERIES_LIFE");
    if (step.isEmpty())
        GTEST_SKIP() << "started by SeriesTimelineEndToEnd only";
    ProgramLife life;
    ASSERT_NO_FATAL_FAILURE(life.start(lifeValue("OSTREL_SERIES_EMAIL"), lifeValue("OSTREL_SERIES_PASSWORD"), QSize(1300, 820), false));
    life.window()->shell()->state().switchSection(AppSection::meetings);
    MeetingsPage *page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = life.window()->findChild<MeetingsPage *>()) != nullptr && page->isVisible(); }, 30000))
        << [&] {
               QWidget *shown = life.window()->findChild<QWidget *>(QStringLiteral("ostrel.section.meetings"));
               return std::string(shown ? shown->metaObject()->className() : "no page") + (shown && shown->isVisible() ? " shown" : " hidden") +
                      " section " + std::to_string(int(life.window()->shell()->state().displayedAppSection()));
           }();
    auto *collections = page->findChild<QListWidget *>(QStringLiteral("meetings.collections"));
    ASSERT_NE(collections, nullptr);
    MeetingRecurringTimelineList *timeline = page->timeline();

    if (step == QLatin1String("other")) {
        // Another account's sidebar lists no series of the first one.
        QTest::qWait(1500);
        EXPECT_EQ(collectionRow(collections, QStringLiteral("Weekly planning")), nullptr);
        life.quit();
        return;
    }
    const auto preparationsWaiting = [] { return SaveHub::shared().pendingIDs(SaveHub::Kind::preparation); };
    if (step == QLatin1String("offline")) {
        // The service is away: the occurrence comes back from what was read before, and notes typed
        // on it wait for the service.
        QPlainTextEdit *editor = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (editor = writableNotes(page, lifeValue("OSTREL_SERIES_UPCOMING"))) != nullptr; }, 30000))
            << "the occurrence's notes never opened for writing offline";
        editor->setFocus();
        QTest::keyClicks(editor, QStringLiteral("Agenda written offline"), Qt::NoModifier, 10);
        ASSERT_TRUE(waitUntil([&] { return preparationsWaiting().contains(lifeValue("OSTREL_SERIES_OCCURRENCE")); }, 20000))
            << "waiting: " << preparationsWaiting().values().join(QLatin1Char(',')).toStdString();
        life.quit();
        return;
    }
    if (step == QLatin1String("restart")) {
        // The series and its occurrence come back as they were left, and what was written offline is sent.
        ASSERT_TRUE(waitUntil([&] { return timeline->isVisible() && !timeline->upcomingRows().empty(); }, 30000));
        const auto place = life.window()->shell()->state().meetingsPlace();
        EXPECT_EQ(place.collection.key(), lifeValue("OSTREL_SERIES_KEY"));
        EXPECT_EQ(place.upcoming.value_or(QString()), lifeValue("OSTREL_SERIES_UPCOMING"));
        QPlainTextEdit *editor = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (editor = writableNotes(page, lifeValue("OSTREL_SERIES_UPCOMING"))) != nullptr; }, 30000));
        EXPECT_EQ(editor->toPlainText(), QStringLiteral("Agenda written offline"));
        EXPECT_TRUE(waitUntil([&] { return preparationsWaiting().isEmpty() && !SaveHub::shared().isSaving(); }, 30000))
            << "still waiting: " << preparationsWaiting().values().join(QLatin1Char(',')).toStdString();
        life.quit();
        return;
    }

    QListWidgetItem *row = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (row = collectionRow(collections, QStringLiteral("Weekly planning"))) != nullptr; }, 30000))
        << "the sidebar never listed the series";
    QTest::mouseClick(collections->viewport(), Qt::LeftButton, Qt::NoModifier, collections->visualItemRect(row).center());
    ASSERT_TRUE(waitUntil([&] {
        return timeline->isVisible() && timeline->upcomingRows().size() == 5 && timeline->pastRows().size() >= 15 &&
               !timeline->input().upcomingLoading && !timeline->input().pastLoading;
    }, 60000)) << "upcoming " << timeline->upcomingRows().size() << " past " << timeline->pastRows().size();
    // In order: the soonest occurrence at the bottom of the coming rows, the latest past one on top.
    const auto upcoming = timeline->upcomingRows();
    const Date now = Date::now();
    EXPECT_GT(upcoming.front().start(), upcoming.back().start());
    EXPECT_GT(upcoming.back().start(), now);
    EXPECT_LT(timeline->pastRows().front().start(), now);
    EXPECT_GT(timeline->pastRows().front().start(), timeline->pastRows().back().start());

    // Wheel turns up: once the coming rows stand at their top, one more widens them.
    QScrollArea *coming = timeline->upcomingScrollArea();
    // (A request that a read going on meanwhile dropped is asked again only after scrolling off the
    // edge a little, as a person would.)
    ASSERT_TRUE(waitUntil([&] {
        wheelOver(coming, -20);
        wheelOver(coming, 120);
        return timeline->upcomingRows().size() > 5;
    }, 30000)) << "at " << coming->verticalScrollBar()->value() << " of " << coming->verticalScrollBar()->maximum();
    EXPECT_GE(timeline->upcomingRows().size(), 12u);
    // One at the bottom of the past pages it.
    const std::size_t pastBefore = timeline->pastRows().size();
    QScrollArea *past = timeline->pastScrollArea();
    ASSERT_TRUE(waitUntil([&] {
        wheelOver(past, 20);
        wheelOver(past, -120);
        return timeline->pastRows().size() > pastBefore;
    }, 30000));

    // The soonest occurrence opens.
    const QString soonest = timeline->upcomingRows().back().event().id();
    QWidget *button = coming->widget()->findChild<QWidget *>(timeline->upcomingRows().back().id());
    ASSERT_NE(button, nullptr);
    auto *pill = button->findChild<RowPillWidget *>();
    ASSERT_NE(pill, nullptr);
    coming->ensureWidgetVisible(pill);
    QTest::qWait(100);
    QTest::mouseClick(pill, Qt::LeftButton, Qt::NoModifier, pill->rect().center());
    ASSERT_TRUE(waitUntil([&] { return life.window()->shell()->state().meetingsPlace().upcoming == soonest; }, 20000));
    // Its notes open (none yet on the service), which keeps what was read for the offline start.
    ASSERT_TRUE(waitUntil([&] { return writableNotes(page, soonest) != nullptr; }, 30000)) << "the occurrence's notes never opened";
    auto *detail = page->findChild<UpcomingMeetingDetail *>(QStringLiteral("ostrel.meeting.upcoming"));
    EXPECT_TRUE(detail->notesEditor()->toPlainText().isEmpty());
    std::cout << "occurrence-id: " << detail->notes().draft()->occurrenceID().toStdString() << "\n";
    std::cout << "series-key: " << life.window()->shell()->state().meetingsPlace().collection.key().toStdString() << "\n"
              << "upcoming-id: " << soonest.toStdString() << std::endl;
    life.quit();
}


// The desktop's own calendar (Evolution Data Server on a private bus): a meeting of this week
// shows among the upcoming meetings, and a weekly series with one occurrence taken out and one
// moved is a series of its own in the sidebar, its timeline in order with the moved one in it.
TEST(DesktopSeriesLife, Run)
{
    if (lifeValue("OSTREL_DESKTOP_SERIES_LIFE").isEmpty())
        GTEST_SKIP() << "started by SeriesTimelineEndToEnd only";
    using desktopstore::icsTime;
    const qint64 at = lifeValue("OSTREL_DESKTOP_SERIES_START").toLongLong();
    constexpr qint64 week = 7 * 86400;
    const qint64 first = at - 3 * week;
    const QString team = desktopstore::calendar(QStringLiteral("Team"), QStringLiteral("#2a9d8f"));
    desktopstore::put(team, false, QStringLiteral("BEGIN:VEVENT\r\nUID:sync-1\r\nDTSTAMP:%1\r\nDTSTART:%1\r\nDTEND:%2\r\nSUMMARY:Team sync\r\n"
                                                  "RRULE:FREQ=WEEKLY;COUNT=8\r\nEXDATE:%3\r\nEND:VEVENT\r\n")
                                       .arg(icsTime(first), icsTime(first + 1800), icsTime(at + 2 * week)));
    desktopstore::put(team, false, QStringLiteral("BEGIN:VEVENT\r\nUID:sync-1\r\nRECURRENCE-ID:%1\r\nDTSTAMP:%1\r\nDTSTART:%2\r\n"
                                                  "DTEND:%3\r\nSUMMARY:Team sync, moved\r\nEND:VEVENT\r\n")
                                       .arg(icsTime(at + week), icsTime(at + week + 3600), icsTime(at + week + 5400)));
    desktopstore::put(team, false, QStringLiteral("BEGIN:VEVENT\r\nUID:call-1\r\nDTSTAMP:%1\r\nDTSTART:%1\r\nDTEND:%2\r\n"
                                                  "SUMMARY:Customer call\r\nATTENDEE;CN=Ann Lee:mailto:ann@example.com\r\nEND:VEVENT\r\n")
                                       .arg(icsTime(at + 86400), icsTime(at + 86400 + 1800)));

    ProgramLife life;
    ASSERT_NO_FATAL_FAILURE(life.start(lifeValue("OSTREL_SERIES_EMAIL"), lifeValue("OSTREL_SERIES_PASSWORD"), QSize(1300, 820), false));
    ASSERT_NO_FATAL_FAILURE(showDesktopCalendars(life.window()));
    life.window()->shell()->state().switchSection(AppSection::meetings);
    MeetingsPage *page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = life.window()->findChild<MeetingsPage *>()) != nullptr && page->isVisible(); }, 30000));
    auto *collections = page->findChild<QListWidget *>(QStringLiteral("meetings.collections"));
    ASSERT_NE(collections, nullptr);

    // Upcoming: the week's desktop meetings, the series' next one among them.
    QListWidgetItem *row = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (row = collectionRow(collections, QStringLiteral("Upcoming meetings"))) != nullptr; }, 20000));
    QTest::mouseClick(collections->viewport(), Qt::LeftButton, Qt::NoModifier, collections->visualItemRect(row).center());
    const auto listed = [&] {
        QStringList titles;
        for (int i = 0; i < page->list()->count(); ++i)
            titles << page->list()->item(i)->text().section(QLatin1Char('\n'), 0, 0);
        return titles;
    };
    ASSERT_TRUE(waitUntil([&] {
        const QStringList titles = listed();
        return page->list()->isVisible() && titles.contains(QStringLiteral("Customer call")) && titles.contains(QStringLiteral("Team sync"));
    }, 30000)) << "upcoming: " << listed().join(QStringLiteral(", ")).toStdString();

    // The series of the desktop's calendar, in the sidebar; its timeline.
    ASSERT_TRUE(waitUntil([&] { return (row = collectionRow(collections, QStringLiteral("Team sync"))) != nullptr; }, 30000))
        << "the sidebar never listed the desktop series";
    EXPECT_EQ(collectionRow(collections, QStringLiteral("Customer call")), nullptr) << "a single meeting is no series";
    QTest::mouseClick(collections->viewport(), Qt::LeftButton, Qt::NoModifier, collections->visualItemRect(row).center());
    EXPECT_EQ(life.window()->shell()->state().meetingsPlace().collection.kind, MeetingsCollection::Kind::localSeries);
    MeetingRecurringTimelineList *timeline = page->timeline();
    const auto starts = [](const auto &rows) {
        std::vector<qint64> out;
        for (const auto &r : rows)
            out.push_back(qint64(r.start().unixSeconds()));
        return out;
    };
    ASSERT_TRUE(waitUntil([&] {
        return timeline->isVisible() && timeline->upcomingRows().size() == 4 && timeline->pastRows().size() == 3;
    }, 30000)) << "upcoming " << timeline->upcomingRows().size() << " past " << timeline->pastRows().size();
    // The soonest at the bottom of the coming rows, the latest past one on top; the moved one at
    // its own time, the one taken out nowhere.
    EXPECT_EQ(starts(timeline->upcomingRows()), (std::vector<qint64>{at + 4 * week, at + 3 * week, at + week + 3600, at}));
    EXPECT_EQ(starts(timeline->pastRows()), (std::vector<qint64>{at - week, at - 2 * week, at - 3 * week}));
    EXPECT_EQ(timeline->upcomingRows()[2].event().title, QStringLiteral("Team sync, moved"));
    std::cout << "desktop-series: listed" << std::endl;
    life.quit();
}

// ---- the parent ----

QString printedAnywhere(const QString &out, const QString &label)
{
    const qsizetype at = out.indexOf(label);
    return at < 0 ? QString() : out.mid(at + label.size()).section(QLatin1Char('\n'), 0, 0).trimmed();
}

TEST(SeriesTimelineEndToEnd, TheSeriesShowsPagesOpensAndComesBackAfterARestartForItsAccountOnly)
{
    TempFolder home{false};
    makeLifeHome(home);
    auto service = std::make_unique<StandInService>(home.file(QStringLiteral("service")));
    ASSERT_TRUE(service->isRunning());
    const QString serverURL = service->baseUrl().toString();
    const StandInAccount account = StandInAccount::signUp(*service, QStringLiteral("series@example.com"), QStringLiteral("series password 1"));
    ASSERT_FALSE(account.accessToken.isEmpty());
    // Weekly from 26 weeks back to 13 weeks ahead, at the current minute plus 30 minutes.
    const QDateTime first = QDateTime::currentDateTimeUtc().addDays(-26 * 7).addSecs(1800);
    const QJsonObject seed{{"owner", account.userID}, {"title", "Weekly planning"}, {"first_start", first.toString(Qt::ISODate)},
                           {"count", 40}, {"every_days", 7}, {"source_name", "Work"}};
    ASSERT_EQ(service->request("POST", QStringLiteral("/__test__/calendar/recurring"), QJsonDocument(seed).toJson(QJsonDocument::Compact)).status,
              200);

    const auto environment = [&](const TempFolder &where, const StandInAccount &who, const QString &step) {
        QProcessEnvironment env = lifeEnvironment(where, serverURL);
        env.insert(QStringLiteral("OSTREL_SERIES_LIFE"), step);
        env.insert(QStringLiteral("OSTREL_SERIES_EMAIL"), who.email);
        env.insert(QStringLiteral("OSTREL_SERIES_PASSWORD"), who.password);
        return env;
    };
    const QString out = runLife(environment(home, account, QStringLiteral("browse")), QStringLiteral("SeriesTimelineLife.Run"),
                                QStringLiteral("browse"));
    const QString key = printedAnywhere(out, QStringLiteral("series-key: "));
    const QString upcoming = printedAnywhere(out, QStringLiteral("upcoming-id: "));
    const QString occurrence = printedAnywhere(out, QStringLiteral("occurrence-id: "));
    ASSERT_TRUE(key.startsWith(QStringLiteral("series:"))) << out.toStdString();
    ASSERT_FALSE(upcoming.isEmpty());
    ASSERT_FALSE(occurrence.isEmpty());
    const auto placed = [&](const QString &step) {
        QProcessEnvironment env = environment(home, account, step);
        env.insert(QStringLiteral("OSTREL_SERIES_KEY"), key);
        env.insert(QStringLiteral("OSTREL_SERIES_UPCOMING"), upcoming);
        env.insert(QStringLiteral("OSTREL_SERIES_OCCURRENCE"), occurrence);
        return env;
    };

    // Offline, on the same address afterwards: the saved session belongs to that server.
    service->stop();
    service.reset();
    runLife(placed(QStringLiteral("offline")), QStringLiteral("SeriesTimelineLife.Run"), QStringLiteral("offline"));
    service = std::make_unique<StandInService>(home.file(QStringLiteral("service")),
                                               QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(QUrl(serverURL).port())});
    ASSERT_TRUE(service->isRunning());
    runLife(placed(QStringLiteral("restart")), QStringLiteral("SeriesTimelineLife.Run"), QStringLiteral("restart"));
    const QJsonObject notes =
        callService("GET", QUrl(serverURL + QStringLiteral("/api/calendar/occurrences/") + occurrence + QStringLiteral("/preparation")),
                    account.accessToken)
            .toObject();
    EXPECT_EQ(notes.value(QStringLiteral("body_md")).toString().trimmed(), QStringLiteral("Agenda written offline")) << QJsonDocument(notes).toJson().toStdString();

    TempFolder otherHome{false};
    makeLifeHome(otherHome);
    const StandInAccount other = StandInAccount::signUp(*service, QStringLiteral("other@example.com"), QStringLiteral("other password 1"));
    runLife(environment(otherHome, other, QStringLiteral("other")), QStringLiteral("SeriesTimelineLife.Run"), QStringLiteral("other"));
}


TEST(SeriesTimelineEndToEnd, TheDesktopCalendarsMeetingsAndSeriesShowWithTheirOccurrences)
{
    TempFolder home{false};
    makeLifeHome(home);
    StandInService service(home.file(QStringLiteral("service")));
    ASSERT_TRUE(service.isRunning());
    const StandInAccount account = StandInAccount::signUp(service, QStringLiteral("desktop-series@example.com"),
                                                          QStringLiteral("desktop series password 1"));
    DesktopStoreBus bus(home);
    QProcessEnvironment env = bus.environment(service.baseUrl().toString());
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    env.insert(QStringLiteral("OSTREL_DESKTOP_SERIES_LIFE"), QStringLiteral("1"));
    // Two hours ahead, on the minute.
    env.insert(QStringLiteral("OSTREL_DESKTOP_SERIES_START"), QString::number((QDateTime::currentSecsSinceEpoch() / 60 + 120) * 60));
    env.insert(QStringLiteral("OSTREL_SERIES_EMAIL"), account.email);
    env.insert(QStringLiteral("OSTREL_SERIES_PASSWORD"), account.password);
    const QString out = runLife(env, QStringLiteral("DesktopSeriesLife.Run"), QStringLiteral("desktop series"));
    EXPECT_TRUE(out.contains(QStringLiteral("desktop-series: listed"))) << out.toStdString();
}

} // namespace
} // namespace ostrel::test
