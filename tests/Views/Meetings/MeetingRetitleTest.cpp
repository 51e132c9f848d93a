/*
 * Exercises MeetingRetitle against in-memory state, with no real queue behind it. A test calls
 * begin with the shown content and then proposes a title through refusal. The bed's changeMeeting
 * port records the request and suspends until the test calls finish on it, with or without an
 * error. The tests can therefore change the title, the session or the shown meeting while a
 * request is on its way, then compare both title copies, the pending mark and the recorded
 * requests.
 */
#include "Ostrel/Meetings/MeetingRetitle.h"

#include "Ostrel/Design/ActionFeedbackStore.h"
#include "OstrelKit/Base/Cancellation.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

using namespace ostrel;

namespace {

// A window with one shown meeting and one listed row; title changes wait until the test lets
// them through.
struct RetitleBed {
    struct Sent {
        QString id;
        OpFields fields;
        QObject gate;
        // Null means the change succeeds; otherwise the port rethrows it to its caller.
        std::exception_ptr error;
        // Works once per request: objectNameChanged fires when the name really changes, so a
        // second call would wake nobody.
        void finish(std::exception_ptr e = nullptr)
        {
            // Must be stored before the gate fires, because the resumed port reads it.
            error = std::move(e);
            gate.setObjectName(QStringLiteral("done"));
            // Runs continuations still queued in the event loop, so a test can check the outcome
            // right after finish.
            QCoreApplication::processEvents();
        }
    };
    std::optional<MeetingContent> content;
    MeetingOut listed;
    // Read afresh at each authEpoch call, so raising it mid-request plays a change of session.
    std::int64_t epoch = 1;
    // In sending order, finished and failed requests included. The suspended port shares
    // ownership, so a growing vector does not move the gate it waits on.
    std::vector<std::shared_ptr<Sent>> sent;
    // Declared after the state its ports reach through this, so it is destroyed before that state.
    std::unique_ptr<MeetingRetitle> retitle;

    RetitleBed()
    {
        content.emplace();
        content->id = QStringLiteral("M1");
        content->title = QStringLiteral("Weekly sync");
        content->notes = QStringLiteral("We agreed to ship on Friday.");
        listed.id = QStringLiteral("M1");
        listed.title = QStringLiteral("Weekly sync");
        listed.status = MeetingStatus::complete;
        MeetingRetitle::Ports ports;
        ports.content = [this] { return content; };
        // Compare and set, judged separately for the shown meeting and the row: a copy whose title
        // is no longer the expected one keeps what it has.
        ports.applyTitle = [this](const QString &id, const QString &expected, const QString &title) {
            if (content && content->id == id && content->title == expected)
                content->title = title;
            if (listed.id == id && listed.title == expected)
                listed.title = title;
        };
        ports.meetingOut = [this](const QString &id) { return id == listed.id ? std::optional(listed) : std::nullopt; };
        ports.supported = [] { return true; };
        ports.authEpoch = [this] { return epoch; };
        ports.changeMeeting = [this](QString id, OpFields fields) -> QCoro::Task<> {
            auto s = std::make_shared<Sent>();
            s->id = std::move(id);
            s->fields = std::move(fields);
            // Recorded before the first suspension, and a QCoro task starts running when called,
            // so the request is visible in sent while it is still waiting.
            sent.push_back(s);
            co_await qCoro(&s->gate, &QObject::objectNameChanged);
            if (s->error)
                std::rethrow_exception(s->error);
        };
        ports.probe.accountScope = [] { return std::optional<QString>(QStringLiteral("scope")); };
        ports.probe.outboxGeneration = [] { return std::int64_t(7); };
        retitle = std::make_unique<MeetingRetitle>(ports);
    }
    // Gives the kind of refusal, or nullopt if the proposal was accepted. A refusal leaves last as
    // it was, since propose throws before the assignment; other exception types escape and fail
    // the test.
    std::optional<WritingChangeError::Kind> refusal(const QString &host, const QString &proposal)
    {
        try {
            last = retitle->propose(host, proposal).undo;
        } catch (const WritingChangeError &e) {
            return e.kind;
        }
        return std::nullopt;
    }
    WritingUndo last;
};

QString text(const OpFields &fields, const char *key)
{
    return QString::fromStdString(fields.at(key).get<std::string>());
}

} // namespace

TEST(MeetingRetitle, AProposalChangesBothTitlesThroughTheQueueAndItsUndoSendsTheOldOneBack)
{
    RetitleBed b;
    // The flag picks the body: true takes notes, false takes personalNotes. The title leads as a
    // heading in both.
    EXPECT_EQ(MeetingRetitle::noteBody(*b.content, true), QStringLiteral("# Weekly sync\n\nWe agreed to ship on Friday."));
    b.content->personalNotes = QStringLiteral("mine");
    EXPECT_EQ(MeetingRetitle::noteBody(*b.content, false), QStringLiteral("# Weekly sync\n\nmine"));

    b.retitle->begin(*b.content);
    EXPECT_EQ(b.retitle->trigger(), QStringLiteral("title"));
    b.retitle->consumeTrigger();
    EXPECT_FALSE(b.retitle->trigger());

    // The heading mark is stripped: "# Ship plan" is sent as "Ship plan". Consuming the trigger
    // has not ended the start made by begin.
    EXPECT_EQ(b.refusal(QStringLiteral("M1"), QStringLiteral("# Ship plan")), std::nullopt);
    ASSERT_EQ(b.sent.size(), 1u);
    EXPECT_EQ(b.sent[0]->id, QStringLiteral("M1"));
    EXPECT_EQ(text(b.sent[0]->fields, "action"), QStringLiteral("title"));
    EXPECT_EQ(text(b.sent[0]->fields, "title"), QStringLiteral("Ship plan"));
    EXPECT_EQ(text(b.sent[0]->fields, "expected_title"), QStringLiteral("Weekly sync"));
    EXPECT_TRUE(b.retitle->pending());
    EXPECT_EQ(b.content->title, QStringLiteral("Weekly sync")) << "nothing changes before the queue has it";
    // A second retitle while the first is on its way is refused.
    EXPECT_EQ(b.refusal(QStringLiteral("M1"), QStringLiteral("Other")), WritingChangeError::Kind::unavailable);
    EXPECT_EQ(b.sent.size(), 1u);

    b.sent[0]->finish();
    EXPECT_FALSE(b.retitle->pending());
    EXPECT_EQ(b.content->title, QStringLiteral("Ship plan"));
    EXPECT_EQ(b.listed.title, QStringLiteral("Ship plan"));

    // Undo: the old title goes back with the new one expected.
    bool undone = false;
    // The undo is a by-value parameter, so the coroutine frame keeps it across suspension; a
    // capture would die with the temporary lambda.
    [](WritingUndo undo, bool &done) -> QCoro::Task<> {
        co_await undo.restore();
        done = true;
    }(b.last, undone);
    QCoreApplication::processEvents();
    ASSERT_EQ(b.sent.size(), 2u);
    EXPECT_EQ(text(b.sent[1]->fields, "title"), QStringLiteral("Weekly sync"));
    EXPECT_EQ(text(b.sent[1]->fields, "expected_title"), QStringLiteral("Ship plan"));
    // Completes the port and then restore, which is why undone is already set on the next line.
    b.sent[1]->finish();
    EXPECT_TRUE(undone);
    EXPECT_EQ(b.content->title, QStringLiteral("Weekly sync"));
}

TEST(MeetingRetitle, StaleOrBusyProposalsAreRefusedAndChangeNothing)
{
    {
        RetitleBed b;  // another meeting opened since the start
        b.retitle->begin(*b.content);
        b.content->id = QStringLiteral("M2");
        EXPECT_EQ(b.refusal(QStringLiteral("M1"), QStringLiteral("New")), WritingChangeError::Kind::unavailable);
        // M2 is now the shown meeting, yet matching it is not enough: the proposal must also name
        // the meeting that begin saw.
        EXPECT_EQ(b.refusal(QStringLiteral("M2"), QStringLiteral("New")), WritingChangeError::Kind::unavailable) << "the base is M1's";
    }
    {
        RetitleBed b;  // the title was edited by hand meanwhile
        b.retitle->begin(*b.content);
        b.content->title = QStringLiteral("Edited");
        // The id still matches, so the kind is changed rather than unavailable: begin saw "Weekly
        // sync", the content now says "Edited".
        EXPECT_EQ(b.refusal(QStringLiteral("M1"), QStringLiteral("New")), WritingChangeError::Kind::changed);
    }
    {
        RetitleBed b;  // still being processed
        // Only the listed row carries the status, so this refusal depends on what meetingOut
        // returns.
        b.listed.status = MeetingStatus::queued;
        b.retitle->begin(*b.content);
        EXPECT_EQ(b.refusal(QStringLiteral("M1"), QStringLiteral("New")), WritingChangeError::Kind::unavailable);
    }
    {
        RetitleBed b;  // a title the writing service may not give
        b.retitle->begin(*b.content);
        EXPECT_EQ(b.refusal(QStringLiteral("M1"), QStringLiteral("Two\nlines")), WritingChangeError::Kind::invalidTitle);
        EXPECT_EQ(b.refusal(QStringLiteral("M1"), QStringLiteral("  ")), WritingChangeError::Kind::invalidTitle);
    }
    {
        RetitleBed b;  // no start at all
        EXPECT_EQ(b.refusal(QStringLiteral("M1"), QStringLiteral("New")), WritingChangeError::Kind::unavailable);
        EXPECT_TRUE(b.sent.empty());
    }
}

TEST(MeetingRetitle, AChangeThatEndsInAnotherSessionTouchesNothingAndAFailureFreesTheNextOne)
{
    RetitleBed b;
    b.retitle->begin(*b.content);
    ASSERT_EQ(b.refusal(QStringLiteral("M1"), QStringLiteral("New")), std::nullopt);
    // The request left in epoch 1 and succeeds in epoch 2, so its result must not reach either
    // title.
    b.epoch = 2;
    b.sent[0]->finish();
    EXPECT_EQ(b.content->title, QStringLiteral("Weekly sync"));
    EXPECT_EQ(b.listed.title, QStringLiteral("Weekly sync"));
    // Its pending mark stays until the list's state is reset for the new session.
    EXPECT_TRUE(b.retitle->pending());
    b.retitle->reset();
    EXPECT_FALSE(b.retitle->pending());
    EXPECT_FALSE(b.retitle->base());

    RetitleBed c;
    c.retitle->begin(*c.content);
    ASSERT_EQ(c.refusal(QStringLiteral("M1"), QStringLiteral("New")), std::nullopt);
    // The port throws this after resuming; the pending mark is dropped and the titles stay.
    c.sent[0]->finish(std::make_exception_ptr(std::runtime_error("queue full")));
    EXPECT_FALSE(c.retitle->pending());
    EXPECT_EQ(c.content->title, QStringLiteral("Weekly sync"));
    // The undo of a change whose title moved on again is refused as changed.
    c.retitle->begin(*c.content);
    ASSERT_EQ(c.refusal(QStringLiteral("M1"), QStringLiteral("Newer")), std::nullopt);
    // Index 1, because the failed request still holds index 0.
    c.sent[1]->finish();
    // The row still says "Newer"; the shown title alone is enough to refuse the undo, which
    // expects "Newer".
    c.content->title = QStringLiteral("By hand");
    std::optional<WritingChangeError::Kind> undoRefusal;
    [](WritingUndo undo, std::optional<WritingChangeError::Kind> &out) -> QCoro::Task<> {
        try {
            co_await undo.restore();
        } catch (const WritingChangeError &e) {
            out = e.kind;
        }
    }(c.last, undoRefusal);
    QCoreApplication::processEvents();
    EXPECT_EQ(undoRefusal, WritingChangeError::Kind::changed);
    // The undo was refused before it reached the port, so no third request exists.
    EXPECT_EQ(c.sent.size(), 2u);
}
