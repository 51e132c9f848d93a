#include "Ostrel/App/QuickOpenWiring.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Cache/ReadCache.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <gtest/gtest.h>

#include <atomic>

namespace ostrel::app::test {
namespace {

// The palette's warm-up reads the cached lists while the window is in use: a list still being
// stored holds the read, and that wait (and the files' reading) must not hold the window. Here
// the tasks' store ends only once the window's thread has run a timer; a read on the window's
// thread waits for the store, which gives up after 3 s and leaves the old list.
TEST(QuickOpenWiring, TheCachedListsAreReadWhileTheWindowRuns)
{
    ReadCache &cache = ReadCache::shared();
    const QString all = QStringLiteral("all");
    cache.write(R"([{"id":"n1","title":"A cached note"}])", ReadCache::Kind::notes, all);
    cache.write(R"([{"id":"t1","title":"Before the store"}])", ReadCache::Kind::tasks, all);
    std::atomic<bool> windowRan = false;
    cache.editInBackground(ReadCache::Kind::tasks, all, [&](const QByteArray &current) -> std::optional<QByteArray> {
        QElapsedTimer waited;
        waited.start();
        while (!windowRan && waited.elapsed() < 3000)
            QThread::msleep(5);
        if (!windowRan)
            return current;
        return QByteArray(R"([{"id":"t1","title":"Stored while the window ran"}])");
    });
    QTimer::singleShot(0, [&] { windowRan = true; });

    const QuickOpenPalette::Ports ports = quickOpenPorts({});
    ASSERT_TRUE(ports.cachedListsOffThread);
    const QuickOpenPalette::Lists lists = runTask(ports.cachedListsOffThread());
    EXPECT_TRUE(windowRan);
    ASSERT_EQ(lists.tasks.size(), 1u);
    EXPECT_EQ(lists.tasks[0].title, QStringLiteral("Stored while the window ran"));
    ASSERT_EQ(lists.notes.size(), 1u);
    EXPECT_EQ(lists.notes[0].title, QStringLiteral("A cached note"));
    EXPECT_TRUE(lists.meetings.empty()) << "no file: an empty list";
    cache.finishWrites();
    cache.remove(ReadCache::Kind::notes, all);
    cache.remove(ReadCache::Kind::tasks, all);
}

} // namespace
} // namespace ostrel::app::test
