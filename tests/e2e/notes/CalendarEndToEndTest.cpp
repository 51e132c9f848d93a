// The Calendar page in the program's own window (offscreen), against the stand-in: a task read
// from the service, the modes switched from the page's header and a day header, the task's block
// dragged to another time, a task created by clicking an empty slot and typing, each change
// found on the service afterwards; and, with the service's calendar reads failing, the page's
// status line.

#include "Ostrel/App/AppDelegate.h"
#include "Ostrel/App/MainWindow.h"
#include "Ostrel/App/OstrelApp.h"
#include "Ostrel/Calendar/CalendarPage.h"
#include "Ostrel/Calendar/ServiceCalendarEventStore.h"
#include "Ostrel/Calendar/TasksCalendarView.h"
#include "Ostrel/Calendar/TimeGridCanvas.h"
#include "Ostrel/Calendar/TimeGridHeader.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/NotesWeb/NotesSection.h"
#include "Ostrel/Shell/AppSection.h"
#include "Ostrel/Shell/MeetingsWindowView.h"
#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Sync/OpHub.h"

#include "tests/e2e/notes/ProgramLife.h"
#include "tests/support/ChildTest.h"
#include "tests/support/SecretServiceSession.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include <iostream>

namespace ostrel::test {
namespace {

void click(QWidget *parent, const char *name)
{
    auto *button = parent->findChild<QPushButton *>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

TEST(CalendarLife, Run)
{
    const QString step = lifeValue("OSTREL_CALENDAR_LIFE");
    if (step.isEmpty())
        GTEST_SKIP() << "started by CalendarEndToEnd only";
    ProgramLife life;
    ASSERT_NO_FATAL_FAILURE(life.start(lifeValue("OSTREL_CALENDAR_EMAIL"), lifeValue("OSTREL_CALENDAR_PASSWORD"), QSize(1300, 860)));
    app::MainWindow *window = life.window();
    // In front, as the window a person works in: the calendar works only while it is.
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window, 10000));
    // The calendar's rollout has its own test; here the account has the calendar.
    calendar::CalendarPage *page = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        window->shell()->state().applyCalendarRollout(true);
        window->shell()->state().switchSection(AppSection::calendar);
        return (page = window->findChild<calendar::CalendarPage *>()) != nullptr && page->isVisible();
    }, 30000));
    calendar::TasksCalendarModel &model = page->model();

    if (step == QLatin1String("offline")) {
        // The calendar reads fail: the page says why nothing new shows.
        click(page, "calendar.mode.week");
        model.requestRefresh(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return model.statusLine().has_value(); }, 30000))
            << "loading " << model.isLoading() << " scope " << page->events()->scope().has_value() << " account "
            << AuthClient::shared().accountUserID().value_or(QStringLiteral("none")).toStdString() << " active " << model.isActive();
        std::cout << "status-line: " << model.statusLine()->toStdString() << std::endl;
    } else {
        const QString seeded = lifeValue("OSTREL_CALENDAR_TASK");
        // Modes from the page's header, then a day header opens its day.
        click(page, "calendar.mode.month");
        EXPECT_EQ(model.viewMode(), calendar::CalendarViewMode::month);
        click(page, "calendar.mode.week");
        ASSERT_EQ(model.viewMode(), calendar::CalendarViewMode::week);
        click(page, "calendar.today");
        calendar::TasksCalendarView *view = page->view();
        calendar::TimeGridHeader *header = view->dayHeader();
        QTest::qWait(50);
        const Date now = Date::now();
        int today = -1;
        for (std::size_t i = 0; i < model.currentPeriod().days.size(); ++i)
            if (model.calendar().isSameDay(model.currentPeriod().days[i], now))
                today = int(i);
        ASSERT_GE(today, 0);
        QTest::mouseClick(header, Qt::LeftButton, {}, header->headerCell(today).center().toPoint());
        EXPECT_EQ(model.viewMode(), calendar::CalendarViewMode::day);
        click(page, "calendar.mode.week");
        ASSERT_EQ(model.viewMode(), calendar::CalendarViewMode::week);

        // The seeded task's block, dragged to 14:00 of its day.
        calendar::TimeGridCanvas *canvas = view->canvas();
        const calendar::GridItemSpec *block = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            canvas->rebuild();
            block = nullptr;
            for (const calendar::GridItemSpec &item : canvas->spec().items)
                if (item.task && item.task->id == seeded)
                    block = &item;
            return block != nullptr;
        }, 30000)) << "the seeded task never showed";
        const QPoint from = block->frame.center().toPoint();
        const QPoint to(from.x(), int(14 * canvas->spec().hourHeight + 2));
        QTest::mousePress(canvas, Qt::LeftButton, {}, from);
        QTest::mouseMove(canvas, from + QPoint(0, 8));
        QTest::mouseMove(canvas, to);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);

        // An empty slot at 18:00 of today: type, Return.
        const double dw = canvas->spec().dayWidth;
        const QPoint slot(int(54 + today * dw + dw / 2), int(18 * canvas->spec().hourHeight + 4));
        QTest::mouseClick(canvas, Qt::LeftButton, {}, slot);
        ASSERT_TRUE(model.creationDraft());
        QLineEdit *field = canvas->creationField();
        QTest::keyClicks(field, QStringLiteral("Made in the grid"));
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.creatingTask(); }, 20000));
        QTest::qWait(300);
        ASSERT_TRUE(QTest::qWaitFor([] { return OpHub::shared().queue().empty(); }, 30000));
    }
    life.quit();
}

// ---- the parent ----

QString wire(const QDateTime &time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

TEST(CalendarEndToEnd, MovesAndCreatesReachTheServiceAndFailingReadsAreSaid)
{
    TempFolder home{false};
    makeLifeHome(home);
    auto service = std::make_unique<StandInService>(home.file(QStringLiteral("service")));
    ASSERT_TRUE(service->isRunning());
    const StandInAccount account = StandInAccount::signUp(*service, QStringLiteral("calendar@example.com"), QStringLiteral("calendar password 1"));
    ASSERT_FALSE(account.accessToken.isEmpty());
    service->request("PUT", QStringLiteral("/__test__/analytics/flags/ostrel-calendar-app"), R"({"enabled":true})");
    const QString base = service->baseUrl().toString();
    const auto api = [&](const QString &path) { return QUrl(base + path); };

    // A task due today at 10:00 (UTC, the child's zone).
    const QDate today = QDateTime::currentDateTimeUtc().date();
    const QDateTime ten(today, QTime(10, 0), Qt::UTC);
    std::int64_t inbox = 0;
    for (const QJsonValue &list : callService("GET", api(QStringLiteral("/api/task-lists")), account.accessToken).toArray())
        if (list.toObject().value(QStringLiteral("system_key")).toString() == QStringLiteral("inbox"))
            inbox = list.toObject().value(QStringLiteral("id")).toInteger();
    ASSERT_NE(inbox, 0);
    const QJsonObject created = callService("POST", api(QStringLiteral("/api/tasks")), account.accessToken,
                                     {{"title", "Seeded task"}, {"list_id", qint64(inbox)}, {"due_at", wire(ten)}})
                                    .toObject();
    const QString seeded = created.value(QStringLiteral("id")).toVariant().toString();
    ASSERT_FALSE(seeded.isEmpty()) << QJsonDocument(created).toJson().toStdString();

    const auto life = [&](const QString &step) {
        QProcessEnvironment env = lifeEnvironment(home, base);
        env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
        env.insert(QStringLiteral("OSTREL_INFO_OSTREL_FEATURE_FLAGS_HOST"), base);
        env.insert(QStringLiteral("OSTREL_INFO_OSTREL_FEATURE_FLAGS_PROJECT_TOKEN"), QStringLiteral("otk_calendar"));
        env.insert(QStringLiteral("OSTREL_CALENDAR_LIFE"), step);
        env.insert(QStringLiteral("OSTREL_CALENDAR_EMAIL"), account.email);
        env.insert(QStringLiteral("OSTREL_CALENDAR_PASSWORD"), account.password);
        env.insert(QStringLiteral("OSTREL_CALENDAR_TASK"), seeded);
        return runLife(env, QStringLiteral("CalendarLife.Run"), step);
    };

    life(QStringLiteral("plan"));
    std::optional<QString> movedDue;
    std::optional<QString> createdDue;
    for (const QJsonValue &value : callService("GET", api(QStringLiteral("/api/tasks")), account.accessToken).toArray()) {
        const QJsonObject task = value.toObject();
        if (task.value(QStringLiteral("id")).toVariant().toString() == seeded)
            movedDue = task.value(QStringLiteral("due_at")).toString();
        if (task.value(QStringLiteral("title")).toString() == QStringLiteral("Made in the grid"))
            createdDue = task.value(QStringLiteral("due_at")).toString();
    }
    ASSERT_TRUE(movedDue);
    EXPECT_EQ(QDateTime::fromString(*movedDue, Qt::ISODateWithMs), QDateTime(today, QTime(14, 0), Qt::UTC)) << movedDue->toStdString();
    ASSERT_TRUE(createdDue) << "the task typed into the grid never reached the service";
    EXPECT_EQ(QDateTime::fromString(*createdDue, Qt::ISODateWithMs), QDateTime(today, QTime(18, 0), Qt::UTC)) << createdDue->toStdString();

    // The service's calendar reads fail from now on (the account itself still answers).
    service->injectFault("GET", QStringLiteral("/api/calendar*"), QJsonObject{{"status", 503}}, 10000);
    const QString said = life(QStringLiteral("offline"));
    EXPECT_TRUE(said.contains(QStringLiteral("status-line: Showing saved data. Updates are unavailable."))
                || said.contains(QStringLiteral("status-line: Couldn\u2019t refresh connected calendars.")))
        << said.toStdString();
}

} // namespace
} // namespace ostrel::test
