// The drag handle alone: what a press, moves, a release, Escape and the handle leaving the screen
// report to the row or block pressed, in order.

#include "Ostrel/CalendarBoard/Board/CalendarTaskDragHandle.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

using namespace ostrel::calendar;

namespace drag_handle_test {

// Drives a CalendarTaskDragHandle with scripted presses, moves, releases, Escapes and hides, and
// compares what it reports with an expected list. The recorder turns each callback of a target
// into one line of text, so a single comparison checks the order, the coordinates and that nothing
// extra was called. The callbacks hold the recorder's address: it must stay in place for as long
// as the handle may still call them. The table test covers whole presses from start to end, the
// two tests after it Escape with no press in progress and the static questions about buttons and
// cursors.
struct Recorder {
    QStringList calls;
    CalendarTaskDragHandle::Target target(bool enabled = true, bool withIdleEscape = true)
    {
        CalendarTaskDragHandle::Target t;
        t.enabled = enabled;
        // Captured by value below: this lambda is gone once target() returns, while the callbacks
        // run later.
        const auto at = [](QPoint p) { return QStringLiteral("%1,%2").arg(p.x()).arg(p.y()); };
        t.begin = [this, at](QPoint p) { calls << QStringLiteral("begin ") + at(p); };
        t.change = [this, at](QPoint p) { calls << QStringLiteral("change ") + at(p); };
        t.end = [this] { calls << QStringLiteral("end"); };
        t.cancel = [this] { calls << QStringLiteral("cancel"); };
        t.click = [this] { calls << QStringLiteral("click"); };
        // The row pressed spans x 0..99.
        t.contains = [](QPoint p) { return p.x() >= 0 && p.x() < 100; };
        // Left unset, the target has no callback for an idle Escape at all, which is the row that
        // takes no Escape in the second test.
        if (withIdleEscape)
            t.idleEscape = [this] {
                calls << QStringLiteral("idle escape");
                return true;
            };
        return t;
    }
};

TEST(CalendarTaskDragHandle, PressesBecomeClicksDragsOrNothing)
{
    struct Step {
        enum Kind { press, move, release, escape, hide } kind;
        // Read for press, move and release only; escape and hide carry no point, so the table
        // gives them {}.
        QPoint at;
    };
    struct Case {
        const char *what;
        bool enabled;
        std::vector<Step> steps;
        QStringList calls;
    };
    // The drag threshold is 4 points and is not the sum of both axes: from 10,10 to 12,12 is 2 + 2
    // but only about 2.8 in a straight line, and stays a click. In the release off the row, 98,10
    // to 101,11 is about 3.2, so no drag begins, and x 101 is outside 0..99, so no click comes
    // either. With dragging off, the distance does not matter: 20,10 is still on the row and
    // clicks.
    const Case cases[] = {
        {"a click without moving", true, {{Step::press, {10, 10}}, {Step::release, {10, 10}}}, {"click"}},
        {"movement under the threshold is still a click", true,
         {{Step::press, {10, 10}}, {Step::move, {12, 12}}, {Step::release, {13, 12}}}, {"click"}},
        {"a release off the row pressed calls nothing", true, {{Step::press, {98, 10}}, {Step::move, {100, 11}}, {Step::release, {101, 11}}}, {}},
        {"exactly 4 points begins at the press, then follows the pointer", true,
         {{Step::press, {10, 10}}, {Step::move, {14, 10}}, {Step::move, {30, 40}}, {Step::release, {35, 44}}},
         {"begin 10,10", "change 14,10", "change 30,40", "change 35,44", "end"}},
        {"Escape before the threshold cancels; the release calls nothing", true,
         {{Step::press, {10, 10}}, {Step::escape, {}}, {Step::release, {10, 10}}}, {"cancel"}},
        {"Escape during a drag cancels; the rest of the press is ignored", true,
         {{Step::press, {10, 10}}, {Step::move, {40, 10}}, {Step::escape, {}}, {Step::move, {50, 10}}, {Step::release, {50, 10}}},
         {"begin 10,10", "change 40,10", "cancel"}},
        {"leaving the screen during a drag cancels once", true,
         {{Step::press, {10, 10}}, {Step::move, {40, 10}}, {Step::hide, {}}, {Step::hide, {}}, {Step::release, {40, 10}}},
         {"begin 10,10", "change 40,10", "cancel"}},
        {"leaving the screen before a drag keeps the press", true,
         {{Step::press, {10, 10}}, {Step::hide, {}}, {Step::release, {10, 10}}}, {"click"}},
        {"with dragging off no drag starts, a click is still reported", false,
         {{Step::press, {10, 10}}, {Step::move, {60, 10}}, {Step::release, {20, 10}}}, {"click"}},
        {"Escape with nothing pressed is the last pressed row's", true,
         {{Step::press, {10, 10}}, {Step::release, {10, 10}}, {Step::escape, {}}}, {"click", "idle escape"}},
        {"events without a press are ignored", true, {{Step::move, {40, 10}}, {Step::release, {40, 10}}, {Step::hide, {}}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget receiver;
        // A new handle for each case, since a handle remembers the row pressed last for a later
        // Escape.
        CalendarTaskDragHandle handle(&receiver);
        Recorder recorder;
        for (const Step &step : c.steps) {
            switch (step.kind) {
            case Step::press: handle.press(step.at, recorder.target(c.enabled)); break;
            case Step::move: handle.move(step.at); break;
            case Step::release: handle.release(step.at); break;
            // Each Escape in the table is taken, either as a cancel or by the idle row, so the
            // result is true in all of them.
            case Step::escape: EXPECT_TRUE(handle.escape()); break;
            case Step::hide: handle.hidden(); break;
            }
        }
        EXPECT_EQ(recorder.calls, c.calls);
        // However the script ended, no press or drag may be left over to swallow the next one.
        EXPECT_FALSE(handle.pressed());
        EXPECT_FALSE(handle.dragging());
    }
}

TEST(CalendarTaskDragHandle, EscapeWithoutAPressGoesOnUnlessARowTakesIt)
{
    QWidget receiver;
    CalendarTaskDragHandle handle(&receiver);
    Recorder recorder;
    EXPECT_FALSE(handle.escape()) << "nothing pressed yet";
    handle.press({10, 10}, recorder.target(true, false));
    handle.release({10, 10});
    EXPECT_FALSE(handle.escape()) << "the row pressed last takes no Escape";
    handle.press({10, 10}, recorder.target());
    handle.release({10, 10});
    // Without this call the Escape below would reach the row, as "idle escape" does in the table
    // above.
    handle.forgetIdleEscape();
    EXPECT_FALSE(handle.escape()) << "the keys went elsewhere meanwhile";
    // Both clicks and nothing else: the refused Escapes called no callback.
    EXPECT_EQ(recorder.calls, QStringList({"click", "click"}));
}

TEST(CalendarTaskDragHandle, RightAndControlClicksPassAndTheCursorSaysWhatADragDoes)
{
    const auto press = [](Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
        // The button is given twice, as the one that changed and as the one now held, which is how
        // Qt describes a real press.
        return QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), button, button, modifiers);
    };
    EXPECT_TRUE(CalendarTaskDragHandle::passesThrough(press(Qt::RightButton, {})));
    EXPECT_TRUE(CalendarTaskDragHandle::passesThrough(press(Qt::LeftButton, Qt::ControlModifier)));
    EXPECT_FALSE(CalendarTaskDragHandle::passesThrough(press(Qt::LeftButton, {})));
    EXPECT_FALSE(CalendarTaskDragHandle::passesThrough(press(Qt::LeftButton, Qt::ShiftModifier)));
    EXPECT_EQ(CalendarTaskDragHandle::cursor(true, false), Qt::OpenHandCursor);
    EXPECT_EQ(CalendarTaskDragHandle::cursor(true, true), Qt::SizeVerCursor);
    // With the first argument false the second makes no difference: the arrow stays even for a
    // drag.
    EXPECT_EQ(CalendarTaskDragHandle::cursor(false, false), Qt::ArrowCursor);
    EXPECT_EQ(CalendarTaskDragHandle::cursor(false, true), Qt::ArrowCursor);
}

} // namespace drag_handle_test
