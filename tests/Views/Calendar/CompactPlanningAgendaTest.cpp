// The drawer's one-day agenda: which events and planned sessions are the day's lines and in what
// order, the state line, the day steps, and the all-day group.

#include "Ostrel/CalendarBoard/Planning/CompactPlanningAgenda.h"
#include "Ostrel/Design/AppContrast.h"
#include "Ostrel/Design/AppDisclosureGroup.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "tests/Views/Calendar/CalendarFakes.h"

#include <QtCore/QPointer>
#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::calendar;
using namespace ostrel::calendar::testing;

namespace compact_agenda_test {

// Shared by the tests. UTC has no clock changes, so the hours written below are exact, and the
// fixed locale is what expected texts such as "Thursday, Jun 11" rest on.
const GregorianCalendar cal(QStringLiteral("UTC"), 2, QStringLiteral("en_US"));

// A moment in June 2026 in the shared calendar. The 10th, the day most tests show, is a Wednesday,
// so t(9, ...) is a Tuesday and t(11, ...) a Thursday.
Date t(int day, int hour, int minute = 0)
{
    return at(cal, 2026, 6, day, hour, minute);
}

// The title is built from the id: "standup" becomes "Event standup", which the accessible name
// checked further down relies on.
TaskCalendarEvent event(const char *id, Date start, Date end, bool allDay = false)
{
    TaskCalendarEvent e;
    e.id = QString::fromLatin1(id);
    e.title = QStringLiteral("Event ") + e.id;
    e.startDate = start;
    e.endDate = end;
    e.isAllDay = allDay;
    return e;
}

TaskOut task(const char *id, const char *title)
{
    TaskOut t;
    t.id = QString::fromLatin1(id);
    t.title = QString::fromLatin1(title);
    return t;
}

// Reduces the lines to their ids, so that one comparison checks which lines are there and in what
// order.
QStringList ids(const std::vector<CompactPlanningAgenda::Item> &items)
{
    QStringList out;
    for (const auto &i : items)
        out << i.id;
    return out;
}

// Calls the static items() directly, without a widget. The inputs are deliberately out of order
// and include one of each kind that must be left out.
TEST(CompactPlanningAgenda, LinesOfTheDayInOrder)
{
    CompactPlanningAgenda::Inputs in;
    // The time of day is arbitrary: the lines belong to the whole day containing this moment, so
    // an event that was over by 01:00 is still listed at 15:00.
    in.date = t(10, 15);
    // The day counts from its midnight up to, but not including, the next. "before" only touches
    // the first edge and "after" only the second, so neither is a line, while "overnight" reaches
    // one hour into the day and is.
    in.events = {
        event("empty", t(10, 9), t(10, 9)),               // end equals start
        event("before", t(9, 22), t(10, 0)),              // ends at the start of the day
        event("after", t(11, 0), t(11, 1)),               // starts at the start of the next day
        event("overnight", t(9, 22), t(10, 1)),
        event("b-nine", t(10, 9), t(10, 10)),
        event("holiday", t(10, 0), t(11, 0), true),
    };
    // Only s1 and s2 become lines: s3 is cancelled and s4 has no length. The task of s2 is not
    // among the tasks below, which must not cost the session its line.
    in.sessions = {session(QStringLiteral("s1"), QStringLiteral("t1"), t(10, 9), t(10, 10)),
                   session(QStringLiteral("s2"), QStringLiteral("gone"), t(10, 12), t(10, 13)),
                   session(QStringLiteral("s3"), QStringLiteral("t1"), t(10, 14), t(10, 15), QStringLiteral("cancelled")),
                   session(QStringLiteral("s4"), QStringLiteral("t1"), t(10, 16), t(10, 16))};
    in.tasks = {task("t1", "Write report"), task("t1", "Duplicate")};
    const auto lines = CompactPlanningAgenda::items(in, cal);
    // All-day lines come first although "holiday" was given last, then the others by start.
    // "b-nine" and s1 share 09:00 to 10:00, and the event comes before the session. Session ids
    // carry the prefix "session:".
    EXPECT_EQ(ids(lines), (QStringList{"holiday", "overnight", "b-nine", "session:s1", "session:s2"}));
    // Stops the test here on a wrong count, since the checks below index up to lines[4].
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1].start, t(9, 22)) << "an overnight event keeps its own start";
    EXPECT_EQ(lines[3].title, QStringLiteral("Write report")) << "the first task of a shared id names it";
    EXPECT_TRUE(lines[3].work);
    EXPECT_EQ(lines[4].title, QStringLiteral("Busy")) << "a session of a task not given";
}

TEST(CompactPlanningAgenda, StepsAcrossDaylightSavingLandOnTheNeighbouringDay)
{
    // Clocks in Berlin go forward on Sunday 29 March 2026, so that day has only 23 hours. Taking
    // 24 hours from Monday 00:30 would give Saturday 23:30; a step by calendar day must give
    // Sunday 00:30.
    const GregorianCalendar berlin(QStringLiteral("Europe/Berlin"), 2, QStringLiteral("en_US"));
    // 30 March 2026 is the first day after the spring change.
    const Date monday = at(berlin, 2026, 3, 30, 0, 30);
    const std::optional<Date> sunday = CompactPlanningAgenda::movedDay(monday, -1, berlin);
    ASSERT_TRUE(sunday);
    const auto c = berlin.components(*sunday);
    EXPECT_EQ(c->day, 29);
    EXPECT_EQ(c->hour, 0);
    EXPECT_EQ(c->minute, 30);
}

TEST(CompactPlanningAgenda, StateLineGroupsAndDaySteps)
{
    CompactPlanningAgenda agenda;
    // The agenda takes a function rather than a calendar, so it can ask again later and notice a
    // changed one.
    agenda.setCalendar([] { return cal; });
    std::vector<Date> written;
    int shows = 0;
    agenda.setOnDateChange([&](Date d) { written.push_back(d); });
    agenda.setOnShowCalendar([&] { ++shows; });

    // Coverage is left unset here, and that alone is what makes the agenda show its loading view
    // instead of an empty day.
    CompactPlanningAgenda::Inputs in;
    in.date = t(10, 8);
    agenda.setInputs(in);
    EXPECT_TRUE(agenda.findChild<DelayedProgressView *>(QStringLiteral("calendar.compact.agenda.loading"))) << "no data yet";
    EXPECT_TRUE(agenda.expanded());
    EXPECT_FALSE(agenda.allDayExpanded());

    // With a coverage text the data counts as arrived. The same empty day now shows the
    // empty-state line and the coverage text.
    in.coverage = QStringLiteral("Using cached calendar data. Availability may have changed.");
    agenda.setInputs(in);
    QStringList texts;
    for (const QLabel *l : agenda.findChildren<QLabel *>())
        texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("No events or planned tasks.")));
    EXPECT_TRUE(texts.contains(*in.coverage));
    // No events are processed between setInputs() and this lookup, so the old content must have
    // left the agenda's children by the time setInputs() returns.
    EXPECT_FALSE(agenda.findChild<DelayedProgressView *>(QStringLiteral("calendar.compact.agenda.loading")));

    // Only all-day lines: the group, closed, and no state line.
    in.events = {event("holiday", t(10, 0), t(11, 0), true)};
    agenda.setInputs(in);
    auto *group = agenda.findChild<AppDisclosureGroup *>(QStringLiteral("calendar.compact.agenda.allDay"));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->header()->text(), QStringLiteral("1 all-day events"));
    EXPECT_FALSE(group->expanded());
    // Emptied so that the state line collected from the earlier content cannot be found again.
    texts.clear();
    // findChildren() also returns hidden widgets, so the "All day" text of the row is found
    // although its group is closed.
    for (const QLabel *l : agenda.findChildren<QLabel *>())
        texts << l->text();
    EXPECT_FALSE(texts.contains(QStringLiteral("No events or planned tasks.")));
    EXPECT_TRUE(texts.contains(QStringLiteral("All day")));

    // Each button is looked up right before its click, because a step builds the controls again
    // and an earlier pointer may no longer be valid.
    agenda.findChild<QAbstractButton *>(QStringLiteral("calendar.compact.agenda.previous"))->click();
    agenda.findChild<QAbstractButton *>(QStringLiteral("calendar.compact.agenda.next"))->click();
    agenda.findChild<QAbstractButton *>(QStringLiteral("calendar.compact.agenda.next"))->click();
    // Nothing hands the date back between the clicks, so each step starts from the day the agenda
    // last moved to: from the 10th to the 9th, the 10th and the 11th. The time of day, 08:00, is
    // kept.
    EXPECT_EQ(written, (std::vector<Date>{t(9, 8), t(10, 8), t(11, 8)}));
    EXPECT_EQ(agenda.findChild<QLabel *>(QStringLiteral("calendar.compact.agenda.day"))->text(), QStringLiteral("Thursday, Jun 11"));
    agenda.findChild<QAbstractButton *>(QStringLiteral("calendar.compact.agenda.show"))->click();
    // Exactly one call also shows that the three day steps did not trigger this callback.
    EXPECT_EQ(shows, 1);
}

// A title longer than its row ends in an ellipsis within the row, its whole text kept for the
// tooltip and the screen reader.
TEST(CompactPlanningAgenda, ALongTitleIsCutWithAnEllipsis)
{
    CompactPlanningAgenda agenda;
    agenda.setCalendar([] { return cal; });
    CompactPlanningAgenda::Inputs in;
    in.date = t(10, 8);
    in.coverage = QStringLiteral("Using cached calendar data. Availability may have changed.");
    // The trailing underscore is there because "long" is a keyword.
    TaskCalendarEvent long_ = event("long", t(10, 9), t(10, 10));
    long_.title = QStringLiteral("Quarterly planning review with the whole product and design group");
    in.events = {long_};
    agenda.setInputs(in);
    agenda.resize(260, 300);
    agenda.show();
    // Lets the pending layout and resize events run, since the title can only be cut once its
    // label has its real width.
    QTest::qWait(0);
    auto *title = agenda.findChild<QLabel *>(QStringLiteral("calendar.compact.agenda.title"));
    ASSERT_TRUE(title);
    ASSERT_TRUE(title->isVisible());
    EXPECT_TRUE(title->text().endsWith(QChar(0x2026))) << title->text().toStdString();
    // Measured with the label's own font, so the check holds whatever font the machine running the
    // test uses.
    EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), title->contentsRect().width());
    EXPECT_EQ(title->toolTip(), long_.title);
    EXPECT_EQ(title->accessibleName(), long_.title);
}

// Stepping the day from the keyboard keeps the keyboard on the step button of the new content.
TEST(CompactPlanningAgenda, DayStepsFromTheKeyboardKeepTheFocus)
{
    CompactPlanningAgenda agenda;
    agenda.setCalendar([] { return cal; });
    CompactPlanningAgenda::Inputs in;
    in.date = t(10, 8);
    in.coverage = QStringLiteral("Using cached calendar data. Availability may have changed.");
    in.events = {event("standup", t(10, 9), t(10, 10))};
    agenda.setInputs(in);
    agenda.resize(420, 240);
    agenda.show();
    agenda.activateWindow();
    // Qt reports a focus widget only for the active window; without this wait the focus checks
    // below would find none.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&agenda));

    QWidget *previous = agenda.findChild<QAbstractButton *>(QStringLiteral("calendar.compact.agenda.previous"));
    previous->setFocus(Qt::TabFocusReason);
    // Space clicks the focused button. The step replaces the content, so "previous" is not used
    // after this line.
    QTest::keyClick(previous, Qt::Key_Space);
    EXPECT_EQ(agenda.findChild<QLabel *>(QStringLiteral("calendar.compact.agenda.day"))->text(), QStringLiteral("Tuesday, Jun 9"));
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("calendar.compact.agenda.previous"));
    // Sent to whichever widget now holds the focus. Reaching Monday proves that it is a working
    // step button, not merely one with the right name.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(agenda.findChild<QLabel *>(QStringLiteral("calendar.compact.agenda.day"))->text(), QStringLiteral("Monday, Jun 8"));
}

// Tab goes through the agenda where it is drawn, between what stands above and below it, also
// after new inputs and a day step have built its controls again. Its host places its stops in the
// window's order, which need not be where the agenda itself was made.
TEST(CompactPlanningAgenda, TabGoesThroughItWhereItIsDrawnAfterARebuild)
{
    QWidget window;
    // Made before the two buttons, so it comes first in the window's focus chain although the
    // layout draws it between them. That mismatch is what the test needs.
    auto *agenda = new CompactPlanningAgenda(&window);
    agenda->setCalendar([] { return cal; });
    auto *above = new QPushButton(QStringLiteral("Above"), &window);
    auto *below = new QPushButton(QStringLiteral("Below"), &window);
    auto *column = new QVBoxLayout(&window);
    column->addWidget(above);
    column->addWidget(agenda);
    column->addWidget(below);
    window.resize(420, 400);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Walks from "Above" with real Tab presses and names each stop by button text, accessible name
    // or, if that is empty, object name.
    const auto tabOrder = [&] {
        QStringList names;
        above->setFocus(Qt::TabFocusReason);
        // The expected walk has eight stops. The limit of ten ends the loop when a broken order
        // never reaches "Below".
        for (int i = 0; i < 10 && QApplication::focusWidget(); ++i) {
            QWidget *at = QApplication::focusWidget();
            names << (at == above || at == below ? static_cast<QPushButton *>(at)->text()
                      : at->accessibleName().isEmpty() ? at->objectName()
                                                       : at->accessibleName());
            if (at == below)
                break;
            QTest::keyClick(at, Qt::Key_Tab);
        }
        return names;
    };
    const QStringList drawn{QStringLiteral("Above"),           QStringLiteral("Review previous day"),
                            QStringLiteral("Review next day"), QStringLiteral("Show calendar"),
                            QStringLiteral("On the calendar"), QStringLiteral("calendar.compact.agenda.lines"),
                            QStringLiteral("1 all-day events"), QStringLiteral("Below")};
    CompactPlanningAgenda::Inputs in;
    in.date = t(10, 8);
    in.coverage = QStringLiteral("Using cached calendar data. Availability may have changed.");
    in.events = {event("standup", t(10, 9), t(10, 10)), event("holiday", t(10, 0), t(11, 0), true)};
    agenda->setInputs(in);
    // As the host does: the agenda's stops go between the two buttons, the agenda stays first.
    std::vector<QWidget *> stops;
    // The stops are gathered before any is moved, because setTabOrder() rearranges the very chain
    // this loop follows.
    for (QWidget *w = window.nextInFocusChain(); w != &window; w = w->nextInFocusChain())
        if (agenda->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus))
            stops.push_back(w);
    QWidget *last = above;
    // Each call places one stop directly after the one before it, so the chain grows from "Above"
    // through the agenda's stops in their existing order, and "Below" is attached last.
    for (QWidget *stop : stops) {
        QWidget::setTabOrder(last, stop);
        last = stop;
    }
    QWidget::setTabOrder(last, below);
    ASSERT_EQ(tabOrder(), drawn) << "as the host placed it";

    // Only the coverage text differs, which is enough to make the inputs unequal and have the
    // controls built again.
    in.coverage = QStringLiteral("Calendar data may be incomplete. Refresh to check for changes.");
    agenda->setInputs(in);
    EXPECT_EQ(tabOrder(), drawn) << "new inputs";

    QWidget *next = agenda->findChild<QAbstractButton *>(QStringLiteral("calendar.compact.agenda.next"));
    next->setFocus(Qt::TabFocusReason);
    QTest::keyClick(next, Qt::Key_Space);
    // The step moved to the 11th, which the holiday, ending at its midnight, does not touch.
    // Handing back the 10th restores the "1 all-day events" stop that the expected order contains.
    agenda->setInputs(in);   // the host hands the day back
    EXPECT_EQ(tabOrder(), drawn) << "a day step";
}

// The time and coverage captions take the contrast-aware text foreground, in every appearance
// and at any interface contrast; a line is read as one element named by its time and title, its
// icon and texts not read again on their own.
TEST(CompactPlanningAgenda, CaptionsFollowTheContrastAndALineIsOneElement)
{
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    AppContrast &contrast = AppContrast::shared();
    // Contrast and appearance are shared by the whole process, so the amount is remembered here
    // and put back at the end, together with dropping the appearance override.
    const double amount = contrast.amount();
    CompactPlanningAgenda::Inputs in;
    in.date = t(10, 8);
    in.coverage = QStringLiteral("Using cached calendar data. Availability may have changed.");
    in.events = {event("standup", t(10, 9), t(10, 10))};
    // Formatted with the same calendar the agenda gets, so the expected time follows the locale
    // instead of being spelled out.
    const QString time = cal.format(t(10, 9), QStringLiteral("jmm"));
    for (const double a : {0.0, 1.0}) {
        contrast.setAmount(a);
        // A new agenda for each contrast amount, but one agenda through all appearances: its
        // captions must change colour while it is already shown.
        CompactPlanningAgenda agenda;
        agenda.setCalendar([] { return cal; });
        agenda.setInputs(in);
        agenda.resize(420, 240);
        agenda.show();
        for (const Appearance &appearance : Appearance::all()) {
            SCOPED_TRACE(appearance.name().toStdString() + " at contrast " + std::to_string(a));
            monitor.setOverride(appearance);
            QCoreApplication::processEvents();
            auto *coverage = agenda.findChild<QLabel *>(QStringLiteral("calendar.compact.agenda.coverage"));
            ASSERT_TRUE(coverage);
            // The expected colour is computed for the label itself under the current settings, so
            // no colour value is fixed in the test.
            EXPECT_EQ(coverage->palette().color(QPalette::WindowText), ContrastForeground::color(coverage, false));
            // The time label is recognised by its text.
            QLabel *timeLabel = nullptr;
            for (QLabel *label : agenda.findChildren<QLabel *>())
                if (label->text() == time)
                    timeLabel = label;
            ASSERT_TRUE(timeLabel);
            EXPECT_EQ(timeLabel->palette().color(QPalette::WindowText), ContrastForeground::color(timeLabel, false));
        }
        auto *row = agenda.findChild<QWidget *>(QStringLiteral("calendar.compact.agenda.row.standup"));
        ASSERT_TRUE(row);
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(row);
        ASSERT_TRUE(face);
        EXPECT_EQ(face->role(), QAccessible::StaticText);
        EXPECT_EQ(face->text(QAccessible::Name), time + QStringLiteral(", Event standup"));
        // Qt normally exposes child widgets as accessible children, so the row has to withhold its
        // own for this count to be zero.
        EXPECT_EQ(face->childCount(), 0) << "the icon, time and title are read again on their own";
    }
    contrast.setAmount(amount);
    monitor.setOverride(std::nullopt);
}

// The lines lie on the agenda's own surface: the scrolling list paints no box of its own, in
// either appearance.
TEST(CompactPlanningAgenda, TheLinesLieOnTheAgendasSurface)
{
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    CompactPlanningAgenda::Inputs in;
    in.date = t(10, 8);
    in.coverage = QStringLiteral("Using cached calendar data. Availability may have changed.");
    in.events = {event("standup", t(10, 9), t(10, 10)), event("review", t(10, 14), t(10, 15))};
    for (const Appearance &appearance : Appearance::all()) {
        SCOPED_TRACE(appearance.name().toStdString());
        monitor.setOverride(appearance);
        CompactPlanningAgenda agenda;
        agenda.setCalendar([] { return cal; });
        agenda.setInputs(in);
        agenda.resize(420, 260);
        agenda.show();
        QCoreApplication::processEvents();
        auto *lines = agenda.findChild<QWidget *>(QStringLiteral("calendar.compact.agenda.lines"));
        ASSERT_TRUE(lines);
        const QImage image = agenda.grab().toImage();
        // The rectangle below is in logical coordinates while pixelColor() counts image pixels.
        // The two agree only at a ratio of 1; at 2 the samples would be taken elsewhere.
        ASSERT_EQ(image.devicePixelRatio(), 1.0);
        // The list's position is mapped into the agenda's coordinates because the grabbed image
        // starts at the agenda's corner, not at the list's parent.
        const QRect frame(lines->mapTo(&agenda, QPoint()), lines->size());
        // Right of the lines' texts, just inside the list and just above it.
        const QColor inside = image.pixelColor(frame.right() - 20, frame.top() + 2);
        const QColor outside = image.pixelColor(frame.right() - 20, frame.top() - 3);
        // Lightness runs from 0 to 255. A difference such as 250 against 252 passes, while 250
        // against 240 would mean the list paints a background of its own.
        EXPECT_LE(std::abs(inside.lightness() - outside.lightness()), 3)
            << "list " << inside.name().toStdString() << " on surface " << outside.name().toStdString();
    }
    monitor.setOverride(std::nullopt);
}

// The host hands the same inputs again on every change of its own: the agenda keeps the controls
// it shows, so the keyboard's button (and a screen reader's object for it) stays the same one.
// Other inputs or another calendar build the content again.
TEST(CompactPlanningAgenda, TheSameInputsKeepTheSameControls)
{
    // Captured by reference, so assigning to it later changes the agenda's calendar without
    // another setCalendar(). It is declared before the agenda and therefore outlives it.
    GregorianCalendar shown = cal;
    CompactPlanningAgenda agenda;
    agenda.setCalendar([&shown] { return shown; });
    CompactPlanningAgenda::Inputs in;
    in.date = t(10, 8);
    in.coverage = QStringLiteral("Using cached calendar data. Availability may have changed.");
    in.events = {event("standup", t(10, 9), t(10, 10))};
    agenda.setInputs(in);
    agenda.resize(420, 240);
    agenda.show();
    agenda.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&agenda));
    const auto next = [&] { return agenda.findChild<QAbstractButton *>(QStringLiteral("calendar.compact.agenda.next")); };
    // A QPointer turns null when its button is destroyed, which is how the test can tell a kept
    // button from a replaced one.
    QPointer<QAbstractButton> focused = next();
    focused->setFocus(Qt::TabFocusReason);
    agenda.setInputs(in);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), focused.data()) << "equal inputs built the controls again";
    // Needed beside the check above: if the button had been destroyed and the focus lost, both
    // sides there would be null and compare equal.
    EXPECT_TRUE(focused);

    in.events.push_back(event("review", t(10, 14), t(10, 15)));
    agenda.setInputs(in);
    EXPECT_TRUE(agenda.findChild<QWidget *>(QStringLiteral("calendar.compact.agenda.row.review")));
    QPointer<QLabel> day = agenda.findChild<QLabel *>(QStringLiteral("calendar.compact.agenda.day"));
    // In June, Auckland is 12 hours ahead of UTC, so 08:00 on the 10th becomes 20:00 on the same
    // day. The day text stays "Wednesday, Jun 10", and only a different label object shows that
    // the content was built again.
    shown = GregorianCalendar(QStringLiteral("Pacific/Auckland"), 2, QStringLiteral("en_US"));
    agenda.setInputs(in);
    QCoreApplication::processEvents();
    // Without this, a missing label would end in a null dereference on the next line.
    ASSERT_TRUE(agenda.findChild<QLabel *>(QStringLiteral("calendar.compact.agenda.day")));
    EXPECT_EQ(agenda.findChild<QLabel *>(QStringLiteral("calendar.compact.agenda.day"))->text(), QStringLiteral("Wednesday, Jun 10"));
    EXPECT_NE(agenda.findChild<QLabel *>(QStringLiteral("calendar.compact.agenda.day")), day.data()) << "another calendar kept the old content";
}

} // namespace compact_agenda_test
