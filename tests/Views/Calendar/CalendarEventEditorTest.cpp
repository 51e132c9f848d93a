/*
 * Drives the event editor's model and widget against an in-memory backend: one struct holds
 * scripted answers and records calls, and a helper turns it into the services the model takes. A
 * typical case fills the fake, opens a model or widget, and turns the event loop until the
 * calendar read is over before it acts. Submitting puts a draft in the fake's outbox, after which
 * the model reads write records until the state is final. The services refer to the fake, so it
 * has to outlive them. The leave guard, the editing switch and the appearance override are shared
 * by the whole process.
 */
#include "Ostrel/CalendarBoard/Events/CalendarEventDraftStore.h"
#include "Ostrel/CalendarBoard/Events/CalendarEventEditor.h"
#include "Ostrel/CalendarBoard/Events/CalendarEventEditorModel.h"
#include "Ostrel/CalendarBoard/Events/CalendarEventTimeReview.h"
#include "OstrelKit/Calendar/CalendarEventEditingPolicy.h"
#include "Ostrel/Shell/NavigationGuard.h"
#include "OstrelKit/Models/APIDate.h"
#include "OstrelKit/Calendar/CalendarFormat.h"
#include "tests/support/accessibility/AccessibilityBus.h"
#include "tests/support/ChildTest.h"
#include "tests/support/TableTranslator.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include "Ostrel/Design/AppDisclosureGroup.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "OstrelKit/Base/ContinuousTimer.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/FieldChrome.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/Typography.h"
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <QCoro/QCoroTimer>
#include <QtCore/QTimeZone>
#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>

// The inputs are named where they are set; the rest keep their defaults.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace ostrel;
using namespace ostrel::calendar;

namespace {

// Scripted answers and recorded calls for one case. Tests change the fields while a model is
// alive, and the service callbacks read them afresh on each call, so a change takes effect at the
// next call without rebuilding anything.
struct EditorFake {
    std::optional<QString> account = QStringLiteral("acct-1");
    std::vector<CalendarSourceOut> sources;
    bool failSources = false;
    // Runs inside the calendar read, after its pause and before its answer or failure, so a case
    // can change the world while the model is waiting.
    std::function<void()> duringRead;
    struct Queued {
        CalendarEventDraft draft;
        std::int64_t sourceID;
        bool notify;
    };
    // What was accepted for writing, in order. A refused write throws before it gets here, so an
    // empty list proves that nothing was sent.
    std::vector<Queued> queued;
    bool refuseWrite = false;
    // Stands for the outbox. Queueing replaces the whole list with one mutation, and cancelling
    // marks that mutation rather than removing it.
    std::vector<SyncOp::EventMutation> pending;
    std::optional<QString> failure;
    // States of the write record, one for each read; an empty optional means that the service has
    // no record yet. The list {none, pending, synced} answers none, then pending, then synced for
    // every later read. It must hold at least one element, because the reader takes the front
    // unconditionally.
    std::deque<std::optional<QString>> writeStates{std::nullopt};   // the last repeats
    // Decides whether the queued mutation and the write record both describe a create or an
    // update. The two are built separately, so this single flag keeps them in agreement.
    bool createWrite = true;
    // Counts reads of the write records, not of the calendars; cases that need to count calendar
    // reads wrap that service themselves.
    int reads = 0;
    int posts = 0;
    int retries = 0;
    bool failRecover = false;
    // Recovery actions that went through. A failing recovery throws before it is added, so a
    // failed attempt leaves no trace here.
    std::vector<QString> recovered;
};

// The defaults pass every condition for receiving a new event: a Google calendar, enabled, with
// access that allows creating. Cases then spoil one property at a time. The last flag lists the
// conference type that lets the editor offer Meet.
CalendarSourceOut editorSource(std::int64_t id, const char *name, bool canCreate = true, bool meet = false)
{
    CalendarSourceOut s;
    s.id = id;
    s.name = QString::fromUtf8(name);
    s.kind = CalendarKind::google;
    s.enabled = true;
    CalendarEventAccessOut access;
    access.canCreate = canCreate;
    if (meet)
        access.conferenceTypes = {QStringLiteral("hangoutsMeet")};
    s.eventAccess = access;
    return s;
}

// By default a titled, one-hour event in UTC without guests, which can be saved as it is and needs
// no guest review. Cases pass an empty title when saving has to be held back.
CalendarEventDraft editorDraft(const char *title = "Plan", const char *start = "2025-03-07T10:00:00Z",
                               const char *end = "2025-03-07T11:00:00Z")
{
    CalendarEventDraft d;
    d.title = QString::fromUtf8(title);
    d.startsAt = QString::fromUtf8(start);
    d.endsAt = QString::fromUtf8(end);
    d.timeZone = QStringLiteral("UTC");
    return d;
}

// The operation id equals the one that queueWrite returns, so the record belongs to the write the
// model has just submitted.
CalendarEventWrite editorWrite(const QString &state, bool create)
{
    CalendarEventWrite w;
    w.id = 9;
    w.operationID = QStringLiteral("op-1");
    w.state = state;
    w.request = create ? QByteArray(R"({"action":"create"})") : QByteArray(R"({"action":"update"})");
    return w;
}

// The callbacks hold a reference to the fake and no copy. The fake must therefore be declared
// before the model or widget, and must still exist when a suspended read resumes.
CalendarEventEditorModel::Services editorServices(EditorFake &f)
{
    CalendarEventEditorModel::Services s;
    // A fixed clock two hours before the default draft's start, so results do not depend on when
    // the tests run.
    s.now = [] { return *APIDate::parse(QStringLiteral("2025-03-07T08:00:00Z")); };
    s.accountScope = [&f] { return f.account; };
    s.editingEnabled = [] { return true; };
    s.calendarSources = [&f]() -> QCoro::Task<std::vector<CalendarSourceOut>> {
        // A real suspension: the answer arrives only when the event loop turns, which lets a case
        // see the loading state and act in the middle of a read.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (f.duringRead)
            f.duringRead();
        if (f.failSources)
            throw std::runtime_error("offline");
        co_return std::vector<CalendarSourceOut>(f.sources);
    };
    s.queueWrite = [&f](const CalendarEventDraft &d, std::int64_t id, const std::optional<CalendarEventEditContext> &, bool notify) {
        // The refusal comes before anything is recorded, so neither the queue nor the outbox
        // changes when a save is refused.
        if (f.refuseWrite)
            throw std::runtime_error("refused");
        f.queued.push_back({d, id, notify});
        SyncOp::EventMutation m;
        m.operationID = QStringLiteral("op-1");
        m.fields = f.createWrite ? QByteArray(R"({"action":"create"})") : QByteArray(R"({"action":"update"})");
        // One mutation replaces whatever was pending, so later code can take the front as the
        // write just made.
        f.pending = {m};
        return QStringLiteral("op-1");
    };
    s.pendingMutations = [&f] { return f.pending; };
    s.failureOf = [&f](const SyncOp::EventMutation &) { return f.failure; };
    // No record is stored locally, so the model learns a write's state only from eventWrites.
    s.storedWrite = [](const QString &) { return std::optional<CalendarEventWrite>(); };
    s.retryQueued = [&f](const QString &) { ++f.retries; };
    s.cancelQueuedCreate = [&f](const QString &) {
        // Cancelling needs something in the outbox; with nothing pending it fails as a service
        // would when the write has already left.
        if (f.pending.empty())
            throw std::runtime_error("gone");
        f.pending.front().cancelCreate = true;
    };
    s.eventWrites = [&f]() -> QCoro::Task<std::vector<CalendarEventWrite>> {
        ++f.reads;
        // Takes the state before advancing, and keeps the last one in place, so a model that polls
        // more often than the script is long goes on seeing the final state.
        const std::optional<QString> state = f.writeStates.front();
        if (f.writeStates.size() > 1)
            f.writeStates.pop_front();
        std::vector<CalendarEventWrite> writes;
        if (state)
            writes.push_back(editorWrite(*state, f.createWrite));
        co_return writes;
    };
    s.recover = [&f](CalendarEventWrite write, QString action) -> QCoro::Task<CalendarEventWrite> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (f.failRecover)
            throw std::runtime_error("offline");
        f.recovered.push_back(action);
        // Only a discard ends the write; another action, such as a retry, sets it back to pending.
        // The changed record goes to the caller alone: later reads still come from writeStates, so
        // a case that wants them to agree has to set that too.
        write.state = action == QLatin1String("discard") ? QStringLiteral("abandoned") : QStringLiteral("pending");
        co_return write;
    };
    // Ignores the requested length and waits a millisecond, so polling runs at full speed. Cases
    // about the length of the pause replace this callback.
    s.sleep = [](double) -> QCoro::Task<> { co_await QCoro::sleepFor(std::chrono::milliseconds(1)); };
    s.postEventsChanged = [&f] { ++f.posts; };
    s.postOpenConnections = [] {};
    return s;
}

// Turns the event loop until the condition holds or the time is up, and returns the condition's
// own final value. The condition is tested before the first turn and once more at the end, so it
// must be cheap and repeatable. With a condition that stays false, this is simply a wait of the
// given length.
template <typename Predicate> bool settleEditor(Predicate done, int limitMs = 2000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// An editable existing event. Its calendar id is 7, which a queued write must carry over. Guests
// and the series scope are parameters because each of them changes whether the editor asks for a
// guest review.
CalendarEventEditContext editorContext(std::vector<QString> guests = {}, std::optional<QString> scope = std::nullopt)
{
    CalendarEventEditContext c;
    c.id = 42;
    c.sourceID = 7;
    c.sourceName = QStringLiteral("Work");
    c.editingEnabled = true;
    c.access.canEdit = true;
    c.draft = editorDraft();
    c.draft.guests = std::move(guests);
    c.scope = std::move(scope);
    return c;
}

} // namespace

TEST(CalendarEventEditor, OffersOnlyProviderCalendarsThatMayReceiveEvents)
{
    EditorFake f;
    CalendarSourceOut writable = editorSource(1, "Local");
    writable.writable = true;
    CalendarSourceOut graph = editorSource(2, "Outlook");
    graph.kind = CalendarKind::msgraph;
    CalendarSourceOut off = editorSource(3, "Off");
    off.enabled = false;
    CalendarSourceOut noAccess = editorSource(4, "Bare");
    noAccess.eventAccess.reset();
    // Each of the first five calendars fails one condition: the writable flag, another provider,
    // turned off, no access details, and access without creating. Only 6 and 8 remain, in the
    // order given, so 6 becomes the first choice.
    f.sources = {writable, graph, off, noAccess, editorSource(5, "Read only", false), editorSource(6, "Team", true, true),
                 editorSource(8, "Home")};
    int closes = 0;
    CalendarEventEditorModel model({.initialDraft = editorDraft(), .onClose = [&] { ++closes; }}, editorServices(f));
    // Nothing has been read before appear(), so there is no calendar to save to, although the
    // draft itself is complete.
    EXPECT_FALSE(model.canSave());   // still loading
    model.appear();
    ASSERT_TRUE(settleEditor([&] { return !model.loading(); }));
    std::vector<std::int64_t> ids;
    for (const auto &s : model.creatableSources())
        ids.push_back(s.id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{6, 8}));
    EXPECT_EQ(model.sourceID(), 6);   // the first creatable one, chosen without counting as a change
    EXPECT_TRUE(model.canAddGoogleMeet());
    EXPECT_TRUE(model.canSave());
    EXPECT_EQ(model.title(), QStringLiteral("New event"));
    EXPECT_EQ(model.primaryTitle(), QStringLiteral("Create event"));
    EXPECT_EQ(CalendarEventEditorModel::sourceLabel(editorSource(1, "Team")), QStringLiteral("Team")) << "no dot without an address";

    // A calendar without Meet drops a chosen Meet link back to "keep".
    model.editDraft([](CalendarEventDraft &d) { d.conference = QStringLiteral("google_meet"); });
    // Calendar 6 lists the Meet conference type and 8 does not. The choice has to be dropped on
    // the switch, or the draft would ask for a link that the new calendar cannot give.
    model.setSourceID(8);
    EXPECT_EQ(model.draft().conference, QStringLiteral("keep"));
    EXPECT_FALSE(model.canAddGoogleMeet());
    model.setSourceID(6);
    EXPECT_FALSE(model.hasUnsavedChanges());   // the starting calendar and draft again
    // Nothing differs from the start, so leaving closes at once instead of asking.
    model.requestLeave();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(model.confirmLeaving());

    // Opened without a draft: the default one is in the current zone (an empty one never saves).
    CalendarEventEditorModel blank({}, editorServices(f));
    EXPECT_EQ(blank.draft().timeZone, QString::fromUtf8(QTimeZone::systemTimeZoneId()));
}

TEST(CalendarEventEditor, LoadFailuresAndAccountSwitchesKeepTheEditorHonest)
{
    EditorFake f;
    f.failSources = true;
    int closes = 0;
    CalendarEventEditorModel model({.initialDraft = editorDraft(), .onClose = [&] { ++closes; }}, editorServices(f));
    model.appear();
    ASSERT_TRUE(settleEditor([&] { return !model.loading(); }));
    EXPECT_TRUE(model.failed());
    EXPECT_TRUE(model.showsUnavailable());
    EXPECT_EQ(model.unavailableMessage(), QStringLiteral("Couldn\u2019t load event details. Try again."));

    f.failSources = false;
    f.sources = {editorSource(3, "Team")};
    // The read starts under acct-1 and ends under acct-2. The model has to notice the difference
    // after the wait: it closes and drops the answer, leaving the calendar id at 0.
    f.duringRead = [&] { f.account = QStringLiteral("acct-2"); };
    model.retryLoad();
    ASSERT_TRUE(settleEditor([&] { return !model.loading(); }));
    EXPECT_EQ(closes, 1);   // calendars read under another account are not offered
    EXPECT_EQ(model.sourceID(), 0);
    EXPECT_TRUE(model.creatableSources().empty());
}

// Opened before the account's features are read: the switch is off and nothing is read; once
// the switch turns on the calendars load and saving is offered.
// The texts are looked up once per process: the case runs in a fresh child with the translation
// installed first, as the program installs it at its start.
TEST(CalendarEventEditor, ItsStatusTextsComeThroughTheCatalogue)
{
    // The variable tells the two processes apart. Without it this is the parent, which starts the
    // child, checks its result and returns; with it, the rest of the case runs in the child.
    if (qEnvironmentVariableIsEmpty("OSTREL_CATALOGUE_CHILD")) {
        QProcessEnvironment environment = ostrel::test::childTestEnvironment();
        environment.insert(QStringLiteral("OSTREL_CATALOGUE_CHILD"), QStringLiteral("1"));
        QProcess child;
        child.setProcessEnvironment(environment);
        // Both output streams are joined so that the failure messages below show everything the
        // child said.
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The filter spells out this case's own name. Renaming the case without changing the
        // filter would make the child run nothing.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=CalendarEventEditor.ItsStatusTextsComeThroughTheCatalogue")});
        ASSERT_TRUE(child.waitForFinished(120000)) << "the child never ended";
        const QByteArray out = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        // The exit code alone proves too little, since a filter that matches no case can also end
        // with 0. The line about one passed test shows that the child really ran.
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
        return;
    }
    const QString failedText = QStringLiteral("Termindetails nicht geladen. Erneut versuchen.");
    const QString retryText = QStringLiteral("Wiederholen");
    const QString saveFailedText = QStringLiteral("Entwurf nicht gespeichert. Felder pr\u00fcfen.");
    const QString loadingText = QStringLiteral("Termindetails werden geladen\u2026");
    const QString refusedText = QStringLiteral("Wiederholung oder Rechte verlangen den Kalender.");
    // The keys must equal the source texts character by character, including the curly apostrophe
    // and the ellipsis, or the lookup finds no translation and the English text stays.
    const test::TableTranslator translator({{"Couldn\u2019t load event details. Try again.", failedText},
                                            {"Retry", retryText},
                                            {"Couldn\u2019t save this draft. Check the fields and try again.", saveFailedText},
                                            {"Loading event details\u2026", loadingText},
                                            {"This event\u2019s recurrence or permissions require its calendar editor.", refusedText}});
    EditorFake f;
    f.failSources = true;
    CalendarEventEditor editor({.initialDraft = editorDraft("Plan"), .onClose = [] {}}, editorServices(f));
    editor.show();
    ASSERT_TRUE(settleEditor([&] { return !editor.model().loading(); }));
    ASSERT_EQ(editor.contentName(), QStringLiteral("unavailable"));
    EXPECT_EQ(editor.model().unavailableMessage(), failedText);
    bool shown = false;
    // Looks for any visible label with the text, so the test does not depend on the panel's
    // layout. isVisibleTo asks about visibility within the editor and does not need the window to
    // be exposed on the screen.
    for (QLabel *label : editor.findChildren<QLabel *>())
        shown = shown || (label->text() == failedText && label->isVisibleTo(&editor));
    EXPECT_TRUE(shown) << "the panel reads the translated failure line";
    auto *retry = editor.findChild<QAbstractButton *>(QStringLiteral("calendar.event.unavailable.retry"));
    ASSERT_TRUE(retry);
    EXPECT_EQ(retry->text(), retryText);

    // The moved event's time review says the same failure in the same words.
    TaskCalendarEvent event;
    event.title = QStringLiteral("Standup");
    const Date start = *APIDate::parse(QStringLiteral("2025-03-07T07:00:00Z"));
    // This event has no server id and the review gets no services, so there is nothing to read:
    // the review has failed as soon as show() returns, without a turn of the event loop.
    CalendarEventTimeReview review(event, DateInterval{start, start.addingSeconds(3600)}, [] {});
    review.show();
    ASSERT_TRUE(review.failed());
    EXPECT_EQ(review.message(), failedText);
    auto *saveFailed = editor.findChild<QLabel *>(QStringLiteral("calendar.event.save-failed"));
    ASSERT_TRUE(saveFailed);
    EXPECT_EQ(saveFailed->text(), saveFailedText);

    // While the event's details are read, and once they say it cannot be edited here.
    event.serverID = 42;
    CalendarEventTimeReview::Services services;
    services.accountScope = [] { return std::optional<QString>(QStringLiteral("acct-1")); };
    // The pause keeps the answer away until the event loop turns, so the loading text can be
    // checked first. The context then refuses editing, which is a completed read with a negative
    // answer and not a failure.
    services.readContext = [](std::int64_t) -> QCoro::Task<CalendarEventEditContext> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        CalendarEventEditContext context = editorContext();
        context.access.canEdit = false;
        co_return context;
    };
    CalendarEventTimeReview refused(event, DateInterval{start, start.addingSeconds(3600)}, [] {}, services);
    EXPECT_EQ(refused.message(), loadingText);
    refused.show();
    ASSERT_TRUE(settleEditor([&] { return refused.context().has_value(); }));
    EXPECT_EQ(refused.message(), refusedText);
    auto *line = refused.findChild<QLabel *>(QStringLiteral("calendar.event.time-review.message"));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text(), refusedText);
}

// A Retry while the opening's read still runs: the newest read decides, and the first one's late
// answer, calendars or a failure, changes nothing.
TEST(CalendarEventEditor, ARetryDuringALoadKeepsTheNewestRead)
{
    for (const bool lateFails : {false, true}) {
        SCOPED_TRACE(lateFails ? "the first read fails late" : "the first read answers late");
        EditorFake f;
        int reads = 0;
        int answered = 0;
        // Passed in as the model's own reader of calendars, in place of the service. The fake's
        // list stays empty, so whatever calendars appear came from here.
        const auto read = [&, lateFails]() -> QCoro::Task<std::vector<CalendarSourceOut>> {
            // Decided before the pause. The counter is shared, and the second call raises it while
            // the first is still waiting, so asking afterwards would give the wrong answer.
            const bool first = ++reads == 1;
            // The first read takes 120 ms and the second 1 ms, so the answers arrive in the
            // opposite order to the calls.
            co_await QCoro::sleepFor(std::chrono::milliseconds(first ? 120 : 1));
            // Counted ahead of the throw, so both variants reach 2 and the wait below covers a
            // late failure as well as a late answer.
            ++answered;
            if (first && lateFails)
                throw std::runtime_error("offline");
            co_return first ? std::vector<CalendarSourceOut>{editorSource(1, "Old")} : std::vector<CalendarSourceOut>{editorSource(2, "Team")};
        };
        CalendarEventEditorModel model({.initialDraft = editorDraft(), .readSources = read, .onClose = [] {}}, editorServices(f));
        model.appear();
        model.retryLoad();
        ASSERT_TRUE(settleEditor([&] { return answered == 2; }));
        // Reaching the count means only that the late read has resumed. One more turn of the event
        // loop lets anything it still has queued reach the model before the checks.
        QCoreApplication::processEvents();
        EXPECT_EQ(reads, 2);
        EXPECT_FALSE(model.loading());
        EXPECT_FALSE(model.failed());
        ASSERT_EQ(model.sources().size(), 1u);
        EXPECT_EQ(model.sources().front().id, 2);
        EXPECT_EQ(model.sourceID(), 2);
    }
}

TEST(CalendarEventEditor, CalendarsLoadOnceEditingTurnsOnAfterOpening)
{
    // The recorded switch is the process's: off to begin with, whatever ran before (this case
    // itself leaves it on), so turning it on below is a change.
    CalendarEventEditingPolicy::record(QStringLiteral("scope-a"), false);
    EditorFake f;
    f.sources = {editorSource(6, "Team")};
    bool enabled = false;
    int sourceReads = 0;
    CalendarEventEditorModel::Services services = editorServices(f);
    services.editingEnabled = [&] { return enabled; };
    // Keeps the fake's reader, so the wrapper adds only the count. The wrapper holds its own copy,
    // because the field it came from is overwritten next.
    const auto read = services.calendarSources;
    services.calendarSources = [&sourceReads, read]() -> QCoro::Task<std::vector<CalendarSourceOut>> {
        ++sourceReads;
        co_return co_await read();
    };
    CalendarEventEditorModel model({.initialDraft = editorDraft()}, std::move(services));
    model.appear();
    ASSERT_TRUE(settleEditor([&] { return !model.loading(); }));
    EXPECT_TRUE(model.showsUnavailable());
    // With editing off, loading ends without asking for calendars at all. Zero reads is the point
    // here, not merely an empty list.
    EXPECT_EQ(sourceReads, 0);

    // Another switch of the same value changes nothing; the account's switch turning on loads.
    enabled = true;
    // The flag is set before this call because the recorded change is what makes the model look
    // again; it then has to find the callback already answering true.
    CalendarEventEditingPolicy::record(QStringLiteral("scope-a"), true);
    ASSERT_TRUE(settleEditor([&] { return sourceReads == 1 && !model.loading(); }));
    EXPECT_EQ(model.sourceID(), 6);
    EXPECT_TRUE(model.canSave());
    EXPECT_FALSE(model.showsUnavailable());
    // Off and on again are two real changes, so the model is notified. It must still see that its
    // calendars are loaded and leave the read count at 1.
    CalendarEventEditingPolicy::record(QStringLiteral("scope-a"), false);
    CalendarEventEditingPolicy::record(QStringLiteral("scope-a"), true);
    QCoreApplication::processEvents();
    EXPECT_EQ(sourceReads, 1) << "loaded calendars are not read again";
}

TEST(CalendarEventEditor, GuestTextSplitsOnlyAtCommas)
{
    // Entries are trimmed and empty ones dropped, so the first text, which splits into five
    // pieces, gives two guests. A line break at the outer edge is trimmed away too, but one
    // between addresses does not separate them: the second text stays a single entry with the
    // break inside.
    const std::pair<const char *, std::vector<QString>> cases[] = {
        {" a@x.org,, b@y.org ,,", {QStringLiteral("a@x.org"), QStringLiteral("b@y.org")}},
        {"\na@x.org\nb@y.org\n", {QStringLiteral("a@x.org\nb@y.org")}},
        {"  ,  ", {}},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(CalendarEventEditorModel::parseGuests(QString::fromUtf8(text)), expected) << text;
}

TEST(CalendarEventEditor, GuestReviewDecidesTheButtonsAndTheNotifyFlag)
{
    EditorFake f;
    // The context marks an event that already exists. It keeps its own calendar, so the editor is
    // ready although the fake offers no calendars.
    CalendarEventEditorModel existing({.context = editorContext(), .initialDraft = editorContext().draft}, editorServices(f));
    existing.appear();
    ASSERT_TRUE(settleEditor([&] { return !existing.loading(); }));
    EXPECT_EQ(f.reads, 0);
    EXPECT_EQ(existing.primaryTitle(), QStringLiteral("Save"));
    // Text made only of blanks yields no guests, so there is nobody to notify and no review is
    // needed.
    existing.setGuestText(QStringLiteral("   "));
    EXPECT_FALSE(existing.needsGuestReview());

    // This series has no guests in its draft, yet its button asks for a review: the series scope
    // alone is enough, and the write then goes out with the notify flag set.
    CalendarEventEditorModel series({.context = editorContext({}, QStringLiteral("series")), .initialDraft = editorDraft()},
                                    editorServices(f));
    series.appear();
    ASSERT_TRUE(settleEditor([&] { return !series.loading(); }));
    EXPECT_EQ(series.title(), QStringLiteral("Edit series details"));
    EXPECT_EQ(series.primaryTitle(), QStringLiteral("Review guests"));
    EXPECT_EQ(series.confirmGuestsTitle(), QStringLiteral("Send update"));
    // The first action only opens the review and queues nothing. The write leaves with submit(),
    // which is why the queue is checked after that.
    series.primaryAction();
    EXPECT_TRUE(series.reviewingGuests());
    series.submit();
    ASSERT_EQ(f.queued.size(), 1u);
    EXPECT_TRUE(f.queued[0].notify);
    EXPECT_EQ(f.queued[0].sourceID, 7);
    EXPECT_EQ(series.operationID(), QStringLiteral("op-1"));
    EXPECT_EQ(f.posts, 1);

    // A host's own submit posts nothing and leaves no operation to follow.
    int submitted = 0;
    // With onSubmit set, the host does the writing: the fake's queue is bypassed, and the id the
    // host returns is not taken as an operation to follow. The count of posts stays at the 1 left
    // by the series above.
    CalendarEventEditorModel hosted({.context = editorContext({QStringLiteral("a@x.org")}),
                                     .initialDraft = editorDraft(),
                                     .onSubmit =
                                         [&](const CalendarEventDraft &, std::int64_t, const std::optional<CalendarEventEditContext> &, bool notify) {
                                             EXPECT_TRUE(notify);   // the event already has guests
                                             ++submitted;
                                             return QStringLiteral("x");
                                         }},
                                    editorServices(f));
    hosted.appear();
    ASSERT_TRUE(settleEditor([&] { return !hosted.loading(); }));
    hosted.submit();
    EXPECT_EQ(submitted, 1);
    EXPECT_FALSE(hosted.operationID());
    EXPECT_EQ(f.posts, 1);
}

TEST(CalendarEventEditor, RefusedSaveFromTheLeaveDialogKeepsTheNavigationUntilASaveSucceeds)
{
    EditorFake f;
    f.sources = {editorSource(3, "Team")};
    f.refuseWrite = true;
    int closes = 0;
    std::vector<QString> order;
    CalendarEventEditorModel model({.initialDraft = editorDraft(), .onClose = [&] { order.push_back(QStringLiteral("close")); ++closes; }},
                                   editorServices(f));
    model.appear();
    ASSERT_TRUE(settleEditor([&] { return !model.loading(); }));
    model.editDraft([](CalendarEventDraft &d) { d.title = QStringLiteral("Plan it"); });
    // The editor has unsaved changes, so the guard holds the navigation back and opens the leave
    // dialog. The empty order list shows that neither the close nor the navigation has happened.
    CalendarEventLeaveGuard::navigate([&] { order.push_back(QStringLiteral("navigate")); });
    EXPECT_TRUE(model.confirmLeaving());
    EXPECT_TRUE(order.empty());
    // The save is refused. The failure must not lose the wish to leave: the close and the
    // navigation stay in store for the next successful save, and saving is blocked until the draft
    // changes.
    model.saveFromLeaveDialog();
    EXPECT_TRUE(model.saveFailed());
    EXPECT_FALSE(model.canSave());
    EXPECT_TRUE(model.closeAfterSave());
    EXPECT_TRUE(model.hasPendingNavigation());

    f.refuseWrite = false;
    model.primaryAction();   // still refused until the draft changes
    EXPECT_TRUE(f.queued.empty());
    // Any change of the draft lifts the block left by the refusal. The save that follows then
    // completes the leaving that was asked for earlier.
    model.editDraft([](CalendarEventDraft &d) { d.title = QStringLiteral("Plan it!"); });
    EXPECT_TRUE(model.canSave());
    model.primaryAction();
    ASSERT_EQ(f.queued.size(), 1u);
    EXPECT_FALSE(f.queued[0].notify);
    // The close comes before the navigation. The other way round, the new place would open while
    // this editor was still up and still held the guard.
    EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("close"), QStringLiteral("navigate")}));
    EXPECT_FALSE(CalendarEventLeaveGuard::handler());
}

TEST(CalendarEventEditor, LeaveGuardBelongsToTheNewestEditor)
{
    EditorFake f;
    std::vector<QString> order;
    // With no editor on the screen the guard has no owner, and the navigation runs inside the
    // call.
    CalendarEventLeaveGuard::navigate([&] { order.push_back(QStringLiteral("now")); });
    EXPECT_EQ(order.size(), 1u);

    int discards = 0, closes = 0;
    // Held by pointer so that it can be destroyed in the middle of the case, while the second
    // editor still lives.
    auto first = std::make_unique<CalendarEventEditorModel>(
        CalendarEventEditorModel::Inputs{.context = editorContext(), .initialDraft = editorDraft(), .onClose = [&] { ++closes; }},
        editorServices(f));
    CalendarEventEditorModel second({.context = editorContext(), .initialDraft = editorDraft(), .onDiscard = [&] { ++discards; },
                                     .onClose = [&] { ++closes; }},
                                    editorServices(f));
    first->appear();
    second.appear();
    // The first editor leaves after the second has taken the guard. Neither its disappearing nor
    // its destruction may release a guard that it no longer owns.
    first->disappear();
    first.reset();
    ASSERT_EQ(CalendarEventLeaveGuard::owner(), second.navigationOwner());
    second.editDraft([](CalendarEventDraft &d) { d.location = QStringLiteral("Room 4"); });
    CalendarEventLeaveGuard::navigate([&] { order.push_back(QStringLiteral("later")); });
    EXPECT_EQ(order.size(), 1u);
    // Keeping on editing forgets the held navigation for good; the next attempt has to bring its
    // own.
    second.keepEditing();
    EXPECT_FALSE(second.hasPendingNavigation());
    // The window's section switch reaches the editor through its navigation guard.
    EXPECT_TRUE(NavigationGuard::route([&] { order.push_back(QStringLiteral("section")); }));
    EXPECT_TRUE(second.confirmLeaving());
    EXPECT_EQ(order.size(), 1u);
    second.keepEditing();
    CalendarEventLeaveGuard::navigate([&] { order.push_back(QStringLiteral("later")); });
    // Closing with discard runs the held navigation. Because this editor has an onDiscard
    // callback, that one is called in place of onClose, so the counts are 1 and 0.
    second.close(true);
    EXPECT_EQ(discards, 1);
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(order.back(), QStringLiteral("later"));
    EXPECT_FALSE(CalendarEventLeaveGuard::owner());
    EXPECT_FALSE(NavigationGuard::installed());
}

TEST(CalendarEventEditor, AllDaySwitchRemembersTheTimedRange)
{
    EditorFake f;
    struct Case {
        const char *start;
        const char *end;
        const char *startDate;
        const char *endDate;
    };
    // The end date is exclusive, the day after the last one covered. An event ending at 11:00 on
    // the 9th covers the 9th and gets the 10th; one ending at midnight at the start of the 8th
    // does not touch the 8th, so its end stays the 8th and not the 9th.
    const Case toAllDay[] = {
        {"2025-03-07T10:00:00Z", "2025-03-07T11:00:00Z", "2025-03-07", "2025-03-08"},
        {"2025-03-07T22:00:00Z", "2025-03-08T00:00:00Z", "2025-03-07", "2025-03-08"},   // midnight stays off the next day
        {"2025-03-07T10:00:00Z", "2025-03-09T11:00:00Z", "2025-03-07", "2025-03-10"},
    };
    for (const Case &c : toAllDay) {
        CalendarEventEditorModel model({.initialDraft = editorDraft("Plan", c.start, c.end)}, editorServices(f));
        model.setAllDay(true);
        EXPECT_EQ(model.draft().startDate, QString::fromUtf8(c.startDate)) << c.start;
        EXPECT_EQ(model.draft().endDate, QString::fromUtf8(c.endDate)) << c.end;
        // Switching back restores both times exactly and clears the dates, so a draft does not
        // carry a day range beside its timed one.
        model.setAllDay(false);
        EXPECT_EQ(model.draft().startsAt, QString::fromUtf8(c.start));
        EXPECT_EQ(model.draft().endsAt, QString::fromUtf8(c.end));
        EXPECT_FALSE(model.draft().startDate);
    }

    // Moved days keep the remembered times of day.
    CalendarEventEditorModel moved({.initialDraft = editorDraft()}, editorServices(f));
    moved.setAllDay(true);
    // Moving the start keeps the length: the start goes from the 7th to the 10th, so the exclusive
    // end goes from the 8th to the 11th. Only the days move; 10:00 and 11:00 are still remembered.
    moved.setStart(*APIDate::parse(QStringLiteral("2025-03-10T00:00:00Z")));
    EXPECT_EQ(moved.draft().startDate, QStringLiteral("2025-03-10"));
    EXPECT_EQ(moved.draft().endDate, QStringLiteral("2025-03-11"));
    moved.setAllDay(false);
    EXPECT_EQ(moved.draft().startsAt, QStringLiteral("2025-03-10T10:00:00Z"));
    EXPECT_EQ(moved.draft().endsAt, QStringLiteral("2025-03-10T11:00:00Z"));

    // Arriving all-day: 09:00 on the first day to 09:30 on the last.
    CalendarEventDraft allDay = editorDraft();
    // The helper's draft also carries 10:00 and 11:00. They were not remembered by a switch in
    // this editor, so they are ignored in favour of the default times. The exclusive end of the
    // 10th makes the 9th the last day.
    allDay.isAllDay = true;
    allDay.startDate = QStringLiteral("2025-03-07");
    allDay.endDate = QStringLiteral("2025-03-10");
    CalendarEventEditorModel arrived({.initialDraft = allDay}, editorServices(f));
    arrived.setAllDay(false);
    EXPECT_EQ(arrived.draft().startsAt, QStringLiteral("2025-03-07T09:00:00Z"));
    EXPECT_EQ(arrived.draft().endsAt, QStringLiteral("2025-03-09T09:30:00Z"));

    // A remembered night shortened to one day ends a minute after it starts.
    CalendarEventEditorModel night({.initialDraft = editorDraft("Plan", "2025-03-07T23:00:00Z", "2025-03-08T01:00:00Z")},
                                   editorServices(f));
    night.setAllDay(true);
    // setEnd takes the last day itself, so the 7th is stored as an exclusive end of the 8th.
    // Joined with the remembered times, the event would run from 23:00 to 01:00 of the same day,
    // backwards; the end therefore becomes 23:01.
    night.setEnd(*APIDate::parse(QStringLiteral("2025-03-07T00:00:00Z")));
    EXPECT_EQ(night.draft().endDate, QStringLiteral("2025-03-08"));
    night.setAllDay(false);
    EXPECT_EQ(night.draft().startsAt, QStringLiteral("2025-03-07T23:00:00Z"));
    EXPECT_EQ(night.draft().endsAt, QStringLiteral("2025-03-07T23:01:00Z"));
}

TEST(CalendarEventEditor, StatusPanelFollowsTheWriteUntilItSettles)
{
    EditorFake f;
    f.sources = {editorSource(3, "Team")};
    // The first read finds no record, the second a pending one and the third the final state, so
    // the panel passes through each stage of a successful write.
    f.writeStates = {std::nullopt, QStringLiteral("pending"), QStringLiteral("synced")};
    CalendarEventEditorModel model({.initialDraft = editorDraft()}, editorServices(f));
    model.appear();
    ASSERT_TRUE(settleEditor([&] { return !model.loading(); }));
    model.submit();
    ASSERT_TRUE(model.operationID());
    // Checked before the event loop has turned: no record has been read, so the status comes from
    // the outbox alone, and the queued create can still be called off locally.
    EXPECT_EQ(model.statusView().statusLine, QStringLiteral("Waiting to sync"));
    EXPECT_TRUE(model.statusView().cancelQueuedCreate);
    ASSERT_TRUE(settleEditor([&] { return model.write() && model.write()->state == QLatin1String("synced"); }));
    EXPECT_EQ(f.posts, 2);   // once when queued, once when synced
    const int reads = f.reads;
    QElapsedTimer wait;
    wait.start();
    // The fake's pause is one millisecond, so a model still polling would read many times in these
    // 50 ms. An unchanged count shows that a synced write ends the following.
    while (wait.elapsed() < 50)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(f.reads, reads);   // stopped polling
    const auto synced = model.statusView();
    EXPECT_EQ(synced.statusLine, QStringLiteral("Saved to calendar"));
    EXPECT_FALSE(synced.retry || synced.cancelQueuedCreate || synced.stopTitle || synced.openInCalendar);

    // A queued write leaves without asking, although the draft moved on.
    int closes = 0;
    CalendarEventEditorModel again({.initialDraft = editorDraft(), .onClose = [&] { ++closes; }}, editorServices(f));
    again.appear();
    ASSERT_TRUE(settleEditor([&] { return !again.loading(); }));
    again.editDraft([](CalendarEventDraft &d) { d.title = QStringLiteral("Other"); });
    ASSERT_TRUE(again.canSave());
    again.submit();
    ASSERT_TRUE(again.operationID());
    again.requestLeave();
    EXPECT_EQ(closes, 1);
}

// The pause between reads of the followed write counts on the continuous clock: a 2-second pause
// begun before the computer is suspended for 2 seconds ends on waking with the next read.
TEST(CalendarEventEditor, StatusPausesCountThroughASuspend)
{
    EditorFake f;
    f.sources = {editorSource(3, "Team")};
    f.writeStates = {QStringLiteral("pending")};
    CalendarEventEditorModel::Services services = editorServices(f);
    // Without the callback the model uses its own pause, which is the one under test.
    services.sleep = nullptr;   // the panel's own pause
    CalendarEventEditorModel model({.initialDraft = editorDraft()}, services);
    model.appear();
    ASSERT_TRUE(settleEditor([&] { return !model.loading(); }));
    model.submit();
    ASSERT_TRUE(settleEditor([&] { return model.statusPasses() == 1 && model.write(); }));
    // A plain wait of 50 ms. It shows that the second pass is really held by the pause, without
    // which the next check would prove nothing.
    settleEditor([] { return false; }, 50);
    ASSERT_EQ(model.statusPasses(), 1) << "the next read waits for the pause";
    // Moves the timer's clock ahead by the full pause without spending that time. The wait below
    // is limited to one second, less than the pause, so only the advanced clock can make it
    // succeed.
    ContinuousTimer::advanceForTesting(std::chrono::seconds(2));
    EXPECT_TRUE(settleEditor([&] { return model.statusPasses() == 2; }, 1000)) << "the suspend counted";
    settleEditor([] { return false; }, 30);
    model.disappear();
}

// The status line and the note under the stop action are in the contrast type and foreground,
// in every appearance.
TEST(CalendarEventEditor, StatusTextsTakeTheContrastForeground)
{
    EditorFake f;
    f.sources = {editorSource(3, "Team")};
    f.writeStates = {QStringLiteral("pending")};
    CalendarEventEditor editor({.initialDraft = editorDraft()}, editorServices(f));
    editor.show();
    ASSERT_TRUE(settleEditor([&] { return !editor.model().loading(); }));
    editor.model().submit();
    // The note under the stop action is built only once a record has been read, so its appearance
    // also means that the status line is final for this state.
    ASSERT_TRUE(settleEditor([&] { return editor.findChild<QLabel *>(QStringLiteral("calendar.event.stop-note")) != nullptr; }));
    QLabel *line = editor.findChild<QLabel *>(QStringLiteral("calendar.event.status-line"));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text(), QStringLiteral("Sending to calendar\u2026"));
    EXPECT_DOUBLE_EQ(line->font().pointSizeF(),
                     Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)).pointSizeF());
    // Becomes true if in at least one appearance the expected colour differs from the ordinary
    // metadata colour. If the two were equal everywhere, the comparisons above would also pass for
    // a label painted with the wrong one.
    bool parted = false;
    for (const Appearance &appearance : Appearance::all()) {
        SCOPED_TRACE(appearance.name().toStdString());
        // The override is shared by the process, hence the reset after the loop. The labels take
        // their new palette through the event loop, so one turn is needed before they are read.
        AppearanceMonitor::shared().setOverride(appearance);
        QCoreApplication::processEvents();
        for (const char *name : {"calendar.event.status-line", "calendar.event.stop-note"}) {
            SCOPED_TRACE(name);
            QLabel *label = editor.findChild<QLabel *>(QString::fromLatin1(name));
            ASSERT_TRUE(label);
            const QColor expected = ContrastForeground::color(label, false);
            EXPECT_EQ(label->palette().color(QPalette::WindowText), expected);
            parted = parted || expected != SystemAppearance::metadataLabel(appearance);
        }
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
    EXPECT_TRUE(parted) << "the two colours must differ somewhere for this to tell them apart";
}

TEST(CalendarEventEditor, StatusRowsAndRecoveryFollowTheState)
{
    struct Row {
        const char *state;
        bool create;
        bool open, retry;
        const char *stop;
    };
    // Retry is offered where the service has stopped by itself, failed or paused, and opening the
    // calendar only for a conflict. The stop title depends on the action too: a pending create can
    // be called off as a whole, while a pending update can only stop being retried. An abandoned
    // write has nothing left to stop.
    const Row rows[] = {
        {"conflict", true, true, false, "Stop retrying"},
        {"pending", true, false, false, "Cancel pending event"},
        {"pending", false, false, false, "Stop retrying"},
        {"failed", false, false, true, "Stop retrying"},
        {"paused", true, false, true, "Cancel pending event"},
        {"cancel_pending", true, false, false, "Cancel pending event"},
        {"abandoned", true, false, false, nullptr},
    };
    for (const Row &row : rows) {
        EditorFake f;
        f.sources = {editorSource(3, "Team")};
        f.createWrite = row.create;
        f.writeStates = {QString::fromUtf8(row.state)};
        CalendarEventEditorModel model({.initialDraft = editorDraft()}, editorServices(f));
        model.appear();
        ASSERT_TRUE(settleEditor([&] { return !model.loading(); }));
        model.submit();
        // Waits for the record, since before the first read the panel describes the outbox and
        // would show the local cancel instead of these rows.
        ASSERT_TRUE(settleEditor([&] { return model.write().has_value(); })) << row.state;
        const auto view = model.statusView();
        EXPECT_EQ(view.openInCalendar, row.open) << row.state;
        EXPECT_EQ(view.retry, row.retry) << row.state;
        EXPECT_EQ(view.stopTitle, row.stop ? std::optional<QString>(QString::fromUtf8(row.stop)) : std::nullopt) << row.state;
        EXPECT_FALSE(view.cancelQueuedCreate) << row.state;   // the service holds a record now
    }

    // A stored failure kind ends the run; a failed recovery shows the offline line and keeps Retry.
    EditorFake f;
    f.sources = {editorSource(3, "Team")};
    // A failure known only to the outbox. The fake's default script returns no record, so the
    // status has to come from this value.
    f.failure = QStringLiteral("rejected");
    CalendarEventEditorModel model({.initialDraft = editorDraft()}, editorServices(f));
    model.appear();
    ASSERT_TRUE(settleEditor([&] { return !model.loading(); }));
    model.submit();
    ASSERT_TRUE(settleEditor([&] { return model.localFailure().has_value(); }));
    EXPECT_EQ(model.statusView().statusLine, QStringLiteral("Couldn\u2019t sync this change. Your draft is kept. Retry when you\u2019re connected."));
    EXPECT_TRUE(model.statusView().retry);
    model.retrySync();
    EXPECT_EQ(f.retries, 1);
    // The cancel marks the mutation and leaves it in the list, which is why the front can still be
    // inspected afterwards.
    model.cancelQueuedCreate();
    ASSERT_TRUE(f.pending.front().cancelCreate);
    // The failure is cleared and the script changed before the retry, because following starts
    // again at once and would otherwise stop on the old failure.
    f.failure.reset();
    f.writeStates = {QStringLiteral("failed")};
    model.retrySync();   // no record yet: the outbox retries and the following starts again
    EXPECT_EQ(f.retries, 2);
    ASSERT_TRUE(settleEditor([&] { return model.write() && model.write()->state == QLatin1String("failed"); }));
    f.failRecover = true;
    // The service now holds a record, so stopping goes through its recovery call and not through
    // the outbox. That call fails, which is reported as a local failure without changing the
    // record.
    model.stopRetrying();
    ASSERT_TRUE(settleEditor([&] { return model.localFailure() == QStringLiteral("unavailable"); }));
    f.failRecover = false;
    model.retrySync();
    ASSERT_TRUE(settleEditor([&] { return !f.recovered.empty(); }));
    // Only the second attempt is listed, as a retry; the failed stop threw before it was recorded.
    EXPECT_EQ(f.recovered, std::vector<QString>{QStringLiteral("retry")});
}

TEST(CalendarEventEditor, DraftStoreClearsOnlyTheSignedInAccountsEntry)
{
    QTemporaryDir dir;
    // A real cache in a temporary directory that goes with the case, so entries of two accounts
    // can lie side by side without touching a user's files.
    ReadCache cache(dir.path());
    cache.write("{}", ReadCache::Kind::calendarBrowser, CalendarEventDraftStore::entryID(QStringLiteral("aaa")));
    cache.write("{}", ReadCache::Kind::calendarBrowser, CalendarEventDraftStore::entryID(QStringLiteral("bbb")));
    std::optional<QString> scope;
    // The store asks for the account at each clear and does not keep it, so changing the variable
    // later is enough to sign in.
    CalendarEventDraftStore store(cache, [&] { return scope; });
    // Nobody is signed in, so there is no entry to name. Clearing must then do nothing, not fall
    // back to removing what it finds.
    store.clear();
    EXPECT_TRUE(cache.data(ReadCache::Kind::calendarBrowser, CalendarEventDraftStore::entryID(QStringLiteral("aaa"))));
    scope = QStringLiteral("aaa");
    store.clear();
    store.clear();   // a missing entry is fine
    EXPECT_FALSE(cache.data(ReadCache::Kind::calendarBrowser, CalendarEventDraftStore::entryID(QStringLiteral("aaa"))));
    EXPECT_TRUE(cache.data(ReadCache::Kind::calendarBrowser, CalendarEventDraftStore::entryID(QStringLiteral("bbb"))));
}

// The sheet's date fields write a day and a time as the locale does everywhere else (the calendar's
// own texts come from the same patterns): 12-hour where the locale says so, 24-hour where not.
TEST(CalendarEventEditor, DateFieldsTakeTheLocalesForm)
{
    // The same moment in two forms, one for the calendar's formatter and one for Qt's. At 15:05
    // the two clocks differ visibly, 3:05 PM against 15:05; a morning hour could hide the
    // difference.
    const Date instant = *APIDate::parse(QStringLiteral("2025-03-07T15:05:00Z"));
    const QDateTime wall(QDate(2025, 3, 7), QTime(15, 5), Qt::UTC);
    const struct {
        const char *locale;
        bool withTime;
        bool twelveHour;
    } cases[] = {
        {"en_US", true, true},
        {"de_DE", true, false},
        {"en_GB", true, false},
        {"en_US", false, false},
        {"ja_JP", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.locale) + (c.withTime ? " with time" : " day only"));
        const GregorianCalendar calendar(QStringLiteral("UTC"), 0, QString::fromLatin1(c.locale));
        const QString format = dateTimeEditFormat(calendar, c.withTime);
        EXPECT_EQ(format.contains(QLatin1String("AP")), c.twelveHour) << format.toStdString();
        // In Qt's patterns a lower-case m is minutes and a capital M is months, so this finds the
        // time part even though both kinds of format contain a month.
        EXPECT_EQ(format.contains(QLatin1Char('m')), c.withTime) << format.toStdString();
        // Renders the pattern through QLocale, so the comparison is between the finished texts and
        // does not depend on how the two pattern languages are written.
        const QString shown = QLocale(QString::fromLatin1(c.locale)).toString(wall, format);
        const QString expected = formatDate(calendar, instant, c.withTime ? QStringLiteral("yMMMdjmm") : QStringLiteral("yMMMd"));
        EXPECT_EQ(shown, expected) << format.toStdString();
    }
    // A time field alone (the due picker's) the same way.
    for (const auto &[locale, twelveHour] : {std::pair{"en_US", true}, std::pair{"de_DE", false}, std::pair{"ja_JP", false}}) {
        SCOPED_TRACE(std::string(locale) + " time only");
        const GregorianCalendar calendar(QStringLiteral("UTC"), 0, QString::fromLatin1(locale));
        const QString format = timeEditFormat(calendar);
        EXPECT_EQ(format.contains(QLatin1String("AP")), twelveHour) << format.toStdString();
        // A field for the time alone must not carry parts of a date, which a format cut from the
        // full one could easily keep.
        EXPECT_FALSE(format.contains(QLatin1Char('d')) || format.contains(QLatin1Char('y'))) << format.toStdString();
        EXPECT_EQ(QLocale(QString::fromLatin1(locale)).toString(wall, format), formatDate(calendar, instant, QStringLiteral("jmm")));
    }
}

// In its sheet, the editor names the dialog a screen reader announces by its header.
TEST(CalendarEventEditor, TheSheetIsNamedByTheHeader)
{
    EditorFake f;
    f.sources = {editorSource(3, "Team")};
    QWidget window;
    window.resize(900, 700);
    window.show();
    // The draft has no title, so the name the dialog announces can come only from the header. The
    // editor is made with new and handed to the sheet, which shows it as its content.
    auto *editor = new CalendarEventEditor({.initialDraft = editorDraft(""), .onClose = [] {}}, editorServices(f));
    AppDialogSheet sheet(editor, &window);
    sheet.open();
    // The fake's read is over before the fake goes.
    ASSERT_TRUE(settleEditor([&] { return !editor->model().loading(); }));
    // Asks the accessibility layer about the sheet and not about the editor, because a screen
    // reader announces the dialog when it opens.
    QAccessibleInterface *dialog = QAccessible::queryAccessibleInterface(&sheet);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->text(QAccessible::Name), QStringLiteral("New event"));
    sheet.done(0);
}

// The panel stands on the text background, in either appearance, not on the window's.
TEST(CalendarEventEditor, ThePanelStandsOnTheTextBackground)
{
    EditorFake f;
    f.sources = {editorSource(3, "Team")};
    CalendarEventEditor editor({.initialDraft = editorDraft(""), .onClose = [] {}}, editorServices(f));
    editor.show();
    ASSERT_TRUE(settleEditor([&] { return !editor.model().loading(); }));
    for (const bool dark : {false, true}) {
        const Appearance appearance = Appearance::named(dark, false);
        AppearanceMonitor::shared().setOverride(appearance);
        QCoreApplication::processEvents();
        const QColor expected = SystemColors::color(SystemColor::textBackground, appearance);
        // If the two backgrounds had the same colour in an appearance, the pixel check could not
        // show which of them was painted.
        ASSERT_NE(expected, SystemColors::color(SystemColor::windowBackground, appearance)) << "the check must tell the two apart";
        // Inside the 24-point padding nothing but the panel's own fill is drawn.
        const QImage shown = editor.grab().toImage();
        // Four pixels from the left edge and halfway down lies within the padding, clear of the
        // controls and of the corners.
        EXPECT_EQ(QColor(shown.pixel(4, shown.height() / 2)), expected) << (dark ? "dark" : "light");
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// The new-event sheet shows its start in the locale's form, as the grid beside it does.
TEST(CalendarEventEditor, TheStartFieldWritesTimesAsTheCalendarDoes)
{
    EditorFake f;
    f.sources = {editorSource(3, "Team")};
    CalendarEventEditor editor({.initialDraft = editorDraft(""), .onClose = [] {}}, editorServices(f));
    editor.show();
    ASSERT_TRUE(settleEditor([&] { return !editor.model().loading(); }));
    auto *starts = editor.findChild<QDateTimeEdit *>(QStringLiteral("calendar.event.starts"));
    ASSERT_TRUE(starts);
    const GregorianCalendar calendar = editor.model().eventCalendar();
    // The format comes from the event's own calendar, so the field and the text it is compared
    // with share both zone and locale.
    EXPECT_EQ(starts->displayFormat(), dateTimeEditFormat(calendar, true));
    EXPECT_EQ(starts->text(), formatDate(calendar, editor.model().startValue(), QStringLiteral("yMMMdjmm")));

    // Up on the hour moves the hour, and the next Up still does: the field keeps its place.
    starts->setFocus();
    starts->setCurrentSection(QDateTimeEdit::HourSection);
    const Date before = editor.model().startValue();
    QTest::keyClick(starts, Qt::Key_Up);
    QTest::keyClick(starts, Qt::Key_Up);
    // Each key changes the model, which writes the value back into the field. If that write reset
    // the current section, the second Up would change another part of the date, and the sum would
    // not be two hours, 7200 seconds.
    EXPECT_EQ(starts->currentSection(), QDateTimeEdit::HourSection);
    EXPECT_EQ(editor.model().startValue().secondsSince(before), 2 * 3600.0);
}

// A screen reader hears the closed date popups of an opened event as nothing: only the grid of an
// open popup announces its days.
TEST(CalendarEventEditor, ClosedDatePopupsAnnounceNoDays)
{
    // Run normally, the case only starts itself again in a child that has an accessibility bus.
    // The name passed on must equal this case's name, as it selects what the child runs.
    if (!test::inAccessibilityBusChild())
        return test::runUnderAccessibilityBus("CalendarEventEditor.ClosedDatePopupsAnnounceNoDays");
    ASSERT_TRUE(test::waitForAccessibilityBridge()) << "the accessibility bridge did not come on";
    EditorFake f;
    f.sources = {editorSource(7, "Work")};
    // Declared before the editor, so announcements made while the form is being built are recorded
    // as well.
    test::FocusAnnouncements heard;
    CalendarEventEditor editor({.context = editorContext(), .initialDraft = editorContext().draft, .onClose = [] {}}, editorServices(f));
    editor.show();
    ASSERT_TRUE(settleEditor([&] { return !editor.model().loading(); }));
    auto *starts = editor.findChild<QDateTimeEdit *>(QStringLiteral("calendar.event.starts"));
    ASSERT_TRUE(starts);
    // Counts focus announcements from the day grid inside Qt's calendar widget, which is
    // recognised by the object name Qt gives it. The object is checked first, since an
    // announcement may have no live object behind it.
    const auto fromGrids = [&] {
        return std::count_if(heard.heard().begin(), heard.heard().end(), [](const test::FocusAnnouncements::Heard &h) {
            return h.object && h.object->objectName() == QLatin1String("qt_calendar_calendarview");
        });
    };
    // The dates move (a later start drags the end along): no day is heard while no popup is open.
    const auto moveDates = [&] {
        editor.model().setStart(editor.model().startValue().addingSeconds(3 * 86400.0));
        editor.model().setEnd(editor.model().endValue().addingSeconds(86400.0));
        QCoreApplication::processEvents();
    };
    moveDates();
    EXPECT_EQ(fromGrids(), 0) << "a closed date popup announced a day";

    // Opened from its arrow, the start's grid shows the field's day and is heard as its day moves.
    QTest::mouseClick(starts, Qt::LeftButton, {}, QPoint(starts->width() - 6, starts->height() / 2));
    // The click lands six pixels from the right edge, on the arrow. The grid sits in a popup of
    // its own, so its window, not the editor's, tells whether it opened.
    QWidget *popup = starts->calendarWidget()->window();
    ASSERT_TRUE(QTest::qWaitFor([popup] { return popup->isVisible(); }, 3000)) << "the arrow opened no popup";
    EXPECT_EQ(starts->calendarWidget()->selectedDate(), starts->date()) << "the grid opened on another day than the field's";
    // Drops what was said while the popup opened, so that the count below comes from the key press
    // alone.
    heard.clear();
    // The key goes to whichever child of the popup has the focus, with the popup itself as the
    // fallback. Right moves the grid by a day, which should be announced.
    QTest::keyClick(popup->focusWidget() ? popup->focusWidget() : popup, Qt::Key_Right);
    QCoreApplication::processEvents();
    EXPECT_GT(fromGrids(), 0) << "the open popup's grid was not heard";

    // Closed again, it is quiet again.
    popup->hide();
    // Cleared after hiding, so anything said by the closing itself does not count against the
    // moves that follow.
    heard.clear();
    moveDates();
    EXPECT_EQ(fromGrids(), 0) << "the closed popup announced a day";
}

TEST(CalendarEventEditor, WidgetShowsTheFormThenTheStatus)
{
    EditorFake f;
    f.sources = {editorSource(3, "Team")};
    bool closed = false;
    CalendarEventEditor editor({.initialDraft = editorDraft(""), .onClose = [&] { closed = true; }}, editorServices(f));
    editor.show();
    ASSERT_TRUE(settleEditor([&] { return !editor.model().loading(); }));
    EXPECT_EQ(editor.contentName(), QStringLiteral("form"));
    auto *save = editor.findChild<QAbstractButton *>(QStringLiteral("calendar.event.save"));
    ASSERT_TRUE(save);
    EXPECT_FALSE(save->isEnabled());   // no title yet
    auto *title = editor.findChild<QLineEdit *>(QStringLiteral("calendar.event.title"));
    ASSERT_TRUE(title);
    title->setText(QStringLiteral("Standup"));
    // QLineEdit emits textEdited only for a user's edits and not for setText, so the signal is
    // sent by hand to reach the model as typing would.
    Q_EMIT title->textEdited(title->text());
    EXPECT_EQ(editor.model().draft().title, QStringLiteral("Standup"));
    EXPECT_TRUE(save->isEnabled());
    // Saving turns the form into the status panel within the click, without a turn of the event
    // loop. The editor stays open to show what becomes of the write, so the close callback has not
    // run.
    save->click();
    EXPECT_EQ(editor.contentName(), QStringLiteral("status"));
    EXPECT_FALSE(closed);
}

// What a person reaches by keys and a screen reader reads: the design's fields with their focus
// outline, every input named, "More details" a disclosure that the arrows open and that says so,
// and a guests field that grows with its lines up to four.
TEST(CalendarEventEditor, FormControlsAreNamedAndReachable)
{
    EditorFake f;
    f.sources = {editorSource(3, "Team")};
    CalendarEventEditor editor({.initialDraft = editorDraft(""), .onClose = [] {}}, editorServices(f));
    editor.show();
    ASSERT_TRUE(settleEditor([&] { return !editor.model().loading(); }));
    // A field reads its name; a picker reads its choice as its name and is labelled by relation.
    const auto name = [](QWidget *w) {
        QAccessibleInterface *a = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
        if (!a)
            return QStringLiteral("<none>");
        if (a->role() != QAccessible::ComboBox)
            return a->text(QAccessible::Name);
        QStringList labels;
        for (const auto &[other, relation] : a->relations(QAccessible::Label))
            labels << other->text(QAccessible::Name);
        return labels.join(QLatin1Char('|'));
    };
    const struct {
        const char *objectName;
        const char *accessibleName;
    } named[] = {
        {"calendar.event.title", "Event title"},
        {"calendar.event.calendar", "Calendar"},
        {"calendar.event.starts", "Starts"},
        {"calendar.event.ends", "Ends"},
        {"calendar.event.location", "Location"},
        {"calendar.event.time-zone", "Time zone"},
        {"calendar.event.guests", "Guests"},
        {"calendar.event.show-as", "Show as"},
        {"calendar.event.visibility", "Visibility"},
        {"calendar.event.description", "Description shared on the calendar"},
    };
    for (const auto &n : named)
        EXPECT_EQ(name(editor.findChild<QWidget *>(QString::fromLatin1(n.objectName))), QString::fromLatin1(n.accessibleName))
            << n.objectName;
    for (const char *field : {"calendar.event.title", "calendar.event.location"}) {
        auto *edit = editor.findChild<QLineEdit *>(QString::fromLatin1(field));
        ASSERT_TRUE(edit) << field;
        // The line edit must sit directly inside the design's field, which draws the frame and the
        // focus outline around it.
        EXPECT_TRUE(qobject_cast<AppTextField *>(edit->parentWidget())) << field;
    }

    auto *more = editor.findChild<AppDisclosureGroup *>(QStringLiteral("calendar.event.more"));
    ASSERT_TRUE(more);
    auto *guests = editor.findChild<QPlainTextEdit *>(QStringLiteral("calendar.event.guests"));
    ASSERT_TRUE(guests);
    // The field exists from the start but is hidden in the closed section, so findChild succeeds
    // and only visibility tells whether the section is open.
    EXPECT_FALSE(guests->isVisibleTo(&editor));
    QAccessibleInterface *header = QAccessible::queryAccessibleInterface(more->header());
    EXPECT_TRUE(header->state().expandable);
    EXPECT_TRUE(header->state().collapsed);
    more->header()->setFocus();
    // Right opens the section and, at the end of the case, Left closes it. The model's flag, the
    // accessible state and the visibility of the contents have to change together.
    QTest::keyClick(more->header(), Qt::Key_Right);
    EXPECT_TRUE(editor.model().more());
    EXPECT_TRUE(header->state().expanded);
    EXPECT_TRUE(guests->isVisibleTo(&editor));
    QTest::qWait(0);

    // The two multi-line inputs sit in the design's field chrome, its outline following the keys.
    editor.activateWindow();
    for (const char *field : {"calendar.event.guests", "calendar.event.description"}) {
        auto *edit = editor.findChild<QPlainTextEdit *>(QString::fromLatin1(field));
        ASSERT_TRUE(edit) << field;
        auto *chrome = qobject_cast<AppTextEditorField *>(edit->parentWidget());
        ASSERT_TRUE(chrome) << field;
        // Moves the focus away first, so the resting outline width is measured on an unfocused
        // field in each round, including the second, when the other field has just had the focus.
        more->header()->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return more->header()->hasFocus(); }));
        const double rest = chrome->currentSpec().outlineWidth;
        edit->setFocus();
        // Focus arrives through the window system and may take some turns of the event loop;
        // measuring the outline before that would read the resting width.
        ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); })) << field;
        EXPECT_GT(chrome->currentSpec().outlineWidth, rest) << field;
    }
    auto *description = editor.findChild<QPlainTextEdit *>(QStringLiteral("calendar.event.description"));
    auto *descriptionChrome = qobject_cast<AppTextEditorField *>(description->parentWidget());
    EXPECT_EQ(descriptionChrome->currentSpec().minimumHeight, std::optional<double>(36));
    EXPECT_EQ(descriptionChrome->height(), 100);
    more->header()->setFocus();

    // The height with an empty text is the base, frame and margins included. The later heights are
    // checked as this base plus whole lines, so the test does not depend on the font.
    const int oneLine = guests->height();
    guests->setPlainText(QStringLiteral("a@example.com,\nb@example.com"));
    // One turn of the event loop lets the field take its new height before it is measured.
    QTest::qWait(0);
    const int twoLines = guests->height();
    EXPECT_GT(twoLines, oneLine);
    guests->setPlainText(QStringLiteral("a\nb\nc\nd\ne\nf"));
    QTest::qWait(0);
    // Two lines of text add one line spacing to the base. Six lines stop at four and add three;
    // beyond that the height stays and the text scrolls.
    const int line = guests->fontMetrics().lineSpacing();
    EXPECT_EQ(twoLines, oneLine + line);
    EXPECT_EQ(guests->height(), oneLine + 3 * line);   // six lines show four
    EXPECT_EQ(editor.model().guestText(), guests->toPlainText());

    QTest::keyClick(more->header(), Qt::Key_Left);
    EXPECT_FALSE(editor.model().more());
    EXPECT_FALSE(guests->isVisibleTo(&editor));
}

// The calendar picker reads the chosen calendar by its name (and its address when it has one),
// not the shown text's separating dot; "Choose a calendar" reads as shown.
TEST(CalendarEventEditor, CalendarPickerReadsTheChosenCalendarsName)
{
    EditorFake f;
    CalendarSourceOut work = editorSource(4, "Work");
    // The connection is optional and has to be created before its address can be set. The other
    // calendar has none, so its label is the bare name.
    work.connection = CalendarConnectionRef{};
    work.connection->email = QStringLiteral("ann@example.com");
    f.sources = {editorSource(3, "Calendar"), work};
    CalendarEventEditor editor({.initialDraft = editorDraft(""), .onClose = [] {}}, editorServices(f));
    editor.show();
    ASSERT_TRUE(settleEditor([&] { return !editor.model().loading(); }));
    auto *picker = editor.findChild<QComboBox *>(QStringLiteral("calendar.event.calendar"));
    ASSERT_TRUE(picker);
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(picker);
    ASSERT_TRUE(read);
    // The shown text joins name and address with a dot, while the spoken one uses a comma. Id 0
    // means that no calendar is chosen, and the prompt is then read exactly as shown.
    const struct {
        std::int64_t sourceID;
        const char *shown;
        const char *said;
    } cases[] = {
        {3, "Calendar", "Calendar"},
        {4, "Work \u00B7 ann@example.com", "Work, ann@example.com"},
        {0, "Choose a calendar", "Choose a calendar"},
    };
    for (const auto &c : cases) {
        editor.model().setSourceID(c.sourceID);
        // The choice is made in the model, so the check waits until the picker has followed,
        // recognised by the calendar id it keeps as the item's data.
        ASSERT_TRUE(settleEditor([&] { return picker->currentData().toLongLong() == c.sourceID; })) << c.sourceID;
        EXPECT_EQ(picker->currentText(), QString::fromUtf8(c.shown));
        EXPECT_EQ(read->text(QAccessible::Name), QString::fromUtf8(c.said)) << c.sourceID;
        // A screen reader may read either the name or the value of a picker, so both have to carry
        // the spoken form.
        EXPECT_EQ(read->text(QAccessible::Value), QString::fromUtf8(c.said)) << c.sourceID;
    }
}

// Each of the composer's pickers is labelled for a screen reader by the label of its row (on this
// desktop a picker's name is its current choice).
TEST(CalendarEventEditor, EachPickerIsLabelledByItsRow)
{
    EditorFake f;
    f.sources = {editorSource(3, "Calendar")};
    CalendarEventEditor editor({.initialDraft = editorDraft(""), .onClose = [] {}}, editorServices(f));
    editor.show();
    ASSERT_TRUE(settleEditor([&] { return !editor.model().loading(); }));
    const struct {
        const char *picker;
        const char *label;
    } cases[] = {
        {"calendar.event.calendar", "Calendar"},
        {"calendar.event.time-zone", "Time zone"},
        {"calendar.event.conference", "Video meeting"},
        {"calendar.event.show-as", "Show as"},
        {"calendar.event.visibility", "Visibility"},
    };
    for (const auto &c : cases) {
        auto *picker = editor.findChild<QComboBox *>(QString::fromLatin1(c.picker));
        ASSERT_TRUE(picker) << c.picker;
        QStringList labels;
        for (const auto &[other, relation] : QAccessible::queryAccessibleInterface(picker)->relations(QAccessible::Label))
            labels << other->text(QAccessible::Name);
        // Compares the whole list, so a picker without a label and one with two labels both fail.
        EXPECT_EQ(labels, QStringList{QString::fromLatin1(c.label)}) << c.picker;
    }
}

// The "Cancel pending event" row reads the outbox: a create cancelled elsewhere (or sent on) takes
// the row away without waiting for the next status pass.
TEST(CalendarEventEditor, StatusRowsFollowTheOutbox)
{
    EditorFake f;
    f.sources = {editorSource(3, "Team")};
    // The service has no record at any read, so the cancel row depends on the outbox alone.
    f.writeStates = {std::nullopt};
    std::function<void()> outboxChanged;
    auto services = editorServices(f);
    // The next status pass stays 30 s away while the test runs; once the editor has gone the wait
    // ends, so no suspended pass outlives the test.
    auto over = std::make_shared<bool>(false);
    // Waits in slices of 10 ms, at most 3000 of them, which makes 30 seconds. The flag is shared
    // and held by value, so a pass still waiting can read it after the editor has gone.
    services.sleep = [over](double) -> QCoro::Task<> {
        for (int i = 0; i < 3000 && !*over; ++i)
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    };
    // Keeps the editor's callback instead of watching anything, so the case decides when the
    // outbox reports a change.
    services.watchOutbox = [&](QObject *, std::function<void()> changed) { outboxChanged = std::move(changed); };
    {
        // The inner scope destroys the editor while the flag is still false; only then is the
        // waiting pass told to end.
        CalendarEventEditor editor({.initialDraft = editorDraft("Standup"), .onClose = [] {}}, services);
        editor.show();
        ASSERT_TRUE(settleEditor([&] { return !editor.model().loading(); }));
        editor.model().submit();
        ASSERT_EQ(editor.contentName(), QStringLiteral("status"));
        // Lets the first pass finish its read. Later changes of the row can then come only from
        // the outbox's report, as the next pass is 30 seconds away.
        ASSERT_TRUE(settleEditor([&] { return f.reads > 0; }));
        const auto cancelRow = [&] {
            // Looks the button up each time and accepts both a hidden and a missing one, so the
            // check holds whether the panel hides the row or rebuilds itself.
            auto *button = editor.findChild<QAbstractButton *>(QStringLiteral("calendar.event.cancel-queued"));
            return button && !button->isHidden();
        };
        EXPECT_TRUE(cancelRow());

        ASSERT_TRUE(outboxChanged);
        // A cancelled create is still in the outbox, only marked. The row has to look at the mark
        // and not merely at whether something is pending.
        f.pending.front().cancelCreate = true;
        outboxChanged();
        EXPECT_FALSE(cancelRow());
        // An empty outbox is the other way for the row to go: the write has been sent on, and
        // there is nothing left to cancel locally.
        f.pending.clear();
        outboxChanged();
        EXPECT_FALSE(cancelRow());
    }
    *over = true;
    // Three slices long, enough for the suspended pass to wake, see the flag and finish while the
    // fake it refers to still exists.
    QTest::qWait(30);
}

// From the keyboard: Return in the title saves like the form's default button, and the status
// panel keeps the keyboard on its buttons as it is redrawn for a new state.
TEST(CalendarEventEditor, ReturnSavesAndTheStatusPanelKeepsTheKeyboard)
{
    EditorFake f;
    f.sources = {editorSource(3, "Team")};
    f.writeStates = {QStringLiteral("failed")};
    CalendarEventEditor editor({.initialDraft = editorDraft(""), .onClose = [] {}}, editorServices(f));
    editor.show();
    // Keyboard focus is given only within the active window, so without this the focus checks
    // would fail whatever the editor does.
    QApplication::setActiveWindow(&editor);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    ASSERT_TRUE(settleEditor([&] { return !editor.model().loading(); }));
    auto *title = editor.findChild<QLineEdit *>(QStringLiteral("calendar.event.title"));
    ASSERT_TRUE(title);
    title->setFocus();
    // The title is empty, so Return must respect the same condition that disables the save button.
    // The same key after typing saves, which shows that the condition held it back and not a
    // missing connection.
    QTest::keyClick(title, Qt::Key_Return);
    EXPECT_TRUE(f.queued.empty());   // no title: nothing to save
    QTest::keyClicks(title, QStringLiteral("Standup"));
    QTest::keyClick(title, Qt::Key_Return);
    ASSERT_EQ(f.queued.size(), 1u);
    EXPECT_EQ(f.queued.front().draft.title, QStringLiteral("Standup"));
    EXPECT_EQ(editor.contentName(), QStringLiteral("status"));

    // The failed state brings the Retry button, which appears only after the record has been read.
    ASSERT_TRUE(settleEditor([&] { return editor.findChild<QAbstractButton *>(QStringLiteral("calendar.event.retry")); }));
    auto *note = editor.findChild<QLabel *>(QStringLiteral("calendar.event.stop-note"));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->palette().color(QPalette::WindowText), SystemAppearance::metadataLabel(Environment::appearance(note)));
    auto *retry = editor.findChild<QAbstractButton *>(QStringLiteral("calendar.event.retry"));
    retry->setFocus();
    ASSERT_TRUE(retry->hasFocus());
    // The retried write is pending again: Retry goes, the keyboard lands on the control now in its place.
    f.writeStates = {QStringLiteral("pending")};
    // The script was changed to pending before this key press. Recovery answers pending for the
    // moment, but the next read takes its state from the script, and a failed state left there
    // would bring Retry back.
    QTest::keyClick(retry, Qt::Key_Space);
    ASSERT_TRUE(settleEditor([&] { return !f.recovered.empty() && !editor.findChild<QAbstractButton *>(QStringLiteral("calendar.event.retry")); }));
    // The focus may be moved after the panel has been rebuilt, so one more turn of the event loop
    // comes before it is read.
    QTest::qWait(0);
    // The focused button was removed with its row. Without care the focus would fall out of the
    // panel, and a person using the keyboard would have to find the way back; it has to be on the
    // stop button instead.
    QWidget *focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    EXPECT_EQ(focus->objectName(), QStringLiteral("calendar.event.stop"));
}

// The guest review's and the unavailable notice's headings are 15 design points semibold; the
// notice leads with the calendar symbol.
TEST(CalendarEventEditor, ReviewAndUnavailableHeadingsTakeTheHousesType)
{
    // Skips hidden labels, because the editor may hold the same words in a panel that is not on
    // show, and measuring that one would prove nothing.
    const auto heading = [](QWidget *root, const QString &text) -> QLabel * {
        for (QLabel *label : root->findChildren<QLabel *>())
            if (label->text() == text && label->isVisibleTo(root))
                return label;
        return nullptr;
    };
    // Taken through the same helper as the design's fonts, since a size in design points need not
    // equal the font's point size.
    const double fifteen = Typography::font(15, QFont::DemiBold).pointSizeF();

    EditorFake f;
    f.sources = {editorSource(3, "Team")};
    CalendarEventDraft draft = editorDraft("Plan");
    // One guest is enough to make the primary action open the review instead of saving.
    draft.guests = {QStringLiteral("a@example.com")};
    CalendarEventEditor review({.initialDraft = draft, .onClose = [] {}}, editorServices(f));
    review.show();
    ASSERT_TRUE(settleEditor([&] { return !review.model().loading(); }));
    review.model().primaryAction();
    ASSERT_EQ(review.contentName(), QStringLiteral("review"));
    QLabel *reviewHeading = heading(&review, QStringLiteral("Review guests"));
    ASSERT_TRUE(reviewHeading);
    EXPECT_DOUBLE_EQ(reviewHeading->font().pointSizeF(), fifteen);
    EXPECT_EQ(reviewHeading->font().weight(), QFont::DemiBold);

    // This fake has no calendars. The read succeeds with an empty list, so the notice asks to
    // connect a calendar and does not report a failure.
    EditorFake none;
    CalendarEventEditor unavailable({.initialDraft = editorDraft("Plan"), .onClose = [] {}}, editorServices(none));
    unavailable.show();
    ASSERT_TRUE(settleEditor([&] { return !unavailable.model().loading(); }));
    ASSERT_EQ(unavailable.contentName(), QStringLiteral("unavailable"));
    QLabel *unavailableHeading = heading(&unavailable, QStringLiteral("Connect a calendar to create events"));
    ASSERT_TRUE(unavailableHeading);
    EXPECT_DOUBLE_EQ(unavailableHeading->font().pointSizeF(), fifteen);
    auto *symbol = unavailable.findChild<QLabel *>(QStringLiteral("calendar.event.unavailable.symbol"));
    ASSERT_TRUE(symbol);
    EXPECT_TRUE(symbol->isVisibleTo(&unavailable));
    EXPECT_FALSE(symbol->pixmap().isNull());
}

#pragma GCC diagnostic pop

// A connected account whose calendars cannot take new events yet: "Calendar settings" leaves
// the editor, then asks for that account's event access before it opens the settings.
TEST(CalendarEventEditor, CalendarSettingsLeadsToTheEventAccessOfAConnectedAccount)
{
    // A calendar of a connected account that cannot take new events. The calendar id and the
    // connection id differ on purpose, as the access request has to name the connection.
    const auto connected = [](std::int64_t id, std::int64_t connection, bool enabled) {
        CalendarSourceOut s = editorSource(id, "Work", false);
        s.connection = CalendarConnectionRef{};
        s.connection->id = connection;
        s.enabled = enabled;
        return s;
    };
    CalendarSourceOut link = editorSource(1, "Holidays", false);
    link.kind = CalendarKind::ics;
    // In the first case connection 5 comes earlier in the list but its calendar is off, so 6 is
    // asked for. In the second, 5 is the only one and is taken although it is off. A calendar link
    // has no connection, so the third case asks nobody.
    const struct {
        const char *name;
        std::vector<CalendarSourceOut> sources;
        std::optional<std::int64_t> asked;
    } cases[] = {
        {"an enabled calendar's account first", {link, connected(2, 5, false), connected(3, 6, true)}, 6},
        {"else a turned-off one's", {connected(2, 5, false)}, 5},
        {"no connected account: only the settings", {link}, std::nullopt},
    };
    for (const auto &c : cases) {
        EditorFake f;
        f.sources = c.sources;
        std::vector<QString> steps;
        CalendarEventEditorModel::Services services = editorServices(f);
        // The three callbacks write into one list, so the test checks the order between them:
        // close, then the access request, then the settings.
        services.requestEventAccess = [&](std::int64_t id) { steps.push_back(QStringLiteral("access %1").arg(id)); };
        services.postOpenConnections = [&] { steps.push_back(QStringLiteral("open")); };
        CalendarEventEditorModel model({.initialDraft = editorDraft(), .onClose = [&] { steps.push_back(QStringLiteral("close")); }},
                                       services);
        model.appear();
        ASSERT_TRUE(settleEditor([&] { return !model.loading(); })) << c.name;
        ASSERT_TRUE(model.showsUnavailable()) << c.name;
        model.openCalendarSettings();
        std::vector<QString> expected{QStringLiteral("close")};
        // The close and the opening of the settings are expected in each case; only the step
        // between them depends on a connected account.
        if (c.asked)
            expected.push_back(QStringLiteral("access %1").arg(*c.asked));
        expected.push_back(QStringLiteral("open"));
        EXPECT_EQ(steps, expected) << c.name;
    }

    // With unsaved changes the leave dialog comes first; keeping on editing asks for nothing.
    EditorFake f;
    f.sources = {connected(2, 5, true)};
    // Counts requests for access. The calendar here does have a connection, so the count would
    // rise if the request did not wait for the leave dialog.
    int asks = 0;
    CalendarEventEditorModel::Services services = editorServices(f);
    services.requestEventAccess = [&](std::int64_t) { ++asks; };
    CalendarEventEditorModel model({.initialDraft = editorDraft()}, services);
    model.appear();
    ASSERT_TRUE(settleEditor([&] { return !model.loading(); }));
    model.editDraft([](CalendarEventDraft &d) { d.title = QStringLiteral("Changed"); });
    model.openCalendarSettings();
    EXPECT_TRUE(model.confirmLeaving());
    // Staying must drop the stored request together with the leaving, so that access is not asked
    // for behind an editor that is still in use.
    model.keepEditing();
    EXPECT_EQ(asks, 0);
}
