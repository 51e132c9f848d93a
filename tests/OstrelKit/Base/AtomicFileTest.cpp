/*
 * Checks writeFileAtomically from outside by way of the fault hook, which is called with a step's
 * name and the temporary file's path and can make that step fail. The tests look at what is left
 * in the folder after a failure, at the file mode during each step, and at how keepFileAside moves
 * a file away.
 */
#include "OstrelKit/Base/AtomicFile.h"

#include "tests/support/TempFolder.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace ostrel;

namespace {

QByteArray contents(const QString &path)
{
    QByteArray out;
    EXPECT_TRUE(readWholeFile(path, out));
    return out;
}

mode_t modeOf(const QString &path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return st.st_mode & 0777;
}

// Clears the hook on each way out of a test, including the early return of a failed ASSERT, so
// that it does not reach the next test.
struct FaultGuard {
    ~FaultGuard() { AtomicFileFaults::clear(); }
};

} // namespace

TEST(AtomicFile, FailedWriteAtAnyStepKeepsTheOldFile)
{
    test::TempFolder dir(false);
    const QString path = dir.file(QStringLiteral("auth.json"));
    writeFileAtomically(path, "old contents", 0600);

    FaultGuard guard;
    for (const char *failing : {"write", "sync", "flush", "rename"}) {
        AtomicFileFaults::set([failing](const char *step, const QString &) { return qstrcmp(step, failing) == 0; });
        EXPECT_THROW(writeFileAtomically(path, QByteArray(100000, 'x'), 0600), FileWriteError) << failing;
        EXPECT_EQ(contents(path), QByteArray("old contents")) << failing;
        // No temporary file is left behind.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("auth.json")}) << failing;
    }
    AtomicFileFaults::clear();
    writeFileAtomically(path, "new", 0600);
    EXPECT_EQ(contents(path), QByteArray("new"));
}

TEST(AtomicFile, PrivateFileIsNeverReadableByOthers)
{
    test::TempFolder dir(false);
    const QString path = dir.file(QStringLiteral("secret.json"));
    // The system removes the umask's bits from a requested mode. With a mask of 0 nothing is
    // removed, so 0600 has to come from the writing code itself.
    const mode_t oldMask = ::umask(0);   // a permissive umask must not widen anything
    FaultGuard guard;
    QList<mode_t> seen;
    AtomicFileFaults::set([&](const char *, const QString &temp) {
        seen << modeOf(temp);
        return false;
    });
    writeFileAtomically(path, "token", 0600);
    ::umask(oldMask);
    ASSERT_EQ(seen.size(), 4);   // before writing, before the sync and the flush, before the rename
    for (mode_t m : seen)
        EXPECT_EQ(m, mode_t(0600));
    EXPECT_EQ(modeOf(path), mode_t(0600));
}

TEST(AtomicFile, ReportsAMissingFolderAndKeepsCorruptFilesAside)
{
    test::TempFolder dir(false);
    EXPECT_THROW(writeFileAtomically(dir.file(QStringLiteral("missing/x.json")), "x"), FileWriteError);

    const QString path = dir.file(QStringLiteral("broken.json"));
    writeFileAtomically(path, "{not json", 0600);
    // The file is moved, not copied: its bytes are found under the returned path and the old path
    // is free. With nothing left to move, the second call gives an empty path.
    const QString aside = keepFileAside(path);
    ASSERT_FALSE(aside.isEmpty());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(contents(aside), QByteArray("{not json"));
    EXPECT_TRUE(keepFileAside(path).isEmpty());
}
