// The reminder refresh: joined reads, the 30-second quiet period, sleep, scope changes.

#include "Platform/Sleep/SystemSleepMonitor.h"
#include "Ostrel/CalendarBoard/Tasks/TaskReminderRefresh.h"
#include "TaskFixtures.h"
#include "tests/support/DBusSession.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::test;

namespace {

// Holds each fetch until released, so a test sees reads in flight.
class Gate : public QObject {
    Q_OBJECT
public:
    // The flag is set before the signal goes out, because a released fetch reads it through
    // failing() as it resumes. One call releases every fetch waiting at that moment; a fetch that
    // starts to wait later needs another call.
    void open(bool fail = false)
    {
        m_fail = fail;
        Q_EMIT opened();
    }
    bool failing() const { return m_fail; }
Q_SIGNALS:
    void opened();

private:
    bool m_fail = false;
};

// The callbacks of refresh capture this and use the members above it, so refresh stays declared
// last: it is built after them and destroyed before them. For the same reason a bed must not be
// copied or moved.
struct RefreshBed {
    Gate gate;
    // Made once per bed, so requests see an equal scope until a test changes it; an empty one
    // stands for signed out.
    std::optional<TaskReminderRefresh::Scope> scope = TaskReminderRefresh::Scope{QStringLiteral("acct"), 1, Uuid::random()};
    // The clock stands still unless a test moves it.
    Date now = at(2026, 3, 10, 12);
    int fetches = 0;
    std::vector<std::vector<TaskOut>> applied;
    TaskReminderRefresh refresh{[this] { return scope; },
                                [this]() -> QCoro::Task<std::vector<TaskOut>> {
                                    // Counted before the wait, so this is the number of reads
                                    // started, not finished.
                                    ++fetches;
                                    // A lambda's captures live in the lambda object, not in the
                                    // coroutine frame. The local pointer is kept in the frame, so
                                    // the code after the wait does not need this.
                                    Gate *g = &gate;
                                    co_await qCoro(g, &Gate::opened);
                                    if (g->failing())
                                        throw std::runtime_error("offline");
                                    co_return std::vector<TaskOut>{task("a")};
                                },
                                [this](const std::vector<TaskOut> &tasks) { applied.push_back(tasks); },
                                [this] { return now; }};

    // Answers the waiting fetches, then runs the pending events so that their results have arrived
    // when the test looks. With no fetch waiting it changes nothing.
    void complete(bool fail = false)
    {
        gate.open(fail);
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST(TaskReminderRefresh, JoinsAReadOfTheSameScope)
{
    RefreshBed bed;
    const auto first = bed.refresh.refresh(false);
    const auto second = bed.refresh.refresh(true);
    // Two empty results would also compare equal, so the first must hold a value.
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(bed.fetches, 1);
    bed.complete();
    EXPECT_EQ(bed.applied.size(), 1u);
    EXPECT_FALSE(bed.refresh.readInFlight());
}

TEST(TaskReminderRefresh, QuietForThirtySecondsAfterASuccessUnlessForced)
{
    struct Case {
        const char *name;
        double after;
        bool force;
        bool reads;
    };
    const std::vector<Case> cases = {
        {"29 s", 29, false, false},
        {"30 s", 30, false, true},
        {"forced at 1 s", 1, true, true},
        // A clock set back makes the age negative: that success says nothing about now.
        {"clock set back", -3600, false, true},
    };
    // A fresh bed per case gives each exactly one earlier success, at the starting time. At 29 s
    // the second request returns nothing and fetches stays 1; at 30 s it reads and fetches becomes
    // 2.
    for (const Case &c : cases) {
        RefreshBed bed;
        bed.refresh.refresh(false);
        bed.complete();
        ASSERT_TRUE(bed.refresh.lastSuccessAt()) << c.name;
        bed.now = bed.now.addingSeconds(c.after);
        EXPECT_EQ(bed.refresh.refresh(c.force).has_value(), c.reads) << c.name;
        EXPECT_EQ(bed.fetches, c.reads ? 2 : 1) << c.name;
        bed.complete();
    }
}

TEST(TaskReminderRefresh, DropsAReadWhoseScopeMoved)
{
    RefreshBed bed;
    const auto first = bed.refresh.refresh(false);
    // Changing this one field is enough to make the scope differ, so the second request starts its
    // own read instead of joining the first.
    bed.scope->operations = 2;  // a task change was queued meanwhile
    const auto second = bed.refresh.refresh(false);
    EXPECT_NE(first, second);
    EXPECT_EQ(bed.fetches, 2);
    bed.complete();  // both fetches answer; the first one was cancelled
    EXPECT_EQ(bed.applied.size(), 1u);

    // Signing out clears everything; the sign-in that follows reads for the new account.
    bed.scope.reset();
    EXPECT_FALSE(bed.refresh.refresh(false));
    EXPECT_FALSE(bed.refresh.lastSuccessAt());
    bed.scope = TaskReminderRefresh::Scope{QStringLiteral("other"), 1, Uuid::random()};
    // No refresh() call follows: the notice itself starts the read, taking fetches from 2 to 3.
    bed.refresh.authChanged();
    EXPECT_EQ(bed.fetches, 3);
    bed.complete();
    EXPECT_EQ(bed.applied.size(), 2u);
}

TEST(TaskReminderRefresh, SleepsAndReadsOnWake)
{
    RefreshBed bed;
    bed.refresh.refresh(false);
    bed.refresh.setSleeping(true);
    bed.complete();
    EXPECT_TRUE(bed.applied.empty()) << "a read that ends after sleep began is dropped";
    EXPECT_FALSE(bed.refresh.refresh(true)) << "no reads while asleep";

    bed.refresh.setSleeping(false);
    EXPECT_TRUE(bed.refresh.readInFlight()) << "waking forces a read";
    bed.complete();
    EXPECT_EQ(bed.applied.size(), 1u);
}

TEST(TaskReminderRefresh, AFailedReadRecordsNoSuccess)
{
    RefreshBed bed;
    bed.refresh.refresh(false);
    bed.complete(true);
    EXPECT_TRUE(bed.applied.empty());
    EXPECT_FALSE(bed.refresh.lastSuccessAt());
    // The clock has not moved, so a failure counted as a success would make this request return
    // nothing.
    EXPECT_TRUE(bed.refresh.refresh(false)) << "the next unforced request reads at once";
    bed.complete();
}

TEST(TaskReminderRefresh, AWakeFromLogindForcesOneRead)
{
    DBusSession session(false);
    QDBusConnection login1 = QDBusConnection::connectToBus(QString::fromUtf8(session.address()), QStringLiteral("fake-login1"));
    ASSERT_TRUE(login1.registerService(QStringLiteral("org.freedesktop.login1")));
    QDBusConnection ours = QDBusConnection::connectToBus(QString::fromUtf8(session.address()), QStringLiteral("tasks-app"));
    app::SystemSleepMonitor monitor(ours);
    ASSERT_TRUE(monitor.isConnected());
    NotificationCenter center;

    // Declared after the monitor and the center, so the bed is destroyed before the objects it
    // observes.
    RefreshBed bed;
    bed.refresh.startObserving(&monitor, center);
    bed.refresh.refresh(false);
    bed.complete();
    ASSERT_EQ(bed.fetches, 1);

    // logind sends true before sleep and false after waking. A failed assertion in here leaves
    // only the lambda, not the test.
    auto prepare = [&](bool sleeping) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                         QStringLiteral("org.freedesktop.login1.Manager"),
                                                         QStringLiteral("PrepareForSleep"));
        signal << sleeping;
        ASSERT_TRUE(login1.send(signal));
    };
    prepare(true);
    // Bus signals arrive asynchronously, so the sleep must be seen before the wake is sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.refresh.sleeping(); }, 5000));
    prepare(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.fetches == 2; }, 5000)) << "the last success is recent, yet waking reads";
    bed.complete();
    EXPECT_EQ(bed.applied.size(), 2u);
    // QtDBus keeps a named connection open until it is disconnected by name, even after its
    // QDBusConnection objects are gone.
    QDBusConnection::disconnectFromBus(QStringLiteral("tasks-app"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-login1"));
}

#include "TaskReminderRefreshTest.moc"
