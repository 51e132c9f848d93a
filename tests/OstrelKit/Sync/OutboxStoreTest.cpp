#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Sync/OutboxStore.h"

#include "tests/support/TempFolder.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <gtest/gtest.h>

using namespace ostrel;

namespace {

class OutboxStoreFixture : public ::testing::Test {
protected:
    test::TempFolder folder{false};
    QString path = folder.file(QStringLiteral("pending-ops.json"));
    QString kept = path + QStringLiteral(".unreadable-backup");
    OutboxStore store{path, FailureOperation::operationQueueRead, FailureOperation::operationQueueWrite};

    void TearDown() override { AtomicFileFaults::clear(); }
    QByteArray contents(const QString &file) const
    {
        QByteArray bytes;
        EXPECT_TRUE(readWholeFile(file, bytes)) << file.toStdString();
        return bytes;
    }
    static bool copyStep(const char *, const QString &temp) { return temp.contains(QLatin1String("unreadable-backup")); }
};

TEST_F(OutboxStoreFixture, LoadsWhatIsThereAndWritesItWhole)
{
    EXPECT_FALSE(store.load());
    store.write("[1]");
    EXPECT_EQ(store.load(), QByteArray("[1]"));
    EXPECT_FALSE(QFileInfo::exists(kept));
}

// Bytes not taken in are kept beside the outbox before anything replaces it; when no copy can
// be made yet, the outbox is not replaced, and the next write makes the copy first.
TEST_F(OutboxStoreFixture, UnreadBytesAreKeptAsideBeforeTheOutboxIsReplaced)
{
    writeFileAtomically(path, "[{\"odd\":1}]");
    const QByteArray unread = *store.load();

    AtomicFileFaults::set(copyStep);
    store.keepUnread(unread);
    EXPECT_FALSE(QFileInfo::exists(kept));
    EXPECT_THROW(store.write("[]"), FileWriteError);
    EXPECT_EQ(contents(path), unread) << "replaced before a copy existed";

    AtomicFileFaults::clear();
    store.write("[]");
    EXPECT_EQ(contents(kept), unread);
    EXPECT_EQ(contents(path), QByteArray("[]"));

    // A second, different damaged file gets a numbered copy; the same bytes are not copied again.
    store.keepUnread("[\"other\"]");
    store.keepUnread(unread);
    EXPECT_EQ(contents(kept + QStringLiteral("-2")), QByteArray("[\"other\"]"));
    EXPECT_FALSE(QFileInfo::exists(kept + QStringLiteral("-3")));
}

// An outbox that cannot be read now (here: a folder in its place) is never replaced: a write
// first copies it aside and fails while it still cannot be read.
TEST_F(OutboxStoreFixture, AnOutboxThatCannotBeReadIsNeverReplaced)
{
    ASSERT_TRUE(QDir().mkpath(path));
    EXPECT_FALSE(store.load());
    EXPECT_THROW(store.write("[]"), FileWriteError);
    EXPECT_FALSE(QFileInfo::exists(kept));

    // Readable again: its bytes are kept aside before the new outbox replaces it.
    ASSERT_TRUE(QDir(path).removeRecursively());
    writeFileAtomically(path, "[\"kept\"]");
    store.write("[]");
    EXPECT_EQ(contents(kept), QByteArray("[\"kept\"]"));
    EXPECT_EQ(contents(path), QByteArray("[]"));
}

} // namespace
