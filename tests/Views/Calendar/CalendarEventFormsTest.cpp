/*
 * Drives the calendar's cancellation, changes, time-review and editor widgets and their models,
 * plus the follow-up and search-snapshot helpers, against fake services held in local variables.
 * Factory helpers fill a Services struct with lambdas that capture a fake or a queue by reference,
 * so a test changes the variable and the model sees it at its next call. Those variables must
 * therefore outlive the model or widget under test. The fake pauses are 1 ms timers, so polling
 * advances only while a test runs the event loop: settleForms waits for a condition, and spinForms
 * gives polling time to go on when a test means to show that it has stopped. The appearance
 * override is process-wide, and the tests that set it clear it at their end.
 */
#include "Ostrel/CalendarBoard/Events/CalendarEventCancellation.h"
#include "Ostrel/CalendarBoard/Events/CalendarEventCancellationModel.h"
#include "Ostrel/CalendarBoard/Events/CalendarEventChanges.h"
#include "Ostrel/CalendarBoard/Events/CalendarEventChangesModel.h"
#include "Ostrel/CalendarBoard/Events/CalendarEventTimeReview.h"
#include "Ostrel/CalendarBoard/Events/CalendarEventEditor.h"
#include "OstrelKit/Calendar/CalendarFollowUpContext.h"
#include "Ostrel/CalendarBoard/Events/CalendarSearchSnapshotReader.h"
#include "OstrelKit/Calendar/CalendarSources.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/LineLimitedLabel.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Base/ContinuousTimer.h"
#include "OstrelKit/Models/APIDate.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>

#include <QCoro/QCoroTimer>
#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>

using namespace ostrel;
using namespace ostrel::calendar;

namespace {

// Asks the condition first, so one that already holds costs no event processing, and asks once
// more after the deadline, so a change made in the last pass still counts. A timeout returns false
// instead of failing the test, which is why callers wrap the call in ASSERT_TRUE or EXPECT_TRUE.
template <typename Predicate> bool settleForms(Predicate done, int limitMs = 2000)
{
    // The elapsed timer is monotonic, so a change of the system's wall clock neither shortens nor
    // stretches the wait.
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Has no early exit, unlike settleForms. Tests note a counter, spin, and compare: with fake pauses
// of 1 ms, 30 ms is room for many further reads, so an unchanged counter means the polling ended.
void spinForms(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The baseline context: editing, scopes and both access rights are granted, so a test that expects
// a refusal has to withdraw just one of them. With the default arguments the event has no scope
// and no guests.
CalendarEventEditContext formsContext(std::optional<QString> scope = std::nullopt, std::vector<QString> guests = {})
{
    CalendarEventEditContext c;
    c.id = 42;
    c.sourceID = 7;
    c.editingEnabled = true;
    c.scopesEnabled = true;
    c.access.canCancel = true;
    c.access.canEdit = true;
    c.draft.title = QStringLiteral("Standup");
    // The draft runs 30 minutes, from 10:00 to 10:30 UTC, while its time zone is Europe/Berlin.
    // The time-review test relies on the two being different, to see that moving the times leaves
    // the zone alone.
    c.draft.startsAt = QStringLiteral("2025-03-07T10:00:00Z");
    c.draft.endsAt = QStringLiteral("2025-03-07T10:30:00Z");
    c.draft.timeZone = QStringLiteral("Europe/Berlin");
    c.draft.guests = std::move(guests);
    c.scope = std::move(scope);
    return c;
}

// The script and the record of one cancellation. A test sets what the services answer and
// afterwards reads what the model asked of them.
struct CancelFake {
    std::optional<QString> account = QStringLiteral("acct");
    // One entry for each accepted cancellation, holding its notify flag. The size counts
    // submissions, and a refused one adds nothing.
    std::vector<bool> notifies;
    bool refuse = false;
    // One entry is used up by each read, and the last one stays and repeats. With {nullopt,
    // "pending", "deleted"} the first read lists no write, the second a pending one, the third and
    // later ones a deleted one. The queue must not be empty, since each read takes its front.
    std::deque<std::optional<QString>> states{std::nullopt};
    std::optional<QString> outboxFailure;
    // Runs in the middle of a read, after it has suspended and before it returns, so a test can
    // change the fake between the start and the result of a read.
    std::function<void()> duringRead;
    int posts = 0;
};

// The lambdas hold a reference to the fake, not a copy. Declare the fake before the model, so that
// it is destroyed after it.
CalendarEventCancellationModel::Services cancelServices(CancelFake &f)
{
    CalendarEventCancellationModel::Services s;
    s.accountScope = [&f] { return f.account; };
    s.queueCancel = [&f](const CalendarEventEditContext &, bool notify) {
        // Throws before the flag is recorded, so a refused cancellation leaves notifies as it was.
        if (f.refuse)
            throw std::runtime_error("refused");
        f.notifies.push_back(notify);
        // The same ID comes back in eventWrites and pendingMutations below. It ties the listed
        // write and the queued mutation to the operation that the confirmation started, so the
        // three must stay equal.
        return QStringLiteral("op-c");
    };
    s.eventWrites = [&f]() -> QCoro::Task<std::vector<CalendarEventWrite>> {
        // Suspending first makes the read finish from the event loop and not inside the call that
        // starts it. A test can thus look at the model between the confirmation and the first
        // result.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (f.duringRead)
            f.duringRead();
        // A copy, because the pop below destroys the front element while its value is still
        // needed.
        const auto state = f.states.front();
        // Keeps the last entry, so front() stays valid however often the model polls.
        if (f.states.size() > 1)
            f.states.pop_front();
        std::vector<CalendarEventWrite> writes;
        // Without a state the list comes back empty, which stands for a service that doesn't know
        // the write yet.
        if (state) {
            CalendarEventWrite w;
            w.operationID = QStringLiteral("op-c");
            w.state = *state;
            writes.push_back(w);
        }
        co_return writes;
    };
    // Lists the mutation at any time, even before a confirmation. Whether it has failed is told by
    // failureOf alone.
    s.pendingMutations = [] {
        SyncOp::EventMutation m;
        m.operationID = QStringLiteral("op-c");
        return std::vector<SyncOp::EventMutation>{m};
    };
    s.failureOf = [&f](const SyncOp::EventMutation &) { return f.outboxFailure; };
    // Ignores the requested duration, so pauses of seconds pass in about a millisecond. The
    // suspend test clears this to get the model's own pause.
    s.sleep = [](double) -> QCoro::Task<> { co_await QCoro::sleepFor(std::chrono::milliseconds(1)); };
    s.postEventsChanged = [&f] { ++f.posts; };
    return s;
}

// The title goes into the JSON as it stands, so pass one without quotes or backslashes.
// localCreate("op-a", "Plan") yields {"action":"create","fields":{"title":"Plan"}}.
SyncOp::EventMutation localCreate(const char *id, const char *title)
{
    SyncOp::EventMutation m;
    m.operationID = QString::fromUtf8(id);
    m.fields = QByteArray(R"({"action":"create","fields":{"title":")") + title + "\"}}";
    return m;
}

// The queue is captured by reference and copied out at each call, so a mutation pushed by the test
// shows up the next time the model asks. Pass a pointer as outboxChanged to get hold of the
// model's change callback, or null to drop it.
CalendarEventChangesModel::Services changesServices(std::vector<SyncOp::EventMutation> &queue, std::function<void()> *outboxChanged)
{
    CalendarEventChangesModel::Services s;
    s.accountScope = [] { return std::optional<QString>(QStringLiteral("acct")); };
    s.pendingMutations = [&queue] { return queue; };
    s.failureOf = [](const SyncOp::EventMutation &) { return std::optional<QString>(); };
    s.retryQueued = [](const QString &) {};
    s.sleep = [](double) -> QCoro::Task<> { co_await QCoro::sleepFor(std::chrono::milliseconds(1)); };
    // The pointer is captured by value, so its target must exist when the model subscribes. The
    // QObject argument is ignored, so nothing here drops the stored callback when that object goes
    // away.
    s.watchOutbox = [outboxChanged](QObject *, std::function<void()> changed) {
        if (outboxChanged)
            *outboxChanged = std::move(changed);
    };
    return s;
}

// The read returns an empty list without suspending, so whatever rows a panel shows with these
// inputs come from the local queue.
CalendarEventChangesModel::Inputs changesInputs()
{
    CalendarEventChangesModel::Inputs inputs;
    // Captures nothing, so the coroutine doesn't depend on the lambda object staying alive.
    inputs.read = []() -> QCoro::Task<std::vector<CalendarEventWrite>> { co_return std::vector<CalendarEventWrite>{}; };
    inputs.canRetry = true;
    inputs.onClose = [] {};
    return inputs;
}

// Matches the whole text exactly and returns the first hit, hidden labels included. The result is
// null when there is none, so callers assert it before use.
QLabel *labelWithText(QWidget *root, const QString &text)
{
    for (QLabel *label : root->findChildren<QLabel *>())
        if (label->text() == text)
            return label;
    return nullptr;
}

} // namespace

// The notify flag is true when the event has guests or the scope is the series, even one without
// guests. A single occurrence without guests behaves like a plain event.
TEST(CalendarEventCancellation, SeriesAndGuestsDecideTextsAndNotification)
{
    struct Case {
        std::optional<QString> scope;
        std::vector<QString> guests;
        const char *title;
        bool notify;
    };
    const Case cases[] = {
        {std::nullopt, {}, "Cancel event", false},
        {std::nullopt, {QStringLiteral("a@x.org")}, "Cancel event", true},
        {QStringLiteral("series"), {}, "Cancel series", true},
        {QStringLiteral("occurrence"), {}, "Cancel event", false},
    };
    for (const Case &c : cases) {
        CancelFake f;
        // The braces fill the context, the host's own submit and the close callback, in that
        // order. With an empty submit the cancellation goes through queueCancel of the fake.
        CalendarEventCancellationModel model({formsContext(c.scope, c.guests), {}, {}}, cancelServices(f));
        EXPECT_EQ(model.title(), QString::fromUtf8(c.title));
        // Queuing happens inside this call: the checks below run without any turn of the event
        // loop.
        model.confirmCancellation();
        ASSERT_EQ(f.notifies.size(), 1u);
        EXPECT_EQ(f.notifies[0], c.notify);
        // Queuing alone announces the change once, before the service has answered anything.
        EXPECT_EQ(f.posts, 1);
    }
    // The unary plus turns each captureless lambda into a plain function pointer. Without it the
    // three would have three different types, and the braced list could not be deduced. Each one
    // withdraws a single permission, so each is shown to be enough on its own to block the
    // cancellation.
    for (auto strip : {+[](CalendarEventEditContext &c) { c.scopesEnabled = false; }, +[](CalendarEventEditContext &c) { c.editingEnabled = false; },
                       +[](CalendarEventEditContext &c) { c.access.canCancel = false; }}) {
        CancelFake f;
        CalendarEventEditContext context = formsContext();
        strip(context);
        CalendarEventCancellationModel model({context, {}, {}}, cancelServices(f));
        EXPECT_FALSE(model.mayCancel());
        // Called although mayCancel() is false: the model itself has to refuse, not just the
        // button that leads here.
        model.confirmCancellation();
        EXPECT_TRUE(f.notifies.empty());
    }
    // A host's own submit keeps the confirmation and posts nothing; a refusal shows the failure.
    CancelFake f;
    int submitted = 0;
    CalendarEventCancellationModel hosted({formsContext(), [&](const CalendarEventEditContext &, bool) { return QString::number(++submitted); }, {}},
                                          cancelServices(f));
    // The submit returns "1", yet operation() stays empty below: an ID from the host is not taken
    // as an operation for this model to follow.
    hosted.confirmCancellation();
    EXPECT_EQ(submitted, 1);
    EXPECT_FALSE(hosted.operation());
    EXPECT_EQ(f.posts, 0);
    // Set only now, as the hosted model above goes through its own submit and the fake's refusal
    // would not reach it.
    f.refuse = true;
    CalendarEventCancellationModel refused({formsContext(), {}, {}}, cancelServices(f));
    // The fake throws inside this call. The model has to catch it and turn it into failed(), or
    // the exception would leave the test body.
    refused.confirmCancellation();
    EXPECT_TRUE(refused.failed());
    EXPECT_FALSE(refused.operation());
}

TEST(CalendarEventCancellation, FollowsTheCancellationUntilDeletedOrSettled)
{
    CancelFake f;
    // Three reads are needed to reach the end: no write yet, then pending, then deleted. An empty
    // list must not be taken for a finished cancellation.
    f.states = {std::nullopt, QStringLiteral("pending"), QStringLiteral("deleted")};
    CalendarEventCancellationModel model({formsContext(), {}, {}}, cancelServices(f));
    model.appear();
    model.confirmCancellation();
    // Checked before the event loop has run, so this is the line shown from the confirmation on,
    // while no read has finished.
    EXPECT_EQ(model.statusLine(), QStringLiteral("Cancellation is waiting to sync. The event stays visible until the calendar confirms it."));
    ASSERT_TRUE(settleForms([&] { return model.state() == QStringLiteral("deleted"); }));
    EXPECT_EQ(model.statusLine(), QStringLiteral("Cancelled on calendar"));
    EXPECT_FALSE(model.showsChangesButton());
    // One post came with the confirmation, so the three reads together added just one more. The
    // reads that found no write or a pending one don't announce a change each time.
    EXPECT_EQ(f.posts, 2);
    // Taken after the state settled. If the count still stands after the spin, "deleted" has ended
    // the polling.
    const int passes = model.passes();
    spinForms(30);
    EXPECT_EQ(model.passes(), passes);

    // An outbox failure for a write the service never lists shows the failed line and stops.
    CancelFake g;
    // The states keep their default single empty entry, so eventWrites never lists the operation.
    // The failure can reach the model only through pendingMutations and failureOf.
    g.outboxFailure = QStringLiteral("rejected");
    CalendarEventCancellationModel failing({formsContext(), {}, {}}, cancelServices(g));
    failing.appear();
    failing.confirmCancellation();
    ASSERT_TRUE(settleForms([&] { return failing.state() == QStringLiteral("failed"); }));
    const int stopped = failing.passes();
    spinForms(30);
    EXPECT_EQ(failing.passes(), stopped);
    // Closing the changes view polls again at once.
    failing.setChanges(true);
    failing.setChanges(false);
    // The failed state had ended the polling, so a count above the one noted before can only come
    // from the restart.
    ASSERT_TRUE(settleForms([&] { return failing.passes() > stopped; }));

    // An account switch during a read closes the sheet.
    CancelFake h;
    int closes = 0;
    // The read starts under "acct" and returns under "other". Changing the account before the read
    // would not test this, as the model has to notice a difference across the suspension.
    h.duringRead = [&] { h.account = QStringLiteral("other"); };
    CalendarEventCancellationModel switching({formsContext(), {}, [&] { ++closes; }}, cancelServices(h));
    switching.appear();
    switching.confirmCancellation();
    ASSERT_TRUE(settleForms([&] { return closes == 1; }));
}

// The sheet as a person meets it: a long event title stops at three lines, cut with an ellipsis
// (its whole text still read out), and the following form's two buttons are quiet-state buttons
// in the subtle solid look that take the keyboard and answer Return.
TEST(CalendarEventCancellationWidget, ALongTitleStopsAtThreeLinesAndTheFollowingButtonsAreQuietStateButtons)
{
    // The fake and the close counter are declared before the window and the dialog, so they are
    // destroyed later. The sheet's callbacks refer to both.
    CancelFake f;
    CalendarEventEditContext context = formsContext();
    context.draft.title = QStringLiteral("Quarterly planning review with the whole product group").repeated(6).trimmed();
    int closes = 0;
    QWidget window;
    // Made on the heap and handed to the dialog, and the test doesn't delete it itself. The
    // reference below is only a shorter way to reach it.
    auto *sheetPointer = new CalendarEventCancellation({.context = context, .onClose = [&] { ++closes; }}, cancelServices(f));
    CalendarEventCancellation &sheet = *sheetPointer;
    AppDialogSheet dialog(sheetPointer, &window);
    window.show();
    dialog.open();
    QCoreApplication::processEvents();
    // Sized as a dialog presents it, or on its own, every wrapped text gets the height its lines
    // need: the long title must not make the sheet lay its texts out for a wider column.
    const auto textsFit = [](QWidget &root) {
        // Goes through every label and not just the title, since one long text can upset the
        // layout of its neighbours.
        for (QLabel *label : root.findChildren<QLabel *>()) {
            if (!label->isVisible() || !label->wordWrap())
                continue;
            SCOPED_TRACE(label->text().left(40).toStdString());
            // heightForWidth gives the height the wrapped text needs at the width the label really
            // got. A label lower than that would cut off its last lines.
            EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        }
    };
    textsFit(sheet);
    {
        // A second fake, so this sheet has nothing in common with the dialog's sheet. It is
        // declared first and so outlives the widget in this block.
        CancelFake idle;
        CalendarEventCancellation alone({.context = context, .onClose = [] {}}, cancelServices(idle));
        alone.show();
        QCoreApplication::processEvents();
        // The size is adjusted only after the sheet has been shown and its events handled. The
        // pass after it delivers the resize and layout events before the labels are measured.
        alone.adjustSize();
        QCoreApplication::processEvents();
        textsFit(alone);
    }

    // The type is part of the search: a plain QLabel under the same name would give null and fail
    // the check below.
    auto *title = sheet.findChild<LineLimitedLabel *>(QStringLiteral("calendar.event.cancellation.event-title"));
    EXPECT_TRUE(title) << "the event's title is a label of at most three lines";
    // A guard instead of an ASSERT, so a missing title doesn't keep the buttons further down from
    // being checked.
    if (title) {
        EXPECT_EQ(title->maximumLines(), 3);
        const QStringList lines = title->shownLines();
        EXPECT_EQ(lines.size(), 3);
        EXPECT_TRUE(!lines.isEmpty() && lines.last().endsWith(QChar(0x2026)));
        EXPECT_EQ(title->text(), context.draft.title);
        EXPECT_EQ(title->font().weight(), QFont::Medium);
    }

    // A settled state ends the polling, so no read is left running past the test.
    f.states = {std::nullopt, QStringLiteral("conflict")};
    sheet.model().confirmCancellation();
    // The first read finds no write and the second the conflict, so this needs two passes of the
    // polling.
    ASSERT_TRUE(settleForms([&] { return sheet.model().state() == QStringLiteral("conflict"); }));
    for (const char *name : {"calendar.event.cancel.changes", "calendar.event.cancel.done"}) {
        SCOPED_TRACE(name);
        auto *button = sheet.findChild<StyledButton *>(QString::fromLatin1(name));
        ASSERT_TRUE(button);
        EXPECT_TRUE(button->isVisible());
        // get_if returns null when the variant holds another kind of look, so a wrong style fails
        // the check below instead of throwing.
        const auto *look = std::get_if<HeaderActionStyle>(&button->look());
        EXPECT_TRUE(look && *look == HeaderActionStyle::subtleSolid);
        EXPECT_TRUE(button->currentState().quietStateAction);
        EXPECT_GE(button->sizeHint().height(), 36);
        // The policy is a set of bits, so this accepts a button that takes focus by Tab alone as
        // well as one that also takes it by click.
        EXPECT_NE(button->focusPolicy() & Qt::TabFocus, 0);
    }
    auto *done = sheet.findChild<StyledButton *>(QStringLiteral("calendar.event.cancel.done"));
    EXPECT_EQ(done->accessibleName(), QStringLiteral("Done"));
    done->setFocus();
    QTest::keyClick(done, Qt::Key_Return);
    // Also shows that neither the confirmation nor the conflict closed the sheet, as the counter
    // started at 0 and nothing has reset it.
    EXPECT_EQ(closes, 1);
}

// Five local mutations and three writes become five rows. "op-synced" vanishes with its finished
// write, and the two "zz-create" copies become one. The local rows come first, in the order
// "aa-cancel", "mm-reply", "zz-create", followed by the conflicting and the pending write.
TEST(CalendarEventChanges, ListsLocalChangesAndUnfinishedWrites)
{
    auto mutation = [](const char *id, const char *fields, bool cancelCreate = false) {
        SyncOp::EventMutation m;
        m.operationID = QString::fromUtf8(id);
        m.fields = QByteArray(fields);
        m.cancelCreate = cancelCreate;
        return m;
    };
    auto write = [](std::int64_t id, const char *op, const char *state, const char *request) {
        CalendarEventWrite w;
        w.id = id;
        w.operationID = QString::fromUtf8(op);
        w.state = QString::fromUtf8(state);
        w.request = QByteArray(request);
        return w;
    };
    CalendarEventDraft plan = formsContext().draft;
    // The draft's own title is "Standup". Replacing it means that the "Plan" found in the fourth
    // row was read out of the write's request.
    plan.title = QStringLiteral("Plan");
    // Carries a whole draft and not only a title, unlike the local creates below.
    const QByteArray planCreate = QByteArray(R"({"action":"create","fields":)") + QByteArray::fromStdString(plan.toJson().dump()) + "}";
    std::vector<CalendarEventWrite> listed = {
        write(1, "op-synced", "synced", R"({"action":"update"})"),
        write(2, "op-conflict", "conflict", planCreate.constData()),
        write(3, "op-pending", "pending", R"({"action":"update"})"),
    };
    CalendarEventChangesModel::Inputs inputs;
    // Reads the variable anew at each call, so assigning to it later changes what the next poll
    // finds.
    inputs.read = [&]() -> QCoro::Task<std::vector<CalendarEventWrite>> { co_return std::vector<CalendarEventWrite>(listed); };
    inputs.canRetry = false;
    // Stands in for the outbox queue, which is why no pendingMutations service is set below.
    inputs.localMutationsOverride = std::vector<SyncOp::EventMutation>{
        mutation("op-synced", R"({"action":"update","fields":{"title":"Gone"}})"),
        mutation("zz-create", R"({"action":"create","fields":{"title":"Old"}})"),
        mutation("aa-cancel", R"({"action":"cancel","scope":"series","operation_id":"aa-cancel-123456"})"),
        mutation("zz-create", R"({"action":"create","fields":{"title":"New"}})", true),
        mutation("mm-reply", R"({"action":"respond"})"),
    };
    CalendarEventChangesModel::Services services;
    services.accountScope = [] { return std::optional<QString>(QStringLiteral("acct")); };
    services.failureOf = [](const SyncOp::EventMutation &m) {
        // Only the reply has failed. The other local rows have no failure, so a difference in
        // their buttons comes from the mutation itself.
        return m.operationID == QLatin1String("mm-reply") ? std::optional<QString>(QStringLiteral("conflict")) : std::nullopt;
    };
    services.sleep = [](double) -> QCoro::Task<> { co_await QCoro::sleepFor(std::chrono::milliseconds(1)); };
    services.timeZone = QStringLiteral("UTC");
    services.locale = QStringLiteral("en_US");
    CalendarEventChangesModel model(std::move(inputs), services);
    EXPECT_FALSE(model.showsEmptyNotice());   // local changes are listed before any read
    model.appear();
    // A single read could be the one made on appearing. The second shows that the polling goes on.
    ASSERT_TRUE(settleForms([&] { return model.reads() >= 2; }));   // "pending" keeps it polling

    const auto rows = model.rows();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].title, QStringLiteral("Cancel series"));
    EXPECT_EQ(rows[0].subtitle, QStringLiteral("All events in this series \u00B7 aa-cance"));
    EXPECT_EQ(rows[1].title, QStringLiteral("Reply to invitation"));
    EXPECT_EQ(rows[1].stopTitle, QStringLiteral("Stop retrying"));
    // canRetry is false for this model, so the button is off here. The cancelled create in the
    // next row is the exception.
    EXPECT_FALSE(rows[1].retryEnabled);
    EXPECT_EQ(rows[2].title, QStringLiteral("New"));   // the later copy of one operation
    EXPECT_FALSE(rows[2].cancelQueuedCreate);
    EXPECT_TRUE(rows[2].retryEnabled);                 // a cancelled create may always be retried
    EXPECT_EQ(rows[3].title, QStringLiteral("Plan"));
    EXPECT_TRUE(rows[3].openInCalendar);
    EXPECT_EQ(rows[3].stopTitle, QStringLiteral("Stop retrying"));
    EXPECT_EQ(rows[3].footnote, QStringLiteral("Changes already saved to the calendar are kept."));
    // This is the pending write, which offers no retry, though it can be stopped like the
    // conflicting one.
    EXPECT_FALSE(rows[4].retry);
    EXPECT_EQ(rows[4].stopTitle, QStringLiteral("Stop retrying"));

    // Takes effect at the next poll. The local mutations are still there, so the check after it
    // shows that only writes keep the polling alive.
    listed = {};
    ASSERT_TRUE(settleForms([&] { return model.writes().empty(); }));
    const int reads = model.reads();
    spinForms(30);
    EXPECT_EQ(model.reads(), reads);   // nothing pending: polling stopped
}

// The 2-second pause between reads counts on the continuous clock: a pause begun before the
// computer is suspended for 2 seconds ends on waking with the next read, not 2 seconds after it.
TEST(CalendarEventCancellation, ItsPauseBetweenReadsCountsThroughASuspend)
{
    CancelFake f;
    // The only entry repeats for good, so the state never settles and the model goes on to its
    // next pause.
    f.states = {QStringLiteral("pending")};
    CalendarEventCancellationModel::Services services = cancelServices(f);
    services.sleep = nullptr;   // the sheet's own pause
    CalendarEventCancellationModel model({formsContext(), {}, {}}, services);
    model.appear();
    model.confirmCancellation();
    ASSERT_TRUE(settleForms([&] { return model.state() == QStringLiteral("pending"); }));
    spinForms(50);
    // 50 ms have passed since the first read, far more than the fake pause would take, so it is
    // the model's own pause that holds the second read back.
    ASSERT_EQ(model.passes(), 1) << "the next read waits for the pause";
    // Moves the continuous clock on by the whole pause while almost no running time passes, which
    // is how a suspend looks to the process.
    ContinuousTimer::advanceForTesting(std::chrono::seconds(2));
    // The limit matters: 1000 ms together with the 50 ms above stays under the 2-second pause, so
    // a timer that counts only running time would not make it.
    EXPECT_TRUE(settleForms([&] { return model.passes() == 2; }, 1000)) << "the suspend counted";
    // The second read ends before its fake goes; the pause after it ends with the sheet.
    spinForms(30);
    model.disappear();
}

TEST(CalendarEventTimeReview, MovesTheDraftInUtcAndExplainsRefusals)
{
    CalendarEventDraft draft = formsContext().draft;
    // parse returns an optional that is dereferenced unchecked, so these literals have to stay
    // valid dates.
    const DateInterval range{*APIDate::parse(QStringLiteral("2025-03-07T07:00:00Z")), *APIDate::parse(QStringLiteral("2025-03-07T08:00:00Z"))};
    // The range supplies both ends: the draft goes from 30 minutes at 10:00 to 60 minutes at
    // 07:00. The original length is not kept.
    const CalendarEventDraft moved = CalendarEventTimeReview::movedDraft(draft, range);
    EXPECT_EQ(moved.startsAt, QStringLiteral("2025-03-07T07:00:00Z"));
    EXPECT_EQ(moved.endsAt, QStringLiteral("2025-03-07T08:00:00Z"));
    EXPECT_EQ(moved.timeZone, draft.timeZone);

    TaskCalendarEvent event;
    event.title = QStringLiteral("Standup");
    int closes = 0;
    CalendarEventTimeReview noServer(event, range, [&] { ++closes; });
    // The event has no server ID, so there is nothing to load and the failure is there as soon as
    // the review is shown, without a turn of the event loop.
    noServer.show();
    EXPECT_TRUE(noServer.failed());
    EXPECT_EQ(noServer.message(), QStringLiteral("Couldn\u2019t load event details. Try again."));

    event.serverID = 42;
    // Both runs report the state "write_pending" and differ only in canEdit, so the outcome can be
    // put down to that right alone.
    for (const bool canEdit : {false, true}) {
        CalendarEventTimeReview::Services services;
        services.accountScope = [] { return std::optional<QString>(QStringLiteral("acct")); };
        // canEdit is captured by value. The coroutine never suspends, so it has finished with the
        // capture by the time the call returns.
        services.readContext = [canEdit](std::int64_t) -> QCoro::Task<CalendarEventEditContext> {
            CalendarEventEditContext context = formsContext();
            context.access.canEdit = canEdit;
            context.access.state = QStringLiteral("write_pending");
            co_return context;
        };
        services.editor.editingEnabled = [] { return true; };
        CalendarEventTimeReview review(event, range, [&] { ++closes; }, services);
        review.show();
        // The context is kept even when the review then refuses to edit, so this wait ends in both
        // runs.
        ASSERT_TRUE(settleForms([&] { return review.context().has_value(); }));
        if (!canEdit) {
            EXPECT_FALSE(review.editor());
            EXPECT_EQ(review.message(), QStringLiteral("Another calendar change is still syncing. Try again after it finishes."));
        } else {
            ASSERT_TRUE(review.editor());   // write_pending only chooses the refusal's sentence
            // The service's context still says 10:00. The editor has to open on the moved time.
            EXPECT_EQ(review.editor()->model().draft().startsAt, QStringLiteral("2025-03-07T07:00:00Z"));
            // The moved times are the draft the editor starts from and don't count as an edit the
            // user has made.
            EXPECT_FALSE(review.editor()->model().hasUnsavedChanges());
        }
    }
    // Counted across all three reviews: neither a failed load nor a refusal closes the review by
    // itself.
    EXPECT_EQ(closes, 0);
}

// The sheet the review shows in is announced by the event's title, as its heading reads.
TEST(CalendarEventTimeReview, ItsSheetIsNamedByTheEvent)
{
    TaskCalendarEvent event;
    event.title = QStringLiteral("Standup");
    const DateInterval range{*APIDate::parse(QStringLiteral("2025-03-07T07:00:00Z")), *APIDate::parse(QStringLiteral("2025-03-07T08:00:00Z"))};
    // The event has no server ID, so the name can only come from the event handed in and not from
    // a loaded one. The sheet is never shown either, so the name must not depend on that.
    AppDialogSheet sheet(new CalendarEventTimeReview(event, range, [] {}));
    // Qt keeps the interface in its own cache and owns it, so it is not deleted here.
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(&sheet);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->role(), QAccessible::Dialog);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Standup"));
}

// The review's sentence takes the contrast-aware foreground in every appearance, not the label
// colour a plain text would have.
TEST(CalendarEventTimeReview, ItsSentenceTakesTheContrastForeground)
{
    TaskCalendarEvent event;
    event.title = QStringLiteral("Standup");
    const DateInterval range{*APIDate::parse(QStringLiteral("2025-03-07T07:00:00Z")), *APIDate::parse(QStringLiteral("2025-03-07T08:00:00Z"))};
    CalendarEventTimeReview review(event, range, [] {});
    review.show();
    auto *message = review.findChild<QLabel *>(QStringLiteral("calendar.event.time-review.message"));
    ASSERT_TRUE(message);
    // Without a server ID the review has failed at once, so the label holds the failure sentence
    // while the colours are compared.
    ASSERT_TRUE(review.failed());
    bool parted = false;
    for (const Appearance &appearance : Appearance::all()) {
        SCOPED_TRACE(appearance.name().toStdString());
        // The override applies to the whole process and not only to this label. The event pass
        // after it gives any queued palette update time to arrive before the colour is read.
        AppearanceMonitor::shared().setOverride(appearance);
        QCoreApplication::processEvents();
        const QColor expected = ContrastForeground::color(message, false);
        EXPECT_EQ(message->palette().color(QPalette::WindowText), expected);
        parted = parted || expected != SystemColors::color(SystemColor::label, appearance);
    }
    // Left in place, the last appearance of the loop would carry over into the tests that run
    // after this one.
    AppearanceMonitor::shared().setOverride(std::nullopt);
    EXPECT_TRUE(parted) << "the two colours must differ somewhere for this to tell them apart";
}

TEST(CalendarFollowUpContext, StoresOnePerAccountAndMergesNewerTasks)
{
    QTemporaryDir dir;
    // Declared after the directory, so the cache is gone before the directory is removed.
    ReadCache cache(dir.path());
    CalendarFollowUpContext context;
    context.seriesID = QStringLiteral("7C9E6679-7425-40DE-944B-E07FC1F90AE7");
    context.title = QStringLiteral("Weekly");
    context.scope = QStringLiteral("aaa");
    CalendarFollowUpContext::save(context, QStringLiteral("aaa"), cache);
    EXPECT_EQ(CalendarFollowUpContext::load(QStringLiteral("aaa"), cache), context);
    // An unset task ID leaves its key out of the snapshot altogether instead of writing a null.
    EXPECT_FALSE(CalendarFollowUpContext::encodeSnapshot(context).contains("taskID"));
    context.taskID = QStringLiteral("t1");
    // The second save takes the place of the first, as an account holds one context.
    CalendarFollowUpContext::save(context, QStringLiteral("aaa"), cache);
    EXPECT_EQ(CalendarFollowUpContext::load(QStringLiteral("aaa"), cache)->taskID, QStringLiteral("t1"));

    CalendarFollowUpContext other = context;
    other.scope = QStringLiteral("bbb");
    CalendarFollowUpContext::save(other, QStringLiteral("aaa"), cache);   // not this account's: ignored
    // Still the context with task "t1" saved before: a context whose scope doesn't match the
    // account neither replaces nor removes the stored one.
    EXPECT_EQ(CalendarFollowUpContext::load(QStringLiteral("aaa"), cache), context);
    EXPECT_FALSE(CalendarFollowUpContext::load(std::nullopt, cache));

    CalendarFollowUpContext bad = context;
    bad.seriesID = QString();
    // Unlike the foreign context above, this one is not merely ignored. The stored context no
    // longer loads afterwards, so saving a context without a series ID leaves the account with
    // none.
    CalendarFollowUpContext::save(bad, QStringLiteral("aaa"), cache);
    EXPECT_FALSE(CalendarFollowUpContext::load(QStringLiteral("aaa"), cache));
    CalendarFollowUpContext::save(std::nullopt, QStringLiteral("aaa"), cache);
    EXPECT_FALSE(CalendarFollowUpContext::load(QStringLiteral("aaa"), cache));
    // Being well-formed JSON with these fields is not enough for a snapshot to be accepted.
    EXPECT_FALSE(CalendarFollowUpContext::decodeSnapshot(R"({"context":{"requestID":"x","seriesID":"s","title":"t","scope":"a"}})"));

    auto task = [](const char *id, double updated) {
        TaskOut t;
        t.id = QString::fromUtf8(id);
        t.updatedAt = Date(updated);
        return t;
    };
    // Task "a" starts at 10 and is replaced by the copy at 11, keeping its first place. "b" meets
    // an equal copy and stays. "c" joins at the end with 5, ignores the equal 5 and takes the 6.
    const auto merged = mergeFollowUpTasks({task("a", 10), task("b", 10)}, {task("b", 10), task("c", 5), task("a", 11)},
                                           {task("c", 5), task("c", 6)});
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_EQ(merged[0].updatedAt, Date(11));   // strictly newer replaces in place
    EXPECT_EQ(merged[1].updatedAt, Date(10));   // an equal one is ignored
    EXPECT_EQ(merged[2].id, QStringLiteral("c"));
    EXPECT_EQ(merged[2].updatedAt, Date(6));
}

namespace {

// Builds one page of the service's answer. The cursor is raw JSON: null marks the last page, and a
// quoted string such as "\"next\"" says that more follows, so the caller brings the quotes. Titles
// are not escaped.
QByteArray searchPage(std::initializer_list<std::pair<int, const char *>> items, const char *cursor = "null", bool enabled = true)
{
    QByteArray page = R"({"items":[)";
    bool first = true;
    for (const auto &[id, title] : items) {
        if (!first)
            page += ',';
        first = false;
        // The first arg fills both places marked %1, so ID 1 gives the uid "u1". The title goes in
        // last, so a percent sign followed by a digit inside it is not taken for another place to
        // fill.
        page += QStringLiteral(R"({"id":%1,"uid":"u%1","title":"%2","source_id":1,"source_name":"Work","source_kind":"google",)"
                               R"("starts_at":"2025-03-07T10:00:00Z","ends_at":"2025-03-07T11:00:00Z","is_all_day":false})")
                    .arg(id)
                    .arg(QString::fromUtf8(title))
                    .toUtf8();
    }
    // The source covers 2000 to 2100, well beyond the dates in these tests. Where coverage is
    // missing, it is because a block has not been read and not because the source ends.
    page += QByteArray(R"(],"sources":[{"id":1,"name":"Work","enabled":)") + (enabled ? "true" : "false")
            + R"(,"availability":"available","sync_state":"ok","last_synced_at":"2025-03-01T00:00:00Z",)"
              R"("coverage_start":"2000-01-01T00:00:00Z","coverage_end":"2100-01-01T00:00:00Z"}],"connections":[],"next_cursor":)"
            + cursor + "}";
    return page;
}

// A coroutine with its own frame: a lambda's captures would die with the temporary lambda.
QCoro::Task<> takeSnapshot(CalendarSearchSnapshotReader *reader, std::optional<std::optional<CalendarSearchSnapshotReader::Snapshot>> *out)
{
    *out = co_await reader->snapshot();
}

} // namespace

// Follows one reader through its life: two callers at once, a newer stored read, a repeated
// request, and a sign-out.
TEST(CalendarSearchSnapshotReader, DecodesSavedReadsOnceAndNewestReadWins)
{
    QTemporaryDir dir;
    ReadCache cache(dir.path());
    const CalendarRangeReader::Scope scope{QStringLiteral("https://ostrel.test"), QStringLiteral("acct")};
    const GregorianCalendar utc(QStringLiteral("UTC"), 2, QStringLiteral("en_US"));
    const auto windows = CalendarEventCache::windowIntervals({*utc.date(2025, 3, 7), *utc.date(2025, 3, 8)}, utc);
    // The tests go on with windows[0], so the day must fall into exactly one block.
    ASSERT_EQ(windows.size(), 1u);
    CalendarRangeReader::store({scope, windows[0], Date(100), {searchPage({{1, "Budget"}, {2, "Standup"}})}}, cache);
    // The reader asks for this through a reference, so resetting it further down signs the reader
    // out.
    std::optional<CalendarRangeReader::Scope> signedIn = scope;
    CalendarSearchSnapshotReader reader(cache, [&] { return signedIn; });

    // The decodes run on the thread pool: a loaded machine may take a while. A wait that gave up
    // would leave a decode to resume into the reader after the test.
    constexpr int kDecodeMs = 30000;
    // The outer optional tells whether the coroutine has finished, and the inner one whether it
    // got a snapshot. A plain optional could not tell "still running" from "finished with none".
    std::optional<std::optional<CalendarSearchSnapshotReader::Snapshot>> a, b;
    // The task starts at once and runs on after the returned object is dropped. It writes through
    // the two pointers, so the reader and the result must live until the wait below has succeeded.
    takeSnapshot(&reader, &a);
    takeSnapshot(&reader, &b);
    ASSERT_TRUE(settleForms([&] { return a && b; }, kDecodeMs));
    EXPECT_EQ(reader.decodes(), 1);   // both callers shared one decode
    ASSERT_TRUE(*a && *b);
    EXPECT_EQ((*a)->events(utc).size(), 2u);

    // A later read of the block replaces its events; one that was not read to its end adds no window.
    CalendarRangeReader::store({scope, windows[0], Date(200), {searchPage({{2, "Standup moved"}})}}, cache);
    std::optional<std::optional<CalendarSearchSnapshotReader::Snapshot>> later;
    takeSnapshot(&reader, &later);
    ASSERT_TRUE(settleForms([&] { return later.has_value(); }, kDecodeMs));
    // The newer read in the cache made the kept snapshot out of date, so this request had to
    // decode again.
    EXPECT_EQ(reader.decodes(), 2);
    ASSERT_TRUE(*later);
    std::optional<std::optional<CalendarSearchSnapshotReader::Snapshot>> again;
    takeSnapshot(&reader, &again);   // the kept snapshot, handed out whole again
    ASSERT_TRUE(settleForms([&] { return again.has_value(); }, kDecodeMs));
    EXPECT_EQ(reader.decodes(), 2);
    ASSERT_TRUE(*again);
    EXPECT_EQ((*again)->windows.size(), (*later)->windows.size());
    // The first star opens the finished result and the second the snapshot in it. Both were
    // asserted above.
    const CalendarSearchSnapshotReader::Snapshot &c = **again;
    const auto events = c.events(utc);
    // The first read had two events and the newer page only one. "Budget" is gone, so a block's
    // events are replaced and not merged.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].title, QStringLiteral("Standup moved"));
    EXPECT_EQ(CalendarSearchSnapshotReader::coveredSourceIDs(windows[0], {windows[0]}, c.envelope, utc), QSet<std::int64_t>{1});
    // The envelope still names source 1 with its long coverage, but without a window that was read
    // nothing counts as covered.
    EXPECT_TRUE(CalendarSearchSnapshotReader::coveredSourceIDs(windows[0], {}, c.envelope, utc).isEmpty());

    // Two reads of the same block: the newer stops at a cursor, the older isn't JSON. Neither adds
    // a window, and the unreadable one doesn't spoil the whole decode.
    const auto unfinished = CalendarSearchSnapshotReader::Snapshot::decode(
        {{scope, windows[0], Date(300), {searchPage({{3, "Half"}}, "\"next\"")}}, {scope, windows[0], Date(250), {QByteArray("not json")}}});
    EXPECT_TRUE(unfinished.windows.empty());
    EXPECT_TRUE(unfinished.envelope.has_value());   // the newest read still names the calendars

    signedIn.reset();
    std::optional<std::optional<CalendarSearchSnapshotReader::Snapshot>> out;
    takeSnapshot(&reader, &out);
    // No wait before this: signed out, the request finishes inside the call. The result is present
    // but holds no snapshot.
    ASSERT_TRUE(out.has_value());
    EXPECT_FALSE(out->has_value());
}

// A hit of the service's search from a calendar also searched on this computer shows only where
// the saved reads hold the service's copy completely; the desktop copy stands for it otherwise.
TEST(CalendarSearchSnapshotReader, RemoteHitsOfMirroredCalendarsNeedFullCoverage)
{
    const CalendarRangeReader::Scope scope{QStringLiteral("https://ostrel.test"), QStringLiteral("acct")};
    const GregorianCalendar utc(QStringLiteral("UTC"), 2, QStringLiteral("en_US"));
    const auto windows = CalendarEventCache::windowIntervals({*utc.date(2025, 3, 7), *utc.date(2025, 3, 8)}, utc);
    ASSERT_EQ(windows.size(), 1u);
    const std::optional<CalendarSearchSnapshotReader::Snapshot> snapshot =
        CalendarSearchSnapshotReader::Snapshot::decode({{scope, windows[0], Date(100), {searchPage({{1, "Budget"}})}}});
    // Pairs desktop calendars with source IDs and keeps those whose calendar is in the second set.
    // "cal-z" isn't in it, so 9 is left out.
    const QSet<std::int64_t> mirrored = mirroredSourceIDs({{QStringLiteral("cal-a"), 1}, {QStringLiteral("cal-z"), 9}}, {QStringLiteral("cal-a")});
    EXPECT_EQ(mirrored, QSet<std::int64_t>{1});
    const DateInterval window{*utc.date(2025, 1, 1), *utc.date(2026, 1, 1)};
    const auto hit = [](std::optional<std::int64_t> source, Date start) {
        TaskCalendarEvent e;
        e.id = QStringLiteral("hit");
        e.sourceID = source;
        e.startDate = start;
        e.endDate = start.addingSeconds(3600);
        return e;
    };
    struct Case {
        const char *what;
        TaskCalendarEvent event;
        std::optional<CalendarSearchSnapshotReader::Snapshot> snapshot;
        bool shown;
    };
    // Source 1 is mirrored, so within 2025 its hit needs a read block: 7 March has one, 7 June has
    // not, and without a snapshot no day has. The 2027 hit lies outside the search window and is
    // shown regardless. Source 9 and the hit without a source are not mirrored, so the coverage
    // isn't asked for.
    const Case cases[] = {
        {"covered day of a mirrored source", hit(1, *utc.date(2025, 3, 7, 10)), snapshot, true},
        {"a block not read", hit(1, *utc.date(2025, 6, 7, 10)), snapshot, false},
        {"no snapshot", hit(1, *utc.date(2025, 3, 7, 10)), std::nullopt, false},
        {"outside the search window", hit(1, *utc.date(2027, 3, 7, 10)), std::nullopt, true},
        {"another source", hit(9, *utc.date(2025, 6, 7, 10)), std::nullopt, true},
        {"no source", hit(std::nullopt, *utc.date(2025, 6, 7, 10)), std::nullopt, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(remoteCalendarEventShown(c.event, mirrored, c.snapshot, window, utc), c.shown) << c.what;
}

TEST(CalendarSearchSnapshotReader, SearchEventsHoldTheWatchedDesktopCalendarsEachCalendarOnce)
{
    const CalendarRangeReader::Scope scope{QStringLiteral("https://ostrel.test"), QStringLiteral("acct")};
    const GregorianCalendar utc(QStringLiteral("UTC"), 2, QStringLiteral("en_US"));
    const auto windows = CalendarEventCache::windowIntervals({*utc.date(2025, 3, 7), *utc.date(2025, 3, 8)}, utc);
    ASSERT_EQ(windows.size(), 1u);
    const auto snapshot = CalendarSearchSnapshotReader::Snapshot::decode({{scope, windows[0], Date(100), {searchPage({{1, "Budget"}, {2, "Standup"}})}}});
    const auto desktop = [&](const char *id, const char *calendar, Date start) {
        TaskCalendarEvent e;
        e.id = QString::fromLatin1(id);
        e.title = e.id;
        e.startDate = start;
        e.endDate = start.addingSeconds(3600);
        e.macCalendarID = QString::fromLatin1(calendar);
        return e;
    };
    const Date ten = *utc.date(2025, 3, 7, 10);
    // "mac:hidden" is in "cal-c", which is not watched, so it appears in none of the results.
    // "mac:standup" takes part only while "cal-a" isn't paired with source 1. "mac:far" lies in
    // 2027, far outside the window of March 2025.
    const std::vector<TaskCalendarEvent> desktopEvents{desktop("mac:standup", "cal-a", ten), desktop("mac:dentist", "cal-b", ten),
                                                       desktop("mac:hidden", "cal-c", ten),
                                                       desktop("mac:far", "cal-b", *utc.date(2027, 3, 7, 10))};
    const QSet<QString> watched{QStringLiteral("cal-a"), QStringLiteral("cal-b")};
    const DateInterval window{*utc.date(2025, 3, 1), *utc.date(2025, 4, 1)};
    // Compares IDs as a set, since the order of the events is not part of what is checked here.
    const auto ids = [](const std::vector<TaskCalendarEvent> &events) {
        QSet<QString> out;
        for (const TaskCalendarEvent &e : events)
            out.insert(e.id);
        return out;
    };
    // cal-a is the desktop copy of source 1, whose saved read covers the day: the service's copy.
    // Events far from the window are searched too.
    EXPECT_EQ(ids(calendarSearchEvents(desktopEvents, watched, snapshot, {{QStringLiteral("cal-a"), 1}}, window, utc)),
              (QSet<QString>{QStringLiteral("server:1:1"), QStringLiteral("server:1:2"), QStringLiteral("mac:dentist"), QStringLiteral("mac:far")}));
    // Without that choice the two are different calendars.
    EXPECT_EQ(ids(calendarSearchEvents(desktopEvents, watched, snapshot, {}, window, utc)),
              (QSet<QString>{QStringLiteral("server:1:1"), QStringLiteral("server:1:2"), QStringLiteral("mac:dentist"),
                             QStringLiteral("mac:standup"), QStringLiteral("mac:far")}));
    // The snapshot's service events more than a year from the search's window are searched too.
    const DateInterval nextYear{*utc.date(2026, 6, 1), *utc.date(2026, 7, 1)};
    EXPECT_EQ(ids(calendarSearchEvents({}, watched, snapshot, {}, nextYear, utc)),
              (QSet<QString>{QStringLiteral("server:1:1"), QStringLiteral("server:1:2")}));
    // No saved read covers June 2026, yet pairing "cal-a" with source 1 doesn't drop the service's
    // two events.
    EXPECT_EQ(ids(calendarSearchEvents({}, watched, snapshot, {{QStringLiteral("cal-a"), 1}}, nextYear, utc)),
              (QSet<QString>{QStringLiteral("server:1:1"), QStringLiteral("server:1:2")}));
}

// The event panels' headings are 16 design points semibold, their captions the house's caption
// type in the muted foreground, and the editor's form, notice and actions stand 16 apart.
TEST(EventPanels, HeadingsAndCaptionsTakeTheHousesType)
{
    const QFont heading = Typography::font(16, QFont::DemiBold);
    // An ASSERT inside a lambda leaves only the lambda, so the test goes on after a missing
    // heading. It also requires the lambda to return nothing.
    const auto expectHeading = [&](QWidget *panel, const char *name) {
        auto *title = panel->findChild<QLabel *>(QString::fromLatin1(name));
        ASSERT_TRUE(title) << name;
        EXPECT_DOUBLE_EQ(title->font().pointSizeF(), heading.pointSizeF()) << name;
        EXPECT_EQ(title->font().weight(), QFont::DemiBold) << name;
    };
    const auto expectCaption = [](QLabel *label, const char *what) {
        ASSERT_TRUE(label) << what;
        EXPECT_DOUBLE_EQ(label->font().pointSizeF(), Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium)).pointSizeF())
            << what;
        // The expected colour is worked out for the label's own appearance, so the check holds
        // whichever one the test runs in.
        EXPECT_EQ(label->palette().color(QPalette::WindowText), SystemAppearance::metadataLabel(Environment::appearance(label))) << what;
    };

    CalendarSourceOut team;
    team.id = 3;
    team.name = QStringLiteral("Team");
    team.kind = CalendarKind::google;
    team.enabled = true;
    // The optional has to be given a value before its field can be set through the arrow.
    team.eventAccess = CalendarEventAccessOut{};
    team.eventAccess->canCreate = true;
    CalendarEventEditorModel::Inputs editorInputs;
    editorInputs.initialDraft = formsContext().draft;
    editorInputs.initialSources = std::vector<CalendarSourceOut>{team};
    editorInputs.editingEnabledOverride = true;
    editorInputs.onClose = [] {};
    CalendarEventEditorModel::Services editorServices;
    editorServices.accountScope = [] { return std::optional<QString>(QStringLiteral("acct")); };
    editorServices.watchOutbox = [](QObject *, std::function<void()>) {};
    CalendarEventEditor editor(std::move(editorInputs), editorServices);
    editor.show();
    ASSERT_TRUE(settleForms([&] { return !editor.model().loading(); }));
    expectHeading(&editor, "calendar.event.editor.title");
    auto *scroll = editor.findChild<QScrollArea *>(QStringLiteral("calendar.event.form-scroll"));
    auto *save = editor.findChild<QAbstractButton *>(QStringLiteral("calendar.event.save"));
    ASSERT_TRUE(scroll && save);
    // Both positions are in the coordinates of the scroll area's parent. QRect::bottom() is the
    // last row inside the rectangle, so one is added: with a bottom of 399, a button at 416 stands
    // 416 - 400 = 16 apart.
    EXPECT_EQ(save->mapTo(scroll->parentWidget(), QPoint()).y() - (scroll->geometry().bottom() + 1), 16);

    // Declared before the panel, whose services keep a reference to it.
    std::vector<SyncOp::EventMutation> queue = {localCreate("op-a", "Plan")};
    CalendarEventChanges changes(changesInputs(), changesServices(queue, nullptr));
    changes.show();
    // The rows are looked up only after the first read has ended, so they aren't replaced while
    // the labels are being measured.
    ASSERT_TRUE(settleForms([&] { return changes.model().reads() >= 1 && !changes.model().busy(); }));
    expectHeading(&changes, "calendar.changes.title");
    expectCaption(labelWithText(&changes, QStringLiteral("Waiting to sync")), "status line");
    QLabel *rowTitle = labelWithText(&changes, QStringLiteral("Plan"));
    ASSERT_TRUE(rowTitle);
    EXPECT_DOUBLE_EQ(rowTitle->font().pointSizeF(), Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Medium)).pointSizeF());
    EXPECT_EQ(rowTitle->font().weight(), QFont::Medium);

    CancelFake f;
    // A guest puts the sheet in the case that sends out notifications, to which the notice looked
    // up below belongs.
    CalendarEventCancellation cancellation({.context = formsContext(std::nullopt, {QStringLiteral("a@example.com")}), .onClose = [] {}},
                                           cancelServices(f));
    cancellation.show();
    expectHeading(&cancellation, "calendar.event.cancellation.title");
    // The sheet's captions are in the contrast foreground, in every appearance.
    QLabel *notice = labelWithText(&cancellation, QStringLiteral("Cancelling sends a cancellation to everyone on the guest list."));
    ASSERT_TRUE(notice);
    EXPECT_DOUBLE_EQ(notice->font().pointSizeF(), Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium)).pointSizeF());
    bool parted = false;
    for (const Appearance &appearance : Appearance::all()) {
        SCOPED_TRACE(appearance.name().toStdString());
        AppearanceMonitor::shared().setOverride(appearance);
        QCoreApplication::processEvents();
        const QColor expected = ContrastForeground::color(notice, false);
        EXPECT_EQ(notice->palette().color(QPalette::WindowText), expected);
        // The plain caption colour is the one expectCaption looks for in the changes panel. The
        // two must differ in at least one appearance, or the loop would pass with the wrong one.
        parted = parted || expected != SystemAppearance::metadataLabel(appearance);
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
    EXPECT_TRUE(parted) << "the two colours must differ somewhere for this to tell them apart";
}

// A local change stacks its buttons one under another; a write keeps Retry and its discard side
// by side and puts "Open in calendar" under them.
TEST(CalendarEventChanges, LocalButtonsStackAndAWritesActionsShareARow)
{
    std::vector<SyncOp::EventMutation> queue = {localCreate("op-a", "Plan")};
    CalendarEventChangesModel::Services services = changesServices(queue, nullptr);
    // Each local mutation has failed with a conflict, and the row of "op-a" is expected to offer
    // all three buttons: cancelling the create, retrying and stopping.
    services.failureOf = [](const SyncOp::EventMutation &) { return std::optional<QString>(QStringLiteral("conflict")); };
    CalendarEventChangesModel::Inputs inputs = changesInputs();
    inputs.read = []() -> QCoro::Task<std::vector<CalendarEventWrite>> {
        const auto write = [](std::int64_t id, const char *state) {
            CalendarEventWrite w;
            w.id = id;
            // Write 7 gets the operation "op-w7", which matches no local mutation, so writes and
            // local changes keep their separate rows.
            w.operationID = QStringLiteral("op-w%1").arg(id);
            w.state = QString::fromLatin1(state);
            w.request = R"({"action":"update","fields":{"title":"Lunch"}})";
            return w;
        };
        // The two states bring different buttons: the failed write is checked for Retry and Stop,
        // the conflicting one for Stop and Open.
        co_return std::vector<CalendarEventWrite>{write(7, "failed"), write(8, "conflict")};
    };
    CalendarEventChanges panel(std::move(inputs), services);
    // A fixed size keeps the layout from depending on the panel's own size hint.
    panel.resize(420, 500);
    panel.show();
    ASSERT_TRUE(settleForms([&] { return panel.model().reads() >= 1 && !panel.model().busy(); }));
    // Maps each button into the panel's coordinates, since positions within different parents
    // can't be compared. A missing button gives a default QRect, which is not valid and is caught
    // by the asserts below.
    const auto frame = [&](const char *name) {
        auto *button = panel.findChild<QAbstractButton *>(QStringLiteral("calendar.changes.") + QLatin1String(name));
        return button ? QRect(button->mapTo(&panel, QPoint()), button->size()) : QRect();
    };
    const QRect cancel = frame("local-op-a.cancel-create"), retry = frame("local-op-a.retry"), stop = frame("local-op-a.stop");
    ASSERT_TRUE(cancel.isValid() && retry.isValid() && stop.isValid());
    EXPECT_EQ(retry.left(), cancel.left());
    EXPECT_EQ(stop.left(), cancel.left());
    // bottom() is the last row inside the button, hence the extra 1: a button from 100 with a
    // height of 36 ends at 135, and the next one at 144 leaves 144 - 135 - 1 = 8.
    EXPECT_EQ(retry.top() - cancel.bottom() - 1, 8) << "stacked 8 apart";
    EXPECT_EQ(stop.top() - retry.bottom() - 1, 8);

    const QRect failedRetry = frame("7.retry"), failedStop = frame("7.stop");
    ASSERT_TRUE(failedRetry.isValid() && failedStop.isValid());
    EXPECT_EQ(failedStop.top(), failedRetry.top()) << "one row";
    EXPECT_EQ(failedStop.left() - failedRetry.right() - 1, 8);
    const QRect conflictStop = frame("8.stop"), open = frame("8.open");
    ASSERT_TRUE(conflictStop.isValid() && open.isValid());
    EXPECT_EQ(open.left(), conflictStop.left());
    EXPECT_EQ(open.top() - conflictStop.bottom() - 1, 8) << "under the action row";
}

// The list is made anew at every change, every 3 seconds while a write is sent: the keyboard
// stays on its button. Its local rows follow the outbox without waiting for a read.
TEST(CalendarEventChanges, TheKeyboardStaysOnItsButtonAndRowsFollowTheOutbox)
{
    // The queue and the callback are declared before the panel, as the services refer to both and
    // must not be left with a dangling reference while the panel exists.
    std::vector<SyncOp::EventMutation> queue = {localCreate("op-a", "Plan")};
    std::function<void()> outboxChanged;
    CalendarEventChanges panel(changesInputs(), changesServices(queue, &outboxChanged));
    panel.show();
    QApplication::setActiveWindow(&panel);
    // A widget has keyboard focus only in the active window. Without this wait hasFocus() below
    // could fail for reasons that have nothing to do with the panel.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    ASSERT_TRUE(settleForms([&] { return panel.model().reads() >= 1 && !panel.model().busy(); }));
    const QString retryA = QStringLiteral("calendar.changes.local-op-a.retry");
    auto *retry = panel.findChild<QAbstractButton *>(retryA);
    ASSERT_TRUE(retry);
    retry->setFocus();
    ASSERT_TRUE(retry->hasFocus());

    panel.model().refresh();
    ASSERT_TRUE(settleForms([&] { return panel.model().reads() >= 2 && !panel.model().busy(); }));
    // One turn of the event loop, deferred deletions included, so work queued by the rebuild is
    // done before the focus is asked for.
    QTest::qWait(0);
    ASSERT_TRUE(QApplication::focusWidget());
    // Compared by object name and not with the pointer from before: the list has been made anew,
    // and that button may already be deleted.
    EXPECT_EQ(QApplication::focusWidget()->objectName(), retryA);

    queue.push_back(localCreate("op-b", "Review"));
    // Shows that the panel subscribed to the outbox. Calling an empty std::function would throw.
    ASSERT_TRUE(outboxChanged);
    // Announces the queue's change by hand. No refresh and no wait for another read follows, so
    // the new row has to come from this callback.
    outboxChanged();
    QTest::qWait(0);
    EXPECT_TRUE(labelWithText(&panel, QStringLiteral("Review")));
    ASSERT_TRUE(QApplication::focusWidget());
    // The rebuild added a row for "op-b" as well, and the focus must still be on the retry button
    // of "op-a" and not on one of the new row.
    EXPECT_EQ(QApplication::focusWidget()->objectName(), retryA);
}
