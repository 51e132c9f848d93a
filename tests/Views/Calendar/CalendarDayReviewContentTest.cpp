/*
 * Checks the day review of the calendar at two levels: the plain functions that turn a model,
 * tasks and sessions into texts and lists, and the widget that draws them and opens the date
 * picker. The widget tests fix the time and calendar through setClock, move the model to a day in
 * December 2026, then press controls found by object name and read what the callbacks recorded. A
 * change to the model or the inputs makes the widget build its column anew, so a control found
 * earlier can be gone and is looked up again after a redraw. Where a test wires onDay to setDate,
 * a chosen day travels from control to callback to model and back into a redraw. Appearance and
 * contrast are shared by the whole process, so the tests that change them put them back at the
 * end.
 */
#include "tests/Views/PopupSurfaceCheck.h"
#include "CalendarFakes.h"
#include "Ostrel/CalendarBoard/DayReview/CalendarDayReview.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppContrast.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/LineLimitedLabel.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/Typography.h"

#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>

#include <cmath>

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include "Ostrel/CalendarBoard/DayReview/CalendarReviewDatePicker.h"

#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::calendar;
using namespace ostrel::calendar::testing;

namespace {

// Joins each item's id and time label with a space, so one vector comparison covers which lines
// are listed, their order and their times. An event from 9:30 with id nine becomes "nine 9:30 AM",
// with the narrow no-break space U+202F before AM.
std::vector<QString> itemIDs(const DayReviewContent &content)
{
    std::vector<QString> ids;
    for (const DayReviewItem &item : content.items)
        ids.push_back(item.id + QLatin1Char(' ') + item.timeLabel);
    return ids;
}

// Does the same for tasks, with the title of the schedule command in place of the time. That title
// shows whether the task already has a session: "Schedule" without one, "Reschedule" with one.
std::vector<QString> taskIDs(const std::vector<DayReviewTaskCommands> &tasks)
{
    std::vector<QString> ids;
    for (const DayReviewTaskCommands &entry : tasks)
        ids.push_back(entry.task.id + QLatin1Char(' ') + entry.scheduleTitle);
    return ids;
}

} // namespace

// Feeds one day with entries on both sides of each rule and compares the whole lists, so an entry
// that is wrongly kept, dropped or moved shows up in the comparison.
TEST(CalendarDayReviewContentTest, ListsTheDaysLinesAndTasks)
{
    const GregorianCalendar cal{QStringLiteral("Europe/Berlin"), 0, QStringLiteral("en_US")};
    CalendarDayReviewModel model;
    DayReviewInputs in;
    in.model = &model;
    in.calendar = cal;
    // Now is the morning of the 14th while the reviewed day will be the 15th. A result that used
    // the current day instead of the model's day would therefore differ.
    in.now = at(cal, 2026, 12, 14, 8);
    in.canSchedule = true;

    // No day: nothing but the empty sections, and the button shows today.
    DayReviewContent empty = dayReviewContent(in);
    EXPECT_FALSE(empty.day);
    EXPECT_FALSE(empty.dateLine);
    EXPECT_TRUE(empty.items.empty());
    EXPECT_EQ(empty.dateButtonTitle, QStringLiteral("Dec 14, 2026"));
    // Without a day in the model there is nothing to step from, so the result is empty and not a
    // step from today.
    EXPECT_FALSE(steppedReviewDay(model, 1, cal));

    // The model keeps a moment, here 16:45, not a bare day. The lists below still cover the whole
    // 15th, from midnight to midnight in Berlin, and the time of day matters again when stepping.
    model.setDate(at(cal, 2026, 12, 15, 16, 45));
    const Date day = at(cal, 2026, 12, 15);
    // Starts the evening before and ends at 2:00 on the 15th, so it reaches into the day and is
    // listed, with its real start of 10:00 PM.
    TaskCalendarEvent overnight = event(QStringLiteral("overnight"), at(cal, 2026, 12, 14, 22), at(cal, 2026, 12, 15, 2));
    // Ends exactly at the midnight the day starts with. The end of a span is exclusive, so this
    // event does not touch the 15th and stays out of the list.
    TaskCalendarEvent endsAtStart = event(QStringLiteral("yesterday"), at(cal, 2026, 12, 14, 20), day);
    // Starts and ends at 9:00. An event without length is not listed, although its start lies
    // within the day.
    TaskCalendarEvent empty0 = event(QStringLiteral("zero"), at(cal, 2026, 12, 15, 9), at(cal, 2026, 12, 15, 9));
    TaskCalendarEvent nine = event(QStringLiteral("nine"), at(cal, 2026, 12, 15, 9, 30), at(cal, 2026, 12, 15, 10));
    // Unknown availability keeps the event in the list and counts it in the notice, but it makes
    // no conflict: session s1 covers the same 9:30 to 10:00 and no overlap is reported for the
    // pair.
    nine.availability = CalendarDayPlan::Availability::unknown;
    TaskCalendarEvent allDay = event(QStringLiteral("holiday"), day, at(cal, 2026, 12, 16), true);
    // A free event makes no conflict either. This one covers the whole day, so if it counted as
    // busy it would overlap every session listed for the 15th.
    allDay.availability = CalendarDayPlan::Availability::free;
    TaskCalendarEvent meeting = event(QStringLiteral("meeting"), at(cal, 2026, 12, 15, 11, 30), at(cal, 2026, 12, 15, 12, 30));
    model.setEvents({overnight, endsAtStart, empty0, nine, allDay, meeting});
    // Of these four sessions two are listed: s3 is cancelled and s4 has no length. The task of s2
    // is missing from the task list on purpose, which leaves the session without a title of its
    // own.
    in.sessions = {
        session(QStringLiteral("s1"), QStringLiteral("planned-task"), at(cal, 2026, 12, 15, 9, 30), at(cal, 2026, 12, 15, 10)),
        session(QStringLiteral("s2"), QStringLiteral("gone-task"), at(cal, 2026, 12, 15, 11), at(cal, 2026, 12, 15, 12)),
        session(QStringLiteral("s3"), QStringLiteral("planned-task"), at(cal, 2026, 12, 15, 13), at(cal, 2026, 12, 15, 14), QStringLiteral("cancelled")),
        session(QStringLiteral("s4"), QStringLiteral("planned-task"), at(cal, 2026, 12, 15, 15), at(cal, 2026, 12, 15, 15)),
    };
    in.tasks = {
        task(QStringLiteral("due"), at(cal, 2026, 12, 15, 17)),
        task(QStringLiteral("due-done"), at(cal, 2026, 12, 15, 17), true),
        task(QStringLiteral("planned-task"), at(cal, 2026, 12, 15, 12)),   // due and planned: due only
        task(QStringLiteral("overdue"), at(cal, 2026, 12, 14, 12)),
        task(QStringLiteral("deferred"), at(cal, 2026, 12, 14, 12)),
    };
    // Must run while the deferred task is still the last one, before session-only is appended. It
    // is overdue like its neighbour, but put off until the 16th at 9:00, after the reviewed day,
    // so it is left out of the unfinished tasks.
    in.tasks.back().deferUntil = at(cal, 2026, 12, 16, 9);
    // Has no due date at all. Session s5 on the 15th is what brings it into the unfinished tasks,
    // and also why its command reads "Reschedule".
    TaskOut sessionOnly = task(QStringLiteral("session-only"), std::nullopt);
    in.tasks.push_back(sessionOnly);
    in.sessions.push_back(session(QStringLiteral("s5"), QStringLiteral("session-only"), at(cal, 2026, 12, 15, 18), at(cal, 2026, 12, 15, 19)));

    const DayReviewContent content = dayReviewContent(in);
    EXPECT_EQ(content.dateLine, QStringLiteral("Tuesday, December 15"));
    EXPECT_EQ(content.dateButtonTitle, QStringLiteral("Dec 15, 2026"));
    // The lines run by start time: overnight began on the 14th, the all-day event starts at
    // midnight, and the rest follow by the clock. At 9:30 an event and a session tie, and the
    // event comes first. A session's id carries the prefix "session:", which keeps it apart from
    // event ids.
    EXPECT_EQ(itemIDs(content), (std::vector<QString>{
                                    QStringLiteral("overnight 10:00\u202FPM"), QStringLiteral("holiday All-day"),
                                    QStringLiteral("nine 9:30\u202FAM"), QStringLiteral("session:s1 9:30\u202FAM"),
                                    QStringLiteral("session:s2 11:00\u202FAM"), QStringLiteral("meeting 11:30\u202FAM"),
                                    QStringLiteral("session:s5 6:00\u202FPM")}));
    EXPECT_EQ(content.items[4].title, QStringLiteral("Busy")) << "a session of a task not in the list";
    // The finished task due at the same hour is missing. planned-task is due at 12:00 yet follows
    // the task due at 17:00, so the list is not sorted by due time. Being planned on the day as
    // well does not put it into the unfinished tasks a second time.
    EXPECT_EQ(taskIDs(content.dueTasks), (std::vector<QString>{QStringLiteral("due Schedule"), QStringLiteral("planned-task Reschedule")}));
    EXPECT_EQ(taskIDs(content.unfinishedTasks), (std::vector<QString>{QStringLiteral("overdue Schedule"), QStringLiteral("session-only Reschedule")}));
    EXPECT_EQ(content.unknownNotice, QStringLiteral("1 event has unknown availability. Check its calendar for details."));
    // The meeting from 11:30 to 12:30 and session s2 from 11:00 to 12:00 share the half hour from
    // 11:30. The conflict names the event first and then the session, which shows as "Busy" here
    // too.
    ASSERT_EQ(content.conflicts.size(), 1u);
    EXPECT_EQ(content.conflicts[0], (DayReviewConflict{QStringLiteral("meeting"), QStringLiteral("Busy")}));

    EXPECT_EQ(steppedReviewDay(model, -1, cal), at(cal, 2026, 12, 14, 16, 45)) << "the time of day stays";
    // Without permission to schedule, the due tasks are still listed but their commands are
    // disabled.
    in.canSchedule = false;
    for (const DayReviewTaskCommands &entry : dayReviewContent(in).dueTasks)
        EXPECT_FALSE(entry.enabled);
}

// Drives the widget without showing it. The day callback also records whether the picker was still
// open at the moment it was called, because the order of closing and reporting is part of what is
// checked.
TEST(CalendarDayReviewContentTest, ReviewWidgetStepsDaysAndClosesThePickerBeforeMoving)
{
    const GregorianCalendar cal{QStringLiteral("Europe/Berlin"), 0, QStringLiteral("en_US")};
    CalendarDayReviewModel model;
    std::vector<Date> asked;
    bool choosingWhenAsked = true;
    // The callback needs the widget, and the widget's constructor needs the callback. The pointer
    // breaks that circle: it is captured by reference and set right after construction, before a
    // click can use it.
    CalendarDayReview *review = nullptr;
    CalendarDayReview::Callbacks callbacks;
    callbacks.onDay = [&](Date day) {
        asked.push_back(day);
        choosingWhenAsked = review->choosingDate();
    };
    CalendarDayReview widget(model, callbacks);
    review = &widget;
    widget.setClock([&] { return at(cal, 2026, 12, 14, 8); }, [&] { return cal; });
    auto *next = widget.findChild<QAbstractButton *>(QStringLiteral("calendar.day-summary.next"));
    ASSERT_TRUE(next);
    next->click();
    EXPECT_TRUE(asked.empty()) << "no day to step from";

    model.setDate(at(cal, 2026, 12, 15, 9));
    // Looks the button up again instead of using the earlier pointer, because setDate has redrawn
    // the column since.
    widget.findChild<QAbstractButton *>(QStringLiteral("calendar.day-summary.next"))->click();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], at(cal, 2026, 12, 16, 9));

    widget.findChild<QAbstractButton *>(QStringLiteral("calendar.day-summary.date"))->click();
    EXPECT_TRUE(widget.choosingDate());
    // Chooses a day directly, with no click in the grid. The picker was open one line before, so
    // this shows that choosing closes it.
    widget.chooseDay(at(cal, 2026, 12, 20));
    EXPECT_FALSE(widget.choosingDate());
    EXPECT_FALSE(choosingWhenAsked) << "the popover closes before the owner hears of the day";
}

// The day picker lays the week out as the calendar does, without week numbers, and its "Today"
// reports the current moment at once; "Show day" reports the picked day.
TEST(CalendarDayReviewContentTest, ThePickersWeekFollowsTheCalendarAndTodayChoosesNow)
{
    // Runs once with 1, a week from Sunday, and once with 2, a week from Monday. The locale is
    // en_US both times, so the heading has to follow the calendar's own setting and not the
    // locale.
    for (const int firstWeekday : {1, 2}) {
        const GregorianCalendar cal{QStringLiteral("Europe/Berlin"), firstWeekday, QStringLiteral("en_US")};
        CalendarDayReviewModel model;
        std::vector<Date> asked;
        CalendarDayReview::Callbacks callbacks;
        callbacks.onDay = [&](Date day) { asked.push_back(day); };
        CalendarDayReview widget(model, callbacks);
        widget.setClock([&] { return at(cal, 2026, 12, 14, 8, 30); }, [&] { return cal; });
        model.setDate(at(cal, 2026, 12, 15, 9));
        widget.findChild<QAbstractButton *>(QStringLiteral("calendar.day-summary.date"))->click();
        auto *picker = widget.findChild<CalendarReviewDatePicker *>();
        ASSERT_TRUE(picker);
        // Several headings may share this object name; findChild returns one label, expected to be
        // the first column's: "S" for a Sunday week, "M" for a Monday week.
        auto *weekday = widget.findChild<QLabel *>(QStringLiteral("calendar.day-summary.weekday"));
        ASSERT_TRUE(weekday);
        EXPECT_EQ(weekday->text(), firstWeekday == 1 ? QStringLiteral("S") : QStringLiteral("M"));
        // The picker opens on the model's moment including its time, 9:00, not on the midnight of
        // that day.
        EXPECT_EQ(picker->selected(), at(cal, 2026, 12, 15, 9));
        // The footer: a quiet, neutral "Today" without icon, and "Show day" as a primary action.
        auto *today = widget.findChild<QuietActionButton *>(QStringLiteral("calendar.day-summary.today"));
        ASSERT_TRUE(today);
        EXPECT_EQ(today->title(), QStringLiteral("Today"));
        EXPECT_TRUE(today->iconName().isEmpty());
        EXPECT_TRUE(today->look().tinted);
        // Compares the resolved colours with those of a neutral quiet look, in light and in dark,
        // so a look that matches in one appearance alone does not pass.
        for (const Appearance &appearance : {Appearance{}, Appearance{.dark = true}})
            EXPECT_EQ(today->look().title.resolve(appearance),
                      QuietControls::quietLook(ActionTone::neutral, false, true, true).title.resolve(appearance));
        auto *show = widget.findChild<DetailActionButton *>(QStringLiteral("calendar.day-summary.show"));
        ASSERT_TRUE(show);
        EXPECT_EQ(show->title(), QStringLiteral("Show day"));
        EXPECT_EQ(show->toolTip(), QStringLiteral("Show day"));
        EXPECT_EQ(show->iconName(), QStringLiteral("checkmark"));
        // Checks which kind of look is held before reading it: std::get throws when the variant
        // holds another alternative, and the assertion ends the test with a clear message first.
        ASSERT_TRUE(std::holds_alternative<HeaderActionStyle>(show->look()));
        EXPECT_EQ(std::get<HeaderActionStyle>(show->look()), HeaderActionStyle::primary);
        EXPECT_TRUE(show->isEnabled());
        EXPECT_FALSE(show->busy());
        today->click();
        ASSERT_EQ(asked.size(), 1u);
        // "Today" gives the clock's full moment, 8:30 on the 14th. It neither cuts it to midnight
        // nor carries over the 9:00 of the reviewed day.
        EXPECT_EQ(asked[0], at(cal, 2026, 12, 14, 8, 30));
        EXPECT_FALSE(widget.choosingDate());

        // The closed popover goes before the next one opens.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Opens a second picker with the same object names as the first. The deferred deletions
        // had to be delivered by hand, as no event loop runs here that would do it, or the lookups
        // below could find controls of the closed one.
        widget.findChild<QAbstractButton *>(QStringLiteral("calendar.day-summary.date"))->click();
        // The name holds the UTC date of the day's midnight. Berlin is one hour ahead in December,
        // so 0:00 on the 20th is 23:00 on the 19th in UTC, and the cell for the 20th ends in
        // 2026-12-19.
        auto *day = widget.findChild<QAbstractButton *>(QStringLiteral("calendar.day-summary.day.2026-12-19"));
        ASSERT_TRUE(day) << "20 December, at Berlin's midnight in UTC";
        // The 20th is a Sunday, so it stands first in its row in one run of the loop and last in
        // the other. The click only selects the day; "Show day" reports it.
        day->click();
        widget.findChild<QAbstractButton *>(QStringLiteral("calendar.day-summary.show"))->click();
        ASSERT_EQ(asked.size(), 2u);
        // A day clicked in the grid is reported at its midnight, without the 9:00 the model had.
        EXPECT_EQ(asked[1], at(cal, 2026, 12, 20));
    }
}

// A review that goes while its picker is open takes the picker with it; the picker's closing
// no longer reaches the date button already gone.
TEST(CalendarDayReviewContentTest, AReviewClosedWithItsPickerOpenGoesQuietly)
{
    const GregorianCalendar cal{QStringLiteral("Europe/Berlin"), 2, QStringLiteral("en_US")};
    CalendarDayReviewModel model;
    // A QPointer turns null when its object is destroyed, which is how the check after the inner
    // block can tell that the picker is gone.
    QPointer<QWidget> picker;
    {
        CalendarDayReview widget(model, CalendarDayReview::Callbacks{});
        widget.setClock([&] { return at(cal, 2026, 12, 14, 8); }, [&] { return cal; });
        model.setDate(at(cal, 2026, 12, 15, 9));
        widget.show();
        widget.findChild<QAbstractButton *>(QStringLiteral("calendar.day-summary.date"))->click();
        picker = widget.findChild<QWidget *>(QStringLiteral("calendar.day-summary.picker"));
        ASSERT_TRUE(picker);
        // Makes sure the picker is really open as the block ends, so that the review's destructor
        // runs in the state this test is about.
        EXPECT_TRUE(widget.choosingDate());
    }
    EXPECT_FALSE(picker) << "the picker went with the review";
}

// The picker's popover is edged as the house's other popovers, in light and dark.
TEST(CalendarDayReviewContentTest, ThePickerIsEdgedInLightAndDark)
{
    const GregorianCalendar cal{QStringLiteral("Europe/Berlin"), 2, QStringLiteral("en_US")};
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // Set before the review and its picker are built, so both are drawn in this appearance
        // from the start.
        AppearanceMonitor::shared().setOverride(Appearance::named(dark, false));
        CalendarDayReviewModel model;
        CalendarDayReview widget(model, CalendarDayReview::Callbacks{});
        widget.setClock([&] { return at(cal, 2026, 12, 14, 8); }, [&] { return cal; });
        model.setDate(at(cal, 2026, 12, 15, 9));
        widget.show();
        widget.findChild<QAbstractButton *>(QStringLiteral("calendar.day-summary.date"))->click();
        auto *picker = widget.findChild<QWidget *>(QStringLiteral("calendar.day-summary.picker"));
        ASSERT_TRUE(picker);
        // The edge is judged from the shown popover, so the check waits until it is visible.
        ASSERT_TRUE(QTest::qWaitFor([&] { return picker->isVisible(); }, 2000));
        // The helper names the sides that lack an edge. An empty string means that none does, and
        // a failure prints the sides concerned.
        EXPECT_EQ(test::sidesWithoutEdge(*picker), QString());
    }
    // Lifts the override so that later tests in the same process see the system's appearance
    // again.
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// The picker is a window a screen reader lists: a dialog named as its button, the keyboard on its
// days; Escape closes it and gives the keyboard back to the button, "Show day" shows the day the
// arrows moved to, and a second press on the button closes it there.
TEST(CalendarDayReviewContentTest, ThePickerIsADialogAScreenReaderListsInTheCalendarsColours)
{
    const GregorianCalendar cal{QStringLiteral("Europe/Berlin"), 2, QStringLiteral("en_US")};
    CalendarDayReviewModel model;
    std::vector<Date> asked;
    CalendarDayReview::Callbacks callbacks;
    // Moving the model here redraws the column while the picker's "Show day" press is still being
    // handled, so the date button that opened the picker is replaced during the call.
    callbacks.onDay = [&](Date day) {
        asked.push_back(day);
        // As the page does: the review moves to the chosen day at once.
        model.setDate(day);
    };
    CalendarDayReview widget(model, callbacks);
    widget.setClock([&] { return at(cal, 2026, 12, 14, 8); }, [&] { return cal; });
    model.setDate(at(cal, 2026, 12, 15, 9));
    widget.resize(360, 700);
    widget.show();
    widget.activateWindow();
    // Keyboard focus goes to the active window, so the focus checks below mean nothing until the
    // review's window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&widget));
    // Searches the visible top-level windows and not the review's children. A closed picker can
    // exist for a while until it is deleted, and would still be found as a child; here it counts
    // as gone once it is hidden.
    const auto shownPicker = [] () -> QWidget * {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->objectName() == QStringLiteral("calendar.day-summary.picker"))
                return window;
        return nullptr;
    };

    auto *button = widget.findChild<QAbstractButton *>(QStringLiteral("calendar.day-summary.date"));
    ASSERT_TRUE(button);
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownPicker(); }, 2000));
    QWidget *picker = shownPicker();
    ASSERT_TRUE(QTest::qWaitForWindowActive(picker));
    QAccessibleInterface *listed = nullptr;
    // A screen reader starts from the application object and walks its children, which are the
    // program's windows. The loop takes the same route, so it proves the picker can be reached
    // that way and not merely that it has an accessible interface.
    QAccessibleInterface *app = QAccessible::queryAccessibleInterface(qApp);
    for (int i = 0; app && i < app->childCount(); ++i)
        if (QAccessibleInterface *child = app->child(i); child && child->object() == picker)
            listed = child;
    ASSERT_TRUE(listed) << "among the program's windows";
    EXPECT_EQ(listed->role(), QAccessible::Dialog);
    EXPECT_EQ(listed->text(QAccessible::Name), QStringLiteral("Choose date\u2026"));
    auto *grid = picker->findChild<QWidget *>(QStringLiteral("calendar.day-summary.picker.grid"));
    ASSERT_TRUE(grid);
    // The picker is a window of its own, yet its grid must resolve to the same colour identity as
    // the calendar that opened it.
    EXPECT_EQ(Environment::colorIdentity(grid), AppColorIdentity::calendar) << "the Calendar's colours";
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == grid; }, 2000)) << "the keyboard is on the days";

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shownPicker(); }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !widget.choosingDate(); }, 2000));
    // The very same button is expected here: Escape chose no day, so the column was not redrawn.
    // After "Show day" the check goes by object name instead, because the button is a new one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == button; }, 2000)) << "back on the button";
    EXPECT_TRUE(asked.empty()) << "Escape shows no day";

    // The keyboard alone: open, move a day on; Return in the grid shows nothing, "Show day"
    // reached with Tab shows the day the arrows moved to.
    QTest::keyClick(button, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownPicker(); }, 2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget()
                                             && QApplication::focusWidget()->objectName() == QStringLiteral("calendar.day-summary.picker.grid"); },
                                2000));
    // One step right from the 15th selects the 16th. Unlike a click on a day, the arrow keeps the
    // time, so the date reported further down is the 16th at 9:00.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(asked.empty()) << "Return in the grid shows no day";
    ASSERT_TRUE(shownPicker()) << "the picker stays open";
    // Presses Tab until "Show day" has the keyboard, at most three times. The limit keeps a broken
    // tab order from looping for ever, and the assertion after the loop then fails.
    for (int i = 0; i < 3 && QApplication::focusWidget()->objectName() != QStringLiteral("calendar.day-summary.show"); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("calendar.day-summary.show"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_EQ(asked.size(), 1u) << "\"Show day\" shows the day";
    EXPECT_EQ(asked[0], at(cal, 2026, 12, 16, 9));
    // The new day remakes the column: the keyboard comes back to the new column's date button,
    // not to the window's first control.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shownPicker(); }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget()
                                             && QApplication::focusWidget()->objectName() == QStringLiteral("calendar.day-summary.date"); },
                                2000))
        << "the keyboard is on " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shownPicker(); }, 2000));
    EXPECT_FALSE(widget.choosingDate());

    // The pointer from the start of the test belongs to the old column, so the button is fetched
    // again before it is used.
    button = widget.findChild<QAbstractButton *>(QStringLiteral("calendar.day-summary.date"));
    ASSERT_TRUE(button);
    button->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownPicker(); }, 2000));
    EXPECT_TRUE(widget.choosingDate());
    // The same pointer still holds: opening the picker does not redraw the column. A second press
    // closes the picker instead of opening another one.
    button->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shownPicker(); }, 2000)) << "the second press closed it";
    EXPECT_FALSE(widget.choosingDate());
}

// The review is drawn anew at each change of its day; the keyboard stays on the control it was
// on: the next-day button after a step, the same task's menu after an error arrives.
TEST(CalendarDayReviewContentTest, TheKeyboardStaysOnItsControlAsTheReviewIsRedrawn)
{
    const GregorianCalendar cal{QStringLiteral("Europe/Berlin"), 2, QStringLiteral("en_US")};
    CalendarDayReviewModel model;
    CalendarDayReview::Callbacks callbacks;
    callbacks.onDay = [&](Date day) { model.setDate(day); };
    CalendarDayReview widget(model, callbacks);
    widget.setClock([&] { return at(cal, 2026, 12, 14, 8); }, [&] { return cal; });
    model.setDate(at(cal, 2026, 12, 15, 9));
    // Both tasks are due on the 16th, the day the first step leads to. The empty braces mean no
    // sessions, and true allows scheduling.
    widget.setInputs({task(QStringLiteral("a"), at(cal, 2026, 12, 16, 17)), task(QStringLiteral("b"), at(cal, 2026, 12, 16, 18))}, {}, true);
    widget.resize(360, 700);
    widget.show();
    widget.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&widget));

    // A QPointer, because the step replaces this button. If the old one is already deleted it
    // reads null, while a plain pointer could by chance equal the address of the new button.
    QPointer<QAbstractButton> next = widget.findChild<QAbstractButton *>(QStringLiteral("calendar.day-summary.next"));
    next->setFocus(Qt::TabFocusReason);
    QTest::keyClick(next, Qt::Key_Space);
    EXPECT_EQ(model.date(), at(cal, 2026, 12, 16, 9));
    // Read straight after the key press without waiting: the redraw and the hand-over of the
    // keyboard happen within the press itself.
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("calendar.day-summary.next"));
    EXPECT_NE(QApplication::focusWidget(), next.data()) << "a new button, drawn for the new day";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(model.date(), at(cal, 2026, 12, 17, 9)) << "a second press steps again";

    // Two presses left the review on the 17th. Going back to the 16th, when both tasks are due,
    // gives one menu for each of them.
    model.setDate(at(cal, 2026, 12, 16, 9));
    const QList<DetailCommandMenu *> menus = widget.widget()->findChildren<DetailCommandMenu *>();
    ASSERT_EQ(menus.size(), 2);
    menus[1]->setFocus(Qt::TabFocusReason);
    model.setError(QStringLiteral("Couldn\u2019t update the task."));
    // Searches the current column alone, the scroll area's widget, so menus of a replaced column
    // that await deletion are not counted.
    const QList<DetailCommandMenu *> redrawn = widget.widget()->findChildren<DetailCommandMenu *>();
    ASSERT_EQ(redrawn.size(), 2);
    // The menu at the same position is expected, not just a menu: the keyboard must return to task
    // b and not to the first one in the list.
    EXPECT_EQ(QApplication::focusWidget(), redrawn[1]) << "the second task's menu, as before";
}

// A redraw hands the keyboard straight from the old control to its new twin: no other control of
// the window (the page's first one, on the way) takes it for a moment, which a reader would say.
TEST(CalendarDayReviewContentTest, ARedrawMovesTheKeyboardWithoutADetour)
{
    const GregorianCalendar cal{QStringLiteral("Europe/Berlin"), 2, QStringLiteral("en_US")};
    CalendarDayReviewModel model;
    CalendarDayReview::Callbacks callbacks;
    callbacks.onDay = [&](Date day) { model.setDate(day); };
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    // Stands before the review in the tab order. When a focused widget goes away, Qt can pass the
    // keyboard to another control of the window, and this button is there to catch such a detour.
    auto *first = new QPushButton(QStringLiteral("Calendars"), &window);
    auto *widget = new CalendarDayReview(model, callbacks, &window);
    column->addWidget(first);
    column->addWidget(widget);
    widget->setClock([&] { return at(cal, 2026, 12, 14, 8); }, [&] { return cal; });
    model.setDate(at(cal, 2026, 12, 15, 9));
    window.resize(360, 700);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Installed on the application, the filter sees each FocusIn before its target does. It
    // returns false, so the event goes on and the focus works as usual. The button above has no
    // object name and would be logged by its class name, QPushButton.
    struct FocusLog : QObject {
        QStringList names;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::FocusIn)
                if (auto *w = qobject_cast<QWidget *>(watched))
                    names << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
            return false;
        }
    } log;
    auto *next = widget->findChild<QAbstractButton *>(QStringLiteral("calendar.day-summary.next"));
    next->setFocus(Qt::TabFocusReason);
    // Installed after setFocus, so that the test's own first focus change is not in the log.
    qApp->installEventFilter(&log);
    QTest::keyClick(next, Qt::Key_Space);
    model.setError(QStringLiteral("Couldn\u2019t update the task."));
    qApp->removeEventFilter(&log);
    EXPECT_EQ(model.date(), at(cal, 2026, 12, 16, 9));
    // Exactly two entries are expected, one for the redraw after the step and one for the redraw
    // after the error. A third name, or another one, would be a stop on the way.
    EXPECT_EQ(log.names, QStringList({QStringLiteral("calendar.day-summary.next"), QStringLiteral("calendar.day-summary.next")}))
        << log.names.join(QLatin1Char(',')).toStdString();
}

// "Show day" gives the keyboard back to the new day's date button straight away: the window it
// returns to does not hand it to its first control on the way.
TEST(CalendarDayReviewContentTest, ShowDayReturnsTheKeyboardWithoutADetour)
{
    const GregorianCalendar cal{QStringLiteral("Europe/Berlin"), 2, QStringLiteral("en_US")};
    CalendarDayReviewModel model;
    CalendarDayReview::Callbacks callbacks;
    callbacks.onDay = [&](Date day) { model.setDate(day); };
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *first = new QPushButton(QStringLiteral("Meetings"), &window);
    // A name to look for in the log, since this test asks whether this one control received the
    // keyboard.
    first->setObjectName(QStringLiteral("rail"));
    auto *widget = new CalendarDayReview(model, callbacks, &window);
    column->addWidget(first);
    column->addWidget(widget);
    widget->setClock([&] { return at(cal, 2026, 12, 14, 8); }, [&] { return cal; });
    model.setDate(at(cal, 2026, 12, 15, 9));
    window.resize(360, 700);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto *button = widget->findChild<QAbstractButton *>(QStringLiteral("calendar.day-summary.date"));
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget()
                                             && QApplication::focusWidget()->objectName() == QStringLiteral("calendar.day-summary.picker.grid"); },
                                2000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    for (int i = 0; i < 3 && QApplication::focusWidget()->objectName() != QStringLiteral("calendar.day-summary.show"); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("calendar.day-summary.show"));

    // Logs only the controls of the main window. The picker is a separate window whose own
    // controls also receive the keyboard, and their names would hide what is checked here.
    struct FocusLog : QObject {
        QWidget *window = nullptr;
        QStringList names;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::FocusIn)
                if (auto *w = qobject_cast<QWidget *>(watched); w && w->window() == window)
                    names << w->objectName();
            return false;
        }
    } log;
    log.window = &window;
    qApp->installEventFilter(&log);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // What the window gives the keyboard to when it is made active again (on this desktop the
    // window manager does that later, after the popover's own return): the new date button.
    QWidget *restored = window.focusWidget();
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->objectName(), QStringLiteral("calendar.day-summary.date"));
    // The window could still remember a button of the replaced column, with the same object name.
    // Being visible tells the new button from the old one.
    EXPECT_TRUE(restored->isVisible()) << "not the old day's button, which went with its column";
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget()
                                             && QApplication::focusWidget()->objectName() == QStringLiteral("calendar.day-summary.date"); },
                                2000));
    // Leaves the filter in place a little longer, so that a focus change that comes late is still
    // logged before the checks.
    QTest::qWait(50);
    qApp->removeEventFilter(&log);
    EXPECT_EQ(model.date(), at(cal, 2026, 12, 16, 9)) << "the next day, drawn anew";
    EXPECT_FALSE(log.names.contains(QStringLiteral("rail"))) << log.names.join(QLatin1Char(',')).toStdString();
    // value(0) gives an empty string when nothing was logged, so an empty log fails the comparison
    // instead of reading past the end of the list.
    EXPECT_EQ(log.names.value(0), QStringLiteral("calendar.day-summary.date")) << log.names.join(QLatin1Char(',')).toStdString();
}

// A task's "…" menu stays open while the page redraws under it; the redraw is made once the menu
// closes, and a command chosen from it still runs.
TEST(CalendarDayReviewContentTest, ATasksMenuStaysOpenAcrossARedraw)
{
    const GregorianCalendar cal{QStringLiteral("Europe/Berlin"), 2, QStringLiteral("en_US")};
    CalendarDayReviewModel model;
    std::vector<std::pair<QString, bool>> reviewed;
    CalendarDayReview::Callbacks callbacks;
    // Keeps a copy of the id and the flag, and leaves the model alone. What changes in the review
    // later comes from the inputs and the error set while the menu is open.
    callbacks.onReview = [&](const TaskOut &t, bool tomorrow) { reviewed.emplace_back(t.id, tomorrow); };
    CalendarDayReview widget(model, callbacks);
    widget.setClock([&] { return at(cal, 2026, 12, 14, 8); }, [&] { return cal; });
    model.setDate(at(cal, 2026, 12, 16, 9));
    const std::vector<TaskOut> two{task(QStringLiteral("a"), at(cal, 2026, 12, 16, 17)), task(QStringLiteral("b"), at(cal, 2026, 12, 16, 18))};
    widget.setInputs(two, {}, true);
    widget.resize(360, 700);
    widget.show();
    widget.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&widget));

    // value(1) takes the second task's menu, or null if there are fewer than two, which the
    // assertion then reports. The QPointers here and below show whether the redraw destroyed the
    // button or its open menu.
    QPointer<DetailCommandMenu> menu = widget.widget()->findChildren<DetailCommandMenu *>().value(1);
    ASSERT_TRUE(menu);
    menu->openCommandMenu();
    QPointer<QMenu> open = menu->openMenu();
    ASSERT_TRUE(open);
    ASSERT_TRUE(QTest::qWaitFor([&] { return open->isVisible(); }));

    std::vector<TaskOut> three = two;
    three.push_back(task(QStringLiteral("c"), at(cal, 2026, 12, 16, 19)));
    // Two causes for a redraw arrive while the menu is open: a third task and an error. Neither
    // may replace the column yet, as that would destroy the button the menu belongs to.
    widget.setInputs(three, {}, true);
    model.setError(QStringLiteral("The plan changed."));
    // Gives a redraw that was merely queued the chance to run, so that the checks below do not
    // pass just because it was still waiting.
    QCoreApplication::processEvents();
    ASSERT_TRUE(menu) << "the open menu's button is still there";
    ASSERT_TRUE(open);
    EXPECT_TRUE(open->isVisible());
    EXPECT_EQ(widget.widget()->findChildren<DetailCommandMenu *>().size(), 2) << "not redrawn yet";

    // "Continue tomorrow", the first command.
    QTest::keyClick(open, Qt::Key_Down);
    // Down selected the first command and Return runs it. The menu then closes, which is what lets
    // the held-back redraw go ahead.
    QTest::keyClick(open, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reviewed.size() == 1u; })) << reviewed.size();
    // The second menu belongs to task b, and true stands for tomorrow. The command still knows its
    // task although the inputs changed while the menu was open.
    EXPECT_EQ(reviewed[0], std::make_pair(QStringLiteral("b"), true));
    // The late redraw uses the newest inputs, so there are now three menus, and the error that was
    // set meanwhile is shown as well.
    EXPECT_TRUE(QTest::qWaitFor([&] { return widget.widget()->findChildren<DetailCommandMenu *>().size() == 3; }))
        << widget.widget()->findChildren<DetailCommandMenu *>().size();
    EXPECT_TRUE(widget.findChild<QLabel *>(QStringLiteral("calendar.day-review.error")));
}

// A redraw (an error written into the model, planning read again) keeps the place the reader
// scrolled to, so the row they were at, with its menu, stays in sight.
TEST(CalendarDayReviewContentTest, ARedrawKeepsTheScrolledPlace)
{
    const GregorianCalendar cal{QStringLiteral("Europe/Berlin"), 2, QStringLiteral("en_US")};
    CalendarDayReviewModel model;
    CalendarDayReview widget(model, {});
    widget.setClock([&] { return at(cal, 2026, 12, 14, 8); }, [&] { return cal; });
    model.setDate(at(cal, 2026, 12, 16, 9));
    std::vector<TaskOut> tasks;
    for (int i = 0; i < 30; ++i)
        tasks.push_back(task(QStringLiteral("t%1").arg(i), at(cal, 2026, 12, 16, 17)));
    widget.setInputs(tasks, {}, true);
    widget.resize(360, 300);
    widget.show();
    // Exposed is enough here, where other tests wait for an active window: this one needs the
    // layout and the scroll range, not the keyboard.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    // The bar belongs to the scroll area and not to the column inside it, so this pointer stays
    // valid across the redraws.
    QScrollBar *bar = widget.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 400) << "thirty due tasks reach well past the view";
    // The middle is far from both ends, so neither a jump to the top nor a value cut down to a
    // shorter range could pass for the kept place.
    const int place = bar->maximum() / 2;
    bar->setValue(place);

    model.setError(QStringLiteral("The plan changed."));
    EXPECT_EQ(bar->value(), place) << "after an error";
    widget.setInputs(tasks, {}, true);
    EXPECT_EQ(bar->value(), place) << "after the same inputs again";
    // The place is checked at once and again after this, because the layout of a new column can be
    // settled by posted events, and a range that shrinks for a moment would pull the value down
    // with it.
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), place) << "once the new column is laid out";
}

// Captions take the caption style in the contrast-aware foreground, stronger with increased
// contrast and in every appearance (it parts from the muted caption colour in high contrast); a
// line's time is in the foreground of a chosen icon; an error is in the appearance's red, and
// follows the switch to dark.
TEST(CalendarDayReviewContentTest, CaptionsTakeTheContrastForegroundAndTheErrorIsTheAppearancesRed)
{
    const GregorianCalendar cal{QStringLiteral("Europe/Berlin"), 2, QStringLiteral("en_US")};
    AppContrast &contrast = AppContrast::shared();
    // Remembered so that the shared contrast can be put back to this value after the loops.
    const double amount = contrast.amount();
    CalendarDayReviewModel model;
    CalendarDayReview widget(model, {});
    widget.setClock([&] { return at(cal, 2026, 12, 14, 8); }, [&] { return cal; });
    model.setDate(at(cal, 2026, 12, 15, 9));
    // The id becomes part of the time label's object name, which is how the loop finds it. With no
    // tasks given, the review also shows its line about missing deadlines, the caption examined
    // below.
    model.setEvents({event(QStringLiteral("standup"), at(cal, 2026, 12, 15, 9, 30), at(cal, 2026, 12, 15, 10))});
    model.setError(QStringLiteral("Couldn\u2019t update the task."));
    // Collects over all rounds whether the caption colour ever differed from the muted one. In
    // some appearances the two may agree, so a check in each round would be too strict.
    bool parted = false;
    for (const double a : {0.0, 1.0}) {
        contrast.setAmount(a);
        for (const Appearance &appearance : Appearance::all()) {
            SCOPED_TRACE(appearance.name().toStdString() + " at contrast " + std::to_string(a));
            AppearanceMonitor::shared().setOverride(appearance);
            QCoreApplication::processEvents();
            // Looked up in each round and not once before the loops, because a change of
            // appearance or contrast may replace the labels.
            auto *none = widget.findChild<QLabel *>(QStringLiteral("calendar.day-review.noDeadlines"));
            auto *time = widget.findChild<QLabel *>(QStringLiteral("calendar.day-review.item.time.standup"));
            ASSERT_TRUE(none && time);
            EXPECT_DOUBLE_EQ(none->font().pointSizeF(), Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium)).pointSizeF());
            const QColor ink = none->palette().color(QPalette::WindowText);
            EXPECT_EQ(ink, ContrastForeground::color(none, false));
            parted = parted || ink != SystemAppearance::metadataLabel(appearance);
            // The time label is compared with another variant of the contrast foreground than the
            // caption, so it is not enough for both to share one colour.
            EXPECT_EQ(time->palette().color(QPalette::WindowText), ContrastForeground::color(time, true, true));
            auto *error = widget.findChild<QLabel *>(QStringLiteral("calendar.day-review.error"));
            ASSERT_TRUE(error);
            EXPECT_EQ(error->palette().color(QPalette::WindowText), SystemColors::color(SystemColor::red, appearance));
        }
    }
    contrast.setAmount(amount);
    AppearanceMonitor::shared().setOverride(std::nullopt);
    EXPECT_TRUE(parted) << "the two colours must differ somewhere for this to tell them apart";
}

// A line's title and each title of an overlap take at most two lines, the rest cut with an
// ellipsis; the whole title is still what a screen reader reads.
TEST(CalendarDayReviewContentTest, LineAndOverlapTitlesStopAtTwoLines)
{
    const GregorianCalendar cal{QStringLiteral("Europe/Berlin"), 2, QStringLiteral("en_US")};
    const QString longTitle = QStringLiteral("Quarterly planning review with the whole product and design group, "
                                             "then the budget walk-through and the hiring update for next year");
    CalendarDayReviewModel model;
    CalendarDayReview widget(model, {});
    widget.setClock([&] { return at(cal, 2026, 12, 14, 8); }, [&] { return cal; });
    // At 300 pixels wide the long title needs more than two lines, so the limit has something to
    // cut.
    widget.resize(300, 700);
    widget.show();
    model.setDate(at(cal, 2026, 12, 15, 9));
    TaskCalendarEvent first = event(QStringLiteral("long"), at(cal, 2026, 12, 15, 9), at(cal, 2026, 12, 15, 11));
    first.title = longTitle;
    TaskCalendarEvent second = event(QStringLiteral("other"), at(cal, 2026, 12, 15, 10), at(cal, 2026, 12, 15, 12));
    model.setEvents({first, second});
    // The session from 10:00 to 11:00 lies within the long event from 9:00 to 11:00, which gives
    // an overlap that names the long title. Its task is not in the empty task list.
    widget.setInputs({}, {session(QStringLiteral("s1"), QStringLiteral("gone"), at(cal, 2026, 12, 15, 10), at(cal, 2026, 12, 15, 11))}, true);
    QCoreApplication::processEvents();
    auto *title = widget.findChild<QLabel *>(QStringLiteral("calendar.day-review.item.long"));
    ASSERT_TRUE(title);
    // The cast gives null for a plain QLabel, so the assertion tells a label with a line limit
    // from one that wraps freely.
    const auto *limited = qobject_cast<const LineLimitedLabel *>(title);
    ASSERT_TRUE(limited) << "the line's title wraps without a limit";
    const QStringList lines = limited->shownLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.back().endsWith(QChar(0x2026))) << lines.back().toStdString();
    const QFontMetricsF metrics(title->font());
    // Allows two line spacings, rounded up, plus one pixel for rounding in the layout. A spacing
    // of 15.4 gives 30.8, so 31 and a limit of 32, which a third line would clearly exceed.
    EXPECT_LE(title->height(), int(std::ceil(2 * metrics.lineSpacing())) + 1);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(title);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->text(QAccessible::Name), longTitle);
    // The overlap of the long event with the session names it in two lines as well.
    int overlapTitles = 0;
    // text() still holds the whole title when the drawn lines are cut, so the overlap's labels can
    // be found by it. The line's own title has the same text and is left out by its pointer.
    for (QLabel *label : widget.findChildren<QLabel *>())
        if (label->text() == longTitle && label != title) {
            ++overlapTitles;
            const auto *cut = qobject_cast<const LineLimitedLabel *>(label);
            ASSERT_TRUE(cut) << "an overlap's title wraps without a limit";
            EXPECT_EQ(cut->maximumLines(), 2);
        }
    // Without this, the loop would pass even if no overlap had been drawn at all.
    EXPECT_GE(overlapTitles, 1);
}
