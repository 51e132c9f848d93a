#include "Ostrel/Import/ConnectedImportSession.h"
#include "Ostrel/Import/ImportPage.h"
#include "Ostrel/Import/ImportPageSpec.h"
#include "Ostrel/Import/ImportViewModel.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/InfoDictionary.h"
#include "OstrelKit/Base/HttpTransfer.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Server/ServerError.h"
#include "Platform/WebAuth/OAuthSession.h"
#include "Platform/WebAuth/SystemBrowserSession.h"
#include "Platform/WebAuth/UrlOpener.h"
#include "tests/e2e/service-data/DataRoutes.h"
#include "tests/support/FakeServerNeighbours.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtCore/QUrlQuery>
#include <QtTest/QTest>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

namespace ostrel {
namespace {

using Kind = OAuthSession::Failure::Kind;

// The service as the session sees it: fixed answers, every request written down. Answers go out
// as copies: a coroutine's co_return moves from what it is given.
struct FakeSource final : ImportSourceTransport {
    ImportSourceStart start{QStringLiteral("conn-1"), QStringLiteral("https://api.notion.com/v1/oauth/authorize?x=1"), QStringLiteral("s1")};
    std::vector<ImportSourceContainer> listed;
    std::map<QString, ImportSourceContent> previews; // by container
    std::exception_ptr previewFailure;
    std::function<void()> duringPreview;
    QStringList started, disconnected, previewed;

    QCoro::Task<ImportSourceStart> startConnection(QString source) override
    {
        started << source;
        ImportSourceStart answer = start;
        co_return answer;
    }
    QCoro::Task<std::vector<ImportSourceContainer>> listContainers(QString) override
    {
        std::vector<ImportSourceContainer> answer = listed;
        co_return answer;
    }
    // Expects at least one container, since it reads the first element of the set without a check,
    // and it records and answers for that one alone. The session is expected to ask for one
    // container at a time.
    QCoro::Task<ImportSourceContent> previewContent(QString, QSet<QString> selected) override
    {
        previewed << *selected.begin();
        // The hook runs while the session is still waiting for this answer, which lets a test
        // change the session in the middle of a read. It comes before the failure, so both can be
        // set together.
        if (duringPreview)
            duringPreview();
        if (previewFailure)
            std::rethrow_exception(previewFailure);
        // A container without a prepared preview yields an empty content here, not an error,
        // because operator[] creates the entry.
        ImportSourceContent answer = previews[*selected.begin()];
        co_return answer;
    }
    QCoro::Task<> disconnect(QString id) override
    {
        disconnected << id;
        co_return;
    }
};

// The browser: answers with a callback of the given status on the next turn, or never.
struct Browser final : OAuthBrowserSession {
    // Holds the completion until it is used. Both the callback and cancel take it out with
    // std::exchange before calling it, so it runs at most once, even if a cancel follows an answer
    // or comes from within the completion.
    OAuthBrowserCompletion done;
    std::optional<QString> status;
    QString state;
    bool start() override
    {
        // Without a status the page counts as opened and nothing more happens, so the attempt
        // stays in consent until something cancels it. An empty status is another case: the
        // callback does come, but without the status key.
        if (!status)
            return true;
        // A zero timer puts the answer off to the next turn of the event loop, so the completion
        // does not run while start() is still on the stack.
        QTimer::singleShot(0, [this] {
            QUrlQuery query;
            query.addQueryItem(QStringLiteral("state"), state);
            if (!status->isEmpty())
                query.addQueryItem(QStringLiteral("status"), *status);
            QUrl callback(QStringLiteral("ostrel://oauth/callback"));
            callback.setQuery(query);
            if (done)
                std::exchange(done, nullptr)(callback, nullptr);
        });
        return true;
    }
    void cancel() override
    {
        // A cancel is reported as an exception with no address, which is how the waiting side
        // tells it from a callback with a bad status.
        if (done)
            std::exchange(done, nullptr)(std::nullopt, std::make_exception_ptr(OAuthBrowserCancelled()));
    }
};

// The key also makes the title, so "k1" becomes "Title k1" and a failed comparison shows which
// candidate it was.
ImportCandidate sourceCandidate(const QString &key, const QString &body, QStringList warnings = {})
{
    ImportCandidate c;
    c.item = ImportItem::make(key, QStringLiteral("note"), QStringLiteral("Title ") + key, body);
    c.warnings = std::move(warnings);
    return c;
}

ImportSourceContainer listedContainer(const char *id)
{
    return {QString::fromLatin1(id), QStringLiteral("Title %1").arg(QLatin1String(id)), QStringLiteral("Workspace"), QStringLiteral("page")};
}

// Holds the doubles that the session shares. The browser factory captures the fixture and reads
// callbackStatus and the state each time a consent page opens, so a test can change them between
// two connections. The state is taken from the service's own answer, so the callbacks differ in
// their status and do not fail for a wrong state.
class ConnectedSessionTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeSource> source = std::make_shared<FakeSource>();
    std::optional<QString> callbackStatus = QStringLiteral("connected");
    OAuthSession browser{[this](const QUrl &, OAuthBrowserCompletion done) -> std::unique_ptr<OAuthBrowserSession> {
        auto b = std::make_unique<Browser>();
        b->done = std::move(done);
        b->status = callbackStatus;
        b->state = source->start.state;
        return b;
    }};

    // Turns an OAuth failure into a value that can be compared. An empty result means that connect
    // returned normally, which also covers sources that have nothing to connect to. Other
    // exceptions pass through and fail the test.
    std::optional<Kind> connect(ConnectedImportSession &session, GuidedImportSource which, bool preserving = false)
    {
        try {
            runTask(session.connect(which, preserving));
        } catch (const OAuthSession::Failure &failure) {
            return failure.kind();
        }
        return std::nullopt;
    }
    // Gives queued work one turn of the event loop. A dropped connection is reported to the
    // service apart from the call that dropped it, so tests settle before they read the
    // disconnected list.
    void settle() { QCoreApplication::processEvents(); }
};

TEST_F(ConnectedSessionTest, OnlyConnectedSourcesConnectAndTheConsentAddressMustBeTheProvidersOwn)
{
    ConnectedImportSession session(browser, source);
    // Files and Bear are read on the computer itself, so connect returns without a failure and the
    // service is not asked to start anything.
    EXPECT_EQ(connect(session, GuidedImportSource::files), std::nullopt);
    EXPECT_EQ(connect(session, GuidedImportSource::bear), std::nullopt);
    EXPECT_TRUE(source->started.isEmpty());

    struct Case {
        const char *address;
        GuidedImportSource source;
        const char *setting; // the host setting of that source, or nullptr for the built-in one
        bool accepted;
    };
    // Without a setting the address needs https, the exact host of that very source and the
    // default port: a longer host that merely begins with the right name, or the other provider's
    // host, is refused. A host setting admits plain http, but just for the loopback address with
    // the same port, so 8124 fails against a setting of 8123 and consent.example fails although it
    // is set.
    const Case cases[] = {
        {"https://api.notion.com/v1/oauth/authorize?client_id=a", GuidedImportSource::notion, nullptr, true},
        {"https://app.todoist.com/oauth/authorize?state=s", GuidedImportSource::todoist, nullptr, true},
        {"http://api.notion.com/v1/oauth/authorize", GuidedImportSource::notion, nullptr, false},
        {"https://www.notion.so/install-integration", GuidedImportSource::notion, nullptr, false},
        {"https://todoist.com/oauth/authorize", GuidedImportSource::todoist, nullptr, false},
        {"https://api.notion.com.evil.example/oauth", GuidedImportSource::notion, nullptr, false},
        {"https://app.todoist.com/oauth", GuidedImportSource::notion, nullptr, false},
        {"https://api.notion.com:8443/oauth", GuidedImportSource::notion, nullptr, false},
        {"not a url", GuidedImportSource::notion, nullptr, false},
        {"http://127.0.0.1:8123/import-sources/authorize", GuidedImportSource::notion, "127.0.0.1:8123", true},
        {"http://127.0.0.1:8124/import-sources/authorize", GuidedImportSource::notion, "127.0.0.1:8123", false},
        {"http://consent.example:8123/authorize", GuidedImportSource::notion, "consent.example:8123", false},
    };
    const QString key = QString::fromLatin1(InfoDictionary::kNotionAuthorizeHost);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address);
        if (c.setting)
            InfoDictionary::setOverride(key, QString::fromLatin1(c.setting));
        EXPECT_EQ(ConnectedImportSession::authorizeURLAccepted(QUrl(QString::fromLatin1(c.address), QUrl::StrictMode), c.source), c.accepted);
        // Overrides are global, so they are cleared after each case, or the loopback setting would
        // still count for the next address.
        InfoDictionary::clearOverrides();
    }

    // A refused address fails after the service started the connection, which is then dropped.
    source->start.authorizeURL = QStringLiteral("http://api.notion.com/v1/oauth/authorize");
    // A container is on offer, so loaded() being false below comes from the refused address and
    // not from an empty listing.
    source->listed = {listedContainer("a")};
    EXPECT_EQ(connect(session, GuidedImportSource::notion), Kind::badCallback);
    settle();
    EXPECT_EQ(source->disconnected, QStringList{QStringLiteral("conn-1")});
    EXPECT_FALSE(session.id());
    EXPECT_FALSE(session.busy());
    EXPECT_FALSE(session.loaded());
}

TEST_F(ConnectedSessionTest, TheCallbackMustSayConnected)
{
    source->listed = {listedContainer("a"), listedContainer("b")};
    struct Case {
        const char *status; // "" leaves the key out
        std::optional<Kind> failure;
    };
    // A missing status and an unknown one such as "pending" both count as a bad callback, while
    // "denied" counts as the user's cancel. In each failing case the connection the service had
    // already started is dropped once, and no containers are kept.
    const Case cases[] = {{"connected", std::nullopt}, {"", Kind::badCallback}, {"pending", Kind::badCallback}, {"denied", Kind::cancelled}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        ConnectedImportSession session(browser, source);
        callbackStatus = QString::fromLatin1(c.status);
        // The source outlives the session of each case, so its list is emptied to count the drops
        // of this attempt alone.
        source->disconnected.clear();
        EXPECT_EQ(connect(session, GuidedImportSource::notion), c.failure);
        settle();
        EXPECT_EQ(session.loaded(), !c.failure);
        EXPECT_FALSE(session.busy());
        EXPECT_FALSE(session.connecting());
        EXPECT_EQ(session.containers().size(), c.failure ? 0u : 2u);
        EXPECT_EQ(session.id().has_value(), !c.failure);
        EXPECT_EQ(source->disconnected.size(), c.failure ? 1 : 0);
    }
}

TEST_F(ConnectedSessionTest, AReconnectionKeepsTheChoiceOfContainersThatStillExistAndRestoresItWhenItFails)
{
    ConnectedImportSession session(browser, source);
    source->start.authorizeURL = QStringLiteral("https://app.todoist.com/oauth/authorize?state=s1");
    source->listed = {listedContainer("a"), listedContainer("b")};
    ASSERT_EQ(connect(session, GuidedImportSource::todoist), std::nullopt);
    session.setSelected({QStringLiteral("a"), QStringLiteral("b")});

    // The service now lists a and c. Of the earlier choice {a, b} just a still exists, so that is
    // what remains chosen; c is new and is not chosen by itself.
    source->listed = {listedContainer("a"), listedContainer("c")};
    ASSERT_EQ(connect(session, GuidedImportSource::todoist, true), std::nullopt);
    EXPECT_EQ(session.containers(), source->listed);
    EXPECT_EQ(session.selected(), QSet<QString>{QStringLiteral("a")});

    // The choice now differs from the one that the last reconnection left, so the checks below
    // show that the failed attempt puts back the latest choice and not an older one.
    session.setSelected({QStringLiteral("a"), QStringLiteral("c")});
    callbackStatus = QStringLiteral("pending");
    EXPECT_EQ(connect(session, GuidedImportSource::todoist, true), Kind::badCallback);
    EXPECT_TRUE(session.loaded());
    EXPECT_EQ(session.containers(), source->listed);
    EXPECT_EQ(session.selected(), (QSet<QString>{QStringLiteral("a"), QStringLiteral("c")}));
    EXPECT_FALSE(session.busy());

    // Without preserving, a fresh connection starts with nothing chosen.
    callbackStatus = QStringLiteral("connected");
    ASSERT_EQ(connect(session, GuidedImportSource::todoist), std::nullopt);
    EXPECT_TRUE(session.selected().isEmpty());
}

TEST_F(ConnectedSessionTest, StoppingDuringConsentDropsTheConnectionAndAConnectedSessionKeepsItsContainers)
{
    ConnectedImportSession session(browser, source);
    source->listed = {listedContainer("a")};
    ASSERT_EQ(connect(session, GuidedImportSource::notion), std::nullopt);
    // With no work under way, a stop has nothing to undo: the finished connection, its containers
    // and its id stay. The second stop below comes during consent and does end the connection.
    session.cancelWork();
    EXPECT_TRUE(session.loaded());
    EXPECT_EQ(session.containers().size(), 1u);
    EXPECT_EQ(session.id(), QStringLiteral("conn-1"));

    callbackStatus.reset(); // the consent page stays open
    // A second id lets the list of drops tell the old connection from the new one.
    source->start.id = QStringLiteral("conn-2");
    source->disconnected.clear();
    bool ended = false;
    std::exception_ptr failure;
    auto running = [&]() -> QCoro::Task<> {
        try {
            co_await session.connect(GuidedImportSource::notion, false);
        } catch (...) {
            failure = std::current_exception();
        }
        ended = true;
    }();
    settle();
    ASSERT_TRUE(session.connecting());
    EXPECT_EQ(session.id(), QStringLiteral("conn-2"));
    // The earlier connection was dropped by the new attempt.
    EXPECT_EQ(source->disconnected, QStringList{QStringLiteral("conn-1")});
    // The browser does not answer in this part, so the stop is what ends the attempt. The new
    // connection has its id from before the consent, which is why it has to be dropped as well.
    session.cancelWork();
    settle();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(session.id());
    EXPECT_FALSE(session.connecting());
    EXPECT_FALSE(session.busy());
    EXPECT_EQ(source->disconnected, (QStringList{QStringLiteral("conn-1"), QStringLiteral("conn-2")}));
}

TEST_F(ConnectedSessionTest, TheBodyBudgetRunsAcrossContainersAndLargerBodiesBecomeTitlesOnly)
{
    // The third argument is the budget for all bodies of a draft together. Container a uses up all
    // ten with "0123456789", so the single "x" in c no longer fits and loses its body, while the
    // empty body of k3 takes nothing and passes unmarked.
    ConnectedImportSession session(browser, source, 10);
    source->listed = {listedContainer("a"), listedContainer("b"), listedContainer("c")};
    source->previews[QStringLiteral("a")] = {QStringLiteral("Notion A"), {sourceCandidate(QStringLiteral("k1"), QStringLiteral("0123456789"))}};
    source->previews[QStringLiteral("c")] = {QStringLiteral("Notion C"),
                                            {sourceCandidate(QStringLiteral("k2"), QStringLiteral("x"), {QStringLiteral("Has a table.")}),
                                             sourceCandidate(QStringLiteral("k3"), QString())}};
    // No draft and an empty draft are different answers. Without a connection or without a choice
    // there is none; with a choice that matches nothing listed there is one without candidates.
    EXPECT_FALSE(runTask(session.makeDraft())) << "nothing is read before a connection";
    ASSERT_EQ(connect(session, GuidedImportSource::notion), std::nullopt);
    EXPECT_FALSE(runTask(session.makeDraft())) << "nothing chosen";

    // Chosen containers the account no longer lists give an empty draft.
    session.setSelected({QStringLiteral("gone")});
    const std::optional<ImportDraft> empty = runTask(session.makeDraft());
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->candidates.empty());
    EXPECT_EQ(empty->label, QString());

    session.setSelected({QStringLiteral("c"), QStringLiteral("a")});
    const std::optional<ImportDraft> draft = runTask(session.makeDraft());
    ASSERT_TRUE(draft);
    // The list holds exactly these two, which also shows that the three earlier calls to makeDraft
    // did not reach the service, and that b, which was not chosen, was left alone.
    EXPECT_EQ(source->previewed, (QStringList{QStringLiteral("a"), QStringLiteral("c")})) << "one preview per container, in listed order";
    // The label is that of the container read last.
    EXPECT_EQ(draft->label, QStringLiteral("Notion C"));
    ASSERT_EQ(draft->candidates.size(), 3u);
    EXPECT_EQ(draft->candidates[0].item.body, QStringLiteral("0123456789")) << "a body of exactly the budget is kept";
    EXPECT_TRUE(draft->candidates[0].warnings.isEmpty());
    // The size warning goes in front of the candidate's own warnings, which are kept.
    const ImportCandidate &cut = draft->candidates[1];
    EXPECT_EQ(cut.item.body, QString());
    EXPECT_EQ(cut.item.sourceMetadata.at(QStringLiteral("content_status")), QStringLiteral("title_only"));
    EXPECT_EQ(cut.warnings, (QStringList{QStringLiteral("Title only. The content is too large to copy as one note."), QStringLiteral("Has a table.")}));
    EXPECT_EQ(draft->candidates[2].item.sourceMetadata.count(QStringLiteral("content_status")), 0u) << "an empty body always fits";
    EXPECT_FALSE(session.busy());
}

TEST_F(ConnectedSessionTest, AResetWhileAPreviewIsReadGivesNoDraftAndAFailedPreviewIsPassedOn)
{
    ConnectedImportSession session(browser, source);
    source->listed = {listedContainer("a")};
    ASSERT_EQ(connect(session, GuidedImportSource::notion), std::nullopt);
    session.setSelected({QStringLiteral("a")});
    // The reset comes while makeDraft waits for the preview. The answer still arrives but belongs
    // to a connection that is gone, so the result is no draft, without an exception.
    source->duringPreview = [&] { session.reset(); };
    EXPECT_FALSE(runTask(session.makeDraft()));
    EXPECT_FALSE(session.busy());
    EXPECT_FALSE(session.loaded());

    source->duringPreview = nullptr;
    // The reset took the containers and the choice with it, so both have to be made again before
    // the next read can reach the service.
    ASSERT_EQ(connect(session, GuidedImportSource::notion), std::nullopt);
    session.setSelected({QStringLiteral("a")});
    // The error goes to the caller as it is, and it ends the read without ending the connection,
    // so the same choice can be tried again.
    source->previewFailure = std::make_exception_ptr(ServerError::http(429, QString()));
    EXPECT_THROW(runTask(session.makeDraft()), ServerError);
    EXPECT_FALSE(session.busy());
    EXPECT_TRUE(session.loaded()) << "the connection and its containers stay after a failed read";
}

// A connection that lists nothing has still been read: its scope step offers Review (with
// nothing to review), not the way back to another app.
TEST_F(ConnectedSessionTest, AConnectionThatListsNothingIsReadyForItsScope)
{
    test::TempFolder temp;
    ReadCache cache{temp.file(QStringLiteral("cache"))};
    ConnectedImportSession session(browser, source);
    ImportViewModel::Environment env;
    env.scopeProvider = [] { return std::optional<QString>(QStringLiteral("account-1")); };
    env.pendingRead = [] { return std::vector<SyncOp::ImportMutation>{}; };
    // The model gets plain pointers to the session and the cache, so both are declared before it
    // and outlive it.
    env.connected = &session;
    env.cache = &cache;
    ImportViewModel model(env);
    // connectSource returns before the connection is made. The wait ends as soon as the model is
    // idle and gives up after five seconds.
    model.connection().connectSource(GuidedImportSource::notion);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.busy(); }, 5000));
    ASSERT_EQ(model.step(), GuidedImportStep::scope);
    EXPECT_TRUE(model.scopeReady());
    const ImportScopeSpec spec = ImportScopeSpec::make(model, QString());
    EXPECT_FALSE(spec.offersOtherSource);
    EXPECT_FALSE(spec.reviewEnabled);
}

// Back on the scope and on to the review with the same containers chosen, the held reading is
// reviewed again and the source is not asked; one more container chosen is read afresh, the
// review's choices kept by key.
TEST_F(ConnectedSessionTest, TheSameContainersAreNotReadAgainForTheReview)
{
    test::TempFolder temp;
    ReadCache cache{temp.file(QStringLiteral("cache"))};
    ConnectedImportSession session(browser, source);
    source->listed = {listedContainer("a"), listedContainer("b")};
    source->previews[QStringLiteral("a")] = {QStringLiteral("Notion"), {sourceCandidate(QStringLiteral("ka"), QStringLiteral("A"))}};
    source->previews[QStringLiteral("b")] = {QStringLiteral("Notion"), {sourceCandidate(QStringLiteral("kb"), QStringLiteral("B"))}};
    ImportViewModel::Environment env;
    env.scopeProvider = [] { return std::optional<QString>(QStringLiteral("account-1")); };
    env.pendingRead = [] { return std::vector<SyncOp::ImportMutation>{}; };
    env.connected = &session;
    env.cache = &cache;
    ImportViewModel model(env);
    // ASSERT_TRUE in a lambda returns from the lambda alone, so a timeout is recorded as a failure
    // and the test carries on with the next line.
    auto waitIdle = [&] { ASSERT_TRUE(QTest::qWaitFor([&] { return !model.busy(); }, 5000)); };

    model.connection().connectSource(GuidedImportSource::notion);
    waitIdle();
    ASSERT_EQ(model.step(), GuidedImportStep::scope);
    model.scopeStep().setNotebookChosen(QStringLiteral("a"), true);
    model.prepareReview();
    waitIdle();
    ASSERT_EQ(model.step(), GuidedImportStep::review);
    ASSERT_EQ(source->previewed, QStringList{QStringLiteral("a")});
    // A choice is made in the review so that there is something to carry over when the draft is
    // built again.
    model.review().setSelected({model.draft()->candidates[0].item.id}, true);

    model.showScope();
    ASSERT_EQ(model.step(), GuidedImportStep::scope);
    model.prepareReview();
    waitIdle();
    ASSERT_EQ(model.step(), GuidedImportStep::review);
    EXPECT_EQ(source->previewed, QStringList{QStringLiteral("a")}) << "the source is not asked again";
    EXPECT_TRUE(model.draft()->selected.contains(model.draft()->candidates[0].item.id));

    model.showScope();
    model.scopeStep().setNotebookChosen(QStringLiteral("b"), true);
    model.prepareReview();
    waitIdle();
    ASSERT_EQ(model.step(), GuidedImportStep::review);
    // One read of a for the first review, none for the second, then a and b both read for the
    // third: 1 + 0 + 2 = 3. A changed choice reads the whole selection again, not just the added
    // container.
    EXPECT_EQ(source->previewed.size(), 3);
    // Choices are compared by key, because that is what ties a candidate of the new reading to the
    // same one in the earlier reading.
    QSet<QString> chosen;
    for (const ImportCandidate &c : model.draft()->candidates)
        if (model.draft()->selected.contains(c.item.id))
            chosen.insert(c.item.key);
    EXPECT_EQ(chosen.size(), 1);
    EXPECT_EQ(model.draft()->candidates.size(), 2u);
}

// A container's title and context reach the scope's row as the service gave them, whatever the
// title holds; a Todoist project is a choice without a kind of its own.
TEST_F(ConnectedSessionTest, AContainersRowKeepsItsTitleAndContextApart)
{
    source->start.authorizeURL = QStringLiteral("https://app.todoist.com/oauth/authorize?x=1");
    // The title holds a dash of its own, so code that joined title and context with a dash and
    // split them again later would cut it in the wrong place. The second container has no context,
    // which must stay empty.
    source->listed = {{QStringLiteral("a"), QStringLiteral("Q1 \u2014 Launch"), QStringLiteral("Work"), QStringLiteral("project")},
                      {QStringLiteral("b"), QStringLiteral("Errands"), QString(), QStringLiteral("project")}};
    ConnectedImportSession session(browser, source);
    ImportViewModel::Environment env;
    env.scopeProvider = [] { return std::optional<QString>(QStringLiteral("account-1")); };
    env.pendingRead = [] { return std::vector<SyncOp::ImportMutation>{}; };
    env.connected = &session;
    ImportViewModel model(env);
    model.connection().connectSource(GuidedImportSource::todoist);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.busy(); }, 5000));
    ASSERT_EQ(model.step(), GuidedImportStep::scope);

    const ImportScopeSpec spec = ImportScopeSpec::make(model, QString());
    ASSERT_EQ(spec.rows.size(), 2u);
    EXPECT_EQ(spec.rows[0].title, QStringLiteral("Q1 \u2014 Launch"));
    EXPECT_EQ(spec.rows[0].context, QStringLiteral("Work"));
    EXPECT_EQ(spec.rows[0].spoken, QStringLiteral("Q1 \u2014 Launch, Work"));
    EXPECT_FALSE(spec.rows[0].task) << "no checklist symbol for a project";
    EXPECT_EQ(spec.rows[1].title, QStringLiteral("Errands"));
    EXPECT_TRUE(spec.rows[1].context.isEmpty());
    EXPECT_EQ(ImportScopeSpec::make(model, QStringLiteral("launch work")).rows.size(), 1u) << "the search reads title and context";
    EXPECT_TRUE(ImportScopeSpec::make(model, QStringLiteral("Launch \u2014")).rows.empty()) << "the context is no part of the title";
}

TEST_F(ConnectedSessionTest, TheModelListsTheContainersReadsTheChosenOnesAndAsksForANewConnectionWhenOneExpired)
{
    test::TempFolder temp;
    ReadCache cache{temp.file(QStringLiteral("cache"))};
    ConnectedImportSession session(browser, source);
    source->listed = {listedContainer("a"), listedContainer("b")};
    source->previews[QStringLiteral("b")] = {QStringLiteral("Notion"), {sourceCandidate(QStringLiteral("kb"), QStringLiteral("Body"))}};
    ImportViewModel::Environment env;
    env.scopeProvider = [] { return std::optional<QString>(QStringLiteral("account-1")); };
    env.pendingRead = [] { return std::vector<SyncOp::ImportMutation>{}; };
    env.connected = &session;
    env.cache = &cache;
    std::vector<SyncOp::ImportMutation> queued;
    env.enqueueImports = [&queued](const std::vector<SyncOp::ImportMutation> &mutations) { queued = mutations; };
    // The import is followed once the connection is let go, under the draft's id.
    std::vector<std::pair<QString, bool>> watched; // id, connection still held
    // Records whether the session still has an id at the moment of the call. That pins the order:
    // the connection has to be let go before the import is watched.
    env.watchImport = [&watched, &session](const QString &id, const std::vector<ImportItem> &) { watched.emplace_back(id, session.id().has_value()); };
    ImportViewModel model(env);
    auto waitIdle = [&] { ASSERT_TRUE(QTest::qWaitFor([&] { return !model.busy(); }, 5000)); };

    model.connection().connectSource(GuidedImportSource::notion);
    waitIdle();
    ASSERT_EQ(model.step(), GuidedImportStep::scope);
    ASSERT_EQ(model.scopeStep().notebooks().size(), 2u);
    EXPECT_EQ(model.scopeStep().notebooks()[1].title, QStringLiteral("Title b"));
    EXPECT_EQ(model.scopeStep().notebooks()[1].context, QStringLiteral("Workspace"));
    model.scopeStep().setNotebookChosen(QStringLiteral("b"), true);
    // For a connected source this reads the chosen containers through the session and moves on to
    // the review, as the checks below show.
    model.readDesktopNotes();
    waitIdle();
    ASSERT_EQ(model.step(), GuidedImportStep::review);
    ASSERT_TRUE(model.draft());
    EXPECT_EQ(model.draft()->candidates.size(), 1u);
    EXPECT_EQ(model.source(), GuidedImportSource::notion);
    EXPECT_TRUE(model.draft()->selected.isEmpty()) << "the review starts with nothing chosen";
    model.review().setSelected({model.draft()->candidates[0].item.id}, true);

    // Once the chosen pages are queued the provider's connection is dropped on the service.
    EXPECT_TRUE(source->disconnected.isEmpty());
    // Taken before the import starts, so the check below does not depend on the model still
    // holding the draft.
    const QString draftID = model.draft()->id;
    model.run().startImport();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(watched, (std::vector<std::pair<QString, bool>>{{draftID, false}}));
    // The session forgets the id at once, but the request to the service needs a turn of the event
    // loop.
    settle();
    EXPECT_EQ(source->disconnected, QStringList{QStringLiteral("conn-1")});
    EXPECT_FALSE(session.id());
    EXPECT_FALSE(model.message());

    // The service no longer knows the connection: the text says so and the next read waits for a reconnection.
    model.startOver();
    model.connection().connectSource(GuidedImportSource::notion);
    waitIdle();
    model.scopeStep().setNotebookChosen(QStringLiteral("a"), true);
    // A 404 is taken as a connection that the service no longer has. The model stays on the scope,
    // so the list is still there when the connection is made again.
    source->previewFailure = std::make_exception_ptr(ServerError::http(404, QString()));
    model.readDesktopNotes();
    waitIdle();
    EXPECT_EQ(model.message(), QStringLiteral("The source connection expired. Connect again to continue."));
    EXPECT_TRUE(model.connection().connectionRecoveryRequired());
    EXPECT_EQ(model.step(), GuidedImportStep::scope);
    {
        // The page's scope offers the way out the text names, in place of Review.
        ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
        // The page is kept from loading data by itself, so what it shows comes from the state the
        // model is already in. It lives in a block of its own and is gone before the model goes on
        // to other sources.
        page.setLoadsData(false);
        page.show();
        QCoreApplication::processEvents();
        auto *again = page.findChild<QPushButton *>(QStringLiteral("import.scope.connect-again"));
        auto *review = page.findChild<QPushButton *>(QStringLiteral("import.scope.review"));
        ASSERT_TRUE(again && review);
        EXPECT_FALSE(review->isVisible());
        ASSERT_TRUE(again->isVisible());
        ASSERT_TRUE(again->isEnabled());
        EXPECT_EQ(again->text(), QStringLiteral("Connect again"));
        EXPECT_FALSE(page.findChild<QWidget *>(QStringLiteral("import.scope.list"))->isEnabled()) << "the choices wait";
        // The preview failure is still set, but a reconnection lists containers without reading
        // one, so it succeeds. The message and the need for recovery go away, and Review takes its
        // place back.
        QTest::mouseClick(again, Qt::LeftButton);
        waitIdle();
        EXPECT_FALSE(model.connection().connectionRecoveryRequired());
        EXPECT_EQ(model.step(), GuidedImportStep::scope);
        EXPECT_FALSE(model.message());
        QCoreApplication::processEvents();
        EXPECT_TRUE(review->isVisible());
        EXPECT_FALSE(again->isVisible());
    }

    // Cancelling the consent page shows no text.
    source->previewFailure = nullptr;
    model.startOver();
    callbackStatus.reset();
    model.connection().connectSource(GuidedImportSource::todoist);
    QCoreApplication::processEvents();
    model.cancelWork();
    waitIdle();
    QCoreApplication::processEvents();
    EXPECT_FALSE(model.message());

    // Another source drops the connection made for the last one.
    callbackStatus = QStringLiteral("connected");
    model.startOver();
    model.connection().connectSource(GuidedImportSource::notion);
    waitIdle();
    ASSERT_EQ(model.step(), GuidedImportStep::scope);
    // Emptied so that the list shows just what the change of source drops. The new source then
    // starts at its access step, with nothing loaded from the old one.
    source->disconnected.clear();
    model.selectSource(GuidedImportSource::todoist);
    settle();
    EXPECT_EQ(source->disconnected, QStringList{QStringLiteral("conn-1")});
    EXPECT_FALSE(session.loaded());
    EXPECT_EQ(model.step(), GuidedImportStep::access);
}

// The system browser, played by a program that opens the stand-in's consent page and hands its
// redirect back to the program.
class ConsentingBrowser final : public UrlOpener {
public:
    explicit ConsentingBrowser(HttpTransfer &transfer) : m_transfer(transfer) {}
    // Returns at once while follow() goes on by itself: a QCoro coroutine runs to its end even
    // when its task is not kept. The address is passed by value, so it lives in the coroutine and
    // not in the caller.
    bool open(const QUrl &url) override
    {
        follow(url);
        return true;
    }

private:
    QCoro::Task<void> follow(QUrl url)
    {
        TransferRequest request;
        request.url = url;
        const TransferReply reply = co_await m_transfer.send(request);
        SystemBrowserSession::deliverCallback(QUrl::fromEncoded(reply.header("Location")));
    }
    HttpTransfer &m_transfer;
};

TEST(ConnectedSessionService, ConnectsThroughTheConsentPageAndPreviewsTheChosenPages)
{
    test::StandInService service;
    test::FakeServerNeighbours fakes(service.baseUrl());
    const QByteArray token = test::DataRoutes::signIn(service, QStringLiteral("connected@example.test"));
    fakes.auth->token = QString::fromLatin1(token);
    // Uses the same token as the fakes, so the direct requests at the end act for the account that
    // made the connection.
    test::DataRoutes raw(service, token);
    InfoDictionary::setOverride(QString::fromLatin1(InfoDictionary::kNotionAuthorizeHost),
                                QStringLiteral("127.0.0.1:%1").arg(service.baseUrl().port()));

    auto transfer = std::make_shared<HttpTransfer>();
    ConsentingBrowser consenting(*transfer);
    // The browser object stands on the stack, so the shared pointer gets a deleter that does
    // nothing. Both have to last until the session is done with its consent page.
    std::shared_ptr<UrlOpener> opener(&consenting, [](UrlOpener *) {});
    OAuthSession browser([opener](const QUrl &url, OAuthBrowserCompletion done) -> std::unique_ptr<OAuthBrowserSession> {
        return std::make_unique<SystemBrowserSession>(url, std::move(done), opener);
    });
    ConnectedImportSession session(browser, std::make_shared<ServerImportSourceTransport>());
    runTask(session.connect(GuidedImportSource::notion, false));
    ASSERT_TRUE(session.loaded());
    ASSERT_EQ(session.containers().size(), 2u);
    EXPECT_EQ(session.containers()[0].title, QStringLiteral("Roadmap"));

    session.setSelected({session.containers()[0].id, session.containers()[1].id});
    const std::optional<ImportDraft> draft = runTask(session.makeDraft());
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->label, QStringLiteral("Notion"));
    ASSERT_EQ(draft->candidates.size(), 2u);
    EXPECT_EQ(draft->candidates[0].item.key, QStringLiteral("notion:page-roadmap"));
    // A draft straight from the session has its candidates selected. Starting a review with
    // nothing chosen is the model's doing, as the test with the model shows.
    EXPECT_EQ(draft->selected.size(), 2);

    // Starting over drops the connection on the service.
    session.reset();
    // reset() does not wait for the service, so the containers are asked for again until the
    // answer is 409, which shows that the connection is gone there too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return raw.send("POST", QStringLiteral("/api/import-sources/notion/containers")).status == 409; }, 5000));
    InfoDictionary::clearOverrides();
}

} // namespace
} // namespace ostrel
