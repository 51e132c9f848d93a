/*
 * Exercises the update path in three stages: raw Ed25519 verification, choosing an item from a
 * signed feed, and unpacking an archive into a version folder before the current link moves to it.
 * Keys, feeds and zips are made in memory, and the installer tests write below a temporary folder.
 * Refusals are compared by error kind, so each bad input also shows which check turned it down.
 * For that to work, an input is valid in every respect but the one being tested, and malformed
 * feeds and bad archives carry a correct signature of their own.
 */
#include "OstrelKit/Update/UpdateFeed.h"
#include "OstrelKit/Update/UpdateInstaller.h"
#include "OstrelKit/Update/UpdateSignature.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UpdateFixtures.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::update;
using ostrel::test::makeFeed;
using ostrel::test::makeZip;
using ostrel::test::UpdateKey;
using ostrel::test::ZipEntry;

namespace {

// Takes its own copy, so the caller's bytes stay intact for later checks. XOR with 1 always
// changes the byte and keeps the length, so a length check can't be what notices the difference.
// The index must lie within the array.
QByteArray flipped(QByteArray bytes, qsizetype at)
{
    bytes[at] = char(bytes[at] ^ 0x01);
    return bytes;
}

// Only UpdateError is caught; any other exception leaves the helper and fails the test. When
// nothing is thrown, the recorded failure is what counts: the returned install kind is a filler,
// and a caller that expects install still fails.
UpdateError::Kind errorKind(const std::function<void()> &action)
{
    try {
        action();
    } catch (const UpdateError &error) {
        return error.kind;
    }
    ADD_FAILURE() << "no UpdateError";
    return UpdateError::Kind::install;
}

// The modes differ so that a test can tell whether unpacking kept them. bin/ has an entry of its
// own while share/ostrel/ has none, so the installer must create that folder from the file's path.
std::vector<ZipEntry> programTree()
{
    return {{"bin/", {}, S_IFDIR | 0755},
            {"bin/ostrel", "#!/bin/sh\necho new\n", S_IFREG | 0755},
            {"share/ostrel/readme.txt", "hello", S_IFREG | 0644}};
}

} // namespace

TEST(UpdateSignature, OnlyTheSignedBytesUnderTheRightKeyVerify)
{
    const UpdateKey key;
    const UpdateKey other;
    const QByteArray message("feed bytes");
    const QByteArray signature = key.sign(message);
    EXPECT_TRUE(verifyEd25519(key.publicKey(), message, signature));
    EXPECT_FALSE(verifyEd25519(key.publicKey(), message + ' ', signature));
    EXPECT_FALSE(verifyEd25519(key.publicKey(), message, flipped(signature, 10)));
    EXPECT_FALSE(verifyEd25519(other.publicKey(), message, signature));
    // An Ed25519 public key has 32 bytes and a signature 64; one byte short of either must give
    // false.
    EXPECT_FALSE(verifyEd25519(key.publicKey().left(31), message, signature));
    EXPECT_FALSE(verifyEd25519(key.publicKey(), message, signature.left(63)));
    EXPECT_FALSE(verifyEd25519(QByteArray(32, '\0'), message, QByteArray(64, '\0')));
}

TEST(UpdateFeed, PicksTheNewestSignedItemAboveTheRunningVersion)
{
    const UpdateKey key;
    // The expected item stands in the middle, so taking the first or the last would fail. Versions
    // must compare by number: as text, 1.10.0 sorts before both 1.4.2 and 1.9.9.
    const QByteArray feed = R"({"format":1,"items":[
        {"version":"1.4.2","url":"https://u.example/a.zip","length":5,"signature":")" + key.sign("a").toBase64() + R"("},
        {"version":"1.10.0","url":"https://u.example/b.zip","length":7,"signature":")" + key.sign("b").toBase64() + R"("},
        {"version":"1.9.9","url":"https://u.example/c.zip","length":9,"signature":")" + key.sign("c").toBase64() + R"("}]})";
    const QByteArray signature = key.sign(feed).toBase64();

    const auto newest = newestUpdate(feed, signature, key.publicKey(), QStringLiteral("1.4.1"));
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->version, QStringLiteral("1.10.0"));
    EXPECT_EQ(newest->url, QUrl(QStringLiteral("https://u.example/b.zip")));
    EXPECT_EQ(newest->length, 7);
    // The feed holds the signature as base64, while the item returned holds the raw bytes.
    EXPECT_EQ(newest->signature, key.sign("b"));
    // Already running the newest version is an empty result, not an error.
    EXPECT_FALSE(newestUpdate(feed, signature, key.publicKey(), QStringLiteral("1.10.0")));
    EXPECT_EQ(feedSignatureURL(QUrl(QStringLiteral("https://u.example/x/feed.json"))),
              QUrl(QStringLiteral("https://u.example/x/feed.json.sig")));

    // Signature first: a changed feed, another key or a missing signature is refused unread.
    const UpdateKey other;
    // Byte 30 is the brace that opens the first item, so the changed feed is no longer JSON
    // either. Getting feedSignature and not feedFormat shows which check runs first.
    EXPECT_EQ(errorKind([&] { newestUpdate(flipped(feed, 30), signature, key.publicKey(), "1.0"); }),
              UpdateError::Kind::feedSignature);
    EXPECT_EQ(errorKind([&] { newestUpdate(feed, signature, other.publicKey(), "1.0"); }), UpdateError::Kind::feedSignature);
    EXPECT_EQ(errorKind([&] { newestUpdate(feed, {}, key.publicKey(), "1.0"); }), UpdateError::Kind::feedSignature);
}

TEST(UpdateFeed, SignedButMalformedFeedsAreRefused)
{
    const UpdateKey key;
    // Well-formed base64 of a real signature, so this field is not the reason a case below is
    // refused.
    const QByteArray sig = key.sign("x").toBase64();
    const struct {
        const char *name;
        QByteArray feed;
    } cases[] = {
        {"not json", "{"},
        {"unknown format", R"({"format":2,"items":[]})"},
        {"version that is a path", R"({"format":1,"items":[{"version":"2.0/../../x","url":"https://u.example/a","length":1,"signature":")" + sig + "\"}]}"},
        {"version with a suffix", R"({"format":1,"items":[{"version":"2.0-beta","url":"https://u.example/a","length":1,"signature":")" + sig + "\"}]}"},
        {"no address", R"({"format":1,"items":[{"version":"2.0","length":1,"signature":")" + sig + "\"}]}"},
        {"no length", R"({"format":1,"items":[{"version":"2.0","url":"https://u.example/a","signature":")" + sig + "\"}]}"},
        {"no signature", R"({"format":1,"items":[{"version":"2.0","url":"https://u.example/a","length":1}]})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each feed is signed as it stands, which leaves its format as the only ground for
        // refusal. The running version 1.0 is below 2.0, so the item can't be passed over as old.
        EXPECT_EQ(errorKind([&] { newestUpdate(c.feed, key.sign(c.feed).toBase64(), key.publicKey(), "1.0"); }),
                  UpdateError::Kind::feedFormat);
    }
}

TEST(UpdateInstaller, UnpacksAVerifiedArchiveAndSwitchesTheCurrentLink)
{
    const test::TempFolder temp(false);
    const QString root = temp.file(QStringLiteral("install"));
    const UpdateKey key;
    // The running version: root/versions/1.0.0/bin/ostrel, current -> versions/1.0.0.
    const UpdateInstaller installer(root);
    const QByteArray old = makeZip(programTree());
    // The address is empty because unpack gets the archive's bytes directly; length and signature
    // must still match them.
    installer.unpack({QStringLiteral("1.0.0"), {}, old.size(), key.sign(old)}, old, key.publicKey());
    installer.activate(QStringLiteral("1.0.0"));
    const auto placement = UpdateInstaller::placementOf(root + QStringLiteral("/current/bin/ostrel"));
    ASSERT_TRUE(placement);
    // Compared in canonical form, since the temporary folder may itself be reached through a link.
    EXPECT_EQ(placement->root, QFileInfo(root).canonicalFilePath());
    EXPECT_EQ(placement->programPath, QStringLiteral("bin/ostrel"));
    EXPECT_FALSE(UpdateInstaller::placementOf(temp.file(QStringLiteral("elsewhere/bin/ostrel"))));

    const QByteArray archive = makeZip(programTree());
    const UpdateItem item{QStringLiteral("1.1.0"), QUrl(QStringLiteral("https://u.example/a.zip")), archive.size(),
                          key.sign(archive)};
    installer.unpack(item, archive, key.publicKey());
    // Unpacking alone must leave the running version in place; only activate moves the link.
    EXPECT_EQ(QFileInfo(installer.currentLink()).symLinkTarget(), QDir(root).filePath(QStringLiteral("versions/1.0.0")));
    const QFileInfo program(installer.versionFolder(QStringLiteral("1.1.0")) + QStringLiteral("/bin/ostrel"));
    EXPECT_TRUE(program.isExecutable());
    EXPECT_FALSE(QFileInfo(installer.versionFolder(QStringLiteral("1.1.0")) + QStringLiteral("/share/ostrel/readme.txt")).isExecutable());
    installer.activate(QStringLiteral("1.1.0"));
    EXPECT_EQ(QFileInfo(installer.currentLink()).symLinkTarget(), QDir(root).filePath(QStringLiteral("versions/1.1.0")));
    // Hidden entries are listed too, so a leftover working file or link beside these two would
    // show up.
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"current", "versions"}));
    EXPECT_EQ(errorKind([&] { installer.activate(QStringLiteral("9.9.9")); }), UpdateError::Kind::install);
}

TEST(UpdateInstaller, RefusesTamperedAndHostileArchivesLeavingNothing)
{
    const test::TempFolder temp(false);
    const QString root = temp.file(QStringLiteral("install"));
    const UpdateKey key;
    const UpdateInstaller installer(root);
    // Signature and length are passed apart from the archive so that each can be made to disagree
    // with it alone.
    const auto unpack = [&](const QByteArray &archive, const QByteArray &signature, qint64 length) {
        installer.unpack({QStringLiteral("2.0.0"), {}, length, signature}, archive, key.publicKey());
    };

    const QByteArray good = makeZip(programTree());
    // The size is unchanged, so only the signature can reveal the flipped byte.
    EXPECT_EQ(errorKind([&] { unpack(flipped(good, good.size() / 2), key.sign(good), good.size()); }),
              UpdateError::Kind::archiveSignature);
    // A wrong length is reported as archiveSignature even though the signature fits the bytes.
    EXPECT_EQ(errorKind([&] { unpack(good, key.sign(good), good.size() + 1); }), UpdateError::Kind::archiveSignature);
    const UpdateKey other;
    EXPECT_EQ(errorKind([&] { unpack(good, other.sign(good), good.size()); }), UpdateError::Kind::archiveSignature);

    // Signed, yet reaching outside its folder or holding links: refused, nothing written.
    const std::vector<std::vector<ZipEntry>> hostile = {
        {{"../escaped", "x"}},
        {{"bin/../../escaped", "x"}},
        {{"/tmp/escaped", "x"}},
        {{"bin\\..\\escaped", "x"}},
        {{"bin/ostrel", "x"}, {"bin/link", "/etc/passwd", S_IFLNK | 0777}},
    };
    for (const auto &entries : hostile) {
        // The last entry is the offending one: in the link case an ordinary file comes before it.
        SCOPED_TRACE(entries.back().name.constData());
        const QByteArray archive = makeZip(entries);
        EXPECT_EQ(errorKind([&] { unpack(archive, key.sign(archive), archive.size()); }), UpdateError::Kind::archiveContents);
    }
    const QByteArray notZip("signed, but not an archive");
    EXPECT_EQ(errorKind([&] { unpack(notZip, key.sign(notZip), notZip.size()); }), UpdateError::Kind::archiveContents);

    EXPECT_FALSE(QFileInfo::exists(temp.file(QStringLiteral("escaped"))));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/escaped")));
    // Covers names such as ../escaped, which would land here if resolved from versions/2.0.0. The
    // list is also empty when the folder was never created.
    EXPECT_TRUE(QDir(root + QStringLiteral("/versions")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}
