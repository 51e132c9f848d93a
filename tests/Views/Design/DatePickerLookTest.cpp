#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DatePickerLook.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Design/SystemColors.h"
#include "tests/Views/Design/AppearanceRestore.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

namespace ostrel::test {

namespace {

// Pixels of a strong red or green: the stock picker's weekends and arrows.
int stockColouredPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const bool red = c.red() > c.green() + 90 && c.red() > c.blue() + 90;
            const bool green = c.green() > c.red() + 60 && c.green() > c.blue() + 60;
            count += red || green;
        }
    return count;
}

} // namespace

// In every appearance the days are in the label colour, weekends too; the header and its
// arrows carry neither the selection colour nor the stock arrows, and the picture holds no red
// or green.
TEST(DatePickerLook, LabelColouredDaysAndAPlainHeaderInEveryAppearance)
{
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    const AppearanceRestore restore;
    for (const Appearance &appearance : Appearance::all()) {
        monitor.setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        QCalendarWidget stock;
        stock.setSelectedDate(QDate(2026, 3, 11));
        stock.resize(300, 240);
        QCalendarWidget picker;
        picker.setSelectedDate(QDate(2026, 3, 11));
        picker.resize(300, 240);
        DatePickerLook::apply(&picker);
        const QColor label = SystemColors::color(SystemColor::label, appearance);
        for (Qt::DayOfWeek day : {Qt::Saturday, Qt::Sunday, Qt::Wednesday})
            EXPECT_EQ(picker.weekdayTextFormat(day).foreground().color(), label) << appearance.name().toStdString() << " " << day;
        for (const char *name : {"qt_calendar_prevmonth", "qt_calendar_nextmonth"}) {
            auto *arrow = picker.findChild<QToolButton *>(QString::fromLatin1(name));
            ASSERT_TRUE(arrow) << name;
            EXPECT_FALSE(arrow->icon().isNull()) << name;
        }
        const QImage image = picker.grab().toImage();
        EXPECT_GT(stockColouredPixels(stock.grab().toImage()), 0) << "the check tells the stock look apart";
        EXPECT_EQ(stockColouredPixels(image), 0) << appearance.name().toStdString();
        // A change of appearance repaints it.
        const Appearance other = appearance.dark ? Appearance::light() : Appearance::darkAppearance();
        monitor.setOverride(other);
        EXPECT_EQ(picker.weekdayTextFormat(Qt::Sunday).foreground().color(), SystemColors::color(SystemColor::label, other));
    }
}

} // namespace ostrel::test
