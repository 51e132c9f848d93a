#include "Ostrel/Meetings/MeetingQuestionDock.h"
#include "Ostrel/Meetings/MeetingQuoteCard.h"
#include "Ostrel/Meetings/SeriesSourceCard.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextBrowser>

#include <gtest/gtest.h>

#include <deque>

using namespace ostrel;

namespace {

const QString kSeries = QStringLiteral("0B5E0F4A-1C2D-4E5F-8A9B-0C1D2E3F4A5B");
const QString kCited = QStringLiteral("1B5E0F4A-1C2D-4E5F-8A9B-0C1D2E3F4A5B");

MeetingQuestionDock::Target dockTarget(const QString &meetingID, std::optional<QString> seriesID, bool seriesScope)
{
    MeetingQuestionDock::Target target;
    target.meetingID = meetingID;
    target.seriesID = std::move(seriesID);
    target.title = QStringLiteral("Sync");
    target.seriesScope = seriesScope;
    return target;
}

// A dock over a scoped archive whose answers the test gives, recording what the dock asks for.
struct DockBed {
    QTemporaryDir root;
    std::optional<QString> scope = MeetingChatArchive::scopeFor(true, QStringLiteral("https://ostrel.test"), QStringLiteral("a@b.c"));
    MeetingChatArchive archive{root.path() + QStringLiteral("/meeting-chat"), [this] { return scope; }};
    std::deque<MeetingChatStore::Reply<MeetingChatResult>> meetingReplies;
    std::deque<MeetingChatStore::Reply<SeriesAnswer>> seriesReplies;
    std::vector<std::int64_t> jumps;
    std::vector<QString> opened;
    std::vector<QString> openedTitles;
    std::vector<bool> scopes;
    int verifications = 0;
    std::unique_ptr<MeetingChatStore> store;
    std::unique_ptr<MeetingQuestionDock> dock;

    DockBed()
    {
        MeetingChatStore::Runs runs;
        runs.meeting = [this](QString, QString, MeetingChatStore::History, MeetingAskMode, auto reply) {
            meetingReplies.push_back(std::move(reply));
            return MeetingChatStore::Cancel();
        };
        runs.series = [this](QString, QString, MeetingChatStore::History, auto reply) {
            seriesReplies.push_back(std::move(reply));
            return MeetingChatStore::Cancel();
        };
        store = std::make_unique<MeetingChatStore>(archive, runs);
        MeetingQuestionDock::Actions actions;
        actions.jump = [this](std::int64_t turn) { jumps.push_back(turn); };
        actions.openSeriesSource = [this](const SeriesSource &source) {
            opened.push_back(source.meetingID);
            openedTitles.push_back(source.meetingTitle);
        };
        actions.setSeriesScope = [this](bool on) { scopes.push_back(on); };
        actions.verifySeriesSource = [this](QString, SeriesSource source) -> QCoro::Task<SeriesSource> {
            ++verifications;
            source.meetingTitle += QStringLiteral(" (current)");
            co_return source;
        };
        actions.accountUserID = [] { return std::optional<QString>(QStringLiteral("user-1")); };
        actions.isSignedIn = [] { return true; };
        dock = std::make_unique<MeetingQuestionDock>(*store, actions);
    }
    void type(const QString &text)
    {
        dock->composer()->setPlainText(text);
        dock->findChild<QPushButton *>(QStringLiteral("meetings.dock.send"))->click();
    }
    void click(const QString &link) { Q_EMIT dock->conversationView()->anchorClicked(QUrl(link)); }
};

} // namespace

TEST(MeetingQuestionDock, AQuoteChipJumpsOnlyToATurnThatStillReadsAsQuoted)
{
    DockBed b;
    MeetingQuestionDock::Target target = dockTarget(QStringLiteral("M1"), std::nullopt, false);
    b.dock->setTarget(target);
    EXPECT_FALSE(b.dock->canAsk()) << "no transcript and nothing live";
    target.transcript = QStringLiteral("**Ana** [0:01]: Hi.\n\n**Cy** [0:30]: So.\n\n**Dee** [0:50]: Yes.\n\n**Ben** [1:05]: Sure\n");
    b.dock->setTarget(target);
    EXPECT_TRUE(b.dock->canAsk());
    b.store->present(QStringLiteral("M1"));
    b.type(QStringLiteral("  What did Ben say?  "));
    ASSERT_EQ(b.meetingReplies.size(), 1u);
    EXPECT_EQ(b.store->conversation(QStringLiteral("M1")).messages.front().question, QStringLiteral("What did Ben say?"));
    EXPECT_TRUE(b.dock->composer()->toPlainText().isEmpty());
    b.meetingReplies.front()(MeetingChatResult(QStringLiteral("He agreed."),
                                               {MeetingCitation(3, QStringLiteral("Ben"), QStringLiteral("1:05"), QStringLiteral("Sure")),
                                                MeetingCitation(2, QStringLiteral("Dee"), QStringLiteral("0:50"), QStringLiteral("No."))},
                                               true),
                             nullptr);
    const QString message = b.store->conversation(QStringLiteral("M1")).messages.front().id.uuidString();
    EXPECT_TRUE(b.dock->conversationView()->toHtml().contains(QStringLiteral("quote:") + message + QStringLiteral("/0")));
    b.click(QStringLiteral("quote:") + message + QStringLiteral("/9"));
    b.click(QStringLiteral("quote:x/0"));
    EXPECT_FALSE(b.dock->quoteCard()->isVisibleTo(b.dock.get()));

    // The second quote no longer matches its turn: the card says so and offers no jump.
    b.click(QStringLiteral("quote:") + message + QStringLiteral("/1"));
    ASSERT_TRUE(b.dock->quoteCard()->isVisibleTo(b.dock.get()));
    EXPECT_FALSE(b.dock->quoteCard()->jumpButton()->isVisibleTo(b.dock->quoteCard()));
    EXPECT_EQ(b.dock->quoteCard()->message()->text(),
              QStringLiteral("The transcript has changed since this answer. Ask again for current sources."));

    b.click(QStringLiteral("quote:") + message + QStringLiteral("/0"));
    ASSERT_TRUE(b.dock->quoteCard()->jumpButton()->isVisibleTo(b.dock->quoteCard()));
    b.dock->quoteCard()->jumpButton()->click();
    EXPECT_EQ(b.jumps, (std::vector<std::int64_t>{3}));
    EXPECT_FALSE(b.dock->quoteCard()->isVisibleTo(b.dock.get()));
}

TEST(MeetingQuestionDock, OnlyWellFormedSeriesSourcesOpen)
{
    DockBed b;
    b.dock->setTarget(dockTarget(QStringLiteral("M1"), kSeries, true));
    const QString key = MeetingChatStore::seriesScopeKey(kSeries);
    EXPECT_EQ(b.dock->key(), key);
    b.store->present(key);
    b.type(QStringLiteral("What changed?"));
    ASSERT_EQ(b.seriesReplies.size(), 1u);
    SeriesAnswer answer;
    answer.answer = QStringLiteral("Two things.");
    SeriesSource good;
    good.meetingID = kCited;
    good.meetingTitle = QStringLiteral("Week 2");
    SeriesSource bad;
    bad.meetingID = QStringLiteral("../../etc");
    bad.meetingTitle = QStringLiteral("Odd");
    answer.citations = {good, bad};
    b.seriesReplies.front()(answer, nullptr);
    const auto messages = b.store->conversation(key).messages;
    ASSERT_EQ(messages.size(), 1u);
    const QString id = messages.front().id.uuidString();
    // A source whose meeting id is not well formed sends nothing and opens nothing.
    b.click(QStringLiteral("source:") + id + QStringLiteral("/1"));
    ASSERT_TRUE(b.dock->sourceCard()->isVisibleTo(b.dock.get()));
    b.dock->sourceCard()->openButton()->click();
    EXPECT_EQ(b.verifications, 0);
    EXPECT_EQ(b.dock->sourceCard()->error()->text(), QStringLiteral("Connect to the internet to verify this source, then try again."));
    b.click(QStringLiteral("source:") + id + QStringLiteral("/7"));
    b.click(QStringLiteral("source:not-a-uuid/0"));
    EXPECT_TRUE(b.opened.empty());

    // A good one is checked first and the service's copy opens.
    b.click(QStringLiteral("source:") + id + QStringLiteral("/0"));
    b.dock->sourceCard()->openButton()->click();
    EXPECT_EQ(b.verifications, 1);
    EXPECT_EQ(b.opened, (std::vector<QString>{kCited}));
    EXPECT_EQ(b.openedTitles, (std::vector<QString>{QStringLiteral("Week 2 (current)")}));
    EXPECT_FALSE(b.dock->sourceCard()->isVisibleTo(b.dock.get()));
}

TEST(MeetingQuestionDock, AFailedAnswerOffersRetryAndTheStorageWarningShows)
{
    DockBed b;
    MeetingQuestionDock::Target target = dockTarget(QStringLiteral("M1"), std::nullopt, false);
    target.transcript = QStringLiteral("**Ana** [0:01]: Hi.\n");
    b.dock->setTarget(target);
    b.store->present(QStringLiteral("M1"));
    b.type(QStringLiteral("Hello?"));
    b.meetingReplies.front()(std::nullopt, std::make_exception_ptr(std::runtime_error("no")));
    auto *error = b.dock->findChild<QLabel *>(QStringLiteral("meetings.dock.error"));
    EXPECT_EQ(error->text(), QStringLiteral("Couldn't answer. Your notes are unchanged. Try again."));
    EXPECT_EQ(b.dock->composer()->toPlainText(), QStringLiteral("Hello?"));
    auto *retry = b.dock->findChild<QPushButton *>(QStringLiteral("meetings.dock.retry"));
    EXPECT_FALSE(retry->isHidden());
    retry->click();
    EXPECT_EQ(b.meetingReplies.size(), 2u);

    auto *warning = b.dock->findChild<QLabel *>(QStringLiteral("meetings.dock.warning"));
    EXPECT_TRUE(warning->isHidden());
    b.archive.setStorageFailed(true);
    EXPECT_FALSE(warning->isHidden());
}
