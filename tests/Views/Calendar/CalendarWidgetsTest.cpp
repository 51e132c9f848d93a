// The calendar's widgets offscreen, driven by real mouse and key events: quick create, a task
// block dragged to another slot, the all-day lane, the month's day numbers, the painted items
// as accessible buttons.

#include "CalendarFakes.h"
#include "CalendarModelEnvironment.h"
#include "Ostrel/CalendarBoard/Board/CalendarEventDetailsHost.h"
#include "Ostrel/CalendarBoard/Board/EventDetailsPopover.h"
#include "Ostrel/CalendarBoard/Board/OverviewGrids.h"
#include "Ostrel/CalendarBoard/Events/TaskCalendarEventDetails.h"
#include "Ostrel/CalendarBoard/Events/CalendarEventEditor.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarView.h"
#include "Ostrel/CalendarBoard/Board/TimeGridCanvas.h"
#include "Ostrel/CalendarBoard/Board/TimeGridHeader.h"
#include "Ostrel/CalendarBoard/Board/TimeGridLayout.h"
#include "Ostrel/Design/SessionScroll.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Base/NotificationCenter.h"

#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolTip>
#include <QtGui/QKeyEvent>
#include <QtGui/QPaintEvent>

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"

#include <gtest/gtest.h>

#include <QtCore/QAbstractEventDispatcher>
#include <xcb/xcb.h>

#include <array>
#include <cmath>
#include <optional>
#include <functional>

using namespace ostrel;
using namespace ostrel::calendar;
using namespace ostrel::calendar::testing;

namespace widgets_test {

const GregorianCalendar cal(QStringLiteral("UTC"), 2, QStringLiteral("en_US"));

TasksCalendarModel::Environment environment(Date now)
{
    return signedOutEnvironment(cal, now);
}

struct WidgetFixture : ::testing::Test {
    Date now = at(cal, 2026, 6, 10, 8);
    TasksCalendarModel model{environment(now)};
    FakeCalendarService desktop;
    std::unique_ptr<TasksCalendarView> view;
    std::vector<std::pair<QString, Date>> created;
    std::vector<std::pair<QString, Date>> rescheduled;
    std::vector<CalendarViewMode> modes;

    void SetUp() override
    {
        model.setAnchorDate(at(cal, 2026, 6, 10, 12));
        TasksCalendarModel::Callbacks callbacks;
        callbacks.onCreateTask = [this](const QString &title, Date date) { created.emplace_back(title, date); };
        callbacks.onReschedule = [this](const TaskOut &task, Date date) { rescheduled.emplace_back(task.id, date); };
        callbacks.onChangeViewMode = [this](CalendarViewMode mode) {
            modes.push_back(mode);
            model.setViewMode(mode);
        };
        model.setCallbacks(callbacks);
        model.setSources(nullptr, &desktop, nullptr);
        view = std::make_unique<TasksCalendarView>(model);
        view->setClock([this] { return now; });
        view->resize(54 + 7 * 100 + 30, 700);
        view->show();
        QTest::qWait(0);
    }
    TimeGridCanvas &canvas() { return *view->canvas(); }
    QPoint slotPoint(int day, int minute)
    {
        const double dw = canvas().spec().dayWidth;
        return QPoint(int(54 + day * dw + dw / 2), int(minute / 60.0 * canvas().spec().hourHeight + 2));
    }
};

// The week grid reports the divider above it to its host, in the host's coordinates, each time it
// moves: when the header above it changes height and when the view moves in the host.
TEST_F(WidgetFixture, TheGridsTopEdgeIsReportedToTheHostWhenItMoves)
{
    std::vector<double> reported;
    TasksCalendarModel::Callbacks callbacks = model.callbacks();
    callbacks.onTimeGridBoundaryChange = [&](double y) { reported.push_back(y); };
    model.setCallbacks(callbacks);
    QWidget host;
    host.resize(54 + 7 * 100 + 30, 800);
    struct Unparent {
        TasksCalendarView *view;
        ~Unparent() { view->setParent(nullptr); }
    } unparent{view.get()};
    view->setParent(&host);
    view->move(0, 40);
    view->show();
    model.setViewMode(CalendarViewMode::week);
    host.show();
    ASSERT_TRUE(view->isVisible());
    QTest::qWait(20);
    const auto dividerTop = [&] { return double(view->gridScroller()->mapTo(&host, QPoint(0, 0)).y() - 1); };
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), dividerTop());
    EXPECT_GT(reported.back(), 40) << "below the header rows, not at the view's top";

    const double beside = reported.back();
    model.setStandalone(true);
    QTest::qWait(20);
    EXPECT_NE(reported.back(), beside) << "the calendar-only header moves the grid";
    EXPECT_EQ(reported.back(), dividerTop());

    view->move(0, 70);
    QTest::qWait(20);
    EXPECT_EQ(reported.back(), dividerTop());
    for (std::size_t i = 1; i < reported.size(); ++i)
        EXPECT_NE(reported[i], reported[i - 1]) << "an unchanged edge is not reported again";
}

// A change of the desktop's appearance while the calendar is on screen repaints its grid there and
// then, not at the next visit, in the new appearance's colours (the week's grid and header, the
// month's cells).
TEST_F(WidgetFixture, AnAppearanceChangeRepaintsTheGridOnScreen)
{
    const Appearance dark = Appearance::darkAppearance();
    const QColor darkBackground = SystemColors::color(SystemColor::textBackground, dark);
    ASSERT_NE(canvas().spec().background, darkBackground);
    AppearanceMonitor::shared().setOverride(dark);
    QTest::qWait(50);
    EXPECT_EQ(canvas().spec().background, darkBackground);
    // The header draws from the grid's layout: a cell's ink is the dark appearance's label.
    const QImage header = view->dayHeader()->grab().toImage();
    const QRectF cell = view->dayHeader()->headerCell(3);
    EXPECT_EQ(header.pixelColor(int(cell.left()) + 3, int(cell.bottom()) - 2).lightness(), darkBackground.lightness())
        << "the header's background is the dark one";
    model.setViewMode(CalendarViewMode::month);
    QTest::qWait(20);
    AppearanceMonitor::shared().setOverride(std::nullopt);
    QTest::qWait(50);
    EXPECT_EQ(view->monthGrid()->spec().label, SystemColors::color(SystemColor::label, AppearanceMonitor::shared().current()));
    AppearanceMonitor::shared().setOverride(dark);
    QTest::qWait(50);
    EXPECT_EQ(view->monthGrid()->spec().label, SystemColors::color(SystemColor::label, dark));
    AppearanceMonitor::shared().setOverride(std::nullopt);
    model.setViewMode(CalendarViewMode::week);
    QTest::qWait(20);

    struct PaintCount : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } count;
    QTest::qWait(50);
    canvas().installEventFilter(&count);
    AppearanceMonitor::shared().setOverride(Appearance::darkAppearance());
    QTest::qWait(50);
    AppearanceMonitor::shared().setOverride(std::nullopt);
    canvas().removeEventFilter(&count);
    EXPECT_GT(count.paints, 0);
}

// Beside the tasks the header is one block: the bar, then its rows 6 points apart, padded 18 at
// the sides, 16 above and 10 below, on the text background. Its captions (the status, the access
// row's text and symbol, the hint) take the muted foreground of each appearance; the Calendar
// page's line is padded at its sides only, on the page's own background.
TEST_F(WidgetFixture, TheHeaderBlockStacksItsRowsAndItsCaptionsAreMuted)
{
    const auto inkOf = [](const QLabel *icon) -> QColor {
        const QImage image = icon->pixmap().toImage();
        // The most opaque pixel carries the ink undiluted by antialiasing.
        QColor ink;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (const QColor c = image.pixelColor(x, y); c.alpha() > ink.alpha() || !ink.isValid())
                    ink = c;
        return ink;
    };
    desktop.readable = false;
    Q_EMIT desktop.authorizationChanged();
    QTest::qWait(0);
    auto *header = view->findChild<QWidget *>(QStringLiteral("calendar.header"));
    auto *bar = view->findChild<QLabel *>(QStringLiteral("calendar.title"))->parentWidget();
    auto *icon = view->findChild<QLabel *>(QStringLiteral("calendar.accessRow.icon"));
    auto *text = view->findChild<QLabel *>(QStringLiteral("calendar.accessRow.text"));
    auto *hint = view->findChild<QLabel *>(QStringLiteral("calendar.nothingPlanned"));
    auto *status = view->findChild<QLabel *>(QStringLiteral("calendar.status"));
    ASSERT_TRUE(header && bar && icon && text && hint && status);
    ASSERT_TRUE(view->accessRow()->isVisible());
    const QPoint barAt = bar->mapTo(view.get(), QPoint(0, 0));
    const QPoint rowAt = view->accessRow()->mapTo(view.get(), QPoint(0, 0));
    EXPECT_EQ(barAt, QPoint(18, 16));
    EXPECT_EQ(rowAt.x(), 18);
    EXPECT_EQ(rowAt.y() - (barAt.y() + bar->height()), 6);
    EXPECT_EQ(header->height() - (view->accessRow()->y() + view->accessRow()->height()), 10);
    EXPECT_TRUE(view->autoFillBackground());
    EXPECT_EQ(view->backgroundRole(), QPalette::Base);

    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const Appearance appearance = Appearance::named(dark, false);
        AppearanceMonitor::shared().setOverride(appearance);
        QCoreApplication::processEvents();
        const QColor muted = SystemAppearance::metadataLabel(appearance);
        EXPECT_EQ(text->palette().color(QPalette::WindowText), muted);
        EXPECT_EQ(hint->palette().color(QPalette::WindowText), muted);
        EXPECT_EQ(status->palette().color(QPalette::WindowText), muted);
        EXPECT_EQ(inkOf(icon).rgb(), muted.rgb()) << inkOf(icon).name().toStdString();
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);

    model.setStandalone(true);
    EXPECT_FALSE(view->autoFillBackground());
    EXPECT_EQ(header->layout()->contentsMargins(), QMargins(18, 0, 18, 0));
}

// Beside the tasks the load-status row, the calendar-access row and the "Nothing planned" hint
// take the contrast-aware foreground too, in every appearance, not the muted caption colour.
TEST_F(WidgetFixture, TheStatusRowsBesideTheTasksTakeTheContrastForeground)
{
    model.setStandalone(false);
    QTest::qWait(0);
    auto *status = view->findChild<QLabel *>(QStringLiteral("calendar.status"));
    auto *access = view->findChild<QLabel *>(QStringLiteral("calendar.accessRow.text"));
    auto *hint = view->findChild<QLabel *>(QStringLiteral("calendar.nothingPlanned"));
    ASSERT_TRUE(status && access && hint);
    for (const Appearance &appearance : Appearance::all()) {
        SCOPED_TRACE(appearance.name().toStdString());
        AppearanceMonitor::shared().setOverride(appearance);
        QCoreApplication::processEvents();
        EXPECT_EQ(status->palette().color(QPalette::WindowText), ContrastForeground::color(status, false));
        EXPECT_EQ(access->palette().color(QPalette::WindowText), ContrastForeground::color(access, false));
        EXPECT_EQ(hint->palette().color(QPalette::WindowText), ContrastForeground::color(hint, false));
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// The Calendar page's status line takes the contrast-aware foreground in every appearance (it
// parts from the muted caption colour in high contrast), and follows a switch of appearance.
TEST_F(WidgetFixture, TheCalendarPagesStatusLineTakesTheContrastForeground)
{
    model.setStandalone(true);
    QTest::qWait(0);
    auto *status = view->findChild<QLabel *>(QStringLiteral("calendar.status"));
    ASSERT_TRUE(status);
    for (const Appearance &appearance : Appearance::all()) {
        SCOPED_TRACE(appearance.name().toStdString());
        AppearanceMonitor::shared().setOverride(appearance);
        QCoreApplication::processEvents();
        EXPECT_EQ(status->palette().color(QPalette::WindowText), ContrastForeground::color(status, false));
    }
    ASSERT_NE(ContrastForeground::color(status, false), SystemAppearance::metadataLabel(Appearance::named(true, true)))
        << "the two colours must differ somewhere for this to tell them apart";
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// The year's weekday letters take the contrast-aware foreground in every appearance, not the
// plain secondary label (they part in high contrast).
TEST_F(WidgetFixture, TheYearsWeekdayLettersTakeTheContrastForeground)
{
    model.setViewMode(CalendarViewMode::year);
    QTest::qWait(0);
    YearGridWidget &year = *view->yearGrid();
    bool parted = false;
    for (const Appearance &appearance : Appearance::all()) {
        SCOPED_TRACE(appearance.name().toStdString());
        AppearanceMonitor::shared().setOverride(appearance);
        QCoreApplication::processEvents();
        ASSERT_FALSE(year.spec().months.empty());
        EXPECT_EQ(year.spec().weekdayInk, ContrastForeground::color(&year, false));
        parted = parted || year.spec().weekdayInk != year.spec().secondaryLabel;
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
    EXPECT_TRUE(parted) << "the two colours must differ somewhere for this to tell them apart";
}

// The month's weekday header is drawn in the contrast-aware foreground in every appearance.
TEST_F(WidgetFixture, TheMonthsWeekdayHeaderTakesTheContrastForeground)
{
    model.setViewMode(CalendarViewMode::month);
    QTest::qWait(0);
    MonthGridWidget &month = *view->monthGrid();
    bool parted = false;
    for (const Appearance &appearance : Appearance::all()) {
        SCOPED_TRACE(appearance.name().toStdString());
        AppearanceMonitor::shared().setOverride(appearance);
        QCoreApplication::processEvents();
        ASSERT_EQ(month.spec().weekdays.size(), 7);
        const QColor ink = ContrastForeground::color(&month, false);
        EXPECT_EQ(month.spec().weekdayInk, ink);
        parted = parted || ink != month.spec().secondaryLabel;
        // The letters are drawn in it: over white, a letter's solid pixels are the ink over white.
        int column = 0;
        while (column < 7 && month.spec().cells[std::size_t(column)].weekend)
            ++column;
        const int w = month.width() / 7;
        QImage image(month.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        month.render(&image, {}, QRegion(column * w, 0, w, 36), QWidget::DrawChildren);
        const double a = ink.alphaF();
        const auto over = [a](int c) { return int(std::lround(c * a + 255 * (1 - a))); };
        int inked = 0;
        for (int y = 0; y < 36; ++y)
            for (int x = column * w; x < (column + 1) * w; ++x) {
                const QColor px = image.pixelColor(x, y);
                if (std::abs(px.red() - over(ink.red())) <= 2 && std::abs(px.green() - over(ink.green())) <= 2
                    && std::abs(px.blue() - over(ink.blue())) <= 2)
                    ++inked;
            }
        EXPECT_GT(inked, 0) << "no pixel of the header letter is in the ink";
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
    EXPECT_TRUE(parted) << "the two colours must differ somewhere for this to tell them apart";
}

// The time grid's hour labels are drawn in the contrast-aware foreground in every appearance,
// not the plain secondary label.
TEST_F(WidgetFixture, TheHourLabelsTakeTheContrastForeground)
{
    bool parted = false;
    for (const Appearance &appearance : Appearance::all()) {
        SCOPED_TRACE(appearance.name().toStdString());
        AppearanceMonitor::shared().setOverride(appearance);
        QCoreApplication::processEvents();
        TimeGridCanvas &grid = canvas();
        const QColor ink = ContrastForeground::color(&grid, false);
        parted = parted || ink != SystemColors::color(SystemColor::secondaryLabel, appearance);
        // Hour 2's label row, inside the gutter; the grid's own background sits under it.
        const int top = int(2 * grid.spec().hourHeight) - 1;
        const QRect row(0, top, 44, 20);
        QImage image(grid.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        grid.render(&image, row.topLeft(), QRegion(row), QWidget::DrawChildren);
        const QColor base = image.pixelColor(1, top + 1);
        const double a = ink.alphaF();
        const auto over = [a](int c, int under) { return int(std::lround(c * a + under * (1 - a))); };
        int inked = 0;
        for (int y = row.top(); y <= row.bottom(); ++y)
            for (int x = row.left(); x <= row.right(); ++x) {
                const QColor px = image.pixelColor(x, y);
                if (std::abs(px.red() - over(ink.red(), base.red())) <= 2 && std::abs(px.green() - over(ink.green(), base.green())) <= 2
                    && std::abs(px.blue() - over(ink.blue(), base.blue())) <= 2)
                    ++inked;
            }
        EXPECT_GT(inked, 0) << "no pixel of the hour label is in the ink";
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
    EXPECT_TRUE(parted) << "the two colours must differ somewhere for this to tell them apart";
}

TEST_F(WidgetFixture, ClickAnEmptySlotTypeAndReturnCreatesTheTask)
{
    QTest::mouseClick(&canvas(), Qt::LeftButton, {}, slotPoint(3, 14 * 60 + 30));
    ASSERT_TRUE(model.creationDraft());
    QLineEdit *field = canvas().creationField();
    ASSERT_TRUE(field->isVisible());
    EXPECT_FALSE(canvas().addButton()->isEnabled());
    // A screen reader names the empty field as its placeholder reads.
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(field);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("New task"));
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("Call Sam"));
    EXPECT_TRUE(canvas().addButton()->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].first, QStringLiteral("Call Sam"));
    EXPECT_EQ(created[0].second, at(cal, 2026, 6, 11, 14, 30));
    EXPECT_FALSE(field->isVisible());

    // Escape closes a card and keeps nothing half-created.
    QTest::mouseClick(&canvas(), Qt::LeftButton, {}, slotPoint(1, 10 * 60));
    ASSERT_TRUE(model.creationDraft());
    QTest::keyClick(canvas().creationField(), Qt::Key_Escape);
    EXPECT_FALSE(model.creationDraft());
    EXPECT_EQ(created.size(), 1u);
}

// A click on an empty slot while an event's details are open only closes them, as a click beside
// a popover does; the next click opens the card.
TEST_F(WidgetFixture, AClickThatClosesAnEventsDetailsCreatesNothing)
{
    model.selectEvent(event(QStringLiteral("server:1:e"), at(cal, 2026, 6, 9, 10), at(cal, 2026, 6, 9, 11)), at(cal, 2026, 6, 9));
    ASSERT_TRUE(model.selectedEventID());
    QTest::mouseClick(&canvas(), Qt::LeftButton, {}, slotPoint(3, 14 * 60 + 30));
    EXPECT_FALSE(model.selectedEventID());
    EXPECT_FALSE(model.creationDraft());
    QTest::mouseClick(&canvas(), Qt::LeftButton, {}, slotPoint(3, 14 * 60 + 30));
    EXPECT_TRUE(model.creationDraft());
}

// Beside the task list the grid plans only when the account can: otherwise it is the plain
// calendar, whose empty slot opens the card and makes a task due at that time.
TEST_F(WidgetFixture, AnAccountThatCannotPlanCreatesTasksFromEmptySlots)
{
    FakePlanning planning;
    planning.schedulable = false;
    std::vector<Date> captures;
    std::vector<Date> newEvents;
    TasksCalendarModel::Callbacks callbacks = model.callbacks();
    callbacks.onStartCapture = [&](Date date) { captures.push_back(date); };
    model.setCallbacks(callbacks);
    model.setPlanningNeedsScheduling(true);
    model.setSources(nullptr, &desktop, &planning);
    EXPECT_EQ(model.planning(), nullptr);
    EXPECT_EQ(model.planningSource(), &planning);

    QTest::mouseClick(&canvas(), Qt::LeftButton, {}, slotPoint(2, 9 * 60 + 45));
    ASSERT_TRUE(model.creationDraft()) << "no capture is started that the account could not plan";
    EXPECT_TRUE(captures.empty());
    QLineEdit *field = canvas().creationField();
    ASSERT_TRUE(field->isVisible());
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("Book the room"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0], std::pair(QStringLiteral("Book the room"), at(cal, 2026, 6, 10, 9, 45)));

    // The account gains planning while a card is open: the card made under the other rule closes,
    // and the next click on an empty slot starts a capture there.
    QTest::mouseClick(&canvas(), Qt::LeftButton, {}, slotPoint(4, 11 * 60));
    ASSERT_TRUE(model.creationDraft());
    planning.schedulable = true;
    Q_EMIT planning.changed();
    EXPECT_EQ(model.planning(), &planning);
    EXPECT_FALSE(model.creationDraft());
    QTest::qWait(0);
    EXPECT_FALSE(canvas().creationField()->isVisible());
    QTest::mouseClick(&canvas(), Qt::LeftButton, {}, slotPoint(4, 11 * 60));
    EXPECT_FALSE(model.creationDraft());
    EXPECT_EQ(captures, std::vector<Date>{at(cal, 2026, 6, 12, 11)});

    // Where planning need not be possible (the Calendar page), a model that cannot schedule
    // still keeps the click for the page: here it asks for a new event.
    planning.schedulable = false;
    model.setPlanningNeedsScheduling(false);
    callbacks.onCreateEvent = [&](Date date) { newEvents.push_back(date); };
    model.setCallbacks(callbacks);
    QTest::mouseClick(&canvas(), Qt::LeftButton, {}, slotPoint(0, 8 * 60 + 15));
    EXPECT_FALSE(model.creationDraft());
    EXPECT_EQ(newEvents, std::vector<Date>{at(cal, 2026, 6, 8, 8, 15)});
    EXPECT_EQ(created.size(), 1u);
    model.setSources(nullptr, &desktop, nullptr);
}

TEST_F(WidgetFixture, DraggingATaskBlockMovesItsDueTime)
{
    model.setTasks({task("report", at(cal, 2026, 6, 10, 9))});
    const QPoint from = slotPoint(2, 9 * 60) + QPoint(0, 5);
    const QPoint to = slotPoint(4, 11 * 60);
    QTest::mousePress(&canvas(), Qt::LeftButton, {}, from);
    QTest::mouseMove(&canvas(), from + QPoint(2, 1));
    EXPECT_FALSE(model.draggingTaskID()) << "under 4 points no drag starts";
    QTest::mouseMove(&canvas(), (from + to) / 2);
    QTest::mouseMove(&canvas(), to);
    ASSERT_TRUE(model.draggingTaskID());
    ASSERT_TRUE(canvas().spec().dropMarker);
    EXPECT_TRUE(canvas().spec().dropMarkerLabel.startsWith(QStringLiteral("Fri 11:00"))) << canvas().spec().dropMarkerLabel.toStdString();
    QTest::mouseRelease(&canvas(), Qt::LeftButton, {}, to);
    ASSERT_EQ(rescheduled.size(), 1u);
    EXPECT_EQ(rescheduled[0].second, at(cal, 2026, 6, 12, 11));
    EXPECT_FALSE(canvas().spec().dropMarker);
}

// The task block's press is its drag handle's: a Control-click is left to the block's menu,
// Escape gives a press up before it is a drag (its release opens nothing), and the grid leaving
// the screen gives a drag up.
TEST_F(WidgetFixture, ATaskBlocksPressIsItsDragHandles)
{
    std::vector<QString> selected;
    TasksCalendarModel::Callbacks callbacks = model.callbacks();
    callbacks.onSelectTask = [&](const QString &id) { selected.push_back(id); };
    model.setCallbacks(callbacks);
    model.setTasks({task("report", at(cal, 2026, 6, 10, 9))});
    const QPoint on = slotPoint(2, 9 * 60) + QPoint(0, 5);

    QTest::mouseClick(&canvas(), Qt::LeftButton, Qt::ControlModifier, on);
    EXPECT_TRUE(selected.empty()) << "a Control-click is not the handle's";
    QTest::mouseClick(&canvas(), Qt::LeftButton, {}, on);
    EXPECT_EQ(selected, std::vector<QString>{QStringLiteral("report")});

    selected.clear();
    QTest::mousePress(&canvas(), Qt::LeftButton, {}, on);
    QTest::keyClick(&canvas(), Qt::Key_Escape);
    QTest::mouseRelease(&canvas(), Qt::LeftButton, {}, on);
    EXPECT_TRUE(selected.empty()) << "the press was given up";
    EXPECT_FALSE(model.draggingTaskID());

    const QPoint to = slotPoint(4, 11 * 60);
    QTest::mousePress(&canvas(), Qt::LeftButton, {}, on);
    QTest::mouseMove(&canvas(), on + QPoint(0, 8));
    QTest::mouseMove(&canvas(), to);
    ASSERT_TRUE(model.draggingTaskID());
    view->hide();
    EXPECT_FALSE(model.draggingTaskID()) << "the drag went with the grid";
    view->show();
    QTest::qWait(0);
    QTest::mouseRelease(&canvas(), Qt::LeftButton, {}, to);
    EXPECT_TRUE(rescheduled.empty());
    EXPECT_TRUE(selected.empty());
}

// A task block leads its title with the accent's circle, and its bar lies over the block's own
// leading edge (rounded with it), not inset inside it.
TEST_F(WidgetFixture, ATaskBlockLeadsWithItsCircleAndItsBarOnTheEdge)
{
    model.setTasks({task("report", at(cal, 2026, 6, 10, 9))});
    canvas().rebuild();
    const GridItemSpec *block = nullptr;
    for (const GridItemSpec &item : canvas().spec().items)
        if (item.kind == GridItemSpec::Kind::task)
            block = &item;
    ASSERT_TRUE(block);
    const QImage image = canvas().grab().toImage();
    ASSERT_EQ(image.devicePixelRatio(), 1.0);
    const QColor accent = block->bar;
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 && std::abs(a.blue() - b.blue()) <= 8;
    };
    const QRectF frame = block->frame;
    const int middle = int(frame.center().y());
    EXPECT_TRUE(near(image.pixelColor(int(std::ceil(frame.left())), middle), accent)) << "the bar starts at the block's edge";
    EXPECT_FALSE(near(image.pixelColor(int(std::ceil(frame.left())) + 4, middle), accent)) << "and is 3 points wide";
    // The circle: ink of the accent's hue (bluer than the block's fill by more than half the
    // accent's own lead, which the title's grey letters never are) between the padding and the title.
    const auto lead = [](QColor c) { return c.blue() - c.red(); };
    const QColor fill = image.pixelColor(int(frame.right()) - 4, middle);
    ASSERT_GT(lead(accent), lead(fill) + 40) << "the accent tells itself apart from the fill";
    bool circle = false;
    for (int y = int(frame.top()) + 3; y < int(frame.top()) + 20 && !circle; ++y)
        for (int x = int(std::ceil(frame.left())) + 6; x < int(std::ceil(frame.left())) + 14 && !circle; ++x)
            circle = lead(image.pixelColor(x, y)) > (lead(accent) + lead(fill)) / 2;
    EXPECT_TRUE(circle) << "no accent circle before the title";
}

// The selection outline lies inside the block's border: selecting a block changes no pixel just
// above or below it, where the hour rules and the neighbouring blocks are drawn.
TEST_F(WidgetFixture, ASelectedTaskBlocksOutlineStaysInsideItsBorder)
{
    model.setTasks({task("report", at(cal, 2026, 6, 10, 9))});
    canvas().rebuild();
    const auto blockFrame = [this]() -> std::optional<QRectF> {
        for (const GridItemSpec &item : canvas().spec().items)
            if (item.kind == GridItemSpec::Kind::task)
                return item.frame;
        return std::nullopt;
    };
    const std::optional<QRectF> frame = blockFrame();
    ASSERT_TRUE(frame);
    const QImage plain = canvas().grab().toImage();
    ASSERT_EQ(plain.devicePixelRatio(), 1.0);
    model.setSelectedTaskID(QStringLiteral("report"));
    canvas().rebuild();
    ASSERT_EQ(blockFrame(), frame);
    const QImage selected = canvas().grab().toImage();
    const int above = int(std::ceil(frame->top())) - 1;
    const int below = int(std::floor(frame->bottom()));
    const int inside = int(std::ceil(frame->top()));
    int insideChanged = 0;
    for (int x = int(frame->left()) + 8; x < int(frame->right()) - 8; ++x) {
        EXPECT_EQ(selected.pixelColor(x, above), plain.pixelColor(x, above)) << "outline above the block at x " << x;
        EXPECT_EQ(selected.pixelColor(x, below), plain.pixelColor(x, below)) << "outline below the block at x " << x;
        insideChanged += selected.pixelColor(x, inside) != plain.pixelColor(x, inside);
    }
    EXPECT_GT(insideChanged, 0) << "no outline along the block's top";
}

TEST_F(WidgetFixture, ThePointerWithinOneQuarterHourRepaintsNothing)
{
    struct PaintCount : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    const QPoint cell = slotPoint(3, 15 * 60);
    QTest::mouseMove(&canvas(), cell);
    QTest::qWait(20);
    ASSERT_EQ(model.hoverSlot(), (GridSlot{3, 900}));
    canvas().installEventFilter(&counter);
    for (const QPoint step : {QPoint(-20, 2), QPoint(15, 5), QPoint(25, 8)})
        QTest::mouseMove(&canvas(), cell + step);
    QTest::qWait(20);
    EXPECT_EQ(counter.paints, 0);
    QTest::mouseMove(&canvas(), slotPoint(3, 15 * 60 + 15));
    QTest::qWait(20);
    EXPECT_GT(counter.paints, 0) << "the next quarter hour moves the ghost";
    canvas().removeEventFilter(&counter);
}

// With another section in front the grid's changes wait for its return. Back on the same week,
// the first frame paints the grid as it was left and the new one lands a turn later, the header
// told; back on another week the new days are made before anything paints.
TEST_F(WidgetFixture, ChangesWhileAwayLandAfterTheFirstFrameOfTheReturn)
{
    const auto titles = [&] {
        QStringList out;
        for (const GridItemSpec &item : canvas().spec().items)
            out << item.title;
        out.sort();
        return out;
    };
    int later = 0;
    QObject::connect(&canvas(), &TimeGridCanvas::rebuiltLater, &canvas(), [&] { ++later; });
    model.setTasks({task("report", at(cal, 2026, 6, 10, 9))});
    EXPECT_EQ(titles(), QStringList{"report"}) << "in view, a change is made at once";

    view->hide();
    const int made = canvas().rebuilds();
    model.setTasks({task("report", at(cal, 2026, 6, 10, 9)), task("review", at(cal, 2026, 6, 11, 10))});
    model.setHostActive(true);
    EXPECT_EQ(canvas().rebuilds(), made) << "nothing is made while away";

    // The page's own show changes the model in the same turn.
    view->show();
    model.setTasks({task("report", at(cal, 2026, 6, 10, 9)), task("review", at(cal, 2026, 6, 11, 10)),
                    task("plan", at(cal, 2026, 6, 12, 11))});
    EXPECT_EQ(canvas().rebuilds(), made);
    EXPECT_EQ(titles(), QStringList{"report"}) << "the first frame is the grid as it was left";
    QTest::qWait(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(canvas().rebuilds(), made + 1) << "one rebuild for every change made meanwhile";
    EXPECT_EQ(titles(), (QStringList{"plan", "report", "review"}));
    EXPECT_EQ(later, 1);

    view->hide();
    model.setAnchorDate(at(cal, 2026, 6, 17, 12));
    view->show();
    EXPECT_EQ(canvas().spec().days, model.currentPeriod().days) << "another week is never painted as the old one";
    QTest::qWait(0);
    EXPECT_EQ(canvas().spec().days, model.currentPeriod().days);
}

// Tasks, sessions and events landing in one turn are laid out once, after the turn; whatever
// reads the grid before then (a click, a frame) finds the new layout already.
TEST_F(WidgetFixture, ChangesOfOneTurnAreLaidOutOnceAndReadFresh)
{
    std::vector<QString> selected;
    TasksCalendarModel::Callbacks callbacks = model.callbacks();
    callbacks.onSelectTask = [&](const QString &id) { selected.push_back(id); };
    model.setCallbacks(callbacks);
    const TaskOut report = task("report", at(cal, 2026, 6, 10, 9));
    model.setTasks({report});
    QTest::qWait(0);
    // The columns stay as they are: where a Friday block will be is known before it is made.
    const QPoint friday = slotPoint(4, 11 * 60 + 10);
    const int made = canvas().rebuilds();
    model.setTasks({report, task("review", at(cal, 2026, 6, 11, 10))});
    model.setSelectedTaskID(QStringLiteral("report"));
    model.setCreatingTask(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(canvas().rebuilds(), made + 1) << "one layout for the turn's three changes";

    // Nothing has run since the change: the click still lands on the block it made.
    model.setTasks({report, task("plan", at(cal, 2026, 6, 12, 11))});
    const QPointF global = canvas().mapToGlobal(QPointF(friday));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(friday), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&canvas(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(friday), global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&canvas(), &release);
    EXPECT_EQ(selected, std::vector<QString>{QStringLiteral("plan")});

    // A frame painted straight after a change shows it, as the settled grid does.
    model.setTasks({report});
    const QImage soon = canvas().grab().toImage();
    QCoreApplication::processEvents();
    EXPECT_EQ(soon, canvas().grab().toImage());
    EXPECT_EQ(canvas().spec().items.size(), 1u);
}

// The page tells the model it is leaving before the grid is hidden: nothing is laid out for a
// grid about to go, and the return lays it out once. Still in view with the program in the
// background, a change lands a turn later.
TEST_F(WidgetFixture, LeavingThePageLaysOutNothing)
{
    model.setTasks({task("report", at(cal, 2026, 6, 10, 9))});
    QTest::qWait(0);
    const int made = canvas().rebuilds();
    model.setHostActive(false);
    view->hide();
    QTest::qWait(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(canvas().rebuilds(), made);

    view->show();
    model.setHostActive(true);
    QTest::qWait(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(canvas().rebuilds(), made + 1) << "made once on the return";

    model.setAppActive(false);
    model.setTasks({task("report", at(cal, 2026, 6, 10, 9)), task("review", at(cal, 2026, 6, 11, 10))});
    QTest::qWait(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(canvas().spec().items.size(), 2u);
    model.setAppActive(true);
}

// What the canvas was asked to paint, summed over its paint events.
struct PaintedArea : QObject {
    QRegion painted;
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent *>(event)->region();
            ++paints;
        }
        return false;
    }
};

// The requested day's flash shows at once and fades, painting only its own column each step; with
// reduced motion it ends in one step, again only there.
TEST_F(WidgetFixture, TheDayFlashRepaintsOnlyItsColumn)
{
    CalendarDayHighlight &flash = model.dayHighlight();
    flash.setTiming(60, 120);
    model.setStandalone(true);
    model.setHostActive(true);
    model.setAppActive(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return flash.opacity() == 0 && !flash.isFading(); }, 3000));
    QTest::qWait(20);
    const TimeGridSpec &s = canvas().spec();
    ASSERT_EQ(s.selectedColumn, std::optional<int>(2));
    const QRect column = QRectF(54 + 2 * s.dayWidth, 0, s.dayWidth, s.height).toAlignedRect().adjusted(-2, 0, 2, 0);
    // An empty spot of the flashed day, between two hour rules.
    const QPoint spot(column.center().x(), int(3.5 * s.hourHeight));
    const QColor resting = canvas().grab().toImage().pixelColor(spot);

    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "fading");
        flash.reduceMotion = [reduced] { return reduced; };
        model.requestDayHighlight();
        EXPECT_EQ(flash.opacity(), 1);
        EXPECT_NE(canvas().grab().toImage().pixelColor(spot), resting) << "the flash shows at once";
        PaintedArea area;
        canvas().installEventFilter(&area);
        ASSERT_TRUE(QTest::qWaitFor([&] { return flash.opacity() == 0 && !flash.isFading(); }, 3000));
        QTest::qWait(30);
        canvas().removeEventFilter(&area);
        EXPECT_GT(area.paints, 0);
        if (reduced)
            EXPECT_LE(area.paints, 2) << "on, then off in one step";
        EXPECT_TRUE((area.painted - QRegion(column)).isEmpty()) << "painted past the flashed day: " << area.painted.boundingRect().width();
        EXPECT_EQ(canvas().grab().toImage().pixelColor(spot), resting) << "faded out";
    }
}

// In the month the flash paints only its day's cell.
TEST_F(WidgetFixture, TheMonthFlashRepaintsOnlyItsCell)
{
    CalendarDayHighlight &flash = model.dayHighlight();
    flash.setTiming(40, 80);
    model.setStandalone(true);
    model.setViewMode(CalendarViewMode::month);
    model.setHostActive(true);
    model.setAppActive(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return flash.opacity() == 0 && !flash.isFading(); }, 3000));
    QTest::qWait(20);
    MonthGridWidget &month = *view->monthGrid();
    ASSERT_TRUE(month.isVisible());
    QRect cell;
    for (const MonthCellSpec &c : month.spec().cells)
        if (c.selected)
            cell = c.frame.toAlignedRect().adjusted(-1, -1, 1, 1);
    ASSERT_FALSE(cell.isEmpty());
    PaintedArea area;
    month.installEventFilter(&area);
    model.requestDayHighlight();
    ASSERT_TRUE(QTest::qWaitFor([&] { return flash.opacity() == 0 && !flash.isFading(); }, 3000));
    QTest::qWait(30);
    month.removeEventFilter(&area);
    EXPECT_GT(area.paints, 1);
    EXPECT_TRUE((area.painted - QRegion(cell)).isEmpty()) << "painted past the flashed day";
}

// The flash stands behind the flashed day's header and all-day lane too, as a column with the
// grid's below, and its fade repaints only that column of them.
TEST_F(WidgetFixture, TheDayFlashShowsBehindTheDayHeaderAndTheAllDayLane)
{
    CalendarDayHighlight &flash = model.dayHighlight();
    flash.setTiming(60, 120);
    model.setStandalone(true);
    model.setHostActive(true);
    model.setAppActive(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return flash.opacity() == 0 && !flash.isFading(); }, 3000));
    QTest::qWait(20);
    TimeGridHeader &header = *view->dayHeader();
    const TimeGridSpec &s = canvas().spec();
    ASSERT_EQ(s.selectedColumn, std::optional<int>(2));
    // Empty spots at the left edge of a day's header cell and of its all-day lane, clear of text.
    const auto spots = [&](int day) {
        const QRectF cell = header.headerCell(day);
        const QRectF chip = header.chipRect(day, 0);
        return std::array<QPoint, 2>{QPoint(int(cell.left() + 3), int(cell.top() + 3)), QPoint(int(chip.left() + 2), int(chip.bottom() - 2))};
    };
    const auto colours = [&](const std::array<QPoint, 2> &at) {
        const QImage image = header.grab().toImage();
        return std::array<QColor, 2>{image.pixelColor(at[0]), image.pixelColor(at[1])};
    };
    const auto flashed = spots(2), other = spots(4);
    const auto flashedAtRest = colours(flashed), otherAtRest = colours(other);
    const QRect column = QRectF(54 + 2 * s.dayWidth, 0, s.dayWidth, header.height()).toAlignedRect().adjusted(-2, 0, 2, 0);

    flash.reduceMotion = [] { return false; };
    PaintedArea area;
    header.installEventFilter(&area);
    model.requestDayHighlight();
    ASSERT_EQ(flash.opacity(), 1);
    const auto flashedLit = colours(flashed);
    EXPECT_NE(flashedLit[0], flashedAtRest[0]) << "the day header shows the flash";
    EXPECT_NE(flashedLit[1], flashedAtRest[1]) << "the all-day lane shows the flash";
    EXPECT_EQ(colours(other), otherAtRest) << "another day stays as it was";
    area.painted = QRegion();
    area.paints = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return flash.opacity() == 0 && !flash.isFading(); }, 3000));
    QTest::qWait(30);
    header.removeEventFilter(&area);
    EXPECT_GT(area.paints, 0) << "the fade is painted";
    EXPECT_TRUE((area.painted - QRegion(column)).isEmpty()) << "painted past the flashed day: " << area.painted.boundingRect().width();
    EXPECT_EQ(colours(flashed), flashedAtRest) << "faded out";
}

// A weekend day's column, on the grid and behind the day header and the all-day lane, is the
// background under the label colour at 4.5 % of its opacity.
TEST_F(WidgetFixture, WeekendColumnsAreTheLabelAtFourAndAHalfPercentOverTheBackground)
{
    QTest::qWait(20);
    TimeGridHeader &header = *view->dayHeader();
    const TimeGridSpec &s = canvas().spec();
    ASSERT_EQ(s.weekendColumns, (std::vector<int>{5, 6})) << "Saturday and Sunday of a week from Monday";
    ASSERT_FALSE(s.selectedColumn);
    const QColor label = s.label;
    // 4.5 % of the label colour's own opacity (the label is translucent).
    const double share = 0.045 * label.alphaF();
    const auto shaded = [&](const QColor &base) {
        const auto mix = [share](int top, int under) { return top * share + under * (1 - share); };
        return std::array<double, 3>{mix(label.red(), base.red()), mix(label.green(), base.green()), mix(label.blue(), base.blue())};
    };
    const auto expectShaded = [&](const QColor &weekday, const QColor &weekend, const char *where) {
        ASSERT_GT(std::abs(weekday.lightness() - label.lightness()), 150) << where << ": the shade must show";
        const std::array<double, 3> want = shaded(weekday);
        EXPECT_NEAR(weekend.red(), want[0], 1) << where;
        EXPECT_NEAR(weekend.green(), want[1], 1) << where;
        EXPECT_NEAR(weekend.blue(), want[2], 1) << where;
    };
    // Empty spots between two hour rules on the grid, and in the all-day lane of the header.
    const QImage grid = canvas().grab().toImage();
    const auto gridSpot = [&](int day) { return QPoint(int(54 + (day + 0.5) * s.dayWidth), int(3.5 * s.hourHeight)); };
    expectShaded(grid.pixelColor(gridSpot(0)), grid.pixelColor(gridSpot(5)), "grid");
    const QImage top = header.grab().toImage();
    const auto laneSpot = [&](int day) {
        const QRectF chip = header.chipRect(day, 0);
        return QPoint(int(chip.left() + 2), int(chip.bottom() - 2));
    };
    expectShaded(top.pixelColor(laneSpot(0)), top.pixelColor(laneSpot(6)), "all-day lane");
}

// A change the header does not draw repaints none of it; one day's new chip repaints that day's
// column only.
TEST_F(WidgetFixture, TheHeaderRepaintsOnlyTheDaysWhoseCellsChanged)
{
    model.setTasks({task("errand", at(cal, 2026, 6, 10, 23, 59))});
    QTest::qWait(20);
    TimeGridHeader &header = *view->dayHeader();
    const double dw = canvas().spec().dayWidth;
    PaintedArea area;
    header.installEventFilter(&area);
    // A timed due is drawn on the grid, not in the lane.
    model.setTasks({task("errand", at(cal, 2026, 6, 10, 23, 59)), task("call", at(cal, 2026, 6, 11, 10))});
    QTest::qWait(20);
    EXPECT_EQ(area.paints, 0) << "painted " << area.painted.boundingRect().x() << "+" << area.painted.boundingRect().width();
    EXPECT_EQ(canvas().spec().items.size(), 1u);
    // A second date-only task on Friday: one more chip in a column whose lane has room for it.
    model.setTasks({task("errand", at(cal, 2026, 6, 10, 23, 59)), task("call", at(cal, 2026, 6, 11, 10)),
                    task("post", at(cal, 2026, 6, 12, 23, 59))});
    QTest::qWait(20);
    header.removeEventFilter(&area);
    const QRect friday = QRectF(54 + 4 * dw, 0, dw, header.height()).toAlignedRect().adjusted(-2, 0, 2, 0);
    EXPECT_GT(area.paints, 0);
    EXPECT_TRUE(area.painted.intersects(header.chipRect(4, 0).toAlignedRect()));
    EXPECT_TRUE((area.painted - QRegion(friday)).isEmpty()) << "painted past Friday: " << area.painted.boundingRect().x() << "+"
                                                           << area.painted.boundingRect().width();
}

// Which part of the header a new layout paints again.
// A narrow column still shows a due chip's time: the title gives way, down to nothing.
TEST(TimeGridHeaderChip, TheDueTimeKeepsItsWidthAndTheTitleTakesTheRest)
{
    struct Case {
        double room, time, titleWidth, timeWidth;
    } const cases[] = {
        {200, 40, 156, 44},
        {54, 40, 10, 44},   // narrower than twice the time: the time stays
        {30, 40, 0, 30},
        {54, -1, 54, 0},    // no time
    };
    for (const Case &c : cases) {
        const auto [title, time] = laneChipTextWidths(c.room, c.time);
        EXPECT_DOUBLE_EQ(title, c.titleWidth) << c.room << " " << c.time;
        EXPECT_DOUBLE_EQ(time, c.timeWidth) << c.room << " " << c.time;
    }
}

TEST(TimeGridHeaderChange, CoversTheChangedDaysOrAllOfItWhenTheFrameChanges)
{
    const auto chip = [](const char *title) {
        LaneChipSpec c;
        c.title = QString::fromLatin1(title);
        return c;
    };
    TimeGridSpec before;
    before.dayWidth = 100;
    for (int i = 0; i < 7; ++i) {
        DayHeaderSpec h;
        h.weekday = QStringLiteral("D%1").arg(i);
        h.number = QString::number(i + 1);
        before.headers.push_back(h);
        before.days.push_back(Date::fromUnixSeconds(86400.0 * i));
    }
    before.allDay.resize(7);
    before.allDay[1].push_back(chip("errand"));
    const QRect whole(0, 0, 754, 120);
    const auto column = [&](int day) { return QRect(54 + day * 100 - 1, 0, 103, 120); };
    struct Case {
        const char *name;
        std::function<void(TimeGridSpec &)> change;
        QRegion expected;
    };
    const std::vector<Case> cases = {
        {"nothing drawn changes", [](TimeGridSpec &s) { s.items.push_back(GridItemSpec{}); }, QRegion()},
        {"a chip's title", [](TimeGridSpec &s) { s.allDay[1][0].title = QStringLiteral("errands"); }, QRegion(column(1))},
        {"a day becomes today", [](TimeGridSpec &s) { s.headers[5].today = true; }, QRegion(column(5))},
        {"a chip in a column with room", [&](TimeGridSpec &s) { s.allDay[3].push_back(chip("post")); }, QRegion(column(3))},
        {"the lane grows", [&](TimeGridSpec &s) { s.allDay[1].push_back(chip("more")); }, QRegion(whole)},
        {"the day width", [](TimeGridSpec &s) { s.dayWidth = 90; }, QRegion(whole)},
        {"the flashed day", [](TimeGridSpec &s) { s.selectedColumn = 2; }, QRegion(whole)},
        {"the colours", [](TimeGridSpec &s) { s.label = Qt::white; }, QRegion(whole)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TimeGridSpec after = before;
        c.change(after);
        EXPECT_EQ(timeGridHeaderChange(before, after, whole), c.expected);
    }
}

// A block that comes or moves repaints where it was and where it is, not the rest of the week.
TEST_F(WidgetFixture, AChangedBlockRepaintsOnlyItsPlaces)
{
    model.setTasks({task("report", at(cal, 2026, 6, 10, 9)), task("review", at(cal, 2026, 6, 12, 14))});
    QTest::qWait(20);
    const auto frameOf = [&](const QString &title) {
        for (const GridItemSpec &item : canvas().spec().items)
            if (item.title == title)
                return item.frame.toAlignedRect();
        return QRect();
    };
    const QRect report = frameOf("report"), reviewBefore = frameOf("review");
    ASSERT_FALSE(report.isEmpty());
    PaintedArea area;
    canvas().installEventFilter(&area);
    model.setTasks({task("report", at(cal, 2026, 6, 10, 9)), task("review", at(cal, 2026, 6, 11, 11))});
    QTest::qWait(20);
    canvas().removeEventFilter(&area);
    const QRect reviewAfter = frameOf("review");
    EXPECT_GT(area.paints, 0);
    EXPECT_TRUE(area.painted.contains(reviewBefore.center()) && area.painted.contains(reviewAfter.center()));
    EXPECT_FALSE(area.painted.intersects(report)) << "the block that stayed is not painted again";
}

// Which part of the grid a new layout paints again: only the places of what changed, or all of it
// when the columns or colours change.
TEST(TimeGridChange, CoversWhatChangedAndSparesTheRest)
{
    TimeGridSpec base;
    base.dayWidth = 100;
    for (int d = 0; d < 7; ++d)
        base.days.push_back(at(cal, 2026, 6, 8 + d));
    base.hourLabels = std::vector<QString>(24, QStringLiteral("9 AM"));
    base.background = Qt::white;
    base.label = Qt::black;
    const auto block = [](const QString &id, int day, QRectF frame) {
        GridItemSpec item;
        item.layoutID = id;
        item.dayIndex = day;
        item.frame = frame;
        item.title = id;
        item.fill = QColor(200, 220, 255);
        return item;
    };
    const QRectF a(56, 100, 96, 40), b(356, 300, 96, 40), elsewhere(656, 500, 96, 40);
    base.items = {block("task-a", 0, a), block("task-b", 3, b)};
    base.ghost = QRectF(456, 600, 96, 16);
    const QRect whole(0, 0, 754, 1152);

    struct Case {
        const char *name;
        std::function<void(TimeGridSpec &)> change;
        std::vector<QRectF> covered;
        std::vector<QRectF> spared;
        bool everything = false;
    };
    const Case cases[] = {
        {"nothing", [](TimeGridSpec &) {}, {}, {a, b, *base.ghost}},
        {"a block moved", [&](TimeGridSpec &s) { s.items[0].frame = elsewhere; }, {a, elsewhere}, {b}},
        {"a block came", [&](TimeGridSpec &s) { s.items.push_back(block("event-0", 6, elsewhere)); }, {elsewhere}, {a, b}},
        {"a block went", [](TimeGridSpec &s) { s.items.erase(s.items.begin() + 1); }, {b}, {a}},
        {"a title", [](TimeGridSpec &s) { s.items[1].title = QStringLiteral("renamed"); }, {b}, {a}},
        {"a block's fill", [](TimeGridSpec &s) { s.items[0].fill = Qt::red; }, {a}, {b}},
        {"the blocks' order", [](TimeGridSpec &s) { std::swap(s.items[0], s.items[1]); }, {a, b}, {}},
        {"the ghost moved", [](TimeGridSpec &s) { s.ghost = QRectF(456, 700, 96, 16); }, {*base.ghost, QRectF(456, 700, 96, 16)}, {a, b}},
        {"the ghost's hint", [](TimeGridSpec &s) {
             s.ghostHintLines = {QStringLiteral("9:00 - 9:15")};
             s.ghostHintFrame = QRectF(456, 560, 90, 30);
         }, {*base.ghost, QRectF(456, 560, 90, 30)}, {a, b}},
        {"the current time", [](TimeGridSpec &s) { s.nowLine = QLineF(256, 420, 356, 420); }, {QRectF(256, 419, 100, 2)}, {a, b}},
        {"the selected day", [](TimeGridSpec &s) { s.selectedColumn = 2; }, {}, {}, true},
        {"the colours", [](TimeGridSpec &s) { s.background = Qt::black; }, {}, {}, true},
        {"the week", [](TimeGridSpec &s) { s.days[0] = at(cal, 2026, 6, 15); }, {}, {}, true},
    };
    for (const Case &c : cases) {
        TimeGridSpec after = base;
        c.change(after);
        const QRegion region = timeGridChange(base, after, whole);
        if (c.everything) {
            EXPECT_EQ(region, QRegion(whole)) << c.name;
            continue;
        }
        for (const QRectF &frame : c.covered)
            EXPECT_TRUE((QRegion(frame.toAlignedRect()) - region).isEmpty()) << c.name << ": leaves part of a changed place";
        for (const QRectF &frame : c.spared)
            EXPECT_FALSE(region.intersects(frame.toAlignedRect())) << c.name << ": paints an unchanged place";
        if (c.covered.empty())
            EXPECT_TRUE(region.isEmpty()) << c.name;
    }
}

TEST_F(WidgetFixture, AllDayChipDragsToAnotherDay)
{
    model.setTasks({task("errand", at(cal, 2026, 6, 10, 23, 59))});
    TimeGridHeader &header = *view->dayHeader();
    const QPoint from = header.chipRect(2, 0).center().toPoint();
    const QPoint to = header.chipRect(5, 0).center().toPoint();
    QTest::mousePress(&header, Qt::LeftButton, {}, from);
    QTest::mouseMove(&header, from + QPoint(30, 0));
    QTest::mouseMove(&header, to);
    EXPECT_EQ(model.allDayTarget(), 5);
    QTest::mouseRelease(&header, Qt::LeftButton, {}, to);
    ASSERT_EQ(rescheduled.size(), 1u);
    EXPECT_EQ(rescheduled[0].second, at(cal, 2026, 6, 13, 23, 59));
}

// The lane's chips follow the drag handle's rules: Escape gives a press up before and after the
// threshold, a click counts only over the chip pressed, a drag whose lane hides is given up, and a
// Control-click is not the lane's.
TEST_F(WidgetFixture, AllDayChipPressesFollowTheDragHandlesRules)
{
    std::vector<QString> selected;
    TasksCalendarModel::Callbacks callbacks = model.callbacks();
    callbacks.onSelectTask = [&](const QString &id) { selected.push_back(id); };
    model.setCallbacks(callbacks);
    model.setTasks({task("errand", at(cal, 2026, 6, 10, 23, 59)), task("post", at(cal, 2026, 6, 13, 23, 59))});
    QTest::qWait(0);
    TimeGridHeader &header = *view->dayHeader();
    const QPoint errand = header.chipRect(2, 0).center().toPoint();
    const QPoint post = header.chipRect(5, 0).center().toPoint();
    const QPoint between = header.chipRect(4, 0).center().toPoint();
    struct Case {
        const char *what;
        std::function<void()> run;
        std::vector<QString> selected;
    };
    const Case cases[] = {
        {"a click selects the chip", [&] { QTest::mouseClick(&header, Qt::LeftButton, {}, errand); }, {QStringLiteral("errand")}},
        {"Escape after the threshold",
         [&] {
             QTest::mousePress(&header, Qt::LeftButton, {}, errand);
             QTest::mouseMove(&header, errand + QPoint(30, 0));
             QTest::mouseMove(&header, between);
             ASSERT_EQ(model.allDayTarget(), 4);
             QTest::keyClick(&header, Qt::Key_Escape);
             EXPECT_FALSE(model.draggingAllDayID()) << "the chip is put back at once";
             QTest::mouseMove(&header, between + QPoint(4, 0));
             QTest::mouseRelease(&header, Qt::LeftButton, {}, between);
         },
         {}},
        {"Escape before the threshold",
         [&] {
             QTest::mousePress(&header, Qt::LeftButton, {}, errand);
             QTest::mouseMove(&header, errand + QPoint(2, 0));
             QTest::keyClick(&header, Qt::Key_Escape);
             QTest::mouseRelease(&header, Qt::LeftButton, {}, errand);
         },
         {}},
        {"let go over another chip",
         [&] {
             QTest::mousePress(&header, Qt::LeftButton, {}, errand);
             QTest::mouseRelease(&header, Qt::LeftButton, {}, post);
         },
         {}},
        {"the lane hides during the drag",
         [&] {
             QTest::mousePress(&header, Qt::LeftButton, {}, errand);
             QTest::mouseMove(&header, errand + QPoint(30, 0));
             QTest::mouseMove(&header, between);
             header.hide();
             EXPECT_FALSE(model.draggingAllDayID());
             header.show();
             QTest::mouseRelease(&header, Qt::LeftButton, {}, between);
         },
         {}},
        {"a Control-click", [&] { QTest::mouseClick(&header, Qt::LeftButton, Qt::ControlModifier, errand); }, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        selected.clear();
        rescheduled.clear();
        c.run();
        EXPECT_EQ(selected, c.selected);
        EXPECT_TRUE(rescheduled.empty());
        EXPECT_FALSE(model.draggingAllDayID());
        EXPECT_FALSE(model.allDayTarget());
        EXPECT_NE(QWidget::mouseGrabber(), &header) << "the press let the mouse go";
    }
}

TEST_F(WidgetFixture, HeaderAndMonthDaysOpenTheDay)
{
    model.setStandalone(true);
    TimeGridHeader &header = *view->dayHeader();
    QTest::mouseClick(&header, Qt::LeftButton, {}, header.headerCell(3).center().toPoint());
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes.back(), CalendarViewMode::day);
    EXPECT_EQ(model.anchorDate(), at(cal, 2026, 6, 11));

    model.setViewMode(CalendarViewMode::month);
    QTest::qWait(0);
    MonthGridWidget &month = *view->monthGrid();
    month.rebuild();
    ASSERT_EQ(month.spec().cells.size(), 35u);   // June 2026 from Monday Jun 1
    const MonthCellSpec &cell = month.spec().cells[17];
    QTest::mouseClick(&month, Qt::LeftButton, {}, month.numberRect(cell).center().toPoint());
    EXPECT_EQ(modes.back(), CalendarViewMode::day);
    EXPECT_EQ(model.anchorDate(), at(cal, 2026, 6, 18));
}

// Where a double click on a day makes an event, it makes one at 09:00 and stays in the month; a
// single click on the number still opens the day, once the double click can no longer come.
TEST_F(WidgetFixture, ADoubleClickedMonthDayMakesAnEventWithoutOpeningTheDay)
{
    model.setStandalone(true);
    std::vector<Date> newEvents;
    TasksCalendarModel::Callbacks callbacks = model.callbacks();
    callbacks.onCreateEvent = [&](Date date) { newEvents.push_back(date); };
    model.setCallbacks(callbacks);
    model.setViewMode(CalendarViewMode::month);
    QTest::qWait(0);
    MonthGridWidget &month = *view->monthGrid();
    month.rebuild();
    ASSERT_EQ(month.spec().cells.size(), 35u);
    const QPoint number = month.numberRect(month.spec().cells[17]).center().toPoint();
    const std::size_t modesBefore = modes.size();

    QTest::mouseClick(&month, Qt::LeftButton, {}, number);
    QTest::mouseDClick(&month, Qt::LeftButton, {}, number);
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    EXPECT_EQ(newEvents, std::vector<Date>{at(cal, 2026, 6, 18, 9)});
    EXPECT_EQ(modes.size(), modesBefore) << "the double click also opened the day";
    EXPECT_EQ(model.viewMode(), CalendarViewMode::month);

    QTest::mouseClick(&month, Qt::LeftButton, {}, number);
    EXPECT_EQ(modes.size(), modesBefore) << "a single click opens the day only once no second click can come";
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    ASSERT_EQ(modes.size(), modesBefore + 1);
    EXPECT_EQ(modes.back(), CalendarViewMode::day);
    EXPECT_EQ(model.anchorDate(), at(cal, 2026, 6, 18));
    EXPECT_EQ(newEvents.size(), 1u);
}

TEST_F(WidgetFixture, PaintedItemsAreAccessibleButtons)
{
    desktop.desktopEvents = {[] {
        TaskCalendarEvent e = event("mac:standup", at(cal, 2026, 6, 9, 9), at(cal, 2026, 6, 9, 10));
        e.title = QStringLiteral("Standup");
        e.sourceName = QStringLiteral("Work");
        e.macCalendarID = QStringLiteral("cal-a");
        return e;
    }()};
    desktop.watched = {QStringLiteral("cal-a")};
    model.requestRefresh(true);
    QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(&canvas());
    ASSERT_TRUE(grid);
    QAccessibleInterface *found = nullptr;
    for (int i = 0; i < grid->childCount(); ++i)
        if (QAccessibleInterface *child = grid->child(i); child && child->text(QAccessible::Name) == QStringLiteral("Standup"))
            found = child;
    ASSERT_TRUE(found);
    EXPECT_EQ(found->role(), QAccessible::Button);
    // The value rides in the description too: AT-SPI passes no value text on.
    EXPECT_EQ(found->text(QAccessible::Description), found->text(QAccessible::Value) + QStringLiteral(". View event details"));
    EXPECT_TRUE(found->text(QAccessible::Value).endsWith(QStringLiteral(", Work")));
    ASSERT_TRUE(found->actionInterface());
    found->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(model.selectedEventID(), TasksCalendarModel::eventSelectionKey(desktop.desktopEvents[0], at(cal, 2026, 6, 9)));
}

// An event block's start time sits right under its title: a 45-minute block with a one-line title
// has room for it, and shows it there, not below an empty second line (where it would not fit).
TEST_F(WidgetFixture, AnEventsStartTimeSitsUnderItsTitle)
{
    desktop.desktopEvents = {[] {
        TaskCalendarEvent e = event("mac:standup", at(cal, 2026, 6, 9, 10), at(cal, 2026, 6, 9, 10, 45));
        e.title = QStringLiteral("Standup");
        e.macCalendarID = QStringLiteral("cal-a");
        return e;
    }()};
    desktop.watched = {QStringLiteral("cal-a")};
    model.requestRefresh(true);
    canvas().rebuild();
    const GridItemSpec *block = nullptr;
    for (const GridItemSpec &item : canvas().spec().items)
        if (item.kind == GridItemSpec::Kind::event)
            block = &item;
    ASSERT_TRUE(block);
    ASSERT_FALSE(block->timeText.isEmpty()) << "45 minutes show the start time";
    const QImage image = canvas().grab().toImage();
    ASSERT_EQ(image.devicePixelRatio(), 1.0);
    const double line = QFontMetricsF(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium))).height();
    const QRectF frame = block->frame;
    const QColor fill = image.pixelColor(int(frame.right()) - 3, int(frame.bottom()) - 2);
    const auto inked = [&](double top, double bottom) {
        int count = 0;
        for (int y = int(std::ceil(top)); y < int(bottom); ++y)
            for (int x = int(frame.left()) + 6; x < int(frame.left()) + 50; ++x) {
                const QColor c = image.pixelColor(x, y);
                count += std::abs(c.lightness() - fill.lightness()) > 60;
            }
        return count;
    };
    EXPECT_GT(inked(frame.top() + 3, frame.top() + 3 + line), 0) << "the title";
    EXPECT_GT(inked(frame.top() + 3 + line + 1, frame.bottom()), 0) << "the start time under it";
}

// An event's start time and the lane's "All-day" label are drawn in the contrast-aware
// foreground, in every appearance, not the plain secondary label (they part in high contrast).
TEST_F(WidgetFixture, AnEventsTimeAndTheLaneLabelTakeTheContrastForeground)
{
    desktop.desktopEvents = {[] {
        TaskCalendarEvent e = event("mac:review", at(cal, 2026, 6, 9, 10), at(cal, 2026, 6, 9, 11));
        e.title = QStringLiteral("Review");
        e.macCalendarID = QStringLiteral("cal-a");
        return e;
    }()};
    desktop.watched = {QStringLiteral("cal-a")};
    model.requestRefresh(true);
    QTest::qWait(0);
    auto *header = view->findChild<TimeGridHeader *>();
    ASSERT_TRUE(header);
    // Pixels of `rect` in `ink` laid over `base`: the fully covered ones of a glyph.
    const auto inked = [](const QImage &image, const QRect &rect, const QColor &ink, const QColor &base) {
        const double a = ink.alphaF();
        const auto over = [a](int c, int under) { return int(std::lround(c * a + under * (1 - a))); };
        int count = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QColor px = image.pixelColor(x, y);
                count += std::abs(px.red() - over(ink.red(), base.red())) <= 2 && std::abs(px.green() - over(ink.green(), base.green())) <= 2
                    && std::abs(px.blue() - over(ink.blue(), base.blue())) <= 2;
            }
        return count;
    };
    bool parted = false;
    for (const Appearance &appearance : Appearance::all()) {
        SCOPED_TRACE(appearance.name().toStdString());
        AppearanceMonitor::shared().setOverride(appearance);
        QCoreApplication::processEvents();
        TimeGridCanvas &grid = canvas();
        grid.rebuild();
        const QColor ink = ContrastForeground::color(&grid, false);
        parted = parted || ink != SystemColors::color(SystemColor::secondaryLabel, appearance);
        const GridItemSpec *block = nullptr;
        for (const GridItemSpec &item : grid.spec().items)
            if (item.kind == GridItemSpec::Kind::event)
                block = &item;
        ASSERT_TRUE(block);
        ASSERT_FALSE(block->timeText.isEmpty());
        const QImage image = grid.grab().toImage();
        const QRectF frame = block->frame;
        const QColor fill = image.pixelColor(int(frame.right()) - 3, int(frame.bottom()) - 2);
        const double line = QFontMetricsF(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium))).height();
        const QRect time(int(frame.left()) + 6, int(std::ceil(frame.top() + 3 + line)), 44, int(frame.bottom() - frame.top() - 4 - line));
        EXPECT_GT(inked(image, time, ink, fill), 0) << "the start time is not in the ink";
        const QImage lane = header->grab().toImage();
        const QRect label(0, 0, 48, lane.height());
        EXPECT_GT(inked(lane, label, ink, lane.pixelColor(1, lane.height() - 2)), 0) << "\"All-day\" is not in the ink";
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
    EXPECT_TRUE(parted) << "the two colours must differ somewhere for this to tell them apart";
}

// An all-day event's chip in the lane is a button of its own too: named by its title, valued
// "All-day" and its source, with the hint; pressing it selects it on its day.
TEST_F(WidgetFixture, AllDayChipsAreAccessibleButtons)
{
    desktop.desktopEvents = {[] {
        TaskCalendarEvent e = event("mac:offsite", at(cal, 2026, 6, 11, 0), at(cal, 2026, 6, 12, 0), true);
        e.title = QStringLiteral("Offsite");
        e.sourceName = QStringLiteral("Work");
        e.macCalendarID = QStringLiteral("cal-a");
        return e;
    }()};
    desktop.watched = {QStringLiteral("cal-a")};
    model.requestRefresh(true);
    QTest::qWait(0);
    auto *header = view->findChild<TimeGridHeader *>();
    ASSERT_TRUE(header);
    QAccessibleInterface *lane = QAccessible::queryAccessibleInterface(header);
    ASSERT_TRUE(lane);
    QAccessibleInterface *found = nullptr;
    for (int i = 0; i < lane->childCount(); ++i)
        if (QAccessibleInterface *child = lane->child(i); child && child->text(QAccessible::Name) == QStringLiteral("Offsite"))
            found = child;
    ASSERT_TRUE(found);
    EXPECT_EQ(found->role(), QAccessible::Button);
    EXPECT_EQ(found->text(QAccessible::Value), QStringLiteral("All-day, Work"));
    // The value rides in the description too: AT-SPI passes no value text on.
    EXPECT_EQ(found->text(QAccessible::Description), found->text(QAccessible::Value) + QStringLiteral(". View event details"));
    EXPECT_FALSE(found->rect().isEmpty());
    ASSERT_TRUE(found->actionInterface());
    found->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(model.selectedEventID(), TasksCalendarModel::eventSelectionKey(desktop.desktopEvents[0], at(cal, 2026, 6, 11)));
}

// A task's chip tells a screen reader what its value says through its description too (the
// desktop's bridge passes no value text on): "All-day" in the lane, its due date in the due row
// beside planning.
TEST_F(WidgetFixture, ATaskChipSaysItsDueDateInItsDescription)
{
    const Date dated = at(cal, 2026, 6, 11, 23, 59);
    model.setTasks({task(QStringLiteral("errand"), dated)});
    QTest::qWait(0);
    auto *header = view->findChild<TimeGridHeader *>();
    ASSERT_TRUE(header);
    const auto chipNamed = [&](const QString &name) -> QAccessibleInterface * {
        QAccessibleInterface *lane = QAccessible::queryAccessibleInterface(header);
        for (int i = 0; lane && i < lane->childCount(); ++i)
            if (QAccessibleInterface *child = lane->child(i); child && child->text(QAccessible::Name) == name)
                return child;
        return nullptr;
    };
    QAccessibleInterface *chip = chipNamed(QStringLiteral("errand"));
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->text(QAccessible::Value), QStringLiteral("All-day"));
    EXPECT_EQ(chip->text(QAccessible::Description), QStringLiteral("All-day"));

    FakePlanning planning;
    model.setSources(nullptr, &desktop, &planning);
    QTest::qWait(0);
    ASSERT_TRUE(model.planning());
    chip = chipNamed(QStringLiteral("errand"));
    ASSERT_TRUE(chip) << "the due row's chip";
    const QString due = QStringLiteral("Due ") + cal.format(dated, QStringLiteral("yMMMdjmm"));
    EXPECT_EQ(chip->text(QAccessible::Value), due);
    EXPECT_EQ(chip->text(QAccessible::Description), due);
}

// In the due row a task's chip reads as a row: its symbol, its title and right after it the due
// time, the spare room after them, not the time pushed to the chip's far edge.
TEST_F(WidgetFixture, ADueChipsTimeFollowsItsTitle)
{
    FakePlanning planning;
    model.setSources(nullptr, &desktop, &planning);
    model.setTasks({task(QStringLiteral("Post"), at(cal, 2026, 6, 11, 17))});
    view->resize(54 + 7 * 200 + 30, 700);
    QTest::qWait(0);
    canvas().rebuild();
    auto *header = view->findChild<TimeGridHeader *>();
    ASSERT_TRUE(header);
    ASSERT_TRUE(canvas().spec().showsDueRow);
    QTest::qWait(0);
    const QRectF chip = header->chipRect(3, 0, true);
    ASSERT_GT(chip.width(), 150);
    const QImage image = header->grab().toImage();
    ASSERT_EQ(image.devicePixelRatio(), 1.0);
    const QColor fill = image.pixelColor(int(chip.right()) - 2, int(chip.center().y()));
    int first = -1;
    int last = -1;
    for (int x = int(chip.left()) + 1; x < int(chip.right()) - 1; ++x)
        for (int y = int(chip.top()) + 2; y < int(chip.bottom()) - 1; ++y)
            if (std::abs(image.pixelColor(x, y).lightness() - fill.lightness()) > 60) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
    ASSERT_GE(first, 0) << "nothing drawn in the chip";
    const QFontMetricsF title(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium)));
    EXPECT_GT(last, chip.left() + 17 + title.horizontalAdvance(QStringLiteral("Post"))) << "the time comes after the title";
    EXPECT_LT(last, chip.left() + 17 + title.horizontalAdvance(QStringLiteral("Post")) + 4 + 60)
        << "the time sits at the chip's far edge, " << chip.right() - last << " from it";
}

// A selected task chip's border is drawn inside its edge, as a selected block's is: the rows
// just above and below the chip look as they did before it was selected.
TEST_F(WidgetFixture, ASelectedTaskChipsBorderStaysInsideIt)
{
    model.setTasks({task(QStringLiteral("errand"), at(cal, 2026, 6, 11, 23, 59))});
    QTest::qWait(0);
    auto *header = view->findChild<TimeGridHeader *>();
    ASSERT_TRUE(header);
    const QRectF chip = header->chipRect(3, 0);
    ASSERT_FALSE(chip.isEmpty());
    ASSERT_EQ(chip.top(), std::floor(chip.top())) << "a chip on whole pixels, so its own fill does not reach the rows beside it";
    const QImage plain = header->grab().toImage();
    ASSERT_EQ(plain.devicePixelRatio(), 1.0);
    model.setSelectedTaskID(QStringLiteral("errand"));
    QTest::qWait(0);
    ASSERT_EQ(header->chipRect(3, 0), chip);
    const QImage selected = header->grab().toImage();
    const int above = int(chip.top()) - 1;
    const int below = int(std::ceil(chip.bottom()));
    int insideChanged = 0;
    for (int x = int(chip.left()) + 8; x < int(chip.right()) - 8; ++x) {
        EXPECT_EQ(selected.pixelColor(x, above), plain.pixelColor(x, above)) << "border above the chip at x " << x;
        EXPECT_EQ(selected.pixelColor(x, below), plain.pixelColor(x, below)) << "border below the chip at x " << x;
        insideChanged += selected.pixelColor(x, int(chip.top())) != plain.pixelColor(x, int(chip.top()));
    }
    EXPECT_GT(insideChanged, 0) << "no border along the chip's top";
}

// In the month view each event's chip is a button as well, and pressing it selects the event on
// the day of its cell.
TEST_F(WidgetFixture, MonthChipsAreAccessibleButtons)
{
    desktop.desktopEvents = {[] {
        TaskCalendarEvent e = event("mac:review", at(cal, 2026, 6, 16, 14), at(cal, 2026, 6, 16, 15));
        e.title = QStringLiteral("Review");
        e.sourceName = QStringLiteral("Work");
        e.macCalendarID = QStringLiteral("cal-a");
        return e;
    }()};
    desktop.watched = {QStringLiteral("cal-a")};
    model.setViewMode(CalendarViewMode::month);
    model.requestRefresh(true);
    QTest::qWait(0);
    MonthGridWidget &month = *view->monthGrid();
    month.rebuild();
    QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(&month);
    ASSERT_TRUE(grid);
    QAccessibleInterface *found = nullptr;
    for (int i = 0; i < grid->childCount(); ++i)
        if (QAccessibleInterface *child = grid->child(i); child && child->text(QAccessible::Name) == QStringLiteral("Review"))
            found = child;
    ASSERT_TRUE(found);
    EXPECT_EQ(found->role(), QAccessible::Button);
    EXPECT_TRUE(found->text(QAccessible::Value).endsWith(QStringLiteral(", Work"))) << found->text(QAccessible::Value).toStdString();
    // The value rides in the description too: AT-SPI passes no value text on.
    EXPECT_EQ(found->text(QAccessible::Description), found->text(QAccessible::Value) + QStringLiteral(". View event details"));
    ASSERT_TRUE(found->actionInterface());
    found->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(model.selectedEventID(), TasksCalendarModel::eventSelectionKey(desktop.desktopEvents[0], at(cal, 2026, 6, 16)));
}

// "Edit event" in an event's details hands the keyboard to the editor sheet: the month grid
// under the closing card never takes focus back on the way, so nothing between is read aloud.
TEST_F(WidgetFixture, EditingFromAnEventsDetailsGoesStraightToTheEditor)
{
    desktop.desktopEvents = {[] {
        TaskCalendarEvent e = event("mac:review", at(cal, 2026, 6, 16, 14), at(cal, 2026, 6, 16, 15));
        e.title = QStringLiteral("Review");
        e.macCalendarID = QStringLiteral("cal-a");
        return e;
    }()};
    desktop.watched = {QStringLiteral("cal-a")};
    model.setViewMode(CalendarViewMode::month);
    model.requestRefresh(true);
    QTest::qWait(0);
    auto *popover = new EventDetailsPopover(view.get(), view.get());
    CalendarEventDetailsHost::Panel panel;
    panel.show = [popover](QWidget *details) { popover->show(details); };
    panel.close = [popover] { popover->close(); };
    panel.followsSelection = true;
    auto *host = new CalendarEventDetailsHost(&model, [] { return std::optional<QString>(); }, std::move(panel), view.get());
    view->activateWindow();
    MonthGridWidget &month = *view->monthGrid();
    month.setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return month.hasFocus(); }));
    host->choose(desktop.desktopEvents[0], at(cal, 2026, 6, 16));
    QTest::qWait(0);
    auto *details = view->findChild<TaskCalendarEventDetails *>();
    ASSERT_TRUE(details);
    ASSERT_TRUE(details->isAncestorOf(QApplication::focusWidget()) || details->hasFocus());

    struct FocusIns : QObject {
        int count = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            count += e->type() == QEvent::FocusIn;
            return false;
        }
    } gridFocus;
    month.installEventFilter(&gridFocus);
    CalendarEventEditContext context;
    context.id = 41;
    context.sourceID = 7;
    context.editingEnabled = true;
    context.draft = CalendarEventDraft::defaultDraft(QStringLiteral("Review"), now, std::nullopt, QString());
    details->model().beginEdit(context);
    ASSERT_TRUE(view->eventEditorSheet());
    QWidget *title = view->eventEditorSheet()->findChild<QLineEdit *>(QStringLiteral("calendar.event.title"));
    ASSERT_TRUE(title);
    EXPECT_TRUE(QTest::qWaitFor([&] { return title->hasFocus(); }, 2000));
    QTest::qWait(0);
    EXPECT_EQ(gridFocus.count, 0) << "the grid took focus back while the editor opened";
    month.removeEventFilter(&gridFocus);

    // Dismissed, the editor gives the keyboard back to the grid it came from.
    view->eventEditorSheet()->reject();
    QTest::qWait(0);
    EXPECT_EQ(view->focusWidget(), &month);
}

// Hovering a month chip shows its event's title, calendar and times; the cell beside it shows none.
TEST_F(WidgetFixture, AMonthChipShowsItsEventsTipOnHover)
{
    desktop.desktopEvents = {[] {
        TaskCalendarEvent e = event("mac:review", at(cal, 2026, 6, 16, 14), at(cal, 2026, 6, 16, 15));
        e.title = QStringLiteral("Review");
        e.sourceName = QStringLiteral("Work");
        e.macCalendarID = QStringLiteral("cal-a");
        return e;
    }()};
    desktop.watched = {QStringLiteral("cal-a")};
    model.setViewMode(CalendarViewMode::month);
    model.requestRefresh(true);
    QTest::qWait(0);
    MonthGridWidget &month = *view->monthGrid();
    month.rebuild();
    std::optional<QRectF> frame;
    for (const MonthGridWidget::ChipRef &ref : month.chips())
        if (const MonthChipSpec *chip = month.chip(ref); chip && chip->event)
            frame = month.chipFrame(ref);
    ASSERT_TRUE(frame);
    const QPoint over = frame->center().toPoint();
    QHelpEvent help(QEvent::ToolTip, over, month.mapToGlobal(over));
    QApplication::sendEvent(&month, &help);
    const QStringList lines = QToolTip::text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3) << QToolTip::text().toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Review"));
    EXPECT_EQ(lines[1], QStringLiteral("Work"));
    EXPECT_TRUE(lines[2].contains(QStringLiteral(" \u2013 "))) << lines[2].toStdString();

    const QPoint beside(int(frame->center().x()), int(frame->bottom()) + 30);
    QHelpEvent away(QEvent::ToolTip, beside, month.mapToGlobal(beside));
    QApplication::sendEvent(&month, &away);
    // The tip fades out a moment later.
    for (int i = 0; i < 40 && !QToolTip::text().isEmpty(); ++i)
        QTest::qWait(50);
    EXPECT_TRUE(QToolTip::text().isEmpty()) << QToolTip::text().toStdString();
}

// How much of a box of pixels is covered by a shape painted in `full` over `base`, in square
// points: the antialiased edge tells a rounded corner from a square one.
double coverage(const QImage &image, QRect box, QColor base, QColor full)
{
    double sum = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            sum += double(base.green() - image.pixelColor(x, y).green()) / double(base.green() - full.green());
    return sum;
}

// The colour bar inside a chip, centred on its height 5 points in: 3 × 10 with corners of 1, so
// it covers 4 × (1 − π/4) less than a square bar would.
void expectRoundedBar(const QImage &image, QRectF chip, QColor bar)
{
    const double middle = chip.center().y();
    const QColor fill = image.pixelColor(int(chip.right()) - 10, int(middle));
    const QRect box(QPoint(int(std::floor(chip.left() + 4)), int(std::floor(middle - 5)) - 1),
                    QPoint(int(std::floor(chip.left() + 4)) + 5, int(std::ceil(middle + 5))));
    EXPECT_NEAR(coverage(image, box, fill, bar), 30 - 4 * (1 - M_PI / 4), 0.4) << "a 3 × 10 bar with corners of 1";
}

// An event's chip: a bar of rounded corners in the event's colour, on a background rounded by 6
// (a task's chip is rounded by 5), in the month's cells and in the all-day lane alike.
TEST_F(WidgetFixture, EventChipsAreRoundedBySixWithARoundedBar)
{
    const auto black = [](TaskCalendarEvent e) {
        e.title = QStringLiteral("R");
        e.color = 0xFF000000u;
        e.macCalendarID = QStringLiteral("cal-a");
        return e;
    };
    desktop.desktopEvents = {black(event("mac:review", at(cal, 2026, 6, 16, 14), at(cal, 2026, 6, 16, 15))),
                             black(event("mac:offsite", at(cal, 2026, 6, 11, 0), at(cal, 2026, 6, 12, 0), true))};
    desktop.watched = {QStringLiteral("cal-a")};
    model.requestRefresh(true);
    QTest::qWait(0);
    auto *header = view->findChild<TimeGridHeader *>();
    ASSERT_TRUE(header);
    {
        const QImage image = header->grab().toImage();
        ASSERT_EQ(image.devicePixelRatio(), 1.0);
        const LaneChipSpec *found = nullptr;
        QRectF frame;
        for (const TimeGridHeader::ChipRef &ref : header->chips())
            if (const LaneChipSpec *chip = header->chip(ref); chip && chip->event) {
                found = chip;
                frame = header->chipRect(ref.day, ref.chip, ref.dueRow);
            }
        ASSERT_TRUE(found);
        expectRoundedBar(image, frame, QColor(Qt::black));
    }

    model.setViewMode(CalendarViewMode::month);
    QTest::qWait(0);
    MonthGridWidget &month = *view->monthGrid();
    month.rebuild();
    const QImage image = month.grab().toImage();
    std::optional<QRectF> frame;
    for (const MonthGridWidget::ChipRef &ref : month.chips())
        if (const MonthChipSpec *chip = month.chip(ref); chip && chip->kind == MonthChipSpec::Kind::event && !chip->event->isAllDay)
            frame = month.chipFrame(ref);
    ASSERT_TRUE(frame);
    expectRoundedBar(image, *frame, QColor(Qt::black));
    // The bottom trailing corner: a box of whole pixels holding it, partly cell, partly chip.
    const int right = int(std::ceil(frame->right()));
    const int bottom = int(std::ceil(frame->bottom()));
    const QColor cellColor = image.pixelColor(int(frame->right()) + 2, int(frame->center().y()));
    const QColor fill = image.pixelColor(int(frame->right()) - 10, int(frame->center().y()));
    const double a = frame->right() - (right - 7);
    const double b = frame->bottom() - (bottom - 7);
    const auto expected = [&](double radius) { return a * b - radius * radius * (1 - M_PI / 4); };
    const double covered = coverage(image, QRect(right - 7, bottom - 7, 7, 7), cellColor, fill);
    EXPECT_NEAR(covered, expected(6), 0.8) << "rounded by 6 (5 would cover " << expected(5) << ")";
}

TEST_F(WidgetFixture, AccessRowShowsBesideTheTasksWhileDesktopCalendarsCannotBeRead)
{
    desktop.readable = false;
    Q_EMIT desktop.authorizationChanged();
    QTest::qWait(0);
    EXPECT_TRUE(view->accessRow()->isVisible());
    int posted = 0;
    ScopedObserver observer(NotificationCenter::defaultCenter(), QStringLiteral("ostrel.openConnections"), [&](const Notification &) { ++posted; });
    auto *open = view->findChild<QPushButton *>(QStringLiteral("calendar.openCalendarSettings"));
    ASSERT_TRUE(open);
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_EQ(posted, 1);

    model.setStandalone(true);
    EXPECT_FALSE(view->accessRow()->isVisible()) << "the Calendar page has its own status line";
    model.setStandalone(false);
    desktop.readable = true;
    Q_EMIT desktop.authorizationChanged();
    EXPECT_FALSE(view->accessRow()->isVisible());
}

TEST_F(WidgetFixture, EachWeekComesBackWhereItWasScrolledForTheSession)
{
    SessionScrollMemory::setSharedOwner([] { return std::optional<QString>(QStringLiteral("scope")); });
    model.setAnchorDate(model.anchorDate());
    QScrollBar *grid = view->gridScroller()->verticalScrollBar();
    // The user scrolls this week, then the next one elsewhere; a key pressed in the grid is
    // where the place is taken.
    const auto scrollTo = [&](int value) {
        QTest::qWait(0);
        grid->setValue(value);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, {});
        QApplication::sendEvent(view->gridScroller(), &press);
    };
    ASSERT_GT(grid->maximum(), 400);
    scrollTo(400);
    model.shiftWeek(1);
    scrollTo(100);
    model.shiftWeek(-1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->value() == 400; }, 2000)) << grid->value();
    model.shiftWeek(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->value() == 100; }, 2000)) << grid->value();
    SessionScrollMemory::setSharedOwner([] { return std::optional<QString>(); });
}

// Week and day share one grid, yet each mode keeps its own place: week, day, week again, day again.
TEST_F(WidgetFixture, WeekAndDayKeepTheirOwnPlaceOnTheSharedGrid)
{
    SessionScrollMemory::setSharedOwner([] { return std::optional<QString>(QStringLiteral("scope")); });
    model.setStandalone(true);
    model.setViewMode(CalendarViewMode::week);
    QScrollBar *grid = view->gridScroller()->verticalScrollBar();
    const auto scrollTo = [&](int value) {
        QTest::qWait(0);
        grid->setValue(value);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, {});
        QApplication::sendEvent(view->gridScroller(), &press);
    };
    ASSERT_GT(grid->maximum(), 400);
    scrollTo(400);
    model.setViewMode(CalendarViewMode::day);
    scrollTo(150);
    model.setViewMode(CalendarViewMode::week);
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->value() == 400; }, 2000)) << grid->value();
    model.setViewMode(CalendarViewMode::day);
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->value() == 150; }, 2000)) << grid->value();
    SessionScrollMemory::setSharedOwner([] { return std::optional<QString>(); });
}

TEST_F(WidgetFixture, EventSheetsAreOpenExactlyWhileTheirContextIsSet)
{
    CalendarEventEditContext context;
    context.id = 41;
    context.sourceID = 7;
    context.editingEnabled = true;
    context.draft = CalendarEventDraft::defaultDraft(QStringLiteral("Design review"), now, std::nullopt, QString());
    const auto titleIn = [](QDialog *sheet) {
        auto *field = sheet ? sheet->findChild<QLineEdit *>(QStringLiteral("calendar.event.title")) : nullptr;
        return field ? field->text() : QString();
    };

    model.setEventEditorPresented(true);
    EXPECT_FALSE(view->eventEditorSheet()) << "nothing to show without a context";

    model.setEventEditorContext(context);
    ASSERT_TRUE(view->eventEditorSheet());
    EXPECT_TRUE(view->eventEditorSheet()->isVisible());
    EXPECT_EQ(titleIn(view->eventEditorSheet()), QStringLiteral("Design review"));
    // Dismissed without saving: the context goes; stored again, a fresh editor opens from its draft.
    view->eventEditorSheet()->findChild<QLineEdit *>(QStringLiteral("calendar.event.title"))->setText(QStringLiteral("Draft"));
    view->eventEditorSheet()->reject();
    EXPECT_FALSE(model.eventEditorContext());
    EXPECT_FALSE(view->eventEditorSheet());
    model.setEventEditorContext(context);
    ASSERT_TRUE(view->eventEditorSheet());
    EXPECT_EQ(titleIn(view->eventEditorSheet()), QStringLiteral("Design review"));

    // The editor's own close button clears it as well.
    auto *close = view->eventEditorSheet()->findChild<QAbstractButton *>(QStringLiteral("calendar.event.close"));
    ASSERT_TRUE(close);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(model.eventEditorContext());
    QTest::qWait(0);
    EXPECT_FALSE(view->eventEditorSheet());

    // A newer context replaces the open sheet, and the old sheet's dismissal no longer clears it.
    model.setEventCancellationContext(context);
    QPointer<QDialog> first = view->eventCancellationSheet();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->findChild<QWidget *>(QStringLiteral("calendar.event.cancellation")));
    CalendarEventEditContext other = context;
    other.id = 42;
    model.setEventCancellationContext(other);
    ASSERT_TRUE(view->eventCancellationSheet());
    EXPECT_NE(view->eventCancellationSheet(), first.data());
    EXPECT_EQ(model.eventCancellationContext()->id, 42);

    // Cleared elsewhere (a sign-in change) while open: both sheets close.
    model.setEventEditorContext(context);
    model.authChanged();
    EXPECT_FALSE(model.eventEditorContext());
    EXPECT_FALSE(model.eventCancellationContext());
    EXPECT_FALSE(view->eventEditorSheet());
    EXPECT_FALSE(view->eventCancellationSheet());
}

// Escape or the sheet window's close goes through the editor's leave guard: edited work is
// never dropped without the leave dialog.
TEST_F(WidgetFixture, DismissingTheEditorSheetAsksBeforeDroppingEdits)
{
    CalendarEventEditContext context;
    context.id = 41;
    context.sourceID = 7;
    context.editingEnabled = true;
    context.draft = CalendarEventDraft::defaultDraft(QStringLiteral("Design review"), now, std::nullopt, QString());
    model.setEventEditorContext(context);
    QPointer<QDialog> sheet = view->eventEditorSheet();
    ASSERT_TRUE(sheet);
    auto *editor = sheet->findChild<CalendarEventEditor *>();
    ASSERT_TRUE(editor);
    auto *title = sheet->findChild<QLineEdit *>(QStringLiteral("calendar.event.title"));
    title->selectAll();
    QTest::keyClicks(title, QStringLiteral("Renamed"));
    ASSERT_TRUE(editor->model().hasUnsavedChanges());

    // A press in the window under the sheet, as the X server reports it (Qt drops it there).
    xcb_button_press_event_t press{};
    press.response_type = XCB_BUTTON_PRESS;
    press.detail = 1;
    press.event = std::uint32_t(view->window()->internalWinId());
    qintptr result = 0;
    QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &press, &result);
    QTest::qWait(0);
    EXPECT_TRUE(editor->model().confirmLeaving()) << "a press under the sheet did not ask";
    EXPECT_TRUE(model.eventEditorContext());
    editor->leaveDialog()->setPresented(false);
    editor->model().keepEditing();

    sheet->close();
    EXPECT_TRUE(model.eventEditorContext()) << "the window's close dropped the edits";
    EXPECT_TRUE(sheet && sheet->isVisible());
    EXPECT_TRUE(editor->model().confirmLeaving());
    EXPECT_TRUE(editor->leaveDialog()->isVisible());
    editor->leaveDialog()->setPresented(false);
    editor->model().keepEditing();

    sheet->reject();
    EXPECT_TRUE(model.eventEditorContext());
    EXPECT_TRUE(editor->model().confirmLeaving());
    editor->model().close(true);
    EXPECT_FALSE(model.eventEditorContext());
}

// A narrow calendar column (the placement sheet beside the board) still shows one name per day:
// the short name while it fits, then one letter, never wider than the cell.
TEST_F(WidgetFixture, WeekdayNamesShrinkToTheirColumns)
{
    const std::vector<DayHeaderSpec> &headers = canvas().spec().headers;
    ASSERT_EQ(headers.size(), 7u);
    EXPECT_EQ(headers[2].weekday, QStringLiteral("Wed"));
    EXPECT_EQ(headers[2].narrowWeekday, QStringLiteral("W"));
    const QFontMetricsF metrics(QFont(QStringLiteral("Inter"), 12));
    EXPECT_EQ(weekdayNamesFitting(headers, metrics, 100).at(2), QStringLiteral("Wed"));
    // Wide enough for "Fri" but not for "Wed": the whole row takes one letter.
    const double between = (metrics.horizontalAdvance(QStringLiteral("Fri")) + metrics.horizontalAdvance(QStringLiteral("Wed"))) / 2 + 4;
    ASSERT_LT(metrics.horizontalAdvance(QStringLiteral("Fri")), metrics.horizontalAdvance(QStringLiteral("Wed")));
    const QStringList row = weekdayNamesFitting(headers, metrics, between);
    for (qsizetype i = 0; i < row.size(); ++i)
        EXPECT_EQ(row.at(i), headers[std::size_t(i)].narrowWeekday) << i;
    for (double width : {100.0, 30.0, 20.0, 14.0, 8.0, 2.0})
        for (const QString &name : weekdayNamesFitting(headers, metrics, width))
            EXPECT_LE(metrics.horizontalAdvance(name), std::max(0.0, width - 4)) << width;
    EXPECT_TRUE(weekdayNamesFitting(headers, metrics, 6).at(0).isEmpty());
}

// A kept chip title must be the one that font and width would give now: a title asked again in a
// bolder font, a narrower chip or with other text is measured afresh.
TEST(ElidedTextCache, GivesWhatTheFontAndWidthGiveNow)
{
    ElidedTextCache cache;
    const QFont regular(QStringLiteral("Inter"), 12);
    QFont bold = regular;
    bold.setWeight(QFont::Black);
    QFont large = regular;
    large.setPointSizeF(20);
    const QString title = QStringLiteral("Quarterly planning review with the whole team");
    for (int pass = 0; pass < 2; ++pass)   // the second pass reads what the first kept
        for (const QFont &font : {regular, bold, large})
            for (double width : {400.0, 120.0, 119.5, 60.0, 10.0, 0.0})
                for (const QString &text : {title, QStringLiteral("Standup"), QString()}) {
                    EXPECT_EQ(cache.elided(text, font, width), QFontMetricsF(font).elidedText(text, Qt::ElideRight, width))
                        << font.key().toStdString() << " " << width << " " << text.toStdString();
                    EXPECT_EQ(cache.advance(text, font), QFontMetricsF(font).horizontalAdvance(text));
                }
    ASSERT_NE(QFontMetricsF(regular).elidedText(title, Qt::ElideRight, 120), QFontMetricsF(large).elidedText(title, Qt::ElideRight, 120));
}

// Beside the list the week's title gives way in its middle, never by cutting its ends.
TEST_F(WidgetFixture, ThePeriodTitleIsCutInItsMiddleWhenTheWeekIsNarrow)
{
    auto *title = view->findChild<QLabel *>(QStringLiteral("calendar.title"));
    ASSERT_TRUE(title);
    // A week across two months and years: the longest title.
    model.setAnchorDate(at(cal, 2026, 12, 30, 12));
    QTest::qWait(0);
    const QString full = model.title();
    ASSERT_FALSE(full.isEmpty());
    EXPECT_EQ(title->text(), full);
    // As beside the list: the "Lists" button takes its share of the bar.
    TasksCalendarModel::Callbacks callbacks = model.callbacks();
    callbacks.onExit = [] {};
    model.setCallbacks(callbacks);
    model.setAnchorDate(at(cal, 2026, 12, 31, 12));
    view->resize(300, 700);
    QTest::qWait(0);
    ASSERT_GT(title->fontMetrics().horizontalAdvance(full), title->contentsRect().width())
        << "the full title must not fit for this case to say anything";
    const QString shown = title->text();
    EXPECT_NE(shown, full);
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(full.left(1)) && shown.endsWith(full.right(1))) << shown.toStdString();
    EXPECT_LE(title->fontMetrics().horizontalAdvance(shown), title->contentsRect().width());
    EXPECT_EQ(title->accessibleName(), full);
    view->resize(54 + 7 * 100 + 30, 700);
    QTest::qWait(0);
    EXPECT_EQ(title->text(), full);
}

// Beside the tasks the bar's week buttons are the header's own buttons with their symbols, and the
// title lies centred over the whole bar: the "Lists" button does not push it aside, and a click
// where the title is drawn reaches the button under it.
TEST_F(WidgetFixture, TheWeekBarsButtonsAndItsCentredTitle)
{
    TasksCalendarModel::Callbacks callbacks = model.callbacks();
    int exits = 0;
    callbacks.onExit = [&exits] { ++exits; };
    model.setCallbacks(callbacks);
    view->resize(900, 700);
    QTest::qWait(0);
    const struct {
        const char *name;
        const char *icon;
        const char *help;
    } buttons[] = {
        {"calendar.previous", "chevron.left", "Previous week"},
        {"calendar.thisWeek", "smallcircle.filled.circle", "This week"},
        {"calendar.next", "chevron.right", "Next week"},
        {"calendar.backToLists", "chevron.backward", "Back to lists"},
    };
    for (const auto &b : buttons) {
        auto *button = view->findChild<StyledButton *>(QString::fromLatin1(b.name));
        ASSERT_TRUE(button) << b.name;
        EXPECT_EQ(button->iconName(), QString::fromLatin1(b.icon)) << b.name;
        EXPECT_EQ(button->toolTip(), QString::fromLatin1(b.help)) << b.name;
        EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), QString::fromLatin1(b.help)) << b.name;
    }
    auto *back = view->findChild<StyledButton *>(QStringLiteral("calendar.backToLists"));
    EXPECT_EQ(back->title(), QStringLiteral("Lists"));
    // Its chevron and title at 11 points semibold, 4 apart, with 10 points beside and 5 above
    // and below them.
    const QFont small = Typography::font(11, QFont::DemiBold);
    EXPECT_EQ(back->titleFont(), small);
    EXPECT_EQ(back->iconPointSize(), 11);
    const QFontMetricsF metrics(small);
    const double icon = std::ceil(11 * 1.2);
    EXPECT_EQ(back->sizeHint(), QSize(int(std::ceil(10 + icon + 4 + metrics.horizontalAdvance(QStringLiteral("Lists")) + 10)),
                                      int(std::ceil(5 + std::max(metrics.height(), icon) + 5))));
    EXPECT_EQ(back->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    auto *title = view->findChild<QLabel *>(QStringLiteral("calendar.title"));
    ASSERT_TRUE(title);
    QWidget *bar = title->parentWidget();
    EXPECT_EQ(title->geometry().center().x(), bar->rect().center().x());
    EXPECT_EQ(title->mapTo(view.get(), QPoint(0, 0)).x(), 18 + 116);
    EXPECT_TRUE(title->testAttribute(Qt::WA_TransparentForMouseEvents));
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(exits, 1);
}

// The current-time line moves at the next minute by itself: nothing else needs to redraw the grid.
// Each hour's rule runs from 6 points after its label to the canvas's edge, centred with the
// label on the row that starts half a point above the hour: in the gap between the labels and
// the first day, only the rules are drawn, one line per hour.
TEST_F(WidgetFixture, EachHourRuleSitsBesideItsLabelCentredOnItsRow)
{
    // Not this week: no current-time line crosses the gutter.
    now = at(cal, 2026, 8, 20, 8);
    canvas().rebuild();
    ASSERT_FALSE(canvas().spec().nowLine);
    const QImage image = canvas().grab().toImage();
    ASSERT_EQ(image.devicePixelRatio(), 1.0);
    const double labelHeight = QFontMetricsF(Typography::font(Typography::contrastFont(ContrastTextStyle::badge, QFont::Normal))).height();
    const double hh = canvas().spec().hourHeight;
    std::vector<int> expected;
    for (int hour = 0; hour < 24; ++hour) {
        const QRectF rule = hourRuleFrame(hour, hh, labelHeight, canvas().width());
        EXPECT_EQ(rule.left(), 50);
        EXPECT_EQ(rule.right(), canvas().width());
        expected.push_back(int(std::round(rule.top())));
    }
    // Midnight's row sits at −0.5: its rule is below the canvas's top, not on it.
    EXPECT_GT(expected.front(), 0);
    const QColor background = image.pixelColor(52, 1);
    std::vector<int> drawn;
    for (int y = 0; y < image.height(); ++y)
        if (image.pixelColor(52, y) != background)
            drawn.push_back(y);
    EXPECT_EQ(drawn, expected);
    // In a day column the rule is at the same place, not at the hour's own line.
    const int x = int(54 + canvas().spec().dayWidth * 1.5);
    for (int hour : {9, 10, 15}) {
        const int y = expected[std::size_t(hour)];
        EXPECT_NE(image.pixelColor(x, y), image.pixelColor(x, y - 2)) << hour;
        EXPECT_EQ(image.pixelColor(x, int(hour * hh)), image.pixelColor(x, int(hour * hh) - 2)) << hour;
    }
}

// The current-time line starts with its dot inside today's column, not across the column's edge,
// and runs on to the column's end.
TEST_F(WidgetFixture, TheCurrentTimeDotStandsInsideTodaysColumn)
{
    now = at(cal, 2026, 6, 10, 8);
    canvas().rebuild();
    ASSERT_TRUE(canvas().spec().nowLine);
    const QLineF line = *canvas().spec().nowLine;
    const QImage image = canvas().grab().toImage();
    ASSERT_EQ(image.devicePixelRatio(), 1.0);
    const QColor accent = canvas().spec().accent;
    const auto lead = [](QColor c) { return c.blue() - c.red(); };
    const auto inked = [&](double x) { return lead(image.pixelColor(int(std::floor(x)), int(line.y1()))) > lead(accent) / 2; };
    EXPECT_TRUE(inked(line.x1() + 2.5)) << "the dot";
    EXPECT_TRUE(inked(line.x1() + 40)) << "the line";
    EXPECT_TRUE(inked(line.x2() - 2)) << "up to the column's end";
    EXPECT_FALSE(inked(line.x1() - 2)) << "the dot spills over into the day before";
}

TEST_F(WidgetFixture, TheCurrentTimeLineMovesAtTheNextMinute)
{
    now = at(cal, 2026, 6, 10, 8).addingSeconds(59.8);
    canvas().rebuild();
    ASSERT_TRUE(canvas().spec().nowLine);
    const double before = canvas().spec().nowLine->y1();
    now = now.addingSeconds(60);
    QTest::qWait(600);
    ASSERT_TRUE(canvas().spec().nowLine);
    EXPECT_GT(canvas().spec().nowLine->y1(), before);
}

} // namespace widgets_test
