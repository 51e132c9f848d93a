// The Calendar page's header: its titles and period steps for an English (United States)
// calendar, and the strip's two arrangements and actions offscreen.

#include "CalendarFakes.h"
#include "Ostrel/CalendarBoard/Board/CalendarAppHeader.h"
#include "Ostrel/Design/ActionButtons.h"

#include <QtGui/QAccessible>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::calendar;
using namespace ostrel::calendar::testing;

namespace header_test {

// Weeks in this calendar start on Sunday: the one holding Wednesday, March 5, 2025 runs from March
// 2 to March 8. The time zone matters for the step across the spring-forward day.
const GregorianCalendar us(QStringLiteral("America/New_York"), 0, QStringLiteral("en_US"));

TEST(CalendarAppHeaderText, TitlesByMode)
{
    struct Case {
        CalendarViewMode mode;
        int y, m, d;
        const char *full;
        const char *compact;
    };
    // A week is titled by the days it spans, not by its anchor: April 1, 2025 gives Mar 30 to Apr
    // 5. The second month is named only when the week crosses into it, and the year is that of the
    // last day, so the week from December 28, 2025 reads 2026.
    const Case cases[] = {
        {CalendarViewMode::year, 2025, 3, 3, "2025", "2025"},
        {CalendarViewMode::month, 2025, 3, 3, "March 2025", "Mar 2025"},
        {CalendarViewMode::day, 2025, 3, 3, "Monday, March 3, 2025", "Mar 3"},
        {CalendarViewMode::week, 2025, 3, 5, "Mar 2 \u2013 8, 2025", "Mar 2 \u2013 8"},
        {CalendarViewMode::week, 2025, 4, 1, "Mar 30 \u2013 Apr 5, 2025", "Mar 30 \u2013 Apr 5"},
        {CalendarViewMode::week, 2026, 1, 1, "Dec 28 \u2013 Jan 3, 2026", "Dec 28 \u2013 Jan 3"},
    };
    for (const Case &c : cases) {
        // The anchor is at three in the afternoon, so a title must come from the period around it
        // and cannot count on being given midnight.
        const Date anchor = at(us, c.y, c.m, c.d, 15);
        EXPECT_EQ(calendarHeaderTitle(c.mode, anchor, us), QString::fromUtf8(c.full)) << c.full;
        EXPECT_EQ(calendarHeaderCompactTitle(c.mode, anchor, us), QString::fromUtf8(c.compact)) << c.full;
    }
    // A name that is no known mode falls back to week instead of failing.
    EXPECT_EQ(headerViewMode(QStringLiteral("fortnight")), CalendarViewMode::week);
    EXPECT_EQ(headerViewMode(QStringLiteral("year")), CalendarViewMode::year);
}

TEST(CalendarAppHeaderText, StepsGoToThePeriodsFirstMoment)
{
    struct Case {
        CalendarViewMode mode;
        Date anchor;
        int steps;
        Date expected;
    };
    // A step lands on the start of the neighbouring period: March 5 lies in the week of March 2,
    // and one week back is February 23. Days have to be counted by the calendar and not as 24
    // hours: March 9, 2025 has only 23 hours in New York, so midnight on March 10 less 24 hours
    // would be 23:00 on March 8.
    const Case cases[] = {
        {CalendarViewMode::month, at(us, 2025, 3, 15, 10), -1, at(us, 2025, 2, 1, 0)},
        {CalendarViewMode::month, at(us, 2025, 3, 15, 10), 1, at(us, 2025, 4, 1, 0)},
        {CalendarViewMode::week, at(us, 2025, 3, 5, 10), -1, at(us, 2025, 2, 23, 0)},
        // An afternoon in day view steps to midnight, across the spring-forward day too.
        {CalendarViewMode::day, at(us, 2025, 3, 8, 16), 1, at(us, 2025, 3, 9, 0)},
        {CalendarViewMode::day, at(us, 2025, 3, 10, 16), -1, at(us, 2025, 3, 9, 0)},
        {CalendarViewMode::year, at(us, 2025, 7, 4, 9), 1, at(us, 2026, 1, 1, 0)},
    };
    for (const Case &c : cases) {
        const std::optional<Date> shifted = calendarHeaderShift(c.mode, c.anchor, c.steps, us);
        // The shift may yield nothing, so this has to stop the test before the value is read.
        ASSERT_TRUE(shifted) << rawName(c.mode).toStdString();
        EXPECT_EQ(*shifted, c.expected) << rawName(c.mode).toStdString() << " " << c.steps;
    }
}

TEST(CalendarAppHeaderWidget, ArrangementAndActions)
{
    CalendarAppHeader header;
    const Date anchor = at(us, 2025, 3, 5, 15);
    header.setState(anchor, QStringLiteral("bogus"), false, us);
    // With 18 on either side the strip is left exactly kWideMinimum, which still counts as wide.
    // The resize further down is one pixel narrower and must switch to the compact arrangement, so
    // the limit is pinned from both sides.
    header.resize(18 + CalendarAppHeader::kWideMinimum + 18, 60);
    header.show();
    // Lets pending resize and layout events run before the arrangement is read.
    QTest::qWait(0);
    EXPECT_FALSE(header.isCompact());
    EXPECT_EQ(header.titleLabel()->text(), QStringLiteral("Mar 2 \u2013 8, 2025"));
    // An unknown stored view shows and steps as week, with Week marked.
    auto *week = header.findChild<QAbstractButton *>(QStringLiteral("calendar.mode.week"));
    ASSERT_TRUE(week);
    EXPECT_TRUE(week->isChecked());
    header.resize(18 + CalendarAppHeader::kWideMinimum + 17, 90);
    QTest::qWait(0);
    EXPECT_TRUE(header.isCompact());

    std::vector<Date> anchors;
    QObject::connect(&header, &CalendarAppHeader::anchorChosen, [&](Date chosen) { anchors.push_back(chosen); });
    QSignalSpy views(&header, &CalendarAppHeader::viewChosen);
    QSignalSpy toggles(&header, &CalendarAppHeader::drawerToggleRequested);
    QTest::mouseClick(header.findChild<QAbstractButton *>(QStringLiteral("calendar.previous")), Qt::LeftButton);
    ASSERT_EQ(anchors.size(), 1);
    // The unknown view steps by a week: the shown one starts March 2, so the previous one starts
    // February 23 at midnight.
    EXPECT_EQ(anchors[0], at(us, 2025, 2, 23, 0));
    // Today is the moment itself, not its period's start.
    const Date before = Date::now();
    // The clock runs on between the two readings, so only a lower bound can be checked.
    QTest::mouseClick(header.findChild<QAbstractButton *>(QStringLiteral("calendar.today")), Qt::LeftButton);
    ASSERT_EQ(anchors.size(), 2);
    EXPECT_GE(anchors[1], before);
    // The current segment chosen again is heard again.
    QTest::mouseClick(week, Qt::LeftButton);
    // Clicking Week, already marked, and then Year gives two signals in that order, so the spy has
    // to hold "week" before "year".
    QTest::mouseClick(header.findChild<QAbstractButton *>(QStringLiteral("calendar.mode.year")), Qt::LeftButton);
    ASSERT_EQ(views.size(), 2);
    EXPECT_EQ(views[0][0].toString(), QStringLiteral("week"));
    EXPECT_EQ(views[1][0].toString(), QStringLiteral("year"));

    // The drawer's showing is the toggle's state for a screen reader too, not only its look.
    const auto readState = [&] { return QAccessible::queryAccessibleInterface(header.drawerToggle())->state(); };
    EXPECT_FALSE(header.drawerToggle()->spec().headerPresented);
    EXPECT_TRUE(readState().expandable && !readState().expanded);
    header.setState(anchor, QStringLiteral("week"), true, us);
    EXPECT_TRUE(header.drawerToggle()->spec().headerPresented);
    EXPECT_TRUE(readState().expanded);
    header.setState(anchor, QStringLiteral("week"), false, us);
    EXPECT_TRUE(readState().expandable && !readState().expanded);
    header.setState(anchor, QStringLiteral("week"), true, us);
    QTest::mouseClick(header.drawerToggle(), Qt::LeftButton);
    // The setState() calls above changed the drawer's state three times without a signal; only the
    // click counts. If setState() announced itself, an owner that answers the request by calling
    // it could go round in circles.
    EXPECT_EQ(toggles.size(), 1);
}

// The view switch is read as one named group holding its four segments, the current one checked.
TEST(CalendarAppHeaderWidget, TheViewSwitchIsANamedGroupOfItsSegments)
{
    CalendarAppHeader header;
    header.setState(at(us, 2025, 3, 5, 15), QStringLiteral("month"), false, us);
    header.resize(18 + CalendarAppHeader::kWideMinimum + 18, 60);
    header.show();
    QTest::qWait(0);
    QAccessibleInterface *group = QAccessible::queryAccessibleInterface(header.findChild<QWidget *>(QStringLiteral("calendar.viewSwitch")));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), QStringLiteral("Calendar view"));
    ASSERT_EQ(group->childCount(), 4);
    QStringList names;
    QStringList checked;
    for (int i = 0; i < group->childCount(); ++i) {
        QAccessibleInterface *segment = group->child(i);
        EXPECT_EQ(segment->role(), QAccessible::RadioButton);
        names << segment->text(QAccessible::Name);
        if (segment->state().checked)
            checked << segment->text(QAccessible::Name);
    }
    // Whole lists are compared, so the order of the segments is fixed as well, and exactly one of
    // them may be checked.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Day"), QStringLiteral("Week"), QStringLiteral("Month"), QStringLiteral("Year")}));
    EXPECT_EQ(checked, QStringList{QStringLiteral("Month")});
}

} // namespace header_test
