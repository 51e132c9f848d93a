// The tasks page's week opens an event's details as the Calendar page does: a click on an event
// in the grid shows them over the week, with the meeting actions the window gives.

#include "CalendarFakes.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarPane.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarView.h"
#include "Ostrel/CalendarBoard/Board/TimeGridCanvas.h"
#include "Ostrel/CalendarBoard/Events/TaskCalendarEventDetails.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtGui/QCursor>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::calendar;
using namespace ostrel::calendar::testing;

namespace pane_events_test {

const GregorianCalendar cal(QStringLiteral("UTC"), 2, QStringLiteral("en_US"));

TasksCalendarModel::Environment environment(Date now)
{
    TasksCalendarModel::Environment env;
    env.now = [now] { return now; };
    env.calendar = [] { return cal; };
    env.owner = [] { return std::optional<QString>(QStringLiteral("scope")); };
    env.signedIn = [] { return false; };
    env.accountID = [] { return std::optional<QString>(); };
    env.serverURL = [] { return QString(); };
    env.demo = [] { return false; };
    env.desktopCalendarsEnabled = [] { return true; };
    env.watchedSettingIDs = [] { return QStringList(); };
    env.outboxCounters = [] { return std::array<std::int64_t, 3>{0, 0, 0}; };
    env.sourceChoices = [](const std::optional<QString> &) { return std::map<QString, std::int64_t>{}; };
    env.allowsRefresh = [] { return true; };
    return env;
}

struct PaneEvents : ::testing::Test {
    Date now = at(cal, 2026, 6, 10, 8);
    FakeCalendarService desktop;
    std::unique_ptr<TasksCalendarPane> pane;
    std::vector<QString> notesFor;
    std::vector<UpcomingEvent> opened;
    QUuid occurrence = QUuid::createUuid();

    void SetUp() override
    {
        TaskCalendarEvent standup = event(QStringLiteral("mac:standup"), at(cal, 2026, 6, 9, 9), at(cal, 2026, 6, 9, 10));
        standup.title = QStringLiteral("Standup");
        standup.macEventID = QStringLiteral("standup");
        standup.macCalendarID = QStringLiteral("cal-a");
        TaskCalendarEvent review = event(QStringLiteral("mac:review"), at(cal, 2026, 6, 12, 9), at(cal, 2026, 6, 12, 10));
        review.title = QStringLiteral("Review");
        review.macCalendarID = QStringLiteral("cal-a");
        review.meetingIdentity = CalendarMeetingIdentity{occurrence, QUuid::createUuid(), CalendarMeetingIdentity::Resolution::resolved};
        desktop.desktopEvents = {standup, review};
        desktop.watched = {QStringLiteral("cal-a")};

        pane = std::make_unique<TasksCalendarPane>(environment(now), TasksCalendarPane::Host{});
        EventMeetingActions meeting;
        meeting.takeNotes = [this](const TaskCalendarEvent &e) { notesFor.push_back(e.id); };
        meeting.canTakeNotes = [] { return true; };
        meeting.openScheduledMeeting = [this](const UpcomingEvent &e) { opened.push_back(e); };
        // Follow-up planning belongs to the Calendar page; the window gives the tasks page none.
        pane->setEventMeetingActions(std::move(meeting));
        pane->model().setSources(nullptr, &desktop, nullptr);
        pane->model().setViewMode(CalendarViewMode::week);
        pane->model().setAnchorDate(at(cal, 2026, 6, 10, 12));
        pane->view()->setClock([this] { return now; });
        pane->resize(1100, 760);
        pane->show();
        pane->model().requestRefresh(true);
        QTest::qWait(0);
    }

    // Clicks the painted event block named `title` with the mouse; gives where, in the pane.
    QPoint clickEvent(const QString &title)
    {
        TimeGridCanvas *canvas = pane->view()->canvas();
        QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(canvas);
        EXPECT_TRUE(grid);
        QRect frame;
        for (int i = 0; grid && i < grid->childCount(); ++i)
            if (QAccessibleInterface *child = grid->child(i); child && child->text(QAccessible::Name) == title)
                frame = child->rect();
        EXPECT_FALSE(frame.isEmpty()) << title.toStdString();
        const QPoint point = canvas->mapFromGlobal(frame.center());
        QCursor::setPos(frame.center());
        QTest::mouseClick(canvas, Qt::LeftButton, {}, point);
        QTest::qWait(0);
        QCoreApplication::processEvents();
        return pane->mapFromGlobal(canvas->mapToGlobal(point));
    }
    // A closed card is deleted later: only a live, shown one counts.
    TaskCalendarEventDetails *details()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QWidget *card = pane->eventCard();
        return card && card->isVisible() ? card->findChild<TaskCalendarEventDetails *>() : nullptr;
    }
    QString shownTitle()
    {
        TaskCalendarEventDetails *panel = details();
        auto *label = panel ? panel->findChild<QLabel *>(QStringLiteral("calendar.event.title")) : nullptr;
        return label ? label->text() : QString();
    }
    QAbstractButton *button(const char *name)
    {
        TaskCalendarEventDetails *panel = details();
        return panel ? panel->findChild<QAbstractButton *>(QString::fromLatin1(name)) : nullptr;
    }
};

// A click opens the event's details over the week, clear of the clicked block; another event's
// click replaces them; "Take notes" and "Open in Meetings" reach the window and close them first.
TEST_F(PaneEvents, AClickedEventOpensItsDetailsWithTheWindowsMeetingActions)
{
    EXPECT_FALSE(details()) << "nothing open before a click";
    const QPoint standupAt = clickEvent(QStringLiteral("Standup"));
    ASSERT_TRUE(details());
    EXPECT_EQ(shownTitle(), QStringLiteral("Standup"));
    const QRect card = pane->eventCard()->geometry();
    EXPECT_TRUE(pane->rect().contains(card)) << "inside the week";
    EXPECT_FALSE(card.contains(standupAt)) << "the clicked event stays in view";
    EXPECT_FALSE(button("ostrel.calendar.plan-followups")) << "no follow-up planning on the tasks page";

    const QPoint reviewAt = clickEvent(QStringLiteral("Review"));
    EXPECT_EQ(shownTitle(), QStringLiteral("Review")) << "a second event replaces the first";
    EXPECT_FALSE(pane->eventCard()->geometry().contains(reviewAt));
    QAbstractButton *open = button("ostrel.calendar.open-meetings");
    ASSERT_TRUE(open) << "a meeting is scheduled for it";
    open->click();
    QTest::qWait(20);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].occurrenceID, occurrence);
    EXPECT_FALSE(details()) << "the details closed first";
    EXPECT_FALSE(pane->model().selectedEventID());

    clickEvent(QStringLiteral("Standup"));
    QAbstractButton *take = button("calendar.event.take-notes");
    ASSERT_TRUE(take);
    EXPECT_TRUE(take->isEnabled());
    take->click();
    QTest::qWait(20);
    EXPECT_EQ(notesFor, std::vector<QString>{QStringLiteral("mac:standup")});
    EXPECT_FALSE(details());
    EXPECT_FALSE(pane->model().selectedEventID());
}

// Escape closes the details and ends the selection; leaving the page closes them too, and a
// return to it shows the event still chosen.
TEST_F(PaneEvents, EscapeAndLeavingThePageCloseTheDetails)
{
    clickEvent(QStringLiteral("Standup"));
    ASSERT_TRUE(details());
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : details(), Qt::Key_Escape);
    QTest::qWait(0);
    EXPECT_FALSE(details());
    EXPECT_FALSE(pane->model().selectedEventID());

    clickEvent(QStringLiteral("Standup"));
    ASSERT_TRUE(details());
    pane->hide();
    QCoreApplication::processEvents();
    EXPECT_FALSE(pane->eventCard()) << "no details while the page is away";
    pane->show();
    QTest::qWait(0);
    EXPECT_EQ(shownTitle(), QStringLiteral("Standup"));
}

} // namespace pane_events_test
