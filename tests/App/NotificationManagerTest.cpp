// The notification manager against a desktop notification service of the test's own on a private
// session bus: what it posts, what it withdraws, and how clicks on its notifications are routed.

#include "Ostrel/Notifications/NotificationManager.h"
#include "Ostrel/Notifications/NotificationPermissionModel.h"
#include "Ostrel/Notifications/NotificationAccessSettings.h"
#include "Ostrel/Design/AuthenticationFeedback.h"
#include "Ostrel/Design/QuietControls.h"
#include "OstrelKit/Base/Coro.h"
#include "tests/support/DBusSession.h"
#include "tests/support/TempFolder.h"

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVirtualObject>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace ostrel::test {
namespace {

// Runs real D-Bus traffic between a NotificationManager and a fake service that share the test's
// thread, so calls, replies and signals move on only while a wait turns the event loop. Posts
// travel from the manager's connection to the fake, which records them; clicks travel back as
// ActionInvoked signals and end in the manager's hooks. Tests read the fake's records by arrival
// order, and wait for a record before indexing it. This path and the interface below serve both
// the registered object and the emitted signals, so the two must agree.
constexpr auto kPath = "/org/freedesktop/Notifications";
constexpr auto kInterface = "org.freedesktop.Notifications";

// The desktop's notification service: numbers what it is asked to show, keeps what it closed.
class FakeNotificationService : public QDBusVirtualObject {
public:
    struct Shown {
        uint id;
        uint replaces;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };
    // Grows with every Notify and never shrinks, so an index is the order of arrival. A
    // replacement adds another entry that carries the id it replaces.
    std::vector<Shown> shown;
    std::vector<uint> closed;
    int informationAsked = 0;

    // How many notifications with this summary are on screen: shown and not closed since.
    int onScreen(const QString &summary) const
    {
        // Keyed by id, so a replacement overwrites the summary it took over and counts once. Posts
        // with ids 1 and 2, both "Saved", count as two; id 3 posted and then replaced under id 3
        // counts as one.
        std::map<uint, QString> current;
        for (const Shown &s : shown)
            current[s.id] = s.summary;
        for (uint id : closed)
            current.erase(id);
        return int(std::count_if(current.begin(), current.end(), [&](const auto &entry) { return entry.second == summary; }));
    }

    // The base class requires this override. The empty text does not stop calls from reaching
    // handleMessage.
    QString introspect(const QString &) const override { return {}; }
    // Answers the three calls the tests rely on and records what each asked for. Returning true
    // tells QtDBus the message was dealt with; false makes it answer the caller with an error.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QList<QVariant> args = message.arguments();
        // Notify carries eight arguments; the ones kept are the replaced id (1), summary (3), body
        // (4), actions (5) and hints (6).
        if (message.member() == QLatin1String("Notify") && args.size() == 8) {
            const uint replaces = args[1].toUInt();
            // Zero means "replace nothing" and draws a new number. Counting up before use makes
            // the first id 1, so 0 is never handed out as an id.
            const uint id = replaces ? replaces : ++m_next;
            // The hints map arrives as a still packed QDBusArgument, which qdbus_cast unpacks. The
            // entry is stored before the reply goes out, so a test can see a post whose id the
            // manager has not yet received.
            shown.push_back({id, replaces, args[3].toString(), args[4].toString(), args[5].toStringList(),
                             qdbus_cast<QVariantMap>(args[6])});
            connection.send(message.createReply(QVariant::fromValue(id)));
            return true;
        }
        if (message.member() == QLatin1String("GetServerInformation")) {
            ++informationAsked;
            // The reply must hold four strings in this order: name, vendor, version and the
            // version of the notification specification.
            connection.send(message.createReply({QStringLiteral("fake"), QStringLiteral("ostrel"), QStringLiteral("1"), QStringLiteral("1.2")}));
            return true;
        }
        if (message.member() == QLatin1String("CloseNotification") && args.size() == 1) {
            // Recorded without checking that the id is on screen, so a second close of the same id
            // would show up as a duplicate entry.
            closed.push_back(args[0].toUInt());
            connection.send(message.createReply());
            return true;
        }
        // Reached by other methods, and also by the names above when they come with a different
        // number of arguments.
        return false;
    }

private:
    uint m_next = 0;
};

// Plays a click on a notification. The connection is a parameter because the signal looks the same
// from any sender; only the sending connection tells the service from another program.
void emitActionInvoked(QDBusConnection &bus, uint id, const QString &action)
{
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                                                     QStringLiteral("ActionInvoked"));
    // The id has to stay a uint and the action a string, since the argument types become part of
    // the signal's signature.
    signal << id << action;
    bus.send(signal);
}

// Member order matters: the connections need the session's address, so the session comes first.
// Members are destroyed in reverse, which keeps the bus alive until the connections are gone.
struct Desktop {
    DBusSession session{false};
    QDBusConnection service = QDBusConnection::connectToBus(QString::fromUtf8(session.address()), QStringLiteral("notifications-service"));
    QDBusConnection stranger = QDBusConnection::connectToBus(QString::fromUtf8(session.address()), QStringLiteral("notifications-stranger"));
    QDBusConnection client = QDBusConnection::connectToBus(QString::fromUtf8(session.address()), QStringLiteral("notifications-client"));
    FakeNotificationService fake;

    Desktop()
    {
        // The object is in place before the service name is claimed, so a caller that finds the
        // name also finds something to answer it.
        service.registerVirtualObject(QString::fromLatin1(kPath), &fake);
        service.registerService(QString::fromLatin1(kInterface));
    }
    ~Desktop()
    {
        // The connection holds a plain pointer to the fake, so it is taken off the bus before the
        // member is destroyed.
        service.unregisterObject(QString::fromLatin1(kPath));
        // Connection names are global to the process. Without this, the next Desktop would get the
        // old connection back under the same name, still tied to the previous bus.
        for (const char *name : {"notifications-service", "notifications-stranger", "notifications-client"})
            QDBusConnection::disconnectFromBus(QString::fromLatin1(name));
    }
    // Counts posts since the start, not what is on screen, so replaced and closed ones still
    // count. Gives up with false after ten seconds.
    bool waitForShown(std::size_t count) { return QTest::qWaitFor([&] { return fake.shown.size() >= count; }, 10000); }
};

// Follows one manager through six posts in a fixed order; the indexes into shown depend on that
// order, so a post added in the middle shifts the ones after it.
TEST(NotificationManager, PostsReplacesAndWithdrawsItsNotices)
{
    Desktop desktop;
    NotificationManager manager(desktop.client);
    manager.registerCategories();

    manager.postNotice(QStringLiteral("Saved"), QStringLiteral("One"));
    manager.postNotice(QStringLiteral("Saved"), QStringLiteral("One"));
    ASSERT_TRUE(desktop.waitForShown(2));
    // Plain notices pile up, without buttons or sound.
    EXPECT_EQ(desktop.fake.shown[0].replaces, 0u);
    EXPECT_EQ(desktop.fake.shown[1].replaces, 0u);
    EXPECT_NE(desktop.fake.shown[0].id, desktop.fake.shown[1].id);
    EXPECT_TRUE(desktop.fake.shown[0].actions.isEmpty());
    EXPECT_TRUE(desktop.fake.shown[0].hints.value(QStringLiteral("suppress-sound")).toBool());

    manager.postCaptureProblem(QStringLiteral("The microphone is silent. Click to fix."));
    ASSERT_TRUE(desktop.waitForShown(3));
    // A copy, because later posts grow the vector and could leave a reference dangling.
    const auto problem = desktop.fake.shown[2];
    EXPECT_EQ(problem.summary, QStringLiteral("Audio problem"));
    // Actions are a flat list of key and label pairs. "default" is the key for a click on the
    // notification itself, so its label is empty.
    EXPECT_EQ(problem.actions, (QStringList{"default", "", "FIX_PERMISSIONS", QStringLiteral("Fix\u2026")}));
    // A newer capture problem takes the older one's place, whether or not the desktop had
    // answered the first post yet.
    manager.postCaptureProblem(QStringLiteral("Still silent. Click to fix."));
    ASSERT_TRUE(desktop.waitForShown(4));
    // Two outcomes satisfy this: the new post reuses id 3, or it gets id 4 and id 3 is closed. The
    // second needs another round trip, hence the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktop.fake.onScreen(QStringLiteral("Audio problem")) == 1; }, 10000));
    EXPECT_EQ(desktop.fake.onScreen(QStringLiteral("Saved")), 2);

    manager.postStillRecording();
    ASSERT_TRUE(desktop.waitForShown(5));
    const auto still = desktop.fake.shown[4];
    EXPECT_EQ(still.summary, QStringLiteral("Still going?"));
    EXPECT_EQ(still.body, QStringLiteral("Looks like the meeting ended."));
    EXPECT_EQ(still.actions, (QStringList{"default", "", "STOP_AND_PROCESS", "Stop and Summarize", "KEEP_RECORDING", "Keep going"}));
    // Nothing is shown under "call-detected": withdrawing it asks nothing of the desktop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktop.fake.onScreen(QStringLiteral("Still going?")) == 1; }, 10000));
    manager.removeNotifications(QStringLiteral("call-detected"));
    manager.removeNotifications(QStringLiteral("still-recording"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktop.fake.onScreen(QStringLiteral("Still going?")) == 0; }, 10000));
    EXPECT_EQ(desktop.fake.onScreen(QStringLiteral("Audio problem")), 1) << "only the named one goes";

    // Withdrawn before the desktop answered the post: closed as soon as its id is known.
    manager.postStillRecording();
    manager.removeNotifications(QStringLiteral("still-recording"));
    ASSERT_TRUE(desktop.waitForShown(6));
    // The size alone would not do, since the capture problem may already have added a close of its
    // own. The last closed id must be that of the sixth post.
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktop.fake.closed.size() >= 2 && desktop.fake.closed.back() == desktop.fake.shown[5].id; }, 10000));
    EXPECT_EQ(desktop.fake.onScreen(QStringLiteral("Still going?")), 0);
}

// Sends eight clicks, of which four should run a hook. The ids are read from the fake, then
// matched by the manager against what it learned from the replies.
TEST(NotificationManager, ClicksFromTheDesktopReachTheHooks)
{
    Desktop desktop;
    NotificationManager manager(desktop.client);
    manager.registerCategories();
    QStringList ran;
    manager.onCaptureProblem = [&] { ran << QStringLiteral("fix"); };
    manager.onKeepRecording = [&] { ran << QStringLiteral("keep"); };
    manager.onStopAndProcess = [&] { ran << QStringLiteral("stop"); };
    manager.postCaptureProblem(QStringLiteral("Silent."));
    manager.postStillRecording();
    manager.postNotice(QStringLiteral("Saved"), QString());
    ASSERT_TRUE(desktop.waitForShown(3));
    const uint problem = desktop.fake.shown[0].id;
    const uint still = desktop.fake.shown[1].id;
    const uint notice = desktop.fake.shown[2].id;
    QTest::qWait(50);   // the ids are known once the replies are handled

    // For a capture problem, a click on the body does the same as its button: both run the fix
    // hook.
    emitActionInvoked(desktop.service, problem, QStringLiteral("default"));
    emitActionInvoked(desktop.service, still, QStringLiteral("default"));   // the notice itself: nothing
    emitActionInvoked(desktop.service, still, QStringLiteral("KEEP_RECORDING"));
    emitActionInvoked(desktop.service, still, QStringLiteral("STOP_AND_PROCESS"));
    emitActionInvoked(desktop.service, notice, QStringLiteral("default"));
    emitActionInvoked(desktop.service, problem + 1000, QStringLiteral("FIX_PERMISSIONS"));   // not ours
    // Another program on the bus cannot act for the desktop.
    emitActionInvoked(desktop.stranger, problem, QStringLiteral("FIX_PERMISSIONS"));
    // Sent last so that its "fix" completes the expected four, after the clicks that should do
    // nothing.
    emitActionInvoked(desktop.service, problem, QStringLiteral("FIX_PERMISSIONS"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() >= 4; }, 10000)) << ran.join(',').toStdString();
    // The stranger's signal travels over a different connection, so its order against the
    // service's is not fixed. The extra wait gives a late one time to spoil the list.
    QTest::qWait(100);
    EXPECT_EQ(ran, (QStringList{"fix", "keep", "stop", "fix"}));
}

// Time is driven by hand: the managers read the test's clock, and fireDue is called after moving
// it. The schedule folder outlives the first manager, which is how the snooze carries over to the
// second.
TEST(NotificationManager, TaskRemindersFireSnoozeAcrossARestartAndLeaveWithTheAccount)
{
    Desktop desktop;
    TempFolder folder;
    Date clock = Date::fromUnixSeconds(1781000040); // on a whole minute, as reminders fire
    TaskOut task;
    task.id = QStringLiteral("t1");
    task.title = QStringLiteral("Pay rent");
    task.dueAt = clock.addingSeconds(3600);
    QStringList ran;
    uint reminder = 0;
    {
        NotificationManager manager(desktop.client);
        manager.setScheduleDirectory(folder.path());
        // Captures the clock by reference, so moving the variable moves the manager's time. The
        // clock is declared before both managers and outlives them.
        manager.now = [&] { return clock; };
        manager.registerCategories();
        manager.onMarkTaskDone = [&](const QString &id) { ran << "done:" + id; };
        manager.onRevealTask = [&](const QString &id) { ran << "reveal:" + id; };
        manager.syncTaskReminders({task});
        ASSERT_EQ(manager.schedule().pending().size(), 1u);
        manager.syncTaskReminders({task}); // unchanged: stays as it was
        EXPECT_EQ(manager.schedule().nextFire(), clock.addingSeconds(3600));
        manager.fireDue();
        // Nothing is due for another hour; the short wait lets a wrongly sent post arrive before
        // the check.
        QTest::qWait(20);
        EXPECT_TRUE(desktop.fake.shown.empty());

        clock = clock.addingSeconds(3600);
        manager.fireDue();
        ASSERT_TRUE(desktop.waitForShown(1));
        EXPECT_EQ(desktop.fake.shown[0].summary, QStringLiteral("Pay rent"));
        // Eight strings are four pairs: the body click and three buttons.
        EXPECT_EQ(desktop.fake.shown[0].actions,
                  (QStringList{"default", "", "MARK_TASK_DONE", "Mark done", "SNOOZE_TASK", "Snooze 10 min", "POSTPONE_TASK",
                               "Postpone to tomorrow"}));
        EXPECT_TRUE(manager.schedule().pending().empty()); // a one-off leaves the table
        reminder = desktop.fake.shown[0].id;
        // The fake records the post before the manager has its id. A click sent too early could
        // not be matched to the task.
        QTest::qWait(50);
        emitActionInvoked(desktop.service, reminder, QStringLiteral("MARK_TASK_DONE"));
        emitActionInvoked(desktop.service, reminder, QStringLiteral("SNOOZE_TASK"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !manager.schedule().pending().empty(); }, 10000));
        // "Mark done" runs the done hook and then reveals the task; snoozing runs neither and only
        // adds to the schedule.
        EXPECT_EQ(ran, (QStringList{"done:t1", "reveal:t1"}));
        // Ten minutes count from the moment of the snooze, not from a new due time: 1781003640
        // plus 600 gives 1781004240.
        EXPECT_EQ(manager.schedule().nextFire(), clock.addingSeconds(600));
    }

    // A restart: the snooze is still there and fires ten minutes after it was asked for.
    NotificationManager manager(desktop.client);
    manager.setScheduleDirectory(folder.path());
    manager.now = [&] { return clock; };
    manager.registerCategories();
    ASSERT_EQ(manager.schedule().pending().size(), 1u);
    EXPECT_EQ(manager.schedule().pending()[0].identifier, QStringLiteral("task-snooze-t1"));
    clock = clock.addingSeconds(600);
    manager.fireDue();
    ASSERT_TRUE(desktop.waitForShown(2));
    EXPECT_EQ(desktop.fake.shown[1].summary, QStringLiteral("Pay rent"));
    EXPECT_EQ(desktop.fake.shown[1].actions.size(), 8);

    // Signing out withdraws what is pending and closes what is on screen; other notices stay.
    task.dueAt = clock.addingSeconds(3600);
    // Sets up both kinds at once: a reminder still pending for the new due time, and the snoozed
    // one already on screen.
    manager.syncTaskReminders({task});
    manager.postCaptureProblem(QStringLiteral("Silent."));
    ASSERT_TRUE(desktop.waitForShown(3));
    QTest::qWait(50);
    manager.withdrawTaskReminders();
    EXPECT_TRUE(manager.schedule().pending().empty());
    const uint snoozed = desktop.fake.shown[1].id;
    // Exactly one close for the snoozed reminder; the capture problem posted after it has to
    // survive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::count(desktop.fake.closed.begin(), desktop.fake.closed.end(), snoozed) == 1; }, 10000));
    EXPECT_EQ(desktop.fake.onScreen(QStringLiteral("Audio problem")), 1);
}

// The reminders of a large list are worked out on the pool; what lands is the newest sync, and
// never after a sign-out withdrew them.
TEST(NotificationManager, ARemindersSyncWorkedOutOnThePoolLandsUnlessOvertaken)
{
    Desktop desktop;
    TempFolder folder;
    const Date clock = Date::fromUnixSeconds(1781000040);
    const auto dueTask = [&](const char *id) {
        TaskOut task;
        task.id = QString::fromLatin1(id);
        task.title = task.id;
        task.dueAt = clock.addingSeconds(3600);
        return task;
    };
    // Sorted, so the comparison does not depend on the order the schedule keeps.
    const auto pendingIDs = [](NotificationManager &manager) {
        QStringList ids;
        for (const PendingNotice &notice : manager.schedule().pending())
            ids << notice.identifier;
        ids.sort();
        return ids;
    };
    // One thing that may happen between starting the pool sync and its landing, with the
    // identifiers that should be pending afterwards.
    struct Case {
        const char *name;
        std::function<void(NotificationManager &)> meanwhile;
        QStringList pending;
    };
    const std::vector<Case> cases = {
        {"nothing", [](NotificationManager &) {}, {"task-due-a"}},
        {"a sync of another list", [&](NotificationManager &manager) { manager.syncTaskReminders({dueTask("b")}); }, {"task-due-b"}},
        {"a sign-out", [](NotificationManager &manager) { manager.withdrawTaskReminders(); }, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NotificationManager manager(desktop.client);
        manager.setScheduleDirectory(folder.path());
        manager.now = [&] { return clock; };
        // The cases share one folder, so this clears what the previous case saved there. It runs
        // before the sync starts and so does not overtake it.
        manager.withdrawTaskReminders();
        bool landed = false;
        // Takes parameters rather than captures: the lambda object is gone at the end of this
        // statement, while parameters live on in the coroutine. The two references stay valid
        // because the test waits for landed.
        [](NotificationManager &manager, std::vector<TaskOut> tasks, bool &landed) -> QCoro::Task<> {
            co_await manager.syncTaskRemindersOffThread(std::move(tasks));
            landed = true;
        }(manager, {dueTask("a")}, landed);
        c.meanwhile(manager);
        // The flag is set when the sync finishes, even if its result was dropped, so the check
        // below sees the final state in the overtaken cases too.
        ASSERT_TRUE(QTest::qWaitFor([&] { return landed; }, 10000));
        EXPECT_EQ(pendingIDs(manager), c.pending);
    }
}

TEST(NotificationManager, ANoticeTheDesktopCannotTakeGoesToTheWindow)
{
    // A session bus without a notification service, and no bus at all.
    DBusSession session{false};
    QDBusConnection client = QDBusConnection::connectToBus(QString::fromUtf8(session.address()), QStringLiteral("no-service"));
    QStringList refused;
    {
        NotificationManager manager(client);
        manager.registerCategories();
        manager.onNoticeRefused = [&](const QString &title, const QString &body) { refused << title + ":" + body; };
        manager.postNotice(QStringLiteral("Couldn't sync"), QStringLiteral("Your note is saved on this computer."));
        // With a live bus the refusal comes back as a reply, so it has to be waited for.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !refused.isEmpty(); }, 10000));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("no-service"));
    NotificationManager offline(QDBusConnection(QStringLiteral("not-connected")));
    offline.onNoticeRefused = [&](const QString &title, const QString &body) { refused << title + ":" + body; };
    // With no connection the refusal arrives within the call itself: the list is compared next,
    // with no event loop in between.
    offline.postCaptureProblem(QStringLiteral("Silent."));
    EXPECT_EQ(refused, (QStringList{"Couldn't sync:Your note is saved on this computer.", "Audio problem:Silent."}));
}

TEST(NotificationPermissionModel, AllowedWhileANotificationServiceAnswers)
{
    {
        Desktop desktop;
        NotificationPermissionModel model(desktop.client);
        int changes = 0;
        QObject::connect(&model, &NotificationPermissionModel::changed, [&] { ++changes; });
        EXPECT_EQ(model.status(), NotificationPermissionModel::kNotDetermined);
        // Two presses at once: one check; the second finds the model busy.
        auto first = model.requestAuthorization();
        EXPECT_TRUE(model.busy());
        runTask(model.requestAuthorization());
        // The first request is finished only now; it was left suspended so that the second one met
        // a busy model.
        runTask(std::move(first));
        EXPECT_FALSE(model.busy());
        EXPECT_EQ(model.status(), NotificationPermissionModel::kAuthorized);
        EXPECT_FALSE(model.error());
        // A second check from the other press would have raised this above two.
        EXPECT_EQ(desktop.fake.informationAsked, 2); // the request and its refresh
        const int seen = changes;
        runTask(model.refresh()); // unchanged: nobody is told
        EXPECT_EQ(changes, seen);

        // The settings row: the button until the answer is known, then nothing.
        NotificationPermissionModel rowModel(desktop.client);
        NotificationAccessSettings row(rowModel);
        // isHidden reads the widget's own flag. The row is never shown, so isVisible would be
        // false for all its children.
        EXPECT_FALSE(row.allowButton()->isHidden());
        EXPECT_TRUE(row.errorBox()->isHidden());
        row.allowButton()->click();
        // The status alone is not enough, because the request is followed by a refresh and the
        // model stays busy until that ends.
        ASSERT_TRUE(QTest::qWaitFor([&] { return rowModel.status() == NotificationPermissionModel::kAuthorized && !rowModel.busy(); }, 10000));
        EXPECT_TRUE(row.allowButton()->isHidden());
        EXPECT_TRUE(row.errorBox()->isHidden());
    }
    // No notification service: refused, with the fixed message, until a later check finds one.
    DBusSession session{false};
    QDBusConnection client = QDBusConnection::connectToBus(QString::fromUtf8(session.address()), QStringLiteral("no-notifications"));
    {
        NotificationPermissionModel model(client);
        runTask(model.requestAuthorization());
        EXPECT_EQ(model.status(), NotificationPermissionModel::kDenied);
        EXPECT_EQ(model.error(), NotificationPermissionModel::requestFailedText());
        // The row shows it in the shared feedback box: titled, marked as an error, no retry.
        NotificationAccessSettings row(model);
        // Found by object name. The cast gives null if the child is missing or of another type,
        // which the next line catches.
        auto *box = qobject_cast<AuthenticationFeedback *>(row.findChild<QWidget *>(QStringLiteral("notifications.error")));
        ASSERT_TRUE(box);
        EXPECT_FALSE(box->isHidden());
        EXPECT_EQ(box->title(), QStringLiteral("Notifications"));
        EXPECT_EQ(box->message(), NotificationPermissionModel::requestFailedText());
        EXPECT_TRUE(box->isError());
        EXPECT_TRUE(box->retryButton()->isHidden());
        runTask(model.refresh());
        // A refresh that still finds no service keeps the message instead of clearing it.
        EXPECT_EQ(model.error(), NotificationPermissionModel::requestFailedText());
        EXPECT_FALSE(box->isHidden());
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("no-notifications"));
}

// Calls route directly with an action, a category and the notice's data, so no bus is needed.
TEST(NotificationManager, RoutesTaskActionsAndRelaysPrompts)
{
    NotificationManager manager(QDBusConnection(QStringLiteral("not-connected")));
    QStringList ran;
    manager.onMarkTaskDone = [&](const QString &id) { ran << "done:" + id; };
    manager.onRevealTask = [&](const QString &id) { ran << "reveal:" + id; };
    manager.onOpenTasks = [&] { ran << QStringLiteral("tasks"); };
    manager.onOpenMeeting = [&](const QString &id) { ran << "meeting:" + id; };
    manager.onPostponeTask = [&](const QString &id, std::optional<Date> due) {
        // Writes the due time as whole Unix seconds, or "none" when the hook got no date.
        ran << "postpone:" + id + ":" + (due ? QString::number(due->unixSeconds(), 'f', 0) : QStringLiteral("none"));
    };
    const QVariantMap task{{"taskID", "t1"}};
    struct Case {
        QString action;
        QString category;
        QVariantMap info;
        QStringList expected;
    };
    // Ids must be strings: a taskID of 7 runs nothing. A due date needs a full date and time, so
    // 2026-03-01T09:00:00Z becomes 1772355600, while "tomorrow", 5 and a bare date still postpone,
    // but with no date. A click without a taskID opens the task list; one without a meetingID does
    // nothing.
    const Case cases[] = {
        {"MARK_TASK_DONE", "TASK_DUE", task, {"done:t1", "reveal:t1"}},
        {"MARK_TASK_DONE", "TASK_DUE", {{"taskID", 7}}, {}},
        {"default", "TASK_DUE", task, {"reveal:t1"}},
        {"default", "TASK_DUE", {}, {"tasks"}},
        {"POSTPONE_TASK", "TASK_DUE", {{"taskID", "t1"}, {"dueAt", "2026-03-01T09:00:00Z"}}, {"postpone:t1:1772355600"}},
        {"POSTPONE_TASK", "TASK_DUE", {{"taskID", "t1"}, {"dueAt", "tomorrow"}}, {"postpone:t1:none"}},
        {"POSTPONE_TASK", "TASK_DUE", {{"taskID", "t1"}, {"dueAt", 5}}, {"postpone:t1:none"}},
        {"POSTPONE_TASK", "TASK_DUE", {{"taskID", "t1"}, {"dueAt", "2026-03-01"}}, {"postpone:t1:none"}},
        {"default", "NOTES_READY", {{"meetingID", "m9"}}, {"meeting:m9"}},
        {"default", "NOTES_READY", {}, {}},
        {"com.apple.dismiss", "TASK_DUE", task, {}},
    };
    for (const Case &c : cases) {
        ran.clear();
        manager.route(c.action, c.category, c.info);
        EXPECT_EQ(ran, c.expected) << c.action.toStdString() << " " << c.category.toStdString();
    }

    // The relays answer true while nobody listens.
    EXPECT_TRUE(manager.nudgeCall(QStringLiteral("Zoom")));
    EXPECT_TRUE(manager.nudgeMeetingEnding(0));
    EXPECT_TRUE(manager.nudgeMeetingStarting(QStringLiteral("Weekly"), std::nullopt, std::nullopt, std::nullopt));
    manager.onCallNudge = [&](const std::optional<QString> &name) { ran << "call:" + name.value_or("?"); };
    manager.onMeetingEnding = [&](int seconds) { ran << "ending:" + QString::number(seconds); };
    manager.onRecordNudge = [&](const QString &heading, const QString &context, const std::optional<QString> &, const std::optional<QString> &,
                                const std::optional<QUrl> &) { ran << heading + ":" + context; };
    ran.clear();
    // Once a hook is set the same calls answer false, and the hook has run by the time they
    // return. The meeting's title arrives as the context, under a heading the manager supplies.
    EXPECT_FALSE(manager.nudgeCall(QStringLiteral("Zoom")));
    EXPECT_FALSE(manager.nudgeMeetingEnding(0));
    EXPECT_FALSE(manager.nudgeMeetingStarting(QStringLiteral("Weekly"), std::nullopt, std::nullopt, std::nullopt));
    EXPECT_EQ(ran, (QStringList{"call:Zoom", "ending:0", "Meeting starting soon:Weekly"}));
}

} // namespace
} // namespace ostrel::test
