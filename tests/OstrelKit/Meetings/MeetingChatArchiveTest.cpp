/*
 * Exercises MeetingChatArchive against real files in a temporary directory: what it writes, what
 * it reads back, and when it refuses to write. The archive asks a callback for the current scope,
 * which is derived from server and account and decides the file name, so a test switches account
 * by assigning a new scope. A file that cannot be parsed sets the storage warning and blocks later
 * saves, whereas a save that failed is made good by the next one. Building a second archive on the
 * same directory shows what really reached the disk.
 */
#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Meetings/MeetingChatArchive.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace ostrel;

namespace {

// Member order matters here: dir is built from root, and archive from dir and a callback that
// reads scope. The callback holds this, so a Bed must stay where it was constructed.
struct Bed {
    QTemporaryDir root;
    // Neither level below root exists at first, so a save has to create the directories itself.
    QString dir = root.path() + QStringLiteral("/support/meeting-chat");
    std::optional<QString> scope = MeetingChatArchive::scopeFor(true, QStringLiteral("https://ostrel.test"), QStringLiteral("Ana@Example.com"));
    std::unique_ptr<MeetingChatArchive> archive = make();

    std::unique_ptr<MeetingChatArchive> make()
    {
        return std::make_unique<MeetingChatArchive>(dir, [this] { return scope; });
    }
    // Needs a scope; calling it after scope.reset() would dereference an empty optional.
    QString file() const { return dir + QLatin1Char('/') + MeetingChatArchive::fileName(*scope); }
};

MeetingChatArchive::Meeting sample()
{
    MeetingChatArchive::Thread thread;
    thread.id = *Uuid::parse(QStringLiteral("0B5E0F4A-1C2D-4E5F-8A9B-0C1D2E3F4A5B"));
    // The quarter second is exactly representable in binary, so the equality check after reading
    // back also shows that fractions survive.
    thread.createdAt = Date(786000000.25);
    thread.draft = QStringLiteral("half a question");
    MeetingChatMessage message;
    message.id = *Uuid::parse(QStringLiteral("1B5E0F4A-1C2D-4E5F-8A9B-0C1D2E3F4A5B"));
    message.question = QStringLiteral("What did we decide?");
    message.result = MeetingChatResult(QStringLiteral("Ship on Friday."),
                                       {MeetingCitation(3, QStringLiteral("Ana"), QStringLiteral("1:05"), QStringLiteral("Friday it is"))}, true);
    thread.messages.push_back(message);
    thread.failedQuestion = QStringLiteral("and then?");
    thread.failedMode = MeetingAskMode::catchUp;
    // A deleted thread that still holds a message, to show that deletion is a flag in the file and
    // does not drop content.
    MeetingChatArchive::Thread deleted;
    deleted.id = *Uuid::parse(QStringLiteral("2B5E0F4A-1C2D-4E5F-8A9B-0C1D2E3F4A5B"));
    deleted.deleted = true;
    deleted.messages.push_back(message);
    MeetingChatArchive::Meeting m;
    m.sourceReturn = MeetingChatArchive::SourceReturn{std::nullopt, QStringLiteral("S1"), QStringLiteral("Weekly"), QStringLiteral("Transcript")};
    m.seriesScope = true;
    m.active = thread.id;
    m.threads = {thread, deleted};
    return m;
}

// The struct starts zeroed, so a failed stat yields mode 0, which matches neither 0600 nor 0700.
mode_t modeOf(const QString &path)
{
    struct stat st{};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

// A file that cannot be opened gives empty bytes, the same as an empty file.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(MeetingChatArchiveTest, WritesOwnerOnlyAndReadsBack)
{
    Bed bed;
    bed.archive->setMeeting(QStringLiteral("meeting-1"), sample());
    // A default meeting sets none of the optional fields, and the check below expects just
    // "threads" in its JSON, so unset fields are left out instead of written as null.
    bed.archive->setMeeting(QStringLiteral("meeting-2"), {});
    EXPECT_FALSE(bed.archive->storageFailed());
    ASSERT_TRUE(QFile::exists(bed.file()));
    EXPECT_EQ(modeOf(bed.file()), 0600u);
    EXPECT_EQ(modeOf(bed.dir), 0700u);
    const QByteArray bytes = contents(bed.file());
    // The JSON is written compactly on one line, which the substring checks that follow rely on:
    // they allow no spaces between tokens.
    EXPECT_FALSE(bytes.contains('\n'));
    EXPECT_TRUE(bytes.contains(R"("meeting-2":{"threads":[]})")) << bytes.constData();
    EXPECT_TRUE(bytes.contains(R"("failedMode":"catch_up")"));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(bed.dir).entryList(QDir::Files).size(), 1);

    // A second archive of the same scope reads the same entries, deleted threads included.
    auto again = bed.make();
    const auto m = again->meeting(QStringLiteral("meeting-1"));
    const auto expected = sample();
    ASSERT_EQ(m.threads.size(), 2u);
    EXPECT_EQ(m.sourceReturn, expected.sourceReturn);
    EXPECT_EQ(m.seriesScope, true);
    EXPECT_EQ(m.active, expected.active);
    EXPECT_EQ(m.threads[0].createdAt, expected.threads[0].createdAt);
    EXPECT_EQ(m.threads[0].draft, expected.threads[0].draft);
    EXPECT_EQ(m.threads[0].failedMode, MeetingAskMode::catchUp);
    ASSERT_EQ(m.threads[0].messages.size(), 1u);
    EXPECT_EQ(m.threads[0].messages[0].result, expected.threads[0].messages[0].result);
    EXPECT_TRUE(m.threads[1].deleted);
    EXPECT_EQ(m.threads[1].messages.size(), 1u);
    // An unknown meeting reads as an empty one, so callers need no separate existence check.
    EXPECT_TRUE(again->meeting(QStringLiteral("unknown")).threads.empty());
}

TEST(MeetingChatArchiveTest, ScopesSeparateAccountsAndServers)
{
    const auto a = MeetingChatArchive::scopeFor(true, QStringLiteral("https://s1"), QStringLiteral("Ana@x.org"));
    // Letter case in the address does not matter, so the same account typed differently finds the
    // same file. The server does count, as the next line shows.
    EXPECT_EQ(a, MeetingChatArchive::scopeFor(true, QStringLiteral("https://s1"), QStringLiteral("ana@X.ORG")));
    EXPECT_NE(a, MeetingChatArchive::scopeFor(true, QStringLiteral("https://s2"), QStringLiteral("ana@x.org")));
    // Signed out or without an address there is no scope at all, rather than a shared default.
    EXPECT_FALSE(MeetingChatArchive::scopeFor(false, QStringLiteral("https://s1"), QStringLiteral("ana@x.org")));
    EXPECT_FALSE(MeetingChatArchive::scopeFor(true, QStringLiteral("https://s1"), QString()));
    // The name is pinned to a literal because it is how a saved archive is found again. A change
    // in how it is derived would leave existing files unread.
    EXPECT_EQ(MeetingChatArchive::fileName(QStringLiteral("abc")),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad.json"));

    Bed bed;
    bed.archive->setMeeting(QStringLiteral("m"), sample());
    const auto thread = *Uuid::parse(QStringLiteral("3B5E0F4A-1C2D-4E5F-8A9B-0C1D2E3F4A5B"));
    std::vector<bool> stopped;
    bed.archive->setBusyThreads({thread});
    // Records the discard argument, so the test sees both how often the request was stopped and in
    // which way.
    bed.archive->cancellations()[thread] = [&](bool discard) { stopped.push_back(discard); };

    // Another account: its own, empty file; the request in flight is stopped without discarding.
    bed.scope = MeetingChatArchive::scopeFor(true, QStringLiteral("https://ostrel.test"), QStringLiteral("bo@example.com"));
    // The new scope is noticed inside this call, not when the variable changes. That is why the
    // stop and the cleared busy state are checked after it.
    EXPECT_TRUE(bed.archive->meeting(QStringLiteral("m")).threads.empty());
    EXPECT_EQ(stopped, std::vector<bool>{false});
    EXPECT_TRUE(bed.archive->busyThreads().empty());
    EXPECT_TRUE(bed.archive->cancellations().empty());

    // Signed out: nothing read, nothing written.
    bed.scope.reset();
    bed.archive->setMeeting(QStringLiteral("m"), sample());
    EXPECT_TRUE(bed.archive->meeting(QStringLiteral("m")).threads.empty());
    // The one file belongs to the first account. Reading as the second account created none, and
    // neither did the save without a scope.
    EXPECT_EQ(QDir(bed.dir).entryList(QDir::Files).size(), 1);
}

TEST(MeetingChatArchiveTest, AFileThatWillNotReadIsNeverOverwritten)
{
    // In order: an unsupported version, a thread without "deleted", an id that is no UUID, a
    // number as the active thread, an unknown failedMode, truncated JSON and an empty file. One
    // bad thread or field is enough to reject the whole file.
    const QByteArray malformed[] = {
        R"({"version":2,"meetings":{}})",
        R"({"version":1,"meetings":{"m":{"threads":[{"id":"0B5E0F4A-1C2D-4E5F-8A9B-0C1D2E3F4A5B","createdAt":1,"draft":"","messages":[]}]}}})",
        R"({"version":1,"meetings":{"m":{"threads":[{"id":"x","createdAt":1,"draft":"","messages":[],"deleted":false}]}}})",
        R"({"version":1,"meetings":{"m":{"threads":[],"active":7}}})",
        R"({"version":1,"meetings":{"m":{"threads":[{"id":"0B5E0F4A-1C2D-4E5F-8A9B-0C1D2E3F4A5B","createdAt":1,"draft":"","messages":[],"deleted":false,"failedMode":"shout"}]}}})",
        "{\"version\":1,\"meetings\":",
        "",
    };
    for (const QByteArray &bytes : malformed) {
        Bed bed;
        // The directory must exist before the bytes are planted, because the archive has not saved
        // anything yet.
        ASSERT_TRUE(QDir().mkpath(bed.dir));
        writeFileAtomically(bed.file(), bytes);
        EXPECT_TRUE(bed.archive->meeting(QStringLiteral("m")).threads.empty()) << bytes.constData();
        EXPECT_TRUE(bed.archive->storageFailed()) << bytes.constData();

        bed.archive->setMeeting(QStringLiteral("m"), sample());
        // The earlier read failed, so this change must not reach the disk; saving it would replace
        // whatever the file still holds.
        EXPECT_EQ(contents(bed.file()), bytes);
        // Taking the warning down does not make the file writable; a reset reads it again.
        bed.archive->setStorageFailed(false);
        bed.archive->setMeeting(QStringLiteral("m"), sample());
        EXPECT_EQ(contents(bed.file()), bytes);
        bed.archive->reset();
        // Reading is what loads the file again after the reset, and the warning comes back because
        // the bytes are still malformed.
        bed.archive->meeting(QStringLiteral("m"));
        EXPECT_TRUE(bed.archive->storageFailed());
        EXPECT_EQ(contents(bed.file()), bytes);
    }
}

TEST(MeetingChatArchiveTest, AFailedSaveKeepsTheChangeAndTheNextOneClearsTheWarning)
{
    Bed bed;
    // Makes the rename step of the atomic write fail. The hook is static and would reach later
    // writes too, so it is cleared straight after the save.
    AtomicFileFaults::set([](const char *step, const QString &) { return qstrcmp(step, "rename") == 0; });
    bed.archive->setMeeting(QStringLiteral("m"), sample());
    AtomicFileFaults::clear();
    EXPECT_TRUE(bed.archive->storageFailed());
    EXPECT_EQ(bed.archive->meeting(QStringLiteral("m")).threads.size(), 2u);
    EXPECT_FALSE(QFile::exists(bed.file()));

    bed.archive->setMeeting(QStringLiteral("n"), {});
    EXPECT_FALSE(bed.archive->storageFailed());
    // Saving "n" wrote the whole archive, including "m" from the failed save. A fresh archive is
    // used because the old one would answer from memory.
    EXPECT_EQ(bed.make()->meeting(QStringLiteral("m")).threads.size(), 2u);
}
