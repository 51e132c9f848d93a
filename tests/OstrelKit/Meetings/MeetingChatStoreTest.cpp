/*
 * Drives MeetingChatStore through a whole conversation without a network. The fixture's run
 * functions queue the question with its reply callback, and a test later calls answer or fail to
 * finish the oldest request, so the busy state in between can be inspected. The store keeps its
 * threads in a MeetingChatArchive that the tests also read directly. Covered are the question
 * length limit, the history sent along, retry and stop, series keys, deletion with undo, and the
 * texts shown for failures.
 */
#include "OstrelKit/Meetings/MeetingChatStore.h"
#include "OstrelKit/Base/HttpTransfer.h"
#include "OstrelKit/Auth/AuthError.h"
#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Server/ServerError.h"

#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <deque>

using namespace ostrel;

namespace {

// A store over a scoped archive whose answers the test gives.
struct ChatBed {
    QTemporaryDir root;
    std::optional<QString> scope = MeetingChatArchive::scopeFor(true, QStringLiteral("https://ostrel.test"), QStringLiteral("ana@example.com"));
    // Declared before store, which works on this archive, so store is destroyed first.
    MeetingChatArchive archive{root.path() + QStringLiteral("/meeting-chat"), [this] { return scope; }};
    struct Asked {
        QString key;
        QString question;
        MeetingChatStore::History history;
        std::optional<MeetingAskMode> mode;
        // One of the two replies is set, depending on which run was called, and fail uses that to
        // choose.
        MeetingChatStore::Reply<MeetingChatResult> reply;
        MeetingChatStore::Reply<SeriesAnswer> seriesReply;
    };
    std::deque<Asked> asked;
    int cancelled = 0;
    std::unique_ptr<MeetingChatStore> store;

    ChatBed()
    {
        MeetingChatStore::Runs runs;
        // Queues the request and returns at once, leaving the thread busy until the test replies.
        runs.meeting = [this](QString key, QString q, MeetingChatStore::History h, MeetingAskMode mode, auto reply) {
            asked.push_back({key, q, h, mode, std::move(reply), {}});
            // Cancelling just counts. The entry stays in the queue, which is what lets a test
            // deliver an answer after a stop.
            return MeetingChatStore::Cancel([this] { ++cancelled; });
        };
        runs.series = [this](QString id, QString q, MeetingChatStore::History h, auto reply) {
            asked.push_back({id, q, h, std::nullopt, {}, std::move(reply)});
            return MeetingChatStore::Cancel([this] { ++cancelled; });
        };
        store = std::make_unique<MeetingChatStore>(archive, runs);
    }

    // For meeting questions only: a series request has an empty reply here, and calling that would
    // throw.
    void answer(const QString &text)
    {
        // The entry is taken off the queue before its reply runs, so a reply that asked something
        // new would not disturb it.
        auto a = std::move(asked.front());
        asked.pop_front();
        a.reply(MeetingChatResult(text, {}, true), nullptr);
    }
    void fail(std::exception_ptr error)
    {
        auto a = std::move(asked.front());
        asked.pop_front();
        if (a.reply)
            a.reply(std::nullopt, error);
        else
            a.seriesReply(std::nullopt, error);
    }
};

const QString kMeeting = QStringLiteral("M1");

} // namespace

TEST(MeetingChatStore, QuestionLengthCountsUserPerceivedCharacters)
{
    // One visible character made of three emoji and two joiners, 8 UTF-16 units in all. Repeated
    // 2,000 times it is 16,000 units and still within the limit.
    const QString family = QString::fromUtf8("👩‍👩‍👧");
    struct Case {
        QString question;
        bool sent;
    };
    const std::vector<Case> cases = {
        {QString(2000, QLatin1Char('a')), true},
        {QString(2001, QLatin1Char('a')), false},
        {family.repeated(2000), true},   // 2,000 clusters, far more UTF-16 units
        {family.repeated(2001), false},
        {QString(), false},
    };
    for (const Case &c : cases) {
        ChatBed b;
        b.store->ask(kMeeting, c.question, true, MeetingAskMode::question);
        // The run function is called inside ask, so the queue can be checked without waiting.
        EXPECT_EQ(b.asked.size(), c.sent ? 1u : 0u) << c.question.size();
        // Nothing sent leaves nothing behind: no thread, no open dock.
        if (!c.sent) {
            EXPECT_FALSE(b.store->activeThread(kMeeting));
            EXPECT_FALSE(b.store->isPresented(kMeeting));
        }
    }
}

TEST(MeetingChatStore, HistoryKeepsTheNewestSixPairsWithinTheBudget)
{
    std::vector<MeetingChatMessage> messages;
    // Eight finished pairs, q0/a0 to q7/a7. Keeping six leaves q2 to a7, which is 12 entries,
    // oldest first, with question and answer alternating.
    for (int i = 0; i < 8; ++i)
        messages.push_back({Uuid::random(), QStringLiteral("q%1").arg(i), MeetingChatResult(QStringLiteral("a%1").arg(i), {}, true), {}});
    auto history = MeetingChatStore::history(messages);
    ASSERT_EQ(history.size(), 12u);
    EXPECT_EQ(history.front().content, QStringLiteral("q2"));
    EXPECT_EQ(history.back().content, QStringLiteral("a7"));
    EXPECT_EQ(history[1].role, QStringLiteral("assistant"));

    // The newest pair alone now exceeds the budget. The result is empty: older pairs are not sent
    // in its place, which would leave a gap just before the new question.
    messages.back().result->answer = QString(24000, QLatin1Char('x'));
    EXPECT_TRUE(MeetingChatStore::history(messages).empty());
}

TEST(MeetingChatStore, AskAnswerFailRetryAndStop)
{
    ChatBed b;
    b.store->ask(kMeeting, QStringLiteral("What did we decide?"), true, MeetingAskMode::question);
    ASSERT_EQ(b.asked.size(), 1u);
    // A copy of the state at this moment, so it has to be fetched again after a step that changes
    // the conversation.
    auto c = b.store->conversation(kMeeting);
    EXPECT_TRUE(c.busy);
    EXPECT_TRUE(c.isPresented);
    ASSERT_TRUE(c.request);
    // A second question on a busy thread is ignored.
    b.store->ask(kMeeting, QStringLiteral("again"), true, MeetingAskMode::question);
    EXPECT_EQ(b.asked.size(), 1u);
    b.answer(QStringLiteral("Ship on Friday."));
    c = b.store->conversation(kMeeting);
    EXPECT_FALSE(c.busy);
    ASSERT_EQ(c.messages.size(), 1u);
    EXPECT_EQ(c.messages.front().result->answer, QStringLiteral("Ship on Friday."));

    // A failure puts the question back in an empty draft and keeps it for retry.
    b.store->ask(kMeeting, QStringLiteral("Who owns it?"), true, MeetingAskMode::question);
    // Two entries are the first question and its answer; the question being asked travels
    // separately and is not part of its own history.
    EXPECT_EQ(b.asked.back().history.size(), 2u);
    b.fail(std::make_exception_ptr(ServerError::http(409, QString())));
    c = b.store->conversation(kMeeting);
    EXPECT_EQ(c.draft, QStringLiteral("Who owns it?"));
    EXPECT_EQ(c.error, QStringLiteral("The transcript is not ready yet. You can ask about this meeting once the transcript finishes."));
    // The failed question did not become a message, so it cannot slip into a later history without
    // an answer.
    EXPECT_EQ(c.messages.size(), 1u);
    b.store->retry(kMeeting);
    ASSERT_EQ(b.asked.size(), 1u);
    EXPECT_EQ(b.asked.front().question, QStringLiteral("Who owns it?"));
    // Retry sends the kept question and takes it out of the draft, or the same text would remain
    // there ready to be sent twice.
    EXPECT_EQ(b.store->conversation(kMeeting).draft, QString());

    // Stop: the question back in the draft, no error, a late answer ignored.
    b.store->stop(kMeeting);
    EXPECT_EQ(b.cancelled, 1);
    c = b.store->conversation(kMeeting);
    EXPECT_FALSE(c.busy);
    EXPECT_FALSE(c.error);
    EXPECT_EQ(c.draft, QStringLiteral("Who owns it?"));
    // The stopped request is still at the front of the queue, so this calls the reply of a request
    // the store has already given up.
    b.answer(QStringLiteral("late"));
    EXPECT_EQ(b.store->conversation(kMeeting).messages.size(), 1u);
}

TEST(MeetingChatStore, SeriesKeysAskTheSeriesWithoutAMode)
{
    ChatBed b;
    // A valid UUID is lowercased, so one series has one key however its id was spelled. Other text
    // is kept as it is behind the prefix.
    const QString key = MeetingChatStore::seriesScopeKey(QStringLiteral("0B5E0F4A-1C2D-4E5F-8A9B-0C1D2E3F4A5B"));
    EXPECT_EQ(key, QStringLiteral("series:0b5e0f4a-1c2d-4e5f-8a9b-0c1d2e3f4a5b"));
    EXPECT_EQ(MeetingChatStore::seriesScopeKey(QStringLiteral("not-a-uuid")), QStringLiteral("series:not-a-uuid"));
    b.store->ask(key, QStringLiteral("Catch me up"), false, MeetingAskMode::catchUp);
    ASSERT_EQ(b.asked.size(), 1u);
    // The series run receives the bare id without "series:". The catch-up mode passed to ask is
    // dropped, since that run takes no mode.
    EXPECT_EQ(b.asked.front().key, QStringLiteral("0b5e0f4a-1c2d-4e5f-8a9b-0c1d2e3f4a5b"));
    EXPECT_FALSE(b.asked.front().mode);
    // A malformed series key goes to the meeting question with the whole key.
    b.store->ask(QStringLiteral("series:nope"), QStringLiteral("Hi"), false, MeetingAskMode::question);
    EXPECT_EQ(b.asked.back().key, QStringLiteral("series:nope"));
    EXPECT_TRUE(b.asked.back().mode);
}

TEST(MeetingChatStore, DeleteAndUndoReachOnlyTheLastDeletion)
{
    ChatBed b;
    // Setting a draft on a meeting without threads creates one, which is why an active thread can
    // be read on the next line.
    b.store->setDraft(QStringLiteral("one"), kMeeting);
    const Uuid first = b.store->activeThread(kMeeting)->id;
    // The first thread holds a draft and so does not count as empty, and this call adds a second
    // one.
    b.store->startNewThread(kMeeting);
    b.store->startNewThread(kMeeting);   // reused: still empty
    EXPECT_EQ(b.archive.meeting(kMeeting).threads.size(), 2u);
    b.store->setDraft(QStringLiteral("two"), kMeeting);
    const Uuid second = b.store->activeThread(kMeeting)->id;
    // Deleting the active thread falls back to the remaining one. After the second deletion none
    // is left, and there is no active thread.
    b.store->deleteActiveThread(kMeeting);
    EXPECT_EQ(b.store->activeThread(kMeeting)->id, first);
    b.store->deleteActiveThread(kMeeting);
    EXPECT_FALSE(b.store->activeThread(kMeeting));
    b.store->undoDelete(kMeeting);
    EXPECT_EQ(b.store->activeThread(kMeeting)->id, first);
    // The last deletion was already undone, so this changes nothing. The thread deleted before it
    // stays in the deleted list.
    b.store->undoDelete(kMeeting);
    EXPECT_EQ(b.store->deletedThreads(kMeeting).size(), 1u);
    EXPECT_EQ(b.store->deletedThreads(kMeeting).front().id, second);
}

TEST(MeetingChatStore, FailureTexts)
{
    // The status code usually decides the text, but for 429 the response body matters too: a
    // detail about partly prepared context gets its own message, and an empty body gets the
    // general one. ConnectionFailed is split by its network error: an unknown host or a closed
    // connection advises checking the connection, while a failed TLS handshake gets the general
    // text.
    const std::vector<std::pair<std::exception_ptr, const char *>> cases = {
        {std::make_exception_ptr(ServerError::connectivity(nullptr, QStringLiteral("x"))),
         "Couldn't get an answer. Your question is kept here. Check your connection and try again."},
        {std::make_exception_ptr(URLError(URLError::timedOut)), "The answer took too long. Your question is ready to try again."},
        {std::make_exception_ptr(URLError(URLError::cannotParseResponse)), "Couldn't verify the answer. Try asking the question again."},
        {std::make_exception_ptr(AuthError::notSignedIn()), "Sign in again to ask. Your question is kept here."},
        {std::make_exception_ptr(ServerError::http(401, {})), "Sign in again to ask. Your question is kept here."},
        {std::make_exception_ptr(ServerError::http(404, {})), "This meeting isn't available. Reopen it from Meetings and try again."},
        {std::make_exception_ptr(ServerError::http(422, {})),
         "This question or meeting is too long to answer here. Try a shorter question or passage."},
        {std::make_exception_ptr(ServerError::http(429, QStringLiteral("{\"detail\":\"Earlier meeting context is partially prepared.\"}"))),
         "Earlier meeting context is partly prepared. Try again to continue; the prepared context is saved."},
        {std::make_exception_ptr(ServerError::http(429, {})), "Too many questions at once. Wait a moment, then retry."},
        {std::make_exception_ptr(ServerError::http(403, {})), "Couldn't answer. Your notes are unchanged. Try again."},
        {std::make_exception_ptr(std::runtime_error("x")), "Couldn't answer. Your notes are unchanged. Try again."},
        // What the transfer itself throws: the URL-loading errors of this platform.
        {std::make_exception_ptr(TransferError(TransferError::Kind::TimedOut, QNetworkReply::TimeoutError, QStringLiteral("x"))),
         "The answer took too long. Your question is ready to try again."},
        {std::make_exception_ptr(TransferError(TransferError::Kind::ConnectionFailed, QNetworkReply::HostNotFoundError, QStringLiteral("x"))),
         "Couldn't get an answer. Your question is kept here. Check your connection and try again."},
        {std::make_exception_ptr(TransferError(TransferError::Kind::ConnectionFailed, QNetworkReply::RemoteHostClosedError, QStringLiteral("x"))),
         "Couldn't get an answer. Your question is kept here. Check your connection and try again."},
        {std::make_exception_ptr(TransferError(TransferError::Kind::ConnectionFailed, QNetworkReply::SslHandshakeFailedError, QStringLiteral("x"))),
         "Couldn't answer. Your notes are unchanged. Try again."},
    };
    // Texts are compared in full, so a change of wording in the store needs the same change in
    // this table.
    for (const auto &[error, text] : cases)
        EXPECT_EQ(MeetingChatStore::failureText(error), QString::fromUtf8(text)) << text;
}
