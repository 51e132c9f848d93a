// A task reminder from end to end: the desktop's notification service (a stand-in on the
// session bus) shows the reminder of a task due in the coming minute, the person presses its
// "Mark done" button, and the service has the task done.

#include "Ostrel/App/MainWindow.h"
#include "Ostrel/App/OstrelApp.h"
#include "Ostrel/Notifications/NotificationManager.h"
#include "OstrelKit/Sync/OpHub.h"
#include "OstrelKit/Tasks/ReminderSchedule.h"

#include "tests/e2e/notes/ProgramLife.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVirtualObject>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <iostream>

namespace ostrel::test {
namespace {

const char *const kNotifications = "org.freedesktop.Notifications";
const char *const kNotificationsPath = "/org/freedesktop/Notifications";

// The desktop's notification service: keeps what it was asked to show.
class NotificationDesk : public QDBusVirtualObject {
public:
    struct Shown {
        uint id;
        QString summary;
        QStringList actions;
    };
    // Entries are only added, so a closed or replaced notification stays in the list. A pointer
    // into it holds only until the next entry arrives, so take what you need from it before the
    // event loop runs again.
    std::vector<Shown> shown;

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QList<QVariant> args = message.arguments();
        // Notify has eight arguments in the notification standard; those used here are the
        // replaced id at 1, the summary at 3 and the actions at 5. A call of another shape falls
        // through and is not recorded.
        if (message.member() == QLatin1String("Notify") && args.size() == 8) {
            // A nonzero replaced id is kept as the answer, and zero asks for a new one. Two new
            // notifications get 1 and 2; a replacement of 1 is then recorded as a further entry
            // with id 1, and the counter stays at 2.
            const uint id = args[1].toUInt() ? args[1].toUInt() : ++m_next;
            // The actions alternate between a key and its label, such as the key MARK_TASK_DONE
            // followed by the button's text. The tests look for the key, which does not depend on
            // the wording.
            shown.push_back({id, args[3].toString(), args[5].toStringList()});
            connection.send(message.createReply(QVariant::fromValue(id)));
            return true;
        }
        if (message.member() == QLatin1String("GetServerInformation")) {
            connection.send(message.createReply({QStringLiteral("desk"), QStringLiteral("test"), QStringLiteral("1"), QStringLiteral("1.2")}));
            return true;
        }
        if (message.member() == QLatin1String("GetCapabilities")) {
            // A client may leave buttons out when the service does not announce "actions", and the
            // tests depend on those buttons.
            connection.send(message.createReply(QStringList{QStringLiteral("actions"), QStringLiteral("body")}));
            return true;
        }
        if (message.member() == QLatin1String("CloseNotification")) {
            connection.send(message.createReply());
            return true;
        }
        // False tells Qt that the call was not handled, so the caller gets an error reply and is
        // not left waiting.
        return false;
    }

private:
    // Raised before use, so the first id is 1. Zero is never handed out, as it means "replaces
    // nothing" in a Notify call.
    uint m_next = 0;
};

TEST(ReminderLife, Run)
{
    if (lifeValue("OSTREL_REMINDER_LIFE").isEmpty())
        GTEST_SKIP() << "started by ReminderEndToEnd only";
    // A named connection of its own, apart from the program's session connection, so the calls
    // cross the bus as they would between two processes. They are handled when the event loop
    // runs, which the waits below take care of.
    QDBusConnection desk = QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("reminder-desk"));
    ASSERT_TRUE(desk.isConnected());
    NotificationDesk service;
    // The object comes before the name, so whoever sees the name on the bus finds something to
    // answer. Both come before the program starts, so its first notification already has a
    // receiver.
    ASSERT_TRUE(desk.registerVirtualObject(QString::fromLatin1(kNotificationsPath), &service));
    ASSERT_TRUE(desk.registerService(QString::fromLatin1(kNotifications)));

    ProgramLife life;
    ASSERT_NO_FATAL_FAILURE(life.start(lifeValue("OSTREL_REMINDER_EMAIL"), lifeValue("OSTREL_REMINDER_PASSWORD"), QSize(1300, 800), false));
    const QString title = lifeValue("OSTREL_REMINDER_TITLE");
    const NotificationDesk::Shown *reminder = nullptr;
    // The parent made the task due at most about 80 seconds after creating it, and the wait allows
    // 150. Title and action must both match, so another notification is not taken for the
    // reminder.
    ASSERT_TRUE(waitUntil([&] {
        for (const auto &s : service.shown)
            if (s.summary.contains(title) && s.actions.contains(QStringLiteral("MARK_TASK_DONE")))
                reminder = &s;
        return reminder != nullptr;
    }, 150000)) << "the reminder of the task due now was never shown";
    // The person presses "Mark done" on it: the desktop says so on the bus.
    QDBusMessage pressed = QDBusMessage::createSignal(QString::fromLatin1(kNotificationsPath), QString::fromLatin1(kNotifications),
                                                      QStringLiteral("ActionInvoked"));
    // The signal carries the id first, as an unsigned number, and then the action's key. The id
    // tells the program which of its notifications was pressed.
    pressed << reminder->id << QStringLiteral("MARK_TASK_DONE");
    // Read before the signal is sent, so that the change it causes cannot be missed.
    const auto revision = OpHub::shared().mutationRevision();
    ASSERT_TRUE(desk.send(pressed));
    // The completion goes through the outbox: it is queued, then sent.
    ASSERT_TRUE(waitUntil([&] { return OpHub::shared().mutationRevision() != revision; }, 30000)) << "Mark done changed nothing";
    // An empty outbox means something only after the revision has moved. Checked alone, it would
    // hold at once, before the press had been handled.
    ASSERT_TRUE(waitUntil([] { return OpHub::shared().allPending().empty(); }, 60000));
    // The program quits while the desk still answers, so a last call to it is not left without a
    // receiver. Only then are the name and the object withdrawn.
    life.quit();
    desk.unregisterService(QString::fromLatin1(kNotifications));
    desk.unregisterObject(QString::fromLatin1(kNotificationsPath));
    QDBusConnection::disconnectFromBus(QStringLiteral("reminder-desk"));
}

// Snoozed, quit, started again: the snooze is still pending from the table on disk and, once
// its ten minutes are up, shows the reminder again.
TEST(SnoozeLife, Run)
{
    const QString step = lifeValue("OSTREL_SNOOZE_LIFE");
    if (step.isEmpty())
        GTEST_SKIP() << "started by ReminderEndToEnd only";
    QDBusConnection desk = QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("snooze-desk"));
    ASSERT_TRUE(desk.isConnected());
    NotificationDesk service;
    ASSERT_TRUE(desk.registerVirtualObject(QString::fromLatin1(kNotificationsPath), &service));
    ASSERT_TRUE(desk.registerService(QString::fromLatin1(kNotifications)));
    const QString title = lifeValue("OSTREL_REMINDER_TITLE");
    // The schedule knows a snooze by this prefix followed by the task's id, so the id the parent
    // passes must be the one the service gave.
    const QString snooze = QString::fromLatin1(kTaskSnoozePrefix) + lifeValue("OSTREL_SNOOZE_TASK");
    NotificationManager &notices = NotificationManager::shared();
    // Gives the time the snooze will fire, or nothing when none is pending. Every look reads the
    // schedule anew.
    const auto pendingSnooze = [&]() -> std::optional<Date> {
        for (const PendingNotice &n : notices.schedule().pending())
            if (n.identifier == snooze)
                return n.fireAt;
        return std::nullopt;
    };
    // The list starts empty in each life, so null means that this run of the program has not shown
    // the reminder, whatever an earlier run showed.
    const auto shownReminder = [&]() -> const NotificationDesk::Shown * {
        for (const auto &s : service.shown)
            if (s.summary.contains(title) && s.actions.contains(QStringLiteral("SNOOZE_TASK")))
                return &s;
        return nullptr;
    };
    if (step == QLatin1String("again")) {
        // Ten minutes and a little later by the schedule's clock.
        notices.now = [] { return Date::now().addingSeconds(kTaskSnoozeSeconds + 30); };
    }

    ProgramLife life;
    ASSERT_NO_FATAL_FAILURE(life.start(lifeValue("OSTREL_REMINDER_EMAIL"), lifeValue("OSTREL_REMINDER_PASSWORD"), QSize(1300, 800), false));
    if (step == QLatin1String("snooze")) {
        ASSERT_TRUE(waitUntil([&] { return shownReminder() != nullptr; }, 150000)) << "the reminder was never shown";
        QDBusMessage pressed = QDBusMessage::createSignal(QString::fromLatin1(kNotificationsPath), QString::fromLatin1(kNotifications),
                                                          QStringLiteral("ActionInvoked"));
        pressed << shownReminder()->id << QStringLiteral("SNOOZE_TASK");
        ASSERT_TRUE(desk.send(pressed));
        // The signal is handled some time after it was sent. Quitting before the snooze is pending
        // would leave nothing for the next life to find.
        ASSERT_TRUE(waitUntil([&] { return pendingSnooze().has_value(); }, 20000)) << "the snooze was not scheduled";
        // The parent looks for this exact label in the output and hands the number to the restart
        // life, so label and format must change in both places together.
        std::cout << "snooze-at: " << qint64(pendingSnooze()->unixSeconds()) << std::endl;
    } else if (step == QLatin1String("restart")) {
        // Read back from the table: the same snooze, not yet due, and nothing shown for it yet.
        ASSERT_TRUE(waitUntil([&] { return pendingSnooze().has_value(); }, 20000)) << "the snooze was lost in the restart";
        // Both sides are whole seconds since 1970, so a fraction lost in storing or printing makes
        // no difference. An equal time shows that the restart did not begin the ten minutes
        // afresh.
        EXPECT_EQ(qint64(pendingSnooze()->unixSeconds()), lifeValue("OSTREL_SNOOZE_AT").toLongLong());
        // That nothing appears can be checked only after giving it time to appear: a reminder
        // shown too early would reach the desk within this pause.
        QTest::qWait(1500);
        EXPECT_EQ(shownReminder(), nullptr);
    } else {
        ASSERT_TRUE(waitUntil([&] { return shownReminder() != nullptr; }, 90000)) << "the snoozed reminder never came back";
        // Once shown, the snooze must be gone from the schedule, or it would fire again.
        EXPECT_FALSE(pendingSnooze().has_value());
    }
    life.quit();
    desk.unregisterService(QString::fromLatin1(kNotifications));
    desk.unregisterObject(QString::fromLatin1(kNotificationsPath));
    QDBusConnection::disconnectFromBus(QStringLiteral("snooze-desk"));
}

// ---- the parent ----

TEST(ReminderEndToEnd, MarkDoneOnTheReminderMarksTheTaskOnTheService)
{
    TempFolder home{false};
    makeLifeHome(home);
    StandInService service(home.file(QStringLiteral("service")));
    ASSERT_TRUE(service.isRunning());
    const StandInAccount account = StandInAccount::signUp(service, QStringLiteral("remind@example.com"), QStringLiteral("remind password 1"));
    ASSERT_FALSE(account.accessToken.isEmpty());
    const QString base = service.baseUrl().toString();
    const QJsonObject list = callService("POST", QUrl(base + QStringLiteral("/api/task-lists")), account.accessToken, {{"name", "Errands"}}).toObject();
    // Checked here because the task needs the list's id; otherwise a refused list would come to
    // light only as a puzzling failure of the task.
    ASSERT_TRUE(list.contains(QStringLiteral("id"))) << QJsonDocument(list).toJson().constData();
    // Due at the start of the next minute but one: reminders fire on whole minutes.
    QDateTime due = QDateTime::currentDateTimeUtc().addSecs(60);
    // Drops the seconds. At 12:00:10 the time a minute on is 12:01:10, which becomes 12:01:00, 50
    // seconds away. At 12:00:50 it is also 12:01:00, only 10 seconds away, so the next lines move
    // it to 12:02:00. The program thus has at least 20 seconds to start and sign in.
    due.setTime(QTime(due.time().hour(), due.time().minute()));
    if (QDateTime::currentDateTimeUtc().secsTo(due) < 20)
        due = due.addSecs(60);
    const QJsonObject task = callService("POST", QUrl(base + QStringLiteral("/api/tasks")), account.accessToken,
                                         {{"title", "Pick up the parcel"}, {"list_id", list.value(QStringLiteral("id"))},
                                          {"due_at", due.toString(Qt::ISODate)}})
                                 .toObject();
    // Goes through a variant so that a numeric id becomes text as well; reading a JSON number
    // directly as a string would give an empty one.
    const QString id = task.value(QStringLiteral("id")).toVariant().toString();
    ASSERT_FALSE(id.isEmpty()) << QJsonDocument(task).toJson().constData();

    QProcessEnvironment env = lifeEnvironment(home, base);
    env.insert(QStringLiteral("OSTREL_REMINDER_LIFE"), QStringLiteral("1"));
    env.insert(QStringLiteral("OSTREL_REMINDER_EMAIL"), account.email);
    env.insert(QStringLiteral("OSTREL_REMINDER_PASSWORD"), account.password);
    env.insert(QStringLiteral("OSTREL_REMINDER_TITLE"), QStringLiteral("Pick up the parcel"));
    runLife(env, QStringLiteral("ReminderLife.Run"), QStringLiteral("reminder"));
    // Stays empty if the task is no longer listed. The "done" value then reads as false, and the
    // test fails as it should.
    QJsonObject after;
    for (const QJsonValue &v : callService("GET", QUrl(base + QStringLiteral("/api/tasks")), account.accessToken).toArray())
        if (v.toObject().value(QStringLiteral("id")).toVariant().toString() == id)
            after = v.toObject();
    EXPECT_TRUE(after.value(QStringLiteral("done")).toBool()) << QJsonDocument(after).toJson().constData();
}

// The first life snoozes, the second finds the snooze unchanged, and the third makes it fire. The
// second must not move the clock, because the third needs the snooze still pending.
TEST(ReminderEndToEnd, ASnoozeSurvivesARestartAndShowsTheReminderAgainWhenItsTimeComes)
{
    TempFolder home{false};
    makeLifeHome(home);
    StandInService service(home.file(QStringLiteral("service")));
    ASSERT_TRUE(service.isRunning());
    const StandInAccount account = StandInAccount::signUp(service, QStringLiteral("snooze@example.com"), QStringLiteral("snooze password 1"));
    ASSERT_FALSE(account.accessToken.isEmpty());
    const QString base = service.baseUrl().toString();
    const QJsonObject list = callService("POST", QUrl(base + QStringLiteral("/api/task-lists")), account.accessToken, {{"name", "Errands"}}).toObject();
    QDateTime due = QDateTime::currentDateTimeUtc().addSecs(60);
    due.setTime(QTime(due.time().hour(), due.time().minute()));
    if (QDateTime::currentDateTimeUtc().secsTo(due) < 20)
        due = due.addSecs(60);
    const QJsonObject task = callService("POST", QUrl(base + QStringLiteral("/api/tasks")), account.accessToken,
                                         {{"title", "Water the plants"}, {"list_id", list.value(QStringLiteral("id"))},
                                          {"due_at", due.toString(Qt::ISODate)}})
                                 .toObject();
    const QString id = task.value(QStringLiteral("id")).toVariant().toString();
    ASSERT_FALSE(id.isEmpty()) << QJsonDocument(task).toJson().constData();
    // What all three lives share. Only the step differs; the restart life alone is also given the
    // time it should find.
    const auto environment = [&](const QString &step) {
        QProcessEnvironment env = lifeEnvironment(home, base);
        env.insert(QStringLiteral("OSTREL_SNOOZE_LIFE"), step);
        env.insert(QStringLiteral("OSTREL_SNOOZE_TASK"), id);
        env.insert(QStringLiteral("OSTREL_REMINDER_EMAIL"), account.email);
        env.insert(QStringLiteral("OSTREL_REMINDER_PASSWORD"), account.password);
        env.insert(QStringLiteral("OSTREL_REMINDER_TITLE"), QStringLiteral("Water the plants"));
        return env;
    };
    const QString out = runLife(environment(QStringLiteral("snooze")), QStringLiteral("SnoozeLife.Run"), QStringLiteral("snooze"));
    const qsizetype at = out.indexOf(QStringLiteral("snooze-at: "));
    ASSERT_GE(at, 0) << out.toStdString();
    QProcessEnvironment restart = environment(QStringLiteral("restart"));
    // The label is 11 characters long, so the text after it up to the line's end is the number:
    // "snooze-at: 1700000600" gives "1700000600". The tests' own output that follows on later
    // lines is cut off.
    restart.insert(QStringLiteral("OSTREL_SNOOZE_AT"), out.mid(at + 11).section(QLatin1Char('\n'), 0, 0).trimmed());
    runLife(restart, QStringLiteral("SnoozeLife.Run"), QStringLiteral("restart"));
    runLife(environment(QStringLiteral("again")), QStringLiteral("SnoozeLife.Run"), QStringLiteral("again"));
}

} // namespace
} // namespace ostrel::test
