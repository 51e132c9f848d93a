// Two recurring series in the real window on a private X server, with the pointer moved through
// XTest so that drags run through XDND: one series dragged onto the other moves before it, Ctrl+Z
// puts it back, and the order dragged again holds across a restart with the series and its
// occurrence still chosen. "Take notes" on the occurrence asks for consent once and records the
// meeting through the program's capture worker over a private sound server, for that occurrence.

#include "Ostrel/Recording/AppState.h"
#include "Ostrel/App/MainWindow.h"
#include "Ostrel/App/OstrelApp.h"
#include "Ostrel/Capture/JobStore.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Meetings/MeetingCollectionsList.h"
#include "Ostrel/Meetings/MeetingRecurringTimelineList.h"
#include "Ostrel/Meetings/MeetingsPage.h"
#include "Ostrel/Meetings/UpcomingMeetingDetail.h"
#include "Ostrel/App/WindowContent.h"
#include "ScreenPointer.h"

#include "SoundServer.h"
#include "tests/e2e/notes/ProgramLife.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/XvfbDisplay.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QScrollArea>
#include <gtest/gtest.h>

#include <iostream>

namespace ostrel::test {
namespace {

// The series rows' titles, top to bottom.
QStringList seriesOrder(QListWidget *collections)
{
    // Rows without a value under kItemRole are skipped, so the result counts and orders series
    // alone, whatever else the sidebar lists.
    QStringList titles;
    for (int i = 0; i < collections->count(); ++i)
        if (!collections->item(i)->data(MeetingCollectionsList::kItemRole).toString().isEmpty())
            titles << collections->item(i)->text();
    return titles;
}

// The first series row with exactly this title, or null. The same role check as in seriesOrder
// keeps another row of equal text from being taken. The item stays the list's own, so callers look
// it up again when they need it later.
QListWidgetItem *seriesRow(QListWidget *collections, const QString &title)
{
    for (int i = 0; i < collections->count(); ++i)
        if (collections->item(i)->text() == title && !collections->item(i)->data(MeetingCollectionsList::kItemRole).toString().isEmpty())
            return collections->item(i);
    return nullptr;
}

TEST(SeriesArrangeLife, Run)
{
    // The parent test passes the step through the environment. "restart" only checks what an
    // earlier run left behind; any other non-empty step goes through the whole arranging and
    // recording. Results go back as labelled lines on standard output.
    const QString step = lifeValue("OSTREL_ARRANGE_LIFE");
    if (step.isEmpty())
        GTEST_SKIP() << "started by SeriesArrangeEndToEnd only";
    ProgramLife life;
    ASSERT_NO_FATAL_FAILURE(life.start(lifeValue("OSTREL_ARRANGE_EMAIL"), lifeValue("OSTREL_ARRANGE_PASSWORD"), QSize(1300, 860), false));
    app::MainWindow *window = life.window();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    window->shell()->state().switchSection(AppSection::meetings);
    MeetingsPage *page = nullptr;
    // The page is looked up again on each poll and assigned inside the condition, so `page` is set
    // and visible once this passes.
    ASSERT_TRUE(waitUntil([&] { return (page = window->findChild<MeetingsPage *>()) != nullptr && page->isVisible(); }, 30000));
    auto *collections = page->findChild<QListWidget *>(QStringLiteral("meetings.collections"));
    ASSERT_NE(collections, nullptr);
    // The parent seeds two series, and the code below counts on exactly two: front and back are
    // the upper and the lower row, and one drag gives the only other order.
    ASSERT_TRUE(waitUntil([&] { return seriesOrder(collections).size() == 2; }, 30000))
        << seriesOrder(collections).join(',').toStdString();
    const auto order = [&] { return seriesOrder(collections).join(QLatin1Char(',')); };

    // The place is compared here with the values the parent read from the first run. The order is
    // only printed, because the parent holds the one to compare it with.
    if (step == QLatin1String("restart")) {
        // The order, the series and its occurrence as they were left.
        const auto place = window->shell()->state().meetingsPlace();
        EXPECT_EQ(place.collection.key(), lifeValue("OSTREL_ARRANGE_KEY"));
        EXPECT_EQ(place.upcoming.value_or(QString()), lifeValue("OSTREL_ARRANGE_UPCOMING"));
        std::cout << "order: " << order().toStdString() << std::endl;
        life.quit();
        return;
    }

    const QString first = order();
    std::cout << "first: " << first.toStdString() << std::endl;
    // Hides the shared rowCentre inside this test. It adds a vertical offset, which the drop
    // needs, and reads the geometry at once without waiting for the layout to settle.
    const auto rowCentre = [&](QListWidgetItem *item, int dy) {
        const QRect rect = collections->visualItemRect(item);
        return collections->viewport()->mapToGlobal(QPoint(rect.center().x(), rect.center().y() + dy));
    };
    // The lower series dragged onto the upper half of the upper one goes before it.
    const auto dragUp = [&] {
        // Titles and items are read anew on each call, since the rows have changed places between
        // one drag and the next.
        const QStringList titles = seriesOrder(collections);
        QListWidgetItem *top = seriesRow(collections, titles.front());
        QListWidgetItem *bottom = seriesRow(collections, titles.back());
        // A quarter of the height above the centre is well inside the upper half: in a row 40
        // pixels high, the drop falls 10 above the middle. The half matters, as it decides that
        // the series goes before the row and not after it.
        dragOnScreen(rowCentre(bottom, 0), rowCentre(top, -collections->visualItemRect(top).height() / 4));
    };
    // Two rows: the lower one put before the upper one swaps them.
    const QString swapped = QStringList{seriesOrder(collections).value(1), seriesOrder(collections).value(0)}.join(QLatin1Char(','));
    QTest::qWait(500);
    // A failed ASSERT inside a helper returns from that helper only; the wrapper ends this test
    // too, instead of letting it wait for a drop that was never made.
    ASSERT_NO_FATAL_FAILURE(dragUp());
    ASSERT_TRUE(waitUntil([&] { return order() == swapped; }, 10000)) << "after the drop: " << order().toStdString();
    // Ctrl+Z in the sidebar puts it back; dragged again, it moves again.
    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+z")}));
    ASSERT_TRUE(waitUntil([&] { return order() == first; }, 10000)) << "Ctrl+Z left " << order().toStdString();
    // The undo has been proved by now, so this second drag is there to leave the changed order in
    // place for the restart.
    ASSERT_NO_FATAL_FAILURE(dragUp());
    ASSERT_TRUE(waitUntil([&] { return order() == swapped; }, 10000)) << order().toStdString();
    const QString arranged = order();

    // The weekly series' soonest occurrence opens.
    QListWidgetItem *weekly = seriesRow(collections, QStringLiteral("Weekly planning"));
    ASSERT_NE(weekly, nullptr);
    // A click made inside Qt takes viewport coordinates, unlike the drags above, which need global
    // ones for the X server.
    QTest::mouseClick(collections->viewport(), Qt::LeftButton, Qt::NoModifier, collections->visualItemRect(weekly).center());
    MeetingRecurringTimelineList *timeline = page->timeline();
    // Waiting for the loading to end as well keeps the last row, read next as the soonest
    // occurrence, from being taken out of a half-read list.
    ASSERT_TRUE(waitUntil([&] { return timeline->isVisible() && !timeline->upcomingRows().empty() && !timeline->input().upcomingLoading; },
                                60000));
    const QString soonest = timeline->upcomingRows().back().event().id();
    // The rows are built again as reads come in: the pill is looked up afresh for each click.
    QScrollArea *coming = timeline->upcomingScrollArea();
    // The condition also acts: each poll clicks the pill as long as the place is not yet the
    // wanted occurrence, so a click lost to a rebuilt row is made again. Once the place matches,
    // no further click is sent.
    ASSERT_TRUE(waitUntil([&] {
        QWidget *button = coming->widget()->findChild<QWidget *>(timeline->upcomingRows().back().id());
        auto *pill = button ? button->findChild<RowPillWidget *>() : nullptr;
        if (pill && window->shell()->state().meetingsPlace().upcoming != soonest) {
            coming->ensureWidgetVisible(pill);
            QTest::mouseClick(pill, Qt::LeftButton, Qt::NoModifier, pill->rect().center());
        }
        return window->shell()->state().meetingsPlace().upcoming == soonest;
    }, 20000));
    UpcomingMeetingDetail *detail = nullptr;
    // Visibility alone is not enough: the detail must show this very event and have its notes
    // draft, or the recording below could start from a page still being filled.
    ASSERT_TRUE(waitUntil([&] {
        detail = page->findChild<UpcomingMeetingDetail *>(QStringLiteral("ostrel.meeting.upcoming"));
        return detail && detail->isVisible() && detail->event() && detail->event()->id() == soonest && detail->notes().draft();
    }, 30000)) << "the occurrence never opened";

    // "Take notes" records this occurrence's meeting, and the stop ends it.
    bool consentAsked = false;
    ASSERT_NO_FATAL_FAILURE(life.startRecording(detail->findChild<QWidget *>(QStringLiteral("ostrel.meeting.upcoming.take-notes")), &consentAsked));
    EXPECT_TRUE(consentAsked) << "the account's first meeting started without the consent sheet";
    ASSERT_TRUE(life.program().state().activeJob().has_value());
    // Copied while the recording runs, so that its id is still at hand after the stop to find the
    // saved job.
    const app::Job recorded = *life.program().state().activeJob();
    // The job keeps the event's id behind a "server:" prefix: an event "e1" is recorded as
    // "server:e1".
    EXPECT_EQ(recorded.calendarEventID.value_or(QString()), QStringLiteral("server:") + soonest);
    ASSERT_NO_FATAL_FAILURE(life.stopRecording());
    // The stopped recording's job is written with its end.
    std::optional<app::Job> job;
    // The saved jobs are loaded again on each poll. Matching the id alone could pick up the job
    // before its end is written, so `endedAt` is required too.
    ASSERT_TRUE(waitUntil([&] {
        for (const app::Job &j : capture::JobStore().loadAll())
            if (j.id == recorded.id && j.endedAt)
                job = j;
        return job.has_value();
    }, 30000)) << "the recording left no ended job";
    EXPECT_EQ(job->title.value_or(QString()), QStringLiteral("Weekly planning"));
    // A missing duration counts as 0.
    EXPECT_GT(job->activeDuration().value_or(0), app::AppState::kMinimumRecordedSeconds);
    std::cout << "phase after the stop: " << int(life.program().state().phase().kind) << std::endl;

    // The labels are what the parent searches for, so they must be changed in both places
    // together. "order:" is printed by both steps, which lets the parent compare the two runs.
    std::cout << "series-key: " << window->shell()->state().meetingsPlace().collection.key().toStdString() << "\n"
              << "upcoming-id: " << soonest.toStdString() << "\n"
              << "order: " << arranged.toStdString() << std::endl;
    life.quit();
}

// ---- the parent ----

TEST(SeriesArrangeEndToEnd, SeriesDraggedAndUndoneKeepTheirOrderAcrossARestartAndTakeNotesRecordsTheOccurrence)
{
    // Without a display server or the pointer tool the drags cannot be made, so the test is
    // skipped and not failed.
    if (!XvfbDisplay::available() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs Xvfb and xdotool";
    audio::test::SoundServer sound;
    ASSERT_TRUE(sound.isRunning()) << "no private PulseAudio daemon could be started";
    TempFolder home{false};
    makeLifeHome(home);
    // The meeting streams to the stand-in's relay, over wss with a test authority's certificate.
    const TestCertificates certificates = TestCertificates::make(home.path());
    // The relay gets its certificate here, and each life is given the matching authority file
    // below; the wss connection needs the two to come from the same set.
    StandInService service(home.file(QStringLiteral("service")), certificates.relayArguments());
    ASSERT_TRUE(service.isRunning());
    const QString serverURL = service.baseUrl().toString();
    const StandInAccount account = StandInAccount::signUp(service, QStringLiteral("arrange@example.com"), QStringLiteral("arrange password 1"));
    ASSERT_FALSE(account.accessToken.isEmpty());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Both series have past and coming occurrences. Weekly planning starts 56 days back plus 30
    // minutes: 8 of its 20 are past and the ninth is half an hour ahead. Design review starts 42
    // days back plus two hours: 6 of its 12 are past and the seventh is two hours ahead.
    for (const auto &[title, first, count] : {std::tuple{"Weekly planning", now.addDays(-8 * 7).addSecs(1800), 20},
                                              std::tuple{"Design review", now.addDays(-6 * 7).addSecs(7200), 12}}) {
        const QJsonObject seed{{"owner", account.userID}, {"title", title}, {"first_start", first.toString(Qt::ISODate)},
                               {"count", count}, {"every_days", 7}, {"source_name", "Work"}};
        ASSERT_EQ(service.request("POST", QStringLiteral("/__test__/calendar/recurring"), QJsonDocument(seed).toJson(QJsonDocument::Compact)).status,
                  200);
    }

    XvfbDisplay display;
    ASSERT_TRUE(display.isRunning());
    // Runs one step in a process of its own. Each run gets the same home and server address, which
    // is how the second finds what the first one saved.
    const auto life = [&](const QString &step, const QString &key, const QString &upcoming) {
        QProcessEnvironment env = lifeEnvironment(home, serverURL);
        // The real X platform on the private display; the xdotool started by the life inherits
        // DISPLAY and so moves the pointer on that same screen.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display.name());
        env.insert(QStringLiteral("PULSE_SERVER"), QString::fromStdString(sound.address()));
        env.insert(QStringLiteral("OSTREL_INFO_OSTREL_LIVE_RELAY_AUTHORITY"), certificates.authorityFile);
        env.insert(QStringLiteral("OSTREL_ARRANGE_LIFE"), step);
        env.insert(QStringLiteral("OSTREL_ARRANGE_EMAIL"), account.email);
        env.insert(QStringLiteral("OSTREL_ARRANGE_PASSWORD"), account.password);
        env.insert(QStringLiteral("OSTREL_ARRANGE_KEY"), key);
        env.insert(QStringLiteral("OSTREL_ARRANGE_UPCOMING"), upcoming);
        return runLife(env, QStringLiteral("SeriesArrangeLife.Run"), step);
    };
    // The first run has no key or occurrence to check yet, so both are passed empty; they are read
    // from its output for the second.
    const QString arranged = life(QStringLiteral("arrange"), {}, {});
    const QString first = printed(arranged, QStringLiteral("first:"));
    const QString order = printed(arranged, QStringLiteral("order:"));
    const QString key = printed(arranged, QStringLiteral("series-key:"));
    // An empty order would make the comparison after the restart meaningless, so the test ends
    // here with the whole output shown.
    ASSERT_FALSE(order.isEmpty()) << arranged.toStdString();
    EXPECT_NE(order, first);
    // The restarted program prints the order it shows by itself, without any drag, and that must
    // equal the arranged one.
    EXPECT_EQ(printed(life(QStringLiteral("restart"), key, printed(arranged, QStringLiteral("upcoming-id:"))), QStringLiteral("order:")), order);
}

} // namespace
} // namespace ostrel::test
