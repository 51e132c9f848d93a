// The "Scheduled for" block: the time-block control appears for a planned session on request or
// while the session has a block, and its commit goes out as an edit of that session.

#include "Ostrel/CalendarBoard/Planning/CalendarTaskReservations.h"
#include "OstrelKit/Strings/Strings.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/Typography.h"
#include "tests/Views/Calendar/CalendarFakes.h"
#include "tests/support/TableTranslator.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>

using namespace ostrel;
using namespace ostrel::calendar;
using namespace ostrel::calendar::testing;

namespace reservations_test {

// Drives two widgets against in-memory hosts: CalendarTaskReservations against Host, and
// CalendarSessionStatus against StatusHost. A host keeps plain fields, and its environment() wraps
// them in callbacks through which a view reads sessions and sends changes. A test fills the
// fields, shows a task, triggers a command or button, then checks what the host recorded and which
// widgets remain. The callbacks read the fields at call time, so a changed field reaches the view
// at its next read. They also hold the host's address, so the host is declared before its view and
// must stay in place. Some widget changes arrive through the event loop, hence the processEvents
// and qWait calls before checks.
const GregorianCalendar cal(QStringLiteral("UTC"), 2, QStringLiteral("en_US"));

// Fixes every time to June 2026 in UTC, so d(10, 9) is 10 June 2026, 09:00, and d(10) is that
// day's midnight.
Date d(int day, int hour = 0)
{
    return at(cal, 2026, 6, day, hour);
}

// Builds a source a block can be written to: it is enabled and its access allows creating events.
// The id is what comes back as sourceID in the saved edit.
CalendarSourceOut google(std::int64_t id)
{
    CalendarSourceOut s;
    s.id = id;
    s.name = QStringLiteral("Work");
    s.kind = CalendarKind::google;
    s.enabled = true;
    CalendarEventAccessOut access;
    access.canCreate = true;
    s.eventAccess = access;
    return s;
}

// Stands in for the app around the reservations block. The flags choose the behaviour before or
// during a test; edits, reloads and drains record what the view did, so a test can tell a saved
// edit from one that never got through.
struct Host {
    std::vector<WorkSessionOut> sessions;
    std::vector<std::pair<QString, WorkSessionEdit>> edits;
    bool editFails = false;
    bool available = true;
    bool schedulable = true;
    int reloads = 0;
    int drains = 0;

    CalendarTaskReservations::Environment environment()
    {
        CalendarTaskReservations::Environment env;
        // The task id is ignored: whatever task is asked for, the same sessions come back. A view
        // must therefore drop sessions of another task by itself, which the switch to t2 in a
        // later test relies on.
        env.sessionsForTask = [this](const QString &) { return sessions; };
        // The throw comes before the edit is recorded, so edits holds accepted edits only. The
        // return value is the first session whichever id was edited, so sessions must not be empty
        // when a save goes through.
        env.editWorkSession = [this](const QString &id, const WorkSessionEdit &edit) {
            if (editFails)
                throw std::runtime_error("queue unavailable");
            edits.emplace_back(id, edit);
            return sessions.front();
        };
        env.reload = [this] { ++reloads; };
        env.startDrain = [this] { ++drains; };
        env.blockingAvailable = [this] { return available; };
        env.canSchedule = [this] { return schedulable; };
        // The clock stands at 10 June, 08:00. A session on 9 June is thus past, and one at 09:00
        // on 10 June is still ahead and can be the next session.
        env.now = [] { return d(10, 8); };
        // The lambda captures nothing, so the coroutine does not depend on a closure that might be
        // gone when it resumes. It offers one calendar, id 7.
        env.blockServices.sources = []() -> QCoro::Task<std::vector<CalendarSourceOut>> {
            std::vector<CalendarSourceOut> list{google(7)};
            co_return list;
        };
        // The unused text parameter is taken by value, so the coroutine frame owns it for as long
        // as the task lives.
        env.blockServices.preview = [](QString, CancellationToken) -> QCoro::Task<LegacyMirrorPreview> { co_return LegacyMirrorPreview{}; };
        env.blockServices.accountScope = [] { return std::optional<QString>(QStringLiteral("server|account-1")); };
        env.blockServices.reduceMotion = [] { return true; };
        env.blockServices.openSettings = [] {};
        return env;
    }
};

// Reads the titles from the command list itself, so the menu need not be opened, and keeps their
// order. Disabled commands are included.
QStringList menuTitles(const CalendarTaskReservations &view)
{
    QStringList titles;
    for (const Command &command : view.menu()->commands())
        titles << command.title;
    return titles;
}

// Waits for the opened control's reads, then picks the first offered calendar.
bool editorWithCalendar(CalendarBlockControl *control)
{
    // Polls up to 50 times 10 ms, about half a second. qWait runs the event loop, without which
    // the asynchronous source read could not finish and the editor would not appear. A null
    // control or an editor already there ends the loop at once.
    for (int i = 0; i < 50 && control && !control->editor(); ++i)
        QTest::qWait(10);
    if (!control || !control->editor())
        return false;
    auto *calendar = control->editor()->findChild<QComboBox *>(QStringLiteral("calendar.block.calendar"));
    // The first entry is not one of the offered calendars. With the host's single source the box
    // holds two entries, so index 1 is calendar 7, and fewer than two means that no calendar was
    // offered.
    if (!calendar || calendar->count() < 2)
        return false;
    calendar->setCurrentIndex(1);
    return true;
}

// Goes through the real popup rather than calling the command's action, since the subject is the
// timing: the choice must run after the popup has closed, and the id must survive the rebuild that
// the removal causes.
TEST(CalendarTaskReservations, TheSchedulingMenuOpensFromItsButtonAndRemovesTheNextSession)
{
    Host host;
    host.sessions = {session(QStringLiteral("s-next"), QStringLiteral("t1"), d(10, 9), d(10, 10))};
    CalendarTaskReservations view(host.environment());
    // As in the window, the removal reloads the sessions at once, which rebuilds the menu's
    // commands (the running one among them) before the host is done with the id.
    std::vector<QString> removed;
    view.setOnRemove([&](const QString &id) {
        host.sessions = {session(QStringLiteral("s-later"), QStringLiteral("t1"), d(11, 9), d(11, 10))};
        view.refresh();
        // The id is read only after the refresh has replaced the session and the commands. A
        // reference into either of them would dangle here, so this order is what the test depends
        // on and must not be swapped.
        removed.push_back(id);
    });
    view.showTask({QStringLiteral("t1"), QStringLiteral("Write report"), false});
    view.show();

    DetailCommandMenu *menu = view.menu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->toolTip(), QStringLiteral("Scheduling actions"));
    EXPECT_TRUE(menu->objectName().isEmpty()) << "no accessibility identifier";
    ASSERT_EQ(menu->commands().size(), 2u);
    EXPECT_EQ(menu->commands()[0].icon, std::optional(QStringLiteral("xmark")));
    EXPECT_EQ(menu->commands()[0].id, QStringLiteral("Remove scheduled time"));
    EXPECT_EQ(menu->commands()[1].icon, std::optional(QStringLiteral("calendar")));

    menu->click();
    QMenu *open = menu->openMenu();
    ASSERT_TRUE(open);
    EXPECT_TRUE(menu->showing());
    ASSERT_FALSE(open->actions().isEmpty());
    EXPECT_EQ(open->actions().at(0)->text(), QStringLiteral("Remove scheduled time"));
    // trigger() fires the action without closing the popup, so close() follows to complete what a
    // user's click would do. Nothing may have been removed at that point, as the choice is still
    // queued.
    open->actions().at(0)->trigger();
    open->close();
    EXPECT_TRUE(removed.empty()) << "the choice runs once the menu has closed";
    // One turn of the event loop delivers the queued choice.
    QTest::qWait(0);
    EXPECT_EQ(removed, (std::vector<QString>{QStringLiteral("s-next")}));
}

// Follows one save from the menu command to the host: the control opens, a calendar is picked, and
// the click has to produce one edit, one reload and one drain.
TEST(CalendarTaskReservations, BlockCommandShowsTheControlAndItsSaveEditsTheSession)
{
    Host host;
    // s-past ended on 9 June at 10:00, before the host's clock, so it must be skipped although it
    // comes first in the list. s-next starts an hour after the clock.
    host.sessions = {session(QStringLiteral("s-past"), QStringLiteral("t1"), d(9, 9), d(9, 10)),
                     session(QStringLiteral("s-next"), QStringLiteral("t1"), d(10, 9), d(10, 10))};
    CalendarTaskReservations view(host.environment());
    view.showTask({QStringLiteral("t1"), QStringLiteral("Write report"), false});
    view.show();

    ASSERT_TRUE(view.nextSession());
    EXPECT_EQ(view.nextSession()->id, QStringLiteral("s-next"));
    EXPECT_FALSE(view.blockControl()) << "no block and no request: no control";
    EXPECT_EQ(menuTitles(view), (QStringList{QStringLiteral("Remove scheduled time"), QStringLiteral("Block in calendar")}));

    // Calling the action directly bypasses the popup and its delay, so the control is there at
    // once, already expanded.
    view.menu()->commands().at(1).action();
    CalendarBlockControl *control = view.blockControl();
    ASSERT_TRUE(control);
    EXPECT_TRUE(control->expanded());
    ASSERT_TRUE(editorWithCalendar(control));
    control->editor()->findChild<DetailActionButton *>(QStringLiteral("calendar.block.save"))->click();

    ASSERT_EQ(host.edits.size(), 1u);
    EXPECT_EQ(host.edits[0].first, QStringLiteral("s-next"));
    const WorkSessionEdit &edit = host.edits[0].second;
    // Only the block part of the edit is filled in. Were timing or cancelled set as well, saving a
    // block would also touch the session's time or its existence.
    EXPECT_FALSE(edit.timing);
    EXPECT_FALSE(edit.cancelled);
    ASSERT_TRUE(edit.calendarBlock);
    EXPECT_TRUE(edit.calendarBlock->enabled);
    EXPECT_EQ(edit.calendarBlock->sourceID, 7);
    EXPECT_EQ(host.reloads, 1);
    EXPECT_EQ(host.drains, 1);
    EXPECT_FALSE(control->saveFailed());

    // The saved control closes; a control that was only requested leaves with it.
    QCoreApplication::processEvents();
    // Handling one event can post another, so a second pass lets a close that takes two steps
    // finish before the check.
    QCoreApplication::processEvents();
    // The host records the edit but does not apply it, so s-next still has no block. The request
    // alone kept the control in view, and the save ends that request.
    EXPECT_FALSE(view.blockControl());
}

// An edit that was refused, or one with nothing to send it through, is a failed save: the control
// stays open and says so, and nothing is reloaded or drained.
TEST(CalendarTaskReservations, RefusedEditStaysOpenWithoutReloadOrDrain)
{
    // Both ways to fail must look the same to the user. editFails is set in both runs but matters
    // only in the first; in the second the callback that would throw has been removed.
    for (const bool hasEditPort : {true, false}) {
        SCOPED_TRACE(hasEditPort ? "the edit throws" : "no edit port");
        Host host;
        host.editFails = true;
        host.sessions = {session(QStringLiteral("s1"), QStringLiteral("t1"), d(10, 9), d(10, 10))};
        CalendarTaskReservations::Environment env = host.environment();
        if (!hasEditPort)
            env.editWorkSession = nullptr;
        CalendarTaskReservations view(std::move(env));
        view.showTask({QStringLiteral("t1"), QStringLiteral("Write report"), false});
        view.show();
        // Shows the control just as the menu command does, without looking the command up by its
        // position.
        view.requestCalendarBlock();
        CalendarBlockControl *control = view.blockControl();
        ASSERT_TRUE(editorWithCalendar(control));
        control->editor()->findChild<DetailActionButton *>(QStringLiteral("calendar.block.save"))->click();
        EXPECT_TRUE(control->saveFailed());
        EXPECT_TRUE(control->expanded());
        EXPECT_EQ(host.reloads, 0);
        EXPECT_EQ(host.drains, 0);
        QCoreApplication::processEvents();
        // The same pointer after the event loop has run shows that the control was neither closed
        // nor rebuilt, so what the user entered is not lost with it.
        EXPECT_EQ(view.blockControl(), control);
    }
}

// Walks one view through three situations: a done task whose session has a block, an open task
// whose session has none, and another task. The blocking policy is off throughout, so whatever
// appears comes from the block itself or from an explicit request.
TEST(CalendarTaskReservations, ControlFollowsTheBlockTheSessionAndTheTask)
{
    Host host;
    host.available = false;
    WorkSessionOut blocked = session(QStringLiteral("s1"), QStringLiteral("t1"), d(10, 9), d(10, 10));
    WorkSessionBlockOut block;
    block.enabled = true;
    block.state = QStringLiteral("synced");
    block.sourceID = 7;
    blocked.calendarBlock = block;
    host.sessions = {blocked};
    CalendarTaskReservations view(host.environment());
    view.showTask({QStringLiteral("t1"), QStringLiteral("Write report"), true});

    // A done task shows its time as a plain label with the calendar symbol, not as a button.
    auto *time = view.findChild<QLabel *>(QStringLiteral("reservations.time"));
    ASSERT_TRUE(time);
    // isHidden reports a widget's own flag and not that of its ancestors, so the parent is checked
    // too. isVisible would not help, as this view is never shown.
    EXPECT_FALSE(time->isHidden() || time->parentWidget()->isHidden());
    EXPECT_FALSE(time->text().isEmpty());
    auto *symbol = view.findChild<QLabel *>(QStringLiteral("reservations.time.symbol"));
    ASSERT_TRUE(symbol);
    EXPECT_FALSE(symbol->pixmap().isNull());
    EXPECT_TRUE(view.findChild<QWidget *>(QStringLiteral("reservations.reschedule"))->isHidden());

    // A done task without scheduling keeps a session's existing block in view.
    ASSERT_TRUE(view.blockControl());
    // A control that is there because of an existing block starts collapsed, unlike one that was
    // requested, which opens expanded.
    EXPECT_FALSE(view.blockControl()->expanded());
    EXPECT_EQ(menuTitles(view), (QStringList{QStringLiteral("Remove scheduled time"), QStringLiteral("Calendar block")}));
    // For the done task the removal stays listed but cannot be chosen, so the positions in the
    // menu do not shift.
    EXPECT_FALSE(view.menu()->commands().at(0).enabled);

    // Without a block or the policy, nothing offers one; a pending request goes with the session.
    host.sessions = {session(QStringLiteral("s2"), QStringLiteral("t1"), d(10, 11), d(10, 12))};
    view.showTask({QStringLiteral("t1"), QStringLiteral("Write report"), false});
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.blockControl());
    EXPECT_EQ(menuTitles(view), QStringList{QStringLiteral("Remove scheduled time")});

    // A direct request is honoured even with the policy off; the policy only decides whether the
    // menu offers the block.
    view.requestCalendarBlock();
    ASSERT_TRUE(view.blockControl());
    view.showTask({QStringLiteral("t2"), QStringLiteral("Other"), false});
    QCoreApplication::processEvents();
    // The host still returns s2, which belongs to t1, when asked about t2. The view has to filter
    // it out, and without a session the pending request has nothing left to apply to.
    EXPECT_FALSE(view.nextSession()) << "the sessions are those of t1";
    EXPECT_FALSE(view.blockControl());
}

using SyncState = ostrel::calendar::WorkSessionSyncState;

// An outbox as the status view sees it: states per session, a pending completion, scheduling
// conflicts, and retries and resolutions that may fail.
struct StatusHost {
    std::vector<WorkSessionOut> sessions;
    // A session missing here has no known state, which is not the same as synced, though neither
    // gets a row.
    std::map<QString, SyncState> states;
    bool completionWaits = false;
    std::set<QString> conflictsFor;
    bool draining = false;
    bool fails = false;
    // Holds successful calls only, in order. For a resolution, true keeps the local time and false
    // drops it.
    std::vector<std::pair<QString, std::optional<bool>>> calls;   // none: retry
    int reloads = 0;

    CalendarSessionStatus::Environment environment()
    {
        CalendarSessionStatus::Environment env;
        env.sessionsForTask = [this](const QString &) { return sessions; };
        // An unlisted id gives nullopt rather than a default state, so a test can have a session
        // the outbox knows nothing about.
        env.sessionState = [this](const QString &id) -> std::optional<SyncState> {
            const auto it = states.find(id);
            return it == states.end() ? std::nullopt : std::optional(it->second);
        };
        env.hasPendingCompletion = [this](const QString &) { return completionWaits; };
        env.schedulingConflicts = [this](const QString &id) {
            return conflictsFor.count(id) ? std::set<QString>{QStringLiteral("overlap")} : std::set<QString>{};
        };
        // Throws before recording, as resolve does, so a failed attempt leaves calls unchanged and
        // the view learns of it only through the exception.
        env.retry = [this](const QString &id) {
            if (fails)
                throw std::runtime_error("signed out");
            calls.emplace_back(id, std::nullopt);
        };
        env.resolve = [this](const QString &id, bool keepLocal) {
            if (fails)
                throw std::runtime_error("signed out");
            calls.emplace_back(id, keepLocal);
        };
        env.reload = [this] { ++reloads; };
        env.isDraining = [this] { return draining; };
        return env;
    }
};

// Collects label texts first and then buttons as "[title]", with a trailing "-" when disabled: an
// enabled button gives "[Keep this time]", a disabled one "[Keep this time]-". A search for the
// bare form therefore also proves that the button can be pressed. The order is not that of the
// screen, and hidden children are included.
QStringList shownTexts(const QWidget &view)
{
    QStringList texts;
    for (const QLabel *label : view.findChildren<QLabel *>())
        texts << label->text();
    for (const StyledButton *button : view.findChildren<StyledButton *>())
        texts << QStringLiteral("[") + button->title() + QStringLiteral("]") + (button->isEnabled() ? QString() : QStringLiteral("-"));
    return texts;
}

// Which sessions are listed, with which message and buttons; a waiting completion stands for the
// waiting rows but never for the refused ones.
TEST(CalendarSessionStatus, ListsWaitingAndRefusedSessionsWithTheirButtons)
{
    using Action = CalendarSessionStatus::Action;
    // Checks the rows as plain data, without building a widget. The six sessions cover each state,
    // a conflict with and without a scheduling clash, and one session with no state at all.
    StatusHost host;
    host.sessions = {session(QStringLiteral("synced"), QStringLiteral("t"), d(9, 9), d(9, 10)),
                     session(QStringLiteral("waiting"), QStringLiteral("t"), d(9, 11), d(9, 12)),
                     session(QStringLiteral("moved"), QStringLiteral("t"), d(9, 13), d(9, 14)),
                     session(QStringLiteral("clash"), QStringLiteral("t"), d(9, 15), d(9, 16)),
                     session(QStringLiteral("rejected"), QStringLiteral("t"), d(9, 17), d(9, 18)),
                     session(QStringLiteral("unknown"), QStringLiteral("t"), d(9, 19), d(9, 20))};
    host.states = {{QStringLiteral("synced"), SyncState::synced},
                   {QStringLiteral("waiting"), SyncState::pending},
                   {QStringLiteral("moved"), SyncState::conflict},
                   {QStringLiteral("clash"), SyncState::conflict},
                   {QStringLiteral("rejected"), SyncState::failed}};
    host.conflictsFor = {QStringLiteral("clash"), QStringLiteral("rejected")};
    const CalendarSessionStatus::Environment env = host.environment();

    using Buttons = std::vector<CalendarSessionStatus::Button>;
    const CalendarSessionStatus::Spec spec = CalendarSessionStatus::spec(env, QStringLiteral("t"), false);
    ASSERT_EQ(spec.rows.size(), 4u) << "synced and unknown sessions are not listed";
    EXPECT_FALSE(spec.waitingCompletion);
    EXPECT_EQ(spec.rows[0].sessionID, QStringLiteral("waiting"));
    EXPECT_EQ(spec.rows[0].message, Strings::App::waitingToSync());
    EXPECT_TRUE(spec.rows[0].buttons.empty());
    // Two conflicts differ only in whether scheduling conflicts exist. "moved" has none and offers
    // a choice between two times; "clash" has one and offers to schedule anyway or discard.
    EXPECT_EQ(spec.rows[1].message, Strings::App::thisSessionChangedElsewhere());
    EXPECT_EQ(spec.rows[1].buttons, (Buttons{{Strings::App::keepThisTime(), Action::keepLocal}, {Strings::App::useSyncedTime(), Action::dropLocal}}));
    EXPECT_EQ(spec.rows[2].message, Strings::App::theScheduleChangedBeforeThis());
    EXPECT_EQ(spec.rows[2].buttons, (Buttons{{Strings::App::scheduleAnyway(), Action::keepLocal}, {Strings::App::discardSchedule(), Action::dropLocal}}));
    // Message and buttons are chosen separately. "rejected" has a scheduling conflict, which
    // decides the message, but its state is failed, which decides the button: a retry and no
    // choice of times.
    EXPECT_EQ(spec.rows[3].message, Strings::App::theScheduleChangedBeforeThis()) << "scheduling conflicts name the message";
    EXPECT_EQ(spec.rows[3].buttons, (Buttons{{Strings::Common::tryAgain(), Action::retry}})) << "a refusal other than a conflict retries";

    // The same env serves again, since its callbacks read the host's fields when called. Of the
    // four rows only "waiting" drops out, which puts "moved" first.
    host.completionWaits = true;
    const CalendarSessionStatus::Spec waiting = CalendarSessionStatus::spec(env, QStringLiteral("t"), false);
    EXPECT_TRUE(waiting.waitingCompletion);
    ASSERT_EQ(waiting.rows.size(), 3u) << "waiting rows step aside for the completion, refused ones stay";
    EXPECT_EQ(waiting.rows[0].sessionID, QStringLiteral("moved"));
}

// The widget: its buttons act and read the model again, a failed change is said at the bottom
// until a good one, nothing can be pressed while the outbox drains, and with nothing to say it
// takes no room.
TEST(CalendarSessionStatus, ButtonsActAndAFailureIsSaidUntilAGoodChange)
{
    StatusHost host;
    host.sessions = {session(QStringLiteral("a"), QStringLiteral("t1"), d(10, 9), d(10, 10)),
                     session(QStringLiteral("c"), QStringLiteral("t1"), d(10, 13), d(10, 14)),
                     session(QStringLiteral("d"), QStringLiteral("t1"), d(10, 15), d(10, 16)),
                     session(QStringLiteral("e"), QStringLiteral("t1"), d(10, 17), d(10, 18))};
    host.states = {{QStringLiteral("a"), SyncState::pending},
                   {QStringLiteral("c"), SyncState::failed},
                   {QStringLiteral("d"), SyncState::conflict},
                   {QStringLiteral("e"), SyncState::conflict}};
    host.conflictsFor = {QStringLiteral("e")};
    CalendarSessionStatus view(host.environment());
    view.showTask(QStringLiteral("t1"));
    // The test never calls show(), so it is the view that makes itself visible once it has rows.
    EXPECT_FALSE(view.isHidden());
    const QStringList texts = shownTexts(view);
    EXPECT_EQ(texts.count(QStringLiteral("Waiting to sync")), 1);
    EXPECT_TRUE(texts.contains(QStringLiteral("[Keep this time]")) && texts.contains(QStringLiteral("[Use synced time]")));
    EXPECT_TRUE(texts.contains(QStringLiteral("[Schedule anyway]")) && texts.contains(QStringLiteral("[Discard schedule]")));

    // Rows are named after their session, while the buttons inside share their names. The search
    // must go through the row, or it could press the button of another session.
    view.findChild<QWidget *>(QStringLiteral("calendar.session-status.d"))
        ->findChild<StyledButton *>(QStringLiteral("calendar.session-status.keep"))
        ->click();
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0], (std::pair<QString, std::optional<bool>>{QStringLiteral("d"), true}));
    EXPECT_EQ(host.reloads, 1);
    QCoreApplication::processEvents();

    // A refused retry says so at the bottom and keeps the rows; a good resolution clears it.
    host.fails = true;
    // Only "c" has failed, so there is a single retry button and no need to find its row first.
    view.findChild<StyledButton *>(QStringLiteral("calendar.session-status.retry"))->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.failed());
    EXPECT_TRUE(view.findChild<QLabel *>(QStringLiteral("calendar.session-status.failed")));
    EXPECT_EQ(host.reloads, 1) << "a failed change reloads nothing";
    host.fails = false;
    // The host keeps its states after a resolution, so "e" is still listed although "d" was
    // resolved earlier. The button is looked up afresh, as the rows may have been rebuilt since.
    view.findChild<QWidget *>(QStringLiteral("calendar.session-status.e"))
        ->findChild<StyledButton *>(QStringLiteral("calendar.session-status.discard"))
        ->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.failed());
    EXPECT_FALSE(view.findChild<QLabel *>(QStringLiteral("calendar.session-status.failed")));
    EXPECT_EQ(host.calls.back(), (std::pair<QString, std::optional<bool>>{QStringLiteral("e"), false}));

    // While the outbox drains, nothing can be pressed.
    host.draining = true;
    // Changing the field tells the view nothing; it asks about draining when it refreshes.
    view.refresh();
    QCoreApplication::processEvents();
    // Without this check the loop below would pass on an empty list and prove nothing.
    ASSERT_FALSE(view.findChildren<StyledButton *>().isEmpty());
    for (const StyledButton *button : view.findChildren<StyledButton *>())
        EXPECT_FALSE(button->isEnabled()) << button->title().toStdString();

    host.fails = true;
    // The outbox is still draining and the buttons are disabled, so the action is called directly
    // to bring the failure message back.
    view.perform(QStringLiteral("c"), CalendarSessionStatus::Action::retry);
    ASSERT_TRUE(view.failed());
    view.showTask(QStringLiteral("other"));
    EXPECT_FALSE(view.failed()) << "another task starts without the message";
    // With no states every session counts as unknown and none gets a row, so the list becomes
    // empty.
    host.states.clear();
    view.refresh();
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.isEmpty());
    // With a null ancestor isVisibleTo answers the same as isVisible, so this checks that the view
    // has hidden itself.
    EXPECT_FALSE(view.isVisibleTo(nullptr)) << "nothing to say takes no room";
    // QLabel derives from QFrame, so finding no frame also means that no label is left, not just
    // no divider.
    EXPECT_FALSE(view.findChild<QFrame *>()) << "no divider";
}

// The session starts at 09:00 UTC and lasts 45 * 60 + 30 = 2730 seconds. Berlin is two hours ahead
// in June, giving 11:00 to 11:45:30; the odd half minute is dropped from both the end time and the
// length. The expected text has a narrow no-break space before AM and an en dash between the
// times, so typing ordinary characters there would break the match.
TEST(CalendarSessionStatus, SummaryNamesTimesLengthZoneAndState)
{
    WorkSessionOut s = session(QStringLiteral("a"), QStringLiteral("t1"), d(10, 9), d(10, 9).addingSeconds(45 * 60 + 30));
    const QString zone = QStringLiteral("Europe/Berlin");
    const QString summary = workSessionSummary(s, SyncState::pending, zone, QStringLiteral("en_US"));
    EXPECT_EQ(summary, QStringLiteral("Jun 10, 2026, 11:00\u202fAM \u2013 Jun 10, 2026, 11:45\u202fAM, 45 min, Europe/Berlin, Waiting to sync"))
        << summary.toStdString();
    EXPECT_TRUE(workSessionSummary(s, SyncState::conflict, zone, {}).endsWith(QStringLiteral(", This session changed elsewhere")));
    EXPECT_TRUE(workSessionSummary(s, SyncState::failed, zone, {}).endsWith(QStringLiteral(", Couldn't sync this session")));
    // A synced session adds no state, so the text ends with the zone.
    EXPECT_TRUE(workSessionSummary(s, SyncState::synced, zone, {}).endsWith(QStringLiteral("min, Europe/Berlin")));
}

TEST(CalendarTaskReservations, StatusSitsUnderTheBlockAndTheButtonCarriesTheSummary)
{
    Host host;
    host.sessions = {session(QStringLiteral("s1"), QStringLiteral("t1"), d(10, 9), d(10, 10))};
    CalendarTaskReservations::Environment env = host.environment();
    // Only the state callback of the status part is set here. Its sessions must come from the
    // block's own environment, otherwise the status would be empty and the next checks would fail.
    env.status.sessionState = [](const QString &) { return std::optional(SyncState::failed); };
    CalendarTaskReservations view(env);
    view.showTask({QStringLiteral("t1"), QStringLiteral("Write report"), false});
    ASSERT_TRUE(view.status());
    EXPECT_FALSE(view.status()->isEmpty()) << "the status reads the block's sessions";
    auto *button = view.findChild<DetailActionButton *>(QStringLiteral("reservations.reschedule"));
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->accessibleDescription().endsWith(QStringLiteral(", Couldn't sync this session")))
        << button->accessibleDescription().toStdString();
}

// The reschedule help is one text of the catalogue with the title as its argument, so a language
// may put the title where it belongs.
TEST(CalendarTaskReservations, TheRescheduleHelpIsOneTextWithTheTitle)
{
    // Declared before the view so that the translation is in place when the help text is built.
    // "%@" becomes "Write report", giving "Write report neu planen"; gluing a translated verb in
    // front of the title could not produce this order.
    const test::TableTranslator translator({{"Reschedule %@", QStringLiteral("%@ neu planen")}});
    Host host;
    host.sessions = {session(QStringLiteral("s1"), QStringLiteral("t1"), d(10, 9), d(10, 10))};
    CalendarTaskReservations view(host.environment());
    view.showTask({QStringLiteral("t1"), QStringLiteral("Write report"), false});
    auto *button = view.findChild<DetailActionButton *>(QStringLiteral("reservations.reschedule"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->toolTip(), QStringLiteral("Write report neu planen"));
}

// The texts of the block and of the status are captions in the muted foreground; a row's button
// pressed from the keyboard changes the list, and the keyboard stays on the button now first.
TEST(CalendarSessionStatus, CaptionsAreMutedAndTheKeyboardStaysAfterAnAction)
{
    // An ASSERT inside a lambda leaves only the lambda, so after a missing label the test carries
    // on. The colour is compared with the appearance of the label itself, which keeps the check
    // independent of the theme in use.
    const auto expectCaption = [](const QLabel *label, const char *what) {
        ASSERT_TRUE(label) << what;
        EXPECT_DOUBLE_EQ(label->font().pointSizeF(), Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium)).pointSizeF())
            << what;
        EXPECT_EQ(label->palette().color(QPalette::WindowText), SystemAppearance::metadataLabel(ostrel::Environment::appearance(label))) << what;
    };
    Host blockHost;
    blockHost.sessions = {session(QStringLiteral("s1"), QStringLiteral("t1"), d(10, 9), d(10, 10))};
    CalendarTaskReservations block(blockHost.environment());
    // The task is shown as done so that its time is a label whose font and colour can be checked.
    block.showTask({QStringLiteral("t1"), QStringLiteral("Write report"), true});
    expectCaption(block.findChild<QLabel *>(QStringLiteral("reservations.caption")), "Scheduled for");
    expectCaption(block.findChild<QLabel *>(QStringLiteral("reservations.time")), "a done task's time");

    StatusHost host;
    host.sessions = {session(QStringLiteral("d"), QStringLiteral("t1"), d(10, 15), d(10, 16)),
                     session(QStringLiteral("e"), QStringLiteral("t1"), d(10, 17), d(10, 18))};
    host.states = {{QStringLiteral("d"), SyncState::conflict}, {QStringLiteral("e"), SyncState::conflict}};
    CalendarSessionStatus::Environment env = host.environment();
    // The original callback is copied before env.resolve is replaced. If the new lambda called
    // env.resolve instead, it would reach itself and not the recorder.
    const auto resolve = env.resolve;
    env.resolve = [&host, resolve](const QString &id, bool keepLocal) {
        resolve(id, keepLocal);
        // Runs only if the call above did not throw. With its state gone the session is unknown,
        // so the next read drops the row.
        host.states.erase(id);   // settled: the row goes
    };
    CalendarSessionStatus view(env);
    view.showTask(QStringLiteral("t1"));
    view.show();
    // Keyboard focus exists only in the active window, so without this step and the wait the focus
    // checks below could fail whatever the view does.
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    auto *row = view.findChild<QWidget *>(QStringLiteral("calendar.session-status.d"));
    ASSERT_TRUE(row);
    QLabel *message = nullptr;
    for (QLabel *label : row->findChildren<QLabel *>())
        if (label->text() == Strings::App::thisSessionChangedElsewhere())
            message = label;
    expectCaption(message, "row message");
    auto *keep = row->findChild<StyledButton *>(QStringLiteral("calendar.session-status.keep"));
    ASSERT_TRUE(keep);
    keep->setFocus();
    ASSERT_TRUE(keep->hasFocus());
    // Sends press and release; a button acts on the release of Space.
    QTest::keyClick(keep, Qt::Key_Space);
    QCoreApplication::processEvents();
    ASSERT_EQ(host.calls.size(), 1u);
    // From here on row, message and keep belong to a removed row and must not be used.
    ASSERT_FALSE(view.findChild<QWidget *>(QStringLiteral("calendar.session-status.d")));
    QWidget *focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    EXPECT_EQ(focus->objectName(), QStringLiteral("calendar.session-status.keep"));
    // The name alone does not identify the button, as each conflict row has one called "keep".
    // Being inside the row of "e" shows that the focus moved on to the remaining session.
    EXPECT_TRUE(view.findChild<QWidget *>(QStringLiteral("calendar.session-status.e"))->isAncestorOf(focus));
}

} // namespace reservations_test
