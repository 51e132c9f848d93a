// The Calendar page in the program's own window (offscreen), against the stand-in: a task read
// from the service, the modes switched from the page's header and a day header, the task dragged
// from the planning panel onto the week grid (planned at once), its session dragged to another
// time, the task dropped on a month day and over a meeting (each through the placement bar, the
// meeting's collision accepted), the session removed and put back, the day's review moving the
// plan to tomorrow and undoing it, every change found on the service afterwards; and, with the
// service's calendar reads failing, the page's status line and, after a restart, a connected
// calendar's meeting from the windows saved on disk.

#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/App/AppDelegate.h"
#include "Ostrel/App/MainWindow.h"
#include "Ostrel/App/OstrelApp.h"
#include "Ostrel/CalendarBoard/DayReview/CalendarDayReview.h"
#include "Ostrel/CalendarBoard/Events/CalendarEventChanges.h"
#include "Ostrel/CalendarBoard/Events/CalendarEventEditor.h"
#include "Ostrel/CalendarBoard/Events/CalendarEventTimeReview.h"
#include "Ostrel/CalendarBoard/DayReview/CalendarDayReviewModel.h"
#include "Ostrel/CalendarBoard/Board/CalendarPage.h"
#include "Ostrel/CalendarBoard/Board/CalendarNavigationState.h"
#include "Ostrel/CalendarBoard/Planning/CalendarPlanningEditor.h"
#include "Ostrel/CalendarBoard/Planning/CalendarSessionPlanner.h"
#include "Ostrel/CalendarBoard/Board/CalendarTaskPanel.h"
#include "Ostrel/CalendarBoard/Board/OverviewGrids.h"
#include "OstrelKit/Calendar/ServiceCalendarEventStore.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarView.h"
#include "Ostrel/CalendarBoard/Board/TimeGridCanvas.h"
#include "Ostrel/CalendarBoard/Board/TimeGridHeader.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/AppWeb/WebSectionPages.h"
#include "Ostrel/QuickOpen/QuickOpenPaletteView.h"
#include "Ostrel/Shell/AppSection.h"
#include "Ostrel/App/WindowContent.h"
#include "Ostrel/CalendarBoard/Tasks/TaskCalendarColumn.h"
#include "Ostrel/Calendar/TaskCalendarPage.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Calendar/CalendarEventEditingPolicy.h"
#include "OstrelKit/Models/APIDate.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Sync/OpHub.h"
#include "ScreenPointer.h"

#include "tests/e2e/notes/ProgramLife.h"
#include "tests/support/ChildTest.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/SecretServiceSession.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/StandInService.h"
#include "tests/support/TaskNotice.h"
#include "tests/support/TempFolder.h"
#include "tests/support/XvfbDisplay.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QUuid>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtGui/QGuiApplication>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <iostream>

namespace ostrel::test {
namespace {

// On a private X server the pointer goes through it, the way a person's does; offscreen the
// events are handed to the widgets.
bool onXServer()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// A press at `from` in `widget`, small moves to `to` in `onto`, and the release there.
void drag(QWidget *widget, QPoint from, QWidget *onto, QPoint to)
{
    if (!onXServer()) {
        const QPoint local = widget->mapFromGlobal(onto->mapToGlobal(to));
        QTest::mousePress(widget, Qt::LeftButton, {}, from);
        QTest::mouseMove(widget, from + (local - from) / 8);
        QTest::mouseMove(widget, local);
        QTest::mouseRelease(widget, Qt::LeftButton, {}, local);
        return;
    }
    const QPoint start = widget->mapToGlobal(from);
    const QPoint end = onto->mapToGlobal(to);
    QStringList steps{QStringLiteral("mousemove"), QString::number(start.x()), QString::number(start.y()), QStringLiteral("sleep"),
                      QStringLiteral("0.2"), QStringLiteral("mousedown"), QStringLiteral("1")};
    for (int i = 1; i <= 8; ++i) {
        const QPoint at = start + (end - start) * i / 8;
        steps << QStringLiteral("sleep") << QStringLiteral("0.05") << QStringLiteral("mousemove") << QString::number(at.x())
              << QString::number(at.y());
    }
    steps << QStringLiteral("sleep") << QStringLiteral("0.2") << QStringLiteral("mouseup") << QStringLiteral("1");
    xdotool(steps);
}

void clickAt(QWidget *widget, QPoint at)
{
    if (!onXServer()) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, at);
        return;
    }
    const QPoint global = widget->mapToGlobal(at);
    xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()), QStringLiteral("sleep"),
             QStringLiteral("0.1"), QStringLiteral("click"), QStringLiteral("1")});
}

void click(QWidget *parent, const char *name)
{
    auto *button = parent->findChild<QAbstractButton *>(QString::fromLatin1(name));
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
    ASSERT_TRUE(waitUntil([&] {
        window->shell()->state().applyCalendarRollout(true);
        window->shell()->state().switchSection(AppSection::calendar);
        return (page = window->findChild<calendar::CalendarPage *>()) != nullptr && page->isVisible();
    }, 30000));
    calendar::TasksCalendarModel &model = page->model();

    // The texts of the pending-changes panel's rows, once it lists some.
    const auto changeRows = [&] {
        QStringList texts;
        if (auto *panel = page->findChild<calendar::CalendarEventChanges *>(QStringLiteral("calendar.changes")))
            for (QWidget *row : panel->findChildren<QWidget *>(QStringLiteral("calendar.changes.row")))
                for (QLabel *label : row->findChildren<QLabel *>())
                    texts << label->text();
        return texts;
    };
    // The panel as the cancellation sheet shows it, reading the program's own outbox and service.
    const auto openChanges = [&] {
        calendar::CalendarEventChangesModel::Inputs inputs;
        inputs.canRetry = CalendarEventEditingPolicy::isEnabled();
        inputs.onClose = [] {};
        (new calendar::CalendarEventChanges(std::move(inputs), {}, page))->show();
    };
    if (step == QLatin1String("create-offline")) {
        // A new event on the account's calendar while the service takes no writes: it waits in
        // the pending changes. The editor offers saving once the account's features allow editing.
        ASSERT_TRUE(waitUntil([] { return CalendarEventEditingPolicy::isEnabled(); }, 30000));
        click(page, "calendar.new-event");
        calendar::CalendarEventEditor *editor = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (editor = window->findChild<calendar::CalendarEventEditor *>()) != nullptr; }, 10000));
        auto *title = editor->findChild<QLineEdit *>(QStringLiteral("calendar.event.title"));
        ASSERT_NE(title, nullptr);
        title->setFocus();
        QTest::keyClicks(title, QStringLiteral("Offsite"));
        auto *save = editor->findChild<QAbstractButton *>(QStringLiteral("calendar.event.save"));
        ASSERT_NE(save, nullptr);
        ASSERT_TRUE(waitUntil([&] { return save->isVisible() && save->isEnabled(); }, 30000)) << "the new event could never be saved: shown " << editor->isVisible() << " failed " << editor->model().failed()
            << " loading " << editor->model().loading() << " source "
            << editor->model().sourceID() << " valid " << editor->model().draft().isValid() << " creatable "
            << editor->model().creatableSources().size() << " of " << editor->model().sources().size()
            << (editor->model().sources().empty() ? std::string() : " first writable " + std::to_string(editor->model().sources()[0].writable)
                + " access " + std::to_string(editor->model().sources()[0].eventAccess.has_value()) + " kind "
                + editor->model().sources()[0].kind.rawValue().toStdString() + " enabled " + std::to_string(editor->model().sources()[0].enabled))
            << " title '" << editor->model().draft().title.toStdString() << "'";
        // A new event from the header starts on the shown day at 09:00, not necessarily this week.
        std::cout << "offline-start: " << editor->model().draft().startsAt.toStdString() << std::endl;
        QTest::mouseClick(save, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([] { return !OpHub::shared().queue().empty() || !OpHub::shared().deferred().empty(); }, 10000));
        openChanges();
        ASSERT_TRUE(waitUntil([&] { return changeRows().contains(QStringLiteral("Offsite")); }, 30000))
            << "pending changes never listed the event: " << changeRows().join(QStringLiteral(" | ")).toStdString();
        std::cout << "pending-row: " << changeRows().join(QStringLiteral(" | ")).toStdString() << std::endl;
    } else if (step == QLatin1String("after-offline")) {
        // The service takes writes again: the event is sent, shows on its week's grid and leaves
        // the pending changes.
        const std::optional<Date> start = APIDate::parse(lifeValue("OSTREL_CALENDAR_EVENT_START"));
        ASSERT_TRUE(start);
        click(page, "calendar.mode.week");
        model.setAnchorDate(*start);
        ASSERT_TRUE(waitUntil([] { return OpHub::shared().queue().empty() && OpHub::shared().deferred().empty(); }, 30000))
            << "the queued event was never sent";
        const bool shown = waitUntil([&] {
            model.requestRefresh(true);
            for (const calendar::TaskCalendarEvent &event : model.periodEvents())
                if (event.title == QStringLiteral("Offsite"))
                    return true;
            return false;
        }, 30000);
        std::cout << "synced-event: " << (shown ? "shown" : "missing") << std::endl;
        openChanges();
        QTest::qWait(1000);
        std::cout << "pending-after: " << (changeRows().contains(QStringLiteral("Offsite")) ? "listed" : "none") << std::endl;
    } else if (step == QLatin1String("seeded")) {
        // A week of seeded events: two that overlap share their day side by side, one that runs
        // past midnight shows on both days, an all-day one sits in the all-day lane only.
        const std::optional<Date> day = APIDate::parse(lifeValue("OSTREL_CALENDAR_SEEDED_DAY"));
        ASSERT_TRUE(day);
        click(page, "calendar.mode.week");
        model.setAnchorDate(*day);
        const QStringList titles{QStringLiteral("Overlap A"), QStringLiteral("Overlap B"), QStringLiteral("Past midnight"), QStringLiteral("All day")};
        ASSERT_TRUE(waitUntil([&] {
            QStringList seen;
            for (const calendar::TaskCalendarEvent &event : model.periodEvents())
                seen << event.title;
            return std::all_of(titles.begin(), titles.end(), [&](const QString &t) { return seen.contains(t); });
        }, 30000)) << "the seeded events never all showed: " << [&] {
            QStringList seen;
            for (const calendar::TaskCalendarEvent &event : model.periodEvents())
                seen << event.title;
            return seen.join(QStringLiteral(", ")).toStdString();
        }();
        calendar::TasksCalendarView *view = page->view();
        calendar::TimeGridCanvas *canvas = view->canvas();
        canvas->rebuild();
        // A copy: the canvas rebuilds its own whenever the model changes.
        const calendar::TimeGridSpec grid = canvas->spec();
        std::map<QString, std::vector<const calendar::GridItemSpec *>> blocks;
        for (const calendar::GridItemSpec &item : grid.items)
            if (item.event)
                blocks[item.title].push_back(&item);
        ASSERT_EQ(blocks[titles[0]].size(), 1u);
        ASSERT_EQ(blocks[titles[1]].size(), 1u);
        const calendar::GridItemSpec &a = *blocks[titles[0]].front(), &b = *blocks[titles[1]].front();
        EXPECT_EQ(a.dayIndex, b.dayIndex);
        EXPECT_LE(a.frame.right(), b.frame.left()) << "overlapping events are drawn over each other";
        EXPECT_NEAR(a.frame.width(), (grid.dayWidth - 6) / 2 - 2, 0.5);
        EXPECT_NEAR(b.frame.top() - a.frame.top(), grid.hourHeight / 2, 0.5) << "B starts half an hour after A";
        const auto &night = blocks[titles[2]];
        ASSERT_EQ(night.size(), 2u) << "the event past midnight is not drawn on both its days";
        EXPECT_EQ(night[1]->dayIndex, night[0]->dayIndex + 1);
        EXPECT_NEAR(night[0]->frame.bottom(), 24 * grid.hourHeight - 1, 0.5) << "its first day's block runs to midnight";
        EXPECT_NEAR(night[1]->frame.top(), 0, 0.5) << "its second day's block starts at midnight";
        EXPECT_TRUE(blocks[titles[3]].empty()) << "the all-day event is drawn on the time grid";
        int allDayColumn = -1;
        for (std::size_t i = 0; i < grid.allDay.size(); ++i)
            for (const calendar::LaneChipSpec &chip : grid.allDay[i])
                if (chip.title == titles[3])
                    allDayColumn = allDayColumn < 0 ? int(i) : 99;
        EXPECT_EQ(allDayColumn, a.dayIndex + 2) << "the all-day event is not in its one day's lane";

        // What a person sees: each block painted where its frame is, over the empty grid.
        view->gridScroller()->verticalScrollBar()->setValue(int(9 * grid.hourHeight));
        QTest::qWait(100);
        const QImage shot = canvas->grab().toImage();
        if (const QString folder = lifeValue("OSTREL_E2E_SHOTS"); !folder.isEmpty())
            view->window()->grab().save(folder + QStringLiteral("/calendar-seeded-week.png"));
        // The frames the grab painted: the canvas may have laid the week out again meanwhile (the
        // page's tasks arrive after its board), moving blocks that share their hours.
        const calendar::TimeGridSpec painted = canvas->spec();
        std::map<QString, std::vector<const calendar::GridItemSpec *>> shown;
        for (const calendar::GridItemSpec &item : painted.items)
            if (item.event)
                shown[item.title].push_back(&item);
        ASSERT_EQ(shown[titles[0]].size(), 1u);
        ASSERT_EQ(shown[titles[1]].size(), 1u);
        ASSERT_EQ(shown[titles[2]].size(), 2u);
        const QColor empty = shot.pixelColor(QPointF(54 + (a.dayIndex + 0.5) * painted.dayWidth, 3 * painted.hourHeight).toPoint());
        const auto &paintedNight = shown[titles[2]];
        for (const calendar::GridItemSpec *item : {shown[titles[0]].front(), shown[titles[1]].front(), paintedNight[0], paintedNight[1]}) {
            const QPoint inside = item->frame.center().toPoint() + QPoint(0, item == paintedNight[0] ? int(item->frame.height() / 2 - 6) : 0);
            EXPECT_NE(shot.pixelColor(inside), empty) << item->title.toStdString() << " is not painted at its frame";
        }
        std::cout << "seeded-week: drawn" << std::endl;
    } else if (step == QLatin1String("guest-review")) {
        // An event with a guest, opened from the grid and renamed: saving first lists whom the
        // change is sent to, and only the confirmation sends it.
        const std::optional<Date> day = APIDate::parse(lifeValue("OSTREL_CALENDAR_SEEDED_DAY"));
        ASSERT_TRUE(day);
        click(page, "calendar.mode.week");
        model.setAnchorDate(*day);
        calendar::TasksCalendarView *view = page->view();
        calendar::TimeGridCanvas *canvas = view->canvas();
        view->gridScroller()->verticalScrollBar()->setValue(int(12 * canvas->spec().hourHeight));
        QTest::qWait(0);
        QPoint at;
        ASSERT_TRUE(waitUntil([&] {
            canvas->rebuild();
            for (const calendar::GridItemSpec &item : canvas->spec().items)
                if (item.event && item.event->title == QStringLiteral("With a guest")) {
                    at = item.frame.center().toPoint();
                    return true;
                }
            return false;
        }, 30000)) << "the event with a guest never showed";
        QTest::mouseClick(canvas, Qt::LeftButton, {}, at);
        QAbstractButton *edit = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            edit = page->findChild<QAbstractButton *>(QStringLiteral("calendar.event.edit"));
            return edit && edit->isVisible() && edit->isEnabled();
        }, 30000)) << "the event offers no editing";
        QTest::mouseClick(edit, Qt::LeftButton);
        QLineEdit *title = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            title = nullptr;
            for (auto *editor : window->findChildren<calendar::CalendarEventEditor *>())
                if (editor->isVisible())
                    title = editor->findChild<QLineEdit *>(QStringLiteral("calendar.event.title"));
            return title && title->isVisible() && title->text() == QStringLiteral("With a guest");
        }, 30000)) << "the editor never opened on the event";
        title->setFocus();
        QTest::keyClick(title, Qt::Key_End);
        QTest::keyClicks(title, QStringLiteral(" (moved room)"));
        QWidget *editor = title->window();
        QAbstractButton *save = editor->findChild<QAbstractButton *>(QStringLiteral("calendar.event.save"));
        ASSERT_TRUE(save);
        ASSERT_TRUE(waitUntil([&] { return save->isVisible() && save->isEnabled(); }, 30000));
        QTest::mouseClick(save, Qt::LeftButton);
        QAbstractButton *confirm = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            confirm = editor->findChild<QAbstractButton *>(QStringLiteral("calendar.event.confirm-guests"));
            return confirm && confirm->isVisible() && confirm->isEnabled();
        }, 10000)) << "saving went on without the guest review";
        EXPECT_TRUE(OpHub::shared().queue().empty()) << "the change was sent before the review was confirmed";
        bool listed = false;
        for (QLabel *label : confirm->parentWidget()->findChildren<QLabel *>())
            listed = listed || (label->isVisible() && label->text() == QStringLiteral("guest@example.com"));
        EXPECT_TRUE(listed) << "the review does not list the guest";
        QTest::mouseClick(confirm, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([] { return OpHub::shared().queue().empty() && OpHub::shared().deferred().empty(); }, 30000));
        std::cout << "guest-review: confirmed" << std::endl;
    } else if (step == QLatin1String("cancel-series")) {
        // The meeting's last occurrence, opened from the grid and cancelled with all its series.
        const std::optional<Date> day = APIDate::parse(lifeValue("OSTREL_CALENDAR_SERIES_DAY"));
        ASSERT_TRUE(day);
        click(page, "calendar.mode.week");
        model.setAnchorDate(*day);
        calendar::TasksCalendarView *view = page->view();
        calendar::TimeGridCanvas *canvas = view->canvas();
        const double hour = canvas->spec().hourHeight;
        view->gridScroller()->verticalScrollBar()->setValue(int(17 * hour));
        QTest::qWait(0);
        QPoint at;
        ASSERT_TRUE(waitUntil([&] {
            canvas->rebuild();
            for (const calendar::GridItemSpec &item : canvas->spec().items)
                if (item.event && item.event->title == QStringLiteral("Weekly sync") && model.calendar().isSameDay(item.event->startDate, *day)) {
                    at = item.frame.center().toPoint();
                    return true;
                }
            return false;
        }, 30000)) << "the meeting's occurrence never showed";
        QTest::mouseClick(canvas, Qt::LeftButton, {}, at);
        QAbstractButton *cancel = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            cancel = page->findChild<QAbstractButton *>(QStringLiteral("calendar.event.cancel"));
            return cancel && cancel->isVisible() && cancel->isEnabled();
        }, 30000)) << "the event offers no cancellation";
        QTest::mouseClick(cancel, Qt::LeftButton);
        // The scope is asked in the house's dialog.
        DialogActionButton *series = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            if (auto *dialog = window->findChild<AppDialogPresentation *>(QStringLiteral("calendar.event.cancel-scope")); dialog && dialog->isVisible())
                for (DialogActionButton *button : dialog->findChildren<DialogActionButton *>())
                    if (button->title() == Strings::App::allEventsInThisSeries())
                        series = button;
            return series != nullptr;
        }, 10000)) << "no choice of the series";
        series->click();
        QAbstractButton *confirm = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            confirm = window->findChild<QAbstractButton *>(QStringLiteral("calendar.event.cancel.confirm"));
            return confirm && confirm->isVisible() && confirm->isEnabled();
        }, 30000)) << "the cancellation never offered its confirmation";
        QTest::mouseClick(confirm, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([] { return OpHub::shared().queue().empty() && OpHub::shared().deferred().empty(); }, 30000));
        // The sheet follows the write; Done closes it and the window is in front again.
        QAbstractButton *done = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (QAbstractButton *button : window->findChildren<QAbstractButton *>())
                if (button->text() == QStringLiteral("Done") && button->isVisible() && confirm->window()->isAncestorOf(button))
                    done = button;
            return done != nullptr;
        }, 30000)) << "the cancellation never said it was sent";
        QTest::mouseClick(done, Qt::LeftButton);
        // The offscreen platform has no window manager to give the main window its focus back.
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window, 10000));
        // A later read of the feature flags may take the calendar's rollout away in this long
        // life (its own test covers it); the page is brought back as at the start.
        ASSERT_TRUE(waitUntil([&] {
            window->shell()->state().applyCalendarRollout(true);
            window->shell()->state().switchSection(AppSection::calendar);
            return page->isVisible();
        }, 30000));
        // Gone from the grid once the window is read again (a refresh: the windows read before
        // the cancellation still count as fresh).
        model.requestRefresh(true);
        const bool gone = waitUntil([&] {
            for (const calendar::TaskCalendarEvent &event : model.periodEvents())
                if (event.title == QStringLiteral("Weekly sync"))
                    return false;
            return true;
        }, 30000);
        std::cout << "cancelled-series: " << (gone ? "gone" : "shown") << std::endl;
    } else if (step == QLatin1String("move-event")) {
        // Next week's occurrence of the connected calendar's meeting, dragged an hour earlier:
        // the review reads the event, becomes its editor with the new time, and saves it.
        click(page, "calendar.mode.week");
        click(page, "calendar.today");
        click(page, "calendar.next");
        calendar::TasksCalendarView *view = page->view();
        calendar::TimeGridCanvas *canvas = view->canvas();
        const double hour = canvas->spec().hourHeight;
        view->gridScroller()->verticalScrollBar()->setValue(int(17 * hour));
        QTest::qWait(0);
        const calendar::GridItemSpec *meeting = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            canvas->rebuild();
            meeting = nullptr;
            for (const calendar::GridItemSpec &item : canvas->spec().items)
                if (item.event && item.event->title == QStringLiteral("Weekly sync") && item.movable)
                    meeting = &item;
            return meeting != nullptr;
        }, 30000)) << "the meeting never showed as a movable event";
        const QPoint from = meeting->frame.center().toPoint();
        const QPoint to = from - QPoint(0, int(hour));
        QTest::mousePress(canvas, Qt::LeftButton, {}, from);
        QTest::mouseMove(canvas, from - QPoint(0, 8));
        QTest::mouseMove(canvas, to);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
        QAbstractButton *save = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            calendar::CalendarEventTimeReview *review = view->timeReview();
            save = review ? review->findChild<QAbstractButton *>(QStringLiteral("calendar.event.save")) : nullptr;
            return save && save->isVisible() && save->isEnabled();
        }, 30000)) << "the review never offered to save: "
                   << (view->timeReview() ? view->timeReview()->message().toStdString() : std::string("no review"));
        QTest::mouseClick(save, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([] { return OpHub::shared().queue().empty(); }, 30000));
        std::cout << "moved-event: saved" << std::endl;
    } else if (step == QLatin1String("offline") || step == QLatin1String("stopped")) {
        // The calendar reads fail, or no service answers at all: the page says why nothing new
        // shows.
        click(page, "calendar.mode.week");
        click(page, "calendar.today");
        model.requestRefresh(true);
        ASSERT_TRUE(waitUntil([&] { return model.statusLine().has_value(); }, 30000))
            << "loading " << model.isLoading() << " scope " << page->events()->scope().has_value() << " account "
            << AuthClient::shared().accountUserID().value_or(QStringLiteral("none")).toStdString() << " active " << model.isActive();
        std::cout << "status-line: " << model.statusLine()->toStdString() << std::endl;
        // What the earlier run read is on disk: the connected calendar's meeting shows without
        // the service.
        const bool saved = waitUntil([&] {
            for (const calendar::TaskCalendarEvent &event : model.periodEvents())
                if (event.title == QStringLiteral("Weekly sync"))
                    return true;
            return false;
        }, 10000);
        std::cout << "saved-event: " << (saved ? "shown" : "missing") << std::endl;

        // Quick open finds the saved meeting without the service's calendar reads.
        WindowState &state = window->shell()->state();
        state.switchSection(AppSection::meetings);
        QuickOpenPaletteView *palette = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (palette = window->findChild<QuickOpenPaletteView *>()) != nullptr && palette->isVisible(); }, 20000));
        QTest::mouseClick(palette->field(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return state.showQuickOpen(); }, 5000));
        QTest::keyClicks(palette->field(), QStringLiteral("weekly"));
        QStringList lines;
        const bool found = waitUntil([&] {
            lines.clear();
            for (const QuickOpenPanelSpec::Line &line : palette->spec().lines)
                lines << line.text;
            return lines.contains(QStringLiteral("Weekly sync"));
        }, 20000);
        std::cout << "quick-open: " << (found ? "found" : "missing: " + lines.join(QStringLiteral(" | ")).toStdString()) << std::endl;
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

        // Planning: the seeded task waits in the panel beside the grid. Next week lies wholly
        // ahead, so every time in it can take a session.
        ASSERT_TRUE(waitUntil([&] { return page->taskPanel() != nullptr; }, 30000));
        // The panel opens from "Plan tasks" in the header.
        if (!page->taskPanel()->isVisible())
            click(page, "calendar.drawer.toggle");
        calendar::CalendarTaskPanel *panel = page->taskPanel();
        ASSERT_TRUE(panel->isVisible());
        ASSERT_NE(page->planner(), nullptr);
        auto *rows = panel->findChild<QListWidget *>(QStringLiteral("calendar.tasks.rows"));
        ASSERT_NE(rows, nullptr);
        ASSERT_TRUE(waitUntil([&] { return panel->visibleTaskIDs().contains(seeded); }, 30000)) << "the panel never listed the task";
        click(page, "calendar.next");
        const GregorianCalendar cal = model.calendar();
        const Date target = *cal.addingDays(cal.startOfDay(now), 7);
        int column = -1;
        for (std::size_t i = 0; i < model.currentPeriod().days.size(); ++i)
            if (cal.isSameDay(model.currentPeriod().days[i], target))
                column = int(i);
        ASSERT_GE(column, 0);
        const auto at = [&](int hour) { return *cal.dateOnDay(target, hour, 0, 0); };

        // The task's row, pressed and dragged with the mouse onto a point of another widget.
        const auto dragRow = [&](QWidget *onto, QPoint point) {
            QListWidgetItem *row = nullptr;
            for (int i = 0; i < rows->count(); ++i)
                if (rows->item(i)->data(Qt::UserRole).toString() == seeded)
                    row = rows->item(i);
            ASSERT_NE(row, nullptr);
            ASSERT_NO_FATAL_FAILURE(drag(rows->viewport(), rows->visualItemRect(row).center(), onto, point));
        };
        // The page's placement bar and its notices (the Tasks section's).
        const auto placementBar = [&]() -> calendar::CalendarPlacementBar * {
            for (calendar::CalendarPlacementBar *bar : window->findChildren<calendar::CalendarPlacementBar *>())
                if (bar->isVisible())
                    return bar;
            return nullptr;
        };
        const auto placement = [&]() -> std::optional<calendar::CalendarPlacementDraft> {
            for (TaskCalendarPage *host : window->findChildren<TaskCalendarPage *>())
                if (host->calendarPlanning())
                    return host->calendarPlanning()->commands().placement();
            return std::nullopt;
        };
        const auto noticeIs = [&](const QString &text) {
            return waitUntil([&] {
                return test::taskNoticeText(window) == text;
            }, 10000);
        };
        const auto undoNotice = [&] {
            QAbstractButton *undo = test::taskNoticeButton(window);
            ASSERT_TRUE(undo && undo->isVisible()) << "the notice offers no Undo";
            ASSERT_NO_FATAL_FAILURE(clickAt(undo, undo->rect().center()));
        };
        // A placement that collides shows why and is submitted only once that is accepted.
        const auto submitPlacement = [&](bool conflicting) {
            calendar::CalendarPlacementBar *bar = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (bar = placementBar()) != nullptr; }, 5000)) << "no placement bar";
            auto *accept = bar->findChild<QCheckBox *>(QStringLiteral("calendar.placement.accept"));
            auto *submit = bar->findChild<QAbstractButton *>(QStringLiteral("calendar.placement.submit"));
            ASSERT_TRUE(accept && submit);
            ASSERT_TRUE(waitUntil([&] { return accept->isVisible() || submit->isEnabled(); }, 20000)) << "the bar never settled";
            EXPECT_EQ(accept->isVisible(), conflicting) << "the bar asks only about a collision: the calendars were read through" << [&] {
                std::string said;
                for (QLabel *label : bar->findChildren<QLabel *>())
                    if (label->isVisible())
                        said += " | " + label->text().toStdString();
                return said;
            }();
            if (conflicting) {
                ASSERT_TRUE(waitUntil([&] {
                    for (QLabel *label : bar->findChildren<QLabel *>())
                        if (label->isVisible() && label->text().contains(QStringLiteral("Weekly sync")))
                            return accept->isVisible();
                    return false;
                }, 20000)) << "the collision with the meeting is not shown";
            }
            if (accept->isVisible()) {
                EXPECT_FALSE(submit->isEnabled()) << "what the bar asks about is submitted only once accepted";
                QStyleOptionButton box;
                box.initFrom(accept);
                ASSERT_NO_FATAL_FAILURE(clickAt(accept, accept->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &box, accept).center()));
                ASSERT_TRUE(waitUntil([&] { return accept->isChecked(); }, 5000));
                EXPECT_TRUE(accept->isChecked());
            }
            ASSERT_TRUE(waitUntil([&] { return submit->isEnabled(); }, 20000))
                << "the placement could never be submitted; can schedule " << (model.planning() && model.planning()->canSchedule())
                << [&] {
                       std::string said;
                       for (TaskCalendarPage *host : window->findChildren<TaskCalendarPage *>())
                           if (host->calendarPlanning()) {
                               const auto &a = host->calendarPlanning()->placementAvailability().availability();
                               said = ", loading " + std::to_string(a.loading()) + ", request " + std::to_string(a.request().has_value())
                                      + ", complete " + std::to_string(a.snapshot().complete) + ", events "
                                      + std::to_string(a.snapshot().events.size()) + ", accept shown " + std::to_string(accept->isVisible());
                               if (a.request())
                                   said += ", revision " + a.request()->revision.toStdString();
                           }
                       for (QLabel *label : bar->findChildren<QLabel *>())
                           if (label->isVisible())
                               said += " | " + label->text().toStdString();
                       return said;
                   }();
            ASSERT_NO_FATAL_FAILURE(clickAt(submit, submit->rect().center()));
            ASSERT_TRUE(waitUntil([&] { return placementBar() == nullptr; }, 5000)) << "the bar stayed open";
            ASSERT_TRUE(waitUntil([] { return OpHub::shared().queue().empty(); }, 30000));
        };
        calendar::TimeGridCanvas *canvas = view->canvas();
        const auto sessionItem = [&](Date start) -> const calendar::GridItemSpec * {
            const calendar::GridItemSpec *found = nullptr;
            // None found within the wait is the caller's failure.
            (void)waitUntil([&] {
                canvas->rebuild();
                found = nullptr;
                for (const calendar::GridItemSpec &item : canvas->spec().items)
                    if (item.session && item.session->taskID == seeded && item.session->startsAt == start && item.movable
                        && item.session->state.rawValue() == QLatin1String("planned"))
                        found = &item;
                return found != nullptr;
            }, 30000);
            return found;
        };

        // Dropped on next week's day at 10:00 of the grid: planned there at once, with its notice.
        const double hour = canvas->spec().hourHeight;
        view->gridScroller()->verticalScrollBar()->setValue(int(8 * hour));
        QTest::qWait(0);
        const double dw = canvas->spec().dayWidth;
        dragRow(canvas, QPoint(int(54 + column * dw + dw / 2), int(10 * hour + 2)));
        EXPECT_TRUE(noticeIs(Strings::App::taskScheduled())) << "no notice of the new session";
        EXPECT_EQ(placementBar(), nullptr) << "nothing collided: no bar";
        ASSERT_TRUE(waitUntil([] { return OpHub::shared().queue().empty(); }, 30000));

        // The session's block, dragged an hour earlier.
        const calendar::GridItemSpec *block = sessionItem(at(10));
        if (!block) {
            for (const calendar::GridItemSpec &item : canvas->spec().items)
                if (item.session)
                    std::cout << "session item " << item.session->id.toStdString() << " at " << item.session->startsAt.unixSeconds()
                              << " movable " << item.movable << " state " << item.session->state.rawValue().toStdString() << std::endl;
            std::cout << "wanted " << at(10).unixSeconds() << " planning sessions " << model.planning()->sessions().size() << std::endl;
        }
        ASSERT_NE(block, nullptr) << "the planned session never showed as a movable block";
        const QPoint from = block->frame.center().toPoint();
        ASSERT_NO_FATAL_FAILURE(drag(canvas, from, canvas, from - QPoint(0, int(hour))));
        EXPECT_TRUE(noticeIs(Strings::App::timeUpdated())) << "the move was not confirmed";
        ASSERT_TRUE(waitUntil([] { return OpHub::shared().queue().empty(); }, 30000));
        block = sessionItem(at(9));
        ASSERT_NE(block, nullptr) << "the moved session never showed at 09:00";
        const Date firstEnd = block->session->endsAt;

        // Dropped on the same day of the month: the bar offers to move the session to the first
        // free time from 09:00, where it now ends.
        click(page, "calendar.mode.month");
        const calendar::MonthCellSpec *cell = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            cell = nullptr;
            for (const calendar::MonthCellSpec &c : view->monthGrid()->spec().cells)
                if (c.day == target && !c.frame.isEmpty())
                    cell = &c;
            return cell != nullptr && view->monthGrid()->isVisible();
        }, 10000)) << "the month never showed the day";
        // The day may lie below the part of the month in sight: scrolled to first, as a person would.
        const QPoint dayAt = cell->frame.center().toPoint();
        for (QWidget *w = view->monthGrid(); w; w = w->parentWidget())
            if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
                const QPoint inContent = view->monthGrid()->mapTo(scroll->widget(), dayAt);
                scroll->ensureVisible(inContent.x(), inContent.y(), 0, int(cell->frame.height() / 2));
                break;
            }
        QTest::qWait(100);
        dragRow(view->monthGrid(), dayAt);
        ASSERT_TRUE(placement()) << "the month day took no drop; mode " << calendar::CalendarNavigationState::shared().rawMode().toStdString()
                                 << ", notice " << [&] {
                                        const QString text = test::taskNoticeText(window);
                                        return text.isEmpty() ? std::string("none") : text.toStdString();
                                    }();
        EXPECT_EQ(placement()->start, firstEnd);
        EXPECT_TRUE(placement()->sessionEdit) << "a task with a planned session moves it";
        ASSERT_NO_FATAL_FAILURE(submitPlacement(false));
        EXPECT_TRUE(noticeIs(Strings::App::timeUpdated()));

        // Dropped on the grid over the day's meeting at 20:00: the collision is shown and accepted.
        click(page, "calendar.mode.week");
        ASSERT_NE(sessionItem(firstEnd), nullptr) << "the session never showed where the month put it";
        view->gridScroller()->verticalScrollBar()->setValue(int(17 * hour));
        QTest::qWait(0);
        dragRow(canvas, QPoint(int(54 + column * dw + dw / 2), int(20 * hour + 2)));
        ASSERT_TRUE(placement()) << "the grid took no drop, or nothing collided";
        ASSERT_NO_FATAL_FAILURE(submitPlacement(true));
        ASSERT_NE(sessionItem(at(20)), nullptr) << "the accepted time never showed";

        // The session removed from the calendar through its accessible action, then put back from
        // the notice.
        QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(canvas);
        ASSERT_NE(grid, nullptr);
        // The grid's children are its slots and items in time order: the session is the child that
        // stands where the session is drawn.
        const calendar::GridItemSpec *evening = sessionItem(at(20));
        ASSERT_NE(evening, nullptr);
        const QRect drawn(canvas->mapToGlobal(evening->frame.toAlignedRect().topLeft()), evening->frame.toAlignedRect().size());
        bool removed = false;
        for (int i = 0; i < grid->childCount() && !removed; ++i) {
            QAccessibleInterface *child = grid->child(i);
            QAccessibleActionInterface *actions = child ? child->actionInterface() : nullptr;
            if (!actions || !drawn.contains(child->rect().center()))
                continue;
            if (actions->actionNames().contains(QStringLiteral("Remove from calendar"))) {
                actions->doAction(QStringLiteral("Remove from calendar"));
                removed = true;
            }
        }
        ASSERT_TRUE(removed) << "the session offers no removal";
        ASSERT_TRUE(noticeIs(Strings::App::timeRemovedFromCalendar()));
        ASSERT_NO_FATAL_FAILURE(undoNotice());
        EXPECT_TRUE(noticeIs(Strings::App::timeRestored()));
        ASSERT_TRUE(waitUntil([] { return OpHub::shared().queue().empty(); }, 30000));
        // The day's review: the task continues tomorrow, then that is undone from the notice.
        page->reviewDay(target);
        DetailCommandMenu *menu = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            menu = nullptr;
            for (DetailCommandMenu *candidate : page->dayReview()->findChildren<DetailCommandMenu *>())
                if (candidate->isVisible() && candidate->isEnabled() && candidate->accessibleName().contains(QStringLiteral("Seeded task")))
                    menu = candidate;
            return menu != nullptr;
        }, 20000)) << "the review lists no task to review";
        QTest::mouseClick(menu, Qt::LeftButton);
        ASSERT_TRUE(menu->openMenu());
        QAction *later = nullptr;
        for (QAction *action : menu->openMenu()->actions())
            if (action->text() == QStringLiteral("Continue tomorrow"))
                later = action;
        ASSERT_NE(later, nullptr);
        later->trigger();
        if (QMenu *open = menu->openMenu())
            open->close();
        // The menu's command runs once the menu has closed; the page's notice tells it, with Undo.
        EXPECT_TRUE(noticeIs(QStringLiteral("Task planned for tomorrow")))
            << page->dayReviewModel()->error().value_or(QStringLiteral("no error")).toStdString();
        ASSERT_NO_FATAL_FAILURE(undoNotice());
        ASSERT_TRUE(waitUntil([] { return OpHub::shared().queue().empty(); }, 30000));
        EXPECT_FALSE(page->dayReviewModel()->error()) << page->dayReviewModel()->error()->toStdString();
        ASSERT_TRUE(waitUntil([] { return OpHub::shared().queue().empty(); }, 30000));
        std::cout << "planned-day: " << QString::number(target.unixSeconds(), 'f', 0).toStdString() << std::endl;
        std::cout << "input: " << (onXServer() ? "x-server" : "offscreen") << std::endl;
    }
    life.quit();
}

// ---- the parent ----

QString wire(const QDateTime &time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

TEST(CalendarEndToEnd, PlannedSessionsReachTheServiceAndFailingReadsAreSaid)
{
    // The lives plan "next week" from their own day: at noon, the day cannot turn between here
    // and there. The stand-in runs on the same clock.
    const TestClock clock(TestClock::midday());
    TempFolder home{false};
    makeLifeHome(home);
    auto service = std::make_unique<StandInService>(home.file(QStringLiteral("service")));
    ASSERT_TRUE(service->isRunning());
    const StandInAccount account = StandInAccount::signUp(*service, QStringLiteral("calendar@example.com"), QStringLiteral("calendar password 1"));
    ASSERT_FALSE(account.accessToken.isEmpty());
    service->request("PUT", QStringLiteral("/__test__/analytics/flags/ostrel-calendar-app"), R"({"enabled":true})");
    const QString base = service->baseUrl().toString();
    const auto api = [&](const QString &path) { return QUrl(base + path); };

    // A task due in two weeks at 10:00 (UTC, the child's zone): next week's sessions keep to it.
    const QDate today = Date::now().toQDateTime().date();
    const QDateTime ten(today.addDays(14), QTime(10, 0), Qt::UTC);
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

    // A weekly meeting on a connected calendar at 20:00, this week and the next two, far from
    // the hours the sessions are planned at.
    const QJsonObject series{{"owner", account.userID}, {"title", "Weekly sync"},
                             {"first_start", wire(QDateTime(today, QTime(20, 0), Qt::UTC))}, {"count", 3}, {"every_days", 7},
                             {"source_name", "Work"}};
    const ControlReply recurring = service->request("POST", QStringLiteral("/__test__/calendar/recurring"), QJsonDocument(series).toJson(QJsonDocument::Compact));
    ASSERT_EQ(recurring.status, 200);
    const qint64 workSource = QJsonDocument::fromJson(recurring.body).object().value(QStringLiteral("source_id")).toInteger();
    ASSERT_GT(workSource, 0);

    QString eventStart;
    // Seeded on a connected calendar three weeks ahead, clear of the meeting and the sessions.
    // A Monday, so that its next two days lie in its week whether weeks start on Sunday or Monday.
    const QDate seededDay = today.addDays(21 - (today.dayOfWeek() - 1));
    const auto seed = [&](const char *title, const QJsonObject &times) {
        QJsonObject fields{{"title", title}, {"location", ""}, {"description", ""}, {"availability", "busy"}, {"visibility", "default"},
                           {"conference", "keep"}, {"time_zone", "UTC"}, {"guests", QJsonArray()}, {"is_all_day", false}};
        for (auto it = times.begin(); it != times.end(); ++it)
            fields.insert(it.key(), it.value());
        const QJsonObject write = callService("POST", api(QStringLiteral("/api/calendar/event-writes")), account.accessToken,
                                              {{"operation_id", QUuid::createUuid().toString(QUuid::WithoutBraces)}, {"action", "create"},
                                               {"source_id", workSource}, {"fields", fields}}).toObject();
        EXPECT_EQ(write.value(QStringLiteral("state")).toString(), QStringLiteral("synced")) << title;
    };
    const auto at = [&](int days, int hour, int minute = 0) { return wire(QDateTime(seededDay.addDays(days), QTime(hour, minute), Qt::UTC)); };
    seed("Overlap A", {{"starts_at", at(0, 10)}, {"ends_at", at(0, 11)}});
    seed("Overlap B", {{"starts_at", at(0, 10, 30)}, {"ends_at", at(0, 11, 30)}});
    seed("Past midnight", {{"starts_at", at(0, 20)}, {"ends_at", at(1, 10)}});
    seed("With a guest", {{"starts_at", at(0, 14)}, {"ends_at", at(0, 15)}, {"guests", QJsonArray{"guest@example.com"}}});
    seed("All day", {{"starts_at", at(2, 0)}, {"ends_at", at(3, 0)}, {"is_all_day", true},
                     {"start_date", seededDay.addDays(2).toString(Qt::ISODate)}, {"end_date", seededDay.addDays(3).toString(Qt::ISODate)}});

    // The planning is done in the real window through a private X server where there is one.
    std::optional<XvfbDisplay> display;
    if (XvfbDisplay::available() && !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        display.emplace();
    const auto life = [&](const QString &step) {
        QProcessEnvironment env = lifeEnvironment(home, base);
        env.insert(QStringLiteral("OSTREL_CALENDAR_EVENT_START"), eventStart);
        env.insert(QStringLiteral("OSTREL_CALENDAR_SEEDED_DAY"), wire(QDateTime(seededDay, QTime(0, 0), Qt::UTC)));
        env.insert(QStringLiteral("OSTREL_CALENDAR_SERIES_DAY"), wire(QDateTime(today.addDays(14), QTime(0, 0), Qt::UTC)));
        if (qEnvironmentVariableIsSet("OSTREL_E2E_SHOTS"))
            env.insert(QStringLiteral("OSTREL_E2E_SHOTS"), qEnvironmentVariable("OSTREL_E2E_SHOTS"));
        if (step == QLatin1String("plan") && display && display->isRunning()) {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            env.insert(QStringLiteral("DISPLAY"), display->name());
        }
        env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
        env.insert(QStringLiteral("OSTREL_INFO_OSTREL_FEATURE_FLAGS_HOST"), base);
        env.insert(QStringLiteral("OSTREL_INFO_OSTREL_FEATURE_FLAGS_PROJECT_TOKEN"), QStringLiteral("otk_calendar"));
        env.insert(QStringLiteral("OSTREL_CALENDAR_LIFE"), step);
        env.insert(QStringLiteral("OSTREL_CALENDAR_EMAIL"), account.email);
        env.insert(QStringLiteral("OSTREL_CALENDAR_PASSWORD"), account.password);
        env.insert(QStringLiteral("OSTREL_CALENDAR_TASK"), seeded);
        return runLife(env, QStringLiteral("CalendarLife.Run"), step);
    };

    const QString planned = life(QStringLiteral("plan"));
    if (display && display->isRunning()) {
        EXPECT_TRUE(planned.contains(QStringLiteral("input: x-server"))) << "the planning did not go through the X server";
    }
    // Next week's day the child planned on, in the zone both run in (UTC).
    const QDateTime day = QDateTime(today.addDays(7), QTime(0, 0), Qt::UTC);
    EXPECT_TRUE(planned.contains(QStringLiteral("planned-day: ") + QString::number(day.toSecsSinceEpoch()))) << planned.toStdString();
    QUrl range = api(QStringLiteral("/api/work-sessions"));
    range.setQuery(QStringLiteral("start=%1&end=%2&include_cancelled=true").arg(wire(day), wire(day.addDays(1))));
    std::vector<QJsonObject> sessions;
    for (const QJsonValue &value : callService("GET", range, account.accessToken).toArray())
        if (value.toObject().value(QStringLiteral("task_id")).toVariant().toString() == seeded)
            sessions.push_back(value.toObject());
    std::sort(sessions.begin(), sessions.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return QDateTime::fromString(a.value(QStringLiteral("starts_at")).toString(), Qt::ISODateWithMs)
               < QDateTime::fromString(b.value(QStringLiteral("starts_at")).toString(), Qt::ISODateWithMs);
    });
    ASSERT_EQ(sessions.size(), 1u) << "placing the task again moves its one session; it never adds another";
    const auto instantOf = [](const QJsonObject &session, const char *key) {
        return QDateTime::fromString(session.value(QLatin1String(key)).toString(), Qt::ISODateWithMs);
    };
    // Dropped at 10:00, dragged to 09:00, moved by the month to 09:30, dropped over the meeting at
    // 20:00 and accepted there, removed and put back; the day's plan moved to tomorrow and back.
    EXPECT_EQ(instantOf(sessions[0], "starts_at"), day.addSecs(20 * 3600));
    EXPECT_EQ(instantOf(sessions[0], "ends_at"), day.addSecs(20 * 3600 + 1800));
    EXPECT_EQ(sessions[0].value(QStringLiteral("state")).toString(), QStringLiteral("planned"));
    EXPECT_GE(sessions[0].value(QStringLiteral("version")).toInteger(), 5) << "the moves, the removal and its undo never reached the service";

    // The meeting's next occurrence, dragged an hour earlier on the grid and saved from its review.
    const QString moved = life(QStringLiteral("move-event"));
    EXPECT_TRUE(moved.contains(QStringLiteral("moved-event: saved"))) << moved.toStdString();
    QUrl week = api(QStringLiteral("/api/calendar/browse"));
    week.setQuery(QStringLiteral("start=%1&end=%2").arg(wire(day), wire(day.addDays(7))));
    QStringList starts;
    for (const QJsonValue &item : callService("GET", week, account.accessToken).toObject().value(QStringLiteral("items")).toArray())
        if (item.toObject().value(QStringLiteral("title")).toString() == QStringLiteral("Weekly sync"))
            starts << QDateTime::fromString(item.toObject().value(QStringLiteral("starts_at")).toString(), Qt::ISODateWithMs).toString(Qt::ISODate);
    EXPECT_EQ(starts, QStringList{QDateTime(today.addDays(7), QTime(19, 0), Qt::UTC).toString(Qt::ISODate)})
        << "the moved meeting's new time never reached the service";

    const QString seededWeek = life(QStringLiteral("seeded"));
    EXPECT_TRUE(seededWeek.contains(QStringLiteral("seeded-week: drawn"))) << seededWeek.toStdString();
    const QString reviewed = life(QStringLiteral("guest-review"));
    EXPECT_TRUE(reviewed.contains(QStringLiteral("guest-review: confirmed"))) << reviewed.toStdString();
    {
        QUrl monday = api(QStringLiteral("/api/calendar/browse"));
        monday.setQuery(QStringLiteral("start=%1&end=%2").arg(at(0, 0), at(1, 0)));
        QStringList guests;
        bool renamed = false;
        for (const QJsonValue &item : callService("GET", monday, account.accessToken).toObject().value(QStringLiteral("items")).toArray())
            if (item.toObject().value(QStringLiteral("title")).toString() == QStringLiteral("With a guest (moved room)")) {
                renamed = true;
                for (const QJsonValue &guest : item.toObject().value(QStringLiteral("guests")).toArray())
                    guests << guest.toString();
            }
        EXPECT_TRUE(renamed) << "the reviewed change never reached the service";
        EXPECT_EQ(guests, QStringList{QStringLiteral("guest@example.com")});
    }

    // An event created while the service drops every calendar write waits in the pending
    // changes; once writes go through again it reaches the service.
    service->injectFault("POST", QStringLiteral("/api/calendar/event-writes*"), QJsonObject{{"drop", true}}, 10000);
    const QString offline = life(QStringLiteral("create-offline"));
    EXPECT_TRUE(offline.contains(QStringLiteral("pending-row: "))) << offline.toStdString();
    const QRegularExpressionMatch startLine = QRegularExpression(QStringLiteral("offline-start: (\\S+)")).match(offline);
    ASSERT_TRUE(startLine.hasMatch()) << offline.toStdString();
    const QDateTime offsiteStart = QDateTime::fromString(startLine.captured(1), Qt::ISODateWithMs);
    ASSERT_TRUE(offsiteStart.isValid()) << startLine.captured(1).toStdString();
    service->clearFaults();
    eventStart = startLine.captured(1);
    const QString back = life(QStringLiteral("after-offline"));
    EXPECT_TRUE(back.contains(QStringLiteral("synced-event: shown"))) << back.toStdString();
    EXPECT_TRUE(back.contains(QStringLiteral("pending-after: none"))) << back.toStdString();
    QUrl around = api(QStringLiteral("/api/calendar/browse"));
    around.setQuery(QStringLiteral("start=%1&end=%2").arg(wire(offsiteStart.addDays(-1)), wire(offsiteStart.addDays(1))));
    int offsite = 0;
    for (const QJsonValue &item : callService("GET", around, account.accessToken).toObject().value(QStringLiteral("items")).toArray())
        if (item.toObject().value(QStringLiteral("title")).toString() == QStringLiteral("Offsite")) {
            ++offsite;
            EXPECT_EQ(QDateTime::fromString(item.toObject().value(QStringLiteral("starts_at")).toString(), Qt::ISODateWithMs), offsiteStart);
        }
    EXPECT_EQ(offsite, 1) << "the event created offline is not on the service once";

    // The service's calendar reads fail from now on (the account itself still answers).
    service->injectFault("GET", QStringLiteral("/api/calendar*"), QJsonObject{{"status", 503}}, 10000);
    const QString said = life(QStringLiteral("offline"));
    EXPECT_TRUE(said.contains(QStringLiteral("status-line: Showing saved data. Updates are unavailable."))
                || said.contains(QStringLiteral("status-line: Couldn\u2019t refresh connected calendars.")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("saved-event: shown"))) << "the saved window's meeting did not show after the restart";
    EXPECT_TRUE(said.contains(QStringLiteral("quick-open: found"))) << said.toStdString();

    // No service at all: its process stopped, the program started again finds the meeting in
    // what it saved, on the grid and in quick open.
    service->stop();
    ASSERT_FALSE(service->isRunning());
    const QString alone = life(QStringLiteral("stopped"));
    EXPECT_TRUE(alone.contains(QStringLiteral("status-line: "))) << alone.toStdString();
    EXPECT_TRUE(alone.contains(QStringLiteral("saved-event: shown"))) << alone.toStdString();
    EXPECT_TRUE(alone.contains(QStringLiteral("quick-open: found"))) << alone.toStdString();
    // The same folder keeps its address, which the program's saved session names.
    service.reset();
    service = std::make_unique<StandInService>(home.file(QStringLiteral("service")));
    ASSERT_TRUE(service->isRunning());
    ASSERT_EQ(service->baseUrl().toString(), base);

    // The service answers again: the meeting's series cancelled from its last occurrence leaves
    // none of its occurrences on the service.
    service->clearFaults();
    const QString cancelled = life(QStringLiteral("cancel-series"));
    EXPECT_TRUE(cancelled.contains(QStringLiteral("cancelled-series: gone"))) << cancelled.toStdString();
    QUrl weeks = api(QStringLiteral("/api/calendar/browse"));
    weeks.setQuery(QStringLiteral("start=%1&end=%2").arg(wire(QDateTime(today, QTime(0, 0), Qt::UTC)), wire(QDateTime(today.addDays(15), QTime(0, 0), Qt::UTC))));
    QStringList left;
    for (const QJsonValue &item : callService("GET", weeks, account.accessToken).toObject().value(QStringLiteral("items")).toArray())
        if (item.toObject().value(QStringLiteral("title")).toString() == QStringLiteral("Weekly sync"))
            left << item.toObject().value(QStringLiteral("starts_at")).toString();
    EXPECT_TRUE(left.isEmpty()) << "occurrences left: " << left.join(QStringLiteral(", ")).toStdString();
}

} // namespace
} // namespace ostrel::test
