// The window's Calendar section page: the Calendar page of tasks around the board, made without a
// tasks page (none is built, none sits inside it), its requests going to the window's requests.

#include "Ostrel/Window/WindowRequests.h"
#include "Ostrel/Calendar/CalendarSectionPage.h"
#include "Ostrel/CalendarBoard/Board/CalendarPage.h"
#include "Ostrel/Calendar/TaskCalendarDrawer.h"
#include "Ostrel/Calendar/TaskCalendarPage.h"
#include "Ostrel/CalendarBoard/Tasks/TaskDetailPane.h"
#include "Ostrel/Tasks/TasksPage.h"
#include "OstrelKit/Calendar/TaskCalendarEvent.h"
#include "OstrelKit/Calendar/ServiceCalendarEventStore.h"
#include "OstrelKit/Calendar/CalendarRangeReader.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "Ostrel/CalendarBoard/DayReview/CalendarDayReviewModel.h"

#include "Ostrel/CalendarBoard/Board/CalendarPageState.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarModel.h"
#include "Ostrel/CalendarBoard/Board/CalendarTaskPanel.h"
#include "Ostrel/Shell/ShellCommand.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Strings/Strings.h"
#include "Ostrel/CalendarBoard/Tasks/TaskCommandModel.h"

#include <QtCore/QCoreApplication>

#include <QtGui/QAccessible>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

#include <QtTest/QTest>
#include "tests/support/TaskNotice.h"

#include <gtest/gtest.h>

#include <memory>

namespace ostrel::test {
namespace {

TEST(CalendarSectionPage, IsTheCalendarPageOfTasksAndBuildsNoTasksPage)
{
    app::WindowRequests requests;
    std::unique_ptr<QWidget> page(app::makeCalendarSectionPage(nullptr, &requests, nullptr, {}));
    ASSERT_TRUE(page);
    auto *calendarPage = qobject_cast<TaskCalendarPage *>(page.get());
    ASSERT_TRUE(calendarPage);
    EXPECT_EQ(page->objectName(), QStringLiteral("calendar.tasks-page"));
    ASSERT_TRUE(calendarPage->calendarBoard());
    EXPECT_EQ(calendarPage->calendarBoard()->parentWidget(), page.get());
    EXPECT_FALSE(page->inherits("ostrel::TasksPage"));
    EXPECT_TRUE(page->findChildren<TasksPage *>().isEmpty());
    page->resize(1400, 800);
    page->show();
    QTest::qWait(50);
    EXPECT_TRUE(page->findChildren<TasksPage *>().isEmpty());
    // Its tasks are read for the calendar.
    EXPECT_EQ(calendarPage->model().selection()->kind, TaskViewSelection::Kind::calendar);
}

// The page's links reach the window's Calendar hooks: a drawer task's meeting and note, a tag of
// its detail (with the task chosen on the page), an event's "Open in Meetings".
TEST(CalendarSectionPage, ItsLinksGoToTheWindowsCalendarHooks)
{
    app::WindowRequests requests;
    QStringList opened;
    std::optional<QString> tagTask;
    std::optional<UpcomingEvent> scheduled;
    app::CalendarSectionLinks links;
    links.openMeeting = [&](const QString &id) { opened << QStringLiteral("meeting:") + id; };
    links.openNote = [&](const QString &id) { opened << QStringLiteral("note:") + id; };
    links.openTaskTag = [&](const QString &tag, std::optional<QString> taskID) {
        opened << QStringLiteral("tag:") + tag;
        tagTask = taskID;
    };
    links.openScheduledMeeting = [&](const UpcomingEvent &event) { scheduled = event; };
    std::unique_ptr<QWidget> page(app::makeCalendarSectionPage(nullptr, &requests, nullptr, std::move(links)));
    auto *calendarPage = qobject_cast<TaskCalendarPage *>(page.get());
    ASSERT_TRUE(calendarPage && calendarPage->calendarDrawer());
    page->resize(1400, 800);
    page->show();

    TaskDetailPane *detail = calendarPage->calendarDrawer()->detail();
    Q_EMIT detail->openMeetingRequested(QStringLiteral("M1"));
    Q_EMIT detail->openNoteRequested(QStringLiteral("N1"));
    calendarPage->model().setSelectedTaskID(QStringLiteral("T1"));
    calendarPage->model().panel().showTag(QStringLiteral("ops"));
    EXPECT_EQ(opened, (QStringList{QStringLiteral("meeting:M1"), QStringLiteral("note:N1"), QStringLiteral("tag:ops")}));
    EXPECT_EQ(tagTask, QStringLiteral("T1"));
    EXPECT_EQ(calendarPage->model().selection()->kind, TaskViewSelection::Kind::calendar) << "the page stays on the calendar";

    // An event without a resolved meeting offers no way into the meetings section.
    calendar::TaskCalendarEvent event;
    event.id = QStringLiteral("ev1");
    event.title = QStringLiteral("Planning");
    event.startDate = Date::now();
    event.endDate = event.startDate.addingSeconds(1800);
    calendarPage->calendarBoard()->openEvent(event);
    EXPECT_FALSE(page->findChild<QAbstractButton *>(QStringLiteral("ostrel.calendar.open-meetings")));
    const QUuid occurrence = QUuid::createUuid();
    event.meetingIdentity = CalendarMeetingIdentity{occurrence, std::nullopt, CalendarMeetingIdentity::Resolution::resolved};
    calendarPage->calendarBoard()->openEvent(event);
    QTest::qWait(0);
    auto *open = page->findChild<QAbstractButton *>(QStringLiteral("ostrel.calendar.open-meetings"));
    ASSERT_TRUE(open);
    open->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return scheduled.has_value(); }));
    EXPECT_EQ(scheduled->occurrenceID, occurrence);
    EXPECT_EQ(scheduled->title, QStringLiteral("Planning"));
}

// The menu's Find on the Calendar page with its task drawer: the drawer leaves a task's detail
// and the task list's search takes the keys, on the next turn. Without the drawer, or while the
// page is not shown, Find leaves the focus alone; other commands never move it.
TEST(CalendarSectionPage, FindFocusesTheTaskDrawersSearch)
{
    app::WindowRequests requests;
    std::unique_ptr<QWidget> page(app::makeCalendarSectionPage(nullptr, &requests, nullptr, {}));
    auto *calendarPage = qobject_cast<TaskCalendarPage *>(page.get());
    ASSERT_TRUE(calendarPage && calendarPage->calendarBoard()->taskPanel());
    auto *other = new QLineEdit(page.get());
    page->resize(1400, 800);
    page->show();
    QApplication::setActiveWindow(page.get());
    CalendarPageState *state = calendarPage->calendarState();
    state->setPanelPreferred(true);
    QTest::qWait(0);
    auto *search = calendarPage->calendarBoard()->taskPanel()->findChild<QLineEdit *>(QStringLiteral("calendar.tasks.search"));
    ASSERT_TRUE(search);
    const auto post = [](ShellCommand::Kind kind) {
        NotificationCenter::defaultCenter().post(QString::fromLatin1(kShellCommandNotification), nullptr,
                                                 {{QStringLiteral("command"), QVariant::fromValue(ShellCommand::of(kind))}});
        QTest::qWait(0);
        QCoreApplication::processEvents();
    };

    other->setFocus();
    post(ShellCommand::Kind::toggleSidebar);
    EXPECT_TRUE(other->hasFocus());

    state->setDetailPresented(true);
    post(ShellCommand::Kind::findInApp);
    EXPECT_TRUE(search->hasFocus());
    EXPECT_FALSE(state->detailPresented());

    other->setFocus();
    state->setPanelPreferred(false);
    post(ShellCommand::Kind::findInApp);
    EXPECT_TRUE(other->hasFocus());

    state->setPanelPreferred(true);
    page->hide();
    post(ShellCommand::Kind::findInApp);
    page->show();
    QTest::qWait(0);
    EXPECT_FALSE(search->hasFocus());
}

// Escape closing the task panel while the keyboard is in it leaves the keyboard on "Plan tasks",
// which opens it again, not on the next control of the window.
TEST(CalendarSectionPage, EscapeClosingThePanelLeavesTheKeyboardOnPlanTasks)
{
    app::WindowRequests requests;
    std::unique_ptr<QWidget> page(app::makeCalendarSectionPage(nullptr, &requests, nullptr, {}));
    auto *calendarPage = qobject_cast<TaskCalendarPage *>(page.get());
    ASSERT_TRUE(calendarPage && calendarPage->calendarBoard()->taskPanel());
    page->resize(1400, 800);
    page->show();
    QApplication::setActiveWindow(page.get());
    CalendarPageState *state = calendarPage->calendarState();
    state->setPanelPreferred(true);
    QTest::qWait(0);
    auto *search = calendarPage->calendarBoard()->taskPanel()->findChild<QLineEdit *>(QStringLiteral("calendar.tasks.search"));
    ASSERT_TRUE(search && search->isVisible());
    search->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(search->hasFocus());

    calendarPage->handleCalendarEscape();
    QTest::qWait(0);
    EXPECT_FALSE(state->panelPreferred());
    EXPECT_FALSE(search->isVisible());
    QWidget *focused = QApplication::focusWidget();
    EXPECT_EQ(focused ? focused->objectName() : QString(), QStringLiteral("calendar.drawer.toggle"));
    // The button that shows the calendars' sidebar says its name once: its tip is that name.
    auto *sidebar = page->findChild<QAbstractButton *>(QStringLiteral("calendar.sidebar.show"));
    ASSERT_TRUE(sidebar);
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(sidebar);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Calendars"));
    EXPECT_TRUE(read->text(QAccessible::Description).isEmpty());
    EXPECT_EQ(read->role(), QAccessible::Button);
}

// The menu's New over the calendar opens the event composer, not while the program is in the
// background or the page behind another section.
TEST(CalendarSectionPage, TheMenusNewOpensTheEventComposer)
{
    app::WindowRequests requests;
    std::unique_ptr<QWidget> page(app::makeCalendarSectionPage(nullptr, &requests, nullptr, {}));
    auto *calendarPage = qobject_cast<TaskCalendarPage *>(page.get());
    ASSERT_TRUE(calendarPage);
    page->resize(1400, 800);
    page->show();
    QTest::qWait(0);
    CalendarPageState *state = calendarPage->calendarState();
    const auto newItem = [] {
        NotificationCenter::defaultCenter().post(QString::fromLatin1(kShellCommandNotification), nullptr,
                                                 {{QStringLiteral("command"), QVariant::fromValue(ShellCommand::of(ShellCommand::Kind::newItem))}});
        QCoreApplication::processEvents();
    };
    state->setAppActive(false);
    newItem();
    EXPECT_FALSE(state->composerPresented()) << "in the background";
    state->setAppActive(true);
    page->hide();
    newItem();
    EXPECT_FALSE(state->composerPresented()) << "behind another section";
    page->show();
    newItem();
    EXPECT_TRUE(state->composerPresented());
}

// A notice naming a task offers "Open task", which opens the drawer (kept open) on its detail.
TEST(CalendarSectionPage, ANoticesOpenTaskOpensTheDrawerOnTheTask)
{
    app::WindowRequests requests;
    std::unique_ptr<QWidget> page(app::makeCalendarSectionPage(nullptr, &requests, nullptr, {}));
    auto *calendarPage = qobject_cast<TaskCalendarPage *>(page.get());
    ASSERT_TRUE(calendarPage);
    page->resize(1400, 800);
    page->show();
    QTest::qWait(0);
    CalendarPageState *state = calendarPage->calendarState();
    state->setPanelPreferred(false);
    QTest::qWait(0);
    TaskCommandModel::TaskToast toast;
    toast.text = QStringLiteral("Added to Work");
    toast.taskID = QStringLiteral("a");
    calendarPage->model().showToast(toast);
    QTest::qWait(0);
    QAbstractButton *action = taskNoticeButton(page.get());
    ASSERT_TRUE(action && action->isVisible());
    EXPECT_EQ(action->accessibleName(), Strings::Tasks::openTask());
    action->click();
    QTest::qWait(0);
    EXPECT_TRUE(state->panelPreferred());
    EXPECT_TRUE(state->detailPresented());
    EXPECT_EQ(state->selectedTaskID(), std::optional(QStringLiteral("a")));
    EXPECT_FALSE(calendarPage->model().toast());
}

// The board letting go of its task (a click on an empty time without planning, Escape on a
// session) closes the page's topmost layer, one per call, as Escape does: the task's detail
// first, then the task panel. Not while the person types in a field of the window.
TEST(CalendarSectionPage, TheBoardLettingGoOfItsTaskClosesTheTopLayer)
{
    app::WindowRequests requests;
    std::unique_ptr<QWidget> page(app::makeCalendarSectionPage(nullptr, &requests, nullptr, {}));
    auto *calendarPage = qobject_cast<TaskCalendarPage *>(page.get());
    ASSERT_TRUE(calendarPage && calendarPage->calendarBoard()->taskPanel());
    page->resize(1400, 800);
    page->show();
    QApplication::setActiveWindow(page.get());
    QTest::qWait(0);
    CalendarPageState *state = calendarPage->calendarState();
    TaskCommandModel::TaskToast toast;
    toast.text = QStringLiteral("Added to Work");
    toast.taskID = QStringLiteral("a");
    calendarPage->model().showToast(toast);
    QTest::qWait(0);
    QAbstractButton *open = taskNoticeButton(page.get());
    ASSERT_TRUE(open);
    open->click();
    QTest::qWait(0);
    ASSERT_TRUE(state->detailPresented());
    const auto letGo = [&] {
        const calendar::TasksCalendarModel::Callbacks &callbacks = calendarPage->calendarBoard()->model().callbacks();
        ASSERT_TRUE(callbacks.onDeselect);
        callbacks.onDeselect();
        QTest::qWait(0);
    };

    letGo();
    EXPECT_FALSE(state->detailPresented());
    EXPECT_FALSE(calendarPage->calendarBoard()->model().selectedTaskID());
    EXPECT_TRUE(state->panelPreferred()) << "only the detail closed";

    auto *search = calendarPage->calendarBoard()->taskPanel()->findChild<QLineEdit *>(QStringLiteral("calendar.tasks.search"));
    ASSERT_TRUE(search && search->isVisible());
    search->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(search->hasFocus());
    letGo();
    EXPECT_TRUE(state->panelPreferred()) << "typing in the panel's search";

    search->clearFocus();
    letGo();
    EXPECT_FALSE(state->panelPreferred());
}

// Calendars connected or removed elsewhere: the page's store lets go of what it read (a removed
// calendar's events would stay in it), and the day review of those events empties.
TEST(CalendarSectionPage, ChangedCalendarsEmptyTheStoreAndTheDayReview)
{
    app::WindowRequests requests;
    std::unique_ptr<QWidget> page(app::makeCalendarSectionPage(nullptr, &requests, nullptr, {}));
    auto *calendarPage = qobject_cast<TaskCalendarPage *>(page.get());
    ASSERT_TRUE(calendarPage);
    calendar::CalendarPage *board = calendarPage->calendarBoard();
    ASSERT_TRUE(board && board->events() && board->dayReviewModel());
    // Not shown: the board reads nothing of its own here, so only the page acts on the change.
    const calendar::CalendarEventScope scope{QStringLiteral("https://service.example"), QStringLiteral("7"), QStringLiteral("gregorian")};
    for (const bool openedAtStart : {false, true}) {
        SCOPED_TRACE(openedAtStart ? "the desktop store opening" : "a calendar change");
        const CalendarRangeReader::Scope disk{scope.server, scope.account};
        const QByteArray stored = R"({"items":[],"sources":[],"connections":[],"next_cursor":null})";
        CalendarRangeReader::store({disk, DateInterval{Date(0), Date(86400)}, Date(10), {stored}}, ReadCache::shared());
        ASSERT_EQ(CalendarRangeReader::snapshots(disk, ReadCache::shared()).size(), 1u);
        board->events()->setScope(scope);
        calendar::TaskCalendarEvent shown;
        shown.id = QStringLiteral("server:3:1");
        shown.title = QStringLiteral("Gone calendar's event");
        board->dayReviewModel()->setEvents({shown});
        ASSERT_TRUE(board->events()->scope());
        QVariantMap info;
        if (openedAtStart)
            info.insert(QString::fromLatin1(calendar::calendarsOpenedAtStartKey), true);
        NotificationCenter::defaultCenter().post(QString::fromLatin1(calendar::calendarsChangedNotification), nullptr, info);
        EXPECT_FALSE(board->events()->scope()) << "the store was reset";
        EXPECT_TRUE(board->dayReviewModel()->events().empty());
        // What was kept on disk would come back at the next scope switch; the desktop store
        // opening changes no calendar, so its copy stays for offline use.
        EXPECT_EQ(CalendarRangeReader::snapshots(disk, ReadCache::shared()).size(), openedAtStart ? 1u : 0u);
        CalendarRangeReader::clear(disk, ReadCache::shared());
    }
}

// The board about to show a searched event: the page's drawer, detail and day summary close.
TEST(CalendarSectionPage, ASearchedEventShownClosesTheDrawer)
{
    app::WindowRequests requests;
    std::unique_ptr<QWidget> page(app::makeCalendarSectionPage(nullptr, &requests, nullptr, {}));
    auto *calendarPage = qobject_cast<TaskCalendarPage *>(page.get());
    ASSERT_TRUE(calendarPage);
    page->resize(1400, 800);
    page->show();
    QTest::qWait(0);
    CalendarPageState *state = calendarPage->calendarState();
    state->showDaySummary(Date::fromUnixSeconds(1780000000));
    state->openTaskInDrawer(QStringLiteral("a"));
    ASSERT_TRUE(state->panelPreferred() && state->detailPresented() && state->reviewDate());
    const calendar::TasksCalendarModel::Callbacks &callbacks = calendarPage->calendarBoard()->model().callbacks();
    ASSERT_TRUE(callbacks.onRevealSearchedEvent);
    callbacks.onRevealSearchedEvent();
    QTest::qWait(0);
    EXPECT_FALSE(state->panelPreferred());
    EXPECT_FALSE(state->detailPresented());
    EXPECT_FALSE(state->reviewDate());
    EXPECT_FALSE(calendarPage->model().selectedTaskID());
}

// Where the sidebar opens in its popover, its way to the calendar settings closes the popover:
// left open it would stand over the settings and keep the keyboard.
TEST(CalendarSectionPage, TheSidebarsSettingsButtonClosesItsPopover)
{
    app::WindowRequests requests;
    std::unique_ptr<QWidget> page(app::makeCalendarSectionPage(nullptr, &requests, nullptr, {}));
    // Narrower than the 840 points the sidebar needs beside the board.
    page->resize(800, 700);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    auto *show = page->findChild<QAbstractButton *>(QStringLiteral("calendar.sidebar.show"));
    ASSERT_TRUE(show);
    ASSERT_TRUE(QTest::qWaitFor([&] { return show->isVisible(); })) << "too narrow for the sidebar beside the board";
    show->click();
    QWidget *popover = page->findChild<QWidget *>(QStringLiteral("calendar.sidebar.popover"));
    ASSERT_TRUE(popover);
    ASSERT_TRUE(QTest::qWaitFor([&] { return popover->isVisible(); }));
    auto *connect = popover->findChild<QAbstractButton *>(QStringLiteral("calendar.sidebar.connect"));
    ASSERT_TRUE(connect);
    int opened = 0;
    QObject::connect(&requests, &app::WindowRequests::settingsCategoryChanged, page.get(), [&] { ++opened; });
    QObject::connect(&requests, &app::WindowRequests::showSettingsChanged, page.get(), [&] { ++opened; });
    connect->click();
    EXPECT_GE(opened, 1) << "the settings open";
    QCoreApplication::processEvents();
    EXPECT_FALSE(popover->isVisible());
    QTest::qWait(50);
    EXPECT_FALSE(popover->isVisible()) << "and it does not come back";
}

// The popover closes when another program takes the focus (a moment before this one hears it is
// inactive) and comes back with the program. Closed by the person (a press on this program's
// window, Escape), or by a press that leaves the program active, it stays closed.
TEST(CalendarSectionPage, TheSidebarPopoverComesBackOnlyAfterAnotherProgram)
{
    std::unique_ptr<QWidget> page(app::makeCalendarSectionPage(nullptr, nullptr, nullptr, {}));
    page->resize(800, 700);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    auto *show = page->findChild<QAbstractButton *>(QStringLiteral("calendar.sidebar.show"));
    ASSERT_TRUE(show);
    ASSERT_TRUE(QTest::qWaitFor([&] { return show->isVisible(); })) << "too narrow for the sidebar beside the board";
    QWidget *popover = page->findChild<QWidget *>(QStringLiteral("calendar.sidebar.popover"));
    ASSERT_TRUE(popover);
    const auto setActive = [](bool active) {
        Q_EMIT qGuiApp->applicationStateChanged(active ? Qt::ApplicationActive : Qt::ApplicationInactive);
    };
    enum class Close { focusTaken, pressElsewhere, pressOnPage, escape };
    struct Case {
        const char *name;
        Close close;
        bool goesInactive;
        bool comesBack;
    };
    const Case cases[] = {
        {"another program takes the focus", Close::focusTaken, true, true},
        {"a press on another program", Close::pressElsewhere, true, true},
        {"a press on the program's own window", Close::pressOnPage, true, false},
        {"Escape", Close::escape, true, false},
        {"a press on the desktop, the program staying active", Close::pressElsewhere, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setActive(true);
        if (!popover->isVisible())
            show->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return popover->isVisible(); }));
        const auto press = [&](QPoint inPage) {
            QTest::mousePress(popover, Qt::LeftButton, {}, popover->mapFromGlobal(page->mapToGlobal(inPage)));
        };
        switch (c.close) {
        case Close::focusTaken: popover->close(); break;
        case Close::pressElsewhere: press({page->width() + 400, page->height() + 400}); break;
        case Close::pressOnPage: press({page->width() - 20, page->height() - 20}); break;
        case Close::escape: QTest::keyClick(popover, Qt::Key_Escape); break;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !popover->isVisible(); }));
        if (c.goesInactive) {
            QTest::qWait(50);
            setActive(false);
        }
        QTest::qWait(TaskCalendarPage::kPopoverLeaveGraceMs + 100);
        setActive(true);
        // Shown again at once, or not at all.
        QTest::qWait(50);
        EXPECT_EQ(popover->isVisible(), c.comesBack);
    }
}

} // namespace
} // namespace ostrel::test
