/*
 * Drives the event details model through service functions that all work on one DetailsFake. A
 * test sets the fake, calls the model, then pumps the Qt event loop until a condition holds or a
 * limit runs out. The services hold the fake by reference, so it is declared before the model and
 * a field changed halfway through a test counts from the next service call on. The tests cover
 * dropped answers, the choice of a scope for a series, polling after a reply, and work done on
 * other threads.
 */
#include "Ostrel/CalendarBoard/Events/TaskCalendarEventDetailsModel.h"
#include "OstrelKit/Calendar/CalendarEventText.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>

#include <atomic>
#include <chrono>
#include <thread>

#include <QCoro/QCoroTimer>
#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>

using namespace ostrel;
using namespace ostrel::calendar;

namespace {

struct DetailsFake {
    std::optional<QString> account = QStringLiteral("acct-1");
    std::vector<std::optional<QString>> readScopes;
    bool failRead = false;
    // A nullopt entry stands for an answer without any write. With {nullopt, "pending", "synced"}
    // the polls see an empty list, then pending, then synced from there on.
    std::deque<std::optional<QString>> writeStates;   // answered in turn; the last one repeats
    int eventsChangedPosts = 0;
    int replies = 0;
    bool failReply = false;
    CalendarEventEditContext context;
};

CalendarEventAttendee detailsGuest(const char *name)
{
    return CalendarEventAttendee(QString::fromUtf8(name), std::nullopt, CalendarEventAttendee::Response::pending);
}

// The names are given out of order, Zed before Ann, so a sorted list differs from the input.
TaskCalendarEvent detailsServerEvent()
{
    TaskCalendarEvent e;
    e.id = QStringLiteral("server:7:42");
    e.serverID = 42;
    e.sourceID = 7;
    e.attendees = {QStringLiteral("Zed"), QStringLiteral("Ann")};
    return e;
}

TaskCalendarEventDetailsModel::Services detailsServices(DetailsFake &f)
{
    TaskCalendarEventDetailsModel::Services s;
    // The captured reference lives in the closure and not in the coroutine frame, so the stored
    // function has to outlive a read that is suspended.
    s.readContext = [&f](std::int64_t, std::optional<QString> scope) -> QCoro::Task<CalendarEventEditContext> {
        // Recorded before the wait, so a test can see that a read was asked for even when its
        // answer is dropped.
        f.readScopes.push_back(scope);
        // The suspension lets a caller observe contextLoading() and change the account or hide the
        // panel while the read is still running.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (f.failRead)
            throw std::runtime_error("offline");
        co_return f.context;
    };
    s.eventWrites = [&f]() -> QCoro::Task<std::vector<CalendarEventWrite>> {
        std::vector<CalendarEventWrite> writes;
        // front() needs at least one entry, so a test fills writeStates before a reply that
        // succeeds.
        const std::optional<QString> state = f.writeStates.front();
        if (f.writeStates.size() > 1)
            f.writeStates.pop_front();
        if (state) {
            CalendarEventWrite write;
            // The same id that respond returns, which ties this write to the reply being followed.
            write.operationID = QStringLiteral("op-reply");
            write.state = *state;
            writes.push_back(write);
        }
        co_return writes;
    };
    s.respond = [&f](const QString &, const CalendarEventEditContext &) {
        ++f.replies;
        if (f.failReply)
            throw std::runtime_error("signed out");
        return QStringLiteral("op-reply");
    };
    s.accountScope = [&f] { return f.account; };
    // Ignores the delay asked for, so polling rounds follow each other after about 1 ms while the
    // event loop still gets its turn.
    s.sleep = [](std::chrono::milliseconds) -> QCoro::Task<> { co_await QCoro::sleepFor(std::chrono::milliseconds(1)); };
    s.postEventsChanged = [&f] { ++f.eventsChangedPosts; };
    return s;
}

// Must run on the thread whose event loop resumes the coroutines. The predicate is asked once more
// at the end, so a condition met just at the limit still counts. A predicate that is always false
// turns this into a fixed wait during which events are handled.
template <typename Predicate> bool settleDetails(Predicate done, int limitMs = 2000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

} // namespace

TEST(EventDetailsModel, LoadsTheContextAndSortsItsGuests)
{
    DetailsFake f;
    f.context.sourceID = 7;
    f.context.attendees = {detailsGuest("Bo Ray"), detailsGuest("Ann Lee")};
    TaskCalendarEventDetailsModel model(detailsServerEvent(), detailsServices(f), {});
    model.appear();
    EXPECT_TRUE(model.contextLoading());
    ASSERT_TRUE(settleDetails([&] { return !model.contextLoading(); }));
    ASSERT_TRUE(model.context());
    // The event's own names, Ann and Zed, also make two guests. Only the full name "Ann Lee"
    // proves that the guests of the context have replaced them.
    ASSERT_TRUE(settleDetails([&] { return !model.sortedAttendees().empty() && model.sortedAttendees()[0].name == QStringLiteral("Ann Lee"); }));
    EXPECT_EQ(model.sortedAttendees().size(), 2u);
    EXPECT_EQ(f.readScopes, std::vector<std::optional<QString>>{std::nullopt});
}

TEST(EventDetailsModel, DropsStaleAndForeignResults)
{
    DetailsFake f;
    TaskCalendarEvent local = detailsServerEvent();
    // Without a server id there is nothing to read, so appear() must neither start loading nor
    // call readContext.
    local.serverID.reset();
    TaskCalendarEventDetailsModel withoutServer(local, detailsServices(f), {});
    withoutServer.appear();
    EXPECT_FALSE(withoutServer.contextLoading());
    EXPECT_TRUE(f.readScopes.empty());

    // An account switch during the read drops its answer.
    TaskCalendarEventDetailsModel model(detailsServerEvent(), detailsServices(f), {});
    model.appear();
    // appear() has started the read under acct-1 and the fake is still in its 1 ms sleep. Loading
    // has to end all the same, with neither a context nor a failure.
    f.account = QStringLiteral("acct-2");
    ASSERT_TRUE(settleDetails([&] { return !model.contextLoading(); }));
    EXPECT_FALSE(model.context());
    EXPECT_FALSE(model.contextFailed());

    // A failure after the panel went away sets nothing.
    f.failRead = true;
    model.reloadContext();
    model.disappear();
    // 50 ms is far more than the 1 ms read needs, so the failure has had time to arrive before the
    // check.
    settleDetails([] { return false; }, 50);
    EXPECT_FALSE(model.contextFailed());
    // Showing the panel again starts a new read, and the failure of that one is reported.
    model.appear();
    ASSERT_TRUE(settleDetails([&] { return model.contextFailed(); }));
}

TEST(EventDetailsModel, SeriesAskForAScopeAndOwnersTakeOver)
{
    DetailsFake f;
    f.context.seriesID = QStringLiteral("series-1");
    int closed = 0;
    std::vector<std::optional<QString>> edited;
    // The panel closes before its owner takes the event over.
    std::vector<QString> order;
    TaskCalendarEventDetailsModel::Owner owner;
    owner.onClose = [&] {
        ++closed;
        order.push_back(QStringLiteral("close"));
    };
    owner.onEdit = [&](const CalendarEventEditContext &c) {
        edited.push_back(c.scope);
        order.push_back(QStringLiteral("edit"));
    };
    owner.onCancelEvent = [&](const CalendarEventEditContext &) { order.push_back(QStringLiteral("cancel")); };
    TaskCalendarEventDetailsModel model(detailsServerEvent(), detailsServices(f), owner);
    model.appear();
    ASSERT_TRUE(settleDetails([&] { return model.context().has_value(); }));
    // The context carries a seriesID, so editing stops at the question of scope and the owner is
    // not called yet.
    model.beginEdit(*model.context());
    EXPECT_TRUE(model.choosingEditScope());
    f.context.scope = QStringLiteral("series");
    model.loadScopedContext(QStringLiteral("series"), false);
    // If this second call were let through, the last scope read would be "occurrence" and the
    // check on readScopes.back() below would fail.
    model.loadScopedContext(QStringLiteral("occurrence"), false);   // one scoped read at a time
    ASSERT_TRUE(settleDetails([&] { return !model.scopeLoading(); }));
    EXPECT_EQ(closed, 1);
    ASSERT_EQ(edited.size(), 1u);
    EXPECT_EQ(edited[0], QStringLiteral("series"));
    EXPECT_EQ(f.readScopes.back(), QStringLiteral("series"));
    // No seriesID here, so no scope is asked for and the owner gets its close and cancel calls at
    // once.
    CalendarEventEditContext single;
    model.beginCancel(single);
    EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("close"), QStringLiteral("edit"), QStringLiteral("close"), QStringLiteral("cancel")}));
    EXPECT_FALSE(model.cancelling()) << "an owner's hand-off leaves the panel's own form shut";

    // Without an owner's hand-off the panel opens its own form.
    TaskCalendarEventDetailsModel own(detailsServerEvent(), detailsServices(f), {});
    own.beginCancel(single);
    EXPECT_TRUE(own.cancelling());
    EXPECT_TRUE(own.selectedContext());
}

TEST(EventDetailsModel, FollowsAReplyUntilItSyncsAndClearsAnEarlierFailure)
{
    DetailsFake f;
    TaskCalendarEventDetailsModel model(detailsServerEvent(), detailsServices(f), {});
    model.appear();
    f.failReply = true;
    // respond throws synchronously, so failed() is already set when the call returns and no
    // operation is left to follow.
    model.respond(QStringLiteral("accepted"), f.context);
    EXPECT_TRUE(model.failed());
    EXPECT_FALSE(model.replyOperation());

    f.failReply = false;
    // The empty first answer must not end the poll, since the write may be listed only on a later
    // round.
    f.writeStates = {std::nullopt, QStringLiteral("pending"), QStringLiteral("synced")};
    model.respond(QStringLiteral("accepted"), f.context);
    EXPECT_FALSE(model.failed());
    EXPECT_EQ(model.replyOperation(), QStringLiteral("op-reply"));
    ASSERT_TRUE(settleDetails([&] { return model.replyState() == QStringLiteral("synced"); }));
    // Leaves time for further rounds, which would show up as a second post if the poll went on
    // after "synced".
    settleDetails([] { return false; }, 50);
    EXPECT_EQ(f.eventsChangedPosts, 1);

    // A conflict stops the poll and stays on screen.
    f.writeStates = {QStringLiteral("conflict")};
    model.respond(QStringLiteral("declined"), f.context);
    ASSERT_TRUE(settleDetails([&] { return model.replyState() == QStringLiteral("conflict"); }));
    EXPECT_EQ(f.eventsChangedPosts, 1);
}

// Hidden, the panel stops asking after its reply; shown again it reads on until the write
// settles, so the status line never stays on a state that has passed.
TEST(EventDetailsModel, AReplyFollowedAgainWhenThePanelShowsAgain)
{
    DetailsFake f;
    TaskCalendarEventDetailsModel model(detailsServerEvent(), detailsServices(f), {});
    model.appear();
    f.writeStates = {QStringLiteral("pending")};
    model.respond(QStringLiteral("accepted"), f.context);
    ASSERT_TRUE(settleDetails([&] { return model.replyState() == QStringLiteral("pending"); }));
    model.disappear();
    // Lets a round already under way finish on "pending". Without this pause it could pick up the
    // "synced" set next and look like a read made while hidden.
    settleDetails([] { return false; }, 30);
    f.writeStates = {QStringLiteral("synced")};
    settleDetails([] { return false; }, 30);
    EXPECT_EQ(model.replyState(), QStringLiteral("pending"));   // nothing read while hidden

    model.appear();
    ASSERT_TRUE(settleDetails([&] { return model.replyState() == QStringLiteral("synced"); }));
    settleDetails([] { return false; }, 30);
    EXPECT_EQ(f.eventsChangedPosts, 1);
    EXPECT_EQ(model.replyOperation(), QStringLiteral("op-reply"));
}

// The guests are sorted and the description rendered off the window's thread; what a newer
// event asked for wins over an older answer that comes later, and nothing lands once the panel
// went away.
TEST(EventDetailsModel, GuestsAndTheDescriptionAreMadeOffTheWindowsThread)
{
    DetailsFake f;
    TaskCalendarEventDetailsModel::Services services = detailsServices(f);
    QThread *window = QThread::currentThread();
    // Shared ownership keeps the counters alive for a worker that finishes late, and they are
    // atomic because sorting and rendering may run at the same time.
    auto offWindow = std::make_shared<std::atomic<int>>(0);
    auto onWindow = std::make_shared<std::atomic<int>>(0);
    const auto where = [=] { (QThread::currentThread() == window ? *onWindow : *offWindow) += 1; };
    services.sortAttendees = [where](std::vector<CalendarEventAttendee> details, std::vector<QString> names) {
        where();
        // The first event's guests take long: the second event's answer comes first.
        if (!names.empty() && names.front() == QStringLiteral("Slow"))
            std::this_thread::sleep_for(std::chrono::milliseconds(80));
        return displayAttendees(details, names);
    };
    services.renderDescription = [where](std::optional<QString> text) {
        where();
        if (text == QStringLiteral("slow"))
            std::this_thread::sleep_for(std::chrono::milliseconds(80));
        return text;
    };
    TaskCalendarEvent first;
    first.id = QStringLiteral("server:7:1");
    first.attendees = {QStringLiteral("Slow")};
    first.eventDescription = QStringLiteral("slow");
    TaskCalendarEventDetailsModel model(first, services, {});
    model.appear();
    // Checked before events are handled: appear() only hands the work out and leaves both results
    // empty.
    EXPECT_TRUE(model.sortedAttendees().empty()) << "nothing sorted on the window's thread";
    EXPECT_FALSE(model.descriptionText());

    TaskCalendarEvent second = first;
    second.id = QStringLiteral("server:7:2");
    second.attendees = {QStringLiteral("Zed"), QStringLiteral("Ann")};
    second.eventDescription = QStringLiteral("Agenda");
    model.setEvent(second);
    ASSERT_TRUE(settleDetails([&] { return model.sortedAttendees().size() == 2u && model.descriptionText(); }));
    // Longer than the 80 ms the first event's work sleeps, so its late answers have come in before
    // the checks.
    settleDetails([] { return false; }, 200);
    ASSERT_EQ(model.sortedAttendees().size(), 2u) << "the first event's late answer is dropped";
    EXPECT_EQ(model.sortedAttendees()[0].name, QStringLiteral("Ann"));
    EXPECT_EQ(model.descriptionText(), QStringLiteral("Agenda"));
    EXPECT_EQ(*onWindow, 0);
    // Two events with one sort and one rendering each make 4. Neither event has a serverID, so no
    // context read adds another sort.
    EXPECT_EQ(*offWindow, 4);

    // Gone from screen while a rendering runs: its answer does not land; back, it is made again.
    TaskCalendarEvent third = second;
    third.attendees = {QStringLiteral("Slow")};
    third.eventDescription = QStringLiteral("slow");
    model.setEvent(third);
    model.disappear();
    settleDetails([] { return false; }, 200);
    // The two guests of the second event stay in place until a new sort lands, whereas the
    // description is already empty.
    EXPECT_EQ(model.sortedAttendees().size(), 2u);
    EXPECT_FALSE(model.descriptionText());
    model.appear();
    ASSERT_TRUE(settleDetails([&] { return model.descriptionText() == QStringLiteral("slow"); }));
    ASSERT_TRUE(settleDetails([&] { return model.sortedAttendees().size() == 1u; }));
}
