// The calendar from the keyboard alone, as a screen reader hears it: real keys into the grids,
// the focus events their children send, and what Return opens.

#include "CalendarFakes.h"
#include "CalendarModelEnvironment.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/CalendarBoard/Board/OverviewGrids.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarView.h"
#include "Ostrel/CalendarBoard/Board/TimeGridCanvas.h"
#include "Ostrel/CalendarBoard/Board/TimeGridHeader.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/Appearance.h"
#include "Ostrel/Design/Icons.h"

#include "OstrelKit/Strings/TextLookup.h"
#include "tests/support/TableTranslator.h"

#include <QtCore/QTranslator>
#include <QtGui/QAccessible>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::calendar;
using namespace ostrel::calendar::testing;

namespace keyboard_test {

const GregorianCalendar cal(QStringLiteral("UTC"), 2, QStringLiteral("en_US"));

// What a screen reader reads as focused in a grid: its focused child, which must also say so itself.
struct FocusLog {
    QWidget *grid = nullptr;
    QAccessibleInterface *focused() const
    {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(grid);
        QAccessibleInterface *child = iface ? iface->focusChild() : nullptr;
        return child && child->state().focused ? child : nullptr;
    }
    QString last() const
    {
        QAccessibleInterface *child = focused();
        return child ? child->text(QAccessible::Name) : QString();
    }
};

TaskCalendarEvent named(const char *id, const char *title, Date start, Date end, bool allDay = false)
{
    TaskCalendarEvent e = event(QString::fromLatin1(id), start, end, allDay);
    e.title = QString::fromLatin1(title);
    e.sourceName = QStringLiteral("Work");
    e.macCalendarID = QStringLiteral("cal-a");
    return e;
}

struct KeyboardFixture : ::testing::Test {
    Date now = at(cal, 2026, 6, 10, 8);
    TasksCalendarModel model{signedOutEnvironment(cal, now)};
    FakeCalendarService desktop;
    std::unique_ptr<TasksCalendarView> view;
    std::vector<CalendarViewMode> modes;

    void SetUp() override
    {
        model.setAnchorDate(at(cal, 2026, 6, 10, 12));
        model.setStandalone(true);
        TasksCalendarModel::Callbacks callbacks;
        callbacks.onCreateTask = [](const QString &, Date) {};
        callbacks.onChangeViewMode = [this](CalendarViewMode mode) {
            modes.push_back(mode);
            model.setViewMode(mode);
        };
        model.setCallbacks(callbacks);
        desktop.desktopEvents = {named("mac:standup", "Standup", at(cal, 2026, 6, 9, 9), at(cal, 2026, 6, 9, 10)),
                                 named("mac:offsite", "Offsite", at(cal, 2026, 6, 11), at(cal, 2026, 6, 12), true)};
        desktop.watched = {QStringLiteral("cal-a")};
        model.setSources(nullptr, &desktop, nullptr);
        view = std::make_unique<TasksCalendarView>(model);
        view->setClock([this] { return now; });
        view->resize(54 + 7 * 100 + 30, 700);
        view->show();
        model.requestRefresh(true);
        QTest::qWait(0);
    }
    void keys(QWidget *target, std::initializer_list<Qt::Key> sequence)
    {
        for (const Qt::Key key : sequence)
            QTest::keyClick(target, key);
    }
};

// In the week the keyboard walks the hour slots and the events between them, each heard as it is
// reached and reported focused by the grid; Return on an event opens it.
TEST_F(KeyboardFixture, ArrowsWalkTheWeekAndReturnOpensAnEvent)
{
    TimeGridCanvas &canvas = *view->canvas();
    FocusLog log{&canvas};
    EXPECT_TRUE(canvas.focusPolicy() & Qt::TabFocus);
    canvas.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(canvas.hasFocus());
    ASSERT_FALSE(log.last().isEmpty()) << "taking focus names the stop it is on";

    // To Tuesday, to its midnight, down to 09:00: the slot, then the event that starts in it.
    keys(&canvas, {Qt::Key_Left, Qt::Key_Home});
    EXPECT_EQ(log.last(), QStringLiteral("12:00\u202fAM, Tuesday, June 9, 2026"));
    for (int hour = 0; hour < 9; ++hour)
        QTest::keyClick(&canvas, Qt::Key_Down);
    EXPECT_EQ(log.last(), QStringLiteral("9:00\u202fAM, Tuesday, June 9, 2026"));
    QTest::keyClick(&canvas, Qt::Key_Down);
    ASSERT_EQ(log.last(), QStringLiteral("Standup"));

    QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(&canvas);
    QAccessibleInterface *standup = log.focused();
    EXPECT_EQ(standup->role(), QAccessible::Button);
    EXPECT_TRUE(standup->state().focusable);
    EXPECT_TRUE(standup->state().focused);
    EXPECT_EQ(grid->focusChild(), standup);
    EXPECT_EQ(standup->parent(), grid);
    EXPECT_GE(grid->indexOfChild(standup), 0);

    // Right goes to the same time on Wednesday; left comes back to Tuesday's 09:00.
    QTest::keyClick(&canvas, Qt::Key_Right);
    EXPECT_EQ(log.last(), QStringLiteral("9:00\u202fAM, Wednesday, June 10, 2026"));
    EXPECT_FALSE(standup->state().focused);
    keys(&canvas, {Qt::Key_Left, Qt::Key_Down});
    EXPECT_EQ(log.last(), QStringLiteral("Standup"));

    QTest::keyClick(&canvas, Qt::Key_Return);
    EXPECT_EQ(model.selectedEventID(), TasksCalendarModel::eventSelectionKey(desktop.desktopEvents[0], at(cal, 2026, 6, 9)));

    // The grids take the keyboard; the scroll areas around them are no Tab stops of their own.
    for (QScrollArea *scroll : view->findChildren<QScrollArea *>())
        EXPECT_FALSE(scroll->focusPolicy() & Qt::TabFocus) << scroll->widget()->objectName().toStdString();
}

// A reader walks only what can be seen: a stop scrolled out of the grid's sight says it is off
// screen, and every stop of a hidden grid says it is invisible.
TEST_F(KeyboardFixture, StopsOutOfSightSayTheyAreOffScreenOrInvisible)
{
    QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(view->canvas());
    ASSERT_TRUE(grid);
    const auto stop = [&](const QString &name) -> QAccessibleInterface * {
        for (int i = 0; i < grid->childCount(); ++i)
            if (QAccessibleInterface *child = grid->child(i); child && child->text(QAccessible::Name) == name)
                return child;
        return nullptr;
    };
    view->gridScroller()->verticalScrollBar()->setValue(int(8 * view->canvas()->spec().hourHeight));
    QTest::qWait(0);
    QAccessibleInterface *standup = stop(QStringLiteral("Standup"));
    QAccessibleInterface *lateNight = stop(QStringLiteral("11:00\u202fPM, Tuesday, June 9, 2026"));
    ASSERT_TRUE(standup && lateNight);
    EXPECT_FALSE(standup->state().invisible);
    EXPECT_FALSE(standup->state().offscreen) << "09:00 is in sight from 08:00";
    EXPECT_FALSE(lateNight->state().invisible);
    EXPECT_TRUE(lateNight->state().offscreen);
    view->hide();
    EXPECT_TRUE(standup->state().invisible);
    EXPECT_TRUE(lateNight->state().invisible);
}

// Return on an empty slot does what a click there does: the quick-create card opens at its hour.
TEST_F(KeyboardFixture, ReturnOnASlotStartsCreatingThere)
{
    model.setStandalone(false);
    TimeGridCanvas &canvas = *view->canvas();
    canvas.setFocus(Qt::TabFocusReason);
    keys(&canvas, {Qt::Key_Home, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return});
    ASSERT_TRUE(model.creationDraft());
    EXPECT_EQ(model.creationDraft()->day, 2);
    EXPECT_EQ(model.creationDraft()->minute, 2 * 60);
}

// The day header and the all-day lane are stops of their own: a day's header, then its chips.
TEST_F(KeyboardFixture, TheAllDayLaneIsReachedAndOpened)
{
    TimeGridHeader &header = *view->dayHeader();
    FocusLog log{&header};
    ASSERT_TRUE(header.focusPolicy() & Qt::TabFocus);
    header.setFocus(Qt::TabFocusReason);
    // Monday's header, then across to Thursday and down to its all-day event.
    keys(&header, {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right});
    EXPECT_TRUE(log.last().contains(QStringLiteral("Thursday, June 11"))) << log.last().toStdString();
    QTest::keyClick(&header, Qt::Key_Down);
    EXPECT_EQ(log.last(), QStringLiteral("Offsite"));
    QTest::keyClick(&header, Qt::Key_Space);
    EXPECT_EQ(model.selectedEventID(), TasksCalendarModel::eventSelectionKey(desktop.desktopEvents[1], at(cal, 2026, 6, 11)));
    // Up and Return on the header opens its day.
    keys(&header, {Qt::Key_Up, Qt::Key_Return});
    ASSERT_FALSE(modes.empty());
    EXPECT_EQ(modes.back(), CalendarViewMode::day);
    EXPECT_EQ(model.anchorDate(), at(cal, 2026, 6, 11));
}

// What the lane's stops tell a screen reader besides their names: a chosen task's chip is read as
// selected, and a day whose plans overlap carries the warning drawn over its header.
TEST_F(KeyboardFixture, TheLaneReadsTheChosenTaskAndADaysOverlapWarning)
{
    TaskOut errand = task(QStringLiteral("errand"), at(cal, 2026, 6, 11, 23, 59));
    errand.title = QStringLiteral("Post the parcel");
    TaskOut other = task(QStringLiteral("other"), at(cal, 2026, 6, 11, 23, 59));
    other.title = QStringLiteral("Water the plants");
    model.setTasks({errand, other});
    model.setSelectedTaskID(QStringLiteral("errand"));
    desktop.desktopEvents.push_back(named("mac:review", "Review", at(cal, 2026, 6, 9, 9, 30), at(cal, 2026, 6, 9, 10, 30)));
    TasksCalendarModel::Callbacks callbacks = model.callbacks();
    callbacks.onReviewDay = [](Date) {};
    model.setCallbacks(callbacks);
    model.requestRefresh(true);
    QTest::qWait(0);

    QAccessibleInterface *lane = QAccessible::queryAccessibleInterface(view->dayHeader());
    ASSERT_TRUE(lane);
    QHash<QString, QAccessibleInterface *> byName;
    for (int i = 0; i < lane->childCount(); ++i)
        if (QAccessibleInterface *child = lane->child(i))
            byName.insert(child->text(QAccessible::Name), child);
    ASSERT_TRUE(byName.contains(QStringLiteral("Post the parcel"))) << byName.keys().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(byName[QStringLiteral("Post the parcel")]->state().selected);
    EXPECT_FALSE(byName[QStringLiteral("Water the plants")]->state().selected);
    const auto dayHeader = [&](const char *date) -> QAccessibleInterface * {
        for (auto it = byName.begin(); it != byName.end(); ++it)
            if (it.key().endsWith(QString::fromLatin1(date)))
                return it.value();
        return nullptr;
    };
    ASSERT_TRUE(dayHeader("Tuesday, June 9, 2026"));
    EXPECT_EQ(dayHeader("Tuesday, June 9, 2026")->text(QAccessible::Description), QStringLiteral("Overlapping plans"));
    ASSERT_TRUE(dayHeader("Wednesday, June 10, 2026"));
    EXPECT_EQ(dayHeader("Wednesday, June 10, 2026")->text(QAccessible::Description), QString());
}

// A timed task's block is read as one button named by its title (or "Untitled"), valued by its
// due weekday and time, and selected while its task is the chosen one; pressing it chooses it.
TEST_F(KeyboardFixture, TheGridReadsATaskBlockAndWhetherItIsChosen)
{
    TaskOut call = task(QStringLiteral("call"), at(cal, 2026, 6, 10, 9));
    call.title = QStringLiteral("Call the bank");
    TaskOut blank = task(QStringLiteral("blank"), at(cal, 2026, 6, 10, 14));
    blank.title = QString();
    model.setTasks({call, blank});
    std::vector<QString> chosen;
    TasksCalendarModel::Callbacks callbacks = model.callbacks();
    callbacks.onSelectTask = [&](const QString &id) {
        chosen.push_back(id);
        model.setSelectedTaskID(id);
    };
    model.setCallbacks(callbacks);
    model.setSelectedTaskID(QStringLiteral("call"));
    QTest::qWait(0);

    QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(view->canvas());
    ASSERT_TRUE(grid);
    const auto child = [&](const QString &name) -> QAccessibleInterface * {
        for (int i = 0; i < grid->childCount(); ++i)
            if (QAccessibleInterface *c = grid->child(i); c && c->text(QAccessible::Name) == name)
                return c;
        return nullptr;
    };
    ASSERT_TRUE(child(QStringLiteral("Call the bank")));
    ASSERT_TRUE(child(QStringLiteral("Untitled")));
    EXPECT_EQ(child(QStringLiteral("Call the bank"))->role(), QAccessible::Button);
    EXPECT_EQ(child(QStringLiteral("Call the bank"))->text(QAccessible::Value), QStringLiteral("Wed 9:00\u202fAM"));
    EXPECT_TRUE(child(QStringLiteral("Call the bank"))->state().selected);
    EXPECT_FALSE(child(QStringLiteral("Untitled"))->state().selected);

    QAccessibleActionInterface *press = child(QStringLiteral("Untitled"))->actionInterface();
    ASSERT_TRUE(press);
    press->doAction(QAccessibleActionInterface::pressAction());
    QTest::qWait(0);
    EXPECT_EQ(chosen, std::vector<QString>{QStringLiteral("blank")});
    EXPECT_TRUE(child(QStringLiteral("Untitled"))->state().selected);
    EXPECT_FALSE(child(QStringLiteral("Call the bank"))->state().selected);
}

// Beside the tasks with no day review a day's header opens nothing: a screen reader still reads
// each day as a header of its column, which takes no action and no keyboard stop.
TEST_F(KeyboardFixture, BesideTheTasksWithoutAReviewTheDaysAreReadButNotStops)
{
    model.setStandalone(false);
    model.requestRefresh(true);
    QTest::qWait(0);
    TimeGridHeader &header = *view->dayHeader();
    QAccessibleInterface *row = QAccessible::queryAccessibleInterface(&header);
    ASSERT_TRUE(row);
    QStringList days;
    for (int i = 0; i < row->childCount(); ++i) {
        QAccessibleInterface *child = row->child(i);
        ASSERT_TRUE(child);
        EXPECT_EQ(row->indexOfChild(child), i);
        if (child->role() != QAccessible::ColumnHeader)
            continue;
        days << child->text(QAccessible::Name);
        EXPECT_FALSE(child->state().focusable);
        EXPECT_TRUE(child->state().readOnly);
        QAccessibleActionInterface *actions = child->actionInterface();
        EXPECT_TRUE(!actions || actions->actionNames().isEmpty());
        EXPECT_TRUE(header.rect().contains(header.mapFromGlobal(child->rect().center())));
    }
    ASSERT_EQ(days.size(), 7) << days.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(days.value(0), QStringLiteral("Review Monday, June 8, 2026"));
    EXPECT_EQ(days.value(6), QStringLiteral("Review Sunday, June 14, 2026"));
    // The keyboard goes from the first day's all-day event, not through the names.
    FocusLog log{&header};
    header.clearFocus();
    header.setFocus(Qt::TabFocusReason);
    EXPECT_EQ(log.last(), QStringLiteral("Offsite"));
    QTest::keyClick(&header, Qt::Key_Return);
    EXPECT_TRUE(modes.empty()) << "no day opened";

    // With the review the days are stops again, not read twice.
    TasksCalendarModel::Callbacks callbacks = model.callbacks();
    callbacks.onReviewDay = [](Date) {};
    model.setCallbacks(callbacks);
    QTest::qWait(0);
    int headers = 0;
    for (int i = 0; i < row->childCount(); ++i)
        headers += row->child(i)->role() == QAccessible::ColumnHeader;
    EXPECT_EQ(headers, 0);
}

// A day whose plans overlap is marked with the design's warning symbol, the same on every system,
// not with a character of whatever font has one: the marked header differs from the unmarked one
// by exactly that symbol's pixels.
TEST_F(KeyboardFixture, ADaysOverlapMarkIsTheWarningSymbol)
{
    desktop.desktopEvents.push_back(named("mac:review", "Review", at(cal, 2026, 6, 9, 9, 30), at(cal, 2026, 6, 9, 10, 30)));
    model.requestRefresh(true);
    QTest::qWait(0);
    TimeGridHeader &header = *view->dayHeader();
    const QImage plain = header.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    TasksCalendarModel::Callbacks callbacks = model.callbacks();
    callbacks.onReviewDay = [](Date) {};
    model.setCallbacks(callbacks);
    model.requestRefresh(true);
    QTest::qWait(0);
    const QImage marked = header.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(plain.size(), marked.size());
    QRect changed;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            if (plain.pixel(x, y) != marked.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
    ASSERT_FALSE(changed.isEmpty()) << "no mark drawn";

    const QImage symbol = Icons::pixmap(QStringLiteral("exclamationmark.triangle"), 11, view->canvas()->spec().secondaryLabel, false,
                                        header.devicePixelRatioF())
                              .toImage()
                              .convertToFormat(QImage::Format_ARGB32);
    QRect inked;
    for (int y = 0; y < symbol.height(); ++y)
        for (int x = 0; x < symbol.width(); ++x)
            if (qAlpha(symbol.pixel(x, y)) > 0)
                inked |= QRect(x, y, 1, 1);
    ASSERT_EQ(changed.size(), inked.size()) << "a mark of another shape";
    QImage expected = plain;
    QPainter painter(&expected);
    painter.drawImage(changed.topLeft() - inked.topLeft(), symbol);
    painter.end();
    int worst = 0;
    for (int y = changed.top(); y <= changed.bottom(); ++y)
        for (int x = changed.left(); x <= changed.right(); ++x) {
            const QRgb a = expected.pixel(x, y);
            const QRgb b = marked.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        }
    EXPECT_LE(worst, 2);
}

// The review's name is a catalogue text, so a translation reaches what a screen reader says.
TEST_F(KeyboardFixture, TheDayReviewNameIsTranslated)
{
    const test::TableTranslator translator({{"Review %@", QStringLiteral("%@ pr\u00FCfen")}});
    model.setStandalone(false);
    model.requestRefresh(true);
    QTest::qWait(0);
    QAccessibleInterface *row = QAccessible::queryAccessibleInterface(view->dayHeader());
    ASSERT_TRUE(row);
    QStringList days;
    for (int i = 0; i < row->childCount(); ++i)
        if (row->child(i)->role() == QAccessible::ColumnHeader)
            days << row->child(i)->text(QAccessible::Name);
    ASSERT_EQ(days.size(), 7) << days.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(days.value(0), QStringLiteral("Monday, June 8, 2026 pr\u00FCfen"));
}

// In the month a day's number, its chips and its overflow are stops: down walks a day and on to
// the week below, left and right go to the neighbouring days; Return opens what is there.
TEST_F(KeyboardFixture, ArrowsWalkTheMonthAndReturnOpensADayOrAnEvent)
{
    model.setViewMode(CalendarViewMode::month);
    QTest::qWait(0);
    MonthGridWidget &month = *view->monthGrid();
    FocusLog log{&month};
    month.rebuild();
    ASSERT_TRUE(month.focusPolicy() & Qt::TabFocus);
    month.setFocus(Qt::TabFocusReason);
    EXPECT_EQ(log.last(), QStringLiteral("Open Wednesday, June 10, 2026"));
    keys(&month, {Qt::Key_Left, Qt::Key_Down});
    EXPECT_EQ(log.last(), QStringLiteral("Standup")) << "the chip under Tuesday's number";
    QTest::keyClick(&month, Qt::Key_Return);
    EXPECT_EQ(model.selectedEventID(), TasksCalendarModel::eventSelectionKey(desktop.desktopEvents[0], at(cal, 2026, 6, 9)));
    QTest::keyClick(&month, Qt::Key_Down);
    EXPECT_EQ(log.last(), QStringLiteral("Open Tuesday, June 16, 2026"));
    QTest::keyClick(&month, Qt::Key_Up);
    EXPECT_EQ(log.last(), QStringLiteral("Standup"));
    // Across, the place within the day is kept where the neighbour has one.
    keys(&month, {Qt::Key_Right, Qt::Key_Right});
    EXPECT_EQ(log.last(), QStringLiteral("Open Thursday, June 11, 2026"));
    QTest::keyClick(&month, Qt::Key_Down);
    EXPECT_EQ(log.last(), QStringLiteral("Offsite"));
    QTest::keyClick(&month, Qt::Key_Up);
    QTest::keyClick(&month, Qt::Key_Return);
    ASSERT_FALSE(modes.empty());
    EXPECT_EQ(modes.back(), CalendarViewMode::day);
    EXPECT_EQ(model.anchorDate(), at(cal, 2026, 6, 11));
}

// Each month's title in the year is a button: a Tab stop, named by the month, opened by Return
// or Space; up from a month's first week reaches it, down from it goes back to the days.
TEST_F(KeyboardFixture, TheYearsMonthTitlesAreButtonsAndItsDaysAreReached)
{
    model.setViewMode(CalendarViewMode::year);
    QTest::qWait(0);
    YearGridWidget &year = *view->yearGrid();
    year.rebuild();
    FocusLog log{&year};
    ASSERT_EQ(year.titles().size(), 12u);
    YearMonthTitle *december = year.titles()[11];
    QAccessibleInterface *title = QAccessible::queryAccessibleInterface(december);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->role(), QAccessible::Button);
    EXPECT_EQ(title->text(QAccessible::Name), QStringLiteral("December"));
    EXPECT_TRUE(december->focusPolicy() & Qt::TabFocus);
    EXPECT_TRUE(december->isVisible());

    // The year's own children: its titles and a button per day of each month.
    QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(&year);
    ASSERT_EQ(grid->childCount(), 12 + 365);
    EXPECT_EQ(grid->child(12)->text(QAccessible::Name), QStringLiteral("Open Thursday, January 1, 2026"));

    year.setFocus(Qt::TabFocusReason);
    EXPECT_EQ(log.last(), QStringLiteral("Open Wednesday, June 10, 2026"));
    QTest::keyClick(&year, Qt::Key_Up);
    EXPECT_EQ(log.last(), QStringLiteral("Open Wednesday, June 3, 2026"));
    QTest::keyClick(&year, Qt::Key_Up);
    ASSERT_TRUE(year.titles()[5]->hasFocus()) << "up from the first week reaches June's title";
    QTest::keyClick(year.titles()[5], Qt::Key_Down);
    EXPECT_TRUE(year.hasFocus());
    EXPECT_EQ(log.last(), QStringLiteral("Open Monday, June 1, 2026"));
    keys(&year, {Qt::Key_Right, Qt::Key_Return});
    ASSERT_FALSE(modes.empty());
    EXPECT_EQ(modes.back(), CalendarViewMode::day);
    EXPECT_EQ(model.anchorDate(), at(cal, 2026, 6, 2));

    model.setViewMode(CalendarViewMode::year);
    QTest::qWait(0);
    december->setFocus(Qt::TabFocusReason);
    // Its ring is the house's accent ring.
    const QColor accent = SystemColors::color(SystemColor::controlAccent, AppearanceMonitor::shared().current());
    const QImage ring = december->grab().toImage();
    int accentPixels = 0;
    for (int y = 0; y < ring.height(); ++y)
        for (int x = 0; x < ring.width(); ++x) {
            const QColor c = ring.pixelColor(x, y);
            accentPixels += std::abs(c.red() - accent.red()) + std::abs(c.green() - accent.green()) + std::abs(c.blue() - accent.blue()) < 60;
        }
    EXPECT_GT(accentPixels, 40) << "no accent ring with the keyboard on the title";
    QTest::keyClick(december, Qt::Key_Return);
    EXPECT_EQ(modes.back(), CalendarViewMode::month);
    EXPECT_EQ(model.anchorDate(), at(cal, 2026, 12, 1));
}

// A task carried from the panel over the Calendar page's month outlines the day under it as it
// moves, and nothing once the drag leaves; beside the tasks no day is outlined.
TEST_F(KeyboardFixture, TheMonthDayUnderACarriedTaskIsOutlined)
{
    model.setViewMode(CalendarViewMode::month);
    QTest::qWait(0);
    MonthGridWidget &month = *view->monthGrid();
    month.rebuild();
    ASSERT_EQ(month.spec().cells.size(), 35u);
    const auto outlined = [&] {
        std::vector<int> cells;
        for (std::size_t i = 0; i < month.spec().cells.size(); ++i)
            if (month.spec().cells[i].dropTarget)
                cells.push_back(int(i));
        return cells;
    };
    const auto centre = [&](int cell) { return month.mapToGlobal(month.spec().cells[std::size_t(cell)].frame.center().toPoint()); };
    view->hoverTask(centre(17));
    EXPECT_EQ(model.overviewDropDay(), std::optional(at(cal, 2026, 6, 18)));
    EXPECT_EQ(outlined(), std::vector<int>{17});
    view->hoverTask(centre(3));
    EXPECT_EQ(outlined(), std::vector<int>{3});
    view->hoverTask(std::nullopt);
    EXPECT_TRUE(outlined().empty());

    // Each shown cell keeps its day registered; on another month the days shown in both keep
    // theirs, and a day no longer shown leaves.
    const auto screenRect = [&](const MonthCellSpec &c) { return QRectF(month.mapToGlobal(c.frame.topLeft()), c.frame.size()); };
    const MonthCellSpec june18 = month.spec().cells[17];
    EXPECT_EQ(view->dropFrames().screenFrame(june18.day), std::optional(screenRect(june18)));
    const MonthCellSpec last = month.spec().cells.back();
    model.setAnchorDate(at(cal, 2026, 7, 1));
    QTest::qWait(0);
    month.rebuild();
    const auto found = std::find_if(month.spec().cells.begin(), month.spec().cells.end(), [&](const MonthCellSpec &c) { return c.day == last.day; });
    ASSERT_NE(found, month.spec().cells.end()) << "July shows the last day of June's grid";
    const MonthCellSpec kept = *found;
    view->hoverTask(month.mapToGlobal(kept.frame.center().toPoint()));
    EXPECT_EQ(model.overviewDropDay(), std::optional(last.day));
    EXPECT_EQ(view->dropFrames().screenFrame(last.day), std::optional(screenRect(kept)));
    EXPECT_FALSE(view->dropFrames().screenFrame(june18.day)) << "a day no longer shown keeps no frame";
    view->hoverTask(std::nullopt);

    model.setStandalone(false);
    view->hoverTask(centre(17));
    EXPECT_FALSE(model.overviewDropDay());
}

// On the Calendar page the outline of the day under a carried task takes the contrast-aware
// accent (the label colour in high contrast), in the month and in the year, as today's tint does.
TEST_F(KeyboardFixture, TheCarriedTasksOutlineTakesThePagesAccent)
{
    const Appearance contrast = Appearance::named(false, true);
    const QColor wanted = AppPrimaryColor::shared().accentColor().resolve(contrast);
    ASSERT_NE(wanted, AppPrimaryColor::shared().pairColor().resolve(contrast)) << "the appearance tells the two apart";
    const auto opaque = [](QColor color) { return color.rgb(); };

    model.setViewMode(CalendarViewMode::month);
    QTest::qWait(0);
    MonthGridWidget &month = *view->monthGrid();
    month.appearance = [&] { return contrast; };
    month.rebuild();
    const QRectF cell = month.spec().cells[17].frame;
    view->hoverTask(month.mapToGlobal(cell.center().toPoint()));
    ASSERT_TRUE(month.spec().cells[17].dropTarget);
    const QImage monthImage = month.grab().toImage();
    const QPoint onMonthOutline(int(cell.left()) + 1, int(cell.center().y()));
    EXPECT_EQ(opaque(monthImage.pixelColor(onMonthOutline * monthImage.devicePixelRatio())), opaque(wanted));

    view->hoverTask(std::nullopt);
    model.setViewMode(CalendarViewMode::year);
    QTest::qWait(0);
    YearGridWidget &year = *view->yearGrid();
    year.appearance = [&] { return contrast; };
    year.rebuild();
    const YearMonthSpec &june = year.spec().months[5];
    const YearDaySpec *day = nullptr;
    for (const YearDaySpec &d : june.days)
        if (!d.filler && cal.isSameDay(d.day, at(cal, 2026, 6, 17)))
            day = &d;
    ASSERT_TRUE(day);
    const QRectF frame = day->frame.translated(june.frame.topLeft());
    view->hoverTask(year.mapToGlobal(frame.center().toPoint()));
    ASSERT_EQ(model.overviewDropDay(), std::optional(at(cal, 2026, 6, 17)));
    const QImage yearImage = year.grab().toImage();
    const QPoint onYearOutline(int(frame.left()), int(frame.center().y()));
    EXPECT_EQ(opaque(yearImage.pixelColor(onYearOutline * yearImage.devicePixelRatio())), opaque(wanted));
}

// The click on a month's name still opens the month.
TEST_F(KeyboardFixture, ClickingAMonthsTitleOpensIt)
{
    model.setViewMode(CalendarViewMode::year);
    QTest::qWait(0);
    YearGridWidget &year = *view->yearGrid();
    year.rebuild();
    QTest::mouseClick(year.titles()[2], Qt::LeftButton);
    ASSERT_FALSE(modes.empty());
    EXPECT_EQ(modes.back(), CalendarViewMode::month);
    EXPECT_EQ(model.anchorDate(), at(cal, 2026, 3, 1));
}

} // namespace keyboard_test
