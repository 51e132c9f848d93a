#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Saves/NoteText.h"
#include "OstrelKit/Saves/SaveHub.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Sync/OpHub.h"

#include "tests/support/DispatchFakes.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include "OstrelKit/Base/Json.h"

#include <atomic>
#include <chrono>
#include <future>
#include <string_view>
#include <thread>
#include <variant>

using namespace ostrel;
using SaveKind = SaveHub::Kind;
using Json = nlohmann::ordered_json;

namespace {

class Saves : public ::testing::Test {
protected:
    test::TempFolder folder{false};
    ReadCache cache{folder.file(QStringLiteral("read-cache"))};
    std::map<QString, QString> secrets;
    std::vector<std::pair<QString, QString>> notices;
    std::unique_ptr<SaveHub> hub;

    void open()
    {
        SaveHub::Environment env;
        env.directory = folder.path();
        env.readCache = [this] { return &cache; };
        env.notify = [this](const QString &t, const QString &b) { notices.emplace_back(t, b); };
        env.retryDelay = [](int) { return std::chrono::milliseconds(1); };
        env.secrets.save = [this](const QString &value, const QString &account) {
            secrets[account] = value;
            return true;
        };
        env.secrets.read = [this](const QString &account) -> std::optional<QString> {
            const auto it = secrets.find(account);
            return it == secrets.end() ? std::nullopt : std::optional(it->second);
        };
        env.secrets.remove = [this](const QString &account) { secrets.erase(account); };
        hub = std::make_unique<SaveHub>(std::move(env));
    }
    void SetUp() override { open(); }

    Json outbox() const
    {
        QByteArray bytes;
        readWholeFile(folder.file(QStringLiteral("pending-saves.json")), bytes);
        return Json::parse(bytes.toStdString());
    }
    // Runs the event loop until `done` or two seconds passed.
    template <typename Pred> bool settle(Pred done)
    {
        return QTest::qWaitFor(done, 2000);
    }
};

// A writer that answers from a script: a version, or an error.
struct ScriptedWriter {
    std::vector<std::variant<QString, std::exception_ptr>> answers;
    std::vector<std::pair<QString, std::optional<QString>>> calls;

    SaveHub::Writer writer()
    {
        return [this](QString body, std::optional<QString> base) -> QCoro::Task<std::optional<QString>> {
            calls.emplace_back(body, base);
            const auto answer = answers.empty() ? std::variant<QString, std::exception_ptr>(QString::fromUtf8("v-next"))
                                                : answers.front();
            if (!answers.empty())
                answers.erase(answers.begin());
            if (const auto *error = std::get_if<std::exception_ptr>(&answer))
                std::rethrow_exception(*error);
            co_return std::get<QString>(answer);
        };
    }
};

std::exception_ptr status(int code)
{
    return std::make_exception_ptr(ServerError::http(code, QStringLiteral("x")));
}

} // namespace

TEST_F(Saves, ASaveIsDurableMirroredAndSentAgainstItsBase)
{
    cache.write(R"([{"id":"n","title":"old","snippet":""},{"id":"l","locked":true,"title":"keep"}])", ReadCache::Kind::notes,
                QStringLiteral("all"));
    cache.write(R"({"id":"n","body_md":"old"})", ReadCache::Kind::note, QStringLiteral("n"));
    hub->setBaseVersion(QStringLiteral("v1"), SaveKind::note, QStringLiteral("n"));
    ScriptedWriter writer;
    writer.answers = {QStringLiteral("v2")};
    hub->save(QStringLiteral("# Title\nline"), SaveKind::note, QStringLiteral("n"), std::nullopt, writer.writer());
    // Durable and mirrored before anything is sent.
    EXPECT_EQ(outbox()[0]["content"], "# Title\nline");
    EXPECT_EQ(outbox()[0]["baseVersion"], "v1");
    const Json rows = Json::parse(cache.data(ReadCache::Kind::notes, QStringLiteral("all"))->toStdString());
    EXPECT_EQ(rows[0]["title"], "Title");
    EXPECT_EQ(rows[0]["snippet"], "line");
    EXPECT_EQ(rows[1]["title"], "keep");

    ASSERT_TRUE(settle([&] { return !hub->pendingContent(SaveKind::note, QStringLiteral("n")); }));
    ASSERT_EQ(writer.calls.size(), 1u);
    EXPECT_EQ(writer.calls[0].second, QStringLiteral("v1"));
    EXPECT_EQ(hub->baseVersion(SaveKind::note, QStringLiteral("n")), QStringLiteral("v2"));
    EXPECT_EQ(outbox(), Json::array());
    EXPECT_EQ(Json::parse(cache.data(ReadCache::Kind::note, QStringLiteral("n"))->toStdString())["body_md"], "# Title\nline");
    hub.reset();
    open();
    EXPECT_EQ(hub->baseVersion(SaveKind::note, QStringLiteral("n")), QStringLiteral("v2"));
}

// An upload's rewrite: the local reference replaced in the newest copy and saved; a copy that
// already holds the uploaded reference (the open editor took it) is done without a save; a copy
// holding neither is not the document's copy yet.
TEST_F(Saves, AnUploadsRewriteReplacesTheLocalReferenceOrFindsItTaken)
{
    const QString local = QStringLiteral("ostrel-image://5D2C7A0E-0000-4000-8000-000000000001");
    const QString remote = QStringLiteral("ostrel-remote://images/5d2c7a0e/1.png");
    struct Case {
        const char *name;
        QString cached;
        bool rewritten;
        std::optional<QString> sent;
    };
    const std::vector<Case> cases = {
        {"holding the local reference", QStringLiteral("a ![](%1)").arg(local), true, QStringLiteral("a ![](%1)").arg(remote)},
        {"already holding the upload", QStringLiteral("b ![](%1)").arg(remote), true, std::nullopt},
        {"holding neither", QStringLiteral("c"), false, std::nullopt},
    };
    int id = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString note = QStringLiteral("n%1").arg(++id);
        cache.write(QByteArray(R"({"id":")") + note.toUtf8() + R"(","body_md":)" + QByteArray::fromStdString(Json(c.cached.toStdString()).dump()) + "}",
                    ReadCache::Kind::note, note);
        EXPECT_EQ(hub->replaceReference(SaveKind::note, note, local, remote), c.rewritten);
        if (c.sent) {
            EXPECT_EQ(hub->pendingContent(SaveKind::note, note), *c.sent);
        } else {
            EXPECT_FALSE(hub->pendingContent(SaveKind::note, note)) << "nothing to save";
        }
    }
}

// A list read hands every row's version again: held ones stay, others are taken and kept on disk,
// and none is taken over a write still waiting for its own answer.
TEST_F(Saves, ListedVersionsAreTakenExceptUnderAWaitingWrite)
{
    const auto kind = SaveKind::taskDetail;
    hub->setBaseVersion(QStringLiteral("v1"), kind, QStringLiteral("held"));
    hub->setBaseVersion(QStringLiteral("v1"), kind, QStringLiteral("moved"));
    ScriptedWriter writer;
    writer.answers = {status(503), status(503), status(503)};
    hub->save(QStringLiteral("draft"), kind, QStringLiteral("waiting"), std::nullopt, writer.writer());
    ASSERT_TRUE(settle([&] { return hub->isDeferred(kind, QStringLiteral("waiting")); }));
    hub->adoptBaseVersions({{QStringLiteral("held"), QStringLiteral("v1")},
                            {QStringLiteral("moved"), QStringLiteral("v2")},
                            {QStringLiteral("new"), QStringLiteral("v1")},
                            {QStringLiteral("waiting"), QStringLiteral("v9")},
                            {QStringLiteral("none"), std::nullopt},
                            {QString(), QStringLiteral("v1")}},
                           kind);
    for (int reopened = 0; reopened < 2; ++reopened) {
        EXPECT_EQ(hub->baseVersion(kind, QStringLiteral("held")), QStringLiteral("v1"));
        EXPECT_EQ(hub->baseVersion(kind, QStringLiteral("moved")), QStringLiteral("v2"));
        EXPECT_EQ(hub->baseVersion(kind, QStringLiteral("new")), QStringLiteral("v1"));
        EXPECT_NE(hub->baseVersion(kind, QStringLiteral("waiting")), QStringLiteral("v9"));
        EXPECT_FALSE(hub->baseVersion(kind, QStringLiteral("none")));
        EXPECT_FALSE(hub->baseVersion(kind, QString()));
        hub.reset();
        open();
    }
}

// A read that left before a change and lands after its answer hands the version from before: the
// base never goes back to it (the next change would be refused as another device's edit). The
// order is the instant's, not the text's; versions that are no instant are taken as before.
TEST_F(Saves, AnOlderReadNeverTakesBackTheAnswersVersion)
{
    const auto kind = SaveKind::taskDetail;
    const QString answer = QStringLiteral("2027-01-03T16:00:00.000002Z");
    struct Case {
        const char *name;
        QString held;
        QString read;
        bool taken;
    };
    const std::vector<Case> cases{
        {"older by a microsecond", answer, QStringLiteral("2027-01-03T16:00:00.000001Z"), false},
        {"older, written in another zone", answer, QStringLiteral("2027-01-03T17:00:00.000001+01:00"), false},
        {"newer", answer, QStringLiteral("2027-01-03T16:00:00.000003Z"), true},
        {"newer, written in another zone", answer, QStringLiteral("2027-01-03T15:30:00-01:00"), true},
        {"no instants", QStringLiteral("v2"), QStringLiteral("v1"), true},
        {"held is no instant", QStringLiteral("v2"), QStringLiteral("2027-01-03T16:00:00Z"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QString::fromUtf8(c.name);
        hub->replaceBaseVersion(c.held, kind, id);
        EXPECT_EQ(hub->adoptBaseVersion(c.read, kind, id), c.taken);
        EXPECT_EQ(hub->baseVersion(kind, id), c.taken ? c.read : c.held);
    }
    hub->persistBases();
    hub.reset();
    open();
    for (const Case &c : cases)
        EXPECT_EQ(hub->baseVersion(kind, QString::fromUtf8(c.name)), c.taken ? c.read : c.held) << c.name;
}

// Versions read back from disk at start and then handed again by a list read are held once: the
// row's text is kept and the copy from disk goes, and the version still answers after a restart.
TEST_F(Saves, AVersionReadAgainSharesTheRowsText)
{
    const auto kind = SaveKind::taskDetail;
    hub->adoptBaseVersions({{QStringLiteral("a"), QStringLiteral("v1")}, {QStringLiteral("b"), QStringLiteral("v1")}}, kind);
    hub.reset();
    open();
    // Texts made at run time, as a decoder makes them (not literals).
    const QString rowID = QString::fromUtf8("a");
    const QString rowVersion = QString::fromUtf8("v1");
    const QString fromDisk = *hub->baseVersion(kind, rowID);
    ASSERT_FALSE(fromDisk.isSharedWith(rowVersion));
    EXPECT_FALSE(hub->adoptBaseVersion(rowVersion, kind, rowID)) << "an equal version is no change";
    const auto held = hub->baseVersion(kind, QStringLiteral("a"));
    ASSERT_TRUE(held);
    EXPECT_TRUE(held->isSharedWith(rowVersion));
    EXPECT_EQ(hub->baseVersion(kind, QStringLiteral("b")), QStringLiteral("v1"));
    // The entry still changes and persists like any other, and a save still goes out against it.
    EXPECT_TRUE(hub->adoptBaseVersion(QString::fromUtf8("v2"), kind, rowID));
    hub->persistBases();
    ScriptedWriter writer;
    writer.answers = {QStringLiteral("v3")};
    hub->save(QStringLiteral("details"), kind, QStringLiteral("a"), std::nullopt, writer.writer());
    ASSERT_TRUE(settle([&] { return !hub->pendingContent(kind, QStringLiteral("a")); }));
    ASSERT_EQ(writer.calls.size(), 1u);
    EXPECT_EQ(writer.calls[0].second, QStringLiteral("v2"));
    hub.reset();
    open();
    EXPECT_EQ(hub->baseVersion(kind, QStringLiteral("a")), QStringLiteral("v3"));
    EXPECT_EQ(hub->baseVersion(kind, QStringLiteral("b")), QStringLiteral("v1"));
}

// The outbox holds what a person could lose and waits for the disk on every write; the base
// versions are the service's, read again with the next list, and are replaced without a flush.
TEST_F(Saves, OnlyTheOutboxWaitsForTheDisk)
{
    std::map<QString, int> flushes;
    AtomicFileFaults::set([&](const char *step, const QString &temp) {
        if (std::string_view(step) == "flush")
            ++flushes[QFileInfo(temp).fileName().section(QStringLiteral(".tmp-"), 0, 0)];
        return false;
    });
    hub->adoptBaseVersions({{QStringLiteral("a"), QStringLiteral("v1")}, {QStringLiteral("b"), QStringLiteral("v1")}},
                           SaveKind::taskDetail);
    ScriptedWriter writer;
    writer.answers = {status(503)};
    hub->save(QStringLiteral("draft"), SaveKind::note, QStringLiteral("n"), std::nullopt, writer.writer());
    ASSERT_TRUE(settle([&] { return !writer.calls.empty(); }));
    AtomicFileFaults::clear();
    EXPECT_EQ(flushes[QStringLiteral(".bases.json")], 0);
    EXPECT_GE(flushes[QStringLiteral(".pending-saves.json")], 1);
    hub.reset();
    open();
    EXPECT_EQ(hub->baseVersion(SaveKind::taskDetail, QStringLiteral("b")), QStringLiteral("v1")) << "still written whole";
    EXPECT_EQ(hub->pendingContent(SaveKind::note, QStringLiteral("n")), QStringLiteral("draft"));
}

// A list read adopts thousands of versions: their file is sorted and written on another thread,
// the newest asked last, and a sign-out lets none of the account's versions land after it.
TEST_F(Saves, VersionsAreWrittenOffTheCallersThreadAndNoneLandAfterASignOut)
{
    const QString bases = folder.file(QStringLiteral("bases.json"));
    std::vector<std::thread::id> writers;
    std::promise<void> entered;
    std::promise<void> released;
    std::shared_future<void> opened = released.get_future().share();
    std::atomic<bool> hold = false;
    // Runs under the fault hook's own lock: one step at a time.
    AtomicFileFaults::set([&](const char *step, const QString &temp) {
        if (!QFileInfo(temp).fileName().startsWith(QStringLiteral(".bases.json")) || std::string_view(step) != "write")
            return false;
        writers.push_back(std::this_thread::get_id());
        if (hold.exchange(false)) {
            entered.set_value();
            opened.wait_for(std::chrono::seconds(5));
        }
        return false;
    });
    const auto kind = SaveKind::taskDetail;
    hub->adoptBaseVersions({{QStringLiteral("a"), QStringLiteral("v1")}, {QStringLiteral("b"), QStringLiteral("v1")}}, kind);
    hub->replaceBaseVersion(QStringLiteral("v2"), kind, QStringLiteral("a"));
    hub->finishBaseWrites();
    ASSERT_FALSE(writers.empty());
    for (const std::thread::id id : writers)
        EXPECT_NE(id, std::this_thread::get_id()) << "written on the caller's thread";
    hub.reset();
    open();
    EXPECT_EQ(hub->baseVersion(kind, QStringLiteral("a")), QStringLiteral("v2"));

    // One write under way and one waiting behind it when the account signs out.
    hold = true;
    hub->replaceBaseVersion(QStringLiteral("v3"), kind, QStringLiteral("a"));
    entered.get_future().wait();
    hub->replaceBaseVersion(QStringLiteral("v4"), kind, QStringLiteral("a"));
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        released.set_value();
    });
    hub->reset();
    opener.join();
    // What the sign-out's purge does next.
    QFile::remove(bases);
    hub->finishBaseWrites();
    AtomicFileFaults::clear();
    EXPECT_FALSE(QFile::exists(bases)) << "the signed-out account's versions came back";
}

TEST_F(Saves, TransientFailuresDeferAndTheNextConfirmedSendSaysBackOnline)
{
    ScriptedWriter writer;
    writer.answers = {status(503), status(503), status(503)};
    hub->save(QStringLiteral("a"), SaveKind::taskDetail, QStringLiteral("t"), std::nullopt, writer.writer());
    ASSERT_TRUE(settle([&] { return hub->isDeferred(SaveKind::taskDetail, QStringLiteral("t")); }));
    EXPECT_EQ(writer.calls.size(), 3u);
    EXPECT_EQ(hub->pendingContent(SaveKind::taskDetail, QStringLiteral("t")), QStringLiteral("a"));
    EXPECT_EQ(outbox()[0]["content"], "a");
    hub->flushAll();
    ASSERT_TRUE(settle([&] { return !hub->isDeferred(SaveKind::taskDetail, QStringLiteral("t")); }));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].first, QStringLiteral("Back online"));
}

// A new note's words wait only for its creation to go out: nothing was offline, so nothing says
// "Back online". Words that waited after failed sends still do, once the last document is sent.
TEST_F(Saves, WordsHeldOnlyForTheirNotesCreationAreNoOfflineChanges)
{
    OpHub::Environment opsEnv;
    opsEnv.directory = folder.file(QStringLiteral("ops"));
    OpHub ops(std::move(opsEnv));
    SaveHub::Environment env;
    env.directory = folder.file(QStringLiteral("held"));
    env.notify = [this](const QString &t, const QString &b) { notices.emplace_back(t, b); };
    env.retryDelay = [](int) { return std::chrono::milliseconds(1); };
    env.opHub = [&ops] { return &ops; };
    SaveHub held(std::move(env));
    ScriptedWriter writer;
    const auto created = [&](const char *id) {
        ops.setQueue({});
        held.flushAll();
        return settle([&] { return !held.isDeferred(SaveKind::note, QString::fromLatin1(id)) && !held.pendingContent(SaveKind::note, QString::fromLatin1(id)); });
    };

    ops.setQueue({SyncOp::NoteCreate{QStringLiteral("n")}});
    held.save(QStringLiteral("typed at once"), SaveKind::note, QStringLiteral("n"), std::nullopt, writer.writer());
    ASSERT_TRUE(settle([&] { return held.isDeferred(SaveKind::note, QStringLiteral("n")); }));
    EXPECT_TRUE(writer.calls.empty());
    ASSERT_TRUE(created("n"));
    ASSERT_EQ(writer.calls.size(), 1u);
    EXPECT_TRUE(notices.empty()) << notices.front().first.toStdString();

    // Offline words of another note, then a new note's: one notice, when both have gone out.
    writer.answers = {status(503), status(503), status(503)};
    held.save(QStringLiteral("offline words"), SaveKind::taskDetail, QStringLiteral("t"), std::nullopt, writer.writer());
    ASSERT_TRUE(settle([&] { return held.isDeferred(SaveKind::taskDetail, QStringLiteral("t")); }));
    ops.setQueue({SyncOp::NoteCreate{QStringLiteral("m")}});
    held.save(QStringLiteral("new note"), SaveKind::note, QStringLiteral("m"), std::nullopt, writer.writer());
    ASSERT_TRUE(settle([&] { return held.isDeferred(SaveKind::note, QStringLiteral("m")); }));
    ASSERT_TRUE(created("m"));
    ASSERT_TRUE(settle([&] { return !held.isDeferred(SaveKind::taskDetail, QStringLiteral("t")); }));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], std::make_pair(QStringLiteral("Back online"), QStringLiteral("Offline changes saved.")));
}

TEST_F(Saves, AGoneDocumentIsForgottenAndANewerBodySupersedesAFailedOne)
{
    ScriptedWriter writer;
    writer.answers = {status(404)};
    hub->save(QStringLiteral("a"), SaveKind::note, QStringLiteral("gone"), std::nullopt, writer.writer());
    ASSERT_TRUE(settle([&] { return !hub->newestContent(SaveKind::note, QStringLiteral("gone")); }));
    EXPECT_EQ(outbox(), Json::array());
}

TEST_F(Saves, LockedBodiesNeverReachTheFile)
{
    ScriptedWriter writer;
    writer.answers = {status(503), status(503), status(503)};
    hub->save(QStringLiteral("secret text"), SaveKind::note, QStringLiteral("n"), true, writer.writer());
    ASSERT_TRUE(settle([&] { return hub->isDeferred(SaveKind::note, QStringLiteral("n")); }));
    EXPECT_EQ(outbox()[0]["content"], "");
    EXPECT_EQ(outbox()[0]["sensitive"], true);
    EXPECT_EQ(secrets[QStringLiteral("outbox-note-n")], QStringLiteral("secret text"));
    hub.reset();
    open();
    EXPECT_EQ(hub->pendingContent(SaveKind::note, QStringLiteral("n")), QStringLiteral("secret text"));
    EXPECT_TRUE(hub->isSensitive(SaveKind::note, QStringLiteral("n")));
    hub->setSensitive(false, SaveKind::note, QStringLiteral("n"));
    EXPECT_EQ(outbox()[0]["content"], "secret text");
    EXPECT_TRUE(secrets.empty());
}

TEST_F(Saves, AnOutboxNotFullyReadIsKeptAsideAndSalvaged)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        QStringList restored;
    };
    const Case cases[] = {
        {"an undecodable element", R"([{"kind":"note","id":"a","content":"A"},{"kind":"note"},{"kind":"future","id":"f","content":"F"}])",
         {QStringLiteral("a")}},
        {"truncated", R"([{"kind":"note","id":"a","content":"A"},{"kind":"note","id":"b","con)", {QStringLiteral("a")}},
        {"not an array", R"({"kind":"note","id":"a","content":"A"})", {}},
    };
    int copies = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        hub.reset();
        writeFileAtomically(folder.file(QStringLiteral("pending-saves.json")), c.bytes);
        open();
        QStringList restored;
        for (const QString &id : hub->pendingIDs(SaveKind::note))
            restored << id;
        EXPECT_EQ(restored, c.restored);
        // Every distinct unread file keeps a copy of its own, beside the earlier ones.
        ++copies;
        const QString copy = folder.file(QStringLiteral("pending-saves.json.unreadable-backup"))
                             + (copies == 1 ? QString() : QStringLiteral("-%1").arg(copies));
        QByteArray kept;
        ASSERT_TRUE(readWholeFile(copy, kept));
        EXPECT_EQ(kept, c.bytes);
        // What was salvaged goes out with the next write; an unknown kind is written back unchanged.
        EXPECT_TRUE(hub->persistOutbox());
        for (const auto &entry : outbox())
            EXPECT_TRUE(entry["id"] == "a" || entry["id"] == "f");
        hub->forget(SaveKind::note, QStringLiteral("a"));
    }
}

// A list read while a note's body waits to be sent shows that body's title and snippet on the
// note's row alone; a locked row, a list without the note and what is not a list stay as read.
TEST_F(Saves, AListReadWhileABodyWaitsShowsItOnItsRowAlone)
{
    ScriptedWriter writer;
    hub->save(QStringLiteral("# Fresh\nwords"), SaveKind::note, QStringLiteral("n"), std::nullopt, writer.writer());
    ASSERT_TRUE(hub->pendingContent(SaveKind::note, QStringLiteral("n")));
    const QByteArray other = R"({"id": "m", "score": 1.50})";
    const QByteArray listed = "[ " + other + ", {\"id\": \"n\", \"title\": \"old\", \"snippet\": \"\"} ]";
    const QByteArray overlaid = hub->overlayPending(listed, SaveKind::note);
    EXPECT_TRUE(overlaid.startsWith("[ " + other + ", ")) << overlaid.toStdString();
    const Json rows = Json::parse(overlaid.toStdString());
    EXPECT_EQ(rows[1]["title"], "Fresh");
    EXPECT_EQ(rows[1]["snippet"], "words");
    EXPECT_EQ(rows[1]["has_attachments"], false);
    for (const QByteArray &same : {QByteArray(R"([{"id":"n","title":"old","locked":true}])"), QByteArray(R"([{"id":"m"}])"),
                                   QByteArray(R"([1,{"id":"n"}])"), QByteArray(R"({"id":"n"})")})
        EXPECT_EQ(hub->overlayPending(same, SaveKind::note), same) << same.toStdString();
    EXPECT_EQ(hub->overlayPending(listed, SaveKind::taskDetail), listed) << "another kind's bodies only";
    ASSERT_TRUE(settle([&] { return !hub->pendingContent(SaveKind::note, QStringLiteral("n")); }));
}

// A save patches the saved note's cached rows without waiting for the disk (the list of a large
// account is megabytes, written at each commit); the body itself waits for it in the outbox.
TEST_F(Saves, ASavesRowPatchesDoNotWaitForTheDisk)
{
    cache.write(R"([{"id":"n","title":"old"}])", ReadCache::Kind::notes, QStringLiteral("all"));
    const QString cacheFolder = folder.file(QStringLiteral("read-cache"));
    int cacheWaits = 0, otherWaits = 0;
    AtomicFileFaults::set([&](const char *step, const QString &path) {
        if (qstrcmp(step, "flush") == 0)
            ++(path.startsWith(cacheFolder) ? cacheWaits : otherWaits);
        return false;
    });
    ScriptedWriter writer;
    hub->save(QStringLiteral("# New\nbody"), SaveKind::note, QStringLiteral("n"), std::nullopt, writer.writer());
    AtomicFileFaults::clear();
    EXPECT_EQ(Json::parse(cache.data(ReadCache::Kind::notes, QStringLiteral("all"))->toStdString())[0]["title"], "New");
    EXPECT_EQ(cacheWaits, 0);
    EXPECT_GE(otherWaits, 1) << "the outbox waits for the disk";
    ASSERT_TRUE(settle([&] { return !hub->pendingContent(SaveKind::note, QStringLiteral("n")); }));
}

TEST_F(Saves, TitleAndSnippetRules)
{
    EXPECT_EQ(NoteTitle::from(QStringLiteral("# Hello\n\nWorld")), QStringLiteral("Hello"));
    EXPECT_EQ(NoteSnippet::from(QStringLiteral("# Hello\n\nWorld")), QStringLiteral("World"));
    EXPECT_EQ(NoteTitle::from(QStringLiteral("```\ncode *x*\n```\ntext")), QStringLiteral("code *x*"));
    EXPECT_EQ(NoteSnippet::from(QStringLiteral("```\ncode\n```\ntext")), QStringLiteral("text"));
    EXPECT_EQ(NoteTitle::from(QStringLiteral(" \t\n \n")), QString());
    EXPECT_EQ(NoteTitle::from(QString(200, QLatin1Char('a'))).size(), 120);
    const QString hundred(100, QLatin1Char('b'));
    EXPECT_EQ(NoteSnippet::from(QStringLiteral("t\n") + hundred + QLatin1Char('\n') + hundred + QLatin1Char('\n') + hundred
                                + QLatin1Char('\n') + hundred)
                  .size(),
              240);
    EXPECT_FALSE(containsNonWhitespace(QStringLiteral(" \t\n\u00a0")));
}

// A heading underlined with "=" or "-" is one title line: its underline never opens the snippet.
TEST_F(Saves, SnippetsSkipBothHeadingForms)
{
    struct Case {
        const char *body, *title, *snippet;
    } cases[] = {
        {"# Launch plan\n\nSteps first.", "Launch plan", "Steps first."},
        {"Launch plan\n===\nSteps first.", "Launch plan", "Steps first."},
        {"Launch plan\n=\n\nSteps first.", "Launch plan", "Steps first."},
        {"Launch plan\n--\nSteps first.", "Launch plan", "Steps first."},
        // A later heading loses its underline too; "=" apart from a line of text is the person's own.
        {"Plan\n===\nIntro\nGoals\n===\nShip", "Plan", "Intro Goals Ship"},
        {"Plan\n\n===\nafter", "Plan", "=== after"},
        {"===\nafter", "===", "after"},
        // In code it is code.
        {"Plan\n```\nx\n===\n```", "Plan", "x ==="},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(NoteTitle::from(QString::fromUtf8(c.body)), QString::fromUtf8(c.title)) << c.body;
        EXPECT_EQ(NoteSnippet::from(QString::fromUtf8(c.body)), QString::fromUtf8(c.snippet)) << c.body;
    }
}

// A note named apart from its body shows the name as its first line, so the first save keeps it.
TEST_F(Saves, TitleWrittenIntoABodyThatDoesNotGiveIt)
{
    const QString long200(200, QLatin1Char('t'));
    const struct {
        const char *title;
        QString body;
        QString shown;
    } cases[] = {
        {"Book notes: Deep Work", QStringLiteral("Key ideas\n\n- focus"), QStringLiteral("# Book notes: Deep Work\n\nKey ideas\n\n- focus")},
        {"Trip packing list", QStringLiteral("- [ ] socks"), QStringLiteral("# Trip packing list\n\n- [ ] socks")},
        {"Alone", QString(), QStringLiteral("# Alone\n")},
        {"  Padded  \nsecond line", QStringLiteral("x"), QStringLiteral("# Padded\n\nx")},
        // Already the first line, in any Markdown form, or no title at all: untouched.
        {"Alpha", QStringLiteral("# Alpha\n\nbody"), QStringLiteral("# Alpha\n\nbody")},
        {"Alpha", QStringLiteral("\n**Alpha**\nbody"), QStringLiteral("\n**Alpha**\nbody")},
        {"", QStringLiteral("Key ideas"), QStringLiteral("Key ideas")},
        {" \t", QStringLiteral("Key ideas"), QStringLiteral("Key ideas")},
    };
    for (const auto &c : cases) {
        const QString shown = NoteTitle::writtenInto(QString::fromUtf8(c.title), c.body);
        EXPECT_EQ(shown, c.shown) << c.title;
        EXPECT_EQ(NoteTitle::writtenInto(QString::fromUtf8(c.title), shown), shown) << "twice: " << c.title;
    }
    // A title past the 120 characters a body can give is matched by its first 120.
    EXPECT_EQ(NoteTitle::writtenInto(long200, long200 + QStringLiteral("\nbody")), long200 + QStringLiteral("\nbody"));
}

namespace {

std::exception_ptr conflictWith(const char *current)
{
    return std::make_exception_ptr(ServerError::conflict(QByteArray(R"({"detail":{"current":)") + current + "}}"));
}

} // namespace

// A save refused as stale keeps the user's words as a copy made on the service and takes the
// other device's version as the document's base, per kind of document.
TEST_F(Saves, ConflictedCopiesPerKind)
{
    test::ScriptedTransport transport;
    SaveHub::Environment env;
    env.directory = folder.path();
    env.readCache = [this] { return &cache; };
    env.notify = [this](const QString &t, const QString &b) { notices.emplace_back(t, b); };
    env.transport = [&transport]() -> const SyncTransport * { return &transport; };
    hub = std::make_unique<SaveHub>(std::move(env));
    QStringList conflicted;
    ScopedObserver observer(NotificationCenter::defaultCenter(), QStringLiteral("ostrel.documentConflicted"),
                            [&](const Notification &n) { conflicted << n.userInfo.value("copyTitle").toString(); });

    struct Case {
        const char *name;
        SaveKind kind;
        const char *current;
        const char *copyTitle;   // none: no copy
        QStringList calls;       // request kinds, in order
    } cases[] = {
        {"same body", SaveKind::note, R"({"body_md":"# Plan\nmine","updated_at":"v9"})", nullptr, {}},
        {"note", SaveKind::note, R"({"body_md":"theirs","title":"T","updated_at":"v9"})", "Plan (conflicted copy)",
         {"createNote", "patchNote"}},
        {"meeting notes, untitled", SaveKind::meetingNotes, R"({"notes":"theirs","updated_at":"v9"})",
         "Meeting notes (conflicted copy)", {"createNote", "patchNote"}},
        {"task in a list", SaveKind::taskDetail, R"({"detail_md":"theirs","title":"Call","list_id":4,"updated_at":"v9"})",
         "Call (conflicted copy)", {"createTask", "patchTask"}},
        {"task without a list", SaveKind::taskDetail, R"({"detail_md":"theirs","list_id":"4","updated_at":"v9"})",
         "Task (conflicted copy)", {"createNote", "patchNote"}},
        {"no current record", SaveKind::note, "null", "Plan (conflicted copy)", {"createNote", "patchNote"}},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString id = QStringLiteral("doc-%1").arg(++n);
        transport.calls.clear();
        conflicted.clear();
        notices.clear();
        const bool settled = runTask(hub->resolveConflict(c.kind, id, QStringLiteral("# Plan\nmine"), conflictWith(c.current)));
        EXPECT_TRUE(settled) << c.name;
        QStringList kinds;
        for (const QString &call : transport.calls)
            kinds << call.section(QLatin1Char(':'), 0, 0);
        EXPECT_EQ(kinds, c.calls) << c.name;
        EXPECT_EQ(conflicted, c.copyTitle ? QStringList{QString::fromUtf8(c.copyTitle)} : QStringList()) << c.name;
        EXPECT_EQ(notices.size(), c.copyTitle ? 1u : 0u) << c.name;
        EXPECT_FALSE(hub->pendingContent(c.kind, id)) << c.name;
        EXPECT_FALSE(hub->conflictCopyID(c.kind, id)) << c.name;
        EXPECT_EQ(hub->baseVersion(c.kind, id), std::string(c.current) == "null" ? std::nullopt : std::optional<QString>("v9"))
            << c.name;
        if (c.copyTitle && !c.calls.isEmpty()) {
            // The copy is asked for under the id chosen for it, and carries the user's text.
            EXPECT_TRUE(transport.calls[1].contains("mine")) << c.name;
        }
    }
}

// When the copy cannot be made the text stays queued and deferred under one copy id, and the
// next attempt asks for the same copy.
TEST_F(Saves, AFailedConflictedCopyIsRetriedUnderTheSameCopyID)
{
    test::ScriptedTransport transport;
    SaveHub::Environment env;
    env.directory = folder.path();
    env.readCache = [this] { return &cache; };
    env.transport = [&transport]() -> const SyncTransport * { return &transport; };
    hub = std::make_unique<SaveHub>(std::move(env));
    transport.script = [](const QString &call) {
        if (call.startsWith("createNote"))
            throw ServerError::http(503, QStringLiteral("down"));
    };
    const auto conflict = conflictWith(R"({"body_md":"theirs","updated_at":"v9"})");
    EXPECT_FALSE(runTask(hub->resolveConflict(SaveKind::note, "n", "mine", conflict)));
    EXPECT_TRUE(hub->isDeferred(SaveKind::note, "n"));
    EXPECT_EQ(hub->pendingContent(SaveKind::note, "n"), QStringLiteral("mine"));
    const auto copyID = hub->conflictCopyID(SaveKind::note, "n");
    ASSERT_TRUE(copyID);
    EXPECT_EQ(transport.calls, QStringList{"createNote:" + *copyID});
    transport.script = {};
    transport.calls.clear();
    EXPECT_TRUE(runTask(hub->resolveConflict(SaveKind::note, "n", "mine", conflict)));
    ASSERT_FALSE(transport.calls.isEmpty());
    EXPECT_EQ(transport.calls[0], "createNote:" + *copyID);
    EXPECT_FALSE(hub->isDeferred(SaveKind::note, "n"));

    // A copy that could not be made, then a plain send that the service takes: that conflict is
    // over, and a later one must not ask for the same copy again.
    transport.script = [](const QString &call) {
        if (call.startsWith("createNote"))
            throw ServerError::http(503, QStringLiteral("down"));
    };
    EXPECT_FALSE(runTask(hub->resolveConflict(SaveKind::note, "m", "mine", conflict)));
    ASSERT_TRUE(hub->conflictCopyID(SaveKind::note, "m"));
    ScriptedWriter writer;
    hub->save(QStringLiteral("later"), SaveKind::note, QStringLiteral("m"), std::nullopt, writer.writer());
    hub->flushAll();
    ASSERT_TRUE(settle([&] { return !hub->pendingContent(SaveKind::note, QStringLiteral("m")); }));
    EXPECT_FALSE(hub->conflictCopyID(SaveKind::note, "m"));
    EXPECT_FALSE(hub->isDeferred(SaveKind::note, "m"));
}
