// The day cells of the month and the year, as drawn: today's number badge, the neighbouring
// month's days and the chips' insets, read from the pixels the widgets paint.

#include "CalendarFakes.h"
#include "CalendarModelEnvironment.h"
#include "Ostrel/CalendarBoard/Board/OverviewGrids.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarView.h"
#include "Ostrel/CalendarBoard/Board/TimeGridCanvas.h"
#include "Ostrel/CalendarBoard/Board/TimeGridHeader.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/Appearance.h"
#include "tests/support/TableTranslator.h"

#include <QtGui/QAccessible>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace ostrel;
using namespace ostrel::calendar;
using namespace ostrel::calendar::testing;

namespace day_cells_test {

const GregorianCalendar cal(QStringLiteral("UTC"), 2, QStringLiteral("en_US"));

struct DayCellsFixture : ::testing::Test {
    Date now = at(cal, 2026, 6, 10, 8);
    TasksCalendarModel model{signedOutEnvironment(cal, now)};
    std::unique_ptr<TasksCalendarView> view;

    void SetUp() override
    {
        model.setAnchorDate(at(cal, 2026, 6, 10, 12));
        model.setStandalone(true);
        TasksCalendarModel::Callbacks callbacks;
        callbacks.onChangeViewMode = [this](CalendarViewMode mode) { model.setViewMode(mode); };
        model.setCallbacks(callbacks);
        view = std::make_unique<TasksCalendarView>(model);
        view->setClock([this] { return now; });
        view->resize(54 + 7 * 100 + 30, 700);
        view->show();
        QTest::qWait(0);
    }
    void TearDown() override { AppPrimaryColor::shared().setSelection(AppPrimaryColor::Choice::blue); }

    static QImage shot(QWidget &widget) { return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32); }
    static QColor pixel(const QImage &image, QPointF point)
    {
        return image.pixelColor((point * image.devicePixelRatio()).toPoint());
    }
    // Pixels of the disc of `radius` around `centre` whose every channel is below 80: dark ink.
    static int darkPixels(const QImage &image, QPointF centre, double radius)
    {
        int dark = 0;
        const double ratio = image.devicePixelRatio();
        for (int y = int((centre.y() - radius) * ratio); y <= int((centre.y() + radius) * ratio); ++y)
            for (int x = int((centre.x() - radius) * ratio); x <= int((centre.x() + radius) * ratio); ++x) {
                if (std::hypot(x / ratio - centre.x(), y / ratio - centre.y()) > radius)
                    continue;
                const QColor c = image.pixelColor(x, y);
                dark += c.red() < 80 && c.green() < 80 && c.blue() < 80;
            }
        return dark;
    }
    static const YearDaySpec *yearDay(const YearGridWidget &year, Date day, QPointF &origin)
    {
        for (const YearMonthSpec &month : year.spec().months)
            for (const YearDaySpec &d : month.days)
                if (!d.filler && cal.isSameDay(d.day, day)) {
                    origin = month.frame.topLeft();
                    return &d;
                }
        return nullptr;
    }
};

// Today's number stands in a circle that fills its badge (28 points in the month, 24 in the year,
// 32 over the week's column), and on a light accent it is inked black, not white.
TEST_F(DayCellsFixture, TodaysNumberFillsItsBadgeInTheInkThatReadsOnTheAccent)
{
    const Appearance dark = Appearance::named(true, false);
    AppPrimaryColor::shared().setSelection(AppPrimaryColor::Choice::amber);
    const QRgb accent = AppPrimaryColor::shared().pairColor().resolve(dark).rgb();

    model.setViewMode(CalendarViewMode::month);
    QTest::qWait(0);
    MonthGridWidget &month = *view->monthGrid();
    month.appearance = [dark] { return dark; };
    month.rebuild();
    const MonthCellSpec &today = month.spec().cells[9];
    ASSERT_TRUE(today.today);
    const QRectF badge = month.numberRect(today);
    ASSERT_EQ(badge.size(), QSizeF(28, 28));
    const QImage monthImage = shot(month);
    EXPECT_EQ(pixel(monthImage, QPointF(badge.left() + 2.5, badge.center().y())).rgb(), accent) << "the circle reaches the badge's edge";
    EXPECT_GT(darkPixels(monthImage, badge.center(), 11), 0) << "the number is inked black on the light accent";

    model.setViewMode(CalendarViewMode::year);
    QTest::qWait(0);
    YearGridWidget &year = *view->yearGrid();
    year.appearance = [dark] { return dark; };
    year.rebuild();
    QPointF origin;
    const YearDaySpec *day = yearDay(year, at(cal, 2026, 6, 10), origin);
    ASSERT_TRUE(day && day->today);
    const QRectF frame = day->frame.translated(origin);
    const QPointF centre(frame.center().x(), frame.top() + 12);
    const QImage yearImage = shot(year);
    EXPECT_EQ(pixel(yearImage, QPointF(centre.x(), frame.top() + 22.2)).rgb(), accent) << "the circle reaches the badge's bottom";
    EXPECT_GT(darkPixels(yearImage, centre, 9), 0);

    model.setViewMode(CalendarViewMode::week);
    QTest::qWait(0);
    view->canvas()->appearance = [dark] { return dark; };
    view->canvas()->rebuild();
    QTest::qWait(0);
    TimeGridHeader &header = *view->dayHeader();
    const QRectF wednesday = header.headerCell(2);
    const QRectF badge32(wednesday.center().x() - 16, wednesday.top() + 14, 32, 32);
    const QImage headerImage = shot(header);
    EXPECT_EQ(pixel(headerImage, QPointF(badge32.left() + 2.5, badge32.center().y())).rgb(), accent) << "the week's badge too";
    EXPECT_GT(darkPixels(headerImage, badge32.center(), 12), 0);
}

// A day of the neighbouring month is laid on the label colour at 2.5 %: its empty area differs
// from a day of the shown month on the same weekday.
TEST_F(DayCellsFixture, TheNeighbouringMonthsDaysAreTinted)
{
    const Appearance light = Appearance::named(false, false);
    model.setViewMode(CalendarViewMode::month);
    QTest::qWait(0);
    MonthGridWidget &month = *view->monthGrid();
    month.appearance = [light] { return light; };
    month.rebuild();
    const MonthCellSpec &june24 = month.spec().cells[23];
    const MonthCellSpec &july1 = month.spec().cells[30];
    ASSERT_TRUE(june24.inMonth);
    ASSERT_FALSE(july1.inMonth);
    ASSERT_EQ(june24.weekend, july1.weekend);
    const QImage image = shot(month);
    const QColor inside = pixel(image, june24.frame.bottomRight() - QPointF(6, 6));
    const QColor outside = pixel(image, july1.frame.bottomRight() - QPointF(6, 6));
    EXPECT_LT(outside.lightness(), inside.lightness()) << "the label colour at 2.5 % darkens a light cell";
    EXPECT_LE(inside.lightness() - outside.lightness(), 12) << "only slightly";
}

// The requested day's flash takes the contrast-aware accent, which is the label colour in high
// contrast: the flashed cell is a neutral grey there, not tinted with the plain accent.
TEST_F(DayCellsFixture, TheFlashedDayTakesTheContrastAwareAccent)
{
    const Appearance contrast = Appearance::named(false, true);
    model.setViewMode(CalendarViewMode::month);
    model.setAnchorDate(at(cal, 2026, 6, 17, 12));
    QTest::qWait(0);
    MonthGridWidget &month = *view->monthGrid();
    month.appearance = [contrast] { return contrast; };
    month.rebuild();
    model.requestDayHighlight();
    ASSERT_EQ(model.dayHighlight().opacity(), 1.0);
    const MonthCellSpec &flashed = month.spec().cells[16];
    const MonthCellSpec &plain = month.spec().cells[17];
    ASSERT_TRUE(flashed.selected);
    ASSERT_FALSE(plain.selected || plain.today || plain.weekend);
    const QImage image = shot(month);
    const QColor lit = pixel(image, flashed.frame.bottomRight() - QPointF(6, 6));
    const QColor unlit = pixel(image, plain.frame.bottomRight() - QPointF(6, 6));
    EXPECT_LT(lit.lightness(), unlit.lightness()) << "the flash shows";
    EXPECT_LE(std::abs(lit.blue() - lit.red()), 3) << "in the label colour, not the blue accent: " << lit.name().toStdString();
}

// A day's number in the month and in the year is named by the catalogue's "Open %@", so a
// translation reaches what a screen reader says.
TEST_F(DayCellsFixture, ADaysNameIsTheCataloguesText)
{
    const test::TableTranslator translator({{"Open %@", QStringLiteral("%@ \u00F6ffnen")}});
    const QString wanted = QStringLiteral("Wednesday, June 10, 2026 \u00F6ffnen");
    const auto names = [](QWidget *grid) {
        QStringList out;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(grid);
        for (int i = 0; iface && i < iface->childCount(); ++i)
            out << iface->child(i)->text(QAccessible::Name);
        return out;
    };
    model.setViewMode(CalendarViewMode::month);
    QTest::qWait(0);
    view->monthGrid()->rebuild();
    EXPECT_TRUE(names(view->monthGrid()).contains(wanted)) << names(view->monthGrid()).mid(0, 12).join('|').toStdString();
    model.setViewMode(CalendarViewMode::year);
    QTest::qWait(0);
    view->yearGrid()->rebuild();
    EXPECT_TRUE(names(view->yearGrid()).contains(wanted)) << names(view->yearGrid()).mid(12, 3).join('|').toStdString();
}

// A day with more than its cell shows ends in the catalogue's "+%lld more" with the hidden count,
// the label drawn and heard, so a translation reaches it.
TEST_F(DayCellsFixture, TheOverflowLabelIsTheCataloguesText)
{
    const test::TableTranslator translator({{"+%lld more", QStringLiteral("+%lld weitere")}});
    std::vector<TaskOut> tasks;
    for (int i = 0; i < 9; ++i)
        tasks.push_back(task(QStringLiteral("task-%1").arg(i), at(cal, 2026, 6, 17, 23, 59)));
    model.setTasks(tasks);
    model.setViewMode(CalendarViewMode::month);
    QTest::qWait(0);
    MonthGridWidget &month = *view->monthGrid();
    month.rebuild();
    const MonthCellSpec &cell = month.spec().cells[16];
    ASSERT_GT(cell.hidden, 0);
    EXPECT_EQ(int(cell.chips.size()) + cell.hidden, 9);
    EXPECT_EQ(cell.moreText, QStringLiteral("+%1 weitere").arg(cell.hidden));
}

// A task's chip is padded 5 points before its icon, which is 4 points from its title: nothing of
// the icon is drawn in the first five points.
TEST_F(DayCellsFixture, ATaskChipsIconSitsInsideItsPadding)
{
    const Appearance light = Appearance::named(false, false);
    model.setTasks({task(QStringLiteral("write"), at(cal, 2026, 6, 17, 23, 59))});
    model.setViewMode(CalendarViewMode::month);
    QTest::qWait(0);
    MonthGridWidget &month = *view->monthGrid();
    month.appearance = [light] { return light; };
    month.rebuild();
    const MonthCellSpec &cell = month.spec().cells[16];
    ASSERT_EQ(cell.chips.size(), 1u);
    const QRectF chip = month.chipRect(cell, 0);
    const QImage image = shot(month);
    const QColor fill = pixel(image, QPointF(chip.left() + 1.5, chip.center().y()));
    // Pixels of the chip between `from` and `to` points from its left edge that are not its fill.
    const auto inked = [&](double from, double to) {
        int count = 0;
        const double ratio = image.devicePixelRatio();
        for (int x = int(std::ceil((chip.left() + from) * ratio)); x < int((chip.left() + to) * ratio); ++x)
            for (int y = int((chip.top() + 2) * ratio); y < int((chip.bottom() - 2) * ratio); ++y) {
                const QColor c = image.pixelColor(x, y);
                count += std::abs(c.red() - fill.red()) + std::abs(c.green() - fill.green()) + std::abs(c.blue() - fill.blue()) > 40;
            }
        return count;
    };
    EXPECT_EQ(inked(0.5, 5), 0) << "the padding before the icon is clear";
    EXPECT_GT(inked(5, 14), 0) << "the icon";
    EXPECT_EQ(inked(14.5, 17.5), 0) << "4 points between the icon and the title";
    EXPECT_GT(inked(18, 40), 0) << "the title";
}

} // namespace day_cells_test
