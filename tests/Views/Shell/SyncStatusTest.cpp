/*
 * Checks how pending changes, the connection and the calendars become one sync status, and how the
 * rail item, its popover, tooltips and rail artwork show it. Pending inputs are summed up first,
 * then joined with the connection and calendar states into a presentation, which the rail button
 * and the popover draw. The rail item tests feed it through callbacks with a hand-moved clock and
 * a scripted health check, so five minutes pass without waiting, while the answers themselves
 * arrive through the event loop. The popover is reached through a static accessor and the
 * appearance through a shared monitor, so tests close the one and reset the other where a later
 * step depends on it.
 */
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Shell/RailChrome.h"
#include "Ostrel/Shell/SyncStatusViews.h"
#include "Ostrel/Shell/UpcomingMeetingStatus.h"
#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/UserDefaults.h"

#include "tests/support/EventLoopWait.h"
#include "tests/support/TempFolder.h"
#include "tests/Views/Design/AppearanceRestore.h"

#include <QtGui/QAccessible>
#include <QtGui/QCursor>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include <QtCore/QFileInfo>
#include <QtCore/QPromise>
#include <QtCore/QElapsedTimer>
#include <QCoro/QCoroFuture>

#include <functional>
#include <string_view>
#include <thread>
#include <vector>

namespace ostrel::test {

namespace {
using Conn = app::BackendConnectionMonitor::State;
using P = SyncStatusPresentation::State;
using Pending = SyncPendingSummary::State;

// Returns a set, so a name listed twice counts once, as the document sets under test do.
QSet<QString> ids(std::initializer_list<const char *> names)
{
    QSet<QString> out;
    for (const char *n : names)
        out.insert(QString::fromLatin1(n));
    return out;
}

// A monitor whose health check answers with `status`, or fails to connect when it is 0.
std::unique_ptr<app::BackendConnectionMonitor> monitorAnswering(int &status)
{
    // The status is captured by reference and read at each check, so a test changes the next
    // answer by assigning to its variable. That variable has to outlive the monitor.
    return std::make_unique<app::BackendConnectionMonitor>([&status](TransferRequest) -> QCoro::Task<TransferReply> {
        // Inside a coroutine the exception is kept in the task and comes out where the monitor
        // awaits it, much as a real failed connection would.
        if (status == 0)
            throw TransferError(TransferError::Kind::ConnectionFailed, QNetworkReply::ConnectionRefusedError, QStringLiteral("refused"));
        TransferReply reply;
        reply.status = status;
        co_return reply;
    });
}
} // namespace

TEST(SyncPendingSummary, CountsEachDocumentOnceAndTellsTheState)
{
    SyncPendingInputs idle;
    EXPECT_EQ(SyncPendingSummary::from(idle), SyncPendingSummary{});

    // A note with a queued operation and an unsaved body counts once; the meeting's two
    // documents count as one meeting; preparations join the other changes.
    SyncPendingInputs in;
    // Queued and unsaved ids overlap on purpose. Notes {n1, n2} joined with {n1} give 2, and tasks
    // {t1} joined with {t2} also give 2, so a plain sum would be wrong for notes (3) and right for
    // tasks.
    in.opNotes = ids({"n1", "n2"});
    in.opTasks = ids({"t1"});
    in.opPreparations = ids({"p1"});
    in.calendarEvents = ids({"e1"});
    in.lists = {7, 8};
    in.reorders = 2;
    in.unsaved = [](server::SaveKind kind) {
        switch (kind) {
        case server::SaveKind::note:
            return ids({"n1"});
        // Both kinds report the same meeting id, which has to come out as one meeting and not two.
        case server::SaveKind::meetingNotes:
        case server::SaveKind::meetingPersonalNotes:
            return ids({"m1"});
        case server::SaveKind::taskDetail:
            return ids({"t2"});
        case server::SaveKind::preparation:
            return ids({"p1", "p2"});
        }
        return QSet<QString>();
    };
    in.uploads = 3;
    SyncPendingSummary s = SyncPendingSummary::from(in);
    EXPECT_EQ(s.notes, 2);
    EXPECT_EQ(s.meetingNotes, 1);
    EXPECT_EQ(s.tasks, 2);
    EXPECT_EQ(s.taskLists, 2);
    EXPECT_EQ(s.uploads, 3);
    // Two reorders, one calendar event and the preparations {p1} joined with {p1, p2}: 2 + 1 + 2 =
    // 5.
    EXPECT_EQ(s.otherChanges, 2 + 1 + 2);
    EXPECT_EQ(s.state, Pending::waiting);

    // Any activity makes it syncing, with or without anything counted.
    SyncPendingInputs live;
    // A live operation in flight has no document to count, so the total stays 0 while the state
    // already says syncing.
    live.liveInFlight = 1;
    s = SyncPendingSummary::from(live);
    EXPECT_EQ(s.total(), 0);
    EXPECT_EQ(s.state, Pending::syncing);
    // The counts from before are still there. Activity outranks them, so the state moves from
    // waiting to syncing.
    in.uploading = true;
    EXPECT_EQ(SyncPendingSummary::from(in).state, Pending::syncing);

    // The first number is the notes and the fifth the uploads. Zero counts produce no row, and the
    // wording follows the number: one "change", two "uploads".
    const auto rows = SyncStatusTexts::pendingRows(SyncPendingSummary{1, 0, 0, 0, 2, 0, Pending::waiting});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text, QStringLiteral("1 note change"));
    EXPECT_EQ(rows[1].text, QStringLiteral("2 image uploads"));
    EXPECT_EQ(SyncStatusTexts::accessibilityValue(0), QStringLiteral("No changes waiting to sync."));
    EXPECT_EQ(SyncStatusTexts::accessibilityValue(1), QStringLiteral("1 change waiting to sync"));
    EXPECT_EQ(SyncStatusTexts::accessibilityValue(4), QStringLiteral("4 changes waiting to sync"));
}

TEST(SyncRailAttention, DueAfterFiveMinutesAndKeptAcrossRestarts)
{
    TempFolder folder;
    // The defaults outlive the attention objects made in the blocks below. Each new object on the
    // same defaults plays a restart of the program, with nothing in memory but the record still
    // stored.
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    const Date ten = Date::fromUnixSeconds(1'800'000'000);
    const std::optional<QString> a = QStringLiteral("account-a");
    const std::optional<QString> b = QStringLiteral("account-b");
    {
        SyncRailAttention attention(defaults);
        attention.update({true, a}, ten);
        // The limit is inclusive: 299 seconds is too early and 300 is due.
        EXPECT_FALSE(attention.shouldDrawAttention(a, ten.addingSeconds(299)));
        EXPECT_TRUE(attention.shouldDrawAttention(a, ten.addingSeconds(300)));
        // At 900 seconds the work is long overdue, yet the start belongs to account-a, so neither
        // another account nor a missing one is told about it.
        EXPECT_FALSE(attention.shouldDrawAttention(b, ten.addingSeconds(900)));
        EXPECT_FALSE(attention.shouldDrawAttention(std::nullopt, ten.addingSeconds(900)));
        // Still pending later: the start stays.
        attention.update({true, a}, ten.addingSeconds(120));
        // Repeated updates while work is pending must not restart the clock, or regular refreshes
        // would put off the notice for ever.
        EXPECT_EQ(attention.pendingSince(), ten);
    }
    {
        // A restart with the work still pending resumes from the stored start: due at once.
        SyncRailAttention attention(defaults);
        attention.update({true, a}, ten.addingSeconds(360));
        EXPECT_EQ(attention.pendingSince(), ten);
        // The clock runs from the stored start, so 360 seconds have passed. Had the restart begun
        // anew, this would be 0 seconds and not due.
        EXPECT_TRUE(attention.shouldDrawAttention(a, ten.addingSeconds(360)));
        // Another account starts afresh and overwrites the record.
        attention.update({true, b}, ten.addingSeconds(400));
        // Work waiting for account-b is timed from its own first update at 400, so at 500 it has
        // waited 100 seconds and is not due.
        EXPECT_EQ(attention.pendingSince(), ten.addingSeconds(400));
        EXPECT_FALSE(attention.shouldDrawAttention(b, ten.addingSeconds(500)));
        // Nothing pending: forgotten, and the record is gone.
        attention.update({false, b}, ten.addingSeconds(600));
        EXPECT_FALSE(attention.pendingSince());
        // The record goes as well as the value in memory. If it stayed, the next start would time
        // new work from the old moment.
        EXPECT_FALSE(defaults.value(QString::fromLatin1(SyncRailAttention::kDefaultsKey)));
    }
    {
        // A stored start in the future, or of the wrong shape, starts now.
        defaults.set(QString::fromLatin1(SyncRailAttention::kDefaultsKey),
                     DefaultsMap{{QStringLiteral("scope"), *a}, {QStringLiteral("since"), ten.addingSeconds(5000)}});
        // A start 5000 seconds ahead, as a clock set back could leave behind, would hold the
        // notice off until 5300 seconds from now. The object replaces it with the current time.
        SyncRailAttention attention(defaults);
        attention.update({true, a}, ten);
        EXPECT_EQ(attention.pendingSince(), ten);
        defaults.set(QString::fromLatin1(SyncRailAttention::kDefaultsKey),
                     DefaultsMap{{QStringLiteral("scope"), *a}, {QStringLiteral("since"), QStringLiteral("yesterday")}});
        // Here "since" is a text and not a date, so the record cannot be read as a start and the
        // update's own time is used.
        SyncRailAttention again(defaults);
        again.update({true, a}, ten.addingSeconds(10));
        EXPECT_EQ(again.pendingSince(), ten.addingSeconds(10));
        // Signed out: never due and nothing kept.
        again.update({true, std::nullopt}, ten.addingSeconds(1000));
        // The scope passed here equals the one of the last update, both being empty, and the
        // answer is still no: without an account nothing is timed.
        EXPECT_FALSE(again.shouldDrawAttention(std::nullopt, ten.addingSeconds(1000)));
        EXPECT_FALSE(defaults.value(QString::fromLatin1(SyncRailAttention::kDefaultsKey)));
    }
}

// The start is kept on the change that queues work, a quick add's Return among them: the file
// waits for the disk on another thread, and still holds the start (then nothing) once written.
TEST(SyncRailAttention, KeepsTheStartWithoutTheCallerWaitingForTheDisk)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("defaults.json"));
    const QString key = QString::fromLatin1(SyncRailAttention::kDefaultsKey);
    UserDefaults defaults(path);
    std::vector<std::thread::id> writers;
    // The hook sees each step of an atomic file write. It notes the thread of writes whose
    // temporary file belongs to this defaults file and returns false, which lets the write go
    // ahead.
    AtomicFileFaults::set([&](const char *step, const QString &temp) {
        if (std::string_view(step) == "write" && QFileInfo(temp).fileName().startsWith(QStringLiteral(".defaults.json")))
            writers.push_back(std::this_thread::get_id());
        return false;
    });
    const Date ten = Date::fromUnixSeconds(1'800'000'000);
    const std::optional<QString> a = QStringLiteral("account-a");
    SyncRailAttention attention(defaults);
    attention.update({true, a}, ten);
    // The write runs on another thread, so the file and the writers list can be read once this
    // wait has returned, not before.
    defaults.waitForWrites();
    // A second object on the same path reads what is on disk. Asking the first one would show just
    // its memory.
    EXPECT_TRUE(UserDefaults(path).dictionary(key)) << "the start is on disk";
    attention.update({false, a}, ten.addingSeconds(5));
    defaults.waitForWrites();
    // The hook is global and refers to a local vector, so it has to be removed before the test
    // ends.
    AtomicFileFaults::clear();
    EXPECT_FALSE(UserDefaults(path).value(key));
    // One write stores the start and one removes it. Without this check an empty list would let
    // the loop below pass with nothing compared.
    ASSERT_GE(writers.size(), 2u);
    for (const std::thread::id id : writers)
        EXPECT_NE(id, std::this_thread::get_id()) << "written on the caller's thread";
}

TEST(SyncStatusPresentation, TheConnectionThenTheCalendarThenThePendingStateDecide)
{
    // The second member says whether the calendar needs attention. It is set just for the third
    // status, whose kind is otherwise ok.
    const CalendarSyncStatus failed{CalendarSyncStatus::Kind::failed, false};
    const CalendarSyncStatus offline{CalendarSyncStatus::Kind::offline, false};
    const CalendarSyncStatus attention{CalendarSyncStatus::Kind::ok, true};
    struct Row {
        Pending pending;
        Conn connection;
        std::optional<CalendarSyncStatus> calendar;
        P expected;
    };
    // The rows spell out the precedence. An unreachable or failed connection wins over the
    // calendar and the pending work. Next comes a failed calendar. An offline calendar counts as
    // unreachable while the connection is unknown, but as a mere warning once the service is known
    // to answer. A calendar needing attention outranks syncing. After that the pending state
    // shows, and with nothing pending an unknown connection reads as checking, not as synced.
    const Row rows[] = {
        {Pending::synced, Conn::unknown, std::nullopt, P::checking},
        {Pending::synced, Conn::available, std::nullopt, P::synced},
        {Pending::waiting, Conn::unreachable, failed, P::unreachable},
        {Pending::synced, Conn::failed, failed, P::failed},
        {Pending::synced, Conn::available, failed, P::calendarFailure},
        {Pending::synced, Conn::unknown, offline, P::unreachable},
        {Pending::synced, Conn::available, offline, P::calendarWarning},
        {Pending::syncing, Conn::available, attention, P::calendarWarning},
        {Pending::syncing, Conn::available, std::nullopt, P::syncing},
        {Pending::waiting, Conn::unknown, std::nullopt, P::waiting},
    };
    for (const Row &row : rows) {
        const SyncStatusPresentation p(row.pending, row.connection, row.calendar);
        // The two numbers printed on failure are the pending state and the connection, which point
        // to the row.
        EXPECT_EQ(p.state, row.expected) << int(row.pending) << " " << int(row.connection);
    }
    // Built straight from a state here, so titles, symbols and tints are checked apart from the
    // precedence rules.
    EXPECT_EQ(SyncStatusPresentation(P::checking).title(), QStringLiteral("Checking connection…"));
    EXPECT_EQ(SyncStatusPresentation(P::unreachable).symbol(), QStringLiteral("icloud.slash"));
    EXPECT_EQ(SyncStatusPresentation(P::failed).tint(), SyncStatusPresentation::Tint::error);
    EXPECT_EQ(SyncStatusPresentation(P::waiting).tint(), SyncStatusPresentation::Tint::warning);
    EXPECT_EQ(SyncStatusPresentation(P::synced).tint(), SyncStatusPresentation::Tint::neutral);
}

namespace {
// Holds a rail item in a shown window with its sources under the test's control. Member order
// matters: defaults needs the folder, attention needs the defaults, and the monitor refers to
// status. The window is declared after all of them, so it is destroyed before them and takes its
// child item along while the monitor and attention the item points to still exist.
struct SyncItemFixture {
    TempFolder folder;
    UserDefaults defaults{folder.file(QStringLiteral("defaults.json"))};
    SyncRailAttention attention{defaults};
    // What the health check answers next. 200 makes the service available, 503 a failed check, and
    // 0 a refused connection.
    int status = 200;
    std::unique_ptr<app::BackendConnectionMonitor> monitor = monitorAnswering(status);
    SyncPendingSummary summary;
    // The item's clock. It stands still until a test moves it, so waiting times are exact to the
    // second.
    Date now = Date::fromUnixSeconds(1'800'000'000);
    int checks = 0;
    int retries = 0;
    // One entry for each request to open the connections, telling whether the popover was still
    // open at that moment.
    std::vector<bool> popoverOpenWhenConnecting;
    QWidget window;
    SyncStatusRailItem *item = nullptr;

    explicit SyncItemFixture(bool demo = false)
    {
        // The callbacks capture this and run long after the constructor, so the fixture has to
        // stay at one address for the item's lifetime.
        SyncStatusRailItem::Sources s;
        s.summary = [this] { return summary; };
        s.scope = [] { return std::optional<QString>(QStringLiteral("account-a")); };
        s.connection = monitor.get();
        s.attention = &attention;
        s.now = [this] { return now; };
        s.demo = demo;
        // Counts the item's own checks. A test that calls monitor->check() directly does not raise
        // this number.
        s.checkConnection = [this] {
            ++checks;
            monitor->check(QStringLiteral("https://service.test"));
        };
        s.retry = [this] { ++retries; };
        s.openConnections = [this] { popoverOpenWhenConnecting.push_back(SyncStatusRailItem::popover() != nullptr); };
        item = new SyncStatusRailItem(s, &window);
        window.resize(400, 200);
        window.show();
        // GoogleTest's ASSERT macros return from the function on failure and cannot be used in a
        // constructor, hence EXPECT.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Runs the event loop briefly so that a check's answer can arrive, then refreshes the item by
    // hand instead of waiting for its next tick. The wait comes first, so the refresh sees the new
    // connection state.
    void settle()
    {
        QTest::qWait(1);
        item->refresh();
    }
};
} // namespace

TEST(SyncStatusRailItem, ShowsOnlyForTroubleOrChangesWaitingFiveMinutes)
{
    SyncItemFixture f;
    f.settle();
    EXPECT_EQ(f.monitor->state(), Conn::available);
    // With the service reachable and nothing waiting the item has nothing to tell and stays
    // hidden.
    EXPECT_FALSE(f.item->isVisible());

    f.summary.tasks = 2;
    f.summary.state = Pending::waiting;
    // This refresh sets the start of the waiting time. It has to come before the clock moves,
    // otherwise the work would count as new at the later moment.
    f.settle();
    f.now = f.now.addingSeconds(299);
    f.settle();
    EXPECT_FALSE(f.item->isVisible());
    // 299 + 1 = 300 seconds, the first moment at which the waiting changes are due.
    f.now = f.now.addingSeconds(1);
    f.settle();
    ASSERT_TRUE(f.item->isVisible());
    EXPECT_EQ(f.item->button()->presentation().state, P::waiting);
    EXPECT_EQ(f.item->button()->accessibleDescription(), QStringLiteral("2 changes waiting to sync"));

    // Nothing pending but the service gone: shown at once.
    f.summary = {};
    f.status = 0;
    f.monitor->check(QStringLiteral("https://service.test"));
    // The answer comes through the event loop, so the state is polled. The ASSERT stops the test
    // here, as what follows means nothing without it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.monitor->state() == Conn::unreachable; }));
    f.settle();
    ASSERT_TRUE(f.item->isVisible());
    EXPECT_EQ(f.item->button()->title(), QStringLiteral("Working offline"));
    // The tooltip carries the same title as the button, so pointing at the icon tells the new
    // state too.
    ASSERT_TRUE(RailTooltip::attached(f.item->button()));
    EXPECT_EQ(RailTooltip::attached(f.item->button())->title(), QStringLiteral("Working offline"));
}

// The service back and a waiting change sent: the item and the status line follow at once, not
// at the next round of the half-minute loop.
TEST(SyncStatusRailItem, AChangeSentWhileOfflineChecksTheConnectionAtOnce)
{
    SyncItemFixture f;
    // The service is taken away first, because an unreachable connection shows the item at once
    // and spares the five minutes of waiting.
    f.status = 0;
    f.monitor->check(QStringLiteral("https://service.test"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.monitor->state() == Conn::unreachable; }));
    f.summary.tasks = 2;
    f.summary.state = Pending::waiting;
    f.settle();
    ASSERT_TRUE(f.item->isVisible());
    // The item starts checks of its own, so the test compares with the number so far and not with
    // a fixed one.
    const int checks = f.checks;

    // Nothing sent yet: no extra check.
    f.settle();
    EXPECT_EQ(f.checks, checks);

    // The answer is changed before the refresh, since the refresh itself starts the check that has
    // to find the service back.
    f.status = 200;
    f.summary = {};
    f.settle();
    // Pending work fell from 2 to nothing while the service was thought unreachable. That shows
    // something got through, and it costs exactly one extra check.
    EXPECT_EQ(f.checks, checks + 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.monitor->state() == Conn::available; }));
    f.settle();
    EXPECT_FALSE(f.item->isVisible());
}

TEST(SyncStatusRailItem, ThePopoverOpensClosesRetriesAndLeadsToTheConnections)
{
    SyncItemFixture f;
    // A 503 is an answer, so the state is failed and not unreachable, and the popover's wording
    // differs accordingly.
    f.status = 503;
    f.monitor->check(QStringLiteral("https://service.test"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.monitor->state() == Conn::failed; }));
    f.summary.notes = 1;
    f.summary.state = Pending::waiting;
    f.settle();
    ASSERT_TRUE(f.item->isVisible());

    f.item->button()->click();
    // The accessor is static and gives the one open popover, or null when none is open.
    QFrame *popover = SyncStatusRailItem::popover();
    ASSERT_TRUE(popover);
    auto *content = popover->findChild<SyncStatusPopoverContent *>();
    ASSERT_TRUE(content);
    const QStringList texts = content->texts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Ostrel is unavailable")));
    EXPECT_TRUE(texts.contains(QStringLiteral("1 note change")));
    EXPECT_TRUE(texts.contains(QStringLiteral("The connection check failed. Ostrel will retry automatically.")));
    // The item's first check reached the service moments ago.
    ASSERT_TRUE(f.monitor->lastConnected());
    // The end of this line depends on the time of the check, so the texts are joined and searched
    // for the fixed beginning. contains() on the list would need the full text.
    EXPECT_TRUE(texts.join(QLatin1Char('|')).contains(QStringLiteral("Last connected ")));
    ASSERT_TRUE(content->retryButton());
    // Try again has two effects, the retry callback and a new connection check, and each must
    // happen once.
    const int checksBefore = f.checks;
    content->retryButton()->click();
    EXPECT_EQ(f.retries, 1);
    EXPECT_EQ(f.checks, checksBefore + 1);
    EXPECT_TRUE(SyncStatusRailItem::popover());   // stays open

    // The second toggle closes it, the next opens a new one.
    f.item->togglePopover();
    EXPECT_FALSE(SyncStatusRailItem::popover());
    // A popover is made anew on each opening, so pointers to the earlier one and its content are
    // not used beyond this point.
    f.item->togglePopover();
    ASSERT_TRUE(SyncStatusRailItem::popover());

    // At the window's foot, where the rail keeps it, the popover ends inside the window.
    f.item->togglePopover();
    f.window.resize(400, 600);
    // The item is moved to the bottom edge, where a popover placed level with it would run out of
    // the window.
    f.item->move(0, f.window.height() - f.item->height());
    f.item->togglePopover();
    popover = SyncStatusRailItem::popover();
    ASSERT_TRUE(popover);
    // The popover is a window with a geometry in screen coordinates, so the main window's
    // rectangle is mapped to the screen before comparing.
    const QRect shell(f.window.mapToGlobal(QPoint(0, 0)), f.window.size());
    EXPECT_LE(popover->geometry().bottom(), shell.bottom());
    EXPECT_GE(popover->geometry().top(), shell.top());

    // Back in step: the item hides and takes its popover with it.
    f.status = 200;
    f.summary = {};
    f.monitor->check(QStringLiteral("https://service.test"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.monitor->state() == Conn::available; }));
    // The new connection state alone is not relied on to hide the item. The refresh does it, and
    // the popover has to close with the item it belongs to.
    f.settle();
    EXPECT_FALSE(f.item->isVisible());
    EXPECT_FALSE(SyncStatusRailItem::popover());
}

// The popover is one of the program's windows, so a screen reader reaches it and what it holds:
// named, with its buttons inside. A second click on the item closes it, Escape closes it, and so
// does a press elsewhere in the window.
TEST(SyncStatusRailItem, ThePopoverIsAWindowAScreenReaderReaches)
{
    SyncItemFixture f;
    // A second widget well away from the item, used as the place for a press or the pointer that
    // is not on the item. The window owns it.
    auto *elsewhere = new QPushButton(QStringLiteral("Elsewhere"), &f.window);
    elsewhere->move(200, 100);
    elsewhere->show();
    f.status = 503;
    f.monitor->check(QStringLiteral("https://service.test"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.monitor->state() == Conn::failed; }));
    f.summary.notes = 1;
    f.summary.state = Pending::waiting;
    f.settle();
    ASSERT_TRUE(f.item->isVisible());
    QApplication::setActiveWindow(&f.window);

    QTest::mouseClick(f.item->button(), Qt::LeftButton);
    QFrame *popover = SyncStatusRailItem::popover();
    ASSERT_TRUE(popover);
    auto *content = popover->findChild<SyncStatusPopoverContent *>();
    ASSERT_TRUE(content && content->retryButton());
    // Qt presents the application as an accessible object whose children are its top-level
    // windows. The popover has to be among them for a screen reader to find it.
    QAccessibleInterface *app = QAccessible::queryAccessibleInterface(qApp);
    ASSERT_TRUE(app);
    QAccessibleInterface *listed = nullptr;
    // Compared by the widget behind the interface and not by name, so another window with the same
    // title cannot stand in for the popover.
    for (int i = 0; i < app->childCount(); ++i)
        if (app->child(i) && app->child(i)->object() == popover)
            listed = app->child(i);
    ASSERT_TRUE(listed) << "among the program's windows";
    EXPECT_EQ(listed->role(), QAccessible::Dialog);
    EXPECT_EQ(listed->text(QAccessible::Name), QStringLiteral("Sync"));
    // Walks the accessible tree depth first. It is a std::function because the lambda calls
    // itself, which a plain auto variable could not do by name.
    const std::function<bool(QAccessibleInterface *)> holdsRetry = [&](QAccessibleInterface *node) {
        for (int i = 0; i < node->childCount(); ++i)
            if (QAccessibleInterface *child = node->child(i); child && (child->object() == content->retryButton() || holdsRetry(child)))
                return true;
        return false;
    };
    EXPECT_TRUE(holdsRetry(listed)) << "its retry button is reached from it";

    QTest::mouseClick(f.item->button(), Qt::LeftButton);
    // If the press closed the popover and the click then opened a new one, the new one would show
    // up within this wait.
    QTest::qWait(20);
    EXPECT_FALSE(SyncStatusRailItem::popover()) << "the second click closes it, and opens no other";

    // Under a window manager that press first takes the keyboard back to the window: the popover
    // stays for the item's own click to close.
    QTest::mouseClick(f.item->button(), Qt::LeftButton);
    ASSERT_TRUE(SyncStatusRailItem::popover());
    // The popover receives the same deactivation event twice in this test, and just the pointer's
    // place differs: over the item it stays open, over the other button it closes.
    QCursor::setPos(f.item->button()->mapToGlobal(f.item->button()->rect().center()));
    // Sent by hand because a window manager may or may not produce this event on its own when the
    // test runs.
    QEvent away(QEvent::WindowDeactivate);
    QApplication::sendEvent(SyncStatusRailItem::popover(), &away);
    ASSERT_TRUE(SyncStatusRailItem::popover()) << "the press on the item is the item's";
    QTest::mouseClick(f.item->button(), Qt::LeftButton);
    QTest::qWait(20);
    EXPECT_FALSE(SyncStatusRailItem::popover()) << "and its click closes it";
    // The keyboard gone anywhere else closes it.
    QTest::mouseClick(f.item->button(), Qt::LeftButton);
    ASSERT_TRUE(SyncStatusRailItem::popover());
    QCursor::setPos(elsewhere->mapToGlobal(elsewhere->rect().center()));
    QApplication::sendEvent(SyncStatusRailItem::popover(), &away);
    // Polled and not checked at once, since the closing may take a turn of the event loop. The
    // same holds for Escape and the outside press below.
    EXPECT_TRUE(QTest::qWaitFor([] { return !SyncStatusRailItem::popover(); })) << "the keyboard went elsewhere";

    QTest::mouseClick(f.item->button(), Qt::LeftButton);
    popover = SyncStatusRailItem::popover();
    ASSERT_TRUE(popover);
    // Key presses need an active window. Without this wait Escape could be sent before the popover
    // has the keyboard.
    ASSERT_TRUE(QTest::qWaitForWindowActive(popover));
    // The key goes to the widget with the focus if there is one, as a real key would, and
    // otherwise to the popover itself.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : popover, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([] { return !SyncStatusRailItem::popover(); })) << "Escape closes it";

    QTest::mouseClick(f.item->button(), Qt::LeftButton);
    ASSERT_TRUE(SyncStatusRailItem::popover());
    QTest::mouseClick(elsewhere, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([] { return !SyncStatusRailItem::popover(); })) << "a press elsewhere closes it";
}

// Every text of the popover gets the height its lines need at its width (so the last line keeps
// its descenders), when it opens and when it is redrawn in place while open.
TEST(SyncStatusRailItem, ThePopoverGivesEveryTextTheHeightOfItsLines)
{
    // The two answers lead to different explanations, failed for 503 and unreachable for 0, so
    // texts of different length are measured.
    for (const int status : {503, 0}) {
        SyncItemFixture f;
        f.status = status;
        f.monitor->check(QStringLiteral("https://service.test"));
        // The monitor may still be busy with the item's own first check, so the test waits for an
        // end state that is not available and has no check running.
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.monitor->state() != Conn::available && !f.monitor->isChecking(); }));
        f.summary.notes = 1;
        f.summary.state = Pending::waiting;
        f.settle();
        ASSERT_TRUE(f.item->isVisible());
        f.item->togglePopover();
        QFrame *popover = SyncStatusRailItem::popover();
        ASSERT_TRUE(popover);
        // Measures the labels present at the moment of the call. It searches the popover afresh
        // each time, because a redraw can replace the labels.
        const auto expectWhole = [&](const char *when) {
            // Layout changes are delivered as posted events, so they have to run before heights
            // mean anything.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            int texts = 0;
            for (const QLabel *label : popover->findChildren<QLabel *>()) {
                if (label->text().isEmpty() || !label->isVisible())
                    continue;
                ++texts;
                // heightForWidth gives the height the wrapped text needs at the label's present
                // width. A smaller label would cut off its last line.
                EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                    << when << ", status " << status << ": " << label->text().toStdString();
            }
            // Guards against a loop that measured nothing: a popover without visible labels would
            // otherwise pass.
            EXPECT_GE(texts, 5) << when;
        };
        expectWhole("opened");
        // The next tick redraws the open popover with the same texts.
        f.now = f.now.addingSeconds(15);
        f.settle();
        // The same object has to be open still. A fresh popover would test the opening a second
        // time and not the redraw.
        ASSERT_EQ(SyncStatusRailItem::popover(), popover);
        expectWhole("redrawn");
        // Closes the popover so that the next round's toggle opens one instead of closing this
        // one.
        f.item->togglePopover();
    }
}

TEST(SyncStatusPopoverContent, SectionsFollowTheState)
{
    int retries = 0;
    int connections = 0;
    // The content is tested without a rail item, so its sections follow from the inputs alone.
    SyncStatusPopoverContent content([&] { ++retries; }, [&] { ++connections; });
    const Date now = Date::fromUnixSeconds(1'800'000'000);
    SyncStatusPopoverContent::Inputs in;
    in.presentation = SyncStatusPresentation(P::synced);
    content.setInputs(in, now);
    // The whole list is compared: in the synced state there is a title and a status and nothing
    // else, no row, footnote or last connection.
    EXPECT_EQ(content.texts(), (QStringList{QStringLiteral("Sync"), QStringLiteral("All changes synced")}));
    EXPECT_FALSE(content.retryButton());

    in.presentation = SyncStatusPresentation(P::unreachable);
    // 300 seconds ago gives "5 minutes ago" in the text below.
    in.lastConnected = now.addingSeconds(-300);
    in.checking = true;
    content.setInputs(in, now);
    QStringList texts = content.texts();
    EXPECT_TRUE(texts.contains(QStringLiteral("No changes waiting to sync.")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Last connected 5 minutes ago")));
    ASSERT_TRUE(content.retryButton());
    // The button stays in place but is disabled, so a second check cannot be asked for while one
    // is out.
    EXPECT_FALSE(content.retryButton()->isEnabled());   // a check is running

    // Syncing: the pending rows without the footnote.
    in = {};
    in.summary.uploads = 2;
    in.presentation = SyncStatusPresentation(P::syncing);
    content.setInputs(in, now);
    texts = content.texts();
    EXPECT_TRUE(texts.contains(QStringLiteral("2 image uploads")));
    // Joined into one text because the footnote is matched by its beginning and may sit anywhere
    // in the list.
    EXPECT_FALSE(texts.join(QLatin1Char('|')).contains(QStringLiteral("Pending changes are saved")));
    EXPECT_FALSE(content.retryButton());

    // A calendar warning without a calendar status shows neither the calendar line nor a retry.
    in.presentation = SyncStatusPresentation(P::calendarWarning);
    content.setInputs(in, now);
    EXPECT_FALSE(content.retryButton());
    EXPECT_FALSE(content.connectionsButton());
    // The kind is ok, so the attention flag alone brings the calendar line with its button.
    in.calendar = CalendarSyncStatus{CalendarSyncStatus::Kind::ok, true};
    content.setInputs(in, now);
    ASSERT_TRUE(content.connectionsButton());
    content.connectionsButton()->click();
    EXPECT_EQ(connections, 1);
}

// When the service was last reached, in named wording in the largest whole unit.
TEST(SyncStatusPopoverContent, LastConnectedIsToldInNamedWording)
{
    SyncStatusPopoverContent content([] {}, [] {});
    const Date now = Date::fromUnixSeconds(1'800'000'000);
    const struct {
        double secondsAgo;
        const char *shown;
    } cases[] = {
        {0, "Last connected now"},
        {30, "Last connected 30 seconds ago"},
        {300, "Last connected 5 minutes ago"},
        {2 * 3600 + 59, "Last connected 2 hours ago"},
        {86400 + 3600, "Last connected yesterday"},
        {3 * 86400, "Last connected 3 days ago"},
        {10 * 86400, "Last connected last week"},
        {45 * 86400, "Last connected last month"},
        {800 * 86400, "Last connected 2 years ago"},
    };
    for (const auto &c : cases) {
        SyncStatusPopoverContent::Inputs in;
        in.presentation = SyncStatusPresentation(P::failed);
        in.lastConnected = now.addingSeconds(-c.secondsAgo);
        content.setInputs(in, now);
        // On failure this prints the wanted text next to all the texts shown, so a change of
        // wording can be seen at once.
        EXPECT_TRUE(content.texts().contains(QString::fromUtf8(c.shown))) << c.shown << " | " << qPrintable(content.texts().join(QLatin1Char('|')));
    }
}

// The popover's title is a heading; its status glyph is not read beside the status text.
TEST(SyncStatusPopoverContent, TheTitleIsAHeadingAndTheGlyphIsNotRead)
{
    SyncStatusPopoverContent content([] {}, [] {});
    SyncStatusPopoverContent::Inputs in;
    in.presentation = SyncStatusPresentation(P::waiting);
    content.setInputs(in, Date::fromUnixSeconds(1'800'000'000));
    // The content has to be on screen: a hidden widget's accessible state is invisible, and the
    // check on the glyph below would then pass without proving anything.
    content.show();
    QApplication::processEvents();
    QLabel *title = nullptr;
    std::vector<QLabel *> pictures;
    for (QLabel *label : content.findChildren<QLabel *>()) {
        if (label->text() == QStringLiteral("Sync"))
            title = label;
        else if (label->text().isEmpty() && !label->pixmap().isNull())
            pictures.push_back(label);
    }
    ASSERT_TRUE(title);
    QAccessibleInterface *titleFace = QAccessible::queryAccessibleInterface(title);
    ASSERT_TRUE(titleFace);
    EXPECT_EQ(titleFace->role(), QAccessible::Heading);
    ASSERT_EQ(pictures.size(), 1u);
    QAccessibleInterface *glyphFace = QAccessible::queryAccessibleInterface(pictures.front());
    // There are three ways for the glyph to go unread: no accessible interface, an invisible
    // state, or no role. The null test has to stand first, as the other two use the pointer.
    EXPECT_TRUE(!glyphFace || glyphFace->state().invisible || glyphFace->role() == QAccessible::NoRole)
        << "the status glyph is read as " << (glyphFace ? glyphFace->role() : 0);
}

// Counts and captions read in the secondary foreground, the explanation and footnote in the
// label colour, the rows' icons in the icon foreground; each follows a change of appearance.
TEST(SyncStatusPopoverContent, TextsAndRowIconsTakeTheirForegrounds)
{
    const Date now = Date::fromUnixSeconds(1'800'000'000);
    for (const bool dark : {false, true}) {
        // The content is built under the opposite appearance and switched afterwards. Colours
        // taken once at construction would therefore be wrong in both rounds.
        AppearanceMonitor::shared().setOverride(Appearance::named(!dark, false));
        SyncStatusPopoverContent content([] {}, [] {});
        SyncStatusPopoverContent::Inputs in;
        in.summary.notes = 1;
        in.presentation = SyncStatusPresentation(P::unreachable);
        in.lastConnected = now.addingSeconds(-300);
        content.setInputs(in, now);
        AppearanceMonitor::shared().setOverride(Appearance::named(dark, false));
        // Finds a label by how its text begins, because "Last connected" and the footnote go on
        // with words that do not matter here.
        const auto labelShowing = [&content](const QString &text) -> QLabel * {
            for (QLabel *label : content.findChildren<QLabel *>())
                if (label->text().startsWith(text))
                    return label;
            return nullptr;
        };
        const char *side = dark ? "dark" : "light";
        for (const char *secondary : {"1 note change", "Last connected"}) {
            QLabel *label = labelShowing(QString::fromUtf8(secondary));
            ASSERT_TRUE(label) << secondary;
            // The expected colour is computed for this very label after the switch, so the test
            // holds no colour values of its own.
            EXPECT_EQ(label->palette().color(QPalette::WindowText), ContrastForeground::color(label, false)) << secondary << " " << side;
        }
        for (const char *plain : {"Saved content remains available.", "Pending changes are saved"}) {
            QLabel *label = labelShowing(QString::fromUtf8(plain));
            ASSERT_TRUE(label) << plain;
            // The third argument separates the label colour used for these texts from the
            // secondary foreground above.
            EXPECT_EQ(label->palette().color(QPalette::WindowText), ContrastForeground::color(label, false, true)) << plain << " " << side;
        }
        QLabel *count = labelShowing(QStringLiteral("1 note change"));
        ASSERT_TRUE(count);
        QLabel *icon = nullptr;
        // The count and its icon share a parent widget, so the label in that row which is not the
        // count is the icon.
        for (QLabel *label : count->parentWidget()->findChildren<QLabel *>())
            if (label != count)
                icon = label;
        ASSERT_TRUE(icon);
        // Draws the expected icon at the same size, colour and pixel ratio as the real one. A
        // ratio of 1 on a scaled screen would give an image of another size.
        const QImage expected =
            Icons::pixmap(QStringLiteral("note.text"), 11, ContrastForeground::color(icon, true), false, icon->devicePixelRatioF()).toImage();
        // QImage compares by format too, so the shown image is converted first. Otherwise equal
        // pixels in another format would count as a difference.
        EXPECT_EQ(icon->pixmap().toImage().convertToFormat(expected.format()), expected) << side;
    }
    // The monitor is shared by the whole program, so the override is taken off again and later
    // tests start from the normal appearance.
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// The status glyph's spinner turns while syncing, and stands still in any other state.
TEST(SyncStatusPopoverContent, TheSyncingGlyphTurns)
{
    SyncStatusPopoverContent content([] {}, [] {});
    content.show();
    // Sets a state and returns two pictures of its glyph taken a few animation steps apart. Equal
    // pictures mean that the glyph stands still.
    const auto glyphFrames = [&content](P state) {
        SyncStatusPopoverContent::Inputs in;
        in.presentation = SyncStatusPresentation(state);
        content.setInputs(in, Date::fromUnixSeconds(1'800'000'000));
        QApplication::processEvents();
        QLabel *glyph = nullptr;
        for (QLabel *label : content.findChildren<QLabel *>())
            if (label->text().isEmpty() && !label->pixmap().isNull() && !label->property("gone").toBool())
                glyph = label;
        EXPECT_TRUE(glyph);
        // The lambda returns a value, so ASSERT cannot be used. The null case returns an empty
        // pair instead of going on with no label.
        if (!glyph)
            return std::pair<QImage, QImage>();
        const QImage first = glyph->pixmap().toImage();
        // Four steps of the spinner's clock, long enough that a late first tick does not hide the
        // movement.
        QTest::qWait(4 * SpinnerClock::kStepMs);
        const std::pair<QImage, QImage> frames(first, glyph->pixmap().toImage());
        glyph->setProperty("gone", true);   // replaced by the next call's rows
        return frames;
    };
    const auto syncing = glyphFrames(P::syncing);
    EXPECT_NE(syncing.first, syncing.second) << "the spinner stands still";
    const auto synced = glyphFrames(P::synced);
    EXPECT_EQ(synced.first, synced.second);
}

// The syncing spinner is centred where the glyph's lower right corner lies in the rail, and
// 2 points inside it elsewhere. Checking draws the same glyph without it: the difference is the spinner.
TEST(SyncStatusGlyph, TheSpinnerSitsOnTheGlyphsLowerRightCorner)
{
    const Appearance appearance = Appearance::named(false, false);
    for (const bool rail : {true, false}) {
        SCOPED_TRACE(rail ? "rail" : "row");
        const QRectF box(0, 0, 40, 40);
        // Both states are painted with identical arguments on a clear image, so a pixel that
        // differs comes from the state alone.
        const auto drawn = [&](P state) {
            QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            SyncStatusGlyph::paint(painter, box, SyncStatusPresentation(state), rail, appearance, 0, 1);
            return image;
        };
        const QImage with = drawn(P::syncing), without = drawn(P::checking);
        // Starts out empty and grows by one pixel at a time into the smallest rectangle around the
        // differences. Uniting with an empty QRect gives the other rectangle.
        QRect spinner;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                if (with.pixel(x, y) != without.pixel(x, y))
                    spinner |= QRect(x, y, 1, 1);
        ASSERT_FALSE(spinner.isEmpty());
        // The box's middle is at 20. In the rail the glyph is 16 wide, so its corner is at 20 + 8
        // = 28 and the spinner is centred there. Elsewhere it is 12 wide, the corner is at 26 and
        // the spinner's centre at 26 - 2 = 24.
        const double side = rail ? 16 : 12;
        const double corner = 20 + side / 2;
        // QRect::center() rounds to whole pixels, so the centre is taken from a QRectF. The
        // tolerance of one pixel allows for soft edges.
        const QPointF centre = QRectF(spinner).center();
        EXPECT_NEAR(centre.x(), corner - (rail ? 0 : 2), 1.0);
        EXPECT_NEAR(centre.y(), corner - (rail ? 0 : 2), 1.0);
    }
}

TEST(SyncStatusRailItem, TheConnectionsActionClosesThePopoverFirst)
{
    SyncItemFixture f;
    f.status = 0;
    f.monitor->check(QStringLiteral("https://service.test"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.monitor->state() == Conn::unreachable; }));
    f.settle();
    f.item->togglePopover();
    auto *content = SyncStatusRailItem::popover()->findChild<SyncStatusPopoverContent *>();
    ASSERT_TRUE(content);
    // Reached from the calendar line; drive it directly through a content with a calendar.
    SyncStatusPopoverContent::Inputs in;
    in.presentation = SyncStatusPresentation(P::calendarFailure);
    in.calendar = CalendarSyncStatus{CalendarSyncStatus::Kind::failed, false};
    // No event loop runs between this and the click, so a refresh of the item cannot put its own
    // inputs back in the meantime.
    content->setInputs(in, f.now);
    ASSERT_TRUE(content->connectionsButton());
    content->connectionsButton()->click();
    // One false entry says two things: the action ran once, and the popover had already gone when
    // it ran.
    EXPECT_EQ(f.popoverOpenWhenConnecting, std::vector<bool>{false});
}

// "Try again" reads the calendars once its connection check has ended, not while it is out.
TEST(SyncStatusRailItem, TryAgainReadsTheCalendarsAfterItsCheck)
{
    TempFolder folder;
    UserDefaults defaults{folder.file(QStringLiteral("defaults.json"))};
    SyncRailAttention attention{defaults};
    int status = 0;
    // While this holds a promise, health checks wait for it before they answer, which keeps a
    // check open for as long as the test needs. Without one they answer straight away.
    std::optional<QPromise<void>> hold;
    app::BackendConnectionMonitor monitor([&](TransferRequest) -> QCoro::Task<TransferReply> {
        if (hold) {
            QFuture<void> released = hold->future();
            co_await released;
        }
        // The status is read after the wait, so the answer is the one in force when the check is
        // released.
        if (status == 0)
            throw TransferError(TransferError::Kind::ConnectionFailed, QNetworkReply::ConnectionRefusedError, QStringLiteral("refused"));
        TransferReply reply;
        reply.status = status;
        co_return reply;
    });
    std::vector<QString> steps;
    SyncStatusRailItem::Sources s;
    s.summary = [] { return SyncPendingSummary{}; };
    s.scope = [] { return std::optional<QString>(QStringLiteral("account-a")); };
    s.connection = &monitor;
    s.attention = &attention;
    s.now = [] { return Date::fromUnixSeconds(1'800'000'000); };
    s.checkConnection = [&] { monitor.check(QStringLiteral("https://service.test")); };
    s.retry = [&] { steps.push_back(QStringLiteral("retry")); };
    // Notes whether a check was running at the time of the call, so a reload that comes too early
    // shows up as a different word.
    s.reloadCalendars = [&] {
        steps.push_back(monitor.isChecking() ? QStringLiteral("reload while checking") : QStringLiteral("reload"));
    };
    // Declared after the monitor and attention, so the window and the item it owns are destroyed
    // while both still exist.
    QWidget window;
    auto *item = new SyncStatusRailItem(s, &window);
    window.resize(400, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor.state() == Conn::unreachable; }));
    item->refresh();
    ASSERT_TRUE(item->isVisible());
    item->togglePopover();
    ASSERT_TRUE(SyncStatusRailItem::popover());
    auto *content = SyncStatusRailItem::popover()->findChild<SyncStatusPopoverContent *>();
    ASSERT_TRUE(content && content->retryButton());

    status = 200;
    // The promise is put in place before the click, as the check started by the click looks for it
    // at once. start() marks it as running, and finish() later releases the waiting check.
    hold.emplace();
    hold->start();
    content->retryButton()->click();
    ASSERT_TRUE(monitor.isChecking());
    // Gives a premature reload time to happen. Just the retry may be listed while the check is
    // still out.
    QTest::qWait(20);
    EXPECT_EQ(steps, std::vector<QString>{QStringLiteral("retry")});
    hold->finish();
    // Ending the promise lets the check resume through the event loop, and the reload has to
    // follow from its end without another click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return steps.size() == 2; }));
    EXPECT_EQ(steps, (std::vector<QString>{QStringLiteral("retry"), QStringLiteral("reload")}));
    EXPECT_EQ(monitor.state(), Conn::available);

    // A check that ends at once is followed at once, and only once.
    hold.reset();
    // The popover from the first part is closed so that the toggle below opens a new one.
    SyncStatusRailItem::closePopover();
    status = 0;
    monitor.check(QStringLiteral("https://service.test"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor.state() == Conn::unreachable; }));
    item->refresh();
    item->togglePopover();
    content = SyncStatusRailItem::popover()->findChild<SyncStatusPopoverContent *>();
    ASSERT_TRUE(content && content->retryButton());
    content->retryButton()->click();
    QTest::qWait(20);
    // Two steps from before plus one retry and one reload make 4. A fifth would mean that the end
    // of one check was followed twice.
    EXPECT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps.back(), QStringLiteral("reload"));
    SyncStatusRailItem::closePopover();
}

// The connection loop checks, waits for the answer, and only then rests its interval: a slow
// check is not followed by the next one sooner, nor asked for again while it is out.
TEST(SyncStatusRailItem, TheLoopRestsItsIntervalFromEachChecksAnswer)
{
    TempFolder folder;
    UserDefaults defaults{folder.file(QStringLiteral("defaults.json"))};
    SyncRailAttention attention{defaults};
    // Filled before the item exists, so that the very first check of the loop is already held
    // back.
    std::optional<QPromise<void>> hold;
    hold.emplace();
    hold->start();
    app::BackendConnectionMonitor monitor([&](TransferRequest) -> QCoro::Task<TransferReply> {
        if (hold) {
            QFuture<void> released = hold->future();
            co_await released;
        }
        TransferReply reply;
        reply.status = 200;
        co_return reply;
    });
    int checks = 0;
    // Not valid until the first answer, so the first check, which has no rest before it, is not
    // recorded.
    QElapsedTimer sinceAnswer;
    std::vector<qint64> restsBeforeCheck;
    SyncStatusRailItem::Sources s;
    s.summary = [] { return SyncPendingSummary{}; };
    s.scope = [] { return std::optional<QString>(QStringLiteral("account-a")); };
    s.connection = &monitor;
    s.attention = &attention;
    s.now = [] { return Date::fromUnixSeconds(1'800'000'000); };
    // Stands in for the item's usual interval, so several rounds fit into the test.
    s.checkInterval = std::chrono::milliseconds(80);
    s.checkConnection = [&] {
        ++checks;
        if (sinceAnswer.isValid())
            restsBeforeCheck.push_back(sinceAnswer.elapsed());
        monitor.check(QStringLiteral("https://service.test"));
    };
    // The signal can come for the start of a check as well as for its end, so the timer restarts
    // just when no check is running and the service is available.
    QObject::connect(&monitor, &app::BackendConnectionMonitor::changed, [&] {
        if (!monitor.isChecking() && monitor.state() == Conn::available)
            sinceAnswer.start();
    });
    QWidget window;
    auto *item = new SyncStatusRailItem(s, &window);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The test makes sure that the application is active before it looks at the loop, so a window
    // still coming up does not blur the count.
    ASSERT_TRUE(QTest::qWaitFor([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }, 2000));
    EXPECT_EQ(checks, 1);
    EXPECT_TRUE(item->connectionLoopRunning());
    // Five intervals of 80 ms pass with the check held open. A loop timed without regard to the
    // answer would have asked again by now.
    QTest::qWait(400);
    EXPECT_EQ(checks, 1) << "nothing more while the first check is out";

    // Finishing releases the held check, and clearing the promise lets the later ones answer at
    // once.
    hold->finish();
    hold.reset();
    // Three checks hold two rests, which is the least that shows the rule for more than the first
    // round.
    ASSERT_TRUE(QTest::qWaitFor([&] { return checks >= 3; }, 3000));
    ASSERT_GE(restsBeforeCheck.size(), 2u);
    // The limit is a little under 80 ms to allow for the timer's coarseness. If the interval ran
    // from the start of the check, the first rest would be close to 0, since those 80 ms were long
    // over when the answer came.
    for (const qint64 rest : restsBeforeCheck)
        EXPECT_GE(rest, 70) << "rested from the answer";
}

TEST(SyncStatusRailItem, TheDemoBuildShowsOnlyOverdueChangesAndNeverChecks)
{
    SyncItemFixture f(true);
    // In a normal item a refused connection would show as unreachable. Here it makes no
    // difference, because the demo item starts no check.
    f.status = 0;
    f.settle();
    EXPECT_EQ(f.checks, 0);
    EXPECT_FALSE(f.item->connectionLoopRunning());
    EXPECT_FALSE(f.item->isVisible());
    f.summary.notes = 1;
    f.summary.state = Pending::waiting;
    f.settle();
    // The settle before this recorded the start, so the clock is now 301 seconds past it and
    // beyond the limit of 300.
    f.now = f.now.addingSeconds(301);
    f.settle();
    EXPECT_TRUE(f.item->isVisible());
    // The connection was never asked, and the item is shown purely for the waiting change.
    EXPECT_EQ(f.item->button()->presentation().state, P::waiting);
}

// The rail's syncing spinner turns only while the button is on screen: the rail item hides itself
// without handing the button a new state, so a spinner started before turned on behind it.
TEST(SyncRailButton, TheSyncingSpinnerTurnsOnlyWhileShown)
{
    QWidget window;
    auto *button = new SyncRailButton(&window);
    SyncPendingSummary summary;
    summary.tasks = 1;
    summary.state = Pending::syncing;
    const SyncStatusPresentation syncing(Pending::syncing, Conn::available, std::nullopt);
    // If the presentation were not syncing, the spinner checks below would be about another state,
    // so the test stops here.
    ASSERT_EQ(syncing.state, P::syncing);
    button->setInputs(summary, syncing);
    // Setting a syncing state is not enough to start the spinner. Showing the window starts it
    // without new inputs.
    EXPECT_FALSE(button->spinning()) << "not on screen yet";
    window.show();
    EXPECT_TRUE(button->spinning());
    button->hide();
    EXPECT_FALSE(button->spinning()) << "hidden with its state still syncing";
    button->show();
    EXPECT_TRUE(button->spinning());
    // The button is still visible, so it is the change of state that stops the spinner here.
    button->setInputs({}, SyncStatusPresentation(Pending::synced, Conn::available, std::nullopt));
    EXPECT_FALSE(button->spinning());
}

// The card comes and goes with a fade: it is still on screen, fading, just after the pointer
// leaves; a return meanwhile keeps it; with reduced motion it comes and goes at once.
TEST(RailChrome, TooltipFadesInAndOut)
{
    AppearanceRestore restore;
    // Kept as a variable because the last part of the test changes its reduceMotion and sets it
    // again.
    Appearance a = Appearance::light();
    AppearanceMonitor::shared().setOverride(a);
    QWidget host;
    host.resize(400, 200);
    auto *target = new QPushButton(QStringLiteral("Sync"), &host);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    RailTooltip::attach(target, QStringLiteral("Synced"), std::nullopt, RailTooltip::Placement::trailing);
    RailTooltip *tip = RailTooltip::attached(target);
    ASSERT_NE(tip, nullptr);
    // The pointer's coming and going is sent as events, so the test does not depend on where the
    // real pointer is.
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QEvent leave(QEvent::Leave);

    QCoreApplication::sendEvent(target, &enter);
    EXPECT_TRUE(tip->isVisible());
    // sendEvent returns before the event loop runs again, so the fade has not had time to finish.
    EXPECT_LT(tip->shownOpacity(), 1) << "fades in";
    ASSERT_TRUE(ostrel::test::waitUntil([&] { return tip->shownOpacity() == 1; }));

    QCoreApplication::sendEvent(target, &leave);
    EXPECT_TRUE(tip->isVisible()) << "fades out, not cut off";
    QCoreApplication::sendEvent(target, &enter);
    ASSERT_TRUE(ostrel::test::waitUntil([&] { return tip->shownOpacity() == 1; }));
    // Waits twice the length of a fade. If the interrupted fade-out still hid the card at its end,
    // that would have happened by now.
    ostrel::test::waitFor(2 * RailTooltip::kFadeMs);
    EXPECT_TRUE(tip->isVisible()) << "the pointer came back before the fade ended";

    QCoreApplication::sendEvent(target, &leave);
    EXPECT_TRUE(ostrel::test::waitUntil([&] { return tip->isHidden(); }));
    // Shown again after it was gone, it fades in from nothing once more.
    QCoreApplication::sendEvent(target, &enter);
    EXPECT_LT(tip->shownOpacity(), 1);

    a.reduceMotion = true;
    AppearanceMonitor::shared().setOverride(a);
    QCoreApplication::sendEvent(target, &leave);
    // Checked right after the event, with no wait between: under reduced motion there is no fade
    // to run, so the card is already gone.
    EXPECT_TRUE(tip->isHidden());
    QCoreApplication::sendEvent(target, &enter);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->shownOpacity(), 1);
}

// The brand tile's shadow is soft: it shows a little beyond the tile's sides, not only below.
TEST(RailChrome, BrandTileShadowIsSoft)
{
    QImage image(60, 50, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter lives in a block of its own because it has to be finished before the image's
        // pixels are read.
        QPainter painter(&image);
        RailBrandTile::paint(painter, QRectF(0, 5, 60, 40), Appearance::light());
    }
    // The tile spans x 12..48 and y 5..41.
    EXPECT_EQ(qAlpha(image.pixel(30, 20)), 255);
    // x 11 is one pixel left of the tile and y 42 is just below it, where the shadow has to show.
    // x 5 is seven pixels out and has to be clear.
    EXPECT_GT(qAlpha(image.pixel(11, 23)), 0) << "beside the tile";
    EXPECT_GT(qAlpha(image.pixel(30, 42)), 0) << "under the tile";
    EXPECT_EQ(qAlpha(image.pixel(5, 23)), 0) << "and no further than about 2 points";
}

TEST(RailChrome, ArtworkTooltipAndInnerCorner)
{
    const Appearance light = Appearance::light();
    // Light appearance with increased contrast. Comparing it with plain light shows that contrast
    // alone turns the artwork off.
    Appearance contrast = Appearance::named(false, true);
    EXPECT_TRUE(RailAppArtwork::drawsArtwork(AppSection::calendar, light));
    EXPECT_FALSE(RailAppArtwork::drawsArtwork(AppSection::calendar, contrast));
    EXPECT_FALSE(RailAppArtwork::drawsArtwork(AppSection::archive, light));
    EXPECT_EQ(RailAppArtwork::fallback(AppSection::settings), QStringLiteral("gearshape"));
    // Archive keeps the label colour when selected; a content section takes the accent pair.
    EXPECT_EQ(RailAppArtwork::tint(AppSection::archive, true, light), RailAppArtwork::tint(AppSection::archive, false, light));
    EXPECT_NE(RailAppArtwork::tint(AppSection::notes, true, light), RailAppArtwork::tint(AppSection::notes, false, light));
    // Every artwork comes from the resources and is drawn in its tint.
    for (AppSection s : {AppSection::meetings, AppSection::notes, AppSection::tasks, AppSection::calendar}) {
        // Drawn at a pixel ratio of 1, so the 24 point artwork is 24 pixels wide and the loops
        // below cover it exactly.
        const QImage image = RailAppArtwork::pixmap(s, false, light, 1).toImage();
        ASSERT_EQ(image.size(), QSize(24, 24)) << AppSections::rawValue(s).toStdString();
        int inked = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                inked += qAlpha(image.pixel(x, y)) > 128;
        EXPECT_GT(inked, 40) << AppSections::rawValue(s).toStdString();
    }
    // In increased contrast every section, with or without artwork, draws a plain icon of the set.
    for (AppSection s : AppSections::all())
        EXPECT_TRUE(Icons::has(RailAppArtwork::fallback(s))) << AppSections::rawValue(s).toStdString();
    EXPECT_NE(RailBrandTile::fill(light), RailBrandTile::fill(Appearance::darkAppearance()));

    // The card stands 8 points beyond the target: 66 + 8 = 74 to the side. Placed below, it moves
    // down by 34 and not sideways, even for a target 300 wide.
    EXPECT_EQ(RailTooltip::offset(RailTooltip::Placement::trailing, 66), QPointF(74, 0));
    EXPECT_EQ(RailTooltip::offset(RailTooltip::Placement::below, 300), QPointF(0, 34));
    RailTooltip one(QStringLiteral("Invite someone"), std::nullopt, std::nullopt, RailTooltip::Placement::trailing, 66);
    RailTooltip two(QStringLiteral("Invite someone"), QStringLiteral("Ctrl+I"), QStringLiteral("Send an invitation"),
                    RailTooltip::Placement::trailing, 66);
    EXPECT_GT(two.sizeHint().height(), one.sizeHint().height());
    EXPECT_GT(two.sizeHint().width(), one.sizeHint().width());
    // The card must let the mouse through, or it could take the pointer from the target beneath
    // it.
    EXPECT_TRUE(one.testAttribute(Qt::WA_TransparentForMouseEvents));
    // An attached card takes its size when it shows, and follows a new title while shown.
    QWidget host;
    host.resize(400, 200);
    auto *target = new QPushButton(QStringLiteral("Sync"), &host);
    host.show();
    RailTooltip::attach(target, QStringLiteral("Synced"), std::nullopt, RailTooltip::Placement::trailing);
    RailTooltip *tip = RailTooltip::attached(target);
    ASSERT_NE(tip, nullptr);
    tip->showFor(target);
    EXPECT_EQ(tip->size(), tip->sizeHint());
    const int shortWidth = tip->width();
    tip->setTitle(QStringLiteral("3 changes waiting to sync with the server"));
    // A new title resizes the card while it is shown, without hiding and showing it again.
    EXPECT_EQ(tip->size(), tip->sizeHint());
    EXPECT_GT(tip->width(), shortWidth);

    // The corner keeps the rail's fill at its outer point and is cut away toward the panel.
    const QImage corner = ChromeInnerCorner().render();
    EXPECT_EQ(qAlpha(corner.pixel(0, 0)), 255);
    // The points (7, 7) and (13, 13) lie on the diagonal towards the panel and must be fully
    // clear, so the fill stays close to the outer corner.
    EXPECT_EQ(qAlpha(corner.pixel(13, 13)), 0);
    EXPECT_EQ(qAlpha(corner.pixel(7, 7)), 0);
}

} // namespace ostrel::test

namespace ostrel::test {

// The upcoming meetings' calendar state as the popover tells it: the conversion by state (with
// and without calendars), the rail glyph's part, and the section's message and action.
TEST(UpcomingMeetingStatus, StatesMessagesAndActions)
{
    using S = UpcomingCalendarState;
    using K = calendar::CalendarSyncStatus::Kind;
    using A = calendar::CalendarSyncStatus::Action;
    // One row for each calendar state: what the status is with calendars, whether it still exists
    // without them, and the message for its kind.
    struct Case {
        S state;
        std::optional<K> kind;   // with calendars
        A action;
        bool attention;
        bool withoutCalendars;   // still a status with neither sources nor connections
        const char *message;
    };
    // Two states can share a kind, as noEvents and ready do, and then show the same message.
    // Checking, noEvents, ready and disconnected give no status when there are no calendars.
    // Needing attention and offering an action are separate: stale and unselected lead to the
    // connections without calling for attention.
    const Case cases[] = {
        {S::checking, K::checking, A::none, false, false, "Checking calendar updates…"},
        {S::noEvents, K::ready, A::none, false, false, "Calendar events are up to date."},
        {S::ready, K::ready, A::none, false, false, "Calendar events are up to date."},
        {S::offlineWithData, K::offline, A::retry, true, true, "Calendar updates are offline."},
        {S::offline, K::offline, A::retry, true, true, "Calendar updates are offline."},
        {S::failed, K::failed, A::retry, true, true, "Couldn't check calendar updates. Try again when you're connected."},
        {S::stale, K::saved, A::connections, false, true, "Using saved calendar events."},
        {S::partial, K::partial, A::connections, true, true, "Some calendars couldn't update. Review their status in Calendar settings."},
        {S::reconnect, K::reconnect, A::connections, true, true, "Sign in again in Calendar settings to resume calendar updates."},
        {S::disconnected, K::disconnected, A::connections, true, false, "A calendar account is disconnected."},
        {S::unselected, K::unselected, A::connections, false, true, "No calendars are selected. Choose calendars in Calendar settings."},
        {S::syncing, K::syncing, A::none, false, true, "Calendar updates are in progress…"},
    };
    for (const Case &c : cases) {
        const auto status = upcomingCalendarStatus(c.state, true);
        ASSERT_TRUE(status) << int(c.state);
        // The optional is read without a test because each row above sets a kind.
        EXPECT_EQ(status->kind, *c.kind) << int(c.state);
        EXPECT_EQ(status->action, c.action) << int(c.state);
        EXPECT_EQ(status->needsAttention, c.attention) << int(c.state);
        // The same state is asked again as if there were no calendars. Just the presence of a
        // status is compared, not its content.
        EXPECT_EQ(upcomingCalendarStatus(c.state, false).has_value(), c.withoutCalendars) << int(c.state);
        EXPECT_EQ(UpcomingMeetingStatus::message(status->kind), QString::fromUtf8(c.message));
    }
    EXPECT_EQ(railCalendarStatus(*upcomingCalendarStatus(S::failed, true)).kind, CalendarSyncStatus::Kind::failed);
    // The rail has its own set of kinds, so the two syncing states differ in name: syncing in the
    // section is loading in the rail.
    EXPECT_EQ(railCalendarStatus(*upcomingCalendarStatus(S::syncing, true)).kind, CalendarSyncStatus::Kind::loading);
    EXPECT_TRUE(railCalendarStatus(*upcomingCalendarStatus(S::partial, true)).needsAttention);
    {
        // The header's symbol is drawn at 12 points.
        UpcomingMeetingStatus section(*upcomingCalendarStatus(S::failed, true), false, [] {}, [] {});
        auto *icon = section.findChild<QLabel *>(QStringLiteral("ostrel.sync.calendarIcon"));
        ASSERT_TRUE(icon);
        // Measured in points and not pixels, since on a scaled screen the pixmap holds more than
        // 12 pixels a side.
        EXPECT_EQ(icon->pixmap().deviceIndependentSize().toSize(), QSize(12, 12));
    }

    // In the popover: the section replaces the plain calendar line; retry is off while a reload runs.
    int retries = 0;
    int connections = 0;
    SyncStatusPopoverContent content([&] { ++retries; }, [&] { ++connections; });
    SyncStatusPopoverContent::Inputs in;
    in.presentation = SyncStatusPresentation(P::calendarFailure);
    // Both the rail's short status and the detailed one are set. The texts below show that the
    // detailed section takes the place of the plain line instead of joining it.
    in.calendar = railCalendarStatus(*upcomingCalendarStatus(S::offline, true));
    in.calendarDetail = upcomingCalendarStatus(S::offline, true);
    in.calendarLoading = true;
    content.setInputs(in, Date::fromUnixSeconds(1'800'000'000));
    EXPECT_TRUE(content.texts().contains(QStringLiteral("Calendar updates are offline.")));
    EXPECT_FALSE(content.texts().contains(QStringLiteral("Calendar updates need attention.")));
    auto *retry = content.findChild<QAbstractButton *>(QStringLiteral("ostrel.sync.calendarRetry"));
    ASSERT_TRUE(retry);
    // An offline calendar offers a retry, but while the calendars are loading the button is there
    // and disabled.
    EXPECT_FALSE(retry->isEnabled());
    in.calendarLoading = false;
    content.setInputs(in, Date::fromUnixSeconds(1'800'000'000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);   // the last section's controls go
    // Looked up again because the new inputs built new controls. The earlier pointer belongs to a
    // button that has just been deleted.
    retry = content.findChild<QAbstractButton *>(QStringLiteral("ostrel.sync.calendarRetry"));
    ASSERT_TRUE(retry && retry->isEnabled());
    retry->click();
    EXPECT_EQ(retries, 1);

    in.presentation = SyncStatusPresentation(P::calendarWarning);
    // Reconnect asks for the connections action and not for a retry, so the section now holds the
    // button that leads to the calendar settings.
    in.calendarDetail = upcomingCalendarStatus(S::reconnect, true);
    content.setInputs(in, Date::fromUnixSeconds(1'800'000'000));
    ASSERT_TRUE(content.connectionsButton());
    EXPECT_EQ(content.connectionsButton()->text(), QStringLiteral("Manage calendars"));
    content.connectionsButton()->click();
    EXPECT_EQ(connections, 1);
}

} // namespace ostrel::test
