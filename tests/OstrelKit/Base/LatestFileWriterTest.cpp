#include "OstrelKit/Base/LatestFileWriter.h"

#include "tests/support/TempFolder.h"

#include <QtCore/QFile>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

using namespace ostrel;

namespace {

QByteArray writtenBytes(const QString &path)
{
    QByteArray bytes;
    readWholeFile(path, bytes);
    return bytes;
}

// A maker that stops until released, so the test can ask for more while it is running.
struct HeldMaker {
    std::promise<void> entered;
    std::promise<void> opened;
    std::shared_future<void> open = opened.get_future().share();
};

} // namespace

// Writes asked while one is on its way: only the newest of them is made and written, after it.
TEST(LatestFileWriter, TheNewestAskedLandsLastAndTheOnesBetweenAreNeverMade)
{
    test::TempFolder dir;
    const QString path = dir.file(QStringLiteral("bases.json"));
    std::mutex mutex;
    std::vector<int> made;
    std::vector<std::thread::id> threads;
    const auto maker = [&](int n) {
        return [&, n] {
            const std::lock_guard lock(mutex);
            made.push_back(n);
            threads.push_back(std::this_thread::get_id());
            return QByteArray::number(n);
        };
    };
    HeldMaker gate;
    LatestFileWriter writer(path, 0600, WriteDurability::deferred, nullptr);
    writer.write([&] {
        gate.entered.set_value();
        gate.open.wait();
        return QByteArray("1");
    });
    gate.entered.get_future().wait();
    for (int n = 2; n <= 4; ++n)
        writer.write(maker(n));
    gate.opened.set_value();
    writer.finish();
    EXPECT_EQ(writtenBytes(path), QByteArray("4"));
    EXPECT_EQ(made, std::vector<int>{4});
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_NE(threads[0], std::this_thread::get_id()) << "made on the caller's thread";
    EXPECT_EQ(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther), QFileDevice::Permissions());

    // The writer going away writes what was asked last.
    {
        LatestFileWriter last(path, 0600, WriteDurability::deferred, nullptr);
        last.write([] { return QByteArray("5"); });
    }
    EXPECT_EQ(writtenBytes(path), QByteArray("5"));
}

// drop() (a sign-out before the files are wiped): what has not started never lands after it,
// and the write under way has ended when it returns.
TEST(LatestFileWriter, DropForgetsWhatHasNotStartedAndWaitsForTheRunningOne)
{
    test::TempFolder dir;
    const QString path = dir.file(QStringLiteral("bases.json"));
    HeldMaker gate;
    std::atomic<bool> laterMade = false;
    LatestFileWriter writer(path, 0600, WriteDurability::deferred, nullptr);
    writer.write([&] {
        gate.entered.set_value();
        gate.open.wait();
        return QByteArray("running");
    });
    gate.entered.get_future().wait();
    writer.write([&] {
        laterMade = true;
        return QByteArray("queued");
    });
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate.opened.set_value();
    });
    writer.drop();
    EXPECT_EQ(writtenBytes(path), QByteArray("running"));
    opener.join();
    QFile::remove(path);
    writer.finish();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(laterMade);
    // It goes on writing what is asked after.
    writer.write([] { return QByteArray("next"); });
    writer.finish();
    EXPECT_EQ(writtenBytes(path), QByteArray("next"));
}

TEST(LatestFileWriter, AFailureIsToldAndTheNextWriteStillLands)
{
    test::TempFolder dir;
    const QString path = dir.file(QStringLiteral("bases.json"));
    std::atomic<int> failures = 0;
    LatestFileWriter writer(path, 0600, WriteDurability::deferred, [&](const std::exception &) { ++failures; });
    writer.write([]() -> QByteArray { throw std::runtime_error("no bytes"); });
    writer.finish();
    AtomicFileFaults::set([](const char *step, const QString &) { return std::string_view(step) == "rename"; });
    writer.write([] { return QByteArray("lost"); });
    writer.finish();
    AtomicFileFaults::clear();
    EXPECT_EQ(failures, 2);
    EXPECT_FALSE(QFile::exists(path));
    writer.write([] { return QByteArray("kept"); });
    writer.finish();
    EXPECT_EQ(writtenBytes(path), QByteArray("kept"));
}

// Each write made on the writer's thread is settled with the generation write() answered; a write
// on the caller's thread throws instead and settles nothing.
TEST(LatestFileWriter, EachWriteIsSettledWithItsGeneration)
{
    std::mutex mutex;
    std::vector<std::pair<std::uint64_t, bool>> settled;
    std::vector<QByteArray> stored;
    LatestFileWriter writer(
        [&](const QByteArray &bytes) {
            if (bytes == "bad")
                throw std::runtime_error("refused");
            const std::lock_guard lock(mutex);
            stored.push_back(bytes);
        },
        [&](std::uint64_t generation, const std::exception *error) {
            const std::lock_guard lock(mutex);
            settled.emplace_back(generation, error == nullptr);
        });
    const std::uint64_t bad = writer.write([] { return QByteArray("bad"); });
    writer.finish();
    const std::uint64_t good = writer.write([] { return QByteArray("good"); });
    writer.finish();
    EXPECT_THROW(writer.writeNow("bad"), std::runtime_error);
    const std::uint64_t now = writer.writeNow("now");
    EXPECT_EQ(settled, (std::vector<std::pair<std::uint64_t, bool>>{{bad, false}, {good, true}}));
    EXPECT_EQ(stored, (std::vector<QByteArray>{"good", "now"}));
    EXPECT_LT(bad, good);
    EXPECT_EQ(now, good + 2);
    EXPECT_EQ(writer.asked(), now);
}

// writeNow() while a handed-off write runs: it waits for that one, the one queued behind it is
// never made, and the file ends holding what was written now.
TEST(LatestFileWriter, AWriteNowWaitsForTheRunningOneAndSupersedesTheQueued)
{
    test::TempFolder dir;
    const QString path = dir.file(QStringLiteral("outbox.json"));
    HeldMaker gate;
    std::atomic<bool> queuedMade = false;
    std::mutex mutex;
    std::vector<std::uint64_t> settled;
    LatestFileWriter writer([&](const QByteArray &bytes) { writeFileAtomically(path, bytes); },
                            [&](std::uint64_t generation, const std::exception *) {
                                const std::lock_guard lock(mutex);
                                settled.push_back(generation);
                            });
    const std::uint64_t running = writer.write([&] {
        gate.entered.set_value();
        gate.open.wait();
        return QByteArray("running");
    });
    gate.entered.get_future().wait();
    writer.write([&] {
        queuedMade = true;
        return QByteArray("queued");
    });
    std::future<std::uint64_t> now = std::async(std::launch::async, [&] { return writer.writeNow("now"); });
    EXPECT_EQ(now.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout) << "wrote over a running write";
    gate.opened.set_value();
    const std::uint64_t generation = now.get();
    writer.finish();
    EXPECT_EQ(writtenBytes(path), QByteArray("now"));
    EXPECT_FALSE(queuedMade);
    EXPECT_EQ(settled, std::vector<std::uint64_t>{running});
    EXPECT_EQ(writer.asked(), generation);
}
