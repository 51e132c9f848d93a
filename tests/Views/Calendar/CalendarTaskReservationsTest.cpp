// The "Scheduled for" block: the time-block control appears for a planned session on request or
// while the session has a block, and its commit goes out as an edit of that session.

#include "Ostrel/Calendar/CalendarTaskReservations.h"
#include "OstrelKit/Strings/Strings.h"
#include "Ostrel/Design/ActionButtons.h"
#include "tests/Views/Calendar/CalendarFakes.h"

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace ostrel;
using namespace ostrel::calendar;
using namespace ostrel::calendar::testing;

namespace reservations_test {

const GregorianCalendar cal(QStringLiteral("UTC"), 2, QStringLiteral("en_US"));

Date d(int day, int hour = 0)
{
    return at(cal, 2026, 6, day, hour);
}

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
        env.sessionsForTask = [this](const QString &) { return sessions; };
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
        env.now = [] { return d(10, 8); };
        env.blockServices.sources = []() -> QCoro::Task<std::vector<CalendarSourceOut>> {
            std::vector<CalendarSourceOut> list{google(7)};
            co_return list;
        };
        env.blockServices.preview = [](QString) -> QCoro::Task<LegacyMirrorPreview> { co_return LegacyMirrorPreview{}; };
        env.blockServices.accountScope = [] { return std::optional<QString>(QStringLiteral("server|account-1")); };
        env.blockServices.reduceMotion = [] { return true; };
        env.blockServices.openSettings = [] {};
        return env;
    }
};

QStringList menuTitles(const CalendarTaskReservations &view)
{
    QStringList titles;
    for (QAction *action : view.menu()->actions())
        titles << action->text();
    return titles;
}

// Waits for the opened control's reads, then picks the first offered calendar.
bool editorWithCalendar(CalendarBlockControl *control)
{
    for (int i = 0; i < 50 && control && !control->editor(); ++i)
        QTest::qWait(10);
    if (!control || !control->editor())
        return false;
    auto *calendar = control->editor()->findChild<QComboBox *>(QStringLiteral("calendar.block.calendar"));
    if (!calendar || calendar->count() < 2)
        return false;
    calendar->setCurrentIndex(1);
    return true;
}

TEST(CalendarTaskReservations, BlockCommandShowsTheControlAndItsSaveEditsTheSession)
{
    Host host;
    host.sessions = {session(QStringLiteral("s-past"), QStringLiteral("t1"), d(9, 9), d(9, 10)),
                     session(QStringLiteral("s-next"), QStringLiteral("t1"), d(10, 9), d(10, 10))};
    CalendarTaskReservations view(host.environment());
    view.showTask({QStringLiteral("t1"), QStringLiteral("Write report"), false});
    view.show();

    ASSERT_TRUE(view.nextSession());
    EXPECT_EQ(view.nextSession()->id, QStringLiteral("s-next"));
    EXPECT_FALSE(view.blockControl()) << "no block and no request: no control";
    EXPECT_EQ(menuTitles(view), (QStringList{QStringLiteral("Remove scheduled time"), QStringLiteral("Block in calendar")}));

    view.menu()->actions().at(1)->trigger();
    CalendarBlockControl *control = view.blockControl();
    ASSERT_TRUE(control);
    EXPECT_TRUE(control->expanded());
    ASSERT_TRUE(editorWithCalendar(control));
    control->editor()->findChild<DetailActionButton *>(QStringLiteral("calendar.block.save"))->click();

    ASSERT_EQ(host.edits.size(), 1u);
    EXPECT_EQ(host.edits[0].first, QStringLiteral("s-next"));
    const WorkSessionEdit &edit = host.edits[0].second;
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
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.blockControl());
}

TEST(CalendarTaskReservations, RefusedEditStaysOpenWithoutReloadOrDrain)
{
    Host host;
    host.editFails = true;
    host.sessions = {session(QStringLiteral("s1"), QStringLiteral("t1"), d(10, 9), d(10, 10))};
    CalendarTaskReservations view(host.environment());
    view.showTask({QStringLiteral("t1"), QStringLiteral("Write report"), false});
    view.show();
    view.requestCalendarBlock();
    CalendarBlockControl *control = view.blockControl();
    ASSERT_TRUE(editorWithCalendar(control));
    control->editor()->findChild<DetailActionButton *>(QStringLiteral("calendar.block.save"))->click();
    EXPECT_TRUE(control->saveFailed());
    EXPECT_TRUE(control->expanded());
    EXPECT_EQ(host.reloads, 0);
    EXPECT_EQ(host.drains, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.blockControl(), control);
}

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

    // A done task without scheduling keeps a session's existing block in view.
    ASSERT_TRUE(view.blockControl());
    EXPECT_FALSE(view.blockControl()->expanded());
    EXPECT_EQ(menuTitles(view), (QStringList{QStringLiteral("Remove scheduled time"), QStringLiteral("Calendar block")}));
    EXPECT_FALSE(view.menu()->actions().at(0)->isEnabled());

    // Without a block or the policy, nothing offers one; a pending request goes with the session.
    host.sessions = {session(QStringLiteral("s2"), QStringLiteral("t1"), d(10, 11), d(10, 12))};
    view.showTask({QStringLiteral("t1"), QStringLiteral("Write report"), false});
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.blockControl());
    EXPECT_EQ(menuTitles(view), QStringList{QStringLiteral("Remove scheduled time")});

    view.requestCalendarBlock();
    ASSERT_TRUE(view.blockControl());
    view.showTask({QStringLiteral("t2"), QStringLiteral("Other"), false});
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.nextSession()) << "the sessions are those of t1";
    EXPECT_FALSE(view.blockControl());
}

} // namespace reservations_test

namespace reservations_test {

// The status below the block: which sessions are listed, with which message and buttons, a
// waiting completion said once, a failed resolution said at the bottom, buttons off while the
// outbox drains.
TEST(CalendarSessionStatus, ListsWaitingAndRefusedSessionsWithTheirButtons)
{
    using Kind = ostrel::WorkSessionSyncState::Kind;
    using Reason = WorkSessionFailure::Reason;
    using Action = CalendarSessionStatus::Action;
    std::vector<WorkSessionOut> sessions = {session(QStringLiteral("synced"), QStringLiteral("t"), d(9, 9), d(9, 10)),
                                            session(QStringLiteral("waiting"), QStringLiteral("t"), d(9, 11), d(9, 12)),
                                            session(QStringLiteral("moved"), QStringLiteral("t"), d(9, 13), d(9, 14)),
                                            session(QStringLiteral("clash"), QStringLiteral("t"), d(9, 15), d(9, 16)),
                                            session(QStringLiteral("rejected"), QStringLiteral("t"), d(9, 17), d(9, 18)),
                                            session(QStringLiteral("unknown"), QStringLiteral("t"), d(9, 19), d(9, 20))};
    std::map<QString, ostrel::WorkSessionSyncState> states = {
        {QStringLiteral("synced"), {Kind::synced, std::nullopt}},
        {QStringLiteral("waiting"), {Kind::pending, std::nullopt}},
        {QStringLiteral("moved"), {Kind::failed, Reason::conflict}},
        {QStringLiteral("clash"), {Kind::failed, Reason::conflict}},
        {QStringLiteral("rejected"), {Kind::failed, Reason::rejected}},
    };
    bool completionWaits = false;
    bool draining = false;
    bool resolveFails = false;
    std::vector<std::pair<QString, std::optional<bool>>> calls;   // none: retry
    int reloads = 0;
    CalendarSessionStatus::Environment env;
    env.sessionsForTask = [&](const QString &) { return sessions; };
    env.state = [&](const QString &id) -> std::optional<ostrel::WorkSessionSyncState> {
        const auto found = states.find(id);
        return found == states.end() ? std::nullopt : std::optional(found->second);
    };
    env.hasPendingCompletion = [&](const QString &) { return completionWaits; };
    env.schedulingConflicts = [](const QString &id) {
        return id == QLatin1String("clash") || id == QLatin1String("rejected") ? std::set<QString>{QStringLiteral("session_overlap")}
                                                                               : std::set<QString>{};
    };
    env.retry = [&](const QString &id) { calls.emplace_back(id, std::nullopt); };
    env.resolve = [&](const QString &id, bool keepLocal) {
        if (resolveFails)
            throw std::runtime_error("signed out");
        calls.emplace_back(id, keepLocal);
    };
    env.reload = [&] { ++reloads; };
    env.isDraining = [&] { return draining; };

    using Buttons = std::vector<CalendarSessionStatus::Button>;
    const CalendarSessionStatus::Spec spec = CalendarSessionStatus::spec(QStringLiteral("t"), env, false);
    ASSERT_EQ(spec.rows.size(), 4u) << "synced and unknown sessions are not listed";
    EXPECT_FALSE(spec.waitingCompletion);
    EXPECT_EQ(spec.rows[0].sessionID, QStringLiteral("waiting"));
    EXPECT_EQ(spec.rows[0].message, Strings::App::waitingToSync());
    EXPECT_TRUE(spec.rows[0].buttons.empty());
    EXPECT_EQ(spec.rows[1].message, Strings::App::thisSessionChangedElsewhere());
    EXPECT_EQ(spec.rows[1].buttons, (Buttons{{Strings::App::keepThisTime(), Action::keepLocal}, {Strings::App::useSyncedTime(), Action::dropLocal}}));
    EXPECT_EQ(spec.rows[2].message, Strings::App::theScheduleChangedBeforeThis());
    EXPECT_EQ(spec.rows[2].buttons, (Buttons{{Strings::App::scheduleAnyway(), Action::keepLocal}, {Strings::App::discardSchedule(), Action::dropLocal}}));
    EXPECT_EQ(spec.rows[3].message, Strings::App::theScheduleChangedBeforeThis()) << "scheduling conflicts name the message";
    EXPECT_EQ(spec.rows[3].buttons, (Buttons{{Strings::Common::tryAgain(), Action::retry}})) << "a refusal other than a conflict retries";

    completionWaits = true;
    const CalendarSessionStatus::Spec waiting = CalendarSessionStatus::spec(QStringLiteral("t"), env, false);
    EXPECT_TRUE(waiting.waitingCompletion);
    ASSERT_EQ(waiting.rows.size(), 3u) << "waiting rows step aside for the completion, refused ones stay";
    EXPECT_EQ(waiting.rows[0].sessionID, QStringLiteral("moved"));

    // The widget: nothing shown without anything to say; buttons act and the model is read again.
    CalendarSessionStatus view(env);
    view.showTask(QStringLiteral("t"));
    EXPECT_FALSE(view.isHidden());
    auto buttonNamed = [&](const QString &session, const QString &title) -> QPushButton * {
        QWidget *row = view.findChild<QWidget *>(QStringLiteral("sessionStatus.row.") + session);
        if (!row)
            return nullptr;
        for (QPushButton *b : row->findChildren<QPushButton *>())
            if (b->text() == title)
                return b;
        return nullptr;
    };
    QPushButton *keep = buttonNamed(QStringLiteral("moved"), Strings::App::keepThisTime());
    ASSERT_TRUE(keep);
    QTest::mouseClick(keep, Qt::LeftButton);
    EXPECT_EQ(calls.back(), (std::pair<QString, std::optional<bool>>{QStringLiteral("moved"), true}));
    EXPECT_EQ(reloads, 1);
    QTest::mouseClick(buttonNamed(QStringLiteral("rejected"), Strings::Common::tryAgain()), Qt::LeftButton);
    EXPECT_EQ(calls.back(), (std::pair<QString, std::optional<bool>>{QStringLiteral("rejected"), std::nullopt}));

    resolveFails = true;
    view.perform(QStringLiteral("clash"), Action::dropLocal);
    EXPECT_TRUE(view.failed());
    EXPECT_TRUE(view.current().failed);
    EXPECT_EQ(reloads, 2) << "a failed resolution reloads nothing";
    QCoreApplication::processEvents();
    bool saysSo = false;
    for (QLabel *label : view.findChildren<QLabel *>())
        saysSo = saysSo || label->text() == Strings::App::couldntSaveThisChangeKeep();
    EXPECT_TRUE(saysSo);

    draining = true;
    view.refresh();
    QCoreApplication::processEvents();
    QPushButton *anyway = buttonNamed(QStringLiteral("clash"), Strings::App::scheduleAnyway());
    ASSERT_TRUE(anyway);
    EXPECT_FALSE(anyway->isEnabled()) << "no resolution while the outbox drains";

    view.showTask(QStringLiteral("other"));
    EXPECT_FALSE(view.failed()) << "another task starts without the message";
    states.clear();
    completionWaits = false;
    view.refresh();
    EXPECT_TRUE(view.isHidden()) << "nothing to say takes no room";
}

} // namespace reservations_test
