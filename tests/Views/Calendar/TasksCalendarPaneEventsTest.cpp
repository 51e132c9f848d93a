// The tasks page's week opens an event's details as the Calendar page does: a click on an event
// in the grid shows them over the week, with the meeting actions the window gives.

#include "CalendarFakes.h"
#include "CalendarModelEnvironment.h"
#include "Ostrel/CalendarBoard/Board/CalendarDrawer.h"
#include "Ostrel/CalendarBoard/Board/CalendarPage.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarPane.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarView.h"
#include "Ostrel/CalendarBoard/Board/TimeGridCanvas.h"
#include "Ostrel/CalendarBoard/Board/TimeGridHeader.h"
#include "Ostrel/CalendarBoard/Events/TaskCalendarEventDetails.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Sync/OpHub.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtGui/QCursor>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <cstdlib>

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::calendar;
using namespace ostrel::calendar::testing;

namespace pane_events_test {

const GregorianCalendar cal(QStringLiteral("UTC"), 2, QStringLiteral("en_US"));

TasksCalendarModel::Environment environment(Date now)
{
    return signedOutEnvironment(cal, now);
}

TEST(TasksCalendarFirstScroll, TheGridOpensAtEightOrAnHourAboveASearchedEvent)
{
    const auto searched = [](int hour, int minute) {
        return std::optional(CalendarSearchSelection::picked(
            event(QStringLiteral("s"), at(cal, 2026, 6, 9, hour, minute), at(cal, 2026, 6, 9, hour + 1)), std::nullopt));
    };
    struct Case {
        const char *name;
        std::optional<CalendarSearchSelection> search;
        int hour;
    };
    const std::vector<Case> cases = {
        {"no search", std::nullopt, 8},
        {"00:30 stays at the top", searched(0, 30), 0},
        {"14:10", searched(14, 10), 13},
        {"06:00 earlier than eight", searched(6, 0), 5},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TasksCalendarView::firstScrollHour(c.search, cal), c.hour) << c.name;
}

// An event before eight does not move the first scroll: the week opens at 08:00 and the person
// scrolls up to it, also when it arrives after the grid first took its place.
TEST(TasksCalendarFirstScroll, AnEarlyEventLeavesTheWeekOpenAtEight)
{
    const Date now = at(cal, 2026, 6, 10, 12);
    FakeCalendarService desktop;
    TaskCalendarEvent early = event(QStringLiteral("mac:early"), at(cal, 2026, 6, 11, 6, 30), at(cal, 2026, 6, 11, 7, 15));
    early.title = QStringLiteral("Early run");
    early.macCalendarID = QStringLiteral("cal-a");
    desktop.desktopEvents = {early};
    desktop.watched = {QStringLiteral("cal-a")};
    TasksCalendarPane pane(environment(now), TasksCalendarPane::Host{});
    pane.model().setViewMode(CalendarViewMode::week);
    pane.model().setAnchorDate(now);
    pane.view()->setClock([now] { return now; });
    pane.resize(1100, 560);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    QScrollBar *bar = pane.view()->gridScroller()->verticalScrollBar();
    const int eight = int(8 * pane.model().hourHeight());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->value() == eight; }, 2000));
    pane.model().setSources(nullptr, &desktop, nullptr);
    pane.model().requestRefresh(true);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (const GridItemSpec &item : pane.view()->canvas()->spec().items)
            if (item.title == QStringLiteral("Early run"))
                return true;
        return false;
    }, 5000));
    QTest::qWait(50);
    EXPECT_EQ(bar->value(), eight);
    // A resize after the first scroll does not scroll again.
    bar->setValue(int(3 * pane.model().hourHeight()));
    pane.resize(1000, 600);
    QTest::qWait(50);
    EXPECT_EQ(bar->value(), int(3 * pane.model().hourHeight()));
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
        TaskCalendarEvent retro = event(QStringLiteral("mac:retro"), at(cal, 2026, 6, 14, 15), at(cal, 2026, 6, 14, 16));
        retro.title = QStringLiteral("Retro");
        retro.macCalendarID = QStringLiteral("cal-a");
        TaskCalendarEvent offsite = event(QStringLiteral("mac:offsite"), at(cal, 2026, 6, 10, 0), at(cal, 2026, 6, 11, 0), true);
        offsite.title = QStringLiteral("Offsite");
        offsite.macCalendarID = QStringLiteral("cal-a");
        desktop.desktopEvents = {standup, review, retro, offsite};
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
    // Chooses the block named `title` as the keyboard or assistive technology does, with no
    // pointer over it; gives its frame in the pane.
    QRect chooseEvent(const QString &title)
    {
        TimeGridCanvas *canvas = pane->view()->canvas();
        const std::vector<GridItemSpec> &items = canvas->spec().items;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].title == title) {
                const QRect frame = items[i].frame.toAlignedRect();
                canvas->activateItem(int(i));
                QTest::qWait(0);
                return QRect(pane->mapFromGlobal(canvas->mapToGlobal(frame.topLeft())), frame.size());
            }
        ADD_FAILURE() << title.toStdString();
        return {};
    }
    // Where the block named `title` is drawn now, in the pane.
    QRect blockInPane(const QString &title)
    {
        TimeGridCanvas *canvas = pane->view()->canvas();
        for (const GridItemSpec &item : canvas->spec().items)
            if (item.title == title) {
                const QRect frame = item.frame.toAlignedRect();
                return QRect(pane->mapFromGlobal(canvas->mapToGlobal(frame.topLeft())), frame.size());
            }
        ADD_FAILURE() << title.toStdString();
        return {};
    }
    QRect gridViewportInPane()
    {
        QWidget *viewport = pane->view()->gridScroller()->viewport();
        return QRect(pane->mapFromGlobal(viewport->mapToGlobal(QPoint(0, 0))), viewport->size());
    }
    // Whether the card's arrow reaches its leading (or trailing) edge at `y`, in the pane.
    bool arrowAt(int y, bool leading)
    {
        QWidget *card = pane->eventCard();
        QImage drawn(card->size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        card->render(&drawn, {}, {}, QWidget::DrawChildren);
        const int row = y - card->y();
        return row >= 0 && row < drawn.height() && qAlpha(drawn.pixel(leading ? 2 : drawn.width() - 3, row)) > 0;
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

// The card stands beside the chosen block, wherever the pointer is, its arrow on the edge facing
// the block at the block's middle: after a block early in the week, before one at its end.
TEST_F(PaneEvents, TheDetailsPointAtTheChosenEvent)
{
    QCursor::setPos(pane->mapToGlobal(QPoint(pane->width() - 5, 5)));
    struct Case {
        const char *title;
        bool after;
    };
    for (const Case &c : {Case{"Standup", true}, Case{"Retro", false}}) {
        SCOPED_TRACE(c.title);
        const QRect event = chooseEvent(QString::fromLatin1(c.title));
        ASSERT_TRUE(details());
        EXPECT_EQ(shownTitle(), QString::fromLatin1(c.title));
        const QRect card = pane->eventCard()->geometry();
        EXPECT_TRUE(pane->rect().contains(card));
        EXPECT_FALSE(card.intersects(event)) << "the event stays in view";
        if (c.after)
            EXPECT_LE(std::abs(card.left() - (event.right() + 1)), 1) << "just after the event";
        else
            EXPECT_LE(std::abs(card.right() + 1 - event.left()), 1) << "just before the event";
        const int middle = event.center().y() - card.top();
        ASSERT_TRUE(middle > 0 && middle < card.height()) << "level with the event";
        // The arrow: painted at the facing edge level with the event, clear of it further along.
        QImage drawn(card.size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        pane->eventCard()->render(&drawn, {}, {}, QWidget::DrawChildren);
        const int edge = c.after ? 2 : drawn.width() - 3;
        const int away = middle + (middle + 40 < drawn.height() ? 40 : -40);
        EXPECT_GT(qAlpha(drawn.pixel(edge, middle)), 0) << "the arrow points at the event";
        EXPECT_EQ(qAlpha(drawn.pixel(edge, away)), 0) << "only the arrow reaches the edge";
        const int otherEdge = c.after ? drawn.width() - 3 : 2;
        EXPECT_GT(qAlpha(drawn.pixel(otherEdge, away)), 0) << "the far side is the card's own edge";
    }
}

// An event renamed in another calendar program while its details are open: they show the new
// title once the desktop's store says it changed, as they show a deletion.
TEST_F(PaneEvents, OpenDetailsFollowAChangeMadeElsewhere)
{
    QCursor::setPos(pane->mapToGlobal(QPoint(pane->width() - 5, 5)));
    chooseEvent(QStringLiteral("Standup"));
    ASSERT_EQ(shownTitle(), QStringLiteral("Standup"));
    desktop.desktopEvents[0].title = QStringLiteral("Standup (moved to Room 4)");
    emit desktop.storeChanged();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownTitle() == QStringLiteral("Standup (moved to Room 4)"); }, 3000))
        << shownTitle().toStdString();
    TaskCalendarEventDetails *shown = details();
    // An unrelated change leaves the open details as they are.
    desktop.desktopEvents[2].title = QStringLiteral("Retro (new)");
    emit desktop.storeChanged();
    QTest::qWait(200);
    EXPECT_EQ(details(), shown);
    EXPECT_EQ(shownTitle(), QStringLiteral("Standup (moved to Room 4)"));
}

// An all-day chip in the lane above the grid anchors the card the same way.
TEST_F(PaneEvents, AnAllDayChipsDetailsPointAtTheChip)
{
    TimeGridHeader *header = pane->view()->dayHeader();
    std::optional<TimeGridHeader::ChipRef> offsite;
    for (const TimeGridHeader::ChipRef &ref : header->chips())
        if (const LaneChipSpec *chip = header->chip(ref); chip && chip->title == QStringLiteral("Offsite"))
            offsite = ref;
    ASSERT_TRUE(offsite);
    const QRect frame = header->chipRect(offsite->day, offsite->chip, offsite->dueRow).toAlignedRect();
    const QRect chip(pane->mapFromGlobal(header->mapToGlobal(frame.topLeft())), frame.size());
    header->activateChip(*offsite);
    QTest::qWait(0);
    ASSERT_EQ(shownTitle(), QStringLiteral("Offsite"));
    const QRect card = pane->eventCard()->geometry();
    EXPECT_LE(std::abs(card.left() - (chip.right() + 1)), 1) << "just after the chip";
    EXPECT_TRUE(card.top() < chip.center().y() && chip.center().y() < card.bottom()) << "level with the chip";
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

// The card keeps beside its block as the week scrolls; a block scrolled out of view holds the
// card at the view's edge, still open, with the event still chosen.
TEST_F(PaneEvents, TheDetailsFollowTheEventAsTheWeekScrolls)
{
    QCursor::setPos(pane->mapToGlobal(QPoint(pane->width() - 5, 5)));
    chooseEvent(QStringLiteral("Standup"));
    ASSERT_TRUE(details());
    QScrollBar *bar = pane->view()->gridScroller()->verticalScrollBar();
    const QRect before = blockInPane(QStringLiteral("Standup"));
    ASSERT_TRUE(arrowAt(before.center().y(), true));
    bar->setValue(bar->value() - 144);
    QTest::qWait(0);
    const QRect after = blockInPane(QStringLiteral("Standup"));
    ASSERT_EQ(after.top(), before.top() + 144) << "three hours further down";
    ASSERT_TRUE(details());
    const QRect card = pane->eventCard()->geometry();
    EXPECT_LE(std::abs(card.left() - (after.right() + 1)), 1) << "still just after the event";
    EXPECT_TRUE(arrowAt(after.center().y(), true)) << "the arrow moved with the event";
    EXPECT_FALSE(arrowAt(before.center().y(), true)) << "and left where the event was";

    // Scrolled past: the block is above the view; the card stays at the view's top edge.
    bar->setValue(13 * 48);
    QTest::qWait(0);
    const QRect viewport = gridViewportInPane();
    ASSERT_LT(blockInPane(QStringLiteral("Standup")).bottom(), viewport.top());
    ASSERT_TRUE(details()) << "the details stay open";
    EXPECT_TRUE(pane->model().selectedEventID());
    EXPECT_TRUE(pane->rect().contains(pane->eventCard()->geometry()));
    EXPECT_TRUE(arrowAt(viewport.top() + 1, true)) << "the arrow points at the edge the event left by";
}

// An event opened from search is scrolled into view on its day, and its details point at its
// block rather than at a corner of the week.
TEST_F(PaneEvents, AnEventOpenedFromSearchIsRevealedAndItsDetailsPointAtIt)
{
    OpHub::setCurrentAccountScopeProvider([] { return std::optional<QString>(QStringLiteral("scope")); });
    QCursor::setPos(pane->mapToGlobal(QPoint(pane->width() - 5, 5)));
    pane->view()->gridScroller()->verticalScrollBar()->setValue(0);
    QTest::qWait(0);
    ASSERT_GT(blockInPane(QStringLiteral("Retro")).top(), gridViewportInPane().bottom()) << "out of view before the search";
    TaskCalendarEvent retro;
    for (const TaskCalendarEvent &e : pane->model().periodEvents())
        if (e.title == QStringLiteral("Retro"))
            retro = e;
    ASSERT_FALSE(retro.id.isEmpty());
    pane->model().setSearchSelection(CalendarSearchSelection{QUuid::createUuid(), retro, QStringLiteral("scope")});
    QTest::qWait(20);
    QCoreApplication::processEvents();
    ASSERT_EQ(shownTitle(), QStringLiteral("Retro"));
    const QRect block = blockInPane(QStringLiteral("Retro"));
    EXPECT_TRUE(gridViewportInPane().contains(block)) << "scrolled into view";
    const QRect card = pane->eventCard()->geometry();
    EXPECT_LE(std::abs(card.right() + 1 - block.left()), 1) << "just before the event at the week's end";
    EXPECT_TRUE(card.top() < block.center().y() && block.center().y() < card.bottom()) << "level with it";
    EXPECT_TRUE(arrowAt(block.center().y(), false));
    OpHub::setCurrentAccountScopeProvider({});
}

// The Calendar page shows an existing event's details as the tasks page's week does: in a card
// beside the chosen event, not in the drawer. The card takes the keyboard; Escape closes it
// wherever the keyboard is in the window and gives the keyboard back to the grid.
TEST(CalendarPageEvents, AnEventsDetailsOpenBesideItNotInTheDrawer)
{
    const Date now = at(cal, 2026, 6, 10, 8);
    FakeCalendarService desktop;
    TaskCalendarEvent standup = event(QStringLiteral("mac:standup"), at(cal, 2026, 6, 9, 9), at(cal, 2026, 6, 9, 10));
    standup.title = QStringLiteral("Standup");
    standup.macCalendarID = QStringLiteral("cal-a");
    TaskCalendarEvent retro = event(QStringLiteral("mac:retro"), at(cal, 2026, 6, 14, 15), at(cal, 2026, 6, 14, 16));
    retro.title = QStringLiteral("Retro");
    retro.macCalendarID = QStringLiteral("cal-a");
    desktop.desktopEvents = {standup, retro};
    desktop.watched = {QStringLiteral("cal-a")};
    // The drawer closed as a first start has it: an event opens no page of it.
    UserDefaults::standard().remove(QStringLiteral("calendarPlanTasksVisible"));
    CalendarPage page(environment(now));
    page.setDesktopCalendars(&desktop);
    page.setMode(CalendarViewMode::week);
    page.model().setAnchorDate(at(cal, 2026, 6, 10, 12));
    page.view()->setClock([now] { return now; });
    page.resize(1300, 800);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    page.model().requestRefresh(true);
    TimeGridCanvas *canvas = page.view()->canvas();
    const auto itemIndex = [&](const QString &title) {
        const std::vector<GridItemSpec> &items = canvas->spec().items;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].title == title)
                return int(i);
        return -1;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return itemIndex(QStringLiteral("Standup")) >= 0 && itemIndex(QStringLiteral("Retro")) >= 0; }, 5000));
    const auto shownTitle = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QWidget *card = page.eventCard();
        auto *details = card && card->isVisible() ? card->findChild<TaskCalendarEventDetails *>() : nullptr;
        auto *label = details ? details->findChild<QLabel *>(QStringLiteral("calendar.event.title")) : nullptr;
        return label ? label->text() : QString();
    };
    const auto blockInPage = [&](const QString &title) {
        const QRect frame = canvas->spec().items[std::size_t(itemIndex(title))].frame.toAlignedRect();
        return QRect(page.mapFromGlobal(canvas->mapToGlobal(frame.topLeft())), frame.size());
    };

    for (const char *title : {"Standup", "Retro"}) {
        SCOPED_TRACE(title);
        canvas->setFocus();
        canvas->activateItem(itemIndex(QString::fromLatin1(title)));
        QTest::qWait(0);
        ASSERT_EQ(shownTitle(), QString::fromLatin1(title));
        EXPECT_FALSE(page.drawer()->state().presented) << "the drawer stays closed";
        QWidget *card = page.eventCard();
        EXPECT_EQ(card->parentWidget(), &page);
        EXPECT_TRUE(page.rect().contains(card->geometry())) << "inside the page";
        EXPECT_FALSE(card->geometry().intersects(blockInPage(QString::fromLatin1(title)))) << "the event stays in view";
        EXPECT_EQ(card->findChild<TaskCalendarEventDetails *>()->width(), 340) << "the details' own card width";
        EXPECT_TRUE(card->isAncestorOf(QApplication::focusWidget())) << "the details take the keyboard";
        QAccessibleInterface *panel = QAccessible::queryAccessibleInterface(card->findChild<TaskCalendarEventDetails *>());
        EXPECT_EQ(panel->role(), QAccessible::Grouping);
        EXPECT_EQ(panel->text(QAccessible::Name), QString::fromLatin1(title)) << "heard by the event's title";
    }
    // Escape in the details closes them and the grid has the keyboard again.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTest::qWait(0);
    EXPECT_EQ(shownTitle(), QString());
    EXPECT_FALSE(page.model().selectedEventID());
    EXPECT_EQ(QApplication::focusWidget(), canvas);

    // Escape with the keyboard elsewhere in the window closes them as well.
    canvas->activateItem(itemIndex(QStringLiteral("Standup")));
    QTest::qWait(0);
    ASSERT_EQ(shownTitle(), QStringLiteral("Standup"));
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_Escape);
    QTest::qWait(0);
    EXPECT_EQ(shownTitle(), QString());
    EXPECT_FALSE(page.model().selectedEventID());

    // Leaving the page closes them.
    canvas->activateItem(itemIndex(QStringLiteral("Standup")));
    QTest::qWait(0);
    ASSERT_EQ(shownTitle(), QStringLiteral("Standup"));
    page.hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(shownTitle(), QString());
}

} // namespace pane_events_test
