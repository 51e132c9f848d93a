/*
 * Runs TokenStore::FileStorage against a real file in a temporary folder and checks save, load and
 * clear by looking at the bytes and the mode on disk. The fixture gathers failure reports in a
 * vector, so a test can compare what was thrown with what was reported. Write failures come from a
 * hook set through AtomicFileFaults, which outlives a single call and is therefore cleared after
 * each test.
 */
#include "OstrelKit/Auth/AuthFailureReport.h"
#include "OstrelKit/Auth/TokenStore.h"
#include "OstrelKit/Base/AtomicFile.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace ostrel::test {
namespace {

class TokenStoreTest : public ::testing::Test {
protected:
    // The sink holds a pointer to this fixture, so TearDown has to replace it before the fixture
    // is destroyed.
    void SetUp() override { setAuthFailureSink([this](const AuthFailure &f) { reports.push_back(f); }); }
    void TearDown() override
    {
        setAuthFailureSink({});
        AtomicFileFaults::clear();
    }
    // Bypasses the storage to plant arbitrary bytes. QFile does not create parent folders, hence
    // the mkpath.
    void write(const QByteArray &bytes)
    {
        QDir().mkpath(temp.file(QStringLiteral("app")));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read()
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    TempFolder temp;
    // Members are initialised in the order declared: the path needs temp, and storage needs the
    // path.
    QString path = temp.file(QStringLiteral("app/auth.json"));
    TokenStore::FileStorage storage{path};
    std::vector<AuthFailure> reports;
};

TEST_F(TokenStoreTest, SavesInANewFolderWithOwnerOnlyModeAndLeavesOutAbsentFields)
{
    // The temporary file is already 0600 when the first byte goes in.
    mode_t modeAtWrite = 0;
    // Returning false lets the step go on; the hook is only used to look at the temporary file.
    AtomicFileFaults::set([&](const char *step, const QString &tempPath) {
        struct stat st {};
        if (QByteArray(step) == "write" && ::stat(QFile::encodeName(tempPath).constData(), &st) == 0)
            modeAtWrite = st.st_mode & 0777;
        return false;
    });
    storage.save({QStringLiteral("r1"), std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(modeAtWrite, 0600u);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // An absent field has no key at all, rather than a null.
    EXPECT_EQ(read(), QByteArray(R"({"refreshToken":"r1"})"));
    EXPECT_EQ(storage.load(), (TokenStore::Stored{QStringLiteral("r1"), std::nullopt, std::nullopt, std::nullopt}));
}

TEST_F(TokenStoreTest, ReadsWhatItCanAndKeepsAFileItCannot)
{
    write(R"({"refreshToken":"r","userID":"u","extra":1,"serverURL":null})");
    const auto loaded = storage.load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->userID, QStringLiteral("u"));
    EXPECT_FALSE(loaded->serverURL);
    storage.save(*loaded);
    // An unknown key does not survive a load followed by a save.
    EXPECT_FALSE(read().contains("extra"));
    EXPECT_TRUE(reports.empty());

    // No token, a null token, an empty file and an array at the root: each throws and adds one
    // report, which makes four.
    for (const QByteArray &bad : {QByteArray(R"({"userID":"u"})"), QByteArray(R"({"refreshToken":null})"),
                                  QByteArray(""), QByteArray("[1]")}) {
        write(bad);
        EXPECT_THROW(storage.load(), TokenStore::Error) << bad.constData();
        EXPECT_EQ(read(), bad);
    }
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports[0].operation, AuthFailureOperation::TokenRead);
}

TEST_F(TokenStoreTest, ClearingIsQuietWhenNothingIsThere)
{
    EXPECT_EQ(storage.load(), std::nullopt);
    storage.save({QStringLiteral("r1"), QStringLiteral("K"), QStringLiteral("u"), QStringLiteral("https://s")});
    storage.clear();
    storage.clear();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(reports.empty());

    // A failed write keeps the previous session and is reported.
    storage.save({QStringLiteral("old"), std::nullopt, std::nullopt, std::nullopt});
    // Returning true fails the step, here the one that would put the new contents in place.
    AtomicFileFaults::set([](const char *step, const QString &) { return QByteArray(step) == "rename"; });
    EXPECT_THROW(storage.save({QStringLiteral("new"), std::nullopt, std::nullopt, std::nullopt}), TokenStore::Error);
    EXPECT_EQ(storage.load()->refreshToken, QStringLiteral("old"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].operation, AuthFailureOperation::TokenWrite);
}

} // namespace
} // namespace ostrel::test
