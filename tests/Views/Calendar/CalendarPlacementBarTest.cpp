// The placement bar: its submit rule, what it says about conflicts and unchecked calendars, the
// acceptance that any change unticks, the duration and start-time choices, day picks and Escape,
// and the widget's wiring.

#include "CalendarFakes.h"
#include "Ostrel/CalendarBoard/Planning/CalendarPlanningEditor.h"
#include "Ostrel/CalendarBoard/Planning/CalendarPlacementTimePicker.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppFieldButton.h"
#include "tests/Views/Design/AppearanceRestore.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"

#include <QtGui/QAccessible>
#include <QtGui/QFontMetrics>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

#include <QtWidgets/QApplication>
#include <QtCore/QTimer>
#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::calendar;
using namespace ostrel::calendar::testing;

namespace placement_bar_test {

// Drives the placement bar at two levels: its model alone, through the spec it computes from a
// draft and inputs, and its widget, through clicks, keys, grabbed images and the accessibility
// tree. The tests share one fixture that pairs a one-hour draft with a fixed clock, so a case
// changes the draft or inputs first and then builds a model from them. User actions go from the
// widget to the model, which answers with a changed draft or with a submit or cancel signal that a
// spy counts. Popover tests arm a timer before the click that opens the popover, because their
// checks run inside that click.
const GregorianCalendar cal(QStringLiteral("UTC"), 2, QStringLiteral("en_US"));

// Builds an instant in June 2026 by the UTC calendar. Seconds are added on top of the shared
// helper's minute, so at(10, 9, 30, 20) is 09:30:20 on the 10th.
Date at(int day, int hour, int minute = 0, int second = 0)
{
    return ostrel::calendar::testing::at(cal, 2026, 6, day, hour, minute).addingSeconds(second);
}

// Holds the starting state of a case. Tests edit the fields and then call make(), so one fixture
// can yield several models with different conflicts.
struct Bar {
    CalendarPlacementInputs inputs{task(QStringLiteral("t"), std::nullopt), {}, true, {}, false, false, std::nullopt};
    // The draft runs from 10:00 to 11:00 on 10 June; the sessions and events of the cases below
    // are placed against that hour.
    CalendarPlacementDraft draft{QStringLiteral("t"), at(10, 10), 60, false, false, std::nullopt};
    std::unique_ptr<CalendarPlacementBarModel> make()
    {
        // The clock stands still at noon on the draft's own day, two hours after its start. That
        // makes the default draft earlier today, while a start on the 9th falls on a past date
        // whatever day the tests run.
        return std::make_unique<CalendarPlacementBarModel>(draft, inputs, cal, [] { return at(10, 12); });
    }
};

TEST(PlacementBar, SubmitRuleAndMessages)
{
    Bar bar;
    auto plain = bar.make();
    // With no conflicts and no open calendar check there is nothing to accept, so the draft can be
    // submitted at once and no checkbox is offered.
    EXPECT_TRUE(plain->spec().canSubmit);
    EXPECT_FALSE(plain->spec().checkboxTitle);
    EXPECT_EQ(plain->spec().title, QStringLiteral("Schedule task"));

    // The session runs 10:30 to 11:30 and shares only 10:30 to 11:00 with the draft; a partial
    // overlap is enough for a conflict.
    bar.inputs.sessions = {session(QStringLiteral("o"), QStringLiteral("u"), at(10, 10, 30), at(10, 11, 30))};
    TaskCalendarEvent standup = event(QStringLiteral("e1"), at(10, 10), at(10, 10, 15));
    standup.title = QStringLiteral("Standup");
    TaskCalendarEvent review = event(QStringLiteral("e2"), at(10, 10, 30), at(10, 11));
    review.title = QStringLiteral("Review");
    bar.inputs.events = {standup, review};
    auto conflicted = bar.make();
    CalendarPlacementBarSpec spec = conflicted->spec();
    // The whole list is compared, so order counts too: the session line comes first, then one line
    // for each event in the order of the inputs.
    EXPECT_EQ(spec.conflictLines, (QStringList{QStringLiteral("This time overlaps another work session."),
                                               QStringLiteral("This time overlaps a calendar event. Standup"),
                                               QStringLiteral("This time overlaps a calendar event. Review")}));
    EXPECT_EQ(spec.checkboxTitle, QStringLiteral("Schedule at this time"));
    EXPECT_FALSE(spec.canSubmit);
    // submit() is called directly, without a button in between, to show that the model itself
    // holds back the signal while its spec forbids submitting.
    QSignalSpy submits(conflicted.get(), &CalendarPlacementBarModel::submitRequested);
    conflicted->submit();
    EXPECT_EQ(submits.count(), 0);
    conflicted->setAccepted(true);
    EXPECT_TRUE(conflicted->spec().canSubmit);
    conflicted->submit();
    EXPECT_EQ(submits.count(), 1);
    // Any change of what was accepted unticks it.
    conflicted->pickMinutes(45);
    // The shorter draft, 10:00 to 10:45, still meets the session and both events. The tick goes
    // because the time changed, not because the conflicts went away.
    EXPECT_FALSE(conflicted->draft().acceptedConflicts);
    conflicted->setAccepted(true);
    auto moved = conflicted->inputs();
    // Taking the review out leaves fewer conflicts than were accepted, and even that change for
    // the better needs a new tick.
    moved.events.pop_back();
    conflicted->setInputs(moved);
    EXPECT_FALSE(conflicted->draft().acceptedConflicts);
    // Loading blocks even an accepted placement.
    conflicted->setAccepted(true);
    // Only the loading flag differs from the inputs set before; the remaining session and event
    // stay as they were.
    moved.eventsLoading = true;
    conflicted->setInputs(moved);
    EXPECT_FALSE(conflicted->spec().canSubmit);
    EXPECT_EQ(conflicted->spec().eventsStatus, QStringLiteral("Checking calendars\u2026"));

    Bar unchecked;
    unchecked.inputs.eventsUnavailable = true;
    unchecked.inputs.canSchedule = true;
    auto u = unchecked.make();
    // When the calendars could not be read there are no conflicts to list, yet the checkbox still
    // appears: the person accepts an unknown instead of a known overlap. A retry is offered beside
    // it, but ticking the box is enough to submit.
    EXPECT_TRUE(u->spec().showsRetry);
    EXPECT_TRUE(u->spec().conflictLines.isEmpty());
    EXPECT_TRUE(u->spec().checkboxTitle);
    u->setAccepted(true);
    EXPECT_TRUE(u->spec().canSubmit);

    Bar off;
    off.inputs.canSchedule = false;
    // One draft carries several states at once: it starts at 23:00 on the day before the fixed
    // clock, has failed before and belongs to an existing session.
    off.draft.start = at(9, 23);
    off.draft.failed = true;
    // The presence of a session edit is what turns the wording from scheduling to rescheduling.
    // Its hour, 23:00 to midnight, matches the draft's start and 60 minutes.
    off.draft.sessionEdit = CalendarSessionEditIntent{session(QStringLiteral("s"), QStringLiteral("t"), at(9, 23), at(10, 0)),
                                                      WorkSessionDraft{at(9, 23), at(10, 0), QStringLiteral("UTC"), {}}, QStringLiteral("x")};
    const auto o = off.make()->spec();
    EXPECT_FALSE(o.canSubmit);
    EXPECT_TRUE(o.pastDate);
    EXPECT_TRUE(o.failedText);
    EXPECT_EQ(o.title, QStringLiteral("Reschedule task"));
    EXPECT_EQ(o.submitTitle, QStringLiteral("Reschedule"));
    EXPECT_FALSE(bar.make()->spec().pastDate);   // earlier today is not the past
}

TEST(PlacementBar, ChoicesPicksAndEscape)
{
    // A length outside the usual nine is put in at its sorted place, here 50 between 45 and 60. A
    // length that is already among them, such as 60, adds nothing, so the list has no duplicates.
    EXPECT_EQ(CalendarPlacementBarModel::durationChoices(50), (std::vector<int>{15, 30, 45, 50, 60, 90, 120, 180, 240, 480}));
    EXPECT_EQ(CalendarPlacementBarModel::durationChoices(60).size(), 9u);

    // A plain day has 24 times 4, or 96, quarter-hours, and 09:30 is one of them. A start of 09:10
    // lies between two quarters and becomes an extra slot.
    EXPECT_EQ(placementTimeSlots(at(10, 9, 30), cal).size(), 96u);
    const auto between = placementTimeSlots(at(10, 9, 10), cal);
    ASSERT_EQ(between.size(), 97u);
    // Nine hours fill indexes 0 to 35, 09:00 is at 36, and the odd start follows at 37, which
    // moves 09:15 to 38.
    EXPECT_EQ(between[37], at(10, 9, 10));
    const auto seconds = placementTimeSlots(at(10, 9, 30, 20), cal);
    // A start that differs from a quarter only in its seconds takes that quarter's place instead
    // of standing beside it. Index 38 is 9 times 4 plus 2, so the list would otherwise show 09:30
    // twice.
    EXPECT_EQ(seconds.size(), 96u);
    EXPECT_EQ(seconds[38], at(10, 9, 30, 20));
    const GregorianCalendar berlin(QStringLiteral("Europe/Berlin"), 2, QStringLiteral("en_US"));
    // On this day Berlin's clocks jump from 02:00 to 03:00, which leaves 23 hours and 92 quarters.
    // The neighbour check catches a slot list in which the skipped times fall onto instants that
    // are already there.
    const auto spring = placementTimeSlots(*berlin.date(2026, 3, 29, 12), berlin);
    EXPECT_EQ(std::adjacent_find(spring.begin(), spring.end()), spring.end());
    EXPECT_EQ(spring.size(), 92u);
    // The night the clocks go back: each time of the repeated hour once, as its first occurrence
    // (01:15 summer time, 05:15 UTC), before the noon start.
    const GregorianCalendar york(QStringLiteral("America/New_York"), 1, QStringLiteral("en_US"));
    // This day lasts 25 hours in New York, so stepping through it by elapsed quarters would give
    // 100 slots; 96 are expected because the list goes by clock time.
    const Date noon = *york.date(2026, 11, 1, 12);
    const auto autumn = placementTimeSlots(noon, york);
    EXPECT_EQ(autumn.size(), 96u);
    EXPECT_EQ(std::adjacent_find(autumn.begin(), autumn.end()), autumn.end());
    const Date firstQuarterPastOne = Date::fromUnixSeconds(1793510100);
    EXPECT_NE(std::find(autumn.begin(), autumn.end(), firstQuarterPastOne), autumn.end());
    // One hour after the first 01:15 the clock reads 01:15 again, in standard time. Offering both
    // would put two rows with the same time in the list.
    EXPECT_EQ(std::find(autumn.begin(), autumn.end(), firstQuarterPastOne.addingSeconds(3600)), autumn.end());

    Bar bar;
    bar.draft.start = at(10, 9, 30);
    auto model = bar.make();
    // The picked day is passed as midnight on the 14th; only its date is used, and the draft keeps
    // its own 09:30.
    model->pickDay(at(14, 0));
    EXPECT_EQ(model->draft().start, at(14, 9, 30));
    QSignalSpy cancels(model.get(), &CalendarPlacementBarModel::cancelRequested);
    // Escape works in two steps. With the date chooser open, the first exit only closes it; the
    // second finds nothing left to close and cancels the placement.
    model->setChoosingDate(true);
    model->handleExit();
    EXPECT_FALSE(model->choosingDate());
    EXPECT_EQ(cancels.count(), 0);
    model->handleExit();
    EXPECT_EQ(cancels.count(), 1);
}

TEST(PlacementBar, WidgetShowsTheSpecAndForwardsTheCheckbox)
{
    Bar bar;
    // One overlapping session is enough to bring up the checkbox and to keep the submit button
    // from working until it is ticked.
    bar.inputs.sessions = {session(QStringLiteral("o"), QStringLiteral("u"), at(10, 10, 30), at(10, 11, 30))};
    auto model = bar.make();
    CalendarPlacementBar widget(model.get());
    widget.show();
    auto *accept = widget.findChild<QCheckBox *>(QStringLiteral("calendar.placement.accept"));
    ASSERT_TRUE(accept);
    // A child widget counts as visible only when its parents are shown as well, hence the show()
    // before this check.
    EXPECT_TRUE(accept->isVisible());
    auto *submit = widget.findChild<QAbstractButton *>(QStringLiteral("calendar.placement.submit"));
    ASSERT_TRUE(submit);
    // The footer's buttons draw their titles beside their icons.
    auto *cancel = widget.findChild<StyledButton *>(QStringLiteral("calendar.placement.cancel"));
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->title(), QStringLiteral("Cancel"));
    EXPECT_EQ(static_cast<StyledButton *>(submit)->title(), QStringLiteral("Schedule task"));
    QSignalSpy submits(model.get(), &CalendarPlacementBarModel::submitRequested);
    // The order matters: the tick has to reach the model first, because a click on submit asks the
    // model, which would refuse an unaccepted conflict.
    accept->click();
    EXPECT_TRUE(model->draft().acceptedConflicts);
    submit->click();
    EXPECT_EQ(submits.count(), 1);
    QSignalSpy cancels(model.get(), &CalendarPlacementBarModel::cancelRequested);
    // The key is sent to the bar itself while the date chooser is closed, so a single Escape
    // cancels.
    QTest::keyClick(&widget, Qt::Key_Escape);
    EXPECT_EQ(cancels.count(), 1);
}

// A screen reader hears the conflicts before the checkbox that accepts them, also after the lines
// are drawn anew for a changed time.
TEST(PlacementBar, TheConflictLinesAreReadBeforeTheirCheckbox)
{
    Bar bar;
    bar.inputs.sessions = {session(QStringLiteral("o"), QStringLiteral("u"), at(10, 10, 30), at(10, 11, 30))};
    TaskCalendarEvent standup = event(QStringLiteral("e"), at(10, 10), at(10, 10, 30));
    standup.title = QStringLiteral("Standup");
    bar.inputs.events = {standup};
    auto model = bar.make();
    CalendarPlacementBar widget(model.get());
    widget.show();
    auto *conflicts = widget.findChild<QWidget *>(QStringLiteral("calendar.placement.conflicts"));
    ASSERT_TRUE(conflicts);
    // The accessible children are looked up afresh on each call, since the lines may have been
    // replaced in between. Without an accessible block the loop does not run, and the empty list
    // fails the comparison instead of crashing.
    const auto readOrder = [conflicts] {
        QStringList names;
        QAccessibleInterface *block = QAccessible::queryAccessibleInterface(conflicts);
        for (int i = 0; block && i < block->childCount(); ++i)
            names << block->child(i)->text(QAccessible::Name);
        return names;
    };
    const QStringList expected{QStringLiteral("This time overlaps another work session."),
                               QStringLiteral("This time overlaps a calendar event. Standup"), QStringLiteral("Schedule at this time")};
    EXPECT_EQ(readOrder(), expected);
    // At 45 minutes the draft ends at 10:45, still past the session's start at 10:30 and still
    // over the standup. The expected texts stay the same, so only the order after a redraw is put
    // to the test.
    model->pickMinutes(45);
    EXPECT_EQ(readOrder(), expected);
}

// Shown in the window, the keyboard rests on the bar's title; a hairline parts the header, the
// content and the footer; the date sits 12 above the start time and duration; the list name reads
// in the metadata style under the task.
TEST(PlacementBar, TitleTakesTheFocusAndTheBlocksAreLaidOutAsDesigned)
{
    Bar bar;
    bar.inputs.listName = QStringLiteral("Work");
    auto model = bar.make();
    // The window is the bar's parent and deletes it. It is declared after the model, so it is
    // destroyed first and the bar never outlives the model it was given.
    QWidget window;
    window.resize(600, 800);
    auto *widget = new CalendarPlacementBar(model.get(), &window);
    window.show();
    window.activateWindow();
    // Qt reports a focus widget only for an active window, so the focus checks would mean nothing
    // before activation has arrived.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The focus is given to the bar as a whole and has to end up on its title label.
    widget->setFocus();
    auto *title = widget->findChild<QLabel *>(QStringLiteral("calendar.placement.title"));
    ASSERT_TRUE(title);
    EXPECT_EQ(QApplication::focusWidget(), title);

    QList<QFrame *> dividers;
    // The search covers only the bar's direct children and keeps visible horizontal lines, so a
    // divider nested deeper or a hidden one does not count towards the two.
    for (QFrame *frame : widget->findChildren<QFrame *>(QStringLiteral("calendar.placement.divider"), Qt::FindDirectChildrenOnly))
        if (frame->frameShape() == QFrame::HLine && frame->isVisible())
            dividers << frame;
    ASSERT_EQ(dividers.size(), 2);
    // findChildren gives no promise about the order on screen. Sorted by height, the first is the
    // header's line and the second the footer's.
    std::sort(dividers.begin(), dividers.end(), [](QFrame *a, QFrame *b) { return a->y() < b->y(); });
    auto *scroll = widget->findChild<QScrollArea *>();
    auto *cancel = widget->findChild<QWidget *>(QStringLiteral("calendar.placement.cancel"));
    ASSERT_TRUE(scroll && cancel);
    // y() is relative to a widget's own parent. The title's lower edge and, below, the cancel
    // button's upper edge are therefore mapped into the bar, where the dividers have their
    // coordinates.
    EXPECT_GT(dividers[0]->y(), title->mapTo(widget, QPoint(0, title->height())).y()) << "under the header";
    EXPECT_LE(dividers[0]->geometry().bottom(), scroll->y()) << "over the content";
    EXPECT_GE(dividers[1]->y(), scroll->geometry().bottom()) << "under the content";
    EXPECT_LT(dividers[1]->geometry().bottom(), cancel->mapTo(widget, QPoint()).y()) << "over the footer";

    // The named widgets are the fields; their parents are the columns. The gap is measured from
    // the lower edge of the date's column to the upper edge of the time's column.
    QWidget *dateColumn = widget->findChild<QWidget *>(QStringLiteral("calendar.placement.date"))->parentWidget();
    QWidget *timeColumn = widget->findChild<QWidget *>(QStringLiteral("calendar.placement.time"))->parentWidget();
    EXPECT_EQ(timeColumn->y() - (dateColumn->y() + dateColumn->height()), 12);

    auto *list = widget->findChild<QLabel *>(QStringLiteral("calendar.placement.list"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->text(), QStringLiteral("Work"));
    EXPECT_EQ(list->font(), Typography::font(Typography::contrastFont(ContrastTextStyle::metadata, QFont::Normal)));
}

// Each field reads like an input: the field chrome (radius 7, 10 by 6 padding, the resting outline
// turning to the hover outline under the pointer, 2 points in increased contrast), its value in
// characters its font has (a pictograph after the date drew as a box) and an 11-point symbol
// after the value, clear of it.
TEST(PlacementBar, FieldsAreFieldButtonsWithTheirValueBesideTheirSymbol)
{
    test::AppearanceRestore restore;
    Bar bar;
    auto model = bar.make();
    CalendarPlacementBar widget(model.get());
    widget.show();
    const CalendarPlacementBarSpec spec = model->spec();
    const std::pair<const char *, QString> fields[] = {
        {"calendar.placement.date", spec.dateText},
        {"calendar.placement.time", spec.timeText},
        {"calendar.placement.duration", spec.durationText},
    };
    for (const auto &[name, value] : fields) {
        // Adds the field's name to any failure inside this pass, since the same checks run for
        // three fields.
        SCOPED_TRACE(name);
        // The lookup accepts any push button and the cast then insists on the field class, so a
        // button of another class fails with its own message instead of appearing to be missing.
        auto *field = qobject_cast<AppFieldButton *>(widget.findChild<QPushButton *>(QString::fromLatin1(name)));
        ASSERT_TRUE(field) << "a styled push button in place of the field button";
        EXPECT_EQ(field->text(), value);
        EXPECT_NE(field->focusPolicy() & Qt::TabFocus, 0);
        const QFontMetrics metrics(field->font());
        // The text is taken as whole code points. A pictograph that fills two UTF-16 units is thus
        // looked up in the font as one character, not as two halves.
        for (const char32_t c : field->text().toUcs4())
            EXPECT_TRUE(metrics.inFontUcs4(c)) << "U+" << std::hex << unsigned(c) << " is not in " << field->font().family().toStdString();

        // Each pass has to set the plain light appearance again, because the pass before it ended
        // in increased contrast.
        AppearanceMonitor::shared().setOverride(Appearance::light());
        const FieldChromeSpec rest = field->chromeSpec();
        EXPECT_EQ(rest.cornerRadius, 7);
        EXPECT_EQ(rest.padding, QMarginsF(10, 6, 10, 6));
        EXPECT_EQ(rest.outlineWidth, 1);
        EXPECT_EQ(field->textRect().left(), 10);
        EXPECT_EQ(field->symbolRect().size(), QSize(11, 11));
        // QRect's right() is the last column inside the rectangle, hence the extra 1: in a field
        // 200 wide the symbol ends at column 189 and columns 190 to 199 are padding.
        EXPECT_EQ(field->symbolRect().right(), field->width() - 10 - 1);
        // Both edges are inclusive, so a difference of 4 leaves three empty columns between the
        // value and the symbol.
        EXPECT_GE(field->symbolRect().left(), field->textRect().right() + 4);
        EXPECT_GE(field->textRect().width(), metrics.horizontalAdvance(field->text())) << "the value is not cut";

        const QImage before = field->grab().toImage();
        // The hover is sent as an event instead of moving the real pointer, so the result does not
        // depend on where the pointer rests. sendEvent delivers at once, and the state can be read
        // on the next line.
        QEvent enter(QEvent::HoverEnter);
        QApplication::sendEvent(field, &enter);
        EXPECT_TRUE(field->hovered());
        EXPECT_NE(field->chromeSpec().outline, rest.outline) << "the hover outline";
        // Comparing the grabbed images shows that the new outline is really painted, not only
        // reported by the spec.
        EXPECT_NE(field->grab().toImage(), before) << "hover shows on the field";
        QEvent leave(QEvent::HoverLeave);
        QApplication::sendEvent(field, &leave);

        // Only the contrast flag differs from the light appearance, so the wider outline can come
        // from nothing else.
        Appearance high = Appearance::light();
        high.increasedContrast = true;
        AppearanceMonitor::shared().setOverride(high);
        EXPECT_EQ(field->chromeSpec().outlineWidth, 2);
    }
}

// A press in the window behind the bar cancels the placement once; a press in the bar does not.
TEST(PlacementBar, APressBehindTheBarCancelsThePlacement)
{
    Bar bar;
    auto model = bar.make();
    QWidget window;
    window.resize(900, 600);
    auto *behind = new QPushButton(QStringLiteral("Behind"), &window);
    behind->setGeometry(500, 20, 100, 30);
    int behindClicks = 0;
    QObject::connect(behind, &QPushButton::clicked, [&] { ++behindClicks; });
    // The bar is added before the window is shown and so appears along with it; a child added
    // later would need its own show().
    auto *widget = new CalendarPlacementBar(model.get(), &window);
    widget->move(20, 20);
    window.show();
    QSignalSpy cancels(model.get(), &CalendarPlacementBarModel::cancelRequested);
    // The point lies 10 below the bar's upper edge, in the bar's own coordinates, and so is a
    // press inside it.
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_EQ(cancels.count(), 0) << "a press inside the bar cancelled it";
    // The click is a press and a release aimed at the button's centre. Together they may cancel
    // only once, and the button must not count a click of its own.
    QTest::mouseClick(behind, Qt::LeftButton);
    EXPECT_EQ(cancels.count(), 1);
    EXPECT_EQ(behindClicks, 0) << "the press behind the bar reached the page";
}

// Shown in a sheet, the bar names the dialog a screen reader announces by its title, also when a
// new draft turns it into a reschedule.
TEST(PlacementBar, TheSheetIsNamedByTheBarsTitle)
{
    Bar bar;
    auto model = bar.make();
    QWidget window;
    window.resize(900, 600);
    window.show();
    AppDialogSheet sheet(new CalendarPlacementBar(model.get()), &window);
    sheet.open();
    // The dialog's accessible name is read again on each call. If there is no accessible interface
    // the result is an empty string, which matches neither title.
    const auto name = [&] {
        QAccessibleInterface *dialog = QAccessible::queryAccessibleInterface(&sheet);
        return dialog ? dialog->text(QAccessible::Name) : QString();
    };
    EXPECT_EQ(name(), QStringLiteral("Schedule task"));
    // The edit starts as a copy of the first draft, so the session edit is the only thing that can
    // change the title.
    CalendarPlacementDraft edit = bar.draft;
    edit.sessionEdit = CalendarSessionEditIntent{session(QStringLiteral("s"), QStringLiteral("t"), at(10, 10), at(10, 11)),
                                                 WorkSessionDraft{at(10, 10), at(10, 11), QStringLiteral("UTC"), {}}, QStringLiteral("x")};
    model->setDraft(edit);
    // Runs pending events, so that an update of the name that was put off is done before the name
    // is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(name(), QStringLiteral("Reschedule task"));
    sheet.done(0);
}

// The start-time popover: its title over the list of times, each a button at least 30 points
// high named by its time alone; the current start is the selected row and opens in the middle.
TEST(PlacementBar, TheStartTimePopoverIsTitledAndNamesItsTimes)
{
    Bar bar;
    // A start off the quarter-hour grid gives the 97th row and shows that such a time can be
    // selected and centred too.
    bar.draft.start = at(10, 9, 10);
    auto model = bar.make();
    CalendarPlacementBar widget(model.get());
    widget.show();
    auto *time = widget.findChild<QPushButton *>(QStringLiteral("calendar.placement.time"));
    ASSERT_TRUE(time);
    // The title, the row count, the selected names and the distance from the centre start with
    // values that fail. If the timer finds no popover, the test fails instead of passing unseen.
    QString title;
    int rows = 0;
    int lowest = 1000;
    QStringList selectedNames;
    bool allButtons = true;
    bool markInName = false;
    int offCentre = 1000;
    // Armed before the click, because the click returns only after the popover has closed; the
    // popover can be examined only from inside that wait. The locals captured by reference are
    // still alive then for the same reason.
    QTimer::singleShot(100, [&] {
        QWidget *popup = QApplication::activePopupWidget();
        if (!popup)
            return;
        if (auto *heading = popup->findChild<QLabel *>(QStringLiteral("calendar.placement.timePicker.title")))
            title = heading->text();
        if (auto *picker = popup->findChild<CalendarPlacementTimePicker *>()) {
            rows = int(picker->rows().size());
            for (QAbstractButton *row : picker->rows()) {
                lowest = std::min(lowest, row->height());
                QAccessibleInterface *a = QAccessible::queryAccessibleInterface(row);
                allButtons = allButtons && a && a->role() == QAccessible::Button && a->state().selectable;
                // Names are collected in a list, so a second selected row would fail the
                // comparison as surely as none.
                if (a && a->state().selected)
                    selectedNames << a->text(QAccessible::Name);
                // The check mark is for the eye; the selected state already tells a screen reader,
                // so the sign must not be in the name.
                markInName = markInName || (a && a->text(QAccessible::Name).contains(QChar(0x2713)));
            }
            if (QAbstractButton *chosen = picker->selectedRow()) {
                const QWidget *viewport = picker->list()->viewport();
                // The row's centre is mapped into the visible part of the list. The later limit of
                // 16 is about half of a 30-point row, since rows cannot stop at every position.
                offCentre = std::abs(chosen->mapTo(viewport, chosen->rect().center()).y() - viewport->height() / 2);
            }
        }
        // Ends the wait inside the click, so the checks after it can run.
        popup->close();
    });
    time->click();
    EXPECT_EQ(title, QStringLiteral("Start time"));
    EXPECT_EQ(rows, 97);
    EXPECT_GE(lowest, 30);
    EXPECT_TRUE(allButtons) << "a row is not a selectable button";
    EXPECT_FALSE(markInName);
    // The expected name is formatted with the current calendar, not the UTC one above, so it
    // follows the time zone and locale of the machine that runs the test.
    EXPECT_EQ(selectedNames, QStringList{GregorianCalendar::current().format(at(10, 9, 10), QStringLiteral("jmm"))});
    EXPECT_LE(offCentre, 16) << "the current start opens in the middle of the list";
}

// From the keyboard alone: the popover's current start takes the focus as it opens; Down and
// Return pick the next time and close it.
TEST(PlacementBar, TheStartTimeIsPickedWithTheKeyboard)
{
    Bar bar;
    // 09:00 lies on the grid, so one step down is 09:15, with no odd start in between.
    bar.draft.start = at(10, 9, 0);
    auto model = bar.make();
    CalendarPlacementBar widget(model.get());
    widget.show();
    widget.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&widget));
    auto *time = widget.findChild<QPushButton *>(QStringLiteral("calendar.placement.time"));
    ASSERT_TRUE(time);
    bool startFocused = false;
    bool closed = false;
    QTimer::singleShot(100, [&] {
        QWidget *popup = QApplication::activePopupWidget();
        if (!popup)
            return;
        auto *picker = popup->findChild<CalendarPlacementTimePicker *>();
        startFocused = picker && QApplication::focusWidget() == picker->selectedRow();
        // Keys go where a person's keys would: the focused control of the popover, else the popover.
        QWidget *target = QApplication::focusWidget() && popup->isAncestorOf(QApplication::focusWidget()) ? QApplication::focusWidget() : popup;
        QTest::keyClick(target, Qt::Key_Down);
        // The target is worked out again because Down moves the focus to another row; Return sent
        // to the old row would pick the old time.
        target = QApplication::focusWidget() && popup->isAncestorOf(QApplication::focusWidget()) ? QApplication::focusWidget() : popup;
        QTest::keyClick(target, Qt::Key_Return);
        closed = !popup->isVisible();
        // Closes the popover if Return did not, so that a failure shows in the checks instead of
        // leaving the click waiting for good.
        if (!closed)
            popup->close();
    });
    time->click();
    EXPECT_TRUE(startFocused) << "the current start had no focus";
    EXPECT_TRUE(closed);
    EXPECT_EQ(model->draft().start, at(10, 9, 15));
}

// The rows' look: the current start's row alone is tinted and checked, and every time is drawn in
// digits of one width, so that "11:15" ends where "10:00" does.
TEST(PlacementTimePicker, TheCurrentStartIsTintedAndCheckedAndDigitsAreOfOneWidth)
{
    std::optional<Date> picked;
    // The picker is made on its own, without a bar or popover, and hands its choice to the
    // callback. The start carries 20 seconds so that the last check can tell it from the plain
    // 09:30 slot.
    CalendarPlacementTimePicker picker(at(10, 9, 30, 20), GregorianCalendar::current(), [&picked](Date d) { picked = d; });
    picker.show();
    const QImage image = picker.grab().toImage();
    // The pixel checks below use widget coordinates as image coordinates, which holds only when
    // one point is one pixel.
    ASSERT_EQ(image.devicePixelRatio(), 1.0);
    // Finds a row by the time it is named with, or gives null; the assertion below stops the test
    // before a missing row is used.
    const auto rowNamed = [&](Date d) -> QAbstractButton * {
        const QString name = GregorianCalendar::current().format(d, QStringLiteral("jmm"));
        for (QAbstractButton *row : picker.rows())
            if (row->accessibleName() == name)
                return row;
        return nullptr;
    };
    QAbstractButton *chosen = picker.selectedRow();
    QAbstractButton *ten = rowNamed(at(10, 10)), *eleven = rowNamed(at(10, 11, 15)), *nine = rowNamed(at(10, 9, 15));
    ASSERT_TRUE(chosen && ten && eleven && nine);
    for (QAbstractButton *row : {chosen, ten, eleven, nine})
        picker.list()->ensureWidgetVisible(row, 0, 0);
    // Gives a row's rectangle in the picker's coordinates at the present scroll position. It has
    // to be asked for after scrolling, and a fresh image has to go with it.
    const auto frame = [&](QAbstractButton *row) { return QRect(row->mapTo(&picker, QPoint()), row->size()); };
    const auto pixel = [&](QAbstractButton *row, int fromRight) {
        const QImage shot = picker.grab().toImage();
        const QRect r = frame(row);
        return shot.pixelColor(r.right() - fromRight, r.center().y());
    };
    // The tint: beside the check, away from the text.
    picker.list()->ensureWidgetVisible(chosen, 0, 0);
    picker.list()->ensureWidgetVisible(nine, 0, 0);
    // The column 30 from the right lies between the time and the check. A difference there comes
    // from the background alone.
    EXPECT_NE(pixel(chosen, 30), pixel(nine, 30)) << "the current start's row is not tinted";
    // The check: ink in the trailing 8 + 11 points of the chosen row only.
    const auto inkAtEnd = [&](QAbstractButton *row) {
        const QImage shot = picker.grab().toImage();
        const QRect r = frame(row);
        const QColor base = shot.pixelColor(r.right() - 30, r.center().y());
        int ink = 0;
        for (int x = r.right() - 19; x <= r.right() - 8; ++x)
            for (int y = r.center().y() - 6; y <= r.center().y() + 6; ++y)
                ink += std::abs(shot.pixelColor(x, y).lightness() - base.lightness()) > 60;
        return ink;
    };
    EXPECT_GT(inkAtEnd(chosen), 4) << "no check mark on the current start";
    EXPECT_EQ(inkAtEnd(nine), 0);
    // Where the ink of a row's time ends.
    const auto textEnd = [&](QAbstractButton *row) {
        picker.list()->ensureWidgetVisible(row, 0, 0);
        const QImage shot = picker.grab().toImage();
        const QRect r = frame(row);
        const QColor base = shot.pixelColor(r.right() - 30, r.center().y());
        int end = -1;
        for (int x = r.left(); x < r.right() - 30; ++x)
            for (int y = r.top() + 4; y <= r.bottom() - 4; ++y)
                if (std::abs(shot.pixelColor(x, y).lightness() - base.lightness()) > 60)
                    end = x;
        return end - r.left();
    };
    // Both times have four digits, but one has three narrow ones. With digits of their natural
    // width it would end further left.
    EXPECT_EQ(textEnd(eleven), textEnd(ten));
    // The current start passes itself back, seconds and all.
    chosen->click();
    EXPECT_EQ(picked, at(10, 9, 30, 20));
}

// A past date and calendars that could not be checked are told in the warning colour (the
// system orange, 40 % darker outside dark), the past date with its symbol; captions are muted;
// the time and duration fields tell their values, not only their names.
TEST(PlacementBar, WarningsTakeTheWarningColourAndFieldsTellTheirValues)
{
    Bar bar;
    // The start is on the day before the fixed clock and the calendars are unavailable, so both
    // warnings show in one widget.
    bar.draft.start = at(9, 10);
    bar.inputs.eventsUnavailable = true;
    auto model = bar.make();
    CalendarPlacementBar widget(model.get());
    widget.show();
    auto *pastText = widget.findChild<QLabel *>(QStringLiteral("calendar.placement.past.text"));
    auto *pastSymbol = widget.findChild<QLabel *>(QStringLiteral("calendar.placement.past.symbol"));
    auto *events = widget.findChild<QLabel *>(QStringLiteral("calendar.placement.events"));
    ASSERT_TRUE(pastText && pastSymbol && events);
    EXPECT_TRUE(pastText->isVisible());
    EXPECT_EQ(pastText->text(), QStringLiteral("This date is in the past."));
    // Dark comes last, and the override is still in place after the loop; the muted colour checked
    // further down relies on that.
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const Appearance appearance = Appearance::named(dark, false);
        AppearanceMonitor::shared().setOverride(appearance);
        const QColor orange = SystemColors::color(SystemColor::orange, appearance);
        // Outside dark each channel is multiplied by 0.6, so a full channel of 255 becomes 153.
        const QColor warning = dark ? orange : QColor::fromRgbF(orange.redF() * 0.6f, orange.greenF() * 0.6f, orange.blueF() * 0.6f);
        // The comparison goes through rgb(), which reduces both colours to 8 bits a channel and
        // leaves out their alpha.
        EXPECT_EQ(pastText->palette().color(QPalette::WindowText).rgb(), warning.rgb());
        EXPECT_EQ(events->palette().color(QPalette::WindowText).rgb(), warning.rgb());
        ASSERT_FALSE(pastSymbol->pixmap().isNull());
        const QImage symbol = pastSymbol->pixmap().toImage();
        // The symbol's edges are blended and partly transparent. The most opaque pixel is taken as
        // its true colour, with a tolerance of 2 for rounding.
        QColor ink;
        for (int y = 0; y < symbol.height(); ++y)
            for (int x = 0; x < symbol.width(); ++x)
                if (const QColor c = symbol.pixelColor(x, y); !ink.isValid() || c.alpha() > ink.alpha())
                    ink = c;
        const auto near = [](int a, int b) { return std::abs(a - b) <= 2; };
        EXPECT_TRUE(near(ink.red(), warning.red()) && near(ink.green(), warning.green()) && near(ink.blue(), warning.blue()))
            << "the symbol is drawn in " << ink.name().toStdString() << ", not the warning colour " << warning.name().toStdString();
        QLabel *dateLabel = nullptr;
        for (QLabel *label : widget.findChildren<QLabel *>())
            if (label->text() == QStringLiteral("Date"))
                dateLabel = label;
        ASSERT_TRUE(dateLabel);
        EXPECT_EQ(dateLabel->palette().color(QPalette::WindowText), SystemAppearance::metadataLabel(appearance));
    }
    // The same label now goes from a warning to a mere progress note, so both its text and its
    // colour have to change back.
    CalendarPlacementInputs loading = model->inputs();
    loading.eventsUnavailable = false;
    loading.eventsLoading = true;
    model->setInputs(loading);
    EXPECT_EQ(events->text(), QStringLiteral("Checking calendars\u2026"));
    EXPECT_EQ(events->palette().color(QPalette::WindowText), SystemAppearance::metadataLabel(Appearance::named(true, false)));
    // The monitor is shared by the whole process; without this the dark override would stay on for
    // whatever runs next.
    AppearanceMonitor::shared().setOverride(std::nullopt);

    // The accessible description is compared with the spec's text, since the accessible name alone
    // would not tell the chosen value.
    const CalendarPlacementBarSpec spec = model->spec();
    const std::pair<const char *, QString> fields[] = {{"calendar.placement.time", spec.timeText}, {"calendar.placement.duration", spec.durationText}};
    for (const auto &[name, value] : fields) {
        QAccessibleInterface *field = QAccessible::queryAccessibleInterface(widget.findChild<QPushButton *>(QString::fromLatin1(name)));
        ASSERT_TRUE(field);
        EXPECT_EQ(field->text(QAccessible::Description), value) << name;
    }
}

} // namespace placement_bar_test
