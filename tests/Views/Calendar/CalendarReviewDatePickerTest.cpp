// The day picker of the day review and the placement bar: its grid, its cells' names, and its
// keys and clicks, driven with real key and mouse events.

#include "CalendarFakes.h"
#include "Ostrel/CalendarBoard/DayReview/CalendarReviewDatePicker.h"
#include "Ostrel/Design/AppContrast.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/Typography.h"

#include <QtCore/QCoreApplication>

#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::calendar;
using namespace ostrel::calendar::testing;

namespace review_picker_test {

struct Picked {
    std::vector<Date> days;
};

std::unique_ptr<CalendarReviewDatePicker> makePicker(const GregorianCalendar &cal, Date selected, bool immediately, Picked &picked)
{
    CalendarReviewDatePicker::Inputs inputs;
    inputs.selected = selected;
    inputs.month = selected;
    inputs.onSelect = [&picked](Date day) { picked.days.push_back(day); };
    inputs.confirmationTitle = QStringLiteral("Show day");
    inputs.selectsImmediately = immediately;
    inputs.calendar = cal;
    inputs.now = [cal] { return at(cal, 2026, 2, 10, 8, 30); };
    auto picker = std::make_unique<CalendarReviewDatePicker>(std::move(inputs));
    picker->show();
    QTest::qWait(0);
    return picker;
}

QString monthTitle(const CalendarReviewDatePicker &picker)
{
    auto *title = picker.findChild<QLabel *>(QStringLiteral("calendar.day-summary.picker.month"));
    return title ? title->text() : QString();
}

QAbstractButton *cell(const CalendarReviewDatePicker &picker, const char *id)
{
    return picker.findChild<QAbstractButton *>(QStringLiteral("calendar.day-summary.day.") + QString::fromLatin1(id));
}

// The arrows move the selection by a day or a week, and the month shown follows it across the
// month's edge; the grid takes the keyboard focus when shown.
TEST(CalendarReviewDatePicker, ArrowsMoveTheDayAndTheMonthFollows)
{
    const GregorianCalendar cal{QStringLiteral("UTC"), 2, QStringLiteral("en_US")};
    struct Case {
        const char *name;
        Date from;
        Qt::Key key;
        Date to;
        const char *month;
    };
    const Case cases[] = {
        {"left on the month's first day", at(cal, 2026, 2, 1, 12), Qt::Key_Left, at(cal, 2026, 1, 31, 12), "January 2026"},
        {"right on the month's last day", at(cal, 2026, 1, 31, 12), Qt::Key_Right, at(cal, 2026, 2, 1, 12), "February 2026"},
        {"down into the next month", at(cal, 2026, 2, 25, 12), Qt::Key_Down, at(cal, 2026, 3, 4, 12), "March 2026"},
        {"up into the previous month", at(cal, 2026, 3, 3, 12), Qt::Key_Up, at(cal, 2026, 2, 24, 12), "February 2026"},
        {"down within the month", at(cal, 2026, 2, 3, 12), Qt::Key_Down, at(cal, 2026, 2, 10, 12), "February 2026"},
        {"across the year", at(cal, 2026, 12, 31, 12), Qt::Key_Right, at(cal, 2027, 1, 1, 12), "January 2027"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Picked picked;
        auto picker = makePicker(cal, c.from, false, picked);
        EXPECT_TRUE(picker->grid()->hasFocus()) << "the grid holds the keys once shown";
        QTest::keyClick(picker->grid(), c.key);
        EXPECT_EQ(picker->selected(), c.to);
        EXPECT_EQ(monthTitle(*picker), QString::fromLatin1(c.month));
        const QString id = CalendarReviewDatePicker::dayIdentifier(c.to, cal);
        auto *chosen = picker->findChild<QAbstractButton *>(QStringLiteral("calendar.day-summary.day.") + id);
        ASSERT_TRUE(chosen) << "the moved-to day is in the grid shown";
        QAccessibleInterface *cellRead = QAccessible::queryAccessibleInterface(chosen);
        EXPECT_TRUE(cellRead->state().selected) << "and read as selected";
        EXPECT_TRUE(cellRead->state().focused) << "and as where the keys are";
        QAccessibleInterface *gridRead = QAccessible::queryAccessibleInterface(picker->grid());
        EXPECT_EQ(gridRead->text(QAccessible::Name), QString::fromLatin1(c.month));
        ASSERT_TRUE(gridRead->focusChild());
        EXPECT_EQ(gridRead->focusChild()->object(), chosen);
        // The grid's ring is drawn around the day the keys moved to, and only while it has them.
        const QImage ringed = chosen->grab().toImage();
        picker->grid()->clearFocus();
        EXPECT_NE(chosen->grab().toImage(), ringed);
        EXPECT_TRUE(picked.days.empty()) << "moving reports nothing";
    }
}

// Return picks the selected day where a click picks at once (the placement bar); in the day
// review Return does nothing in the picker and a click only moves the selection: only "Show day"
// and "Today" report a day.
TEST(CalendarReviewDatePicker, ReturnPicksTheSelectedDayAndAClickOnlyWhereItPicksAtOnce)
{
    const GregorianCalendar cal{QStringLiteral("UTC"), 2, QStringLiteral("en_US")};
    {
        Picked picked;
        auto picker = makePicker(cal, at(cal, 2026, 2, 10, 12), true, picked);
        EXPECT_FALSE(picker->findChild<QAbstractButton *>(QStringLiteral("calendar.day-summary.show"))) << "no confirm button";
        QTest::keyClick(picker->grid(), Qt::Key_Right);
        QTest::keyClick(picker->grid(), Qt::Key_Return);
        ASSERT_EQ(picked.days.size(), 1u);
        EXPECT_EQ(picked.days[0], at(cal, 2026, 2, 11, 12));
        QTest::mouseClick(cell(*picker, "2026-02-20"), Qt::LeftButton);
        ASSERT_EQ(picked.days.size(), 2u) << "a click picks at once";
        EXPECT_EQ(picked.days[1], at(cal, 2026, 2, 20));
    }
    {
        Picked picked;
        auto picker = makePicker(cal, at(cal, 2026, 2, 10, 12), false, picked);
        QTest::keyClick(picker->grid(), Qt::Key_Down);
        QTest::keyClick(picker->grid(), Qt::Key_Return);
        QTest::keyClick(picker->grid(), Qt::Key_Enter);
        EXPECT_TRUE(picked.days.empty()) << "Return in the grid passes on: only the buttons report a day";
        EXPECT_EQ(picker->selected(), at(cal, 2026, 2, 17, 12));
        // Return on "Today" is Today's own, not the default button's.
        auto *todayButton = picker->findChild<QAbstractButton *>(QStringLiteral("calendar.day-summary.today"));
        todayButton->setFocus(Qt::TabFocusReason);
        QTest::keyClick(todayButton, Qt::Key_Return);
        ASSERT_EQ(picked.days.size(), 1u);
        EXPECT_EQ(picked.days[0], at(cal, 2026, 2, 10, 8, 30));
        picked.days.clear();
        picker->grid()->setFocus(Qt::TabFocusReason);
        // A greyed day of the next month is selected in place: the month shown stays.
        QTest::mouseClick(cell(*picker, "2026-03-02"), Qt::LeftButton);
        EXPECT_TRUE(picked.days.empty()) << "a click only moves the selection";
        EXPECT_EQ(picker->selected(), at(cal, 2026, 3, 2));
        EXPECT_EQ(monthTitle(*picker), QStringLiteral("February 2026"));
        EXPECT_TRUE(picker->grid()->hasFocus());
        // The chevrons turn the month and leave the selection.
        QTest::mouseClick(picker->findChild<QAbstractButton *>(QStringLiteral("calendar.day-summary.picker.next")), Qt::LeftButton);
        EXPECT_EQ(monthTitle(*picker), QStringLiteral("March 2026"));
        EXPECT_EQ(picker->selected(), at(cal, 2026, 3, 2));
        QTest::mouseClick(picker->findChild<QAbstractButton *>(QStringLiteral("calendar.day-summary.show")), Qt::LeftButton);
        ASSERT_EQ(picked.days.size(), 1u);
        EXPECT_EQ(picked.days[0], at(cal, 2026, 3, 2));
        QTest::mouseClick(picker->findChild<QAbstractButton *>(QStringLiteral("calendar.day-summary.today")), Qt::LeftButton);
        ASSERT_EQ(picked.days.size(), 2u);
        EXPECT_EQ(picked.days[1], at(cal, 2026, 2, 10, 8, 30)) << "the current moment";
    }
}

// A day's number is drawn in digits of one width: the two ones of "11" stand a whole digit cell
// apart, as the digits of any other number do.
TEST(CalendarReviewDatePicker, DayNumbersAreDrawnInDigitsOfOneWidth)
{
    const GregorianCalendar cal{QStringLiteral("UTC"), 2, QStringLiteral("en_US")};
    Picked picked;
    auto picker = makePicker(cal, at(cal, 2026, 2, 20, 12), false, picked);
    QAbstractButton *eleven = cell(*picker, "2026-02-11");
    ASSERT_TRUE(eleven);
    const QImage shot = eleven->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.devicePixelRatio(), 1.0);
    // The columns holding ink, in runs: one run per glyph.
    const int background = QColor(shot.pixel(1, 1)).lightness();
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < shot.width(); ++x) {
        bool ink = false;
        for (int y = 0; y < shot.height() && !ink; ++y)
            ink = std::abs(QColor(shot.pixel(x, y)).lightness() - background) > 80;
        if (!ink)
            continue;
        if (!runs.empty() && runs.back().second == x - 1)
            runs.back().second = x;
        else
            runs.emplace_back(x, x);
    }
    ASSERT_EQ(runs.size(), 2u) << "two ones";
    const QFontMetricsF metrics(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)));
    double widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QLatin1Char(digit)));
    ASSERT_GT(widest - metrics.horizontalAdvance(QLatin1Char('1')), 1.5) << "a font whose one is as wide as its widest digit tells nothing";
    EXPECT_NEAR(runs[1].first - runs[0].first, widest, 1.0);
}

// Six weeks from the week holding the month's first day, in the calendar's week order; a cell is
// named by its date in full and identified by its local midnight written in UTC.
TEST(CalendarReviewDatePicker, TheGridStartsOnTheCalendarsWeekAndNamesItsDays)
{
    struct Case {
        const char *zone;
        int firstWeekday;
        const char *firstCell;
        const char *weekdays;
        const char *locale;
    };
    // June 2026 begins on a Monday.
    const Case cases[] = {
        {"Europe/Berlin", 2, "2026-05-31", "MTWTFSS", "en_US"},   // its own first day, Berlin's midnight in UTC
        {"America/New_York", 2, "2026-06-01", "MTWTFSS", "en_US"},
        {"America/New_York", 1, "2026-05-31", "SMTWTFS", "en_US"},
        // The letters stand alone: Polish writes Sunday's "N", its in-date form is "n".
        {"Europe/Warsaw", 2, "2026-05-31", "PWŚCPSN", "pl_PL"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.firstWeekday));
        const GregorianCalendar cal{QString::fromLatin1(c.zone), c.firstWeekday, QString::fromLatin1(c.locale)};
        const std::vector<Date> days = CalendarReviewDatePicker::gridDays(at(cal, 2026, 6, 17, 15), cal);
        ASSERT_EQ(days.size(), 42u);
        EXPECT_EQ(CalendarReviewDatePicker::dayIdentifier(days.front(), cal), QString::fromLatin1(c.firstCell));
        Picked picked;
        auto picker = makePicker(cal, at(cal, 2026, 6, 17, 15), false, picked);
        QString row;
        for (QLabel *label : picker->findChildren<QLabel *>(QStringLiteral("calendar.day-summary.weekday"))) {
            row += label->text();
            // A letter over a column of named days tells a screen reader nothing: not read.
            QAccessibleInterface *read = QAccessible::queryAccessibleInterface(label);
            ASSERT_TRUE(read);
            EXPECT_TRUE(read->state().invisible && read->text(QAccessible::Name).isEmpty()) << label->text().toStdString();
        }
        EXPECT_EQ(row, QString::fromUtf8(c.weekdays));
        EXPECT_EQ(picker->findChildren<QAbstractButton *>().size() - 4, 42) << "42 cells beside the chevrons, Today and Show day";
    }
    const GregorianCalendar berlin{QStringLiteral("Europe/Berlin"), 2, QStringLiteral("en_US")};
    const GregorianCalendar newYork{QStringLiteral("America/New_York"), 2, QStringLiteral("en_US")};
    EXPECT_EQ(CalendarReviewDatePicker::dayIdentifier(at(berlin, 2026, 2, 14, 10), berlin), QStringLiteral("2026-02-13"));
    EXPECT_EQ(CalendarReviewDatePicker::dayIdentifier(at(newYork, 2026, 2, 14, 10), newYork), QStringLiteral("2026-02-14"));
    Picked picked;
    auto picker = makePicker(berlin, at(berlin, 2026, 2, 14, 10), false, picked);
    auto *saturday = cell(*picker, "2026-02-13");
    ASSERT_TRUE(saturday);
    EXPECT_EQ(saturday->accessibleName(), QStringLiteral("Saturday, February 14, 2026"));
    EXPECT_EQ(saturday->text(), QStringLiteral("14"));
}

// The weekday letters take the contrast-aware foreground in every appearance and at any
// interface contrast (it parts from the plain secondary label), and follow a switch of
// appearance while the picker is open.
TEST(CalendarReviewDatePicker, TheWeekdayLettersTakeTheContrastForeground)
{
    const GregorianCalendar cal{QStringLiteral("UTC"), 2, QStringLiteral("en_US")};
    AppContrast &contrast = AppContrast::shared();
    const double amount = contrast.amount();
    Picked picked;
    auto picker = makePicker(cal, at(cal, 2026, 2, 10, 12), false, picked);
    bool parted = false;
    for (const double a : {0.0, 1.0}) {
        contrast.setAmount(a);
        for (const Appearance &appearance : Appearance::all()) {
            SCOPED_TRACE(appearance.name().toStdString() + " at contrast " + std::to_string(a));
            AppearanceMonitor::shared().setOverride(appearance);
            QCoreApplication::processEvents();
            const QList<QLabel *> letters = picker->findChildren<QLabel *>(QStringLiteral("calendar.day-summary.weekday"));
            ASSERT_EQ(letters.size(), 7);
            for (QLabel *letter : letters)
                EXPECT_EQ(letter->palette().color(QPalette::WindowText), ContrastForeground::color(letter, false)) << letter->text().toStdString();
            parted = parted || letters.front()->palette().color(QPalette::WindowText)
                                   != SystemAppearance::resolvedColor(SystemAppearance::secondaryLabel(), appearance);
        }
    }
    contrast.setAmount(amount);
    AppearanceMonitor::shared().setOverride(std::nullopt);
    EXPECT_TRUE(parted) << "the two colours must differ somewhere for this to tell them apart";
}

} // namespace review_picker_test
